/*
 * Writes the application's data into one backup archive and puts such an archive back in place of
 * the current data. A backup goes from backupData through backupTo to writeBackup, which copies
 * the databases with their services paused and records the file once the archive is closed. A
 * restore goes from restoreData to restoreFromBackup, which checks and unpacks the archive, closes
 * the services, swaps folders by renaming, and rolls the swaps back on failure. Within it,
 * reconcileFolders points catalogued folders that are gone from disk at their best match.
 * SXRestoreContext carries the restored catalog, key map and unmatched folders between these
 * steps.
 */
#include "sxrestore.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>
#include <QSysInfo>

#include <mutex>
#include <set>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "sxbackupdlg.h"
#include "sxexploreupgradedatabasecmd.h"
#include "sxhostconfig.h"
#include "sxmissingfoldersdlg.h"
#include "sxrestoremissingfolders.h"
#include "sxnimbrelconfig.h"
#include "sxrestorecontext.h"
#include "sxrestoredlg.h"
#include "sxrestorefilesystem.h"
#include "sxsettings.h"
#include "sxthreadedprogresscmd.h"
#include "vx/archive/VXUnzip.h"
#include "vx/archive/VXZipArchive.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoSettingsCacheMgr.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// One mutex guards the three replaceable functions below. They are called with it held, and
// std::mutex is not recursive: a clock, probe or injector must not itself call a setter, now(),
// freeSpace() or injected(), or it blocks on its own lock. An empty function stands for the
// built-in behaviour, so passing one to a setter switches the replacement off.
std::mutex gSeamLock;
std::function<QDateTime()> gClock;
std::function<qint64(const QString&)> gFreeSpace;
std::function<VXResult(const QString&)> gInjector;

QDateTime now() {
    std::lock_guard<std::mutex> lock(gSeamLock);
    return gClock ? gClock() : QDateTime::currentDateTime();
}

