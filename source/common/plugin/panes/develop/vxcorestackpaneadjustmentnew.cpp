#include "vxcorestackpaneadjustmentnew.h"

#include "vx/framework/PCModel.h"

QByteArray VXCoreStackPaneAdjustmentNew::bindingTable() {
    // The raw pane's table on the current filter (the keys keep their
    // names); the mode combo has no bound label.
    QByteArray table = VXCoreStackPaneAdjustmentRaw::bindingTable();
    table.replace("\"VXCoreFilterAdjustmentRaw\"", "\"VXCoreFilterAdjustmentNew\"");
    table.replace("\"widget\": \"paintModeComboBox\", \"label\": \"paintModeLabel\",",
                  "\"widget\": \"paintModeComboBox\",");
    return table;
}

VXCoreStackPaneAdjustmentNew::VXCoreStackPaneAdjustmentNew(QWidget* parent)
    : VXCoreStackPaneAdjustmentRaw(parent) {
    // Its own name, so it is not taken for the previous generation's pane.
    setObjectName(QStringLiteral("VXCoreStackPaneAdjustmentNew"));
}

VXResult VXCoreStackPaneAdjustmentNew::setup(const VXCoreStackPaneBindInfo& info) {
    return setupLocal(info, PCModel::kBundleAdjustmentNew, bindingTable());
}

#include "moc_vxcorestackpaneadjustmentnew.cpp"
