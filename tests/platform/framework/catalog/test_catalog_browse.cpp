// What browsing asks of the catalog beyond items and searches: the photo,
// cloud-sync and folder fields written and read back from the file, roots
// and their counters, children in display order, folder sync against a real
// folder tree, watching the watched roots, sidecar conflicts, the dump, read
// sessions and the change records these raise.

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "file_fixture.h"
#include "photo_fixture.h"

namespace {

// Drives a catalog service against real files in a temporary folder and checks what it stores and
// what it tells its listeners. BrowseCatalog pairs one service with one recorder, and its helpers
// create files, have them discovered and turn relative paths into keys. Tests either change item
// copies and write them with update, or change the disk and let explore, a sync or the watcher
// find out. They then read the items back and look at the change records. The recorder guards its
// list with a mutex and a condition variable, so a test can wait for a record delivered on another
// thread.
class BrowseRecorder : public IVXExploreServiceListener {
public:
    void messagesReceived(const QList<VXExploreServiceChange>& batch) override {
        std::lock_guard<std::mutex> lock(mutex);
        records.append(batch);
        cv.notify_all();
    }
    // Hands over the list and leaves an empty one under the same lock, so a second call gets only
    // what arrived in between. Tests use this to drop the records of their set-up.
    QList<VXExploreServiceChange> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(records, {});
    }
    // Waits for a record that the test accepts; the bound only keeps a
    // broken build from hanging.
    bool waitFor(const std::function<bool(const VXExploreServiceChange&)>& accept) {
        std::unique_lock<std::mutex> lock(mutex);
        // The whole list is searched at the start and after each wake-up, so a record that came
        // before the wait counts too. Nothing is taken out, so a later flushed() still returns the
        // accepted record. accept runs with the mutex held and must not call take or waitFor on
        // this recorder.
        return cv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const VXExploreServiceChange& r : records)
                if (accept(r)) return true;
            return false;
        });
    }
    std::mutex mutex;
    std::condition_variable cv;
    QList<VXExploreServiceChange> records;
};

struct BrowseCatalog {
    // The folder is chosen once and outlives reopen, which is what lets a second service find the
    // first one's store. Failures in here use EXPECT, since gtest's ASSERT macros cannot be used
    // in a constructor.
    BrowseCatalog() : dir(testfiles::tempRoot("browse-")) { open(); }
    ~BrowseCatalog() { close(); }
    void open() {
        service = new VXExploreService();
        // The database lives in its own subfolder, beside the folders the tests fill with photos,
        // so a sync or watch of one of those does not run over the store.
        QDir().mkpath(dir + "/store");
        bool upgrade = false;
        EXPECT_EQ(service->open(VXQtPath(dir + "/store", true), &upgrade), kVXNoErr);
        recorder = new BrowseRecorder();
        service->addListener(recorder);
    }
    void close() {
        // The recorder is taken off the service before its reference is dropped and before
        // shutdown, so the service has no listener left to call while it closes.
        service->removeListener(recorder);
        recorder->Release();
        service->shutdown();
        service->Release();
    }
    // Makes a new service and a new recorder on the same store, so later reads show what was
    // written to the file and not what the first service held in memory. Keys stay usable; the old
    // service and recorder pointers do not, and records not yet taken are gone.
    void reopen() {
        close();
        open();
    }
    // The flush comes first so that records still waiting in the service reach the recorder before
    // its list is taken. The list is emptied by this, so tests also call it just to start from
    // none.
    QList<VXExploreServiceChange> flushed() {
        service->flushMessages();
        return recorder->take();
    }
    // The result code is ignored on purpose of use: a path the catalog does not hold leaves k
    // invalid, and tests check isValid() to see that a file was left out.
    VXExploreKey key(const QString& relative) {
        VXExploreKey k;
        service->keyFromPath(VXQtPath(dir + "/" + relative), &k);
        return k;
    }
    // The file has to exist before it is discovered. The discovery also brings in the folder it
    // lies in, which is why tests can ask key("p") right after photo("p/a.jpg"). With the default
    // content photos are one byte long, so a test that needs to tell files apart by size passes
    // its own data.
    VXExploreKey photo(const QString& relative, const QByteArray& data = "x") {
        testfiles::touch(dir + "/" + relative, data);
        bool found = false;
        EXPECT_EQ(service->discoverPhoto(VXQtPath(dir + "/" + relative), &found), kVXNoErr);
        return key(relative);
    }
    // mkpath also creates the missing folders above on disk, but discovery is asked only for the
    // last one. Tests that need the folders between as items discover them one by one.
    VXExploreKey folder(const QString& relative) {
        QDir().mkpath(dir + "/" + relative);
        VXExploreKey k;
        EXPECT_EQ(service->discoverFolder(VXQtPath(dir + "/" + relative, true), &k), kVXNoErr);
        return k;
    }
    // The cast is unchecked, so T must fit the item the key names. A missing item can come back as
    // kVXNoErr with a null pointer, hence the null checks in tests that are not sure of the item.
    // The caller releases the copy.
    template <typename T = VXExploreBaseItem> T* read(const VXExploreKey& k) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(service->readCopy(k, 0, &item), kVXNoErr);
        return static_cast<T*>(item);
    }
    // Marks a folder catalogued and watched as the folders pane does.
    void catalogFolder(const VXExploreKey& k, bool on, int32_t policy = 0) {
        auto* f = read<VXExploreFolder>(k);
        ASSERT_NE(f, nullptr);
        // Counters and marks move separately. Two calls with true give a count of 2 and the marks
        // set; one call with false then lowers the count to 1 but clears both marks. The policy is
        // touched only when switching on.
        if (on) {
            f->incrementCatalogCount();
            f->incrementWatchCount();
            f->setPreviewPolicy(policy);
        } else {
            f->decrementCatalogCount();
            f->decrementWatchCount();
        }
        f->setCatalog(on);
        f->setWatched(on);
        EXPECT_EQ(service->update(f, f->changedMask(), QString()), kVXNoErr);
        f->Release();
    }
    QString path(const VXExploreKey& k) {
        VXQtPath p;
        service->pathFromKey(k, &p);
        return p.toString();
    }
    QString dir;
    VXExploreService* service = nullptr;
    BrowseRecorder* recorder = nullptr;
};

// Returns the first record of the type, for any item if the key is invalid. The pointer leads into
// the caller's list, so a list passed as a temporary allows no more than a comparison with null in
// the same expression.
const VXExploreServiceChange* find(const QList<VXExploreServiceChange>& records, int32_t type,
                                   const VXExploreKey& key = VXExploreKey()) {
    for (const VXExploreServiceChange& r : records)
        if (r.type == type && (!key.isValid() || r.key == key)) return &r;
    return nullptr;
}

} // namespace

TEST(CatalogBrowse, EveryNewFieldIsWrittenAndReadBackFromTheFile) {
    BrowseCatalog c;
    const VXExploreKey photo = c.photo("p/a.vxphoto");
    const VXExploreKey folder = c.key("p");
    const VXExploreKey cover = c.photo("p/b.jpg");
    // One field or group of fields: set changes a copy, check looks at a copy read after the
    // reopen. The rows share one photo and one folder, so a write that reset a field of an earlier
    // row would make that row's check fail.
    struct Row {
        const char* what;
        std::function<void(VXExploreBaseItem*)> set;
        std::function<bool(VXExploreBaseItem*)> check;
        bool onFolder;
    };
    auto* dummy = static_cast<VXExplorePhoto*>(nullptr);
    (void)dummy;
    const std::vector<Row> rows = {
        {"processing state", [](auto* i) { static_cast<VXExplorePhoto*>(i)->setProcessingState(3); },
         [](auto* i) { return static_cast<VXExplorePhoto*>(i)->corrupt(); }, false},
        {"kind and layers",
         [](auto* i) {
             static_cast<VXExplorePhoto*>(i)->setPhotoKind(kVXExplorePhotoKindLayered);
             static_cast<VXExplorePhoto*>(i)->setLayerCount(3);
         },
         [](auto* i) { return static_cast<VXExplorePhoto*>(i)->isMultiLayerVarnel(); }, false},
        {"raw tier", [](auto* i) { static_cast<VXExplorePhoto*>(i)->setRawTier(2); },
         [](auto* i) { return static_cast<VXExplorePhoto*>(i)->rawTier() == 2; }, false},
        {"handed-over settings' match",
         [](auto* i) {
             auto* p = static_cast<VXExplorePhoto*>(i);
             // A NaN is replaced at once, as the copy reads 0.0 before any update. The value
             // stored in the end is 0.8125, which is 13/16 and exact in binary, so the check after
             // the reopen can compare with ==.
             p->setLrMatchData({std::nan(""), 5}); // never stored as NaN
             EXPECT_EQ(p->lrMatchData().score, 0.0);
             p->setLrMatchData({0.8125, 37});
         },
         [](auto* i) {
             const VXExplorePhoto::LrMatchData m = static_cast<VXExplorePhoto*>(i)->lrMatchData();
             return m.score == 0.8125 && m.generations == 37;
         },
         false},
        {"cloud fields",
         [](auto* i) {
             i->setNimbrelState(kVXExploreNimbrelPublished);
             i->setNimbrelPolicy(2);
             i->setNimbrelClientGUID("client-1");
             i->setNimbrelRoot(true);
         },
         [](auto* i) {
             return i->getNimbrel() == 4 && i->getNimbrelPolicy() == 2 &&
                    i->nimbrelClientGUID() == "client-1" && i->isNimbrelRoot();
         },
         false},
        {"sidecar conflict", [](auto* i) { i->setSidecarConflict(true); },
         [](auto* i) { return i->sidecarConflict(); }, false},
        {"roots and counters",
         [](auto* i) {
             auto* f = static_cast<VXExploreFolder*>(i);
             f->setCatalog(true);
             f->setWatched(true);
             f->setCatalogCount(2);
             f->setWatchCount(1);
         },
         [](auto* i) {
             auto* f = static_cast<VXExploreFolder*>(i);
             return f->catalog() && f->watched() && f->catalogCount() == 2 && f->watchCount() == 1;
         },
         true},
        {"policy and favourite",
         [](auto* i) {
             auto* f = static_cast<VXExploreFolder*>(i);
             // The refused value must not count as the change: the policy that is read back is the
             // one accepted on the next line.
             EXPECT_FALSE(f->setPreviewPolicy(4)); // not a policy: refused
             EXPECT_TRUE(f->setPreviewPolicy(kVXExploreCatalogPreviewMedium));
             f->setFavorite(true);
         },
         [](auto* i) {
             auto* f = static_cast<VXExploreFolder*>(i);
             return f->previewPolicy() == kVXExploreCatalogPreviewMedium && f->isFavorite();
         },
         true},
        {"preview photo", [&](auto* i) { static_cast<VXExploreFolder*>(i)->setPreviewPhoto(cover); },
         [&](auto* i) { return static_cast<VXExploreFolder*>(i)->previewPhoto() == cover; }, true},
    };
    // All rows are written before the catalog is closed, one update per row, each from a copy read
    // anew.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VXExploreBaseItem* item = c.read(row.onFolder ? folder : photo);
        ASSERT_NE(item, nullptr);
        row.set(item);
        ASSERT_TRUE(item->isChanged());
        // Each field writes with its item's own mask.
        ASSERT_EQ(c.service->update(item, item->changedMask(), QStringLiteral("test")), kVXNoErr);
        item->Release();
    }
    // From here the values can come only from the stored file, since the service that wrote them
    // is gone.
    c.reopen();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VXExploreBaseItem* item = c.read(row.onFolder ? folder : photo);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(row.check(item));
        item->Release();
    }
    // The mark set by the "sidecar conflict" row is also what this query lists, so the photo must
    // be its one answer.
    QList<VXExploreKey> conflicts;
    ASSERT_EQ(c.service->sidecarConflicts(&conflicts), kVXNoErr);
    EXPECT_EQ(conflicts, QList<VXExploreKey>{photo});
}

