// Date albums figures: see bench/README.md.
//
//   datealbumsbench [--photos 100000] [--days 3000] [--runs 3]
//
// A catalog of N photos in folders of 500, their capture times spread over
// D days (metadata written by SQL in one transaction) inside one folder the
// user catalogued (only those join the date albums), is built once in a
// temporary folder. Timed: the discovery (one statement of the search's
// distinct capture dates, the day keys, the albums made) until its end
// signal, against the floor of one SELECT
// DISTINCT of the local capture day on the same file; the nodes of the
// albums it made; the same for the first 1,000 days only; and a burst of
// 1,000 change reports for photos of one new day (queue and add).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

#include "bralbumspanemodel.h"
#include "benchcatalog.h"
#include "benchstats.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"

namespace {

using benchstats::argValue;
using benchstats::median;

void quiet(std::string_view, void*) {}

bool build(const QString& dir, int photos, int days) {
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    VXResult err = catalog->open(VXQtPath(dir, true), &upgrade);
    if (!err) {
        QList<VXQtPath> paths;
        for (int i = 0; i < photos; ++i)
            paths.append(VXQtPath(QStringLiteral("/photos/%1/IMG_%2.jpg")
                                      .arg(i / 500, 4, 10, QChar('0'))
                                      .arg(i, 6, 10, QChar('0'))));
        int32_t added = 0;
        err = catalog->addPhotos(paths, &added);
    }
    catalog->shutdown();
    catalog->Release();
    if (err) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open((dir + "/ExploreService.db").toUtf8().constData(), &db) != SQLITE_OK) return false;
    // Photo n on day n mod D, at noon local time, so no zone moves a day.
    const QString sql = QStringLiteral(R"SQL(
BEGIN;
INSERT OR REPLACE INTO metadata(item_guid, capture_date)
SELECT guid, strftime('%Y-%m-%dT%H:%M:%fZ', '2015-01-01 12:00:00', '+' || (id % %1) || ' days', 'utc')
FROM items WHERE type = 2;
INSERT INTO items(guid, type, name, path, catalog_root) VALUES ('BENCH-ROOT', 1, 'photos', '/photos', 1);
UPDATE items SET parent_guid = 'BENCH-ROOT' WHERE type = 1 AND path LIKE '/photos/%';
COMMIT;
)SQL")
                            .arg(days);
    char* message = nullptr;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "metadata: %s\n", message ? message : "?");
    sqlite3_free(message);
    sqlite3_close(db);
    return ok;
}

