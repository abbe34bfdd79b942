// The browse controller's selection: which keys a command acts on, what a
// selection change refreshes, the selection summary and the options bar's
// item-count text. The grid controller owns the selection; every query
// reads it afresh.

#include <QPushButton>

#include <algorithm>

#include "SXEmitter.h"
#include "brcontroller.h"
#include "brfilterpane.h"
#include "brgridview.h"

#include "brkeywordspane.h"
#include "brcomparecontroller.h"
#include "brdetailviewcontroller.h"
#include "brmapviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "sxhostconfig.h"
#include "sxpluginmgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"

QList<VXExploreKey> BRController::selectedKeys(bool all) {
    if (!mGridController) return {};
    return all ? mGridController->selectionKeys() : mGridController->supportedSelectionKeys(true);
}

QList<VXExploreKey> BRController::supportedSelectionKeys() {
    if (!mGridController) return {};
    return mGridController->supportedSelectionKeys(false);
}

VXExploreKey BRController::mostSelectedKey() {
    return mGridController ? mGridController->mostSelectedKey() : VXExploreKey();
}

VXExploreKey BRController::detailCurrentKey() {
    // The detail view's iterator is the one that knows its photo; without
    // one (no grid) there is none and callers take the grid selection.
    return mDetailIterator ? mDetailIterator->currentKey() : VXExploreKey();
}

QList<VXExploreKey> BRController::targetKeys(bool all, bool withGroups) {
    QList<VXExploreKey> keys;
    // The detail view acts on the photo it shows (see detailCurrentKey);
    // compare on its current photo (the grid's most selected one until the
    // compare view has one).
    const VXExploreKey detailKey = mDetailViewShown ? detailCurrentKey() : VXExploreKey();
    if (detailKey.isValid()) {
        keys.append(detailKey);
    } else if (mCompareViewShown) {
        VXExploreKey key = mCompareController ? mCompareController->currentKey() : VXExploreKey();
        if (!key.isValid()) key = mostSelectedKey();
        if (key.isValid()) keys.append(key);
    } else {
        keys = selectedKeys(all);
    }
    if (withGroups && isGroupingEnabled() && mGridController && !keys.isEmpty()) {
        for (const VXExploreKey& partner : mGridController->groupedJpgKeysForRawKeys(keys))
            if (partner.isValid() && !keys.contains(partner)) keys.append(partner);
    }
    return keys;
}

QStringList BRController::targetGuids(bool all, bool withGroups) {
    QStringList guids;
    const QList<VXExploreKey> keys = targetKeys(all, withGroups);
    if (keys.isEmpty() || !mCatalog) return guids;
    const VXResult err = mCatalog->guidsForKeys(keys, &guids);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return guids;
}

// ---------------------------------------------------------------------------
// Selection changes

void BRController::onSelectionChanged() {
    updateForSelection();
    if (mKeywordsPane) mKeywordsPane->updateSelectionStats();
}

void BRController::onImageSelectionChanged() {
    mPresetBrowserUpdateTimer.start();
    onCurrentKeyChanged();
}

int32_t BRController::gridItemCount() const {
    // The grid's own count, never a copy: updates that take photos out of
    // the grid or bring them in change it without a new set of keys.
    return mGridController ? mGridController->gridKeysCount() : 0;
}

void BRController::onGridViewItemsInitialzied(int count) {
    updateStatusText();
    refreshGridMessage();
    if (mKeywordsPane && mGridController) {
        mKeywordsPane->startStatsTask(mGridController->sortedKeys(), selectedKeys(true));
        // Photos catalogued for this view bring their keywords to the list
        // without a change of their own.
        mKeywordsPane->updateKeywordModel();
    }
}