TEST(CatalogBrowse, AnOlderCatalogsTopFoldersBecomeItsRootsWhenConverted) {
    const QString store = testfiles::tempRoot("browse-");
    ASSERT_EQ(VXExploreService::buildDatabaseAtVersion(VXQtPath(store, true), 5), kVXNoErr);
    {
        // The rows are put in through a plain database connection, and the block closes it before
        // the service opens the same file.
        VXSQLiteDatabase db;
        int32_t version = 0;
        bool created = false;
        // The step list names only version 5, with a statement that changes nothing, so the file
        // keeps the old schema while the rows go in.
        ASSERT_EQ(db.open(store + "/ExploreService.db", {{5, "SELECT 1"}}, false, "test", &version, &created),
                  kVXNoErr);
        // "top" has no parent and "inner" lies in it. The conversion should therefore mark only
        // "top" as a root, with both counters at 1, and leave "inner" an ordinary folder.
        ASSERT_EQ(db.execScript("INSERT INTO items(guid, type, name, path) VALUES('top', 1, 'x', '/x');"
                                "INSERT INTO items(guid, type, name, path, parent_guid) "
                                "VALUES('inner', 1, 'y', '/x/y', 'top');"),
                  kVXNoErr);
    }
    auto* service = new VXExploreService();
    bool upgrade = false;
    ASSERT_EQ(service->open(VXQtPath(store, true), &upgrade), kVXNoErr);
    // open only reports that the store is older; the conversion itself runs in upgradeDatabase,
    // which has to come before the new root fields are read.
    ASSERT_TRUE(upgrade);
    ASSERT_EQ(service->upgradeDatabase(nullptr), kVXNoErr);
    QList<VXExploreFolder*> roots;
    ASSERT_EQ(service->getRootCatalogedFolders(&roots), kVXNoErr);
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots[0]->guid(), QStringLiteral("top"));
    EXPECT_TRUE(roots[0]->watched());
    EXPECT_EQ(roots[0]->catalogCount(), 1);
    EXPECT_EQ(roots[0]->watchCount(), 1);
    // The query hands out copies, and the caller releases them one by one.
    roots[0]->Release();
    service->shutdown();
    service->Release();
}

