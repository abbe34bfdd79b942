/*
 * Adjusts one of eight colour ranges at a time: a swatch picks the range, and four sliders and an
 * on-photo drag tool change its values. The selected range is stored in the filter itself, and
 * updateFromBundle derives the checked swatch, the gradients and the range's name from it. The
 * sliders run through the binding table, while the drag tool is a one-shot session: arming
 * connects the dropper's signals, moving edits one parameter live, and release commits and
 * disarms. The session can also end from outside or by a rebind, so the commit and the disarming
 * are written to be run more than once.
 */
#include "vxcorestackpanecoloradjustment.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxmodulectrlr.h"

namespace {

// The class ID by which the bundle is searched for the filter; the binding table spells out the
// same name.
constexpr const char* kColorClass = "VXCoreFilterColorEnhancer";
// The parameter that holds the selected range. It is written directly on the item, without an edit
// around it when a swatch is clicked.
constexpr const char* kIndexKey = "ColorEnhancerColorIndex";
const QColor kLightGrey(223, 223, 223);

// The target-colour tool's choices: the text and the parameter it drags.
struct DragChoice {
    // The text is stored untranslated and goes through translate in retranslateUi under the same
    // context. The key becomes the combo box entry's data, from which a drag learns what to
    // change.
    const char* text;
    const char* key;
};
constexpr DragChoice kDragChoices[] = {
    {QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Adjust Hue"), "ColorEnhancerHue"},
    {QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Adjust Saturation"), "ColorEnhancerSat"},
    {QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Adjust Brightness"), "ColorEnhancerBrightness"}};

// The buttons' swatches while checked and unchecked.
const QColor kChecked[8] = {{123, 12, 0},   {193, 109, 0}, {192, 176, 0},  {68, 119, 26},
                            {45, 144, 116}, {54, 94, 213}, {122, 55, 170}, {147, 51, 98}};
const QColor kUnchecked[8] = {{97, 50, 48},  {125, 91, 51}, {123, 117, 53}, {74, 94, 58},
                              {66, 104, 93}, {71, 83, 132}, {96, 67, 114},  {107, 86, 86}};

} // namespace

// A row's position equals its index, and both are used: the refresh looks rows up by position, and
// a click writes the row's index. The hue gradient runs between the neighbouring ranges' own
// colours and wraps round at the ends, so red goes from magenta (255, 0, 255) to orange (255, 127,
// 0). The saturation gradient runs from light grey to the range's own colour.
const VXCoreStackPaneColorAdjustment::ColorRangeEntry* VXCoreStackPaneColorAdjustment::colorRanges() {
    static const ColorRangeEntry table[8] = {
        {0,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Red"),
         {255, 0, 255},
         {255, 127, 0},
         kLightGrey,
         {255, 0, 0}},
        {1,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Orange"),
         {255, 0, 0},
         {255, 255, 0},
         kLightGrey,
         {255, 127, 0}},
        {2,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Yellow"),
         {255, 127, 0},
         {0, 255, 0},
         kLightGrey,
         {255, 255, 0}},
        {3,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Green"),
         {255, 255, 0},
         {0, 255, 255},
         kLightGrey,
         {0, 255, 0}},
        {4,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Aqua"),
         {0, 255, 0},
         {0, 0, 255},
         kLightGrey,
         {0, 255, 255}},
        {5,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Blue"),
         {0, 255, 255},
         {127, 0, 255},
         kLightGrey,
         {0, 0, 255}},
        {6,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Purple"),
         {0, 0, 255},
         {255, 0, 255},
         kLightGrey,
         {127, 0, 255}},
        {7,
         QT_TRANSLATE_NOOP("VXCoreStackPaneColorAdjustment", "Magenta"),
         {127, 0, 255},
         {255, 0, 0},
         kLightGrey,
         {255, 0, 255}},
    };
    return table;
}

// The keys name no range. The filter answers them for the range that ColorEnhancerColorIndex
// selects, so the same four sliders serve all eight and must be refreshed when the selection
// changes.
QByteArray VXCoreStackPaneColorAdjustment::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "rangeSlider", "label": "rangeLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerRange", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "hueSlider", "label": "hueLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerHue", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "satSlider", "label": "satLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerSat", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterColorEnhancer", "item_type": "groupButtons"}
])");
}

// With styles false the style row is left out and its pointers stay null, which is why the later
// uses of them test styleGroupWidget first. Rows are counted as they are added, so the rest moves
// up without a gap.
void VXCoreStackPaneColorAdjustment::Form::setupUi(VXCoreStackPane* pane, bool styles) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneColorAdjustment"));
    pane->resize(254, 279);
    formLayout = paneLayout(pane, 1);
    formLayout->setObjectName(QStringLiteral("formLayout_2"));
    int row = 0;
    if (styles) {
        QHBoxLayout* group = nullptr;
        styleGroupWidget = styleGroup(pane, &group);
        group->setObjectName(QStringLiteral("horizontalLayout_4"));
        group->setSpacing(2);
        group->setContentsMargins(2, 2, 2, 2);
        greenButton = styleButton(styleGroupWidget, "greenButton", QStringLiteral("Foliage"), true);
        yellowButton = styleButton(styleGroupWidget, "yellowButton", QStringLiteral("Fall"), true);
        redButton = styleButton(styleGroupWidget, "redButton", QStringLiteral("Desert"), true);
        infraredButton = styleButton(styleGroupWidget, "infraredButton", QStringLiteral("Sky"), true);
        moreButton = vxpaneform::moreButton(styleGroupWidget);
        vxpaneform::setPanePicture(moreButton, "MoreRound.png");
        for (TessolToolButtonItem* b : {greenButton, yellowButton, redButton, infraredButton, moreButton})
            b->setMinimumSize(46, 40);
        span(formLayout, row++, styleGroupWidget);
        span(formLayout, row++, line(pane, "line_1"));
    }
    QHBoxLayout* outer = nullptr;
    widget_4 = rowWidget(pane, "widget_4", &outer, 0);
    outer->setContentsMargins(0, 4, 0, 0);
    QHBoxLayout* buttons = nullptr;
    widget_3 = rowWidget(widget_4, "widget_3", &buttons, 6);
    widget_3->setMinimumWidth(50);
    // Equal stretches on both sides keep the swatches centred when the pane is wider than they
    // are.
    outer->addStretch(1);
    outer->addWidget(widget_3);
    outer->addStretch(1);
    btnGroupColor = new QButtonGroup(pane);
    btnGroupColor->setObjectName(QStringLiteral("btnGroupColor"));
    // Exclusive, so checking one swatch unchecks the one before it.
    btnGroupColor->setExclusive(true);
    static const char* names[8] = {"btnRed",  "btnOrange", "btnYellow", "btnGreen",
                                   "btnAqua", "btnBlue",   "btnPurple", "btnMagenta"};
    for (int i = 0; i < 8; ++i) {
        auto* b = new TessolColorButton(widget_3);
        b->setObjectName(QLatin1String(names[i]));
        b->setCheckable(true);
        b->setFixedSize(18, 15);
        // The swatch: the range's colour, stronger while it is the one shown.
        b->setColor(colorRanges()[i].satEndColor);
        b->setCheckedColor(kChecked[i]);
        b->setUncheckedColor(kUnchecked[i]);
        b->setFocusPolicy(Qt::NoFocus);
        // The button's ID in the group is its range number, which colorSelected reads back.
        btnGroupColor->addButton(b, i);
        buttons->addWidget(b);
        colorButtons[i] = b;
    }
    span(formLayout, row++, widget_4);
    labelColorName = groupLabel(pane, "labelColorName");
    span(formLayout, row++, labelColorName);
    rangeSlider = slider<TessolSteppedHSliderEditWidget>(pane, "rangeSlider");
    span(formLayout, row++, rangeSlider);
    hueSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "hueSlider");
    span(formLayout, row++, hueSlider);
    satSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "satSlider");
    span(formLayout, row++, satSlider);
    brightnessSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "brightnessSlider");
    // Black to white suits every range, so it is set once here. The hue and saturation gradients
    // depend on the range and are set in updateFromBundle.
    brightnessSlider->setGradientColors(QList<QColor>{QColor(0, 0, 0), QColor(255, 255, 255)});
    span(formLayout, row++, brightnessSlider);
    // The list names the base class because the range slider is of another class than the other
    // three, and a plain braced list could not deduce one type for them.
    for (TessolHSliderEditWidgetBase* s : std::initializer_list<TessolHSliderEditWidgetBase*>{
             rangeSlider, hueSlider, satSlider, brightnessSlider})
        s->setRange(-100, 100);
    QHBoxLayout* tools = nullptr;
    widget = rowWidget(pane, "widget", &tools, 2);
    btnDropper = new TessolDropperToolButton(widget);
    btnDropper->setObjectName(QStringLiteral("btnDropper"));
    btnDropper->setCheckable(true);
    tools->addWidget(btnDropper);
    comboHSB = new TessolComboBox(widget);
    comboHSB->setObjectName(QStringLiteral("comboHSB"));
    comboHSB->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    tools->addWidget(comboHSB);
    tools->addStretch(1);
    span(formLayout, row++, widget);
    // Needs all the widgets in place, since it labels them and also fills the combo box with its
    // choices.
    retranslateUi(pane);
    if (styleGroupWidget) styleGroupWidget->initialize();
}

