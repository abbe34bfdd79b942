// The folders pane over a real catalog: display modes, message intake, the
// synchronised marker across sources, the remembered row of a collapsed
// source, the context menu's entries, drops planned as copy or move, the
// undoable catalog-folder and favourite commands, and the dialogs.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QUndoStack>

#include "qt_pump.h"
#include "brcatalogedfolderconfirmdialog.h"
#include "brfoldersdialogs.h"
#include "brfoldersmultisynchselectionmodel.h"
#include "brfolderspane.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanemodelroots.h"
#include "nimbrel_fake.h"
#include "sxexportmgr.h"
#include "brfolderspanetreeview.h"
#include "brundocmdaddcatalogfolder.h"
#include "brundocmdremovecatalogfolder.h"
#include "brundocmdsetfavorite.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

void settle(int ms = 0) {
    scalora_test::pumpFor(ms);
}

// Clicks the row of a path once the tree shows it: rows below a source
// come from the catalog, and a folder the catalog is still taking in shows
// after the next scan round.
bool clickWhenShown(BRFoldersPane* pane, const QString& path, const QString& section) {
    QElapsedTimer t;
    t.start();
    while (!pane->clickPath(path, section)) {
        if (t.elapsed() > 10000) return false;
        settle(20);
    }
    return true;
}

class FakeVolumes : public IVXVolumeProvider {
public:
    QList<VXVolumeInfo> list;
    QList<VXVolumeInfo> volumes() override { return list; }
    VXResult eject(const QString&) override { return kVXErrNotSupported; }
};

class FoldersPaneUi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = QDir(tmp.path()).canonicalPath();
        QDir().mkpath(root + "/store");
        catalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(catalog->open(VXQtPath(root + "/store", true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(catalog);
        VXVolumeInfo drive;
        drive.rootPath = root + "/disk";
        drive.name = "Disk";
        QDir().mkpath(drive.rootPath);
        volumes.list << drive;
        VXVolumes::setProvider(&volumes);
        SXSettings::sharedInstance()->setSourcesToHide({"Dropbox", "Google Drive", "OneDrive"});
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            asked << r.title;
            return answer ? answer(r) : int(r.defaultButton ? r.defaultButton : QMessageBox::Yes);
        });
        TessolDialogSeam::setValueResponder([this](const TessolValueDialogRequest& r, QVariant* value) {
            chooserCaptions << r.title;
            if (chosenFolder.isEmpty()) return false;
            *value = chosenFolder;
            return true;
        });
    }
    void TearDown() override {
        pane.reset();
        model.reset();
        TessolDialogSeam::setResponder({});
        TessolDialogSeam::setValueResponder({});
        VXVolumes::setProvider(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        catalog->Release();
        SXSettings::sharedInstance()->setSourcesToHide({});
        SXSettings::sharedInstance()->setDropboxPathBookmark(nullptr);
        SXSettings::sharedInstance()->setGoogleDrivePathBookmark(nullptr);
    }
    QString mk(const QString& rel) {
        const QString p = root + "/disk/" + rel;
        EXPECT_TRUE(QDir().mkpath(p));
        return p;
    }
    VXQtPath folder(const QString& rel) { return VXQtPath(root + "/disk/" + rel, true); }
    void catalogIt(const QString& rel) {
        ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder(rel), 3));
    }
    QString guidOf(const QString& rel) {
        VXExploreKey key;
        catalog->discoverFolder(folder(rel), &key);
        QString guid;
        catalog->guidForKey(key, &guid);
        return guid;
    }
    bool isFavourite(const QString& rel) {
        VXExploreKey key;
        catalog->discoverFolder(folder(rel), &key);
        VXRefOwner<VXExploreFolder> f;
        catalog->readFolderCopy(key, f.out());
        return f && f->isFavorite();
    }
    void makeFavourite(const QString& rel) {
        BRUndoCmdSetFavorite cmd(nullptr, nullptr, 1, {guidOf(rel)});
        cmd.redo();
    }
    BRFoldersPane* makePane() {
        model = std::make_unique<BRFoldersPaneModel>();
        pane = std::make_unique<BRFoldersPane>(nullptr, model.get());
        pane->resize(300, 600);
        pane->show();
        pane->activatePane();
        settle();
        return pane.get();
    }
    QModelIndex top(int nodeType) {
        for (const QModelIndex& i : model->topLevelIndexes())
            if (BRFoldersPaneModelNode::typeFromFlags(model->nodeTypeFlags(i)) == nodeType) return i;
        return QModelIndex();
    }

    QTemporaryDir tmp;
    QString root;
    VXExploreService* catalog = nullptr;
    FakeVolumes volumes;
    std::unique_ptr<BRFoldersPaneModel> model;
    std::unique_ptr<BRFoldersPane> pane;
    QStringList asked;
    QStringList chooserCaptions;
    QString chosenFolder;
    std::function<int(const TessolDialogRequest&)> answer;
};

