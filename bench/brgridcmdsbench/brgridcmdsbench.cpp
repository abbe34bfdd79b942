// The browse grid's commands on large folders, through the grid controller
// in an offscreen view under a small owner that re-sorts the way the browse
// controller does:
//  - sorting a folder of N photos (default 100,000) by name and by capture
//    date with the sort command (the capture-date sort first brings the
//    folder's catalog entries up to date against the disk, as it does in
//    the application); the files are hard links of a few small JPEGs, made
//    after the catalog knew them, with generated capture dates;
//  - a drag of 500 photos in a folder of M photos (default 10,000) through
//    the grid-order undo command: the first drop (which stores the order
//    the user saw), a second drop, and an undo, each with the re-sort.
//
//   brgridcmdsbench [photos=100000] [reorderFolder=10000] [runs=3]
//
// Prints medians in milliseconds and the peak resident size.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUndoStack>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brsetitemgridorderundocmd.h"
#include "brsortcmd.h"
#include "brviewlocation.h"
#include "brplaingridowner.h"
#include "ibrcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

class BenchOwner : public BRPlainGridOwner {
public:
    BRModelAdaptor* model = nullptr;
    BRGridController* grid = nullptr;
    BRViewLocation* location = new BRViewLocation();
    ~BenchOwner() override { location->Release(); }
    BRGridController* gridController() override { return grid; }
    void setSortParams(const VXExploreSortParams& params) override { model->setSortParams(params); }
    BRModelAdaptor* browserModel() override { return model; }
    BRViewLocation* viewLocation() override { return location; }
    void resort(int32_t) override {
        VXExploreSortParams params = model->sortParams();
        params.setParentViewKey(location->key());
        BRSortCmd(grid).sort(params, false);
    }
};

void quiet(std::string_view, void*) {}

// Catalogues `count` photos of a folder that is not on disk yet (fast: no
// file is read), gives them scrambled capture dates, then puts the files on
// disk as hard links of one JPEG.
bool buildFolder(const QString& store, const QString& folder, int count) {
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    VXResult err = catalog->open(VXQtPath(store, true), &upgrade);
    if (!err) {
        QList<VXQtPath> paths;
        paths.reserve(count);
        for (int i = 0; i < count; ++i)
            paths.append(VXQtPath(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QChar('0'))));
        int32_t added = 0;
        err = catalog->addPhotos(paths, &added);
    }
    catalog->shutdown();
    catalog->Release();
    if (err) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open((store + "/ExploreService.db").toUtf8().constData(), &db) != SQLITE_OK) return false;
    const char* sql = R"SQL(
BEGIN;
INSERT OR REPLACE INTO metadata(item_guid, capture_date)
SELECT guid, strftime('%Y-%m-%dT%H:%M:%fZ', '2020-01-01', '+' || ((id * 3607) % 94608000) || ' seconds')
FROM items WHERE type = 2;
UPDATE items SET processing_state = 1 WHERE type = 2;
COMMIT;
)SQL";
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) return false;
    QDir().mkpath(folder);
    // Several sources: a file system limits the links of one file.
    constexpr int kSources = 16;
    QStringList sources;
    for (int s = 0; s < kSources; ++s) {
        sources.append(QStringLiteral("%1.source%2.jpg").arg(folder).arg(s));
        if (!benchphoto::writeJpeg(sources.last(), 64, 48)) return false;
    }
    return benchcatalog::linkPhotos(sources, folder, count, 6);
}

struct Grid {
    explicit Grid(VXExploreService* catalog) {
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        model = std::make_unique<BRModelAdaptor>(catalog, svc);
        model->setIsBrowser(true);
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(1024, 768);
        owner.model = model.get();
        grid = std::make_unique<BRGridController>(&owner, 0, view.get(), model.get(), nullptr);
        owner.grid = grid.get();
        grid->initController(false);
        view->show();
    }
    ~Grid() {
        grid.reset();
        view.reset();
        model->shutdown();
        model.reset();
        svc->shutdown();
        svc->Release();
    }
    bool open(const VXExploreKey& folder) {
        owner.location->setKey(folder);
        model->setSortParams(VXExploreSortParams(VXExploreSortParams::kSortFileName, true));
        return grid->openContainer(folder) == kVXNoErr;
    }
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<BRModelAdaptor> model;
    std::unique_ptr<TessolGraphicsView> view;
    BenchOwner owner;
    std::unique_ptr<BRGridController> grid;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    const int reorderFolder = argc > 2 ? std::max(1000, atoi(argv[2])) : 10000;
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    VXLogSetSink(quiet, nullptr);

