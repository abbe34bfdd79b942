/*
 * Option bars for cleanup, masking, retouch, quick mask and text tools, with the sliders and combo
 * boxes they share. In the brush and mask bars, user changes travel from a control to a signal of
 * the bar, often as a pair: one while the value moves and one when it settles. Values pushed in by
 * the host go through setters that block the control's signals, so stored settings do not return
 * as edits. The text bar instead keeps a property record, clamps it and hands it to the attached
 * tool together with a flag for the field that changed.
 */
#include "vx/widgets/TessolToolOptionsBars.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolButton>
#include <QMenu>
#include <QSignalBlocker>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolMenus.h"

namespace {

// Constructing the layout with the bar as its parent also installs it there, so a bar calls this
// once.
QHBoxLayout* barRow(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    return row;
}

// A template so that the caller gets back the concrete slider type, whose own methods it needs
// later, such as the brush size limits.
template <typename Slider> Slider* labelledSlider(QWidget* bar, const QString& label, const char* name) {
    auto* slider = new Slider(bar);
    slider->setObjectName(QLatin1String(name));
    slider->setLabelText(label);
    return slider;
}

TessolPopupSliderEditWidget* percentSlider(QWidget* bar, const QString& label, const char* name) {
    auto* slider = labelledSlider<TessolPopupSliderEditWidget>(bar, label, name);
    slider->setRange(0, 100);
    return slider;
}

// The slider's user changes come out of the bar as its own two signals.
template <typename Bar, typename Slider>
void forward(Slider* slider, Bar* bar, void (Bar::*changing)(int), void (Bar::*changed)(int)) {
    // Signal is connected to signal, with no slot between. A null pointer means the bar has no
    // such signal and that half is left out.
    if (changing) QObject::connect(slider, &TessolHSliderEditWidgetBase::valueChanging, bar, changing);
    if (changed) QObject::connect(slider, &TessolHSliderEditWidgetBase::valueChanged, bar, changed);
}

template <typename Bar> void forwardState(TessolCheckBox* box, Bar* bar, void (Bar::*signal)(int)) {
    // The state arrives as the int value of Qt::CheckState, so Qt::Checked comes out as 2.
    QObject::connect(box, &QCheckBox::stateChanged, bar, signal);
}

// Without the blocker, stateChanged would run on through forwardState() and reach the host as a
// user's change. The blocker restores the previous blocking state when it goes out of scope.
void setChecked(TessolCheckBox* box, Qt::CheckState state) {
    const QSignalBlocker block(box);
    box->setCheckState(state);
}

void setSlider(TessolHSliderEditWidgetBase* slider, int value) {
    slider->setValueAndBlockSignals(value);
}

} // namespace

// ---- Controls --------------------------------------------------------------------------

TessolPopupSliderEditWidget::TessolPopupSliderEditWidget(QWidget* parent) : TessolHSliderEditWidget(parent) {}

// Stores the default and also moves the slider to it, without a signal.
void TessolPopupSliderEditWidget::setDefaultValue(int value) {
    mDefault = value;
    setValueAndBlockSignals(value);
}

TessolSteppedPopupSliderEditWidget::TessolSteppedPopupSliderEditWidget(QWidget* parent)
    : TessolSteppedHSliderEditWidgetBase(parent) {}

void TessolSteppedPopupSliderEditWidget::setDefaultValue(int value) {
    mDefault = value;
    setValueAndBlockSignals(value);
}

// The list must stay in ascending order without repeats: the two step functions and applySizes()
// rely on it. It is built on the first call and shared afterwards.
const QList<int>& TessolBrushSizeHSliderEditWidgetBase::standardBrushSizes() {
    static const QList<int> sizes = {1,   2,   3,   4,   5,   6,    8,    10,   12,   15,  20,
                                     25,  30,  40,  50,  60,  75,   100,  125,  150,  200, 250,
                                     300, 400, 500, 600, 750, 1000, 1250, 1500, 2000, 2500};
    return sizes;
}

// Takes the first step above size: 7 gives 8, and 8 gives 10. From 2500 upwards no step is larger,
// so the result stays 2500.
int TessolBrushSizeHSliderEditWidgetBase::nextBrushSizeIncremented(int size) {
    for (int step : standardBrushSizes())
        if (step > size) return step;
    return standardBrushSizes().last();
}

// Overwrites next until the steps reach size, leaving the largest one below it: 11 gives 10, 10
// gives 8. A size of 1 or less finds none and gives 1.
int TessolBrushSizeHSliderEditWidgetBase::nextBrushSizeDecremented(int size) {
    int next = standardBrushSizes().first();
    for (int step : standardBrushSizes())
        if (step < size) next = step;
    return next;
}

TessolBrushSizePopupSliderEditWidget::TessolBrushSizePopupSliderEditWidget(QWidget* parent)
    : TessolSteppedPopupSliderEditWidget(parent) {
    // Gives the slider its steps from the start, before an owner sets limits.
    useStandardBrushSizes();
}

// Rebuilds the steps within the current limits; it does not reset a minimum or maximum set
// earlier.
void TessolBrushSizePopupSliderEditWidget::useStandardBrushSizes() {
    applySizes();
}

// The maximum is left as it is, even if the new minimum lies above it; applySizes() copes with
// that case.
void TessolBrushSizePopupSliderEditWidget::setMinimumBrushSize(int size) {
    mMinimum = std::max(1, size);
    applySizes();
}

// Clamped against the minimum of this moment, so when both limits change, set the minimum first.
// With a minimum of 10, asking for 5 stores 10.
void TessolBrushSizePopupSliderEditWidget::setMaximumBrushSize(int size) {
    mMaximum = std::max(mMinimum, size);
    applySizes();
}

