/*
 * Runs the cloud-sync service as one shared object that passes requests to an optional backend.
 * Most calls take a counted copy of the backend under the lock, release the lock and then forward
 * the request. Without a backend, queries answer with an empty or false result, while requests
 * that need the servers return kVXErrNotSupported and log that once per kind. Switches, the
 * configuration, the status client and the extras interface live in Impl behind one mutex, and
 * notifyStatus pushes a fresh status to the client after several of the changes. startup has to
 * run before sharedInstance gives anything, and shutdown empties the slot again. The same code
 * also carries an older datastore folder over to a new location and opens the job queue inside the
 * datastore folder.
 */
#include "vx/framework/VXNimbrel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <type_traits>

#include "vx/core/VXLog.h"
#include "vx/core/VXSharedInstance.h"
#include "vx/framework/IVXUserDataMigrationTools.h"
#include "vx/framework/VXNimbrelConfig.h"
#include "vx/framework/VXNimbrelJobFacade.h"

namespace {

// The slot is a function-local static, so it is built on first use and is ready however early
// another static asks for it.
VXSharedInstance<VXNimbrel>& sharedSlot() {
    static VXSharedInstance<VXNimbrel> slot;
    return slot;
}

// The servers are out of reach for the whole run: say so once per kind of
// request, not on every call.
void logNotAvailableOnce(std::atomic<bool>& told, const char* what) {
    // exchange sets the flag and returns its earlier value in one step, so when several threads
    // arrive together exactly one sees false and writes the line.
    if (told.exchange(true)) return;
    VXLogWithParams(kVXLogInfo, "VXNimbrel", kVXErrNotSupported, "%s: %s is not available on this platform.",
                    what, VXNimbrel::kDisplayName);
}

// These flags are never set back, so each message appears at most once per process, even across
// shutdown and a new startup. Calls of one kind share a flag: after publishObject has logged
// "Publishing", a failing changePolicy stays silent but still returns its error.
std::atomic<bool> gToldLogin{false};
std::atomic<bool> gToldRestore{false};
std::atomic<bool> gToldClientName{false};
std::atomic<bool> gToldReset{false};
std::atomic<bool> gToldPublish{false};
std::atomic<bool> gToldSync{false};
std::atomic<bool> gToldClients{false};
std::atomic<bool> gToldOriginals{false};
std::atomic<bool> gToldExtras{false};

// T is deduced from the slot alone, because type_identity_t keeps the second parameter out of
// deduction; that is what lets callers pass a plain nullptr to empty a slot. The new object gains
// its reference before the old one loses its own, so storing the object a slot already holds
// cannot destroy it halfway.
template <class T> void retainInto(T** slot, std::type_identity_t<T>* value) {
    if (value) value->AddRef();
    if (*slot) (*slot)->Release();
    *slot = value;
}

// Copies a folder's tree into a new folder `to` (which must not exist);
// false, with `to` removed again, when any part fails.
bool copyTree(const QString& from, const QString& to) {
    // Paths are made relative to this root and hung under the new one: with from "/a/store" and to
    // "/b/store.migrating", the file "/a/store/x/y.db" lands at "/b/store.migrating/x/y.db".
    QDir root(from);
    if (!QDir().mkpath(to)) return false;
    // Hidden and system entries are listed on purpose, as a plain listing would leave them out and
    // the copy would be incomplete without any error.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + QLatin1Char('/') + root.relativeFilePath(source);
        // Real folders are made and everything else goes through QFile::copy, which does not
        // overwrite an existing file. That is one reason why the target has to start out new.
        const bool ok =
            info.isDir() && !info.isSymLink() ? QDir().mkpath(target) : QFile::copy(source, target);
        if (!ok) {
            QDir(to).removeRecursively();
            return false;
        }
    }
    return true;
}

} // namespace

// ---- VXNimbrelAPI -------------------------------------------------------------------------------

VXNimbrelAPI::VXNimbrelAPI(VXNimbrelConfig* config) : mConfig(config) {
    // The API object holds its own reference to the configuration, so it stays usable after the
    // service has switched to another one. The destructor gives the reference back.
    if (mConfig) mConfig->AddRef();
}

