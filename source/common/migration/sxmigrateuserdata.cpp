#include "sxmigrateuserdata.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include "sxbadfiletracker.h"
#include "sxhostconfig.h"
#include "sxreadprevioussettings.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFString.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFURL.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {
constexpr const char* kLogSource = "SXMigrateUserData";
const uint32_t kOrder[] = {SXMigrateUserData::kPhotoSettings, SXMigrateUserData::kPreferenceSettings,
                           SXMigrateUserData::kDiskCache,     SXMigrateUserData::kRetouchCache,
                           SXMigrateUserData::kPhotoCatalog,  SXMigrateUserData::kCorruptFilesLog,
                           SXMigrateUserData::kSmartAlbums,   SXMigrateUserData::kCloudSettings};

QString tr(const char* text) {
    return QCoreApplication::translate("SXMigrateUserData", text);
}

QString failedTitle() {
    return tr("Data Migration Failed");
}

void logged(VXResult err, int line) {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
}

bool endsWithComponent(const QString& path, const QString& name) {
    return QDir::cleanPath(path).section(QLatin1Char('/'), -1) == name;
}

QString withoutLastComponent(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    const int cut = clean.lastIndexOf(QLatin1Char('/'));
    return cut <= 0 ? QStringLiteral("/") : clean.left(cut);
}

// Runs on the GUI thread and waits for it (at once when already there).
void onGuiThread(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}

QString productName() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    return config ? VXQtStringFromCF(config->productName()) : QString();
}
} // namespace

SXMigrateUserData::SXMigrateUserData(TessolProgressMgr* progress) : mProgress(progress) {
    mNames = {{kPhotoSettings, tr("Photo Settings")}, {kPreferenceSettings, tr("Preference Settings")},
              {kDiskCache, tr("Disk Cache")},         {kRetouchCache, tr("Retouch Cache")},
              {kPhotoCatalog, tr("Photo Catalog")},   {kCorruptFilesLog, tr("Corrupt Files Log Migration")},
              {kSmartAlbums, tr("Smart Albums")},     {kCloudSettings, tr("Cloud Settings")}};
    mFreeBytes = [](const QString& path, qint64* bytes) {
        QStorageInfo volume(path);
        if (!volume.isValid()) return false;
        *bytes = volume.bytesAvailable();
        return *bytes >= 0;
    };
}

SXMigrateUserData::~SXMigrateUserData() {
    wait();
}

QString SXMigrateUserData::componentName(uint32_t bit) const {
    return mNames.value(bit);
}

void SXMigrateUserData::setFolders(const QString& oldFolder, const QString& newFolder) {
    mOldFolder = oldFolder;
    mNewFolder = newFolder;
}

void SXMigrateUserData::setStepOverride(uint32_t bit, std::function<VXResult()> step) {
    mOverrides[bit] = std::move(step);
}

void SXMigrateUserData::setFreeBytesQuery(std::function<bool(const QString&, qint64*)> query) {
    mFreeBytes = std::move(query);
}

QString SXMigrateUserData::failureText(const QString& component, VXResult code) {
    const QString text =
        code == kVXErrDiskFull
            ? tr("The data for the previous version could not be converted because you have run out of disk "
                 "space. (%1)")
            : tr("The data for the previous version of the Varnel %1 could not be converted to the new "
                 "version.  If you have a previous version of Varnel software running, please close it and "
                 "run the new version again.");
    return text.arg(component) + QStringLiteral("\r\n");
}

// ---------------------------------------------------------------- the whole migration

