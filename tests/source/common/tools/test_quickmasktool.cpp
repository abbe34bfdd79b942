// The quick mask tool over an offscreen view and a real stack with a
// filter to mask: Apply, Reset and Done follow the strokes and the mask;
// strokes, applies and resets are steps of the tool's own stack whose redo
// builds nothing; leaving writes one step of the module (none without a
// mask, the filter's mask then as it was) whose mask follows the object.
#include <QByteArray>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabletEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "SXCursorChanger.h"
#include "SXQuickMaskToolCtrlr2.h"
#include "PCUndoCmdQuickMask.h"
#include "SXRefineBrushToolCtrlr2.h"
#include "StackTestSupport.h"
#include "sxsettings.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundleQuickMaskOverlay.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolQuickMaskHUD.h"

namespace quickmasktest {

using stacktest::makeImage;

constexpr int kPhotoW = 200, kPhotoH = 150;
constexpr double kCx = 100, kCy = 75, kR = 40;

// A bright orange disc on a textured blue background, shown at 1.0 in a view of its
// size.
struct QuickMaskRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    PCStackCtrlrOwner stack{new PCStackCtrlr()};
    KMFUndoStack moduleUndo;
    KMFUndoStack* local = nullptr;
    SXQuickMaskToolCtrlr2* tool = new SXQuickMaskToolCtrlr2;
    VXCoreStackBundle* bundle = nullptr;

    // `before` runs on the filter before the tool is chosen.
    explicit QuickMaskRig(const std::function<void(QuickMaskRig&)>& before = {}) {
        view.resize(kPhotoW, kPhotoH);
        controller.setView(&view);
        QImage shown(kPhotoW, kPhotoH, QImage::Format_RGB32);
        shown.fill(Qt::gray);
        controller.setImage(shown);
        VXImageOwner image(makeImage(kPhotoW, kPhotoH, 3, 0, [](int32_t x, int32_t y, int32_t p) {
            const bool disc = std::hypot(x + 0.5 - kCx, y + 0.5 - kCy) <= kR;
            const int t = int(3000 * std::sin(x * 0.8) * std::cos(y * 0.6));
            const int base[3] = {disc ? 60000 : 15000, disc ? 40000 : 22000, disc ? 20000 : 42000};
            return std::clamp(base[p] + t, 0, 65535);
        }));
        VXCoreStackImageParams params;
        params.setBaseImage(image.get());
        stack.get()->loadImage(&params);
        stack.get()->configure();
        EXPECT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleVignette, -1, &bundle),
                  kVXNoErr);
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setUndoStack(&moduleUndo);
        tool->setLocalUndoCallback([this](KMFUndoStack* s) { local = s; });
        tool->setStackCtrlr(stack.get());
        tool->setSize(16);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        if (before) before(*this);
        tool->OrderIn();
    }
    ~QuickMaskRig() {
        tool->setStackCtrlr(nullptr);
        tool->Release();
    }
    void stroke(QPointF from, QPointF to, bool keep, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        tool->setModeIndex(keep ? 1 : 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, from, from, Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QMouseEvent move(QEvent::MouseMove, to, to, to, Qt::NoButton, Qt::LeftButton, modifiers);
        QMouseEvent release(QEvent::MouseButtonRelease, to, to, to, Qt::LeftButton, Qt::NoButton, modifiers);
        tool->layer()->mouseEvent(&press);
        tool->layer()->mouseEvent(&move);
        tool->layer()->mouseEvent(&release);
    }
    struct Buttons {
        bool apply, reset, done;
        bool operator==(const Buttons&) const = default;
    };
    Buttons buttons() const { return {tool->canApply(), tool->canReset(), tool->canDone()}; }
};

// A mask over the photo at 100 %, `level(x, y)` a pixel.
VXCoreStackMaskBitmap photoMask(const std::function<int(int, int)>& level) {
    VXCoreStackMaskBitmap m;
    m.width = kPhotoW;
    m.height = kPhotoH;
    m.data.resize(size_t(kPhotoW) * kPhotoH);
    for (int y = 0; y < kPhotoH; ++y)
        for (int x = 0; x < kPhotoW; ++x)
            m.data[size_t(y) * kPhotoW + x] = uint8_t(level(x, y));
    return m;
}

