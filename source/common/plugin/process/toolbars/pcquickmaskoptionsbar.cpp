/*
 * Connects the quick-mask and refine brush bars to the palette and to the tool found through it.
 * Brush size and pressure are read and written in the palette under the tool's index, while mode,
 * options and actions are called on the tool by name through PCToolCall. A shortcut signal from
 * the emitter only starts an update slot, which reads the present state again. Those connections
 * are made in orderIn and cut in orderOut, and showEvent refreshes the controls from the stored
 * state.
 */
#include "pcquickmaskoptionsbar.h"

#include <QSignalBlocker>

#include "pcemitter.h"
#include "pctoolcalls.h"
#include "pctoolcontroller.h"

namespace {

// Each bar passes its own palette index, so the two tools keep separate sizes and pressure
// switches.
constexpr int32_t kQuickMask = PCToolController::kToolQuickMask;
constexpr int32_t kRefine = PCToolController::kToolRefine;

// The size and mode shortcuts of the emitter to a bar's update slots.
template <typename Bar> void connectBrushShortcuts(PCEmitter* emitter, Bar* bar) {
    // The emitter is null once the bar has left its module. The connects below are not unique, so
    // callers cut the old ones first; otherwise a repeated call would make each signal run its
    // slot twice.
    if (!emitter) return;
    QObject::connect(emitter, qOverload<>(&PCEmitter::brushSizeChanged), bar, &Bar::updateBrushSize);
    QObject::connect(emitter, &PCEmitter::brushSizeLarger, bar, &Bar::updateBrushSize);
    QObject::connect(emitter, &PCEmitter::brushSizeSmaller, bar, &Bar::updateBrushSize);
    QObject::connect(emitter, &PCEmitter::toggleBrushMode, bar, &Bar::updateBrushMode);
    QObject::connect(emitter, &PCEmitter::brushModeChanged, bar, &Bar::updateBrushMode);
}

// The changing and changed signals share one slot, so the palette gets the sizes reported during a
// drag as well as the final one.
template <typename Bar> void connectBrushControls(Bar* bar) {
    QObject::connect(bar, &TessolBrushModeSizeOptionsBar::brushSizeChanging, bar, &Bar::onBrushSizeChanged);
    QObject::connect(bar, &TessolBrushModeSizeOptionsBar::brushSizeChanged, bar, &Bar::onBrushSizeChanged);
    QObject::connect(bar, &TessolBrushModeSizeOptionsBar::brushSizeWacomStateChanged, bar,
                     &Bar::onBrushSizeWacomStateChanged);
    QObject::connect(bar, &TessolBrushModeSizeOptionsBar::brushModeChanged, bar, &Bar::onBrushModeChanged);
}

} // namespace

// ---- Quick mask ------------------------------------------------------------------------

PCQuickMaskOptionsBar::PCQuickMaskOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolQuickMaskOptionsBar2(parent), mLinks(moduleCtrlr) {
    setObjectName(QStringLiteral("PCQuickMaskOptionsBar"));
    connectBrushControls(this);
    using Bar = PCQuickMaskOptionsBar;
    connect(resetButton(), &QAbstractButton::clicked, this, &Bar::onReset);
    connect(applyButton(), &QAbstractButton::clicked, this, &Bar::onApply);
    connect(doneButton(), &QAbstractButton::clicked, this, &Bar::onDone);
    connect(showHUDCheckbox(), &QCheckBox::stateChanged, this, &Bar::showHUDStateChanged);
    connect(this, &TessolQuickMaskOptionsBar2::refineEdgeStateChanged, this, &Bar::onRefineEdgeStateChanged);
    connect(this, &TessolQuickMaskOptionsBar2::overlayOpacityChanging, this, &Bar::onOverlayOpacityChanging);
    connect(this, &TessolQuickMaskOptionsBar2::overlayOpacityChanged, this, &Bar::onOverlayOpacityChanged);
    // A double click on the label is a user's edit to 50 percent, so it uses plain setValue, not
    // the blocking form of updateControls.
    connect(overlayOpacitySlider(), &TessolHSliderEditWidgetBase::labelDoubleClicked, this,
            [this] { overlayOpacitySlider()->setValue(50); });
    updateControls();
}

