// The file operations on real folders with a real catalog: photos move,
// rename and go to the trash with their sidecars, the catalog follows, the
// conflict question and the delete confirmation are answered through the
// dialog seam, and undo puts back exactly what was done.

#include "file_fixture.h"
#include "sxfileop.h"
#include "sxfileopservice.h"
#include "sxfileopundocmd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTranslator>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUrl>

#include <cerrno>
#include <functional>
#include <cstring>

#include "log_capture.h"
#include "qt_pump.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "sxassetmgr.h"
#include "sxfileutils.h"
#include "sxutils.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/os/VXFileSys.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "catalog_fixture.h"

namespace {

using testfiles::read;
using testfiles::write;

QStringList names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

SXFileOpLocation at(const QString& path, bool isFile = true) {
    SXFileOpLocation l;
    l.path = VXQtPath(path, !isFile);
    l.isFile = isFile;
    l.isRaw = VXQtPath(path).isRawPhoto();
    return l;
}

// One group: a photo and the sidecars that travel with it.
SXFileOpItemGroup group(const QString& photo, const QStringList& sidecars, const QString& destination = {}) {
    SXFileOpItemGroup g;
    g.addItem(at(photo), VXQtPath(), false);
    for (const QString& s : sidecars)
        g.addItem(at(s), VXQtPath(), false, SXFileOpItem::kCompanion);
    if (!destination.isEmpty()) g.destination = VXQtPath(destination, true);
    return g;
}

SXFileOpItemGroups groupsOf(std::initializer_list<SXFileOpItemGroup> list) {
    SXFileOpItemGroups g;
    for (const SXFileOpItemGroup& one : list)
        g.groups.append(one);
    return g;
}

// Answers every message box with the button of a text and remembers what
// was asked.
struct Answers {
    QList<TessolDialogRequest> asked;
    QString button; // empty: escape
    Answers() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked.append(r);
            if (!r.customButtons.isEmpty()) {
                const int i = r.customButtons.indexOf(button);
                if (i >= 0) return TessolDialogSeam::customButtonAnswer(i);
                return r.customEscape >= 0 ? TessolDialogSeam::customButtonAnswer(r.customEscape)
                                           : int(QMessageBox::Cancel);
            }
            return int(QMessageBox::Ok);
        });
    }
    ~Answers() { TessolDialogSeam::setResponder({}); }
};

class FileOps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // Each test starts with an empty trash, also when they share a process.
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash").removeRecursively();
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        SXFileOpService::instance()->clearUndoStack();
    }
    void TearDown() override {
        SXFileOpService::instance()->clearUndoStack();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    VXExploreKey catalogue(const QString& rel) {
        bool found = false;
        EXPECT_EQ(catalog()->discoverPhoto(VXQtPath(p(rel)), &found), kVXNoErr);
        return keyOf(rel);
    }
    VXExploreKey keyOf(const QString& rel) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(p(rel)), &key);
        return key;
    }
    void shoot(const QString& folder) {
        write(p(folder + "/IMG_1.CR2"), "raw bytes");
        write(p(folder + "/IMG_1.xmp"), "<xmp/>");
        write(p(folder + "/IMG_1.varnel"), "settings");
        write(p(folder + "/a.jpg"), "jpeg");
    }
    SXFileOpItemGroup rawGroup(const QString& folder, const QString& destination = {}) {
        return group(p(folder + "/IMG_1.CR2"), {p(folder + "/IMG_1.xmp"), p(folder + "/IMG_1.varnel")},
                     destination.isEmpty() ? QString() : p(destination));
    }
    QTemporaryDir mDir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/ops-XXXXXX"};
};

} // namespace