// The limits themselves become the first and last step, with the standard sizes strictly between
// them. A minimum of 7 and a maximum of 45 give 7, 8, 10, 12, 15, 20, 25, 30, 40, 45.
void TessolBrushSizePopupSliderEditWidget::applySizes() {
    QList<int> sizes;
    sizes.append(mMinimum);
    for (int step : standardBrushSizes())
        if (step > mMinimum && step < mMaximum) sizes.append(step);
    if (mMaximum > mMinimum) sizes.append(mMaximum);
    // Keeps at least two steps when the limits meet or cross: a minimum of 600 with a maximum of
    // 500 gives 600 and 601.
    if (sizes.size() < 2) sizes.append(mMinimum + 1);
    // Read before the steps are replaced and put back afterwards without a signal, so changing the
    // limits is not reported as a user's change of size.
    const int keep = value();
    setSteppedValues(sizes);
    setValueAndBlockSignals(keep);
}

TessolBrushModeComboBox::TessolBrushModeComboBox(QWidget* parent) : TessolComboBox(parent) {
    addItem(tr("Paint Out"), QVariant::fromValue(kTessolBrushPaintOut));
    addItem(tr("Paint In"), QVariant::fromValue(kTessolBrushPaintIn));
    // activated comes from the user's choice and not from setCurrentIndex(), and it also comes
    // when the current entry is picked again. The mode is taken from the entry's data, so the
    // signal does not depend on the order of entries.
    connect(this, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { emit brushModeChanged(itemData(index).toUInt()); });
}

void TessolBrushModeComboBox::addEraseMode() {
    // The lookup makes repeated calls harmless: the entry is added once.
    if (findData(QVariant::fromValue(kTessolBrushErase)) < 0)
        addItem(tr("Erase"), QVariant::fromValue(kTessolBrushErase));
}

// With nothing selected the data is an invalid QVariant, and toUInt() turns that into 0.
TessolBrushMode TessolBrushModeComboBox::brushMode() const {
    return currentData().toUInt();
}

void TessolBrushModeComboBox::setBrushModeAndBlockSignals(TessolBrushMode mode) {
    const int index = findData(QVariant::fromValue(mode));
    // A mode without an entry leaves the selection alone, for instance kTessolBrushErase before
    // addEraseMode() has run.
    if (index < 0) return;
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

TessolOverflowToolButton::TessolOverflowToolButton(QWidget* parent)
    : TessolToolButton(TessolIcons::kTool, parent), mMenu(new QMenu(this)) {
    setPopupMode(QToolButton::InstantPopup);
    setMenu(mMenu);
}

// setDefaultWidget() hands the widget over to the action, and the action belongs to the menu.
// Pointers kept elsewhere to the widget stay usable as long as this button lives.
void TessolOverflowToolButton::addWidget(QWidget* widget) {
    auto* action = new QWidgetAction(mMenu);
    action->setDefaultWidget(widget);
    mMenu->addAction(action);
}

// ---- Cleanup brushes ---------------------------------------------------------------------

TessolCleanupToolsOptionsBar::TessolCleanupToolsOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    QHBoxLayout* row = barRow(this);
    mMode = new TessolComboBox(this);
    // modeChanged() reports the index, so the order is part of the interface: 0 for Remove, 1 for
    // Restore, and 2 once addNormalBrushMode() has added Normal.
    mMode->setObjectName(QStringLiteral("mModeComboBox"));
    mMode->addItem(tr("Remove"));
    mMode->addItem(tr("Restore"));
    mSize = labelledSlider<TessolBrushSizePopupSliderEditWidget>(this, tr("Size"), "mBrushSizeWidget");
    mAmount = percentSlider(this, tr("Amount"), "mAmountWidget");
    mReset = new TessolButton(tr("Reset"), this);
    mReset->setObjectName(QStringLiteral("mResetButton"));
    row->addWidget(mMode);
    row->addWidget(mSize);
    row->addWidget(mAmount);
    row->addWidget(mReset);
    row->addStretch(1);
    // activated leaves out changes made by code, so the signal stands for the user's choice even
    // without a blocker.
    connect(mMode, qOverload<int>(&QComboBox::activated), this, &TessolCleanupToolsOptionsBar::modeChanged);
    forward(mSize, this, &TessolCleanupToolsOptionsBar::brushSizeChanging,
            &TessolCleanupToolsOptionsBar::brushSizeChanged);
    forward(mAmount, this, &TessolCleanupToolsOptionsBar::amountChanging,
            &TessolCleanupToolsOptionsBar::amountChanged);
    connect(mReset, &QAbstractButton::clicked, this, &TessolCleanupToolsOptionsBar::resetClicked);
}

void TessolCleanupToolsOptionsBar::setResetVisible(bool visible) {
    mReset->setVisible(visible);
}
bool TessolCleanupToolsOptionsBar::isResetVisible() const {
    // isVisible() would also be false while the window around the bar is not shown; isHidden()
    // tells whether the button itself was hidden.
    return !mReset->isHidden();
}
void TessolCleanupToolsOptionsBar::setModeToolTip(const QString& text) {
    mMode->setToolTip(text);
}
void TessolCleanupToolsOptionsBar::setSizeToolTip(const QString& text) {
    mSize->setToolTip(text);
}
void TessolCleanupToolsOptionsBar::setAmountToolTip(const QString& text) {
    mAmount->setToolTip(text);
}
void TessolCleanupToolsOptionsBar::addNormalBrushMode() {
    // The two entries of the constructor make the count 2, so a second call finds 3 and adds
    // nothing.
    if (mMode->count() < 3) mMode->addItem(tr("Normal"));
}
void TessolCleanupToolsOptionsBar::setBrushSizeAndBlockSignals(int value) {
    setSlider(mSize, value);
}
void TessolCleanupToolsOptionsBar::setAmountAndBlockSignals(int value) {
    setSlider(mAmount, value);
}
void TessolCleanupToolsOptionsBar::setBrushModeIndexAndBlockSignals(int index) {
    // currentIndexChanged is blocked too, not just the signal the bar forwards. Index 2 exists
    // once addNormalBrushMode() has been called; an index without an entry leaves the box with no
    // selection.
    const QSignalBlocker block(mMode);
    mMode->setCurrentIndex(index);
}

// ---- Masking brush -----------------------------------------------------------------------

