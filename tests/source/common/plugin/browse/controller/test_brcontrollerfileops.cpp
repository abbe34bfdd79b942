// The browse controller's photo and folder commands and browse's
// file-operation delegate over a real catalogued tree (photos, a raw+JPEG
// pair with its XMP sidecar, sub-folders), the real file-operation service,
// the grid and the browse undo stack, offscreen. The dialogs are answered
// as a user would: the rename dialog by typing a name, the message boxes
// through the dialog seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "unprivileged.h"
#include "../../../../../../bench/support/benchphoto.h"
#include "SXRenameDialog.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "settings_fixture.h"
#include "sxfileop.h"
#include "sxfileopservice.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "sxutils.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

// Plays the user at the rename dialog: the next one that opens gets the
// name typed (and, for a new folder, the move choice ticked) and accepted;
// an empty name cancels it.
class RenameAnswers {
public:
    explicit RenameAnswers(QStringList names, bool move = false) : mNames(std::move(names)), mMove(move) {
        mTimer.setInterval(5);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { answer(); });
        mTimer.start();
    }
    int shown = 0;

private:
    void answer() {
        auto* dialog = qobject_cast<SXRenameDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        ++shown;
        const QString name = mNames.isEmpty() ? QString() : mNames.takeFirst();
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        if (mMove)
            if (auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("moveCheckBox")))
                box->setChecked(true);
        dialog->nameEdit()->setText(name);
        dialog->accept();
    }
    QStringList mNames;
    bool mMove;
    QTimer mTimer;
};

// Every message box: its title recorded, its default button pressed.
class Messages {
public:
    Messages() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            titles << r.title;
            if (r.customDefault >= 0) return TessolDialogSeam::customButtonAnswer(r.customDefault);
            return int(r.defaultButton != QMessageBox::NoButton ? r.defaultButton : QMessageBox::Ok);
        });
    }
    ~Messages() { TessolDialogSeam::setResponder({}); }
    QStringList titles;
};

