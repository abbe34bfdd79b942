#pragma once
// The tools of one image view. The manager builds tools from their codes
// (the factory table below), keeps them in the order they were added, makes
// one of them current (only its layer enabled and visible), and handles the
// view's input that belongs to no single tool: showing the current tool when
// the pointer enters the view and hiding it when it leaves, the temporary
// pan while the space bar is held, the scroll wheel (zoom, pan or brush
// size, as the user chose) and a delayed busy cursor.
//
// Owners: the document wrapper (one per open document's view) and the tool
// palette (one per module controller). Both Init with the module host, then
// SetViewController; both Release instead of deleting.
//
// A code whose tool class this build does not have yet is built as no tool:
// ToolForName answers null and the caller does without it.
//
// GUI thread only.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFToolManager.h"

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QTabletEvent;
class QTimer;
class QWheelEvent;
class QWidget;
class SXCursorChanger;

class SXToolManager : public QObject, public KMFToolManager, public CBaseCore {
    Q_OBJECT
public:
    enum BusyState : int32_t { kBusySuspended = 1, kBusyIdle = 2, kBusyPending = 3, kBusyShown = 4 };

    SXToolManager();

    int32_t AddRef() override { return CBaseCore::AddRef(); }
    int32_t Release() override { return CBaseCore::Release(); }

    VXResult Init(KMFHost* host) override;
    VXResult AddTool(KMFToolCtrlrBase* tool, KMFPreviewerToolName code) override;
    VXResult RemoveTool(KMFPreviewerToolName code) override;
    KMFToolCtrlrBase* CreateTool(KMFPreviewerToolName code) override;
    VXResult ReleaseTool(KMFPreviewerToolName code) override;
    KMFToolCtrlrBase* ToolForName(KMFPreviewerToolName code) override;
    KMFToolCtrlrBase* CurrentTool() override;
    KMFPreviewerToolName CurrentToolName() const override { return mCurrent; }
    bool IsToolEnabled(KMFPreviewerToolName code) override;
    bool IsToolVisible(KMFPreviewerToolName code) override;
    void SetCurrentTool(KMFPreviewerToolName code, bool temporary) override;
    void EnableTool(KMFPreviewerToolName code, bool on) override;
    void ShowTool(KMFPreviewerToolName code, bool on) override;
    KMFCursorChanger* CursorChanger() const override;
    void BeginBusyWait(int32_t delay) override;
    void EndBusyWait() override;
    bool ConnectSignal(const char* signal, QObject* receiver, const char* method) override;
    bool DisconnectSignal(const char* signal, QObject* receiver, const char* method) override;
    bool ConnectSlot(QObject* sender, const char* signal, const char* method) override;
    bool DisconnectSlot(QObject* sender, const char* signal, const char* method) override;
    VXResult SetViewController(VXCoreViewController* controller) override;
    float CurrentMag() override;
    uint32_t ZoomStopForMag(float mag) override;

    virtual void SuspendBusyWait(bool on);
    virtual void ResetAllTools();
    virtual void DisableAllTools();
    virtual void HideAllTools();
    // Keeps only the pan-zoom tool (a module was left).
    void RemoveAllToolsButPanZoom();

    VXCoreViewController* viewController() const { return mViewController.data(); }
    KMFHost* host() const { return mHost; }
    BusyState busyState() const { return mBusyState; }
    int toolCount() const { return int(mTools.size()); }
    KMFPreviewerToolName savedToolName() const { return mSaved; }
    bool spacePanning() const { return mSpacePan; }

    // The tool classes of the factory, by code (one home for the table;
    // tests may put a stand-in in place of a code's maker and give the
    // answered previous one back after).
    using ToolMaker = std::function<KMFToolCtrlrBase*()>;
    static ToolMaker setToolMaker(KMFPreviewerToolName code, ToolMaker maker);

