// The quick-mask overlay: the filter tints kept parts in the keep colour
// and dropped parts in the drop colour at the overlay opacity, where its
// mask lies; the bundle draws it only in renders for the view (a render id
// beginning with "Previewer") and only once a mask is loaded, placing a
// reduced mask over the whole photo at the render's scale; the stack never
// stores the quick-mask group. The Keep and Drop bundles show the strokes
// of their brush masks in their colours, in view renders only.

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <cstdlib>

#include "StackTestSupport.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterQuickMaskOverlay.h"
#include "vx/framework/VXCoreStackBundleQuickMaskOverlay.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreStackParams.h"

using stacktest::makeImage;
using stacktest::sampleAt;
using stacktest::samples;

namespace {

constexpr int32_t W = 40, H = 20;
const VXVec4F kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1};

// An 8-bit mask: kept (255) left of `split`, dropped (0) right of it.
VXImageRef halfMask(int32_t w, int32_t h, int32_t split, int32_t x0 = 0, int32_t y0 = 0) {
    VXImageRef mask = nullptr;
    VXImageCreateWithParams2(VXRect{x0, y0, w, h}, 8, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &mask);
    std::vector<uint8_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = x < split ? 255 : 0;
    VXImageWrite2(mask, VXRect{x0, y0, w, h}, 0, 0, px.data(), 0, 0);
    return mask;
}

// One colour sample mixed over `under` at `alpha`.
int mixed(int under, float colour, float alpha) {
    return int(std::lround(under * (1.0f - alpha) + colour * 65535.0f * alpha));
}

int sample(int x, int y, int p) {
    return 10000 + x * 500 + y * 300 + p * 7000;
}

} // namespace

