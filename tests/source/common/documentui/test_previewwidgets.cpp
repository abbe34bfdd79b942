// The preview widgets: the "Preview Off" overlay follows its preview's
// moves and resizes and the signal hub's display mode.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QMovie>

#include "SXEmitter.h"
#include "SXPreviewOffOverlay.h"
#include "SXPreviewWidgets.h"
#include "SXSizeUnitComboBox.h"
#include "SXSubPresetNames.h"

TEST(PreviewOffOverlay, FollowsThePreviewAndTheDisplayMode) {
    QWidget window;
    window.resize(800, 600);
    auto* preview = new QWidget(&window);
    preview->setGeometry(40, 30, 600, 400);
    // The overlay is a child of the window but is placed by the preview's geometry, so it has to
    // be told of the preview's changes.
    auto* overlay = new SXPreviewOffOverlay(&window, preview);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Preview Off"), overlay->label()->text());
    EXPECT_FALSE(overlay->overlayVisible());
    overlay->setVisible(true);
    EXPECT_TRUE(overlay->overlayVisible());
    EXPECT_TRUE(overlay->isVisible());
    // The second row has odd sizes to fix the rounding: 301 / 2 - 85 gives x = 65, and 333 - 160
    // gives y = 173.
    struct Row {
        QRect previewGeometry;
    } rows[] = {{QRect(40, 30, 600, 400)}, {QRect(100, 80, 301, 333)}, {QRect(0, 0, 800, 600)}};
    for (const Row& r : rows) {
        preview->setGeometry(r.previewGeometry);
        QApplication::processEvents();
        // Centred; the overlay's bottom 100 pixels above the preview's.
        EXPECT_EQ(QRect(r.previewGeometry.width() / 2 - 85, r.previewGeometry.height() - 160, 170, 60),
                  overlay->geometry());
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. For a height of
        // 333 the overlay ends at row 232, and 333 - 232 - 1 = 100.
        EXPECT_EQ(100, preview->height() - overlay->geometry().bottom() - 1);
    }
    // Runs only when the variable names a folder. The background colour serves the picture; no
    // check depends on it.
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
    // Deleted before the window goes, so that the signal below is sent while the overlay no longer
    // exists.
    delete overlay;
    // Gone overlays no longer listen.
    SXEmitter::instance()->emitDisplayModeChanged(kVXPreviewDisplayModeSingle);
}

TEST(PreviewOptionComboBox, SelectsOnlyTextsItHas) {
    SXPreviewOptionComboBox box;
    box.setItems({QStringLiteral("Fit"), QStringLiteral("Fill"), QStringLiteral("100%")});
    box.selectText(QStringLiteral("Fill"));
    EXPECT_EQ(1, box.currentIndex());
    box.selectText(QStringLiteral("fill")); // exact matches only
    box.selectText(QStringLiteral("200%"));
    // Neither miss changes the selection or clears it; "Fill" stays chosen.
    EXPECT_EQ(1, box.currentIndex());
    box.setItems({QStringLiteral("A")});
    // One item, not four: setItems replaces the list instead of adding to it.
    EXPECT_EQ(1, box.count());
}

TEST(ProgressSpinner, ShowsOnlyWhileRunning) {
    SXProgressSpinner spinner;
    EXPECT_TRUE(spinner.isHidden());
    EXPECT_EQ(QSize(58, 58), spinner.size());
    spinner.start();
    EXPECT_TRUE(spinner.isVisible());
    spinner.stop();
    EXPECT_TRUE(spinner.isHidden());
    // Hiding is not enough; the animation must stop too, or it would go on running unseen.
    EXPECT_EQ(QMovie::NotRunning, spinner.movie()->state());
}

TEST(SubPresetNames, LooksNamesUpInTheirOwnTableOnly) {
    SXSubPresetNames* names = SXSubPresetNames::instance();
    EXPECT_EQ(names, SXSubPresetNames::instance());
    struct Row {
        const char* name;
        bool tone;
        bool vignette;
    } rows[] = {{"Sepia", true, false},
                {"Black & White", true, false},
                {"Strong Vignette", false, true},
                {"Linear Right", false, true},
                {"Unknown", false, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString name = QString::fromLatin1(r.name);
        // A name from the other table gives an empty string, just as an unknown name does, so
        // "Sepia" is found here but not among the vignettes.
        EXPECT_EQ(r.tone ? name : QString(), names->colorToneName(name));
        EXPECT_EQ(r.vignette ? name : QString(), names->vignetteName(name));
    }
}

TEST(SizeUnitComboBox, SelectsByUnitCodeAndSignalsChanges) {
    SXSizeUnitComboBox box;
    ASSERT_EQ(3, box.count());
    EXPECT_EQ(QStringList({QStringLiteral("inches"), QStringLiteral("cm"), QStringLiteral("pixels")}),
              QStringList({box.itemText(0), box.itemText(1), box.itemText(2)}));
    // Attached before the first change, because a spy records only signals sent after it was made.
    QSignalSpy changed(&box, &SXSizeUnitComboBox::sizeUnitChanged);
    struct Row {
        char set;
        char now;
        int emitted;
    } rows[] = {{3, 3, 1}, {3, 3, 1}, {2, 2, 2}, {9, 2, 2}, {1, 1, 3}};
    for (const Row& r : rows) {
        box.setSizeUnit(r.set);
        EXPECT_EQ(r.now, box.sizeUnit());
        EXPECT_EQ(r.emitted, changed.count());
    }
    EXPECT_EQ(1, changed.last().at(0).value<char>());
}
