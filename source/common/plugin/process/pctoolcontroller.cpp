/*
 * Builds a module's editing tools with their palette buttons and options bars, and keeps the
 * chosen tool and the brush values of each tool index. A button click passes through mSignalMapper
 * to onToolSignal and selectTool, which ends the old tool's session and has mToolManager switch;
 * many emitter requests simply click those buttons. Shortcuts reach the brush setters, which
 * update the stored arrays, the tool, the settings and the bar together. initialize has to run
 * before the rest, updateToolTargets gives the tools their document and stacks, and shutdown takes
 * everything apart again.
 */
#include "pctoolcontroller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalMapper>
#include <QWidget>

#include <algorithm>

#include "SXBrushToolCtrlr2.h"
#include "SXCropToolCtrlr2.h"
#include "SXEmitter.h"
#include "SXFaceToolCtrlr2.h"
#include "SXLineMaskToolCtrlr.h"
#include "SXMaskBugToolCtrlr2.h"
#include "SXRetouchToolCtrlr2.h"
#include "SXQuickMaskToolCtrlr2.h"
#include "SXRefineBrushToolCtrlr2.h"
#include "SXTextToolCtrlr2.h"
#include "SXToolCtrlr2.h"
#include "SXTransformToolCtrlr2.h"
#include "pccleanupbrushoptionsbars.h"
#include "pcmaskbugoptionsbar.h"
#include "pcmaskingbrushoptionsbar.h"
#include "pcoptionsbarlinemask.h"
#include "pcoptionsbarretouch.h"
#include "pcquickmaskoptionsbar.h"
#include "pctexttooloptionsbar.h"
#include "pctoolcalls.h"
#include "sxsettings.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolRetire.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPaletteToolButtons.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolToolOptionsBars.h"
#include "SXPanZoomToolCtrlr.h"
#include "SXToolManager.h"
#include "ivxmoduleview.h"
#include "pcemitter.h"
#include "pcpanandzoomoptionsbar.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

int32_t nextBrushSizeIncremented(int32_t size) {
    return TessolBrushSizeHSliderEditWidgetBase::nextBrushSizeIncremented(size);
}

int32_t nextBrushSizeDecremented(int32_t size) {
    return TessolBrushSizeHSliderEditWidgetBase::nextBrushSizeDecremented(size);
}

// Shared range of feather, opacity, flow and spacing: 103 becomes 100 and -2 becomes 0, so callers
// may add or subtract a step without checking the ends.
int32_t clampPercent(int32_t value) {
    return std::clamp(value, 0, 100);
}

// The settings keys of the per-tool parameters, one row per tool index
// (null: the index only stores the value, or has no such parameter).
struct ToolKeys {
    // A tool index as the palette uses it, not a ToolSlot; several indices can stand for the same
    // tool.
    int32_t index;
    const char* size;
    const char* feather;
    const char* opacity;
    // With null here, setToolPressureSize writes no module setting for the index; the masking
    // brush indices keep that switch in SXSettings instead.
    const char* pressureSize;
};
// The lookup returns the first row that matches, so an index must have a single row. Rows 1, 3 and
// 34 name the same keys, and a value saved through one of them is therefore read back for the
// other two.
constexpr ToolKeys kToolKeys[] = {
    // The masking brush's three uses share its keys.
    {1, "MaskingBrushSize", "MaskingBrushFeather", "MaskingBrushOpacity", nullptr},
    {3, "MaskingBrushSize", "MaskingBrushFeather", "MaskingBrushOpacity", nullptr},
    {34, "MaskingBrushSize", "MaskingBrushFeather", "MaskingBrushOpacity", nullptr},
    {5, "QuickMaskBrushSize", nullptr, nullptr, "QuickMaskWacomSize"},
    {6, "RefineBrushSize", nullptr, nullptr, "RefineBrushWacomSize"},
    {7, "ChiselBrushSize", nullptr, nullptr, nullptr},
    {8, "BlurBrushSize", nullptr, nullptr, nullptr},
    {15, nullptr, "LineMaskToolFeather", "LineMaskToolOpacity", nullptr},
    {16, "RetouchToolSize", "RetouchToolFeather", "RetouchToolOpacity", "RetouchToolWacomSize"},
    {17, "EraskoToolSize", nullptr, nullptr, "EraskoToolWacomSize"},
    {25, "CloneStampToolSize", "CloneStampToolFeather", "CloneStampToolOpacity", "CloneStampToolWacomSize"},
    {26, "HealingBrushToolSize", "HealingBrushToolFeather", "HealingBrushToolOpacity",
     "HealingBrushToolWacomSize"},
};

// The pointer leads into the static table and stays valid; null means the index has no saved brush
// parameters at all.
const ToolKeys* toolKeys(int32_t index) {
    for (const ToolKeys& row : kToolKeys)
        if (row.index == index) return &row;
    return nullptr;
}

// Null has two causes that callers treat alike: index 9 has no row, and index 15 has a row without
// a size. In both cases the setter keeps the value in its array and saves nothing.
const char* sizeKey(int32_t index) {
    const ToolKeys* keys = toolKeys(index);
    return keys ? keys->size : nullptr;
}

const char* featherKey(int32_t index) {
    const ToolKeys* keys = toolKeys(index);
    return keys ? keys->feather : nullptr;
}

const char* opacityKey(int32_t index) {
    const ToolKeys* keys = toolKeys(index);
    return keys ? keys->opacity : nullptr;
}

const char* pressureSizeKey(int32_t index) {
    const ToolKeys* keys = toolKeys(index);
    return keys ? keys->pressureSize : nullptr;
}

// The tool an index uses, by its slot.
int toolSlotForIndex(int32_t index) {
    // Many indices lead to one slot: 1, 3 and 34 all give the mask brush, 2 and 4 the mask bug.
    // Indices without brush parameters of their own, such as 9 or 18, give -1, which callers must
    // test before they use the result on mTools.
    switch (index) {
    case 1:
    case 3:
    case 34:
        return PCToolController::kSlotMaskBrush;
    case 2:
    case 4:
        return PCToolController::kSlotMaskBug;
    case 5:
        return PCToolController::kSlotQuickMask;
    case 6:
        return PCToolController::kSlotRefine;
    case 7:
        return PCToolController::kSlotChisel;
    case 8:
        return PCToolController::kSlotBlur;
    case 15:
        return PCToolController::kSlotLineMask;
    case 16:
        return PCToolController::kSlotBlemish;
    case 17:
        return PCToolController::kSlotErase;
    case 25:
        return PCToolController::kSlotCloneStamp;
    case 26:
        return PCToolController::kSlotHealing;
    case 36:
        return PCToolController::kSlotText;
    default:
        return -1;
    }
}

// Folds an angle into -180 ... 180.
int32_t foldAngle(int32_t angle) {
    if (angle > 180 || angle < -180) {
        // Shifting by 180 lets the remainder do the wrapping: 190 gives 370 % 360 = 10 and then
        // -170. In C++ the remainder of a negative number is negative, hence the correction below:
        // -190 gives -10, then 350, then 170. Both 180 and -180 are inside the range and come back
        // unchanged.
        int32_t folded = (angle + 180) % 360;
        if (folded < 0) folded += 360;
        return folded - 180;
    }
    return angle;
}

} // namespace

PCToolController::PCToolController() : QObject(nullptr) {
    // Palette index to the code under which the tool manager knows the tool. The relation is many
    // to one, for instance 1, 3 and 34 share one code, so a code cannot be turned back into an
    // index; mCurrentTool therefore holds the index.
    mIndexToCode = {
        {1, KMFToolCode("PTm2")},  {2, KMFToolCode("PTb2")},  {3, KMFToolCode("PTm2")},
        {4, KMFToolCode("PTb2")},  {5, KMFToolCode("PTq2")},  {6, KMFToolCode("P2rf")},
        {7, KMFToolCode("P2ch")},  {8, KMFToolCode("P2bb")},  {9, KMFToolCode("PTpz")},
        {10, KMFToolCode("P2uc")}, {20, KMFToolCode("P2uc")}, {11, KMFToolCode("P2ey")},
        {14, KMFToolCode("P2ey")}, {19, KMFToolCode("P2ey")}, {12, KMFToolCode("P2ec")},
        {13, KMFToolCode("CXmd")}, {15, KMFToolCode("P2lm")}, {16, KMFToolCode("P2bl")},
        {17, KMFToolCode("P2pe")}, {18, KMFToolCode("P2cr")}, {25, KMFToolCode("P2cs")},
        {26, KMFToolCode("P2he")}, {27, KMFToolCode("CXgr")}, {28, KMFToolCode("P2le")},
        {29, KMFToolCode("P2mo")}, {30, KMFToolCode("P2ke")}, {33, KMFToolCode("P2fc")},
        {34, KMFToolCode("PTm2")}, {35, KMFToolCode("P2tr")}, {36, KMFToolCode("PTte")},
    };
}

PCToolController::~PCToolController() {
    // The groups must be taken down while the manager still exists, because removing them calls
    // RemoveTool on it. After an earlier full shutdown this call finds mToolsCreated false and
    // skips that part.
    shutdown(true);
    if (mToolManager) mToolManager->Release();
}

uint32_t PCToolController::codeForIndex(int32_t index) const {
    auto found = mIndexToCode.find(index);
    // An index without a tool gives the unknown code, which selectTool passes on to the manager;
    // deactivateTools uses the same code to leave no tool chosen.
    return found == mIndexToCode.end() ? kKMFPreviewerToolUnknown : found->second;
}

bool PCToolController::isPaintingIndex(int32_t index) {
    // selectTool asks this about the tool being left: after one of these the stack controller is
    // told of a change once the manager has switched.
    static const int32_t painting[] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 21, 22, 23, 24, 25, 26, 34};
    return std::find(std::begin(painting), std::end(painting), index) != std::end(painting);
}

bool PCToolController::isCommitCancelTool(int32_t index) const {
    // Crop, move, transform and text by their palette indices, the tools whose work is committed
    // or cancelled as a whole.
    return index == 18 || index == 29 || index == 35 || index == 36;
}

// ---- Set-up -------------------------------------------------------------------------

void PCToolController::initialize(IVXModuleCtrlr* moduleCtrlr) {
    // Once the tools exist a second call changes nothing; a full shutdown clears the flag and
    // makes a new initialize possible.
    if (mToolsCreated) return;
    if (!moduleCtrlr) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    mModuleCtrlr = moduleCtrlr;
    mView = qobject_cast<IVXModuleView*>(moduleCtrlr->view());
    mEmitter = qobject_cast<PCEmitter*>(moduleCtrlr->emitter());
    mHost = moduleCtrlr->host();
    // A manager can be left from an earlier initialize, since shutdown keeps it; its reference is
    // given back before the new one takes its place.
    if (mToolManager) mToolManager->Release();
    mToolManager = new SXToolManager;
    mToolManager->setHost(mHost);
    mToolManager->setViewController(moduleCtrlr->coreViewController());
    // Starting values for each index. The createXGroup methods later replace some of them with the
    // module's saved settings, through the setters, so that tool and bar follow as well.
    for (int32_t i = 0; i < kToolCount; ++i) {
        mSize[i] = 150;
        mFeather[i] = 25;
        mOpacity[i] = 100;
        mFlow[i] = 100;
        mAngle[i] = 0;
        mCustomUser[i] = false;
        mSpacingEnabled[i] = false;
        mSpacing[i] = 0;
        mSpareA[i] = 125;
        mSpareB[i] = 50;
        mPressureSize[i] = false;
        mPressureOpacity[i] = false;
    }
    // The brushes that paint an adjustment's mask start by revealing it.
    for (int32_t i : {int32_t(kToolAdjustmentBrush), int32_t(kToolMaskingBrush), int32_t(kToolPortrait)})
        mMode[i] = kModePaintIn;
    // In state 0 the tools are not built yet and createTools has to be called later; until then
    // mToolsCreated stays false and initialize may run again.
    if (moduleCtrlr->state() != 0) createTools();
    if (VXCoreViewController* view = moduleCtrlr->coreViewController()) {
        // Unique connections matter here because initialize can run more than once before the
        // tools exist; a second connection would enable or disable the current tool twice for each
        // signal.
        connect(view, &VXCoreViewController::enableCurrentToolSignal, this,
                &PCToolController::onEnableCurrentTool, Qt::UniqueConnection);
        connect(view, &VXCoreViewController::disableCurrentToolSignal, this,
                &PCToolController::onDisableCurrentTool, Qt::UniqueConnection);
    }
}

// A missing tool does not stop the set-up. A required one is logged with the out-of-memory code,
// an optional one with 0, and in both cases the caller leaves out the group's button and bar.
void PCToolController::skipGroup(KMFPreviewerToolName code, bool required) {
    VXLogWithParams(kVXLogInfo, "PCToolController", required ? kVXErrNoMemory : 0,
                    "createTools() the %s tool is not available in this build; its group is skipped",
                    KMFToolManager::toolNameToString(code).toLatin1().constData());
}

// Common first step of nearly all groups: asks the manager for the tool, records it in its slot
// and gives it the module. Null means the tool is not there, has been logged, and its slot was
// left as it was.
KMFToolCtrlrBase* PCToolController::obtainTool(ToolSlot slot, KMFPreviewerToolName code, bool required) {
    KMFToolCtrlrBase* tool = mToolManager ? mToolManager->ToolForName(code) : nullptr;
    if (!tool) {
        skipGroup(code, required);
        return nullptr;
    }
    // The slot holds a plain pointer while the tool itself is kept by the manager, so a slot has
    // to be emptied when its tool is removed.
    mTools[slot] = tool;
    PCToolCall::setModuleCtrlr(tool, mModuleCtrlr);
    // Tools that keep a choice per module (the healing brush's mode) get
    // the module's settings store.
    if (PCToolCall::offers(tool, "setModuleSettings(KMFSettings*)"))
        QMetaObject::invokeMethod(tool, "setModuleSettings", Qt::DirectConnection,
                                  Q_ARG(KMFSettings*, mModuleCtrlr ? mModuleCtrlr->settings() : nullptr));
    return tool;
}

