#include "brfindsimilaralgorithm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

#include "brfindsimilaralgorithmcache.h"
#include "brfindsimilaranalysis.h"
#include "brfindsimilarresults.h"

namespace {

BRFindSimilarAlgorithm::PairHook& pairHook() {
    static BRFindSimilarAlgorithm::PairHook hook;
    return hook;
}

// How long one photo waits for its rendered preview before it is left out.
constexpr int32_t kRenderWaitMs = 30000;

QByteArray stageText(const char* text) {
    return QCoreApplication::translate("BRFindSimilarAlgorithm", text).toUtf8();
}

VXResult beginStage(VXProgress* progress, const char* text, int64_t steps) {
    return VXProgressDoProgressBeginStage(progress, stageText(text).constData(), steps);
}

VXResult logged(VXResult err) {
    return err == kVXNoErr || err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
}

void releaseAll(QList<VXExploreBaseItem*>* photos) {
    for (VXExploreBaseItem* item : *photos)
        item->Release();
    photos->clear();
}

QByteArray nameOf(VXExploreBaseItem* item) {
    VXExploreItemLocker lock(item);
    return item->name().toUtf8();
}

VXExploreKey keyOf(VXExploreBaseItem* item) {
    VXExploreItemLocker lock(item);
    return item->key();
}

const BRFindSimilarSignature kNoSignature;

// What the comparing stage knows of one photo, read once from the cache on
// the run's thread; the jobs only read it.
struct PhotoFacts {
    VXExploreBaseItem* item = nullptr;
    VXExploreKey key;
    int64_t time = 0;
    BRFindSimilarDimensions dims;
    QString location;
    bool located = false; // the location parses
    double latitude = 0;
    double longitude = 0;
    const cv::Mat* descriptors = nullptr;
    // The photo's signature in the cache (1.3 KB, so not copied), or an
    // invalid one.
    const BRFindSimilarSignature* signature = &kNoSignature;
    // Enough for the appearance test: a signature, or two key points.
    bool describable() const { return signature->valid || (descriptors && descriptors->rows >= 2); }
};

std::vector<PhotoFacts> collectFacts(const QList<VXExploreBaseItem*>& photos,
                                     BRFindSimilarAlgorithmCache* cache) {
    std::vector<PhotoFacts> facts(size_t(photos.size()));
    auto* approximate = dynamic_cast<BRFindSimilarAlgorithmApproximateCache*>(cache);
    QMutexLocker lock(&cache->mutex);
    for (int i = 0; i < photos.size(); ++i) {
        PhotoFacts& f = facts[size_t(i)];
        f.item = photos[i];
        f.key = keyOf(photos[i]);
        f.time = cache->captureTimes.value(f.key);
        f.dims = cache->dimensions.value(f.key);
        f.location = cache->locations.value(f.key);
        f.located = BRFindSimilarParseLocation(f.location, &f.latitude, &f.longitude);
        if (approximate) {
            auto it = approximate->descriptors.constFind(f.key);
            // The matrices stay in place while the run lasts: no job
            // writes the cache during the comparison.
            if (it != approximate->descriptors.cend()) f.descriptors = &it.value();
            auto signature = approximate->signatures.constFind(f.key);
            if (signature != approximate->signatures.cend()) f.signature = &signature.value();
        }
    }
    return facts;
}

// Photos joined by the pairs that passed, by their index in the run's
// facts. Each pair job keeps its own, so the jobs share no lock while they
// test; the run joins them after. A job's few links are kept as pairs; past
// half as many as there are photos they become a union-find over the
// photos (the lower index the root), so a job holds at most about one
// entry a photo however many of its pairs pass.
class PhotoLinks {
public:
    explicit PhotoLinks(int32_t photos) : mPhotos(photos) {}
    bool empty() const { return mPairs.empty() && mParent.empty(); }
    void link(int32_t a, int32_t b) {
        if (mParent.empty()) {
            mPairs.emplace_back(a, b);
            if (mPairs.size() > size_t(mPhotos) / 2 + 16) makeForest();
            return;
        }
        unite(a, b);
    }
    // Each link (a photo and another of its set), in no particular order.
    template <typename Each> void forEachLink(Each&& each) {
        if (mParent.empty()) {
            for (const auto& [a, b] : mPairs)
                each(a, b);
            return;
        }
        for (int32_t i = 0; i < mPhotos; ++i)
            if (const int32_t r = root(i); r != i) each(i, r);
    }
    // The lowest index of the photo's set (the photo itself when alone).
    int32_t root(int32_t i) {
        if (mParent.empty()) makeForest();
        while (mParent[size_t(i)] != i) {
            mParent[size_t(i)] = mParent[size_t(mParent[size_t(i)])];
            i = mParent[size_t(i)];
        }
        return i;
    }

private:
    void makeForest() {
        mParent.resize(size_t(mPhotos));
        std::iota(mParent.begin(), mParent.end(), 0);
        std::vector<std::pair<int32_t, int32_t>> pairs;
        pairs.swap(mPairs);
        for (const auto& [a, b] : pairs)
            unite(a, b);
    }
    void unite(int32_t a, int32_t b) {
        const int32_t ra = root(a), rb = root(b);
        if (ra != rb) mParent[size_t(std::max(ra, rb))] = std::min(ra, rb);
    }

