/*
 * Builds test documents whose pixels come from a formula and provides the means to check what was
 * done to them. samplePattern feeds patternImage, and makeDoc stacks such images as layers, so a
 * test can recompute any source pixel. planeValues and directPlane both return planes as 16-bit
 * values whatever the depth, which lets maxDifference compare a plane read from an image with one
 * scaled by the engine directly. DocHost and RecordingProgress stand in for the host and the
 * progress display and keep counts a test can check afterwards. Setup failures are reported
 * through EXPECT, so a helper carries on after one.
 */
#pragma once
// Shared pieces of the engine glue tests: documents of several layers with
// known pixels, a progress that records and can cancel, and a direct engine
// run to compare the glue against.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "MXProgress.h"
#include "SXDoc.h"
#include "moirex_test_util.h"
#include "scale_api.h"
#include "scale_job.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFHost.h"

namespace gluetest {

using moirextest::Counted;

// Pixels with gradients, hard edges and texture, different per plane and layer.
inline uint16_t samplePattern(int x, int y, int plane, int layer, int bytes) {
    // Kept unsigned and below 256, so the inversion in the next step cannot wrap.
    uint32_t v = (x * 3 + y * 2 + plane * 40 + layer * 17) % 256;
    // Inverts blocks 13 pixels wide and 11 high whose index sum is a multiple of 5, which gives
    // the hard edges. Plane and layer shift which blocks are hit.
    if ((x / 13 + y / 11 + plane + layer) % 5 == 0) v = 255 - v;
    v = (v + (x * 7919u + y * 104729u + plane * 31u + layer) % 13u) % 256;
    // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 16-bit data
    // spans the full range. At x = y = plane = 0, layer 0 gives 0, inverted to 255; layer 1 gives
    // 17 + 1 = 18, or 4626 in 16 bits.
    return uint16_t(bytes == 1 ? v : v * 257u);
}

inline VXImageRef patternImage(int w, int h, int depth, int planes, int transparency, int layer) {
    VXImageRef image = nullptr;
    EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes,
                                          planes >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, transparency,
                                          kVXImageInterleaved, &image));
    const int bytes = depth / 8;
    // One interleaved row, refilled for each y and written as a strip one pixel high.
    std::vector<uint8_t> row(size_t(w) * planes * bytes);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int p = 0; p < planes; ++p) {
                uint16_t v = samplePattern(x, y, p, layer, bytes);
                uint8_t* d = row.data() + (size_t(x) * planes + p) * bytes;
                if (bytes == 1)
                    *d = uint8_t(v);
                else
                    std::memcpy(d, &v, 2);
            }
        EXPECT_EQ(0, VXImageWrite2(image, VXRect{0, y, w, 1}, 0, planes - 1, row.data(), 0, 0));
    }
    // The caller owns the returned image and has to release it, as makeDoc does.
    return image;
}

// One plane of an image as 16-bit values.
inline std::vector<uint16_t> planeValues(VXImageRef image, int plane) {
    const VXRect b = VXImageGetBounds(image);
    const int bytes = VXImageGetPlaneBytes(image);
    std::vector<uint8_t> raw(size_t(b.width) * b.height * bytes);
    EXPECT_EQ(0, VXImageRead2(image, b, plane, plane, raw.data(), 0, 0));
    std::vector<uint16_t> out(size_t(b.width) * b.height);
    for (size_t i = 0; i < out.size(); ++i) {
        // 8-bit values are widened without scaling, so results stay in 0 to 255 and are comparable
        // only with planes of the same depth.
        if (bytes == 1)
            out[i] = raw[i];
        else
            std::memcpy(&out[i], raw.data() + 2 * i, 2);
    }
    return out;
}

// A document of `layers` layers with different pixels.
inline SXDoc* makeDoc(int w, int h, int depth, int layers, int planes = 3) {
    // The caller receives this object and must release it.
    auto* doc = new SXDoc;
    VXDocRef library =
        VXDocCreateWithParams(VXRect{0, 0, w, h}, planes >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, depth,
                              planes, kVXDensityUnitInch, 300, 300);
    VXDocSetImageMode(library, planes >= 3 ? kVXImageModeRGB : kVXImageModeGrayscale);
    doc->setDocument(library);
    // Gives up the local reference; from here the library document is reached only through doc.
    VXDocRelease(library);
    for (int l = 0; l < layers; ++l) {
        // The layer index goes into the pattern, so mixing up two layers shows in the pixels.
        VXImageRef image = patternImage(w, h, depth, planes, 0, l);
        int32_t id = 0;
        VXRect bounds{0, 0, w, h};
        EXPECT_EQ(0, doc->createNewLayer(std::string("Layer ") + std::to_string(l), -1, kKMFNewLayerKeepImage,
                                         image, &bounds, &id));
        VXImageRelease(image);
    }
    return doc;
}