namespace {

// The widget library's button of a palette slot: it gives the button its
// tool's name, by which the shortcut manager keys the user's keys for it.
TessolPaletteToolButton* newToolButton(PCToolController::ButtonSlot slot) {
    using C = PCToolController;
    // The switch has no default branch, so a compiler that checks enum switches can point out a
    // new slot without a button. kButtonCount is a count and no button, and ends at the null
    // below.
    switch (slot) {
    case C::kButtonAdjustmentBrush:
        return new TessolAdjustmentBrushToolButton;
    case C::kButtonMaskingBrush:
        return new TessolMaskingBrushToolButton;
    case C::kButtonQuickMask:
        return new TessolQuickMaskToolButton;
    case C::kButtonMaskBug:
        return new TessolMaskingBugToolButton;
    case C::kButtonAdjustableGradient:
        return new TessolAdjustableGradientToolButton;
    case C::kButtonLineMask:
        return new TessolLineMaskToolButton;
    case C::kButtonRefineBrush:
        return new TessolRefineBrushToolButton;
    case C::kButtonChiselBrush:
        return new TessolChiselBrushToolButton;
    case C::kButtonBlurBrush:
        return new TessolBlurBrushToolButton;
    case C::kButtonCrop:
        return new TessolCropToolButton;
    case C::kButtonRetouch:
        return new TessolRetouchToolButton;
    case C::kButtonErase:
        return new TessolEraskoToolButton;
    case C::kButtonCloneStamp:
        return new TessolCloneStampToolButton;
    case C::kButtonHealingBrush:
        return new TessolHealingBrushToolButton;
    case C::kButtonPortrait:
        return new TessolPortraitToolButton;
    case C::kButtonZoom:
        return new TessolZoomToolButton;
    case C::kButtonTransform:
        return new TessolMoveToolButton;
    case C::kButtonText:
        return new TessolTextToolButton;
    case C::kButtonCount:
        break;
    }
    return nullptr;
}

} // namespace

// Makes a checkable button, ties it to a tool index through the signal mapper and records it in
// its slot. The mapper must already exist. Several buttons may share a tool, but each has its own
// index, which is how the Local and Mask versions of a tool are told apart.
TessolToolButton* PCToolController::makeButton(ButtonSlot slot, int32_t index, const char* objectName) {
    TessolPaletteToolButton* button = newToolButton(slot);
    if (!button) return nullptr;
    button->setObjectName(QLatin1String(objectName));
    button->setCheckable(true);
    // clicked carries a bool while the mapper's slot is wanted without an argument, so the
    // overload is named. The mapper finds the index by the button that sent the signal.
    connect(button, &QAbstractButton::clicked, mSignalMapper, qOverload<>(&QSignalMapper::map));
    mSignalMapper->setMapping(button, index);
    mButtons[slot] = button;
    return button;
}

// Reads the mapper's table backwards, from index to button. The answer is null for a tool without
// a button, such as the move tool, and after shutdown has dropped the mapper.
QAbstractButton* PCToolController::buttonForIndex(int32_t index) const {
    return mSignalMapper ? qobject_cast<QAbstractButton*>(mSignalMapper->mapping(int(index))) : nullptr;
}

QVariant PCToolController::setting(const char* key, const QVariant& fallback) const {
    KMFSettings* settings = mModuleCtrlr ? mModuleCtrlr->settings() : nullptr;
    // Without a module or a settings store the fallback is used, so the groups can be set up with
    // default values.
    return settings ? settings->value(QLatin1String(key), fallback) : fallback;
}

void PCToolController::writeSetting(const char* key, const QVariant& value) {
    // The key lookups answer null for a parameter that is not saved, and this lets their result be
    // passed straight in.
    if (!key) return;
    if (KMFSettings* settings = mModuleCtrlr ? mModuleCtrlr->settings() : nullptr)
        settings->setValue(QLatin1String(key), value);
}

void PCToolController::createTools() {
    if (mToolsCreated || !mToolManager) return;
    // makeButton connects each button to this mapper, so it has to exist before the first group is
    // created.
    if (!mSignalMapper) mSignalMapper = new QSignalMapper(this);
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // The move tool (index 29) has no button: the Transform pane starts it
    // and hears its offsets through the emitter.
    if (config && config->hasMoveTool())
        if (KMFToolCtrlrBase* move = obtainTool(kSlotMove, kKMFPreviewerToolMove2, false))
            if (mEmitter) {
                // Moving tools report twice: a "changing" signal during the drag and a "changed"
                // signal at its end. Both are passed on, so that a listener can tell a preview
                // from the final value.
                PCToolCall::connectSignal(move, "movePositionChanging(float,float)", mEmitter,
                                          SIGNAL(movePositionChanging(float, float)));
                PCToolCall::connectSignal(move, "movePositionChanged(float,float)", mEmitter,
                                          SIGNAL(movePositionChanged(float, float)));
            }
    createDropperGroups();
    createPanAndZoomGroup();
    if (KMFToolCtrlrBase* centering = obtainTool(kSlotCentering, kKMFPreviewerToolCentering2, false)) {
        if (mEmitter) {
            PCToolCall::connectSignal(centering, "centerPointChanging(float,float)", mEmitter,
                                      SIGNAL(centerPointChanging(float, float)));
            PCToolCall::connectSignal(centering, "centerPointChanged(float,float)", mEmitter,
                                      SIGNAL(centerPointChanged(float, float)));
        }
    }
    // The face tool (index 33) has no button: the portrait pane's eye and
    // mouth tools start it and hear each placed point through the emitter.
    if (KMFToolCtrlrBase* face = obtainTool(kSlotFace, kKMFPreviewerToolFace2, false))
        if (mEmitter) {
            PCToolCall::connectSignal(face, "faceFeaturesAdded()", mEmitter, SIGNAL(faceFeaturesAdded()));
            PCToolCall::connectSignal(face, "faceAdded(VXRectF)", mEmitter, SIGNAL(faceAdded(VXRectF)));
        }
    // The crop group goes before the transform group, because the transform button copies the crop
    // button's enabled state when it is made.
    if (config && config->hasCropTool()) createCropGroup();
    createAdjustmentGroups();
    createTransformGroup();
    createQuickMaskGroup();
    createLineMaskGroup();
    // One switch governs both the mask tools and the brushes that refine a mask. The quick mask
    // and line mask groups above do not depend on it.
    if (config && config->hasMaskTools()) {
        createMaskingBrushGroup();
        createMaskBugGroup();
        createRefineGroups();
    }
    if (config && config->hasRetouchTools()) createRetouchGroups();
    if (config && config->hasTextTool()) createTextGroup();
    if (VXShortcutManager* shortcuts = VXShortcutManager::instance()) {
        // The buttons are registered together once the groups have been tried, so that those made
        // above are all included. The flag makes shutdown unregister them only if this step was
        // reached.
        shortcuts->registerButtons(buttonSlots());
        mButtonsRegistered = true;
    }
    connectBrushShortcuts(true);
    // The lists copy button and bar pointers, so they must be filled after the groups are
    // complete; a bar made later would be missing from its pair.
    buildLists();
    // From here on a click reaches onToolSignal. Connecting last means that nothing done to a
    // button during the set-up can start a tool.
    connect(mSignalMapper, &QSignalMapper::mappedInt, this, &PCToolController::onToolSignal);
    mToolsCreated = true;
}

void PCToolController::createDropperGroups() {
    // The magic dropper's class comes with the mask tools; until its maker
    // is registered the group is logged as not allocated.
    if (KMFToolCtrlrBase* magic = obtainTool(kSlotMagicDropper, kKMFPreviewerToolMagicDropper2, true))
        PCToolCall::connectSignal(magic, "dropperOutOfRangeSignal()", this,
                                  SLOT(magicDropperOutOfRangeSlot()));
    // The dropper and the composite dropper send signals of the same names, but each is joined to
    // its own pair of emitter signals, which keeps the two colours apart for the listeners.
    if (KMFToolCtrlrBase* dropper = obtainTool(kSlotEyeDropper, kKMFPreviewerToolEyeDropper2, true)) {
        if (mEmitter) {
            PCToolCall::connectSignal(dropper, "colorSelected(VXColor)", mEmitter,
                                      SIGNAL(dropperColorChanged(VXColor)));
            PCToolCall::connectSignal(dropper, "colorSelectedChanging(VXColor)", mEmitter,
                                      SIGNAL(dropperColorChanging(VXColor)));
        }
    }
    if (KMFToolCtrlrBase* dropper =
            obtainTool(kSlotCompositeDropper, kKMFPreviewerToolCompositeEyeDropper2, true)) {
        if (mEmitter) {
            PCToolCall::connectSignal(dropper, "colorSelected(VXColor)", mEmitter,
                                      SIGNAL(compositeDropperColorChanged(VXColor)));
            PCToolCall::connectSignal(dropper, "colorSelectedChanging(VXColor)", mEmitter,
                                      SIGNAL(compositeDropperColorChanging(VXColor)));
        }
    }
}

void PCToolController::createAdjustmentGroups() {
    obtainTool(kSlotGrid, kKMFPreviewerToolGrid, true);
    if (KMFToolCtrlrBase* level = obtainTool(kSlotLevel, kKMFPreviewerToolLevel2, false))
        if (mEmitter)
            PCToolCall::connectSignal(level, "levelAngleChanged(float&)", mEmitter,
                                      SIGNAL(levelAngleChanged(float&)));
    if (KMFToolCtrlrBase* keystone = obtainTool(kSlotKeystone, kKMFPreviewerToolKeystone2, false)) {
        // The keystone tool gets its stack at once, and gets it again, along with the document,
        // each time updateToolTargets runs.
        if (auto* tool = dynamic_cast<SXToolCtrlr2*>(keystone))
            tool->setStackCtrlr(mModuleCtrlr ? mModuleCtrlr->stackCtrlr() : nullptr);
        if (mEmitter)
            PCToolCall::connectSignal(keystone, "keystoneApply(VXPointF,VXPointF,VXPointF,VXPointF)",
                                      mEmitter,
                                      SIGNAL(keystoneApply(VXPointF, VXPointF, VXPointF, VXPointF)));
    }
}

void PCToolController::createTransformGroup() {
    KMFToolCtrlrBase* transform = obtainTool(kSlotTransform, kKMFPreviewerToolTransform2, false);
    if (!transform) return;
    TessolToolButton* button = makeButton(kButtonTransform, kToolTransform, "mTransformToolButton");
    // The button starts in the same state as the crop button; without a crop group it starts
    // enabled.
    button->setEnabled(mCropButton ? mCropButton->isEnabled() : true);
    // This comes in addition to the mapper connection made in makeButton, so a click both selects
    // the tool and runs the slot.
    connect(button, &QAbstractButton::clicked, this, &PCToolController::onTransformToolClicked);
    // The transform tool brings its own bar; a tool without one gets an
    // empty strip so the palette still has a pair.
    QWidget* bar = PCToolCall::get<QWidget*>(transform, "optionsBarWidget()", nullptr);
    // Records who owns the bar. shutdown retires a bar made here, but merely forgets one that came
    // from the tool.
    mTransformBarOfTool = bar != nullptr; // the tool's own bar goes with the tool
    if (!bar) bar = new PCToolOptionsBar(mModuleCtrlr, kToolTransform);
    bar->setObjectName(QStringLiteral("mTransformOptionsBar"));
    mTransformBar = bar;
    if (auto* tool = dynamic_cast<SXToolCtrlr2*>(transform))
        if (auto* hooks = dynamic_cast<SXToolOptionsBarHooks*>(bar)) tool->setOptionsBar(hooks);
    // A transformed layer shows (and its step undoes) through a render of
    // the document.
    if (auto* tool = dynamic_cast<SXTransformToolCtrlr2*>(transform))
        tool->setChangedCallback([module = mModuleCtrlr] {
            // The lambda holds its own copy of the module pointer, so clearing mModuleCtrlr in
            // shutdown does not change what it calls.
            if (module) module->docChanged(false);
        });
}

void PCToolController::createTextGroup() {
    // Text boxes on the photo: each finished change is one step on the
    // module's undo stack and re-renders the document.
    KMFToolCtrlrBase* tool = obtainTool(kSlotText, kKMFPreviewerToolText, false);
    if (!tool) return;
    // When the host offers no text tool, createTools does not get here and both the button and
    // mTextBar stay null; buildLists then makes a pair of two nulls.
    makeButton(kButtonText, kToolText, "mTextToolButton");
    mTextBar = new PCTextToolOptionsBar(mModuleCtrlr);
    if (auto* text = dynamic_cast<SXTextToolCtrlr2*>(tool)) {
        // The same bar serves the tool in two roles, as its options bar and as its tool bar, and
        // gets the tool in return.
        text->setOptionsBar(mTextBar);
        text->setToolBar(mTextBar);
        mTextBar->setTextToolController(text);
        text->setChangedCallback([module = mModuleCtrlr] {
            if (module) module->docChanged(false);
        });
        // When a text session ends by itself, the slot clicks the zoom button, and the palette
        // goes back to pan and zoom by the normal way.
        connect(text, &SXTextToolCtrlr2::textToolEnded, this, &PCToolController::textToolEnded);
    }
    if (mEmitter && mButtons[kButtonText])
        connect(mEmitter, &PCEmitter::selectTextTool, mButtons[kButtonText], &QAbstractButton::click);
}

void PCToolController::createQuickMaskGroup() {
    KMFToolCtrlrBase* quickMask = obtainTool(kSlotQuickMask, kKMFPreviewerToolQuickMask2, true);
    if (!quickMask) return;
    TessolToolButton* button = makeButton(kButtonQuickMask, kToolQuickMask, "mQuickMaskToolButton");
    // Off until a filter that takes a mask is targeted: enableMaskTools or the emitter's signal
    // turns it on, and selectTool checks for such a target as well.
    button->setEnabled(false);
    mQuickMaskBar = new PCQuickMaskOptionsBar(mModuleCtrlr);
    mQuickMaskBar->setupBrushSizes();
    if (auto* tool = dynamic_cast<SXToolCtrlr2*>(quickMask)) tool->setOptionsBar(mQuickMaskBar);
    if (auto* tool = dynamic_cast<SXQuickMaskToolCtrlr2*>(quickMask)) {
        // Its strokes and applies are steps of its own while it is current;
        // the mask it writes is one step of the module.
        tool->setLocalUndoCallback([module = mModuleCtrlr](KMFUndoStack* local) {
            // The tool passes in its own undo stack here, so that undo steps go to the strokes of
            // the session and not to the module's history while the override is set.
            if (module) module->setUndoStackOverride(local);
        });
        tool->setChangedCallback([module = mModuleCtrlr] {
            if (module) module->docChanged(false);
        });
        // Finishing hands over to the refine brush: selectRefineTool sends the emitter signal that
        // clicks the refine button, so the switch runs through the usual selection.
        tool->setFinishCallback([this] { selectRefineTool(); });
    }
    if (mEmitter)
        connect(mEmitter, &PCEmitter::enableQuickMaskTool, this, &PCToolController::onEnableQuickMaskTool);
    // The tool's own saved switch, read after the bar exists.
    setToolBrushSize(kToolQuickMask, setting("QuickMaskBrushSize", 200).toInt());
    // The setter sends the value to the tool and also writes the setting again with what was just
    // read, which leaves the stored value as it was.
    setToolPressureSize(kToolQuickMask, setting("QuickMaskWacomSize", false).toBool());
}

