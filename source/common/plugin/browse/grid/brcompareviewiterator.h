#pragma once
// Steps the compare view's current photo. The photos compared are the
// selection of a grid or filmstrip controller; stepping left or right moves
// the current (most selected) photo among them, wrapping at both ends, and
// with a single photo compared it replaces that photo with the next or
// previous photo of the whole source. Stepping up or down moves by one row of
// the compare layout. Keys the callbacks call unselectable (folders, albums,
// keys the grid no longer shows) are never landed on, and the last compared
// photo is never deselected.
//
// The callbacks record is owned by the compare controller (one record for
// the process, refilled at each activation); the iterator calls through it
// at each use and never copies it. The selection controller is not owned.
//
// GUI thread only.

#include <QList>

#include <cstdint>
#include <functional>

#include "vx/framework/VXExploreKey.h"

class TessolBrowserController;

struct BRCompareViewIteratorCallbacks {
    // The keys of the compared photos in display order.
    std::function<QList<VXExploreKey>()> orderedKeys;
    // Columns of the compare layout (below 1: no row steps).
    std::function<int()> columnCount;
    // Whether the key may become the current photo.
    std::function<bool(const VXExploreKey&)> isSelectable;
    // After the iterator changed the selection.
    std::function<void()> selectionChanged;
    // Every key of the source in display order.
    std::function<void(QList<VXExploreKey>&)> allKeys;
};

class BRCompareViewIterator {
public:
    // One change of the selection: the key becomes selected and current, or
    // is deselected.
    struct Change {
        VXExploreKey key;
        bool select = true;
    };

    // A null selection is logged (1005) and the steps answer false; a
    // selection left without a selectable current photo is logged (1003).
    BRCompareViewIterator(TessolBrowserController* selection, BRCompareViewIteratorCallbacks* callbacks);
    ~BRCompareViewIterator() = default;
    BRCompareViewIterator(const BRCompareViewIterator&) = delete;
    BRCompareViewIterator& operator=(const BRCompareViewIterator&) = delete;

    // Makes sure the current photo is selectable: a step forward first, then
    // the first selectable selected key, then the first selectable key of the
    // source. True when the current photo is selectable at the end.
    bool ensureValidSelection();

    bool selectNextBrowseItem();
    bool selectPreviousBrowseItem();
    bool selectUpBrowseItem();
    bool selectDownBrowseItem();
    // Makes the key current (selecting it); the flag and state are the
    // selection interface's and not used.
    bool selectBrowseItem(const VXExploreKey& key, bool notify = false, int32_t state = 1);
    bool deselectBrowseItem(const VXExploreKey& key, bool notify = false);
    bool selectBrowseItems(const QList<VXExploreKey>&, bool, int32_t) { return false; }
    bool hasNextBrowseItem() { return false; }
    bool hasPreviousBrowseItem() { return false; }
    bool clearSelectedBrowseItems(bool) { return false; }
    bool selectAllBrowseItems() { return false; }

    // The changes each step would make (empty: none), for the steps above.
    QList<Change> findNext() const { return findStep(1); }
    QList<Change> findPrevious() const { return findStep(-1); }
    QList<Change> findSelect(const VXExploreKey& key) const;
    QList<Change> findDeselect(const VXExploreKey& key) const;

    TessolBrowserController* selection() const { return mSelection; }

private:
    QList<Change> findStep(int direction) const;
    bool selectable(const VXExploreKey& key) const;
    QList<VXExploreKey> ordered() const;
    QList<VXExploreKey> all() const;
    // Selections first, so the selection never passes through empty.
    void apply(const QList<Change>& changes);
    bool applyAndNotify(const QList<Change>& changes);
    bool rowStep(int direction);

    TessolBrowserController* mSelection;
    BRCompareViewIteratorCallbacks* mCallbacks;
};
