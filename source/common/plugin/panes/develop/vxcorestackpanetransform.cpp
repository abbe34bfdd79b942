/*
 * Builds the pane's widgets and keeps them in step with one transform bundle, turning each gesture
 * into a single undo entry. Vertical, horizontal and rotation go through the base pane's JSON
 * binding; scale, aspect, shift and rise are written to the bundle by hand here. For those four,
 * takePending() stores the old settings at the first live step, the later steps write straight to
 * the bundle, and pushPending() hands the command to the undo stack at the end. The keystone,
 * level and move buttons start tool sessions whose signals are connected for that session alone.
 * All sessions end in onClearOneShotToolSession(), which takes back whatever is still pending, so
 * a finished change must leave mPending or mKeystonePending before it runs.
 */
#include "vxcorestackpanetransform.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSpacerItem>

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxdeveloppaneform.h"
#include "vxmodulectrlr.h"

namespace {

QString trTransform(const char* text) {
    // The context must stay equal to the class name used when the strings are extracted, or the
    // lookup falls back to the source text.
    return QCoreApplication::translate("VXCoreStackPaneTransform", text);
}

enum class Glyph { Keystone, Level, Move };

// A tool button's picture: one colour, the shape in its alpha (the button
// draws its off and on states from it).
QImage toolImage(Glyph glyph) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is returned, so no painter is still
        // active on it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 3));
        switch (glyph) {
        case Glyph::Keystone: {
            QPainterPath path;
            path.moveTo(12, 6);
            path.lineTo(28, 6);
            path.lineTo(35, 34);
            path.lineTo(5, 34);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case Glyph::Level:
            p.drawLine(4, 26, 36, 14);
            p.drawEllipse(QPointF(20, 20), 4, 4);
            break;
        case Glyph::Move:
            p.drawLine(20, 4, 20, 36);
            p.drawLine(4, 20, 36, 20);
            for (const QPointF& tip : {QPointF(20, 4), QPointF(20, 36), QPointF(4, 20), QPointF(36, 20)}) {
                // d runs 6 pixels from the tip towards the centre, and swapping its coordinates
                // gives the sideways part. For the tip (20, 4), d is (0, 6), so the two strokes of
                // the arrowhead end at (26, 10) and (14, 10).
                const QPointF d = (QPointF(20, 20) - tip) / 16 * 6;
                p.drawLine(tip, tip + d + QPointF(d.y(), d.x()));
                p.drawLine(tip, tip + d - QPointF(d.y(), d.x()));
            }
            break;
        }
    }
    return image;
}

TessolToolButton* toolButton(QWidget* parent, const char* name, Glyph glyph) {
    auto* button = new TessolToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(50, 40);
    button->initOnOffStyle(toolImage(glyph), false);
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

QString sliderValueText(const TessolHSliderEditWidgetBase* slider) {
    // A null slider or one without an edit field gives an empty text. The text is read as
    // displayed, so callers bring the slider up to date first.
    return slider && slider->lineEdit() ? slider->lineEdit()->text() : QString();
}

} // namespace

QByteArray VXCoreStackPaneTransform::bindingTable() {
    // The widget names match the object names given in setupUi(), and the label names match those
    // given in retranslateUi(); a rename has to be made in both places. The other four sliders are
    // left out because their handlers write the bundle themselves, and a row here would write it a
    // second time.
    return QByteArrayLiteral(R"([
 {"widget": "verticalSlider", "label": "verticalLabel", "stack_item": "VXCoreFilterPerspectiveTransform",
  "key": "PerspectiveTransformVerticalAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "horizontalSlider", "label": "horizontalLabel", "stack_item": "VXCoreFilterPerspectiveTransform",
  "key": "PerspectiveTransformHorizontalAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "rotationSlider", "label": "rotationLabel", "stack_item": "VXCoreFilterRotationTransform",
  "key": "RotationAngle", "item_type": "sliderSteppedDouble", "range": "Actual", "scale": 1}
])");
}

QPointF VXCoreStackPaneTransform::aspectForPosition(int v) {
    // Negative positions stretch x and positive ones y, while the other factor stays 1. Position
    // -100 gives x = 1 + 101/101 = 2, and position 100 gives y = 1 + 99/99 = 2, so both ends
    // double one side.
    if (v < 0) return QPointF(float(1.0 - (v - 1) / 101.0), 1.0);
    if (v > 0) return QPointF(1.0, float(1.0 + (v - 1) / 99.0));
    return QPointF(1.0, 1.0);
}

int VXCoreStackPaneTransform::positionForAspect(QPointF aspect) {
    // The values go through float first because the bundle is written with floats, so a factor is
    // compared at the precision it was stored with. An x of 2 gives 1 - 101 = -100 and a y of 2
    // gives 99 + 1 = 100. If both are above 1, x decides.
    const double x = double(float(aspect.x())), y = double(float(aspect.y()));
    if (x > 1) return int(std::lround(1 - (x - 1) * 101));
    if (y > 1) return int(std::lround((y - 1) * 99 + 1));
    return 0;
}

