// The browse controller's metadata: the record shared by the selection that
// the metadata pane shows.

#include "brcontroller.h"

void BRController::setSharedMetadata(const VXExploreMetadataProperties* record) {
    if (record)
        mSharedMetadata = *record;
    else
        mSharedMetadata.reset();
    emit updateMetaDataPane();
}