double floorMs(const QString& file, int* rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT DISTINCT date(m.capture_date, 'localtime') FROM items i JOIN metadata m ON "
        "m.item_guid = i.guid WHERE i.type IN (2, 6) AND i.deleted = 0 AND m.capture_date IS NOT NULL",
        -1, &s, nullptr);
    *rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        ++*rows;
    sqlite3_finalize(s);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = argValue(args, "--photos", 100000);
    const int days = argValue(args, "--days", 3000);
    const int runs = argValue(args, "--runs", 3);
    VXLogSetSink(&quiet, nullptr);
    QTemporaryDir temp;
    QElapsedTimer t;
    t.start();
    if (!build(temp.path(), photos, days)) {
        std::fprintf(stderr, "building the catalog failed\n");
        return 1;
    }
    std::printf("catalog of %d photos over %d days built in %.1f s\n", photos, days, t.nsecsElapsed() / 1e9);
    std::vector<double> floors;
    int distinct = 0;
    for (int r = 0; r < runs; ++r)
        floors.push_back(floorMs(temp.path() + "/ExploreService.db", &distinct));
    std::printf("floor: SELECT DISTINCT local day: %.1f ms, %d days (median of %d)\n", median(floors),
                distinct, runs);

    VXExploreService* catalog = benchcatalog::openOwnCatalog(temp.path());
    if (!catalog) return 1;
    {
        // The discovery's one statement (the search's distinct capture
        // dates) without the albums, and the former route beside it: the
        // search's keys, then their capture dates.
        BRAlbumsPaneModel model;
        model.createDateRoot();
        std::vector<double> dates, search, reads;
        int distinctDates = 0;
        for (int r = 0; r < runs; ++r) {
            VXExploreSearchNodeOwner node(model.dateSearch()->searchNode());
            QElapsedTimer d;
            d.start();
            distinctDates = 0;
            catalog->searchCaptureDates(node.get(), [&](const QDateTime&) {
                ++distinctDates;
                return true;
            });
            dates.push_back(d.nsecsElapsed() / 1e6);
            d.restart();
            VXExploreResultView* view = nullptr;
            catalog->searchAdvancedSync(node.get(), VXExploreSortParams(), &view);
            search.push_back(d.nsecsElapsed() / 1e6);
            d.restart();
            const QList<VXExploreKey> keys = view ? view->keys() : QList<VXExploreKey>();
            int dated = 0;
            catalog->readCaptureDates(keys, [&](const VXExploreKey&, const QDateTime&) {
                ++dated;
                return true;
            });
            reads.push_back(d.nsecsElapsed() / 1e6);
            if (view) view->Release();
        }
        std::printf(
            "  of which the one statement of distinct capture dates: %.1f ms, %d dates (median of %d)\n",
            median(dates), distinctDates, runs);
        std::printf(
            "  the former route: the search's keys %.1f ms, then their capture dates %.1f ms (median of "
            "%d)\n",
            median(search), median(reads), runs);
    }
    std::vector<double> discovery, nodes;
    int albums = 0;
    for (int r = 0; r < runs; ++r) {
        BRAlbumsPaneModel model;
        bool done = false;
        QObject::connect(
            &model, &BRAlbumsPaneModel::dateAlbumsDiscoveryDoneSignal, &model, [&] { done = true; },
            Qt::QueuedConnection);
        model.createDateRoot();
        QElapsedTimer d;
        d.start();
        model.buildDateTree();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        discovery.push_back(d.nsecsElapsed() / 1e6);
        d.restart();
        model.buildDateAlbumNodes();
        nodes.push_back(d.nsecsElapsed() / 1e6);
        albums = model.dateAlbumCount();
        if (r + 1 == runs) {
            // A burst of change reports for the photos of one new day.
            QList<VXExploreKey> burst;
            QList<VXQtPath> paths;
            for (int i = 0; i < 1000; ++i)
                paths.append(VXQtPath(QStringLiteral("/photos/new/IMG_%1.jpg").arg(i, 6, 10, QChar('0'))));
            int32_t added = 0;
            catalog->addPhotos(paths, &added);
            for (const VXQtPath& p : paths) {
                VXExploreKey k;
                catalog->keyFromPath(p, &k);
                burst << k;
                VXExploreBaseItem* item = nullptr;
                if (catalog->readCopy(k, 0, &item) == kVXNoErr && item) {
                    VXExploreMetadata m = item->metadata();
                    m.captureDate = QDateTime(QDate(2030, 6, 1), QTime(12, 0));
                    item->setMetadata(m);
                    catalog->update(item, kVXExploreWriteProperties, QString());
                    item->Release();
                }
            }
            QElapsedTimer b;
            b.start();
            int queued = 0;
            for (const VXExploreKey& k : burst)
                queued += model.queueCaptureDate(k) ? 1 : 0;
            const double queueMs = b.nsecsElapsed() / 1e6;
            b.restart();
            model.updateDateAlbums();
            std::printf("burst of 1,000 changes of one new day: queued %d, %.1f ms to queue, %.2f ms to add "
                        "(%d albums now)\n",
                        queued, queueMs, b.nsecsElapsed() / 1e6, model.dateAlbumCount());
        }
    }
    std::printf("discovery (one statement, %d days, albums made): %.1f ms (median of %d)\n", albums,
                median(discovery), runs);
    std::printf("nodes of %d albums: %.1f ms (median of %d)\n", albums, median(nodes), runs);
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());
    VXExploreService::setSharedInstance(nullptr);
    catalog->shutdown();
    catalog->Release();
    return 0;
}
