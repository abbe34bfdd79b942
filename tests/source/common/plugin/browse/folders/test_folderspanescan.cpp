// The folders tree's scan thread and node reads over a real catalog: which
// requests the queue takes, failed reads that keep a row's children, a stop
// that cuts the read of a huge folder short, the cloud-sync devices' and
// folders' scans against the fake sync servers, and the local node's
// cataloging badge, tool tip, path lookups, renames and hidden data folders.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "brfolderspanemodel.h"
#include "brfolderspanemodelhiddenroot.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanemodelroots.h"
#include "brfolderspanescanthread.h"
#include "brfolderspaneutils.h"
#include "nimbrel_fake.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/os/VXVolumes.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Counts the notices a scan raises. scanOnce() holds the count against the outcome: one notice for
// a result, none for a scan that gave no result.
class Client : public IFoldersPaneScanClient {
public:
    void newScanResultsAvailable() override { ++told; }
    // Atomic, so that the scan thread can raise it while the test's own thread reads it.
    std::atomic<int> told{0};
};

// Gives each test a fresh temporary folder with a catalog opened under "store", a preview service
// and a fake volume, and installs them in process-wide slots. The tree model is not built here: a
// test calls makeModel() once its folders stand. Since the slots outlive a test, whatever SetUp()
// or a test body installs there has to be taken out again in TearDown().
class FoldersScan : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The canonical form matters because tests compare path strings, such as root + "/Cat"
        // with a tool tip. A temporary folder reached through a link would otherwise have two
        // spellings.
        root = QDir(tmp.path()).canonicalPath();
        QDir().mkpath(root + "/store");
        catalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(catalog->open(VXQtPath(root + "/store", true), &upgrade), kVXNoErr);
        VXExploreService::setSharedInstance(catalog);
        auto* previews = new VXPreviewSvc(QStringLiteral("Scalora"), QStringLiteral("sRGB IEC61966-2.1"));
        VXPreviewSvc::setSharedInstance(previews);
        // Gives up the fixture's own reference at once; the shared slot keeps the service alive
        // until TearDown() empties it. The catalog differs: the fixture keeps its reference and
        // releases it last.
        previews->Release();
        VXVolumeInfo system;
        // Every test folder lies under this volume. Tests that need a drive to go away add a
        // second one further down, at root + "/Card".
        system.rootPath = root;
        system.name = "System";
        volumes.addVolume(system);
        VXVolumes::setProvider(&volumes);
        SXSettings::sharedInstance()->setSourcesToHide({"Dropbox", "Google Drive", "OneDrive"});
    }
    // The order counts. The model goes first because it works on the catalog and the volumes; then
    // the shared slots are emptied, and only then is the fixture's catalog reference dropped. The
    // provider slot points at a member of this fixture, so it must be cleared before the fixture
    // dies.
    void TearDown() override {
        model.reset();
        BRFoldersPaneUtils::setProductDataFolders({});
        VXVolumes::setProvider(nullptr);
        VXExploreService::setSharedInstance(nullptr);
        VXPreviewSvc::setSharedInstance(nullptr);
        catalog->Release();
        SXSettings::sharedInstance()->setSourcesToHide({});
    }
    VXQtPath folder(const QString& rel) { return VXQtPath(root + "/" + rel, true); }
    // Makes the folder on disk only. Tests use this where the catalog must not know a folder yet;
    // discover() does both.
    void mk(const QString& rel) { ASSERT_TRUE(QDir().mkpath(root + "/" + rel)); }
    // Disk first, then catalog: the folder has to exist when the catalog is told of it. Parents
    // are discovered before their children throughout these tests.
    VXExploreKey discover(const QString& rel) {
        mk(rel);
        VXExploreKey key;
        EXPECT_EQ(catalog->discoverFolder(folder(rel), &key), kVXNoErr);
        return key;
    }
    // The lookup's status is not checked. A path without a catalog entry shows as an empty GUID,
    // which the link loop test checks for. Call it after the step that catalogs the folder.
    QString guidOf(const QString& rel) {
        QString guid;
        catalog->guidFromPath(folder(rel), &guid);
        return guid;
    }
    // The caller owns one reference to the new request. The kinds are the node types listed in the
    // row table further down: 8 for a local folder, 10 for a cloud-sync device, 11 for a
    // cloud-sync folder. An empty path leaves the request's path unset, which the queue treats
    // differently from a path that is set.
    static BRFoldersPaneScanRequestContext* request(const QString& path, const QString& key, int kind = 8) {
        auto* r = new BRFoldersPaneScanRequestContext();
        if (!path.isEmpty()) r->path = VXQtPath(path, true);
        r->keyText = key;
        r->kind = kind;
        return r;
    }
    // Runs one request on a thread of its own and answers its result (null
    // when the scan gave none).
    BRFoldersPaneScanResult* scanOnce(BRFoldersPaneScanRequestContext* r) {
        BRFoldersPaneScanThread thread(model.get());
        Client client;
        thread.setClient(&client);
        thread.addPathToScan(r);
        // Takes over the caller's reference. The queue holds its own, so the request survives
        // until the thread has read it, but callers must not touch it after scanOnce().
        r->Release();
        thread.start();
        QElapsedTimer t;
        t.start();
        // Polls until the thread has nothing queued or running. The limit of 60 seconds keeps a
        // scan that never ends from hanging the whole test run.
        while (!thread.isIdle() && t.elapsed() < 60000)
            QThread::msleep(5);
        // The thread is stopped before the result is fetched, so no further result or notice can
        // come between the two checks that follow.
        thread.stop();
        // The result's reference passes to the caller, who has to release it; keysOf() does so.
        BRFoldersPaneScanResult* result = thread.takeNextResult();
        EXPECT_EQ(client.told.load(), result ? 1 : 0);
        return result;
    }
    // Uses up the result: the keys are copied out before the reference is dropped. The marker text
    // keeps a scan that gave no result apart from one that found no folders, which gives an empty
    // list. Keys come back sorted, so an expected list of several keys must be sorted too.
    static QStringList keysOf(BRFoldersPaneScanResult* result) {
        if (!result) return {QStringLiteral("<no result>")};
        QStringList keys = result->keys;
        result->Release();
        keys.sort();
        return keys;
    }
    // Called by the tests after their setup, so that refreshSources() finds the folders they have
    // cataloged. A second call replaces the model and leaves old node pointers and indexes
    // dangling.
    BRFoldersPaneModel* makeModel() {
        model = std::make_unique<BRFoldersPaneModel>();
        model->refreshSources();
        return model.get();
    }
    // The rows of a folder the user opened (a folder nobody opened reads
    // nothing).
    int openedRows(const QModelIndex& parent = QModelIndex()) {
        // Adding the path to the file watcher stands for the user opening the row. The top level
        // and rows without a path have nothing to watch and are just counted.
        if (parent.isValid() && !model->filePath(parent).isEmpty())
            model->addPathToFileWatcher(model->filePath(parent));
        return model->rowCount(parent);
    }

    QTemporaryDir tmp;
    QString root;
    VXExploreService* catalog = nullptr;
    VXFakeVolumeProvider volumes;
    std::unique_ptr<BRFoldersPaneModel> model;
};

