#pragma once
// What a settings pane asks of the module that hosts it. The edit and
// resize module controllers implement IVXModuleCtrlr; the resize module's
// leaves the mask commands empty. A pane never changes a mask itself: each
// mask command makes the pane's bundle the module's target and calls the
// module. GUI thread only.

#include <QPoint>
#include <QString>

class KMFAssetMgr;
class QMenu;
class QObject;
class VXCoreStackBundle;
class VXCoreStackDocCtrlr;

// The module's tool controller, as far as panes use it: one-shot sessions of
// a tool (11 is the colour dropper) that end with a picked colour.
class IVXModuleToolCtrlr {
public:
    virtual ~IVXModuleToolCtrlr() = default;
    virtual void beginOneShotToolSession(int toolID) = 0;
    virtual void endOneShotToolSession() = 0;
};

// The colour dropper's tool id.
inline constexpr int kVXModuleToolColorDropper = 11;

class IVXModuleCtrlr {
public:
    virtual ~IVXModuleCtrlr() = default;

    // The module's signal hub: it emits dropperColorChanging(QColor),
    // dropperColorChanged(QColor), clearOneShotToolSession(),
    // selectMaskBrushTool() and selectAdjustmentTool().
    virtual QObject* emitter() = 0;
    virtual IVXModuleToolCtrlr* toolController() = 0;
    // The module view (its zoomFitSlot fits the preview), or null.
    virtual QObject* view() = 0;
    virtual KMFAssetMgr* assetManager() = 0;
    // The stack changed under a pane (a re-render).
    virtual void docChanged(bool markAllDirty) = 0;
    virtual bool canPasteMask(VXCoreStackBundle* bundle) = 0;

    // Mask commands: the pane calls setTargetBundle first.
    virtual void setTargetBundle(VXCoreStackBundle* bundle) = 0;
    virtual void invertMask() = 0;
    virtual void createLuminosityMask() = 0;
    virtual void resetAllMasks() = 0;
    virtual void toggleShowMask() = 0;
    virtual void copyMask() = 0;
    virtual void pasteMask() = 0;
    // The masking context menu (owned by the module), or null.
    virtual QMenu* menuControllerAction(const QPoint& globalPos) = 0;
    // A drag in a pane list: move the bundle of a group within the group.
    virtual void moveBundle(const QString& groupClassID, int from, int to) = 0;
};
