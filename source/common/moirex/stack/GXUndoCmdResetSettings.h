#pragma once
// Undo of a reset of one kind of resize settings (see
// GXStackCtrlr::resetSettings for the kinds). Redo resets; undo puts back
// the stack, the model, the enabled states, the crop and the previews as
// they were at construction.

#include <QUndoCommand>

#include "GXUndoCmdState.h"
#include "vx/imaging/VXImage.h"

class GXUndoCmdResetSettings : public QUndoCommand {
public:
    GXUndoCmdResetSettings(int32_t kind, GXStackCtrlr* stackCtrlr, GXUndoCmdHooks hooks = {});
    ~GXUndoCmdResetSettings() override;

    void redo() override;
    void undo() override;

    bool isValid() const { return mBefore.captured; }
    int32_t kind() const { return mKind; }

private:
    int32_t mKind = 0;
    GXStackCtrlrOwner mStack;
    GXUndoCmdHooks mHooks;
    GXUndoCmdState mBefore;
    // The stack's full-size base image when the command was made.
    VXImageOwner mBaseImage;
};