class BrowseFileOps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        for (const char* rel : {"root/a.jpg", "root/b.jpg", "root/pair.NEF", "root/pair.jpg",
                                "root/sub/c.jpg", "root/sub/deep/d.jpg"}) {
            QDir().mkpath(QFileInfo(p(rel)).path());
            ASSERT_TRUE(benchphoto::writeJpeg(p(rel), 32, 24));
        }
        writeText("root/pair.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
        ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(VXQtPath(p("root"), true), 0));
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p("root"), true), true), kVXNoErr);
        catalog()->flushMessages();
        settings()->setGroupRawPlusJpg(false);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        ASSERT_NE(controller->gridController(), nullptr);
        controller->activate();
        view->show();
        delegate = std::make_unique<BRFileOpServiceDelegate>(plugin.get(), controller.get());
        SXFileOpService::instance()->addDelegate(delegate.get());
        delegate->connectDrops();
        SXFileOpService::instance()->clearUndoStack();
        openFolder("root");
    }
    void TearDown() override {
        SXFileOpService::setBatchRenamer({});
        SXUtils::setDesktopHandlerForTesting({});
        SXFileOpService::instance()->removeDelegate(delegate.get());
        SXFileOpService::instance()->clearUndoStack();
        delegate.reset();
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        // A folder made read-only must go with the temporary tree.
        QFile::setPermissions(p("root"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    void writeText(const QString& rel, const QByteArray& text) {
        QFile f(p(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    VXExploreKey key(const QString& rel, bool folder = false) {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(p(rel), folder), &k);
        return k;
    }
    void openFolder(const QString& rel) {
        ASSERT_EQ(controller->openPath(VXQtPath(p(rel), true), true, false), kVXNoErr);
        scalora_test::pumpFor(20);
    }
    void select(const QStringList& rels) {
        QStringList paths;
        for (const QString& rel : rels)
            paths << p(rel);
        ASSERT_EQ(controller->selectPaths(paths), rels.size());
    }
    bool exists(const QString& rel) const { return QFileInfo::exists(p(rel)); }
    QStringList files(const QString& rel) const {
        return QDir(p(rel)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    int browseUndos() const { return plugin->undoStack()->count(); }
    void undoFromBrowse() {
        plugin->onUndoMenuSlot();
        catalog()->flushMessages();
        scalora_test::pumpFor(20);
    }
    QString shownPath() const { return controller->currentFolder(); }

    QTemporaryDir mDir;
    brtest::FakeHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
    std::unique_ptr<BRFileOpServiceDelegate> delegate;
};

// One photo renamed through the dialog, undone from browse: the file, the
// catalog and the grid follow both ways. A raw+JPEG pair grouped in the
// grid is renamed together (its sidecar with it) and undone as one step.
TEST_F(BrowseFileOps, ARenameOfOnePhotoOrOnePairIsUndoneFromBrowse) {
    const VXExploreKey a = key("root/a.jpg");
    select({"root/a.jpg"});
    {
        RenameAnswers user({"Harbour"});
        controller->onRenameClicked();
        EXPECT_EQ(user.shown, 1);
    }
    catalog()->flushMessages();
    EXPECT_TRUE(exists("root/Harbour.jpg"));
    EXPECT_FALSE(exists("root/a.jpg"));
    EXPECT_EQ(key("root/Harbour.jpg"), a) << "the catalog keeps the photo's key";
    EXPECT_TRUE(controller->gridController()->gridKeysContains(a));
    ASSERT_EQ(browseUndos(), 1);
    undoFromBrowse();
    EXPECT_TRUE(exists("root/a.jpg"));
    EXPECT_FALSE(exists("root/Harbour.jpg"));
    EXPECT_EQ(key("root/a.jpg"), a);

    settings()->setGroupRawPlusJpg(true);
    openFolder("root/sub");
    openFolder("root");
    const VXExploreKey raw = key("root/pair.NEF");
    ASSERT_EQ(controller->gridController()->groupedJpgKeyForRawKey(raw), key("root/pair.jpg"))
        << "the grid groups the pair";
    controller->gridController()->clearSelectedBrowseItems(false);
    controller->gridController()->selectBrowseItem(raw, true, 1);
    {
        RenameAnswers user({"Dock"});
        controller->onRenameClicked();
        EXPECT_EQ(user.shown, 1) << "one dialog names the pair";
    }
    catalog()->flushMessages();
    for (const char* name : {"root/Dock.NEF", "root/Dock.jpg", "root/Dock.xmp"})
        EXPECT_TRUE(exists(name)) << name;
    EXPECT_FALSE(exists("root/pair.xmp"));
    ASSERT_EQ(browseUndos(), 1) << "a pair is one undoable step";
    undoFromBrowse();
    for (const char* name : {"root/pair.NEF", "root/pair.jpg", "root/pair.xmp"})
        EXPECT_TRUE(exists(name)) << name;
    EXPECT_FALSE(exists("root/Dock.jpg"));
}

// Several photos go through the batch renamer and cannot be undone from
// browse: the browse stack empties (it must not undo an older step).
TEST_F(BrowseFileOps, ABatchRenameEmptiesTheBrowseUndoStack) {
    select({"root/b.jpg"});
    {
        RenameAnswers user({"Older"});
        controller->onRenameClicked();
    }
    ASSERT_EQ(browseUndos(), 1);
    int asked = 0;
    SXFileOpService::setBatchRenamer([&](const QList<SXFileOpLocation>& files, IQueryToolsForRawPlusJpg*,
                                         QList<QPair<VXQtPath, VXQtPath>>* out) {
        ++asked;
        int n = 0;
        for (const SXFileOpLocation& f : files)
            out->append({f.path, VXQtPath(QFileInfo(f.path.toString()).path() +
                                          QStringLiteral("/batch-%1.jpg").arg(++n))});
        return true;
    });
    select({"root/a.jpg", "root/Older.jpg"});
    controller->onRenameClicked();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(exists("root/batch-1.jpg"));
    EXPECT_TRUE(exists("root/batch-2.jpg"));
    EXPECT_EQ(browseUndos(), 0);
    undoFromBrowse();
    EXPECT_TRUE(exists("root/batch-1.jpg")) << "nothing is undone";
}

// A batch rename of more photos than the metadata display reads in place:
// the display's read while the rename's progress runs must not take the
// shared progress over (the rename's progress then never ended).
TEST_F(BrowseFileOps, ABatchRenameOfManyPhotosEnds) {
    QStringList rels;
    for (int i = 0; i < 15; ++i) {
        const QString rel = QStringLiteral("root/many/m%1.jpg").arg(i, 2, 10, QChar('0'));
        QDir().mkpath(QFileInfo(p(rel)).path());
        ASSERT_TRUE(benchphoto::writeJpeg(p(rel), 16, 12));
        rels << rel;
    }
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p("root/many"), true), true), kVXNoErr);
    catalog()->flushMessages();
    openFolder("root/many");
    SXFileOpService::setBatchRenamer([&](const QList<SXFileOpLocation>& files, IQueryToolsForRawPlusJpg*,
                                         QList<QPair<VXQtPath, VXQtPath>>* out) {
        for (const SXFileOpLocation& f : files)
            out->append({f.path, VXQtPath(p("root/many/n") + f.path.filename())});
        return true;
    });
    select(rels);
    // The selection's metadata is read under the shared progress first.
    ASSERT_TRUE(
        scalora_test::pumpUntil([] { return !TessolProgressMgr::sharedInstance()->progressRunning(); }));
    // Returns only once the rename's progress ended (a hang fails the run).
    controller->onRenameClicked();
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    EXPECT_EQ(QDir(p("root/many")).entryList({"n*.jpg"}, QDir::Files).size(), 15)
        << QDir(p("root/many")).entryList(QDir::Files).join(",").toStdString();
}

// In the detail view only the shown photo is renamed, whatever the grid
// has selected.
TEST_F(BrowseFileOps, TheDetailViewRenamesOnlyItsPhoto) {
    select({"root/a.jpg", "root/b.jpg"});
    ASSERT_TRUE(controller->openDetailViewOnSelection());
    const VXExploreKey shown = controller->detailCurrentKey();
    ASSERT_TRUE(shown.isValid());
    VXQtPath shownPath;
    ASSERT_EQ(catalog()->pathForKey(shown, &shownPath), kVXNoErr);
    int asked = 0;
    SXFileOpService::setBatchRenamer([&](auto&&...) { return ++asked, false; });
    {
        RenameAnswers user({"Only"});
        controller->onRenameClicked();
        EXPECT_EQ(user.shown, 1);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(exists("root/Only.jpg"));
    EXPECT_FALSE(QFileInfo::exists(shownPath.toString()));
    EXPECT_EQ(int(exists("root/a.jpg")) + int(exists("root/b.jpg")), 1) << "the other photo keeps its name";
    EXPECT_EQ(browseUndos(), 1);
}

// Duplicate, trash and a new folder with the selection moved in: each
// changes the disk once, selects what it made where the grid shows it, and
// is undone from browse.
TEST_F(BrowseFileOps, DuplicateTrashAndNewFolderAreUndoneFromBrowse) {
    Messages messages;
    const QStringList before = files("root");
    struct Row {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"duplicate",
         [&] {
             select({"root/a.jpg"});
             controller->onDuplicate();
         },
         [&] {
             EXPECT_EQ(files("root").size(), before.size() + 1);
             EXPECT_TRUE(exists("root/a.jpg"));
         }},
        {"trash",
         [&] {
             select({"root/b.jpg"});
             controller->onDeleteSelectionClicked();
         },
         [&] {
             EXPECT_FALSE(exists("root/b.jpg"));
             EXPECT_FALSE(controller->gridController()->gridKeysContains(key("root/b.jpg")));
         }},
        {"new folder",
         [&] {
             select({"root/a.jpg", "root/b.jpg"});
             RenameAnswers user({"Picked"}, true);
             controller->onAddSubfolderClicked();
         },
         [&] {
             EXPECT_TRUE(exists("root/Picked/a.jpg"));
             EXPECT_TRUE(exists("root/Picked/b.jpg"));
             EXPECT_FALSE(exists("root/a.jpg"));
             // The selection follows once the grid holds the new folder,
             // which takes longer on a loaded machine.
             scalora_test::pumpUntil(
                 [&] { return controller->selectedPaths() == QStringList{p("root/Picked")}; }, 10000);
             EXPECT_EQ(controller->selectedPaths(), QStringList{p("root/Picked")})
                 << "the new folder is selected";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
        catalog()->flushMessages();
        scalora_test::pumpFor(20);
        row.check();
        ASSERT_EQ(browseUndos(), 1);
        undoFromBrowse();
        EXPECT_EQ(files("root"), before) << "undo puts the folder back as it was";
        EXPECT_TRUE(key("root/a.jpg").isValid());
        EXPECT_TRUE(key("root/b.jpg").isValid());
    }
    EXPECT_FALSE(messages.titles.contains("Permission Denied"));
}

// Paste into a folder view copies the clipboard's files into the shown
// folder, undone from browse; a search view takes no paste.
TEST_F(BrowseFileOps, PasteCopiesIntoTheShownFolderAndIsUndone) {
    Messages messages;
    const QString outside = p("outside.jpg");
    ASSERT_TRUE(benchphoto::writeJpeg(outside, 16, 12));
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(outside)});
    QApplication::clipboard()->setMimeData(data);
    openFolder("root/sub");
    select({"root/sub/c.jpg"});
    controller->onPasteClicked();
    catalog()->flushMessages();
    scalora_test::pumpFor(20);
    EXPECT_TRUE(exists("root/sub/outside.jpg"));
    EXPECT_TRUE(exists("outside.jpg")) << "a paste copies";
    EXPECT_EQ(controller->selectedPaths(), QStringList{p("root/sub/outside.jpg")}) << "the copy is selected";
    ASSERT_EQ(browseUndos(), 1);
    undoFromBrowse();
    EXPECT_FALSE(exists("root/sub/outside.jpg"));
    EXPECT_TRUE(messages.titles.isEmpty()) << messages.titles.join(",").toStdString();
}

// Folders: renaming the parent of the shown folder keeps browse on the same
// folder under its new path, and the remembered location follows; deleting
// the shown folder leaves it for a folder that exists.
TEST_F(BrowseFileOps, TheShownFolderFollowsARenameOfItsParentAndADelete) {
    Messages messages;
    const VXExploreKey deep = key("root/sub/deep", true);
    openFolder("root/sub/deep");
    ASSERT_EQ(controller->viewLocation()->key(), deep);
    SXFileOpItemGroups groups;
    SXFileOpLocation sub = SXFileOpLocation::forPath(VXQtPath(p("root/sub"), true));
    sub.key = key("root/sub", true);
    SXFileOpItemGroup group;
    group.addItem(sub, VXQtPath(), false);
    groups.groups.append(group);
    ASSERT_EQ(SXFileOpService::instance()->renameGroups(groups, {VXQtPath(p("root/renamed"), true)}),
              kVXNoErr);
    catalog()->flushMessages();
    scalora_test::pumpFor(20);
    EXPECT_TRUE(exists("root/renamed/deep/d.jpg"));
    EXPECT_EQ(controller->viewLocation()->key(), deep);
    EXPECT_EQ(shownPath(), p("root/renamed/deep"));
    EXPECT_EQ(settings()->browseLastBrowsedLocation()->key(), deep);

    // Trash the shown folder: browse leaves it for one that exists.
    SXFileOpItemGroups gone;
    SXFileOpLocation shown = SXFileOpLocation::forPath(VXQtPath(p("root/renamed/deep"), true));
    shown.key = deep;
    SXFileOpItemGroup goneGroup;
    goneGroup.addItem(shown, VXQtPath(), false);
    gone.groups.append(goneGroup);
    ASSERT_EQ(SXFileOpService::instance()->deleteGroups(gone), kVXNoErr);
    catalog()->flushMessages();
    scalora_test::pumpFor(20);
    EXPECT_FALSE(exists("root/renamed/deep"));
    EXPECT_NE(controller->viewLocation()->key(), deep);
    EXPECT_TRUE(QFileInfo(shownPath()).isDir()) << shownPath().toStdString();
}

// Moves: moving the folder above the shown one, then the shown folder
// itself, keeps browse on the same folder at its new place, and the
// remembered location follows.
TEST_F(BrowseFileOps, TheShownFolderFollowsAMoveOfItselfAndOfItsParent) {
    Messages messages;
    ASSERT_TRUE(QDir().mkpath(p("root/other")));
    ASSERT_TRUE(QDir().mkpath(p("root/third")));
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p("root"), true), true), kVXNoErr);
    const VXExploreKey deep = key("root/sub/deep", true);
    openFolder("root/sub/deep");
    ASSERT_EQ(controller->viewLocation()->key(), deep);
    struct Move {
        const char* folder;
        const char* into;
        const char* shownAfter;
    };
    const Move moves[] = {{"root/sub", "root/other", "root/other/sub/deep"},
                          {"root/other/sub/deep", "root/third", "root/third/deep"}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.folder);
        SXFileOpItemGroups groups;
        SXFileOpLocation folder = SXFileOpLocation::forPath(VXQtPath(p(m.folder), true));
        folder.key = key(m.folder, true);
        SXFileOpItemGroup group;
        group.addItem(folder, VXQtPath(), false);
        group.destination = VXQtPath(p(m.into), true);
        groups.groups.append(group);
        ASSERT_EQ(SXFileOpService::instance()->moveGroups(groups), kVXNoErr);
        catalog()->flushMessages();
        scalora_test::pumpFor(20);
        EXPECT_TRUE(QFileInfo(p(m.shownAfter)).isDir());
        EXPECT_EQ(shownPath(), p(m.shownAfter));
        EXPECT_EQ(settings()->browseLastBrowsedLocation()->path().toString(), p(m.shownAfter));
    }
    EXPECT_TRUE(messages.titles.isEmpty()) << messages.titles.join(",").toStdString();
}