    int32_t mPhotos;
    std::vector<std::pair<int32_t, int32_t>> mPairs;
    std::vector<int32_t> mParent;
};

// Rows [first, last) of the upper triangle: each job tests the pairs (i, j)
// with first <= i < last and j > i. Ranges are cut so that each holds about
// the same number of pairs.
std::vector<std::pair<int32_t, int32_t>> pairRanges(int32_t n, int32_t jobs) {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    const int64_t total = int64_t(n) * (n - 1) / 2;
    if (total <= 0) return ranges;
    const int64_t share = std::max<int64_t>(1, total / std::max(1, jobs));
    int32_t start = 0;
    int64_t held = 0;
    for (int32_t i = 0; i < n; ++i) {
        held += n - 1 - i;
        if (held >= share || i == n - 1) {
            ranges.push_back({start, i + 1});
            start = i + 1;
            held = 0;
        }
    }
    return ranges;
}

// Rows [first, last) cut into ranges of about as many rows each: under a
// time gap a row's pairs are those within the gap, about as many for
// every row, not the rows after it.
std::vector<std::pair<int32_t, int32_t>> rowRanges(int32_t n, int32_t jobs) {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    const int32_t count = std::max(1, std::min(n, jobs));
    for (int32_t k = 0; k < count; ++k) {
        const int32_t first = int32_t(int64_t(n) * k / count), last = int32_t(int64_t(n) * (k + 1) / count);
        if (first < last) ranges.push_back({first, last});
    }
    return ranges;
}

// The dated photos in order of capture time (time, index in the run's
// facts), so that under a time gap each photo is paired only with those
// taken within the gap of it: the pairs beyond it fail the time test
// anyway, and walking them made a large folder's search quadratic.
struct TimeOrder {
    std::vector<std::pair<int64_t, int32_t>> byTime;
    int64_t gapMs = 0;
};

TimeOrder timeOrder(const std::vector<PhotoFacts>& facts, int64_t gapMs) {
    TimeOrder order;
    order.gapMs = gapMs;
    for (size_t i = 0; i < facts.size(); ++i)
        if (facts[i].time != 0) order.byTime.emplace_back(facts[i].time, int32_t(i));
    std::sort(order.byTime.begin(), order.byTime.end());
    return order;
}

// The pool's jobs: auto-delete off, made and deleted by the run.
class FindSimilarJob : public QRunnable {
public:
    FindSimilarJob() { setAutoDelete(false); }
    void run() final {
        // Nothing leaves a pool thread: an allocation or an image that
        // throws costs its photo or pair, logged, and the job goes on
        // where it can.
        try {
            work();
        } catch (const std::exception& e) {
            VXLog("Sortelle: a job stopped: %s.\n", e.what());
            VX_LOG_EVENT(kVXErrUnknown);
        } catch (...) {
            VXLog("Sortelle: a job stopped on an unknown exception.\n");
            VX_LOG_EVENT(kVXErrUnknown);
        }
    }

protected:
    virtual void work() = 0;
};

class ComputeKeypointsTask : public FindSimilarJob {
public:
    ComputeKeypointsTask(VXProgress* progress, int32_t keypointCount, BRFindSimilarAlgorithmCache* cache,
                         std::atomic<int32_t>* analysed, std::atomic<int32_t>* rendered,
                         QList<VXExploreBaseItem*> photos)
        : mProgress(progress), mKeypointCount(keypointCount), mCache(cache), mAnalysed(analysed),
          mRendered(rendered), mPhotos(std::move(photos)) {}
    bool empty() const { return mPhotos.isEmpty(); }

protected:
    void work() override {
        if (VXProgressGetCancel(mProgress)) return;
        int32_t last = 0;
        for (int i = 0; i < mPhotos.size(); ++i) {
            if (VXProgressIsCancelled(mProgress)) return;
            VXExploreBaseItem* photo = mPhotos[i];
            try {
                analyse(photo);
            } catch (const std::exception& e) {
                VXLog("Sortelle: analysis of %s failed: %s.\n", nameOf(photo).constData(), e.what());
                VX_LOG_EVENT(kVXErrUnknown);
            }
            last = mAnalysed->fetch_add(1) + 1;
        }
        VXProgressDoProgressUpdateStage(mProgress, last);
    }

private:
    void analyse(VXExploreBaseItem* photo) {
        VXImageOwner image;
        bool rendered = false;
        VXResult err = BRFindSimilarAnalysisImage(photo, mProgress, kRenderWaitMs, image.out(), &rendered);
        if (rendered) mRendered->fetch_add(1);
        if (err == kVXNoErr) err = analyzePhoto(photo, image.get(), mKeypointCount, mCache, mProgress);
        if (err == kVXErrCancelled) return;
        if (err) VX_LOG_EVENT(err);
        // Analysed, with or without descriptors: a later search over the
        // same cache does not try the photo again.
        auto* approximate = static_cast<BRFindSimilarAlgorithmApproximateCache*>(mCache);
        QMutexLocker lock(&mCache->mutex);
        approximate->analysed.insert(keyOf(photo));
    }

