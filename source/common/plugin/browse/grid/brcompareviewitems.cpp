/*
 * Keeps a map from key to item next to a list of keys in insertion order. Insert, remove and clear
 * change both together, because sortedItems and copyItems walk the list and use what the map
 * returns without a null check. The current key is held once here and mirrored into the items'
 * marks.
 */
#include "brcompareviewitems.h"

#include <algorithm>

BRCompareViewItems::~BRCompareViewItems() {
    clearItems();
}

VXResult BRCompareViewItems::insertItem(BRCompareViewItem* item) {
    if (!item) return kVXErrNullObject;
    // Referenced before the old item is released, so inserting the item already held under this
    // key cannot destroy it.
    item->AddRef();
    auto it = mItems.find(item->key);
    if (it != mItems.end()) {
        BRCompareViewItem* old = it.value();
        // A replacement keeps the key's earlier place in mOrder, so ties in position still sort as
        // before.
        it.value() = item;
        old->Release();
    } else {
        mItems.insert(item->key, item);
        mOrder.append(item->key);
    }
    // Overwrites whatever mark the item arrived with.
    item->current = item->key == mCurrent && mCurrent.isValid();
    return kVXNoErr;
}

BRCompareViewItem* BRCompareViewItems::itemForKey(const VXExploreKey& key) const {
    return mItems.value(key, nullptr);
}

bool BRCompareViewItems::removeItem(const VXExploreKey& key) {
    auto it = mItems.find(key);
    if (it == mItems.end()) return false;
    BRCompareViewItem* item = it.value();
    mItems.erase(it);
    mOrder.removeAll(key);
    if (key == mCurrent) mCurrent = VXExploreKey();
    item->Release();
    return true;
}

void BRCompareViewItems::clearItems() {
    // Taken out first: a releaser that runs while an item goes may look at
    // the collection.
    auto items = std::move(mItems);
    mItems.clear();
    mOrder.clear();
    mCurrent = VXExploreKey();
    for (BRCompareViewItem* item : items)
        item->Release();
}

QList<BRCompareViewItem*> BRCompareViewItems::sortedItems() const {
    QList<BRCompareViewItem*> out;
    out.reserve(mOrder.size());
    for (const VXExploreKey& key : mOrder)
        out.append(mItems.value(key));
    // Items inserted as A, B, C with positions 2, 0, 0 come out as B, C, A.
    std::stable_sort(out.begin(), out.end(), [](const BRCompareViewItem* a, const BRCompareViewItem* b) {
        return a->position < b->position;
    });
    return out;
}

BRCompareViewItem* BRCompareViewItems::itemAtIndex(int32_t index) const {
    const QList<BRCompareViewItem*> ordered = sortedItems();
    return index >= 0 && index < ordered.size() ? ordered.at(index) : nullptr;
}

void BRCompareViewItems::clearMarks() {
    for (BRCompareViewItem* item : std::as_const(mItems))
        item->inSelection = item->current = false;
}

void BRCompareViewItems::setCurrentKey(const VXExploreKey& key) {
    mCurrent = mItems.contains(key) ? key : VXExploreKey();
    for (BRCompareViewItem* item : std::as_const(mItems))
        item->current = mCurrent.isValid() && item->key == mCurrent;
}

VXResult BRCompareViewItems::copyItems(BRCompareViewItems** outItems) const {
    if (!outItems) return kVXErrInternal;
    auto* out = new BRCompareViewItems();
    // Set before the inserts, since insertItem derives each copy's mark from it.
    out->mCurrent = mCurrent;
    for (const VXExploreKey& key : mOrder) {
        BRCompareViewItem* copy = nullptr;
        VXResult err = mItems.value(key)->clone(&copy);
        if (err) {
            out->Release();
            *outItems = nullptr;
            return err;
        }
        out->insertItem(copy);
        // The clone came with one reference and insertItem added another; dropping the first
        // leaves the collection as sole holder.
        copy->Release();
    }
    *outItems = out;
    return kVXNoErr;
}
