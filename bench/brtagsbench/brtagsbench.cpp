// Rating many photos at once, from the push of the browse controller's edit
// (one undoable metadata edit on the browse undo stack, run under the shared
// progress on the command's thread, each photo read, changed, stored and its
// XMP sidecar written) to done, against the same catalog writes made
// directly in a loop (read, change the rating, store with the sidecar).
// Every run gives every photo a new rating, so each write changes it.
//
//   brtagsbench [photos=1000] [runs=3]
//
// Prints medians in milliseconds, the ratio and the peak resident size.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

class BenchHost : public KMFHost {};

// The direct writes: what the edit does per photo, without the command.
bool rateDirectly(VXExploreService* catalog, const QList<VXExploreKey>& keys, int rating) {
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(key, 16, &item) != kVXNoErr || !item) return false;
        VXExploreMetadataProperties metadata;
        {
            VXExploreItemLocker lock(item);
            metadata = item->metadata();
            metadata.rating = rating;
            item->setMetadata(metadata);
        }
        const VXResult err = catalog->update(item, kVXExploreWriteSidecar, "brtagsbench");
        item->Release();
        if (err != kVXNoErr) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) {
        std::fprintf(stderr, "the catalog cannot be opened\n");
        return 1;
    }
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    QStringList sources;
    for (int i = 0; i < 8; ++i) {
        const QString source = dir.path() + QString("/source%1.jpg").arg(i);
        if (!benchphoto::writeJpeg(source, 64, 48)) return 1;
        sources << source;
    }
    if (!benchcatalog::linkPhotos(sources, folder, photos, 6)) return 1;
    VXExploreKey folderKey;
    int added = 0;
    qint64 catalogMs = 0;
    if (!benchcatalog::catalogFolder(catalog, folder, &folderKey, &added, &catalogMs)) return 1;
    QList<VXExploreKey> keys;
    for (int i = 0; i < photos; ++i) {
        VXExploreKey key;
        catalog->keyFromPath(VXQtPath(QString("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QChar('0'))), &key);
        if (key.isValid()) keys << key;
    }
    if (keys.size() != photos) {
        std::fprintf(stderr, "%lld of %d photos catalogued\n", static_cast<long long>(keys.size()), photos);
        return 1;
    }

    auto plugin = std::make_unique<BRPlugin>();
    BenchHost host;
    auto controller = std::make_unique<BRController>(&host);

    int rating = 1;
    bool ok = true;
    const double direct = benchstats::medianTime(runs, [&] {
        ok = rateDirectly(catalog, keys, rating) && ok;
        rating = rating % 5 + 1;
    });
    const double command = benchstats::medianTime(runs, [&] {
        ok = controller->setRating(keys, rating) && ok;
        rating = rating % 5 + 1;
    });
    // The last edit is in the catalog for every photo.
    VXExplorePhoto* photo = nullptr;
    const int expected = (rating + 3) % 5 + 1;
    if (catalog->readPhotoCopy(keys.last(), &photo) == kVXNoErr && photo) {
        ok = ok && photo->metadata().rating == expected;
        photo->Release();
    }
    std::printf("photos %d (catalogued in %lld ms), %d runs%s\n", photos, static_cast<long long>(catalogMs),
                runs, ok ? "" : "  [an edit failed]");
    std::printf("direct catalog writes      %8.1f ms\n", direct * 1000);
    std::printf("controller edit, push→done %8.1f ms\n", command * 1000);
    std::printf("ratio                      %8.2f\n", direct > 0 ? command / direct : 0.0);
    std::printf("peak resident              %8ld MiB\n", benchstats::peakKiB() / 1024);

    controller->shutdown();
    controller.reset();
    plugin.reset();
    catalog->shutdown();
    return ok ? 0 : 2;
}
