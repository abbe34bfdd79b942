/*
 * Hands the mode, size and amount picked in the bar to a brush tool, calling its methods by
 * signature text, and takes values back through the update methods. Showing the bar asks the tool
 * to refresh it. The blur and chisel bars share all of this and differ only in their mode map,
 * tips, defaults and the chisel's lower limit for the amount.
 */
#include "pccleanupbrushoptionsbars.h"

#include "pcemitter.h"
#include "pctoolcalls.h"
#include "pctoolcontroller.h"

PCCleanupBrushOptionsBar::PCCleanupBrushOptionsBar(KMFToolCtrlrBase* tool, IVXModuleCtrlr* moduleCtrlr,
                                                   int32_t toolIndex, std::map<int, TessolBrushMode> modes)
    : TessolCleanupToolsOptionsBar(nullptr), mTool(tool), mLinks(moduleCtrlr), mToolIndex(toolIndex),
      mModes(std::move(modes)) {
    connect(this, &TessolCleanupToolsOptionsBar::modeChanged, this,
            &PCCleanupBrushOptionsBar::onModeComboChanged);
    // The changing and the changed signal share one slot, so the brush follows the slider during a
    // drag and gets the final value as well. The amount is wired the same way.
    connect(this, &TessolCleanupToolsOptionsBar::brushSizeChanging, this,
            &PCCleanupBrushOptionsBar::onBrushSizeSliderChanged);
    connect(this, &TessolCleanupToolsOptionsBar::brushSizeChanged, this,
            &PCCleanupBrushOptionsBar::onBrushSizeSliderChanged);
    connect(this, &TessolCleanupToolsOptionsBar::amountChanging, this,
            &PCCleanupBrushOptionsBar::onAmountSliderChanged);
    connect(this, &TessolCleanupToolsOptionsBar::amountChanged, this,
            &PCCleanupBrushOptionsBar::onAmountSliderChanged);
    // The signal is overloaded, so the int version has to be named. Its slot does not ask
    // current(), as it writes to the bar alone.
    if (mLinks.emitter())
        connect(mLinks.emitter(), qOverload<int>(&PCEmitter::brushSizeChanged), this,
                &PCCleanupBrushOptionsBar::updateBrushSizeSlider);
    setResetVisible(false);
}

PCCleanupBrushOptionsBar::~PCCleanupBrushOptionsBar() {
    mLinks.cutEmitter(this);
    mModes.clear();
}

// The tool pointer is null once leaveModule has run, so a bar left behind sends nothing through
// the slots that ask here.
bool PCCleanupBrushOptionsBar::current() const {
    return mTool && mLinks.isCurrent(mToolIndex);
}

// Looks up the keys 0 to size - 1, so the map has to be numbered from 0 without gaps. The erase
// mode gives 2 with the blur map; the chisel map lacks it and gives 0.
int PCCleanupBrushOptionsBar::indexForMode(TessolBrushMode mode) const {
    for (int i = 0; i < int(mModes.size()); ++i) {
        auto found = mModes.find(i);
        if (found != mModes.end() && found->second == mode) return i;
    }
    return 0;
}

// Index 2 gives erase with the blur map and paint out with the chisel map, which ends at 1. An
// index of -1 also gives paint out.
TessolBrushMode PCCleanupBrushOptionsBar::modeForIndex(int index) const {
    auto found = mModes.find(index);
    return found == mModes.end() ? kTessolBrushPaintOut : found->second;
}

void PCCleanupBrushOptionsBar::onModeComboChanged(int index) {
    // The cast matches the uint in the signature text; the two have to change together.
    if (current()) PCToolCall::call(mTool, "setMode(uint)", uint(modeForIndex(index)));
}

void PCCleanupBrushOptionsBar::onBrushSizeSliderChanged(int value) {
    if (current()) PCToolCall::call(mTool, "setSize(int)", value);
}

void PCCleanupBrushOptionsBar::onAmountSliderChanged(int value) {
    if (current()) PCToolCall::call(mTool, "setAmount(int)", value);
}

// With signals left on, the new index would come back through onModeComboChanged and be sent to
// the tool again.
void PCCleanupBrushOptionsBar::updateMode(TessolBrushMode mode) {
    setBrushModeIndexAndBlockSignals(indexForMode(mode));
}

void PCCleanupBrushOptionsBar::updateBrushSizeSlider(int value) {
    setBrushSizeAndBlockSignals(value);
}

void PCCleanupBrushOptionsBar::updateAmountSlider(int value) {
    setAmountAndBlockSignals(value);
}

void PCCleanupBrushOptionsBar::showEvent(QShowEvent* event) {
    TessolCleanupToolsOptionsBar::showEvent(event);
    // Asks only for a tool, not for the current one, since this call carries no value from the bar
    // into it.
    if (mTool) PCToolCall::call(mTool, "refreshOptionsBar()");
}

PCBlurBrushOptionsBar::PCBlurBrushOptionsBar(KMFToolCtrlrBase* tool, IVXModuleCtrlr* moduleCtrlr)
    : PCCleanupBrushOptionsBar(
          tool, moduleCtrlr, PCToolController::kToolBlur,
          {{0, kTessolBrushPaintOut}, {1, kTessolBrushPaintIn}, {2, kTessolBrushErase}}) {
    setObjectName(QStringLiteral("PCBlurBrushOptionsBar"));
    setModeToolTip(tr("Choose to remove or restore edge pixels (Shift X)"));
    setSizeToolTip(tr("Adjust the size of the tool ([])"));
    setAmountToolTip(tr("Adjust the amount of the bluring (alt [])"));
    brushSizeWidget()->setDefaultValue(50);
    amountWidget()->setDefaultValue(30);
}

PCChiselBrushOptionsBar::PCChiselBrushOptionsBar(KMFToolCtrlrBase* tool, IVXModuleCtrlr* moduleCtrlr)
    : PCCleanupBrushOptionsBar(tool, moduleCtrlr, PCToolController::kToolChisel,
                               {{0, kTessolBrushPaintOut}, {1, kTessolBrushPaintIn}}) {
    setObjectName(QStringLiteral("PCChiselBrushOptionsBar"));
    setModeToolTip(tr("Choose to remove or restore edge pixels (Shift X)"));
    setSizeToolTip(tr("Adjust the size of the tool ([])"));
    setAmountToolTip(tr("Adjust the amount of the chiseling (alt [])"));
    // Amounts below 5 cannot be picked for the chisel; its default of 10 lies within the range.
    amountWidget()->setMinimum(5);
    brushSizeWidget()->setDefaultValue(20);
    amountWidget()->setDefaultValue(10);
}

#include "moc_pccleanupbrushoptionsbars.cpp"
