// The healing brush over an offscreen view and a one-layer document: a
// stroke heals a dark dot on a textured photo; its source and destination
// drag after the stroke, each one step that undo takes back; the newest of
// two overlapping strokes is hit first; delete; stamp differs from heal; a
// stroke beside the photo does nothing.
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "SXCursorChanger.h"
#include "SXHealingBrushToolCtrlr.h"
#include "StackTestSupport.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace healtest {

constexpr int kHealW = 200, kHealH = 150;
constexpr int kDotX = 100, kDotY = 75;

// Fine grain around a mid grey, a dark dot of radius 4 at the middle.
uint16_t grain(int32_t x, int32_t y, int32_t p) {
    if ((x - kDotX) * (x - kDotX) + (y - kDotY) * (y - kDotY) <= 16) return 5000;
    const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
    return uint16_t(30000 + int32_t(h % 4001u) - 2000);
}

struct HealRig {
    VXCoreView view;
    VXCoreViewController controller;
    SXCursorChanger changer{&view};
    PCStackDocCtrlrOwner doc{new PCStackDocCtrlr()};
    PCStackCtrlr* stack = nullptr;
    KMFUndoStack undo;
    SXHealingBrushToolCtrlr* tool = new SXHealingBrushToolCtrlr;

    HealRig() {
        view.resize(kHealW, kHealH);
        controller.setView(&view);
        QImage shown(kHealW, kHealH, QImage::Format_RGB32);
        shown.fill(Qt::gray);
        controller.setImage(shown);
        VXImageOwner image(stacktest::makeImage(kHealW, kHealH, 3, 0, grain));
        PCStackCtrlrOwner made(new PCStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(image.get());
        made.get()->loadImage(&params);
        made.get()->configure();
        stack = made.get();
        EXPECT_EQ(doc.get()->addLayer("only", stack), kVXNoErr);
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, kHealW, kHealH});
        doc.get()->setTargetLayer(doc.get()->layerAtIndex(0));
        EXPECT_EQ(kVXNoErr, tool->Init(&changer, nullptr, &controller));
        tool->setDocCtrlr(doc.get());
        tool->setStackCtrlr(stack);
        tool->setUndoStack(&undo);
        tool->setSize(16);
        tool->setFeather(0);
        tool->SetEnabled(true);
        tool->SetVisible(true);
        tool->OrderIn();
    }
    ~HealRig() {
        tool->setDocCtrlr(nullptr);
        tool->setStackCtrlr(nullptr);
        tool->Release();
    }
    void drag(QPointF from, QPointF to) {
        QMouseEvent press(QEvent::MouseButtonPress, from, from, from, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        tool->layer()->mouseEvent(&press);
        QMouseEvent move(QEvent::MouseMove, to, to, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        tool->layer()->mouseEvent(&move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, to, to, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        tool->layer()->mouseEvent(&release);
    }
    void click(QPointF at) { drag(at, at); }
    // What every render starts from: the photo with its heal strokes.
    VXImageRef rendered() const {
        mRendered.reset();
        stack->createRenderPixels(mRendered.out());
        return mRendered.get();
    }
    uint16_t at(int x, int y, int p = 0) const { return stacktest::sampleAt(rendered(), x, y, p); }
    // The mean of plane 0 within radius r of (cx, cy).
    double mean(int cx, int cy, int r) const {
        double sum = 0;
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                    sum += at(x, y);
                    ++n;
                }
        return sum / n;
    }
    double spread(int cx, int cy, int r) const {
        const double m = mean(cx, cy, r);
        double sum = 0;
        int n = 0;
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                    sum += (at(x, y) - m) * (at(x, y) - m);
                    ++n;
                }
        return std::sqrt(sum / n);
    }
    std::vector<uint16_t> pixels() const { return stacktest::samples(rendered()); }
    mutable VXImageOwner mRendered;
};

} // namespace healtest

using namespace healtest;

