// The blur and chisel brushes over an offscreen view and a real edit stack:
// strokes by mouse and by pen (pressure, the eraser end), Alt toggles, one
// undo step per stroke, the whole-mask commands.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "SXCursorChanger.h"
#include "SXMaskBrushToolCtrlr2.h"
#include "SXMaskRefineBrushTools.h"
#include "SXToolManager.h"
#include "StackTestSupport.h"
#include "log_capture.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

using stacktest::kTestGrain;
using stacktest::makeImage;
using stacktest::makeStack;

constexpr int kW = 400, kH = 300;

// A 400 x 300 photo fitted at 1.0 in a 400 x 300 view (view points are
// image pixels), its grain bundle the target with a mask covering the left
// half; a brush tool on it.
template <typename Tool> struct BrushRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    VXCoreStackCtrlr* stack = nullptr;
    VXCoreStackBundle* bundle = nullptr;
    KMFUndoStack undo;
    Tool* tool = new Tool;

    BrushRig() {
        view.resize(kW, kH);
        controller.setView(&view);
        QImage shown(kW, kH, QImage::Format_RGB32);
        shown.fill(QColor(90, 120, 150));
        controller.setImage(shown);
        VXImageRef pixels = makeImage(kW, kH, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; });
        stack = makeStack(pixels, {kTestGrain});
        VXImageRelease(pixels);
        bundle = stack->groupAtIndex(0)->bundleAtIndex(0);
        stack->setTargetBundle(bundle);
        VXCoreStackMaskBitmap half;
        half.width = kW;
        half.height = kH;
        half.data.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                half.data[size_t(y) * kW + x] = x < kW / 2 ? 255 : 0;
        EXPECT_EQ(kVXNoErr, VXCoreStackWriteMaskBitmap(stack, bundle, half));
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setStackCtrlr(stack);
        tool->setUndoStack(&undo);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->OrderIn();
    }
    ~BrushRig() {
        tool->setStackCtrlr(nullptr);
        tool->Release();
        stack->Release();
    }
    std::vector<uint8_t> mask() const {
        VXCoreStackMaskBitmap b;
        EXPECT_EQ(kVXNoErr, VXCoreStackReadMaskBitmap(stack, bundle, &b));
        return b.data;
    }
    uint8_t at(int x, int y) const { return mask()[size_t(y) * kW + x]; }
    Qt::KeyboardModifiers modifiers = Qt::NoModifier; // the mouse events' keys
    void mouse(QEvent::Type type, QPointF p) {
        QMouseEvent e(type, p, p, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::MouseButtons()
                                                         : Qt::MouseButtons(Qt::LeftButton),
                      modifiers);
        tool->layer()->mouseEvent(&e);
    }
    void pen(QEvent::Type type, QPointF p, double pressure, bool eraser = false) {
        QTabletEvent e(type, p, p, QTabletEvent::Stylus, eraser ? QTabletEvent::Eraser : QTabletEvent::Pen,
                       pressure, 0, 0, 0, 0, 0, Qt::NoModifier, 1,
                       type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                       type == QEvent::TabletRelease ? Qt::MouseButtons() : Qt::MouseButtons(Qt::LeftButton));
        tool->layer()->tabletEvent(&e);
    }
    // Down the edge at x = 200 from y = 100 to 200.
    void stroke(bool byPen, bool eraser = false) {
        if (byPen) {
            pen(QEvent::TabletPress, {200, 100}, 1.0, eraser);
            pen(QEvent::TabletMove, {200, 150}, 1.0, eraser);
            pen(QEvent::TabletRelease, {200, 200}, 1.0, eraser);
        } else {
            mouse(QEvent::MouseButtonPress, {200, 100});
            mouse(QEvent::MouseMove, {200, 150});
            mouse(QEvent::MouseButtonRelease, {200, 200});
        }
    }
};

void resetSettings() {
    SXSettings* s = SXSettings::sharedInstance();
    s->setBlurBrushMode(kVXBrushModeOut);
    s->setBlurBrushAmount(30);
    s->setBlurBrushSize(40);
    s->setChiselBrushMode(kVXBrushModeOut);
    s->setChiselBrushAmount(20);
    s->setChiselBrushSize(40);
}

} // namespace

