/*
 * Builds images and documents from fixed formulas, so that a test can save one, load it again with
 * readDoc and measure what changed, either per sample or layer by layer. Pixel access goes through
 * sampleAt and setSample, which pick 8 or 16 bits from the image's depth and take coordinates in
 * the image's own bounds, not counted from zero. Documents are handed out as DocPtr, which
 * releases them, while an image from makeImage stays the caller's to release. Failed library calls
 * are mostly reported through EXPECT, so a helper carries on after one.
 */
#pragma once
// Helpers of the image-format tests: documents with known pixels, pixel
// comparison within a tolerance, temporary paths and small file edits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vx/imageformats/VXImageFormat.h"

namespace fmttest {

// unique_ptr skips the deleter for a null pointer, so a DocPtr from a failed read needs no special
// care.
struct DocDeleter {
    void operator()(VXDoc* d) const { VXDocRelease(d); }
};
using DocPtr = std::unique_ptr<VXDoc, DocDeleter>;

// Creates the folder, with missing parents, on each call; an existing one is no error, so a
// returned path can be written to at once.
inline std::string tempDir() {
    const char* dir = std::getenv("SCALORA_TEST_TMP");
    std::string path = std::string(dir ? dir : "/tmp") + "/formats";
    std::filesystem::create_directories(path);
    return path;
}
inline std::string tempPath(const std::string& name) {
    return tempDir() + "/" + name;
}
// Without the variable the path is relative, so the tests must then run from the source root.
inline std::string fixturePath(const std::string& name) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/tests/fixtures/images/" + name;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns the raw value, 0 to 255 or 0 to 65535, without scaling between depths.
inline uint32_t sampleAt(VXImageRef image, int x, int y, int plane) {
    const uint8_t* p = VXImageGetSamplePointer(image, x, y, plane);
    return VXImageGetDepth(image) == 16 ? *reinterpret_cast<const uint16_t*>(p) : *p;
}
// The value is cut to the sample's width, so 256 would be stored as 0 in an 8-bit image; callers
// keep it in range.
inline void setSample(VXImageRef image, int x, int y, int plane, uint32_t v) {
    uint8_t* p = VXImageGetSamplePointer(image, x, y, plane);
    if (VXImageGetDepth(image) == 16)
        *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
    else
        *p = uint8_t(v);
}

// A smooth photo-like image: gradients per plane, a soft disc, alpha ramp.
inline VXImageRef makeImage(int w, int h, int depth, int cs, int alpha) {
    // Counts the colour planes only. The alpha argument is added to this as a number and is also
    // passed as the transparency, so it should be 0 or 1.
    const int colour = cs == kVXColorSpaceGray ? 1 : cs == kVXColorSpaceCMYK ? 4 : 3;
    VXImageRef image = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2({0, 0, w, h}, depth, colour + alpha, cs, alpha, kVXImageInterleaved, &image),
        kVXNoErr);
    const double max = depth == 16 ? 65535.0 : 255.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            // Falls from 1 at the centre to 0 where the squared distance reaches 0.2 * w * w,
            // about 45 pixels out for w = 100. The radius follows the width alone.
            const double disc = std::max(0.0, 1.0 - (dx * dx + dy * dy) / (0.2 * w * w));
            for (int p = 0; p < colour + alpha; ++p) {
                double v;
                // Alpha is tested first because its index depends on the colour space: in a grey
                // image it is plane 1, which would otherwise get the green-like formula below. It
                // runs from 0.25 at the left to 1 at the right, and max(1, w - 1) avoids dividing
                // by zero in a one-pixel column.
                if (p == colour)
                    v = 0.25 + 0.75 * x / std::max(1, w - 1);
                else if (p == 0)
                    v = 0.1 + 0.8 * x / std::max(1, w - 1);
                else if (p == 1)
                    v = 0.1 + 0.6 * y / std::max(1, h - 1) + 0.2 * disc;
                else if (p == 2)
                    v = 0.9 - 0.7 * disc;
                else
                    v = 0.2 + 0.1 * disc;
                // Squeezes every Lab plane after the first, alpha included, into the range 0.4 to
                // 0.6, close to the middle of the scale.
                if (cs == kVXColorSpaceLab && p > 0) v = 0.4 + 0.2 * v;
                // Adding 0.5 rounds to nearest: 0.25 at 8 bits is 63.75 and is stored as 64. A v
                // of 1 gives 255.5, which still truncates to 255.
                setSample(image, x, y, p, uint32_t(v * max + 0.5));
            }
        }
    return image;
}

