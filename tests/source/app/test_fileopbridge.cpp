// The services the file operations' bridge delegate reaches in the running
// application, against a real catalog: items, children, albums and their
// places, change messages, the photo-settings lookup; the preview side's
// default hooks; and whole operations through the file-operation service
// with the delegate registered as the application registers it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "log_capture.h"
#include "sxfileopbridgeservices.h"
#include "sxfileopservice.h"
#include "settings_fixture.h"
#include "sxhostconfig.h"
#include "sxphotosettingslookup.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoSettingsCacheMgr.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "catalog_fixture.h"

namespace {

QApplication* bridgeApp() {
    static int argc = 1;
    static char name[] = "sx_fileops_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
    return a;
}

void write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// Counts the change records of one kind that reach it.
class Recorder : public SXFileOpChangeListener {
public:
    std::atomic<int> updated{0};
    QList<VXExploreKey> keys;
    void onExploreServiceChange(const QList<SXExploreChangeRecord>& records) override {
        for (const SXExploreChangeRecord& r : records)
            if (r.kind == kVXExploreChangeUpdated) {
                ++updated;
                keys.append(r.key);
            }
    }
};

class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        bridgeApp();
        ASSERT_TRUE(mDir.isValid());
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash").removeRecursively();
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        SXFileOpService::instance()->clearUndoStack();
        TessolDialogSeam::setResponder([](const TessolDialogRequest& r) {
            const int i = r.customButtons.indexOf("Delete");
            return i >= 0 ? TessolDialogSeam::customButtonAnswer(i) : int(QMessageBox::Ok);
        });
        for (const char* name : {"shoot/a.jpg", "shoot/b.jpg", "shoot/c.jpg", "shoot/inner/d.jpg"}) {
            write(p(name), name);
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(p(name)), &found), kVXNoErr);
        }
        QDir().mkpath(p("dest"));
        VXExploreKey dest;
        ASSERT_EQ(catalog()->discoverFolder(VXQtPath(p("dest"), true), &dest), kVXNoErr);
        mA = keyOf("shoot/a.jpg");
        mB = keyOf("shoot/b.jpg");
        mC = keyOf("shoot/c.jpg");
        ASSERT_TRUE(mA.isValid() && mB.isValid() && mC.isValid());
        ASSERT_EQ(catalog()->createAlbum("Trip", VXExploreKey(), {mA, mB, mC}, &mAlbum), kVXNoErr);
        ASSERT_EQ(catalog()->guidForKey(mAlbum, &mAlbumGuid), kVXNoErr);
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        SXFileOpService::instance()->clearUndoStack();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString p(const QString& rel) const { return mDir.path() + "/" + rel; }
    VXExploreKey keyOf(const QString& rel, bool folder = false) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(p(rel), folder), &key);
        return key;
    }
    QList<VXExploreKey> albumItems() {
        QList<VXExploreKey> items;
        catalog()->albumItems(mAlbum, &items);
        return items;
    }

    QTemporaryDir mDir{qEnvironmentVariable("SCALORA_TEST_TMP") + "/bridge-XXXXXX"};
    VXExploreKey mA, mB, mC, mAlbum;
    QString mAlbumGuid;
};

} // namespace

