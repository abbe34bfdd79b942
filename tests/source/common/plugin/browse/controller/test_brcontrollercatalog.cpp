// The browse controller's catalog and cloud-sync commands over a real
// catalog with two catalogued folders and the real grid, offscreen: a
// catalogued folder moved away is listed by Resolve Missing Folders and is
// located again (its photos keep their keys and albums) or removed; a
// folder the catalog holds already is refused as the new place; the copy
// to catalog's checks and a move into a new sub-folder that the browser
// then shows; the cloud-sync commands tell that the service is not
// available; the service's reset sends browse to its default source;
// with the service answering, the download of a cloud photo's original
// from the context menu into a chosen folder, which the browser then shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brnimbrelpublishcmd.h"
#include "brnimbrelsynccmd.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "nimbrel_fake.h"
#include "qt_pump.h"
#include "braddtocatalogdlg.h"
#include "brcatalogfoldertreemodel.h"
#include "sxfileopservice.h"
#include "sxmissingfoldersdlg.h"
#include "sxrestoremissingfolders.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

class BrowseCatalogCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        for (const char* rel : {"root/a.jpg", "root/d.jpg", "root/sub/c.jpg", "other/b.jpg"}) {
            QDir().mkpath(QFileInfo(p(rel)).path());
            ASSERT_TRUE(benchphoto::writeJpeg(p(rel), 32, 24));
        }
        for (const char* root : {"root", "other"}) {
            ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(VXQtPath(p(root), true), 0));
            ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p(root), true), true), kVXNoErr);
        }
        ASSERT_EQ(catalog()->createAlbum("Trips", VXExploreKey(), {key("root/a.jpg")}, &mTrips), kVXNoErr);
        catalog()->flushMessages();
        SXSettings::sharedInstance()->setGroupRawPlusJpg(false);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        controller->activate();
        view->show();
        // The repairs the application installs.
        SXRestoreMissingFolders::install();
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& request) {
            requests.append(request);
            if (request.kind == "dialog" && request.title == "Copy to My Catalogs")
                return onCopyDialog ? onCopyDialog(copyDialog()) : int(QDialog::Rejected);
            if (request.kind == "dialog" && onDialog) return onDialog(missingFoldersDialog());
            if (request.title == "Names do not Match") return int(namesAnswer);
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        SXMissingFoldersContext::setFactory({});
        SXFileOpService::instance()->clearUndoStack();
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static BRAddToCatalogDlg* copyDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<BRAddToCatalogDlg*>(w)) return dialog;
        return nullptr;
    }
    static SXMissingFoldersDlg* missingFoldersDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<SXMissingFoldersDlg*>(w)) return dialog;
        return nullptr;
    }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    VXExploreKey key(const QString& rel, bool folder = false) {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(p(rel), folder), &k);
        return k;
    }
    QString pathOf(const VXExploreKey& k) {
        VXQtPath path;
        catalog()->pathForKey(k, &path);
        return QDir::cleanPath(path.toString());
    }
    QStringList messageTitles() const {
        QStringList titles;
        for (const TessolDialogRequest& r : requests)
            if (r.kind == "message") titles << r.title;
        return titles;
    }
    // Moves the catalogued folder "root" away on disk.
    void moveRootAway() {
        ASSERT_TRUE(QDir().rename(p("root"), p("moved")));
        QList<VXExploreKey> missing;
        ASSERT_EQ(catalog()->missingFolders(&missing), kVXNoErr);
        ASSERT_EQ(missing.size(), 1);
    }

    QTemporaryDir mDir;
    VXExploreKey mTrips;
    brtest::FakeHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
    QList<TessolDialogRequest> requests;
    // What the missing-folders dialog does when it runs (null: closes it).
    std::function<int(SXMissingFoldersDlg*)> onDialog;
    std::function<int(BRAddToCatalogDlg*)> onCopyDialog;
    QMessageBox::StandardButton namesAnswer = QMessageBox::Yes;
};

