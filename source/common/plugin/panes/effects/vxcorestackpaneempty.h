#pragma once
// The placeholder filter's pane: no controls and no blending; its header
// cannot open or close it.

#include "vxcorestackpane.h"

class QFormLayout;

class VXCoreStackPaneEmpty : public VXCoreStackPane {
    Q_OBJECT
public:
    explicit VXCoreStackPaneEmpty(QWidget* parent = nullptr);
    VXResult setup(const VXCoreStackPaneBindInfo& info) override;
    // Each time the pane is put in a column or shown, its show-hide button
    // is turned off again.
    void activate() override;
    bool supportsBlending() const override { return false; }
    // The binding table (JSON): binds nothing.
    static QByteArray bindingTable();
    QFormLayout* formLayout() const { return mFormLayout; }

protected:
    ~VXCoreStackPaneEmpty() override;

private:
    QFormLayout* mFormLayout = nullptr;
};
