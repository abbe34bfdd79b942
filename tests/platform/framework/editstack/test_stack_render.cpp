// Rendering an edit stack: the base image through groups and bundles, the
// processor filters (rotation, crop, transparency, sharpening, colour
// protection, grain), parameter ranges, the controller's errors and its
// change messages.

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "StackTestSupport.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/effects/VXEffectsRender.h"

using namespace stacktest;

namespace {

// Distinct samples per pixel and plane, so any misplaced pixel shows.
uint16_t pattern(int32_t x, int32_t y, int32_t p) {
    // The expected values in the tests come from calling this again with source coordinates, so no
    // reference image is stored. In a 40 x 30 image the largest sample is 39 * 997 + 29 * 131 + 2
    // * 7919 = 58520, so the modulo does not wrap there.
    return uint16_t((x * 997 + y * 131 + p * 7919) % 65536);
}

// The flag handed to makeImage follows the plane count: 1 with a fourth plane, 0 otherwise. The
// tests here take the default three planes and build their four-plane images directly with
// makeImage.
VXImageOwner patternImage(int32_t w, int32_t h, int32_t planes = 3) {
    return VXImageOwner(makeImage(w, h, planes, planes == 4 ? 1 : 0, pattern));
}

// The check is an EXPECT because gtest's fatal ASSERT macros cannot be used in a function that
// returns a value. After a failed render this still returns, which is why tests follow it with
// ASSERT_TRUE before they touch the image.
VXCoreImageOwner render(VXCoreStackCtrlr* ctrlr, float mag = 1.0f) {
    VXCoreStackCreateImageParams params(mag, "test");
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(params, &out), kVXNoErr);
    return VXCoreImageOwner(out);
}

// Runs one filter on its own, without a stack or bundle around it. The input goes into slot 0 on
// each call, so the same filter can be run again on another image, as the alpha test does.
VXCoreImageOwner runFilter(VXCoreFilter* filter, VXImageRef input) {
    VXCoreImageOwner in(VXCoreImage::imageFromVXImage(input));
    filter->setInputImageAtIndex(in.get(), 0);
    VXCoreImage* out = nullptr;
    EXPECT_EQ(filter->outputImage(&out), kVXNoErr);
    return VXCoreImageOwner(out);
}

} // namespace

// The crop bundle is left at its defaults here, so this also pins that an unset crop neither trims
// nor moves the image.
TEST(StackRender, BundlesWithoutEffectPassTheBaseImageThrough) {
    VXImageOwner image = patternImage(40, 30);
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestPlain, kTestCrop}));
    VXCoreImageOwner out = render(ctrlr.get());
    ASSERT_TRUE(out);
    EXPECT_TRUE(VXRectEqual(out.get()->bounds(), VXRect{0, 0, 40, 30}));
    EXPECT_EQ(samples(out.get()->vxImage()), samples(image.get()));
}

TEST(StackRender, QuarterTurnsMovePixelsExactly) {
    // The sides differ so that a turn that forgets to swap width and height fails the size checks.
    const int32_t w = 7, h = 5;
    VXImageOwner image = patternImage(w, h);
    struct Row {
        float angle;
        // Size the result must have: 5 x 7 for the quarter turns and 7 x 5 for the half turn.
        int32_t outW, outH;
        // Where output (x, y) comes from in the input.
        int32_t (*srcX)(int32_t, int32_t);
        // The mapping runs from output back to input, so the loop below visits each output pixel
        // once and leaves none unchecked.
        int32_t (*srcY)(int32_t, int32_t);
    };
    // The lambdas repeat w and h as the literals 7 and 5, so the numbers must change together.
    // Positive angles turn counter-clockwise: at 90 the output's (0, 0) comes from input (6, 0),
    // the top-right pixel moving to the top left. At -90 it comes from (0, 4), the bottom-left
    // one.
    const Row rows[] = {
        {90, h, w, [](int32_t, int32_t y) { return 7 - 1 - y; }, [](int32_t x, int32_t) { return x; }},
        {-90, h, w, [](int32_t, int32_t y) { return y; }, [](int32_t x, int32_t) { return 5 - 1 - x; }},
        {180, w, h, [](int32_t x, int32_t) { return 7 - 1 - x; },
         [](int32_t, int32_t y) { return 5 - 1 - y; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.angle);
        VXCoreFilterOwner filter(new VXCoreFilterRotationTransform());
        // The owner hands out the base filter type, and the angle is set through the derived
        // class, hence the cast.
        static_cast<VXCoreFilterRotationTransform*>(filter.get())->setAngle(row.angle);
        VXCoreImageOwner out = runFilter(filter.get(), image.get());
        ASSERT_TRUE(out);
        // The size checks are fatal because the loop below reads every pixel of the expected size
        // and would run outside a smaller result.
        ASSERT_EQ(VXImageGetWidth(out.get()->vxImage()), row.outW);
        ASSERT_EQ(VXImageGetHeight(out.get()->vxImage()), row.outH);
        for (int32_t y = 0; y < row.outH; ++y)
            for (int32_t x = 0; x < row.outW; ++x)
                for (int32_t p = 0; p < 3; ++p)
                    ASSERT_EQ(sampleAt(out.get()->vxImage(), x, y, p),
                              pattern(row.srcX(x, y), row.srcY(x, y), p))
                        << x << "," << y;
    }
}

TEST(StackRender, FreeAngleTurnsAboutTheCentreWithTransparentCorners) {
    // A flat opaque image: the centre stays its colour, the corners of the
    // larger output lie outside the turned image.
    VXImageOwner image(
        makeImage(40, 40, 4, 1, [](int32_t, int32_t, int32_t p) { return p == 3 ? 65535 : 30000; }));
    // The flat colour makes the centre check exact: whatever neighbours are blended there, they
    // hold the same values, so 30000 and full alpha must survive resampling.
    VXCoreFilterOwner filter(new VXCoreFilterRotationTransform());
    static_cast<VXCoreFilterRotationTransform*>(filter.get())->setAngle(45);
    VXCoreImageOwner out = runFilter(filter.get(), image.get());
    ASSERT_TRUE(out);
    const VXRect b = out.get()->bounds();
    // A 40-pixel square turned by 45 degrees spans its diagonal, 40 * 1.414 = 56.57 pixels. The
    // tolerance of 2 leaves room for rounding the bounds to whole pixels.
    EXPECT_NEAR(b.width, 40 * std::sqrt(2.0), 2);
    // Positions are taken relative to the bounds, since the turned image need not start at (0, 0).
    EXPECT_EQ(sampleAt(out.get()->vxImage(), b.x + b.width / 2, b.y + b.height / 2, 0), 30000);
    EXPECT_EQ(sampleAt(out.get()->vxImage(), b.x + b.width / 2, b.y + b.height / 2, 3), 65535);
    // The turned square touches the bounds at the middle of each side, so the corner pixels lie
    // well outside it and must be fully transparent.
    EXPECT_EQ(sampleAt(out.get()->vxImage(), b.x, b.y, 3), 0);
    EXPECT_EQ(sampleAt(out.get()->vxImage(), b.x + b.width - 1, b.y + b.height - 1, 3), 0);
}

TEST(StackRender, CropBundleTurnsToItsOrientationThenCrops) {
    VXImageOwner image = patternImage(40, 30);
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestCrop}));
    // The bundle is fetched from the controller and changed in place; the renders below must pick
    // up each new state without the stack being rebuilt.
    auto* crop = ctrlr.get()->cropBundle();
    ASSERT_NE(crop, nullptr);

    crop->setCropState(VXCoreStackCropState{true, 0, VXRectF{10, 5, 20, 10}});
    VXCoreImageOwner cropped = render(ctrlr.get());
    ASSERT_TRUE(cropped);
    // Cropping keeps the image's place: the bounds start at (10, 5), not at (0, 0). Samples are
    // therefore still addressed by their positions in the uncropped photo.
    EXPECT_TRUE(VXRectEqual(cropped.get()->bounds(), VXRect{10, 5, 20, 10}));
    EXPECT_EQ(sampleAt(cropped.get()->vxImage(), 10, 5, 0), pattern(10, 5, 0));
    // The last pixel of the crop is (10 + 20 - 1, 5 + 10 - 1) = (29, 14). Together with the first
    // pixel above it rules out a shift by one.
    EXPECT_EQ(sampleAt(cropped.get()->vxImage(), 29, 14, 2), pattern(29, 14, 2));

    // At half magnification the crop rectangle scales with the image: its
    // size rounded, its origin snapped down.
    VXCoreImageOwner half = render(ctrlr.get(), 0.5f);
    ASSERT_TRUE(half);
    // Halving the rectangle {10, 5, 20, 10} gives {5, 2.5, 10, 5}, and the origin's 2.5 goes down
    // to 2.
    EXPECT_TRUE(VXRectEqual(half.get()->bounds(), VXRect{5, 2, 10, 5}));

    // A crop that starts between pixels keeps its size: 20 x 10 pixels, not
    // the 21 x 11 that cover it.
    crop->setCropState(VXCoreStackCropState{true, 0, VXRectF{10.4f, 5.6f, 20, 10}});
    VXCoreImageOwner between = render(ctrlr.get());
    ASSERT_TRUE(between);
    // The rectangle runs from 10.4 to 30.4 across and from 5.6 to 15.6 down. It touches columns 10
    // to 30 and rows 5 to 15, which is where 21 x 11 would come from.
    EXPECT_EQ(VXImageGetWidth(between.get()->vxImage()), 20);
    EXPECT_EQ(VXImageGetHeight(between.get()->vxImage()), 10);
    crop->setCropState(VXCoreStackCropState{true, 0, VXRectF{10, 5, 20, 10}});

    // Upside down (orientation 3): the top-left output pixel is the input's
    // bottom-right one.
    crop->setCropState(VXCoreStackCropState{true, 0, VXRectF{}});
    // The empty rectangle set just above stands for no crop: the turned images below come out at
    // the full size, 30 x 40 for a quarter turn.
    crop->setOrientation(3);
    VXCoreImageOwner turned = render(ctrlr.get());
    ASSERT_TRUE(turned);
    // In a 40 x 30 image the bottom-right pixel is (39, 29).
    EXPECT_EQ(sampleAt(turned.get()->vxImage(), 0, 0, 1), pattern(39, 29, 1));
    // Orientation 6 stores a photo turned counter-clockwise: it shows
    // turned clockwise, the stored bottom-left pixel at the top left; 8 the
    // other way.
    struct Turn {
        // An EXIF orientation value, absolute rather than a further turn, so the cases do not add
        // up from one pass to the next.
        int32_t orientation;
        int32_t srcX, srcY; // where the shown top-left pixel comes from
    };
    // For 6 the shown corner comes from stored (0, 29), the bottom left; for 8 it comes from (39,
    // 0), the top right.
    for (const Turn& t : {Turn{6, 0, 29}, Turn{8, 39, 0}}) {
        SCOPED_TRACE(t.orientation);
        crop->setOrientation(t.orientation);
        turned = render(ctrlr.get());
        ASSERT_TRUE(turned);
        EXPECT_EQ(VXImageGetWidth(turned.get()->vxImage()), 30);
        EXPECT_EQ(VXImageGetHeight(turned.get()->vxImage()), 40);
        EXPECT_EQ(sampleAt(turned.get()->vxImage(), 0, 0, 0), pattern(t.srcX, t.srcY, 0));
    }
}

