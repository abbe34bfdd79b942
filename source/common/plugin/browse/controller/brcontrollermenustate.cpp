// What the browse menus ask the controller about item state: the source's
// permissions, the selection predicates, the photo-settings menu's
// validation and whether an edit touches the grid's sort or filter.

#include <QDebug>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brviewlocation.h"
#include "vx/widgets/TessolPresetBrowserInterfaces.h"
#include "ibrviewstrategy.h"
#include "SXCopyPasteBuffer.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolProgressMgr.h"

// ---- The source's permissions

namespace {
// Every permission below that is handed to this helper is refused while there is no current view
// strategy: the null test comes first, so the member pointer is never called through null.
bool ask(IBRViewStrategy* strategy, bool (IBRViewStrategy::*permission)()) {
    return strategy && (strategy->*permission)();
}
} // namespace

bool BRController::canMakeCatalogedFolder() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canMakeCatalogedFolder);
}
bool BRController::canAddSubfolder() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canAddSubfolder);
}
bool BRController::canAddToAlbum() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canAddToAlbum);
}
// Answered from the view and the selection count, not by the strategy. With one item selected the
// grid says yes and the compare view says no; the detail view says yes whatever the count.
bool BRController::canDeselect() {
    if (isDetailView()) return true;
    const int selected = selectedCount();
    if (isCompareView()) return selected > 1;
    return selected > 0;
}
bool BRController::canCopy() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canCopy);
}
bool BRController::canDelete() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canDelete);
}
bool BRController::canEditExternally() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canEditExternally);
}
bool BRController::canExport() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canExport);
}
bool BRController::canPaste() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canPaste);
}
bool BRController::canPrint() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canPrint);
}
bool BRController::canRemoveFromAlbum() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canRemoveFromAlbum);
}
bool BRController::canRename() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canRename);
}
bool BRController::canRevealInFolders() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canRevealInFolders);
}
bool BRController::canQuickExport() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canQuickExport);
}
// The strategy knows this permission under another name, so a change to canSendToApplication
// changes the answer here.
bool BRController::canPublish() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canSendToApplication);
}
bool BRController::canSetColorLabel() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canSetColorLabel);
}
bool BRController::canShowSubfolders() {
    return ask(currentViewStrategy(), &IBRViewStrategy::canShowSubfolderContents);
}

// The strategy can refuse outright, but its yes is narrowed only by an item that was really read
// and turned out to be a version. An invalid key, no catalog or a failed read leaves the yes
// standing.
bool BRController::canShowInFileBrowser() {
    if (!ask(currentViewStrategy(), &IBRViewStrategy::canShowInFileBrowser)) return false;
    const VXExploreKey key = mostSelectedKey();
    if (!key.isValid() || !mCatalog) return true;
    VXExploreBaseItem* item = nullptr;
    if (mCatalog->readCopy(key, kVXExploreReadWithoutChildren, &item) != kVXNoErr || !item) return true;
    // A version has no file of its own to show.
    const bool ok = item->type() != kVXExploreItemVersion;
    // The type has to be taken before this, since the item may not outlive the reference given
    // back here.
    item->Release();
    return ok;
}

// Unlike the permissions that go through ask(), a missing strategy does not refuse here; the
// location type then decides. A search strategy refuses whatever its canSetPreview says, and so
// does a view that is showing subfolder contents.
bool BRController::canSetFolderPreview() {
    IBRViewStrategy* st = currentViewStrategy();
    const bool subfolders = mShowSubfolders && canShowSubfolders();
    const bool strategyOk = !st || (st->type() != kBRViewStrategySearch && st->canSetPreview());
    const int32_t type = mViewLocation ? mViewLocation->locationType() : 0;
    return !subfolders && strategyOk && (type == BRViewLocation::kFolder || type == BRViewLocation::kAlbum);
}

// ---- Selection predicates

bool BRController::canPasteSettings(const BRContextSettings& settings) {
    (void)settings;
    // The cheap questions first: a right click over many photos asks this.
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::existingInstance();
    if (!buffer || !buffer->hasData()) return false;
    const QList<VXExploreKey> keys = mGridLink ? mGridLink->selectedPhotoKeys() : QList<VXExploreKey>();
    if (keys.isEmpty()) return false;
    // One photo without layers is enough, and the loop stops at the first. With five selected and
    // four of them layered the answer is yes; only when all are layered does it reach the no
    // below.
    for (const VXExploreKey& key : keys)
        if (!isMultiLayerPhoto(key)) return true;
    return false;
}