TEST(HealingTool, AStrokeHealsTheDotAndKeepsTheGrain) {
    HealRig r;
    const double background = r.spread(40, 40, 4);
    r.click({kDotX + 0.5, kDotY + 0.5});
    ASSERT_EQ(1u, r.tool->strokes().size());
    ASSERT_EQ(1, r.undo.count());
    EXPECT_NEAR(30000, r.mean(kDotX, kDotY, 3), 1500);
    EXPECT_GT(r.spread(kDotX, kDotY, 4), background / 3);
    const SXHealStroke s = r.tool->strokes()[0];
    // The source lies clear of the destination.
    EXPECT_GT(std::hypot(s.dx, s.dy), 8.0);
    // Both ends are hit; beside them nothing.
    EXPECT_EQ(SXHealingBrushToolCtrlr::kDestination, r.tool->hitTest({kDotX, kDotY}).part);
    EXPECT_EQ(SXHealingBrushToolCtrlr::kSource,
              r.tool->hitTest({kDotX + s.dx + 0.0, kDotY + s.dy + 0.0}).part);
    EXPECT_EQ(-1, r.tool->hitTest({5, 5}).index);
    r.undo.undo();
    EXPECT_TRUE(r.tool->strokes().empty());
    EXPECT_EQ(5000, r.at(kDotX, kDotY));
    r.undo.redo();
    EXPECT_EQ(1u, r.tool->strokes().size());
    EXPECT_NEAR(30000, r.mean(kDotX, kDotY, 3), 1500);
}

TEST(HealingTool, DraggedEndsMoveByThePointersMovementEachOneStep) {
    HealRig r;
    r.click({kDotX + 0.5, kDotY + 0.5});
    ASSERT_EQ(1u, r.tool->strokes().size());
    const std::vector<uint16_t> healed = r.pixels();
    const SXHealStroke first = r.tool->strokes()[0];
    // The source dragged 12 pixels down: the destination stays, healed from
    // the new place.
    const QPointF source(kDotX + first.dx + 0.5, kDotY + first.dy + 0.5);
    r.drag(source, source + QPointF(0, 12));
    ASSERT_EQ(2, r.undo.count());
    EXPECT_EQ(first.dx, r.tool->strokes()[0].dx);
    EXPECT_EQ(first.dy + 12, r.tool->strokes()[0].dy);
    EXPECT_EQ(first.border.dabs()[0].x, r.tool->strokes()[0].border.dabs()[0].x);
    EXPECT_NE(healed, r.pixels());
    EXPECT_NEAR(30000, r.mean(kDotX, kDotY, 3), 1500);
    // The destination dragged away: the dot is back, the source stays.
    r.drag({kDotX + 0.5, kDotY + 0.5}, {kDotX - 30 + 0.5, kDotY + 0.5});
    ASSERT_EQ(3, r.undo.count());
    EXPECT_EQ(5000, r.at(kDotX, kDotY));
    EXPECT_EQ(first.border.dabs()[0].x - 30, r.tool->strokes()[0].border.dabs()[0].x);
    EXPECT_EQ(first.dx + 30, r.tool->strokes()[0].dx);
    // Undo takes each move back exactly.
    r.undo.undo();
    EXPECT_NEAR(30000, r.mean(kDotX, kDotY, 3), 1500);
    r.undo.undo();
    EXPECT_EQ(healed, r.pixels());
    EXPECT_EQ(first.dy, r.tool->strokes()[0].dy);
}