TEST(CatalogBrowse, LookupsChildrenInDisplayOrderAndAlbums) {
    BrowseCatalog c;
    const VXExploreKey img10 = c.photo("p/IMG_10.jpg");
    const VXExploreKey img2 = c.photo("p/img_2.jpg");
    const VXExploreKey sub = c.folder("p/zeta");
    const VXExploreKey folder = c.key("p");

    QList<VXExploreKey> children;
    ASSERT_EQ(c.service->getChildren(folder, &children), kVXNoErr);
    // "zeta" comes first because it is a folder, in spite of its letter. Then 2 sorts before 10 by
    // value, while a comparison of characters would put "10" before "2"; the different case of IMG
    // and img does not matter.
    EXPECT_EQ(children, (QList<VXExploreKey>{sub, img2, img10})); // folders first, digits by value
    VXExploreBaseItem* item = c.read(folder);
    {
        VXExploreItemLocker lock(item);
        EXPECT_EQ(item->getChildren(), children);
    }
    item->Release();

    EXPECT_EQ(c.service->exists(img2), kVXNoErr);
    EXPECT_EQ(
        c.service->exists(VXExploreKey(QStringLiteral("no-such-guid"), VXExploreKey::kOriginCatalog, 2)),
        kVXErrNotFound);
    int32_t type = 0;
    ASSERT_EQ(c.service->typeFromKey(sub, &type), kVXNoErr);
    EXPECT_EQ(type, kVXExploreItemFolder);
    EXPECT_TRUE(c.service->isKeyFolderType(sub));
    QString guid;
    ASSERT_EQ(c.service->guidFromPath(VXQtPath(c.dir + "/p/img_2.jpg"), &guid), kVXNoErr);
    EXPECT_EQ(guid, img2.value());
    QStringList guids;
    ASSERT_EQ(c.service->guidsForKeys({img10, img2}, &guids), kVXNoErr);
    // The answer follows the order of the keys asked for, here 10 before 2, and not the display
    // order.
    EXPECT_EQ(guids, (QStringList{img10.value(), img2.value()}));

    // The favourite mark is what the favourites criterion finds.
    auto* zeta = c.read<VXExploreFolder>(sub);
    zeta->setFavorite(true);
    ASSERT_EQ(c.service->update(zeta, zeta->changedMask(), QString()), kVXNoErr);
    zeta->Release();
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    // Both criteria have to hold: the mark on zeta was just stored, and the type keeps the answer
    // to folders.
    node.get()->leftParams().setFavoriteOnly(true);
    node.get()->leftParams().setTypes({kVXExploreItemFolder});
    VXExploreResultView* view = nullptr;
    ASSERT_EQ(c.service->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
    VXExploreResultViewOwner owned(view);
    ASSERT_EQ(view->count(), 1);
    EXPECT_EQ(view->keyAt(0), sub);

    VXExploreKey b;
    VXExploreKey a;
    ASSERT_EQ(c.service->createAlbum(QStringLiteral("B"), VXExploreKey(), {img2, img10}, &b), kVXNoErr);
    ASSERT_EQ(c.service->createAlbum(QStringLiteral("A"), VXExploreKey(), {}, &a), kVXNoErr);
    QList<VXExploreAlbum*> albums;
    ASSERT_EQ(c.service->getAllAlbums(&albums), kVXNoErr);
    ASSERT_EQ(albums.size(), 2);
    // B was created first, yet A is the first album, so the albums come sorted by name and not by
    // creation.
    EXPECT_EQ(albums[0]->name(), QStringLiteral("A"));
    EXPECT_EQ(albums[1]->getChildren(), (QList<VXExploreKey>{img2, img10})); // the album's own order
    for (VXExploreAlbum* album : albums)
        album->Release();
    VXExploreAlbum* album = nullptr;
    // Asking for an album with a photo's key succeeds and leaves the pointer null, so callers must
    // test the pointer and not only the code.
    ASSERT_EQ(c.service->readAlbumCopy(img2, &album), kVXNoErr);
    EXPECT_EQ(album, nullptr); // a photo is not an album
}

// Keys of the client and cloud-sync origins name a path when the catalog
// has an item there, else the item's GUID: a published album (no path) and
// a client folder, a virtual folder made under the client's own GUID, read
// through them.
TEST(CatalogBrowse, KeysOfOtherOriginsNameAPathElseAGuid) {
    BrowseCatalog c;
    const VXExploreKey photo = c.photo("p/a.jpg");
    VXExploreKey album;
    ASSERT_EQ(c.service->createAlbum(QStringLiteral("Shared"), VXExploreKey(), {photo}, &album), kVXNoErr);
    const QString clientGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto* client = static_cast<VXExploreFolder*>(VXExploreBaseItem::create(kVXExploreItemFolder, clientGuid));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->guid(), clientGuid);
    // This folder has no place on disk. Its identity is the GUID given to create, and being
    // virtual it is stored with a name and a parent GUID instead of a path.
    client->setVirtual(true);
    client->setName(QStringLiteral("Laptop"));
    client->setParentGuid(QStringLiteral("top-guid"));
    client->setNimbrelClientGUID(clientGuid);
    // The catalog does not hold this folder yet, and the update stores it as a new item even
    // though the mask is 0; the rows below read it back.
    ASSERT_EQ(c.service->update(client, 0, QString()), kVXNoErr);
    client->Release();
    struct Row {
        const char* what;
        VXExploreKey key;
        int32_t type; // 0: nothing there
        QString name;
    };
    const Row rows[] = {
        {"a photo by path", VXExploreKey(c.dir + "/p/a.jpg", VXExploreKey::kOriginNimbrel),
         kVXExploreItemPhoto, "a.jpg"},
        {"a folder by path", VXExploreKey(c.dir + "/p", VXExploreKey::kOriginClient), kVXExploreItemFolder,
         "p"},
        {"an album by GUID", VXExploreKey(album.value(), VXExploreKey::kOriginNimbrel),
         kVXExploreItemStaticAlbum, "Shared"},
        {"a client folder by GUID",
         VXExploreKey(clientGuid, VXExploreKey::kOriginClient, kVXExploreItemFolder), kVXExploreItemFolder,
         "Laptop"},
        {"nothing", VXExploreKey(c.dir + "/p/none.jpg", VXExploreKey::kOriginNimbrel), 0, QString()},
    };
    for (const Row& row : rows) {
        VXExploreBaseItem* item = nullptr;
        // For the row that names nothing, the read still answers kVXNoErr with a null item, while
        // typeFromKey and guidForKey answer kVXErrNotFound for the same key.
        EXPECT_EQ(c.service->readCopy(row.key, 64, &item), kVXNoErr) << row.what;
        int32_t type = 0;
        EXPECT_EQ(c.service->typeFromKey(row.key, &type), row.type ? kVXNoErr : kVXErrNotFound) << row.what;
        EXPECT_EQ(type, row.type) << row.what;
        EXPECT_EQ(item != nullptr, row.type != 0) << row.what;
        QString guid;
        EXPECT_EQ(c.service->guidForKey(row.key, &guid), row.type ? kVXNoErr : kVXErrNotFound) << row.what;
        if (!item) continue;
        EXPECT_EQ(guid, item->guid()) << row.what;
        EXPECT_EQ(int32_t(item->type()), row.type) << row.what;
        EXPECT_EQ(item->name(), row.name) << row.what;
        item->Release();
    }

    // A virtual folder that lists it (the service's top level) finds it in
    // a search of its children, beside the catalog's own items; with
    // criteria it is not among the results.
    auto* top = static_cast<VXExploreFolder*>(VXExploreBaseItem::create(kVXExploreItemFolder));
    top->setVirtual(true);
    // The client folder names "top-guid" as its parent, which is not this folder's GUID. The
    // search below can find it only through this list of children, which is the path under test.
    top->setChildren({VXExploreKey(clientGuid, VXExploreKey::kOriginCatalog, kVXExploreItemFolder), album});
    ASSERT_EQ(c.service->update(top, 0, QString()), kVXNoErr);
    VXExploreSearchNodeOwner children(new VXExploreSearchNode());
    children.get()->setParent(top->key());
    children.get()->leftParams().setTypes({kVXExploreItemFolder, kVXExploreItemStaticAlbum});
    VXExploreResultView* listed = nullptr;
    ASSERT_EQ(c.service->searchAdvancedSync(children.get(), VXExploreSortParams(), &listed), kVXNoErr);
    VXExploreResultViewOwner listedOwner(listed);
    QStringList guids;
    for (int i = 0; i < listed->count(); ++i)
        guids << listed->keyAt(i).value();
    // Both lists are sorted because the client's GUID is random and the order of the results is
    // not what is checked here.
    guids.sort();
    QStringList expected{clientGuid, album.value()};
    expected.sort();
    EXPECT_EQ(guids, expected);
    // "Lap" is part of "Laptop" and would match by name. The count of 0 shows that a search with a
    // name criterion does not take in the virtual folder's listed children.
    children.get()->leftParams().addName(QStringLiteral("Lap"), kVXExploreMatchContains);
    VXExploreResultView* named = nullptr;
    ASSERT_EQ(c.service->searchAdvancedSync(children.get(), VXExploreSortParams(), &named), kVXNoErr);
    VXExploreResultViewOwner namedOwner(named);
    EXPECT_EQ(named->count(), 0);
    top->Release();

    // The client folder keeps where it hangs and whom it stands for, and
    // removing it forgets it (with a record) while what it listed stays.
    auto* kept = c.read<VXExploreFolder>(VXExploreKey(clientGuid, VXExploreKey::kOriginClient));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->parentGuid(), QStringLiteral("top-guid"));
    EXPECT_EQ(kept->getNimbrelClientGuid(), clientGuid);
    const VXExploreKey clientKey = kept->key();
    kept->Release();
    // Drops the earlier records, so the removal record found below can only come from removeItem.
    c.flushed();
    ASSERT_EQ(c.service->removeItem(clientKey, QStringLiteral("test")), kVXNoErr);
    EXPECT_EQ(c.service->exists(clientKey), kVXErrNotFound);
    EXPECT_NE(find(c.flushed(), kVXExploreChangeRemoved, clientKey), nullptr);
    EXPECT_EQ(c.service->exists(photo), kVXNoErr);
}

TEST(CatalogBrowse, RootsCountersAndWholeComponentNesting) {
    BrowseCatalog c;
    // The three names are chosen for their paths: a/b is the parent of a/b/c but only a textual
    // start of a/bc. A comparison without the separator would take a/bc for a folder inside a/b.
    const VXExploreKey ab = c.folder("a/b");
    const VXExploreKey abc = c.folder("a/bc");
    const VXExploreKey inner = c.folder("a/b/c");
    c.flushed();
    c.catalogFolder(ab, true, kVXExploreCatalogPreviewMinimal);
    c.catalogFolder(abc, true);
    c.catalogFolder(inner, true);
    c.catalogFolder(inner, true); // a second add counts again

    bool top = false;
    ASSERT_EQ(c.service->isToplevelCatalogedFolder(abc, &top), kVXNoErr);
    EXPECT_TRUE(top) << "\"/a/b\" does not hold \"/a/bc\"";
    // inner is catalogued itself, but it lies in a/b, which is catalogued too, so it is not at the
    // top level.
    ASSERT_EQ(c.service->isToplevelCatalogedFolder(inner, &top), kVXNoErr);
    EXPECT_FALSE(top);

    QList<VXExploreFolder*> roots;
    ASSERT_EQ(c.service->getRootCatalogedFolders(&roots), kVXNoErr);
    // All three marked folders are listed, the nested one included, so this list does not mean
    // outermost folders. They come in path order: a/b, a/b/c, a/bc, which makes roots[1] the inner
    // folder that was added twice.
    ASSERT_EQ(roots.size(), 3);
    EXPECT_EQ(roots[0]->key(), ab);
    EXPECT_EQ(roots[0]->previewPolicy(), kVXExploreCatalogPreviewMinimal);
    EXPECT_EQ(roots[1]->catalogCount(), 2);
    for (VXExploreFolder* f : roots)
        f->Release();

    // A move keeps the counters; removing one add leaves the other.
    ASSERT_EQ(QDir().rename(c.dir + "/a/b/c", c.dir + "/a/b/d"), true);
    ASSERT_EQ(c.service->moveItem(inner, VXQtPath(c.dir + "/a/b/d", true), QString()), kVXNoErr);
    c.catalogFolder(inner, false);
    auto* f = c.read<VXExploreFolder>(inner);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(c.path(inner), c.dir + "/a/b/d");
    // Two adds and one removal leave 1 in both counters, while the marks are already cleared; a
    // count above 0 does not mean that the mark is set.
    EXPECT_EQ(f->catalogCount(), 1);
    EXPECT_EQ(f->watchCount(), 1);
    EXPECT_FALSE(f->catalog());
    // Takes the count from 1 to 0 and then tries to go below. The copy is released without an
    // update, so the catalog keeps its 1.
    f->decrementCatalogCount();
    f->decrementCatalogCount();
    EXPECT_EQ(f->catalogCount(), 0) << "never below 0";
    f->Release();

    QList<VXQtPath> watched;
    ASSERT_EQ(c.service->watchedRootPaths(&watched), kVXNoErr);
    // Left are a/b and a/bc. The moved folder still has a watch count of 1 but no mark, so the
    // list goes by the mark.
    EXPECT_EQ(watched.size(), 2);
    // Each change of a root told: roots-changed records carry the flags.
    int rootRecords = 0;
    for (const VXExploreServiceChange& r : c.flushed())
        if (r.type == kVXExploreChangeRootsChanged) {
            ++rootRecords;
            EXPECT_EQ(r.kind, kVXExploreItemFolder);
            // Both marks were changed in the same update, so one record carries both flags and
            // nothing else.
            EXPECT_EQ(r.flags, uint32_t(kVXExploreFlagCatalogRoot | kVXExploreFlagWatchedRoot));
        }
    // The second add of inner raised only its counters, left the marks as they were and gave no
    // record. That makes a/b, a/bc and inner added, and inner dropped: 4.
    EXPECT_EQ(rootRecords, 4); // three roots added, one dropped
}

