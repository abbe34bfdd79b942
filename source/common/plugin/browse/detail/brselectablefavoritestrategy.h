#pragma once
// The catalog's favourite-preview strategy: makes each catalogued photo's
// previews at the size its catalogued folder's preview policy asks for
// (1 the grid thumbnail, 2 up to the large "magic" preview, anything else up
// to the fit size), stores them in the browse disk cache with a histogram of
// the photo in the catalog, and asks for the full fit size next time when a
// preview came out too small.
//
// Threads: generatePreview and updatePriorities run on the callers' threads
// (the catalog's, the GUI's); the job-done step runs on the preview
// service's workers. The in-flight and refit sets have a lock each and are
// never locked together.

#include <QMutex>

#include <QSize>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <set>

#include "ifavoritepreviewstrategy.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class VXExploreService;
class VXPreviewSvc;
struct VXPreviewSvcJobResult;
struct VXImage;

class BRSelectableFavoriteStrategy : public IFavoritePreviewStrategy {
public:
    // Cache entry types of the browse disk cache.
    enum : int32_t { kEntryThumbnail = 1, kEntryMagic = 2, kEntryFit = 4 };
    // Job flags (the preview service's meanings: 4 render the photo, 8 a
    // grid thumbnail, 128 load the whole file as it is; the raw bits decode
    // a raw photo whole rather than its embedded preview).
    enum : uint32_t {
        kFlagsThumbnail = 8,
        kFlagsRender = 4,
        kFlagsRefit = 1152,
        kFlagsLoadWhole = 128,
        kFlagsRaw = 7680,
    };
    using PriorityFunction = std::function<int32_t(const VXExploreKey&)>;

    // Takes a reference to both services; the sizes are the magic and fit
    // boxes (SXUtils::getMagicAndFitSizes in the application).
    BRSelectableFavoriteStrategy(VXPreviewSvc* previews, VXExploreService* catalog, const QSize& magicSize,
                                 const QSize& fitSize);

    VXResult configure(VXConfig* config) override;
    VXResult generatePreview(const BRFavoritePreviewContext& context, const VXExplorePreviewRequest* request,
                             bool* cached, bool* again) override;
    // New priorities for the waiting jobs of those keys (the last result; 0
    // when nothing waited).
    VXResult updatePriorities(const QList<VXExploreKey>& keys);

    // Set by the browse controller right after construction.
    void setPriorityFunction(PriorityFunction function);
    void setDisplayTransforms(const QStringList& transforms);

    // The policy the cache check found: 1, 2 or 3 (anything else counts as 3).
    static int32_t normalizedPolicy(int32_t folderPolicy);
    // Whether a preview of that size fits the fit box (1 pixel short counts
    // as fitting).
    static bool meetsFitSize(const QSize& preview, const QSize& fit);

    bool isInFlight(const VXExploreKey& key) const;
    // The flags of the key's job while it is queued (0: none queued).
    uint32_t queuedJobFlags(const VXExploreKey& key) const;
    bool needsRefit(const VXExploreKey& key) const;
    QSize magicSize() const { return mMagicSize; }
    QSize fitSize() const { return mFitSize; }

protected:
    ~BRSelectableFavoriteStrategy() override;

private:
    struct Job;
    VXResult checkCachedPreview(const VXExploreKey& key, VXImageCache* cache, bool* exists, int32_t* policy);
    VXResult queuePreviewJob(const BRFavoritePreviewContext& context, const VXExplorePreviewRequest* request,
                             int32_t policy, bool analog);
    void onJobDone(const Job& job, const VXPreviewSvcJobResult& result);
    VXResult storePreviews(const Job& job, VXImage* image, bool withFit);
    // Notes in the catalog whether a photo's previews reach its folder's
    // size (false: the whole file is smaller, so none is asked for again).
    VXResult recordCatalogSize(const VXExploreKey& key, bool meets);
    VXResult computeHistogram(const Job& job, VXImage* image);
    void validateCacheEntries(const Job& job);
    int32_t priorityOf(const VXExploreKey& key) const;
    void logAtLevel(const char* format, const QString& path) const;

    VXPreviewSvc* mPreviews;    // one reference
    VXExploreService* mCatalog; // one reference
    QSize mMagicSize;
    QSize mFitSize;
    std::atomic<int32_t> mCatalogLogLevel{0};
    std::atomic<bool> mCatalogValidation{false};
    mutable QMutex mSettingsLock; // the display transforms and the priority function
    QStringList mDisplayTransforms;
    PriorityFunction mPriorityFunction;
    mutable QMutex mInFlightLock;
    std::map<VXExploreKey, uint32_t> mInFlight; // key -> its job's flags
    mutable QMutex mRefitLock;
    std::set<VXExploreKey> mRefit;
    std::atomic<int32_t> mLastClientID{-1};
};
