#pragma once
// The tool palette of a module that edits an image in the core view (the
// resize module always, the edit module under the products that have it):
// it owns the tool manager, makes the palette's tools with their buttons and
// option bars, maps each button to a tool index, switches the current tool,
// keeps the per-index brush parameters and answers the module's questions
// about tools.
//
// Tool indices run 0 ... 36; an index without a code selects no tool. Which
// groups exist is the host configuration's choice; a group whose tool this
// build does not have yet is logged and skipped, and its list pairs stay
// empty.
//
// Calling order: construct; (resize module: setCropToolMode(true));
// initialize(module controller); connect toolAboutToChangeSignal and
// toolChangedSignal; use; shutdown(true) in the destructor.
//
// GUI thread only.

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <array>
#include <map>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vxmodulectrlr.h"

class IVXModuleView;
class KMFHost;
class PCEmitter;
class PCPanAndZoomOptionsBar;
class PCToolOptionsBar;
class QSignalMapper;
class SXPanZoomToolCtrlr;
class SXToolManager;
class TessolToolButton;

// A palette button and the option bar of its tool.
using PCToolButtonPair = QPair<TessolToolButton*, PCToolOptionsBar*>;
using PCToolButtonPairs = QList<PCToolButtonPair>;

class PCToolController : public QObject, public CBaseCore, public IVXModuleToolCtrlr {
    Q_OBJECT
public:
    static constexpr int32_t kToolCount = 37;
    enum ToolIndex : int32_t {
        kToolNone = 0,
        kToolAdjustmentBrush = 1,
        kToolMaskingBrush = 3,
        kToolQuickMask = 5,
        kToolRefine = 6,
        kToolChisel = 7,
        kToolBlur = 8,
        kToolPanZoom = 9,
        kToolLineMask = 15,
        kToolCrop = 18,
        kToolPortrait = 34,
        kToolTransform = 35,
        kToolText = 36,
    };
    // Brush modes.
    static constexpr uint32_t kModePaintIn = KMFToolCode("ptIN");
    static constexpr uint32_t kModePaintOut = KMFToolCode("pOUT");
    static constexpr uint32_t kModeErase = KMFToolCode("eras");

    PCToolController();

    // ---- Set-up --------------------------------------------------------------------
    void setCropToolMode(bool on) { mCropToolMode = on; }
    bool cropToolMode() const { return mCropToolMode; }
    // The crop tool's options bar (the second of the "Crop" pair); null
    // while the crop group is not built.
    PCToolOptionsBar* cropOptionsBar() const { return mCropBar; }
    void initialize(IVXModuleCtrlr* moduleCtrlr);
    virtual void createTools();
    void shutdown(bool teardown);
    // The module's tools follow it in and out of the core view.
    void activateTools();
    void deactivateTools();
    bool toolsCreated() const { return mToolsCreated; }

    // ---- IVXModuleToolCtrlr ----------------------------------------------------------------
    void beginOneShotToolSession(int toolIndex) override;
    void endOneShotToolSession() override;
    int32_t currentTool() const override { return mCurrentTool; }
    uint32_t selectTool(int32_t index, bool force) override;
    bool isLocalAdjustmentToolCurrent() const override { return mCurrentTool == 1 || mCurrentTool == 2; }
    bool isPortraitToolCurrent() const override { return mCurrentTool == kToolPortrait; }
    bool isPaintingToolCurrent() const override { return isPaintingIndex(mCurrentTool); }
    bool isCommitCancelTool(int32_t index) const override;
    float currentMagnification() const override;
    uint32_t zoomStopForMagnification(float mag) const override;
    void setMagnification(float mag) override;
    void updatePanAndZoomBar() override;
    void zoomToMagnification(bool quiet, float mag);
    void zoomIn();
    void zoomOut();

    static bool isPaintingIndex(int32_t index);
    // The tool code of an index ('PTun' for one without).
    uint32_t codeForIndex(int32_t index) const;
    int32_t previousTool() const { return mPreviousTool; }
    bool oneShotActive() const { return mOneShotActive; }

    // ---- Brush parameters per index --------------------------------------------------
    uint32_t toolBrushMode(int32_t index) const;
    void setToolBrushMode(int32_t index, uint32_t mode);
    int32_t toolBrushSize(int32_t index) const;
    void setToolBrushSize(int32_t index, int32_t size);
    int32_t toolBrushFeather(int32_t index) const;
    void setToolBrushFeather(int32_t index, int32_t feather);
    int32_t toolBrushOpacity(int32_t index) const;
    void setToolBrushOpacity(int32_t index, int32_t opacity);
    int32_t toolBrushFlow(int32_t index) const;
    void setToolBrushFlow(int32_t index, int32_t flow);
    int32_t toolBrushAngle(int32_t index) const;
    void setToolBrushAngle(int32_t index, int32_t angle);
    bool toolCustomBrushIsUser(int32_t index) const;
    void setToolCustomBrushIsUser(int32_t index, bool user);
    QString toolCustomBrushCategory(int32_t index) const;
    void setToolCustomBrushCategory(int32_t index, const QString& category);
    QString toolCustomBrushName(int32_t index) const;
    void setToolCustomBrushName(int32_t index, const QString& name);
    bool toolBrushSpacingEnabled(int32_t index) const;
    void setToolBrushSpacingEnabled(int32_t index, bool on);
    int32_t toolBrushSpacing(int32_t index) const;
    void setToolBrushSpacing(int32_t index, int32_t spacing);
    int32_t toolBrushSpareA(int32_t index) const;
    void setToolBrushSpareA(int32_t, int32_t) { toolParametersChanged(); }
    int32_t toolBrushSpareB(int32_t index) const;
    void setToolBrushSpareB(int32_t, int32_t) { toolParametersChanged(); }
    void setToolPressureSize(int32_t index, bool on);
    bool toolPressureSize(int32_t index) const;
    void setToolPressureOpacity(int32_t index, bool on);
    bool toolPressureOpacity(int32_t index) const;
    // Called after every parameter setter.
    virtual void toolParametersChanged() {}