void VXCoreStackPaneColorAdjustment::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneColorAdjustment", text);
    };
    pane->setWindowTitle(tr("Color Adjustment"));
    if (styleGroupWidget) {
        greenButton->setToolTip(tr("Green"));
        yellowButton->setToolTip(tr("Yellow"));
        redButton->setToolTip(tr("Red"));
        infraredButton->setToolTip(tr("Infrared"));
        moreButton->setText(tr("More"));
        moreButton->setToolTip(tr("More Styles..."));
    }
    for (int i = 0; i < 8; ++i)
        colorButtons[i]->setToolTip(tr(colorRanges()[i].name));
    // A starting text; updateFromBundle replaces it with the selected range's name.
    labelColorName->setText(tr("Red:"));
    label(rangeSlider, tr("Range"), "rangeLabel", tr("Fine-tune the selected color's range"));
    label(hueSlider, tr("Hue"), "hueLabel", tr("Adjust the hue shift of the selected color"));
    label(satSlider, tr("Saturation"), "satLabel", tr("Adjust the intensity of the selected color"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel",
          tr("Adjust the brightness of the selected color"));
    btnDropper->setToolTip(tr("Click on a color in the photo and drag left or right to adjust it"));
    // Read before clear(), which loses the selection. An empty box reports -1, which becomes 0, so
    // the first call selects "Adjust Hue"; a later call with 2 selected comes back to "Adjust
    // Brightness".
    const int current = std::max(0, comboHSB->currentIndex());
    comboHSB->clear();
    for (const DragChoice& c : kDragChoices)
        comboHSB->addItem(tr(c.text), QString::fromLatin1(c.key));
    comboHSB->setCurrentIndex(current);
}

