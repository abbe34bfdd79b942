/*
 * Keeps photo edit settings, presets and preset categories in one SQLite database and tells
 * listeners on a message bus what changed. Members take the database's recursive mutex through
 * VX_ND_GUARD, which also refuses work while the database is closed or shut down; a method that
 * saves or deletes a single record posts its message once its own lock scope has ended. Lookups
 * hand out new objects built from rows, so editing one changes nothing until it is saved. Preset
 * files are read into the same tables during ingestion, and sidecar files are written from the
 * settings table. The VXNDUtilities functions at the end wrap the queries for callers that may
 * have no service at hand.
 */
#include "vx/framework/VXNDService.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <atomic>
#include <mutex>

#include "VXNDSchema.h"
#include "vx/core/TessolFileUtils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXSharedInstance.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {
VXSharedInstance<VXNDService> sShared;

// UTC with milliseconds in ISO form. getSettingForPhotoCopy parses the stored text with the same
// Qt format, so the two have to change together.
QString nowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A preset file: the name on the first line, the category on the second,
// the archive after them.
bool readPresetFile(const QString& path, QString* name, QString* category, QByteArray* archive) {
    // Any read failure, a file above the size limit included, counts as an unreadable preset file.
    QByteArray all;
    if (VXQtPathUtils::readSmallFile(path, &all, "VXNDService", VXFileMgr::kPresetFileMaxBytes)) return false;
    // Both newlines must be there. For "Warm", newline, "1;look;;Looks", newline, data: a is 4 and
    // b is 18, so the category is the 13 characters from position 5 and the archive starts at 19.
    // The archive is cut out as raw bytes and never decoded as text.
    const int a = all.indexOf('\n');
    const int b = a < 0 ? -1 : all.indexOf('\n', a + 1);
    if (b < 0) return false;
    *name = QString::fromUtf8(all.left(a)).trimmed();
    *category = QString::fromUtf8(all.mid(a + 1, b - a - 1)).trimmed();
    *archive = all.mid(b + 1);
    return !name->isEmpty();
}

} // namespace

// ---------------------------------------------------------------- small types

uint32_t VXNDServiceMsg::categoryOf(int32_t recordType) {
    // Maps a record type to the bit listeners put in their mask. A type that is not listed gives 0
    // and adds nothing to categories(), so a new record type needs a case here.
    switch (recordType) {
    case VXNDServiceRecord::kPhotoSettingsChanged:
    case VXNDServiceRecord::kPhotoSettingsRemoved:
        return kCategoryPhotoSettings;
    case VXNDServiceRecord::kPresetAdded:
    case VXNDServiceRecord::kPresetDeleted:
    case VXNDServiceRecord::kPresetChanged:
    case VXNDServiceRecord::kCategorySaved:
    case VXNDServiceRecord::kCategoryDeleted:
    case VXNDServiceRecord::kPresetsIngested:
        return kCategoryPresets;
    default:
        return 0;
    }
}

// The union over the records: a message with a settings record and a preset record carries both
// bits, one without records carries none.
uint32_t VXNDServiceMsg::categories() const {
    uint32_t c = 0;
    for (const VXNDServiceRecord& r : records)
        c |= categoryOf(r.type);
    return c;
}

// Copies field by field, so a field added to the wrapper has to be added here too. The copy keeps
// the identifier: saving it replaces the original's row and does not create a second preset.
VXNDPresetWrapper* VXNDPresetWrapper::deepCopy() const {
    auto* copy = new VXNDPresetWrapper(mPreset.data, mPreset.usage);
    copy->mUUID = mUUID;
    copy->mName = mName;
    copy->mFactory = mFactory;
    copy->mVisible = mVisible;
    copy->mCategories = mCategories;
    copy->mPlugins = mPlugins;
    return copy;
}

// Holds one reference to the catalog until destruction. A null catalog is accepted and makes
// photoExists answer false.
VXNDPhotoMetadataTools::VXNDPhotoMetadataTools(VXExploreService* catalog) : mCatalog(catalog) {
    if (mCatalog) mCatalog->AddRef();
}

VXNDPhotoMetadataTools::~VXNDPhotoMetadataTools() {
    if (mCatalog) mCatalog->Release();
}

// A read that fails counts as a photo that is not there. The item is fetched only for the test, so
// its reference is given back at once.
bool VXNDPhotoMetadataTools::photoExists(const QString& guid) const {
    if (!mCatalog || guid.isEmpty()) return false;
    VXExploreBaseItem* item = nullptr;
    if (mCatalog->readCopy(guid, 0, &item) != kVXNoErr || !item) return false;
    item->Release();
    return true;
}

// The new object is referenced before the old one is released. When both are the same object, the
// other order could free it in between. The two setters below keep the same order.
void VXNDServiceParams::setPresetProcessor(IVXNDPresetProcessor* processor) {
    if (processor) processor->AddRef();
    if (mProcessor) mProcessor->Release();
    mProcessor = processor;
}

void VXNDServiceParams::setSidecarPathResolver(IVXNDSidecarPathResolver* resolver) {
    if (resolver) resolver->AddRef();
    if (mResolver) mResolver->Release();
    mResolver = resolver;
}

void VXNDServiceParams::setPhotoMetadataTools(VXNDPhotoMetadataTools* tools) {
    if (tools) tools->AddRef();
    if (mTools) mTools->Release();
    mTools = tools;
}

VXNDServiceParams::~VXNDServiceParams() {
    if (mProcessor) mProcessor->Release();
    if (mResolver) mResolver->Release();
    if (mTools) mTools->Release();
}

// ---------------------------------------------------------------- service

struct VXNDService::Impl {
    // Its mutex also guards the service's own state, which is why open, resume and shutdown lock
    // it even where they run no query.
    VXSQLiteDatabase db;
    bool paused = false;
    bool shutDown = false;
    bool restored = false;
    VXMessageBus<VXNDServiceMsg> bus;
    // Both conditions count: shutdown closes the database and sets the mark, and a failed
    // migration closes it without the mark.
    bool usable() const { return db.isOpen() && !shutDown; }
};

// Holds the lock until the enclosing block ends and returns kVXErrCatalogUnavailable from the
// calling function when the service cannot work. The test runs under the lock, so a shutdown on
// another thread cannot slip in between test and query. It expands to two statements and needs a
// block of its own, in a member that returns VXResult. As the mutex is recursive, guarded members
// may call each other.
#define VX_ND_GUARD()                                                                                        \
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());                                              \
    if (!d->usable()) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__)

// An opened batch keeps the database lock for its whole life, so other threads wait until commit.
// The object has to be committed or destroyed on the thread that made it, because a recursive
// mutex belongs to its thread.
VXNDService::WriteBatch::WriteBatch(VXNDService* service) : mService(service) {
    if (!service) return;
    mLock = std::unique_lock<std::recursive_mutex>(service->d->db.mutex());
    // Inside a batch that is already open this object does nothing and its commit answers
    // kVXNoErr; the writes belong to the outer batch, which commits them.
    if (!service->d->usable() || service->d->db.inBatch()) {
        mLock.unlock();
        return;
    }
    mOpen = service->d->db.beginBatch() == kVXNoErr;
    if (!mOpen) mLock.unlock();
}

// Leaving the scope commits, it does not roll back. The result is lost here, so a caller who needs
// it calls commit first.
VXNDService::WriteBatch::~WriteBatch() {
    commit();
}

// Works once; later calls, the destructor's included, find mOpen cleared and do nothing. The lock
// is released only after the commit, so no other thread's write can get into this batch.
VXResult VXNDService::WriteBatch::commit() {
    if (!mOpen) return kVXNoErr;
    mOpen = false;
    const VXResult err = mService->d->db.commitBatch();
    mLock.unlock();
    return err ? VXLogEvent(err, __FILE__, __LINE__) : kVXNoErr;
}

VXNDService* VXNDService::sharedInstance() {
    return sShared.get();
}

VXNDService* VXNDService::sharedInstanceAddRef() {
    return sShared.getAddRef();
}

void VXNDService::setSharedInstance(VXNDService* service) {
    sShared.set(service);
}

// The service is opened before it becomes the shared one, so nobody gets hold of a service without
// a database, and a failure leaves the shared instance as it was. After setSharedInstance the
// local reference is given back on success too.
VXResult VXNDService::initialize(VXNDServiceParams* params) {
    auto* service = new VXNDService();
    if (VXResult err = service->open(params)) {
        service->Release();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    setSharedInstance(service);
    service->Release();
    return kVXNoErr;
}

VXResult VXNDService::loadConfig(VXConfig* config) {
    (void)config;
    return kVXNoErr;
}

// Derived from the migration list, so appending a migration raises it and open converts older
// databases by itself.
int32_t VXNDService::latestVersion() {
    return VXSQLiteDatabase::latestOf(VXNDSchemaMigrations());
}

// Accepts versions from 1 to latestVersion(). The folder has to exist; unlike open, this does not
// create it.
VXResult VXNDService::buildDatabaseAtVersion(const VXQtPath& folder, int32_t version) {
    if (folder.isEmpty() || version < 1 || version > latestVersion())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    return VXSQLiteDatabase::buildAtVersion(folder.toString() + "/" + kDatabaseFileName,
                                            VXNDSchemaMigrations(), version);
}

// `passed` is set to false before anything else, so it never reads true after an error. The result
// code tells whether the check could run, `passed` how it came out.
VXResult VXNDService::verifyDatabase(const VXQtPath& folder, bool* passed) {
    if (passed) *passed = false;
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir()) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    return VXSQLiteDatabase::verify(folder.toString() + "/" + kDatabaseFileName, VXNDSchemaMigrations(),
                                    passed, nullptr);
}

VXNDService::VXNDService() : d(std::make_unique<Impl>()) {}

VXNDService::~VXNDService() {
    d->db.close();
    if (mParamsRef) mParamsRef->Release();
}

