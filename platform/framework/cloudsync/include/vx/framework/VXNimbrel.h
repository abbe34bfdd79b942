#pragma once
// The cloud-sync service (the maker's sync technology).
//
// The maker's sync servers cannot be reached from this platform, so this
// service is a stand-in that answers honestly: nobody is ever signed in, no
// photo is ever published, and every request that would need the servers
// (signing in, publishing, syncing, the client API's restore) answers 1025
// and logs once. A backend (IVXNimbrelBackend) may answer for the servers;
// tests install one. What is local is real: the datastore folder's name, pausing (which the backup
// honours), turbo publishing as a preference, the job queue in a SQLite file
// and the status that the control centre shows.
//
// One shared instance exists between startup() and shutdown(); both run on
// the GUI thread, the queries may come from any thread.

#include <QList>
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXNimbrelExtras.h"

class IVXUserDataMigrationTools;
class VXBackgroundTaskMgr;
class VXNimbrelConfig;
class VXNimbrelJobFacade;

// The state that a status client is shown.
struct VXNimbrelServiceStatus {
    bool enabled = false; // sync is switched on
    bool versionTooOld = false;
    bool online = false; // the servers can be reached
    bool loggedIn = false;
    bool loginFailed = false;
    bool ready = false;       // the service has started
    bool paused = false;      // uploads are paused
    int32_t totalUploads = 0; // uploads in the current batch
    int32_t remainingUploads = 0;
    int32_t syncing = 0;       // items being synced now
    bool storageKnown = false; // storage figures have been received
    int64_t storageUsedMB = 0;
    int64_t storageQuotaMB = 0;
    bool error = false; // the service reports an error
};

struct VXProgress;

// A cloud-sync client (a computer of the account) as the servers know it.
struct VXNimbrelClientData {
    QString clientGuid; // empty when the servers know no such client
    QString name;       // the name the user gave that computer
};

// An album published to the servers.
// What the servers hold of a photo's previews: a text describing them (the
// renditions' record) and how many renditions there are. A photo whose
// original can be had has one or the other.
struct VXNimbrelPreviewData {
    QString text;
    int32_t count = 0;
};

struct VXNimbrelAlbumInfo {
    QString guid;
    QString name;
};

// What the service asks of the sync servers. The servers cannot be reached
// from this platform, so without a backend every request here answers as a
// service nobody signed in to would ("not available", 1025, logged once per
// kind). Tests install a backend that answers for the servers
// (tests/support/nimbrel_fake.h).
//
// Called from any thread (the browse commands call from their worker
// threads, the catalog's listeners from its notifier thread): an
// implementation guards its own state.
class IVXNimbrelBackend {
public:
    virtual ~IVXNimbrelBackend() = default;

    // Account.
    virtual bool isSignedIn() = 0;
    // Whether the published items can be listed now (signed in and the
    // servers answered).
    virtual bool canListPublished() = 0;
    virtual VXResult countPublishedFiles(int64_t* count) = 0;
    // Forgets everything the account published; the progress may be null.
    virtual VXResult resetCloudAccount(VXProgress* progress) = 0;

    // Published items: the keys of every published folder, album and photo
    // (cloud-sync origin), the published albums, and the mapping between
    // the servers' global identifiers and catalog keys. keyForGlobalID
    // answers an empty key and globalIDForKey an empty text for an unknown
    // one.
    virtual VXResult publishedKeys(QList<VXExploreKey>* keys) = 0;
    virtual VXResult publishedAlbums(QList<VXNimbrelAlbumInfo>* albums) = 0;
    virtual VXExploreKey keyForGlobalID(const QString& globalID, int32_t origin) = 0;
    virtual QString globalIDForKey(const VXExploreKey& key) = 0;
    // Whether the servers already hold a preview of a photo.
    virtual bool previewAvailable(const QString& globalID) = 0;

    // Other computers of the account.
    virtual bool isClientGuid(const QString& guid) = 0;
    virtual VXResult getClientData(const QString& guid, bool refresh, VXNimbrelClientData* data) = 0;
    virtual VXResult changeClientName(const QString& name) = 0;

    // Requests: publish a folder or album with a policy (1 previews, 2
    // originals), take it back, sync a container (folder or album) or one
    // object (photo, version, video; the two flags and the priority as the
    // callers pass them).
    virtual VXResult publishObject(const QString& globalID, int32_t policy) = 0;
    virtual VXResult unpublishObject(const QString& globalID) = 0;
    virtual VXResult syncContainer(const QString& globalID) = 0;
    virtual VXResult syncObject(const QString& globalID, bool withOriginal, bool withSettings,
                                int32_t priority) = 0;

    // The browser shows cloud-sync content (true) or left it (false).
    virtual void setCloudView(bool on) = 0;

