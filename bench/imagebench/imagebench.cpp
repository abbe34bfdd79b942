// imagebench: decode and encode times of a photo per file format at 8 and 16
// bits, the peak memory of writing a PSB above 2 GiB, and blit and mip-level
// throughput. Prints one table row per measurement; never fails a build.
//
// usage: imagebench [--size WxH] [--formats jpeg,png,...] [--psb WxH|none]
//                   [--blits] [--folder DIR]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "benchstats.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

using benchstats::now;
using benchstats::resetPeak;
using benchstats::resettablePeakMiB;

// A photo-like image: a soft scene (sky gradient, discs) with fine noise, so
// the encoders see realistic entropy.
VXImageRef makePhoto(int w, int h, int depth, int planes) {
    VXImageRef image = nullptr;
    // The last plane counts as alpha only when there are four; with three the photo is opaque. A
    // failed allocation comes back as null.
    if (VXImageCreateWithParams2({0, 0, w, h}, depth, planes, kVXColorSpaceRGB, planes == 4 ? 1 : 0,
                                 kVXImageInterleaved, &image) != kVXNoErr)
        return nullptr;
    // The fixed seed repeats the same noise on each run of a given size and plane count, so times
    // and file sizes can be compared between runs.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-600, 600);
    const double max = depth == 16 ? 65535.0 : 255.0;
    for (int y = 0; y < h; ++y) {
        // One pointer is fetched per row and the samples are then reached by offset, which relies
        // on the interleaved layout asked for above.
        uint8_t* row = VXImageGetSamplePointer(image, 0, y, 0);
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < planes; ++p) {
                const double fx = double(x) / w, fy = double(y) / h;
                const double dx = fx - 0.6, dy = fy - 0.55;
                // The disc has radius 0.2 in fractions of the sides (0.2 squared is 0.04), so it
                // is an ellipse unless the photo is square: at 6000 x 4000 it is centred on (3600,
                // 2200) and reaches 1200 pixels sideways and 800 up and down.
                const double disc = dx * dx + dy * dy < 0.04 ? 0.3 : 0.0;
                double v = p == 3 ? 1.0 : 0.2 + 0.5 * (p == 0 ? fx : p == 1 ? fy : 1 - fy) + disc;
                // The noise is at most 600/65535, about 0.9 % of full scale or 2.3 levels at 8
                // bits. Plane 3 still draws a number but multiplies it by zero, so alpha stays at
                // 1.
                v = std::min(1.0, std::max(0.0, v + noise(rng) / 65535.0 * (p == 3 ? 0 : 1)));
                // Byte offset of the sample: at 16 bits with three planes, x = 10 and p = 2 give
                // (10 * 3 + 2) * 2 = 64.
                const size_t at = (size_t(x) * size_t(planes) + size_t(p)) * size_t(depth / 8);
                // Adding 0.5 rounds to nearest. As v stays within 0 to 1, the largest result is
                // 65535 or 255 and the cast cannot wrap.
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(row + at) = uint16_t(v * max + 0.5);
                else
                    row[at] = uint8_t(v * max + 0.5);
            }
    }
    return image;
}

// Wraps the image as the single layer of a new document with the same bounds and depth. The caller
// releases the document, and still has to release its own image as well.
VXDocRef docOf(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    VXDocRef doc =
        VXDocCreateWithParams(b, kVXColorSpaceRGB, VXImageGetDepth(image), 4, kVXDensityUnitInch, 300, 300);
    VXLayerRef layer =
        VXDocAddLayerParams(doc, "Background", b, 1, VXImageGetTransparency(image), kVXBlendNormal, -1);
    VXLayerSetImage(layer, image);
    VXColorProfileRef profile = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &profile);
    VXDocSetColorProfile(doc, profile);
    VXColorProfileRelease(profile);
    return doc;
}

// The name is matched against --formats, the type picks the encoder, and the extension goes into
// the temporary file's name.
struct Format {
    const char* name;
    int32_t type;
    const char* ext;
};

} // namespace