TEST(StackRender, EveryOrientationShowsAsTheCameraMeantWithOrWithoutACropBundle) {
    // Where the shown (x, y) comes from in the stored w x h pixels, for the
    // eight EXIF orientations (2, 4, 5 and 7 mirrored).
    const int32_t w = 7, h = 5;
    // One row per orientation, with the two functions giving the stored position behind each shown
    // pixel.
    struct Row {
        int32_t orientation;
        bool quarter; // shown h x w
        int32_t (*srcX)(int32_t, int32_t);
        int32_t (*srcY)(int32_t, int32_t);
    };
    // Orientation 5 is a plain transpose: shown (x, y) is stored (y, x). Orientation 7 mirrors
    // along the other diagonal, so shown (0, 0) is stored (6, 4). The literals 7 and 5 stand for w
    // and h and must change with them.
    const Row rows[] = {
        {1, false, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return y; }},
        {2, false, [](int32_t x, int32_t) { return 7 - 1 - x; }, [](int32_t, int32_t y) { return y; }},
        {3, false, [](int32_t x, int32_t) { return 7 - 1 - x; },
         [](int32_t, int32_t y) { return 5 - 1 - y; }},
        {4, false, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return 5 - 1 - y; }},
        {5, true, [](int32_t, int32_t y) { return y; }, [](int32_t x, int32_t) { return x; }},
        {6, true, [](int32_t, int32_t y) { return y; }, [](int32_t x, int32_t) { return 5 - 1 - x; }},
        {7, true, [](int32_t, int32_t y) { return 7 - 1 - y; }, [](int32_t x, int32_t) { return 5 - 1 - x; }},
        {8, true, [](int32_t, int32_t y) { return 7 - 1 - y; }, [](int32_t x, int32_t) { return x; }},
    };
    VXImageOwner image = patternImage(w, h);
    // The controller and the crop bundle both know the orientation in either pass; what differs is
    // whether the bundle is enabled. The photo must be turned exactly once both times. If
    // orientation 6 were applied by both, the result would be turned by 180 degrees and be 7 x 5
    // instead of 5 x 7.
    for (const bool withCrop : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << "orientation " << row.orientation << (withCrop ? ", crop" : ""));
            VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestCrop}));
            ctrlr.get()->setOrientation(row.orientation);
            // With this on, the controller turns the image itself when no enabled crop bundle does
            // it.
            ctrlr.get()->setRendersOrientation(true);
            VXCoreStackBundleCrop* crop = ctrlr.get()->cropBundle();
            ASSERT_NE(crop, nullptr);
            crop->setOrientation(row.orientation);
            // The orientation is set on the bundle even when it is then disabled, so the disabled
            // pass also shows that its value is not applied.
            crop->setEnabled(withCrop);
            VXCoreImageOwner out = render(ctrlr.get());
            ASSERT_TRUE(out);
            // Width and height trade places for orientations 5 to 8.
            const int32_t outW = row.quarter ? h : w, outH = row.quarter ? w : h;
            ASSERT_EQ(VXImageGetWidth(out.get()->vxImage()), outW);
            ASSERT_EQ(VXImageGetHeight(out.get()->vxImage()), outH);
            // The origin of the result is not checked here, so the loop reads relative to whatever
            // bounds come back.
            const VXRect b = out.get()->bounds();
            for (int32_t y = 0; y < outH; ++y)
                for (int32_t x = 0; x < outW; ++x)
                    for (int32_t p = 0; p < 3; ++p)
                        ASSERT_EQ(sampleAt(out.get()->vxImage(), b.x + x, b.y + y, p),
                                  pattern(row.srcX(x, y), row.srcY(x, y), p))
                            << x << "," << y;
        }
    }
}

