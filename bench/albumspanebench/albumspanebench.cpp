// Albums pane figures: see bench/README.md.
// Run: build/release/bench/albumspanebench/albumspanebench [--albums 2000] [--runs 5]
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "bralbummenumodel.h"
#include "bralbumspane.h"
#include "bralbumspanemodel.h"
#include "benchcatalog.h"
#include "benchstats.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

using benchstats::argValue;
using benchstats::medianTime;

// Builds a two-level album tree in a temporary catalog, then times ever larger parts of what shows
// it: the catalog's plain read, the menu model, the pane's model and the pane itself. The catalog
// read is the floor for the figures after it. Each model or pane lives in its own block, so it is
// gone before the next one is timed. The catalog is shared by all of them and must outlive them.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int albums = argValue(args, "--albums", 2000);
    const int runs = argValue(args, "--runs", 5);
    QTemporaryDir tmp;
    VXExploreService* catalog = benchcatalog::openOwnCatalog(tmp.path() + "/store");
    if (!catalog) return 1;
    // A fifth of the albums at the top level, four sub-albums under each.
    QList<VXExploreKey> tops;
    // The tree can be made only once, hence a single run. 2,000 albums become 400 at the top with
    // 4 below each: 400 × 5 = 2,000.
    const double made = medianTime(1, [&] {
        for (int i = 0; i < albums / 5; ++i) {
            VXExploreKey top;
            catalog->createAlbum(QStringLiteral("Album %1").arg(i), VXExploreKey(), {}, &top);
            tops << top;
            for (int j = 0; j < 4; ++j) {
                VXExploreKey sub;
                catalog->createAlbum(QStringLiteral("Album %1.%2").arg(i).arg(j), top, {}, &sub);
            }
        }
    });
    // Messages from the creation are flushed here, outside the clock and before the first read.
    catalog->flushMessages();
    std::printf("make %d albums in the catalog: %.0f ms (once)\n", albums, made * 1e3);

    // The catalog's own read of every album, which a reload cannot beat.
    const double read = medianTime(runs, [&] {
        // The list is new in each run and its albums are released inside the clock, so the figure
        // includes giving them back.
        QList<VXExploreAlbum*> all;
        catalog->getAllAlbums(&all);
        for (VXExploreAlbum* a : all)
            a->Release();
    });
    std::printf("catalog read of every album: %.1f ms (median of %d)\n", read * 1e3, runs);
    {
        // The "Add to Album" submenu's tree, made again each time it opens.
        BRAlbumMenuModel menu;
        const double rebuild = medianTime(runs, [&] { menu.rebuild(); });
        std::printf("album menu rebuild (%d top-level rows): %.1f ms (median of %d)\n", menu.rowCount(),
                    rebuild * 1e3, runs);
    }
    {
        BRAlbumsPaneModel model;
        const double reload = medianTime(runs, [&] { model.reload(); });
        std::printf("model reload of %d albums: %.1f ms (median of %d)\n", model.nodeCount(), reload * 1e3,
                    runs);
        // A move made elsewhere, then the parents brought in line.
        catalog->moveAlbum(tops.last(), tops.first());
        const double sync = medianTime(runs, [&] { model.syncStaticAlbumTree(); });
        std::printf("parents brought in line after a move: %.1f ms (median of %d)\n", sync * 1e3, runs);
    }
    {
        BRAlbumsPane pane;
        pane.resize(240, 800);
        const double reload = medianTime(runs, [&] { pane.reload(); });
        std::printf("pane reload (tree, row count): %.1f ms (median of %d)\n", reload * 1e3, runs);
        // With the defaults this opens 50 albums of 4 sub-albums, plus the one moved under Album
        // 0: 50 × 4 + 1 = 201 more albums to count.
        for (int i = 0; i < 50; ++i)
            pane.expandAlbum(QStringLiteral("Album %1").arg(i), true);
        const double count = medianTime(runs, [&] { pane.updateRowCount(); });
        std::printf("row count with 50 albums open (%d rows): %.2f ms (median of %d)\n", pane.visibleRows(),
                    count * 1e3, runs);
    }
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());
    catalog->flushMessages();
    // The shared instance is cleared first, then main gives up its own reference, the last use of
    // the pointer.
    VXExploreService::setSharedInstance(nullptr);
    catalog->Release();
    return 0;
}