// Gives the free bytes for a path, or -1 when they cannot be read. The callers treat -1
// differently: nearlyFull() takes it as "not known to be full", while the space check in
// restoreFromBackup finds it smaller than what is needed and refuses the restore.
qint64 freeSpace(const QString& path) {
    {
        std::lock_guard<std::mutex> lock(gSeamLock);
        if (gFreeSpace) return gFreeSpace(path);
    }
    // statvfs answers for any existing path; QStorageInfo needs the path's
    // mount in the mount table, which a chroot or container may not list.
    struct statvfs st {};
    // The path may not exist yet, so its closest existing parent is measured. f_bavail leaves out
    // the blocks reserved for the superuser and counts in units of f_frsize: 1,000,000 blocks of
    // 4,096 bytes give 4,096,000,000 bytes. Both factors are widened before the multiplication,
    // since a 32-bit product would already wrap at this size.
    if (::statvfs(QFile::encodeName(SXRestore::existingAncestor(path)).constData(), &st) != 0) return -1;
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

// One key per volume (the device number), and the name shown for it.
QString volumeKey(const QString& path) {
    // Two folders on one volume share a device number and so get one key, which lets the restore
    // check each volume once. If stat fails, the existing parent's path serves as the key; the
    // worst outcome is that the same volume is checked twice.
    struct stat st {};
    if (::stat(QFile::encodeName(SXRestore::existingAncestor(path)).constData(), &st) == 0)
        return QString::number(static_cast<qulonglong>(st.st_dev));
    return SXRestore::existingAncestor(path);
}
QString volumeName(const QString& path) {
    const QString root = QStorageInfo(SXRestore::existingAncestor(path)).rootPath();
    return root.isEmpty() ? SXRestore::existingAncestor(path) : root;
}

// Lets a named step of the restore fail on demand. Without an injector the answer is kVXNoErr, so
// the calls in restoreFromBackup cost a lock and nothing more. The names passed in must stay in
// step with restoreSteps().
VXResult injected(const QString& step) {
    std::lock_guard<std::mutex> lock(gSeamLock);
    if (!gInjector) return kVXNoErr;
    const VXResult err = gInjector(step);
    if (err) VXLog("Restore: failure injected at step %s.", qPrintable(step));
    return err;
}

// Progress is optional throughout: a null manager makes this a no-op, which lets writeBackup and
// restoreFromBackup run without a window.
void stage(TessolProgressMgr* progress, int number, const QString& name, int steps) {
    if (progress) progress->beginStage(number, name, steps);
}

// An empty path means that the product is not known here or names no such folder. Callers rely on
// that to skip the folder both when backing up and when restoring, so it must not turn into a
// made-up default.
VXQtPath supportFolder(CFStringRef productName, int32_t kind) {
    VXProductRef product = VXProductGetProduct(productName, nullptr);
    if (!product) return VXQtPath();
    const std::string path = VXProductGetSupportPath(product, 1, kind);
    return path.empty() ? VXQtPath() : VXQtPath(QString::fromStdString(path), true);
}

// Recognises a database by its content, not its extension. The header is 16 bytes including the
// closing zero, hence the explicit length: a plain string comparison would stop at 15. A file
// shorter than that, such as a database created but still zero bytes long, gives false and is
// archived as an ordinary file.
bool isSQLiteFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Copies a live SQLite database consistently (with whatever its write-ahead
// log holds) through SQLite's online backup.
VXResult snapshotDatabase(const QString& source, const QString& target) {
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    VXResult result = kVXNoErr;
    int rc = SQLITE_OK;
    // The source is opened read-only so that a backup cannot alter it, while the target is created
    // when absent. The || means the target is not touched when the source fails to open; "to" then
    // stays null, which the close at the end accepts.
    if (sqlite3_open_v2(source.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(target.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        result = kVXErrUnreadable;
    } else {
        sqlite3_busy_timeout(from, 5000);
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        if (!backup) {
            result = kVXErrUnreadable;
        } else {
            // A step of -1 copies all remaining pages in one go, so the source is read as a single
            // state. BUSY and LOCKED are passing conditions: the loop sleeps 20 ms and tries
            // again, on top of the 5 second busy timeout set on the source. SQLITE_DONE or another
            // error ends it.
            do {
                rc = sqlite3_backup_step(backup, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            // The backup object must be finished before either connection is closed, as it still
            // refers to both. Success needs both signs: DONE from the last step and OK from
            // finish. The mask in the check that follows reduces an extended code to its primary
            // one, for example 266 (a read error) to 10, so that a full disk is recognised in
            // either form.
            const int finished = sqlite3_backup_finish(backup);
            if (finished != SQLITE_OK || rc != SQLITE_DONE) result = kVXErrUnreadable;
            // The copy's volume ran out of space: the catalog itself is fine.
            if ((rc & 0xff) == SQLITE_FULL || (finished & 0xff) == SQLITE_FULL ||
                (sqlite3_errcode(to) & 0xff) == SQLITE_FULL)
                result = kVXErrDiskFull;
        }
    }
    // Logged before the handles are closed, because the text from sqlite3_errmsg belongs to the
    // connection and goes away with it.
    if (result)
        VXLog("Backup: the database %s cannot be copied: %s", qPrintable(source),
              result == kVXErrDiskFull ? "the disk is full" : (from ? sqlite3_errmsg(from) : "cannot open"));
    // Both are closed on each path, also after a failed open: SQLite usually hands out a handle
    // even then, and it has to be released. Closing a null handle does nothing.
    sqlite3_close(from);
    sqlite3_close(to);
    return result;
}

// The words for a backup that ran out of space on its volume.
QString backupDiskFullText(const QString& folder) {
    return QCoreApplication::translate("SXRestore",
                                       "There is not enough free space on the volume %1 for the backup. "
                                       "Free some space or choose another folder, then back up again.")
        .arg(QDir::toNativeSeparators(volumeName(folder)));
}

// Whether a volume is (nearly) full: a write that failed there failed for
// want of space.
bool nearlyFull(const QString& folder) {
    // The threshold is 4 MiB, or 4,194,304 bytes. It is a guess after the fact, used to choose the
    // right message when a write failed without a clear disk-full code. An unknown amount (-1)
    // does not count as full, so the general error is kept in that case.
    const qint64 available = freeSpace(folder);
    return available >= 0 && available < 4 * 1024 * 1024;
}

// The files of a database folder: databases through a consistent copy in
// the scratch folder, their journal files left out (the copy holds what they
// held), other files as they are.
VXResult addDatabaseFolder(VXZipArchive* archive, const QString& prefix, const VXQtPath& folder,
                           const QString& scratch, QString* error) {
    QDir dir(folder.toString());
    // A folder that was never made is not an error; the archive then has no entries under this
    // prefix.
    if (!dir.exists()) return kVXNoErr;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // The databases are gathered in a first pass, because a journal can only be told from an
    // ordinary file by knowing its database. The names sort next to each other, but the second
    // pass must not depend on which comes first.
    std::set<QString> databases;
    for (const QFileInfo& entry : entries)
        if (isSQLiteFile(entry.filePath())) databases.insert(entry.fileName());
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        bool journal = false;
        // The suffix is cut off and the rest looked up: "a.db-wal" loses 4 characters and is left
        // out when "a.db" is a database in this folder. A file "notes-wal" with no database called
        // "notes" beside it is kept as an ordinary file. Archiving a journal next to the copy
        // would pair it with a database it no longer belongs to.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            if (name.endsWith(QLatin1String(suffix)) &&
                databases.count(name.left(name.size() - int(qstrlen(suffix)))))
                journal = true;
        if (journal) continue;
        if (databases.count(name)) {
            // The prefix is part of the scratch name because the three database folders share one
            // scratch folder: two databases with the same file name would otherwise overwrite each
            // other. The copy is left there for the archive to read, and goes when writeBackup's
            // scratch folder does.
            const QString copy = scratch + "/" + prefix + "-" + name;
            if (const VXResult err = snapshotDatabase(entry.filePath(), copy)) {
                const bool full = err == kVXErrDiskFull || nearlyFull(scratch);
                if (error)
                    *error =
                        full ? backupDiskFullText(scratch)
                             : QCoreApplication::translate("SXRestore", "The database %1 could not be read.")
                                   .arg(QDir::toNativeSeparators(entry.filePath()));
                return VX_LOG_EVENT(full ? kVXErrDiskFull : kVXErrUnreadable);
            }
            if (VXResult err =
                    SXRestore::addFileToArchive(archive, prefix + "/" + name, VXQtPath(copy), error))
                return err;
            continue;
        }
        if (VXResult err =
                SXRestore::addFileToArchive(archive, prefix + "/" + name, VXQtPath(entry.filePath()), error))
            return err;
    }
    return kVXNoErr;
}

// Succeeds when there is nothing at the path. A symbolic link is deleted as a link, so the folder
// it points to keeps its contents. The extra isSymLink() test is needed because exists() follows
// the link and is false for one whose target is gone.
bool removeTree(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// QDir::rename does not replace something already at the destination, so callers have to clear it
// first. Both paths must lie on one volume for a folder, since a folder is not copied across as a
// fallback.
bool renamePath(const QString& from, const QString& to) {
    if (QDir().rename(from, to)) return true;
    VXLog("Restore: cannot rename %s to %s.", qPrintable(from), qPrintable(to));
    return false;
}

// One folder that a restore replaces: moved aside to "<name>.save" when it
// exists, then the restored one moved in; undone in reverse on failure.
struct Replaced {
    // The target must stay the same from the first move to rollBack(), as saved() is derived from
    // it. The flags record what has really happened on disk; an object that was never used has
    // both false and rolls back as a successful no-op, so a failure at any point can roll back the
    // whole set.
    QString target;
    bool moved = false;      // the previous folder is at target + ".save"
    bool placed = false;     // a restored folder is at target
    QStringList madeParents; // folders made to hold target, deepest first

    QString saved() const { return target + ".save"; }

    // Moves the current folder aside (when there is one).
    bool moveAside() {
        if (!QFileInfo::exists(target)) return true;
        // A ".save" folder left by an earlier restore is dropped here, so there is one previous
        // state at most. If it cannot be deleted, the rename after it fails and reports the
        // problem while the current folder is still in its place.
        removeTree(saved());
        if (!renamePath(target, saved())) return false;
        moved = true;
        return true;
    }
    // Moves a restored folder in (target must be free).
    bool moveIn(const QString& from) {
        // Whatever is still at the target is deleted, not kept, so moveAside() has to come first
        // for data that must survive. The placed flag is set after the rename has worked;
        // rollBack() deletes the target on the strength of that flag.
        if (QFileInfo::exists(target) && !removeTree(target)) return false;
        makeParents();
        if (!renamePath(from, target)) return false;
        placed = true;
        return true;
    }
    // Notes the folders that do not exist yet before mkpath creates them, so rollBack() can take
    // away just those. For a target /x/y/z/data where /x exists, the list becomes /x/y/z, /x/y.
    void makeParents() {
        for (QString up = QFileInfo(target).path(); !QFileInfo::exists(up); up = QFileInfo(up).path())
            madeParents.append(up);
        QDir().mkpath(QFileInfo(target).path());
    }
    bool makeEmpty() {
        makeParents();
        if (!QDir().mkpath(target)) return false;
        placed = true;
        return true;
    }
    // Puts the previous state back; false when it could not be.
    bool rollBack() {
        bool ok = true;
        // The restored folder must go before the saved one can take its name again. If a step
        // fails, the rest is still tried and the answer is false; "moved" stays true when the
        // rename back fails, since the previous data is then still in the ".save" folder.
        if (placed && !removeTree(target)) {
            VXLog("Restore: cannot remove %s.", qPrintable(target));
            ok = false;
        }
        placed = false;
        if (moved) {
            if (QFileInfo::exists(target)) removeTree(target);
            if (!renamePath(saved(), target))
                ok = false;
            else
                moved = false;
        }
        // The deepest folder comes first, so each parent is empty by the time it is reached. A
        // folder that has gained other content is refused by rmdir and stays.
        for (const QString& made : madeParents)
            QDir().rmdir(made); // only when empty
        madeParents.clear();
        return ok;
    }
};

} // namespace

// ---------------------------------------------------------------- seams

void SXRestore::setClock(std::function<QDateTime()> clock) {
    std::lock_guard<std::mutex> lock(gSeamLock);
    gClock = std::move(clock);
}

void SXRestore::setFreeSpaceProbe(std::function<qint64(const QString&)> probe) {
    std::lock_guard<std::mutex> lock(gSeamLock);
    gFreeSpace = std::move(probe);
}

void SXRestore::setFailureInjector(std::function<VXResult(const QString&)> injector) {
    std::lock_guard<std::mutex> lock(gSeamLock);
    gInjector = std::move(injector);
}

// The names are listed in the order restoreFromBackup reaches them. Each must match a string given
// to injected() there; the three support folders take theirs from the "supports" table.
QStringList SXRestore::restoreSteps() {
    return {"unpack",    "verify", "moveAside",    "moveIn",    "openCatalog",
            "reconcile", "extras", "commonAssets", "favorites", "finish"};
}

// ---------------------------------------------------------------- folders

QString SXRestore::existingAncestor(QString path) {
    // Walks up until something exists: with /a present, /a/b/c.txt becomes /a/b and then /a. The
    // test for an unchanged path ends the loop at the root, whose parent is itself. An empty path
    // comes back empty.
    while (!path.isEmpty() && !QFileInfo(path).exists()) {
        const QString up = QFileInfo(path).path();
        if (up == path) break;
        path = up;
    }
    return path;
}

VXQtPath SXRestore::appDataFolder() {
    const QString product = VXQtStringFromCF(SXHostConfig::sharedInstance()->productName());
    return VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), true);
}

VXQtPath SXRestore::catalogFolder() {
    return appDataFolder().append(QStringLiteral("ExploreService"), true);
}

VXQtPath SXRestore::photoSettingsFolder() {
    return appDataFolder().append(QStringLiteral("NDService"), true);
}

QString SXRestore::datastoreName() {
    return VXNimbrel::getDatastoreName();
}

// writeBackup archives this folder under the same name, but restoreFromBackup does not move the
// unpacked one into place; it makes an empty folder here instead.
VXQtPath SXRestore::datastoreFolder() {
    return appDataFolder().append(datastoreName(), true);
}

VXQtPath SXRestore::syncSettingsFile() {
    return appDataFolder().append(QString::fromLatin1(kSyncSettingsFile));
}

VXQtPath SXRestore::extrasFolder() {
    return supportFolder(kVXProductStratix, 2);
}

VXQtPath SXRestore::commonAssetsFolder() {
    return supportFolder(kVXProductStratix, 18);
}

// The empty path is handed on as it is: appending "Favorites" to it could yield a path that no
// longer looks absent, and writeBackup and the restore both skip this folder on the strength of
// isEmpty().
VXQtPath SXRestore::favoritesFolder() {
    const VXQtPath presets = supportFolder(kVXProductGrowix, 3);
    return presets.isEmpty() ? presets : presets.append(QStringLiteral("Favorites"), true);
}

// ---------------------------------------------------------------- backup

QString SXRestore::backupFileName() {
    return backupFileName(now());
}

// Two-digit fields from year to minute make the names sort by time: 7 March 2024, 09:05 gives
// "Varnel Backup 240307 0905" plus the extension. Seconds are left out, so two backups in the same
// minute get the same name.
QString SXRestore::backupFileName(const QDateTime& when) {
    const QDate d = when.date();
    const QTime t = when.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("Varnel Backup %1%2%3 %4%5.%6")
        .arg(two(d.year() - 2000), two(d.month()), two(d.day()), two(t.hour()), two(t.minute()),
             QString::fromLatin1(kBackupExtension));
}

VXResult SXRestore::addFileToArchive(VXZipArchive* archive, const QString& name, const VXQtPath& file,
                                     QString* error) {
    // Photos, textures and other compressed formats do not shrink: they are
    // stored, which keeps the backup near the speed of a plain copy.
    static const QStringList kStored = {"jpg", "jpeg",    "png",      "gif", "heic", "heif", "webp", "jp2",
                                        "zip", "vxphoto", "vxpreset", "mp4", "mov",  "gz",   "xz"};
    // The comparison ignores case, so photos from cameras that write "JPG" are stored too. The
    // choice affects speed and size but not what a restore gets back.
    const bool store = kStored.contains(file.extension(), Qt::CaseInsensitive);
    const VXResult err = archive->addFileToArchive(name.toStdString(), file.toString().toStdString(), store);
    if (err == kVXNoErr) return kVXNoErr;
    // An existing file that cannot be read fails the backup by name: an
    // empty entry in its place would restore as lost data.
    if (error && error->isEmpty())
        *error = QCoreApplication::translate("SXRestore", "The file %1 could not be read.")
                     .arg(QDir::toNativeSeparators(file.toString()));
    return VX_LOG_EVENT(kVXErrUnreadable);
}

VXResult SXRestore::addFolderToArchive(VXZipArchive* archive, const QString& prefix, bool recursive,
                                       const VXQtPath& folder, QString* error) {
    QDir dir(folder.toString());
    if (folder.isEmpty() || !dir.exists()) return kVXNoErr;
    // Hidden files stay out; links are not followed (a link could take the
    // backup far outside the folder).
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        const QString name = prefix + "/" + entry.fileName();
        // Entries are made for files, and folders exist just as part of their names: prefix
        // "Favorites" and a file b.txt in subfolder A give "Favorites/A/b.txt". An empty folder
        // therefore leaves no trace and does not come back on restore. The first failing file
        // stops the whole walk.
        if (entry.isDir()) {
            if (!recursive) continue;
            if (VXResult err =
                    addFolderToArchive(archive, name, true, VXQtPath(entry.filePath(), true), error))
                return err;
        } else if (VXResult err = addFileToArchive(archive, name, VXQtPath(entry.filePath()), error)) {
            return err;
        }
    }
    return kVXNoErr;
}

VXResult SXRestore::writeBackup(const VXQtPath& file, TessolProgressMgr* progress, QString* error) {
    // Database copies wait in a scratch folder beside the archive until the
    // archive is written.
    QTemporaryDir scratch(QFileInfo(file.toString()).path() + "/.vxbackup-XXXXXX");
    VXZipArchive archive;
    if (!scratch.isValid() || !archive.openArchive(file.toString().toStdString(), true)) {
        if (error)
            *error = QCoreApplication::translate("SXRestore", "The backup file %1 could not be created.")
                         .arg(file.platformSpecificPath());
        return VX_LOG_EVENT(kVXErrUnreadable);
    }
    // Fast compression: databases are large and the archive is written while
    // the services wait.
    archive.setCompressionLevel(1);
    stage(progress, 0, QCoreApplication::translate("SXRestore", "Pausing Services"), 0);
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    if (sync) sync->setPaused(true, true);
    stage(progress, 0, QCoreApplication::translate("SXRestore", "Backing up Database"), 7);
    VXResult result = kVXNoErr;
    // The steps sit in a lambda so that an early return still reaches the code that lets cloud
    // sync run again. Inside it, a service that was paused is resumed before the result of its
    // copy is looked at; returning between the two would leave that service stopped in a running
    // application.
    [&] {
        if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
            if ((result = catalog->pause())) return;
            result = addDatabaseFolder(&archive, QStringLiteral("ExploreService"), catalogFolder(),
                                       scratch.path(), error);
            const VXResult resumed = catalog->resume();
            if (resumed) result = resumed;
        } else {
            result = addDatabaseFolder(&archive, QStringLiteral("ExploreService"), catalogFolder(),
                                       scratch.path(), error);
        }
        if (result) return;
        result = addDatabaseFolder(&archive, datastoreName(), datastoreFolder(), scratch.path(), error);
        if (result) return;
        // The reference taken here has to be released on both ways out, also when pause() fails. A
        // failed resume is reported unless the copy failed first, as that earlier error is the one
        // that explains the backup.
        VXNDService* settings = VXNDService::sharedInstanceAddRef();
        if (settings && (result = settings->pause())) {
            settings->Release();
            return;
        }
        result = addDatabaseFolder(&archive, QStringLiteral("NDService"), photoSettingsFolder(),
                                   scratch.path(), error);
        if (settings) {
            const VXResult resumed = settings->resume();
            if (resumed && !result) result = resumed;
            settings->Release();
        }
        if (result) return;
        // Within this lambda the name "sync" now means the settings file and hides the cloud-sync
        // pointer of the outer function. When the file does not exist an entry of zero length is
        // written, so a finished archive holds this name either way.
        const VXQtPath sync = syncSettingsFile();
        if (QFileInfo::exists(sync.toString()))
            result = addFileToArchive(&archive, QString::fromLatin1(kSyncSettingsFile), sync, error);
        else
            result = archive.addToArchive(kSyncSettingsFile, "", 0);
        if (result) return;
        const VXQtPath extras = extrasFolder();
        if (!extras.isEmpty() &&
            (result = addFolderToArchive(&archive, extras.filename(), true, extras, error)))
            return;
        const VXQtPath common = commonAssetsFolder();
        if (!common.isEmpty() &&
            (result = addFolderToArchive(&archive, common.filename(), true, common, error)))
            return;
        const VXQtPath favorites = favoritesFolder();
        if (!favorites.isEmpty())
            result =
                addFolderToArchive(&archive, QString::fromLatin1(kFavoritesEntry), true, favorites, error);
    }();
    if (sync) sync->setPaused(false, false);
    if (result) {
        // Nothing is left at the file's place, and nothing is recorded.
        archive.discardArchive();
        // Cancelled and disk-full keep their own codes, because backupData treats a cancel
        // differently and the user can act on a full disk. The other codes are folded into
        // kVXErrUnreadable.
        return (result == kVXErrCancelled || result == kVXErrDiskFull) ? result : kVXErrUnreadable;
    }
    // Errors can still show up while the archive is being completed, so success is decided here
    // and not after the last file. The location is recorded after this point, which keeps it from
    // naming an archive that was not finished. It is set but not saved here; backupData saves the
    // settings.
    if (VXResult err = archive.closeArchive()) {
        const bool full = err == kVXErrDiskFull || nearlyFull(QFileInfo(file.toString()).path());
        if (error && error->isEmpty())
            *error =
                full ? backupDiskFullText(QFileInfo(file.toString()).path())
                     : QCoreApplication::translate("SXRestore", "The backup file %1 could not be written.")
                           .arg(file.platformSpecificPath());
        if (err == kVXErrCancelled) return err;
        return full ? kVXErrDiskFull : kVXErrUnreadable;
    }
    SXSettings::sharedInstance()->setLastBackupLocation(file);
    return kVXNoErr;
}

