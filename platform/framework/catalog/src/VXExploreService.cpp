/*
 * Serves a catalog of folders, photos, videos, versions and albums from one SQLite database,
 * handing out reference-counted copies addressed by key and taking changed copies back through
 * update. Database work runs under one recursive mutex and is refused while the database is
 * closed, shut down or waiting for a schema conversion. Adding photos writes their rows first,
 * reads the files outside that lock, then stores the metadata in a second locked step; change
 * records are queued on a notifier. Virtual folders and virtual smart albums live in memory under
 * their own lock. The expected order is open, upgradeDatabase when open asks for it,
 * runLoaderThread, and at the end shutdown.
 */
#include "vx/framework/VXExploreService.h"

#include "vx/framework/IExplorePreviewBridge.h"
#include "vx/framework/IVXExploreToolsForUpgrade.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "VXExploreBrowse.h"
#include "VXExploreCatalogScope.h"
#include "VXExploreCatalogWatch.h"
#include "VXExploreFields.h"
#include "VXExploreMetadataStore.h"
#include "VXExploreMessages.h"
#include "VXExploreNotifier.h"
#include "VXExploreSchema.h"
#include "VXMountWatcher.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXSharedInstance.h"
#include "vx/core/VXThreads.h"
#include "vx/framework/IVXExploreToolsForFilter.h"
#include "vx/framework/IVXPreferences.h"
#include "vx/framework/VXExploreWatcher.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"

// The metadata record's columns, in the order metadataFromRow reads them.
#define VX_EXPLORE_METADATA_COLUMNS                                                                          \
    "m.orientation, m.camera_orientation, m.make, m.model, m.lens_make, m.lens_model, m.width, m.height, "   \
    "m.color_profile, m.color_profile_enum, m.keywords, m.capture_date, m.changed_date, m.details"

// Fills items from rows; a friend of the item classes.
class VXExploreStore {
public:
    // fromRow reads these columns by position: items columns 0 to 13, the metadata row's own
    // item_guid at 14, the 14 metadata columns at 15 to 28, the further field columns from 29. A
    // column added or moved here shifts the numbers there. The LEFT JOIN keeps an item that has no
    // metadata record. The readCopy for lists edits this text by replacing the exact metadata
    // column list and the exact join clause, so their wording and spacing matter too.
    static constexpr const char* kSelect =
        "SELECT i.guid, i.type, i.name, i.path, i.parent_guid, i.deleted, i.date_created, i.date_modified, "
        "i.file_modified, i.original_guid, i.album_query, i.nde_settings, i.blurhash, i.nimbrel, "
        "m.item_guid, " VX_EXPLORE_METADATA_COLUMNS " " VX_EXPLORE_FIELD_COLUMNS
        "FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid ";

    // An absent date is an invalid QDateTime, and dateText turns an invalid one back into a null
    // value, so "no date" survives a trip to the database and back.
    static QDateTime date(const QString& text) {
        return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODateWithMs);
    }
    // The same from a column's bytes. The catalog writes its dates in one
    // form, "2021-06-01T12:30:00.000Z", read here directly (Qt's general
    // parser costs more than the rest of a row); any other text goes to
    // that parser.
    static QDateTime date(std::string_view t) {
        if (t.empty()) return QDateTime();
        // Reads n decimal digits starting at a position and refuses anything else, such as a sign
        // or a space. It checks no bounds itself: the conditions below test the length first and
        // rely on && stopping there, so the length test has to stay in front of these calls.
        auto digits = [&](size_t at, size_t n, int* out) {
            int v = 0;
            for (size_t i = at; i < at + n; ++i) {
                if (t[i] < '0' || t[i] > '9') return false;
                v = v * 10 + (t[i] - '0');
            }
            *out = v;
            return true;
        };
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
        // A capture time the camera gave without a zone is kept as the same
        // wall-clock time, without the "Z": local time wherever it is read.
        const bool utc = !t.empty() && t.back() == 'Z';
        // "2021-06-01T12:30:00.250Z" has 24 bytes: without the Z the size is 23, the dot stands at
        // 19 and the digits from 20 give 250 ms. "2021-06-01T12:30:00" has size 19 and no Z, so it
        // becomes local time with 0 ms. A text with an offset such as "+02:00" has 25 bytes,
        // matches neither length and goes to Qt's parser.
        const size_t size = utc ? t.size() - 1 : t.size();
        const bool withMs = size == 23 && t[19] == '.' && digits(20, 3, &ms);
        // The checks on the year, the date and the time come last because they need the numbers
        // read just before. A well-formed but impossible date such as 2021-02-30 is not turned
        // into a neighbouring day: it falls through to the general parser.
        if ((withMs || size == 19) && t[4] == '-' && t[7] == '-' && t[10] == 'T' && t[13] == ':' &&
            t[16] == ':' && digits(0, 4, &y) && digits(5, 2, &mo) && digits(8, 2, &d) && digits(11, 2, &h) &&
            digits(14, 2, &mi) && digits(17, 2, &sec) && y > 0 && QDate::isValid(y, mo, d) &&
            QTime::isValid(h, mi, sec, ms))
            return QDateTime(QDate(y, mo, d), QTime(h, mi, sec, ms), utc ? Qt::UTC : Qt::LocalTime);
        return QDateTime::fromString(QString::fromUtf8(t.data(), static_cast<int>(t.size())),
                                     Qt::ISODateWithMs);
    }
    static QString text(std::string_view t) {
        return QString::fromUtf8(t.data(), static_cast<int>(t.size()));
    }

    // The metadata record from VX_EXPLORE_METADATA_COLUMNS starting at
    // column c.
    static void metadataFromRow(const VXSQLiteStatement& s, int c, VXExploreMetadata& m) {
        // The offsets follow the order of the column macro; c is 15 behind kSelect and 0 in
        // readMetadataRows. That second caller passes the same record for row after row, so each
        // column's field has to be assigned here even when the column is empty, or the value of
        // the row before would stay in it.
        m.orientation = s.int32(c);
        m.cameraOrientation = s.int32(c + 1);
        m.make = text(s.textView(c + 2));
        m.model = text(s.textView(c + 3));
        m.lensMake = text(s.textView(c + 4));
        m.lensModel = text(s.textView(c + 5));
        m.width = s.int32(c + 6);
        m.height = s.int32(c + 7);
        m.colorProfile = text(s.textView(c + 8));
        m.colorProfileEnum = s.int32(c + 9);
        const QString keywords = text(s.textView(c + 10));
        // Splitting an empty text would give a list with one empty keyword in it, so the empty
        // column is handled apart and becomes an empty list.
        m.keywords = keywords.isEmpty() ? QStringList() : keywords.split(QChar('\n'));
        // A row written before reads were capped is cut as a read is (the
        // file read logged what it left out).
        if (m.keywords.size() > kVXExploreMaxKeywords)
            m.keywords.erase(m.keywords.begin() + kVXExploreMaxKeywords, m.keywords.end());
        m.captureDate = date(s.textView(c + 11));
        m.changedDate = date(s.textView(c + 12));
        VXExploreMetadataDetailsFromJson(s.textView(c + 13), &m);
    }
    // The date goes to UTC before it is written, so 14:30 at two hours east is stored as
    // 12:30:00.000Z, the form that date() reads without Qt's general parser. The null value for an
    // invalid date ends up as NULL in the column.
    static QVariant dateText(const QDateTime& d) {
        return d.isValid() ? QVariant(d.toUTC().toString(Qt::ISODateWithMs)) : QVariant();
    }
    // A capture date: one without a zone (local time, as a camera writes
    // it) keeps its wall-clock date and time, written without a zone, so it
    // is shown and filed at the same hour in every time zone; one with a
    // zone is written in UTC like every other date.
    static QVariant captureDateText(const QDateTime& d) {
        // A capture time of 09:15 without a zone is written as "2021-06-01T09:15:00.000". Having
        // no Z, it is read back by date() as local time, again 09:15. Passing it through dateText
        // would tie it to the zone of the machine that wrote it.
        if (d.isValid() && d.timeSpec() == Qt::LocalTime)
            return QVariant(d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        return dateText(d);
    }

    // Makes an object of the class that the row's type number stands for and fills its members
    // directly, not through setters. The caller gets one reference and must release it. A type
    // that newOfType does not know gives null, so callers test the result even after a row was
    // found.
    static VXExploreBaseItem* fromRow(const VXSQLiteStatement& s) {
        const auto type = static_cast<VXExploreItemType>(s.int32(1));
        VXExploreBaseItem* item = VXExploreBaseItem::newOfType(type);
        if (!item) return nullptr;
        // Both casts rest on newOfType having made the class that belongs to the type number. The
        // two columns are read for these types alone; for any other item they are ignored.
        if (type == kVXExploreItemVersion)
            static_cast<VXExploreVersion*>(item)->mOriginal = s.text(9);
        else if (type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum)
            static_cast<VXExploreAlbum*>(item)->mQuery = s.text(10);
        item->mGuid = s.text(0);
        item->mName = s.text(2);
        const QString path = s.text(3);
        // An item without a path keeps an empty mPath, which callers take as "no file of its own".
        // The folder flag is passed along because the stored text does not say whether it names a
        // folder.
        if (!path.isEmpty()) item->mPath = VXQtPath(path, type == kVXExploreItemFolder);
        item->mParentGuid = s.text(4);
        item->mDeleted = s.int32(5) != 0;
        item->mDateCreated = date(s.textView(6));
        item->mDateModified = date(s.textView(7));
        item->mFileModified = date(s.textView(8));
        item->mNdeSettings = s.int32(11);
        item->mBlurhash = s.text(12);
        item->mNimbrel = s.int32(13) != 0;
        // NULL here means that the join found no record. This tells an item never read from one
        // whose record holds only zeros and empty texts, and fillMissingMetadata relies on that
        // difference through hasMetadata.
        if (!s.isNull(14)) {
            metadataFromRow(s, 15, item->mMetadata);
            item->mHasMetadata = true;
        }
        // 29 is 15 plus the 14 metadata columns. A column added to the macro moves this number,
        // and also the count of NULLs that the readCopy for lists puts in place of the metadata.
        VXExploreFieldsAccess::read(s, 29, item);
        // A copy just read equals its row. mStored sends a later update down the UPDATE branch and
        // not the INSERT one, and mChanged starts at 0 so that isChanged reports only what the
        // caller does to the copy.
        item->mStored = true;
        item->mChanged = 0;
        return item;
    }

    // An item that is no version answers with an empty text, which lets update bind NULL for the
    // column without asking for the type again.
    static QString original(const VXExploreBaseItem* item) {
        return item->type() == kVXExploreItemVersion ? static_cast<const VXExploreVersion*>(item)->mOriginal
                                                     : QString();
    }
    static QString query(const VXExploreBaseItem* item) {
        const bool album =
            item->type() == kVXExploreItemStaticAlbum || item->type() == kVXExploreItemSmartAlbum;
        return album ? static_cast<const VXExploreAlbum*>(item)->mQuery : QString();
    }
    static void markStored(VXExploreBaseItem* item) {
        item->mStored = true;
        item->mChanged = 0;
    }
    static void setAlbumItems(VXExploreAlbum* album, const QList<VXExploreKey>& items) {
        album->mItems = items;
    }
};

namespace {

// "(?,?,...)" for `n` values, for a "... IN" of one batch.
QByteArray inPlaceholders(int n) {
    // 3 gives "(?,?,?)" and 1 gives "(?)". For 0 the result would be "()", so the flush functions
    // that use it return early on an empty batch. Only placeholders go into the SQL; the values
    // are bound one by one.
    QByteArray list("(");
    for (int i = 0; i < n; ++i)
        list += i ? ",?" : "?";
    return list + ")";
}

VXSharedInstance<VXExploreService> sService;
std::atomic<int> sLogLevel{0};

// The path class judges by a whole file name, so one is made up around the extension: "mov" is
// asked about as "x.mov".
bool isVideoExtension(const QString& ext) {
    return VXQtPath(QStringLiteral("x.") + ext).isVideo();
}

bool isImageExtension(const QString& ext) {
    // Built once, on the first call, and only read afterwards; C++ lets just one thread run the
    // initializer of such a static. The loop needs the format numbers from JPEG to camera raw to
    // be consecutive. Extensions are kept in lower case and the question is lowered too, so "JPG"
    // and "jpg" get the same answer.
    static const QSet<QString> images = [] {
        QSet<QString> set;
        for (int type = kVXImageFormatJPEG; type <= kVXImageFormatCameraRaw; ++type)
            for (const std::string& e : VXImageFormatDescGetExtensionsByType(type))
                set.insert(QString::fromStdString(e).toLower());
        return set;
    }();
    return images.contains(ext.toLower());
}

// Paths are compared as plain text in the database, so writes and lookups both have to pass
// through here: "/a//b/../c/" and "/a/c" are the same folder only after cleaning. The cleaning
// works on the text alone; it neither looks at the disk nor resolves symbolic links.
QString cleanPath(const QString& path) {
    return QDir::cleanPath(path);
}

// A key of catalog origin whose value is the item's GUID. The type is part of the key, and
// isPhotoAnalog and others decide by it without a lookup, so it must be the type in the item's
// row.
VXExploreKey keyOf(const QString& guid, int type) {
    VXExploreKey k(guid, VXExploreKey::kOriginCatalog, type);
    k.setGuid(true);
    return k;
}

bool isAlbumType(int type) {
    return type == kVXExploreItemStaticAlbum || type == kVXExploreItemSmartAlbum;
}

} // namespace

bool VXExploreService::isCatalogFile(const QString& fileName) {
    return VXExploreIsCatalogFile(fileName);
}

bool VXExploreIsCatalogFile(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix();
    // Judges by the name alone and never opens the file. The argument has to be the bare file
    // name, since the test for a leading dot looks at its first character.
    return !fileName.startsWith(QLatin1Char('.')) && (isImageExtension(ext) || isVideoExtension(ext));
}

namespace {

// Records for items just added, each with the folder or album holding it.
VXExploreServiceChanges addedChanges(VXSQLiteDatabase& db, const QList<VXExploreKey>& keys,
                                     const QString& context) {
    // The lock covers the whole list, so the parents of all the records are read from one state of
    // the catalog. When the database was closed in the meantime the records are still made, only
    // without a parent.
    VXExploreServiceChanges records;
    std::lock_guard<std::recursive_mutex> guard(db.mutex());
    for (const VXExploreKey& k : keys) {
        VXExploreServiceChange record = VXExploreMakeChange(kVXExploreChangeAdded, k, 0, context);
        if (db.isOpen()) record.parent = VXExploreParentKey(db, k.value());
        records.append(record);
    }
    return records;
}

void postAdded(VXSQLiteDatabase& db, VXExploreNotifier& notifier, const QList<VXExploreKey>& keys,
               const QString& context) {
    // Each record costs a lookup of the item's parent, so with no listener nothing is built at
    // all. Callers come here after their commit, when the new rows can be found.
    if (keys.isEmpty() || notifier.listenerCount() == 0) return;
    notifier.post(addedChanges(db, keys, context));
}

} // namespace

// The state behind the service. The database mutex covers the database and the flags that open,
// upgradeDatabase and shutdown change. virtualLock covers the virtual folders, the virtual smart
// albums and the alternate names; sourcesLock covers the source listeners, the volumes and the
// making of the watcher. Where notifyLock and sourcesLock are both needed, notifyLock is taken
// first, and virtualLock may be taken while the database mutex is held but not the other way
// round.
struct VXExploreService::Impl {
    VXSQLiteDatabase db;
    VXQtPath folder;
    int32_t versionOnDisk = 0;
    bool created = false;
    // While this is up, usable() is false and the guarded methods refuse, although the database is
    // open. Only upgradeDatabase clears it without a new open.
    bool upgradePending = false;
    bool restored = false;
    bool ready = false;
    bool paused = false;
    bool shutDown = false;
    bool readOnly = false;
    QString dbGuid;
    IVXPreferences* preferences = nullptr;
    IVXExploreToolsForFilterFactory* tools = nullptr;
    CBaseCore* nimbrel = nullptr;
    mutable std::mutex previewGeneratorLock;
    IExplorePreviewBridge* previewGenerator = nullptr; // one reference
    std::function<int(const QString&, const QString&, bool)> comparer;
    VXExploreParams params;
    VXExploreNotifier notifier;
    std::mutex sourcesLock;
    QList<IVXExploreDataSourceOnlineListener*> sourceListeners;
    QSet<QString> volumes;
    // False until the volumes were looked at once. The first look has nothing to compare with:
    // without this flag each mounted volume would be told to the listeners as newly arrived.
    bool volumesSeen = false;
    // Held while the data-source listeners are told, so that a listener
    // that was removed is never called afterwards and two comparisons of
    // the volumes never interleave.
    std::recursive_mutex notifyLock;
    // Follows mounts and unmounts while there are data-source listeners.
    std::unique_ptr<VXMountWatcher> mountWatcher;
    // Made on first use; lives as long as the service (observers keep it).
    std::unique_ptr<VXExploreWatcher> watcher;
    // Follows the watched roots on disk while watching is on.
    std::shared_ptr<VXExploreCatalogWatch> catalogWatch;
    std::mutex catalogWatchLock;
    // Virtual folders by GUID (never written to the database) and the
    // alternate names their children show.
    struct VirtualFolder {
        QString name;
        QList<VXExploreKey> children;
        // Where it hangs (a cloud-sync computer's folder under the
        // service's top level) and the cloud-sync client it stands for.
        QString parentGuid;
        QString nimbrelClient;
    };
    QHash<QString, VirtualFolder> virtualFolders;
    // Virtual smart albums by GUID (the Dates pane's date albums): kept
    // here, never in the database, so that every lookup of an item by its
    // key (breadcrumbs, album chains, the info panel) finds them as it
    // finds any album.
    struct VirtualSmartAlbum {
        QString name;
        QString parentGuid;
        QString query;
        QList<VXExploreKey> children;
        int32_t kind = 0;
    };
    QHash<QString, VirtualSmartAlbum> virtualSmartAlbums;
    std::mutex faultLock;
    VXExploreService::FaultHook faultHook;
    // The database's words for the last search statement that failed.
    mutable std::mutex searchFailureLock;
    QString searchFailure;
    QHash<QString, QString> alternateNames;
    mutable std::mutex virtualLock;
    // Scan progress, pausing and the cataloger's queue (VXExploreBrowse.cpp).
    std::shared_ptr<BrowseState> browse;
    std::once_flag browseOnce;

    // The one test behind the guarded methods. An open database is not enough: until its
    // conversion has run, statements written for the latest schema may name columns it does not
    // have.
    bool usable() const { return db.isOpen() && !shutDown && !upgradePending; }
};

// Locks until the end of the enclosing block, which is why several methods wrap it in a bare pair
// of braces: the lock then goes before files are read or records are posted. It also returns from
// the method, so it fits only methods that give a VXResult. The mutex is recursive, and a guarded
// method may call another one.
#define VX_CATALOG_GUARD()                                                                                   \
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());                                              \
    if (!d->usable()) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__)

// The macro's check for callers that must keep the lock themselves. On failure the database
// pointer is null, but the lock is still held by the caller's object and goes when that object
// does.
VXResult VXExploreService::lockDatabase(std::unique_lock<std::recursive_mutex>* lock, VXSQLiteDatabase** db) {
    *lock = std::unique_lock<std::recursive_mutex>(d->db.mutex());
    *db = nullptr;
    if (!d->usable()) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    *db = &d->db;
    return kVXNoErr;
}

// ---------------------------------------------------------------- shared

VXExploreService* VXExploreService::sharedInstance() {
    return sService.get();
}

VXExploreService* VXExploreService::sharedInstanceAddRef() {
    return sService.getAddRef();
}

void VXExploreService::setSharedInstance(VXExploreService* service) {
    sService.set(service);
}

VXResult VXExploreService::initialize(IVXPreferences* preferences, const VXExploreParams& params,
                                      bool readOnly, bool* upgradeNeeded) {
    if (upgradeNeeded) *upgradeNeeded = false;
    // The first start makes the catalog's folder; opening a given catalog
    // (open) never does.
    const VXQtPath folder = params.datastoreLocation();
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A read-only start makes no folder. When the folder is missing it goes on to open, which then
    // fails with kVXErrNotFound.
    if (!QFileInfo(folder.toString()).isDir() && !readOnly && !QDir().mkpath(folder.toString())) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrFileWrite,
                        "The catalog folder %s cannot be created.", qPrintable(folder.toString()));
        return kVXErrFileWrite;
    }
    // The new service is published only after open succeeded, so nobody can fetch a shared
    // instance that has no database. A catalog that needs converting counts as success here: it is
    // published, and the caller learns of it through upgradeNeeded.
    auto* service = new VXExploreService();
    service->setPreferences(preferences);
    bool upgrade = false;
    if (VXResult err = service->open(params, readOnly, &upgrade)) {
        service->Release();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    // The shared slot holds the service from here on. The release that follows gives up the
    // reference from construction, so this method keeps none of its own.
    setSharedInstance(service);
    service->Release();
    if (upgradeNeeded) *upgradeNeeded = upgrade;
    return kVXNoErr;
}

VXResult VXExploreService::loadConfig(VXConfig* config) {
    // The diagnostics configuration is read by whoever owns it; without one
    // the log level stays as it is.
    (void)config;
    return kVXNoErr;
}

int32_t VXExploreService::latestVersion() {
    return VXSQLiteDatabase::latestOf(VXExploreSchemaMigrations());
}

VXResult VXExploreService::buildDatabaseAtVersion(const VXQtPath& folder, int32_t version) {
    // The schema is built by running the migrations up to the wanted number, so 1 up to the latest
    // version is the whole range there is. This works on a file in a folder and leaves the
    // database of an open service alone.
    if (folder.isEmpty() || version < 1 || version > latestVersion())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    return VXSQLiteDatabase::buildAtVersion(folder.toString() + "/" + kDatabaseFileName,
                                            VXExploreSchemaMigrations(), version);
}

VXResult VXExploreService::verifyDatabase(const VXQtPath& folder, bool* passed) {
    return verifyDatabase(folder, passed, nullptr, nullptr);
}

VXResult VXExploreService::verifyDatabase(const VXQtPath& folder, bool* passed, int32_t* version,
                                          QString* why) {
    // Set before the first check, so each early return leaves "not passed" behind. The return
    // value tells whether the test could be run, and *passed tells its outcome.
    if (passed) *passed = false;
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    const QString file = folder.toString() + "/" + kDatabaseFileName;
    return VXSQLiteDatabase::verify(file, VXExploreSchemaMigrations(), passed, version, why);
}

// ---------------------------------------------------------------- life

VXExploreService::VXExploreService() : d(std::make_unique<Impl>()) {}

