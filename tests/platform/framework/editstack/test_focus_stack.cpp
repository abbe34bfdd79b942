// The focus-stack filters and bundle: the Haar wavelet there and back, the
// fusion taking each block from the sharp photo, the segment image and the
// masks it gives, and the bundle's caching (settings re-fuse without new
// forward transforms, alignment on or off rebuilds them, photos left out
// contribute nothing).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "StackTestSupport.h"
#include "vx/framework/VXCoreFilterFocus.h"
#include "vx/framework/VXCoreStackBundleFocusStack.h"
#include "vx/framework/VXCoreStackParams.h"

using stacktest::makeImage;
using stacktest::samples;

namespace {

VXCoreImageOwner run(VXCoreFilter* filter) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(filter->outputImage(&out), 0);
    return VXCoreImageOwner(out);
}

// Fine texture: a checkerboard of 2-pixel cells with noise.
int texture(int x, int y, int p) {
    return 20000 + (((x / 2 + y / 2) % 2) ? 24000 : 0) + ((x * 7919 + y * 104729 + p * 31) % 997) * 8;
}

// The texture blurred to its mean.
int flat(int, int, int) {
    return 20000 + 12000 + 4000;
}

// Photo sharp on the left half (sharpLeft) or on the right half.
VXImageRef halfSharp(int w, int h, bool sharpLeft) {
    return makeImage(w, h, 3, 0, [=](int x, int y, int p) {
        const bool sharp = sharpLeft ? x < w / 2 : x >= w / 2;
        return sharp ? texture(x, y, p) : flat(x, y, p);
    });
}

class FakeItems : public IVXCoreStackFocusItems {
public:
    std::vector<VXImageOwner> photos;
    std::vector<bool> usable;
    VXCoreStackFocusSettings settings;
    bool align = false;
    int64_t changes = 1;
    int32_t focusPhotoCount() const override { return int32_t(photos.size()); }
    bool focusPhotoUsable(int32_t i) const override { return usable[size_t(i)]; }
    VXImageRef focusPhotoInput(int32_t i) const override { return photos[size_t(i)].get(); }
    VXEffectsHomography focusPhotoAlignTransform(int32_t) const override {
        return VXEffectsHomography::translation(0.0, 0.0);
    }
    int32_t focusReferenceIndex() const override { return 0; }
    bool focusAlignEnabled() const override { return align; }
    int64_t focusChangeCount() const override { return changes; }
    VXCoreStackFocusSettings focusSettings() const override { return settings; }
};

VXCoreImageOwner render(VXCoreStackBundleFocusStack* bundle, const char* type = "") {
    VXCoreStackCreateImageParams params(1.0f, "test");
    params.setImageType(type);
    VXCoreImage* out = nullptr;
    EXPECT_EQ(bundle->createFiltersImage(params, nullptr, &out), 0);
    return VXCoreImageOwner(out);
}

} // namespace

TEST(FocusStackFilters, TheHaarWaveletGoesThereAndBackWithinTwoLevels) {
    struct Case {
        int w, h, depth;
    };
    for (const Case& c : {Case{16, 12, 16}, Case{17, 9, 16}, Case{1, 1, 16}, Case{15, 3, 8}}) {
        VXImageOwner image(makeImage(c.w, c.h, 3, 0, texture));
        if (c.depth == 8) {
            VXImageOwner eight;
            ASSERT_EQ(VXImageConvertToDepth(image, 8, eight.out()), 0);
            image = std::move(eight);
        }
        VXCoreImageOwner input(VXCoreImage::imageFromVXImage(image));
        VXCoreImageOwner forward, back;
        {
            VXHandle<VXCoreFilterHaarWavelet*, VXCoreRelease<VXCoreFilterHaarWavelet>> wavelet(
                new VXCoreFilterHaarWavelet());
            wavelet.get()->setMode(1, 0);
            wavelet.get()->setRect(input.get()->extent());
            wavelet.get()->setInputImage(input.get());
            forward = run(wavelet.get());
            ASSERT_TRUE(forward);
            EXPECT_EQ(VXImageGetDepth(forward.get()->vxImage()), 16);
            wavelet.get()->setMode(1, 1);
            wavelet.get()->setRect(VXRectF{-500000.0f, -500000.0f, 1000000.0f, 1000000.0f});
            wavelet.get()->setInputImage(forward.get());
            back = run(wavelet.get());
            ASSERT_TRUE(back);
        }
        VXImageOwner want;
        ASSERT_EQ(VXImageConvertToDepth(image, 16, want.out()), 0);
        const std::vector<uint16_t> a = samples(want), b = samples(back.get()->vxImage());
        ASSERT_EQ(a.size(), b.size()) << c.w << "x" << c.h;
        int worst = 0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        EXPECT_LE(worst, 2) << c.w << "x" << c.h << " at " << c.depth << " bits";
    }
}

