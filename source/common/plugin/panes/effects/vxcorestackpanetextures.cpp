/*
 * Lays out the texture controls, binds the plain ones to filter parameters through a JSON table,
 * and leaves the rest to four helpers (assets, overlay, colour, dropper) that share one edit
 * object, mEdit. The constructor builds the form first, since the helpers are attached to its
 * widgets; setup() then fills the lists, parses the table and reads the bundle. Edits arrive
 * through the base class's virtual hooks, and colours picked on the photo through two slots.
 * updateFromBundle() goes the other way, from bundle to widgets, and ends with the rule that
 * enables or rests the colorize controls.
 */
#include "vxcorestackpanetextures.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vxmodulectrlr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/TessolTransformButtons.h"
#include "vx/widgets/VXTheme.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vxcorestackpanestyleform.h"

namespace {

// Handed to mAssets by the constructor. The entries go by position, so their order must follow the
// fields of Kind. The last text is merely marked for translation here, in the base pane's context.
const VXEffectsPaneAssets::Kind kTextureAssets = {
    "VXCoreFilterTexturizer",
    "TexturizerCategoryName",
    "TexturizerTextureName",
    "TexturizerUserTexture",
    &VXCoreStackPane::loadTextureCategoryCombo,
    &VXCoreStackPane::loadTextureItemCombo,
    &VXCoreStackPane::reloadTextureAssets,
    VXCoreStackPaneTextures::kTexturesPage,
    QT_TRANSLATE_NOOP("VXCoreStackPane", "Texture Changed"),
};

constexpr const char* kTexturizerClass = "VXCoreFilterTexturizer";

// Form is a plain struct without a tr() of its own, so the context is spelled out. It has to stay
// the class name under which the translations are filed.
QString texturesTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneTextures", text);
}

// The object name matters beyond styling: bindingTable() refers to the three check boxes by the
// same strings.
TessolCheckBox* texturesCheckBox(QWidget* parent, const char* name) {
    auto* box = new TessolCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// Parsed by setup(). The "widget" values repeat the object names given in setupUi(), and the
// slider "label" values repeat the names passed to label() in retranslateUi(), so a rename has to
// be made in both places. The colour button, Hue Fill and the transform buttons have no row here:
// mColor and mOverlay write their parameters.
QByteArray VXCoreStackPaneTextures::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "modeComboBox", "label": "modelLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerMode", "item_type": "combo"},
 {"widget": "categoryComboBox", "label": "categoryLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerCategoryName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "textureComboBox", "label": "textureLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerTextureName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "opacitySlider", "label": "opacityLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerOpacity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "hueSlider", "label": "hueLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerHue", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "cbInvert", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerTextureInvert", "item_type": "checkbox"},
 {"widget": "cbColorize", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerTextureColorize", "item_type": "checkbox"},
 {"widget": "amountColorSlider", "label": "amountColorLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerColorizeAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "thicknessSlider", "label": "thicknessLabel", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerScale", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbFitToCanvas", "stack_item": "VXCoreFilterTexturizer",
  "key": "TexturizerFitToCanvas", "item_type": "checkbox"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterTexturizer", "item_type": "groupButtons"}
])");
}

