// Find similar over real photographs and their copies (printed, never a
// pass or fail):
//  - the set: the real photos of tests/fixtures cut into unrelated
//    pictures, and of each its exact copy, resizes from 25 to 100 %,
//    re-encodes from quality 50 to 95, light edits, small crops, resized
//    re-encodes and halved edits (about 1,000 JPEGs in all);
//  - the appearance search as the window runs it (match level 2, the
//    dimension rule "same aspect ratio", no time or place test) on every
//    processor: precision and recall of the copy pairs (two photos of one
//    source are a copy pair; a pair counts as found when both share a
//    group) and the wall time, beside a perceptual-hash baseline written
//    here (the same reduced decode as the analysis, and one to 64 pixels;
//    a 64-bit difference hash, every pair within 10 bits joined) on the
//    same photos and processors;
//  - the same search with the key points alone (the signature left out)
//    and with the signature alone, to show what each part finds;
//  - the whole search and its analysis stage at 1, 4 and all threads;
//  - per kind of copy, the copies found with their original.
//
//   similarphotosbench [--runs 3] [--profile N]
//
// With --profile N only N whole searches on every processor run after the
// set is made (nothing printed but their times), for a profiler's record.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThreadPool>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>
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
#include "similar_real_photos.h"
#include "vx/core/VXProcess.h"
#include "vx/effects/VXMatFromImage.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

struct Photo {
    QString path;
    int source;
    std::string kind; // the variant's name
};

std::vector<Photo> makePhotos(const QString& root) {
    std::vector<Photo> photos;
    const std::vector<scalora_test::RealSimilarSource> sources = scalora_test::realSimilarSources();
    const std::vector<scalora_test::RealSimilarVariant> variants = scalora_test::realSimilarVariants();
    for (size_t s = 0; s < sources.size(); ++s) {
        QString original;
        for (const scalora_test::RealSimilarVariant& v : variants) {
            const std::string kind = scalora_test::realSimilarVariantName(v);
            const QString path =
                QString("%1/%2_%3.jpg")
                    .arg(root, QString::fromStdString(sources[s].name), QString::fromStdString(kind));
            if (v.kind == scalora_test::RealSimilarVariant::kCopy) {
                QFile::copy(original, path);
            } else {
                const cv::Mat px = scalora_test::realSimilarVariantPixels(sources[s].pixels, v, s + 1);
                benchsimilar::writePhoto(path, px, v.quality);
                if (v.kind == scalora_test::RealSimilarVariant::kOriginal) original = path;
            }
            photos.push_back({path, int(s), kind});
        }
    }
    return photos;
}

// The group of each photo (index into the set), -1 for none.
using Grouping = std::vector<int>;

struct Score {
    int64_t truePairs = 0; // copy pairs in the set
    int64_t found = 0;     // copy pairs sharing a group
    int64_t wrong = 0;     // pairs of unrelated photos sharing a group
    double precision() const { return found + wrong ? 100.0 * found / double(found + wrong) : 100.0; }
    double recall() const { return truePairs ? 100.0 * found / double(truePairs) : 100.0; }
};

Score score(const std::vector<Photo>& photos, const Grouping& groups) {
    Score s;
    for (size_t i = 0; i < photos.size(); ++i)
        for (size_t j = i + 1; j < photos.size(); ++j) {
            const bool copies = photos[i].source == photos[j].source;
            const bool together = groups[i] >= 0 && groups[i] == groups[j];
            s.truePairs += copies;
            s.found += copies && together;
            s.wrong += !copies && together;
        }
    return s;
}

Grouping groupingOf(BRFindSimilarResults* results, const std::map<QString, int>& indexOfKey, size_t count) {
    Grouping g(count, -1);
    int n = 0;
    for (BRFindSimilarResultsGroup* group : results->groups()) {
        for (const VXExploreKey& k : group->photoKeys()) {
            auto it = indexOfKey.find(k.value());
            if (it != indexOfKey.end()) g[size_t(it->second)] = n;
        }
        ++n;
    }
    return g;
}