VXNimbrelAPI::~VXNimbrelAPI() {
    if (mConfig) mConfig->Release();
}

// None of the arguments is looked at, and the result is the same for each call.
// VXNimbrelJobFacade::queueRestoreFromBackup is the way to keep such a request.
VXResult VXNimbrelAPI::restore(const QString&, const QString&, const QString&, void*) {
    // The request has to reach the sync servers; the caller keeps it as a
    // queued job instead.
    logNotAvailableOnce(gToldRestore, "Moving synced objects to a new client");
    return kVXErrNotSupported;
}

// ---- VXNimbrel ----------------------------------------------------------------------------------

struct VXNimbrel::Impl {
    // Guards the fields below. It is not recursive, so code that holds it must not call backend(),
    // status() or notifyStatus(), which lock it themselves and would deadlock.
    mutable std::mutex lock;
    CBaseCore* catalog = nullptr;
    CBaseCore* settings = nullptr;
    CBaseCore* toolsForFilter = nullptr;
    IVXNimbrelExtras* extras = nullptr;
    VXNimbrel::DataMigration dataMigration;
    VXNimbrelConfig* config = nullptr;
    // The task manager and the status client are plain pointers without a reference, unlike the
    // other service objects here. Whoever passes them in has to keep them alive.
    VXBackgroundTaskMgr* taskMgr = nullptr;
    IVXNimbrelStatusClient* client = nullptr;
    std::shared_ptr<IVXNimbrelBackend> backend;
    bool pausedWriting = false;
    bool pausedUploads = false;
    bool turbo = false;
    bool ready = false;
    bool syncPairs = false;
    bool syncPresets = true;
    bool syncExtras = true;
};

// Both services may be null. Each one given is held until the destructor runs.
VXNimbrel::VXNimbrel(CBaseCore* catalogService, CBaseCore* settingsService) : d(new Impl) {
    retainInto(&d->catalog, catalogService);
    retainInto(&d->settings, settingsService);
}

// Gives back every reference taken by hand; the backend's shared pointer goes with Impl. The slots
// must be emptied before Impl is deleted, because they are its members.
VXNimbrel::~VXNimbrel() {
    retainInto(&d->catalog, nullptr);
    retainInto(&d->settings, nullptr);
    retainInto(&d->toolsForFilter, nullptr);
    retainInto(&d->extras, nullptr);
    if (d->config) d->config->Release();
    delete d;
}

VXResult VXNimbrel::startup(CBaseCore* catalogService, CBaseCore* settingsService) {
    // A second startup while the service exists succeeds but ignores its arguments: the services
    // passed the first time stay in use.
    if (sharedSlot().get()) return kVXNoErr;
    auto* service = new VXNimbrel(catalogService, settingsService);
    // Set before the object goes into the slot, so no other thread can find it there while it is
    // not ready. Nobody else knows the object yet, hence no lock.
    service->d->ready = true;
    sharedSlot().set(service);
    service->Release(); // the slot holds it now
    return kVXNoErr;
}

VXNimbrel* VXNimbrel::sharedInstance() {
    return sharedSlot().get();
}

void VXNimbrel::shutdown() {
    // This extra reference keeps the object, and the mutex inside it, alive while the slot is
    // emptied below.
    VXNimbrel* service = sharedSlot().getAddRef();
    if (!service) return;
    {
        // Code that still holds a reference to the service after shutdown finds it inactive,
        // without client and backend. The configuration and the other retained objects stay until
        // the last reference goes.
        std::lock_guard<std::mutex> lock(service->d->lock);
        service->d->ready = false;
        service->d->client = nullptr;
        service->d->backend.reset();
    }
    sharedSlot().set(nullptr);
    // This may destroy the service, so it has to come after the block that holds its lock.
    service->Release();
}

// Can be called again to swap the configuration. A null one is refused before anything changes, so
// the earlier configuration and task manager stay in place.
VXResult VXNimbrel::initialize(VXBackgroundTaskMgr* taskMgr, VXNimbrelConfig* config, bool* firstRun) {
    if (!config) return VX_LOG_EVENT(kVXErrNullObject);
    {
        std::lock_guard<std::mutex> lock(d->lock);
        // Taken before the old reference is dropped, so passing the current configuration again
        // cannot destroy it.
        config->AddRef();
        if (d->config) d->config->Release();
        d->config = config;
        d->taskMgr = taskMgr;
    }
    // A client that was never signed in has never run its first set-up.
    if (firstRun) *firstRun = config->getUserID().isEmpty();
    // Called with the lock released, since building the status locks again.
    notifyStatus();
    return kVXNoErr;
}

