/*
 * Implements three option bars for retouching brushes that share the palette as the store of their
 * values, each under its own tool index. The retouch and Erasko bars reuse a ready-made widget
 * bar: their constructors connect edits to slots that write to the palette, and orderIn adds the
 * emitter's shortcut signals, after which the bar reads the value back. The healing bar builds its
 * own widgets and also drives a tool object, so its edit connections and its shortcut are made in
 * orderIn and removed in orderOut. Its tool must therefore be set before orderIn.
 */
#include "pcoptionsbarretouch.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QSignalBlocker>

#include <cmath>

#include "pcemitter.h"
#include "pctoolcalls.h"
#include "pctoolcontroller.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/moduleframework/KMFHost.h"
#include "vxmodulectrlr.h"

namespace {

// The emitter's size, feather and opacity shortcut signals to a bar's
// update slots (null: the bar has no such control).
template <typename Bar>
void connectShortcuts(PCEmitter* emitter, Bar* bar, void (Bar::*size)(), void (Bar::*feather)(),
                      void (Bar::*opacity)()) {
    // Each call adds a fresh set of connections, and Qt does not merge duplicates by default. Both
    // callers therefore run cutEmitter first.
    if (!emitter) return;
    // The signal is overloaded, and qOverload<> picks the form without arguments. The slots take
    // no value either; they fetch the new one from the palette.
    QObject::connect(emitter, qOverload<>(&PCEmitter::brushSizeChanged), bar, size);
    QObject::connect(emitter, &PCEmitter::brushSizeLarger, bar, size);
    QObject::connect(emitter, &PCEmitter::brushSizeSmaller, bar, size);
    if (feather) {
        QObject::connect(emitter, &PCEmitter::brushFeatherSofter, bar, feather);
        QObject::connect(emitter, &PCEmitter::brushFeatherHarder, bar, feather);
    }
    if (!opacity) return;
    // The list is deduced as one type, so these twelve signals must share one signature. A signal
    // with other parameters needs its own connect, as the overloaded brushOpacityChanged has
    // below.
    for (auto signal :
         {&PCEmitter::brushOpacity10, &PCEmitter::brushOpacity20, &PCEmitter::brushOpacity30,
          &PCEmitter::brushOpacity40, &PCEmitter::brushOpacity50, &PCEmitter::brushOpacity60,
          &PCEmitter::brushOpacity70, &PCEmitter::brushOpacity80, &PCEmitter::brushOpacity90,
          &PCEmitter::brushOpacity100, &PCEmitter::brushOpacityHarder, &PCEmitter::brushOpacitySofter})
        QObject::connect(emitter, signal, bar, opacity);
    QObject::connect(emitter, qOverload<>(&PCEmitter::brushOpacityChanged), bar, opacity);
}

} // namespace

// ---- Retouch and clone stamp -----------------------------------------------------------

