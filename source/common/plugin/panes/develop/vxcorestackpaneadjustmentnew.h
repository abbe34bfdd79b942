#pragma once
// The pane of the current local adjustment (its bundle's one filter,
// VXCoreFilterAdjustmentNew): the raw pane's form and controls, without the
// "Legacy Version" line.

#include "vxcorestackpaneadjustmentraw.h"

class VXCoreStackPaneAdjustmentNew : public VXCoreStackPaneAdjustmentRaw {
    Q_OBJECT
public:
    explicit VXCoreStackPaneAdjustmentNew(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    static QByteArray bindingTable();

protected:
    ~VXCoreStackPaneAdjustmentNew() override = default;
};