// The heal mode is the module's: kept in its settings store, so a tool made
// later (the next start) paints in it. Every step is named after the
// stroke's mode: the stroke itself, then each change of it.
TEST(HealingTool, TheModeIsKeptInTheModuleSettingsAndNamesEveryStep) {
    const struct {
        int mode;
        const char *stroke, *change;
    } cases[] = {
        {0, "Healing Stroke", "Healing Stroke Change"},
        {1, "Healing Stamp Stroke", "Healing Stamp Change"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("module.ini"));
        {
            KMFSettings settings(file, QSettings::IniFormat);
            HealRig first;
            first.tool->setModuleSettings(&settings);
            EXPECT_EQ(0, first.tool->healMode()); // nothing stored yet
            first.tool->setHealMode(c.mode);
            ASSERT_EQ(kVXNoErr, settings.syncStore());
        }
        KMFSettings settings(file, QSettings::IniFormat);
        EXPECT_EQ(c.mode, settings.value(QStringLiteral("HealingBrushMode")).toInt());
        HealRig r;
        r.tool->setModuleSettings(&settings);
        EXPECT_EQ(c.mode, r.tool->healMode());
        r.click({kDotX + 0.5, kDotY + 0.5});
        ASSERT_EQ(1u, r.tool->strokes().size());
        EXPECT_EQ(c.mode, r.tool->strokes()[0].mode);
        EXPECT_EQ(c.stroke, r.undo.undoText());
        const SXHealStroke made = r.tool->strokes()[0];
        const QPointF source(kDotX + made.dx + 0.5, kDotY + made.dy + 0.5);
        r.drag(source, source + QPointF(0, 12));
        ASSERT_EQ(2, r.undo.count());
        EXPECT_EQ(c.change, r.undo.undoText());
        r.tool->setHealOpacity(50);
        ASSERT_EQ(3, r.undo.count());
        EXPECT_EQ(c.change, r.undo.undoText());
        // A stroke keeps the mode it was made in.
        r.tool->setHealMode(1 - c.mode);
        r.tool->setHealFeather(60);
        EXPECT_EQ(c.change, r.undo.undoText());
    }
}

// The bar's opacity and feather retune the selected stroke, each one step
// that undo takes back to the same pixels.
TEST(HealingTool, TheBarRetunesTheSelectedStrokeEachOneStep) {
    HealRig r;
    r.click({kDotX + 0.5, kDotY + 0.5});
    ASSERT_EQ(0, r.tool->selectedIndex());
    const std::vector<uint16_t> healed = r.pixels();
    r.tool->setHealOpacity(40);
    ASSERT_EQ(2, r.undo.count());
    EXPECT_NEAR(0.4, r.tool->strokes()[0].opacity, 1e-6);
    // Less of the source: the dot shows through.
    EXPECT_LT(r.mean(kDotX, kDotY, 2), 25000);
    r.tool->setHealFeather(80);
    ASSERT_EQ(3, r.undo.count());
    EXPECT_NEAR(0.8, r.tool->strokes()[0].border.dabs()[0].feather, 1e-6);
    r.undo.undo();
    EXPECT_NEAR(0.0, r.tool->strokes()[0].border.dabs()[0].feather, 1e-6);
    r.undo.undo();
    EXPECT_EQ(healed, r.pixels());
}

// While the bar's opacity and feather sliders are dragged the selected
// stroke follows them in the pixels, without a step; the release is the
// one step, and its undo goes back to the stroke as it was before the
// drag.
TEST(HealingTool, TheSelectedStrokeFollowsTheSlidersWhileTheyAreDragged) {
    HealRig r;
    r.click({kDotX + 0.5, kDotY + 0.5});
    ASSERT_EQ(0, r.tool->selectedIndex());
    const std::vector<uint16_t> healed = r.pixels();
    const int steps = r.undo.count();
    for (int v : {80, 60, 40}) {
        r.tool->setHealOpacityChanging(v);
        EXPECT_NEAR(v / 100.0, r.tool->strokes()[0].opacity, 1e-6) << v;
        EXPECT_EQ(steps, r.undo.count()) << "no step while dragging";
    }
    EXPECT_LT(r.mean(kDotX, kDotY, 2), 25000) << "the view follows the drag";
    r.tool->setHealOpacity(40);
    ASSERT_EQ(steps + 1, r.undo.count());
    EXPECT_NEAR(0.4, r.tool->strokes()[0].opacity, 1e-6);
    r.tool->setHealFeatherChanging(70);
    EXPECT_NEAR(0.7, r.tool->strokes()[0].border.dabs()[0].feather, 1e-6);
    EXPECT_EQ(steps + 1, r.undo.count());
    r.tool->setHealFeather(70);
    ASSERT_EQ(steps + 2, r.undo.count());
    r.undo.undo();
    EXPECT_NEAR(0.0, r.tool->strokes()[0].border.dabs()[0].feather, 1e-6);
    r.undo.undo();
    EXPECT_NEAR(1.0, r.tool->strokes()[0].opacity, 1e-6);
    EXPECT_EQ(healed, r.pixels());
}

