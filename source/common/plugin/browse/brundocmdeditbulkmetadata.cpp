/*
 * Carries one whole metadata record for a list of photos on top of the single-edit command, and
 * turns down folder access on every call.
 */
#include "brundocmdeditbulkmetadata.h"

#include <atomic>

#include "vx/core/VXLog.h"

BRUndoCmdEditBulkMetaData::BRUndoCmdEditBulkMetaData(IBRController* controller,
                                                     BRGridController* gridController,
                                                     const QList<VXExploreKey>& keys,
                                                     const VXExploreMetadataProperties& metadata)
    : BRUndoCmdEditMetaData(controller, gridController, keys, BREditMetaDataMsg()), mMetadata(metadata) {
    setText(QObject::tr("Edit Metadata"));
}

bool BRUndoCmdEditBulkMetaData::ensureFolderAccess() {
    // Shared by all instances, so exchange lets one call per process write the log line.
    static std::atomic_bool logged{false};
    if (!logged.exchange(true)) VXLogUTF8("BRUndoCmdEditBulkMetaData: not built: writing a whole record");
    return false;
}