VXResult SXRestore::backupTo(const VXQtPath& file, QWidget* parent) {
    QString error;
    SXThreadedProgressCmd cmd;
    // The lambda writes to "error" by reference and it is read once execute() has returned, so the
    // string has to live outside the lambda.
    const VXResult result = cmd.execute(
        QString(), true,
        [&](TessolProgressMgr* progress) {
            if (progress) progress->setTitle(QCoreApplication::translate("SXRestore", "Creating Backup"));
            return writeBackup(file, progress, &error);
        },
        parent);
    if (result) {
        TessolMessageBox::warning(parent, QCoreApplication::translate("SXRestore", "Backup Error"), error,
                                  QMessageBox::Ok, QMessageBox::NoButton);
    }
    return result;
}

VXResult SXRestore::backupData(QWidget* parent) {
    SXSettings* settings = SXSettings::sharedInstance();
    SXBackupDlg dialog(parent);
    VXQtPath folder = settings->backupLocation();
    int interval = settings->backupReminderDuration();
    VXResult result = kVXNoErr;
    if (dialog.run(&folder, &interval)) {
        settings->setBackupLocation(folder);
        settings->setBackupReminderDuration(interval);
        const VXQtPath file = folder.append(backupFileName());
        result = backupTo(file, parent);
        if (result) {
            if (result != kVXErrCancelled)
                VXLogWithParams(kVXLogError, "Scalora", result, "SXRestore::backupData() ");
            return result;
        }
    }
    // Also after a cancelled dialog: the reminder then waits a whole interval.
    settings->setLastBackup(now());
    settings->save();
    return kVXNoErr;
}