// Which rows each display mode hides: header rows by the section they head,
// other rows by their node type.
TEST(FoldersPaneModes, RowsHiddenByModeAsATable) {
    struct Row {
        int mode, nodeType, section;
        bool hidden;
    } rows[] = {
        {0, 2, 3, true},  {0, 2, 5, true},  {0, 2, 6, false}, {0, 3, 0, true},  {0, 5, 0, false},
        {0, 6, 0, false}, {0, 10, 0, true}, {1, 2, 3, true},  {1, 2, 6, true},  {1, 2, 7, true},
        {1, 3, 0, false}, {1, 5, 0, true},  {1, 6, 0, true},  {1, 7, 0, true},  {1, 10, 0, false},
        {2, 2, 3, true},  {2, 2, 6, false}, {2, 3, 0, false}, {2, 6, 0, false}, {3, 2, 3, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BRFoldersPane::isHiddenInMode(r.mode, r.nodeType, r.section), r.hidden)
            << r.mode << " " << r.nodeType << " " << r.section;
}

// Only the messages the pane acts on are kept.
TEST(FoldersPaneMessages, FilterAsATable) {
    struct Row {
        int type;
        uint32_t flags;
        double progress;
        bool kept;
    } rows[] = {
        {2, 0, -1, false},  {2, 0x400000, -1, true}, {2, 0x200000, -1, true},  {2, 0x2000000, -1, false},
        {3, 0, 0.5, false}, {3, 0, 1.0, true},       {4, 0, -1, true},         {101, 0, -1, true},
        {112, 0, -1, true}, {7, 0, -1, false},       {1, 0x400000, -1, false},
    };
    for (const Row& r : rows) {
        VXExploreServiceChange m;
        m.type = r.type;
        m.flags = r.flags;
        m.progress = r.progress;
        EXPECT_EQ(BRFoldersPane::wantsMessage(m), r.kept) << r.type;
    }
}

TEST_F(FoldersPaneUi, TwoBatchesBeforeTheGuiThreadRunsAreOneSignalPerBatchAndOneList) {
    makePane();
    QSignalSpy spy(pane.get(), &BRFoldersPane::newExploreMessagesSignal);
    pane->deactivatePane(); // nothing takes the messages now
    VXExploreServiceChange ignored;
    ignored.type = 7;
    pane->queueExploreMessages({ignored});
    EXPECT_EQ(spy.count(), 0); // nothing kept, nothing signalled
    VXExploreServiceChange kept;
    kept.type = 4;
    pane->queueExploreMessages({kept});
    pane->queueExploreMessages({kept, kept});
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(pane->pendingMessageCount(), 3);
    pane->newExploreMessagesSlot();
    EXPECT_EQ(pane->pendingMessageCount(), 0);
}

// A catalogued folder's real cataloguing run, through the catalog's
// messages and the pane: its root shows the progress while the run goes on
// and nothing once it ended.
TEST_F(FoldersPaneUi, ACatalogingRunBadgesItsRootUntilItEnds) {
    const QString shoot = mk("Shoot");
    for (int i = 0; i < 300; ++i) {
        QFile f(shoot + QStringLiteral("/p%1.jpg").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    catalogIt("Shoot");
    makePane();
    const QPersistentModelIndex rootRow = top(3);
    ASSERT_TRUE(rootRow.isValid());
    QList<int> badges;
    QObject::connect(model.get(), &QAbstractItemModel::dataChanged, pane.get(), [&](const QModelIndex& i) {
        if (i == rootRow) badges << rootRow.data(BRFoldersPaneModel::kRoleBadge).toInt();
    });
    ASSERT_EQ(catalog->catalogFolderSync(folder("Shoot"), true), kVXNoErr);
    // The run's last messages come when they come: on two busy cores well
    // after two seconds.
    for (int i = 0; i < 2000 && (badges.isEmpty() || badges.last() != -1); ++i)
        settle(10);
    ASSERT_FALSE(badges.isEmpty());
    // Some step showed a progress image; the last repaint shows none.
    EXPECT_TRUE(std::any_of(badges.begin(), badges.end(), [](int b) { return b >= 15 && b <= 22; }))
        << badges.size();
    EXPECT_EQ(badges.last(), -1);
    EXPECT_EQ(model->catalogingEntryCount(), 0);
}

// A folder inside a cataloged folder, a favourite and its drive: clicked in
// one, marked in the others (or on its nearest visible ancestor).
TEST_F(FoldersPaneUi, AFolderClickedUnderOneSourceIsMarkedUnderTheOthers) {
    mk("Photos/2024/Trip");
    catalogIt("Photos");
    makeFavourite("Photos/2024");
    makePane();
    const QModelIndex cat = top(3), fav = top(5), drive = top(6);
    ASSERT_TRUE(cat.isValid() && fav.isValid() && drive.isValid());
    pane->treeView()->expand(cat);
    pane->treeView()->expand(fav);
    settle();
    QSignalSpy chosen(pane.get(), &BRFoldersPane::folderPaneFolderChangedSignal);
    ASSERT_TRUE(clickWhenShown(pane.get(), root + "/disk/Photos/2024/Trip", "favorite"));
    ASSERT_EQ(chosen.count(), 1);
    const BRPhotoSource source = chosen.at(0).at(0).value<BRPhotoSource>();
    EXPECT_EQ(source.type, BRPhotoSource::kFavorite);
    EXPECT_EQ(chosen.at(0).at(1).value<VXQtPath>().toString(), root + "/disk/Photos/2024/Trip");
    EXPECT_EQ(pane->currentPath(), root + "/disk/Photos/2024/Trip");
    // The cataloged folder shows it through its expanded way; the drive,
    // collapsed, on its own row.
    QStringList marked = pane->markedPaths();
    marked.sort();
    EXPECT_EQ(marked, (QStringList{root + "/disk", root + "/disk/Photos/2024"}))
        << marked.join(", ").toStdString();
    // The marker is painted on those rows only.
    auto* synch = pane->synchedSelection();
    EXPECT_TRUE(synch->isSelected(drive));
    EXPECT_FALSE(synch->isSelected(fav));
    pane->clearFolderSelection(false);
    EXPECT_EQ(synch->markedCount(), 0);
    EXPECT_FALSE(synch->isSelected(drive));
}

// Collapsing a source around the current row makes the source current and
// remembers the row; expanding it returns there.
TEST_F(FoldersPaneUi, CollapseAndExpandReturnToTheRememberedRow) {
    mk("Shoots/A/B");
    catalogIt("Shoots");
    makePane();
    const QModelIndex cat = top(3);
    pane->treeView()->expand(cat);
    settle();
    ASSERT_TRUE(clickWhenShown(pane.get(), root + "/disk/Shoots/A/B", "catalog"));
    pane->treeView()->collapse(cat);
    settle();
    EXPECT_EQ(pane->currentPath(), root + "/disk/Shoots");
    EXPECT_EQ(pane->collapsedSelections().size(), 1);
    // Collapsing another source leaves both alone.
    pane->treeView()->collapse(top(6));
    EXPECT_EQ(pane->collapsedSelections().size(), 1);
    pane->treeView()->setCurrentIndex(cat);
    pane->treeView()->expand(cat);
    settle();
    EXPECT_EQ(pane->currentPath(), root + "/disk/Shoots/A/B");
    EXPECT_TRUE(pane->collapsedSelections().isEmpty());
}

// The selection survives a folder removed under it: its parent becomes
// current and is chosen once file operations have ended.
TEST_F(FoldersPaneUi, RemovedFolderMovesTheSelectionToItsParentAfterFileOperations) {
    mk("Shoots/A/B");
    catalogIt("Shoots");
    makePane();
    pane->treeView()->expand(top(3));
    settle(300); // the first scan of the cataloged folder lands
    ASSERT_TRUE(clickWhenShown(pane.get(), root + "/disk/Shoots/A/B", "catalog"));
    QSignalSpy chosen(pane.get(), &BRFoldersPane::folderPaneFolderChangedSignal);
    const QModelIndex gone = pane->currentSelectedIndex();
    pane->onFileOperationBegin();
    pane->onNodeAboutToBeDeleted(gone);
    EXPECT_EQ(pane->currentPath(), root + "/disk/Shoots/A");
    settle(30);
    EXPECT_EQ(chosen.count(), 0); // waits for the file operation
    pane->onFileOperationEnd();
    settle(30);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(1).value<VXQtPath>().toString(), root + "/disk/Shoots/A");
}

// Source lookups take whole components: "/disk/Pho" holds nothing of
// "/disk/Photos".
TEST_F(FoldersPaneUi, SourceLookupsComparePathsByWholeComponents) {
    mk("Pho");
    mk("Photos/x");
    catalogIt("Pho");
    makePane();
    const QModelIndex source = pane->getSourceIndexGivenPath(folder("Photos/x"), QModelIndex());
    ASSERT_TRUE(source.isValid());
    EXPECT_EQ(model->filePath(source).toString(), root + "/disk"); // the drive, not "Pho"
    EXPECT_EQ(model->filePath(pane->getSourceIndexGivenPath(folder("Pho"), QModelIndex())).toString(),
              root + "/disk/Pho"); // the longest source wins
}

// The context menu's entries and their states.
TEST_F(FoldersPaneUi, ContextMenuEntriesAndStatesAsATable) {
    mk("Cat/sub");
    mk("Loose");
    catalogIt("Cat");
    makeFavourite("Loose");
    makePane();
    struct Row {
        QString path, section;
        QStringList has, lacks;
    } rows[] = {
        {root + "/disk/Cat",
         "catalog",
         {"Remove Cataloged Folder=on", "Copy=off", "Delete=off", "Add Subfolder=on", "Color=on"},
         {"Make Cataloged Folders", "Remove from Favorites"}},
        {root + "/disk/Loose",
         "favorite",
         // A favourite's own row is no folder item of its own to catalogue.
         {"Remove from Favorites=on", "Make Cataloged Folders=off", "Remove Cataloged Folder=off",
          "Delete=off"},
         {}},
        {root + "/disk", "drive", {"Remove Cataloged Folder=off", "Export=on"}, {"Remove from Favorites"}},
    };
    for (const Row& r : rows) {
        const QStringList entries = pane->menuEntries(r.path, r.section);
        for (const QString& e : r.has)
            EXPECT_TRUE(entries.contains(e)) << r.path.toStdString() << ": " << e.toStdString() << " in "
                                             << entries.join(", ").toStdString();
        for (const QString& e : r.lacks)
            for (const QString& got : entries)
                EXPECT_FALSE(got.startsWith(e + "=")) << r.path.toStdString() << ": " << got.toStdString();
    }
}

// The cloud-sync entries: absent while the service cannot publish (as on
// this platform); with servers that can, "Publish to" on a cataloged folder,
// and for a published one "Unpublish from" (asked first) and the sync
// options with its policy checked; a policy change reaches the servers only
// when it changes something and the servers can be reached.
TEST_F(FoldersPaneUi, CloudSyncEntriesFollowTheServiceAndThePublishedState) {
    mk("Cat/sub");
    catalogIt("Cat");
    makePane();
    const QString cat = root + "/disk/Cat";
    auto entry = [&](const QString& path, const QString& name) {
        for (const QString& e : pane->menuEntries(path, "catalog"))
            if (e.startsWith(name + "=")) return e.mid(name.size() + 1);
        return QString("absent");
    };
    EXPECT_EQ(entry(cat, "Publish"), "absent"); // no servers
    scalora_test::FakeNimbrelScope cloud(catalog);
    EXPECT_EQ(entry(cat, "Publish"), "absent"); // servers, sync off
    cloud.fake().setSyncEnabled(true);
    EXPECT_EQ(entry(cat, "Publish"), "absent"); // cannot publish now
    cloud.fake().setCanPublish(true);
    EXPECT_EQ(entry(cat, "Publish"), "on");
    ASSERT_TRUE(pane->expandPath(cat, "catalog", true));
    EXPECT_EQ(entry(cat + "/sub", "Publish"), "on"); // inside a cataloged folder
    EXPECT_EQ(entry(cat, "Unpublish"), "absent");

    // Published with original files.
    const QString guid = guidOf("Cat");
    {
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog->readCopy(guid, 0, &item), kVXNoErr);
        ASSERT_NE(item, nullptr);
        item->setNimbrelState(kVXExploreNimbrelPublished);
        item->setNimbrelPolicy(2);
        ASSERT_EQ(catalog->update(item, kVXExploreWriteCloud, QString()), kVXNoErr);
        item->Release();
    }
    EXPECT_EQ(entry(cat, "Publish"), "absent");
    EXPECT_EQ(entry(cat, "Unpublish"), "on");
    EXPECT_EQ(entry(cat, "Sync Options"), "on");
    QStringList checked;
    {
        QMenu* menu = pane->contextMenuFor(cat, "catalog");
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == "Sync Options")
                for (QAction* option : a->menu()->actions())
                    checked << option->text() + (option->isChecked() ? "*" : "");
        delete menu;
    }
    EXPECT_EQ(checked, (QStringList{"Publish Sync Previews", "Publish Original Files*"}));

    // The same policy again: nothing; another: the servers are asked; not
    // reachable: the user is told.
    pane->changeSyncPolicy(guid, 2);
    EXPECT_TRUE(cloud.fake().requests("changePolicy").isEmpty());
    pane->changeSyncPolicy(guid, 1);
    ASSERT_EQ(cloud.fake().requests("changePolicy").size(), 1);
    EXPECT_EQ(cloud.fake().requests("changePolicy")[0].globalID, guid);
    EXPECT_EQ(cloud.fake().requests("changePolicy")[0].policy, 1);
    BRFoldersPane::setNetworkReachableProbe([] { return false; });
    asked.clear();
    pane->changeSyncPolicy(guid, 1);
    BRFoldersPane::setNetworkReachableProbe({});
    EXPECT_EQ(cloud.fake().requests("changePolicy").size(), 1);
    EXPECT_EQ(asked, QStringList{VXNimbrel::displayName()});

    // Unpublishing asks first; No leaves it published.
    answer = [](const TessolDialogRequest&) { return int(QMessageBox::No); };
    asked.clear();
    pane->contextMenuFor(cat, "catalog")->deleteLater();
    pane->onUnpublishFromNimbrel();
    EXPECT_EQ(asked, QStringList{"Unpublish Folder?"});
    EXPECT_TRUE(cloud.fake().requests("unpublishSync").isEmpty());
}

