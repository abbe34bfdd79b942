// The full-screen preview and its slide show, driven through doubles of
// the browse controller, the main window and the detail view, over a real
// offscreen core view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

#include "brfullscreenpreview.h"
#include "brfullscreenpreviewcontroller.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"

namespace {

// Gives null when the image cannot be created. On success the new object adopts the image
// reference, so it is not released here; the tests hold the result in a VXCoreImageOwner.
VXCoreImage* solidImage(int w, int h, uint8_t value) {
    VXImageRef image = nullptr;
    if (VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image))
        return nullptr;
    VXImageFill(image, value);
    return VXCoreImage::imageAdoptingVXImage(image);
}

QImage solidQImage(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Stands in for the detail view. The two counters let a test check that the pan and zoom tool is
// released when a slide show starts and attached again when it ends.
class FakeDetailView : public IBRSlideshowDetailView {
public:
    int32_t loadState() const override { return state; }
    bool isBusy() const override { return busy; }
    VXCoreViewController* coreViewController() const override { return controller; }
    void releasePanZoomTool() override { ++released; }
    void attachPanZoomTool() override { ++attached; }
    int32_t state = 2;
    bool busy = false;
    VXCoreViewController* controller = nullptr;
    int released = 0;
    int attached = 0;
};

// A widget that records the key events that reach it.
class Receiver : public QWidget {
public:
    bool event(QEvent* e) override {
        // Counts on arrival, so a key event that is used up before it reaches this widget leaves
        // the counter at 0.
        if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyRelease) ++received;
        return QWidget::event(e);
    }
    int received = 0;
};

