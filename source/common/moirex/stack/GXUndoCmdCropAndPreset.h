#pragma once
// Undo of a crop made with the crop tool, or of a crop and resize settings
// taken over from another resize stack (settings loaded from a preset or an
// archive). The first redo captures the new state (from the crop tool when
// there is one); later redos replay it; undo puts back the state recorded
// at construction.

#include <QUndoCommand>

#include "GXUndoCmdState.h"

class GXUndoCmdCropAndPreset : public QUndoCommand {
public:
    // `target` (optional) is the stack whose settings and crop are taken
    // over. Both stacks are retained.
    GXUndoCmdCropAndPreset(GXStackCtrlr* stackCtrlr, GXStackCtrlr* target, GXUndoCmdHooks hooks = {});
    ~GXUndoCmdCropAndPreset() override;

    void redo() override;
    void undo() override;

    // Whether construction recorded the before state (false when the stack
    // was missing).
    bool isValid() const { return mBefore.captured; }

private:
    GXStackCtrlrOwner mStack;
    GXStackCtrlrOwner mTarget;
    GXUndoCmdHooks mHooks;
    GXUndoCmdState mBefore;
    GXUndoCmdState mAfter;
    bool mAfterCaptured = false;
};
