// The category dialogs: their forms; names that cannot stand as one folder
// name refused on OK; choosing a category, adding one (folder made, entry in
// natural order, announced once), a name of another case taking the listed
// category, a cancelled or failed addition returning to the choice before,
// and OK without a category warning and staying open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUuid>

#include "sxcategorydlgs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolFilePathValidator.h"

namespace {

// Qt allows one application object per process, so a running one is reused. A new one is never
// deleted: it stays until the process ends, and later calls find it through instance().
QApplication* ensureDialogApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    // QApplication takes argc by reference and keeps using argc and argv for its whole life. They
    // are static because locals would be gone once this function returns.
    static int argc = 1;
    static char name[] = "sx_assets_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}

// Runs the dialogs without a user. A test fills names and picks beforehand, the two responders
// take their answers from these queues, and the requests and messages are recorded for the checks
// that follow.
class CategoryDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ensureDialogApp();
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath());
        // The UUID gives each test a folder of its own, so folders left by another test or a
        // parallel run cannot make a category seem to exist already.
        kindFolder = root + "/categories-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(QDir().mkpath(kindFolder));
        // Message boxes are answered and recorded; the name dialog is
        // answered with the next queued name (none queued: cancelled).
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            messages << r.title + ": " + r.text;
            return int(QMessageBox::Ok);
        });
        // Returning true means OK with *value as the answer, and returning false means cancelled.
        // Both kinds of dialog come through this one responder and are told apart by r.kind.
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            if (r.kind == "category-choose") {
                chooseRequests << r;
                // An empty queue cancels, which also ends a dialog that stays open after a refused
                // OK. Without this, a test whose picks are all refused would never finish.
                if (picks.isEmpty()) return false;
                *value = picks.takeFirst();
                return true;
            }
            // Recorded before the checks below, so a name dialog that is then cancelled still
            // leaves its initial text here.
            nameRequests << r.initial.toString();
            if (r.kind != "category-name" || names.isEmpty()) return false;
            *value = names.takeFirst();
            return true;
        });
    }
    // Both responders capture this. They are cleared here because a dialog opened after the
    // fixture is gone would otherwise call into a dead object.
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        QDir(kindFolder).removeRecursively();
    }

    // Runs chooseCategory, picking the given entries in turn.
    QString choose(SXChooseCategoryDlg& dialog, const QStringList& categories, const QString& toSelect,
                   const QString& suggestion, const QStringList& entryPicks,
                   const QString& folder = QString()) {
        // Replaces the picks and forgets earlier requests, so chooseRequests holds those of this
        // call alone. names and messages are left as they are: a test that loops over cases sets
        // or clears them itself.
        picks = entryPicks;
        chooseRequests.clear();
        // A default argument cannot refer to the member kindFolder, so an empty folder stands for
        // it here.
        return dialog.chooseCategory("Borders", categories, toSelect, folder.isEmpty() ? kindFolder : folder,
                                     suggestion);
    }
    static QStringList entries(const QComboBox* combo) {
        QStringList texts;
        // Item 0 is "Add Category..." and item 1 the separator, so the categories start at 2.
        for (int i = 2; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    QString kindFolder;
    QStringList messages;
    QStringList names;
    QStringList nameRequests;
    QStringList picks;
    QList<TessolValueDialogRequest> chooseRequests;
};

} // namespace