double VXCoreStackPaneTransform::spacingForIndex(int index) {
    static const double spacings[] = {0, 0.1, 0.05, 0.01};
    // The order is that of the combo's entries: index 1 is the 10% grid with 0.1, index 3 the 1%
    // grid with 0.01. The answer -1 can't be mistaken for a spacing, since index 0 already uses 0
    // for no grid.
    return index >= 0 && index < 4 ? spacings[index] : -1;
}

int VXCoreStackPaneTransform::indexForSpacing(double spacing) {
    // The tolerance absorbs rounding in the tool's value and is well below the smallest gap
    // between two entries, 0.01. A spacing of 0.0504 therefore still finds index 2.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(spacing - spacingForIndex(i)) < 0.001) return i;
    return 0;
}

// Creates the widgets from top to bottom; the row counter advances with each one, so the order of
// the statements is the order on the pane. The texts come last, because retranslateUi() writes to
// all of these widgets.
void VXCoreStackPaneTransform::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxdevelopform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneTransform"));
    pane->resize(198, 500);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    buttonWidget = rowWidget(pane, "buttonWidget", &horizontalLayout, 2);
    buttonWidget->setMinimumHeight(50);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    keystoneToolButton = toolButton(buttonWidget, "keystoneToolButton", Glyph::Keystone);
    levelToolButton = toolButton(buttonWidget, "levelToolButton", Glyph::Level);
    moveToolButton = toolButton(buttonWidget, "moveToolButton", Glyph::Move);
    horizontalLayout->addWidget(keystoneToolButton);
    horizontalLayout->addWidget(levelToolButton);
    horizontalLayout->addWidget(moveToolButton);
    horizontalLayout->addItem(new QSpacerItem(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Items 0 and 4 are the two spacers. Their equal stretch keeps the three buttons centred, and
    // another button in the row would move the second index.
    horizontalLayout->setStretch(0, 100);
    horizontalLayout->setStretch(4, 100);
    span(formLayout, row++, buttonWidget);
    // Returns the slider with its own type, so that creating it, placing it in the next row and
    // storing it in the form fit in one statement.
    auto add = [&](auto* s) {
        s->setMouseTracking(true);
        span(formLayout, row++, s);
        return s;
    };
    verticalSlider = add(slider<TessolHSliderEditWidget>(pane, "verticalSlider"));
    horizontalSlider = add(slider<TessolHSliderEditWidget>(pane, "horizontalSlider"));
    rotationSlider = add(slider<TessolSteppedHSliderDoubleEditWidget>(pane, "rotationSlider"));
    rotationSlider->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scaleSlider = add(slider<TessolHSliderEditWidget>(pane, "scaleSlider"));
    aspectSlider = add(slider<TessolHSliderEditWidget>(pane, "aspectSlider"));
    shiftSlider = add(slider<TessolHSliderEditWidget>(pane, "shiftSlider"));
    riseSlider = add(slider<TessolHSliderEditWidget>(pane, "riseSlider"));
    gridOverlayComboBox = new TessolComboBox(pane);
    gridOverlayComboBox->setObjectName(QStringLiteral("gridOverlayComboBox"));
    gridOverlayComboBox->setComboStyle(0);
    // The entries start empty and get their texts by index in retranslateUi(). Their number must
    // match the table in spacingForIndex().
    for (int i = 0; i < 4; ++i)
        gridOverlayComboBox->addItem(QString());
    span(formLayout, row++, gridOverlayComboBox);
    retranslateUi(pane);
}

// Sets texts and label names only and creates none of the form's widgets, which must therefore
// exist already.
void VXCoreStackPaneTransform::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    pane->setWindowTitle(trTransform("Transform"));
    label(riseSlider, trTransform("Rise"), "riseLabel", trTransform("Translates the image up or down"));
    label(verticalSlider, trTransform("Vertical"), "verticalLabel",
          trTransform("Adjusts the vertical perspective"));
    label(horizontalSlider, trTransform("Horizontal"), "horizontalLabel",
          trTransform("Adjusts the horizontal perspective"));
    label(rotationSlider, trTransform("Rotation"), "rotationLabel", trTransform("Levels the photo"));
    label(scaleSlider, trTransform("Scale"), "scaleLabel",
          trTransform("Increases the zoom of the photo to maintain the crop after other adjustments"));
    label(aspectSlider, trTransform("Aspect Ratio"), "aspectLabel",
          trTransform("Stretches the image horizontally or vertically, changing the image's aspect ratio"));
    label(shiftSlider, trTransform("Shift"), "shiftLabel", trTransform("Translates the image left or right"));
    keystoneToolButton->setText(trTransform("Keystone"));
    keystoneToolButton->setToolTip(
        trTransform("Click and drag corner elements to horizontally or vertically adjust the photo"));
    levelToolButton->setText(trTransform("Level"));
    levelToolButton->setToolTip(
        trTransform("Click and drag across a horizontal or vertical element to straighten the photo"));
    moveToolButton->setText(trTransform("Move"));
    moveToolButton->setToolTip(trTransform("Click and drag to adjust the shift & rise of the photo"));
    // The index ties each text to its spacing in spacingForIndex(), so both lists have to change
    // together.
    gridOverlayComboBox->setItemText(0, trTransform("No Grid"));
    gridOverlayComboBox->setItemText(1, trTransform("10% Grid"));
    gridOverlayComboBox->setItemText(2, trTransform("5% Grid"));
    gridOverlayComboBox->setItemText(3, trTransform("1% Grid"));
    gridOverlayComboBox->setToolTip(
        trTransform("Optionally overlay a grid while any transform slider is in play"));
}

