// The five resize panes in a pane column, filled from a real resize model
// through the view's refresh. With SCALORA_SCREENSHOT_DIR set (a run under
// Xvfb, or offscreen) the column is saved there as resize-panes.png.

#include <QDir>
#include <QScrollArea>

#include "rpanes_test_util.h"
#include "vx/widgets/TessolPanes.h"

using namespace rpanes;

TEST(ResizePaneColumn, FiveFilledPanesInAColumn) {
    PaneColumn c;
    GXModel* m = c.model();
    m->setTilingEnabled(true);
    m->tilingSizeUnits = kGXTileUnitInches;
    m->dataSource()->setGalleryWrapPreview(true);
    m->dataSource()->setGalleryWrapOverlayRed(0.8f);
    m->dataSource()->setGalleryWrapOverlayGreen(0.3f);
    m->dataSource()->setGalleryWrapOverlayBlue(0.1f);
    m->dataSource()->setGalleryWrapOverlayOpacity(0.5f);
    ASSERT_EQ(0, m->setTargetWidth(20, kMXUnitInches));
    c.refresh();
    c.wrap->updateColorSwatch();

    QWidget frame;
    frame.resize(300, 1000);
    auto* column = new TessolPanes(&frame);
    column->resize(300, 1000);
    VXCoreStackPane* panes[] = {c.pixel, c.doc, c.algorithm, c.tiling, c.wrap};
    for (VXCoreStackPane* pane : panes) {
        pane->setHeaderName(pane->windowTitle());
        auto* wrapper = new TessolPane();
        wrapper->setBody(pane);
        column->addPane(wrapper);
    }
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(5, column->paneCount());
    const QStringList titles = {"Pixel Dimensions", "Document Size", "Settings", "Tiling", "Gallery Wrap"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(titles[i], column->paneAt(i)->paneTitle());
    EXPECT_EQ(6000, c.pixel->pixelWidth());
    EXPECT_EQ(20, c.doc->widthValue());
    EXPECT_TRUE(c.tiling->form().widthEdit->isEnabled());

    const QString dir = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(frame.grab().save(dir + "/resize-panes.png"));
    }
    // The panes are counted references: out of their wrappers before the
    // column goes.
    for (VXCoreStackPane* pane : panes)
        pane->setParent(nullptr);
}