VXResult SXMigrateUserData::migrateIfNeeded() {
    SXSettings* s = SXSettings::sharedInstance();
    if (!s || s->dataMigrationFromPreviousVersionFinished() != 0) return kVXNoErr;
    if (VXResult err = prepareProperties()) {
        logged(err, __LINE__);
        return err;
    }
    if (VXResult err = findRequirements()) {
        logged(err, __LINE__);
        return err;
    }
    if (VXResult err = runWithProgress()) {
        logged(err, __LINE__);
        return err;
    }
    QStringList migrated;
    for (uint32_t bit : kOrder)
        if (mNeeded & bit) migrated << componentName(bit);
    VXLogWithParams(kVXLogInfo, kLogSource, 0, "The previous version's user data is migrated (%s).",
                    migrated.isEmpty() ? "nothing was needed"
                                       : qUtf8Printable(migrated.join(QStringLiteral(", "))));
    s->setDataMigrationFromPreviousVersionFinished(1);
    // Written now: a start that ends without a quit must not migrate again
    // over what the user changed since.
    s->writeAll();
    return kVXNoErr;
}

VXResult SXMigrateUserData::prepareProperties() {
    QString oldFolder = mOldFolder;
    QString newFolder = mNewFolder;
    VXResult err = kVXNoErr;
    if (oldFolder.isEmpty() || newFolder.isEmpty()) {
        const QString name = productName();
        CFRef<CFStringRef> text(VXQtCreateCFString(name));
        VXProductRef previous = VXProductGetProduct(text, kVXPreviousProductVersionNumber);
        CFRef<CFURLRef> url;
        if (!previous || VXProductGetSupportURLCopy(previous, 1, 1, url.out()) != kVXNoErr || !url) {
            err = VX_LOG_EVENT(kVXErrNotFound);
        } else {
            CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
            oldFolder = path ? VXQtStringFromCF(path) : QString();
            if (oldFolder.isEmpty()) err = VX_LOG_EVENT(kVXErrNullObject);
        }
        newFolder = VXQtPathUtils::getUserAppDataPathForProduct(name, QString(), true).toString();
    }
    if (err) {
        if (mShowMessages)
            TessolMessageBox::critical(
                nullptr, failedTitle(),
                tr("The data for the previous version of the Varnel software could not "
                   "be converted to the new version.  Please contact user support."),
                QMessageBox::Ok);
        return err;
    }
    const QDir o(oldFolder), n(newFolder);
    auto both = [this](const char* oldKey, const char* newKey, const QString& oldValue,
                       const QString& newValue) {
        mProperties.insert(QString::fromLatin1(oldKey), oldValue);
        mProperties.insert(QString::fromLatin1(newKey), newValue);
    };
    both(kPropertyKeyExploreServiceLocationOld, kPropertyKeyExploreServiceLocationNew,
         o.filePath(QStringLiteral("ExploreService")), n.filePath(QStringLiteral("ExploreService")));
    both(kPropertyKeyNDServiceLocationOld, kPropertyKeyNDServiceLocationNew,
         o.filePath(QStringLiteral("NDService")), n.filePath(QStringLiteral("NDService")));
    both(kPropertyKeyPictavoLocationOld, kPropertyKeyPictavoLocationNew,
         o.filePath(QStringLiteral("Pictavo.db")), n.filePath(QStringLiteral("Pictavo.db")));
    both(kPropertyKeyPhotoSettingsCacheLocationOld, kPropertyKeyPhotoSettingsCacheLocationNew,
         o.filePath(QStringLiteral("PhotoSettingsCache")), n.filePath(QStringLiteral("PhotoSettingsCache")));
    mProperties.insert(QString::fromLatin1(kPropertyKeyCorruptFilesLogLocationOld), o.path());
    both(kPropertyKeyVarnelSyncSettingsPathOld, kPropertyKeyVarnelSyncSettingsPathNew,
         o.filePath(QStringLiteral("VarnelSync.settings")),
         n.filePath(QStringLiteral("VarnelSync.settings")));
    both(kPropertyKeyOrbisLocationOld, kPropertyKeyOrbisLocationNew, o.path(), n.path());
    return kVXNoErr;
}

