// The folders pane's selection: finding rows for paths and catalog
// identifiers, making a row current, the marker under the other sources,
// and keeping the selection across rebuilds, removals and renames.
#include <QDir>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>

#include "brcontroller.h"
#include "brfoldersmultisynchselectionmodel.h"
#include "brfolderspane.h"
#include "brfolderspanelog.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanetreeview.h"
#include "sxsourcesmodel.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXBookmarkManager.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {
// "Inside" by whole components: equal, or the folder plus "/" (a text
// prefix would take "/a/bc" for a folder inside "/a/b").
bool pathWithin(const VXQtPath& path, const VXQtPath& folder) {
    // An empty side never matches, so a row without a path neither holds anything nor lies inside
    // anything.
    if (path.isEmpty() || folder.isEmpty()) return false;
    return SXSourcesModel::pathHolds(folder.toString(), path.toString());
}
// The place the pane falls back to when the selection has nowhere else to go: an offline source
// clicked, or no usable row left after a rebuild or a removal.
VXQtPath picturesFolder() {
    return VXQtPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), true);
}
} // namespace

// Reads the selection, not the tree's current index; the two can differ, and
// onNodeAboutToBeDeleted asks for both. Without a selection model or a selected row the result is
// invalid.
QModelIndex BRFoldersPane::currentSelectedIndex() const {
    QItemSelectionModel* sel = mTree->selectionModel();
    if (!sel) return QModelIndex();
    const QModelIndexList rows = sel->selectedRows(0);
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

VXQtPath BRFoldersPane::selectedPath() const {
    const QModelIndex i = currentSelectedIndex();
    const VXQtPath path = (i.isValid() && mModel) ? mModel->filePath(i) : VXQtPath();
    BRFP_TRACE(3, QStringLiteral("BRFoldersPane::selectedPath : ") + path.toString());
    return path;
}

// Two sources can hold the same path, so the hint decides first and the length second. With
// sources "/a" and "/a/b" and the path "/a/b/c", the lengths 2 and 4 make "/a/b" win; a hint that
// lies under the "/a" source returns "/a" as soon as the loop meets it. Invalid when no source
// holds the path.
QModelIndex BRFoldersPane::getSourceIndexGivenPath(const VXQtPath& path, const QModelIndex& hintIn) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModel::getSourceIndexGivenPath"));
    if (path.isEmpty() || !mModel) return QModelIndex();
    // An invalid hint does not mean "no preference": the selected row takes its place, so the
    // answer can change with the selection.
    const QModelIndex hint = hintIn.isValid() ? hintIn : currentSelectedIndex();
    QModelIndex best;
    int bestLength = -1;
    for (const QModelIndex& source : mModel->topLevelIndexes()) {
        const VXQtPath sourcePath = mModel->filePath(source);
        if (!pathWithin(path, sourcePath)) continue;
        if (hint.isValid() && mModel->isSameOrAncestor(source, hint)) {
            BRFP_TRACE(3, QStringLiteral("Found Source as ancestor: ") + sourcePath.toString());
            return source;
        }
        if (sourcePath.toString().size() > bestLength) {
            best = source;
            bestLength = sourcePath.toString().size();
        }
    }
    return best;
}

// Turns the key into a folder path and then chooses as getSourceIndexGivenPath does: a source
// holding the hint at once, otherwise the one with the longest path.
QModelIndex BRFoldersPane::getSourceIndexGivenKey(const QString& keyText, const QModelIndex& hintIn) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModel::getSourceIndexGivenPath"));
    if (keyText.isEmpty() || !mModel || !mExploreService) return QModelIndex();
    VXQtPath wanted;
    VXExploreKey key;
    // For an unknown key, or one that is no folder, the wanted path stays empty. No source can
    // then match by path, and only a source with a key of its own that holds the hint is returned.
    if (mExploreService->keyForGuid(keyText, &key) == kVXNoErr && key.isValid() &&
        key.itemType() == kVXExploreItemFolder)
        mExploreService->pathFromKey(key, &wanted);
    const QModelIndex hint = hintIn.isValid() ? hintIn : currentSelectedIndex();
    QModelIndex best;
    int bestLength = -1;
    for (const QModelIndex& source : mModel->topLevelIndexes()) {
        const QString sourceKey = mModel->keyText(source);
        const VXQtPath sourcePath = mModel->filePath(source);
        if ((wanted.isEmpty() || sourcePath.isEmpty()) && !sourceKey.isEmpty()) {
            // Cloud-sync devices have no path; the stand-in service knows
            // none, so only the hint can name one.
            if (hint.isValid() && mModel->isSameOrAncestor(source, hint)) return source;
            continue;
        }
        if (!pathWithin(wanted, sourcePath)) continue;
        if (hint.isValid() && mModel->isSameOrAncestor(source, hint)) return source;
        if (sourcePath.toString().size() > bestLength) {
            best = source;
            bestLength = sourcePath.toString().size();
        }
    }
    return best;
}

