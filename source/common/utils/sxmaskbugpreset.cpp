/*
 * Keeps one dictionary in the preset data under kBugModelKey and carries it across the base
 * class's loading, which would otherwise lose it.
 */
#include "sxmaskbugpreset.h"

#include "vx/corefoundation/CFDictionary.h"

VXResult SXMaskBugPreset::initWithPresetData(CFDictionaryRef data) {
    // The base starts the preset data afresh, so the model is held across.
    CFRef<CFDictionaryRef> model;
    // CFGetTypeID must not be given null, so data is tested first; without a dictionary model
    // stays null.
    if (data && CFGetTypeID(data) == CFDictionaryGetTypeID()) {
        const VXPresetData given(data);
        model = CFRef<CFDictionaryRef>::retain(given.dictionaryValue(kBugModelKey));
    }
    if (VXResult err = VXPreset::initWithPresetData(data)) return err;
    setBugModel(model.get());
    return kVXNoErr;
}

CFDictionaryRef SXMaskBugPreset::bugModel() const {
    return data().dictionaryValue(kBugModelKey);
}

void SXMaskBugPreset::setBugModel(CFDictionaryRef model) {
    data().setValue(kBugModelKey, model);
}

std::unique_ptr<VXPreset> SXMaskBugPresetFactory::createPreset() const {
    return std::make_unique<SXMaskBugPreset>();
}