TEST_F(FoldersScan, TheQueueRefusesOnlyRequestsWithTheSamePathOrTheSameKey) {
    struct Row {
        const char* what;
        QString firstPath, firstKey, secondPath, secondKey;
        int queued; // requests waiting afterwards
    };
    // An empty field never counts as equal to another empty field. With "/a" and no key first,
    // then no path and "k1", nothing set is shared and both wait, giving 2. With "/a" and "k1"
    // first, then "/b" and "k1", the shared key is enough to refuse the second, giving 1.
    const Row rows[] = {
        {"same path", "/a", "", "/a", "", 1},
        {"same key", "", "k1", "", "k1", 1},
        {"two pathless requests of different keys", "", "k1", "", "k2", 2},
        {"two keyless requests of different paths", "/a", "", "/b", "", 2},
        {"a path and a key, each set once", "/a", "", "", "k1", 2},
        {"same key, other path", "/a", "k1", "/b", "k1", 1},
        {"neither path nor key is never queued", "/a", "", "", "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The thread is never started, so nothing leaves the queue and the count shows just what
        // was accepted. That is also why it can do without a model.
        BRFoldersPaneScanThread thread(nullptr);
        BRFoldersPaneScanRequestContext* first = request(row.firstPath, row.firstKey, 11);
        BRFoldersPaneScanRequestContext* second = request(row.secondPath, row.secondKey, 11);
        thread.addPathToScan(first);
        thread.addPathToScan(second);
        // Must add nothing in any row: the first request is already waiting and matches itself by
        // its path or its key.
        thread.addPathToScan(first); // the same object again
        EXPECT_EQ(thread.pendingRequests(), row.queued);
        first->Release();
        second->Release();
    }
    BRFoldersPaneScanThread thread(nullptr);
    thread.addPathToScan(nullptr);
    EXPECT_EQ(thread.pendingRequests(), 0);
}

TEST_F(FoldersScan, AFolderScanReadsTheDiskAndAnswersItsChildFoldersFromTheCatalog) {
    discover("P");
    discover("P/a");
    mk("P/b");       // on disk only: the scan catalogs it
    mk("P/.hidden"); // never shown
    makeModel();
    // Without a preview service there is nothing to hold while the disk is
    // read: the new folder is known once the scan has read it.
    VXPreviewSvc::setSharedInstance(nullptr);
    // Only the GUID of "P/a" can be read now. "P/b" is not in the catalog until the scan has run,
    // so its GUID is added after the scan.
    QStringList expected{guidOf("P/a")};
    const QStringList keys = keysOf(scanOnce(request(root + "/P", QString())));
    expected << guidOf("P/b");
    expected.sort();
    EXPECT_EQ(keys, expected);
    // A preview service someone else paused stays paused after a scan; one
    // that ran runs again.
    auto* previews = new VXPreviewSvc(QStringLiteral("Scalora"), QStringLiteral("sRGB IEC61966-2.1"));
    VXPreviewSvc::setSharedInstance(previews);
    previews->Release();
    // Paused from outside, before the scan. The scan must leave the service in the state it found,
    // so it may resume only what it paused itself.
    ASSERT_EQ(previews->pause(), kVXNoErr);
    if (BRFoldersPaneScanResult* r = scanOnce(request(root + "/P", QString()))) r->Release();
    EXPECT_TRUE(previews->isPaused());
    ASSERT_EQ(previews->resume(), kVXNoErr);
    if (BRFoldersPaneScanResult* r = scanOnce(request(root + "/P", QString()))) r->Release();
    EXPECT_FALSE(previews->isPaused());
    // Only folders are read: a photo on disk is left for the cataloger.
    QFile(root + "/P/new.jpg").open(QIODevice::WriteOnly);
    scanOnce(request(root + "/P", QString()))->Release();
    VXExploreKey photo;
    EXPECT_EQ(catalog->keyFromPath(VXQtPath(root + "/P/new.jpg"), &photo), kVXErrNotFound);
}

TEST_F(FoldersScan, AFailedCatalogReadGivesNoResultAndKeepsTheRowsChildren) {
    discover("C");
    discover("C/x");
    discover("C/y");
    makeModel();
    auto* node = new BRFoldersPaneModelLocalNode(model->hiddenRoot(), QStringLiteral("C"));
    node->setPath(folder("C"));
    // Hands the node to the hidden root, which owns it from here on. The node named "unknown"
    // below is never adopted, so the test deletes it itself.
    model->hiddenRoot()->adoptChild(node);
    ASSERT_TRUE(node->readChildrenFromCatalog());
    ASSERT_EQ(node->childCount(), 2);
    // A folder the catalog has no entry for, and a catalog that has gone.
    auto* unknown = new BRFoldersPaneModelLocalNode(model->hiddenRoot(), QStringLiteral("U"));
    unknown->setPath(folder("U"));
    EXPECT_FALSE(unknown->readChildrenFromCatalog());
    delete unknown;
    // Shuts the catalog down but keeps the object, so calls still reach it and fail. The two rows
    // read earlier must stay: a failed read is not the same as an empty folder.
    ASSERT_EQ(catalog->shutdown(), kVXNoErr);
    EXPECT_FALSE(node->readChildrenFromCatalog());
    EXPECT_EQ(node->childCount(), 2);
    // The same failure seen through the thread: no result at all, rather than a result with no
    // keys, which would read as a folder that has lost its children.
    EXPECT_EQ(keysOf(scanOnce(request(root + "/C", QString()))), QStringList{"<no result>"});
    EXPECT_EQ(node->childCount(), 2);
}

TEST_F(FoldersScan, StopCutsTheReadOfAHugeFolderAndKeepsTheWaitingRequests) {
    // Enough folders that the stop lands while they are still being read. They are made on disk
    // only, so the scan has to catalog each of them.
    for (int i = 0; i < 4000; ++i)
        QDir().mkpath(QStringLiteral("%1/H/d%2").arg(root).arg(i));
    makeModel();
    BRFoldersPaneScanThread thread(model.get());
    Client client;
    thread.setClient(&client);
    BRFoldersPaneScanRequestContext* huge = request(root + "/H", QString());
    // "L" is never created. The request only has to wait behind the huge one, so that the test can
    // see that a stop leaves it queued.
    BRFoldersPaneScanRequestContext* later = request(root + "/L", QString());
    thread.addPathToScan(huge);
    thread.addPathToScan(later);
    huge->Release();
    later->Release();
    thread.start();
    QElapsedTimer t;
    t.start();
    // The count falls from 2 to 1 when the thread takes the huge request. Stopping earlier would
    // cut no scan and leave both requests waiting.
    while (thread.pendingRequests() == 2 && t.elapsed() < 10000)
        QThread::msleep(1);
    thread.stop(); // returns once the explore has been cut
    EXPECT_EQ(thread.pendingRequests(), 1);
    EXPECT_EQ(thread.takeNextResult(), nullptr); // a cut scan answers nothing
    VXExploreKey key;
    QList<VXExploreKey> made;
    // If the scan was cut before "H" itself was cataloged, the list stays empty and the check
    // below still holds, since 0 is less than 4000.
    if (catalog->keyFromPath(folder("H"), &key) == kVXNoErr) catalog->childFolders(key, &made);
    EXPECT_LT(made.size(), 4000);
    // The catalog's watchers and cataloger are running again.
    EXPECT_FALSE(catalog->isWatcherPaused(folder("H")));
    EXPECT_FALSE(catalog->isCatalogerPaused());
}

TEST_F(FoldersScan, CloudSyncDevicesAndFoldersAreReadFromTheCatalogAndTheSyncServers) {
    // Stands in for the sync servers for the rest of the test. It has to outlive the scans, which
    // ask it for the synced top folders.
    scalora_test::FakeNimbrelScope cloud(catalog);
    // Two devices' top folders, one with sub-folders and a photo.
    auto fromDevice = [&](const QString& rel, const QString& client) {
        // Sets up both sides of a device's folder: the catalog entry carries the device's id, and
        // the fake server lists the folder's GUID. A device's scan needs both, the server for the
        // list and the catalog to tell whose folder it is.
        const VXExploreKey key = discover(rel);
        VXExploreBaseItem* item = nullptr;
        // This is a copy, so the device id reaches the catalog only through update(). The copy is
        // then released here.
        EXPECT_EQ(catalog->readCopy(key, 0, &item), kVXNoErr);
        item->setNimbrelClientGUID(client);
        EXPECT_EQ(catalog->update(item, kVXExploreWriteCloud, QString()), kVXNoErr);
        item->Release();
        cloud.fake().addSyncedTopLevel(guidOf(rel));
    };
    discover("cloud");
    fromDevice("cloud/Trip", "client-2");
    fromDevice("cloud/Work", "client-3");
    fromDevice("cloud/Home", "client-2");
    discover("cloud/Trip/Day 1");
    discover("cloud/Trip/Day 2");
    QFile(root + "/cloud/Trip/a.jpg").open(QIODevice::WriteOnly);
    bool found = false;
    // Puts the photo in the catalog as a real child of "Trip"; otherwise its absence from the
    // folder's answer would prove nothing.
    catalog->discoverPhoto(VXQtPath(root + "/cloud/Trip/a.jpg"), &found);
    // A key the servers list but the catalog has no entry for. It must turn up in no device's
    // answer.
    cloud.fake().addSyncedTopLevel(QStringLiteral("not-in-the-catalog"));

    struct Row {
        const char* what;
        int kind;
        QString key;
        QStringList keys;
    };
    QStringList device2{guidOf("cloud/Trip"), guidOf("cloud/Home")};
    device2.sort();
    QStringList days{guidOf("cloud/Trip/Day 1"), guidOf("cloud/Trip/Day 2")};
    days.sort();
    // Asking for "client-2" gives "Trip" and "Home"; "Work" is listed by the servers too but
    // belongs to "client-3" and is left out. The two rows with an empty list are scans that
    // succeeded and found nothing, so they still give a result.
    const Row rows[] = {
        {"a device's own top folders", 10, "client-2", device2},
        {"a device without folders: no keys", 10, "client-9", {}},
        {"a folder's sub-folders, not its photos", 11, guidOf("cloud/Trip"), days},
        {"a folder the catalog does not have: no keys", 11, "unknown-guid", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(keysOf(scanOnce(request(QString(), row.key, row.kind))), row.keys);
    }
    // Makes the next listing of synced folders fail. The request that gave two keys above must now
    // give no result, so a server error is not taken for a device without folders.
    cloud.fake().failNext(QStringLiteral("syncedTopLevelKeys"), 1063);
    EXPECT_EQ(keysOf(scanOnce(request(QString(), "client-2", 10))), QStringList{"<no result>"});
}

TEST_F(FoldersScan, TheCatalogingBadgeAndToolTipFollowTheProgress) {
    mk("Cat");
    // Cataloged before the model is built, so the model's first refresh already finds it as a
    // root.
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Cat"), 0));
    makeModel();
    BRFoldersPaneModelLocalNode* cat =
        model->nodeFromIndex(model->catalogFolderIndex(folder("Cat")))->asLocalNode();
    ASSERT_NE(cat, nullptr);
    model->setCatalogingEntry(folder("Cat"), VXExploreKey());
    struct Row {
        float progress;
        int badge;
    };
    // The badges fit eight steps of 12.5 percent counted from 15: 5 is in step 0 and gives 15,
    // 12.5 starts step 1 and gives 16, 42.5 is in step 3 and gives 18, 99.9 is in step 7 and gives
    // 22. Progress of nearly nothing and of 100 shows no badge, which is 0.
    for (const Row& row : {Row{0.005f, 0}, Row{5.f, 15}, Row{12.5f, 16}, Row{42.5f, 18}, Row{87.4f, 21},
                           Row{99.9f, 22}, Row{100.f, 0}}) {
        SCOPED_TRACE(row.progress);
        model->setCatalogingProgress(folder("Cat"), row.progress);
        EXPECT_EQ(cat->progressBadge(), row.badge);
    }
    model->setCatalogingProgress(folder("Cat"), 42.5f);
    // Naming the class in the call runs the local node's own version even where the root's class
    // overrides toolTip().
    EXPECT_EQ(cat->BRFoldersPaneModelLocalNode::toolTip(), QStringLiteral("42.5% done"));
    model->removeCatalogingEntry(folder("Cat"));
    EXPECT_EQ(cat->progressBadge(), 0);
    EXPECT_EQ(cat->BRFoldersPaneModelLocalNode::toolTip(), root + "/Cat");
}

TEST_F(FoldersScan, PathPrefixesAreWholeComponents) {
    for (const char* rel : {"a", "a/b", "a/b/c"})
        discover(rel);
    // The sibling whose name starts with the text "b". A plain string comparison would take it for
    // something under "a/b".
    discover("a/bc");
    makeModel();
    auto* top = new BRFoldersPaneModelLocalNode(model->hiddenRoot(), QStringLiteral("a"));
    top->setPath(folder("a"));
    model->hiddenRoot()->adoptChild(top);
    ASSERT_TRUE(top->readChildrenFromCatalog());
    // Lookups find only rows that have been read. The children of "a/b" are read next, since the
    // checks below need the row for "a/b/c".
    BRFoldersPaneModelLocalNode* b = top->descendantForPath(folder("a/b"));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->readChildrenFromCatalog());
    BRFoldersPaneModelLocalNode* bc = top->descendantForPath(folder("a/bc"));
    ASSERT_NE(bc, nullptr);
    // The deepest row on the way, never a sibling that only shares text.
    EXPECT_EQ(top->nodeForPath(folder("a/b/c/d/e")), top->descendantForPath(folder("a/b/c")));
    // "a/bcd" starts with the text of both "a/b" and "a/bc", but neither is a whole component of
    // it, so the answer stays at "a".
    EXPECT_EQ(top->nodeForPath(folder("a/bcd")), top);
    EXPECT_EQ(top->nodeForPath(folder("a/bc")), bc);
    // A rename of "a/b" leaves "a/bc" alone; the moved rows take the
    // catalog's GUIDs of their new paths.
    ASSERT_TRUE(QDir().rename(root + "/a/b", root + "/a/x"));
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(folder("a/b"), &key), kVXNoErr);
    // Disk, catalog, tree, in that order. renamePathPrefix() takes the GUIDs of the new paths from
    // the catalog, so the catalog must know "a/x" before the rows are renamed.
    ASSERT_EQ(catalog->moveItem(key, folder("a/x"), QString()), kVXNoErr);
    top->renamePathPrefix(folder("a/b"), folder("a/x"));
    EXPECT_EQ(b->path().toString(), folder("a/x").toString());
    EXPECT_EQ(b->key(), guidOf("a/x"));
    EXPECT_EQ(top->descendantForPath(folder("a/x/c"))->key(), guidOf("a/x/c"));
    EXPECT_EQ(bc->path().toString(), folder("a/bc").toString());
    // Cataloging progress under "a/b" is not progress under "a/bc".
    model->setCatalogingEntry(folder("a/bc"), VXExploreKey());
    model->setCatalogingEntry(folder("a/x/c"), VXExploreKey());
    EXPECT_EQ(model->takeProgressUnder(folder("a/x")), QList<VXQtPath>{folder("a/x/c")});
    EXPECT_TRUE(model->hasCatalogingEntry(folder("a/bc")));
}

