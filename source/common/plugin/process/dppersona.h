#pragma once
// The Develop persona of the edit module: it describes itself to the module
// framework ("Develop"), makes the Develop sub-view (the tone, details,
// lens and transform panes), hides the host's "Filters" tab and its style
// preview toggle while it is current and shows "Presets", and resets the
// develop settings through the edit controller.
//
// Reference counted; GUI thread only.

#include "pcpersona.h"

class DPPersona : public PCPersona {
public:
    DPPersona();

    PCSubView* createSubView() override;
    VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) override;
    QString displayName() const override;
    QString productId() const override;
    VXResult resetSettings() override;
    VXResult show() override;

protected:
    ~DPPersona() override = default;
};
