/*
 * Builds a single-row option bar and links its widgets to the tool behind it and to the palette,
 * which stores brush values under tool index 15. Edits travel from a widget through the lambdas
 * made in orderIn to the tool, which is called by method signature, and then to the palette.
 * Values travel back through updateControls, showToolMode and showEvent, which use the
 * signal-blocking setters so that showing a value is not taken for an edit. The tool must be set
 * before orderIn, because the lambdas keep the pointer that was current then.
 */
#include "pcoptionsbarlinemask.h"

#include <QFormLayout>
#include <QHBoxLayout>

#include "pcemitter.h"
#include "pctoolcalls.h"
#include "pctoolcontroller.h"

PCOptionsBarLineMask::PCOptionsBarLineMask(IVXModuleCtrlr* moduleCtrlr, QWidget* parent)
    : TessolToolOptionsBar(parent), mLinks(moduleCtrlr) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("PCOptionsBarLineMask"));
    setWindowTitle(QStringLiteral("PCOptionsBarLineMask"));
    resize(549, 36);
    setAutoFillBackground(false);
    auto* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(2);
    row->setContentsMargins(4, 0, 4, 0);
    auto* modeLabel = new TessolLabel(tr("Mode"), this);
    modeLabel->setObjectName(QStringLiteral("mBrushModeLabel"));
    modeLabel->setToolTip(tr("Change the brush mode (Shift X)"));
    mMode = new TessolBrushModeComboBox(this);
    mMode->setObjectName(QStringLiteral("mBrushModeComboBox"));
    mMode->setMinimumHeight(22);
    mMode->setToolTip(tr("Change the brush mode (Shift X)"));
    mOpacity = new TessolPopupSliderEditWidget(this);
    mOpacity->setObjectName(QStringLiteral("mBrushOpacityWidget"));
    // Tool and palette values pass through unconverted, so both must use this same scale of 0 to
    // 100.
    mOpacity->setRange(0, 100);
    mOpacity->setLabelText(tr("Opacity"));
    mOpacity->setToolTip(tr("Set the brush opacity or strength (alt [ ])"));
    mFeather = new TessolPopupSliderEditWidget(this);
    mFeather->setObjectName(QStringLiteral("mBrushFeatherWidget"));
    mFeather->setRange(0, 100);
    mFeather->setLabelText(tr("Feather"));
    mFeather->setToolTip(tr("Set the brush feather or hardness (shift [ ])"));
    auto* spacing = new QWidget(this);
    spacing->setObjectName(QStringLiteral("mBrushSpacingWidget"));
    spacing->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* form = new QFormLayout(spacing);
    form->setObjectName(QStringLiteral("formLayout_2"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(2);
    form->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("mRightSideButtons"));
    auto* right = new QHBoxLayout(buttons);
    right->setObjectName(QStringLiteral("horizontalLayout_2"));
    right->setSpacing(4);
    right->setContentsMargins(0, 0, 0, 0);
    mDelete = new TessolButton(tr("Delete"), buttons);
    mDelete->setObjectName(QStringLiteral("mDeleteButton"));
    mDelete->setMinimumSize(39, 20);
    mDone = new TessolButton(tr("Done"), buttons);
    mDone->setObjectName(QStringLiteral("mDoneButton"));
    mDone->setMinimumSize(37, 20);
    right->addWidget(mDelete);
    right->addWidget(mDone);
    row->addWidget(modeLabel);
    row->addWidget(mMode);
    row->addWidget(mOpacity);
    row->addWidget(mFeather);
    row->addWidget(spacing);
    // The spacer has no minimum width but takes the spare room, which keeps Delete and Done at the
    // right edge when the bar grows.
    row->addItem(new QSpacerItem(0, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    row->addWidget(buttons);
    setTabFocusChildrenOnly(true);
}

PCOptionsBarLineMask::~PCOptionsBarLineMask() {
    // The brushModeChanged lambda holds this bar but has no receiver object, so Qt would not drop
    // it when the bar dies. Without this call an emitter that outlives the bar would call into
    // freed memory.
    orderOut();
}

void PCOptionsBarLineMask::setFeatherValue(int value) {
    mFeather->setValueAndBlockSignals(value);
}
void PCOptionsBarLineMask::setOpacityValue(int value) {
    mOpacity->setValueAndBlockSignals(value);
}
void PCOptionsBarLineMask::setDeleteEnabled(bool enabled) {
    mDelete->setEnabled(enabled);
}
// Feather comes first, although opacity stands first in the row. Both are plain ints, so swapped
// arguments still compile: (30, 80) means feather 30 and opacity 80.
void PCOptionsBarLineMask::configureSliderDefaults(int feather, int opacity) {
    mFeather->setDefaultValue(feather);
    mOpacity->setDefaultValue(opacity);
}
// Takes a value announced from outside. It is dropped while another tool is current, so that
// tool's feather does not appear here.
void PCOptionsBarLineMask::updateFeatherIfCurrent(int value) {
    if (mLinks.isCurrent(15)) setFeatherValue(value);
}
void PCOptionsBarLineMask::updateOpacityIfCurrent(int value) {
    if (mLinks.isCurrent(15)) setOpacityValue(value);
}

// Reduces the tool's mode to the two this bar offers: paint in stays paint in, and any other value
// is shown as paint out, which is also the fallback handed to the call.
void PCOptionsBarLineMask::showToolMode() {
    mMode->setBrushModeAndBlockSignals(PCToolCall::get<uint>(mTool, "brushMode()", kTessolBrushPaintOut) ==
                                               kTessolBrushPaintIn
                                           ? kTessolBrushPaintIn
                                           : kTessolBrushPaintOut);
}

void PCOptionsBarLineMask::updateControls() {
    if (!mTool) {
        setDeleteEnabled(false);
        return;
    }
    setDeleteEnabled(PCToolCall::get<bool>(mTool, "hasSelection()", false));
    // Delete follows the tool even when it is not current, but the sliders are touched only while
    // it is. Each slider's present value is the fallback, so a tool that gives no answer leaves it
    // where it was.
    if (mLinks.isCurrent(15)) {
        setOpacityValue(PCToolCall::get<int>(mTool, "opacity()", mOpacity->value()));
        setFeatherValue(PCToolCall::get<int>(mTool, "feather()", mFeather->value()));
    }
    showToolMode();
}

void PCOptionsBarLineMask::orderIn() {
    // Dropping the earlier connections first makes a repeated orderIn harmless; otherwise one
    // click on Delete would call deleteSelected twice.
    orderOut();
    // The lambdas copy this pointer rather than reading mTool, so a later setToolCtrlr reaches
    // them only through a new orderIn. updateControls and showToolMode read mTool itself.
    KMFToolCtrlrBase* tool = mTool;
    PCToolController* palette = mLinks.palette();
    auto keep = [this](QMetaObject::Connection connection) { mConnections.append(connection); };
    keep(connect(mDelete, &QAbstractButton::clicked, [tool] { PCToolCall::call(tool, "deleteSelected()"); }));
    keep(connect(mDone, &QAbstractButton::clicked, [palette] {
        if (palette) palette->selectPanAndZoomTool();
    }));
    // Relies on row 0 of the combo box being paint out; any other index is sent as paint in.
    keep(connect(mMode, qOverload<int>(&QComboBox::currentIndexChanged), [tool](int index) {
        PCToolCall::call(tool, "setBrushMode(uint)",
                         uint(index != 0 ? kTessolBrushPaintIn : kTessolBrushPaintOut));
    }));
    keep(connect(mOpacity, &TessolHSliderEditWidgetBase::valueChanging,
                 [tool](int v) { PCToolCall::call(tool, "setOpacityChanging(int)", v); }));
    keep(connect(mOpacity, &TessolHSliderEditWidgetBase::valueChanged, [tool, palette](int v) {
        PCToolCall::call(tool, "setOpacity(int)", v);
        if (palette) palette->setToolBrushOpacity(15, v);
    }));
    keep(connect(mFeather, &TessolHSliderEditWidgetBase::valueChanging,
                 [tool](int v) { PCToolCall::call(tool, "setFeatherChanging(int)", v); }));
    keep(connect(mFeather, &TessolHSliderEditWidgetBase::valueChanged, [tool, palette](int v) {
        PCToolCall::call(tool, "setFeather(int)", v);
        if (palette) palette->setToolBrushFeather(15, v);
    }));
    // This connection is kept in the list like the others, so that orderOut can cut it while the
    // emitter lives on.
    if (mLinks.emitter())
        keep(
            connect(mLinks.emitter(), qOverload<>(&PCEmitter::brushModeChanged), [this] { showToolMode(); }));
    updateControls();
}

// Clearing the list makes a second call do nothing, which matters because orderIn, leaveModule and
// the destructor all come through here.
void PCOptionsBarLineMask::orderOut() {
    for (const QMetaObject::Connection& connection : mConnections)
        disconnect(connection);
    mConnections.clear();
}

// Shows the values stored in the palette, without asking the tool. A later updateControls replaces
// them with the tool's own while the tool is current.
void PCOptionsBarLineMask::showEvent(QShowEvent* event) {
    TessolToolOptionsBar::showEvent(event);
    if (!mLinks.palette()) return;
    setFeatherValue(mLinks.palette()->toolBrushFeather(15));
    setOpacityValue(mLinks.palette()->toolBrushOpacity(15));
}

#include "moc_pcoptionsbarlinemask.cpp"