// A folder's "Export..." opens the export dialog over the folder's photos;
// a folder on a drive that is gone offers it disabled.
TEST_F(FoldersPaneUi, AFoldersExportOpensTheExportDialogOverItsPhotos) {
    mk("Shoot");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg",
                            root + "/disk/Shoot/cat.jpg"));
    catalogIt("Shoot");
    ASSERT_EQ(catalog->catalogFolderSync(folder("Shoot"), true), kVXNoErr);
    makePane();
    int opened = 0, photos = -1;
    SXExportMgr::setExportDialog([&](SXExportContext& context, QWidget*, QStringList*) {
        ++opened;
        photos = context.photoCount;
        return VXResult(kVXErrCancelled);
    });
    QMenu* menu = pane->contextMenuFor(root + "/disk/Shoot", "catalog");
    ASSERT_NE(menu, nullptr);
    QAction* exportAction = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Export...") exportAction = a;
    ASSERT_NE(exportAction, nullptr);
    EXPECT_TRUE(exportAction->isEnabled());
    exportAction->trigger();
    delete menu;
    SXExportMgr::setExportDialog({});
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(photos, 1);
}

// Removing a cloud-sync device: offered while the servers can publish and
// be reached; two confirmations, then the row is disabled and the servers
// forget the device; a Cancel or No at either step changes nothing.
TEST_F(FoldersPaneUi, ACloudSyncDeviceIsRemovedAfterTwoConfirmations) {
    makePane();
    scalora_test::FakeNimbrelScope cloud(catalog);
    cloud.fake().addClient("client-2", "Studio Mac");
    BRFoldersPaneModelRootNimbrel device(nullptr, "client-2", "Studio Mac");
    EXPECT_EQ(pane->deviceMenuEntries(&device), QStringList{"Remove Device=off"});
    cloud.fake().setCanPublish(true);
    EXPECT_EQ(pane->deviceMenuEntries(&device), QStringList{"Remove Device=on"});
    BRFoldersPane::setNetworkReachableProbe([] { return false; });
    EXPECT_EQ(pane->deviceMenuEntries(&device), QStringList{"Remove Device=off"});
    BRFoldersPane::setNetworkReachableProbe({});

    struct Row {
        const char* name;
        const char* first; // "Remove" or "Cancel"
        int second;        // QMessageBox::Yes or No
        bool removed;
    } const rows[] = {
        {"cancelled", "Cancel", QMessageBox::Yes, false},
        {"not sure", "Remove", QMessageBox::No, false},
        {"removed", "Remove", QMessageBox::Yes, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        asked.clear();
        answer = [&](const TessolDialogRequest& r) {
            if (!r.customButtons.isEmpty()) // the first box: Remove, or its Cancel
                return QString(row.first) == "Remove" ? TessolDialogSeam::customButtonAnswer(0)
                                                      : int(QMessageBox::Cancel);
            return row.second;
        };
        pane->removeDevice(&device);
        EXPECT_EQ(asked.size(), QString(row.first) == "Remove" ? 2 : 1);
        EXPECT_TRUE(asked.value(0) == "Remove Studio Mac");
        EXPECT_EQ(cloud.fake().requestIDs("removeClient"),
                  row.removed ? QStringList{"client-2"} : QStringList{});
        EXPECT_EQ(device.isEnabled(), !row.removed);
    }
}

// Tree drops: copy or move, refused onto itself or below itself, sidecars
// left out.
TEST_F(FoldersPaneUi, TreeDropsPlannedAsCopyOrMoveAsATable) {
    mk("A/inner");
    mk("B");
    QFile f(root + "/disk/A/p.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QFile x(root + "/disk/A/p.xmp");
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.close();
    VXVolumeInfo other;
    other.rootPath = root + "/other";
    QDir().mkpath(other.rootPath);
    volumes.list << other;
    makePane();
    const VXQtPath a = folder("A"), photo(root + "/disk/A/p.jpg"), sidecar(root + "/disk/A/p.xmp");
    struct Row {
        QList<VXQtPath> items;
        VXQtPath target;
        bool inside;
        Qt::KeyboardModifiers mods;
        bool refused, copy;
        int count;
    } rows[] = {
        {{a}, a, true, Qt::NoModifier, true, false, 1},                    // onto itself
        {{a}, folder("A/inner"), true, Qt::NoModifier, true, false, 1},    // below itself
        {{a}, folder("B"), true, Qt::NoModifier, false, false, 1},         // same drive: move
        {{a}, folder("B"), false, Qt::NoModifier, false, true, 1},         // from outside: copy
        {{photo}, folder("B"), true, Qt::ControlModifier, false, true, 1}, // Ctrl copies
        {{photo}, folder("B"), true, Qt::AltModifier, false, true, 1},     // Alt copies
        {{photo}, VXQtPath(root + "/other", true), true, Qt::NoModifier, false, true, 1}, // another drive
        {{photo, sidecar}, folder("B"), true, Qt::NoModifier, false, false, 1},           // sidecar left out
        {{sidecar}, folder("B"), true, Qt::NoModifier, true, false, 0},                   // nothing left
    };
    int n = 0;
    for (const Row& r : rows) {
        const BRFoldersPane::DropPlan plan = pane->planDrop(r.items, {}, r.target, r.inside, r.mods);
        EXPECT_EQ(!plan.refusal.isEmpty(), r.refused) << n;
        if (!r.refused) {
            EXPECT_EQ(plan.copy, r.copy) << n;
        }
        EXPECT_EQ(plan.paths.size(), r.count) << n;
        ++n;
    }
    // A refused drop runs nothing: the folder stays where it was.
    EXPECT_NE(pane->runDrop(pane->planDrop({a}, {}, folder("A/inner"), true, Qt::NoModifier)), kVXNoErr);
    EXPECT_TRUE(QFileInfo(root + "/disk/A/p.jpg").exists());
    EXPECT_FALSE(QFileInfo(root + "/disk/A/inner/A").exists());
}

// "+" catalogs a folder through the dialog; the browse stack undoes and
// redoes it.
TEST_F(FoldersPaneUi, PlusCatalogsThroughTheDialogAndTheStackUndoesAndRedoesIt) {
    mk("New/x");
    makePane();
    chosenFolder = root + "/disk/New";
    QUndoStack stack;
    // Without a browse plug-in the pane runs the command itself; the same
    // command goes on a stack here.
    BRUndoCmdAddCatalogFolder* cmd = new BRUndoCmdAddCatalogFolder(nullptr, pane.get(), {folder("New")}, 1);
    cmd->setPreviewPolicy(2);
    stack.push(cmd);
    EXPECT_TRUE(model->isCatalogFolderPath(folder("New")));
    int policy = 0;
    EXPECT_EQ(SXSourcesModel::instance()->previewSizePolicy(folder("New"), &policy), kVXNoErr);
    EXPECT_EQ(policy, 2);
    stack.undo();
    EXPECT_FALSE(model->isCatalogFolderPath(folder("New")));
    stack.redo();
    EXPECT_TRUE(model->isCatalogFolderPath(folder("New")));
    // "+" itself: the folder chooser, then the confirmation (accepted).
    mk("Plus");
    chosenFolder = root + "/disk/Plus";
    answer = [](const TessolDialogRequest& r) {
        return r.kind == "dialog" ? int(QDialog::Accepted) : int(QMessageBox::Yes);
    };
    pane->clickAddButton();
    EXPECT_TRUE(chooserCaptions.contains("Select Folder to Catalog"));
    EXPECT_TRUE(asked.contains("Make Cataloged Folder"));
    EXPECT_TRUE(model->isCatalogFolderPath(folder("Plus")));
    // Cancelling the dialog adds nothing.
    mk("Cancelled");
    chosenFolder = root + "/disk/Cancelled";
    answer = [](const TessolDialogRequest& r) {
        return r.kind == "dialog" ? int(QDialog::Rejected) : int(QMessageBox::Yes);
    };
    pane->clickAddButton();
    EXPECT_FALSE(model->isCatalogFolderPath(folder("Cancelled")));
}

// In the favourites mode "+" adds a favourite; one already a favourite is
// refused with its warning.
TEST_F(FoldersPaneUi, PlusInTheFavouritesModeAddsAFavouriteOnce) {
    mk("Fav");
    makePane();
    pane->setMode(0);
    chosenFolder = root + "/disk/Fav";
    pane->clickAddButton();
    EXPECT_TRUE(isFavourite("Fav"));
    EXPECT_FALSE(asked.contains("Make Cataloged Folder"));
    pane->clickAddButton();
    EXPECT_TRUE(asked.contains("Favorites Error"));
}

// Undo of a favourite command gives each folder its own earlier mark.
TEST_F(FoldersPaneUi, FavouriteUndoRestoresEachFoldersOwnMark) {
    mk("One");
    mk("Two");
    makeFavourite("One");
    makePane();
    QUndoStack stack;
    stack.push(new BRUndoCmdSetFavorite(nullptr, pane.get(), 1, {guidOf("One"), guidOf("Two")}));
    EXPECT_TRUE(isFavourite("One"));
    EXPECT_TRUE(isFavourite("Two"));
    stack.undo();
    EXPECT_TRUE(isFavourite("One")); // it was one before
    EXPECT_FALSE(isFavourite("Two"));
    stack.redo();
    EXPECT_TRUE(isFavourite("Two"));
}

// Removing a cataloged folder (confirmed) and undoing it catalogs it again
// with the preview size it had.
TEST_F(FoldersPaneUi, RemovalKeepsItsPreviewSizeForUndo) {
    mk("Keep");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Keep"), 1));
    makePane();
    QUndoStack stack;
    stack.push(new BRUndoCmdRemoveCatalogFolder(nullptr, pane.get(), folder("Keep")));
    EXPECT_FALSE(model->isCatalogFolderPath(folder("Keep")));
    stack.undo();
    EXPECT_TRUE(model->isCatalogFolderPath(folder("Keep")));
    int policy = 0;
    SXSourcesModel::instance()->previewSizePolicy(folder("Keep"), &policy);
    EXPECT_EQ(policy, 1);
    stack.redo();
    EXPECT_FALSE(model->isCatalogFolderPath(folder("Keep")));
}

// The system-location warning: "/", the system folders and "/home" itself.
TEST(FoldersPaneChecks, SystemLocationsAsATable) {
    struct Row {
        const char* path;
        bool system;
    } rows[] = {{"/", true},
                {"/home", true},
                {"/usr", true},
                {"/usr/share", true},
                {"/etc", true},
                {"/home/ann", false},
                {"/media/disk", false},
                {"/usrdata", false},
                {"/home/ann/Pictures", false}};
    for (const Row& r : rows)
        EXPECT_EQ(BRFoldersPane::isSystemLocation(VXQtPath(r.path, true)), r.system) << r.path;
}

TEST_F(FoldersPaneUi, DroppingASystemLocationOnPlusAddsNoneWhenRefused) {
    mk("Good");
    makePane();
    answer = [](const TessolDialogRequest& r) {
        if (r.title == "Catalog System Folder?") return int(QMessageBox::No);
        return r.kind == "dialog" ? int(QDialog::Accepted) : int(QMessageBox::Yes);
    };
    pane->catalogDropEventSlot({root + "/disk/Good", "/usr"});
    EXPECT_FALSE(model->isCatalogFolderPath(folder("Good")));
    EXPECT_FALSE(asked.contains("Make Cataloged Folder"));
}

// Answered without showing, the confirmation offers its OK and Cancel: a
// script's "OK" accepts as the button would; Cancel, Escape or any other
// answer leaves it cancelled.
TEST(CatalogedFolderConfirm, AnsweredWithoutShowingAcceptsOnlyOk) {
    const struct {
        int answer;
        int result;
    } rows[] = {{QMessageBox::Ok, QDialog::Accepted},
                {QDialog::Accepted, QDialog::Accepted},
                {QMessageBox::Cancel, QDialog::Rejected},
                {QMessageBox::Yes, QDialog::Rejected},
                {QDialog::Rejected, QDialog::Rejected}};
    TessolDialogRequest seen;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
            seen = r;
            return row.answer;
        });
        BRCatalogedFolderConfirmDialog d(nullptr, VXQtPath("/x", true));
        EXPECT_EQ(d.run(), row.result);
        EXPECT_EQ(seen.title, "Make Cataloged Folder");
        EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(seen.escapeButton, QMessageBox::Cancel);
    }
    TessolDialogSeam::setResponder({});
}