TEST(StackRender, ControllerRotationTurnsCropBundleAndModel) {
    VXImageOwner image = patternImage(40, 30);
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestCrop}));
    VXCoreStackChangeMsg msg;
    // One call has to update the controller, its crop bundle and the model size together, and
    // describe the change in msg. A 40 x 30 model at orientation 6 becomes 30 x 40.
    ASSERT_EQ(ctrlr.get()->rotate(6, false, false, &msg), kVXNoErr);
    EXPECT_EQ(ctrlr.get()->orientation(), 6);
    EXPECT_EQ(ctrlr.get()->cropBundle()->orientation(), 6);
    EXPECT_EQ(ctrlr.get()->modelWidth(), 30);
    EXPECT_EQ(ctrlr.get()->modelHeight(), 40);
    EXPECT_TRUE(msg.cropChanged());
    // A controller that was never turned reports orientation 1, the upright one.
    EXPECT_EQ(msg.previousOrientation(), 1);
    EXPECT_EQ(msg.width(), 30);
    VXCoreImageOwner out = render(ctrlr.get());
    EXPECT_EQ(VXImageGetWidth(out.get()->vxImage()), 30);
    // Same orientation again: no change.
    EXPECT_EQ(ctrlr.get()->rotate(6, false, false, nullptr), kVXNoErr);
    // The argument of rotate is the orientation to reach, not a step. If the repeated 6 were taken
    // as another quarter turn, the width would be back at 40.
    EXPECT_EQ(ctrlr.get()->modelWidth(), 30);
    // keepCrop leaves the crop bundle alone.
    ASSERT_EQ(ctrlr.get()->rotate(1, true, false, nullptr), kVXNoErr);
    // The controller has gone back to 1 while the bundle still holds 6, so the two may differ
    // after a rotation that keeps the crop.
    EXPECT_EQ(ctrlr.get()->cropBundle()->orientation(), 6);
    // EXIF orientations end at 8, so 9 is refused.
    EXPECT_EQ(ctrlr.get()->fillRotateParams(9, nullptr), kVXErrInternal);
    // The stack already has a crop bundle, and makeCropBundle hands that one back instead of
    // adding a second.
    VXCoreStackBundleCrop* made = nullptr;
    EXPECT_EQ(ctrlr.get()->makeCropBundle(&made), kVXNoErr);
    EXPECT_EQ(made, ctrlr.get()->cropBundle());
}

TEST(StackRender, SetAlphaMakesOpaqueWithoutTouchingTheInput) {
    VXImageOwner rgba(
        makeImage(6, 4, 4, 1, [](int32_t x, int32_t, int32_t p) { return p == 3 ? 20000 : 1000 * (x + 1); }));
    // A copy of the samples taken before the run, since the input may be shared with other holders
    // and must not be written to.
    const std::vector<uint16_t> before = samples(rgba.get());
    VXCoreFilterOwner filter(new VXCoreFilterSetAlphaTo1());
    VXCoreImageOwner out = runFilter(filter.get(), rgba.get());
    ASSERT_TRUE(out);
    EXPECT_EQ(samples(rgba.get()), before);
    EXPECT_EQ(sampleAt(out.get()->vxImage(), 2, 1, 3), 65535);
    // Column 2 holds 1000 * (2 + 1) = 3000. The colour stays as stored although the alpha was
    // 20000: it is not divided by the old alpha, which would give about 9830.
    EXPECT_EQ(sampleAt(out.get()->vxImage(), 2, 1, 0), 3000);

    VXImageOwner rgb = patternImage(6, 4);
    // The same filter object now gets an image without alpha. It must add a fourth plane and fill
    // it, not merely overwrite one that is there.
    VXCoreImageOwner withAlpha = runFilter(filter.get(), rgb.get());
    ASSERT_TRUE(withAlpha);
    EXPECT_EQ(VXImageGetNumPlanes(withAlpha.get()->vxImage()), 4);
    EXPECT_EQ(sampleAt(withAlpha.get()->vxImage(), 5, 3, 3), 65535);
    // The colour planes have to stay in place when the fourth plane is added beside them.
    EXPECT_EQ(sampleAt(withAlpha.get()->vxImage(), 5, 3, 1), pattern(5, 3, 1));
}

TEST(StackRender, OpaqueCopyPremultipliesACopyNeverTheCallersImage) {
    VXImageOwner rgba(makeImage(
        5, 3, 4, 1, [](int32_t, int32_t, int32_t p) { return p == 3 ? 32768 : 40000; }, 3, 2));
    // Compared after each round, so a write into the caller's image shows at once.
    const std::vector<uint16_t> before = samples(rgba.get());
    for (int round = 0; round < 2; ++round) {
        // Made twice from the same shared image: the same answer both times.
        VXImageOwner opaque;
        // The colour is multiplied by the alpha fraction: 40000 * 32768 / 65535 is 20000 after
        // rounding. If the first round had done this in place, the second would arrive at about
        // 10000.
        ASSERT_EQ(VXCoreImageUtils::createOpaqueImage(rgba.get(), opaque.out()), kVXNoErr);
        EXPECT_EQ(VXImageGetNumPlanes(opaque.get()), 3);
        // The copy starts at (0, 0), so its last pixel is (4, 2).
        EXPECT_TRUE(VXRectEqual(VXImageGetBounds(opaque.get()), VXRect{0, 0, 5, 3}));
        EXPECT_EQ(sampleAt(opaque.get(), 4, 2, 0), 20000);
        EXPECT_EQ(samples(rgba.get()), before);
    }
    VXImageOwner rgb = patternImage(4, 4);
    VXImageOwner same;
    ASSERT_EQ(VXCoreImageUtils::createOpaqueImage(rgb.get(), same.out()), kVXNoErr);
    // Without an alpha plane there is nothing to multiply, and the very same image is handed back
    // instead of a copy. Callers must therefore not treat the result as theirs to write to.
    EXPECT_EQ(same.get(), rgb.get());
    VXImageOwner none;
    EXPECT_EQ(VXCoreImageUtils::createOpaqueImage(nullptr, none.out()), kVXErrInternal);
}

