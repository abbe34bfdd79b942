// The HDR dialog's ghost marks: the edit stack's HDR-overlay filter over
// images with a ghost map at their size and reduced, and the view's ghost
// layer, which must mark the drawn photo where the map says and nothing
// else, also when the view shows the photo fitted (reduced, centred).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMainWindow>

#include "brhdroverlay.h"
#include "brmergedlgframe.h"
#include "vx/framework/VXCoreFilterHDROverlay.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// An 8-bit ghost map with one marked block.
VXImageRef blockGhostMap(int w, int h, const QRect& marked) {
    VXImageRef map = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &map),
        0);
    for (int y = marked.top(); y <= marked.bottom(); ++y)
        for (int x = marked.left(); x <= marked.right(); ++x)
            *VXImageGetSamplePointer(map, x, y, 0) = 255;
    return map;
}

bool looksMarked(QRgb c, QRgb original) {
    return qRed(c) >= (qRed(original) + 255) / 2 - 1 && qGreen(c) <= qGreen(original) / 2 + 1 &&
           qBlue(c) <= qBlue(original) / 2 + 1;
}

class OverlayFrame : public BRMergeDlgFrame {
public:
    explicit OverlayFrame(QWidget* parent) : BRMergeDlgFrame(QStringLiteral("TestHDROverlayDlg"), parent) {
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(previewArea());
        resize(420, 300);
    }
};

} // namespace

TEST(HDROverlay, TheFilterMarksExactlyTheMaskedPlacesAtAnyMaskSize) {
    // A 16-bit grey input 8 x 8; the marked block is its lower right quarter
    // whether the mask is at the input's size or a quarter of it.
    VXImageOwner in;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 8, 8}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       in.out()),
              0);
    VXImageFill(in.get(), 100);
    const uint16_t grey = *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(in.get(), 0, 0, 1));
    struct Case {
        int maskSize;
        QRect marked;
    } cases[] = {{8, QRect(4, 4, 4, 4)}, {2, QRect(1, 1, 1, 1)}, {0, QRect()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maskSize);
        VXCoreFilter* made = nullptr;
        ASSERT_EQ(VXCoreFilter::createFilterWithClassName(kVXCoreFilterHDROverlay, &made), 0);
        VXCoreFilterOwner filter(made);
        auto* overlay = static_cast<VXCoreFilterHDROverlay*>(made);
        VXCoreImageOwner input(VXCoreImage::imageFromVXImage(in.get()));
        overlay->setInputImage(input.get());
        VXImageOwner mask;
        VXCoreImageOwner maskCore;
        if (c.maskSize) {
            mask.reset(blockGhostMap(c.maskSize, c.maskSize, c.marked));
            maskCore.reset(VXCoreImage::imageFromVXImage(mask.get()));
            overlay->setMaskImage(maskCore.get());
        }
        VXCoreImage* outCore = nullptr;
        ASSERT_EQ(overlay->outputImage(&outCore), 0);
        VXCoreImageOwner held(outCore);
        VXImageRef out = outCore->vxImage();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const auto at = [&](VXImageRef i, int p) {
                    return *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(i, x, y, p));
                };
                const bool marked = c.maskSize && x >= 4 && y >= 4;
                EXPECT_EQ(at(out, 0), marked ? (grey + 65535) / 2 : grey) << x << "," << y;
                EXPECT_EQ(at(out, 1), marked ? grey / 2 : grey) << x << "," << y;
                EXPECT_EQ(at(in.get(), 0), grey); // the input is never written
            }
    }
}

TEST(HDROverlay, TheViewShowsTheMarksWhereTheGhostMapLiesOnTheDrawnPhoto) {
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    OverlayFrame frame(&window);
    // A 200 x 100 photo fitted into a view of another shape: scaled and
    // centred, so a layer that ignored where the photo lies would mark the
    // wrong place. Something moved in the photo's right quarter, middle rows.
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(qRgb(60, 120, 180));
    frame.setPreviewImage(photo);
    frame.show();
    auto* view = frame.findChild<VXCoreView*>();
    ASSERT_TRUE(view);
    view->resize(300, 240);
    frame.viewController()->zoomToFit(false);
    QApplication::processEvents();

    BRHDROverlay overlay(frame.viewController());
    VXImageOwner map(blockGhostMap(200, 100, QRect(150, 25, 50, 50)));
    ASSERT_EQ(overlay.loadGhostMap(map.get()), 0);
    overlay.setOverlayRect(QRectF(0, 0, 200, 100));
    frame.viewController()->addToolLayer(&overlay, QStringLiteral("BRHDR Tool"));

    const QImage hidden = view->grab().toImage();
    VXCoreViewController* c = frame.viewController();
    const qreal ratio = c->devicePixelRatio();
    const auto shownAt = [&](const QImage& shot, double rx, double ry) {
        const QPointF p = c->riToLocal(QPointF(rx, ry)) * ratio;
        return shot.pixel(int(p.x()), int(p.y()));
    };
    overlay.setVisible(false);
    EXPECT_FALSE(looksMarked(shownAt(view->grab().toImage(), 175, 50), qRgb(60, 120, 180)));
    overlay.setVisible(true);
    const QImage shown = view->grab().toImage();
    // Inside the moved block, outside it on the photo, and beside the photo.
    EXPECT_TRUE(looksMarked(shownAt(shown, 175, 50), qRgb(60, 120, 180)));
    EXPECT_TRUE(looksMarked(shownAt(shown, 160, 35), qRgb(60, 120, 180)));
    EXPECT_EQ(shownAt(shown, 100, 50), shownAt(hidden, 100, 50));
    EXPECT_EQ(shownAt(shown, 175, 10), shownAt(hidden, 175, 10));
    EXPECT_EQ(shownAt(shown, 140, 50), shownAt(hidden, 140, 50));
    EXPECT_EQ(shown.pixel(2, 2), hidden.pixel(2, 2));

    // The dialog's own image (a grab of the route) carries the same marks;
    // without a map nothing is marked.
    const QImage marked = overlay.markedImage(photo);
    EXPECT_TRUE(looksMarked(marked.pixel(175, 50), photo.pixel(175, 50)));
    EXPECT_EQ(marked.pixel(100, 50) & 0xffffff, photo.pixel(100, 50) & 0xffffff);
    ASSERT_EQ(overlay.loadGhostMap(nullptr), 0);
    EXPECT_EQ(overlay.markedImage(photo), photo);
    frame.viewController()->removeToolLayer(&overlay);
}
