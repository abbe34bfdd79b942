// The browse controller's preview disk caches and its link to the preview
// service: where the caches live and how large they grow, reads with their
// level rule, invalidation, removal, renames, moves, the debug dump and the
// catalog's delayed start.

#include <QMutexLocker>

#include <mutex>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "sxhostconfig.h"
#include "SXPhotoBuilder.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Keeps two disk caches of previews, a primary one that the settings can switch off and a
// secondary one made regardless of them, and offers them to the preview service as cache
// collections. Both start from the same parameter builder and are opened through the shared cache
// manager; the controller holds counted references to the caches and their parameters until the
// release methods drop them. Reads try the primary first, while invalidation and removal go to
// both. Opening the secondary also arms a timer that later starts the catalog's folder watching.
// Finished preview jobs come back through a listener that passes the grid's own ones on.
constexpr const char* kPrimaryCacheName = "FastBrowse";
constexpr const char* kSecondaryCacheName = "WatchedContent";
constexpr const char* kProductCacheFolder = "ScaloraSaImageCache";
// These two values are the keys of the size map that buildDiskCacheParams fills, so a read has to
// name one of them to match a size given there.
constexpr int32_t kThumbnailPreviewType = 8;
constexpr int32_t kLargePreviewType = 4;

// Reads, removals and renames below must form their key here: an entry looked up under a key made
// another way would not be found.
QString diskCachePK(const VXExploreKey& key) {
    return VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
}

// The caches measure their volume through the controller's free-space seam,
// so the cache and the out-of-space message agree on what "full" is.
VXResult probeFreeSpace(const QString& folder, uint64_t* bytes) {
    // A negative answer means the volume could not be measured; it becomes an error and *bytes is
    // left untouched. Zero is a valid answer and is reported as a full volume with kVXNoErr.
    const int64_t free = BRController::neighbours().freeBytes(folder);
    if (free < 0) return kVXErrFileOpen;
    *bytes = static_cast<uint64_t>(free);
    return kVXNoErr;
}

// A cancelled operation is a normal outcome and stays out of the log. Only the logging is
// filtered: callers that return the code still return kVXErrCancelled.
void logUnlessCancelled(VXResult err) {
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

} // namespace

// =====================================================================================
// Creating and releasing the caches
// =====================================================================================

void BRController::createDiskCaches() {
    // A failure here is logged and does not stop the primary cache from being made, as the two do
    // not depend on each other.
    if (VXResult err = createWatchedContentCache(); err != kVXNoErr)
        VXLogWithParams(kVXLogError, nullptr, err,
                        "BRController: the watched-content cache is not available");
    // Without a settings instance the primary cache is not made, since nothing says that it is
    // enabled.
    SXSettings* s = SXSettings::hasSharedInstance() ? SXSettings::sharedInstance() : nullptr;
    if (s && s->browseDiskCacheEnabled()) makeDiskCacheParams();
}

// On success *out holds parameters that the caller has to release; on failure the error has
// already been logged here, so callers need not log it again.
VXResult BRController::buildDiskCacheParams(const QString& cacheName, bool withQuota,
                                            VXImageCacheParams** out) {
    *out = nullptr;
    // The verified folder holds both the previews and the index: the raw
    // setting may name a folder that is gone, and an index there would fail
    // to open (or be made in a folder the user no longer has).
    const QString root = neighbours().verifiedDiskCacheFolder();
    VXImageCacheParams::Build build;
    build.cacheRoot = VXQtPath(root, true);
    build.databaseRoot = VXQtPath(root, true);
    build.productFolder = SXHostConfig::sharedInstance()->isResizeProduct()
                              ? QString::fromLatin1(kProductCacheFolder)
                              : QString();
    build.cacheName = cacheName;
    QSize largeSize;
    SXUtils::getMagicAndFitSizes(nullptr, &largeSize);
    build.sizeMap.insert(kThumbnailPreviewType, VXSize{160, 120});
    // The thumbnail size is fixed, while the large size is the second one getMagicAndFitSizes
    // reports; the first is not needed, hence the null.
    build.sizeMap.insert(kLargePreviewType, VXSize{largeSize.width(), largeSize.height()});
    if (withQuota) {
        build.hasQuota = true;
        SXSettings* s = SXSettings::hasSharedInstance() ? SXSettings::sharedInstance() : nullptr;
        // Without settings the quota stays switched on with a limit of 0. Only the primary cache
        // asks for a quota; the secondary passes withQuota as false and leaves both fields at
        // their defaults.
        build.sizeLimitMB = s ? s->browseDiskCacheSizeLimit() : 0;
    }
    const VXResult err = VXImageCacheParams::build(build, out);
    if (err != kVXNoErr) {
        logUnlessCancelled(err);
        return err;
    }
    (*out)->setFreeSpaceProbe(probeFreeSpace);
    return kVXNoErr;
}