std::ostream& operator<<(std::ostream& os, const QuickMaskRig::Buttons& b) {
    return os << "{apply " << b.apply << ", reset " << b.reset << ", done " << b.done << "}";
}

} // namespace quickmasktest

using namespace quickmasktest;
using B = QuickMaskRig::Buttons;

TEST(QuickMaskTool, ApplyResetAndDoneFollowTheStrokesAndTheMask) {
    QuickMaskRig r;
    ASSERT_NE(r.local, nullptr);
    EXPECT_EQ(r.buttons(), (B{false, false, false}));
    r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
    EXPECT_EQ(r.tool->strokeCount(true), 1);
    EXPECT_EQ(r.buttons(), (B{false, true, false})); // Keep alone cannot separate
    r.stroke({10, 10}, {40, 10}, false);
    EXPECT_EQ(r.buttons(), (B{true, true, false}));
    r.tool->apply();
    ASSERT_EQ(r.tool->lastResult(), kVXNoErr);
    ASSERT_TRUE(r.tool->hasMask());
    EXPECT_EQ(r.buttons(), (B{false, true, true}));
    // A stroke wholly outside the photo adds nothing.
    r.stroke({-80, -80}, {-60, -70}, false);
    EXPECT_TRUE(r.tool->strokeCount(false) == 0);
    r.stroke({190, 140}, {195, 145}, false);
    EXPECT_EQ(r.buttons(), (B{true, true, false}));
    EXPECT_EQ(r.local->count(), 4); // stroke, stroke, apply, stroke

    // Local undo and redo: the same mask comes back, nothing is built.
    const auto mask = r.tool->mask();
    r.local->undo(); // the last stroke
    EXPECT_EQ(r.buttons(), (B{false, true, true}));
    r.local->undo(); // the apply
    EXPECT_FALSE(r.tool->hasMask());
    EXPECT_EQ(r.tool->strokeCount(true), 1);
    r.local->redo();
    EXPECT_EQ(r.tool->mask(), mask);
    r.tool->reset();
    EXPECT_EQ(r.buttons(), (B{false, false, false}));
    // The steps by kind: two strokes, the built mask, the reset.
    std::vector<int32_t> kinds;
    for (int i = 0; i < r.local->count(); ++i) {
        const auto* step = dynamic_cast<const PCUndoCmdQuickMask*>(r.local->command(i));
        kinds.push_back(step ? step->kind() : 0);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{PCUndoCmdQuickMask::kStroke, PCUndoCmdQuickMask::kStroke,
                                           PCUndoCmdQuickMask::kComputedMask, PCUndoCmdQuickMask::kReset}));
    r.local->undo();
    EXPECT_EQ(r.tool->mask(), mask);
    EXPECT_EQ(r.moduleUndo.count(), 0); // nothing reaches the module meanwhile

    // Without a target adjustment there is nowhere to write the mask: Done
    // waits, and the mask stays.
    VXCoreStackBundle* target = r.stack.get()->targetBundle();
    ASSERT_NE(target, nullptr);
    r.stack.get()->setTargetBundle(nullptr);
    EXPECT_EQ(r.buttons(), (B{false, true, false}));
    r.tool->done();
    EXPECT_TRUE(r.tool->hasMask());
    EXPECT_EQ(r.moduleUndo.count(), 0);
    r.stack.get()->setTargetBundle(target);
    EXPECT_EQ(r.buttons(), (B{false, true, true}));
}

