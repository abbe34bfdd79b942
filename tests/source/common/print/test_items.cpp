/*
 * Exercises the print item list, single print items and the controller that gathers a selection.
 * The list tests use items that count their destruction, so reference ownership shows up as
 * numbers in gDestroyed. The controller test runs the whole path: photos are copied to disk, added
 * to a catalog in a temporary folder for their keys, and those keys go through setSelection()
 * before collectItems() turns them into ordered items. Fixture images are found through an
 * environment variable that has to name the source tree.
 */
#include <gtest/gtest.h>

#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "vx/framework/VXExploreService.h"
#include "vxprintcontroller.h"
#include "vxprintviewitem.h"

namespace {
// Shared by the tests that use CountedItem, so a test that checks it sets it to zero first.
int gDestroyed = 0;
// An item that counts its destruction.
class CountedItem : public VXPrintViewItem {
public:
    CountedItem(const QString& key, int order) {
        mKey = VXExploreKey(key);
        mOrder = order;
        mPrintChecked = true;
    }

protected:
    // Protected, so outside code cannot delete an item directly; it goes away through Release().
    ~CountedItem() override { ++gDestroyed; }
};

// Returns a list the caller owns and gives up with Release(). A new item starts with its creator's
// reference and add() takes one for the list, so dropping the creator's right away leaves the list
// as sole owner, and removing an item destroys it at once.
VXPrintViewItems* filled(const std::vector<std::pair<const char*, int>>& items) {
    auto* all = new VXPrintViewItems;
    for (auto [key, order] : items) {
        auto* item = new CountedItem(QString::fromLatin1(key), order);
        all->add(item);
        item->Release();
    }
    return all;
}

QStringList keyTexts(const VXPrintViewItems& items) {
    QStringList out;
    for (const VXExploreKey& k : items.keys())
        out.append(k.value());
    return out;
}
} // namespace

TEST(VXPrintViewItems, OrderMarksAndCurrent) {
    gDestroyed = 0;
    VXPrintViewItems* items = filled({{"a", 0}, {"b", 1}, {"c", 1}, {"d", 2}});
    // An item added with the order of an existing one goes before it.
    EXPECT_EQ(keyTexts(*items), (QStringList{"a", "c", "b", "d"}));

    items->setCurrent(VXExploreKey("b"));
    ASSERT_NE(items->currentItem(), nullptr);
    EXPECT_TRUE(items->currentItem()->mWasCurrent);
    // A key that is not in the list clears the current item instead of leaving b in place.
    items->setCurrent(VXExploreKey("nope"));
    EXPECT_EQ(items->currentItem(), nullptr);
    EXPECT_FALSE(items->currentKey().isValid());

    // With c unchecked, printList() yields a, b, d in list order, so b sits at index 1. The page
    // indexes set to 3 below go back to -1 on the whole list, the skipped c included.
    items->setPrintChecked(VXExploreKey("c"), false);
    EXPECT_EQ(items->setPrintChecked(VXExploreKey("nope"), true), nullptr);
    std::vector<VXPrintViewItem*> list;
    for (VXPrintViewItem* item : items->ordered())
        item->mPageIndex = 3;
    items->printList(&list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->mKey.value(), "b");
    for (VXPrintViewItem* item : items->ordered())
        EXPECT_EQ(item->mPageIndex, -1);

    // Drops the print checks and the was-current marks together. With nothing checked the list
    // comes back empty, yet the page index of a is still reset from 0 to -1.
    items->clearMarks();
    list.clear();
    items->item(VXExploreKey("a"))->mPageIndex = 0;
    items->printList(&list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(items->item(VXExploreKey("a"))->mPageIndex, -1);
    EXPECT_FALSE(items->item(VXExploreKey("b"))->mWasCurrent);

    items->remove(VXExploreKey("nope"));
    items->remove(VXExploreKey("a"));
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(items->count(), 3);
    items->clear();
    EXPECT_EQ(gDestroyed, 4); // each item released exactly once
    EXPECT_EQ(items->count(), 0);
    EXPECT_FALSE(items->currentKey().isValid());
    // clear() has already emptied the list, so destroying it must not release the items a second
    // time.
    items->Release();
    EXPECT_EQ(gDestroyed, 4);
}

TEST(VXPrintViewItems, AKeyAddedTwiceKeepsOneItem) {
    gDestroyed = 0;
    // The second a takes the place of the first: the order becomes 1, and the first item is
    // destroyed during the add because the list held its last reference.
    VXPrintViewItems* items = filled({{"a", 0}, {"a", 1}});
    EXPECT_EQ(items->count(), 1);
    EXPECT_EQ(items->item(VXExploreKey("a"))->mOrder, 1);
    EXPECT_EQ(gDestroyed, 1);
    items->Release();
    EXPECT_EQ(gDestroyed, 2);
}

TEST(VXPrintViewItem, LoadingMarksAndPaths) {
    auto* item = new VXPrintViewItem;
    EXPECT_TRUE(item->needsLoad());
    EXPECT_TRUE(item->hasNoPixelSize());
    VXImageRef image = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 4, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image),
              kVXNoErr);
    item->setImage(image);
    VXImageRelease(image);
    EXPECT_FALSE(item->needsLoad());
    item->requestReload(true);
    EXPECT_TRUE(item->needsLoad());
    EXPECT_TRUE(item->mSoftProof);
    // A pending preview holds needsLoad() back even though the reload requested above has not been
    // served.
    item->mPreviewPending = 1;
    EXPECT_FALSE(item->needsLoad());
    // A file outside the catalog: missing files fail, unknown formats are
    // kept but not supported.
    EXPECT_NE(item->readFromPath(VXQtPath(QStringLiteral("/no/such/file.jpg"))), kVXNoErr);
    const QString src = qEnvironmentVariable("SCALORA_SOURCE_DIR");
    ASSERT_EQ(item->readFromPath(VXQtPath(src + "/tests/fixtures/images/cat.jpg")), kVXNoErr);
    EXPECT_TRUE(item->mSupported);
    EXPECT_EQ(item->mOrientation, 1);
    // Its pixel size is known before its pixels (the watermark is sized on it).
    EXPECT_EQ(item->mMetadataSize, QSize(96, 64));
    // The same item is read again. The call succeeds, but mSupported goes from true back to false,
    // so the result code alone does not tell whether a file can be printed.
    ASSERT_EQ(item->readFromPath(VXQtPath(src + "/tests/fixtures/images/README.md")), kVXNoErr);
    EXPECT_FALSE(item->mSupported);
    item->Release();
}

