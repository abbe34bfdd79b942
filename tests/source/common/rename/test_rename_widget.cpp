// The pattern editor offscreen with the real preset store: presets saved,
// updated, renamed and deleted in both categories through the dialog seam,
// the "*" mark following edits, and the live example for a catalog item,
// the built-in sample photo and folder mode.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <deque>
#include <functional>

#include "SXRenameWidget.h"
#include "sxexportmgr.h"
#include "sxrenamerules.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolTokenBox.h"

namespace {

// Runs the pattern editor against a real preset store in a new folder, with responders standing in
// for the modal dialogs. Picking an entry of the preset box asks the seam for a value or a
// decision, which comes from names, deleteAnswer or updateAnswer, so a test fills these before it
// calls choose. Results are read back from the widget's controls and, for presets, from the store
// through stored. The token menu is answered apart from this, by a static runner that the menu
// test sets and clears itself.
class RenameWidget : public ::testing::Test {
protected:
    void SetUp() override {
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        dir = root + "/rename-widget-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(dir));
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir + "/NDService", true));
        store = new VXNDService();
        ASSERT_EQ(store->open(params), kVXNoErr);
        params->Release();
        VXNDService::setSharedInstance(store);
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& request, QVariant* value) {
            // A delete request is answered with the preset's guid, not its visible name. While
            // deleteAnswer is empty the request falls through to the names queue.
            if (request.kind == "style-delete" && !deleteAnswer.isEmpty()) {
                *value = deleteAnswer;
                return true;
            }
            // Returning false supplies no value. The check must come first, because front() on an
            // empty deque is undefined.
            if (names.empty()) return false;
            *value = names.front();
            names.pop_front();
            return true;
        });
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            questions << request.text;
            return int(updateAnswer);
        });
    }
    void TearDown() override {
        // Both responders capture this fixture, so they are cleared before it is destroyed; a
        // later dialog would otherwise call into a dead object.
        TessolDialogSeam::setValueResponder({});
        TessolDialogSeam::setResponder({});
        VXNDService::setSharedInstance(nullptr);
        store->Release();
    }
    // The user choosing an entry of the preset box.
    static void choose(SXRenameWidget& w, const QString& text) {
        // findText matches the exact text here, so a marked preset is only found with its "*". A
        // failed assertion leaves this helper but not the calling test.
        const int index = w.presetsComboBox()->findText(text);
        ASSERT_GE(index, 0) << qPrintable(text);
        w.presetsComboBox()->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so it
        // is emitted by hand.
        emit w.presetsComboBox()->activated(index);
    }
    // The user typing at the end of the pattern.
    static void type(SXRenameWidget& w, const QString& text) {
        // A fresh cursor at the end drops any selection left by an earlier step, which the
        // insertion would otherwise replace.
        QTextCursor end(w.tokenBox()->document());
        end.movePosition(QTextCursor::End);
        w.tokenBox()->setTextCursor(end);
        w.tokenBox()->insertPlainText(text);
    }
    // Replaces the selected text instead of loading a pattern, because loading through
    // setParsedText counts as no edit and emits no textChanged.
    static void retype(SXRenameWidget& w, const QString& pattern) {
        w.tokenBox()->selectAll();
        w.tokenBox()->insertParsedText(w.tokenBox()->textCursor(), pattern);
    }
    static QStringList entries(SXRenameWidget& w) {
        QStringList out;
        for (int i = 0; i < w.presetsComboBox()->count(); ++i)
            out << w.presetsComboBox()->itemText(i);
        return out;
    }
    // Gives null when the store has no preset for the id. Otherwise the caller has to Release the
    // result.
    static SXRenameRules* stored(const QByteArray& id) {
        SXRenameRules* r = nullptr;
        SXRenameRules::loadStyle(id, &r);
        return r;
    }

    QString dir;
    VXNDService* store = nullptr;
    std::deque<QString> names;
    QString deleteAnswer;
    QMessageBox::StandardButton updateAnswer = QMessageBox::Save;
    QStringList questions;
};

