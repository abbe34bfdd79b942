// Albums: the add-to-album command (redo and undo) against the catalog
// writes it makes, done directly; deleting an album that holds 100 nested
// albums and undoing it; the legacy import of 50 album files of 1,000
// photos each. Arguments: --photos N (10000), --nested N (100), --files N
// (50), --entries N (1000), --runs N (3).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "benchcatalog.h"
#include "benchstats.h"
#include "bralbum.h"
#include "brlegacyalbumimportcmd.h"
#include "brundocmdaddtoalbum.h"
#include "brundocmddeletealbum.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

// Times album work on one catalog in a temporary folder, which main fills with photo paths whose
// keys feed the album stages. Adding and undoing through the command is set against directAdd and
// directRemove, whose times are the divisors of the printed ratios. Next come the deletion and
// restoring of an album tree, then the import of album files. The stages run in order on the same
// catalog, so later ones work beside the albums earlier ones left behind. The environment has to
// be set before the application object and the catalog exist.
VXExploreKey makeAlbum(VXExploreService* catalog, const QString& name, const VXExploreKey& parent) {
    VXExploreKey key;
    catalog->createAlbum(name, parent, {}, &key);
    return key;
}

// What the command writes, done directly: each photo with its membership,
// then the album once.
VXResult directAdd(VXExploreService* catalog, const VXExploreKey& albumKey, const QList<VXExploreKey>& keys) {
    // The read hands back a copy that this function must release; changes to it reach the catalog
    // only through update.
    VXExploreAlbum* album = nullptr;
    if (VXResult err = catalog->readAlbumCopy(albumKey, &album)) return err;
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = catalog->readCopy(key, kVXExploreReadWithoutChildren, &item)) return err;
        // Membership is kept on both sides: the album lists the photo's key, and the photo records
        // the album's key and guid. Changing one without the other would leave them disagreeing.
        album->addItem(key);
        item->addAlbumMembership(album->key(), album->guid());
        catalog->update(item, item->changedMask(), QString());
        item->Release();
    }
    // Written after the loop, so the album costs one update however many photos it takes: 10,000
    // photos make 10,000 item updates and this one.
    const VXResult err = catalog->update(album, kVXExploreWriteAlbum, QString());
    album->Release();
    return err;
}

// The mirror of directAdd: it clears both sides of each membership and writes the album once at
// the end. The album must already hold the keys for the timing to mean anything, so main fills one
// first.
VXResult directRemove(VXExploreService* catalog, const VXExploreKey& albumKey,
                      const QList<VXExploreKey>& keys) {
    VXExploreAlbum* album = nullptr;
    if (VXResult err = catalog->readAlbumCopy(albumKey, &album)) return err;
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = catalog->readCopy(key, kVXExploreReadWithoutChildren, &item)) return err;
        album->removeItem(key, key.value());
        item->removeAlbumMembership(album->key(), album->guid());
        catalog->update(item, item->changedMask(), QString());
        item->Release();
    }
    const VXResult err = catalog->update(album, kVXExploreWriteAlbum, QString());
    album->Release();
    return err;
}

} // namespace