TEST_F(BrowseCatalogCommands, MovedFolderIsListedAndLocatedKeepingItsPhotos) {
    const VXExploreKey rootKey = key("root", true);
    const VXExploreKey photo = key("root/a.jpg");
    const VXExploreKey inner = key("root/sub/c.jpg");
    moveRootAway();
    // A photo added while the folder was away joins it when it is found.
    ASSERT_TRUE(benchphoto::writeJpeg(p("moved/new.jpg"), 32, 24));

    int listed = -1;
    QString shown;
    VXResult located = kVXErrInternal;
    onDialog = [&](SXMissingFoldersDlg* dialog) {
        if (!dialog) return int(QDialog::Rejected);
        listed = dialog->missingCount();
        shown = requests.last().text;
        located = dialog->locate(0, p("moved"));
        return int(QDialog::Accepted);
    };
    scalora_test::LogCapture log;
    EXPECT_EQ(controller->onResolveMissingFolders(), kVXNoErr);
    EXPECT_TRUE(log.contains("Found 1 missing folders."));
    EXPECT_EQ(listed, 1);
    EXPECT_TRUE(shown.contains(p("root"))) << shown.toStdString();
    EXPECT_EQ(located, kVXNoErr);

    // The same keys under the new place; the album keeps its photo.
    EXPECT_EQ(pathOf(rootKey), QDir::cleanPath(p("moved")));
    EXPECT_EQ(pathOf(photo), QDir::cleanPath(p("moved/a.jpg")));
    EXPECT_EQ(pathOf(inner), QDir::cleanPath(p("moved/sub/c.jpg")));
    QList<VXExploreKey> members;
    ASSERT_EQ(catalog()->albumItems(mTrips, &members), kVXNoErr);
    EXPECT_TRUE(members.contains(photo));
    EXPECT_TRUE(key("moved/new.jpg").isValid());
    QList<VXExploreKey> missing;
    ASSERT_EQ(catalog()->missingFolders(&missing), kVXNoErr);
    EXPECT_TRUE(missing.isEmpty());
}

// Browsing a folder discovers it; a folder catalogued inside it later is
// still a catalogued root of its own and goes missing like the others.
TEST_F(BrowseCatalogCommands, ACatalogedFolderInsideABrowsedOneIsListedWhenMissing) {
    ASSERT_TRUE(QDir().mkpath(p("browsed/shoot")));
    ASSERT_TRUE(benchphoto::writeJpeg(p("browsed/shoot/e.jpg"), 32, 24));
    VXExploreKey browsed;
    ASSERT_EQ(catalog()->discoverFolder(VXQtPath(p("browsed"), true), &browsed), kVXNoErr);
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(VXQtPath(p("browsed/shoot"), true), 0));
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(p("browsed/shoot"), true), true), kVXNoErr);
    const VXExploreKey shoot = key("browsed/shoot", true);
    ASSERT_TRUE(shoot.isValid());
    QList<VXExploreKey> missing;
    ASSERT_EQ(catalog()->missingFolders(&missing), kVXNoErr);
    EXPECT_TRUE(missing.isEmpty());
    ASSERT_TRUE(QDir().rename(p("browsed/shoot"), p("shoot moved")));
    ASSERT_EQ(catalog()->missingFolders(&missing), kVXNoErr);
    EXPECT_EQ(missing, QList<VXExploreKey>{shoot});
    EXPECT_EQ(controller->missingCatalogFolderCount(), 1);
}

