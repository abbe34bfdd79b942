// What albums keep in the catalog beyond their member list: a photo's
// album memberships written as steps (so a copy read without them changes
// only what it was told), an album's nesting as its membership, the
// published mark and preview photo, the existence mark, cloud-sync
// reference counts, and faults a test injects.

#include <gtest/gtest.h>

#include <QDir>
#include <QUuid>

#include "vx/framework/VXExploreService.h"

namespace {

// Runs a real catalog service on a new folder for each test and checks that changes made on item
// copies come back from later reads. The fixture opens the service, registers three photo paths
// and keeps their keys in mPhotos, which the tests use by index. A test takes a copy with read,
// changes it, hands it to update with a write mask and releases it, then looks at the outcome
// through another read or a query such as albumsOf. TearDown shuts the service down before it
// gives up its reference.
class CatalogAlbums : public ::testing::Test {
protected:
    // The service is created before the first ASSERT, because gtest still runs TearDown after a
    // fatal failure in SetUp and TearDown uses mCatalog without a check.
    void SetUp() override {
        // The UUID in the folder name keeps the stores of parallel runs and of earlier runs apart.
        const QString root = qEnvironmentVariable("SCALORA_TEST_TMP", QDir::tempPath()) + "/catalog-" +
                             QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(root);
        mCatalog = new VXExploreService();
        bool upgrade = false;
        ASSERT_EQ(mCatalog->open(VXQtPath(root, true), &upgrade), kVXNoErr);
        QList<VXQtPath> paths;
        // No files are created at these paths; the catalog gets the paths alone. The numbering
        // makes mPhotos[2] the photo IMG_2.jpg, the name the fault test expects to find unchanged.
        for (int i = 0; i < 3; ++i)
            paths << VXQtPath(QStringLiteral("/shoot/IMG_%1.jpg").arg(i));
        int32_t added = 0;
        ASSERT_EQ(mCatalog->addPhotos(paths, &added), kVXNoErr);
        for (const VXQtPath& p : paths) {
            VXExploreKey key;
            ASSERT_EQ(mCatalog->keyFromPath(p, &key), kVXNoErr);
            mPhotos << key;
        }
    }
    void TearDown() override {
        mCatalog->shutdown();
        mCatalog->Release();
    }
    // The caller holds a reference to the returned copy and has to Release it. A failed read is
    // recorded with EXPECT, so the test goes on after it.
    VXExploreBaseItem* read(const VXExploreKey& key) {
        VXExploreBaseItem* item = nullptr;
        EXPECT_EQ(mCatalog->readCopy(key, 0, &item), kVXNoErr);
        return item;
    }
    // Gives the album GUIDs in the order the catalog answers them and drops the number paired with
    // each, so comparisons against a list also check the order.
    QStringList albumsOf(const VXExploreKey& key) {
        QList<QPair<VXExploreKey, int32_t>> albums;
        EXPECT_EQ(mCatalog->albumMembership(key, &albums), kVXNoErr);
        QStringList out;
        for (const auto& a : albums)
            out << a.first.value();
        return out;
    }
    VXExploreService* mCatalog = nullptr;
    QList<VXExploreKey> mPhotos;
};

TEST_F(CatalogAlbums, MembershipsAreWrittenBothWaysAsSteps) {
    VXExploreKey a, b;
    ASSERT_EQ(mCatalog->createAlbum("A", VXExploreKey(), {mPhotos[0]}, &a), kVXNoErr);
    ASSERT_EQ(mCatalog->createAlbum("B", VXExploreKey(), {}, &b), kVXNoErr);
    VXExploreBaseItem* photo = read(mPhotos[0]);
    EXPECT_EQ(photo->albumMembership().size(), 1);
    // The step is recorded on the copy only. changedMask then tells update what to write, so the
    // catalog learns of album b in the next call, not here.
    ASSERT_EQ(photo->addAlbumMembership(b, b.value()), kVXNoErr);
    ASSERT_EQ(mCatalog->update(photo, photo->changedMask(), QString()), kVXNoErr);
    photo->Release();
    EXPECT_EQ(albumsOf(mPhotos[0]), (QStringList{a.value(), b.value()}));
    QList<VXExploreKey> members;
    // The photo's side was written, and the album's side must show it too: b was created empty and
    // now has one member.
    ASSERT_EQ(mCatalog->albumItems(b, &members), kVXNoErr);
    EXPECT_EQ(members.size(), 1);

    // A copy from the list read holds no memberships; its step still
    // removes only what it names.
    QList<VXExploreBaseItem*> items;
    ASSERT_EQ(mCatalog->readCopy(QList<VXExploreKey>{mPhotos[0]}, 0, &items), kVXNoErr);
    ASSERT_EQ(items.size(), 1);
    // The memberships are {a, b} and this copy knows of neither. Writing the copy's whole list
    // would drop b as well; applying the one step leaves {b}.
    items[0]->removeAlbumMembership(a, a.value());
    ASSERT_EQ(mCatalog->update(items[0], items[0]->changedMask(), QString()), kVXNoErr);
    items[0]->Release();
    EXPECT_EQ(albumsOf(mPhotos[0]), QStringList{b.value()});

    photo = read(mPhotos[0]);
    photo->clearAlbumMembership();
    ASSERT_EQ(mCatalog->update(photo, photo->changedMask(), QString()), kVXNoErr);
    photo->Release();
    EXPECT_TRUE(albumsOf(mPhotos[0]).isEmpty());
    // Adding no items still writes album a. Had a kept the photo in its own list after the clear
    // above, this write could bring the membership back.
    EXPECT_EQ(mCatalog->addItemsToAlbum(a, {}), kVXNoErr); // an album write keeps agreeing
    EXPECT_TRUE(albumsOf(mPhotos[0]).isEmpty());
}

TEST_F(CatalogAlbums, AnAlbumsMembershipIsItsParentAndNeverAMemberRow) {
    VXExploreKey parent, child;
    ASSERT_EQ(mCatalog->createAlbum("Parent", VXExploreKey(), {}, &parent), kVXNoErr);
    ASSERT_EQ(mCatalog->createAlbum("Child", VXExploreKey(), {}, &child), kVXNoErr);
    auto* album = static_cast<VXExploreAlbum*>(read(child));
    ASSERT_EQ(album->addAlbumMembership(parent, parent.value()), kVXNoErr);
    ASSERT_EQ(mCatalog->update(album, album->changedMask(), QString()), kVXNoErr);
    album->Release();
    auto* p = static_cast<VXExploreAlbum*>(read(parent));
    // The nesting is now stated from both sides: the child names its parent, and the parent lists
    // the child as an item. The catalog has to fold the two into one, so the parent counts 1 child
    // and not 2, and its plain item list stays empty.
    p->addItem(child); // as a move does: the parent lists it
    ASSERT_EQ(mCatalog->update(p, kVXExploreWriteAlbum, QString()), kVXNoErr);
    p->Release();
    p = static_cast<VXExploreAlbum*>(read(parent));
    EXPECT_TRUE(p->items().isEmpty());
    EXPECT_EQ(p->getChildren().size(), 1); // once, as its sub-album
    EXPECT_EQ(p->itemCount(), 1);
    p->Release();
    album = static_cast<VXExploreAlbum*>(read(child));
    ASSERT_EQ(album->albumMembership().size(), 1);
    EXPECT_EQ(album->albumMembership().first(), parent);
    album->clearAlbumMembership();
    ASSERT_EQ(mCatalog->update(album, album->changedMask(), QString()), kVXNoErr);
    album->Release();
    // An album at the top level has no parent, and that is not an error: the call succeeds and
    // hands back an invalid key.
    VXExploreKey up;
    EXPECT_EQ(mCatalog->getParentKey(child, &up), kVXNoErr);
    EXPECT_FALSE(up.isValid());
    album = static_cast<VXExploreAlbum*>(read(child));
    // Both refusals come from the copy itself, before any update, so nothing reaches the catalog.
    EXPECT_EQ(album->addAlbumMembership(VXExploreKey(), QString()), kVXErrBadArgument);
    EXPECT_EQ(album->addAlbumMembership(child, child.value()), kVXErrBadArgument); // not inside itself
    album->Release();
}

TEST_F(CatalogAlbums, AlbumAndPhotoMarksRoundTrip) {
    VXExploreKey a;
    ASSERT_EQ(mCatalog->createAlbum("A", VXExploreKey(), {mPhotos[1]}, &a), kVXNoErr);
    auto* album = static_cast<VXExploreAlbum*>(read(a));
    EXPECT_FALSE(album->published());
    album->setPublished(true);
    album->setPreviewPhotoKey(mPhotos[1]);
    ASSERT_EQ(mCatalog->update(album, album->changedMask(), QString()), kVXNoErr);
    album->Release();
    // A new copy is read because the first one would show its own setters' values whether or not
    // they were stored.
    album = static_cast<VXExploreAlbum*>(read(a));
    EXPECT_TRUE(album->published());
    EXPECT_EQ(album->previewPhotoKey().value(), mPhotos[1].value());
    album->Release();

    VXExploreBaseItem* photo = read(mPhotos[1]);
    EXPECT_TRUE(photo->exists());
    photo->setExists(false);
    photo->setNimbrelRefCount(3);
    ASSERT_EQ(mCatalog->update(photo, photo->changedMask(), QString()), kVXNoErr);
    photo->Release();
    photo = read(mPhotos[1]);
    EXPECT_FALSE(photo->exists());
    EXPECT_EQ(photo->nimbrelRefCount(), 3);
    photo->Release();
}

TEST_F(CatalogAlbums, InjectedFaultsAnswerTheirCodeAndChangeNothing) {
    // The hook sees the operation's name and the item's GUID, and a code other than kVXNoErr
    // becomes the answer of the call. Testing both limits the fault to updates of the third photo.
    // The lambda refers to the fixture, so it is taken out again before the test ends.
    mCatalog->setFaultHookForTesting([&](const char* op, const QString& guid) -> VXResult {
        return QByteArray(op) == "update" && guid == mPhotos[2].value() ? kVXErrDiskFull : kVXNoErr;
    });
    VXExploreBaseItem* photo = read(mPhotos[2]);
    photo->setName("renamed");
    EXPECT_EQ(mCatalog->update(photo, kVXExploreWriteName, QString()), kVXErrDiskFull);
    photo->Release();
    mCatalog->setFaultHookForTesting(nullptr);
    photo = read(mPhotos[2]);
    EXPECT_EQ(photo->name(), QStringLiteral("IMG_2.jpg"));
    photo->Release();
}

} // namespace
