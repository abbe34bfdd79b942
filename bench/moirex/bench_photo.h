// The test picture of the resize benchmarks (moirexbench, stackbench,
// persistbench, docbuilderbench): one pattern for all, so their figures
// speak of the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SXDoc.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFDoc.h"

namespace benchphoto {

// A photo-like RGB pattern of `depth` 8 or 16 bits: gradients, texture and
// hard edges, so that neither the scalers nor the compressors get an easy
// ride. The caller owns the one reference.
inline VXImageRef makePhoto(int w, int h, int depth) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    std::vector<uint16_t> row(size_t(w) * 3);
    std::vector<uint8_t> row8(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < 3; ++p) {
                uint32_t v = uint32_t(x * (p + 1) / 7 + y / 5 + ((x ^ y) & 15));
                if (((x / 97) + (y / 89)) % 4 == 0) v = 255 - (v & 255);
                row[size_t(x) * 3 + p] = uint16_t((v & 255) * 257);
                row8[size_t(x) * 3 + p] = uint8_t(v & 255);
            }
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, -1,
                      depth == 16 ? static_cast<void*>(row.data()) : row8.data(), 0, 0);
    }
    return image;
}

// A 300 dpi RGB document whose one layer, "Photo", holds makePhoto's pattern.
inline SXDoc* makeDoc(int w, int h, int depth) {
    auto* doc = new SXDoc;
    VXDocRef library =
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, 300, 300);
    VXDocSetImageMode(library, kVXImageModeRGB);
    doc->setDocument(library);
    VXDocRelease(library);
    VXImageRef image = makePhoto(w, h, depth);
    int32_t id = 0;
    VXRect bounds{0, 0, w, h};
    doc->createNewLayer(std::string("Photo"), -1, kKMFNewLayerKeepImage, image, &bounds, &id);
    VXImageRelease(image);
    return doc;
}

} // namespace benchphoto
