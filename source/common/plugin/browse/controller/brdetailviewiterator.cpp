/*
 * Tracks the detail view's place in a key list by two values, mIndex and mCurrentKey. They can
 * part when the list changes: the key then tells which photo was shown, the index where it stood.
 * A grid selection change enters through onGridSelectionChanged, which first rebuilds the list and
 * then sets the current key. A forward step works out its result under the write lock as a Step,
 * and finishStep updates the grid and signals once the lock is released. The index routines and
 * the functions ending in Locked take no lock themselves, because mLock is not recursive.
 */
#include "brdetailviewiterator.h"

#include <QReadLocker>
#include <QWriteLocker>

#include "brgridcontrollerbase.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

// =====================================================================================
// The core library's view of the iterator
// =====================================================================================

VXExploreKey BRDetailViewIterator::ViewIteratorAdapter::currentKey() {
    // The iterator's own currentKey reads without the lock, so the adapter locks here and goes to
    // keyAtIndex directly.
    QReadLocker lock(&mOwner->mLock);
    return mOwner->keyAtIndex();
}

QList<VXExploreKey> BRDetailViewIterator::ViewIteratorAdapter::nextKeys(int count,
                                                                        const VXExploreKey& start) {
    // Calls nextKeysLocked, not nextKeys, which would take the non-recursive lock a second time.
    QReadLocker lock(&mOwner->mLock);
    return mOwner->nextKeysLocked(count, start);
}

QList<VXExploreKey> BRDetailViewIterator::ViewIteratorAdapter::previousKeys(int count,
                                                                            const VXExploreKey& start) {
    QReadLocker lock(&mOwner->mLock);
    return mOwner->previousKeysLocked(count, start);
}

VXQtPath BRDetailViewIterator::ViewIteratorAdapter::objectPath(const VXExploreKey& key) {
    // The lock is held across the model call, so a change to the iterator waits until the path is
    // found.
    QReadLocker lock(&mOwner->mLock);
    return mOwner->mModel ? mOwner->mModel->getObjectPathByID(key) : VXQtPath();
}

int BRDetailViewIterator::ViewIteratorAdapter::direction() {
    QReadLocker lock(&mOwner->mLock);
    return mOwner->mDirection;
}

// =====================================================================================
// Construction
// =====================================================================================

BRDetailViewIterator::BRDetailViewIterator(TessolBrowserController* controller, TessolBrowserModel* model)
    : QObject(nullptr), mController(controller), mModel(model), mAdapter(this) {
    // With this as the context object, Qt drops the connection when either side is destroyed. On
    // one thread the handler runs inside the controller's signal, which is what mFollowing relies
    // on.
    if (mController)
        connect(mController, &TessolBrowserController::browseItemSelectionChanged, this,
                &BRDetailViewIterator::onGridSelectionChanged);
}

BRDetailViewIterator::~BRDetailViewIterator() = default;

// The order matters: onSelectionChanged rebuilds mKeys, and setCurrentKey can find a newly picked
// key only in the rebuilt list. mostSelectedKey is read last because a step inside
// onSelectionChanged may have changed the grid selection.
void BRDetailViewIterator::onGridSelectionChanged() {
    if (mFollowing || !mController) return;
    onSelectionChanged();
    setCurrentKey(mController->mostSelectedKey(), false);
}

// =====================================================================================
// Index routines (under the caller's lock)
// =====================================================================================

bool BRDetailViewIterator::isPhoto(const VXExploreKey& key) const {
    // Without a model each key counts as a photo. Neighbour lookups reach this from other threads,
    // so isContainer is called there too.
    return !mModel || !mModel->isContainer(key);
}

// Returns the first photo at or after start, or -1. A start equal to the size finds nothing, which
// is how nextKeysLocked ends; a start beyond the size or below 0 searches from 0. With three
// entries, start 3 gives -1 but start 4 begins at entry 0.
int32_t BRDetailViewIterator::firstPhotoIndexFrom(int32_t start) const {
    const int32_t size = int32_t(mKeys.size());
    if (size == 0) return -1;
    if (start > size || start < 0) start = 0;
    for (int32_t i = start; i < size; ++i)
        if (isPhoto(mKeys[i])) return i;
    return -1;
}

// Returns the last photo at or before start, or -1. A start past the end is cut to the last entry,
// so callers may pass the size itself; a negative start skips the loop.
int32_t BRDetailViewIterator::lastPhotoIndexUpTo(int32_t start) const {
    const int32_t size = int32_t(mKeys.size());
    if (size == 0) return -1;
    if (start >= size) start = size - 1;
    for (int32_t i = start; i >= 0; --i)
        if (isPhoto(mKeys[i])) return i;
    return -1;
}