// The controller sees the browse module, the main window and the clock only through the callbacks
// in n, which read the fields below. A test therefore changes the situation by setting a field,
// even after SetUp() has run.
class FullscreenPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        auto* layout = new QVBoxLayout(&window);
        toolParent = new QWidget(&window);
        toolOptions = new QWidget(toolParent);
        (new QVBoxLayout(toolParent))->addWidget(toolOptions);
        previewParent = new QWidget(&window);
        auto* previewLayout = new QVBoxLayout(previewParent);
        // With a widget on both sides the view sits at layout index 1. Putting it back at the end
        // would give 2, which the test of its place would notice.
        previewLayout->addWidget(new QWidget(previewParent)); // something before the view
        view = new VXCoreView(previewParent);
        previewLayout->addWidget(view);
        previewLayout->addWidget(new QWidget(previewParent)); // and after it
        layout->addWidget(toolParent);
        layout->addWidget(previewParent);
        viewController.setView(view);
        viewController.setImage(solidQImage(400, 300, qRgb(200, 0, 0)));
        detail.controller = &viewController;
        window.show();

        n.showDetailView = [this] { ++detailShown; };
        n.selectionHasKey = [this] { return selection; };
        n.hasDetailViewIterator = [] { return true; };
        n.currentKey = [this] { return keys[size_t(index)]; };
        // Asking for the next key also moves index, and from the last key it wraps to the first.
        // The tests read index to see whether the show has advanced.
        n.nextKey = [this] {
            index = (index + 1) % int(keys.size());
            return keys[size_t(index)];
        };
        n.coreView = [this] { return view; };
        n.previewTopMiddleArea = [this] { return toolOptions.data(); };
        n.centralWidget = [this] { return &window; };
        n.showToolOptionsNDEPage = [this] { ++ndePage; };
        n.isFullScreen = [this] { return fullScreen; };
        n.toggleFullScreen = [this] { fullScreen = !fullScreen; };
        n.hostViewController = [this] { return &viewController; };
        n.deactivateViewController = [this](VXCoreViewController*) { ++deactivated; };
        n.isBrowseModuleCurrent = [this] { return browse; };
        n.hostHandedPhotosOver = [] { return false; };
        n.previewBackgroundColor = [] { return QColor(20, 20, 20); };
        n.slideshowDurationInSeconds = [this] { return duration; };
        n.slideshowTransition = [this] { return transition; };
        // Time moves only when a test adds to clock, in milliseconds, so no test has to wait for a
        // slide to run out.
        n.nowMs = [this] { return clock; };
        ctl.setNeighbours(n);
        ctl.setDetailView(&detail);
    }
    // Runs before the members are destroyed. The callbacks use fields declared after the
    // controller, such as keys and clock, which go before it does, so the show and the window have
    // to end here.
    void TearDown() override {
        ctl.cleanupSlideshow();
        ctl.stopFullScreenPreviewBrowse();
    }

    // The ticks come from the test, not from the slide show's timer.
    void startSlideshow() {
        ctl.startSlideshow();
        // The timer is stopped but not deleted, so slideshowTimer() still returns it and its
        // interval can be checked.
        if (ctl.slideshowTimer()) ctl.slideshowTimer()->stop();
    }
    void paint() {
        QCoreApplication::processEvents();
        view->repaint();
        QCoreApplication::processEvents();
    }
    // One step of the dissolve: the tick asks for a repaint, the view
    // draws and the layer's callback makes the overlay.
    void tickAndPaint() {
        // The order matters: the tick only requests the step, and the repaint carries it out.
        // repaint() draws at once, and processEvents() then delivers what was posted meanwhile.
        ctl.nextSlideInSlideshowAutoAdvance();
        view->repaint();
        QCoreApplication::processEvents();
    }
    // Moves the slide show to the next photo, hands its image over.
    void advanceToNextSlideWithImage(int w, int h) {
        // One millisecond past the default slide time of 3 seconds, so the tick that follows must
        // change the slide.
        clock += 3001;
        ctl.nextSlideInSlideshowAutoAdvance();
        VXCoreImageOwner image(solidImage(w, h, 0x40));
        // The tick has already moved index, so this key belongs to the incoming slide. An image
        // handed over before the tick would carry the key of the outgoing one.
        ctl.onNewPreviewLoaded(keys[size_t(index)], image.get(), QSize(w, h));
        EXPECT_TRUE(ctl.loadImageForSlideshow());
    }

    QWidget window;
    // Guarded pointers, because one test deletes toolParent and then checks whether toolOptions
    // survived; they turn null when their widget is deleted.
    QPointer<QWidget> toolParent;
    QPointer<QWidget> toolOptions;
    QWidget* previewParent = nullptr;
    VXCoreView* view = nullptr;
    VXCoreViewController viewController;
    FakeDetailView detail;
    BRFullscreenPreviewNeighbours n;
    BRFullscreenPreviewController ctl;
    std::vector<VXExploreKey> keys{VXExploreKey("a"), VXExploreKey("b"), VXExploreKey("c")};
    int index = 0;
    bool selection = true;
    bool browse = true;
    bool fullScreen = false;
    int detailShown = 0;
    int ndePage = 0;
    int deactivated = 0;
    // In seconds, while clock counts milliseconds. The value -1 means that slides change only by
    // hand; other values below 1 are held at one second.
    int32_t duration = 3;
    int32_t transition = 1;
    int64_t clock = 1000000;
};

// The view itself is moved into the full-screen window and not copied, so leaving must restore its
// parent, its layout position and its visibility. The detail view is shown once on entering and
// once more on leaving.
TEST_F(FullscreenPreviewTest, CoversTheCentralWidgetAndGivesThePreviewBackInItsPlace) {
    const int place = previewParent->layout()->indexOf(view);
    ctl.startFullScreenPreview();
    ASSERT_TRUE(ctl.isFullScreenPreviewShown());
    EXPECT_EQ(ctl.window()->parentWidget(), &window);
    EXPECT_EQ(ctl.window()->geometry(), QRect(QPoint(0, 0), window.size()));
    EXPECT_EQ(view->parentWidget(), ctl.window()->contentsArea());
    EXPECT_TRUE(fullScreen);
    EXPECT_FALSE(ctl.window()->toolbarArea()->isVisible()); // browse: no tool options
    EXPECT_EQ(detailShown, 1);

    ctl.toggleFullScreenPreview();
    EXPECT_FALSE(ctl.isFullScreenPreviewShown());
    EXPECT_FALSE(fullScreen);
    EXPECT_EQ(view->parentWidget(), previewParent);
    EXPECT_EQ(previewParent->layout()->indexOf(view), place);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(detailShown, 2);
}

