// What menus ask of many items at once (type, path, cloud-sync mark and
// state, a folder's catalog flag): the same answers as copies of the items,
// whether the rows are sought by GUID or read in one pass over the table,
// with keys listed twice, keys of removed items and containers mixed in;
// and photos' capture dates read alone, or a search's in its one statement.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <tuple>
#include <vector>

#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "file_fixture.h"

namespace {

using Fact = std::tuple<int32_t, QString, bool, int32_t, bool>;

Fact factOf(const VXExploreItemFacts& f) {
    return {f.type, f.path.toString(), f.nimbrelObject, f.nimbrelState, f.catalogRoot};
}

class ItemFacts : public ::testing::Test {
protected:
    // 600 photos in two folders (every 7th a Photoshop file, every 50th
    // published, every 90th a cloud object), the second folder a catalog
    // root, an album of three photos.
    static constexpr int kPhotos = 600;

    void SetUp() override {
        mCatalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(mCatalog->open(VXQtPath(testfiles::tempRoot("catalog-"), true), &upgrade), kVXNoErr);
        QList<VXQtPath> paths;
        for (int i = 0; i < kPhotos; ++i)
            paths << VXQtPath(QStringLiteral("/shoot/day%1/IMG_%2.%3")
                                  .arg(i % 2)
                                  .arg(i)
                                  .arg(i % 7 == 0 ? (i % 14 ? "PSB" : "psd") : "jpg"));
        int32_t added = 0;
        ASSERT_EQ(mCatalog->addPhotos(paths, &added), kVXNoErr);
        ASSERT_EQ(added, kPhotos);
        for (int i = 0; i < kPhotos; ++i) {
            VXExploreKey key;
            ASSERT_EQ(mCatalog->keyFromPath(paths[i], &key), kVXNoErr);
            mPhotos << key;
            if (i % 50 && i % 90) continue;
            VXExploreBaseItem* item = nullptr;
            ASSERT_EQ(mCatalog->readCopy(key, 0, &item), kVXNoErr);
            if (i % 90 == 0)
                item->setNimbrel(true);
            else
                item->setNimbrelState(kVXExploreNimbrelPublished);
            ASSERT_EQ(mCatalog->update(item, kVXExploreWriteCloud, "test"), kVXNoErr);
            item->Release();
        }
        for (int day = 0; day < 2; ++day) {
            VXExploreKey folder;
            ASSERT_EQ(mCatalog->keyFromPath(VXQtPath(QStringLiteral("/shoot/day%1").arg(day), true), &folder),
                      kVXNoErr);
            mFolders << folder;
        }
        VXExploreBaseItem* root = nullptr;
        ASSERT_EQ(mCatalog->readCopy(mFolders[1], 0, &root), kVXNoErr);
        static_cast<VXExploreFolder*>(root)->setCatalog(true);
        ASSERT_EQ(mCatalog->update(root, kVXExploreWriteFolder, "test"), kVXNoErr);
        root->Release();
        ASSERT_EQ(mCatalog->createAlbum("Trip", VXExploreKey(), mPhotos.mid(0, 3), &mAlbum), kVXNoErr);
        // A photo that was catalogued and is gone.
        VXExploreKey gone;
        ASSERT_EQ(mCatalog->addPhotos({VXQtPath("/shoot/gone.jpg")}, &added), kVXNoErr);
        ASSERT_EQ(mCatalog->keyFromPath(VXQtPath("/shoot/gone.jpg"), &gone), kVXNoErr);
        ASSERT_EQ(mCatalog->removeItem(gone, "test"), kVXNoErr);
        mGone = gone;
    }
    void TearDown() override {
        if (!mCatalog) return;
        mCatalog->shutdown();
        mCatalog->Release();
    }

