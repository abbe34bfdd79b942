/*
 * The code builds and runs the pane that edits the borders filter of a stack bundle. The
 * constructor creates the widgets and attaches helpers for the asset lists, the colorize colour
 * and the dropper; setup then ties most widgets to filter parameters through a JSON table that
 * refers to them by object name. After that, updateFromBundle carries values from the bundle to
 * the widgets, while user changes arrive in checkboxChanged, setParamString, transform and the
 * dropper slots. Transforms, dropper previews and the asset helper share one edit object, mEdit.
 * Fit to canvas has a path of its own, because the bundle can settle that value by itself.
 */
#include "vxcorestackpaneborders.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxmodulectrlr.h"

namespace {

constexpr const char* kBordersClass = "VXCoreFilterBorders";
// Describes the border assets to the shared asset helper: the filter class, the parameter keys and
// the base-class methods that load or reload the lists. It has static storage, so it outlives
// every pane built with it. The last text is only marked for translation here, in the
// "VXCoreStackPane" context and not the one bordersTr uses.
const VXEffectsPaneAssets::Kind kBorders = {
    kBordersClass,
    "BordersCategory",
    "BordersName",
    "BordersUser",
    &VXCoreStackPane::loadBorderCategoryCombo,
    &VXCoreStackPane::loadBorderItemCombo,
    &VXCoreStackPane::reloadBorderAssets,
    6,
    QT_TRANSLATE_NOOP("VXCoreStackPane", "Border"),
};

// Looks texts up in this pane's own translation context. QCoreApplication::translate gives back
// the source text when no translation is found, so a missing entry still shows readable English.
QString bordersTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneBorders", text);
}

// Adds a label and combo pair to one form row and hands the label back through the out parameter,
// which must not be null. Both object names have to equal the "label" and "widget" entries in
// bindingTable. The label stays empty until retranslateUi sets its text.
TessolComboBox* bordersComboRow(QWidget* pane, QFormLayout* form, int row, const char* labelName,
                                const char* comboName, TessolLabel** label) {
    *label = new TessolLabel(pane);
    (*label)->setObjectName(QLatin1String(labelName));
    form->setWidget(row, QFormLayout::LabelRole, *label);
    auto* combo = new TessolComboBox(pane);
    combo->setObjectName(QLatin1String(comboName));
    combo->setComboStyle(0);
    combo->setMinimumHeight(22);
    combo->setIconSize(QSize(16, 16));
    form->setWidget(row, QFormLayout::FieldRole, combo);
    return combo;
}

TessolCheckBox* bordersCheckBox(QWidget* parent, const char* name) {
    auto* box = new TessolCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

// Each row links a widget, by object name, to a parameter key of the borders filter. Renaming a
// widget in setupUi therefore means changing its row here too. The colour button, hue fill slider,
// dropper, import button and transform buttons have no row, because the constructor wires them to
// helpers or lambdas instead.
QByteArray VXCoreStackPaneBorders::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "categoryComboBox", "label": "categoryLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersCategory", "item_type": "combo", "item_value_type": "string"},
 {"widget": "borderComboBox", "label": "borderLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "modeComboBox", "label": "modeLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersMode", "item_type": "combo"},
 {"widget": "opacitySlider", "label": "opacityLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersOpacity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "hueSlider", "label": "hueLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersHue", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "cbInvert", "stack_item": "VXCoreFilterBorders", "key": "BordersInvert", "item_type": "checkbox"},
 {"widget": "cbColorize", "stack_item": "VXCoreFilterBorders", "key": "BordersColorize", "item_type": "checkbox"},
 {"widget": "amountColorSlider", "label": "amountColorLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersColorizeAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "thicknessSlider", "label": "thicknessLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersThickness", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "fitImageSlider", "label": "fitImageLabel", "stack_item": "VXCoreFilterBorders",
  "key": "BordersFitImage", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbFitToCanvas", "stack_item": "VXCoreFilterBorders", "key": "BordersFitToCanvas",
  "item_type": "checkbox"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterBorders", "item_type": "groupButtons"}
])");
}

