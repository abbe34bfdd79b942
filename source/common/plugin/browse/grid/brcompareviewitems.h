#pragma once
// The compare view's items, one per compared photo, with the current photo's
// key. The collection holds one reference to each item. The compare
// controller keeps one collection under its items lock and hands the view a
// copy (each item copied), so the view never reads what completion threads
// write.
//
// Reference counted; no lock of its own.

#include <QMap>
#include <QList>

#include <cstdint>

#include "brcompareviewitem.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRCompareViewItems : public CBaseCore {
public:
    BRCompareViewItems() = default;

    // Takes a reference on the item; an item already held for the key is
    // replaced (and released). 0.
    VXResult insertItem(BRCompareViewItem* item);
    // Borrowed; null when the key has no item.
    BRCompareViewItem* itemForKey(const VXExploreKey& key) const;
    bool contains(const VXExploreKey& key) const { return mItems.contains(key); }
    // Releases the key's item; true when there was one. A removed current
    // item leaves no current key.
    bool removeItem(const VXExploreKey& key);
    // Releases every item; no current key.
    void clearItems();
    int32_t count() const { return int32_t(mItems.size()); }
    bool isEmpty() const { return mItems.isEmpty(); }

    // Borrowed, ordered by position (ties by insertion order, which is the
    // order of the compared selection).
    QList<BRCompareViewItem*> sortedItems() const;
    // The item at a place of the position order; null outside it.
    BRCompareViewItem* itemAtIndex(int32_t index) const;

    // Makes the key's item current (its `current` mark set, every other
    // cleared); a key without an item clears the current key.
    void setCurrentKey(const VXExploreKey& key);
    VXExploreKey currentKey() const { return mCurrent; }
    BRCompareViewItem* currentItem() const { return itemForKey(mCurrent); }
    // Clears both marks (still selected, current) of every item.
    void clearMarks();

    // A new collection (one reference for the caller) of copies of every
    // item, with the same current key.
    VXResult copyItems(BRCompareViewItems** outItems) const;

protected:
    ~BRCompareViewItems() override;

private:
    QMap<VXExploreKey, BRCompareViewItem*> mItems; // one reference each
    QList<VXExploreKey> mOrder;                    // insertion order
    VXExploreKey mCurrent;
};