VXCoreStackPaneColorAdjustment::VXCoreStackPaneColorAdjustment(QWidget* parent)
    : VXCoreStackPaneColorAdjustment(parent, true) {}

VXCoreStackPaneColorAdjustment::VXCoreStackPaneColorAdjustment(QWidget* parent, bool styles)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this, styles);
    const QImage icon = VXWidgetsLoadImage(QStringLiteral(":/VXWidgets/ToolButtons/TargetColorTool.png"));
    // If the picture cannot be loaded, the button keeps the icon it has.
    if (!icon.isNull()) mForm->btnDropper->setIcon(QIcon(QPixmap::fromImage(icon)));
    // buttonClicked comes from clicks and not from setChecked, so the refresh can check a swatch
    // without selecting the range a second time.
    connect(mForm->btnGroupColor, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &VXCoreStackPaneColorAdjustment::colorSelected);
    connect(mForm->btnDropper, &QAbstractButton::clicked, this,
            &VXCoreStackPaneColorAdjustment::targetBrightnessButtonClicked);
}

VXCoreStackPaneColorAdjustment::~VXCoreStackPaneColorAdjustment() {
    // A drag still open when the pane goes is dropped with its edit (the
    // edit puts nothing on the history); the tool lets go of the pane. A
    // pane going while armed ends its session and leaves the dropper with
    // the plain ranges.
    const bool armed = !mToolConnections.isEmpty();
    // Disconnected before the session is ended below, so that its end signal cannot reach a pane
    // that is already being destroyed.
    for (const QMetaObject::Connection& c : std::exchange(mToolConnections, {}))
        disconnect(c);
    if (armed) {
        if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
        if (QObject* tool = dropperTool()) tool->setProperty("tuneColors", false);
    }
    delete mForm;
}

// Looked up afresh at each use and not kept, so a rebind leaves no old pointer behind. Null
// without a bundle or without the filter in it.
VXCoreStackItem* VXCoreStackPaneColorAdjustment::colorItem() const {
    return bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kColorClass)) : nullptr;
}

