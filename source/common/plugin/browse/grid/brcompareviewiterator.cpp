/*
 * Each step works in two halves: a const find method computes a list of changes from the selection
 * and the callbacks, then applyAndNotify carries the list out and reports it. An empty list means
 * that nothing is touched, no callback runs and the step answers false. Row steps and the repair
 * of an unselectable current photo end in selectBrowseItem, so they take the same path. The
 * selection controller holds the state; nothing is cached here between calls.
 */
#include "brcompareviewiterator.h"

#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolBrowserController.h"

BRCompareViewIterator::BRCompareViewIterator(TessolBrowserController* selection,
                                             BRCompareViewIteratorCallbacks* callbacks)
    : mSelection(selection), mCallbacks(callbacks) {
    if (!mSelection) VXLogEvent(kVXErrInternal, "brcompareviewiterator.qt", __LINE__);
    // The check can already change the selection and call selectionChanged, so the callbacks
    // record has to be usable when the iterator is constructed.
    if (!ensureValidSelection() && mSelection)
        VXLogEvent(kVXErrNoWorker, "brcompareviewiterator.qt", __LINE__);
}

bool BRCompareViewIterator::selectable(const VXExploreKey& key) const {
    if (!key.isValid()) return false;
    // Without a test every key can be landed on.
    return !mCallbacks || !mCallbacks->isSelectable || mCallbacks->isSelectable(key);
}

QList<VXExploreKey> BRCompareViewIterator::ordered() const {
    if (mCallbacks && mCallbacks->orderedKeys) return mCallbacks->orderedKeys();
    return mSelection ? mSelection->sortedSelectionKeys() : QList<VXExploreKey>();
}

QList<VXExploreKey> BRCompareViewIterator::all() const {
    QList<VXExploreKey> keys;
    if (mCallbacks && mCallbacks->allKeys) mCallbacks->allKeys(keys);
    return keys;
}

// Each stage runs only if the current photo is still unselectable after the one before. The key
// found is copied out and applied after the loops, so the selection does not change while its keys
// are being walked.
bool BRCompareViewIterator::ensureValidSelection() {
    if (!mSelection) return false;
    if (!selectable(mSelection->mostSelectedKey())) selectNextBrowseItem();
    if (!selectable(mSelection->mostSelectedKey())) {
        VXExploreKey found;
        for (const VXExploreKey& key : mSelection->selectionKeys()) {
            if (selectable(key)) {
                found = key;
                break;
            }
        }
        if (!found.isValid()) {
            for (const VXExploreKey& key : all()) {
                if (selectable(key)) {
                    found = key;
                    break;
                }
            }
        }
        if (found.isValid()) selectBrowseItem(found, false, 1);
    }
    return selectable(mSelection->mostSelectedKey());
}

QList<BRCompareViewIterator::Change> BRCompareViewIterator::findStep(int direction) const {
    QList<Change> changes;
    if (!mSelection) return changes;
    const VXExploreKey current = mSelection->mostSelectedKey();
    const QList<VXExploreKey> compared = ordered();
    if (compared.size() > 1) {
        // Among the compared photos, round and round.
        const int n = int(compared.size());
        int i = int(compared.indexOf(current));
        // A current photo missing from the list starts just outside it: the first step forward
        // lands on 0, the first step back on n - 1.
        if (i < 0) i = direction > 0 ? -1 : n;
        for (int step = 1; step <= n; ++step) {
            // The remainder of a negative number is negative in C++, hence the added n. With n = 3
            // and i = 0, a step back gives -1, then 2, the last photo. Step n comes back to the
            // current photo, which is skipped, so the list stays empty when no other photo is
            // selectable.
            const VXExploreKey& key = compared.at(((i + direction * step) % n + n) % n);
            if (key != current && selectable(key)) {
                changes.append({key, true});
                break;
            }
        }
        return changes;
    }
    // One photo compared: the next one of the source takes its place; the
    // walk stops at the source's ends.
    const QList<VXExploreKey> keys = all();
    const int n = int(keys.size());
    const int i = int(keys.indexOf(current));
    // A current photo missing from the source starts the walk at the first key going forward or at
    // the last going back. With an empty source the loop body never runs.
    for (int j = i < 0 ? (direction > 0 ? 0 : n - 1) : i + direction; j >= 0 && j < n; j += direction) {
        if (keys.at(j) != current && selectable(keys.at(j))) {
            changes.append({keys.at(j), true});
            // Without a valid current key there is nothing to replace, so the found key is only
            // added.
            if (current.isValid()) changes.append({current, false});
            break;
        }
    }
    return changes;
}

