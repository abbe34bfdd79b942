/*
 * Builds the flare pane's widgets and ties them to the bundle by two routes. Plain values go
 * through the JSON binding table, which refers to widgets and labels by name. The type and texture
 * lists, the fit check box, the quarter turn and the flips go through the overlay helper, and the
 * centre comes from the centering session by way of two slots. The overlay and the session share
 * one edit object, and the centering slots open and commit it themselves. The form has to be built
 * before anything is attached, and the base setup has to run before the table is parsed against
 * the bundle.
 */
#include "vxcorestackpanesunflare.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterTextures.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/TessolTransformButtons.h"
#include "vxcorestackpanestyleform.h"

namespace {

// Form is a plain struct without a tr() of its own, so the context is spelled out here. It equals
// the class name, the same context that tr() uses in the pane's slots.
QString sunFlareTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneSunFlare", text);
}

} // namespace

// The sunshine's warmth and saturation are fractions (0.5 neutral): their
// sliders show 0 ... 100.
QByteArray VXCoreStackPaneSunFlare::bindingTable() {
    // Each "widget" must equal an object name given in setupUi, and each slider's "label" the name
    // passed to label() in retranslateUi; rename both sides together. The rows address two stack
    // items, the flare and its sunshine, which is why there is both a saturationSlider and a
    // saturation2Slider. A sunshine warmth of 0.5 shows as 50. Centre, rotation and flips have no
    // row because writeCenter and the overlay write them. The hue row carries no gradient because
    // setupUi sets one in code.
    return QByteArrayLiteral(R"([
 {"widget": "categoryComboBox", "label": "categoryLabel", "stack_item": "VXCoreFilterSunFlare",
  "key": "TexturizerCategoryName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "textureComboBox", "label": "textureLabel", "stack_item": "VXCoreFilterSunFlare",
  "key": "TexturizerTextureName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "opacitySlider", "label": "opacityLabel", "stack_item": "VXCoreFilterSunFlare",
  "key": "TexturizerOpacity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterSunFlare",
  "key": "TexturizerBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterSunFlare",
  "key": "TexturizerSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "hueSlider", "label": "hueLabel", "stack_item": "VXCoreFilterSunFlare",
  "key": "TexturizerHue", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "thicknessSlider", "label": "thicknessLabel", "stack_item": "VXCoreFilterSunFlare",
  "key": "TexturizerScale", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbFitToCanvas", "stack_item": "VXCoreFilterSunFlare", "key": "TexturizerFitToCanvas",
  "item_type": "checkbox"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterSunshineDefaultNone",
  "key": "SunshineAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "warmthSlider", "label": "warmthLabel", "stack_item": "VXCoreFilterSunshineDefaultNone",
  "key": "SunshineWarmth", "item_type": "sliderSteppedFloat", "range": "0To100",
  "gradient_colors": [[43,43,129],[129,128,43]]},
 {"widget": "saturation2Slider", "label": "saturation2Label", "stack_item": "VXCoreFilterSunshineDefaultNone",
  "key": "SunshineSaturation", "item_type": "sliderSteppedFloat", "range": "0To100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "fadeSlider", "label": "fadeLabel", "stack_item": "VXCoreFilterSunshineDefaultNone",
  "key": "SunshineFade", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterSunFlare", "item_type": "groupButtons"}
])");
}