// Creates the widgets from top to bottom, with one running row counter so that a row can be
// inserted without renumbering those below it. Texts are left to retranslateUi, which is called
// near the end, when every widget it touches exists.
void VXCoreStackPaneBorders::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneBorders"));
    pane->resize(274, 605);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_2);
    horizontalLayout_2->setSpacing(2);
    horizontalLayout_2->setContentsMargins(2, 2, 2, 2);
    whiteButton = styleButton(styleGroupWidget, "whiteButton", QStringLiteral("White"), true);
    sloppyButton = styleButton(styleGroupWidget, "sloppyButton", QStringLiteral("Sloppy"), true);
    InstantButton = styleButton(styleGroupWidget, "InstantButton", QStringLiteral("Instant"), true);
    emulsionButton = styleButton(styleGroupWidget, "emulsionButton", QStringLiteral("Emulsion"), true);
    // The namespace must be spelled out: inside this method the plain name moreButton means the
    // Form member, which hides the helper function despite the using directive.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    fitStyleTexts(styleGroupWidget, 0.9);
    span(formLayout, row++, styleGroupWidget);
    span(formLayout, row++, line(pane, "line"));
    QHBoxLayout* h = nullptr;
    QWidget* borderRow = rowWidget(pane, "borderRow", &h, 4);
    mLabel_2 = groupLabel(borderRow, "mLabel_2");
    h->addWidget(mLabel_2);
    h->addStretch(1);
    btnImport = new TessolButton(borderRow);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setMinimumSize(50, 20);
    btnImport->setCheckable(true);
    h->addWidget(btnImport);
    span(formLayout, row++, borderRow);
    categoryComboBox =
        bordersComboRow(pane, formLayout, row++, "categoryLabel", "categoryComboBox", &categoryLabel);
    categoryComboBox->setAutoAdjustMinimumViewWidth(true);
    borderComboBox = bordersComboRow(pane, formLayout, row++, "borderLabel", "borderComboBox", &borderLabel);
    borderComboBox->setAutoAdjustMinimumViewWidth(true);
    span(formLayout, row++, line(pane, "line_2"));
    modeComboBox = bordersComboRow(pane, formLayout, row++, "modeLabel", "modeComboBox", &modeLabel);
    // The nine entries start without text; retranslateUi fills them in by index, so its list of
    // names must keep the same length and order. Each entry also gets a property holding its index
    // as text, for example MenuEntry3 = "3".
    for (int i = 0; i < 9; ++i) {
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
    cbInvert = bordersCheckBox(pane, "cbInvert");
    span(formLayout, row++, cbInvert);
    span(formLayout, row++, line(pane, "line_5"));
    cbColorize = bordersCheckBox(pane, "cbColorize");
    span(formLayout, row++, cbColorize);
    // The dropper, colour button, hue fill and amount sit in a widget of their own, since
    // disabling a parent widget in Qt disables its children as well. One setEnabled call thus
    // greys out the whole colorize group.
    colorizeWidget = new QWidget(pane);
    colorizeWidget->setObjectName(QStringLiteral("colorizeWidget"));
    auto* colorize = new QFormLayout(colorizeWidget);
    colorize->setSpacing(2);
    colorize->setContentsMargins(0, 0, 0, 0);
    colorDropper = new TessolDropperToolButton(colorizeWidget);
    colorDropper->setObjectName(QStringLiteral("colorDropper"));
    colorDropper->setCheckable(true);
    QHBoxLayout* c = nullptr;
    QWidget* colorRow = rowWidget(colorizeWidget, "colorRow", &c, 4);
    mLabel_3 = new TessolLabel(colorRow);
    mLabel_3->setObjectName(QStringLiteral("mLabel_3"));
    c->addWidget(mLabel_3);
    colorButton = new TessolColorPickerButton(colorRow);
    colorButton->setObjectName(QStringLiteral("colorButton"));
    colorButton->setFixedSize(33, 20);
    c->addWidget(colorButton);
    c->addStretch(1);
    colorize->addRow(colorDropper, colorRow);
    // Qualified for the same reason as the style menu button: the member hueSlider, the hue shift
    // slider created above, hides the helper of that name.
    hueColorSlider = vxpaneform::hueSlider<TessolGradientHSliderEditWidget>(colorizeWidget, "hueColorSlider");
    colorize->addRow(hueColorSlider);
    amountColorSlider = slider<TessolGradientHSliderEditWidget>(colorizeWidget, "amountColorSlider");
    colorize->addRow(amountColorSlider);
    span(formLayout, row++, colorizeWidget);
    span(formLayout, row++, line(pane, "line_4"));
    mLabel = groupLabel(pane, "mLabel");
    span(formLayout, row++, mLabel);
    thicknessSlider = slider<TessolHSliderEditWidget>(pane, "thicknessSlider");
    span(formLayout, row++, thicknessSlider);
    fitImageSlider = slider<TessolHSliderEditWidget>(pane, "fitImageSlider");
    span(formLayout, row++, fitImageSlider);
    QHBoxLayout* t = nullptr;
    QWidget* transformRow = rowWidget(pane, "transformButtons", &t, 2);
    rotateButton = new TessolButton(transformRow);
    rotateButton->setObjectName(QStringLiteral("rotateButton"));
    flipHorizontalButton = new TessolButton(transformRow);
    flipHorizontalButton->setObjectName(QStringLiteral("flipHorizontalButton"));
    flipVerticalButton = new TessolButton(transformRow);
    flipVerticalButton->setObjectName(QStringLiteral("flipVerticalButton"));
    for (TessolButton* b : {rotateButton, flipHorizontalButton, flipVerticalButton}) {
        b->setMinimumHeight(20);
        t->addWidget(b);
    }
    t->addStretch(1);
    span(formLayout, row++, transformRow);
    cbFitToCanvas = bordersCheckBox(pane, "cbFitToCanvas");
    span(formLayout, row++, cbFitToCanvas);
    retranslateUi(pane);
    // Neither asset combo shows a selection until the asset helper has filled it from a bundle.
    categoryComboBox->setCurrentIndex(-1);
    borderComboBox->setCurrentIndex(-1);
    styleGroupWidget->initialize();
}

