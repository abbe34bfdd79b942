#pragma once
// The browse module: the catalog browser the application shows first, as a
// module of the module framework. There is one per process
// (BRPlugin::instance), made on first use on the GUI thread and kept until
// the process ends; the other browse subsystems reach the browse controller
// and the browse undo stack through it.
//
// The plug-in holds little logic of its own: it owns the browse controller,
// the state that survives a visit to another module (BRPluginState), the
// browse undo stack (one command), the file-operation delegate of browse,
// the module's shortcuts while it is active and the performance-statistics
// timer; most operations go on to the controller.
//
// Life: constructed -> started (once) -> active <-> inactive -> shut down
// (once, at quit). Shortcuts exist only while active; both undo stacks are
// empty after every deactivation.
//
// GUI thread only.

#include <QMap>
#include <QMutex>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QScriptable>
#include <QString>
#include <QUndoCommand>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/moduleframework/KMFPluginBase.h"
#include "sxfileopitems.h"
#include "sxgridcontrollerfileopdelegate.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXExploreServiceChange.h"

class BRController;
struct BRGridPerformanceStats;
class BRPlugin;
class VXExploreService;
class BRViewLocation;
class QColor;
class KMFDocContextMap;
class KMFPluginTransaction;
class KMFUndoStack;
class QShortcut;
class QTimer;
class VXConfig;
struct VXColorProfile;
struct VXImage;

// What browse remembers between leaving it and entering it again: the view,
// a copy of the location, the detail view's photo and the selection (each
// key with its state: 2 the most selected photo, 1 another selected one),
// the sub-folder switch and the last browsed tab.
class BRPluginState : public CBaseCore {
public:
    enum : int32_t { kSelected = 1, kMostSelected = 2 };
    bool mWasDetailView = false;
    BRViewLocation* mLocation = nullptr; // one reference, or null
    VXExploreKey mCurrentKey;
    QList<QPair<VXExploreKey, int32_t>> mSelection;
    bool mShowSubfolders = false;
    QString mLastBrowsedTab;

    // Clears everything but the last browsed tab.
    void reset();
    // Keeps a copy of the location (null clears it): the controller's own
    // object goes on changing while browse is away.
    void setLocation(const BRViewLocation* location);
    // The kept selection's keys, the most selected first; `most` (optional)
    // receives that key (invalid when none was marked).
    QList<VXExploreKey> selectedKeys(VXExploreKey* most = nullptr) const;

protected:
    ~BRPluginState() override;
};

// The browse module's place on the undo stack for a file operation that the
// file-operation service ran (and keeps on its own stack): undo and redo go
// to the service. Right after the push the service has nothing to redo, so
// the push's redo does not run the operation a second time.
//
// The proxy names the service's command it stands for (and the step takes
// its name); when another module's operation lies above it on the service's
// stack the proxy leaves the stack rather than undo that one.
class BRFileOpUndoCmdProxy : public QUndoCommand {
public:
    BRFileOpUndoCmdProxy();
    void undo() override;
    void redo() override;

private:
    // Owned by the service's stack, which keeps at least as many steps.
    const QUndoCommand* mCommand;
};

// ---- File operations: browse's delegate of the file-operation service
// (brfileopservicedelegate.cpp).
//
// Keeps browse in step with every file operation the service runs: the
// preview disk caches follow renamed and removed photos, the grid, the
// detail view and the remembered location follow renames, moves and
// deletes (renaming the parent of the shown folder keeps browse on it;
// deleting the shown folder goes back), a Replace drops the replaced
// photo's previews, a duplicated folder keeps its preview photo, and drops
// on the grid become operations undoable from browse. Built on the grid
// delegate, which keeps the thumbnails themselves in step.
//
// The plug-in makes one at start-up and registers it with the service;
// drops are connected only while browse is active. While they are not,
// copies and moves change nothing in browse.
//
// GUI thread, except the catalog listener (its own thread), which only
// touches the re-key map under its mutex.
class BRFileOpServiceDelegate : public SXGridControllerFileOpDelegate {
    Q_OBJECT
public:
    BRFileOpServiceDelegate(BRPlugin* plugin, BRController* controller);
    ~BRFileOpServiceDelegate() override;

    void connectDrops();
    void disconnectDrops();
    bool dropsConnected() const { return mDropsConnected; }

    // --- The service's delegate
    int32_t order() const override { return 2; }
    VXResult fileOpWillRun(SXFileOpMsg& message) override;
    VXResult fileOpDidFinish(SXFileOpMsg& message) override;