// An invalid row gives a default source, which the callers test with isEmpty(). A row without a
// node still gives its path and key but type 0, and callers that need a typed source test for
// that.
BRPhotoSource BRFoldersPane::sourceOf(const QModelIndex& sourceRow) const {
    if (!mModel || !sourceRow.isValid()) return BRPhotoSource();
    BRFoldersPaneModelNode* node = mModel->nodeFromIndex(sourceRow);
    return BRPhotoSource(mModel->filePath(sourceRow), node ? BRPhotoSource::typeForNodeType(node->type()) : 0,
                         mModel->keyText(sourceRow));
}

BRPhotoSource BRFoldersPane::getSourcePathGivenKey(const QString& keyText, const QModelIndex& hint) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModel::getSourcePathGivenKey"));
    // Unlike getSourceGivenPath, this does not fall back on the selected row: without a hint there
    // is no answer.
    if (!hint.isValid()) return BRPhotoSource();
    return sourceOf(getSourceIndexGivenKey(keyText, hint));
}

BRPhotoSource BRFoldersPane::getSourceGivenPath(const VXQtPath& path, const QModelIndex& hint) const {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPaneModel::getSourceIndexGivenPath"));
    if (!mModel) return BRPhotoSource();
    return sourceOf(getSourceIndexGivenPath(path, hint));
}

// Returns the deepest row reached on the way to the path, which may be a folder above it; a caller
// that needs the exact folder must compare the paths itself. Invalid only when the path is empty,
// there is no model, or no source holds the path. The search is not free of effects: it calls
// nodeSelected on the rows it passes and, with expand, opens them.
QModelIndex BRFoldersPane::findIndexForPath(const VXQtPath& path, bool expand, const QModelIndex& source,
                                            bool onlyThroughExpanded) {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPane::findIndexForPath : ") + path.toString());
    if (path.isEmpty() || !mModel) return QModelIndex();
    QModelIndex current = source.isValid() ? source : getSourceIndexGivenPath(path, QModelIndex());
    if (!current.isValid()) {
        BRFP_TRACE(1, QStringLiteral("No source for path : ") + path.toString());
        return QModelIndex();
    }
    const QString wanted = QDir::cleanPath(path.toString());
    // A source handed in by the caller has not been matched against the path yet, and a walk from
    // the wrong source could only end at an unrelated row.
    if (!pathWithin(path, mModel->filePath(current))) return QModelIndex();
    mModel->nodeSelected(current);
    // Both sides go through cleanPath, so "/a/b/" and "/a/b" count as the same folder.
    if (QDir::cleanPath(mModel->filePath(current).toString()) == wanted) return current;
    // Has to come before the walk: with onlyThroughExpanded, walkTowards tests the starting row
    // first and would stop there if it were closed.
    if (expand) mTree->expand(current);
    return walkTowards(
        current, expand, onlyThroughExpanded,
        [&](const QModelIndex& child) {
            const VXQtPath childPath = mModel->filePath(child);
            return !childPath.isEmpty() && pathWithin(path, childPath);
        },
        [&](const QModelIndex& row) { return QDir::cleanPath(mModel->filePath(row).toString()) == wanted; });
}