TEST(StackRender, EachSharpeningMethodSteepensAnEdgeAndColourProtectionTakesItBack) {
    // Grey step: 20000 left of column 20, 40000 from it.
    VXImageOwner step(
        makeImage(40, 12, 3, 0, [](int32_t x, int32_t, int32_t) { return x < 20 ? 20000 : 40000; }));
    // The class IDs also serve as the trace text, so a failure names its method.
    const char* methods[] = {kVXCoreFilterSharpenHighPass, kVXCoreFilterSharpenProgressive,
                             kVXCoreFilterUnsharpMask};
    for (const char* method : methods) {
        SCOPED_TRACE(method);
        VXCoreStackCtrlrOwner ctrlr(makeStack(step.get(), {kTestSharpen}));
        auto* sharpen =
            static_cast<VXCoreStackBundleSharpening*>(ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0));
        // One method is switched on per pass and the other two off, so the overshoot measured
        // below belongs to that method alone. Wrapping the name in QString compares the text
        // rather than two pointers.
        sharpen->setHighPassFilterEnabled(QString(method) == kVXCoreFilterSharpenHighPass);
        sharpen->setProgressiveFilterEnabled(QString(method) == kVXCoreFilterSharpenProgressive);
        sharpen->setUnsharpMaskFilterEnabled(QString(method) == kVXCoreFilterUnsharpMask);
        // With the threshold at 0 no difference is too small to be sharpened. The other two
        // methods are not affected, as the unsharp mask is off in their passes.
        sharpen->unsharpMaskStackItem()->setParamFloat("UnsharpMaskThreshold", 0);
        VXCoreImageOwner out = render(ctrlr.get());
        ASSERT_TRUE(out);
        // Columns 19 and 20 are the two sides of the step. Steepening pushes the dark side below
        // 20000 and the light side above 40000.
        EXPECT_LT(sampleAt(out.get()->vxImage(), 19, 6, 0), 20000);
        EXPECT_GT(sampleAt(out.get()->vxImage(), 20, 6, 1), 40000);
        // Columns 2 and 37 lie 17 pixels from the edge, beyond the filter's reach, and flat areas
        // must keep their samples exactly. The checks are spread over the three planes.
        EXPECT_EQ(sampleAt(out.get()->vxImage(), 2, 6, 2), 20000);
        EXPECT_EQ(sampleAt(out.get()->vxImage(), 37, 6, 0), 40000);

        // Full protection of the dark tones undoes the dark side's overshoot.
        VXCoreStackItem* protect = sharpen->protectColorsStackItem();
        // Set after the first render so that the edge checks above see the sharpening without this
        // protection.
        protect->setParamFloat("ProtectColorsProtectDarks", 64);
        VXImageOwner dark(
            makeImage(40, 12, 3, 0, [](int32_t x, int32_t, int32_t) { return x < 20 ? 2000 : 6000; }));
        VXCoreStackCtrlrOwner darkStack(makeStack(dark.get(), {}));
        VXCoreImage* protectedOut = nullptr;
        // The bundle is run directly on another image, outside its own stack, and keeps the method
        // chosen above for this pass.
        VXCoreImageOwner darkIn(VXCoreImage::imageFromVXImage(dark.get()));
        ASSERT_EQ(
            sharpen->createFiltersImage(VXCoreStackCreateImageParams(1, "t"), darkIn.get(), &protectedOut),
            kVXNoErr);
        VXCoreImageOwner protectedOwner(protectedOut);
        // Without protection this pixel would drop below 2000, as column 19 did above. Getting
        // exactly 2000 means the original tone has been put back in full.
        EXPECT_EQ(sampleAt(protectedOut->vxImage(), 19, 6, 0), 2000);
    }
}

// The edit stack's sharpening carries blending options and the resize
// stack's none; at their defaults they change no sample of the sharpened
// photo, and an opacity mixes it over the photo.
TEST(StackRender, OnlyTheEditStacksSharpeningBlendsAndNeutralBlendingKeepsItsSamples) {
    // The bundle classes are registered with the edit model, as the
    // application does at start-up, before any bundle is made from its info.
    ASSERT_EQ(PCStackCtrlr::registerModel(), kVXNoErr);
    // The bundle is made from the resize stack's own info list, since that info decides which
    // items it carries.
    VXCoreStackBundleInfoMgrOwner resizeInfos(PCModel::createResizeBundleInfoMgr());
    VXCoreStackBundle* made = nullptr;
    ASSERT_EQ(VXCoreStackCtrlr::createBundleInstance(
                  resizeInfos.get()->infoWithClassID(QString::fromLatin1(PCModel::kBundleSharpening)), made),
              kVXNoErr);
    VXCoreStackBundleOwner resizeOwner(made);
    // The instance arrives as a base pointer; the dynamic_cast yields null if another class was
    // registered under this ID, and the assertion below stops the test there.
    auto* resize = dynamic_cast<VXCoreStackBundleSharpening*>(made);
    ASSERT_NE(resize, nullptr);
    EXPECT_EQ(resize->stackItemCount(), 4);
    EXPECT_EQ(resize->blendingOptionsStackItem(), nullptr);

    VXImageOwner step(
        makeImage(40, 12, 3, 0, [](int32_t x, int32_t, int32_t) { return x < 20 ? 20000 : 40000; }));
    // This side needs a whole controller, as its bundle is inserted into a group of a configured
    // stack.
    VXCoreStackCtrlrOwner edit(new PCStackCtrlr());
    VXCoreStackImageParams imageParams;
    imageParams.setBaseImage(step.get());
    // The image has to be loaded before configure: a controller without one refuses to be
    // configured, as the bad-request test shows for the base class.
    ASSERT_EQ(edit.get()->loadImage(&imageParams), kVXNoErr);
    ASSERT_EQ(edit.get()->configure(), kVXNoErr);
    VXCoreStackBundle* inserted = nullptr;
    ASSERT_EQ(static_cast<PCStackCtrlr*>(edit.get())
                  ->insertBundle(QString::fromLatin1(PCModel::kGroupEffects),
                                 QString::fromLatin1(PCModel::kBundleSharpening), -1, &inserted),
              kVXNoErr);
    auto* sharpen = dynamic_cast<VXCoreStackBundleSharpening*>(inserted);
    ASSERT_NE(sharpen, nullptr);
    ASSERT_EQ(sharpen->stackItemCount(), 5);
    VXCoreStackItem* blending = sharpen->blendingOptionsStackItem();
    // The blending item comes last, behind the four items the resize bundle has too, so their
    // indices are the same in both stacks.
    ASSERT_EQ(blending, sharpen->stackItemAtIndex(4));
    // The type callbacks make the dictionary retain its values, and the CFRef releases the
    // dictionary itself at the end of the test.
    CFRef<CFMutableDictionaryRef> info(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    ASSERT_EQ(sharpen->createInfo(nullptr, info.get()), kVXNoErr);
    // The written info must list the blending item as well; otherwise its opacity would be missing
    // from whatever is restored from it.
    EXPECT_EQ(CFArrayGetCount(CFArrayRef(CFDictionaryGetValue(info.get(), CFSTR("Items")))), 5);

    // Both bundles get the same method and threshold, so any difference between their results can
    // only come from the blending item.
    for (VXCoreStackBundleSharpening* b : {resize, sharpen}) {
        b->setProgressiveFilterEnabled(false);
        b->setUnsharpMaskFilterEnabled(true);
        b->unsharpMaskStackItem()->setParamFloat("UnsharpMaskThreshold", 0);
    }
    VXCoreImageOwner input(VXCoreImage::imageFromVXImage(step.get()));
    // Returns the samples by value, so results can be compared after their images are released. A
    // failed render gives an empty vector.
    auto run = [&](VXCoreStackBundle* b) {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(b->createFiltersImage(VXCoreStackCreateImageParams(1, "t"), input.get(), &out), kVXNoErr);
        VXCoreImageOwner held(out);
        return out ? samples(out->vxImage()) : std::vector<uint16_t>();
    };
    const std::vector<uint16_t> bare = run(resize);
    // Two failed renders would both be empty and compare equal, so this has to hold before the
    // comparison below means anything.
    ASSERT_FALSE(bare.empty());
    EXPECT_EQ(run(sharpen), bare);

    // Half opacity: halfway between the photo and the sharpened photo.
    blending->setParamFloat("BlendingOptionsOpacity", 0.5f);
    const std::vector<uint16_t> half = run(sharpen);
    const std::vector<uint16_t> photo = samples(step.get());
    ASSERT_EQ(half.size(), bare.size());
    int changed = 0;
    for (size_t i = 0; i < half.size(); ++i) {
        // A photo sample of 40000 sharpened to 42000 has to come out at 41000. The tolerance of 1
        // covers rounding to whole samples.
        EXPECT_NEAR(half[i], (bare[i] + photo[i]) / 2.0, 1.0) << i;
        // Counts the samples that sharpening altered. If there were none, photo, sharpened photo
        // and mix would be the same and the check above would pass at any opacity.
        changed += bare[i] != photo[i];
    }
    EXPECT_GT(changed, 0);
    // The opacity belongs to the edit bundle's own item and must not leak into the resize bundle.
    EXPECT_EQ(run(resize), bare);
}

TEST(StackRender, FilmGrainIsVisibleDeterministicAndOffAtZero) {
    // On a flat image all spread in the result is grain, and the mean shows whether the grain
    // shifts the brightness.
    VXImageOwner flat(makeImage(64, 64, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; }));
    VXCoreStackCtrlrOwner ctrlr(makeStack(flat.get(), {kTestGrain}));
    auto* grain = static_cast<VXCoreStackBundleFilmGrain*>(ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0));
    grain->setGrainAmount(0.5f);
    grain->setGrainSize(1.0f);
    VXCoreImageOwner first = render(ctrlr.get());
    const std::vector<uint16_t> a = samples(first.get()->vxImage());
    double mean = 0, var = 0;
    for (uint16_t v : a)
        mean += v;
    mean /= double(a.size());
    for (uint16_t v : a)
        var += (v - mean) * (v - mean);
    // The standard deviation over all three planes measures how strong the grain is. The mean may
    // drift by up to 1000, so the grain has to darken and lighten about equally.
    EXPECT_GT(std::sqrt(var / double(a.size())), 500.0);
    EXPECT_NEAR(mean, 30000, 1000);

    // Interactive renders reuse the bundle's output; final renders keep none.
    EXPECT_EQ(render(ctrlr.get()).get(), first.get());
    // Mode 1 is the final mode, in which no bundle output is kept; mode 0, restored below, is the
    // interactive one.
    ctrlr.get()->setProcessingMode(1);
    // Drops the output still held from the interactive render; otherwise the comparison with the
    // first result could be one image compared with itself.
    ctrlr.get()->invalidateAll();
    VXCoreImageOwner second = render(ctrlr.get());
    // The owner in second keeps its image alive, so a newly made image cannot land at the same
    // address. Unequal pointers therefore prove a new render.
    EXPECT_NE(render(ctrlr.get()).get(), second.get());
    // The pattern must not depend on a random state that runs on from render to render, or
    // repeated exports would differ.
    EXPECT_EQ(samples(second.get()->vxImage()), a);
    ctrlr.get()->setProcessingMode(0);

    // The change of amount has to be noticed by the bundle as well: an output kept from before
    // would still show grain.
    grain->setGrainAmount(0);
    VXCoreImageOwner none = render(ctrlr.get());
    EXPECT_EQ(samples(none.get()->vxImage()), samples(flat.get()));
}