namespace {
// A catalog of its own in a temporary folder.
struct Catalog {
    QTemporaryDir dir;
    VXExploreService* service = new VXExploreService();
    // The checks here and in add() are EXPECT because a fatal ASSERT returns without a value,
    // which does not compile in a constructor or in a function that returns a key.
    Catalog() {
        bool upgrade = false;
        QDir().mkpath(dir.filePath("store"));
        EXPECT_EQ(service->open(VXQtPath(dir.filePath("store"), true), &upgrade), kVXNoErr);
    }
    // This body runs before the members are destroyed, so the service is released before dir
    // deletes the folder its store lies in.
    ~Catalog() { service->Release(); }
    VXExploreKey add(const QString& path) {
        int32_t added = 0;
        EXPECT_EQ(service->addPhotos({VXQtPath(path)}, &added), kVXNoErr);
        VXExploreKey key;
        EXPECT_EQ(service->keyFromPath(VXQtPath(path), &key), kVXNoErr);
        return key;
    }
};
} // namespace

TEST(VXPrintViewItem, FilledFromTheCatalog) {
    Catalog catalog;
    const QString src = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    const QString photo = catalog.dir.filePath("photos/cat.jpg");
    QDir().mkpath(catalog.dir.filePath("photos"));
    ASSERT_TRUE(QFile::copy(src, photo));
    const VXExploreKey key = catalog.add(photo);
    ASSERT_TRUE(key.isValid());

    auto* item = new VXPrintViewItem;
    ASSERT_EQ(item->readFromCatalog(catalog.service, key), kVXNoErr);
    EXPECT_EQ(item->mPath.toString(), photo);
    EXPECT_NE(item->photo(), nullptr);
    EXPECT_TRUE(item->mSupported);
    EXPECT_EQ(item->mOrientation, 1); // none in the metadata reads 1
    item->Release();

    // A folder is no photo: 1005, and nothing of a photo is set.
    VXExploreKey folder;
    ASSERT_EQ(catalog.service->keyFromPath(VXQtPath(catalog.dir.filePath("photos"), true), &folder),
              kVXNoErr);
    auto* notPhoto = new VXPrintViewItem;
    EXPECT_EQ(notPhoto->readFromCatalog(catalog.service, folder), kVXErrBadArgument);
    EXPECT_EQ(notPhoto->photo(), nullptr);
    notPhoto->Release();
}

TEST(VXPrintController, CollectsASelectionFromTheCatalog) {
    Catalog catalog;
    const QString src = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QDir().mkpath(catalog.dir.filePath("photos"));
    QList<VXExploreKey> keys;
    for (int i = 0; i < 5; ++i) {
        const QString p = catalog.dir.filePath(QStringLiteral("photos/p%1.jpg").arg(i));
        ASSERT_TRUE(QFile::copy(src, p));
        keys << catalog.add(p);
    }
    // An unsupported photo in the middle gets no item and no order number.
    const QString odd = catalog.dir.filePath("photos/notes.xyz");
    ASSERT_TRUE(QFile::copy(src, odd));
    const VXExploreKey oddKey = catalog.add(odd);
    // The selection becomes p0, notes.xyz, p1, p2, p3, p4. The items are still numbered 0 to 4
    // without a gap, so p1 gets order 1 and not its selection index 2.
    QList<VXExploreKey> selection = keys;
    selection.insert(1, oddKey);
    VXPrintController c;
    c.setSelection(catalog.service, selection, keys.at(2));
    ASSERT_EQ(c.collectItems(), kVXNoErr);
    EXPECT_EQ(c.keys(), keys);
    for (int i = 0; i < keys.size(); ++i) {
        VXPrintViewItem* item = nullptr;
        c.setCurrentKey(keys.at(i));
        item = c.currentItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->mOrder, i);
    }
    c.setCurrentKey(keys.at(2));
    ASSERT_NE(c.currentItem(), nullptr);
    EXPECT_EQ(c.currentItem()->mKey, keys.at(2));
    EXPECT_TRUE(c.isPrintChecked(keys.at(0)));
    EXPECT_FALSE(c.isPrintChecked(VXExploreKey()));
    c.setCurrentKey(VXExploreKey()); // ignored
    EXPECT_EQ(c.currentItem()->mKey, keys.at(2));
    c.endRun();

    // A key the catalog does not know, third of five: two items, no
    // current photo, the failure as the result.
    QList<VXExploreKey> broken = keys;
    broken[2] = VXExploreKey(QStringLiteral("no-such-guid"), VXExploreKey::kOriginCatalog, 2);
    VXPrintController d;
    d.setSelection(catalog.service, broken, broken.at(0));
    // p0 and p1 come before the unknown key and keep their items. currentItem() is null all the
    // same, although the requested current key, p0, is one of the two.
    EXPECT_NE(d.collectItems(), kVXNoErr);
    EXPECT_EQ(d.itemCount(), 2);
    EXPECT_EQ(d.currentItem(), nullptr);
}