void PCToolController::createRefineGroups() {
    // The brushes that refine the current adjustment's mask: a stroke each
    // is one undo step; a double-click on the button treats the whole mask.
    struct Group {
        ToolSlot slot;
        KMFPreviewerToolName code;
        ButtonSlot button;
        int32_t index;
        const char* name;
        // The slot run by a double-click on the button; a member pointer lets the loop below
        // connect both brushes with the same code.
        void (PCToolController::*doubleClicked)();
    };
    // The refine brush: a stroke re-estimates, hardens or restores the
    // mask's edge under it.
    if (KMFToolCtrlrBase* refine = obtainTool(kSlotRefine, kKMFPreviewerToolRefineBrush2, false)) {
        TessolToolButton* button = makeButton(kButtonRefineBrush, kToolRefine, "mRefineBrushToolButton");
        // The quick mask's Done hands over here.
        if (mEmitter) connect(mEmitter, &PCEmitter::selectRefineTool, button, &QAbstractButton::click);
        // The bar exists before the tool is connected and before the stored size is set below,
        // since setToolBrushSize also updates this bar.
        mRefineBar = new PCRefineBrushOptionsBar(mModuleCtrlr);
        mRefineBar->setupBrushSizes();
        if (auto* brush = dynamic_cast<SXRefineBrushToolCtrlr2*>(refine)) {
            brush->setOptionsBar(mRefineBar);
            brush->setChangedCallback([module = mModuleCtrlr] {
                if (module) module->docChanged(false);
            });
            connect(brush, &SXBrushToolCtrlr2::incrementBrushSize, this,
                    &PCToolController::incrementBrushSize);
            connect(brush, &SXBrushToolCtrlr2::decrementBrushSize, this,
                    &PCToolController::decrementBrushSize);
        }
        if (mEmitter)
            connect(mEmitter, &PCEmitter::enableRefineBrushTool, this,
                    &PCToolController::onEnableRefineBrushTool);
        // Going through the setter gives tool, array and bar the same size. If the tool accepts a
        // smaller size than the stored one, the smaller value is saved and shown.
        setToolBrushSize(kToolRefine, setting(sizeKey(kToolRefine), 150).toInt());
    }
    const Group groups[] = {
        {kSlotChisel, kKMFPreviewerToolChiselBrush2, kButtonChiselBrush, kToolChisel,
         "mChiselBrushToolButton", &PCToolController::chiselToolDoubleClicked},
        {kSlotBlur, kKMFPreviewerToolBlurBrush2, kButtonBlurBrush, kToolBlur, "mBlurBrushToolButton",
         &PCToolController::blurToolDoubleClicked},
    };
    for (const Group& g : groups) {
        // A missing brush is logged by obtainTool and skipped; the other one of the pair is still
        // created.
        KMFToolCtrlrBase* tool = obtainTool(g.slot, g.code, false);
        if (!tool) continue;
        TessolToolButton* button = makeButton(g.button, g.index, g.name);
        // makeButton answers the base button type, while the double-click signal belongs to the
        // palette button, hence the cast.
        if (auto* palette = qobject_cast<TessolPaletteToolButton*>(button))
            connect(palette, &TessolPaletteToolButton::buttonDoubleClicked, this, g.doubleClicked);
        if (mEmitter) {
            if (g.slot == kSlotBlur)
                connect(mEmitter, &PCEmitter::enableBlurBrushTool, this,
                        &PCToolController::onEnableBlurBrushTool);
            else
                connect(mEmitter, &PCEmitter::enableChiselBrushTool, this,
                        &PCToolController::onEnableChiselBrushTool);
        }
        PCCleanupBrushOptionsBar* bar = nullptr;
        if (g.slot == kSlotBlur) {
            // The bar is kept twice: in its typed member for later updates, and in the common base
            // pointer that is given to the tool below.
            bar = mBlurBar = new PCBlurBrushOptionsBar(tool, mModuleCtrlr);
            // The blur's third mode, 'eras' (the stored default): without it
            // the bar shows the first entry while the brush erases.
            mBlurBar->addNormalBrushMode();
        } else
            bar = mChiselBar = new PCChiselBrushOptionsBar(tool, mModuleCtrlr);
        if (auto* brush = dynamic_cast<SXBrushToolCtrlr2*>(tool)) {
            // This joins tool and bar; removeGroup breaks the link again before shutdown retires
            // the bar, so the tool does not keep a pointer to it.
            brush->setOptionsBar(bar);
            // The wheel's size steps come from the tool.
            connect(brush, &SXBrushToolCtrlr2::incrementBrushSize, this,
                    &PCToolController::incrementBrushSize);
            connect(brush, &SXBrushToolCtrlr2::decrementBrushSize, this,
                    &PCToolController::decrementBrushSize);
        }
    }
}

void PCToolController::createRetouchGroups() {
    // The brushes that change the target layer's pixels: a stroke each is
    // one undo step and re-renders the document.
    struct Group {
        ToolSlot slot;
        KMFPreviewerToolName code;
        ButtonSlot button;
        int32_t index;
        const char* name;
    };
    // Each row ties together the slot, the tool code, the button and the palette index of one
    // brush. The index also selects the settings keys, so it has to agree with the rows of
    // kToolKeys.
    const Group groups[] = {
        {kSlotErase, kKMFPreviewerToolErasko2, kButtonErase, 17, "mEraseToolButton"},
        {kSlotBlemish, kKMFPreviewerToolBlemishBrush2, kButtonRetouch, 16, "mRetouchToolButton"},
        {kSlotCloneStamp, kKMFPreviewerToolCloneStamp2, kButtonCloneStamp, 25, "mCloneStampToolButton"},
        {kSlotHealing, kKMFPreviewerToolHealingBrush, kButtonHealingBrush, 26, "mHealingBrushToolButton"},
    };
    for (const Group& g : groups) {
        KMFToolCtrlrBase* tool = obtainTool(g.slot, g.code, false);
        if (!tool) continue;
        makeButton(g.button, g.index, g.name);
        SXToolOptionsBarHooks* hooks = nullptr;
        // Read once and used twice, to configure the bar's slider and, at the end of the loop, to
        // set the tool.
        const int32_t size = setting(sizeKey(g.index), 150).toInt();
        // The eraser's bar is configured with a size alone, in line with its table row, which has
        // no feather or opacity key.
        if (g.index == 17) {
            mEraskoBar = new PCOptionsBarErasko(mModuleCtrlr);
            mEraskoBar->configureBrushSizes(size);
            hooks = mEraskoBar;
        } else if (g.index == 26) {
            mHealingBar = new PCOptionsBarRetouchHeal(mModuleCtrlr);
            mHealingBar->setToolCtrlr(tool);
            mHealingBar->configureBrushSizes(1, SXBrushToolCtrlr2::kMaximumSize, size,
                                             setting(featherKey(g.index), 50).toInt(),
                                             setting(opacityKey(g.index), 100).toInt());
            hooks = mHealingBar;
        } else {
            // A reference to the member pointer, so that one piece of code fills mRetouchBar for
            // index 16 and mCloneStampBar for index 25.
            PCOptionsBarRetouch*& bar = g.index == 16 ? mRetouchBar : mCloneStampBar;
            bar = new PCOptionsBarRetouch(mModuleCtrlr);
            // The two brushes share one bar class, so the bar must be told which tool's values it
            // shows and changes.
            bar->setToolIndex(g.index);
            bar->configureBrushSizes(1, SXBrushToolCtrlr2::kMaximumSize, size,
                                     setting(featherKey(g.index), 50).toInt(),
                                     setting(opacityKey(g.index), 100).toInt());
            hooks = bar;
        }
        if (auto* brush = dynamic_cast<SXRetouchToolCtrlrBase2*>(tool)) {
            brush->setOptionsBar(hooks);
            // The heal runs as the module's job; the view shows it when done.
            brush->setChangedCallback([module = mModuleCtrlr] {
                if (!module) return;
                // The maps are brought up to date before the document is reported as changed, so
                // the render that follows does not start from the old ones.
                module->updateMaps();
                module->docChanged(false);
            });
            connect(brush, &SXBrushToolCtrlr2::incrementBrushSize, this,
                    &PCToolController::incrementBrushSize);
            connect(brush, &SXBrushToolCtrlr2::decrementBrushSize, this,
                    &PCToolController::decrementBrushSize);
        }
        setToolBrushSize(g.index, size);
        // Index 17 has no keys for these two: featherKey and opacityKey would give null, which
        // must not be turned into a settings name.
        if (g.index != 17) {
            setToolBrushFeather(g.index, setting(featherKey(g.index), 50).toInt());
            setToolBrushOpacity(g.index, setting(opacityKey(g.index), 100).toInt());
        }
    }
}

void PCToolController::createLineMaskGroup() {
    KMFToolCtrlrBase* lineMask = obtainTool(kSlotLineMask, kKMFPreviewerToolLineMask2, false);
    if (!lineMask) return;
    makeButton(kButtonLineMask, kToolLineMask, "mLineMaskToolButton");
    mLineMaskBar = new PCOptionsBarLineMask(mModuleCtrlr);
    mLineMaskBar->setToolCtrlr(lineMask);
    if (auto* tool = dynamic_cast<SXToolCtrlr2*>(lineMask)) tool->setOptionsBar(mLineMaskBar);
    if (auto* line = dynamic_cast<SXLineMaskToolCtrlr*>(lineMask)) {
        PCOptionsBarLineMask* bar = mLineMaskBar;
        // The bar is the context object of the connection, so Qt drops the connection when the bar
        // is destroyed and the captured pointer is not used afterwards.
        connect(line, &SXLineMaskToolCtrlr::controlsChanged, bar, [bar] { bar->updateControls(); });
        if (SXEmitter* hub = SXEmitter::instance())
            connect(line, &SXLineMaskToolCtrlr::updateEditMenu, hub, &SXEmitter::emitUpdateEditMenu);
    }
    if (mEmitter)
        connect(mEmitter, &PCEmitter::enableLineMaskTool, this, &PCToolController::onEnableLineMaskTool);
    // The line mask has its own defaults, opacity 100 and feather 0, in place of the general
    // feather of 25. They are set last because the setters write to the bar and the tool made
    // above.
    setToolBrushOpacity(kToolLineMask, setting("LineMaskToolOpacity", 100).toInt());
    setToolBrushFeather(kToolLineMask, setting("LineMaskToolFeather", 0).toInt());
}

void PCToolController::createMaskingBrushGroup() {
    // The brush that paints the current adjustment's mask: a stroke is one
    // undo step; its bar holds every brush parameter and the smart brush.
    KMFToolCtrlrBase* tool = obtainTool(kSlotMaskBrush, kKMFPreviewerToolMaskBrush2, false);
    if (!tool) return;
    // The Local group's adjustment brush and the Mask group's masking brush
    // are the one tool, each with its own mode; the adjustment brush is the
    // one an added local adjustment starts.
    for (TessolToolButton* button :
         {makeButton(kButtonMaskingBrush, kToolMaskingBrush, "mMaskingBrushToolButton"),
          makeButton(kButtonAdjustmentBrush, kToolAdjustmentBrush, "mAdjustmentBrushToolButton")})
        if (button)
            connect(button, &QAbstractButton::clicked, this,
                    &PCToolController::onSharedMaskingBrushToolClicked);
    // The request clicks the button instead of calling selectTool, so the mode of the adjustment
    // brush is restored and its tab chosen just as for a click by the user.
    if (mEmitter && mButtons[kButtonAdjustmentBrush])
        connect(mEmitter, &PCEmitter::selectAdjustmentBrushTool, mButtons[kButtonAdjustmentBrush],
                &QAbstractButton::click);
    // A filter pane's mask button (its filter targeted, its mask made)
    // chooses the Masking Brush as a click on its button does, with the Mask
    // group chosen in the well; the tool in use before stayed, and the next
    // drag panned or cropped.
    if (mEmitter && mButtons[kButtonMaskingBrush])
        connect(mEmitter, &PCEmitter::selectMaskBrushTool, mButtons[kButtonMaskingBrush],
                &QAbstractButton::click);
    if (mEmitter)
        connect(mEmitter, &PCEmitter::enableMaskBrushTool, this, &PCToolController::onEnableMaskBrushTool);
    mMaskingBrushBar = new PCMaskingBrushOptionsBar(mModuleCtrlr);
    mMaskingBrushBar->setupBrushSizes();
    // The bar and the tool start alike: the mode the bar shows, the smart
    // brush's threshold and transition the tool has.
    if (TessolBrushModeComboBox* mode = mMaskingBrushBar->brushModeWidget())
        PCToolCall::call(tool, "setBrushMode(uint)", uint(mode->brushMode()));
    // Shown with signals blocked: the value comes from the tool, and a signal from the bar would
    // send it back as if the user had changed it. 4 and 10 stand in when the tool does not answer.
    mMaskingBrushBar->setBruskoThresholdAndBlockSignals(
        PCToolCall::get<int>(tool, "smartBrushThreshold()", 4));
    mMaskingBrushBar->setBruskoTransitionAndBlockSignals(
        PCToolCall::get<int>(tool, "smartBrushTransition()", 10));
    if (auto* brush = dynamic_cast<SXBrushToolCtrlr2*>(tool)) {
        brush->setOptionsBar(mMaskingBrushBar);
        // A stroke on a layer's own mask shows (and its step undoes)
        // through a render of the document.
        brush->setChangedCallback([module = mModuleCtrlr] {
            if (module) module->docChanged(false);
        });
        connect(brush, &SXBrushToolCtrlr2::incrementBrushSize, this, &PCToolController::incrementBrushSize);
        connect(brush, &SXBrushToolCtrlr2::decrementBrushSize, this, &PCToolController::decrementBrushSize);
    }
    // The brush paints with what its bar shows from the start (the stored
    // values, or the bar's): the tool's own feather is 0, and the first
    // strokes painted a hard edge under a bar that said 25.
    const int32_t index = kToolMaskingBrush;
    // One index is enough, because the setters store for 1, 3 and 34 together. The fallback is the
    // array's own value from initialize, for example 150 for the size.
    setToolBrushSize(index, setting(sizeKey(index), mSize[index]).toInt());
    setToolBrushFeather(index, setting(featherKey(index), mFeather[index]).toInt());
    setToolBrushOpacity(index, setting(opacityKey(index), mOpacity[index]).toInt());
    // Flow and angle have no column in the key table, so their keys are written out here and in
    // their setters.
    setToolBrushFlow(index, setting("MaskingBrushFlow", mFlow[index]).toInt());
    setToolBrushAngle(index, setting("MaskingBrushAngle", mAngle[index]).toInt());
}

