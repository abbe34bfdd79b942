// The missing-folders dialog: its form, the rows it lists, when Done (or any
// other way out) may close it, and row actions through the opener's context
// (the default ones are not built and say so once): a locate settles its row
// only when it worked, a removal settles it also when it failed (and says
// so), a folder of another name is asked about first.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "log_capture.h"
#include "sxmissingfoldersdlg.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/VXTheme.h"

#include <QToolButton>

namespace {

// Folder records as the catalog hands them over (one reference each).
struct Folders {
    // The list holds plain pointers and this struct owns one reference to each, given back in the
    // destructor. It must not be copied, or the items would be released twice. The tests declare
    // it before the dialog, so the records outlive the dialog that shows them.
    QList<VXExploreBaseItem*> items;
    explicit Folders(const QStringList& paths) {
        for (const QString& path : paths) {
            VXExploreBaseItem* item = VXExploreBaseItem::create(kVXExploreItemFolder);
            item->setPath(VXQtPath(path, true));
            items.append(item);
        }
    }
    ~Folders() {
        for (VXExploreBaseItem* item : items)
            item->Release();
    }
};

// Row actions that succeed and remember what they were asked.
struct Actions : SXMissingFoldersContext {
    // A request is noted before the answer is given, so cancelled and failed calls appear in this
    // list as well.
    QStringList asked;
    VXResult answer = kVXNoErr;
    VXResult locate(VXExploreBaseItem* folder, const QString& to, QWidget*) override {
        asked << "locate " + folder->path().toString() + " -> " + to;
        return answer;
    }
    VXResult remove(VXExploreBaseItem* folder, QWidget*) override {
        asked << "remove " + folder->path().toString();
        return answer;
    }
};

// Answers every message box and records it while it lives.
struct Answers {
    QList<TessolDialogRequest> asked;
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    Answers() {
        // The responder is global and keeps a pointer to this object, so the destructor has to
        // take it out again. The reply is read at the time of each question, which lets a test
        // change it between two calls.
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r;
            return int(reply);
        });
    }
    ~Answers() { TessolDialogSeam::setResponder({}); }
    QStringList titles() const {
        QStringList out;
        for (const TessolDialogRequest& r : asked)
            out << r.title;
        return out;
    }
};

// The cell widgets sit in columns 0 and 2, with the path text between them in column 1. The cast
// gives null for a missing row or another kind of widget.
QToolButton* removeButton(QTableWidget* table, int row) {
    return qobject_cast<QToolButton*>(table->cellWidget(row, 0));
}
QPushButton* locateButton(QTableWidget* table, int row) {
    return qobject_cast<QPushButton*>(table->cellWidget(row, 2));
}

} // namespace

TEST(SXMissingFoldersDlg, FormListsEachFolderByItsPathWithoutACloseButton) {
    // A path with a format sequence and spaces is shown as it is.
    Folders folders({"/media/Trip 2024/%s%n", "/home/me/Pictures/Old"});
    SXMissingFoldersDlg dialog(nullptr);
    dialog.setMissingFolders(folders.items, nullptr, false);
    EXPECT_EQ(dialog.windowTitle(), "Missing Folders");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    // Qt heeds the single title bar hints only with this flag set, so it belongs to the missing
    // close button checked above.
    EXPECT_TRUE(dialog.windowFlags() & Qt::CustomizeWindowHint);
    auto* label = dialog.findChild<QLabel*>("mLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(),
              "Some folders could not be found automatically. Please find their locations below.");
    auto* table = dialog.findChild<QTableWidget*>("mMissingTable");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Path");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "");
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 1)->text(), QDir::toNativeSeparators("/media/Trip 2024/%s%n"));
    EXPECT_EQ(table->item(1, 1)->text(), QDir::toNativeSeparators("/home/me/Pictures/Old"));
    for (int row = 0; row < 2; ++row) {
        ASSERT_NE(removeButton(table, row), nullptr);
        EXPECT_EQ(removeButton(table, row)->text(), QString::fromUtf8("\u274c"));
        EXPECT_FALSE(removeButton(table, row)->isCheckable());
        ASSERT_NE(locateButton(table, row), nullptr);
        EXPECT_EQ(locateButton(table, row)->text(), "Locate...");
    }
    auto* done = dialog.findChild<QPushButton*>("mDone");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->text(), "Done");
    EXPECT_FALSE(done->isEnabled()) << "after a restore every row needs an answer first";
    // The last argument decides whether Done is enabled while rows are still open. The same
    // records serve both dialogs, since the test keeps its reference to them until the end.
    SXMissingFoldersDlg early(nullptr);
    early.setMissingFolders(folders.items, nullptr, true);
    EXPECT_TRUE(early.findChild<QPushButton*>("mDone")->isEnabled()) << "the browse command: at once";
    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(shots + "/missing-folders.png");
    }
}