// Rows are numbered by row++, so the order of the statements is the order on screen: style buttons
// in row 0, a line in row 1, the group label in row 2, the category in row 3. A control put in
// between moves the later ones down without further edits.
void VXCoreStackPaneTextures::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    // A name set by the creator of the pane is kept.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneTextures"));
    pane->resize(262, 502);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_2);
    // The literals handed to the buttons stay untranslated; the wording the user reads in the
    // tooltips is set by retranslateUi().
    normalButton = styleButton(styleGroupWidget, "normalButton", QStringLiteral("Bokeh"), true);
    lighterButton = styleButton(styleGroupWidget, "lighterButton", QStringLiteral("Grunge"), true);
    darkerButton = styleButton(styleGroupWidget, "darkerButton", QStringLiteral("Leak"), true);
    darkerButton_2 = styleButton(styleGroupWidget, "darkerButton_2", QStringLiteral("Postcard"), true);
    vxeffectspane::setPresetIcons({{normalButton, "Texturizer/Bokeh.png"},
                                   {lighterButton, "Texturizer/Grunge.png"},
                                   {darkerButton, "Texturizer/Leak.png"},
                                   {darkerButton_2, "Texturizer/Postcard.png"}});
    // Qualified because the member moreButton hides the function of that name inside Form. The
    // same goes for hueSlider further down.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    span(formLayout, row++, line(pane, "line"));
    mLabel_2 = groupLabel(pane, "mLabel_2");
    span(formLayout, row++, mLabel_2);
    // comboRow() returns the combo box and hands the label back through its last argument, so that
    // retranslateUi() can set its text.
    categoryComboBox = comboRow(pane, formLayout, row++, "categoryLabel", "categoryComboBox", &categoryLabel);
    textureComboBox = comboRow(pane, formLayout, row++, "textureLabel", "textureComboBox", &textureLabel);
    span(formLayout, row++, line(pane, "line_2"));
    modeComboBox = comboRow(pane, formLayout, row++, "modelLabel", "modeComboBox", &modelLabel);
    // The entries start empty and get their texts in retranslateUi(), which loops over the same
    // five indexes. Each also gets a property holding its index as a string: for i = 2 that is
    // MenuEntry2 = "2", the entry later named Lighter. A new mode needs both loops and the name
    // array extended.
    for (int i = 0; i < 5; ++i) {
        modeComboBox->addItem(QString());
        modeComboBox->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(),
                                  QString::number(i));
    }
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
    span(formLayout, row++, hueSlider);
    cbInvert = texturesCheckBox(pane, "cbInvert");
    span(formLayout, row++, cbInvert);
    span(formLayout, row++, line(pane, "line_5"));
    cbColorize = texturesCheckBox(pane, "cbColorize");
    span(formLayout, row++, cbColorize);
    // rowWidget() hands the row's layout back through this pointer, which is used right after the
    // call.
    QHBoxLayout* h = nullptr;
    // Dropper, label and colour button share this parent, so applyColorizeRule() can enable or
    // disable all three with one call.
    colorizeWidget = rowWidget(pane, "colorizeWidget", &h, 2);
    colorDropper = new TessolDropperToolButton(colorizeWidget);
    colorDropper->setObjectName(QStringLiteral("colorDropper"));
    colorDropper->setCheckable(true);
    h->addWidget(colorDropper);
    mLabel_3 = new TessolLabel(colorizeWidget);
    mLabel_3->setObjectName(QStringLiteral("mLabel_3"));
    h->addWidget(mLabel_3);
    colorButton = new TessolColorPickerButton(colorizeWidget);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorButton->setFixedSize(33, 20);
    h->addWidget(colorButton);
    // The stretch takes the spare width and keeps the controls together at the row's start.
    h->addStretch(1);
    span(formLayout, row++, colorizeWidget);
    hueColorSlider = vxpaneform::hueSlider<TessolGradientHSliderEditWidget>(pane, "hueColorSlider");
    span(formLayout, row++, hueColorSlider);
    amountColorSlider = slider<TessolGradientHSliderEditWidget>(pane, "amountColorSlider");
    span(formLayout, row++, amountColorSlider);
    span(formLayout, row++, line(pane, "line_4"));
    mLabel = groupLabel(pane, "mLabel");
    mLabel->setMinimumHeight(22);
    span(formLayout, row++, mLabel);
    thicknessSlider = slider<TessolHSliderEditWidget>(pane, "thicknessSlider");
    span(formLayout, row++, thicknessSlider);
    QHBoxLayout* t = nullptr;
    QWidget* transformRow = rowWidget(pane, "transformRow", &t, 2);
    transformButtons = new TessolTransformButtons(transformRow);
    transformButtons->setObjectName(QStringLiteral("transformButtons"));
    transformButtons->setMinimumHeight(28);
    // The fill and counter-clockwise buttons are hidden; the constructor connects the clockwise
    // turn and the two flips.
    transformButtons->setFillButtonVisible(false);
    transformButtons->setRotateCounterClockwiseVisible(false);
    t->addWidget(transformButtons);
    t->addStretch(1);
    span(formLayout, row++, transformRow);
    cbFitToCanvas = texturesCheckBox(pane, "cbFitToCanvas");
    span(formLayout, row++, cbFitToCanvas);
    btnImport = new TessolButton(pane);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setCheckable(true); // checked while the Extras Manager is open
    span(formLayout, row++, btnImport);
    // Has to follow the creation of the widgets, because it dereferences the form's pointers
    // without checking them.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

