/*
 * Builds the pane's widgets, ties the sliders and style buttons to the antique filter through a
 * JSON table, and runs the toning list by hand. The list needs its own slots because one entry
 * sets five filter values at once. Hovering opens an edit and writes a preview, choosing commits
 * it, and closing the list cancels whatever is still open. Each refresh from the bundle selects
 * the entry whose toning matches the filter, with the list's signals blocked so that showing a
 * value is not taken for a choice.
 */
#include "vxcorestackpaneantique.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

// The names are matched to the members of Keys by position, so their order counts: balance,
// highlight amount and colour, shadow amount and colour.
const VXCoreStackPaneColorData::Keys VXCoreStackPaneAntique::kToningKeys = {
    "AntiqueBalance", "AntiqueHiliteAmount", "AntiqueHiliteColor", "AntiqueShadowAmount",
    "AntiqueShadowColor"};

// The widget and label names must equal the object names given in setupUi and retranslateUi. The
// colour list has no row here, as its slots write the five toning keys themselves.
QByteArray VXCoreStackPaneAntique::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterAntique",
  "key": "AntiqueBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "fadeSlider", "label": "fadeLabel", "stack_item": "VXCoreFilterAntique",
  "key": "AntiqueHaze", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[79,79,79]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterAntique",
  "key": "AntiqueSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "filmGrainAmountSlider", "label": "filmGrainAmountLabel", "stack_item": "VXCoreFilterAntique",
  "key": "AntiqueGrainAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "filmGrainSizeSlider", "label": "filmGrainSizeLabel", "stack_item": "VXCoreFilterAntique",
  "key": "AntiqueGrainSize", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterAntique", "item_type": "groupButtons"}
])");
}

// Creates the widgets from top to bottom, with row counting the form rows. The texts and the
// group's initialize come last because they need all the widgets and style buttons to exist.
void VXCoreStackPaneAntique::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneAntique"));
    pane->resize(247, 243);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    neutralButton = styleButton(styleGroupWidget, "neutralButton", QStringLiteral("Neutral"), true);
    warmButton = styleButton(styleGroupWidget, "warmButton", QStringLiteral("Warm"), true);
    coolButton = styleButton(styleGroupWidget, "coolButton", QStringLiteral("Cool"), false);
    redButton = styleButton(styleGroupWidget, "redButton", QStringLiteral("Red"), false);
    for (TessolToolButtonItem* b : {neutralButton, warmButton, coolButton, redButton})
        b->setMinimumSize(47, 40);
    // The namespace is spelled out because the member moreButton hides the function of that name;
    // the two calls to line need it for the same reason.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    line = vxpaneform::line(pane, "line");
    span(formLayout, row++, line);
    widget = rowWidget(pane, "widget", &horizontalLayout_2, 2);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    colorLabel = new TessolLabel(widget);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    horizontalLayout_2->addWidget(colorLabel);
    colorComboBox = new TessolComboBox(widget);
    colorComboBox->setObjectName(QStringLiteral("colorComboBox"));
    colorComboBox->setComboStyle(0);
    horizontalLayout_2->addWidget(colorComboBox);
    horizontalLayout_2->addStretch(1);
    span(formLayout, row++, widget);
    brightnessSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "brightnessSlider");
    span(formLayout, row++, brightnessSlider);
    fadeSlider = slider<TessolGradientHSliderEditWidget>(pane, "fadeSlider");
    span(formLayout, row++, fadeSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    line_2 = vxpaneform::line(pane, "line_2");
    span(formLayout, row++, line_2);
    filmGrainGroupLabel = groupLabel(pane, "filmGrainGroupLabel");
    span(formLayout, row++, filmGrainGroupLabel);
    filmGrainAmountSlider = slider<TessolHSliderEditWidget>(pane, "filmGrainAmountSlider");
    span(formLayout, row++, filmGrainAmountSlider);
    filmGrainSizeSlider = slider<TessolHSliderEditWidget>(pane, "filmGrainSizeSlider");
    span(formLayout, row++, filmGrainSizeSlider);
    // Also gives the slider labels their object names, which the binding table refers to, so it
    // has to run before setup parses that table.
    retranslateUi(pane);
    styleGroupWidget->initialize();
    // Starts with no entry chosen. The constructor connects the slots only later, so none of them
    // hears this.
    colorComboBox->setCurrentIndex(-1);
}