TEST_F(BrowseCatalogCommands, MissingFolderRemovedLeavesTheOtherCatalogedFolder) {
    const VXExploreKey rootKey = key("root", true);
    const VXExploreKey photo = key("root/a.jpg");
    const VXExploreKey other = key("other/b.jpg");
    moveRootAway();
    VXResult removed = kVXErrInternal;
    int settled = -1;
    onDialog = [&](SXMissingFoldersDlg* dialog) {
        if (!dialog) return int(QDialog::Rejected);
        removed = dialog->remove(0);
        settled = dialog->resolvedCount();
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(controller->onResolveMissingFolders(), kVXNoErr);
    EXPECT_EQ(removed, kVXNoErr);
    EXPECT_EQ(settled, 1);
    EXPECT_EQ(catalog()->exists(rootKey), kVXErrNotFound);
    EXPECT_EQ(catalog()->exists(photo), kVXErrNotFound);
    EXPECT_EQ(catalog()->exists(other), kVXNoErr);
    EXPECT_EQ(pathOf(other), QDir::cleanPath(p("other/b.jpg")));
}

// A new place that is no folder, or a folder the catalog keeps already
// (which would be merged into the missing one), is refused and the row
// stays to be resolved; nothing moves.
TEST_F(BrowseCatalogCommands, LocateRefusesPlacesThatAreNoNewHome) {
    const VXExploreKey rootKey = key("root", true);
    moveRootAway();
    ASSERT_TRUE(QDir().mkpath(p("other/inside")));
    struct Row {
        const char* what;
        QString place;
    };
    const Row rows[] = {
        {"a catalogued folder", p("other")},
        {"a folder inside a catalogued folder", p("other/inside")},
        {"a folder that is not there", p("nowhere")},
        {"no folder", QString()},
    };
    QList<VXResult> results;
    onDialog = [&](SXMissingFoldersDlg* dialog) {
        if (!dialog) return int(QDialog::Rejected);
        for (const Row& row : rows)
            results << dialog->locate(0, row.place);
        EXPECT_EQ(dialog->resolvedCount(), 0);
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(controller->onResolveMissingFolders(), kVXNoErr);
    ASSERT_EQ(results.size(), int(std::size(rows)));
    for (int i = 0; i < results.size(); ++i)
        EXPECT_NE(results[i], kVXNoErr) << rows[i].what;
    EXPECT_EQ(pathOf(rootKey), QDir::cleanPath(p("root")));
    EXPECT_EQ(pathOf(key("other/b.jpg")), QDir::cleanPath(p("other/b.jpg")));
    // Each refusal was told with the place chosen.
    int told = 0;
    for (const TessolDialogRequest& r : requests)
        if (r.title == "Missing Folders" && r.text.contains("The folder is still missing.")) ++told;
    EXPECT_EQ(told, 3);
}

// A folder of another name asks first; No leaves the row open and the
// catalog as it was.
TEST_F(BrowseCatalogCommands, LocateUnderAnotherNameAsksAndNoKeepsTheRowOpen) {
    const VXExploreKey rootKey = key("root", true);
    moveRootAway();
    namesAnswer = QMessageBox::No;
    VXResult located = kVXErrInternal;
    onDialog = [&](SXMissingFoldersDlg* dialog) {
        if (!dialog) return int(QDialog::Rejected);
        located = dialog->locate(0, p("moved"));
        EXPECT_EQ(dialog->resolvedCount(), 0);
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(controller->onResolveMissingFolders(), kVXNoErr);
    EXPECT_EQ(located, kVXErrCancelled);
    QStringList titles;
    for (const TessolDialogRequest& r : requests)
        titles << r.title;
    EXPECT_TRUE(titles.contains("Names do not Match"));
    EXPECT_EQ(pathOf(rootKey), QDir::cleanPath(p("root")));
}

TEST_F(BrowseCatalogCommands, NoMissingFolderShowsNothingAndLogsTheCount) {
    scalora_test::LogCapture log;
    EXPECT_EQ(controller->onResolveMissingFolders(), kVXNoErr);
    EXPECT_TRUE(log.contains("Found 0 missing folders."));
    for (const TessolDialogRequest& r : requests)
        EXPECT_NE(r.kind, "dialog");
    QStringList duplicates;
    EXPECT_EQ(BRController::findDuplicateFolderPaths(catalog(), &duplicates), kVXNoErr);
    EXPECT_TRUE(duplicates.isEmpty()) << duplicates.join(", ").toStdString();
    EXPECT_EQ(controller->onResolveDuplicateFolders(), kVXNoErr);
    EXPECT_FALSE(log.contains("Detected duplicate object"));
}

// Cloud-sync keys of folders and albums are not copied; photos are, and a
// key that cannot be read is left to the copy itself.
TEST_F(BrowseCatalogCommands, CopyToCatalogKeysLeaveOutCloudFoldersAndAlbums) {
    const VXExploreKey localPhoto = key("root/a.jpg");
    const VXExploreKey cloudPhoto(p("root/a.jpg"), VXExploreKey::kOriginNimbrel);
    const VXExploreKey cloudFolder(p("root/sub"), VXExploreKey::kOriginNimbrel);
    const VXExploreKey unknown(p("root/none.jpg"), VXExploreKey::kOriginNimbrel);
    const VXExploreKey localFolder = key("root/sub", true);
    const QList<VXExploreKey> kept =
        controller->copyToCatalogKeys({localPhoto, cloudFolder, cloudPhoto, unknown, localFolder});
    EXPECT_EQ(kept, (QList<VXExploreKey>{localPhoto, cloudPhoto, unknown, localFolder}));
}

TEST_F(BrowseCatalogCommands, CopyToCatalogWithoutCatalogedFoldersSaysSo) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->selectPaths({p("root/a.jpg")}), 1);
    for (const char* root : {"root", "other"})
        ASSERT_EQ(SXSourcesModel::instance()->uncatalogFolder(VXQtPath(p(root), true)), kVXNoErr);
    EXPECT_EQ(controller->onCopyToCatalog(), kVXNoErr);
    EXPECT_EQ(messageTitles(), QStringList{"No Cataloged Folders"});
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.last().text.startsWith(QString::fromUtf8("It looks like you don\u2019t have")));
}