TEST_F(Bridge, CatalogHooksAnswerForCatalogKeysAndKeysMadeFromPaths) {
    SXFrameworkFileOpBridgeServices s;
    const VXExploreKey folder = keyOf("shoot", true);
    const VXExploreKey client(p("shoot/a.jpg"), VXExploreKey::kOriginClient, kVXExploreItemPhoto);
    EXPECT_EQ(s.catalogKey(client), mA);
    EXPECT_EQ(s.itemType(client), kVXExploreItemPhoto);
    EXPECT_EQ(s.itemType(folder), kVXExploreItemFolder);
    EXPECT_EQ(s.itemType(VXExploreKey(p("nowhere.jpg"), VXExploreKey::kOriginClient)), 0);
    EXPECT_TRUE(s.isPhotoAnalog(mA));
    EXPECT_FALSE(s.isPhotoAnalog(folder));
    EXPECT_EQ(s.photoGuid(client), mA.value());
    // A folder's children are what it holds; a photo's are its versions.
    const QList<VXExploreKey> children = s.childKeys(folder);
    EXPECT_TRUE(children.contains(mA) && children.contains(keyOf("shoot/inner", true)));
    VXExploreKey version;
    ASSERT_EQ(catalog()->createVersion(mA, "Warm", &version), kVXNoErr);
    EXPECT_EQ(s.childKeys(mA), QList<VXExploreKey>{version});
    VXExploreKey key;
    EXPECT_EQ(s.keyFromPath(VXQtPath(p("shoot/b.jpg")), &key), kVXNoErr);
    EXPECT_EQ(key, mB);

    // Albums: membership by GUID, a new key takes the old one's place, a
    // member added again keeps its place, an unknown item is in no album.
    EXPECT_EQ(s.albumGuidsForPhoto(mB), QStringList{mAlbumGuid});
    EXPECT_TRUE(s.isAlbum(mAlbumGuid));
    EXPECT_FALSE(s.isAlbum(mA.value()));
    const VXExploreKey d = keyOf("shoot/inner/d.jpg");
    EXPECT_EQ(s.albumRekeyChild(mAlbumGuid, mB, d), kVXNoErr);
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, d, mC}));
    // An old key that is no member adds nothing.
    EXPECT_EQ(s.albumRekeyChild(mAlbumGuid, mB, keyOf("shoot/inner", true)), kVXNoErr);
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, d, mC}));
    EXPECT_EQ(s.albumAddItem(mAlbumGuid, mA, mA.value()), kVXNoErr);
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, d, mC}));
    EXPECT_EQ(s.albumRemoveItem(mAlbumGuid, VXExploreKey(p("gone.jpg"), VXExploreKey::kOriginClient), ""),
              kVXNoErr);
    EXPECT_EQ(s.albumRemoveItem(mAlbumGuid, d, d.value()), kVXNoErr);
    EXPECT_EQ(s.albumAddItem(mAlbumGuid, mB, mB.value()), kVXNoErr);
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, mC, mB}));
    EXPECT_EQ(s.updateAlbum(mAlbumGuid), kVXNoErr);
    EXPECT_NE(s.updateAlbum("no-such-album"), kVXNoErr);

    // The photo-settings lookup follows a photo to its new key.
    SXPhotoSettingsLookup::instance()->setBits(mA, 0x5);
    EXPECT_EQ(s.rekeyPhotoSettings(mA, d), kVXNoErr);
    EXPECT_EQ(SXPhotoSettingsLookup::instance()->settingsBits(d), 0x5u);
    EXPECT_EQ(SXPhotoSettingsLookup::instance()->settingsBits(mA), 0u);
    SXPhotoSettingsLookup::instance()->clear();

    // Change records reach a listener between its registration and its
    // removal, and no longer afterwards.
    Recorder recorder;
    s.addListener(&recorder, 100);
    s.addListener(&recorder, 100); // once
    VXExploreFolder* f = nullptr;
    ASSERT_EQ(catalog()->readFolderCopy(folder, &f), kVXNoErr);
    f->setPreviewPhoto(mA);
    ASSERT_EQ(catalog()->update(f, kVXExploreWriteFolder, "test"), kVXNoErr);
    s.flushMessages();
    EXPECT_EQ(recorder.updated.load(), 1);
    EXPECT_EQ(recorder.keys, QList<VXExploreKey>{folder});
    s.removeListener(&recorder);
    f->setPreviewPhoto(mB);
    ASSERT_EQ(catalog()->update(f, kVXExploreWriteFolder, "test"), kVXNoErr);
    f->Release();
    s.flushMessages();
    EXPECT_EQ(recorder.updated.load(), 1);

    // The folder watcher's bracket balances (it nests: two suspends, two
    // resumes) and never fails the caller.
    s.suspendFolder(VXQtPath(p("shoot"), true));
    s.beginBatch();
    s.folderRenamed(VXQtPath(p("shoot/inner"), true), VXQtPath(p("shoot/inner"), true));
    s.endBatch();
    s.resumeFolder(VXQtPath(p("shoot"), true));
}