TEST_F(RenameWidget, PresetsAreSavedUpdatedRenamedAndDeletedAndTheMarkFollowsEdits) {
    SXRenameWidget w(SXRenameRules::kFileNamingCategory);
    QSignalSpy changed(&w, &SXRenameWidget::paramsChanged);
    EXPECT_EQ(w.exampleLabel()->text(), "Example:");
    // isVisibleTo asks whether the field would show if w did. This window is never shown, so
    // isVisible would be false throughout.
    EXPECT_FALSE(w.startNumberEdit()->isVisibleTo(&w));
    type(w, "IMG_{seq_nnn}");
    EXPECT_TRUE(w.startNumberEdit()->isVisibleTo(&w));
    w.startNumberEdit()->setText("7");
    EXPECT_GT(changed.count(), 0);

    // Save new: the preset becomes current, its entry unmarked.
    names = {"Trip"};
    choose(w, "Save New Preset...");
    // The guid is kept because it identifies the preset through the update and the rename, while
    // the entry's text changes.
    const QByteArray id = w.getStyleGuid();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(w.presetsComboBox()->currentText(), "Trip");
    SXRenameRules* s = stored(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mPattern, "IMG_{seq_nnn}");
    EXPECT_EQ(s->mSequenceStart, 7);
    s->Release();

    // The mark follows the pattern and the extension case.
    type(w, "_x");
    EXPECT_EQ(w.presetsComboBox()->currentText(), "*Trip");
    // Typing the stored pattern again takes the mark away, so the mark comes from a comparison
    // with the preset and not from a flag that stays set after an edit.
    retype(w, "IMG_{seq_nnn}");
    EXPECT_EQ(w.presetsComboBox()->currentText(), "Trip");
    // Index 1 is the lower-case choice; the update below stores it as mCapitalizeExtension false.
    w.extensionBox()->setCurrentIndex(1);
    EXPECT_EQ(w.presetsComboBox()->currentText(), "*Trip");

    // Update stores pattern and case, keeps the stored start number.
    w.startNumberEdit()->setText("42");
    type(w, "_v2");
    choose(w, "Update Preset With Current Settings");
    EXPECT_TRUE(questions.contains("Update Preset?")) << qPrintable(questions.join('|'));
    s = stored(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mPattern, "IMG_{seq_nnn}_v2");
    EXPECT_FALSE(s->mCapitalizeExtension);
    EXPECT_EQ(s->mSequenceStart, 7);
    s->Release();
    EXPECT_EQ(w.presetsComboBox()->currentText(), "Trip");
    type(w, "!");
    EXPECT_EQ(w.presetsComboBox()->currentText(), "*Trip"); // start 42 differs from the stored 7

    // Rename.
    names = {"Holiday"};
    choose(w, "Rename Preset...");
    EXPECT_TRUE(entries(w).contains("Holiday")) << qPrintable(entries(w).join('|'));
    EXPECT_EQ(w.getStyleGuid(), id);

    // Delete the current preset: none current, no entry shown, a change.
    const int before = changed.count();
    deleteAnswer = QString::fromUtf8(id);
    choose(w, "Delete Preset...");
    EXPECT_TRUE(w.getStyleGuid().isEmpty());
    EXPECT_EQ(w.presetsComboBox()->currentIndex(), -1);
    EXPECT_GT(changed.count(), before);
    EXPECT_EQ(stored(id), nullptr);
    EXPECT_FALSE(entries(w).contains("Holiday"));

    // The blank entry resets the rules without a change signal.
    const int beforeBlank = changed.count();
    w.presetsComboBox()->setCurrentIndex(0);
    emit w.presetsComboBox()->activated(0);
    EXPECT_EQ(w.getPattern(), "");
    EXPECT_EQ(w.extensionBox()->currentIndex(), 1);
    EXPECT_EQ(w.startNumberEdit()->text(), "1");
    EXPECT_EQ(changed.count(), beforeBlank);
    // The blank after the colon matters: a new widget shows "Example:" without it, a reset one
    // shows the prefix followed by an empty name.
    EXPECT_EQ(w.exampleLabel()->text(), "Example: ");
}