// Gives -1 without a filter, and otherwise the stored number as it is, which may lie outside the
// table. Callers check it against 0 to 7 before using it as an index.
int VXCoreStackPaneColorAdjustment::selectedRange() const {
    VXCoreStackItem* item = colorItem();
    return item ? item->paramInt(kIndexKey, 0) : -1;
}

// Null without a host, a tool controller or the tool itself, so every use is tested.
QObject* VXCoreStackPaneColorAdjustment::dropperTool() const {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    return tools ? tools->magicDropperTool() : nullptr;
}

VXResult VXCoreStackPaneColorAdjustment::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // A bundle without this filter is no error: nothing is bound, and the refresh disables the
    // swatches and the dropper.
    if (colorItem())
        if (VXResult err = parseBindingJson(bundle(), paneBindingTable()))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return updateFromBundle();
}

VXResult VXCoreStackPaneColorAdjustment::rebind(const VXCoreStackPaneBindInfo& info) {
    // Comes before the base class rebinds. A drag still open is committed here, and that has to
    // happen while the pane still refers to the bundle it changed.
    clearTargetBrightnessButton();
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return info.bundle ? updateFromBundle() : kVXNoErr;
}

VXResult VXCoreStackPaneColorAdjustment::updateFromBundle() {
    // The base class refreshes first, and its result is returned even when the rest of the display
    // is updated.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    const int index = selectedRange();
    const bool present = colorItem() != nullptr;
    for (TessolColorButton* b : mForm->colorButtons)
        b->setEnabled(present);
    mForm->btnDropper->setEnabled(present && dropperTool() != nullptr);
    // A range the table does not know (8: every colour) leaves the display.
    if (index < 0 || index > 7) return result;
    const ColorRangeEntry& entry = colorRanges()[index];
    TessolColorButton* button = mForm->colorButtons[index];
    // For range 3, green, the hue slider runs from yellow to aqua and the saturation slider from
    // light grey to green.
    mForm->hueSlider->setGradientColors(QGradientStops{{0, entry.hueStartColor}, {1, entry.hueEndColor}});
    mForm->satSlider->setGradientColors(QGradientStops{{0, entry.satStartColor}, {1, entry.satEndColor}});
    {
        // Keeps the swatch from announcing a change that came from the filter and not from the
        // user.
        const QSignalBlocker blocker(button);
        button->setChecked(true);
    }
    mForm->labelColorName->setText(QStringLiteral("%1:").arg(tr(entry.name)));
    return result;
}

void VXCoreStackPaneColorAdjustment::colorSelected(QAbstractButton* button) {
    VXCoreStackItem* item = colorItem();
    // The group gives -1 for a button it does not hold, which the range check below turns away.
    const int index = mForm->btnGroupColor->id(button);
    if (!item || index < 0 || index > 7) return;
    // Which range the pane shows changes no pixel: no history entry.
    item->setParamInt(kIndexKey, colorRanges()[index].index);
    // The slider values belong to the range, so they are read again along with the gradients and
    // the name.
    updateFromBundle();
}

// The click has already toggled the button, so isChecked() tells what the user wants now:
// unchecked means disarm, checked means arm.
void VXCoreStackPaneColorAdjustment::targetBrightnessButtonClicked() {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    QObject* tool = dropperTool();
    if (!mForm->btnDropper->isChecked()) {
        // Ending the session may already call clearTargetBrightnessButton through the hub's
        // signal. The direct call after it covers the case without a controller or such a signal,
        // and a second run finds no open edit and no connections.
        if (tools) tools->endOneShotTool();
        clearTargetBrightnessButton();
        return;
    }
    // Arming needs the controller, the tool and the filter. If one is missing, the button springs
    // back so that it does not look armed with nothing listening.
    if (!tools || !tool || !colorItem()) {
        const QSignalBlocker blocker(mForm->btnDropper);
        mForm->btnDropper->setChecked(false);
        return;
    }
    tool->setProperty("tuneColors", true);
    // The session begins before the pane listens: beginning it ends any
    // other one-shot session, whose end must not disarm this pane.
    tools->beginOneShotTool(kMagicDropperTool);
    // The tool is known here as a plain QObject, so signals and slots are matched by their text at
    // run time. Changing a slot's parameters means changing these strings too, as the compiler
    // does not check them. The connections are collected so that disarming can remove exactly
    // these.
    mToolConnections << connect(tool, SIGNAL(colorResponseChangedSignal(int)), this,
                                SLOT(targetBrightnessChangedSlot(int)));
    mToolConnections << connect(tool, SIGNAL(colorResponseChangingSignal(QPointF, int, QPointF)), this,
                                SLOT(targetBrightnessChangingSlot(QPointF, int, QPointF)));
    if (QObject* hub = host()->emitter())
        if (hub->metaObject()->indexOfSignal("clearOneShotToolSession()") >= 0)
            mToolConnections << connect(hub, SIGNAL(clearOneShotToolSession()), this,
                                        SLOT(clearTargetBrightnessButton()));
}