TessolMaskingBrushOptionsBar::TessolMaskingBrushOptionsBar(QWidget* parent, bool withStyles)
    : TessolToolOptionsBar(parent) {
    QHBoxLayout* row = barRow(this);
    // mStyles is assigned in this branch alone, so code that uses it has to allow for a bar built
    // without styles.
    if (withStyles) {
        mStyles = new TessolPopupMenuButton(this);
        mStyles->setObjectName(QStringLiteral("mStylePopup"));
        mStyles->setShowsChosenText(false);
        mStyles->setText(tr("Default"));
        row->addWidget(mStyles);
    }
    mCustom = new TessolToolButton(this);
    mCustom->setObjectName(QStringLiteral("mCustomBrushButton"));
    mCustom->setPopupMode(QToolButton::InstantPopup);
    mMode = new TessolBrushModeComboBox(this);
    mMode->setObjectName(QStringLiteral("mBrushModeComboBox"));
    mSize = labelledSlider<TessolBrushSizePopupSliderEditWidget>(this, tr("Size"), "mBrushSizeWidget");
    mFeather = percentSlider(this, tr("Feather"), "mBrushFeatherWidget");
    mOpacity = percentSlider(this, tr("Opacity"), "mBrushOpacityWidget");
    mFlow = percentSlider(this, tr("Flow"), "mBrushFlowWidget");
    mAngle = labelledSlider<TessolPopupSliderEditWidget>(this, tr("Angle"), "mBrushAngleWidget");
    // Degrees to either side of zero, which is why this slider is not made by percentSlider().
    mAngle->setRange(-180, 180);
    mSpacingOn = new TessolCheckBox(tr("Spacing"), this);
    mSpacingOn->setObjectName(QStringLiteral("mBrushSpacingCheckBox"));
    // No label of its own: the Spacing check box created just before names it.
    mSpacing = percentSlider(this, QString(), "mBrushSpacingWidget");
    mBrusko = new TessolCheckBox(tr("Smart Brush"), this);
    mBrusko->setObjectName(QStringLiteral("mBruskoCheckBox"));
    mTransition = percentSlider(this, tr("Transition"), "mBruskoTransitionWidget");
    mThreshold = percentSlider(this, tr("Threshold"), "mBruskoThresholdWidget");
    mErase = new TessolCheckBox(tr("Erase"), this);
    mErase->setObjectName(QStringLiteral("mEraseModeCheckBox"));
    mSizeWacom = new TessolCheckBox(tr("Pressure Adjusts Size"), this);
    mSizeWacom->setObjectName(QStringLiteral("mBrushSizeWacomCheckBox"));
    mOpacityWacom = new TessolCheckBox(tr("Pressure Adjusts Opacity"), this);
    mOpacityWacom->setObjectName(QStringLiteral("mBrushOpacityWacomCheckBox"));
    mInvert = new TessolButton(tr("Invert"), this);
    mInvert->setObjectName(QStringLiteral("mInvertButton"));
    mReset = new TessolButton(tr("Reset"), this);
    mReset->setObjectName(QStringLiteral("mResetButton"));
    auto* overflow = new TessolOverflowToolButton(this);
    overflow->setObjectName(QStringLiteral("mOverflowToolButton"));
    // The order of this list is the order on screen from left to right. The element type is
    // spelled out because the members have different widget classes, from which no common type
    // could be deduced.
    for (QWidget* widget : std::initializer_list<QWidget*>{mCustom, mMode, mSize, mFeather, mOpacity, mBrusko,
                                                           mErase, overflow, mInvert, mReset})
        row->addWidget(widget);
    row->addStretch(1);
    // The rarely changed controls wait in the overflow menu.
    for (QWidget* widget : std::initializer_list<QWidget*>{mFlow, mAngle, mSpacingOn, mSpacing, mTransition,
                                                           mThreshold, mSizeWacom, mOpacityWacom})
        overflow->addWidget(widget);

    using Bar = TessolMaskingBrushOptionsBar;
    forward(mSize, this, &Bar::brushSizeChanging, &Bar::brushSizeChanged);
    forward(mFeather, this, &Bar::brushFeatherChanging, &Bar::brushFeatherChanged);
    // Bar is named explicitly here because it cannot be deduced from a nullptr argument. The null
    // stands for the live signal, so opacity is reported once it has settled.
    forward<Bar>(mOpacity, this, nullptr, &Bar::brushOpacityChanged);
    forward<Bar>(mFlow, this, nullptr, &Bar::brushFlowChanged);
    forward(mAngle, this, &Bar::brushAngleChanging, &Bar::brushAngleChanged);
    forward<Bar>(mSpacing, this, nullptr, &Bar::brushSpacingChanged);
    forward<Bar>(mTransition, this, nullptr, &Bar::bruskoTransitionChanged);
    forward<Bar>(mThreshold, this, nullptr, &Bar::bruskoThresholdChanged);
    // The check box just reports its state. It does not enable the spacing slider; the owner does
    // that through setBrushSpacingEnabled().
    forwardState(mSpacingOn, this, &Bar::brushSpacingEnabledChanged);
    forwardState(mBrusko, this, &Bar::bruskoStateChanged);
    forwardState(mErase, this, &Bar::eraseModeStateChanged);
    forwardState(mSizeWacom, this, &Bar::brushSizeWacomStateChanged);
    forwardState(mOpacityWacom, this, &Bar::brushOpacityWacomStateChanged);
    connect(mMode, &TessolBrushModeComboBox::brushModeChanged, this, &Bar::brushModeChanged);
    connect(mInvert, &QAbstractButton::clicked, this, &Bar::invertClicked);
    connect(mReset, &QAbstractButton::clicked, this, &Bar::resetClicked);
    // Matches the Spacing check box, which starts unchecked.
    setBrushSpacingEnabled(false);
}