// The remembered setting is only an id, so having one is not enough: the preset must still be
// found under it. The string, service and selection tests come first and spare the lookup when one
// of them already says no.
bool BRController::canPastePreviousSettings(const BRContextSettings& settings) {
    (void)settings;
    SXSettings* s = SXSettings::sharedInstance();
    const QString last = s ? s->lastPhotoSetting() : QString();
    VXNDService* nd = VXNDService::sharedInstance();
    if (last.isEmpty() || !nd) return false;
    if (!mGridController || mGridController->browserSelectionCount() == 0) return false;
    VXNDPresetWrapper* preset = nullptr;
    const VXResult r = nd->getPresetCopy(last, &preset);
    // Not found and cancelled are ordinary answers and stay out of the log. Any other error is
    // logged, and the menu item is still just refused.
    if (r != kVXNoErr && r != kVXErrNotFound && r != kVXErrCancelled)
        VXLogWithParams(kVXLogError, nullptr, r,
                        "BRController: the previous edit's settings could not be looked up");
    // Worked out before the release below, because the pointer must not be relied on afterwards.
    const bool found = r == kVXNoErr && preset;
    VXNDPresetRelease(preset);
    return found;
}

// Needs at least two photos and settings that are not the defaults. Two photos with one layered:
// refused, since a pair must have no layers at all. Three photos with one layered: allowed, unless
// the most selected key is a container.
bool BRController::canSyncSettings(const BRContextSettings& settings) {
    const QList<VXExploreKey> keys = mGridLink ? mGridLink->selectedPhotoKeys() : QList<VXExploreKey>();
    if (keys.size() <= 1 || settings.defaults) return false;
    int32_t layered = 0;
    for (const VXExploreKey& key : keys)
        if (isMultiLayerPhoto(key)) ++layered;
    if (layered == keys.size()) return false;
    if (keys.size() == 2) return layered == 0;
    const VXExploreKey most = mostSelectedKey();
    return !(mModel && most.isValid() && mModel->isContainer(most));
}

namespace {
struct Counts {
    int32_t selected = 0;
    int32_t photos = 0;
    int32_t containers = 0;
};
} // namespace

// Asks for a new summary on each call, so callers keep the result in a local when they test
// several counts. Videos count as photos: one photo and one video give photos = 2, which satisfies
// photoCountBetween2And40.
static Counts selectionCounts(BRController* c) {
    BRController::SelectionSummary s;
    c->selectionInfo(s);
    return Counts{s.selectedCount, s.photoCount + s.videoCount, s.containerCount};
}

bool BRController::photoCountBetween2And40() {
    const Counts n = selectionCounts(this);
    return n.photos >= 2 && n.photos <= 40;
}
bool BRController::moreThanOneSelected() {
    return selectionCounts(this).selected > 1;
}
bool BRController::selectionBetween2And14() {
    const Counts n = selectionCounts(this);
    return n.selected >= 2 && n.selected <= 14;
}
// A single container is enough and lifts the photo limits: one container with 20 photos passes, 20
// photos alone do not.
bool BRController::containersOr2To13Photos() {
    const Counts n = selectionCounts(this);
    return n.containers > 0 || (n.photos >= 2 && n.photos <= 13);
}
// The range here is over all selected keys, not over photos as in containersOr2To13Photos.
bool BRController::containersOr2To40Keys() {
    const Counts n = selectionCounts(this);
    return n.containers > 0 || (n.selected >= 2 && n.selected <= 40);
}
bool BRController::twoKeysMoreThanOnePhoto() {
    const Counts n = selectionCounts(this);
    return n.selected >= 2 && n.photos > 1;
}
// A compare view with one photo or none is not refused at once; it falls through to the target
// keys, as the grid does.
bool BRController::hasViewTargets() {
    if (mDetailViewShown) return true;
    if (mCompareViewShown && selectionCounts(this).photos > 1) return true;
    return !targetKeys(true, false).isEmpty();
}
bool BRController::notBusy() {
    return !isBusy();
}
bool BRController::photoCountBetween1And14() {
    const Counts n = selectionCounts(this);
    return n.photos >= 1 && n.photos <= 14;
}

// ---- The photo-settings menu

