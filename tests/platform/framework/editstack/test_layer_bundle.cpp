// A layer's own bundle (blending options and mask) in the document's
// composite, and in the layer stack's saved settings: a stack saved without
// one composites as before; the limits and the mask of one come back from
// its settings.

#include <gtest/gtest.h>

#include <functional>

#include "StackTestSupport.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundleLayer.h"

using namespace stacktest;

namespace {

constexpr int32_t kW = 6, kH = 2;
// The layer below: dark on the left half, bright on the right.
constexpr uint16_t kDark = 6000, kBright = 60000;

VXImageOwner picture(const std::function<uint16_t(int32_t x)>& value) {
    return VXImageOwner(makeImage(kW, kH, 3, 0, [&](int32_t x, int32_t, int32_t) { return value(x); }));
}

PCStackCtrlr* stackOf(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

// Two layers: the halves below, `top` above it.
struct Doc {
    explicit Doc(const std::function<uint16_t(int32_t x)>& top)
        : below(picture([](int32_t x) { return x < kW / 2 ? kDark : kBright; })), above(picture(top)) {
        PCStackCtrlrOwner s1(stackOf(below.get())), s2(stackOf(above.get()));
        EXPECT_EQ(doc.get()->addLayer("below", s1.get()), kVXNoErr);
        EXPECT_EQ(doc.get()->addLayer("above", s2.get()), kVXNoErr);
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, kW, kH});
    }
    VXCoreStackLayer* top() const { return doc.get()->layerAtIndex(1); }
    PCStackCtrlr* topStack() const { return static_cast<PCStackCtrlr*>(top()->imageStackCtrlr()); }
    VXCoreStackBundleLayer* bundle() const {
        VXCoreStackBundleLayer* made = nullptr;
        EXPECT_EQ(VXCoreStackBundleLayer::make(topStack(), &made), kVXNoErr);
        return made;
    }
    // The first sample of each column of the composite's first row.
    std::vector<double> row() const {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(doc.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner held(out);
        std::vector<double> values;
        if (!out) return values;
        const std::vector<uint16_t> px = samples(out->vxImage());
        const int32_t planes = VXImageGetNumPlanes(out->vxImage());
        for (int32_t x = 0; x < kW; ++x)
            values.push_back(px[size_t(x) * size_t(planes)]);
        return values;
    }
    VXImageOwner below, above;
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
};

// How much of the layer shows over column x: 0 none, 1 all.
double shown(const std::vector<double>& row, int32_t x, double top) {
    const double under = x < kW / 2 ? kDark : kBright;
    return (row[size_t(x)] - under) / (top - under);
}

} // namespace