int32_t BRDetailViewIterator::photoCountLocked() const {
    int32_t n = 0;
    for (const VXExploreKey& key : mKeys)
        if (isPhoto(key)) ++n;
    return n;
}

// Moves index and key together. The index is stored as given, even outside the list, and the key
// is then empty. Where the old key must survive, as in onSelectionChanged, mIndex is changed
// directly instead.
void BRDetailViewIterator::setIndex(int32_t index) {
    mIndex = index;
    mCurrentKey = index >= 0 && index < int32_t(mKeys.size()) ? mKeys[index] : VXExploreKey();
}

// Reads the list, not mCurrentKey: after removeKey has taken the shown photo, this can give the
// photo now at its place while mCurrentKey still names the removed one.
VXExploreKey BRDetailViewIterator::keyAtIndex() const {
    return mIndex >= 0 && mIndex < int32_t(mKeys.size()) ? mKeys[mIndex] : VXExploreKey();
}

// qobject_cast yields null for a null controller and for one of another class, so both give an
// empty key.
VXExploreKey BRDetailViewIterator::gridLocationKey() const {
    auto* grid = qobject_cast<BRGridControllerBase*>(mController);
    return grid ? grid->locationKey() : VXExploreKey();
}

VXExploreKey BRDetailViewIterator::gridCurrentItemKey() const {
    return mController ? mController->mostSelectedKey() : VXExploreKey();
}

// =====================================================================================
// Questions
// =====================================================================================

VXExploreKey BRDetailViewIterator::currentKey() const {
    return keyAtIndex();
}

bool BRDetailViewIterator::hasCurrent() const {
    return !mKeys.isEmpty() && mIndex != -1;
}

int32_t BRDetailViewIterator::count() const {
    return int32_t(mKeys.size());
}

int32_t BRDetailViewIterator::photoCount() const {
    return photoCountLocked();
}

// Containers are skipped in the count: in folder, A, B with B current the result is 2.
int32_t BRDetailViewIterator::currentPosition() const {
    int32_t n = 0;
    for (const VXExploreKey& key : mKeys) {
        if (!isPhoto(key)) continue;
        ++n;
        if (key == mCurrentKey) return n;
    }
    return n;
}

// Folders after the last photo do not count: in A, B, folder with the index on B, a whole-grid
// walk has no next. Over a selection the answer is yes at any index, because the walk wraps.
bool BRDetailViewIterator::hasNext() const {
    return mIndex < lastPhotoIndexUpTo(int32_t(mKeys.size()) - 1) || mIteratingSelection;
}

bool BRDetailViewIterator::hasPrevious() const {
    return mIndex != firstPhotoIndexFrom(0) || mIteratingSelection;
}

// =====================================================================================
// Steps
// =====================================================================================

BRDetailViewIterator::Step BRDetailViewIterator::stepForwardLocked() {
    mDirection = 1;
    const int32_t size = int32_t(mKeys.size());
    // An index of -1 works here too: the search then begins at entry 0.
    if (mIndex < lastPhotoIndexUpTo(size - 1)) {
        setIndex(firstPhotoIndexFrom(mIndex + 1));
    } else {
        // On the last photo a selection wraps to its first one. The whole grid keeps its index,
        // and the step still counts as moved, so the same key is selected and signalled again.
        if (mIteratingSelection) {
            const int32_t first = firstPhotoIndexFrom(0);
            if (first == -1) return {}; // nothing to wrap to
            setIndex(first);
        }
        // removeKey can leave the index past the end: index 3 in a list cut to three entries comes
        // back to the last photo.
        if (mIndex >= size) setIndex(lastPhotoIndexUpTo(size));
    }
    // The index may have been left on an entry that is gone or a container
    // (the last photo left the list): the current key follows the index, so
    // a step never answers a photo that left, nor a folder.
    if (mIndex >= 0 && mIndex < size && !isPhoto(mKeys[mIndex]))
        setIndex(lastPhotoIndexUpTo(mIndex));
    else
        setIndex(mIndex);
    // follow is fixed now because callers may switch mIteratingSelection before they reach
    // finishStep.
    return {mCurrentKey, true, !mIteratingSelection};
}

// Must run without mLock, since listeners may call the locking functions. The grid is updated
// before the signal, so a listener finds it already on the new photo.
void BRDetailViewIterator::finishStep(const Step& step, bool emitSignal) {
    if (!step.moved) return;
    if (step.follow) followInGrid(step.key);
    if (emitSignal) emit imageChanged(step.key);
}