    VXProgress* mProgress;
    int32_t mKeypointCount;
    BRFindSimilarAlgorithmCache* mCache;
    std::atomic<int32_t>* mAnalysed;
    std::atomic<int32_t>* mRendered;
    QList<VXExploreBaseItem*> mPhotos;
};

// Tests every pair of a range of rows.
class PairRangeTask : public FindSimilarJob {
public:
    PairRangeTask(VXProgress* progress, const BRFindSimilarParams& params, std::atomic<int64_t>* tested,
                  const std::vector<PhotoFacts>* facts, int32_t first, int32_t last)
        : mProgress(progress), mParams(params), mTested(tested), mFacts(facts), mFirst(first), mLast(last),
          mLinks(int32_t(facts->size())) {}
    // The photos the job's pairs joined (read once the job ended).
    PhotoLinks& links() { return mLinks; }
    // Pairs only the photos within the order's gap of each other (a mode
    // whose pairs all fail beyond it, undated photos with none).
    void walkWithin(const TimeOrder* order) { mTimes = order; }

protected:
    // Whether the pair passes its mode's cheap filters (on the run's copy
    // of the facts); the costly test follows for those that do.
    virtual bool keep(const PhotoFacts& a, const PhotoFacts& b) const = 0;
    virtual void comparePair(const PhotoFacts& a, const PhotoFacts& b) = 0;
    // Pairs between two progress reports and cancel checks.
    virtual int32_t reportEvery() const { return 1000; }

    void work() override {
        const std::vector<PhotoFacts>& facts = *mFacts;
        const int32_t n = int32_t(facts.size());
        if (VXProgressGetCancel(mProgress)) return;
        int64_t sinceCheck = 0;
        if (mTimes) {
            // The stage counts every pair of a row as the whole walk would;
            // a cancel is looked for as often.
            const std::vector<std::pair<int64_t, int32_t>>& byTime = mTimes->byTime;
            int64_t walked = 0;
            for (int32_t i = mFirst; i < mLast; ++i) {
                if (const int64_t t = facts[size_t(i)].time; t != 0) {
                    auto it = std::lower_bound(byTime.begin(), byTime.end(),
                                               std::make_pair(t - mTimes->gapMs, INT32_MIN));
                    for (; it != byTime.end() && it->first <= t + mTimes->gapMs; ++it) {
                        if (it->second <= i) continue;
                        if (++walked >= reportEvery()) {
                            walked = 0;
                            if (VXProgressIsCancelled(mProgress)) return;
                        }
                        testPair(facts[size_t(i)], facts[size_t(it->second)]);
                    }
                }
                sinceCheck += n - 1 - i;
                if (sinceCheck >= reportEvery()) {
                    const int64_t count = mTested->fetch_add(sinceCheck) + sinceCheck;
                    sinceCheck = 0;
                    if (VXProgressDoProgressUpdateStage(mProgress, count) == kVXErrCancelled) return;
                }
            }
        } else {
            for (int32_t i = mFirst; i < mLast; ++i) {
                for (int32_t j = i + 1; j < n; ++j) {
                    if (++sinceCheck >= reportEvery()) {
                        const int64_t count = mTested->fetch_add(sinceCheck) + sinceCheck;
                        sinceCheck = 0;
                        if (VXProgressDoProgressUpdateStage(mProgress, count) == kVXErrCancelled) return;
                    }
                    testPair(facts[size_t(i)], facts[size_t(j)]);
                }
            }
        }
        VXProgressDoProgressUpdateStage(mProgress, mTested->fetch_add(sinceCheck) + sinceCheck);
    }

