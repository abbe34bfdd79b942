// Writes a small seed file of every type with our own writers, one folder
// per fuzz target: layered files with masks, 8 and 16 bits.
// usage: make_seeds <folder>

#include <cstdio>
#include <filesystem>
#include <string>

#include "vx/imageformats/VXImageFormat.h"

static VXDocRef makeDoc(int depth, bool layered) {
    VXDocRef doc =
        VXDocCreateWithParams({0, 0, 16, 12}, kVXColorSpaceRGB, depth, 4, kVXDensityUnitInch, 72, 72);
    for (int i = 0; i < (layered ? 2 : 1); ++i) {
        VXLayerRef layer = VXDocAddLayerParams(
            doc, i ? "top" : "base", {i * 3, i * 2, 16 - i * 5, 12 - i * 4}, 1, 1, kVXBlendNormal, -1);
        VXLayerCreateImage(layer);
        VXImageRef image = VXLayerGetImage(layer);
        const VXRect b = VXImageGetBounds(image);
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x)
                for (int p = 0; p < 4; ++p) {
                    uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
                    const unsigned v = p == 3 ? 255 : unsigned(x * 15 + y * 20 + p * 60) & 255;
                    if (depth == 16)
                        *reinterpret_cast<uint16_t*>(s) = uint16_t(v * 257);
                    else
                        *s = uint8_t(v);
                }
        if (i == 1) VXLayerCreateLayerMask(layer);
    }
    VXColorProfileRef profile = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &profile);
    VXDocSetColorProfile(doc, profile);
    VXColorProfileRelease(profile);
    return doc;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string root = argv[1];
    struct Seed {
        const char* folder;
        int32_t type;
        const char* ext;
        bool layered;
    } seeds[] = {
        {"jpeg", kVXImageFormatJPEG, "jpg", false},  {"png", kVXImageFormatPNG, "png", false},
        {"tiff", kVXImageFormatTIFF, "tif", false},  {"psd", kVXImageFormatPSD, "psd", true},
        {"psd", kVXImageFormatPSB, "psb", true},     {"jp2", kVXImageFormatJPEG2000, "jp2", false},
        {"heic", kVXImageFormatHEIC, "heic", false}, {"dng", kVXImageFormatDNG, "dng", false},
        {"raw", kVXImageFormatDNG, "dng", false},    {"vxphoto", kVXImageFormatVXPhoto, "vxphoto", true}};
    int failures = 0;
    for (const auto& s : seeds)
        for (int depth : {8, 16}) {
            std::filesystem::create_directories(root + "/" + s.folder);
            const std::string path = root + "/" + s.folder + "/seed" + std::to_string(depth) + "." + s.ext;
            VXDocRef doc = makeDoc(depth, s.layered);
            if (VXImageFormatSaveDoc(path.c_str(), s.type, nullptr, doc, nullptr) != kVXNoErr) ++failures;
            VXDocRelease(doc);
        }
    return failures ? 1 : 0;
}