TEST(QuickMaskOverlayFilter, TintsKeptAndDroppedPartsWhereTheMaskLies) {
    VXImageOwner photo(makeImage(W, H, 3, 0, sample));
    VXCoreImageOwner in(VXCoreImage::imageFromVXImage(photo.get()));
    struct Case {
        const char* name;
        float opacity;
    } cases[] = {{"half", 0.5f}, {"faint", 0.2f}, {"full", 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXCoreFilterOwner made;
        VXCoreFilter* f = nullptr;
        ASSERT_EQ(VXCoreFilter::createFilterWithClassName(kVXCoreFilterQuickMaskOverlay, &f), kVXNoErr);
        made.reset(f);
        auto* overlay = dynamic_cast<VXCoreFilterQuickMaskOverlay*>(f);
        ASSERT_NE(overlay, nullptr);
        overlay->setKeepColor(VXVec4F{0, 1, 0, c.opacity});
        overlay->setDropColor(VXVec4F{1, 0, 0, c.opacity});
        // The mask covers columns 4 ... 35 and rows 2 ... 17; kept left of x = 20.
        VXImageOwner maskPixels(halfMask(32, 16, 16, 4, 2));
        VXCoreImageOwner mask(VXCoreImage::imageFromVXImage(maskPixels.get()));
        overlay->setInputImage(in.get());
        overlay->setMaskImage(mask.get());
        VXCoreImage* out = nullptr;
        ASSERT_EQ(overlay->outputImage(&out), kVXNoErr);
        VXCoreImageOwner result(out);
        ASSERT_TRUE(VXRectEqual(out->bounds(), in.get()->bounds()));
        const float green[3] = {0, 1, 0}, red[3] = {1, 0, 0};
        for (auto [x, y] : {std::pair{5, 3}, std::pair{19, 17}, std::pair{20, 10}, std::pair{35, 2},
                            std::pair{0, 0}, std::pair{39, 19}, std::pair{10, 1}, std::pair{36, 10}}) {
            const bool covered = x >= 4 && x < 36 && y >= 2 && y < 18;
            for (int p = 0; p < 3; ++p) {
                const int under = sample(x, y, p);
                const int want = !covered ? under : mixed(under, x < 20 ? green[p] : red[p], c.opacity);
                EXPECT_NEAR(sampleAt(out->vxImage(), x, y, p), want, 1) << x << "," << y << " plane " << p;
            }
        }
    }
}

TEST(QuickMaskOverlayFilter, WithoutAMaskOrAtZeroOpacityTheImageIsUnchanged) {
    VXImageOwner photo(makeImage(W, H, 3, 0, sample));
    VXCoreImageOwner in(VXCoreImage::imageFromVXImage(photo.get()));
    for (bool withMask : {false, true}) {
        VXCoreFilterQuickMaskOverlay* overlay = new VXCoreFilterQuickMaskOverlay();
        VXCoreFilterOwner held(overlay);
        overlay->setKeepColor(VXVec4F{0, 1, 0, withMask ? 0.0f : 0.5f});
        overlay->setDropColor(VXVec4F{1, 0, 0, withMask ? 0.0f : 0.5f});
        VXImageOwner maskPixels(halfMask(W, H, W / 2));
        VXCoreImageOwner mask(VXCoreImage::imageFromVXImage(maskPixels.get()));
        overlay->setInputImage(in.get());
        if (withMask) overlay->setMaskImage(mask.get());
        VXCoreImage* out = nullptr;
        ASSERT_EQ(overlay->outputImage(&out), kVXNoErr);
        VXCoreImageOwner result(out);
        EXPECT_EQ(samples(out->vxImage()), samples(photo.get())) << withMask;
    }
}

namespace {

struct OverlayStack {
    VXImageOwner photo;
    PCStackCtrlrOwner stack;
    VXCoreStackBundleQuickMaskOverlay* overlay = nullptr; // the group holds it

    OverlayStack() {
        photo.reset(makeImage(W, H, 3, 0, [](int x, int y, int) { return 20000 + x * 400 + y * 200; }));
        stack.reset(new PCStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(photo.get());
        stack.get()->loadImage(&params);
        stack.get()->configure();
        VXCoreStackGroup* group = nullptr;
        EXPECT_EQ(stack.get()->makeQuickMaskGroup(&group), kVXNoErr);
        overlay = new VXCoreStackBundleQuickMaskOverlay();
        overlay->setUniqueID(stack.get()->newNodeID());
        EXPECT_EQ(group->insertNodeAtIndex(overlay, -1), kVXNoErr);
        overlay->Release();
        setQuickMaskOverlayColors(overlay, kGreen, kRed, 0.5f);
    }
    std::vector<uint16_t> render(const char* renderID, float scale = 1.0f) {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(stack.get()->createImage(VXCoreStackCreateImageParams(scale, renderID), &out), kVXNoErr);
        VXCoreImageOwner owner(out);
        return out ? samples(out->vxImage()) : std::vector<uint16_t>();
    }
};

} // namespace

TEST(QuickMaskOverlayBundle, OnlyViewRendersWithAMaskShowTheOverlay) {
    OverlayStack s;
    const std::vector<uint16_t> plain = s.render("Export");
    ASSERT_EQ(plain.size(), size_t(W) * H * 3);
    EXPECT_EQ(s.render("PreviewerPCView"), plain) << "nothing loaded yet";

    // A mask at half the photo's size: kept on the left half.
    VXImageOwner mask(halfMask(W / 2, H / 2, W / 4));
    ASSERT_EQ(s.overlay->loadMask(mask.get()), kVXNoErr);
    EXPECT_TRUE(s.overlay->hasMask());
    for (const char* other : {"Export", "previewerPCView", "PCViewPreview", ""})
        EXPECT_EQ(s.render(other), plain) << other;
    const std::vector<uint16_t> shown = s.render("PreviewerPCView");
    ASSERT_EQ(shown.size(), plain.size());
    const float green[3] = {0, 1, 0}, red[3] = {1, 0, 0};
    // Away from the mask's edge (x = 20), where the reduced mask is smoothed.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x : {0, 5, 15, 24, 30, 39})
            for (int p = 0; p < 3; ++p) {
                const size_t i = (size_t(y) * W + size_t(x)) * 3 + size_t(p);
                EXPECT_NEAR(shown[i], mixed(plain[i], x < 20 ? green[p] : red[p], 0.5f), 2)
                    << x << "," << y << " plane " << p;
            }

    // The opacity follows the colours given; a null mask takes the overlay away.
    setQuickMaskOverlayColors(s.overlay, kGreen, kRed, 0.25f);
    const std::vector<uint16_t> faint = s.render("PreviewerPCView");
    EXPECT_NEAR(faint[0], mixed(plain[0], 0, 0.25f), 2);
    EXPECT_NEAR(faint[1], mixed(plain[1], 1, 0.25f), 2);
    ASSERT_EQ(s.overlay->loadMask(nullptr), kVXNoErr);
    EXPECT_FALSE(s.overlay->hasMask());
    EXPECT_EQ(s.render("PreviewerPCView"), plain);
}

TEST(QuickMaskOverlayBundle, TheMaskFollowsTheRenderScaleAndIsNeverStored) {
    OverlayStack s;
    VXImageOwner mask(halfMask(W, H, W / 2));
    ASSERT_EQ(s.overlay->loadMask(mask.get()), kVXNoErr);
    const std::vector<uint16_t> plain = s.render("Export", 0.5f);
    const std::vector<uint16_t> shown = s.render("PreviewerPCView", 0.5f);
    ASSERT_EQ(shown.size(), size_t(W / 2) * (H / 2) * 3);
    const int32_t w = W / 2;
    for (int32_t y = 0; y < H / 2; ++y)
        for (int32_t x : {0, 4, 15, 19}) {
            const size_t i = (size_t(y) * w + size_t(x)) * 3;
            EXPECT_NEAR(shown[i + 1], mixed(plain[i + 1], x < w / 2 ? 1 : 0, 0.5f), 2) << x << "," << y;
        }

    CFDataRef data = nullptr;
    ASSERT_EQ(s.stack.get()->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> archive(data);
    const QByteArray xml(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    EXPECT_FALSE(xml.contains(PCModel::kGroupQuickMask));
    EXPECT_FALSE(xml.contains(kVXCoreStackBundleQuickMaskOverlayClassID));
    // Taken away, the view's render is the plain one again.
    ASSERT_EQ(s.stack.get()->removeGroup(s.stack.get()->quickMaskGroup()), kVXNoErr);
    EXPECT_EQ(s.stack.get()->quickMaskGroup(), nullptr);
    EXPECT_EQ(s.render("PreviewerPCView", 0.5f), plain);
}

// A Keep or Drop bundle shows the strokes of its brush mask in its colour,
// in the view's renders only; without strokes it passes its input on.
TEST(QuickMaskColorBundle, StrokesShowInItsColourOnlyInViewRenders) {
    OverlayStack s;
    ASSERT_EQ(s.stack.get()->removeGroup(s.stack.get()->quickMaskGroup()), kVXNoErr);
    VXCoreStackGroup* group = nullptr;
    ASSERT_EQ(s.stack.get()->makeQuickMaskGroup(&group), kVXNoErr);
    auto* keep = new VXCoreStackBundleQuickMaskColor(QStringLiteral("Keep"), 100, kGreen);
    keep->setUniqueID(s.stack.get()->newNodeID());
    ASSERT_EQ(group->insertNodeAtIndex(keep, -1), kVXNoErr);
    keep->Release();
    VXCoreStackMaskGroup* mask = nullptr;
    ASSERT_EQ(s.stack.get()->makeMask(keep, mask), kVXNoErr);
    const std::vector<uint16_t> plain = s.render("Export");
    EXPECT_EQ(s.render("PreviewerPCView"), plain) << "no stroke yet";
    EXPECT_FALSE(keep->hasStrokes());

    // One hard stroke of two dabs over the left quarter.
    VXCoreFilterBrushMaskParams params;
    params.imageRect = VXRectF{0, 0, W, H};
    auto* stroke = new VXCoreFilterRadialGradientStroke(params);
    for (double x : {4.0, 8.0}) {
        VXCoreFilterStrokeElement e;
        e.x = x;
        e.y = 10;
        e.innerRadius = e.outerRadius = 5;
        e.feather = 0;
        stroke->addElement(e);
    }
    VXCoreFilterBrushMask* strokes = new VXCoreFilterBrushMask();
    strokes->appendStroke(stroke);
    stroke->Release();
    ASSERT_EQ(VXCoreStackSetBrushStrokes(s.stack.get(), keep, strokes), kVXNoErr);
    EXPECT_TRUE(keep->hasStrokes());
    VXCoreFilterBrushMask* back = VXCoreStackCreateBrushStrokes(keep);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->strokeCount(), 1);
    EXPECT_EQ(back->strokeAt(0)->elementCount(), 2);
    back->Release();
    strokes->Release();

    for (const char* other : {"Export", "PCViewNavigator", ""})
        EXPECT_EQ(s.render(other), plain) << other;
    const std::vector<uint16_t> shown = s.render("PreviewerPCView");
    ASSERT_EQ(shown.size(), plain.size());
    const auto at = [](int32_t x, int32_t y, int p) { return (size_t(y) * W + size_t(x)) * 3 + size_t(p); };
    EXPECT_EQ(shown[at(6, 10, 0)], 0);
    EXPECT_EQ(shown[at(6, 10, 1)], 65535);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(shown[at(30, 10, p)], plain[at(30, 10, p)]) << "away from the stroke, plane " << p;

    // Taken away: nothing shown, nothing left in the mask.
    ASSERT_EQ(VXCoreStackSetBrushStrokes(s.stack.get(), keep, nullptr), kVXNoErr);
    EXPECT_FALSE(keep->hasStrokes());
    EXPECT_EQ(VXCoreStackCreateBrushStrokes(keep), nullptr);
    EXPECT_EQ(s.render("PreviewerPCView"), plain);
}