void TessolMaskingBrushOptionsBar::setResetButtonToolTip(const QString& text) {
    mReset->setToolTip(text);
}
void TessolMaskingBrushOptionsBar::setInvertButtonToolTip(const QString& text) {
    mInvert->setToolTip(text);
}
// Like the setters after it, moves the control without emitting the bar's signals, so a host can
// load stored brush settings without receiving them back as edits.
void TessolMaskingBrushOptionsBar::setBrushSizeAndBlockSignals(int value) {
    setSlider(mSize, value);
}
void TessolMaskingBrushOptionsBar::setBrushFeatherAndBlockSignals(int value) {
    setSlider(mFeather, value);
}
void TessolMaskingBrushOptionsBar::setBrushOpacityAndBlockSignals(int value) {
    setSlider(mOpacity, value);
}
void TessolMaskingBrushOptionsBar::setBrushFlowAndBlockSignals(int value) {
    setSlider(mFlow, value);
}
void TessolMaskingBrushOptionsBar::setBrushAngleAndBlockSignals(int value) {
    setSlider(mAngle, value);
}
void TessolMaskingBrushOptionsBar::setBrushSpacingAndBlockSignals(int value) {
    setSlider(mSpacing, value);
}
// Changes the tick and leaves the slider's enabled state alone, so setBrushSpacingEnabled() has to
// be called along with it when the two should agree.
void TessolMaskingBrushOptionsBar::setBrushSpacingCheckBoxAndBlockSignals(Qt::CheckState state) {
    setChecked(mSpacingOn, state);
}
void TessolMaskingBrushOptionsBar::setBrushSpacingEnabled(bool enabled) {
    mSpacing->setEnabled(enabled);
}
void TessolMaskingBrushOptionsBar::setBruskoStateAndBlockSignals(Qt::CheckState state) {
    setChecked(mBrusko, state);
}
void TessolMaskingBrushOptionsBar::setBruskoThresholdAndBlockSignals(int value) {
    setSlider(mThreshold, value);
}
void TessolMaskingBrushOptionsBar::setBruskoTransitionAndBlockSignals(int value) {
    setSlider(mTransition, value);
}
void TessolMaskingBrushOptionsBar::setBrushSizeWacomStateAndBlockSignals(Qt::CheckState state) {
    setChecked(mSizeWacom, state);
}
void TessolMaskingBrushOptionsBar::setBrushOpacityWacomStateAndBlockSignals(Qt::CheckState state) {
    setChecked(mOpacityWacom, state);
}
void TessolMaskingBrushOptionsBar::setEraseModeCheckBoxEnabled(bool enabled) {
    mErase->setEnabled(enabled);
}
// A mode the combo box does not list is ignored and the shown mode stays.
void TessolMaskingBrushOptionsBar::setBrushModeAndBlockSignals(TessolBrushMode mode) {
    mMode->setBrushModeAndBlockSignals(mode);
}
void TessolMaskingBrushOptionsBar::setupBrushSizes() {
    mSize->useStandardBrushSizes();
}

// ---- Mask bug ----------------------------------------------------------------------------

TessolMaskingBugOptionsBar::TessolMaskingBugOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    QHBoxLayout* row = barRow(this);
    mPresets = new TessolComboBox(this);
    mPresets->setObjectName(QStringLiteral("mBugPresetComboBox"));
    // Entry 0 stands for a bug that matches no preset.
    const char* presets[kPresetCount] = {QT_TR_NOOP("Custom"),          QT_TR_NOOP("Vignette"),
                                         QT_TR_NOOP("Strong Vignette"), QT_TR_NOOP("Linear Top"),
                                         QT_TR_NOOP("Linear Bottom"),   QT_TR_NOOP("Linear Left"),
                                         QT_TR_NOOP("Linear Right")};
    for (const char* name : presets)
        mPresets->addItem(tr(name));
    mShape = new TessolComboBox(this);
    mShape->setObjectName(QStringLiteral("mBugShapeComboBox"));
    // Four letters plus the terminating zero fill code exactly, so a longer code does not compile.
    const struct {
        const char* text;
        const char code[5];
    } shapes[] = {{QT_TR_NOOP("None"), "bsNO"},
                  {QT_TR_NOOP("Linear"), "bsGR"},
                  {QT_TR_NOOP("Mirrored"), "bsGM"},
                  {QT_TR_NOOP("Ellipse Inside"), "bsEO"},
                  {QT_TR_NOOP("Ellipse Outside"), "bsRI"}};
    // The number made from the code is stored as item data. Signals and setters go by that number,
    // so the order of the shapes can change without affecting them.
    for (const auto& shape : shapes)
        mShape->addItem(tr(shape.text), QVariant::fromValue(TessolBrushModeCode(shape.code)));
    mOpacity = percentSlider(this, tr("Opacity"), "mOpacityWidget");
    mFeather = percentSlider(this, tr("Feather"), "mEdgeFeatherWidget");
    mRangeOn = new TessolCheckBox(tr("Color Range"), this);
    mRangeOn->setObjectName(QStringLiteral("mColorRangeCheckBox"));
    mRange = percentSlider(this, QString(), "mColorRangeValueWidget");
    mAdd = new TessolButton(tr("Add"), this);
    mAdd->setObjectName(QStringLiteral("mAddButton"));
    mDelete = new TessolButton(tr("Delete"), this);
    mDelete->setObjectName(QStringLiteral("mDeleteButton"));
    mReset = new TessolButton(tr("Reset"), this);
    mReset->setObjectName(QStringLiteral("mResetButton"));
    mStamp = new TessolButton(tr("Stamp"), this);
    mStamp->setObjectName(QStringLiteral("mStampPresetButton"));
    for (QWidget* widget : std::initializer_list<QWidget*>{mPresets, mShape, mOpacity, mFeather, mRangeOn,
                                                           mRange, mAdd, mDelete, mReset, mStamp})
        row->addWidget(widget);
    row->addStretch(1);

    using Bar = TessolMaskingBugOptionsBar;
    // Reports the index of the preset, while the shape signals below report the stored code.
    connect(mPresets, qOverload<int>(&QComboBox::activated), this, &Bar::bugPresetChangedSignal);
    // highlighted follows the pointer or the arrow keys through the open list and so gives a live
    // preview; activated below is the commit. Closing the list without a choice sends no commit,
    // so a host that previews has to handle that.
    connect(mShape, qOverload<int>(&QComboBox::highlighted), this,
            [this](int index) { emit bugShapeChangingSignal(mShape->itemData(index).toUInt()); });
    connect(mShape, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { emit bugShapeChangedSignal(mShape->itemData(index).toUInt()); });
    forward(mOpacity, this, &Bar::opacityChangingSignal, &Bar::opacityChangedSignal);
    // Tells the host that the drag has ended, as a signal apart from the value signals. The two
    // arguments of handleReleased are dropped.
    connect(mOpacity->slider(), &TessolHSliderBase::handleReleased, this,
            [this](int, int) { emit opacitySliderReleasedSignal(); });
    forward(mFeather, this, &Bar::edgeFeatherChangingSignal, &Bar::edgeFeatherChangedSignal);
    connect(mFeather->slider(), &TessolHSliderBase::handleReleased, this,
            [this](int, int) { emit edgeFeatherSliderReleasedSignal(); });
    forwardState(mRangeOn, this, &Bar::colorRangeMaskEnabledChangedSignal);
    // The slider works apart from the Color Range check box: its signals go out whether or not the
    // box is ticked.
    forward(mRange, this, &Bar::colorRangeMaskValueChangingSignal, &Bar::colorRangeMaskValueChangedSignal);
    connect(mRange->slider(), &TessolHSliderBase::handleReleased, this,
            [this](int, int) { emit colorRangeMaskValuerReleasedSignal(); });
    connect(mAdd, &QAbstractButton::clicked, this, &Bar::addBugSignal);
    connect(mDelete, &QAbstractButton::clicked, this, &Bar::deleteBugSignal);
    connect(mReset, &QAbstractButton::clicked, this, &Bar::resetClickedSignal);
    connect(mStamp, &QAbstractButton::clicked, this, &Bar::stampPresetClickedSignal);
}

