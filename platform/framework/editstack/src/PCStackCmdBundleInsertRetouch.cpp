#include "vx/framework/PCStackCmdBundleInsertRetouch.h"

#include <QCoreApplication>
#include <QString>

#include "vx/framework/VXCoreStackNode.h"

PCStackCmdBundleInsertRetouch::PCStackCmdBundleInsertRetouch(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                                             VXCoreStackBundle* bundle, int32_t index,
                                                             QUndoCommand* parent)
    : VXCoreStackCmdBundleInsert(ctrlr, group, bundle, index, parent) {
    if (!bundle) return;
    // A bundle named for its stroke already ("Healing Stroke") is the
    // step's name as it is: no doubled word.
    const QString name = bundle->displayName();
    const QString stroke = QCoreApplication::translate("VXCoreStackCmd", "Stroke");
    setText(name.endsWith(QLatin1Char(' ') + stroke) || name == stroke
                ? name
                : QCoreApplication::translate("VXCoreStackCmd", "%1 Stroke").arg(name));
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