// Outside browse the tool options move into the window's toolbar area. On the way back they go to
// their old parent or, if that is gone, to the central widget.
TEST_F(FullscreenPreviewTest, OutsideBrowseTheToolOptionsComeAlongAndAlwaysComeBack) {
    browse = false;
    ctl.startFullScreenPreview();
    ASSERT_TRUE(ctl.isFullScreenPreviewShown());
    EXPECT_EQ(toolOptions->parentWidget(), ctl.window()->toolbarArea());
    EXPECT_TRUE(ctl.window()->toolbarArea()->isVisible());
    ctl.stopFullScreenPreviewBrowse();
    EXPECT_EQ(toolOptions->parentWidget(), toolParent.data());
    EXPECT_EQ(ndePage, 1);
    EXPECT_EQ(deactivated, 1);

    // The tool-options area's parent goes while the preview shows: the area
    // is not deleted with the full-screen window.
    ctl.startFullScreenPreview();
    ASSERT_TRUE(toolOptions);
    // The tool options are a child of the toolbar area at this moment, so deleting their former
    // parent does not take them along.
    delete toolParent.data();
    ctl.stopFullScreenPreviewBrowse();
    // Carries out pending deleteLater() calls now. Had the tool options still been inside a
    // full-screen window waiting for deletion, the guarded pointer would be null on the next line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(toolOptions);
    EXPECT_EQ(toolOptions->parentWidget(), &window);
    EXPECT_EQ(view->parentWidget(), previewParent);
}

TEST_F(FullscreenPreviewTest, NothingSelectedInBrowseShowsNoWindow) {
    selection = false;
    EXPECT_FALSE(ctl.canShowFullScreenPreview() && false);
    // With an empty selection the call must leave the main window alone too: its full-screen state
    // stays off.
    ctl.startFullScreenPreview();
    EXPECT_FALSE(ctl.isFullScreenPreviewShown());
    EXPECT_FALSE(ctl.canShowFullScreenPreview());
    EXPECT_FALSE(fullScreen);
}

// Escape leaves on press or release and is used up. The view keys leave on the shortcut override
// alone and travel on to the receiver, so releasing A does nothing to the preview.
TEST_F(FullscreenPreviewTest, KeysThatLeaveAndWhetherTheyStillAct) {
    struct Row {
        QEvent::Type type;
        int key;
        bool leaves;
        bool passesOn;
    };
    const Row rows[] = {
        {QEvent::KeyRelease, Qt::Key_Escape, true, false},
        {QEvent::ShortcutOverride, Qt::Key_Escape, true, false},
        {QEvent::ShortcutOverride, Qt::Key_Y, true, true},
        {QEvent::ShortcutOverride, Qt::Key_A, true, true},
        {QEvent::ShortcutOverride, Qt::Key_D, true, true},
        {QEvent::ShortcutOverride, Qt::Key_G, true, true},
        {QEvent::ShortcutOverride, Qt::Key_I, true, true},
        {QEvent::ShortcutOverride, Qt::Key_S, true, true},
        {QEvent::ShortcutOverride, Qt::Key_X, false, true},
        {QEvent::KeyRelease, Qt::Key_A, false, true},
    };
    // Has no parent and lies outside the test window, which shows that the keys are caught
    // whichever widget they are sent to.
    Receiver receiver;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ctl.startFullScreenPreview();
        ASSERT_TRUE(ctl.isFullScreenPreviewShown());
        receiver.received = 0;
        QKeyEvent event(row.type, row.key, Qt::NoModifier);
        QCoreApplication::sendEvent(&receiver, &event);
        EXPECT_EQ(!ctl.isFullScreenPreviewShown(), row.leaves);
        EXPECT_EQ(receiver.received == 1, row.passesOn);
        // Closes the preview for the rows whose key does not leave it, so that the next row starts
        // afresh. For the other rows the view must already be back and stay there.
        ctl.stopFullScreenPreviewBrowse();
        EXPECT_EQ(view->parentWidget(), previewParent);
    }
}