PCOptionsBarRetouch::PCOptionsBarRetouch(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolRetouchBrushOptionsBar(parent), mLinks(moduleCtrlr) {
    setObjectName(QStringLiteral("PCOptionsBarRetouch"));
    using Bar = PCOptionsBarRetouch;
    // The changing and changed signals share a slot, so the palette follows the slider during a
    // drag: going from 20 to 35 stores each step the slider reports. The healing bar instead
    // stores its size on valueChanged alone.
    connect(this, &TessolRetouchBrushOptionsBar::brushSizeChanging, this, &Bar::onBrushSizeChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushSizeChanged, this, &Bar::onBrushSizeChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushFeatherChanging, this, &Bar::onBrushFeatherChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushFeatherChanged, this, &Bar::onBrushFeatherChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushOpacityChanging, this, &Bar::onBrushOpacityChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushOpacityChanged, this, &Bar::onBrushOpacityChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushSizeWacomStateChanged, this,
            &Bar::onBrushSizeWacomStateChanged);
}

PCOptionsBarRetouch::~PCOptionsBarRetouch() {
    mLinks.cutEmitter(this);
}

// setupBrushSizes runs first, so the limits and defaults given here are applied on top of what it
// sets up.
void PCOptionsBarRetouch::configureBrushSizes(int minimum, int maximum, int size, int feather, int opacity) {
    setupBrushSizes();
    setMaximumBrushSize(maximum);
    setMinimumBrushSize(minimum);
    brushSizeWidget()->setDefaultValue(size);
    brushFeatherWidget()->setDefaultValue(feather);
    brushOpacityWidget()->setDefaultValue(opacity);
}

void PCOptionsBarRetouch::orderIn() {
    mLinks.cutEmitter(this);
    using Bar = PCOptionsBarRetouch;
    connectShortcuts(mLinks.emitter(), this, &Bar::updateBrushSize, &Bar::updateBrushFeather,
                     &Bar::updateBrushOpacity);
}

// The three slots that take a value show a number handed in from outside, so they check that this
// bar's tool is current. mToolIndex is read at each call, so one class can serve both tools.
void PCOptionsBarRetouch::updateToolSizeSlider(int value) {
    if (mLinks.isCurrent(mToolIndex)) setBrushSizeAndBlockSignals(value);
}
void PCOptionsBarRetouch::updateToolFeatherSlider(int value) {
    if (mLinks.isCurrent(mToolIndex)) setBrushFeatherAndBlockSignals(value);
}
void PCOptionsBarRetouch::updateToolOpacitySlider(int value) {
    if (mLinks.isCurrent(mToolIndex)) setBrushOpacityAndBlockSignals(value);
}
// The update slots without a value read the palette under this bar's own index. What they show
// belongs to this tool whichever one is current, so no such check is needed.
void PCOptionsBarRetouch::updateBrushSize() {
    if (mLinks.palette()) setBrushSizeAndBlockSignals(mLinks.palette()->toolBrushSize(mToolIndex));
}
void PCOptionsBarRetouch::updateBrushFeather() {
    if (mLinks.palette()) setBrushFeatherAndBlockSignals(mLinks.palette()->toolBrushFeather(mToolIndex));
}
void PCOptionsBarRetouch::updateBrushOpacity() {
    if (mLinks.palette()) setBrushOpacityAndBlockSignals(mLinks.palette()->toolBrushOpacity(mToolIndex));
}
void PCOptionsBarRetouch::onBrushSizeChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushSize(mToolIndex, value);
}
// The check box reports an int state: Qt::Checked (2) stores true, while unchecked (0) and
// partially checked (1) store false.
void PCOptionsBarRetouch::onBrushSizeWacomStateChanged(int state) {
    if (mLinks.palette()) mLinks.palette()->setToolPressureSize(mToolIndex, state == Qt::Checked);
}
void PCOptionsBarRetouch::onBrushFeatherChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushFeather(mToolIndex, value);
}
void PCOptionsBarRetouch::onBrushOpacityChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushOpacity(mToolIndex, value);
}

// Reads everything again on each show, so changes made to the palette while the bar was hidden
// appear. Without a palette the widgets keep their contents.
void PCOptionsBarRetouch::showEvent(QShowEvent* event) {
    TessolRetouchBrushOptionsBar::showEvent(event);
    updateBrushSize();
    updateBrushFeather();
    updateBrushOpacity();
    if (mLinks.palette())
        setBrushSizeWacomStateAndBlockSignals(PCCheckState(mLinks.palette()->toolPressureSize(mToolIndex)));
    setOpacityAndFeatherVisible(true);
}

// ---- Erasko ----------------------------------------------------------------------------

