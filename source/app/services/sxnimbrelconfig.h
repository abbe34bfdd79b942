#pragma once
// The application's cloud-sync configuration: the framework's configuration
// kept as JSON in "VarnelSync.settings" in the product's application data
// folder, plus what only the application can answer (which product this is,
// its folders, the service's settings kept in the application's settings).
// Cloud sync is offered by none of the resize, effects, HDR and portrait
// products, so isAvailable and isEnabled answer false in this product; the
// file still carries the sync client's identity, which a backup keeps and a
// restore re-issues.
//
// The file holds no secrets: the account's secret, the storage secret and
// the storage authorisations live in the system keyring (or, without one,
// in user-only files beside the configuration; see SXSecretStore). A file
// of an older version that still holds them in clear has them moved out by
// the next load. The file itself is written whole through a temporary file
// (never truncated in place), readable by the user only, every write
// checked.
//
// One process-wide instance is made by create(); other instances (the
// restore reads the previous and the backed-up files into its own) can be
// made freely: the destructor is public, so one may live on the stack too,
// as long as nobody retains it beyond its scope. GUI thread (the settings
// it writes belong to it).

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNimbrelConfig.h"

class KMFHost;
class QJsonObject;
class QWidget;
class SXPhotoBuilder;

class SXNimbrelConfig : public VXNimbrelConfig {
public:
    static constexpr const char* kFileName = "VarnelSync.settings";
    // The names of the secrets in the keyring.
    static constexpr const char* kSecretAccount = "accountSecret";
    static constexpr const char* kSecretStorage = "storageSecret";
    static constexpr const char* kSecretAuthorizations = "authorizations";
    // Keys of a storage authorisation record (under kCurrentAuthorization).
    static constexpr const char* kAuthServiceName = "serviceName";
    static constexpr const char* kAuthEmail = "email";
    // Storage providers of authorizeStorage.
    enum StorageService : int32_t { kStorageGoogleDrive = 1, kStorageDropbox = 2 };

    SXNimbrelConfig() = default;
    ~SXNimbrelConfig() override;

    // Builds, loads and installs the process-wide instance for the product;
    // its sidecar writing follows the setting WriteNonDestructiveSidecars.
    // Answers the load's result.
    static VXResult create(const QString& productName);
    // The process-wide instance (null before create), not retained.
    static SXNimbrelConfig* instance();
    // Drops the process-wide instance (tests, the end of the process).
    static void destroyInstance();
    // Whether this product offers cloud sync at all (menus, the folders
    // pane and the controller ask): none of the resize, effects, HDR and
    // portrait products does.
    static bool isAvailable();

    bool isEnabled() const override { return isAvailable(); }

    // Reads the product's file (missing or unparsable: defaults) and the
    // secrets, fills an empty client name (host name) and client id (a new
    // unique id), and writes the file back when it filled either or found
    // secrets in clear in it.
    VXResult load(const QString& productName);
    // Writes the configuration to its file (1003 when no file is set or it
    // cannot be written; 1202 when a secret can be kept nowhere, the file
    // then stays as it was).
    VXResult save() override;
    // Keeps the secrets, then writes the JSON text without them to `path` in
    // one piece: a temporary file beside it is renamed over it, so a failed
    // write leaves the old file whole.
    VXResult writeFile(const QString& path) const;
    // Reads `path` into this configuration and the secrets it lacks from the
    // keyring; a missing or unparsable file changes nothing. Always 0.
    VXResult readFile(const QString& path);
    void clear() override;

    QString configFile() const { return mConfigFile; }
    void setConfigFile(const QString& path) { mConfigFile = path; }
    QString appDataFolder() const { return mAppDataFolder; }
    QString diskCacheFolder() const { return mDiskCacheFolder; }
    void setDiskCacheFolder(const QString& folder) { mDiskCacheFolder = folder; }

    QString clientType() const { return QStringLiteral("Computer"); }
    int32_t appMajorVersion() const;
    // The preview size that the service renders for upload.
    static constexpr int32_t kProxyWidth = 2000;
    static constexpr int32_t kProxyHeight = 2000;

    // Constant answers of the configuration interface.
    bool supportsAlbums() const { return true; }
    bool supportsVersions() const { return false; }
    bool supportsExtras() const { return true; }
    bool needsCatalog() const { return true; }

    // Signing in is offered by the full suite only, to an account that
    // allows it and has a user.
    bool canSignIn() const;

    // ---- The service's settings, kept in the application's settings; each
    // setter saves them (false, empty when no settings are loaded).
    bool nimbrelSyncPairs() const;
    void setNimbrelSyncPairs(bool sync);
    bool nimbrelFirstRun() const override;
    void setNimbrelFirstRun(bool firstRun) override;
    QString nimbrelLastCheckIdx() const;
    void setNimbrelLastCheckIdx(const QString& index);
    QDateTime nimbrelLastCheckTS() const;
    void setNimbrelLastCheckTS(const QDateTime& when);

    // The storage provider's application credentials (settings, none built
    // in): 0 with both filled; 1025 when they are not configured; 1005 when
    // they are not of the provider's form. Nothing is logged.
    static VXResult storageCredentials(int32_t service, QString* clientID, QString* clientSecret);

    // "Signed in to <service> as <e-mail>" for the current storage
    // authorisation, or an empty text.
    QString signedInText() const;
    // The no-connection message box alone.
    void showNoInternetMessage() const;
    // Lets the user authorise a storage provider: false after the
    // no-connection box when the service is offline, false when the
    // provider's credentials are not configured or no authoriser is
    // installed (logged once), or the user gave up. On success the
    // authorisation is kept (saved), the usage event goes to the host (may
    // be null) and the log names the provider.
    using Authorizer = std::function<bool(QWidget* parent, int32_t service, QJsonObject* authorization,
                                          QString* authorizationID)>;
    bool authorizeStorage(QWidget* parent, int32_t service, KMFHost* host = nullptr);
    // The authorisation dialog of the providers (tests install one); empty
    // removes it.
    static void setAuthorizer(Authorizer authorizer);
    // The preferences at the cloud-sync page, through the module host.
    VXResult showPreferencesPage(KMFHost* host) const;
    // A new photo builder for the service's renders, owned by the caller.
    std::unique_ptr<SXPhotoBuilder> createPhotoBuilder() const;

private:
    QString secretService() const;
    QString secretFolder() const;
    // Reads the secrets this configuration lacks from the keyring.
    void readSecrets();

    QString mConfigFile;
    QString mDiskCacheFolder;
    QString mAppDataFolder;
    // The file read held secrets in clear (an older version wrote it).
    bool mClearSecretsInFile = false;
    // The secrets were read from the keyring (or cleared here): an empty
    // one is removed from the keyring on the next write. A configuration
    // that never read them (a backed-up file read for its identity) leaves
    // the keyring alone.
    mutable bool mOwnsSecrets = false;
};