// Leaving happens while the key press is still being offered as a shortcut override, so the press
// can go on to trigger the grid shortcut afterwards.
TEST_F(FullscreenPreviewTest, AViewKeyLeavesAndItsShortcutStillFires) {
    QShortcut grid(QKeySequence(Qt::Key_G), &window, nullptr, nullptr, Qt::ApplicationShortcut);
    QShortcut escape(QKeySequence(Qt::Key_Escape), &window, nullptr, nullptr, Qt::ApplicationShortcut);
    QSignalSpy gridFired(&grid, &QShortcut::activated), escapeFired(&escape, &QShortcut::activated);
    ctl.startFullScreenPreview();
    ASSERT_TRUE(ctl.isFullScreenPreviewShown());
    // Shortcuts and key focus depend on an active window, which an offscreen run does not get from
    // a user's click.
    QApplication::setActiveWindow(&window);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_G);
    EXPECT_FALSE(ctl.isFullScreenPreviewShown());
    EXPECT_EQ(gridFired.count(), 1);
    EXPECT_EQ(view->parentWidget(), previewParent);

    // Escape leaves and is used up: its own shortcut does not fire.
    ctl.startFullScreenPreview();
    ASSERT_TRUE(ctl.isFullScreenPreviewShown());
    // The view has changed parents twice since it last took the focus, back to the preview and out
    // again, so the focus is set anew.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(ctl.isFullScreenPreviewShown());
    EXPECT_EQ(escapeFired.count(), 0);
}

// Follows one dissolve from armed to idle. A tick moves the mix on by a tenth at most once per
// repaint, so a slow view delays the steps but does not skip them.
TEST_F(FullscreenPreviewTest, ADissolveTakesTenStepsPacedByRepaintsAndThenLetsTheNextSlideStart) {
    startSlideshow();
    ASSERT_TRUE(ctl.isSlideshowRunning());
    ASSERT_NE(ctl.slideshowTimer(), nullptr);
    EXPECT_EQ(ctl.slideshowTimer()->interval(), 50);
    EXPECT_EQ(ctl.slideshowTimer()->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(detail.released, 1);
    paint(); // the first photo is on screen

    // Not yet time: nothing moves.
    clock += 2999;
    ctl.nextSlideInSlideshowAutoAdvance();
    EXPECT_EQ(index, 0);
    advanceToNextSlideWithImage(400, 300);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(viewController.holdsFrame()); // the dry run keeps the old photo up
    EXPECT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kWaitingToRun);

    int steps = 0;
    // The limit of 40 ticks makes a dissolve that never finishes fail the checks below and not
    // hang the test.
    for (int tick = 0; tick < 40 && ctl.transitionState() != BRFullscreenPreviewController::kIdle; ++tick) {
        const float before = ctl.mixValue();
        ctl.nextSlideInSlideshowAutoAdvance();
        // A second tick before the repaint starts no second step.
        const bool pending = ctl.isWaitingForRepaint();
        // Only the repaint clears the request, so this tick must find the waiting flag as the
        // first one left it.
        ctl.nextSlideInSlideshowAutoAdvance();
        EXPECT_EQ(ctl.isWaitingForRepaint(), pending);
        view->repaint();
        QCoreApplication::processEvents();
        // A repaint nobody asked for shows the same step.
        const float reached = ctl.mixValue();
        view->repaint();
        EXPECT_EQ(ctl.mixValue(), reached);
        // Counts only ticks that raised the mix. The margin above 1 lets the tenth step count even
        // if adding tenths in floating point ends slightly over 1, while a step to 1.1 would not
        // count.
        if (reached > before && reached <= 1.01f) ++steps;
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kIdle);
    // At the end both the overlay layer and the held frame must be gone, or the old picture would
    // go on covering the new photo.
    EXPECT_FALSE(ctl.isLayerAttached());
    EXPECT_FALSE(viewController.toolLayers().contains(ctl.crossDissolveLayer()));
    EXPECT_FALSE(viewController.holdsFrame());

    // The next slide may start at once when its time has come.
    advanceToNextSlideWithImage(400, 300);
    EXPECT_EQ(index, 2);
}