void BRDetailViewIterator::followInGrid(const VXExploreKey& key) {
    if (!mController) return;
    // The grid tells everyone of its new selection; the iterator already
    // knows it.
    mFollowing = true;
    mController->clearSelectedBrowseItems(false);
    if (key.isValid()) mController->selectBrowseItem(key, true, 1);
    mFollowing = false;
}

VXExploreKey BRDetailViewIterator::next(VXExploreKey* out, bool emitSignal) {
    Step step;
    {
        QWriteLocker lock(&mLock);
        step = stepForwardLocked();
    }
    finishStep(step, emitSignal);
    // Written only after the grid and the listeners have run, so a listener cannot use it.
    if (out) *out = step.key;
    return step.key;
}

VXExploreKey BRDetailViewIterator::previous(VXExploreKey* out, bool emitSignal) {
    VXExploreKey key;
    bool follow = false;
    {
        QWriteLocker lock(&mLock);
        mDirection = 0;
        // In A, folder, B from index 2 the search starts at 1, skips the folder and lands on 0. On
        // the first photo a selection wraps to its last one, while the whole grid stays and only
        // refreshes the key.
        if (mIndex != firstPhotoIndexFrom(0))
            setIndex(lastPhotoIndexUpTo(mIndex - 1));
        else if (mIteratingSelection)
            setIndex(lastPhotoIndexUpTo(int32_t(mKeys.size()) - 1));
        else
            setIndex(mIndex);
        key = mCurrentKey;
        follow = !mIteratingSelection;
    }
    if (follow) followInGrid(key);
    if (emitSignal) emit imageChanged(key);
    if (out) *out = key;
    return key;
}

void BRDetailViewIterator::reset(bool emitSignal) {
    Step step;
    VXExploreKey current;
    {
        QWriteLocker lock(&mLock);
        // onSelectionChanged later compares this with the grid's location to tell a photo that
        // left the list from a change of location.
        mLocationKey = gridLocationKey();
        mDirection = 1;
        mCurrentKey = VXExploreKey();
        if (mController && mController->browserSelectionCount() > 1) {
            mIteratingSelection = true;
            mKeys = mController->sortedSelectionKeys();
            VXExploreKey key = gridCurrentItemKey();
            // The current item may be a folder, so a step finds a photo in its stead. The
            // finishStep below signals that step even when emitSignal is false.
            if (key.isValid() && !isPhoto(key)) {
                step = stepForwardLocked();
                key = step.key;
            }
            const int32_t at = key.isValid() ? int32_t(mKeys.indexOf(key)) : -1;
            // Not in the walk: its first photo (the first entry may be a folder).
            setIndex(at >= 0 ? at : firstPhotoIndexFrom(0));
        } else {
            mKeys = mController ? mController->sortedKeys() : QList<VXExploreKey>();
            QList<VXExploreKey> selected =
                mController ? mController->sortedSelectionKeys() : QList<VXExploreKey>();
            // Without a sorted selection, the plain selection serves as both the list and the
            // starting point.
            if (selected.isEmpty() && mController) selected = mKeys = mController->selectionKeys();
            if (selected.isEmpty()) {
                mIndex = -1;
                mKeys.clear();
                mIteratingSelection = false;
                emitSignal = false;
            } else {
                const int32_t at = int32_t(mKeys.indexOf(selected.first()));
                if (at >= 0) setIndex(at);
            }
        }
        current = mCurrentKey;
    }
    finishStep(step, true);
    if (emitSignal) emit imageChanged(current);
}