void VXCoreStackPaneAntique::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Form is a plain struct without a tr of its own, so the lambda supplies one with the pane's
    // class name as the translation context.
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneAntique", text); };
    pane->setWindowTitle(tr("Antique"));
    neutralButton->setToolTip(tr("Neutral Style"));
    warmButton->setToolTip(tr("Warm Style"));
    coolButton->setToolTip(tr("Cool Style"));
    redButton->setToolTip(tr("Red Style"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    colorLabel->setText(tr("Color"));
    colorLabel->setToolTip(tr("Select the color"));
    colorComboBox->setToolTip(tr("Select the color"));
    // A toning of no stock entry (a new filter, a style, a converted preset).
    colorComboBox->setPlaceholderText(tr("Custom"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel", tr("Adjust the overall brightness"));
    label(fadeSlider, tr("Fade"), "fadeLabel", tr("Adds fade to the image"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adjusts the underlying saturation"));
    filmGrainGroupLabel->setText(tr("Film Grain:"));
    label(filmGrainAmountSlider, tr("Amount"), "filmGrainAmountLabel", tr("Add film grain"));
    label(filmGrainSizeSlider, tr("Size"), "filmGrainSizeLabel", tr("Adjust the size of the film grain"));
}

VXCoreStackPaneAntique::VXCoreStackPaneAntique(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // The list is filled before its signals are connected; otherwise an index change during
    // filling would reach onColorComboBoxChanged as a user's choice.
    fillColorComboBox();
    connect(mForm->colorComboBox, qOverload<int>(&QComboBox::highlighted), this,
            &VXCoreStackPaneAntique::onColorComboBoxChanging);
    connect(mForm->colorComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneAntique::onColorComboBoxChanged);
    connect(mForm->colorComboBox, &TessolComboBoxBase::hidingPopup, this,
            &VXCoreStackPaneAntique::onColorComboBoxHidden);
}

VXCoreStackPaneAntique::~VXCoreStackPaneAntique() {
    // Cut first, so that index changes while the colour data is cleared cannot start an edit in a
    // pane that is going away.
    disconnect(mForm->colorComboBox, nullptr, this, nullptr);
    clearColorData();
    // Frees only the struct of pointers; the widgets are children of the pane and go with it.
    delete mForm;
}

QComboBox* VXCoreStackPaneAntique::colorComboBox() const {
    return mForm ? mForm->colorComboBox : nullptr;
}

// Toning is read from and written to the bundle's first item, so the antique filter has to stay at
// index 0. Gives null without a bundle, which callers test for.
VXCoreStackItem* VXCoreStackPaneAntique::antiqueItem() const {
    return bundle() ? bundle()->stackItemAtIndex(0) : nullptr;
}

// Previews the entry under the pointer. Hovering over entries 2 and then 5 overwrites the first
// preview with the second, while the edit still holds the toning from before entry 2.
void VXCoreStackPaneAntique::onColorComboBoxChanging(int index) {
    VXCoreStackItem* item = antiqueItem();
    if (!item || index < 0) return;
    // The first hover keeps the toning from before the list opened.
    mEdit.begin();
    writeColorData(item, kToningKeys, colorDataAt(index));
    mEdit.live();
}

// Reached only when the index really changes. Picking the entry already shown emits no
// currentIndexChanged, so its hover preview is taken back when the list hides.
void VXCoreStackPaneAntique::onColorComboBoxChanged(int index) {
    VXCoreStackItem* item = antiqueItem();
    if (!item || index < 0) return;
    mEdit.begin(); // a keyboard choice has no hover before it
    writeColorData(item, kToningKeys, colorDataAt(index));
    mEdit.commit(tr("Color %1").arg(mForm->colorComboBox->itemText(index)), QString());
    // Selects the entry again with signals blocked, so this slot is not entered a second time.
    updateFromBundle();
}

void VXCoreStackPaneAntique::onColorComboBoxHidden() {
    // Closed without a choice: the previews were never a change.
    mEdit.cancel();
}

// The base setup comes first because the table is parsed against the bundle it binds, and the
// refresh last because it fills the widgets the table has bound. A non-zero result stops the
// sequence; a cancel is passed on without being logged.
VXResult VXCoreStackPaneAntique::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

VXResult VXCoreStackPaneAntique::rebind(const VXCoreStackPaneBindInfo& info) {
    // An open preview belongs to the old bundle, so it is taken back before the base class
    // switches to the new one.
    mEdit.cancel();
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return info.bundle ? updateFromBundle() : kVXNoErr;
}

VXResult VXCoreStackPaneAntique::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    if (result) return result == kVXErrCancelled ? result : VX_LOG_EVENT(result);
    // The list follows the filter; a toning of no entry selects none and is
    // left as it is.
    if (VXCoreStackItem* item = antiqueItem()) {
        // Without the blocker, setting the index would run onColorComboBoxChanged, which would
        // write the toning back and commit an undo entry for a mere refresh.
        const QSignalBlocker blocker(mForm->colorComboBox);
        mForm->colorComboBox->setCurrentIndex(findColorIndex(readColorData(item, kToningKeys)));
    }
    return kVXNoErr;
}

#include "moc_vxcorestackpaneantique.cpp"