    // The answers of item copies, one read per key (a photo listed twice
    // once), sorted.
    std::vector<Fact> expected(const QList<VXExploreKey>& keys) {
        std::vector<Fact> out;
        QSet<QString> seen;
        for (const VXExploreKey& key : keys) {
            if (mCatalog->isPhotoAnalog(key) && !key.value().isEmpty()) {
                if (seen.contains(key.value())) continue;
                seen.insert(key.value());
            }
            VXExploreBaseItem* item = nullptr;
            if (mCatalog->readCopy(key, kVXExploreReadWithoutChildren, &item) != kVXNoErr || !item) continue;
            VXExploreItemFacts f;
            f.type = item->type();
            f.path = item->path();
            f.nimbrelObject = item->isNimbrelObject();
            f.nimbrelState = item->getNimbrel();
            if (f.type == kVXExploreItemFolder)
                f.catalogRoot = static_cast<VXExploreFolder*>(item)->catalog();
            item->Release();
            out.push_back(factOf(f));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<Fact> read(const QList<VXExploreKey>& keys, VXResult* result) {
        std::vector<Fact> out;
        *result =
            mCatalog->readItemFacts(keys, [&](const VXExploreItemFacts& f) { out.push_back(factOf(f)); });
        std::sort(out.begin(), out.end());
        return out;
    }

    VXExploreService* mCatalog = nullptr;
    QList<VXExploreKey> mPhotos;
    QList<VXExploreKey> mFolders;
    VXExploreKey mAlbum;
    VXExploreKey mGone;
};

TEST_F(ItemFacts, SameAnswersAsItemCopies) {
    struct Case {
        const char* name;
        QList<VXExploreKey> keys;
        size_t count;
    };
    QList<VXExploreKey> mixed = mPhotos.mid(0, 40);
    mixed << mFolders << mAlbum << mGone << mPhotos[3] << VXExploreKey();
    QList<VXExploreKey> allAndMore = mPhotos;
    allAndMore << mFolders << mAlbum << mGone << mPhotos.mid(0, 10);
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one photo", {mPhotos[7]}, 1},
        {"a few photos, a folder, an album, a removed and a repeated key", mixed, 43},
        // Enough of the table that it is read in one pass.
        {"every photo, containers, repeats", allAndMore, kPhotos + 3},
        {"half the photos", mPhotos.mid(100, 300), 300},
        {"containers only", mFolders + QList<VXExploreKey>{mAlbum}, 3},
        {"a removed photo only", {mGone}, 0},
    };
    for (const Case& c : cases) {
        VXResult result = kVXErrNotSupported;
        const std::vector<Fact> facts = read(c.keys, &result);
        EXPECT_EQ(result, kVXNoErr) << c.name;
        EXPECT_EQ(facts.size(), c.count) << c.name;
        EXPECT_EQ(facts, expected(c.keys)) << c.name;
    }
}

TEST_F(ItemFacts, CountsOfTheFixture) {
    // The counts a menu makes of every photo and the containers.
    QList<VXExploreKey> keys = mPhotos;
    keys << mFolders << mAlbum;
    int photoshop = 0, published = 0, cloud = 0, roots = 0, albums = 0;
    ASSERT_EQ(mCatalog->readItemFacts(keys,
                                      [&](const VXExploreItemFacts& f) {
                                          if (f.path.isPhotoshop()) ++photoshop;
                                          if (f.nimbrelObject)
                                              ++cloud;
                                          else if (f.nimbrelState == kVXExploreNimbrelPublished)
                                              ++published;
                                          if (f.catalogRoot) ++roots;
                                          if (f.type == kVXExploreItemStaticAlbum) ++albums;
                                      }),
              kVXNoErr);
    EXPECT_EQ(photoshop, 86); // 0, 7, ... 595
    EXPECT_EQ(cloud, 7);      // 0, 90, ... 540
    EXPECT_EQ(published, 10); // multiples of 50 that are not of 90 (0 and 450 are)
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(albums, 1);
}

TEST_F(ItemFacts, CaptureDatesReadAloneMatchTheCopies) {
    // Every fifth photo dated, and the last one; the others have no capture
    // date.
    for (int i = 0; i < kPhotos; ++i) {
        if (i % 5 && i != kPhotos - 1) continue;
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(mCatalog->readCopy(mPhotos[i], 0, &item), kVXNoErr);
        VXExploreMetadata m = item->metadata();
        m.captureDate = QDateTime(QDate(2020, 1, 1).addDays(i), QTime(23, 30, 15, 250), Qt::UTC);
        item->setMetadata(m);
        ASSERT_EQ(mCatalog->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
        item->Release();
    }
    // Every photo (one pass over the table) and a few (sought by GUID),
    // both with containers, a removed photo and repeats mixed in.
    QList<VXExploreKey> all = mPhotos, few = mPhotos.mid(590);
    for (QList<VXExploreKey>* keys : {&all, &few})
        *keys << mFolders << mAlbum << mGone << mPhotos.mid(590, 5) << VXExploreKey();
    for (const QList<VXExploreKey>* keys : {&all, &few}) {
        QMap<QString, QDateTime> want;
        for (const VXExploreKey& key : *keys) {
            VXExploreBaseItem* item = nullptr;
            if (!mCatalog->isPhotoAnalog(key) || mCatalog->readCopy(key, 0, &item) != kVXNoErr || !item)
                continue;
            if (item->hasMetadata() && item->metadata().captureDate.isValid())
                want.insert(key.value(), item->metadata().captureDate);
            item->Release();
        }
        ASSERT_EQ(want.size(), keys == &all ? kPhotos / 5 + 1 : 3);
        QMap<QString, QDateTime> got;
        int repeats = 0;
        ASSERT_EQ(mCatalog->readCaptureDates(*keys,
                                             [&](const VXExploreKey& key, const QDateTime& taken) {
                                                 repeats += got.contains(key.value()) ? 1 : 0;
                                                 got.insert(key.value(), taken);
                                                 return true;
                                             }),
                  kVXNoErr);
        EXPECT_EQ(repeats, 0);
        EXPECT_EQ(got, want);
        // A visitor answering false stops the read.
        int visited = 0;
        EXPECT_EQ(mCatalog->readCaptureDates(*keys,
                                             [&](const VXExploreKey&, const QDateTime&) {
                                                 ++visited;
                                                 return false;
                                             }),
                  kVXNoErr);
        EXPECT_EQ(visited, 1);
    }
    EXPECT_NE(mCatalog->readCaptureDates(all, {}), kVXNoErr);
}

// A search's capture dates read in its one statement: each distinct date of
// the photos it finds once (in the catalogued folder only when it asks for
// the catalog, as the date albums do), the same dates as its keys' dates
// read one by one; photos without a date left out; a visitor answering
// false stops it.
TEST_F(ItemFacts, SearchCaptureDatesAreThoseOfItsPhotosEachOnce) {
    // Every third photo dated on one of four days (UTC), photo 1 at a
    // wall-clock time without a zone; the others have none.
    for (int i = 0; i < kPhotos; ++i) {
        if (i % 3 && i != 1) continue;
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(mCatalog->readCopy(mPhotos[i], 0, &item), kVXNoErr);
        VXExploreMetadata m = item->metadata();
        m.captureDate = i == 1 ? QDateTime(QDate(2019, 7, 4), QTime(9, 0), Qt::LocalTime)
                               : QDateTime(QDate(2021, 3, 1).addDays(i % 4), QTime(12, 0), Qt::UTC);
        item->setMetadata(m);
        ASSERT_EQ(mCatalog->update(item, kVXExploreWriteProperties, "test"), kVXNoErr);
        item->Release();
    }
    for (const bool inCatalog : {true, false}) {
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        node->leftParams().setTypes({kVXExploreItemPhoto, kVXExploreItemVersion});
        node->leftParams().setCatalog(inCatalog);
        VXExploreResultView* view = nullptr;
        ASSERT_EQ(mCatalog->searchAdvancedSync(node.get(), VXExploreSortParams(), &view), kVXNoErr);
        ASSERT_NE(view, nullptr);
        const QList<VXExploreKey> keys = view->keys();
        view->Release();
        EXPECT_EQ(keys.size(), inCatalog ? kPhotos / 2 : kPhotos) << inCatalog;
        QSet<QDateTime> want;
        ASSERT_EQ(mCatalog->readCaptureDates(keys,
                                             [&](const VXExploreKey&, const QDateTime& taken) {
                                                 want.insert(taken);
                                                 return true;
                                             }),
                  kVXNoErr);
        // The catalogued folder holds the odd photos: two of the four days
        // (3 and 1 past the first: photos 3, 9, 15, ...) and the wall-clock
        // time of photo 1.
        ASSERT_EQ(want.size(), inCatalog ? 3 : 5) << inCatalog;
        QList<QDateTime> got;
        ASSERT_EQ(mCatalog->searchCaptureDates(node.get(),
                                               [&](const QDateTime& taken) {
                                                   got << taken;
                                                   return true;
                                               }),
                  kVXNoErr);
        EXPECT_EQ(got.size(), want.size()) << inCatalog;
        EXPECT_EQ(QSet<QDateTime>(got.begin(), got.end()), want) << inCatalog;
        EXPECT_TRUE(want.contains(QDateTime(QDate(2019, 7, 4), QTime(9, 0), Qt::LocalTime)));
        int visited = 0;
        EXPECT_EQ(mCatalog->searchCaptureDates(node.get(),
                                               [&](const QDateTime&) {
                                                   ++visited;
                                                   return false;
                                               }),
                  kVXNoErr);
        EXPECT_EQ(visited, 1);
        EXPECT_NE(mCatalog->searchCaptureDates(node.get(), {}), kVXNoErr);
    }
}

// Keys of many GUIDs (more than one batch): each the key keyForGuid gives,
// photos, folders and the album alike; a removed item, an unknown and an
// empty GUID are left out, and a closed catalog answers an error.
TEST_F(ItemFacts, KeysOfManyGuidsAreThoseOfEachGuid) {
    QStringList guids;
    for (const VXExploreKey& key : mPhotos + mFolders + QList<VXExploreKey>{mAlbum, mPhotos[5]}) {
        QString guid;
        ASSERT_EQ(mCatalog->guidForKey(key, &guid), kVXNoErr);
        guids << guid;
    }
    const int known = guids.size() - 1; // one listed twice
    guids << mGone.value() << QUuid::createUuid().toString() << QString();
    QHash<QString, VXExploreKey> keys;
    ASSERT_EQ(mCatalog->keysForGuids(guids, &keys), kVXNoErr);
    EXPECT_EQ(keys.size(), known);
    for (const QString& guid : guids.mid(0, known)) {
        VXExploreKey one;
        ASSERT_EQ(mCatalog->keyForGuid(guid, &one), kVXNoErr);
        ASSERT_TRUE(keys.contains(guid)) << guid.toStdString();
        EXPECT_TRUE(keys.value(guid) == one) << guid.toStdString();
        EXPECT_EQ(keys.value(guid).itemType(), one.itemType());
    }
    EXPECT_NE(mCatalog->keysForGuids(guids, nullptr), kVXNoErr);
    mCatalog->shutdown();
    EXPECT_NE(mCatalog->keysForGuids(guids, &keys), kVXNoErr);
}

TEST_F(ItemFacts, ClosedCatalogAndNoVisitorAnswerAnError) {
    EXPECT_NE(mCatalog->readItemFacts(mPhotos, {}), kVXNoErr);
    mCatalog->shutdown();
    int visited = 0;
    EXPECT_NE(mCatalog->readItemFacts(mPhotos, [&](const VXExploreItemFacts&) { ++visited; }), kVXNoErr);
    EXPECT_EQ(visited, 0);
}

} // namespace