PCOptionsBarErasko::PCOptionsBarErasko(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolRetouchBrushOptionsBar(parent), mLinks(moduleCtrlr) {
    setObjectName(QStringLiteral("PCOptionsBarErasko"));
    using Bar = PCOptionsBarErasko;
    connect(this, &TessolRetouchBrushOptionsBar::brushSizeChanging, this, &Bar::onBrushSizeChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushSizeChanged, this, &Bar::onBrushSizeChanged);
    connect(this, &TessolRetouchBrushOptionsBar::brushSizeWacomStateChanged, this,
            &Bar::onBrushSizeWacomStateChanged);
    if (mLinks.emitter())
        connect(mLinks.emitter(), qOverload<int>(&PCEmitter::brushSizeChanged), this,
                &Bar::updateToolSizeSlider);
    setOpacityAndFeatherVisible(false);
}

PCOptionsBarErasko::~PCOptionsBarErasko() {
    mLinks.cutEmitter(this);
}

// Sets just the default size. Unlike the other two bars, this one passes on no limits and has no
// feather or opacity to configure.
void PCOptionsBarErasko::configureBrushSizes(int size) {
    setupBrushSizes();
    brushSizeWidget()->setDefaultValue(size);
}

void PCOptionsBarErasko::orderIn() {
    mLinks.cutEmitter(this);
    using Bar = PCOptionsBarErasko;
    // Bar has to be spelled out here, because the compiler cannot deduce it from the two nullptr
    // arguments. They leave out the feather and opacity connections.
    connectShortcuts<Bar>(mLinks.emitter(), this, &Bar::updateBrushSize, nullptr, nullptr);
}

void PCOptionsBarErasko::updateToolSizeSlider(int value) {
    if (mLinks.isCurrent(17)) setBrushSizeAndBlockSignals(value);
}
void PCOptionsBarErasko::updateBrushSize() {
    if (mLinks.palette()) setBrushSizeAndBlockSignals(mLinks.palette()->toolBrushSize(17));
}
void PCOptionsBarErasko::onBrushSizeChanged(int value) {
    if (mLinks.palette()) mLinks.palette()->setToolBrushSize(17, value);
}
void PCOptionsBarErasko::onBrushSizeWacomStateChanged(int state) {
    if (mLinks.palette()) mLinks.palette()->setToolPressureSize(17, state == Qt::Checked);
}

// The size is read back from the palette as in the retouch bar. Feather and opacity are hidden
// again after the base class has handled the event.
void PCOptionsBarErasko::showEvent(QShowEvent* event) {
    TessolRetouchBrushOptionsBar::showEvent(event);
    updateBrushSize();
    if (mLinks.palette())
        setBrushSizeWacomStateAndBlockSignals(PCCheckState(mLinks.palette()->toolPressureSize(17)));
    setOpacityAndFeatherVisible(false);
}

// ---- Healing ---------------------------------------------------------------------------

PCOptionsBarRetouchHeal::PCOptionsBarRetouchHeal(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolToolOptionsBar(parent), mLinks(moduleCtrlr) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("PCOptionsBarRetouchHeal"));
    setWindowTitle(QStringLiteral("RetouchBrushOptionsBar"));
    resize(763, 36);
    setAutoFillBackground(false);
    auto* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(2);
    row->setContentsMargins(4, 0, 4, 0);
    // Sets the object name from a plain literal. The text is copied into a QString, so the pointer
    // is not kept.
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    mSize = new TessolBrushSizePopupSliderEditWidget(this);
    named(mSize, "mBrushSizeWidget");
    mSize->setLabelText(tr("Size"));
    mSize->setToolTip(tr("Set the brush size ([ ])"));
    mSize->useStandardBrushSizes();
    mSizeWacom = new TessolCheckBox(tr("Pressure Adjusts Size"), this);
    named(mSizeWacom, "mBrushSizeWacomCheckBox");
    mSizeWacom->setMinimumHeight(22);
    // Right-to-left layout puts the box after its text.
    mSizeWacom->setLayoutDirection(Qt::RightToLeft);
    mFeather = new TessolPopupSliderEditWidget(this);
    named(mFeather, "mBrushFeatherWidget");
    mFeather->setRange(0, 100);
    mFeather->setLabelText(tr("Feather"));
    mFeather->setToolTip(tr("Set the feather or hardness (shift [ ])"));
    mOpacity = new TessolPopupSliderEditWidget(this);
    named(mOpacity, "mBrushOpacityWidget");
    mOpacity->setRange(0, 100);
    mOpacity->setLabelText(tr("Opacity"));
    mOpacity->setToolTip(tr("Set the opacity or strength (alt [ ])"));
    auto* modeLabel = new TessolLabel(tr("Mode"), this);
    named(modeLabel, "mHealModeLabel");
    modeLabel->setToolTip(tr("Set the healing stroke mode"));
    mHealMode = new TessolComboBox(this);
    named(mHealMode, "mHealModeComboBox");
    // The row number is sent to the tool as the mode, 0 for Heal and 1 for Stamp, so reordering
    // these entries would change what the tool is told.
    mHealMode->addItems({tr("Heal"), tr("Stamp")});
    mHealMode->setMinimumHeight(22);
    mHealMode->setToolTip(tr("Set the healing stroke mode"));
    auto* overlayLabel = new TessolLabel(tr("Overlay"), this);
    named(overlayLabel, "mLabel");
    mOverlay = new TessolComboBox(this);
    named(mOverlay, "mComboBoxOverlay");
    // The order matters here as well: row 0 is sent to the tool as false and row 1 as true.
    mOverlay->addItems({tr("Auto"), tr("Selected")});
    mOverlay->setMinimumHeight(22);
    auto* overflow = new TessolOverflowToolButton(this);
    named(overflow, "mOverflowToolButton");
    mDelete = new TessolButton(tr("Delete"), this);
    named(mDelete, "mDeleteButton");
    mDelete->setMinimumSize(39, 20);
    mDone = new TessolButton(tr("Done"), this);
    named(mDone, "mDoneButton");
    row->addWidget(mSize);
    row->addWidget(mFeather);
    row->addWidget(mOpacity);
    row->addWidget(modeLabel);
    row->addWidget(mHealMode);
    row->addWidget(overlayLabel);
    row->addWidget(mOverlay);
    row->addWidget(overflow);
    row->addWidget(mDelete);
    row->addWidget(mDone);
    row->addStretch(1);
    // The pressure check box is not in the row itself; it is reached through the overflow button.
    overflow->addWidget(mSizeWacom);
    setTabFocusChildrenOnly(true);
}

