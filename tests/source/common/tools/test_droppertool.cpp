// The eye droppers over an offscreen view of 200 x 100 points showing a
// 400 x 100 photo fitted at 0.5 (drawn 200 x 50, local rows 25 to 75).

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "SXEyeDropperToolCtrlr2.h"
#include "SXToolManager.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

QMouseEvent dropperMouse(QEvent::Type type, QPointF at) {
    return QMouseEvent(type, at, at, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                       Qt::NoModifier);
}

} // namespace

// The mean of the 3 x 3 pixels around the point, cut to the image: at the
// corner only 2 x 2 remain; 16-bit pixels are rounded once, at the end.
TEST(EyeDropper, AveragesTheThreeByThreePixelsCutToTheImage) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    image.setPixelColor(0, 0, QColor(200, 100, 40));
    image.setPixelColor(1, 1, QColor(100, 20, 0));
    QColor c;
    ASSERT_TRUE(SXEyeDropperToolCtrlr2::averageColor(image, QPoint(0, 0), &c));
    EXPECT_EQ(QColor(75, 30, 10), c); // (200 + 100) / 4 ...
    ASSERT_TRUE(SXEyeDropperToolCtrlr2::averageColor(image, QPoint(1, 1), &c));
    EXPECT_EQ(QColor(33, 13, 4), c); // / 9, rounded
    EXPECT_FALSE(SXEyeDropperToolCtrlr2::averageColor(image, QPoint(-5, 2), &c));
    QImage deep(3, 3, QImage::Format_RGBA64);
    deep.fill(QColor::fromRgba64(QRgba64::fromRgba64(33025, 0, 65535, 65535))); // 128.5 of 255
    ASSERT_TRUE(SXEyeDropperToolCtrlr2::averageColor(deep, QPoint(1, 1), &c));
    EXPECT_EQ(129, c.red());
    EXPECT_EQ(255, c.blue());
}

TEST(EyeDropper, LiveWhileDraggingOnceMoreAtTheReleaseNothingBesideThePhoto) {
    VXCoreView view;
    view.resize(200, 100);
    VXCoreViewController controller;
    controller.setView(&view);
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            image.setPixelColor(x, y, QColor(250, 128, 0));
    controller.setImage(image);
    SXToolManager* manager = new SXToolManager;
    manager->Init(nullptr);
    manager->SetViewController(&controller);
    // Both droppers tell the colour as the screen shows it: the paint colour
    // they feed is read as sRGB, so a working value would paint another one.
    for (KMFPreviewerToolName code : {kKMFPreviewerToolEyeDropper2, kKMFPreviewerToolCompositeEyeDropper2}) {
        auto* dropper = dynamic_cast<SXEyeDropperToolCtrlr2*>(manager->ToolForName(code));
        ASSERT_NE(nullptr, dropper);
        EXPECT_EQ(code == kKMFPreviewerToolCompositeEyeDropper2, dropper->composite());
        QList<QColor> live, ends;
        QObject::connect(dropper, &SXEyeDropperToolCtrlr2::colorSelectedChanging,
                         [&](const QColor& c) { live.append(c); });
        QObject::connect(dropper, &SXEyeDropperToolCtrlr2::colorSelected,
                         [&](const QColor& c) { ends.append(c); });
        const auto send = [&](QEvent::Type type, QPointF at) {
            QMouseEvent event = dropperMouse(type, at);
            dropper->onMouse(&event);
        };
        send(QEvent::MouseButtonPress, QPointF(50, 50));
        send(QEvent::MouseMove, QPointF(150, 50));
        send(QEvent::MouseMove, QPointF(150, 5)); // above the photo: nothing
        send(QEvent::MouseButtonRelease, QPointF(150, 5));
        ASSERT_EQ(2, live.size());
        EXPECT_EQ(QColor(10, 20, 30), live[0]);
        EXPECT_EQ(QColor(250, 128, 0), live[1]);
        ASSERT_EQ(1, ends.size());
        EXPECT_EQ(QColor(250, 128, 0), ends[0]);
        // A press beside the photo reads nothing; its release tells the
        // colour read before.
        send(QEvent::MouseButtonPress, QPointF(100, 10));
        send(QEvent::MouseButtonRelease, QPointF(100, 10));
        EXPECT_EQ(2, live.size());
        ASSERT_EQ(2, ends.size());
        EXPECT_EQ(QColor(250, 128, 0), ends[1]);
    }
    manager->Release();
}