// An interval of zero or less turns the reminder off. Cancelling is not logged as an error, but
// the code still goes back to the caller.
VXResult SXRestore::remindBackup(QWidget* parent) {
    SXSettings* settings = SXSettings::sharedInstance();
    const int interval = settings->backupReminderDuration();
    if (interval <= 0) return kVXNoErr;
    const QDateTime last = settings->lastBackup();
    // Whole calendar days are compared, not hours. With an interval of 7 and a last backup on the
    // 1st, the 7th gives 6 and stays quiet, while the 8th gives 7 and asks. A clock set back gives
    // a negative number and also stays quiet. Without a valid last date the question comes at
    // once.
    if (last.isValid() && last.date().daysTo(now().date()) < interval) return kVXNoErr;
    const VXResult result = backupData(parent);
    if (result && result != kVXErrCancelled) VXLogEvent(result, __FILE__, __LINE__);
    return result;
}

// ---------------------------------------------------------------- restore

VXResult SXRestore::unpackBackup(const VXQtPath& file, const VXQtPath& folder) {
    VXUnzipOwner unzip(VXUnzipCreate());
    VXLog("Using the backup located at %s.", qPrintable(file.toString()));
    VXLog("Restore temporary folder located at %s.", qPrintable(folder.toString()));
    if (VXResult err = VXUnzipOpen(unzip, file.toString().toStdString())) return err; // logged there
    VXResult err = VXUnzipSetFirstFileCurrent(unzip);
    if (err == kVXErrNotFound) return kVXNoErr; // an empty archive holds nothing to restore
    if (err) return VX_LOG_EVENT(err);
    const QString root = QDir::cleanPath(folder.toString());
    do {
        const std::string name = VXUnzipGetCurrentFileNameCopy(unzip);
        // cleanPath resolves ".." before the comparison. With root /t/r, the entry "a/b" becomes
        // /t/r/a/b and passes, while "../r2/x" becomes /t/r2/x. The slash added to the root
        // matters: /t/r2/x does begin with "/t/r", but not with "/t/r/".
        const QString target = QDir::cleanPath(root + "/" + QString::fromStdString(name));
        // The layer refuses such names too; checked here against the real
        // folder as well, so no entry is ever written outside it.
        if (!VXUnzipIsSafeEntryName(name) || !target.startsWith(root + "/")) {
            VXLog("Restore: the backup entry %s would be written outside the restore folder.", name.c_str());
            return VX_LOG_EVENT(kVXErrUnreadable);
        }
        if (!QDir().mkpath(QFileInfo(target).path())) return VX_LOG_EVENT(kVXErrFileWrite);
        if ((err = VXUnzipExtractCurrentFile(unzip, target.toStdString()))) return err; // logged there
    } while (VXUnzipSetNextFileCurrent(unzip) == kVXNoErr);
    return kVXNoErr;
}