TEST(CatalogBrowse, FolderSyncAddsRemovesAndFollowsRenamesOnDisk) {
    BrowseCatalog c;
    // This content has a size no other photo here has, so the renamed file can be recognised again
    // as the same photo.
    c.photo("t/one.jpg", "the first photo");
    c.photo("t/gone.jpg");
    c.photo("t/sub/a.jpg");
    c.photo("t/sub/b.jpg");
    // Following sub to renamed must change whole path components. Replacing the bare text "sub"
    // would turn this folder into "renamedway".
    c.photo("t/subway/keep.jpg"); // a sibling whose name starts like "sub"
    const VXExploreKey one = c.key("t/one.jpg");
    const VXExploreKey gone = c.key("t/gone.jpg");
    const VXExploreKey a = c.key("t/sub/a.jpg");
    const VXExploreKey sub = c.key("t/sub");
    c.flushed();

    ASSERT_TRUE(QFile::rename(c.dir + "/t/one.jpg", c.dir + "/t/uno.jpg"));
    ASSERT_TRUE(QDir().rename(c.dir + "/t/sub", c.dir + "/t/renamed"));
    ASSERT_TRUE(QFile::remove(c.dir + "/t/gone.jpg"));
    testfiles::touch(c.dir + "/t/new/fresh.jpg");
    testfiles::touch(c.dir + "/t/notes.txt"); // not a photo: left out

    VXExploreSyncResult result;
    ASSERT_EQ(c.service->catalogFolderSync(VXQtPath(c.dir + "/t", true), true, &result), kVXNoErr);
    // The two renames are one.jpg to uno.jpg and the folder sub to renamed. The photos a and b
    // move along with their folder and are not counted themselves.
    EXPECT_EQ(result.renamed, 2);
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(result.added, 2); // the folder "new" and its photo
    // The old keys answer with the new paths, which shows that the items were moved and not
    // removed and added again.
    EXPECT_EQ(c.path(one), c.dir + "/t/uno.jpg");
    EXPECT_EQ(c.path(sub), c.dir + "/t/renamed");
    EXPECT_EQ(c.path(a), c.dir + "/t/renamed/a.jpg");
    EXPECT_EQ(c.service->exists(gone), kVXErrNotFound);
    EXPECT_TRUE(c.key("t/new/fresh.jpg").isValid());
    EXPECT_TRUE(c.key("t/subway/keep.jpg").isValid());
    EXPECT_FALSE(c.key("t/notes.txt").isValid());

    const QList<VXExploreServiceChange> records = c.flushed();
    // A photo that vanished gives two records, one that its file is gone and one that its item was
    // removed. The first still names the folder, so a listener need not look up an item that no
    // longer exists.
    const VXExploreServiceChange* goneRecord = find(records, kVXExploreChangeGone, gone);
    ASSERT_NE(goneRecord, nullptr);
    EXPECT_EQ(goneRecord->context, QLatin1String(kVXExploreContextSync));
    EXPECT_EQ(goneRecord->parent, c.key("t"));
    EXPECT_NE(find(records, kVXExploreChangeRemoved, gone), nullptr);

    // In step: a second sync changes nothing.
    ASSERT_EQ(c.service->catalogFolderSync(VXQtPath(c.dir + "/t", true), true, &result), kVXNoErr);
    // The same result object is passed again, so the sum of 0 also shows that the sync starts its
    // counts anew and does not add to the 2, 1 and 2 from before.
    EXPECT_EQ(result.added + result.removed + result.renamed, 0);
    // explore answers the children in display order.
    QList<VXExploreKey> children;
    ASSERT_EQ(c.service->explore(VXQtPath(c.dir + "/t", true), 0, &children), kVXNoErr);
    // The folders new, renamed and subway come first and uno.jpg last; notes.txt is still on disk
    // but is not an item.
    ASSERT_EQ(children.size(), 4);
    EXPECT_EQ(children.last(), one);
    EXPECT_EQ(c.service->catalogFolderSync(VXQtPath(c.dir + "/missing", true), true, &result),
              kVXErrNotFound);
}

// A folder renamed or moved by another program, found by the next read of
// the folder above it (the grid's, the folders pane's, a sync), also after
// the catalog was closed meanwhile: its items move to the new path and keep
// their keys, so nothing kept under a photo's key (edit settings, rating,
// keywords, albums) is lost. A folder whose photos differ is not taken for
// it.
// Photos alike (the same size, time and kind: copies made in one moment)
// cannot be told apart by the sync: a rename among them is no rename it
// follows, so no photo takes another's record; one of a kind is followed.
TEST(CatalogBrowse, FolderSyncFollowsOnlyAFileThatNoOtherIsAlike) {
    BrowseCatalog c;
    QDir().mkpath(c.dir + "/t");
    // One shared moment in the past for all three files. The two bursts then agree in size (1
    // byte), time and kind, while single.jpg has the same time but 13 bytes.
    const QDateTime moment = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const char* name : {"t/burst1.jpg", "t/burst2.jpg", "t/single.jpg"}) {
        testfiles::touch(c.dir + "/" + name, name == QLatin1String("t/single.jpg") ? "one of a kind" : "x");
        QFile f(c.dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(moment, QFileDevice::FileModificationTime));
    }
    // Discovery waits until the times are set. Found in the first loop, the photos would be stored
    // with the time at which they were written, and the sync would compare against that.
    for (const char* name : {"t/burst1.jpg", "t/burst2.jpg", "t/single.jpg"}) {
        bool found = false;
        ASSERT_EQ(c.service->discoverPhoto(VXQtPath(c.dir + "/" + name), &found), kVXNoErr);
    }
    const VXExploreKey first = c.key("t/burst1.jpg");
    const VXExploreKey second = c.key("t/burst2.jpg");
    const VXExploreKey single = c.key("t/single.jpg");
    ASSERT_TRUE(QFile::rename(c.dir + "/t/burst2.jpg", c.dir + "/t/kept.jpg"));
    ASSERT_TRUE(QFile::remove(c.dir + "/t/burst1.jpg"));
    ASSERT_TRUE(QFile::rename(c.dir + "/t/single.jpg", c.dir + "/t/only.jpg"));

    VXExploreSyncResult result;
    ASSERT_EQ(c.service->catalogFolderSync(VXQtPath(c.dir + "/t", true), true, &result), kVXNoErr);
    // Only single.jpg to only.jpg is followed. burst1 was deleted and burst2 renamed, but kept.jpg
    // could be either of them, so both old items go (2) and kept.jpg comes in as new (1).
    EXPECT_EQ(result.renamed, 1);
    EXPECT_EQ(result.removed, 2);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(c.path(single), c.dir + "/t/only.jpg");
    EXPECT_EQ(c.service->exists(first), kVXErrNotFound);
    EXPECT_EQ(c.service->exists(second), kVXErrNotFound);
    const VXExploreKey kept = c.key("t/kept.jpg");
    EXPECT_TRUE(kept.isValid());
    // A key taken over from either burst could hand the deleted photo's rating or edits to the
    // other picture, so the new item must differ from both.
    EXPECT_NE(kept, first);
    EXPECT_NE(kept, second);
}

TEST(CatalogBrowse, AFolderMovedOnDiskKeepsItsPhotosKeys) {
    // from and to are the rename made on disk, read is the folder explored next and shoot the
    // place where the photos' folder ends up. The last differs from to when a folder above it
    // moved, as in t/p to t/p2, which puts it at t/p2/shoot.
    const struct {
        const char* what;
        const char* from;
        const char* to;
        const char* read; // the folder read afterwards
        uint32_t options;
        bool reopen;
        const char* shoot; // where "shoot" is afterwards
    } rows[] = {
        {"renamed, the grid reads its parent", "t/p/shoot", "t/p/renamed", "t/p", 0, false, "t/p/renamed"},
        {"renamed, the folders pane reads its parent", "t/p/shoot", "t/p/renamed", "t/p",
         kVXExploreOptionFoldersOnly, false, "t/p/renamed"},
        {"its parent renamed", "t/p", "t/p2", "t", 0, false, "t/p2/shoot"},
        {"moved into another folder", "t/p/shoot", "t/q/shoot", "t", kVXExploreOptionRecursive, false,
         "t/q/shoot"},
        {"renamed while the catalog was closed", "t/p/shoot", "t/p/renamed", "t/p", 0, true, "t/p/renamed"},
        {"renamed while closed, then browsed to at once", "t/p/shoot", "t/p/renamed", "t/p/renamed", 0, true,
         "t/p/renamed"},
        {"moved while closed, then browsed to at once", "t/p/shoot", "t/q/shoot", "t/q/shoot", 0, true,
         "t/q/shoot"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new catalog and folder for each row, since a row leaves its tree renamed.
        BrowseCatalog c;
        // Browsed down to it, as the folders pane and the grid go.
        for (const char* folder : {"t", "t/p", "t/p/shoot", "t/p/shoot/day1", "t/q"})
            c.folder(folder);
        const VXExploreKey a = c.photo("t/p/shoot/a.jpg");
        const VXExploreKey b = c.photo("t/p/shoot/b.jpg");
        const VXExploreKey inner = c.photo("t/p/shoot/day1/c.jpg");
        const VXExploreKey shoot = c.key("t/p/shoot");
        VXExploreBaseItem* item = c.read(a);
        ASSERT_NE(item, nullptr);
        VXExploreMetadataProperties m = item->metadata();
        // The rating stands for what is kept under the key. Were the folder removed and added
        // again, the paths below would still be right but the rating would be lost.
        m.rating = 3; // the catalog's alone: no sidecar holds it
        item->setMetadata(m);
        ASSERT_EQ(c.service->update(item, kVXExploreWriteProperties, QString()), kVXNoErr);
        item->Release();
        if (row.reopen) c.reopen();
        // Taken before the rename, so the check for removals at the end sees only what the
        // exploring caused.
        c.flushed();

        ASSERT_TRUE(QDir().rename(c.dir + "/" + row.from, c.dir + "/" + row.to));
        // The moved folder now holds one photo more than the catalog knows of, so recognising it
        // must not need the same list of files.
        testfiles::touch(c.dir + "/" + row.shoot + "/new.jpg"); // added meanwhile
        QList<VXExploreKey> children;
        // This read alone has to find the move when only folders are asked for, as the photos'
        // folder is then not read afterwards. In the other rows the folder is also opened, as a
        // user would do next.
        ASSERT_EQ(c.service->explore(VXQtPath(c.dir + "/" + row.read, true), row.options, &children),
                  kVXNoErr);
        if (!(row.options & kVXExploreOptionFoldersOnly))
            ASSERT_EQ(c.service->explore(VXQtPath(c.dir + "/" + row.shoot, true), 0, &children), kVXNoErr);

        const QString at = c.dir + "/" + row.shoot;
        EXPECT_EQ(c.path(shoot).toStdString(), at.toStdString());
        EXPECT_EQ(c.path(a).toStdString(), (at + "/a.jpg").toStdString());
        EXPECT_EQ(c.path(b).toStdString(), (at + "/b.jpg").toStdString());
        // The photo one folder deeper checks that the new path reaches the whole subtree and not
        // just the direct children.
        EXPECT_EQ(c.path(inner).toStdString(), (at + "/day1/c.jpg").toStdString());
        VXExploreBaseItem* back = c.read(a);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->metadata().rating, 3);
        back->Release();
        // The records must not speak of a loss either: a listener that heard Gone or Removed would
        // drop what it holds for a photo that only moved.
        for (const VXExploreServiceChange& r : c.flushed())
            EXPECT_FALSE(r.type == kVXExploreChangeGone || r.type == kVXExploreChangeRemoved)
                << "a record went: " << r.key.value().toStdString();
    }

    // Gone, and a folder of other photos with the same names (other sizes)
    // came: not the same folder, the gone photos go.
    BrowseCatalog c;
    const VXExploreKey a = c.photo("t/p/shoot/a.jpg");
    // The old photo has 1 byte and the one in "other" has 13, so the same file name is not enough
    // to make it the same folder. The null passed to explore is allowed where the children are not
    // wanted.
    ASSERT_TRUE(QDir(c.dir + "/t/p/shoot").removeRecursively());
    testfiles::touch(c.dir + "/t/p/other/a.jpg", "another photo");
    ASSERT_EQ(c.service->explore(VXQtPath(c.dir + "/t/p", true), 0, nullptr), kVXNoErr);
    EXPECT_EQ(c.service->exists(a), kVXErrNotFound);
    EXPECT_EQ(c.key("t/p/shoot"), VXExploreKey());
}

