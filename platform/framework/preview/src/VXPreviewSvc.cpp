/*
 * Keeps path-keyed previews in a size-limited memory cache and passes key-based preview work to a
 * thumbnail engine and a job queue. One shared service is installed by initialize(); it starts
 * paused and has to be resumed. Settings, pause state and the path cache sit in Impl behind one
 * mutex, while the engine is called directly for entries, listeners and job counts. Pausing a
 * client, limiting its threads and cancelling its jobs go to both the engine and the queue,
 * because each runs work of its own. After shutdown() the service cannot be resumed or take new
 * cached previews, and the next initialize() replaces it.
 */
#include "vx/framework/VXPreviewSvc.h"

#include <QSet>

#include <list>
#include <mutex>

#include "vx/core/VXLog.h"
#include "vx/core/VXSharedInstance.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvcParams.h"

#include "VXPreviewSvcEngine.h"

namespace {
VXSharedInstance<VXPreviewSvc> sShared;
} // namespace

// Whatever is in here is read and written under lock once the constructor is done. The mutex is
// not recursive, so code running under it must not call a service method that takes it again.
struct VXPreviewSvc::Impl {
    mutable std::mutex lock;
    QString product;
    QString srgbName;
    QString ndeKey;
    QSize magic;
    IPreviewSvcMetadataTools* tools = nullptr;
    IPreviewSvcDiskCacheProvider* preflightProvider = nullptr;
    // Ids are handed out upwards from 1. The constructor takes 1 for the engine, so the first
    // registerClient() call returns 2.
    int32_t nextClientID = 1;
    VXPreviewSvcClientConfig* config = nullptr;
    // Zero means no limit, see trim().
    uint64_t maxKB = 0;
    // True from the start, so isPaused() and isClientPaused() report paused until resume() is
    // called.
    bool paused = true;
    bool shutDown = false;
    QSet<int32_t> pausedClients;
    // The memory cache, oldest first.
    struct Entry {
        QString path;
        QImage image;
        uint64_t kb;
    };
    std::list<Entry> cache;
    // Must equal the sum of kb over the entries in cache. Code that adds or removes an entry has
    // to adjust it in the same locked section, or trim() would evict too much or too little.
    uint64_t cacheKB = 0;

    // Call with lock held. Drops the oldest entries until the total fits: with a limit of 100 and
    // entries of 60 and 50, the total of 110 is too high, the 60 goes and 50 stays. An entry
    // larger than the limit is dropped too, even when it is the only one.
    void trim() {
        while (maxKB > 0 && cacheKB > maxKB && !cache.empty()) {
            cacheKB -= cache.front().kb;
            cache.pop_front();
        }
    }
};

VXPreviewSvc* VXPreviewSvc::sharedInstance() {
    return sShared.get();
}

VXPreviewSvc* VXPreviewSvc::sharedInstanceAddRef() {
    return sShared.getAddRef();
}

void VXPreviewSvc::setSharedInstance(VXPreviewSvc* service) {
    sShared.set(service);
}