// Sets texts, tooltips and titles but no parameter values, so it can run again without touching
// the user's settings.
void VXCoreStackPaneTextures::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(texturesTr("Textures"));
    normalButton->setToolTip(texturesTr("Bokeh Style"));
    lighterButton->setToolTip(texturesTr("Grunge Style"));
    darkerButton->setToolTip(texturesTr("Leak Style"));
    darkerButton_2->setToolTip(texturesTr("Postcard Style"));
    moreButton->setText(texturesTr("More"));
    moreButton->setToolTip(texturesTr("More Styles..."));
    mLabel_2->setText(texturesTr("Texture:"));
    categoryLabel->setText(texturesTr("Category"));
    categoryLabel->setToolTip(texturesTr("Select the texture category"));
    categoryComboBox->setToolTip(texturesTr("Select the texture category"));
    textureLabel->setText(texturesTr("Texture"));
    textureLabel->setToolTip(texturesTr("Select the texture"));
    textureComboBox->setToolTip(texturesTr("Select the texture"));
    modelLabel->setText(texturesTr("Mode"));
    modelLabel->setToolTip(texturesTr("Set the texture mode"));
    // The position in this array is the combo box index, so reordering the names would put them on
    // other modes than the ones their MenuEntry properties give.
    const char* modes[] = {"Normal", "Subtle", "Lighter", "Darker", "Replace"};
    for (int i = 0; i < 5; ++i)
        modeComboBox->setItemText(i, texturesTr(modes[i]));
    label(opacitySlider, texturesTr("Opacity"), "opacityLabel",
          texturesTr("Set the strength or opacity of the texture"));
    mLabel_4->setText(texturesTr("Tone & Color:"));
    label(brightnessSlider, texturesTr("Brightness"), "brightnessLabel",
          texturesTr("Adjust the brightness of the texture"));
    label(saturationSlider, texturesTr("Saturation"), "saturationLabel",
          texturesTr("Adjust the saturation of the texture"));
    label(hueSlider, texturesTr("Hue Shift"), "hueLabel", texturesTr("Adjust the hue of the texture"));
    cbInvert->setText(texturesTr("Invert"));
    cbInvert->setToolTip(texturesTr("Invert the texture color"));
    cbColorize->setText(texturesTr("Colorize"));
    cbColorize->setToolTip(texturesTr("Colorize the texture"));
    mLabel_3->setText(texturesTr("Color:"));
    colorDropper->setToolTip(texturesTr("Capture colorize color"));
    colorButton->setToolTip(texturesTr("Adjust the colorize color selection"));
    colorButton->setDialogTitle(texturesTr("Colorize Color"));
    label(hueColorSlider, texturesTr("Hue Fill"), "hueColorLabel",
          texturesTr("Adjust the colorize hue fill of the texture"));
    label(amountColorSlider, texturesTr("Amount"), "amountColorLabel",
          texturesTr("Adjust the colorize amount of the texture"));
    mLabel->setText(texturesTr("Transform:"));
    label(thicknessSlider, texturesTr("Scale"), "thicknessLabel",
          texturesTr("Adjust the size of the texture"));
    btnImport->setText(texturesTr("Import..."));
    btnImport->setToolTip(texturesTr("Import new textures through the Extras Manager"));
    cbFitToCanvas->setText(texturesTr("Fit to Canvas"));
    cbFitToCanvas->setToolTip(texturesTr("Fit the border to canvas, not layer"));
}

// mAssets takes the address of mEdit, which the class declares earlier and which is therefore
// already constructed. setupUi() comes first in the body because the attach() calls below pass on
// widget pointers that are null until then.
VXCoreStackPaneTextures::VXCoreStackPaneTextures(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()), mAssets(this, &mEdit, kTextureAssets) {
    mForm->setupUi(this);
    mColor.attach(mForm->colorButton, mForm->hueColorSlider);
    // Hue Fill's label: held, the default colour shows until released; a
    // double-click puts it back as one entry.
    mColor.bindHueLabelReset(QT_TRANSLATE_NOOP("VXCoreStackPane", "Reset Colorize Color"));
    mColor.setAmountTrack(mForm->amountColorSlider, VXTheme::SLIDER_GROOVE_COLOR);
    mDropper.attach(mForm->colorDropper);
    mOverlay.attach(mForm->categoryComboBox, mForm->textureComboBox, mForm->cbFitToCanvas);
    // The three transform buttons differ just in the parameter key and the entry's text. The text
    // is translated inside the lambda, at the click, and so follows the language in use at that
    // moment.
    connect(mForm->transformButtons, &TessolTransformButtons::rotateClockwiseClicked, this,
            [this] { mOverlay.rotateOrFlip("TexturizerRotation", texturesTr("Rotate Texture")); });
    connect(mForm->transformButtons, &TessolTransformButtons::flipHorizontalClicked, this, [this] {
        mOverlay.rotateOrFlip("TexturizerFlipHorizontal", texturesTr("Flip Texture Horizontal"));
    });
    connect(mForm->transformButtons, &TessolTransformButtons::flipVerticalClicked, this,
            [this] { mOverlay.rotateOrFlip("TexturizerFlipVertical", texturesTr("Flip Texture Vertical")); });
    // Import, and the extras changed under the pane: the texture kept, or
    // the first one as one entry.
    mAssets.attach(mForm->categoryComboBox, mForm->textureComboBox, mForm->btnImport);
}

