// The catalog's change records: what each kind of write reports (type, item
// kind, key, parent, flags, context), that records come after the write on
// the notifier thread and never inside it, the listeners' priority order and
// flushing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "vx/framework/VXExploreService.h"
#include "catalog_fixture.h"
#include "file_fixture.h"

namespace {

class ChangesRecorder : public IVXExploreServiceListener {
public:
    void messagesReceived(const QList<VXExploreServiceChange>& batch) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (const VXExploreServiceChange& c : batch) {
            records.append(c);
            threads.push_back(std::this_thread::get_id());
        }
    }
    QList<VXExploreServiceChange> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(records, {});
    }
    std::mutex mutex;
    QList<VXExploreServiceChange> records;
    std::vector<std::thread::id> threads;
};

struct ChangesCatalog {
    ChangesCatalog() : dir(testfiles::tempRoot("changes-")) {
        service = new VXExploreService();
        QDir().mkpath(dir + "/store");
        bool upgrade = false;
        EXPECT_EQ(service->open(VXQtPath(dir + "/store", true), &upgrade), kVXNoErr);
        recorder = new ChangesRecorder();
        service->addListener(recorder);
    }
    ~ChangesCatalog() {
        service->removeListener(recorder);
        recorder->Release();
        service->Release();
    }
    VXExploreKey photo(const QString& name) {
        testfiles::touch(dir + "/p/" + name);
        bool found = false;
        EXPECT_EQ(service->discoverPhoto(VXQtPath(dir + "/p/" + name), &found), kVXNoErr);
        VXExploreKey key;
        EXPECT_EQ(service->keyFromPath(VXQtPath(dir + "/p/" + name), &key), kVXNoErr);
        return key;
    }
    QList<VXExploreServiceChange> flushed() {
        service->flushMessages();
        return recorder->take();
    }
    QString dir;
    VXExploreService* service = nullptr;
    ChangesRecorder* recorder = nullptr;
};

} // namespace

