/*
 * Turns a request for a photo's preview into at most one queued job per key, and a finished job
 * into disk cache entries, a histogram and a size note in the catalog. A request first brings the
 * catalog record up to date, then looks for the cache entry its folder's policy needs, and queues
 * a job only when that is missing. The key stays in the in-flight map from before the job is built
 * until its results are stored. The job-done step puts a failed or too small preview's key in the
 * refit set, which the next job for that key reads to choose its flags and box.
 */
#include "brselectablefavoritestrategy.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

#include "SXPhotoBuilder.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXHistogram.h"
#include "vx/framework/IExplorePreviewBridge.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"

namespace {

constexpr const char* kFavoriteCategory = "explore_service";
constexpr const char* kFavoriteRequestID = "PreviewBridge";
// Metadata sizes below this many pixels on a side are loaded whole.
constexpr int32_t kSmallPhotoSide = 301;

// A cancelled job is an ordinary outcome: its code still goes back to the caller, but it is kept
// out of the log.
bool isQuietFavoriteCode(VXResult code) {
    return code == kVXNoErr || code == kVXErrCancelled;
}

VXResult favoriteLogged(VXResult code, int line) {
    if (!isQuietFavoriteCode(code)) VXLogEvent(code, __FILE__, line);
    return code;
}

// Deleter for the smart pointers below: it gives back one reference instead of deleting, so it may
// only be paired with a pointer whose reference the holder owns.
template <typename T> struct Released {
    void operator()(T* p) const {
        if (p) p->Release();
    }
};

// A copy of the image fitted into the box (the image itself, retained, when
// it fits already).
VXResult fittedInto(VXImage* image, const QSize& box, VXImage** out) {
    *out = nullptr;
    const int32_t w = VXImageGetWidth(image);
    const int32_t h = VXImageGetHeight(image);
    // An invalid or empty box sets no limit. In this branch as in the scaling one, the caller ends
    // up owning one reference to the result.
    if (!box.isValid() || box.isEmpty() || (w <= box.width() && h <= box.height())) {
        *out = VXImageRetain(image);
        return kVXNoErr;
    }
    // The tighter side decides, so the proportions stay: 6000x4000 into 1024x1024 scales by 0.1707
    // to 1024x683. The lower bound of 1 matters for very narrow images: 10000x2 into 256x256 would
    // round to a height of 0.
    const double scale = std::min(double(box.width()) / w, double(box.height()) / h);
    return VXImageCreateScaledImage2(image, std::max(1, int32_t(w * scale + 0.5)),
                                     std::max(1, int32_t(h * scale + 0.5)), out);
}

} // namespace

// One queued job, as the job-done step needs it.
struct BRSelectableFavoriteStrategy::Job {
    VXExploreKey key;
    VXQtPath path;
    int32_t policy = 3;
    uint32_t flags = 0;
    QSize modelSize;
    // Copies of the job share this one reference, so the cache outlives the request that named it.
    std::shared_ptr<VXImageCache> cache;
};

BRSelectableFavoriteStrategy::BRSelectableFavoriteStrategy(VXPreviewSvc* previews, VXExploreService* catalog,
                                                           const QSize& magicSize, const QSize& fitSize)
    : mPreviews(previews), mCatalog(catalog), mMagicSize(magicSize), mFitSize(fitSize) {
    if (mPreviews) mPreviews->AddRef();
    if (mCatalog) mCatalog->AddRef();
}

BRSelectableFavoriteStrategy::~BRSelectableFavoriteStrategy() {
    if (mCatalog) mCatalog->Release();
    if (mPreviews) mPreviews->Release();
}

VXResult BRSelectableFavoriteStrategy::configure(VXConfig* config) {
    if (!config) return kVXNoErr;
    // Both settings are atomics because the job-done step reads them on worker threads. Without a
    // config they keep their defaults, no log and no validation.
    mCatalogLogLevel =
        config->valueInt(QStringLiteral("explore_service"), QStringLiteral("Catalog_LogLevel"), 0);
    mCatalogValidation =
        config->valueInt(QStringLiteral("explore_service"), QStringLiteral("catalog_validation"), 0) != 0;
    return kVXNoErr;
}

