// The preview widgets: the "Preview Off" overlay follows its preview's
// moves and resizes and the signal hub's display mode.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "SXEmitter.h"
#include "SXPreviewOffOverlay.h"

TEST(PreviewOffOverlay, FollowsThePreviewAndTheDisplayMode) {
    QWidget window;
    window.resize(800, 600);
    auto* preview = new QWidget(&window);
    preview->setGeometry(40, 30, 600, 400);
    auto* overlay = new SXPreviewOffOverlay(&window, preview);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Preview Off"), overlay->label()->text());
    EXPECT_FALSE(overlay->overlayVisible());
    overlay->setVisible(true);
    EXPECT_TRUE(overlay->overlayVisible());
    EXPECT_TRUE(overlay->isVisible());
    struct Row {
        QRect previewGeometry;
    } rows[] = {{QRect(40, 30, 600, 400)}, {QRect(100, 80, 301, 333)}, {QRect(0, 0, 800, 600)}};
    for (const Row& r : rows) {
        preview->setGeometry(r.previewGeometry);
        QApplication::processEvents();
        // Centred; the overlay's bottom 100 pixels above the preview's.
        EXPECT_EQ(QRect(r.previewGeometry.width() / 2 - 85, r.previewGeometry.height() - 160, 170, 60),
                  overlay->geometry());
        EXPECT_EQ(100, preview->height() - overlay->geometry().bottom() - 1);
    }
    if (!qEnvironmentVariableIsEmpty("SCALORA_SCREENSHOT_DIR")) {
        preview->setStyleSheet(QStringLiteral("background-color: #5a6e7f;"));
        preview->setAutoFillBackground(true);
        QApplication::processEvents();
        window.grab().save(qEnvironmentVariable("SCALORA_SCREENSHOT_DIR") +
                           QStringLiteral("/preview-off.png"));
    }
    SXEmitter::instance()->emitDisplayModeChanged(kVXPreviewDisplayModeSplitH);
    EXPECT_EQ(kVXPreviewDisplayModeSplitH, overlay->displayMode());
    overlay->setVisible(false);
    EXPECT_FALSE(overlay->isVisible());
    delete overlay;
    // Gone overlays no longer listen.
    SXEmitter::instance()->emitDisplayModeChanged(kVXPreviewDisplayModeSingle);
}