    // --- The folders tree's questions (answers of servers that sync nothing
    // unless overridden)
    // The catalog GUID texts of the top-level items the service syncs (the
    // devices' folders).
    virtual VXResult syncedTopLevelKeys(QStringList* keys) {
        if (keys) keys->clear();
        return 0;
    }
    // Whether the sync of a published folder is paused.
    virtual bool isSyncPaused(const QString& globalID) {
        (void)globalID;
        return false;
    }

    // --- Publishing from the folders and albums panes (answers of servers
    // that sync nothing unless overridden)
    // Whether sync is switched on for this account and publishing possible
    // now.
    // The originals of cloud photos. getOriginal answers the file's bytes,
    // 1059 when the servers hold no original for the photo; bytes larger
    // than memory are not asked for (one photo at a time).
    virtual VXResult getOriginal(const QString& globalID, QByteArray* bytes) {
        (void)globalID;
        (void)bytes;
        return kVXErrNotSupported;
    }
    virtual VXResult getPreviewData(const QString& globalID, int32_t kind, bool refresh,
                                    VXNimbrelPreviewData* data) {
        (void)globalID;
        (void)kind;
        (void)refresh;
        (void)data;
        return kVXErrNotSupported;
    }
    // The guid of the original (master) of a version photo; empty when the
    // servers know none.
    virtual QString originalForVersion(const QString& versionGlobalID) {
        (void)versionGlobalID;
        return QString();
    }
    // Whether the network the servers are reached over is up; asked from
    // worker threads.
    virtual bool isNetworkReachable() { return true; }
    virtual bool isSyncEnabled() { return false; }
    virtual bool canPublish() { return false; }
    // Takes an item back and waits until it is (the flag as the callers
    // pass it); sets what a published item syncs (1 editable previews, 2
    // original files); removes a syncing device (the flag as passed).
    virtual VXResult unpublishSync(const QString& globalID, bool flag) {
        (void)globalID;
        (void)flag;
        return kVXErrNotSupported;
    }
    virtual VXResult changePolicy(const QString& globalID, int32_t policy) {
        (void)globalID;
        (void)policy;
        return kVXErrNotSupported;
    }
    virtual VXResult removeClient(const QString& clientGuid, bool flag) {
        (void)clientGuid;
        (void)flag;
        return kVXErrNotSupported;
    }
    // Whether a photo is left out of a published album (the other half of a
    // pair that is not synced).
    virtual VXResult filterPhotoPair(const VXExploreKey& photo, const VXExploreKey& album, bool* leftOut) {
        (void)photo;
        (void)album;
        if (leftOut) *leftOut = false;
        return kVXNoErr;
    }
    // How many published albums hold an item, and the count's steps.
    virtual int32_t nimbrelRefCount(const QString& globalID) {
        (void)globalID;
        return 0;
    }
    virtual VXResult incrementNimbrelRefCount(const QString& globalID) {
        (void)globalID;
        return kVXErrNotSupported;
    }
    virtual VXResult decrementNimbrelRefCount(const QString& globalID) {
        (void)globalID;
        return kVXErrNotSupported;
    }

    // --- Extras (answers of servers that take none unless overridden)
    virtual VXResult storeExtra(const VXNimbrelExtraParams& params) {
        (void)params;
        return kVXErrNotSupported;
    }
    virtual VXResult deleteExtra(const VXNimbrelExtraParams& params) {
        (void)params;
        return kVXErrNotSupported;
    }
    // Change notices; `immediate` asks the servers to send them at once.
    virtual VXResult storeMessages(const QList<VXNimbrelChange>& changes, bool immediate) {
        (void)changes;
        (void)immediate;
        return kVXErrNotSupported;
    }
};

// Told when the service's status changes; called on the thread that made
// the change (the GUI thread for everything this stand-in changes).
class IVXNimbrelStatusClient {
public:
    virtual void nimbrelStatusChanged(const VXNimbrelServiceStatus& status) = 0;
    // A status line of the service (kind 4: an error), from any thread.
    virtual void setStatusMessage(const QString& text, int32_t kind) {}

protected:
    ~IVXNimbrelStatusClient() = default;
};
// The window's side of the service's status reports.
using IVXNimbrelControlCenter = IVXNimbrelStatusClient;

// The client side of the sync servers' API for one configuration.
class VXNimbrelAPI : public CBaseCore {
public:
    explicit VXNimbrelAPI(VXNimbrelConfig* config); // retained
    // Moves the objects of the client `oldClientGuid` to a new client
    // identity on the servers. Not reachable here: 1025, so that callers
    // queue the request as a job instead.
    VXResult restore(const QString& oldClientGuid, const QString& newClientGuid, const QString& newClientName,
                     void* progress = nullptr);
    VXNimbrelConfig* config() const { return mConfig; }

private:
    ~VXNimbrelAPI() override;
    VXNimbrelConfig* mConfig = nullptr;
};