// Two photos of one catalogued folder moved into a new sub-folder of the
// other: the browser then shows the sub-folder under the "Catalog" tab,
// the photos keep their album; Undo brings them back.
TEST_F(BrowseCatalogCommands, CopyToCatalogMovesIntoANewSubfolderAndShowsIt) {
    const VXExploreKey photo = key("root/a.jpg");
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->selectPaths({p("root/a.jpg"), p("root/d.jpg")}), 2);
    onCopyDialog = [&](BRAddToCatalogDlg* dialog) {
        if (!dialog) return int(QDialog::Rejected);
        EXPECT_EQ(dialog->label()->text(), BRAddToCatalogDlg::labelText(2));
        EXPECT_TRUE(dialog->moveCheckBox()->isEnabled()) << "a folder is shown: moving is offered";
        const QModelIndex other = dialog->model()->indexForPath(VXQtPath(p("other"), true));
        dialog->tree()->selectionModel()->select(other, QItemSelectionModel::ClearAndSelect);
        dialog->onTreeClicked(other);
        dialog->subfolderCheckBox()->setChecked(true);
        dialog->subfolderEdit()->setText("Trip");
        dialog->moveCheckBox()->setChecked(true);
        dialog->onOK();
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(controller->onCopyToCatalog(), kVXNoErr);
    EXPECT_TRUE(messageTitles().isEmpty()) << messageTitles().join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(p("other/Trip/a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(p("other/Trip/d.jpg")));
    EXPECT_FALSE(QFileInfo::exists(p("root/a.jpg")));
    EXPECT_EQ(host.selectedTab, "Catalog");
    ASSERT_NE(controller->viewLocation(), nullptr);
    EXPECT_EQ(controller->viewLocation()->key(), key("other/Trip", true));
    EXPECT_EQ(pathOf(photo), QDir::cleanPath(p("other/Trip/a.jpg")));
    QList<VXExploreKey> members;
    ASSERT_EQ(catalog()->albumItems(mTrips, &members), kVXNoErr);
    EXPECT_TRUE(members.contains(photo));
    EXPECT_TRUE(host.features.contains("BrowseRunAddToCatalog"));
    // Undone from browse's Edit menu, as its other file operations are.
    ASSERT_EQ(plugin->undoCount(), 1);
    plugin->onUndoMenuSlot();
    EXPECT_TRUE(QFileInfo::exists(p("root/a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(p("root/d.jpg")));
}

// Out of an album the photos can only be copied.
TEST_F(BrowseCatalogCommands, CopyToCatalogFromAnAlbumOffersCopyOnly) {
    ASSERT_EQ(controller->selectAlbum(mTrips, true, true), kVXNoErr);
    bool shown = false;
    onCopyDialog = [&](BRAddToCatalogDlg* dialog) {
        if (!dialog) return int(QDialog::Rejected);
        shown = true;
        EXPECT_FALSE(dialog->moveCheckBox()->isEnabled());
        EXPECT_FALSE(dialog->moveCheckBox()->isChecked());
        EXPECT_EQ(dialog->okButton()->text(), "Copy");
        return int(QDialog::Rejected);
    };
    SXSettings::sharedInstance()->setLastAddToCatalogCopy(false);
    EXPECT_EQ(controller->onCopyToCatalog(), kVXNoErr);
    SXSettings::sharedInstance()->setLastAddToCatalogCopy(true);
    EXPECT_TRUE(shown);
}

// "Add Cataloged Folder..." on photos only asks which folder to catalog,
// starting at the one shown (before, it did nothing and said nothing); a
// dismissed question changes nothing.
TEST_F(BrowseCatalogCommands, AddCatalogedFolderOverPhotosAsksWhichFolder) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->selectPaths({p("root/a.jpg")}), 1);
    QStringList asked;
    TessolDialogSeam::setValueResponder([&asked](const TessolValueDialogRequest& request, QVariant* value) {
        if (request.kind != QLatin1String("folder")) return false;
        asked << request.title;
        *value = QString();
        return true;
    });
    EXPECT_EQ(controller->onAddCatalog(), kVXErrCancelled);
    TessolDialogSeam::setValueResponder({});
    EXPECT_EQ(asked, QStringList{"Select Folder to Catalog"});
    EXPECT_TRUE(requests.isEmpty());
}

// Without the cloud-sync service, or with the service of this platform
// that cannot reach its servers, every command that is offered says so
// under its own title and answers "not supported"; nothing changes.
TEST_F(BrowseCatalogCommands, CloudCommandsWithoutTheServiceSayItIsNotAvailable) {
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->selectPaths({p("root/a.jpg")}), 1);
    struct Row {
        const char* title;
        std::function<VXResult()> run;
    };
    const Row rows[] = {
        {"Publish to Varnel Sync", [&] { return controller->onPublishWithNimbrel(); }},
        {"Publish to Varnel Sync", [&] { return controller->onUnpublishWithNimbrel(); }},
        {"Sync to Nimbrel", [&] { return controller->onSyncWithNimbrel(); }},
        {"Upload Original to Varnel Sync", [&] { return controller->onSyncUploadOriginal(); }},
        {"Download from Varnel Sync", [&] { return controller->onSyncDownloadOriginal(); }},
    };
    for (bool standIn : {false, true}) {
        ASSERT_EQ(VXNimbrel::sharedInstance(), nullptr);
        if (standIn) {
            ASSERT_EQ(VXNimbrel::startup(catalog(), nullptr), kVXNoErr);
        }
        for (const Row& row : rows) {
            requests.clear();
            EXPECT_EQ(row.run(), kVXErrNotSupported) << row.title << " stand-in " << standIn;
            ASSERT_EQ(requests.size(), 1) << row.title;
            EXPECT_EQ(requests[0].title, QString::fromLatin1(row.title));
            EXPECT_EQ(requests[0].text, QStringLiteral("Varnel Sync is not available on this computer."));
        }
        VXNimbrel::shutdown();
    }
    EXPECT_EQ(pathOf(key("root/a.jpg")), QDir::cleanPath(p("root/a.jpg")));
}

// With the servers answering: each chosen photo's original is queued on
// its own and one that fails keeps no other back; clearing the storage
// asks the servers once and answers what they answered.
TEST_F(BrowseCatalogCommands, OriginalsAreQueuedOneByOneAndTheStorageCleared) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    cloud.fake().setSignedIn(true);
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->selectPaths({p("root/a.jpg"), p("root/d.jpg")}), 2);
    cloud.fake().failNext("syncObject", 1063);
    EXPECT_EQ(controller->onSyncUploadOriginal(), 1063);
    const QList<scalora_test::NimbrelRequest> queued = cloud.fake().requests("syncObject");
    ASSERT_EQ(queued.size(), 2);
    QStringList guids;
    for (const scalora_test::NimbrelRequest& r : queued) {
        EXPECT_TRUE(r.flag1) << "the original";
        guids << r.globalID;
    }
    guids.sort();
    QStringList expected{key("root/a.jpg").value(), key("root/d.jpg").value()};
    expected.sort();
    EXPECT_EQ(guids, expected);
    EXPECT_TRUE(requests.isEmpty());

    EXPECT_EQ(controller->syncClearBackblaze(), kVXNoErr);
    EXPECT_EQ(cloud.fake().requests("resetCloudAccount").size(), 1);
    // A refused reset is answered, not reported as done.
    cloud.fake().failNext("resetCloudAccount", 1063);
    EXPECT_EQ(controller->syncClearBackblaze(), 1063);
}

