/*
 * Builds images with known samples, carries them to and from PPM files and saves them as
 * documents, so that tests can compare pixels exactly. Both builders fill their image through
 * setSample(), which hides the difference between 8 and 16 bits, and sample() reads values back
 * the same way. The images made here start at the origin, have interleaved samples and are handed
 * over as a VXImageOwner. Failure shows in the return value: an empty owner from readPPM(), false
 * from writePPM(), the save's result from writeImageFile().
 */
#pragma once
// Images, files and presets for the watermark tests.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <random>

#include "vx/core/VXProduct.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace wmtest {

// A variable that is set but empty counts as unset, so the system's temporary folder is used in
// both cases.
inline QString tempRoot() {
    QString root = qEnvironmentVariable("SCALORA_TEST_TMP");
    return root.isEmpty() ? QDir::tempPath() : root;
}

inline QString sourceDir() {
    return qEnvironmentVariable("SCALORA_SOURCE_DIR");
}

// A sample of any depth as an integer.
inline int32_t sample(VXImageRef image, int32_t x, int32_t y, int32_t plane) {
    // The sample pointer is a byte pointer, so a 16-bit sample has to be read again as uint16_t.
    // Depths other than 16 are read as one byte.
    const uint8_t* p = VXImageGetSamplePointer(image, x, y, plane);
    return VXImageGetDepth(image) == 16 ? *reinterpret_cast<const uint16_t*>(p) : *p;
}

// The value is cut to the sample's width, not clamped: at 8 bits 256 becomes 0 and -1 becomes 255.
// Callers keep v inside the depth's range.
inline void setSample(VXImageRef image, int32_t x, int32_t y, int32_t plane, int32_t v) {
    uint8_t* p = VXImageGetSamplePointer(image, x, y, plane);
    if (VXImageGetDepth(image) == 16)
        *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
    else
        *p = uint8_t(v);
}

// An image of random samples (the same for the same seed).
inline VXImageOwner randomImage(int32_t w, int32_t h, int32_t depth, int32_t planes, int32_t transparency,
                                uint32_t seed) {
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, kVXColorSpaceRGB, transparency,
                             kVXImageInterleaved, image.out());
    // The C++ standard fixes the sequence of std::mt19937, so a seed gives the same samples with
    // any library. The standard's distribution classes give no such promise, hence the plain
    // modulo below.
    std::mt19937 rng(seed);
    const int32_t max = depth == 16 ? 65535 : 255;
    // The loop order is part of the result: with planes outside rows, the same seed would give
    // another image.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < planes; ++p)
                setSample(image, x, y, p, int32_t(rng() % uint32_t(max + 1)));
    return image;
}

inline VXImageOwner solidImage(int32_t w, int32_t h, int32_t depth,
                               const std::initializer_list<int32_t>& values, int32_t transparency) {
    VXImageOwner image;
    // The number of values is the number of planes: {255, 0, 0} makes an RGB image, {128} a gray
    // one, and two values still count as gray.
    const int32_t planes = int32_t(values.size());
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes,
                             planes >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, transparency,
                             kVXImageInterleaved, image.out());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Starts again at each pixel, so that the values land in planes 0, 1, 2 in list order.
            int32_t p = 0;
            for (int32_t v : values)
                setSample(image, x, y, p++, v);
        }
    return image;
}

// Binary 8-bit PPM ("P6") in and out, for the golden images.
inline VXImageOwner readPPM(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return VXImageOwner();
    const QByteArray all = f.readAll();
    int w = 0, h = 0, max = 0, offset = 0;
    // The %n stores how many characters were read and is not counted in the result, so a full
    // match returns 3. A header holding a # comment stops the match early and reads as an empty
    // owner.
    if (std::sscanf(all.constData(), "P6 %d %d %d%n", &w, &h, &max, &offset) != 3 || max != 255)
        return VXImageOwner();
    ++offset; // the one white-space character after the header
    if (w <= 0 || h <= 0 || all.size() < offset + w * h * 3) return VXImageOwner();
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, image.out());
    VXImageWrite2(image, VXRect{0, 0, w, h}, 0, 2, all.constData() + offset, 0, 0);
    return image;
}

// The buffer has one byte for each of planes 0 to 2, so the image must be 8 bits deep, have three
// planes or more, and start at the origin.
inline bool writePPM(const QString& path, VXImageRef image) {
    const int32_t w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    QByteArray pixels(w * h * 3, 0);
    VXImageRead2(image, VXRect{0, 0, w, h}, 0, 2, pixels.data(), 0, 0);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QByteArray("P6\n") + QByteArray::number(w) + ' ' + QByteArray::number(h) + "\n255\n");
    return f.write(pixels) == pixels.size();
}

// Writes an image as a one-layer file of a type; 0 on success.
inline VXResult writeImageFile(const QString& path, VXImageRef image, int32_t type) {
    const VXRect b = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    VXDocOwner doc(
        VXDocCreateWithParams(b, VXImageGetColorSpaceType(image), VXImageGetDepth(image), planes, 1, 72, 72));
    VXLayerRef layer = VXDocAddLayerParams(doc, "Logo", b, 1, VXImageGetTransparency(image), 0, -1);
    VXLayerSetImage(layer, image);
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    // encodeName() gives the path in the encoding Qt uses for file names; the temporary byte array
    // lives until the call has returned.
    return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, options, doc, nullptr);
}

} // namespace wmtest