TEST_F(FoldersScan, TheProductsHiddenDataFolderIsShownByItsOwnPath) {
    for (const char* rel : {"home", "home/.local", "home/.local/share", "home/.local/share/Varnel"})
        discover(rel);
    discover("home/Pictures");
    // A process-wide list, which TearDown() empties. The path ends in a slash here, and that must
    // not change the match.
    BRFoldersPaneUtils::setProductDataFolders({folder("home/.local/share/Varnel/")});
    makeModel();
    auto* home = new BRFoldersPaneModelLocalNode(model->hiddenRoot(), QStringLiteral("home"));
    home->setPath(folder("home"));
    model->hiddenRoot()->adoptChild(home);
    // The hidden first folder on the way to the data folder, looked up by
    // this folder's path with the rest (not by the rest alone).
    EXPECT_EQ(home->hiddenDataFolderKeys(), QStringList{guidOf("home/.local")});
    ASSERT_TRUE(home->readChildrenFromCatalog());
    QStringList names;
    for (BRFoldersPaneModelNode* c : home->children())
        names << c->name();
    // A folder whose name starts with a dot is normally left out, as "P/.hidden" is in the scan
    // test. ".local" is listed only because it leads to the data folder.
    EXPECT_EQ(names, (QStringList{".local", "Pictures"}));
    // Below it the folders are not hidden: nothing is added there.
    auto* local = home->descendantForPath(folder("home/.local"));
    ASSERT_NE(local, nullptr);
    // The next step on the way is "share", an ordinary name that the normal read already gives, so
    // there is no extra key to add.
    EXPECT_TRUE(local->hiddenDataFolderKeys().isEmpty());
    EXPECT_FALSE(BRFoldersPaneUtils::isDisplayableFolder(root + "/home/.."));
    EXPECT_TRUE(BRFoldersPaneUtils::isDisplayableFolder(root + "/home/..more"));
}

} // namespace