TEST(CatalogBrowse, TheWatchedRootsReportDiskChangesAsRecords) {
    BrowseCatalog c;
    const VXExploreKey root = c.folder("w");
    const VXExploreKey before = c.photo("w/before.jpg");
    c.catalogFolder(root, true);
    ASSERT_EQ(c.service->watchCatalogedFolders(true), kVXNoErr);
    // Without this wait the file below could arrive before the watch is in place. The flush after
    // it drops the records of the set-up, among them the Added one for before.jpg, which the first
    // wait would otherwise accept.
    c.service->flushCatalogWatch(); // the root is watched
    c.flushed();

    testfiles::touch(c.dir + "/w/arrived.jpg");
    // Each disk change is waited for before the next one is made, so the watcher reports add,
    // rename and removal as separate steps and does not see only their final state.
    ASSERT_TRUE(c.recorder->waitFor([&](const VXExploreServiceChange& r) {
        return r.type == kVXExploreChangeAdded && r.kind == kVXExploreItemPhoto;
    }));
    ASSERT_TRUE(QFile::rename(c.dir + "/w/before.jpg", c.dir + "/w/after.jpg"));
    ASSERT_TRUE(c.recorder->waitFor([&](const VXExploreServiceChange& r) {
        // A rename shows as an update of the same key with the name flag, not as a removal and an
        // add.
        return r.type == kVXExploreChangeUpdated && r.key == before && (r.flags & kVXExploreFlagName);
    }));
    EXPECT_EQ(c.path(before), c.dir + "/w/after.jpg");
    ASSERT_TRUE(QFile::remove(c.dir + "/w/after.jpg"));
    ASSERT_TRUE(c.recorder->waitFor([&](const VXExploreServiceChange& r) {
        return r.type == kVXExploreChangeRemoved && r.key == before;
    }));
    // waitFor leaves the records in place, so this list still has all those since the watch began,
    // and the Gone record can be looked up now. Its context tells a change seen by the watcher
    // from one found by a sync.
    const QList<VXExploreServiceChange> records = c.flushed();
    const VXExploreServiceChange* gone = find(records, kVXExploreChangeGone, before);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->context, QLatin1String(kVXExploreContextDisk));

    // Uncatalogued: the folder is no longer followed, while another root
    // still is (its later report shows the first one's would have come).
    const VXExploreKey other = c.folder("w2");
    // The watch is already running, so a folder marked now must be picked up, and one unmarked
    // must be let go, without another call to watchCatalogedFolders.
    c.catalogFolder(other, true);
    c.catalogFolder(root, false);
    c.service->flushCatalogWatch();
    // The file in the unwatched folder is made first. Once the marker's record has come, a report
    // for late.jpg would have been due as well.
    testfiles::touch(c.dir + "/w/late.jpg");
    testfiles::touch(c.dir + "/w2/marker.jpg");
    ASSERT_TRUE(c.recorder->waitFor([&](const VXExploreServiceChange& r) {
        return r.type == kVXExploreChangeAdded && r.parent == other;
    }));
    c.service->flushCatalogWatch();
    EXPECT_FALSE(c.key("w/late.jpg").isValid());
    ASSERT_EQ(c.service->watchCatalogedFolders(false), kVXNoErr);
}

// The sidecar's capture date: a local time without a zone is written
// without one; a time of a known zone in UTC, as stored sidecars have it.
// Each reads back as the same moment.
TEST(CatalogBrowse, ASidecarsCaptureDateKeepsALocalTimeWithoutAZone) {
    const QDate day(2026, 8, 2);
    // The closing quote belongs to the expected text: without it a local time wrongly written as
    // "01:00:00Z" would still contain "01:00:00" and pass. In the last row 01:00 at two hours
    // ahead of UTC is 23:00 the day before.
    const struct {
        QDateTime date;
        QString written;
    } rows[] = {
        {QDateTime(day, QTime(1, 0), Qt::LocalTime), "2026-08-02T01:00:00\""},
        {QDateTime(day, QTime(1, 0), Qt::UTC), "2026-08-02T01:00:00Z\""},
        {QDateTime(day, QTime(1, 0), Qt::OffsetFromUTC, 2 * 3600), "2026-08-01T23:00:00Z\""},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.written.toStdString());
        VXExploreMetadataProperties m;
        m.captureDate = row.date;
        const QString packet = QString::fromStdString(VXExploreMetadataCreateXMPPacket(m));
        EXPECT_TRUE(packet.contains("photoshop:DateCreated=\"" + row.written)) << packet.toStdString();
        const std::string image = (dir.path() + "/a.jpg").toStdString();
        // The rows share one sidecar name, so the file of the row before is removed first and
        // cannot add its own values. No image is written; the sidecar calls are given only its
        // path.
        QFile::remove(dir.path() + "/a.xmp");
        ASSERT_EQ(VXExploreMetadataWriteSidecar(image, m), kVXNoErr);
        VXExploreMetadataProperties back;
        ASSERT_EQ(VXExploreMetadataReadSidecar(image, &back), kVXNoErr);
        EXPECT_EQ(back.captureDate, row.date) << back.captureDate.toString(Qt::ISODate).toStdString();
        // Comparing two QDateTime values compares the moments, so the kind of time is checked
        // apart: local stays local, while UTC and the fixed offset both come back as UTC.
        EXPECT_EQ(back.captureDate.timeSpec(),
                  row.date.timeSpec() == Qt::LocalTime ? Qt::LocalTime : Qt::UTC);
    }
}

