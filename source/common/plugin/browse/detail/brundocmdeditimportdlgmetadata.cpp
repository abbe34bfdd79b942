#include "brundocmdeditimportdlgmetadata.h"

#include <QCoreApplication>

#include "brmetadatapanebase.h"

BRUndoCmdEditImportDlgMetaData::BRUndoCmdEditImportDlgMetaData(BRMetaDataPaneBase* pane,
                                                               const VXExploreMetadataProperties& properties)
    : mPane(pane), mNewProperties(properties) {
    setText(QCoreApplication::translate("BRUndoCmdEditImportDlgMetaData", "Edit Metadata"));
    if (mPane) mPreviousProperties = mPane->currentMetadata();
}

void BRUndoCmdEditImportDlgMetaData::redo() {
    if (mPane) mPane->setMetadataProperties(mNewProperties, false);
}

void BRUndoCmdEditImportDlgMetaData::undo() {
    if (mPane && mPreviousProperties) mPane->setMetadataProperties(*mPreviousProperties, true);
}
