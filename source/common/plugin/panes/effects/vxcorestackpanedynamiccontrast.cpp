/*
 * Builds the widgets of a pane and leaves their behaviour to a JSON table that ties widgets to
 * filter parameters. The constructor creates the form, whose setupUi makes the widgets and ends
 * with the texts; setup then passes the table to the shared binding helper. The link between form
 * and table is by name alone: the object names given in setupUi and the label names given in
 * retranslateUi are the strings the table's rows use.
 */
#include "vxcorestackpanedynamiccontrast.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

// Every slider row names a widget, its label, the filter and the parameter key. A renamed slider
// or label has to be renamed here as well, since the compiler cannot check these strings. Whites
// and blacks are stepped with a fixed minus 100 to plus 100 range, while the other sliders use
// "Automatic". The style group's row has no key, because it stands for no single parameter.
QByteArray VXCoreStackPaneDynamicContrast::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "smallSlider", "label": "smallLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastSmall", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "mediumSlider", "label": "mediumLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastMedium", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "largeSlider", "label": "largeLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastLarge", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastHilites", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[175,175,175],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastShadows", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "whitesSlider", "label": "whitesLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastWhites", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[175,175,175],[255,255,255]]},
 {"widget": "blacksSlider", "label": "blacksLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastBlacks", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterDynamicContrast",
  "key": "DynamicContrastVibrance", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[191,119,50]]},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterDynamicContrast", "item_type": "groupButtons"}
])");
}

// Creates the widgets from top to bottom. The row counter advances with each span call, so the
// order of the statements is the order on screen: the style group takes row 0, the first line row
// 1, and the vibrance slider ends at row 13.
void VXCoreStackPaneDynamicContrast::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    // A name set by the creator of the pane is kept.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneDynamicContrast"));
    pane->resize(212, 328);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    // The helper also hands back the group's layout through the second argument, so the next line
    // can already use it.
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    naturalButton = styleButton(styleGroupWidget, "naturalButton", QStringLiteral("Natural"), false);
    surrealButton = styleButton(styleGroupWidget, "surrealButton", QStringLiteral("Surreal"), false);
    // The button is called grungeButton, but the style name it carries is "Soft", as in its tool
    // tip.
    grungeButton = styleButton(styleGroupWidget, "grungeButton", QStringLiteral("Soft"), false);
    // The namespace has to be spelled out: inside this struct the plain name finds the member
    // moreButton, not the function.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    dynamicContrastLabel = groupLabel(pane, "dynamicContrastLabel");
    span(formLayout, row++, dynamicContrastLabel);
    smallSlider = slider<TessolHSliderEditWidget>(pane, "smallSlider");
    span(formLayout, row++, smallSlider);
    mediumSlider = slider<TessolHSliderEditWidget>(pane, "mediumSlider");
    span(formLayout, row++, mediumSlider);
    largeSlider = slider<TessolHSliderEditWidget>(pane, "largeSlider");
    span(formLayout, row++, largeSlider);
    line2 = line(pane, "line2");
    span(formLayout, row++, line2);
    toneLabel = groupLabel(pane, "toneLabel");
    span(formLayout, row++, toneLabel);
    highlightsSlider = slider<TessolGradientHSliderEditWidget>(pane, "highlightsSlider");
    span(formLayout, row++, highlightsSlider);
    shadowsSlider = slider<TessolGradientHSliderEditWidget>(pane, "shadowsSlider");
    span(formLayout, row++, shadowsSlider);
    // The widget class goes with the item_type of the binding row: the stepped gradient slider for
    // "sliderSteppedFloat", the plain and gradient ones for "sliderFloat". A change to one needs
    // the other checked.
    whitesSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "whitesSlider");
    span(formLayout, row++, whitesSlider);
    blacksSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "blacksSlider");
    span(formLayout, row++, blacksSlider);
    line3 = line(pane, "line3");
    span(formLayout, row++, line3);
    vibranceSlider = slider<TessolGradientHSliderEditWidget>(pane, "vibranceSlider");
    span(formLayout, row++, vibranceSlider);
    // The texts come after the last widget, because retranslateUi dereferences them without a
    // check. The group is initialized last, with its four buttons in place.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

// Holds the texts apart from the construction, so they can be set again on existing widgets. The
// label helper also receives each label's object name, and those names must match the "label"
// fields of the binding table.
void VXCoreStackPaneDynamicContrast::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneDynamicContrast", text);
    };
    pane->setWindowTitle(tr("Dynamic Contrast"));
    naturalButton->setToolTip(tr("Natural"));
    surrealButton->setToolTip(tr("Surreal"));
    grungeButton->setToolTip(tr("Soft"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    dynamicContrastLabel->setText(tr("Dynamic Contrast:"));
    toneLabel->setText(tr("Tone:"));
    label(smallSlider, tr("Small"), "smallLabel", tr("Adjusts the small contrast areas"));
    label(mediumSlider, tr("Medium"), "mediumLabel", tr("Adjusts the medium contrast areas"));
    label(largeSlider, tr("Large"), "largeLabel", tr("Adjusts the large contrast areas"));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Recover details in the bright highlights like clouds"));
    label(shadowsSlider, tr("Shadows"), "shadowsLabel", tr("Reveal details in the deep shadows"));
    label(whitesSlider, tr("Whites"), "whitesLabel", tr("Set the amount of pure white"));
    label(blacksSlider, tr("Blacks"), "blacksLabel", tr("Set the amount of pure black"));
    label(vibranceSlider, tr("Vibrance"), "vibranceLabel", tr("Adjusts the vibrance of muted colors"));
}

VXCoreStackPaneDynamicContrast::VXCoreStackPaneDynamicContrast(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
}

// Frees the struct of pointers alone. The widgets are children of the pane and are destroyed by
// its QWidget base afterwards.
VXCoreStackPaneDynamicContrast::~VXCoreStackPaneDynamicContrast() {
    delete mForm;
}

// No slots or refresh code of the pane's own take part: the table is the whole difference to other
// panes set up by this helper, and its result goes back unchanged.
VXResult VXCoreStackPaneDynamicContrast::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

#include "moc_vxcorestackpanedynamiccontrast.cpp"