TEST(CatalogBrowse, SidecarConflictsAreFoundMarkedAndResolvedEitherWay) {
    BrowseCatalog c;
    const VXExploreKey photo = c.photo("s/a.jpg");
    const std::string image = (c.dir + "/s/a.jpg").toStdString();
    VXExploreBaseItem* item = c.read(photo);
    VXExploreMetadataProperties m = item->metadata();
    m.title = QStringLiteral("Catalog title");
    item->setMetadata(m);
    // Writing the properties with this mask changes the catalog alone. The check that follows
    // finds no sidecar; the edit at the end of the test uses the mask that writes one.
    ASSERT_EQ(c.service->update(item, kVXExploreWriteProperties, QString()), kVXNoErr);
    item->Release();
    // Starts as true so that the expected false has to come from the call.
    bool conflict = true;
    ASSERT_EQ(c.service->checkSidecarConflict(photo, &conflict), kVXNoErr);
    EXPECT_FALSE(conflict) << "no sidecar, no conflict";

    // Another program writes the sidecar.
    VXExploreMetadataProperties outside;
    outside.title = QStringLiteral("Outside title");
    ASSERT_EQ(VXExploreMetadataWriteSidecar(image, outside), kVXNoErr);
    c.flushed();
    ASSERT_EQ(c.service->checkSidecarConflict(photo, &conflict), kVXNoErr);
    EXPECT_TRUE(conflict);
    const QList<VXExploreServiceChange> records = c.flushed();
    // One record and no more: the check sets the mark and tells of it, but does not take over the
    // sidecar's title yet.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].type, kVXExploreChangeUpdated);
    EXPECT_TRUE(records[0].flags & kVXExploreFlagSidecarConflict);
    QList<VXExploreKey> marked;
    ASSERT_EQ(c.service->sidecarConflicts(&marked), kVXNoErr);
    EXPECT_EQ(marked, QList<VXExploreKey>{photo});

    // The sidecar wins: the catalog takes its title and the mark goes.
    ASSERT_EQ(c.service->resolveSidecarConflict(photo, true), kVXNoErr);
    item = c.read(photo);
    EXPECT_EQ(item->metadata().title, QStringLiteral("Outside title"));
    EXPECT_FALSE(item->sidecarConflict());
    item->Release();
    // Resolving must also note the sidecar as seen, or the same unchanged file would be reported
    // as a conflict again.
    ASSERT_EQ(c.service->checkSidecarConflict(photo, &conflict), kVXNoErr);
    EXPECT_FALSE(conflict);

    // The catalog wins: its values go into the sidecar. The other program
    // writes at least a millisecond after the catalog read the sidecar (the
    // catalog tells a changed sidecar by its modification time to the
    // millisecond; written within the same one, as a fast machine running
    // the whole program did once, the change would not be seen).
    QThread::msleep(3);
    outside.title = QStringLiteral("Third title");
    ASSERT_EQ(VXExploreMetadataWriteSidecar(image, outside), kVXNoErr);
    ASSERT_EQ(c.service->checkSidecarConflict(photo, &conflict), kVXNoErr);
    ASSERT_TRUE(conflict);
    ASSERT_EQ(c.service->resolveSidecarConflict(photo, false), kVXNoErr);
    VXExploreMetadataProperties sidecar;
    ASSERT_EQ(VXExploreMetadataReadSidecar(image, &sidecar), kVXNoErr);
    // The catalog had taken "Outside title" in the first round, so that is the value which now
    // replaces "Third title" in the file.
    EXPECT_EQ(sidecar.title, QStringLiteral("Outside title"));
    ASSERT_EQ(c.service->sidecarConflicts(&marked), kVXNoErr);
    EXPECT_TRUE(marked.isEmpty());

    // The catalog's own metadata edit writes the sidecar: not a conflict.
    item = c.read(photo);
    m = item->metadata();
    m.title = QStringLiteral("Edited in the catalog");
    m.rating = 4;
    m.setKeywords({QStringLiteral("Trip")}, true);
    m.setHierarchicalKeywords({QStringLiteral("Places|Paris")}, true);
    item->setMetadata(m);
    // This update writes the sidecar itself, which changes the file's time. The catalog has to
    // remember its own write, or the next check would take it for another program's.
    ASSERT_EQ(c.service->update(item, kVXExploreWriteSidecar, QString()), kVXNoErr);
    item->Release();
    ASSERT_EQ(c.service->checkSidecarConflict(photo, &conflict), kVXNoErr);
    EXPECT_FALSE(conflict);
}

TEST(CatalogBrowse, AReadSessionSeesOneSnapshotWhileAWriterCommits) {
    BrowseCatalog c;
    const VXExploreKey photo = c.photo("r/a.jpg");
    const VXExploreKey folder = c.key("r");
    VXExploreServiceSession* session = nullptr;
    // The session fixes what its reads see at this moment. The rename and the new photo below are
    // both committed after it began.
    ASSERT_EQ(c.service->beginReadSession(&session), kVXNoErr);

    // This read gets no session and so shows the current state; only calls that are given the
    // session look at the snapshot.
    VXExploreBaseItem* item = c.read(photo);
    item->setName(QStringLiteral("changed.jpg"));
    ASSERT_EQ(c.service->update(item, kVXExploreWriteName, QString()), kVXNoErr);
    item->Release();
    c.photo("r/b.jpg");

    VXExploreBaseItem* seen = nullptr;
    // Through the session the photo is still a.jpg, and below the folder still has one child,
    // though the catalog already holds "changed.jpg" and a second photo.
    ASSERT_EQ(c.service->readCopy(photo, 0, &seen, session), kVXNoErr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->name(), QStringLiteral("a.jpg"));
    seen->Release();
    QList<VXExploreKey> children;
    ASSERT_EQ(c.service->getChildren(folder, &children, session), kVXNoErr);
    EXPECT_EQ(children.size(), 1);
    session->Release();

    // A session does not move forward by itself; the new state, with 2 children, needs a new one.
    // The old one is released first, as the same pointer is used again.
    ASSERT_EQ(c.service->beginReadSession(&session), kVXNoErr);
    ASSERT_EQ(c.service->getChildren(folder, &children, session), kVXNoErr);
    EXPECT_EQ(children.size(), 2);
    session->Release();
}

TEST(CatalogBrowse, TheDumpListsEveryItemWithItsFieldsOnOneLine) {
    BrowseCatalog c;
    // A tab separates the fields of the dump, so one inside a name must be written as a backslash
    // and a t, or the name would split into two fields.
    const VXExploreKey photo = c.photo(QStringLiteral("d/tab\tname.jpg"));
    const VXExploreKey folder = c.key("d");
    c.catalogFolder(folder, true);
    VXExploreKey album;
    ASSERT_EQ(c.service->createAlbum(QStringLiteral("Trip"), VXExploreKey(), {photo}, &album), kVXNoErr);
    const QString file = c.dir + "/dump.txt";
    ASSERT_EQ(c.service->dumpDatabase(VXQtPath(file)), kVXNoErr);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("schema\t%1").arg(VXExploreService::latestVersion())));
    // The tabs around the GUID make it match as a whole field. Without the leading one, a field
    // whose name merely ends in "guid=" could match, and a child's line could be taken for its
    // folder's.
    auto lineOf = [&](const QString& guid) {
        for (const QString& l : lines)
            if (l.contains("\tguid=" + guid + "\t")) return l;
        return QString();
    };
    EXPECT_TRUE(lineOf(photo.value()).contains(QStringLiteral("\tname=tab\\tname.jpg\t")));
    EXPECT_TRUE(
        lineOf(folder.value()).contains(QStringLiteral("\tcatalog_root=1\twatched_root=1\tcatalog_count=1")));
    // An album's members have lines of their own, made up of the album's GUID, a tab and the
    // photo's GUID.
    EXPECT_TRUE(lines.contains(album.value() + "\t" + photo.value()));
    // The dump does not create missing folders; it answers with a write error.
    EXPECT_EQ(c.service->dumpDatabase(VXQtPath(c.dir + "/no/such/folder/dump.txt")), kVXErrFileWrite);
}

