// The Transform pane's guides: the keystone, level and grid tools over an
// offscreen view of 200 x 100 points showing a 400 x 100 photo, fitted at
// 0.5 and drawn 200 x 50 in the middle (local rows 25 to 75).

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

#include "SXGridToolCtrlr.h"
#include "SXKeystoneToolCtrlr2.h"
#include "SXLevelToolCtrlr2.h"
#include "SXToolManager.h"
#include "sxsettings.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolControls.h"

namespace {

// The controller draws the photo at scale 0.5 with a top margin of 25, so a view point (x, y) is
// photo pixel (2x, 2(y - 25)); the tests take their expected numbers from that. The window owns
// the view as its child, while the manager is held by a plain pointer and given back through
// Release.
struct GuideFixture {
    QWidget window;
    VXCoreView* view = new VXCoreView(&window);
    VXCoreViewController controller;
    SXToolManager* manager = new SXToolManager;
    GuideFixture() {
        window.resize(200, 100);
        view->setGeometry(0, 0, 200, 100);
        controller.setView(view);
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::gray);
        controller.setImage(image);
        manager->Init(nullptr);
        // The tools are reached through the manager, so it gets the controller only once the view
        // and the image are in place.
        manager->SetViewController(&controller);
    }
    // The destructor body runs before the members are destroyed, so the view and the controller
    // still exist while the manager is released.
    ~GuideFixture() { manager->Release(); }
    // A failed cast is recorded, but the null pointer is still returned, because a fatal assertion
    // cannot be used in a function that returns a value. Callers therefore assert on the result
    // before they use it.
    template <typename T> T* tool(KMFPreviewerToolName code) {
        auto* t = dynamic_cast<T*>(manager->ToolForName(code));
        EXPECT_NE(nullptr, t);
        return t;
    }
};

// The buttons argument is the state after the event: a release reports no button held, a press or
// a move the left one. The same point serves as local and global position.
QMouseEvent guideMouse(QEvent::Type type, QPointF at) {
    return QMouseEvent(type, at, at, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                       Qt::NoModifier);
}

// The first point is pressed, each later one is a move, and the release repeats the last point. A
// single point thus makes a click without any move. The path must not be empty, since its last
// element is read unconditionally.
template <typename T> void guideDrag(T* tool, std::initializer_list<QPointF> path) {
    int i = 0;
    for (const QPointF& p : path) {
        QMouseEvent event = guideMouse(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove, p);
        tool->onMouse(&event);
        ++i;
    }
    QMouseEvent release = guideMouse(QEvent::MouseButtonRelease, *(path.end() - 1));
    tool->onMouse(&release);
}

} // namespace

// Lines in image pixels (y grows down): against the horizontal up to 30
// degrees, else against the vertical, at most 45; either drawing direction;
// a click without movement turns nothing.
TEST(LevelTool, AnglesAgainstBothReferences) {
    // A rise of 10 over 100 to the right gives atan(0.1) = 5.7106 degrees, positive although y
    // falls; the same lean to the right off the vertical is negative. The third row is the first
    // drawn backwards and must give the same angle.
    const struct {
        QPointF from, to;
        float angle;
    } rows[] = {
        {{0, 0}, {100, -10}, 5.7106f},    {{0, 0}, {100, 10}, -5.7106f},  {{100, -10}, {0, 0}, 5.7106f},
        {{0, 0}, {10, -100}, -5.7106f},   {{0, 0}, {-10, -100}, 5.7106f}, {{0, 0}, {100, 0}, 0.0f},
        {{0, 0}, {100, -83.91f}, -45.0f}, // 40 degrees: -50 against the vertical, clamped
        {{5, 5}, {5, 5}, 0.0f},
    };
    for (const auto& r : rows)
        EXPECT_NEAR(r.angle, SXLevelToolCtrlr2::levelAngle(r.from, r.to), 1e-3)
            << r.from.x() << "," << r.from.y() << " -> " << r.to.x() << "," << r.to.y();
}