// Also serves as a rebuild: the old cache and parameters go first, so the new ones pick up the
// current folder, sizes and limit. If the build fails, both members stay null. If only opening the
// cache fails, mPrimaryParams stays held until the next release.
VXResult BRController::makeDiskCacheParams() {
    releasePrimaryDiskCache();
    VXImageCacheParams* params = nullptr;
    VXResult err = buildDiskCacheParams(QString::fromLatin1(kPrimaryCacheName), true, &params);
    if (err != kVXNoErr) {
        VXLog("BRController::makeDiskCacheParams() error: %d", err);
        return err;
    }
    mPrimaryParams = params;
    err = VXImageCacheMgr::sharedInstance()->getCacheCopy(mPrimaryParams, &mPrimaryCache);
    if (err != kVXNoErr) {
        logUnlessCancelled(err);
        return err;
    }
    // Queued, so the handler runs later from the event loop of the controller's thread and not
    // inside the cache's write, whichever thread that write is on.
    connect(mPrimaryCache, &VXImageCache::writeError, this, &BRController::onImageCacheWriteError,
            Qt::QueuedConnection);
    // Registered last, so a failed build or open never makes this controller the provider;
    // releasePrimaryDiskCache takes the registration back.
    if (mPreviewSvc) mPreviewSvc->setPreflightDiskCacheProvider(this);
    return kVXNoErr;
}

// Drops the earlier cache and parameters before building, so a second call replaces them. This
// cache has no quota and does not look at the browse cache setting.
VXResult BRController::createWatchedContentCache() {
    if (mSecondaryCache) {
        mSecondaryCache->Release();
        mSecondaryCache = nullptr;
    }
    if (mSecondaryParams) {
        mSecondaryParams->Release();
        mSecondaryParams = nullptr;
    }
    VXResult err = buildDiskCacheParams(QString::fromLatin1(kSecondaryCacheName), false, &mSecondaryParams);
    if (err != kVXNoErr) return err;
    err = VXImageCacheMgr::sharedInstance()->getCacheCopy(mSecondaryParams, &mSecondaryCache);
    // The catalog's delayed start hangs on this cache: the timer is armed only once it is open,
    // and opening it again starts the delay afresh.
    if (err == kVXNoErr)
        armKickStartTimer();
    else
        logUnlessCancelled(err);
    return err;
}

// Undoes makeDiskCacheParams in reverse order: the service stops using this controller as its
// provider before the cache goes. Another provider registered since then is left in place. Members
// are set to null, so a repeated call finds nothing to do.
void BRController::releasePrimaryDiskCache() {
    if (mPreviewSvc && mPreviewSvc->preflightDiskCacheProvider() == this)
        mPreviewSvc->setPreflightDiskCacheProvider(nullptr);
    if (mPrimaryCache) {
        // Release gives up only this controller's reference. Another holder can keep the cache
        // alive, and without the disconnect its write errors would still arrive here.
        disconnect(mPrimaryCache, nullptr, this, nullptr);
        mPrimaryCache->Release();
        mPrimaryCache = nullptr;
    }
    if (mPrimaryParams) {
        mPrimaryParams->Release();
        mPrimaryParams = nullptr;
    }
}

