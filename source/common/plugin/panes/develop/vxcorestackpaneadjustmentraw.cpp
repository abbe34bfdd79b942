/*
 * Builds the pane of a local adjustment that keeps its fourteen amount sliders on one filter, and
 * is the base of VXCoreStackPaneAdjustmentNew. The derived pane reuses the constructor, the form
 * and setupLocal(), to which it passes its own bundle class and a table made from the one here.
 * setup() adds only the "Legacy Version" line after setupLocal(). A change to the form or to
 * setupLocal() therefore reaches both panes, a change to setup() this one alone.
 */
#include "vxcorestackpaneadjustmentraw.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpacerItem>

#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxdeveloppaneform.h"
#include "vxlocaladjustmentpaint.h"

// VXCoreStackPaneAdjustmentNew edits this text by search and replace. It looks for the filter name
// with its quotes, so "VXCoreFilterAdjustmentRaw" changes while keys such as
// "AdjustmentRawExposure" stay. It also looks for the widget and label part of the
// paintModeComboBox entry, spaces included. QByteArray::replace() does nothing when it finds no
// match, so reformatting that entry would leave the label bound in the derived pane without an
// error.
QByteArray VXCoreStackPaneAdjustmentRaw::bindingTable() {
    return QByteArrayLiteral(R"(
[
 {"widget": "exposureSlider", "label": "exposureLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawExposure", "item_type": "sliderSteppedDouble",
  "gradient_colors": [[0,0,0],[64,64,64],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawContrast", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawHilites", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[175,175,175],[255,255,255]]},
 {"widget": "midtonesSlider", "label": "midtonesLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawMidtones", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[64,64,64],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawShadows", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "whitesSlider", "label": "whitesLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawWhites", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[175,175,175],[255,255,255]]},
 {"widget": "blacksSlider", "label": "blacksLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawBlacks", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "sliderClarity", "label": "labelClarity", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawStructure", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "sliderHaze", "label": "labelHaze", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawDehaze", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "temperatureSlider", "label": "temperatureLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawTemp", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[43,43,129],[129,128,43]]},
 {"widget": "tintSlider", "label": "tintLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawTint", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[45,130,42],[130,43,129]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawSaturation", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawVibrance", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[191,119,50]]},
 {"widget": "noiseSlider", "label": "noiseLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawNoise", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "paintColorCheckBox", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawPaintOpacity", "item_type": "checkbox"},
 {"widget": "paintModeComboBox", "label": "paintModeLabel", "stack_item": "VXCoreFilterAdjustmentRaw",
  "key": "AdjustmentRawPaintMode", "item_type": "combo"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterAdjustmentRaw", "item_type": "groupButtons"}
])");
}

// `row` counts down the form: the style buttons take row 0, exposure row 2, sliderClarity row 10,
// temperature row 15, the paint colour row 20, the mode row 21 and the last row widget row 22. The
// derived pane gets the same rows.
void VXCoreStackPaneAdjustmentRaw::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxdevelopform;
    // The constructor of VXCoreStackPaneAdjustmentNew runs after this and sets its own name over
    // this one.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneAdjustmentRaw"));
    pane->resize(212, 709);
    formLayout = paneLayout(pane, 2);
    int row = 0;
    styleGroupWidget = vxpaneform::styleGroup(pane, &horizontalLayout_5);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    // The object name carries the suffix "_2", the style name "Lighten" does not; the two are
    // separate and should not be made alike.
    lightenButton_2 =
        vxpaneform::styleButton(styleGroupWidget, "lightenButton_2", QStringLiteral("Lighten"), false);
    darkenButton_2 =
        vxpaneform::styleButton(styleGroupWidget, "darkenButton_2", QStringLiteral("Darken"), false);
    vibranceButton_2 =
        vxpaneform::styleButton(styleGroupWidget, "vibranceButton_2", QStringLiteral("Vibrance"), false);
    detailButton_2 =
        vxpaneform::styleButton(styleGroupWidget, "detailButton_2", QStringLiteral("Detail"), false);
    moreButton_2 = vxpaneform::moreButton(styleGroupWidget);
    moreButton_2->setObjectName(QStringLiteral("moreButton_2"));
    moreButton_2->setCheckable(true);
    for (TessolToolButtonItem* b :
         {lightenButton_2, darkenButton_2, vibranceButton_2, detailButton_2, moreButton_2})
        b->setMinimumSize(40, 40);
    span(formLayout, row++, styleGroupWidget);
    groupLabelAutoTone = groupLabel(pane, "groupLabelAutoTone");
    span(formLayout, row++, groupLabelAutoTone);
    exposureSlider = slider<TessolGradientSteppedHSliderDoubleEditWidget>(pane, "exposureSlider");
    span(formLayout, row++, exposureSlider);
    contrastSlider = slider<TessolHSliderEditWidget>(pane, "contrastSlider");
    span(formLayout, row++, contrastSlider);
    highlightsSlider = slider<TessolGradientHSliderEditWidget>(pane, "highlightsSlider");
    span(formLayout, row++, highlightsSlider);
    midtonesSlider = slider<TessolGradientHSliderEditWidget>(pane, "midtonesSlider");
    span(formLayout, row++, midtonesSlider);
    shadowsSlider = slider<TessolGradientHSliderEditWidget>(pane, "shadowsSlider");
    span(formLayout, row++, shadowsSlider);
    whitesSlider = slider<TessolGradientHSliderEditWidget>(pane, "whitesSlider");
    span(formLayout, row++, whitesSlider);
    blacksSlider = slider<TessolGradientHSliderEditWidget>(pane, "blacksSlider");
    span(formLayout, row++, blacksSlider);
    line_3 = vxpaneform::line(pane, "line_3");
    span(formLayout, row++, line_3);
    // The widget names differ from what is shown and stored: sliderClarity has the text
    // "Structure" and the key AdjustmentRawStructure, sliderHaze the text "Haze" and the key
    // AdjustmentRawDehaze. Follow a value by its key, not by the widget's name.
    sliderClarity = slider<TessolHSliderEditWidget>(pane, "sliderClarity");
    span(formLayout, row++, sliderClarity);
    sliderHaze = slider<TessolHSliderEditWidget>(pane, "sliderHaze");
    span(formLayout, row++, sliderHaze);
    noiseSlider = slider<TessolHSliderEditWidget>(pane, "noiseSlider");
    span(formLayout, row++, noiseSlider);
    line_2 = vxpaneform::line(pane, "line_2");
    span(formLayout, row++, line_2);
    labelAutoColor = groupLabel(pane, "labelAutoColor");
    span(formLayout, row++, labelAutoColor);
    temperatureSlider = slider<TessolGradientHSliderEditWidget>(pane, "temperatureSlider");
    span(formLayout, row++, temperatureSlider);
    tintSlider = slider<TessolGradientHSliderEditWidget>(pane, "tintSlider");
    span(formLayout, row++, tintSlider);
    saturationSlider = slider<TessolGradientHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    vibranceSlider = slider<TessolGradientHSliderEditWidget>(pane, "vibranceSlider");
    span(formLayout, row++, vibranceSlider);
    // Thirteen of the fourteen sliders; exposureSlider gets its values from updateExposureSteps().
    // The explicit list type is needed because pointers to different slider classes give a braced
    // list no type to deduce.
    for (TessolHSliderEditWidgetBase* s : std::initializer_list<TessolHSliderEditWidgetBase*>{
             contrastSlider, highlightsSlider, midtonesSlider, shadowsSlider, whitesSlider, blacksSlider,
             sliderClarity, sliderHaze, noiseSlider, temperatureSlider, tintSlider, saturationSlider,
             vibranceSlider})
        s->setRange(-100, 100);
    line = vxpaneform::line(pane, "line");
    line->setMinimumWidth(50);
    span(formLayout, row++, line);
    // The check box sits inside the row widget with the dropper and the colour button, so the
    // three take one spanning row and `row` advances once.
    paintColorWidget = rowWidget(pane, "paintColorWidget", &horizontalLayout, 2);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    paintColorCheckBox = new TessolCheckBox(paintColorWidget);
    paintColorCheckBox->setObjectName(QStringLiteral("paintColorCheckBox"));
    paintColorCheckBox->setMinimumHeight(22);
    horizontalLayout->addWidget(paintColorCheckBox);
    paintColorDropper = new TessolDropperToolButton(paintColorWidget);
    paintColorDropper->setObjectName(QStringLiteral("paintColorDropper"));
    paintColorDropper->setCheckable(true);
    horizontalLayout->addWidget(paintColorDropper);
    paintColorButton = new TessolColorPickerButton(paintColorWidget);
    paintColorButton->setObjectName(QStringLiteral("paintColorButton"));
    paintColorButton->setFixedSize(30, 20);
    horizontalLayout->addWidget(paintColorButton);
    horizontalLayout->addItem(new QSpacerItem(64, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, paintColorWidget);
    widget_2 = rowWidget(pane, "widget_2", &horizontalLayout_4, 2);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    paintModeLabel = new TessolLabel(widget_2);
    paintModeLabel->setObjectName(QStringLiteral("paintModeLabel"));
    horizontalLayout_4->addWidget(paintModeLabel);
    paintModeComboBox = new TessolComboBox(widget_2);
    paintModeComboBox->setObjectName(QStringLiteral("paintModeComboBox"));
    paintModeComboBox->setComboStyle(0);
    horizontalLayout_4->addWidget(paintModeComboBox);
    horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, widget_2);
    // The form keeps the row widget but not its layout. The local pointer serves to name the
    // layout, which can be found later by that object name.
    QHBoxLayout* empty = nullptr;
    widget = rowWidget(pane, "widget", &empty, 2);
    empty->setObjectName(QStringLiteral("horizontalLayout_3"));
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    span(formLayout, row++, widget);
    // The texts follow the last widget because they are set through the form's pointers, and the
    // group is initialized once its five buttons are in it.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneAdjustmentRaw::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    auto tr = [](const char* text) {
        // The derived pane runs this code too, so both panes take their texts from this one
        // translation context.
        return QCoreApplication::translate("VXCoreStackPaneAdjustmentRaw", text);
    };
    pane->setWindowTitle(tr("Adjustment"));
    lightenButton_2->setToolTip(tr("Lighten"));
    darkenButton_2->setToolTip(tr("Darken"));
    vibranceButton_2->setToolTip(tr("Vibrance"));
    detailButton_2->setToolTip(tr("Detail"));
    moreButton_2->setText(tr("More"));
    moreButton_2->setToolTip(tr("More Styles..."));
    groupLabelAutoTone->setText(tr("Tone:"));
    // The third argument is the name the table gives under "label". For sliderClarity and
    // sliderHaze it is labelClarity and labelHaze, unlike the pattern of the other sliders.
    label(exposureSlider, tr("Exposure"), "exposureLabel", tr("Makes your photo lighter or darker"));
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Increase or decrease the global contrast"));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Darkens the highlights to recover detail"));
    label(midtonesSlider, tr("Midtones"), "midtonesLabel", tr("Increase or decrease the midtones"));
    label(shadowsSlider, tr("Shadows"), "shadowsLabel", tr("Lightens the shadows to reveal detail"));
    label(whitesSlider, tr("Whites"), "whitesLabel", tr("Adjust the white point to increase highlights "));
    label(blacksSlider, tr("Blacks"), "blacksLabel", tr("Adjust the black point to increase shadows"));
    label(sliderClarity, tr("Structure"), "labelClarity", tr("Adjust small details or local contrast"));
    label(sliderHaze, tr("Haze"), "labelHaze", tr("Reduces or enhances haze and fog"));
    label(noiseSlider, tr("Noise"), "noiseLabel", tr("Add or reduce noise or film grain"));
    labelAutoColor->setText(tr("Color:"));
    label(temperatureSlider, tr("Temperature"), "temperatureLabel", tr("Adjust the warmth or coolness"));
    label(tintSlider, tr("Tint"), "tintLabel", tr("Adjust the green to magenta tint"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adjust the saturation"));
    label(vibranceSlider, tr("Vibrance"), "vibranceLabel", tr("Adjust the vibrance of the selected color"));
    paintColorCheckBox->setText(tr("Paint with Color"));
    paintColorDropper->setToolTip(tr("Click to select a color to paint with"));
    paintModeLabel->setText(tr("Mode:"));
    const QString modeTip =
        tr("Select the paint mode. Solid is opaque paint. Replace changes the color only.");
    paintModeLabel->setToolTip(modeTip);
    paintModeComboBox->setToolTip(modeTip);
    // Refilling moves the current entry, and listeners must not take that for a choice of the
    // user. The blocker lives to the end of the function, so code added below the refill would
    // still run with the combo silent. An earlier choice is not put back here.
    const QSignalBlocker blocker(paintModeComboBox);
    paintModeComboBox->clear();
    paintModeComboBox->addItems({tr("Solid Paint"), tr("Replace Color"), tr("Classic")});
}

// The constructor passes this list to startPaint(), so a new amount slider has to be added here
// too. Exposure is included, though the range loop in setupUi() leaves it out.
QList<QWidget*> VXCoreStackPaneAdjustmentRaw::Form::amountSliders() const {
    return {exposureSlider,    contrastSlider, highlightsSlider, midtonesSlider, shadowsSlider,
            whitesSlider,      blacksSlider,   sliderClarity,    sliderHaze,     noiseSlider,
            temperatureSlider, tintSlider,     saturationSlider, vibranceSlider};
}

// Also runs as the base part of the derived pane, before any bundle is known. So it only creates
// widgets and passes them to startPaint(); what depends on the bundle waits for setupLocal().
VXCoreStackPaneAdjustmentRaw::VXCoreStackPaneAdjustmentRaw(QWidget* parent)
    : VXCoreStackPaneLocal(parent), mForm(new Form()) {
    mForm->setupUi(this);
    VXLocalAdjustmentPaint::Widgets w;
    w.paintSwitch = mForm->paintColorCheckBox;
    w.mode = mForm->paintModeComboBox;
    w.modeLabel = mForm->paintModeLabel;
    w.colorButton = mForm->paintColorButton;
    w.dropper = mForm->paintColorDropper;
    w.sliders = mForm->amountSliders();
    startPaint(w);
}

VXCoreStackPaneAdjustmentRaw::~VXCoreStackPaneAdjustmentRaw() {
    // Frees the pointers for the derived pane as well. The widgets themselves are the pane's Qt
    // children and are deleted later, in the QWidget destructor.
    delete mForm;
}

// The bundle class and the table are arguments so that both panes can bind the same form. The
// table needs an entry for exposureSlider, otherwise updateExposureSteps() has no item to read a
// range from. The first failing step ends the setup and leaves the later ones undone.
VXResult VXCoreStackPaneAdjustmentRaw::setupLocal(const VXCoreStackPaneBindInfo& info,
                                                  const char* bundleClass, const QByteArray& table) {
    // Failures are logged here, cancels excepted, so the callers hand the result on without
    // logging it a second time.
    auto logged = [](VXResult err) { return err == kVXErrCancelled ? err : VX_LOG_EVENT(err); };
    if (VXResult err = VXCoreStackPane::setup(info)) return logged(err);
    takePaintBundle(bundleClass);
    VXCoreStackBundle* b = bundle();
    if (VXResult err = parseBindingJson(b, table)) return logged(err);
    // Stands between parsing and loading: the item lookup needs the parsed table, and
    // updateFromBundle() needs the steps in place to show the exposure.
    updateExposureSteps();
    if (b) ensureMaskAndSelectTool(b);
    if (VXResult err = updateFromBundle()) return logged(err);
    return kVXNoErr;
}

VXResult VXCoreStackPaneAdjustmentRaw::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = setupLocal(info, PCModel::kBundleAdjustmentRaw, bindingTable())) return err;
    // setup() may run more than once, and the check keeps it to one label. A failed setupLocal()
    // returns before this point; a later call that succeeds still adds the label.
    if (!mForm->legacyLabel) {
        mForm->legacyLabel = new TessolLabel(this);
        mForm->legacyLabel->setObjectName(QStringLiteral("labelLegacy"));
        mForm->legacyLabel->setText(QStringLiteral("Legacy Version"));
        QFont font = mForm->legacyLabel->font();
        font.setItalic(true);
        mForm->legacyLabel->setFont(font);
        // addRow() appends, so the line comes below row 22, the last one from setupUi(), without a
        // row number to keep in step.
        mForm->formLayout->addRow(mForm->legacyLabel);
    }
    return kVXNoErr;
}

// Rebuilds the exposure slider's values from the range of the bound parameter. The key fits the
// derived pane too, because its table changes the filter name and leaves the keys as they are.
void VXCoreStackPaneAdjustmentRaw::updateExposureSteps() {
    // Starting range, which paramRange() can overwrite through the pointers. Kept as it is, it
    // makes 10 / 0.05 = 200 steps; a parameter range of -4 to 4 would make 8 / 0.05 = 160.
    float lo = -5, hi = 5;
    VXCoreStackPaneItemDesc* desc = itemDescForWidget(mForm->exposureSlider);
    const VXCoreStackItem* item = desc ? desc->item() : nullptr;
    vxdevelopform::paramRange(item, "AdjustmentRawExposure", &lo, &hi);
    // Keeps the rebuild from passing for a drag by the user while the slider's values are
    // replaced.
    const QSignalBlocker blocker(mForm->exposureSlider);
    buildSteppedValues(mForm->exposureSlider, lo, hi, 0.05);
}

#include "moc_vxcorestackpaneadjustmentraw.cpp"
