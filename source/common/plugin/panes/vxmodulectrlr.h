#pragma once
// What a settings pane asks of the module that hosts it. The edit and
// resize module controllers implement IVXModuleCtrlr; the resize module's
// leaves the mask commands empty. A pane never changes a mask itself: each
// mask command makes the pane's bundle the module's target and calls the
// module. GUI thread only.

#include <QPoint>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"

class KMFAssetMgr;
class KMFHost;
class KMFSettings;
class KMFToolCtrlrBase;
class KMFUndoStack;
class KMFDoc;
class QMenu;
class QObject;
class QWidget;
class VXCoreStackBundle;
class VXCoreStackCtrlr;
class VXCoreStackDocCtrlr;
class VXCoreViewController;

// The module's tool controller: one-shot sessions of a tool (11 is the
// colour dropper) that end with a picked colour, and what the module, its
// view and its option bars ask of the tool palette. The palette
// (PCToolController) answers all of it; the defaults are those of a module
// without a palette.
class IVXModuleToolCtrlr {
public:
    virtual ~IVXModuleToolCtrlr() = default;
    virtual void beginOneShotToolSession(int toolID) = 0;
    virtual void endOneShotToolSession() = 0;
    // The palette's names of the same two operations.
    void beginOneShotTool(int toolID) { beginOneShotToolSession(toolID); }
    void endOneShotTool() { endOneShotToolSession(); }

    // The current tool index (0: none) and a switch to another.
    virtual int32_t currentTool() const { return 0; }
    virtual uint32_t selectTool(int32_t, bool) { return 0; }
    virtual bool isLocalAdjustmentToolCurrent() const { return false; }
    virtual bool isPortraitToolCurrent() const { return false; }
    virtual bool isPaintingToolCurrent() const { return false; }
    virtual bool isCommitCancelTool(int32_t) const { return false; }
    // The view's magnification (the fit magnification while fitting) and
    // its zoom-stop code.
    virtual float currentMagnification() const { return 0.0f; }
    virtual uint32_t zoomStopForMagnification(float) const { return 0; }
    virtual void setMagnification(float) {}
    virtual void updatePanAndZoomBar() {}
    // The view tools the transform pane drives (null: the palette has no
    // such tool). The grid draws while a transform slider moves; the
    // keystone, level and move tools run one-shot sessions 30, 28 and 29.
    virtual KMFToolCtrlrBase* gridTool() const { return nullptr; }
    virtual KMFToolCtrlrBase* keystoneTool() const { return nullptr; }
    virtual KMFToolCtrlrBase* levelTool() const { return nullptr; }
    virtual KMFToolCtrlrBase* moveTool() const { return nullptr; }
    // The colour panes' magic dropper (tool number 13): it offers the
    // property tuneColors and the signals colorResponseChangingSignal(
    // QPointF,int,QPointF), colorResponseChangedSignal(int) and
    // dropperOutOfRangeSignal(). Null: the module has none.
    virtual KMFToolCtrlrBase* magicDropperTool() const { return nullptr; }
    // The face tool (tool number 33): it places a face's eyes and mouth
    // corners on the photo. It offers the slots setOverlayBundle(
    // VXCoreStackBundle*), setOverlayFace(), setOverlayEyes(),
    // setOverlayMouth() and endFaceEdit(), and emits faceFeaturesAdded()
    // (relayed by the module hub) after each placement. Null: the module
    // has none.
    virtual KMFToolCtrlrBase* faceTool() const { return nullptr; }
};

// The face tool's id.
inline constexpr int kVXModuleToolFace = 33;

// The colour dropper's tool id.
inline constexpr int kVXModuleToolColorDropper = 11;

class IVXModuleCtrlr {
public:
    virtual ~IVXModuleCtrlr() = default;

    // The operations in the order modules implement them. Those every
    // module has are pure; the others answer as a module without a
    // document, a persona or masks.