VXCoreStackPaneTransform::VXCoreStackPaneTransform(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    // The form must be filled before anything below uses its pointers. Ranges and steps are also
    // set before the connections, so no handler of this class runs while they are being set up.
    mForm->setupUi(this);
    // The ends are the same as the limits used in onLevelAngleChanged().
    buildSteppedValues(mForm->rotationSlider, -45.0f, 45.0f, 0.1);
    mForm->scaleSlider->setRange(0, 100);
    for (TessolHSliderEditWidget* s : {mForm->aspectSlider, mForm->shiftSlider, mForm->riseSlider})
        s->setRange(-100, 100);
    // These handlers only deal with the grid and the redraw, as the binding takes care of the
    // values of these sliders.
    for (TessolHSliderEditWidget* s : {mForm->verticalSlider, mForm->horizontalSlider}) {
        connect(s, &TessolHSliderEditWidgetBase::valueChanging, this,
                &VXCoreStackPaneTransform::onAutowiredSliderChanging);
        connect(s, &TessolHSliderEditWidgetBase::valueChanged, this,
                &VXCoreStackPaneTransform::onAutowiredSliderChanged);
    }
    // The cut to int loses nothing here, since the handler ignores its argument.
    connect(mForm->rotationSlider,
            qOverload<double>(&TessolSteppedHSliderDoubleEditWidgetBase::valueChanging), this,
            [this](double v) { onAutowiredSliderChanging(int(v)); });
    connect(mForm->rotationSlider, qOverload<double>(&TessolSteppedHSliderDoubleEditWidgetBase::valueChanged),
            this, [this](double v) { onAutowiredSliderChanged(int(v)); });
    using P = VXCoreStackPaneTransform;
    // One row for each slider handled by hand: the live step, the final value, and the reset by a
    // double click on the label. Each row also gets the press-and-hold glance at the default
    // value.
    const struct {
        TessolHSliderEditWidget* slider;
        void (P::*changing)(int);
        void (P::*changed)(int);
        void (P::*reset)();
    } own[] = {
        {mForm->scaleSlider, &P::onScaleSliderChanging, &P::onScaleSliderChanged,
         &P::onScaleLabelDoubleClicked},
        {mForm->aspectSlider, &P::onAspectSliderChanging, &P::onAspectSliderChanged,
         &P::onAspectLabelDoubleClicked},
        {mForm->shiftSlider, &P::onShiftSliderChanging, &P::onShiftSliderChanged,
         &P::onShiftLabelDoubleClicked},
        {mForm->riseSlider, &P::onRiseSliderChanging, &P::onRiseSliderChanged, &P::onRiseLabelDoubleClicked},
    };
    for (const auto& o : own) {
        connect(o.slider, &TessolHSliderEditWidgetBase::valueChanging, this, o.changing);
        connect(o.slider, &TessolHSliderEditWidgetBase::valueChanged, this, o.changed);
        connect(o.slider, &TessolHSliderEditWidgetBase::labelDoubleClicked, this, o.reset);
        TessolLabel* label = o.slider->label();
        label->enableHoldMousePress();
        // Kept in a list so that the destructor can cut these connections before it deletes
        // mHoldCommand.
        mConnections << connect(label, &TessolLabel::holdLabelPressed, this, &P::onHoldLabelPressed);
        mConnections << connect(label, &TessolLabel::holdLabelReleased, this, [this] {
            // The glance ends: the settings from before the press come back
            // and nothing is recorded.
            VXCoreStackCmdBundleChange* cmd = std::exchange(mHoldCommand, nullptr);
            // Without a bundle the press made no command, so there is nothing to take back on
            // release.
            if (!cmd) return;
            cmd->undo();
            delete cmd;
            updateFromBundle();
            notifyStackChanged(false);
        });
    }
    connect(mForm->gridOverlayComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &P::onGridOverlayIndexChanged);
    connect(mForm->keystoneToolButton, &QAbstractButton::clicked, this, &P::onKeystoneButtonClicked);
    connect(mForm->levelToolButton, &QAbstractButton::clicked, this, &P::onLevelButtonClicked);
    connect(mForm->moveToolButton, &QAbstractButton::clicked, this, &P::onMoveButtonClicked);
}

