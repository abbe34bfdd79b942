#include "rspersona.h"

#include <QCoreApplication>

#include "pccontroller.h"
#include "rssubview.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

namespace {

// The settings reset of the sky settings (the edit controller's reset type).
constexpr int32_t kResetSkySettings = 11;

// The sky replacement's product name. It ships only inside the suite, so
// the product registry holds no record of it.
const char* const kSkyProductName = "Caelux";

} // namespace

RSPersona::RSPersona() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDReplaceSky);
}

PCSubView* RSPersona::createSubView() {
    return new RSSubView();
}

VXResult RSPersona::describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
    (void)info;
    return fillPersonality(personality, QT_TRANSLATE_NOOP("PCPersona", "Sky"),
                           VXKeySequence::kModuleReplaceSky, kVXPresetExtChromix, 1.5f);
}

QString RSPersona::displayName() const {
    return QString::fromLatin1(kSkyProductName);
}

QString RSPersona::productId() const {
    return QString::fromLatin1(kSkyProductName);
}

VXResult RSPersona::resetSettings() {
    auto* controller = dynamic_cast<PCController*>(mController);
    if (!controller) return kVXNoErr;
    return controller->resetSettings(kResetSkySettings, QString());
}

VXResult RSPersona::show() {
    if (!mHost) return kVXNoErr;
    mHost->setTabVisible(QStringLiteral("Filters"), false);
    mHost->selectTab(QStringLiteral("Presets"));
    return kVXNoErr;
}