// Publishing through the cloud-sync commands as the main window wires
// them: without a storage provider the user is told and nothing is asked
// of the servers; with one the folder is published; taking it back needs
// no storage; a refresh syncs the chosen photos.
TEST_F(BrowseCatalogCommands, PublishUnpublishAndSyncReachTheServers) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    cloud.fake().setSignedIn(true);
    VXRefOwner<VXNimbrelConfig> config(new VXNimbrelConfig());
    config->setClientGuid(QStringLiteral("this-computer"));
    ASSERT_EQ(cloud.service()->initialize(nullptr, config.get(), nullptr), kVXNoErr);
    const BRControllerNeighbours before = BRController::neighbours();
    BRControllerNeighbours n = before;
    n.publishToNimbrel = [](BRController* c, const QString& guid, bool publish, QWidget* parent) -> VXResult {
        BRNimbrelPublishCmd command(guid, c);
        if (VXResult err = command.checkAlbumName(parent)) return err;
        return command.setPublishing(publish);
    };
    n.syncWithNimbrel = [](BRController*, const QStringList& guids) -> VXResult {
        BRNimbrelSyncCmd command;
        return command.sync(guids);
    };
    BRController::setNeighbours(n);
    const VXExploreKey sub = key("root/sub", true);

    EXPECT_EQ(controller->publishToNimbrel(sub), kVXErrNotSupported);
    EXPECT_EQ(messageTitles(), QStringList{"Storage is not configured"});
    EXPECT_TRUE(cloud.fake().requests("publishObject").isEmpty());
    EXPECT_EQ(controller->unpublishFromNimbrel(sub), kVXNoErr);
    EXPECT_EQ(cloud.fake().requestIDs("unpublishObject"), QStringList{sub.value()});

    config->setStorageBucket(QStringLiteral("bucket"));
    config->setStorageID(QStringLiteral("id"));
    requests.clear();
    EXPECT_EQ(controller->publishToNimbrel(sub), kVXNoErr);
    EXPECT_EQ(cloud.fake().requestIDs("publishObject"), QStringList{sub.value()});
    EXPECT_TRUE(messageTitles().isEmpty()) << messageTitles().join(", ").toStdString();

    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    ASSERT_EQ(controller->selectPaths({p("root/a.jpg")}), 1);
    EXPECT_EQ(controller->onSyncWithNimbrel(), kVXNoErr);
    EXPECT_FALSE(cloud.fake().requests().isEmpty());
    EXPECT_TRUE(cloud.fake().requestIDs("syncObject").contains(key("root/a.jpg").value()) ||
                cloud.fake().requestIDs("syncContainer").contains(key("root/a.jpg").value()))
        << "the chosen photo is synced";
    BRController::setNeighbours(before);
}