    // ---- Parts -----------------------------------------------------------------------
    SXToolManager* toolManager() const { return mToolManager; }
    SXPanZoomToolCtrlr* panZoomTool() const { return mPanZoomTool; }
    TessolToolButton* zoomButton() const { return mZoomButton; }
    TessolToolButton* cropButton() const { return mCropButton; }
    PCPanAndZoomOptionsBar* panAndZoomBar() const { return mPanAndZoomBar; }
    // The nine lists the personas show, by title ("Local", "Mask",
    // "Refine", "Retouch", "Crop", "View", "Faces", "Transform", "Text").
    const std::map<QString, PCToolButtonPairs>& toolLists() const { return mLists; }
    IVXModuleCtrlr* pcController() const { return mModuleCtrlr; }

signals:
    void didZoomToMagSignal(float mag);
    void toolAboutToChangeSignal(int index);
    void toolChangedSignal(int index);

public slots:
    void onToolSignal(int index);
    void onEnableCurrentTool();
    void onDisableCurrentTool();
    void onZoomInOutChanged();
    void onZoomMagChanged(float mag);
    void zoomDoubleClicked();
    void onToolbarWidgetCommitted();
    void onToolbarWidgetCanceled();
    void incrementBrushSize();
    void decrementBrushSize();
    void incrementBrushFeather();
    void decrementBrushFeather();
    void incrementBrushOpacity();
    void decrementBrushOpacity();
    void incrementBrushAngle();
    void decrementBrushAngle();
    void brushOpacity10Slot() { setToolBrushOpacity(mCurrentTool, 10); }
    void brushOpacity20Slot() { setToolBrushOpacity(mCurrentTool, 20); }
    void brushOpacity30Slot() { setToolBrushOpacity(mCurrentTool, 30); }
    void brushOpacity40Slot() { setToolBrushOpacity(mCurrentTool, 40); }
    void brushOpacity50Slot() { setToolBrushOpacity(mCurrentTool, 50); }
    void brushOpacity60Slot() { setToolBrushOpacity(mCurrentTool, 60); }
    void brushOpacity70Slot() { setToolBrushOpacity(mCurrentTool, 70); }
    void brushOpacity80Slot() { setToolBrushOpacity(mCurrentTool, 80); }
    void brushOpacity90Slot() { setToolBrushOpacity(mCurrentTool, 90); }
    void brushOpacity100Slot() { setToolBrushOpacity(mCurrentTool, 100); }
    void toggleBrushModeSlot();
    void onSelectAdjustmentTool();

protected:
    ~PCToolController() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool valid(int32_t index) { return index >= 0 && index < kToolCount; }
    static bool isMaskingBrushIndex(int32_t index) { return index == 1 || index == 3 || index == 34; }
    void createPanAndZoomGroup();
    void createCropGroup();
    // A group whose tool class this build lacks: logged (1002 where the
    // palette cannot do without it) and skipped.
    void skipGroup(KMFPreviewerToolName code, bool required);
    void removePanAndZoomGroup();
    void buildLists();

    IVXModuleCtrlr* mModuleCtrlr = nullptr;
    IVXModuleView* mView = nullptr;
    PCEmitter* mEmitter = nullptr;
    KMFHost* mHost = nullptr;
    SXToolManager* mToolManager = nullptr;
    bool mSwitchingTool = false;
    bool mCropToolMode = false;
    int32_t mCurrentTool = 0;
    int32_t mPreviousTool = 0;
    int32_t mOneShotSavedTool = 0;
    bool mOneShotActive = false;
    bool mToolsCreated = false;
    bool mEventFilterInstalled = false;

    SXPanZoomToolCtrlr* mPanZoomTool = nullptr;
    TessolToolButton* mZoomButton = nullptr;
    TessolToolButton* mCropButton = nullptr;
    PCToolOptionsBar* mCropBar = nullptr;
    PCPanAndZoomOptionsBar* mPanAndZoomBar = nullptr;
    std::map<QString, PCToolButtonPairs> mLists;

    std::array<uint32_t, kToolCount> mMode{};
    std::array<int32_t, kToolCount> mSize{};
    std::array<int32_t, kToolCount> mFeather{};
    std::array<int32_t, kToolCount> mOpacity{};
    std::array<int32_t, kToolCount> mFlow{};
    std::array<int32_t, kToolCount> mAngle{};
    std::array<bool, kToolCount> mCustomUser{};
    std::array<QString, kToolCount> mCustomCategory;
    std::array<QString, kToolCount> mCustomName;
    std::array<bool, kToolCount> mSpacingEnabled{};
    std::array<int32_t, kToolCount> mSpacing{};
    std::array<int32_t, kToolCount> mSpareA{};
    std::array<int32_t, kToolCount> mSpareB{};
    std::array<bool, kToolCount> mPressureSize{};
    std::array<bool, kToolCount> mPressureOpacity{};

    QSignalMapper* mSignalMapper = nullptr;
    std::map<int32_t, uint32_t> mIndexToCode;
};
