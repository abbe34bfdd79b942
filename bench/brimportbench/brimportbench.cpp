// The import back end over a card folder of N JPEGs (default 500; hard links
// of a few real 1-megapixel JPEGs):
//  - an import through the source manager, each file renamed by a pattern,
//    copied through the working folder, its metadata read, catalogued and
//    given its sidecar, against `cp` of the same files to the same file
//    system in the same run;
//  - 10,000 duplicate lookups through the duplicate record against the same
//    indexed query made directly through SQLite's C API.
//
//  - with `big 1`, one 2 GB file on a card folder under /var/tmp imported
//    against `cp` of it (with its sync), in MB/s, and the peak resident
//    size's growth during the import.
//
// `cp` is timed as `cp -r` followed by `sync`: the import's copies are on
// the disk when it ends, so the copy it is measured against is too.
//
//  - with `backup 1`, the import also makes a backup copy of each photo
//    in a second folder, against two `cp -r` (and one `sync`).
//
//   brimportbench [photos 500] [runs 3] [big 0] [backup 0]
//
// Prints medians in milliseconds and the ratios.

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "brimportjob.h"
#include "brimportparams.h"
#include "brimportsourcemanager.h"
#include "sxrenamerules.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImportDuplicateDetector.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = benchstats::argValue(argc, argv, "photos", 500);
    const int runs = benchstats::argValue(argc, argv, "runs", 3);
    const bool backup = benchstats::argValue(argc, argv, "backup", 0) != 0;
    QTemporaryDir tmp;
    const QString root = tmp.path();
    const QString card = root + "/CARD/DCIM/100TEST";
    QDir().mkpath(card);
    QStringList sources;
    for (int i = 0; i < 4; ++i) {
        const QString s = QStringLiteral("%1/source%2.jpg").arg(root).arg(i);
        if (!benchphoto::writeJpeg(s, 1200, 800)) return std::fprintf(stderr, "no JPEG\n"), 1;
        sources << s;
    }
    if (!benchcatalog::linkPhotos(sources, card, photos, 5)) return std::fprintf(stderr, "no links\n"), 1;
    VXExploreService* catalog = benchcatalog::openCatalog(root + "/store");
    if (!catalog) return std::fprintf(stderr, "no catalog\n"), 1;
    IBRImportSourceManager* manager = IBRImportSourceManager::instanceAddRef();
    manager->createDuplicateDetector(root + "/AlreadyImportedDB");
    manager->setFolderSource(VXQtPath(root + "/CARD", true));
    const QString id = manager->folderSourceId();
    manager->openSource(id);

    std::vector<double> importMs, cpMs;
    for (int run = 0; run < runs; ++run) {
        const QString dest = QStringLiteral("%1/dest%2").arg(root).arg(run);
        const QString copy = QStringLiteral("%1/cp%2").arg(root).arg(run);
        QDir().mkpath(dest);
        manager->fillVolumeContent(id, true, false);
        manager->openSession(id);
        auto* params = new BRImportParams();
        params->mSourceId = id;
        params->mDestination = VXQtPath(dest, true);
        params->mCopyFiles = true;
        if (backup) {
            const QString folder = QStringLiteral("%1/backup%2").arg(root).arg(run);
            QDir().mkpath(folder);
            params->mBackupEnabled = true;
            params->mBackupFolder = VXQtPath(folder, true);
        }
        SXRenameRules* rules = params->renameRules();
        rules->mEnabled = true;
        rules->mPattern = QStringLiteral("Trip-{date_YYYY}-{seq_nnnn}");
        auto* job = new BRImportJob();
        job->setSourceManager(manager);
        job->setParams(params);
        job->setSynchronous(true);
        auto started = benchstats::Clock::now();
        job->run();
        importMs.push_back(benchstats::ms(started));
        if (job->importedCount() != photos)
            std::fprintf(stderr, "imported %d of %d\n", job->importedCount(), photos);
        job->Release();
        params->Release();
        started = benchstats::Clock::now();
        QProcess::execute("cp", {"-r", card, copy});
        if (backup) QProcess::execute("cp", {"-r", card, copy + "-backup"});
        QProcess::execute("sync", {});
        cpMs.push_back(benchstats::ms(started));
    }
    const double importMedian = benchstats::median(importMs);
    const double cpMedian = benchstats::median(cpMs);
    std::printf("import of %d JPEGs%s: %.0f ms (%.2f ms a photo); cp -r%s + sync: %.0f ms; ratio %.2f\n",
                photos, backup ? " with a backup" : "", importMedian, importMedian / photos,
                backup ? " twice" : "", cpMedian, importMedian / cpMedian);

    // Duplicate lookups: the record of the imports above.
    VXImportDuplicateDetector* detector = nullptr;
    VXImportDuplicateDetector::create(root + "/AlreadyImportedDB", &detector);
    const QDateTime when = QFileInfo(card + "/IMG_00001.jpg").lastModified().toUTC();
    constexpr int kLookups = 10000;
    auto started = benchstats::Clock::now();
    int found = 0;
    for (int i = 0; i < kLookups; ++i) {
        bool imported = false;
        detector->alreadyImported(QStringLiteral("IMG_%1.jpg").arg(i % photos, 5, 10, QChar('0')), when,
                                  &imported);
        found += imported;
    }
    const double detectorMs = benchstats::ms(started);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(root + "/AlreadyImportedDB").constData(), &db, SQLITE_OPEN_READONLY,
                    nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM imported WHERE name = ?1 AND captured = ?2", -1, &st, nullptr);
    started = benchstats::Clock::now();
    int direct = 0;
    for (int i = 0; i < kLookups; ++i) {
        const QByteArray name = QStringLiteral("IMG_%1.jpg").arg(i % photos, 5, 10, QChar('0')).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, when.toSecsSinceEpoch());
        direct += sqlite3_step(st) == SQLITE_ROW;
        sqlite3_reset(st);
    }
    const double sqliteMs = benchstats::ms(started);
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf("%d duplicate lookups: %.1f ms (%d found); direct SQLite: %.1f ms (%d found); ratio %.2f\n",
                kLookups, detectorMs, found, sqliteMs, direct, detectorMs / sqliteMs);
    std::printf("peak resident size: %ld MiB\n", benchstats::peakKiB() / 1024);

    if (benchstats::argValue(argc, argv, "big", 0)) {
        QTemporaryDir bigRoot(QStringLiteral("/var/tmp/brimportbench-XXXXXX"));
        const QString bigCard = bigRoot.path() + "/BIG/DCIM/100TEST";
        QDir().mkpath(bigCard);
        {
            QFile f(bigCard + "/CLIP0001.MP4");
            if (!f.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "no big file\n"), 1;
            QByteArray block(8 << 20, '\0');
            for (int i = 0; i < block.size(); i += 4)
                *reinterpret_cast<quint32*>(block.data() + i) = quint32(i) * 2654435761u;
            for (int i = 0; i < 256; ++i) {
                block[i] = char(i);
                f.write(block);
            }
        }
        QProcess::execute("sync", {});
        const double mb = double(QFileInfo(bigCard + "/CLIP0001.MP4").size()) / (1 << 20);
        manager->setFolderSource(VXQtPath(bigRoot.path() + "/BIG", true));
        const QString bigId = manager->folderSourceId();
        manager->openSource(bigId);
        manager->fillVolumeContent(bigId, true, false);
        manager->openSession(bigId);
        const QString dest = bigRoot.path() + "/dest";
        QDir().mkpath(dest);
        auto* params = new BRImportParams();
        params->mSourceId = bigId;
        params->mDestination = VXQtPath(dest, true);
        params->mCopyFiles = true;
        auto* job = new BRImportJob();
        job->setSourceManager(manager);
        job->setParams(params);
        job->setSynchronous(true);
        const long before = benchstats::peakKiB();
        auto started = benchstats::Clock::now();
        job->run();
        const double importS = benchstats::ms(started) / 1000;
        const long growth = benchstats::peakKiB() - before;
        if (job->importedCount() != 1) std::fprintf(stderr, "the big file was not imported\n");
        job->Release();
        params->Release();
        QDir(dest).removeRecursively();
        started = benchstats::Clock::now();
        QProcess::execute("cp", {"-r", bigCard, bigRoot.path() + "/cp"});
        QProcess::execute("sync", {});
        const double cpS = benchstats::ms(started) / 1000;
        std::printf("import of one %.0f MB file: %.0f MB/s; cp -r + sync: %.0f MB/s; %.2f of cp's rate; "
                    "peak resident growth %ld MiB\n",
                    mb, mb / importS, mb / cpS, cpS / importS, growth / 1024);
    }
    detector->Release();
    manager->Release();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
