#include "pctoolcontroller.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalMapper>
#include <QWidget>

#include <algorithm>

#include "SXCropToolCtrlr2.h"
#include "SXPanZoomToolCtrlr.h"
#include "SXToolManager.h"
#include "ivxmoduleview.h"
#include "pcemitter.h"
#include "pcpanandzoomoptionsbar.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// The brush-size steps of the size shortcuts (pixels).
constexpr int32_t kBrushSizeSteps[] = {1,  2,  3,  4,   5,   6,   8,   10,  12,  15,  20,  25,  30,  40,
                                       50, 60, 75, 100, 125, 150, 200, 250, 300, 400, 500, 750, 1000};

int32_t nextBrushSizeIncremented(int32_t size) {
    for (int32_t step : kBrushSizeSteps)
        if (step > size) return step;
    return kBrushSizeSteps[std::size(kBrushSizeSteps) - 1];
}

int32_t nextBrushSizeDecremented(int32_t size) {
    int32_t next = kBrushSizeSteps[0];
    for (int32_t step : kBrushSizeSteps)
        if (step < size) next = step;
    return next;
}

int32_t clampPercent(int32_t value) {
    return std::clamp(value, 0, 100);
}

} // namespace

PCToolController::PCToolController() : QObject(nullptr) {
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
    shutdown(true);
    if (mToolManager) mToolManager->Release();
}

uint32_t PCToolController::codeForIndex(int32_t index) const {
    auto found = mIndexToCode.find(index);
    return found == mIndexToCode.end() ? kKMFPreviewerToolUnknown : found->second;
}

bool PCToolController::isPaintingIndex(int32_t index) {
    static const int32_t painting[] = {1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 21, 22, 23, 24, 25, 26, 34};
    return std::find(std::begin(painting), std::end(painting), index) != std::end(painting);
}

bool PCToolController::isCommitCancelTool(int32_t index) const {
    return index == 18 || index == 29 || index == 35 || index == 36;
}

// ---- Set-up -------------------------------------------------------------------------

void PCToolController::initialize(IVXModuleCtrlr* moduleCtrlr) {
    if (mToolsCreated) return;
    if (!moduleCtrlr) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    mModuleCtrlr = moduleCtrlr;
    mView = qobject_cast<IVXModuleView*>(moduleCtrlr->view());
    mEmitter = qobject_cast<PCEmitter*>(moduleCtrlr->emitter());
    mHost = moduleCtrlr->host();
    if (mToolManager) mToolManager->Release();
    mToolManager = new SXToolManager;
    mToolManager->setHost(mHost);
    mToolManager->setViewController(moduleCtrlr->coreViewController());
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
    if (moduleCtrlr->state() != 0) createTools();
    if (VXCoreViewController* view = moduleCtrlr->coreViewController()) {
        connect(view, &VXCoreViewController::enableCurrentToolSignal, this,
                &PCToolController::onEnableCurrentTool, Qt::UniqueConnection);
        connect(view, &VXCoreViewController::disableCurrentToolSignal, this,
                &PCToolController::onDisableCurrentTool, Qt::UniqueConnection);
    }
}

void PCToolController::skipGroup(KMFPreviewerToolName code, bool required) {
    // The tool's class comes with its own issue; until then its group is
    // left out and its list pairs stay empty.
    VXLogWithParams(kVXLogInfo, "PCToolController", required ? kVXErrNoMemory : 0,
                    "createTools() the %s tool is not available in this build; its group is skipped",
                    KMFToolManager::toolNameToString(code).toLatin1().constData());
}

