// The add-to-catalog dialog's folder tree: see bench/README.md.
// Run: build/release/bench/catalogfoldertreebench/catalogfoldertreebench [--folders 10000] [--runs 5]
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brcatalogfoldertreemodel.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreService.h"

using benchstats::argValue;
using benchstats::medianTime;

int main(int argc, char** argv) {
    // Set before QApplication is constructed, since the platform plugin is loaded there; a value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int folders = argValue(args, "--folders", 10000);
    const int runs = argValue(args, "--runs", 5);
    QTemporaryDir tmp;
    VXExploreService* catalog = benchcatalog::openOwnCatalog(tmp.path() + "/store");
    if (!catalog) return 1;
    // Ten catalogued roots, each with sub-folders of sub-folders (ten per level).
    const int perRoot = folders / 10;
    // With the default 10000, perRoot is 1000: i / 10 gives 100 folders and i % 10 gives ten in
    // each. Counting the parents and the root itself, that makes 10 * (1 + 100 + 1000) = 11010
    // folders on disk, more than the option says.
    for (int r = 0; r < 10; ++r) {
        const QString root = tmp.path() + QStringLiteral("/root %1").arg(r);
        for (int i = 0; i < perRoot; ++i)
            QDir().mkpath(root + QStringLiteral("/Folder %1/Folder %2").arg(i / 10).arg(i % 10));
    }
    // Timed once only, because a second pass would find the folders already catalogued and measure
    // something else.
    const double made = medianTime(1, [&] {
        for (int r = 0; r < 10; ++r) {
            const VXQtPath root(tmp.path() + QStringLiteral("/root %1").arg(r), true);
            SXSourcesModel::instance()->catalogFolder(root, 0);
            catalog->catalogFolderSync(root, true);
        }
    });
    // Waits for the sync's change records to be delivered, so that their handling does not run
    // into the timings below.
    catalog->flushMessages();
    std::printf("catalogue %d folders: %.0f ms (once)\n", folders, made * 1e3);

    // The same folders listed straight from the catalog file.
    const QString file = tmp.path() + "/store/ExploreService.db";
    int listed = 0;
    // The baseline covers a whole connection: open, prepare, step through the rows and close. It
    // is read-only, so it cannot alter the catalog that the service still has open. No column is
    // fetched, which keeps it close to the least a listing can cost.
    const double direct = medianTime(runs, [&] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT guid, name, path, parent_guid FROM items WHERE type = 1 AND deleted = 0",
                           -1, &st, nullptr);
        // Reset in each run, so the printed count is that of one listing and not the sum of all.
        listed = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++listed;
        sqlite3_finalize(st);
        sqlite3_close(db);
    });
    std::printf("sqlite3 listing of %d folders: %.1f ms (median of %d)\n", listed, direct * 1e3, runs);
    BRCatalogFolderTreeModel model;
    // The model is constructed outside the timed call, so the figure is for reload() alone.
    const double reload = medianTime(runs, [&] { model.reload(); });
    std::printf("tree reload: %.1f ms (median of %d), %.2fx the listing\n", reload * 1e3, runs,
                reload / direct);
    catalog->shutdown();
    return 0;
}