    // The names the modules, the palette and the document wrapper call the
    // operations above by, in one place.
    void setHost(KMFHost* host) { Init(host); }
    KMFToolCtrlrBase* toolForCode(KMFPreviewerToolName code) { return ToolForName(code); }
    KMFToolCtrlrBase* toolWithCode(KMFPreviewerToolName code) { return ToolForName(code); }
    // Makes the tool of the code current as SetCurrentTool does; forced, the
    // current tool is ordered out and in again (its state and cursor set
    // afresh), which a plain call for the current code leaves alone.
    void selectTool(KMFPreviewerToolName code, bool force);
    KMFToolCtrlrBase* currentToolCtrlr() { return CurrentTool(); }
    KMFPreviewerToolName currentToolCode() const { return mCurrent; }
    // The current tool's code (not the tool: currentToolCtrlr is that).
    KMFPreviewerToolName currentTool() const { return mCurrent; }
    float currentMagnification() { return CurrentMag(); }
    uint32_t zoomStopForMagnification(float mag) { return ZoomStopForMag(mag); }
    SXCursorChanger* cursorChanger() const { return mCursorChanger; }
    // Every tool but the pan-zoom tool dropped, no tool current.
    void resetTools() { RemoveAllToolsButPanZoom(); }
    // Routes the input of one preview widget (a VXCoreView: its controller
    // becomes this manager's view controller, the previous one is let go);
    // null, or a widget that is no view, detaches. Answers 0.
    VXResult setPreviewWidget(QWidget* widget);

signals:
    // Declared for connections through ConnectSignal; the manager emits
    // none of them (the wheel's brush sizing goes through the brush tool's
    // own signals).
    void cursorChangedSignal(KMFPreviewerToolName code);
    void decrementBrushSizeSignal();
    void incrementBrushSizeSignal();

public slots:
    void OnPreviewWidgetChanged(QEvent* event, bool present);
    void OnPreviewWidgetMousePressEvent(QMouseEvent* event);
    void OnPreviewWidgetMouseDoubleClickEvent(QMouseEvent*) {}
    void OnPreviewWidgetMouseReleaseEvent(QMouseEvent* event);
    void OnPreviewWidgetMouseMoveEvent(QMouseEvent* event);
    void OnPreviewWidgetEnterEvent(QEvent* event);
    void OnPreviewWidgetLeaveEvent(QEvent* event);
    void OnPreviewWidgetKeyPressEvent(QKeyEvent* event);
    void OnPreviewWidgetKeyReleaseEvent(QKeyEvent* event);
    void OnPreviewWidgetWheelEvent(QWheelEvent* event);
    void OnPreviewWidgetTabletEvent(QTabletEvent*) {}
    void OnPreviewWidgetTabletMoveEvent(QTabletEvent*) {}
    void OnBusyWaitTimeout();
    void onScrollWheelPanDone();
    void onScrollWheelZoomDone();
    void DumpTools();
    Q_INVOKABLE void OnBusyWaitStart(int delay);

protected:
    ~SXToolManager() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        KMFPreviewerToolName code;
        KMFToolCtrlrBase* tool;
    };
    Entry* entryWithTool(KMFPreviewerToolName code);
    void showOnEnter();
    void connectController(VXCoreViewController* controller, bool on);
    // A wheel burst (zoom or pan) holds an interaction on the view
    // controller from its first event until the wheel rests, so the view
    // draws quickly in between and once in full after it.
    void holdWheelInteraction(bool& held, bool on);

    SXCursorChanger* mCursorChanger = nullptr;
    QPointer<VXCoreViewController> mViewController;
    KMFPreviewerToolName mCurrent = kKMFPreviewerToolUnknown;
    KMFPreviewerToolName mSaved = kKMFPreviewerToolUnknown;
    std::vector<Entry> mTools;
    KMFHost* mHost = nullptr;
    bool mSpacePan = false;
    bool mMouseDown = false;
    bool mPointerInside = false;
    QTimer* mWheelPanTimer = nullptr;
    QTimer* mWheelZoomTimer = nullptr;
    bool mWheelZoom = false;
    bool mWheelZoomHeld = false;
    bool mWheelPanHeld = false;
    // The controller the held interactions were begun on.
    QPointer<VXCoreViewController> mWheelController;
    BusyState mBusyState = kBusyIdle;
    int32_t mSavedBusyState = 0;
    QTimer* mBusyTimer = nullptr;
    // Whether this manager's busy wait put the override cursor up, so its
    // end restores only a cursor it set.
    bool mOwnsBusyCursor = false;
};
