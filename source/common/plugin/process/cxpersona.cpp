/*
 * Ties the host's left tabs to the Effects persona: hide() stores the selected tab's name under a
 * preference key, and restoreState() selects that tab again. show() itself ends on Presets, so a
 * remembered Filters tab comes back only if restoreState() runs after it. Without a host these
 * three do nothing and still return kVXNoErr.
 */
#include "cxpersona.h"

#include <QCoreApplication>

#include "cxsubview.h"
#include "pccontroller.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

// The edit controller's reset of the effects settings.
constexpr int32_t kResetEffectsSettings = 3;

// The first two names are tab identifiers and also the values written to the preferences, so
// renaming one orphans what is already stored.
const QString kFilters = QStringLiteral("Filters");
const QString kPresets = QStringLiteral("Presets");
const QString kPreviewToggle = QStringLiteral("preview_toggle");

} // namespace

CXPersona::CXPersona() {
    mPersonaId = VXQtStringFromCF(kVXKMFPluginIDChromix);
}

PCSubView* CXPersona::createSubView() {
    return new CXSubView();
}

VXResult CXPersona::describePersonality(KMFPluginInfo* info, KMFPluginPersonality* personality) {
    (void)info;
    // QT_TRANSLATE_NOOP only marks the label for the translation catalogs; the untranslated text
    // is what gets passed on.
    return fillPersonality(personality, QT_TRANSLATE_NOOP("PCPersona", "Effects"),
                           VXKeySequence::kModuleEffects, kVXPresetExtChromix, 1.0f);
}

QString CXPersona::displayName() const {
    return VXQtStringFromCF(kVXProductChromix);
}

QString CXPersona::productId() const {
    return VXQtStringFromCF(kVXProductChromix);
}

VXResult CXPersona::resetSettings() {
    auto* controller = dynamic_cast<PCController*>(mController);
    if (!controller) return kVXNoErr;
    return controller->resetSettings(kResetEffectsSettings, QString());
}

VXResult CXPersona::show() {
    if (!mHost) return kVXNoErr;
    mHost->setTabVisible(kFilters, true);
    mHost->setTabVisible(kPreviewToggle, true);
    mHost->selectTab(kFilters);
    mHost->selectTab(kPresets);
    return kVXNoErr;
}

VXResult CXPersona::restoreState() {
    KMFSettings* store = mHost ? mHost->settingsStore() : nullptr;
    if (!store) return kVXNoErr;
    const QString tab =
        store->value(QLatin1String(VXPreferenceKeys::kEffectsModuleTabNameSelected)).toString();
    // With nothing stored the name is empty and the current tab stays.
    if (!tab.isEmpty()) mHost->selectTab(tab);
    return kVXNoErr;
}

VXResult CXPersona::hide() {
    if (!mHost) return kVXNoErr;
    // Read before any tab is hidden, so the stored name is the user's choice and not a result of
    // the hiding.
    const bool presets = mHost->isTabSelected(kPresets);
    if (KMFSettings* store = mHost->settingsStore())
        store->setValue(QLatin1String(VXPreferenceKeys::kEffectsModuleTabNameSelected),
                        presets ? kPresets : kFilters);
    // The other personas of this build arrange no tabs of their own yet:
    // the filters and their toggle go with this one.
    mHost->setTabVisible(kFilters, false);
    mHost->setTabVisible(kPreviewToggle, false);
    // If Filters was selected, "Filters" is stored, its tab is hidden, and Presets is selected so
    // that no hidden tab stays current.
    if (!presets) mHost->selectTab(kPresets);
    return kVXNoErr;
}