// The confirmation's answers.
TEST(CatalogedFolderConfirm, DefaultsAndSyncChoices) {
    BRCatalogedFolderConfirmDialog d(nullptr, VXQtPath("/x", true));
    EXPECT_EQ(d.windowTitle(), "Make Cataloged Folder");
    EXPECT_EQ(d.previewPolicy(), 3);
    EXPECT_FALSE(d.publishToSync());
    EXPECT_FALSE(d.syncSizeCombo()->isEnabled());
    EXPECT_FALSE(d.publishCheck()->isEnabled()); // no cloud-sync service here
    d.setPreviewPolicy(1, true);
    EXPECT_EQ(d.previewPolicy(), 1);
    d.setPreviewPolicy(9, false); // no such item: unchanged
    EXPECT_EQ(d.previewPolicy(), 1);
    EXPECT_EQ(d.syncPolicy(), 1);
    d.syncSizeCombo()->setCurrentIndex(1);
    EXPECT_EQ(d.syncPolicy(), 2);
}

// The missing-folder dialog: a cancelled chooser keeps it open, Delete
// still deletes; the chooser starts in the missing folder's parent only
// when it exists.
TEST_F(FoldersPaneUi, MissingFolderDialogLocateRefusedThenAcceptedOrDeleted) {
    mk("Parent");
    BRFavoriteSourceDialog d(nullptr, folder("Parent/Gone"));
    EXPECT_EQ(d.startFolder(), root + "/disk/Parent");
    BRFavoriteSourceDialog none(nullptr, VXQtPath(root + "/nowhere/Gone", true));
    // Otherwise in the Pictures folder, and in the home folder on an
    // account that has none yet.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QFileInfo(pictures).isDir()) {
        EXPECT_EQ(none.startFolder(), QDir::homePath());
        ASSERT_TRUE(QDir().mkpath(pictures));
    }
    EXPECT_EQ(none.startFolder(), pictures);
    int calls = 0;
    answer = [&calls](const TessolDialogRequest&) {
        return TessolDialogSeam::customButtonAnswer(calls++ == 0 ? 0 : 1); // Locate, then Delete
    };
    chosenFolder.clear(); // the chooser is cancelled
    EXPECT_EQ(d.run(), 1);
    EXPECT_TRUE(d.deleteChosen());
    EXPECT_TRUE(d.locatedFolder().isEmpty());
    BRFavoriteSourceDialog located(nullptr, folder("Parent/Gone"));
    answer = [](const TessolDialogRequest&) { return TessolDialogSeam::customButtonAnswer(0); };
    chosenFolder = root + "/disk/Parent";
    EXPECT_EQ(located.run(), 1);
    EXPECT_FALSE(located.deleteChosen());
    EXPECT_EQ(located.locatedFolder().toString(), root + "/disk/Parent");
}