// An empty product name is refused, while an empty profile name is accepted.
VXResult VXPreviewSvc::initialize(const QString& productName, const QString& srgbProfileName) {
    if (productName.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A running service is kept and the names passed in are ignored, still with success. One that
    // was shut down is replaced, since nothing sets its shutDown flag back.
    if (VXPreviewSvc* existing = sharedInstance(); existing && !existing->isShutDown()) return kVXNoErr;
    auto* service = new VXPreviewSvc(productName, srgbProfileName);
    setSharedInstance(service);
    // Gives up the local reference after the shared instance has been set, which from then on
    // keeps the service alive.
    service->Release();
    return kVXNoErr;
}

VXResult VXPreviewSvc::loadConfig(VXConfig* config) {
    (void)config;
    return kVXNoErr;
}

VXPreviewSvc::VXPreviewSvc(const QString& productName, const QString& srgbProfileName)
    : d(std::make_unique<Impl>()), mJobs(createJobQueue()) {
    d->product = productName;
    d->srgbName = srgbProfileName;
    // The engine's own jobs run under the first client id.
    mEngine = std::make_shared<VXPreviewSvcEngine>(d->nextClientID++);
    // Queued jobs reach the same listeners as the engine's previews.
    std::weak_ptr<VXPreviewSvcEngine> engine = mEngine;
    // The hook captures a weak pointer so that it does not prolong the engine's life. If a job
    // finishes after the engine is gone, lock() yields null and the notification is dropped.
    setJobQueueListenerHook([engine](const VXPreviewSvcInfo& info) {
        if (auto e = engine.lock()) e->notifyJobDone(info);
    });
}

// The engine stops before the tools are released, because setMetadataTools() gave it the same
// pointer. The preflight provider is not released here, as the service never took a reference on
// it.
VXPreviewSvc::~VXPreviewSvc() {
    mEngine->stop();
    destroyJobQueue(mJobs);
    if (d->tools) d->tools->Release();
    if (d->config) d->config->Release();
}

QString VXPreviewSvc::productName() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->product;
}

QString VXPreviewSvc::srgbProfileName() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->srgbName;
}

void VXPreviewSvc::setPreferredNDESettingsKey(const QString& key) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->ndeKey = key;
}

QString VXPreviewSvc::preferredNDESettingsKey() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->ndeKey;
}

void VXPreviewSvc::setMagicPreviewSize(const QSize& size) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->magic = size;
}

QSize VXPreviewSvc::magicPreviewSize() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->magic;
}

void VXPreviewSvc::setMetadataTools(IPreviewSvcMetadataTools* tools) {
    // The new reference is taken before the old one is dropped, so passing the object that is
    // already set cannot destroy it in between. Null clears the tools.
    if (tools) tools->AddRef();
    IPreviewSvcMetadataTools* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        old = d->tools;
        d->tools = tools;
    }
    // Released outside the lock, because a last Release() may run a destructor, and that could
    // call back into the service.
    if (old) old->Release();
    mEngine->setMetadataTools(tools);
}

// Returns the pointer without adding a reference, so the caller must not release it.
IPreviewSvcMetadataTools* VXPreviewSvc::metadataTools() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->tools;
}

void VXPreviewSvc::setBadFilesProvider(IVXPreviewSvcBadFileProvider* provider) {
    mEngine->setBadFiles(provider);
}

void VXPreviewSvc::setExclusionList(const QList<VXQtPath>& paths) {
    mEngine->setExclusions(paths);
}

void VXPreviewSvc::addExclusion(const VXQtPath& path) {
    mEngine->addExclusion(path);
}

void VXPreviewSvc::removeExclusion(const VXQtPath& path) {
    mEngine->removeExclusion(path);
}

bool VXPreviewSvc::isExcluded(const VXQtPath& path) const {
    return mEngine->isExcluded(path);
}

void VXPreviewSvc::setMemoryCacheMaxSize(uint64_t kilobytes) {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->maxKB = kilobytes;
        // Lowering the limit evicts at once instead of waiting for the next cachePreview().
        d->trim();
    }
    // The thumbnail engine's previews keep to the same limit.
    mEngine->setMaxBytes(kilobytes * 1024);
}

uint64_t VXPreviewSvc::memoryCacheMaxSize() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->maxKB;
}

// Unlike the metadata tools, the configuration cannot be cleared: null is an error and leaves the
// present one in place. The service holds its own reference until it is replaced or destroyed.
VXResult VXPreviewSvc::setFSMConfig(VXPreviewSvcClientConfig* config) {
    if (!config) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    config->AddRef();
    VXPreviewSvcClientConfig* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        old = d->config;
        d->config = config;
    }
    if (old) old->Release();
    return kVXNoErr;
}

// Gives 1 as long as no configuration is set. The configuration is asked under the lock, which
// keeps setFSMConfig() from releasing it during the call.
int32_t VXPreviewSvc::threadsFor(int32_t key) const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->config ? d->config->threads(key) : 1;
}