void BRController::refreshGridMessage() {
    if (!mGridView) return;
    QString text = mFolderMessage;
    // A search that failed says so: its empty grid is no empty result.
    if (text.isEmpty() && mGridController) text = mGridController->searchErrorText();
    // An empty grid under a filter says which rules emptied it (the pane
    // may be out of sight); the sentence goes with the next grid that shows
    // photos or no filter.
    if (text.isEmpty() && gridItemCount() == 0) {
        const QString rules = mFilterPane ? mFilterPane->activeRulesText() : QString();
        if (!rules.isEmpty()) text = tr("No photos match the filter: %1.").arg(rules);
    }
    mGridView->setMessage(text);
}

void BRController::updateForSelection() {
    const VXExploreKey key = mostSelectedKey();
    // Copy to a catalog: enabled while a target item is one of this
    // catalog's (cloud-sync items cannot be copied). A grouped JPEG has its
    // RAW's origin, so the partners need not be listed for this.
    if (TessolBrowseOptionsBar* bar = browseOptionsBar()) {
        const QList<VXExploreKey> targets = targetKeys(true, false);
        const bool copyable = std::any_of(targets.cbegin(), targets.cend(), [](const VXExploreKey& k) {
            return k.origin() != VXExploreKey::kOriginNimbrel;
        });
        if (auto* button = bar->findChild<QPushButton*>(QStringLiteral("mCopyToCatalogButton")))
            button->setEnabled(copyable);
    }
    if (mActive) {
        // The detail view follows the grid's photo; the compare and map
        // views follow here once they exist.
        if (mDetailViewShown && mDetailIterator && mDetailView) {
            mDetailIterator->onSelectionChanged();
            const bool photo = key.isValid() && mGridController && mGridController->containsKey(key) &&
                               !(mModel && mModel->isContainer(key));
            mDetailIterator->setCurrentKey(photo ? key : VXExploreKey(), false);
            mDetailView->load(mDetailIterator->currentKey(), false, false);
            locationChanged();
        }
        if (mMapViewShown && mMapController) mMapController->updateMap();
        updateToolButtons();
        updateEditButtons();
        updateStatusText();
        updateNavigationButtons();
        if (SXEmitter* hub = SXEmitter::instance()) hub->emitBrowseSelectionChanged();
        mPresetBrowserUpdateTimer.start();
        onCurrentKeyChanged();
        if (mGridController) mGridController->updateViewportItems();
        // The pane shows what the targeted photos share ("<Mixed>" where
        // they differ), not only the most selected one's.
        scheduleTargetsMetadataUpdate();
    } else if (key.isValid() && mHost) {
        const SXHostConfig* config = SXHostConfig::sharedInstance();
        if (config && config->isSuiteOrResizeProduct())
            if (KMFNavigatorCtrlr* navigator = mHost->navigatorCtrlr()) navigator->loadInfo(key);
    }
}

void BRController::scheduleTargetsMetadataUpdate() {
    if (mTargetsMetadataQueued) return;
    mTargetsMetadataQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mTargetsMetadataQueued = false;
            onUpdateMetaDataInfo(targetKeys(false, false));
        },
        Qt::QueuedConnection);
}

void BRController::onCurrentKeyChanged() {
    // The metadata of the current photo is read again by the metadata
    // handling that scheduleMetadataUpdate reaches, and the detail view
    // reads its photo's again; the compare and map views and second windows
    // are not there yet. While browse is not shown the navigator follows the
    // grid's photo.
    const VXExploreKey key = mostSelectedKey();
    // After an edit or its undo the shown record is read again, also for a
    // photo that had no record before the edit (its first rating makes one)
    // while the info panel shows it.
    if (hasSharedMetadata() || mNavigatorKey.isValid()) scheduleTargetsMetadataUpdate();
    if (mActive && mDetailViewShown && mDetailView && mDetailView->currentKey().isValid())
        mDetailView->refreshMetadata();
    if (mActive && mMapViewShown && mMapController) mMapController->refreshMetadataWidgets();
    if (!mActive && key.isValid() && mHost) {
        const SXHostConfig* config = SXHostConfig::sharedInstance();
        if (config && config->isSuiteOrResizeProduct())
            if (KMFNavigatorCtrlr* navigator = mHost->navigatorCtrlr()) navigator->loadInfo(key);
    }
    // The second window's detail or compare page shows the same photo's
    // rating, label and like state.
    refreshSecondaryCurrentItem();
}