    QTemporaryDir dir;
    const QString store = dir.path() + "/store";
    const QString big = dir.path() + "/big";
    const QString small = dir.path() + "/small";
    QDir().mkpath(store);
    double start = benchstats::now();
    if (!buildFolder(store, big, photos) || !buildFolder(store, small, reorderFolder)) {
        std::fprintf(stderr, "cannot build the folders\n");
        return 1;
    }
    std::printf("folders built: %d + %d photos in %.1f s\n", photos, reorderFolder,
                benchstats::now() - start);

    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(store, true)));
    bool upgrade = false;
    if (VXExploreService::initialize(nullptr, params, false, &upgrade) != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    VXExploreKey bigKey, smallKey;
    catalog->keyFromPath(VXQtPath(big, true), &bigKey);
    catalog->keyFromPath(VXQtPath(small, true), &smallKey);
    {
        Grid g(catalog);
        start = benchstats::now();
        if (!g.open(bigKey)) return 1;
        std::printf("open %d photos: %.0f ms (%d cells)\n", photos, (benchstats::now() - start) * 1000,
                    g.grid->gridKeysCount());
        std::vector<double> byName, byDate;
        for (int r = 0; r < runs; ++r) {
            VXExploreSortParams date(VXExploreSortParams::kSortDateCaptured, r % 2 == 0);
            date.setParentViewKey(bigKey);
            double t = benchstats::now();
            BRSortCmd dateCmd(g.grid.get());
            dateCmd.sort(date, false);
            byDate.push_back((benchstats::now() - t) * 1000);
            if (!dateCmd.sorted())
                std::fprintf(stderr, "capture-date sort skipped (%d)\n", dateCmd.catalogResult());
            VXExploreSortParams name(VXExploreSortParams::kSortFileName, r % 2 != 0);
            name.setParentViewKey(bigKey);
            t = benchstats::now();
            BRSortCmd(g.grid.get()).sort(name, false);
            byName.push_back((benchstats::now() - t) * 1000);
        }
        const double sync =
            benchstats::medianTime(runs, [&] { catalog->catalogFolderSync(VXQtPath(big, true), false); });
        std::printf("sort %d keys by name: %.0f ms median of %d\n", photos, benchstats::median(byName), runs);
        std::printf("the folder's catalog update alone: %.0f ms median of %d\n", sync * 1000, runs);
        std::printf("sort %d keys by capture date (with the folder's catalog update): %.0f ms median of %d\n",
                    photos, benchstats::median(byDate), runs);
    }
    {
        std::vector<double> first, second, undo;
        for (int r = 0; r < runs; ++r) {
            Grid g(catalog);
            if (!g.open(smallKey)) return 1;
            // Back to no stored order, so every run starts as the user found it.
            VXExploreBaseItem* item = nullptr;
            catalog->readCopy(smallKey, 0, &item);
            item->clearChildrenOrder();
            catalog->update(item, 0, QString());
            item->Release();
            QUndoStack stack;
            const QList<VXExploreKey> keys = g.grid->sortedKeys();
            auto drag = [&](int from, int to, bool switchSort) {
                const QList<VXExploreKey> moved = keys.mid(from, 500);
                auto* command = new BRSetItemGridOrderUndoCmd(&g.owner, g.grid.get(), smallKey, keys[to],
                                                              false, moved, switchSort, false);
                const double t = benchstats::now();
                if (command->prepare() != kVXNoErr) return -1.0;
                if (switchSort) {
                    VXExploreSortParams user(VXExploreSortParams::kSortCustom, true);
                    user.setParentViewKey(smallKey);
                    g.model->setSortParams(user);
                }
                stack.push(command);
                return (benchstats::now() - t) * 1000;
            };
            first.push_back(drag(reorderFolder - 600, 10, true));
            second.push_back(drag(reorderFolder / 2, reorderFolder - 1, false));
            const double t = benchstats::now();
            stack.undo();
            undo.push_back((benchstats::now() - t) * 1000);
        }
        std::printf("reorder 500 of %d photos, first drop (stores the order seen): %.0f ms median of %d\n",
                    reorderFolder, benchstats::median(first), runs);
        std::printf("reorder 500 of %d photos, next drop: %.0f ms; undo: %.0f ms\n", reorderFolder,
                    benchstats::median(second), benchstats::median(undo));
    }
    std::printf("peak resident: %ld MiB\n", benchstats::peakKiB() / 1024);
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