// A folder that cannot be written: rename, duplicate, new folder and
// delete each say "Permission Denied" and write nothing.
TEST_F(BrowseFileOps, AReadOnlyFolderGivesPermissionDeniedAndWritesNothing) {
    Messages messages;
    select({"root/a.jpg"});
    const QStringList before = files("root");
    // Permission bits do not bind the superuser: the commands run as the
    // unprivileged user, who owns the folder but may not write it.
    scalora_test::handToUnprivilegedUser(p("root").toStdString());
    // The test's own temporary folder (outside the isolated tree) lets that
    // user pass, so only the folder's own bits refuse the writes.
    QFile::setPermissions(mDir.path(), QFile::permissions(mDir.path()) | QFile::ExeOther);
    ASSERT_TRUE(QFile::setPermissions(p("root"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::ExeOther));
    scalora_test::AsUnprivilegedUser nobody;
    ASSERT_TRUE(nobody.ok());
    ASSERT_FALSE(QFileInfo(p("root")).isWritable());
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"rename",
         [&] {
             RenameAnswers user({"X"});
             controller->onRenameClicked();
         }},
        {"duplicate", [&] { controller->onDuplicate(); }},
        {"new folder",
         [&] {
             RenameAnswers user({"Y"}, true);
             controller->onAddSubfolderClicked();
         }},
        {"delete", [&] { controller->onDeleteSelectionClicked(); }},
    };
    for (const auto& [name, run] : commands) {
        SCOPED_TRACE(name);
        messages.titles.clear();
        select({"root/a.jpg"});
        run();
        EXPECT_EQ(messages.titles, QStringList{"Permission Denied"});
        EXPECT_EQ(files("root"), before);
        EXPECT_EQ(browseUndos(), 0);
    }
}