void BRController::validateSettingsMenuItems(VXNDMenuItemStates& states) {
    // The facts are gathered once up front and the loop at the end only combines them. A container
    // as the most selected item is dropped to an invalid key, so no settings are read for it and
    // the layer and video tests come out false.
    VXExploreKey key = mostSelectedKey();
    if (key.isValid() && mModel && mModel->isContainer(key)) key = VXExploreKey();
    // Counts only those selected photos the catalog accepts as photo analogs. Without a catalog it
    // stays 0, which disables every item that asks for count > 0.
    int32_t count = 0;
    const QList<VXExploreKey> photoKeys = mGridLink ? mGridLink->selectedPhotoKeys() : QList<VXExploreKey>();
    for (const VXExploreKey& k : photoKeys)
        if (mCatalog && mCatalog->isPhotoAnalog(k)) ++count;
    BRContextSettings settings;
    if (key.isValid() && mCatalog && mCatalog->isPhotoAnalog(key)) {
        const VXResult r = loadAvailableSettings(key, &settings);
        if (r != kVXNoErr && r != kVXErrCancelled && r != kVXErrNotSupported)
            VXLogWithParams(kVXLogError, nullptr, r,
                            "BRController::validateSettingsMenuItems: settings not read");
    }
    bool presetSelected = false;
    if (mHost)
        if (IVXPresetBrowser* browser = mHost->presetBrowser())
            presetSelected = !browser->selectedPresetId().isEmpty();
    const bool layered = key.isValid() && isMultiLayerPhoto(key);
    // One cloud item anywhere in the selection is enough to set this; it matters only to id 22.
    bool anyCloud = false;
    if (mCatalog)
        for (const VXExploreKey& k : photoKeys) {
            VXExploreBaseItem* item = nullptr;
            if (mCatalog->readCopy(k, kVXExploreReadWithoutChildren, &item) == kVXNoErr && item) {
                anyCloud = anyCloud || item->isNimbrelObject();
                item->Release();
            }
        }
    const bool isVideo = key.isValid() && key.itemType() == kVXExploreItemVideo;
    // These three must follow the reading of the settings, because canSyncSettings looks at
    // settings.defaults. Asking before the loop also means one preset lookup per validation.
    const bool canPasteS = canPasteSettings(settings);
    const bool canPastePrev = canPastePreviousSettings(settings);
    const bool canSync = canSyncSettings(settings);

    // The states are changed in place through the map's pointers; an entry without a state is
    // passed over.
    for (auto it = states.begin(); it != states.end(); ++it) {
        const int id = it.key();
        VXNDMenuItemState* state = it.value();
        if (!state) continue;
        bool enabled = false;
        switch (id) {
        case 1:
            // Layers count only when a single photo is selected. One layered photo disables the
            // item; three photos enable it even if the most selected one is layered.
            enabled = count == 1 ? !layered : count > 0;
            break;
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
            // Same layer rule as id 1, and the settings must also list this id as available. An id
            // they don't mention reads as false.
            enabled = !(count == 1 && layered) && count > 0 && settings.available.value(id, false);
            break;
        case 10:
        case 11:
            enabled = count > 0 && settings.available.value(id, false);
            break;
        case 12:
            // Here a layered most selected photo refuses at any count, unlike the ids above.
            enabled = count > 0 && !settings.defaults && !layered;
            break;
        case 13:
            enabled = canPasteS;
            break;
        case 14:
            enabled = canPastePrev;
            break;
        case 15:
        case 16:
            enabled = canSync;
            break;
        case 17:
            enabled = count > 0 && (count != 1 || !layered) && !isVideo;
            break;
        case 18:
        case 20:
        case 21:
            enabled = count > 1;
            break;
        case 19:
            enabled = count >= 2 && count <= 40;
            break;
        case 22:
            // Rests on the most selected key, not on count, so a container there disables it.
            enabled = key.isValid() && !anyCloud;
            break;
        case 23:
            enabled = count > 0 && !settings.defaults;
            break;
        case 24:
            enabled = presetSelected && count > 0 && !settings.defaults;
            break;
        case 25:
            enabled = presetSelected;
            break;
        case 31:
            enabled = true;
            break;
        default:
            qDebug().noquote()
                << QStringLiteral("WARNING: Unexpected VXNDMenuItemId to validate '%1'").arg(uint32_t(id));
            // Goes on to the next entry of the for loop and so skips the assignment below: an
            // unknown id keeps the enabled value it came with.
            continue;
        }
        state->enabled = enabled ? 1 : 0;
    }
}

// ---- Whether an edit touches the grid's order or filter

bool BRController::isSortedByEditType(int32_t editType) {
    if (!mModel) return false;
    // Only a matching pair says yes: a rating edit in a grid sorted by label returns false. Edit
    // types without a case, such as the user flag, never count as touching the order.
    const int32_t sort = sortParams().sortType();
    switch (editType) {
    case kVXMetadataEditRating:
        return sort == VXExploreSortParams::kSortRating;
    case kVXMetadataEditLabel:
        return sort == VXExploreSortParams::kSortLabel;
    case kVXMetadataEditCaptureDate:
        return sort == VXExploreSortParams::kSortDateCaptured;
    default:
        return false;
    }
}

namespace {
// Judges by the node's left parameters alone. A capture date edit has no case here, so it is never
// reported as filtered although it can be as sorted.
bool nodeFilters(VXExploreSearchNode* node, int32_t editType) {
    if (!node) return false;
    const VXExploreSearchParams& p = node->leftParams();
    switch (editType) {
    case kVXMetadataEditRating:
        return p.hasRating;
    case kVXMetadataEditLabel:
        return !p.labels.isEmpty();
    case kVXMetadataEditUserFlag:
        return !p.userFlags.isEmpty();
    default:
        return false;
    }
}
} // namespace

bool BRController::isFilteredByEditType(int32_t editType) {
    VXExploreSearchNode* source = searchNode();
    bool filtered = nodeFilters(source, editType);
    // This node is the caller's to release, so the answer is stored first and the release happens
    // on both the early return and the path below.
    if (source) source->Release();
    if (filtered) return true;
    // The shown result's node is borrowed from the model.
    return nodeFilters(currentSearchNode(), editType);
}