// Sets every visible text, and also passes each slider's label name to the label helper. Those
// names, such as "opacityLabel", are the ones bindingTable refers to, so this has to run before
// setup parses the table; setupUi sees to that.
void VXCoreStackPaneBorders::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(bordersTr("Borders"));
    whiteButton->setToolTip(bordersTr("White Style"));
    sloppyButton->setToolTip(bordersTr("Sloppy Style"));
    InstantButton->setToolTip(bordersTr("Instant Style"));
    emulsionButton->setToolTip(bordersTr("Emulsion Style"));
    moreButton->setText(bordersTr("More"));
    moreButton->setToolTip(bordersTr("More Styles..."));
    mLabel_2->setText(bordersTr("Border:"));
    btnImport->setText(bordersTr("Import"));
    btnImport->setToolTip(bordersTr("Open Extras Manager"));
    categoryLabel->setText(bordersTr("Category"));
    categoryLabel->setToolTip(bordersTr("Select the border category"));
    categoryComboBox->setToolTip(bordersTr("Select the border category"));
    borderLabel->setText(bordersTr("Border"));
    borderLabel->setToolTip(bordersTr("Select the border"));
    borderComboBox->setToolTip(bordersTr("Select the border"));
    modeLabel->setText(bordersTr("Mode"));
    modeLabel->setToolTip(bordersTr("Set the border mode"));
    // The order is that of the combo's entries: index 0 is "Normal" and index 8 is "Color".
    // Reordering the names would put a wrong text on an existing mode value.
    const char* modes[] = {"Normal",     "Lighter", "Darker",     "Screen", "Multiply",
                           "Soft Light", "Overlay", "Hard Light", "Color"};
    for (int i = 0; i < 9; ++i)
        modeComboBox->setItemText(i, bordersTr(modes[i]));
    label(opacitySlider, bordersTr("Opacity"), "opacityLabel",
          bordersTr("Set the strength or opacity of the border, normally 100"));
    mLabel_4->setText(bordersTr("Tone & Color:"));
    label(brightnessSlider, bordersTr("Brightness"), "brightnessLabel",
          bordersTr("Adjust the brightness of the border"));
    label(saturationSlider, bordersTr("Saturation"), "saturationLabel",
          bordersTr("Adjust the saturation of the border"));
    label(hueSlider, bordersTr("Hue Shift"), "hueLabel", bordersTr("Adjust the hue shift of the border"));
    cbInvert->setText(bordersTr("Invert"));
    cbInvert->setToolTip(bordersTr("Invert the border color"));
    cbColorize->setText(bordersTr("Colorize"));
    cbColorize->setToolTip(bordersTr("Colorize the border"));
    colorDropper->setToolTip(bordersTr("Capture colorize color"));
    mLabel_3->setText(bordersTr("Color:"));
    colorButton->setToolTip(bordersTr("Adjust the colorize color selection"));
    colorButton->setDialogTitle(bordersTr("Colorize Color"));
    label(hueColorSlider, bordersTr("Hue Fill"), "hueColorLabel",
          bordersTr("Adjust the colorize hue fill of the border"));
    label(amountColorSlider, bordersTr("Amount"), "amountColorLabel",
          bordersTr("Adjust the colorize amount of the border"));
    mLabel->setText(bordersTr("Transform:"));
    label(thicknessSlider, bordersTr("Scale"), "thicknessLabel",
          bordersTr("Adjust the size of the border to make it thinner"));
    label(fitImageSlider, bordersTr("Fit Image"), "fitImageLabel",
          bordersTr("Adjust the size of the image under the border"));
    rotateButton->setText(bordersTr("Rotate"));
    rotateButton->setToolTip(bordersTr("Turn the border a quarter clockwise"));
    flipHorizontalButton->setText(bordersTr("Flip H"));
    flipHorizontalButton->setToolTip(bordersTr("Mirror the border left to right"));
    flipVerticalButton->setText(bordersTr("Flip V"));
    flipVerticalButton->setToolTip(bordersTr("Mirror the border top to bottom"));
    cbFitToCanvas->setText(bordersTr("Fit to Canvas"));
    cbFitToCanvas->setToolTip(bordersTr("Fit the border to canvas, not layer"));
}