PCOptionsBarRetouchHeal::~PCOptionsBarRetouchHeal() {
    // The overlay shortcut usually belongs to the host's main window rather than to this bar, so
    // it would outlive the bar and keep its key if orderOut did not delete it here.
    orderOut();
    mLinks.cutEmitter(this);
}

void PCOptionsBarRetouchHeal::configureBrushSizes(int minimum, int maximum, int size, int feather,
                                                  int opacity) {
    mSize->useStandardBrushSizes();
    mSize->setMaximumBrushSize(maximum);
    mSize->setMinimumBrushSize(minimum);
    mSize->setDefaultValue(size);
    mFeather->setDefaultValue(feather);
    mOpacity->setDefaultValue(opacity);
}

// Signals are not blocked, so between orderIn and orderOut a changed index also reaches the tool
// through setHealMode, just as a user's choice would.
void PCOptionsBarRetouchHeal::setHealModeIndex(int index) {
    mHealMode->setCurrentIndex(index);
}
int PCOptionsBarRetouchHeal::healModeIndex() const {
    return mHealMode->currentIndex();
}
void PCOptionsBarRetouchHeal::setFeatherValue(int value) {
    mFeather->setValueAndBlockSignals(value);
}
void PCOptionsBarRetouchHeal::setOpacityValue(int value) {
    mOpacity->setValueAndBlockSignals(value);
}
// Index 26 is the healing tool. Values meant for another current tool are ignored, here and in the
// opacity and size versions.
void PCOptionsBarRetouchHeal::updateFeatherIfCurrent(int value) {
    if (mLinks.isCurrent(26)) setFeatherValue(value);
}
void PCOptionsBarRetouchHeal::updateOpacityIfCurrent(int value) {
    if (mLinks.isCurrent(26)) setOpacityValue(value);
}
void PCOptionsBarRetouchHeal::setDeleteEnabled(bool enabled) {
    mDelete->setEnabled(enabled);
}
void PCOptionsBarRetouchHeal::updateToolSizeSlider(int value) {
    if (mLinks.isCurrent(26)) mSize->setValueAndBlockSignals(value);
}

// Refreshes the bar from the selected heal. Delete is updated even when the tool is not current;
// the sliders then stay as they are, so another tool's changes do not disturb them.
void PCOptionsBarRetouchHeal::updateControls() {
    if (!mTool) {
        setDeleteEnabled(false);
        return;
    }
    setDeleteEnabled(PCToolCall::get<bool>(mTool, "canDeleteHeal()", false));
    if (!mLinks.isCurrent(26)) return;
    // The tool reports opacity as a float while the slider holds whole numbers. The cast cuts off
    // the fraction, so 62.7 is shown as 62.
    setOpacityValue(int(PCToolCall::get<float>(mTool, "healOpacity()", float(mOpacity->value()))));
    setFeatherValue(PCToolCall::get<int>(mTool, "healFeather()", mFeather->value()));
}

