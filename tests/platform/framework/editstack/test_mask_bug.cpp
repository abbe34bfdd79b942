// Mask bugs: the gradient each shape gives, the model's dictionaries (bad
// ones refused whole), and bugs on a bundle's mask through the stack
// controller: they change the render only where they cover, at most six,
// an edit is one undo step that gives the pixels back.

#include <gtest/gtest.h>

#include <cmath>

#include "StackTestSupport.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXPreviewBugModel.h"

using namespace stacktest;

namespace {

struct ModelOwner {
    VXPreviewBugModelRef m = nullptr;
    ModelOwner() { VXPreviewBugModelCreate(&m); }
    ~ModelOwner() { VXPreviewBugModelRelease(m); }
};

CFRef<CFDictionaryRef> dictWith(VXPreviewBugModelRef m, const char* key, CFTypeRef value) {
    CFRef<CFDictionaryRef> d(VXPreviewBugModelCreateDictionaryFromModel(m));
    CFMutableDictionaryRef copy = CFDictionaryCreateMutableCopy(nullptr, 0, d.get());
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    CFDictionarySetValue(copy, k.get(), value);
    return CFRef<CFDictionaryRef>(copy);
}

CFRef<CFNumberRef> num(double v) {
    return CFRef<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
}

} // namespace

TEST(MaskBugCoverage, EachShapeCoversItsSide) {
    // A 100 x 100 photo, the bug at its centre.
    struct Case {
        const char* what;
        int32_t kind;
        double rotation;
        bool inverted;
        double opacity;
        double x, y;
        double expected;
    };
    const double kQuarter = M_PI / 2;
    const Case cases[] = {
        {"linear above the band", 0, 0, false, 1, 50, 10, 1},
        {"linear below the band", 0, 0, false, 1, 50, 90, 0},
        {"linear on its centre line", 0, 0, false, 1, 50, 50, 0.5},
        {"linear turned a quarter: full on the right", 0, kQuarter, false, 1, 90, 50, 1},
        {"linear turned a quarter: none on the left", 0, kQuarter, false, 1, 10, 50, 0},
        {"linear inverted", 0, 0, true, 1, 50, 10, 0},
        {"mirrored on its line", 1, 0, false, 1, 20, 50, 1},
        {"mirrored beyond the band above", 1, 0, false, 1, 50, 20, 0},
        {"mirrored beyond the band below", 1, 0, false, 1, 50, 80, 0},
        {"ellipse centre", 2, 0, false, 1, 50, 50, 1},
        {"ellipse outside its horizontal radius", 2, 0, false, 1, 85, 50, 0},
        {"ellipse inside its horizontal radius", 2, 0, false, 1, 70, 50, 1},
        {"ellipse turned a quarter: now narrow across", 2, kQuarter, false, 1, 75, 50, 0},
        {"vignette: the centre uncovered", 2, 0, true, 1, 50, 50, 0},
        {"vignette: the corner covered", 2, 0, true, 1, 2, 2, 1},
        {"opacity scales", 2, 0, false, 0.4, 50, 50, 0.4},
    };
    for (const Case& c : cases) {
        VXEffectsMaskBug b;
        b.kind = c.kind;
        b.cx = 50;
        b.cy = 50;
        b.rx = 30; // wide
        b.ry = 15;
        b.top = 20;
        b.bottom = 20;
        b.feather = c.kind == 2 ? 0.2 : 1.0;
        b.rotation = c.rotation;
        b.inverted = c.inverted;
        b.opacity = c.opacity;
        EXPECT_NEAR(c.expected, VXEffectsMaskBugCoverage(b, c.x, c.y), 1e-6) << c.what;
    }
}

