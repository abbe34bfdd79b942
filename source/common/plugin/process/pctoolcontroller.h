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

#include <functional>
#include <QList>
#include <QObject>
#include <QPair>
#include <QVariant>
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
class PCBlurBrushOptionsBar;
class PCChiselBrushOptionsBar;
class PCEmitter;
class PCMaskBugOptionsBar;
class PCMaskingBrushOptionsBar;
class PCOptionsBarErasko;
class PCOptionsBarLineMask;
class PCOptionsBarRetouch;
class PCOptionsBarRetouchHeal;
class PCPanAndZoomOptionsBar;
class PCQuickMaskOptionsBar;
class PCRefineBrushOptionsBar;
class PCTextToolOptionsBar;
class PCToolOptionsBar;
class QAbstractButton;
class QSignalMapper;
class QWidget;
class SXPanZoomToolCtrlr;
class SXToolManager;
class TessolToolButton;

// A palette button and the option bar of its tool.
using PCToolButtonPair = QPair<TessolToolButton*, QWidget*>;
using PCToolButtonPairs = QList<PCToolButtonPair>;

class PCToolController : public QObject, public CBaseCore, public IVXModuleToolCtrlr {
    Q_OBJECT
public:
    static constexpr int32_t kToolCount = 37;
    enum ToolIndex : int32_t {
        kToolNone = 0,
        kToolAdjustmentBrush = 1,
        kToolAdjustableGradient = 2,
        kToolMaskingBrush = 3,
        kToolMaskBug = 4,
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
    // The palette's buttons in the order the shortcut manager gets them.
    enum ButtonSlot : int32_t {
        kButtonAdjustmentBrush = 0,
        kButtonMaskingBrush,
        kButtonQuickMask,
        kButtonMaskBug,
        kButtonAdjustableGradient,
        kButtonLineMask,
        kButtonRefineBrush,
        kButtonChiselBrush,
        kButtonBlurBrush,
        kButtonCrop,
        kButtonRetouch,
        kButtonErase,
        kButtonCloneStamp,
        kButtonHealingBrush,
        kButtonPortrait,
        kButtonZoom,
        kButtonTransform,
        kButtonText,
        kButtonCount
    };
    // The tools by code, one pointer each (null until the group is built).
    enum ToolSlot : int32_t {
        kSlotMaskBrush = 0,
        kSlotMaskBug,
        kSlotQuickMask,
        kSlotRefine,
        kSlotChisel,
        kSlotBlur,
        kSlotCentering,
        kSlotEyeDropper,
        kSlotCompositeDropper,
        kSlotMagicDropper,
        kSlotBlemish,
        kSlotErase,
        kSlotCloneStamp,
        kSlotHealing,
        kSlotCrop,
        kSlotPanZoom,
        kSlotGrid,
        kSlotLevel,
        kSlotMove,
        kSlotKeystone,
        kSlotFace,
        kSlotTransform,
        kSlotText,
        kSlotLineMask,
        kSlotCount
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
    // Ends the current tool's session (pan and zoom takes over) while the
    // photo it works on is still open: what the tool holds becomes the
    // photo's, as its own step, before the photo is saved and closed.
    void finishCurrentTool();
    // Pan and zoom's button checked and its bar shown, as a click on it
    // would leave them (the tool itself already chosen).
    void showPanZoomChosen();
    bool toolsCreated() const { return mToolsCreated; }

    // ---- IVXModuleToolCtrlr ----------------------------------------------------------------
    void beginOneShotToolSession(int toolIndex) override;
    void endOneShotToolSession() override;
    int32_t currentTool() const override { return mCurrentTool; }
    uint32_t selectTool(int32_t index, bool force) override;
    // Whether the quick mask can write `bundle`'s mask: a filter (not the
    // empty placeholder) with a mask group.
    static bool takesQuickMask(const VXCoreStackBundle* bundle);
    // The tools that edit the targeted filter's mask (masking brush, mask
    // bug, quick mask, refine, chisel, blur, line mask) are there exactly
    // while a filter that takes a mask is targeted; the one in use when the
    // target goes hands over to pan and zoom.
    void enableMaskTools(bool on);
    // A mask tool's button on or off; off, it says why.
    void enableMaskButton(TessolToolButton* button, bool on);
    // Changes the target with the mask tool in use (if one is) ordered
    // out, so that its session ends on the filter it began on; it is
    // ordered in again on the new target when that one takes a mask.
    void retargetMaskTool(bool newTargetTakesMask, const std::function<void()>& retarget);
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

