/*
 * Supplies a filmstrip with images, labels and settings badges for photos edited outside the
 * catalog browser. A paint enters at imageForItem, which tries several sources and otherwise calls
 * requestPreview; the finished job comes back through jobDoneCallback to jobDone, which stores the
 * image and posts notifyImageReady, so the strip asks again. Settings reports enter through
 * SettingsListener and settingsChanged, refresh the lookup and the main strip, and put the photo's
 * GUID in a queue that the timer empties in reprocess. The preview maps and the queue have a mutex
 * each, and a shared Guard ties callbacks to the leader's lifetime.
 */
#include "vxstandaloneeditfilmstripleader.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

#include "brmodeladaptor.h"
#include "sxbrowsemetadatadelegate.h"
#include "sxphotosettingslookup.h"
#include "sxpluginmgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vxstandaloneitemedithandler.h"

namespace {

// Shared by the whole process, since the static refreshKey has no leader to ask. Users load it
// once into a local and test that, so the pointer they call through is the one they checked.
std::atomic<VXStandaloneEditMainFilmstrip*> sMainFilmstrip{nullptr};

// The user request the leader's preview jobs are filed under.
const QString kUserRequestID = QStringLiteral("RecentFilmstrip");
// Settings reads that leave out no photo's settings (a photo may carry them
// under any key).
constexpr bool kCreateSettings = true;

// The preview fitted into the cell (never enlarged).
QImage fitted(VXImageRef image, const QSize& size) {
    QImage out = VXQtImageUtils::createQImageFromVXImage(image);
    // An empty or invalid cell size gives the image back unscaled. Otherwise the aspect ratio is
    // kept: an 800x600 preview in a 200x200 cell becomes 200x150, while a 100x80 one is returned
    // as it is.
    if (out.isNull() || !size.isValid() || size.isEmpty()) return out;
    if (out.width() <= size.width() && out.height() <= size.height()) return out;
    return out.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

VXStandaloneEditLeaderOwner& defaultOwner() {
    static VXStandaloneEditLeaderOwner owner;
    return owner;
}

// A photo's settings as a preset (one reference), null when it has none;
// the photo-settings lookup learns them. The settings record carries no
// identifier of its own: its previews are filed under the empty preset, as
// the thumbnail engine files them.
VXNDPresetWrapper* learnSettings(const VXExploreKey& key, VXNDSettingsWrapper* settings) {
    // A missing record and an empty archive both mean the photo has no settings. The bits are set
    // to 0 rather than left alone, because hasPhotoSettings would otherwise go on answering from
    // the earlier settings.
    if (!settings || settings->archive().isEmpty()) {
        // No settings: an entry the lookup holds is zeroed.
        SXPhotoSettingsLookup::instance()->setBits(key, 0);
        return nullptr;
    }
    auto* preset = new VXNDPresetWrapper(settings->archive(), kVXNDUsagePhotoSettings);
    SXPhotoSettingsLookup::instance()->setFromPreset(key, preset);
    return preset;
}

} // namespace

VXResult VXStandaloneEditLeaderOwner::switchPhoto(const VXExploreKey& key) {
    SXPluginMgr* modules = SXPluginMgr::instance();
    if (!modules) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    return modules->switchPhoto(key);
}

// Settings-service reports come on the thread that made the change; they
// reach the leader on its own (GUI) thread, and never after it has gone.
class VXStandaloneEditFilmstripLeader::SettingsListener : public IVXNDServiceListener {
public:
    explicit SettingsListener(std::shared_ptr<Guard> guard) : mGuard(std::move(guard)) {}
    void messageReceived(const VXNDServiceMsg& message) override {
        // The lock covers reading the leader pointer and posting to it, so the destructor, which
        // clears the pointer under the same lock, cannot run between the two. On the leader's own
        // thread the lock is let go before the call: std::mutex is not recursive, and a further
        // report raised on this thread while settingsChanged runs would block on it.
        std::unique_lock<std::mutex> lock(mGuard->lock);
        VXStandaloneEditFilmstripLeader* leader = mGuard->leader;
        if (!leader) return;
        if (QThread::currentThread() == leader->thread()) {
            // The leader goes on this thread only: it stays while this runs.
            lock.unlock();
            leader->settingsChanged(message);
            return;
        }
        // The message is captured by value because the call runs later, after the sender's
        // reference may have ended. The leader is also the context object, so Qt discards the
        // queued call if the leader is destroyed first.
        QMetaObject::invokeMethod(
            leader, [leader, message] { leader->settingsChanged(message); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Guard> mGuard;
};

VXStandaloneEditFilmstripLeader::VXStandaloneEditFilmstripLeader(VXExploreService* catalog,
                                                                 VXPreviewSvc* previews,
                                                                 VXNDService* settings)
    : mGuard(std::make_shared<Guard>()) {
    // Set before the listener is registered and before a job can be queued, as both reach the
    // leader through this pointer and do nothing while it is null.
    mGuard->leader = this;
    mPreviewSvc = previews ? previews : VXPreviewSvc::sharedInstance();
    if (mPreviewSvc) mPreviewSvc->AddRef();
    mCatalog = catalog ? catalog : VXExploreService::sharedInstance();
    if (mCatalog) mCatalog->AddRef();
    mSettingsSvc = settings ? settings : VXNDService::sharedInstance();
    if (mSettingsSvc) mSettingsSvc->AddRef();

    mReprocessTimer.setObjectName(QStringLiteral("mReprocessStandalonePhotoPreviewsTimer"));
    connect(&mReprocessTimer, &QTimer::timeout, this, &VXStandaloneEditFilmstripLeader::reprocess);
    mReprocessTimer.start(kReprocessIntervalMs);

    // The reference from construction stays with the leader until its destructor has removed the
    // listener from the service. The listener holds the Guard and not the leader, so a report
    // already under way can outlive the leader.
    mSettingsListener = new SettingsListener(mGuard);
    if (mSettingsSvc) mSettingsSvc->addListener(mSettingsListener);
    mEditHandler = new VXStandaloneItemEditHandler();
}

VXStandaloneEditFilmstripLeader::~VXStandaloneEditFilmstripLeader() {
    mReprocessTimer.stop();
    disconnect(&mReprocessTimer, nullptr, this, nullptr);
    // From here on job callbacks and settings reports find the leader gone;
    // one that runs now is waited for.
    {
        std::lock_guard<std::mutex> lock(mGuard->lock);
        mGuard->leader = nullptr;
    }
    if (mSettingsSvc) mSettingsSvc->removeListener(mSettingsListener);
    mSettingsListener->Release();

    QList<int32_t> jobs;
    {
        // The job numbers are copied out and the maps emptied under the lock, but the jobs are
        // cancelled after it is released. The service is thus not called with mPreviewsLock held.
        QMutexLocker lock(&mPreviewsLock);
        for (VXImageRef image : std::as_const(mFinishedPreviews))
            VXImageRelease(image);
        jobs = mPendingJobs.values();
        mFinishedPreviews.clear();
        mPendingJobs.clear();
        mPreviewStates.clear();
    }
    // Cancelled jobs report on the service's threads, to the guard alone.
    if (mPreviewSvc)
        for (int32_t job : std::as_const(jobs))
            mPreviewSvc->cancelJob(job);

    if (mCatalog) mCatalog->Release();
    if (mPreviewSvc) mPreviewSvc->Release();
    if (mSettingsSvc) mSettingsSvc->Release();
    mEditHandler->Release();
    if (mResultView) mResultView->Release();
    mResultView = nullptr;
    // Told last, when mResultView is already null: a strip that asks for the view while it
    // refreshes gets none instead of one that has been released.
    if (mClient) mClient->filmstripRefresh();
}

void VXStandaloneEditFilmstripLeader::setMainFilmstrip(VXStandaloneEditMainFilmstrip* filmstrip) {
    sMainFilmstrip.store(filmstrip);
}

void VXStandaloneEditFilmstripLeader::refreshKey(const VXExploreKey& key) {
    if (!key.isValid()) return;
    VXStandaloneEditMainFilmstrip* strip = sMainFilmstrip.load();
    if (!strip) return;
    // The old full-size thumbnail is dropped before the new preview and the redraw are asked for,
    // so that the redraw does not find the outdated image.
    strip->invalidateFullThumbnail(key);
    strip->reprocessPreview(key);
    strip->scheduleBrowserItemUpdate(key);
}

VXStandaloneEditLeaderOwner* VXStandaloneEditFilmstripLeader::owner() const {
    return mOwner ? mOwner : &defaultOwner();
}

void VXStandaloneEditFilmstripLeader::setResultView(VXExploreResultView* view) {
    // AddRef comes before Release so that passing the view already held does not destroy it. The
    // strip is told once the new view is in place, since it may call resultView at once.
    if (view) view->AddRef();
    if (mResultView) mResultView->Release();
    mResultView = view;
    if (mClient) mClient->filmstripRefresh();
}

// --- Images ------------------------------------------------------------------

QImage VXStandaloneEditFilmstripLeader::imageForItem(const VXExploreKey& key, const QSize& size,
                                                     TessolBrowserRenderContext* renderContext,
                                                     bool queueAlways, bool& valid, int32_t& serial) {
    // These are the answers for an image that is not there yet: serial 0 and still valid. A
    // corrupt photo is reported differently, with valid set to false, and no preview is requested
    // for it.
    serial = 0;
    valid = true;
    if (!mCatalog || !key.isValid()) return QImage();
    VXExplorePhoto* photo = nullptr;
    if (const VXResult err = mCatalog->readPhotoCopy(key, &photo)) {
        VX_LOG_EVENT(err);
        return QImage();
    }
    if (!photo) return QImage();
    if (photo->corrupt()) {
        valid = false;
        photo->Release();
        return QImage();
    }
    const QString profile = renderContext ? renderContext->displayProfile() : QString();

    // Sources are tried in order: the preview service's entry for the current settings and
    // profile, the leader's own finished previews, then the model's thumbnail if the last request
    // made nothing. When all of them give no image, a preview is requested and this paint gets an
    // empty one. Each way out has to release photo and, if there is one, entry.
    VXImageRef image = nullptr;
    VXPreviewSvcEntry* entry = mPreviewSvc ? mPreviewSvc->checkCacheCopy(key) : nullptr;
    if (entry) {
        VXNDPresetWrapper* settings = nullptr;
        VX_LOG_EVENT(settingsFor(key, &settings));
        const QString uuid = settings ? settings->getUUID() : QString();
        if (settings) settings->Release();
        int32_t entrySerial = 0;
        if (entry->getPreviewCopy(&image, uuid, profile, &entrySerial) && image) serial = entrySerial;
    }
    if (!image) {
        QMutexLocker lock(&mPreviewsLock);
        const auto finished = mFinishedPreviews.constFind(key);
        if (finished != mFinishedPreviews.constEnd()) {
            // The image is retained while the lock is held, because jobDone may replace and
            // release the stored one from another thread as soon as it is let go. Scaling is slow,
            // so it runs unlocked on this reference.
            VXImageRef stored = VXImageRetain(finished.value());
            lock.unlock();
            if (entry) entry->Release();
            photo->Release();
            QImage out = fitted(stored, size);
            VXImageRelease(stored);
            return out;
        }
        // A finished request that made no preview: the model's thumbnail.
        const bool madeNone = mPreviewStates.value(key, kPreviewStored) == kPreviewNone;
        lock.unlock();
        // A key without a state reads as kPreviewStored above, so a photo that was never requested
        // skips the model and goes on to the request below.
        if (madeNone && mModel) {
            bool displayable = true;
            image = mModel->loadThumbnail(key, size, renderContext, queueAlways, 0, &displayable, &serial);
            valid = displayable;
        }
    }
    if (!image) {
        // The request uses the fixed 800x600 box, not the cell size, so one finished preview
        // serves cells of different sizes; fitted scales it for each paint. requestPreview returns
        // early while the key is pending, which keeps repeated paints from piling up jobs.
        VX_LOG_EVENT(requestPreview(photo, QSize(kPreviewWidth, kPreviewHeight), profile));
        if (entry) entry->Release();
        photo->Release();
        return QImage();
    }
    if (VXStandaloneEditMainFilmstrip* strip = sMainFilmstrip.load()) strip->updateMetadata(key);
    if (entry) entry->Release();
    photo->Release();
    QImage out = fitted(image, size);
    VXImageRelease(image);
    return out;
}

VXResult VXStandaloneEditFilmstripLeader::requestPreview(VXExploreBaseItem* item, const QSize& size,
                                                         const QString& displayProfile) {
    if (!mPreviewSvc || !item) return kVXNoErr;
    const VXExploreKey key = item->key();
    {
        QMutexLocker lock(&mPreviewsLock);
        if (mPendingJobs.contains(key)) return kVXNoErr;
    }
    // An item the catalog does not count as a photo is no error: nothing is queued and the caller
    // gets kVXNoErr, the same answer as for a request already pending.
    if (!mCatalog || !mCatalog->isPhotoAnalog(key)) return kVXNoErr;
    const VXQtPath path = item->path();
    if (path.toString().isEmpty()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    VXNDPresetWrapper* settings = nullptr;
    VX_LOG_EVENT(settingsFor(key, &settings));
    VXImageCacheCollection* collection = mModel ? mModel->createCacheCollection(key, item) : nullptr;

    // Builds a fresh parameter object on each call, as two are needed: the one for the service's
    // entry has no callback, the one for the queued job gets ours. Apart from that they are alike.
    auto makeParams = [&]() {
        auto* params = new VXPreviewSvcParams();
        params->setUrl(path);
        params->setJobFlags(kVXPreviewJobRenderPhoto);
        params->setPriority(100);
        params->setHighQualityThumbnailSize(size);
        params->setKey(key);
        params->setPhotoGUID(item->guid());
        params->setUserRequestID(kUserRequestID);
        if (!displayProfile.isEmpty()) params->setDisplayTransforms({displayProfile});
        if (settings) {
            // This identifier and the display profile have to match what imageForItem passes to
            // the entry's getPreviewCopy, or the preview would be made under one combination and
            // looked for under another.
            params->setPreset(settings->getUUID());
            params->setPresetData(settings->data());
        }
        params->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
        if (collection) params->setDiskCacheCollection(collection);
        return params;
    };
    // The thumbnail engine files what it makes under the key's entry, where
    // the next paint finds it; its own job has no callback of ours.
    VXPreviewSvcParams* entryParams = makeParams();
    if (VXPreviewSvcEntry* entry = mPreviewSvc->getPreviewCopy(entryParams)) entry->Release();
    entryParams->Release();

    VXPreviewSvcParams* params = makeParams();
    params->setJobDoneCallback(jobDoneCallback(key));
    // Pending before it is queued: a fast job's report finds it there.
    int32_t jobID = -1;
    VXResult err = kVXNoErr;
    {
        QMutexLocker lock(&mPreviewsLock);
        // The value -1 marks a job that is being queued and has no number yet. The lock is
        // released before queueJob, because a job that finishes at once calls jobDone, which takes
        // the same lock.
        mPendingJobs.insert(key, -1);
    }
    err = mPreviewSvc->queueJob(params, &jobID);
    {
        QMutexLocker lock(&mPreviewsLock);
        // The entry is looked up again because jobDone may have removed it by now. Inserting the
        // number regardless would leave the key pending for good and block later requests. If
        // queueing failed, the -1 marker is taken out, so that the next paint can try again.
        const auto pending = mPendingJobs.find(key);
        if (err) {
            if (pending != mPendingJobs.end() && pending.value() == -1) mPendingJobs.erase(pending);
        } else if (pending != mPendingJobs.end()) {
            pending.value() = jobID;
        }
    }
    if (err) VXLogEvent(err, __FILE__, __LINE__);
    params->Release();
    if (collection) collection->Release();
    if (settings) settings->Release();
    return err;
}

std::function<void(const VXPreviewSvcJobResult&)>
VXStandaloneEditFilmstripLeader::jobDoneCallback(const VXExploreKey& key) {
    // The callback captures the Guard and the key, not the leader, so it can run after the leader
    // has gone. It holds the Guard's lock through jobDone, which makes the destructor wait for a
    // result that is being filed.
    std::shared_ptr<Guard> guard = mGuard;
    return [guard, key](const VXPreviewSvcJobResult& result) {
        std::lock_guard<std::mutex> lock(guard->lock);
        if (guard->leader) guard->leader->jobDone(key, result);
    };
}

void VXStandaloneEditFilmstripLeader::jobDone(const VXExploreKey& key, const VXPreviewSvcJobResult& result) {
    {
        // Runs with the Guard's lock already held, so the order is Guard first, then
        // mPreviewsLock. Code that holds mPreviewsLock must not go on to take the Guard's lock, or
        // the two threads could block each other.
        QMutexLocker lock(&mPreviewsLock);
        mPendingJobs.remove(key);
        VXImageRef best =
            result.result == kVXNoErr && !result.images.empty() ? result.images.front() : nullptr;
        if (best) {
            // For a new key operator[] inserts a null slot, hence the test on old. The new image
            // is retained before the old one is released, in case both are the same image.
            VXImageRef& slot = mFinishedPreviews[key];
            VXImageRef old = slot;
            slot = VXImageRetain(best);
            if (old) VXImageRelease(old);
            mPreviewStates.insert(key, kPreviewStored);
        } else {
            // An earlier image in mFinishedPreviews stays where it is, and imageForItem looks
            // there before it looks at this state. The state therefore matters for keys that have
            // no stored image.
            mPreviewStates.insert(key, kPreviewNone);
        }
    }
    // Told after the lock is let go, on the GUI thread: the filmstrip
    // answers by asking for the image, which takes the lock again.
    QMetaObject::invokeMethod(
        this, [this, key] { notifyImageReady(key); }, Qt::QueuedConnection);
}

void VXStandaloneEditFilmstripLeader::notifyImageReady(const VXExploreKey& key) {
    if (mClient) mClient->filmstripImageReady(key);
}

// --- Labels and paths --------------------------------------------------------

VXExploreBaseItem* VXStandaloneEditFilmstripLeader::viewItemCopy(const VXExploreKey& key) const {
    if (!mResultView || !key.isValid()) return nullptr;
    // A negative index means the view does not hold the key. Callers treat that, a missing view
    // and a failed read alike: null here becomes an empty label or path.
    const int32_t index = mResultView->indexOf(key);
    if (index < 0) return nullptr;
    VXExploreBaseItem* item = nullptr;
    if (mResultView->itemAtCopy(index, &item) != kVXNoErr) return nullptr;
    return item;
}

QString VXStandaloneEditFilmstripLeader::labelForItem(const VXExploreKey& key, TessolBrowserLabelType) {
    VXExploreBaseItem* item = viewItemCopy(key);
    if (!item) return QString();
    QString name;
    {
        // The name is copied under the item's lock, and the inner block ends the lock before
        // Release. Otherwise the locker could unlock an item that the last Release had destroyed.
        // getObjectPathByID follows the same pattern.
        VXExploreItemLocker lock(item);
        name = item->name();
    }
    item->Release();
    return name;
}

VXQtPath VXStandaloneEditFilmstripLeader::getObjectPathByID(const VXExploreKey& key) {
    VXExploreBaseItem* item = viewItemCopy(key);
    if (!item) return VXQtPath();
    VXQtPath path;
    {
        VXExploreItemLocker lock(item);
        path = item->path();
    }
    item->Release();
    return path;
}

// --- Opening -----------------------------------------------------------------

void VXStandaloneEditFilmstripLeader::openKey(const VXExploreKey& key) {
    if (!key.isValid()) return;
    // A module switch may run the event loop: a pick that arrives meanwhile
    // is dropped.
    if (!mOpenLock.tryLock(1)) return;
    // mOpenLock stays held across the switch. QMutex is not recursive, so an openKey nested in it
    // on the same thread waits 1 ms, fails to get the lock and returns. A failed switch is logged
    // and still reaches the unlock.
    VX_LOG_EVENT(owner()->switchPhoto(key));
    mOpenLock.unlock();
}

void VXStandaloneEditFilmstripLeader::activateKey(const VXExploreKey& key) {
    if (mActivation) mActivation(key);
}

TessolBrowserItemEditHandler* VXStandaloneEditFilmstripLeader::editHandler() {
    return mEditHandler;
}

TessolBrowserMetadataDelegate* VXStandaloneEditFilmstripLeader::createMetadataDelegate() {
    return new SXBrowseMetadataDelegate(100, this);
}

// --- Settings ----------------------------------------------------------------

bool VXStandaloneEditFilmstripLeader::photoOfModel(const VXExploreKey& key) const {
    return key.isValid() && mModel && mCatalog && mCatalog->isPhotoAnalog(key);
}

bool VXStandaloneEditFilmstripLeader::hasPhotoSettings(const VXExploreKey& key) {
    return photoOfModel(key) && SXPhotoSettingsLookup::instance()->settingsBits(key) != 0;
}

bool VXStandaloneEditFilmstripLeader::photoSettingsFlag(const VXExploreKey& key) {
    // Tests bit 8, the mask 256. Settings bits of 0x101 answer true here, while 0x0FF answers
    // false although hasPhotoSettings is true for both.
    return photoOfModel(key) && (SXPhotoSettingsLookup::instance()->settingsBits(key) & (1u << 8)) != 0;
}

VXResult VXStandaloneEditFilmstripLeader::settingsFor(const VXExploreKey& key, VXNDPresetWrapper** preset) {
    // Cleared first, so the caller has null after each failure. Both imageForItem and
    // requestPreview count on this: they log the error and carry on as for a photo without
    // settings.
    if (preset) *preset = nullptr;
    if (!key.isValid() || !preset) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!mCatalog || !mSettingsSvc) return kVXNoErr;
    QString guid;
    // The settings service finds photos by GUID and the leader works with keys, so the catalog
    // translates first. settingsChanged makes the opposite step from a record's GUID to a key.
    if (const VXResult err = mCatalog->guidForKey(key, &guid)) {
        VX_LOG_EVENT(err);
        return err;
    }
    VXNDSettingsWrapper* settings = nullptr;
    if (const VXResult err = mSettingsSvc->getEditSettingsForPhotoCopy(guid, &settings, kCreateSettings)) {
        VX_LOG_EVENT(err);
        return err;
    }
    *preset = learnSettings(key, settings);
    if (settings) settings->Release();
    return kVXNoErr;
}

void VXStandaloneEditFilmstripLeader::settingsChanged(const VXNDServiceMsg& message) {
    if (!mCatalog) return;
    for (const VXNDServiceRecord& record : message.records) {
        if (record.type != VXNDServiceRecord::kPhotoSettingsChanged &&
            record.type != VXNDServiceRecord::kPhotoSettingsRemoved)
            continue;
        VXExploreKey key;
        // A GUID the catalog cannot turn into a valid key is skipped, and the remaining records of
        // the message are still handled.
        if (mCatalog->keyForGuid(record.guid, &key) != kVXNoErr || !key.isValid()) continue;
        if (record.type == VXNDServiceRecord::kPhotoSettingsChanged) {
            updatePhotoSettings(key);
            // updatePhotoSettings queues the photo too, but it returns early when a read fails.
            // Queueing here covers that case, and the duplicate check in queueReprocess keeps the
            // photo from being listed twice.
            queueReprocess(record.guid);
        } else {
            SXPhotoSettingsLookup::instance()->clearSettings(key);
        }
    }
}

void VXStandaloneEditFilmstripLeader::updatePhotoSettings(const VXExploreKey& key) {
    VXLogWithParams(kVXLogTrace, "Browse", kVXNoErr, "updatePhotoSettings %s", qPrintable(key.show()));
    if (!mCatalog || !mSettingsSvc) {
        VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
        return;
    }
    QString guid;
    if (const VXResult err = mCatalog->guidForKey(key, &guid)) {
        VX_LOG_EVENT(err);
        return;
    }
    VXNDSettingsWrapper* settings = nullptr;
    if (const VXResult err = mSettingsSvc->getEditSettingsForPhotoCopy(guid, &settings, kCreateSettings)) {
        VX_LOG_EVENT(err);
        return;
    }
    // The lookup has to learn the new settings before the strip is told below, because
    // hasPhotoSettings and photoSettingsFlag answer from the lookup. The preset itself is not
    // needed here, so its reference is dropped at once.
    if (VXNDPresetWrapper* preset = learnSettings(key, settings)) preset->Release();
    if (settings) settings->Release();
    if (VXStandaloneEditMainFilmstrip* strip = sMainFilmstrip.load()) strip->updateMetadata(key);
    if (key.isValid()) refreshKey(key);
    queueReprocess(guid);
}

void VXStandaloneEditFilmstripLeader::queueReprocess(const QString& guid) {
    QMutexLocker lock(&mReprocessLock);
    // Three changes to one photo between two ticks leave a single entry, so its previews are made
    // again once.
    if (!mReprocessQueue.contains(guid)) mReprocessQueue.append(guid);
}

void VXStandaloneEditFilmstripLeader::reprocess() {
    // The lock is held for the whole pass and is not recursive, so nothing called from the loop
    // may call queueReprocess on this thread. Without a catalog or settings service the queue is
    // left as it is.
    QMutexLocker lock(&mReprocessLock);
    if (!mCatalog || !mSettingsSvc) return;
    for (const QString& queued : std::as_const(mReprocessQueue)) {
        VXExploreBaseItem* item = nullptr;
        if (const VXResult err = mCatalog->readCopy(queued, 64, &item)) {
            VX_LOG_EVENT(err);
            continue;
        }
        // A photo deleted meanwhile has nothing to make again.
        if (!item) continue;
        VXExploreKey key;
        QString guid;
        {
            // Key and GUID are copied under the item's lock, so the rest of the step can use them
            // without holding it.
            VXExploreItemLocker itemLock(item);
            key = item->key();
            guid = item->guid();
        }
        const QString diskCacheKey = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
        if (dynamic_cast<VXExplorePhoto*>(item)) {
            QString settingsID;
            VXNDSettingsWrapper* settings = nullptr;
            if (const VXResult err = mSettingsSvc->getEditSettingsForPhotoCopy(guid, &settings, false))
                VX_LOG_EVENT(err);
            // The settings record has no identifier of its own (see
            // settingsFor): its previews are filed under the empty one.
            if (settings) settings->Release();
            if (VXImageCacheParams* cacheParams = owner()->imageCacheParams()) {
                VXImageCache* cache = nullptr;
                if (VXImageCacheMgr::sharedInstance()->getCacheCopy(cacheParams, &cache) == kVXNoErr &&
                    cache) {
                    // The photo's references to the cached previews are removed before
                    // processPreview is asked for new ones, so that the removal does not affect
                    // what it makes.
                    cache->removeUserRefs(diskCacheKey, settingsID);
                    cache->Release();
                }
            }
            // The results come back through jobDone like those of requestPreview and replace the
            // stored image, after which the strip is notified. These jobs are not entered in
            // mPendingJobs, so pendingCount does not include them.
            if (mModel)
                VX_LOG_EVENT(
                    mModel->processPreview(item, owner()->displayTransforms(), jobDoneCallback(key)));
        }
        item->Release();
    }
    // The whole queue is emptied, including photos whose read failed or that no longer exist; such
    // a photo is tried again when it is next queued.
    mReprocessQueue.clear();
}

// --- Tests and the benchmark -------------------------------------------------

int VXStandaloneEditFilmstripLeader::pendingCount() const {
    // The lock is needed even for a plain count, because jobDone changes the maps on the preview
    // service's threads.
    QMutexLocker lock(&mPreviewsLock);
    return mPendingJobs.size();
}

bool VXStandaloneEditFilmstripLeader::isPending(const VXExploreKey& key) const {
    QMutexLocker lock(&mPreviewsLock);
    return mPendingJobs.contains(key);
}

bool VXStandaloneEditFilmstripLeader::hasFinishedPreview(const VXExploreKey& key) const {
    QMutexLocker lock(&mPreviewsLock);
    return mFinishedPreviews.contains(key);
}

int VXStandaloneEditFilmstripLeader::previewState(const VXExploreKey& key) const {
    QMutexLocker lock(&mPreviewsLock);
    // The stored states are 0 and 1, so -1 cannot be mistaken for either; the cast widens the
    // uint8_t to leave room for it.
    return mPreviewStates.contains(key) ? int(mPreviewStates.value(key)) : -1;
}

QStringList VXStandaloneEditFilmstripLeader::reprocessQueue() const {
    QMutexLocker lock(&mReprocessLock);
    // The caller gets a copy made while the lock is held, so later changes to the queue do not
    // show in it.
    return mReprocessQueue;
}

#include "moc_vxstandaloneeditfilmstripleader.cpp"