// Lets the host attach its own data to a preset. An index outside the list is ignored here, and
// presetUserData() returns an invalid QVariant for it.
void TessolMaskingBugOptionsBar::setPresetUserData(int index, const QVariant& data) {
    mPresets->setItemData(index, data);
}
QVariant TessolMaskingBugOptionsBar::presetUserData(int index) const {
    return mPresets->itemData(index);
}
int TessolMaskingBugOptionsBar::presetCount() const {
    return mPresets->count();
}
void TessolMaskingBugOptionsBar::showStampPresetButton(bool show) {
    mStamp->setVisible(show);
}
bool TessolMaskingBugOptionsBar::isStampPresetButtonShown() const {
    // Asks whether the button itself was hidden, so the answer holds before the bar is on screen.
    return !mStamp->isHidden();
}
void TessolMaskingBugOptionsBar::setAddButtonEnabled(bool enabled) {
    mAdd->setEnabled(enabled);
}
void TessolMaskingBugOptionsBar::setDeleteButtonEnabled(bool enabled) {
    mDelete->setEnabled(enabled);
}
// Index 0 selects Custom, the entry for values that fit no preset.
void TessolMaskingBugOptionsBar::setBugPresetAndBlockSignals(int index) {
    const QSignalBlocker block(mPresets);
    mPresets->setCurrentIndex(index);
}
int TessolMaskingBugOptionsBar::bugPreset() const {
    return mPresets->currentIndex();
}
// Finds the entry by its stored code. A shape that is not listed leaves the selection unchanged,
// so bugShape() may differ from what was passed in.
void TessolMaskingBugOptionsBar::setBugShapeAndBlockSignals(TessolBugShape shape) {
    const int index = mShape->findData(QVariant::fromValue(shape));
    if (index < 0) return;
    const QSignalBlocker block(mShape);
    mShape->setCurrentIndex(index);
}
// Gives 0 when nothing is selected, because the invalid QVariant converts to 0.
TessolBugShape TessolMaskingBugOptionsBar::bugShape() const {
    return mShape->currentData().toUInt();
}
void TessolMaskingBugOptionsBar::setOpacityAndBlockSignals(int value) {
    setSlider(mOpacity, value);
}
void TessolMaskingBugOptionsBar::setEdgeFeatherAndBlockSignals(int value) {
    setSlider(mFeather, value);
}
void TessolMaskingBugOptionsBar::setColorRangeMaskCheckedAndBlockSignals(bool checked) {
    // The box is set through a Qt::CheckState, so the bool is mapped to the two definite states
    // and not to the partial one.
    setChecked(mRangeOn, checked ? Qt::Checked : Qt::Unchecked);
}
void TessolMaskingBugOptionsBar::setColorRangeMaskValueAndBlockSignals(int value) {
    setSlider(mRange, value);
}

// ---- Retouch brushes ---------------------------------------------------------------------

TessolRetouchBrushOptionsBar::TessolRetouchBrushOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    QHBoxLayout* row = barRow(this);
    mSize = labelledSlider<TessolBrushSizePopupSliderEditWidget>(this, tr("Size"), "mBrushSizeWidget");
    mFeather = percentSlider(this, tr("Feather"), "mBrushFeatherWidget");
    mOpacity = percentSlider(this, tr("Opacity"), "mBrushOpacityWidget");
    mSizeWacom = new TessolCheckBox(tr("Pressure Adjusts Size"), this);
    mSizeWacom->setObjectName(QStringLiteral("mBrushSizeWacomCheckBox"));
    for (QWidget* widget : std::initializer_list<QWidget*>{mSize, mFeather, mOpacity, mSizeWacom})
        row->addWidget(widget);
    row->addStretch(1);
    using Bar = TessolRetouchBrushOptionsBar;
    forward(mSize, this, &Bar::brushSizeChanging, &Bar::brushSizeChanged);
    forward(mFeather, this, &Bar::brushFeatherChanging, &Bar::brushFeatherChanged);
    // Opacity has a live signal here as well, unlike in the masking bar, which reports just the
    // settled value.
    forward(mOpacity, this, &Bar::brushOpacityChanging, &Bar::brushOpacityChanged);
    forwardState(mSizeWacom, this, &Bar::brushSizeWacomStateChanged);
}

