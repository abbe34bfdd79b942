/*
 * Lays out the tone and detail sliders, an Auto switch and a curves editor, and keeps them in step
 * with the tone bundle. The sliders go through the base class and a JSON table, while Auto and the
 * curves work on the bundle directly, Auto with an undo command built here and the curves through
 * vxtonecurves. The two sides meet in didChangeItem(): moving a tone slider while Auto is on
 * switches Auto off and adds that to the slider's undo entry. The constructor builds the form and
 * the connections, setup() parses the table and prepares the exposure steps, and
 * updateFromBundle() copies the bundle's state to the widgets.
 */
#include "vxcorestackpanetoneenhancer.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCurvesWidget.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanecurves.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

// The names must agree with the object names from setupUi() and the label names from
// retranslateUi(). Exposure has no "range" because setup() builds its steps from the filter's own
// limits. Auto and the curves have no row, so updateFromBundle() refreshes them by hand.
QByteArray VXCoreStackPaneToneEnhancer::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "exposureSlider", "label": "exposureLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerExposure", "item_type": "sliderSteppedDouble",
  "gradient_colors": [[0,0,0],[64,64,64],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerContrast", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[128,128,128],[128,128,128]]},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerHilites", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[128,128,128],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerShadows", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[128,128,128]]},
 {"widget": "whitesSlider", "label": "whitesLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerWhites", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[128,128,128],[255,255,255]]},
 {"widget": "blacksSlider", "label": "blacksLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerBlacks", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[128,128,128]]},
 {"widget": "compressionSlider", "label": "compressionLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerCompression", "item_type": "sliderSteppedFloat", "range": "0To200"},
 {"widget": "detailSlider", "label": "detailLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerDetail", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "claritySlider", "label": "clarityLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerClarity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterToneEnhancer", "item_type": "groupButtons"}
])");
}

