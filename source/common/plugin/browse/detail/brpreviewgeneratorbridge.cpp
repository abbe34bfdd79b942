/*
 * Connects the catalog's requests for previews with the preview service and the disk image cache.
 * A request reaches generatePreview, which copies the current settings and passes them to the
 * strategy; finished jobs come back through jobDone, which sorts them by outcome and drops those
 * with a foreign request identifier. Strategy, cache and sizes are shared under mLock, held just
 * long enough to swap or reference them, so the strategy's and cache's own work runs unlocked.
 * BRPreviewPriorities has a lock of its own and ranks keys by how recently they were visible.
 */
#include "brpreviewgeneratorbridge.h"

#include <QStringList>

#include <algorithm>
#include <deque>

#include "ifavoritepreviewstrategy.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"

namespace {

constexpr const char* kUserRequestID = "PreviewBridge";

bool isQuietCode(VXResult code) {
    return code == kVXNoErr || code == kVXErrCancelled;
}

} // namespace

// Each call gives its keys a new, higher stamp, so what was visible lately outranks what was
// visible long ago. A key that stays visible has its stamp renewed every time.
void BRPreviewPriorities::setVisibleKeys(const QList<VXExploreKey>& keys) {
    QMutexLocker lock(&mLock);
    if (mStamp >= kVisible - 1) {
        // Stamps stay below the visible tier: start counting again.
        mSeen.clear();
        mStamp = 0;
    }
    ++mStamp;
    mVisible.clear();
    for (const VXExploreKey& key : keys) {
        mVisible.insert(key);
        mSeen[key] = mStamp;
    }
    if (mSeen.size() > kRemembered) {
        // The quotient is the number of past calls whose keys roughly fit the limit. If
        // kRemembered were 1000, with 50 keys visible at stamp 100, keepFrom would be 80 and
        // stamps up to 79 would be erased. The max keeps an empty list from dividing by zero.
        const int32_t keepFrom = mStamp - int32_t(kRemembered / std::max<size_t>(1, keys.size()));
        for (auto it = mSeen.begin(); it != mSeen.end();)
            it = it->second < keepFrom ? mSeen.erase(it) : std::next(it);
    }
}

// Visible keys and remembered ones never overlap in rank, because stamps stay below kVisible. At
// stamp 7 a visible key gets kVisible + 7 and keeps 7 once it scrolls away; a key never seen or
// already forgotten gets 0.
int32_t BRPreviewPriorities::priority(const VXExploreKey& key) const {
    QMutexLocker lock(&mLock);
    const auto seen = mSeen.find(key);
    const int32_t stamp = seen == mSeen.end() ? 0 : seen->second;
    return mVisible.count(key) ? kVisible + stamp : stamp;
}

// Either service may be null, and the methods using it then test for that. The listener is added
// last, when mClientID is already set; that identifier later selects this bridge's jobs for the
// thread limit and for cancelling.
BRPreviewGeneratorBridge::BRPreviewGeneratorBridge(VXExploreService* catalog, VXPreviewSvc* previews)
    : mCatalog(catalog), mPreviews(previews) {
    if (mCatalog) mCatalog->AddRef();
    if (mPreviews) {
        mPreviews->AddRef();
        mClientID = mPreviews->registerClient(QString::fromLatin1(kClientName));
        mPreviews->addListener(this);
    }
}

// Listening ends before any reference is let go, while the members a callback could use are still
// there.
BRPreviewGeneratorBridge::~BRPreviewGeneratorBridge() {
    if (mPreviews) mPreviews->removeListener(this);
    if (mCacheParams) mCacheParams->Release();
    if (mStrategy) mStrategy->Release();
    if (mImageCache) mImageCache->Release();
    if (mPreviews) mPreviews->Release();
    if (mCatalog) mCatalog->Release();
}

void BRPreviewGeneratorBridge::install() {
    if (mCatalog) mCatalog->setPreviewGenerator(this);
}

// Takes away only this bridge: a generator installed since then stays. previewGeneratorCopy hands
// over a reference, which is released in both cases.
void BRPreviewGeneratorBridge::uninstall() {
    if (!mCatalog) return;
    IExplorePreviewBridge* installed = mCatalog->previewGeneratorCopy();
    if (installed == this) mCatalog->setPreviewGenerator(nullptr);
    if (installed) installed->Release();
}