TEST_F(Bridge, PreviewStepsReachTheRunningPreviewServiceAndNeverFailAnOperation) {
    SXFileOpPreviewHooks hooks;
    scalora_test::LogCapture log;
    // No preview service running: nothing to do, nothing fails.
    EXPECT_EQ(hooks.cancelPreviewJobByPath(VXQtPath(p("shoot/a.jpg"))), kVXNoErr);
    EXPECT_EQ(hooks.cancelPreviewJobByKey(mA), kVXNoErr);
    EXPECT_EQ(hooks.removePreview(mA), kVXNoErr);
    EXPECT_EQ(hooks.rekeyPreview(mA, VXQtPath(p("x.jpg")), mB), kVXNoErr);
    EXPECT_EQ(hooks.invalidateCachedPreview(mA), kVXNoErr);
    EXPECT_EQ(hooks.pausePreviews(), kVXNoErr);
    EXPECT_EQ(hooks.resumePreviews(), kVXNoErr);

    // With one: a renamed photo's entry follows its new key, a removed
    // photo's entry loses its previews.
    auto* previews = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    VXPreviewSvc::setSharedInstance(previews);
    const VXExploreKey renamed = mB;
    if (VXPreviewSvcEntry* e = previews->makeCacheCopy(VXQtPath(p("shoot/a.jpg")), mA)) e->Release();
    EXPECT_EQ(hooks.cancelPreviewJobByKey(mA), kVXNoErr);
    EXPECT_EQ(hooks.rekeyPreview(mA, VXQtPath(p("shoot/renamed.jpg")), renamed), kVXNoErr);
    VXPreviewSvcEntry* moved = previews->checkCacheCopy(renamed);
    EXPECT_TRUE(moved);
    if (moved) moved->Release();
    EXPECT_EQ(previews->checkCacheCopy(mA), nullptr);
    EXPECT_EQ(hooks.removePreview(renamed), kVXNoErr);
    EXPECT_EQ(hooks.pausePreviews(), kVXNoErr);
    EXPECT_EQ(hooks.resumePreviews(), kVXNoErr);
    VXPreviewSvc::setSharedInstance(nullptr);
    previews->shutdown();
    previews->Release();

    // A trash through the service with the bridge registered: the operation
    // succeeds, and the delegate does not hand the preview side's 1025 to
    // the service for logging on every operation.
    SXFrameworkFileOpBridgeServices services;
    SXServicesBridgeFileOpServiceDelegate bridge(&services);
    SXFileOpService* service = SXFileOpService::instance();
    service->addDelegate(&bridge);
    SXFileOpItemGroups groups;
    SXFileOpItemGroup g;
    g.addItem(SXFileOpLocation::forPath(VXQtPath(p("shoot/c.jpg"))), VXQtPath(), false);
    groups.groups.append(g);
    EXPECT_EQ(service->deleteGroups(groups), kVXNoErr);
    service->removeDelegate(&bridge);
    EXPECT_FALSE(QFileInfo::exists(p("shoot/c.jpg")));
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, mB}));
    EXPECT_EQ(log.count("file-operation delegate failed"), 0);
}

TEST_F(Bridge, OperationsThroughTheServiceKeepAlbumPlacesAndAddCopiesBesideTheirSource) {
    SXFrameworkFileOpBridgeServices services;
    SXServicesBridgeFileOpServiceDelegate bridge(&services);
    SXFileOpService* service = SXFileOpService::instance();
    service->addDelegate(&bridge);

    // A move of photos named by their catalog keys (as a new folder with
    // items moved in names them): the keys stay, and so do their places in
    // the album; taking each out and adding it again would put them last.
    SXFileOpItemGroups move;
    for (const char* name : {"shoot/a.jpg", "shoot/b.jpg"}) {
        SXFileOpItemGroup g;
        SXFileOpLocation l = SXFileOpLocation::forPath(VXQtPath(p(name)));
        l.key = keyOf(name);
        g.addItem(l, VXQtPath(), false);
        g.destination = VXQtPath(p("dest"), true);
        move.groups.append(g);
    }
    ASSERT_EQ(service->moveGroups(move), kVXNoErr);
    EXPECT_EQ(keyOf("dest/a.jpg"), mA);
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, mB, mC}));

    // A copy joins its source's albums just after it; the source stays.
    SXFileOpItemGroups copy;
    SXFileOpItemGroup g;
    g.addItem(SXFileOpLocation::forPath(VXQtPath(p("shoot/c.jpg"))), VXQtPath(), false);
    g.destination = VXQtPath(p("dest"), true);
    copy.groups.append(g);
    ASSERT_EQ(service->copyGroups(copy), kVXNoErr);
    const VXExploreKey copied = keyOf("dest/c.jpg");
    ASSERT_TRUE(copied.isValid());
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, mB, mC, copied}));
    service->undo();
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, mB, mC}));
    service->removeDelegate(&bridge);
}