TEST(VXCoreStackBundleLayer, ItsLimitsAndMaskDecideWhereTheLayerShowsOverTheOnesBelow) {
    constexpr uint16_t kGrey = 30000;
    struct Case {
        const char* name;
        std::function<void(Doc&)> change;
        bool overDark, overBright; // the layer shows over the dark / bright half
    };
    const Case cases[] = {
        {"no bundle", [](Doc&) {}, true, true},
        {"a bundle at its defaults", [](Doc& d) { (void)d.bundle(); }, true, true},
        {"apply to highlights",
         [](Doc& d) { d.bundle()->blendingOptionsStackItem()->setParamInt("BlendingOptionsApplyType", 1); },
         false, true},
        {"apply to shadows",
         [](Doc& d) { d.bundle()->blendingOptionsStackItem()->setParamInt("BlendingOptionsApplyType", 3); },
         true, false},
        {"shadows protected",
         [](Doc& d) {
             d.bundle()->blendingOptionsStackItem()->setParamInt("BlendingOptionsProtectShadows", 100);
         },
         false, true},
        {"an inverted empty mask", [](Doc& d) { EXPECT_EQ(d.topStack()->invertMask(d.bundle()), kVXNoErr); },
         false, false},
        // The item's own opacity and mode are not the layer's: ignored.
        {"the item's opacity",
         [](Doc& d) {
             d.bundle()->blendingOptionsStackItem()->setParamFloat("BlendingOptionsOpacity", 0.0f);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d([](int32_t) { return kGrey; });
        c.change(d);
        const std::vector<double> row = d.row();
        ASSERT_EQ(row.size(), size_t(kW));
        const double dark = shown(row, 0, kGrey), bright = shown(row, kW - 1, kGrey);
        // The limits fade in and out over their ranges: mostly or hardly.
        if (c.overDark)
            EXPECT_GT(dark, 0.75);
        else
            EXPECT_LT(dark, 0.25);
        if (c.overBright)
            EXPECT_GT(bright, 0.75);
        else
            EXPECT_LT(bright, 0.25);
    }
}

// A luminosity mask follows the layer's own pixels (not the ones below):
// its light parts show, its dark parts hardly.
TEST(VXCoreStackBundleLayer, ALuminosityMaskShowsTheLayersLightPartsAndAnAloneLayerShowsThroughIt) {
    constexpr uint16_t kLight = 62000, kShade = 4000;
    Doc d([](int32_t x) { return x == 0 || x == kW - 1 ? kLight : kShade; });
    ASSERT_EQ(d.topStack()->makeLuminosityMask(d.bundle()), kVXNoErr);
    const std::vector<double> row = d.row();
    ASSERT_EQ(row.size(), size_t(kW));
    EXPECT_GT(shown(row, 0, kLight), 0.8);
    EXPECT_GT(shown(row, kW - 1, kLight), 0.8);
    EXPECT_LT(shown(row, 1, kShade), 0.2);
    EXPECT_LT(shown(row, kW - 2, kShade), 0.2);

    // One layer with an inverted mask: the canvas shows what it hides.
    PCStackDocCtrlrOwner alone(new PCStackDocCtrlr());
    VXImageOwner image = picture([](int32_t) { return kLight; });
    PCStackCtrlrOwner stack(stackOf(image.get()));
    ASSERT_EQ(alone.get()->addLayer("only", stack.get()), kVXNoErr);
    alone.get()->setCanvasRectAt100(VXRectF{0, 0, kW, kH});
    EXPECT_FALSE(alone.get()->rendersCanvas());
    VXCoreStackBundleLayer* bundle = nullptr;
    ASSERT_EQ(VXCoreStackBundleLayer::make(stack.get(), &bundle), kVXNoErr);
    ASSERT_EQ(stack.get()->invertMask(bundle), kVXNoErr);
    EXPECT_TRUE(alone.get()->rendersCanvas());
    VXCoreImage* out = nullptr;
    ASSERT_EQ(alone.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    const std::vector<uint16_t> px = samples(out->vxImage());
    ASSERT_EQ(VXImageGetNumPlanes(out->vxImage()), 4);
    EXPECT_EQ(px[3], 0) << "hidden: transparent";
}

TEST(VXCoreStackBundleLayer, SettingsWithoutOneLoadAsBeforeAndItsOwnComeBack) {
    constexpr uint16_t kGrey = 30000;
    // Settings written before layers had a bundle (no layer group) load
    // into a stack without one: the composite is the plain one.
    Doc plain([](int32_t) { return kGrey; });
    CFDataRef written = nullptr;
    ASSERT_EQ(plain.topStack()->createArchive(nullptr, written), kVXNoErr);
    CFRef<CFDataRef> old(written);
    const QByteArray oldText(reinterpret_cast<const char*>(CFDataGetBytePtr(old.get())),
                             int(CFDataGetLength(old.get())));
    EXPECT_FALSE(oldText.contains(PCModel::kGroupLayer)) << "nothing new is written until the layer has one";
    Doc reopened([](int32_t) { return kGrey; });
    ASSERT_EQ(reopened.topStack()->loadArchive(old.get()), kVXNoErr);
    EXPECT_EQ(reopened.top()->layerBundle(), nullptr);
    EXPECT_EQ(reopened.row(), plain.row());

    // A bundle's limits and mask are saved with the stack and come back.
    Doc edited([](int32_t) { return kGrey; });
    VXCoreStackBundleLayer* bundle = edited.bundle();
    bundle->blendingOptionsStackItem()->setParamInt("BlendingOptionsApplyType", 1);
    bundle->blendingOptionsStackItem()->setParamFloat("BlendingOptionsApplyRange", 0.3f);
    ASSERT_EQ(edited.topStack()->invertMask(bundle), kVXNoErr);
    ASSERT_EQ(edited.topStack()->resetMask(bundle), kVXNoErr);
    ASSERT_EQ(edited.topStack()->makeLuminosityMask(bundle), kVXNoErr);
    CFDataRef saved = nullptr;
    ASSERT_EQ(edited.topStack()->createArchive(nullptr, saved), kVXNoErr);
    CFRef<CFDataRef> held(saved);
    Doc loaded([](int32_t) { return kGrey; });
    ASSERT_EQ(loaded.topStack()->loadArchive(held.get()), kVXNoErr);
    VXCoreStackBundleLayer* back = loaded.top()->layerBundle();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->blendLimits().applyType, 1);
    EXPECT_FLOAT_EQ(back->blendLimits().applyRange, 0.3f);
    EXPECT_TRUE(back->maskGroup());
    EXPECT_TRUE(back->isFixed());
    EXPECT_EQ(loaded.row(), edited.row());
    EXPECT_NE(loaded.row(), plain.row());
}