// Creates the folder with its parents when it is missing, opens the database and brings it to the
// newest schema. It also clears the shutdown mark. The parameters are checked and the folder is
// made before any state of the service changes.
VXResult VXNDService::open(VXNDServiceParams* params) {
    if (!params) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const VXQtPath folder = params->databaseLocation();
    if (folder.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!QFileInfo(folder.toString()).isDir() && !QDir().mkpath(folder.toString())) {
        VXLogWithParams(kVXLogError, "VXNDService", kVXErrFileWrite,
                        "The settings folder %s cannot be created.", qPrintable(folder.toString()));
        return kVXErrFileWrite;
    }
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    // The new parameters are referenced before the old ones are released, so opening again with
    // the same object is fine.
    params->AddRef();
    if (mParamsRef) mParamsRef->Release();
    mParamsRef = params;
    d->shutDown = false;
    int32_t version = 0;
    bool created = false;
    const QString file = folder.toString() + "/" + kDatabaseFileName;
    if (VXResult err = d->db.open(file, VXNDSchemaMigrations(), false, "settings", &version, &created))
        return err;
    // A database whose conversion fails is closed again, which makes usable() false: later calls
    // are refused and never run against a schema they do not know.
    if (version < latestVersion()) {
        if (VXResult err = d->db.migrate(VXNDSchemaMigrations(), latestVersion())) {
            d->db.close();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
        VXLogWithParams(kVXLogInfo, "VXNDService", kVXNoErr,
                        "The settings database was converted from version %d to version %d.", version,
                        latestVersion());
    }
    // Presets and settings are written in long runs (a folder of presets
    // converted, a batch of photos): their log is copied into the file
    // beside them. Without it the commits copy it themselves.
    d->db.startBackgroundCheckpoints();
    return kVXNoErr;
}

bool VXNDService::wasDatabaseRestored() const {
    return d->restored;
}

// Without a row the result is kVXNoErr with a null pointer, or an empty wrapper when `create` is
// set. That wrapper is not stored until somebody saves it. An empty key stands for the default
// key. The caller owns what it gets.
VXResult VXNDService::getSettingForPhotoCopy(const QString& guid, VXNDSettingsWrapper** settings,
                                             const QString& key, bool create) {
    if (!settings) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *settings = nullptr;
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString k = key.isEmpty() ? QString::fromLatin1(kDefaultSettingsKey) : key;
    VX_ND_GUARD();
    VXSQLiteStatement s =
        d->db.prepare("SELECT archive, modified FROM photo_settings WHERE guid = ? AND key = ?");
    s.bind(1, guid).bind(2, k);
    if (s.next()) {
        *settings =
            new VXNDSettingsWrapper(guid, k, s.blob(0), QDateTime::fromString(s.text(1), Qt::ISODateWithMs));
        return kVXNoErr;
    }
    // next() answers false both at the end of the rows and on an error, so the error has to be
    // asked for before "no row" is believed. The other queries follow the same pattern.
    if (s.error()) return s.error();
    if (create) *settings = new VXNDSettingsWrapper(guid, k, QByteArray(), QDateTime());
    return kVXNoErr;
}

// Looks under the edit module's key first and then under the default one; an empty archive counts
// as no settings. With an empty archive under the module's key and 200 bytes under the default key
// the caller gets the default one. With both empty it gets the module's empty wrapper, even
// without `create`.
VXResult VXNDService::getEditSettingsForPhotoCopy(const QString& guid, VXNDSettingsWrapper** settings,
                                                  bool create) {
    if (!settings) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *settings = nullptr;
    const QString defaultKey = QString::fromLatin1(kDefaultSettingsKey);
    const QString own = editSettingsKey();
    if (const VXResult err = getSettingForPhotoCopy(guid, settings, own, false)) return err;
    if (*settings && !(*settings)->archive().isEmpty()) return kVXNoErr;
    // When the module's key is the default key, the lookup above has already answered and a second
    // one would return the same row.
    if (own != defaultKey) {
        VXNDSettingsWrapper* fallback = nullptr;
        if (const VXResult err = getSettingForPhotoCopy(guid, &fallback, defaultKey, false)) {
            if (*settings) (*settings)->Release();
            *settings = nullptr;
            return err;
        }
        if (fallback && !fallback->archive().isEmpty()) {
            // The empty wrapper from the first lookup is given back before its pointer is
            // overwritten, otherwise its reference would be lost.
            if (*settings) (*settings)->Release();
            *settings = fallback;
            return kVXNoErr;
        }
        if (fallback) fallback->Release();
    }
    // The new wrapper carries the module's own key, not the default one, so a caller that saves it
    // by its key files it where the first lookup finds it.
    if (!*settings && create) *settings = new VXNDSettingsWrapper(guid, own, QByteArray(), QDateTime());
    return kVXNoErr;
}

// A photo without settings gives an empty list and no error.
VXResult VXNDService::getSettingTypesForPhoto(const QString& guid, QStringList* types) {
    if (!types) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    types->clear();
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT key FROM photo_settings WHERE guid = ? ORDER BY key");
    s.bind(1, guid);
    while (s.next())
        *types << s.text(0);
    return s.error();
}

namespace {
// A settings key as its name and the version it ends in (0 without one).
std::pair<QString, qint64> splitSettingsKey(const QString& key) {
    // Counts at most nine digits from the end, which keeps the number well inside qint64. "Edit12"
    // gives "Edit" and 12, and "Edit" gives "Edit" and 0. With ten trailing digits the first of
    // them stays in the name.
    int digits = 0;
    while (digits < key.size() && digits < 9 && key.at(key.size() - 1 - digits).isDigit())
        ++digits;
    const QString name = key.left(key.size() - digits);
    return {name, digits ? key.right(digits).toLongLong() : 0};
}
} // namespace

// Newer means the same name with a larger number, compared as numbers: "Edit12" is newer than
// "Edit9", though it sorts before it as text. Keys with different names are never newer than each
// other, and an own key made of digits alone has no name to compare and gives false.
bool VXNDService::isNewerSettingsKey(const QString& stored, const QString& own) {
    if (stored.isEmpty() || own.isEmpty()) return false;
    const auto [storedName, storedVersion] = splitSettingsKey(stored);
    const auto [ownName, ownVersion] = splitSettingsKey(own);
    return !ownName.isEmpty() && storedName == ownName && storedVersion > ownVersion;
}

// Tells whether the photo has settings under a key of the same name with a higher number than the
// edit key in use. `exists` stays false when the keys cannot be read.
VXResult VXNDService::getNewerTypeExistsForPhoto(const QString& guid, bool* exists) {
    if (!exists) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *exists = false;
    QStringList types;
    if (VXResult err = getSettingTypesForPhoto(guid, &types)) return err;
    const QString own = editSettingsKey();
    for (const QString& type : types)
        if (isNewerSettingsKey(type, own)) *exists = true;
    return kVXNoErr;
}

VXResult VXNDService::getAllSettingsForPhoto(const QString& guid, QMap<QString, QByteArray>* byKey) {
    if (!byKey) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    byKey->clear();
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_ND_GUARD();
    VXSQLiteStatement s =
        d->db.prepare("SELECT key, archive FROM photo_settings WHERE guid = ? ORDER BY key");
    s.bind(1, guid);
    while (s.next())
        byKey->insert(s.text(0), s.blob(1));
    // A failed read leaves an empty map, so a caller cannot take some of the keys for the complete
    // set.
    if (s.error()) byKey->clear();
    return s.error();
}

// Each key goes through setSettingForPhoto on its own, with its own lock and its own message, so
// this is not one transaction. A failing key does not stop the others; the first error is returned
// at the end. With `onlyMissing`, keys the photo already has are left alone.
VXResult VXNDService::setAllSettingsForPhoto(const QString& guid, const QMap<QString, QByteArray>& byKey,
                                             const QString& context, bool onlyMissing) {
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Stays empty without `onlyMissing`, so the test in the loop skips nothing then.
    QStringList present;
    if (onlyMissing)
        if (const VXResult err = getSettingTypesForPhoto(guid, &present)) return err;
    VXResult result = kVXNoErr;
    for (auto it = byKey.constBegin(); it != byKey.constEnd(); ++it) {
        if (present.contains(it.key())) continue;
        if (const VXResult err = setSettingForPhoto(guid, it.value(), it.key(), context); err && !result)
            result = err;
    }
    return result;
}

// The table's key is (guid, key), so a second call for the same pair replaces the archive and its
// time. The message goes out after the block has released this method's lock, which lets listeners
// call the service from another thread without waiting on this one.
VXResult VXNDService::setSettingForPhoto(const QString& guid, const QByteArray& archive, const QString& key,
                                         const QString& context) {
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString k = key.isEmpty() ? QString::fromLatin1(kDefaultSettingsKey) : key;
    {
        VX_ND_GUARD();
        VXSQLiteStatement s = d->db.prepare(
            "INSERT OR REPLACE INTO photo_settings(guid, key, archive, modified) VALUES(?, ?, ?, ?)");
        s.bind(1, guid).bind(2, k).bind(3, archive).bind(4, nowText());
        if (VXResult err = s.exec()) return err;
        // The sidecar beside the photo carries its edits: the settings under
        // the edit module's key, else the default ones.
        if (mParamsRef && mParamsRef->writeSidecarFiles() && mParamsRef->sidecarPathResolver() &&
            (k == QLatin1String(kDefaultSettingsKey) || k == editSettingsKey())) {
            if (VXResult err = writeSidecarLocked(guid, sidecarArchiveLocked(guid))) return err;
        }
    }
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kPhotoSettingsChanged, guid, context});
    d->bus.post(msg);
    return kVXNoErr;
}

// Never empty: without parameters, or when they name no key, it is the default key. Code that
// files or looks up a photo's edits goes through here so that reading and writing agree.
QString VXNDService::editSettingsKey() const {
    const QString key = mParamsRef ? mParamsRef->editSettingsKey() : QString();
    return key.isEmpty() ? QString::fromLatin1(kDefaultSettingsKey) : key;
}