class VXNimbrel : public CBaseCore {
public:
    // The context under which the service's own changes reach the settings
    // service's listeners.
    static constexpr const char* kContext = "VXNimbrel";
    // The service's name as the user sees it.
    static constexpr const char* kDisplayName = "Varnel Sync";
    static QString displayName() { return QString::fromLatin1(kDisplayName); }

    // The name of the service's datastore folder under the application data
    // folder.
    static QString getDatastoreName() { return QStringLiteral("Nimbrel"); }

    // Creates the shared instance over the running catalog and settings
    // services (held for the instance's life; either may be null). A second
    // call keeps the first instance and answers 0.
    static VXResult startup(CBaseCore* catalogService, CBaseCore* settingsService);
    // The shared instance, or null outside startup() ... shutdown().
    static VXNimbrel* sharedInstance();
    // Stops the shared instance and clears the slot; nothing when none.
    static void shutdown();

    // Hands the service its configuration and the task manager for its
    // uploads. firstRun answers whether this client was never set up.
    VXResult initialize(VXBackgroundTaskMgr* taskMgr, VXNimbrelConfig* config, bool* firstRun);
    // Re-reads what the service takes from the application's configuration.
    void loadConfig();
    VXNimbrelConfig* config() const; // not retained; null before initialize

    // The servers' side (see IVXNimbrelBackend); null restores the
    // answers of a service that cannot reach them. Shared so that a request
    // under way keeps the backend it started with.
    void setBackend(std::shared_ptr<IVXNimbrelBackend> backend);
    std::shared_ptr<IVXNimbrelBackend> backend() const;
    // Whether the servers can be reached at all (a backend is installed).
    // The browse commands tell the user when they cannot.
    bool isServiceAvailable() const { return backend() != nullptr; }
    // Whether a version of a synced photo can be made now: the photo's
    // original must be reachable, which needs the servers. 1005 for an
    // empty GUID.
    VXResult canCreateVersion(const QString& guid, bool* ready) const {
        if (ready) *ready = false;
        if (guid.isEmpty() || !ready) return kVXErrBadArgument;
        *ready = isServiceAvailable();
        return kVXNoErr;
    }

    // Signing in needs the servers: logs once that it is not available.
    void loginAsync();
    bool isSignedIn() const;
    bool isInUse() const { return isSignedIn(); }
    // Photos this user has published; without the servers none can be, so
    // 0 (not an error).
    VXResult countPublishedFiles(int64_t* count) const;
    // This computer's client identifier (from the configuration).
    QString clientGUID() const;

    // ---- Requests to the servers (any thread). Without a backend: 1025,
    // logged once per kind, or the answer of nothing published.
    bool canListPublished() const;
    // Without the servers nothing is published: an empty list and 0.
    VXResult publishedKeys(QList<VXExploreKey>* keys) const;
    VXResult publishedAlbums(QList<VXNimbrelAlbumInfo>* albums) const;
    VXExploreKey keyForGlobalID(const QString& globalID, int32_t origin) const;
    QString globalIDForKey(const VXExploreKey& key) const;
    bool previewAvailable(const QString& globalID) const;
    bool isClientGuid(const QString& guid) const;
    VXResult getClientData(const QString& guid, bool refresh, VXNimbrelClientData* data) const;
    VXResult publishObject(const QString& globalID, int32_t policy);
    VXResult unpublishObject(const QString& globalID);
    VXResult syncContainer(const QString& globalID);
    VXResult syncObject(const QString& globalID, bool withOriginal, bool withSettings, int32_t priority);
    VXResult resetCloudAccount(VXProgress* progress);
    void setCloudView(bool on);
    // The folders tree: the catalog GUID texts of the top-level items the
    // service syncs (none without the servers) and whether a published
    // folder's sync is paused.
    VXResult syncedTopLevelKeys(QStringList* keys) const;
    bool isSyncPaused(const QString& globalID) const;

    // ---- Originals of cloud photos (any thread). Without a backend: 1025,
    // logged once, no bytes, nothing available, the network unreachable.
    // The original's bytes; 1059 when the servers hold none.
    VXResult getOriginalSync(const QString& globalID, QByteArray* bytes) const;
    // The preview record of a photo (kind 16: the renditions' record).
    VXResult getPreviewDataForGuid(const QString& globalID, int32_t kind, bool refresh,
                                   VXNimbrelPreviewData* data) const;
    // The guid of a version's original; empty when unknown.
    QString findOriginalForVersion(const QString& versionGlobalID) const;
    // Whether a photo's original can be downloaded (its preview record says
    // so).
    bool originalAvailable(const QString& globalID) const;
    // Whether the network is reachable from here; any thread.
    bool isNetworkReachable() const;

