/*
 * Builds the vintage pane: style buttons, a colour look list, and sliders for amount, saturation
 * and film grain. The sliders and style group are bound to the filter through a JSON table, while
 * the look list is left out of it and handed to the curve looks base class, which runs it. The
 * constructor therefore has to build the form before it calls startLooks, and setup binds the rest
 * later.
 */
#include "vxcorestackpanevintage.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

// The widget and label names must match the object names used in setupUi and retranslateUi. There
// is no row for colorComboBox, because a look is a set of curves and not one parameter; startLooks
// takes charge of it. Saturation is the one stepped slider, running from -100 to +100 with two
// gradient colours, which is why it is made as a gradient stepped widget below.
QByteArray VXCoreStackPaneVintage::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterVintage",
  "key": "VintageAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterVintage",
  "key": "VintageSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "grainAmountSlider", "label": "grainAmountLabel", "stack_item": "VXCoreFilterVintage",
  "key": "VintageGrainAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "grainSizeSlider", "label": "grainSizeLabel", "stack_item": "VXCoreFilterVintage",
  "key": "VintageGrainSize", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterVintage", "item_type": "groupButtons"}
])");
}

// Widgets are created in screen order, with row counting up as each is added. Texts come last,
// when the widgets they are set on exist.
void VXCoreStackPaneVintage::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneVintage"));
    pane->resize(282, 247);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    blueYellowButton =
        styleButton(styleGroupWidget, "blueYellowButton", QStringLiteral("Blue-Yellow"), false);
    coolButton = styleButton(styleGroupWidget, "coolButton", QStringLiteral("Cool"), false);
    redYellowButton = styleButton(styleGroupWidget, "redYellowButton", QStringLiteral("Red-Yellow"), false);
    warmButton = styleButton(styleGroupWidget, "warmButton", QStringLiteral("Warm"), false);
    vxeffectspane::setPresetIcons({{blueYellowButton, "Vintage/Blue-Yellow.png"},
                                   {coolButton, "Vintage/Cool.png"},
                                   {redYellowButton, "Vintage/Red-Yellow.png"},
                                   {warmButton, "Vintage/Warm.png"}});
    // Without mouse tracking these buttons get move events only while a mouse button is held down.
    for (TessolToolButtonItem* b : {blueYellowButton, coolButton, redYellowButton, warmButton})
        b->setMouseTracking(false);
    // Only the two-colour styles are given this minimum; Cool and Warm keep the size they got from
    // styleButton.
    blueYellowButton->setMinimumSize(60, 40);
    redYellowButton->setMinimumSize(60, 40);
    // Must be qualified, as the member moreButton hides the helper of that name. The call to
    // line() below needs no prefix, because the members here are called line1 and line2.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    widget = rowWidget(pane, "widget", &horizontalLayout_2, 2);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    colorLabel = new TessolLabel(widget);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    colorLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_2->addWidget(colorLabel);
    colorComboBox = new TessolComboBox(widget);
    colorComboBox->setObjectName(QStringLiteral("colorComboBox"));
    colorComboBox->setComboStyle(0);
    colorComboBox->setMinimumHeight(22);
    horizontalLayout_2->addWidget(colorComboBox);
    // The expanding spacer takes up the spare width of the row, so the list stays next to its
    // label instead of being stretched.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, widget);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    line2 = line(pane, "line2");
    span(formLayout, row++, line2);
    mLabel = groupLabel(pane, "mLabel");
    span(formLayout, row++, mLabel);
    grainAmountSlider = slider<TessolHSliderEditWidget>(pane, "grainAmountSlider");
    span(formLayout, row++, grainAmountSlider);
    grainSizeSlider = slider<TessolHSliderEditWidget>(pane, "grainSizeSlider");
    span(formLayout, row++, grainSizeSlider);
    // Lets these three sliders grow sideways and leaves their vertical policy as it was. The
    // saturation slider is not in the list and keeps the policy it was created with.
    for (QWidget* s : {static_cast<QWidget*>(amountSlider), static_cast<QWidget*>(grainAmountSlider),
                       static_cast<QWidget*>(grainSizeSlider)})
        s->setSizePolicy(QSizePolicy::Expanding, s->sizePolicy().verticalPolicy());
    retranslateUi(pane);
    // The list has no entries yet, so nothing is selected. Looks are filled in and selected only
    // after startLooks has received the combo.
    colorComboBox->setCurrentIndex(-1);
    styleGroupWidget->initialize();
}

// Covers only the fixed texts; of the look list just the tooltip is set here, not its entries. Two
// sliders both read "Amount", so their label names, amountLabel and grainAmountLabel, are what
// tells them apart in the binding table.
void VXCoreStackPaneVintage::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneVintage", text); };
    pane->setWindowTitle(tr("Vintage"));
    blueYellowButton->setToolTip(tr("Blue - Yellow"));
    coolButton->setToolTip(tr("Cool"));
    redYellowButton->setToolTip(tr("Red - Yellow"));
    warmButton->setToolTip(tr("Warm"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    colorLabel->setText(tr("Color"));
    colorLabel->setToolTip(tr("Select a vintage style"));
    colorComboBox->setToolTip(tr("Select a vintage style"));
    label(amountSlider, tr("Amount"), "amountLabel", tr("Adjust the amount of the vintage color"));
    label(saturationSlider, tr("Saturation"), "saturationLabel",
          tr("Adjust the color saturation of the original photo"));
    mLabel->setText(tr("Film Grain:"));
    label(grainAmountSlider, tr("Amount"), "grainAmountLabel", tr("Adjust the amount of film grain"));
    label(grainSizeSlider, tr("Size"), "grainSizeLabel", tr("Adjust the size of the film grain"));
}

// startLooks gets the combo and its label from the form, so setupUi has to come first.
VXCoreStackPaneVintage::VXCoreStackPaneVintage(QWidget* parent)
    : VXCoreStackPaneCurveLooks(parent), mForm(new Form()) {
    mForm->setupUi(this);
    startLooks(mForm->colorComboBox, mForm->colorLabel);
}

// Deletes the struct of pointers and not the widgets. The combo and label handed to the base class
// thus outlive this body and go when the pane's children are destroyed.
VXCoreStackPaneVintage::~VXCoreStackPaneVintage() {
    delete mForm;
}

// Binds the table's widgets only; the colour look does not pass through here.
VXResult VXCoreStackPaneVintage::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

#include "moc_vxcorestackpanevintage.cpp"
