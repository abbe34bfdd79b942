#include "hxpersona.h"

#include <QCoreApplication>
#include <QString>

#include "pccontroller.h"
#include "pcview.h"
#include "sxhostconfig.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

namespace {

// The noise settings are develop settings: their reset is the develop one.
constexpr int32_t kResetDevelopSettings = 2;

} // namespace

HXPersona::HXPersona() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDHushel);
}

PCSubView* HXPersona::createSubView() {
    return PCView::createNoiseSubView();
}

VXResult HXPersona::describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
    (void)info;
    // The product's own name on its button: a name, not a word to translate
    // (no catalog holds it, so the translation gives it back as it is).
    return fillPersonality(personality, "Hushel", VXKeySequence::kModuleHushel, kVXPresetExtHushel, 2.0f);
}

QString HXPersona::displayName() const {
    return VXQtStringFromCF(kVXProductHushel);
}

QString HXPersona::productId() const {
    return VXQtStringFromCF(kVXProductHushel);
}

VXResult HXPersona::resetSettings() {
    auto* controller = dynamic_cast<PCController*>(mController);
    if (!controller) return kVXNoErr;
    return controller->resetSettings(kResetDevelopSettings, QString());
}

VXResult HXPersona::show() {
    if (!mHost) return kVXNoErr;
    // The noise product is the job alone: the left panel (presets, the
    // catalog) stays beside it only in the products that have them.
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const bool keepsPanel =
        config && (config->isSuiteProduct() || config->isResizeProduct() || config->isEffectsProduct() ||
                   config->isHDRProduct() || config->isPortraitProduct());
    mHost->setLeftPanelVisible(keepsPanel);
    return kVXNoErr;
}