// A missing root asks in the missing-folder dialog, which names it: Cancel
// changes nothing, Delete removes the entry, a located folder moves it
// there; a located folder that cannot be a source (already cataloged) is
// refused and nothing moves.
TEST_F(FoldersPaneUi, AMissingRootIsLocatedRemovedOrKept) {
    mk("Card");
    mk("Card moved");
    mk("Other");
    catalogIt("Card");
    catalogIt("Other");
    ASSERT_TRUE(QDir(root + "/disk/Card").removeRecursively());
    model = std::make_unique<BRFoldersPaneModel>();
    model->refreshSources();
    ASSERT_TRUE(model->isCatalogFolderPath(folder("Other")));
    QWidget window;
    struct Row {
        const char* name;
        const char* button; // "Locate", "Delete" or "Cancel"
        QString chosen;
        BRFoldersPane::LocateOutcome outcome;
    };
    const Row rows[] = {
        {"cancelled", "Cancel", QString(), BRFoldersPane::kLocateCancelled},
        {"removed", "Delete", QString(), BRFoldersPane::kLocateDeleted},
        {"already cataloged", "Locate", root + "/disk/Other", BRFoldersPane::kLocateRefused},
        {"located", "Locate", root + "/disk/Card moved", BRFoldersPane::kLocateMoved},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QSignalSpy renamed(model.get(), &BRFoldersPaneModel::renameCatalogSignal);
        QSignalSpy removed(model.get(), &BRFoldersPaneModel::deleteCatalogSignal);
        QString text;
        answer = [&](const TessolDialogRequest& r) {
            if (r.kind != "dialog" || r.title != "Locate Card")
                return int(QMessageBox::Ok); // the refusal's box
            text = r.text;
            return TessolDialogSeam::customButtonAnswer(r.customButtons.indexOf(row.button));
        };
        chosenFolder = row.chosen;
        EXPECT_EQ(BRFoldersPane::locateMissingRoot(model.get(), folder("Card"), "Card", &window),
                  row.outcome);
        EXPECT_TRUE(text.contains("Card not found.")) << text.toStdString();
        EXPECT_EQ(removed.size(), row.outcome == BRFoldersPane::kLocateDeleted ? 1 : 0);
        ASSERT_EQ(renamed.size(), row.outcome == BRFoldersPane::kLocateMoved ? 1 : 0);
        if (!renamed.isEmpty()) {
            EXPECT_EQ(renamed[0][0].value<VXQtPath>().toString(), root + "/disk/Card");
            EXPECT_EQ(renamed[0][1].value<VXQtPath>().toString(), root + "/disk/Card moved");
        }
        if (!removed.isEmpty()) {
            EXPECT_EQ(removed[0][0].value<VXQtPath>().toString(), root + "/disk/Card");
        }
    }
}

