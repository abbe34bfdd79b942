#pragma once
// The camera browser as the dialog places it: opens the device's source in
// its model and shows it through its controller.

#include "brimportgridview.h"

class BRImportPtpModelAdaptor;

class BRImportPtpGridView : public BRImportGridView {
    Q_OBJECT
public:
    using BRImportGridView::BRImportGridView;
    ~BRImportPtpGridView() override;

    // 1005 without a source; the walk's faults arrive later through the
    // dialog's cancelLoad.
    VXResult open(const BRImportSource* source) override;
    BRImportPtpModelAdaptor* model() const;
};