// Creates the widgets from top to bottom, with row++ handing out the form rows, so a block can be
// moved or inserted without renumbering the rest. The pointers of Form are null until this has
// run.
void VXCoreStackPaneSunFlare::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    // A name already set on the pane is kept.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneSunFlare"));
    pane->resize(212, 548);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_2);
    bokehButton = styleButton(styleGroupWidget, "bokehButton", QStringLiteral("Bokeh"), true);
    sunFlareButton = styleButton(styleGroupWidget, "sunFlareButton", QStringLiteral("Sun Flare"), true);
    sunStarButton = styleButton(styleGroupWidget, "sunStarButton", QStringLiteral("Sun Star"), true);
    vxeffectspane::setPresetIcons({{bokehButton, "SunFlare/Bokeh.png"},
                                   {sunFlareButton, "SunFlare/SunFlare.png"},
                                   {sunStarButton, "SunFlare/SunStar.png"}});
    // The qualifier is needed: inside Form the plain name moreButton finds the member pointer,
    // which hides the helper function of the same name.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    span(formLayout, row++, line(pane, "line"));
    categoryComboBox = comboRow(pane, formLayout, row++, "categoryLabel", "categoryComboBox", &categoryLabel);
    textureComboBox = comboRow(pane, formLayout, row++, "textureLabel", "textureComboBox", &textureLabel);
    opacitySlider = slider<TessolHSliderEditWidget>(pane, "opacitySlider");
    span(formLayout, row++, opacitySlider);
    span(formLayout, row++, line(pane, "line_3"));
    mLabel_4 = groupLabel(pane, "mLabel_4");
    span(formLayout, row++, mLabel_4);
    brightnessSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "brightnessSlider");
    span(formLayout, row++, brightnessSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    hueSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "hueSlider");
    // Seven stops at 0, 60, ... 360 degrees. The last one wraps, 360 % 360 = 0, so the strip ends
    // on the red it started with; fromHsv accepts hues only up to 359.
    QList<QColor> hues;
    for (int h = 0; h <= 360; h += 60)
        hues << QColor::fromHsv(h % 360, 200, 220);
    hueSlider->setGradientColors(hues);
    span(formLayout, row++, hueSlider);
    span(formLayout, row++, line(pane, "line_4"));
    // rowWidget hands back the row's layout through the pointer. The button and heading text are
    // added to that layout, and the stretch after them keeps both at the left.
    QHBoxLayout* heading = nullptr;
    QWidget* transformHeading = rowWidget(pane, "transformHeading", &heading, 2);
    centerButton = new TessolCenteringToolButton(transformHeading);
    centerButton->setObjectName(QStringLiteral("centerButton"));
    heading->addWidget(centerButton);
    mLabel = groupLabel(transformHeading, "mLabel");
    mLabel->setMinimumHeight(22);
    heading->addWidget(mLabel);
    heading->addStretch(1);
    span(formLayout, row++, transformHeading);
    thicknessSlider = slider<TessolHSliderEditWidget>(pane, "thicknessSlider");
    span(formLayout, row++, thicknessSlider);
    QHBoxLayout* t = nullptr;
    QWidget* transformRow = rowWidget(pane, "transformRow", &t, 2);
    transformButtons = new TessolTransformButtons(transformRow);
    transformButtons->setObjectName(QStringLiteral("transformButtons"));
    transformButtons->setMinimumHeight(28);
    // The pane connects only the clockwise turn and the two flips, so the other two buttons of
    // this shared widget are hidden rather than left without effect.
    transformButtons->setFillButtonVisible(false);
    transformButtons->setRotateCounterClockwiseVisible(false);
    t->addWidget(transformButtons);
    cbFitToCanvas = new TessolCheckBox(transformRow);
    cbFitToCanvas->setObjectName(QStringLiteral("cbFitToCanvas"));
    t->addWidget(cbFitToCanvas);
    t->addStretch(1);
    span(formLayout, row++, transformRow);
    span(formLayout, row++, line(pane, "line1"));
    mLabel_5 = groupLabel(pane, "mLabel_5");
    span(formLayout, row++, mLabel_5);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    warmthSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "warmthSlider");
    span(formLayout, row++, warmthSlider);
    saturation2Slider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturation2Slider");
    span(formLayout, row++, saturation2Slider);
    fadeSlider = slider<TessolHSliderEditWidget>(pane, "fadeSlider");
    span(formLayout, row++, fadeSlider);
    // Comes after the last widget is made, because retranslateUi dereferences the widget pointers
    // without checking them.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