TEST_F(RenameWidget, RulesShowTheirPresetAndFolderPresetsAreKeptApart) {
    auto* rules = new SXRenameRules();
    rules->mPattern = "{date_YYYY}/{iptc_city}";
    rules->mSequenceStart = 3;
    rules->mCapitalizeExtension = false;
    rules->mStyleName = "Years";
    // The preset is saved before the two widgets are built, so both fill their lists from a store
    // that already holds it.
    ASSERT_EQ(SXRenameRules::saveStyle(SXRenameRules::kFolderCategory, rules), kVXNoErr);
    SXRenameWidget folders(SXRenameRules::kFolderCategory);
    SXRenameWidget files(SXRenameRules::kFileNamingCategory);
    EXPECT_TRUE(entries(folders).contains("Years"));
    EXPECT_FALSE(entries(files).contains("Years"));
    folders.setRenameRules(rules);
    EXPECT_EQ(folders.presetsComboBox()->currentText(), "Years");
    EXPECT_EQ(folders.getPattern(), "{date_YYYY}/{iptc_city}");
    EXPECT_EQ(folders.startNumberEdit()->text(), "3");
    // Rules that differ from their stored preset show it marked.
    rules->mPattern = "{date_YYYY}";
    // Only the object in memory has changed. The store still holds the longer pattern, hence the
    // mark.
    folders.setRenameRules(rules);
    EXPECT_EQ(folders.presetsComboBox()->currentText(), "*Years");
    auto* back = new SXRenameRules();
    // A pattern unlike the widget's makes getRenameRules both overwrite it and set mChanged.
    back->mPattern = "old";
    folders.getRenameRules(back);
    EXPECT_TRUE(back->mChanged);
    EXPECT_EQ(back->mPattern, "{date_YYYY}");
    back->Release();
    rules->Release();
}

TEST_F(RenameWidget, ExamplesForACatalogItemTheSamplePhotoAndFolderMode) {
    SXRenameWidget w(SXRenameRules::kFileNamingCategory);
    auto* rules = new SXRenameRules();
    rules->mPattern = "{filename}_{seq_nnn}_{camera_make}";
    rules->mSequenceStart = 7;
    rules->mCapitalizeExtension = true;
    w.setRenameRules(rules);
    rules->Release();
    // No item named: the built-in sample photo.
    EXPECT_EQ(w.exampleLabel()->text(), "Example: _DSC0001_007_Canon");

    VXExploreBaseItem* photo = VXExploreBaseItem::create(kVXExploreItemPhoto);
    photo->setPath(VXQtPath("/shoot/IMG_0042.CR2"));
    VXExploreMetadataProperties m;
    m.make = "Lumen";
    photo->setMetadata(m);
    w.setSampleItem(photo);
    // The test gives up its reference here although later previews still show this photo's name
    // and make.
    photo->Release();
    SXRenameSettings settings;
    settings.fileType = SXExportMgr::kFileTypeJPEG;
    settings.itemCount = 12;
    w.setRenameContext(settings);
    // A new context is followed by an explicit refresh, while changes to the extension box or the
    // start number update the label themselves.
    w.updatePreview();
    EXPECT_EQ(w.exampleLabel()->text(), "Example: IMG_0042_007_Lumen.JPG");
    w.extensionBox()->setCurrentIndex(1);
    EXPECT_EQ(w.exampleLabel()->text(), "Example: IMG_0042_007_Lumen.jpg");
    // With file type 0 the extension is taken from settings.extension instead of from the type.
    settings.fileType = 0;
    settings.extension = "CR2";
    w.setRenameContext(settings);
    w.updatePreview();
    EXPECT_EQ(w.exampleLabel()->text(), "Example: IMG_0042_007_Lumen.CR2"); // "Lower Case" keeps it
    // Text that is no number counts as 0, which three digits show as 000.
    w.startNumberEdit()->setText("x");
    EXPECT_EQ(w.exampleLabel()->text(), "Example: IMG_0042_000_Lumen.CR2");

    SXRenameWidget folders(SXRenameRules::kFolderCategory);
    folders.setExtensionControlsVisible(false);
    folders.setFolderMode(true);
    folders.setPlaceholderText("");
    SXRenameSettings base;
    base.basePath = VXQtPath("/out", true);
    folders.setRenameContext(base);
    auto* folderRules = new SXRenameRules();
    // The parenthesised group forms one folder level and loses its brackets: /out, then "Shots
    // Canon" with the sample photo's make, then 00 for the total, as no item count was given.
    folderRules->mPattern = "(Shots {camera_make}){seq_total_nn}";
    folders.setRenameRules(folderRules);
    folderRules->Release();
    EXPECT_EQ(folders.exampleLabel()->text(), "Example: /out/Shots Canon/00");
}

