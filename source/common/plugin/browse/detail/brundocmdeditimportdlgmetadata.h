#pragma once
// The undoable edit of the metadata an import will apply: a metadata preset
// applied in the import dialog's add-metadata pane. It changes only the
// pane's fields, never the catalog. redo shows the new values (fields empty
// in them keep what the pane shows); undo gives the pane back every field it
// showed when the command was made, empty ones included.

#include <QUndoCommand>

#include <optional>

#include "vx/framework/VXExploreItem.h"

class BRMetaDataPaneBase;

class BRUndoCmdEditImportDlgMetaData : public QUndoCommand {
public:
    // The pane is not owned and must outlive the command (the import dialog
    // clears the stack when it closes).
    BRUndoCmdEditImportDlgMetaData(BRMetaDataPaneBase* pane, const VXExploreMetadataProperties& properties);

    void redo() override;
    void undo() override;

    bool hasPreviousProperties() const { return mPreviousProperties.has_value(); }

private:
    BRMetaDataPaneBase* mPane = nullptr;
    VXExploreMetadataProperties mNewProperties;
    std::optional<VXExploreMetadataProperties> mPreviousProperties;
};