VXExploreService::~VXExploreService() {
    // The order matters. The folder watch applies disk changes through this service and the browse
    // worker works for it, so both end first; the mount watcher's callback holds a bare pointer to
    // this object. Only then is the database closed, and the references to the helpers are given
    // back last.
    watchCatalogedFolders(false);
    stopBrowseState();
    d->mountWatcher.reset();
    d->db.close();
    if (d->tools) d->tools->Release();
    if (d->nimbrel) d->nimbrel->Release();
    if (d->previewGenerator) {
        // The callback captured this service. It is cleared before the reference is given up,
        // because the generator may live on in other hands and finish a preview later.
        d->previewGenerator->setCompletionCallback({});
        d->previewGenerator->Release();
    }
}

VXResult VXExploreService::open(const VXQtPath& folder, bool* upgradeNeeded) {
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(folder));
    return open(params, false, upgradeNeeded);
}

VXResult VXExploreService::open(const VXExploreParams& params, bool readOnly, bool* upgradeNeeded) {
    if (upgradeNeeded) *upgradeNeeded = false;
    const VXQtPath folder = params.datastoreLocation();
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir()) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrNotFound,
                        "The catalog folder %s does not exist.", qPrintable(folder.toString()));
        return kVXErrNotFound;
    }
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    // A service may be opened again, on the same folder or another one. The old database is closed
    // and the flags are reset under the lock, so another thread sees either the earlier state or
    // the finished new one.
    d->db.close();
    d->shutDown = false;
    d->ready = false;
    d->params = params;
    d->readOnly = readOnly;
    d->folder = folder;
    const QString file = folder.toString() + "/" + kDatabaseFileName;
    if (VXResult err = d->db.open(file, VXExploreSchemaMigrations(), readOnly, "catalog", &d->versionOnDisk,
                                  &d->created))
        return err;
    // An older schema is no error: the database stays open but unusable until upgradeDatabase has
    // run. With version 3 on disk and 5 as the latest, the flag goes up; with 5 and 5 it stays
    // down.
    d->upgradePending = d->versionOnDisk < latestVersion();
    if (d->upgradePending) {
        VXLogWithParams(kVXLogInfo, "VXExploreService", kVXNoErr,
                        "The catalog %s has schema version %d; it needs converting to version %d.",
                        qPrintable(file), d->versionOnDisk, latestVersion());
    }
    // The catalog's own identifier, made once.
    if (d->versionOnDisk >= 1) {
        VXSQLiteStatement s = d->db.prepare("SELECT value FROM catalog_info WHERE name = ?");
        s.bind(1, QStringLiteral("database_guid"));
        if (s.next()) d->dbGuid = s.text(0);
        // A read-only catalog without an identifier is left as it is, and getDatabaseGuid then
        // answers with an empty text. In a writable one the new GUID is stored at once, so the
        // next open finds the same one.
        if (d->dbGuid.isEmpty() && !readOnly) {
            d->dbGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            VXSQLiteStatement insert =
                d->db.prepare("INSERT OR REPLACE INTO catalog_info(name, value) VALUES(?, ?)");
            insert.bind(1, QStringLiteral("database_guid")).bind(2, d->dbGuid);
            if (VXResult err = insert.exec()) return err;
        }
    }
    if (upgradeNeeded) *upgradeNeeded = d->upgradePending;
    return kVXNoErr;
}

bool VXExploreService::isOpen() const {
    return d->db.isOpen() && !d->shutDown;
}

VXQtPath VXExploreService::databasePath() const {
    return d->db.isOpen() ? VXQtPath(d->db.path()) : VXQtPath();
}

int32_t VXExploreService::currentVersion() const {
    return d->versionOnDisk;
}

bool VXExploreService::newDatabase() const {
    return d->created;
}

bool VXExploreService::wasDatabaseRestored() const {
    return d->restored;
}

