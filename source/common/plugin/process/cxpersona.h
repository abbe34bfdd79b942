#pragma once
// The Effects persona of the edit module: it describes itself to the module
// framework ("Effects"), makes the Effects sub-view (CXSubView), shows the
// host's "Filters" tab and its style-preview toggle while it is current
// and comes back to the left tab the user last had in it ("Presets" or
// "Filters"), and resets the effects settings through the edit controller.
//
// Reference counted; GUI thread only.

#include "pcpersona.h"

class CXPersona : public PCPersona {
public:
    CXPersona();

    PCSubView* createSubView() override;
    VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) override;
    QString displayName() const override;
    QString productId() const override;
    VXResult resetSettings() override;
    VXResult show() override;
    VXResult restoreState() override;
    VXResult hide() override;

protected:
    ~CXPersona() override = default;
};