    void testPair(const PhotoFacts& a, const PhotoFacts& b) {
        if (!keep(a, b)) return;
        try {
            if (pairHook()) pairHook()(a.key, b.key);
            comparePair(a, b);
        } catch (const std::exception& e) {
            VXLog("Sortelle: comparing %s and %s failed: %s.\n", nameOf(a.item).constData(),
                  nameOf(b.item).constData(), e.what());
            VX_LOG_EVENT(kVXErrUnknown);
        }
    }

    void group(const PhotoFacts& a, const PhotoFacts& b) {
        if (mParams.loggin_level > 1)
            VXLog("Grouping %s and %s\n", nameOf(a.item).constData(), nameOf(b.item).constData());
        mLinks.link(int32_t(&a - mFacts->data()), int32_t(&b - mFacts->data()));
    }

    VXProgress* mProgress;
    const BRFindSimilarParams mParams;
    std::atomic<int64_t>* mTested;
    const std::vector<PhotoFacts>* mFacts;
    const int32_t mFirst;
    const int32_t mLast;
    PhotoLinks mLinks;
    const TimeOrder* mTimes = nullptr;
};

class CompareKeypointsTask : public PairRangeTask {
public:
    using PairRangeTask::PairRangeTask;

protected:
    bool keep(const PhotoFacts& a, const PhotoFacts& b) const override {
        if (mParams.dimensions != -1 &&
            !BRFindSimilarParams::dimensionsMatch(mParams.dimensions, a.dims.width, a.dims.height,
                                                  b.dims.width, b.dims.height))
            return false;
        if (mParams.time_gap >= 1) {
            if (a.time == 0 || b.time == 0) return false;
            if (std::llabs(a.time - b.time) > int64_t(mParams.time_gap) * 1000) return false;
        }
        if (mParams.gps_distance >= 1 && (a.location.isEmpty() || b.location.isEmpty())) return false;
        if (mParams.match_level >= 1 && (!a.describable() || !b.describable())) return false;
        return true;
    }