TEST(FocusStackBundle, EachHalfComesFromItsSharpPhotoAndSettingsReuseTheForwardTransforms) {
    const int w = 96, h = 64;
    FakeItems items;
    items.photos.emplace_back(halfSharp(w, h, true));
    items.photos.emplace_back(halfSharp(w, h, false));
    // A third photo, left out of the range: it must change nothing.
    items.photos.emplace_back(makeImage(w, h, 3, 0, [](int, int, int) { return 60000; }));
    items.usable = {true, true, false};
    items.settings.paramA = 0.0f;
    VXCoreStackNodeOwner held(new VXCoreStackBundleFocusStack());
    auto* bundle = static_cast<VXCoreStackBundleFocusStack*>(held.get());
    bundle->setItems(&items);

    VXCoreImageOwner fused = render(bundle);
    ASSERT_TRUE(fused);
    const std::vector<uint16_t> px = samples(fused.get()->vxImage());
    ASSERT_EQ(px.size(), size_t(w) * h * 3);
    // Away from the seam every sample is the sharp photo's.
    double err = 0;
    int n = 0;
    for (int y = 8; y < h - 8; ++y)
        for (int x : {6, 20, 30, 66, 76, 88})
            for (int p = 0; p < 3; ++p, ++n)
                err += std::abs(int(px[(size_t(y) * w + x) * 3 + p]) - texture(x, y, p));
    EXPECT_LT(err / n, 300.0) << "mean error in levels of 65535";
    EXPECT_EQ(bundle->forwardTransformCount(), 2);

    // The segment image names photo 0 on the left and photo 1 on the right.
    VXCoreImageOwner segments = render(bundle, kVXCoreStackFocusMaskImageType);
    ASSERT_TRUE(segments);
    ASSERT_EQ(VXImageGetNumPlanes(segments.get()->vxImage()), 1);
    const std::vector<uint16_t> seg = samples(segments.get()->vxImage());
    EXPECT_EQ(seg[size_t(h / 2) * w + 8], 0);
    EXPECT_EQ(seg[size_t(h / 2) * w + w - 8], 65535);

    // A settings change fuses again from the kept forward transforms.
    items.settings.simplify = 0.04f;
    ++items.changes;
    EXPECT_TRUE(render(bundle));
    EXPECT_EQ(bundle->forwardTransformCount(), 2);
    // Alignment switched on makes them again (through the transform).
    items.align = true;
    EXPECT_TRUE(render(bundle));
    EXPECT_EQ(bundle->forwardTransformCount(), 4);

    // Nothing usable: no image and a code, not a crash.
    items.usable = {false, false, false};
    ++items.changes;
    VXCoreStackCreateImageParams params(1.0f, "test");
    VXCoreImage* none = nullptr;
    EXPECT_NE(bundle->createFiltersImage(params, nullptr, &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(FocusStackFilters, TheMasksOfASegmentImageSumToOneAndCoverTheirSegments) {
    const int w = 64, h = 32, count = 3;
    // Three vertical bands: photo 0, 1, 2 (index i at i * 255 / 2).
    VXImageOwner segment(makeImage(w, h, 1, 0, [](int x, int, int) { return (x * 3 / 64) * 65535 / 2; }));
    VXCoreImageOwner input(VXCoreImage::imageFromVXImage(segment));
    VXHandle<VXCoreFilterFocusFusionMask*, VXCoreRelease<VXCoreFilterFocusFusionMask>> filter(
        new VXCoreFilterFocusFusionMask());
    std::vector<std::vector<uint16_t>> masks;
    for (int i = 0; i < count; ++i) {
        filter.get()->setIndex(i, count);
        filter.get()->setFeather(2.0f);
        filter.get()->setSegmentImage(input.get());
        VXCoreImageOwner mask = run(filter.get());
        ASSERT_TRUE(mask);
        VXImageOwner mask16;
        ASSERT_EQ(VXImageConvertToDepth(mask.get()->vxImage(), 16, mask16.out()), 0);
        masks.push_back(samples(mask16));
    }
    for (int x = 0; x < w; ++x) {
        const size_t at = size_t(h / 2) * w + x;
        const int sum = masks[0][at] + masks[1][at] + masks[2][at];
        EXPECT_NEAR(sum, 65535, 3 * 257) << x;
    }
    // Inside its band each photo's mask is full.
    EXPECT_EQ(masks[0][size_t(h / 2) * w + 5], 65535);
    EXPECT_EQ(masks[1][size_t(h / 2) * w + 32], 65535);
    EXPECT_EQ(masks[2][size_t(h / 2) * w + 60], 65535);
    // Out of range: refused.
    filter.get()->setIndex(3, count);
    VXCoreImage* out = nullptr;
    EXPECT_NE(filter.get()->outputImage(&out), 0);
}