// The connections go first, so that a late label release or tool signal can't reach commands or a
// form that are already deleted. The pending commands are deleted without undo, which leaves the
// bundle as it stands. Deleting the form frees only the struct of pointers; the widgets are
// children of the pane and go with it.
VXCoreStackPaneTransform::~VXCoreStackPaneTransform() {
    for (const QMetaObject::Connection& c : mConnections)
        disconnect(c);
    for (const QMetaObject::Connection& c : mSessionConnections)
        disconnect(c);
    delete mPending;
    delete mKeystonePending;
    delete mHoldCommand;
    delete mForm;
}

VXResult VXCoreStackPaneTransform::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Read after the base setup, which has to bind the bundle first. A bundle of another type
    // gives null, and then the hand-written sliders change nothing.
    mTransform = dynamic_cast<VXCoreStackBundleTransform*>(bundle());
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    enableToolButtons();
    // Without a grid tool the sliders are shown all the same (logged once).
    updateFromBundle();
    return kVXNoErr;
}

VXResult VXCoreStackPaneTransform::rebind(const VXCoreStackPaneBindInfo& info) {
    // Without a new bundle the pane keeps its present one and reports success.
    if (!info.bundle) return kVXNoErr;
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Must be taken again, or the hand-written sliders would go on changing the previous bundle.
    mTransform = dynamic_cast<VXCoreStackBundleTransform*>(bundle());
    enableToolButtons();
    updateFromBundle();
    return kVXNoErr;
}

// Puts the edit fields of the four hand-written sliders right behind the rotation field, in the
// order they have on the pane. With rotation at index 2 they land at 3 to 6; if rotation isn't in
// the list, they go to the front.
void VXCoreStackPaneTransform::setTabFocusList(const QList<QWidget*>& widgets) {
    QList<QWidget*> list = widgets;
    int at = list.indexOf(mForm->rotationSlider->lineEdit());
    at = at < 0 ? 0 : at + 1;
    for (TessolHSliderEditWidget* s :
         {mForm->scaleSlider, mForm->aspectSlider, mForm->shiftSlider, mForm->riseSlider})
        list.insert(at++, s->lineEdit());
    VXCoreStackPane::setTabFocusList(list);
}

void VXCoreStackPaneTransform::createInfoUndo(CFMutableDictionaryRef* outInfo) {
    // The old settings are taken before the bundle is switched on, so that undo can also bring
    // back the switched-off state.
    VXCoreStackPane::createInfoUndo(outInfo);
    vxdevelopform::switchOn(this);
}

KMFToolCtrlrBase* VXCoreStackPaneTransform::gridTool() const {
    // Any absent link, be it the host, its tool controller or the tool itself, ends in null, which
    // callers take as "no grid".
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    return tools ? tools->gridTool() : nullptr;
}

void VXCoreStackPaneTransform::enableToolButtons() {
    // Without a host or a tool controller all three buttons are disabled.
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    const struct {
        TessolToolButton* button;
        KMFToolCtrlrBase* tool;
    } rows[] = {
        {mForm->keystoneToolButton, tools ? tools->keystoneTool() : nullptr},
        {mForm->levelToolButton, tools ? tools->levelTool() : nullptr},
        {mForm->moveToolButton, tools ? tools->moveTool() : nullptr},
    };
    // A tool this build's palette does not have cannot be started.
    for (const auto& r : rows)
        r.button->setEnabled(r.tool != nullptr);
}

// Shows the bundle's values without setting off the change handlers. The base part runs each time;
// the hand-written sliders and the grid combo are skipped while refreshOwn() holds mRefresh at
// false.
VXResult VXCoreStackPaneTransform::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // A bundle waiting switched off still takes its first change here.
    setEnabled(true);
    if (!mRefresh || !mTransform) return result;
    const QSignalBlocker scale(mForm->scaleSlider);
    mForm->scaleSlider->setValueAndBlockSignals(mTransform->getScale());
    mForm->aspectSlider->setValueAndBlockSignals(positionForAspect(mTransform->aspectScale()));
    const QPointF shiftRise = mTransform->shiftRiseAmount();
    // Amounts run from -0.5 to 0.5 for positions from -100 to 100, so an amount of 0.25 is shown
    // as 50.
    mForm->shiftSlider->setValueAndBlockSignals(positionForAmount(float(shiftRise.x())));
    mForm->riseSlider->setValueAndBlockSignals(positionForAmount(float(shiftRise.y())));
    if (KMFToolCtrlrBase* grid = gridTool()) {
        double spacing = 0;
        // Called by name because the base tool type is all that is known here. The direct
        // connection makes the result available at once; if the call fails, spacing stays 0 and
        // the combo shows "No Grid".
        QMetaObject::invokeMethod(grid, "gridSpacing", Qt::DirectConnection, Q_RETURN_ARG(double, spacing));
        mForm->gridOverlayComboBox->setCurrentIndexAndBlockSignals(indexForSpacing(spacing));
        mForm->gridOverlayComboBox->setEnabled(true);
    } else {
        // No grid to lay over the photo: the choice waits for one.
        mForm->gridOverlayComboBox->setEnabled(false);
        if (!mGridMissingLogged) {
            mGridMissingLogged = true;
            VX_LOG_EVENT(-1);
        }
        // An error from the base part takes precedence over the one for the absent grid. The code
        // is returned each time, although it is logged just once per pane.
        return result ? result : -1;
    }
    return result;
}

