#pragma once
// The module plug-in manager: the one object that knows every module. It
// creates the built-in modules the host configuration names, starts each
// with the module host and a settings store of its own, owns the module
// buttons and routes their clicks to a module switch, keeps the current and
// the previous module, runs edit sessions and batch applies, and loads
// modules from plug-in libraries.
//
// A shared object, made on first use on the GUI thread and never freed.
// Everything runs on the GUI thread.
//
// Built-in modules are made by makers that their subsystems register
// (registerBuiltInModule) before initializePlugins runs; a module whose
// subsystem is not there yet is simply absent.

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

#include "sxplugin.h"
#include "sxpluginneighbours.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreStackPath.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFPluginInfo.h"
#include "vx/moduleframework/KMFRunInfo.h"

class KMFHost;
class KMFPluginTransaction;
class KMFPreset;
class KMFSettings;
class QButtonGroup;
class QSignalMapper;
class SXDoc;
class SXDocSaveOptions;
class TessolModuleButton;
class TessolNestedToolButton;
class TessolToolButton;
class TessolToolbar;
class VXExploreService;
class VXNDPresetWrapper;
class VXPhotoLocation;
struct VXProgress;

class SXPluginMgr : public QObject {
    Q_OBJECT
public:
    using ModuleMaker = std::function<KMFPluginInterface*()>;

    static SXPluginMgr* instance();
    // The application uses the shared manager; separate managers serve
    // tests and benchmarks.
    SXPluginMgr();
    ~SXPluginMgr() override;

    // --- Neighbours (the application installs them; tests install fakes) ---
    void setWindow(SXPluginWindow* window);       // not owned; null restores the neutral one
    void setDocs(SXPluginDocs* docs);             // not owned; null restores the neutral one
    void setRunState(SXPluginRunState* runState); // not owned; null restores the neutral one
    SXPluginWindow* window() const { return mWindow; }
    SXPluginDocs* docs() const { return mDocs; }
    SXPluginRunState* runState() const { return mRunState; }
    // The maker of a built-in module, by module id (kVXKMFPluginIDBrowse,
    // kVXKMFPluginIDProcess, kVXKMFPluginIDGrowix, kVXKMFPluginIDBrowseLight,
    // kVXKMFPluginIDHDR, and "watermark" for the watermark module). The
    // module object it makes lives until the process ends.
    static void registerBuiltInModule(const QString& id, ModuleMaker maker);
    // Whether a maker is registered under the id (the application installs
    // its own modules only where a test has not put a stand-in).
    static bool hasBuiltInModule(const QString& id);
    static QString watermarkModuleKey() { return QStringLiteral("watermark"); }

    // --- Creation and start-up ---------------------------------------------
    VXResult initializeServices();
    VXResult initializePlugins();
    VXResult startupPlugins(KMFHost* host, TessolToolbar* toolbar);
    void shutdownPlugins();

    // --- Queries -------------------------------------------------------------
    SXPlugin* pluginWithID(const QString& id) const;
    SXPlugin* currentPlugin() const { return mCurrentPlugin; }
    QString currentPluginID() const;
    QString currentPersonality() const { return mCurrentPersonality; }
    SXPlugin* previousPlugin() const { return mPreviousPlugin; }
    QString pluginDisplayName(const QString& id) const;
    QStringList presetExtensions() const;
    bool hasOpenTransaction() const { return mHasOpenTransaction; }
    // The open edit run holds more than one photo.
    bool editRunHasSeveralPhotos() const;
    KMFPluginTransaction* transaction() const { return mTransaction; }
    int32_t transactionCount() const { return mTransactionCount; }
    TessolModuleButton* browseModuleButton() const;
    bool canLeaveCurrentPlugin() const { return true; }
    bool notEffectsHDRResizeNoiseCheck() const;
    QList<SXPlugin*> plugins() const { return mPlugins; }
    QList<SXPlugin*> applyPlugins() const { return mApplyPlugins; }
    QList<SXPlugin*> buttonPlugins() const { return mButtonPlugins; }
    bool filmstripAllowed() const { return mFilmstripAllowed; }
    QString loadErrors() const { return mLoadErrors; }
    bool buttonsEnabled() const { return mButtonsEnabled; }
    // The module (and personality) a button key switches to.
    KMFPluginPersonality buttonPersonality(const QString& key) const {
        return mButtonPersonalities.value(key);
    }