// A missing cataloged folder acted on in the pane goes through the pane's
// locate routine: the dialog named for the root, a refused folder keeps the
// row, a located one moves it (the catalog follows) and the row stays the
// same node; a folder on a volume that is not mounted gets the connect box
// only; nothing opens while the shared modal progress runs.
TEST_F(FoldersPaneUi, AMissingRootActedOnInThePaneIsLocatedThroughItsDialog) {
    mk("Shoots");
    mk("Shoots moved");
    mk("Other");
    catalogIt("Shoots");
    catalogIt("Other");
    ASSERT_TRUE(QDir(root + "/disk/Shoots").removeRecursively());
    makePane();
    const QModelIndex index = model->catalogFolderIndex(folder("Shoots"));
    auto* node = static_cast<BRFoldersPaneModelRootFolder*>(model->nodeFromIndex(index));
    ASSERT_NE(node, nullptr);
    QString dialogText;
    QString button = "Cancel";
    answer = [&](const TessolDialogRequest& r) {
        if (r.kind != "dialog") return int(QMessageBox::Ok); // a refusal's or the connect box
        dialogText = r.text;
        return TessolDialogSeam::customButtonAnswer(r.customButtons.indexOf(button));
    };
    auto act = [&] {
        asked.clear();
        dialogText.clear();
        EXPECT_FALSE(node->verifyPath(pane.get()));
        settle(); // the root resolves from a timer, after the click
    };

    act(); // cancelled
    EXPECT_TRUE(asked.contains("Locate Shoots")) << asked.join('|').toStdString();
    EXPECT_TRUE(dialogText.contains("Shoots not found.")) << dialogText.toStdString();
    EXPECT_EQ(node->path().toString(), folder("Shoots").toString());

    button = "Locate";
    chosenFolder = root + "/disk/Other"; // already cataloged: refused, and said so
    act();
    EXPECT_GE(asked.size(), 2);
    EXPECT_EQ(node->path().toString(), folder("Shoots").toString());
    EXPECT_TRUE(model->isCatalogFolderPath(folder("Shoots")));

    chosenFolder = root + "/disk/Shoots moved";
    act();
    ASSERT_EQ(model->nodeFromIndex(model->catalogFolderIndex(folder("Shoots moved"))), node);
    EXPECT_EQ(node->path().toString(), folder("Shoots moved").toString());
    EXPECT_TRUE(model->isCatalogFolderPath(folder("Shoots moved")));
    EXPECT_FALSE(model->isCatalogFolderPath(folder("Shoots")));
    EXPECT_TRUE(node->verifyPath(pane.get()));

    // The drive of a missing folder is not mounted: the connect box alone.
    VXVolumeInfo card;
    card.rootPath = root + "/Card";
    card.name = "Card";
    card.ready = false;
    volumes.list << card;
    node->setPath(VXQtPath(root + "/Card/DCIM", true));
    node->setDisplayName("DCIM");
    act();
    EXPECT_EQ(asked, QStringList{"Connect Cataloged Folder DCIM"});
    EXPECT_TRUE(dialogText.isEmpty());
    // Nothing opens over the shared modal progress.
    model->setProgressRunningProbe([] { return true; });
    act();
    EXPECT_TRUE(asked.isEmpty());
    model->setProgressRunningProbe({});
}