// A shared counter numbers the rows, so statement order is screen order. Some rows go through
// span() and others into the form layout's field column, but both kinds advance the same counter.
void VXCoreStackPaneToneEnhancer::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneToneEnhancer"));
    pane->resize(232, 656);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    // styleGroup() creates the layout and hands it back through the pointer, which is why it can
    // be named on the next line.
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    autoStyleButton = styleButton(styleGroupWidget, "autoStyleButton", QStringLiteral("Auto"), false);
    contrastButton = styleButton(styleGroupWidget, "contrastButton", QStringLiteral("Contrast"), false);
    clarityButton = styleButton(styleGroupWidget, "clarityButton", QStringLiteral("Clarity"), false);
    vxeffectspane::setPresetIcons({{autoStyleButton, "ToneEnhancer/Auto.png"},
                                   {contrastButton, "ToneEnhancer/Contrast.png"},
                                   {clarityButton, "ToneEnhancer/Clarity.png"}});
    // Without mouse tracking, Qt sends these buttons move events just while a mouse button is held
    // down.
    for (TessolToolButtonItem* b : {autoStyleButton, contrastButton, clarityButton})
        b->setMouseTracking(false);
    // The qualification is needed because Form's own member moreButton hides the function.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);

    autoLevelsWidget = rowWidget(pane, "autoLevelsWidget", &horizontalLayout_2, 0);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    autoLevelsWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    autoLevelsWidget->setMinimumWidth(154);
    toneLabel = groupLabel(autoLevelsWidget, "toneLabel");
    horizontalLayout_2->addWidget(toneLabel);
    autoButton = new TessolButton(autoLevelsWidget);
    autoButton->setObjectName(QStringLiteral("autoButton"));
    autoButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    autoButton->setMinimumSize(50, 20);
    autoButton->setCheckable(true);
    horizontalLayout_2->addWidget(autoButton);
    formLayout->setWidget(row++, QFormLayout::FieldRole, autoLevelsWidget);

    // Captures row by reference, so a call moves the shared counter on: exposure gets row 2,
    // blacks row 7, and the line after them row 8. The widget may grow sideways but keeps its own
    // vertical policy.
    auto field = [&](QWidget* w) {
        w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
        formLayout->setWidget(row++, QFormLayout::FieldRole, w);
    };
    exposureSlider = slider<TessolGradientSteppedHSliderDoubleEditWidget>(pane, "exposureSlider");
    field(exposureSlider);
    contrastSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "contrastSlider");
    field(contrastSlider);
    highlightsSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "highlightsSlider");
    field(highlightsSlider);
    shadowsSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "shadowsSlider");
    field(shadowsSlider);
    whitesSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "whitesSlider");
    field(whitesSlider);
    blacksSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "blacksSlider");
    field(blacksSlider);
    line2 = line(pane, "line2");
    span(formLayout, row++, line2);
    compressionSlider = slider<TessolSteppedHSliderEditWidget>(pane, "compressionSlider");
    field(compressionSlider);
    line3 = line(pane, "line3");
    span(formLayout, row++, line3);
    detailGroupLabel = groupLabel(pane, "detailGroupLabel");
    detailGroupLabel->setLayoutDirection(Qt::LeftToRight);
    span(formLayout, row++, detailGroupLabel);
    detailSlider = slider<TessolSteppedHSliderEditWidget>(pane, "detailSlider");
    span(formLayout, row++, detailSlider);
    claritySlider = slider<TessolHSliderEditWidget>(pane, "claritySlider");
    span(formLayout, row++, claritySlider);
    // This is the header that folds the curves, not their container: the curves widget is a
    // sibling with a row of its own. Folding therefore hides nothing by itself, and
    // onCurvesWidgetExpanded() has to show or hide the editor.
    curvesAdvancedWidget = new TessolAdvancedWidget(pane);
    curvesAdvancedWidget->setObjectName(QStringLiteral("curvesAdvancedWidget"));
    curvesAdvancedWidget->setExpanded(true);
    span(formLayout, row++, curvesAdvancedWidget);
    curvesWidget = new TessolCurvesWidget(pane);
    curvesWidget->setObjectName(QStringLiteral("curvesWidget"));
    curvesWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With a fixed vertical policy the editor keeps to its hinted height; the minimum stops the
    // layout from squeezing it below that in a short pane.
    curvesWidget->setMinimumHeight(curvesWidget->sizeHint().height());
    span(formLayout, row++, curvesWidget);
    // Runs after the last widget is created, because it uses the form's pointers unchecked.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneToneEnhancer::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Form is no QObject, so this stands in for tr() and names the pane's class as the translation
    // context.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneToneEnhancer", text);
    };
    pane->setWindowTitle(tr("Tone Enhancer"));
    autoStyleButton->setToolTip(tr("Auto Style"));
    contrastButton->setToolTip(tr("Contrast Style"));
    clarityButton->setToolTip(tr("Clarity Style"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    toneLabel->setText(tr("Tone:"));
    // Shows until updateFromBundle() replaces it with the Auto On or Auto Off text.
    autoButton->setText(tr("Auto"));
    autoButton->setToolTip(tr("Automatically improve the contrast"));
    label(exposureSlider, tr("Exposure"), "exposureLabel", tr("Adjust the overall brightness"));
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Adjust the overall contrast"));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Recover details in the bright highlights like clouds"));
    label(shadowsSlider, tr("Shadows"), "shadowsLabel", tr("Reveal the details in the deep shadows"));
    label(whitesSlider, tr("Whites"), "whitesLabel", tr("Set the amount of pure white"));
    label(blacksSlider, tr("Blacks"), "blacksLabel", tr("Set the amount of pure black"));
    label(compressionSlider, tr("Compression"), "compressionLabel",
          tr("Compress the tonal scale to make the photo appear like it did thourgh your eyes"));
    detailGroupLabel->setText(tr("Detail:"));
    detailGroupLabel->setToolTip(tr("Automatically set the black and white points"));
    label(detailSlider, tr("Detail"), "detailLabel", tr("Increase the small details or local contrast"));
    label(claritySlider, tr("Clarity"), "clarityLabel", tr("Increase the clarity"));
    curvesAdvancedWidget->setText(tr("Curves"));
}