// Sets texts and tooltips only and creates no rows, so it relies on setupUi having filled the
// form. The label names passed here are the ones the binding table looks for, and they are not
// translated.
void VXCoreStackPaneSunFlare::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(sunFlareTr("Sun Flare"));
    bokehButton->setToolTip(sunFlareTr("Bokeh Style"));
    sunFlareButton->setToolTip(sunFlareTr("Sun Flare Style"));
    sunStarButton->setToolTip(sunFlareTr("Sun Star Style"));
    moreButton->setText(sunFlareTr("More"));
    moreButton->setToolTip(sunFlareTr("More Styles..."));
    categoryLabel->setText(sunFlareTr("Type"));
    // The casts give both list entries one type; a braced list of two different pointer types
    // would not compile in a range for.
    for (QWidget* w : {static_cast<QWidget*>(categoryLabel), static_cast<QWidget*>(categoryComboBox)})
        w->setToolTip(sunFlareTr("Select the texture category"));
    textureLabel->setText(sunFlareTr("Texture"));
    for (QWidget* w : {static_cast<QWidget*>(textureLabel), static_cast<QWidget*>(textureComboBox)})
        w->setToolTip(sunFlareTr("Select the texture"));
    label(opacitySlider, sunFlareTr("Amount"), "opacityLabel",
          sunFlareTr("Set the strength or opacity of the texture"));
    mLabel_4->setText(sunFlareTr("Tone & Color:"));
    label(brightnessSlider, sunFlareTr("Brightness"), "brightnessLabel",
          sunFlareTr("Adjust the brightness of the texture"));
    label(saturationSlider, sunFlareTr("Saturation"), "saturationLabel",
          sunFlareTr("Adjust the saturation of the texture"));
    label(hueSlider, sunFlareTr("Hue Shift"), "hueLabel", sunFlareTr("Adjust the hue of the texture"));
    centerButton->setToolTip(sunFlareTr("Adjust the position of the texture"));
    mLabel->setText(sunFlareTr("Transform:"));
    label(thicknessSlider, sunFlareTr("Scale"), "thicknessLabel",
          sunFlareTr("Adjust the size of the texture"));
    cbFitToCanvas->setText(sunFlareTr("Fit to Canvas"));
    cbFitToCanvas->setToolTip(sunFlareTr("Fit the border to canvas, not layer"));
    mLabel_5->setText(sunFlareTr("Sunshine:"));
    label(amountSlider, sunFlareTr("Amount"), "amountLabel", sunFlareTr("Adjust the amount of sunshine"));
    label(warmthSlider, sunFlareTr("Warmth"), "warmthLabel", sunFlareTr("Change the warmth of the sunshine"));
    label(saturation2Slider, sunFlareTr("Saturation"), "saturation2Label",
          sunFlareTr("Makes the photo more or less vibrant or saturated"));
    label(fadeSlider, sunFlareTr("Fade"), "fadeLabel", sunFlareTr("Adjust fade"));
}

// setupUi goes first, since the attach and connect calls below take widget pointers that are null
// before it. The helpers are members and already constructed by the time this body runs.
VXCoreStackPaneSunFlare::VXCoreStackPaneSunFlare(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mOverlay.attach(mForm->categoryComboBox, mForm->textureComboBox, mForm->cbFitToCanvas);
    mCentering.attach(mForm->centerButton);
    connect(mForm->transformButtons, &TessolTransformButtons::rotateClockwiseClicked, this,
            &VXCoreStackPaneSunFlare::onRotate90Clicked);
    connect(mForm->transformButtons, &TessolTransformButtons::flipHorizontalClicked, this,
            &VXCoreStackPaneSunFlare::onFlipHorizontalClicked);
    connect(mForm->transformButtons, &TessolTransformButtons::flipVerticalClicked, this,
            &VXCoreStackPaneSunFlare::onFlipVerticalClicked);
}

// Frees only the struct of pointers. The widgets are children of the pane and are destroyed later
// by the QWidget base, after the session, the overlay and the edit have gone in reverse order of
// declaration.
VXCoreStackPaneSunFlare::~VXCoreStackPaneSunFlare() {
    delete mForm;
}