// Works in two halves. Up to the line that sets servicesClosed nothing of the current data is
// changed, so whatever can refuse a backup belongs there. After it the services are down, folders
// are swapped, and a failure has to be rolled back. The previous data is kept in ".save" folders
// and in memory until the outcome is known. The error text is handed over in both cases, and is
// empty on success unless a step set it.
VXResult SXRestore::restoreFromBackup(SXRestoreContext* context, const VXQtPath& file,
                                      TessolProgressMgr* progress, QString* error) {
    auto tr = [](const char* text) { return QCoreApplication::translate("SXRestore", text); };
    QString errorText;
    const QString appData = appDataFolder().toString();
    const QString extras = extrasFolder().toString();
    const QString common = commonAssetsFolder().toString();
    const QString favorites = favoritesFolder().toString();
    stage(progress, 1, QString(), 11);

    // These objects live outside the lambda below because the rollback after it needs their flags.
    // Creating them touches nothing on disk.
    Replaced catalog{catalogFolder().toString(), false, false, {}};
    Replaced datastore{datastoreFolder().toString(), false, false, {}};
    Replaced settings{photoSettingsFolder().toString(), false, false, {}};
    Replaced extrasRestored{extras, false, false, {}}, commonRestored{common, false, false, {}},
        favoritesRestored{favorites, false, false, {}};
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstanceAddRef();
    struct SyncFile {
        QString path;
        bool existed = false;
        QByteArray bytes;
    } syncFile{syncSettingsFile().toString(), false, {}},
        syncSaved{syncSettingsFile().toString() + ".save", false, {}};
    bool syncTouched = false;

    // Unpacked beside the application data folder: the same volume, so the
    // restored folders are put in place by renames that cannot half-fail.
    QTemporaryDir unpacked(QFileInfo(QDir::cleanPath(appData)).path() + "/.restore-XXXXXX");
    const QString temp = unpacked.path();
    VXResult result = kVXNoErr;
    // Sets the result that decides on the rollback and returns the code, so a step can fail in one
    // statement. The first text is kept. An empty text is allowed: the rollback then fills in a
    // general message with the error number.
    auto fail = [&](VXResult code, const QString& text) {
        result = code;
        if (errorText.isEmpty()) errorText = text;
        return code;
    };

    // A return from this lambda ends the sequence but not the function: control goes on to the
    // rollback or the success branch, then to the cleanup both share. An error must leave through
    // fail(), since the lambda's own return value is not used.
    [&]() -> VXResult {
        // Another running copy that has the data open would go on writing
        // into the files the restore moves away: refused before anything
        // changes.
        for (const QString& database : {catalog.target + "/" + VXExploreService::kDatabaseFileName,
                                        settings.target + "/" + VXNDService::kDatabaseFileName}) {
            if (const qint64 pid = VXSQLiteDatabase::otherProcessHolding(database)) {
                VXLog("Restore: the database %s is open in process %lld.", qPrintable(database),
                      static_cast<long long>(pid));
                return fail(VX_LOG_EVENT(kVXErrLockViolation),
                            tr("Another copy of %1 (process %2) is using your catalog. Quit it, then restore "
                               "the backup again. Nothing was changed.")
                                .arg(SXHostConfig::sharedInstance()->displayName())
                                .arg(pid));
            }
        }
        if (!unpacked.isValid())
            return fail(VX_LOG_EVENT(kVXErrFileWrite),
                        tr("A folder to unpack the backup could not be made."));
        // Space: the archive must look whole before anything is written; the
        // volume that receives the data needs three times the backup (the
        // unpacked copy, the new data and the previous data kept until the
        // end) and at least what the archive declares it holds.
        const qint64 size = QFileInfo(file.toString()).size();
        uint64_t declared = 0;
        {
            VXUnzipOwner unzip(VXUnzipCreate());
            if (VXResult err = VXUnzipOpen(unzip, file.toString().toStdString()))
                return fail(err, tr("The backup file cannot be read. It may be incomplete or damaged."));
            declared = VXUnzipGetTotalUncompressedSize(unzip);
        }
        QList<QString> volumes;
        QList<QString> paths{appData, extras, common, favorites};
        for (const QString& path : paths) {
            if (path.isEmpty()) continue;
            const QString key = volumeKey(path);
            if (volumes.contains(key)) continue;
            volumes.append(key);
            const qint64 available = freeSpace(path);
            // For a 2 GB archive that declares 5 GB, three times the size wins and 6 GB are
            // needed; if it declares 9 GB, then 9 GB are. The full amount is asked of each
            // separate volume, even one that receives just the favourites, so the check errs on
            // the side of refusing.
            const qint64 needed = std::max<qint64>(3 * size, qint64(declared));
            if (available < needed) {
                VXLog("Not enough space to restore the backup. %lld needed; %lld available.",
                      static_cast<long long>(needed), static_cast<long long>(available));
                return fail(
                    VX_LOG_EVENT(kVXErrNoSpaceToRestore),
                    tr("Not enough space on the volume %1 to restore the backup.").arg(volumeName(path)));
            }
        }
        if (progress) progress->beginStage(1, tr("Unpacking the backup"), 11);
        if (VXResult err = injected("unpack")) return fail(err, QString());
        if (VXResult err = unpackBackup(file, VXQtPath(temp, true)))
            return fail(err, err == kVXErrUnreadable
                                 ? tr("The backup file holds entries that would be written outside the "
                                      "restore folder. Nothing was restored.")
                                 : tr("The backup file cannot be read. It may be incomplete or damaged."));
        if (VXResult err = injected("verify")) return fail(err, QString());
        bool passed = false;
        QString why;
        // Both databases are verified in the unpacked copy, before the services close. A damaged
        // backup is thus turned down while the application can simply carry on with its current
        // data.
        VXResult err = VXExploreService::verifyDatabase(VXQtPath(temp + "/ExploreService", true), &passed,
                                                        nullptr, &why);
        if (err || !passed) {
            VXLogUTF8("ExploreService database in backup failed sanity checks.");
            if (!why.isEmpty()) VXLog("Restore: the catalog in the backup: %s.", qPrintable(why));
            return fail(VX_LOG_EVENT(kVXErrUnreadable),
                        why.isEmpty()
                            ? tr("The catalog in the backup is damaged or missing. Nothing was "
                                 "changed.")
                            : tr("The catalog in the backup is damaged (%1). Nothing was changed.").arg(why));
        }
        passed = false;
        err = VXNDService::verifyDatabase(VXQtPath(temp + "/NDService", true), &passed);
        if (err || !passed) {
            VXLogUTF8("NDService database in backup failed sanity checks.");
            return fail(VX_LOG_EVENT(kVXErrUnreadable),
                        tr("The photo settings in the backup are damaged or missing."));
        }

        if (progress) progress->beginStage(1, tr("Pausing Preview Service"), 11);
        // The preview service is stopped and its queue and memory cache emptied before the catalog
        // goes, so it does not keep working on items of the old one. There is no way to return
        // between here and servicesClosed, so a restore that paused previews also ends with
        // restoreData quitting the application.
        if (previews) {
            previews->pause();
            previews->clearProcessing();
            previews->emptyMemoryCache(QStringList());
        }
        if (progress) progress->beginStage(1, tr("Closing Services"), 11);
        // Set before the first shutdown, not after the last, because a partly closed set of
        // services cannot be carried on with either. A failing shutdown is logged and the restore
        // goes on. The databases have to be closed before their folders are renamed.
        context->servicesClosed = true;
        VXNimbrel::shutdown();
        if (VXExploreService* shared = VXExploreService::sharedInstance())
            if (VXResult e = shared->shutdown()) VXLogEvent(e, __FILE__, __LINE__);
        if (VXNDService* shared = VXNDService::sharedInstance())
            if (VXResult e = shared->shutdown()) VXLogEvent(e, __FILE__, __LINE__);

        if (progress) progress->beginStage(1, tr("Copying Backup"), 11);
        if (VXResult e = injected("moveAside")) return fail(e, QString());
        if (!catalog.moveAside()) {
            VXLogUTF8("Failed to rename existing ExploreService folder.");
            return fail(VX_LOG_EVENT(kVXErrUnreadable), QString());
        }
        if (!datastore.moveAside()) {
            VXLogUTF8("Failed to rename existing Sync folder.");
            return fail(VX_LOG_EVENT(kVXErrUnreadable), QString());
        }
        if (!settings.moveAside()) {
            VXLogUTF8("Failed to rename existing NDService folder.");
            return fail(VX_LOG_EVENT(kVXErrUnreadable), QString());
        }
        if (VXResult e = injected("moveIn")) return fail(e, QString());
        // The datastore starts empty: cloud sync fetches its state again.
        if (!catalog.moveIn(temp + "/ExploreService") || !settings.moveIn(temp + "/NDService") ||
            !datastore.makeEmpty())
            return fail(VX_LOG_EVENT(kVXErrUnreadable), QString());

        if (VXResult e = injected("openCatalog")) return fail(e, QString());
        VXExploreService* restored = new VXExploreService;
        context->setCatalogService(restored);
        // The local reference is given up at once, yet "restored" is used to the end of the
        // lambda. That relies on the context holding a reference of its own, which is also how the
        // rollback finds the catalog to shut it down.
        restored->Release();
        bool upgrade = false;
        if (VXResult e = restored->open(VXQtPath(catalog.target, true), &upgrade))
            return fail(e == kVXErrCancelled ? e : VX_LOG_EVENT(e),
                        tr("The restored catalog cannot be opened."));
        // The conversion has to come before reconcileFolders, which reads and moves items through
        // this same service. A failure here is a reason to roll back, unlike a failure to
        // reconcile.
        if (upgrade) {
            // Through the one home of the catalog conversion; the restore's
            // own progress is already showing, so it runs here.
            auto* tools = new SXExploreToolsForUpgrade;
            SXExploreUpgradeDatabaseCmd conversion(nullptr, tools, restored);
            const VXResult e = conversion.convert();
            tools->Release();
            if (e) return fail(e, tr("The restored catalog cannot be converted."));
        }
        if (VXResult e = injected("reconcile")) return fail(e, QString());
        // Reconciling is a best effort: an error is logged and the restored data stays. Folders
        // without a match are collected in the context for restoreData to show once the progress
        // is over.
        if (VXResult e = reconcileFolders(context, restored, &context->foldersNotFound, progress))
            VXLogEvent(e, __FILE__, __LINE__);

        if (progress) progress->beginStage(1, tr("Updating Caches"), 11);
        // What the photo-settings cache kept was made from the settings that
        // were replaced; a failure to drop it is only logged.
        if (VXPhotoSettingsCacheMgr* cache = VXPhotoSettingsCacheMgr::sharedInstance())
            if (VXResult e = cache->purge(nullptr)) VXLogEvent(e, __FILE__, __LINE__);
        // Extras, common assets and favourites: each only when the backup
        // holds it, moved aside only when there is one here, and all rolled
        // back with the databases on a later failure.
        struct Support {
            Replaced* folder;
            QString entry;
            const char* step;
            const char* stageName;
        } supports[] = {
            {&extrasRestored, QFileInfo(extras).fileName(), "extras", "Restoring Extras"},
            {&commonRestored, QFileInfo(common).fileName(), "commonAssets", "Restoring Common Assets"},
            {&favoritesRestored, QString::fromLatin1(kFavoritesEntry), "favorites", "Restoring Favorites"},
        };
        // Each entry name has to equal the prefix writeBackup used for that folder. An empty
        // target means the product is not present here, and an absent source means the backup had
        // nothing to offer; in both cases the current folder is left alone. The injection comes
        // before these checks, so a step can be made to fail even when its folder would be
        // skipped.
        for (Support& support : supports) {
            if (progress) progress->beginStage(1, tr(support.stageName), 11);
            if (VXResult e = injected(support.step)) return fail(e, QString());
            if (support.folder->target.isEmpty() || support.entry.isEmpty()) continue;
            const QString source = temp + "/" + support.entry;
            if (!QFileInfo(source).isDir()) continue;
            if (!support.folder->moveAside() || !support.folder->moveIn(source))
                return fail(VX_LOG_EVENT(kVXErrUnreadable), QString());
        }
        if (progress) progress->beginStage(1, tr("Restoring %1").arg(VXNimbrel::displayName()), 11);
        // The settings file is small: kept in memory so a later failure can
        // put it (and its ".save") back exactly.
        for (SyncFile* f : {&syncFile, &syncSaved}) {
            QFile in(f->path);
            f->existed = in.open(QIODevice::ReadOnly);
            if (f->existed) f->bytes = in.readAll();
        }
        // Set before the call, so that whatever restoreSyncSettings wrote is undone if a later
        // step fails, even when the call itself stopped halfway. Its own error is logged and does
        // not undo the restore.
        syncTouched = true;
        if (VXResult e = context->restoreSyncSettings(temp, appData, progress))
            VXLogEvent(e, __FILE__, __LINE__);
        if (VXResult e = injected("finish")) return fail(e, QString());
        return kVXNoErr;
    }();

    if (result) {
        VXLog("Restore from backup failed. Error %d. Rolling back.", result);
        stage(progress, 20, tr("Rolling Back..."), 0);
        // The restored catalog is closed before its folder goes.
        if (VXExploreService* restored = context->catalogService()) restored->shutdown();
        bool whole = true;
        // rollBack() stands on the left of && on purpose: written the other way round, one failure
        // would skip the remaining folders and leave them replaced. The folders are taken in the
        // reverse of the order in which the restored ones were put in.
        for (Replaced* folder :
             {&favoritesRestored, &commonRestored, &extrasRestored, &datastore, &settings, &catalog})
            whole = folder->rollBack() && whole;
        if (syncTouched) {
            for (SyncFile* f : {&syncFile, &syncSaved}) {
                QFile::remove(f->path);
                if (!f->existed) continue;
                QFile out(f->path);
                if (!out.open(QIODevice::WriteOnly) || out.write(f->bytes) != f->bytes.size()) whole = false;
            }
        }
        // An incomplete rollback outweighs the error that caused it, so the code is replaced, even
        // if it was a cancel. The text of the original error stays if there was one.
        if (!whole) result = VX_LOG_EVENT(kVXErrUnreadable);
        VXLogUTF8("Finished rolling back.");
        if (errorText.isEmpty()) errorText = tr("Restore failed. Error %1.").arg(result);
    } else {
        SXSettings* s = SXSettings::sharedInstance();
        // Saved straight away, because restoreData quits the application soon after a successful
        // restore.
        s->setNimbrelFirstRun(1);
        s->save();
    }
    if (previews) previews->Release();
    stage(progress, 0, tr("Cleaning Up"), 0);
    // On success the previous catalog and photo settings stay in their
    // saved folders until the restored ones have started once
    // (SXRestore::finishRestoreAfterStart): a restored catalog that cannot
    // start is set aside and the previous one put back.
    if (error) *error = errorText;
    return result;
}