namespace {

// Answers every dialog the test route would: message boxes are recorded.
struct DialogLog {
    // The responder holds a pointer to this object, so the log must stay where it was made, and
    // the destructor has to take the responder out before the list of titles goes.
    DialogLog() {
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            titles << r.title;
            return int(QMessageBox::Ok);
        });
    }
    ~DialogLog() { TessolDialogSeam::setResponder({}); }
    QStringList titles;
};

TEST_F(FoldersScan, AMissingCatalogedFolderIsMarkedThenConnectedLocatedOrRemoved) {
    mk("Shoots/2024");
    mk("Elsewhere/Shoots");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Shoots"), 0));
    makeModel();
    const QModelIndex index = model->catalogFolderIndex(folder("Shoots"));
    // Hides the fixture's string of the same name for the rest of this test, which is why the
    // paths further down are built from this->root.
    auto* root = static_cast<BRFoldersPaneModelRootFolder*>(model->nodeFromIndex(index));
    ASSERT_NE(root, nullptr);
    // Bit 0x40 of the row's flags marks a missing folder. It is clear here and must be set once
    // update() has found the folder gone.
    EXPECT_EQ(index.data(Qt::UserRole).toUInt() & 0x40u, 0u);
    QWidget parent;
    EXPECT_TRUE(root->verifyPath(&parent));

    // The folder goes: after the quiet time the row is missing.
    ASSERT_TRUE(QDir(root->path().toString()).removeRecursively());
    // A scan asked for just now puts the row in its quiet time, so update() must not call it
    // missing yet. Setting the time to 0 below puts the last request far in the past, and the same
    // call then marks the row.
    root->setLastScanRequest(QDateTime::currentMSecsSinceEpoch());
    root->update();
    EXPECT_FALSE(model->isMissingCatalogPath(folder("Shoots"))); // within the quiet time
    root->setLastScanRequest(0);
    root->update();
    EXPECT_TRUE(model->isMissingCatalogPath(folder("Shoots")));
    EXPECT_EQ(index.data(Qt::UserRole).toUInt() & 0x40u, 0x40u);
    EXPECT_EQ(index.data(Qt::ToolTipRole).toString(),
              QStringLiteral("Click to locate your %1 folder.").arg(folder("Shoots").toString()));

    // No dialog installed: nothing changes (and no success is claimed).
    DialogLog dialogs;
    root->resolvePath(&parent);
    EXPECT_EQ(root->path().toString(), folder("Shoots").toString());

    // Each answer of the locate routine (the pane's; its dialog and checks
    // are the pane's tests).
    QString title;
    // The routine below holds this variable by reference, so each later change to it decides what
    // the next resolvePath() is told. Left at its default, it stands for a cancelled dialog.
    BRFoldersPaneModel::LocateAnswer answer;
    model->setLocateRoutine([&](QWidget*, const VXQtPath&, const QString& t, const QString&, bool favourite) {
        title = t;
        EXPECT_FALSE(favourite);
        return answer;
    });
    // Both spies count over the whole test. One removal is asked for further down, so a later
    // count of 1 means that no second one followed.
    QSignalSpy deleted(model.get(), &BRFoldersPaneModel::deleteCatalogSignal);
    QSignalSpy renamed(model.get(), &BRFoldersPaneModel::renameCatalogSignal);
    root->resolvePath(&parent); // cancelled
    EXPECT_EQ(title, QStringLiteral("Locate Shoots"));
    EXPECT_EQ(deleted.count() + renamed.count(), 0);
    answer.choice = BRFoldersPaneModel::LocateAnswer::kRemove;
    root->resolvePath(&parent);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.first().first().value<VXQtPath>().toString(), folder("Shoots").toString());
    // A located folder the routine refused keeps the root; one it took
    // moves the root before the pane is told.
    answer.choice = BRFoldersPaneModel::LocateAnswer::kRefused;
    answer.folder = folder("Elsewhere/Shoots");
    root->resolvePath(&parent);
    EXPECT_EQ(renamed.count(), 0);
    EXPECT_EQ(root->path().toString(), folder("Shoots").toString());
    answer.choice = BRFoldersPaneModel::LocateAnswer::kLocated;
    QString pathWhenTold;
    // The slot runs inside the emit, so it notes the path the root has at that very moment. This
    // shows that the root moves before listeners hear of it.
    QObject::connect(model.get(), &BRFoldersPaneModel::renameCatalogSignal, model.get(),
                     [&] { pathWhenTold = root->path().toString(); });
    root->resolvePath(&parent);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(pathWhenTold, folder("Elsewhere/Shoots").toString());
    EXPECT_EQ(root->path().toString(), folder("Elsewhere/Shoots").toString());
    EXPECT_EQ(root->name(), BRFoldersPaneModelRootCatalog::lookupName(folder("Elsewhere/Shoots")));
    EXPECT_FALSE(model->isMissingCatalogPath(folder("Shoots")));
    EXPECT_TRUE(root->verifyPath(&parent));

    // A drive that went: the connect box, nothing else.
    VXVolumeInfo drive;
    drive.rootPath = this->root + "/Card";
    drive.name = "Card";
    // The drive is known but not there. That leads to the connect box, unlike a folder missing
    // from a drive that is ready.
    drive.ready = false;
    volumes.addVolume(drive);
    root->setPath(VXQtPath(this->root + "/Card/DCIM", true));
    root->setDisplayName(QStringLiteral("DCIM"));
    // Left to ask for a removal if the routine were called. The deleted count staying at 1 shows
    // that it was not.
    answer.choice = BRFoldersPaneModel::LocateAnswer::kRemove;
    root->resolvePath(&parent);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_TRUE(dialogs.titles.contains(QStringLiteral("Connect Cataloged Folder DCIM")));
    // Nothing opens over the shared modal progress.
    model->setProgressRunningProbe([] { return true; });
    dialogs.titles.clear();
    root->resolvePath(&parent);
    EXPECT_TRUE(dialogs.titles.isEmpty());
}

} // namespace