    // ---- Smart brush and erase mode (current index) ------------------------------------
    bool isSmartBrushEnabled() const;
    void setSmartBrushEnabled(bool on);
    void setEraseModeEnabled(bool on);
    int32_t smartBrushTransition() const;
    void setSmartBrushTransition(int32_t value);
    int32_t smartBrushThreshold() const;
    void setSmartBrushThreshold(int32_t value);
    // The current index; the crop tool, when current, resets its crop.
    int32_t resetCrop();
    void selectRefineTool();
    void selectPanAndZoomTool();
    void selectCropTool();
    void selectTextTool();
    // The last-used member of the "Retouch" group.
    void selectRetouchTool();
    // Re-attaches every existing tool to the module's current document.
    void updateToolTargets();

    // ---- Tools, buttons and bars ---------------------------------------------------
    KMFToolCtrlrBase* tool(ToolSlot slot) const { return mTools[slot]; }
    KMFToolCtrlrBase* maskBrushTool() const { return mTools[kSlotMaskBrush]; }
    KMFToolCtrlrBase* maskBugTool() const { return mTools[kSlotMaskBug]; }
    KMFToolCtrlrBase* quickMaskTool() const { return mTools[kSlotQuickMask]; }
    KMFToolCtrlrBase* refineBrushTool() const { return mTools[kSlotRefine]; }
    KMFToolCtrlrBase* chiselTool() const { return mTools[kSlotChisel]; }
    KMFToolCtrlrBase* blurTool() const { return mTools[kSlotBlur]; }
    KMFToolCtrlrBase* centeringTool() const { return mTools[kSlotCentering]; }
    KMFToolCtrlrBase* eyeDropperTool() const { return mTools[kSlotEyeDropper]; }
    KMFToolCtrlrBase* compositeEyeDropperTool() const { return mTools[kSlotCompositeDropper]; }
    KMFToolCtrlrBase* magicDropperTool() const override { return mTools[kSlotMagicDropper]; }
    KMFToolCtrlrBase* cropTool() const { return mTools[kSlotCrop]; }
    KMFToolCtrlrBase* gridTool() const override { return mTools[kSlotGrid]; }
    KMFToolCtrlrBase* levelTool() const override { return mTools[kSlotLevel]; }
    KMFToolCtrlrBase* moveTool() const override { return mTools[kSlotMove]; }
    KMFToolCtrlrBase* keystoneTool() const override { return mTools[kSlotKeystone]; }
    KMFToolCtrlrBase* faceTool() const override { return mTools[kSlotFace]; }
    KMFToolCtrlrBase* transformTool() const { return mTools[kSlotTransform]; }
    KMFToolCtrlrBase* textTool() const { return mTools[kSlotText]; }
    KMFToolCtrlrBase* lineMaskTool() const { return mTools[kSlotLineMask]; }
    KMFToolCtrlrBase* healingTool() const { return mTools[kSlotHealing]; }
    TessolToolButton* button(ButtonSlot slot) const { return mButtons[slot]; }
    // The palette button that selects the tool index; null without one.
    QAbstractButton* buttonForIndex(int32_t index) const;
    // The 18 button slots as the shortcut manager got them (empty ones null).
    QList<QObject*> buttonSlots() const;
    PCQuickMaskOptionsBar* quickMaskBar() const { return mQuickMaskBar; }
    PCMaskingBrushOptionsBar* maskingBrushBar() const { return mMaskingBrushBar; }
    PCOptionsBarLineMask* lineMaskBar() const { return mLineMaskBar; }
    QWidget* transformBar() const { return mTransformBar; }
    // The bars of the painting groups, set by the groups that build them.
    PCMaskingBrushOptionsBar* mMaskingBrushBar = nullptr;
    PCMaskBugOptionsBar* mMaskBugBar = nullptr;
    PCRefineBrushOptionsBar* mRefineBar = nullptr;
    PCChiselBrushOptionsBar* mChiselBar = nullptr;
    PCBlurBrushOptionsBar* mBlurBar = nullptr;
    PCOptionsBarRetouch* mRetouchBar = nullptr;
    PCOptionsBarRetouch* mCloneStampBar = nullptr;
    PCOptionsBarErasko* mEraskoBar = nullptr;
    PCOptionsBarRetouchHeal* mHealingBar = nullptr;
    PCTextToolOptionsBar* mTextBar = nullptr;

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
    void setToolOpacity100Percent() {}
    void setToolOpacity80Percent() {}
    void setToolOpacity60Percent() {}
    void setToolOpacity40Percent() {}
    void setToolOpacity20Percent() {}
    void onEnableMaskBrushTool(bool on);
    void onEnableMaskBugTool(bool on);
    void onEnableQuickMaskTool(bool on);
    void onEnableRefineBrushTool(bool on);
    void onEnableLineMaskTool(bool on);
    void onEnableChiselBrushTool(bool on);
    void onEnableBlurBrushTool(bool on);
    void onEnableTextTool(bool on);
    void onEnableAdjustmentBrushTool(bool);
    void onEnableAdjustableGradientTool(bool);
    void onSharedMaskingBrushToolClicked();
    void onSharedMaskingBugToolClicked();
    void onTransformToolClicked() {}
    void blurToolDoubleClicked();
    void chiselToolDoubleClicked();
    void beginRetouchTool();
    void endRetouchTool();
    void textToolEnded();
    void magicDropperOutOfRangeSlot();
    void maskBugResetMaskSlot();

protected:
    ~PCToolController() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // A group's button: its clicks go through the mapper as the index, and
    // the emitter's select signal (when given) clicks it.
    TessolToolButton* makeButton(ButtonSlot slot, int32_t index, const char* objectName);
    // The tool of a code, or null (logged, 1002 when required).
    KMFToolCtrlrBase* obtainTool(ToolSlot slot, KMFPreviewerToolName code, bool required);
    // Removes a group's button, bar and tool (see shutdown).
    void removeGroup(ToolSlot slot, KMFPreviewerToolName code, ButtonSlot button, QWidget** bar);
    // The module's settings value of a key, or the default.
    QVariant setting(const char* key, const QVariant& fallback) const;
    void writeSetting(const char* key, const QVariant& value);
    void selectPanZoomIfCurrent(int32_t index);

private:
    static bool valid(int32_t index) { return index >= 0 && index < kToolCount; }
    static bool isMaskingBrushIndex(int32_t index) { return index == 1 || index == 3 || index == 34; }
    void createPanAndZoomGroup();
    void createCropGroup();
    void createDropperGroups();
    void createAdjustmentGroups();
    void createTransformGroup();
    void createQuickMaskGroup();
    void createTextGroup();
    void createLineMaskGroup();
    void createMaskingBrushGroup();
    void createMaskBugGroup();
    void createRefineGroups();
    void createRetouchGroups();
    void connectBrushShortcuts(bool on);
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
    std::array<KMFToolCtrlrBase*, kSlotCount> mTools{};
    std::array<TessolToolButton*, kButtonCount> mButtons{};
    PCQuickMaskOptionsBar* mQuickMaskBar = nullptr;
    PCOptionsBarLineMask* mLineMaskBar = nullptr;
    QWidget* mTransformBar = nullptr;
    bool mTransformBarOfTool = false; // the tool's own bar: it goes with the tool
    bool mPreviewWasOn = false;
    uint32_t mSavedBrushMode = 0;
    bool mSmartEnabled = false;
    int32_t mSmartTransition = 10;
    int32_t mSmartThreshold = 4;
    bool mButtonsRegistered = false;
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