// The descent shared by the path and key searches: leadsThere picks the child to enter, isWanted
// ends the walk. From "/a" towards "/a/b/c" it enters "/a/b", then "/a/b/c", and stops. If "/a/b"
// has no such child, "/a/b" is returned, so the result is never worse than the row it started
// from.
QModelIndex BRFoldersPane::walkTowards(QModelIndex current, bool expand, bool onlyThroughExpanded,
                                       const std::function<bool(const QModelIndex&)>& leadsThere,
                                       const std::function<bool(const QModelIndex&)>& isWanted) {
    // With onlyThroughExpanded the first closed row ends the walk and is itself the result.
    while (!onlyThroughExpanded || mTree->isExpanded(current)) {
        // Children come from the catalog at once, so the walk need not wait
        // for a scan.
        if (BRFoldersPaneModelNode* node = mModel->nodeFromIndex(current))
            if (node->childCount() == 0) node->loadChildFolders();
        const int rows = mModel->rowCount(current);
        if (rows == 0) break;
        QModelIndex next;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex child = mModel->index(r, 0, current);
            if (!child.isValid()) break;
            // The first child that leads there is taken and the walk does not come back to try its
            // siblings, so leadsThere must hold for one branch only.
            if (leadsThere(child)) {
                next = child;
                break;
            }
        }
        if (!next.isValid()) break;
        current = next;
        mModel->nodeSelected(current);
        const bool found = isWanted(current);
        // Only the rows above the target are opened; whether the wanted row itself opens is left
        // to the caller, as in expandToPath.
        if (expand && !found) mTree->expand(current);
        if (found) break;
    }
    return current;
}

// True when the wanted folder is the candidate or lies below it, judged by their catalog paths. A
// failed read, a missing item or anything that is not a folder counts as not within, so the walk
// simply does not enter that child.
bool BRFoldersPane::isKeyWithin(const QString& wanted, const QString& candidate) const {
    if (!mExploreService || wanted.isEmpty() || candidate.isEmpty()) return false;
    VXRefOwner<VXExploreBaseItem> a, b;
    // Their types and paths: a folder's whole item would list (and sort)
    // its photos, thousands in a large folder.
    const uint32_t flags = 64 | kVXExploreReadWithoutChildren;
    if (mExploreService->readCopy(wanted, flags, a.out()) != kVXNoErr || !a) return false;
    if (mExploreService->readCopy(candidate, flags, b.out()) != kVXNoErr || !b) return false;
    if (a->type() != kVXExploreItemFolder || b->type() != kVXExploreItemFolder) return false;
    return pathWithin(a->path(), b->path());
}

// The key counterpart of findIndexForPath, with the same "deepest row reached" result. A source
// passed in is taken as it is, without a check that it holds the key; if nothing below it leads
// there, that source row comes back.
QModelIndex BRFoldersPane::findIndexForKey(const QString& keyText, bool expand, const QModelIndex& source,
                                           bool onlyThroughExpanded) {
    BRFP_TRACE(3, QStringLiteral("BRFoldersPane::findIndexForPath : ") + keyText);
    if (keyText.isEmpty() || !mModel) return QModelIndex();
    QModelIndex current = source.isValid() ? source : getSourceIndexGivenKey(keyText, QModelIndex());
    if (!current.isValid()) {
        BRFP_TRACE(1, QStringLiteral("No source for path : ") + keyText);
        return QModelIndex();
    }
    mModel->nodeSelected(current);
    if (mModel->keyText(current) == keyText) return current;
    if (expand) mTree->expand(current);
    return walkTowards(
        current, expand, onlyThroughExpanded,
        [&](const QModelIndex& child) {
            const QString childKey = mModel->keyText(child);
            // The plain text comparison stands first because isKeyWithin reads two items from the
            // catalog for each child it is asked about.
            return !childKey.isEmpty() && (childKey == keyText || isKeyWithin(keyText, childKey));
        },
        [&](const QModelIndex& row) { return mModel->keyText(row) == keyText; });
}

// Looks only at the source row, not at the folders between it and the path. Callers pass the
// answer on as the expand argument, so a source the user has closed is not opened by a search.
bool BRFoldersPane::isTopNodeExpandedForPath(const VXQtPath& path) const {
    if (path.isEmpty()) return false;
    const QModelIndex source = getSourceIndexGivenPath(path, QModelIndex());
    if (!source.isValid()) {
        BRFP_TRACE(1, QStringLiteral("BRFoldersPane::isTopNodeExpandedForPath - no source for path :") +
                          path.toString());
        return false;
    }
    return mTree->isExpanded(source);
}

bool BRFoldersPane::isTopNodeExpandedForKey(const QString& keyText) const {
    if (keyText.isEmpty()) return false;
    const QModelIndex source = getSourceIndexGivenKey(keyText, QModelIndex());
    if (!source.isValid()) {
        BRFP_TRACE(1,
                   QStringLiteral("BRFoldersPane::isTopNodeExpandedForKey - no source for key :") + keyText);
        return false;
    }
    return mTree->isExpanded(source);
}

