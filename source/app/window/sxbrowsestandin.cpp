/*
 * Builds a single module object on first request and has it describe itself to the caller through
 * a filled-in info record.
 */
#include "sxbrowsestandin.h"

#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginIDs.h"

KMFPluginInterface* SXBrowseStandIn::builtInModule() {
    static SXBrowseStandIn* module = new SXBrowseStandIn;
    return module;
}

int SXBrowseStandIn::pluginInfo(KMFPluginInfo& info) {
    info.setPluginID(VXQtStringFromCF(kVXKMFPluginIDBrowse));
    info.setDisplayName(tr("Browse"));
    info.setRequiresPhoto(false);
    return kVXNoErr;
}