// Closing the file dialog without a choice counts as success and leaves *chosen untouched, so a
// caller cannot tell a cancel from the result alone. The context is declared outside the progress
// command because it is needed after the work is done, to decide whether to go on or quit.
VXResult SXRestore::restoreData(QWidget* parent, VXQtPath* chosen) {
    VXQtPath file;
    {
        SXRestoreDlg dialog(parent);
        if (!dialog.chooseBackup(&file)) return kVXNoErr;
    }
    if (chosen) *chosen = file;
    SXRestoreContext context;
    QString error;
    SXThreadedProgressCmd cmd;
    const VXResult result = cmd.execute(
        QCoreApplication::translate("SXRestore", "Restoring Data"), false,
        [&](TessolProgressMgr* progress) {
            const VXResult r = restoreFromBackup(&context, file, progress, &error);
            if (r && r != kVXErrCancelled) VXLogEvent(r, __FILE__, __LINE__);
            return r;
        },
        parent);
    if (result) {
        // A restore refused before the services closed leaves the
        // application running as it was; after that the previous data is
        // back in place but the services are not running again, so the
        // application ends and is started again on it.
        if (context.servicesClosed)
            error += QStringLiteral("\n\n") +
                     QCoreApplication::translate("SXRestore",
                                                 "Your previous data is in place. %1 will now quit; please "
                                                 "start it again.")
                         .arg(SXHostConfig::sharedInstance()->displayName());
        TessolMessageBox::warning(parent, QCoreApplication::translate("SXRestore", "Restoring Data Error"),
                                  error, QMessageBox::Ok, QMessageBox::NoButton);
        // Reached with the services still running: the refusal came before anything changed, so
        // the application stays open. This is the one way past the dialogs that does not end in
        // quit().
        if (!context.servicesClosed) return result;
    } else {
        if (!context.foldersNotFound.isEmpty()) {
            SXRestoreMissingFolders actions(context.catalogService());
            SXMissingFoldersDlg dialog(parent);
            dialog.setMissingFolders(context.foldersNotFound, &actions, false);
            dialog.run();
        }
        TessolMessageBox::warning(
            parent, QCoreApplication::translate("SXRestore", "Restoring Data"),
            QCoreApplication::translate("SXRestore", "Restore successful. Please restart %1.")
                .arg(SXHostConfig::sharedInstance()->displayName()),
            QMessageBox::Ok, QMessageBox::NoButton);
    }
    // The running application no longer has its services open on the data now on disk, after
    // success and after a rollback alike, so both end here. quit() asks the event loop to stop and
    // returns, so the caller still receives the result.
    QCoreApplication::quit();
    return result;
}

