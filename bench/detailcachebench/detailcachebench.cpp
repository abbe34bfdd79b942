// Resident memory of the detail-view document cache over a browse session:
// each step shows one photo; on a miss the loader stores a fit-size document
// and then the full-size one, as the detail view's loads complete. Every
// tenth step goes three photos back (a revisit the cache should answer).
//
//   detailcachebench [--budget-mib N] [--steps N] [--fit WxH] [--full WxH] [--full-depth 8|16]
//
// Prints the resident memory every 20 steps, then the peak against the
// budget, the hit rate and the median time of one store.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "benchstats.h"
#include "brdetailviewcache.h"
#include "vx/imaging/VXImage.h"

namespace {

double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// A document of the given size whose composite pixels are all touched.
VXDocRef makeDoc(int width, int height, int depth) {
    const VXRect bounds{0, 0, width, height};
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, 300, 300);
    VXImageRef image = nullptr;
    if (VXImageCreateWithParams2(bounds, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image) ==
        kVXNoErr) {
        VXImageFill(image, 0x80);
        VXDocSetCompositeImage(doc, image);
        VXImageRelease(image);
    }
    return doc;
}

bool parseSize(const char* text, int& w, int& h) {
    return std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int budgetMiB = 2048, steps = 200, fitW = 2160, fitH = 1440, fullW = 6000, fullH = 4000, fullDepth = 16;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--budget-mib"))
            budgetMiB = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--steps"))
            steps = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--fit"))
            parseSize(argv[i + 1], fitW, fitH);
        else if (!std::strcmp(argv[i], "--full"))
            parseSize(argv[i + 1], fullW, fullH);
        else if (!std::strcmp(argv[i], "--full-depth"))
            fullDepth = std::atoi(argv[i + 1]) == 8 ? 8 : 16;
    }
    const double fitMiB = double(fitW) * fitH * 3 / 1048576.0;
    const double fullMiB = double(fullW) * fullH * 3 * (fullDepth / 8) / 1048576.0;
    std::printf(
        "budget %d MiB; fit %dx%d 8-bit RGB (%.1f MiB, counted 300); full %dx%d %d-bit RGB (%.1f MiB, "
        "counted 500)\n",
        budgetMiB, fitW, fitH, fitMiB, fullW, fullH, fullDepth, fullMiB);

    BRDetailViewCache* cache = new BRDetailViewCache();
    cache->setCapacity(int64_t(budgetMiB) * 1048576);
    const double baseline = residentMiB();
    double peak = baseline;
    int photo = 0, hits = 0, maxEntries = 0;
    std::vector<double> storeTimes;
    std::printf("%6s %8s %8s %12s\n", "step", "photo", "entries", "resident MiB");
    for (int step = 1; step <= steps; ++step) {
        photo = step % 10 == 0 ? photo - 3 : photo + 1;
        const VXExploreKey key(QStringLiteral("photo-%1").arg(photo), VXExploreKey::kOriginCatalog, 2);
        bool full = false;
        if (cache->isFullSize(key, full) && full) {
            ++hits;
        } else {
            // The loader: a fit-size document first, then the full-size one.
            VXDocRef fit = makeDoc(fitW, fitH, 8);
            double start = benchstats::now();
            cache->insert(key, fit, false, kDownsizedComposite, step, nullptr, false, true);
            storeTimes.push_back(benchstats::now() - start);
            VXDocRelease(fit);
            VXDocRef whole = makeDoc(fullW, fullH, fullDepth);
            start = benchstats::now();
            cache->store(key, whole, false, step, nullptr, true);
            storeTimes.push_back(benchstats::now() - start);
            VXDocRelease(whole);
        }
        const double rss = residentMiB();
        peak = std::max(peak, rss);
        maxEntries = std::max(maxEntries, int(cache->count()));
        if (step % 20 == 0) std::printf("%6d %8d %8d %12.0f\n", step, photo, int(cache->count()), rss);
    }
    const double beforeClear = residentMiB();
    cache->reduce();
    const double afterClear = residentMiB();
    std::printf(
        "baseline %.0f MiB, peak %.0f MiB (+%.0f over baseline, %.0f%% of the budget), at most %d entries\n",
        baseline, peak, peak - baseline, 100.0 * (peak - baseline) / budgetMiB, maxEntries);
    std::printf("hits %d of %d steps; median store %.3f ms; clear pass: %.0f -> %.0f MiB\n", hits, steps,
                benchstats::median(storeTimes) * 1000, beforeClear, afterClear);
    cache->Release();
    return 0;
}