TEST(QuickMaskTool, LeavingWritesOneModuleStepWhoseMaskFollowsTheObject) {
    for (bool refine : {false, true}) {
        QuickMaskRig r;
        r.tool->setRefineEdge(refine);
        r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
        r.stroke({10, 10}, {190, 10}, false);
        r.tool->apply();
        ASSERT_TRUE(r.tool->hasMask());
        r.tool->OrderOut();
        EXPECT_EQ(r.local, nullptr);
        ASSERT_EQ(r.moduleUndo.count(), 1);
        EXPECT_EQ(r.moduleUndo.text(0), QString("AI Quick Mask"));
        VXCoreStackMaskBitmap bitmap;
        ASSERT_EQ(VXCoreStackReadMaskBitmap(r.stack.get(), r.bundle, &bitmap), kVXNoErr);
        ASSERT_EQ(bitmap.width, kPhotoW);
        int both = 0, either = 0;
        for (int y = 0; y < kPhotoH; ++y)
            for (int x = 0; x < kPhotoW; ++x) {
                const bool m = bitmap.data[size_t(y) * kPhotoW + x] >= 128;
                const bool d = std::hypot(x + 0.5 - kCx, y + 0.5 - kCy) <= kR;
                both += m && d;
                either += m || d;
            }
        EXPECT_GE(double(both) / either, 0.9) << "refine " << refine;
        // The step undoes to the mask before.
        r.moduleUndo.undo();
        ASSERT_EQ(VXCoreStackReadMaskBitmap(r.stack.get(), r.bundle, &bitmap), kVXNoErr);
        EXPECT_EQ(bitmap.data[size_t(kCy) * kPhotoW + size_t(kCx)], bitmap.data[5]);
    }
    // Without a mask leaving writes nothing.
    QuickMaskRig r;
    r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
    r.tool->OrderOut();
    EXPECT_EQ(r.moduleUndo.count(), 0);
}