    // 1-7. Every command of the module is pushed onto its undo stack (a
    // stack set with setUndoStackOverride stands in for the module's own;
    // null clears it).
    virtual KMFUndoStack* undoStack() { return nullptr; }
    // The module's signal hub: it emits dropperColorChanging(QColor),
    // dropperColorChanged(QColor), clearOneShotToolSession(),
    // selectMaskBrushTool() and selectAdjustmentTool().
    virtual QObject* emitter() = 0;
    virtual IVXModuleToolCtrlr* toolController() = 0;
    virtual void setMode(int32_t) {}
    virtual void setUndoStackOverride(KMFUndoStack*) {}
    virtual KMFSettings* settings() { return nullptr; }
    // Submits the background job that refreshes the healing maps.
    virtual void updateMaps() {}
    // 8-10.
    virtual bool canPasteMask(VXCoreStackBundle* bundle) = 0;
    // Mask commands: the pane calls setTargetBundle first.
    virtual void setTargetBundle(VXCoreStackBundle* bundle) = 0;
    // The masking context menu (owned by the module), or null.
    virtual QMenu* menuControllerAction(const QPoint& globalPos) = 0;
    // 11-16. The document of the open photo (null without one).
    virtual KMFDoc* docItem() const { return nullptr; }
    // Saves the current settings as a new preset (the save-preset dialog).
    virtual VXResult savePreset() { return kVXErrNotSupported; }
    // The current persona resets its own kind of settings (undoable).
    virtual void resetPersonaSettings() {}
    // Resets the local adjustments of the open photos (undoable).
    virtual void resetLocalAdjustments() {}
    virtual KMFAssetMgr* assetMgr() = 0;
    virtual QString currentPersonaId() const { return QString(); }
    // 17-22. The module view (its zoomFitSlot fits the preview), or null.
    virtual QObject* view() = 0;
    virtual VXCoreStackCtrlr* stackCtrlr() { return nullptr; }
    virtual VXCoreStackDocCtrlr* docCtrlr() { return nullptr; }
    virtual KMFHost* host() { return nullptr; }
    virtual QWidget* mainWidget() { return nullptr; }
    // The host's core view controller the tools work in.
    virtual VXCoreViewController* coreViewController() { return nullptr; }
    // 23-28. Non-zero: the palette creates its tools when it is initialised.
    virtual int32_t state() const { return 0; }
    virtual float currentMagnification() { return 0.0f; }
    virtual void setStateValue(bool) {}
    // The stack changed under a pane (a re-render).
    virtual void docChanged(bool markAllDirty) = 0;
    virtual void setDocumentEnabled(bool) {}
    virtual bool isDocumentEnabled() const { return true; }
    // 29-33. Resets the text settings of the open photos (undoable); the
    // named form passes the text item's name on.
    virtual void resetText() {}
    virtual void resetTextNamed(const QString&) { resetText(); }
    // The navigator shows the target layer's settings again.
    virtual void updateNavInfo() {}
    // Waits, under progress, until the stack's running jobs end.
    virtual VXResult waitBackgroundJobs() { return kVXNoErr; }
    // The tool controller finishes what the current tool holds (a pending
    // commit) before the module is left.
    virtual void toolControllerCall() {}
    // 34-43, slots of the module's controller.
    virtual void invertMask() = 0;
    virtual void resetAllMasks() = 0;
    virtual void copyMask() = 0;
    virtual void pasteMask() = 0;
    virtual void createLuminosityMask() = 0;
    virtual bool isShowMaskEnabled() { return false; }
    virtual void toggleShowMask() = 0;
    // A drag in a pane list: move the bundle of a group within the group.
    virtual void moveBundle(const QString& groupClassID, int from, int to) = 0;
    virtual void showRedOverlayMask() {}
    virtual void showRedOverlayMaskWhileBrushing() {}

    // The names the panes and the tool palette use for some of them.
    KMFAssetMgr* assetManager() { return assetMgr(); }
    void currentPersonaInfo() { resetPersonaSettings(); }
    void resetCrop() { resetLocalAdjustments(); }
    VXCoreViewController* pluginCall45() { return coreViewController(); }
};