// ---------------------------------------------------------------- reconciliation

namespace {

// Trailing slashes are dropped first: "/a/b/" gives "b", where a plain search for the last slash
// would give an empty name. A name without a slash comes back whole, as lastIndexOf gives -1 and
// the cut starts at 0. The root "/" gives an empty string.
QString fileNameOf(const QString& path) {
    QString p = path;
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.mid(p.lastIndexOf('/') + 1);
}

// Paths go into log lines as arguments, never as the format, so a "%" in a
// folder name prints as it is.
QString logPath(const VXQtPath& path) {
    return path.platformSpecificPath();
}

// Gives back one reference per item and empties the list, so calling it again on the same list is
// harmless. An item that must outlive the list needs an AddRef() first.
void releaseAll(QList<VXExploreBaseItem*>* items) {
    for (VXExploreBaseItem* item : *items)
        item->Release();
    items->clear();
}

// Both sides are cleaned, so a trailing slash on a volume's path makes no difference. "/" counts
// as a root even if the volume list does not name it.
bool isVolumeRoot(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    for (const SXRestoreVolume& volume : SXRestoreFilesystem::volumes())
        if (QDir::cleanPath(volume.rootPath) == clean) return true;
    return clean == QLatin1String("/");
}

} // namespace

// Appends copies that belong to the caller, who has to release them also when an error is
// returned, since some may have been added by then. The item is locked just while its child keys
// are read; the copies are read afterwards without the lock.
VXResult SXRestore::listChildren(VXExploreService* service, VXExploreBaseItem* item,
                                 QList<VXExploreBaseItem*>* children) {
    QList<VXExploreKey> keys;
    VXResult result = kVXNoErr;
    {
        VXExploreItemLocker lock(item);
        result = service->childKeys(item->key(), &keys);
    }
    if (result) return result; // logged by the service
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* child = nullptr;
        result = service->readCopy(key, 64, &child);
        if (result || !child) {
            if (result) VXLogEvent(result, __FILE__, __LINE__);
            continue;
        }
        children->append(child);
    }
    return result;
}

VXResult SXRestore::findMissingFolders(VXExploreService* service, TessolProgressMgr* progress,
                                       QList<VXExploreBaseItem*>* folders) {
    (void)progress;
    QList<VXExploreKey> keys;
    if (VXResult err = service->itemsOfType(kVXExploreItemFolder, &keys)) return err;
    struct Missing {
        VXExploreBaseItem* item;
        QString path;
        int photos;
    };
    QList<Missing> list;
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* folder = nullptr;
        // Each readable folder yields a reference that is either released in this loop or kept in
        // the list. Entries that cannot be read are passed over, so one bad record does not stop
        // the search.
        if (service->readCopy(key, 64, &folder) || !folder) continue;
        const QString path = QDir::cleanPath(folder->path().toString());
        if (path.isEmpty() || isVolumeRoot(path) || QFileInfo(path).isDir()) {
            folder->Release();
            continue;
        }
        QList<VXExploreKey> children;
        {
            VXExploreItemLocker lock(folder);
            service->childKeys(key, &children);
        }
        int photos = 0;
        // Counts direct children only; photos further down belong to their own folders. The number
        // matters below just as zero or more than zero.
        for (const VXExploreKey& child : children)
            if (service->isPhotoAnalog(child)) ++photos;
        list.append({folder, path, photos});
    }
    // Only the top of a missing tree is looked for, unless a folder without
    // photos sits above one with photos (then both are).
    bool removed = true;
    // Takes /p without photos, /p/q with 5 and /p/q/r with none: p and q differ, so both stay,
    // while r agrees with p and is dropped. A folder is compared with every listed folder above
    // it, not just its parent. The added slash keeps /pics2 from passing as a child of /pics.
    // Removing an entry shifts the indexes, so the scan starts again after each one.
    while (removed) {
        removed = false;
        for (int outer = 0; outer < list.size() && !removed; ++outer)
            for (int inner = 0; inner < list.size() && !removed; ++inner) {
                if (outer == inner || !list[inner].path.startsWith(list[outer].path + "/")) continue;
                if ((list[outer].photos > 0) == (list[inner].photos > 0)) {
                    list[inner].item->Release();
                    list.removeAt(inner);
                    removed = true;
                }
            }
    }
    // The references move over to the caller's list; nothing is released here.
    for (const Missing& m : list)
        folders->append(m.item);
    return kVXNoErr;
}