TEST(CatalogChanges, EachKindOfWriteReportsItsTypeFlagsParentAndContext) {
    ChangesCatalog c;
    const VXExploreKey a = c.photo("a.jpg");
    const VXExploreKey b = c.photo("b.jpg");
    VXExploreKey folder;
    ASSERT_EQ(c.service->keyFromPath(VXQtPath(c.dir + "/p", true), &folder), kVXNoErr);

    // Added: the folder first, then the photo with the folder as its parent.
    QList<VXExploreServiceChange> got = c.flushed();
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].type, kVXExploreChangeAdded);
    EXPECT_EQ(got[0].kind, kVXExploreItemFolder);
    EXPECT_EQ(got[1].type, kVXExploreChangeAdded);
    EXPECT_EQ(got[1].kind, kVXExploreItemPhoto);
    EXPECT_EQ(got[1].key, a);
    EXPECT_EQ(got[1].guid, a.value());
    EXPECT_EQ(got[1].parent, folder);
    EXPECT_EQ(got[1].context, QStringLiteral("discoverPhoto"));
    // Catalogued, so that keywords its photos take join the keyword list.
    scalora_test::markCatalogedFolder(c.service, c.dir + "/p");
    c.flushed();

    // "b" already has the keyword "Sun"; "a" gets "Sun" and "Beach" and a
    // new orientation: one record for the photo, one for the new keyword.
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(c.service->readCopy(b, 0, &item), kVXNoErr);
    VXExploreMetadata m = item->metadata();
    m.keywords = QStringList{"Sun"};
    item->setMetadata(m);
    ASSERT_EQ(c.service->update(item, kVXExploreWriteProperties, QStringLiteral("setup")), kVXNoErr);
    item->Release();
    c.flushed();
    ASSERT_EQ(c.service->readCopy(a, 0, &item), kVXNoErr);
    m = item->metadata();
    m.keywords = QStringList{"Sun", "Beach"};
    m.orientation = 6;
    item->setMetadata(m);
    ASSERT_EQ(c.service->update(item, kVXExploreWriteProperties, QStringLiteral("user_rotate")), kVXNoErr);
    item->Release();
    got = c.flushed();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].type, kVXExploreChangeUpdated);
    EXPECT_EQ(got[0].key, a);
    EXPECT_EQ(got[0].flags, uint32_t(kVXExploreFlagMetadata | kVXExploreFlagOrientation));
    EXPECT_EQ(got[0].fieldMask, uint32_t(kVXExploreWriteProperties));
    EXPECT_EQ(got[0].context, QStringLiteral("user_rotate"));
    EXPECT_EQ(got[0].parent, folder);
    EXPECT_EQ(got[1].type, kVXExploreChangeKeyword);
    EXPECT_EQ(got[1].flags, uint32_t(kVXExploreFlagKeywordCreated));
    EXPECT_EQ(got[1].context, QStringLiteral("Beach"));
    EXPECT_TRUE(got[1].categories() & VXExploreServiceChange::kKeywords);

    // Writing the same values again: metadata written, nothing new.
    ASSERT_EQ(c.service->readCopy(a, 0, &item), kVXNoErr);
    ASSERT_EQ(c.service->update(item, kVXExploreWriteProperties, QString()), kVXNoErr);
    item->Release();
    got = c.flushed();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].flags, uint32_t(kVXExploreFlagMetadata));

    // Many keywords at once (looked up in one pass over the other photos):
    // only those no other photo has are new, each once.
    ASSERT_EQ(c.service->readCopy(a, 0, &item), kVXNoErr);
    m = item->metadata();
    QStringList many{"Sun", "Beach", "Sun"};
    QStringList expectedNew;
    for (int i = 0; i < 40; ++i) {
        many << QString("Word %1").arg(i);
        expectedNew << QString("Word %1").arg(i);
    }
    m.keywords = many;
    item->setMetadata(m);
    ASSERT_EQ(c.service->update(item, kVXExploreWriteProperties, QString()), kVXNoErr);
    item->Release();
    got = c.flushed();
    QStringList created;
    for (const auto& change : got)
        if (change.type == kVXExploreChangeKeyword) created << change.context;
    EXPECT_EQ(created, expectedNew);

    // Renamed within its folder, then moved into a new one.
    ASSERT_EQ(c.service->moveItem(a, VXQtPath(c.dir + "/p/a2.jpg"), QStringLiteral("rename")), kVXNoErr);
    got = c.flushed();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].type, kVXExploreChangeUpdated);
    EXPECT_EQ(got[0].flags, uint32_t(kVXExploreFlagLocation | kVXExploreFlagName));
    EXPECT_EQ(got[0].parent, folder);
    EXPECT_EQ(got[0].context, QStringLiteral("rename"));
    ASSERT_EQ(c.service->moveItem(a, VXQtPath(c.dir + "/q/a2.jpg"), QStringLiteral("move")), kVXNoErr);
    got = c.flushed();
    ASSERT_EQ(got.size(), 2); // the new folder, then the photo
    EXPECT_EQ(got[0].type, kVXExploreChangeAdded);
    EXPECT_EQ(got[0].kind, kVXExploreItemFolder);
    EXPECT_EQ(got[1].flags, uint32_t(kVXExploreFlagLocation));
    EXPECT_EQ(got[1].parent, got[0].key);

    // Removed with its version.
    VXExploreKey version;
    ASSERT_EQ(c.service->createVersion(b, QStringLiteral("v1"), &version), kVXNoErr);
    c.flushed();
    ASSERT_EQ(c.service->removeItem(b, QStringLiteral("trash")), kVXNoErr);
    got = c.flushed();
    ASSERT_EQ(got.size(), 2);
    for (const VXExploreServiceChange& r : got) {
        EXPECT_EQ(r.type, kVXExploreChangeRemoved);
        EXPECT_EQ(r.context, QStringLiteral("trash"));
    }
    EXPECT_EQ(got[0].key, b);
    EXPECT_EQ(got[1].key, version);
    EXPECT_EQ(got[1].kind, kVXExploreItemVersion);
}