void PCToolController::createMaskBugGroup() {
    // Gradient bugs on the current adjustment's mask: placed by a click,
    // shaped by their handles and the bar, each change one undo step.
    KMFToolCtrlrBase* tool = obtainTool(kSlotMaskBug, kKMFPreviewerToolMaskBug2, false);
    if (!tool) return;
    makeButton(kButtonMaskBug, kToolMaskBug, "mMaskBugToolButton");
    // The second button for the same tool. It has its own index, and its extra slot opens the
    // local adjustments tab as well.
    if (TessolToolButton* gradient =
            makeButton(kButtonAdjustableGradient, kToolAdjustableGradient, "mAdjustableGradientToolButton"))
        connect(gradient, &QAbstractButton::clicked, this, &PCToolController::onSharedMaskingBugToolClicked);
    if (mEmitter)
        connect(mEmitter, &PCEmitter::enableMaskBugTool, this, &PCToolController::onEnableMaskBugTool);
    mMaskBugBar = new PCMaskBugOptionsBar(mModuleCtrlr);
    mMaskBugBar->setToolCtrlr(tool);
    if (auto* bug = dynamic_cast<SXMaskBugToolCtrlr2*>(tool)) {
        // The bug tool knows its bar through two interfaces, the common options bar and the one
        // for its own controls; both must point to the same object.
        bug->setOptionsBar(mMaskBugBar);
        bug->setBugBar(mMaskBugBar);
        if (SXEmitter* hub = SXEmitter::instance()) {
            connect(bug, &SXMaskBugToolCtrlr2::warnOfMaxMaskBugs, hub, &SXEmitter::emitWarnOfMaxMaskBugs);
            connect(bug, &SXMaskBugToolCtrlr2::updateEditMenu, hub, &SXEmitter::emitUpdateEditMenu);
        }
    }
}

void PCToolController::createPanAndZoomGroup() {
    // Fetched without obtainTool: there is no log entry and no module call, and the tool may be
    // null while the zoom button and bar below are created all the same.
    mPanZoomTool = qobject_cast<SXPanZoomToolCtrlr*>(mToolManager->ToolForName(kKMFPreviewerToolPanZoom));
    mTools[kSlotPanZoom] = mPanZoomTool;
    // Without the tool the group still has its bar and button.
    mZoomButton = makeButton(kButtonZoom, kToolPanZoom, "mZoomToolButton");
    mPanAndZoomBar = new PCPanAndZoomOptionsBar(mModuleCtrlr);
    mPanAndZoomBar->setObjectName(QStringLiteral("mPanAndZoomOptionsBar"));
    mPanAndZoomBar->setupZoomSliderValues();
    // Other parts return to pan and zoom with this signal; since it clicks the button, the change
    // goes through onToolSignal like a click by the user.
    if (mEmitter) connect(mEmitter, &PCEmitter::selectPanAndZoomTool, mZoomButton, &QAbstractButton::click);
    if (auto* zoom = qobject_cast<TessolPaletteToolButton*>(mZoomButton))
        connect(zoom, &TessolPaletteToolButton::buttonDoubleClicked, this,
                &PCToolController::zoomDoubleClicked);
    if (!mPanZoomTool) return;
    mPanZoomTool->setOptionsBar(mPanAndZoomBar);
    // Tool and bar point to each other from here on, so removePanAndZoomGroup clears the tool's
    // side before it retires the bar.
    mPanAndZoomBar->setToolCtrlr(mPanZoomTool);
    connect(mPanZoomTool, &SXPanZoomToolCtrlr::didZoomInSignal, this, &PCToolController::onZoomInOutChanged);
    connect(mPanZoomTool, &SXPanZoomToolCtrlr::didZoomOutSignal, this, &PCToolController::onZoomInOutChanged);
    connect(mPanZoomTool, &SXPanZoomToolCtrlr::didZoomToMagSignal, this, &PCToolController::onZoomMagChanged);
}

void PCToolController::createCropGroup() {
    // The group is left out altogether without the tool: mCropButton stays null, and the code that
    // uses it later tests for that.
    if (!mToolManager->ToolForName(kKMFPreviewerToolCrop2)) {
        skipGroup(kKMFPreviewerToolCrop2, false);
        return;
    }
    mCropButton = makeButton(kButtonCrop, kToolCrop, "mCropToolButton");
    // Undoes the checkable state set by makeButton; the crop button works as a plain push button.
    mCropButton->setCheckable(false);
    if (mEmitter) connect(mEmitter, &PCEmitter::selectCropTool, mCropButton, &QAbstractButton::click);
    if (auto* crop = dynamic_cast<SXCropToolCtrlr2*>(mToolManager->ToolForName(kKMFPreviewerToolCrop2))) {
        mTools[kSlotCrop] = crop;
        // In this mode the resize module runs the crop sessions and sets the tool's stacks, so the
        // controller leaves both alone wherever it tests the flag.
        crop->setCropToolMode(mCropToolMode);
        // The palette's bars are tool option bars: the crop tool's own bar
        // lives inside one (and goes with it).
        mCropBar = new PCToolOptionsBar(mModuleCtrlr, kToolCrop);
        mCropBar->setObjectName(QStringLiteral("mCropOptionsBar"));
        mCropBar->setToolCtrlr(crop);
        auto* row = new QHBoxLayout(mCropBar);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(crop->optionsBar());
        // The apply and cancel buttons of the crop bar lead back here; the slots check that the
        // crop is still current before they act.
        crop->connectApplyCrop(this, SLOT(onToolbarWidgetCommitted()));
        crop->connectResetCrop(this, SLOT(onToolbarWidgetCanceled()));
    }
}

QList<QObject*> PCToolController::buttonSlots() const {
    QList<QObject*> buttons;
    // Slots without a button are added as null, which keeps each position in the list equal to its
    // ButtonSlot.
    for (TessolToolButton* button : mButtons)
        buttons.append(button);
    return buttons;
}

void PCToolController::buildLists() {
    // Makes the pairs the palette shows for each group name. They are plain copies of the
    // pointers, so shutdown clears the lists after the widgets are retired.
    mLists.clear();
    auto pair = [this](ButtonSlot slot, QWidget* bar) { return PCToolButtonPair(mButtons[slot], bar); };
    // One masking bar is paired with three buttons, in the Local, Mask and Faces lists, just as
    // one tool stands behind them.
    QWidget* masking = static_cast<QWidget*>(mMaskingBrushBar);
    mLists[QStringLiteral("Local")] = {pair(kButtonAdjustmentBrush, masking),
                                       pair(kButtonAdjustableGradient, static_cast<QWidget*>(mMaskBugBar))};
    mLists[QStringLiteral("Mask")] = {pair(kButtonMaskingBrush, masking),
                                      pair(kButtonMaskBug, static_cast<QWidget*>(mMaskBugBar)),
                                      pair(kButtonQuickMask, static_cast<QWidget*>(mQuickMaskBar)),
                                      pair(kButtonLineMask, static_cast<QWidget*>(mLineMaskBar))};
    mLists[QStringLiteral("Refine")] = {pair(kButtonRefineBrush, static_cast<QWidget*>(mRefineBar)),
                                        pair(kButtonChiselBrush, static_cast<QWidget*>(mChiselBar)),
                                        pair(kButtonBlurBrush, static_cast<QWidget*>(mBlurBar))};
    PCToolButtonPairs retouch;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // Only the healing brush is conditional within the list. The other three are added even when
    // their group was not made, in which case button and bar are null.
    if (config && config->hasHealTool())
        retouch.append(pair(kButtonHealingBrush, static_cast<QWidget*>(mHealingBar)));
    retouch.append(pair(kButtonErase, static_cast<QWidget*>(mEraskoBar)));
    retouch.append(pair(kButtonRetouch, static_cast<QWidget*>(mRetouchBar)));
    retouch.append(pair(kButtonCloneStamp, static_cast<QWidget*>(mCloneStampBar)));
    mLists[QStringLiteral("Retouch")] = retouch;
    mLists[QStringLiteral("Crop")] = {pair(kButtonCrop, mCropBar)};
    mLists[QStringLiteral("View")] = {pair(kButtonZoom, mPanAndZoomBar)};
    mLists[QStringLiteral("Faces")] = {pair(kButtonPortrait, masking)};
    mLists[QStringLiteral("Transform")] = {pair(kButtonTransform, mTransformBar)};
    mLists[QStringLiteral("Text")] = {pair(kButtonText, static_cast<QWidget*>(mTextBar))};
}

void PCToolController::removeGroup(ToolSlot slot, KMFPreviewerToolName code, ButtonSlot buttonSlot,
                                   QWidget** bar) {
    // kButtonCount as the slot means that the group has no button, and kSlotCount below that there
    // is no tool to remove; shutdown uses both to take a shared tool's extra button away by
    // itself.
    if (buttonSlot < kButtonCount && mButtons[buttonSlot]) {
        // A reference into the array, so that setting it to null below empties the slot and not
        // just a local copy.
        TessolToolButton*& button = mButtons[buttonSlot];
        // Cuts the emitter requests that would click this button; the retired widget may live on
        // for a moment and must not start a tool any more.
        if (mEmitter) disconnect(mEmitter, nullptr, button, nullptr);
        // A group is removed from inside a click of its own button (a tool
        // that shuts the tools down, a module switch): the button must live
        // to the end of its click.
        TessolRetireWidget(button);
        button = nullptr;
    }
    KMFToolCtrlrBase* tool = slot < kSlotCount ? mTools[slot] : nullptr;
    if (tool) {
        // The signals go first, so that clearing the targets below cannot call back into this
        // object or reach listeners of the emitter.
        disconnect(tool, nullptr, this, nullptr);
        if (mEmitter) disconnect(tool, nullptr, mEmitter, nullptr);
        if (auto* base = dynamic_cast<SXToolCtrlr2*>(tool)) {
            // The tool forgets its bar, document and stack before the manager removes it, so a
            // tool that lives on elsewhere holds no pointers to objects that are about to go.
            base->setOptionsBar(nullptr);
            base->setDocCtrlr(nullptr);
            base->setStackCtrlr(nullptr);
        }
        PCToolCall::setModuleCtrlr(tool, static_cast<IVXModuleCtrlr*>(nullptr));
        // The slot is emptied after this call; from then on the methods that look tools up in
        // mTools find null and skip it.
        if (mToolManager && code != kKMFPreviewerToolUnknown) mToolManager->RemoveTool(code);
        mTools[slot] = nullptr;
    }
    if (bar && *bar) {
        SXRetireToolOptionsBar(*bar);
        *bar = nullptr;
    }
}

// A variant of removeGroup for the one tool the manager keeps: it is disconnected and detached but
// not removed, so a later set-up can fetch it again.
void PCToolController::removePanAndZoomGroup() {
    if (mEmitter && mZoomButton) disconnect(mEmitter, nullptr, mZoomButton, nullptr);
    if (mPanZoomTool) {
        disconnect(mPanZoomTool, nullptr, this, nullptr);
        mPanZoomTool->setOptionsBar(nullptr);
        mPanZoomTool->setModuleCtrlr(nullptr);
    }
    // Retired after the tool has let go of it above; the member is cleared at once so that
    // updatePanAndZoomBar does nothing from now on.
    SXRetireToolOptionsBar(mPanAndZoomBar);
    mPanAndZoomBar = nullptr;
    TessolRetireWidget(mZoomButton);
    mZoomButton = nullptr;
    // The zoom button is recorded twice, in mZoomButton and in the button array, and both must be
    // cleared together.
    mButtons[kButtonZoom] = nullptr;
    mPanZoomTool = nullptr; // the tool manager keeps the pan-zoom tool
    mTools[kSlotPanZoom] = nullptr;
}

// Joins the emitter's brush shortcuts to the slots, or parts them again. Both directions read one
// table, so a new row is connected and disconnected without further changes.
void PCToolController::connectBrushShortcuts(bool on) {
    if (!mEmitter) return;
    using P = PCToolController;
    const struct {
        void (PCEmitter::*signal)();
        void (P::*slot)();
    } table[] = {
        {&PCEmitter::brushSizeLarger, &P::incrementBrushSize},
        {&PCEmitter::brushSizeSmaller, &P::decrementBrushSize},
        {&PCEmitter::brushFeatherSofter, &P::incrementBrushFeather},
        {&PCEmitter::brushFeatherHarder, &P::decrementBrushFeather},
        {&PCEmitter::brushOpacityHarder, &P::incrementBrushOpacity},
        {&PCEmitter::brushOpacitySofter, &P::decrementBrushOpacity},
        {&PCEmitter::brushAngleIncrement, &P::incrementBrushAngle},
        {&PCEmitter::brushAngleDecrement, &P::decrementBrushAngle},
        {&PCEmitter::brushOpacity10, &P::brushOpacity10Slot},
        {&PCEmitter::brushOpacity20, &P::brushOpacity20Slot},
        {&PCEmitter::brushOpacity30, &P::brushOpacity30Slot},
        {&PCEmitter::brushOpacity40, &P::brushOpacity40Slot},
        {&PCEmitter::brushOpacity50, &P::brushOpacity50Slot},
        {&PCEmitter::brushOpacity60, &P::brushOpacity60Slot},
        {&PCEmitter::brushOpacity70, &P::brushOpacity70Slot},
        {&PCEmitter::brushOpacity80, &P::brushOpacity80Slot},
        {&PCEmitter::brushOpacity90, &P::brushOpacity90Slot},
        {&PCEmitter::brushOpacity100, &P::brushOpacity100Slot},
        {&PCEmitter::toggleBrushMode, &P::toggleBrushModeSlot},
        {&PCEmitter::selectAdjustmentTool, &P::onSelectAdjustmentTool},
    };
    // Connections are unique, so a repeated call with true does not make one key press step the
    // size twice.
    for (const auto& row : table) {
        if (on)
            connect(mEmitter, row.signal, this, row.slot, Qt::UniqueConnection);
        else
            disconnect(mEmitter, row.signal, this, row.slot);
    }
}