VXResult SXRestore::matchFolder(VXExploreService* service, const SXRestoreFilesystem& cache,
                                VXExploreBaseItem* folder, VXQtPath* path) {
    *path = VXQtPath();
    QList<VXExploreBaseItem*> children;
    if (VXResult err = listChildren(service, folder, &children)) {
        releaseAll(&children);
        return err;
    }
    QStringList names;
    for (VXExploreBaseItem* child : children)
        names.append(fileNameOf(child->path().toString()));
    releaseAll(&children);
    QList<const SXRestoreFilesystem::Node*> candidates;
    // Candidates are folders with the same name as the one sought, so a renamed folder is not
    // found this way. The pointers lead into the cache and are valid while it lives; the chosen
    // path is copied out before returning.
    cache.findByName(fileNameOf(folder->path().toString()), &candidates);
    const SXRestoreFilesystem::Node* best = nullptr;
    int bestScore = 0;
    for (const SXRestoreFilesystem::Node* candidate : candidates) {
        int score = 0;
        for (const QString& name : names)
            score += candidate->countNamed(name);
        // The score adds up how often the catalogued children's names occur in the candidate. With
        // scores 1, 3 and 3 the second one wins, because a tie keeps the earlier. Starting from 0
        // means a shared folder name alone is not enough: a folder without children, or without
        // one familiar name, gives an empty path with kVXNoErr, which the caller reads as not
        // found.
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    if (best) {
        VXLog("Restore: Matching <%s> to <%s> with score %d.", qPrintable(logPath(folder->path())),
              qPrintable(best->path), bestScore);
        *path = VXQtPath(best->path, true);
    }
    return kVXNoErr;
}

VXResult SXRestore::remapFolder(SXRestoreContext* context, VXExploreService* service,
                                VXExploreBaseItem* folder, const VXQtPath& newPath,
                                TessolProgressMgr* progress) {
    (void)progress;
    // Our catalog keys items by identifier, not by path: the service moves
    // the folder and everything under it in one transaction and every key
    // stays, so albums and photo settings keep their photos. The key map
    // still records the moved items for whatever kept their old keys.
    QList<VXExploreBaseItem*> children;
    if (VXResult err = listChildren(service, folder, &children)) {
        releaseAll(&children);
        return err;
    }
    // The old key is copied before the move, since the key map needs it afterwards. If the move
    // fails, neither the map nor the list of changed items has been touched.
    const VXExploreKey oldKey = folder->key();
    if (VXResult err = service->moveItem(oldKey, newPath, QStringLiteral("SXRestore"))) {
        releaseAll(&children);
        return err; // logged by the service
    }
    VXExploreKey newKey;
    // The key is asked for again by the new path, and the old key stands in when the lookup gives
    // none, so the map does not receive an invalid key.
    service->keyFromPath(newPath, &newKey);
    if (!newKey.isValid()) newKey = oldKey;
    context->keyMap.insert(oldKey, newKey);
    if (folder->isNimbrelObject()) context->changedItems.append(folder->guid());
    for (VXExploreBaseItem* child : children) {
        if (child->type() == kVXExploreItemVersion) continue; // keeps its key and its place
        context->keyMap.insert(child->key(), child->key());
        if (child->isNimbrelObject()) context->changedItems.append(child->guid());
    }
    releaseAll(&children);
    VXExploreBaseItem* moved = nullptr;
    // The caller's copy still carries the old path, so it is refreshed from the catalog. Should
    // the read fail, the move itself stands and the function still succeeds.
    if (service->readCopy(newKey, 64, &moved) == kVXNoErr && moved) {
        folder->setPath(moved->path());
        moved->Release();
    }
    return kVXNoErr;
}

VXResult SXRestore::removeFolder(SXRestoreContext* context, VXExploreService* service,
                                 VXExploreBaseItem* folder, TessolProgressMgr* progress) {
    auto tr = [](const char* text) { return QCoreApplication::translate("SXRestore", text); };
    if (progress) progress->beginStage(1, tr("Preparing..."), 0);
    // What cloud sync knows of the tree is collected before it goes.
    QList<VXExploreBaseItem*> stack{folder};
    folder->AddRef();
    int count = 0;
    while (!stack.isEmpty()) {
        VXExploreBaseItem* current = stack.takeLast();
        QList<VXExploreBaseItem*> children;
        const VXResult err = listChildren(service, current, &children);
        ++count;
        if (current->isNimbrelObject()) context->removedItems.append(current->key());
        current->Release();
        // Both lists still own references at this point: the children just read and the folders
        // waiting on the stack. Returning here leaves the catalog as it was, as the removal comes
        // after the walk.
        if (err) {
            releaseAll(&children);
            releaseAll(&stack);
            return err;
        }
        for (VXExploreBaseItem* child : children) {
            if (child->type() == kVXExploreItemFolder) {
                stack.append(child);
            } else {
                // Items other than folders are counted here and folders when they are taken off
                // the stack, so nothing is counted twice. A folder with 3 photos and a subfolder
                // with 2 gives 1 + 3 + 1 + 2 = 7, the number of steps shown for the removal.
                ++count;
                if (child->isNimbrelObject()) context->removedItems.append(child->key());
                child->Release();
            }
        }
    }
    if (progress) progress->beginStage(1, tr("Removing from Database"), count);
    VXLog("Removing %s from database.", qPrintable(folder->path().platformSpecificPath()));
    // One removal takes the folder, everything under it and their album
    // memberships, in one transaction.
    return service->removeItem(folder->key(), QStringLiteral("SXRestore"));
}

VXResult SXRestore::reconcileFolders(SXRestoreContext* context, VXExploreService* service,
                                     QList<VXExploreBaseItem*>* notFound, TessolProgressMgr* progress) {
    auto tr = [](const char* text) { return QCoreApplication::translate("SXRestore", text); };
    if (progress) progress->beginStage(1, tr("Reconciling folders..."), 11);
    QList<VXExploreBaseItem*> missing;
    if (VXResult err = findMissingFolders(service, progress, &missing)) return err;
    if (missing.isEmpty()) return kVXNoErr;
    VXLog("Restore: Found %d missing folders.", int(missing.size()));
    // The disk is scanned once for the whole list, and after the check for an empty list, so a
    // restore in which every folder is in place does not pay for it. If the scan reports an error,
    // the search goes on with what the cache holds.
    SXRestoreFilesystem cache(kReconcileDepth);
    if (VXResult err = cache.fill()) VXLogEvent(err, __FILE__, __LINE__);
    if (progress) progress->beginStage(6, tr("Locating missing folders..."), int(missing.size()));
    for (VXExploreBaseItem* folder : missing) {
        // A folder below one found earlier has moved with it already.
        VXExploreBaseItem* current = nullptr;
        // The list was made before any folder moved, so each entry is read afresh. If /p was
        // matched and moved a moment ago, the catalog already gives /p/q its new path; when that
        // exists on disk, the copy is updated and no search is needed.
        if (service->readCopy(folder->key(), 64, &current) == kVXNoErr && current) {
            const bool found = QFileInfo(current->path().toString()).isDir();
            if (found) folder->setPath(current->path());
            current->Release();
            if (found) continue;
        }
        VXLog("Restore: Searching for <%s>.", qPrintable(logPath(folder->path())));
        VXQtPath location;
        if (VXResult err = matchFolder(service, cache, folder, &location))
            VXLogEvent(err, __FILE__, __LINE__);
        if (location.isEmpty()) {
            // The extra reference keeps the folder alive in notFound after releaseAll() has given
            // back the one held by "missing".
            folder->AddRef();
            notFound->append(folder);
            continue;
        }
        const VXQtPath oldPath = folder->path();
        VXLog("Restore: Found <%s> at <%s>.", qPrintable(logPath(oldPath)), qPrintable(logPath(location)));
        if (VXResult err = remapFolder(context, service, folder, location, progress)) {
            VXLogEvent(err, __FILE__, __LINE__);
            VXLog("Restore: Failed to remap folder <%s>", qPrintable(logPath(oldPath)));
        }
    }
    releaseAll(&missing);
    if (progress) progress->beginStage(1, tr("Updating Albums..."), 11);
    // Albums come last because the key map is complete only when the loop has dealt with all the
    // folders.
    return context->remapAlbums(service, progress);
}

// ---------------------------------------------------------------- cloud-sync settings

VXResult SXRestore::readSyncConfig(const QString& file, SXNimbrelConfig* config) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return kVXErrUnreadable;
    // Text that is not valid JSON does not count as a failure here: the document is then null, its
    // object is empty, and the config receives that empty object. An error comes back only when
    // the file cannot be opened.
    const QJsonDocument json = QJsonDocument::fromJson(f.readAll());
    config->fromJson(json.object());
    return kVXNoErr;
}

// Gives the settings in a file a new client identity and keeps the other values as they were read,
// which is why the file is read before anything is set. The identifier is random, 36 characters
// with hyphens and no braces; the name is this computer's host name.
VXResult SXRestore::createSyncClient(const QString& file, QString* newClientId, QString* newClientName) {
    SXNimbrelConfig config;
    if (VXResult err = readSyncConfig(file, &config)) return VX_LOG_EVENT(err);
    config.setConfigFile(file);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString name = QSysInfo::machineHostName();
    config.setClientGuid(id);
    config.setClientName(name);
    if (VXResult err = config.save()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Both outputs are optional and are filled in after the save has worked, so a caller does not
    // get an identity that is not in the file.
    if (newClientId) *newClientId = id;
    if (newClientName) *newClientName = name;
    return kVXNoErr;
}
