/*
 * Builds the controls of a lens blur filter and ties them to its settings by name. The constructor
 * lets Form create the widgets, give the style buttons their pictures and set stand-by ranges and
 * texts. setup() then passes the pane and the binding table to the shared helper, which connects
 * them to the bundle. The pane reacts to no value itself, so its behaviour lies in the table and
 * in that helper.
 */
#include "vxcorestackpanelensblur.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

// Each entry ties a widget and its label, by object name, to one key of the filter. Some keys
// differ from what the user reads: the amount is stored as LensBlurRadius and the noise as
// LensBlurGrainAmount. Optic quality, curvature, brightness and contrast run from minus 100 to
// plus 100 in steps, while the other four sliders get an automatic range.
QByteArray VXCoreStackPaneLensBlur::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurRadius", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "opticQualitySlider", "label": "opticQualityLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurOpticQuality", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "sidesSlider", "label": "sidesLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurSides", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "curvatureSlider", "label": "curvatureLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurCurvature", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "bloomingSlider", "label": "bloomingLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurBlooming", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurContrast", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "noiseSlider", "label": "noiseLabel", "stack_item": "VXCoreFilterLensBlur",
  "key": "LensBlurGrainAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterLensBlur", "item_type": "groupButtons"}
])");
}

void VXCoreStackPaneLensBlur::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    // A name that was set beforehand is kept; the class name is only the fallback.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneLensBlur"));
    pane->resize(212, 313);
    formLayout = paneLayout(pane, 1);
    // Rows are handed out in call order. The styles take row 0, the aperture heading row 5, sides
    // and curvature rows 6 and 7, and the noise row 12, so moving a block of calls moves the
    // controls with it.
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    tiltShiftButton = styleButton(styleGroupWidget, "tiltShiftButton", QStringLiteral("Tilt Shift"), false);
    sidesButton = styleButton(styleGroupWidget, "sidesButton", QStringLiteral("Sides"), false);
    roundButton = styleButton(styleGroupWidget, "roundButton", QStringLiteral("Round"), false);
    // Pairs each button with its picture. The button pointers are copied into the list, so the
    // three buttons have to be created first.
    vxeffectspane::setPresetIcons({{tiltShiftButton, "LensBlur/TiltShift.png"},
                                   {sidesButton, "LensBlur/Sides.png"},
                                   {roundButton, "LensBlur/Round.png"}});
    // Named with its namespace because the member moreButton hides the helper inside Form.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    line2 = line(pane, "line2");
    span(formLayout, row++, line2);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    opticQualitySlider = slider<TessolSteppedHSliderEditWidget>(pane, "opticQualitySlider");
    span(formLayout, row++, opticQualitySlider);
    line2_2 = line(pane, "line2_2");
    span(formLayout, row++, line2_2);
    // Heads the two sliders that follow, sides and curvature; the line after them closes the
    // group.
    apertureGroupLabel = groupLabel(pane, "apertureGroupLabel");
    span(formLayout, row++, apertureGroupLabel);
    sidesSlider = slider<TessolHSliderEditWidget>(pane, "sidesSlider");
    span(formLayout, row++, sidesSlider);
    curvatureSlider = slider<TessolSteppedHSliderEditWidget>(pane, "curvatureSlider");
    span(formLayout, row++, curvatureSlider);
    line4 = line(pane, "line4");
    span(formLayout, row++, line4);
    bloomingSlider = slider<TessolHSliderEditWidget>(pane, "bloomingSlider");
    span(formLayout, row++, bloomingSlider);
    // This slider type can show a gradient, and the table gives it one from black to white.
    // Contrast has the same range but no colours, so it uses the plain stepped type.
    brightnessSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "brightnessSlider");
    span(formLayout, row++, brightnessSlider);
    contrastSlider = slider<TessolSteppedHSliderEditWidget>(pane, "contrastSlider");
    span(formLayout, row++, contrastSlider);
    noiseSlider = slider<TessolHSliderEditWidget>(pane, "noiseSlider");
    span(formLayout, row++, noiseSlider);
    // Placeholders until the binding gives the filter's ranges.
    amountSlider->setRange(0, 100);
    // In each pair the range is set before the value, so that the value already lies inside it:
    // here 15 in 0 to 100.
    amountSlider->setValue(15);
    // The blade count starts at 3, the fewest sides a closed shape can have, and the value of 9
    // falls within the limit of 11.
    sidesSlider->setRange(3, 11);
    sidesSlider->setValue(9);
    bloomingSlider->setRange(0, 1000);
    bloomingSlider->setValue(100);
    // Runs after all widgets exist, as it goes through the pointers of Form without testing them.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneLensBlur::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // The context string is the pane's class name; changing it would cut the texts off from their
    // translations, and the English source text would be shown.
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneLensBlur", text); };
    pane->setWindowTitle(tr("Lens Blur"));
    tiltShiftButton->setToolTip(tr("Tilt Shift"));
    sidesButton->setToolTip(tr("Sides"));
    roundButton->setToolTip(tr("Round"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    apertureGroupLabel->setText(tr("Aperture:"));
    // The object name given here is the one the binding table uses for the slider's label, so the
    // two must be changed together.
    label(amountSlider, tr("Amount"), "amountLabel", tr("Set the blur amount or strength"));
    label(opticQualitySlider, tr("Optic Quality"), "opticQualityLabel",
          tr("Set the quality or creaminess of the blurred area"));
    label(sidesSlider, tr("Sides"), "sidesLabel",
          tr("Sets the number of blades in the lens aperture. This changes the shape of the bokeh"));
    label(curvatureSlider, tr("Curvature"), "curvatureLabel",
          tr("Sets the curvature of the aperture blades. This changes the shape of the bokeh"));
    label(bloomingSlider, tr("Blooming"), "bloomingLabel", tr("Sets how bright the highlight bokeh is"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel", tr("Adjust the overall brightness"));
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Adjusts the overall contrast of the image"));
    label(noiseSlider, tr("Noise"), "noiseLabel",
          tr("Adds simulated film grain to match the structure of the blurred region to the sharp region"));
}

VXCoreStackPaneLensBlur::VXCoreStackPaneLensBlur(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    // Fills in the pointers, which are null until then. form() and setup() rely on this having
    // been done.
    mForm->setupUi(this);
}

VXCoreStackPaneLensBlur::~VXCoreStackPaneLensBlur() {
    // Deletes the struct alone; the widgets belong to the pane through their Qt parents.
    delete mForm;
}

VXResult VXCoreStackPaneLensBlur::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

#include "moc_vxcorestackpanelensblur.cpp"
