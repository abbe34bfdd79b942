// psdbench: read time of a layered PSD (five layers, each with a layer mask),
// the whole document and the composite alone, against ImageMagick reading
// the same file. Prints one table row per measurement; never fails a build.
//
// usage: psdbench [--size WxH] [--depth 8|16] [--repeat N] [--folder DIR]
//                 [--magick PATH|none]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "benchstats.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

using benchstats::now;
using benchstats::resetPeak;
using benchstats::resettablePeakMiB;

// Stores one sample at the image's own depth. The value must already be in that depth's range, as
// the cast keeps only the low bits: 300 in an 8-bit image becomes 44.
void put(VXImageRef image, int x, int y, int p, uint32_t v) {
    uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
    if (VXImageGetDepth(image) == 16)
        *reinterpret_cast<uint16_t*>(s) = uint16_t(v);
    else
        *s = uint8_t(v);
}

// Five layers over the canvas: an opaque photo-like background, then four
// placed layers of different sizes, opacities and blend modes, each with a
// soft mask, some partly transparent. Fine noise keeps RLE honest.
VXDocRef makeLayeredDoc(int w, int h, int depth) {
    VXDocRef doc =
        VXDocCreateWithParams({0, 0, w, h}, kVXColorSpaceRGB, depth, 4, kVXDensityUnitInch, 300, 300);
    if (!doc) return nullptr;
    const uint32_t max = depth == 16 ? 65535 : 255;
    // A fixed seed gives the same layers for the same size and depth, so runs can be compared.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(-3, 3);
    const int32_t blends[] = {kVXBlendNormal, kVXBlendMultiply, kVXBlendScreen, kVXBlendOverlay,
                              kVXBlendNormal};
    for (int i = 0; i < 5; ++i) {
        // Layers 1 to 4 start further in each time but share their right and bottom edges. At 6000
        // x 4000, layer 1 is 5100 x 3417 at (600, 333) and layer 4 is 3300 x 2418 at (2400, 1332);
        // both end at x = 5700 and y = 3750, inside the canvas.
        const VXRect r =
            i == 0 ? VXRect{0, 0, w, h}
                   : VXRect{w / 10 * i, h / 12 * i, w - w / 10 * i - w / 20, h - h / 12 * i - h / 16};
        const std::string name = i == 0 ? "Background" : "Layer " + std::to_string(i);
        VXLayerRef layer = VXDocAddLayerParams(doc, name.c_str(), r, 1, 1, blends[i], -1);
        // Null is returned only when the document itself cannot be created; a layer that fails
        // ends the work with the layers built so far.
        if (!layer || VXLayerCreateImage(layer) != kVXNoErr) return doc;
        VXImageRef image = VXLayerGetImage(layer);
        // Coordinates are those of the canvas, not of the layer, so the loops start at the corner
        // of r and the gradients run on across layers.
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) {
                const double fx = double(x) / w, fy = double(y) / h;
                for (int p = 0; p < 3; ++p) {
                    double v = 0.15 + 0.6 * (p == 0 ? fx : p == 1 ? fy : 1 - fx * fy) * (0.5 + 0.1 * i);
                    int level = int(v * 255) + noise(rng);
                    level = std::max(0, std::min(255, level));
                    // Multiplying by 257 maps 0 to 255 exactly onto 0 to 65535: level 100 becomes
                    // 25700, which is 0x6464.
                    put(image, x, y, p, depth == 16 ? uint32_t(level) * 257 : uint32_t(level));
                }
                // Layers 1 and 3 get a checkerboard of 64-pixel squares at three fifths alpha, 153
                // at 8 bits and 39321 at 16; the other layers are opaque throughout.
                const bool partly = i % 2 == 1 && (x / 64 + y / 64) % 2 == 0;
                put(image, x, y, 3, partly ? max * 3 / 5 : max);
            }
        VXLayerSetOpacity(layer, 255 - 30 * i);
        // The background stops here, so only layers 1 to 4 get a mask.
        if (i == 0) continue;
        VXImageRef mask = nullptr;
        if (VXImageCreateWithParams2(r, depth, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &mask) !=
            kVXNoErr)
            continue;
        // The mask rises from 0 at the layer's left edge to just under full at the right: with
        // 5100 columns at 8 bits the last one is 254.
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                put(mask, x, y, 0, uint32_t(double(x - r.x) / r.width * max));
        VXLayerCreateLayerMask2(layer, mask);
        VXImageRelease(mask);
    }
    return doc;
}