void TessolRetouchBrushOptionsBar::setBrushSizeAndBlockSignals(int value) {
    setSlider(mSize, value);
}
void TessolRetouchBrushOptionsBar::setBrushFeatherAndBlockSignals(int value) {
    setSlider(mFeather, value);
}
void TessolRetouchBrushOptionsBar::setBrushOpacityAndBlockSignals(int value) {
    setSlider(mOpacity, value);
}
void TessolRetouchBrushOptionsBar::setBrushSizeWacomStateAndBlockSignals(Qt::CheckState state) {
    setChecked(mSizeWacom, state);
}
// Hidden widgets take no room in a box layout, so the controls after them move up.
void TessolRetouchBrushOptionsBar::setOpacityAndFeatherVisible(bool visible) {
    mFeather->setVisible(visible);
    mOpacity->setVisible(visible);
}
// Limits set through the two methods below survive this call, since it just rebuilds the steps
// between them.
void TessolRetouchBrushOptionsBar::setupBrushSizes() {
    mSize->useStandardBrushSizes();
}
void TessolRetouchBrushOptionsBar::setMinimumBrushSize(int size) {
    mSize->setMinimumBrushSize(size);
}
// A maximum below the current minimum is raised to it, so call setMinimumBrushSize() first when
// changing both.
void TessolRetouchBrushOptionsBar::setMaximumBrushSize(int size) {
    mSize->setMaximumBrushSize(size);
}

// ---- Quick mask and refine ---------------------------------------------------------------

TessolBrushModeSizeOptionsBar::TessolBrushModeSizeOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    // The row is kept and gets no stretch here: subclasses append their own widgets and then the
    // stretch. A stretch added at this point would push those widgets to the far end.
    mRow = barRow(this);
    mMode = new TessolBrushModeComboBox(this);
    mMode->setObjectName(QStringLiteral("mBrushModeComboBox"));
    mSize = labelledSlider<TessolBrushSizePopupSliderEditWidget>(this, tr("Size"), "mBrushSizeWidget");
    mSizeWacom = new TessolCheckBox(tr("Pressure Adjusts Size"), this);
    mSizeWacom->setObjectName(QStringLiteral("mBrushSizeWacomCheckBox"));
    mRow->addWidget(mMode);
    mRow->addWidget(mSize);
    mRow->addWidget(mSizeWacom);
    using Bar = TessolBrushModeSizeOptionsBar;
    forward(mSize, this, &Bar::brushSizeChanging, &Bar::brushSizeChanged);
    forwardState(mSizeWacom, this, &Bar::brushSizeWacomStateChanged);
    connect(mMode, &TessolBrushModeComboBox::brushModeChanged, this, &Bar::brushModeChanged);
}

void TessolBrushModeSizeOptionsBar::setBrushSizeAndBlockSignals(int value) {
    setSlider(mSize, value);
}
void TessolBrushModeSizeOptionsBar::setBrushSizeWacomStateAndBlockSignals(Qt::CheckState state) {
    setChecked(mSizeWacom, state);
}
void TessolBrushModeSizeOptionsBar::setBrushModeAndBlockSignals(TessolBrushMode mode) {
    mMode->setBrushModeAndBlockSignals(mode);
}
void TessolBrushModeSizeOptionsBar::setupBrushSizes() {
    mSize->useStandardBrushSizes();
}

TessolQuickMaskOptionsBar2::TessolQuickMaskOptionsBar2(QWidget* parent)
    : TessolBrushModeSizeOptionsBar(parent) {
    // Continues the row of the base class, so these controls stand to the right of mode, size and
    // pressure.
    QHBoxLayout* row = rowLayout();
    mHUD = new TessolCheckBox(tr("Show HUD"), this);
    mHUD->setObjectName(QStringLiteral("mShowHUDCheckBox"));
    mRefine = new TessolCheckBox(tr("Refine Edge"), this);
    mRefine->setObjectName(QStringLiteral("mRefineEdgeCheckBox"));
    mOverlay = labelledSlider<TessolHSliderEditWidget>(this, tr("Overlay"), "mOverlayOpacityWidget");
    // Set by hand because percentSlider() creates the popup kind of slider, and this one is a
    // TessolHSliderEditWidget.
    mOverlay->setRange(0, 100);
    mReset = new TessolButton(tr("Reset"), this);
    mReset->setObjectName(QStringLiteral("mResetButton"));
    mApply = new TessolButton(tr("Apply"), this);
    mApply->setObjectName(QStringLiteral("mApplyButton"));
    mDone = new TessolButton(tr("Done"), this);
    mDone->setObjectName(QStringLiteral("mDoneButton"));
    for (QWidget* widget : std::initializer_list<QWidget*>{mHUD, mRefine, mOverlay, mReset, mApply, mDone})
        row->addWidget(widget);
    // Has to come after the last widget, so that the free space gathers at the end of the row.
    row->addStretch(1);
    using Bar = TessolQuickMaskOptionsBar2;
    forwardState(mRefine, this, &Bar::refineEdgeStateChanged);
    forward(mOverlay, this, &Bar::overlayOpacityChanging, &Bar::overlayOpacityChanged);
}

TessolRefineBrushOptionsBar::TessolRefineBrushOptionsBar(QWidget* parent)
    : TessolBrushModeSizeOptionsBar(parent) {
    // The base offers Paint Out and Paint In; erasing is added for this bar and can then be
    // selected through setBrushModeAndBlockSignals().
    brushModeWidget()->addEraseMode();
    rowLayout()->addStretch(1);
}

// ---- Text --------------------------------------------------------------------------------

void VXTextToolUiProperties::clamp() {
    // Must come before the clamp: comparisons with NaN are false, so std::clamp would let it pass.
    // NaN and both infinities become 72, while a finite size out of range goes to the nearer
    // limit.
    if (!std::isfinite(fontSize)) fontSize = 72.0;
    fontSize = std::clamp(fontSize, kMinFontSize, kMaxFontSize);
    // The range matches the three entries of the alignment box: 0 left, 1 center, 2 right. A value
    // of 7 becomes 2.
    alignment = std::clamp(alignment, 0, 2);
    textOpacity = std::clamp(textOpacity, 0, 100);
    backgroundOpacity = std::clamp(backgroundOpacity, 0, 100);
    // Same order as for the font size: non-finite values turn into single spacing before the
    // limits apply.
    if (!std::isfinite(lineSpacing)) lineSpacing = 1.0;
    lineSpacing = std::clamp(lineSpacing, kMinLineSpacing, kMaxLineSpacing);
    characterSpacing = std::clamp(characterSpacing, kMinCharacterSpacing, kMaxCharacterSpacing);
    // An invalid colour falls back to white for the text and, below, to black for the background,
    // so the two defaults contrast.
    if (!textColor.isValid()) textColor = QColor(255, 255, 255);
    if (!backgroundColor.isValid()) backgroundColor = QColor(0, 0, 0);
}