// A cataloged folder gone from disk stays in its section, missing, when
// another folder is cataloged and the folders around it are read again
// (the catalog's look at their parent, the removal of the folder holding
// it, its own removal seen by the watcher); the user locates or removes it.
TEST_F(FoldersPaneUi, AMissingRootStaysWhenAnotherFolderIsCatalogedAndItsParentIsRead) {
    mk("Trip/Shoots/Day 1");
    mk("Card");
    mk("Later");
    catalogIt("Trip/Shoots");
    catalogIt("Card");
    ASSERT_TRUE(QDir(root + "/disk/Card").removeRecursively());
    ASSERT_TRUE(QDir(root + "/disk/Trip").removeRecursively());
    makePane();
    pane->addCatalogSourceImpl({folder("Later")}, false, 3);
    VXExploreSyncResult synced;
    ASSERT_EQ(catalog->catalogFolderSync(VXQtPath(root + "/disk", true), true, &synced), kVXNoErr);
    settle(50);
    model->refreshSources();
    for (const char* rel : {"Card", "Trip/Shoots", "Later"}) {
        SCOPED_TRACE(rel);
        EXPECT_TRUE(model->isCatalogFolderPath(folder(rel)));
        EXPECT_TRUE(model->catalogFolderIndex(folder(rel)).isValid());
    }
    // A folder that held nothing cataloged still leaves the catalog.
    mk("Plain");
    VXExploreKey plain;
    ASSERT_EQ(catalog->discoverFolder(folder("Plain"), &plain), kVXNoErr);
    ASSERT_TRUE(QDir(root + "/disk/Plain").removeRecursively());
    ASSERT_EQ(catalog->catalogFolderSync(VXQtPath(root + "/disk", true), false, &synced), kVXNoErr);
    VXExploreKey again;
    EXPECT_NE(catalog->keyFromPath(folder("Plain"), &again), kVXNoErr);
    // Removed by the user: it goes.
    auto* card = model->nodeFromIndex(model->catalogFolderIndex(folder("Card")));
    ASSERT_NE(card, nullptr);
    // (The row chosen next may be the other missing one: that is kept.)
    answer = [](const TessolDialogRequest& r) {
        if (r.kind != "dialog") return int(QMessageBox::Ok);
        return TessolDialogSeam::customButtonAnswer(
            r.customButtons.indexOf(r.title == "Locate Card" ? "Delete" : "Cancel"));
    };
    EXPECT_FALSE(static_cast<BRFoldersPaneModelRootFolder*>(card)->verifyPath(pane.get()));
    settle();
    model->refreshSources();
    EXPECT_FALSE(model->catalogFolderIndex(folder("Card")).isValid());
    EXPECT_TRUE(model->catalogFolderIndex(folder("Trip/Shoots")).isValid());
}

