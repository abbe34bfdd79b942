#pragma once
// The edit-settings service and settings archives the browse benchmark
// drivers share: the service over a folder of the bench's own, without
// sidecar files, and the archive of an empty photo of a size, with or
// without a film-grain filter (as a preset or Copy Settings keeps it).

#include <QByteArray>
#include <QString>

#include <cstdint>

#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"

namespace benchsettings {

// The shared settings service over `folder`; `resolver` (may be null) tells
// it where photos' sidecars are. False when it cannot start.
inline bool startService(const QString& folder, IVXNDSidecarPathResolver* resolver = nullptr) {
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(folder + "/NDService", true));
    params->setUserPresetFileLocation(VXQtPath(folder + "/Presets", true));
    params->setFactoryPresetFileLocation(VXQtPath(folder + "/Factory", true));
    params->setWriteSidecarFiles(false);
    if (resolver) params->setSidecarPathResolver(resolver);
    const VXResult err = VXNDService::initialize(params);
    params->Release();
    return err == kVXNoErr;
}

// The settings archive of an edit document; empty when it cannot be made.
inline QByteArray archiveOf(PCStackDocCtrlr* doc) {
    CFDataRef data = nullptr;
    if (!doc || doc->createArchive(nullptr, data) != kVXNoErr || !data) return {};
    CFRef<CFDataRef> hold(data);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// The settings archive of an empty `width` x `height` photo, with a
// film-grain filter when `grain`; empty when it cannot be made.
inline QByteArray archive(int32_t width, int32_t height, bool grain) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    if (doc.get()->initializeWithEmptyLayer(VXRect{0, 0, width, height}, 1) != kVXNoErr) return {};
    if (grain) {
        PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
        if (stack->insertBundle(PCStackCtrlr::groupClassForBundle(PCModel::kBundleFilmGrain),
                                PCModel::kBundleFilmGrain, -1) != kVXNoErr)
            return {};
    }
    return archiveOf(doc.get());
}

} // namespace benchsettings
