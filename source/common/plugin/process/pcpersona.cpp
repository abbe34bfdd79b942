#include "pcpersona.h"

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
