/*
 * Puts the browse module's layer on top of TessolBrowserController. Layout, scrolling, activation
 * and item set-up pass straight to that base class. A little is decided here: the priority of a
 * preview job, the preview client taken from the owner, and a few stored settings. Other calls
 * answer with a fixed neutral value, such as an empty list, zero, null or an error code, and leave
 * the grid as it is.
 */
#include "brgridcontrollerbase.h"

#include "brbrowsepreflightcontroller.h"
#include "brgridlatencymonitor.h"
#include "britemedithandler.h"
#include "brmodeladaptor.h"
#include "vx/core/VXLog.h"

// Interface first: bodies not built yet answer 1025 or do nothing.

BRGridControllerBase::BRGridControllerBase(IBRController* owner, int32_t gridSetting, TessolGraphicsView* view,
                                           TessolBrowserModel* model, QObject* parent)
    : TessolBrowserController(view, model, 2, gridSetting, parent), mOwner(owner) {}

BRGridControllerBase::~BRGridControllerBase() = default;

// Null when the view's model is not a BRModelAdaptor, since qobject_cast checks the real type;
// test the result before use.
BRModelAdaptor* BRGridControllerBase::browseModel() const { return qobject_cast<BRModelAdaptor*>(model()); }
// The hint argument is ignored, and the result is the same for true and false.
int32_t BRGridControllerBase::updatePreviewCacheHints(bool) { return kVXErrNotSupported; }
void BRGridControllerBase::finishItemInit(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    TessolBrowserController::finishItemInit(item, modelItem);
}
void BRGridControllerBase::loadMetadataOptions() {}
VXResult BRGridControllerBase::updateForModelChanges() { return TessolBrowserController::updateForModelChanges(); }
void BRGridControllerBase::setNumColumns(int32_t columns) { TessolBrowserController::setNumColumns(columns); }
void BRGridControllerBase::activate() { TessolBrowserController::activate(); }
void BRGridControllerBase::deactivate() { TessolBrowserController::deactivate(); }
void BRGridControllerBase::setBrowserItemMetaData(BrowserItem* item, bool redraw) {
    TessolBrowserController::setBrowserItemMetaData(item, redraw);
}
void BRGridControllerBase::updatePositions(bool resized) { TessolBrowserController::updatePositions(resized); }
void BRGridControllerBase::configureBrowserItem(BrowserItem* item, TessolBrowserModelItem* modelItem) {
    TessolBrowserController::configureBrowserItem(item, modelItem);
}
void BRGridControllerBase::scrollBarMovedSelf(int32_t value) { TessolBrowserController::scrollBarMovedSelf(value); }
void BRGridControllerBase::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    TessolBrowserController::rekey(oldKey, newKey);
}
// The base attaches the scene with its own scroll reset turned off. The caller's wish is passed to
// relayout instead, which runs after the scene is in place, so resetScroll takes effect there.
void BRGridControllerBase::attachScene(TessolBrowserControllerScene* scene, bool resetScroll) {
    TessolBrowserController::attachScene(scene, false);
    relayout(resetScroll);
}
void BRGridControllerBase::relayout(bool resetScroll) { TessolBrowserController::relayout(resetScroll); }
void BRGridControllerBase::updateDisplayProfile() {}
// Same question as the base's isKeyVisible, under the name this class's callers use.
bool BRGridControllerBase::isVisibleKey(const VXExploreKey& key) { return TessolBrowserController::isKeyVisible(key); }
VXResult BRGridControllerBase::onItemsEdited(const QList<VXExploreKey>&, VXExploreMetadataEditMsg*, bool) {
    return kVXErrNotSupported;
}
VXResult BRGridControllerBase::rotateKeys(const QList<VXExploreKey>&, int32_t) { return kVXErrNotSupported; }
void BRGridControllerBase::initController(bool) {}
// -1 stands for no client: it is the answer when the grid was made without an owner.
int32_t BRGridControllerBase::previewSvcClientID() { return mOwner ? mOwner->previewSvcClientID() : -1; }
void BRGridControllerBase::onPreviewResized(const VXExploreKey&, const QString&) {}
// A default-constructed key comes back, so a caller must be ready for a key that names no item.
VXExploreKey BRGridControllerBase::groupedJpgKeyForRawKey(const VXExploreKey&) { return {}; }
void BRGridControllerBase::onLinkedPreviewResized(const VXExploreKey&, int32_t, const QString&,
                                                  TessolBrowserRenderContext*) {}
