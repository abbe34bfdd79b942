/*
 * Moves a line-mask outline between two stored shapes as undo steps. Both classes send shapes
 * through restore(), which skips a tool that is gone or disabled. The bundle variant runs its
 * owned change first and the outline second, in undo and in a replayed redo. mAlreadyApplied is
 * spent on the first redo(), because pushing a command onto a QUndoStack calls redo() at once.
 */
#include "PCUndoCmdLineMask.h"

#include <QCoreApplication>

#include "SXLineMaskToolCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"

PCUndoCmdLineMask::PCUndoCmdLineMask(SXLineMaskToolCtrlr* tool, const VXLineMaskShape& before,
                                     const VXLineMaskShape& after, bool alreadyApplied, QUndoCommand* parent)
    : QUndoCommand(parent), mShapeAfter(after), mShapeBefore(before), mTool(tool),
      mAlreadyApplied(alreadyApplied) {
    setText(QCoreApplication::translate("VXCoreStackCmd", "Line Mask"));
}

void PCUndoCmdLineMask::restore(const VXLineMaskShape& shape) {
    // A tool that is not in use keeps no outline.
    if (mTool && mTool->IsEnabled()) mTool->restoreShape(shape);
}

void PCUndoCmdLineMask::redo() {
    if (mAlreadyApplied) {
        mAlreadyApplied = false;
        return;
    }
    restore(mShapeAfter);
}

void PCUndoCmdLineMask::undo() {
    restore(mShapeBefore);
}

// Ownership of the raw `change` pointer passes to mChange, so the caller must not delete it. With
// null, the step moves just the outline.
PCUndoCmdLineMaskAddBundle::PCUndoCmdLineMaskAddBundle(SXLineMaskToolCtrlr* tool,
                                                       VXCoreStackCmdBundleChange* change,
                                                       const VXLineMaskShape& before,
                                                       const VXLineMaskShape& after, bool alreadyApplied,
                                                       QUndoCommand* parent)
    : PCUndoCmdLineMask(tool, before, after, alreadyApplied, parent), mChange(change) {}

// Defined here because unique_ptr needs the complete change type to delete it, and the header only
// declares it.
PCUndoCmdLineMaskAddBundle::~PCUndoCmdLineMaskAddBundle() = default;

void PCUndoCmdLineMaskAddBundle::redo() {
    if (mAlreadyApplied) {
        mAlreadyApplied = false;
        // The change's own mark goes with it.
        if (mChange) mChange->redo();
        return;
    }
    if (mChange) mChange->redo();
    restore(mShapeAfter);
}

void PCUndoCmdLineMaskAddBundle::undo() {
    if (mChange) mChange->undo();
    restore(mShapeBefore);
}