int BRController::setDiskCacheEnabled(bool enabled) {
    // Running preflight workers read the cache: they stop (and are waited
    // for) before it goes.
    if (!enabled && mGridController) mGridController->stopPreflightWorkers();
    // The comma expression releases the cache and then yields kVXNoErr, so disabling always
    // reports success.
    const VXResult err = enabled ? makeDiskCacheParams() : (releasePrimaryDiskCache(), VXResult(kVXNoErr));
    // Runs after a failure too, so the model gets whatever is now held: the new parameters, or
    // null after a disable or a failed build.
    if (mModel) mModel->setImageCacheParams(mPrimaryParams);
    return err;
}

void BRController::syncDiskCaches() {
    // An error from one cache is logged and the other is still synced; callers are not told.
    for (VXImageCache* cache : {mPrimaryCache, mSecondaryCache})
        if (cache) logUnlessCancelled(cache->sync());
}

void BRController::releaseDiskCaches() {
    releasePrimaryDiskCache();
    if (mSecondaryCache) {
        mSecondaryCache->Release();
        mSecondaryCache = nullptr;
    }
    if (mSecondaryParams) {
        mSecondaryParams->Release();
        mSecondaryParams = nullptr;
    }
    // The timer goes with the caches, so that no delayed start can fire into a controller that is
    // shutting its previews down.
    delete mKickStartTimer;
    mKickStartTimer = nullptr;
}

// =====================================================================================
// Collections for the preview service
// =====================================================================================

VXImageCacheCollection* BRController::createCacheCollection(const VXExploreKey& key,
                                                            VXExploreBaseItem* item) {
    // The cloud-sync service keeps no preview cache in this product.
    return VXImageCacheCollection::createCacheCollection(mCatalog, mSecondaryParams, mPrimaryParams, nullptr,
                                                         key, item);
}

bool BRController::cacheCollectionForKey(const VXExploreKey& key, const QString& clientName,
                                         VXImageCacheCollection** collection, bool* keepFavorite) {
    // Set before the collection is looked at, so a caller passing a null collection still gets
    // this answer even though the method returns false. Only the import volume client gets false
    // here.
    if (keepFavorite) *keepFavorite = clientName != QLatin1String("BRImportVolumeController");
    if (!collection) return false;
    *collection = createCacheCollection(key, nullptr);
    // On true the caller holds a reference to the collection and has to release it, as
    // makePreviewParams does with its own.
    return *collection != nullptr;
}

// =====================================================================================
// Reading, invalidating, removing, renaming
// =====================================================================================

VXResult BRController::readCachedPreview(const VXExploreKey& key, int32_t previewType, int32_t level,
                                         const QString& variant, VXImage** image) {
    if (!image) return VX_LOG_EVENT(kVXErrBadArgument);
    *image = nullptr;
    // Finding nothing is not an error: the method then returns kVXNoErr with *image null, so
    // callers must test the image as well as the result.
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    const QString pk = diskCachePK(key);
    if (mPrimaryCache) {
        int32_t found = -1;
        QString profile;
        const VXResult err =
            mPrimaryCache->readCopy(pk, previewType, level, variant, nullptr, image, &found, &profile);
        // A failed read of the primary ends the call; the secondary is tried only after a miss or
        // a level that does not match.
        if (err != kVXNoErr) {
            logUnlessCancelled(err);
            return err;
        }
        // The primary must hold exactly the level asked for. Asked for level 3 and given level 2,
        // the image is released and cleared below, and the secondary is asked instead.
        if (*image && found == level) return kVXNoErr;
        if (*image) {
            VXImageRelease(*image);
            *image = nullptr;
        }
    }
    if (!mSecondaryCache) return kVXNoErr;
    int32_t found = -1;
    QString profile;
    // Here the level found is not compared, so an image from the secondary is returned at whatever
    // level readCopy chose.
    const VXResult err =
        mSecondaryCache->readCopy(pk, previewType, level, variant, nullptr, image, &found, &profile);
    logUnlessCancelled(err);
    return err;
}

// The short form uses one flag for both the service's memory and the grid: clearLocal simply
// follows invalidateService.
VXResult BRController::invalidateCachedPreview(const VXExploreKey& key, bool allEntries,
                                               bool invalidateService) {
    return invalidateCachedPreview(key, allEntries, invalidateService, invalidateService);
}