// With teardown the groups, buttons and bars are taken apart first. In either case the lists, the
// event filter, the mapper and the pointers to the module go, so a later use needs initialize
// again.
void PCToolController::shutdown(bool teardown) {
    if (teardown && mToolsCreated) {
        SXHostConfig* config = SXHostConfig::sharedInstance();
        // A current crop has switched off the navigator and the zoom slider. No further selectTool
        // will switch them on again, so it is done here while mHost is still set.
        if (mCurrentTool == kToolCrop && mHost) {
            if (KMFNavigatorCtrlr* navigator = mHost->navigatorCtrlr()) navigator->setEnabled(true);
            if (QWidget* slider = static_cast<QWidget*>(mHost->smoothZoomSlider())) slider->setEnabled(true);
        }
        connectBrushShortcuts(false);
        // Goes after the shortcuts and covers the remaining connections from the emitter to this
        // object, such as the enable signals of the single groups.
        if (mEmitter) disconnect(mEmitter, nullptr, this, nullptr);
        // The buttons must leave the shortcut manager before removeGroup retires them and empties
        // their slots, since the list is read from those slots.
        if (VXShortcutManager* shortcuts = mButtonsRegistered ? VXShortcutManager::instance() : nullptr)
            for (QObject* button : buttonSlots())
                shortcuts->unregisterButton(button);
        mButtonsRegistered = false;
        removeGroup(kSlotKeystone, kKMFPreviewerToolKeystone2, kButtonCount, nullptr);
        // With null for the bar, removeGroup leaves a bar that belongs to the tool alone;
        // otherwise it retires the strip made here. The member is cleared afterwards in both
        // cases.
        removeGroup(kSlotTransform, kKMFPreviewerToolTransform2, kButtonTransform,
                    mTransformBarOfTool ? nullptr : &mTransformBar);
        mTransformBar = nullptr;
        QWidget* bar = nullptr;
        // The painting groups' bars belong to their groups' own removal;
        // what is left of them goes here.
        auto drop = [&](auto*& pointer) {
            // Works on a reference to the member, whatever its bar class, so the member itself
            // becomes null. It has to follow the group's removal, when the tool no longer points
            // to the bar.
            bar = static_cast<QWidget*>(pointer);
            SXRetireToolOptionsBar(bar);
            pointer = nullptr;
        };
        removeGroup(kSlotMove, kKMFPreviewerToolMove2, kButtonCount, nullptr);
        removeGroup(kSlotLevel, kKMFPreviewerToolLevel2, kButtonCount, nullptr);
        if (config && config->hasTextTool())
            removeGroup(kSlotText, kKMFPreviewerToolText, kButtonText, nullptr);
        drop(mTextBar);
        removeGroup(kSlotFace, kKMFPreviewerToolFace2, kButtonPortrait, nullptr);
        // The adjustment brush button alone: the tool behind it is shared and is removed with the
        // masking brush button further down. The adjustable gradient button is treated the same
        // way.
        removeGroup(kSlotCount, kKMFPreviewerToolUnknown, kButtonAdjustmentBrush, nullptr);
        removeGroup(kSlotBlur, kKMFPreviewerToolBlurBrush2, kButtonBlurBrush, nullptr);
        drop(mBlurBar);
        removeGroup(kSlotChisel, kKMFPreviewerToolChiselBrush2, kButtonChiselBrush, nullptr);
        drop(mChiselBar);
        removeGroup(kSlotCount, kKMFPreviewerToolUnknown, kButtonAdjustableGradient, nullptr);
        removeGroup(kSlotMaskBug, kKMFPreviewerToolMaskBug2, kButtonMaskBug, nullptr);
        drop(mMaskBugBar);
        removeGroup(kSlotMaskBrush, kKMFPreviewerToolMaskBrush2, kButtonMaskingBrush, nullptr);
        drop(mMaskingBrushBar);
        removeGroup(kSlotHealing, kKMFPreviewerToolHealingBrush, kButtonHealingBrush, nullptr);
        drop(mHealingBar);
        removeGroup(kSlotBlemish, kKMFPreviewerToolBlemishBrush2, kButtonRetouch, nullptr);
        drop(mRetouchBar);
        removeGroup(kSlotErase, kKMFPreviewerToolErasko2, kButtonErase, nullptr);
        drop(mEraskoBar);
        removeGroup(kSlotCloneStamp, kKMFPreviewerToolCloneStamp2, kButtonCloneStamp, nullptr);
        drop(mCloneStampBar);
        if (mEmitter && mCropButton) disconnect(mEmitter, nullptr, mCropButton, nullptr);
        // In the resize module's mode the tool's document and stacks were not set here, so they
        // are not cleared here either.
        if (auto* crop = dynamic_cast<SXCropToolCtrlr2*>(mTools[kSlotCrop]); crop && !mCropToolMode) {
            crop->setDocCtrlr(nullptr);
            crop->setStackCtrlr(nullptr);
            crop->setUndoStack(nullptr);
        }
        TessolRetireWidget(mCropButton);
        SXRetireToolOptionsBar(mCropBar);
        mCropBar = nullptr;
        mCropButton = nullptr;
        mButtons[kButtonCrop] = nullptr;
        mTools[kSlotCrop] = nullptr;
        // The crop group is taken down by hand because removeGroup does not cover its undo stack
        // or its mode. The tool is removed after its button and bar are retired and its slot is
        // empty.
        if (mToolManager) mToolManager->RemoveTool(kKMFPreviewerToolCrop2);
        removeGroup(kSlotQuickMask, kKMFPreviewerToolQuickMask2, kButtonQuickMask, nullptr);
        drop(mQuickMaskBar);
        removeGroup(kSlotRefine, kKMFPreviewerToolRefineBrush2, kButtonRefineBrush, nullptr);
        drop(mRefineBar);
        removeGroup(kSlotLineMask, kKMFPreviewerToolLineMask2, kButtonLineMask, nullptr);
        drop(mLineMaskBar);
        removeGroup(kSlotCentering, kKMFPreviewerToolCentering2, kButtonCount, nullptr);
        removeGroup(kSlotEyeDropper, kKMFPreviewerToolEyeDropper2, kButtonCount, nullptr);
        removeGroup(kSlotCompositeDropper, kKMFPreviewerToolCompositeEyeDropper2, kButtonCount, nullptr);
        removeGroup(kSlotMagicDropper, kKMFPreviewerToolMagicDropper2, kButtonCount, nullptr);
        removePanAndZoomGroup();
        // The grid tool stays with the tool manager.
        mTools[kSlotGrid] = nullptr;
        // Allows initialize and createTools to build everything again.
        mToolsCreated = false;
    }
    mLists.clear();
    // qApp is null once the application object is gone, which can be the case when this runs from
    // the destructor at exit.
    if (mEventFilterInstalled && qApp) qApp->removeEventFilter(this);
    mEventFilterInstalled = false;
    mOneShotActive = false;
    // The buttons' clicks reach the palette through it: a click that shuts
    // the palette down is still inside its emission.
    if (mSignalMapper) {
        disconnect(mSignalMapper, nullptr, this, nullptr);
        mSignalMapper->deleteLater();
    }
    mSignalMapper = nullptr;
    // Cleared at the very end, because the steps above still use the module's emitter and host;
    // later calls test these pointers and return early.
    mModuleCtrlr = nullptr;
    mView = nullptr;
    mEmitter = nullptr;
    mHost = nullptr;
}

// Prepares the tools for a newly opened photo. It goes straight to the manager and not through
// selectTool, so no crop is committed here: what the old session held must not be written to the
// new photo.
void PCToolController::activateTools() {
    if (!mToolManager || !mModuleCtrlr) return;
    mToolManager->setViewController(mModuleCtrlr->coreViewController());
    // A photo just opened starts with pan and zoom, and every tool from
    // that photo: nothing a tool held for the photo before (a crop frame,
    // its sizes, its pending step) is carried over to be written into this
    // one when another tool is chosen.
    if (auto* crop = dynamic_cast<SXCropToolCtrlr2*>(mTools[kSlotCrop]); crop && !mCropToolMode)
        crop->clearSession();
    mToolManager->selectTool(kKMFPreviewerToolPanZoom, false);
    // The manager has switched already; this brings the palette's own record and the checked
    // button in line. With pan and zoom current before, there is nothing to correct.
    if (mCurrentTool != kToolPanZoom) {
        mPreviousTool = kToolPanZoom;
        mCurrentTool = kToolPanZoom;
        showPanZoomChosen();
    }
}

void PCToolController::showPanZoomChosen() {
    // The well shows the bar of the button it has checked: checked through
    // the host, pan and zoom's bar replaces the last tool's (a Line Mask bar
    // stayed above the next photos with pan and zoom current).
    if (mZoomButton) mZoomButton->setChecked(true);
    if (mHost) mHost->checkToolButton(kKMFPreviewerToolPanZoom);
}

// Counterpart of activateTools for the photo being left: here the work of the current tool is to
// be kept, so the change goes through selectTool with its commit.
void PCToolController::finishCurrentTool() {
    if (!mToolManager) return;
    // As a click on pan and zoom: the current tool's session ends on the
    // photo it worked on (the crop writes its frame and pushes its step
    // there), and the palette no longer counts that tool as current.
    if (mCurrentTool != kToolPanZoom && valid(mCurrentTool)) {
        selectTool(kToolPanZoom, true);
        showPanZoomChosen();
        return;
    }
    mToolManager->selectTool(kKMFPreviewerToolPanZoom, false);
}

// Leaves no tool chosen, renews the targets and takes the view away last, so that the tool being
// left still has its view while it is switched off. activateTools sets the view again.
void PCToolController::deactivateTools() {
    if (!mToolManager) return;
    mToolManager->selectTool(kKMFPreviewerToolUnknown, false);
    updateToolTargets();
    mToolManager->setViewController(nullptr);
}

// Gives each tool the module's present document, stack and undo stack, or null without a document.
// It must be called again whenever the document or the target layer changes, as the tools keep
// what they are given here.
void PCToolController::updateToolTargets() {
    VXCoreStackDocCtrlr* document = mModuleCtrlr ? mModuleCtrlr->docCtrlr() : nullptr;
    // The stack is passed on only if the document has a target layer; a document without one
    // leaves the tools with a document but no stack to edit.
    VXCoreStackCtrlr* stack =
        document && document->targetLayer() && mModuleCtrlr ? mModuleCtrlr->stackCtrlr() : nullptr;
    if (!document) stack = nullptr;
    for (KMFToolCtrlrBase* tool : mTools) {
        // Pan and zoom and the grid do not edit the document and so get no targets.
        if (!tool || tool == mTools[kSlotPanZoom] || tool == mTools[kSlotGrid]) continue;
        if (tool == mTools[kSlotCrop]) {
            // The resize module attaches its crop tool to its own stacks;
            // elsewhere it crops the document through its crop stack (the
            // target layer's, or for a document of several layers the one
            // that crops them all).
            auto* crop = dynamic_cast<SXCropToolCtrlr2*>(tool);
            if (crop && !mCropToolMode) {
                crop->setDocCtrlr(document);
                // The crop works on the document's crop stack and not on the stack being edited;
                // the latter just decides whether there is a target at all.
                crop->setStackCtrlr(stack ? document->cropStackCtrlr() : nullptr);
                // A crop session is one step on the module's undo stack.
                crop->setUndoStack(mModuleCtrlr ? mModuleCtrlr->undoStack() : nullptr);
            }
            continue;
        }
        // The tests below are separate and not a chain, because one tool can match several: a
        // brush may take its document and stack here and its undo stack further down.
        if (auto* base = dynamic_cast<SXToolCtrlr2*>(tool)) {
            base->setDocCtrlr(document);
            base->setStackCtrlr(stack);
        }
        if (auto* transform = dynamic_cast<SXTransformToolCtrlr2*>(tool))
            transform->setUndoStack(document && mModuleCtrlr ? mModuleCtrlr->undoStack() : nullptr);
        if (auto* text = dynamic_cast<SXTextToolCtrlr2*>(tool))
            text->setUndoStack(document && mModuleCtrlr ? mModuleCtrlr->undoStack() : nullptr);
        if (auto* face = dynamic_cast<SXFaceToolCtrlr2*>(tool))
            face->setUndoStack(document && mModuleCtrlr ? mModuleCtrlr->undoStack() : nullptr);
        if (auto* bug = dynamic_cast<SXMaskBugToolCtrlr2*>(tool))
            bug->setUndoStack(document && mModuleCtrlr ? mModuleCtrlr->undoStack() : nullptr);
        if (auto* line = dynamic_cast<SXLineMaskToolCtrlr*>(tool))
            line->setUndoStack(document && mModuleCtrlr ? mModuleCtrlr->undoStack() : nullptr);
        // A brush stroke is one step on the module's undo stack.
        if (auto* brush = dynamic_cast<SXBrushToolCtrlr2*>(tool))
            brush->setUndoStack(document && mModuleCtrlr ? mModuleCtrlr->undoStack() : nullptr);
    }
}

// ---- Switching ---------------------------------------------------------------------

void PCToolController::onToolSignal(int index) {
    // Listeners hear of the change before and after it. Code that calls selectTool directly, such
    // as finishCurrentTool, sends neither signal.
    emit toolAboutToChangeSignal(index);
    selectTool(index, true);
    emit toolChangedSignal(index);
}

// A quick mask needs a bundle that sits in a group; null and the empty placeholder bundle are
// refused.
bool PCToolController::takesQuickMask(const VXCoreStackBundle* bundle) {
    return bundle && bundle->classID() != QLatin1String(PCModel::kBundleEmpty) &&
           VXCoreStackGroupFromBundle(bundle) != nullptr;
}