void VXNimbrel::loadConfig() {
    // Nothing of the application's configuration changes what this
    // stand-in does; the status is sent again so a client shows it fresh.
    notifyStatus();
}

// No reference is added for the caller. The pointer is good as long as the service keeps this
// configuration, that is until initialize replaces it or the service is destroyed; to hold it
// longer, add a reference.
VXNimbrelConfig* VXNimbrel::config() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->config;
}

// A null backend is allowed and puts the service back into its offline behaviour. The client hears
// of either change at once, because the online and signed-in parts of the status depend on it.
void VXNimbrel::setBackend(std::shared_ptr<IVXNimbrelBackend> backend) {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->backend = std::move(backend);
    }
    notifyStatus();
}

// The caller gets its own counted copy, so a backend that is replaced or dropped by shutdown
// during a call lives until that call returns. It also means the backend runs without the
// service's lock and may call back into it.
std::shared_ptr<IVXNimbrelBackend> VXNimbrel::backend() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->backend;
}

void VXNimbrel::loginAsync() {
    if (!backend()) logNotAvailableOnce(gToldLogin, "Signing in");
}

bool VXNimbrel::isSignedIn() const {
    const auto servers = backend();
    return servers && servers->isSignedIn();
}

// Having no backend is not an error here: the caller gets kVXNoErr and a count of 0. The result is
// reset before the backend is asked, so no old value of the caller's survives. The list queries
// below follow the same pattern.
VXResult VXNimbrel::countPublishedFiles(int64_t* count) const {
    if (!count) return VX_LOG_EVENT(kVXErrBadArgument);
    *count = 0;
    if (const auto servers = backend()) return servers->countPublishedFiles(count);
    return kVXNoErr;
}

bool VXNimbrel::canListPublished() const {
    const auto servers = backend();
    return servers && servers->canListPublished();
}

VXResult VXNimbrel::publishedKeys(QList<VXExploreKey>* keys) const {
    if (!keys) return VX_LOG_EVENT(kVXErrBadArgument);
    keys->clear();
    if (const auto servers = backend()) return servers->publishedKeys(keys);
    return kVXNoErr;
}

VXResult VXNimbrel::publishedAlbums(QList<VXNimbrelAlbumInfo>* albums) const {
    if (!albums) return VX_LOG_EVENT(kVXErrBadArgument);
    albums->clear();
    if (const auto servers = backend()) return servers->publishedAlbums(albums);
    return kVXNoErr;
}

VXExploreKey VXNimbrel::keyForGlobalID(const QString& globalID, int32_t origin) const {
    if (const auto servers = backend()) return servers->keyForGlobalID(globalID, origin);
    return VXExploreKey();
}

QString VXNimbrel::globalIDForKey(const VXExploreKey& key) const {
    if (const auto servers = backend()) return servers->globalIDForKey(key);
    return QString();
}

bool VXNimbrel::previewAvailable(const QString& globalID) const {
    const auto servers = backend();
    return servers && servers->previewAvailable(globalID);
}

