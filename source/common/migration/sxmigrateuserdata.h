#pragma once
// Carries the previous product version's user data over to this version,
// once: photo settings and catalog databases (copied into an empty new
// folder; their numbered schema migrations upgrade them when they open),
// preferences, the browse disk cache, the corrupt-files log and the
// cloud-sync settings. The smart albums come with the catalog; each one's
// rules are read as this version reads them, and an album whose rules it
// cannot read is named in the run's report, in words, never dropped
// silently. The components run one after the other on the
// object's own thread under the shared modal progress ("Migrating user data
// to new version", a stage "Migrating %1..." each); the settings flag
// "DataMigrationFromPreviousVersionFinished" then becomes 1 and is written
// at once, so a later start (or one after a crash) never copies the old
// preferences over newer ones.
//
// Nothing of the previous version is deleted or changed: its files are
// only read (the browse disk cache, a cache, is moved as its owner would,
// and an empty folder is left in its place). A missing previous folder
// migrates nothing; a damaged previous database is left behind with a log
// line, and the new version starts with a fresh one.
//
// Boxes are shown on the GUI thread only, before and after the worker ran;
// the worker only logs and records its message.

#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/IVXUserDataMigrationTools.h"
#include "vx/framework/VXQtPath.h"

class TessolProgressMgr;

class SXMigrateUserData : public QThread, public IVXUserDataMigrationTools {
    Q_OBJECT
public:
    enum Component : uint32_t {
        kPhotoSettings = 1,
        kPreferenceSettings = 2,
        kDiskCache = 4,
        kRetouchCache = 8,
        kPhotoCatalog = 16,
        kCorruptFilesLog = 64,
        kSmartAlbums = 128,
        kCloudSettings = 256,
    };

    // The property keys (the corrupt-files log's and the application-data
    // folders' are the interface's own).
    static constexpr const char* kPropertyKeyExploreServiceLocationOld = "ExploreServiceLocationOld";
    static constexpr const char* kPropertyKeyExploreServiceLocationNew = "ExploreServiceLocationNew";
    static constexpr const char* kPropertyKeyNDServiceLocationOld = "NDServiceLocationOld";
    static constexpr const char* kPropertyKeyNDServiceLocationNew = "NDServiceLocationNew";
    static constexpr const char* kPropertyKeyPictavoLocationOld = "PictavoLocationOld";
    static constexpr const char* kPropertyKeyPictavoLocationNew = "PictavoLocationNew";
    static constexpr const char* kPropertyKeyPhotoSettingsCacheLocationOld = "PhotoSettingsCacheLocationOld";
    static constexpr const char* kPropertyKeyPhotoSettingsCacheLocationNew = "PhotoSettingsCacheLocationNew";
    static constexpr const char* kPropertyKeyVarnelSyncSettingsPathOld = "VarnelSyncSettingsPathOld";
    static constexpr const char* kPropertyKeyVarnelSyncSettingsPathNew = "VarnelSyncSettingsPathNew";
    static constexpr const char* kPropertyKeyDiskCacheLocationOld = "DiskCacheLocationOld";
    static constexpr const char* kPropertyKeyDiskCacheLocationNew = "DiskCacheLocationNew";

    // The browse cache's folder name, and the folder a cache of the user's
    // own place moves into beside it.
    static constexpr const char* kBrowseCacheFolderName = "BrowzelCache";
    static constexpr const char* kMovedCacheFolderName = "BMCacheFolder";

    explicit SXMigrateUserData(TessolProgressMgr* progress);
    ~SXMigrateUserData() override;

    // The whole migration (GUI thread): nothing when the flag is set;
    // otherwise properties, requirements, the run under the progress and
    // the flag. A failure was shown to the user and is answered.
    VXResult migrateIfNeeded();
    // Fills the property table from the product registry (or the folders
    // a test set); on failure tells the user.
    VXResult prepareProperties();
    // Which components need migrating (after prepareProperties).
    VXResult findRequirements();
    // Runs the needed components under the progress and answers the run's
    // result (a failure is shown).
    VXResult runWithProgress();

    uint32_t neededComponents() const { return mNeeded; }
    QString errorMessage() const { return mErrorMessage; }
    VXResult result() const { return mResult.load(); }
    QString componentName(uint32_t bit) const;
    // The stage texts the last run showed, in order.
    QStringList stageTexts() const { return mStages; }
    // What the last run could not carry over, one sentence each, in words
    // (a smart album whose rules this version cannot read); shown to the
    // user after the run and logged.
    QStringList report() const { return mReport; }
    // The smart albums the previous version's own built-in ones are named
    // after: never carried over (this version makes its own).
    static bool isBuiltInSmartAlbumName(const QString& name);

    // IVXUserDataMigrationTools
    VXResult pathProperty(const QString& key, VXQtPath* path) override;
    VXResult stringProperty(const QString& key, QString* text);

    // Tests: the previous and the current version's data folders instead
    // of the registry's; the pause after a migrated component (1000 ms);
    // a component's step replaced (answers a result code).
    void setFolders(const QString& oldFolder, const QString& newFolder);
    // Off the GUI thread the user is not told of a failure by a box; it is
    // logged only (on by default).
    void setMessagesShown(bool shown) { mShowMessages = shown; }
    void setPauseMs(int ms) { mPauseMs = ms; }
    void setStepOverride(uint32_t bit, std::function<VXResult()> step);
    // The free bytes of a folder's volume (tests answer their own).
    void setFreeBytesQuery(std::function<bool(const QString&, qint64*)> query);

    // The message of a failed component (112: out of disk space).
    static QString failureText(const QString& component, VXResult code);

protected:
    void run() override;

private:
    VXResult check(uint32_t bit, bool* needed);
    VXResult migrate(uint32_t bit);
    VXResult checkDatabase(const char* oldKey, const char* newKey, bool catalog, bool* needed);
    VXResult copyDatabase(const char* oldKey, const char* newKey);
    VXResult checkDiskCache(bool* needed);
    VXResult moveDiskCache();
    VXResult checkSmartAlbums(bool* needed);
    VXResult convertSmartAlbums();
    VXResult checkCloudSettings(bool* needed);
    VXResult copyCloudSettings();

    TessolProgressMgr* mProgress = nullptr;
    QMap<QString, QString> mProperties;
    QMap<uint32_t, QString> mNames;
    QMap<uint32_t, std::function<VXResult()>> mOverrides;
    std::function<bool(const QString&, qint64*)> mFreeBytes;
    QString mOldFolder, mNewFolder; // set by a test
    bool mShowMessages = true;
    QStringList mStages;
    QStringList mReport;
    QString mErrorMessage;
    std::atomic<VXResult> mResult{0};
    uint32_t mNeeded = 0;
    int mPauseMs = 1000;
};