// Ends the session of the current tool, records the new index, has the manager switch, and sets
// cursor, host buttons and panes to match. It returns the new tool's code, or the unknown code
// when the index was already current and force was false.
uint32_t PCToolController::selectTool(int32_t index, bool force) {
    // Clone stamp and healing brush (25 and 26) can be chosen while background jobs are still
    // running; for other tools this waits until the jobs are done.
    if (index != 25 && index != 26 && mModuleCtrlr) mModuleCtrlr->waitBackgroundJobs();
    // The edit module's panes target a filter on the stack itself; choosing
    // a tool (the Mask group first) offers the quick mask for it. The
    // resize module enables the button as its panes are chosen.
    if (TessolToolButton* quick = mButtons[kButtonQuickMask];
        quick && !quick->isEnabled() && !mCropToolMode) {
        VXCoreStackCtrlr* stack = mModuleCtrlr ? mModuleCtrlr->stackCtrlr() : nullptr;
        // This can only turn the mask tools on. Turning them off is left to the enable signals,
        // which also move a current mask tool to pan and zoom.
        if (stack && takesQuickMask(stack->targetBundle())) enableMaskTools(true);
    }
    // Read by onToolbarWidgetCanceled: a crop cancelled from within this switch must not enable
    // the panes itself, since that is decided at the end of this method.
    mSwitchingTool = true;
    uint32_t code = kKMFPreviewerToolUnknown;
    bool panesEnabled = true;
    if (index != mCurrentTool || force) {
        auto* crop = dynamic_cast<SXCropToolCtrlr2*>(mTools[kSlotCrop]);
        // The resize module runs its crop sessions itself.
        const bool ownsCropSession = crop && !mCropToolMode;
        // Only a session begun on this photo is written (a tool's frame
        // belongs to the photo it was drawn on).
        if (mCurrentTool == kToolCrop && ownsCropSession && crop->inSession()) crop->commitCrop();
        // Text still being edited is finished before the current index changes, while the text
        // tool is in charge.
        if (mCurrentTool == kToolText && index != kToolText)
            PCToolCall::call(mTools[kSlotText], "endEditing()");
        // Set after the crop and text sessions have ended. The steps below use it to restore the
        // view after a crop and to report changes after painting.
        mPreviousTool = mCurrentTool;
        mCurrentTool = index;
        code = codeForIndex(index);
        const bool cropping = code == kKMFPreviewerToolCrop2;
        if (cropping) {
            if (ownsCropSession) crop->beginCrop(1);
            // Cropping needs a plain single view: the preview is switched on, and soft proof, mask
            // overlay and split display are switched off. Of these, only the preview state is
            // remembered and restored later.
            if (mHost && !mCropToolMode) {
                mPreviewWasOn = mHost->isPreviewEnabled();
                if (!mPreviewWasOn && mView) mView->setPreviewEnabled(true, true);
                if (mHost->isSoftProofEnabled()) mHost->setSoftProofEnabled(false);
                if (mHost->isMaskOverlayVisible()) mHost->setMaskOverlayVisible(false);
                if (mHost->displayMode() != kVXPreviewDisplayModeSingle)
                    mHost->setDisplayMode(kVXPreviewDisplayModeSingle, true);
            }
            panesEnabled = false;
        }
        // The navigator and the zoom slider are locked while cropping; any other choice, such as
        // 18 to 9, unlocks them here.
        if (mHost && !mCropToolMode) {
            if (KMFNavigatorCtrlr* navigator = mHost->navigatorCtrlr()) navigator->setEnabled(!cropping);
            if (QWidget* slider = static_cast<QWidget*>(mHost->smoothZoomSlider()))
                slider->setEnabled(!cropping);
        }
        if (mPreviousTool == kToolCrop && mView && mHost && !mCropToolMode)
            mView->setPreviewEnabled(mPreviewWasOn, true);
        if (mToolManager) {
            // The manager switches after the old session has been written, so the commit still
            // finds its tool in place. An index without a code selects no tool.
            mToolManager->selectTool(code, false);
            if (isPaintingIndex(mPreviousTool) && mModuleCtrlr && mModuleCtrlr->stackCtrlr())
                mModuleCtrlr->stackCtrlr()->stackChanged(false);
            KMFCursorChanger* cursor = mToolManager->CursorChanger();
            KMFToolCtrlrBase* tool = mToolManager->CurrentTool();
            // Three cases: these tools set their own cursor, such as 18; those in the next list
            // get the arrow, such as 30 or 35, the latter because it is above 34; the rest get a
            // blank cursor, such as 3 or 16. This list is tested first.
            const bool ownCursor = index == 2 || index == 4 || index == 9 || index == 10 || index == 20 ||
                                   index == 11 || index == 14 || index == 19 || index == 12 || index == 13 ||
                                   index == 15 || index == 18 || index == 28;
            const bool arrow = (index >= 21 && index <= 24) || index == 27 || (index >= 29 && index <= 33) ||
                               index < 1 || index > 34;
            if (ownCursor) {
                if (tool) tool->UpdateCursor();
            } else if (cursor) {
                if (arrow)
                    cursor->SetArrowCursor();
                else
                    cursor->SetBlankCursor();
            }
        }
        // Another choice of tool ends a one-shot session, and the emitter tells whoever started
        // it. beginOneShotToolSession sets the flag after its own selectTool call, so it does not
        // end the session it is starting.
        if (mOneShotActive) {
            mOneShotActive = false;
            if (mEmitter) emit mEmitter->clearOneShotToolSession();
        }
    }
    // The resize module looks after these host buttons itself. Elsewhere they are switched off
    // while a crop starts and on again with the next tool.
    if (mHost && !mCropToolMode) {
        mHost->setPreviewButtonEnabled(panesEnabled);
        mHost->setSoftProofButtonEnabled(panesEnabled);
        mHost->setDisplayModeButtonEnabled(panesEnabled);
        mHost->setMaskModeButtonEnabled(panesEnabled);
    }
    if (mEmitter) emit mEmitter->enablePanes(panesEnabled);
    mSwitchingTool = false;
    return code;
}

// Lends the palette to a tool for one use, for example a dropper started by a pane, and remembers
// the tool to go back to. A session still running is closed first, so its borrowed tool is not
// saved as the one to restore.
void PCToolController::beginOneShotToolSession(int index) {
    if (mOneShotActive) {
        endOneShotToolSession();
        if (mEmitter) emit mEmitter->clearOneShotToolSession();
    }
    // Must be read before selectTool, which overwrites mCurrentTool.
    mOneShotSavedTool = mCurrentTool;
    selectTool(index, false);
    // Installed on the application, so that clicks and Escape are seen whichever widget they go
    // to. The flag prevents a second installation.
    if (qApp && !mEventFilterInstalled) qApp->installEventFilter(this);
    mEventFilterInstalled = true;
    mOneShotActive = true;
}

void PCToolController::endOneShotToolSession() {
    // The flag is still set during this call, so a real change of tool also sends the emitter's
    // clear signal from selectTool.
    if (mOneShotActive) selectTool(mOneShotSavedTool, false);
    if (qApp && mEventFilterInstalled) qApp->removeEventFilter(this);
    mEventFilterInstalled = false;
    mOneShotActive = false;
}

// Watches the whole application during a one-shot session: a mouse press outside the main widget
// or the Escape key ends it. The events are not swallowed, so the click or key still reaches its
// target.
bool PCToolController::eventFilter(QObject* watched, QEvent* event) {
    if (mOneShotActive && event->type() == QEvent::MouseButtonPress) {
        QWidget* main = mModuleCtrlr ? mModuleCtrlr->mainWidget() : nullptr;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The watched object can be any widget, so its local position would mean nothing here; the
        // global position is mapped into the main widget. A press inside it is left to the tool.
        if (main && !main->rect().contains(main->mapFromGlobal(mouse->globalPos()))) {
            endOneShotToolSession();
            return false;
        }
    } else if (mOneShotActive && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        endOneShotToolSession();
        return false;
    }
    return QObject::eventFilter(watched, event);
}

// Shows the current tool again after onDisableCurrentTool. The cursor is updated last, when the
// tool is enabled and visible.
void PCToolController::onEnableCurrentTool() {
    KMFToolCtrlrBase* tool = mToolManager ? mToolManager->CurrentTool() : nullptr;
    if (!tool) return;
    tool->SetEnabled(true);
    tool->SetVisible(true);
    tool->UpdateCursor();
}

void PCToolController::onDisableCurrentTool() {
    KMFToolCtrlrBase* tool = mToolManager ? mToolManager->CurrentTool() : nullptr;
    if (!tool) return;
    tool->SetEnabled(false);
    tool->SetVisible(false);
    // A disabled tool no longer sets its cursor, so the plain arrow takes its place until
    // onEnableCurrentTool.
    if (mToolManager->CursorChanger()) mToolManager->CursorChanger()->SetArrowCursor();
}

// Applying the crop means leaving it: the emitter signal clicks the zoom button, and selectTool
// commits the open session on the way out. This slot writes nothing itself.
void PCToolController::onToolbarWidgetCommitted() {
    if (mCurrentTool != kToolCrop || !mEmitter) return;
    emit mEmitter->enablePanes(true);
    emit mEmitter->selectPanAndZoomTool();
}

// Resets the crop tool's state without leaving the tool; mCurrentTool stays the crop.
void PCToolController::onToolbarWidgetCanceled() {
    if (mCurrentTool != kToolCrop) return;
    if (KMFToolCtrlrBase* crop = mToolManager ? mToolManager->ToolForName(kKMFPreviewerToolCrop2) : nullptr)
        crop->ResetState();
    if (!mEmitter) return;
    emit mEmitter->validateEditMenu();
    if (!mSwitchingTool) emit mEmitter->enablePanes(true);
}

void PCToolController::onSelectAdjustmentTool() {
    // If a local adjustment tool is already in use, the shortcut leaves it, so a gradient is not
    // replaced by the brush.
    if (!isLocalAdjustmentToolCurrent() && mEmitter) emit mEmitter->selectAdjustmentBrushTool();
}

// ---- Magnification -----------------------------------------------------------------

float PCToolController::currentMagnification() const {
    // Without a manager the answer is 0, which callers must not take for a real magnification.
    return mToolManager ? mToolManager->CurrentMag() : 0.0f;
}

uint32_t PCToolController::zoomStopForMagnification(float mag) const {
    return mToolManager ? mToolManager->ZoomStopForMag(mag) : 0;
}

void PCToolController::setMagnification(float mag) {
    if (VXCoreViewController* view = mModuleCtrlr ? mModuleCtrlr->coreViewController() : nullptr)
        view->zoomToMag(mag, false);
}

// Respects the current tool, unlike setMagnification: a tool that does not support zooming blocks
// the change. The user then hears a beep, except during a crop or when quiet is set. With no tool
// at all zooming is allowed.
void PCToolController::zoomToMagnification(bool quiet, float mag) {
    KMFToolCtrlrBase* tool = mToolManager ? mToolManager->CurrentTool() : nullptr;
    if (!tool || tool->SupportsZoom()) {
        if (VXCoreViewController* view = mModuleCtrlr ? mModuleCtrlr->coreViewController() : nullptr)
            view->zoomToMag(mag, true);
    } else if (mCurrentTool != kToolCrop && !quiet) {
        QApplication::beep();
    }
}

void PCToolController::zoomIn() {
    KMFToolCtrlrBase* tool = mToolManager ? mToolManager->CurrentTool() : nullptr;
    // No tool counts as one that allows zooming; only a tool that refuses it leads to the beep.
    if (tool && !tool->SupportsZoom()) {
        QApplication::beep();
        return;
    }
    if (mPanZoomTool) mPanZoomTool->zoomIn();
}

void PCToolController::zoomOut() {
    KMFToolCtrlrBase* tool = mToolManager ? mToolManager->CurrentTool() : nullptr;
    if (tool && !tool->SupportsZoom()) {
        QApplication::beep();
        return;
    }
    if (mPanZoomTool) mPanZoomTool->zoomOut();
}

void PCToolController::updatePanAndZoomBar() {
    if (mPanAndZoomBar) mPanAndZoomBar->refreshZoom();
}

void PCToolController::onZoomInOutChanged() {
    // The in and out signals carry no value, so the new magnification is read from the module;
    // without a module 0 is sent.
    emit didZoomToMagSignal(mModuleCtrlr ? mModuleCtrlr->currentMagnification() : 0.0f);
}

void PCToolController::onZoomMagChanged(float mag) {
    emit didZoomToMagSignal(mag);
}

void PCToolController::zoomDoubleClicked() {
    if (mPanZoomTool) mPanZoomTool->toggleActualSize();
}

// ---- Brush parameters ----------------------------------------------------------------
// The masking-brush indices share one tool and one bar: a change through any
// of them is kept for all three. Each setter pushes the value into the
// index's tool, its bar (signals blocked) and its settings key.

#define PC_GETTER(type, name, array)                                                                         \
    type PCToolController::name(int32_t index) const {                                                       \
        return valid(index) ? array[index] : type();                                                         \
    }
// Each line makes one read method. An index outside the arrays gives the type's empty value, that
// is 0, false or an empty string, and not the default from initialize.
PC_GETTER(uint32_t, toolBrushMode, mMode)
PC_GETTER(int32_t, toolBrushSize, mSize)
PC_GETTER(int32_t, toolBrushFeather, mFeather)
PC_GETTER(int32_t, toolBrushOpacity, mOpacity)
PC_GETTER(int32_t, toolBrushFlow, mFlow)
PC_GETTER(int32_t, toolBrushAngle, mAngle)
PC_GETTER(bool, toolCustomBrushIsUser, mCustomUser)
PC_GETTER(QString, toolCustomBrushCategory, mCustomCategory)
PC_GETTER(QString, toolCustomBrushName, mCustomName)
PC_GETTER(bool, toolBrushSpacingEnabled, mSpacingEnabled)
PC_GETTER(int32_t, toolBrushSpacing, mSpacing)
PC_GETTER(int32_t, toolBrushSpareA, mSpareA)
PC_GETTER(int32_t, toolBrushSpareB, mSpareB)
PC_GETTER(bool, toolPressureSize, mPressureSize)
PC_GETTER(bool, toolPressureOpacity, mPressureOpacity)
#undef PC_GETTER

