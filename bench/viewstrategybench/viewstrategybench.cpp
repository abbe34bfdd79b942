// View strategy benchmark: a catalog of N photos (default 100,000) in one
// folder, and a smart album that finds all of them. Opening the folder and
// the smart album through the preview opener and their strategies (the
// strategy's open, its search node, the grid's search) is timed against the
// catalog's bare search of the same set; then M change messages (default
// 10,000: photos added, changed and removed, folder and album updates) are
// passed through every strategy with a 1,000-photo folder shown.
//
//   viewstrategybench [--photos N] [--changes M] [--runs R]

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brteststrategycontroller.h"
#include "brviewstrategycloud.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"

namespace {

void quiet(std::string_view, void*) {}

double bareSearch(VXExploreService* catalog, VXExploreSearchNode* node, int* count) {
    const double start = benchstats::now();
    VXExploreResultView* view = nullptr;
    catalog->searchAdvancedSync(node, VXExploreSortParams(), &view);
    const double ms = (benchstats::now() - start) * 1000.0;
    *count = view ? view->count() : 0;
    if (view) view->Release();
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 100000);
    const int changes = benchstats::argValue(args, "--changes", 10000);
    const int runs = benchstats::argValue(args, "--runs", 5);
    VXLogSetSink(quiet, nullptr);

    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) return 1;

    // The photos need not exist: the catalog keeps offline photos.
    QList<VXQtPath> paths;
    paths.reserve(photos + 1000);
    for (int i = 0; i < photos; ++i)
        paths.append(VXQtPath(QStringLiteral("/bench/big/IMG_%1.jpg").arg(i, 6, 10, QChar('0'))));
    for (int i = 0; i < 1000; ++i)
        paths.append(VXQtPath(QStringLiteral("/bench/small/IMG_%1.jpg").arg(i, 4, 10, QChar('0'))));
    int added = 0;
    const double buildStart = benchstats::now();
    if (catalog->addPhotos(paths, &added) != kVXNoErr) return 1;
    std::printf("catalog: %d photos added in %.0f ms\n", added, (benchstats::now() - buildStart) * 1000.0);
    VXExploreKey big, small, smart;
    catalog->keyFromPath(VXQtPath("/bench/big", true), &big);
    catalog->keyFromPath(VXQtPath("/bench/small", true), &small);
    VXExploreSearchNode* all = new VXExploreSearchNode();
    all->leftParams().addName("IMG_", kVXExploreMatchContains);
    all->setParent(big);
    catalog->createSmartAlbum("All", VXExploreKey(), all, &smart);
    catalog->flushMessages();

    // Every strategy the browse controller has, the cloud-sync views too.
    registerNimbrelViewStrategies();
    BRTestStrategyController controller;
    struct Case {
        const char* name;
        VXExploreKey key;
        VXExploreSearchNode* bare;
    };
    VXExploreSearchNode* folderNode = new VXExploreSearchNode();
    folderNode->setParent(big);
    const std::vector<Case> cases = {{"folder", big, folderNode}, {"smart album", smart, all}};
    for (const Case& c : cases) {
        std::vector<double> opened, bare;
        int shown = 0, found = 0;
        for (int r = 0; r < runs; ++r) {
            // Away first, so each run opens anew.
            controller.preview()->openContainer(small, true, false);
            const double start = benchstats::now();
            controller.preview()->openContainer(c.key, true, false);
            opened.push_back((benchstats::now() - start) * 1000.0);
            shown = controller.gridKeys().size();
            bare.push_back(bareSearch(catalog, c.bare, &found));
        }
        const double o = benchstats::median(opened), b = benchstats::median(bare);
        std::printf("open %-12s %6d shown in %8.1f ms; bare search %6d in %8.1f ms; ratio %.2f\n", c.name,
                    shown, o, found, b, b > 0 ? o / b : 0.0);
    }

    // Change messages through every strategy, a small folder shown.
    controller.preview()->openContainer(small, true, false);
    QList<VXExploreKey> keys;
    catalog->photosInFolder(small, &keys);
    std::vector<VXExploreServiceChange> records;
    records.reserve(changes);
    for (int i = 0; i < changes; ++i) {
        VXExploreServiceChange r;
        const int kind = i % 4;
        r.type = kind == 0   ? kVXExploreChangeAdded
                 : kind == 3 ? kVXExploreChangeRemoved
                             : kVXExploreChangeUpdated;
        r.kind = kind == 2 ? kVXExploreItemFolder : kVXExploreItemPhoto;
        r.key = kind == 2 ? small : keys.value(i % qMax(1, keys.size()));
        r.guid = r.key.value();
        r.parent = small;
        r.flags = kind == 2 ? kVXExploreFlagFolderState : kVXExploreFlagMetadata;
        records.push_back(r);
    }
    const double start = benchstats::now();
    for (const VXExploreServiceChange& r : records)
        controller.dispatch({r});
    const double ms = (benchstats::now() - start) * 1000.0;
    std::printf("changes: %d messages through every strategy in %.1f ms (%.1f us each)\n", changes, ms,
                changes ? ms * 1000.0 / changes : 0.0);
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());

    folderNode->Release();
    all->Release();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
