/*
 * Supplies the identity, sub-view and reset of the Local Adjustments persona. Its show() hides the
 * Filters tab first and then selects Presets, so the left panel does not stay on a hidden tab.
 */
#include "lapersona.h"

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

// The edit controller's reset of the local adjustments.
constexpr int32_t kResetLocalAdjustments = 5;

} // namespace

LAPersona::LAPersona() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDLocalAdjustments);
}

PCSubView* LAPersona::createSubView() {
    return PCView::createLocalSubView();
}

VXResult LAPersona::describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
    (void)info;
    // The short label "Local" goes to the framework here, while displayName() gives the longer
    // form. The preset extension is the same one CXPersona passes.
    return fillPersonality(personality, QT_TRANSLATE_NOOP("PCPersona", "Local"),
                           VXKeySequence::kModuleLocalAdjustment, kVXPresetExtChromix, 3.0f);
}

QString LAPersona::displayName() const {
    return QCoreApplication::translate("PCPersona", "Local Adjustments");
}

// Deliberately not translated, unlike displayName(): the ID stays the same whatever language the
// application runs in.
QString LAPersona::productId() const {
    return QStringLiteral("Local Adjustments");
}

VXResult LAPersona::resetSettings() {
    auto* controller = dynamic_cast<PCController*>(mController);
    if (!controller) return kVXNoErr;
    return controller->resetSettings(kResetLocalAdjustments, QString());
}

VXResult LAPersona::show() {
    if (!mHost) return kVXNoErr;
    mHost->setTabVisible(QStringLiteral("Filters"), false);
    mHost->selectTab(QStringLiteral("Presets"));
    return kVXNoErr;
}
