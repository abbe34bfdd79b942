#pragma once
// The Sky persona of the edit module: it describes itself to the module
// framework ("Sky"), makes the Sky sub-view (RSSubView), hides the host's
// "Filters" tab and selects "Presets" when it becomes current, and resets
// the sky settings through the edit controller.
//
// Reference counted; GUI thread only.

#include "pcpersona.h"

class RSPersona : public PCPersona {
public:
    RSPersona();

    PCSubView* createSubView() override;
    VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) override;
    QString displayName() const override;
    QString productId() const override;
    VXResult resetSettings() override;
    VXResult show() override;

protected:
    ~RSPersona() override = default;
};