// A film file in the film folder gives the grain its texture, repeated and
// anchored to the image at 100 %; a name that is no plain file name of the
// folder, or a missing file, falls back to the generated pattern.
TEST(StackRender, FilmGrainTakesTheFilmsTextureFromTheFilmFolder) {
    // Removes the folder and its contents when it goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Stripes two texels wide: dark, dark, light, light.
    QImage stripes(8, 4, QImage::Format_Grayscale8);
    // (x / 2) % 2 gives 0, 0, 1, 1 and so on, a pattern that repeats every four columns. PNG is
    // lossless, so the values survive being saved.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.setPixel(x, y, (x / 2) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ASSERT_TRUE(stripes.save(dir.filePath("Stripes.png")));
    // A folder beside it, from which "../Stripes.png" would reach the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("films"));
    VXImageOwner flat(makeImage(64, 64, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; }));
    // The film folder is static state shared by all grain filters, so it is set before the stack
    // is built and cleared again after the render. Final mode makes every call render anew.
    auto renderWith = [&](const QString& folder, const char* name, float scale) {
        VXCoreFilterFilmGrain::setFilmFolder(folder);
        VXCoreStackCtrlrOwner ctrlr(makeStack(flat.get(), {kTestGrain}));
        auto* grain =
            static_cast<VXCoreStackBundleFilmGrain*>(ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0));
        grain->setGrainAmount(0.5f);
        grain->setGrainSize(1.0f);
        grain->setGrainName(QString::fromUtf8(name));
        ctrlr.get()->setProcessingMode(1);
        VXCoreImageOwner out = render(ctrlr.get(), scale);
        VXCoreFilterFilmGrain::setFilmFolder(QString());
        return samples(out.get()->vxImage());
    };
    const std::vector<uint16_t> textured = renderWith(dir.path(), "Stripes.png", 1.0f);
    // Three samples per pixel and 64 pixels per row, so this fits the full-size results only; the
    // half-size one below is indexed directly. It reads the first plane.
    auto at = [&](const std::vector<uint16_t>& v, int x, int y) { return int(v[(size_t(y) * 64 + x) * 3]); };
    // Sampled between texels: dark, middle, light, middle, then again.
    EXPECT_LT(at(textured, 0, 0), 30000 - 1000);
    // Pixel 1 falls between a dark and a light texel, which cancel out to the flat grey.
    EXPECT_NEAR(at(textured, 1, 0), 30000, 300);
    EXPECT_GT(at(textured, 2, 0), 30000 + 1000);
    // The stripes are vertical and four columns wide, so each pixel equals the one at x % 4 in row
    // 0: column 62 matches column 2 and column 13 matches column 1.
    for (int y : {1, 9, 63})
        for (int x : {0, 2, 4, 6, 13, 62}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(at(textured, x, y), at(textured, x % 4, 0));
        }
    // At half size the texture keeps its place on the photo: preview pixel
    // x shows photo pixels 2x and 2x + 1, a dark one, then a light one.
    const std::vector<uint16_t> half = renderWith(dir.path(), "Stripes.png", 0.5f);
    // Index 0 is the first plane of preview pixel 0 and index 3 that of pixel 1. If the texture
    // were anchored to the preview instead, pixel 1 would come out as the middle grey.
    EXPECT_LT(int(half[0]), 30000 - 1000);
    EXPECT_GT(int(half[3]), 30000 + 1000);
    // No texture: the generated pattern, the same as without a folder.
    const std::vector<uint16_t> generated = renderWith(QString(), "Stripes.png", 1.0f);
    // Proves that the film file was really used; otherwise the fallback comparisons below would
    // pass without testing anything.
    EXPECT_NE(generated, textured);
    // The path leads to a file that exists, one folder up. A result equal to the one without any
    // folder shows that it was not loaded.
    EXPECT_EQ(renderWith(dir.filePath("films"), "../Stripes.png", 1.0f),
              renderWith(QString(), "../Stripes.png", 1.0f));
    EXPECT_EQ(renderWith(dir.path(), "Missing.png", 1.0f), renderWith(QString(), "Missing.png", 1.0f));
    // Presets name a film without its suffix: the file of that name is used.
    EXPECT_EQ(renderWith(dir.path(), "Stripes", 1.0f), textured);
}

