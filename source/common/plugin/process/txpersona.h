#pragma once
// The Portrait persona of the edit module: it describes itself to the
// module framework ("Visara"), makes the Portrait sub-view (TXSubView),
// hides the host's "Filters" tab and selects "Presets" when it becomes
// current, and resets the portrait settings through the edit controller.
//
// Reference counted; GUI thread only.

#include "pcpersona.h"

class TXPersona : public PCPersona {
public:
    TXPersona();

    PCSubView* createSubView() override;
    VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) override;
    QString displayName() const override;
    QString productId() const override;
    VXResult resetSettings() override;
    VXResult show() override;

protected:
    ~TXPersona() override = default;
};
