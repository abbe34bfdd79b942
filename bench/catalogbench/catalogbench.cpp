// Catalog benchmark: builds a catalog of N photos (default 10000) in a
// temporary folder and prints the build time, the open time (open, start,
// first look-up), a by-path look-up rate and the database size; then the
// reads browsing makes: a 500-photo folder's children in display order, a
// read session, a sync of a real 1,000-file folder tree and the dump.
//
//   catalogbench [--photos N] [--runs R]
//   catalogbench --fill FOLDER N     fills a catalog folder and exits

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchstats.h"
#include "catalogfill.h"
#include "vx/core/VXLog.h"

namespace {

using benchstats::median;

// Drops each message, so that log lines neither mix with the results nor add output time to the
// measurements.
void quiet(std::string_view, void*) {}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int photos = 10000;
    int runs = 3;
    for (int i = 1; i < args.size(); ++i) {
        // Needs two more arguments and ends the program at once, so whatever follows them is not
        // read. The exit status is 1 for any non-zero catalog result.
        if (args[i] == "--fill" && i + 2 < args.size()) {
            QDir().mkpath(args[i + 1]);
            int32_t added = 0;
            const VXResult err = scaloraFillCatalog(args[i + 1], args[i + 2].toInt(), &added);
            std::printf("filled %s: %d new photos, result %d\n", qPrintable(args[i + 1]), added, err);
            return err ? 1 : 0;
        }
        if (args[i] == "--photos" && i + 1 < args.size()) photos = args[++i].toInt();
        // At least one run, so that the medians have a sample.
        if (args[i] == "--runs" && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
    }
    VXLogSetSink(&quiet, nullptr);
    std::vector<double> build, open, lookup, children, session, syncNew, syncSame, dump;
    qint64 size = 0;
    for (int run = 0; run < runs; ++run) {
        // A new folder for each run, so the build starts from nothing every time. It is deleted at
        // the end of the loop body, after the catalog has been shut down.
        QTemporaryDir dir;
        QElapsedTimer t;
        t.start();
        int32_t added = 0;
        if (VXResult err = scaloraFillCatalog(dir.path(), photos, &added)) {
            std::fprintf(stderr, "fill failed: %d\n", err);
            return 1;
        }
        build.push_back(t.nsecsElapsed() / 1e6);
        // SQLite keeps recent pages in the -wal file until a checkpoint, so both files are added.
        // A missing file counts as 0. Each run overwrites the value, so the last run's size is the
        // one printed.
        size = QFileInfo(dir.path() + "/ExploreService.db").size() +
               QFileInfo(dir.path() + "/ExploreService.db-wal").size();

        // The fill used a catalog object of its own and closed it, so this interval covers opening
        // an existing database through the shared instance.
        t.restart();
        VXExploreParams params;
        params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(dir.path(), true)));
        bool upgrade = false;
        VXExploreService::initialize(nullptr, params, false, &upgrade);
        VXExploreService* catalog = VXExploreService::sharedInstance();
        catalog->runLoaderThread();
        catalog->loadSmartAlbums();
        VXExploreKey key;
        // The path has to match the fill's pattern: photo 0 is in folder 0000 with a six-digit
        // number.
        catalog->keyFromPath(VXQtPath("/photos/0000/IMG_000000.jpg"), &key);
        open.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        const int lookups = 2000;
        for (int i = 0; i < lookups; ++i) {
            // The large stride scatters the look-ups over the folders instead of walking them in
            // order. With 10000 photos, n runs 0, 7919, 5838, 3757, and 7919 becomes
            // /photos/0015/IMG_007919.jpg because 7919 / 500 is 15. As 7919 shares no factor with
            // 10000, the 2000 look-ups hit 2000 different photos. The largest product, about 15.8
            // million, fits an int.
            const int n = (i * 7919) % photos;
            catalog->keyFromPath(VXQtPath(QStringLiteral("/photos/%1/IMG_%2.jpg")
                                              .arg(n / 500, 4, 10, QChar('0'))
                                              .arg(n, 6, 10, QChar('0'))),
                                 &key);
        }
        lookup.push_back(lookups / (t.nsecsElapsed() / 1e9));

        VXExploreKey folder;
        catalog->keyFromPath(VXQtPath("/photos/0000", true), &folder);
        QList<VXExploreKey> keys;
        t.restart();
        // One listing is short, so twenty are timed together and the total is divided by 20.
        for (int i = 0; i < 20; ++i)
            catalog->getChildren(folder, &keys);
        children.push_back(t.nsecsElapsed() / 1e6 / 20);

        t.restart();
        VXExploreServiceSession* reader = nullptr;
        // The key is still that of the last look-up above. The copy and the session both belong to
        // the caller, and releasing the session falls inside the timed interval.
        if (catalog->beginReadSession(&reader) == kVXNoErr) {
            VXExploreBaseItem* item = nullptr;
            catalog->readCopy(key, 0, &item, reader);
            if (item) item->Release();
            reader->Release();
        }
        session.push_back(t.nsecsElapsed() / 1e6);

        // A real tree: 10 folders of 100 files.
        const QString tree = dir.path() + "/tree";
        // Made before the clock restarts, so creating the files is not counted. Each QFile closes
        // at the end of its pass, so its byte is written before the sync looks.
        for (int f = 0; f < 10; ++f) {
            QDir().mkpath(QStringLiteral("%1/f%2").arg(tree).arg(f));
            for (int n = 0; n < 100; ++n) {
                QFile file(QStringLiteral("%1/f%2/IMG_%3.jpg").arg(tree).arg(f).arg(n));
                if (file.open(QIODevice::WriteOnly)) file.write("x");
            }
        }
        VXExploreSyncResult synced;
        t.restart();
        catalog->catalogFolderSync(VXQtPath(tree, true), true, &synced);
        syncNew.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // The same call on an unchanged tree: the first sync had 1,000 files to add, while this
        // one measures only the cost of finding nothing to do.
        catalog->catalogFolderSync(VXQtPath(tree, true), true, &synced);
        syncSame.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        catalog->dumpDatabase(VXQtPath(dir.path() + "/dump.txt"));
        dump.push_back(t.nsecsElapsed() / 1e6);
        // Shut down while the temporary folder still exists, then the shared pointer is cleared,
        // so the next run's initialize starts without this run's catalog.
        catalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    VXLogSetSink(nullptr, nullptr);
    std::printf("catalog of %d photos, median of %d runs\n", photos, runs);
    std::printf("  build (create + add in one transaction): %.1f ms\n", median(build));
    std::printf("  open (initialize, start, smart albums, first look-up): %.2f ms\n", median(open));
    std::printf("  look-ups by path: %.0f per second\n", median(lookup));
    std::printf("  database size: %.2f MiB\n", size / 1048576.0);
    std::printf("  children of a 500-photo folder in display order: %.2f ms\n", median(children));
    std::printf("  read session (begin, one read, end): %.2f ms\n", median(session));
    std::printf("  folder sync of 1,000 new files: %.1f ms; again, in step: %.1f ms\n", median(syncNew),
                median(syncSame));
    std::printf("  dump of the whole catalog: %.1f ms\n", median(dump));
    return 0;
}