// ---------------------------------------------------------------------------
// Selecting

void BRController::selectAll() {
    // The filmstrip follows the grid it is led by, so the grid selects for
    // both.
    if (mGridController) mGridController->selectAllBrowseItems();
}

void BRController::selectNone() {
    if (mGridController) mGridController->clearSelectedBrowseItems(true);
    if (mDetailViewShown || mCompareViewShown) showGridView();
}

void BRController::selectKey(const VXExploreKey& key) {
    if (!mGridController) return;
    mGridController->clearSelectedBrowseItems(false);
    if (key.isValid()) mGridController->selectBrowseItem(key, true, 1);
    mGridController->emitSelectionChanged();
}

void BRController::setSelectedKeys(const QList<VXExploreKey>& keys, int32_t flags, bool clearFirst) {
    if (!mGridController) return;
    if (clearFirst) mGridController->clearSelectedBrowseItems(false);
    mGridController->selectBrowseItems(keys, true, flags);
    mGridController->emitSelectionChanged();
}

void BRController::advanceSelectionAfterRemoval(const QList<VXExploreKey>& keys) {
    if (mGridController && !keys.isEmpty()) mGridController->advanceSelectionAfterItemRemoval(keys);
}

QList<VXExploreKey> BRController::detailViewKeys() {
    const VXExploreKey key = mostSelectedKey();
    return key.isValid() ? QList<VXExploreKey>{key} : QList<VXExploreKey>{};
}

void BRController::ensureGridSelectedItemVisible() {
    if (!mGridController || mDetailViewShown || mCompareViewShown || mMapViewShown) return;
    const QList<VXExploreKey> selected = mGridController->sortedSelectionKeys();
    if (!selected.isEmpty()) mGridController->ensureKeyVisible(selected.first(), true);
}

// ---------------------------------------------------------------------------
// Summaries

void BRController::gridCounts(const QList<VXExploreKey>& keys, BRKeyTypeCounts& counts) {
    if (!mGridController) return;
    int32_t photos = 0, folders = 0, photoshopFiles = 0, inExtras = 0;
    mGridController->countKeyTypes(keys, &photos, &folders, &photoshopFiles, &inExtras);
    counts.photos = photos;
    counts.folders = folders;
    counts.others = photoshopFiles + inExtras;
}

void BRController::selectionInfo(SelectionSummary& summary,
                                 const std::function<void(const VXExploreKey&)>& perKey) {
    summary = SelectionSummary();
    if (!mGridController) return;
    const QList<VXExploreKey> selected = mGridController->selectionKeys();
    summary.selectedCount = mGridController->browserSelectionCount();
    summary.supportedCount = int32_t(mGridController->supportedSelectionKeys(true).size());
    auto isContainer = [this](const VXExploreKey& key) { return mModel && mModel->isContainer(key); };
    summary.singleContainer =
        summary.selectedCount == 1 && !selected.isEmpty() && isContainer(selected.first());
    summary.allPhotos = summary.selectedCount != 0;
    summary.allPreviewsValid = true;
    for (const VXExploreKey& key : selected) {
        if (isContainer(key)) {
            ++summary.containerCount;
            summary.allPhotos = false;
        } else {
            // Only a preview that failed counts against the selection: a
            // photo whose preview is not made yet, or was dropped from the
            // cache to stay within its budget, can still be exported and
            // printed.
            if (VXPreviewSvcEntry* entry = mPreviewSvc ? mPreviewSvc->checkCacheCopy(key) : nullptr) {
                if (entry->lastError() != kVXNoErr) summary.allPreviewsValid = false;
                entry->Release();
            }
            if (mCatalog && mCatalog->isPhotoAnalog(key))
                ++summary.photoCount;
            else if (mCatalog && mCatalog->isVideoAnalog(key))
                ++summary.videoCount;
            // The catalog keeps no key photos: keyPhotoCount stays 0.
        }
        if (perKey) perKey(key);
    }
    summary.allContainers = summary.selectedCount == summary.containerCount;
}

