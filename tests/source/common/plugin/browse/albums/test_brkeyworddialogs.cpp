// The keyword add and edit dialogs as the keywords pane runs them: the
// boxes' states from the pane and the settings, the refused texts (a beep,
// the dialog kept open, the settings written all the same), the edit of a
// path's last level and its warnings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "brkeyworddialogs.h"
#include "sxsettings.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Saves what the dialog draws when SCALORA_SHOT_DIR names a folder.
void shot(QWidget* w, const char* name) {
    // Without the variable the helper returns at once and shows nothing. With it, the pending show
    // and paint events have to run before the grab, and the widget stays visible afterwards.
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (dir.isEmpty()) return;
    w->show();
    QApplication::processEvents();
    w->grab().save(dir + "/" + name + ".png");
}

// The beep hook, the dialog responder and the settings are shared by the whole process, so each
// test sets them up and puts them back. The tests read beeps and warnings to learn what the
// dialogs did.
class KeywordDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        BRAddKeywordDlg::setBeepHook([this] { ++beeps; });
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            // Kept as "title: text" in one string, which is why the tests below look for the
            // prefix "Keyword Error: ".
            warnings << r.title + ": " + r.text;
            return int(QMessageBox::Ok);
        });
        settings()->setAddKeywords_AddToSelected(true);
        settings()->setAddKeywords_NestInsideOf(true);
    }
    void TearDown() override {
        // Both hooks capture this, so they must go before the fixture does; a later beep or
        // warning would otherwise write into a destroyed object.
        BRAddKeywordDlg::setBeepHook(nullptr);
        TessolDialogSeam::setResponder({});
        settings()->setAddKeywords_AddToSelected(true);
        settings()->setAddKeywords_NestInsideOf(true);
    }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    int beeps = 0;
    QStringList warnings;
};

TEST_F(KeywordDialogs, AddDialogBoxesFollowThePaneAndTheSettings) {
    // Differs from the fixture's true, so the unchecked box below shows that the dialog read the
    // setting; the other choice stays true and its box opens checked.
    settings()->setAddKeywords_NestInsideOf(false);
    BRAddKeywordDlg dlg("Animals|Dogs", true);
    shot(&dlg, "add-keyword");
    EXPECT_EQ(dlg.windowTitle(), "Add Keyword");
    auto* nest = dlg.findChild<QCheckBox*>("mNest");
    auto* selected = dlg.findChild<QCheckBox*>("mAddToSelected");
    auto* box = dlg.findChild<QDialogButtonBox*>("mButtonBox");
    // An assertion that ends the test, because the pointers are dereferenced right after it.
    ASSERT_TRUE(nest && selected && box && dlg.findChild<QLineEdit*>("mKeyword"));
    // The path's "|" separators appear as " > " in the label.
    EXPECT_EQ(nest->text(), "Nest inside of \"Animals > Dogs\"");
    EXPECT_TRUE(nest->isEnabled());
    EXPECT_FALSE(nest->isChecked());
    EXPECT_TRUE(selected->isEnabled());
    EXPECT_TRUE(selected->isChecked());
    EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), "Apply");

    BRAddKeywordDlg alone(QString(), false);
    EXPECT_FALSE(alone.findChild<QCheckBox*>("mNest")->isEnabled());
    EXPECT_FALSE(alone.findChild<QCheckBox*>("mAddToSelected")->isEnabled());
}

TEST_F(KeywordDialogs, AddDialogRefusesBadTextsAndKeepsTheChoicesEveryTime) {
    // The keyword column is what keyword() gives after accept(): trimmed when accepted, empty when
    // refused. An asterisk at the end is refused ("Dog*"), one inside is taken ("Dogs*cats").
    struct Row {
        const char* typed;
        bool accepted;
        const char* keyword;
    } rows[] = {
        {"  Dogs  ", true, "Dogs"},
        {"", false, ""},
        {"   ", false, ""},
        {"Dog*", false, ""},
        {"A|B", false, ""},
        {"a<b", false, ""},
        {"Dogs*cats", true, "Dogs*cats"},
    };
    for (const Row& row : rows) {
        beeps = 0;
        BRAddKeywordDlg dlg("Animals", true);
        // Has to be visible first: on a dialog that was never shown, isVisible() would be false
        // for refused and accepted texts alike.
        dlg.show();
        dlg.findChild<QLineEdit*>("mKeyword")->setText(row.typed);
        // Turns the box from checked to unchecked, so that each attempt has a changed choice to
        // write.
        dlg.findChild<QCheckBox*>("mAddToSelected")->click();
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, row.accepted) << row.typed;
        EXPECT_EQ(dlg.isVisible(), !row.accepted) << row.typed;
        EXPECT_EQ(beeps, row.accepted ? 0 : 1) << row.typed;
        EXPECT_EQ(dlg.keyword(), row.keyword) << row.typed;
        EXPECT_FALSE(dlg.addToSelected()) << row.typed;
        // Written on every attempt, refused or not.
        EXPECT_FALSE(settings()->addKeywords_AddToSelected()) << row.typed;
        EXPECT_TRUE(settings()->addKeywords_NestInsideOf()) << row.typed;
        // The next row's dialog must open with the box checked again, or its click would check it
        // and the expectations of false would fail.
        settings()->setAddKeywords_AddToSelected(true);
    }
    // Cancelling yields no keyword even though a valid one was typed.
    BRAddKeywordDlg cancelled("Animals", true);
    cancelled.findChild<QLineEdit*>("mKeyword")->setText("Dogs");
    cancelled.reject();
    EXPECT_TRUE(cancelled.keyword().isEmpty());
}