// The caller holds the lock. The edit module's non-empty archive is answered as soon as its row
// turns up. When both keys are the same text, the IN list matches a single row. A photo without
// rows gives an empty array.
QByteArray VXNDService::sidecarArchiveLocked(const QString& guid) {
    const QString own = editSettingsKey();
    VXSQLiteStatement s =
        d->db.prepare("SELECT key, archive FROM photo_settings WHERE guid = ? AND key IN (?, ?)");
    s.bind(1, guid).bind(2, own).bind(3, QString::fromLatin1(kDefaultSettingsKey));
    QByteArray fallback;
    while (s.next()) {
        const QByteArray archive = s.blob(1);
        if (s.text(0) == own && !archive.isEmpty()) return archive;
        fallback = archive;
    }
    return fallback;
}

// The caller holds the lock. A photo that is not local, or one the resolver has no sidecar path
// for, is skipped and counts as success, while a missing resolver is an error.
VXResult VXNDService::writeSidecarLocked(const QString& guid, const QByteArray& archive) {
    IVXNDSidecarPathResolver* resolver = mParamsRef ? mParamsRef->sidecarPathResolver() : nullptr;
    if (!resolver) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (!resolver->isLocalPhoto(guid)) return kVXNoErr;
    VXQtPath sidecar;
    bool changed = false;
    if (VXResult err = resolver->sidecarPathForGuid(guid, &sidecar, &changed))
        return VXLogEvent(err, __FILE__, __LINE__);
    if (sidecar.isEmpty()) return kVXNoErr;
    // Written aside and put in place whole, through the application's
    // hidden temporary beside the photo (the next writer into the folder
    // removes it after a kill): a failed write keeps the previous sidecar.
    if (!TessolFileUtils::WriteFile(QFile::encodeName(sidecar.toString()).toStdString(), archive.constData(),
                                    size_t(archive.size()))) {
        // The callback is optional and is told about the failure in addition to the returned
        // error. The photo's recorded sidecar path is left as it was.
        if (mParamsRef->errorDialogCallback())
            mParamsRef->errorDialogCallback()(sidecar.toString(),
                                              QStringLiteral("The settings sidecar could not be written."));
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    }
    // Records where the sidecar went, one path per photo. sidecarPathForPhoto and
    // deleteAllSidecarMetadata work from these rows and do not search folders.
    VXSQLiteStatement rec = d->db.prepare("INSERT OR REPLACE INTO sidecars(guid, path) VALUES(?, ?)");
    rec.bind(1, guid).bind(2, sidecar.toString());
    rec.exec();
    return kVXNoErr;
}

// Does nothing, and reports success, when sidecars are switched off, unless `force` is set. The
// content comes from the stored settings, so unsaved changes are not written.
VXResult VXNDService::updateSidecar(const QString& guid, bool force) {
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (!force && !(mParamsRef && mParamsRef->writeSidecarFiles())) return kVXNoErr;
    VX_ND_GUARD();
    return writeSidecarLocked(guid, sidecarArchiveLocked(guid));
}

// Renders through the processor given in the parameters. `params` is changed in place: when it
// comes without settings but names a photo, the stored ones are filled in and stay there for the
// caller to see.
VXResult VXNDService::applySync(VXNDApplyParams* params, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!params || !outImage) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    IVXNDPresetProcessor* processor = mParamsRef ? mParamsRef->presetProcessor() : nullptr;
    if (!processor) {
        // Without the application's processor nothing can render; said once,
        // since previews ask for every photo.
        static std::atomic<bool> said{false};
        // exchange returns the previous value and sets the flag in one step, so only one of
        // several threads arriving together writes the message.
        if (!said.exchange(true))
            VXLogWithParams(1, "VXNDService", kVXErrNotSupported,
                            "VXNDService::applySync() no preset processor was given to the service");
        return kVXErrNotSupported;
    }
    if (params->photoSettings.isEmpty() && !params->photoGuid.isEmpty()) {
        VXNDSettingsWrapper* stored = nullptr;
        if (VXResult err = getSettingForPhotoCopy(params->photoGuid, &stored, QString(), false)) return err;
        // No stored settings is a normal case: the processor is then called with the settings
        // still empty.
        if (stored) {
            params->photoSettings.data = stored->archive();
            params->photoSettings.usage = 1;
            stored->Release();
        }
    }
    // The processor renders outside the service's lock: a render takes long
    // and may ask the service again.
    return processor->createRenderedImage(params, outImage);
}

// Removes the rows under all keys. Sidecar files and their records are not touched. A photo that
// had no settings is still a success and is still announced as removed.
VXResult VXNDService::removeSettingsForPhoto(const QString& guid, const QString& context) {
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        VX_ND_GUARD();
        VXSQLiteStatement s = d->db.prepare("DELETE FROM photo_settings WHERE guid = ?");
        s.bind(1, guid);
        if (VXResult err = s.exec()) return err;
    }
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kPhotoSettingsRemoved, guid, context});
    d->bus.post(msg);
    return kVXNoErr;
}

// Removes one key and announces what that means for the photo. With two keys stored, removing one
// posts kPhotoSettingsChanged; removing the last one posts kPhotoSettingsRemoved.
VXResult VXNDService::removeSettingForPhoto(const QString& guid, const QString& key, const QString& context) {
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString k = key.isEmpty() ? QString::fromLatin1(kDefaultSettingsKey) : key;
    bool othersLeft = false;
    {
        VX_ND_GUARD();
        VXSQLiteStatement s = d->db.prepare("DELETE FROM photo_settings WHERE guid = ? AND key = ?");
        s.bind(1, guid).bind(2, k);
        if (VXResult err = s.exec()) return err;
        // Runs under the same lock as the delete, so no other thread can add or remove a row
        // between the two, and the message fits the state the delete left.
        VXSQLiteStatement left = d->db.prepare("SELECT 1 FROM photo_settings WHERE guid = ? LIMIT 1");
        left.bind(1, guid);
        othersLeft = left.next();
        if (left.error()) return left.error();
    }
    VXNDServiceMsg msg;
    msg.records.append(
        {othersLeft ? VXNDServiceRecord::kPhotoSettingsChanged : VXNDServiceRecord::kPhotoSettingsRemoved,
         guid, context});
    d->bus.post(msg);
    return kVXNoErr;
}

// An existing identifier is replaced as a whole row. Usage, visibility and plug-ins are not named
// in the statement, so the new row gets their schema defaults: 0, 1 and an empty text. Category
// memberships live in another table and stay. The message says added in both cases.
VXResult VXNDService::addPreset(const QString& id, const QString& name, const QString& category,
                                const QByteArray& archive, bool factory) {
    if (id.isEmpty() || name.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        VX_ND_GUARD();
        VXSQLiteStatement s = d->db.prepare("INSERT OR REPLACE INTO presets(id, name, category, archive, "
                                            "factory, modified) VALUES(?, ?, ?, ?, ?, ?)");
        s.bind(1, id).bind(2, name).bind(3, category).bind(4, archive).bind(5, factory).bind(6, nowText());
        if (VXResult err = s.exec()) return err;
    }
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kPresetAdded, id, QString()});
    d->bus.post(msg);
    return kVXNoErr;
}

// Deletes the row, the memberships and, on request, the preset's file in the user's folder. An
// unknown identifier gives kVXErrNotFound without a log entry, and nothing further is touched or
// announced.
VXResult VXNDService::deletePreset(const QString& id, bool deleteFile, const QString& context) {
    if (id.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        VX_ND_GUARD();
        VXSQLiteStatement s = d->db.prepare("DELETE FROM presets WHERE id = ?");
        s.bind(1, id);
        if (VXResult err = s.exec()) return err;
        // changes() speaks of the statement run last, so it has to be read before the memberships
        // are deleted.
        if (d->db.changes() == 0) return kVXErrNotFound;
        VXSQLiteStatement m = d->db.prepare("DELETE FROM preset_category_members WHERE preset_id = ?");
        m.bind(1, id);
        if (VXResult err = m.exec()) return VXLogEvent(err, __FILE__, __LINE__);
        // A plain ingested preset has its file's base name as identifier, so the identifier plus
        // ".vxpreset" leads back to the file. Without this step the next full ingestion would
        // bring the preset back.
        if (deleteFile && mParamsRef && !mParamsRef->userPresetFileLocation().isEmpty()) {
            // The id names the file; one that is not a plain name is never
            // joined to the folder.
            if (!id.contains('/') && !id.contains('\\') && id != QLatin1String("..") &&
                id != QLatin1String("."))
                QFile::remove(mParamsRef->userPresetFileLocation().toString() + "/" + id + ".vxpreset");
        }
    }
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kPresetDeleted, id, context});
    d->bus.post(msg);
    return kVXNoErr;
}

// Sorted by name, with the identifier deciding between equal names, so the order does not change
// from call to call.
VXResult VXNDService::presetIDs(QStringList* ids) {
    if (!ids) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    ids->clear();
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT id FROM presets ORDER BY name, id");
    while (s.next())
        ids->append(s.text(0));
    return s.error();
}

VXResult VXNDService::ingestPresets(bool firstLaunch) {
    (void)firstLaunch;
    if (!mParamsRef) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // The user's folder comes second on purpose: a user preset with the identifier of a factory
    // preset replaces it, as later rows win. Unreadable files are only logged here, since no flag
    // is passed. An empty or missing folder is skipped.
    return ingestFolders({{mParamsRef->factoryPresetFileLocation().toString(), true},
                          {mParamsRef->userPresetFileLocation().toString(), false}},
                         QString(), nullptr);
}

