#pragma once
// The module under the browse id until the browse module is built: it needs
// no photo and shows nothing, so that a module that is left with Done has a
// next module to go to (the switch away is what saves its document).
//
// GUI thread only.

#include "vx/moduleframework/KMFPluginBase.h"

class SXBrowseStandIn : public KMFPluginBase {
    Q_OBJECT
public:
    using KMFPluginBase::KMFPluginBase;

    // The one stand-in the plug-in manager makes.
    static KMFPluginInterface* builtInModule();

    int pluginInfo(KMFPluginInfo& info) override;
};