TEST(MaskBugModel, DictionariesRoundTripAndBadOnesAreRefusedWhole) {
    ModelOwner a;
    ASSERT_EQ(kVXNoErr, VXPreviewBugModelSetBugShape(a.m, kVXBugShapeMirrored));
    VXPreviewBugModelSetBugCenterRI(a.m, QPointF(0.3, 0.7));
    VXPreviewBugModelSetVertTopExtentPercent(a.m, 0.1f);
    VXPreviewBugModelSetVertBotExtentPercent(a.m, 0.2f);
    VXPreviewBugModelSetHorzRadiusPercent(a.m, 0.4f);
    VXPreviewBugModelSetRotationAngle(a.m, 0.5f);
    VXPreviewBugModelSetFeatherAmountPercent(a.m, 0.25f);
    VXPreviewBugModelSetMaskOpacityPercent(a.m, 0.6f);
    VXPreviewBugModelSetInverted(a.m, true);
    CFRef<CFDictionaryRef> d(VXPreviewBugModelCreateDictionaryFromModel(a.m));
    ModelOwner b;
    ASSERT_EQ(kVXNoErr, VXPreviewBugModelInitWithDictionary(b.m, d.get()));
    EXPECT_TRUE(VXPreviewBugModelEqual(a.m, b.m));

    const double nan = std::nan("");
    struct Bad {
        const char* key;
        double value;
    };
    const Bad bads[] = {{"Opacity", 1.5},    {"Opacity", -0.1},     {"VertTopExtent", -0.2},
                        {"HorzRadius", nan}, {"Feather", 2},        {"Shape", double(0x12345678)},
                        {"CenterX", 1e9},    {"Rotation", INFINITY}};
    for (const Bad& bad : bads) {
        ModelOwner c;
        VXPreviewBugModelCopy(a.m, c.m);
        CFRef<CFDictionaryRef> broken = dictWith(a.m, bad.key, num(bad.value).get());
        EXPECT_EQ(kVXErrBadArgument, VXPreviewBugModelInitWithDictionary(c.m, broken.get())) << bad.key;
        EXPECT_TRUE(VXPreviewBugModelEqual(a.m, c.m)) << bad.key << " changed the model";
    }
    // Text where a number belongs.
    ModelOwner c;
    CFRef<CFStringRef> text(CFStringCreateWithCString(nullptr, "wide", kCFStringEncodingUTF8));
    EXPECT_EQ(kVXErrBadArgument,
              VXPreviewBugModelInitWithDictionary(c.m, dictWith(a.m, "HorzRadius", text.get()).get()));

    // A half turn read from a file as pi is the half turn the setter keeps
    // as -pi; a turn of 0.1 is not -0.1.
    ModelOwner half;
    VXPreviewBugModelCopy(a.m, half.m);
    VXPreviewBugModelSetRotationAngle(half.m, float(M_PI));
    ModelOwner read;
    ASSERT_EQ(kVXNoErr,
              VXPreviewBugModelInitWithDictionary(read.m, dictWith(a.m, "Rotation", num(M_PI).get()).get()));
    EXPECT_TRUE(VXPreviewBugModelEqual(half.m, read.m));
    VXPreviewBugModelSetRotationAngle(half.m, 0.1f);
    VXPreviewBugModelSetRotationAngle(read.m, -0.1f);
    EXPECT_FALSE(VXPreviewBugModelEqual(half.m, read.m));
}

namespace {

constexpr int32_t kW = 60, kH = 40;

// A stack with one visible grain bundle, the target of the bug tools.
struct BugRig {
    VXImageOwner image{makeImage(kW, kH, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; })};
    VXCoreStackCtrlrOwner ctrlr{makeStack(image.get(), {kTestGrain})};
    VXCoreStackBundle* bundle = nullptr;

    BugRig() {
        auto* grain =
            static_cast<VXCoreStackBundleFilmGrain*>(ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0));
        grain->setGrainAmount(0.8f);
        grain->setGrainSize(1.0f);
        bundle = grain;
        ctrlr.get()->setTargetBundle(bundle);
    }
    std::vector<uint16_t> render() {
        VXCoreStackCreateImageParams params(1.0f, "test");
        VXCoreImage* out = nullptr;
        EXPECT_EQ(kVXNoErr, ctrlr.get()->createImage(params, &out));
        VXCoreImageOwner owner(out);
        return out ? samples(out->vxImage()) : std::vector<uint16_t>();
    }
    // Pixels of a row range that the render left at the photo's value.
    int32_t untouched(const std::vector<uint16_t>& px, int32_t y0, int32_t y1) const {
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = 0; x < kW; ++x)
                n += px[(size_t(y) * kW + x) * 3] == 30000 ? 1 : 0;
        return n;
    }
};

// "LinearTop": full at the top, none from a little below the centre.
void makeLinearTop(VXPreviewBugModelRef m) {
    VXPreviewBugModelSetBugShape(m, kVXBugShapeLinear);
    VXPreviewBugModelSetBugCenterRI(m, QPointF(0.5, 0.5));
    VXPreviewBugModelSetVertExtentPercent(m, 0.1f);
    VXPreviewBugModelSetFeatherAmountPercent(m, 1.0f);
}

} // namespace