// Takes in one folder. Presets of the user are also copied into the user's preset folder, where
// the next full ingestion finds them; factory presets are not copied. kVXErrUnreadable can come
// back although the readable presets were stored, so it does not mean that nothing happened.
VXResult VXNDService::ingestPresets(const VXQtPath& folder, bool firstLaunch, bool user) {
    (void)firstLaunch;
    if (!mParamsRef) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (folder.isEmpty() || !QFileInfo(folder.toString()).isDir())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const QString userFolder = user ? mParamsRef->userPresetFileLocation().toString() : QString();
    if (!userFolder.isEmpty()) QDir().mkpath(userFolder);
    bool unreadable = false;
    if (VXResult err = ingestFolders({{folder.toString(), !user}}, userFolder, &unreadable)) return err;
    return unreadable ? kVXErrUnreadable : kVXNoErr;
}

// Takes all folders in one transaction: a failure to store a preset undoes the records of the
// whole run, while a file that cannot be read is skipped and flagged. Each pair is a folder and
// whether its presets are factory ones.
VXResult VXNDService::ingestFolders(const std::vector<std::pair<QString, bool>>& folders,
                                    const QString& copyTo, bool* unreadable) {
    int32_t count = 0;
    {
        VX_ND_GUARD();
        if (VXResult err = d->db.begin()) return VXLogEvent(err, __FILE__, __LINE__);
        VXResult err = kVXNoErr;
        for (const auto& [folder, factory] : folders) {
            if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
            // Looks at the files directly in the folder; subfolders are not entered.
            QDirIterator it(folder, {"*.vxpreset"}, QDir::Files);
            // A storage error ends this loop, and since `err` stays set the loops over later
            // folders do not start either.
            while (it.hasNext() && !err) {
                const QString path = it.next();
                QString name, category;
                QByteArray archive;
                if (!readPresetFile(path, &name, &category, &archive)) {
                    VXLogWithParams(kVXLogError, "VXNDService", kVXErrUnreadable,
                                    "Preset file %s cannot be read.", qPrintable(path));
                    if (unreadable) *unreadable = true;
                    continue;
                }
                if (!copyTo.isEmpty()) {
                    // The copy keeps the preset after the next full
                    // ingestion; without it the store would still hold it,
                    // so the record is written either way and the failure
                    // only reported.
                    // A package's preset keeps its own identifier as its
                    // file's name: two packages' presets of one name do not
                    // replace each other.
                    VXNDPresetFile::CategoryLine line;
                    // The identifier comes out of the file and is about to become a file name, so
                    // it has to pass checkNewName. Otherwise the copy keeps the name of the source
                    // file.
                    const bool own = VXNDPresetFile::parseCategoryLine(category, &line) &&
                                     VXQtPathUtils::checkNewName(line.presetID) == kVXNoErr;
                    const QString target =
                        copyTo + "/" +
                        (own ? line.presetID + QLatin1String(VXNDPresetFile::kStorePresetExtension)
                             : QFileInfo(path).fileName());
                    QFile::remove(target);
                    if (!QFile::copy(path, target)) {
                        VXLogWithParams(kVXLogError, "VXNDService", kVXErrUnreadable,
                                        "Preset file %s cannot be copied to %s.", qPrintable(path),
                                        qPrintable(copyTo));
                        if (unreadable) *unreadable = true;
                    }
                }
                // Runs inside the open transaction, so categories it creates on the way are undone
                // together with the presets.
                err = storeIngestedPreset(path, name, category, archive, factory);
                if (!err) ++count;
            }
        }
        if (!err) err = d->db.commit();
        // A failed commit ends here as well, so the transaction is closed on every path before the
        // lock goes.
        if (err) {
            d->db.rollback();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    // One message for the whole run, with no identifier and the number of stored presets as its
    // context. Listeners have to reload, as the single presets are not named.
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kPresetsIngested, QString(), QString::number(count)});
    d->bus.post(msg);
    return kVXNoErr;
}

// Answers from the record of the last sidecar written, without looking at the disk. An empty path
// with kVXNoErr means none was recorded for the photo.
VXResult VXNDService::sidecarPathForPhoto(const QString& guid, VXQtPath* path) {
    if (!path) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *path = VXQtPath();
    if (guid.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT path FROM sidecars WHERE guid = ?");
    s.bind(1, guid);
    if (s.next()) *path = VXQtPath(s.text(0));
    return s.error();
}

// Removes the sidecar files and forgets their records; the settings in the database stay.
VXResult VXNDService::deleteAllSidecarMetadata() {
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT path FROM sidecars");
    QStringList paths;
    while (s.next())
        paths.append(s.text(0));
    // Only files with the sidecar extension are deleted. A recorded path that ends in anything
    // else, such as a photo, is left on disk.
    for (const QString& p : paths)
        if (QFileInfo(p).suffix() == QLatin1String(kSidecarExtension)) QFile::remove(p);
    if (VXResult err = d->db.execScript("DELETE FROM sidecars")) return VXLogEvent(err, __FILE__, __LINE__);
    return kVXNoErr;
}

// Takes over edits from the sidecar beside a photo. A photo the resolver does not know and a photo
// without a sidecar are both a success with `updated` false. The file is read before the lock is
// taken, so slow disks do not hold up other users of the database.
VXResult VXNDService::updateFromSidecarByPhotoPath(const VXQtPath& photoPath, bool* updated) {
    if (updated) *updated = false;
    if (photoPath.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    IVXNDSidecarPathResolver* resolver = mParamsRef ? mParamsRef->sidecarPathResolver() : nullptr;
    if (!resolver) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    QString guid;
    if (VXResult err = resolver->guidForPath(photoPath, &guid)) return VXLogEvent(err, __FILE__, __LINE__);
    if (guid.isEmpty()) return kVXNoErr;
    const QString sidecar = photoPath.pathOnly().toString() + "/" + photoPath.baseName() + "." +
                            QString::fromLatin1(kSidecarExtension);
    QFile f(sidecar);
    if (!f.exists()) return kVXNoErr;
    if (!f.open(QIODevice::ReadOnly)) return VXLogEvent(kVXErrFileOpen, __FILE__, __LINE__);
    const QByteArray archive = f.readAll();
    {
        // A sidecar that differs from the photo's edits holds edits made
        // elsewhere: they become the photo's edits.
        VX_ND_GUARD();
        // Equal content is not written again. That keeps the stored time as it is and spares
        // listeners a change message for a sidecar this service wrote itself.
        if (sidecarArchiveLocked(guid) == archive) return kVXNoErr;
        VXSQLiteStatement s = d->db.prepare(
            "INSERT OR REPLACE INTO photo_settings(guid, key, archive, modified) VALUES(?, ?, ?, ?)");
        // Filed under the edit module's key, where getEditSettingsForPhotoCopy looks first.
        s.bind(1, guid).bind(2, editSettingsKey()).bind(3, archive).bind(4, nowText());
        if (VXResult err = s.exec()) return err;
    }
    if (updated) *updated = true;
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kPhotoSettingsChanged, guid, QStringLiteral("updateFromSidecar")});
    d->bus.post(msg);
    return kVXNoErr;
}

// Background copying is held before the checkpoint runs, so nothing touches the file afterwards on
// its own. The TRUNCATE checkpoint moves the write-ahead log into the database file and empties
// the log, which leaves the file complete by itself.
VXResult VXNDService::pause() {
    VX_ND_GUARD();
    // The file stays as it is until resume.
    d->db.holdBackgroundCheckpoints();
    d->db.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
    d->paused = true;
    return kVXNoErr;
}

// Takes the lock directly and not through VX_ND_GUARD, so it also works, and clears the mark, when
// the database is not usable.
VXResult VXNDService::resume() {
    std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
    d->db.resumeBackgroundCheckpoints();
    d->paused = false;
    return kVXNoErr;
}

bool VXNDService::isPaused() const {
    return d->paused;
}

// A second call returns at once. The log is brought into the file and background copying held
// before the database is closed. The mark is set under the same lock, so a thread waiting in
// VX_ND_GUARD finds the service unusable when its turn comes.
VXResult VXNDService::shutdown() {
    {
        std::lock_guard<std::recursive_mutex> guard(d->db.mutex());
        if (d->shutDown) return kVXNoErr;
        d->db.holdBackgroundCheckpoints();
        if (d->db.isOpen()) d->db.execScript("PRAGMA wal_checkpoint(TRUNCATE)");
        d->db.close();
        d->shutDown = true;
    }
    // Cleared after the lock is released, as the other methods use the bus outside their lock as
    // well.
    d->bus.clear();
    return kVXNoErr;
}

bool VXNDService::isShutDown() const {
    return d->shutDown;
}

// `mask` is made of the category bits that VXNDServiceMsg::categories() answers with.
void VXNDService::addListener(IVXNDServiceListener* listener, uint32_t mask) {
    d->bus.addListener(listener, mask);
}

void VXNDService::removeListener(IVXNDServiceListener* listener) {
    d->bus.removeListener(listener);
}

// ---------------------------------------------------------------- preset store

