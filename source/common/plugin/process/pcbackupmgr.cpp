/*
 * Keeps a crash backup of an edited photo as files in one folder, found again by the photo's file
 * name and GUID. writeBackup() stores the settings archive and then, when asked, has the installed
 * writer make the layered photo; findBackup() reads the settings back, and discard() removes the
 * files whose paths those two have recorded. The photo writer and the test folder are shared by
 * the whole process behind one lock.
 */
#include "pcbackupmgr.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <cerrno>
#include <mutex>

#include "sxhostconfig.h"
#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

// Guards both the photo writer and the test folder. The three are statics inside functions, so
// each exists from its first use, whatever the order in which other static objects are set up.
QMutex& hookLock() {
    static QMutex lock;
    return lock;
}
PCBackupMgr::PhotoWriter& photoWriter() {
    static PCBackupMgr::PhotoWriter writer;
    return writer;
}
QString& testFolder() {
    static QString folder;
    return folder;
}

// Writes `bytes` through a temporary beside `target` that replaces it.
VXResult writeReplacing(const VXQtPath& target, const QByteArray& bytes) {
    const QString folder = QFileInfo(target.toString()).absolutePath();
    VXFileMgr::TempFile temp(folder.toStdString(), ".backup");
    if (!temp.ok()) return VX_LOG_EVENT(kVXErrFileWrite);
    QFile file(QString::fromStdString(temp.path()));
    // A short write counts as a failure too, and the flush comes before the replace, so a full
    // disk shows up here while the earlier backup is still in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        file.close();
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    file.close();
    if (temp.replace(target.toString().toStdString()) != 0) return VX_LOG_EVENT(kVXErrFileWrite);
    return kVXNoErr;
}

} // namespace

void PCBackupMgr::setPhotoWriter(PhotoWriter writer) {
    QMutexLocker lock(&hookLock());
    photoWriter() = std::move(writer);
}

void PCBackupMgr::setBackupFolderForTesting(const QString& folder) {
    QMutexLocker lock(&hookLock());
    testFolder() = folder;
}

VXResult PCBackupMgr::backupFolder(VXQtPath& path) {
    QString base;
    {
        QMutexLocker lock(&hookLock());
        // Copied under the lock, which is let go before the folder is worked out and made on disk.
        base = testFolder();
    }
    VXQtPath folder;
    if (!base.isEmpty()) {
        folder = VXQtPath(base, true);
    } else {
        const SXHostConfig* config = SXHostConfig::sharedInstance();
        const QString product = config ? VXQtStringFromCF(config->productName()) : QString();
        folder = VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), true);
    }
    folder = folder.append(QStringLiteral("ProcessBackup"), true);
    if (!QDir().mkpath(folder.toString())) return VX_LOG_EVENT(kVXErrFileWrite);
    path = folder;
    return kVXNoErr;
}

QString PCBackupMgr::backupName(const VXQtPath& docPath, const QString& guid) {
    return QStringLiteral("%1 - %2").arg(docPath.filename(), guid);
}

VXResult PCBackupMgr::findBackup(const VXQtPath& docPath, const QString& guid) {
    VXQtPath folder;
    if (VXResult err = backupFolder(folder)) return err;
    const QString name = backupName(docPath, guid);
    const VXQtPath settingsPath = folder.append(name + QStringLiteral(".settings.backup"));
    mPhotoPath = folder.append(name + QStringLiteral(".backup.vxphoto"));
    mSettings.reset();
    if (!QFileInfo::exists(settingsPath.toString())) return kVXNoErr;
    mSettingsPath = settingsPath;
    QByteArray bytes;
    // Code 2 is taken as no backup, like the missing file above; other codes go to the caller.
    if (VXResult err = VXQtPathUtils::readSmallFile(settingsPath.toString(), &bytes, "PCBackupMgr",
                                                    VXFileMgr::kPresetFileMaxBytes))
        return err == 2 ? kVXNoErr : err;
    mSettings.reset(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    return kVXNoErr;
}

VXResult PCBackupMgr::writeBackup(KMFHost* host, PCStackDocCtrlr* docCtrlr, const QString& guid,
                                  bool withPhoto) {
    if (!docCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    VXQtPath folder;
    if (VXResult err = backupFolder(folder)) return err;
    const QString name = backupName(docCtrlr->docPath(), guid);
    mSettingsPath = folder.append(name + QStringLiteral(".settings.backup"));
    CFRef<CFDataRef> archive;
    {
        CFDataRef data = nullptr;
        if (VXResult err = docCtrlr->createArchive(nullptr, data)) {
            // An error may still have left an object in `data`, so it is released here.
            if (data) CFRelease(data);
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        }
        archive.reset(data);
    }
    if (!archive) return VX_LOG_EVENT(kVXErrNullObject);
    const QByteArray bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(archive.get())),
                           int(CFDataGetLength(archive.get())));
    // The settings go first: as they alone mark a backup, a photo that fails below still leaves a
    // backup to find.
    if (VXResult err = writeReplacing(mSettingsPath, bytes)) return err;
    if (!withPhoto) return kVXNoErr;

    PhotoWriter writer;
    {
        QMutexLocker lock(&hookLock());
        // The writer is copied and then called outside the lock, so a long photo save does not
        // hold up setPhotoWriter() or backupFolder().
        writer = photoWriter();
    }
    const VXQtPath target = folder.append(name + QStringLiteral(".backup.vxphoto"));
    if (!writer) {
        // Each call answers the code, but the log gets it once per process.
        static std::once_flag once;
        std::call_once(once, [] { VX_LOG_EVENT(kVXErrNotSupported); });
        return kVXErrNotSupported;
    }
    VXFileMgr::TempFile temp(folder.toString().toStdString(), ".vxphoto");
    if (!temp.ok()) return VX_LOG_EVENT(kVXErrFileWrite);
    const VXQtPath tempPath(QString::fromStdString(temp.path()));
    if (VXResult err = writer(host, docCtrlr, tempPath))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (temp.replace(target.toString().toStdString()) != 0) return VX_LOG_EVENT(kVXErrFileWrite);
    mPhotoPath = target;
    return kVXNoErr;
}

void PCBackupMgr::discard() {
    if (!mSettingsPath.isEmpty()) QFile::remove(mSettingsPath.toString());
    if (!mPhotoPath.isEmpty()) QFile::remove(mPhotoPath.toString());
    mSettings.reset();
}