// Rows under a cloud-sync root count as usable without a volume check, since their root may have
// no path. Any other row needs a path of its own on an online volume.
bool BRFoldersPane::isSourceUsable(const QModelIndex& index) const {
    if (!index.isValid() || !mModel) return false;
    const QModelIndex source = mModel->topLevelIndexOf(index);
    if (mModel->nimbrelRootIndexes().contains(source)) return true;
    const VXQtPath path = mModel->filePath(index);
    return !path.isEmpty() && SXSourcesModel::instance()->isVolumeOnline(path);
}

bool BRFoldersPane::isCatalogedFolderPath(const VXQtPath& path) const {
    return mModel && mModel->isCatalogFolderPath(path);
}

bool BRFoldersPane::containsCatalogedKey(const VXExploreKey& key) const {
    return key.isValid() && mModel && mModel->isCatalogFolderKey(key);
}

// Makes the row current, or its source when that source is closed, because a row inside a closed
// source cannot be seen. The synched selection receives the same target, whether signals are
// wanted or not.
void BRFoldersPane::setCurrentItem(const QModelIndex& index, bool emitSignals) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::setCurrentItem emitSignals? ") +
                      (emitSignals ? QStringLiteral("true") : QStringLiteral("false")));
    if (!index.isValid() || !mModel) return;
    const QModelIndex source = mModel->topLevelIndexOf(index);
    if (!source.isValid()) {
        BRFP_TRACE(1, QStringLiteral("Source index is not valid."));
        return;
    }
    QModelIndex target = index;
    if (source != index && !mTree->isExpanded(source)) {
        BRFP_TRACE(2, QStringLiteral("Source path is not expanded"));
        target = source;
        // Remembers which row was really meant, one per source key, a later one replacing the
        // earlier. refreshSources reads it back so that a rebuild restores the inner folder and
        // not just the source.
        mCollapsedSelections.insert(mModel->keyText(source), mModel->keyText(index));
    }
    BRFP_TRACE(1, QStringLiteral("inIndex : %1 Selecting path: %2 Source: %3")
                      .arg(mModel->filePath(index).toString(), mModel->filePath(target).toString(),
                           mModel->filePath(source).toString()));
    if (QItemSelectionModel* sel = mTree->selectionModel()) {
        // QSignalBlocker accepts null and then blocks nothing; otherwise it silences the selection
        // model until the end of this block.
        QSignalBlocker blocker(emitSignals ? nullptr : sel);
        sel->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    mSynchedSelection->setCurrentItem(target);
}

void BRFoldersPane::clearFolderSelection(bool emitSignals) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::clearFolderSelection"));
    if (QItemSelectionModel* sel = mTree->selectionModel()) {
        QSignalBlocker blocker(emitSignals ? nullptr : sel);
        sel->clearSelection();
        // clearSelection leaves the current index where it was, so that is reset separately.
        // onNodeAboutToBeDeleted falls back on the tree's current index and would otherwise still
        // find the old row.
        sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    mSynchedSelection->clear();
}

void BRFoldersPane::emitFolderPaneFolderChangedSignal(const BRPhotoSource& source, const VXQtPath& path,
                                                      const VXExploreGlobalID& keyText) {
    // A receiver of the signal may select a folder and so arrive here again while the emit is
    // running. The lock cannot be taken then, and the inner signal is dropped, not queued.
    if (!mEmitMutex.tryLock()) {
        BRFP_TRACE(1,
                   QStringLiteral("BRFoldersPane::emitFolderPaneFolderChangedSignal - was already in emit.  "
                                  "Ignored."));
        return;
    }
    emit folderPaneFolderChangedSignal(source, path, keyText);
    mEmitMutex.unlock();
}

