#pragma once
// Which photo the detail (loupe) view shows, and where its next and
// previous steps lead. It walks one ordered list of catalog keys taken from
// a thumbnail grid: the grid's selection, in grid order, when more than one
// item is selected, otherwise every key of the grid. Folders and albums in
// the list are never landed on. Over a selection the walk wraps around at
// both ends and leaves the grid selection alone; over the whole grid it
// stops at the first and last photo and every step selects the new photo in
// the grid, so grid and detail view stay in step.
//
// Threads: every change comes from the GUI thread and holds mLock for
// writing. Readers on other threads use only nextKeys, previousKeys,
// nextKeyAfter, previousKeyBefore and the core-library adapter, which hold
// it for reading. currentKey, count, photoCount, currentPosition, hasNext,
// hasPrevious and hasCurrent read without the lock and are for the GUI
// thread. Signals and grid changes are issued after the lock is released,
// so a listener may read the iterator back at once.
//
// Some callers name two operations differently; the other names are thin
// aliases kept together at the end of the class:
//   nextKey     -> nextKeyAfter      (the detail-view preflight)
//   previousKey -> previousKeyBefore (the detail-view preflight)

#include <QList>
#include <QObject>
#include <QReadWriteLock>

#include <cstdint>

#include "vx/framework/IVXQtCoreViewIterator.h"
#include "vx/framework/VXExploreKey.h"

class QWriteLocker;
class TessolBrowserController;
class TessolBrowserModel;

class BRDetailViewIterator : public QObject {
    Q_OBJECT
public:
    // The iterator as the core library's view iterator; it lives exactly as
    // long as the iterator that holds it.
    class ViewIteratorAdapter : public IVXQtCoreViewIterator {
    public:
        explicit ViewIteratorAdapter(BRDetailViewIterator* owner) : mOwner(owner) {}
        ~ViewIteratorAdapter() override = default;
        VXExploreKey currentKey() override;
        QList<VXExploreKey> nextKeys(int count, const VXExploreKey& start) override;
        QList<VXExploreKey> previousKeys(int count, const VXExploreKey& start) override;
        // Empty without a model.
        VXQtPath objectPath(const VXExploreKey& key) override;
        int direction() override;

    private:
        BRDetailViewIterator* mOwner;
    };

    // Both are kept, not owned; the model must be set for any walk. The
    // grid's selection changes are followed until the iterator ends.
    BRDetailViewIterator(TessolBrowserController* controller, TessolBrowserModel* model);
    ~BRDetailViewIterator() override;

    IVXQtCoreViewIterator* viewIterator() { return &mAdapter; }
    TessolBrowserController* controller() const { return mController; }
    bool iteratingSelection() const { return mIteratingSelection; }
    // 1 after construction, a reset or a forward step; 0 after a backward one.
    int32_t direction() const { return mDirection; }

    // ---- Questions (GUI thread, no lock) ---------------------------------
    // The entry at the current index; empty when the index is outside the list.
    VXExploreKey currentKey() const;
    bool hasCurrent() const;
    // Entries of the list, containers included.
    int32_t count() const;
    int32_t photoCount() const;
    // 1-based place of the current photo among the photos of the list; the
    // photo count when it is not there.
    int32_t currentPosition() const;
    bool hasNext() const;
    bool hasPrevious() const;
    bool canStep() const { return true; }

    // ---- Steps and changes (GUI thread) -----------------------------------
    // The new current key (also written to out when given).
    VXExploreKey next(VXExploreKey* out, bool emitSignal);
    VXExploreKey previous(VXExploreKey* out, bool emitSignal);
    // Rebuilds the list for a new location or activation.
    void reset(bool emitSignal);
    // Makes the key current; false (and no current photo) when the list
    // does not hold it. The grid selection is not touched.
    bool setCurrentKey(const VXExploreKey& key, bool emitSignal);
    // The user takes the shown photo out of what is walked.
    void deselectCurrent();
    // A file operation removed the photo (no signal).
    void removeKey(const VXExploreKey& key);
    // A file operation gave the photo a new key.
    void replaceKey(const VXExploreKey& oldKey, const VXExploreKey& newKey);
    void clear();

    // ---- Neighbours (any thread, read lock) --------------------------------
    // Up to n photos after (before) start, nearest first, never wrapping.
    // An empty start stands for the current photo; a start not in the list
    // makes nextKeys begin at the first entry and previousKeys find nothing.
    QList<VXExploreKey> nextKeys(int32_t n, const VXExploreKey& start) const;
    QList<VXExploreKey> previousKeys(int32_t n, const VXExploreKey& start) const;
    VXExploreKey nextKeyAfter(const VXExploreKey& key) const;
    VXExploreKey previousKeyBefore(const VXExploreKey& key) const;

    // ---- Other names of the same operations (see the note above) ----------
    VXExploreKey nextKey(const VXExploreKey& key) const { return nextKeyAfter(key); }
    VXExploreKey previousKey(const VXExploreKey& key) const { return previousKeyBefore(key); }

signals:
    // The current photo changed (the key may be empty).
    void imageChanged(const VXExploreKey& key);
    // Nothing is left to show.
    void emptySelection();

public slots:
    void onSelectionChanged();

private:
    // What a forward step decided: the key, whether it signals (a wrap
    // over a selection without photos does not) and whether the grid
    // selection follows (only over the whole grid, decided at the step).
    struct Step {
        VXExploreKey key;
        bool moved = false;
        bool follow = false;
    };
    // The grid's own selection change (not one the iterator made).
    void onGridSelectionChanged();
    // The forward step under the caller's write lock; the caller finishes
    // it with finishStep once the lock is released.
    Step stepForwardLocked();
    void finishStep(const Step& step, bool emitSignal);
    // Selects the key alone in the grid when walking the whole grid.
    void followInGrid(const VXExploreKey& key);
    // The parts that run under the caller's lock.
    bool isPhoto(const VXExploreKey& key) const;
    int32_t firstPhotoIndexFrom(int32_t start) const;
    int32_t lastPhotoIndexUpTo(int32_t start) const;
    int32_t photoCountLocked() const;
    void setIndex(int32_t index);
    VXExploreKey keyAtIndex() const;
    QList<VXExploreKey> nextKeysLocked(int32_t n, const VXExploreKey& start) const;
    QList<VXExploreKey> previousKeysLocked(int32_t n, const VXExploreKey& start) const;
    // The grid's location (empty when the grid has none).
    VXExploreKey gridLocationKey() const;
    // The grid's current item (its most-selected key).
    VXExploreKey gridCurrentItemKey() const;

    TessolBrowserController* mController; // not owned
    TessolBrowserModel* mModel;           // not owned
    bool mIteratingSelection = false;
    int32_t mIndex = -1;
    VXExploreKey mCurrentKey;
    QList<VXExploreKey> mKeys;
    ViewIteratorAdapter mAdapter;
    int32_t mDirection = 1;
    mutable QReadWriteLock mLock; // non-recursive
    VXExploreKey mLocationKey;
    // Set while the iterator itself changes the grid selection, so that the
    // change does not come back into it.
    bool mFollowing = false;
};