int main(int argc, char** argv) {
    // Declared before everything that uses the folder, so it is destroyed last; its destructor
    // deletes the whole tree.
    QTemporaryDir dir;
    // The album files live under the per-user data folder: the bench's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    // Qt picks its platform while QApplication is constructed, so this comes first. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 10000);
    const int nested = benchstats::argValue(args, "--nested", 100);
    const int files = benchstats::argValue(args, "--files", 50);
    const int entries = benchstats::argValue(args, "--entries", 1000);
    const int runs = benchstats::argValue(args, "--runs", 3);

    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) {
        std::fprintf(stderr, "albumsbench: no catalog\n");
        return 1;
    }
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    // Only the folder is created on disk; the paths name files that are not written here. Numbers
    // are padded to six digits, so photo 42 is IMG_000042.jpg.
    QList<VXQtPath> paths;
    for (int i = 0; i < photos; ++i)
        paths << VXQtPath(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QChar('0')));
    int added = 0;
    // Both the result and the count are checked, since a shortfall would make the figures below
    // describe a smaller job than the one printed.
    if (catalog->addPhotos(paths, &added) != kVXNoErr || added != photos) {
        std::fprintf(stderr, "albumsbench: photos not catalogued\n");
        return 1;
    }
    // Keys stand in the same order as paths, which the slices taken for the nested albums rely on.
    QList<VXExploreKey> keys;
    for (const VXQtPath& p : paths) {
        VXExploreKey key;
        catalog->keyFromPath(p, &key);
        keys << key;
    }

    // 1. Add and undo through the command, and the same writes directly.
    int round = 0;
    // The clock covers creating the album, building the command, prepare and redo. The direct
    // timing below creates its album inside the clock too, so the two compare. The shared round
    // counter gives each call a new album that holds none of the photos yet.
    const double commandAdd = benchstats::medianTime(runs, [&] {
        const VXExploreKey album = makeAlbum(catalog, QStringLiteral("Cmd %1").arg(round++), VXExploreKey());
        BRUndoCmdAddToAlbum add(nullptr, album, keys);
        bool ok = false;
        add.prepare(ok);
        add.redo();
        if (add.addedCount() != photos) std::fprintf(stderr, "albumsbench: added %d\n", add.addedCount());
    });
    const VXExploreKey undoAlbum = makeAlbum(catalog, QStringLiteral("Undo"), VXExploreKey());
    BRUndoCmdAddToAlbum undoable(nullptr, undoAlbum, keys);
    bool ok = false;
    // Prepared once, outside the clock. Each redo then starts from the album the previous undo
    // emptied, so these redo times leave out the set-up that the first figure includes.
    undoable.prepare(ok);
    std::vector<double> undoTimes;
    std::vector<double> redoTimes;
    for (int i = 0; i < runs; ++i) {
        double t = benchstats::now();
        undoable.redo();
        redoTimes.push_back(benchstats::now() - t);
        t = benchstats::now();
        undoable.undo();
        undoTimes.push_back(benchstats::now() - t);
    }
    const double directAddTime = benchstats::medianTime(runs, [&] {
        const VXExploreKey album =
            makeAlbum(catalog, QStringLiteral("Direct %1").arg(round++), VXExploreKey());
        directAdd(catalog, album, keys);
    });
    const VXExploreKey directAlbum = makeAlbum(catalog, QStringLiteral("Direct undo"), VXExploreKey());
    directAdd(catalog, directAlbum, keys);
    // Timed a single time because the removal empties the album; another pass would have no
    // members to take out. The filling just above stays outside the clock.
    const double directRemoveTime =
        benchstats::medianTime(1, [&] { directRemove(catalog, directAlbum, keys); });
    // A ratio above 1 is the command's overhead: 0.60 s against 0.50 s of direct writes prints
    // 1.20.
    std::printf("add %d photos: command %.3f s (redo again %.3f s), direct writes %.3f s, ratio %.2f\n",
                photos, commandAdd, benchstats::median(redoTimes), directAddTime, commandAdd / directAddTime);
    std::printf("undo the add: command %.3f s, direct writes %.3f s, ratio %.2f\n",
                benchstats::median(undoTimes), directRemoveTime,
                benchstats::median(undoTimes) / directRemoveTime);

    // 2. Delete an album holding nested albums (each with a few photos), and
    // undo.
    std::vector<double> deleteTimes;
    std::vector<double> restoreTimes;
    for (int r = 0; r < runs; ++r) {
        const VXExploreKey top = makeAlbum(catalog, QStringLiteral("Tree %1").arg(r), VXExploreKey());
        for (int i = 0; i < nested; ++i) {
            const VXExploreKey sub = makeAlbum(catalog, QStringLiteral("Sub %1").arg(i), top);
            // Each nested album gets its own ten photos: number 3 takes keys 30 to 39. Past the
            // end of the list mid returns fewer or none, so 100 full albums need at least 1,000
            // photos.
            catalog->addItemsToAlbum(sub, keys.mid(i * 10, 10));
        }
        BRUndoCmdDeleteAlbum del(nullptr, top);
        // The album is read before redo and outside the clock, so the figure is the deletion
        // alone.
        del.readAlbum();
        double t = benchstats::now();
        del.redo();
        deleteTimes.push_back(benchstats::now() - t);
        t = benchstats::now();
        del.undo();
        restoreTimes.push_back(benchstats::now() - t);
        // One record is expected for the top album and one for each nested one, 101 by default. A
        // mismatch is reported but the run goes on.
        if (del.result() != kVXNoErr || del.recordKeys().size() != nested + 1)
            std::fprintf(stderr, "albumsbench: delete gave %d with %d records\n", del.result(),
                         int(del.recordKeys().size()));
    }
    std::printf("delete an album with %d nested albums: %.3f s, undo %.3f s\n", nested,
                benchstats::median(deleteTimes), benchstats::median(restoreTimes));

    // 3. The legacy import of album files.
    const QString albums = VXQtPathUtils::getUserAppDataPath().toString() + "/Albums";
    QDir().mkpath(albums);
    for (int f = 0; f < files; ++f) {
        auto* album = new BRAlbum();
        album->setName(QStringLiteral("Legacy %1").arg(f));
        const QDateTime now = QDateTime::currentDateTime();
        // The index wraps round the photo list: with the defaults, file 10 starts at 10,000 %
        // 10,000 = 0 and so lists the same photos as file 0.
        for (int e = 0; e < entries; ++e)
            album->addPath(paths[(f * entries + e) % paths.size()], now);
        album->save(VXQtPath(QStringLiteral("%1/Legacy %2.album").arg(albums).arg(f)));
        album->Release();
    }
    QStringList created;
    const double importTime =
        benchstats::medianTime(1, [&] { BRLegacyAlbumImportCmd::importLegacyAlbumsInline(&created); });
    std::printf("import %d album files of %d photos: %.3f s (%d albums)\n", files, entries, importTime,
                int(created.size()));
    std::printf("peak memory %ld KiB\n", benchstats::peakKiB());
    // The catalog is shut down while the pointer is still in use; it is not touched once the
    // shared instance is cleared.
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