// Cache failures are logged and the result is kVXNoErr regardless. With allEntries the photo's
// entries are removed outright; otherwise only its user references are dropped.
VXResult BRController::invalidateCachedPreviewsOnly(const VXExploreKey& key, bool allEntries,
                                                    bool invalidateService, bool clearLocal) {
    const QString pk = diskCachePK(key);
    for (VXImageCache* cache : {mPrimaryCache, mSecondaryCache}) {
        if (!cache) continue;
        // "*" drops every user reference: entries that only the photo's
        // settings held go, and with them every rendering of old settings.
        logUnlessCancelled(allEntries ? cache->remove(pk) : cache->removeUserRefs(pk, QStringLiteral("*")));
    }
    if (invalidateService && mPreviewSvc && mCatalog) {
        // The service keeps its rendered previews by path.
        VXQtPath path;
        // A key the catalog cannot turn into a path leaves the service's memory as it is, without
        // an error.
        if (mCatalog->pathForKey(key, &path) == kVXNoErr && !path.isEmpty())
            mPreviewSvc->emptyMemoryCache({path.toString()});
    }
    // Comes last, so the grid processes the preview after the disk caches and the service's memory
    // were cleared. A key that the grid does not hold is skipped.
    if (clearLocal && mGridLink && mGridLink->containsKey(key)) mGridLink->processPreview(key);
    return kVXNoErr;
}

// The result tells only whether the catalog could read the photo. The caches have been dealt with
// by then, so an error does not mean that the old previews are still there.
VXResult BRController::invalidateCachedPreview(const VXExploreKey& key, bool allEntries,
                                               bool invalidateService, bool clearLocal) {
    invalidateCachedPreviewsOnly(key, allEntries, invalidateService, clearLocal);
    if (!mCatalog) return kVXNoErr;
    VXExplorePhoto* photo = nullptr;
    const VXResult err = mCatalog->readPhotoCopy(key, &photo);
    if (err != kVXNoErr) {
        logUnlessCancelled(err);
        return err;
    }
    // A photo the decoders failed on is tried again once its file changed;
    // the catalog keeps no processing date to tell that yet.
    if (photo && photo->corrupt()) notBuilt("invalidateCachedPreview: retrying a damaged file");
    if (photo) photo->Release();
    return kVXNoErr;
}

// Affects the two disk caches alone; the service's memory and the grid keep what they have, unlike
// with the invalidate methods.
void BRController::removeFromDiskCaches(const VXExploreKey& key) {
    const QString pk = diskCachePK(key);
    for (VXImageCache* cache : {mPrimaryCache, mSecondaryCache})
        if (cache) logUnlessCancelled(cache->remove(pk));
}

VXResult BRController::renameInDiskCaches(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    const QString oldPK = diskCachePK(oldKey), newPK = diskCachePK(newKey);
    VXResult err = kVXNoErr;
    if (mPrimaryCache) err = mPrimaryCache->updatePath(oldPK, newPK);
    // The secondary is renamed only if the primary succeeded or does not exist. After an error in
    // the primary the secondary keeps the old key, and a step already done is not rolled back.
    if (err == kVXNoErr && mSecondaryCache) err = mSecondaryCache->updatePath(oldPK, newPK);
    logUnlessCancelled(err);
    return err;
}

// =====================================================================================
// Moving, dumping, upgrading
// =====================================================================================

namespace {

// Null parameters mean that the cache is not in use, which counts as a successful move. The cache
// is fetched from the manager by its parameters, so the reference taken here is released again
// whether or not the move worked.
VXResult moveCache(VXImageCacheParams* params, const VXQtPath& root, VXProgress* progress) {
    if (!params) return kVXNoErr;
    VXImageCache* cache = nullptr;
    VXResult err = VXImageCacheMgr::sharedInstance()->getCacheCopy(params, &cache);
    if (err != kVXNoErr) return err;
    if (!cache) return kVXNoErr;
    err = cache->moveToCacheRoot(root, progress);
    cache->Release();
    return err;
}

} // namespace

VXResult BRController::movePrimaryDiskCache(const VXQtPath& root, VXProgress* progress) {
    return moveCache(mPrimaryParams, root, progress);
}

