#pragma once
// The module framework's tool interfaces: the tool codes, the cursor
// changer the tools set their cursors through, the tool-controller bases
// (KMFToolCtrlrBase and the two navigation bases) and the tool manager that
// owns the tools of one image view.
//
// GUI thread only.

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"

class KMFHost;
class KMFModuleCtrlrBase;
class QCursor;
class VXCoreView;
class VXCoreViewController;
class VXCoreViewLayer;

constexpr uint32_t KMFToolCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// A tool's four-character code (most significant byte first).
using KMFPreviewerToolName = uint32_t;
enum : KMFPreviewerToolName {
    kKMFPreviewerToolBlurBrush2 = KMFToolCode("P2bb"),
    kKMFPreviewerToolBlemishBrush2 = KMFToolCode("P2bl"),
    kKMFPreviewerToolChiselBrush2 = KMFToolCode("P2ch"),
    kKMFPreviewerToolCrop2 = KMFToolCode("P2cr"),
    kKMFPreviewerToolCloneStamp2 = KMFToolCode("P2cs"),
    kKMFPreviewerToolCompositeEyeDropper2 = KMFToolCode("P2ec"),
    kKMFPreviewerToolEyeDropper2 = KMFToolCode("P2ey"),
    kKMFPreviewerToolFace2 = KMFToolCode("P2fc"),
    kKMFPreviewerToolHealingBrush = KMFToolCode("P2he"),
    kKMFPreviewerToolKeystone2 = KMFToolCode("P2ke"),
    kKMFPreviewerToolLevel2 = KMFToolCode("P2le"),
    kKMFPreviewerToolLineMask2 = KMFToolCode("P2lm"),
    kKMFPreviewerToolMove2 = KMFToolCode("P2mo"),
    kKMFPreviewerToolPan2 = KMFToolCode("P2pa"),
    kKMFPreviewerToolErasko2 = KMFToolCode("P2pe"),
    kKMFPreviewerToolRefineBrush2 = KMFToolCode("P2rf"),
    kKMFPreviewerToolTransform2 = KMFToolCode("P2tr"),
    kKMFPreviewerToolCentering2 = KMFToolCode("P2uc"),
    kKMFPreviewerToolGrid = KMFToolCode("CXgr"),
    kKMFPreviewerToolMaskBug2 = KMFToolCode("PTb2"),
    kKMFPreviewerToolMaskBrush2 = KMFToolCode("PTm2"),
    kKMFPreviewerToolPanZoom = KMFToolCode("PTpz"),
    kKMFPreviewerToolQuickMask2 = KMFToolCode("PTq2"),
    kKMFPreviewerToolText = KMFToolCode("PTte"),
    kKMFPreviewerToolMagicDropper2 = KMFToolCode("CXmd"),
    kKMFPreviewerToolChiselBrush = KMFToolCode("PTch"),
    kKMFPreviewerToolUnknown = KMFToolCode("PTun"),
};

// One operation per tool cursor; the application's changer applies them
// to the view widget it was given. The named cursors go through SetCursor
// and SetCursorImage (a hot spot of -1, -1 is the image's centre), so a
// changer that implements those two sets every cursor.
class KMFCursorChanger {
public:
    virtual ~KMFCursorChanger() = default;
    virtual void SetCursor(const QCursor& cursor) = 0;
    virtual void SetCursorImage(const QString& resource, int hotX, int hotY) = 0;
    virtual QCursor GetCursor() const = 0;
    virtual void SetPanCursor() { image("Pan_Cursor"); }
    virtual void SetZoomInCursor() { image("ZoomIn_Cursor"); }
    virtual void SetZoomOutCursor() { image("ZoomOut_Cursor"); }
    virtual void SetCropCursor() { image("Crop_Cursor"); }
    virtual void SetTransformCursor() { image("Transform_Cursor"); }
    virtual void SetTrimCursor() { image("Trim_Cursor"); }
    virtual void SetBlankCursor() = 0;
    virtual void SetArrowCursor() = 0;
    virtual void SetCrossCursor() = 0;
    virtual void SetArrows0Cursor() { image("Arrows0"); }
    virtual void SetArrows45Cursor() { image("Arrows45"); }
    virtual void SetArrows90Cursor() { image("Arrows90"); }
    virtual void SetArrows135Cursor() { image("Arrows135"); }
    virtual void SetHandPointingCursor() { image("HandPointing", 6, 3); }
    virtual void SetMaskingBugCursor() { image("MaskingBug_Cursor"); }
    virtual void SetRightMouthCursor() { image("RightMouth"); }
    virtual void SetLeftMouthCursor() { image("LeftMouth"); }
    virtual void SetRightEyeCursor() { image("RightEye"); }
    virtual void SetLeftEyeCursor() { image("LeftEye"); }
    virtual void SetLineMaskCursor() { image("LineMaskCursor"); }
    virtual void SetLineMaskClosePathCursor() { image("LineMaskCursorClosePath"); }
    virtual void SetLineMaskFillPathAddCursor() { image("LineMaskCursorFillPathAdd"); }
    virtual void SetLineMaskFillPathRemoveCursor() { image("LineMaskCursorFillPathRemove"); }
    virtual void SetLineMaskAddPointCursor() { image("LineMaskCursorAddPoint"); }

private:
    void image(const char* name, int hotX = -1, int hotY = -1) {
        SetCursorImage(QStringLiteral(":/VXWidgets/Cursors/%1.png").arg(QLatin1String(name)), hotX, hotY);
    }
};