// The film folder's file for a film's name: the name itself, else the first
// file whose name without its suffix it is; nothing for what is no plain
// file name of the folder.
TEST(StackRender, FilmFileNameFindsTheFilmWithOrWithoutItsSuffix) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("films"));
    // A folder with a film-like name: the lookup of "Fine 800" below must not return it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("films/Fine 800"));
    // The files stay empty, since only their names matter for the lookup. Each QFile closes at the
    // end of its pass.
    for (const char* name : {"films/Fine 400.tif", "films/Fine 400.png", "films/Fine 400 Push.tif",
                             "films/Plain", "Outside.tif"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* name;
        const char* file;
    };
    // "Fine 400" fits both a .png and a .tif file, and the .png comes first by name. "Fine" alone
    // finds nothing, because the whole name before the suffix must match and not just its
    // beginning. "../Outside.tif" exists one folder up and is still refused.
    const Case cases[] = {{"Fine 400.tif", "Fine 400.tif"},
                          {"Fine 400", "Fine 400.png"},
                          {"Fine 400 Push", "Fine 400 Push.tif"},
                          {"Plain", "Plain"},
                          {"Fine", ""},
                          {"Fine 800", ""},
                          {"../Outside", ""},
                          {"../Outside.tif", ""},
                          {"..", ""},
                          {"", ""}};
    VXCoreFilterFilmGrain::setFilmFolder(dir.filePath("films"));
    for (const Case& c : cases)
        EXPECT_EQ(VXCoreFilterFilmGrain::filmFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.file))
            << c.name;
    // The folder is shared by the whole process and must not reach later tests. Only EXPECT checks
    // stand between setting and clearing it, so a mismatch does not skip this line.
    VXCoreFilterFilmGrain::setFilmFolder(QString());
    // This name was found a moment ago; with no folder set the same lookup gives an empty string.
    EXPECT_EQ(VXCoreFilterFilmGrain::filmFileName("Fine 400"), QString());
}

TEST(StackRender, WholeStackRendersInOrderAtAMagnification) {
    VXImageOwner image(
        makeImage(80, 40, 3, 0, [](int32_t x, int32_t, int32_t) { return x < 40 ? 10000 : 50000; }));
    // The bundles sit in the group in this order, so crop is index 0, sharpening 1 and grain 2;
    // the lookups further down rely on it.
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestCrop, kTestSharpen, kTestGrain}));
    ctrlr.get()->cropBundle()->setOrientation(3);
    // The scale applies to the whole chain: 80 x 40 becomes 40 x 20, and the edge ends up at
    // column 20.
    VXCoreImageOwner out = render(ctrlr.get(), 0.5f);
    ASSERT_TRUE(out);
    EXPECT_EQ(VXImageGetWidth(out.get()->vxImage()), 40);
    EXPECT_EQ(VXImageGetHeight(out.get()->vxImage()), 20);
    // Turned upside down: the bright half is now on the left.
    EXPECT_GT(sampleAt(out.get()->vxImage(), 5, 10, 0), 40000);
    // Columns 5 and 35 are both 15 pixels from the edge, and the limits lie 10000 from the flat
    // values, so sharpening and grain cannot tip the checks.
    EXPECT_LT(sampleAt(out.get()->vxImage(), 35, 10, 0), 20000);
    // A bundle at opacity 0 gives its input back.
    VXCoreStackBundle* grain = ctrlr.get()->groupAtIndex(0)->bundleAtIndex(2);
    // Enabled on purpose: it is the opacity of 0 that has to take the grain out, not a disabled
    // bundle.
    grain->setEnabled(true);
    grain->setOpacity(0);
    VXCoreStackBundle* sharpen = ctrlr.get()->groupAtIndex(0)->bundleAtIndex(1);
    sharpen->setEnabled(false);
    VXCoreImageOwner plain = render(ctrlr.get(), 1.0f);
    // With sharpening off and grain at opacity 0 only the turn is left, so the values are exact.
    // Output (0, 0) is input (79, 39), in the bright half.
    EXPECT_EQ(sampleAt(plain.get()->vxImage(), 0, 0, 0), 50000);
    EXPECT_EQ(sampleAt(plain.get()->vxImage(), 79, 39, 0), 10000);
}

TEST(StackItems, NumericParametersStayInTheirRangesAndReportChanges) {
    VXCoreStackBundleOwner sharpen(new VXCoreStackBundleSharpening());
    VXCoreStackItem* um = sharpen.get()->stackItemWithClassID(kVXCoreFilterUnsharpMask);
    ASSERT_NE(um, nullptr);
    // The return value tells whether the stored value changed, not whether the request was in
    // range: 9999 is limited to 500, which differs from the old strength.
    EXPECT_TRUE(um->setParamFloat("UnsharpMaskStrength", 9999));
    EXPECT_FLOAT_EQ(um->paramFloat("UnsharpMaskStrength"), 500);
    // 600 is limited to 500 again, the value already stored, so nothing changes and the answer is
    // false.
    EXPECT_FALSE(um->setParamFloat("UnsharpMaskStrength", 600));
    EXPECT_TRUE(um->setParamFloat("UnsharpMaskRadius", 0));
    // The radius has a lower limit too: 0 becomes 0.1.
    EXPECT_FLOAT_EQ(um->paramFloat("UnsharpMaskRadius"), 0.1f);
    VXCoreStackItem* hp = sharpen.get()->stackItemWithClassID(kVXCoreFilterSharpenHighPass);
    EXPECT_TRUE(hp->setParamFloat("SharpenHighPassRadius", 3.7f));
    // This parameter is a whole number and drops the fraction: 3.7 is stored as 3, not rounded to
    // 4. Setting 3 afterwards is therefore no change.
    EXPECT_EQ(hp->paramInt("SharpenHighPassRadius"), 3);
    EXPECT_FALSE(hp->setParamInt("SharpenHighPassRadius", 3));

    // The ranges panes read.
    CFDictionaryRef desc = um->description();
    ASSERT_NE(desc, nullptr);
    // CFDictionaryGetValue hands out a borrowed reference, so the array is not released here.
    CFArrayRef params = CFArrayRef(CFDictionaryGetValue(desc, CFSTR("FilterParams")));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(CFArrayGetCount(params), 3);

    VXCoreStackBundleOwner grain(new VXCoreStackBundleFilmGrain());
    auto* g = static_cast<VXCoreStackBundleFilmGrain*>(grain.get());
    // The bytes C2 AE are one non-ASCII character in UTF-8. The name must come back as the same
    // text, since it is used to look up a file.
    g->setGrainName("Kodak\xC2\xAE T-Max 3200.tif");
    EXPECT_EQ(g->grainName(), QString::fromUtf8("Kodak\xC2\xAE T-Max 3200.tif"));
    g->setGrainSize(5);
    // Grain size has an upper limit of 2.
    EXPECT_FLOAT_EQ(g->grainSize(), 2.0f);
    EXPECT_TRUE(g->filmGrainStackItem()->setParamVXVec3F("FilmGrainColor", VXVec3F{1, 0, 0}));
    // The inner parentheses are needed because the preprocessor would split the braces at their
    // commas into extra macro arguments.
    EXPECT_EQ(g->filmGrainStackItem()->paramVXVec3F("FilmGrainColor"), (VXVec3F{1, 0, 0}));
}