    void comparePair(const PhotoFacts& a, const PhotoFacts& b) override {
        int32_t criteria = 0;
        if (mParams.time_gap >= 1 && a.time != 0 && b.time != 0) {
            ++criteria;
            if (std::llabs(a.time - b.time) > int64_t(mParams.time_gap) * 1000) return;
        }
        if (mParams.gps_distance >= 1) {
            ++criteria;
            // The locations were parsed once per photo; the test is that
            // of locationsWithin.
            if (!a.located || !b.located) return;
            if (std::fabs(double(mParams.gps_distance)) <
                BRFindSimilarDistance(a.latitude, a.longitude, b.latitude, b.longitude))
                return;
        }
        if (mParams.match_level >= 1) {
            ++criteria;
            if (!sameAppearance(a, b)) return;
        }
        if (criteria > 0) group(a, b);
    }

private:
    // The appearance test: the two pictures' signatures say they are one
    // picture (a copy, resize, re-encode, small crop or light edit: what
    // eight key points of a small preview often miss), else, for pictures
    // whose signatures are near enough to show one scene, the key points'
    // mutual matches reach the level (the same subject moved, turned or
    // lit otherwise, which moves the signature further). Pictures whose
    // signatures lie far apart are never matched by their key points: at
    // eight points a few chance matches would group unrelated photos, and
    // the matcher is the costly part of a pair.
    bool sameAppearance(const PhotoFacts& a, const PhotoFacts& b) const {
        if (BRFindSimilarSignaturesMatch(*a.signature, *b.signature)) {
            if (mParams.loggin_level > 1)
                VXLog("Sortelle: %s and %s have one signature\n", nameOf(a.item).constData(),
                      nameOf(b.item).constData());
            return true;
        }
        if (!BRFindSimilarSignaturesNear(*a.signature, *b.signature)) return false;
        if (!a.descriptors || !b.descriptors || a.descriptors->rows < 2 || b.descriptors->rows < 2)
            return false;
        const int32_t mutual =
            BRFindSimilarMutualMatches(*a.descriptors, *b.descriptors, mParams.match_level + 1);
        // A matcher failure (logged) costs this pair only.
        if (mutual < 0) return false;
        if (mParams.loggin_level > 1)
            VXLog("Sortelle: %s and %s score: %d\n", nameOf(a.item).constData(), nameOf(b.item).constData(),
                  mutual);
        return mutual >= mParams.match_level + 1;
    }
};

class DuplicatesTask : public PairRangeTask {
public:
    using PairRangeTask::PairRangeTask;

protected:
    int32_t reportEvery() const override { return 300; }
    bool keep(const PhotoFacts& a, const PhotoFacts& b) const override {
        return mParams.dimensions == -1 ||
               BRFindSimilarParams::dimensionsMatch(mParams.dimensions, a.dims.width, a.dims.height,
                                                    b.dims.width, b.dims.height);
    }
    void comparePair(const PhotoFacts& a, const PhotoFacts& b) override {
        if (a.key == b.key) return;
        if (a.time != 0 && b.time != 0 && std::llabs(a.time - b.time) > 1000) return;
        if (mParams.namesMatch(a.item, b.item)) group(a, b);
    }
};

// Starts the jobs on a private pool and waits for all.
template <typename Job> void runJobs(const std::vector<std::unique_ptr<Job>>& jobs, int32_t threads) {
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, threads));
    pool.setExpiryTimeout(-1);
    for (const auto& job : jobs)
        pool.start(job.get());
    pool.waitForDone();
}

// The groups of the photos the pair jobs joined: photos linked through any
// chain of passing pairs share one group, its photos in the run's order,
// the groups in the order of their first photos. Into results that hold
// groups already, each link goes as a pair (BRFindSimilarGroupPair) and the
// consolidation joins what they share.
void groupLinkedPhotos(const std::vector<std::unique_ptr<PairRangeTask>>& jobs,
                       const std::vector<PhotoFacts>& facts, BRFindSimilarResults* results) {
    const int32_t n = int32_t(facts.size());
    PhotoLinks all(n);
    for (const auto& job : jobs)
        job->links().forEachLink([&all](int32_t a, int32_t b) { all.link(a, b); });
    if (all.empty()) return;
    if (results->countGroups() > 0) {
        for (int32_t i = 0; i < n; ++i)
            if (const int32_t r = all.root(i); r != i)
                BRFindSimilarGroupPair(results, facts[size_t(r)].key, facts[size_t(i)].key);
        return;
    }
    std::vector<BRFindSimilarResultsGroup*> groupOf(size_t(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = all.root(i);
        if (r == i) continue;
        // A root is the lowest index of its photos: its group is made when
        // its first linked photo comes.
        BRFindSimilarResultsGroup*& group = groupOf[size_t(r)];
        if (!group) {
            group = new BRFindSimilarResultsGroup();
            group->addKey(facts[size_t(r)].key);
            results->appendGroup(group);
            group->Release(); // the results hold it
        }
        group->addKey(facts[size_t(i)].key);
    }
}

} // namespace

void BRFindSimilarGroupPair(BRFindSimilarResults* results, const VXExploreKey& first,
                            const VXExploreKey& second) {
    if (BRFindSimilarResultsGroup* group = results->groupWithKey(first)) {
        group->addKey(second);
        group->Release();
        return;
    }
    if (BRFindSimilarResultsGroup* group = results->groupWithKey(second)) {
        group->addKey(first);
        group->Release();
        return;
    }
    auto* group = new BRFindSimilarResultsGroup();
    results->appendGroup(group);
    group->addKey(first);
    group->addKey(second);
    group->Release();
}

// --- The base

