#pragma once
// Photo-like test images the benchmark drivers share: smooth gradients with
// some detail, so encoders and scalers work as on a photograph.

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace benchphoto {

// Width and height of a 3:2 photo of about `megapixels`.
inline void sizeForMegapixels(double megapixels, int32_t* w, int32_t* h) {
    *w = int32_t(std::sqrt(megapixels * 1e6 * 1.5));
    *h = int32_t(*w / 1.5);
}

// An 8-bit RGB image (a new reference; null when it cannot be made).
inline VXImageRef gradientImage(int32_t w, int32_t h) {
    VXImageRef image = nullptr;
    if (VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image))
        return nullptr;
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t((x * 255) / w);
            row[size_t(x) * 3 + 1] = uint8_t((y * 255) / h);
            row[size_t(x) * 3 + 2] = uint8_t(((x ^ y) & 31) * 4);
        }
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, 2, row.data(), 0, 0);
    }
    return image;
}

// The gradient as an sRGB JPEG at quality 90 and 300 pixels per inch.
inline bool writeJpeg(const QString& path, int32_t w, int32_t h) {
    VXImageRef image = gradientImage(w, h);
    if (!image) return false;
    VXColorProfileOwner srgb;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, 1, 300, 300));
    VXDocSetColorProfile(doc.get(), srgb.get());
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    VXLayerSetImage(layer, image);
    VXDocSetCompositeImage(doc.get(), image);
    VXImageRelease(image);
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXImageFormatOptionsSetJpegQuality(options.get(), 90);
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, options.get(),
                                doc.get(), nullptr) == kVXNoErr;
}

} // namespace benchphoto