// Returns the fastest of the repeated reads, the one least disturbed by other work, or -1 at the
// first failure. Making the options and releasing the document stay outside the clock. The repeat
// count must be at least 1, which main sees to.
double timeRead(const std::string& path, bool compositeOnly, int repeat, int* layers) {
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        VXImageFormatOptionsRef options = nullptr;
        VXImageFormatOptionsCreate(&options);
        VXImageFormatOptionsSetCompositeOnly(options, compositeOnly);
        VXDocRef doc = nullptr;
        const double start = now();
        const VXResult err = VXImageFormatCreateDocFromFile(path.c_str(), options, nullptr, &doc);
        const double took = now() - start;
        VXImageFormatOptionsRelease(options);
        if (err || !doc) {
            std::fprintf(stderr, "read failed: %d\n", err);
            return -1;
        }
        *layers = VXDocGetLayerCount(doc);
        VXDocRelease(doc);
        best = std::min(best, took);
    }
    return best;
}

// The time includes starting the shell and the program, unlike timeRead, which times a call within
// this process. A non-zero exit status gives -1.
double timeCommand(const std::string& command, int repeat) {
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        const double start = now();
        if (std::system(command.c_str()) != 0) return -1;
        best = std::min(best, now() - start);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    int w = 6000, h = 4000, depth = 8, repeat = 3;
    std::string folder = std::filesystem::temp_directory_path().string();
    std::string magick = "/usr/bin/convert-im6.q16";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &w, &h);
        else if (a == "--depth" && i + 1 < argc)
            depth = std::atoi(argv[++i]);
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (a == "--magick" && i + 1 < argc)
            magick = argv[++i];
        else {
            std::fprintf(stderr, "usage: psdbench [--size WxH] [--depth 8|16] [--repeat N] [--folder DIR] "
                                 "[--magick PATH|none]\n");
            return 2;
        }
    }
    // The process id keeps two runs in the same folder from sharing a file.
    const std::string path = folder + "/psdbench-" + std::to_string(getpid()) + ".psd";
    VXDocRef doc = makeLayeredDoc(w, h, depth);
    if (!doc || VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPSD, nullptr, doc, nullptr) != kVXNoErr) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return 1;
    }
    // Released before any read, so the source layers are not held while the peaks are measured.
    VXDocRelease(doc);
    const double mib = double(std::filesystem::file_size(path)) / (1 << 20);
    std::printf("%d x %d, %d-bit RGB, 5 layers with masks, file %.1f MiB, best of %d\n\n", w, h, depth, mib,
                repeat);
    std::printf("| read | layers | ours s | peak MiB | ImageMagick s | ImageMagick / ours "
                "|\n|---|---|---|---|---|---|\n");
    // The value is tested as a file path and PATH is not searched, so a bare command name counts
    // only if such a file exists in the working directory.
    const bool withMagick = magick != "none" && std::filesystem::exists(magick);
    for (bool compositeOnly : {false, true}) {
        int layers = 0;
        // Reset for each mode, or the composite row would inherit the peak of the whole document.
        // The figure is the highest over all repeats and covers this process, not ImageMagick's.
        resetPeak();
        const double ours = timeRead(path, compositeOnly, repeat, &layers);
        const long peak = resettablePeakMiB();
        // ImageMagick reads the composite and every layer for the file, the
        // composite alone for its first image.
        double theirs = -1;
        // Writing to null: discards the picture, so no output file is encoded, and [0] picks the
        // first image alone.
        if (withMagick)
            theirs = timeCommand(magick + " '" + path + (compositeOnly ? "[0]" : "") + "' null: 2>/dev/null",
                                 repeat);
        // The figures are cut, not rounded: 1.234567 prints as 1.234 and a ratio of 2.345678 as
        // 2.34. A failed or skipped ImageMagick run leaves -1, shown as a dash.
        std::printf("| %s | %d | %.3f | %ld | %s | %s |\n",
                    compositeOnly ? "composite alone" : "whole document", layers, ours, peak,
                    theirs > 0 ? std::to_string(theirs).substr(0, 5).c_str() : "-",
                    theirs > 0 && ours > 0 ? std::to_string(theirs / ours).substr(0, 4).c_str() : "-");
    }
    std::filesystem::remove(path);
    return 0;
}