// Show in the file manager: the first selected path reaches the desktop as
// one file URL, whatever its name holds; a headless run only logs it.
TEST_F(BrowseFileOps, ShowInTheFileManagerPassesTheNameWhole) {
    const QString odd = "root/-x \"quoted\" 'name' a.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(p(odd), 16, 12));
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p("root"), true), false), kVXNoErr);
    catalog()->flushMessages();
    openFolder("root/sub");
    openFolder("root");
    QList<QPair<QString, QUrl>> asked;
    SXUtils::setDesktopHandlerForTesting([&](const QString& what, const QUrl& url) {
        asked.append({what, url});
        return true;
    });
    select({odd});
    ASSERT_TRUE(controller->runFileCommand("reveal"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, "reveal");
    EXPECT_EQ(asked[0].second.toLocalFile(), p(odd));
    SXUtils::setDesktopHandlerForTesting({});
    EXPECT_EQ(SXUtils::showInExplorer(p(odd)), kVXErrNotFound)
        << "offscreen: nothing started, the user told where the file is";
    EXPECT_FALSE(controller->runFileCommand("no such command"));
}

// The delegate: a duplicated folder shows the copy of its source's
// preview photo; drops count only while connected.
TEST_F(BrowseFileOps, ADuplicatedFolderKeepsItsPreviewPhoto) {
    VXExploreFolder* folder = nullptr;
    ASSERT_EQ(catalog()->readFolderCopy(key("root/sub", true), &folder), kVXNoErr);
    folder->setPreviewPhoto(key("root/sub/deep/d.jpg"));
    ASSERT_EQ(catalog()->update(folder, kVXExploreWriteFolder, QString()), kVXNoErr);
    folder->Release();
    SXFileOpLocation sub = SXFileOpLocation::forPath(VXQtPath(p("root/sub"), true));
    sub.key = key("root/sub", true);
    sub.isFile = false;
    SXFileOpItemGroups groups;
    SXFileOpItemGroup group;
    group.addItem(sub, VXQtPath(), false);
    groups.groups.append(group);
    ASSERT_EQ(SXFileOpService::instance()->duplicateGroups(groups), kVXNoErr);
    catalog()->flushMessages();
    scalora_test::pumpFor(20);
    QString copyName;
    for (const QString& name : files("root"))
        if (name != "sub" && name.startsWith("sub")) copyName = name;
    ASSERT_FALSE(copyName.isEmpty()) << files("root").join(",").toStdString();
    VXExploreFolder* copy = nullptr;
    ASSERT_EQ(catalog()->readFolderCopy(key("root/" + copyName, true), &copy), kVXNoErr);
    EXPECT_EQ(copy->previewPhoto(), key("root/" + copyName + "/deep/d.jpg"));
    EXPECT_TRUE(copy->previewPhoto().isValid());
    copy->Release();
    EXPECT_TRUE(delegate->dropsConnected());
    delegate->disconnectDrops();
    EXPECT_FALSE(delegate->dropsConnected());
}