TEST(CatalogBrowse, TheRemainingChangeTypesCarryTheirFlagsAndContext) {
    BrowseCatalog c;
    const VXExploreKey photo = c.photo("k/a.jpg");
    const VXExploreKey folder = c.key("k");
    c.flushed();
    // One action and the record it must raise. The rows run in order on one catalog, and the last
    // deletes the photo, so a new row that needs the photo belongs before it.
    struct Row {
        const char* what;
        std::function<void()> act;
        int32_t type;
        VXExploreKey key;
        uint32_t flags; // exactly
        QString context;
    };
    // Filled when the smart album row runs, which is after the rows were built with copies of
    // their keys. That row therefore looks for a record with any key, and smart itself is used
    // only after the loop.
    VXExploreKey smart;
    const std::vector<Row> rows = {
        {"edit settings only",
         [&] {
             VXExploreBaseItem* i = c.read(photo);
             // Only the edit settings differ, so the update is told as a settings change even
             // though the mask is the one for all properties. The context given to update arrives
             // unchanged in the record.
             i->setNdeSettings(8);
             EXPECT_EQ(c.service->update(i, kVXExploreWriteProperties, QStringLiteral("SXNDSvcListener")),
                       kVXNoErr);
             i->Release();
         },
         kVXExploreChangeSettings, photo, kVXExploreFlagMetadata, QStringLiteral("SXNDSvcListener")},
        {"metadata re-read from the sidecar",
         [&] {
             VXExploreMetadataProperties m;
             m.title = QStringLiteral("From the sidecar");
             EXPECT_EQ(VXExploreMetadataWriteSidecar((c.dir + "/k/a.jpg").toStdString(), m), kVXNoErr);
             EXPECT_EQ(c.service->updateFromSidecar(photo, kVXMetafileXMP), kVXNoErr);
         },
         kVXExploreChangeMetadata, photo, kVXExploreFlagMetadata | kVXExploreFlagFromFile,
         QStringLiteral("updateFromSidecar")},
        {"catalog root", [&] { c.catalogFolder(folder, true); }, kVXExploreChangeRootsChanged, folder,
         kVXExploreFlagCatalogRoot | kVXExploreFlagWatchedRoot, QString()},
        {"smart album",
         [&] {
             VXExploreSearchNodeOwner node(new VXExploreSearchNode());
             EXPECT_EQ(
                 c.service->createSmartAlbum(QStringLiteral("Best"), VXExploreKey(), node.get(), &smart),
                 kVXNoErr);
         },
         kVXExploreChangeSmartAlbums, VXExploreKey(), 0, QStringLiteral("createSmartAlbum")},
        {"cloud reset", [&] { EXPECT_EQ(c.service->resetNimbrel(QStringLiteral("reset")), kVXNoErr); },
         kVXExploreChangeNimbrelReset, VXExploreKey(), kVXExploreFlagNimbrel, QStringLiteral("reset")},
        {"gone from disk",
         [&] {
             QFile::remove(c.dir + "/k/a.jpg");
             // The result argument is left out, so the outcome is seen only through the record.
             EXPECT_EQ(c.service->catalogFolderSync(VXQtPath(c.dir + "/k", true), false), kVXNoErr);
         },
         kVXExploreChangeGone, photo, 0, QLatin1String(kVXExploreContextSync)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.act();
        // Taken after each action, so a record cannot be credited to a later row.
        const QList<VXExploreServiceChange> records = c.flushed();
        const VXExploreServiceChange* r = find(records, row.type, row.key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->flags, row.flags);
        EXPECT_EQ(r->context, row.context);
        // Rows without a key tell of the catalog as a whole and have no item to compare kind and
        // GUID with.
        if (row.key.isValid()) {
            EXPECT_EQ(r->kind, row.key.itemType());
            EXPECT_EQ(r->guid, row.key.value());
        }
    }
    // Removing the smart album says so too.
    ASSERT_EQ(c.service->removeItem(smart, QStringLiteral("delete")), kVXNoErr);
    EXPECT_NE(find(c.flushed(), kVXExploreChangeSmartAlbums, smart), nullptr);
}

TEST(CatalogBrowse, KeywordDisplayFormsAndLevelsOfTheHierarchy) {
    using K = VXExploreHierarchicalKeywordsModel;
    // The path is split at the bars, its parts are trimmed and empty ones dropped: " a || b " has
    // the parts " a ", "" and " b ", which gives "a > b".
    const std::vector<std::pair<const char*, const char*>> shown = {
        {"Animals|Dogs", "Animals > Dogs"}, {" a || b ", "a > b"}, {"plain", "plain"}, {"", ""}};
    for (const auto& [in, out] : shown)
        EXPECT_EQ(K::formatHierarchicalKeyword(in), out) << in;
    const QStringList tree{"Animals|Dogs", "Places|Paris"};
    // A keyword counts if it equals a whole level at any depth, after trimming and with regard to
    // case. So " Paris " is found, while "dogs" and the partial "Dog" are not, and an empty
    // keyword matches nothing.
    const std::vector<std::pair<const char*, bool>> levels = {
        {"Dogs", true}, {"Animals", true}, {" Paris ", true}, {"dogs", false}, {"Dog", false}, {"", false}};
    for (const auto& [keyword, in] : levels)
        EXPECT_EQ(K::keywordInHierarchicalList(keyword, tree), in) << keyword;
}

TEST(CatalogBrowse, AContainersChildOrderIsStoredAndOrdersItsCustomSort) {
    BrowseCatalog c;
    const VXExploreKey a = c.photo("o/a.jpg");
    const VXExploreKey b = c.photo("o/b.jpg");
    const VXExploreKey d = c.photo("o/d.jpg");
    const VXExploreKey e = c.photo("o/e.jpg"); // never given a position
    const VXExploreKey folder = c.key("o");

    VXExploreBaseItem* item = c.read(folder);
    QMap<VXExploreKey, int32_t> order;
    ASSERT_EQ(item->getChildrenOrder(order), kVXNoErr);
    EXPECT_TRUE(order.isEmpty());
    {
        VXExploreItemLocker lock(item);
        // The positions d, a, b differ from the order of the names, so a sort that fell back to
        // names would show.
        ASSERT_EQ(item->setChildOrder(d, 0), kVXNoErr);
        ASSERT_EQ(item->setChildOrder(a, 1), kVXNoErr);
        ASSERT_EQ(item->setChildOrder(b, 2), kVXNoErr);
    }
    // A mask of 0 still writes a changed order.
    ASSERT_EQ(c.service->update(item, 0, QString()), kVXNoErr);
    item->Release();
    VXExploreBaseItem* photo = c.read(a);
    EXPECT_NE(photo->setChildOrder(b, 0), kVXNoErr); // a photo holds no children
    photo->Release();

    c.reopen();
    item = c.read(folder);
    ASSERT_EQ(item->getChildrenOrder(order), kVXNoErr);
    // e was given no position and is absent from the map; it does not appear with a default value.
    EXPECT_EQ(order, (QMap<VXExploreKey, int32_t>{{d, 0}, {a, 1}, {b, 2}}));
    item->Release();

    // The search in user order and a result view sorted into it agree:
    // positioned children first, the rest after them. A view reads its
    // values from the shared catalog.
    VXExploreService::setSharedInstance(c.service);
    // Clears the shared pointer even if a failed ASSERT leaves the test early. It is declared
    // after c and so is destroyed before c closes the service, which keeps the shared pointer from
    // outliving it.
    struct Unshare {
        ~Unshare() { VXExploreService::setSharedInstance(nullptr); }
    } unshare;
    VXExploreSearchNodeOwner node(new VXExploreSearchNode());
    node.get()->setParents({folder});
    VXExploreSortParams custom(VXExploreSortParams::kSortCustom, true);
    // Positions belong to one container, so a custom sort has to be told whose order to use.
    custom.setParentViewKey(folder);
    VXExploreResultView* view = nullptr;
    ASSERT_EQ(c.service->searchAdvancedSync(node.get(), custom, &view), kVXNoErr);
    VXExploreResultViewOwner owned(view);
    EXPECT_EQ(view->keys(), (QList<VXExploreKey>{d, a, b, e}));
    // Sorting by name in between makes sure that the custom sort below really rearranges the view
    // and does not just find it in order.
    ASSERT_EQ(view->sort(VXExploreSortParams(VXExploreSortParams::kSortFileName, true), 0), kVXNoErr);
    EXPECT_EQ(view->keys(), (QList<VXExploreKey>{a, b, d, e}));
    custom.setAscending(false);
    ASSERT_EQ(view->sort(custom, 0), kVXNoErr);
    // The ascending order is d, a, b, e. It is reversed as a whole, so e, which has no position,
    // comes first and not last.
    EXPECT_EQ(view->keys(), (QList<VXExploreKey>{e, b, a, d})); // descending: reversed

    // Removing a child forgets its position; clearing forgets them all.
    ASSERT_EQ(c.service->removeItem(a, QString()), kVXNoErr);
    item = c.read(folder);
    ASSERT_EQ(item->getChildrenOrder(order), kVXNoErr);
    // The positions left are not closed up: b keeps 2 after a with its 1 is gone. Only their
    // relative order matters for the sort.
    EXPECT_EQ(order, (QMap<VXExploreKey, int32_t>{{d, 0}, {b, 2}}));
    ASSERT_EQ(item->clearChildrenOrder(), kVXNoErr);
    // Clearing is a change of the order like any other and is written with a mask of 0 as well.
    ASSERT_EQ(c.service->update(item, 0, QString()), kVXNoErr);
    item->Release();
    item = c.read(folder);
    ASSERT_EQ(item->getChildrenOrder(order), kVXNoErr);
    EXPECT_TRUE(order.isEmpty());
    item->Release();

    // An album's child order is its members' order.
    VXExploreKey album;
    ASSERT_EQ(c.service->createAlbum(QStringLiteral("A"), VXExploreKey(), {b, d, e}, &album), kVXNoErr);
    item = c.read(album);
    ASSERT_EQ(item->getChildrenOrder(order), kVXNoErr);
    // Nobody set positions for this album; they are numbered from 0 in the order in which
    // createAlbum was given the members.
    EXPECT_EQ(order, (QMap<VXExploreKey, int32_t>{{b, 0}, {d, 1}, {e, 2}}));
    item->setChildOrder(e, 0);
    item->setChildOrder(b, 1);
    item->setChildOrder(d, 2);
    // For an album the written order changes the member list itself, so getChildren below answers
    // e, b, d and not the display order a folder would have.
    ASSERT_EQ(c.service->update(item, 0, QString()), kVXNoErr);
    item->Release();
    QList<VXExploreKey> members;
    ASSERT_EQ(c.service->getChildren(album, &members), kVXNoErr);
    EXPECT_EQ(members, (QList<VXExploreKey>{e, b, d}));
}

// What the catalog keeps for its photos' previews: the policy of the nearest
// catalogued folder, the photos' histograms (gone with their photo, a
// damaged row refused), and no generator to ask answering with nothing done.
TEST(CatalogPreviews, PolicyOfTheNearestCataloguedFolderAndHistogramsThatGoWithTheirPhoto) {
    BrowseCatalog c;
    const VXExploreKey shoots = c.folder("Shoots");
    // Only June is discovered here, so the folder 2024 between it and Shoots was not asked for.
    // The policy has to be found by path and not by going from parent item to parent item.
    const VXExploreKey inner = c.folder("Shoots/2024/June");
    const VXExploreKey photo = c.photo("Shoots/2024/June/a.jpg");
    const VXExploreKey outside = c.photo("Elsewhere/b.jpg");
    const VXExploreKey besides = c.photo("Shoots2/c.jpg"); // its path only starts with the root's text
    c.catalogFolder(shoots, true, 2);
    struct Row {
        VXExploreKey key;
        bool cataloged;
        int32_t policy;
    };
    for (const Row& r : {Row{shoots, true, 2}, Row{inner, true, 2}, Row{photo, true, 2},
                         Row{outside, false, 0}, Row{besides, false, 0}}) {
        // Both variables start with values the row does not expect, so the call has to set them,
        // also for a photo outside all catalogued folders, which gets false and 0.
        int32_t policy = -1;
        bool cataloged = !r.cataloged;
        EXPECT_EQ(c.service->previewPolicyFor(r.key, &policy, &cataloged), kVXNoErr);
        EXPECT_EQ(cataloged, r.cataloged) << r.key.value().toStdString();
        EXPECT_EQ(policy, r.policy) << r.key.value().toStdString();
    }
    // The nearer catalogued folder decides (the folders between need not be
    // in the catalog).
    c.catalogFolder(inner, true, 1);
    int32_t policy = 0;
    bool cataloged = false;
    EXPECT_EQ(c.service->previewPolicyFor(photo, &policy, &cataloged), kVXNoErr);
    EXPECT_EQ(policy, 1);

    VXExplorePhotoHistogram histogram;
    EXPECT_EQ(c.service->photoHistogram(photo, &histogram), kVXErrNotFound);
    // Each plane must have as many values as there are bins, here three planes of 4. The plane of
    // 3 values further down breaks that rule and is refused as a bad argument.
    histogram.bins = 4;
    histogram.planes = {{1, 2, 3, 4}, {0, 0, 0, 10}, {2.5f, 2.5f, 2.5f, 2.5f}};
    ASSERT_EQ(c.service->setPhotoHistogram(photo, histogram, "test"), kVXNoErr);
    VXExplorePhotoHistogram read;
    ASSERT_EQ(c.service->photoHistogram(photo, &read), kVXNoErr);
    EXPECT_EQ(read.bins, 4);
    EXPECT_EQ(read.planes, histogram.planes);
    VXExplorePhotoHistogram ragged;
    ragged.bins = 4;
    ragged.planes = {{1, 2, 3}};
    EXPECT_EQ(c.service->setPhotoHistogram(photo, ragged, "test"), kVXErrBadArgument);
    EXPECT_EQ(c.service->setPhotoHistogram(VXExploreKey("no-such-photo"), histogram, "test"), kVXErrNotFound);

    // No generator installed: asking does nothing and says so with 0.
    bool cached = true, again = true;
    EXPECT_EQ(c.service->requestPreview(photo, &cached, &again), kVXNoErr);
    EXPECT_FALSE(cached);
    EXPECT_FALSE(again);

    // The row goes with its photo: a photo restored under the same GUID
    // starts without one.
    VXExploreBaseItem* record = c.read(photo);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(c.service->removeItem(photo, "test"), kVXNoErr);
    EXPECT_EQ(c.service->restoreItem(record, "test"), kVXNoErr);
    record->Release();
    EXPECT_EQ(c.service->photoHistogram(photo, &read), kVXErrNotFound);
}

TEST(CatalogBrowse, ManyItemsReadAtOnceInTheKeysOrder) {
    BrowseCatalog c;
    const VXExploreKey a = c.photo("m/a.jpg");
    const VXExploreKey b = c.photo("m/b.jpg");
    const VXExploreKey folder = c.key("m");
    const VXExploreKey missing(QStringLiteral("no-such-guid"), VXExploreKey::kOriginCatalog, 2);
    VXExploreBaseItem* stored = c.read(a);
    VXExploreMetadataProperties m = stored->metadata();
    // A width the test can recognise: it is 640 when metadata is read along and 0 when the flag
    // leaves it out.
    m.width = 640;
    stored->setMetadata(m);
    ASSERT_EQ(c.service->update(stored, kVXExploreWriteProperties, "test"), kVXNoErr);
    stored->Release();

    for (const uint32_t flags : {0u, uint32_t(kVXExploreReadWithoutMetadata)}) {
        QList<VXExploreBaseItem*> items;
        // Five keys give three items: b, the folder and a. The answer keeps the order of the keys
        // but not their indexes, so callers must match items by key and not by position.
        ASSERT_EQ(c.service->readCopy({b, missing, folder, a, a}, flags, &items), kVXNoErr);
        // The missing key and the second copy of a are left out.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->key(), b);
        EXPECT_EQ(items[1]->type(), kVXExploreItemFolder);
        EXPECT_EQ(items[2]->key(), a);
        EXPECT_EQ(items[2]->path().toString(), c.dir + "/m/a.jpg");
        const bool withMetadata = !(flags & kVXExploreReadWithoutMetadata);
        // Callers can tell metadata that was not read from metadata with empty values by
        // hasMetadata.
        EXPECT_EQ(items[2]->hasMetadata(), withMetadata);
        EXPECT_EQ(items[2]->metadata().width, withMetadata ? 640 : 0);
        for (VXExploreBaseItem* item : items)
            item->Release();
    }
    QList<VXExploreBaseItem*> none;
    EXPECT_EQ(c.service->readCopy(QList<VXExploreKey>{}, 0, &none), kVXNoErr);
    EXPECT_TRUE(none.isEmpty());
    // The list to fill is required; a null one is refused even though the key is valid.
    EXPECT_NE(c.service->readCopy(QList<VXExploreKey>{a}, 0, nullptr), kVXNoErr);
}

// A folder of many new photos opened for the grid: the photos are items at
// once and their files are read afterwards on the cataloger's thread, each
// read told as metadata read from the file. A run that ends before the
// reads (the program quit) loses nothing: the next open reads what is left.
// A file that gives nothing is read once, not at every open; a folder of a
// few new photos is read at once as before.
TEST(CatalogBrowse, ManyNewPhotosAreItemsFirstAndTheirFilesAreReadAfterwardsEvenAcrossAQuit) {
    BrowseCatalog c;
    const QString many = c.dir + "/many";
    QDir().mkpath(many);
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", many + "/p000.jpg", {{"Xmp.photoshop.City", "Porto"}}),
              "");
    // The pictures are p000 to p199, copies of one file, so a city of "Porto" on any of them shows
    // that its own file was read.
    constexpr int kPhotos = 200; // more than one slice of new photos
    for (int i = 1; i < kPhotos; ++i)
        ASSERT_TRUE(QFile::copy(many + "/p000.jpg", many + QString("/p%1.jpg").arg(i, 3, 10, QChar('0'))));
    testfiles::touch(many + "/nothing.jpg", "not a picture"); // no metadata to be had
    // Answers "(none)" if there is no item or its metadata has not been read, which a picture read
    // without a city would not give.
    const auto metadataOf = [&c](const QString& path) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(c.service->readCopy(c.key(path), 0, &item), kVXNoErr);
        const QString city = item && item->hasMetadata() ? item->metadata().locationCity : QString("(none)");
        if (item) item->Release();
        return city;
    };
    const uint32_t later = kVXExploreOptionMetadataLater;

    // What the open would catalogue, counted beforehand from the names.
    qsizetype fresh = 0;
    ASSERT_EQ(c.service->countNewFiles(VXQtPath(many, true), later, &fresh), kVXNoErr);
    // The 200 pictures and nothing.jpg make 201. The count goes by names, so the file that is no
    // picture is included.
    EXPECT_EQ(fresh, kPhotos + 1);
    // The cataloger held: the items are there, their files not read yet.
    ASSERT_EQ(c.service->pauseCataloger(), kVXNoErr);
    ASSERT_EQ(c.service->explore(VXQtPath(many, true), later, nullptr), kVXNoErr);
    ASSERT_EQ(c.service->countNewFiles(VXQtPath(many, true), later, &fresh), kVXNoErr);
    EXPECT_EQ(fresh, 0);
    EXPECT_TRUE(c.key("many/p199.jpg").isValid());
    EXPECT_EQ(metadataOf("many/p000.jpg"), "(none)");
    // All 201 files wait, including the one that will give nothing, because that is known only
    // once it has been read.
    EXPECT_EQ(c.service->metadataWaitingCount(), kPhotos + 1);
    // The program quits before the reads.
    c.reopen();
    EXPECT_EQ(metadataOf("many/p150.jpg"), "(none)");
    // The list of waiting reads did not survive the reopen, but the photos are still items without
    // metadata. That is what the next explore goes by to queue them again.
    EXPECT_EQ(c.service->metadataWaitingCount(), 0);
    c.flushed();

    // The next open reads them, and tells of each one read.
    ASSERT_EQ(c.service->explore(VXQtPath(many, true), later, nullptr), kVXNoErr);
    // Waits for the cataloger to finish the reads the explore has queued; without it the cities
    // below might not be there yet.
    c.service->flushCataloger();
    EXPECT_EQ(c.service->metadataWaitingCount(), 0);
    // The first, one from the middle and the last, so that reading has to go on past the first
    // batch.
    for (const char* name : {"many/p000.jpg", "many/p128.jpg", "many/p199.jpg"})
        EXPECT_EQ(metadataOf(name), "Porto") << name;
    const QList<VXExploreServiceChange> records = c.flushed();
    const VXExploreServiceChange* told = find(records, kVXExploreChangeMetadata, c.key("many/p128.jpg"));
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->flags, kVXExploreFlagMetadata | kVXExploreFlagFromFile);
    EXPECT_EQ(told->context, QLatin1String(kVXExploreContextFirstRead));
    // There was nothing to tell for this file, so it gives no metadata record, although it was
    // read.
    EXPECT_EQ(find(records, kVXExploreChangeMetadata, c.key("many/nothing.jpg")), nullptr);

    // In step: nothing is read again, the file without metadata neither.
    ASSERT_EQ(c.service->pauseCataloger(), kVXNoErr);
    ASSERT_EQ(c.service->explore(VXQtPath(many, true), later, nullptr), kVXNoErr);
    EXPECT_EQ(c.service->metadataWaitingCount(), 0);
    ASSERT_EQ(c.service->resumeCataloger(), kVXNoErr);

    // A few new photos are read before the open answers.
    QDir().mkpath(c.dir + "/few");
    ASSERT_EQ(
        scalora_test::writePhotoFixture("jpg", c.dir + "/few/one.jpg", {{"Xmp.photoshop.City", "Braga"}}),
        "");
    // The same option is passed as for the large folder, but a single new photo is read before
    // explore returns, so no flush is needed before the check.
    ASSERT_EQ(c.service->explore(VXQtPath(c.dir + "/few", true), later, nullptr), kVXNoErr);
    EXPECT_EQ(metadataOf("few/one.jpg"), "Braga");
}