VXResult SXMigrateUserData::pathProperty(const QString& key, VXQtPath* path) {
    if (!path) return VX_LOG_EVENT(kVXErrNullObject);
    *path = VXQtPath();
    const auto found = mProperties.constFind(key);
    if (found == mProperties.constEnd()) return kVXErrBadArgument;
    *path = VXQtPath(found.value(), true);
    return kVXNoErr;
}

VXResult SXMigrateUserData::stringProperty(const QString& key, QString* text) {
    if (!text) return VX_LOG_EVENT(kVXErrNullObject);
    text->clear();
    const auto found = mProperties.constFind(key);
    if (found == mProperties.constEnd()) return kVXErrBadArgument;
    *text = found.value();
    return kVXNoErr;
}

// ---------------------------------------------------------------- requirements

VXResult SXMigrateUserData::findRequirements() {
    mNeeded = 0;
    for (uint32_t bit : kOrder) {
        bool needed = false;
        const VXResult err = check(bit, &needed);
        if (err) {
            logged(err, __LINE__);
            TessolMessageBox::critical(
                nullptr, failedTitle(),
                tr("There was an error converting the data for the previous version of the Varnel %1 to the "
                   "new version.  If you have a previous version of Varnel software running, please close it "
                   "and run the new version again.")
                        .arg(componentName(bit)) +
                    QStringLiteral("\r\n"),
                QMessageBox::Ok);
            VXLogWithParams(
                kVXLogError, kLogSource, err,
                "Finding user data migration requirements for component %s failed with error code %d.",
                qUtf8Printable(componentName(bit)), err);
            mResult = err;
            return err;
        }
        if (needed) mNeeded |= bit;
    }
    mResult = kVXNoErr;
    return kVXNoErr;
}

VXResult SXMigrateUserData::check(uint32_t bit, bool* needed) {
    *needed = false;
    if (mOverrides.contains(bit)) {
        *needed = true;
        return kVXNoErr;
    }
    switch (bit) {
    case kPhotoSettings:
        return checkDatabase(kPropertyKeyNDServiceLocationOld, kPropertyKeyNDServiceLocationNew, false,
                             needed);
    case kPreferenceSettings:
        SXReadPreviousSettings::checkNeedToMigrateUserData(needed);
        return kVXNoErr;
    case kDiskCache:
        return checkDiskCache(needed);
    case kPhotoCatalog:
        return checkDatabase(kPropertyKeyExploreServiceLocationOld, kPropertyKeyExploreServiceLocationNew,
                             true, needed);
    case kCorruptFilesLog:
        return SXBadFileTracker::checkNeedToMigrateUserData(this, needed);
    case kCloudSettings:
        return checkCloudSettings(needed);
    case kSmartAlbums:
        return checkSmartAlbums(needed);
    case kRetouchCache: // no photo-settings cache in this build
    default:
        return kVXNoErr;
    }
}

// ---------------------------------------------------------------- the run

VXResult SXMigrateUserData::runWithProgress() {
    mStages.clear();
    mReport.clear();
    mErrorMessage.clear();
    mResult = kVXNoErr;
    if (mProgress) {
        mProgress->setTitle(tr("Migrating user data to new version"));
        mProgress->beginProgress(nullptr, 0);
        mProgress->setCancelButtonVisible(false);
        mProgress->setCancelEnabled(false);
    }
    start();
    if (mProgress) {
        mProgress->runProgressIndeterminate(tr("Migrating user data"));
        mProgress->endProgress();
    }
    wait();
    const VXResult err = mResult.load();
    if (err) {
        TessolMessageBox::critical(nullptr, failedTitle(),
                                   mErrorMessage.isEmpty() ? failedTitle() : mErrorMessage, QMessageBox::Ok);
    } else if (!mReport.isEmpty()) {
        TessolMessageBox::information(nullptr, tr("Data Migration"),
                                      tr("Your data from the previous version was carried over, except:") +
                                          QStringLiteral("\n\n") + mReport.join(QStringLiteral("\n")),
                                      QMessageBox::Ok);
    }
    return err;
}