// The image's bounds serve as both canvas and layer rectangle. The caller keeps its own reference
// to the image, and a profileCode of 0 sets no profile.
inline DocPtr makeDoc(VXImageRef image, uint32_t profileCode) {
    const VXRect b = VXImageGetBounds(image);
    VXDocRef doc = VXDocCreateWithParams(b, VXImageGetColorSpaceType(image), VXImageGetDepth(image),
                                         VXImageGetNumPlanes(image), kVXDensityUnitInch, 240, 240);
    VXLayerRef layer =
        VXDocAddLayerParams(doc, "Background", b, 1, VXImageGetTransparency(image), kVXBlendNormal, -1);
    VXLayerSetImage(layer, image);
    if (profileCode) {
        VXColorProfileRef profile = nullptr;
        EXPECT_EQ(VXColorProfileCreateStandard(profileCode, &profile), kVXNoErr);
        VXDocSetColorProfile(doc, profile);
        VXColorProfileRelease(profile);
    }
    return DocPtr(doc);
}

// Largest absolute sample difference of two images (same size and planes).
inline int maxDifference(VXImageRef a, VXImageRef b) {
    EXPECT_EQ(VXImageGetWidth(a), VXImageGetWidth(b));
    EXPECT_EQ(VXImageGetHeight(a), VXImageGetHeight(b));
    EXPECT_EQ(VXImageGetNumPlanes(a), VXImageGetNumPlanes(b));
    // Sampling images of unequal size could read outside the smaller one. The value returned
    // instead exceeds any real difference, at most 65535, so a tolerance check fails too.
    if (VXImageGetWidth(a) != VXImageGetWidth(b) || VXImageGetHeight(a) != VXImageGetHeight(b) ||
        VXImageGetNumPlanes(a) != VXImageGetNumPlanes(b))
        return 1 << 30;
    // Positions are taken from each image's own origin, so equal pixels match even if the two
    // images lie at different places.
    const VXRect ba = VXImageGetBounds(a), bb = VXImageGetBounds(b);
    int worst = 0;
    for (int y = 0; y < ba.height; ++y)
        for (int x = 0; x < ba.width; ++x)
            for (int p = 0; p < VXImageGetNumPlanes(a); ++p) {
                int va = int(sampleAt(a, ba.x + x, ba.y + y, p)),
                    vb = int(sampleAt(b, bb.x + x, bb.y + y, p));
                // With mixed depths the 16-bit side is rounded to 8 bits: 65535 becomes 255 and
                // 32896 becomes 128. Two 16-bit images are compared in 16-bit steps.
                if (VXImageGetDepth(a) != VXImageGetDepth(b)) {
                    if (VXImageGetDepth(a) == 16) va = (va + 128) / 257;
                    if (VXImageGetDepth(b) == 16) vb = (vb + 128) / 257;
                }
                worst = std::max(worst, std::abs(va - vb));
            }
    return worst;
}

// Mean absolute sample difference (8-bit steps when the depths differ).
// Peak signal-to-noise ratio in dB of two 8-bit images of one size.
inline double psnr8(VXImageRef a, VXImageRef b) {
    // The loops follow a's size and planes without checking b, so b must have at least as many of
    // each.
    const VXRect ba = VXImageGetBounds(a), bb = VXImageGetBounds(b);
    double squares = 0;
    size_t count = 0;
    for (int y = 0; y < ba.height; ++y)
        for (int x = 0; x < ba.width; ++x)
            for (int p = 0; p < VXImageGetNumPlanes(a); ++p) {
                const double d =
                    double(sampleAt(a, ba.x + x, ba.y + y, p)) - double(sampleAt(b, bb.x + x, bb.y + y, p));
                squares += d * d;
                ++count;
            }
    if (!count) return 0;
    // Identical images would give an infinite ratio; 99 stands for that. A difference of 1 in
    // every sample gives about 48.1 dB.
    if (squares == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 * double(count) / squares);
}

