/*
 * Reads the photos of a folder into the import model through the source manager, when a source
 * opens and again when the subfolder option changes. Both paths end in refill(), which refuses to
 * run without a manager and a source id.
 */
#include "brimportvolumecontroller.h"

#include "brimportsourcemanager.h"
#include "vx/core/VXLog.h"

VXResult BRImportVolumeModelAdaptor::openSource(const QString& sourceId) {
    if (VXResult err = BRImportPtpModelAdaptor::openSource(sourceId)) return err;
    // Without a dialog the subfolders are read, while refill() then passes false for leaving out
    // duplicates.
    return refill(!mDialog || mDialog->includeSubfolders());
}

VXResult BRImportVolumeModelAdaptor::refill(bool includeSubfolders) {
    if (!mManager || mSourceId.isEmpty()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    clearLocalResizedImageCache();
    return mManager->fillVolumeContent(mSourceId, includeSubfolders,
                                       mDialog && mDialog->doNotImportDuplicates());
}

BRImportVolumeController::BRImportVolumeController(IBRImportDialogController* dialog, int32_t columns,
                                                   TessolGraphicsView* view,
                                                   BRImportVolumeModelAdaptor* model)
    : BRImportPtpController(dialog, columns, view, model, false) {}

void BRImportVolumeController::setIncludeSubfolders(bool include) {
    auto* model = static_cast<BRImportVolumeModelAdaptor*>(importModel());
    if (!model || stopped()) return;
    model->refill(include);
    performSearch();
}