void SXMigrateUserData::run() {
    VXResult last = kVXNoErr;
    for (uint32_t bit : kOrder) {
        const QString stage = tr("Migrating %1...").arg(componentName(bit));
        mStages.append(stage);
        if (mProgress) mProgress->beginStage(0, stage, 0);
        if (!(mNeeded & bit)) continue;
        last = migrate(bit);
        if (last == kVXNoErr) {
            if (mPauseMs > 0) QThread::msleep(static_cast<unsigned long>(mPauseMs));
            continue;
        }
        logged(last, __LINE__);
        mErrorMessage = failureText(componentName(bit), last);
        VXLogWithParams(kVXLogError, kLogSource, last,
                        "Migrating user data for component %s failed with error code %d.",
                        qUtf8Printable(componentName(bit)), last);
        break;
    }
    mResult = last;
    if (mProgress) mProgress->endProgress();
}

VXResult SXMigrateUserData::migrate(uint32_t bit) {
    if (mOverrides.contains(bit)) return mOverrides.value(bit)();
    switch (bit) {
    case kPhotoSettings:
        return copyDatabase(kPropertyKeyNDServiceLocationOld, kPropertyKeyNDServiceLocationNew);
    case kPreferenceSettings:
        // The settings object tells its listeners (widgets among them) of
        // every change: it is set on the GUI thread, which turns the
        // progress's loop meanwhile.
        onGuiThread([] {
            if (SXReadPreviousSettings* previous = SXReadPreviousSettings::sharedInstance())
                previous->migrateUserData();
        });
        return kVXNoErr;
    case kDiskCache:
        return moveDiskCache();
    case kPhotoCatalog:
        return copyDatabase(kPropertyKeyExploreServiceLocationOld, kPropertyKeyExploreServiceLocationNew);
    case kSmartAlbums:
        return convertSmartAlbums();
    case kCorruptFilesLog:
        return SXBadFileTracker::migrateUserData(this);
    case kCloudSettings:
        return copyCloudSettings();
    default:
        return kVXNoErr;
    }
}

// ---------------------------------------------------------------- the databases

VXResult SXMigrateUserData::checkDatabase(const char* oldKey, const char* newKey, bool catalog,
                                          bool* needed) {
    VXQtPath oldFolder, newFolder;
    if (VXResult err = pathProperty(QString::fromLatin1(oldKey), &oldFolder)) return err;
    if (VXResult err = pathProperty(QString::fromLatin1(newKey), &newFolder)) return err;
    const QString file =
        QString::fromLatin1(catalog ? VXExploreService::kDatabaseFileName : VXNDService::kDatabaseFileName);
    if (!QFileInfo(QDir(oldFolder.toString()).filePath(file)).isFile()) return kVXNoErr;
    // This version keeps its own: nothing comes over it.
    if (QFileInfo::exists(QDir(newFolder.toString()).filePath(file))) return kVXNoErr;
    bool passed = false;
    int32_t version = 0;
    QString why;
    if (catalog)
        VXExploreService::verifyDatabase(oldFolder, &passed, &version, &why);
    else
        VXNDService::verifyDatabase(oldFolder, &passed);
    if (!passed) {
        // A damaged database stays where it is: the new version starts with
        // a fresh one instead of refusing to start over a copy.
        VXLogWithParams(kVXLogError, kLogSource, kVXErrDatabaseCorrupt,
                        "The previous version's database %s cannot be used (%s); it is left where it is.",
                        qUtf8Printable(QDir(oldFolder.toString()).filePath(file)),
                        why.isEmpty() ? "damaged" : qUtf8Printable(why));
        return kVXNoErr;
    }
    *needed = true;
    return kVXNoErr;
}