TEST(BrushTools, TheManagerMakesBothRefineBrushes) {
    VXCoreView view;
    VXCoreViewController controller;
    controller.setView(&view);
    SXToolManager* manager = new SXToolManager;
    manager->Init(nullptr);
    manager->SetViewController(&controller);
    EXPECT_NE(nullptr,
              dynamic_cast<SXBlurBrushToolCtrlr2*>(manager->ToolForName(kKMFPreviewerToolBlurBrush2)));
    EXPECT_NE(nullptr,
              dynamic_cast<SXChiselBrushToolCtrlr2*>(manager->ToolForName(kKMFPreviewerToolChiselBrush2)));
    manager->Release();
}

TEST(BrushTools, EachStrokeByMouseOrPenIsOneStepThatUndoesToTheByte) {
    struct Case {
        const char* what;
        bool chisel;
        bool pen;
        const char* text;
        int probe; // x on row 150 that the stroke changes
        int direction;
    };
    const Case cases[] = {
        {"blur, mouse", false, false, "Blur Brush Stroke", 195, -1},
        {"blur, pen", false, true, "Blur Brush Stroke", 205, +1},
        {"chisel, mouse", true, false, "Chisel Brush Stroke", 195, -1},
        {"chisel, pen", true, true, "Chisel Brush Stroke", 197, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetSettings();
        const auto run = [&](auto& rig) {
            const std::vector<uint8_t> before = rig.mask();
            rig.stroke(c.pen);
            ASSERT_EQ(1, rig.undo.count());
            EXPECT_EQ(QString::fromLatin1(c.text), rig.undo.undoText());
            const std::vector<uint8_t> after = rig.mask();
            const int b = before[150 * kW + c.probe], a = after[150 * kW + c.probe];
            EXPECT_TRUE(c.direction < 0 ? a < b : a > b) << b << " -> " << a;
            // Far from the stroke nothing changed.
            EXPECT_EQ(before[150 * kW + 100], after[150 * kW + 100]);
            EXPECT_EQ(before[20 * kW + 200], after[20 * kW + 200]);
            rig.undo.undo();
            EXPECT_EQ(before, rig.mask());
            rig.undo.redo();
            EXPECT_EQ(after, rig.mask());
            // Leaving the tool without a stroke pushes nothing.
            rig.tool->OrderOut();
            EXPECT_EQ(1, rig.undo.count());
        };
        if (c.chisel) {
            BrushRig<SXChiselBrushToolCtrlr2> rig;
            run(rig);
        } else {
            BrushRig<SXBlurBrushToolCtrlr2> rig;
            run(rig);
        }
    }
}

TEST(BrushTools, AStrokeIsKeptInTheMaskWithWhatItWasPaintedWith) {
    resetSettings();
    BrushRig<SXBlurBrushToolCtrlr2> rig;
    const std::vector<uint8_t> before = rig.mask();
    rig.modifiers = Qt::ShiftModifier;
    rig.stroke(false);
    rig.modifiers = Qt::NoModifier;
    ASSERT_EQ(1, rig.undo.count());
    const std::vector<uint8_t> blurred = rig.mask();
    ASSERT_NE(before, blurred);
    EXPECT_EQ(nullptr, rig.bundle->strokeBefore()) << "the step took the masks over";
    EXPECT_EQ(nullptr, rig.bundle->strokeAfter());
    VXCoreStackMaskBundleBrush* brush =
        VXCoreStackMaskBundleBrush::createFromInfo(rig.bundle->maskGroup()->info());
    ASSERT_NE(nullptr, brush);
    ASSERT_EQ(1, brush->filter()->strokeCount());
    const VXCoreFilterRadialGradientStroke* kept = brush->filter()->strokeAt(0);
    const VXCoreFilterBrushMaskParams& p = kept->params();
    EXPECT_EQ(kVXBrushKindBlur, p.strokeKind);
    EXPECT_EQ(0, p.paintMode) << "'pOUT' from the settings";
    EXPECT_DOUBLE_EQ(SXBlurBrushToolCtrlr2::blurRadius(30), p.amount);
    EXPECT_DOUBLE_EQ(1.0, p.opacity);
    EXPECT_TRUE(p.constrain) << "Shift held at the press";
    EXPECT_FLOAT_EQ(float(kW), p.imageRect.width);
    ASSERT_GE(kept->elementCount(), 2);
    EXPECT_DOUBLE_EQ(200, kept->elementAt(0).x);
    EXPECT_DOUBLE_EQ(100, kept->elementAt(0).y);
    EXPECT_DOUBLE_EQ(20, kept->elementAt(0).outerRadius) << "size 40 at 100 %";
    EXPECT_EQ(uint32_t(Qt::ShiftModifier), kept->elementAt(0).modifiers);
    brush->Release();

    // The blur brush's erase takes that blur back where it reaches.
    SXSettings::sharedInstance()->setBlurBrushMode(kVXBrushModeErase);
    rig.stroke(false);
    ASSERT_EQ(2, rig.undo.count());
    const std::vector<uint8_t> erased = rig.mask();
    EXPECT_EQ(before[150 * kW + 195], erased[150 * kW + 195]);
    EXPECT_NE(blurred[150 * kW + 195], erased[150 * kW + 195]);
    rig.undo.undo();
    EXPECT_EQ(blurred, rig.mask());
}

TEST(BrushTools, LeavingMidStrokeKeepsItAsOneStep) {
    resetSettings();
    BrushRig<SXChiselBrushToolCtrlr2> rig;
    rig.mouse(QEvent::MouseButtonPress, {200, 100});
    rig.mouse(QEvent::MouseMove, {200, 160});
    EXPECT_TRUE(rig.tool->strokeOpen());
    rig.tool->OrderOut();
    EXPECT_FALSE(rig.tool->strokeOpen());
    EXPECT_EQ(1, rig.undo.count());
    rig.mouse(QEvent::MouseButtonRelease, {200, 200});
    EXPECT_EQ(1, rig.undo.count());
}

TEST(BrushTools, PressureOnSizeAndOpacityAndPenUpRestores) {
    resetSettings();
    BrushRig<SXBlurBrushToolCtrlr2> rig;
    SXBlurBrushToolCtrlr2* t = rig.tool;
    t->mPressureControlsSize = true;
    t->mPressureControlsOpacity = true;
    t->setBrushSize(100);
    t->setOpacity(80);
    rig.pen(QEvent::TabletPress, {200, 100}, 0.005);
    EXPECT_EQ(1, t->size());
    rig.pen(QEvent::TabletMove, {200, 110}, 1.0);
    EXPECT_EQ(100, t->size());
    rig.pen(QEvent::TabletMove, {200, 120}, 0.5);
    EXPECT_NEAR(10.0f, t->opacity(), 1e-4f);
    EXPECT_EQ(50, t->size());
    // A size asked for during the stroke stays within the size at pen-down.
    t->SXBrushToolCtrlr2::setSize(120);
    EXPECT_EQ(100, t->size());
    rig.pen(QEvent::TabletRelease, {200, 130}, 0.5);
    EXPECT_EQ(100, t->size());
    EXPECT_NEAR(80.0f, t->opacity(), 1e-4f);
    EXPECT_EQ(SXBrushToolCtrlr2::kMaximumSize, t->sizeLimit());
    // Pressure from a faulty driver: clamped, not a number counts as full.
    struct P {
        double in, out;
    };
    for (const P& p : {P{std::numeric_limits<double>::quiet_NaN(), 1.0}, P{3.0, 1.0}, P{-2.0, 0.0}})
        EXPECT_EQ(p.out, SXBrushToolCtrlr2::sanitisedPressure(p.in));
    rig.pen(QEvent::TabletPress, {200, 100}, -2.0);
    EXPECT_EQ(1, t->size()); // never below 1
    rig.pen(QEvent::TabletRelease, {200, 100}, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(100, t->size());
}

TEST(BrushTools, TheEraserEndAndAltFlipOnlyTheStrokesMode) {
    resetSettings();
    BrushRig<SXChiselBrushToolCtrlr2> rig;
    const std::vector<uint8_t> before = rig.mask();
    // The eraser end turns the chisel's 'pOUT' into 'ptIN': the edge grows.
    rig.stroke(true, true);
    EXPECT_GT(rig.at(203, 150), before[150 * kW + 203]);
    EXPECT_FALSE(rig.tool->eraserToggleActive());
    EXPECT_EQ(kVXBrushModeOut, SXSettings::sharedInstance()->chiselBrushMode());
    EXPECT_EQ(kVXBrushModeOut, rig.tool->modeCode());

    // Alt held flips it; the application losing focus ends the toggle.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    rig.tool->layer()->keyEvent(&alt);
    EXPECT_TRUE(rig.tool->altToggleActive());
    EXPECT_EQ(2, rig.tool->roundBrush()->modeIndicator());
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(rig.tool->altToggleActive());
    EXPECT_EQ(1, rig.tool->roundBrush()->modeIndicator());
    EXPECT_EQ(kVXBrushModeOut, SXSettings::sharedInstance()->chiselBrushMode());
}

TEST(BrushTools, TheWholeMaskIsOneStepAndNeedsAStack) {
    resetSettings();
    {
        BrushRig<SXBlurBrushToolCtrlr2> rig;
        const std::vector<uint8_t> before = rig.mask();
        EXPECT_EQ(kVXNoErr, rig.tool->applyToEntireMask());
        ASSERT_EQ(1, rig.undo.count());
        EXPECT_EQ(QStringLiteral("Blur Entire Mask"), rig.undo.undoText());
        EXPECT_LT(rig.at(199, 20), 255);
        rig.undo.undo();
        EXPECT_EQ(before, rig.mask());
    }
    {
        BrushRig<SXChiselBrushToolCtrlr2> rig;
        EXPECT_EQ(kVXNoErr, rig.tool->applyToEntireMask());
        EXPECT_EQ(QStringLiteral("Chisel Entire Mask"), rig.undo.undoText());
        EXPECT_EQ(0, rig.at(196, 20));
        rig.tool->setStackCtrlr(nullptr);
        scalora_test::LogCapture log;
        EXPECT_EQ(-1, rig.tool->applyToEntireMask());
        EXPECT_EQ(1, rig.undo.count());
    }
}

// ---- The mask brush ---------------------------------------------------------------

namespace {

// The rig's mask set to one value everywhere.
template <typename Rig> void fillMask(Rig& rig, uint8_t value) {
    VXCoreStackMaskBitmap all;
    all.width = kW;
    all.height = kH;
    all.data.assign(size_t(kW) * kH, value);
    ASSERT_EQ(kVXNoErr, VXCoreStackWriteMaskBitmap(rig.stack, rig.bundle, all));
}

} // namespace

// Mode, spacing, pen pressure and Alt: the mask changes only under the
// stroke (down x = 200), the right way, as one step that undoes to the
// byte.
TEST(MaskBrush, EachStrokeChangesTheMaskOnlyUnderItAsOneStep) {
    struct Case {
        const char* what;
        uint32_t mode;
        bool spacing;
        bool pen;
        bool alt;
        uint8_t start;
        int direction;         // +1 painted in, -1 painted out
        bool pressAlt = false; // Alt came only with the mouse events (the keyboard was elsewhere)
    };
    const Case cases[] = {
        {"in, mouse", kVXBrushModeIn, false, false, false, 0, +1},
        {"out, mouse", kVXBrushModeOut, false, false, false, 255, -1},
        {"erase, mouse", kVXBrushModeErase, false, false, false, 255, -1},
        {"in, spacing 200 %", kVXBrushModeIn, true, false, false, 0, +1},
        {"in, pen, pressure on opacity", kVXBrushModeIn, false, true, false, 0, +1},
        {"in, Alt held: out", kVXBrushModeIn, false, false, true, 255, -1},
        {"out, Alt held: in", kVXBrushModeOut, false, false, true, 0, +1},
        {"in, Alt with the press only: out", kVXBrushModeIn, false, false, false, 255, -1, true},
        {"out, Alt with the press only: in", kVXBrushModeOut, false, false, false, 0, +1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrushRig<SXMaskBrushToolCtrlr2> rig;
        fillMask(rig, c.start);
        rig.tool->setBrushSize(40);
        rig.tool->setBrushFeather(0);
        rig.tool->setBrushMode(c.mode);
        rig.tool->setBrushSpacing(200);
        rig.tool->setBrushSpacingEnabled(c.spacing);
        rig.tool->setPressureControlsOpacity(c.pen);
        if (c.alt) {
            QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
            rig.tool->layer()->keyEvent(&alt);
        }
        const std::vector<uint8_t> before = rig.mask();
        if (c.pressAlt) rig.modifiers = Qt::AltModifier;
        rig.stroke(c.pen);
        if (c.pressAlt) {
            EXPECT_FALSE(rig.tool->altToggleActive());
            EXPECT_EQ(c.mode, rig.tool->brushMode()); // only that stroke flipped
        }
        if (c.alt) {
            QKeyEvent alt(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
            rig.tool->layer()->keyEvent(&alt);
            EXPECT_EQ(c.mode, rig.tool->brushMode()); // the toggle never sticks
        }
        ASSERT_EQ(1, rig.undo.count());
        const std::vector<uint8_t> after = rig.mask();
        const int b = before[100 * kW + 200], a = after[100 * kW + 200];
        EXPECT_TRUE(c.direction > 0 ? a > b : a < b) << b << " -> " << a;
        // Beside the stroke (radius 20) and beyond its ends nothing changed.
        for (QPoint p : {QPoint(170, 150), QPoint(230, 150), QPoint(200, 60), QPoint(200, 240)})
            EXPECT_EQ(before[size_t(p.y()) * kW + p.x()], after[size_t(p.y()) * kW + p.x()])
                << p.x() << "," << p.y();
        rig.undo.undo();
        EXPECT_EQ(before, rig.mask());
    }
}

// The brush's feather across a stroke's edge: a stroke along y = 150 with
// the bar's default feather (25) rises from nothing at its radius to full
// a quarter of the radius inside it, over the dab's own bell, at every
// spacing. Each dab used to blend over the last, so the dabs that reach a
// pixel of the rim added up toward full strength and the ramp came out
// half as wide and twice as steep (6 levels between, 46 levels a pixel).
TEST(MaskBrush, TheFeatherIsASoftRampAcrossTheStrokesEdge) {
    for (int spacing : {0, 10, 50}) {
        SCOPED_TRACE(spacing);
        BrushRig<SXMaskBrushToolCtrlr2> rig;
        fillMask(rig, 0);
        rig.tool->setBrushSize(100); // radius 50: the ramp is 12.5 pixels wide
        rig.tool->setBrushFeather(25);
        rig.tool->setBrushMode(kVXBrushModeIn);
        rig.tool->setBrushSpacingEnabled(spacing > 0);
        rig.tool->setBrushSpacing(spacing);
        rig.mouse(QEvent::MouseButtonPress, {60, 150});
        for (int x = 80; x <= 340; x += 20)
            rig.mouse(QEvent::MouseMove, {double(x), 150});
        rig.mouse(QEvent::MouseButtonRelease, {340, 150});
        ASSERT_EQ(1, rig.undo.count());
        const std::vector<uint8_t> m = rig.mask();
        // Out from the stroke's middle at x = 200 (pixel centres d + 0.5
        // away), both sides alike.
        std::vector<int> profile;
        std::string shown;
        for (int d = 0; d <= 55; ++d) {
            profile.push_back(m[size_t(150 + d) * kW + 200]);
            shown += std::to_string(profile.back()) + " ";
        }
        SCOPED_TRACE(shown);
        for (int d = 0; d <= 55; ++d)
            EXPECT_LE(std::abs(profile[size_t(d)] - int(m[size_t(149 - d) * kW + 200])), 1) << d;
        for (int d = 0; d <= 35; ++d)
            EXPECT_GE(profile[size_t(d)], 250) << d;
        for (int d = 51; d <= 55; ++d)
            EXPECT_EQ(profile[size_t(d)], 0) << d;
        int between = 0, steepest = 0;
        for (int d = 1; d <= 55; ++d) {
            EXPECT_LE(profile[size_t(d)], profile[size_t(d - 1)]) << d;
            between += profile[size_t(d)] > 12 && profile[size_t(d)] < 243;
            steepest = std::max(steepest, profile[size_t(d - 1)] - profile[size_t(d)]);
        }
        // A ramp, not a step: the rim's pixels climb through the levels,
        // none more than the bell's steepest (pi / 2 of full over the
        // 12.5 pixels: 32 levels a pixel).
        EXPECT_GE(between, 8);
        EXPECT_LE(steepest, 34);
    }
}

// A photo dark left of x = 200 and light right of it; a stroke just left of
// the edge with a brush that reaches across it: with the smart brush on,
// the light side stays untouched, without it both sides are painted.
TEST(MaskBrush, TheSmartBrushStopsAtASharpEdge) {
    for (bool smart : {true, false}) {
        SCOPED_TRACE(smart ? "smart" : "plain");
        BrushRig<SXMaskBrushToolCtrlr2> rig;
        QImage photo(kW, kH, QImage::Format_RGB32);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                photo.setPixel(x, y, x < 200 ? qRgb(40, 50, 60 + (x + y) % 3) : qRgb(220, 210, 190));
        rig.controller.setImage(photo);
        fillMask(rig, 0);
        rig.tool->setBrushSize(60);
        rig.tool->setBrushFeather(0);
        rig.tool->setBrushMode(kVXBrushModeIn);
        rig.tool->setSmartBrushEnabled(smart);
        rig.mouse(QEvent::MouseButtonPress, {190, 100});
        rig.mouse(QEvent::MouseMove, {190, 150});
        rig.mouse(QEvent::MouseButtonRelease, {190, 200});
        ASSERT_EQ(1, rig.undo.count());
        EXPECT_EQ(255, rig.at(170, 150));
        EXPECT_EQ(255, rig.at(199, 150));
        if (smart) {
            for (int x = 200; x < 220; ++x)
                EXPECT_EQ(0, rig.at(x, 150)) << x;
        } else {
            EXPECT_EQ(255, rig.at(210, 150));
        }
    }
}

namespace {

// Brush tips as the application keeps them: a folder per category.
class TipAssets : public KMFAssetMgr {
public:
    VXQtPath folder;
    void loadCollection(KMFAssetKind kind, KMFAssetCollection* collection) override {
        if (kind == KMFAssetKind::kBrushShapes) collection->loadFolder(folder, false, {"png"});
    }
};

class TipHost : public KMFHost {
public:
    KMFAssetMgr* assets = nullptr;
    KMFAssetMgr* assetMgr() override { return assets; }
};

} // namespace

TEST(MaskBrush, TheCustomTipIsOneOfTheBrushAssetsFoundByNameOnly) {
    QTemporaryDir tips;
    ASSERT_TRUE(QDir(tips.path()).mkpath("Grunge"));
    QImage spatter(24, 24, QImage::Format_ARGB32);
    spatter.fill(QColor(0, 0, 0, 255));
    ASSERT_TRUE(spatter.save(tips.filePath("Grunge/Spatter.png")));
    // A picture beside the collection's folder that a path could reach.
    QImage outside(8, 8, QImage::Format_ARGB32);
    outside.fill(Qt::red);
    ASSERT_TRUE(outside.save(tips.filePath("Outside.png")));
    TipAssets assets;
    assets.folder = VXQtPath(tips.path());

    struct Case {
        const char* what;
        bool user;
        const char* category;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"by file name", false, "Grunge", "Spatter.png", true},
        {"by display name", false, "Grunge", "Spatter", true},
        {"another category", false, "Stone", "Spatter.png", false},
        {"the user's tips", true, "Grunge", "Spatter.png", false},
        {"no name", false, "Grunge", "", false},
        {"up out of the folder", false, "Grunge", "../Outside.png", false},
        {"a path of its own", false, "Grunge", "/etc/passwd", false},
        {"a path with backslashes", false, "Grunge", "..\\Outside.png", false},
        {"the category's path joined", false, "", "Grunge/Spatter.png", false},
    };
    for (const Case& c : cases) {
        scalora_test::LogCapture log;
        const QImage image = SXBrushToolCtrlr2::getBrushImage(&assets, c.user, QString::fromUtf8(c.category),
                                                              QString::fromUtf8(c.name));
        EXPECT_EQ(c.found, !image.isNull()) << c.what;
        if (!c.found && *c.name) EXPECT_FALSE(log.entries().empty()) << c.what << ": not logged";
    }
    EXPECT_TRUE(SXBrushToolCtrlr2::getBrushImage(nullptr, false, "Grunge", "Spatter.png").isNull());
    EXPECT_EQ(0, assets.heldReferences(KMFAssetKind::kBrushShapes)) << "every collection given back";

    // The tool looks its tip up through its host at each change and shows
    // it inside the outline; clearing the name takes it away again.
    BrushRig<SXMaskBrushToolCtrlr2> rig;
    TipHost host;
    host.assets = &assets;
    rig.tool->SetHost(&host);
    rig.tool->setCustomBrushCategory("Grunge");
    EXPECT_TRUE(rig.tool->roundBrush()->brushImage().isNull());
    rig.tool->setCustomBrushName("Spatter.png");
    ASSERT_FALSE(rig.tool->brushImage().isNull());
    EXPECT_FALSE(rig.tool->roundBrush()->brushImage().isNull());
    const auto centreOfOutline = [&] {
        QImage canvas(kW, kH, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        rig.tool->roundBrush()->setPointer({200, 150}, true);
        QPainter painter(&canvas);
        rig.tool->roundBrush()->paintOverlay(painter, rig.controller);
        painter.end();
        return canvas.pixelColor(195, 145); // inside the ring, beside the mode mark
    };
    EXPECT_LT(centreOfOutline().lightness(), 200) << "the dark tip shows at half strength";
    rig.tool->setCustomBrushName(QString());
    EXPECT_TRUE(rig.tool->roundBrush()->brushImage().isNull());
    EXPECT_EQ(255, centreOfOutline().lightness());
    rig.tool->SetHost(nullptr);
}
