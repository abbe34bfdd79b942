// The browse module's metadata commands over a catalogued folder of real
// JPEGs (hard links of a few generated ones, each name its own photo):
//  - a rating edit of --photos photos (default 5,000) through
//    BRUndoCmdEditMetaData (on its thread under the shared progress, each
//    photo written to the catalog and its XMP sidecar, its undo value kept)
//    against the same catalog writes made directly, one photo after the other;
//  - reading the metadata of --reads photos (default 1,000) back from their
//    files through BRUndoCmdReadMetadata against Exiv2 reading the same files
//    alone (the floor: no catalog at all);
//  - the combined record of --reads photos (BRUndoCmdGetMetaData, threaded).
//
//   metadatacmdbench [--photos 5000] [--reads 1000] [--runs 3] [--edit 0]
//
// Prints medians in milliseconds, the ratios and the peak resident size.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchsettings.h"
#include "benchstats.h"
#include "brundocmdeditmetadata.h"
#include "brundocmdgetmetadata.h"
#include "brundocmdreadmetadata.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"

namespace {

// The photo-settings service the read command needs, with no sidecars.
class NoSidecars : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult guidForPath(const VXQtPath&, QString*) override { return kVXErrNotSupported; }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = std::max(2, benchstats::argValue(args, "--photos", 5000));
    const int reads = std::clamp(benchstats::argValue(args, "--reads", 1000), 11, photos);
    const int runs = std::max(1, benchstats::argValue(args, "--runs", 3));
    // --edit 0 leaves the rating edit out (to profile the reads alone).
    const bool edit = benchstats::argValue(args, "--edit", 1) != 0;
    QTemporaryDir dir;
    benchcatalog::CataloguedFolder shoot;
    if (!benchcatalog::makeCataloguedFolder(dir.path() + "/Shoot", dir.path() + "/store", photos, 16, 640,
                                            480, &shoot))
        return 1;
    VXExploreService* catalog = shoot.catalog;
    auto* none = new NoSidecars();
    const bool started = benchsettings::startService(dir.path(), none);
    none->Release();
    if (!started) return 1;
    QList<VXExploreKey> keys;
    QStringList paths;
    for (int i = 0; i < photos; ++i) {
        const QString path =
            QStringLiteral("%1/Shoot/photos/IMG_%2.jpg").arg(dir.path()).arg(i, 6, 10, QChar('0'));
        VXExploreKey key;
        if (catalog->keyFromPath(VXQtPath(path), &key) != kVXNoErr) return 1;
        keys.append(key);
        paths.append(path);
    }
    std::printf("catalogued %d photos in %lld ms\n", shoot.added, (long long)shoot.catalogueMs);

    // Each run gives another rating, so every write changes the photo.
    int rating = 0;
    VXResult commandResult = kVXNoErr;
    const double command = !edit ? 0.0 : benchstats::medianTime(runs, [&] {
        BRUndoCmdEditMetaData cmd(nullptr, nullptr, keys,
                                  BREditMetaDataMsg(kVXMetadataEditRating, ++rating % 5 + 1));
        if (!cmd.prepare()) return;
        cmd.redo();
        commandResult = cmd.result();
    });
    const double direct = !edit ? 0.0 : benchstats::medianTime(runs, [&] {
        const int stars = ++rating % 5 + 1;
        for (const VXExploreKey& key : keys) {
            VXExploreBaseItemOwner item;
            if (catalog->readCopy(key, 16, item.out()) != kVXNoErr || !item) continue;
            {
                VXExploreItemLocker lock(item.get());
                VXExploreMetadataProperties m = item.get()->metadata();
                m.setRating(stars);
                item.get()->setMetadata(m);
            }
            catalog->update(item.get(), kVXExploreWriteSidecar, QStringLiteral("bench"));
        }
    });

    const QList<VXExploreKey> readKeys = keys.mid(0, reads);
    int updated = 0;
    const double readCommand = benchstats::medianTime(runs, [&] {
        BRUndoCmdReadMetadata cmd(readKeys);
        if (cmd.prepare() != kVXNoErr) return;
        cmd.execute();
        updated = cmd.updatedCount();
    });
    Exiv2::XmpParser::initialize();
    const double exiv2 = benchstats::medianTime(runs, [&] {
        for (int i = 0; i < reads; ++i) {
            try {
                auto image = Exiv2::ImageFactory::open(QFile::encodeName(paths[i]).toStdString());
                image->readMetadata();
            } catch (const Exiv2::AnyError&) {
            }
        }
    });

    int merged = 0;
    const double combined = benchstats::medianTime(runs, [&] {
        BRUndoCmdGetMetaData cmd(nullptr, readKeys);
        cmd.redo();
        merged = cmd.mergedCount();
    });

    std::printf("median of %d runs:\n", runs);
    std::printf("  rating edit of %d photos (command, result %d) %8.1f ms\n", photos, int(commandResult),
                command * 1000);
    std::printf("  the same writes made directly              %8.1f ms\n", direct * 1000);
    std::printf("  ratio command / direct                     %8.2f\n", direct > 0 ? command / direct : 0.0);
    std::printf("  read from files, %d photos (%d updated)  %8.1f ms\n", reads, updated, readCommand * 1000);
    std::printf("  Exiv2 alone over the same files            %8.1f ms\n", exiv2 * 1000);
    std::printf("  ratio command / Exiv2                      %8.2f\n",
                exiv2 > 0 ? readCommand / exiv2 : 0.0);
    std::printf("  combined record of %d photos (%d merged) %8.1f ms\n", reads, merged, combined * 1000);
    std::printf("  peak resident size                         %8ld MiB\n", benchstats::peakKiB() / 1024);
    if (VXNDService* nd = VXNDService::sharedInstance()) nd->shutdown();
    VXNDService::setSharedInstance(nullptr);
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