TEST_F(FileOps, MoveCarriesSidecarsAndTheCatalogEntryAndUndoRedoFollow) {
    shoot("shoot");
    QDir().mkpath(p("dest"));
    const VXExploreKey key = catalogue("shoot/IMG_1.CR2");
    ASSERT_TRUE(key.isValid());
    SXFileOpService* service = SXFileOpService::instance();

    ASSERT_EQ(service->moveGroups(groupsOf({rawGroup("shoot", "dest")})), kVXNoErr);
    EXPECT_EQ(names(p("dest")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp"}));
    EXPECT_EQ(names(p("shoot")), QStringList{"a.jpg"});
    EXPECT_EQ(keyOf("dest/IMG_1.CR2"), key); // the same entry: albums and settings keep it
    EXPECT_FALSE(keyOf("shoot/IMG_1.CR2").isValid());
    ASSERT_TRUE(service->canUndo());

    service->undo();
    EXPECT_EQ(names(p("dest")), QStringList());
    EXPECT_EQ(names(p("shoot")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));
    EXPECT_EQ(keyOf("shoot/IMG_1.CR2"), key);
    service->redo();
    EXPECT_EQ(names(p("dest")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp"}));
    // Moving into the folder the items already lie in does nothing.
    EXPECT_EQ(service->moveGroups(groupsOf({rawGroup("dest", "dest")})), kVXNoErr);
    EXPECT_TRUE(service->canUndo());
}

TEST_F(FileOps, CopyAndDuplicateCarrySidecarsAndUndoRemovesOnlyUnchangedCopies) {
    shoot("shoot");
    write(p("dest/IMG_1.CR2"), "older");
    SXFileOpService* service = SXFileOpService::instance();
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    {
        Answers answers;
        answers.button = "Replace";
        ASSERT_EQ(service->copyGroups(groupsOf({rawGroup("shoot", "dest")})), kVXNoErr);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].title, "Copy");
    }
    EXPECT_EQ(names(p("dest")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp"}));
    EXPECT_EQ(read(p("dest/IMG_1.CR2")), "raw bytes");
    EXPECT_TRUE(keyOf("dest/IMG_1.CR2").isValid());
    EXPECT_EQ(names(p("shoot")).size(), 4); // the sources stay
    // Someone edits one copy before the undo: it goes to the trash, not away.
    write(p("dest/IMG_1.xmp"), "edited after the copy");
    service->undo();
    EXPECT_EQ(names(p("dest")), QStringList{"IMG_1.CR2"});
    EXPECT_EQ(read(p("dest/IMG_1.CR2")), "older"); // what Replace set aside is back
    EXPECT_EQ(names(trash), QStringList{"IMG_1.xmp"});
    EXPECT_EQ(read(trash + "/IMG_1.xmp"), "edited after the copy");
    EXPECT_EQ(names(p("shoot")).size(), 4);

    // A duplicate takes a free name beside its photo, for every file of the
    // group; the originals are untouched.
    ASSERT_EQ(service->duplicateGroups(groupsOf({rawGroup("shoot")})), kVXNoErr);
    EXPECT_EQ(names(p("shoot")), (QStringList{"IMG_1 2.CR2", "IMG_1 2.varnel", "IMG_1 2.xmp", "IMG_1.CR2",
                                              "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));
    EXPECT_EQ(read(p("shoot/IMG_1 2.xmp")), "<xmp/>");
    service->undo();
    EXPECT_EQ(names(p("shoot")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));
    // A folder cannot go into itself.
    SXFileOpItemGroups into;
    SXFileOpItemGroup g;
    g.addItem(at(p("shoot"), false), VXQtPath(), false);
    g.destination = VXQtPath(p("shoot/inner"), true);
    into.groups.append(g);
    QDir().mkpath(p("shoot/inner"));
    Answers quiet;
    EXPECT_NE(service->copyGroups(into), kVXNoErr);
    EXPECT_FALSE(service->canUndo());
    EXPECT_TRUE(names(p("shoot/inner")).isEmpty());
}

TEST_F(FileOps, TheConflictQuestionDecidesAndNothingIsOverwrittenUnasked) {
    struct Case {
        const char* answer;
        QStringList dest;
        const char* destRaw; // bytes at dest/IMG_1.CR2 afterwards
    };
    const QList<Case> cases = {
        {"Stop", {"IMG_1.CR2", "IMG_1.xmp"}, "older"},
        {"", {"IMG_1.CR2", "IMG_1.xmp"}, "older"}, // escape or closing the box is Stop
        {"Keep Both", {"IMG_1 2.CR2", "IMG_1 2.varnel", "IMG_1 2.xmp", "IMG_1.CR2", "IMG_1.xmp"}, "older"},
        {"Replace", {"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp"}, "raw bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        QDir(p("shoot")).removeRecursively();
        QDir(p("dest")).removeRecursively();
        shoot("shoot");
        write(p("dest/IMG_1.CR2"), "older");
        write(p("dest/IMG_1.xmp"), "older xmp");
        Answers answers;
        answers.button = c.answer;
        ASSERT_EQ(SXFileOpService::instance()->moveGroups(groupsOf({rawGroup("shoot", "dest")})), kVXNoErr);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].title, "Move");
        EXPECT_EQ(answers.asked[0].text,
                  "Newer items already exist in this location. Do you want to replace them "
                  "with the older ones you're moving?");
        EXPECT_TRUE(answers.asked[0].customButtons.contains("Keep Both"));
        EXPECT_FALSE(answers.asked[0].customButtons.contains("Don't Replace"));
        EXPECT_EQ(names(p("dest")), c.dest);
        EXPECT_EQ(read(p("dest/IMG_1.CR2")), c.destRaw);
    }
    // Replace set the old target aside in the trash; undo brings it back.
    SXFileOpService::instance()->undo();
    EXPECT_EQ(read(p("dest/IMG_1.CR2")), "older");
    EXPECT_EQ(read(p("dest/IMG_1.xmp")), "older xmp");
    EXPECT_EQ(read(p("shoot/IMG_1.CR2")), "raw bytes");
}

TEST_F(FileOps, TrashAsksFirstLeavesTheCatalogAndUndoRestoresBytesAndEntry) {
    shoot("shoot");
    ASSERT_TRUE(catalogue("shoot/IMG_1.CR2").isValid());
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    SXFileOpService* service = SXFileOpService::instance();
    {
        // The application's English plural forms, as a start in English
        // loads them: the question counts "1 item", never "1 item(s)".
        QTranslator plurals;
        ASSERT_TRUE(plurals.load(QStringLiteral(SCALORA_ENGLISH_PLURALS)));
        QCoreApplication::installTranslator(&plurals);
        Answers answers;
        answers.button = "Cancel";
        EXPECT_EQ(service->deleteGroups(groupsOf({rawGroup("shoot")})), kVXErrCancelled);
        QCoreApplication::removeTranslator(&plurals);
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(answers.asked[0].title, "Remove Files");
        EXPECT_EQ(answers.asked[0].text, "Are you sure you want to move 1 item to the Trash? Any associated "
                                         "versions will be moved as well.");
        EXPECT_EQ(names(p("shoot")).size(), 4);
    }
    Answers answers;
    answers.button = "Delete";
    ASSERT_EQ(service->deleteGroups(groupsOf({rawGroup("shoot")})), kVXNoErr);
    EXPECT_EQ(names(p("shoot")), QStringList{"a.jpg"});
    EXPECT_EQ(names(trash + "/files"), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp"}));
    EXPECT_EQ(names(trash + "/info").size(), 3); // a file manager lists them
    EXPECT_FALSE(keyOf("shoot/IMG_1.CR2").isValid());

    service->undo();
    EXPECT_EQ(read(p("shoot/IMG_1.CR2")), "raw bytes");
    EXPECT_EQ(read(p("shoot/IMG_1.xmp")), "<xmp/>");
    EXPECT_EQ(read(p("shoot/IMG_1.varnel")), "settings");
    EXPECT_TRUE(names(trash + "/files").isEmpty());
    EXPECT_TRUE(names(trash + "/info").isEmpty());
    EXPECT_TRUE(keyOf("shoot/IMG_1.CR2").isValid());
}

TEST_F(FileOps, AHalfDoneRecycleKeepsUndoForWhatItDid) {
    write(p("s/a.jpg"), "a");
    SXFileOpService* service = SXFileOpService::instance();
    Answers answers;
    answers.button = "Delete";
    // The second photo vanished before the run: the first is in the trash
    // (a vanished file does not turn the trash into a permanent delete).
    const SXFileOpItemGroups groups = groupsOf({group(p("s/a.jpg"), {}), group(p("s/gone.jpg"), {})});
    EXPECT_EQ(service->deleteGroups(groups), kVXErrFileNotFound);
    EXPECT_TRUE(answers.asked.first().text.contains("to the Trash"));
    EXPECT_FALSE(QFileInfo::exists(p("s/a.jpg")));
    EXPECT_EQ(answers.asked.last().title, "File Operation Error");
    ASSERT_TRUE(service->canUndo());
    service->undo();
    EXPECT_EQ(read(p("s/a.jpg")), "a");
    // Nothing done: nothing to undo.
    EXPECT_EQ(service->deleteGroups(groupsOf({group(p("s/gone.jpg"), {})})), kVXErrFileNotFound);
    EXPECT_FALSE(service->canUndo());
}

// Many photos go to the trash in batches whose info files are synced
// together. A run that stops half way (a photo vanished in the third batch)
// leaves every file once, in the trash with its info file or where it was,
// and no info file without its item; undo brings back all that went.
TEST_F(FileOps, AStoppedTrashOfManyPhotosLeavesEachFileOnceAndNoInfoFileAlone) {
    constexpr int kPhotos = 600; // 1,200 files: more than two batches
    constexpr int kGone = 550;
    SXFileOpItemGroups groups;
    for (int i = 0; i < kPhotos; ++i) {
        const QString photo = p(QString("many/IMG_%1.jpg").arg(i));
        const QString xmp = p(QString("many/IMG_%1.xmp").arg(i));
        if (i != kGone) write(photo, QByteArray::number(i));
        write(xmp, "<xmp/>");
        groups.groups.append(group(photo, {xmp}));
    }
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    SXFileOpService* service = SXFileOpService::instance();
    Answers answers;
    answers.button = "Delete";
    EXPECT_EQ(service->deleteGroups(groups), kVXErrFileNotFound);
    const QStringList trashed = names(trash + "/files");
    EXPECT_EQ(trashed.size(), 2 * kGone) << "every group before the vanished photo";
    QStringList infos;
    for (const QString& name : trashed)
        infos << name + ".trashinfo";
    EXPECT_EQ(names(trash + "/info"), infos) << "one info file for each item, none left unused";
    for (int i = 0; i < kPhotos; ++i) {
        const QString name = QString("IMG_%1.jpg").arg(i);
        if (i == kGone) continue;
        EXPECT_NE(QFileInfo::exists(p("many/" + name)), trashed.contains(name)) << name.toStdString();
    }
    ASSERT_TRUE(service->canUndo());
    service->undo();
    EXPECT_TRUE(names(trash + "/files").isEmpty());
    EXPECT_TRUE(names(trash + "/info").isEmpty());
    EXPECT_EQ(names(p("many")).size(), 2 * kPhotos - 1);
    EXPECT_EQ(read(p("many/IMG_0.jpg")), "0");
    EXPECT_EQ(read(p("many/IMG_599.jpg")), "599");
}

TEST_F(FileOps, RenameGivesTheGroupOneBaseNameAndRefusesWithoutChangingAnything) {
    shoot("shoot");
    const VXExploreKey key = catalogue("shoot/IMG_1.CR2");
    SXFileOpService* service = SXFileOpService::instance();
    Answers answers;
    answers.button = "Close";
    ASSERT_EQ(service->renameGroups(groupsOf({rawGroup("shoot")}), {VXQtPath(p("elsewhere/Beach.jpg"))}),
              kVXNoErr);
    // Each file stays in its folder and keeps its own extension.
    EXPECT_EQ(names(p("shoot")), (QStringList{"Beach.CR2", "Beach.varnel", "Beach.xmp", "a.jpg"}));
    EXPECT_EQ(keyOf("shoot/Beach.CR2"), key);
    service->undo();
    EXPECT_EQ(names(p("shoot")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));

    struct Case {
        const char* newName;
        VXResult code;
    };
    // The photo's name is taken, or only a sidecar's: the whole group keeps
    // its names.
    write(p("shoot/Raw.CR2"), "another photo");
    write(p("shoot/Taken.xmp"), "someone else's");
    for (const Case& c : {Case{"Raw.jpg", kVXErrFileExists}, Case{"Taken.CR2", kVXErrFileExists},
                          Case{"..", kVXErrInvalidName}}) {
        SCOPED_TRACE(c.newName);
        EXPECT_EQ(service->renameGroups(groupsOf({rawGroup("shoot")}),
                                        {VXQtPath(p(QString("shoot/") + c.newName))}),
                  c.code);
        EXPECT_FALSE(service->canUndo());
        EXPECT_EQ(names(p("shoot")),
                  (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "Raw.CR2", "Taken.xmp", "a.jpg"}));
        EXPECT_EQ(read(p("shoot/Raw.CR2")), "another photo");
    }
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.last().title, "Error Renaming Files");
    EXPECT_EQ(
        answers.asked.last().text,
        "1 files could not be renamed because of errors.\n\nPress the Show Log button to see the errors.");
}

TEST_F(FileOps, BatchRenamePairsPathsByGroupAndCannotBeUndone) {
    write(p("b/one.jpg"), "1");
    write(p("b/two.jpg"), "2");
    write(p("b/two.xmp"), "2x");
    SXFileOpService* service = SXFileOpService::instance();
    ASSERT_EQ(
        service->renameGroups(groupsOf({group(p("b/one.jpg"), {}), group(p("b/two.jpg"), {p("b/two.xmp")})}),
                              {VXQtPath(p("b/x 1.jpg")), VXQtPath(p("b/x 2.jpg"))}),
        kVXNoErr);
    EXPECT_EQ(read(p("b/x 1.jpg")), "1");
    EXPECT_EQ(read(p("b/x 2.jpg")), "2");
    EXPECT_EQ(read(p("b/x 2.xmp")), "2x");
    EXPECT_FALSE(service->canUndo());
}

TEST_F(FileOps, UndoFailuresAreReportedAndDropTheCommand) {
    SXFileOpService* service = SXFileOpService::instance();
    Answers answers;
    // A created folder goes on undo only while it is empty.
    ASSERT_EQ(service->createFolder(VXQtPath(p("new"), true)), kVXNoErr);
    EXPECT_TRUE(QFileInfo(p("new")).isDir());
    service->undo();
    EXPECT_FALSE(QFileInfo::exists(p("new")));
    service->redo();
    write(p("new/kept.jpg"), "kept");
    service->undo();
    scalora_test::pumpUntil([&] { return !service->canUndo() && !service->canRedo(); });
    EXPECT_EQ(read(p("new/kept.jpg")), "kept");
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.last().title, "Undo Error");
    EXPECT_TRUE(
        answers.asked.last().text.startsWith("Cannot undo Create Folder\n\n The undo operation could not "
                                             "be performed because:\n\n"));

    // Files moved back by hand meanwhile: not found.
    shoot("shoot");
    QDir().mkpath(p("dest"));
    ASSERT_EQ(service->moveGroups(groupsOf({rawGroup("shoot", "dest")})), kVXNoErr);
    for (const char* n : {"IMG_1.CR2", "IMG_1.xmp", "IMG_1.varnel"})
        ASSERT_TRUE(QFile::rename(p(QString("dest/") + n), p(QString("shoot/") + n)));
    service->undo();
    scalora_test::pumpUntil([&] { return !service->canUndo(); });
    EXPECT_FALSE(service->canUndo());
    EXPECT_EQ(answers.asked.last().text,
              "Cannot undo Move Items\n\n The files or folders cannot be found, they "
              "may have been moved or deleted.");
    EXPECT_EQ(names(p("shoot")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));

    // Names a new folder may not take are refused before anything is made.
    for (const char* bad : {"..", "a\nb/c"}) {
        EXPECT_NE(service->createFolder(VXQtPath(p("dest/") + bad, true)), kVXNoErr);
        EXPECT_FALSE(service->canUndo());
    }
}

TEST_F(FileOps, DelegatesAreToldInOrderAndAFailingOneDoesNotStopTheOthers) {
    struct Recorder : SXFileOpServiceDelegate {
        Recorder(int o, QStringList* log, VXResult answer = kVXNoErr)
            : mOrder(o), mLog(log), mAnswer(answer) {}
        int32_t order() const override { return mOrder; }
        VXResult fileOpWillRun(SXFileOpMsg& m) override { return note("will", m); }
        VXResult fileOpDidRun(SXFileOpMsg& m) override { return note("did", m); }
        VXResult fileOpDidFinish(SXFileOpMsg& m) override { return note("finish", m); }
        VXResult note(const char* hook, const SXFileOpMsg& m) {
            *mLog << QString("%1:%2:%3:%4").arg(hook).arg(mOrder).arg(m.type).arg(m.result);
            return mAnswer;
        }
        int mOrder;
        QStringList* mLog;
        VXResult mAnswer;
    };
    QStringList log;
    Recorder d3(3, &log), d0(0, &log), d2(2, &log, kVXErrAccessDenied), d1(1, &log);
    SXFileOpService* service = SXFileOpService::instance();
    for (Recorder* d : {&d3, &d0, &d2, &d1, &d1})
        service->addDelegate(d);
    scalora_test::LogCapture logged;
    ASSERT_EQ(service->createFolder(VXQtPath(p("made"), true)), kVXNoErr);
    for (Recorder* d : {&d3, &d0, &d2, &d1})
        service->removeDelegate(d);
    EXPECT_EQ(log, (QStringList{"will:0:6:0", "will:1:6:0", "will:2:6:0", "will:3:6:0", "did:0:6:0",
                                "did:1:6:0", "did:2:6:0", "did:3:6:0", "finish:0:6:0", "finish:1:6:0",
                                "finish:2:6:0", "finish:3:6:0"}));
    EXPECT_EQ(logged.count("file-operation delegate failed"), 3);
}

TEST_F(FileOps, PasteCopiesWhatTheClipboardNamesAndSaysWhenNothingIsThere) {
    shoot("shoot");
    QDir().mkpath(p("dest"));
    SXFileOpService* service = SXFileOpService::instance();
    Answers answers;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(p("shoot/IMG_1.CR2")), QUrl::fromLocalFile(p("shoot/gone.jpg")),
                   QUrl("https://example.com/x.jpg")});
    QApplication::clipboard()->setMimeData(data);
    ASSERT_EQ(service->pasteToFolder(VXQtPath(p("dest"), true)), kVXNoErr);
    // The photo came with its XMP and settings sidecars; a vanished file
    // and a web address are left out.
    EXPECT_EQ(names(p("dest")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp"}));
    EXPECT_TRUE(answers.asked.isEmpty());
    ASSERT_TRUE(service->canUndo());
    service->undo();
    EXPECT_TRUE(names(p("dest")).isEmpty());

    auto* nothing = new QMimeData;
    nothing->setUrls({QUrl::fromLocalFile(p("shoot/gone.jpg"))});
    QApplication::clipboard()->setMimeData(nothing);
    EXPECT_EQ(service->pasteToFolder(VXQtPath(p("dest"), true)), kVXNoErr);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].title, "No items to copy");
    EXPECT_EQ(answers.asked[0].text, "The copy can not be completed because none of the items to be copied "
                                     "exist in their original locations.");
    EXPECT_TRUE(names(p("dest")).isEmpty());
}

TEST_F(FileOps, ANewFolderWithItemsIsOneUndoStepAndVersionsAloneAreRefused) {
    shoot("shoot");
    const VXExploreKey raw = catalogue("shoot/IMG_1.CR2");
    const VXExploreKey jpeg = catalogue("shoot/a.jpg");
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(raw, "Warm", &version), kVXNoErr);
    SXFileOpService* service = SXFileOpService::instance();
    Answers answers;

    ASSERT_EQ(service->createFolderWith(VXQtPath(p("shoot/picked"), true), {raw, jpeg, version},
                                        SXFileOpService::kNewFolderMove),
              kVXNoErr);
    // The sidecars moved with their photo: none stays behind for a later
    // photo of that name to take over.
    EXPECT_EQ(names(p("shoot/picked")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));
    EXPECT_EQ(names(p("shoot")), QStringList{"picked"});
    EXPECT_EQ(keyOf("shoot/picked/IMG_1.CR2"), raw);
    EXPECT_EQ(service->undoStack()->undoText(), "Create Folder and Move");
    service->undo(); // both parts at once
    EXPECT_FALSE(QFileInfo::exists(p("shoot/picked")));
    EXPECT_EQ(names(p("shoot")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));
    EXPECT_EQ(keyOf("shoot/IMG_1.CR2"), raw);

    ASSERT_EQ(
        service->createFolderWith(VXQtPath(p("shoot/copied"), true), {jpeg}, SXFileOpService::kNewFolderCopy),
        kVXNoErr);
    EXPECT_EQ(names(p("shoot/copied")), QStringList{"a.jpg"});
    EXPECT_TRUE(QFileInfo::exists(p("shoot/a.jpg")));

    // Only a version chosen: refused, no folder made.
    EXPECT_EQ(service->createFolderWith(VXQtPath(p("shoot/versions"), true), {version},
                                        SXFileOpService::kNewFolderCopy),
              kVXNoErr);
    EXPECT_FALSE(QFileInfo::exists(p("shoot/versions")));
    ASSERT_FALSE(answers.asked.isEmpty());
    EXPECT_EQ(answers.asked.last().title, "Cannot Copy Versions");
    EXPECT_EQ(answers.asked.last().text,
              "Sorry, only original files can be copied to another folder. When you "
              "move an original, the versions go with it.");
    EXPECT_FALSE(service->canUndo());

    // The copy fails (its source vanished after it was chosen): both parts
    // are rolled back.
    write(p("shoot/gone.jpg"), "x");
    const VXExploreKey gone = catalogue("shoot/gone.jpg");
    QFile::remove(p("shoot/gone.jpg"));
    EXPECT_EQ(
        service->createFolderWith(VXQtPath(p("shoot/failed"), true), {gone}, SXFileOpService::kNewFolderCopy),
        1);
    EXPECT_FALSE(QFileInfo::exists(p("shoot/failed")));
    EXPECT_FALSE(service->canUndo());
}

TEST_F(FileOps, BatchAnswersArePairedByFileAndFoldersWithFilesAreRefused) {
    write(p("b/one.jpg"), "1");
    write(p("b/two.jpg"), "2");
    write(p("b/two.xmp"), "2x");
    SXFileOpService* service = SXFileOpService::instance();
    // The renamer answers in its own order (not the groups').
    QList<SXFileOpLocation> asked;
    SXFileOpService::setBatchRenamer([&](const QList<SXFileOpLocation>& files, IQueryToolsForRawPlusJpg*,
                                         QList<QPair<VXQtPath, VXQtPath>>* newPaths) {
        asked = files;
        *newPaths = {{VXQtPath(p("b/two.jpg")), VXQtPath(p("b/B.jpg"))},
                     {VXQtPath(p("b/one.jpg")), VXQtPath(p("b/A.jpg"))}};
        return true;
    });
    const SXFileOpItemGroups groups =
        groupsOf({group(p("b/one.jpg"), {}), group(p("b/two.jpg"), {p("b/two.xmp")})});
    ASSERT_EQ(service->renameGroupsAsking(groups, 0), kVXNoErr);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(read(p("b/A.jpg")), "1");
    EXPECT_EQ(read(p("b/B.jpg")), "2");
    EXPECT_EQ(read(p("b/B.xmp")), "2x"); // the sidecar follows its own photo

    // Cancelled: nothing changes.
    SXFileOpService::setBatchRenamer([](const QList<SXFileOpLocation>&, IQueryToolsForRawPlusJpg*,
                                        QList<QPair<VXQtPath, VXQtPath>>*) { return false; });
    EXPECT_EQ(service->renameGroupsAsking(groupsOf({group(p("b/A.jpg"), {}), group(p("b/B.jpg"), {})}), 0),
              kVXErrCancelled);
    EXPECT_EQ(names(p("b")), (QStringList{"A.jpg", "B.jpg", "B.xmp"}));

    // A folder and a file in one rename: refused with a message.
    QDir().mkpath(p("b/sub"));
    SXFileOpItemGroup folder;
    folder.addItem(at(p("b/sub"), false), VXQtPath(), false);
    Answers answers;
    EXPECT_EQ(service->renameGroupsAsking(groupsOf({folder, group(p("b/A.jpg"), {})}), 0), -1);
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked[0].title, "Cannot rename");
    EXPECT_EQ(answers.asked[0].text,
              "Folders and files cannot be renamed in the same action.\n\nPlease choose "
              "only folders or only files and try again.");
    SXFileOpService::setBatchRenamer({});
}