namespace {

// Sees whether the catalog's watchers are held while an operation's disk
// changes are made and the catalog is told of them (it runs after the
// bridge delegate in every hook).
class HoldProbe : public SXFileOpServiceDelegate {
public:
    int32_t order() const override { return 5; }
    VXResult fileOpWillRun(SXFileOpMsg&) override {
        heldBefore = VXExploreService::sharedInstance()->isWatcherPaused(VXQtPath());
        return kVXNoErr;
    }
    VXResult fileOpDidRun(SXFileOpMsg&) override {
        heldAfter = VXExploreService::sharedInstance()->isWatcherPaused(VXQtPath());
        return kVXNoErr;
    }
    VXResult fileOpDidFinish(SXFileOpMsg&) override { return kVXNoErr; }
    bool heldBefore = false;
    bool heldAfter = false;
};

// Reads the roots' sub-folders again and again as the folders pane's scan
// thread does while folders are expanded: only while nobody else holds the
// catalog's watchers, and holding them itself meanwhile.
class FolderScanner {
public:
    explicit FolderScanner(QList<VXQtPath> roots) : mRoots(std::move(roots)) {
        mThread = std::thread([this] {
            VXExploreService* catalog = VXExploreService::sharedInstance();
            while (!mStop)
                for (const VXQtPath& root : mRoots) {
                    if (catalog->isWatcherPaused(root) || catalog->pauseWatchers() != kVXNoErr) continue;
                    catalog->explore(root, kVXExploreOptionFoldersOnly, nullptr);
                    catalog->resumeWatchers(false);
                }
        });
    }
    ~FolderScanner() {
        mStop = true;
        mThread.join();
    }

private:
    QList<VXQtPath> mRoots;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace

// Folders and photos renamed and moved by the application between roots the
// catalog watches on disk while their sub-folders are scanned: the watcher's
// reports and the scans wait until the catalog has been told, so each item
// keeps its key (and with it its albums) instead of being catalogued anew at
// its new path, which would fail the operation that worked on disk or
// replace the folder's record.
TEST_F(Bridge, RenamesAndMovesBetweenWatchedRootsKeepTheirKeysWhileWatchedAndScanned) {
    for (const char* folder : {"shoot", "dest"}) {
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog()->readCopy(keyOf(folder, true), 0, &item), kVXNoErr);
        auto* root = static_cast<VXExploreFolder*>(item);
        root->incrementCatalogCount();
        root->incrementWatchCount();
        root->setCatalog(true);
        root->setWatched(true);
        EXPECT_EQ(catalog()->update(root, root->changedMask(), QString()), kVXNoErr);
        root->Release();
    }
    ASSERT_EQ(catalog()->watchCatalogedFolders(true), kVXNoErr);
    catalog()->flushCatalogWatch(); // the roots are watched

    SXFrameworkFileOpBridgeServices services;
    SXServicesBridgeFileOpServiceDelegate bridge(&services);
    HoldProbe probe;
    SXFileOpService* service = SXFileOpService::instance();
    service->addDelegate(&bridge);
    service->addDelegate(&probe);
    auto scanner = std::make_unique<FolderScanner>(
        QList<VXQtPath>{VXQtPath(p("shoot"), true), VXQtPath(p("dest"), true)});
    auto moveInto = [&](const QString& rel, bool folder, const QString& destination) {
        SXFileOpItemGroups move;
        SXFileOpItemGroup g;
        g.addItem(SXFileOpLocation::forPath(VXQtPath(p(rel), folder)), VXQtPath(), false);
        g.destination = VXQtPath(p(destination), true);
        move.groups.append(g);
        return service->moveGroups(move);
    };