// The asset helper receives the address of mEdit, so its changes go through the same edit object
// as the pane's own. The widgets must exist before the attach calls, which is why setupUi comes
// first. No bundle is needed yet; that part waits for setup.
VXCoreStackPaneBorders::VXCoreStackPaneBorders(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()), mAssets(this, &mEdit, kBorders) {
    mForm->setupUi(this);
    mAssets.attach(mForm->categoryComboBox, mForm->borderComboBox, mForm->btnImport);
    mColor.attach(mForm->colorButton, mForm->hueColorSlider);
    mDropper.attach(mForm->colorDropper);
    // Single shot, so one start gives at most one refresh of the fit checkbox. The timer is a
    // child of the pane and the pane is the connection's context, so no timeout can reach a
    // destroyed pane.
    mFitTimer = new QTimer(this);
    mFitTimer->setSingleShot(true);
    connect(mFitTimer, &QTimer::timeout, this, [this] { refreshFitToCanvas(); });
    connect(mForm->rotateButton, &QAbstractButton::clicked, this,
            [this] { transform("BordersRotation", "Rotate Border"); });
    connect(mForm->flipHorizontalButton, &QAbstractButton::clicked, this,
            [this] { transform("BordersFlipHorizontal", "Flip Border Horizontal"); });
    connect(mForm->flipVerticalButton, &QAbstractButton::clicked, this,
            [this] { transform("BordersFlipVertical", "Flip Border Vertical"); });
}

VXCoreStackPaneBorders::~VXCoreStackPaneBorders() {
    // A pane going while its dropper is armed ends the session it began.
    if (mDropper.isRunning()) mDropper.finish();
    // Form is just a holder of pointers. The widgets belong to their Qt parents and are destroyed
    // later by the base destructor, so they are not deleted here.
    delete mForm;
}

// Finds the filter afresh on each call instead of caching it, so the answer follows the current
// bundle. It is null when there is no bundle or the bundle has no borders filter, and callers must
// check for that.
VXCoreStackItem* VXCoreStackPaneBorders::borders() const {
    return bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kBordersClass)) : nullptr;
}

// The order matters: the base class setup comes first, then the asset lists, then the starting
// asset of a new filter, then the bindings. The closing updateFromBundle can then show that asset
// at once. Each failure stops the sequence; a cancellation is returned without being logged, as it
// is not an error worth reporting.
VXResult VXCoreStackPaneBorders::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    mAssets.setUp();
    // A new filter does something at once: the first factory asset.
    if (info.newlyAdded) mAssets.startWithFirstAsset();
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

