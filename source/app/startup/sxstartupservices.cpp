/*
 * Gives the base answers that start-up gets for services a build lacks, and hands out the one
 * object through which it asks for them. Operations without a base implementation reset their out
 * parameters and return kVXErrNotSupported, so a caller never reads a stale value. The setters
 * instead record what they were given for the last...() getters, and the export cache and detail
 * view cache steps also pass it on to the real caches. The shared object is created on first use,
 * and a mutex guards its replacement.
 */
#include "sxstartupservices.h"

#include <QMutex>
#include <QMutexLocker>

#include <limits>
#include <set>

#include "brdetailviewcache.h"
#include "sxframeworkservices.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExportCacheMgr.h"

namespace {

// Protects the pointer gShared only; calls made on the object itself run outside this lock.
QMutex gServicesMutex;
std::shared_ptr<SXStartupServices> gShared;

} // namespace

SXStartupServices::~SXStartupServices() = default;

SXStartupServices* SXStartupServices::shared() {
    QMutexLocker lock(&gServicesMutex);
    // Testing and creating under one lock keeps two first callers from building an object each.
    // After setShared(nullptr) the same test builds a new framework-backed object.
    if (!gShared) gShared = std::make_shared<SXFrameworkStartupServices>();
    // The caller gets no ownership: once setShared() drops the last reference, this pointer
    // dangles, so fetch it again rather than keep it.
    return gShared.get();
}

void SXStartupServices::setShared(std::shared_ptr<SXStartupServices> services) {
    QMutexLocker lock(&gServicesMutex);
    gShared = std::move(services);
}

bool SXStartupServices::has(Service) const {
    // The base answers for a build without any framework service; the
    // framework-backed object says which it has.
    return false;
}

const char* SXStartupServices::serviceName(Service service) {
    switch (service) {
    case kHttp:
        return "The HTTP client";
    case kPixelCreator:
        return "The pixel creator";
    case kMigration:
        return "Migration of older user data";
    case kEditStackModel:
        return "The edit-stack model registry";
    case kNetwork:
        return "The network listener";
    case kCatalog:
        return "The catalog service";
    case kBackgroundTasks:
        return "The background task manager";
    case kNDService:
        return "The non-destructive settings service";
    case kCloudSync:
        return "Cloud sync";
    case kImageCache:
        return "The image cache";
    case kPreviewService:
        return "The preview service";
    case kPerCameraDefaults:
        return "Per-camera default settings";
    case kShortcuts:
        return "The shortcut manager";
    case kImportMgr:
        return "The import manager";
    case kExportMgr:
        return "The export manager";
    case kBatchMgr:
        return "The batch manager";
    case kExportCache:
        return "The export cache";
    case kBadFileTracker:
        return "The bad-file tracker";
    case kPortraitStyles:
        return "The portrait styles";
    // Listed without a default label, so compilers that check enum switches can report a new
    // service that has no name here.
    case kServiceCount:
        break;
    }
    return "A service";
}

void SXStartupNotAvailable(SXStartupServices::Service service) {
    static QMutex mutex;
    static std::set<int> told;
    QMutexLocker lock(&mutex);
    // insert() reports false in second when the service is already in the set, which ends every
    // repeat before it logs.
    if (!told.insert(service).second) return;
    VXLogWithParams(kVXLogInfo, "SXMainWindow", kVXErrNotSupported, "%s is not available in this build.",
                    SXStartupServices::serviceName(service));
}

VXResult SXStartupServices::exploreInitialize(const SXExploreParams&, bool* upgradeNeeded) {
    if (upgradeNeeded) *upgradeNeeded = false;
    return kVXErrNotSupported;
}

VXResult SXStartupServices::exploreUpgrade(QStringList* keys) {
    if (keys) keys->clear();
    return kVXErrNotSupported;
}

VXResult SXStartupServices::backgroundTasksInitialize(int32_t) {
    return kVXErrNotSupported;
}
VXResult SXStartupServices::ndIngestPresets(bool) {
    return kVXErrNotSupported;
}
VXResult SXStartupServices::ndDeletePreset(const QString&) {
    return kVXErrNotSupported;
}
void SXStartupServices::setImageCacheMaxWriteQueueKB(uint64_t kb) {
    mWriteQueueKB = kb;
}
void SXStartupServices::setImageCacheFolder(const QString& folder, int32_t) {
    mImageCacheFolder = folder;
}
VXResult SXStartupServices::previewInitialize(const QString&, const QString&) {
    return kVXErrNotSupported;
}
void SXStartupServices::previewSetMemoryCacheMaxSizeKB(uint64_t kb) {
    mPreviewCacheKB = kb;
}
void SXStartupServices::previewSetThreads(int32_t) {}
VXResult SXStartupServices::exportCacheInitialize(const QString& productName, int64_t limit) {
    // Recorded before the cache is initialized, so lastExportCacheLimit() shows the requested
    // limit even when that fails.
    mExportCacheLimit = limit;
    // The renderings of photos with their edit settings that exports take.
    return VXExportCacheMgr::sharedInstance()->initialize(productName, limit);
}
void SXStartupServices::setDetailViewCacheBytes(uint64_t bytes) {
    mDetailViewBytes = bytes;
    // The shared cache of the documents the browse views loaded for display.
    const uint64_t top = uint64_t(std::numeric_limits<int64_t>::max());
    // setCapacity() takes a signed size. Without the clamp a request of 2^64-1 bytes would turn
    // into -1; with it the capacity becomes 2^63-1, while mDetailViewBytes keeps the unclamped
    // request.
    BRDetailViewCache::sharedInstance()->setCapacity(int64_t(bytes > top ? top : bytes));
}
VXResult SXStartupServices::badFileTrackerInitialize(const QString&) {
    return kVXErrNotSupported;
}