TEST(HealingTool, TheNewestOfOverlappingStrokesWinsAndDeleteHealsTheRestAgain) {
    HealRig r;
    r.click({kDotX + 0.5, kDotY + 0.5});
    // A press on a stroke's end selects it: the second starts beside the
    // first and overlaps it.
    ASSERT_EQ(-1, r.tool->hitTest({kDotX + 12.5, kDotY + 0.5}).index);
    r.click({kDotX + 12.5, kDotY + 0.5});
    ASSERT_EQ(2u, r.tool->strokes().size());
    const SXHealingBrushToolCtrlr::Hit hit = r.tool->hitTest({kDotX + 6, kDotY});
    EXPECT_EQ(1, hit.index);
    EXPECT_EQ(SXHealingBrushToolCtrlr::kDestination, hit.part);
    // The older one selected and deleted: the newer one alone is healed
    // again over the photo; one step.
    r.click({kDotX - 6.5, kDotY + 0.5});
    ASSERT_EQ(0, r.tool->selectedIndex());
    const int steps = r.undo.count();
    r.tool->deleteHeal();
    ASSERT_EQ(1u, r.tool->strokes().size());
    EXPECT_EQ(steps + 1, r.undo.count());
    // The left part of the dot, outside the newer stroke, is dark again.
    EXPECT_EQ(5000, r.at(kDotX - 3, kDotY));
    r.undo.undo();
    EXPECT_EQ(2u, r.tool->strokes().size());
    EXPECT_NE(5000, r.at(kDotX - 3, kDotY));
}

TEST(HealingTool, StampDiffersFromHealAndAStrokeBesideThePhotoDoesNothing) {
    std::vector<uint16_t> results[2];
    for (int mode : {0, 1}) {
        HealRig r;
        r.tool->setHealMode(mode);
        r.click({kDotX + 0.5, kDotY + 0.5});
        ASSERT_EQ(1u, r.tool->strokes().size()) << mode;
        EXPECT_NEAR(30000, r.mean(kDotX, kDotY, 2), 2500) << mode;
        results[mode] = r.pixels();
    }
    EXPECT_NE(results[0], results[1]);
    HealRig r;
    r.click({-60, -60});
    EXPECT_TRUE(r.tool->strokes().empty());
    EXPECT_EQ(0, r.undo.count());
}

// What the user sees of a stroke: its destination's outline in the view
// (light, on the grey photo) once it is made.
TEST(HealingTool, TheViewShowsTheStrokesOutline) {
    HealRig r;
    auto lightAbove = [&](const QImage& shown) {
        // The brush is 16 points across: the outline passes 8 above the dot.
        for (int y = kDotY - 11; y <= kDotY - 5; ++y)
            for (int x = kDotX - 2; x <= kDotX + 2; ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (std::min({c.red(), c.green(), c.blue()}) > 215) return true;
            }
        return false;
    };
    r.tool->layer()->setVisible(true);
    EXPECT_FALSE(lightAbove(r.view.grab().toImage()));
    r.click({kDotX + 0.5, kDotY + 0.5});
    ASSERT_EQ(1u, r.tool->strokes().size());
    EXPECT_TRUE(lightAbove(r.view.grab().toImage()));
}

