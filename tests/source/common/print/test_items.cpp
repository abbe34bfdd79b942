#include <gtest/gtest.h>

#include <vector>

#include "vxprintviewitem.h"

namespace {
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
    ~CountedItem() override { ++gDestroyed; }
};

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
    items->setCurrent(VXExploreKey("nope"));
    EXPECT_EQ(items->currentItem(), nullptr);
    EXPECT_FALSE(items->currentKey().isValid());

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
    items->Release();
    EXPECT_EQ(gDestroyed, 4);
}

TEST(VXPrintViewItems, AKeyAddedTwiceKeepsOneItem) {
    gDestroyed = 0;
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
    item->mPreviewPending = 1;
    EXPECT_FALSE(item->needsLoad());
    // A file outside the catalog: missing files fail, unknown formats are
    // kept but not supported.
    EXPECT_NE(item->readFromPath(VXQtPath(QStringLiteral("/no/such/file.jpg"))), kVXNoErr);
    const QString src = qEnvironmentVariable("SCALORA_SOURCE_DIR");
    ASSERT_EQ(item->readFromPath(VXQtPath(src + "/tests/fixtures/images/cat.jpg")), kVXNoErr);
    EXPECT_TRUE(item->mSupported);
    EXPECT_EQ(item->mOrientation, 1);
    ASSERT_EQ(item->readFromPath(VXQtPath(src + "/tests/fixtures/images/README.md")), kVXNoErr);
    EXPECT_FALSE(item->mSupported);
    item->Release();
}
