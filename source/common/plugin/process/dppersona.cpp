/*
 * Supplies the Develop persona's identity, sub-view and reset, and sets the host's left side for
 * it. Its show() hides the two items that CXPersona::show() makes visible, so Develop does not
 * depend on the Effects persona having tidied up first.
 */
#include "dppersona.h"

#include <QCoreApplication>
#include <QString>

#include "pccontroller.h"
#include "pcview.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

namespace {

// The edit controller's reset of the develop settings.
constexpr int32_t kResetDevelopSettings = 2;

} // namespace

DPPersona::DPPersona() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDDevelop);
}

PCSubView* DPPersona::createSubView() {
    return PCView::createDevelopSubView();
}

VXResult DPPersona::describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
    (void)info;
    return fillPersonality(personality, QT_TRANSLATE_NOOP("PCPersona", "Develop"),
                           VXKeySequence::kModuleDevelop, kVXPresetExtEnhance, 0.0f);
}

QString DPPersona::displayName() const {
    return VXQtStringFromCF(kVXProductDevelop);
}

QString DPPersona::productId() const {
    return VXQtStringFromCF(kVXProductDevelop);
}

VXResult DPPersona::resetSettings() {
    auto* controller = dynamic_cast<PCController*>(mController);
    // Without a PCController nothing is reset, yet the result is kVXNoErr, so a caller cannot tell
    // the two cases apart.
    if (!controller) return kVXNoErr;
    return controller->resetSettings(kResetDevelopSettings, QString());
}

VXResult DPPersona::show() {
    if (!mHost) return kVXNoErr;
    mHost->setTabVisible(QStringLiteral("Filters"), false);
    mHost->setTabVisible(QStringLiteral("preview_toggle"), false);
    // Selected after the Filters tab is hidden, so the left panel ends on a tab that is visible.
    mHost->selectTab(QStringLiteral("Presets"));
    return kVXNoErr;
}
