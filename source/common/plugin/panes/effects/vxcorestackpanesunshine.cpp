/*
 * Builds a small pane of four sliders and a style group and leaves their behaviour to the binding
 * table and the base class. The constructor creates the form, and setup then passes the table to a
 * shared helper that binds it. The pane keeps no state beyond the form pointers, so a new control
 * needs a widget, its texts and a table row, with matching names in all three.
 */
#include "vxcorestackpanesunshine.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

// Warmth and saturation are fractions (0.5 neutral): their sliders show
// 0 ... 100.
QByteArray VXCoreStackPaneSunshine::bindingTable() {
    // The "widget" names are those given in setupUi and the "label" names those passed to label()
    // in retranslateUi. A warmth of 0.5 stands at 50 on its slider. The style group's row has no
    // key, since it stands for the whole item rather than one parameter.
    return QByteArrayLiteral(R"([
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterSunshine",
  "key": "SunshineAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "warmthSlider", "label": "warmthLabel", "stack_item": "VXCoreFilterSunshine",
  "key": "SunshineWarmth", "item_type": "sliderSteppedFloat", "range": "0To100",
  "gradient_colors": [[43,43,129],[129,128,43]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterSunshine",
  "key": "SunshineSaturation", "item_type": "sliderSteppedFloat", "range": "0To100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "glowSlider", "label": "glowLabel", "stack_item": "VXCoreFilterSunshine",
  "key": "SunshineGlow", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterSunshine", "item_type": "groupButtons"}
])");
}

// Lays the rows out in the order of the row++ calls. Texts come after the last widget, because
// retranslateUi uses the pointers unchecked, and the style group is initialized once its buttons
// exist.
void VXCoreStackPaneSunshine::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneSunshine"));
    pane->resize(212, 174);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    naturalButton = styleButton(styleGroupWidget, "naturalButton", QStringLiteral("Natural"), false);
    strongButton = styleButton(styleGroupWidget, "strongButton", QStringLiteral("Strong"), false);
    glowButton = styleButton(styleGroupWidget, "glowButton", QStringLiteral("Glow"), false);
    vxeffectspane::setPresetIcons({{naturalButton, "Sunshine/Natural.png"},
                                   {strongButton, "Sunshine/Strong.png"},
                                   {glowButton, "Sunshine/Glow.png"}});
    for (TessolToolButtonItem* b : {naturalButton, strongButton, glowButton})
        b->setMouseTracking(false);
    // Qualified because the member moreButton hides the helper function of that name inside Form.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    warmthSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "warmthSlider");
    span(formLayout, row++, warmthSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    glowSlider = slider<TessolHSliderEditWidget>(pane, "glowSlider");
    span(formLayout, row++, glowSlider);
    // setSizePolicy replaces both directions at once, so the present vertical policy is read and
    // passed back to change only the horizontal one.
    for (QWidget* s : {static_cast<QWidget*>(amountSlider), static_cast<QWidget*>(glowSlider)})
        s->setSizePolicy(QSizePolicy::Expanding, s->sizePolicy().verticalPolicy());
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneSunshine::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Form is not a QObject and has no tr(), so this stands in for it with the pane's class name
    // as the context.
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneSunshine", text); };
    pane->setWindowTitle(tr("Sunshine"));
    naturalButton->setToolTip(tr("Natural"));
    strongButton->setToolTip(tr("Strong"));
    glowButton->setToolTip(tr("Glow"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    label(amountSlider, tr("Amount"), "amountLabel", tr("Adjust the amount of sunshine"));
    label(warmthSlider, tr("Warmth"), "warmthLabel", tr("Change the warmth of the sunshine"));
    label(saturationSlider, tr("Saturation"), "saturationLabel",
          tr("Makes the photo more or less vibrant or saturated"));
    label(glowSlider, tr("Glow"), "glowLabel", tr("Adds a bright glow"));
}

VXCoreStackPaneSunshine::VXCoreStackPaneSunshine(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
}

// Deletes the pointer struct only; the widgets belong to the pane as its children and go with the
// QWidget base.
VXCoreStackPaneSunshine::~VXCoreStackPaneSunshine() {
    delete mForm;
}

// The form was built in the constructor, so the widgets named in the table exist by now. The
// helper's result is returned unchanged.
VXResult VXCoreStackPaneSunshine::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

#include "moc_vxcorestackpanesunshine.cpp"