void VXCoreStackPaneColorAdjustment::targetBrightnessChangingSlot(QPointF current, int range,
                                                                  QPointF anchor) {
    VXCoreStackItem* item = colorItem();
    // Range numbers outside the eight known ones are ignored, even in the middle of a drag.
    if (!item || range < 0 || range > 7) return;
    // Runs for the first move of a drag. The parameter is fixed here, so changing the combo box
    // later does not affect the open drag, and neither does passing over another colour, because
    // the range is also set just once.
    if (!mEdit.isOpen()) {
        mDragKey = mForm->comboHSB->currentData().toString().toLatin1();
        if (mDragKey.isEmpty()) return;
        mEdit.begin();
        // The pressed range becomes the selected one, and the drag starts
        // from that range's own value.
        item->setParamInt(kIndexKey, range);
    }
    // The horizontal distance counts and the vertical one is ignored. The step is added to the
    // value now stored, so each signal builds on the one before: 0.95 with a step of 0.1 gives
    // 1.05, which is held to 1.0. A step that is not finite counts as 0.
    const double step = (current.x() - anchor.x()) / kDragScale;
    const double value = double(item->paramFloat(mDragKey.constData())) + (std::isfinite(step) ? step : 0.0);
    item->setParamFloat(mDragKey.constData(), float(std::clamp(value, -1.0, 1.0)));
    mEdit.live();
    // Lets the sliders, swatch and name follow the drag, including the change of range made by its
    // first move.
    updateFromBundle();
}

// Closes the open drag as one entry. Without an open edit it returns at once, so the release, the
// session's end and a rebind can all call it and the drag is still committed once.
void VXCoreStackPaneColorAdjustment::finishDrag() {
    if (!mEdit.isOpen()) return;
    QString name, value;
    // The bound slider's descriptor supplies the name and value text for the entry. If it yields
    // no name, the combo box's text, such as "Adjust Hue", stands in.
    if (VXCoreStackItem* item = colorItem())
        if (VXCoreStackPaneItemDesc* desc = itemDescForKey(item, vxpaneform::cfString(mDragKey.constData())))
            desc->valueText(name, value);
    if (name.isEmpty()) name = mForm->comboHSB->currentText();
    mEdit.commit(name, value);
    // Cleared after its last use above; the next drag reads its key from the combo box again.
    mDragKey.clear();
    dragCommitted();
    updateFromBundle();
}

void VXCoreStackPaneColorAdjustment::targetBrightnessChangedSlot(int) {
    // The commit comes before the session ends, so the change is already closed when the end
    // signal arrives.
    finishDrag();
    // One press-drag-release is one session: the previous tool comes back,
    // whose session end disarms the pane.
    if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
    clearTargetBrightnessButton();
}

// Both a slot for the session's end and a step that the pane calls itself. Each part tolerates
// being repeated: a closed drag is skipped, an unchecked button stays unchecked, and an empty list
// disconnects nothing.
void VXCoreStackPaneColorAdjustment::clearTargetBrightnessButton() {
    // A session ended mid-drag (Escape, another tool) keeps what the drag
    // did, as one entry.
    finishDrag();
    {
        const QSignalBlocker blocker(mForm->btnDropper);
        mForm->btnDropper->setChecked(false);
    }
    // The list is emptied before the loop, so the pane already counts as disarmed while the
    // connections go. One of them may be the very connection that called this slot.
    const QList<QMetaObject::Connection> connections = std::exchange(mToolConnections, {});
    for (const QMetaObject::Connection& c : connections)
        disconnect(c);
    // The tool outlives the session, so the flag set on arming has to be taken back here.
    if (QObject* tool = dropperTool()) tool->setProperty("tuneColors", false);
}

#include "moc_vxcorestackpanecoloradjustment.cpp"