namespace quickmasktest {

// A filter's mask as the user gets it: none, or its coverage at 100 %, its
// inversion and whether it holds a built mask's record.
struct MaskState {
    bool exists = false;
    std::vector<uint8_t> bytes;
    bool inverted = false;
    bool record = false;
    bool operator==(const MaskState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MaskState& m) {
    if (!m.exists) return os << "{no mask}";
    const auto covered = std::count_if(m.bytes.begin(), m.bytes.end(), [](uint8_t b) { return b >= 128; });
    return os << "{" << covered << " of " << m.bytes.size() << " covered, inverted " << m.inverted
              << ", record " << m.record << "}";
}

MaskState maskOf(QuickMaskRig& r) {
    MaskState m;
    VXCoreStackMaskGroup* group = r.bundle->maskGroup();
    if (!group) return m;
    m.exists = true;
    VXCoreStackMaskBitmap bitmap;
    EXPECT_EQ(VXCoreStackReadMaskBitmap(r.stack.get(), r.bundle, &bitmap), kVXNoErr);
    m.bytes = std::move(bitmap.data);
    m.inverted = group->maskSettings()->inverted;
    VXHandle<VXCoreStackMaskBundleColor*, VXCoreRelease<VXCoreStackMaskBundleColor>> record(
        VXCoreStackMaskBundleColor::createFromInfo(group->info()));
    m.record = record.get() != nullptr;
    return m;
}

// The filter's own mask, covering the left of the photo, turned over.
void giveInvertedLeftMask(QuickMaskRig& r) {
    const VXCoreStackMaskBitmap left = photoMask([](int x, int) { return x < kPhotoW / 3 ? 255 : 0; });
    ASSERT_EQ(VXCoreStackWriteMaskBitmap(r.stack.get(), r.bundle, left), kVXNoErr);
    ASSERT_EQ(r.stack.get()->invertMask(r.bundle), kVXNoErr);
}

CFRef<CFMutableArrayRef> strokesInfo(const VXCoreFilterBrushMask* strokes) {
    return CFRef<CFMutableArrayRef>(strokes ? strokes->createInfo() : nullptr);
}

} // namespace quickmasktest

// While the tool is current the filter's own mask is set aside (the filter
// shows unmasked under the tint); leaving without a mask gives it back as
// it was and pushes nothing; a built mask is the one "AI Quick Mask" step,
// with the strokes of every apply and the refine flag recorded beside it,
// whose undo and redo give back exactly the mask before and the mask built.
TEST(QuickMaskTool, TheFiltersMaskIsSetAsideWhileCurrentAndItsStepGivesBackEitherMask) {
    const struct Case {
        const char* name;
        bool priorMask;
        bool build;
        bool refine;
    } cases[] = {
        {"no mask, left without building", false, false, true},
        {"no mask, built", false, true, false},
        {"inverted mask, left without building", true, false, true},
        {"inverted mask, built and refined", true, true, true},
        {"inverted mask, built", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskState prior;
        QuickMaskRig r([&](QuickMaskRig& rig) {
            if (c.priorMask) giveInvertedLeftMask(rig);
            prior = maskOf(rig);
        });
        r.tool->setRefineEdge(c.refine);
        ASSERT_EQ(prior.exists, c.priorMask);
        ASSERT_NE(r.tool->maskChange(), nullptr);
        EXPECT_EQ(r.tool->maskChange()->text(), QString("AI Quick Mask"));
        // The filter renders unmasked; its settings, which a save of the
        // photo meanwhile keeps, hold the mask as it was.
        const auto setAside = [&] {
            return r.bundle->maskSetAside() && r.bundle->maskSettings() == nullptr && maskOf(r) == prior;
        };
        EXPECT_TRUE(setAside());
        if (c.build) {
            r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
            r.stroke({10, 10}, {190, 10}, false);
            r.tool->apply();
            ASSERT_TRUE(r.tool->hasMask());
            // A second apply adds its strokes to those of the first.
            r.stroke({kCx, kCy - 10}, {kCx, kCy + 10}, true);
            r.tool->apply();
            ASSERT_EQ(r.tool->appliedStrokeCount(true), 2);
            r.local->undo();
            r.local->redo();
            EXPECT_TRUE(setAside()) << "the local steps leave the filter's mask aside";
        }
        const CFRef<CFMutableArrayRef> keep = strokesInfo(r.tool->appliedStrokes(true).get());
        const CFRef<CFMutableArrayRef> drop = strokesInfo(r.tool->appliedStrokes(false).get());
        r.tool->OrderOut();
        EXPECT_EQ(r.tool->maskChange(), nullptr);
        EXPECT_FALSE(r.bundle->maskSetAside());
        if (!c.build) {
            EXPECT_EQ(r.moduleUndo.count(), 0);
            EXPECT_EQ(maskOf(r), prior);
            continue;
        }
        ASSERT_EQ(r.moduleUndo.count(), 1);
        EXPECT_EQ(r.moduleUndo.text(0), QString("AI Quick Mask"));
        const MaskState built = maskOf(r);
        EXPECT_TRUE(built.record);
        EXPECT_FALSE(built.inverted) << "the mask before shapes nothing of the one built";
        EXPECT_GE(built.bytes[size_t(kCy) * kPhotoW + size_t(kCx)], 128);
        EXPECT_LT(built.bytes[size_t(10) * kPhotoW + 10], 128);
        VXHandle<VXCoreStackMaskBundleColor*, VXCoreRelease<VXCoreStackMaskBundleColor>> record(
            VXCoreStackMaskBundleColor::createFromInfo(r.bundle->maskGroup()->info()));
        ASSERT_NE(record.get(), nullptr);
        ASSERT_NE(record.get()->keepBrushMask(), nullptr);
        ASSERT_NE(record.get()->dropBrushMask(), nullptr);
        EXPECT_EQ(record.get()->keepBrushMask()->strokeCount(), 2);
        EXPECT_TRUE(CFEqual(strokesInfo(record.get()->keepBrushMask()).get(), keep.get()));
        EXPECT_TRUE(CFEqual(strokesInfo(record.get()->dropBrushMask()).get(), drop.get()));
        EXPECT_EQ(record.get()->refineEdge(), c.refine);
        for (int round = 0; round < 2; ++round) {
            r.moduleUndo.undo();
            EXPECT_EQ(maskOf(r), prior) << "undo " << round;
            r.moduleUndo.redo();
            EXPECT_EQ(maskOf(r), built) << "redo " << round;
        }
    }
}

namespace quickmasktest {

// The stack's render for the view (or another), RGB samples at 100 %.
std::vector<uint16_t> render(QuickMaskRig& r, const char* renderID) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(r.stack.get()->createImage(VXCoreStackCreateImageParams(1.0f, renderID), &out), kVXNoErr);
    VXCoreImageOwner owner(out);
    return out ? stacktest::samples(out->vxImage()) : std::vector<uint16_t>();
}

} // namespace quickmasktest

// While the tool is current the target layer's quick-mask group holds its
// Keep, Drop and overlay bundles; strokes go into the Keep or Drop
// bundle's brush mask by the mode and show in its colour in the view's
// renders only; the saved settings never hold the group, and it leaves
// with the tool.
TEST(QuickMaskTool, StrokesArePaintedIntoTheKeepAndDropBundles) {
    QuickMaskRig r;
    const std::vector<uint16_t> plain = render(r, "Export");
    VXCoreStackGroup* group = r.stack.get()->quickMaskGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->bundleCount(), 3);
    ASSERT_EQ(group->bundleAtIndex(0), r.tool->keepBundle());
    ASSERT_EQ(group->bundleAtIndex(1), r.tool->dropBundle());
    ASSERT_EQ(group->bundleAtIndex(2), r.tool->overlayBundle());
    EXPECT_EQ(r.tool->keepBundle()->displayName(), QString("Keep"));
    EXPECT_EQ(r.tool->dropBundle()->displayName(), QString("Drop"));
    EXPECT_EQ(r.tool->overlayBundle()->displayName(), QString("Overlay"));
    EXPECT_EQ(r.tool->keepBundle()->nodeValue(), 100);
    EXPECT_EQ(r.tool->dropBundle()->nodeValue(), 200);
    EXPECT_EQ(r.tool->overlayBundle()->nodeValue(), 300);
    EXPECT_NE(r.tool->keepBundle()->maskGroup(), nullptr);
    EXPECT_NE(r.tool->dropBundle()->maskGroup(), nullptr);
    // Green and red of the display in the working space.
    const VXVec4F keep = r.tool->keepBundle()->color(), drop = r.tool->dropBundle()->color();
    EXPECT_GT(keep.y, keep.x);
    EXPECT_GT(drop.x, drop.y);
    EXPECT_EQ(keep.w, 1.0f);

