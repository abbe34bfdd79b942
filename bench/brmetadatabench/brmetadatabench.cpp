// The record the metadata pane shows for a selection, over a catalogued
// folder of N photos (default 10,000; hard links of a few real JPEGs, each
// given its own catalog metadata: a shared description, a title of its own,
// one of five ratings, two keywords):
//  - BRUndoCmdGetMetaData over the whole selection (on its thread under the
//    shared progress, as the browse controller runs it): the first photo
//    read by itself, the rest in batched catalog queries, folded with the
//    mixed markers;
//  - the catalog's own merged record of the same keys, one query
//    (VXExploreService::mergedMetadata), as the floor;
//  - the same merge with one item read per photo, for comparison;
//  - a selection of 10 photos (inline, no progress).
//
//   brmetadatabench [photos=10000] [runs=5]
//
// Prints medians in milliseconds, their ratio and the peak resident size.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brundocmdgetmetadata.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(11, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString root = dir.path() + "/Big";
    QDir().mkpath(root + "/src");
    QDir().mkpath(root + "/photos");
    QStringList real;
    for (int i = 0; i < 16; ++i) {
        const QString path = root + QString("/src/real_%1.jpg").arg(i);
        if (!benchphoto::writeJpeg(path, 320, 240)) return 1;
        real.append(path);
    }
    if (!benchcatalog::linkPhotos(real, root + "/photos", photos, 6)) return 1;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog) return 1;
    VXExploreKey folder;
    int added = 0;
    qint64 catalogueMs = 0;
    if (!benchcatalog::catalogFolder(catalog, root + "/photos", &folder, &added, &catalogueMs)) return 1;
    QList<VXExploreKey> keys;
    const double fill = benchstats::now();
    for (int i = 0; i < photos; ++i) {
        const QString path = QStringLiteral("%1/photos/IMG_%2.jpg").arg(root).arg(i, 6, 10, QChar('0'));
        VXExploreKey key;
        if (catalog->keyFromPath(VXQtPath(path), &key) != kVXNoErr) return 1;
        keys.append(key);
        VXExplorePhoto* photo = nullptr;
        if (catalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) return 1;
        VXExploreMetadataProperties m = photo->metadata();
        m.description = QStringLiteral("Harbour at dawn");
        m.title = QStringLiteral("Frame %1").arg(i);
        m.rating = i % 5;
        m.setHierarchicalKeywords({"Places|Harbour", i % 2 ? "Boats" : "Sea"}, true);
        m.setKeywords(m.hierarchicalKeywords, true);
        photo->setMetadata(m);
        const VXResult err = catalog->update(photo, kVXExploreWriteProperties, QStringLiteral("bench"));
        photo->Release();
        if (err) return 1;
    }
    std::printf("catalogued %d photos in %lld ms, metadata written in %.0f ms\n", added,
                (long long)catalogueMs, (benchstats::now() - fill) * 1000);

    int merged = 0;
    const double command = benchstats::medianTime(runs, [&] {
        BRUndoCmdGetMetaData cmd(nullptr, keys);
        cmd.redo();
        merged = cmd.mergedCount();
    });
    const double query = benchstats::medianTime(runs, [&] {
        VXExploreMetadataProperties m;
        catalog->mergedMetadata(keys, &m);
    });
    // What reading each photo by itself would cost: one item read per key.
    const double perItem = benchstats::medianTime(runs, [&] {
        std::optional<VXExploreMetadataProperties> acc;
        for (const VXExploreKey& key : keys) {
            VXExploreBaseItem* item = nullptr;
            if (catalog->readCopy(key, 16, &item) != kVXNoErr || !item) continue;
            if (!acc)
                acc = item->metadata();
            else
                BRUndoCmdGetMetaData::mergeMetadata(*acc, item->metadata());
            item->Release();
        }
    });
    const QList<VXExploreKey> ten = keys.mid(0, 10);
    int mergedTen = 0;
    const double small = benchstats::medianTime(runs * 20, [&] {
        BRUndoCmdGetMetaData cmd(nullptr, ten);
        cmd.redo();
        mergedTen = cmd.mergedCount();
    });
    std::printf("%d photos (%d merged), median of %d runs:\n", photos, merged, runs);
    std::printf("  BRUndoCmdGetMetaData           %8.1f ms\n", command * 1000);
    std::printf("  catalog mergedMetadata (1 query) %6.1f ms\n", query * 1000);
    std::printf("  one item read per photo        %8.1f ms\n", perItem * 1000);
    std::printf("  ratio command / query          %8.2f\n", query > 0 ? command / query : 0.0);
    std::printf("  %d of 10 photos, inline        %8.2f ms\n", mergedTen, small * 1000);
    std::printf("  peak resident size             %8ld MiB\n", benchstats::peakKiB() / 1024);
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