VXResult VXPreviewSvc::pause() {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        if (d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        d->paused = true;
    }
    // Called after the lock is released, so the queue can take its own locks or call back without
    // blocking on this one.
    setJobsPaused(true);
    return kVXNoErr;
}

VXResult VXPreviewSvc::resume() {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        if (d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        d->paused = false;
    }
    setJobsPaused(false);
    return kVXNoErr;
}

bool VXPreviewSvc::isPaused() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->paused;
}

// Independent of the global pause: the client stays in the set across pause() and resume(), and
// only resumeByClient() takes it out. Pausing twice still needs one resume, because the set holds
// an id once.
VXResult VXPreviewSvc::pauseByClient(int32_t clientID) {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->pausedClients.insert(clientID);
    }
    mEngine->setClientPaused(clientID, true);
    setQueuedJobsClientPaused(clientID, true);
    return kVXNoErr;
}

VXResult VXPreviewSvc::resumeByClient(int32_t clientID) {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->pausedClients.remove(clientID);
    }
    mEngine->setClientPaused(clientID, false);
    setQueuedJobsClientPaused(clientID, false);
    return kVXNoErr;
}

bool VXPreviewSvc::isClientPaused(int32_t clientID) const {
    std::lock_guard<std::mutex> lock(d->lock);
    // Either reason is enough, so resuming a client while the whole service is paused still
    // reports it as paused.
    return d->paused || d->pausedClients.contains(clientID);
}

VXResult VXPreviewSvc::clearProcessing() {
    // No request waits in this build: previews are cached by their makers.
    return kVXNoErr;
}

// An empty list clears everything, it does not mean "nothing to do". Paths must match the text
// form used as key in cachePreview(); unknown ones are ignored. The engine's previews are not
// touched.
VXResult VXPreviewSvc::emptyMemoryCache(const QStringList& paths) {
    std::lock_guard<std::mutex> lock(d->lock);
    if (paths.isEmpty()) {
        d->cache.clear();
        d->cacheKB = 0;
        return kVXNoErr;
    }
    const QSet<QString> drop(paths.begin(), paths.end());
    for (auto it = d->cache.begin(); it != d->cache.end();) {
        if (drop.contains(it->path)) {
            d->cacheKB -= it->kb;
            it = d->cache.erase(it);
        } else {
            ++it;
        }
    }
    return kVXNoErr;
}

VXResult VXPreviewSvc::shutdown() {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        // The flag is set in the same locked section that clears the cache, so a later
        // cachePreview() fails and cannot refill it. The lock is then released before the waiting
        // below, since a running job that needs it could otherwise never finish.
        d->shutDown = true;
        d->paused = true;
        d->cache.clear();
        d->cacheKB = 0;
    }
    // Waiting jobs report cancelled, running ones are cancelled and waited for
    // (the engine's at most its bound).
    stopJobs();
    mEngine->stop();
    return kVXNoErr;
}

bool VXPreviewSvc::isShutDown() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->shutDown;
}