TEST_F(CategoryDialogs, TheFormsHaveTheirNamesSizesAndTitles) {
    SXCategoryNameDlg name;
    EXPECT_EQ(name.objectName(), "SXCategoryNameDlg");
    EXPECT_EQ(name.size(), QSize(270, 86));
    EXPECT_EQ(name.windowTitle(), "Category Name");
    ASSERT_EQ(name.lineEdit(), name.findChild<QLineEdit*>("lineEdit"));
    // The cast gives null both for a missing validator and for one of another class, so this one
    // check covers both.
    EXPECT_NE(qobject_cast<const TessolFilePathValidator*>(name.lineEdit()->validator()), nullptr);
    EXPECT_NE(name.findChild<QDialogButtonBox*>("buttonBox"), nullptr);

    SXChooseCategoryDlg choose;
    EXPECT_EQ(choose.objectName(), "SXChooseCategoryDlg");
    EXPECT_EQ(choose.size(), QSize(268, 84));
    EXPECT_EQ(choose.windowTitle(), "Choose Category");
    EXPECT_EQ(choose.popupCategory(), choose.findChild<QComboBox*>("popupCategory"));
    auto* box = choose.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

TEST_F(CategoryDialogs, ANameMustStandAsOneFolderName) {
    struct Case {
        QString name;
        bool ok;
    };
    // The length limit counts UTF-8 bytes, not characters. The two long names have 128 characters
    // each, but U+00E9 takes two bytes: 127 * 2 + 1 = 255 passes and 128 * 2 = 256 does not. "..."
    // passes because just "." and ".." have a special meaning as folder names.
    const Case cases[] = {
        {"Sky", true},
        {QString(127, QChar(0xE9)) + "a", true}, // 255 bytes in UTF-8
        {QString(128, QChar(0xE9)), false},      // 256 bytes
        {"", false},
        {".", false},
        {"..", false},
        {"...", true},
        {"a/b", false},
        {"a\\b", false},
        {QString("a") + QChar(0) + "b", false},
        {"line\nbreak", false},
        {QString(QChar(0x7F)), false},
    };
    for (const Case& c : cases) {
        QString message;
        EXPECT_EQ(SXCategoryNameDlg::checkName(c.name, &message), c.ok) << qPrintable(c.name);
        // The message is filled exactly when the name is refused, so a caller can show it without
        // a check of its own.
        EXPECT_EQ(message.isEmpty(), c.ok) << qPrintable(c.name);
    }

    // The initial text is set past the validator: OK checks it.
    SXCategoryNameDlg dialog;
    QString answer = "unchanged";
    names = QStringList{"  New One  "};
    // The answer comes back without its outer spaces. The request shows "a/b" unchanged, so an
    // initial text that could not pass as a name is still offered for editing.
    EXPECT_TRUE(dialog.askName("a/b", &answer));
    EXPECT_EQ(answer, "New One");
    EXPECT_EQ(nameRequests, QStringList{"a/b"});
    names = QStringList{"../up"};
    // A refused name gives false, one message box, and leaves answer at "New One" from the call
    // before.
    EXPECT_FALSE(dialog.askName("x", &answer));
    EXPECT_EQ(answer, "New One");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Category Name: ")) << qPrintable(messages[0]);
    // The call before took the last queued name, so the responder finds names empty and cancels.
    EXPECT_FALSE(dialog.askName("x", &answer)); // cancelled
}

TEST_F(CategoryDialogs, TheCategoryToSelectIsCurrentAndOkAnswersIt) {
    struct Case {
        QStringList categories;
        QString toSelect;
        int current;
    };
    // The third value is an index in the combo box, two more than the place in the list. In the
    // first row the last "Film" is at place 2, hence 4. In the second "grunge" matches nothing, so
    // the first category, at 2, becomes current.
    const Case cases[] = {
        {{"Film", "Grunge", "Film"}, "Film", 4}, // the last equal one
        {{"Film", "Grunge"}, "grunge", 2},       // exact comparison
        {{"Film", "Grunge"}, "Grunge", 3},
        {{"Film"}, "", 2},
    };
    for (const Case& c : cases) {
        SXChooseCategoryDlg dialog;
        // The pick is the text of the entry expected to be current already. In the first row
        // "Film" stands at both 2 and 4, and the index must still be 4 after the pick.
        const QString chosen =
            choose(dialog, c.categories, c.toSelect, "x", {c.categories.at(c.current - 2)});
        EXPECT_EQ(dialog.popupCategory()->currentIndex(), c.current) << qPrintable(c.toSelect);
        EXPECT_EQ(dialog.lastChosenIndex(), c.current);
        EXPECT_EQ(chosen, c.categories.at(c.current - 2));
        ASSERT_EQ(chooseRequests.size(), 1);
        // What is current when the dialog opens, and what it offers.
        EXPECT_EQ(chooseRequests[0].initial.toString(), c.categories.at(c.current - 2));
        // The choices leave out the separator: three categories give four choices but five items
        // in the combo box.
        EXPECT_EQ(chooseRequests[0].choices, QStringList{"Add Category..."} + c.categories);
        EXPECT_EQ(dialog.popupCategory()->itemText(0), "Add Category...");
        EXPECT_TRUE(dialog.popupCategory()->itemText(1).isEmpty()); // the separator
    }
    EXPECT_TRUE(messages.isEmpty());
    // Cancelled: nothing chosen.
    SXChooseCategoryDlg dialog;
    // With no picks queued the responder cancels, and an empty string is the answer for that.
    EXPECT_TRUE(choose(dialog, {"Film"}, "Film", "x", {}).isEmpty());
}

TEST_F(CategoryDialogs, WithoutCategoriesOkWarnsAndStaysOpen) {
    SXChooseCategoryDlg dialog;
    // OK with nothing current, then a pick that is not offered.
    const QString chosen = choose(dialog, {}, "", "x", {"", "Nowhere"});
    EXPECT_EQ(dialog.popupCategory()->currentIndex(), -1);
    EXPECT_TRUE(chosen.isEmpty());
    // Three requests for two picks: the empty pick is refused, "Nowhere" is refused, and the third
    // request finds the queue empty and is cancelled.
    ASSERT_EQ(chooseRequests.size(), 3);
    EXPECT_TRUE(chooseRequests[0].initial.toString().isEmpty());
    // The reason for a refused OK travels in the error of the request that follows it, so request
    // 1 explains the refusal of request 0.
    EXPECT_EQ(chooseRequests[1].error, "A category needs to be created or chosen before continuing.");
    EXPECT_FALSE(chooseRequests[2].error.isEmpty());
    // The list has one entry for two refusals: the pick that is not offered shows up as an error
    // in the next request, not as a message box.
    EXPECT_EQ(messages,
              QStringList{"Choose Category: A category needs to be created or chosen before continuing."});
}

TEST_F(CategoryDialogs, AddingACategoryMakesItsFolderAndInsertsItInNaturalOrder) {
    struct Case {
        QStringList categories;
        QString name;
        QStringList after;
    };
    // The second row shows the order: case is ignored and digits compare as numbers, so "IMG3"
    // goes between "img2" and "img10". A plain character comparison would put it before "img2",
    // and "img10" before "img2" as well.
    const Case cases[] = {
        {{}, "Web", {"Web"}},
        {{"Film", "img2", "img10"}, "IMG3", {"Film", "img2", "IMG3", "img10"}},
        {{"Film", "Grunge"}, "Zebra", {"Film", "Grunge", "Zebra"}},
        {{"Film", "Grunge"}, "Abstract", {"Abstract", "Film", "Grunge"}},
    };
    for (const Case& c : cases) {
        SXChooseCategoryDlg dialog;
        // A spy records from its construction on, so it must exist before choose() runs the
        // dialog.
        QSignalSpy added(&dialog, &SXChooseCategoryDlg::categoryAdded);
        names = QStringList{c.name};
        // One pick is enough: after the addition the new category is current, and OK answers it
        // without a second request.
        const QString chosen = choose(dialog, c.categories, "", c.name, {"Add Category..."});
        SCOPED_TRACE(qPrintable(c.name));
        EXPECT_EQ(entries(dialog.popupCategory()), c.after);
        EXPECT_EQ(chosen, c.name);
        EXPECT_TRUE(QFileInfo(kindFolder + "/" + c.name).isDir());
        ASSERT_EQ(added.size(), 1);
        EXPECT_EQ(added[0][0].toString(), "Borders");
        EXPECT_EQ(added[0][1].toString(), c.name);
        // The suggestion is offered first.
        EXPECT_EQ(nameRequests.last(), c.name);
    }
}

TEST_F(CategoryDialogs, AnAdditionThatMakesNothingReturnsToTheChoiceBefore) {
    // "Sky" is both on disk and listed below, while "Unlisted" is just on disk. The two rows that
    // use them tell apart a category the dialog knows from a folder that merely exists.
    ASSERT_TRUE(QDir().mkpath(kindFolder + "/Sky"));
    ASSERT_TRUE(QDir().mkpath(kindFolder + "/Unlisted"));
    // A plain file serves as the kind folder in one row. No folder can be made below a file, so
    // the addition fails whatever rights the test runs with.
    QFile file(kindFolder + "/plain-file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString label;
        QStringList answers; // for the name dialog; none: cancelled
        QString folder;      // the kind folder
        QString chosen;      // what OK answers
        bool warned;
    };
    const Case cases[] = {
        {"cancelled", {}, kindFolder, "Film", false},
        // Another case of a listed category is that category.
        {"other case", {"sky"}, kindFolder, "Sky", false},
        {"on disk, not listed", {"Unlisted"}, kindFolder, "Film", false},
        {"folder cannot be made", {"New"}, kindFolder + "/plain-file", "Film", false},
        {"not one folder name", {".."}, kindFolder, "Film", true},
    };
    for (const Case& c : cases) {
        SXChooseCategoryDlg dialog;
        QSignalSpy added(&dialog, &SXChooseCategoryDlg::categoryAdded);
        names = c.answers;
        messages.clear();
        const QString chosen =
            choose(dialog, {"Film", "Sky"}, "Film", "Suggested", {"Add Category..."}, c.folder);
        SCOPED_TRACE(qPrintable(c.label));
        // "Film" was current before "Add Category..." was picked and is the answer again in four
        // rows. The "sky" row answers "Sky", in the listed spelling and not the typed one.
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(entries(dialog.popupCategory()), QStringList({"Film", "Sky"}));
        EXPECT_TRUE(added.isEmpty());
        // The row with ".." is the one that expects a message box. In the other rows the choice
        // before comes back without one.
        EXPECT_EQ(!messages.isEmpty(), c.warned);
    }
    // Nothing was made: not "sky" beside "Sky", not "New" anywhere.
    QStringList made = QDir(kindFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The sort compares character codes, so capitals come first and "plain-file" stands last in
    // the expected list.
    made.sort();
    EXPECT_EQ(made, QStringList({"Sky", "Unlisted", "plain-file"}));
}
