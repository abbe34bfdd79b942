// Downloading the originals of cloud-only photos (BRNimbrelDownloadOriginalCmd:
// each original fetched, written whole beside its final name, put in place
// and catalogued with the cloud photo's metadata) from the cloud-sync fake's
// folder, against copying the same files into a folder with the file
// operations (SXFileOpCopy, each copy catalogued), in one catalog. Before
// each timed run the scratch file system is flushed and the other's files
// removed, so neither pays for the other's (or the setup's) writes to the
// disk, and the two take turns going first. The copy's sources are hard
// links of the cloud folder's files (half the scratch space). Prints the
// median of the runs, their ratio and the download's peak memory above what
// the process held before it (about one original).
//   originalsbench [--originals 200] [--megabytes 20] [--runs 3]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// Everything written so far on the folder's file system reaches the disk.
void flushFileSystem(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int originals = benchstats::argValue(argc, argv, "--originals", 200);
    const int megabytes = benchstats::argValue(argc, argv, "--megabytes", 20);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString cloudFolder = dir.filePath("cloud"), localFolder = dir.filePath("local");
    const QString downloadsFolder = dir.filePath("downloads"), copiesFolder = dir.filePath("copies");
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
            const QString cloudFile = cloudFolder + "/" + item->guid();
            {
                QFile file(cloudFile);
                if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
            }
            if (::link(QFile::encodeName(cloudFile).constData(),
                       QFile::encodeName(localFolder + "/" + name).constData()) != 0)
                return 1;
            SXFileOpItemGroup group;
            group.addItem(SXFileOpLocation::forPath(VXQtPath(localFolder + "/" + name)), VXQtPath(), false);
            group.destination = VXQtPath(copiesFolder, true);
            groups.groups.append(group);
        }
        long peakAbove = 0;
        std::vector<double> downloads, copies;
        auto runDownload = [&] {
            emptyFolder(downloadsFolder);
            emptyFolder(copiesFolder);
            flushFileSystem(dir.path());
            const long before = benchstats::resettablePeakKiB();
            benchstats::resetPeak();
            const auto start = benchstats::Clock::now();
            BRNimbrelDownloadOriginalCmd cmd;
            int32_t done = 0, failed = 0;
            const VXResult err = cmd.downloadNow(keys, VXQtPath(downloadsFolder, true), &done, &failed);
            downloads.push_back(benchstats::seconds(start));
            if (err || done != originals)
                std::fprintf(stderr, "download: %d, %d done\n", int(err), int(done));
            peakAbove = std::max(peakAbove, benchstats::resettablePeakKiB() - before);
        };
        auto runCopy = [&] {
            emptyFolder(downloadsFolder);
            emptyFolder(copiesFolder);
            flushFileSystem(dir.path());
            const auto start = benchstats::Clock::now();
            SXFileOpCopy op(groups);
            if (const VXResult err = op.perform()) std::fprintf(stderr, "copy: %d\n", int(err));
            copies.push_back(benchstats::seconds(start));
        };
        for (int run = 0; run < runs; ++run) {
            if (run % 2 == 0) {
                runDownload();
                runCopy();
            } else {
                runCopy();
                runDownload();
            }
        }
        const double download = benchstats::median(downloads), copy = benchstats::median(copies);
        std::printf("%d originals of %d MB: download %.2f s, file-operation copy %.2f s, ratio %.2f; "
                    "download peak %.1f MB above the start\n",
                    originals, megabytes, download, copy, copy > 0 ? download / copy : 0.0,
                    double(std::max(0L, peakAbove)) / 1024.0);
    }
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