void BRSelectableFavoriteStrategy::setPriorityFunction(PriorityFunction function) {
    QMutexLocker lock(&mSettingsLock);
    mPriorityFunction = std::move(function);
}

void BRSelectableFavoriteStrategy::setDisplayTransforms(const QStringList& transforms) {
    QMutexLocker lock(&mSettingsLock);
    mDisplayTransforms = transforms;
}

int32_t BRSelectableFavoriteStrategy::priorityOf(const VXExploreKey& key) const {
    PriorityFunction function;
    {
        // The function is copied under the lock and called after it is released, so a callback
        // that comes back to a setter here does not deadlock on this non-recursive mutex. Without
        // a function the priority is 0.
        QMutexLocker lock(&mSettingsLock);
        function = mPriorityFunction;
    }
    return function ? function(key) : 0;
}

int32_t BRSelectableFavoriteStrategy::normalizedPolicy(int32_t folderPolicy) {
    return folderPolicy == 1 || folderPolicy == 2 ? folderPolicy : 3;
}

// One side is enough, because a preview scaled in proportion touches the box on one side only. For
// a 2048x2048 box, 2047x1365 passes and 2000x1333 does not.
bool BRSelectableFavoriteStrategy::meetsFitSize(const QSize& preview, const QSize& fit) {
    return preview.width() >= fit.width() - 1 || preview.height() >= fit.height() - 1;
}

bool BRSelectableFavoriteStrategy::isInFlight(const VXExploreKey& key) const {
    QMutexLocker lock(&mInFlightLock);
    return mInFlight.count(key) != 0;
}

// A 0 can also mean that the key is reserved but its flags are not worked out yet; queuePreviewJob
// enters the key with 0 and fills in the flags later.
uint32_t BRSelectableFavoriteStrategy::queuedJobFlags(const VXExploreKey& key) const {
    QMutexLocker lock(&mInFlightLock);
    const auto it = mInFlight.find(key);
    return it == mInFlight.end() ? 0u : it->second;
}

bool BRSelectableFavoriteStrategy::needsRefit(const VXExploreKey& key) const {
    QMutexLocker lock(&mRefitLock);
    return mRefit.count(key) != 0;
}

// The path is the only argument passed on, so the format must hold exactly one %s.
void BRSelectableFavoriteStrategy::logAtLevel(const char* format, const QString& path) const {
    if (mCatalogLogLevel.load() > 0)
        VXLogWithParams(0, kFavoriteCategory, 0, format, path.toUtf8().constData());
}

