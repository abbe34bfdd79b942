/*
 * Supplies the persona's identity from product constants and builds its sub-view, while
 * resetSettings and show act through the controller and host pointers the object holds. Both
 * answer kVXNoErr when that pointer is unset, so a caller cannot tell from the result that nothing
 * was done.
 */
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
    return fillPersonality(personality, QT_TRANSLATE_NOOP("PCPersona", "Visara"),
                           VXKeySequence::kModulePortrait, kVXPresetExtTovani, 2.0f);
}

QString TXPersona::displayName() const {
    return VXQtStringFromCF(kVXProductTovani);
}

QString TXPersona::productId() const {
    return VXQtStringFromCF(kVXProductTovani);
}

VXResult TXPersona::resetSettings() {
    auto* controller = dynamic_cast<PCController*>(mController);
    // The cast is also null for a controller that is not a PCController, so that case ends as
    // quietly as having no controller.
    if (!controller) return kVXNoErr;
    return controller->resetSettings(kResetPortraitSettings, QString());
}

VXResult TXPersona::show() {
    if (!mHost) return kVXNoErr;
    mHost->setTabVisible(QStringLiteral("Filters"), false);
    mHost->selectTab(QStringLiteral("Presets"));
    return kVXNoErr;
}
