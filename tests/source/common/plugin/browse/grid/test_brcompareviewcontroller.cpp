// The compare view controller over an offscreen core view, with photos
// built from the fixture JPEG and from large JPEGs written at test time:
// the layout for one to fifteen photos, click zoom about the point and back,
// drag pan, Space, the wheel's limits, the lock with Shift, sync, zooms
// kept when a photo leaves, and the animated zooms' stand-in images.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcompareviewcontroller.h"
#include "brcompareviewitem.h"
#include "brcompareviewitems.h"
#include "brcompareviewloadcmd.h"
#include "brcompareviewowner.h"
#include "brcompareviewsmoothzoomlayer.h"
#include "exposed_photo.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "file_fixture.h"

namespace {

// A controller over the photo at path (null when it cannot be read).
VXCoreStackDocCtrlr* controllerFor(const QString& path) {
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &doc)) return nullptr;
    auto* job = new BRCompareViewLoadCmdJob();
    job->setDocument(doc);
    VXDocRelease(doc);
    VXCoreStackDocCtrlr* ctrlr = nullptr;
    if (job->buildController() == kVXNoErr) {
        ctrlr = job->stackController();
        ctrlr->AddRef();
    }
    job->Release();
    return ctrlr;
}

struct Owner : BRCompareViewOwner {
    void onZoomChanged(float m) override { lastZoom = m; }
    void updateTitle() override { ++titles; }
    void onMouseRelease(QMouseEvent*) override { ++releases; }
    void onMouseDoubleClick(QMouseEvent*) override { ++doubleClicks; }
    void onKeyPress(QKeyEvent* e) override { keys << e->key(); }
    bool lockPanZoomSetting() const override { return lock; }
    void setLockPanZoomSetting(bool on) override { lock = on; }
    float lastZoom = -1;
    int titles = 0, releases = 0, doubleClicks = 0;
    QList<int> keys;
    bool lock = false;
};

class CompareView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cat = controllerFor(testfiles::imageFixture("cat.jpg"));
        dir = new QTemporaryDir();
        // A large photo, written now: the fixtures stay small.
        const QString big = dir->filePath("big.jpg");
        ASSERT_TRUE(benchphoto::writeJpeg(big, 4000, 3000));
        large = controllerFor(big);
    }
    static void TearDownTestSuite() {
        if (cat) cat->Release();
        if (large) large->Release();
        delete dir;
    }
    void SetUp() override {
        ASSERT_TRUE(cat && large);
        view = std::make_unique<VXCoreView>();
        view->resize(1600, 900);
        controller = std::make_unique<BRCompareViewController>(&owner, &lockBox, &syncButton);
        controller->setView(view.get());
        controller->activate();
    }
    void TearDown() override {
        controller.reset();
        view.reset();
        if (items) items->Release();
    }
    // n photos (alternating the two), the one at current current.
    void show(int n, int current, const QList<int>& keep = {}) {
        if (items) items->Release();
        items = new BRCompareViewItems();
        int p = 0;
        for (int i = 0; i < n; ++i) {
            if (!keep.isEmpty() && !keep.contains(i)) continue;
            auto* item = new BRCompareViewItem();
            item->key = VXExploreKey(QStringLiteral("p%1").arg(i), 0, 2);
            item->position = p++;
            item->setStackController(i % 2 ? large : cat);
            items->insertItem(item);
            item->Release();
        }
        items->setCurrentKey(VXExploreKey(QStringLiteral("p%1").arg(current), 0, 2));
        controller->setItems(items);
    }
    QPointF centerOf(int index) const { return controller->layerFrame(index).center(); }
    void click(const QPointF& at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        controller->mousePressEvent(&press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
        controller->mouseReleaseEvent(&release);
        finishZooms();
    }
    // Runs the zoom animations to their end, tick by tick; the ticks taken.
    int finishZooms() {
        int ticks = 0;
        while (controller->isZoomAnimating() && ticks < 100) {
            controller->onZoomToMagAnimate();
            ++ticks;
        }
        return ticks;
    }
    void key(QEvent::Type type, int k, bool repeat = false) {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), repeat);
        type == QEvent::KeyPress ? controller->keyPressEvent(&e) : controller->keyReleaseEvent(&e);
    }
    void wheel(int delta, int times) {
        for (int i = 0; i < times; ++i) {
            QWheelEvent e(centerOf(0), view->mapToGlobal(centerOf(0).toPoint()), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            controller->wheelEvent(&e);
        }
    }

    static inline VXCoreStackDocCtrlr* cat = nullptr;
    static inline VXCoreStackDocCtrlr* large = nullptr;
    static inline QTemporaryDir* dir = nullptr;
    Owner owner;
    QCheckBox lockBox;
    QPushButton syncButton;
    std::unique_ptr<VXCoreView> view;
    std::unique_ptr<BRCompareViewController> controller;
    BRCompareViewItems* items = nullptr;
};