QList<BRCompareViewIterator::Change> BRCompareViewIterator::findSelect(const VXExploreKey& key) const {
    if (!mSelection || !key.isValid()) return {};
    // Both conditions must hold to skip the change: a photo that is selected but not the most
    // selected one still yields a change, which makes it current.
    if (key == mSelection->mostSelectedKey() && mSelection->isSelected(key)) return {};
    return {{key, true}};
}

QList<BRCompareViewIterator::Change> BRCompareViewIterator::findDeselect(const VXExploreKey& key) const {
    if (!mSelection || !key.isValid() || !mSelection->isSelected(key)) return {};
    return {{key, false}};
}

// Uses mSelection unchecked; the public steps test it before they get here.
void BRCompareViewIterator::apply(const QList<Change>& changes) {
    for (const Change& change : changes)
        if (change.select) mSelection->selectBrowseItem(change.key, true, 1);
    for (const Change& change : changes)
        if (!change.select) mSelection->deselectBrowseItem(change.key, true);
}

bool BRCompareViewIterator::applyAndNotify(const QList<Change>& changes) {
    if (changes.isEmpty()) return false;
    apply(changes);
    // Called once after the whole list, so replacing a single photo, which is one select and one
    // deselect, reports only the finished selection.
    if (mCallbacks && mCallbacks->selectionChanged) mCallbacks->selectionChanged();
    return true;
}

bool BRCompareViewIterator::selectNextBrowseItem() {
    if (!mSelection) return false;
    return applyAndNotify(findNext());
}

bool BRCompareViewIterator::selectPreviousBrowseItem() {
    if (!mSelection) return false;
    return applyAndNotify(findPrevious());
}

bool BRCompareViewIterator::selectBrowseItem(const VXExploreKey& key, bool notify, int32_t state) {
    (void)notify;
    (void)state;
    if (!mSelection || !key.isValid()) return false;
    return applyAndNotify(findSelect(key));
}

bool BRCompareViewIterator::deselectBrowseItem(const VXExploreKey& key, bool notify) {
    (void)notify;
    // This guard covers direct requests only. The replacement in findStep deselects through
    // applyAndNotify instead, after the new photo has been selected.
    if (!mSelection || !key.isValid() || mSelection->selectionKeys().size() <= 1) return false;
    return applyAndNotify(findDeselect(key));
}

// Moves by counting selectable keys, not list places, and does not wrap. With 3 columns and the
// current photo at index 1, down lands on index 4; if index 2 is unselectable it is not counted
// and the step lands on 5. When fewer than a full row of selectable keys remains in that
// direction, the selection stays as it is.
bool BRCompareViewIterator::rowStep(int direction) {
    if (!mSelection) return false;
    const int columns = mCallbacks && mCallbacks->columnCount ? mCallbacks->columnCount() : 0;
    if (columns < 1) return false;
    const VXExploreKey current = mSelection->mostSelectedKey();
    const QList<VXExploreKey> keys = ordered();
    if (!current.isValid() || keys.isEmpty()) return false;
    const int i = int(keys.indexOf(current));
    // Down still works without a place in the list: counting then starts at index 0.
    if (direction < 0 && i < 0) return false;
    int counted = 0;
    for (int j = direction > 0 ? i + 1 : i - 1; j >= 0 && j < keys.size(); j += direction) {
        if (!selectable(keys.at(j))) continue;
        if (++counted == columns) return selectBrowseItem(keys.at(j), false, 1);
    }
    return false;
}

bool BRCompareViewIterator::selectUpBrowseItem() {
    return rowStep(-1);
}

bool BRCompareViewIterator::selectDownBrowseItem() {
    return rowStep(1);
}
