// A metadata preset applied to a selection, over a catalogued folder of N
// photos (default 1,000; hard links of a few real JPEGs, each with catalog
// metadata of its own: a title, a description, two keywords):
//  - BRUndoCmdEditBulkMetaData over the whole selection as the metadata
//    pane pushes it (on its thread under the shared progress): each photo
//    read, the preset's fields written over it, its keywords merged, the
//    catalog record and the XMP sidecar written; then its undo;
//  - the same catalog writes done directly, one photo after the other on
//    the calling thread, as the floor.
// The preset is the stored form of a few IPTC fields, a rating and two
// keywords, read back as applying reads it.
//
//   brmetadatapresetbench [photos=1000] [runs=5]
//
// Prints medians in milliseconds, the ratio command / direct writes and the
// peak resident size.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brmetadatapresets.h"
#include "brundocmdeditbulkmetadata.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {

// What applying writes to one photo: the preset's fields over the photo's,
// its keywords added.
void applyDirectly(const VXExploreMetadataProperties& preset, VXExploreMetadataProperties* m) {
    VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsAdd, preset.keywords, m);
    m->headline = preset.headline;
    m->copyright = preset.copyright;
    m->creditLine = preset.creditLine;
    m->locationCity = preset.locationCity;
    m->rating = preset.rating;
    m->metadataTemplateGUID = preset.metadataTemplateGUID;
}

bool writeAll(VXExploreService* catalog, const QList<VXExploreKey>& keys,
              const std::function<void(int, VXExploreMetadataProperties*)>& change) {
    for (int i = 0; i < keys.size(); ++i) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(keys[i], 16, &item) != kVXNoErr || !item) return false;
        VXExploreMetadataProperties m = item->metadata();
        change(i, &m);
        item->setMetadata(m);
        const VXResult err = catalog->update(item, kVXExploreWriteSidecar, QStringLiteral("bench"));
        item->Release();
        if (err) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(2, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString root = dir.path() + "/Big";
    benchcatalog::CataloguedFolder made;
    if (!benchcatalog::makeCataloguedFolder(root, dir.path() + "/store", photos, 16, 320, 240, &made))
        return 1;
    VXExploreService* catalog = made.catalog;
    const VXExploreKey folder = made.folder;
    const int added = made.added;
    const qint64 catalogueMs = made.catalogueMs;
    QList<VXExploreKey> keys;
    for (int i = 0; i < photos; ++i) {
        const QString path = QStringLiteral("%1/photos/IMG_%2.jpg").arg(root).arg(i, 6, 10, QChar('0'));
        VXExploreKey key;
        if (catalog->keyFromPath(VXQtPath(path), &key) != kVXNoErr) return 1;
        keys.append(key);
    }
    QList<VXExploreMetadataProperties> originals;
    const bool filled = writeAll(catalog, keys, [&](int i, VXExploreMetadataProperties* m) {
        m->title = QStringLiteral("Frame %1").arg(i);
        m->description = QStringLiteral("Harbour at dawn");
        VXExploreMetadataApplyEdit(kVXMetadataEditKeywordsSet,
                                   QStringList{"Places|Harbour", i % 2 ? "Boats" : "Sea"}, m);
        originals.append(*m);
    });
    if (!filled) return 1;
    std::printf("catalogued %d photos in %lld ms\n", added, (long long)catalogueMs);

    VXExploreMetadataProperties values;
    values.keywords = QStringList{"Trip", "Places|Harbour"};
    values.headline = QStringLiteral("Summer in the harbour");
    values.copyright = QStringLiteral("(c) 2026 Ann Example");
    values.creditLine = QStringLiteral("Ann Example");
    values.locationCity = QStringLiteral("Porto");
    values.rating = 4;
    VXExploreMetadataProperties preset;
    if (BRMetaDataPresets::metadataFromData(BRMetaDataPresets::metadataToData(values), &preset)) return 1;
    preset.metadataTemplateGUID = "bench-preset";

    std::vector<double> redoTimes, undoTimes, directTimes;
    for (int r = 0; r < runs; ++r) {
        BRUndoCmdEditBulkMetaData cmd(nullptr, nullptr, keys, preset);
        if (!cmd.prepare()) return 1;
        double start = benchstats::now();
        cmd.redo();
        redoTimes.push_back(benchstats::now() - start);
        if (cmd.result()) return 1;
        start = benchstats::now();
        cmd.undo();
        undoTimes.push_back(benchstats::now() - start);

        start = benchstats::now();
        if (!writeAll(catalog, keys, [&](int, VXExploreMetadataProperties* m) { applyDirectly(preset, m); }))
            return 1;
        directTimes.push_back(benchstats::now() - start);
        // Back to the photos' own values for the next run (not timed).
        if (!writeAll(catalog, keys, [&](int i, VXExploreMetadataProperties* m) { *m = originals[i]; }))
            return 1;
    }
    const double redo = benchstats::median(redoTimes);
    const double undo = benchstats::median(undoTimes);
    const double direct = benchstats::median(directTimes);
    std::printf("%d photos, median of %d runs:\n", photos, runs);
    std::printf("  BRUndoCmdEditBulkMetaData redo %8.1f ms\n", redo * 1000);
    std::printf("  its undo                       %8.1f ms\n", undo * 1000);
    std::printf("  the same writes done directly  %8.1f ms\n", direct * 1000);
    std::printf("  ratio command / direct         %8.2f\n", direct > 0 ? redo / direct : 0.0);
    std::printf("  peak resident size             %8ld MiB\n", benchstats::peakKiB() / 1024);
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