void BRDetailViewIterator::onSelectionChanged() {
    if (!mController) return;
    QWriteLocker lock(&mLock);
    const int32_t n = mController->browserSelectionCount();
    // Set before any step below, because stepForwardLocked reads it to decide on wrapping and
    // following.
    mIteratingSelection = n > 1;
    Step wrapped; // a step over the old walk, signalled first
    bool checkCurrent = true;
    if (n > 1) {
        const QList<VXExploreKey> selected = mController->selectionKeys();
        // A selection that shares no key with the old walk is a new one: list, index and key are
        // emptied, and the check of the current key further down is then skipped.
        bool overlap = false;
        for (const VXExploreKey& key : mKeys)
            if (selected.contains(key)) {
                overlap = true;
                break;
            }
        if (overlap) {
            const QList<VXExploreKey> sorted = mController->sortedSelectionKeys();
            if (sorted.size() > 1) {
                mKeys = sorted;
                mIteratingSelection = true;
            } else {
                const QList<VXExploreKey> grid = mController->sortedKeys();
                // Steps before mKeys and mIteratingSelection change, so it wraps over the old walk
                // and leaves the grid selection alone. The key it finds is looked up in the new
                // list below.
                if (!grid.contains(mCurrentKey)) wrapped = stepForwardLocked();
                mIteratingSelection = false;
                mKeys = grid;
            }
        } else {
            mCurrentKey = VXExploreKey();
            mIndex = -1;
            mKeys.clear();
        }
    } else {
        mKeys = mController->sortedKeys();
        mIteratingSelection = false;
        // The photo is found again by key, as its index may differ in the rebuilt list.
        const int32_t at = mCurrentKey.isValid() ? int32_t(mKeys.indexOf(mCurrentKey)) : -1;
        const VXExploreKey picked = n == 1 ? mController->mostSelectedKey() : VXExploreKey();
        if (at >= 0)
            mIndex = at;
        else if (picked.isValid() && mKeys.contains(picked))
            // A photo picked in the grid: it becomes the current one (the
            // caller sets it); nothing steps on from the old one.
            checkCurrent = false;
        else
            // Another location: index and key wait for the next reset.
            checkCurrent = mLocationKey == gridLocationKey();
    }

    // With A, B, C and B shown at index 1, losing B leaves A, C: the index drops to 0 and the
    // forward step lands on C. If C was shown and lost, the index drops from 2 to 1, so a
    // whole-grid walk stays on B and a selection wraps to A.
    if (checkCurrent && mCurrentKey.isValid()) {
        const int32_t at = int32_t(mKeys.indexOf(mCurrentKey));
        if (at >= 0) {
            mIndex = at;
        } else {
            // The shown photo left the list: the one that took its place.
            mIndex -= 1;
            if (photoCountLocked() == 0) {
                mCurrentKey = VXExploreKey();
                mIndex = -1;
                // Released by hand before any signal: a listener calling nextKeys on this thread
                // would otherwise wait for a lock the thread itself holds.
                lock.unlock();
                finishStep(wrapped, true);
                emit emptySelection();
                return;
            }
            const Step step = stepForwardLocked();
            lock.unlock();
            finishStep(wrapped, true);
            finishStep(step, true);
            return;
        }
    }
    lock.unlock();
    finishStep(wrapped, true);
}

bool BRDetailViewIterator::setCurrentKey(const VXExploreKey& key, bool emitSignal) {
    // Searching without the lock is possible because only the GUI thread, which runs this, changes
    // the list.
    int32_t found = -1;
    for (int32_t i = 0; i < int32_t(mKeys.size()); ++i)
        if (mKeys[i] == key) found = i; // the last match wins
    VXExploreKey current;
    {
        QWriteLocker lock(&mLock);
        if (found >= 0) {
            setIndex(found);
        } else {
            // A missing key clears index and key together, and imageChanged, if asked for, carries
            // an empty key.
            mIndex = -1;
            mCurrentKey = VXExploreKey();
        }
        current = mCurrentKey;
    }
    if (emitSignal) emit imageChanged(current);
    return found >= 0;
}

void BRDetailViewIterator::deselectCurrent() {
    const VXExploreKey key = currentKey();
    const int32_t photosBefore = photoCount();
    QWriteLocker lock(&mLock);
    // Over the whole grid, taking out the shown photo ends the walk. The lock goes first because
    // clear takes it again.
    if (!mIteratingSelection) {
        lock.unlock();
        if (mController) {
            mFollowing = true;
            mController->deselectBrowseItem(key, false);
            mFollowing = false;
        }
        clear();
        emit emptySelection();
        return;
    }
    mKeys.removeAll(key);
    Step step;
    bool empty = false;
    // removeAll has closed the gap, so one back and one forward reaches the photo that followed.
    // In A, B, C, taking out B gives index 0 and then C; taking out C gives index 1, which wraps
    // to A.
    if (photosBefore != 0) {
        mIndex -= 1;
        if (photoCountLocked() == 0) {
            // Nothing left to walk, wherever the photo stood.
            mCurrentKey = VXExploreKey();
            mIndex = -1;
            empty = true;
        } else {
            step = stepForwardLocked(); // the photo after its place, wrapping
        }
    }
    // A single remaining entry widens the walk to the whole grid, where the key has another place.
    // The step above keeps its follow value of false, so finishing it does not reselect in the
    // grid.
    if (mKeys.size() == 1 && mController) {
        mIteratingSelection = false;
        mKeys = mController->sortedKeys();
        mIndex = int32_t(mKeys.indexOf(mCurrentKey));
    }
    lock.unlock();
    if (mController) {
        // Keeps this deselection from coming back through onGridSelectionChanged, which would
        // rebuild the list just set.
        mFollowing = true;
        mController->deselectBrowseItem(key, false);
        mFollowing = false;
    }
    if (empty)
        emit emptySelection();
    else
        finishStep(step, true);
}