// The base of every tool controller. A tool receives its input through its
// own view layer, made by its Init; enabling and showing a tool is enabling
// and showing that layer. Tools are reference counted by the classes that
// derive from this base (AddRef, Release); the tool manager holds one
// reference per listed tool.
class KMFToolCtrlrBase : public QObject {
    Q_OBJECT
public:
    explicit KMFToolCtrlrBase(QObject* parent = nullptr);
    ~KMFToolCtrlrBase() override;

    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

    virtual VXCoreViewController* viewController() const;
    virtual KMFHost* GetHost() const { return mHost; }
    virtual void SetHost(KMFHost* host) { mHost = host; }
    virtual void SetName(KMFPreviewerToolName name) { mName = name; }
    virtual KMFPreviewerToolName Name() const { return mName; }
    virtual KMFCursorChanger* cursorChanger() const { return mCursorChanger; }
    // Stores the cursor changer, host and view controller; a derived tool
    // then makes its layer.
    virtual VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller);
    // A composite tool lists member tools that the manager keeps beside it.
    virtual int32_t NumCompositeTools() const { return 0; }
    virtual bool IsCompositeTool() const { return false; }
    virtual KMFToolCtrlrBase* GetCompositeToolController(int32_t) const { return nullptr; }
    virtual KMFPreviewerToolName GetCompositeToolName(int32_t) const { return kKMFPreviewerToolUnknown; }
    virtual void ResetState() {}
    virtual void ResetState2(bool) { ResetState(); }
    virtual bool ForwardSynchronously() const { return false; }
    virtual QObject* UndoStack() const { return nullptr; }
    // The tool becomes current / stops being current.
    virtual void OrderIn() {}
    virtual void OrderOut() {}
    virtual bool IsEnabled() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual void SetVisible(bool on) = 0;
    virtual bool ShouldShowOnEnter() const { return true; }
    virtual bool ShouldHideOnLeave() const { return true; }
    virtual bool SupportsZoom() const { return true; }
    virtual bool SupportsPan() const { return true; }
    // Whether the tool holds an edit that must be committed before another
    // tool takes over, and whether it draws its own pointer.
    virtual bool NeedsCommit() const = 0;
    virtual bool DrawsOwnPointer() const = 0;
    virtual void UpdateCursor() = 0;
    virtual bool GetSupportsSmartObject() const { return mSmartObject; }
    virtual void SetSupportsSmartObject(bool on) { mSmartObject = on; }
    virtual void targetLayerSmartStateChanged(bool) {}

    // The tool's layer (owned; made by Init) and the view it lies in.
    VXCoreViewLayer* layer() const { return mLayer; }
    VXCoreView* view() const;
    // The module controller the tool works for (not owned).
    KMFModuleCtrlrBase* moduleCtrlr() const { return mModuleCtrlr; }
    void setModuleCtrlr(KMFModuleCtrlrBase* controller) { mModuleCtrlr = controller; }
    // Navigation tools mark themselves; the framework keeps their
    // magnification changes out of the tools' undo.
    bool isNavigationTool() const { return mNavigationTool; }

protected:
    // Takes the layer over (the previous one is removed from the view and
    // deleted) and lists it with the view controller under `name`.
    void setLayer(VXCoreViewLayer* layer, const QString& name);
    void setNavigationTool(bool on) { mNavigationTool = on; }

private:
    KMFCursorChanger* mCursorChanger = nullptr;
    KMFHost* mHost = nullptr;
    // Guarded: a document's view controller may go before its tools.
    QPointer<QObject> mViewController;
    KMFPreviewerToolName mName = kKMFPreviewerToolUnknown;
    VXCoreViewLayer* mLayer = nullptr;
    KMFModuleCtrlrBase* mModuleCtrlr = nullptr;
    bool mSmartObject = false;
    bool mNavigationTool = false;
};