    // --- After-operation steps
    VXResult didRename(SXFileOpMsg& message) override;
    VXResult didCreateFolder(SXFileOpMsg& message) override;
    VXResult didCopyOrMove(SXFileOpMsg& message) override;
    VXResult didRemove(SXFileOpMsg& message) override;
    VXResult didRestore(SXFileOpMsg& message) override;
    VXResult updateItemPath(const SXFileOpItem& item) override;
    VXResult didDuplicate(SXFileOpMsg& message);
    // The copy of a folder shows the copy of its source's preview photo.
    VXResult fixDuplicatedFolderPreview(const SXFileOpItem& folderItem);

    // Catalog changes (any thread): an item that received a new key.
    void onExploreServiceChange(const QList<VXExploreServiceChange>& changes);
    // The new key the catalog gave an item during the running operation
    // (empty when none).
    VXExploreKey rekeyed(const VXExploreKey& oldKey) const;

public slots:
    void onBrowserDropSignal(const TessolFileOpMsg& message) override;

private:
    class CatalogListener;
    BRPlugin* mPlugin;
    QPointer<BRController> mController;
    VXExploreService* mCatalog = nullptr; // one reference
    CatalogListener* mListener = nullptr; // one reference
    bool mDropsConnected = false;
    QMap<VXExploreKey, VXExploreKey> mRekeys;
    mutable QMutex mRekeyMutex;
};

class BRPlugin : public KMFPluginBase, public QScriptable {
    Q_OBJECT
public:
    // Shortcut ids.
    enum ShortcutId : int32_t {
        kShortcutDelete = 1,
        kShortcutRemoveFromAlbum = 2,
        kShortcutDebugDialog = 3,
        kShortcutNimbrelDebugInfo = 4,
        kShortcutEscape = 5,
    };

    // The process's browse module, made on first call.
    static BRPlugin* instance();
    // The process's browse module when one was made, else null.
    static BRPlugin* existingInstance();
    // What the plug-in manager makes for the browse id.
    static KMFPluginInterface* builtInModule();
    // Drops from the keys the cloud-sync photos that cannot be exported
    // (neither an editable preview nor the original on this machine) when
    // cloud sync is on; true when keys remain.
    static bool filterExportableKeys(QList<VXExploreKey>* keys);

    // Tests make their own; the first one made is the process's.
    BRPlugin();
    ~BRPlugin() override;

    BRController* controller() const { return mController; }
    // Catalogues folders through the folders pane: confirm asks with the
    // confirmation dialog and adds undoably; without it they are added at
    // once with the standard previews, no publishing and no questions.
    VXResult addCatalogFolders(const QList<VXQtPath>& paths, bool confirm);
    KMFUndoStack* undoStack() const { return mUndoStack; }
    // Onto the browse undo stack, which takes it over and runs its redo.
    void pushUndoCommand(QUndoCommand* command);
    Q_INVOKABLE void clearUndoStack();
    // After a file operation started from browse ran through the service.
    void pushFileOpUndoProxy();
    // The local server's "camera" route: the tethered shooting pane's
    // JSON answer; without the pane (the resize product) 1025 with "result"
    // "unsupported".
    VXResult handleCameraRequest(VXHttpMessageRef request, VXHttpMessageRef response);
    bool showDebugMenu() const;
    // 0 "Browse", 1 "Catalog", -1 another tab, 2 with the legacy tab on.
    void leftBrowseTabSelected(int32_t tab);
    QString currentPhotoName() const;
    void trackEvent(const QString& event);
    void setRefreshGridOnActivate(bool refresh) { mRefreshGridOnActivate = refresh; }
    bool refreshGridOnActivate() const { return mRefreshGridOnActivate; }
    BRPluginState* state() const { return mState; }
    BRFileOpServiceDelegate* fileOpDelegate() const { return mFileOpDelegate; }
    QShortcut* shortcut(int32_t id) const { return mShortcuts.value(id); }
    bool greetingFinished() const { return mGreetingFinished; }
    // A photo rendered anew by another module (brpluginpreviews.cpp): the
    // grid, the preview service's entry and both disk caches take the
    // rendering for every display profile in use, without rendering the
    // photo again. photoId is the photo's catalog GUID; profile may be null
    // (sRGB). 0 without a catalog or before start-up; 1005 for an empty
    // identifier or no image; otherwise the first failing step's code.
    VXResult updatePreviewsForEdit(const QString& photoId, VXImage* image, VXColorProfile* profile,
                                   const QString& text);
    // A preview of the photo file at the path, its long side `longSide`
    // (the fit size when 0 or less; the embedded preview when it is big
    // enough), into output with a reference for the caller. 1005 without
    // an output or a path; the decoder's code for a file it cannot read.
    VXResult renderPreviewForPath(const QString& path, VXImage** output, int32_t longSide,
                                  const QString& text);

