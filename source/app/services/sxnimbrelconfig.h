#pragma once
// The application's cloud-sync configuration: the framework's configuration
// kept as JSON in "VarnelSync.settings" in the product's application data
// folder, plus what only the application can answer (which product this is,
// its folders). This product offers no cloud sync (it is a resize product),
// so isAvailable and isEnabled answer false; the file still carries the sync
// client's identity, which a backup keeps and a restore re-issues.
//
// One process-wide instance is made by create(); other instances (the
// restore reads the previous and the backed-up files into its own) can be
// made freely: the destructor is public, so one may live on the stack too,
// as long as nobody retains it beyond its scope.

#include <QString>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNimbrelConfig.h"

class SXNimbrelConfig : public VXNimbrelConfig {
public:
    static constexpr const char* kFileName = "VarnelSync.settings";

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
    // Whether this product offers cloud sync at all (menus ask).
    static bool isAvailable() { return false; }

    bool isEnabled() const override { return false; }

    // Reads the product's file (missing or unparsable: defaults), fills an
    // empty client name (host name) and client id (a new unique id), and
    // writes the file back when it filled either.
    VXResult load(const QString& productName);
    // Writes the configuration to its file (1003 when no file is set or it
    // cannot be written).
    VXResult save() override;
    // Writes the JSON text to `path` in one piece: a temporary file beside
    // it is renamed over it, so a failed write leaves the old file whole.
    VXResult writeFile(const QString& path) const;
    // Reads `path` into this configuration; a missing or unparsable file
    // changes nothing. Always 0.
    VXResult readFile(const QString& path);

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

private:
    QString mConfigFile;
    QString mDiskCacheFolder;
    QString mAppDataFolder;
};
