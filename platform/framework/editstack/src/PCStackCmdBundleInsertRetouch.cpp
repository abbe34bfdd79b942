#include "vx/framework/PCStackCmdBundleInsertRetouch.h"

#include <QCoreApplication>

#include "vx/framework/VXCoreStackNode.h"

PCStackCmdBundleInsertRetouch::PCStackCmdBundleInsertRetouch(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                                             VXCoreStackBundle* bundle, int32_t index,
                                                             QUndoCommand* parent)
    : VXCoreStackCmdBundleInsert(ctrlr, group, bundle, index, parent) {
    if (bundle)
        setText(QCoreApplication::translate("VXCoreStackCmd", "%1 Stroke").arg(bundle->displayName()));
}

void PCStackCmdBundleInsertRetouch::redo() {
    if (mFirstRedo) {
        // The brush made the stroke: the bundle is in and drawn already.
        mFirstRedo = false;
        if (mBundle && mBundle->group()) return;
    }
    VXCoreStackCmdBundleInsert::redo();
}

void PCStackCmdBundleInsertRetouch::undo() {
    mFirstRedo = false;
    VXCoreStackCmdBundleInsert::undo();
}
