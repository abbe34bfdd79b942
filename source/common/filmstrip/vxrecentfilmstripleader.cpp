/*
 * Supplies the strip with pictures, names and paths, and runs the preview jobs behind the
 * pictures. A draw calls imageForItem, which answers from what is already there or queues a job
 * through requestThumbnail and returns an empty image. When the job ends, jobDone stores its
 * result under the mutex and posts a notice to the listener, whose next request finds the picture.
 * Jobs reach the leader only through a shared guard, so one that ends late cannot touch a deleted
 * leader.
 */
#include "vxrecentfilmstripleader.h"

#include <QMetaObject>
#include <QMutexLocker>

#include "brmodeladaptor.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"

namespace {

const QString kUserRequestID = QStringLiteral("RecentFilmstrip");
constexpr int32_t kPriority = 100;
const QSize kPreviewSize(800, 600);

// The preview fitted into the cell (never enlarged).
QImage fitted(VXImageRef image, const QSize& size) {
    // The image is only ever made smaller, with its proportions kept: 800 by 600 into a 200 by 200
    // cell gives 200 by 150. An empty or invalid cell size returns it at full size.
    QImage out = VXQtImageUtils::createQImageFromVXImage(image);
    if (out.isNull() || !size.isValid() || size.isEmpty()) return out;
    if (out.width() <= size.width() && out.height() <= size.height()) return out;
    return out.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

VXRecentFilmstripLeader::VXRecentFilmstripLeader(VXExploreService* catalog, VXPreviewSvc* previews,
                                                 VXNDService* settings)
    : mGuard(std::make_shared<Guard>()) {
    // The reference is taken on a shared service as well as on a passed one, so the destructor can
    // release them all in the same way.
    mCatalog = catalog ? catalog : VXExploreService::sharedInstance();
    if (mCatalog) mCatalog->AddRef();
    mPreviewSvc = previews ? previews : VXPreviewSvc::sharedInstance();
    if (mPreviewSvc) mPreviewSvc->AddRef();
    mSettingsSvc = settings ? settings : VXNDService::sharedInstance();
    if (mSettingsSvc) mSettingsSvc->AddRef();
    mGuard->leader = this;
}

VXRecentFilmstripLeader::~VXRecentFilmstripLeader() {
    {
        // Taking this lock waits for a callback that is inside jobDone, and later callbacks find
        // null. It has to come before anything else is torn down, because jobDone uses the maps
        // and the mutex.
        std::lock_guard<std::mutex> lock(mGuard->lock);
        mGuard->leader = nullptr;
    }
    // Runs while the preview service is still held, because the pending jobs are cancelled through
    // it.
    clearJobs();
    if (mResultView) mResultView->Release();
    if (mPreviewSvc) mPreviewSvc->Release();
    if (mCatalog) mCatalog->Release();
    if (mSettingsSvc) mSettingsSvc->Release();
}

void VXRecentFilmstripLeader::setResultView(VXExploreResultView* view) {
    // The new view is retained before the old one is released, so setting the same view again
    // cannot free it in between.
    if (view) view->AddRef();
    if (mResultView) mResultView->Release();
    mResultView = view;
    if (mListener) mListener->filmstripRefresh();
}

int32_t VXRecentFilmstripLeader::pendingJobCount() const {
    QMutexLocker lock(&mMutex);
    return int32_t(mPending.size());
}

int32_t VXRecentFilmstripLeader::outcomeFor(const VXExploreKey& key) const {
    QMutexLocker lock(&mMutex);
    return mOutcome.value(key, -1);
}

VXResult VXRecentFilmstripLeader::presetFor(const VXExploreKey& key, VXNDPresetWrapper** preset) {
    if (preset) *preset = nullptr;
    if (!key.isValid() || !preset) return VX_LOG_EVENT(kVXErrBadArgument);
    // Without a catalog or a settings service the call succeeds with a null preset, which callers
    // treat as a photo without settings.
    if (!mCatalog || !mSettingsSvc) return kVXNoErr;
    QString guid;
    if (const VXResult err = mCatalog->guidForKey(key, &guid)) {
        VX_LOG_EVENT(err);
        return err;
    }
    VXNDSettingsWrapper* settings = nullptr;
    if (const VXResult err = mSettingsSvc->getEditSettingsForPhotoCopy(guid, &settings, true)) {
        VX_LOG_EVENT(err);
        return err;
    }
    if (settings && !settings->archive().isEmpty())
        *preset = new VXNDPresetWrapper(settings->archive(), kVXNDUsagePhotoSettings);
    if (settings) settings->Release();
    return kVXNoErr;
}

// The sources are tried in order: the preview service's cache, a finished job's image in mReady,
// the model's thumbnail if the last job made nothing, and at last a new job. An empty result with
// valid still true means there is no picture for now; valid turns false for a corrupt photo or
// when the fallback says so.
QImage VXRecentFilmstripLeader::imageForItem(const VXExploreKey& key, const QSize& size,
                                             TessolBrowserRenderContext* renderContext, bool queueAlways,
                                             bool& valid, int32_t& serial) {
    serial = 0;
    valid = true;
    if (!mCatalog || !key.isValid()) return {};
    VXExplorePhoto* photo = nullptr;
    if (const VXResult err = mCatalog->readPhotoCopy(key, &photo)) {
        VX_LOG_EVENT(err);
        return {};
    }
    if (!photo) return {};
    if (photo->corrupt()) {
        valid = false;
        photo->Release();
        return {};
    }
    const QString profile = renderContext ? renderContext->displayProfile() : QString();
    VXImageRef image = nullptr;
    VXPreviewSvcEntry* entry = mPreviewSvc ? mPreviewSvc->checkCacheCopy(key) : nullptr;
    if (entry) {
        VXNDPresetWrapper* settings = nullptr;
        VX_LOG_EVENT(presetFor(key, &settings));
        // The settings' id is part of the cache lookup, so a preview made with other settings is
        // not taken for the current one. A photo without settings is looked up with an empty id.
        const QString uuid = settings ? settings->getUUID() : QString();
        if (settings) settings->Release();
        int32_t entrySerial = 0;
        if (entry->getPreviewCopy(&image, uuid, profile, &entrySerial) && image) serial = entrySerial;
        entry->Release();
    }
    if (!image) {
        bool madeNone = false;
        {
            QMutexLocker lock(&mMutex);
            // Retained while the lock is held: jobDone or clearJobs may release the map's own
            // reference as soon as the lock is free.
            if (VXImageRef ready = mReady.value(key)) image = VXImageRetain(ready);
            madeNone = mOutcome.value(key, -1) == kOutcomeNone;
        }
        // A job that made nothing: the browse model's cached thumbnail.
        if (!image && madeNone) {
            bool displayable = true;
            image = fallbackThumbnail(key, size, renderContext, queueAlways, &displayable, &serial);
            valid = displayable;
        }
    }
    if (!image) {
        // Nothing is drawn this time. The notice that jobDone posts makes the listener ask again.
        VX_LOG_EVENT(requestThumbnail(photo, kPreviewSize, profile));
        photo->Release();
        return {};
    }
    photo->Release();
    QImage out = fitted(image, size);
    VXImageRelease(image);
    return out;
}

VXImageRef VXRecentFilmstripLeader::fallbackThumbnail(const VXExploreKey& key, const QSize& size,
                                                      TessolBrowserRenderContext* renderContext,
                                                      bool queueAlways, bool* valid, int32_t* serial) {
    if (!mModel) return nullptr;
    return mModel->loadThumbnail(key, size, renderContext, queueAlways, 0, valid, serial);
}

VXResult VXRecentFilmstripLeader::requestThumbnail(VXExploreBaseItem* item, const QSize& size,
                                                   const QString& displayProfile) {
    if (!mPreviewSvc || !item) return kVXNoErr;
    const VXExploreKey key = item->key();
    {
        QMutexLocker lock(&mMutex);
        if (mPending.contains(key)) return kVXNoErr;
        // Pending before it is queued: a fast job's report finds it there,
        // and a second request meanwhile is dropped.
        mPending.insert(key, -1);
    }
    // Takes back the placeholder when the request ends before a job is queued; otherwise the key
    // would count as pending and later requests would be dropped. An entry that already holds a
    // real job id is left alone.
    auto forget = [this, &key] {
        QMutexLocker lock(&mMutex);
        const auto pending = mPending.find(key);
        if (pending != mPending.end() && pending.value() == -1) mPending.erase(pending);
    };
    if (!mCatalog || !mCatalog->isPhotoAnalog(key)) {
        forget();
        return kVXNoErr;
    }
    const VXQtPath path = item->path();
    if (path.toString().isEmpty()) {
        forget();
        return VX_LOG_EVENT(kVXErrNotFound);
    }
    VXNDPresetWrapper* settings = nullptr;
    VX_LOG_EVENT(presetFor(key, &settings));
    VXImageCacheCollection* collection = mModel ? mModel->createCacheCollection(key, item) : nullptr;
    auto* params = new VXPreviewSvcParams();
    params->setUrl(path);
    params->setJobFlags(kVXPreviewJobRenderPhoto);
    params->setPriority(kPriority);
    params->setHighQualityThumbnailSize(size);
    params->setKey(key);
    params->setPhotoGUID(item->guid());
    params->setUserRequestID(kUserRequestID);
    if (!displayProfile.isEmpty()) params->setDisplayTransforms({displayProfile});
    if (settings) {
        params->setPreset(settings->getUUID());
        params->setPresetData(settings->data());
    }
    params->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
    if (collection) params->setDiskCacheCollection(collection);
    if (VXPreviewSvcEntry* entry = mPreviewSvc->getPreviewCopy(params)) entry->Release();
    std::shared_ptr<Guard> guard = mGuard;
    // The callback keeps the guard alive by its own shared pointer and holds no pointer to the
    // leader itself. The guard stays locked throughout jobDone, which is what makes the destructor
    // wait.
    params->setJobDoneCallback([guard, key](const VXPreviewSvcJobResult& result) {
        if (result.cancelled) return;
        std::lock_guard<std::mutex> lock(guard->lock);
        if (guard->leader) guard->leader->jobDone(key, result);
    });
    int32_t jobID = -1;
    const VXResult err = mPreviewSvc->queueJob(params, &jobID);
    {
        QMutexLocker lock(&mMutex);
        // The job may have finished before queueJob returned, and jobDone has then removed the
        // key. The id is written only if the entry is still there, since putting it back would
        // leave a finished job pending for good.
        const auto pending = mPending.find(key);
        if (err) {
            if (pending != mPending.end() && pending.value() == -1) mPending.erase(pending);
        } else if (pending != mPending.end()) {
            pending.value() = jobID;
        }
    }
    VX_LOG_EVENT(err);
    params->Release();
    if (collection) collection->Release();
    if (settings) settings->Release();
    return err;
}

// Called with the guard locked and takes mMutex inside it. Code that holds mMutex must therefore
// not lock the guard, or the two threads could block each other.
void VXRecentFilmstripLeader::jobDone(const VXExploreKey& key, const VXPreviewSvcJobResult& result) {
    {
        QMutexLocker lock(&mMutex);
        mPending.remove(key);
        VXImageRef best =
            result.result == kVXNoErr && !result.images.empty() ? result.images.front() : nullptr;
        if (best) {
            VXImageRef& slot = mReady[key];
            VXImageRef old = slot;
            // The new image is retained before the old one is released, which also holds when both
            // are the same image.
            slot = VXImageRetain(best);
            if (old) VXImageRelease(old);
            mOutcome.insert(key, kOutcomeImage);
        } else {
            mOutcome.insert(key, kOutcomeNone);
        }
    }
    // The strip is told on the GUI thread, after the lock is let go: it
    // answers by asking for the image, which takes the lock again.
    QMetaObject::invokeMethod(
        this, [this, key] { notifyImageReady(key); }, Qt::QueuedConnection);
}

// Runs from the event loop with the leader as context object, so Qt drops the call if the leader
// is destroyed first.
void VXRecentFilmstripLeader::notifyImageReady(const VXExploreKey& key) {
    if (mListener) mListener->filmstripImageReady(key);
}

void VXRecentFilmstripLeader::clearJobs() {
    QList<int32_t> jobs;
    {
        QMutexLocker lock(&mMutex);
        for (VXImageRef image : std::as_const(mReady))
            VXImageRelease(image);
        mReady.clear();
        // The ids are copied out and cancelled after the mutex is released, so the service is
        // never called while holding a lock that jobDone needs. Entries still at -1 have no id to
        // cancel.
        jobs = mPending.values();
        mPending.clear();
        mOutcome.clear();
    }
    if (mPreviewSvc)
        for (int32_t job : std::as_const(jobs))
            if (job >= 0) mPreviewSvc->cancelJob(job);
}

// The caller owns the returned reference and must release it. Null covers a missing view, an empty
// key, a key that is not in the view and a failed read.
VXExploreBaseItem* VXRecentFilmstripLeader::viewItemCopy(const VXExploreKey& key) const {
    if (!mResultView || !key.isValid()) return nullptr;
    const int32_t index = mResultView->indexOf(key);
    if (index < 0) return nullptr;
    VXExploreBaseItem* item = nullptr;
    if (mResultView->itemAtCopy(index, &item) != kVXNoErr) return nullptr;
    return item;
}

QString VXRecentFilmstripLeader::labelForItem(const VXExploreKey& key, TessolBrowserLabelType) {
    VXExploreBaseItem* item = viewItemCopy(key);
    if (!item) return {};
    const QString name = item->name();
    item->Release();
    return name;
}

VXQtPath VXRecentFilmstripLeader::getObjectPathByID(const VXExploreKey& key) {
    VXExploreBaseItem* item = viewItemCopy(key);
    if (!item) return {};
    const VXQtPath path = item->path();
    item->Release();
    return path;
}

void VXRecentFilmstripLeader::activateKey(const VXExploreKey& key) {
    if (mActivate) mActivate(key);
}

#include "moc_vxrecentfilmstripleader.cpp"