namespace {

// Identifiers are joined by newlines, so none may contain one. splitIDs is the way back.
QString joinIDs(const QStringList& ids) {
    return ids.join(QLatin1Char('\n'));
}

// Empty parts are dropped, so an empty column gives an empty list and not a list with one empty
// identifier. pluginsMatch relies on that to see a category without plug-ins.
QStringList splitIDs(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A category's plug-in list answers a plug-in: an empty wanted plug-in
// matches a category without plug-ins only.
bool pluginsMatch(const QStringList& plugins, const QString& wanted) {
    return wanted.isEmpty() ? plugins.isEmpty() : plugins.contains(wanted);
}

} // namespace

// Stores one preset read from a file; ingestFolders holds the lock and the transaction. The
// category text has two forms, tried in turn: the JSON chain of a package, then the semicolon key.
// Text that is neither still gives a stored preset, only one without a membership.
VXResult VXNDService::storeIngestedPreset(const QString& path, const QString& name, const QString& category,
                                          const QByteArray& archive, bool factory) {
    // A preset of a preset package carries its identifier and its category
    // chain (see VXNDPresetFile::writePreset): the chain's categories are
    // made where missing, each under its parent, and the preset joins the
    // last. A category of the package whose name is taken in its parent by
    // another (the same category exported and installed on this computer)
    // is that one: its presets and sub-categories join it.
    VXNDPresetFile::CategoryLine line;
    if (VXNDPresetFile::parseCategoryLine(category, &line)) {
        QMap<QString, QString> placedAs; // the package's identifier -> the store's
        QString leaf;
        // The chain runs from the top category down, so a parent has its place before its children
        // ask for it. Say the package has A with B below it and the store has a category X with
        // A's name and type at the top: A maps to X, and B is then looked for, or made, below X.
        for (const VXNDPresetFile::ChainEntry& e : std::as_const(line.chain)) {
            // A parent that was not placed earlier in the chain keeps its own identifier. If the
            // store lacks it, saveCategory refuses the new category.
            const QString parent = e.parent.isEmpty() ? QString() : placedAs.value(e.parent, e.parent);
            VXNDCategoryOwner found;
            // The identifier is tried first; the name only counts when it is unknown. A category
            // renamed in the store is therefore still recognised.
            if (VXResult err = getCategoryByUUIDCopy(e.id, found.out())) return err;
            if (!found) {
                std::vector<VXNDCategoryOwner> siblings;
                // Hidden and invisible categories are included, so a preset joins a hidden one of
                // the same name and no twin is tried. A failing query counts as no match here.
                if (subCategoriesCopy(parent, true, true, &siblings) == kVXNoErr)
                    for (VXNDCategoryOwner& c : siblings)
                        if (c.get() && c.get()->name() == e.name && c.get()->type() == e.type) {
                            // The owner in `siblings` will release its reference when the list
                            // goes, and `found` will release one too, so a second reference is
                            // taken.
                            found.reset(c.get());
                            c.get()->AddRef();
                            break;
                        }
            }
            if (!found) {
                found.reset(new VXNDPresetCategory());
                found.get()->setUUID(e.id);
                found.get()->setName(e.name);
                // saveCategory refuses a usage of 0, so a chain entry without a positive usage
                // gets 1. An empty type becomes the user category type in the same way.
                found.get()->setUsage(e.usage > 0 ? e.usage : 1);
                found.get()->setType(
                    e.type.isEmpty() ? QString::fromLatin1(VXNDPresetCategory::kUserCategoryType) : e.type);
                found.get()->setPluginIDs(e.plugins);
                found.get()->setParentUUID(parent);
                if (VXResult err = saveCategory(found.get(), QString())) return err;
            }
            // Recorded for found and for created categories alike, as children may stand below
            // either. After the last turn `leaf` is the category the preset joins.
            placedAs.insert(e.id, found.get()->getUUID());
            leaf = found.get()->getUUID();
        }
        // Without an identifier in the line the file's base name serves, as it does for presets
        // outside a package.
        const QString presetID = line.presetID.isEmpty() ? QFileInfo(path).completeBaseName() : line.presetID;
        VXSQLiteStatement s = d->db.prepare(
            "INSERT OR REPLACE INTO presets(id, name, category, archive, factory, modified, usage, "
            "visible, plugins) VALUES(?, ?, ?, ?, ?, ?, ?, 1, ?)");
        s.bind(1, presetID).bind(2, name).bind(3, line.chain.last().name).bind(4, archive);
        s.bind(5, factory).bind(6, nowText()).bind(7, line.usage).bind(8, joinIDs(line.plugins));
        if (VXResult err = s.exec()) return err;
        // A membership that already exists is left as it is, so taking in the same package again
        // does not fail. Other memberships of the preset are kept too.
        VXSQLiteStatement m = d->db.prepare(
            "INSERT OR IGNORE INTO preset_category_members(preset_id, category_id) VALUES(?, ?)");
        m.bind(1, presetID).bind(2, leaf);
        return m.exec();
    }
    // Only the last extension is cut off: "Soft.Light.vxpreset" gives "Soft.Light". The same file
    // name gives the same identifier, so ingesting again replaces the preset.
    const QString id = QFileInfo(path).completeBaseName();
    // "usage;type;plug-in;name[;hidden]": a member of that category. The category is
    // found as getCategoryCopy finds it and made when missing, so a preset
    // shipped for a category nobody opened yet still lists.
    const QStringList parts = category.split(QLatin1Char(';'));
    // "1;look;;Looks" has four parts: usage 1, type "look", no plug-in, name "Looks". "Portraits"
    // has one part, so isKey stays false, the usage is 0 and the preset gets no membership. A
    // first part that is no number has the same effect.
    bool isKey = false;
    const int32_t usage = parts.size() == 4 || parts.size() == 5 ? parts[0].trimmed().toInt(&isKey) : 0;
    QString categoryID;
    QStringList plugins;
    if (isKey && usage > 0 && !parts[1].trimmed().isEmpty()) {
        const QString type = parts[1].trimmed();
        const QString plugin = parts[2].trimmed();
        VXNDCategoryOwner found;
        if (VXResult err = getCategoryCopy(usage, type, plugin, found.out())) return err;
        // Name and visibility from the file apply only to a category made here; one that exists
        // keeps its own. An empty name part falls back to the type.
        if (!found) {
            found.reset(new VXNDPresetCategory());
            found.get()->setUsage(usage);
            found.get()->setType(type);
            found.get()->setName(parts[3].trimmed().isEmpty() ? type : parts[3].trimmed());
            if (!plugin.isEmpty()) found.get()->setPluginIDs({plugin});
            found.get()->setVisibleToUser(parts.size() < 5 || parts[4].trimmed() != QLatin1String("hidden"));
            if (VXResult err = saveCategory(found.get(), QString())) return err;
        }
        categoryID = found.get()->getUUID();
        if (!plugin.isEmpty()) plugins.append(plugin);
    }
    VXSQLiteStatement s =
        d->db.prepare("INSERT OR REPLACE INTO presets(id, name, category, archive, factory, modified, usage, "
                      "visible, plugins) VALUES(?, ?, ?, ?, ?, ?, ?, 1, ?)");
    // The category text is stored as it was read, also when it was no key, while listing by
    // category goes through the membership table.
    s.bind(1, id).bind(2, name).bind(3, category).bind(4, archive);
    s.bind(5, factory).bind(6, nowText()).bind(7, usage).bind(8, joinIDs(plugins));
    if (VXResult err = s.exec()) return err;
    if (categoryID.isEmpty()) return kVXNoErr;
    VXSQLiteStatement m =
        d->db.prepare("INSERT OR IGNORE INTO preset_category_members(preset_id, category_id) VALUES(?, ?)");
    m.bind(1, id).bind(2, categoryID);
    return m.exec();
}

// The columns presetFromRow reads: the record, then its memberships as one
// newline-separated text (one query for a list instead of one per preset).
#define VX_ND_PRESET_COLUMNS                                                                                 \
    "id, name, archive, factory, usage, visible, plugins, (SELECT group_concat(category_id, char(10)) FROM " \
    "preset_category_members WHERE preset_id = presets.id)"

// Reads by position, so the indexes have to follow the order in VX_ND_PRESET_COLUMNS. The new
// object belongs to the caller. Memberships come as one text from the subquery, and a preset
// without any gets an empty list.
static VXNDPresetWrapper* presetFromRow(const VXSQLiteStatement& s) {
    auto* p = new VXNDPresetWrapper(s.blob(2), s.int32(4));
    p->setUUID(s.text(0));
    p->setName(s.text(1));
    p->setFactory(s.int32(3) != 0);
    p->setVisibleToUser(s.int32(5) != 0);
    p->setPluginIDs(splitIDs(s.text(6)));
    p->setCategoryIDs(splitIDs(s.text(7)));
    return p;
}

// The columns categoryFromRow reads.
#define VX_ND_CATEGORY_COLUMNS "id, usage, name, type, visible, plugins, default_preset, parent, user_hidden"

// Positions follow VX_ND_CATEGORY_COLUMNS; a column added there goes at the end or moves every
// index here. getCategoryCopy also reads the plug-ins at position 5 by itself.
static VXNDPresetCategory* categoryFromRow(const VXSQLiteStatement& s) {
    auto* c = new VXNDPresetCategory();
    c->setUUID(s.text(0));
    c->setUsage(s.int32(1));
    c->setName(s.text(2));
    c->setType(s.text(3));
    c->setVisibleToUser(s.int32(4) != 0);
    c->setPluginIDs(splitIDs(s.text(5)));
    c->setDefaultPreset(s.text(6));
    c->setParentUUID(s.text(7));
    c->setUserHidden(s.int32(8) != 0);
    return c;
}

// Finds a category by usage, type and plug-in. No match is kVXNoErr with a null pointer, which
// storeIngestedPreset and installDefaultStyle take as the sign to create one.
VXResult VXNDService::getCategoryCopy(int32_t usage, const QString& type, const QString& pluginID,
                                      VXNDPresetCategory** category) {
    if (!category) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *category = nullptr;
    if (type.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT " VX_ND_CATEGORY_COLUMNS
                                        " FROM preset_categories WHERE usage = ? AND type = ? ORDER BY id");
    s.bind(1, usage).bind(2, type);
    // The plug-ins are one newline-separated column, so they are compared here and not in SQL: a
    // category for "p1" and "p2" answers "p2", but not an empty plug-in. Should several match, the
    // lowest identifier wins.
    while (s.next()) {
        if (!pluginsMatch(splitIDs(s.text(5)), pluginID)) continue;
        *category = categoryFromRow(s);
        return kVXNoErr;
    }
    if (VXResult err = s.error()) return VXLogEvent(err, __FILE__, __LINE__);
    return kVXNoErr;
}

// An unknown identifier is not an error: the pointer stays null and the result is kVXNoErr.
// getPresetCopy differs and answers kVXErrNotFound.
VXResult VXNDService::getCategoryByUUIDCopy(const QString& id, VXNDPresetCategory** category) {
    if (!category) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *category = nullptr;
    if (id.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_ND_GUARD();
    VXSQLiteStatement s =
        d->db.prepare("SELECT " VX_ND_CATEGORY_COLUMNS " FROM preset_categories WHERE id = ?");
    s.bind(1, id);
    if (!s.next()) return s.error() ? VXLogEvent(s.error(), __FILE__, __LINE__) : kVXNoErr;
    *category = categoryFromRow(s);
    return kVXNoErr;
}

VXResult VXNDService::getCategoryByNameCopy(const QString& type, const QString& name, int32_t usage,
                                            VXNDPresetCategory** category) {
    if (!category) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *category = nullptr;
    if (type.isEmpty() || name.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_ND_GUARD();
    // Top-level categories first; among nested ones of the same name the
    // order is fixed by the identifier, so the answer does not change
    // between calls.
    VXSQLiteStatement s = d->db.prepare("SELECT " VX_ND_CATEGORY_COLUMNS
                                        " FROM preset_categories WHERE type = ? AND name = ? AND "
                                        "(? = 0 OR usage = ?) ORDER BY parent != '', id LIMIT 1");
    // A usage of 0 matches all usages, which is why the value is bound twice: once for the test
    // against 0 and once for the comparison.
    s.bind(1, type).bind(2, name).bind(3, usage).bind(4, usage);
    if (!s.next()) return s.error() ? VXLogEvent(s.error(), __FILE__, __LINE__) : kVXNoErr;
    *category = categoryFromRow(s);
    return kVXNoErr;
}

// Creates or replaces a category. The checks on names, duplicates and parents all run before the
// one write, under the same lock, so a refused category leaves the store unchanged and no other
// thread can break a check after it was made.
VXResult VXNDService::saveCategory(VXNDPresetCategory* category, const QString& context) {
    if (!category) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // An untyped category cannot be found by getCategoryCopy or by name, only by its identifier,
    // so it has to bring one along.
    if (category->usage() == 0 || (category->type().isEmpty() && category->getUUID().isEmpty()))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    const bool user = category->type() == QLatin1String(VXNDPresetCategory::kUserCategoryType);
    {
        VX_ND_GUARD();
        if (user) {
            // The user's categories are told apart by name within a parent;
            // the same name may stand in different parents.
            // Categories of different modules (no plug-in in common) never
            // meet in one list, so they may share a name anywhere.
            VXSQLiteStatement twin = d->db.prepare("SELECT plugins FROM preset_categories WHERE type = ? AND "
                                                   "parent = ? AND name = ? AND id != ?");
            // A null QString is passed as an empty text. Comparing a column with NULL is never
            // true in SQL, so a bound NULL would hide every twin. The identifier test keeps a
            // category from clashing with its own stored row.
            twin.bind(1, category->type())
                .bind(2, category->parentUUID().isNull() ? QStringLiteral("") : category->parentUUID())
                .bind(3, category->name())
                .bind(4, category->getUUID().isNull() ? QStringLiteral("") : category->getUUID());
            while (twin.next()) {
                const QStringList other = splitIDs(twin.text(0));
                const QStringList mine = category->pluginIDs();
                // Two lists meet when they have a plug-in in common or are both empty. {p1, p2}
                // against {p2} is a clash, while {p1} against an empty list is not, and both
                // categories may keep the name.
                bool shared = other.isEmpty() && mine.isEmpty();
                for (const QString& plugin : mine)
                    shared |= other.contains(plugin);
                if (!shared) continue;
                VXLogWithParams(kVXLogError, "VXNDService", kVXErrBadArgument,
                                "A category named %s is already in that parent.",
                                category->name().toUtf8().constData());
                return kVXErrBadArgument;
            }
            if (VXResult err = twin.error()) return VXLogEvent(err, __FILE__, __LINE__);
        } else {
            // One category per usage, type and plug-in: a second one would
            // split the styles of a panel in two. Untyped categories are
            // found by identifier only, so any number of them may share a
            // plug-in.
            VXSQLiteStatement dup = d->db.prepare(
                "SELECT id, plugins FROM preset_categories WHERE usage = ? AND type = ? AND type != ''");
            dup.bind(1, category->usage()).bind(2, category->type());
            while (dup.next()) {
                // The category's own row is passed over, otherwise saving a change to an existing
                // category would be refused as a duplicate of itself.
                if (dup.text(0) == category->getUUID()) continue;
                const QStringList other = splitIDs(dup.text(1));
                // An empty plug-in list is tested as one empty plug-in, which pluginsMatch takes
                // for a category without plug-ins. With a plain loop over an empty list nothing
                // would be compared and a second such category could be stored.
                for (const QString& plugin :
                     category->pluginIDs().isEmpty() ? QStringList{QString()} : category->pluginIDs())
                    if (pluginsMatch(other, plugin)) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
            }
        }
        // The parent must be there, and walking up from it must never meet
        // the category itself: a category moved below one of its own
        // descendants would make the tree a cycle that every walk of it
        // follows without end.
        QString ancestor = category->parentUUID();
        QSet<QString> seen;
        // Walks up one parent at a time until the top, which has an empty parent. Moving A below
        // C, where C is below B and B below A, visits C, then B, then A, and is refused there. A
        // new category without an identifier can never meet itself.
        while (!ancestor.isEmpty()) {
            if (ancestor == category->getUUID()) {
                VXLogWithParams(kVXLogError, "VXNDService", kVXErrBadArgument,
                                "Category %s cannot be placed below itself or one of its own categories.",
                                category->name().toUtf8().constData());
                return kVXErrBadArgument;
            }
            VXSQLiteStatement up = d->db.prepare("SELECT parent FROM preset_categories WHERE id = ?");
            up.bind(1, ancestor);
            if (!up.next()) {
                if (VXResult err = up.error()) return VXLogEvent(err, __FILE__, __LINE__);
                VXLogWithParams(kVXLogError, "VXNDService", kVXErrBadArgument,
                                "The parent of category %s is not in the store.",
                                category->name().toUtf8().constData());
                return kVXErrBadArgument;
            }
            // A tree this store wrote never holds a cycle; one changed
            // elsewhere might, and is not walked for ever.
            seen.insert(ancestor);
            ancestor = up.text(0);
            if (seen.contains(ancestor)) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
        }
        QString id = category->getUUID();
        // Written without braces, the same plain form uuidFromValue and defaultStyleID produce.
        if (id.isEmpty()) id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Children and members refer to the category by identifier from other rows, so replacing
        // the row of an existing category leaves both in place.
        VXSQLiteStatement s = d->db.prepare(
            "INSERT OR REPLACE INTO preset_categories(id, usage, name, type, visible, plugins, "
            "default_preset, modified, parent, user_hidden) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, id)
            .bind(2, category->usage())
            .bind(3, category->name())
            // An untyped category is stored with an empty type, never NULL.
            .bind(4, category->type().isNull() ? QStringLiteral("") : category->type())
            .bind(5, category->isVisibleToUser() ? 1 : 0)
            .bind(6, joinIDs(category->pluginIDs()))
            .bind(7, category->defaultPreset())
            .bind(8, nowText())
            .bind(9, category->parentUUID().isNull() ? QStringLiteral("") : category->parentUUID())
            .bind(10, category->userHidden() ? 1 : 0);
        if (VXResult err = s.exec()) return VXLogEvent(err, __FILE__, __LINE__);
        // Set only after the row is written, so a failed save leaves a new category without an
        // identifier, and the caller can read the identifier from the object after success.
        category->setUUID(id);
    }
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kCategorySaved, category->getUUID(), context});
    d->bus.post(msg);
    return kVXNoErr;
}

// Deletes a category that has no sub-categories. Its presets stay in the store and only lose this
// membership.
VXResult VXNDService::deleteCategory(VXNDPresetCategory* category, const QString& context) {
    if (!category) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const QString id = category->getUUID();
    if (id.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    {
        VX_ND_GUARD();
        // Refusing here keeps the tree whole: children left behind would name a parent that is not
        // in the store, and saveCategory would then turn them down.
        VXSQLiteStatement child = d->db.prepare("SELECT 1 FROM preset_categories WHERE parent = ? LIMIT 1");
        child.bind(1, id);
        if (child.next()) {
            VXLogWithParams(kVXLogError, "VXNDService", kVXErrBadArgument,
                            "Category %s still holds categories and is kept.",
                            category->name().toUtf8().constData());
            return kVXErrBadArgument;
        }
        if (VXResult err = child.error()) return VXLogEvent(err, __FILE__, __LINE__);
        // The row and its memberships go together or not at all.
        if (VXResult err = d->db.begin()) return VXLogEvent(err, __FILE__, __LINE__);
        VXSQLiteStatement s = d->db.prepare("DELETE FROM preset_categories WHERE id = ?");
        s.bind(1, id);
        VXResult err = s.exec();
        // Read directly after the delete, since the next statement would overwrite the count.
        const bool found = !err && d->db.changes() > 0;
        if (!err && found) {
            VXSQLiteStatement m = d->db.prepare("DELETE FROM preset_category_members WHERE category_id = ?");
            m.bind(1, id);
            err = m.exec();
        }
        if (!err && found) err = d->db.commit();
        // A category that was not there also goes through rollback, because the transaction is
        // already open. It is reported without a log entry, unlike a database error.
        if (err || !found) {
            d->db.rollback();
            return err ? VXLogEvent(err, __FILE__, __LINE__) : kVXErrNotFound;
        }
    }
    VXNDServiceMsg msg;
    msg.records.append({VXNDServiceRecord::kCategoryDeleted, id, context});
    d->bus.post(msg);
    return kVXNoErr;
}

// Lists the presets of one category by name. An unknown category is kVXErrNotFound, while a known
// one without presets is an empty list with kVXNoErr.
VXResult VXNDService::presetsByCategoryCopy(const QString& categoryID,
                                            std::vector<VXNDPresetOwner>* presets) {
    if (!presets) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    presets->clear();
    VX_ND_GUARD();
    // Asked first, because the query below returns no rows in both cases and could not tell them
    // apart.
    VXSQLiteStatement c = d->db.prepare("SELECT id FROM preset_categories WHERE id = ?");
    c.bind(1, categoryID);
    if (!c.next()) return c.error() ? VXLogEvent(c.error(), __FILE__, __LINE__) : kVXErrNotFound;
    VXSQLiteStatement s =
        d->db.prepare("SELECT " VX_ND_PRESET_COLUMNS " FROM presets WHERE id IN (SELECT preset_id FROM "
                      "preset_category_members WHERE category_id = ?) ORDER BY name, id");
    s.bind(1, categoryID);
    while (s.next())
        presets->emplace_back(presetFromRow(s));
    // What was read before the failure is dropped, so a list is either complete or empty.
    if (VXResult err = s.error()) {
        presets->clear();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

VXResult VXNDService::presetsByCategoryCopy(const QString& categoryID, VXNDPresetIterator** iterator) {
    if (!iterator) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *iterator = nullptr;
    std::vector<VXNDPresetOwner> presets;
    // The iterator takes over the finished list, so presets saved or deleted later do not show in
    // it.
    if (VXResult err = presetsByCategoryCopy(categoryID, &presets)) return err;
    *iterator = new VXNDPresetIterator(std::move(presets));
    return kVXNoErr;
}

// An empty parent means the top level. Categories come sorted by name, and the two flags let in
// what is otherwise left out: those the user has hidden and those marked not visible.
VXResult VXNDService::subCategoriesCopy(const VXNDServiceUUID& parentUUID, bool includeUserHidden,
                                        bool includeNotVisible, std::vector<VXNDCategoryOwner>* categories) {
    if (!categories) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    categories->clear();
    VX_ND_GUARD();
    // A flag bound as 1 makes its bracket true for every row and switches that filter off; bound
    // as 0 it leaves the column test to decide.
    VXSQLiteStatement s = d->db.prepare("SELECT " VX_ND_CATEGORY_COLUMNS
                                        " FROM preset_categories WHERE parent = ? AND (? OR user_hidden = 0) "
                                        "AND (? OR visible != 0) ORDER BY name, id");
    s.bind(1, parentUUID.isNull() ? QStringLiteral("") : parentUUID)
        .bind(2, includeUserHidden ? 1 : 0)
        .bind(3, includeNotVisible ? 1 : 0);
    while (s.next())
        categories->emplace_back(categoryFromRow(s));
    if (VXResult err = s.error()) {
        categories->clear();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    // An empty list may be a parent that is not there (asked only then: a
    // tree is walked one parent after the other).
    if (categories->empty() && !parentUUID.isEmpty()) {
        VXSQLiteStatement c = d->db.prepare("SELECT id FROM preset_categories WHERE id = ?");
        c.bind(1, parentUUID);
        if (!c.next()) return c.error() ? VXLogEvent(c.error(), __FILE__, __LINE__) : kVXErrNotFound;
    }
    return kVXNoErr;
}

// Counts hidden and invisible sub-categories too, so true does not promise that a filtered
// subCategoriesCopy returns something. An unknown category gives false and no error.
VXResult VXNDService::hasSubCategories(const VXNDServiceUUID& categoryUUID, bool* has) {
    if (!has) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *has = false;
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT 1 FROM preset_categories WHERE parent = ? LIMIT 1");
    s.bind(1, categoryUUID.isNull() ? QStringLiteral("") : categoryUUID);
    *has = s.next();
    if (VXResult err = s.error()) return VXLogEvent(err, __FILE__, __LINE__);
    return kVXNoErr;
}

// Looks only at the membership table, so the visibility of the presets plays no part, and an
// unknown category gives false.
VXResult VXNDService::hasMemberPresets(const VXNDServiceUUID& categoryUUID, bool* has) {
    if (!has) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *has = false;
    VX_ND_GUARD();
    VXSQLiteStatement s =
        d->db.prepare("SELECT 1 FROM preset_category_members WHERE category_id = ? LIMIT 1");
    s.bind(1, categoryUUID);
    *has = s.next();
    if (VXResult err = s.error()) return VXLogEvent(err, __FILE__, __LINE__);
    return kVXNoErr;
}

// Returns every category at all levels in one flat list, hidden and invisible ones included. The
// tree can be rebuilt from each one's parent identifier.
VXResult VXNDService::categoriesCopy(std::vector<VXNDCategoryOwner>* categories) {
    if (!categories) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    categories->clear();
    VX_ND_GUARD();
    VXSQLiteStatement s =
        d->db.prepare("SELECT " VX_ND_CATEGORY_COLUMNS " FROM preset_categories ORDER BY name, id");
    while (s.next())
        categories->emplace_back(categoryFromRow(s));
    if (VXResult err = s.error()) {
        categories->clear();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

// Unlike the category lookups, an identifier that is not there is an error here.
// installDefaultStyle uses that to notice a style not installed yet.
VXResult VXNDService::getPresetCopy(const QString& id, VXNDPresetWrapper** preset) {
    if (!preset) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *preset = nullptr;
    if (id.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT " VX_ND_PRESET_COLUMNS " FROM presets WHERE id = ?");
    s.bind(1, id);
    if (!s.next()) return s.error() ? VXLogEvent(s.error(), __FILE__, __LINE__) : kVXErrNotFound;
    *preset = presetFromRow(s);
    return kVXNoErr;
}

// Writes one preset with its memberships. The caller holds the lock, and `existed` must not be
// null. All checks come before begin, so an early return leaves no transaction open. Posting is
// left to the callers, which know whether one preset or a batch was saved.
VXResult VXNDService::storePreset(VXNDPresetWrapper* preset, bool mustExist, bool* existed,
                                  const QString& modified) {
    if (!preset) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (preset->name().trimmed().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    *existed = false;
    QString id = preset->getUUID();
    if (!id.isEmpty()) {
        VXSQLiteStatement e = d->db.prepare("SELECT id FROM presets WHERE id = ?");
        e.bind(1, id);
        *existed = e.next();
        if (VXResult err = e.error()) return VXLogEvent(err, __FILE__, __LINE__);
    }
    // With `mustExist` a preset that has no identifier is refused as well, since `existed` is then
    // still false.
    if (mustExist && !*existed) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    // Every category has to be in the store already. A preset that names one unknown category is
    // refused as a whole, so no membership can point to nothing.
    for (const QString& category : preset->categoryIDs()) {
        VXSQLiteStatement c = d->db.prepare("SELECT id FROM preset_categories WHERE id = ?");
        c.bind(1, category);
        if (!c.next()) return VXLogEvent(c.error() ? c.error() : kVXErrBadArgument, __FILE__, __LINE__);
    }
    // A new identifier has no memberships to replace.
    const bool fresh = id.isEmpty();
    if (fresh) id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The record and its memberships change together or not at all.
    if (VXResult err = d->db.begin()) return VXLogEvent(err, __FILE__, __LINE__);
    VXSQLiteStatement s =
        d->db.prepare("INSERT OR REPLACE INTO presets(id, name, category, archive, factory, "
                      "modified, usage, visible, plugins) VALUES(?, ?, '', ?, ?, ?, ?, ?, ?)");
    // The category text column is written empty; presets saved this way belong to categories
    // through the membership table only. A time passed in `modified` is used as it is, otherwise
    // the current one.
    s.bind(1, id)
        .bind(2, preset->name())
        .bind(3, preset->data())
        .bind(4, preset->isFactory() ? 1 : 0)
        .bind(5, modified.isEmpty() ? nowText() : modified)
        .bind(6, preset->usage())
        .bind(7, preset->isVisibleToUser() ? 1 : 0)
        .bind(8, joinIDs(preset->pluginIDs()));
    VXResult err = s.exec();
    // The stored memberships are replaced by the list in the object, not added to, so a category
    // taken off the list is really left.
    if (!err && !fresh) {
        VXSQLiteStatement m = d->db.prepare("DELETE FROM preset_category_members WHERE preset_id = ?");
        m.bind(1, id);
        err = m.exec();
    }
    // A plain insert, so a category listed twice breaks the table's primary key, and the whole
    // save of this preset is undone.
    for (int i = 0; !err && i < preset->categoryIDs().size(); ++i) {
        VXSQLiteStatement m =
            d->db.prepare("INSERT INTO preset_category_members(preset_id, category_id) VALUES(?, ?)");
        m.bind(1, id).bind(2, preset->categoryIDs()[i]);
        err = m.exec();
    }
    if (!err) err = d->db.commit();
    if (err) {
        d->db.rollback();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    // The object gets its new identifier only after the commit. After a failure it is as before
    // and can be saved again as a new preset.
    preset->setUUID(id);
    return kVXNoErr;
}

// Saves one preset and tells listeners whether it was added or changed, by what storePreset found
// before writing. On success the object carries its identifier, which the message uses.
VXResult VXNDService::savePreset(VXNDPresetWrapper* preset, bool mustExist, const QString& context) {
    if (!preset) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    if (preset->name().trimmed().isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    bool existed = false;
    {
        VX_ND_GUARD();
        if (VXResult err = storePreset(preset, mustExist, &existed)) return err;
    }
    VXNDServiceMsg msg;
    msg.records.append({existed ? VXNDServiceRecord::kPresetChanged : VXNDServiceRecord::kPresetAdded,
                        preset->getUUID(), context});
    d->bus.post(msg);
    return kVXNoErr;
}

// Saves what can be saved: a preset that fails does not stop the others. With three presets and a
// null in the middle, `results` holds kVXNoErr, kVXErrNullObject, kVXNoErr, two records are posted
// and kVXErrNullObject is returned. Callers that need to know which ones failed have to pass
// `results`.
VXResult VXNDService::savePresets(const std::vector<VXNDPresetWrapper*>& presets, const QString& context,
                                  std::vector<VXResult>* results) {
    if (results) results->assign(presets.size(), kVXNoErr);
    if (presets.empty()) return kVXNoErr;
    VXResult first = kVXNoErr;
    VXNDServiceMsg msg;
    {
        VX_ND_GUARD();
        // Each preset is a savepoint of the one transaction: a preset that
        // fails is undone alone.
        const bool own = !d->db.inBatch();
        // One time for the batch: its presets are stored together.
        const QString now = nowText();
        // A batch that is already open is joined: it is neither begun nor committed here, so its
        // owner decides when the presets become final.
        if (own)
            if (VXResult err = d->db.beginBatch()) return VXLogEvent(err, __FILE__, __LINE__);
        for (size_t i = 0; i < presets.size(); ++i) {
            bool existed = false;
            VXResult err = presets[i] ? storePreset(presets[i], false, &existed, now)
                                      : VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
            if (results) (*results)[i] = err;
            if (err) {
                if (!first) first = err;
                continue;
            }
            // Collected during the loop and posted in one message after the lock is gone, so a
            // large import wakes each listener once.
            msg.records.append({existed ? VXNDServiceRecord::kPresetChanged : VXNDServiceRecord::kPresetAdded,
                                presets[i]->getUUID(), context});
        }
        if (own)
            if (VXResult err = d->db.commitBatch()) {
                // Rolled back: nothing of the batch is stored.
                if (results) results->assign(presets.size(), err);
                return VXLogEvent(err, __FILE__, __LINE__);
            }
    }
    if (!msg.records.isEmpty()) d->bus.post(msg);
    return first;
}

// Reads all presets in name order and filters them here. The cheap column tests come first, so an
// object is built only for a preset that passes them all. The list comes back empty when the query
// fails.
VXResult VXNDService::searchPresets(const VXNDSearchParams& params, std::vector<VXNDPresetOwner>* presets) {
    if (!presets) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    presets->clear();
    VX_ND_GUARD();
    VXSQLiteStatement s = d->db.prepare("SELECT " VX_ND_PRESET_COLUMNS " FROM presets ORDER BY name, id");
    const QString wanted = params.text.trimmed();
    while (s.next()) {
        // Filters left at their neutral value let everything through: usage 0, an empty plug-in
        // and an empty text.
        if (params.usage != 0 && s.int32(4) != params.usage) continue;
        if (!params.includeHidden && s.int32(5) == 0) continue;
        if (!params.pluginID.isEmpty() && !splitIDs(s.text(6)).contains(params.pluginID)) continue;
        const QString name = s.text(1);
        // The text is trimmed and compared without regard to case by Qt, which also folds letters
        // outside ASCII. " warm " finds "Warm Tone" when substrings count, and only a preset named
        // "Warm" or "WARM" and the like when they do not.
        if (!wanted.isEmpty()) {
            const bool hit = params.matchSubstring ? name.contains(wanted, Qt::CaseInsensitive)
                                                   : name.compare(wanted, Qt::CaseInsensitive) == 0;
            if (!hit) continue;
        }
        presets->emplace_back(presetFromRow(s));
    }
    if (VXResult err = s.error()) {
        presets->clear();
        return VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

// The same type, plug-in and name give the same identifier on every computer and at every start,
// which lets installDefaultStyle recognise a style it installed before. The newlines between the
// parts keep "ab" with "c" apart from "a" with "bc".
QString VXNDService::defaultStyleID(const QString& categoryType, const QString& pluginID,
                                    const QString& name) {
    // Part of every identifier made here, so it has to stay as it is. Another value would make the
    // installed styles look new and add each a second time.
    static const QUuid kNamespace(QStringLiteral("6d1f6a52-43c1-4f0e-9a5e-1c7d2b7f3e10"));
    return QUuid::createUuidV5(kNamespace,
                               categoryType + QLatin1Char('\n') + pluginID + QLatin1Char('\n') + name)
        .toString(QUuid::WithoutBraces);
}

// Stops at the first style that fails; those before it stay installed, and a later call passes
// over them quickly.
VXResult VXNDService::installDefaultStyles(const QList<VXNDDefaultStyle>& styles) {
    for (const VXNDDefaultStyle& style : styles)
        if (VXResult err =
                installDefaultStyle(style, defaultStyleID(style.categoryType, style.pluginID, style.name)))
            return err;
    return kVXNoErr;
}

// Installs one factory style under a fixed identifier, with its category when that is missing.
// Running it again with the same style changes nothing.
VXResult VXNDService::installDefaultStyle(const VXNDDefaultStyle& style, const QString& id) {
    if (style.categoryType.isEmpty() || style.name.isEmpty() || id.isEmpty())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    VXNDCategoryOwner category;
    if (VXResult err = getCategoryCopy(kVXNDUsageStyle, style.categoryType, style.pluginID, category.out()))
        return err;
    // Noted before the block below fills `category`, which afterwards is never empty and could no
    // longer tell a found category from a new one.
    const bool existed = category.get() != nullptr;
    if (!category) {
        category.reset(new VXNDPresetCategory());
        category.get()->setUsage(kVXNDUsageStyle);
        category.get()->setType(style.categoryType);
        category.get()->setName(style.categoryName.isEmpty() ? style.categoryType : style.categoryName);
        if (!style.pluginID.isEmpty()) category.get()->setPluginIDs({style.pluginID});
    }
    // True when the category row needs no write: it was there, and this style is either not the
    // default or already named as it. An existing category whose default is another style is saved
    // again for a default style.
    const bool categoryKept = existed && (!style.isDefault || category.get()->defaultPreset() == id);
    if (categoryKept) {
        // Installed as it is already (every start installs the product's
        // styles): nothing is written again.
        VXNDPresetOwner present;
        if (getPresetCopy(id, present.out()) == kVXNoErr && present) {
            const VXNDPresetWrapper* p = present.get();
            const QStringList plugins =
                style.pluginID.isEmpty() ? QStringList() : QStringList{style.pluginID};
            // Any difference, such as a new archive in an update or a membership changed since,
            // leads to a full save under the same identifier, which restores the style as shipped.
            if (p->isFactory() && p->usage() == kVXNDUsageStyle && p->name() == style.name &&
                p->data() == style.data && p->categoryIDs() == QStringList{category.get()->getUUID()} &&
                p->pluginIDs() == plugins)
                return kVXNoErr;
        }
    }
    if (style.isDefault && category.get()->defaultPreset() != id) category.get()->setDefaultPreset(id);
    // The category has to be saved before the preset: a new one gets its identifier in
    // saveCategory, and storePreset refuses categories that are not in the store. The default may
    // name a preset that is written only a moment later, as saveCategory does not look it up.
    if (!categoryKept)
        if (VXResult err = saveCategory(category.get(), QStringLiteral("installDefaultStyles"))) return err;
    VXNDPresetOwner preset(new VXNDPresetWrapper(style.data, kVXNDUsageStyle));
    preset.get()->setUUID(id);
    preset.get()->setName(style.name);
    preset.get()->setFactory(true);
    preset.get()->addCategoryID(category.get()->getUUID());
    if (!style.pluginID.isEmpty()) preset.get()->setPluginIDs({style.pluginID});
    return savePreset(preset.get(), false, QStringLiteral("installDefaultStyles"));
}

// ---------------------------------------------------------------- utilities

namespace {

// The service asked, add-referenced for the call: the one given, else the
// shared one; null (1026 logged) when there is none.
VXNDService* serviceFor(VXNDService* given) {
    // A given service gets a reference too, so the caller can release in both cases without asking
    // where it came from. For the shared one the reference keeps it alive when another thread
    // replaces it during the call.
    VXNDService* service = given;
    if (service)
        service->AddRef();
    else
        service = VXNDService::sharedInstanceAddRef();
    if (!service) VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    return service;
}

using ServiceRef = VXRefOwner<VXNDService>;

// A failure as callers log it: every code but a cancel.
VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}

} // namespace

// The iterator works on a list copied from the store, so it stays valid after the service is gone
// and does not see later changes. On failure the pointer is null.
VXResult VXNDUtilities::categoryIteratorCreate(const VXNDServiceUUID& parentUUID, bool includeUserHidden,
                                               bool includeNotVisible, VXNDCategoryIterator** iterator,
                                               VXNDService* service) {
    if (!iterator) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *iterator = nullptr;
    // The owner gives the reference taken by serviceFor back on every return path.
    ServiceRef ref(serviceFor(service));
    if (!ref) return kVXErrNullObject;
    std::vector<VXNDCategoryOwner> categories;
    if (VXResult err =
            ref.get()->subCategoriesCopy(parentUUID, includeUserHidden, includeNotVisible, &categories))
        return logged(err, __LINE__);
    *iterator = new VXNDCategoryIterator(std::move(categories));
    return kVXNoErr;
}

// Passes the service's result on, so an unknown category gives kVXErrNotFound and a null iterator,
// while an empty category gives an iterator over nothing.
VXResult VXNDUtilities::presetIteratorCreate(const VXNDServiceUUID& categoryUUID,
                                             VXNDPresetIterator** iterator, VXNDService* service) {
    if (!iterator) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *iterator = nullptr;
    ServiceRef ref(serviceFor(service));
    if (!ref) return kVXErrNullObject;
    return logged(ref.get()->presetsByCategoryCopy(categoryUUID, iterator), __LINE__);
}

// False stands for no sub-categories and also for a missing service or a failed query, which is
// logged. Callers that must tell these apart use hasSubCategories.
bool VXNDUtilities::hasCategories(const VXNDServiceUUID& categoryUUID, VXNDService* service) {
    ServiceRef ref(serviceFor(service));
    bool has = false;
    if (!ref || logged(ref.get()->hasSubCategories(categoryUUID, &has), __LINE__)) return false;
    return has;
}

// Answers false on failure in the same way; it suits deciding what to show, not whether a category
// may be deleted.
bool VXNDUtilities::hasPresets(const VXNDServiceUUID& categoryUUID, VXNDService* service) {
    ServiceRef ref(serviceFor(service));
    bool has = false;
    if (!ref || logged(ref.get()->hasMemberPresets(categoryUUID, &has), __LINE__)) return false;
    return has;
}