// The handles: the selected stroke's red destination and green source
// squares, another stroke's grey one (gone when only the selected stroke is
// shown); a press in a square beyond the stroke's edge still takes it.
TEST(HealingTool, TheStrokesHandlesShowWhichIsSelectedAndTakeAPress) {
    HealRig r;
    r.tool->layer()->setVisible(true);
    auto colourAt = [&](QPointF p) { return r.view.grab().toImage().pixelColor(p.toPoint()); };
    auto isRed = [](QColor c) { return c.red() > 100 && c.green() < 40 && c.blue() < 40; };
    auto isGreen = [](QColor c) { return c.green() > 100 && c.red() < 40 && c.blue() < 40; };
    auto isGrey = [](QColor c) {
        return std::abs(c.red() - 128) < 8 && c.red() == c.green() && c.green() == c.blue();
    };
    r.click({kDotX + 0.5, kDotY + 0.5});
    ASSERT_EQ(0, r.tool->selectedIndex());
    ASSERT_TRUE(r.tool->strokes()[0].hasSource());
    const QPointF edge(-(SXHealingBrushToolCtrlr::kHandleSide / 2 - 3),
                       0); // between core and edge, off the outline
    const QPointF t0 = r.tool->handlePoint(0, SXHealingBrushToolCtrlr::kDestination);
    EXPECT_TRUE(isRed(colourAt(t0 + edge))) << colourAt(t0 + edge).name().toStdString();
    const QPointF s0 = r.tool->handlePoint(0, SXHealingBrushToolCtrlr::kSource);
    EXPECT_TRUE(isGreen(colourAt(s0 + edge))) << colourAt(s0 + edge).name().toStdString();
    EXPECT_LT(colourAt(t0 + QPointF(-3, 0)).lightness(), 60); // the black core
    // A second stroke selected: the first shows its grey square.
    r.click({30.5, 30.5});
    ASSERT_EQ(1, r.tool->selectedIndex());
    EXPECT_TRUE(isGrey(colourAt(t0 + edge))) << colourAt(t0 + edge).name().toStdString();
    r.tool->setOverlaySelected(true);
    EXPECT_FALSE(isGrey(colourAt(t0 + edge)));
    r.tool->setOverlaySelected(false);
    // The square's corner lies beyond the brush's edge (radius 8).
    const QPointF corner = t0 + QPointF(-7, 7);
    EXPECT_EQ(-1, r.tool->hitTest(corner).index);
    r.click(corner);
    EXPECT_EQ(0, r.tool->selectedIndex());
}

// A brush too wide for any patch clear of the stroke on the photo (the
// default brush over a small photo) still heals, from the stroke's edge,
// one step, with no source to show or drag; over the whole photo the
// stroke changes nothing and the user is told why.
TEST(HealingTool, AStrokeTooWideForASourceHealsFromItsEdgeAndOneOverThePhotoSaysWhy) {
    struct Case {
        int size;
        bool healed;
    } cases[] = {{110, true}, {600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        HealRig r;
        QStringList told;
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
            told << request.text;
            return int(QMessageBox::Ok);
        });
        r.tool->setSize(c.size);
        const std::vector<uint16_t> before = r.pixels();
        r.click({kDotX + 0.5, kDotY + 0.5});
        TessolDialogSeam::setResponder({});
        if (!c.healed) {
            EXPECT_TRUE(r.tool->strokes().empty());
            EXPECT_EQ(0, r.undo.count());
            EXPECT_EQ(before, r.pixels());
            ASSERT_EQ(1, told.size());
            EXPECT_TRUE(told[0].contains("smaller")) << told[0].toStdString();
            continue;
        }
        EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        ASSERT_EQ(1u, r.tool->strokes().size());
        EXPECT_EQ(1, r.undo.count());
        EXPECT_FALSE(r.tool->strokes()[0].hasSource());
        EXPECT_NEAR(30000, r.mean(kDotX, kDotY, 3), 1500);
        EXPECT_EQ(SXHealingBrushToolCtrlr::kDestination, r.tool->hitTest({kDotX, kDotY}).part);
        r.undo.undo();
        EXPECT_EQ(before, r.pixels());
    }
}