// Stores the centre in the flare item and returns whether there was an item to write to; the
// caller publishes a live change only on true.
bool VXCoreStackPaneSunFlare::writeCenter(float x, float y) {
    VXCoreStackItem* item = mOverlay.item();
    if (!item) return false;
    // The tool reports fractions of the photo; the filter places them in
    // its own frame (the canvas when it is fitted to one).
    VXPointF point = VXPointFMake(x, y);
    // If the item's filter is not a sun flare, the point is stored as it came. Otherwise the
    // conversion depends on the fit setting at this moment, so it is read on each move.
    if (auto* filter = item->filterAs<VXCoreFilterSunFlare>())
        point = filter->uncroppedCenterToCroppedCenter(point, filter->fitToCanvas());
    item->setParamFloats("TexturizerCenter", {float(point.x()), float(point.y())});
    return true;
}

// The turn and the two flips differ only in the parameter and the name handed to the overlay,
// which does the editing.
void VXCoreStackPaneSunFlare::onRotate90Clicked() {
    mOverlay.rotateOrFlip("TexturizerRotation", tr("Rotate 90"));
}

void VXCoreStackPaneSunFlare::onFlipHorizontalClicked() {
    mOverlay.rotateOrFlip("TexturizerFlipHorizontal", tr("Flip Horizontal"));
}

void VXCoreStackPaneSunFlare::onFlipVerticalClicked() {
    mOverlay.rotateOrFlip("TexturizerFlipVertical", tr("Flip Vertical"));
}

// The overlay gets the first look at a chosen string. When it returns false the value is an
// ordinary one, and the base class handles it.
void VXCoreStackPaneSunFlare::setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) {
    if (!mOverlay.choose(desc, value)) VXCoreStackPane::setParamString(desc, value);
}

// The base class handles the change first; the overlay is told afterwards and gets the row, not
// the checked state.
void VXCoreStackPaneSunFlare::checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) {
    VXCoreStackPane::checkboxChanged(desc, checked);
    mOverlay.checkboxChanged(desc);
}

// Runs for each move of the centering tool. The edit is opened before the parameter is written, so
// the write falls inside it, and it stays open between moves until onCenteringPointChanged commits
// it. The refresh at the end brings the controls in line with the new centre.
void VXCoreStackPaneSunFlare::onCenteringPointChanging(float x, float y) {
    if (!bundle()) return;
    mEdit.begin();
    if (writeCenter(x, y)) mEdit.live();
    updateFromBundle();
}

// Ends the drag. The coordinates are ignored, and the refresh and the end of the session happen
// whether or not there was an edit to commit.
void VXCoreStackPaneSunFlare::onCenteringPointChanged(float, float) {
    // The last move placed the centre; a click without a drag set nothing.
    if (mEdit.isOpen()) mEdit.commit(tr("Center Changed"), QString(), false);
    updateFromBundle();
    mCentering.finish();
}

// Each step needs the one before: the base setup comes before bundle() is used, the lists are
// loaded before the table binds them, and the refresh comes last. A cancellation is returned
// without being logged, while other errors are logged on the way out.
VXResult VXCoreStackPaneSunFlare::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // No extras at hand (1026, logged where found): the lists show what the
    // bundle holds.
    mOverlay.loadCategories();
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    const VXResult err = updateFromBundle();
    return err == kVXNoErr || err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
}

// The centering session is ended before the pane turns to the new binding, so a drag begun on the
// old one does not go on into it.
VXResult VXCoreStackPaneSunFlare::rebind(const VXCoreStackPaneBindInfo& info) {
    mCentering.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The overlay is refreshed even if the base update failed, and the base result is what the caller
// gets.
VXResult VXCoreStackPaneSunFlare::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mOverlay.refresh();
    return result;
}

// Fit to Canvas is refreshed along with the thumbnail, outside a full updateFromBundle.
void VXCoreStackPaneSunFlare::updateHeaderThumbnail() {
    VXCoreStackPane::updateHeaderThumbnail();
    mOverlay.refreshFitToCanvas();
}

#include "moc_vxcorestackpanesunflare.cpp"
