/*
 * Base of the undoable metadata edits: it keeps the photo keys, the edit message and two
 * callbacks, and holds a reference to the explore service from construction to destruction. Redo
 * and undo change nothing at this level, and the item steps answer kVXErrNotSupported.
 */
#include "brundocmdeditmetadata.h"

#include "vx/framework/VXExploreService.h"

BRUndoCmdEditMetaData::BRUndoCmdEditMetaData(IBRController* controller, BRGridController* gridController,
                                             const QList<VXExploreKey>& keys,
                                             const BREditMetaDataMsg& message)
    : mController(controller), mGridController(gridController),
      mService(VXExploreService::sharedInstanceAddRef()), mKeys(keys), mMessage(message) {}

BRUndoCmdEditMetaData::~BRUndoCmdEditMetaData() {
    // The wait comes before the release, so the service reference is still held until it returns.
    wait();
    if (mService) mService->Release();
}

bool BRUndoCmdEditMetaData::prepare() {
    return false;
}
// Replaces both callbacks together; passing an empty function clears that one.
void BRUndoCmdEditMetaData::setCallbacks(std::function<void()> afterRedo, std::function<void()> afterUndo) {
    mAfterRedo = std::move(afterRedo);
    mAfterUndo = std::move(afterUndo);
}
// Access is granted by default; the bulk edit overrides this to refuse.
bool BRUndoCmdEditMetaData::ensureFolderAccess() {
    return true;
}
void BRUndoCmdEditMetaData::redo() {}
void BRUndoCmdEditMetaData::undo() {}
void BRUndoCmdEditMetaData::run() {}
VXResult BRUndoCmdEditMetaData::redoItems(VXExploreService*, TessolProgressMgr*) {
    return kVXErrNotSupported;
}
VXResult BRUndoCmdEditMetaData::undoItems(VXExploreService*, TessolProgressMgr*) {
    return kVXErrNotSupported;
}
void BRUndoCmdEditMetaData::collectRefreshNeeds() {}
VXResult BRUndoCmdEditMetaData::applyEdit(const VXExploreKey&, VXExploreMetadataProperties&) {
    return kVXErrNotSupported;
}
VXResult BRUndoCmdEditMetaData::restoreEdit(const VXExploreKey&, VXExploreMetadataProperties&) {
    return kVXErrNotSupported;
}
// Judged by the message alone, so values a subclass keeps elsewhere do not count.
bool BRUndoCmdEditMetaData::hasEdit() const {
    return mMessage.isEdit();
}
VXResult BRUndoCmdEditMetaData::editFolderColor(VXExploreBaseItem*, const BREditMetaDataMsg&, bool) {
    return kVXErrNotSupported;
}
void BRUndoCmdEditMetaData::runPass(bool, bool, bool) {}
void BRUndoCmdEditMetaData::refreshGrid(bool) {}
