/*
 * Builds the controls of a grunge filter and binds them by name, and adds one rule between two
 * controls: the glow mode depends on the glow amount. Form creates the widgets, and setup() passes
 * them with the table to the shared binding helper. From then on enableGlowMode() is run from
 * three places: after a refresh from the bundle, while an item's value is changing and once it has
 * changed. It reads the slider and not the bundle, so the slider must hold its new value by then.
 */
#include "vxcorestackpanegrunge.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

// The names must agree with the object names made in setupUi() and retranslateUi(). Brightness and
// saturation use stepped sliders with a fixed range from minus 100 to plus 100, and colours for
// their gradients; the other sliders take an automatic range. The style group is bound to the
// filter as a whole and so has no key.
QByteArray VXCoreStackPaneGrunge::bindingTable() {
    // The glow mode names its label, so its undo entry reads "Mode <mode>".
    return QByteArrayLiteral(R"([
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "detailSlider", "label": "detailLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeDetail", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "glowAmountSlider", "label": "glowAmountLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeGlowAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "glowModeComboBox", "label": "glowModeLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeGlowStyle", "item_type": "combo"},
 {"widget": "grainAmountSlider", "label": "grainAmountLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeGrainAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "grainSizeSlider", "label": "grainSizeLabel", "stack_item": "VXCoreFilterGrunge",
  "key": "GrungeGrainSize", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterGrunge", "item_type": "groupButtons"}
])");
}

