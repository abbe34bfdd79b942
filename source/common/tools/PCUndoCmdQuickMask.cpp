#include "PCUndoCmdQuickMask.h"

#include <utility>

PCUndoCmdQuickMask::PCUndoCmdQuickMask(int32_t kind, SXQuickMaskToolCtrlr2* tool,
                                       SXQuickMaskToolCtrlr2::State before,
                                       SXQuickMaskToolCtrlr2::State after, const QString& text,
                                       bool alreadyApplied, QUndoCommand* parent)
    : QUndoCommand(text, parent), mTool(tool), mBefore(std::move(before)), mAfter(std::move(after)),
      mAlreadyApplied(alreadyApplied), mKind(kind) {}

void PCUndoCmdQuickMask::redo() {
    if (mAlreadyApplied) {
        mAlreadyApplied = false;
        return;
    }
    if (mTool && knownKind()) mTool->setState(mAfter);
}

void PCUndoCmdQuickMask::undo() {
    if (mTool && knownKind()) mTool->setState(mBefore);
}
