// Downloading the originals of cloud-only photos (BRNimbrelDownloadOriginalCmd:
// each original fetched, written whole beside its final name, put in place
// and catalogued with the cloud photo's metadata) from the cloud-sync fake's
// folder, against copying the same files into a folder with the file
// operations (SXFileOpCopy, each copy catalogued). Both run with a fresh
// catalog. Prints the median of the runs, their ratio and the download's
// peak memory above what the process held before it (about one original).
//   originalsbench [--originals 200] [--megabytes 20] [--runs 1]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

#include "SXFileOpCopy.h"
#include "benchstats.h"
#include "brnimbreldownloadoriginalcmd.h"
#include "catalog_fixture.h"
#include "nimbrel_fake.h"
#include "sxsettings.h"
#include "vx/core/VXHandle.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {

// The same bytes for every file: the figures are the file and catalog work.
QByteArray originalBytes(int megabytes) {
    QByteArray bytes(megabytes * 1024 * 1024, Qt::Uninitialized);
    std::mt19937 random(7);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(random());
    return bytes;
}

void emptyFolder(const QString& path) {
    QDir(path).removeRecursively();
    QDir().mkpath(path);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int originals = benchstats::argValue(argc, argv, "--originals", 200);
    const int megabytes = benchstats::argValue(argc, argv, "--megabytes", 20);
    const int runs = benchstats::argValue(argc, argv, "--runs", 1);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString cloudFolder = dir.filePath("cloud"), localFolder = dir.filePath("local");
    const QString downloads = dir.filePath("downloads"), copies = dir.filePath("copies");
    QDir().mkpath(cloudFolder);
    QDir().mkpath(localFolder);
    if (scalora_test::startSharedCatalog(dir.filePath("store"))) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    SXSettings::sharedInstance()->setWriteNonDestructiveSidecars(false);
    QList<VXExploreKey> keys;
    SXFileOpItemGroups groups;
    {
        scalora_test::FakeNimbrelScope cloud(catalog);
        cloud.fake().setOriginalsFolder(cloudFolder);
        const QByteArray bytes = originalBytes(megabytes);
        for (int i = 0; i < originals; ++i) {
            const QString name = QStringLiteral("IMG_%1.jpg").arg(i);
            VXRefOwner<VXExploreBaseItem> item(VXExploreBaseItem::create(kVXExploreItemPhoto));
            item->setName(name);
            item->setNimbrel(true);
            if (catalog->update(item, kVXExploreWriteAll, QString())) return 1;
            keys << item->key();
            for (const QString& path : {cloudFolder + "/" + item->guid(), localFolder + "/" + name}) {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
            }
            SXFileOpItemGroup group;
            group.addItem(SXFileOpLocation::forPath(VXQtPath(localFolder + "/" + name)), VXQtPath(), false);
            group.destination = VXQtPath(copies, true);
            groups.groups.append(group);
        }
        long peakAbove = 0;
        const double download = benchstats::medianTime(runs, [&] {
            emptyFolder(downloads);
            const long before = benchstats::resettablePeakKiB();
            benchstats::resetPeak();
            BRNimbrelDownloadOriginalCmd cmd;
            int32_t done = 0, failed = 0;
            const VXResult err = cmd.downloadNow(keys, VXQtPath(downloads, true), &done, &failed);
            if (err || done != originals)
                std::fprintf(stderr, "download: %d, %d done\n", int(err), int(done));
            peakAbove = std::max(peakAbove, benchstats::resettablePeakKiB() - before);
        });
        const double copy = benchstats::medianTime(runs, [&] {
            emptyFolder(copies);
            SXFileOpCopy op(groups);
            if (const VXResult err = op.perform()) std::fprintf(stderr, "copy: %d\n", int(err));
        });
        std::printf("%d originals of %d MB: download %.2f s, file-operation copy %.2f s, ratio %.2f; "
                    "download peak %.1f MB above the start\n",
                    originals, megabytes, download, copy, copy > 0 ? download / copy : 0.0,
                    double(std::max(0L, peakAbove)) / 1024.0);
    }
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