namespace {

TEST_F(FoldersScan, OddNamesLinkLoopsAndManySiblingsAreReadWithoutLosingAFolder) {
    discover("odd");
    mk("odd/plain");
    mk("odd/new\nline");
    mk("odd/ünïcödé");
    // A name that is not UTF-8, and a link back to its own folder.
    const QByteArray base = QFile::encodeName(root + "/odd/");
    // Made with the system call from raw bytes, because a QString cannot carry this name through
    // unchanged. The literal is split after \xff because a hex escape runs on over every hex
    // digit, and the "b" of "byte" would become part of it.
    ASSERT_EQ(::mkdir((base + "bad\xff"
                              "byte")
                          .constData(),
                      0755),
              0);
    // The target "." is resolved from the link's own folder, so the link leads back to "odd" and a
    // scan that followed it would never reach the bottom.
    ASSERT_EQ(::symlink(".", (base + "loop").constData()), 0);
    makeModel();
    const QStringList keys = keysOf(scanOnce(request(root + "/odd", QString())));
    QStringList expected{guidOf("odd/plain"), guidOf("odd/new\nline"), guidOf("odd/ünïcödé")};
    for (const QString& k : expected)
        EXPECT_FALSE(k.isEmpty());
    // The link is not followed (it would lead in circles).
    EXPECT_TRUE(guidOf("odd/loop").isEmpty());
    for (const QString& k : expected)
        EXPECT_TRUE(keys.contains(k)) << k.toStdString();
    // Three readable folders plus at most one for the undecodable name. The link must not appear
    // as a fifth.
    EXPECT_LE(keys.size(), 4); // the undecodable name may or may not be kept, never twice

    // Many siblings new on disk: every one is answered.
    discover("many");
    for (int i = 0; i < 2000; ++i)
        QDir().mkpath(QStringLiteral("%1/many/f%2").arg(root).arg(i));
    EXPECT_EQ(keysOf(scanOnce(request(root + "/many", QString()))).size(), 2000);
}

TEST_F(FoldersScan, TheSameFolderCatalogedTwiceIsOneRoot) {
    mk("Twice/a");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Twice"), 0));
    // The answer of this second call is left open; what counts is that the tree shows one root.
    SXSourcesModel::instance()->catalogFolder(folder("Twice"), 0);
    makeModel();
    // makeModel() has refreshed once already, so this also checks that a repeated refresh does not
    // add the root again.
    model->refreshSources();
    EXPECT_EQ(model->topLevelIndexesOfType(BRFoldersPaneModelNode::kTypeCatalog).size(), 1);
}

} // namespace

