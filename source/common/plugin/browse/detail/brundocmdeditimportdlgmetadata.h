#pragma once
// The undoable edit of the metadata an import will apply: a metadata preset
// applied in the import dialog's add-metadata pane. It changes only the
// pane's fields, never the catalog. redo shows the new values (fields empty
// in them keep what the pane shows); undo gives the pane back every field it
// showed when the command was made, empty ones included.

#include <QPointer>
#include <QUndoCommand>

#include <optional>

#include "vx/framework/VXExploreItem.h"

class BRMetaDataPaneBase;
class QUndoStack;

class BRUndoCmdEditImportDlgMetaData : public QUndoCommand {
public:
    // The pane is not owned. With a guard (the pane's widget) the command
    // does nothing once the guard is gone; the pane drops its commands from
    // the stack before it goes (dropCommandsOf).
    BRUndoCmdEditImportDlgMetaData(BRMetaDataPaneBase* pane, const VXExploreMetadataProperties& properties,
                                   QObject* guard = nullptr);

    void redo() override;
    void undo() override;

    bool hasPreviousProperties() const { return mPreviousProperties.has_value(); }

    // Takes this guard's commands off the top of the stack (a modal
    // dialog's are the last ones pushed) without running their undo, and
    // leaves the steps below as they were; commands of it further down
    // stay, doing nothing. The redo steps above the current one go.
    static void dropCommandsOf(QUndoStack* stack, QObject* guard);

private:
    BRMetaDataPaneBase* pane() const;

    BRMetaDataPaneBase* mPane = nullptr;
    VXExploreMetadataProperties mNewProperties;
    std::optional<VXExploreMetadataProperties> mPreviousProperties;
    QPointer<QObject> mGuard;
    bool mGuarded = false;
};
