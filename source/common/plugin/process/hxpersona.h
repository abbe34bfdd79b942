#pragma once
// The noise-reduction persona of the edit module, the whole job of the noise
// product: it describes itself to the module framework under the product's
// name, makes the noise sub-view (the noise and detail controls alone), shows
// the host's left panel only in the products that keep one beside it, and
// resets the develop settings (where the noise settings live) through the
// edit controller.
//
// Reference counted; GUI thread only.

#include "pcpersona.h"

class HXPersona : public PCPersona {
public:
    HXPersona();

    PCSubView* createSubView() override;
    VXResult describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) override;
    QString displayName() const override;
    QString productId() const override;
    VXResult resetSettings() override;
    VXResult show() override;

protected:
    ~HXPersona() override = default;
};