void PCOptionsBarRetouchHeal::orderIn() {
    // Starts from a clean state, so a second orderIn leaves neither doubled connections nor a
    // second shortcut on the same key, which Qt would treat as ambiguous.
    orderOut();
    PCToolController* palette = mLinks.palette();
    KMFToolCtrlrBase* tool = mTool;
    // Keeps just the connections that Qt reports as made; a failed connect gives an empty handle,
    // which is skipped.
    auto keep = [this](QMetaObject::Connection connection) {
        if (connection) mConnections.append(connection);
    };
    // The tool is known here by its base type, so the signal is looked up by name at run time, and
    // a tool without it is passed over. Because SLOT also works by name, renaming refreshFromTool
    // would still compile but break the refresh.
    if (tool && tool->metaObject()->indexOfSignal("targetStrokeBundleDidChange()") >= 0)
        keep(connect(tool, SIGNAL(targetStrokeBundleDidChange()), this, SLOT(refreshFromTool())));
    keep(connect(mDelete, &QAbstractButton::clicked, [tool] { PCToolCall::call(tool, "deleteHeal()"); }));
    keep(connect(mDone, &QAbstractButton::clicked, [palette] {
        if (palette) palette->selectPanAndZoomTool();
    }));
    // The mode the module keeps, shown before the choice is listened to.
    if (tool) mHealMode->setCurrentIndex(PCToolCall::get<int>(tool, "healMode()", mHealMode->currentIndex()));
    keep(connect(mHealMode, qOverload<int>(&QComboBox::currentIndexChanged),
                 [tool](int index) { PCToolCall::call(tool, "setHealMode(int)", index); }));
    // Size goes to the palette alone, and on valueChanged, while feather and opacity below also go
    // to the tool and follow the drag there.
    keep(connect(mSize, &TessolHSliderEditWidgetBase::valueChanged, [palette](int v) {
        if (palette) palette->setToolBrushSize(26, v);
    }));
    keep(connect(mFeather, &TessolHSliderEditWidgetBase::valueChanging,
                 [tool](int v) { PCToolCall::call(tool, "setHealFeatherChanging(int)", v); }));
    // The tool gets the final value first, then the palette stores it for the next show. A drag
    // ending at 40 calls setHealFeather(40) and then setToolBrushFeather(26, 40).
    keep(connect(mFeather, &TessolHSliderEditWidgetBase::valueChanged, [tool, palette](int v) {
        PCToolCall::call(tool, "setHealFeather(int)", v);
        if (palette) palette->setToolBrushFeather(26, v);
    }));
    keep(connect(mOpacity, &TessolHSliderEditWidgetBase::valueChanging,
                 [tool](int v) { PCToolCall::call(tool, "setHealOpacityChanging(int)", v); }));
    keep(connect(mOpacity, &TessolHSliderEditWidgetBase::valueChanged, [tool, palette](int v) {
        PCToolCall::call(tool, "setHealOpacity(int)", v);
        if (palette) palette->setToolBrushOpacity(26, v);
    }));
    keep(connect(mSizeWacom, &QCheckBox::stateChanged, [palette](int state) {
        if (palette) palette->setToolPressureSize(26, state == Qt::Checked);
    }));
    keep(connect(mOverlay, qOverload<int>(&QComboBox::currentIndexChanged),
                 [tool](int index) { PCToolCall::call(tool, "setOverlaySelected(bool)", index != 0); }));
    {
        // The overlay box is already connected at this point, so signals are blocked while the
        // tool's state is shown. Otherwise reading true and moving to row 1 would send
        // setOverlaySelected straight back. The braces end the block before the user can choose.
        const QSignalBlocker block(mOverlay);
        mOverlay->setCurrentIndex(PCToolCall::get<bool>(tool, "overlaySelected()", false) ? 1 : 0);
    }
    // A window shortcut works while its parent's window is active, so the host's main widget is
    // preferred as parent. The bar itself stands in when the controller, the host or the widget is
    // missing.
    KMFHost* host = mLinks.moduleCtrlr() ? mLinks.moduleCtrlr()->host() : nullptr;
    QWidget* window = host ? host->mainWidget() : nullptr;
    if (!window) window = this;
    auto* shortcut = new QShortcut(VXKeySequence::kHealOverlayToggle, window);
    shortcut->setContext(Qt::WindowShortcut);
    // Row 0 becomes 1 and any other row becomes 0. Signals are left on, so the key reaches the
    // tool through the same connection as a choice in the box. This connection is not kept in
    // mConnections because it ends when the shortcut is deleted.
    connect(shortcut, &QShortcut::activated, mOverlay,
            [this] { mOverlay->setCurrentIndex(mOverlay->currentIndex() == 0 ? 1 : 0); });
    mShortcuts.append(shortcut);
}

void PCOptionsBarRetouchHeal::orderOut() {
    for (const QMetaObject::Connection& connection : mConnections)
        disconnect(connection);
    mConnections.clear();
    // qDeleteAll frees the shortcuts but leaves their pointers in the list. The list must be
    // cleared straight after, or overlayShortcut and the next orderOut would use freed objects.
    qDeleteAll(mShortcuts);
    mShortcuts.clear();
    mLinks.cutEmitter(this);
}

void PCOptionsBarRetouchHeal::showEvent(QShowEvent* event) {
    TessolToolOptionsBar::showEvent(event);
    if (!mLinks.palette()) return;
    mSize->setValueAndBlockSignals(mLinks.palette()->toolBrushSize(26));
    mFeather->setValueAndBlockSignals(mLinks.palette()->toolBrushFeather(26));
    mOpacity->setValueAndBlockSignals(mLinks.palette()->toolBrushOpacity(26));
    // The check box has no signal-blocking setter in use here, so a blocker covers it until the
    // function returns. Without it, showing the stored state could write it back to the palette
    // through stateChanged.
    const QSignalBlocker block(mSizeWacom);
    mSizeWacom->setCheckState(PCCheckState(mLinks.palette()->toolPressureSize(26)));
}

#include "moc_pcoptionsbarretouch.cpp"