// A listener that holds up its delivery until the test lets it go, which
// the test does only once update has returned: were records delivered inside
// update, the gate would only give way by its time bound.
class Gate : public IVXExploreServiceListener {
public:
    void messagesReceived(const QList<VXExploreServiceChange>&) override {
        std::unique_lock<std::mutex> lock(mutex);
        thread = std::this_thread::get_id();
        timedOut = !cv.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool timedOut = false;
    std::thread::id thread;
};

TEST(CatalogChanges, RecordsComeAfterUpdateReturnsOnTheNotifierThread) {
    ChangesCatalog c;
    const VXExploreKey a = c.photo("a.jpg");
    c.flushed();
    auto* gate = new Gate();
    c.service->addListener(gate, VXExploreServiceChange::kItemsUpdated);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(c.service->readCopy(a, 0, &item), kVXNoErr);
    item->setNdeSettings(8);
    ASSERT_EQ(c.service->update(item, kVXExploreWriteProperties, QString()), kVXNoErr);
    item->Release();
    gate->release();
    c.service->flushMessages();
    EXPECT_FALSE(gate->timedOut);
    EXPECT_NE(gate->thread, std::this_thread::get_id());
    c.service->removeListener(gate);
    gate->Release();
}

// A listener may write to the catalog from its callback (the present
// catalog's lock is not held there).
class Echo : public IVXExploreServiceListener {
public:
    explicit Echo(VXExploreService* s) : service(s) {}
    void messageReceived(const VXExploreServiceChange& change) override {
        if (change.type != kVXExploreChangeUpdated || change.context != QLatin1String("first")) return;
        VXExploreBaseItem* item = nullptr;
        if (service->readCopy(change.key, 0, &item) || !item) return;
        item->setNdeSettings(16);
        result = service->update(item, kVXExploreWriteProperties, QStringLiteral("echo"));
        item->Release();
    }
    VXExploreService* service;
    VXResult result = -1;
};

TEST(CatalogChanges, AListenerMayWriteBackAndFlushWaitsForItsRecordsToo) {
    ChangesCatalog c;
    const VXExploreKey a = c.photo("a.jpg");
    c.flushed();
    auto* echo = new Echo(c.service);
    c.service->addListener(echo, VXExploreServiceChange::kItemsUpdated, -10);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(c.service->readCopy(a, 0, &item), kVXNoErr);
    ASSERT_EQ(c.service->update(item, kVXExploreWriteDates, QStringLiteral("first")), kVXNoErr);
    item->Release();
    c.service->flushMessages(); // the first record and the echo's write
    c.service->flushMessages(); // the echo's record
    EXPECT_EQ(echo->result, kVXNoErr);
    const QList<VXExploreServiceChange> got = c.recorder->take();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].context, QStringLiteral("first"));
    EXPECT_EQ(got[1].context, QStringLiteral("echo"));
    c.service->removeListener(echo);
    echo->Release();
}

class Ordered : public IVXExploreServiceListener {
public:
    Ordered(int id, std::vector<int>* log, std::mutex* m) : id(id), log(log), mutex(m) {}
    void messagesReceived(const QList<VXExploreServiceChange>&) override {
        std::lock_guard<std::mutex> lock(*mutex);
        log->push_back(id);
    }
    int id;
    std::vector<int>* log;
    std::mutex* mutex;
};

TEST(CatalogChanges, ListenersAreToldInTheOrderOfTheirPriorityValues) {
    ChangesCatalog c;
    std::vector<int> log;
    std::mutex m;
    const int priorities[] = {5, -1, 0, 5};
    QList<Ordered*> listeners;
    for (int i = 0; i < 4; ++i) {
        listeners.append(new Ordered(i, &log, &m));
        c.service->addListener(listeners.last(), VXMessageBus<VXExploreServiceChange>::kAllCategories,
                               priorities[i]);
    }
    c.photo("a.jpg");
    c.service->flushMessages();
    // One batch (records of one write are never split), lower values first,
    // equal values in the order they came; the recorder has priority 0 and
    // came before "2".
    EXPECT_EQ(log, (std::vector<int>{1, 2, 0, 3}));
    for (Ordered* l : listeners) {
        c.service->removeListener(l);
        l->Release();
    }
}