TEST(StackCtrlr, BadRequestsAreRefusedWithTheirCodes) {
    // Node classes are made by ID, so they must be registered first. The last check below depends
    // on it: kTestPlain is known, but as a bundle.
    registerTestNodes();
    // This controller never gets an image, so the calls down to createImage must fail, each with a
    // code and without leaving anything in out.
    VXCoreStackCtrlrOwner empty(new VXCoreStackCtrlr());
    EXPECT_EQ(empty.get()->loadImage(nullptr), kVXErrInternal);
    VXCoreStackImageParams noImage;
    EXPECT_EQ(empty.get()->loadImage(&noImage), kVXErrInternal);
    EXPECT_EQ(empty.get()->configure(), kVXErrInternal);
    VXCoreImage* out = nullptr;
    EXPECT_EQ(empty.get()->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXErrInternal);
    EXPECT_EQ(out, nullptr);

    VXImageOwner image = patternImage(10, 10);
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestPlain}));
    VXCoreStackCreateImageParams bogus(1, "t");
    bogus.setImageType("bogus");
    EXPECT_EQ(ctrlr.get()->createImage(bogus, &out), kVXErrNotFound);
    EXPECT_EQ(ctrlr.get()->createNamedImage("bogus", bogus, &out), kVXErrNotFound);
    EXPECT_EQ(out, nullptr);
    // The original image obeys the magnification as well: 10 pixels at 0.5 come out as 5.
    VXCoreStackCreateImageParams original(0.5f, "t");
    original.setImageType(kVXCoreStackImageOriginal);
    ASSERT_EQ(ctrlr.get()->createImage(original, &out), kVXNoErr);
    EXPECT_EQ(VXImageGetWidth(out->vxImage()), 5);
    // No owner holds this image, so it is released by hand before the next call writes over the
    // pointer.
    out->Release();
    ASSERT_EQ(ctrlr.get()->createNamedImage(kVXCoreStackImageOriginal, original, &out), kVXNoErr);
    EXPECT_EQ(VXImageGetWidth(out->vxImage()), 5);
    out->Release();

    VXCoreStackBundleCrop* crop = nullptr;
    EXPECT_EQ(ctrlr.get()->makeCropBundle(&crop), kVXErrNotSupported); // no group to put it in
    EXPECT_EQ(ctrlr.get()->applyImageToBaseImage(nullptr), kVXErrInternal);
    VXCoreStackGroup* group = ctrlr.get()->groupAtIndex(0);
    EXPECT_EQ(ctrlr.get()->bundleInfoWithClassID(group, "NoSuchBundle"), nullptr);
    EXPECT_EQ(ctrlr.get()->bundleInfoWithClassID(nullptr, kTestGrain), nullptr);
    // Shows that the bundle is found before it is listed as unsupported, so the null afterwards is
    // due to the list.
    ASSERT_NE(ctrlr.get()->bundleInfoWithClassID(group, kTestGrain), nullptr);
    PCModel::setUnsupportedBundleIDs({kTestGrain});
    EXPECT_EQ(ctrlr.get()->bundleInfoWithClassID(group, kTestGrain), nullptr);
    // The list belongs to the model class and not to this controller, so it is emptied again for
    // the tests that follow.
    PCModel::setUnsupportedBundleIDs({});
    // A null list is refused, and the list stays empty, as the next check confirms.
    EXPECT_EQ(PCModel::setUnsupportedBundles(nullptr), kVXErrInternal);
    EXPECT_TRUE(PCModel::unsupportedBundles().isEmpty());
    VXCoreStackBundle* bundle = nullptr;
    EXPECT_EQ(VXCoreStackCtrlr::createBundleInstance(nullptr, bundle), kVXErrInternal);
    VXCoreStackNode* node = nullptr;
    EXPECT_EQ(VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, "NoSuchBundle", &node),
              kVXErrNotFound);
    // A class registered as a bundle is not made as a group.
    EXPECT_EQ(VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, kTestPlain, &node), kVXErrInternal);
    // Neither of the two failed calls may leave a node behind in the pointer.
    EXPECT_EQ(node, nullptr);
}

TEST(StackCtrlr, ChangeMessagesReachListenersAndLiveUpdatesEndWithOne) {
    VXImageOwner image = patternImage(10, 10);
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestPlain}));
    std::vector<bool> live;
    // The callback writes into live through a reference, so it must be removed before live goes
    // out of scope. The returned number is the handle for that.
    const int32_t id =
        ctrlr.get()->addListener([&](const VXCoreStackChangeMsg& msg) { live.push_back(msg.liveUpdate()); });
    EXPECT_TRUE(ctrlr.get()->hasListeners());
    // Changes inside the bracket arrive marked as live. Ending it sends one last message that is
    // not live, so listeners can tell when the value has settled: two changes and the end make
    // three messages.
    ctrlr.get()->beginLiveUpdate();
    ctrlr.get()->stackChanged(false);
    ctrlr.get()->stackChanged(false);
    ctrlr.get()->endLiveUpdate();
    EXPECT_EQ(live, (std::vector<bool>{true, true, false}));
    ctrlr.get()->removeListener(id);
    ctrlr.get()->stackChanged(true);
    // The change after the removal is not recorded, so the count stays at three.
    EXPECT_EQ(live.size(), 3u);

    VXCoreStackBundle* bundle = ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0);
    ctrlr.get()->setTargetBundle(bundle);
    EXPECT_EQ(ctrlr.get()->targetBundle(), bundle);
    EXPECT_EQ(VXCoreStackGroupFromBundle(bundle), ctrlr.get()->groupAtIndex(0));
    EXPECT_EQ(ctrlr.get()->groupAtIndex(0)->indexOfNode(bundle), 0);
    VXCoreStackMaskGroup* mask = nullptr;
    ASSERT_EQ(ctrlr.get()->makeMask(bundle, mask), kVXNoErr);
    // The mask is attached to the bundle as well as handed back. A second makeMask gives the same
    // mask group, so what the first one holds is not replaced.
    EXPECT_EQ(bundle->maskGroup(), mask);
    VXCoreStackMaskGroup* again = nullptr;
    ctrlr.get()->makeMask(bundle, again);
    EXPECT_EQ(again, mask);
}

TEST(StackDocCtrlr, QueriesGoToTheTargetLayersStack) {
    VXImageOwner image = patternImage(20, 10);
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestCrop}));
    VXCoreStackDocCtrlrOwner doc(new VXCoreStackDocCtrlr());
    VXCoreImage* out = nullptr;
    // With no target layer there is no stack to ask: the call returns an error, and the rectangle
    // query, which has no code to return, answers with an empty one.
    EXPECT_EQ(doc.get()->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXErrNullObject);
    EXPECT_TRUE(doc.get()->filteredImageRectAt100().isEmpty());

    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    layer.get()->setImageStackCtrlr(ctrlr.get());
    ASSERT_EQ(doc.get()->insertLayerAtIndex(layer.get(), -1), kVXNoErr);
    // The same layer cannot be inserted twice.
    EXPECT_EQ(doc.get()->insertLayerAtIndex(layer.get(), -1), kVXErrInternal);
    // Inserting alone is not relied on to choose the target; the layer is set explicitly before
    // queries are passed on.
    doc.get()->setTargetLayer(layer.get());
    ASSERT_EQ(doc.get()->createImage(VXCoreStackCreateImageParams(1, "t"), &out), kVXNoErr);
    VXCoreImageOwner outOwner(out);
    EXPECT_EQ(samples(out->vxImage()), samples(image.get()));
    ASSERT_EQ(doc.get()->rotate(6, false, false), kVXNoErr);
    // The rotation went through to the layer's stack: 20 x 10 at orientation 6 shows as 10 x 20,
    // and the stack's crop bundle has turned along.
    EXPECT_EQ(doc.get()->filteredImageRectAt100(), (VXRectF{0, 0, 10, 20}));
    EXPECT_EQ(ctrlr.get()->cropBundle()->orientation(), 6);
    EXPECT_EQ(doc.get()->loadArchive(nullptr), kVXErrInternal);
}