VXResult BRSelectableFavoriteStrategy::generatePreview(const BRFavoritePreviewContext& context,
                                                       const VXExplorePreviewRequest* request, bool* cached,
                                                       bool* again) {
    // Null out-pointers are redirected to locals so that the code below can write without checks.
    // The again flag starts true, so an early return leaves the photo open to another request;
    // only a bad request, an unchanged corrupt file and a photo not found clear it.
    bool cachedLocal = false, againLocal = true;
    if (!cached) cached = &cachedLocal;
    if (!again) again = &againLocal;
    *cached = false;
    *again = true;
    if (!request || !request->key().isValid()) {
        *again = false;
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    }
    if (!mCatalog || !mPreviews) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXExploreKey key = request->key();
    const bool analog = mCatalog->isPhotoAnalog(key);
    // A photo catalogued without its file being read gets its metadata
    // first: the preview, its histogram and the Dates pane need them.
    if (analog)
        if (VXResult err = mCatalog->upgradePhoto(key)) return favoriteLogged(err, __LINE__);

    VXExploreBaseItem* read = nullptr;
    if (VXResult err = mCatalog->readCopy(key, 0, &read)) return favoriteLogged(err, __LINE__);
    if (!read) return kVXNoErr;
    // readCopy hands over a reference; the holder gives it back on each of the many returns below.
    std::unique_ptr<VXExploreBaseItem, Released<VXExploreBaseItem>> item(read);

    int32_t folderPolicy = 0;
    bool cataloged = false;
    // Only the cataloged answer is used here. The policy that the job follows comes from
    // checkCachedPreview, already normalized.
    if (VXResult err = mCatalog->previewPolicyFor(key, &folderPolicy, &cataloged))
        return favoriteLogged(err, __LINE__);
    if (!cataloged) return kVXNoErr;

    const QString path = request->path().toString();
    // For a file that does not exist this time is invalid. Both comparisons below test for that,
    // so a missing file is treated as unchanged.
    const QDateTime modified = QFileInfo(path).lastModified();
    if (analog && item->type() != kVXExploreItemVideo &&
        static_cast<VXExplorePhoto*>(item.get())->corrupt()) {
        // A file that failed before is tried again only once it has changed.
        if (!modified.isValid() || modified == item->fileModified()) {
            *again = false;
            logAtLevel("Catalog photo is corrupt: %s.\n", path);
            return kVXNoErr;
        }
        // Falls through to a new attempt. The exclusion has to go before the job for the changed
        // file is queued further down.
        mPreviews->removeExclusion(request->path());
    }
    if (item->guid().isEmpty()) {
        logAtLevel("No guid for catalog photo %s.\n", path);
        return kVXNoErr;
    }
    if (!context.imageCache) return kVXNoErr;

    bool exists = false;
    int32_t policy = 3;
    if (VXResult err = checkCachedPreview(key, context.imageCache, &exists, &policy))
        return favoriteLogged(err, __LINE__);
    // Folders and albums leave here as well, since checkCachedPreview reports their preview as
    // existing. The again flag stays true on this path.
    if (exists) {
        *cached = true;
        // A raw photo whose record lost its capture date (or never had one
        // from a reader that gave less) is read again from its file, so it
        // finds its day; its previews stay.
        bool undated = false;
        if (analog && request->path().isRawPhoto()) {
            // The item is locked only while its metadata is read; the lock is gone before the
            // catalog is asked to read the file again.
            VXExploreItemLocker lock(item.get());
            undated = !item->hasMetadata() || item->metadata().captureDateEmpty();
        }
        // With metadata kept in sidecars, the date found goes into the
        // photo's sidecar too, where other programs read a raw photo's.
        SXSettings* settings = SXSettings::sharedInstance();
        const uint32_t flags = VXExploreService::kVXExploreCatalogReread |
                               VXExploreService::kVXExploreCatalogForce |
                               (settings && settings->writeNonDestructiveSidecars()
                                    ? VXExploreService::kVXExploreCatalogWriteSidecar
                                    : 0);
        if (undated)
            if (VXResult err = mCatalog->catalogFileAsync(key, flags)) return favoriteLogged(err, __LINE__);
        return kVXNoErr;
    }
    // Storing the new file time makes the next request see the file as unchanged. Without it this
    // update would repeat, and a file still marked corrupt would be tried again each time.
    if (modified.isValid() && modified != item->fileModified()) {
        VXExploreItemLocker lock(item.get());
        item->setDates(item->dateCreated(), item->dateModified(), modified);
        uint32_t mask = kVXExploreWriteDates;
        // A changed file may hold more pixels than the one that fell short.
        if (analog && !static_cast<VXExplorePhoto*>(item.get())->meetsCatalogSize()) {
            static_cast<VXExplorePhoto*>(item.get())->setMeetsCatalogSize(true);
            // The mask grows only when the size note was really reset, so an ordinary date change
            // does not write the file facts.
            mask |= kVXExploreWriteFileFacts;
        }
        if (VXResult err = mCatalog->update(item.get(), mask, QStringLiteral("BRSelectableFavoriteStrategy")))
            return favoriteLogged(err, __LINE__);
    }
    (void)folderPolicy;
    // Success means that a job is queued or was in flight already, not that the preview is ready;
    // cached stays false.
    const VXResult result = queuePreviewJob(context, request, policy, analog);
    if (result == kVXErrNotFound) {
        // The catalog has no file for the photo any more: not asked again.
        if (mCatalogLogLevel.load() > 0)
            VXLogWithParams(0, kFavoriteCategory, 0,
                            "Catalog could not find path for photo: %s (version=%s).\n",
                            path.toUtf8().constData(), item->type() == kVXExploreItemVersion ? "yes" : "no");
        *again = false;
        return kVXNoErr;
    }
    return favoriteLogged(result, __LINE__);
}