VXResult SXMigrateUserData::copyDatabase(const char* oldKey, const char* newKey) {
    VXQtPath oldFolder, newFolder;
    if (VXResult err = pathProperty(QString::fromLatin1(oldKey), &oldFolder)) return err;
    if (VXResult err = pathProperty(QString::fromLatin1(newKey), &newFolder)) return err;
    const QString target = newFolder.toString();
    if (!QDir().mkpath(target)) return VX_LOG_EVENT(kVXErrFileWrite);
    // Entry by entry, never over one this version has: the database and its
    // journal files, and whatever the store keeps beside them.
    const QFileInfoList entries =
        QDir(oldFolder.toString())
            .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString to = QDir(target).filePath(entry.fileName());
        if (QFileInfo::exists(to)) continue;
        const VXResult err = VXQtPathUtils::copyFile(VXQtPath(entry.absoluteFilePath(), entry.isDir()),
                                                     VXQtPath(to, entry.isDir()));
        if (err) {
            VXLogWithParams(kVXLogError, kLogSource, err, "Could not copy %s to %s.",
                            qUtf8Printable(entry.absoluteFilePath()), qUtf8Printable(to));
            return err;
        }
    }
    return kVXNoErr;
}

// ---------------------------------------------------------------- smart albums

bool SXMigrateUserData::isBuiltInSmartAlbumName(const QString& name) {
    static const QStringList builtIn = {QStringLiteral("Five Stars"), QStringLiteral("Liked"),
                                        QStringLiteral("Videos"), QStringLiteral("All Cataloged Files"),
                                        QStringLiteral("Captured Recently")};
    return builtIn.contains(name); // exact: "five stars" is the user's own
}

namespace {
struct OldSmartAlbum {
    QString guid;
    QString name;
    QByteArray query;
};

// The smart albums of a catalog file, read without writing to it (a catalog
// older than albums has none). false when the file cannot be read.
bool readSmartAlbums(const QString& file, QList<OldSmartAlbum>* albums) {
    albums->clear();
    VXSQLiteDatabase db;
    if (db.openReader(file) != kVXNoErr) return false;
    VXSQLiteStatement columns = db.prepare("SELECT name FROM pragma_table_info('items')");
    bool hasQuery = false;
    while (columns.next())
        if (columns.text(0) == QLatin1String("album_query")) hasQuery = true;
    if (columns.error() != kVXNoErr) return false;
    if (!hasQuery) return true;
    VXSQLiteStatement rows = db.prepare(
        "SELECT guid, name, album_query FROM items WHERE type = 5 AND deleted = 0 ORDER BY name, id");
    while (rows.next())
        albums->append({rows.text(0), rows.text(1), rows.text(2).toUtf8()});
    return rows.error() == kVXNoErr;
}
} // namespace

VXResult SXMigrateUserData::checkSmartAlbums(bool* needed) {
    VXQtPath oldFolder;
    if (VXResult err = pathProperty(QString::fromLatin1(kPropertyKeyExploreServiceLocationOld), &oldFolder))
        return err;
    *needed =
        QFileInfo(
            QDir(oldFolder.toString()).filePath(QString::fromLatin1(VXExploreService::kDatabaseFileName)))
            .isFile();
    return kVXNoErr;
}