namespace {

TEST_F(FoldersScan, CatalogBatchesAreAppliedInTheOrderTheyArrive) {
    for (const char* rel : {"B", "B/keep", "B/gone", "B/late"})
        discover(rel);
    makeModel();
    auto* top = new BRFoldersPaneModelLocalNode(model->hiddenRoot(), QStringLiteral("B"));
    top->setPath(folder("B"));
    model->hiddenRoot()->adoptChild(top);
    ASSERT_TRUE(top->readChildrenFromCatalog());
    ASSERT_EQ(top->childCount(), 3);
    // Builds a change record by hand. The GUID is looked up at the time of the call, so the folder
    // must still be in the catalog. "B/gone" never leaves the catalog or the disk here; the record
    // alone makes its row go.
    auto record = [&](int type, const QString& rel) {
        VXExploreServiceChange c;
        c.type = type;
        c.kind = kVXExploreItemFolder;
        c.guid = guidOf(rel);
        c.key = VXExploreKey(c.guid, VXExploreKey::kOriginCatalog, kVXExploreItemFolder);
        return c;
    };
    // A colour label written, then the folder removed: the row goes; the
    // other rows see the label of the last write.
    VXExploreKey keep;
    ASSERT_EQ(catalog->keyFromPath(folder("B/keep"), &keep), kVXNoErr);
    auto label = [&](const QString& colour) {
        VXExploreBaseItem* item = nullptr;
        // Works on a copy of the item and writes it back, so the label is in the catalog before
        // the matching record reaches the model.
        ASSERT_EQ(catalog->readCopy(keep, 0, &item), kVXNoErr);
        VXExploreMetadata m = item->metadata();
        m.label = colour;
        item->setMetadata(m);
        ASSERT_EQ(catalog->update(item, kVXExploreWriteProperties, QString()), kVXNoErr);
        item->Release();
    };
    const QList<VXExploreServiceChange> first{record(kVXExploreChangeUpdated, "B/keep"),
                                              record(kVXExploreChangeRemoved, "B/gone")};
    label(QStringLiteral("Red"));
    model->newExploreMessagesSlot(first, nullptr, nullptr);
    label(QStringLiteral("Blue"));
    // The record names the folder but carries no label, so the model has to get the colour from
    // the catalog again. After "Red" and then "Blue", a row that kept its first reading would
    // still show "Red".
    model->newExploreMessagesSlot({record(kVXExploreChangeUpdated, "B/keep")}, nullptr, nullptr);
    QStringList names;
    for (BRFoldersPaneModelNode* c : top->children())
        names << c->name();
    EXPECT_EQ(names, (QStringList{"keep", "late"}));
    EXPECT_EQ(top->descendantForPath(folder("B/keep"))->displayColor(), QStringLiteral("Blue"));
    // Records of keys the tree does not show, or that name nothing, change
    // nothing.
    VXExploreServiceChange unknown;
    unknown.type = kVXExploreChangeRemoved;
    unknown.key = VXExploreKey(QStringLiteral("no-such-guid"));
    model->newExploreMessagesSlot({unknown, VXExploreServiceChange()}, nullptr, nullptr);
    EXPECT_EQ(top->childCount(), 2);
}

} // namespace

