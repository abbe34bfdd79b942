#pragma once
// The find-similar search engine: collects the photos of the chosen source
// from the catalog, compares every photo with every other one and gathers
// those that belong together into groups named "Group 1", "Group 2", ...
//
// BRFindSimilarDuplicatesAlgorithm (mode 1) compares pixel sizes, capture
// times (at most a second apart) and file names; BRFindSimilarApproximate-
// Algorithm (modes 2 to 4) compares what `match_level`, `time_gap` and
// `gps_distance` switch on: ORB key points of a small analysis image,
// capture times and places, always after the dimension rule.
//
// A run is single-threaded on its caller's thread (the command's worker);
// its per-photo and per-pair jobs run on private thread pools of at most
// `threadCount` threads, read the progress's cancel flag, and never let an
// exception out. Each unordered pair of photos is tested once (every test
// is symmetric; the names test is tried in both orders), and jobs walk
// ranges of photo indices making their pairs as they go, so memory stays
// linear in the number of photos. OpenCV's own thread count is left alone.

#include <QList>

#include <atomic>
#include <functional>
#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

#include "brfindsimilarparams.h"

class BRFindSimilarAlgorithmCache;
class BRFindSimilarResults;
class VXExploreBaseItem;
class VXExploreService;

class BRFindSimilarAlgorithm : public CBaseCore {
public:
    BRFindSimilarAlgorithm();

    // Runs one search. `results` receives a new result (one reference for
    // the caller; the duplicates search stores it before loading photos,
    // the approximate one after its analysis). `cache` is in and out: a
    // cache of the other kind is released and replaced, an empty slot gets
    // a new cache. 0, 1007 when cancelled, else the catalog's code.
    virtual VXResult run(const BRFindSimilarParams& params, VXProgress* progress,
                         BRFindSimilarResults** results, BRFindSimilarAlgorithmCache** cache) = 0;

    // The photos of the source as catalog items (one reference each).
    static VXResult loadPhotos(const BRFindSimilarParams& params, VXProgress* progress,
                               QList<VXExploreBaseItem*>* photos);

    // What the last run did (tests and the benchmark): photos analysed,
    // photos that needed a rendered preview, pairs tested.
    struct Counters {
        std::atomic<int32_t> analysed{0};
        std::atomic<int32_t> rendered{0};
        std::atomic<int64_t> pairs{0};
        std::atomic<int32_t> jobs{0};
    };
    const Counters& counters() const { return mCounters; }

    // Tests: called on the pool thread before each pair's test (null: none),
    // so a test can make one pair's job throw.
    using PairHook = std::function<void(const VXExploreKey&, const VXExploreKey&)>;
    static void setPairHookForTests(PairHook hook);

protected:
    ~BRFindSimilarAlgorithm() override;
    // The slot's cache when it is of `kind`, else a new one put there.
    static BRFindSimilarAlgorithmCache* prepareCache(BRFindSimilarAlgorithmCache** slot, int32_t kind);

    VXExploreService* mCatalog = nullptr;
    int32_t mTimingLog = 1;
    Counters mCounters;
};

class BRFindSimilarApproximateAlgorithm : public BRFindSimilarAlgorithm {
public:
    VXResult run(const BRFindSimilarParams& params, VXProgress* progress, BRFindSimilarResults** results,
                 BRFindSimilarAlgorithmCache** cache) override;

    VXResult computeKeypoints(const BRFindSimilarParams& params, const QList<VXExploreBaseItem*>& photos,
                              BRFindSimilarAlgorithmCache* cache, VXProgress* progress);
    VXResult compareKeypoints(const BRFindSimilarParams& params, const QList<VXExploreBaseItem*>& photos,
                              VXProgress* progress, BRFindSimilarAlgorithmCache* cache,
                              BRFindSimilarResults* results);

private:
    ~BRFindSimilarApproximateAlgorithm() override = default;
};

class BRFindSimilarDuplicatesAlgorithm : public BRFindSimilarAlgorithm {
public:
    VXResult run(const BRFindSimilarParams& params, VXProgress* progress, BRFindSimilarResults** results,
                 BRFindSimilarAlgorithmCache** cache) override;

private:
    ~BRFindSimilarDuplicatesAlgorithm() override = default;
};

// Groups a pair that passed: into the group of the first photo, else of the
// second, else a new group.
void BRFindSimilarGroupPair(BRFindSimilarResults* results, const VXExploreKey& first,
                            const VXExploreKey& second);