VXResult SXMigrateUserData::convertSmartAlbums() {
    VXQtPath oldFolder;
    if (VXResult err = pathProperty(QString::fromLatin1(kPropertyKeyExploreServiceLocationOld), &oldFolder))
        return err;
    const QString file =
        QDir(oldFolder.toString()).filePath(QString::fromLatin1(VXExploreService::kDatabaseFileName));
    QList<OldSmartAlbum> albums;
    if (!readSmartAlbums(file, &albums)) {
        // A catalog that cannot be read was left behind by its own check.
        VXLogWithParams(kVXLogError, kLogSource, kVXErrDatabaseCorrupt,
                        "The smart albums of %s cannot be read.", qUtf8Printable(file));
        return kVXNoErr;
    }
    // Those this version's catalog holds came over with it (this run's copy
    // or an earlier run's).
    VXQtPath newFolder;
    if (VXResult err = pathProperty(QString::fromLatin1(kPropertyKeyExploreServiceLocationNew), &newFolder))
        return err;
    QList<OldSmartAlbum> current;
    const QString newFile =
        QDir(newFolder.toString()).filePath(QString::fromLatin1(VXExploreService::kDatabaseFileName));
    if (QFileInfo(newFile).isFile()) readSmartAlbums(newFile, &current);
    QSet<QString> held;
    for (const OldSmartAlbum& album : std::as_const(current))
        held.insert(album.guid);
    int32_t carried = 0;
    for (const OldSmartAlbum& album : std::as_const(albums)) {
        if (isBuiltInSmartAlbumName(album.name)) continue;
        // The rules as this version reads them: older forms map to today's
        // rules; a rule with no counterpart is named.
        QString why;
        VXExploreSearchNodeOwner node(new VXExploreSearchNode());
        const VXResult read =
            album.query.isEmpty() ? VXResult(kVXErrBadArgument) : node.get()->loadJson(album.query, &why);
        if (album.query.isEmpty()) why = tr("it has no search");
        QString line;
        if (read != kVXNoErr)
            line = tr("The smart album \"%1\" shows no photos: %2.").arg(album.name, why);
        else if (!held.contains(album.guid))
            line = tr("The smart album \"%1\" stays in the previous version's catalog: this version already "
                      "had a catalog of its own.")
                       .arg(album.name);
        if (line.isEmpty()) {
            ++carried;
            continue;
        }
        mReport.append(line);
        VXLogWithParams(kVXLogInfo, kLogSource, read, "%s", qUtf8Printable(line));
    }
    VXLogWithParams(kVXLogInfo, kLogSource, 0,
                    "%d smart albums of the previous version came over with the catalog.", carried);
    return kVXNoErr;
}

// ---------------------------------------------------------------- the browse disk cache

VXResult SXMigrateUserData::checkDiskCache(bool* needed) {
    *needed = false;
    SXSettings* s = SXSettings::sharedInstance();
    SXReadPreviousSettings* previous = SXReadPreviousSettings::sharedInstance();
    if (!s || !previous) return kVXNoErr;
    const QString old = previous->previousBrowseCacheLocation().toString();
    if (old.isEmpty() || !QFileInfo(old).isDir()) return kVXNoErr;
    QString current = s->browseDiskCacheLocation().toString();
    QString target = current;
    const QString cacheName = QString::fromLatin1(kBrowseCacheFolderName);
    const QString defaultOld = previous->previousDefaultBrowseCacheLocation().toString();
    bool custom = false;
    if (!QDir::cleanPath(old).startsWith(QDir::cleanPath(defaultOld))) {
        // A folder of the user's own choice: the cache moves beside it.
        QString parent = QDir::cleanPath(old);
        if (endsWithComponent(parent, cacheName)) parent = withoutLastComponent(parent);
        target = parent;
        const QString moved = QString::fromLatin1(kMovedCacheFolderName);
        current =
            QFileInfo::exists(QDir(parent).filePath(moved))
                ? VXQtPathUtils::createPathWithUniqueName(VXQtPath(parent, true), moved, false).toString()
                : QDir(parent).filePath(moved);
        custom = true;
    }
    if (endsWithComponent(target, cacheName)) target = withoutLastComponent(target);
    if (target.isEmpty()) return kVXNoErr;
    QDir().mkpath(target);
    if (!QFileInfo(target).isDir() || !QFileInfo(target).isWritable()) {
        VXLogWithParams(kVXLogError, kLogSource, 0,
                        "Migrating Browse cache location failed because new Browse cache location %s is not "
                        "writable.",
                        qUtf8Printable(target));
        return kVXNoErr;
    }
    qint64 free = 0;
    const qint64 limit = static_cast<qint64>(s->browseDiskCacheSizeLimit()) * 1048576;
    if (!mFreeBytes || !mFreeBytes(target, &free) || free < limit) {
        VXLogWithParams(
            kVXLogError, kLogSource, 0,
            "Migrating Browse cache location failed because new Browse cache location %s doesn't have "
            "enough free space to move the cache.",
            qUtf8Printable(target));
        return kVXNoErr;
    }
    target = current;
    if (!custom && !endsWithComponent(target, cacheName)) target = QDir(target).filePath(cacheName);
    // This version has its cache already.
    if (QFileInfo::exists(target)) return kVXNoErr;
    mProperties.insert(QString::fromLatin1(kPropertyKeyDiskCacheLocationOld), old);
    mProperties.insert(QString::fromLatin1(kPropertyKeyDiskCacheLocationNew), current);
    *needed = true;
    return kVXNoErr;
}