// Looks only for the largest entry the policy calls for. A fit preview that came out too small is
// left unwritten by storePreviews, so it shows up here as missing and leads to the refit job.
VXResult BRSelectableFavoriteStrategy::checkCachedPreview(const VXExploreKey& key, VXImageCache* cache,
                                                          bool* exists, int32_t* policy) {
    *exists = false;
    *policy = 3;
    if (!mCatalog->isPhotoAnalog(key)) {
        *exists = true; // folders and albums have no preview of their own here
        return kVXNoErr;
    }
    int32_t folderPolicy = 0;
    bool cataloged = false;
    if (VXResult err = mCatalog->previewPolicyFor(key, &folderPolicy, &cataloged)) return err;
    *policy = normalizedPolicy(folderPolicy);
    const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(key);
    // A folder policy of 0 or 7 is normalized to 3 and so looks for entry type 4, while 1 and 2
    // look for types 1 and 2.
    const int32_t type = *policy == 1 ? kEntryThumbnail : *policy == 2 ? kEntryMagic : kEntryFit;
    *exists = cache->exists(pk, type, 0, QString());
    return kVXNoErr;
}

// Reserves the key, builds the job's parameters, chooses flags and box, and queues the job with a
// callback to onJobDone. From the reservation on, an error return must go through fail, or the key
// stays in flight and later requests for it are ignored.
VXResult BRSelectableFavoriteStrategy::queuePreviewJob(const BRFavoritePreviewContext& context,
                                                       const VXExplorePreviewRequest* request, int32_t policy,
                                                       bool analog) {
    const VXExploreKey key = request->key();
    {
        QMutexLocker lock(&mInFlightLock);
        if (mInFlight.count(key)) return kVXNoErr; // its job is queued already
        // The test and the insertion share one lock, so two threads asking for the same photo
        // cannot both queue a job. The 0 holds the place until the flags are known.
        mInFlight.emplace(key, 0u);
    }
    // updatePriorities addresses its jobs with this client, and -1 tells it that no job was ever
    // started.
    mLastClientID = context.clientID;
    auto fail = [this, &key](VXResult code) {
        QMutexLocker lock(&mInFlightLock);
        mInFlight.erase(key);
        return code;
    };

    SXPhotoBuilder builder;
    // A photo handed over with develop settings converts in the job.
    builder.setUseMigrationFallback(false);
    VXPreviewSvcParams* made = nullptr;
    if (VXResult err = builder.makeParams(key, &made)) {
        // A photo without a file is not logged as an error here, because generatePreview turns
        // this code into a success with again set to false.
        if (err != kVXErrNotFound) favoriteLogged(err, __LINE__);
        return fail(err);
    }
    std::unique_ptr<VXPreviewSvcParams, Released<VXPreviewSvcParams>> params(made);
    params->setClientID(context.clientID);

    const bool raw = request->path().isRawPhoto();
    const uint32_t rawBits = raw ? uint32_t(kFlagsRaw) : 0u;
    bool refit = false;
    {
        QMutexLocker lock(&mRefitLock);
        refit = mRefit.count(key) != 0;
    }
    // The flags add up: a refit keeps the raw bits and any later addition.
    uint32_t flags = 0;
    QSize box;
    // A refit comes before the policy and uses the fit box even for policies 1 and 2, whose keys
    // enter the refit set when a job fails. For a raw photo the flags are 1152 | 7680 = 7808.
    if (refit) {
        flags = kFlagsRefit | rawBits;
        box = mFitSize;
    } else if (policy == 1) {
        flags = kFlagsThumbnail;
        box = context.modelSize;
    } else {
        flags = kFlagsRender | rawBits;
        box = policy == 2 ? mMagicSize : mFitSize;
    }
    // Policy 2 previews get no size check in onJobDone, so a small photo has to be loaded whole
    // the first time. One short side is enough: 300x200 or 4000x300 gives 4 | 128 = 132, while a
    // side of 0 counts as unknown and adds nothing.
    if (analog && policy == 2 && !raw && !refit) {
        VXExplorePhoto* photo = nullptr;
        if (mCatalog->readPhotoCopy(key, &photo) == kVXNoErr && photo) {
            const VXExploreMetadataProperties& m = photo->metadata();
            if (m.width > 0 && m.height > 0 && (m.width < kSmallPhotoSide || m.height < kSmallPhotoSide))
                flags |= kFlagsLoadWhole;
            if (photo->blurhash().isEmpty()) params->setComputeBlurhash(true);
            photo->Release();
        }
    }
    params->setJobFlags(flags);
    params->setHighQualityThumbnailSize(box);
    {
        QMutexLocker lock(&mInFlightLock);
        // Must come before queueJob: the callback may run on a worker as soon as the job is
        // queued, and a write after its erase would bring the key back with no job behind it.
        mInFlight[key] = flags;
    }
    QStringList transforms;
    {
        QMutexLocker lock(&mSettingsLock);
        transforms = mDisplayTransforms;
    }
    transforms.append(QString());
    params->setDisplayTransforms(transforms);
    params->setNoiseReductionEnabled(false);
    params->setSharpeningEnabled(false);
    params->setCacheOriginal(true);
    params->setAlwaysWriteThumbnail(true);
    params->setUserRequestID(QString::fromLatin1(kFavoriteRequestID));
    params->setPriority(priorityOf(key));
    params->setDefaultColorProfile(mPreviews->srgbProfileName());

    // The callback runs after this call has returned, so it gets its own copy of what it needs
    // rather than the context or the request.
    Job job;
    job.key = key;
    job.path = request->path();
    job.policy = policy;
    job.flags = flags;
    job.modelSize = context.modelSize;
    if (context.imageCache) {
        context.imageCache->AddRef();
        job.cache.reset(context.imageCache, Released<VXImageCache>());
    }
    // The job holds the strategy until its callback has run.
    AddRef();
    // Takes over the reference just added. The callback's copy shares it, so the strategy is
    // released once both this local and the last copy of the callback are gone.
    std::shared_ptr<BRSelectableFavoriteStrategy> self(this, Released<BRSelectableFavoriteStrategy>());
    params->setJobDoneCallback(
        [self, job](const VXPreviewSvcJobResult& result) { self->onJobDone(job, result); });
    int32_t jobID = -1;
    if (VXResult err = mPreviews->queueJob(params.get(), &jobID)) {
        // Clearing the callback drops the references that the parameters held to the strategy and
        // the cache. The local self keeps the strategy alive while fail takes the key out again.
        params->setJobDoneCallback({});
        return fail(favoriteLogged(err, __LINE__));
    }
    return kVXNoErr;
}