// Compares doubles exactly, so a record differs from its clamped copy if clamping changed a value,
// and an unclamped NaN makes a record unequal even to itself. A new property has to be added here,
// or a change to it goes unnoticed.
bool VXTextToolUiProperties::operator==(const VXTextToolUiProperties& o) const {
    return fontFamily == o.fontFamily && fontSize == o.fontSize && bold == o.bold && italic == o.italic &&
           underline == o.underline && lineSpacing == o.lineSpacing &&
           characterSpacing == o.characterSpacing && textColor == o.textColor && alignment == o.alignment &&
           textOpacity == o.textOpacity && backgroundFill == o.backgroundFill &&
           backgroundColor == o.backgroundColor && backgroundOpacity == o.backgroundOpacity;
}

TessolTextToolOptionsBar::TessolTextToolOptionsBar(QWidget* parent) : TessolToolOptionsBar(parent) {
    QHBoxLayout* row = barRow(this);
    // Names the widget and sets its tooltip. The result is a plain QWidget pointer, so callers
    // keep the typed pointer they already have.
    auto named = [](QWidget* w, const char* name, const QString& tip) {
        w->setObjectName(QLatin1String(name));
        w->setToolTip(tip);
        return w;
    };
    mFont = new TessolFontComboBox(this);
    named(mFont, "mFontCombo", tr("Font"));
    mFont->setMaximumWidth(180);
    mSize = new QDoubleSpinBox(this);
    named(mSize, "mFontSizeSpin", tr("Font size in points (one point is one pixel of the photo)"));
    // Uses the same constants as clamp(), so a value the box accepts is not altered again on its
    // way to the tool.
    mSize->setRange(VXTextToolUiProperties::kMinFontSize, VXTextToolUiProperties::kMaxFontSize);
    mSize->setDecimals(1);
    // valueChanged waits until the entry is finished. With tracking on, typing 120 could send 12
    // to the tool on the way.
    mSize->setKeyboardTracking(false);
    auto toggle = [&](const QString& text, const char* name, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setCheckable(true);
        named(b, name, tip);
        return b;
    };
    mBold = toggle(tr("B"), "mBoldButton", tr("Bold"));
    // Changes a copy of the button's font and sets it back, so the other attributes stay; the
    // letter then shows the style it switches.
    QFont bold = mBold->font();
    bold.setBold(true);
    mBold->setFont(bold);
    mItalic = toggle(tr("I"), "mItalicButton", tr("Italic"));
    QFont italic = mItalic->font();
    italic.setItalic(true);
    mItalic->setFont(italic);
    mUnderline = toggle(tr("U"), "mUnderlineButton", tr("Underline"));
    QFont underline = mUnderline->font();
    underline.setUnderline(true);
    mUnderline->setFont(underline);
    mLineSpacing = new QDoubleSpinBox(this);
    named(mLineSpacing, "mLineSpacingSpin", tr("Line spacing (1 is single)"));
    mLineSpacing->setRange(VXTextToolUiProperties::kMinLineSpacing, VXTextToolUiProperties::kMaxLineSpacing);
    mLineSpacing->setDecimals(2);
    mLineSpacing->setSingleStep(0.1);
    mLineSpacing->setKeyboardTracking(false);
    mCharacterSpacing = new QSpinBox(this);
    named(mCharacterSpacing, "mCharacterSpacingSpin",
          tr("Character spacing: the percentage of each character's width added after it"));
    // As with the font size, the limits come from the property record, so box and clamp() agree.
    mCharacterSpacing->setRange(VXTextToolUiProperties::kMinCharacterSpacing,
                                VXTextToolUiProperties::kMaxCharacterSpacing);
    mCharacterSpacing->setSingleStep(5);
    mCharacterSpacing->setSuffix(QStringLiteral(" %"));
    mCharacterSpacing->setKeyboardTracking(false);
    mColor = new TessolColorButton(this);
    named(mColor, "mTextColorButton", tr("Text color"));
    mAlign = new QComboBox(this);
    named(mAlign, "mAlignmentCombo", tr("Alignment"));
    // The order is the meaning of the alignment property: the index is stored in it directly.
    mAlign->addItems({tr("Left"), tr("Center"), tr("Right")});
    mOpacity = new QSpinBox(this);
    named(mOpacity, "mTextOpacitySpin", tr("Text opacity"));
    mOpacity->setRange(0, 100);
    mOpacity->setSuffix(QStringLiteral(" %"));
    mOpacity->setKeyboardTracking(false);
    mFill = new QCheckBox(tr("Background"), this);
    named(mFill, "mBackgroundFillCheck", tr("Fill the box's background"));
    mFillColor = new TessolColorButton(this);
    named(mFillColor, "mBackgroundColorButton", tr("Background color"));
    mDropper = new TessolDropperToolButton(this);
    mDropper->setObjectName(QStringLiteral("mBackgroundColorDropper"));
    mDropper->setToolTip(tr("Pick the background color from the photo"));
    mDropper->setCheckable(true);
    mFillOpacity = new QSpinBox(this);
    named(mFillOpacity, "mBackgroundOpacitySpin", tr("Background opacity"));
    mFillOpacity->setRange(0, 100);
    mFillOpacity->setSuffix(QStringLiteral(" %"));
    mFillOpacity->setKeyboardTracking(false);
    mDuplicate = new QToolButton(this);
    mDuplicate->setText(tr("Duplicate"));
    named(mDuplicate, "mDuplicateButton", tr("Duplicate the selected text"));
    mDelete = new QToolButton(this);
    mDelete->setText(tr("Delete"));
    named(mDelete, "mDeleteButton", tr("Delete the selected text"));
    for (QWidget* w : std::initializer_list<QWidget*>{
             mFont, mSize, mBold, mItalic, mUnderline, mColor, mAlign, mLineSpacing, mCharacterSpacing,
             mOpacity, mFill, mFillColor, mDropper, mFillOpacity, mDuplicate, mDelete})
        row->addWidget(w);
    row->addStretch(1);
    // Runs before the connections below, so filling the controls from the initial record cannot
    // call a handler.
    showTextProperties(mProperties);
    // Without a box there is nothing to duplicate or delete, so both buttons start disabled.
    textToolStatusChanged(false);

    // The handlers from here on follow one pattern: write the control's value to its field in
    // mProperties, then call changed() with the flag of that field.
    connect(mFont, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        mProperties.fontFamily = f.family();
        changed(kFontFamily);
    });
    // qOverload picks the version with a double, since Qt 5 also has a valueChanged overload with
    // a string.
    connect(mSize, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        mProperties.fontSize = v;
        changed(kFontSize);
    });
    connect(mBold, &QToolButton::toggled, this, [this](bool on) {
        mProperties.bold = on;
        changed(kBold);
    });
    connect(mItalic, &QToolButton::toggled, this, [this](bool on) {
        mProperties.italic = on;
        changed(kItalic);
    });
    connect(mUnderline, &QToolButton::toggled, this, [this](bool on) {
        mProperties.underline = on;
        changed(kUnderline);
    });
    connect(mLineSpacing, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        mProperties.lineSpacing = v;
        changed(kLineSpacing);
    });
    connect(mCharacterSpacing, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        mProperties.characterSpacing = v;
        changed(kCharacterSpacing);
    });
    // A click just opens the chooser; a new colour arrives separately through colorChanged below.
    connect(mColor, &QToolButton::clicked, this, [this] { mColor->chooseColor(tr("Text Color")); });
    connect(mColor, &TessolColorButton::colorChanged, this, [this](const QColor& c) {
        mProperties.textColor = c;
        changed(kTextColor);
    });
    // currentIndexChanged also fires when code sets the index, which is why showTextProperties()
    // blocks this box.
    connect(mAlign, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        mProperties.alignment = i;
        changed(kAlignment);
    });
    connect(mOpacity, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        mProperties.textOpacity = v;
        changed(kTextOpacity);
    });
    connect(mFill, &QCheckBox::toggled, this, [this](bool on) {
        mProperties.backgroundFill = on;
        changed(kBackgroundFill);
    });
    connect(mFillColor, &QToolButton::clicked, this,
            [this] { mFillColor->chooseColor(tr("Background Color")); });
    connect(mFillColor, &TessolColorButton::colorChanged, this, [this](const QColor& c) {
        mProperties.backgroundColor = c;
        changed(kBackgroundColor);
    });
    connect(mFillOpacity, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        mProperties.backgroundOpacity = v;
        changed(kBackgroundOpacity);
    });
    // Switches the picking mode of the tool on and off; it does not write to mProperties. The
    // dropper button is set from outside through setBackgroundColorEyeDropperChecked().
    connect(mDropper, &QToolButton::toggled, this, [this](bool on) {
        if (mTextTool) mTextTool->setBackgroundColorEyeDropperActive(on);
    });
    connect(mDuplicate, &QToolButton::clicked, this, [this] {
        if (mTextTool) mTextTool->duplicateCurrentText();
    });
    connect(mDelete, &QToolButton::clicked, this, [this] {
        if (mTextTool) mTextTool->deleteCurrentText();
    });
}

