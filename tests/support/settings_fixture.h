#pragma once
// A fresh photo-settings service for a test: its database and preset folders
// in a folder of the test's own, installed as the shared service, sidecar
// files off. The test shuts it down and clears the shared instance when it
// ends.

#include <QString>
#include <QStringList>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"

namespace scalora_test {

// Every photo is local and no GUID or sidecar is known.
class NoSidecarResolver : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult guidForPath(const VXQtPath&, QString*) override { return kVXErrNotSupported; }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

// `resolver` answers the service's sidecar questions (a NoSidecarResolver
// when null); the service keeps its own reference.
inline VXResult startSharedSettingsService(const QString& folder,
                                           IVXNDSidecarPathResolver* resolver = nullptr) {
    auto* nd = new VXNDServiceParams();
    nd->setDatabaseLocation(VXQtPath(folder + "/NDService", true));
    nd->setUserPresetFileLocation(VXQtPath(folder + "/Presets", true));
    nd->setFactoryPresetFileLocation(VXQtPath(folder + "/Factory", true));
    nd->setWriteSidecarFiles(false);
    if (resolver) {
        nd->setSidecarPathResolver(resolver);
    } else {
        auto* none = new NoSidecarResolver();
        nd->setSidecarPathResolver(none);
        none->Release();
    }
    const VXResult err = VXNDService::initialize(nd);
    nd->Release();
    return err;
}

// A user category of the shared service (usage 2) with plug-in ids and a
// parent (empty: the top level); its identifier, empty when refused.
inline QString makeUserCategory(const QString& name, const QStringList& plugins = {},
                                const QString& parent = QString()) {
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return {};
    VXNDCategoryOwner c(new VXNDPresetCategory());
    c.get()->setUsage(2);
    c.get()->setType(QString::fromLatin1(VXNDPresetCategory::kUserCategoryType));
    c.get()->setName(name);
    c.get()->setPluginIDs(plugins);
    c.get()->setParentUUID(parent);
    if (service->saveCategory(c.get(), QString())) return {};
    return c.get()->uuid();
}

// A preset of the shared service in the categories; its identifier, empty
// when refused.
inline QString makeMemberPreset(const QString& name, const QStringList& categories) {
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return {};
    VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray("data"), 2));
    p.get()->setName(name);
    p.get()->setCategoryIDs(categories);
    if (service->savePreset(p.get(), false, QString())) return {};
    return p.get()->uuid();
}

// Shuts the shared service down and forgets it.
inline void stopSharedSettingsService() {
    if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
    VXNDService::setSharedInstance(nullptr);
}

} // namespace scalora_test