// Cuts while mLinks and this class's slots still exist; the base destructors run after mLinks is
// gone.
PCQuickMaskOptionsBar::~PCQuickMaskOptionsBar() {
    mLinks.cutEmitter(this);
}

// Looked up on every use because the palette may be gone. PCToolCall takes a null tool and does
// nothing, so the slots that call through it need no test.
KMFToolCtrlrBase* PCQuickMaskOptionsBar::tool() const {
    return mLinks.palette() ? mLinks.palette()->quickMaskTool() : nullptr;
}

void PCQuickMaskOptionsBar::setupBrushSizes() {
    // The base sets up first, so that 200 replaces any default it gives.
    TessolQuickMaskOptionsBar2::setupBrushSizes();
    brushSizeWidget()->setDefaultValue(200);
}

void PCQuickMaskOptionsBar::onBrushModeChanged(TessolBrushMode mode) {
    // The cast matters: PCToolCall takes the argument's type name from its C++ type, and that must
    // match the uint in the signature.
    PCToolCall::call(tool(), "setBrushMode(uint)", uint(mode));
}
void PCQuickMaskOptionsBar::onRefineEdgeStateChanged(int state) {
    // Only Checked counts as on; a partially checked box would turn the option off.
    PCToolCall::call(tool(), "setRefineEdge(bool)", state == Qt::Checked);
}
void PCQuickMaskOptionsBar::showHUDStateChanged(int state) {
    PCToolCall::call(tool(), "setShowHUD(bool)", state == Qt::Checked);
}
void PCQuickMaskOptionsBar::onBrushSizeChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushSize(kQuickMask, value);
}
void PCQuickMaskOptionsBar::onBrushSizeWacomStateChanged(int state) {
    if (mLinks.palette()) mLinks.palette()->setToolPressureSize(kQuickMask, state == Qt::Checked);
}
void PCQuickMaskOptionsBar::onReset() {
    PCToolCall::call(tool(), "reset()");
}
void PCQuickMaskOptionsBar::onApply() {
    PCToolCall::call(tool(), "apply()");
}
void PCQuickMaskOptionsBar::onDone() {
    PCToolCall::call(tool(), "done()");
}
void PCQuickMaskOptionsBar::onOverlayOpacityChanging(int value) {
    // Turns percent into the tool's 0..1 scale, so 35 becomes 0.35, and does so while the slider
    // is still moving.
    PCToolCall::call(tool(), "setOverlayOpacity(float)", float(value) / 100.0f);
}
void PCQuickMaskOptionsBar::onOverlayOpacityChanged(int value) {
    PCToolCall::call(tool(), "setOverlayOpacity(float)", float(value) / 100.0f);
}
void PCQuickMaskOptionsBar::updateBrushSize() {
    if (mLinks.palette()) setBrushSizeAndBlockSignals(mLinks.palette()->toolBrushSize(kQuickMask));
}
void PCQuickMaskOptionsBar::updateBrushMode() {
    // A tool without brushMode() is shown as paint-out; with no tool the control keeps its last
    // mode.
    if (KMFToolCtrlrBase* quickMask = tool())
        setBrushModeAndBlockSignals(PCToolCall::get<uint>(quickMask, "brushMode()", kTessolBrushPaintOut));
}
void PCQuickMaskOptionsBar::updateWacomStates() {
    if (mLinks.palette())
        setBrushSizeWacomStateAndBlockSignals(PCCheckState(mLinks.palette()->toolPressureSize(kQuickMask)));
}

void PCQuickMaskOptionsBar::orderIn() {
    // Cutting first keeps a repeated orderIn from doubling the connections. The controls are not
    // refreshed here; showEvent does that.
    mLinks.cutEmitter(this);
    connectBrushShortcuts(mLinks.emitter(), this);
}

void PCQuickMaskOptionsBar::orderOut() {
    mLinks.cutEmitter(this);
}

void PCQuickMaskOptionsBar::showEvent(QShowEvent* event) {
    TessolQuickMaskOptionsBar2::showEvent(event);
    updateControls();
}