VXResult VXExploreService::upgradeDatabase(QList<VXExploreKey>* keysToSync,
                                           IVXExploreToolsForUpgrade* tools) {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    if (keysToSync) keysToSync->clear();
    // VX_CATALOG_GUARD cannot be used here, because usable() is false for just the case this
    // method exists for: an open database whose conversion is pending.
    if (!d->db.isOpen() || d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    // With nothing to convert the answer is success and an empty list, so the method may be called
    // after each open without asking first.
    if (!d->upgradePending) return kVXNoErr;
    if (d->readOnly) return VXLogEvent(kVXErrCatalogConversion, __FILE__, __LINE__);
    const int32_t from = d->db.userVersion();
    if (VXResult err = d->db.migrate(VXExploreSchemaMigrations(), latestVersion()))
        return VXLogEvent(err, __FILE__, __LINE__);
    // This has to happen before the photos are read back further down: readCopy goes through
    // usable(), which refuses as long as the flag is up.
    d->upgradePending = false;
    if (d->dbGuid.isEmpty()) {
        d->dbGuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        VXSQLiteStatement insert =
            d->db.prepare("INSERT OR REPLACE INTO catalog_info(name, value) VALUES(?, ?)");
        insert.bind(1, QStringLiteral("database_guid")).bind(2, d->dbGuid);
        insert.exec();
    }
    if (keysToSync) {
        // Deleted items are left out. The photos are only collected in this pass and are read one
        // at a time after it, when the list of items is complete.
        VXSQLiteStatement s = d->db.prepare("SELECT guid, type FROM items WHERE deleted = 0 ORDER BY id");
        QList<VXExploreKey> photos;
        while (s.next()) {
            const VXExploreKey key = keyOf(s.text(0), s.int32(1));
            const int32_t type = s.int32(1);
            // Without tools nobody can judge the photos, so every item listed goes to the caller.
            // With tools only folders, albums and other non-photos pass unasked, and each photo,
            // video or version has to earn its place below.
            if (tools &&
                (type == kVXExploreItemPhoto || type == kVXExploreItemVideo || type == kVXExploreItemVersion))
                photos.append(key);
            else
                keysToSync->append(key);
        }
        // The settings side decides which photos need a sync: those whose
        // settings wait for their conversion or changed after the item.
        for (const VXExploreKey& key : photos) {
            VXExploreBaseItem* item = nullptr;
            if (readCopy(key, 0, &item) != kVXNoErr || !item) continue;
            const QDateTime changed = tools->settingsModified(item->guid());
            // A photo counts when its settings wait for conversion, or when they changed after the
            // item did: settings from 12:05 against an item from 12:00 need a sync, settings from
            // 11:55 do not. An item without a valid date counts as older than any settings that
            // have one.
            if (tools->needsUpgrade(item) ||
                (changed.isValid() && (!item->dateModified().isValid() || changed > item->dateModified())))
                keysToSync->append(key);
            item->Release();
        }
    }
    VXLogWithParams(kVXLogInfo, "VXExploreService", kVXNoErr,
                    "The catalog was converted from version %d to version %d.", from, latestVersion());
    d->notifier.post(VXExploreMakeChange(kVXExploreChangeCatalogReset, VXExploreKey(), 0,
                                         QStringLiteral("upgradeDatabase")));
    return kVXNoErr;
}

VXResult VXExploreService::runLoaderThread() {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    // Checked step by step and not through the guard, so that a catalog waiting for conversion is
    // told apart from one that is closed: the caller gets kVXErrCatalogConversion for the first
    // and kVXErrCatalogUnavailable for the second.
    if (!d->db.isOpen() || d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    if (d->upgradePending) return VXLogEvent(kVXErrCatalogConversion, __FILE__, __LINE__);
    if (d->params.value(VXExploreParams::kRunConsistencyCheck, false).toBool()) {
        VXSQLiteStatement s = d->db.prepare("PRAGMA integrity_check");
        const QString verdict = s.next() ? s.text(0) : QString();
        VXLogWithParams(kVXLogInfo, "VXExploreService", kVXNoErr, "Catalog consistency check: %s",
                        qPrintable(verdict));
        if (verdict != QLatin1String("ok")) return VXLogEvent(kVXErrDatabaseCorrupt, __FILE__, __LINE__);
    }
    // Set only after the consistency check, so isStartupComplete stays false for a catalog that
    // failed it.
    d->ready = true;
    if (d->params.value(VXExploreParams::kEnableWatchedFolders, false).toBool())
        return watchCatalogedFolders(true);
    return kVXNoErr;
}

bool VXExploreService::isStartupComplete() const {
    return d->ready && !d->shutDown;
}

VXResult VXExploreService::loadSmartAlbums() {
    VX_CATALOG_GUARD();
    // Nothing is kept in memory: the smart albums are counted, which shows that they can be
    // queried, and are read one by one later when somebody asks for them.
    VXSQLiteStatement s = d->db.prepare("SELECT COUNT(*) FROM items WHERE type = ? AND deleted = 0");
    s.bind(1, int(kVXExploreItemSmartAlbum));
    if (!s.next()) return s.error() ? s.error() : VXLogEvent(kVXErrUnknown, __FILE__, __LINE__);
    if (sLogLevel > 0)
        VXLogWithParams(kVXLogInfo, "VXExploreService", kVXNoErr, "Smart albums: %d", s.int32(0));
    return kVXNoErr;
}

QString VXExploreService::getDatabaseGuid() const {
    return d->dbGuid;
}

void VXExploreService::setPreferences(IVXPreferences* preferences) {
    d->preferences = preferences;
}

void VXExploreService::setStringComparer(std::function<int(const QString&, const QString&, bool)> comparer) {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    d->comparer = std::move(comparer);
}

void VXExploreService::setToolsForFilterFactory(IVXExploreToolsForFilterFactory* factory) {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    // The new object is referenced before the old one is released. When both are the same object,
    // the other order could drop its last reference and leave a dead pointer.
    if (factory) factory->AddRef();
    if (d->tools) d->tools->Release();
    d->tools = factory;
}

IVXExploreToolsForFilterFactory* VXExploreService::toolsForFilterFactory() const {
    // The pointer is lent without a reference of its own: a caller that keeps it longer than this
    // service keeps the factory has to add one.
    return d->tools;
}

void VXExploreService::setNimbrel(CBaseCore* nimbrel) {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    // Reference first, release second, for the same reason as with the filter factory.
    if (nimbrel) nimbrel->AddRef();
    if (d->nimbrel) d->nimbrel->Release();
    d->nimbrel = nimbrel;
}

void VXExploreService::setPreviewGenerator(IExplorePreviewBridge* generator) {
    if (generator) {
        generator->AddRef();
        // The generator may outlive the service in other hands: the
        // callback is cleared when the generator is replaced and when the
        // service ends.
        generator->setCompletionCallback([this](const VXExploreKey& key, VXResult code) {
            if (code == kVXNoErr) markPreviewReady(key);
        });
    }
    // The old generator is taken out under the lock but called and released after it. Calling it
    // with the lock held would block previewGeneratorCopy, and would lock up if the call came back
    // to this service for the generator.
    IExplorePreviewBridge* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(d->previewGeneratorLock);
        old = d->previewGenerator;
        d->previewGenerator = generator;
    }
    if (old) {
        old->setCompletionCallback({});
        old->Release();
    }
}

IExplorePreviewBridge* VXExploreService::previewGeneratorCopy() const {
    std::lock_guard<std::mutex> guard(d->previewGeneratorLock);
    // The reference is added inside the lock, so setPreviewGenerator cannot release the object
    // between reading the pointer and using it. The caller has to release what it gets, and null
    // means that no generator is set.
    if (d->previewGenerator) d->previewGenerator->AddRef();
    return d->previewGenerator;
}

VXResult VXExploreService::pause() {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    if (!d->db.isOpen() || d->shutDown) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    // A checkpoint puts the write-ahead log into the database file, so a
    // copy taken while paused (backup) is whole.
    d->db.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
    d->paused = true;
    return kVXNoErr;
}

VXResult VXExploreService::resume() {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    d->paused = false;
    return kVXNoErr;
}

bool VXExploreService::isPaused() const {
    return d->paused;
}

VXResult VXExploreService::shutdownDataSources() {
    // Stopped before notifyLock is taken, since the watcher's callback runs lookForNewSources,
    // which takes that lock itself.
    if (d->mountWatcher) d->mountWatcher->stop();
    {
        std::lock_guard<std::mutex> lock(d->sourcesLock);
        if (d->watcher) d->watcher->stop();
    }
    // Waits for a round of notifications that is under way, so once this method returns no
    // listener is called any more. notifyLock comes before sourcesLock, the same order as in the
    // other methods that hold both.
    std::lock_guard<std::recursive_mutex> notifying(d->notifyLock);
    std::lock_guard<std::mutex> lock(d->sourcesLock);
    d->sourceListeners.clear();
    return kVXNoErr;
}

VXResult VXExploreService::shutdownCataloger() {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    // Takes back the sign that startup is complete and nothing else; the database stays open and
    // can still be read.
    d->ready = false;
    return kVXNoErr;
}

VXResult VXExploreService::flushMessagesAndShutdownBus() {
    d->notifier.shutdown();
    return kVXNoErr;
}

VXResult VXExploreService::shutdown() {
    // Disk changes are applied through the service: they stop first.
    watchCatalogedFolders(false);
    stopBrowseState();
    {
        std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
        // A second shutdown ends here. The steps above it can be repeated without effect: the
        // watch is already gone and the worker was moved out of its place.
        if (d->shutDown) return kVXNoErr;
        // Moves what is still in the write-ahead log into the database file before it is closed. A
        // read-only catalog cannot be written, so it is skipped there.
        if (d->db.isOpen() && !d->readOnly) d->db.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
        d->db.close();
        d->shutDown = true;
        d->ready = false;
    }
    // Listeners hear what was changed before the close, then nothing more.
    d->notifier.shutdown();
    return kVXNoErr;
}

bool VXExploreService::isShutDown() const {
    return d->shutDown;
}

VXResult VXExploreService::makeAnalytics(int32_t* rootFolderCount, int32_t* folderCount,
                                         int32_t* photoCount) {
    VX_CATALOG_GUARD();
    // A comparison is 0 or 1 in SQLite, so each SUM counts the rows that match, and one pass over
    // the table gives all three numbers. Root folders are those without a parent. Versions, type
    // 6, are not counted as photos.
    VXSQLiteStatement s = d->db.prepare("SELECT SUM(type = 1 AND parent_guid IS NULL), SUM(type = 1), "
                                        "SUM(type IN (2, 7)) FROM items WHERE deleted = 0");
    if (!s.next()) return s.error() ? s.error() : VXLogEvent(kVXErrUnknown, __FILE__, __LINE__);
    if (rootFolderCount) *rootFolderCount = s.int32(0);
    if (folderCount) *folderCount = s.int32(1);
    if (photoCount) *photoCount = s.int32(2);
    return kVXNoErr;
}

// ---------------------------------------------------------------- photos and folders

namespace {

// The folder item of a path: found, or made (with its parent folder linked
// when the catalog knows it). Runs inside the caller's lock.
VXResult ensureFolder(VXSQLiteDatabase& db, const QString& path, QString* guid, bool* added) {
    *added = false;
    // The search is by the exact text, so the path must have gone through cleanPath. It does not
    // look at the deleted flag: a folder marked as deleted is found and its GUID is reused.
    VXSQLiteStatement find = db.prepare("SELECT guid FROM items WHERE path = ? AND type = 1");
    find.bind(1, path);
    if (find.next()) {
        *guid = find.text(0);
        return kVXNoErr;
    }
    if (find.error()) return find.error();
    QString parentGuid;
    const QString parentPath = QFileInfo(path).path();
    // The second test stops at the top of the file system, where the parent of "/" is "/" again.
    // Only a parent that is already known is linked; none is made. Adding "/a/b/c" to an empty
    // catalog gives one root folder, not three nested ones.
    if (!parentPath.isEmpty() && parentPath != path) {
        VXSQLiteStatement parent = db.prepare("SELECT guid FROM items WHERE path = ? AND type = 1");
        parent.bind(1, parentPath);
        if (parent.next()) parentGuid = parent.text(0);
    }
    *guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QVariant now = VXExploreStore::dateText(QDateTime::currentDateTimeUtc());
    VXSQLiteStatement insert = db.prepare("INSERT INTO items(guid, type, name, path, parent_guid, "
                                          "date_created, date_modified) VALUES(?, 1, ?, ?, ?, ?, ?)");
    // The parent is bound as NULL and not as an empty text when there is none, because root
    // folders are found with "parent_guid IS NULL".
    insert.bind(1, *guid).bind(2, QFileInfo(path).fileName()).bind(3, path);
    insert.bind(4, parentGuid.isEmpty() ? QVariant() : QVariant(parentGuid)).bind(5, now).bind(6, now);
    if (VXResult err = insert.exec()) return err;
    // Folders catalogued earlier directly below this one now hang under it.
    VXSQLiteStatement adopt = db.prepare(
        "UPDATE items SET parent_guid = ? WHERE type = 1 AND parent_guid IS NULL AND path > ? AND path < ? "
        "AND instr(substr(path, length(?) + 2), '/') = 0");
    // '0' is the character right after '/', so the range from "/a/" to "/a0" holds what lies below
    // "/a" and leaves out a neighbour such as "/ab". For "/a/b/c" the text from place 2 + 2 = 4 is
    // "b/c", which still has a slash, so it is no direct child; "/a/b" gives "b" and is adopted.
    adopt.bind(1, *guid).bind(2, path + "/").bind(3, path + "0").bind(4, path);
    adopt.exec();
    *added = true;
    return kVXNoErr;
}

// Adds one photo (and its folder) unless the path is known; runs inside the
// caller's lock and transaction.
VXResult addPhotoRow(VXSQLiteDatabase& db, const QString& path, QString* guid, int* type, bool* added,
                     QList<VXExploreKey>* newKeys) {
    *added = false;
    // A known path keeps its item: GUID and type come from the row, added stays false, and the
    // file itself is not looked at. Callers that care whether the file has changed ask
    // rewrittenSinceRead afterwards.
    VXSQLiteStatement find = db.prepare("SELECT guid, type FROM items WHERE path = ?");
    find.bind(1, path);
    if (find.next()) {
        *guid = find.text(0);
        *type = find.int32(1);
        return kVXNoErr;
    }
    if (find.error()) return find.error();
    QString folderGuid;
    bool folderAdded = false;
    // The folder comes first because the photo's row needs its GUID as parent. Its key also goes
    // into newKeys ahead of the photo's, so listeners hear of a new folder before they hear of
    // what is in it.
    if (VXResult err = ensureFolder(db, QFileInfo(path).path(), &folderGuid, &folderAdded)) return err;
    if (folderAdded && newKeys) newKeys->append(keyOf(folderGuid, kVXExploreItemFolder));
    const QFileInfo info(path);
    *type = isVideoExtension(info.suffix()) ? kVXExploreItemVideo : kVXExploreItemPhoto;
    *guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QVariant now = VXExploreStore::dateText(QDateTime::currentDateTimeUtc());
    // A file that is not there is still catalogued, with NULL for its date and size.
    // rewrittenSinceRead takes such NULLs as "nothing to compare" and does not ask for a new read.
    const QVariant fileDate = info.exists() ? VXExploreStore::dateText(info.lastModified()) : QVariant();
    VXSQLiteStatement insert = db.prepare(
        "INSERT INTO items(guid, type, name, path, parent_guid, date_created, date_modified, file_modified, "
        "file_size) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, *guid).bind(2, *type).bind(3, info.fileName()).bind(4, path).bind(5, folderGuid);
    insert.bind(6, now).bind(7, now).bind(8, fileDate);
    insert.bind(9, info.exists() ? QVariant(static_cast<qlonglong>(info.size())) : QVariant());
    if (VXResult err = insert.exec()) return err;
    *added = true;
    if (newKeys) newKeys->append(keyOf(*guid, *type));
    return kVXNoErr;
}

} // namespace

namespace {

// Declared ahead of its definition further down, because fillNewPhotoMetadata needs it first. All
// unnamed namespaces of one file are the same namespace, so both name one function.
VXResult writeMetadataRow(VXSQLiteDatabase& db, const QString& guid, const VXExploreMetadata& m);

// The metadata of an image file with its sidecar over it; false when the
// file holds none (or is not an image this build reads). A file whose
// blocks do not give its pixel size (a PNG or JPEG without EXIF) has it
// from its header, read without decoding, so the size is known as soon as
// the photo is catalogued.
bool readFileMetadata(const QString& path, VXExploreMetadataProperties* properties) {
    VXMetaDataOwner read;
    if (VXMetaDataCreateFromFile(path.toStdString(), read.out()) != kVXNoErr) return false;
    VXExploreMetadataProperties m;
    // An empty block is no failure: the size may still come from the header or the container, and
    // the rest from a sidecar. A block that holds something but cannot be converted ends the read,
    // so that no half-filled record is stored.
    const bool fileHasSome = !VXMetaDataIsEmpty(read);
    if (fileHasSome && VXExploreMetadataFromVXMetaData(read, &m) != kVXNoErr) return false;
    VXExploreMetadataProperties sidecar;
    const bool sidecarRead =
        QFileInfo::exists(QString::fromStdString(VXMetaDataSidecarPathForImage(path.toStdString()))) &&
        VXExploreMetadataReadSidecar(path.toStdString(), &sidecar) == kVXNoErr;
    // Notes that the header or the container gave something. A PNG without any metadata and
    // without a sidecar then still yields a record, holding just its size; with this left false
    // the read counts as having found nothing.
    bool sized = false;
    // A video's size and running time are in its container, which no
    // metadata block describes.
    if (isVideoExtension(QFileInfo(path).suffix())) {
        VXImageFormatVideoInfo video;
        if (VXImageFormatGetVideoInfo(QFile::encodeName(path).constData(), &video) == kVXNoErr) {
            // The container's size only fills a gap, so a size from the metadata wins. Width and
            // height are taken as a pair, since one from each source might not belong together.
            // The running time is taken in any case.
            if ((m.width <= 0 || m.height <= 0) && video.width > 0 && video.height > 0) {
                m.width = video.width;
                m.height = video.height;
            }
            m.durationSeconds = video.durationSeconds;
            sized = true;
        }
    }
    if (m.width <= 0 || m.height <= 0) {
        VXImageFormatImageInfo header;
        // Formats without a header reader answer 1025 (logged once there);
        // their size comes with the first decode.
        if (VXImageFormatGetImageInfo(QFile::encodeName(path).constData(), &header) == kVXNoErr &&
            header.width > 0 && header.height > 0) {
            m.width = header.width;
            m.height = header.height;
            sized = true;
        }
    }
    if (!fileHasSome && !sidecarRead && !sized) return false;
    if (sidecarRead) {
        // A raw photo's metadata lives in its sidecar, where editors write
        // it. Any other photo's is in the file: one saved after its sidecar
        // was written (another program set a new city in it) keeps what it
        // says, and the sidecar only adds what it does not say.
        const QString sidecarPath = QString::fromStdString(VXMetaDataSidecarPathForImage(path.toStdString()));
        // Equal times do not count as newer, so then the sidecar goes over the file's values. A
        // JPEG saved at 10:05 with a sidecar from 10:00 keeps its own values and takes only the
        // missing ones; with the times swapped the sidecar wins.
        const bool fileNewer = QFileInfo(path).lastModified() > QFileInfo(sidecarPath).lastModified();
        if (!VXQtPath(path).isRawPhoto() && fileNewer)
            VXExploreMetadataMergeSidecarUnder(sidecar, &m);
        else
            VXExploreMetadataMergeSidecar(sidecar, &m);
    }
    // The limit is applied after the merge, because the sidecar can add keywords to those of the
    // file.
    VXExploreMetadataLimitKeywords(&m, path.toStdString());
    *properties = m;
    return true;
}

} // namespace

VXResult VXExploreService::fillNewPhotoMetadata(const QList<QPair<QString, QString>>& photos,
                                                QStringList* written, int maxThreads) {
    if (written) written->clear();
    // Files are read outside the catalog's lock; only the writes take it.
    // Each photo's read is its own, so a slice of a large folder is read on
    // several threads (the catalogue pass of a folder opened in the grid
    // waits for them); the results keep the photos' order.
    std::vector<std::optional<VXExploreMetadataProperties>> found(size_t(photos.size()));
    // hardware_concurrency may answer 0 when the number is unknown, and the clamp turns that into
    // 1. The clamp on the next line needs an upper bound of at least 1, so maxThreads must not be
    // 0 or less.
    const int cores = std::min(maxThreads, int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
    // One thread for every full 8 photos, within the limit: 5 photos give 5 / 8 = 0 and so 1
    // thread, 20 give 2, and 100 give 12, cut to 8 when 8 are allowed.
    const int parts = int(std::clamp<qsizetype>(photos.size() / 8, 1, cores));
    std::atomic<qsizetype> next{0};
    VXThreads::runParts(parts, "reading the metadata of new photos", [&](int) {
        // The shared counter gives each index to exactly one thread, and a thread that meets a
        // slow file does not hold up the others. Each thread writes only the slot of its own
        // index, so the results need no lock.
        for (qsizetype i = next.fetch_add(1); i < photos.size(); i = next.fetch_add(1)) {
            const QString& file = photos[i].second;
            const QFileInfo info(file);
            if (!info.isFile()) continue;
            VXExploreMetadataProperties m;
            if (readFileMetadata(file, &m)) found[size_t(i)] = std::move(m);
        }
    });
    QList<QPair<QString, VXExploreMetadataProperties>> read;
    for (qsizetype i = 0; i < photos.size(); ++i)
        if (found[size_t(i)]) read.append({photos[i].first, *found[size_t(i)]});
    // When no file gave anything, the catalog's lock is not taken at all.
    if (read.isEmpty()) return kVXNoErr;
    VX_CATALOG_GUARD();
    // All the records of the slice go in with one transaction: a single commit for many photos,
    // and one failed write takes back the whole slice.
    if (VXResult err = d->db.begin()) return err;
    QStringList stored;
    for (const QPair<QString, VXExploreMetadataProperties>& photo : read) {
        // A record written while the file was read (an edit of the photo)
        // is newer than the file's: it stays.
        VXSQLiteStatement exists = d->db.prepare("SELECT 1 FROM metadata WHERE item_guid = ?");
        exists.bind(1, photo.first);
        if (exists.next()) continue;
        VXResult err = exists.error();
        // A photo removed while its file was read gets no record.
        VXSQLiteStatement item = d->db.prepare("SELECT 1 FROM items WHERE guid = ?");
        item.bind(1, photo.first);
        if (!err && !item.next()) {
            // No row and no error means that the photo is gone, so the loop moves on. With an
            // error, err is set here and the test below ends the slice.
            if (!(err = item.error())) continue;
        }
        if (!err) err = writeMetadataRow(d->db, photo.first, photo.second);
        if (err) {
            d->db.rollback();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
        stored << photo.first;
    }
    if (VXResult err = d->db.commit()) return err;
    // Filled only after the commit, so a GUID in this list stands for a record that is really
    // stored. Photos whose file gave nothing, that already had a record, or that are gone are not
    // in it.
    if (written) *written = stored;
    return kVXNoErr;
}

void VXExploreService::readQueuedMetadata(const QList<QPair<QString, QString>>& photos) {
    // Pairs of an item's GUID and its file. Three steps follow: read and store, mark the files
    // that gave nothing, tell the listeners in one message.
    if (photos.isEmpty() || isShutDown()) return;
    QStringList written;
    // Half the cores at most: the grid's thumbnails of the same folder are
    // being decoded meanwhile.
    const int threads = int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    // With 8 cores the reading uses 4 threads, with 4 cores 2, and with a single core or an
    // unknown number 1.
    if (VXResult err = fillNewPhotoMetadata(photos, &written, threads)) {
        // Left unread: the next open of the folder queues them again.
        VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    {
        // A file read that gave nothing is not read again at every open:
        // the photo is marked as read.
        std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
        if (!d->usable() || d->readOnly) return;
        const QSet<QString> stored(written.cbegin(), written.cend());
        if (d->db.begin() != kVXNoErr) return;
        for (const QPair<QString, QString>& photo : photos) {
            // A photo whose file is not there right now, as on an unplugged disk, is left
            // unmarked, so it can still be read when the file is back.
            if (stored.contains(photo.first) || !QFileInfo(photo.second).isFile()) continue;
            // The lock was free while the files were read, so the statement tests again what it
            // relies on: only a photo still in the new state and still without a record is marked.
            // One that was edited meanwhile is left alone.
            VXSQLiteStatement mark =
                d->db.prepare("UPDATE items SET processing_state = ? WHERE guid = ? AND processing_state = ? "
                              "AND NOT EXISTS (SELECT 1 FROM metadata WHERE item_guid = ?)");
            mark.bind(1, int32_t(kVXExploreProcessingMetadata)).bind(2, photo.first);
            mark.bind(3, int32_t(kVXExploreProcessingNew)).bind(4, photo.first);
            if (VXResult err = mark.exec()) {
                d->db.rollback();
                VXLogEvent(err, __FILE__, __LINE__);
                return;
            }
        }
        if (d->db.commit() != kVXNoErr) d->db.rollback();
    }
    // Only the photos with a new record are told to listeners. Marking a file as read changes
    // nothing that can be seen and stays silent.
    if (written.isEmpty() || d->notifier.listenerCount() == 0) return;
    // One message for the slice: the grid's cells and the Info pane show
    // what was read.
    // Each under the key of its own kind: a video's listeners compare keys
    // with the item type in them.
    QSet<QString> videos;
    for (const QPair<QString, QString>& photo : photos)
        if (isVideoExtension(QFileInfo(photo.second).suffix())) videos.insert(photo.first);
    VXExploreServiceChanges records;
    for (const QString& guid : written)
        records.append(VXExploreMakeChange(
            kVXExploreChangeMetadata,
            keyOf(guid, videos.contains(guid) ? kVXExploreItemVideo : kVXExploreItemPhoto),
            kVXExploreFlagMetadata | kVXExploreFlagFromFile,
            QString::fromLatin1(kVXExploreContextFirstRead)));
    d->notifier.post(records);
}

namespace {

// Whether the file at a known photo's path is no longer the one its record
// was read from. A record that never noted its file's size and time (one
// made with the metadata handed over, as an import does) is taken as read
// from this file: reading it again would put the file's metadata over the
// record's.
bool rewrittenSinceRead(VXSQLiteDatabase& db, const QString& guid, const QFileInfo& file) {
    VXSQLiteStatement s = db.prepare("SELECT file_size, file_modified FROM items WHERE guid = ?");
    s.bind(1, guid);
    if (!s.next() || s.isNull(0) || s.isNull(1)) return false;
    const QDateTime noted = QDateTime::fromString(s.text(1), Qt::ISODateWithMs);
    if (!noted.isValid()) return false;
    // Size or time is enough: 2,000,000 bytes noted at 12:00:00.000 against 2,000,000 bytes at
    // 12:00:05.000 is another file. The times are compared in milliseconds because the stored text
    // carries no more than that.
    return s.int64(0) != file.size() || noted.toMSecsSinceEpoch() != file.lastModified().toMSecsSinceEpoch();
}

} // namespace

// Takes in one file that was found on disk. Under the lock its row is found or made; after the
// lock its metadata is read, the addition is posted, and a known photo whose file was replaced is
// read again. A path that is no existing image or video file is no error: the result is success
// with *found left false.
VXResult VXExploreService::discoverPhoto(const VXQtPath& path, bool* found) {
    if (found) *found = false;
    if (path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QFileInfo info(path.toString());
    // Only existing image and video files become photos; metadata files and
    // anything else are left out.
    if (!info.isFile()) return kVXNoErr;
    const QString ext = info.suffix().toLower();
    const QStringList metaExts =
        d->params.value(VXExploreParams::kMetadataFileExtensions, QStringList{"xmp", "varnel", "varnelx"})
            .toStringList();
    if (metaExts.contains(ext, Qt::CaseInsensitive)) return kVXNoErr;
    if (!isImageExtension(ext) && !isVideoExtension(ext)) return kVXNoErr;
    QList<VXExploreKey> added;
    QList<QPair<QString, QString>> newPhotos;
    QString guid;
    int type = 0;
    bool rewritten = false;
    {
        VX_CATALOG_GUARD();
        if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        if (VXResult err = d->db.begin()) return err;
        bool isNew = false;
        const QString clean = cleanPath(info.absoluteFilePath());
        VXResult err = addPhotoRow(d->db, clean, &guid, &type, &isNew, &added);
        if (isNew)
            newPhotos.append({guid, clean});
        else if (!err)
            rewritten = rewrittenSinceRead(d->db, guid, info);
        // The commit runs only when all went well so far, and a failed commit takes the same way
        // out as a failed insert, so the transaction is closed on each path.
        if (!err) err = d->db.commit();
        if (err) {
            d->db.rollback();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    if (found) *found = true;
    // The photo is catalogued even when its metadata cannot be stored (that
    // failure was logged); the next re-read of its file fills it.
    fillNewPhotoMetadata(newPhotos);
    // Posted after the metadata was filled in, so a listener that looks the new photo up finds its
    // record in place.
    postAdded(d->db, d->notifier, added, QStringLiteral("discoverPhoto"));
    // A known photo found again at its path as another file: another
    // program saved over it, most often by writing a new file and renaming
    // it over the old one (what the watch then reports as a file arriving).
    // Its record would otherwise keep the old file's metadata: a capture
    // date added afterwards would never reach the date albums nor the
    // searches that compare capture times.
    const VXExploreKey key = VXExploreKeyOf(guid, type);
    if (rewritten && isPhotoAnalog(key)) {
        // Size and time are noted only after the read succeeded, so a failed read is tried again
        // the next time the photo is found. info keeps the values it had before the read; should
        // the file change during it, the older stamp no longer matches and the next call reads
        // once more.
        if (VXResult err = readMetadataFromFile(key)) return err;
        VX_CATALOG_GUARD();
        VXSQLiteStatement s =
            d->db.prepare("UPDATE items SET file_size = ?, file_modified = ? WHERE guid = ?");
        s.bind(1, qint64(info.size())).bind(2, VXExploreStore::dateText(info.lastModified())).bind(3, guid);
        if (VXResult err = s.exec()) return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

VXResult VXExploreService::addPhotos(const QList<VXQtPath>& paths, int32_t* added) {
    return addPhotoItems(paths, added, NewFileReads::Now);
}

VXResult VXExploreService::addPhotos(const QList<VXQtPath>& paths, int32_t* added, bool readFiles) {
    return addPhotoItems(paths, added, readFiles ? NewFileReads::Now : NewFileReads::None);
}

// Adds many paths and then reads their files now, later or not at all, as reads says. The paths
// are taken as given: unlike discoverPhoto, nothing here asks whether the file exists or is an
// image. *added counts new photos and videos; folders made on the way are not in it.
VXResult VXExploreService::addPhotoItems(const QList<VXQtPath>& paths, int32_t* added, NewFileReads reads) {
    if (added) *added = 0;
    QList<VXExploreKey> newKeys;
    QList<QPair<QString, QString>> newPhotos;
    {
        VX_CATALOG_GUARD();
        if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        // One transaction for the whole list. When one path fails, none of the list is kept and
        // *added stays 0.
        if (VXResult err = d->db.begin()) return err;
        int32_t count = 0;
        // A path listed twice is counted once: the second lookup runs in the same transaction and
        // finds the row that the first one made. Empty paths are passed over.
        for (const VXQtPath& p : paths) {
            if (p.isEmpty()) continue;
            QString guid;
            int type = 0;
            bool isNew = false;
            const QString clean = cleanPath(p.toString());
            if (VXResult err = addPhotoRow(d->db, clean, &guid, &type, &isNew, &newKeys)) {
                d->db.rollback();
                return VXLogEvent(err, __FILE__, __LINE__);
            }
            if (isNew) ++count;
            // A video's container gives its size and running time.
            if (isNew &&
                (reads != NewFileReads::Later || type == kVXExploreItemPhoto || type == kVXExploreItemVideo))
                newPhotos.append({guid, clean});
        }
        if (VXResult err = d->db.commit()) {
            d->db.rollback();
            return err;
        }
        if (added) *added = count;
    }
    // Both ways run after the lock is gone. With Later the files are only queued here, so the
    // message about the new items can reach listeners before their metadata is stored.
    if (reads == NewFileReads::Later)
        readMetadataLater(newPhotos);
    else if (reads == NewFileReads::Now)
        fillNewPhotoMetadata(newPhotos);
    postAdded(d->db, d->notifier, newKeys, QStringLiteral("addPhotos"));
    return kVXNoErr;
}

VXExploreService::WriteBatch::WriteBatch(VXExploreService* service) : mService(service) {
    if (!service) return;
    mLock = std::unique_lock<std::recursive_mutex>(service->d->db.mutex());
    // Inside another batch this one stays closed, and the outer batch commits for both. Unlocking
    // gives back only this object's hold on the recursive mutex; the outer batch keeps its own.
    if (!service->d->usable() || service->d->readOnly || service->d->db.inBatch()) {
        mLock.unlock();
        return;
    }
    mOpen = service->d->db.beginBatch() == kVXNoErr;
    if (!mOpen) mLock.unlock();
}

VXExploreService::WriteBatch::~WriteBatch() {
    // Leaving the scope commits, it does not roll back. An early return in the middle of a batch
    // keeps what was written up to then, and an error from this commit reaches only the log.
    commit();
}

VXResult VXExploreService::WriteBatch::commit() {
    if (!mOpen) return kVXNoErr;
    // Cleared before the commit, so the destructor does not commit a second time, even after an
    // error. The mutex is released only after the commit, so no other thread writes in between.
    mOpen = false;
    const VXResult err = mService->d->db.commitBatch();
    mLock.unlock();
    return err ? VXLogEvent(err, __FILE__, __LINE__) : kVXNoErr;
}

VXResult VXExploreService::discoverFolder(const VXQtPath& folder, VXExploreKey* key) {
    return discoverFolder(folder, key, true);
}

VXResult VXExploreService::discoverFolder(const VXQtPath& folder, VXExploreKey* key, bool relink) {
    if (key) *key = VXExploreKey();
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QFileInfo info(folder.toString());
    if (!info.isDir()) {
        VXLogWithParams(kVXLogError, "VXExploreService", kVXErrNotFound, "The folder %s does not exist.",
                        qPrintable(folder.toString()));
        return kVXErrNotFound;
    }
    QString guid;
    bool added = false;
    // Making a new row is the last resort. When the path is not in the catalog,
    // VXExploreRelinkGoneFolder runs first, before the lock below is taken; if that gives a known
    // folder this path, ensureFolder finds its row and its GUID stays the same.
    if (relink && !d->readOnly) {
        const QString path = cleanPath(info.absoluteFilePath());
        VXExploreKey known;
        if (keyFromPath(VXQtPath(path, true), &known) == kVXErrNotFound)
            VXExploreRelinkGoneFolder(*this, path, QStringLiteral("discoverFolder"));
    }
    {
        VX_CATALOG_GUARD();
        if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        if (VXResult err = ensureFolder(d->db, cleanPath(info.absoluteFilePath()), &guid, &added))
            return VXLogEvent(err, __FILE__, __LINE__);
    }
    if (key) *key = keyOf(guid, kVXExploreItemFolder);
    if (added)
        postAdded(d->db, d->notifier, {keyOf(guid, kVXExploreItemFolder)}, QStringLiteral("discoverFolder"));
    return kVXNoErr;
}

VXResult VXExploreService::keyFromPath(const VXQtPath& path, VXExploreKey* key) {
    if (!key) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *key = VXExploreKey();
    if (path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_CATALOG_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT guid, type FROM items WHERE path = ?");
    // Made absolute and cleaned, the form in which discoverPhoto and discoverFolder store paths,
    // because the comparison is by exact text. An unknown path is an ordinary answer for the
    // callers here, so kVXErrNotFound is returned without being logged.
    s.bind(1, cleanPath(QFileInfo(path.toString()).absoluteFilePath()));
    if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
    *key = keyOf(s.text(0), s.int32(1));
    return kVXNoErr;
}

VXResult VXExploreService::makePhotoPath(const VXExploreKey& key, uint32_t flags, VXQtPath* path) {
    if (!path) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *path = VXQtPath();
    if (!key.isValid() || !isPhotoAnalog(key)) return kVXErrBadArgument;
    // A version often has no file of its own. With kVXExplorePhotoPathOfSource it answers through
    // pathForKey with its source photo's file; without the flag only its own file counts, and a
    // version without one gives kVXErrNotFound.
    if (!(flags & kVXExplorePhotoPathOfSource) && key.itemType() == kVXExploreItemVersion) {
        // Its own file only: a version that has one (an exported copy).
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = readCopy(key, kVXExploreReadWithoutChildren, &item)) return err;
        if (item) {
            *path = item->path();
            item->Release();
        }
        return path->isEmpty() ? kVXErrNotFound : kVXNoErr;
    }
    if (VXResult err = pathForKey(key, path)) return err;
    return path->isEmpty() ? kVXErrNotFound : kVXNoErr;
}

VXResult VXExploreService::pathForKey(const VXExploreKey& key, VXQtPath* path) {
    if (!path) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *path = VXQtPath();
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // The value of such a key is the path itself, so it is handed back without a lookup and
    // without asking whether anything lies there.
    if (key.origin() == VXExploreKey::kOriginClient) {
        *path = VXQtPath(key.value(), key.itemType() == kVXExploreItemFolder);
        return kVXNoErr;
    }
    // The path alone: reading the whole item would list (and sort) a
    // folder's children, which a large folder makes costly for every search
    // scoped to it.
    QString guid;
    if (VXResult err = guidForKey(key, &guid)) return err;
    // Virtual folders and virtual smart albums lie nowhere on disk. They answer with success and
    // an empty path, so a caller has to test the path as well as the error.
    if (VXExploreFolder* virtualFolder = virtualFolderCopy(guid)) {
        virtualFolder->Release();
        return kVXNoErr;
    }
    if (VXExploreSmartAlbum* virtualAlbum = virtualSmartAlbumCopy(guid)) {
        virtualAlbum->Release();
        return kVXNoErr;
    }
    {
        std::unique_lock<std::recursive_mutex> lock;
        VXSQLiteDatabase* db = nullptr;
        if (VXResult err = lockDatabase(&lock, &db)) return err;
        VXSQLiteStatement s = db->prepare("SELECT path, type FROM items WHERE guid = ?");
        s.bind(1, guid);
        if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
        const int32_t type = s.int32(1);
        const QString text = s.text(0);
        // Everything but a version without a path of its own ends here, an album for instance with
        // success and an empty path. The lock goes at the end of this block, before the version's
        // source is read.
        if (type != kVXExploreItemVersion || !text.isEmpty()) {
            if (!text.isEmpty()) *path = VXQtPath(text, type == kVXExploreItemFolder);
            return kVXNoErr;
        }
    }
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(key, 0, &item)) return err;
    if (!item) return kVXErrNotFound;
    if (item->type() == kVXExploreItemFolder && static_cast<VXExploreFolder*>(item)->isVirtual()) {
        // A virtual folder lies nowhere on disk: its path is empty.
        item->Release();
        return kVXNoErr;
    }
    VXQtPath p = item->path();
    if (p.isEmpty() && item->type() == kVXExploreItemVersion) {
        VXExplorePhoto* source = nullptr;
        // The error is not needed: when the source photo cannot be read, source stays null, the
        // path stays empty and the method ends with kVXErrNotFound.
        readPhotoCopy(static_cast<VXExploreVersion*>(item)->original(), &source, false);
        if (source) {
            p = source->path();
            source->Release();
        }
    }
    item->Release();
    if (p.isEmpty()) return kVXErrNotFound;
    *path = p;
    return kVXNoErr;
}

bool VXExploreService::isPhotoAnalog(const VXExploreKey& key) const {
    // Goes by the type in the key and asks no database. A key without a type, 0, is therefore no
    // photo here, even when its item is one.
    const int t = key.itemType();
    return t == kVXExploreItemPhoto || t == kVXExploreItemVideo || t == kVXExploreItemVersion;
}

VXResult VXExploreService::guidForKey(const VXExploreKey& key, QString* guid) {
    if (!guid) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    guid->clear();
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A catalog key carries its GUID, which is returned unchecked: success does not mean that the
    // item still exists, and callers have to cope with finding no row. Any other key is tried as a
    // path first and then as a GUID.
    if (key.origin() == VXExploreKey::kOriginCatalog) {
        *guid = key.value();
        return kVXNoErr;
    }
    VXExploreKey catalogKey;
    const VXResult err = keyFromPath(VXQtPath(key.value()), &catalogKey);
    if (err == kVXNoErr) {
        *guid = catalogKey.value();
        return kVXNoErr;
    }
    // A cloud-sync item's key names its GUID when it has no path here.
    if (err == kVXErrNotFound && exists(VXExploreKey(key.value())) == kVXNoErr) {
        *guid = key.value();
        return kVXNoErr;
    }
    return err;
}

VXResult VXExploreService::keyForGuid(const QString& guid, VXExploreKey* key) {
    if (!key) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *key = VXExploreKey();
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        // Asked before the database, since these items have no row there. The lock ends with this
        // block: readCopy takes virtualLock while it holds the database mutex, so taking the mutex
        // with virtualLock held would let two threads wait for each other.
        std::lock_guard<std::mutex> lock(d->virtualLock);
        if (d->virtualFolders.contains(guid)) {
            *key = keyOf(guid, kVXExploreItemFolder);
            return kVXNoErr;
        }
        if (d->virtualSmartAlbums.contains(guid)) {
            *key = keyOf(guid, kVXExploreItemSmartAlbum);
            return kVXNoErr;
        }
    }
    VX_CATALOG_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT type FROM items WHERE guid = ?");
    s.bind(1, guid);
    if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
    *key = keyOf(guid, s.int32(0));
    return kVXNoErr;
}

VXResult VXExploreService::keysForGuids(const QStringList& guids, QHash<QString, VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    QStringList batch;
    // Reads one batch and empties it. SQLite limits the bound values of a statement, with 999 as
    // its long-standing default, so 1200 GUIDs go out as 500, 500 and 200. A GUID without a row is
    // not an error; it is simply missing from the hash.
    auto flush = [&]() -> VXResult {
        if (batch.isEmpty()) return kVXNoErr;
        const QByteArray sql =
            "SELECT guid, type FROM items WHERE guid IN " + inPlaceholders(int(batch.size()));
        VXSQLiteStatement s = d->db.prepare(sql.constData());
        for (int i = 0; i < batch.size(); ++i)
            s.bind(i + 1, batch[i]);
        while (s.next()) {
            const QString guid = s.text(0);
            keys->insert(guid, keyOf(guid, s.int32(1)));
        }
        batch.clear();
        return s.error();
    };
    {
        std::lock_guard<std::mutex> lock(d->virtualLock);
        for (const QString& guid : guids)
            if (d->virtualFolders.contains(guid))
                keys->insert(guid, keyOf(guid, kVXExploreItemFolder));
            else if (d->virtualSmartAlbums.contains(guid))
                keys->insert(guid, keyOf(guid, kVXExploreItemSmartAlbum));
    }
    VX_CATALOG_GUARD();
    for (const QString& guid : guids) {
        // GUIDs already answered are passed over, which covers the virtual items and repeats whose
        // batch has been read. A repeat inside one batch does no harm, as IN still finds the row
        // once.
        if (guid.isEmpty() || keys->contains(guid)) continue;
        batch << guid;
        if (batch.size() >= 500)
            if (VXResult err = flush()) return err;
    }
    return flush();
}

VXResult VXExploreService::readCopy(const VXExploreKey& key, uint32_t flags, VXExploreBaseItem** item,
                                    bool fromCache) {
    if (!item) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *item = nullptr;
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (key.origin() == VXExploreKey::kOriginCatalog) return readCopy(key.value(), flags, item, fromCache);
    {
        VX_CATALOG_GUARD();
        VXSQLiteStatement s =
            d->db.prepare((QByteArray(VXExploreStore::kSelect) + "WHERE i.path = ?").constData());
        s.bind(1, cleanPath(key.value()));
        // A path that is found ends the search here. No row and no error leads on to the read by
        // GUID below.
        if (s.next()) {
            *item = VXExploreStore::fromRow(s);
            if (*item && !(flags & kVXExploreReadWithoutChildren))
                VXExploreFieldsAccess::fillChildren(d->db, *item);
            return kVXNoErr;
        }
        if (VXResult err = s.error()) return err;
    }
    // A client folder's or cloud-sync item's key names its GUID when it has
    // no path here.
    return readCopy(key.value(), flags, item, fromCache);
}

VXResult VXExploreService::readCopy(const QString& guid, uint32_t flags, VXExploreBaseItem** item,
                                    bool fromCache) {
    (void)fromCache;
    // The caller gets one reference and must release it. A GUID that nobody knows is no error: the
    // result is kVXNoErr with *item null, so callers test both. Virtual items come from memory,
    // all others from their row.
    if (!item) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *item = nullptr;
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXResult err = injectedFault("readCopy", guid)) return err;
    if (VXExploreFolder* folder = virtualFolderCopy(guid)) {
        *item = folder;
        return kVXNoErr;
    }
    if (VXExploreSmartAlbum* album = virtualSmartAlbumCopy(guid)) {
        *item = album;
        return kVXNoErr;
    }
    VX_CATALOG_GUARD();
    VXResult err = VXExploreReadItem(d->db, guid, item, !(flags & kVXExploreReadWithoutChildren));
    if (!err && *item) {
        // Alternate names live in memory beside the virtual folders, not in the item's row, so
        // they are put on the copy after the read.
        const QString alternate = alternateNameOf(guid);
        if (!alternate.isEmpty()) (*item)->setAlternateName(alternate);
    }
    return err;
}

VXResult VXExploreService::readCopy(const QList<VXExploreKey>& keys, uint32_t flags,
                                    QList<VXExploreBaseItem*>* items) {
    if (!items) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    items->clear();
    // Photos, videos and versions of the catalog come from one statement per
    // batch of GUIDs (their rows are all a copy needs); containers and keys
    // of other origins take the single read, which adds members and order.
    QHash<QString, VXExploreBaseItem*> read;
    QStringList batch;
    auto flush = [&]() -> VXResult {
        if (batch.isEmpty()) return kVXNoErr;
        QByteArray sql(VXExploreStore::kSelect);
        if (flags & kVXExploreReadWithoutMetadata) {
            // The metadata columns read as NULL: no join, no record.
            QByteArray nulls("NULL");
            // The 14 NULLs added here and the first one make 15, for m.item_guid and the 14
            // metadata columns. Later columns so keep their places, and fromRow still finds the
            // further fields at 29. It sees NULL at 14 and leaves the item without metadata.
            for (int i = 0; i < 14; ++i)
                nulls += ", NULL";
            sql.replace(QByteArray("m.item_guid, " VX_EXPLORE_METADATA_COLUMNS), nulls);
            sql.replace(QByteArray("LEFT JOIN metadata m ON m.item_guid = i.guid "), QByteArray());
        }
        sql += "WHERE i.guid IN " + inPlaceholders(int(batch.size()));
        VXSQLiteStatement s = d->db.prepare(sql.constData());
        for (int i = 0; i < batch.size(); ++i)
            s.bind(i + 1, batch[i]);
        while (s.next())
            if (VXExploreBaseItem* item = VXExploreStore::fromRow(s)) {
                // A photo listed twice can fall into two batches and be read twice. The earlier
                // copy is released before the new one takes its place in the hash, which would
                // otherwise lose it.
                if (VXExploreBaseItem* old = read.value(item->guid())) old->Release();
                read.insert(item->guid(), item);
            }
        batch.clear();
        return s.error();
    };
    {
        VX_CATALOG_GUARD();
        for (const VXExploreKey& key : keys) {
            if (!key.isValid() || key.origin() != VXExploreKey::kOriginCatalog || !isPhotoAnalog(key))
                continue;
            batch << key.value();
            if (batch.size() >= 500)
                if (VXResult err = flush()) {
                    // These copies were not handed out yet, so an error has to release them here;
                    // the caller gets an empty list.
                    for (VXExploreBaseItem* item : read)
                        item->Release();
                    return err;
                }
        }
        if (VXResult err = flush()) {
            for (VXExploreBaseItem* item : read)
                item->Release();
            return err;
        }
    }
    for (const VXExploreKey& key : keys) {
        if (!key.isValid()) continue;
        if (key.origin() == VXExploreKey::kOriginCatalog && isPhotoAnalog(key)) {
            // take removes the copy from the hash, so the result follows the order of keys, while
            // a photo listed again or one without a row adds nothing. The list may thus be shorter
            // than keys and cannot be matched with it by index.
            if (VXExploreBaseItem* item = read.take(key.value())) {
                const QString alternate = alternateNameOf(item->guid());
                if (!alternate.isEmpty()) item->setAlternateName(alternate);
                items->append(item);
            }
            continue;
        }
        VXExploreBaseItem* item = nullptr;
        // One item that cannot be read is left out and does not fail the whole list.
        if (readCopy(key, flags, &item, false) == kVXNoErr && item) items->append(item);
    }
    // A key listed twice gets one copy; what is left over goes.
    for (VXExploreBaseItem* item : read)
        item->Release();
    return kVXNoErr;
}

VXResult VXExploreService::readItemFacts(const QList<VXExploreKey>& keys,
                                         const std::function<void(const VXExploreItemFacts&)>& visit) {
    // Photos come first, in the order of the table or of a hash, and the other keys after them, so
    // visit cannot rely on the order of keys. For photos it runs while the catalog's lock is held
    // and should be quick; the others are visited without that lock.
    if (!visit) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // The photos' GUIDs once each, as UTF-8 (rows are matched without a
    // QString each); the other keys for the single read.
    QSet<QByteArray> photos;
    photos.reserve(keys.size());
    QList<VXExploreKey> others;
    for (const VXExploreKey& key : keys) {
        if (!key.isValid()) continue;
        if (key.origin() == VXExploreKey::kOriginCatalog && isPhotoAnalog(key))
            photos.insert(key.value().toUtf8());
        else
            others << key;
    }
    const auto visitRow = [&visit](const VXSQLiteStatement& s) {
        VXExploreItemFacts f;
        f.type = s.int32(1);
        const std::string_view path = s.textView(2);
        if (!path.empty())
            f.path =
                VXQtPath(QString::fromUtf8(path.data(), int(path.size())), f.type == kVXExploreItemFolder);
        f.nimbrelObject = s.int32(3) != 0;
        f.nimbrelState = s.int32(4);
        visit(f);
    };
    if (!photos.isEmpty()) {
        VX_CATALOG_GUARD();
        static constexpr const char* kColumns = "SELECT guid, type, path, nimbrel, nimbrel_state FROM items ";
        // A seek per GUID costs some microseconds; one pass over the table
        // costs a fraction of that per row, so a selection of a large part
        // of the catalog reads the table once.
        qint64 rows = 0;
        {
            // The highest id stands in for the number of rows. Removed items make it larger than
            // the real count, which only tips the choice below towards single seeks.
            VXSQLiteStatement s = d->db.prepare("SELECT MAX(id) FROM items");
            if (s.next()) rows = s.int64(0);
            if (VXResult err = s.error()) return err;
        }
        // A quarter of the table is the limit: 300 photos against a highest id of 1000 give 1200
        // >= 1000 and one pass, while against 2000 they are sought one by one. Below 256 photos it
        // seeks in any case.
        if (photos.size() >= 256 && qint64(photos.size()) * 4 >= rows) {
            VXSQLiteStatement s = d->db.prepare(kColumns);
            while (s.next()) {
                const std::string_view guid = s.textView(0);
                // fromRawData wraps the row's bytes without copying them. That holds only until
                // the statement moves on, so the wrapped GUID is used for this one lookup and not
                // kept.
                if (photos.contains(QByteArray::fromRawData(guid.data(), int(guid.size())))) visitRow(s);
            }
            if (VXResult err = s.error()) return err;
        } else {
            QList<QByteArray> batch;
            auto flush = [&]() -> VXResult {
                if (batch.isEmpty()) return kVXNoErr;
                QByteArray sql(kColumns);
                sql += "WHERE guid IN " + inPlaceholders(int(batch.size()));
                VXSQLiteStatement s = d->db.prepare(sql.constData());
                for (int i = 0; i < batch.size(); ++i)
                    s.bind(i + 1, QString::fromUtf8(batch[i]));
                while (s.next())
                    visitRow(s);
                batch.clear();
                return s.error();
            };
            for (const QByteArray& guid : std::as_const(photos)) {
                batch << guid;
                if (batch.size() >= 500)
                    if (VXResult err = flush()) return err;
            }
            if (VXResult err = flush()) return err;
        }
    }
    for (const VXExploreKey& key : std::as_const(others)) {
        // Folders, albums and keys of other origins take the single read, which also resolves
        // paths and virtual items. Only this way fills catalogRoot, and only for folders.
        VXExploreBaseItem* item = nullptr;
        if (readCopy(key, kVXExploreReadWithoutChildren, &item, false) != kVXNoErr || !item) continue;
        VXExploreItemFacts f;
        f.type = item->type();
        f.path = item->path();
        f.nimbrelObject = item->isNimbrelObject();
        f.nimbrelState = item->getNimbrel();
        if (f.type == kVXExploreItemFolder) f.catalogRoot = static_cast<VXExploreFolder*>(item)->catalog();
        item->Release();
        visit(f);
    }
    return kVXNoErr;
}

namespace {

// The photos, videos and versions of a list of keys, each once (a key that
// does not say what it is counts too: the statements that read them find
// only items with a metadata record), cut into batches of a few hundred
// GUIDs, each batch one JSON array bound as one value.
struct PhotoBatches {
    // The number of GUIDs in one statement. As the batch is bound as a single JSON text it does
    // not run into SQLite's limit on bound values; the size only sets how long the lock is held at
    // a time.
    static constexpr int kBatch = 500;
    QHash<QByteArray, int> place; // GUID (UTF-8) to its place in keys
    QList<VXExploreKey> keys;

    PhotoBatches(const VXExploreService& service, const QList<VXExploreKey>& all) {
        place.reserve(all.size());
        keys.reserve(all.size());
        for (const VXExploreKey& key : all)
            if (key.isValid() && key.origin() == VXExploreKey::kOriginCatalog &&
                (key.itemType() == 0 || service.isPhotoAnalog(key)))
                if (const QByteArray guid = key.value().toUtf8(); !place.contains(guid)) {
                    place.insert(guid, int(keys.size()));
                    keys << key;
                }
    }
    // Rounds up, so 1001 keys give (1001 + 499) / 500 = 3 batches, the last with one key, and no
    // keys give 0.
    int count() const { return int((keys.size() + kBatch - 1) / kBatch); }
    QString guids(int batch) const {
        QJsonArray out;
        for (int i = batch * kBatch; i < std::min<int>((batch + 1) * kBatch, int(keys.size())); ++i)
            out.append(keys[i].value());
        return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
    }
    // Invalid for a GUID not listed.
    VXExploreKey keyOf(std::string_view guid) const {
        // An unknown GUID gets the place -1, and QList::value answers an index out of range with a
        // default key, which is invalid. The wrapped bytes are used for the lookup only, so
        // nothing is copied.
        return keys.value(place.value(QByteArray::fromRawData(guid.data(), int(guid.size())), -1));
    }
};

} // namespace

VXResult VXExploreService::readKeywordLists(
    const QList<VXExploreKey>& keys,
    const std::function<bool(const VXExploreKey&, int32_t, const QStringList&, const QStringList&)>& visit) {
    if (!visit) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const PhotoBatches photos(*this, keys);
    // One row per hierarchical keyword (one with NULL for none), the rows of
    // an item together; a details record that is not JSON reads as none.
    static constexpr const char* kSql =
        "SELECT i.guid, i.type, m.keywords, h.value FROM json_each(?1) g "
        "JOIN items i ON i.guid = g.value JOIN metadata m ON m.item_guid = i.guid "
        "LEFT JOIN json_each(CASE WHEN json_valid(m.details) THEN m.details ELSE '{}' END, "
        "'$.hierarchicalKeywords') h ORDER BY g.key";
    for (int batch = 0; batch < photos.count(); ++batch) {
        struct Row {
            QString guid;
            VXExploreKey key;
            int32_t type = 0;
            QStringList flat, hierarchical;
        };
        // The rows are collected under the lock and visited after it, so visit may take its time
        // or call the service without holding up other threads. The lock is taken anew for each
        // batch; an item changed between two batches shows its new state.
        std::vector<Row> rows;
        {
            VX_CATALOG_GUARD();
            VXSQLiteStatement s = d->db.prepare(kSql);
            s.bind(1, photos.guids(batch));
            while (s.next()) {
                const std::string_view guid = s.textView(0);
                // The rows of one photo follow each other, so comparing with the last record is
                // enough to see a new one begin. A photo with the two paths "Animals|Dog" and
                // "Places|Rome" comes as two rows and becomes one record with two entries.
                if (rows.empty() || rows.back().guid != QLatin1String(guid.data(), int(guid.size()))) {
                    Row r;
                    r.guid = QString::fromUtf8(guid.data(), int(guid.size()));
                    r.key = photos.keyOf(guid);
                    r.type = s.int32(1);
                    const std::string_view flat = s.textView(2);
                    if (!flat.empty())
                        r.flat = QString::fromUtf8(flat.data(), int(flat.size())).split(QChar('\n'));
                    if (r.flat.size() > kVXExploreMaxKeywords)
                        r.flat.erase(r.flat.begin() + kVXExploreMaxKeywords, r.flat.end());
                    rows.push_back(std::move(r));
                }
                // NULL is the one row of a photo without hierarchical keywords. The limit of
                // kVXExploreMaxKeywords holds for each of the two lists on its own.
                if (!s.isNull(3) && rows.back().hierarchical.size() < kVXExploreMaxKeywords) {
                    const std::string_view h = s.textView(3);
                    rows.back().hierarchical << QString::fromUtf8(h.data(), int(h.size()));
                }
            }
            if (VXResult err = s.error()) return err;
        }
        // A visitor that answers false has seen enough: the remaining batches are not read, and
        // the result is still success.
        for (const Row& r : rows)
            if (!visit(r.key, r.type, r.flat, r.hierarchical)) return kVXNoErr;
    }
    return kVXNoErr;
}

// Visits the photos that have a readable capture date; photos without one are left out in silence.
// The order of the visits is not that of keys. visit runs without the catalog's lock and may stop
// the read by answering false.
VXResult
VXExploreService::readCaptureDates(const QList<VXExploreKey>& keys,
                                   const std::function<bool(const VXExploreKey&, const QDateTime&)>& visit) {
    if (!visit) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const PhotoBatches photos(*this, keys);
    if (photos.keys.isEmpty()) return kVXNoErr;
    std::vector<std::pair<VXExploreKey, QDateTime>> rows;
    auto take = [&](const VXSQLiteStatement& s) {
        const VXExploreKey key = photos.keyOf(s.textView(0));
        // The pass over the whole table also meets photos that nobody asked for. keyOf gives an
        // invalid key for those, and they are dropped before their date is parsed.
        if (!key.isValid()) return;
        const QDateTime taken = VXExploreStore::date(s.textView(1));
        if (taken.isValid()) rows.emplace_back(key, taken);
    };
    // The rows read so far to visit, outside the lock; false when visit
    // stopped the read.
    auto visitRows = [&] {
        // Clearing the rows after a full round lets the next batch start empty. When visit stops,
        // they stay, but then nothing more is read.
        for (const auto& [key, taken] : rows)
            if (!visit(key, taken)) return false;
        rows.clear();
        return true;
    };
    // A seek per GUID costs some microseconds; one pass over the metadata
    // costs a fraction of that per row, so a large part of the catalog (all
    // of its photos for the dates pane) reads the table once.
    qint64 items = 0;
    {
        VX_CATALOG_GUARD();
        VXSQLiteStatement s = d->db.prepare("SELECT MAX(id) FROM items");
        if (s.next()) items = s.int64(0);
        if (VXResult err = s.error()) return err;
    }
    // The same rule as in readItemFacts: from 256 photos and a quarter of the table on, one pass
    // is cheaper than a seek for each.
    if (photos.keys.size() >= 256 && qint64(photos.keys.size()) * 4 >= items) {
        {
            VX_CATALOG_GUARD();
            VXSQLiteStatement s = d->db.prepare("SELECT item_guid, capture_date FROM metadata "
                                                "WHERE capture_date IS NOT NULL AND capture_date <> ''");
            while (s.next())
                take(s);
            if (VXResult err = s.error()) return err;
        }
        // Whether visit stopped early does not matter here, as there is nothing left to read.
        visitRows();
        return kVXNoErr;
    }
    static constexpr const char* kSql =
        "SELECT i.guid, m.capture_date FROM json_each(?1) g JOIN items i ON i.guid = g.value "
        "JOIN metadata m ON m.item_guid = i.guid WHERE m.capture_date IS NOT NULL "
        "AND m.capture_date <> ''";
    for (int batch = 0; batch < photos.count(); ++batch) {
        {
            VX_CATALOG_GUARD();
            VXSQLiteStatement s = d->db.prepare(kSql);
            s.bind(1, photos.guids(batch));
            while (s.next())
                take(s);
            if (VXResult err = s.error()) return err;
        }
        if (!visitRows()) return kVXNoErr;
    }
    return kVXNoErr;
}

QDateTime VXExploreDateOfText(std::string_view text) {
    return VXExploreStore::date(text);
}

VXResult VXExploreReadItem(VXSQLiteDatabase& db, const QString& guid, VXExploreBaseItem** item,
                           bool children) {
    *item = nullptr;
    // Takes no lock, so the caller has to hold the database's. No row gives success with a null
    // item.
    VXSQLiteStatement s = db.prepare((QByteArray(VXExploreStore::kSelect) + "WHERE i.guid = ?").constData());
    s.bind(1, guid);
    if (!s.next()) return s.error();
    VXExploreBaseItem* read = VXExploreStore::fromRow(s);
    if (read && isAlbumType(read->type())) {
        QList<VXExploreKey> members;
        // The join brings each member's type into its key and leaves out a member whose item no
        // longer exists. An album's members are read whether or not children were asked for, since
        // storing the album writes its whole list again.
        VXSQLiteStatement m =
            db.prepare("SELECT a.item_guid, i.type FROM album_items a JOIN items i ON i.guid = a.item_guid "
                       "WHERE a.album_guid = ? ORDER BY a.position");
        m.bind(1, guid);
        while (m.next())
            members.append(keyOf(m.text(0), m.int32(1)));
        VXExploreStore::setAlbumItems(static_cast<VXExploreAlbum*>(read), members);
    }
    if (read && children) VXExploreFieldsAccess::fillChildren(db, read);
    // *item is set only at the very end. When one of these steps fails, the half-filled copy is
    // released here and the caller gets null.
    if (read) {
        if (VXResult err = VXExploreFieldsAccess::fillMembership(db, read)) {
            read->Release();
            return err;
        }
        if (VXResult err = VXExploreFieldsAccess::fillChildOrder(db, read)) {
            read->Release();
            return err;
        }
    }
    *item = read;
    return kVXNoErr;
}

VXResult VXExploreService::readPhotoCopy(const VXExploreKey& key, VXExplorePhoto** photo) {
    if (!photo) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *photo = nullptr;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(key, 0, &item)) return err;
    // A key of something else, a folder for instance, gives success and null and not an error.
    // Without this test the cast below would treat a folder as a photo.
    if (item && !isPhotoAnalog(item->key())) {
        item->Release();
        return kVXNoErr;
    }
    *photo = static_cast<VXExplorePhoto*>(item);
    return kVXNoErr;
}

VXResult VXExploreService::readPhotoCopy(const QString& guid, VXExplorePhoto** photo, bool fromCache) {
    if (!photo) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *photo = nullptr;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(guid, 0, &item, fromCache)) return err;
    if (item && !isPhotoAnalog(item->key())) {
        item->Release();
        return kVXNoErr;
    }
    *photo = static_cast<VXExplorePhoto*>(item);
    return kVXNoErr;
}

VXResult VXExploreService::readMetadataCopies(const QList<VXExploreKey>& keys,
                                              QList<VXExploreMetadataProperties>* records) {
    if (!records) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    records->clear();
    return readMetadataRows(keys, [&](VXExploreMetadataProperties& r) { records->append(std::move(r)); });
}

// Hands over one record for each item that has one. Nothing ties a record to its key: items
// without metadata are left out, repeated keys count once and the order is the database's. The
// callback runs under the catalog's lock, on one record that is filled again for the next row.
VXResult VXExploreService::readMetadataRows(const QList<VXExploreKey>& keys,
                                            const std::function<void(VXExploreMetadataProperties&)>& each) {
    // The GUIDs as one JSON array, written here directly: a selection may
    // hold tens of thousands.
    QByteArray json;
    // A GUID of 36 characters, its two quotes and a comma take 39 bytes, so 40 for each key leaves
    // a little room, and the 2 are for the brackets. A wrong guess only costs a reallocation.
    json.reserve(keys.size() * 40 + 2);
    json += '[';
    for (const VXExploreKey& k : keys) {
        QString g;
        if (VXResult err = guidForKey(k, &g)) return err;
        if (json.size() > 1) json += ',';
        json += '"';
        for (const char c : g.toUtf8()) {
            if (c == '"' || c == '\\') {
                json += '\\';
                json += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                json +=
                    QByteArray("\\u00") + QByteArray::number(static_cast<int>(c), 16).rightJustified(2, '0');
            } else {
                json += c;
            }
        }
        json += '"';
    }
    json += ']';
    VX_CATALOG_GUARD();
    // One statement for the whole selection: the GUIDs are one bound JSON
    // array. Only the metadata's own columns are read.
    VXSQLiteStatement s = d->db.prepare(
        "SELECT " VX_EXPLORE_METADATA_COLUMNS " FROM items i LEFT JOIN metadata m ON m.item_guid = i.guid "
        "WHERE i.guid IN (SELECT value FROM json_each(?)) AND m.item_guid IS NOT NULL");
    s.bind(1, QString::fromUtf8(json));
    VXExploreMetadata m;
    while (s.next()) {
        VXExploreStore::metadataFromRow(s, 0, m);
        each(m);
    }
    return s.error();
}

namespace {

// A photo's keywords join the master keyword list when it lies inside a
// cataloged folder: a folder only browsed brings none (the folder brings
// them when it is catalogued).
VXResult joinKeywordList(VXSQLiteDatabase& db, const QString& guid, const VXExploreMetadata& m) {
    // Most writes without keywords end here, before the more costly question whether the photo
    // lies in a cataloged folder.
    if (m.hierarchicalKeywords.isEmpty() && m.keywords.isEmpty()) return kVXNoErr;
    bool inside = false;
    if (VXResult err = VXExploreItemInsideCatalog(db, guid, &inside)) return err;
    if (!inside) return kVXNoErr;
    VXSQLiteStatement s = db.prepare("INSERT OR IGNORE INTO keyword_list(path) VALUES(?)");
    // One prepared statement serves all the keywords; reset makes it ready for the next value. A
    // path that is already in the list is ignored, so writing the same photo again adds nothing.
    return VXExploreForEachKeywordListEntry(m, [&s](const QString& keyword) -> VXResult {
        s.reset();
        s.bind(1, keyword);
        return s.exec();
    });
}

// The keyword lists in the form the sidecar gets (single levels flat); null
// when the record is stored as it is.
std::optional<VXExploreMetadata> normalizedRecord(const VXExploreMetadata& record) {
    std::optional<VXExploreMetadata> normalized;
    if (!record.keywords.isEmpty() || !record.hierarchicalKeywords.isEmpty()) {
        normalized = record;
        // The normalizing call reports whether it changed anything. When it did not, the copy is
        // dropped, and the caller goes on with its own record.
        if (!VXExploreMetadataNormalizeKeywords(&*normalized)) normalized.reset();
    }
    return normalized;
}

VXResult writeMetadataRow(VXSQLiteDatabase& db, const QString& guid, const VXExploreMetadata& record) {
    const std::optional<VXExploreMetadata> normalized = normalizedRecord(record);
    // normalized has to live as long as m, which may refer into it. The keyword list and the row
    // both take this one form, so they cannot disagree.
    const VXExploreMetadata& m = normalized ? *normalized : record;
    if (VXResult err = joinKeywordList(db, guid, m)) return err;
    // REPLACE puts in a whole new row, so a record is stored complete: a field left empty in m
    // erases what the old row held. Callers that know only part of the values have to start from
    // the current record.
    VXSQLiteStatement s = db.prepare(
        "INSERT OR REPLACE INTO metadata(item_guid, orientation, camera_orientation, make, model, lens_make, "
        "lens_model, width, height, color_profile, color_profile_enum, keywords, capture_date, changed_date, "
        "details) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, guid).bind(2, m.orientation).bind(3, m.cameraOrientation).bind(4, m.make).bind(5, m.model);
    s.bind(6, m.lensMake).bind(7, m.lensModel).bind(8, m.width).bind(9, m.height).bind(10, m.colorProfile);
    // New lines separate the keywords in the column, and metadataFromRow splits at them, so a
    // keyword must not hold one itself.
    s.bind(11, m.colorProfileEnum).bind(12, m.keywords.join(QChar('\n')));
    s.bind(13, VXExploreStore::captureDateText(m.captureDate))
        .bind(14, VXExploreStore::dateText(m.changedDate));
    s.bind(15, QString::fromUtf8(VXExploreMetadataDetailsToJson(m)));
    return s.exec();
}

VXResult writeMetadata(VXSQLiteDatabase& db, const VXExploreBaseItem* item) {
    // An item without metadata leaves the table as it is; a record stored earlier is not removed.
    if (!item->hasMetadata()) return kVXNoErr;
    return writeMetadataRow(db, item->guid(), item->metadata());
}

// An album's member rows from its list. Albums in the list are left out:
// a sub-album is held by its own parent GUID, never as a member row.
VXResult writeAlbumMembers(VXSQLiteDatabase& db, const VXExploreAlbum* album) {
    // The old list is removed and the new one written in full. Both have to run in the caller's
    // transaction: a failure between them would otherwise leave the album empty.
    VXSQLiteStatement clear = db.prepare("DELETE FROM album_items WHERE album_guid = ?");
    clear.bind(1, album->guid());
    if (VXResult err = clear.exec()) return err;
    int position = 0;
    for (const VXExploreKey& k : album->items()) {
        // Selecting from items makes the statement insert nothing for an unknown GUID or for an
        // album. The position still goes up by one, so three entries with an album in the middle
        // are stored at 0 and 2. Readers use the positions for their order and not as an index.
        VXSQLiteStatement ins =
            db.prepare("INSERT OR IGNORE INTO album_items(album_guid, item_guid, position) "
                       "SELECT ?, guid, ? FROM items WHERE guid = ? AND type NOT IN (3, 5)");
        ins.bind(1, album->guid()).bind(2, position++).bind(3, k.value());
        if (VXResult err = ins.exec()) return err;
    }
    return kVXNoErr;
}

} // namespace

namespace {

// Keeps a null text apart from an empty one: null becomes NULL in the column, and "" stays an
// empty text.
QJsonValue textOrNullJson(const QString& text) {
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue dateJson(const QDateTime& date) {
    const QVariant text = VXExploreStore::dateText(date);
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text.toString());
}

QJsonValue captureDateJson(const QDateTime& date) {
    const QVariant text = VXExploreStore::captureDateText(date);
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text.toString());
}

QString compactJson(const QJsonArray& rows) {
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

} // namespace

// Adds many photos whose metadata is mostly known already, with a few large statements in place of
// several for each photo. keys and added get one entry for each entry of photos, in the same
// order: an invalid key for an empty path, the existing item's key for a known one. Either all new
// photos are stored or none.
VXResult VXExploreService::addPhotosWithMetadata(const QList<NewPhotoRecord>& photos, const QString& context,
                                                 QList<VXExploreKey>* keys, QList<bool>* added) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    if (added) added->clear();
    // What the files give is read before the lock: names, dates, sizes.
    struct Row {
        QString path;
        QString guid;
        int type = kVXExploreItemPhoto;
        bool isNew = false;
        bool exists = false;
        qint64 size = 0;
        QDateTime modified;
    };
    std::vector<Row> rows(size_t(photos.size()));
    QJsonArray pathList;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (photos[i].path.isEmpty()) continue;
        Row& row = rows[size_t(i)];
        row.path = cleanPath(photos[i].path.toString());
        // Asked before the lock is taken, because a slow or sleeping disk would hold up everybody
        // else. A file that is not there is still added, with NULL for its date and size.
        row.exists = VXQtPathUtils::fileStatus(row.path, &row.size, &row.modified);
        pathList.append(row.path);
    }
    VXExploreServiceChanges records;
    VXExploreServiceChanges keywordRecords;
    {
        VX_CATALOG_GUARD();
        if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        // The paths the catalog holds already keep their items.
        QHash<QString, QPair<QString, int>> known;
        {
            VXSQLiteStatement s = d->db.prepare(
                "SELECT path, guid, type FROM items WHERE path IN (SELECT value FROM json_each(?))");
            s.bind(1, compactJson(pathList));
            while (s.next())
                known.insert(s.text(0), {s.text(1), s.int32(2)});
            if (VXResult err = s.error()) return VXLogEvent(err, __FILE__, __LINE__);
        }
        if (VXResult err = d->db.begin()) return err;
        // Undoes the transaction and passes the error on, so each step below can end with a plain
        // return. It may be used only after begin.
        auto fail = [this](VXResult err) {
            d->db.rollback();
            return VXLogEvent(err, __FILE__, __LINE__);
        };
        // Both remember what was found out for a folder during this call. A thousand photos in one
        // folder then cost one folder lookup and one question about the catalog, not a thousand.
        QHash<QString, QString> folders;      // path: GUID
        QHash<QString, bool> folderInCatalog; // path: inside a cataloged folder
        QJsonArray itemRows;
        QJsonArray metadataRows;
        QJsonArray keywordList;
        QSet<QString> keywordsSeen;
        QStringList photoKeywords;
        QSet<QString> photoKeywordsSeen;
        const QVariant now = VXExploreStore::dateText(QDateTime::currentDateTimeUtc());
        for (qsizetype i = 0; i < photos.size(); ++i) {
            Row& row = rows[size_t(i)];
            if (row.path.isEmpty()) continue;
            // Holds the paths that were in the catalog before and those added earlier in this
            // loop. A path listed twice thus gets one item: the second entry takes over its GUID
            // with isNew false.
            if (const auto it = known.constFind(row.path); it != known.constEnd()) {
                row.guid = it->first;
                row.type = it->second;
                continue;
            }
            const QFileInfo info(row.path);
            const QString folderPath = info.path();
            QString folderGuid = folders.value(folderPath);
            if (folderGuid.isEmpty()) {
                bool folderAdded = false;
                if (VXResult err = ensureFolder(d->db, folderPath, &folderGuid, &folderAdded))
                    return fail(err);
                folders.insert(folderPath, folderGuid);
                if (folderAdded) {
                    VXExploreServiceChange record = VXExploreMakeChange(
                        kVXExploreChangeAdded, keyOf(folderGuid, kVXExploreItemFolder), 0, context);
                    record.parent = VXExploreParentKey(d->db, folderGuid);
                    records.append(record);
                }
            }
            row.guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            row.type = isVideoExtension(info.suffix()) ? kVXExploreItemVideo : kVXExploreItemPhoto;
            row.isNew = true;
            // The row itself is written only after the loop, so without this entry a repeat of the
            // path would not be noticed and would get a second GUID.
            known.insert(row.path, {row.guid, row.type});
            // The values stand in the order of the column list in the INSERT below: GUID, type,
            // name, path, parent, created, modified, file date, file size. The size goes in as a
            // double, which is exact for whole numbers up to 2^53 bytes.
            itemRows.append(
                QJsonArray{row.guid, row.type, info.fileName(), row.path, folderGuid, now.toString(),
                           now.toString(), row.exists ? dateJson(row.modified) : QJsonValue(QJsonValue::Null),
                           row.exists ? QJsonValue(double(row.size)) : QJsonValue(QJsonValue::Null)});
            VXExploreServiceChange record =
                VXExploreMakeChange(kVXExploreChangeAdded, keyOf(row.guid, row.type), 0, context);
            record.parent = keyOf(folderGuid, kVXExploreItemFolder);
            records.append(record);
            if (!photos[i].metadata) continue;
            const VXExploreMetadata& given = *photos[i].metadata;
            const std::optional<VXExploreMetadata> normalized = normalizedRecord(given);
            const VXExploreMetadata& m = normalized ? *normalized : given;
            // Only a photo inside a cataloged folder brings its keywords.
            auto inCatalog = folderInCatalog.constFind(folderPath);
            if (inCatalog == folderInCatalog.constEnd()) {
                bool inside = false;
                if (VXResult err = VXExplorePathInsideCatalog(d->db, folderPath, &inside)) return fail(err);
                inCatalog = folderInCatalog.insert(folderPath, inside);
            }
            if (*inCatalog) {
                for (const QString& keyword : VXExploreHierarchicalKeywordsModel::photoKeywords(
                         given.keywords, given.hierarchicalKeywords))
                    if (!photoKeywordsSeen.contains(keyword)) {
                        photoKeywordsSeen.insert(keyword);
                        photoKeywords << keyword;
                    }
                VXExploreForEachKeywordListEntry(m, [&](const QString& keyword) {
                    if (!keywordsSeen.contains(keyword)) {
                        keywordsSeen.insert(keyword);
                        keywordList.append(keyword);
                    }
                    return kVXNoErr;
                });
            }
            metadataRows.append(
                QJsonArray{row.guid, m.orientation, m.cameraOrientation, textOrNullJson(m.make),
                           textOrNullJson(m.model), textOrNullJson(m.lensMake), textOrNullJson(m.lensModel),
                           m.width, m.height, textOrNullJson(m.colorProfile), m.colorProfileEnum,
                           textOrNullJson(m.keywords.join(QChar('\n'))), captureDateJson(m.captureDate),
                           dateJson(m.changedDate), QString::fromUtf8(VXExploreMetadataDetailsToJson(m))});
        }
        // The keywords the master list does not hold yet, told once each.
        if (!photoKeywords.isEmpty()) {
            // Has to run before the keywords are inserted further down. Afterwards the list would
            // hold all of them, and none would be reported as new.
            VXSQLiteStatement s = d->db.prepare("SELECT j.value FROM json_each(?) j WHERE NOT EXISTS "
                                                "(SELECT 1 FROM keyword_list k WHERE k.path = j.value)");
            s.bind(1, compactJson(QJsonArray::fromStringList(photoKeywords)));
            while (s.next())
                keywordRecords.append(VXExploreMakeChange(kVXExploreChangeKeyword, VXExploreKey(),
                                                          kVXExploreFlagKeywordCreated, s.text(0)));
            if (VXResult err = s.error()) return fail(err);
        }
        // Each table takes its rows in one statement: a JSON array of rows,
        // each row an array whose n-th value goes into the n-th column.
        auto insertRows = [&](const QString& insert, int columns, const QJsonArray& rowsJson) -> VXResult {
            if (rowsJson.isEmpty()) return kVXNoErr;
            // Two columns give "value ->> 0, value ->> 1". The operator takes the n-th entry out
            // of the row's array as an SQL value, and a JSON null comes out as NULL.
            QStringList values;
            for (int c = 0; c < columns; ++c)
                values << QStringLiteral("value ->> %1").arg(c);
            const QByteArray sql = (insert + QStringLiteral(" SELECT ") + values.join(", ") +
                                    QStringLiteral(" FROM json_each(?)"))
                                       .toUtf8();
            VXSQLiteStatement s = d->db.prepare(sql.constData());
            s.bind(1, compactJson(rowsJson));
            return s.exec();
        };
        if (!keywordList.isEmpty()) {
            VXSQLiteStatement s =
                d->db.prepare("INSERT OR IGNORE INTO keyword_list(path) SELECT value FROM json_each(?)");
            s.bind(1, compactJson(keywordList));
            if (VXResult err = s.exec()) return fail(err);
        }
        // The records go in before their items: the full-text row each item
        // adds is then written once, with its metadata, not written and
        // replaced.
        if (VXResult err = insertRows(
                QStringLiteral(
                    "INSERT OR REPLACE INTO metadata(item_guid, orientation, camera_orientation, make, "
                    "model, lens_make, lens_model, width, height, color_profile, color_profile_enum, "
                    "keywords, capture_date, changed_date, details)"),
                15, metadataRows))
            return fail(err);
        if (VXResult err =
                insertRows(QStringLiteral("INSERT INTO items(guid, type, name, path, parent_guid, "
                                          "date_created, date_modified, file_modified, file_size)"),
                           9, itemRows))
            return fail(err);
        if (VXResult err = d->db.commit()) return fail(err);
    }
    // Filled after the commit, so a failure leaves both lists empty and the caller never sees keys
    // of photos that were rolled back.
    for (const Row& row : rows) {
        keys->append(row.guid.isEmpty() ? VXExploreKey() : keyOf(row.guid, row.type));
        if (added) added->append(row.isNew);
    }
    records.append(keywordRecords);
    if (!records.isEmpty() && d->notifier.listenerCount() > 0) postChanges(records);
    return kVXNoErr;
}

void VXExploreService::setFaultHookForTesting(FaultHook hook) {
    std::lock_guard<std::mutex> lock(d->faultLock);
    d->faultHook = std::move(hook);
}

VXResult VXExploreService::injectedFault(const char* operation, const QString& guid) {
    FaultHook hook;
    {
        std::lock_guard<std::mutex> lock(d->faultLock);
        // The hook is copied under the lock and called without it, so a hook may take its time or
        // even replace itself. Without a hook the operation goes on as usual.
        hook = d->faultHook;
    }
    if (!hook) return kVXNoErr;
    const VXResult err = hook(operation, guid);
    return err ? VXLogEvent(err, __FILE__, __LINE__) : kVXNoErr;
}

VXResult VXExploreService::update(VXExploreBaseItem* item, uint32_t fieldMask, const QString& context) {
    return update(item, fieldMask, context, nullptr);
}

VXResult VXExploreService::update(VXExploreBaseItem* item, uint32_t fieldMask, const QString& context,
                                  bool* catalogWritten) {
    if (catalogWritten) *catalogWritten = false;
    if (!item) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (item->guid().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXResult err = injectedFault("update", item->guid())) return err;
    // Virtual items go to memory and return here. catalogWritten stays false for them, as the
    // database was not touched, and no change record is posted.
    if (item->type() == kVXExploreItemFolder && static_cast<VXExploreFolder*>(item)->isVirtual())
        return storeVirtualFolder(static_cast<VXExploreFolder*>(item));
    if (item->type() == kVXExploreItemSmartAlbum && static_cast<VXExploreSmartAlbum*>(item)->isVirtual())
        return storeVirtualSmartAlbum(static_cast<VXExploreSmartAlbum*>(item));
    // A mask with the sidecar bit goes to updateWithSidecar. kVXExploreWriteAll is the exception:
    // it means the whole item, as for a new one, and is written to the catalog alone.
    if ((fieldMask & kVXExploreWriteSidecar) && fieldMask != kVXExploreWriteAll)
        return updateWithSidecar(item, fieldMask, context, catalogWritten);
    VXExploreServiceChanges records;
    {
        VX_CATALOG_GUARD();
        if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        if (VXResult err = d->db.begin()) return err;
        VXResult err = kVXNoErr;
        const bool album = isAlbumType(item->type());
        const QString original = VXExploreStore::original(item);
        // A copy that was never stored is inserted whole and the mask does not limit the row; a
        // stored one has only the masked parts written. A new version must name its source photo,
        // or nothing is written. restoreItem uses this branch by clearing the flag on purpose.
        if (!item->isStored()) {
            // A new item is written whole.
            if (item->type() == kVXExploreItemVersion && original.isEmpty()) err = kVXErrBadArgument;
            if (!err) {
                VXSQLiteStatement s = d->db.prepare(
                    "INSERT INTO items(guid, type, name, path, parent_guid, deleted, date_created, "
                    "date_modified, "
                    "file_modified, original_guid, album_query, nde_settings, blurhash, nimbrel) "
                    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                s.bind(1, item->guid()).bind(2, int(item->type())).bind(3, item->name());
                s.bind(4, item->path().isEmpty() ? QVariant() : QVariant(cleanPath(item->path().toString())));
                s.bind(5, item->parentGuid().isEmpty() ? QVariant() : QVariant(item->parentGuid()));
                s.bind(6, item->deleted()).bind(7, VXExploreStore::dateText(item->dateCreated()));
                s.bind(8, VXExploreStore::dateText(item->dateModified()));
                s.bind(9, VXExploreStore::dateText(item->fileModified()));
                s.bind(10, original.isEmpty() ? QVariant() : QVariant(original));
                s.bind(11, album ? QVariant(VXExploreStore::query(item)) : QVariant());
                s.bind(12, item->ndeSettings()).bind(13, item->blurhash()).bind(14, item->isNimbrelObject());
                err = s.exec();
            }
            if (!err) err = writeMetadata(d->db, item);
            if (!err && album) err = writeAlbumMembers(d->db, static_cast<VXExploreAlbum*>(item));
            if (!err) err = VXExploreFieldsAccess::writeChildOrder(d->db, item);
            VXExploreServiceChange record =
                VXExploreMakeChange(kVXExploreChangeAdded, item->key(), 0, context);
            record.fieldMask = fieldMask;
            VXExploreServiceChanges extra;
            if (!err) err = VXExploreFieldsAccess::write(d->db, item, fieldMask, true, &record, &extra);
            records.append(record);
            records.append(extra);
        } else {
            VXSQLiteStatement exists = d->db.prepare("SELECT 1 FROM items WHERE guid = ?");
            exists.bind(1, item->guid());
            // An UPDATE that matches no row still succeeds in SQL, so a removed item would look as
            // if it had been written. This test turns that case into kVXErrNotFound.
            if (!exists.next()) err = exists.error() ? exists.error() : kVXErrNotFound;
            // Runs one UPDATE with the values bound from 1 on and the item's GUID last, so each
            // statement has to end in "WHERE guid = ?". After a first error the later calls do
            // nothing, which saves a test behind each of them.
            auto run = [&](const char* sql, std::initializer_list<QVariant> values) {
                if (err) return;
                VXSQLiteStatement s = d->db.prepare(sql);
                int i = 1;
                for (const QVariant& v : values)
                    s.bind(i++, v);
                s.bind(i, item->guid());
                err = s.exec();
            };
            if (fieldMask & kVXExploreWriteName)
                run("UPDATE items SET name = ? WHERE guid = ?", {item->name()});
            if (fieldMask & kVXExploreWriteLocation)
                run("UPDATE items SET path = ?, parent_guid = ?, original_guid = ? WHERE guid = ?",
                    {item->path().isEmpty() ? QVariant() : QVariant(cleanPath(item->path().toString())),
                     item->parentGuid().isEmpty() ? QVariant() : QVariant(item->parentGuid()),
                     original.isEmpty() ? QVariant() : QVariant(original)});
            if (fieldMask & kVXExploreWriteDates)
                run("UPDATE items SET date_created = ?, date_modified = ?, file_modified = ? WHERE guid = ?",
                    {VXExploreStore::dateText(item->dateCreated()),
                     VXExploreStore::dateText(item->dateModified()),
                     VXExploreStore::dateText(item->fileModified())});
            if (fieldMask & kVXExploreWriteDeleted)
                run("UPDATE items SET deleted = ? WHERE guid = ?", {item->deleted()});
            if (fieldMask & kVXExploreWriteCloud)
                run("UPDATE items SET nimbrel = ? WHERE guid = ?", {item->isNimbrelObject()});
            VXExploreServiceChange record = VXExploreMakeChange(
                kVXExploreChangeUpdated, item->key(), VXExploreChangeFlagsForWrite(fieldMask), context);
            record.fieldMask = fieldMask;
            VXExploreServiceChanges extra;
            if (!err) err = VXExploreFieldsAccess::write(d->db, item, fieldMask, false, &record, &extra);
            // Compares with the record still in the database, so it has to run before
            // writeMetadata further down. Afterwards old and new would be equal, and neither a
            // turned photo nor a new keyword would be reported.
            if (!err && (fieldMask & kVXExploreWriteProperties) && item->hasMetadata()) {
                const VXExploreMetadataDelta delta =
                    VXExploreMetadataDeltaOf(d->db, item->guid(), item->metadata());
                if (delta.orientationChanged) record.flags |= kVXExploreFlagOrientation;
                for (const QString& keyword : delta.newKeywords)
                    records.append(VXExploreMakeChange(kVXExploreChangeKeyword, VXExploreKey(),
                                                       kVXExploreFlagKeywordCreated, keyword));
            }
            // Put in front of the keyword records gathered just before: the item's own record must
            // be the first one, because its parent is filled in through records.first() after the
            // commit.
            records.prepend(record);
            records.append(extra);
            if ((fieldMask & kVXExploreWriteAlbum) && album)
                records.append(VXExploreMakeChange(kVXExploreChangeAlbumContents, item->key(),
                                                   kVXExploreFlagContents, context));
            // Both bits write the whole metadata record, so the second is only looked at without
            // the first and the record is not written twice. The properties bit stores two columns
            // of the item besides.
            if (fieldMask & kVXExploreWriteProperties) {
                run("UPDATE items SET nde_settings = ?, blurhash = ? WHERE guid = ?",
                    {item->ndeSettings(), item->blurhash()});
                if (!err) err = writeMetadata(d->db, item);
            } else if ((fieldMask & kVXExploreWriteDimensions) && !err) {
                err = writeMetadata(d->db, item);
            }
            if ((fieldMask & kVXExploreWriteAlbum) && album) {
                run("UPDATE items SET album_query = ? WHERE guid = ?", {VXExploreStore::query(item)});
                if (!err) err = writeAlbumMembers(d->db, static_cast<VXExploreAlbum*>(item));
            }
            // The order of the children is written whenever the copy says that it changed,
            // whatever the mask. For an album this changes its contents as listeners see them, so
            // they are told, unless the album bit has already added that record.
            if (item->childOrderChanged()) {
                if (!err) err = VXExploreFieldsAccess::writeChildOrder(d->db, item);
                if (album && !(fieldMask & kVXExploreWriteAlbum))
                    records.append(VXExploreMakeChange(kVXExploreChangeAlbumContents, item->key(),
                                                       kVXExploreFlagContents, context));
            }
        }
        if (!err) err = d->db.commit();
        if (err) {
            d->db.rollback();
            // A missing item is left to the caller and not logged; every other error is.
            return err == kVXErrNotFound ? kVXErrNotFound : VXLogEvent(err, __FILE__, __LINE__);
        }
        // Only after the commit does the copy count as equal to its row. When the write failed its
        // change marks stay, so the caller can try again with the same copy.
        VXExploreStore::markStored(item);
        VXExploreFieldsAccess::childOrderStored(item);
        VXExploreFieldsAccess::membershipStored(item);
        VXExploreFieldsAccess::publishDataStored(item);
        records.first().parent = VXExploreParentKey(d->db, item->guid());
    }
    // Queued, not delivered: the listeners run on the notifier thread.
    postChanges(records);
    if (catalogWritten) *catalogWritten = true;
    return kVXNoErr;
}

namespace {

// An item and everything that belongs to it, parents first: a folder's
// folders and photos, an album's sub-albums, a photo's versions.
VXResult gatherWithDescendants(VXSQLiteDatabase& db, const QString& guid, QList<VXExploreKey>* keys) {
    // The list serves as queue and as result order at once: it grows at its end while the loop
    // walks through it. For a folder with a photo that has a version this gives folder, photo,
    // version.
    QList<QPair<QString, int>> work;
    {
        VXSQLiteStatement s = db.prepare("SELECT type FROM items WHERE guid = ?");
        s.bind(1, guid);
        if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
        work.append({guid, s.int32(0)});
    }
    // A version can be reached twice, through its folder and through its photo, and is listed
    // once. The set also ends the walk should the parents in the database form a circle.
    QSet<QString> seen{guid};
    for (int i = 0; i < work.size(); ++i) {
        // A copy and not a reference, because the appends below can move the list's storage while
        // these two values are still in use.
        const auto [g, type] = work[i];
        keys->append(keyOf(g, type));
        const char* sql = nullptr;
        if (type == kVXExploreItemFolder || isAlbumType(type))
            sql = "SELECT guid, type FROM items WHERE parent_guid = ?";
        else if (type == kVXExploreItemPhoto || type == kVXExploreItemVideo)
            sql = "SELECT guid, type FROM items WHERE original_guid = ?";
        if (!sql) continue;
        VXSQLiteStatement s = db.prepare(sql);
        s.bind(1, g);
        while (s.next()) {
            const int t = s.int32(1);
            // An album's children are albums; a folder's are folders and photos.
            if (isAlbumType(type) && !isAlbumType(t)) continue;
            const QString child = s.text(0);
            if (seen.contains(child)) continue;
            seen.insert(child);
            work.append({child, t});
        }
    }
    return kVXNoErr;
}

} // namespace

VXResult VXExploreService::removeItem(const VXExploreKey& key, const QString& context) {
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (VXResult err = injectedFault("remove", key.value())) return err;
    // Virtual items are tried first, since the database knows nothing of them. For a virtual
    // folder a record is posted; a virtual smart album goes without one. What is removed below are
    // catalog rows and nothing on disk.
    if (removeVirtualFolder(key.value())) {
        VXExploreServiceChange record = VXExploreMakeChange(kVXExploreChangeRemoved, key, 0, context);
        record.kind = kVXExploreItemFolder;
        postChanges({record});
        return kVXNoErr;
    }
    if (removeVirtualSmartAlbum(key.value())) return kVXNoErr;
    QList<VXExploreKey> removed;
    {
        VX_CATALOG_GUARD();
        if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        QString guid;
        if (VXResult err = guidForKey(key, &guid)) return err;
        // Gather the item and everything that goes with it.
        if (VXResult err = gatherWithDescendants(d->db, guid, &removed)) return err;
        if (VXResult err = d->db.begin()) return err;
        VXResult err = kVXNoErr;
        // Each item may be the container or the member in the first two tables, so both columns
        // are searched for its GUID. The item's own row goes last. After an error the remaining
        // statements are skipped and the whole removal is rolled back.
        for (const VXExploreKey& k : removed) {
            for (const char* sql : {"DELETE FROM album_items WHERE item_guid = ? OR album_guid = ?",
                                    "DELETE FROM child_order WHERE item_guid = ? OR parent_guid = ?"}) {
                VXSQLiteStatement s = d->db.prepare(sql);
                s.bind(1, k.value()).bind(2, k.value());
                if (!err) err = s.exec();
            }
            for (const char* sql :
                 {"DELETE FROM metadata WHERE item_guid = ?", "DELETE FROM items WHERE guid = ?"}) {
                VXSQLiteStatement s = d->db.prepare(sql);
                s.bind(1, k.value());
                if (!err) err = s.exec();
            }
        }
        if (!err) err = d->db.commit();
        if (err) {
            d->db.rollback();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    VXExploreServiceChanges records;
    for (const VXExploreKey& k : removed)
        records.append(VXExploreMakeChange(kVXExploreChangeRemoved, k, 0, context));
    // A removed smart album gets a second record of another kind, for listeners that follow the
    // list of smart albums and not single items.
    for (const VXExploreKey& k : removed)
        if (k.itemType() == kVXExploreItemSmartAlbum)
            records.append(VXExploreMakeChange(kVXExploreChangeSmartAlbums, k, 0, context));
    postChanges(records);
    return kVXNoErr;
}

VXResult VXExploreService::isLocal(const QString& guid, bool* local) {
    if (!local) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *local = false;
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_CATALOG_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT nimbrel FROM items WHERE guid = ?");
    s.bind(1, guid);
    if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
    *local = s.int32(0) == 0;
    return kVXNoErr;
}

namespace {

// The statement must select the GUID and the type, in this order, and have as many placeholders as
// there are values. The keys are appended, so callers clear the list first; after an error it may
// hold a part of them.
VXResult listKeys(VXSQLiteDatabase& db, const char* sql, std::initializer_list<QVariant> values,
                  QList<VXExploreKey>* keys) {
    VXSQLiteStatement s = db.prepare(sql);
    int i = 1;
    for (const QVariant& v : values)
        s.bind(i++, v);
    while (s.next())
        keys->append(keyOf(s.text(0), s.int32(1)));
    return s.error();
}

} // namespace

VXResult VXExploreService::photosInFolder(const VXExploreKey& folder, QList<VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    QString guid;
    if (VXResult err = guidForKey(folder, &guid)) return err;
    VX_CATALOG_GUARD();
    // Direct members only, not those of folders below, and no versions, which are type 6. The id
    // after the name keeps the order of equal names the same from call to call.
    return listKeys(d->db,
                    "SELECT guid, type FROM items WHERE parent_guid = ? AND type IN (2, 7) AND deleted = 0 "
                    "ORDER BY name, id",
                    {guid}, keys);
}

VXResult VXExploreService::childFolders(const VXExploreKey& folder, QList<VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    // An invalid key is no mistake here: it asks for the top level, the folders without a parent.
    // These are sorted by path, since their names alone would not tell two roots apart.
    if (!folder.isValid()) {
        VX_CATALOG_GUARD();
        return listKeys(d->db,
                        "SELECT guid, type FROM items WHERE type = 1 AND parent_guid IS NULL AND deleted = 0 "
                        "ORDER BY path",
                        {}, keys);
    }
    QString guid;
    if (VXResult err = guidForKey(folder, &guid)) return err;
    // A virtual folder's children come from memory. Photos among them are left out, as only
    // folders are asked for.
    if (VXExploreFolder* virtualFolder = virtualFolderCopy(guid)) {
        for (const VXExploreKey& child : virtualFolder->getChildren())
            if (child.itemType() == kVXExploreItemFolder) keys->append(child);
        virtualFolder->Release();
        return kVXNoErr;
    }
    VX_CATALOG_GUARD();
    return listKeys(
        d->db,
        "SELECT guid, type FROM items WHERE type = 1 AND parent_guid = ? AND deleted = 0 ORDER BY name",
        {guid}, keys);
}

VXResult VXExploreService::itemsOfType(int32_t type, QList<VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    VX_CATALOG_GUARD();
    return listKeys(d->db,
                    "SELECT guid, type FROM items WHERE type = ? AND deleted = 0 ORDER BY path, name, id",
                    {type}, keys);
}

VXResult VXExploreService::childKeys(const VXExploreKey& folder, QList<VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    QString guid;
    if (VXResult err = guidForKey(folder, &guid)) return err;
    VX_CATALOG_GUARD();
    return listKeys(
        d->db,
        "SELECT guid, type FROM items WHERE parent_guid = ? AND type IN (1, 2, 6, 7) AND deleted = 0 "
        "ORDER BY name, id",
        {guid}, keys);
}

VXResult VXExploreService::readFolderCopy(const VXExploreKey& key, VXExploreFolder** folder) {
    if (!folder) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *folder = nullptr;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(key, 0, &item)) return err;
    if (item && item->type() != kVXExploreItemFolder) {
        item->Release();
        return kVXNoErr;
    }
    *folder = static_cast<VXExploreFolder*>(item);
    return kVXNoErr;
}

VXResult VXExploreService::moveItem(const VXExploreKey& key, const VXQtPath& newPath,
                                    const QString& context) {
    // Changes the catalog's idea of where an item lies; the file or folder on disk is not moved
    // here. The GUID stays, so albums, versions and metadata keep pointing at the item.
    if (!key.isValid() || newPath.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString target = cleanPath(QFileInfo(newPath.toString()).absoluteFilePath());
    QList<VXExploreKey> moved;
    QList<VXExploreKey> newFolders;
    VXExploreServiceChanges records;
    {
        VX_CATALOG_GUARD();
        if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
        QString guid;
        if (VXResult err = guidForKey(key, &guid)) return err;
        VXSQLiteStatement s = d->db.prepare("SELECT type, path FROM items WHERE guid = ?");
        s.bind(1, guid);
        if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
        const int type = s.int32(0);
        const QString oldPath = s.text(1);
        if (oldPath.isEmpty() ||
            !(type == kVXExploreItemFolder || type == kVXExploreItemPhoto || type == kVXExploreItemVideo))
            return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        if (oldPath == target) return kVXNoErr;
        // A target that belongs to another item is refused before anything is written, as two
        // items with one path could not be told apart by a lookup.
        VXSQLiteStatement taken = d->db.prepare("SELECT 1 FROM items WHERE path = ?");
        taken.bind(1, target);
        if (taken.next()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        // "/a/b" cannot go to "/a/b/c". The slash at the end matters: "/a/bc" also starts with
        // "/a/b" but is a neighbour, and moving there is allowed.
        if (type == kVXExploreItemFolder && target.startsWith(oldPath + "/"))
            return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__); // into itself
        if (VXResult err = d->db.begin()) return err;
        VXResult err = kVXNoErr;
        // The new parent folder: catalogued when new (photos), linked when
        // known (folders).
        QString parentGuid;
        const QString parentPath = QFileInfo(target).path();
        if (type == kVXExploreItemFolder) {
            VXSQLiteStatement p = d->db.prepare("SELECT guid FROM items WHERE path = ? AND type = 1");
            p.bind(1, parentPath);
            if (p.next()) parentGuid = p.text(0);
        } else {
            // A photo needs a folder to be shown in, so an unknown one is catalogued and announced
            // as new. A moved folder may stand alone and becomes a root when its new parent is not
            // known.
            bool added = false;
            err = ensureFolder(d->db, parentPath, &parentGuid, &added);
            if (!err && added) newFolders.append(keyOf(parentGuid, kVXExploreItemFolder));
        }
        if (!err) {
            VXSQLiteStatement u = d->db.prepare(
                "UPDATE items SET path = ?, name = ?, parent_guid = ?, date_modified = ? WHERE guid = ?");
            u.bind(1, target).bind(2, QFileInfo(target).fileName());
            u.bind(3, parentGuid.isEmpty() ? QVariant() : QVariant(parentGuid));
            u.bind(4, VXExploreStore::dateText(QDateTime::currentDateTimeUtc())).bind(5, guid);
            err = u.exec();
        }
        if (!err && type == kVXExploreItemFolder) {
            // Everything below keeps its place under the folder's new path.
            VXSQLiteStatement below =
                d->db.prepare("SELECT guid, type FROM items WHERE path > ? AND path < ?");
            // Collected before the UPDATE below, which changes the very paths by which these items
            // are found. The range from "/a/b/" to "/a/b0" holds what lies below "/a/b", as '0'
            // follows '/' in the character order.
            below.bind(1, oldPath + "/").bind(2, oldPath + "0");
            while (below.next())
                moved.append(keyOf(below.text(0), below.int32(1)));
            VXSQLiteStatement u =
                d->db.prepare("UPDATE items SET path = ? || substr(path, ?) WHERE path > ? AND path < ?");
            // With the old path "/a/b", 4 characters, and the target "/x", the file "/a/b/c.jpg"
            // keeps its text from place 5, "/c.jpg", and becomes "/x/c.jpg". The parents of these
            // items stay right by themselves, since they are held by GUID.
            u.bind(1, target).bind(2, int(oldPath.size()) + 1).bind(3, oldPath + "/").bind(4, oldPath + "0");
            if (!err) err = below.error();
            if (!err) err = u.exec();
        }
        if (!err) err = d->db.commit();
        if (err) {
            d->db.rollback();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
        // The item itself moved (and took a new name when its file name
        // changed); what lies below a folder only changed its path.
        const bool renamed = QFileInfo(oldPath).fileName() != QFileInfo(target).fileName();
        VXExploreServiceChange self =
            VXExploreMakeChange(kVXExploreChangeUpdated, keyOf(guid, type),
                                kVXExploreFlagLocation | (renamed ? kVXExploreFlagName : 0u), context);
        self.fieldMask = kVXExploreWriteLocation | (renamed ? kVXExploreWriteName : 0u);
        self.parent = parentGuid.isEmpty() ? VXExploreKey() : keyOf(parentGuid, kVXExploreItemFolder);
        // A folder made for the move comes first, then the item, then what lies below it, so a
        // listener knows the new folder before it hears that something went there.
        records = addedChanges(d->db, newFolders, context);
        records.append(self);
        for (const VXExploreKey& k : moved) {
            VXExploreServiceChange below =
                VXExploreMakeChange(kVXExploreChangeUpdated, k, kVXExploreFlagLocation, context);
            below.fieldMask = kVXExploreWriteLocation;
            records.append(below);
        }
    }
    d->notifier.post(records);
    return kVXNoErr;
}

VXResult VXExploreService::missingFolders(QList<VXExploreKey>* folders) {
    if (!folders) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    folders->clear();
    VX_CATALOG_GUARD();
    VXSQLiteStatement s = d->db.prepare(
        // A catalogued folder is a root of its own even where browsing
        // discovered the folder above it.
        "SELECT guid, path FROM items WHERE type = 1 AND (parent_guid IS NULL OR catalog_root <> 0) "
        "AND deleted = 0 ORDER BY path");
    // The disk is asked only about roots and catalogued folders. A plain folder below a missing
    // root is not listed by itself.
    while (s.next())
        if (!QFileInfo(s.text(1)).isDir()) folders->append(keyOf(s.text(0), kVXExploreItemFolder));
    return s.error();
}

VXResult VXExploreService::findPhotos(const QString& nameContains, QList<VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    VX_CATALOG_GUARD();
    // The text is a value, never SQL: LIKE's own wildcards in it are escaped.
    const QString pattern = VXSQLiteLikeEscaped(nameContains);
    // LIKE ignores case for the ASCII letters only, so "img" finds "IMG_1" while accented letters
    // have to match exactly. An empty text becomes "%%" and lists all photos, videos and versions.
    return listKeys(d->db,
                    "SELECT guid, type FROM items WHERE type IN (2, 6, 7) AND deleted = 0 "
                    "AND name LIKE ? ESCAPE '\\' ORDER BY name, id",
                    {"%" + pattern + "%"}, keys);
}

int32_t VXExploreService::photoCount() const {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    // An unusable catalog counts as empty, since the return type leaves no room for an error.
    if (!d->usable()) return 0;
    VXSQLiteStatement s = d->db.prepare("SELECT COUNT(*) FROM items WHERE type IN (2, 7) AND deleted = 0");
    return s.next() ? s.int32(0) : 0;
}

// ---------------------------------------------------------------- versions

VXResult VXExploreService::createVersion(const VXExploreKey& photo, const QString& name,
                                         VXExploreKey* version) {
    if (version) *version = VXExploreKey();
    if (!photo.isValid() || name.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = readCopy(photo, 0, &item)) return err;
    if (!item || !isPhotoAnalog(item->key())) {
        if (item) item->Release();
        return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    }
    // A version of a version refers to the same source photo, so versions stay one level deep and
    // versionsOfPhoto finds them all with a single comparison.
    const QString original = item->type() == kVXExploreItemVersion
                                 ? static_cast<VXExploreVersion*>(item)->original()
                                 : item->guid();
    auto* v = static_cast<VXExploreVersion*>(VXExploreBaseItem::create(kVXExploreItemVersion));
    v->setOriginal(original);
    v->setName(name);
    v->setParentGuid(item->parentGuid());
    v->setDates(item->dateCreated(), item->fileModified(), item->fileModified());
    if (item->hasMetadata()) v->setMetadata(item->metadata());
    item->Release();
    // A fresh object is not stored yet, so update inserts it whole, with its metadata, and posts
    // the record for it. The key is handed out only when that worked.
    const VXResult err = update(v, kVXExploreWriteAll, QStringLiteral("createVersion"));
    if (!err && version) *version = v->key();
    v->Release();
    return err;
}

VXResult VXExploreService::versionsOfPhoto(const VXExploreKey& photo, QList<VXExploreKey>* versions) {
    if (!versions) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    versions->clear();
    QString guid;
    if (VXResult err = guidForKey(photo, &guid)) return err;
    VX_CATALOG_GUARD();
    return listKeys(d->db,
                    "SELECT guid, type FROM items WHERE original_guid = ? AND type = 6 AND deleted = 0 "
                    "ORDER BY name, id",
                    {guid}, versions);
}

// ---------------------------------------------------------------- albums

VXResult VXExploreService::createAlbum(const QString& name, const VXExploreKey& parent,
                                       const QList<VXExploreKey>& items, VXExploreKey* album) {
    if (album) *album = VXExploreKey();
    if (name.trimmed().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    QString parentGuid;
    // The parent must be an album that exists; a folder is refused. An invalid key means the top
    // level, and the new album then has an empty parent.
    if (parent.isValid()) {
        VXExploreBaseItem* p = nullptr;
        if (VXResult err = readCopy(parent, 0, &p)) return err;
        const bool ok = p && isAlbumType(p->type());
        if (p) {
            parentGuid = p->guid();
            p->Release();
        }
        if (!ok) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    }
    auto* a = static_cast<VXExploreAlbum*>(VXExploreBaseItem::create(kVXExploreItemStaticAlbum));
    a->setName(name);
    a->setParentGuid(parentGuid);
    QList<VXExploreKey> members;
    // Each key is turned into a GUID and back, so the list holds catalog keys with their real type
    // whatever kind of key came in. One item that is unknown ends the whole call, and no album is
    // made. Repeats are dropped and the first place counts.
    for (const VXExploreKey& k : items) {
        QString g;
        if (VXResult err = guidForKey(k, &g)) {
            a->Release();
            return err;
        }
        VXExploreKey ck;
        if (VXResult err = keyForGuid(g, &ck)) {
            a->Release();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
        if (!members.contains(ck)) members.append(ck);
    }
    a->setItems(members);
    const VXResult err = update(a, kVXExploreWriteAll, QStringLiteral("createAlbum"));
    if (!err && album) *album = a->key();
    a->Release();
    return err;
}

VXResult VXExploreService::albums(QList<VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    VX_CATALOG_GUARD();
    return listKeys(d->db,
                    "SELECT guid, type FROM items WHERE type IN (3, 5) AND deleted = 0 ORDER BY name, id", {},
                    keys);
}

VXResult VXExploreService::albumForName(const QString& name, VXExploreKey* album) {
    if (!album) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *album = VXExploreKey();
    if (name.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_CATALOG_GUARD();
    // Names need not be unique. Among several albums of the same name the one with the lowest id
    // is returned, and the comparison is exact, including case.
    VXSQLiteStatement s = d->db.prepare(
        "SELECT guid, type FROM items WHERE type IN (3, 5) AND deleted = 0 AND name = ? ORDER BY id");
    s.bind(1, name);
    if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
    *album = keyOf(s.text(0), s.int32(1));
    return kVXNoErr;
}

namespace {

// Narrows readCopy for album work: success here means an album that is not null, while readCopy
// itself answers an unknown GUID with success and null. The caller has to release the album.
VXResult readAlbum(VXExploreService* service, const VXExploreKey& key, VXExploreAlbum** album) {
    *album = nullptr;
    VXExploreBaseItem* item = nullptr;
    if (VXResult err = service->readCopy(key, 0, &item)) return err;
    if (!item) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    if (!isAlbumType(item->type())) {
        item->Release();
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    }
    *album = static_cast<VXExploreAlbum*>(item);
    return kVXNoErr;
}

} // namespace

VXResult VXExploreService::addItemsToAlbum(const VXExploreKey& album, const QList<VXExploreKey>& items) {
    // Held from the read to the write. The album is stored as a whole list, so an entry added by
    // another thread between the two would be overwritten.
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    VXExploreAlbum* a = nullptr;
    if (VXResult err = readAlbum(this, album, &a)) return err;
    VXResult err = kVXNoErr;
    for (const VXExploreKey& k : items) {
        QString g;
        VXExploreKey ck;
        if (!err) err = guidForKey(k, &g);
        if (!err) err = keyForGuid(g, &ck);
        if (!err) a->addItem(ck);
    }
    // One item that cannot be resolved leaves err set, and then nothing is written, not even the
    // items before it.
    if (!err) err = update(a, kVXExploreWriteAlbum, QStringLiteral("addItemsToAlbum"));
    a->Release();
    return err;
}

VXResult VXExploreService::removeItemsFromAlbum(const VXExploreKey& album, const QList<VXExploreKey>& items) {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    VXExploreAlbum* a = nullptr;
    if (VXResult err = readAlbum(this, album, &a)) return err;
    for (const VXExploreKey& k : items)
        a->removeItem(k, k.value());
    const VXResult err = update(a, kVXExploreWriteAlbum, QStringLiteral("removeItemsFromAlbum"));
    a->Release();
    return err;
}

VXResult VXExploreService::albumItems(const VXExploreKey& album, QList<VXExploreKey>* items) {
    if (!items) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    items->clear();
    VXExploreAlbum* a = nullptr;
    if (VXResult err = readAlbum(this, album, &a)) return err;
    *items = a->items();
    a->Release();
    return kVXNoErr;
}

VXResult VXExploreService::getExploreItemAndDescendants(const VXQtPath& path,
                                                        QList<VXExploreBaseItem*>* items) {
    if (!items) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    items->clear();
    if (path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_CATALOG_GUARD();
    QString guid;
    {
        VXSQLiteStatement s = d->db.prepare("SELECT guid FROM items WHERE path = ?");
        s.bind(1, cleanPath(path.toString()));
        if (!s.next()) return s.error() ? s.error() : kVXErrNotFound;
        guid = s.text(0);
    }
    QList<VXExploreKey> keys;
    if (VXResult err = gatherWithDescendants(d->db, guid, &keys)) return err;
    // Parents come before what they hold, in the order of the gathering. The caller has to release
    // each copy. After an error those read so far are released here and the list comes back empty.
    for (const VXExploreKey& k : keys) {
        VXExploreBaseItem* item = nullptr;
        if (VXResult err = VXExploreReadItem(d->db, k.value(), &item)) {
            for (VXExploreBaseItem* read : *items)
                read->Release();
            items->clear();
            return err;
        }
        if (item) items->append(item);
    }
    return kVXNoErr;
}

VXResult VXExploreService::restoreItem(VXExploreBaseItem* item, const QString& context) {
    if (!item) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (item->guid().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        VX_CATALOG_GUARD();
        // Either clash refuses the item: its GUID is in the catalog again, or its path belongs to
        // another item by now. An item without a path binds NULL, which equals nothing, so only
        // its GUID counts.
        VXSQLiteStatement s =
            d->db.prepare("SELECT 1 FROM items WHERE guid = ? OR (path IS NOT NULL AND path = ?)");
        s.bind(1, item->guid());
        s.bind(2, item->path().isEmpty() ? QVariant() : QVariant(cleanPath(item->path().toString())));
        if (s.next()) return kVXErrBadArgument;
        if (s.error()) return VXLogEvent(s.error(), __FILE__, __LINE__);
    }
    // Makes update take its INSERT branch for a copy that was read from a row which is gone since.
    // After a failure the flag is put back, so the copy is left as it came in.
    item->mStored = false;
    item->setDeleted(false);
    const VXResult err = update(item, kVXExploreWriteAll, context);
    if (err) item->mStored = true;
    return err;
}

VXResult VXExploreService::albumMembership(const VXExploreKey& item,
                                           QList<QPair<VXExploreKey, int32_t>>* albums) {
    if (!albums) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    albums->clear();
    QString guid;
    if (VXResult err = guidForKey(item, &guid)) return err;
    // A virtual smart album is in no table, so its holder is worked out from its parent in memory.
    // The parent counts only when it is an album too.
    if (VXExploreSmartAlbum* virtualAlbum = virtualSmartAlbumCopy(guid)) {
        const QString parent = virtualAlbum->parentGuid();
        virtualAlbum->Release();
        VXExploreKey parentKey;
        if (!parent.isEmpty() && keyForGuid(parent, &parentKey) == kVXNoErr &&
            isAlbumType(parentKey.itemType()))
            albums->append({parentKey, 0});
        return kVXNoErr;
    }
    VX_CATALOG_GUARD();
    // An album is held by the album it is nested in, never by member rows.
    VXSQLiteStatement nested = d->db.prepare(
        "SELECT i.type, p.guid, p.type FROM items i LEFT JOIN items p ON p.guid = i.parent_guid "
        "WHERE i.guid = ?");
    nested.bind(1, guid);
    // Types 3 and 5 are the albums. One inside another is reported with place 0, because nested
    // albums have no position among the member rows; one at the top level gives an empty list.
    if (nested.next() && (nested.int32(0) == 3 || nested.int32(0) == 5)) {
        if (!nested.isNull(1) && (nested.int32(2) == 3 || nested.int32(2) == 5))
            albums->append({keyOf(nested.text(1), nested.int32(2)), 0});
        return nested.error();
    }
    if (VXResult err = nested.error()) return err;
    // The place is counted and not taken from position, since the positions may have gaps: in an
    // album with 0, 2 and 3 the item at 3 has two before it and is reported at place 2.
    VXSQLiteStatement s = d->db.prepare(
        "SELECT a.album_guid, i.type, "
        "(SELECT COUNT(*) FROM album_items b WHERE b.album_guid = a.album_guid AND b.position < a.position) "
        "FROM album_items a JOIN items i ON i.guid = a.album_guid WHERE a.item_guid = ? ORDER BY i.name, "
        "i.id");
    s.bind(1, guid);
    while (s.next())
        albums->append({keyOf(s.text(0), s.int32(1)), s.int32(2)});
    return s.error();
}

VXResult VXExploreService::insertIntoAlbum(const VXExploreKey& album, const VXExploreKey& item,
                                           int32_t position) {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    VXExploreAlbum* a = nullptr;
    if (VXResult err = readAlbum(this, album, &a)) return err;
    QString g;
    VXExploreKey member;
    VXResult err = guidForKey(item, &g);
    if (!err) err = keyForGuid(g, &member);
    // An album goes inside another album as its child: albums hold albums
    // by their parent, never as member rows.
    if (!err && (member.itemType() == 3 || member.itemType() == 5)) {
        // The copy is released first because moveAlbum reads the album on its own. The wanted
        // position has no meaning for a nested album and is dropped.
        a->Release();
        return moveAlbum(member, album);
    }
    QList<VXExploreKey> members = a->items();
    bool present = false;
    for (const VXExploreKey& k : members)
        present = present || k.value() == g;
    if (!err && !present) {
        // qBound keeps the place inside the list: among 3 members -1 becomes 0, and 99 becomes 3,
        // the end. An item that is already a member stays where it is and the call succeeds
        // without a write.
        members.insert(qBound(0, position, int(members.size())), member);
        a->setItems(members);
        err = update(a, kVXExploreWriteAlbum, QStringLiteral("insertIntoAlbum"));
    }
    a->Release();
    return err;
}

VXResult VXExploreService::moveAlbum(const VXExploreKey& album, const VXExploreKey& parent) {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    VXExploreAlbum* a = nullptr;
    if (VXResult err = readAlbum(this, album, &a)) return err;
    QString parentGuid;
    // An invalid parent key moves the album to the top level.
    if (parent.isValid()) {
        VXExploreAlbum* p = nullptr;
        if (VXResult err = readAlbum(this, parent, &p)) {
            a->Release();
            return err;
        }
        parentGuid = p->guid();
        p->Release();
        // Walk up from the new parent: meeting the album itself would make a
        // cycle.
        QString walk = parentGuid;
        // With B inside A, moving A into B starts the walk at B and then meets A, so it is
        // refused. The limit of 10000 steps ends the walk when the stored parents already form a
        // circle that A is not part of.
        for (int guard = 0; !walk.isEmpty() && guard < 10000; ++guard) {
            if (walk == a->guid()) {
                a->Release();
                return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
            }
            VXSQLiteStatement s = d->db.prepare("SELECT parent_guid FROM items WHERE guid = ?");
            s.bind(1, walk);
            walk = s.next() ? s.text(0) : QString();
        }
    }
    a->setParentGuid(parentGuid);
    const VXResult err = update(a, kVXExploreWriteLocation, QStringLiteral("moveAlbum"));
    a->Release();
    return err;
}

// ---------------------------------------------------------------- metadata files

VXResult VXExploreService::fastForwardMetafiles(const VXQtPath& metafile, const QDateTime& modified) {
    if (metafile.isEmpty() || !modified.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_CATALOG_GUARD();
    if (d->readOnly) return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    // One row for each metadata file with the time of the state last taken in; a second call for
    // the same path replaces it.
    VXSQLiteStatement s = d->db.prepare("INSERT OR REPLACE INTO metafiles(path, modified) VALUES(?, ?)");
    s.bind(1, cleanPath(metafile.toString())).bind(2, VXExploreStore::dateText(modified));
    if (VXResult err = s.exec()) return err;
    return kVXNoErr;
}

namespace {

// The file of a photo item (a version's is its source photo's).
VXResult photoFile(VXExploreService* service, const VXExploreKey& key, VXExploreBaseItem** item,
                   VXQtPath* file) {
    *item = nullptr;
    // On success the caller owns the item and has to release it. On each error it is released here
    // and set to null, so callers can simply return.
    if (VXResult err = service->readCopy(key, 0, item)) return err;
    if (!*item || !service->isPhotoAnalog((*item)->key())) {
        if (*item) (*item)->Release();
        *item = nullptr;
        return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    }
    if (VXResult err = service->pathForKey((*item)->key(), file)) {
        (*item)->Release();
        *item = nullptr;
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

} // namespace

VXResult VXExploreService::updateFromSidecar(const VXExploreKey& key, int32_t metafileType) {
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (metafileType != kVXMetafileVarnelX && metafileType != kVXMetafileXMP)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreBaseItem* item = nullptr;
    VXQtPath file;
    if (VXResult err = photoFile(this, key, &item, &file)) return err;
    const QString ext = metafileType == kVXMetafileXMP ? QStringLiteral("xmp") : QStringLiteral("varnelx");
    const QString sidecar = file.pathOnly().toString() + "/" + file.baseName() + "." + ext;
    // A photo without such a sidecar is an everyday case, so the error goes back without a line in
    // the log.
    if (!QFileInfo(sidecar).isFile()) {
        item->Release();
        return kVXErrFileOpen;
    }
    // The image-format layer reads "<image>.xmp"; a sidecar of another
    // extension is read through a copy under that name in a private folder.
    QTemporaryDir scratch;
    std::string imagePath = file.toString().toStdString();
    if (metafileType != kVXMetafileXMP) {
        // The folder and the copy in it vanish with the QTemporaryDir when the method returns, so
        // the read must be finished by then.
        if (!scratch.isValid() || !QFile::copy(sidecar, scratch.path() + "/sidecar.xmp")) {
            item->Release();
            return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
        }
        imagePath = (scratch.path() + "/sidecar.jpg").toStdString();
    }
    VXExploreMetadata fromSidecar;
    VXResult err = VXExploreMetadataReadSidecar(imagePath, &fromSidecar);
    if (err) {
        item->Release();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    // Copied under the item's lock, and the item is released before the write. storeFileRead reads
    // a new copy and needs this record to see what has changed since.
    VXExploreMetadata base;
    {
        VXExploreItemLocker lock(item);
        base = item->metadata();
    }
    const VXExploreKey photo = item->key();
    item->Release();
    VXExploreMetadata m = base;
    VXExploreMetadataMergeSidecar(fromSidecar, &m);
    bool changed = false;
    err = storeFileRead(photo, base, m, QStringLiteral("updateFromSidecar"), &changed);
    if (!err && changed) postMetadataReread(photo, QStringLiteral("updateFromSidecar"));
    // The sidecar's time is noted even when it brought no change, since its content has been taken
    // in all the same. After an error it is not noted.
    if (!err) err = fastForwardMetafiles(VXQtPath(sidecar), QFileInfo(sidecar).lastModified());
    return err;
}

VXResult VXExploreService::storeFileRead(const VXExploreKey& key, const VXExploreMetadataProperties& base,
                                         const VXExploreMetadataProperties& read, const QString& context,
                                         bool* changed) {
    // Three records take part: base is what the catalog held before the file was read, read is
    // that record with the file's values in it, and the third is what the catalog holds now.
    // Merging all three keeps an edit that was made during the read.
    if (changed) *changed = false;
    if (VXResult err = injectedFault("storeFileRead", key.value())) return err;
    // The record the read started from may be gone by now: the user can
    // rate, turn or tag the photo while its file is read. Reading the record
    // again and writing it in one transaction, under the catalog's lock,
    // leaves no moment for another write between the two.
    WriteBatch batch(this);
    VXExploreBaseItem* item = nullptr;
    // Leaving early here closes the batch through its destructor; nothing was written into it by
    // then.
    if (VXResult err = readCopy(key, kVXExploreReadWithoutChildren, &item)) return err;
    if (!item) return kVXErrNotFound;
    VXResult err = kVXNoErr;
    {
        VXExploreItemLocker lock(item);
        item->setMetadata(VXExploreMetadataMergeFileRead(base, read, item->metadata()));
        // When the merge gives what is stored already, neither a write nor a message follows.
        // changed stays false, and the callers use that to decide whether to post.
        if (item->isChanged()) {
            err = update(item, kVXExploreWriteProperties, context);
            if (!err && changed) *changed = true;
        }
    }
    item->Release();
    // The commit runs in any case, because it also releases the lock, and its own error only
    // counts when there was none before.
    if (VXResult done = batch.commit(); !err) err = done;
    return err;
}

VXResult VXExploreService::readMetadataFromFile(const VXExploreKey& key) {
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreBaseItem* item = nullptr;
    VXQtPath file;
    if (VXResult err = photoFile(this, key, &item, &file)) return err;
    if (!QFileInfo(file.toString()).isFile()) {
        item->Release();
        return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    }
    // Taken before the file is read, which may be slow. This is the record that storeFileRead
    // later compares with the one in the catalog.
    VXExploreMetadataProperties base;
    {
        VXExploreItemLocker lock(item);
        base = item->metadata();
    }
    const VXExploreKey photo = item->key();
    item->Release();
    VXExploreMetadataProperties m;
    // A file that gives nothing leaves the record as it is: values already known are not replaced
    // by emptiness.
    if (!readFileMetadata(file.toString(), &m)) return kVXNoErr;
    // The ICC name comes from decoding the pixels, not from the metadata
    // blocks; pixel size too when the blocks do not say it.
    m.colorProfile = base.colorProfile;
    if (!m.width || !m.height) {
        m.width = base.width;
        m.height = base.height;
    }
    bool changed = false;
    // Storing and telling are two steps: the message goes out only when the record really differs,
    // so reading an unchanged file again makes no listener reload.
    const VXResult err = storeFileRead(photo, base, m, QStringLiteral("readMetadataFromFile"), &changed);
    if (!err && changed) postMetadataReread(photo, QStringLiteral("readMetadataFromFile"));
    return err;
}

VXResult VXExploreService::extractFileMetadata(const VXExploreKey& key,
                                               VXExploreMetadataProperties* metadata) {
    if (!metadata) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreBaseItem* item = nullptr;
    VXQtPath file;
    if (VXResult err = photoFile(this, key, &item, &file)) return err;
    VXExploreMetadataProperties before;
    {
        QMutexLocker lock(item->itemLock());
        before = item->metadata();
    }
    item->Release();
    VXExploreMetadataProperties m;
    // Unlike readFileMetadata, this read fails on a block that does not parse, and *metadata is
    // then left untouched.
    if (VXResult err = extractFileMetadata(file, &m)) return err;
    // As readMetadataFromFile stores it: the ICC name comes from decoding
    // the pixels, and so does the size when the blocks do not say it.
    m.colorProfile = before.colorProfile;
    if (!m.width || !m.height) {
        m.width = before.width;
        m.height = before.height;
    }
    VXExploreMetadataLimitKeywords(&m, file.toString().toStdString());
    *metadata = m;
    return kVXNoErr;
}

VXResult VXExploreService::extractFileMetadata(const VXQtPath& file, VXExploreMetadataProperties* metadata) {
    if (!metadata) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // The blocks inside the file; a raw photo's XMP sidecar goes over them,
    // since editors write a raw photo's metadata there and never into the
    // raw file. Other photos' sidecars are left out: this catalog writes
    // them from its own values, which are not the file's.
    if (!QFileInfo(file.toString()).isFile()) return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    // A block that does not parse is no empty block: the catalog's values
    // must not be replaced by nothing.
    VXMetaDataOwner read;
    // An unreadable metadata block keeps its own error, so the caller can tell it from a file that
    // could not be opened; all other errors become kVXErrFileOpen.
    if (VXResult err = VXMetaDataReadFromFile(file.toString().toStdString(), read.out()))
        return VXLogEvent(err == kVXErrMetadata ? err : kVXErrFileOpen, __FILE__, __LINE__);
    VXExploreMetadataProperties m;
    if (!VXMetaDataIsEmpty(read) && VXExploreMetadataFromVXMetaData(read, &m) != kVXNoErr)
        return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    if (file.isRawPhoto() && QFileInfo::exists(QString::fromStdString(
                                 VXMetaDataSidecarPathForImage(file.toString().toStdString())))) {
        VXExploreMetadataProperties sidecar;
        if (VXResult err = VXExploreMetadataReadSidecar(file.toString().toStdString(), &sidecar))
            return VXLogEvent(err, __FILE__, __LINE__);
        VXExploreMetadataMergeSidecar(sidecar, &m);
    }
    VXExploreMetadataLimitKeywords(&m, file.toString().toStdString());
    *metadata = m;
    return kVXNoErr;
}

VXResult VXExploreService::fillMissingMetadata(const VXExploreKey& key) {
    if (!key.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreBaseItem* item = nullptr;
    VXQtPath file;
    if (VXResult err = photoFile(this, key, &item, &file)) return err;
    const bool has = item->hasMetadata();
    const QString guid = item->guid();
    item->Release();
    // An existing record ends the call, so the file is not opened for nothing and the user's
    // values are not at risk.
    if (has) return kVXNoErr;
    if (!QFileInfo(file.toString()).isFile()) return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    QStringList written;
    if (VXResult err = fillNewPhotoMetadata({{guid, file.toString()}}, &written)) return err;
    // The list stays empty when the file gave nothing or when somebody else stored a record
    // meanwhile. In both cases there is nothing new to tell.
    if (!written.isEmpty()) postMetadataReread(key, QString::fromLatin1(kVXExploreContextFirstRead));
    return kVXNoErr;
}

VXResult VXExploreService::metadataFiles(const VXExploreKey& photo, QList<VXQtPath>* files) {
    if (!files) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    files->clear();
    if (!photo.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreBaseItem* item = nullptr;
    VXQtPath file;
    if (VXResult err = photoFile(this, photo, &item, &file)) return err;
    item->Release();
    const QStringList exts =
        d->params.value(VXExploreParams::kMetadataFileExtensions, QStringList{"xmp", "varnel", "varnelx"})
            .toStringList();
    const QString base = file.baseName();
    const QDir folder(file.pathOnly().toString());
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    // Sorted by name, so the result does not depend on the order in which the file system lists
    // the folder.
    names.sort();
    for (const QString& name : names) {
        const QFileInfo info(folder.filePath(name));
        if (!exts.contains(info.suffix(), Qt::CaseInsensitive)) continue;
        // For a photo with the base name "IMG_1" the files "IMG_1.xmp" and "IMG_1-version2.xmp"
        // belong to it, while "IMG_10.xmp" does not: the stem must be equal or go on with
        // "-version".
        const QString stem = info.completeBaseName();
        if (stem == base || stem.startsWith(base + QStringLiteral("-version")))
            files->append(VXQtPath(info.absoluteFilePath()));
    }
    return kVXNoErr;
}

VXResult VXExploreService::copyMetadataToVersion(const VXExploreKey& photo, const VXExploreKey& version) {
    if (!photo.isValid() || !version.isValid()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXExploreBaseItem* source = nullptr;
    if (VXResult err = readCopy(photo, 0, &source)) return err;
    if (!source) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    VXExploreBaseItem* target = nullptr;
    VXResult err = readCopy(version, 0, &target);
    if (!err && !target) err = VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    if (!err && target->type() != kVXExploreItemVersion)
        err = VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A source without metadata changes nothing, so the version keeps what it has. Equal metadata
    // is not written again either, as the version then does not count as changed.
    if (!err && source->hasMetadata()) {
        target->setMetadata(source->metadata());
        if (target->isChanged())
            err = update(target, kVXExploreWriteProperties, QStringLiteral("copyMetadataToVersion"));
    }
    if (target) target->Release();
    source->Release();
    return err;
}

VXResult VXExploreService::cameraBodies(QList<QPair<QString, QString>>* bodies) {
    if (!bodies) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    bodies->clear();
    VX_CATALOG_GUARD();
    // The serial number lives in the photo's details record; a damaged
    // record counts as "no serial" rather than failing the whole list.
    VXSQLiteStatement s = d->db.prepare(
        "SELECT DISTINCT trim(m.model), trim(CASE WHEN json_valid(m.details) "
        "THEN COALESCE(json_extract(m.details, '$.cameraSN'), '') ELSE '' END) "
        "FROM metadata m JOIN items i ON i.guid = m.item_guid "
        "WHERE i.deleted = 0 AND i.type IN (2, 6) AND m.model IS NOT NULL AND trim(m.model) != '' "
        "ORDER BY 1, 2");
    QSet<QPair<QString, QString>> seen;
    while (s.next()) {
        const QPair<QString, QString> body(s.text(0), s.text(1));
        if (seen.contains(body)) continue;
        seen.insert(body);
        bodies->append(body);
    }
    // After an error in the middle of the rows the list is emptied, so a caller never takes a part
    // of the bodies for all of them.
    if (VXResult err = s.error()) {
        bodies->clear();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

VXResult VXExploreService::metadataTexts(MetadataTextField field, QStringList* texts) {
    if (!texts) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    texts->clear();
    // The SQL is put together only from the constants in this switch; a field outside of it is
    // refused before a statement is built.
    const char* column = nullptr;
    switch (field) {
    case kTextAuthors:
        column = "(SELECT group_concat(a.value, char(10)) FROM json_each(CASE WHEN json_valid(m.details) "
                 "THEN m.details ELSE '{}' END, '$.artists') a)";
        break;
    case kTextCameras:
        column = "m.model";
        break;
    case kTextLenses:
        column = "m.lens_model";
        break;
    case kTextKeywords:
        // The photo's keywords as the keyword list knows them (its paths,
        // and its flat keywords that are no level of one), not the single
        // levels its flat list holds: the flat list, a tab, the paths.
        column = "coalesce(m.keywords, '') || char(9) || coalesce((SELECT group_concat(h.value, char(10)) "
                 "FROM json_each(CASE WHEN json_valid(m.details) THEN m.details ELSE '{}' END, "
                 "'$.hierarchicalKeywords') h), '')";
        break;
    default:
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    }
    VX_CATALOG_GUARD();
    // Authors and keywords come as lists joined by new lines; cameras and
    // lenses hold no new line, so one split serves all four.
    const std::string sql = std::string("SELECT DISTINCT ") + column +
                            " FROM metadata m JOIN items i ON i.guid = m.item_guid WHERE i.deleted = 0 AND "
                            "i.type IN (2, 6)";
    VXSQLiteStatement s = d->db.prepare(sql.c_str());
    // DISTINCT compares whole joined texts, so the single parts still repeat. A photo with "cat"
    // and "dog" and another with only "dog" are two different rows, and this set keeps the second
    // "dog" out.
    QSet<QString> seen;
    while (s.next()) {
        QString text = s.text(0);
        if (field == kTextKeywords) {
            // The tab is there in each row, since both sides are wrapped in coalesce. What stands
            // before it is the flat list, what comes after it the paths; either may be empty.
            const int tab = int(text.indexOf(QLatin1Char('\t')));
            const auto lines = [](const QString& t) {
                return t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            };
            text = VXExploreHierarchicalKeywordsModel::photoKeywords(lines(text.left(tab)),
                                                                     lines(text.mid(tab + 1)))
                       .join(QLatin1Char('\n'));
        }
        for (const QString& part : text.split(QLatin1Char('\n'))) {
            const QString t = part.trimmed();
            if (t.isEmpty() || seen.contains(t)) continue;
            seen.insert(t);
            texts->append(t);
        }
    }
    if (VXResult err = s.error()) {
        texts->clear();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

VXResult VXExploreService::keywordList(QStringList* keywords) {
    if (!keywords) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    QStringList texts;
    keywords->clear();
    if (VXResult err = metadataTexts(kTextKeywords, &texts)) return err;
    QSet<QString> seen;
    for (const QString& keyword : std::as_const(texts)) {
        // "Dog" and "dog" count as one keyword here, and the spelling met first is kept.
        // metadataTexts itself tells them apart.
        const QString folded = keyword.toCaseFolded();
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        keywords->append(keyword);
    }
    std::sort(keywords->begin(), keywords->end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return kVXNoErr;
}

QStringList VXExploreService::normalizeKeywordsToMKL(const QStringList& keywords) const {
    QStringList paths;
    // Without a list the keywords only lose their spaces and repeats.
    if (masterKeywords(&paths) != kVXNoErr) paths.clear();
    const VXExploreHierarchicalKeywordsModel list(const_cast<VXExploreService*>(this), paths);
    QStringList out;
    QSet<QString> seen;
    for (const QString& k : keywords) {
        const QString t = k.trimmed();
        // Blank keywords are dropped, and a repeat is recognized without regard to case; the first
        // one keeps its place in the result.
        if (t.isEmpty() || seen.contains(t.toCaseFolded())) continue;
        seen.insert(t.toCaseFolded());
        QString form;
        // The list's form is taken only when it knows the keyword and spells it differently. A
        // keyword that begins with a bar is passed on as it was typed.
        if (list.normalizeKeywordToMKL(t, &form) && form.compare(t, Qt::CaseSensitive) != 0 &&
            !t.startsWith(QChar('|'))) {
            // A bar typed at the end is put back, as the form from the list comes without the
            // user's one.
            if (t.endsWith(QChar('|'))) form += QChar('|');
            out.append(form);
        } else {
            out.append(t);
        }
    }
    return out;
}

VXResult VXExploreService::masterKeywords(QStringList* paths) const {
    if (!paths) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    paths->clear();
    VX_CATALOG_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT path FROM keyword_list");
    while (s.next())
        paths->append(s.text(0));
    if (VXResult err = s.error()) {
        paths->clear();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

VXResult VXExploreService::addKeyword(const QString& path, bool notify) {
    const QString c = VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(path);
    if (c.isEmpty()) return kVXErrBadArgument;
    bool added = false;
    {
        VX_CATALOG_GUARD();
        VXSQLiteStatement s = d->db.prepare("INSERT OR IGNORE INTO keyword_list(path) VALUES(?)");
        s.bind(1, c);
        if (VXResult err = s.exec()) return VXLogEvent(err, __FILE__, __LINE__);
        // Tells whether the INSERT added a row or ignored a known path. It has to be asked under
        // the same lock, before another write changes the count. Only a new keyword is announced.
        added = d->db.changes() > 0;
    }
    if (notify && added)
        postChanges(
            {VXExploreMakeChange(kVXExploreChangeKeyword, VXExploreKey(), kVXExploreFlagKeywordCreated, c)});
    return kVXNoErr;
}

VXResult VXExploreService::photosWithKeywords(const QStringList& paths, QList<VXExploreKey>* keys) {
    if (!keys) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    keys->clear();
    VX_CATALOG_GUARD();
    // instr and substr compare exactly: user text is no pattern.
    VXSQLiteStatement s = d->db.prepare(
        "SELECT i.guid, i.type FROM items i JOIN metadata m ON m.item_guid = i.guid "
        "WHERE i.deleted = 0 AND i.type IN (2, 6, 7) AND ("
        " EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(m.details) THEN m.details ELSE '{}' END, "
        "  '$.hierarchicalKeywords') h WHERE rtrim(h.value, '|') = ?1 OR "
        "  substr(h.value, 1, length(?1) + 1) = ?1 || '|') OR "
        " instr(char(10) || coalesce(m.keywords, '') || char(10), char(10) || ?1 || char(10)) > 0 OR "
        " instr(char(10) || coalesce(m.keywords, ''), char(10) || ?1 || '|') > 0) ORDER BY i.id");
    // A photo matches when one of its hierarchical keywords is the path or lies below it, or when
    // a flat keyword equals it or starts with it and a bar. The new lines put around the flat list
    // make whole entries match: "cat" is found in "dog", "cat" but not in "bobcat" or "cats".
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QString c = VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(path);
        if (c.isEmpty()) continue;
        // The one prepared statement is run again for each path. A photo that matches several
        // paths is listed once, at its first match.
        s.reset();
        s.bind(1, c);
        while (s.next()) {
            const QString guid = s.text(0);
            if (seen.contains(guid)) continue;
            seen.insert(guid);
            keys->append(keyOf(guid, s.int32(1)));
        }
        if (VXResult err = s.error()) {
            keys->clear();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    return kVXNoErr;
}

VXResult VXExploreService::removeKeyword(const QString& path, bool notify) {
    const QString c = VXExploreHierarchicalKeywordsModel::condenseHierarchicalKeyword(path);
    if (c.isEmpty()) return kVXNoErr;
    {
        VX_CATALOG_GUARD();
        // Only the list's own entry goes. Photos that carry the keyword keep it, and entries below
        // this path stay as well.
        VXSQLiteStatement s = d->db.prepare("DELETE FROM keyword_list WHERE path = ?");
        s.bind(1, c);
        if (VXResult err = s.exec()) return VXLogEvent(err, __FILE__, __LINE__);
    }
    if (notify) postChanges({VXExploreMakeChange(kVXExploreChangeKeyword, VXExploreKey(), 0, c)});
    return kVXNoErr;
}

// ---------------------------------------------------------------- listeners

void VXExploreService::addListener(IVXExploreServiceListener* listener, uint32_t mask, int32_t priority) {
    d->notifier.addListener(listener, mask, priority);
}

void VXExploreService::removeListener(IVXExploreServiceListener* listener) {
    d->notifier.removeListener(listener);
}

void VXExploreService::flushMessages() {
    d->notifier.flush();
}

IVXExploreWatcher* VXExploreService::dataSourceWatcher() {
    std::lock_guard<std::mutex> lock(d->sourcesLock);
    if (!d->watcher) d->watcher = std::make_unique<VXExploreWatcher>();
    return d->watcher.get();
}

void VXExploreService::addDataSourceStateListener(IVXExploreDataSourceOnlineListener* listener) {
    if (!listener) return;
    {
        std::lock_guard<std::mutex> lock(d->sourcesLock);
        if (!d->sourceListeners.contains(listener)) d->sourceListeners.append(listener);
    }
    // sourcesLock was let go before this: lookForNewSources takes notifyLock first and sourcesLock
    // second, and the opposite order here could make two threads wait for each other.
    std::lock_guard<std::recursive_mutex> notifying(d->notifyLock);
    if (!d->mountWatcher) {
        // The volumes mounted now are the baseline: without it the first
        // change of the mount table would only be recorded, never told.
        lookForNewSources();
        d->mountWatcher = std::make_unique<VXMountWatcher>([this] { lookForNewSources(); });
    }
    // Called on each registration, not just the first, so the watcher runs again after
    // shutdownDataSources has stopped it.
    d->mountWatcher->start();
}

void VXExploreService::removeDataSourceStateListener(IVXExploreDataSourceOnlineListener* listener) {
    // Waits for a notification in progress: once this returns the listener
    // may go away.
    std::lock_guard<std::recursive_mutex> notifying(d->notifyLock);
    std::lock_guard<std::mutex> lock(d->sourcesLock);
    d->sourceListeners.removeAll(listener);
}

VXResult VXExploreService::lookForNewSources() {
    std::lock_guard<std::recursive_mutex> notifying(d->notifyLock);
    QSet<QString> now;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) now.insert(volume.rootPath());
    QList<IVXExploreDataSourceOnlineListener*> listeners;
    QSet<QString> came, went;
    {
        std::lock_guard<std::mutex> lock(d->sourcesLock);
        // Without an earlier look both sets stay empty and nothing is told. Later, with "/" and
        // "/media/card" before and "/" and "/media/disk" now, the disk has come and the card has
        // gone.
        if (d->volumesSeen) {
            came = now - d->volumes;
            went = d->volumes - now;
        }
        d->volumes = now;
        d->volumesSeen = true;
        noteMountedVolumes(now);
        // The listeners are called from this copy after sourcesLock is free, so a listener may add
        // or remove listeners from inside its call. notifyLock stays held, and being recursive it
        // allows that on the same thread.
        listeners = d->sourceListeners;
    }
    for (IVXExploreDataSourceOnlineListener* l : listeners) {
        for (const QString& root : came)
            l->dataSourceOnline(VXQtPath(root, true));
        for (const QString& root : went)
            l->dataSourceOffline(VXQtPath(root, true));
    }
    return kVXNoErr;
}

// ---------------------------------------------------------------- records and the folder watch

void VXExploreService::postChanges(const VXExploreServiceChanges& records) {
    if (records.isEmpty()) return;
    d->notifier.post(records);
    // A change of the watched roots also concerns the folder watch, which has to follow the new
    // set. One refresh covers the whole list of records, however many of them are of this kind.
    bool roots = false;
    for (const VXExploreServiceChange& r : records)
        roots = roots || (r.type == kVXExploreChangeRootsChanged && (r.flags & kVXExploreFlagWatchedRoot));
    if (!roots) return;
    // The copy of the shared pointer keeps the watch alive after the lock is gone, even if
    // watchCatalogedFolders(false) takes it away meanwhile. Calling it under the lock could block
    // its worker, which comes through here to post.
    std::shared_ptr<VXExploreCatalogWatch> watch;
    {
        std::lock_guard<std::mutex> lock(d->catalogWatchLock);
        watch = d->catalogWatch;
    }
    if (watch) watch->refresh();
}

void VXExploreService::noteSearchFailure(const QString& text) {
    std::lock_guard<std::mutex> lock(d->searchFailureLock);
    d->searchFailure = text;
}

QString VXExploreService::lastSearchFailure() const {
    std::lock_guard<std::mutex> lock(d->searchFailureLock);
    return d->searchFailure;
}

void VXExploreService::postMetadataReread(const VXExploreKey& key, const QString& context) {
    d->notifier.post(VXExploreMakeChange(kVXExploreChangeMetadata, key,
                                         kVXExploreFlagMetadata | kVXExploreFlagFromFile, context));
}

bool VXExploreService::isReadOnly() const {
    return d->readOnly;
}

VXResult VXExploreService::removeGone(const VXExploreKey& key, const QString& context) {
    // Made up front because both the key and the parent must be known before the rows go. Items
    // that are no folder pass the check below and are removed with all that belongs to them.
    VXExploreServiceChange gone = VXExploreMakeChange(kVXExploreChangeGone, key, 0, context);
    {
        VX_CATALOG_GUARD();
        // A cataloged folder that went from disk (an unplugged card whose
        // mount point went too, a folder moved or deleted elsewhere) is the
        // user's to locate or remove: it stays, with what it holds and the
        // folders that lead to it, and the browser shows it as missing.
        VXSQLiteStatement path = d->db.prepare("SELECT path FROM items WHERE guid = ? AND type = 1");
        path.bind(1, key.value());
        if (path.next() && !path.isNull(0)) {
            const QString folder = path.text(0);
            VXSQLiteStatement root =
                d->db.prepare("SELECT 1 FROM items WHERE type = 1 AND catalog_root <> 0 AND deleted = 0 "
                              "AND (path = ? OR (path > ? AND path < ?)) LIMIT 1");
            root.bind(1, folder).bind(2, VXExploreInsideLower(folder)).bind(3, VXExploreInsideUpper(folder));
            // The folder is a catalogued root or has one somewhere below it, so it is kept. This
            // counts as success, and no record is posted.
            if (root.next()) return kVXNoErr;
        }
        // Looked up while the item's row is still there; after the removal nothing would tell
        // where it was.
        gone.parent = VXExploreParentKey(d->db, key.value());
    }
    // Queued before the removal's own records, so listeners hear "gone"
    // while they can still look the item up by its key.
    d->notifier.post(gone);
    return removeItem(key, context);
}

VXResult VXExploreService::watchCatalogedFolders(bool on) {
    std::shared_ptr<VXExploreCatalogWatch> old;
    {
        std::lock_guard<std::mutex> lock(d->catalogWatchLock);
        if (on) {
            if (!d->usable()) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
            // Switching on twice keeps the running watch and only refreshes its roots.
            if (!d->catalogWatch) {
                d->catalogWatch = std::make_shared<VXExploreCatalogWatch>(this, dataSourceWatcher());
                // A watch that is switched on while the program is paused starts on hold, so it
                // does not begin to apply changes before the pause ends.
                d->catalogWatch->setHeld(isWatcherPaused(VXQtPath()) || isCatalogerPaused());
            }
            d->catalogWatch->refresh();
            return kVXNoErr;
        }
        // Moving the pointer out leaves the member null, so other threads no longer find the
        // watch, and a second call has nothing left to stop.
        old = std::move(d->catalogWatch);
    }
    // Stopped outside the lock: the worker may be posting root changes.
    if (old) old->stop();
    return kVXNoErr;
}

void VXExploreService::flushCatalogWatch() {
    std::shared_ptr<VXExploreCatalogWatch> watch;
    {
        std::lock_guard<std::mutex> lock(d->catalogWatchLock);
        watch = d->catalogWatch;
    }
    // Waited on without the lock: the worker may need it to post.
    if (watch) watch->flush();
}

// ---------------------------------------------------------------- virtual folders

VXExploreFolder* VXExploreService::virtualFolderCopy(const QString& guid) const {
    // Builds a new object from the stored values, which the caller has to release. Changes to it
    // do not reach the stored folder until it is handed to update.
    std::lock_guard<std::mutex> lock(d->virtualLock);
    auto it = d->virtualFolders.constFind(guid);
    if (it == d->virtualFolders.constEnd()) return nullptr;
    auto* folder = new VXExploreFolder();
    folder->mGuid = guid;
    folder->mName = it->name;
    folder->mParentGuid = it->parentGuid;
    folder->mNimbrelClient = it->nimbrelClient;
    folder->mStored = true;
    folder->setVirtual(true);
    folder->setChildren(it->children);
    // The names are read directly from the hash, since virtualLock is already held and is not
    // recursive: calling alternateNameOf here would wait forever.
    for (const VXExploreKey& child : it->children)
        folder->mChildNames.append({child, d->alternateNames.value(child.value())});
    return folder;
}

bool VXExploreService::removeVirtualFolder(const QString& guid) {
    std::lock_guard<std::mutex> lock(d->virtualLock);
    return d->virtualFolders.remove(guid) > 0;
}

QString VXExploreService::alternateNameOf(const QString& guid) const {
    std::lock_guard<std::mutex> lock(d->virtualLock);
    return d->alternateNames.value(guid);
}

VXResult VXExploreService::storeVirtualFolder(VXExploreFolder* folder) {
    if (isShutDown()) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    {
        std::lock_guard<std::mutex> lock(d->virtualLock);
        // operator[] makes an entry for a GUID not seen before, so the same lines serve a new
        // folder and a changed one.
        Impl::VirtualFolder& stored = d->virtualFolders[folder->guid()];
        stored.name = folder->name();
        stored.children = folder->getChildren();
        stored.parentGuid = folder->parentGuid();
        stored.nimbrelClient = folder->nimbrelClientGUID();
        // The names are kept by the child's GUID and so show up wherever that child is read. A
        // child without one is passed over, which leaves a name set earlier in place.
        for (const VXExploreKey& child : stored.children) {
            const QString alternate = folder->childAlternateName(child);
            if (!alternate.isEmpty()) d->alternateNames.insert(child.value(), alternate);
        }
    }
    folder->mStored = true;
    folder->clearChanged();
    return kVXNoErr;
}

// ---------------------------------------------------------------- virtual smart albums

VXExploreSmartAlbum* VXExploreService::virtualSmartAlbumCopy(const QString& guid) const {
    // As with virtual folders, the copy belongs to the caller. clearChanged near the end undoes
    // the marks that the setters may leave, so a fresh copy does not look edited.
    std::lock_guard<std::mutex> lock(d->virtualLock);
    auto it = d->virtualSmartAlbums.constFind(guid);
    if (it == d->virtualSmartAlbums.constEnd()) return nullptr;
    auto* album = new VXExploreSmartAlbum();
    album->mGuid = guid;
    album->mName = it->name;
    album->mParentGuid = it->parentGuid;
    album->setQuery(it->query);
    album->setChildren(it->children);
    album->setKind(it->kind);
    album->setVirtual(true);
    album->mStored = true;
    album->clearChanged();
    return album;
}

VXResult VXExploreService::storeVirtualSmartAlbum(VXExploreSmartAlbum* album) {
    if (isShutDown()) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    // An album needs a name that can be shown, so blanks alone are refused, just as createAlbum
    // does.
    if (album->name().trimmed().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        std::lock_guard<std::mutex> lock(d->virtualLock);
        Impl::VirtualSmartAlbum& stored = d->virtualSmartAlbums[album->guid()];
        stored.name = album->name();
        stored.parentGuid = album->parentGuid();
        stored.query = album->query();
        stored.children = album->getChildren();
        stored.kind = album->kind();
    }
    album->mStored = true;
    album->clearChanged();
    return kVXNoErr;
}

bool VXExploreService::removeVirtualSmartAlbum(const QString& guid) {
    std::lock_guard<std::mutex> lock(d->virtualLock);
    return d->virtualSmartAlbums.remove(guid) > 0;
}

// ---------------------------------------------------------------- folder-tree state

VXExploreService::BrowseState& VXExploreService::browseState() const {
    // Threads that ask for the first time at the same moment get one and the same state: call_once
    // lets one of them make it and the others wait. Being asked for at shutdown makes it too,
    // which costs little.
    std::call_once(d->browseOnce, [this] { d->browse = std::make_shared<BrowseState>(); });
    return *d->browse;
}

void VXExploreService::stopBrowseState() {
    BrowseState& state = browseState();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(state.lock);
        // Set under the lock and before the wake-up, so a worker that is just about to wait cannot
        // miss it. The queued work is dropped, not finished.
        state.stop = true;
        state.files.clear();
        // Metadata reads not made stay unread in the catalog: the next open
        // of their folder queues them again.
        state.metadataLater.clear();
        state.metadataLaterGuids.clear();
        state.wake.notify_all();
        state.idle.notify_all();
        // Moved out under the lock, so only one caller can get the thread to join; a second call,
        // from the destructor after shutdown for instance, finds an empty one. The join itself
        // runs without the lock, which the worker may still need.
        worker = std::move(state.worker);
    }
    if (worker.joinable()) {
        // The service can end on the worker's own thread. A thread cannot join itself, so it is
        // let go there and ends by the stop flag.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
}

void VXExploreService::holdCatalogWatch(bool held, bool refresh) {
    std::shared_ptr<VXExploreCatalogWatch> watch;
    {
        std::lock_guard<std::mutex> lock(d->catalogWatchLock);
        watch = d->catalogWatch;
    }
    if (!watch) return;
    // The two requests exclude each other: with refresh set only the roots are read again, and
    // held is ignored.
    if (refresh)
        watch->refresh();
    else
        watch->setHeld(held);
}

void VXExploreService::noteMountedVolumes(const QSet<QString>& roots) {
    BrowseState& state = browseState();
    std::lock_guard<std::mutex> lock(state.lock);
    // The set only grows: a volume that was mounted once stays in it after it is gone.
    state.volumesEverSeen += roots;
}