// The connections are collected so that the destructor can cut them one by one. Auto listens to
// clicked(), which setChecked() does not emit, so refreshing the button from the bundle is not
// taken for a user's click.
VXCoreStackPaneToneEnhancer::VXCoreStackPaneToneEnhancer(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mConnections << connect(mForm->autoButton, &QAbstractButton::clicked, this,
                            &VXCoreStackPaneToneEnhancer::onAutoButtonClicked);
    TessolCurvesWidget* curves = mForm->curvesWidget;
    mConnections << connect(curves, &TessolCurvesWidget::curveTypeChanged, this,
                            &VXCoreStackPaneToneEnhancer::onCurveTypeChanged);
    mConnections << connect(curves, &TessolCurvesWidget::curveChanging, this,
                            &VXCoreStackPaneToneEnhancer::onCurvesChanging);
    mConnections << connect(curves, &TessolCurvesWidget::curveChanged, this,
                            &VXCoreStackPaneToneEnhancer::onCurvesChanged);
    mConnections << connect(mForm->curvesAdvancedWidget, &TessolAdvancedWidget::expandedChanged, this,
                            &VXCoreStackPaneToneEnhancer::onCurvesWidgetExpanded);
    // Translated once, when the pane is constructed, and looked up by the switch's state in
    // updateFromBundle(). The pane owns the map and deletes it in the destructor.
    mAutoTexts = new QMap<bool, QString>{{true, tr("Auto On")}, {false, tr("Auto Off")}};
}

// The child widgets live on until the QWidget base is destroyed, after mForm is gone. Cutting the
// connections first keeps a late signal from reaching a slot that would use the deleted form.
VXCoreStackPaneToneEnhancer::~VXCoreStackPaneToneEnhancer() {
    for (const QMetaObject::Connection& c : mConnections)
        disconnect(c);
    delete mForm;
    delete mAutoTexts;
}

// Null both when there is no bundle and when the bundle is of another type, so callers have to be
// ready for null.
VXCoreStackBundleToneEnhancer* VXCoreStackPaneToneEnhancer::toneBundle() const {
    return dynamic_cast<VXCoreStackBundleToneEnhancer*>(bundle());
}

// The exchange clears the flag and yields its former value, so later shows return here and the
// folding the user chose is kept.
void VXCoreStackPaneToneEnhancer::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    if (!std::exchange(mFirstShow, false)) return;
    // The curves start folded away, whatever the form said.
    mForm->curvesAdvancedWidget->setExpanded(false);
    // Called directly as well, so the editor is hidden even if setExpanded() finds nothing to
    // change and sends no signal. A second call does no harm, since the slot checks the current
    // state.
    onCurvesWidgetExpanded(false);
}

// The bindings are parsed first, then the exposure steps are built, and the bundle's values are
// read last, so that exposure is set on a slider that already has its final steps. Errors are
// logged and returned, except cancelling, which is returned without a log entry.
VXResult VXCoreStackPaneToneEnhancer::setup(const VXCoreStackPaneBindInfo& info) {
    auto logged = [](VXResult err) { return err == kVXErrCancelled ? err : VX_LOG_EVENT(err); };
    if (VXResult err = VXCoreStackPane::setup(info)) return logged(err);
    if (VXResult err = parseBindingJson(bundle(), bindingTable())) return logged(err);
    // Exposure in steps of 0.05 over the filter's whole range.
    float lo = -5, hi = 5;
    // Looked up after the parsing that sets up the bindings. lo and hi go to paramRange() by
    // pointer with -5 and 5 as starting values; over that range a step of 0.05 makes 200 steps.
    VXCoreStackPaneItemDesc* desc = itemDescForWidget(mForm->exposureSlider);
    vxpaneform::paramRange(desc ? desc->item() : nullptr, "ToneEnhancerExposure", &lo, &hi);
    {
        // Signals are held back while the steps are rebuilt, so that a value shifting in the
        // process is not taken for an edit. The inner braces release them again before the update
        // below.
        const QSignalBlocker blocker(mForm->exposureSlider);
        buildSteppedValues(mForm->exposureSlider, lo, hi, 0.05);
    }
    if (VXResult err = updateFromBundle()) return logged(err);
    return kVXNoErr;
}

// Without a tone bundle Auto shows as off and is disabled. The base class's result is returned at
// the end, so the curves and the button are refreshed even if it reports an error.
VXResult VXCoreStackPaneToneEnhancer::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    VXCoreStackBundleToneEnhancer* tone = toneBundle();
    vxtonecurves::show(mForm->curvesWidget, tone);
    const bool on = tone && tone->autoAdjust();
    {
        // Keeps the button's signals from going out for what is merely a refresh.
        const QSignalBlocker blocker(mForm->autoButton);
        mForm->autoButton->setChecked(on);
    }
    mForm->autoButton->setText(mAutoTexts->value(on));
    mForm->autoButton->setEnabled(tone != nullptr);
    return result;
}