void PCToolController::createTools() {
    if (mToolsCreated || !mToolManager) return;
    if (!mSignalMapper) mSignalMapper = new QSignalMapper(this);
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // The magic dropper, the droppers and the centering tool come with the
    // edit module's panes.
    skipGroup(kKMFPreviewerToolMagicDropper2, true);
    if (!mToolManager->ToolForName(kKMFPreviewerToolEyeDropper2))
        skipGroup(kKMFPreviewerToolEyeDropper2, true);
    if (!mToolManager->ToolForName(kKMFPreviewerToolCompositeEyeDropper2))
        skipGroup(kKMFPreviewerToolCompositeEyeDropper2, true);
    createPanAndZoomGroup();
    if (!mToolManager->ToolForName(kKMFPreviewerToolCentering2))
        skipGroup(kKMFPreviewerToolCentering2, false);
    if (config && config->hasCropTool()) createCropGroup();
    if (!mToolManager->ToolForName(kKMFPreviewerToolGrid)) skipGroup(kKMFPreviewerToolGrid, true);
    if (!mToolManager->ToolForName(kKMFPreviewerToolLevel2)) skipGroup(kKMFPreviewerToolLevel2, false);
    if (!mToolManager->ToolForName(kKMFPreviewerToolKeystone2)) skipGroup(kKMFPreviewerToolKeystone2, false);
    if (!mToolManager->ToolForName(kKMFPreviewerToolTransform2))
        skipGroup(kKMFPreviewerToolTransform2, false);
    if (!mToolManager->ToolForName(kKMFPreviewerToolQuickMask2)) skipGroup(kKMFPreviewerToolQuickMask2, true);
    if (!mToolManager->ToolForName(kKMFPreviewerToolLineMask2)) skipGroup(kKMFPreviewerToolLineMask2, false);
    if (mEmitter) {
        connect(mEmitter, &PCEmitter::brushSizeLarger, this, &PCToolController::incrementBrushSize);
        connect(mEmitter, &PCEmitter::brushSizeSmaller, this, &PCToolController::decrementBrushSize);
        connect(mEmitter, &PCEmitter::brushFeatherSofter, this, &PCToolController::incrementBrushFeather);
        connect(mEmitter, &PCEmitter::brushFeatherHarder, this, &PCToolController::decrementBrushFeather);
        connect(mEmitter, &PCEmitter::brushOpacityHarder, this, &PCToolController::incrementBrushOpacity);
        connect(mEmitter, &PCEmitter::brushOpacitySofter, this, &PCToolController::decrementBrushOpacity);
        connect(mEmitter, &PCEmitter::brushAngleIncrement, this, &PCToolController::incrementBrushAngle);
        connect(mEmitter, &PCEmitter::brushAngleDecrement, this, &PCToolController::decrementBrushAngle);
        connect(mEmitter, &PCEmitter::brushOpacity10, this, &PCToolController::brushOpacity10Slot);
        connect(mEmitter, &PCEmitter::brushOpacity20, this, &PCToolController::brushOpacity20Slot);
        connect(mEmitter, &PCEmitter::brushOpacity30, this, &PCToolController::brushOpacity30Slot);
        connect(mEmitter, &PCEmitter::brushOpacity40, this, &PCToolController::brushOpacity40Slot);
        connect(mEmitter, &PCEmitter::brushOpacity50, this, &PCToolController::brushOpacity50Slot);
        connect(mEmitter, &PCEmitter::brushOpacity60, this, &PCToolController::brushOpacity60Slot);
        connect(mEmitter, &PCEmitter::brushOpacity70, this, &PCToolController::brushOpacity70Slot);
        connect(mEmitter, &PCEmitter::brushOpacity80, this, &PCToolController::brushOpacity80Slot);
        connect(mEmitter, &PCEmitter::brushOpacity90, this, &PCToolController::brushOpacity90Slot);
        connect(mEmitter, &PCEmitter::brushOpacity100, this, &PCToolController::brushOpacity100Slot);
        connect(mEmitter, &PCEmitter::toggleBrushMode, this, &PCToolController::toggleBrushModeSlot);
        connect(mEmitter, &PCEmitter::selectAdjustmentTool, this, &PCToolController::onSelectAdjustmentTool);
    }
    buildLists();
    connect(mSignalMapper, &QSignalMapper::mappedInt, this, &PCToolController::onToolSignal);
    mToolsCreated = true;
}

void PCToolController::createPanAndZoomGroup() {
    mPanZoomTool = qobject_cast<SXPanZoomToolCtrlr*>(mToolManager->ToolForName(kKMFPreviewerToolPanZoom));
    // Without the tool the group still has its bar and button.
    mZoomButton = new TessolToolButton;
    mZoomButton->setObjectName(QStringLiteral("mZoomToolButton"));
    mZoomButton->setCheckable(true);
    mPanAndZoomBar = new PCPanAndZoomOptionsBar(mModuleCtrlr);
    mPanAndZoomBar->setupZoomSliderValues();
    connect(mZoomButton, &QAbstractButton::clicked, mSignalMapper, qOverload<>(&QSignalMapper::map));
    mSignalMapper->setMapping(mZoomButton, kToolPanZoom);
    if (mEmitter) connect(mEmitter, &PCEmitter::selectPanAndZoomTool, mZoomButton, &QAbstractButton::click);
    if (!mPanZoomTool) return;
    mPanZoomTool->setOptionsBar(mPanAndZoomBar);
    mPanAndZoomBar->setToolCtrlr(mPanZoomTool);
    connect(mPanZoomTool, &SXPanZoomToolCtrlr::didZoomInSignal, this, &PCToolController::onZoomInOutChanged);
    connect(mPanZoomTool, &SXPanZoomToolCtrlr::didZoomOutSignal, this, &PCToolController::onZoomInOutChanged);
    connect(mPanZoomTool, &SXPanZoomToolCtrlr::didZoomToMagSignal, this, &PCToolController::onZoomMagChanged);
}