TEST(LevelTool, ADragTellsTheLineInPhotoPixelsAndItsAngleAtTheRelease) {
    GuideFixture f;
    auto* level = f.tool<SXLevelToolCtrlr2>(kKMFPreviewerToolLevel2);
    ASSERT_NE(nullptr, level);
    QList<QPair<QPointF, QPointF>> lines;
    QList<float> angles;
    QObject::connect(level, &SXLevelToolCtrlr2::levelChanged, [&](QPointF a, QPointF b) {
        lines.append({a, b});
    });
    QObject::connect(level, &SXLevelToolCtrlr2::levelAngleChanged, [&](float& a) { angles.append(a); });
    // The events are sent one by one here, not through guideDrag, so that the state between press
    // and release can be checked.
    QMouseEvent press = guideMouse(QEvent::MouseButtonPress, QPointF(50, 50));
    level->onMouse(&press);
    EXPECT_TRUE(level->levelLayer()->lineActive());
    QMouseEvent move = guideMouse(QEvent::MouseMove, QPointF(150, 40));
    level->onMouse(&move);
    // The move alone must not report an angle; listeners get it once, at the release.
    EXPECT_TRUE(angles.isEmpty());
    QMouseEvent release = guideMouse(QEvent::MouseButtonRelease, QPointF(150, 40));
    level->onMouse(&release);
    EXPECT_FALSE(level->levelLayer()->lineActive());
    ASSERT_EQ(1, lines.size());
    // The press at (50, 50) is photo pixel (2 * 50, 2 * (50 - 25)) = (100, 50), and the release at
    // (150, 40) is (300, 30).
    EXPECT_NEAR(100, lines[0].first.x(), 1e-6);
    EXPECT_NEAR(50, lines[0].first.y(), 1e-6);
    EXPECT_NEAR(300, lines[0].second.x(), 1e-6);
    EXPECT_NEAR(30, lines[0].second.y(), 1e-6);
    ASSERT_EQ(1, angles.size());
    // In the photo the line rises 20 over 200, again atan(0.1).
    EXPECT_NEAR(5.7106, angles[0], 1e-3);
    // A click: both signals, angle 0.
    guideDrag(level, {QPointF(80, 60)});
    ASSERT_EQ(2, angles.size());
    EXPECT_EQ(0.0f, angles[1]);
}

TEST(KeystoneTool, CornersClampToThePhotoAndApplyWaitsForADefinedKeystone) {
    GuideFixture f;
    auto* keystone = f.tool<SXKeystoneToolCtrlr2>(kKMFPreviewerToolKeystone2);
    ASSERT_NE(nullptr, keystone);
    ASSERT_NE(nullptr, keystone->applyButton());
    EXPECT_EQ(QStringLiteral("Apply"), keystone->applyButton()->text());
    QList<QList<QPointF>> applied;
    QObject::connect(keystone, &SXKeystoneToolCtrlr2::keystoneApply,
                     [&](QPointF a, QPointF b, QPointF c, QPointF d) {
                         applied.append({a, b, c, d});
                     });
    // Selecting the tool makes it visible, but the button stays hidden until a keystone is
    // defined.
    f.manager->selectTool(kKMFPreviewerToolKeystone2, false);
    EXPECT_TRUE(keystone->IsVisible());
    EXPECT_TRUE(keystone->applyButton()->isHidden());
    // Apply before anything is placed tells nothing.
    keystone->onApplyButtonClicked();
    EXPECT_TRUE(applied.isEmpty());

    // A drag from no handle moves nothing.
    guideDrag(keystone, {QPointF(100, 50), QPointF(120, 60)});
    // The press at the middle of the view is far from all four corner handles, so the move that
    // follows has nothing to drag.
    EXPECT_FALSE(keystone->keystoneDefined());
    EXPECT_TRUE(keystone->applyButton()->isHidden());

    // The top-left handle (local 0, 25) dragged beyond the photo stops at
    // its edge; dragged inside it lands under the pointer.
    guideDrag(keystone, {QPointF(2, 26), QPointF(-30, 0)});
    VXCoreViewKeystoneLayer* layer = keystone->keystoneLayer();
    // The press is 2 right of and 1 below the handle, close enough to take it. The end (-30, 0)
    // would be photo pixel (-60, -50), which is clamped to (0, 0).
    EXPECT_EQ(QPointF(0, 0), layer->corner(VXCoreViewKeystoneLayer::kTopLeft));
    guideDrag(keystone, {QPointF(0, 25), QPointF(20, 30)});
    // View point (20, 30) is photo pixel (40, 10). The clamped corner is picked up again at its
    // own place, (0, 25) in the view.
    EXPECT_EQ(QPointF(40, 10), layer->corner(VXCoreViewKeystoneLayer::kTopLeft));
    // The corners not dragged took the photo's corners.
    EXPECT_EQ(QPointF(400, 100), layer->corner(VXCoreViewKeystoneLayer::kBottomRight));
    EXPECT_TRUE(keystone->keystoneDefined());
    EXPECT_FALSE(keystone->applyButton()->isHidden());

    keystone->onApplyButtonClicked();
    ASSERT_EQ(1, applied.size());
    // The signal's order is top left, top right, bottom left, bottom right: row by row, not round
    // the outline.
    EXPECT_EQ((QList<QPointF>{{40, 10}, {400, 0}, {0, 100}, {400, 100}}), applied[0]);
    // Applying uses up the keystone, so another drag or load has to define it again.
    EXPECT_FALSE(keystone->keystoneDefined());

    // Hidden: Apply tells nothing but still clears the flag.
    guideDrag(keystone, {QPointF(200, 75), QPointF(190, 70)});
    // Dragging the bottom-right handle, at (200, 75) in the view, is enough to define the keystone
    // once more.
    EXPECT_TRUE(keystone->keystoneDefined());
    keystone->SetEnabled(false);
    keystone->onApplyButtonClicked();
    // The count is still the one from the earlier Apply.
    EXPECT_EQ(1, applied.size());
    EXPECT_FALSE(keystone->keystoneDefined());
    keystone->SetEnabled(true);

    // After a reset every corner is unset again and Apply is hidden.
    keystone->ResetState();
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(VXCoreViewKeystoneLayer::isSet(layer->corner(VXCoreViewKeystoneLayer::Corner(c))));
    EXPECT_TRUE(keystone->applyButton()->isHidden());
}

