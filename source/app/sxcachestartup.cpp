/*
 * Settles at start-up where the image cache and the browse disk cache live. A configured location
 * is used if it passes its checks; otherwise the default steps in, after a warning the user may
 * have switched off. The image cache has the stricter checks, a real write and a free space
 * minimum, and its folder is emptied before use, whereas the disk cache location only has to
 * exist. The free space probe and the default base folder can be replaced, and one mutex guards
 * both.
 */
#include "sxcachestartup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>

#include "sxinitchain.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

QMutex gMutex;
std::function<int64_t(const QString&)> gProbe;
QString gBase;

}  // namespace

bool SXCacheStartup::canWriteToLocation(const QString& folder) {
    if (folder.isEmpty()) return false;
    QFileInfo info(folder);
    if (!info.isDir()) return false;
    // Permission bits do not tell about read-only mounts or ACLs: try.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".sxwrite-XXXXXX")));
    // The temporary file is deleted when probe goes out of scope, so the test leaves nothing
    // behind in the folder.
    return probe.open();
}

int64_t SXCacheStartup::bytesFree(const QString& path) {
    std::function<int64_t(const QString&)> probe;
    {
        QMutexLocker lock(&gMutex);
        // Copied under the lock but called after it is released, so a slow probe blocks nobody and
        // one that calls back into setFreeSpaceProbe() cannot deadlock.
        probe = gProbe;
    }
    if (probe) return probe(path);
    QStorageInfo storage(path);
    // -1 stands for an unknown amount.
    if (!storage.isValid()) return -1;
    return storage.bytesAvailable();
}

void SXCacheStartup::setFreeSpaceProbe(std::function<int64_t(const QString&)> probe) {
    QMutexLocker lock(&gMutex);
    gProbe = std::move(probe);
}

QString SXCacheStartup::defaultBaseFolder() {
    {
        QMutexLocker lock(&gMutex);
        // An empty override counts as not set, so setDefaultBaseFolder(QString()) brings the
        // product's data folder back.
        if (!gBase.isEmpty()) return gBase;
    }
    return VXQtPathUtils::getUserAppDataPath().toString();
}

void SXCacheStartup::setDefaultBaseFolder(const QString& folder) {
    QMutexLocker lock(&gMutex);
    gBase = folder;
}