VXResult VXPreviewSvc::cachePreview(const VXQtPath& path, const QImage& preview) {
    if (path.isEmpty() || preview.isNull()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::lock_guard<std::mutex> lock(d->lock);
    if (d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    // The engine is asked while the lock is held, so its isExcluded() must not call back into
    // locking methods here.
    if (mEngine->isExcluded(path)) return kVXErrFormatCorrupt;
    const QString key = path.toString();
    // A path has at most one entry. Removing the old one first keeps cacheKB right and moves the
    // path to the newest end.
    for (auto it = d->cache.begin(); it != d->cache.end(); ++it) {
        if (it->path == key) {
            d->cacheKB -= it->kb;
            d->cache.erase(it);
            break;
        }
    }
    // Rounds up, so that small images count as well: 1 byte gives 1 KB, 1024 bytes give 1, 1025
    // give 2.
    const uint64_t kb = (static_cast<uint64_t>(preview.sizeInBytes()) + 1023) / 1024;
    d->cache.push_back({key, preview, kb});
    d->cacheKB += kb;
    // May evict the preview just added if it exceeds the limit by itself; the call still returns
    // success.
    d->trim();
    return kVXNoErr;
}

// A hit does not move the entry, so eviction follows the order of caching, not of use. Pass null
// for preview to test only whether the path is cached.
bool VXPreviewSvc::cachedPreview(const VXQtPath& path, QImage* preview) const {
    std::lock_guard<std::mutex> lock(d->lock);
    for (const Impl::Entry& e : d->cache) {
        if (e.path == path.toString()) {
            if (preview) *preview = e.image;
            return true;
        }
    }
    return false;
}

uint64_t VXPreviewSvc::memoryCacheSizeKB() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->cacheKB;
}

void VXPreviewSvc::setPreflightDiskCacheProvider(IPreviewSvcDiskCacheProvider* provider) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->preflightProvider = provider;
}

IPreviewSvcDiskCacheProvider* VXPreviewSvc::preflightDiskCacheProvider() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->preflightProvider;
}

QString VXPreviewSvcParams::makeDiskCachePKFromExploreKey(const VXExploreKey& key) {
    return VXImageCacheMakeDiskCachePK(key);
}

int32_t VXPreviewSvc::registerClient(const QString& clientName) {
    (void)clientName;
    std::lock_guard<std::mutex> lock(d->lock);
    return d->nextClientID++;
}

void VXPreviewSvcParams::setDiskCacheCollection(VXImageCacheCollection* collection) {
    if (collection) collection->AddRef();
    // The deleter gives back the reference taken above once the last holder lets go. It checks for
    // null because it can also be run for a null collection.
    mDiskCaches.reset(collection, [](VXImageCacheCollection* c) {
        if (c) c->Release();
    });
}

// --- The thumbnail engine ---------------------------------------------------------

VXPreviewSvcEntry* VXPreviewSvc::getPreviewCopy(VXPreviewSvcParams* params) {
    // Callers must handle a null result, which is what they get after shutdown.
    if (isShutDown()) return nullptr;
    return mEngine->getPreviewCopy(params);
}

VXPreviewSvcEntry* VXPreviewSvc::checkCacheCopy(const VXExploreKey& key) const {
    return mEngine->findEntry(key);
}

VXPreviewSvcEntry* VXPreviewSvc::makeCacheCopy(const VXQtPath& path, const VXExploreKey& key) {
    return mEngine->makeEntry(path, key);
}

VXPreviewSvcFSM* VXPreviewSvc::getStateMachine(const QString& suffix, const QString& quality) const {
    return mEngine->stateMachine(suffix, quality);
}

int32_t VXPreviewSvc::getFSMClientID() const {
    return mEngine->fsmClientID;
}

VXResult VXPreviewSvc::withdrawRequests(int32_t clientID, const QString& userRequestID,
                                        const QList<VXExploreKey>& keys) {
    // An empty list withdraws nothing and is not passed on to the engine.
    if (!keys.isEmpty()) mEngine->cancelRequests(clientID, userRequestID, keys);
    return kVXNoErr;
}

VXResult VXPreviewSvc::cancelJobByClientID(int32_t clientID, const VXQtPath& path) {
    mEngine->cancelByClient(clientID, path, {});
    // The engine knows nothing of the jobs in the queue, so those of the client are cancelled
    // separately.
    cancelQueuedJobsOfClient(clientID, path);
    return kVXNoErr;
}

VXResult VXPreviewSvc::cancelJobByKey(const VXExploreKey& key, bool, bool) {
    if (!key.isValid()) return kVXNoErr;
    mEngine->cancelByKey(key);
    return kVXNoErr;
}

int32_t VXPreviewSvc::getJobCountForKey(const VXExploreKey& key) const {
    return mEngine->jobCountForKey(key);
}

