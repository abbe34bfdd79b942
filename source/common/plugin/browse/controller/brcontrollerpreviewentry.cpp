// The browse controller's part in a photo rendered anew elsewhere: the
// photo stops waiting in the reprocess list, and the grid takes the preview
// service entry's new preview.

#include <QMutexLocker>

#include <string>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "vx/framework/VXPreviewSvcEntry.h"

void BRController::removePendingPath(const QString& guid) {
    if (guid.isEmpty()) return;
    QMutexLocker lock(&mReprocessMutex);
    mReprocessList.removeAll(guid);
}

void BRController::updatePreviewEntry(VXPreviewSvcEntry* entry, const QString& settingsId, int32_t force) {
    if (!entry || !mGridController) return;
    mGridController->queueResizeForEntry(entry, settingsId.toStdString(), force != 0);
}