// Runs editPath, typing the text (null: Cancel) once the dialog shows.
bool edit(QString& path, const char* typed, QString* caption = nullptr, int* shown = nullptr) {
    BREditKeywordDlg dlg;
    // editPath does not return until the dialog closes, so the typing is queued first and runs
    // from the dialog's event loop. Capturing by reference holds because the locals outlive that
    // call, and dlg as context drops the timer with the dialog.
    QTimer::singleShot(0, &dlg, [&] {
        if (caption) *caption = dlg.findChild<QLabel*>("mEditCaption")->text();
        if (shown) *shown = dlg.isVisible();
        if (!typed) {
            dlg.reject();
            return;
        }
        dlg.findChild<QLineEdit*>("mKeyword")->setText(typed);
        dlg.findChild<QDialogButtonBox*>("mButtonBox")->button(QDialogButtonBox::Ok)->click();
        // A refused name keeps it open: cancel then.
        if (dlg.isVisible()) dlg.reject();
    });
    return dlg.editPath(path);
}

TEST_F(KeywordDialogs, EditDialogReplacesTheLastLevel) {
    {
        BREditKeywordDlg dlg;
        EXPECT_EQ(dlg.windowTitle(), "Edit Keyword");
        EXPECT_EQ(dlg.size(), QSize(470, 160));
        EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
        dlg.findChild<QLabel*>("mEditCaption")
            ->setText(
                "Are you sure you want to edit the keyword \"Dogs\" on all photos? This cannot be undone.");
        dlg.findChild<QLineEdit*>("mKeyword")->setText("Dogs");
        shot(&dlg, "edit-keyword");
    }
    // The trailing bar does not count as an empty last level: "Dogs" is the level edited, and the
    // result comes back without the bar.
    QString path = "Animals|Dogs|";
    QString caption;
    EXPECT_TRUE(edit(path, "Hounds", &caption));
    EXPECT_EQ(path, "Animals|Hounds");
    EXPECT_EQ(caption,
              "Are you sure you want to edit the keyword \"Dogs\" on all photos? This cannot be undone.");

    path = "Animals|Dogs";
    // Confirming the same name counts as no edit: false, the path as it was and no warning.
    EXPECT_FALSE(edit(path, "Dogs"));
    EXPECT_EQ(path, "Animals|Dogs");
    // Unlike the add dialog, this one keeps the blanks around the name.
    EXPECT_TRUE(edit(path, " Big dogs "));
    EXPECT_EQ(path, "Animals| Big dogs ");

    path = "Dogs|";
    // The trailing bar is dropped from the caller's path even when the dialog is cancelled.
    EXPECT_FALSE(edit(path, nullptr));
    EXPECT_EQ(path, "Dogs");
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(KeywordDialogs, EditDialogRefusesBlankAndNestingNames) {
    for (const char* typed : {"", "   ", "A|B", "Dog*", "a<b"}) {
        warnings.clear();
        QString path = "Animals|Dogs";
        EXPECT_FALSE(edit(path, typed)) << typed;
        EXPECT_EQ(path, "Animals|Dogs") << typed;
        // Stops here when nothing was recorded, since first() needs a non-empty list.
        ASSERT_EQ(warnings.size(), 1) << typed;
        EXPECT_TRUE(warnings.first().startsWith("Keyword Error: ")) << typed;
    }
    warnings.clear();
    QString path = "Dogs";
    edit(path, "");
    // The full text is checked for the empty name only; the loop above checks just the title.
    EXPECT_EQ(warnings, QStringList{"Keyword Error: Please enter a non-empty keyword."});
}

} // namespace