void PCToolController::createCropGroup() {
    if (!mToolManager->ToolForName(kKMFPreviewerToolCrop2)) {
        skipGroup(kKMFPreviewerToolCrop2, false);
        return;
    }
    mCropButton = new TessolToolButton;
    mCropButton->setObjectName(QStringLiteral("mCropToolButton"));
    connect(mCropButton, &QAbstractButton::clicked, mSignalMapper, qOverload<>(&QSignalMapper::map));
    mSignalMapper->setMapping(mCropButton, kToolCrop);
    if (mEmitter) connect(mEmitter, &PCEmitter::selectCropTool, mCropButton, &QAbstractButton::click);
    if (auto* crop = dynamic_cast<SXCropToolCtrlr2*>(mToolManager->ToolForName(kKMFPreviewerToolCrop2))) {
        crop->setCropToolMode(mCropToolMode);
        // The palette's bars are tool option bars: the crop tool's own bar
        // lives inside one (and goes with it).
        mCropBar = new PCToolOptionsBar(mModuleCtrlr, kToolCrop);
        mCropBar->setObjectName(QStringLiteral("mCropOptionsBar"));
        mCropBar->setToolCtrlr(crop);
        auto* row = new QHBoxLayout(mCropBar);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(crop->optionsBar());
        crop->connectApplyCrop(this, SLOT(onToolbarWidgetCommitted()));
        crop->connectResetCrop(this, SLOT(onToolbarWidgetCanceled()));
    }
}