// The new reference is taken before the old one is released, so passing the params already held
// does not destroy them. Params whose cache cannot be had are still stored, with a null cache:
// previews are then generated without it and removePreview has nothing to do. Null params clear
// both.
void BRPreviewGeneratorBridge::setImageCacheParams(VXImageCacheParams* params) {
    VXImageCache* cache = nullptr;
    if (params) {
        if (VXResult err = VXImageCacheMgr::sharedInstance()->getCacheCopy(params, &cache)) {
            if (!isQuietCode(err)) VXLogEvent(err, __FILE__, __LINE__);
            cache = nullptr;
        }
        params->AddRef();
    }
    VXImageCacheParams* oldParams = nullptr;
    VXImageCache* oldCache = nullptr;
    {
        QMutexLocker lock(&mLock);
        oldParams = mCacheParams;
        oldCache = mImageCache;
        mCacheParams = params;
        mImageCache = cache;
    }
    // Released after unlocking, since the last release may destroy the object and that work should
    // not run under mLock.
    if (oldParams) oldParams->Release();
    if (oldCache) oldCache->Release();
}

void BRPreviewGeneratorBridge::setFavoriteStrategy(IFavoritePreviewStrategy* strategy) {
    if (strategy) strategy->AddRef();
    IFavoritePreviewStrategy* old = nullptr;
    {
        QMutexLocker lock(&mLock);
        old = mStrategy;
        mStrategy = strategy;
    }
    if (old) old->Release();
}

void BRPreviewGeneratorBridge::setMagicSize(const QSize& size) {
    QMutexLocker lock(&mLock);
    mMagicSize = size;
}

void BRPreviewGeneratorBridge::setModelSize(const QSize& size) {
    QMutexLocker lock(&mLock);
    mModelSize = size;
}

// With option -1, 8 processors and 16 GiB, half the processors gives 4, memory allows (16 - 4) / 4
// = 3, and the answer is 3. With 4 GiB memory allows 0, which the last line raises to 1. A
// positive option is only capped by the processors: 6 on a machine with 4 gives 4. An option of 0
// also ends as 1.
int32_t BRPreviewGeneratorBridge::threadLimitFor(int32_t option, int32_t processors, uint64_t physicalBytes) {
    const int32_t n = std::max(1, processors);
    const int64_t gib = int64_t(physicalBytes >> 30);
    int64_t c = option;
    if (c == -1) {
        c = std::max(1, n / 2);
        // About 4 GiB for the system, then one worker per 4 GiB.
        const int64_t byMemory = (gib - 4) / 4;
        if (c >= byMemory) c = byMemory;
    } else {
        c = std::min<int64_t>(n, c);
    }
    // A machine with little memory still makes its previews, one at a time;
    // a limit of 0 would mean no limit at all to the preview service.
    return int32_t(std::max<int64_t>(1, c));
}

// Without a config the core option is 1, which gives one thread, and catalog validation is off.
// The strategy is still configured, with the null config passed on, and its code is the result.
VXResult BRPreviewGeneratorBridge::readOptions(VXConfig* config) {
    const int32_t option =
        config ? config->valueInt(QStringLiteral("browse"), QStringLiteral("catalog_cores"), 1) : 1;
    const int32_t limit = threadLimitFor(option, VXProcessGetNumProcessors(), VXProcessGetPhysicalMem());
    mThreadLimit = limit;
    if (mPreviews) mPreviews->setMaxThreadsForClient(mClientID, limit);
    mCatalogValidation = config && config->valueInt(QStringLiteral("explore_service"),
                                                    QStringLiteral("catalog_validation"), 0) != 0;
    IFavoritePreviewStrategy* strategy = nullptr;
    {
        QMutexLocker lock(&mLock);
        strategy = mStrategy;
        if (strategy) strategy->AddRef();
    }
    VXResult result = kVXNoErr;
    if (strategy) {
        result = strategy->configure(config);
        strategy->Release();
    }
    return result;
}

VXResult BRPreviewGeneratorBridge::generatePreview(const VXExplorePreviewRequest* request, bool* cached,
                                                   bool* again) {
    // Set before anything can return, so without a strategy the caller gets success with nothing
    // cached and again true. Missing cache params are tested first and are an error even then.
    if (cached) *cached = false;
    if (again) *again = true;
    BRFavoritePreviewContext context;
    IFavoritePreviewStrategy* strategy = nullptr;
    {
        QMutexLocker lock(&mLock);
        if (!mCacheParams) return VXLogEvent(kErrNoCacheParams, __FILE__, __LINE__);
        if (!mStrategy) return kVXNoErr;
        strategy = mStrategy;
        strategy->AddRef();
        context.magicSize = mMagicSize;
        context.modelSize = mModelSize;
        context.cacheParams = mCacheParams;
        context.cacheParams->AddRef();
        context.imageCache = mImageCache;
        if (context.imageCache) context.imageCache->AddRef();
        context.clientID = mClientID;
    }
    // The context's references outlive a concurrent change of the bridge's.
    const VXResult result = strategy->generatePreview(context, request, cached, again);
    if (context.imageCache) context.imageCache->Release();
    context.cacheParams->Release();
    strategy->Release();
    return result;
}

