#include "pcplugin.h"

#include <mutex>

#include "pcdocmgr.h"
#include "pcprocessswitches.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

namespace {

QString qs(CFStringRef text) {
    return VXQtStringFromCF(text);
}

} // namespace

QList<PCPlugin::PersonaDescription> PCPlugin::personas(const SXHostConfig& config) {
    const bool effects = config.isEffectsProduct(), portrait = config.isPortraitProduct(),
               resize = config.isResizeProduct(), noise = config.isNoiseProduct(),
               hdr = config.isHDRProduct();
    QList<PersonaDescription> list;
    if (!effects && !portrait && !resize && !noise)
        list.append({qs(kVXKMFPluginIDDevelop), qs(kVXProductDevelop), tr("Develop"), 0.0f,
                     VXKeySequence::kModuleDevelop});
    if (!portrait && !resize && !noise)
        list.append({qs(kVXKMFPluginIDLocalAdjustments), tr("Local Adjustments"), tr("Local"), 3.0f,
                     VXKeySequence::kModuleLocalAdjustment});
    if (!effects && !hdr && !resize && !noise)
        list.append({qs(kVXKMFPluginIDTovani), qs(kVXProductTovani), tr("Visara"), 2.0f,
                     VXKeySequence::kModulePortrait});
    if (!portrait && !resize && !noise)
        list.append({qs(kVXKMFPluginIDChromix), qs(kVXProductChromix), tr("Effects"), 1.0f,
                     VXKeySequence::kModuleEffects});
    if (noise)
        list.append({qs(kVXKMFPluginIDHushel), qs(kVXProductHushel), qs(kVXProductHushel), 2.0f,
                     VXKeySequence::kModuleHushel});
    if (config.isSuiteProduct())
        list.append({qs(kVXKMFPluginIDReplaceSky), tr("Sky Replacement"), tr("Sky"), 1.5f,
                     VXKeySequence::kModuleReplaceSky});
    return list;
}

PCPlugin::PCPlugin(QObject* parent) : IVXPlugin(parent) {
    registerProcessModuleSwitches();
    mDocMgr = new PCDocMgr();
}

PCPlugin::~PCPlugin() {
    delete mDocMgr;
}

KMFPluginInterface* PCPlugin::builtInModule() {
    static PCPlugin* module = new PCPlugin;
    return module;
}

int PCPlugin::pluginInfo(KMFPluginInfo& info) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    info.setPluginID(qs(kVXKMFPluginIDProcess));
    info.setDisplayName(qs(kVXProductPhotavia));
    info.setSupportApply(true);
    info.setPreviewerType(kKMFPreviewerMain);
    info.setSupportPresetsTab(true);
    info.setSupportOverallSettingsTab(true);
    info.setSupportLocalAdjustmentsTab(true);
    info.setSupportViewStateButton(true);
    info.setSupportResetAllButton(true);
    info.setSupportSaveAndCloseButtons(true);
    info.setRequiresPhoto(true);
    info.setSupportFastSwitch(true);
    if (config) {
        info.setSupportFilmstrip(
            !(config->isEffectsProduct() || config->isHDRProduct() || config->isPortraitProduct()));
        info.setSupportResetButton(!(config->isEffectsProduct() || config->isNoiseProduct()));
        info.setSupportSyncButton(config->isSuiteProduct() || config->isResizeProduct() ||
                                  config->isNoiseProduct());
        info.setSupportNonDestructiveEditing(!config->isResizeProduct());
        // No preset extension: the module cannot read presets yet, so dropped
        // preset files are not routed to it.
        for (const PersonaDescription& persona : personas(*config)) {
            KMFPluginPersonality personality(qs(kVXKMFPluginIDProcess), persona.personaId);
            personality.setDisplayName(persona.displayName);
            personality.setModuleButtonName(persona.buttonName);
            personality.setModuleButtonToolTip(
                tr("Switch to %1 (%2)")
                    .arg(persona.displayName, persona.shortcut.toString(QKeySequence::PortableText)));
            personality.setShortcut(persona.shortcut);
            personality.setSortOrder(persona.sortOrder);
            info.addPersonality(personality);
        }
    }
    return kVXNoErr;
}

int PCPlugin::activate(KMFRunInfo&) {
    static std::once_flag once;
    std::call_once(once, [] {
        VXLogWithParams(kVXLogInfo, "PCPlugin", kVXErrNotSupported,
                        "The edit module is not available in this build");
    });
    return kVXErrNotSupported;
}