// Subtracts raw samples without scaling, so both images should share a depth and the mean is in
// steps of that depth. As in psnr8, b's size is not checked.
inline double meanDifference(VXImageRef a, VXImageRef b) {
    const VXRect ba = VXImageGetBounds(a), bb = VXImageGetBounds(b);
    double total = 0;
    size_t count = 0;
    for (int y = 0; y < ba.height; ++y)
        for (int x = 0; x < ba.width; ++x)
            for (int p = 0; p < VXImageGetNumPlanes(a); ++p) {
                total += std::abs(int(sampleAt(a, ba.x + x, ba.y + y, p)) -
                                  int(sampleAt(b, bb.x + x, bb.y + y, p)));
                ++count;
            }
    return count ? total / double(count) : 0.0;
}

// A mismatch is recorded but does not stop the test, so the result may be null and callers should
// check it before use.
inline DocPtr readDoc(const std::string& path, VXResult expected = kVXNoErr) {
    VXDocRef doc = nullptr;
    EXPECT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &doc), expected) << path;
    return DocPtr(doc);
}

inline VXImageRef compositeOf(VXDocRef doc) {
    return VXDocGetCompositeOrFirstLayerImage(doc);
}

// Lists one level, subfolders included, in no defined order; sort before comparing with a fixed
// list.
inline std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    return names;
}

// Runs a shell command; its exit status.
inline int run(const std::string& command) {
    // Zero means success. On Linux other values are wait statuses, so a command that exits with 1
    // yields 256.
    return std::system(command.c_str());
}

// A three-layer document: an opaque background, a hidden, half-opaque
// multiply layer with a disabled mask reaching outside the canvas, and a
// screen layer; Adobe RGB, a target layer, XMP and orientation 3.
inline VXLayerRef addLayer(VXDocRef doc, const char* name, VXRect bounds, int depth, uint32_t seed,
                           bool alpha) {
    VXLayerRef layer = VXDocAddLayerParams(doc, name, bounds, 1, 1, kVXBlendNormal, -1);
    VXImageRef image = nullptr;
    EXPECT_EQ(VXImageCreateWithParams2(bounds, depth, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, &image),
              kVXNoErr);
    const uint32_t max = depth == 16 ? 65535 : 255;
    // The loops run in document coordinates, which may be negative, because the image was created
    // with the layer's bounds.
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y)
        for (int x = bounds.x; x < bounds.x + bounds.width; ++x)
            for (int p = 0; p < 4; ++p) {
                // Gives each layer its own repeatable pattern through seed. At 8 bits, x = 5, y =
                // -3, p = 0 and seed 13 give 442 * 13 = 5746, stored as 114.
                uint32_t v = (uint32_t(x * 131 + y * 71 + p * 977) * seed) % (max + 1);
                // Every third column gets a third of full alpha, 85 or 21845, and the others are
                // opaque.
                if (p == 3) v = alpha ? (x % 3 ? max : max / 3) : max;
                setSample(image, x, y, p, v);
            }
    VXLayerSetImage(layer, image);
    // The layer holds the image from here on, so only the local reference is dropped.
    VXImageRelease(image);
    return layer;
}