// Resets the values but keeps the bundle's on/off state, which is noted before the base reset and
// put back after it.
void VXCoreStackPaneTransform::onResetClicked() {
    if (!bundle()) return;
    const bool on = bundle()->enabled();
    VXCoreStackPane::onResetClicked();
    bundle()->setEnabled(on);
    // Undo recording for the switch is turned off while the switch is set, then returned to its
    // earlier setting, so restoring the state doesn't add an undo entry of its own.
    const bool records = onOffRecordsUndo();
    setOnOffRecordsUndo(false);
    setOnOffCheckedAndBlockSignals(on);
    setOnOffRecordsUndo(records);
    updateFromBundle();
    notifyStackChanged(false);
}

// --- The pending command ----------------------------------------------------

VXCoreStackCmdBundleChange* VXCoreStackPaneTransform::takePending(const QString& name) {
    if (mPending) return mPending;
    if (!mTransform) return nullptr;
    mPending = newChangeCommand();
    if (!name.isEmpty()) mPending->setText(name);
    // The old settings are loaded before the bundle is switched on. In the other order undo would
    // leave a bundle switched on that was off before.
    mPending->loadOrigInfoFromBundle();
    vxdevelopform::switchOn(this);
    return mPending;
}

// Closes the gesture. mPending is emptied before the push, so code that runs because of the push
// finds no open command, and the next change starts a new one.
void VXCoreStackPaneTransform::pushPending() {
    VXCoreStackCmdBundleChange* cmd = std::exchange(mPending, nullptr);
    if (!cmd) return;
    // The bundle already holds the new values, so the command is marked as applied.
    cmd->setApplied(true);
    // The stack takes ownership of the command. Without a stack it is deleted here: the change
    // stays in the bundle but can't be undone.
    if (undoStack())
        undoStack()->push(cmd);
    else
        delete cmd;
    emit modelChanged(nullptr);
}

// Runs the base update but leaves the hand-written sliders alone, so the slider under the user's
// hand isn't moved by its own change.
void VXCoreStackPaneTransform::refreshOwn() {
    mRefresh = false;
    updateFromBundle();
    mRefresh = true;
}

// --- The three bound sliders -----------------------------------------------

void VXCoreStackPaneTransform::onAutowiredSliderChanging(int) {
    // Shows the grid during the drag; onAutowiredSliderChanged() hides it again.
    setGridEnabled(true);
    if (stackCtrlr()) stackCtrlr()->stackChanged(false);
}

void VXCoreStackPaneTransform::onAutowiredSliderChanged(int) {
    setGridEnabled(false);
    if (stackCtrlr()) stackCtrlr()->stackChanged(false);
}

// --- Scale and aspect --------------------------------------------------------

void VXCoreStackPaneTransform::finishOwnSlider(TessolHSliderEditWidgetBase* slider, const QString& name,
                                               const std::function<void()>& write) {
    setGridEnabled(false);
    VXCoreStackCmdBundleChange* cmd = takePending(name);
    if (!cmd) return;
    // The final value is written first: a typed value (no live steps) must
    // redo to itself.
    write();
    // Taken after the write, so that redo gets the final value.
    cmd->loadInfoFromBundle();
    refreshOwn();
    cmd->setValueText(name, sliderValueText(slider));
    pushPending();
    notifyStackChanged(false);
}

void VXCoreStackPaneTransform::resetOwnSlider(TessolHSliderEditWidgetBase* slider, const QString& name,
                                              const std::function<void()>& write) {
    // An unfinished command is thrown away without undo, so the new one starts from what the
    // bundle holds now.
    dropPending();
    VXCoreStackCmdBundleChange* cmd = takePending(name);
    if (!cmd) return;
    write();
    cmd->loadInfoFromBundle();
    // A full update, unlike in finishOwnSlider(): the slider has to move to its reset position
    // before its text is read for the undo entry.
    updateFromBundle();
    cmd->setValueText(name, sliderValueText(slider));
    pushPending();
    notifyStackChanged(false);
}

void VXCoreStackPaneTransform::onScaleSliderChanging(int value) {
    setGridEnabled(true);
    // Must come before the write, because it stores the settings undo returns to. It gives null
    // when there is no transform bundle.
    if (!takePending(trTransform("Transform Scale"))) return;
    mTransform->setScale(value);
    refreshOwn();
    notifyStackChanged(false);
}

void VXCoreStackPaneTransform::onScaleSliderChanged(int value) {
    finishOwnSlider(mForm->scaleSlider, trTransform("Transform Scale"), [this, value] {
        if (mTransform) mTransform->setScale(value);
    });
}

void VXCoreStackPaneTransform::onScaleLabelDoubleClicked() {
    resetOwnSlider(mForm->scaleSlider, trTransform("Transform Scale"), [this] {
        if (mTransform) mTransform->resetScale();
    });
}