void BRFindSimilarAlgorithm::setPairHookForTests(PairHook hook) {
    pairHook() = std::move(hook);
}

BRFindSimilarAlgorithm::BRFindSimilarAlgorithm() : mCatalog(VXExploreService::sharedInstanceAddRef()) {}

BRFindSimilarAlgorithm::~BRFindSimilarAlgorithm() {
    if (mCatalog) mCatalog->Release();
}

BRFindSimilarAlgorithmCache* BRFindSimilarAlgorithm::prepareCache(BRFindSimilarAlgorithmCache** slot,
                                                                  int32_t kind) {
    if (*slot && (*slot)->kind() != kind) {
        (*slot)->Release();
        *slot = nullptr;
    }
    if (!*slot) {
        if (kind == BRFindSimilarAlgorithmCache::kApproximate)
            *slot = new BRFindSimilarAlgorithmApproximateCache();
        else
            *slot = new BRFindSimilarAlgorithmDuplicatesCache();
    }
    return *slot;
}

VXResult BRFindSimilarAlgorithm::loadPhotos(const BRFindSimilarParams& params, VXProgress* progress,
                                            QList<VXExploreBaseItem*>* photos) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    switch (params.source_type) {
    case BRFindSimilarParams::kSourcePhotos:
        for (const VXExploreKey& key : params.photos) {
            if (!catalog->isKeyPhotoType(key)) continue;
            VXExploreBaseItem* item = nullptr;
            if (VXResult err = catalog->readCopy(key, 80, &item)) return logged(err);
            if (item) photos->append(item);
            if (VXProgressGetCancel(progress)) return kVXErrCancelled;
        }
        return kVXNoErr;
    case BRFindSimilarParams::kSourceCatalog: {
        VXExploreSearchParams search;
        search.itemTypes = {kVXExploreItemPhoto};
        QList<VXExploreKey> keys;
        if (VXResult err = catalog->searchAdvancedSync(search, &keys)) return logged(err);
        if (VXProgressGetCancel(progress)) return kVXErrCancelled;
        if (VXResult err = catalog->readCopy(keys, 0, photos)) return logged(err);
        return kVXNoErr;
    }
    case BRFindSimilarParams::kSourceFolder: {
        if (!params.parent_key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
        QList<VXExploreKey> folders{params.parent_key};
        while (!folders.isEmpty()) {
            if (VXProgressGetCancel(progress)) return kVXErrCancelled;
            const VXExploreKey folder = folders.takeLast();
            QList<VXExploreKey> children;
            if (VXResult err = catalog->getChildren(folder, &children)) {
                logged(err);
                continue;
            }
            QList<VXExploreKey> photoKeys;
            for (const VXExploreKey& child : children) {
                if (catalog->isKeyFolderType(child)) {
                    if (params.search_recursive) folders.append(child);
                } else if (catalog->isKeyPhotoType(child)) {
                    photoKeys.append(child);
                }
            }
            // One read for the photos of a folder (the list read fills a
            // list of its own).
            QList<VXExploreBaseItem*> read;
            if (VXResult err = catalog->readCopy(photoKeys, 0, &read)) logged(err);
            photos->append(read);
        }
        return kVXNoErr;
    }
    default:
        return VX_LOG_EVENT(kVXErrNotSupported);
    }
}

// --- Approximate

VXResult BRFindSimilarApproximateAlgorithm::computeKeypoints(const BRFindSimilarParams& params,
                                                             const QList<VXExploreBaseItem*>& photos,
                                                             BRFindSimilarAlgorithmCache* cache,
                                                             VXProgress* progress) {
    auto* approximate = static_cast<BRFindSimilarAlgorithmApproximateCache*>(cache);
    std::vector<std::unique_ptr<FindSimilarJob>> jobs;
    bool cancelled = false;
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, params.threadCount));
    for (int start = 0; start < photos.size(); start += 10) {
        if (VXProgressGetCancel(progress)) {
            cancelled = true;
            break;
        }
        QList<VXExploreBaseItem*> window;
        {
            QMutexLocker lock(&cache->mutex);
            for (int i = start; i < std::min<int>(start + 10, photos.size()); ++i) {
                const VXExploreKey key = keyOf(photos[i]);
                if (!approximate->descriptors.contains(key) && !approximate->analysed.contains(key))
                    window.append(photos[i]);
            }
        }
        auto job = std::make_unique<ComputeKeypointsTask>(progress, params.keypointCount, cache,
                                                          &mCounters.analysed, &mCounters.rendered, window);
        if (!job->empty()) pool.start(job.get());
        jobs.push_back(std::move(job));
    }
    pool.waitForDone();
    mCounters.jobs += int32_t(jobs.size());
    jobs.clear();
    VXLog("Sortelle: %d photos required a larger preview.\n", mCounters.rendered.load());
    return cancelled || VXProgressIsCancelled(progress) ? kVXErrCancelled : kVXNoErr;
}