// Runs the finished job's steps in a fixed order: settle the refit set, note the size, store,
// compute the histogram, validate, then free the key. A cancelled job skips straight to the last
// step, so its refit state stays as it was.
void BRSelectableFavoriteStrategy::onJobDone(const Job& job, const VXPreviewSvcJobResult& result) {
    if (!result.cancelled) {
        VXImage* image = result.images.empty() ? nullptr : result.images.front();
        const QString path = job.path.toString();
        bool refitDue = false;
        int meets = -1; // whether the preview reached the fit size (-1: not told)
        {
            // This lock ends before the catalog and cache work below, so slow writes do not hold
            // up requests that read the refit set.
            QMutexLocker lock(&mRefitLock);
            if (!image || result.result != kVXNoErr) {
                VXLogWithParams(0, kFavoriteCategory, result.result,
                                "Catalog did not generate a preview for: %s.\n", path.toUtf8().constData());
                // The next request for this key will run as a refit, which loads with other flags
                // instead of repeating the job that failed.
                mRefit.insert(job.key);
            } else if (job.policy == 3) {
                // With a 2048x2048 box, a plain render of 1600x1067 with flags 4 falls short and
                // asks for a refit. The refit runs with flags 1152, and if it gives 1600x1067
                // again, that size is accepted.
                const QSize size(VXImageGetWidth(image), VXImageGetHeight(image));
                if (meetsFitSize(size, mFitSize)) {
                    mRefit.erase(job.key);
                    meets = 1;
                } else if (job.flags & kFlagsLoadWhole) {
                    // The whole file was loaded and is smaller than the fit
                    // box itself: asking again would make the same preview.
                    mRefit.erase(job.key);
                    // Refit jobs arrive here too, since 1152 is 1024 + 128 and so contains the
                    // load-whole bit. This ends the cycle: a preview still short after a refit is
                    // stored as the fit entry.
                    meets = 0;
                } else {
                    logAtLevel("Catalog preview did not match fit size requirements: %s.\n", path);
                    // A raw photo's first render also comes this way when it is short, because its
                    // flags 4 | 7680 do not contain bit 128.
                    mRefit.insert(job.key);
                    refitDue = true;
                }
            } else {
                mRefit.erase(job.key);
            }
        }
        // Only policy 3 jobs with an image set this; for the others the catalog's note is left
        // alone.
        if (meets >= 0) recordCatalogSize(job.key, meets == 1);
        if (image) {
            // A preview below the fit size is not kept as the fit entry, so
            // the next request finds it missing and refits.
            storePreviews(job, image, !refitDue);
            computeHistogram(job, image);
        }
        // Comes after storing, since it looks for the entries that were just written.
        if (mCatalogValidation.load()) validateCacheEntries(job);
    }
    // The key is freed last, also for a cancelled job. Freed earlier, a request arriving before
    // the previews are written would find no cache entry and queue the same work again.
    QMutexLocker lock(&mInFlightLock);
    mInFlight.erase(job.key);
}