    const VXExploreKey inner = keyOf("shoot/inner", true);
    const VXExploreKey d = keyOf("shoot/inner/d.jpg");
    ASSERT_TRUE(inner.isValid() && d.isValid());
    EXPECT_EQ(service->renamePath(p("shoot/inner"), "renamed"), kVXNoErr);
    EXPECT_TRUE(probe.heldBefore);
    EXPECT_TRUE(probe.heldAfter);
    EXPECT_EQ(keyOf("shoot/renamed", true), inner);
    EXPECT_EQ(keyOf("shoot/renamed/d.jpg"), d);
    EXPECT_EQ(service->renamePath(p("shoot/a.jpg"), "a2.jpg"), kVXNoErr);
    EXPECT_EQ(keyOf("shoot/a2.jpg"), mA);

    // Into the other root: its folder is not the one the photo left.
    EXPECT_EQ(moveInto("shoot/b.jpg", false, "dest"), kVXNoErr);
    EXPECT_EQ(keyOf("dest/b.jpg"), mB);
    EXPECT_EQ(moveInto("shoot/renamed", true, "dest"), kVXNoErr);
    EXPECT_EQ(keyOf("dest/renamed", true), inner);
    EXPECT_EQ(keyOf("dest/renamed/d.jpg"), d);

    // The watcher's held reports are applied afterwards and change nothing.
    scanner.reset();
    catalog()->flushCatalogWatch();
    EXPECT_FALSE(catalog()->isWatcherPaused(VXQtPath()));
    EXPECT_EQ(keyOf("shoot/a2.jpg"), mA);
    EXPECT_EQ(keyOf("dest/b.jpg"), mB);
    EXPECT_EQ(keyOf("dest/renamed", true), inner);
    EXPECT_EQ(albumItems(), (QList<VXExploreKey>{mA, mB, mC}));

    // A rename refused on disk holds the watchers for its span only.
    write(p("shoot/taken.jpg"), "taken");
    EXPECT_NE(service->renamePath(p("shoot/c.jpg"), "taken.jpg"), kVXNoErr);
    EXPECT_FALSE(catalog()->isWatcherPaused(VXQtPath()));
    EXPECT_EQ(keyOf("shoot/c.jpg"), mC);

    service->removeDelegate(&probe);
    service->removeDelegate(&bridge);
    ASSERT_EQ(catalog()->watchCatalogedFolders(false), kVXNoErr);
}

TEST_F(Bridge, ADeletedPhotosSettingsLetGoOfWhatThePhotoSettingsCacheKeeps) {
    ASSERT_EQ(scalora_test::startSharedSettingsService(mDir.path() + "/nd"), kVXNoErr);
    SXFrameworkFileOpBridgeServices s;
    // The photo's edit settings, whose stack owns an entry of the cache.
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    ASSERT_EQ(doc.get()->initializeWithEmptyLayer(VXRect{0, 0, 8, 6}, 1), kVXNoErr);
    CFDataRef data = nullptr;
    ASSERT_EQ(doc.get()->createArchive(nullptr, data), kVXNoErr);
    const QByteArray archive(reinterpret_cast<const char*>(CFDataGetBytePtr(data)),
                             int(CFDataGetLength(data)));
    CFRelease(data);
    const QString owner = doc.get()->targetStackCtrlr()->modelID();
    ASSERT_FALSE(owner.isEmpty());
    const QString guid = s.photoGuid(mA);
    ASSERT_EQ(VXNDService::sharedInstance()->setSettingForPhoto(
                  guid, archive, SXHostConfig::preferredSettingsKey(), QString()),
              kVXNoErr);
    VXPhotoSettingsCacheMgr* cache = VXPhotoSettingsCacheMgr::sharedInstance();
    ASSERT_EQ(cache->store(owner, "retouch", "pixels"), kVXNoErr);
    ASSERT_EQ(cache->store("someone-else", "retouch", "pixels"), kVXNoErr);
    EXPECT_EQ(s.releasePhotoSettingsCacheRefs(guid), kVXNoErr);
    EXPECT_EQ(cache->entryCount(owner), 0);
    EXPECT_EQ(cache->entry("someone-else", "retouch"), "pixels");
    // A photo without settings has nothing to let go of.
    EXPECT_EQ(s.releasePhotoSettingsCacheRefs(s.photoGuid(mB)), kVXNoErr);
    scalora_test::stopSharedSettingsService();
}