VXResult BRFindSimilarApproximateAlgorithm::compareKeypoints(const BRFindSimilarParams& params,
                                                             const QList<VXExploreBaseItem*>& photos,
                                                             VXProgress* progress,
                                                             BRFindSimilarAlgorithmCache* cache,
                                                             BRFindSimilarResults* results) {
    QElapsedTimer timer;
    timer.start();
    const std::vector<PhotoFacts> facts = collectFacts(photos, cache);
    if (params.time_gap >= 1 && results)
        results->setUndatedLeftOut(int32_t(
            std::count_if(facts.begin(), facts.end(), [](const PhotoFacts& f) { return f.time == 0; })));
    // A few ranges per thread, so threads that finish early take more.
    const int32_t threads = std::max(1, params.threadCount);
    const int32_t n = int32_t(facts.size());
    const bool gap = params.time_gap >= 1;
    const TimeOrder times = gap ? timeOrder(facts, int64_t(params.time_gap) * 1000) : TimeOrder();
    std::vector<std::unique_ptr<PairRangeTask>> jobs;
    for (const auto& [first, last] : gap ? rowRanges(n, threads * 4) : pairRanges(n, threads * 4)) {
        jobs.push_back(
            std::make_unique<CompareKeypointsTask>(progress, params, &mCounters.pairs, &facts, first, last));
        if (gap) jobs.back()->walkWithin(&times);
    }
    const int32_t jobCount = int32_t(jobs.size());
    mCounters.jobs += jobCount;
    runJobs(jobs, threads);
    groupLinkedPhotos(jobs, facts, results);
    jobs.clear();
    VXLog("BRFindSimilarApproximateAlgorithm::compareKeypoints() time %d over %d jobs.\n",
          int(timer.elapsed()), jobCount);
    return VXProgressGetCancel(progress) ? kVXErrCancelled : kVXNoErr;
}

VXResult BRFindSimilarApproximateAlgorithm::run(const BRFindSimilarParams& params, VXProgress* progress,
                                                BRFindSimilarResults** resultsSlot,
                                                BRFindSimilarAlgorithmCache** cacheSlot) {
    if (!resultsSlot || !cacheSlot) return VX_LOG_EVENT(kVXErrNullObject);
    BRFindSimilarAlgorithmCache* cache = prepareCache(cacheSlot, BRFindSimilarAlgorithmCache::kApproximate);
    beginStage(progress, "Loading photos", 0);
    QElapsedTimer timer;
    timer.start();
    QList<VXExploreBaseItem*> photos;
    struct Release {
        QList<VXExploreBaseItem*>* photos;
        ~Release() { releaseAll(photos); }
    } release{&photos};
    if (VXResult err = loadPhotos(params, progress, &photos)) return logged(err);
    const int32_t n = int32_t(photos.size());
    VXLog("Sortelle: Starting with %d photos.\n", n);
    if (params.match_level >= 1) {
        beginStage(progress, "Analyzing photos", n);
        if (VXResult err = computeKeypoints(params, photos, cache, progress)) return logged(err);
        VXLog("Sortelle: Computed key points in %ld ms.\n", long(timer.elapsed()));
    } else {
        for (VXExploreBaseItem* photo : photos) {
            VXExploreItemLocker lock(photo);
            if (!photo->hasMetadata()) continue;
            const VXExploreMetadataProperties& m = photo->metadata();
            QMutexLocker cacheLock(&cache->mutex);
            const VXExploreKey key = photo->key();
            cache->dimensions.insert(key, {m.width, m.height});
            cache->captureTimes.insert(key, m.captureDate.isValid() ? m.captureDate.toMSecsSinceEpoch() : 0);
            cache->locations.insert(key, m.gps);
        }
    }
    if (VXProgressGetCancel(progress)) return kVXErrCancelled;
    auto* results = new BRFindSimilarResults();
    if (*resultsSlot) (*resultsSlot)->Release();
    *resultsSlot = results;
    beginStage(progress, "Comparing photos", int64_t(n) * (n - 1) / 2);
    if (VXResult err = compareKeypoints(params, photos, progress, cache, results)) return logged(err);
    if (VXProgressGetCancel(progress)) return kVXErrCancelled;
    results->consolidateGroups(progress);
    if (VXProgressGetCancel(progress)) return kVXErrCancelled;
    beginStage(progress, "Sorting results", 0);
    results->sortGroups(progress);
    int k = 0;
    for (BRFindSimilarResultsGroup* group : results->groups())
        group->setGroupLabel(QCoreApplication::translate("BRFindSimilarAlgorithm", "Group %1").arg(++k));
    VXLog("Sortelle: Approximate algorithm ran in %ld ms.\n", long(timer.elapsed()));
    return kVXNoErr;
}