void PCToolController::buildLists() {
    mLists.clear();
    mLists[QStringLiteral("Local")] = {{nullptr, nullptr}, {nullptr, nullptr}};
    mLists[QStringLiteral("Mask")] = {
        {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
    mLists[QStringLiteral("Refine")] = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
    mLists[QStringLiteral("Retouch")] = {{nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
    mLists[QStringLiteral("Crop")] = {{mCropButton, mCropBar}};
    mLists[QStringLiteral("View")] = {{mZoomButton, mPanAndZoomBar}};
    mLists[QStringLiteral("Faces")] = {{nullptr, nullptr}};
    mLists[QStringLiteral("Transform")] = {{nullptr, nullptr}};
    mLists[QStringLiteral("Text")] = {{nullptr, nullptr}};
}

void PCToolController::removePanAndZoomGroup() {
    if (mEmitter && mZoomButton) disconnect(mEmitter, nullptr, mZoomButton, nullptr);
    if (mPanZoomTool) {
        disconnect(mPanZoomTool, nullptr, this, nullptr);
        mPanZoomTool->setOptionsBar(nullptr);
        mPanZoomTool->setModuleCtrlr(nullptr);
    }
    delete mPanAndZoomBar;
    mPanAndZoomBar = nullptr;
    delete mZoomButton;
    mZoomButton = nullptr;
    mPanZoomTool = nullptr; // the tool manager keeps the pan-zoom tool
}

void PCToolController::shutdown(bool teardown) {
    if (teardown && mToolsCreated) {
        if (mEmitter) disconnect(mEmitter, nullptr, this, nullptr);
        if (mEmitter && mCropButton) disconnect(mEmitter, nullptr, mCropButton, nullptr);
        delete mCropButton;
        delete mCropBar;
        mCropBar = nullptr;
        mCropButton = nullptr;
        if (mToolManager) mToolManager->RemoveTool(kKMFPreviewerToolCrop2);
        removePanAndZoomGroup();
        mLists.clear();
        mToolsCreated = false;
    }
    if (mEventFilterInstalled && qApp) qApp->removeEventFilter(this);
    mEventFilterInstalled = false;
    mOneShotActive = false;
    delete mSignalMapper;
    mSignalMapper = nullptr;
    mModuleCtrlr = nullptr;
    mView = nullptr;
    mEmitter = nullptr;
    mHost = nullptr;
}

void PCToolController::activateTools() {
    if (!mToolManager || !mModuleCtrlr) return;
    mToolManager->setViewController(mModuleCtrlr->coreViewController());
    mToolManager->selectTool(kKMFPreviewerToolPanZoom, false);
}

void PCToolController::deactivateTools() {
    if (!mToolManager) return;
    mToolManager->selectTool(kKMFPreviewerToolUnknown, false);
    mToolManager->setViewController(nullptr);
}

// ---- Switching ---------------------------------------------------------------------

void PCToolController::onToolSignal(int index) {
    emit toolAboutToChangeSignal(index);
    selectTool(index, true);
    emit toolChangedSignal(index);
}

uint32_t PCToolController::selectTool(int32_t index, bool force) {
    if (index != 25 && index != 26 && mModuleCtrlr) mModuleCtrlr->waitBackgroundJobs();
    mSwitchingTool = true;
    uint32_t code = kKMFPreviewerToolUnknown;
    bool panesEnabled = true;
    if (index != mCurrentTool || force) {
        mPreviousTool = mCurrentTool;
        mCurrentTool = index;
        code = codeForIndex(index);
        if (code == kKMFPreviewerToolCrop2) panesEnabled = false;
        if (mToolManager) {
            mToolManager->selectTool(code, false);
            if (isPaintingIndex(mPreviousTool) && mModuleCtrlr && mModuleCtrlr->stackCtrlr())
                mModuleCtrlr->stackCtrlr()->stackChanged(false);
            KMFCursorChanger* cursor = mToolManager->CursorChanger();
            KMFToolCtrlrBase* tool = mToolManager->CurrentTool();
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
        if (mOneShotActive) {
            mOneShotActive = false;
            if (mEmitter) emit mEmitter->clearOneShotToolSession();
        }
    }
    if (mEmitter) emit mEmitter->enablePanes(panesEnabled);
    mSwitchingTool = false;
    return code;
}

void PCToolController::beginOneShotToolSession(int index) {
    if (mOneShotActive) {
        endOneShotToolSession();
        if (mEmitter) emit mEmitter->clearOneShotToolSession();
    }
    mOneShotSavedTool = mCurrentTool;
    selectTool(index, false);
    if (qApp && !mEventFilterInstalled) qApp->installEventFilter(this);
    mEventFilterInstalled = true;
    mOneShotActive = true;
}

void PCToolController::endOneShotToolSession() {
    if (mOneShotActive) selectTool(mOneShotSavedTool, false);
    if (qApp && mEventFilterInstalled) qApp->removeEventFilter(this);
    mEventFilterInstalled = false;
    mOneShotActive = false;
}

bool PCToolController::eventFilter(QObject* watched, QEvent* event) {
    if (mOneShotActive && event->type() == QEvent::MouseButtonPress) {
        QWidget* main = mModuleCtrlr ? mModuleCtrlr->mainWidget() : nullptr;
        const auto* mouse = static_cast<QMouseEvent*>(event);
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
    if (mToolManager->CursorChanger()) mToolManager->CursorChanger()->SetArrowCursor();
}

void PCToolController::onToolbarWidgetCommitted() {
    if (mCurrentTool != kToolCrop || !mEmitter) return;
    emit mEmitter->enablePanes(true);
    emit mEmitter->selectPanAndZoomTool();
}

void PCToolController::onToolbarWidgetCanceled() {
    if (mCurrentTool != kToolCrop) return;
    if (KMFToolCtrlrBase* crop = mToolManager ? mToolManager->ToolForName(kKMFPreviewerToolCrop2) : nullptr)
        crop->ResetState();
    if (!mEmitter) return;
    emit mEmitter->validateEditMenu();
    if (!mSwitchingTool) emit mEmitter->enablePanes(true);
}

void PCToolController::onSelectAdjustmentTool() {
    if (!isLocalAdjustmentToolCurrent() && mEmitter) emit mEmitter->selectAdjustmentBrushTool();
}

// ---- Magnification -----------------------------------------------------------------

float PCToolController::currentMagnification() const {
    return mToolManager ? mToolManager->CurrentMag() : 0.0f;
}

uint32_t PCToolController::zoomStopForMagnification(float mag) const {
    return mToolManager ? mToolManager->ZoomStopForMag(mag) : 0;
}

void PCToolController::setMagnification(float mag) {
    if (VXCoreViewController* view = mModuleCtrlr ? mModuleCtrlr->coreViewController() : nullptr)
        view->zoomToMag(mag, false);
}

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
// of them is kept for all three. The tools themselves come with the brush
// groups; until then only the stored values change.

#define PC_GETTER(type, name, array)                                                                         \
    type PCToolController::name(int32_t index) const {                                                       \
        return valid(index) ? array[index] : type();                                                         \
    }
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

template <typename Array, typename Value>
void storeShared(Array& array, int32_t index, Value value, bool shared) {
    if (shared) {
        array[1] = array[3] = array[34] = value;
    } else {
        array[index] = value;
    }
}

} // namespace

void PCToolController::setToolBrushMode(int32_t index, uint32_t mode) {
    if (!valid(index)) return;
    mMode[index] = mode;
    toolParametersChanged();
}

void PCToolController::setToolBrushSize(int32_t index, int32_t size) {
    if (!valid(index)) return;
    storeShared(mSize, index, std::max(1, size), isMaskingBrushIndex(index));
    toolParametersChanged();
}

void PCToolController::setToolBrushFeather(int32_t index, int32_t feather) {
    if (!valid(index)) return;
    storeShared(mFeather, index, clampPercent(feather), isMaskingBrushIndex(index));
    toolParametersChanged();
}

void PCToolController::setToolBrushOpacity(int32_t index, int32_t opacity) {
    if (!valid(index)) return;
    storeShared(mOpacity, index, clampPercent(opacity), isMaskingBrushIndex(index));
    toolParametersChanged();
}

void PCToolController::setToolBrushFlow(int32_t index, int32_t flow) {
    if (!valid(index)) return;
    storeShared(mFlow, index, clampPercent(flow), isMaskingBrushIndex(index));
    toolParametersChanged();
}

void PCToolController::setToolBrushAngle(int32_t index, int32_t angle) {
    if (!valid(index)) return;
    if (angle > 180) angle = ((angle + 180) % 360) - 180;
    storeShared(mAngle, index, angle, isMaskingBrushIndex(index));
    toolParametersChanged();
}

void PCToolController::setToolCustomBrushIsUser(int32_t index, bool user) {
    if (!valid(index)) return;
    mCustomUser[index] = user;
    toolParametersChanged();
}

void PCToolController::setToolCustomBrushCategory(int32_t index, const QString& category) {
    if (!valid(index)) return;
    mCustomCategory[index] = category;
    toolParametersChanged();
}

void PCToolController::setToolCustomBrushName(int32_t index, const QString& name) {
    if (!valid(index)) return;
    mCustomName[index] = name;
    toolParametersChanged();
}

void PCToolController::setToolBrushSpacingEnabled(int32_t index, bool on) {
    if (!valid(index)) return;
    storeShared(mSpacingEnabled, index, on, isMaskingBrushIndex(index));
    toolParametersChanged();
}

void PCToolController::setToolBrushSpacing(int32_t index, int32_t spacing) {
    if (!valid(index)) return;
    storeShared(mSpacing, index, clampPercent(spacing), isMaskingBrushIndex(index));
    toolParametersChanged();
}

void PCToolController::setToolPressureSize(int32_t index, bool on) {
    if (!valid(index)) return;
    mPressureSize[index] = on;
    toolParametersChanged();
}

void PCToolController::setToolPressureOpacity(int32_t index, bool on) {
    if (!valid(index)) return;
    mPressureOpacity[index] = on;
    toolParametersChanged();
}

void PCToolController::incrementBrushSize() {
    setToolBrushSize(mCurrentTool, nextBrushSizeIncremented(toolBrushSize(mCurrentTool)));
}

void PCToolController::decrementBrushSize() {
    setToolBrushSize(mCurrentTool, nextBrushSizeDecremented(toolBrushSize(mCurrentTool)));
}

void PCToolController::incrementBrushFeather() {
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
    setToolBrushAngle(mCurrentTool, std::min(180, toolBrushAngle(mCurrentTool) + 5));
}

void PCToolController::decrementBrushAngle() {
    setToolBrushAngle(mCurrentTool, std::max(-180, toolBrushAngle(mCurrentTool) - 5));
}

void PCToolController::toggleBrushModeSlot() {
    if (!isMaskingBrushIndex(mCurrentTool)) return; // the other brushes toggle their own tools
    setToolBrushMode(mCurrentTool,
                     toolBrushMode(mCurrentTool) == kModePaintIn ? kModePaintOut : kModePaintIn);
}

#include "moc_pctoolcontroller.cpp"