TEST(CompareGrid, RowsAndColumns) {
    struct Row {
        int n;
        double w, h;
        int rows, columns;
    } rows[] = {
        {1, 1600, 900, 1, 1},   {2, 1600, 900, 1, 2}, {3, 1200, 900, 2, 2}, {5, 1600, 900, 2, 3},
        {15, 1920, 1080, 3, 5}, {2, 900, 1600, 2, 1}, {7, 1600, 900, 2, 4}, {0, 1600, 900, 1, 1},
    };
    for (const Row& row : rows) {
        int r = 0, c = 0;
        BRCompareViewController::gridFor(row.n, row.w, row.h, &r, &c);
        EXPECT_EQ(r, row.rows) << row.n << " in " << row.w << "x" << row.h;
        EXPECT_EQ(c, row.columns) << row.n << " in " << row.w << "x" << row.h;
    }
    EXPECT_EQ(BRCompareViewController::cellFrame(4, 2, 3, 1500, 900, 2.0), QRectF(510, 460, 480, 430));
}

TEST_F(CompareView, LaysOutOneToFifteenPhotosAndDrawsEach) {
    for (int n : {1, 3, 5, 15}) {
        SCOPED_TRACE(n);
        show(n, 0);
        ASSERT_EQ(controller->layerCount(), n);
        EXPECT_GE(controller->rows() * controller->columns(), n);
        for (int i = 0; i < n; ++i) {
            const QImage image = controller->renderedImage(i);
            ASSERT_FALSE(image.isNull()) << i;
            EXPECT_EQ(image.offset(), controller->layerFrame(i).toAlignedRect().topLeft());
            // A photo in its cell: the cell's centre shows the photo.
            const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
            EXPECT_GT(middle.alpha(), 0) << i;
        }
        // A click position maps back to its cell.
        EXPECT_EQ(controller->itemIndexAt(centerOf(n - 1)), n - 1);
    }
    EXPECT_EQ(controller->itemIndexAt(QPointF(0, 10)), -1);
    // A sixteenth photo is not laid out.
    show(16, 0);
    EXPECT_EQ(controller->layerCount(), BRCompareViewController::kMaxPhotos);
}

