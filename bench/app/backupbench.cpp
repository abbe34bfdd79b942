// backupbench: catalog backup and restore in fresh temporary HOME and XDG
// folders. Measures
//   - backup throughput (MB/s of data backed up) against plainly copying the
//     same files, as a ratio;
//   - the restore of a backup holding a catalog of N photos (50,000 by
//     default), including the folder reconciliation;
//   - matching M missing folders (1,000 by default) against a folder tree on
//     a test volume: the cache fill and the matching.
// Usage: backupbench [--photos N] [--folders M] [--extras-mb X]

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "catalogfill.h"
#include "sxrestore.h"
#include "sxrestorecontext.h"
#include "sxrestorefilesystem.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"

namespace {

qint64 folderBytes(const QString& root) {
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

} // namespace

int main(int argc, char** argv) {
    int photos = 50000, folders = 1000, extrasMB = 64;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos"))
            photos = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--folders"))
            folders = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--extras-mb"))
            extrasMB = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, (home.path() + "/" + var).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The data: a catalog of N photos, the photo-settings database and
    // extras of incompressible files (as photos' borders and textures are).
    QDir().mkpath(SXRestore::catalogFolder().toString());
    int32_t added = 0;
    if (scaloraFillCatalog(SXRestore::catalogFolder().toString(), photos, &added)) return 1;
    QDir().mkpath(SXRestore::photoSettingsFolder().toString());
    VXNDService::buildDatabaseAtVersion(SXRestore::photoSettingsFolder(), VXNDService::latestVersion());
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < extrasMB; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        const QString file = QStringLiteral("%1/Textures/Set %2/t%3.jpg")
                                 .arg(SXRestore::extrasFolder().toString())
                                 .arg(i / 16)
                                 .arg(i);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(block);
    }
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel";
    const double mb = folderBytes(data) / 1048576.0;

    QElapsedTimer timer;
    timer.start();
    copyTree(data, home.path() + "/plain-copy");
    const double copyS = timer.nsecsElapsed() / 1e9;
    const QString archive = home.path() + "/bench.vxbackup";
    QString error;
    timer.restart();
    if (SXRestore::writeBackup(VXQtPath(archive), nullptr, &error)) {
        std::fprintf(stderr, "backup failed: %s\n", qPrintable(error));
        return 1;
    }
    const double backupS = timer.nsecsElapsed() / 1e9;
    std::printf("backup: %.1f MB of data (catalog of %d photos), archive %.1f MB\n", mb, photos,
                QFileInfo(archive).size() / 1048576.0);
    std::printf("backup: %.3f s, %.1f MB/s; plain copy %.3f s, %.1f MB/s; backup/copy time ratio %.2f\n",
                backupS, mb / backupS, copyS, mb / copyS, backupS / copyS);

    // Restore of that backup. Its photo folders do not exist here and no
    // volume holds them: every folder is looked for and listed as missing.
    SXRestoreFilesystem::setVolumeSource([] { return QList<SXRestoreVolume>(); });
    {
        SXRestoreContext context;
        timer.restart();
        const VXResult r = SXRestore::restoreFromBackup(&context, VXQtPath(archive), nullptr, &error);
        const double restoreS = timer.nsecsElapsed() / 1e9;
        std::printf("restore: %d photos in %.3f s (result %d, %d folders not found)\n", photos, restoreS, r,
                    int(context.foldersNotFound.size()));
    }

    // Matching: M missing folders of 5 photos each, moved to a test volume
    // three levels down (with 4 other folders per level as distractors).
    const QString volume = home.path() + "/volume";
    {
        const QString catalogDir = home.path() + "/match-catalog";
        QDir().mkpath(catalogDir);
        auto* catalog = new VXExploreService;
        bool upgrade = false;
        catalog->open(VXQtPath(catalogDir, true), &upgrade);
        QList<VXQtPath> paths;
        for (int f = 0; f < folders; ++f) {
            const QString moved =
                QStringLiteral("%1/d%2/e%3/Shoot %4").arg(volume).arg(f % 7).arg(f % 13).arg(f);
            QDir().mkpath(moved);
            for (int p = 0; p < 5; ++p) {
                QFile file(QStringLiteral("%1/P%2.jpg").arg(moved).arg(p));
                file.open(QIODevice::WriteOnly);
                paths.append(VXQtPath(QStringLiteral("/gone/Shoot %1/P%2.jpg").arg(f).arg(p)));
            }
        }
        int32_t n = 0;
        catalog->addPhotos(paths, &n);
        SXRestoreFilesystem::setVolumeSource([&] { return QList<SXRestoreVolume>{{volume, "ext4"}}; });
        SXRestoreContext context;
        QList<VXExploreBaseItem*> notFound;
        timer.restart();
        SXRestoreFilesystem cache(SXRestore::kReconcileDepth);
        cache.fill();
        const double fillS = timer.nsecsElapsed() / 1e9;
        timer.restart();
        const VXResult r = SXRestore::reconcileFolders(&context, catalog, &notFound, nullptr);
        const double matchS = timer.nsecsElapsed() / 1e9;
        std::printf("matching: %d missing folders; cache fill of %d folders %.3f s; reconcile (fill, match, "
                    "move) %.3f s (result %d, %d not found)\n",
                    folders, cache.folderCount(), fillS, matchS, r, int(notFound.size()));
        for (VXExploreBaseItem* item : notFound)
            item->Release();
        catalog->shutdown();
        catalog->Release();
    }
    SXRestoreFilesystem::setVolumeSource({});
    return 0;
}