void BRGridControllerBase::adjustItemMetadata(BItemMetadataParams&, const VXExploreKey&) {}
VXExploreKey BRGridControllerBase::locationKey() { return {}; }
void BRGridControllerBase::queueResizeRequest(const VXExploreKey&, const QString&) {}
int32_t BRGridControllerBase::pendingResizeRequests() const { return 0; }
void BRGridControllerBase::enableReorderTimer() {}
void BRGridControllerBase::startReorderTimer() {}
void BRGridControllerBase::stopReorderTimer() {}
void BRGridControllerBase::setUpdateTimerEnabled(bool) {}
void BRGridControllerBase::setBrowserCache(TessolBrowserCache*, bool) {}
QList<VXExploreKey> BRGridControllerBase::visibleKeysCopy() const { return {}; }
// Answers success for a key whether or not it is on screen; the result does not tell the two cases
// apart.
VXResult BRGridControllerBase::updateItemIfVisible(const VXExploreKey&) { return kVXNoErr; }
void BRGridControllerBase::updateItemText(BrowserItem*) {}
bool BRGridControllerBase::sceneHasItemOnVolumeOf(const VXExploreKey&) { return false; }
// All four pointers are written without a test, so a caller has to pass four valid ones even if it
// needs a single count. The key list has no influence on the zeros.
void BRGridControllerBase::countKeyTypes(const QList<VXExploreKey>&, int32_t* photos, int32_t* folders,
                                         int32_t* photoshopFiles, int32_t* inExtras) {
    *photos = *folders = *photoshopFiles = *inExtras = 0;
}
VXResult BRGridControllerBase::cacheHintsForKeys(const QList<VXExploreKey>&, bool) { return kVXErrNotSupported; }
void BRGridControllerBase::refreshVisibleKeys() {}
// The thumbnail bit picks the pair of priorities and visibility picks one of the two. Other bits
// in jobFlags are ignored: a job with the bit set for an item off screen gets kPriorityThumbnail,
// and one without it for an item on screen gets kPriorityVisiblePreview.
int32_t BRGridControllerBase::jobPriorityFor(bool visible, uint32_t jobFlags) {
    const bool thumb = (jobFlags & kJobFlagThumbnail) != 0;
    return thumb ? (visible ? kPriorityVisibleThumbnail : kPriorityThumbnail)
                 : (visible ? kPriorityVisiblePreview : kPriorityPreview);
}
// The result is null, so a caller must test it before using the worker.
BRPreflightWorker* BRGridControllerBase::startPreflightWorker(const QList<VXExploreKey>&) { return nullptr; }
void BRGridControllerBase::trackPreflightWorker(BRPreflightWorker*) {}
void BRGridControllerBase::removePreflightWorker(BRPreflightWorker*) {}
void BRGridControllerBase::stopPreflightWorkers() {}
// Zero agrees with startPreflightWorker, which hands out no worker.
int32_t BRGridControllerBase::runningPreflightWorkers() const { return 0; }
// Written through the atomic store, so a thread that reads the level sees either the old or the
// new value.
void BRGridControllerBase::setLoggingLevel(int32_t level) { mLoggingLevel.store(level); }
void BRGridControllerBase::readDebugOptions(const VXConfig*) {}
// Stores the option and nothing more; no relayout or redraw follows from this call.
void BRGridControllerBase::setScrollingControlsOption(SXScrollingControlsOption option) {
    mScrollingControlsOption = option;
}
void BRGridControllerBase::onBrowserItemOrderChange(const QList<VXExploreKey>&, const VXExploreKey&, bool) {}
void BRGridControllerBase::onPreviewQualityTimer() {}
void BRGridControllerBase::onReorderTimer() {}
void BRGridControllerBase::onUpdateTimer() {}
void BRGridControllerBase::handleResizeReady(const VXExploreKey&, int32_t, const QString&,
                                             TessolBrowserRenderContext*) {}
void BRGridControllerBase::queueResize(VXPreviewSvcEntry*, const VXExploreKey&, const QString&, const QString&,
                                       TessolBrowserRenderContext*) {}
// The parameter record is left untouched, so its fields keep what the caller put there.
VXResult BRGridControllerBase::fillItemMetadata(const VXExploreKey&, BItemMetadataParams&) {
    return kVXErrNotSupported;
}
void BRGridControllerBase::onLabelOptions(BrowserItem*) {}