// Runs three independent parts in turn: the format table, the blits and mips, and the large PSB. A
// codec error is printed in its row and leaves the exit code at 0; only a bad command line returns
// 2.
int main(int argc, char** argv) {
    int width = 6000, height = 4000;
    int psbW = 20000, psbH = 15000;
    bool blits = true;
    std::string formats = "jpeg,png,tiff,psd,heic,jp2,dng,vxphoto";
    std::string folder = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (a == "--formats" && i + 1 < argc)
            formats = argv[++i];
        else if (a == "--psb" && i + 1 < argc) {
            const std::string v = argv[++i];
            // A width of 0 is what switches the PSB part off further down.
            if (v == "none")
                psbW = 0;
            else
                std::sscanf(v.c_str(), "%dx%d", &psbW, &psbH);
        } else if (a == "--no-blits")
            blits = false;
        else if (a == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else {
            // Also reached when an option that takes a value is the last argument, because each
            // such branch requires i + 1 < argc.
            std::fprintf(stderr, "usage: imagebench [--size WxH] [--formats list] [--psb WxH|none] "
                                 "[--no-blits] [--folder DIR]\n");
            return 2;
        }
    }
    const Format all[] = {
        {"jpeg", kVXImageFormatJPEG, "jpg"},  {"png", kVXImageFormatPNG, "png"},
        {"tiff", kVXImageFormatTIFF, "tif"},  {"psd", kVXImageFormatPSD, "psd"},
        {"heic", kVXImageFormatHEIC, "heic"}, {"jp2", kVXImageFormatJPEG2000, "jp2"},
        {"dng", kVXImageFormatDNG, "dng"},    {"vxphoto", kVXImageFormatVXPhoto, "vxphoto"}};
    const double mp = double(width) * height / 1e6;
    std::printf("| format | bits | encode s | decode s | file MiB |\n|---|---|---|---|---|\n");
    // The photo and its document are built once per depth and shared by the formats, outside the
    // timed calls.
    for (int depth : {8, 16}) {
        VXImageRef photo = makePhoto(width, height, depth, 3);
        VXDocRef doc = docOf(photo);
        for (const auto& f : all) {
            bool wanted = false;
            // Walks the comma list. For "jpeg,png", start 0 finds the comma at 4, start 5 finds
            // none and takes the end at 8, and start 9 ends the loop. Rows follow the order of the
            // table, not of the list, and an unknown name selects nothing.
            for (size_t start = 0; start <= formats.size();) {
                size_t comma = formats.find(',', start);
                if (comma == std::string::npos) comma = formats.size();
                // The whole item has to match, so "jp" does not select jp2.
                if (formats.compare(start, comma - start, f.name) == 0 &&
                    std::strlen(f.name) == comma - start)
                    wanted = true;
                start = comma + 1;
            }
            if (!wanted) continue;
            const std::string path = folder + "/imagebench." + f.ext;
            double t0 = now();
            const VXResult w = VXImageFormatSaveDoc(path.c_str(), f.type, nullptr, doc, nullptr);
            const double encode = now() - t0;
            VXDocRef back = nullptr;
            t0 = now();
            // After a failed write the read is skipped and r takes the write's error.
            const VXResult r = w ? w : VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &back);
            const double decode = now() - t0;
            // The size must be taken before the file is removed, and file_size throws for a
            // missing file, hence the test.
            const double mib =
                std::filesystem::exists(path) ? std::filesystem::file_size(path) / 1048576.0 : 0;
            if (w || r)
                std::printf("| %s | %d | failed %d | | |\n", f.name, depth, w ? w : r);
            else
                std::printf("| %s | %d | %.2f | %.2f | %.1f |\n", f.name, depth, encode, decode, mib);
            std::fflush(stdout);
            VXDocRelease(back);
            std::filesystem::remove(path);
        }
        VXDocRelease(doc);
        VXImageRelease(photo);
    }
    std::printf("\n(%.1f-megapixel RGB photo, %d x %d)\n", mp, width, height);

    if (blits) {
        // The blits and the mip levels all read this one 16-bit RGBA source.
        VXImageRef src = makePhoto(width, height, 16, 4);
        std::printf("\n| operation | MP/s (source) |\n|---|---|\n");
        struct Blit {
            const char* name;
            int mode;
            double scale;
        } ops[] = {{"blit copy 16-bit RGBA", kVXBlitCopy, 1.0},
                   {"blit nearest x0.5", kVXBlitNearest, 0.5},
                   {"blit average x0.5 (mip step)", kVXBlitAverage, 0.5},
                   {"blit average x0.3", kVXBlitAverage, 0.3},
                   {"blit smooth x1.7", kVXBlitSmooth, 1.7}};
        for (const auto& op : ops) {
            // The rate counts source pixels whatever the scale: a 6000 x 4000 photo at x0.5 writes
            // 6 megapixels but is credited with 24, so 0.1 s gives 240 MP/s. The destination is
            // created before the clock starts.
            const int dw = int(width * op.scale), dh = int(height * op.scale);
            VXImageRef dst = nullptr;
            VXImageCreateWithParams2({0, 0, dw, dh}, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, &dst);
            const double t0 = now();
            VXImageBlit(src, VXImageGetBounds(src), dst, {0, 0, dw, dh}, op.mode);
            const double t = now() - t0;
            std::printf("| %s | %.0f |\n", op.name, mp / t);
            VXImageRelease(dst);
        }
        // Each level is made directly from the full-size source, not from the level before it.
        // Unlike the blits, creating the result is part of the timed call.
        for (int level = 1; level <= 3; ++level) {
            VXImageRef mip = nullptr;
            const double t0 = now();
            VXImageCreateOneMip(src, level, &mip);
            const double t = now() - t0;
            std::printf("| mip level %d | %.0f |\n", level, mp / t);
            VXImageRelease(mip);
        }
        VXImageRelease(src);
    }

    // The default 20000 x 15000 at 8 bytes a pixel is 2.4e9 bytes, about 2.24 GiB; a smaller --psb
    // may fall below the 2 GiB mark.
    if (psbW > 0) {
        // A document above 2 GiB: one 16-bit RGBA layer of psbW x psbH.
        VXImageRef big = nullptr;
        if (VXImageCreateWithParams2({0, 0, psbW, psbH}, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved,
                                     &big) == kVXNoErr) {
            VXImageFill(big, 0x7F);
            VXImageRef alpha = nullptr;
            (void)alpha;
            for (int y = 0; y < psbH; ++y) {
                auto* row = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(big, 0, y, 0));
                for (int x = 0; x < psbW; ++x) {
                    // The value depends on x alone and wraps at 65536, from x = 21846 on. The
                    // check after reading computes the same expression, so the two must change
                    // together.
                    row[size_t(x) * 4 + 0] = uint16_t(x * 3);
                    row[size_t(x) * 4 + 3] = 65535;
                }
            }
            VXDocRef doc = docOf(big);
            const std::string path = folder + "/imagebench-large.psb";
            // This figure is taken ahead of the reset and so covers the run up to here; the one
            // after the save covers the save, on top of the image already held.
            const long before = resettablePeakMiB();
            resetPeak();
            const double t0 = now();
            const VXResult err = VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPSB, nullptr, doc, nullptr);
            const double t = now() - t0;
            const long peak = resettablePeakMiB();
            // Has to be asked before the document is released.
            const double gib = double(VXDocGetUncompressedSize(doc)) / (1u << 30);
            std::printf("\n| PSB write | document GiB | result | seconds | peak MiB before | peak MiB while "
                        "writing | file MiB |\n"
                        "|---|---|---|---|---|---|---|\n| %d x %d 16-bit RGBA | %.2f | %d | %.1f | %ld | %ld "
                        "| %.0f |\n",
                        psbW, psbH, gib, err, t, before, peak,
                        std::filesystem::exists(path) ? std::filesystem::file_size(path) / 1048576.0 : 0.0);
            // Both go before the file is read back, so that the source pixels are not held while
            // the read is measured.
            VXDocRelease(doc);
            VXImageRelease(big);
            if (!err) {
                // Read it back (layers, not the composite) and check a pixel far in.
                resetPeak();
                // Here the reset comes first, so this is the level the read starts from.
                const long held = resettablePeakMiB();
                const double r0 = now();
                VXDocRef back = nullptr;
                const VXResult rerr = VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &back);
                const double rt = now() - r0;
                bool same = false;
                // Stays "DIFFERENT" when the read fails or the layer count is not the one written,
                // so look at the result column first.
                if (!rerr && VXDocGetLayerCount(back) == 1) {
                    VXImageRef image = VXLayerGetImage(VXDocGetLayerAtIndex(back, 0));
                    // At the default size this is pixel (19993, 14997), whose first sample should
                    // be 19993 * 3 = 59979. In an interleaved buffer it lies about 2.4e9 bytes in,
                    // beyond what a signed 32-bit offset can reach.
                    const uint8_t* px = VXImageGetSamplePointer(image, psbW - 7, psbH - 3, 0);
                    same = px && *reinterpret_cast<const uint16_t*>(px) == uint16_t((psbW - 7) * 3);
                }
                std::printf(
                    "\n| PSB read | result | seconds | peak MiB before | peak MiB while reading | pixel "
                    "check |\n"
                    "|---|---|---|---|---|---|\n| %d x %d 16-bit RGBA | %d | %.1f | %ld | %ld | %s |\n",
                    psbW, psbH, rerr, rt, held, resettablePeakMiB(), same ? "same" : "DIFFERENT");
                VXDocRelease(back);
            }
            // Removed whether or not the save worked, since a failed one may leave a partial file.
            std::filesystem::remove(path);
        }
    }
    return 0;
}