// A photo duplicated from browse (Photo > Duplicate) has edits of its own:
// its settings carry the source's edits under new edit-stack identities (so
// neither shares what the photo-settings cache keeps for the other), and
// its version is named so that the folder does not hold two "Edit"s.
TEST_F(BrowseFileOps, ADuplicatedPhotosSettingsAndVersionsAreItsOwn) {
    ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path() + "/nd"), kVXNoErr);
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 8, 6}, 1), kVXNoErr);
    CFDataRef raw = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, raw), kVXNoErr);
    CFRef<CFDataRef> data(raw);
    const QByteArray archive(reinterpret_cast<const char*>(CFDataGetBytePtr(raw)), int(CFDataGetLength(raw)));
    const QString owner = doc.get()->targetStackCtrlr()->modelID();
    ASSERT_FALSE(owner.isEmpty());
    VXNDService* nd = VXNDService::sharedInstance();
    ASSERT_EQ(nd->setSettingForPhoto(key("root/a.jpg").value(), archive, QString(), QString()), kVXNoErr);
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(key("root/a.jpg"), "Edit", &version), kVXNoErr);

    const QStringList before = files("root");
    select({"root/a.jpg"});
    controller->onDuplicate();
    catalog()->flushMessages();
    scalora_test::pumpFor(20);
    QString made;
    for (const QString& name : files("root"))
        if (!before.contains(name)) made = name;
    ASSERT_FALSE(made.isEmpty()) << files("root").join(",").toStdString();
    const VXExploreKey copy = key("root/" + made);
    ASSERT_TRUE(copy.isValid());

    QMap<QString, QByteArray> settings;
    ASSERT_EQ(nd->getAllSettingsForPhoto(copy.value(), &settings), kVXNoErr);
    ASSERT_EQ(settings.size(), 1);
    const QByteArray copied = settings.first();
    CFRef<CFDataRef> copiedData(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(copied.constData()), CFIndex(copied.size())));
    PCStackDocCtrlrOwner loaded(new PCStackDocCtrlr());
    ASSERT_EQ(loaded.get()->loadArchive(copiedData.get()), kVXNoErr);
    const QString copyOwner = loaded.get()->targetStackCtrlr()->modelID();
    EXPECT_FALSE(copyOwner.isEmpty());
    EXPECT_NE(copyOwner, owner) << "the copy's stack is its own";

    QList<VXExploreKey> versions;
    ASSERT_EQ(catalog()->versionsOfPhoto(copy, &versions), kVXNoErr);
    ASSERT_EQ(versions.size(), 1);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(versions.first(), 0, &item), kVXNoErr);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), "Edit copy");
    item->Release();
    ASSERT_EQ(catalog()->readCopy(version, 0, &item), kVXNoErr);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), "Edit") << "the source's version keeps its name";
    item->Release();
    scalora_test::stopSharedSettingsService();
}