VXResult BRController::moveSecondaryDiskCache(const VXQtPath& root, VXProgress* progress) {
    return moveCache(mSecondaryParams, root, progress);
}

void BRController::saveDiskCacheDatabases() {
    QWidget* window = mHost ? mHost->mainWindow() : nullptr;
    const QString folder = TessolDialogSeam::getExistingDirectory(
        window, QStringLiteral("Save Disk Cache Database..."), QString());
    // An empty name means that the user closed the dialog without choosing a folder.
    if (folder.isEmpty()) return;
    QStringList written;
    saveDiskCacheDatabasesTo(folder, &written);
}

VXResult BRController::saveDiskCacheDatabasesTo(const QString& folder, QStringList* written) {
    VXResult result = kVXNoErr;
    const std::pair<VXImageCache*, const char*> dumps[] = {{mPrimaryCache, "fastbrowse.db"},
                                                           {mSecondaryCache, "catalog.db"}};
    for (const auto& [cache, name] : dumps) {
        if (!cache) continue;
        VXQtPath file;
        // A taken name gets a numbered one; the application's own folders
        // are refused.
        const VXResult err = cache->dumpToFolder(VXQtPath(folder, true), QString::fromLatin1(name), &file);
        if (err == kVXNoErr) {
            if (written) written->append(file.toString());
        } else {
            logUnlessCancelled(err);
            // The first error is the one returned, but the loop goes on. If the primary's dump
            // fails and the secondary's works, the list holds the second file and the result is
            // the primary's error.
            if (result == kVXNoErr) result = err;
        }
    }
    return result;
}

VXResult BRController::makePreviewParams(const VXExploreKey& key, VXPreviewSvcParams** params) {
    if (!params) return VX_LOG_EVENT(kVXErrBadArgument);
    *params = nullptr;
    if (!mCatalog) return VX_LOG_EVENT(kVXErrNotFound);
    VXExplorePhoto* photo = nullptr;
    VXResult err = mCatalog->readPhotoCopy(key, &photo);
    if (err != kVXNoErr) {
        logUnlessCancelled(err);
        return err;
    }
    // A read that succeeds without giving a photo is treated as not found, so the code below can
    // rely on having one.
    if (!photo) return VX_LOG_EVENT(kVXErrNotFound);
    SXPhotoBuilder builder;
    err = builder.makeParams(key, params);
    if (err != kVXNoErr) {
        logUnlessCancelled(err);
        // The photo is a counted copy, so this early exit has to release it just as the normal end
        // does.
        photo->Release();
        return err;
    }
    if (VXImageCacheCollection* collection = createCacheCollection(key, photo)) {
        (*params)->setDiskCacheCollection(collection);
        // The parameters have been given the collection, so the reference made here is dropped. If
        // no collection could be made, the parameters go out without one and the call still
        // succeeds.
        collection->Release();
    }
    (*params)->setClientID(mPreviewSvcClientID);
    if (mPreviewSvc) (*params)->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
    photo->Release();
    return kVXNoErr;
}

void BRController::cancelPreviewRequests(const QList<VXExploreKey>& keys) {
    // The full-screen preview's client has no queue of its own here, so
    // there is no priority of it to lower.
    if (mPreviewSvc) mPreviewSvc->clearProcessingByClient(previewSvcClientID(), keys);
}

// =====================================================================================
// The catalog's delayed start
// =====================================================================================

void BRController::armKickStartTimer() {
    // Only the latest timer is kept; an earlier one that has not fired is
    // dropped with it.
    delete mKickStartTimer;
    // Created without a parent, so the controller must delete it itself: here when it is replaced,
    // and in releaseDiskCaches.
    mKickStartTimer = new QTimer();
    mKickStartTimer->setObjectName(QStringLiteral("mKickStartTimer"));
    mKickStartTimer->setSingleShot(true);
    SXSettings* s = SXSettings::hasSharedInstance() ? SXSettings::sharedInstance() : nullptr;
    // The interval is in milliseconds, so without settings the catalog starts after 10 seconds.
    mKickStartTimer->setInterval(s ? s->delayBeforeCatalogStarts() : 10000);
    connect(mKickStartTimer, &QTimer::timeout, this, &BRController::onKickStartCatalog);
    mKickStartTimer->start();
}

