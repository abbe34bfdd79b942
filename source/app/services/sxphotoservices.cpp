/*
 * Keeps the process's catalog service object behind a mutex and turns a photo's stored settings
 * kinds into the catalog search's mask.
 */
#include "sxphotoservices.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex gPhotoServicesMutex;
std::shared_ptr<SXPhotoServices> gShared;
} // namespace

SXPhotoServices::~SXPhotoServices() = default;

std::shared_ptr<SXPhotoServices> SXPhotoServices::shared() {
    QMutexLocker lock(&gPhotoServicesMutex);
    // The copy is made under the lock, so the caller's reference keeps the object alive when
    // setShared later replaces it.
    return gShared;
}

void SXPhotoServices::setShared(std::shared_ptr<SXPhotoServices> services) {
    QMutexLocker lock(&gPhotoServicesMutex);
    gShared = std::move(services);
}

// Stored kinds 8 and 64 give the mask 72. An empty stack gives 0, which differs from kSXEditNone
// for a photo without settings.
VXResult SXEditSettingsMask(SXPhotoServices* services, const QString& guid, uint32_t* mask) {
    *mask = 0;
    if (!services || !services->hasSettingsService()) return kVXErrCatalogUnavailable;
    *mask = kSXEditNone;
    bool hasSettings = false;
    uint32_t kinds = 0;
    if (VXResult err = services->readSettingKinds(guid, &hasSettings, &kinds)) return err;
    if (!hasSettings) return kVXNoErr;
    *mask = kinds & kSXEditKindsAll;
    return kVXNoErr;
}