namespace {

// With shared set, the value goes to 1, 3 and 34 whatever the index is: a size of 80 set through
// index 3 is also read for 1 and 34. Otherwise only the given index changes. The caller must have
// checked the index.
template <typename Array, typename Value>
void storeShared(Array& array, int32_t index, Value value, bool shared) {
    if (shared) {
        array[1] = array[3] = array[34] = value;
    } else {
        array[index] = value;
    }
}

// The mode a tool can take: the code when the tool lists it, else its first.
uint32_t modeTheToolHas(KMFToolCtrlrBase* tool, uint32_t mode) {
    // A tool that does not list its modes is trusted with the code as it stands, and so is one
    // whose list is empty. Example: asked for a mode missing from a list of two, the first of the
    // two is returned.
    if (!PCToolCall::offers(tool, "brushModes()")) return mode;
    const QVariantList modes = PCToolCall::get<QVariantList>(tool, "brushModes()", {});
    for (const QVariant& entry : modes)
        if (entry.toUInt() == mode) return mode;
    return modes.isEmpty() ? mode : modes.first().toUInt();
}

} // namespace

void PCToolController::setToolBrushMode(int32_t index, uint32_t mode) {
    if (!valid(index)) return;
    // Unlike size or feather, the mode is kept for each index by itself, so the brushes 1, 3 and
    // 34 can differ although they share a tool. onSharedMaskingBrushToolClicked sends the right
    // one again at each click.
    mMode[index] = mode;
    if (isMaskingBrushIndex(index) || index == kToolChisel || index == kToolBlur) {
        KMFToolCtrlrBase* tool = mTools[kSlotMaskBrush];
        PCToolCall::call(tool, "setBrushMode(uint)", uint(modeTheToolHas(tool, mode)));
    }
    toolParametersChanged();
}

void PCToolController::setToolBrushSize(int32_t index, int32_t size) {
    if (!valid(index)) return;
    // There is no upper limit here; the tool applies its own maximum below. The lower limit of 1
    // keeps a brush from vanishing.
    size = std::max(1, size);
    const int slot = toolSlotForIndex(index);
    KMFToolCtrlrBase* tool = slot >= 0 ? mTools[slot] : nullptr;
    const char* key = sizeKey(index);
    if (tool && key) {
        // The tool keeps the smaller of the size and its maximum.
        PCToolCall::call(tool, "setBrushSize(int)", size);
        // Read back, so that the array, the setting and the bar get the size the tool really uses.
        // Asked for more than its maximum, all of them end up with the maximum.
        size = PCToolCall::get<int>(tool, "brushSize()", size);
    }
    storeShared(mSize, index, size, isMaskingBrushIndex(index));
    // Saved after the reading above, so the settings hold the accepted size and not the one asked
    // for.
    if (key) writeSetting(key, size);
    if (isMaskingBrushIndex(index) && mMaskingBrushBar) {
        mMaskingBrushBar->setBrushSizeAndBlockSignals(size);
        // The bar's own signals were blocked for the update, so the change of the brush's look has
        // to be announced by hand.
        emit mMaskingBrushBar->brushStyleChanged();
    }
    if (index == kToolQuickMask && mQuickMaskBar) mQuickMaskBar->setBrushSizeAndBlockSignals(size);
    if (index == kToolRefine && mRefineBar) mRefineBar->setBrushSizeAndBlockSignals(size);
    if (index == kToolChisel && mChiselBar) mChiselBar->updateBrushSizeSlider(size);
    if (index == kToolBlur && mBlurBar) mBlurBar->updateBrushSizeSlider(size);
    for (PCOptionsBarRetouch* bar : {mRetouchBar, mCloneStampBar})
        if (bar) bar->updateToolSizeSlider(size);
    if (mEraskoBar) mEraskoBar->updateToolSizeSlider(size);
    if (mHealingBar) mHealingBar->updateToolSizeSlider(size);
    toolParametersChanged();
}

void PCToolController::setToolBrushFeather(int32_t index, int32_t feather) {
    if (!valid(index)) return;
    // Clamped before it is stored, so the array, the tool, the setting and the bar all see the
    // same number.
    feather = clampPercent(feather);
    storeShared(mFeather, index, feather, isMaskingBrushIndex(index));
    const int slot = toolSlotForIndex(index);
    KMFToolCtrlrBase* tool = slot >= 0 ? mTools[slot] : nullptr;
    // An index without a feather key, such as 17, stops at the stored value: no tool call and no
    // setting.
    if (const char* key = featherKey(index)) {
        // The line mask tool names its methods differently from the brushes, so it needs a call of
        // its own; with the wrong name the value would not reach it.
        if (index == kToolLineMask)
            PCToolCall::call(tool, "setFeather(int)", feather);
        else
            PCToolCall::call(tool, "setBrushFeather(int)", feather);
        writeSetting(key, feather);
    }
    if (isMaskingBrushIndex(index) && mMaskingBrushBar) {
        mMaskingBrushBar->setBrushFeatherAndBlockSignals(feather);
        emit mMaskingBrushBar->brushStyleChanged();
    }
    if (index == kToolLineMask && mLineMaskBar) mLineMaskBar->setFeatherValue(feather);
    if (index == 16 && mRetouchBar) mRetouchBar->updateToolFeatherSlider(feather);
    if (index == 25 && mCloneStampBar) mCloneStampBar->updateToolFeatherSlider(feather);
    if (index == 26 && mHealingBar) mHealingBar->updateFeatherIfCurrent(feather);
    toolParametersChanged();
}

void PCToolController::setToolBrushOpacity(int32_t index, int32_t opacity) {
    if (!valid(index)) return;
    // The opacity shortcuts rely on this: 98 plus a step of 5 gives 103 and is kept as 100.
    opacity = clampPercent(opacity);
    storeShared(mOpacity, index, opacity, isMaskingBrushIndex(index));
    const int slot = toolSlotForIndex(index);
    KMFToolCtrlrBase* tool = slot >= 0 ? mTools[slot] : nullptr;
    // Works as in setToolBrushFeather: without a key the value is merely stored. The brushes take
    // the percentage as a float, still from 0 to 100 and not as a fraction.
    if (const char* key = opacityKey(index)) {
        if (index == kToolLineMask)
            PCToolCall::call(tool, "setOpacity(int)", opacity);
        else
            PCToolCall::call(tool, "setBrushOpacity(float)", float(opacity));
        writeSetting(key, opacity);
    }
    if (isMaskingBrushIndex(index) && mMaskingBrushBar) {
        mMaskingBrushBar->setBrushOpacityAndBlockSignals(opacity);
        emit mMaskingBrushBar->brushStyleChanged();
    }
    if (index == kToolLineMask && mLineMaskBar) mLineMaskBar->setOpacityValue(opacity);
    if (index == 16 && mRetouchBar) mRetouchBar->updateToolOpacitySlider(opacity);
    if (index == 25 && mCloneStampBar) mCloneStampBar->updateToolOpacitySlider(opacity);
    if (index == 26 && mHealingBar) mHealingBar->updateOpacityIfCurrent(opacity);
    toolParametersChanged();
}

void PCToolController::setToolBrushFlow(int32_t index, int32_t flow) {
    if (!valid(index)) return;
    flow = clampPercent(flow);
    storeShared(mFlow, index, flow, isMaskingBrushIndex(index));
    // Flow belongs to the masking brush; for other indices it is stored and announced but reaches
    // no tool, bar or setting.
    if (isMaskingBrushIndex(index)) {
        PCToolCall::call(mTools[kSlotMaskBrush], "setBrushFlow(int)", flow);
        writeSetting("MaskingBrushFlow", flow);
        if (mMaskingBrushBar) mMaskingBrushBar->setBrushFlowAndBlockSignals(flow);
    }
    toolParametersChanged();
}

void PCToolController::setToolBrushAngle(int32_t index, int32_t angle) {
    if (!valid(index)) return;
    // Angles wrap and are not clamped, so 190 is stored, saved and shown as -170.
    angle = foldAngle(angle);
    storeShared(mAngle, index, angle, isMaskingBrushIndex(index));
    if (isMaskingBrushIndex(index)) {
        PCToolCall::call(mTools[kSlotMaskBrush], "setBrushAngle(int)", angle);
        writeSetting("MaskingBrushAngle", angle);
        if (mMaskingBrushBar) mMaskingBrushBar->setBrushAngleAndBlockSignals(angle);
    }
    toolParametersChanged();
}

void PCToolController::setToolCustomBrushIsUser(int32_t index, bool user) {
    if (!valid(index)) return;
    // The three parts of a custom brush, user flag, category and name, are stored for the given
    // index alone and not shared among the masking indices, while the one tool takes the latest
    // values. None of them is saved here.
    mCustomUser[index] = user;
    if (isMaskingBrushIndex(index))
        PCToolCall::call(mTools[kSlotMaskBrush], "setCustomBrushIsUser(bool)", user);
    toolParametersChanged();
}

void PCToolController::setToolCustomBrushCategory(int32_t index, const QString& category) {
    if (!valid(index)) return;
    mCustomCategory[index] = category;
    if (isMaskingBrushIndex(index))
        PCToolCall::call(mTools[kSlotMaskBrush], "setCustomBrushCategory(QString)", category);
    toolParametersChanged();
}

void PCToolController::setToolCustomBrushName(int32_t index, const QString& name) {
    if (!valid(index)) return;
    mCustomName[index] = name;
    if (isMaskingBrushIndex(index))
        PCToolCall::call(mTools[kSlotMaskBrush], "setCustomBrushName(QString)", name);
    toolParametersChanged();
}

void PCToolController::setToolBrushSpacingEnabled(int32_t index, bool on) {
    if (!valid(index)) return;
    // The switch and the distance of the spacing are kept apart, so turning spacing off does not
    // lose the distance.
    storeShared(mSpacingEnabled, index, on, isMaskingBrushIndex(index));
    if (isMaskingBrushIndex(index)) {
        PCToolCall::call(mTools[kSlotMaskBrush], "setBrushSpacingEnabled(bool)", on);
        writeSetting("MaskingBrushSpacingEnabled", on);
        if (mMaskingBrushBar)
            mMaskingBrushBar->setBrushSpacingCheckBoxAndBlockSignals(on ? Qt::Checked : Qt::Unchecked);
    }
    toolParametersChanged();
}

void PCToolController::setToolBrushSpacing(int32_t index, int32_t spacing) {
    if (!valid(index)) return;
    // The distance uses the same range from 0 to 100 as the other percentages, and it is sent to
    // the tool even while spacing is off.
    spacing = clampPercent(spacing);
    storeShared(mSpacing, index, spacing, isMaskingBrushIndex(index));
    if (isMaskingBrushIndex(index)) {
        PCToolCall::call(mTools[kSlotMaskBrush], "setBrushSpacing(int)", spacing);
        writeSetting("MaskingBrushSpacing", spacing);
        if (mMaskingBrushBar) mMaskingBrushBar->setBrushSpacingAndBlockSignals(spacing);
    }
    toolParametersChanged();
}

void PCToolController::setToolPressureSize(int32_t index, bool on) {
    if (!valid(index)) return;
    // Stored for this index alone. For the masking brush the switch is saved in SXSettings, for
    // other tools with a key in the module's settings, and for the rest it is not saved.
    mPressureSize[index] = on;
    const int slot = toolSlotForIndex(index);
    KMFToolCtrlrBase* tool = slot >= 0 ? mTools[slot] : nullptr;
    if (isMaskingBrushIndex(index)) {
        PCToolCall::call(tool, "setPressureControlsSize(bool)", on);
        if (SXSettings* settings = SXSettings::sharedInstance()) settings->setPressureControlsBrushSize(on);
        if (mMaskingBrushBar)
            mMaskingBrushBar->setBrushSizeWacomStateAndBlockSignals(on ? Qt::Checked : Qt::Unchecked);
    } else if (const char* key = pressureSizeKey(index)) {
        PCToolCall::call(tool, "setPressureControlsSize(bool)", on);
        writeSetting(key, on);
    }
    toolParametersChanged();
}

void PCToolController::setToolPressureOpacity(int32_t index, bool on) {
    if (!valid(index)) return;
    // Only the masking brush has this switch in its tool and bar; for other indices the value is
    // stored and nothing else happens.
    mPressureOpacity[index] = on;
    if (isMaskingBrushIndex(index)) {
        PCToolCall::call(mTools[kSlotMaskBrush], "setPressureControlsOpacity(bool)", on);
        if (SXSettings* settings = SXSettings::sharedInstance()) settings->setPressureControlsOpacity(on);
        if (mMaskingBrushBar)
            mMaskingBrushBar->setBrushOpacityWacomStateAndBlockSignals(on ? Qt::Checked : Qt::Unchecked);
    }
    toolParametersChanged();
}

void PCToolController::incrementBrushSize() {
    // The step depends on the present size and comes from the slider's own rule, so keys, wheel
    // and slider move through the same sizes. The setter then applies the limits and informs the
    // tool.
    setToolBrushSize(mCurrentTool, nextBrushSizeIncremented(toolBrushSize(mCurrentTool)));
}

void PCToolController::decrementBrushSize() {
    setToolBrushSize(mCurrentTool, nextBrushSizeDecremented(toolBrushSize(mCurrentTool)));
}

void PCToolController::incrementBrushFeather() {
    // Fixed steps of 5; the setter clamps, so 98 goes to 100, and in the other direction 3 goes to
    // 0.
    setToolBrushFeather(mCurrentTool, toolBrushFeather(mCurrentTool) + 5);
}

void PCToolController::decrementBrushFeather() {
    setToolBrushFeather(mCurrentTool, toolBrushFeather(mCurrentTool) - 5);
}

void PCToolController::incrementBrushOpacity() {
    setToolBrushOpacity(mCurrentTool, toolBrushOpacity(mCurrentTool) + 5);
}

void PCToolController::decrementBrushOpacity() {
    setToolBrushOpacity(mCurrentTool, toolBrushOpacity(mCurrentTool) - 5);
}

void PCToolController::incrementBrushAngle() {
    // Stopped at 180 before the setter sees it: 178 + 5 = 183 would be folded to -177, and the
    // brush would jump to the other end of the range.
    setToolBrushAngle(mCurrentTool, std::min(180, toolBrushAngle(mCurrentTool) + 5));
}

void PCToolController::decrementBrushAngle() {
    // The same stop at the lower end: -178 - 5 = -183 is held at -180 and does not turn into 177.
    setToolBrushAngle(mCurrentTool, std::max(-180, toolBrushAngle(mCurrentTool) - 5));
}

