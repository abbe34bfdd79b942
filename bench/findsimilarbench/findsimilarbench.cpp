// Find similar's figures (printed, never a pass or fail):
//  - analysis of N generated photos (decode of the preview, ORB, metadata)
//    in photos/s on every processor and on one thread, and analysePhoto on
//    already decoded previews against a bare ORB detect-and-compute over
//    the same previews (the engine's overhead);
//  - pair tests per thread and second against a bare two-way knnMatch
//    loop over the same descriptors;
//  - wall time and peak RSS of an appearance search at 2,000 and 10,000
//    photos (descriptors in the cache, so the pair stage is what grows);
//  - consolidation and sort of 1,000, 5,000 and 10,000 groups;
//  - precision and recall per transformation and matching level;
//  - the window's default time gap (60 s) against none: the pair stage's
//    time and what it finds, on photos shot as a sequence (the takes of a
//    scene a second apart, scenes 30 s apart), and at 2,000 and 10,000
//    photos one every 5 s.
//
//   findsimilarbench [--photos 200] [--scale 0|1]
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTime>

#include <functional>

#include <opencv2/features2d.hpp>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "benchcatalog.h"
#include "benchsimilar.h"
#include "benchstats.h"
#include "brfindsimilaralgorithm.h"
#include "brfindsimilaralgorithmcache.h"
#include "brfindsimilaranalysis.h"
#include "brfindsimilarresults.h"
#include "similar_photos.h"
#include "vx/core/VXProcess.h"
#include "vx/effects/VXMatFromImage.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {

const char* const kKinds[] = {"original", "recompressed", "scaled", "turned", "shifted", "brightened"};

struct Photo {
    QString path;
    int scene;
    int kind; // index into kKinds
};

// The capture time of a take: a sequence that starts at 10:00, the takes
// of a scene a second apart and the scenes 30 s apart, so that under the
// window's 60 s time gap a photo is compared with its own scene's takes
// and those of two scenes either side.
constexpr int kSceneSeconds = 30;
std::string shotAt(int scene, int kind) {
    const QDateTime start(QDate(2026, 6, 1), QTime(10, 0, 0));
    return start.addSecs(qint64(scene) * kSceneSeconds + kind).toString("yyyy:MM:dd HH:mm:ss").toStdString();
}

std::vector<Photo> makePhotos(const QString& root, int count) {
    std::vector<Photo> photos;
    for (int i = 0; (int)photos.size() < count; ++i) {
        const int scene = i;
        const cv::Mat base = scalora_test::drawSimilarScene(scalora_test::similarMotifs(1000 + scene), scene);
        for (int kind = 0; kind < 6 && (int)photos.size() < count; ++kind) {
            cv::Mat px = base;
            int quality = 88;
            if (kind == 1) quality = 55;
            if (kind == 2) px = scalora_test::scaleScene(base, 0.5);
            if (kind == 3) px = scalora_test::transformScene(base, 3.0, 0, 0, 0);
            if (kind == 4) px = scalora_test::transformScene(base, 0, 40, 25, 0);
            if (kind == 5) px = scalora_test::transformScene(base, 0, 0, 0, 35);
            const QString path =
                QString("%1/s%2_%3.jpg").arg(root).arg(scene, 4, 10, QChar('0')).arg(kKinds[kind]);
            benchsimilar::writePhoto(path, px, quality, shotAt(scene, kind));
            photos.push_back({path, scene, kind});
        }
    }
    return photos;
}