void VXCoreStackPaneTransform::writeAspect(int position) {
    if (!mTransform) return;
    // Both factors are written together, so moving the slider from one side to the other also sets
    // the first side back to 1.
    const QPointF a = aspectForPosition(position);
    mTransform->setAspectScale(float(a.x()), float(a.y()));
}

void VXCoreStackPaneTransform::onAspectSliderChanging(int value) {
    setGridEnabled(true);
    if (!takePending(trTransform("Transform Aspect"))) return;
    writeAspect(value);
    refreshOwn();
    notifyStackChanged(false);
}

void VXCoreStackPaneTransform::onAspectSliderChanged(int value) {
    finishOwnSlider(mForm->aspectSlider, trTransform("Transform Aspect"),
                    [this, value] { writeAspect(value); });
}

void VXCoreStackPaneTransform::onAspectLabelDoubleClicked() {
    resetOwnSlider(mForm->aspectSlider, trTransform("Transform Aspect"), [this] {
        if (mTransform) mTransform->setAspectScale(1, 1);
    });
}

// --- Shift and rise ------------------------------------------------------------

void VXCoreStackPaneTransform::applyShiftRise(int shift, int rise) {
    setGridEnabled(true);
    if (!takePending(trTransform("Transform Shift & Rise"))) return;
    mTransform->setShiftRiseAmount(amountForPosition(shift), amountForPosition(rise));
    updateFromBundle();
    notifyStackChanged(false);
}

void VXCoreStackPaneTransform::commitShiftRise(int shift, int rise, Source source) {
    setGridEnabled(false);
    VXCoreStackCmdBundleChange* cmd = takePending(trTransform("Transform Shift & Rise"));
    if (!cmd) return;
    mTransform->setShiftRiseAmount(amountForPosition(shift), amountForPosition(rise));
    cmd->loadInfoFromBundle();
    updateFromBundle();
    // The source only picks the text of the undo entry. Shift and rise quote their slider, which
    // the update above has just set; a move can change both and gets a text of its own.
    switch (source) {
    case Source::Shift:
        cmd->setValueText(trTransform("Transform Shift"), sliderValueText(mForm->shiftSlider));
        break;
    case Source::Rise:
        cmd->setValueText(trTransform("Transform Rise"), sliderValueText(mForm->riseSlider));
        break;
    case Source::Move:
        cmd->setValueTextTransformMove();
        break;
    }
    pushPending();
    notifyStackChanged(false);
}

void VXCoreStackPaneTransform::onShiftSliderChanging(int value) {
    if (!mTransform) return;
    // The bundle takes shift and rise as a pair, so the current rise is read from it and passed
    // along.
    applyShiftRise(value, positionForAmount(float(mTransform->shiftRiseAmount().y())));
}

void VXCoreStackPaneTransform::onShiftSliderChanged(int value) {
    if (!mTransform) return;
    commitShiftRise(value, positionForAmount(float(mTransform->shiftRiseAmount().y())), Source::Shift);
}

void VXCoreStackPaneTransform::onRiseSliderChanging(int value) {
    if (!mTransform) return;
    applyShiftRise(positionForAmount(float(mTransform->shiftRiseAmount().x())), value);
}

void VXCoreStackPaneTransform::onRiseSliderChanged(int value) {
    if (!mTransform) return;
    commitShiftRise(positionForAmount(float(mTransform->shiftRiseAmount().x())), value, Source::Rise);
}

void VXCoreStackPaneTransform::onShiftLabelDoubleClicked() {
    resetOwnSlider(mForm->shiftSlider, trTransform("Transform Shift"), [this] {
        // The rise goes back as the bundle's own amount, without a detour through slider
        // positions, so the reset leaves it as it was.
        if (mTransform) mTransform->setShiftRiseAmount(0, float(mTransform->shiftRiseAmount().y()));
    });
}

void VXCoreStackPaneTransform::onRiseLabelDoubleClicked() {
    resetOwnSlider(mForm->riseSlider, trTransform("Transform Rise"), [this] {
        if (mTransform) mTransform->setShiftRiseAmount(float(mTransform->shiftRiseAmount().x()), 0);
    });
}

void VXCoreStackPaneTransform::dropPending() {
    delete std::exchange(mPending, nullptr);
}

// Shows the default value of one slider for as long as its label is held. The command lives in
// mHoldCommand, apart from mPending, and never reaches the undo stack: the release undoes and
// deletes it.
void VXCoreStackPaneTransform::onHoldLabelPressed() {
    if (!mTransform) return;
    // One slot serves four labels, so the sender tells which value to reset.
    auto* label = qobject_cast<TessolLabel*>(sender());
    delete std::exchange(mHoldCommand, nullptr);
    auto* cmd = newChangeCommand();
    cmd->loadOrigInfoFromBundle();
    const QPointF sr = mTransform->shiftRiseAmount();
    if (label == mForm->scaleSlider->label())
        mTransform->resetScale();
    else if (label == mForm->aspectSlider->label())
        mTransform->setAspectScale(1, 1);
    else if (label == mForm->shiftSlider->label())
        mTransform->setShiftRiseAmount(0, float(sr.y()));
    else if (label == mForm->riseSlider->label())
        mTransform->setShiftRiseAmount(float(sr.x()), 0);
    // With both states stored and the command marked as applied, undo() on release puts the old
    // settings back.
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    mHoldCommand = cmd;
    updateFromBundle();
    notifyStackChanged(false);
}