    // ---- Publishing from the folders and albums panes (any thread).
    // Without the servers: not enabled, nothing can be published, nothing
    // is left out and no album holds an item; the requests answer 1025,
    // logged once per kind.
    // Sync switched on (the panes' sync entries are enabled only then).
    bool isEnabled() const;
    bool canPublish() const;
    VXResult unpublishSync(const QString& globalID, bool flag);
    VXResult changePolicy(const QString& globalID, int32_t policy);
    VXResult removeClient(const QString& clientGuid, bool flag);
    VXResult filterPhotoPair(const VXExploreKey& photo, const VXExploreKey& album, bool* leftOut) const;
    int32_t nimbrelRefCount(const QString& globalID) const;
    VXResult incrementNimbrelRefCount(const QString& globalID);
    VXResult decrementNimbrelRefCount(const QString& globalID);

    // Pauses or resumes the service's writing to its folders and its uploads
    // (the backup pauses both while it copies them).
    void setPaused(bool pauseWriting, bool pauseUploads);
    bool isPaused() const;

    bool getTurboPublishMode() const;
    void setTurboPublishMode(bool turbo);

    // What the service syncs besides photos: both photos of a RAW+JPG pair
    // (sync pairs), the user's presets and the extras. Kept for the run; the
    // preferences set them from the stored settings.
    void setSyncPairs(bool sync);
    bool syncPairs() const;
    void setSyncPresets(bool sync);
    bool syncPresets() const;
    void setSyncExtras(bool sync);
    bool syncExtras() const;

    // Asks the servers to know this computer under a new name: 0, 1057 when
    // another computer of the account has the name. Without the servers the
    // answer is 1025 and the name stays as it was.
    VXResult changeClientName(const QString& name);
    // Forgets the account on this computer; it needs the servers too
    // (resetCloudAccount without a progress).
    VXResult resetAccount();

    // Factories of the application the service would call back into; held
    // (retained) until replaced or the service ends.
    void setToolsForFilterFactory(CBaseCore* factory);
    void setExtrasInterface(IVXNimbrelExtras* extras);
    // The extras interface with a reference for the caller; null without one.
    IVXNimbrelExtras* copyExtrasInterface() const;

    // ---- Extras (any thread). The service syncs them while it is active
    // (started and the servers reachable) and extras syncing is on; the
    // requests go to the servers (without a backend: 1025, logged once).
    bool isActive() const;
    VXResult storeExtra(const VXNimbrelExtraParams& params);
    VXResult deleteExtra(const VXNimbrelExtraParams& params);
    VXResult storeMessages(const QList<VXNimbrelChange>& changes, bool immediate);
    // The servers' kind of an extra of a support type (its small size
    // included); 0 for a type that is no extra.
    static VXNimbrelAssetType translateAssetType(int32_t supportType);
    // The small-size support types (borders 5, textures 7, sun flares 23,
    // skies 25).
    static bool isSmallAssetType(int32_t supportType);

    // ---- The previous version's datastore
    // The application's answer when the service asks for the previous
    // version's data (interactive: the user may be shown a progress; out:
    // whether the migration has been done).
    using DataMigration = std::function<VXResult(bool interactive, bool* done)>;
    void setDataMigration(DataMigration migration);
    // Asks the registered migration; 1025 when none is registered.
    VXResult requestDataMigration(bool interactive, bool* done);
    // Copies the previous version's datastore folder
    // (tools' "OrbisLocationOld" + getDatastoreName()) to the current one
    // ("OrbisLocationNew" + the same) when the current one does not exist
    // or is empty. The copy is made beside the target and renamed into
    // place, so a failure leaves no half datastore. 0 when there is
    // nothing to copy.
    static VXResult migrateUserData(bool firstLaunch, IVXUserDataMigrationTools* tools);

    // One status client (the control centre); null unregisters it.
    void setStatusClient(IVXNimbrelStatusClient* client);
    VXNimbrelServiceStatus status() const;

    // A client API over `config`.
    static VXResult createAPI(VXNimbrelConfig* config, VXNimbrelAPI** out);
    // The job queue kept in `appDataFolder` (the datastore folder under it).
    // Usable while the service is shut down: the restore queues its jobs
    // after it stopped the running service.
    static VXResult createJobDatabase(const QString& appDataFolder, VXNimbrelJobFacade** out);

private:
    VXNimbrel(CBaseCore* catalogService, CBaseCore* settingsService);
    ~VXNimbrel() override;
    void notifyStatus();

    struct Impl;
    Impl* d;
};