// --- Duplicates

VXResult BRFindSimilarDuplicatesAlgorithm::run(const BRFindSimilarParams& params, VXProgress* progress,
                                               BRFindSimilarResults** resultsSlot,
                                               BRFindSimilarAlgorithmCache** cacheSlot) {
    if (!resultsSlot || !cacheSlot) return VX_LOG_EVENT(kVXErrNullObject);
    auto* results = new BRFindSimilarResults();
    if (*resultsSlot) (*resultsSlot)->Release();
    *resultsSlot = results;
    QElapsedTimer timer;
    timer.start();
    BRFindSimilarAlgorithmCache* cache = prepareCache(cacheSlot, BRFindSimilarAlgorithmCache::kDuplicates);
    QList<VXExploreBaseItem*> photos;
    struct Release {
        QList<VXExploreBaseItem*>* photos;
        ~Release() { releaseAll(photos); }
    } release{&photos};
    if (VXResult err = loadPhotos(params, progress, &photos)) return logged(err);
    const int32_t n = int32_t(photos.size());
    VXLog("Sortelle: Starting with %d photos.\n", n);
    if (params.loggin_level > 1) {
        VXLog("Running duplicate algorithm on: \n");
        for (VXExploreBaseItem* photo : photos)
            VXLog("  %s\n", nameOf(photo).constData());
    }
    const int64_t pairs = int64_t(n) * (n - 1) / 2;
    beginStage(progress, "Getting metadata", pairs);
    for (VXExploreBaseItem* photo : photos) {
        VXExploreItemLocker lock(photo);
        if (!photo->hasMetadata()) continue;
        const VXExploreMetadataProperties& m = photo->metadata();
        QMutexLocker cacheLock(&cache->mutex);
        const VXExploreKey key = photo->key();
        cache->dimensions.insert(key, {m.width, m.height});
        cache->locations.insert(key, m.gps);
        cache->captureTimes.insert(key, m.captureDate.isValid() ? m.captureDate.toMSecsSinceEpoch() : 0);
    }
    beginStage(progress, "Comparing photos", pairs);
    if (VXProgressGetCancel(progress)) return kVXErrCancelled;
    const std::vector<PhotoFacts> facts = collectFacts(photos, cache);
    const int32_t threads = std::max(1, params.threadCount);
    std::vector<std::unique_ptr<PairRangeTask>> jobs;
    for (const auto& [first, last] : pairRanges(n, threads * 16))
        jobs.push_back(
            std::make_unique<DuplicatesTask>(progress, params, &mCounters.pairs, &facts, first, last));
    mCounters.jobs += int32_t(jobs.size());
    runJobs(jobs, threads);
    groupLinkedPhotos(jobs, facts, results);
    jobs.clear();
    if (VXProgressGetCancel(progress)) return kVXErrCancelled;
    results->consolidateGroups(progress);
    if (VXProgressGetCancel(progress)) return kVXErrCancelled;
    beginStage(progress, "Sorting results", 0);
    results->sortGroups(progress);
    int k = 0;
    for (BRFindSimilarResultsGroup* group : results->groups())
        group->setGroupLabel(QCoreApplication::translate("BRFindSimilarAlgorithm", "Group %1").arg(++k));
    VXLog("Sortelle: Exact algorithm ran in %ld ms.\n", long(timer.elapsed()));
    return kVXNoErr;
}