    r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
    r.stroke({10, 10}, {40, 10}, false);
    r.stroke({10, 140}, {40, 140}, false);
    EXPECT_EQ(r.tool->strokeCount(true), 1);
    EXPECT_EQ(r.tool->strokeCount(false), 2);
    EXPECT_TRUE(r.tool->keepBundle()->hasStrokes());
    const auto strokes = r.tool->strokes(true);
    ASSERT_NE(strokes.get(), nullptr);
    EXPECT_GT(strokes.get()->strokeAt(0)->elementCount(), 1);

    // Shown in the view's render, green on the Keep stroke and red on the
    // Drop ones; nowhere else, and in no other render.
    EXPECT_EQ(render(r, "Export"), plain);
    const std::vector<uint16_t> shown = render(r, "PreviewerPCView");
    ASSERT_EQ(shown.size(), plain.size());
    const auto at = [](int x, int y, int p) { return (size_t(y) * kPhotoW + size_t(x)) * 3 + size_t(p); };
    const float keepRGB[3] = {keep.x, keep.y, keep.z}, dropRGB[3] = {drop.x, drop.y, drop.z};
    for (int p = 0; p < 3; ++p) {
        EXPECT_NEAR(shown[at(int(kCx), int(kCy), p)], keepRGB[p] * 65535.0f, 2) << "plane " << p;
        EXPECT_NEAR(shown[at(25, 10, p)], dropRGB[p] * 65535.0f, 2) << "plane " << p;
    }
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(shown[at(150, 75, p)], plain[at(150, 75, p)]);