// Only the canvas and the background follow width and height; the other rectangles are fixed.
// 118.11 per centimetre is 300 per inch.
inline DocPtr layeredDoc(int depth, int width = 48, int height = 32) {
    DocPtr doc(VXDocCreateWithParams({0, 0, width, height}, kVXColorSpaceRGB, depth, 4,
                                     kVXDensityUnitCentimeter, 118.11, 118.11));
    addLayer(doc.get(), "Background", {0, 0, width, height}, depth, 7, false);
    // The negative y puts the layer's first three rows above the canvas, and the name needs more
    // than ASCII to survive a round trip.
    VXLayerRef middle = addLayer(doc.get(), "Ébène ☀ layer", {5, -3, 20, 14}, depth, 13, true);
    VXLayerSetVisible(middle, false);
    VXLayerSetBlend(middle, kVXBlendMultiply);
    VXLayerSetOpacity(middle, 128);
    VXImageRef mask = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2({8, 2, 10, 6}, depth, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &mask),
        kVXNoErr);
    // The limits repeat the mask's rectangle and must change with it. Values stay below 200, so
    // none equals the default colour of 255 set below.
    for (int y = 2; y < 8; ++y)
        for (int x = 8; x < 18; ++x)
            setSample(mask, x, y, 0, (x * 17 + y * 5) % 200);
    EXPECT_EQ(VXLayerCreateLayerMask2(middle, mask), kVXNoErr);
    VXImageRelease(mask);
    VXMaskSetDefaultColor(VXLayerGetLayerMask(middle), 255);
    VXMaskSetEnabled(VXLayerGetLayerMask(middle), false);
    VXLayerRef top = addLayer(doc.get(), "Top", {30, 20, 18, 12}, depth, 29, true);
    VXLayerSetBlend(top, kVXBlendScreen);
    // The target layer, profile, XMP and orientation set from here on are not compared by
    // expectSameLayers; a test must check them itself.
    VXDocSetTargetLayer(doc.get(), middle);
    VXColorProfileRef profile = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &profile);
    VXDocSetColorProfile(doc.get(), profile);
    VXColorProfileRelease(profile);
    VXMetaDataSetRawXMP(
        VXDocGetMetaData(doc.get()),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Label=\"Layered\"/>"
        "</rdf:RDF></x:xmpmeta>");
    VXMetaDataSetOrientation(VXDocGetMetaData(doc.get()), 3);
    return doc;
}

inline void expectSameLayers(VXDocRef a, VXDocRef b) {
    // A failed ASSERT leaves only this function, and the calling test continues. Here it keeps the
    // loop from asking b for layers it lacks.
    ASSERT_EQ(VXDocGetLayerCount(a), VXDocGetLayerCount(b));
    for (int i = 0; i < VXDocGetLayerCount(a); ++i) {
        VXLayerRef la = VXDocGetLayerAtIndex(a, i), lb = VXDocGetLayerAtIndex(b, i);
        EXPECT_EQ(VXLayerGetName(la), VXLayerGetName(lb));
        EXPECT_EQ(VXLayerGetVisible(la), VXLayerGetVisible(lb));
        EXPECT_EQ(VXLayerGetBlend(la), VXLayerGetBlend(lb));
        EXPECT_EQ(VXLayerGetOpacity(la), VXLayerGetOpacity(lb));
        // Checked separately because maxDifference ignores where an image lies.
        EXPECT_TRUE(VXRectEqual(VXLayerGetBounds(la), VXLayerGetBounds(lb))) << VXLayerGetName(la);
        EXPECT_EQ(maxDifference(VXLayerGetImage(la), VXLayerGetImage(lb)), 0) << VXLayerGetName(la);
        VXMaskRef ma = VXLayerGetLayerMask(la), mb = VXLayerGetLayerMask(lb);
        // Both masks must exist or both be absent, so testing ma alone is enough below.
        ASSERT_EQ(ma == nullptr, mb == nullptr) << VXLayerGetName(la);
        if (ma) {
            EXPECT_TRUE(
                VXRectEqual(VXImageGetBounds(VXMaskGetImage(ma)), VXImageGetBounds(VXMaskGetImage(mb))));
            EXPECT_EQ(maxDifference(VXMaskGetImage(ma), VXMaskGetImage(mb)), 0);
            EXPECT_EQ(VXMaskGetEnabled(ma), VXMaskGetEnabled(mb));
            EXPECT_EQ(VXMaskGetDefaultColor(ma), VXMaskGetDefaultColor(mb));
        }
    }
}

} // namespace fmttest
