/*
 * Passes what the user does in the mask bug bar on to its tool, one tool method per signal, called
 * by signature text. Opacity, feather and colour range report in three stages, while changing,
 * when changed and on release, and each stage has its own tool method. In the other direction,
 * selectBugPresetByValue, setBugShape, refreshBugButtons and setColorRangeShown bring the widgets
 * in line with the tool's state.
 */
#include "pcmaskbugoptionsbar.h"

#include "pctoolcalls.h"
#include "sxsettings.h"

PCMaskBugOptionsBar::PCMaskBugOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : KMFMaskBugOptionsBar(parent), mLinks(moduleCtrlr) {
    setObjectName(QStringLiteral("PCMaskBugOptionsBar"));
    // Each preset carries its own index as its value, so value 3 is found at index 3. Lookup and
    // sending both go through this stored value, not the position.
    for (int i = 0; i < kPresetCount; ++i)
        setPresetUserData(i, QVariant(i));
    SXSettings* settings = SXSettings::sharedInstance();
    // Without settings the stamp button stays hidden.
    showStampPresetButton(settings && settings->maskingBugStampPresetVisible());
    using Bar = PCMaskBugOptionsBar;
    using Base = TessolMaskingBugOptionsBar;
    connect(this, &Base::bugPresetChangedSignal, this, &Bar::onBugPresetChanged);
    connect(this, &Base::opacityChangingSignal, this, &Bar::onOpacitySliderChanging);
    connect(this, &Base::opacityChangedSignal, this, &Bar::onOpacitySliderChanged);
    connect(this, &Base::opacitySliderReleasedSignal, this, &Bar::onOpacitySliderReleased);
    connect(this, &Base::edgeFeatherChangingSignal, this, &Bar::onFeatherSliderChanging);
    connect(this, &Base::edgeFeatherChangedSignal, this, &Bar::onFeatherSliderChanged);
    connect(this, &Base::edgeFeatherSliderReleasedSignal, this, &Bar::onFeatherSliderReleased);
    connect(this, &Base::bugShapeChangingSignal, this, &Bar::onBugShapePopupChanging);
    connect(this, &Base::bugShapeChangedSignal, this, &Bar::onBugShapePopupChanged);
    connect(this, &Base::stampPresetClickedSignal, this, &Bar::stampBugPresetClickedSlot);
    connect(this, &Base::resetClickedSignal, this, &Bar::onResetMaskClickedSlot);
    connect(this, &Base::addBugSignal, this, &Bar::onAddBug);
    connect(this, &Base::deleteBugSignal, this, &Bar::onDeleteBug);
    connect(this, &Base::colorRangeMaskEnabledChangedSignal, this, &Bar::colorRangeMaskEnabledChangedSlot);
    // Passing this as the context object ends the connection together with the bar, so the lambda
    // cannot run on a destroyed one.
    connect(this, &Base::colorRangeMaskValueChangingSignal, this,
            [this](int value) { colorRangeMaskValueChangingSlot(value); });
    connect(this, &Base::colorRangeMaskValueChangedSignal, this,
            [this](int value) { colorRangeMaskValueChangedSlot(value); });
    connect(this, &Base::colorRangeMaskValuerReleasedSignal, this,
            [this] { colorRangeMaskValuerReleasedSlot(); });
    opacityWidget()->setDefaultValue(100);
    colorRangeValueWidget()->setDefaultValue(40);
}

PCMaskBugOptionsBar::~PCMaskBugOptionsBar() {
    mLinks.cutEmitter(this);
}

// Takes the first preset whose stored value matches; with no match the selection stays as it is.
void PCMaskBugOptionsBar::selectBugPresetByValue(int value) {
    for (int i = 0; i < presetCount(); ++i) {
        const QVariant data = presetUserData(i);
        // An invalid QVariant converts to 0, so without the validity test a preset that has no
        // data would match the value 0.
        if (data.isValid() && data.toInt() == value) {
            setBugPresetAndBlockSignals(i);
            return;
        }
    }
}

void PCMaskBugOptionsBar::setBugShape(TessolBugShape shape) {
    // A shape of 0 is shown under the code bsNO; other shapes pass unchanged. Signals are blocked
    // so that the tool does not get its own shape back as a user's choice.
    setBugShapeAndBlockSignals(shape == 0 ? TessolBrushModeCode("bsNO") : shape);
}