// A folder moved to another file system whose copy stands complete but
// whose source cannot be removed whole is a move the user can trust: what
// can go goes, the files that stayed are named with their reason, the
// catalog names the new place, and undo moves back only what moved.
TEST_F(FileOps, AFolderMovedAcrossFileSystemsThatLeavesFilesBehindIsReportedAndUndoneByWhatMoved) {
    write(p("trip/a.jpg"), "a");
    write(p("trip/b.jpg"), "b");
    write(p("trip/sub/c.jpg"), "c");
    QDir().mkpath(p("dest"));
    VXExploreKey folderKey;
    ASSERT_EQ(catalog()->discoverFolder(VXQtPath(p("trip"), true), &folderKey), kVXNoErr);
    const QString stuck = p("trip/sub/c.jpg");
    // The folder's rename crosses file systems; one of its files cannot go.
    VXFileSys::setFaultHook([&](const char* step, const std::string& path) {
        if (!std::strcmp(step, "rename") && path == p("trip").toStdString()) return EXDEV;
        if (!std::strcmp(step, "unlink") && path == stuck.toStdString()) return EACCES;
        return 0;
    });
    SXFileOpService* service = SXFileOpService::instance();
    Answers answers;
    const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(
        {SXFileOpLocation::forPath(VXQtPath(p("trip"), true))}, VXQtPath(p("dest"), true), nullptr);
    EXPECT_EQ(service->moveGroups(groups), kVXErrMovedLeftFiles);
    VXFileSys::setFaultHook({});
    EXPECT_EQ(names(p("dest/trip")), (QStringList{"a.jpg", "b.jpg", "sub"}));
    EXPECT_EQ(read(p("dest/trip/sub/c.jpg")), "c");
    EXPECT_EQ(names(p("trip")), QStringList{"sub"}) << "the rest of the source went";
    EXPECT_EQ(names(p("trip/sub")), QStringList{"c.jpg"});
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].text.contains(stuck + ": Permission denied"))
        << answers.asked[0].text.toStdString();
    VXExploreKey moved;
    catalog()->keyFromPath(VXQtPath(p("dest/trip"), true), &moved);
    EXPECT_EQ(moved, folderKey);
    ASSERT_TRUE(service->canUndo());

    service->undo();
    EXPECT_FALSE(QFileInfo::exists(p("dest/trip")));
    EXPECT_EQ(names(p("trip")), (QStringList{"a.jpg", "b.jpg", "sub"}));
    EXPECT_EQ(read(p("trip/a.jpg")), "a");
    EXPECT_EQ(read(p("trip/sub/c.jpg")), "c");
    VXExploreKey back;
    catalog()->keyFromPath(VXQtPath(p("trip"), true), &back);
    EXPECT_EQ(back, folderKey);
}