// What the pane loads: corners of a photo without a keystone (zeros) load
// as unplaced and keep Apply hidden; a real keystone shows it.
TEST(KeystoneTool, LoadedCornersShowApplyOnlyWhenTheyDefineAKeystone) {
    GuideFixture f;
    auto* keystone = f.tool<SXKeystoneToolCtrlr2>(kKMFPreviewerToolKeystone2);
    ASSERT_NE(nullptr, keystone);
    f.manager->selectTool(kKMFPreviewerToolKeystone2, false);
    QList<QList<QPointF>> applied;
    QObject::connect(keystone, &SXKeystoneToolCtrlr2::keystoneApply,
                     [&](QPointF a, QPointF b, QPointF c, QPointF d) {
                         applied.append({a, b, c, d});
                     });
    const QPointF zero;
    // Four equal points enclose no area, so they cannot define a keystone.
    keystone->setKeystonePoints(zero, zero, zero, zero);
    EXPECT_FALSE(keystone->keystoneDefined());
    EXPECT_TRUE(keystone->applyButton()->isHidden());
    keystone->onApplyButtonClicked();
    EXPECT_TRUE(applied.isEmpty());
    // A crossed quadrilateral is no keystone either.
    keystone->setKeystonePoints({0, 0}, {400, 0}, {400, 100}, {0, 100});
    // The third argument is the bottom-left corner, so passing the corners round the outline swaps
    // the bottom two and makes the left and right sides cross.
    EXPECT_FALSE(keystone->keystoneDefined());
    keystone->setKeystonePoints({20, 5}, {380, 0}, {0, 100}, {400, 100});
    EXPECT_TRUE(keystone->keystoneDefined());
    EXPECT_FALSE(keystone->applyButton()->isHidden());
    // Return and keypad Enter apply.
    const QList<QShortcut*> keys = keystone->applyButton()->findChildren<QShortcut*>();
    // The shortcuts are looked up as children of the button, so they must be parented to it; the
    // checks below also expect Return before Enter.
    ASSERT_EQ(2, keys.size());
    EXPECT_EQ(QKeySequence(Qt::Key_Return), keys[0]->key());
    EXPECT_EQ(QKeySequence(Qt::Key_Enter), keys[1]->key());
    keystone->onApplyButtonClicked();
    // Neither the zeros nor the crossed corners got through, so this is the first entry.
    ASSERT_EQ(1, applied.size());
    EXPECT_EQ(QPointF(20, 5), applied[0][0]);
}

