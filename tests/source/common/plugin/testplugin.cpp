// A module in a plug-in library, built several ways for the loading tests:
//   TESTPLUGIN_API_VERSION  the version GetAPIVersion answers (default 321)
//   TESTPLUGIN_NO_CREATE    no CreateInstance export
//   TESTPLUGIN_NO_VERSION   no GetAPIVersion export
//   TESTPLUGIN_NO_ID        a description without a plug-in id
#include "vx/moduleframework/KMFPluginInterface.h"

#ifndef TESTPLUGIN_API_VERSION
#define TESTPLUGIN_API_VERSION kKMFPluginAPIVersion
#endif

namespace {

class LibraryModule : public KMFPluginInterface {
public:
    int pluginInfo(KMFPluginInfo& info) override {
#ifndef TESTPLUGIN_NO_ID
        info.setPluginID(QStringLiteral("com.test.library"));
#endif
        info.setDisplayName(QStringLiteral("Library Module"));
        info.setModuleButtonName(QStringLiteral("Library"));
        info.setSupportInPlugin(true);
        info.setSupportApply(true);
        KMFPluginPersonality p(QStringLiteral("com.test.library"), QStringLiteral("com.test.library.mode"));
        p.setModuleButtonName(QStringLiteral("Mode"));
        info.addPersonality(p);
        return 0;
    }
    int apply(KMFBatchInfo&) override {
        return 0;
    }
};

} // namespace

#ifndef TESTPLUGIN_NO_CREATE
extern "C" __attribute__((visibility("default"))) KMFPluginInterface* CreateInstance() {
    static LibraryModule module;
    return &module;
}
#endif

#ifndef TESTPLUGIN_NO_VERSION
extern "C" __attribute__((visibility("default"))) int32_t GetAPIVersion() {
    return TESTPLUGIN_API_VERSION;
}
#endif