std::vector<VXExploreKey> VXPreviewSvc::waitingKeysInRunOrder() const {
    return mEngine->waitingKeysInRunOrder();
}

int32_t VXPreviewSvc::getNumQueuedJobsByClient(int32_t clientID) const {
    return mEngine->jobCountForClient(clientID);
}

int32_t VXPreviewSvc::countQueuedTasks() const {
    return mEngine->queuedCount();
}

int32_t VXPreviewSvc::getMemoryCacheCount() const {
    return mEngine->memoryCount();
}

int32_t VXPreviewSvc::entryCount() const {
    return mEngine->entryCount();
}

void VXPreviewSvc::resetFSM(const VXExploreKey& key) {
    mEngine->resetFSM(key);
}

void VXPreviewSvc::invalidate(const VXExploreKey& key) {
    mEngine->invalidate(key);
}

VXResult VXPreviewSvc::removePreview(const VXExploreKey& key) {
    // Stricter than cancelJobByKey(), where an invalid key counts as success with nothing to
    // cancel.
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (isShutDown()) return kVXErrCancelled;
    mEngine->removeEntry(key);
    return kVXNoErr;
}

void VXPreviewSvc::rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey) {
    mEngine->rekey(oldKey, newKey);
}

VXResult VXPreviewSvc::reset() {
    mEngine->reset();
    return kVXNoErr;
}

VXResult VXPreviewSvc::removePreviewSvcCacheHints(const QList<VXExploreKey>& keys) {
    for (const VXExploreKey& key : keys) {
        if (VXPreviewSvcEntry* entry = mEngine->findEntry(key)) {
            // Brings the priority down to zero step by step, whatever number of hints had raised
            // it. Keys without an entry are skipped.
            while (entry->cachePriority() > 0)
                entry->decrementCachePriority();
            // Returns the reference that came with findEntry().
            entry->Release();
        }
    }
    return kVXNoErr;
}

int32_t VXPreviewSvc::dropMemoryPreviews(const QList<VXExploreKey>& keys) {
    return mEngine->dropPreviews(std::vector<VXExploreKey>(keys.begin(), keys.end()));
}

void VXPreviewSvc::setPriorityByCallback(int32_t clientID, PriorityCallback callback) {
    mEngine->setPriorityCallback(clientID, std::move(callback));
}

void VXPreviewSvc::setPriorityByClientID(int32_t clientID, int32_t priority) {
    mEngine->setClientPriority(clientID, priority);
}

VXResult VXPreviewSvc::reorderJobsByKey(const QList<VXExploreKey>& keys) {
    mEngine->reorderByKeys(keys);
    return kVXNoErr;
}

VXResult VXPreviewSvc::rebalancePriorities() {
    mEngine->rerank();
    return kVXNoErr;
}

void VXPreviewSvc::setClientThreadLimit(int32_t clientID, int32_t threads) {
    mEngine->setClientThreadLimit(clientID, threads);
    // Engine and queue each get the full number, it is not divided: a limit of 4 is set as 4 in
    // both.
    setQueuedJobsClientLimit(clientID, threads);
}

void VXPreviewSvc::setEngineThreads(int32_t threads) {
    mEngine->setThreads(threads);
}

void VXPreviewSvc::setShutdownBoundMs(int32_t ms) {
    mEngine->setShutdownBound(ms);
}

void VXPreviewSvc::addListener(IVXPreviewSvcListener* listener) {
    mEngine->addListener(listener);
}

void VXPreviewSvc::removeListener(IVXPreviewSvcListener* listener) {
    mEngine->removeListener(listener);
}

VXPreviewSvcCounts VXPreviewSvc::counts() const {
    return mEngine->countsCopy();
}

VXPreviewSvcJobTimes VXPreviewSvc::jobTimes() const {
    return mEngine->timesCopy();
}

bool VXPreviewSvc::waitForThumbnails(int32_t timeoutMs) {
    return mEngine->waitIdle(timeoutMs);
}
