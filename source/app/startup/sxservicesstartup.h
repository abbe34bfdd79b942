#pragma once
// The main window's services step and the catalog and settings-service
// start-up it runs: the ordered sub-steps, the catalog's parameters and the
// conversion of an older catalog, the non-destructive service's
// configuration, the preview service, and the memory sizes handed to the
// caches.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "sxstartupservices.h"
#include "vx/core/VXResult.h"

class QWidget;
class SXInitChain;
class SXMainWindowVolumeChangeListener;
class SXNDSvcListener;
class SXExploreSvcListener;
class SXFileOpServiceDelegateShared;
class SXFrameworkFileOpBridgeServices;
class SXServicesBridgeFileOpServiceDelegate;
class SXSettings;

// What the start-up leaves for later steps and for the window's lifetime.
struct SXStartupState {
    SXStartupState();
    ~SXStartupState();

    bool catalogUpgraded = false;
    int32_t previousCatalogVersion = 0;
    // The converted catalog's items, queued for synchronisation by the
    // cloud-sync step and then dropped.
    bool upgradeCommandPending = false;
    QStringList keysToSync;
    QString imageCacheFolder;
    bool betaStylesRemoved = false;
    std::unique_ptr<SXNDSvcListener> ndListener;
    // Keeps the settings sidecars in step with the catalog; stopped in the
    // shutdown stages.
    std::unique_ptr<SXExploreSvcListener> exploreListener;
    // The file operations' delegates, registered while the window lives: the
    // one that keeps the catalog, settings and previews in step (with the
    // services it reaches, which outlive it) and the shared one.
    std::unique_ptr<SXFrameworkFileOpBridgeServices> fileOpBridgeServices;
    std::unique_ptr<SXServicesBridgeFileOpServiceDelegate> fileOpBridgeDelegate;
    std::unique_ptr<SXFileOpServiceDelegateShared> fileOpDelegate;
    // Until the application is about to quit.
    std::unique_ptr<SXMainWindowVolumeChangeListener> volumeListener;
};

class SXServicesStartup {
public:
    // The start-up's view of the product and the window.
    struct Context {
        SXSettings* settings = nullptr;
        QWidget* parent = nullptr; // message boxes and progress
        QString productName;
        QString displayName;
        int32_t productID = 0;
        int32_t launchHost = 0;
        bool resizeProduct = false;
        bool hasPortrait = false;
        bool hasEffects = false;
        QStringList photoSettingPresetTypes;
        QStringList extrasFolders;
        QString appDataFolder;    // per-user application data of the product
        QString systemDataFolder; // shipped data of the product
        uint64_t physicalMemory = 0;
        uint64_t actualPhysicalMemory = 0;
        int32_t processors = 1;
        // Makes the settings-service listener (null: none is made).
        std::function<std::unique_ptr<SXNDSvcListener>()> makeNDListener;
    };
    // The context of this process's product, settings and machine.
    static Context contextForApp(QWidget* parent);

    // The services step: every sub-step in order; the first fatal failure
    // is the result.
    static VXResult initializeServices(const Context& ctx, SXStartupState& state);
    // The sub-steps as a chain (names in order), for the step and for tests.
    static void addServiceSteps(SXInitChain& chain, const Context& ctx, SXStartupState& state);

    static SXExploreParams makeExploreParams(const Context& ctx);
    static VXResult initializeExploreService(const Context& ctx, SXStartupState& state);
    static VXResult initializeNDService(const Context& ctx, SXStartupState& state);
    // Once the cloud-sync service runs: its data-migration answer, the
    // extras saver it reaches the extras folders through, and the asset
    // bus's listener that tells it of extras added and removed.
    static void connectNimbrelExtras();
    static VXResult initializeNimbrel(const Context& ctx, SXStartupState& state);
    static VXResult initializePreviewService(const Context& ctx);
    // The non-destructive parameters; the preset folders are made when
    // missing, with their parents (failures are logged and the service still
    // starts). An absent shipped data folder means no factory presets.
    static VXResult makeNDServiceParams(const Context& ctx, SXNDParams* params);

    // Deletes the beta adjustment styles once (FixedAdjustmentStylesFromBetaRelease).
    static void removeBetaAdjustmentStyles(const Context& ctx);
    static const char* const kBetaAdjustmentStyles[12];

    // Runs work on a thread of its own while the shared progress shows the
    // title, indeterminate and without cancel; answers the work's code.
    static VXResult runWithProgress(const QString& title, QWidget* parent, std::function<VXResult()> work);

    static QString catalogOpenFailedText(const QString& folder, VXResult err);
    // Before the catalog service opens the catalog in folder: a catalog
    // that fails the catalog's checks (VXExploreService::verifyDatabase) is
    // never opened for writing. Right after a restore (the previous catalog
    // still in folder + ".save") the restored one is set aside and the
    // previous one put back, with a message; otherwise the user chooses
    // between a new catalog (the damaged one is kept under a new name) and
    // quitting (1007, nothing changed). 0 when the start goes on.
    static VXResult checkCatalogBeforeStart(const Context& ctx, const QString& folder);
    // After the services started: the previous catalog and photo settings
    // that a restore kept (their ".save" folders) are no longer needed.
    static void finishRestoreAfterStart(const Context& ctx, const QString& catalogFolder);
    // The name a catalog or settings folder is set aside under.
    static QString setAsideName(const QString& folder, const QDateTime& when);
};