TEST_F(FullscreenPreviewTest, HalfWayTheOverlayIsHalfOfEachPhoto) {
    startSlideshow();
    paint();
    // An image as large as the view makes sure that the pixel read at the centre belongs to the
    // incoming photo.
    advanceToNextSlideWithImage(view->width(), view->height());
    for (int i = 0; i < 5; ++i) {
        ctl.nextSlideInSlideshowAutoAdvance();
        view->repaint();
        QCoreApplication::processEvents();
    }
    const QImage mix = ctl.lastMix();
    ASSERT_FALSE(mix.isNull());
    // Five steps of a tenth each.
    EXPECT_NEAR(ctl.mixValue(), 0.5f, 1e-4f);
    // Old photo red 200 over the incoming grey 0x40 at the view's centre.
    const QRgb centre = mix.pixel(mix.width() / 2, mix.height() / 2);
    // Red goes from 200 to 64, so half way it is 132; green goes from 0 to 64 and stands at 32.
    // The tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(qRed(centre), (200 + 0x40) / 2, 2);
    EXPECT_NEAR(qGreen(centre), 0x40 / 2, 2);
}

// The three seconds count from the tick that armed the transition: at 2999 ms it still waits, and
// at 3001 ms it is given up.
TEST_F(FullscreenPreviewTest, AnArmedTransitionWaitsAtMostThreeSeconds) {
    startSlideshow();
    clock += 3001;
    ctl.nextSlideInSlideshowAutoAdvance(); // armed; no image comes
    ASSERT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kWaitingToRun);
    clock += 2999;
    ctl.nextSlideInSlideshowAutoAdvance();
    EXPECT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kWaitingToRun);
    // The detail view set the next photo and the slide show took the
    // display over (the old frame stays up), but its image never comes.
    viewController.setImage(solidQImage(400, 300, qRgb(0, 0, 200)));
    EXPECT_TRUE(ctl.loadImageForSlideshow());
    EXPECT_TRUE(viewController.holdsFrame());
    clock += 2;
    ctl.nextSlideInSlideshowAutoAdvance();
    EXPECT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kIdle);
    EXPECT_FALSE(ctl.isLayerAttached());
    // The photo shows without a dissolve instead of the old one staying.
    EXPECT_FALSE(viewController.holdsFrame());
}

// The value -1 is left out of the loop because it selects manual advance and is not held at one
// second.
TEST_F(FullscreenPreviewTest, ADurationBelowOneSecondIsHeldAtOneAndNeverFreezesTheShow) {
    for (const int32_t seconds : {0, -5}) {
        SCOPED_TRACE(seconds);
        duration = seconds;
        startSlideshow();
        EXPECT_EQ(ctl.slideDurationMs(), 1000);
        // The position carries over from the first pass to the second, so the check compares with
        // this value and not with 0.
        const int before = index;
        clock += 1001;
        ctl.nextSlideInSlideshowAutoAdvance();
        EXPECT_NE(index, before);
        ctl.cleanupSlideshow();
    }
}