VXResult BRSelectableFavoriteStrategy::recordCatalogSize(const VXExploreKey& key, bool meets) {
    if (!mCatalog->isPhotoAnalog(key)) return kVXNoErr;
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = mCatalog->readPhotoCopy(key, &photo)) return favoriteLogged(err, __LINE__);
    if (!photo) return kVXNoErr;
    VXResult err = kVXNoErr;
    {
        // The inner block ends the lock before the photo's reference is released below; the locker
        // must not outlive the copy it locks.
        VXExploreItemLocker lock(photo);
        // The catalog is written only when the note changes, so repeated jobs with the same
        // outcome cause no update.
        if (photo->meetsCatalogSize() != meets) {
            photo->setMeetsCatalogSize(meets);
            err = mCatalog->update(photo, kVXExploreWriteFileFacts,
                                   QStringLiteral("BRSelectableFavoriteStrategy"));
        }
    }
    photo->Release();
    return favoriteLogged(err, __LINE__);
}

// Writes one entry per size the policy covers. Policy 3 gives fit, magic and thumbnail, or only
// the last two when a refit is due; policy 2 gives magic and thumbnail, and policy 1 the thumbnail
// alone.
VXResult BRSelectableFavoriteStrategy::storePreviews(const Job& job, VXImage* image, bool withFit) {
    if (!job.cache) return kVXNoErr;
    const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(job.key);
    struct Entry {
        int32_t type;
        QSize box;
    };
    // Largest first: each smaller entry is scaled from the one before it,
    // not from the whole preview.
    std::vector<Entry> entries;
    if (job.policy == 3 && withFit) entries.push_back({kEntryFit, mFitSize});
    if (job.policy >= 2) entries.push_back({kEntryMagic, mMagicSize});
    entries.push_back({kEntryThumbnail, job.modelSize});
    VXResult last = kVXNoErr;
    // Takes a reference of its own, because the loop replaces source with each fitted image and
    // the job result's image must keep its own count.
    VXImageOwner source(VXImageRetain(image));
    for (const Entry& entry : entries) {
        VXImageOwner fitted;
        if (VXResult err = fittedInto(source.get(), entry.box, fitted.out())) {
            last = favoriteLogged(err, __LINE__);
            // A failed scaling leaves source at the previous, larger image, so the smaller entries
            // can still be made from it.
            continue;
        }
        if (VXResult err = job.cache->write(pk, entry.type, 0, QString(), fitted.get()))
            last = favoriteLogged(err, __LINE__);
        // Reached after a failed write too: the scaled image is still good as the source of the
        // next entry. An error stays in last even if later entries succeed.
        source = std::move(fitted);
    }
    return last;
}