// A module host that makes documents as the main window does (and counts
// them: every document it handed out must come back).
class DocHost : public KMFHost {
public:
    VXResult createDocument(const VXRect& bounds, int32_t mode, VXColorProfile* profile, int32_t depth,
                            int32_t planes, int32_t densityUnit, double hRes, double vRes,
                            KMFDoc** doc) override {
        *doc = nullptr;
        VXDocOwner native(VXDocCreateWithParams(bounds, mode, depth, planes, densityUnit, hRes, vRes));
        if (!native) return kVXErrInternal;
        VXDocSetColorProfile(native, profile);
        auto* made = new SXDoc();
        if (VXResult err = made->loadNativeDoc(native, 0, 0, 1, false)) {
            // On a failed load the wrapper is dropped before any counting, and the caller is left
            // with a null document.
            made->Release();
            return err;
        }
        // Counted only on success, so outstanding returns to zero exactly when releases match the
        // documents handed out, while made_ keeps the total.
        ++outstanding;
        ++made_;
        *doc = made;
        return kVXNoErr;
    }
    void releaseDocument(KMFDoc* doc) override {
        --outstanding;
        // The cast is unchecked, so doc must be an SXDoc, as those from createDocument are.
        static_cast<SXDoc*>(doc)->Release();
    }
    int outstanding = 0;
    int made_ = 0;
};

// A progress that records its updates and cancels after a number of them.
class RecordingProgress : public MXProgress {
public:
    bool beginStage(const QString& text, int32_t maximum) override {
        texts.push_back(text.toStdString());
        maxima.push_back(maximum);
        return true;
    }
    bool updateStage(int32_t value) override {
        values.push_back(value);
        // The value is recorded before the decision, so the refused update is in the list too.
        // With cancelAfter = 2 the first two updates return true and the third false; 0 refuses
        // the first, and a negative value never cancels. The count runs on across stages because
        // values is not cleared.
        return cancelAfter < 0 || int32_t(values.size()) <= cancelAfter;
    }
    void endStage() override { ++ends; }

    std::vector<std::string> texts;
    std::vector<int32_t> maxima;
    std::vector<int32_t> values;
    int32_t ends = 0;
    int32_t cancelAfter = -1;
};

// The engine on one whole plane, untiled: what the glue must reproduce.
inline std::vector<uint16_t> directPlane(const std::vector<uint16_t>& src, int sw, int sh, int dw, int dh,
                                         int bytes, int quality) {
    // src must hold exactly sw * sh values, since the copy loop runs over src.size() and in is
    // sized from the dimensions.
    std::vector<uint8_t> in(size_t(sw) * sh * bytes), out(size_t(dw) * dh * bytes);
    for (size_t i = 0; i < src.size(); ++i) {
        if (bytes == 1)
            in[i] = uint8_t(src[i]);
        else
            std::memcpy(in.data() + 2 * i, &src[i], 2);
    }
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = sw;
    p.srcHeight = sh;
    p.dstWidth = dw;
    p.dstHeight = dh;
    p.mode = kScaleLayoutPlanar | kScaleRowsTopDown | (bytes == 1 ? kScaleFormatGray8 : kScaleFormatGray16);
    p.quality = quality;
    stng::ScaleJob job;
    EXPECT_EQ(0, job.Setup(stng::DefaultScaleOptions(), &p));
    // A single tightly packed plane: the row step is width times bytes and the pixel step is one
    // sample.
    EXPECT_EQ(0, job.RunWhole(in.data(), sw * bytes, bytes, out.data(), dw * bytes, bytes));
    std::vector<uint16_t> result(size_t(dw) * dh);
    for (size_t i = 0; i < result.size(); ++i) {
        if (bytes == 1)
            result[i] = out[i];
        else
            std::memcpy(&result[i], out.data() + 2 * i, 2);
    }
    return result;
}

// Largest difference between two planes (sizes must match).
inline int maxDifference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    // Far above 65535, the largest real difference, so a size mismatch fails any sensible
    // tolerance. Two empty planes give 0.
    if (a.size() != b.size()) return 1 << 30;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

} // namespace gluetest