void BRDetailViewIterator::removeKey(const VXExploreKey& key) {
    QWriteLocker lock(&mLock);
    if (!key.isValid() || !mKeys.contains(key)) return;
    // Entries before the current one shift it down: the index stays on the
    // same photo. When the shown photo itself goes, the index stays at its
    // place (the photo that followed), which the next selection change
    // shows.
    int32_t before = 0;
    for (int32_t i = 0; i < mIndex && i < int32_t(mKeys.size()); ++i)
        if (mKeys[i] == key) ++before;
    mKeys.removeAll(key);
    // In A, B, C, D at C, removing A moves the index from 2 to 1, still C. Removing C keeps index
    // 2, now D, and mCurrentKey still names C: onSelectionChanged then misses it in the list and
    // steps to D.
    if (mCurrentKey != key) mIndex -= before;
    if (mKeys.size() == 1 && mController) {
        mIteratingSelection = false;
        // The grid may still show the removed photo until it hears of it.
        mKeys = mController->sortedKeys();
        mKeys.removeAll(key);
        mIndex = int32_t(mKeys.indexOf(mCurrentKey));
    }
}

// The index holds, as the new key takes the old one's place. Only the first match in the list is
// replaced, and nothing is signalled.
void BRDetailViewIterator::replaceKey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    if (!oldKey.isValid() || !newKey.isValid()) return;
    QWriteLocker lock(&mLock);
    if (mCurrentKey == oldKey) mCurrentKey = newKey;
    const int32_t at = int32_t(mKeys.indexOf(oldKey));
    if (at >= 0) mKeys[at] = newKey;
}

// Sends no signal and keeps the direction and the location key. The caller must not hold mLock.
void BRDetailViewIterator::clear() {
    QWriteLocker lock(&mLock);
    mIteratingSelection = false;
    mIndex = -1;
    mCurrentKey = VXExploreKey();
    mKeys.clear();
}

// =====================================================================================
// Neighbours
// =====================================================================================

QList<VXExploreKey> BRDetailViewIterator::nextKeysLocked(int32_t n, const VXExploreKey& start) const {
    QList<VXExploreKey> out;
    // Without a current index there are no neighbours, even for a start that is in the list.
    if (mIndex == -1) return out;
    int32_t at = start.isValid() ? int32_t(mKeys.indexOf(start)) : mIndex;
    // An index past the end (the last photos were removed) has nothing after it.
    if (at >= int32_t(mKeys.size())) return out;
    while (int32_t(out.size()) < n) {
        // In A, folder, B, C a start of A with n 2 gives B and C. After the last photo the search
        // returns -1 and the loop ends with fewer than n.
        at = firstPhotoIndexFrom(at + 1);
        if (at < 0) break;
        out.append(mKeys[at]);
    }
    return out;
}

QList<VXExploreKey> BRDetailViewIterator::previousKeysLocked(int32_t n, const VXExploreKey& start) const {
    QList<VXExploreKey> out;
    if (mIndex == -1) return out;
    int32_t at = start.isValid() ? int32_t(mKeys.indexOf(start)) : mIndex;
    // The index falls in each round, so a large n still ends. An index past the end is cut back to
    // the last entry, so the last photo counts as lying before it.
    while (int32_t(out.size()) < n && at > 0) {
        at = lastPhotoIndexUpTo(at - 1);
        if (at < 0) break;
        out.append(mKeys[at]);
    }
    return out;
}

QList<VXExploreKey> BRDetailViewIterator::nextKeys(int32_t n, const VXExploreKey& start) const {
    QReadLocker lock(&mLock);
    return nextKeysLocked(n, start);
}

QList<VXExploreKey> BRDetailViewIterator::previousKeys(int32_t n, const VXExploreKey& start) const {
    QReadLocker lock(&mLock);
    return previousKeysLocked(n, start);
}

// Takes no lock here, since nextKeys already does; an empty result means no photo follows.
VXExploreKey BRDetailViewIterator::nextKeyAfter(const VXExploreKey& key) const {
    const QList<VXExploreKey> keys = nextKeys(1, key);
    return keys.isEmpty() ? VXExploreKey() : keys.first();
}

VXExploreKey BRDetailViewIterator::previousKeyBefore(const VXExploreKey& key) const {
    const QList<VXExploreKey> keys = previousKeys(1, key);
    return keys.isEmpty() ? VXExploreKey() : keys.first();
}

#include "moc_brdetailviewiterator.cpp"