TEST(StackRender, LargeImagesSharpenTheSameAcrossWorkingBands) {
    // Full-size renders work in bands of rows; an edge on a band boundary
    // must come out exactly like the same edge inside a band.
    const auto profileAround = [](int32_t stepRow) {
        // The step runs across the rows and all columns are alike, so one column is enough to
        // describe the result.
        VXImageOwner image(makeImage(
            6, 600, 3, 0, [stepRow](int32_t, int32_t y, int32_t) { return y < stepRow ? 20000 : 40000; }));
        VXCoreFilterOwner filter;
        VXCoreFilter* made = nullptr;
        EXPECT_EQ(VXCoreFilter::createFilterWithClassName(kVXCoreFilterUnsharpMask, &made), kVXNoErr);
        filter.reset(made);
        // A radius of 4 makes each row depend on several rows above and below, which is what a
        // badly joined band would get wrong.
        filter.get()->setParamFloat("UnsharpMaskRadius", 4);
        filter.get()->setParamFloat("UnsharpMaskThreshold", 0);
        VXCoreImageOwner out = runFilter(filter.get(), image.get());
        std::vector<uint16_t> profile;
        // Twenty rows around the step: index 9 is the last dark row and index 10 the first light
        // one.
        for (int32_t dy = -10; dy < 10; ++dy)
            profile.push_back(sampleAt(out.get()->vxImage(), 3, stepRow + dy, 0));
        return profile;
    };
    const std::vector<uint16_t> inside = profileAround(100);
    EXPECT_LT(inside[9], 20000);
    EXPECT_GT(inside[10], 40000);
    // Row 256 is tried together with 250 and 262, six rows to either side, where the blur reaches
    // across it from above and from below. Each profile must equal the one at row 100 sample for
    // sample.
    EXPECT_EQ(profileAround(256), inside);
    EXPECT_EQ(profileAround(250), inside);
    EXPECT_EQ(profileAround(262), inside);
}

namespace {

// Feeds the low byte and then the high byte of each sample, so the result does not depend on the
// machine's byte order. Unsigned arithmetic wraps by definition, and the order of the samples
// counts.
uint64_t fnv1a(const std::vector<uint16_t>& v) {
    uint64_t h = 1469598103934665603ull;
    for (uint16_t s : v) {
        h = (h ^ (s & 0xff)) * 1099511628211ull;
        h = (h ^ (s >> 8)) * 1099511628211ull;
    }
    return h;
}

// A photo-like 16-bit (or 8-bit) image with edges and noise in every band
// of the band renderer: 700 rows are three bands and a part.
VXImageOwner busyImage(int32_t depth) {
    VXImageRef image = nullptr;
    const int32_t w = 301, h = 700;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    // The pixels are worked out in 16 bits for either depth, so the 8-bit image is the same
    // picture with the low bytes dropped.
    std::vector<uint16_t> px(size_t(w) * h * 3);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                // A fixed seed and wrapping 32-bit arithmetic give the same noise on every run.
                // The seed advances once per sample, so the loop order is part of the picture and
                // of the pinned hashes.
                seed = seed * 1664525u + 1013904223u;
                // Cells of 17 x 23 pixels alternate between dark and bright, with each plane 3000
                // above the one before. The noise adds -2048 to 2047, so samples stay between 9952
                // and 48047 and never wrap.
                const int32_t base = ((x / 17 + y / 23) % 2 ? 40000 : 12000) + p * 3000;
                px[(size_t(y) * w + x) * 3 + p] = uint16_t(base + int32_t(seed >> 20) - 2048);
            }
    if (depth == 8) {
        std::vector<uint8_t> bytes(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            bytes[i] = uint8_t(px[i] >> 8);
        VXImageWrite2(image, VXRect{0, 0, w, h}, 0, -1, bytes.data(), 0, 0);
    } else {
        VXImageWrite2(image, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0);
    }
    return VXImageOwner(image);
}

// One filter setup with the hash expected at each depth. The depths need separate hashes because
// the rendered samples differ.
struct PinnedRender {
    const char* filter;
    std::vector<std::pair<const char*, float>> params;
    float scale;
    uint64_t hash8, hash16;
};

} // namespace

// The resize module's sharpening and grain give exactly the bytes they gave
// when they rendered band by band on one thread (hashes taken then), on one
// worker or all of them.
TEST(StackRender, SharpeningAndGrainKeepTheirBytes) {
    // The render options are a process-wide default that the loop changes for each thread count,
    // so the old ones are kept here to be put back after it.
    const VXEffectsRenderOptions saved = VXEffectsGetDefaultRenderOptions();
    // Any change to busyImage, fnv1a or these parameters changes the hashes, even if the filters
    // are untouched.
    const PinnedRender cases[] = {
        {kVXCoreFilterUnsharpMask,
         {{"UnsharpMaskRadius", 2.5f}, {"UnsharpMaskStrength", 150}, {"UnsharpMaskThreshold", 2}},
         1.0f,
         0x4be8f6a57cd49711ull,
         0x1b563b5e80a6c721ull},
        {kVXCoreFilterSharpenHighPass,
         {{"SharpenHighPassRadius", 3}, {"SharpenHighPassAmount", 0.6f}},
         1.0f,
         0xccf292ef1664868cull,
         0xd4f056728da0b4a1ull},
        {kVXCoreFilterSharpenProgressive,
         {{"SharpenProgressiveAmount", 0.7f},
          {"SharpenProgressiveDetail", 1.4f},
          {"SharpenProgressiveSmoothing", 6}},
         0.5f,
         0x549f07ad9a779d49ull,
         0x752679ec9cd5b79bull},
        {kVXCoreFilterFilmGrain,
         {{"FilmGrainAmount", 0.4f}, {"FilmGrainSize", 1.5f}},
         0.75f,
         0x53c1cb73c23cae86ull,
         0x20480502ecd78ecfull},
    };
    for (const PinnedRender& c : cases) {
        for (int32_t depth : {8, 16})
            for (int32_t threads : {1, 0}) {
                // Starts from the saved options on each pass, so only the thread count differs
                // between the runs.
                VXEffectsRenderOptions options = saved;
                options.threads = threads;
                VXEffectsSetDefaultRenderOptions(options);
                // Built anew for each run, so that no run depends on what an earlier one did with
                // the image.
                VXImageOwner image = busyImage(depth);
                VXCoreFilter* made = nullptr;
                ASSERT_EQ(VXCoreFilter::createFilterWithClassName(c.filter, &made), kVXNoErr);
                VXCoreFilterOwner filter(made);
                for (const auto& [key, value] : c.params)
                    filter.get()->setParamFloat(key, value);
                // The scale is told to the filter only; the image has the same size in all cases.
                filter.get()->setScaleFactor(c.scale);
                VXCoreImageOwner out = runFilter(filter.get(), image.get());
                ASSERT_TRUE(out.get());
                std::vector<uint16_t> px;
                const VXRect b = out.get()->bounds();
                px.resize(size_t(b.width) * b.height * 3);
                if (depth == 8) {
                    // 8-bit samples are widened to 16 bits so that one hash function serves both
                    // depths; each then adds a zero high byte.
                    std::vector<uint8_t> bytes(px.size());
                    VXImageRead2(out.get()->vxImage(), b, 0, -1, bytes.data(), 0, 0);
                    for (size_t i = 0; i < px.size(); ++i)
                        px[i] = bytes[i];
                } else {
                    VXImageRead2(out.get()->vxImage(), b, 0, -1, px.data(), 0, 0);
                }
                const uint64_t h = fnv1a(px);
                // The thread count is not part of the expected value: one worker and all of them
                // must reach the same hash.
                EXPECT_EQ(h, depth == 8 ? c.hash8 : c.hash16)
                    << c.filter << " " << depth << " threads " << threads;
            }
    }
    VXEffectsSetDefaultRenderOptions(saved);
}