// The service is told even when removing the disk entry failed; the result is that of the removal.
VXResult BRPreviewGeneratorBridge::invalidatePreview(const VXExplorePreviewRequest* request) {
    if (!request) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const VXResult result = removePreview(request);
    if (mPreviews) mPreviews->invalidatePreview(request->key());
    ++mInvalidations;
    return result;
}

// The reference taken under the lock keeps the cache alive if setImageCacheParams replaces it
// during the removal. Having no cache is success, since there is nothing stored to remove.
VXResult BRPreviewGeneratorBridge::removePreview(const VXExplorePreviewRequest* request) {
    if (!request) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXImageCache* cache = nullptr;
    {
        QMutexLocker lock(&mLock);
        cache = mImageCache;
        if (cache) cache->AddRef();
    }
    if (!cache) return kVXNoErr;
    const VXResult result = cache->remove(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(request->key()));
    cache->Release();
    if (!isQuietCode(result)) VXLogEvent(result, __FILE__, __LINE__);
    return result;
}

// Not the overload jobDone calls, which takes a VXPreviewSvcInfo; this one and the previewFailed
// below ignore what they are told.
void BRPreviewGeneratorBridge::previewReady(const VXExploreKey& key, int32_t serial) {
    (void)key, (void)serial;
}

void BRPreviewGeneratorBridge::previewFailed(const VXExploreKey& key, const VXQtPath& path, VXResult code) {
    (void)key, (void)path, (void)code;
}

void BRPreviewGeneratorBridge::jobDone(const VXPreviewSvcInfo& info) {
    if (info.errorCode == kVXNoErr)
        previewReady(info);
    else
        previewError(info);
}

void BRPreviewGeneratorBridge::previewReady(const VXPreviewSvcInfo& info) {
    // The request identifier marks a job as one of this bridge's. Once mStopped is set, results
    // are dropped as well, so complete is not reached any more; previewError applies the same
    // test.
    if (!info.key.isValid() || mStopped.load() || info.userRequestID != QLatin1String(kUserRequestID)) return;
    complete(info.key, kVXNoErr);
}

void BRPreviewGeneratorBridge::previewError(const VXPreviewSvcInfo& info) {
    if (!info.key.isValid() || mStopped.load() || info.userRequestID != QLatin1String(kUserRequestID)) return;
    complete(info.key, info.errorCode);
}

// Walks the catalog breadth first from the folder and cancels the queued jobs of the files it
// meets. It works from catalog entries, so a folder the catalog cannot resolve returns that error
// with nothing cancelled.
VXResult BRPreviewGeneratorBridge::cancelJobsUnderFolder(const VXQtPath& folder, bool recursive) {
    if (!mCatalog || !mPreviews) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Nothing starts while the walk runs; a service paused by someone else
    // stays paused afterwards.
    const bool wasPaused = mPreviews->isPaused();
    mPreviews->pause();
    // Each way out after the pause has to call this, or the service would stay paused for all its
    // clients.
    auto resume = [this, wasPaused] {
        if (!wasPaused) mPreviews->resume();
    };
    VXExploreKey start;
    VXResult result = mCatalog->keyFromPath(folder, &start);
    if (result) {
        resume();
        return result;
    }
    std::deque<VXExploreKey> queue{start};
    while (!mStopped.load() && !queue.empty()) {
        const VXExploreKey key = queue.front();
        queue.pop_front();
        QList<VXExploreKey> children;
        if ((result = mCatalog->childKeys(key, &children))) break;
        for (const VXExploreKey& child : children) {
            if (child.itemType() == kVXExploreItemFolder) {
                // Without recursive, subfolders are skipped and only items directly in the folder
                // are cancelled.
                if (recursive) queue.push_back(child);
                continue;
            }
            VXQtPath path;
            if (mCatalog->pathForKey(child, &path) != kVXNoErr) continue; // gone meanwhile
            // Matched by client as well as path, so jobs other clients queued for the same file go
            // on.
            result = mPreviews->cancelJobByClientID(mClientID, path);
        }
    }
    resume();
    return result;
}
