// Writes a small seed file of every type with our own writers, one folder
// per fuzz target: layered files with masks, 8 and 16 bits; and TIFFs in the
// layouts our writer does not make (tiles, separate planes, reduced images
// as a SubIFD or the next directory), through libtiff.
// usage: make_seeds <folder>

#include <tiffio.h>

#include <cstdio>
#include <vector>
#include <filesystem>
#include <string>

#include "vx/imageformats/VXImageFormat.h"

// Builds small patterned pictures in memory and saves them under the folder named on the command
// line, as starting inputs for fuzzing. main runs a table of formats at two depths through makeDoc
// and the library's save call, then a table of TIFF layouts through writeTiffSeed, which has
// writeDirectory write a picture and a smaller second one. The format loop has to come first,
// since it creates the tiff folder the layouts go into. A failed save is counted and the run goes
// on, so the exit code tells whether the set is complete.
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
                    // Colour wraps at 256 and alpha stays opaque: at x 15, y 11, plane 2 the sum
                    // is 225 + 220 + 120 = 565, and 565 & 255 gives 53.
                    const unsigned v = p == 3 ? 255 : unsigned(x * 15 + y * 20 + p * 60) & 255;
                    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535,
                    // full scale, and 53 becomes 13621.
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

// One directory of a w x h RGB picture (spp 3 or 4, 8 or 16 bits).
static bool writeDirectory(TIFF* tiff, uint32_t w, uint32_t h, int spp, int depth, bool tiled, bool planar,
                           uint32_t subfileType) {
    // The layout tags go in before any pixels, because libtiff sizes strips and tiles from them
    // and refuses to change them once writing has begun.
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, subfileType);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(depth));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (spp == 4) {
        const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    // TIFF wants tile sides in multiples of 16, so this is the smallest.
    const uint32_t side = 16;
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(4));
    }
    const int planes = planar ? spp : 1;
    const size_t samples = planar ? 1 : size_t(spp);
    const size_t unit = size_t(depth / 8) * samples;
    // One tile or one row, reused for each write: 16 x 16 x 3 = 768 bytes for 8-bit RGB tiles, 40
    // x 2 = 80 for a row of one 16-bit plane.
    std::vector<uint8_t> buffer(size_t(tiled ? side * side : w) * unit);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = uint8_t(i * 7 + 3);
    for (int plane = 0; plane < planes; ++plane) {
        if (tiled) {
            // Edge tiles are written whole too, so 40 x 30 takes 3 x 2 = 6 full tiles a plane.
            for (uint32_t y = 0; y < h; y += side)
                for (uint32_t x = 0; x < w; x += side)
                    if (TIFFWriteTile(tiff, buffer.data(), x, y, 0, uint16_t(plane)) < 0) return false;
        } else {
            // Rows go in order, as LZW strips cannot be filled at random; 30 rows at 4 a strip
            // make 8 strips, the last with 2 rows.
            for (uint32_t y = 0; y < h; ++y)
                if (TIFFWriteScanline(tiff, buffer.data(), y, uint16_t(plane)) < 0) return false;
        }
    }
    return TIFFWriteDirectory(tiff) != 0;
}

// A 40 x 30 photo in a layout, with a 20 x 15 reduced image after it.
static bool writeTiffSeed(const std::string& path, int spp, int depth, bool tiled, bool planar, bool subIFD) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    if (subIFD) {
        // Announcing one SubIFD makes libtiff place the next directory written under this one and
        // fill in its offset. Without the tag the same second call makes the next directory in the
        // chain.
        uint64_t placeholder = 0;
        TIFFSetField(tiff, TIFFTAG_SUBIFD, uint16_t(1), &placeholder);
    }
    const bool ok = writeDirectory(tiff, 40, 30, spp, depth, tiled, planar, 0) &&
                    writeDirectory(tiff, 20, 15, spp, depth, false, false, FILETYPE_REDUCEDIMAGE);
    TIFFClose(tiff);
    return ok;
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
            // Two rows share the psd folder and differ by extension, so neither overwrites the
            // other's seeds.
            std::filesystem::create_directories(root + "/" + s.folder);
            const std::string path = root + "/" + s.folder + "/seed" + std::to_string(depth) + "." + s.ext;
            VXDocRef doc = makeDoc(depth, s.layered);
            if (VXImageFormatSaveDoc(path.c_str(), s.type, nullptr, doc, nullptr) != kVXNoErr) ++failures;
            VXDocRelease(doc);
        }
    const struct {
        const char* name;
        int spp, depth;
        bool tiled, planar, subIFD;
    } layouts[] = {{"tiled-subifd", 3, 8, true, false, true},
                   {"planar-next", 3, 16, false, true, false},
                   {"planar-tiled-alpha", 4, 8, true, true, true}};
    for (const auto& l : layouts)
        if (!writeTiffSeed(root + "/tiff/" + l.name + ".tif", l.spp, l.depth, l.tiled, l.planar, l.subIFD))
            ++failures;
    return failures ? 1 : 0;
}