void PCQuickMaskOptionsBar::updateControls() {
    // Setting a checkbox emits stateChanged, which would go back to the tool as if the user had
    // clicked; the blockers hold that off until this method returns.
    const QSignalBlocker hud(showHUDCheckbox());
    const QSignalBlocker refine(refineEdgeCheckbox());
    const QSignalBlocker overlay(overlayOpacitySlider());
    updateBrushSize();
    updateBrushMode();
    updateWacomStates();
    if (KMFToolCtrlrBase* quickMask = tool()) {
        resetButton()->setEnabled(PCToolCall::get<bool>(quickMask, "canReset()", false));
        applyButton()->setEnabled(PCToolCall::get<bool>(quickMask, "canApply()", false));
        doneButton()->setEnabled(PCToolCall::get<bool>(quickMask, "canDone()", false));
        showHUDCheckbox()->setChecked(PCToolCall::get<bool>(quickMask, "showHUD()", true));
        refineEdgeCheckbox()->setChecked(PCToolCall::get<bool>(quickMask, "refineEdge()", true));
        // Undoes the division by 100 in the overlay slots: 0.75 is shown as 75.
        overlayOpacitySlider()->setValueAndBlockSignals(
            int(PCToolCall::get<float>(quickMask, "overlayOpacity()", 1.0f) * 100.0f));
    } else {
        // These values equal the fallbacks above, so having no tool looks the same as a tool that
        // offers none of the getters.
        resetButton()->setEnabled(false);
        applyButton()->setEnabled(false);
        doneButton()->setEnabled(false);
        showHUDCheckbox()->setChecked(true);
        refineEdgeCheckbox()->setChecked(true);
        overlayOpacitySlider()->setValueAndBlockSignals(100);
    }
}

// ---- Refine ----------------------------------------------------------------------------

PCRefineBrushOptionsBar::PCRefineBrushOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolRefineBrushOptionsBar(parent), mLinks(moduleCtrlr) {
    setObjectName(QStringLiteral("PCRefineBrushOptionsBar"));
    connectBrushControls(this);
    updateControls();
}

PCRefineBrushOptionsBar::~PCRefineBrushOptionsBar() {
    mLinks.cutEmitter(this);
}

KMFToolCtrlrBase* PCRefineBrushOptionsBar::tool() const {
    return mLinks.palette() ? mLinks.palette()->refineBrushTool() : nullptr;
}

void PCRefineBrushOptionsBar::setupBrushSizes() {
    TessolRefineBrushOptionsBar::setupBrushSizes();
    brushSizeWidget()->setDefaultValue(200);
}

void PCRefineBrushOptionsBar::onBrushModeChanged(TessolBrushMode mode) {
    PCToolCall::call(tool(), "setBrushMode(uint)", uint(mode));
}
void PCRefineBrushOptionsBar::onBrushSizeChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushSize(kRefine, value);
}
void PCRefineBrushOptionsBar::onBrushSizeWacomStateChanged(int state) {
    if (mLinks.palette()) mLinks.palette()->setToolPressureSize(kRefine, state == Qt::Checked);
}
void PCRefineBrushOptionsBar::updateBrushSize() {
    if (mLinks.palette()) setBrushSizeAndBlockSignals(mLinks.palette()->toolBrushSize(kRefine));
}
void PCRefineBrushOptionsBar::updateBrushMode() {
    if (KMFToolCtrlrBase* refine = tool())
        setBrushModeAndBlockSignals(PCToolCall::get<uint>(refine, "brushMode()", kTessolBrushPaintOut));
}
void PCRefineBrushOptionsBar::updateWacomStates() {
    if (mLinks.palette())
        setBrushSizeWacomStateAndBlockSignals(PCCheckState(mLinks.palette()->toolPressureSize(kRefine)));
}
// Needs no blockers of its own: the three updates write through setters that block signals
// themselves.
void PCRefineBrushOptionsBar::updateControls() {
    updateBrushSize();
    updateBrushMode();
    updateWacomStates();
}
void PCRefineBrushOptionsBar::orderIn() {
    mLinks.cutEmitter(this);
    connectBrushShortcuts(mLinks.emitter(), this);
}
void PCRefineBrushOptionsBar::orderOut() {
    mLinks.cutEmitter(this);
}
// Picks up size, mode and pressure changes made while the emitter's connections were cut.
void PCRefineBrushOptionsBar::showEvent(QShowEvent* event) {
    TessolRefineBrushOptionsBar::showEvent(event);
    updateControls();
}

#include "moc_pcquickmaskoptionsbar.cpp"