TEST_F(CompareView, ClickZoomsAboutThePointAndBackDragPans) {
    show(2, 1);
    const float fit = controller->layerFitMagnification(1);
    ASSERT_LT(fit, 0.5f);
    const QRectF frame = controller->layerFrame(1);
    const QPointF at(frame.left() + frame.width() * 0.25, frame.center().y());
    click(at);
    const auto* model = controller->modelAt(1);
    EXPECT_EQ(model->zoomState, 1);
    EXPECT_FLOAT_EQ(controller->layerMagnification(1), 0.5f);
    EXPECT_LT(model->center.x(), 0.5); // the left part of the photo came into view
    EXPECT_FLOAT_EQ(owner.lastZoom, 0.5f);
    EXPECT_EQ(owner.titles, 1);
    // Only the current photo zoomed (lock off).
    EXPECT_EQ(controller->modelAt(0)->magnification, 0.0f);

    // A drag shorter than the start distance does not pan.
    const QPointF before = model->center;
    QMouseEvent press(QEvent::MouseButtonPress, frame.center(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    controller->mousePressEvent(&press);
    QMouseEvent small(QEvent::MouseMove, frame.center() + QPointF(1, 0), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    controller->mouseMoveEvent(&small);
    EXPECT_EQ(model->center, before);
    QMouseEvent move(QEvent::MouseMove, frame.center() + QPointF(60, 0), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    controller->mouseMoveEvent(&move);
    EXPECT_EQ(model->zoomState, 2);
    EXPECT_LT(model->center.x(), before.x()); // dragged right: the view moves left over the photo
    QMouseEvent release(QEvent::MouseButtonRelease, frame.center() + QPointF(60, 0), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    controller->mouseReleaseEvent(&release);
    EXPECT_EQ(model->zoomState, 1);

    click(frame.center());
    EXPECT_EQ(model->zoomState, 0);
    EXPECT_EQ(model->magnification, 0.0f);
    EXPECT_EQ(model->center, QPointF(0.5, 0.5));

    // A click on another photo is the owner's (it changes the current photo).
    click(centerOf(0));
    EXPECT_EQ(owner.releases, 1);
}

TEST_F(CompareView, SpaceTapsAndHoldsWheelLimitsLockShiftAndSync) {
    show(3, 0);
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_FLOAT_EQ(controller->layerMagnification(0), 0.5f); // a tap keeps it
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(controller->modelAt(0)->magnification, 0.0f);
    // Held: the other zoom only while down.
    key(QEvent::KeyPress, Qt::Key_Space);
    key(QEvent::KeyPress, Qt::Key_Space, true);
    EXPECT_FLOAT_EQ(controller->layerMagnification(0), 0.5f);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(controller->modelAt(0)->magnification, 0.0f);
    EXPECT_TRUE(owner.keys.isEmpty()); // Space is never passed on
    key(QEvent::KeyPress, Qt::Key_Left);
    EXPECT_EQ(owner.keys, QList<int>{Qt::Key_Left});

    wheel(120, 200);
    EXPECT_FLOAT_EQ(controller->layerMagnification(0), BRCompareViewController::kMaxWheelZoom);
    wheel(-120, 400);
    const float low = std::min(controller->layerFitMagnification(0), 0.25f);
    EXPECT_FLOAT_EQ(controller->layerMagnification(0), low);
    EXPECT_EQ(controller->modelAt(1)->magnification, 0.0f);

    // Shift with the lock off: every photo.
    click(centerOf(0), Qt::ShiftModifier);
    click(centerOf(0), Qt::ShiftModifier);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(controller->modelAt(i)->magnification, 0.0f) << i;
    click(centerOf(0), Qt::ShiftModifier);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(controller->layerMagnification(i), 0.5f) << i;
    controller->zoomFit(false);
    EXPECT_FLOAT_EQ(controller->layerMagnification(1), 0.5f); // lock off: the current one only
    // Lock on: all; Shift then takes it back to the current photo alone.
    lockBox.click();
    EXPECT_TRUE(owner.lock);
    controller->zoomFit(false);
    EXPECT_EQ(controller->modelAt(1)->magnification, 0.0f);
    click(centerOf(0), Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(controller->layerMagnification(0), 0.5f);
    EXPECT_EQ(controller->modelAt(2)->magnification, 0.0f);

    syncButton.click();
    for (int i = 1; i < 3; ++i) {
        EXPECT_FLOAT_EQ(controller->layerMagnification(i), 0.5f) << i;
        EXPECT_EQ(controller->modelAt(i)->center, controller->modelAt(0)->center) << i;
        EXPECT_EQ(controller->modelAt(i)->zoomState, 1) << i;
    }
}

TEST_F(CompareView, RemovedPhotoRelaysTheOthersWhichKeepTheirZoom) {
    show(5, 3);
    EXPECT_EQ(controller->rows(), 2);
    EXPECT_EQ(controller->columns(), 3);
    controller->setZoomMag(1.0f, false);
    const QPointF center = controller->modelForKey(VXExploreKey("p3", 0, 2))->center;
    show(5, 3, {0, 1, 3}); // p2 and p4 leave
    ASSERT_EQ(controller->layerCount(), 3);
    EXPECT_EQ(controller->rows() * controller->columns() >= 3, true);
    const auto* model = controller->modelForKey(VXExploreKey("p3", 0, 2));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->index, 2);
    EXPECT_FLOAT_EQ(model->magnification, 1.0f);
    EXPECT_EQ(model->center, center);
    EXPECT_EQ(controller->modelForKey(VXExploreKey("p2", 0, 2)), nullptr);
    // Nothing left: nothing laid out, nothing drawn.
    controller->setItems(nullptr);
    EXPECT_EQ(controller->layerCount(), 0);
    EXPECT_EQ(controller->itemIndexAt(QPointF(10, 10)), -1);
}

TEST_F(CompareView, OverlaysClippingWins) {
    show(1, 0);
    const QImage plain = controller->renderedImage(0);
    controller->setClippingMask(true);
    controller->setFocusPeakingMask(true);
    controller->updateMasks();
    const QImage clipped = controller->renderedImage(0);
    controller->setFocusPeakingMask(false);
    controller->updateMasks();
    EXPECT_EQ(controller->renderedImage(0), clipped);
    controller->setClippingMask(false);
    controller->updateMasks();
    EXPECT_EQ(controller->renderedImage(0), plain);
}

// The large photo is a gradient: red grows with x and green with y, so a
// pixel's red and green tell which place of the photo it shows.
bool samePhotoPlace(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance;
}

TEST_F(CompareView, AnimatedClickZoomScalesAStandInAndRendersOnceAtTheEnd) {
    show(2, 1);
    const QRectF frame = controller->layerFrame(1);
    const QPoint cell = frame.toAlignedRect().topLeft();
    const QPointF at(frame.left() + frame.width() * 0.3, frame.top() + frame.height() * 0.4);
    const QImage fitted = controller->renderedImage(1);
    const QRgb underPointer = fitted.pixel((at - cell).toPoint());
    const int renders = controller->renderCount();

    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    controller->mousePressEvent(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    controller->mouseReleaseEvent(&release);
    BRCompareViewSmoothZoomLayer* sublayer = controller->smoothZoomLayer(1, false);
    ASSERT_TRUE(sublayer);
    EXPECT_TRUE(sublayer->isZooming());
    EXPECT_TRUE(sublayer->visible());
    EXPECT_TRUE(controller->isZoomAnimating());
    EXPECT_TRUE(controller->coreViewController()->isSmoothZooming());
    EXPECT_FALSE(controller->coreViewController()->allowSleep());
    EXPECT_EQ(controller->modelAt(1)->magnification, 0.0f); // applied only at the end

    // Six ticks of change, each shown by scaling what the layer drew.
    QImage standIn;
    float previous = sublayer->currentMagnification();
    for (int tick = 0; tick < 6; ++tick) {
        controller->onZoomToMagAnimate();
        EXPECT_GT(sublayer->currentMagnification(), previous) << tick;
        previous = sublayer->currentMagnification();
        sublayer->onUpdateOverlayImage(controller->renderedImage(1));
        standIn = sublayer->overlayImage();
        ASSERT_EQ(standIn.size(), fitted.size());
        // The clicked place of the photo stays under the pointer.
        EXPECT_TRUE(samePhotoPlace(standIn.pixel((at - cell).toPoint()), underPointer, 3)) << tick;
    }
    EXPECT_NEAR(sublayer->currentMagnification(), 0.5f, 1e-4);
    EXPECT_EQ(controller->renderCount(), renders);
    EXPECT_EQ(sublayer->captureCount(), 0); // zooming in needs no capture

    controller->onZoomToMagAnimate(); // the seventh ends it
    EXPECT_FALSE(controller->isZoomAnimating());
    EXPECT_FALSE(sublayer->visible());
    EXPECT_FALSE(controller->coreViewController()->isSmoothZooming());
    EXPECT_TRUE(controller->coreViewController()->allowSleep());
    EXPECT_EQ(controller->renderCount(), renders + 1);
    EXPECT_FLOAT_EQ(controller->modelAt(1)->magnification, 0.5f);
    EXPECT_EQ(controller->modelAt(1)->zoomState, 1);
    // The last stand-in shows the photo where the final render does.
    const QImage final = controller->renderedImage(1);
    for (double fx : {0.15, 0.5, 0.85})
        for (double fy : {0.15, 0.5, 0.85}) {
            const QPoint p(int(final.width() * fx), int(final.height() * fy));
            EXPECT_TRUE(samePhotoPlace(standIn.pixel(p), final.pixel(p), 3)) << fx << "," << fy;
        }

    // Back to fit: below the start the stand-in is one capture of the photo,
    // scaled, over the background.
    click(at);
    EXPECT_EQ(controller->modelAt(1)->magnification, 0.0f);
    EXPECT_EQ(controller->modelAt(1)->center, QPointF(0.5, 0.5));
    EXPECT_EQ(controller->modelAt(1)->zoomState, 0);
}

TEST_F(CompareView, ZoomingOutCapturesThePhotoOncePerZoom) {
    show(2, 1);
    controller->setZoomMag(1.0f, false);
    controller->zoomFit(true);
    BRCompareViewSmoothZoomLayer* sublayer = controller->smoothZoomLayer(1, false);
    ASSERT_TRUE(sublayer && sublayer->isZooming());
    QImage standIn;
    for (int tick = 0; tick < 6; ++tick) {
        controller->onZoomToMagAnimate();
        sublayer->onUpdateOverlayImage(controller->renderedImage(1));
        standIn = sublayer->overlayImage();
    }
    EXPECT_EQ(sublayer->captureCount(), 1);
    // Nearly at fit: the photo fills the cell's width and leaves the
    // background above and below it.
    ASSERT_FALSE(standIn.isNull());
    EXPECT_EQ(standIn.pixel(standIn.width() / 2, 2), QColor(Qt::black).rgb());
    EXPECT_NE(standIn.pixel(standIn.width() / 2, standIn.height() / 2), QColor(Qt::black).rgb());
    EXPECT_EQ(finishZooms(), 1);
    EXPECT_EQ(controller->modelAt(1)->magnification, 0.0f);
}

TEST_F(CompareView, SmoothZoomLimitsShortCutsAndInterruptions) {
    show(2, 1);
    const float fit = controller->layerFitMagnification(1);
    // A pinch stays between the fit and 400 % and ends in fit mode at fit.
    controller->zoomStart(0.0f);
    BRCompareViewSmoothZoomLayer* sublayer = controller->smoothZoomLayer(1, false);
    ASSERT_TRUE(sublayer && sublayer->isZooming());
    controller->scaleItems(100.0f);
    EXPECT_FLOAT_EQ(sublayer->currentMagnification(), 4.0f);
    controller->scaleItems(0.001f);
    EXPECT_FLOAT_EQ(sublayer->currentMagnification(), fit);
    controller->zoomEnd();
    EXPECT_FALSE(sublayer->isZooming());
    EXPECT_EQ(controller->modelAt(1)->magnification, 0.0f);
    controller->zoomStart(0.0f);
    controller->scaleItems(2.0f);
    controller->zoomEnd();
    EXPECT_FLOAT_EQ(controller->modelAt(1)->magnification, 2.0f * fit);

    // An animated zoom to where the layer is (within 0.01) does nothing.
    controller->setZoomMag(2.0f * fit + 0.005f, true);
    EXPECT_FALSE(controller->isZoomAnimating());

    // A second request while one animates shows the new magnification at
    // once, and the first animation does not come back to its own target.
    controller->setZoomMag(1.0f, true);
    controller->onZoomToMagAnimate();
    controller->setZoomMag(2.0f, true);
    EXPECT_FLOAT_EQ(controller->modelAt(1)->magnification, 2.0f);
    EXPECT_FALSE(sublayer->visible());
    finishZooms();
    EXPECT_FLOAT_EQ(controller->modelAt(1)->magnification, 2.0f);
    EXPECT_TRUE(controller->coreViewController()->allowSleep());

    // Without a controller nothing starts.
    BRCompareViewSmoothZoomLayer idle;
    EXPECT_EQ(idle.zoomStart(nullptr, BRCompareViewSmoothZoomParams()), kVXErrNoTargetLayer);
    EXPECT_FALSE(idle.visible());

    // Leaving the view abandons a running zoom.
    controller->zoomFit(true);
    ASSERT_TRUE(sublayer->isZooming());
    controller->deactivate();
    EXPECT_FALSE(sublayer->isZooming());
    EXPECT_FALSE(controller->isZoomAnimating());
    EXPECT_TRUE(controller->coreViewController()->allowSleep());
}

TEST_F(CompareView, SliderDragMovesEveryLockedLayerAndRendersOnceAtTheRelease) {
    show(3, 0);
    controller->onLockPanZoomCheckBox(true);
    const int renders = controller->renderCount();
    controller->zoomStart(0.0f); // the press
    ASSERT_EQ(controller->zoomingLayers(), (QList<int32_t>{0, 1, 2}));
    // The moves reach every layer's stand-in within the fit and 400 %, and
    // nothing is rendered while the slider moves.
    for (float m : {0.3f, 0.9f, 7.0f, 0.0f, 1.5f}) {
        controller->setSliderZoom(m);
        for (int32_t i = 0; i < 3; ++i) {
            BRCompareViewSmoothZoomLayer* sublayer = controller->smoothZoomLayer(i, false);
            ASSERT_TRUE(sublayer && sublayer->isZooming());
            const float fit = controller->layerFitMagnification(i);
            ASSERT_LE(fit, 4.0f);
            EXPECT_FLOAT_EQ(sublayer->currentMagnification(), std::clamp(m, fit, 4.0f)) << m << " " << i;
        }
    }
    EXPECT_EQ(controller->renderCount(), renders);
    controller->zoomEnd(); // the release: one render per layer at the last value
    EXPECT_EQ(controller->renderCount(), renders + 3);
    EXPECT_TRUE(controller->zoomingLayers().isEmpty());
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(controller->smoothZoomLayer(i, false)->isZooming());
        // At the fit the layer goes back to fit mode.
        const float fit = controller->layerFitMagnification(i);
        const float want = std::clamp(1.5f, fit, 4.0f);
        EXPECT_FLOAT_EQ(controller->modelAt(i)->magnification, want == fit ? 0.0f : want) << i;
    }
    EXPECT_TRUE(controller->coreViewController()->allowSleep());
}

} // namespace

// The compare view shows a photo in the colours its stored rendering has:
// its stack renders in the working space and the view brings that into
// the screen's profile, also where an exposure pushes a saturated colour
// past the top.
TEST(CompareViewRender, APhotoShowsInTheColoursOfItsStoredRendering) {
    const int32_t w = 48, h = 32;
    VXImageOwner image;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       image.out()),
              kVXNoErr);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int32_t x = 0; x < w; ++x) {
        row[size_t(x) * 3] = 200;
        row[size_t(x) * 3 + 1] = 60;
        row[size_t(x) * 3 + 2] = 40;
    }
    for (int32_t y = 0; y < h; ++y)
        VXImageWrite2(image.get(), VXRect{0, y, w, 1}, 0, 2, row.data(), 0, 0);
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, 1, 72, 72));
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, w, h}, 1, 0, 0, -1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(VXLayerSetImage(layer, image.get()), kVXNoErr);
    VXDocSetCompositeImage(doc.get(), image.get());
    VXDocSetPath(doc.get(), "/photos/disc.jpg");
    VXColorProfileOwner srgb;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);

    for (const float exposure : {0.0f, 3.0f}) {
        SCOPED_TRACE(exposure);
        // The settings, and the stored rendering's colour: the photo's own
        // stack brought into sRGB.
        edittest::ExposedPhoto edited;
        edittest::exposePhoto(doc.get(), exposure, &edited);
        PCStackDocCtrlr* made = edited.ctrlr.get();
        ASSERT_TRUE(made);
        const CFRef<CFDataRef>& settings = edited.settings;
        VXCoreStackCtrlr* stack = made->targetStackCtrlr();
        VXCoreImage* out = nullptr;
        ASSERT_EQ(made->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner rendered(out);
        VXImageOwner stored;
        ASSERT_EQ(VXImageCreateCopy(out->vxImage(), stored.out()), kVXNoErr);
        ASSERT_EQ(VXColorProfileConvertProfile2(stack->colorProfile(), srgb.get(), stored.get(), stored.get(),
                                                VXImageGetBounds(stored.get()), 1, 0),
                  kVXNoErr);
        const QRgb expected = VXQtImageUtils::createQImageFromVXImage(stored.get()).pixel(w / 2, h / 2);
        if (exposure == 0.0f) {
            EXPECT_NEAR(qRed(expected), 200, 2);
            EXPECT_NEAR(qGreen(expected), 60, 2);
            EXPECT_NEAR(qBlue(expected), 40, 2);
        }

        auto* job = new BRCompareViewLoadCmdJob();
        job->setDocument(doc.get());
        job->setPhotoSettings(settings.get());
        ASSERT_EQ(job->buildController(), kVXNoErr);
        VXResult err = kVXNoErr;
        const QImage shown = BRCompareViewController::renderPhoto(job->stackController(), QSizeF(w, h), 1.0f,
                                                                  QStringLiteral("test"), &err);
        job->Release();
        ASSERT_EQ(err, kVXNoErr);
        ASSERT_FALSE(shown.isNull());
        const QRgb at = shown.pixel(shown.width() / 2, shown.height() / 2);
        EXPECT_NEAR(qRed(at), qRed(expected), 2);
        EXPECT_NEAR(qGreen(at), qGreen(expected), 2)
            << qRed(at) << "," << qGreen(at) << "," << qBlue(at) << " against " << qRed(expected) << ","
            << qGreen(expected) << "," << qBlue(expected);
        EXPECT_NEAR(qBlue(at), qBlue(expected), 2);
    }
}
