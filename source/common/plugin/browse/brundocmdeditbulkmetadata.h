#pragma once
// Placeholder of the undoable edit that writes a whole record (a metadata
// preset merged into the photos' metadata) to a list of photos. Until the
// record writer is built it refuses to prepare, so its creator deletes it
// unpushed and reports the failure.

#include "brundocmdeditmetadata.h"
#include "vx/framework/VXExploreItem.h"

class BRUndoCmdEditBulkMetaData : public BRUndoCmdEditMetaData {
    Q_OBJECT
public:
    BRUndoCmdEditBulkMetaData(IBRController* controller, BRGridController* gridController,
                              const QList<VXExploreKey>& keys, const VXExploreMetadataProperties& metadata);
    bool ensureFolderAccess() override;

private:
    VXExploreMetadataProperties mMetadata;
};