// The cloud-sync top level in the browse controller: it opens from its
// opener, the main window's preview-mode box is disabled while it shows and
// the service is told that its content shows; a folder gives both back.
TEST_F(BrowseCatalogCommands, CloudSyncTopLevelDisablesThePreviewModeBoxWhileItShows) {
    scalora_test::FakeNimbrelScope cloud(catalog());
    cloud.fake().setSignedIn(true);
    ASSERT_TRUE(host.combo->isEnabled());
    EXPECT_EQ(controller->openTopNimbrel(false), kVXNoErr);
    EXPECT_EQ(controller->currentViewStrategyType(), kBRViewStrategyTopNimbrel);
    EXPECT_FALSE(host.combo->isEnabled());
    EXPECT_TRUE(cloud.fake().cloudViewOn());
    ASSERT_EQ(controller->openPath(VXQtPath(p("root"), true), true, true), kVXNoErr);
    EXPECT_TRUE(host.combo->isEnabled());
    EXPECT_FALSE(cloud.fake().cloudViewOn());
}

// The service's reset (the catalog's record) sends browse to its default
// source: a catalogued folder, here one of the two roots.
TEST_F(BrowseCatalogCommands, ServiceResetOpensTheDefaultSource) {
    const QString sub = QDir::cleanPath(p("root/sub"));
    auto shown = [&] { return QDir::cleanPath(controller->viewLocation()->path().toString()); };
    ASSERT_EQ(controller->openPath(VXQtPath(sub, true), true, true), kVXNoErr);
    ASSERT_EQ(shown(), sub);
    ASSERT_EQ(catalog()->resetNimbrel("test"), kVXNoErr);
    catalog()->flushMessages();
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return shown() != sub; }));
    EXPECT_TRUE(shown() == QDir::cleanPath(p("root")) || shown() == QDir::cleanPath(p("other")))
        << shown().toStdString();
}

} // namespace