    // The saved settings hold neither the group nor its bundles.
    CFDataRef data = nullptr;
    ASSERT_EQ(r.stack.get()->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> archive(data);
    const QByteArray xml(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    EXPECT_FALSE(xml.contains(PCModel::kGroupQuickMask));
    EXPECT_FALSE(xml.contains(kVXCoreStackBundleQuickMaskColorClassID));
    EXPECT_FALSE(xml.contains(kVXCoreStackBundleQuickMaskOverlayClassID));

    r.tool->OrderOut();
    EXPECT_EQ(r.stack.get()->quickMaskGroup(), nullptr);
    EXPECT_EQ(r.tool->keepBundle(), nullptr);
    EXPECT_EQ(render(r, "PreviewerPCView"), plain);
}

// The local steps by kind: a stroke's undo and redo give the bundles their
// strokes before and after it (its push paints nothing twice); an apply's
// undo brings back the bundles' strokes and the mask before, its redo the
// mask built (no worker); a reset's undo brings back the strokes and the
// mask.
TEST(QuickMaskTool, LocalStepsRestoreTheBundlesStrokesAndTheMaskByKind) {
    QuickMaskRig r;
    struct Counts {
        int keep, drop, appliedKeep, appliedDrop;
        bool mask;
        bool operator==(const Counts&) const = default;
    };
    const auto counts = [&r] {
        return Counts{r.tool->strokeCount(true), r.tool->strokeCount(false), r.tool->appliedStrokeCount(true),
                      r.tool->appliedStrokeCount(false), r.tool->hasMask()};
    };
    r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
    const int32_t elements = r.tool->strokes(true).get()->strokeAt(0)->elementCount();
    r.stroke({10, 10}, {190, 10}, false);
    ASSERT_EQ(r.local->count(), 2);
    r.local->undo();
    EXPECT_EQ(counts(), (Counts{1, 0, 0, 0, false}));
    r.local->undo();
    EXPECT_EQ(counts(), (Counts{0, 0, 0, 0, false}));
    EXPECT_FALSE(r.tool->keepBundle()->hasStrokes());
    r.local->redo();
    r.local->redo();
    EXPECT_EQ(counts(), (Counts{1, 1, 0, 0, false}));
    EXPECT_EQ(r.tool->strokes(true).get()->strokeAt(0)->elementCount(), elements);

    r.tool->apply();
    ASSERT_EQ(r.tool->lastResult(), kVXNoErr);
    EXPECT_EQ(counts(), (Counts{0, 0, 1, 1, true}));
    EXPECT_TRUE(r.tool->overlayShowsMask());
    const auto built = r.tool->mask();
    r.local->undo();
    EXPECT_EQ(counts(), (Counts{1, 1, 0, 0, false}));
    EXPECT_FALSE(r.tool->overlayShowsMask());
    r.local->redo();
    EXPECT_EQ(counts(), (Counts{0, 0, 1, 1, true}));
    EXPECT_EQ(r.tool->mask(), built);

    // A stroke on the mask, then a reset of both.
    r.stroke({190, 140}, {195, 145}, false);
    EXPECT_EQ(counts(), (Counts{0, 1, 1, 1, true}));
    r.tool->reset();
    EXPECT_EQ(counts(), (Counts{0, 0, 0, 0, false}));
    EXPECT_FALSE(r.tool->overlayShowsMask());
    r.local->undo();
    EXPECT_EQ(counts(), (Counts{0, 1, 1, 1, true}));
    EXPECT_EQ(r.tool->mask(), built);
    EXPECT_TRUE(r.tool->overlayShowsMask());
    r.local->redo();
    EXPECT_EQ(counts(), (Counts{0, 0, 0, 0, false}));
    std::vector<int32_t> kinds;
    for (int i = 0; i < r.local->count(); ++i)
        kinds.push_back(dynamic_cast<const PCUndoCmdQuickMask*>(r.local->command(i))->kind());
    EXPECT_EQ(kinds, (std::vector<int32_t>{PCUndoCmdQuickMask::kStroke, PCUndoCmdQuickMask::kStroke,
                                           PCUndoCmdQuickMask::kComputedMask, PCUndoCmdQuickMask::kStroke,
                                           PCUndoCmdQuickMask::kReset}));
}

// Alt that comes with the press (the keyboard was elsewhere) swaps Keep and
// Drop for that stroke alone.
TEST(QuickMaskTool, AltAtThePressPaintsIntoTheOtherBundle) {
    const struct {
        bool keepMode;
        Qt::KeyboardModifiers modifiers;
        int keep, drop;
    } cases[] = {
        {true, Qt::NoModifier, 1, 0},
        {true, Qt::AltModifier, 0, 1},
        {false, Qt::NoModifier, 0, 1},
        {false, Qt::AltModifier, 1, 0},
    };
    for (const auto& c : cases) {
        QuickMaskRig r;
        r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, c.keepMode, c.modifiers);
        EXPECT_EQ(r.tool->strokeCount(true), c.keep) << c.keepMode << " " << int(c.modifiers);
        EXPECT_EQ(r.tool->strokeCount(false), c.drop) << c.keepMode << " " << int(c.modifiers);
        EXPECT_EQ(r.tool->modeIndex(), c.keepMode ? 1 : 0) << "the swap ends with the release";
    }
}

// A pen stroke goes into the working bundles as a mouse stroke does (the
// eraser end swapping Keep and Drop) and leaves the filter's own mask and
// the module's undo stack alone.
TEST(QuickMaskTool, PenStrokesPaintTheWorkingBundlesOnly) {
    for (bool eraser : {false, true}) {
        QuickMaskRig r;
        r.tool->setModeIndex(1);
        VXCoreStackMaskBitmap before, after;
        ASSERT_EQ(VXCoreStackReadMaskBitmap(r.stack.get(), r.bundle, &before), kVXNoErr);
        const auto pen = [&r, eraser](QEvent::Type type, QPointF p) {
            QTabletEvent e(
                type, p, p, QTabletEvent::Stylus, eraser ? QTabletEvent::Eraser : QTabletEvent::Pen, 1.0, 0,
                0, 0, 0, 0, Qt::NoModifier, 1, type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                type == QEvent::TabletRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton));
            r.tool->layer()->tabletEvent(&e);
        };
        pen(QEvent::TabletPress, {kCx - 10, kCy});
        pen(QEvent::TabletMove, {kCx, kCy});
        pen(QEvent::TabletRelease, {kCx + 10, kCy});
        EXPECT_EQ(r.tool->strokeCount(true), eraser ? 0 : 1) << eraser;
        EXPECT_EQ(r.tool->strokeCount(false), eraser ? 1 : 0) << eraser;
        EXPECT_EQ(r.local->count(), 1) << eraser;
        EXPECT_EQ(r.moduleUndo.count(), 0) << eraser;
        ASSERT_EQ(VXCoreStackReadMaskBitmap(r.stack.get(), r.bundle, &after), kVXNoErr);
        EXPECT_EQ(after.data, before.data) << "the filter's mask is the tool's to write at the end";
        EXPECT_FALSE(r.tool->strokeOpen());
    }
}