// Done, Escape and the window manager's close by the rows' state.
TEST(SXMissingFoldersDlg, OnlyDoneClosesAndOnlyOnceEveryRowIsSettledOrClosingIsAllowed) {
    struct Row {
        int folders;
        bool allowClose;
        int settled;
        bool closes;
    };
    // Closing needs either the permission or as many settled rows as there are folders. With no
    // folders nothing is open, so that dialog may close at once, while one settled row out of two
    // is not enough.
    const Row rows[] = {
        {0, false, 0, true},  {2, true, 0, true},  {2, false, 0, false},
        {2, false, 1, false}, {2, false, 2, true},
    };
    Answers answers;
    for (const Row& r : rows) {
        SCOPED_TRACE(QString("%1 folders, allow %2, %3 settled")
                         .arg(r.folders)
                         .arg(r.allowClose)
                         .arg(r.settled)
                         .toStdString());
        QStringList paths;
        for (int i = 0; i < r.folders; ++i)
            paths << QString("/gone/%1").arg(i);
        Folders folders(paths);
        Actions actions;
        SXMissingFoldersDlg dialog(nullptr);
        dialog.setMissingFolders(folders.items, &actions, r.allowClose);
        // Even rows are located and odd ones removed, so two settled rows cover both ways. The new
        // path ends in the same name as the old one, "/found/0" for "/gone/0", so no question
        // about the name comes up.
        for (int i = 0; i < r.settled; ++i)
            ASSERT_EQ(i % 2 ? dialog.remove(i) : dialog.locate(i, "/found/" + QString::number(i)), kVXNoErr);
        EXPECT_EQ(dialog.resolvedCount(), r.settled);
        EXPECT_EQ(dialog.findChild<QPushButton*>("mDone")->isEnabled(), r.closes);

        dialog.show();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &escape);
        // This holds for the rows that may close as well: Escape is ignored even when Done is
        // enabled.
        EXPECT_TRUE(dialog.isVisible()) << "Escape never closes";
        dialog.close(); // the window manager's close goes through reject
        EXPECT_EQ(!dialog.isVisible(), r.closes);
        // The close above may have hidden the dialog, so it is shown again before Done is tried.
        dialog.show();
        // The slot is called directly because a disabled button would not emit a click. That way
        // the slot's own check is tested too.
        dialog.onDone();
        EXPECT_EQ(!dialog.isVisible(), r.closes);
        if (r.closes) {
            EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        }
        dialog.hide();
    }
}

TEST(SXMissingFoldersDlg, RowActionsGoThroughTheContextAndSettleTheirRowOnce) {
    Answers answers;
    Folders folders({"/gone/a", "/gone/b"});
    Actions actions;
    SXMissingFoldersDlg dialog(nullptr);
    dialog.setMissingFolders(folders.items, &actions, false);
    auto* table = dialog.findChild<QTableWidget*>("mMissingTable");
    EXPECT_EQ(dialog.locate(0, "/found/a"), kVXNoErr);
    EXPECT_EQ(table->item(0, 1)->text(), QDir::toNativeSeparators("/found/a"));
    EXPECT_EQ(removeButton(table, 0)->text(), QString::fromUtf8("\u2705"));
    EXPECT_FALSE(removeButton(table, 0)->isEnabled());
    // The dialog is not shown in this test, so isVisible would be false for both states of the
    // button. isHidden tells whether the button itself was hidden.
    EXPECT_TRUE(locateButton(table, 0)->isHidden());
    EXPECT_EQ(dialog.locate(0, "/found/again"), kVXErrBadArgument); // settled rows take no second answer
    // A row outside the table and, below, an empty target path are refused before the context is
    // asked, which is why neither shows up in the recorded requests at the end.
    EXPECT_EQ(dialog.remove(5), kVXErrBadArgument);
    EXPECT_EQ(dialog.locate(1, QString()), kVXErrBadArgument);
    actions.answer = kVXErrCancelled; // a cancelled action leaves the row open
    EXPECT_EQ(dialog.remove(1), kVXErrCancelled);
    EXPECT_TRUE(removeButton(table, 1)->isEnabled());
    EXPECT_EQ(dialog.resolvedCount(), 1);
    actions.answer = kVXNoErr;
    // The same row can be tried again because the cancelled attempt did not settle it; the list
    // below therefore holds its removal twice.
    EXPECT_EQ(dialog.remove(1), kVXNoErr);
    // A removed row ends with an empty mark, whereas a located one gets the tick.
    EXPECT_EQ(removeButton(table, 1)->text(), "");
    EXPECT_FALSE(removeButton(table, 1)->isEnabled());
    EXPECT_TRUE(locateButton(table, 1)->isHidden());
    EXPECT_TRUE(dialog.findChild<QPushButton*>("mDone")->isEnabled());
    EXPECT_EQ(actions.asked, (QStringList{"locate /gone/a -> /found/a", "remove /gone/b", "remove /gone/b"}));
    EXPECT_TRUE(answers.asked.isEmpty()) << "no question for a removal or a folder of the same name";
}

