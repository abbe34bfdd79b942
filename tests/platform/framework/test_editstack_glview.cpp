// The edit view on its OpenGL surface, in a window beside a second view
// (the navigator), on a virtual X server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// Half opaque blue, half transparent: what a moved layer leaves.
QImage halfTransparent(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(0, 0, w / 2, h, QColor(20, 40, 200));
    return img;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

// Once the second view has drawn a picture with transparency, the main
// view still draws its background colour around and under its picture
// (it came out black).
TEST(VXCoreGLView, TheBackgroundStaysAfterTheOtherViewDrawsTransparency) {
    if (!VXCoreView::openGLAvailable())
        GTEST_SKIP() << "no OpenGL here: " << VXCoreView::openGLDescription().toStdString();
    QWidget window;
    window.resize(600, 300);
    auto* layout = new QHBoxLayout(&window);
    auto* mainView = new VXCoreView(&window);
    auto* navView = new VXCoreView(&window);
    layout->addWidget(mainView, 2);
    layout->addWidget(navView, 1);
    ASSERT_TRUE(mainView->usesOpenGL());
    VXCoreViewController mainCtrl;
    VXCoreViewControllerNav navCtrl;
    mainCtrl.setView(mainView);
    navCtrl.setView(navView);
    const QColor background(38, 38, 38);
    mainCtrl.setBackgroundColor(background);
    navCtrl.setBackgroundColor(background);
    QImage opaque(451, 300, QImage::Format_RGB32);
    opaque.fill(QColor(20, 40, 200));
    mainCtrl.setImage(opaque);
    navCtrl.setImage(opaque);
    window.show();
    settle(500);
    // The photo's layer moved: both views now show it with transparency.
    mainCtrl.setImage(halfTransparent(451, 300));
    navCtrl.setImage(halfTransparent(451, 300));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        navView->update();
        settle(150);
        mainView->update();
        settle(150);
        // The window as the screen shows it.
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        ASSERT_FALSE(shown.isNull());
        const QRect r = mainView->geometry();
        // Above the fitted picture the background; under its transparent
        // right half the checkerboard's squares.
        EXPECT_EQ(shown.pixelColor(r.center().x(), r.top() + 2), background);
        const QColor under = shown.pixelColor(r.left() + r.width() * 5 / 8, r.center().y());
        EXPECT_TRUE(under == QColor(153, 153, 153) || under == QColor(204, 204, 204))
            << under.name().toStdString();
        EXPECT_EQ(shown.pixelColor(r.left() + r.width() * 3 / 8, r.center().y()), QColor(20, 40, 200));
    }
}

int main(int argc, char** argv) {
    // As the application: Qt WebEngine needs the contexts shared.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