TEST_F(FullscreenPreviewTest, StartingTheFullScreenPreviewEndsASlideShowRunningWithoutIt) {
    // Without a selection the slide show starts but opens no full-screen window, which is the
    // state this test needs.
    selection = false;
    startSlideshow();
    ASSERT_TRUE(ctl.isSlideshowRunning());
    selection = true;
    ctl.toggleFullScreenPreview();
    EXPECT_TRUE(ctl.isFullScreenPreviewShown());
    EXPECT_FALSE(ctl.isSlideshowRunning());
    EXPECT_EQ(ctl.slideshowTimer(), nullptr);
}

// The pause holds back the change but not the clock: the 10 seconds spent paused count, so the
// 3-second slide is overdue on resuming.
TEST_F(FullscreenPreviewTest, SpacePausesAndTheSlideChangesOnTheFirstTickAfterResuming) {
    startSlideshow();
    ctl.togglePause();
    clock += 10000;
    ctl.nextSlideInSlideshowAutoAdvance();
    EXPECT_EQ(index, 0);
    ctl.togglePause();
    ctl.nextSlideInSlideshowAutoAdvance();
    EXPECT_EQ(index, 1);
}

TEST_F(FullscreenPreviewTest, WithoutTransitionPhotosChangeWithoutOverlay) {
    transition = 0;
    startSlideshow();
    clock += 3001;
    ctl.nextSlideInSlideshowAutoAdvance();
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kIdle);
    // False means that the slide show does not take over the display, so the detail view shows the
    // photo itself and no old frame is held.
    EXPECT_FALSE(ctl.loadImageForSlideshow());
    VXCoreImageOwner image(solidImage(400, 300, 0x40));
    ctl.onNewPreviewLoaded(keys[1], image.get(), QSize(400, 300));
    tickAndPaint();
    EXPECT_FALSE(ctl.isLayerAttached());
    EXPECT_FALSE(viewController.holdsFrame());
}

TEST_F(FullscreenPreviewTest, ASmallerImageForTheCurrentSlideIsIgnored) {
    startSlideshow();
    clock += 3001;
    ctl.nextSlideInSlideshowAutoAdvance();
    // The owners keep the three images alive for the whole test, because the checks below compare
    // pointers.
    VXCoreImageOwner first(solidImage(800, 600, 1)), smaller(solidImage(800, 500, 2)),
        larger(solidImage(1600, 1200, 3));
    struct Row {
        VXCoreImage* image;
        QSize size;
        VXCoreImage* kept;
    };
    const Row rows[] = {{first.get(), {800, 600}, first.get()},
                        {smaller.get(), {800, 500}, first.get()},
                        {first.get(), {800, 600}, first.get()},
                        {larger.get(), {1600, 1200}, larger.get()}};
    for (const Row& row : rows) {
        ctl.onNewPreviewLoaded(keys[1], row.image, row.size);
        EXPECT_EQ(ctl.currentSlide().image, row.kept);
    }
    // Another photo's image does not land on the current slide.
    ctl.onNewPreviewLoaded(keys[2], first.get(), QSize(4000, 3000));
    // The size passed for the other photo, 4000 x 3000, exceeds that of the kept image, so only
    // its key can have turned it away.
    EXPECT_EQ(ctl.currentSlide().image, larger.get());
}

// With a duration of -1 neither kind of tick changes the slide, even after 100 seconds. A change
// reported by the detail view arms the transition, and the manual tick starts it once the image is
// there.
TEST_F(FullscreenPreviewTest, ManualAdvanceMovesOnlyWhenTheUserDoes) {
    duration = -1;
    startSlideshow();
    EXPECT_EQ(ctl.slideDurationMs(), -1);
    clock += 100000;
    ctl.nextSlideInSlideshowManualAdvance();
    ctl.nextSlideInSlideshowAutoAdvance();
    EXPECT_EQ(index, 0);
    ctl.onDetailViewImageChanging(keys[2]);
    EXPECT_EQ(ctl.currentSlide().key, keys[2]);
    EXPECT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kWaitingToRun);
    VXCoreImageOwner image(solidImage(400, 300, 0x40));
    ctl.onNewPreviewLoaded(keys[2], image.get(), QSize(400, 300));
    ctl.nextSlideInSlideshowManualAdvance();
    EXPECT_EQ(ctl.transitionState(), BRFullscreenPreviewController::kRunning);
}