// Wall seconds; `cpu` receives the processor seconds of the process.
double analyse(const QList<VXExploreBaseItem*>& items, int threads, double* cpu) {
    BRFindSimilarParams p;
    p.threadCount = threads;
    p.match_level = 1;
    auto* algorithm = new BRFindSimilarApproximateAlgorithm();
    BRFindSimilarAlgorithmCache* cache = new BRFindSimilarAlgorithmApproximateCache();
    const double c0 = benchstats::processCpuSeconds();
    const auto t0 = benchstats::Clock::now();
    algorithm->computeKeypoints(p, items, cache, nullptr);
    const double s = benchstats::seconds(t0);
    *cpu = benchstats::processCpuSeconds() - c0;
    cache->Release();
    algorithm->Release();
    return s;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = benchstats::argValue(argc, argv, "--photos", 200);
    const bool scale = benchstats::argValue(argc, argv, "--scale", 1) != 0;
    // --scale-whole 0: at scale only the searches under the time gap (the
    // walk of every pair takes minutes at 10,000 photos).
    const bool scaleWhole = benchstats::argValue(argc, argv, "--scale-whole", 1) != 0;
    const int cores = VXProcessGetNumProcessors();
    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.filePath("store"));
    if (!catalog) {
        std::fprintf(stderr, "%s: the catalog does not open\n", argv[0]);
        return 1;
    }

    const QString root = dir.filePath("photos");
    QDir().mkpath(root);
    std::printf(
        "findsimilarbench: %d generated photos (1024 x 768 JPEG, 6 takes of each scene), %d processors\n",
        count, cores);
    const std::vector<Photo> photos = makePhotos(root, count);
    QList<VXQtPath> paths;
    for (const Photo& p : photos)
        paths.append(VXQtPath(p.path));
    std::map<QString, const Photo*> byGuid;
    const QList<VXExploreKey> keys = benchsimilar::cataloguePhotos(
        catalog, paths, [&](size_t i, VXExploreBaseItem* item) { byGuid[item->guid()] = &photos[i]; });
    QList<VXExploreBaseItem*> items = benchsimilar::loadAll(keys);

    // 1. Analysis, all cores against one.
    double cpuAll = 0, cpuOne = 0;
    const double all = analyse(items, cores, &cpuAll);
    const double one = analyse(items, 1, &cpuOne);
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf(
        "analysis: %.1f photos/s on %d threads (%.2f ms a photo), %.1f photos/s on 1 (%.2f ms), x%.1f; "
        "processor time %.2f ms a photo on %d threads, %.2f on 1 (load average %.1f)\n",
        items.size() / all, cores, 1000 * all / items.size(), items.size() / one, 1000 * one / items.size(),
        one / all, 1000 * cpuAll / items.size(), cores, 1000 * cpuOne / items.size(), load[0]);

    // 2. Analysis of decoded previews against a bare ORB pass.
    std::vector<VXImageRef> previews;
    for (VXExploreBaseItem* item : items) {
        VXImageRef image = nullptr;
        bool rendered = false;
        BRFindSimilarAnalysisImage(item, nullptr, 30000, &image, &rendered);
        previews.push_back(image);
    }
    auto* cache = new BRFindSimilarAlgorithmApproximateCache();
    const double engine = benchstats::medianTime(3, [&] {
        for (int i = 0; i < items.size(); ++i)
            analyzePhoto(items[i], previews[size_t(i)], 8, cache, nullptr);
    });
    const double bare = benchstats::medianTime(3, [&] {
        for (VXImageRef image : previews) {
            cv::Mat m;
            MatFromImage(image, &m, 1.0, -1);
            cv::Ptr<cv::ORB> orb = cv::ORB::create(8, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
            std::vector<cv::KeyPoint> kp;
            cv::Mat d;
            orb->detectAndCompute(m, cv::noArray(), kp, d);
        }
    });
    std::printf("analysis of decoded previews, 1 thread: engine %.3f ms a photo, bare ORB %.3f ms (overhead "
                "%+.0f %%)\n",
                1000 * engine / items.size(), 1000 * bare / items.size(), 100 * (engine / bare - 1));

    // Where the threads go: the preview decode alone and the ORB analysis
    // alone, each on every processor and on one.
    {
        auto parallel = [&](int threads, const std::function<void(int)>& work) {
            QThreadPool pool;
            pool.setMaxThreadCount(threads);
            const double c0 = benchstats::processCpuSeconds();
            const auto t0 = benchstats::Clock::now();
            for (int i = 0; i < items.size(); ++i)
                pool.start([&work, i] { work(i); });
            pool.waitForDone();
            return std::make_pair(benchstats::seconds(t0), benchstats::processCpuSeconds() - c0);
        };
        auto decode = [&](int i) {
            VXImageRef image = nullptr;
            bool rendered = false;
            BRFindSimilarAnalysisImage(items[i], nullptr, 30000, &image, &rendered);
            VXImageRelease(image);
        };
        auto* scratch = new BRFindSimilarAlgorithmApproximateCache();
        auto orb = [&](int i) { analyzePhoto(items[i], previews[size_t(i)], 8, scratch, nullptr); };
        for (const auto& [name, work] : {std::make_pair("preview decode", std::function<void(int)>(decode)),
                                         std::make_pair("ORB analysis", std::function<void(int)>(orb))}) {
            const auto [wallAll, cpuAllN] = parallel(cores, work);
            const auto [wallOne, cpuOneN] = parallel(1, work);
            std::printf("%s alone: %.2f ms a photo on %d threads (%.1f cores busy), %.2f ms on 1, x%.1f\n",
                        name, 1000 * wallAll / items.size(), cores, cpuAllN / wallAll,
                        1000 * wallOne / items.size(), wallOne / wallAll);
        }
        scratch->Release();
    }

    // 3. Pair tests per thread against a bare two-way knnMatch loop.
    {
        BRFindSimilarParams p;
        p.threadCount = 1;
        p.match_level = 1;
        p.time_gap = 0;
        p.dimensions = -1;
        auto* algorithm = new BRFindSimilarApproximateAlgorithm();
        auto* results = new BRFindSimilarResults();
        const auto t0 = benchstats::Clock::now();
        algorithm->compareKeypoints(p, items, nullptr, cache, results);
        const double s = benchstats::seconds(t0);
        const double pairs = double(algorithm->counters().pairs.load());
        std::vector<cv::Mat> d;
        for (VXExploreBaseItem* item : items)
            d.push_back(cache->descriptors.value(item->key()));
        const auto t1 = benchstats::Clock::now();
        int64_t bareMatches = 0, barePairs = 0;
        for (size_t i = 0; i < d.size(); ++i)
            for (size_t j = i + 1; j < d.size(); ++j) {
                if (d[i].rows < 2 || d[j].rows < 2) continue;
                cv::BFMatcher matcher(cv::NORM_HAMMING2, false);
                std::vector<std::vector<cv::DMatch>> m1, m2;
                matcher.knnMatch(d[i], d[j], m1, 2);
                matcher.knnMatch(d[j], d[i], m2, 2);
                bareMatches += int64_t(m1.size() + m2.size());
                ++barePairs;
            }
        const double bs = benchstats::seconds(t1);
        std::printf(
            "pair tests, 1 thread: engine %.0f pairs/s, bare two-way knnMatch %.0f pairs/s (x%.2f the bare "
            "time; %lld matches)\n",
            pairs / s, barePairs / bs, (s / pairs) / (bs / barePairs), (long long)bareMatches);

        // 4. Precision and recall per transformation and level: a photo of
        // a kind is found when it shares a group with its scene's original.
        auto printFinds = [&](BRFindSimilarResults* r) {
            std::map<QString, int> groupOf;
            int g = 0;
            for (BRFindSimilarResultsGroup* group : r->groups()) {
                for (const VXExploreKey& k : group->photoKeys())
                    groupOf[k.value()] = g;
                ++g;
            }
            int wrong = 0, grouped = 0;
            std::map<int, std::pair<int, int>> found; // kind -> (found, total)
            std::map<int, QString> original;
            for (const auto& [guid, photo] : byGuid)
                if (photo->kind == 0) original[photo->scene] = guid;
            for (const auto& [guid, photo] : byGuid) {
                if (!groupOf.count(guid)) continue;
                ++grouped;
                // Members of the group from another scene are false finds.
                for (const auto& [other, o] : byGuid)
                    if (other != guid && o->scene != photo->scene && groupOf.count(other) &&
                        groupOf[other] == groupOf[guid]) {
                        ++wrong;
                        break;
                    }
            }
            for (const auto& [guid, photo] : byGuid) {
                if (photo->kind == 0) continue;
                auto& f = found[photo->kind];
                ++f.second;
                const QString& o = original[photo->scene];
                if (groupOf.count(guid) && groupOf.count(o) && groupOf[guid] == groupOf[o]) ++f.first;
            }
            std::printf("precision %.0f %% (%d of %d grouped photos with no photo of another scene)",
                        grouped ? 100.0 * (grouped - wrong) / grouped : 100.0, grouped - wrong, grouped);
            for (const auto& [kind, f] : found)
                std::printf(", %s %d/%d", kKinds[kind], f.first, f.second);
            std::printf("\n");
        };
        for (int level = 1; level <= 4; ++level) {
            p.threadCount = cores;
            p.match_level = level;
            auto* r = new BRFindSimilarResults();
            algorithm->compareKeypoints(p, items, nullptr, cache, r);
            r->consolidateGroups(nullptr);
            std::printf("level %d: ", level);
            printFinds(r);
            r->Release();
        }

        // 4b. The window's default time gap (60 s) against none, at the
        // window's level 2 on every processor (medians of 5): a photo is
        // compared with its own scene's takes and those of the scenes
        // within a minute of it.
        int64_t withinGap = 0;
        for (size_t i = 0; i < photos.size(); ++i)
            for (size_t j = i + 1; j < photos.size(); ++j) {
                const int ti = photos[i].scene * kSceneSeconds + photos[i].kind;
                const int tj = photos[j].scene * kSceneSeconds + photos[j].kind;
                withinGap += std::abs(ti - tj) <= 60;
            }
        for (int gap : {0, 60}) {
            p.threadCount = cores;
            p.match_level = 2;
            p.time_gap = gap;
            std::vector<double> times;
            BRFindSimilarResults* r = nullptr;
            for (int run = 0; run < 5; ++run) {
                if (r) r->Release();
                r = new BRFindSimilarResults();
                const auto t0 = benchstats::Clock::now();
                algorithm->compareKeypoints(p, items, nullptr, cache, r);
                r->consolidateGroups(nullptr);
                times.push_back(benchstats::ms(t0));
            }
            const int64_t n = int64_t(items.size());
            std::printf(
                "time gap %d s, level 2: pair stage %.2f ms on %d threads (%lld of %lld pairs within the "
                "gap); ",
                gap, benchstats::median(times), cores, (long long)(gap ? withinGap : n * (n - 1) / 2),
                (long long)(n * (n - 1) / 2));
            printFinds(r);
            r->Release();
        }
        p.time_gap = 0;
        results->Release();
        algorithm->Release();
    }
    for (VXImageRef image : previews)
        VXImageRelease(image);
    benchsimilar::releaseAll(items);

    // 5. Wall time and peak memory at 2,000 and 10,000 photos: catalogued
    // entries whose descriptors are copies of the generated ones.
    if (scale) {
        for (int n : {2000, 10000}) {
            QList<VXQtPath> many;
            for (int i = 0; i < n; ++i)
                many.append(VXQtPath(QString("%1/many%2/p%3.jpg").arg(root).arg(n).arg(i)));
            int32_t added = 0;
            catalog->addPhotos(many, &added);
            QList<VXExploreKey> manyKeys;
            for (const VXQtPath& path : many) {
                VXExploreKey k;
                if (catalog->keyFromPath(path, &k) == kVXNoErr) manyKeys.append(k);
            }
            QList<VXExploreBaseItem*> manyItems = benchsimilar::loadAll(manyKeys);
            auto* big = new BRFindSimilarAlgorithmApproximateCache();
            // In the generated photos' order (a hash's order changes from
            // run to run, and with it what the copies find).
            QList<cv::Mat> source;
            for (const VXExploreKey& k : keys)
                if (cache->descriptors.contains(k)) source.append(cache->descriptors.value(k));
            for (int i = 0; i < manyItems.size(); ++i)
                big->descriptors.insert(manyItems[i]->key(), source[i % source.size()]);
            BRFindSimilarParams p;
            p.threadCount = cores;
            p.match_level = 1;
            p.time_gap = 0;
            p.dimensions = -1;
            const long before = benchstats::peakKiB();
            auto* algorithm = new BRFindSimilarApproximateAlgorithm();
            BRFindSimilarResults* r = nullptr;
            if (scaleWhole) {
                r = new BRFindSimilarResults();
                const auto t0 = benchstats::Clock::now();
                algorithm->compareKeypoints(p, manyItems, nullptr, big, r);
                r->consolidateGroups(nullptr);
                const double s = benchstats::seconds(t0);
                std::printf(
                    "%d photos: pair stage %.1f s on %d threads (%.2e pairs), peak RSS %.0f MiB (was %.0f)\n",
                    n, s, cores, double(algorithm->counters().pairs.load()), benchstats::peakKiB() / 1024.0,
                    before / 1024.0);
                r->Release();
            }
            // The window's default gap over a shoot of one photo every 5 s:
            // each photo meets the dozen either side of it.
            for (int i = 0; i < manyItems.size(); ++i)
                big->captureTimes.insert(manyItems[i]->key(), int64_t(1780000000000) + int64_t(i) * 5000);
            p.time_gap = 60;
            auto* gapped = new BRFindSimilarApproximateAlgorithm();
            r = new BRFindSimilarResults();
            const auto t1 = benchstats::Clock::now();
            gapped->compareKeypoints(p, manyItems, nullptr, big, r);
            r->consolidateGroups(nullptr);
            int grouped = 0;
            for (BRFindSimilarResultsGroup* g : r->groups())
                grouped += int(g->photoKeys().size());
            std::printf("%d photos, time gap 60 s (one photo every 5 s): pair stage %.3f s on %d threads; %d "
                        "groups of %d photos\n",
                        n, benchstats::seconds(t1), cores, int(r->groups().size()), grouped);
            r->Release();
            gapped->Release();
            algorithm->Release();
            big->Release();
            benchsimilar::releaseAll(manyItems);
        }
    }
    cache->Release();

    // 6. Consolidation and sort of many groups (pairs chained every tenth
    // group, so a tenth of them merge).
    for (int groups : {1000, 5000, 10000}) {
        auto* r = new BRFindSimilarResults();
        for (int g = 0; g < groups; ++g) {
            auto* group = new BRFindSimilarResultsGroup();
            group->addKey(VXExploreKey(QString("k%1").arg(g), 0, 2));
            group->addKey(VXExploreKey(QString("k%1").arg(g % 10 == 0 && g ? g - 1 : groups + g), 0, 2));
            r->appendGroup(group);
            group->Release();
        }
        int32_t merged = 0;
        const auto t0 = benchstats::Clock::now();
        r->consolidateGroups(nullptr, &merged);
        const double c = benchstats::ms(t0);
        const auto t1 = benchstats::Clock::now();
        r->sortGroups(nullptr);
        std::printf("%d groups: consolidation %.2f ms (%d merged), sort %.2f ms\n", groups, c, merged,
                    benchstats::ms(t1));
        r->Release();
    }
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