// The extras belong to the Extras Manager: renaming, deleting or moving an
// extras folder or a file in one, and copying, moving or making a folder
// into one, are refused with its box and change nothing; " Manage Extras... "
// opens the manager on its first page, "Ok" only closes the box.
TEST_F(FileOps, ExtrasAreRefusedAndTheBoxOffersTheExtrasManager) {
    SXAssetMgr* assets = SXAssetMgr::instance(); // made first: it installs its own extras test
    QList<int> pages;
    assets->setDialogRunner([&pages](QWidget*, int page) {
        pages << page;
        return false;
    });
    const QString extras = p("extras");
    SXUtils::setExtrasFolderTest(
        [extras](const QString& path, bool) { return path == extras || path.startsWith(extras + "/"); });
    write(p("extras/Borders/Mine/frame.png"), "png");
    shoot("shoot");
    QDir().mkpath(p("dest"));
    SXFileOpService* service = SXFileOpService::instance();
    SXFileOpItemGroup folder;
    folder.addItem(at(p("extras/Borders/Mine"), false), VXQtPath(), false);
    VXQtPath created;
    const struct {
        const char* what;
        std::function<VXResult()> run;
        VXResult code;
    } rows[] = {
        {"rename the folder",
         [&] {
             return service->renameGroups(groupsOf({folder}), {VXQtPath(p("extras/Borders/Other"), true)});
         },
         1056},
        {"rename asking", [&] { return service->renameGroupsAsking(groupsOf({folder}), 0); }, 1056},
        {"delete the folder", [&] { return service->deleteGroups(groupsOf({folder})); }, -1},
        {"trash a file", [&] { return service->trashPaths({p("extras/Borders/Mine/frame.png")}); }, -1},
        {"move a file out",
         [&] {
             return service->moveGroups(groupsOf({group(p("extras/Borders/Mine/frame.png"), {}, p("dest"))}));
         },
         -1},
        {"copy into", [&] { return service->copyGroups(groupsOf({rawGroup("shoot", "extras/Borders")})); },
         -1},
        {"move into", [&] { return service->moveGroups(groupsOf({rawGroup("shoot", "extras/Borders")})); },
         -1},
        {"new folder under",
         [&] {
             return service->copyOrMoveToFolder(VXQtPath(p("extras/Borders"), true), {}, "New", &created);
         },
         1055},
    };
    for (const auto& r : rows) {
        Answers answers;
        answers.button = "Ok";
        EXPECT_EQ(r.run(), r.code) << r.what;
        ASSERT_EQ(answers.asked.size(), 1) << r.what; // the box alone: no rename or delete question
        EXPECT_TRUE(answers.asked[0].title.startsWith("The folder cannot be changed, it is used by"))
            << r.what;
        EXPECT_TRUE(answers.asked[0].text.contains("To modify them use the Extras Manager.")) << r.what;
        EXPECT_EQ(answers.asked[0].customButtons, (QStringList{" Manage Extras... ", "Ok"})) << r.what;
    }
    EXPECT_TRUE(pages.isEmpty());
    EXPECT_EQ(names(p("extras/Borders")), QStringList{"Mine"});
    EXPECT_EQ(names(p("extras/Borders/Mine")), QStringList{"frame.png"});
    EXPECT_EQ(names(p("shoot")), (QStringList{"IMG_1.CR2", "IMG_1.varnel", "IMG_1.xmp", "a.jpg"}));
    EXPECT_FALSE(service->canUndo());
    {
        Answers answers;
        answers.button = " Manage Extras... ";
        EXPECT_EQ(service->deleteGroups(groupsOf({folder})), -1);
        EXPECT_EQ(pages, QList<int>{0});
    }
    // Outside the extras the same folder commands go on as before.
    SXUtils::setExtrasFolderTest({});
    {
        Answers answers;
        EXPECT_EQ(service->renameGroups(groupsOf({folder}), {VXQtPath(p("extras/Borders/Other"), true)}),
                  kVXNoErr);
        EXPECT_TRUE(answers.asked.isEmpty());
    }
    EXPECT_EQ(names(p("extras/Borders")), QStringList{"Other"});
    assets->setDialogRunner({});
}