// Runs after a parameter has changed. With Auto off, or with no tone bundle, it stops after the
// base class's part.
void VXCoreStackPaneToneEnhancer::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::didChangeItem(desc);
    VXCoreStackBundleToneEnhancer* tone = toneBundle();
    if (!desc || !tone || !tone->autoAdjust()) return;
    // The six tone sliders override Auto, the three named here leave it on: "ToneEnhancerHilites"
    // passes and switches Auto off, while "ToneEnhancerClarity" returns. A new parameter with the
    // same prefix will switch Auto off unless it is added to this list.
    const QByteArray& key = desc->keyUtf8();
    if (!key.startsWith("ToneEnhancer") || key == "ToneEnhancerCompression" || key == "ToneEnhancerDetail" ||
        key == "ToneEnhancerClarity")
        return;
    tone->setAutoAdjust(false, false);
    // The slider's entry, pushed just before, records Auto off too, so its
    // redo does not switch Auto back on.
    if (KMFUndoStack* undo = undoStack(); undo && undo->index() > 0) {
        // index() counts the applied commands, so the latest one sits at index() - 1: with an
        // index of 3 it is command 2. command() returns a const pointer, hence the cast before the
        // entry can be amended.
        auto* top =
            dynamic_cast<VXCoreStackCmd*>(const_cast<QUndoCommand*>(undo->command(undo->index() - 1)));
        // The cast yields null for other kinds of command, and the comparison leaves an entry of
        // another bundle alone. The entry's new state alone is read again, not the state it
        // started from.
        if (top && top->bundle() == tone) top->loadInfoFromBundle();
    }
    notifyStackChanged(false);
    // Brings the button to Auto Off; Auto is already off in the bundle by now.
    updateFromBundle();
}

// The state is taken before and after setAutoAdjust(), and the difference between the two is what
// undo and redo switch between. Moving either load call across the change would record the same
// state twice.
void VXCoreStackPaneToneEnhancer::onAutoButtonClicked(bool checked) {
    VXCoreStackBundleToneEnhancer* tone = toneBundle();
    if (!tone) return;
    auto* cmd = new VXCoreStackCmdBundleChange(stackCtrlr(), VXCoreStackGroupFromBundle(tone), tone);
    cmd->loadOrigInfoFromBundle();
    tone->setAutoAdjust(checked, true);
    cmd->loadInfoFromBundle();
    // QUndoStack::push() calls redo() at once, while the change has already been made above; the
    // flag tells the command so.
    cmd->setApplied(true);
    cmd->setValueTextAutoTone(mForm->autoButton->isChecked());
    // The stack takes ownership of a pushed command. Without a stack the command is deleted here,
    // and the change stays in the bundle with no undo entry.
    if (KMFUndoStack* undo = undoStack())
        undo->push(cmd);
    else
        delete cmd;
    updateFromBundle();
    notifyStackChanged(false);
}

// The live steps of a drag are passed on as a preview; the finished curve goes through
// onCurvesChanged(), which commits it.
void VXCoreStackPaneToneEnhancer::onCurvesChanging(VXBezierCurveType type, VXBezierCurve* curve) {
    vxtonecurves::preview(this, toneBundle(), type, curve);
}

void VXCoreStackPaneToneEnhancer::onCurvesChanged(VXBezierCurveType type, VXBezierCurve* curve) {
    vxtonecurves::commitCurve(this, toneBundle(), type, curve);
}

// Switching the curve type is committed at once, with no preview step before it.
void VXCoreStackPaneToneEnhancer::onCurveTypeChanged(VXBezierCurveType type) {
    vxtonecurves::commitCurveType(this, toneBundle(), type);
}

// isHidden() tells whether the widget itself was hidden, whatever its parents do. isVisible()
// would also be false while the pane is not on screen, and folding at that time would then be
// skipped.
void VXCoreStackPaneToneEnhancer::onCurvesWidgetExpanded(bool expanded) {
    TessolCurvesWidget* curves = mForm->curvesWidget;
    if (expanded && curves->isHidden())
        curves->show();
    else if (!expanded && !curves->isHidden())
        curves->hide();
}

#include "moc_vxcorestackpanetoneenhancer.cpp"