void BRFoldersPane::onFolderClicked(const QModelIndex& index) {
    // The badge mark is copied and cleared before any test, so it swallows one click on its row at
    // most and cannot suppress a later one.
    const QModelIndex badge = mBadgeClickedIndex;
    mBadgeClickedIndex = QPersistentModelIndex();
    if (!mModel || !index.isValid() || (badge.isValid() && index == badge)) return;
    // A row the model refuses must not stay selected: the tree's previous row is made current
    // again, without signals, as the folder has not changed.
    if (!mModel->nodeSelected(index)) {
        const QModelIndex previous = mTree->previousIndex();
        if (previous.isValid()) setCurrentItem(previous, false);
    } else {
        const QString keyText = mModel->keyText(index);
        const VXQtPath path = mModel->filePath(index);
        if (keyText.isEmpty()) {
            BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onFolderClicked : ") + path.toString());
            if (!path.isEmpty()) {
                const BRPhotoSource source = getSourceGivenPath(path, index);
                if (!source.isEmpty()) {
                    if (SXSourcesModel::instance()->isVolumeOnline(source.path)) {
                        setCurrentItem(index, true);
                        emitFolderPaneFolderChangedSignal(source, path, QString());
                    } else {
                        // The clicked source's volume is offline, so the pictures folder is
                        // announced instead. The zero timer lets the click finish before
                        // selectPathDeferred sends the signal.
                        mPendingPath = picturesFolder();
                        QTimer::singleShot(0, this, &BRFoldersPane::selectPathDeferred);
                    }
                }
            }
        } else {
            BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onFolderClicked : ") + keyText);
            BRPhotoSource source = getSourcePathGivenKey(keyText, index);
            // The key names the source first; the path is the second try, for a key that leads to
            // no source. If both fail, neither the selection nor the signal is touched.
            if (source.isEmpty()) source = getSourceGivenPath(path, index);
            if (!source.isEmpty()) {
                setCurrentItem(index, true);
                emitFolderPaneFolderChangedSignal(source, path, keyText);
            }
        }
    }
    // Usage of the cloud-drive folders is counted by the model's host.
}

// Brings the tree in line with a folder opened elsewhere. Anything but a valid folder key clears
// the pane's selection, since no row here stands for it.
void BRFoldersPane::onFolderOpenedSlot(int, const VXExploreKey& key) {
    VXQtPath path;
    QString keyText;
    if (mExploreService && key.isValid()) {
        mExploreService->pathFromKey(key, &path);
        mExploreService->guidForKey(key, &keyText);
    }
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onFolderOpenedSlot: ") + keyText);
    if (!key.isValid() || key.itemType() != kVXExploreItemFolder) {
        clearFolderSelection(true);
        return;
    }
    if (!mModel) return;
    // Expanding on the way matters for setCurrentItem below: if the source stayed closed, it would
    // select the source in place of the folder.
    QModelIndex row = findIndexForKey(keyText, true, QModelIndex(), false);
    // A folder on a drive the catalog has only discovered is found by path.
    if (!row.isValid() && !path.isEmpty()) row = findIndexForPath(path, true, QModelIndex(), false);
    if (!row.isValid()) {
        BRFP_TRACE(1, QStringLiteral("No source for path."));
        clearFolderSelection(true);
        return;
    }
    mTree->expand(row);
    setCurrentItem(row, true);
    // Scans that list the folder's neighbours later keep it in view.
    keepRowInView(row);
    // The walk stopped above the folder: the rows of a folder new to the
    // catalog come with the scan of the folder above it, and the walk goes
    // on once they are in.
    const QString wanted = QDir::cleanPath(path.toString());
    if (mController && !path.isEmpty() && QDir::cleanPath(mModel->filePath(row).toString()) != wanted)
        mController->revealFolderStep(wanted, 0, true);
    // Starting a running timer begins its wait again, so several selection changes in quick
    // succession lead to one row count after the last.
    mRowCountTimer->start(kRowCountDelayMs);
    if (mController && mModel->isSourceNode(row)) {
        const BRPhotoSource source = sourceOf(row);
        if (source.type != 0) mController->setCurrentSource(path, source.type, QString());
    }
}

// Announces the folder first and selects it afterwards. The signal carries the path asked for,
// even when the walk stopped at a folder above it. If the source is closed and scanOnTheWay is
// false, the row is still found but nothing is opened, and setCurrentItem then selects the source
// and remembers the row.
void BRFoldersPane::selectPath(const VXQtPath& path, bool scanOnTheWay) {
    if (!mModel) return;
    QModelIndex row;
    // The row under the source that holds it best (the longest source
    // path), walking and expanding on the way.
    row = findIndexForPath(path, isTopNodeExpandedForPath(path) || scanOnTheWay, QModelIndex(), false);
    if (row.isValid() && !mModel->filePath(row).isEmpty())
        emitFolderPaneFolderChangedSignal(getSourceGivenPath(path, row), path, mModel->keyText(row));
    if (row.isValid())
        setCurrentItem(row, true);
    else
        clearFolderSelection(true);
    mRowCountTimer->start(kRowCountDelayMs);
}