TEST(CatalogChanges, ManyWritesFromSeveralThreadsAllArriveInOrderPerThread) {
    ChangesCatalog c;
    QList<VXExploreKey> keys;
    for (int i = 0; i < 8; ++i)
        keys.append(c.photo(QStringLiteral("p%1.jpg").arg(i)));
    c.flushed();
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (int round = 0; round < 10; ++round) {
                for (int i = w; i < keys.size(); i += 2) {
                    VXExploreBaseItem* item = nullptr;
                    if (c.service->readCopy(keys[i], 0, &item) || !item) continue;
                    item->setNdeSettings(round);
                    c.service->update(item, kVXExploreWriteProperties, QString::number(round));
                    item->Release();
                }
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    const QList<VXExploreServiceChange> got = c.flushed();
    ASSERT_EQ(got.size(), 8 * 10);
    // Each photo's records come in the order of its writes.
    for (const VXExploreKey& k : keys) {
        int last = -1;
        for (const VXExploreServiceChange& r : got) {
            if (r.key != k) continue;
            EXPECT_EQ(r.context.toInt(), last + 1);
            last = r.context.toInt();
        }
        EXPECT_EQ(last, 9);
    }
}

// New photos added with their whole records at once (an import's batch):
// each new one is catalogued with its record, searchable by its words and
// fields; a path known before keeps its item untouched; the listeners hear
// of the batch in one delivery: the new folder, each new item with the
// folder as its parent, and each keyword new to the catalog once.
TEST(CatalogChanges, PhotosAddedWithTheirRecordsGoInTogetherAndAreToldOnce) {
    ChangesCatalog c;
    const VXExploreKey known = c.photo("known.jpg");
    ASSERT_EQ(c.service->addKeyword(QStringLiteral("Old"), false), kVXNoErr);
    c.flushed();
    struct Deliveries : IVXExploreServiceListener {
        void messagesReceived(const QList<VXExploreServiceChange>& batch) override {
            std::lock_guard<std::mutex> lock(mutex);
            for (const VXExploreServiceChange& change : batch)
                if (change.type == kVXExploreChangeAdded) {
                    ++withAdditions;
                    break;
                }
        }
        std::mutex mutex;
        int withAdditions = 0;
    };
    // The import's destination lies inside a cataloged folder, so its
    // photos' keywords join the keyword list.
    scalora_test::markCatalogedFolder(c.service, c.dir);
    c.flushed();
    auto* deliveries = new Deliveries();
    c.service->addListener(deliveries);

    const QString folder = c.dir + "/import";
    VXExploreMetadataProperties harbour;
    harbour.make = QStringLiteral("Maker");
    harbour.model = QStringLiteral("Body Two");
    harbour.width = 1200;
    harbour.height = 800;
    harbour.orientation = 6;
    harbour.captureDate = QDateTime(QDate(2026, 7, 14), QTime(20, 1), Qt::UTC);
    harbour.keywords = QStringList{QStringLiteral("harbour"), QStringLiteral("Old")};
    harbour.hierarchicalKeywords = QStringList{QStringLiteral("Places|Port")};
    harbour.title = QStringLiteral("Evening boats");
    harbour.rating = 4;
    VXExploreMetadataProperties plain;
    plain.keywords = QStringList{QStringLiteral("harbour")};
    QList<VXExploreService::NewPhotoRecord> batch;
    for (const QString& name : {"a.jpg", "b.jpg", "clip.mp4"})
        testfiles::touch(folder + "/" + name, QByteArray(100, 'x'));
    batch.append({VXQtPath(folder + "/a.jpg"), harbour});
    batch.append({VXQtPath(folder + "/b.jpg"), plain});
    batch.append({VXQtPath(folder + "/clip.mp4"), std::nullopt});
    batch.append({VXQtPath(c.dir + "/p/known.jpg"), harbour});
    QList<VXExploreKey> keys;
    QList<bool> added;
    ASSERT_EQ(c.service->addPhotosWithMetadata(batch, QStringLiteral("import"), &keys, &added), kVXNoErr);
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(added, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(keys[3], known);
    EXPECT_EQ(keys[0].itemType(), int(kVXExploreItemPhoto));
    EXPECT_EQ(keys[2].itemType(), int(kVXExploreItemVideo));

    // The records as written, the file's facts from the file.
    VXExplorePhoto* a = nullptr;
    ASSERT_EQ(c.service->readPhotoCopy(keys[0], &a), kVXNoErr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->path().toString(), folder + "/a.jpg");
    EXPECT_EQ(a->metadata().model, "Body Two");
    EXPECT_EQ(a->metadata().width, 1200);
    EXPECT_EQ(a->metadata().orientation, 6);
    EXPECT_EQ(a->metadata().captureDate, harbour.captureDate);
    EXPECT_EQ(a->metadata().title, "Evening boats");
    EXPECT_EQ(a->metadata().rating, 4);
    EXPECT_EQ(a->metadata().hierarchicalKeywords, QStringList{"Places|Port"});
    EXPECT_TRUE(a->metadata().keywords.contains("harbour"));
    a->Release();
    VXExplorePhoto* before = nullptr;
    ASSERT_EQ(c.service->readPhotoCopy(known, &before), kVXNoErr);
    ASSERT_NE(before, nullptr);
    EXPECT_NE(before->metadata().model, "Body Two") << "a known path is left as it was";
    before->Release();

    // Searches find them by their fields and words.
    auto found = [&](const std::function<void(VXExploreSearchParams&)>& set) {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        set(node.get()->leftParams());
        VXExploreResultView* view = nullptr;
        EXPECT_EQ(c.service->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        QSet<VXExploreKey> keysFound;
        if (view) {
            for (const VXExploreKey& k : view->keys())
                keysFound.insert(k);
            view->Release();
        }
        return keysFound;
    };
    EXPECT_EQ(found([](VXExploreSearchParams& p) { p.everything = "harbour"; }),
              (QSet<VXExploreKey>{keys[0], keys[1]}));
    EXPECT_EQ(found([](VXExploreSearchParams& p) { p.everything = "boats Body"; }),
              QSet<VXExploreKey>{keys[0]});
    EXPECT_EQ(found([](VXExploreSearchParams& p) { p.camera = "Body Two"; }), QSet<VXExploreKey>{keys[0]});
    EXPECT_EQ(found([](VXExploreSearchParams& p) { p.addHierarchicalKeyword("Places"); }),
              QSet<VXExploreKey>{keys[0]});
    QStringList master;
    ASSERT_EQ(c.service->masterKeywords(&master), kVXNoErr);
    for (const char* keyword : {"harbour", "Old", "Places|Port"})
        EXPECT_TRUE(master.contains(keyword)) << keyword;

    // One delivery: the folder, the three new items in the folder, the two
    // keywords new to the catalog.
    const QList<VXExploreServiceChange> records = c.flushed();
    {
        std::lock_guard<std::mutex> lock(deliveries->mutex);
        EXPECT_EQ(deliveries->withAdditions, 1);
    }
    c.service->removeListener(deliveries);
    deliveries->Release();
    VXExploreKey folderKey;
    ASSERT_EQ(c.service->keyFromPath(VXQtPath(folder, true), &folderKey), kVXNoErr);
    QList<VXExploreKey> addedKeys;
    QStringList newKeywords;
    for (const VXExploreServiceChange& r : records) {
        if (r.type == kVXExploreChangeAdded) {
            addedKeys << r.key;
            EXPECT_EQ(r.context, "import");
            if (r.key != folderKey) EXPECT_EQ(r.parent, folderKey);
        } else if (r.type == kVXExploreChangeKeyword) {
            newKeywords << r.context;
        } else {
            ADD_FAILURE() << "an unexpected record of type " << r.type;
        }
    }
    EXPECT_EQ(addedKeys, (QList<VXExploreKey>{folderKey, keys[0], keys[1], keys[2]}));
    newKeywords.sort();
    EXPECT_EQ(newKeywords, (QStringList{"Places|Port", "harbour"}));
}