void VXCoreStackPaneGrunge::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneGrunge"));
    pane->resize(262, 394);
    formLayout = paneLayout(pane, 1);
    // The counter gives each widget the next free row, so the order of the calls below is the
    // order on screen: the styles take row 0, the glow heading row 7 and the grain size row 13. A
    // control inserted between two others moves the later ones down without further edits.
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    // styleGroup() hands the layout back through its second argument, so it can be named only
    // after that call.
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    normalButton = styleButton(styleGroupWidget, "normalButton", QStringLiteral("Normal"), false);
    lighterButton = styleButton(styleGroupWidget, "lighterButton", QStringLiteral("Lighter"), false);
    darkerButton = styleButton(styleGroupWidget, "darkerButton", QStringLiteral("Darker"), false);
    strongButton = styleButton(styleGroupWidget, "strongButton", QStringLiteral("Strong"), false);
    // Form has a member called moreButton, which hides the helper, hence the namespace. The line
    // helper needs none here, because the members are line1, line2 and line3.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    brightnessSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "brightnessSlider");
    span(formLayout, row++, brightnessSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    detailSlider = slider<TessolHSliderEditWidget>(pane, "detailSlider");
    span(formLayout, row++, detailSlider);
    line2 = line(pane, "line2");
    span(formLayout, row++, line2);
    glowLabel = groupLabel(pane, "glowLabel");
    span(formLayout, row++, glowLabel);
    glowAmountSlider = slider<TessolHSliderEditWidget>(pane, "glowAmountSlider");
    span(formLayout, row++, glowAmountSlider);
    // The label and the combo box share one row widget, and the stretch added after them takes the
    // spare width, which keeps both at the left.
    widget = rowWidget(pane, "widget", &horizontalLayout_2, 2);
    glowModeLabel = new TessolLabel(widget);
    glowModeLabel->setObjectName(QStringLiteral("glowModeLabel"));
    glowModeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(glowModeLabel);
    glowModeComboBox = new TessolComboBox(widget);
    glowModeComboBox->setObjectName(QStringLiteral("glowModeComboBox"));
    glowModeComboBox->setComboStyle(0);
    horizontalLayout_2->addWidget(glowModeComboBox);
    horizontalLayout_2->addStretch(1);
    span(formLayout, row++, widget);
    line3 = line(pane, "line3");
    span(formLayout, row++, line3);
    grainLabel = groupLabel(pane, "grainLabel");
    span(formLayout, row++, grainLabel);
    grainAmountSlider = slider<TessolHSliderEditWidget>(pane, "grainAmountSlider");
    span(formLayout, row++, grainAmountSlider);
    grainSizeSlider = slider<TessolHSliderEditWidget>(pane, "grainSizeSlider");
    span(formLayout, row++, grainSizeSlider);
    // Sets the texts and also adds the glow modes to the combo box, so it must come after the
    // widgets are made and before an entry is selected.
    retranslateUi(pane);
    // In an empty combo box this would select nothing, which is why it follows the call that adds
    // the modes.
    glowModeComboBox->setCurrentIndex(0);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneGrunge::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Looks texts up under the pane's class name as translation context. A text without a
    // translation comes back unchanged, so the English wording is what shows then.
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneGrunge", text); };
    pane->setWindowTitle(tr("Grunge"));
    normalButton->setToolTip(tr("Normal"));
    lighterButton->setToolTip(tr("Lighter"));
    darkerButton->setToolTip(tr("Darker"));
    strongButton->setToolTip(tr("Strong"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    label(amountSlider, tr("Amount"), "amountLabel", tr("Adjust the amount of grunge"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel", tr("Adjust the overall brightness"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adjusts the underlying saturation"));
    label(detailSlider, tr("Detail"), "detailLabel", tr("Adjust the amount of detail enhancement"));
    // The headings and the mode label are widgets of their own and get their text directly. A
    // slider carries its label with it, so label() sets the text, the object name used by the
    // binding table and the tooltip in one call.
    glowLabel->setText(tr("Glow:"));
    label(glowAmountSlider, tr("Amount"), "glowAmountLabel", tr("Add a glow"));
    glowModeLabel->setText(tr("Mode"));
    glowModeLabel->setToolTip(tr("Set the style or blending mode of the glow"));
    glowModeComboBox->setToolTip(tr("Set the style or blending mode of the glow"));
    vxeffectspane::addGlowModes(glowModeComboBox);
    grainLabel->setText(tr("Film Grain:"));
    label(grainAmountSlider, tr("Amount"), "grainAmountLabel", tr("Add film grain"));
    label(grainSizeSlider, tr("Size"), "grainSizeLabel", tr("Adjust the size of the film grain"));
}

VXCoreStackPaneGrunge::VXCoreStackPaneGrunge(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
}

VXCoreStackPaneGrunge::~VXCoreStackPaneGrunge() {
    // Form owns none of the widgets it points to; they are children of the pane and are deleted
    // later by the QWidget base.
    delete mForm;
}

VXResult VXCoreStackPaneGrunge::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

VXResult VXCoreStackPaneGrunge::updateFromBundle() {
    // The base call goes first because it brings the controls in line with the bundle, and
    // enableGlowMode() then reads the refreshed slider. Its result is kept and returned as it is,
    // and the mode is updated whether or not the call succeeded.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    enableGlowMode();
    return result;
}

void VXCoreStackPaneGrunge::itemValueChanging(VXCoreStackPaneItemDesc* desc) {
    // A null descriptor is ignored, and changes to other controls leave the mode alone.
    if (desc && desc->widget == mForm->glowAmountSlider) enableGlowMode();
}

void VXCoreStackPaneGrunge::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    // Covers changes that end without a drag, such as a typed amount, where no intermediate value
    // need have been reported.
    if (desc && desc->widget == mForm->glowAmountSlider) enableGlowMode();
}

// Enables or disables the label together with the combo box from the slider's current value. An
// amount of 0 turns both off, and 1 turns both on.
void VXCoreStackPaneGrunge::enableGlowMode() {
    // The mode keeps its value while there is no glow to blend.
    const bool on = mForm->glowAmountSlider->value() > 0;
    mForm->glowModeLabel->setEnabled(on);
    mForm->glowModeComboBox->setEnabled(on);
}

#include "moc_vxcorestackpanegrunge.cpp"