    static bool isBrowsePlugin(const SXPlugin* p) { return SXPlugin::isBrowsePlugin(p); }
    // Who the current run is for (a KMFConduitHost; kKMFConduitHostNone
    // for a run of the user's own).
    int32_t conduitHostForRun() const;
    // The HDR product working for the catalog application or Capture One:
    // its result goes back where they handed the photos over.
    bool isHdrForCatalogHost() const;
    static bool isBrowseLightPlugin(const SXPlugin* p) { return SXPlugin::isBrowseLightPlugin(p); }
    static bool isBrowseOrBrowseLightPlugin(const SXPlugin* p) { return SXPlugin::isAnyBrowsePlugin(p); }
    static bool isProcessPlugin(const SXPlugin* p) { return SXPlugin::isProcessPlugin(p); }
    static bool isResizePlugin(const SXPlugin* p) { return SXPlugin::isResizePlugin(p); }
    static bool isStratixPlugin(const SXPlugin* p) { return SXPlugin::isStratixPlugin(p); }

    // Availability on the current module (the rules of activatePlugin).
    bool isCropAvailable() const;
    bool isExportAvailable() const;
    bool isBackgroundExportAvailable() const;
    bool isCreateVersionAvailable() const;
    bool isTextAvailable() const;
    bool isSlideshowAvailable() const;
    bool resetBrowserCachesNeeded() const;
    bool isProxyPlugin() const;

    // --- Commands -------------------------------------------------------------
    void updatePluginButtons(bool enable, int personalitiesAllowed);
    void checkCurrentModuleButton();
    // True when the module (and personality) may not be entered because its
    // code is not built: logged once per module, the user is told, and the
    // current module stays.
    bool refuseUnavailable(SXPlugin* target, const QString& personalityID);
    void setModuleBusy(bool busy) { mModuleBusy = busy; }
    bool isModuleBusy() const { return mModuleBusy; }
    SXPlugin* setHomePlugin(const QString& id);
    SXPlugin* homePlugin() const { return mHomePlugin; }
    void notifyDocWillSave();
    void notifyDocDidSave(const KMFDocSaveMsg& message);
    void importPresetFiles(const QList<VXQtPath>& paths);
    // The options a document is saved with when settings are baked in: the
    // preset (not owned), what the save is for (a module's save passes 1;
    // the JPEG quality keeps its default) and the flat-copy flag, asking
    // for a location and writing a new file, except for the HDR product in
    // a run of the catalog application or Capture One, which saves back in
    // place. The document is the one to be saved.
    void saveOptionsForPreset(SXDocSaveOptions* out, SXDoc* doc, VXNDPresetWrapper* preset, int32_t usage,
                              bool flatCopy) const;
    void showLoadErrors();
    VXResult applyPlugin(const QString& id, SXPluginDoc* doc, KMFPreset* preset, int threads,
                         VXProgress* progress, const QString& outputFolder, const QString& colorProfileName);
    // The batch processor's name for applyPlugin.
    VXResult applyInBatch(const QString& id, SXPluginDoc* doc, KMFPreset* preset, int threads,
                          VXProgress* progress, const QString& outputFolder,
                          const QString& colorProfileName) {
        return applyPlugin(id, doc, preset, threads, progress, outputFolder, colorProfileName);
    }
    VXResult createResizeImage(const QString& id, SXPluginDoc* doc, KMFPreset* preset, VXProgress* progress);
    void handleFiles(const QList<VXQtPath>& files);

    // --- Plug-in libraries ---------------------------------------------------
    VXResult loadPlugin(const QFileInfo& file);
    VXResult loadPluginsAtPath(const QString& folder);

    // --- Switching -------------------------------------------------------------
    bool switchToPlugin(SXPluginSwitchInfo& info);
    VXResult doSwitch(SXPluginSwitchInfo& info);
    VXResult deactivatePlugin(SXPluginSwitchInfo& info);
    void enterPlugin(SXPluginSwitchInfo& info);
    void activatePlugin(SXPluginSwitchInfo& info);

    // --- Entry points -----------------------------------------------------------
    VXResult switchPersonality(SXPluginSwitchInfo& info);
    VXResult collectSwitchPhotos(SXPluginSwitchInfo& info);
    VXResult switchToHomePlugin();
    void switchToStackPath(const VXCoreStackPath& path);