// ---------------------------------------------------------------------------
// The options bar's item count and the edit buttons

QString BRController::statusTextFor(const StatusTextState& s) {
    const bool detail = s.viewMode == kViewModeDetail || s.viewMode == kViewModeDetailFilmstrip;
    const int32_t n = s.viewMode == kViewModeMap ? 0 : detail ? s.iteratorCount : s.selected;
    if (n <= 0) {
        // One text with its count, in the language's plural forms.
        return tr("%n Items", nullptr, int(s.total));
    }
    if (detail && (n == 1 || s.selected == 1))
        return tr("%1 of %2")
            .arg(s.iteratorPosition)
            .arg(s.iteratorPhotos >= 0 ? s.iteratorPhotos : s.iteratorCount);
    if (s.viewMode == kViewModeGrid) return tr("%1 Selected - %2 Total").arg(n).arg(s.total);
    if (s.currentIndexInSelection >= 0)
        return tr("%1 of %2 Selected - %3 Total").arg(s.currentIndexInSelection + 1).arg(n).arg(s.total);
    return tr("%1 of %2 Selected - %3 Total").arg(n).arg(n).arg(s.total);
}

void BRController::updateStatusText() {
    TessolBrowseOptionsBar* bar = browseOptionsBar();
    if (!bar) return;
    StatusTextState state;
    state.viewMode = mMapViewShown       ? kViewModeMap
                     : mCompareViewShown ? kViewModeCompare
                     : mDetailViewShown  ? kViewModeDetail
                                         : kViewModeGrid;
    state.selected = mGridController ? mGridController->browserSelectionCount() : 0;
    state.total = gridItemCount();
    // The detail view counts the photos it walks (the whole grid, or the
    // selection) and names the place of the one it shows among them.
    VXExploreKey current;
    if (state.viewMode == kViewModeDetail && mDetailIterator) {
        state.iteratorCount = mDetailIterator->count();
        state.iteratorPosition = mDetailIterator->currentPosition();
        state.iteratorPhotos = mDetailIterator->photoCount();
        current = mDetailIterator->currentKey();
    } else if (state.viewMode == kViewModeCompare) {
        current = mCompareController ? mCompareController->currentKey() : VXExploreKey();
    }
    // Compare and a detail walk of several: the current photo's place in the
    // sorted selection (the most selected one while the view has none).
    if (mGridController && state.viewMode != kViewModeGrid && state.viewMode != kViewModeMap) {
        if (!current.isValid()) current = mGridController->mostSelectedKey();
        state.currentIndexInSelection = int32_t(mGridController->sortedSelectionKeys().indexOf(current));
    }
    bar->setNumberOfItemsText(statusTextFor(state));
    updateSecondaryStatusText();
}

void BRController::updateEditButtons() {
    const VXExploreKey key = mostSelectedKey();
    bool notContainer = true;
    if (!key.isValid()) {
        if (mHost) mHost->setResetAllEnabled(false);
    } else {
        bool allow = true;
        if (mGridController && mGridController->browserSelectionCount() <= 1 && mCatalog) {
            VXExplorePhoto* photo = nullptr;
            if (mCatalog->readPhotoCopy(key, &photo) == kVXNoErr && photo) {
                allow = !photo->isMultiLayerVarnel();
                photo->Release();
            }
        }
        if (mHost) mHost->setResetAllEnabled(allow);
        notContainer = !(mModel && mModel->isContainer(key));
    }
    if (SXPluginMgr* plugins = SXPluginMgr::instance())
        plugins->updatePluginButtons(true, notContainer ? 1 : 0);
}
