#pragma once
// The Local Adjustments persona of the edit module: it describes itself to
// the module framework ("Local"), makes the Local sub-view (one pane per
// local adjustment), hides the host's "Filters" tab while it is current and
// shows "Presets", and resets the local adjustments through the edit
// controller.
//
// Reference counted; GUI thread only.

#include "pcpersona.h"

class LAPersona : public PCPersona {
public:
    LAPersona();

    PCSubView* createSubView() override;
    VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) override;
    QString displayName() const override;
    QString productId() const override;
    VXResult resetSettings() override;
    VXResult show() override;

protected:
    ~LAPersona() override = default;
};