// Sends the folder-changed signal for the pending path; it does not select a row itself. During a
// file operation it posts itself again on each turn of the event loop until the depth is back to
// 0.
void BRFoldersPane::selectPathDeferred() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::selectPathDeferred: ") + mPendingPath.toString());
    if (mFileOperationDepth > 0) {
        BRFP_TRACE(1, QStringLiteral("Application is in a file operation - deferring again"));
        QTimer::singleShot(0, this, &BRFoldersPane::selectPathDeferred);
        return;
    }
    // Taken and cleared before the emit, so a receiver can set a new pending path without losing
    // it. When two calls were posted, the second finds an empty path and does nothing.
    const VXQtPath path = mPendingPath;
    mPendingPath = VXQtPath();
    if (!path.isEmpty())
        emitFolderPaneFolderChangedSignal(getSourceGivenPath(path, QModelIndex()), path, QString());
}

void BRFoldersPane::onSourcesChangedSlot() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onSourcesChangedSlot"));
    refreshSources();
}

// Carries the selection across a rebuild as key text, because row indexes need not survive it. The
// order is fixed: save the key, clear the selection, rebuild the rows, apply the mode, and only
// then look the key up among the new rows.
void BRFoldersPane::refreshSources() {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::refreshSources"));
    if (!mModel) return;
    const QModelIndex current = currentSelectedIndex();
    mSavedSelectionKey.clear();
    if (current.isValid()) {
        mSavedSelectionKey = mModel->keyText(current);
        const QString sourceKey = mModel->keyText(mModel->topLevelIndexOf(current));
        // With a closed source the selected row is the source itself; the folder setCurrentItem
        // remembered for it is what should come back.
        if (!sourceKey.isEmpty() && mCollapsedSelections.contains(sourceKey))
            mSavedSelectionKey = mCollapsedSelections.value(sourceKey);
        // No signals here, as an empty selection that is about to be replaced is not worth
        // announcing.
        clearFolderSelection(false);
    }
    mModel->refreshSources();
    applyModeToRows();
    popCurrentSelection(true);
    mRowCountTimer->start(kRowCountDelayMs);
    const QModelIndex now = mTree->currentIndex();
    // The restored row may sit on a volume that has gone offline. It is then treated like a row
    // being removed, which moves the selection to a replacement.
    if (now.isValid() && !isSourceUsable(now)) onNodeAboutToBeDeleted(now);
}

// Uses the saved key once: it is cleared before the lookup, so a second call does nothing.
// emitSignals governs only the folder-changed signal; the selection model's own signals go out in
// either case.
void BRFoldersPane::popCurrentSelection(bool emitSignals) {
    if (mSavedSelectionKey.isEmpty()) {
        BRFP_TRACE(1, QStringLiteral("BRFoldersPane::popCurrentSelection - nothing to do."));
        return;
    }
    const QString keyText = mSavedSelectionKey;
    mSavedSelectionKey.clear();
    const QModelIndex source = getSourceIndexGivenKey(keyText, QModelIndex());
    QModelIndex row;
    if (source.isValid() && mModel->topLevelIndexes().contains(source) && isSourceUsable(source))
        row = findIndexForKey(keyText, false, source, false);
    if (!row.isValid() && source.isValid()) {
        const int count = mModel->rowCount(mRootIndex);
        // The source is still listed but unusable, or the folder was not found, so the row above
        // the source steps in. Source row 3 gives row 2; source row 0 gives -1, which becomes row
        // 0.
        int r = source.row() - 1;
        if (r < 0 || r >= count) r = 0;
        row = mModel->index(r, 0, mRootIndex);
    }
    if (!row.isValid()) {
        clearFolderSelection(true);
        if (emitSignals) {
            const VXQtPath pictures = picturesFolder();
            emitFolderPaneFolderChangedSignal(BRPhotoSource(pictures, 0, QString()), pictures, QString());
        }
        return;
    }
    setCurrentItem(row, true);
    if (emitSignals) {
        const BRPhotoSource source2 = sourceOf(mModel->topLevelIndexOf(row));
        if (source2.type != 0)
            emitFolderPaneFolderChangedSignal(BRPhotoSource(source2.path, source2.type, QString()),
                                              mModel->filePath(row), mModel->keyText(row));
    }
}

