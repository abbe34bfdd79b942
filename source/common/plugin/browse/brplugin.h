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
#include <QObject>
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

class BRController;
class KMFUndoStack;
class QShortcut;
class QTimer;
class VXConfig;
struct VXColorProfile;
struct VXImage;

// What browse remembers between leaving it and entering it again.
class BRPluginState : public CBaseCore {
public:
    bool mWasDetailView = false;
    bool mShowSubfolders = false;
    QString mLastBrowsedTab;

    // Clears everything but the last browsed tab.
    void reset() {
        mWasDetailView = false;
        mShowSubfolders = false;
    }

protected:
    ~BRPluginState() override = default;
};

// The browse module's place on the undo stack for a file operation that the
// file-operation service ran (and keeps on its own stack): undo and redo go
// to the service. Right after the push the service has nothing to redo, so
// the push's redo does not run the operation a second time.
class BRFileOpUndoCmdProxy : public QUndoCommand {
public:
    BRFileOpUndoCmdProxy();
    void undo() override;
    void redo() override;
};

// Browse's delegate of the file-operation service: told of every file
// operation; the disk caches, the grid and the drops follow with their
// subsystems.
class BRFileOpServiceDelegate : public SXFileOpServiceDelegate {
public:
    explicit BRFileOpServiceDelegate(BRController* controller) : mController(controller) {}
    int32_t order() const override { return 10; }
    VXResult fileOpWillRun(SXFileOpMsg&) override { return kVXNoErr; }
    VXResult fileOpDidRun(SXFileOpMsg&) override { return kVXNoErr; }
    VXResult fileOpDidFinish(SXFileOpMsg&) override { return kVXNoErr; }
    void connectDrops() { mDropsConnected = true; }
    void disconnectDrops() { mDropsConnected = false; }
    bool dropsConnected() const { return mDropsConnected; }

private:
    BRController* mController;
    bool mDropsConnected = false;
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

    // Tests make their own; the first one made is the process's.
    BRPlugin();
    ~BRPlugin() override;

    BRController* controller() const { return mController; }
    KMFUndoStack* undoStack() const { return mUndoStack; }
    // Onto the browse undo stack, which takes it over and runs its redo.
    void pushUndoCommand(QUndoCommand* command);
    Q_INVOKABLE void clearUndoStack();
    // After a file operation started from browse ran through the service.
    void pushFileOpUndoProxy();
    // The local server's "camera" route. Tethered shooting does not exist in
    // this product: the answer says so (1025, "result" "unsupported").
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

    // ---- The plug-in interface
    int pluginInfo(KMFPluginInfo& info) override;
    int startup(KMFHost* host, KMFSettings* settings) override;
    int shutdown() override;
    int activate(KMFRunInfo& runInfo) override;
    int deactivate(KMFRunInfo& runInfo, KMFExitMode mode) override;
    void docDidSave(const KMFDocSaveMsg& message) override;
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

signals:
    void refreshSourcesSignal();

public slots:
    void onRefreshSources();
    void onUndoMenuSlot();
    void onRedoMenuSlot();
    void onShowFirstRun() override;
    void doStartupGreetingFinishedActions() override;
    void onGroupRawPlusJpgChanged();

private:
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
};