VXResult VXCoreStackPaneBorders::rebind(const VXCoreStackPaneBindInfo& info) {
    // A dropper session started for the previous binding must not deliver its colour into the next
    // one, so it ends before the edit object is rebound.
    mDropper.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// Brings the widgets in line with the bundle. The asset lists are refreshed both before and after
// the base class update, so they are current when it runs and again once it has finished. Its
// result is kept and returned at the end, so the colour, the colorize group and the fit checkbox
// are refreshed even when it reports an error.
VXResult VXCoreStackPaneBorders::updateFromBundle() {
    mAssets.refresh();
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mAssets.refresh();
    mColor.refresh();
    VXCoreStackItem* item = borders();
    // Without a borders filter the group is disabled too, because the null check comes before the
    // parameter is read.
    mForm->colorizeWidget->setEnabled(item && item->paramBool("BordersColorize"));
    // While the bundle fits itself, its fitting shows a moment later.
    const auto* fitting = dynamic_cast<const VXCoreStackBundleBorders*>(bundle());
    // Starting a running timer restarts it, so a burst of updates leads to one refresh after the
    // last of them. With automatic fitting on, the wait is 500 ms; otherwise a delay of 0 runs the
    // refresh on the next pass of the event loop, not inside this call.
    mFitTimer->start(fitting && fitting->autoFitToCanvas() ? 500 : 0);
    return result;
}

void VXCoreStackPaneBorders::refreshFitToCanvas() {
    VXCoreStackItem* item = borders();
    if (!item || !mForm->cbFitToCanvas) return;
    // Setting the checkbox from code must not pass for a user's click: checkboxChanged would take
    // it as a choice and turn automatic fitting off.
    const QSignalBlocker blocker(mForm->cbFitToCanvas);
    mForm->cbFitToCanvas->setChecked(item->paramBool("BordersFitToCanvas", true));
}

// The base class handles the change first, for every checkbox. Only the fit checkbox goes on to
// switch off the bundle's automatic fitting, after which updateFromBundle no longer waits the 500
// ms.
void VXCoreStackPaneBorders::checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) {
    VXCoreStackPane::checkboxChanged(desc, checked);
    if (!desc || desc->widget != mForm->cbFitToCanvas) return;
    // The cast gives null for a missing bundle or one of another type, and then there is no
    // automatic fitting to stop.
    if (auto* fitting = dynamic_cast<VXCoreStackBundleBorders*>(bundle()))
        fitting->setAutoFitToCanvas(false); // the user has chosen
}

// A thumbnail update is a further occasion to reread the fit value, in addition to the timer, so
// the checkbox catches up if the bundle has changed it meanwhile.
void VXCoreStackPaneBorders::updateHeaderThumbnail() {
    VXCoreStackPane::updateHeaderThumbnail();
    refreshFitToCanvas();
}

// Follows the checkbox itself, so the colorize group reacts at once to a click; updateFromBundle
// sets the same state from the stored parameter.
void VXCoreStackPaneBorders::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    if (desc && desc->widget == mForm->cbColorize)
        mForm->colorizeWidget->setEnabled(mForm->cbColorize->isChecked());
}

// Category choices go to the asset helper and never reach the base class. A border name does so
// only if the helper returns false, meaning it has not dealt with the value. Other string
// parameters take the normal base path.
void VXCoreStackPaneBorders::setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) {
    if (desc && desc->widget == mForm->categoryComboBox) {
        mAssets.categoryChosen(value);
        return;
    }
    if (desc && desc->widget == mForm->borderComboBox && mAssets.nameChosen(value)) return;
    VXCoreStackPane::setParamString(desc, value);
}

// Applies one button press as one named edit: begin, write the parameter, commit, then refresh the
// pane. The name is passed untranslated and is translated at the commit. Without a borders filter
// nothing is opened, so no empty edit is left behind.
void VXCoreStackPaneBorders::transform(const char* key, const char* name) {
    VXCoreStackItem* item = borders();
    if (!item) return;
    mEdit.begin();
    // Rotation counts quarter turns, and the mask wraps it to 0 to 3: from 2 the next value is 3,
    // and from 3 it is (3 + 1) & 3 = 0. The two flips are plain booleans, so a second press undoes
    // the first.
    if (qstrcmp(key, "BordersRotation") == 0)
        item->setParamInt(key, (VXCoreFilterBordersQuarterTurns(item->paramInt(key)) + 1) & 3);
    else
        item->setParamBool(key, !item->paramBool(key));
    mEdit.commit(bordersTr(name), QString());
    updateFromBundle();
}

// Previews a colour while the dropper is still picking. The value is written and shown live but
// not committed; that is left to dropperChangedSlot. The final refresh brings the colour button
// and hue fill slider to the previewed colour.
void VXCoreStackPaneBorders::dropperChanging(const QColor& color) {
    if (!borders()) return;
    mEdit.begin();
    mColor.write(color);
    mEdit.live();
    mColor.refresh();
}

// Takes the final colour. The commit comes before the session is finished, because finishing leads
// to the session's end handling, which is meant for picks that gave no final colour.
void VXCoreStackPaneBorders::dropperChangedSlot(const QColor& color) {
    if (!borders()) return;
    mColor.commit(color);
    // The colour is taken: the session ends (and unchecks the dropper).
    mDropper.finish();
}

void VXCoreStackPaneBorders::oneShotToolSessionComplete() {
    // A session ended without a final colour leaves nothing half done.
    mDropper.end();
}

#include "moc_vxcorestackpaneborders.cpp"
