#include "sxcachestartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "sxinitchain.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

QMutex gCacheMutex;
uint64_t gMinimumFree = VXCacheFolderCheck::kMinimumFreeBytes;
QString gBase;

} // namespace

void SXCacheStartup::setMinimumFreeBytes(uint64_t bytes) {
    QMutexLocker lock(&gCacheMutex);
    gMinimumFree = bytes ? bytes : VXCacheFolderCheck::kMinimumFreeBytes;
}

QString SXCacheStartup::defaultBaseFolder() {
    {
        QMutexLocker lock(&gCacheMutex);
        if (!gBase.isEmpty()) return gBase;
    }
    return VXQtPathUtils::getUserAppDataPath().toString();
}

void SXCacheStartup::setDefaultBaseFolder(const QString& folder) {
    QMutexLocker lock(&gCacheMutex);
    gBase = folder;
}

VXResult SXCacheStartup::chooseImageCacheFolder(SXSettings* settings, const QString& displayName,
                                                QWidget* parent, QString* folder) {
    folder->clear();
    VXBookmark* bookmark = settings->memoryCachePath();
    const QString base = defaultBaseFolder();
    QString bookmarked = bookmark ? bookmark->path() : QString();
    // A fresh profile's bookmark names the default location itself: when that
    // folder is short of space there is nowhere else to go, and telling the
    // user that their chosen folder is passed over for the default one would
    // be wrong, so it is taken as no choice at all.
    const auto isDefault = [&](const QString& folder) {
        return !folder.isEmpty() && QDir::cleanPath(bookmarked) == QDir::cleanPath(folder);
    };
    if (isDefault(base) || isDefault(settings->productUserDataPath())) bookmarked.clear();
    uint64_t minimumFree;
    {
        QMutexLocker lock(&gCacheMutex);
        minimumFree = gMinimumFree;
    }
    VXQtPath chosen;
    bool usedConfigured = false;
    VXCacheFolderCheck::Verdict verdict = VXCacheFolderCheck::kNoPath;
    // The framework puts the cache in a folder of its own below the chosen
    // one, since the clean-up below empties it at every start.
    const VXResult err =
        VXImageCacheChooseFolder(VXQtPath(bookmarked, true), VXQtPath(base, true), displayName, &chosen,
                                 &usedConfigured, &verdict, minimumFree);
    // (The framework has logged why the bookmarked folder was passed over.)
    if (!usedConfigured && !bookmarked.isEmpty()) {
        if (settings->memoryCacheShowPathNotExistWarning()) {
            TessolMessageBox box(
                QMessageBox::Warning, QStringLiteral("Memory Cache Location"),
                QStringLiteral("The memory cache location %1 doesn't exist.  The default location is "
                               "going to be used.")
                    .arg(QDir::toNativeSeparators(bookmarked)),
                QMessageBox::Ok, parent);
            box.setDontShowMeThisAgain(false);
            if (box.exec() == QMessageBox::Ok && box.isDontShowMeThisAgainChecked())
                settings->setMemoryCacheShowPathNotExistWarning(false);
        }
    }
    // The framework logged why the folder could not be used.
    if (err == kVXErrBadArgument) return kVXErrNotFound;
    if (err != kVXNoErr) {
        SXInitChain::setFailureMessage(QStringLiteral("The image cache folder \"%1\" cannot be created.")
                                           .arg(QDir::toNativeSeparators(chosen.toString())));
        return err;
    }
    *folder = chosen.toString();
    cleanupTileStore(*folder);
    return kVXNoErr;
}

int SXCacheStartup::cleanupTileStore(const QString& folder) {
    int32_t removed = 0;
    int32_t failed = 0;
    // A wipe that fails has logged why; what it removed is still counted.
    VXImageCacheWipeTileStore(VXQtPath(folder, true), &removed, &failed);
    VXLogWithParams(kVXLogInfo, nullptr, 0, "Cleanup: Removed %d tile store files.\n", removed);
    if (failed)
        VXLogWithParams(kVXLogInfo, nullptr, 0, "Cleanup: %d tile store files could not be removed.\n",
                        failed);
    return removed;
}

QString SXCacheStartup::verifyDiskCacheLocation(SXSettings* settings, QWidget* parent, bool* warnOnce) {
    const QString configured = settings->browseDiskCacheLocation().toString();
    if (!configured.isEmpty() && QFileInfo::exists(configured)) return configured;
    const QString fallback = settings->defaultBrowseDiskCacheLocation().toString();
    if (QDir::cleanPath(configured) == QDir::cleanPath(fallback) || configured.isEmpty()) {
        if (!QFileInfo::exists(fallback)) QDir().mkpath(fallback);
        return fallback;
    }
    if (!settings->memoryCacheShowPathNotExistWarning() || !warnOnce || !*warnOnce) return configured;
    *warnOnce = false;
    TessolMessageBox box(QMessageBox::Warning, QStringLiteral("Disk Cache Location"),
                         QStringLiteral("The disk cache location cannot be found."),
                         QMessageBox::Ok | QMessageBox::Reset, parent);
    box.setInformativeText(
        QStringLiteral("The location %1 cannot be found.  The default location will be used for "
                       "this section or you can reset to the default.")
            .arg(QDir::toNativeSeparators(configured)));
    const int answer = box.exec();
    if (answer != QMessageBox::Ok && answer != QMessageBox::Reset) return configured;
    if (!QFileInfo::exists(fallback)) QDir().mkpath(fallback);
    if (answer == QMessageBox::Reset) settings->setBrowseDiskCacheLocation(VXQtPath(fallback, true));
    return fallback;
}