TEST_F(RenameWidget, TheTokenMenuInsertsAtTheRememberedCursorAndAChipClickReplacesItsToken) {
    SXRenameWidget w(SXRenameRules::kFileNamingCategory);
    w.resize(400, 150);
    w.show();
    type(w, "AB");
    QTextCursor c = w.tokenBox()->textCursor();
    // Position 1 lies between A and B, so a token put at either end would show up in the pattern.
    c.setPosition(1);
    w.tokenBox()->setTextCursor(c);
    // The user picks "Year (YYYY)" from the menu the button opens.
    // The user picks the entry of a key from the token menu.
    const auto pick = [](const QString& key) {
        // The runner takes the place of the menu's own event loop, and the action it returns is
        // the user's choice. It is static, so it stays set for later widgets until cleared.
        SXRenameWidget::menuRunner() = [key](QMenu* menu, const QPoint&) -> QAction* {
            // A std::function rather than auto, so that the lambda can call itself for submenus.
            std::function<QAction*(QMenu*)> find = [&](QMenu* m) -> QAction* {
                for (QAction* a : m->actions()) {
                    if (a->menu()) {
                        if (QAction* f = find(a->menu())) return f;
                    } else if (a->data().toString() == key) {
                        // Entries are matched by the key in their data, so the search does not
                        // depend on their display text.
                        return a;
                    }
                }
                // Null is also what QMenu::exec gives when nothing is chosen.
                return nullptr;
            };
            return find(menu);
        };
    };
    pick("date_YYYY");
    emit w.findChild<QPushButton*>("mButton")->pressed();
    EXPECT_EQ(w.getPattern(), "A{date_YYYY}B");

    QSignalSpy changed(&w, &SXRenameWidget::paramsChanged);
    TessolTokenBoxUserData* data = nullptr;
    QObject::connect(w.tokenBox(), &TessolTokenBox::menuClicked,
                     [&](QPoint, TessolTokenBoxUserData* d) { data = d; });
    // The text is now A, chip, B. The chip is one character between positions 1 and 2, so the
    // midpoint of the two cursor rectangles falls on it.
    QTextCursor at(w.tokenBox()->document());
    at.setPosition(1);
    const QRect left = w.tokenBox()->cursorRect(at);
    at.setPosition(2);
    const QRect right = w.tokenBox()->cursorRect(at);
    // Set before the click, since the menu is answered while the click is being handled.
    pick("date_MM");
    QTest::mouseClick(w.tokenBox()->viewport(), Qt::LeftButton, {},
                      QPoint((left.left() + right.left()) / 2, left.center().y()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w.getPattern(), "A{date_MM}B");
    EXPECT_GT(changed.count(), 0);
    SXRenameWidget::menuRunner() = nullptr;
}

} // namespace

// At the width of the export dialog's naming pane the token button keeps
// its whole text once the start number shows (it was cut to "d Toke").
TEST_F(RenameWidget, TheTokenButtonKeepsItsTextWhenTheStartNumberShows) {
    SXRenameWidget w(SXRenameRules::kFileNamingCategory);
    w.resize(300, 220);
    w.show();
    type(w, "IMG_{seq_nnn}");
    // Lets the posted layout requests run; before that the button could still have the width it
    // had without the start number.
    QApplication::processEvents();
    ASSERT_TRUE(w.startNumberEdit()->isVisibleTo(&w));
    auto* button = w.findChild<QAbstractButton*>(QStringLiteral("mButton"));
    ASSERT_NE(button, nullptr);
    // The size hint includes the button's margins and frame. The next check measures the bare
    // text, so it holds the line even if a style's hint were too small.
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
}