    // ---- The plug-in interface
    int pluginInfo(KMFPluginInfo& info) override;
    int startup(KMFHost* host, KMFSettings* settings) override;
    int shutdown() override;
    int activate(KMFRunInfo& runInfo) override;
    int deactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    void docDidSave(const KMFDocSaveMsg& message) override;
    int filesToOpenOnSwitch(QList<VXExploreKey>& keys, KMFDocContextMap*& contextMap) override;
    void handleFiles(const QList<VXQtPath>& paths) override;
    void resetAll() override { resetAllPhotoSettings(); }
    void rotate90CW() override;
    void rotate90CCW() override;

    // ---- For the test route
    Q_INVOKABLE bool isModuleActive() const { return isActive(); }
    Q_INVOKABLE int shortcutCount() const { return mShortcuts.size(); }
    Q_INVOKABLE int undoCount() const;
    Q_INVOKABLE int fileOpUndoCount() const;
    Q_INVOKABLE bool stateWasDetailView() const { return mState && mState->mWasDetailView; }
    Q_INVOKABLE QString stateLastBrowsedTab() const { return mState ? mState->mLastBrowsedTab : QString(); }
    Q_INVOKABLE bool hasController() const { return mController != nullptr; }
    // Sets the remembered detail flag as leaving the detail view would
    // (until the detail view exists).
    Q_INVOKABLE void setDetailViewShownForTest(bool shown) { mTestDetailView = shown; }

    // ---- Restore and round trips (brpluginrestore.cpp)
    //
    // Puts the browser back where it was when the module was left (the
    // saved location, the selection, the view), after applying what the
    // returning run did (a copy made, photos for the shown album). Whatever
    // fails, the browser ends in some location: the default source.
    void restoreLocation(KMFPluginTransaction* transaction);
    // Saves between activations (reset at every activation and deactivation).
    uint32_t docSaveCount() const { return mDocSaveCount; }
    // Whether the last restore opened the default source in place of the
    // saved location (none saved, or it could not be opened).
    bool restoreOpenedDefaultSource() const { return mRestoreOpenedDefault; }
    // A result of the run that is a new file beside its original (the
    // original is still on disk).
    static bool itemMadeCopy(const VXQtPath& original, const VXQtPath& result);

signals:
    void refreshSourcesSignal();

public slots:
    void onRefreshSources();
    void onUndoMenuSlot();
    void onRedoMenuSlot();
    void onShowFirstRun() override;
    // The filmstrip menu's Create Timelapse: the controller's time-lapse.
    void createTimelapse() override;
    // The second window's and the filmstrip menu's Create Panorama,
    // Create HDR... and Create Focus Stack: the controller's merges of the
    // selection.
    void createPano() override;
    void createHDR() override;
    void createFocusStack() override;
    // The second window's and Settings menu's Create Version: the selection.
    void createPhotoVersion() override;
    void doStartupGreetingFinishedActions() override;
    void onGroupRawPlusJpgChanged();

    // ---- Command slots (brplugincommands.cpp). The view-mode slots do
    // nothing while a modal progress runs.
    void onViewModeGridView();
    void onViewModeDetailView();
    void onViewModeFilmstripView();
    void onViewModeCompareView();
    void onViewModeMapView();
    void onCopyMenuSlot();
    void onDeselectItem();
    void setAutoAdvance(bool on);
    void onAutoAdvanceChangedSlot();
    void setPreviewBackgroundColor(const QColor& color);
    void onUpdatePerformanceStats();
    // Pastes the clipboard's files into the one selected folder, else the
    // shown folder (undoable from browse); an album view takes photos.
    void onPasteMenuSlot();
    // "Browse Directory": a folder chosen through the dialog opens in the
    // grid.
    void onBrowseMenuSlot();
    void onBrowseTabPreferenceChangedSlot();