namespace {

// A product that offers cloud sync (the suite's).
class OfferedNimbrelConfig : public VXNimbrelConfig {
public:
    bool isEnabled() const override { return true; }
};

} // namespace

// The download road as the grid offers it: "Download Original..." shows
// only while the product offers cloud sync and the service can publish, and
// is enabled for a cloud photo while the network is up; chosen, it asks for
// the destination, writes the original there under the photo's name (a
// name taken gets the next numbered one), catalogues it with the cloud
// photo's metadata and shows the folder in the browser.
TEST_F(BrowseCatalogCommands, DownloadOriginalFromTheContextMenuFillsTheChosenFolderAndShowsIt) {
    // The suite's host configuration (the resize product offers no cloud
    // sync), this product's again at the end.
    SXHostConfig* product = SXHostConfig::sharedInstance();
    ASSERT_EQ(product->loadFromText("<------,01,03,00,------>"), 0);
    const std::shared_ptr<void> restore(nullptr, [product](void*) { product->load(); });
    scalora_test::FakeNimbrelScope cloud(catalog());
    VXRefOwner<VXNimbrelConfig> config(new OfferedNimbrelConfig());
    ASSERT_EQ(cloud.service()->initialize(nullptr, config.get(), nullptr), kVXNoErr);
    const QString originals = p("cloud"), destination = p("downloads");
    ASSERT_TRUE(QDir().mkpath(originals));
    ASSERT_TRUE(QDir().mkpath(destination));
    cloud.fake().setOriginalsFolder(originals);
    ASSERT_TRUE(benchphoto::writeJpeg(destination + "/IMG_7.jpg", 8, 8)); // the name is taken

    // A photo only in the service, in an album the grid can show.
    VXRefOwner<VXExploreBaseItem> item(VXExploreBaseItem::create(kVXExploreItemPhoto));
    item->setName(QStringLiteral("IMG_7.jpg"));
    item->setNimbrel(true);
    VXExploreMetadata metadata = item->metadata();
    metadata.title = QStringLiteral("Harbour");
    item->setMetadata(metadata);
    ASSERT_EQ(catalog()->update(item, kVXExploreWriteAll, QString()), kVXNoErr);
    ASSERT_TRUE(benchphoto::writeJpeg(originals + "/" + item->guid(), 48, 32));
    VXExploreKey album;
    ASSERT_EQ(catalog()->createAlbum("From the cloud", VXExploreKey(), {item->key()}, &album), kVXNoErr);
    catalog()->flushMessages();
    ASSERT_EQ(controller->openPath(album, true, true), kVXNoErr);
    scalora_test::pumpUntil(
        [&] { return controller->gridController()->allSelectedAndGroupedKeys().size() == 1; }, 5000);
    ASSERT_EQ(controller->gridController()->allSelectedAndGroupedKeys(), QList<VXExploreKey>{item->key()});

    auto entry = [&](QMenu* menu) -> QAction* {
        for (QAction* action : menu->findChildren<QAction*>(QStringLiteral("ctxDownloadOriginal")))
            if (action->text() == QLatin1String("Download Original...")) return action;
        return nullptr;
    };
    // Hidden while the service cannot publish; disabled while offline.
    struct State {
        bool canPublish, reachable;
        bool shown, enabled;
    } const states[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
    for (const State& s : states) {
        cloud.fake().setSyncEnabled(true);
        cloud.fake().setCanPublish(s.canPublish);
        cloud.fake().setNetworkReachable(s.reachable);
        std::unique_ptr<QMenu> menu(controller->createGridAndDetailContextMenu());
        QAction* action = entry(menu.get());
        EXPECT_EQ(action != nullptr, s.shown) << s.canPublish << s.reachable;
        if (action) EXPECT_EQ(action->isEnabled(), s.enabled) << s.canPublish << s.reachable;
    }

    QStringList asked;
    TessolDialogSeam::setValueResponder([&](const TessolValueDialogRequest& request, QVariant* value) {
        asked << request.kind + ": " + request.title;
        *value = destination;
        return true;
    });
    requests.clear();
    std::unique_ptr<QMenu> menu(controller->createGridAndDetailContextMenu());
    QAction* action = entry(menu.get());
    ASSERT_NE(action, nullptr);
    action->trigger();
    TessolDialogSeam::setValueResponder({});
    EXPECT_EQ(asked, QStringList{"folder: Destination Directory"});
    EXPECT_TRUE(messageTitles().isEmpty()) << messageTitles().join(", ").toStdString();

    const QString written = destination + "/IMG_7 original1.jpg";
    ASSERT_TRUE(QFileInfo::exists(written))
        << QDir(destination).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(QImage(written).size(), QSize(48, 32));
    EXPECT_EQ(QImage(destination + "/IMG_7.jpg").size(), QSize(8, 8)); // nothing overwritten
    const VXExploreKey downloaded = key("downloads/IMG_7 original1.jpg");
    ASSERT_TRUE(downloaded.isValid());
    VXExploreBaseItem* read = nullptr;
    ASSERT_EQ(catalog()->readCopy(downloaded, 0, &read), kVXNoErr);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->metadata().title, "Harbour");
    read->Release();
    // The browser shows the folder the originals went to.
    scalora_test::pumpUntil([&] { return controller->currentFolder() == QDir::cleanPath(destination); },
                            5000);
    EXPECT_EQ(controller->currentFolder(), QDir::cleanPath(destination));
    if (const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR"); !shots.isEmpty())
        view->grab().save(shots + "/download-opened-folder.png", "PNG");
}