VXResult BRSelectableFavoriteStrategy::computeHistogram(const Job& job, VXImage* image) {
    std::vector<std::vector<double>> bins;
    if (VXResult err = MakeHistogram(image, 256, &bins)) return favoriteLogged(err, __LINE__);
    VXExplorePhotoHistogram histogram;
    histogram.bins = 256;
    // The catalog keeps three planes: a grey photo shows its one plane in all.
    for (size_t plane = 0; plane < 3 && !bins.empty(); ++plane) {
        // The index is capped at the last plane: one plane is used three times, two give planes 0,
        // 1 and 1, and anything beyond the third is ignored. The loop condition keeps an empty
        // result from reaching the subtraction, which would wrap around.
        const std::vector<double>& source = bins[std::min(plane, bins.size() - 1)];
        histogram.planes.emplace_back(source.begin(), source.end());
    }
    if (histogram.planes.empty()) return kVXNoErr;
    return favoriteLogged(mCatalog->setPhotoHistogram(job.key, histogram, QStringLiteral("ComputeHistogram")),
                          __LINE__);
}

// Only logs and repairs nothing. A policy 3 job whose preview is due for a refit is reported with
// a missing fit entry, since that entry was held back on purpose.
void BRSelectableFavoriteStrategy::validateCacheEntries(const Job& job) {
    if (!job.cache) return;
    const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(job.key);
    QString missing;
    if (!job.cache->exists(pk, kEntryThumbnail, 0, QString())) missing += QStringLiteral(" thumb");
    if (job.policy >= 2 && !job.cache->exists(pk, kEntryMagic, 0, QString()))
        missing += QStringLiteral(" magic");
    if (job.policy == 3 && !job.cache->exists(pk, kEntryFit, 0, QString())) missing += QStringLiteral(" fit");
    if (missing.isEmpty()) return;
    // The size is there for the log line alone and stays 0x0 when the photo cannot be read.
    int32_t width = 0, height = 0;
    VXExplorePhoto* photo = nullptr;
    if (mCatalog->readPhotoCopy(job.key, &photo) == kVXNoErr && photo) {
        width = photo->metadata().width;
        height = photo->metadata().height;
        photo->Release();
    }
    VXLogWithParams(
        0, kFavoriteCategory, 0, ">>> Catalog photo %s (%dx%d) is missing a cache entry. (%s). Policy %d.\n",
        job.path.toString().toUtf8().constData(), width, height, missing.toUtf8().constData(), job.policy);
}

// Passes new priorities on for the keys in flight and skips the rest. All of them are addressed
// with the client of the most recently started job.
VXResult BRSelectableFavoriteStrategy::updatePriorities(const QList<VXExploreKey>& keys) {
    const int32_t client = mLastClientID.load();
    if (client == -1 || !mPreviews) return kVXNoErr;
    std::vector<VXExploreKey> waiting;
    {
        // The keys are gathered under the lock and handled after it, so a job may finish in
        // between and its key can still reach setJobPriority.
        QMutexLocker lock(&mInFlightLock);
        for (const VXExploreKey& key : keys)
            if (mInFlight.count(key)) waiting.push_back(key);
    }
    // The priority function is the controller's: called outside the lock.
    VXResult last = kVXNoErr;
    for (const VXExploreKey& key : waiting)
        last = mPreviews->setJobPriority(key, client, priorityOf(key));
    // An earlier key's error is replaced by the result of the key after it, so this tells only how
    // the final call went.
    return last;
}
