#pragma once
// The cloud-sync service (the maker's sync technology).
//
// The maker's sync servers cannot be reached from this platform, so this
// service is a stand-in that answers honestly: nobody is ever signed in, no
// photo is ever published, and every request that would need the servers
// (signing in, the client API's restore) answers 1025 and logs once. What is
// local is real: the datastore folder's name, pausing (which the backup
// honours), turbo publishing as a preference, the job queue in a SQLite file
// and the status that the control centre shows.
//
// One shared instance exists between startup() and shutdown(); both run on
// the GUI thread, the queries may come from any thread.

#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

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
};

// Told when the service's status changes; called on the thread that made
// the change (the GUI thread for everything this stand-in changes).
class IVXNimbrelStatusClient {
public:
    virtual void nimbrelStatusChanged(const VXNimbrelServiceStatus& status) = 0;

protected:
    ~IVXNimbrelStatusClient() = default;
};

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

    // Signing in needs the servers: logs once that it is not available.
    void loginAsync();
    bool isSignedIn() const { return false; }
    bool isInUse() const { return false; }
    // Photos this user has published: none can be, so 0 (not an error).
    VXResult countPublishedFiles(int64_t* count) const;
    QString clientGUID() const;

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
    // another computer of the account has the name. The servers cannot be
    // reached here, so the answer is 1025 and the name stays as it was.
    VXResult changeClientName(const QString& name);
    // Forgets the account on this computer; it needs the servers too: 1025.
    VXResult resetAccount();

    // Factories of the application the service would call back into; held
    // (retained) until replaced or the service ends.
    void setToolsForFilterFactory(CBaseCore* factory);
    void setExtrasInterface(CBaseCore* extras);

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
