// The view's requests with callbacks (completion, drop, dry run), its region
// in world pixels, the overlay images layers make from the drawn frame,
// sublayers, held sleep, and the mix and affine-placement filters.

#include <gtest/gtest.h>

#include <QMouseEvent>

#include <QApplication>
#include <QPainter>

#include <cmath>
#include <cstring>

#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/framework/VXCoreViewUpdateInfo.h"

namespace {

QApplication* app() {
    static int argc = 1;
    static char name[] = "vx_editstack_view_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

QImage filled(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A solid image of `planes` planes (3 RGB, 4 RGBA, 1 grey) at `bounds`.
VXCoreImage* solid(const VXRect& bounds, int depth, int planes, uint8_t value) {
    VXImageRef image = nullptr;
    const int alpha = planes == 4 ? 1 : 0;
    if (VXImageCreateWithParams2(bounds, depth, planes, planes == 1 ? kVXColorSpaceGray : kVXColorSpaceRGB,
                                 alpha, kVXImageInterleaved, &image))
        return nullptr;
    VXImageFill(image, value);
    return VXCoreImage::imageAdoptingVXImage(image);
}

// Sample c at (x, y) of an image as 0 ... 255.
int sample(VXCoreImage* image, int x, int y, int c) {
    const uint8_t* p = VXImageGetSamplePointer(image->vxImage(), x, y, c);
    if (VXImageGetPlaneBytes(image->vxImage()) == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return int(std::lround(v / 257.0));
    }
    return *p;
}

struct Counts {
    int completed = 0;
    int dropped = 0;
};

VXCoreViewUpdateInfo counted(Counts& counts, bool dryRun = false) {
    VXCoreViewUpdateInfo info;
    info.leading = false;
    info.dryRun = dryRun;
    info.completion = [&counts] { ++counts.completed; };
    info.dropped = [&counts] { ++counts.dropped; };
    return info;
}

} // namespace

TEST(VXCoreViewUpdateInfo, EveryRequestEndsOnceAndNeverInsideTheCall) {
    app();
    VXCoreView view;
    view.resize(200, 100);
    VXCoreViewController c;
    c.setView(&view);
    c.setImage(filled(100, 50, Qt::red));

    // No visible view: dropped, later.
    Counts hidden;
    c.setNeedsImage(counted(hidden));
    EXPECT_EQ(hidden.dropped, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden.dropped, 1);
    EXPECT_EQ(hidden.completed, 0);

    view.show();
    QCoreApplication::processEvents();
    Counts first, second;
    c.setNeedsImage(counted(first));
    c.setNeedsImage(counted(second)); // takes the first one's place
    view.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(first.dropped, 1);
    EXPECT_EQ(first.completed, 0);
    EXPECT_EQ(second.completed, 1);
    EXPECT_EQ(second.dropped, 0);
    view.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(second.completed, 1); // once

    // A controller that goes drops what waits.
    Counts orphan;
    {
        VXCoreViewController other;
        VXCoreView otherView;
        other.setView(&otherView);
        otherView.show();
        other.setNeedsImage(counted(orphan));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(orphan.dropped, 1);
    EXPECT_EQ(orphan.completed, 0);
}

TEST(VXCoreViewUpdateInfo, ADryRunMakesTheImageButTheViewKeepsItsFrame) {
    app();
    VXCoreView view;
    view.resize(100, 100);
    VXCoreViewController c;
    c.setView(&view);
    c.setImage(filled(100, 100, Qt::red));
    auto paint = [&] {
        QImage out(100, 100, QImage::Format_ARGB32);
        QPainter p(&out);
        view.paintContent(p, out.rect());
        return out.pixelColor(50, 50);
    };
    EXPECT_EQ(paint(), QColor(Qt::red));
    c.setImage(filled(100, 100, Qt::blue));
    Counts dry;
    c.setNeedsImage(counted(dry, true));
    EXPECT_TRUE(c.holdsFrame());
    EXPECT_EQ(c.composedImage().pixelColor(0, 0), QColor(Qt::blue)); // made
    EXPECT_EQ(paint(), QColor(Qt::red));                             // not shown
    c.setNeedsImage();                                               // a plain request keeps the hold
    EXPECT_EQ(paint(), QColor(Qt::red));
    QCoreApplication::processEvents();
    EXPECT_EQ(dry.completed, 1);
    Counts show;
    c.setNeedsImage(counted(show));
    EXPECT_FALSE(c.holdsFrame());
    EXPECT_EQ(paint(), QColor(Qt::blue));
}

TEST(VXCoreViewController, TheViewRegionIsTheViewOverTheImageInWorldPixels) {
    app();
    VXCoreView view;
    view.resize(800, 600);
    VXCoreViewController c;
    EXPECT_TRUE(c.viewROI().isEmpty());
    c.setView(&view);
    c.setImage(filled(400, 300, Qt::red)); // fits at 2: fills the view
    EXPECT_EQ(c.viewROI(), QRect(0, 0, 800, 600));
    c.setImage(filled(400, 400, Qt::red)); // fits at 1.5: 600 x 600, centred
    EXPECT_EQ(c.viewROI(), QRect(-100, 0, 800, 600));
}

TEST(VXCoreView, LayersGetTheDrawnFrameAndTheirOverlayIsDrawnAtItsOffset) {
    app();
    VXCoreView view;
    view.resize(120, 80);
    VXCoreViewController c;
    c.setView(&view);
    c.setBackgroundColor(QColor(10, 10, 10));
    c.setImage(filled(60, 80, Qt::red)); // drawn 60 wide in the middle
    VXCoreViewLayer layer;
    QImage seen;
    layer.setUpdateOverlayImageCB([&](const QImage& frame) {
        seen = frame;
        QImage overlay = filled(10, 10, Qt::green);
        overlay.setOffset(QPoint(100, 5));
        layer.setOverlayImage(overlay);
    });
    c.addToolLayer(&layer, QStringLiteral("test"));
    QImage out(120, 80, QImage::Format_ARGB32);
    {
        QPainter p(&out);
        view.paintContent(p, out.rect());
    }
    ASSERT_EQ(seen.size(), QSize(120, 80));
    EXPECT_EQ(seen.pixelColor(60, 40), QColor(Qt::red));
    EXPECT_EQ(seen.pixelColor(5, 40), QColor(10, 10, 10));
    EXPECT_EQ(out.pixelColor(105, 10), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(60, 40), QColor(Qt::red));
    // A hidden layer neither gets the frame nor draws.
    layer.setVisible(false);
    seen = QImage();
    {
        QPainter p(&out);
        view.paintContent(p, out.rect());
    }
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(out.pixelColor(105, 10), QColor(10, 10, 10));
}

// A sublayer that stands in for its layer: it is handed the layer's
// overlay and draws its own (here: the same place, blue) over it.
class StandInLayer : public VXCoreViewLayer {
public:
    void onUpdateOverlayImage(const QImage& image) override {
        handed = image;
        QImage own = filled(image.width(), image.height(), Qt::blue);
        own.setOffset(image.offset());
        setOverlayImage(own);
    }
    QImage handed;
};

TEST(VXCoreView, VisibleSublayersAreHandedTheirLayersOverlayAndDrawOverIt) {
    app();
    VXCoreView view;
    view.resize(120, 80);
    VXCoreViewController c;
    c.setView(&view);
    c.setBackgroundColor(QColor(10, 10, 10));
    VXCoreViewLayer layer;
    QImage overlay = filled(20, 20, Qt::green);
    overlay.setOffset(QPoint(30, 30));
    layer.setOverlayImage(overlay);
    auto* standIn = new StandInLayer();
    standIn->setRenderID(QStringLiteral("stand_in"));
    layer.addSublayer(standIn); // the layer owns it
    EXPECT_EQ(layer.sublayerWithRenderID(QStringLiteral("stand_in")), standIn);
    EXPECT_EQ(standIn->superlayer(), &layer);
    c.addToolLayer(&layer, QStringLiteral("test"));
    QImage out(120, 80, QImage::Format_ARGB32);
    const auto paint = [&] {
        QPainter p(&out);
        view.paintContent(p, out.rect());
    };
    paint();
    EXPECT_EQ(standIn->handed.offset(), QPoint(30, 30));
    EXPECT_EQ(standIn->handed.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(40, 40), QColor(Qt::blue));
    // Hidden, it is neither handed anything nor drawn; the layer shows.
    standIn->setVisible(false);
    standIn->handed = QImage();
    paint();
    EXPECT_TRUE(standIn->handed.isNull());
    EXPECT_EQ(out.pixelColor(40, 40), QColor(Qt::green));
    // Cleared buffers draw nothing until drawn again.
    layer.clearLayerBuffers(true);
    paint();
    EXPECT_EQ(out.pixelColor(40, 40), QColor(10, 10, 10));
}

TEST(VXCoreViewController, AMouseCallbackMayDeleteTheLayersAfterItsOwn) {
    // The compare view's input layer lays its photos out again on a click:
    // the photo layers it deleted are not handed the same event.
    app();
    VXCoreView view;
    view.resize(120, 80);
    VXCoreViewController c;
    c.setView(&view);
    VXCoreViewLayer input;
    input.setEnabled(true);
    auto* photo = new VXCoreViewLayer();
    photo->setEnabled(true);
    int photoCalls = 0;
    photo->setMouseCB([&](QMouseEvent*) { ++photoCalls; });
    input.setMouseCB([&](QMouseEvent*) {
        c.removeToolLayer(photo);
        delete photo;
        photo = nullptr;
    });
    c.addToolLayer(&input, QStringLiteral("input"));
    c.addToolLayer(photo, QStringLiteral("photo"));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    c.dispatchViewEvent(&release);
    EXPECT_EQ(photo, nullptr);
    EXPECT_EQ(photoCalls, 0);
}

TEST(VXCoreViewController, ASleepNoticeWaitsWhileSleepIsNotAllowed) {
    VXCoreViewController c;
    c.setAllowSleep(false);
    c.onComputerSleep();
    EXPECT_FALSE(c.isSleeping());
    c.setAllowSleep(true);
    EXPECT_TRUE(c.isSleeping());
    c.onComputerWake();
    c.setAllowSleep(false);
    c.onComputerSleep();
    c.onComputerWake(); // woken before it was allowed: nothing held back
    c.setAllowSleep(true);
    EXPECT_FALSE(c.isSleeping());
}

TEST(VXCoreFilterMix, MixesInSharedCoordinatesWithTheWrapModeOutsideInput1) {
    struct Row {
        float mix;
        int32_t wrap;
        int inside;  // at (2, 2), inside both
        int outside; // at (8, 2), outside input 1
    };
    // Input 0 is 200 over 0 ... 10 x 0 ... 4; input 1 is 100 over 0 ... 5 x 0 ... 4
    // (16 bits); border colour red 0.4 (102).
    const Row rows[] = {
        {0.0f, kVXCoreFilterWrapClampToBorder, 200, 200}, {0.5f, kVXCoreFilterWrapClampToBorder, 150, 151},
        {1.0f, kVXCoreFilterWrapClampToBorder, 100, 102}, {2.0f, kVXCoreFilterWrapClampToBorder, 100, 102},
        {0.5f, kVXCoreFilterWrapNone, 150, 100},          {0.5f, kVXCoreFilterWrapClampToEdge, 150, 150},
    };
    VXCoreImageOwner a(solid(VXRect{0, 0, 10, 4}, 8, 3, 200));
    // A fill value is a byte: 100 * 257 in 16 bits. The 8-bit pair takes the
    // whole-number path, the 16-bit input 1 the general one.
    for (const int depth : {8, 16})
        for (const Row& row : rows) {
            VXCoreImageOwner b(solid(VXRect{0, 0, 5, 4}, depth, 3, 100));
            SCOPED_TRACE(depth);
            SCOPED_TRACE(row.mix);
            SCOPED_TRACE(row.wrap);
            VXCoreFilter* made = nullptr;
            ASSERT_EQ(VXCoreFilter::createFilterWithClassName(QStringLiteral("VXCoreFilterMix"), &made),
                      kVXNoErr);
            VXCoreFilterOwner owner(made);
            auto* mix = dynamic_cast<VXCoreFilterMix*>(made);
            ASSERT_NE(mix, nullptr);
            mix->setInputImage0(a.get());
            mix->setInputImage1(b.get());
            mix->setMixValue(row.mix);
            mix->setWrapMode(row.wrap);
            mix->setBorderColor(0.4f, 0.4f, 0.4f, 1.0f);
            VXCoreImage* out = nullptr;
            ASSERT_EQ(mix->outputImage(&out), kVXNoErr);
            VXCoreImageOwner result(out);
            EXPECT_EQ(out->bounds().width, 10);
            EXPECT_EQ(VXImageGetDepth(out->vxImage()), 8);
            EXPECT_NEAR(sample(out, 2, 2, 0), row.inside, 1);
            EXPECT_NEAR(sample(out, 8, 2, 1), row.outside, 1);
        }
}

TEST(VXCoreFilterAffineTransform, PlacesByWholePixelsExactlyAndResamplesOtherwise) {
    VXCoreImageOwner in(solid(VXRect{0, 0, 4, 4}, 8, 3, 90));
    auto* t = new VXCoreFilterAffineTransform();
    VXCoreFilterOwner owner(t);
    t->setWrapMode(kVXCoreFilterWrapClampToBorder);
    t->setBorderColor(0.0f, 0.0f, 0.0f, 1.0f);
    t->setInputImage(in.get());
    t->setTransform(QTransform::fromTranslate(7, -3));
    VXCoreImage* out = nullptr;
    ASSERT_EQ(t->outputImage(&out), kVXNoErr);
    VXCoreImageOwner moved(out);
    EXPECT_EQ(out->bounds().x, 7);
    EXPECT_EQ(out->bounds().y, -3);
    EXPECT_EQ(out->bounds().width, 4);
    EXPECT_EQ(sample(out, 7, -3, 0), 90);

    // Half a pixel: the extent grows by one, the edges blend with the border.
    t->setTransform(QTransform::fromTranslate(0.5, 0));
    ASSERT_EQ(t->outputImage(&out), kVXNoErr);
    VXCoreImageOwner half(out);
    EXPECT_EQ(out->bounds().width, 5);
    EXPECT_NEAR(sample(out, 0, 1, 0), 45, 1);
    EXPECT_NEAR(sample(out, 2, 1, 0), 90, 1);

    t->setTransform(QTransform::fromScale(2, 2));
    ASSERT_EQ(t->outputImage(&out), kVXNoErr);
    VXCoreImageOwner twice(out);
    EXPECT_EQ(out->bounds().width, 8);
    EXPECT_EQ(out->bounds().height, 8);
    EXPECT_NEAR(sample(out, 4, 4, 2), 90, 1);

    // A transform that cannot be undone has no output.
    t->setTransform(QTransform(0, 0, 0, 0, 0, 0));
    out = nullptr;
    EXPECT_NE(t->outputImage(&out), kVXNoErr);
    EXPECT_EQ(out, nullptr);
}