// After a restore a failed repair must not pass for a settled one: a locate
// that failed is told and its row stays open (Done stays disabled); a
// removal that failed marks its row and counts it.
TEST(SXMissingFoldersDlg, FailedRepairsAreToldAndCountedHonestly) {
    Answers answers;
    Folders folders({"/gone/a", "/gone/b"});
    Actions actions;
    // Any error that is neither success nor the cancel code would do here. A cancelled action
    // passes without a message, a failed locate is reported.
    actions.answer = 1016;
    SXMissingFoldersDlg dialog(nullptr);
    dialog.setMissingFolders(folders.items, &actions, false);
    auto* table = dialog.findChild<QTableWidget*>("mMissingTable");
    auto* done = dialog.findChild<QPushButton*>("mDone");
    // The context's own code comes back to the caller unchanged.
    EXPECT_EQ(dialog.locate(0, "/found/a"), 1016);
    EXPECT_EQ(dialog.resolvedCount(), 0);
    EXPECT_TRUE(removeButton(table, 0)->isEnabled());
    EXPECT_FALSE(locateButton(table, 0)->isHidden());
    EXPECT_EQ(removeButton(table, 0)->text(), QString::fromUtf8("\u274c"));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains("/found/a")) << answers.asked[0].text.toStdString();
    EXPECT_TRUE(answers.asked[0].text.contains("is still missing"));
    EXPECT_EQ(dialog.remove(1), 1016);
    // A failed removal counts as resolved and as failed at the same time. The first row is still
    // open, so one of two is settled and Done stays disabled.
    EXPECT_EQ(dialog.resolvedCount(), 1);
    EXPECT_EQ(dialog.failedCount(), 1);
    EXPECT_TRUE(table->item(1, 1)->text().contains("could not be removed"));
    EXPECT_FALSE(removeButton(table, 1)->isEnabled());
    EXPECT_FALSE(done->isEnabled());
    actions.answer = kVXNoErr;
    EXPECT_EQ(dialog.locate(0, "/found/a"), kVXNoErr);
    // The retry settles the first row and makes it two of two. The failed removal does not hold
    // Done back, since it was counted as an answer.
    EXPECT_TRUE(done->isEnabled());
}

// A folder of another name is asked about; No leaves the row open, Yes
// locates it. "Locate..." asks for the folder through the seam.
TEST(SXMissingFoldersDlg, AnotherNameIsAskedAboutAndTheChooserHasItsCaption) {
    Answers answers;
    Folders folders({"/gone/Photos 2020"});
    Actions actions;
    SXMissingFoldersDlg dialog(nullptr);
    dialog.setMissingFolders(folders.items, &actions, true);
    answers.reply = QMessageBox::No;
    // The last parts of the two paths are compared, "Photos 2020" with "Photos 2021". A No is
    // reported as a cancel and comes before the context, which therefore has no request on record.
    EXPECT_EQ(dialog.locate(0, "/found/Photos 2021"), kVXErrCancelled);
    EXPECT_TRUE(actions.asked.isEmpty());
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].title, "Names do not Match");
    EXPECT_EQ(answers.asked[0].text,
              "The name of the folder you have chosen does not match. Do you want to continue?");
    answers.reply = QMessageBox::Yes;
    QStringList captions;
    // This responder plays the folder chooser by filling in the value and returning true. It
    // refers to a local list, so it is removed again before the test ends.
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
        captions << r.kind + ": " + r.title;
        *value = QStringLiteral("/found/Photos 2021");
        return true;
    });
    // The chosen folder goes through the same name check as a direct locate, and the Yes set above
    // lets it pass on to the context.
    EXPECT_EQ(dialog.locateFolder(0), kVXNoErr);
    TessolDialogSeam::setValueResponder({});
    // The caption is compared exactly, including the two blanks at its end.
    EXPECT_EQ(captions, QStringList{"folder: Choose a folder  "});
    EXPECT_EQ(actions.asked, QStringList{"locate /gone/Photos 2020 -> /found/Photos 2021"});
}

TEST(SXMissingFoldersDlg, WithoutAContextTheActionsAreNotBuiltAndSaySoOnce) {
    Answers answers;
    Folders folders({"/gone/a", "/gone/b"});
    SXMissingFoldersDlg dialog(nullptr);
    dialog.setMissingFolders(folders.items, nullptr, false);
    // The capture has to start before the first action, or the single message of each kind would
    // be missed.
    scalora_test::LogCapture log;
    EXPECT_EQ(dialog.locate(0, "/found/a"), kVXErrNotSupported);
    // The second attempt fails in the same way but adds no line to the log, so the count below
    // stays at one.
    EXPECT_EQ(dialog.locate(0, "/found/a"), kVXErrNotSupported);
    EXPECT_EQ(dialog.remove(1), kVXErrNotSupported);
    EXPECT_EQ(log.count("Removing a missing folder is not available"), 1);
    EXPECT_EQ(log.count("Locating a missing folder is not available"), 1);
    EXPECT_EQ(dialog.resolvedCount(), 1) << "the failed removal is settled, the locate is not";
    EXPECT_EQ(dialog.failedCount(), 1);
    // One row is still open and closing was not allowed, so Done must not accept the dialog.
    dialog.onDone();
    EXPECT_NE(dialog.result(), int(QDialog::Accepted));
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The theme is applied to the application object, so it has to follow the construction of that
    // object and precede the first dialog.
    VXWidgetsApplyTheme(&app); // as the application draws it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