// Looks for another source to select, going upwards from the lost one and wrapping round at the
// top. A candidate needs a key, a readable catalog item, an online volume and a path the bookmark
// manager can check out. If none qualifies, the row stays invalid and the key empty, which callers
// take as "nothing left".
void BRFoldersPane::findNewSourceSelection(const QModelIndex& gone, QModelIndex* row,
                                           QString* keyText) const {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::findNewSourceelection()"));
    *row = QModelIndex();
    keyText->clear();
    if (!mModel) return;
    const int count = mModel->rowCount(mRootIndex);
    // An invalid index asks for the first source row, which is returned without the tests below.
    if (!gone.isValid()) {
        BRFP_TRACE(1, QStringLiteral("invalid old source index"));
        *row = mModel->index(0, 0, mRootIndex);
        *keyText = mModel->keyText(*row);
        return;
    }
    const QModelIndex top = mModel->topLevelIndexOf(gone);
    if (!top.isValid() || count == 0) return;
    const int start = top.row();
    for (int step = 1; step < count; ++step) {
        // C++ keeps the sign in a remainder, hence the added count. With 4 rows and the lost one
        // at row 1, the steps 1, 2 and 3 visit rows 0, 3 and 2: step 2 gives -1, plus 4 is 3. The
        // lost row itself is never visited, because step stays below count.
        const int r = ((start - step) % count + count) % count;
        const QModelIndex candidate = mModel->index(r, 0, mRootIndex);
        const QString key = mModel->keyText(candidate);
        if (key.isEmpty() || !mExploreService) continue;
        VXRefOwner<VXExploreBaseItem> item;
        if (mExploreService->readCopy(key, 0, item.out()) != kVXNoErr || !item) continue;
        if (!SXSourcesModel::instance()->isVolumeOnline(item->path())) continue;
        if (VXBookmarkManager::sharedInstance()->checkOutPath(item->path()) != kVXNoErr) continue;
        *row = candidate;
        *keyText = key;
        return;
    }
}

// Must run while the row still exists, since its parent, source and key are read from the model.
// It moves the selection only when the selected row is the one going or lies beneath it.
void BRFoldersPane::onNodeAboutToBeDeleted(const QModelIndex& gone) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::onNodeAboutToBeDeleted ") +
                      (mModel ? mModel->filePath(gone).toString() : QString()));
    if (!mModel) return;
    // A selection waiting for popCurrentSelection is moved as well when its source is, or holds,
    // the row that goes. Without a replacement the key becomes empty and there is nothing to
    // restore.
    if (!mSavedSelectionKey.isEmpty()) {
        const QModelIndex s = getSourceIndexGivenKey(mSavedSelectionKey, QModelIndex());
        if (s.isValid() && mModel->isSameOrAncestor(s, gone)) {
            QModelIndex r;
            QString k;
            findNewSourceSelection(gone, &r, &k);
            mSavedSelectionKey = r.isValid() ? k : QString();
        }
    }
    if (!gone.isValid()) {
        BRFP_TRACE(1, QStringLiteral("node is not valid"));
        return;
    }
    const QModelIndex current =
        currentSelectedIndex().isValid() ? currentSelectedIndex() : mTree->currentIndex();
    if (!current.isValid()) return;
    if (!mModel->isSameOrAncestor(gone, current)) {
        BRFP_TRACE(1, QStringLiteral("selectedIndex will not be deleted : ") +
                          mModel->filePath(current).toString());
        return;
    }
    QModelIndex replacement;
    if (mModel->isSourceNode(gone)) {
        QString k;
        findNewSourceSelection(gone, &replacement, &k);
        // The folder remembered for this closed source goes with it, so a later rebuild does not
        // look for it.
        mCollapsedSelections.remove(mModel->keyText(gone));
    } else {
        // For an ordinary folder the parent takes over. A parent without a key is passed over, and
        // the invalid index passed below then yields the first source row.
        replacement = mModel->parent(gone);
        if (mModel->keyText(replacement).isEmpty()) {
            QString k;
            findNewSourceSelection(QModelIndex(), &replacement, &k);
        }
    }
    if (replacement.isValid()) {
        BRFP_TRACE(1, QStringLiteral("Changing current selection to: ") +
                          mModel->filePath(replacement).toString());
        const VXQtPath path = mModel->filePath(replacement);
        // selectPathDeferred works from a path alone, so a replacement is selected and announced
        // only if both it and its source have one.
        if (!path.isEmpty() && !mModel->filePath(mModel->topLevelIndexOf(replacement)).isEmpty()) {
            setCurrentItem(replacement, true);
            mPendingPath = path;
            // Posted rather than called, so that receivers hear of the new folder after this call
            // has returned and not in the middle of the removal.
            QTimer::singleShot(0, this, &BRFoldersPane::selectPathDeferred);
        }
        return;
    }
    clearFolderSelection(true);
    mPendingPath = picturesFolder();
    QTimer::singleShot(0, this, &BRFoldersPane::selectPathDeferred);
}

