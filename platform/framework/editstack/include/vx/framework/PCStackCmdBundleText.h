#pragma once
// A text box moved or resized with the text tool as one undo step, "Text
// Move": the text bundle's settings before and after, and the box's frame
// before and after (relative to the canvas, as the bundle keeps it).
//
// The tool moves the box itself and pushes the command with the applied
// mark, so the push leaves the stack as it is. Undo and later redos load
// the bundle's settings; before that they hand the frame the box gets to
// the move callback (the tool, so that it shows the box where it goes).
//
// GUI thread only.

#include <functional>

#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackTypes.h"

class PCStackCmdBundleText : public VXCoreStackCmdBundleChange {
public:
    using MoveCallback = std::function<void(const VXRectF&)>;

    PCStackCmdBundleText(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                         QUndoCommand* parent = nullptr);
    ~PCStackCmdBundleText() override;

    void setOldRect(const VXRectF& rect) { mOldRect = rect; }
    void setNewRect(const VXRectF& rect) { mNewRect = rect; }
    VXRectF oldRect() const { return mOldRect; }
    VXRectF newRect() const { return mNewRect; }
    void setMoveCallback(MoveCallback callback) { mMoved = std::move(callback); }

    void redo() override;
    void undo() override;

private:
    void moveTo(const VXRectF& rect);
    VXRectF mOldRect{};
    VXRectF mNewRect{};
    MoveCallback mMoved;
};