// The pan tool's base.
class KMFPanToolCtrlr : public KMFToolCtrlrBase {
    Q_OBJECT
public:
    using KMFToolCtrlrBase::KMFToolCtrlrBase;
};

// The pan-and-zoom tool's base: the zoom operations the palette, the view
// and the tool manager ask of it. Each does nothing without a view
// controller.
class KMFPanZoomToolCtrlr : public KMFToolCtrlrBase {
    Q_OBJECT
public:
    using KMFToolCtrlrBase::KMFToolCtrlrBase;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    // 0 fits the image into the view.
    virtual void zoomToMag(float mag) = 0;
    virtual void setViewCenter(const QPointF& pointRI) = 0;
    virtual QPointF viewCenter() const = 0;
    virtual void setAnimated(bool) {}
    virtual void setMode(int32_t mode) = 0;
    virtual void zoomToMagPoint(float mag, const QPointF& pointRI) = 0;
};

// The module controller's framework base: what the framework's tools ask
// of the module they work for.
class KMFModuleCtrlrBase : public QObject {
    Q_OBJECT
public:
    explicit KMFModuleCtrlrBase(QObject* parent = nullptr) : QObject(parent) {}
    // Rebuilds the maps a tool paints from (the healing maps) after a change
    // of the tool's group; modules without such maps have nothing to do.
    virtual VXResult updateMaps() { return kVXNoErr; }
    // The object the tools push their undo commands to (an override set by
    // a modal tool, else the module's own).
    virtual QObject* hostObject() const { return mHostObject ? mHostObject : defaultHostObject(); }
    virtual void setHostObject(QObject* object) { mHostObject = object; }

protected:
    virtual QObject* defaultHostObject() const { return nullptr; }

private:
    QObject* mHostObject = nullptr;
};

class KMFToolManager {
public:
    virtual ~KMFToolManager() = default;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

    // Result codes: 0 success, -1 refused.
    virtual VXResult Init(KMFHost* host) = 0;
    virtual VXResult AddTool(KMFToolCtrlrBase* tool, KMFPreviewerToolName code) = 0;
    virtual VXResult RemoveTool(KMFPreviewerToolName code) = 0;
    // A new tool of the code (one reference for the caller), or null.
    virtual KMFToolCtrlrBase* CreateTool(KMFPreviewerToolName code) = 0;
    virtual VXResult ReleaseTool(KMFPreviewerToolName code) = 0;
    // The tool of the code, made and listed on first use; null for no tool.
    virtual KMFToolCtrlrBase* ToolForName(KMFPreviewerToolName code) = 0;
    virtual KMFToolCtrlrBase* CurrentTool() = 0;
    virtual KMFPreviewerToolName CurrentToolName() const = 0;
    virtual bool IsToolEnabled(KMFPreviewerToolName code) = 0;
    virtual bool IsToolVisible(KMFPreviewerToolName code) = 0;
    // temporary: only the space-bar pan.
    virtual void SetCurrentTool(KMFPreviewerToolName code, bool temporary) = 0;
    virtual void EnableTool(KMFPreviewerToolName code, bool on) = 0;
    virtual void ShowTool(KMFPreviewerToolName code, bool on) = 0;
    virtual KMFCursorChanger* CursorChanger() const = 0;
    // The busy cursor: at once for a delay <= 0, else after the delay (ms).
    virtual void BeginBusyWait(int32_t delay) = 0;
    virtual void EndBusyWait() = 0;
    virtual bool ConnectSignal(const char* signal, QObject* receiver, const char* method) = 0;
    virtual bool DisconnectSignal(const char* signal, QObject* receiver, const char* method) = 0;
    virtual bool ConnectSlot(QObject* sender, const char* signal, const char* method) = 0;
    virtual bool DisconnectSlot(QObject* sender, const char* signal, const char* method) = 0;
    virtual VXResult SetViewController(VXCoreViewController* controller) = 0;
    virtual float CurrentMag() = 0;
    virtual uint32_t ZoomStopForMag(float mag) = 0;

    // The code as its four characters (logs).
    static QString toolNameToString(KMFPreviewerToolName code);

    // Names the documents layer and the tool palette use for the same
    // operations.
    VXResult initialize(KMFHost* host) { return Init(host); }
    VXResult setHost(KMFHost* host) { return Init(host); }
    QObject* queryTool(uint32_t code);
    void beginBusyWait(int32_t delay) { BeginBusyWait(delay); }
    void endBusyWait() { EndBusyWait(); }
    VXResult setViewController(VXCoreViewController* controller) { return SetViewController(controller); }
    void selectTool(KMFPreviewerToolName code, bool force);
};
