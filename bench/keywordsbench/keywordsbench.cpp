// Keyword List figures: see bench/README.md.
//
//   keywordsbench [--photos 10000] [--renamed 5000] [--keywords 20000] [--lines 10000] [--runs 3]
//
// N photos (hard links of a few real JPEGs) are catalogued in a temporary
// folder; each carries a few hierarchical keywords and their levels as flat
// keywords. Timed:
// - the statistics of a view of every photo with 100 selected
//   (BRKeywordsStatsTask on the caller's thread), against one statement
//   over the same keys through SQLite's C API on the same file; and the
//   time from a cancel to the end of a running statistics thread;
// - a rename carried by R photos (BREditKeywordCmd, inline, sidecars
//   written), against the same reads and writes made directly;
// - the Keyword List tree of K keywords (GUI thread), and the list read
//   again unchanged;
// - the import of an L-line keyword list and its undo.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brkeywordcmd.h"
#include "brkeywordlistfile.h"
#include "brkeywordspane.h"
#include "brkeywordsstatstask.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "vx/framework/VXExploreService.h"

namespace {

using benchstats::argValue;
using benchstats::median;

void quiet(std::string_view, void*) {}

// Photo i's hierarchical keywords: a place (every other photo in Rome
// until `renamed` photos carry it), a subject of 50, a year of 10.
QStringList keywordsOf(int i, int renamed) {
    QStringList h;
    h << (i < renamed ? QStringLiteral("Places|Italy|Rome") : QStringLiteral("Places|France|Paris"));
    h << QStringLiteral("Subjects|Group %1|Item %2").arg(i % 5).arg(i % 50);
    h << QStringLiteral("Years|%1").arg(2010 + i % 10);
    return h;
}

QStringList levelsOf(const QStringList& paths) {
    QStringList flat;
    for (const QString& p : paths)
        for (const QString& level : p.split(QChar('|')))
            if (!flat.contains(level)) flat << level;
    return flat;
}

// One photo's keyword lists written; with sidecars, as the keyword
// commands write them (the XMP sidecar too while the volume is online).
VXResult writeKeywords(VXExploreService* catalog, const VXExploreKey& key, const QStringList& h,
                       const QStringList& flat, bool sidecars) {
    VXExploreBaseItem* read = nullptr;
    if (VXResult err = catalog->readCopy(key, 16, &read)) return err;
    VXExploreBaseItemOwner item(read);
    if (!item.get() || !item.get()->hasMetadata()) return kVXErrNotFound;
    VXExploreMetadataProperties m = item.get()->metadata();
    m.setHierarchicalKeywords(h, false);
    m.setKeywords(flat, false);
    item.get()->setMetadata(m);
    const uint32_t mask = sidecars && catalog->isVolumeOnline(item.get()->path())
                              ? (kVXExploreWriteProperties | kVXExploreWriteSidecar)
                              : uint32_t(kVXExploreWriteProperties);
    return catalog->update(item.get(), mask, QStringLiteral("keywordsbench"));
}

// The statement the statistics stand for: every key's two keyword lists.
double floorStatsMs(const QString& file, const QList<VXExploreKey>& keys) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    QElapsedTimer t;
    t.start();
    QStringList guids;
    for (const VXExploreKey& k : keys)
        guids << k.value();
    const QByteArray list = ("[\"" + guids.join("\",\"") + "\"]").toUtf8();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT m.keywords, json_extract(m.details, '$.hierarchicalKeywords') FROM items i "
        "JOIN metadata m ON m.item_guid = i.guid WHERE i.guid IN (SELECT value FROM json_each(?))",
        -1, &s, nullptr);
    sqlite3_bind_text(s, 1, list.constData(), list.size(), SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        sqlite3_column_text(s, 0);
        sqlite3_column_text(s, 1);
        ++rows;
    }
    sqlite3_finalize(s);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    return rows ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = argValue(args, "--photos", 10000);
    const int renamed = std::min(photos, argValue(args, "--renamed", 5000));
    const int keywordCount = argValue(args, "--keywords", 20000);
    const int lines = argValue(args, "--lines", 10000);
    const int runs = argValue(args, "--runs", 3);
    VXLogSetSink(&quiet, nullptr);
    QTemporaryDir temp;
    const QString root = temp.path();
    QElapsedTimer t;
    t.start();
    benchcatalog::CataloguedFolder folder;
    if (!benchcatalog::makeCataloguedFolder(root, root + "/store", photos, 8, 320, 213, &folder)) {
        std::fprintf(stderr, "cataloguing the photos failed\n");
        return 1;
    }
    VXExploreService* catalog = folder.catalog;
    QList<VXExploreKey> keys;
    QHash<QString, int> index; // GUID to photo number
    for (int i = 0; i < photos; ++i) {
        VXExploreKey k;
        catalog->keyFromPath(VXQtPath(root + QString("/photos/IMG_%1.jpg").arg(i, 6, 10, QChar('0'))), &k);
        index.insert(k.value(), i);
        keys << k;
    }
    for (int i = 0; i < photos; ++i) {
        const QStringList h = keywordsOf(i, renamed);
        if (VXResult err = writeKeywords(catalog, keys[i], h, levelsOf(h), false)) {
            std::fprintf(stderr, "tagging photo %d failed: %d\n", i, int(err));
            return 1;
        }
    }
    const QString file = root + "/store/ExploreService.db";
    std::printf("%d photos catalogued and tagged in %.1f s\n", photos, t.nsecsElapsed() / 1e9);

    // --- Statistics of the view.
    {
        const QList<VXExploreKey> selection = keys.mid(0, 100);
        std::vector<double> ours, floor;
        int entries = 0;
        for (int r = 0; r < runs; ++r) {
            BRKeywordsStatsTask task(keys, selection, catalog);
            BRKeywordsStats stats;
            QElapsedTimer d;
            d.start();
            task.compute(&stats);
            ours.push_back(d.nsecsElapsed() / 1e6);
            entries = int(stats.size());
            floor.push_back(floorStatsMs(file, keys));
        }
        const double a = median(ours), b = median(floor);
        std::printf("statistics of %d photos (%d keywords): %.1f ms; one statement %.1f ms; ratio %.2f\n",
                    photos, entries, a, b, b > 0 ? a / b : 0.0);
        std::vector<double> cancels;
        for (int r = 0; r < runs; ++r) {
            BRKeywordsStatsTask task(keys, selection, catalog);
            task.start();
            QThread::msleep(30);
            QElapsedTimer d;
            d.start();
            task.cancel();
            task.wait();
            cancels.push_back(d.nsecsElapsed() / 1e6);
        }
        std::printf("statistics cancelled after 30 ms: thread ended %.2f ms after the cancel\n",
                    median(cancels));
    }

    // --- A rename carried by `renamed` photos, there and back.
    {
        std::vector<double> ours, direct;
        int changed = 0;
        for (int r = 0; r < runs; ++r) {
            BREditKeywordCmd rename(catalog);
            QElapsedTimer d;
            d.start();
            if (VXResult err = rename.renameKeyword("Places|Italy|Rome|", "Places|Italy|Roma|", false)) {
                std::fprintf(stderr, "rename failed: %d\n", int(err));
                return 1;
            }
            ours.push_back(d.nsecsElapsed() / 1e6);
            changed = rename.photosChanged();
            // The same work made directly: find, read, rewrite, write.
            d.restart();
            QList<VXExploreKey> carrying;
            catalog->photosWithKeywords({"Places|Italy|Roma"}, &carrying);
            for (const VXExploreKey& k : std::as_const(carrying)) {
                const QStringList h = keywordsOf(index.value(k.value()), renamed);
                writeKeywords(catalog, k, h, levelsOf(h), true);
            }
            catalog->removeKeyword("Places|Italy|Roma", true);
            catalog->addKeyword("Places|Italy|Rome", true);
            direct.push_back(d.nsecsElapsed() / 1e6);
        }
        const double a = median(ours), b = median(direct);
        std::printf(
            "rename carried by %d photos (sidecars written): %.1f ms; direct writes %.1f ms; ratio %.2f\n",
            changed, a, b, b > 0 ? a / b : 0.0);
    }

    // --- The tree of `keywordCount` keywords.
    {
        QElapsedTimer d;
        d.start();
        for (int i = 0; i < keywordCount; ++i)
            catalog->addKeyword(QStringLiteral("Tree|Branch %1|Leaf %2").arg(i / 100).arg(i), false);
        std::printf("%d keywords added to the list in %.1f s\n", keywordCount, d.nsecsElapsed() / 1e9);
        std::vector<double> builds, again;
        for (int r = 0; r < runs; ++r) {
            BRKeywordsPane pane(nullptr);
            d.restart();
            pane.buildKeywordTree();
            builds.push_back(d.nsecsElapsed() / 1e6);
            d.restart();
            pane.onModelRefresh();
            again.push_back(d.nsecsElapsed() / 1e6);
        }
        std::printf("tree of %d keywords built: %.1f ms; the list read again unchanged: %.1f ms\n",
                    keywordCount, median(builds), median(again));
    }

    // --- Importing an L-line list (paths of three levels) and its undo.
    {
        const QString list = root + "/list.txt";
        {
            QFile f(list);
            if (!f.open(QIODevice::WriteOnly)) return 1;
            int written = 0;
            for (int a = 0; written < lines; ++a) {
                f.write(QStringLiteral("Import %1\r\n").arg(a).toUtf8());
                ++written;
                for (int b = 0; b < 9 && written < lines; ++b) {
                    f.write(QStringLiteral("\tTopic %1\r\n").arg(b).toUtf8());
                    ++written;
                    for (int c = 0; c < 10 && written < lines; ++c, ++written)
                        f.write(QStringLiteral("\t\tEntry %1\r\n").arg(c).toUtf8());
                }
            }
        }
        std::vector<double> reads, imports, undos;
        int added = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer d;
            d.start();
            const QStringList paths = BRKeywordListFile::read(list);
            reads.push_back(d.nsecsElapsed() / 1e6);
            BRUndoCmdImportKeywords import(nullptr, paths);
            d.restart();
            import.redo();
            imports.push_back(d.nsecsElapsed() / 1e6);
            added = int(import.added().size());
            d.restart();
            import.undo();
            undos.push_back(d.nsecsElapsed() / 1e6);
        }
        std::printf(
            "import of a %d-line list: read %.1f ms, %d keywords added in %.1f ms, undone in %.1f ms\n",
            lines, median(reads), added, median(imports), median(undos));
    }
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