TEST(SXFileOpNames, ACopysVersionTakesTheFirstNameTheFolderLacks) {
    const struct {
        const char* name;
        QStringList taken;
        const char* expected;
    } rows[] = {{"Edit", {}, "Edit"},
                {"Edit", {"a.jpg"}, "Edit"},
                {"Edit", {"edit"}, "Edit copy"},
                {"Edit", {"edit", "edit copy"}, "Edit copy1"},
                {"Edit", {"edit", "edit copy", "edit copy1"}, "Edit copy2"},
                {"a.jpg", {"a.jpg"}, "a copy.jpg"},
                {"v.2.tif", {"v.2.tif", "v.2 copy.tif"}, "v.2 copy1.tif"}};
    for (const auto& r : rows)
        EXPECT_EQ(SXFileOp::uniqueCopyName(r.name, r.taken), r.expected) << r.name;
}

// A folder copied by Copy and Paste keeps its colour label and the user's
// order of its photos and folders; a duplicate of it keeps the label only.
TEST_F(BrowseFileOps, ACopiedFolderKeepsItsLabelAndTheUsersOrderADuplicateItsLabel) {
    ASSERT_TRUE(benchphoto::writeJpeg(p("root/sub/e.jpg"), 32, 24));
    ASSERT_TRUE(QDir().mkpath(p("root/dest")));
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p("root"), true), true), kVXNoErr);
    const QMap<QString, int32_t> order{{"e.jpg", 0}, {"c.jpg", 1}, {"deep", 2}};
    {
        VXExploreFolder* folder = nullptr;
        ASSERT_EQ(catalog()->readFolderCopy(key("root/sub", true), &folder), kVXNoErr);
        ASSERT_TRUE(folder);
        folder->setDisplayColor("Red");
        for (auto it = order.constBegin(); it != order.constEnd(); ++it)
            ASSERT_EQ(folder->setChildOrder(key("root/sub/" + it.key(), it.key() == "deep"), it.value()),
                      kVXNoErr);
        ASSERT_EQ(catalog()->update(folder, kVXExploreWriteFolder, QString()), kVXNoErr);
        folder->Release();
    }
    // What the copy's entry holds: its label and its children's places by
    // name.
    auto entryOf = [&](const QString& rel, QString* color) {
        QMap<QString, int32_t> places;
        VXExploreFolder* folder = nullptr;
        EXPECT_EQ(catalog()->readFolderCopy(key(rel, true), &folder), kVXNoErr);
        if (!folder) return places;
        *color = folder->displayColor();
        QMap<VXExploreKey, int32_t> byKey;
        folder->getChildrenOrder(byKey);
        folder->Release();
        for (auto it = byKey.constBegin(); it != byKey.constEnd(); ++it) {
            VXQtPath path;
            catalog()->pathForKey(it.key(), &path);
            places.insert(QFileInfo(path.toString()).fileName(), it.value());
        }
        return places;
    };

    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(p("root/sub"))});
    QApplication::clipboard()->setMimeData(mime);
    openFolder("root/dest");
    controller->onPasteClicked();
    catalog()->flushMessages();
    scalora_test::pumpFor(20);
    // The label follows the files into the catalog's entry of the copy
    // (a moment later while the machine is busy).
    const auto labelOf = [&](const QString& rel) {
        VXExploreFolder* folder = nullptr;
        if (catalog()->readFolderCopy(key(rel, true), &folder) != kVXNoErr || !folder) return QString();
        const QString label = folder->displayColor();
        folder->Release();
        return label;
    };
    ASSERT_TRUE(exists("root/dest/sub/c.jpg"));
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return labelOf("root/dest/sub") == "Red"; }));
    QString color;
    EXPECT_EQ(entryOf("root/dest/sub", &color), order);
    EXPECT_EQ(color, "Red");

    openFolder("root");
    const QStringList before = files("root");
    select({"root/sub"});
    controller->onDuplicate();
    catalog()->flushMessages();
    scalora_test::pumpFor(20);
    QString made;
    for (const QString& name : files("root"))
        if (!before.contains(name)) made = name;
    ASSERT_FALSE(made.isEmpty()) << files("root").join(",").toStdString();
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return labelOf("root/" + made) == "Red"; }));
    color.clear();
    EXPECT_TRUE(entryOf("root/" + made, &color).isEmpty()) << "a duplicate keeps no order";
    EXPECT_EQ(color, "Red");
}