// Frees the struct of pointers, not the widgets: those are children of the pane and go with the
// QWidget base. The helper members are destroyed before that base, so the widgets they were
// attached to outlive them.
VXCoreStackPaneTextures::~VXCoreStackPaneTextures() {
    delete mForm;
}

VXCoreStackItem* VXCoreStackPaneTextures::texturizer() const {
    return bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kTexturizerClass)) : nullptr;
}

// The overlay is asked first, since picking a category may also have to change the texture in the
// same entry. When choose() returns false the value was not its concern, and the base class stores
// it as a plain string.
void VXCoreStackPaneTextures::setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) {
    if (!mOverlay.choose(desc, value)) VXCoreStackPane::setParamString(desc, value);
}

// The base class handles the change first, so the overlay's follow-up sees the new state of the
// check box.
void VXCoreStackPaneTextures::checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) {
    VXCoreStackPane::checkboxChanged(desc, checked);
    mOverlay.checkboxChanged(desc);
    // Colorize switched off: a dropper still picking has nothing to colour.
    if (desc && desc->widget == mForm->cbColorize && !checked) mDropper.end();
}

void VXCoreStackPaneTextures::onImportButtonClicked() {
    mAssets.importClicked();
}

void VXCoreStackPaneTextures::textureAssetsDlgClosed() {
    mAssets.assetsDlgClosed();
}

void VXCoreStackPaneTextures::textureAssetsChanged() {
    mAssets.assetsChanged();
}

// The order matters: the category list is filled before updateFromBundle(), so that the stored
// names have entries to be matched with. A failure of the base setup, the parsing or the update
// ends up as the return value. Cancelling is returned without a log entry, as it is no error.
VXResult VXCoreStackPaneTextures::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    mAssets.setUp();
    // No extras at hand (1026, logged where found): the lists show what the
    // bundle holds.
    mOverlay.loadCategories();
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Unlike the checks above, this one is not inside an if that filters out success, so kVXNoErr
    // has to be tested by name to keep it out of the log.
    const VXResult err = updateFromBundle();
    return err == kVXNoErr || err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
}

// The dropper's session ends before the pane turns to other data; otherwise a colour picked for
// the old binding could land in the new one.
VXResult VXCoreStackPaneTextures::rebind(const VXCoreStackPaneBindInfo& info) {
    mDropper.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// mDropper names this slot and colorChanged() by their signature text in the header, so a rename
// compiles but has to be repeated there. Rebuilding the colour from red, green and blue drops its
// alpha: (10, 20, 30, 128) goes on as opaque (10, 20, 30).
void VXCoreStackPaneTextures::colorChanging(const QColor& color) {
    if (!color.isValid()) return;
    mColor.changing(QColor(color.red(), color.green(), color.blue()));
}

// An invalid colour commits nothing but still finishes the session, so the dropper does not stay
// active after the pick is over.
void VXCoreStackPaneTextures::colorChanged(const QColor& color) {
    if (color.isValid()) mColor.commit(QColor(color.red(), color.green(), color.blue()));
    mDropper.finish();
}

// The base class's result is kept and returned at the end, so the helpers refresh even when it
// reports an error. The colorize rule comes last because it reads the check box, which has to show
// the bundle's value by then.
VXResult VXCoreStackPaneTextures::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mOverlay.refresh();
    mColor.refresh();
    applyColorizeRule();
    return result;
}

// Goes by the check box, not the bundle, so callers have to bring the box up to date first. The
// box itself stays enabled, or Colorize could not be switched on again.
void VXCoreStackPaneTextures::applyColorizeRule() {
    // Colorize off: its dropper, colour, hue and amount rest.
    const bool on = mForm->cbColorize->isChecked();
    mForm->colorizeWidget->setEnabled(on);
    mForm->hueColorSlider->setEnabled(on);
    mForm->amountColorSlider->setEnabled(on);
}

// Lets the colorize controls follow at once when the box changes, without waiting for a full
// updateFromBundle().
void VXCoreStackPaneTextures::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::didChangeItem(desc);
    if (desc && desc->widget == mForm->cbColorize) applyColorizeRule();
}

// Fit to Canvas is brought up to date along with the thumbnail, outside the full update of the
// pane.
void VXCoreStackPaneTextures::updateHeaderThumbnail() {
    VXCoreStackPane::updateHeaderThumbnail();
    mOverlay.refreshFitToCanvas();
}

#include "moc_vxcorestackpanetextures.cpp"