// A second activation on the same photo builds a mask again (it is sized
// anew from the photo, not left without a size by the first).
TEST(QuickMaskTool, ASecondActivationBuildsAMaskAgain) {
    QuickMaskRig r;
    r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
    r.tool->OrderOut();
    r.tool->OrderIn();
    EXPECT_EQ(r.tool->strokeCount(true), 0);
    r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
    r.stroke({10, 10}, {190, 10}, false);
    ASSERT_TRUE(r.tool->canApply());
    r.tool->apply();
    EXPECT_EQ(r.tool->lastResult(), kVXNoErr);
    EXPECT_TRUE(r.tool->hasMask());
}

// The floating panel while the tool is current: its Apply and Done follow
// the strokes as the bar's do and run the tool; "Don't show again" hides it
// until "Show HUD" is ticked again; it comes back where it was left.
TEST(QuickMaskTool, ThePanelGuidesTheStrokesAndHidesWhenAsked) {
    SXSettings* settings = SXSettings::sharedInstance();
    ASSERT_NE(settings, nullptr);
    settings->setQuickMaskShowHUD(true);
    settings->setQuickMaskHUDPosition(QPoint());
    {
        QuickMaskRig r;
        int finished = 0;
        r.tool->setFinishCallback([&finished] { ++finished; });
        r.view.resize(640, 480);
        r.view.show();
        r.tool->OrderOut();
        r.tool->OrderIn();
        TessolQuickMaskHUD* hud = r.tool->hud();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->parentWidget(), &r.view);
        EXPECT_TRUE(hud->isVisible());
        EXPECT_FALSE(hud->message().isEmpty());
        EXPECT_FALSE(hud->dontShowCheckBox()->isChecked());
        auto panel = [hud] {
            return B{hud->applyButton()->isEnabled(), false, hud->doneButton()->isEnabled()};
        };
        EXPECT_EQ(panel(), (B{false, false, false}));
        r.stroke({kCx - 10, kCy}, {kCx + 10, kCy}, true);
        r.stroke({10, 10}, {40, 10}, false);
        EXPECT_EQ(panel(), (B{true, false, false}));
        hud->applyButton()->click();
        ASSERT_TRUE(r.tool->hasMask());
        EXPECT_EQ(panel(), (B{false, false, true}));

        // Hidden by its own box, back with the bar's.
        hud->dontShowCheckBox()->click();
        EXPECT_FALSE(hud->isVisible());
        EXPECT_FALSE(r.tool->showHUD());
        EXPECT_FALSE(settings->quickMaskShowHUD());
        r.tool->setShowHUD(true);
        EXPECT_TRUE(hud->isVisible());
        EXPECT_FALSE(hud->dontShowCheckBox()->isChecked());

        // Done writes the mask and hands over.
        hud->doneButton()->click();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(r.moduleUndo.count(), 1);

        // Left somewhere, it comes back there.
        hud->move(40, 30);
        r.tool->OrderOut();
        EXPECT_FALSE(hud->isVisible());
        EXPECT_EQ(settings->quickMaskHUDPosition(), QPoint(40, 30));
        r.tool->OrderIn();
        EXPECT_TRUE(hud->isVisible());
        EXPECT_EQ(hud->pos(), QPoint(40, 30));
    }
    settings->setQuickMaskShowHUD(true);
    settings->setQuickMaskHUDPosition(QPoint());
}

