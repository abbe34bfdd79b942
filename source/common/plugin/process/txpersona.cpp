#include "txpersona.h"

#include <QCoreApplication>

#include "pccontroller.h"
#include "txsubview.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

namespace {

// The settings reset of the portrait settings (the edit controller's reset
// type).
constexpr int32_t kResetPortraitSettings = 6;

} // namespace

TXPersona::TXPersona() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDTovani);
}

PCSubView* TXPersona::createSubView() {
    return new TXSubView();
}

VXResult TXPersona::describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
    (void)info;
    if (!personality) return VX_LOG_EVENT(kVXErrNullObject);
    const QKeySequence shortcut = VXKeySequence::kModulePortrait;
    personality->setPluginID(VXQtStringFromCF(kVXKMFPluginIDProcess));
    personality->setPersonalityID(mPersonaId);
    personality->setDisplayName(displayName());
    personality->setModuleButtonName(QCoreApplication::translate("PCPersona", "Visara"));
    personality->setModuleButtonToolTip(
        QCoreApplication::translate("PCPersona", "Switch to %1 (%2)")
            .arg(displayName(), shortcut.toString(QKeySequence::PortableText)));
    personality->setShortcut(shortcut);
    // No preset extension yet: the module does not read preset files, so
    // dropped ones are not routed to it.
    personality->setPresetExtension(QString());
    personality->setSortOrder(2.0f);
    return kVXNoErr;
}

QString TXPersona::displayName() const {
    return VXQtStringFromCF(kVXProductTovani);
}

QString TXPersona::productId() const {
    return VXQtStringFromCF(kVXProductTovani);
}

VXResult TXPersona::resetSettings() {
    auto* controller = dynamic_cast<PCController*>(mController);
    if (!controller) return kVXNoErr;
    return controller->resetSettings(kResetPortraitSettings, QString());
}

VXResult TXPersona::show() {
    if (!mHost) return kVXNoErr;
    mHost->setTabVisible(QStringLiteral("Filters"), false);
    mHost->selectTab(QStringLiteral("Presets"));
    return kVXNoErr;
}