BRFindSimilarParams windowParams(const QList<VXExploreKey>& keys, int threads) {
    BRFindSimilarParams p;
    p.algorithm = BRFindSimilarParams::kSimilarAppearance;
    p.match_level = 2;
    p.time_gap = 0;
    p.gps_distance = 0;
    p.dimensions = 2;
    p.source_type = BRFindSimilarParams::kSourcePhotos;
    p.photos = keys;
    p.threadCount = threads;
    return p;
}

// --- The baseline: a difference hash of the same reduced decode, every pair
// within kBaselineBits joined (union-find), on a pool of `threads`.
constexpr int kBaselineBits = 10;

int findRoot(std::vector<int>& parent, int i) {
    while (parent[size_t(i)] != i) {
        parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        i = parent[size_t(i)];
    }
    return i;
}

Grouping baseline(const std::vector<Photo>& photos, int threads, int decodeSide) {
    std::vector<uint64_t> hashes(photos.size(), 0);
    std::vector<char> valid(photos.size(), 0);
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    const size_t chunk = 8;
    for (size_t first = 0; first < photos.size(); first += chunk)
        pool.start([&, first] {
            for (size_t i = first; i < std::min(photos.size(), first + chunk); ++i) {
                VXImageOwner decoded;
                VXColorProfileOwner profile;
                VXImageFormatThumbInfo info;
                if (VXImageFormatDecodeForThumbnail(QFile::encodeName(photos[i].path).constData(), decodeSide,
                                                    kVXThumbDecodeAccurate, 1, decoded.out(), profile.out(),
                                                    &info))
                    continue;
                cv::Mat m, grey, small;
                if (VXImageGetDepth(decoded.get()) != 8 || MatFromImage(decoded.get(), &m, 1.0, -1)) continue;
                if (m.channels() >= 3)
                    cv::cvtColor(m, grey, m.channels() == 3 ? cv::COLOR_RGB2GRAY : cv::COLOR_RGBA2GRAY);
                else
                    grey = m;
                cv::resize(grey, small, cv::Size(9, 8), 0, 0, cv::INTER_AREA);
                uint64_t h = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        if (small.at<uint8_t>(y, x + 1) > small.at<uint8_t>(y, x))
                            h |= uint64_t(1) << (y * 8 + x);
                hashes[i] = h;
                valid[i] = 1;
            }
        });
    pool.waitForDone();
    std::vector<int> parent(photos.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (size_t i = 0; i < photos.size(); ++i)
        for (size_t j = i + 1; j < photos.size(); ++j)
            if (valid[i] && valid[j] && __builtin_popcountll(hashes[i] ^ hashes[j]) <= kBaselineBits)
                parent[size_t(findRoot(parent, int(i)))] = findRoot(parent, int(j));
    std::map<int, int> size;
    for (size_t i = 0; i < photos.size(); ++i)
        ++size[findRoot(parent, int(i))];
    Grouping g(photos.size(), -1);
    for (size_t i = 0; i < photos.size(); ++i) {
        const int root = findRoot(parent, int(i));
        if (size[root] > 1) g[i] = root;
    }
    return g;
}

// One whole search with a new cache: wall seconds; the grouping in *out.
double search(const BRFindSimilarParams& p, const std::map<QString, int>& indexOfKey, size_t count,
              Grouping* out, double* analysisSeconds = nullptr) {
    auto* algorithm = new BRFindSimilarApproximateAlgorithm();
    BRFindSimilarAlgorithmCache* cache = nullptr;
    BRFindSimilarResults* results = nullptr;
    const auto t0 = benchstats::Clock::now();
    algorithm->run(p, nullptr, &results, &cache);
    const double s = benchstats::seconds(t0);
    if (out && results) *out = groupingOf(results, indexOfKey, count);
    if (analysisSeconds) {
        // The analysis alone, again on a new cache.
        QList<VXExploreBaseItem*> items = benchsimilar::loadAll(p.photos);
        auto* fresh = new BRFindSimilarAlgorithmApproximateCache();
        const auto t1 = benchstats::Clock::now();
        algorithm->computeKeypoints(p, items, fresh, nullptr);
        *analysisSeconds = benchstats::seconds(t1);
        fresh->Release();
        benchsimilar::releaseAll(items);
    }
    if (results) results->Release();
    if (cache) cache->Release();
    algorithm->Release();
    return s;
}

// The pair stage and grouping over a filled cache, with its signatures or
// key points taken away to show what the other part finds.
Grouping compareWith(const BRFindSimilarParams& p, BRFindSimilarAlgorithmApproximateCache* cache,
                     const std::map<QString, int>& indexOfKey, size_t count) {
    QList<VXExploreBaseItem*> items = benchsimilar::loadAll(p.photos);
    auto* algorithm = new BRFindSimilarApproximateAlgorithm();
    auto* results = new BRFindSimilarResults();
    algorithm->compareKeypoints(p, items, nullptr, cache, results);
    results->consolidateGroups(nullptr);
    Grouping g = groupingOf(results, indexOfKey, count);
    results->Release();
    algorithm->Release();
    benchsimilar::releaseAll(items);
    return g;
}

void printScore(const char* what, const Score& s, double seconds) {
    std::printf(
        "%-44s precision %6.2f %% recall %6.2f %% (%lld of %lld copy pairs, %lld unrelated pairs grouped)",
        what, s.precision(), s.recall(), (long long)s.found, (long long)s.truePairs, (long long)s.wrong);
    if (seconds > 0) std::printf(", %.3f s", seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = std::max(1, benchstats::argValue(argc, argv, "--runs", 3));
    const int cores = VXProcessGetNumProcessors();
    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.filePath("store"));
    if (!catalog) {
        std::fprintf(stderr, "%s: the catalog does not open\n", argv[0]);
        return 1;
    }

    const QString root = dir.filePath("photos");
    QDir().mkpath(root);
    const std::vector<Photo> photos = makePhotos(root);
    if (photos.empty()) {
        std::fprintf(stderr, "similarphotosbench: no fixture photos (is SCALORA_SOURCE_DIR set?)\n");
        return 1;
    }
    const int sources = photos.back().source + 1;
    QList<VXQtPath> paths;
    for (const Photo& p : photos)
        paths.append(VXQtPath(p.path));
    std::map<QString, int> indexOfKey;
    const QList<VXExploreKey> keys = benchsimilar::cataloguePhotos(
        catalog, paths, [&](size_t i, VXExploreBaseItem* item) { indexOfKey[item->key().value()] = int(i); });
    if (const int profile = benchstats::argValue(argc, argv, "--profile", 0); profile > 0) {
        for (int r = 0; r < profile; ++r) {
            const double c0 = benchstats::processCpuSeconds();
            const double s = search(windowParams(keys, benchstats::argValue(argc, argv, "--threads", cores)),
                                    indexOfKey, photos.size(), nullptr);
            std::printf("search %d: %.3f s, %.3f s of processor time\n", r + 1, s,
                        benchstats::processCpuSeconds() - c0);
        }
        catalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        return 0;
    }
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("similarphotosbench: %zu photos (%d unrelated pictures from the fixtures' real photos, %zu "
                "copies of each), %d processors, load average %.1f\n",
                photos.size(), sources, photos.size() / size_t(sources), cores, load[0]);

    // 1. The search against the baseline on every processor (medians).
    Grouping ours, theirs, theirsSmall;
    std::vector<double> oursTimes, theirsTimes, smallTimes, oursCpu, theirsCpu;
    for (int r = 0; r < runs; ++r) {
        double c0 = benchstats::processCpuSeconds();
        auto t0 = benchstats::Clock::now();
        theirs = baseline(photos, cores, 160);
        theirsTimes.push_back(benchstats::seconds(t0));
        theirsCpu.push_back(benchstats::processCpuSeconds() - c0);
        c0 = benchstats::processCpuSeconds();
        oursTimes.push_back(search(windowParams(keys, cores), indexOfKey, photos.size(), &ours));
        oursCpu.push_back(benchstats::processCpuSeconds() - c0);
        t0 = benchstats::Clock::now();
        theirsSmall = baseline(photos, cores, 64);
        smallTimes.push_back(benchstats::seconds(t0));
    }
    const double oursTime = benchstats::median(oursTimes), theirsTime = benchstats::median(theirsTimes),
                 smallTime = benchstats::median(smallTimes);
    printScore("find similar (level 2, same aspect ratio):", score(photos, ours), oursTime);
    printScore("baseline difference hash, same decode:", score(photos, theirs), theirsTime);
    printScore("baseline, decoded to 64 pixels:", score(photos, theirsSmall), smallTime);
    const double cpuOurs = benchstats::median(oursCpu), cpuTheirs = benchstats::median(theirsCpu);
    std::printf(
        "time: x%.2f the baseline's on %d threads (x%.2f the one decoded smaller); processor time %.3f s "
        "against %.3f s (x%.2f)\n",
        oursTime / theirsTime, cores, oursTime / smallTime, cpuOurs, cpuTheirs, cpuOurs / cpuTheirs);

    // 2. What each part finds: the key points alone, the signature alone.
    {
        auto* algorithm = new BRFindSimilarApproximateAlgorithm();
        BRFindSimilarAlgorithmCache* cache = nullptr;
        BRFindSimilarResults* results = nullptr;
        algorithm->run(windowParams(keys, cores), nullptr, &results, &cache);
        results->Release();
        algorithm->Release();
        auto* approximate = static_cast<BRFindSimilarAlgorithmApproximateCache*>(cache);
        const QHash<VXExploreKey, BRFindSimilarSignature> signatures = approximate->signatures;
        const QHash<VXExploreKey, cv::Mat> descriptors = approximate->descriptors;
        approximate->signatures.clear();
        printScore(
            "key points alone (level 2):",
            score(photos, compareWith(windowParams(keys, cores), approximate, indexOfKey, photos.size())), 0);
        BRFindSimilarParams level1 = windowParams(keys, cores);
        level1.match_level = 1;
        printScore("key points alone (level 1):",
                   score(photos, compareWith(level1, approximate, indexOfKey, photos.size())), 0);
        approximate->signatures = signatures;
        approximate->descriptors.clear();
        const Grouping signatureOnly =
            compareWith(windowParams(keys, cores), approximate, indexOfKey, photos.size());
        printScore("signature alone:", score(photos, signatureOnly), 0);
        approximate->descriptors = descriptors;

        // The distances the signature's bounds stand on: per kind of copy the
        // most bits and changed cells against its original, and the fewest
        // of unrelated pairs (cells where the hashes are near).
        std::vector<BRFindSimilarSignature> byIndex(photos.size());
        for (auto it = signatures.cbegin(); it != signatures.cend(); ++it)
            byIndex[size_t(indexOfKey[it.key().value()])] = it.value();
        std::map<std::string, std::array<int, 3>> copyMost;
        int otherBits = 64, otherCells = 256, otherScattered = 256;
        for (size_t i = 0; i < photos.size(); ++i)
            for (size_t j = i + 1; j < photos.size(); ++j) {
                if (!byIndex[i].valid || !byIndex[j].valid) continue;
                const bool copies = photos[i].source == photos[j].source;
                if (copies && photos[i].kind != "original") continue;
                int cells = 0, scattered = 0;
                const int bits = BRFindSimilarSignatureDistance(byIndex[i], byIndex[j], &cells, &scattered);
                if (copies) {
                    auto& m = copyMost[photos[j].kind];
                    m[0] = std::max(m[0], bits);
                    m[1] = std::max(m[1], cells);
                    m[2] = std::max(m[2], scattered);
                } else {
                    otherBits = std::min(otherBits, bits);
                    if (bits <= 28) otherCells = std::min(otherCells, cells);
                    if (bits <= 28 && cells <= 32) otherScattered = std::min(otherScattered, scattered);
                }
            }
        // The photos whose key points some pair of two pictures needs: their
        // signatures near without matching (the key points decide those).
        // Computing key points for these alone would spare the rest.
        std::vector<char> needsPoints(photos.size(), 0);
        for (size_t i = 0; i < photos.size(); ++i)
            for (size_t j = i + 1; j < photos.size(); ++j)
                if (photos[i].source != photos[j].source &&
                    BRFindSimilarSignaturesNear(byIndex[i], byIndex[j]) &&
                    !BRFindSimilarSignaturesMatch(byIndex[i], byIndex[j]))
                    needsPoints[i] = needsPoints[j] = 1;
        std::printf("photos whose key points a pair of two pictures needs: %d of %zu\n",
                    int(std::count(needsPoints.begin(), needsPoints.end(), 1)), photos.size());
        std::printf("signature against the original, most hash bits / changed cells of 256 / scattered:");
        for (const auto& [kind, m] : copyMost)
            std::printf(" %s %d/%d/%d", kind.c_str(), m[0], m[1], m[2]);
        std::printf(
            "\nunrelated pairs: at least %d hash bits; at least %d changed cells where within 28 bits; at "
            "least %d scattered where those are 32 or fewer\n",
            otherBits, otherCells, otherScattered);
        // Per kind: the copies in their original's group.
        std::map<std::string, std::pair<int, int>> kinds;
        std::vector<int> originalOf(size_t(sources), -1);
        for (size_t i = 0; i < photos.size(); ++i)
            if (photos[i].kind == "original") originalOf[size_t(photos[i].source)] = int(i);
        for (size_t i = 0; i < photos.size(); ++i) {
            const int o = originalOf[size_t(photos[i].source)];
            if (int(i) == o) continue;
            auto& k = kinds[photos[i].kind];
            ++k.second;
            k.first += ours[i] >= 0 && ours[i] == ours[size_t(o)];
        }
        std::printf("with their original:");
        for (const auto& [kind, k] : kinds)
            if (k.first < k.second) std::printf(" %s %d/%d", kind.c_str(), k.first, k.second);
        std::printf(" (every other kind all %d)\n", sources);
        cache->Release();
    }

    // 3. Where one photo's analysis goes, on one thread: the reduced decode
    // (the file's decode as the analysis does it, the JPEG's own pixels,
    // then its turn upright and fit; beside it the decode with the look for
    // an embedded preview that the grid's thumbnails make), the key points,
    // the signature. Over every photo.
    {
        double decode = 0, points = 0, signature = 0, fileDecode = 0, lookDecode = 0;
        // Of every analysis image's pixels, descriptors and signature
        // (FNV-1a), so that a faster decode, fit, key point search or
        // signature can show it gives the same.
        uint64_t pixelHash = 0xcbf29ce484222325ull, signatureHash = 0xcbf29ce484222325ull,
                 pointsHash = 0xcbf29ce484222325ull;
        const size_t n = photos.size();
        for (size_t i = 0; i < n; ++i) {
            for (int mode : {kVXThumbDecodeEmbeddedIfCovers, kVXThumbDecodeEmbeddedIfRaw}) {
                const auto t = benchstats::Clock::now();
                VXImageOwner decoded;
                VXColorProfileOwner profile;
                VXImageFormatThumbInfo info;
                VXImageFormatDecodeForThumbnail(QFile::encodeName(photos[i].path).constData(), 160, mode, 1,
                                                decoded.out(), profile.out(), &info);
                (mode == kVXThumbDecodeEmbeddedIfRaw ? fileDecode : lookDecode) += benchstats::seconds(t);
            }
            auto t0 = benchstats::Clock::now();
            VXImageOwner image;
            BRFindSimilarDecodedAnalysisImage(VXQtPath(photos[i].path), image.out());
            decode += benchstats::seconds(t0);
            if (!image) continue;
            cv::Mat m;
            MatFromImage(image.get(), &m, 1.0, -1);
            for (int y = 0; y < m.rows; ++y)
                for (size_t b = 0; b < size_t(m.cols) * m.elemSize(); ++b)
                    pixelHash = (pixelHash ^ m.ptr<uint8_t>(y)[b]) * 0x100000001b3ull;
            t0 = benchstats::Clock::now();
            cv::Mat d;
            BRFindSimilarComputeDescriptors(m, 8, QString(), &d);
            points += benchstats::seconds(t0);
            for (int r = 0; r < d.rows; ++r)
                for (int b = 0; b < d.cols; ++b)
                    pointsHash = (pointsHash ^ d.at<uint8_t>(r, b)) * 0x100000001b3ull;
            pointsHash = (pointsHash ^ uint64_t(d.rows)) * 0x100000001b3ull;
            t0 = benchstats::Clock::now();
            BRFindSimilarSignature sig;
            BRFindSimilarComputeSignature(m, &sig);
            signature += benchstats::seconds(t0);
            for (int b = 0; b < 64; ++b)
                signatureHash = (signatureHash ^ ((sig.structure >> b) & 1u)) * 0x100000001b3ull;
            for (const auto& frame : sig.cells)
                for (uint8_t cell : frame)
                    signatureHash = (signatureHash ^ cell) * 0x100000001b3ull;
        }
        std::printf(
            "one photo on 1 thread: reduced decode %.3f ms (the file %.3f ms, %.3f with a look for an "
            "embedded preview; turned and fitted %.3f ms), key points %.3f ms, signature %.3f ms\n",
            1000 * decode / n, 1000 * fileDecode / n, 1000 * lookDecode / n, 1000 * (decode - fileDecode) / n,
            1000 * points / n, 1000 * signature / n);
        std::printf("the analysis images' pixels: hash %016llx; their key points' descriptors: hash %016llx; "
                    "their signatures: hash %016llx\n",
                    static_cast<unsigned long long>(pixelHash), static_cast<unsigned long long>(pointsHash),
                    static_cast<unsigned long long>(signatureHash));
    }

    // 3b. The search's stages on every processor, each on its own (a new
    // cache): wall and processor time of the catalog read, the analysis,
    // the pair stage and the grouping (consolidation and sort).
    {
        const BRFindSimilarParams p = windowParams(keys, cores);
        std::vector<double> wall[4], cpu[4];
        for (int r = 0; r < runs; ++r) {
            auto* algorithm = new BRFindSimilarApproximateAlgorithm();
            auto* cache = new BRFindSimilarAlgorithmApproximateCache();
            auto* results = new BRFindSimilarResults();
            QList<VXExploreBaseItem*> items;
            auto stage = [&](int i, const std::function<void()>& work) {
                const double c0 = benchstats::processCpuSeconds();
                const auto t0 = benchstats::Clock::now();
                work();
                wall[i].push_back(benchstats::seconds(t0));
                cpu[i].push_back(benchstats::processCpuSeconds() - c0);
            };
            stage(0, [&] { BRFindSimilarAlgorithm::loadPhotos(p, nullptr, &items); });
            stage(1, [&] { algorithm->computeKeypoints(p, items, cache, nullptr); });
            stage(2, [&] { algorithm->compareKeypoints(p, items, nullptr, cache, results); });
            stage(3, [&] {
                results->consolidateGroups(nullptr);
                results->sortGroups(nullptr);
            });
            benchsimilar::releaseAll(items);
            results->Release();
            cache->Release();
            algorithm->Release();
        }
        const char* names[4] = {"catalog read", "analysis", "pair stage", "grouping"};
        std::printf("stages on %d threads (wall / processor ms):", cores);
        for (int i = 0; i < 4; ++i)
            std::printf("%s %s %.1f / %.1f", i ? "," : "", names[i], 1000 * benchstats::median(wall[i]),
                        1000 * benchstats::median(cpu[i]));
        std::printf("\n");
    }

    // 4. The whole search and the analysis alone at 1, 4 and all threads.
    double one = 0, oneAnalysis = 0;
    for (int threads : {1, 4, cores}) {
        std::vector<double> whole, analysis, busy;
        for (int r = 0; r < runs; ++r) {
            double a = 0;
            const double c0 = benchstats::processCpuSeconds();
            const auto t0 = benchstats::Clock::now();
            whole.push_back(search(windowParams(keys, threads), indexOfKey, photos.size(), nullptr, &a));
            busy.push_back((benchstats::processCpuSeconds() - c0) / benchstats::seconds(t0));
            analysis.push_back(a);
        }
        const double w = benchstats::median(whole), a = benchstats::median(analysis);
        if (threads == 1) {
            one = w;
            oneAnalysis = a;
        }
        getloadavg(load, 1);
        std::printf(
            "%2d threads: search %.3f s (x%.1f), analysis %.3f s (x%.1f, %.2f ms a photo), %.1f cores busy "
            "over both; load %.1f\n",
            threads, w, one / w, a, oneAnalysis / a, 1000 * a / photos.size(), benchstats::median(busy),
            load[0]);
    }
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