// Unlike the list queries, this reports an error when there is no backend, because success with no
// bytes would look like an original that is empty. The caller's buffer is cleared in both cases.
VXResult VXNimbrel::getOriginalSync(const QString& globalID, QByteArray* bytes) const {
    if (!bytes) return VX_LOG_EVENT(kVXErrBadArgument);
    bytes->clear();
    if (const auto servers = backend()) return servers->getOriginal(globalID, bytes);
    logNotAvailableOnce(gToldOriginals, "Downloading originals");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::getPreviewDataForGuid(const QString& globalID, int32_t kind, bool refresh,
                                          VXNimbrelPreviewData* data) const {
    if (!data) return VX_LOG_EVENT(kVXErrBadArgument);
    *data = VXNimbrelPreviewData();
    if (const auto servers = backend()) return servers->getPreviewData(globalID, kind, refresh, data);
    logNotAvailableOnce(gToldOriginals, "Downloading originals");
    return kVXErrNotSupported;
}

QString VXNimbrel::findOriginalForVersion(const QString& versionGlobalID) const {
    const auto servers = backend();
    return servers ? servers->originalForVersion(versionGlobalID) : QString();
}

// Any error counts as "not available", which covers a missing backend too. On success either a
// text or a positive count is enough: an empty text with count 3 gives true, an empty text with
// count 0 gives false.
bool VXNimbrel::originalAvailable(const QString& globalID) const {
    VXNimbrelPreviewData data;
    // The refresh argument is false, so the backend is not asked to fetch anew just to answer this
    // question.
    if (getPreviewDataForGuid(globalID, 16, false, &data) != kVXNoErr) return false;
    return !data.text.isEmpty() || data.count > 0;
}

bool VXNimbrel::isNetworkReachable() const {
    const auto servers = backend();
    return servers && servers->isNetworkReachable();
}

bool VXNimbrel::isClientGuid(const QString& guid) const {
    const auto servers = backend();
    return servers && servers->isClientGuid(guid);
}

VXResult VXNimbrel::getClientData(const QString& guid, bool refresh, VXNimbrelClientData* data) const {
    if (!data) return VX_LOG_EVENT(kVXErrBadArgument);
    *data = VXNimbrelClientData();
    if (const auto servers = backend()) return servers->getClientData(guid, refresh, data);
    // No servers, no other computers: an empty record says "no such client".
    return kVXNoErr;
}

VXResult VXNimbrel::syncedTopLevelKeys(QStringList* keys) const {
    if (!keys) return VX_LOG_EVENT(kVXErrBadArgument);
    keys->clear();
    if (const auto servers = backend()) return servers->syncedTopLevelKeys(keys);
    return kVXNoErr; // nothing is synced without the servers
}

bool VXNimbrel::isSyncPaused(const QString& globalID) const {
    const auto servers = backend();
    return servers && servers->isSyncPaused(globalID);
}

// ---- Publishing from the folders and albums panes

bool VXNimbrel::isEnabled() const {
    const auto servers = backend();
    return servers && servers->isSyncEnabled();
}

bool VXNimbrel::canPublish() const {
    const auto servers = backend();
    return servers && servers->canPublish();
}

VXResult VXNimbrel::unpublishSync(const QString& globalID, bool flag) {
    if (const auto servers = backend()) return servers->unpublishSync(globalID, flag);
    logNotAvailableOnce(gToldPublish, "Publishing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::changePolicy(const QString& globalID, int32_t policy) {
    // The range is checked before the backend is looked for, so a policy of 3 gives
    // kVXErrBadArgument whether or not there is a backend, and never reaches one.
    if (policy != 1 && policy != 2) return VX_LOG_EVENT(kVXErrBadArgument);
    if (const auto servers = backend()) return servers->changePolicy(globalID, policy);
    logNotAvailableOnce(gToldPublish, "Publishing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::removeClient(const QString& clientGuid, bool flag) {
    // An empty id is refused here, so the backend is never asked to remove a client that was not
    // named.
    if (clientGuid.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (const auto servers = backend()) return servers->removeClient(clientGuid, flag);
    logNotAvailableOnce(gToldClients, "Removing a device");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::filterPhotoPair(const VXExploreKey& photo, const VXExploreKey& album,
                                    bool* leftOut) const {
    if (!leftOut) return VX_LOG_EVENT(kVXErrBadArgument);
    *leftOut = false;
    if (const auto servers = backend()) return servers->filterPhotoPair(photo, album, leftOut);
    return kVXNoErr; // nothing is published, so nothing is left out
}

// A count of 0 can mean either that nothing refers to the object or that there is no backend to
// ask.
int32_t VXNimbrel::nimbrelRefCount(const QString& globalID) const {
    const auto servers = backend();
    return servers ? servers->nimbrelRefCount(globalID) : 0;
}

VXResult VXNimbrel::incrementNimbrelRefCount(const QString& globalID) {
    if (const auto servers = backend()) return servers->incrementNimbrelRefCount(globalID);
    logNotAvailableOnce(gToldPublish, "Publishing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::decrementNimbrelRefCount(const QString& globalID) {
    if (const auto servers = backend()) return servers->decrementNimbrelRefCount(globalID);
    logNotAvailableOnce(gToldPublish, "Publishing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::publishObject(const QString& globalID, int32_t policy) {
    if (const auto servers = backend()) return servers->publishObject(globalID, policy);
    logNotAvailableOnce(gToldPublish, "Publishing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::unpublishObject(const QString& globalID) {
    if (const auto servers = backend()) return servers->unpublishObject(globalID);
    logNotAvailableOnce(gToldPublish, "Publishing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::syncContainer(const QString& globalID) {
    if (const auto servers = backend()) return servers->syncContainer(globalID);
    logNotAvailableOnce(gToldSync, "Syncing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::syncObject(const QString& globalID, bool withOriginal, bool withSettings,
                               int32_t priority) {
    if (const auto servers = backend())
        return servers->syncObject(globalID, withOriginal, withSettings, priority);
    logNotAvailableOnce(gToldSync, "Syncing");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::resetCloudAccount(VXProgress* progress) {
    if (const auto servers = backend()) return servers->resetCloudAccount(progress);
    logNotAvailableOnce(gToldReset, "Resetting the account");
    return kVXErrNotSupported;
}

// The choice is not remembered here. Without a backend it is dropped, and setBackend does not pass
// it on to one that is set later.
void VXNimbrel::setCloudView(bool on) {
    if (const auto servers = backend()) servers->setCloudView(on);
}

QString VXNimbrel::clientGUID() const {
    std::lock_guard<std::mutex> lock(d->lock);
    // The configuration is read with the lock held, so that initialize cannot release it in
    // between. getClientGuid must therefore not call back into this service.
    return d->config ? d->config->getClientGuid() : QString();
}

// Both flags are replaced together, so a caller that wants to change one has to pass the current
// value of the other.
void VXNimbrel::setPaused(bool pauseWriting, bool pauseUploads) {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->pausedWriting = pauseWriting;
        d->pausedUploads = pauseUploads;
    }
    notifyStatus();
}

bool VXNimbrel::isPaused() const {
    std::lock_guard<std::mutex> lock(d->lock);
    // Either flag is enough here, while status() reports paused for uploads alone. After
    // setPaused(true, false) this returns true and the status still says not paused.
    return d->pausedWriting || d->pausedUploads;
}

bool VXNimbrel::getTurboPublishMode() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->turbo;
}

// Like the sync switches below, this changes a stored value and sends no status to the client.
void VXNimbrel::setTurboPublishMode(bool turbo) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->turbo = turbo;
}

void VXNimbrel::setSyncPairs(bool sync) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->syncPairs = sync;
}

bool VXNimbrel::syncPairs() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->syncPairs;
}

void VXNimbrel::setSyncPresets(bool sync) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->syncPresets = sync;
}

bool VXNimbrel::syncPresets() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->syncPresets;
}

void VXNimbrel::setSyncExtras(bool sync) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->syncExtras = sync;
}

bool VXNimbrel::syncExtras() const {
    std::lock_guard<std::mutex> lock(d->lock);
    return d->syncExtras;
}

VXResult VXNimbrel::changeClientName(const QString& name) {
    // Only the servers know the names of the account's other computers.
    if (const auto servers = backend()) return servers->changeClientName(name);
    logNotAvailableOnce(gToldClientName, "Renaming this computer");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::resetAccount() {
    return resetCloudAccount(nullptr);
}

void VXNimbrel::setToolsForFilterFactory(CBaseCore* factory) {
    std::lock_guard<std::mutex> lock(d->lock);
    // Passing null gives the held factory back.
    retainInto(&d->toolsForFilter, factory);
}

void VXNimbrel::setExtrasInterface(IVXNimbrelExtras* extras) {
    std::lock_guard<std::mutex> lock(d->lock);
    retainInto(&d->extras, extras);
}

IVXNimbrelExtras* VXNimbrel::copyExtrasInterface() const {
    std::lock_guard<std::mutex> lock(d->lock);
    // The reference is added under the lock, so setExtrasInterface on another thread cannot
    // release the object before the caller owns it. The caller has to release what it gets; null
    // means none is set.
    if (d->extras) d->extras->AddRef();
    return d->extras;
}

bool VXNimbrel::isActive() const {
    // Asked before the lock is taken, because backend() locks the same mutex.
    const bool reachable = backend() != nullptr;
    std::lock_guard<std::mutex> lock(d->lock);
    return d->ready && reachable;
}

VXResult VXNimbrel::storeExtra(const VXNimbrelExtraParams& params) {
    if (const auto servers = backend()) return servers->storeExtra(params);
    logNotAvailableOnce(gToldExtras, "Syncing extras");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::deleteExtra(const VXNimbrelExtraParams& params) {
    if (const auto servers = backend()) return servers->deleteExtra(params);
    logNotAvailableOnce(gToldExtras, "Syncing extras");
    return kVXErrNotSupported;
}

VXResult VXNimbrel::storeMessages(const QList<VXNimbrelChange>& changes, bool immediate) {
    if (const auto servers = backend()) return servers->storeMessages(changes, immediate);
    logNotAvailableOnce(gToldExtras, "Syncing extras");
    return kVXErrNotSupported;
}

// Several support types fold into one asset type: 5 and 6 both give borders, 23 and 24 both give
// sun flares. Numbers that are not listed, such as 10 or 19, give kVXNimbrelAssetNone.
VXNimbrelAssetType VXNimbrel::translateAssetType(int32_t supportType) {
    switch (supportType) {
    case 5:
    case 6:
        return kVXNimbrelAssetBorders;
    case 7:
    case 8:
        return kVXNimbrelAssetTextures;
    case 9:
        return kVXNimbrelAssetBackgrounds;
    case 20:
        return kVXNimbrelAssetLuts;
    case 21:
        return kVXNimbrelAssetBrushes;
    case 22:
        return kVXNimbrelAssetWatermarks;
    case 23:
    case 24:
        return kVXNimbrelAssetSunFlares;
    case 25:
    case 26:
        return kVXNimbrelAssetSkies;
    default:
        return kVXNimbrelAssetNone;
    }
}

// True for the lower number of each pair that translateAssetType folds together: 5 is small and 6
// is not, though both are borders. Types that stand alone there, such as 9 or 20, are never small.
bool VXNimbrel::isSmallAssetType(int32_t supportType) {
    return supportType == 5 || supportType == 7 || supportType == 23 || supportType == 25;
}

void VXNimbrel::setDataMigration(DataMigration migration) {
    std::lock_guard<std::mutex> lock(d->lock);
    d->dataMigration = std::move(migration);
}

// With no migration set this returns kVXErrNotSupported and leaves done untouched. Otherwise done,
// which may be null, is filled in even when the migration returns an error.
VXResult VXNimbrel::requestDataMigration(bool interactive, bool* done) {
    DataMigration migration;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        // Copied out so that the migration runs without the lock. It may take long or call the
        // service, and setDataMigration may replace the stored one meanwhile.
        migration = d->dataMigration;
    }
    if (!migration) return kVXErrNotSupported;
    bool finished = false;
    const VXResult err = migration(interactive, &finished);
    if (done) *done = finished;
    return err;
}

// Copies the datastore folder from the old root to the new one and leaves the old one in place, so
// a failed attempt can be repeated. It succeeds without copying when there is no old folder, when
// the new one already has content, or when both are the same folder; calling it again after a
// success therefore changes nothing.
VXResult VXNimbrel::migrateUserData(bool firstLaunch, IVXUserDataMigrationTools* tools) {
    (void)firstLaunch; // the datastore is carried over whenever this version has none
    if (!tools) return VX_LOG_EVENT(kVXErrNullObject);
    VXQtPath oldRoot, newRoot;
    if (VXResult err = tools->pathProperty(
            QString::fromLatin1(IVXUserDataMigrationTools::kPropertyKeyOrbisLocationOld), &oldRoot))
        return VX_LOG_EVENT(err);
    if (VXResult err = tools->pathProperty(
            QString::fromLatin1(IVXUserDataMigrationTools::kPropertyKeyOrbisLocationNew), &newRoot))
        return VX_LOG_EVENT(err);
    // An empty root has to stop here, because QDir would take it as the current folder.
    if (oldRoot.isEmpty() || newRoot.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const QString from = QDir(oldRoot.toString()).filePath(getDatastoreName());
    const QString to = QDir(newRoot.toString()).filePath(getDatastoreName());
    if (!QFileInfo(from).isDir()) return kVXNoErr;
    // An existing but empty folder counts as having no datastore. Hidden and system entries are
    // included in the listing, so a folder that holds just a dot file is still left alone.
    if (QFileInfo::exists(to) &&
        !QDir(to).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty())
        return kVXNoErr;
    // The target is missing or empty by now, so this catches both roots leading to the same empty
    // folder, for instance through a link. Canonical paths have their links resolved, which a
    // comparison of the plain paths would miss.
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath() && QFileInfo::exists(to))
        return kVXNoErr;
    // Built beside the target and renamed into place: the service never
    // opens half a datastore.
    const QString staging = to + QStringLiteral(".migrating");
    // Clears what an interrupted run may have left behind; copyTree needs a folder that does not
    // exist yet, and old files in it would make its copies fail.
    QDir(staging).removeRecursively();
    if (!copyTree(from, staging)) {
        VXLogWithParams(kVXLogError, "VXNimbrel", kVXErrPermissionDenied,
                        "Could not copy the datastore %s to %s", qUtf8Printable(from), qUtf8Printable(to));
        return kVXErrPermissionDenied;
    }
    // The rename does not replace an existing folder, so the empty one has to go first. rmdir
    // removes nothing that has content, so files that turned up since the check are not lost.
    if (QFileInfo::exists(to)) QDir().rmdir(to); // empty, checked above
    if (!QDir().rename(staging, to)) {
        QDir(staging).removeRecursively();
        return VX_LOG_EVENT(kVXErrPermissionDenied);
    }
    return kVXNoErr;
}

// The client is stored without a reference, so its owner has to pass null here before it goes
// away. A new client is sent the current status at once and need not ask for it.
void VXNimbrel::setStatusClient(IVXNimbrelStatusClient* client) {
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->client = client;
    }
    if (client) notifyStatus();
}

VXNimbrelServiceStatus VXNimbrel::status() const {
    // The backend is asked outside the lock: it may call back.
    const auto servers = backend();
    const bool signedIn = servers && servers->isSignedIn();
    // Taken only after backend() has returned, since that call locks the same mutex.
    std::lock_guard<std::mutex> lock(d->lock);
    VXNimbrelServiceStatus s;
    // Sync is never switched on for this product; without a backend nobody
    // signs in and the servers are never reached; the local state is what
    // it is.
    s.enabled = d->config ? d->config->isEnabled() : false;
    // Online means that a backend is set, not that the network works; isNetworkReachable asks the
    // backend about that.
    s.online = servers != nullptr;
    s.loggedIn = signedIn;
    s.ready = d->ready;
    s.paused = d->pausedUploads;
    return s;
}

// The client is called on the thread that made the change and without the lock, because status()
// needs the lock and the client may call the service from its handler.
void VXNimbrel::notifyStatus() {
    IVXNimbrelStatusClient* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        client = d->client;
    }
    if (client) client->nimbrelStatusChanged(status());
}

VXResult VXNimbrel::createAPI(VXNimbrelConfig* config, VXNimbrelAPI** out) {
    if (!out) return VX_LOG_EVENT(kVXErrBadArgument);
    *out = nullptr;
    if (!config) return VX_LOG_EVENT(kVXErrNullObject);
    *out = new VXNimbrelAPI(config);
    return kVXNoErr;
}

// The queue file ends up in the datastore folder below appDataFolder, the same folder name that
// migrateUserData fills. If both use the same root, migrate first: once the job file exists the
// target is no longer empty, and the old datastore would not be copied.
VXResult VXNimbrel::createJobDatabase(const QString& appDataFolder, VXNimbrelJobFacade** out) {
    if (!out) return VX_LOG_EVENT(kVXErrBadArgument);
    *out = nullptr;
    if (appDataFolder.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    return VXNimbrelJobFacade::open(QDir(appDataFolder).filePath(getDatastoreName()), out);
}
