/*
 * Tells the Develop and Effects personas from the others by comparing ids, asks the host to take
 * back the tool groups a persona recorded, and fills the descriptive fields the edit personas
 * share. The two lists of recorded groups are the only state changed here; the personality that is
 * filled belongs to the caller.
 */
#include "pcpersona.h"

#include <QCoreApplication>

#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPluginInfo.h"

bool PCPersona::isDevelopPersona() const {
    return mPersonaId == VXQtStringFromCF(kVXKMFPluginIDDevelop);
}

bool PCPersona::isEffectsPersona() const {
    return mPersonaId == VXQtStringFromCF(kVXKMFPluginIDChromix);
}

VXResult PCPersona::removeTools() {
    if (mHost) {
        for (const KMFToolButtonList& buttons : mToolButtons)
            mHost->removeToolButtons(buttons);
        for (const KMFToolButtonList& group : mToolGroups)
            mHost->removeToolGroup(group);
    }
    // Emptied with or without a host, so a second call asks the host for nothing, and groups
    // recorded while no host was set are forgotten as well.
    mToolButtons.clear();
    mToolGroups.clear();
    return kVXNoErr;
}

VXResult PCPersona::fillPersonality(KMFPluginPersonality* personality, const char* buttonName,
                                    const QKeySequence& shortcut, CFStringRef presetExtension,
                                    float sortOrder) const {
    if (!personality) return VX_LOG_EVENT(kVXErrNullObject);
    const QString name = displayName();
    personality->setPluginID(VXQtStringFromCF(kVXKMFPluginIDProcess));
    personality->setPersonalityID(mPersonaId);
    personality->setDisplayName(name);
    personality->setModuleButtonName(QCoreApplication::translate("PCPersona", buttonName));
    personality->setModuleButtonToolTip(QCoreApplication::translate("PCPersona", "Switch to %1 (%2)")
                                            .arg(name, shortcut.toString(QKeySequence::PortableText)));
    personality->setShortcut(shortcut);
    personality->setPresetExtension(VXQtStringFromCF(presetExtension));
    personality->setSortOrder(sortOrder);
    return kVXNoErr;
}
