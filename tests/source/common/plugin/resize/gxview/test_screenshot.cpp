// The resize view's container with its seven panes beside the preview of a
// real photo. With SCALORA_SCREENSHOT_DIR set (a run under Xvfb, or
// offscreen) the window is saved there as resize-view.png.

#include <QDir>
#include <QImage>

#include "gxview_stand.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolTabbedWidget.h"
#include "vx/widgets/VXTheme.h"

using namespace gxviewtest;

TEST(GXViewScreenshot, ContainerAndSevenPanesBesideAPhoto) {
    // The application's dark theme, as the frame sets it at start-up.
    VXWidgetsApplyTheme(qApp);
    ViewStand s(false);
    const QImage photo(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg");
    ASSERT_FALSE(photo.isNull());
    s.preview().setImage(photo.convertToFormat(QImage::Format_RGB32));
    // Tall enough for the seven panes without scrolling.
    s.host.previewView->setFixedSize(700, 2300);
    s.host.window.resize(1000, 2330);
    s.host.window.show();
    QApplication::processEvents();
    s.view->zoomFitSlot();
    s.view->refresh(true, false);
    QApplication::processEvents();

    ASSERT_NE(nullptr, s.view->container());
    EXPECT_TRUE(s.view->container()->isVisible());
    EXPECT_EQ(QStringList{QStringLiteral("Resize")}, s.view->tabbedWidget()->tabNames());
    TessolPanes* column = s.view->panesColumn(GXSubView::kSubViewID);
    ASSERT_NE(nullptr, column);
    EXPECT_EQ(7, column->paneCount());

    const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(s.host.window.grab().save(dir + "/resize-view.png"));
    }
}
