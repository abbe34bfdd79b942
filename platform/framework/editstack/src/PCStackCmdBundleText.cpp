/*
 * Makes the move of a text box undoable: the recorded rectangle goes to the mMoved callback first,
 * then the base command changes the bundle's settings.
 */
#include "vx/framework/PCStackCmdBundleText.h"

#include <QCoreApplication>

PCStackCmdBundleText::PCStackCmdBundleText(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                           VXCoreStackBundle* bundle, QUndoCommand* parent)
    : VXCoreStackCmdBundleChange(ctrlr, group, bundle, parent) {
    setText(QCoreApplication::translate("VXCoreStackCmdBundleChange", "Text Move"));
}

PCStackCmdBundleText::~PCStackCmdBundleText() = default;

void PCStackCmdBundleText::moveTo(const VXRectF& rect) {
    // Without a callback, or with an empty rectangle, the box stays put and only the settings
    // change.
    if (mMoved && !rect.isEmpty()) mMoved(rect);
}

void PCStackCmdBundleText::redo() {
    // The push of a move the tool made: the box is there already.
    if (!applied()) moveTo(mNewRect);
    setText(QCoreApplication::translate("VXCoreStackCmdBundleChange", "Text Move"));
    VXCoreStackCmdBundleChange::redo();
}

void PCStackCmdBundleText::undo() {
    moveTo(mOldRect);
    VXCoreStackCmdBundleChange::undo();
}