VXResult SXMigrateUserData::moveDiskCache() {
    VXQtPath oldPath, newPath;
    if (VXResult err = pathProperty(QString::fromLatin1(kPropertyKeyDiskCacheLocationOld), &oldPath))
        return err;
    if (VXResult err = pathProperty(QString::fromLatin1(kPropertyKeyDiskCacheLocationNew), &newPath))
        return err;
    const QString cacheName = QString::fromLatin1(kBrowseCacheFolderName);
    QString folder = QDir::cleanPath(newPath.toString());
    if (endsWithComponent(folder, cacheName)) folder = withoutLastComponent(folder);
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        VXLogWithParams(kVXLogError, kLogSource, kVXErrFileWrite,
                        "Migrating Browse cache failed with unable to create folder %s.",
                        qUtf8Printable(folder));
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    const QString target = QDir(folder).filePath(cacheName);
    const QString old = QDir::cleanPath(oldPath.toString());
    if (VXResult err = VXQtPathUtils::moveFile(VXQtPath(old, true), VXQtPath(target, true))) {
        VXLogWithParams(kVXLogError, kLogSource, err,
                        "Migrating Browse cache failed with unable to move cache from %s to %s.",
                        qUtf8Printable(old), qUtf8Printable(target));
        return err;
    }
    if (!QFileInfo::exists(old) && !QDir().mkpath(old)) {
        VXLogWithParams(kVXLogError, kLogSource, kVXErrFileWrite,
                        "Migrating Browse cache failed with unable to create folder %s.",
                        qUtf8Printable(old));
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    onGuiThread([target] {
        if (SXSettings* s = SXSettings::sharedInstance())
            s->setBrowseDiskCacheLocation(VXQtPath(target, true));
    });
    return kVXNoErr;
}

// ---------------------------------------------------------------- the cloud-sync settings

VXResult SXMigrateUserData::checkCloudSettings(bool* needed) {
    QString oldFile, newFile;
    if (VXResult err = stringProperty(QString::fromLatin1(kPropertyKeyVarnelSyncSettingsPathOld), &oldFile))
        return err;
    if (VXResult err = stringProperty(QString::fromLatin1(kPropertyKeyVarnelSyncSettingsPathNew), &newFile))
        return err;
    *needed = QFileInfo(oldFile).isFile() && !QFileInfo::exists(newFile);
    return kVXNoErr;
}

VXResult SXMigrateUserData::copyCloudSettings() {
    QString oldFile, newFile;
    if (VXResult err = stringProperty(QString::fromLatin1(kPropertyKeyVarnelSyncSettingsPathOld), &oldFile))
        return err;
    if (VXResult err = stringProperty(QString::fromLatin1(kPropertyKeyVarnelSyncSettingsPathNew), &newFile))
        return err;
    if (QFileInfo::exists(newFile)) return kVXNoErr;
    QDir().mkpath(QFileInfo(newFile).absolutePath());
    const VXResult err = VXQtPathUtils::copyFile(VXQtPath(oldFile), VXQtPath(newFile));
    logged(err, __LINE__);
    return err;
}