void BRController::onKickStartCatalog() {
    if (TessolProgressMgr::sharedInstance()->progressRunning()) {
        // While a progress is running, the single-shot timer is started again for a full interval.
        // With 10000 ms and a progress lasting 25 seconds from the first timeout, the start comes
        // 30 seconds after that timeout.
        if (mKickStartTimer) mKickStartTimer->start();
        return;
    }
    if (mCatalog) logUnlessCancelled(mCatalog->watchCatalogedFolders(true));
    // The walk starts even if watching the folders failed or there is no catalog; it is not tied
    // to the result above.
    startCatalogPreviewWalk();
}

// Restarts the whole delay. If the inventory ends 4 seconds into a 10 second wait, the catalog
// starts 14 seconds after the first arming. If the timer had already fired, the start runs a
// second time.
void BRController::onFavoritesDiskCacheInventoryFinished() {
    armKickStartTimer();
}

// =====================================================================================
// Finished preview jobs reach the main grid
// =====================================================================================

namespace {

// The preview service's threads tell of every finished job; the grid's own
// requests (its fetches, the preflight and the state machine's renders)
// go on to the grid, which is safe to call from any thread.
class BRGridPreviewForwarder : public IVXPreviewSvcListener {
public:
    // The grid is not owned, so it must outlive the forwarder's registration;
    // stopGridPreviewForwarding ends that before the grid goes.
    explicit BRGridPreviewForwarder(BRGridController* grid) : mGrid(grid) {}
    void previewReady(const VXExploreKey&, int32_t) override {}
    void previewFailed(const VXExploreKey&, const VXQtPath&, VXResult) override {}
    void jobDone(const VXPreviewSvcInfo& done) override {
        const QString& id = done.userRequestID;
        // Two names must match exactly, while the grid view's is a prefix: "BrowseGridView2"
        // passes and "Preflight2" does not. A new kind of grid request has to be added here or the
        // grid will not hear of its end.
        const bool gridJob = id == QLatin1String("Preflight") ||
                             id.startsWith(QLatin1String("BrowseGridView")) || id == QLatin1String("FSM");
        if (!gridJob || !done.key.isValid()) return;
        BRGridPreviewInfo info;
        info.key = done.key;
        info.jobID = done.jobID;
        info.userRequestID = id;
        info.cancelled = done.errorCode == kVXErrCancelled;
        // A cancelled job is no failure for the grid: its code becomes kVXNoErr, so it goes to
        // onNewImageReady with cancelled set, and onPreviewError sees real errors only.
        info.errorCode = info.cancelled ? kVXNoErr : done.errorCode;
        if (VXPreviewSvc* svc = VXPreviewSvc::sharedInstance()) info.entry = svc->checkCacheCopy(done.key);
        if (info.errorCode == kVXNoErr)
            mGrid->onNewImageReady(info);
        else
            mGrid->onPreviewError(info);
    }

private:
    BRGridController* mGrid;
};

} // namespace

void BRController::startGridPreviewForwarding() {
    // Does nothing if forwarding already runs, so the listener is not added twice. It also returns
    // quietly while the service or the grid is missing, so it has to be called once both are
    // there.
    if (mGridPreviewForwarder || !mPreviewSvc || !mGridController) return;
    // The forwarder is complete before it is added, as the service's threads may call it from then
    // on.
    mGridPreviewForwarder = std::make_unique<BRGridPreviewForwarder>(mGridController.get());
    mPreviewSvc->addListener(mGridPreviewForwarder.get());
}

void BRController::stopGridPreviewForwarding() {
    if (!mGridPreviewForwarder) return;
    // Waits for calls under way, so the grid may go afterwards.
    if (mPreviewSvc) mPreviewSvc->removeListener(mGridPreviewForwarder.get());
    // Destroyed only after it was removed from the service, which would otherwise call into a
    // deleted listener. The empty pointer also lets startGridPreviewForwarding work again.
    mGridPreviewForwarder.reset();
}
