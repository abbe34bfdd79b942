/*
 * Puts a list of colour looks, three style buttons and four sliders on one pane. The sliders and
 * styles are tied to VXCoreFilterCrossProcess by the JSON from bindingTable, while the list goes
 * to startLooks in the base class, which handles highlighting and choosing. The constructor
 * therefore builds the form first and starts the looks second. After that, setup only has to pass
 * the table to the shared helper.
 */
#include "vxcorestackpanecrossprocess.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

// The colour combo has no row because its choice travels through the base class and not through
// the binding. Rows with "gradient_colors" belong to the sliders that setupUi makes as gradient
// widgets: brightness runs from black to white and saturation from grey to blue. Contrast has no
// gradient and uses the plain stepped slider.
QByteArray VXCoreStackPaneCrossProcess::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterCrossProcess",
  "key": "CrossProcessAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterCrossProcess",
  "key": "CrossProcessBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterCrossProcess",
  "key": "CrossProcessContrast", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterCrossProcess",
  "key": "CrossProcessSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterCrossProcess", "item_type": "groupButtons"}
])");
}

// The styles take row 0, line1 row 1, the colour row 2, and the sliders rows 3 to 6 in the order
// amount, brightness, contrast, saturation. The order of the binding rows has no effect on this
// layout.
void VXCoreStackPaneCrossProcess::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneCrossProcess"));
    pane->resize(212, 233);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    blueButton = styleButton(styleGroupWidget, "blueButton", QStringLiteral("Blue"), false);
    greenButton = styleButton(styleGroupWidget, "greenButton", QStringLiteral("Green"), false);
    yellowButton = styleButton(styleGroupWidget, "yellowButton", QStringLiteral("Yellow"), false);
    // Without mouse tracking a widget receives move events only while a mouse button is held down.
    for (TessolToolButtonItem* b : {blueButton, greenButton, yellowButton})
        b->setMouseTracking(false);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    // The label and combo sit in a container that spans the form, not in its label and field
    // columns, so the spacer can share their line.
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
    // The expanding spacer claims the spare width to the right of the combo; the layout takes
    // ownership of it.
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, widget);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    brightnessSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "brightnessSlider");
    span(formLayout, row++, brightnessSlider);
    contrastSlider = slider<TessolSteppedHSliderEditWidget>(pane, "contrastSlider");
    span(formLayout, row++, contrastSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    retranslateUi(pane);
    // The list is still empty and unconnected here. startLooks() fills it after setupUi() has
    // returned.
    colorComboBox->setCurrentIndex(-1);
    styleGroupWidget->initialize();
}

// Needs every widget to exist. The text given to colorLabel does double duty, since the base class
// reads it as the name of the undo step when a look is chosen.
void VXCoreStackPaneCrossProcess::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneCrossProcess", text);
    };
    pane->setWindowTitle(tr("Cross Process"));
    blueButton->setToolTip(tr("Blue"));
    greenButton->setToolTip(tr("Green"));
    yellowButton->setToolTip(tr("Yellow"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    colorLabel->setText(tr("Color"));
    colorLabel->setToolTip(tr("Select the color style"));
    colorComboBox->setToolTip(tr("Select the color style"));
    // The name in the third argument matches the "label" entry of this slider's binding row; the
    // three calls below follow the same pattern.
    label(amountSlider, tr("Amount"), "amountLabel", tr("Adjust the color amount"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel", tr("Adjust the overall brightness"));
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Adjust the overall contrast of the photo"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adjust the underlying saturation"));
}

// startLooks() has to be called from this constructor: the list is filled from the virtual
// presetList(), and while the base constructor runs, the override in this class is not yet
// reachable. It also needs the combo that setupUi() creates.
VXCoreStackPaneCrossProcess::VXCoreStackPaneCrossProcess(QWidget* parent)
    : VXCoreStackPaneCurveLooks(parent), mForm(new Form()) {
    mForm->setupUi(this);
    startLooks(mForm->colorComboBox, mForm->colorLabel);
}

// Only the struct goes here. The combo and label it pointed to live on as child widgets while the
// base destructor cuts its connections.
VXCoreStackPaneCrossProcess::~VXCoreStackPaneCrossProcess() {
    delete mForm;
}

// Nothing about the looks is done here, because the base class selects the matching one in
// updateFromBundle().
VXResult VXCoreStackPaneCrossProcess::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

#include "moc_vxcorestackpanecrossprocess.cpp"