namespace {

TEST_F(FoldersScan, PublishedFoldersShowTheirMarkAndAPausedSyncItsOwn) {
    scalora_test::FakeNimbrelScope cloud(catalog);
    for (const char* rel : {"Pub", "Pub/shared", "Pub/private"})
        discover(rel);
    VXExploreKey shared;
    ASSERT_EQ(catalog->keyFromPath(folder("Pub/shared"), &shared), kVXNoErr);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog->readCopy(shared, 0, &item), kVXNoErr);
    item->setNimbrelState(kVXExploreNimbrelPublished);
    ASSERT_EQ(catalog->update(item, kVXExploreWriteCloud, QString()), kVXNoErr);
    item->Release();
    mk("Pub");
    ASSERT_TRUE(SXSourcesModel::instance()->catalogFolder(folder("Pub"), 0));
    makeModel();
    const QModelIndex pub = model->catalogFolderIndex(folder("Pub"));
    ASSERT_EQ(openedRows(pub), 2);
    // Looks the row up by name on every call, so it never holds on to an old index. It gives -2
    // when no such row exists, which keeps that apart from -1, a row without a badge.
    auto badgeOf = [&](const QString& name) {
        for (int i = 0; i < openedRows(pub); ++i) {
            const QModelIndex c = model->index(i, 0, pub);
            if (c.data().toString() == name) return c.data(BRFoldersPaneModel::kRoleBadge).toInt();
        }
        return -2;
    };
    EXPECT_EQ(badgeOf("shared"), 1);
    EXPECT_EQ(badgeOf("private"), -1);
    // The servers pause its sync: the catalog's next word on it shows it.
    cloud.fake().setSyncPaused(guidOf("Pub/shared"), true);
    VXExploreServiceChange c;
    c.type = kVXExploreChangeUpdated;
    c.kind = kVXExploreItemFolder;
    c.key = shared;
    // The pause alone tells the tree nothing; the badge is looked at after a change record for the
    // folder. It goes from 1 to 4, and back to 1 once the sync runs and another record arrives.
    model->newExploreMessagesSlot({c}, nullptr, nullptr);
    EXPECT_EQ(badgeOf("shared"), 4);
    cloud.fake().setSyncPaused(guidOf("Pub/shared"), false);
    model->newExploreMessagesSlot({c}, nullptr, nullptr);
    EXPECT_EQ(badgeOf("shared"), 1);
}

} // namespace

