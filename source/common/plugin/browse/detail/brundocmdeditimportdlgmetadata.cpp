#include "brundocmdeditimportdlgmetadata.h"

#include <QCoreApplication>
#include <QUndoStack>

#include "brmetadatapanebase.h"

BRUndoCmdEditImportDlgMetaData::BRUndoCmdEditImportDlgMetaData(BRMetaDataPaneBase* pane,
                                                               const VXExploreMetadataProperties& properties,
                                                               QObject* guard)
    : mPane(pane), mNewProperties(properties), mGuard(guard), mGuarded(guard != nullptr) {
    setText(QCoreApplication::translate("BRUndoCmdEditImportDlgMetaData", "Edit Metadata"));
    if (mPane) mPreviousProperties = mPane->currentMetadata();
}

BRMetaDataPaneBase* BRUndoCmdEditImportDlgMetaData::pane() const {
    return mGuarded && !mGuard ? nullptr : mPane;
}

void BRUndoCmdEditImportDlgMetaData::redo() {
    if (BRMetaDataPaneBase* p = pane()) p->setMetadataProperties(mNewProperties, false);
}

void BRUndoCmdEditImportDlgMetaData::undo() {
    if (BRMetaDataPaneBase* p = pane(); p && mPreviousProperties)
        p->setMetadataProperties(*mPreviousProperties, true);
}

void BRUndoCmdEditImportDlgMetaData::dropCommandsOf(QUndoStack* stack, QObject* guard) {
    if (!stack || !guard) return;
    auto ours = [guard](const QUndoCommand* c) {
        const auto* edit = dynamic_cast<const BRUndoCmdEditImportDlgMetaData*>(c);
        return edit && edit->mGuard == guard;
    };
    // Redo steps above the current one: a push of a placeholder drops them.
    bool any = false;
    for (int i = 0; i < stack->count(); ++i)
        if (ours(stack->command(i))) any = true;
    if (!any) return;
    // The current steps of this guard at the top: made obsolete, undoing
    // them deletes them without running their undo (nothing is left to
    // fill).
    auto* placeholder = new QUndoCommand();
    stack->push(placeholder);
    placeholder->setObsolete(true);
    stack->undo();
    int top = stack->index();
    while (top > 0 && ours(stack->command(top - 1))) {
        auto* c = const_cast<QUndoCommand*>(stack->command(top - 1));
        static_cast<BRUndoCmdEditImportDlgMetaData*>(c)->mPane = nullptr;
        c->setObsolete(true);
        stack->undo();
        top = stack->index();
    }
    // Further down they stay as steps that do nothing.
    for (int i = 0; i < stack->count(); ++i)
        if (ours(stack->command(i)))
            static_cast<BRUndoCmdEditImportDlgMetaData*>(const_cast<QUndoCommand*>(stack->command(i)))
                ->mPane = nullptr;
}