TEST(GridTool, NoLinesAtSpacingZeroAndFainterColoursAtRatioOne) {
    VXCoreFilterGridOverlay grid;
    grid.setGridRect(QRectF(10, 20, 200, 100));
    grid.setGridSpacing(0);
    EXPECT_TRUE(grid.columns().empty());
    grid.setGridSpacing(0.1f);
    // Spacing is a fraction of the rectangle's side: 0.1 of 200 is a step of 20, and ten gaps from
    // 10 to 210 need 11 lines, both edges included.
    ASSERT_EQ(11u, grid.columns().size());
    EXPECT_NEAR(10, grid.columns().front(), 1e-4);
    EXPECT_NEAR(210, grid.columns().back(), 1e-4);
    ASSERT_EQ(11u, grid.rows().size());
    // Rows use the height instead: 20 + 0.1 * 100 = 30.
    EXPECT_NEAR(30, grid.rows()[1], 1e-4);
    // Lines closer than a pixel are not drawn.
    grid.setGridRect(QRectF(0, 0, 50, 50));
    grid.setGridSpacing(0.01f);
    // 0.01 of 50 is a step of half a pixel, so the list stays empty.
    EXPECT_TRUE(grid.columns().empty());
    const struct {
        double ratio, grid, shadow;
    } rows[] = {{1.0, 0.25, 0.15}, {1.5, 0.5, 0.25}, {2.0, 0.5, 0.25}};
    for (const auto& r : rows) {
        EXPECT_NEAR(r.grid, VXCoreFilterGridOverlay::gridColorForRatio(r.ratio).alphaF(), 0.01) << r.ratio;
        EXPECT_NEAR(r.shadow, VXCoreFilterGridOverlay::shadowColorForRatio(r.ratio).alphaF(), 0.01)
            << r.ratio;
        // rgb() reports full opacity whatever the alpha, so this compares the colour alone: white
        // at every ratio, with only the alpha changing.
        EXPECT_EQ(QColor(Qt::white).rgb(), VXCoreFilterGridOverlay::gridColorForRatio(r.ratio).rgb());
    }
}

TEST(GridTool, SpacingIsAWholePercentInTheSettingsAndTheRectIsKept) {
    GuideFixture f;
    auto* grid = f.tool<SXGridToolCtrlr>(kKMFPreviewerToolGrid);
    ASSERT_NE(nullptr, grid);
    EXPECT_FALSE(grid->IsVisible());
    grid->setGridSpacing(0.057);
    // 5.7 percent is cut down to 5, not rounded to 6.
    EXPECT_NEAR(0.05, grid->gridSpacing(), 1e-6);
    // The setter also writes to the shared settings object, which is not part of the fixture.
    EXPECT_NEAR(0.05, SXSettings::sharedInstance()->transformBundleGridSpacing(), 1e-6);
    // Through the names the pane calls.
    double spacing = -1;
    // If the call by name failed, spacing would keep its -1 and the next check would catch it.
    QMetaObject::invokeMethod(grid, "gridSpacing", Qt::DirectConnection, Q_RETURN_ARG(double, spacing));
    EXPECT_NEAR(0.05, spacing, 1e-6);
    ASSERT_TRUE(QMetaObject::invokeMethod(grid, "setGridRect", Qt::DirectConnection,
                                          Q_ARG(QRectF, QRectF(0, 0, 400, 100))));
    // The rectangle is kept in photo pixels; only the overlay's filter turns it into view points.
    EXPECT_EQ(QRectF(0, 0, 400, 100), grid->gridRect());
    // Drawn over the photo as the view shows it (local 0, 25 to 200, 75).
    auto* overlay = qobject_cast<SXGridToolOverlay*>(grid->layer());
    ASSERT_NE(nullptr, overlay);
    const VXCoreFilterGridOverlay drawn = overlay->filter(f.controller);
    // The spacing of 0.05 set above gives 20 gaps and so 21 lines. In the view the columns are 10
    // apart and the rows 2.5, both wider than the one-pixel limit.
    ASSERT_EQ(21u, drawn.columns().size());
    EXPECT_NEAR(0, drawn.columns().front(), 1e-4);
    EXPECT_NEAR(200, drawn.columns().back(), 1e-4);
    EXPECT_NEAR(25, drawn.rows().front(), 1e-4);
    grid->setGridSpacing(0);
    // The filter is built anew from the tool's current spacing, so the change to zero shows at
    // once.
    EXPECT_TRUE(overlay->filter(f.controller).columns().empty());
}