// --- Grid ------------------------------------------------------------------------

void VXCoreStackPaneTransform::onGridOverlayIndexChanged(int index) {
    KMFToolCtrlrBase* grid = gridTool();
    if (!grid) return;
    const double spacing = spacingForIndex(index);
    // Qt reports index -1 when the combo has no current entry; its spacing of -1 isn't passed to
    // the tool.
    if (spacing >= 0)
        QMetaObject::invokeMethod(grid, "setGridSpacing", Qt::DirectConnection, Q_ARG(double, spacing));
    if (stackCtrlr()) stackCtrlr()->stackChanged(false);
}

void VXCoreStackPaneTransform::setGridEnabled(bool enabled) {
    KMFToolCtrlrBase* grid = gridTool();
    if (!grid) return;
    grid->SetEnabled(enabled);
    grid->SetVisible(enabled);
    // The rectangle is needed only while the grid shows. Live steps call this method repeatedly,
    // so it is sent afresh during the whole drag.
    if (enabled && mTransform && mTransform->stackCtrlr()) {
        const VXRectF r = mTransform->stackCtrlr()->filteredImageRectAt100();
        QMetaObject::invokeMethod(grid, "setGridRect", Qt::DirectConnection,
                                  Q_ARG(QRectF, QRectF(r.x, r.y, r.width, r.height)));
    }
}

// --- One-shot tools -----------------------------------------------------------

void VXCoreStackPaneTransform::connectSession(int tool) {
    // The emitter is a plain QObject here, so its signals are connected by name. Qt compares the
    // signatures as text at run time, which means the argument types must be spelled as in the
    // declarations.
    QObject* hub = host() ? host()->emitter() : nullptr;
    if (!hub) return;
    switch (tool) {
    case kToolKeystone:
        mSessionConnections << connect(hub, SIGNAL(keystoneApply(VXPointF, VXPointF, VXPointF, VXPointF)),
                                       this, SLOT(onKeystoneApply(VXPointF, VXPointF, VXPointF, VXPointF)));
        break;
    case kToolLevel:
        mSessionConnections << connect(hub, SIGNAL(levelAngleChanged(float&)), this,
                                       SLOT(onLevelAngleChanged(float&)));
        break;
    case kToolMove:
        mSessionConnections << connect(hub, SIGNAL(movePositionChanging(float, float)), this,
                                       SLOT(onMovePositionChanging(float, float)));
        mSessionConnections << connect(hub, SIGNAL(movePositionChanged(float, float)), this,
                                       SLOT(onMovePositionChanged(float, float)));
        break;
    default:
        break;
    }
    // Every session also listens for its end from outside. The unique connection keeps the handler
    // from being attached twice.
    mSessionConnections << connect(hub, SIGNAL(clearOneShotToolSession()), this,
                                   SLOT(onClearOneShotToolSession()), Qt::UniqueConnection);
}

void VXCoreStackPaneTransform::onKeystoneButtonClicked(bool checked) {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    if (!checked) {
        // Unchecked while its session runs: the session ends, the corners
        // from before come back.
        if (tools) tools->endOneShotTool();
        onClearOneShotToolSession();
        return;
    }
    if (!mTransform || !tools) {
        // The click has already checked the button, so it is set back when no session can start.
        // setChecked() doesn't emit clicked(), so this slot isn't entered again.
        mForm->keystoneToolButton->setChecked(false);
        return;
    }
    zoomPreviewToFit();
    // The tool gets the present corners before they are reset below; afterwards the bundle no
    // longer has them to give.
    if (KMFToolCtrlrBase* keystone = tools->keystoneTool())
        QMetaObject::invokeMethod(
            keystone, "setKeystonePoints", Qt::DirectConnection, Q_ARG(QPointF, mTransform->topLeft()),
            Q_ARG(QPointF, mTransform->topRight()), Q_ARG(QPointF, mTransform->bottomLeft()),
            Q_ARG(QPointF, mTransform->bottomRight()));
    // The command opens before the corners go, so its undo gives them back.
    delete std::exchange(mKeystonePending, nullptr);
    mKeystonePending = newChangeCommand();
    mKeystonePending->loadOrigInfoFromBundle();
    if (mTransform->isKeystoneDefined()) mTransform->resetKeystoneCorners();
    notifyStackChanged(false);
    tools->beginOneShotTool(kToolKeystone);
    connectSession(kToolKeystone);
}