// Switches both buttons off, then on again by the tool's count: with no bugs only add is on, at
// kMaximumBugs only delete, and in between both.
void PCMaskBugOptionsBar::refreshBugButtons() {
    if (!mTool) return;
    const int bugs = PCToolCall::get<int>(mTool, "bugCount()", 0);
    setAddButtonEnabled(false);
    setDeleteButtonEnabled(false);
    if (bugs > 0) setDeleteButtonEnabled(true);
    if (bugs < kMaximumBugs) setAddButtonEnabled(true);
}

// Changes visibility only; the check mark and the value are kept while hidden.
void PCMaskBugOptionsBar::setColorRangeShown(bool shown) {
    colorRangeCheckBox()->setVisible(shown);
    colorRangeValueWidget()->setVisible(shown);
}

void PCMaskBugOptionsBar::showEvent(QShowEvent* event) {
    KMFMaskBugOptionsBar::showEvent(event);
    // The number of bugs may have changed while the bar was hidden, so the buttons are worked out
    // again on each show.
    refreshBugButtons();
}

void PCMaskBugOptionsBar::onBugPresetChanged(int index) {
    // Sends the preset's stored value instead of the index; an entry without data would send 0.
    if (mTool) PCToolCall::call(mTool, "setNewBugPreset(int)", presetUserData(index).toInt());
}
void PCMaskBugOptionsBar::stampBugPresetClickedSlot() {
    PCToolCall::call(mTool, "stampPreset()");
}
// The three opacity slots call three different tool methods, which lets the tool tell a running
// drag from a settled value and from the release. Feather and colour range follow the same
// pattern.
void PCMaskBugOptionsBar::onOpacitySliderChanging(int value) {
    PCToolCall::call(mTool, "setBugOpacityChanging(int)", value);
}
void PCMaskBugOptionsBar::onOpacitySliderChanged(int value) {
    PCToolCall::call(mTool, "setBugOpacity(int)", value);
}
void PCMaskBugOptionsBar::onOpacitySliderReleased() {
    PCToolCall::call(mTool, "bugOpacityReleased()");
}
void PCMaskBugOptionsBar::onFeatherSliderChanging(int value) {
    PCToolCall::call(mTool, "setBugFeatherChanging(int)", value);
}
void PCMaskBugOptionsBar::onFeatherSliderChanged(int value) {
    PCToolCall::call(mTool, "setBugFeather(int)", value);
}
void PCMaskBugOptionsBar::onFeatherSliderReleased() {
    PCToolCall::call(mTool, "bugFeatherReleased()");
}
void PCMaskBugOptionsBar::onBugShapePopupChanging(TessolBugShape shape) {
    // The shape is cast to uint to match the type named in the signature text.
    PCToolCall::call(mTool, "setBugShapeChanging(uint)", uint(shape));
}
void PCMaskBugOptionsBar::onBugShapePopupChanged(TessolBugShape shape) {
    PCToolCall::call(mTool, "setBugShape(uint)", uint(shape));
}
void PCMaskBugOptionsBar::onResetMaskClickedSlot() {
    PCToolCall::call(mTool, "resetMask()");
}
// Adding and deleting only pass the request on; the buttons follow when refreshBugButtons next
// counts the bugs.
void PCMaskBugOptionsBar::onAddBug() {
    PCToolCall::call(mTool, "addBug()");
}
void PCMaskBugOptionsBar::onDeleteBug() {
    PCToolCall::call(mTool, "deleteBug()");
}
void PCMaskBugOptionsBar::colorRangeMaskEnabledChangedSlot(int state) {
    // The state is a Qt::CheckState: 2 (checked) sends true, while 0 (unchecked) and 1 (partially
    // checked) send false.
    PCToolCall::call(mTool, "setColorRangeMaskEnabled(bool)", state == Qt::Checked);
}
void PCMaskBugOptionsBar::colorRangeMaskValueChangingSlot(int value) {
    PCToolCall::call(mTool, "setColorRangeMaskValueChanging(int)", value);
}
void PCMaskBugOptionsBar::colorRangeMaskValueChangedSlot(int value) {
    PCToolCall::call(mTool, "setColorRangeMaskValue(int)", value);
}
void PCMaskBugOptionsBar::colorRangeMaskValuerReleasedSlot() {
    // The tool's method is spelled with Value and the bar's slot with Valuer, so the text here
    // cannot be copied from the slot's name.
    PCToolCall::call(mTool, "colorRangeMaskValueReleased()");
}

#include "moc_pcmaskbugoptionsbar.cpp"