// The delegate after a copy or move: a Replace drops the replaced photo's
// cached previews from both disk caches; Keep Both drops nothing; while
// browse is not active (drops disconnected) nothing in browse changes.
TEST_F(BrowseFileOps, AReplaceDropsTheReplacedPhotosPreviews) {
    const VXExploreKey photo = key("root/a.jpg");
    VXImageCache* caches[] = {controller->primaryDiskCache(), controller->secondaryDiskCache()};
    const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(photo);
    auto fill = [&] {
        VXImageRef image = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 16, 12), 8, 3, kVXColorSpaceRGB, 0,
                                           kVXImageInterleaved, &image),
                  kVXNoErr);
        for (VXImageCache* cache : caches)
            if (cache) {
                ASSERT_EQ(cache->write(pk, 4, 1, "", image, QString()), kVXNoErr);
            }
        VXImageRelease(image);
    };
    auto cached = [&] {
        int n = 0;
        for (VXImageCache* cache : caches)
            n += cache && cache->exists(pk, 4, 1, "");
        return n;
    };
    struct Row {
        const char* name;
        int32_t mode;
        bool connected;
        bool dropped;
    };
    const Row rows[] = {
        {"replace", 2, true, true},
        {"keep both", 1, true, false},
        {"replace while browse is inactive", 2, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fill();
        ASSERT_GT(cached(), 0);
        row.connected ? delegate->connectDrops() : delegate->disconnectDrops();
        SXFileOpMsg message;
        message.type = kSXFileOpCopy;
        SXFileOpItemGroup group;
        group.addItem(SXFileOpLocation::forPath(VXQtPath(p("outside.jpg"))), VXQtPath(p("root/a.jpg")), true);
        group.items.first().key = photo;
        group.items.first().done = true;
        group.mode = row.mode;
        message.groups.groups.append(group);
        EXPECT_EQ(delegate->fileOpDidRun(message), kVXNoErr);
        EXPECT_EQ(cached() == 0, row.dropped);
    }
}