// Clamps first, so the tool receives values within the limits. It gets the whole record, and what
// tells it which field the user touched. Without a tool the edit still stays in mProperties. The
// controls are not refreshed from the clamped values.
void TessolTextToolOptionsBar::changed(int32_t what) {
    mProperties.clamp();
    if (mTextTool) mTextTool->textPropertiesChanged(mProperties, what);
}

void TessolTextToolOptionsBar::showTextProperties(const VXTextToolUiProperties& properties) {
    mProperties = properties;
    mProperties.clamp();
    // Covers the thirteen property controls until the function returns. Without it, each control
    // that changes would run its handler and send the record back to the tool as an edit. The
    // dropper is left out because it holds no property.
    const QSignalBlocker b1(mFont), b2(mSize), b3(mBold), b4(mItalic), b5(mColor), b6(mAlign), b7(mOpacity),
        b8(mFill), b9(mFillColor), b10(mFillOpacity), b11(mUnderline), b12(mLineSpacing),
        b13(mCharacterSpacing);
    mFont->setFamilyAndBlockSignals(mProperties.fontFamily);
    mSize->setValue(mProperties.fontSize);
    mBold->setChecked(mProperties.bold);
    mItalic->setChecked(mProperties.italic);
    mUnderline->setChecked(mProperties.underline);
    mLineSpacing->setValue(mProperties.lineSpacing);
    mCharacterSpacing->setValue(mProperties.characterSpacing);
    mColor->setColor(mProperties.textColor);
    // Within 0 to 2 after the clamp above, so an entry is selected whatever was passed in.
    mAlign->setCurrentIndex(mProperties.alignment);
    mOpacity->setValue(mProperties.textOpacity);
    mFill->setChecked(mProperties.backgroundFill);
    mFillColor->setColor(mProperties.backgroundColor);
    mFillOpacity->setValue(mProperties.backgroundOpacity);
}

// hasBox says whether there is a text box for the two buttons to act on; their handlers do not
// check this themselves, just that a tool is attached.
void TessolTextToolOptionsBar::textToolStatusChanged(bool hasBox) {
    mDuplicate->setEnabled(hasBox);
    mDelete->setEnabled(hasBox);
}

// Blocked because the toggled handler would otherwise call the tool back to switch the picking
// mode.
void TessolTextToolOptionsBar::setBackgroundColorEyeDropperChecked(bool checked) {
    const QSignalBlocker block(mDropper);
    mDropper->setChecked(checked);
}