void VXCoreStackPaneTransform::onKeystoneApply(VXPointF topLeft, VXPointF topRight, VXPointF bottomLeft,
                                               VXPointF bottomRight) {
    // Ignores an apply that arrives when this pane's keystone session isn't running.
    if (!mForm->keystoneToolButton->isChecked() || !mTransform) return;
    // Taken out of mKeystonePending before the session ends, as onClearOneShotToolSession() would
    // otherwise undo and delete it.
    VXCoreStackCmdBundleChange* cmd = std::exchange(mKeystonePending, nullptr);
    if (!cmd) {
        cmd = newChangeCommand();
        cmd->loadOrigInfoFromBundle();
    }
    if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
    // The session's end must not take the new corners back.
    onClearOneShotToolSession();
    vxdevelopform::switchOn(this);
    // The signal delivers the bottom left corner before the bottom right one, while the bundle
    // takes them the other way round.
    mTransform->setKeystoneCorners(topLeft, topRight, bottomRight, bottomLeft);
    cmd->setValueTextTransformKeyStone();
    cmd->loadInfoFromBundle();
    // The session's end has emptied mPending, so no open command is overwritten. The command still
    // holds the settings from before the button was pressed, so one undo goes back past the whole
    // session.
    mPending = cmd;
    pushPending();
    updateFromBundle();
    notifyStackChanged(false);
}

void VXCoreStackPaneTransform::onLevelButtonClicked(bool checked) {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    if (!tools) {
        mForm->levelToolButton->setChecked(false);
        return;
    }
    if (!checked) {
        tools->endOneShotTool();
        onClearOneShotToolSession();
        return;
    }
    tools->beginOneShotTool(kToolLevel);
    connectSession(kToolLevel);
}

void VXCoreStackPaneTransform::onLevelAngleChanged(float& angle) {
    // A NaN would pass through the clamp unchanged, so values that aren't finite are refused
    // first.
    if (!mForm->levelToolButton->isChecked() || !std::isfinite(angle)) return;
    // The stepped slider keeps the sum within its ends; the binding writes
    // and records it.
    mForm->rotationSlider->setValue(std::clamp(mForm->rotationSlider->value() + double(angle), -45.0, 45.0));
    // One measured angle completes the session, so the tool and the button are switched off right
    // away.
    if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
    onClearOneShotToolSession();
}

void VXCoreStackPaneTransform::onMoveButtonClicked(bool checked) {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    if (!tools) {
        mForm->moveToolButton->setChecked(false);
        return;
    }
    if (!checked) {
        // If a drag is under way, the cleanup that follows also puts the shift and rise back.
        tools->endOneShotTool();
        onClearOneShotToolSession();
        return;
    }
    tools->beginOneShotTool(kToolMove);
    connectSession(kToolMove);
}

void VXCoreStackPaneTransform::onMovePositionChanging(float dx, float dy) {
    if (!mForm->moveToolButton->isChecked() || !std::isfinite(dx) || !std::isfinite(dy)) return;
    // The offset is subtracted from the slider's position and the fraction is cut towards zero:
    // position 10 with dx 3.5 gives 6.5 and becomes 6. The check above matters here too, since
    // converting NaN or infinity to int is undefined.
    const int s = std::clamp(int(std::trunc(mForm->shiftSlider->value() - dx)), -100, 100);
    const int r = std::clamp(int(std::trunc(mForm->riseSlider->value() - dy)), -100, 100);
    applyShiftRise(s, r);
}

void VXCoreStackPaneTransform::onMovePositionChanged(float dx, float dy) {
    if (!mForm->moveToolButton->isChecked() || !std::isfinite(dx) || !std::isfinite(dy)) return;
    const int s = std::clamp(int(std::trunc(mForm->shiftSlider->value() - dx)), -100, 100);
    const int r = std::clamp(int(std::trunc(mForm->riseSlider->value() - dy)), -100, 100);
    // Must come before the cleanup below. It pushes the command and empties mPending, so the
    // cleanup finds nothing to undo; the other way round the move would be lost.
    commitShiftRise(s, r, Source::Move);
    if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
    onClearOneShotToolSession();
}

// The common end of all sessions, whether finished or broken off. It can run twice in a row, for
// instance when ending the tool also emits the clear signal: the second run finds no connections
// and no commands.
void VXCoreStackPaneTransform::onClearOneShotToolSession() {
    for (TessolToolButton* b : {mForm->keystoneToolButton, mForm->levelToolButton, mForm->moveToolButton}) {
        // The buttons are unchecked silently, so nothing listening to their state reacts to the
        // cleanup.
        const QSignalBlocker blocker(b);
        b->setChecked(false);
    }
    for (const QMetaObject::Connection& c : mSessionConnections)
        disconnect(c);
    mSessionConnections.clear();
    // A keystone session that ends without Apply gives the corners back.
    if (VXCoreStackCmdBundleChange* cmd = std::exchange(mKeystonePending, nullptr)) {
        // The pointer was emptied before this call, so updates set off by the undo can't take the
        // same command back twice.
        cmd->undo();
        delete cmd;
        updateFromBundle();
        notifyStackChanged(false);
    }
    // A move that ended without its final step records nothing and puts
    // the shift and rise back.
    if (VXCoreStackCmdBundleChange* cmd = std::exchange(mPending, nullptr)) {
        cmd->undo();
        delete cmd;
        updateFromBundle();
        notifyStackChanged(false);
    }
}

#include "moc_vxcorestackpanetransform.cpp"