// A rename whose first group the catalog cannot find still brings the
// later groups in step: the second photo's cached previews move to the key
// it has now.
TEST_F(BrowseFileOps, ALookupFailingInTheRenameStepLeavesTheOtherGroupsInStep) {
    const VXExploreKey before("legacy-key-of-b");
    const VXExploreKey now = key("root/b.jpg");
    QList<VXImageCache*> caches;
    for (VXImageCache* cache : {controller->primaryDiskCache(), controller->secondaryDiskCache()})
        if (cache) caches << cache;
    ASSERT_FALSE(caches.isEmpty());
    VXImageRef image = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 16, 12), 8, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, &image),
              kVXNoErr);
    for (VXImageCache* cache : caches)
        ASSERT_EQ(cache->write(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(before), 4, 1, "", image,
                               QString()),
                  kVXNoErr);
    VXImageRelease(image);
    SXFileOpMsg message;
    message.type = kSXFileOpRename;
    SXFileOpItemGroup lost;
    SXFileOpLocation gone = SXFileOpLocation::forPath(VXQtPath(p("root/a.jpg")));
    gone.key = key("root/a.jpg");
    lost.addItem(gone, VXQtPath(p("root/nowhere.jpg")), false);
    lost.items.first().done = true;
    SXFileOpItemGroup renamed;
    SXFileOpLocation b = SXFileOpLocation::forPath(VXQtPath(p("root/old-b.jpg")));
    b.key = before;
    renamed.addItem(b, VXQtPath(p("root/b.jpg")), false);
    renamed.items.first().done = true;
    message.groups.groups = {lost, renamed};
    EXPECT_NE(delegate->fileOpDidRun(message), kVXNoErr) << "the failing look-up is reported";
    for (VXImageCache* cache : caches) {
        EXPECT_FALSE(cache->exists(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(before), 4, 1, ""));
        EXPECT_TRUE(cache->exists(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(now), 4, 1, ""));
    }
}

} // namespace
