#include "pcpersona.h"

#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"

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
    mToolButtons.clear();
    mToolGroups.clear();
    return kVXNoErr;
}