// Go by the result, not by the folder: it is empty when no base was found, but still names the
// path when creating it failed.
VXResult SXCacheStartup::chooseImageCacheFolder(SXSettings* settings, const QString& displayName, QWidget* parent,
                                                QString* folder) {
    folder->clear();
    VXBookmark* bookmark = settings->memoryCachePath();
    const QString bookmarked = bookmark ? bookmark->path() : QString();
    QString base;
    // The tests run from cheap to costly and stop at the first failure, so the write test never
    // runs on a missing path. Exactly kMinFreeBytes is enough.
    if (!bookmarked.isEmpty() && QFileInfo::exists(bookmarked) && canWriteToLocation(bookmarked) &&
        bytesFree(bookmarked) >= kMinFreeBytes) {
        base = QDir::cleanPath(bookmarked);
    } else {
        if (!bookmarked.isEmpty() && settings->memoryCacheShowPathNotExistWarning()) {
            TessolMessageBox box(QMessageBox::Warning, QStringLiteral("Memory Cache Location"),
                                 QStringLiteral("The memory cache location %1 doesn't exist.  The default location is "
                                                "going to be used.")
                                     .arg(QDir::toNativeSeparators(bookmarked)),
                                 QMessageBox::Ok, parent);
            box.setDontShowMeThisAgain(false);
            // The warning is switched off only by OK with the box ticked. The bookmark itself
            // stays unchanged, so the next start tries it again.
            if (box.exec() == QMessageBox::Ok && box.isDontShowMeThisAgainChecked())
                settings->setMemoryCacheShowPathNotExistWarning(false);
        }
        base = defaultBaseFolder();
        if (base.isEmpty()) {
            VXLogEvent(kVXErrNotFound, "sxmainwindow.qt", __LINE__);
            return kVXErrNotFound;
        }
    }
    // The cache is always a folder of its own below the chosen one: the
    // clean-up below empties it at every start, so it must never be a
    // folder that holds anything else (the bookmark's default is the
    // product's data folder, with the catalog in it).
    *folder = QDir(base).filePath(displayName + QStringLiteral(" Cache"));
    // With base /data and displayName Foo this is /data/Foo Cache. An existing folder is emptied
    // and kept; a missing one is created below.
    if (QFileInfo(*folder).isDir()) {
        cleanupTileStore(*folder);
        return kVXNoErr;
    }
    if (!QDir().mkpath(*folder)) {
        VXLogEvent(kVXErrFileWrite, "sxmainwindow.qt", __LINE__);
        SXInitChain::setFailureMessage(
            QStringLiteral("The image cache folder \"%1\" cannot be created.").arg(QDir::toNativeSeparators(*folder)));
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}

int SXCacheStartup::cleanupTileStore(const QString& folder) {
    int count = 0;
    QStringList folders;
    // Hidden and System bring in dot files and broken links too; an entry left out here would keep
    // its folder from being removed later.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder takes the other branch, where the link itself is removed and the
        // contents of its target stay untouched. Real folders are only collected, as they still
        // hold files during the walk.
        if (info.isDir() && !info.isSymLink()) {
            folders << info.filePath();
        } else {
            QFile::remove(info.filePath());
            ++count;
        }
    }
    // The store makes what it needs below the folder again: emptied
    // sub-folders go too, deepest first (a folder that still holds a file
    // that could not be removed stays).
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/')); });
    // More slashes mean deeper, so c/a/b goes before c/a and each parent has lost its sub-folders
    // by its turn. rmdir() refuses a folder that is not empty.
    for (const QString& f : folders) QDir().rmdir(f);
    VXLogWithParams(kVXLogInfo, nullptr, 0, "Cleanup: Removed %d tile store files.\n", count);
    return count;
}

QString SXCacheStartup::verifyDiskCacheLocation(SXSettings* settings, QWidget* parent, bool* warnOnce) {
    const QString configured = settings->browseDiskCacheLocation().toString();
    if (!configured.isEmpty() && QFileInfo::exists(configured)) return configured;
    const QString fallback = settings->defaultBrowseDiskCacheLocation().toString();
    // A missing default, or no setting at all, is no reason to ask: the default is created and
    // used. cleanPath() makes /a/cache/ and /a/cache compare equal.
    if (QDir::cleanPath(configured) == QDir::cleanPath(fallback) || configured.isEmpty()) {
        if (!QFileInfo::exists(fallback)) QDir().mkpath(fallback);
        return fallback;
    }
    // Without a question the missing location is returned unchanged, so the caller cannot assume
    // that the result exists. A null warnOnce also suppresses the question; a shared flag limits
    // it to one across several calls.
    if (!settings->memoryCacheShowPathNotExistWarning() || !warnOnce || !*warnOnce) return configured;
    *warnOnce = false;
    TessolMessageBox box(QMessageBox::Warning, QStringLiteral("Disk Cache Location"),
                         QStringLiteral("The disk cache location cannot be found."), QMessageBox::Ok | QMessageBox::Reset,
                         parent);
    box.setInformativeText(QStringLiteral("The location %1 cannot be found.  The default location will be used for "
                                          "this section or you can reset to the default.")
                               .arg(QDir::toNativeSeparators(configured)));
    const int answer = box.exec();
    if (answer != QMessageBox::Ok && answer != QMessageBox::Reset) return configured;
    if (!QFileInfo::exists(fallback)) QDir().mkpath(fallback);
    // Only Reset stores the default. After OK the setting keeps the missing location, so a later
    // call with a fresh flag asks again.
    if (answer == QMessageBox::Reset) settings->setBrowseDiskCacheLocation(VXQtPath(fallback, true));
    return fallback;
}