TEST(MaskBugStack, ABugMasksTheRenderAndItsEditIsOneStepThatGivesThePixelsBack) {
    BugRig rig;
    const std::vector<uint16_t> before = rig.render();
    // The grain covers the whole photo without a mask.
    EXPECT_LT(rig.untouched(before, 30, kH), kW * (kH - 30) / 2);

    ModelOwner linear;
    makeLinearTop(linear.m);
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->startBug());
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->addBug(linear.m));
    VXCoreStackCmd* command = nullptr;
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->endBug(&command));
    ASSERT_NE(nullptr, command);
    std::unique_ptr<VXCoreStackCmd> owner(command);
    owner->redo(); // as the push runs it: the change is made already
    EXPECT_EQ(1, rig.ctrlr.get()->bugCount());
    EXPECT_NE(nullptr, rig.ctrlr.get()->selectedBug());

    const std::vector<uint16_t> masked = rig.render();
    // Below the band the photo is untouched; the top keeps its grain.
    EXPECT_EQ(kW * (kH - 30), rig.untouched(masked, 30, kH));
    EXPECT_LT(rig.untouched(masked, 0, 10), kW * 10 / 2);

    // Undo gives the unmasked render back exactly, redo the masked one.
    owner->undo();
    EXPECT_EQ(0, rig.ctrlr.get()->bugCount());
    EXPECT_EQ(before, rig.render());
    owner->redo();
    EXPECT_EQ(1, rig.ctrlr.get()->bugCount());
    EXPECT_EQ(masked, rig.render());

    // Dragging the bug down and back to where it started is no step.
    VXPreviewBugModelRef bug = rig.ctrlr.get()->bugModelAtIndex(0);
    ASSERT_NE(nullptr, bug);
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->startBug());
    VXPreviewBugModelSetBugCenterRI(bug, QPointF(0.5, 0.8));
    rig.ctrlr.get()->invalidateBug(bug, false);
    VXPreviewBugModelSetBugCenterRI(bug, QPointF(0.5, 0.5));
    rig.ctrlr.get()->invalidateBug(bug, true);
    VXCoreStackCmd* none = nullptr;
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->endBug(&none));
    EXPECT_EQ(nullptr, none);

    // Deleting is a step too.
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->startBug());
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->deleteBug(bug));
    VXCoreStackCmd* deleted = nullptr;
    ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->endBug(&deleted));
    ASSERT_NE(nullptr, deleted);
    std::unique_ptr<VXCoreStackCmd> deletedOwner(deleted);
    deleted->redo();
    EXPECT_EQ(0, rig.ctrlr.get()->bugCount());
    deleted->undo();
    EXPECT_EQ(1, rig.ctrlr.get()->bugCount());
    EXPECT_EQ(masked, rig.render());
}

TEST(MaskBugStack, ASeventhBugIsRefusedAndBadTargetsAnswerErrors) {
    BugRig rig;
    ModelOwner m;
    for (int i = 0; i < VXCoreStackCtrlr::kMaximumBugs; ++i) {
        VXPreviewBugModelSetBugCenterRI(m.m, QPointF(0.1 * (i + 1), 0.5));
        ASSERT_EQ(kVXNoErr, rig.ctrlr.get()->addBug(m.m)) << i;
    }
    EXPECT_EQ(kVXErrBadArgument, rig.ctrlr.get()->addBug(m.m));
    EXPECT_EQ(VXCoreStackCtrlr::kMaximumBugs, rig.ctrlr.get()->bugCount());
    // The bundle keeps copies: the caller's model is not one of them.
    EXPECT_EQ(kVXErrBadArgument, rig.ctrlr.get()->deleteBug(m.m));

    rig.ctrlr.get()->setTargetBundle(nullptr);
    EXPECT_EQ(0, rig.ctrlr.get()->bugCount());
    EXPECT_EQ(kVXErrBadArgument, rig.ctrlr.get()->startBug());
    EXPECT_EQ(kVXErrBadArgument, rig.ctrlr.get()->addBug(m.m));
    EXPECT_EQ(nullptr, rig.ctrlr.get()->selectedBug());
}