    // ---- ctxmenu: developer tools (brplugindebug.cpp)
public:
    // The metadata of a photo as text; the catalog's failures become the
    // text ("VXExploreService::keyFromPath() error: %1", ...), a non-photo
    // "No metadata for this image."; empty only for an empty path.
    QString metadataText(const QString& path);
    // The first target's path (empty without one).
    QString firstTargetPath();
    // What onShowMetaData and onDumpMetaData do for the first target.
    void showMetaDataOf(const QString& path);
    void dumpMetaDataOf(const QString& path);
    // The overlay text of the figures and the process's resident and peak
    // memory in bytes.
    static QString performanceOverlayText(const BRGridPerformanceStats& stats, uint64_t resident,
                                          uint64_t peak);
    // This process's resident set and its peak as Linux reports them
    // (VmRSS, VmHWM of /proc/self/status), in bytes; false when unknown.
    static bool processMemory(uint64_t* resident, uint64_t* peak);
    // What the last dump or metadata slot showed or wrote (tests).
    QString lastDebugMessage() const { return mLastDebugMessage; }

public slots:
    void onShowMetaData();
    void onDumpMetaData();
    void onDumpMetaDataDatabase();
    void onDumpCloudDatabase();
    void onCatalogFileSystem();
    void onClearRamCache();
    void onShowItemDebugInfo();

    // ---- Second window ("dual mode") (brpluginsecondary.cpp)
public:
    // At the module's first activation of a stand-alone run: the second
    // window comes back when it was shown at the last start and there are
    // at least as many screens as then; the screen count is stored.
    void restoreSecondaryDisplay(const KMFRunInfo& runInfo);

private:
    bool mSecondaryDisplayRestored = false;

private:
    // A message box of the developer tools, remembered for tests.
    void debugBox(bool warning, const QString& title, const QString& text);
    QString mLastDebugMessage;

private:
    // ---- Restore helpers (brpluginrestore.cpp)
    // Opens a saved location of any kind; 0 when the browser shows it.
    VXResult openSavedLocation(BRViewLocation* location, KMFPluginTransaction* transaction, bool selectFirst);
    // The folder at a path, catalogued when the catalog does not know it
    // yet, opened in the grid.
    VXResult openFolderPath(const VXQtPath& folder, bool force, bool selectFirst);
    VXResult addTransactionToAlbum(const VXExploreKey& album, KMFPluginTransaction* transaction);
    void selectCreatedCopy(KMFPluginTransaction* transaction);
    // The photo a returning run worked on (its result, or the original when
    // the run wrote nothing or was cancelled) comes back selected: its
    // folder opens when the grid does not hold it (the restore opened
    // another place, or the default source, as after a photo handed over on
    // the command line).
    void selectReturnedPhoto(KMFPluginTransaction* transaction);
    // Selects the photo at a path alone, catalogued when new; its folder
    // opens in the grid first when the grid does not hold it, or, with
    // inItsFolder, when the grid shows another place. False when it cannot.
    bool selectPathInItsFolder(const VXQtPath& path, bool inItsFolder);
    // Selects the photo once the grid of that folder lists it, in place of
    // `replaceable` (the selection when it was asked), unless the user
    // selected something else or went elsewhere meanwhile; it is watched
    // until it holds with no search of the grid under way (a minute at most).
    void selectWhenShown(const VXExploreKey& key, const QString& folder, int attempt,
                         const QList<VXExploreKey>& replaceable, int held = 0);
    bool modalProgressRunning() const;
    void onDebugOptionsChanged(VXConfig* config);
    void createShortcuts();
    void deleteShortcuts();
    void onShortcut(int32_t id);

    KMFUndoStack* mUndoStack = nullptr;
    BRController* mController = nullptr;
    BRPluginState* mState = nullptr;
    bool mGreetingFinished = false;
    QMap<int32_t, QShortcut*> mShortcuts;
    uint32_t mDocSaveCount = 0;
    bool mRefreshGridOnActivate = false;
    QTimer* mPerformanceStatsTimer = nullptr;
    BRFileOpServiceDelegate* mFileOpDelegate = nullptr;
    bool mShutDown = false;
    bool mTestDetailView = false;
    bool mRestoreOpenedDefault = false;

    // ---- crumbs: the recent items while browse is active (brpluginrecent.cpp)
public slots:
    // A photo handed to an external editor joins the recent list.
    void onAddToRecents(const VXExploreKey& key);
    void onClearRecentClicked();

private:
    void connectRecents();
    void disconnectRecents();
    QList<QMetaObject::Connection> mRecentConnections;
    // What the Preferences dialog and the volume watcher say while the
    // module is active (made at activation, undone at deactivation).
    void connectPreferenceSignals();
    void disconnectPreferenceSignals();
    QList<QMetaObject::Connection> mPreferenceConnections;
};