// The masking brush switches between painting in and out through the setter, so its array follows.
// The other tools are asked for their present mode and told the next one directly, which leaves
// mMode alone.
void PCToolController::toggleBrushModeSlot() {
    const int32_t index = mCurrentTool;
    if (isMaskingBrushIndex(index)) {
        setToolBrushMode(index, toolBrushMode(index) == kModePaintIn ? kModePaintOut : kModePaintIn);
        return;
    }
    const int slot = toolSlotForIndex(index);
    KMFToolCtrlrBase* tool = slot >= 0 ? mTools[slot] : nullptr;
    const uint mode = PCToolCall::get<uint>(tool, "brushMode()", kModePaintOut);
    // These three have two modes. Any mode that is not painting in, erasing included, leads to
    // painting in.
    if (index == kToolQuickMask || index == kToolChisel || index == kToolLineMask) {
        PCToolCall::call(tool, "setBrushMode(uint)",
                         uint(mode == kModePaintIn ? kModePaintOut : kModePaintIn));
    } else if (index == kToolRefine || index == kToolBlur) {
        // A cycle of three: paint out, paint in, erase, and back to paint out.
        const uint next = mode == kModePaintOut  ? kModePaintIn
                          : mode == kModePaintIn ? kModeErase
                                                 : kModePaintOut;
        PCToolCall::call(tool, "setBrushMode(uint)", next);
    } else {
        // Tools without a brush mode leave here, before the emitter reports a change that did not
        // happen.
        return;
    }
    if (mEmitter) emit mEmitter->brushModeChanged();
}

// ---- Smart brush, erase mode and the palette's slots ------------------------------------

bool PCToolController::isSmartBrushEnabled() const {
    // The smart brush belongs to the masking brush, so with any other tool current it reads as
    // off, and its two values read as 0.
    if (!isMaskingBrushIndex(mCurrentTool)) return false;
    // The tool's own state is the true one; the member is a fallback for when the tool is missing
    // or does not answer.
    return PCToolCall::get<bool>(mTools[kSlotMaskBrush], "smartBrushEnabled()", mSmartEnabled);
}

int32_t PCToolController::smartBrushTransition() const {
    if (!isMaskingBrushIndex(mCurrentTool)) return 0;
    return PCToolCall::get<int>(mTools[kSlotMaskBrush], "smartBrushTransition()", mSmartTransition);
}

int32_t PCToolController::smartBrushThreshold() const {
    if (!isMaskingBrushIndex(mCurrentTool)) return 0;
    return PCToolCall::get<int>(mTools[kSlotMaskBrush], "smartBrushThreshold()", mSmartThreshold);
}

void PCToolController::setSmartBrushEnabled(bool on) {
    if (isMaskingBrushIndex(mCurrentTool)) {
        // Kept for the running session only: the switch is not written to the settings, whereas
        // transition and threshold are.
        mSmartEnabled = on;
        PCToolCall::call(mTools[kSlotMaskBrush], "setSmartBrushEnabled(bool)", on);
        if (mMaskingBrushBar)
            mMaskingBrushBar->setBruskoStateAndBlockSignals(on ? Qt::Checked : Qt::Unchecked);
    }
}

void PCToolController::setSmartBrushTransition(int32_t value) {
    if (!isMaskingBrushIndex(mCurrentTool)) return;
    mSmartTransition = value;
    PCToolCall::call(mTools[kSlotMaskBrush], "setSmartBrushTransition(int)", value);
    if (mMaskingBrushBar) mMaskingBrushBar->setBruskoTransitionAndBlockSignals(value);
    // The values are saved as given, without a range check here.
    writeSetting("SmartBrushTransition", value);
}

void PCToolController::setSmartBrushThreshold(int32_t value) {
    if (!isMaskingBrushIndex(mCurrentTool)) return;
    mSmartThreshold = value;
    PCToolCall::call(mTools[kSlotMaskBrush], "setSmartBrushThreshold(int)", value);
    if (mMaskingBrushBar) mMaskingBrushBar->setBruskoThresholdAndBlockSignals(value);
    writeSetting("SmartBrushThreshold", value);
}

// Erasing for as long as the mode is held on. It covers the Masking Brush's own index and not the
// adjustment brush that shares its tool; the parameter signal is sent in any case.
void PCToolController::setEraseModeEnabled(bool on) {
    if (mCurrentTool == kToolMaskingBrush) {
        KMFToolCtrlrBase* tool = mTools[kSlotMaskBrush];
        if (on) {
            // Saved from the tool and not from the array, so that turning the mode off restores
            // what was really in use. mMode is not touched, as this change is temporary.
            mSavedBrushMode = PCToolCall::get<uint>(tool, "brushMode()", mMode[kToolMaskingBrush]);
            PCToolCall::call(tool, "setBrushMode(uint)", uint(kModeErase));
        } else {
            // Each call with false should follow one with true, because it puts back whatever mode
            // was saved last.
            PCToolCall::call(tool, "setBrushMode(uint)", uint(mSavedBrushMode));
        }
    }
    toolParametersChanged();
}

int32_t PCToolController::resetCrop() {
    if (mCurrentTool == kToolCrop) {
        // Asks the crop tool to reset by its signal and then redraws the view. The session stays
        // open and the crop stays the current tool.
        if (auto* crop = dynamic_cast<SXCropToolCtrlr2*>(mTools[kSlotCrop])) emit crop->resetCropSignal();
        if (VXCoreViewController* view = mModuleCtrlr ? mModuleCtrlr->coreViewController() : nullptr)
            view->setNeedsDisplay(false);
    }
    // The answer is the current tool's index, whether or not a reset took place.
    return mCurrentTool;
}

void PCToolController::selectRefineTool() {
    // These four requests go to the emitter and come back as clicks on the buttons, so the signals
    // around a tool change are sent as well; a direct selectTool would leave them out.
    if (mEmitter) emit mEmitter->selectRefineTool();
}
void PCToolController::selectPanAndZoomTool() {
    if (mEmitter) emit mEmitter->selectPanAndZoomTool();
}
void PCToolController::selectCropTool() {
    if (mEmitter) emit mEmitter->selectCropTool();
}
void PCToolController::selectTextTool() {
    if (mEmitter) emit mEmitter->selectTextTool();
}

void PCToolController::selectRetouchTool() {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings || !mEmitter) return;
    // The settings remember which retouch tool was used last in the nested group. A code that is
    // none of the four below selects nothing and leaves the current tool.
    const uint32_t code = settings->currentNestedTool(QStringLiteral("Retouch"));
    if (code == KMFToolCode("P2bl"))
        emit mEmitter->selectBlemishTool();
    else if (code == KMFToolCode("P2cs"))
        emit mEmitter->selectCloneStampTool();
    else if (code == KMFToolCode("P2he"))
        emit mEmitter->selectHealingBrushTool();
    else if (code == KMFToolCode("P2pe"))
        emit mEmitter->selectEraseTool();
}

void PCToolController::selectPanZoomIfCurrent(int32_t index) {
    if (mCurrentTool != index) return;
    // The first call ends the tool's session at once, even without a zoom button; the click then
    // checks the button and sends the change signals. Choosing pan and zoom a second time is
    // harmless here because the tool is already current.
    selectTool(kToolPanZoom, true);
    if (mZoomButton) mZoomButton->click();
}

namespace {
void enableButton(TessolToolButton* button, bool on) {
    if (button) button->setEnabled(on);
}
} // namespace

// Changes what the mask tools work on without a mask tool being active in between. retarget does
// the actual change and may be empty; it is called exactly once if given, whatever tool is
// current.
void PCToolController::retargetMaskTool(bool newTargetTakesMask, const std::function<void()>& retarget) {
    const int32_t index = mCurrentTool;
    // The mask and refine tools that edit the targeted filter's mask. The adjustment brush and the
    // adjustable gradient of the Local group are not among them.
    const bool maskTool = index == kToolMaskingBrush || index == kToolMaskBug || index == kToolQuickMask ||
                          index == kToolRefine || index == kToolChisel || index == kToolBlur ||
                          index == kToolLineMask;
    if (!maskTool || !mToolManager || !mToolManager->CurrentTool()) {
        if (retarget) retarget();
        return;
    }
    const KMFPreviewerToolName code = codeForIndex(index);
    // Calls the manager alone: mCurrentTool keeps its index, so the palette still shows the tool
    // and it can come back below with the same code.
    mToolManager->selectTool(kKMFPreviewerToolUnknown, false);
    if (retarget) retarget();
    // Must follow retarget, because it reads the module's new document and stack; before it, the
    // tools would be given the old target again.
    updateToolTargets();
    // Without a mask to edit the tool stays out; the target's enable
    // signals then hand over to pan and zoom.
    if (newTargetTakesMask) mToolManager->selectTool(code, false);
}

void PCToolController::enableMaskButton(TessolToolButton* button, bool on) {
    if (!button) return;
    // Why the tool is off, for the group's tip (set first: the group reads
    // it as the button turns off).
    button->setStatusTip(on || mCropToolMode ? QString()
                                             : tr("nothing to mask. Choose a filter's mask first with the "
                                                  "mask button in its pane's header."));
    // The tip stays empty when the button is on or in the resize module, where the advice about a
    // filter pane's button does not apply.
    button->setEnabled(on);
}

// Turns the seven tools of the Mask and Refine groups on or off together. When turned off, the
// slot of the current tool leads to pan and zoom; the others then find that their index is not
// current and change just their button.
void PCToolController::enableMaskTools(bool on) {
    onEnableMaskBrushTool(on);
    onEnableChiselBrushTool(on);
    onEnableBlurBrushTool(on);
    onEnableMaskBugTool(on);
    onEnableRefineBrushTool(on);
    onEnableQuickMaskTool(on);
    onEnableLineMaskTool(on);
}

void PCToolController::onEnableMaskBrushTool(bool on) {
    enableMaskButton(mButtons[kButtonMaskingBrush], on);
    // The index must match the button above it. A tool whose button goes off may not stay current,
    // or it would go on editing without a target.
    if (!on) selectPanZoomIfCurrent(3);
}
void PCToolController::onEnableMaskBugTool(bool on) {
    enableMaskButton(mButtons[kButtonMaskBug], on);
    // Tests for the mask bug's own index 4; index 2, the adjustable gradient with the same tool,
    // is left running.
    if (!on) selectPanZoomIfCurrent(4);
}
void PCToolController::onEnableQuickMaskTool(bool on) {
    enableMaskButton(mButtons[kButtonQuickMask], on);
    if (!on) selectPanZoomIfCurrent(5);
}
void PCToolController::onEnableRefineBrushTool(bool on) {
    enableMaskButton(mButtons[kButtonRefineBrush], on);
    // The refine brush can be current without a click, after the quick mask hands over, so it too
    // needs this way out when its target goes.
    if (!on) selectPanZoomIfCurrent(6);
}
void PCToolController::onEnableLineMaskTool(bool on) {
    enableMaskButton(mButtons[kButtonLineMask], on);
    if (!on) selectPanZoomIfCurrent(15);
}
void PCToolController::onEnableChiselBrushTool(bool on) {
    enableMaskButton(mButtons[kButtonChiselBrush], on);
    if (!on) selectPanZoomIfCurrent(7);
}
void PCToolController::onEnableBlurBrushTool(bool on) {
    enableMaskButton(mButtons[kButtonBlurBrush], on);
    if (!on) selectPanZoomIfCurrent(8);
}
void PCToolController::onEnableTextTool(bool on) {
    // Uses the plain helper, since the advice about choosing a filter's mask does not concern the
    // text tool.
    enableButton(mButtons[kButtonText], on);
    if (!on) selectPanZoomIfCurrent(36);
}
void PCToolController::onEnableAdjustmentBrushTool(bool) {
    // The argument is ignored on purpose of the call: this button is turned on with either value,
    // as is the adjustable gradient's below.
    enableButton(mButtons[kButtonAdjustmentBrush], true);
}
void PCToolController::onEnableAdjustableGradientTool(bool) {
    enableButton(mButtons[kButtonAdjustableGradient], true);
}

void PCToolController::onSharedMaskingBrushToolClicked() {
    // Works only as a slot, since the button that was clicked decides the case; a direct call has
    // no sender and does nothing.
    QObject* from = sender();
    if (!from) return;
    if (from == mButtons[kButtonAdjustmentBrush]) {
        // Sets the stored mode again. This looks idle but is needed: the tool is shared and may
        // still hold the mode of index 3 or 34.
        setToolBrushMode(1, toolBrushMode(1));
        if (mView) mView->selectLocalAdjustmentsTab();
    } else if (from == mButtons[kButtonMaskingBrush]) {
        setToolBrushMode(3, toolBrushMode(3));
    } else if (from == mButtons[kButtonPortrait]) {
        setToolBrushMode(34, toolBrushMode(34));
        if (mView) mView->selectPortraitTab();
    }
}

void PCToolController::onSharedMaskingBugToolClicked() {
    // The mask bug button shares the tool but not this step; only the gradient of the Local group
    // opens the local adjustments tab.
    if (sender() && sender() == mButtons[kButtonAdjustableGradient] && mView)
        mView->selectLocalAdjustmentsTab();
}

void PCToolController::blurToolDoubleClicked() {
    // A double-click treats the whole mask where a stroke would treat a part of it. A missing tool
    // leaves the slot null, which is handed to the call helper as it is.
    PCToolCall::call(mTools[kSlotBlur], "applyToEntireMask()");
}
void PCToolController::chiselToolDoubleClicked() {
    PCToolCall::call(mTools[kSlotChisel], "applyToEntireMask()");
}
void PCToolController::beginRetouchTool() {
    // Sets the module's state flag for the length of a retouch; endRetouchTool must follow to
    // clear it.
    if (mModuleCtrlr) mModuleCtrlr->setStateValue(true);
}
void PCToolController::endRetouchTool() {
    if (mModuleCtrlr) mModuleCtrlr->setStateValue(false);
}
void PCToolController::textToolEnded() {
    // A click and not a direct call, so the zoom button is shown as checked and the change signals
    // are sent.
    if (mZoomButton) mZoomButton->click();
}
void PCToolController::maskBugResetMaskSlot() {
    if (mEmitter) emit mEmitter->resetAllMasks();
}

void PCToolController::magicDropperOutOfRangeSlot() {
    // Without a view the message still appears, just with no parent window.
    QWidget* parent = mView ? mView->widget() : nullptr;
    TessolMessageBox::question(
        parent, QString(),
        tr("You have clicked on a color with low saturation in the original photo. Try "
           "clicking on a more vivid area."),
        QMessageBox::Ok);
}

#include "moc_pctoolcontroller.cpp"
