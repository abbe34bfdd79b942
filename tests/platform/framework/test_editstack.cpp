// The edit stack's view layer: composing the mask displays, the controller's
// flags, what the view paints for single and paired display modes, and the
// navigator following the main view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewDataProvider.h"
#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/framework/VXCoreStackSoftProof.h"

namespace {

QApplication* app() {
    static int argc = 1;
    static char name[] = "vx_editstack_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

QImage filled(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

} // namespace

TEST(VXPreviewDisplayMode, CodesAndViewIndexes) {
    EXPECT_EQ(kVXPreviewDisplayModeSingle, 0x6453696Eu);
    EXPECT_EQ(VXFourCharCodeToString(kVXPreviewDisplayModeSplitV), "dSpV");
    EXPECT_EQ(VXFourCharCodeToString(0x01020304u), "????");
    struct Row {
        VXPreviewDisplayMode mode;
        int index;
    } rows[] = {{kVXPreviewDisplayModeSingle, 1},  {kVXPreviewDisplayModeSideBySideH, 8},
                {kVXPreviewDisplayModeSplitH, 8},  {kVXPreviewDisplayModeSideBySideV, 16},
                {kVXPreviewDisplayModeSplitV, 16}, {0, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(VXPreviewDisplayModeViewIndex(r.mode), r.index) << r.mode;
}

TEST(VXCoreViewController, ClippingMarksBothEndsAndFocusPeakingMarksEdges) {
    // Left half black, right half white, a mid-grey row through the middle.
    QImage img = filled(8, 8, Qt::black);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            img.setPixel(x, y, qRgb(255, 255, 255));
    for (int x = 0; x < 8; ++x)
        img.setPixel(x, 7, qRgb(128, 128, 128));

    const QImage clip =
        VXCoreViewController::compose(img, QImage(), VXCoreViewController::kMaskDisplayClipping, 0);
    EXPECT_EQ(clip.pixel(0, 0), qRgb(0, 0, 255));     // clipped shadow
    EXPECT_EQ(clip.pixel(7, 0), qRgb(255, 0, 0));     // clipped highlight
    EXPECT_EQ(clip.pixel(3, 7), qRgb(128, 128, 128)); // in range: untouched

    const QImage peaks =
        VXCoreViewController::compose(img, QImage(), VXCoreViewController::kMaskDisplayFocusPeaking, 0);
    EXPECT_EQ(peaks.pixel(4, 3), qRgb(0, 255, 0)); // on the edge
    EXPECT_EQ(peaks.pixel(1, 3), qRgb(0, 0, 0));   // flat: untouched
    EXPECT_EQ(peaks.pixel(6, 3), qRgb(255, 255, 255));

    // No displays: the image as it is; no image: nothing.
    EXPECT_EQ(VXCoreViewController::compose(img, QImage(), 0, 0), img.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(
        VXCoreViewController::compose(QImage(), QImage(), VXCoreViewController::kMaskDisplayClipping, 0)
            .isNull());
}

TEST(VXCoreViewController, TheMaskOverlayFollowsItsStyleAndIgnoresAMaskOfAnotherSize) {
    const QImage img = filled(4, 2, QColor(100, 100, 100));
    QImage mask(4, 2, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int x = 2; x < 4; ++x)
        mask.setPixel(x, 0, qRgb(255, 255, 255)), mask.setPixel(x, 1, qRgb(255, 255, 255));
    const uint32_t overlay = VXCoreViewController::kMaskDisplayOverlay;
    const QImage gray =
        VXCoreViewController::compose(img, mask, overlay, VXCoreViewController::kMaskStyleGray);
    EXPECT_EQ(gray.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(gray.pixel(3, 0), qRgb(255, 255, 255));
    const QImage redBlack =
        VXCoreViewController::compose(img, mask, overlay, VXCoreViewController::kMaskStyleRedOverBlack);
    EXPECT_EQ(redBlack.pixel(3, 1), qRgb(255, 0, 0));
    const QImage redImage =
        VXCoreViewController::compose(img, mask, overlay, VXCoreViewController::kMaskStyleRedOverImage);
    EXPECT_EQ(redImage.pixel(0, 0), qRgb(100, 100, 100)); // unselected: the image
    EXPECT_GT(qRed(redImage.pixel(3, 0)), 100);
    EXPECT_LT(qGreen(redImage.pixel(3, 0)), 100);
    QImage small(2, 2, QImage::Format_Grayscale8);
    small.fill(255);
    EXPECT_EQ(
        VXCoreViewController::compose(img, small, overlay, VXCoreViewController::kMaskStyleGray).pixel(0, 0),
        qRgb(100, 100, 100));
}

TEST(VXCoreViewController, FlagsPreviewAndSoftProof) {
    app();
    VXCoreViewController c;
    c.setMaskDisplayFlags(true, false, true);
    EXPECT_TRUE(c.maskOverlay());
    EXPECT_FALSE(c.clippingDisplay());
    EXPECT_TRUE(c.focusPeakingDisplay());
    c.setMaskDisplayStyle(0x12345678u); // unknown styles fall back to grey
    EXPECT_EQ(c.maskDisplayStyle(), VXCoreViewController::kMaskStyleGray);
    c.setVideoCardStrength(3.0f);
    EXPECT_FLOAT_EQ(c.videoCardStrength(), 1.0f);
    c.setBackgroundColor(QColor()); // invalid: kept
    EXPECT_TRUE(c.backgroundColor().isValid());

    // The unedited image while the preview is off.
    c.setMaskDisplayFlags(false, false, false);
    c.setImage(filled(2, 2, Qt::red));
    c.setOriginalImage(filled(2, 2, Qt::blue));
    EXPECT_EQ(c.composedImage().pixel(0, 0), QColor(Qt::red).rgb());
    c.setPreviewOn(false);
    EXPECT_EQ(c.composedImage().pixel(0, 0), QColor(Qt::blue).rgb());
    c.setPreviewOn(true);
    const int asked = c.needsImageCount();
    c.setNeedsImage();
    EXPECT_EQ(c.needsImageCount(), asked + 1);

    auto* proof = new VXCoreStackSoftProof("Printer", "sRGB", 1, false, true, Qt::white);
    c.setSoftProof(proof);
    EXPECT_EQ(proof->RefCount(), 2);
    c.setSoftProof(proof); // the same: no second reference
    EXPECT_EQ(proof->RefCount(), 2);
    c.setSoftProof(nullptr);
    EXPECT_EQ(proof->RefCount(), 1);
    c.setSoftProof(proof);
    proof->Release(); // the controller's reference keeps it
    EXPECT_EQ(c.softProof()->profileName(), "Printer");
    c.setDataProvider(nullptr, true);
    EXPECT_TRUE(c.image().isNull());
    EXPECT_TRUE(c.composedImage().isNull());
}

TEST(VXCoreView, PaintsSingleAndPairedModesAndNothingWhileAsleep) {
    app();
    VXCoreView view;
    view.resize(200, 100);
    EXPECT_FALSE(view.usesOpenGL()); // offscreen: the raster path
    VXCoreViewController c;
    c.setView(&view);
    EXPECT_EQ(view.controller(), &c);
    c.setBackgroundColor(QColor(10, 20, 30));
    c.setImage(filled(100, 100, Qt::red));
    c.setOriginalImage(filled(100, 100, Qt::blue));
    auto paint = [&] {
        QImage out(200, 100, QImage::Format_ARGB32);
        QPainter p(&out);
        view.paintContent(p, out.rect());
        return out;
    };
    QImage single = paint();
    EXPECT_EQ(single.pixelColor(100, 50), QColor(Qt::red));
    EXPECT_EQ(single.pixelColor(5, 50), QColor(10, 20, 30)); // beside the fitted image
    c.setDisplayMode(kVXPreviewDisplayModeSideBySideH);
    QImage pair = paint();
    EXPECT_EQ(pair.pixelColor(50, 50), QColor(Qt::blue)); // unedited first
    EXPECT_EQ(pair.pixelColor(150, 50), QColor(Qt::red));
    c.onComputerSleep();
    EXPECT_EQ(paint().pixelColor(150, 50), QColor(10, 20, 30));
    c.onComputerWake();
    EXPECT_EQ(paint().pixelColor(150, 50), QColor(Qt::red));
    // A view that goes first leaves the controller without a view.
    {
        VXCoreView other;
        c.setView(&other);
        EXPECT_EQ(view.controller(), nullptr);
    }
    EXPECT_EQ(c.view(), nullptr);
}

TEST(VXCoreViewControllerNav, FollowsTheMainViewAndPansIt) {
    app();
    VXCoreViewController main;
    VXCoreViewControllerNav nav;
    QObject::connect(&main, &VXCoreViewController::roiChangedRI, &nav, &VXCoreViewController::onROIChangedRI);
    QObject::connect(&nav, &VXCoreViewController::viewCenterChangedRI, &main, &VXCoreViewController::panToRI);
    QSignalSpy roi(&main, &VXCoreViewController::roiChangedRI);
    nav.dragCenterTo(QPointF(0.25, 2.0)); // clamped into the image
    EXPECT_EQ(main.viewCenter(), QPointF(0.25, 1.0));
    ASSERT_EQ(roi.count(), 1);
    EXPECT_EQ(nav.followedROI(), roi.first().at(0).toRectF());
}

// A drag on the navigator's picture moves the marked region with the mouse;
// a press beside the region brings it there; beside the picture, or with
// the whole photo shown, nothing pans.
TEST(VXCoreViewControllerNav, DraggingOnItsViewPansTheMainView) {
    app();
    VXCoreView view;
    view.resize(200, 100); // a square photo shows at x 50..150
    VXCoreViewControllerNav nav;
    nav.setView(&view);
    nav.setImage(filled(100, 100, Qt::red));
    QSignalSpy centre(&nav, &VXCoreViewController::viewCenterChangedRI);
    auto mouse = [&view](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    auto last = [&centre] { return centre.isEmpty() ? QPointF(-1, -1) : centre.last().at(0).toPointF(); };

    nav.onROIChangedRI(QRectF(0.4, 0.4, 0.2, 0.2));
    // Grabbed off its centre, the region keeps the grab's offset.
    mouse(QEvent::MouseButtonPress, {105, 55}, Qt::LeftButton);
    EXPECT_TRUE(centre.isEmpty());
    mouse(QEvent::MouseMove, {125, 75}, Qt::LeftButton);
    EXPECT_NEAR(last().x(), 0.70, 1e-9);
    EXPECT_NEAR(last().y(), 0.70, 1e-9);
    mouse(QEvent::MouseButtonRelease, {135, 85}, Qt::NoButton);
    EXPECT_NEAR(last().x(), 0.80, 1e-9);
    const int afterDrag = centre.count();
    mouse(QEvent::MouseMove, {60, 20}, Qt::NoButton); // released: no more panning
    EXPECT_EQ(centre.count(), afterDrag);

    // A press beside the region moves it there; dragging out of the
    // picture stops at its edge.
    mouse(QEvent::MouseButtonPress, {60, 10}, Qt::LeftButton);
    EXPECT_NEAR(last().x(), 0.10, 1e-9);
    EXPECT_NEAR(last().y(), 0.10, 1e-9);
    mouse(QEvent::MouseMove, {-40, 150}, Qt::LeftButton);
    EXPECT_EQ(last(), QPointF(0.0, 1.0));
    mouse(QEvent::MouseButtonRelease, {-40, 150}, Qt::NoButton);

    const int before = centre.count();
    // Beside the picture, with another button, or with the whole photo shown.
    mouse(QEvent::MouseButtonPress, {20, 50}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {100, 50}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {100, 50}, Qt::NoButton);
    {
        QMouseEvent right(QEvent::MouseButtonPress, QPointF(100, 50), view.mapToGlobal(QPoint(100, 50)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &right);
        mouse(QEvent::MouseMove, {110, 60}, Qt::RightButton);
    }
    nav.onROIChangedRI(QRectF(0, 0, 1, 1));
    mouse(QEvent::MouseButtonPress, {100, 50}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {120, 70}, Qt::LeftButton);
    EXPECT_EQ(centre.count(), before);
    EXPECT_EQ(nav.imageFraction({50, 0}), QPointF(0, 0));
}

namespace {

// A source that counts what it is asked for and has no pixels to give.
class CountingSource : public VXCoreViewDataProvider {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    VXResult createImage(const VXCoreStackCreateImageParams&, VXCoreImage** out) override {
        if (out) *out = nullptr;
        ++asked;
        return 1025;
    }
    VXRectF origImageRectAt100() override { return {0, 0, 4000, 3000}; }
    VXRectF filteredImageRectAt100() override { return origImageRectAt100(); }
    bool imageLoaded() override { return false; }
    void invalidateCache() override {}
    int32_t refs = 1;
    int asked = 0;
};

} // namespace

// A zoom slider's drag: the view follows each value without asking its
// source for pixels and holds a sleep notice back; the release asks once
// and lets the sleep through. A change outside a drag asks at once.
TEST(VXCoreViewController, ASliderDragAsksItsSourceOnceAtTheRelease) {
    app();
    CountingSource source;
    VXCoreViewController view;
    view.setDataProvider(&source, true);
    const int before = source.asked;
    view.smoothZoomBegin(true);
    EXPECT_TRUE(view.isSliderZooming());
    for (float mag : {0.2f, 0.3f, 0.45f})
        view.smoothZoomChangedMag(mag);
    EXPECT_FLOAT_EQ(float(view.magnification()), 0.45f);
    EXPECT_EQ(source.asked, before);
    view.onComputerSleep();
    EXPECT_FALSE(view.isSleeping());
    view.smoothZoomEnd();
    EXPECT_FALSE(view.isSliderZooming());
    EXPECT_EQ(source.asked, before + 1);
    EXPECT_TRUE(view.isSleeping());
    view.onComputerWake();
    // A second end, or one without a begin, does nothing.
    view.smoothZoomEnd();
    EXPECT_EQ(source.asked, before + 1);
    view.zoomToMag(0.6f, false);
    EXPECT_EQ(source.asked, before + 2);
    // Without holding sleep the drag leaves sleep alone.
    view.smoothZoomBegin(false);
    EXPECT_TRUE(view.allowSleep());
    view.smoothZoomEnd();
    view.setDataProvider(static_cast<VXCoreViewDataProvider*>(nullptr), false);
    EXPECT_EQ(source.refs, 1);
}