    // --- Edit runs and transactions ------------------------------------------
    VXResult editPhoto(VXPhotoLocation* photo, const QString& personalityID, bool saveIntermediateFiles);
    // An edit run over several photos: the first opens, the others are the
    // run's too (the filmstrip beside the module picks among them, each
    // keeping its own settings); Done and Cancel end the run as for one.
    VXResult editPhotos(const QList<VXPhotoLocation*>& photos, const QString& personalityID,
                        bool saveIntermediateFiles);
    VXResult switchPhoto(const VXExploreKey& key);
    VXResult replacePhoto(VXPhotoLocation* location);
    VXResult closePhoto2();
    VXResult closePhoto();
    void endEditSession(KMFExitMode exitMode, bool confirm);
    void endEditSessionConfirmed(KMFExitMode exitMode) { endEditSession(exitMode, true); }
    void beginTransaction(const QList<VXQtPath>& files);
    void beginTransactionFromBrowse(const QList<VXQtPath>& files);
    void beginTransactionFromBrowse(const VXQtPath& file) {
        beginTransactionFromBrowse(QList<VXQtPath>{file});
    }
    void endTransaction();
    void updateTransactionItem(const VXQtPath& original, const VXQtPath& result);
    // A document was written to this file (a save under a new name
    // included); a module being left completes its edit run with it.
    void noteDocumentWritten(const QString& path);
    void incrementTransactionCount();

signals:
    void pluginAboutToSwitch(SXPlugin* plugin);
    void pluginSwitched(SXPlugin* plugin);
    void pluginDeactivated(SXPluginDeactivateInfo info);

public slots:
    void switchToPluginSlot(const QString& key);
    void onBrowseShortcutActivated(TessolToolButton* button);

private:
    void registerPlugin(SXPlugin* plugin, bool applies);
    void unregisterPlugin(SXPlugin* plugin);
    void registerModuleButtons(const QList<TessolModuleButton*>& buttons);
    void registerModuleButton(TessolModuleButton* button);
    void mapModuleButton(TessolModuleButton* button);
    void registerHostModuleButton(TessolModuleButton* button, int position);
    void importPresetsByExtension(const QList<VXQtPath>& paths);
    VXResult openTargetInCurrent(VXPhotoLocation* location);
    VXResult closeTargetInCurrent(bool fastSwitch);

    // Host calls, in one place.
    void hostSetPreviewMode(int mode);
    void hostSetDisplayMode(uint32_t code, bool flag);
    void hostSetViewMode(int view, bool filmstripAllowed);
    void hostResetTools();
    void hostAttachView(SXPluginDoc* doc);
    void hostAddModuleButton(TessolModuleButton* button, int area, int position);
    void hostRefreshToolWellLabels();

    QList<SXPlugin*> mPlugins; // each retained
    QSignalMapper* mSignalMapper = nullptr;
    QMap<QString, KMFPluginPersonality> mButtonPersonalities;
    QButtonGroup* mButtonGroup = nullptr;
    SXPlugin* mCurrentPlugin = nullptr;
    QString mCurrentPersonality;
    SXPlugin* mPreviousPlugin = nullptr;
    SXPlugin* mHomePlugin = nullptr;
    KMFHost* mHost = nullptr;
    TessolToolbar* mToolbar = nullptr;
    // The edit module's nested "Edit" button, when made (owned by the bar).
    TessolNestedToolButton* mEditButton = nullptr;
    bool mButtonsEnabled = false;
    QString mLoadErrors;
    QList<SXPlugin*> mApplyPlugins;               // each retained
    QList<SXPlugin*> mButtonPlugins;              // each retained
    KMFPluginTransaction* mTransaction = nullptr; // retained
    int32_t mTransactionCount = 0;
    bool mFilmstripAllowed = false;
    VXExploreService* mExploreService = nullptr; // retained
    bool mModuleBusy = false;
    bool mHasOpenTransaction = false;
    // The file the last save wrote while a module was being left (empty:
    // none): where a document saved under a new name went.
    QString mSavedWhileLeaving;
    bool mSaveIntermediateFiles = false;

    SXPluginWindow* mWindow;
    SXPluginDocs* mDocs;
    SXPluginRunState* mRunState;
};