// The cloud box reports located only through Locate; Hide stores the name
// once.
TEST_F(FoldersPaneUi, CloudSourceBoxLocateAndHide) {
    SXSettings::sharedInstance()->setSourcesToHide({});
    {
        BRCloudSourceDialog box("Dropbox", "https://example.invalid/info", nullptr);
        EXPECT_TRUE(box.text().startsWith("Dropbox cannot be found."));
        answer = [](const TessolDialogRequest& r) {
            return TessolDialogSeam::customButtonAnswer(r.customButtons.indexOf("Locate"));
        };
        chosenFolder = root + "/disk";
        box.exec();
        EXPECT_EQ(box.locateChosen(), 1);
        EXPECT_EQ(box.locatedFolder(), root + "/disk");
    }
    for (int i = 0; i < 2; ++i) {
        BRCloudSourceDialog box("OneDrive", QString(), nullptr);
        answer = [](const TessolDialogRequest& r) {
            return TessolDialogSeam::customButtonAnswer(r.customButtons.indexOf("Hide"));
        };
        box.exec();
        EXPECT_EQ(box.locateChosen(), 0);
    }
    EXPECT_EQ(SXSettings::sharedInstance()->sourcesToHide().count("OneDrive"), 1);
}

// Browse with nothing to open asks for a folder: only a folder picked in
// the dialog comes back; a cancelled chooser keeps the dialog asking.
TEST_F(FoldersPaneUi, NoFolderToOpenAsksForOne) {
    const QString picked = mk("Picked");
    struct Row {
        const char* name;
        QList<int> buttons; // custom buttons pressed in turn: 0 Locate, 1 Cancel
        QStringList chosen; // the chooser's answer at each Locate (empty: cancelled)
        QString expected;
    };
    const Row rows[] = {
        {"cancelled", {1}, {}, QString()},
        {"chooser cancelled, then cancelled", {0, 1}, {QString()}, QString()},
        {"chooser cancelled, then located", {0, 0}, {QString(), picked}, picked},
        {"located", {0}, {picked}, picked},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int press = 0, choose = 0;
        asked.clear();
        chooserCaptions.clear();
        answer = [&](const TessolDialogRequest&) {
            return TessolDialogSeam::customButtonAnswer(press < row.buttons.size() ? row.buttons[press++]
                                                                                   : 1);
        };
        TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& r, QVariant* value) {
            chooserCaptions << r.title;
            const QString c = choose < row.chosen.size() ? row.chosen[choose++] : QString();
            if (c.isEmpty()) return false;
            *value = c;
            return true;
        });
        const VXQtPath got = SXSourcesModel::instance()->locateFolder(VXQtPath());
        EXPECT_EQ(got.toString(), row.expected);
        EXPECT_EQ(asked.value(0), "Select a Folder");
        EXPECT_EQ(chooserCaptions.size(), row.chosen.size());
        for (const QString& caption : chooserCaptions)
            EXPECT_EQ(caption, "Locate Folder");
    }
}

// A cloud service's folder is located through its box: only Locate stores
// the folder as the service's own (the next lookup finds it there); Info,
// Hide, Cancel and a cancelled chooser store nothing; an unknown service
// asks nothing.
TEST_F(FoldersPaneUi, ACloudFolderIsLocatedOnlyThroughLocate) {
    const QString there = mk("Sync/Drive");
    SXSourcesModel* sources = SXSourcesModel::instance();
    auto storedPath = [sources](const char* service) {
        SXSourcesModel::CloudSource* s = sources->createCloudSource(service);
        const QString path = s ? s->path.toString() : QString();
        if (s) s->Release();
        return path;
    };
    struct Row {
        const char* service;
        const char* button; // null: no box expected
        QString chosen;
        QString expected;
    };
    const Row rows[] = {
        {"Google Drive", "Cancel", there, QString()},     {"Google Drive", "Hide", there, QString()},
        {"Google Drive", "Locate", QString(), QString()}, // the chooser cancelled
        {"No Such Cloud", nullptr, there, QString()},     {"Google Drive", "Locate", there, there},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.service) + " " + (row.button ? row.button : "-"));
        asked.clear();
        int presses = 0;
        answer = [&](const TessolDialogRequest& r) {
            const QString b = presses++ == 0 ? QString(row.button) : QStringLiteral("Cancel");
            return TessolDialogSeam::customButtonAnswer(r.customButtons.indexOf(b));
        };
        chosenFolder = row.chosen;
        const VXQtPath got = sources->locateCloudSource(row.service, nullptr);
        EXPECT_EQ(got.toString(), row.expected);
        EXPECT_EQ(asked.isEmpty(), row.button == nullptr);
    }
    EXPECT_EQ(storedPath("Google Drive"), there);
    EXPECT_TRUE(storedPath("Dropbox").isEmpty());
    // The other name of the call answers the same way.
    answer = [](const TessolDialogRequest& r) {
        return TessolDialogSeam::customButtonAnswer(r.customButtons.indexOf("Locate"));
    };
    chosenFolder = there;
    EXPECT_EQ(sources->locateCloudFolder("Dropbox").toString(), there);
    EXPECT_EQ(storedPath("Dropbox"), there);
}

// The row count follows the rows: twenty changes in a burst give one count.
TEST_F(FoldersPaneUi, ABurstOfModelChangesGivesOneRecount) {
    mk("R");
    makePane();
    QSignalSpy counts(pane.get(), &BRFoldersPane::visibleRowCountChanged);
    for (int i = 0; i < 20; ++i)
        pane->doRowCountDeferred();
    settle(BRFoldersPane::kRowCountDelayMs + 300);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(counts.at(0).at(0).toInt(), pane->countVisibleRows());
}

TEST_F(FoldersPaneUi, BusyAnimationRunsUntilTheLastRunEnds) {
    makePane();
    for (int i = 0; i < 3; ++i)
        pane->beginBusy();
    pane->endBusy();
    pane->endBusy();
    EXPECT_TRUE(pane->isAnimating());
    pane->endBusy();
    EXPECT_FALSE(pane->isAnimating());
}

} // namespace
