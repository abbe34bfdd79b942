/*
 * Builds the pane of a local adjustment whose controls are spread over two filters, and ties them
 * to its bundle. The constructor creates the widgets through Form and hands the painting controls
 * and the amount sliders to startPaint(). setup() then attaches a bundle: it parses the JSON table
 * that pairs widgets with filter parameters, builds the exposure steps, sees to the mask and loads
 * the values into the widgets. Names hold the parts together, so the table, setupUi() and
 * retranslateUi() have to spell each widget and label alike.
 */
#include "vxcorestackpaneadjustment.h"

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

// "widget" is an object name from setupUi(); "label" is a name passed to label() in
// retranslateUi() or, for paintModeLabel, set in setupUi(). Renaming one side alone breaks the
// pairing. The dropper and the colour button have no entry here and are handed to startPaint()
// instead. Exposure is the one slider without "range": "Automatic"; setup() builds its steps.
QByteArray VXCoreStackPaneAdjustment::bindingTable() {
    return QByteArrayLiteral(R"(
[
 {"widget": "exposureSlider", "label": "exposureLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerExposure", "item_type": "sliderSteppedDouble",
  "gradient_colors": [[0,0,0],[64,64,64],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerContrast", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerHilites", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[128,128,128],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerShadows", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[128,128,128]]},
 {"widget": "detailSlider", "label": "detailLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerDetail", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "noiseSlider", "label": "noiseLabel", "stack_item": "VXCoreFilterToneEnhancer",
  "key": "ToneEnhancerNoise", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "temperatureSlider", "label": "temperatureLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerTemp", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[43,43,129],[129,128,43]]},
 {"widget": "tintSlider", "label": "tintLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerTint", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[45,130,42],[130,43,129]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerSaturation", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerVibrance", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[191,119,50]]},
 {"widget": "paintColorCheckBox", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerPaintOpacity", "item_type": "checkbox"},
 {"widget": "paintModeComboBox", "label": "paintModeLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerPaintMode", "item_type": "combo"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterToneEnhancer", "item_type": "groupButtons"}
])");
}

// Adds the rows from top to bottom with a running `row`: the style buttons take row 0, exposure
// row 2, the paint colour row 12 and the legacy line row 18. A new widget goes in at its place in
// this sequence, and the rows after it move down by themselves.
void VXCoreStackPaneAdjustment::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxdevelopform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneAdjustment"));
    pane->resize(212, 568);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    pane->setProperty("headerNameEditable", true);
    formLayout = paneLayout(pane, 1);
    formLayout->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    int row = 0;
    // styleGroup() returns the group and hands its layout back through the second argument, which
    // the next line already uses.
    styleGroupWidget = vxpaneform::styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // The style name "Lighten" stays the same in each language; what is translated is the tooltip
    // set in retranslateUi().
    lightenButton =
        vxpaneform::styleButton(styleGroupWidget, "lightenButton", QStringLiteral("Lighten"), false);
    darkenButton = vxpaneform::styleButton(styleGroupWidget, "darkenButton", QStringLiteral("Darken"), false);
    vibranceButton =
        vxpaneform::styleButton(styleGroupWidget, "vibranceButton", QStringLiteral("Vibrance"), false);
    detailButton = vxpaneform::styleButton(styleGroupWidget, "detailButton", QStringLiteral("Detail"), false);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    for (TessolToolButtonItem* b : {lightenButton, darkenButton, vibranceButton, detailButton, moreButton})
        b->setMinimumSize(40, 40);
    span(formLayout, row++, styleGroupWidget);
    toneLabel = groupLabel(pane, "toneLabel");
    span(formLayout, row++, toneLabel);
    exposureSlider = slider<TessolGradientSteppedHSliderDoubleEditWidget>(pane, "exposureSlider");
    span(formLayout, row++, exposureSlider);
    contrastSlider = slider<TessolHSliderEditWidget>(pane, "contrastSlider");
    span(formLayout, row++, contrastSlider);
    highlightsSlider = slider<TessolGradientHSliderEditWidget>(pane, "highlightsSlider");
    span(formLayout, row++, highlightsSlider);
    shadowsSlider = slider<TessolGradientHSliderEditWidget>(pane, "shadowsSlider");
    span(formLayout, row++, shadowsSlider);
    line3 = vxpaneform::line(pane, "line3");
    span(formLayout, row++, line3);
    colorGroupLabel = groupLabel(pane, "colorGroupLabel");
    colorGroupLabel->setLayoutDirection(Qt::LeftToRight);
    span(formLayout, row++, colorGroupLabel);
    temperatureSlider = slider<TessolGradientHSliderEditWidget>(pane, "temperatureSlider");
    span(formLayout, row++, temperatureSlider);
    tintSlider = slider<TessolGradientHSliderEditWidget>(pane, "tintSlider");
    span(formLayout, row++, tintSlider);
    saturationSlider = slider<TessolGradientHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    vibranceSlider = slider<TessolGradientHSliderEditWidget>(pane, "vibranceSlider");
    span(formLayout, row++, vibranceSlider);
    paintColorCheckBox = new TessolCheckBox(pane);
    paintColorCheckBox->setObjectName(QStringLiteral("paintColorCheckBox"));
    paintColorCheckBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    paintColorCheckBox->setMinimumHeight(22);
    paintColorCheckBox->setLayoutDirection(Qt::LeftToRight);
    // The check box and the colour controls share one row, label side and field side, so `row` is
    // not advanced here but only after the field is set. Advancing it here too would put the
    // colour controls in row 13, beneath the check box.
    formLayout->setWidget(row, QFormLayout::LabelRole, paintColorCheckBox);
    paintColorWidget = rowWidget(pane, "paintColorWidget", &horizontalLayout_3, 2);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    paintColorDropper = new TessolDropperToolButton(paintColorWidget);
    paintColorDropper->setObjectName(QStringLiteral("paintColorDropper"));
    paintColorDropper->setCheckable(true);
    horizontalLayout_3->addWidget(paintColorDropper);
    paintColorButton = new TessolColorPickerButton(paintColorWidget);
    paintColorButton->setObjectName(QStringLiteral("paintColorButton"));
    paintColorButton->setFixedSize(30, 20);
    horizontalLayout_3->addWidget(paintColorButton);
    // The expanding spacer takes the spare width, so the dropper and the colour button stay
    // together; the layout owns it.
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formLayout->setWidget(row++, QFormLayout::FieldRole, paintColorWidget);
    widget = rowWidget(pane, "widget", &horizontalLayout_2, 2);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    paintModeLabel = new TessolLabel(widget);
    paintModeLabel->setObjectName(QStringLiteral("paintModeLabel"));
    horizontalLayout_2->addWidget(paintModeLabel);
    paintModeComboBox = new TessolComboBox(widget);
    paintModeComboBox->setObjectName(QStringLiteral("paintModeComboBox"));
    paintModeComboBox->setComboStyle(0);
    horizontalLayout_2->addWidget(paintModeComboBox);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, widget);
    line2 = vxpaneform::line(pane, "line2");
    span(formLayout, row++, line2);
    detailGroupLabel = groupLabel(pane, "detailGroupLabel");
    detailGroupLabel->setLayoutDirection(Qt::LeftToRight);
    span(formLayout, row++, detailGroupLabel);
    detailSlider = slider<TessolHSliderEditWidget>(pane, "detailSlider");
    span(formLayout, row++, detailSlider);
    noiseSlider = slider<TessolHSliderEditWidget>(pane, "noiseSlider");
    span(formLayout, row++, noiseSlider);
    // The list type is spelt out because the sliders are of different classes, and a plain braced
    // list of mixed pointers gives no type to deduce. exposureSlider is left out on purpose: it
    // works on the stepped values that setup() builds, not on this range.
    for (TessolHSliderEditWidgetBase* s : std::initializer_list<TessolHSliderEditWidgetBase*>{
             contrastSlider, highlightsSlider, shadowsSlider, temperatureSlider, tintSlider, saturationSlider,
             vibranceSlider, detailSlider, noiseSlider})
        s->setRange(-100, 100);
    labelLegacy = new TessolLabel(pane);
    labelLegacy->setObjectName(QStringLiteral("labelLegacy"));
    labelLegacy->setMinimumHeight(22);
    span(formLayout, row++, labelLegacy);
    // Has to follow the last widget, because retranslateUi() goes through the form's pointers and
    // one not yet created is still null.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneAdjustment::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    // Form is no QObject and has no tr() of its own, so the texts are looked up under the pane's
    // class name. Changing that string would lose the translations filed under it.
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneAdjustment", text); };
    pane->setWindowTitle(tr("Adjustment"));
    lightenButton->setToolTip(tr("Lighten"));
    darkenButton->setToolTip(tr("Darken"));
    vibranceButton->setToolTip(tr("Vibrance"));
    detailButton->setToolTip(tr("Detail"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    toneLabel->setText(tr("Tone:"));
    label(exposureSlider, tr("Exposure"), "exposureLabel", tr("Adjust the overall exposure"));
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Adjust the overall contrast"));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Recover details in bright highlights like clouds"));
    label(shadowsSlider, tr("Shadows"), "shadowsLabel", tr("Reveal the details in the deep shadows"));
    colorGroupLabel->setText(tr("Color:"));
    label(temperatureSlider, tr("Temperature"), "temperatureLabel", tr("Adjust the warmth or coolness"));
    label(tintSlider, tr("Tint"), "tintLabel", tr("Adjust the green to magenta tint"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adjust the saturation"));
    label(vibranceSlider, tr("Vibrance"), "vibranceLabel", tr("Adjust the vibrance of the selected color"));
    paintColorCheckBox->setText(tr("Paint with Color"));
    paintColorCheckBox->setToolTip(tr("Allows you to paint with a color. Handy for changing the color of an "
                                      "object or smoothing skin."));
    paintColorDropper->setToolTip(tr("Click to select a color to paint with"));
    paintColorButton->setToolTip(tr("Select the color to paint with"));
    paintModeLabel->setText(tr("Mode:"));
    const QString modeTip =
        tr("Select the paint mode. Solid is opaque paint. Replace changes the color only.");
    paintModeLabel->setToolTip(modeTip);
    paintModeComboBox->setToolTip(modeTip);
    {
        // Clearing and refilling moves the current entry, and listeners must not take that for the
        // user picking a mode. The braces end the silence right after the refill. An earlier
        // choice is not put back here; in setup() the values are loaded later by
        // updateFromBundle().
        const QSignalBlocker blocker(paintModeComboBox);
        paintModeComboBox->clear();
        paintModeComboBox->addItems({tr("Solid Paint"), tr("Replace Color")});
    }
    detailGroupLabel->setText(tr("Detail:"));
    label(detailSlider, tr("Structure"), "detailLabel", tr("Increase the small details or local contrast"));
    label(noiseSlider, tr("Noise"), "noiseLabel", tr("Add or reduce noise or film grain"));
    labelLegacy->setText(tr("Legacy Version"));
}

// Returned as QWidget because the sliders are of different classes. The constructor passes this
// list to startPaint(), so a new amount slider has to be added here as well as in setupUi() and
// the binding table.
QList<QWidget*> VXCoreStackPaneAdjustment::Form::amountSliders() const {
    return {exposureSlider, contrastSlider,   highlightsSlider, shadowsSlider, temperatureSlider,
            tintSlider,     saturationSlider, vibranceSlider,   detailSlider,  noiseSlider};
}

VXCoreStackPaneAdjustment::VXCoreStackPaneAdjustment(QWidget* parent)
    : VXCoreStackPaneLocal(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // These are copies of the form's pointers, so setupUi() must have created the widgets before
    // this point.
    VXLocalAdjustmentPaint::Widgets w;
    w.paintSwitch = mForm->paintColorCheckBox;
    w.mode = mForm->paintModeComboBox;
    w.modeLabel = mForm->paintModeLabel;
    w.colorButton = mForm->paintColorButton;
    w.dropper = mForm->paintColorDropper;
    w.sliders = mForm->amountSliders();
    startPaint(w);
}

VXCoreStackPaneAdjustment::~VXCoreStackPaneAdjustment() {
    // Frees only the struct of pointers. The widgets belong to the pane's Qt tree and are deleted
    // later, in the QWidget destructor, so nothing that runs after this line may use mForm.
    delete mForm;
}

// The first step that fails ends the setup and leaves the later ones undone. The order matters:
// the paint bundle is taken before the table is parsed, the item lookup for exposure needs the
// parsed table, and the values are loaded once the exposure steps exist to show them.
VXResult VXCoreStackPaneAdjustment::setup(const VXCoreStackPaneBindInfo& info) {
    // A cancel is passed up without being logged; other failures are logged and then returned.
    auto logged = [](VXResult err) { return err == kVXErrCancelled ? err : VX_LOG_EVENT(err); };
    if (VXResult err = VXCoreStackPane::setup(info)) return logged(err);
    takePaintBundle(PCModel::kBundleAdjustment);
    VXCoreStackBundle* b = bundle();
    if (VXResult err = parseBindingJson(b, bindingTable())) return logged(err);
    // Starting range, which paramRange() can overwrite through the pointers; it gets a null item
    // when the slider has no descriptor. From -5 to 5 at 0.05 a step this makes 10 / 0.05 = 200
    // steps.
    float lo = -5, hi = 5;
    VXCoreStackPaneItemDesc* desc = itemDescForWidget(mForm->exposureSlider);
    vxdevelopform::paramRange(desc ? desc->item() : nullptr, "ToneEnhancerExposure", &lo, &hi);
    {
        // Rebuilding the steps can move the slider, which must not pass for a drag by the user.
        const QSignalBlocker blocker(mForm->exposureSlider);
        buildSteppedValues(mForm->exposureSlider, lo, hi, 0.05);
    }
    // The mask needs a bundle to belong to; without one the pane skips it and still refreshes its
    // widgets.
    if (b) ensureMaskAndSelectTool(b);
    if (VXResult err = updateFromBundle()) return logged(err);
    // font() returns a const reference, so a copy is changed and set back. Doing it again on a
    // later setup() changes nothing.
    QFont font = mForm->labelLegacy->font();
    font.setItalic(true);
    mForm->labelLegacy->setFont(font);
    return kVXNoErr;
}

#include "moc_vxcorestackpaneadjustment.cpp"