// The path has to be kept now: once the rename is done, the selected row may no longer answer with
// the old name that onRenamePathsEndSlot searches for.
void BRFoldersPane::onRenamePathsBeginSlot(const QList<VXPhotoLocation*>&) {
    mPathBeforeRename = selectedPath();
}

// The two lists are read in parallel, old entry i having become new entry i, so lists of different
// length are ignored. If "/a/b" was selected and is entry 1 of the old paths, entry 1 of the new
// paths is selected.
void BRFoldersPane::onRenamePathsEndSlot(const QList<VXQtPath>& oldPaths, const QList<VXQtPath>& newPaths) {
    if (mPathBeforeRename.isEmpty() || oldPaths.size() != newPaths.size()) return;
    const int at = oldPaths.indexOf(mPathBeforeRename);
    if (at >= 0) selectPath(newPaths.at(at), false);
}

void BRFoldersPane::expandTopNodeForPath(const VXQtPath& path) {
    if (path.isEmpty()) return;
    const QModelIndex source = getSourceIndexGivenPath(path, QModelIndex());
    if (!source.isValid()) {
        BRFP_TRACE(1, QStringLiteral("WARNING: BRFoldersPane::expandTopNodeForPath - no source for path :") +
                          path.toString());
        return;
    }
    mTree->expand(source);
}

// Opens the rows on the way only if the source is open already, then the row reached, which is the
// nearest folder above when the path itself has no row.
void BRFoldersPane::expandToPath(const VXQtPath& path) {
    const QModelIndex row = findIndexForPath(path, isTopNodeExpandedForPath(path), QModelIndex(), false);
    if (row.isValid()) mTree->expand(row);
}

bool BRFoldersPane::expandToKey(const QString& keyText) {
    const QModelIndex row = findIndexForKey(keyText, isTopNodeExpandedForKey(keyText), QModelIndex(), false);
    if (row.isValid()) mTree->expand(row);
    return false; // this host has no "Catalog" tab to bring forward
}

// Calls nodeSelected on each row from the source down to the folder. For the source "/a/b" and the
// folder "/a/b/c/d", the prefix "/a" is skipped and "/a/b", "/a/b/c" and "/a/b/c/d" are looked up
// in turn.
void BRFoldersPane::watchPath(const QString& keyText, const QModelIndex& source) {
    BRFP_TRACE(1, QStringLiteral("BRFoldersPane::watchPath: ") + keyText);
    if (!mExploreService || !mModel) return;
    VXRefOwner<VXExploreBaseItem> item;
    if (mExploreService->readCopy(keyText, 64, item.out()) != kVXNoErr || !item) return;
    const QStringList parts = QDir::cleanPath(item->path().toString()).split('/', Qt::SkipEmptyParts);
    QString prefix;
    const QString sourcePath = QDir::cleanPath(mModel->filePath(source).toString());
    for (const QString& part : parts) {
        prefix += QLatin1Char('/') + part;
        if (!SXSourcesModel::pathHolds(sourcePath, prefix)) continue; // above the source
        const QModelIndex row = mModel->index(VXQtPath(prefix, true), source);
        // A level without a row ends the loop, as nothing deeper can be reached through it; the
        // levels above have been handled by then and stay so.
        if (!row.isValid()) {
            BRFP_TRACE(1, QStringLiteral("Full path not found."));
            return;
        }
        mModel->nodeSelected(row);
    }
}
