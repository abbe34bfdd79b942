// The metadata pane following the selection, over a catalogued folder of N
// photos (default 1,000; hard links of a few small JPEGs, each given its own
// catalog metadata: a shared description, city and position, a title of its
// own, one of five ratings, two keywords). For 1, 10 and N targeted photos:
//  - the whole refresh as the browse controller runs it when the selection
//    settles: the merged record of the photos (BRUndoCmdGetMetaData, "<Mixed>"
//    where they differ), then the pane's refill of every field on
//    updateMetaDataPane();
//  - the pane's refill alone (BRMetaDataPane::updateUI) from that record.
//
// With keywords=K each photo holds K keywords instead (half of them shared
// by every photo); last, one photo holding the most keywords a read keeps
// (10,000) is refreshed alone: GUI-thread time per selection change.
//
//   brmetadatapanebench [photos=1000] [runs=9] [keywords=2]
//
// Prints medians in milliseconds and the peak resident size.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brmetadatapane.h"
#include "brplugin.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"

namespace {

class BenchHost : public KMFHost {};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 9;
    const int keywordCount = argc > 3 ? std::max(2, atoi(argv[3])) : 2;

    QTemporaryDir dir;
    benchcatalog::CataloguedFolder made;
    if (!benchcatalog::makeCataloguedFolder(dir.path(), dir.path() + "/store", photos, 8, 64, 48, &made)) {
        std::fprintf(stderr, "the catalogued folder cannot be made\n");
        return 1;
    }
    VXExploreService* catalog = made.catalog;
    const QString folder = dir.path() + "/photos";
    const qint64 catalogMs = made.catalogueMs;
    QList<VXExploreKey> keys;
    for (int i = 0; i < photos; ++i) {
        VXExploreKey key;
        catalog->keyFromPath(VXQtPath(QString("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QChar('0'))), &key);
        VXExplorePhoto* photo = nullptr;
        if (!key.isValid() || catalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) return 1;
        VXExploreMetadataProperties m = photo->metadata();
        m.description = QStringLiteral("Harbour at dawn");
        m.locationCity = QStringLiteral("Porto");
        m.gps = QString::fromUtf8("41°8'27.0\"N 8°36'40.0\"W");
        m.gpsAltitude = QStringLiteral("35 m");
        m.title = QStringLiteral("Frame %1").arg(i);
        m.rating = i % 5;
        if (keywordCount == 2) {
            m.setKeywords({"Harbour", i % 2 ? "Boats" : "Sea"}, true);
        } else {
            QStringList words;
            for (int k = 0; k < keywordCount; ++k)
                words << (k % 2 ? QString("own %1 %2").arg(i).arg(k) : QString("shared %1").arg(k));
            m.setKeywords(words, true);
        }
        photo->setMetadata(m);
        const VXResult err = catalog->update(photo, kVXExploreWriteProperties, QStringLiteral("bench"));
        photo->Release();
        if (err) return 1;
        keys << key;
    }

    auto plugin = std::make_unique<BRPlugin>();
    BenchHost host;
    auto controller = std::make_unique<BRController>(&host);
    auto pane = std::make_unique<BRMetaDataPane>(controller.get());
    pane->setController(controller.get());
    pane->resize(300, 1200);

    std::printf("photos %d with %d keywords each (catalogued in %lld ms), median of %d runs\n", photos,
                keywordCount, static_cast<long long>(catalogMs), runs);
    std::printf("%10s %18s %14s\n", "targeted", "refresh (ms)", "fill (ms)");
    bool ok = true;
    for (const int n : {1, 10, photos}) {
        const QList<VXExploreKey> targets = keys.mid(0, n);
        const double refresh = benchstats::medianTime(runs, [&] { controller->updateMetaDataInfo(targets); });
        ok = ok && controller->hasMetadata() && (n == 1 || controller->title() == QLatin1String("<Mixed>"));
        const double fill = benchstats::medianTime(runs * 5, [&] { pane->updateUI(); });
        std::printf("%10d %18.3f %14.3f\n", n, refresh * 1000, fill * 1000);
    }
    // One photo at the keyword limit.
    {
        VXExplorePhoto* photo = nullptr;
        if (catalog->readPhotoCopy(keys.first(), &photo) != kVXNoErr || !photo) return 1;
        VXExploreMetadataProperties m = photo->metadata();
        QStringList words;
        for (int k = 0; k < kVXExploreMaxKeywords; ++k)
            words << QString("keyword number %1").arg(k);
        m.setKeywords(words, true);
        photo->setMetadata(m);
        const VXResult err = catalog->update(photo, kVXExploreWriteProperties, QStringLiteral("bench"));
        photo->Release();
        if (err) return 1;
        const QList<VXExploreKey> one = {keys.first()};
        const double refresh = benchstats::medianTime(runs, [&] { controller->updateMetaDataInfo(one); });
        const double fill = benchstats::medianTime(runs, [&] { pane->updateUI(); });
        std::printf("%10s %18.3f %14.3f\n", "1 at cap", refresh * 1000, fill * 1000);
    }
    std::printf("peak resident %ld MiB%s\n", benchstats::peakKiB() / 1024,
                ok ? "" : "  [a record was wrong]");

    pane.reset();
    controller->shutdown();
    controller.reset();
    plugin.reset();
    catalog->shutdown();
    return ok ? 0 : 2;
}