namespace {

TEST_F(FoldersScan, EveryKindOfRowAnswersWhatThePaneMayDoWithIt) {
    scalora_test::FakeNimbrelScope cloud(catalog);
    cloud.fake().addClient(QStringLiteral("client-2"), QStringLiteral("Studio Mac"));
    mk("Cat");
    mk("Fav");
    makeModel();
    BRFoldersPaneModelNode* hidden = model->hiddenRoot();
    // These nodes live on the stack and are only given a parent, never adopted, so no parent
    // deletes them. They are destroyed in reverse order, so a node used as a parent must be
    // declared before its children, as "device" is before "cloudFolder".
    BRFoldersPaneModelHeader header(hidden, QStringLiteral("Cataloged Folders"), 3);
    BRFoldersPaneModelRootCatalog catalogRoot(hidden, folder("Cat"), QStringLiteral("Cat"));
    BRFoldersPaneModelRootFavorite favourite(hidden, folder("Fav"), QStringLiteral("Fav"));
    SXSourcesModel::VolumeSource source;
    source.path = VXQtPath(root, true);
    source.name = root;
    BRFoldersPaneModelRootVolume volume(hidden, source);
    BRFoldersPaneModelRootCloudService service(hidden, QStringLiteral("Dropbox"), QString(), VXQtPath());
    BRFoldersPaneModelRootNimbrel device(hidden, QStringLiteral("client-2"), QStringLiteral("old name"));
    BRFoldersPaneModelNimbrelNode cloudFolder(&device, QStringLiteral("Trip"), QStringLiteral("guid"));
    BRFoldersPaneModelLocalNode local(&catalogRoot, QStringLiteral("sub"));
    struct Row {
        const char* what;
        const BRFoldersPaneModelNode* node;
        int type;
        // copy, delete, remove, rename, add children, catalog, drag, source
        const char* answers;
    };
    // Read each string by position in the order given in the struct. "FFTFTFFT" for a cataloged
    // folder means that it can be removed, can take children and is a source, and nothing else.
    const Row rows[] = {
        {"folder", &local, 8, "TTTTTTTF"},
        {"hidden root", hidden, 1, "FFFFFFFF"},
        {"header", &header, 2, "FFFFFTFT"},
        {"cataloged folder", &catalogRoot, 3, "FFTFTFFT"},
        {"favourite", &favourite, 5, "FFTFTFFT"},
        {"drive", &volume, 6, "FFFFTTFT"},
        {"cloud storage", &service, 7, "FFFFTTFT"},
        {"cloud-sync device", &device, 10, "FFFFFTFT"},
        {"cloud-sync folder", &cloudFolder, 11, "FFFFFTFT"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BRFoldersPaneModelNode* n = row.node;
        EXPECT_EQ(n->nodeType(), row.type);
        // The calls must keep the order of the letters in the table; a swap here would test one
        // permission against the answer for another.
        const bool got[] = {n->canCopy(),        n->canDelete(),  n->canRemove(), n->canRename(),
                            n->canAddChildren(), n->canCatalog(), n->canDrag(),   n->isSource()};
        QString text;
        for (bool b : got)
            text += b ? 'T' : 'F';
        EXPECT_EQ(text, QLatin1String(row.answers));
    }
    EXPECT_EQ(header.countChildren(), 0);
    // The device's name follows the servers' record; an empty one keeps it.
    device.update();
    EXPECT_EQ(device.name(), QStringLiteral("Studio Mac"));
    BRFoldersPaneModelRootNimbrel unnamed(hidden, QStringLiteral("client-9"), QStringLiteral("kept"));
    unnamed.update();
    EXPECT_EQ(unnamed.name(), QStringLiteral("kept"));
    // createChild() hands its node to the caller, so the pointer here deletes it. A device makes
    // cloud-sync folders, type 11, not more devices.
    std::unique_ptr<BRFoldersPaneModelNode> child(
        device.createChild(QStringLiteral("Day"), QStringLiteral("g")));
    EXPECT_EQ(child->nodeType(), 11);
}

} // namespace

namespace {

TEST_F(FoldersScan, AFolderOnADriveThatWentGivesNoResultAndKeepsItsRows) {
    for (const char* rel : {"Card", "Card/DCIM", "Card/DCIM/100"})
        discover(rel);
    VXVolumeInfo card;
    card.rootPath = root + "/Card";
    card.name = "Card";
    volumes.addVolume(card);
    makeModel();
    auto* dcim = new BRFoldersPaneModelLocalNode(model->hiddenRoot(), QStringLiteral("DCIM"));
    dcim->setPath(folder("Card/DCIM"));
    model->hiddenRoot()->adoptChild(dcim);
    ASSERT_TRUE(dcim->readChildrenFromCatalog());
    ASSERT_EQ(dcim->childCount(), 1);
    // Takes the ready drive out and puts it back under the same path as not ready. The folders
    // stay on disk and in the catalog, so the state of the drive is all that has changed.
    volumes.removeVolume(root + "/Card");
    card.ready = false;
    volumes.addVolume(card);
    // The catalog could still answer for this folder, but the read must fail while the drive is
    // away, both here and through the thread. The row read earlier stays, so the tree keeps its
    // shape until the drive returns.
    EXPECT_FALSE(dcim->readChildrenFromCatalog());
    EXPECT_EQ(keysOf(scanOnce(request(root + "/Card/DCIM", QString()))), QStringList{"<no result>"});
    EXPECT_EQ(dcim->childCount(), 1);
}

} // namespace