// The refine brush on a soft mask: hardening under the stroke, back to the
// mask before with the erase mode, refining toward the photo's edge, each
// stroke one step undone byte for byte; a stroke outside the photo changes
// nothing.
TEST(RefineBrushTool, StrokesHardenRestoreAndRefineTheEdgeUnderThem) {
    QuickMaskRig r;
    r.tool->OrderOut();
    // A soft mask: a wide ramp across the disc's left edge.
    const VXCoreStackMaskBitmap soft =
        photoMask([](int x, int) { return std::clamp((x - 30) * 255 / 60, 0, 255); });
    ASSERT_EQ(VXCoreStackWriteMaskBitmap(r.stack.get(), r.bundle, soft), kVXNoErr);
    auto* brush = new SXRefineBrushToolCtrlr2;
    ASSERT_EQ(brush->Init(&r.changer, nullptr, &r.controller), kVXNoErr);
    KMFUndoStack undo;
    brush->setUndoStack(&undo);
    brush->setStackCtrlr(r.stack.get());
    brush->setSize(30);
    brush->SetEnabled(true);
    brush->SetVisible(true);
    brush->OrderIn();
    auto stroke = [&](QPointF from, QPointF to, int32_t modeIndex) {
        brush->setModeIndex(modeIndex);
        QMouseEvent press(QEvent::MouseButtonPress, from, from, from, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, to, to, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        brush->layer()->mouseEvent(&press);
        brush->layer()->mouseEvent(&move);
        brush->layer()->mouseEvent(&release);
    };
    auto mask = [&] {
        VXCoreStackMaskBitmap b;
        EXPECT_EQ(VXCoreStackReadMaskBitmap(r.stack.get(), r.bundle, &b), kVXNoErr);
        return b.data;
    };
    const std::vector<uint8_t> start = mask();
    const size_t centre = size_t(kCy) * kPhotoW + 62; // on the ramp, 128-ish
    stroke({-90, -90}, {-70, -80}, 0);                // outside
    EXPECT_EQ(undo.count(), 0);
    stroke({62, kCy - 20}, {62, kCy + 20}, 0); // paint out: harden
    ASSERT_EQ(undo.count(), 1);
    EXPECT_TRUE(mask()[centre] == 0 || mask()[centre] == 255);
    EXPECT_EQ(mask()[size_t(10) * kPhotoW + 190], start[size_t(10) * kPhotoW + 190]); // far from the stroke
    stroke({62, kCy - 20}, {62, kCy + 20}, 2);                                        // erase: back to before
    EXPECT_EQ(mask()[centre], start[centre]);
    stroke({kCx - kR, kCy - 20}, {kCx - kR, kCy + 20}, 1); // refine along the disc's edge
    ASSERT_EQ(undo.count(), 3);
    // The refined edge follows the photo: inside the disc more, outside less.
    const std::vector<uint8_t> refined = mask();
    const size_t in = size_t(kCy) * kPhotoW + size_t(kCx - kR + 6),
                 out = size_t(kCy) * kPhotoW + size_t(kCx - kR - 6);
    EXPECT_GT(int(refined[in]) - int(refined[out]), int(start[in]) - int(start[out]));
    for (int i = 0; i < 3; ++i)
        undo.undo();
    EXPECT_EQ(mask(), start);
    brush->OrderOut();
    brush->setStackCtrlr(nullptr);
    brush->Release();
}