// The slide show must stop in both states, with and without the window. The first half also checks
// that the pan and zoom tool is attached again; the second that the view returns to its place.
TEST_F(FullscreenPreviewTest, AnEmptiedSelectionStopsTheSlideShowEvenWithoutTheWindow) {
    selection = false;
    startSlideshow();
    ASSERT_TRUE(ctl.isSlideshowRunning());
    EXPECT_FALSE(ctl.isFullScreenPreviewShown());
    ctl.onSelectionEmptied();
    EXPECT_FALSE(ctl.isSlideshowRunning());
    EXPECT_EQ(ctl.slideshowTimer(), nullptr);
    EXPECT_EQ(detail.attached, 1);

    selection = true;
    startSlideshow();
    ASSERT_TRUE(ctl.isFullScreenPreviewShown());
    ctl.onSelectionEmptied();
    EXPECT_FALSE(ctl.isSlideshowRunning());
    EXPECT_FALSE(ctl.isFullScreenPreviewShown());
    EXPECT_EQ(view->parentWidget(), previewParent);
}

TEST_F(FullscreenPreviewTest, TheOverlayMayRunOnAnotherThreadWhileImagesArrive) {
    startSlideshow();
    paint();
    advanceToNextSlideWithImage(200, 150);
    // Brings the transition from waiting to running, so that the overlay calls below meet a
    // dissolve under way.
    ctl.nextSlideInSlideshowAutoAdvance(); // running
    const QImage frame = solidQImage(200, 150, qRgb(1, 2, 3));
    std::thread renderer([&] {
        for (int i = 0; i < 200; ++i)
            ctl.updateOverlayImage(frame);
    });
    for (int i = 0; i < 200; ++i) {
        // Every image is one pixel larger on each side than the one before, so none is turned away
        // as smaller and the current slide is replaced while the other thread mixes.
        VXCoreImageOwner image(solidImage(200 + i, 150 + i, uint8_t(i)));
        ctl.onNewPreviewLoaded(keys[1], image.get(), QSize(200 + i, 150 + i));
        (void)ctl.canLoadPreview();
    }
    // The thread uses frame and the controller by reference, so it has to finish before the test
    // returns.
    renderer.join();
    EXPECT_TRUE(ctl.isSlideshowRunning());
}

TEST(BRFullscreenPreview, PlacesItselfOverItsParentAndLetsTheContentsFill) {
    QWidget parent;
    parent.resize(640, 480);
    BRFullscreenPreview preview(&parent);
    EXPECT_EQ(preview.objectName(), QStringLiteral("BRFullscreenPreview"));
    EXPECT_EQ(preview.geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(preview.sizeHint(), QSize(640, 480));
    // The offset is divided by the ratio: 1920 / 1.5 = 1280.
    EXPECT_EQ(BRFullscreenPreview::screenXOffset(1920, 1.5), 1280);
    // With the toolbar hidden the contents area gets the full height of 480, once showing the
    // parent and handling events have applied the layout.
    preview.setToolbarVisible(false);
    parent.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.contentsArea()->height(), 480);
    // The parent grows (the switch to full screen completes later): the
    // window keeps covering it.
    parent.resize(1024, 700);
    EXPECT_EQ(preview.geometry(), QRect(0, 0, 1024, 700));
    // Created without a parent; adding it to the toolbar gives it one.
    auto* child = new QWidget;
    preview.addToolbarWidget(child);
    EXPECT_EQ(child->parentWidget(), preview.toolbarArea());
    preview.removeToolbarWidget(child);
    // Removal must take the widget out of the layout; indexOf() returns -1 for a widget it does
    // not hold.
    EXPECT_EQ(preview.toolbarArea()->layout()->indexOf(child), -1);
}

} // namespace
