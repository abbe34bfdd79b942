/*
 * Lets the user pick a category and an entry for VXCoreFilterColorTable through two combos, beside
 * style buttons and two sliders. The constructor builds the widgets once through Form::setupUi and
 * gives the combos and the import button to mAssets; setup later ties widgets to bundle keys with
 * the JSON from bindingTable. A combo choice arrives in setParamString, which offers it to mAssets
 * before the base class, while other values take the base path. Refreshes go through
 * updateFromBundle, which brings both mAssets and the bound controls up to date.
 */
#include "vxcorestackpanecolortable.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"

namespace {

// The rows in bindingTable() spell this class name out again, since a raw string literal cannot
// refer to the constant. Change both together.
constexpr const char* kTableClass = "VXCoreFilterColorTable";

// The category and name keys here must equal the "key" values of the two combo rows in
// bindingTable(), or the asset code and the binding would work on different entries.
// QT_TRANSLATE_NOOP only marks the last text for extraction, so it stays untranslated until
// something looks it up in the VXCoreStackPane context.
const VXEffectsPaneAssets::Kind kColorTables = {
    kTableClass,
    "ColorTableCategory",
    "ColorTableName",
    "ColorTableUser",
    &VXCoreStackPane::loadLutCategoryCombo,
    &VXCoreStackPane::loadLutItemCombo,
    &VXCoreStackPane::reloadLutAssets,
    8,
    QT_TRANSLATE_NOOP("VXCoreStackPane", "LUT"),
};

// Gives both combos the same look. The object name passed in is the one the binding table lists
// under "widget", so renaming one means renaming the other.
TessolComboBox* lutAssetCombo(QWidget* parent, const char* name) {
    auto* combo = new TessolComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setComboStyle(0);
    combo->setMinimumHeight(22);
    combo->setIconSize(QSize(16, 16));
    combo->setAutoAdjustMinimumViewWidth(true);
    return combo;
}

} // namespace

// Each row pairs a widget name with a bundle key and a control type; the style group has no key
// because it stands for whole styles. The contrast gradient starts and ends at 128,128,128, so its
// track is one flat grey, while saturation runs from grey 90,90,90 to the blue 72,149,192.
QByteArray VXCoreStackPaneColorTable::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "categoryComboBox", "label": "categoryLabel", "stack_item": "VXCoreFilterColorTable",
  "key": "ColorTableCategory", "item_type": "combo", "item_value_type": "string"},
 {"widget": "tableComboBox", "label": "tableLabel", "stack_item": "VXCoreFilterColorTable",
  "key": "ColorTableName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterColorTable", "item_type": "groupButtons"},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterColorTable",
  "key": "ColorTableContrast", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[128,128,128],[128,128,128]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterColorTable",
  "key": "ColorTableSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]}
])");
}

// Fills the form from top to bottom with a running row number. The styles take row 0, line1 row 1,
// the import row 2, category 3, table 4, line2 5, contrast 6 and saturation 7. A new widget needs
// only its own row++ in the right place.
void VXCoreStackPaneColorTable::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    // A name that is already set is kept.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneColorTable"));
    pane->resize(316, 199);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    // The call also hands back the group's layout through its second argument, which the margins
    // on the next line need.
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    horizontalLayout->setContentsMargins(2, 2, 2, 2);
    bluesButton = styleButton(styleGroupWidget, "bluesButton", QStringLiteral("Blues"), true);
    aachenButton = styleButton(styleGroupWidget, "aachenButton", QStringLiteral("Aachen"), true);
    compariButton = styleButton(styleGroupWidget, "compariButton", QStringLiteral("Campari"), true);
    timelessButton = styleButton(styleGroupWidget, "timelessButton", QStringLiteral("Timeless"), true);
    branaghButton = styleButton(styleGroupWidget, "branaghButton", QStringLiteral("Branagh"), true);
    // Six buttons at 40 wide, counting the More button below, need 240, plus 4 for the side
    // margins: 244 of the pane's initial 316.
    for (TessolToolButtonItem* b : {bluesButton, aachenButton, compariButton, timelessButton, branaghButton})
        b->setMinimumSize(40, 40);
    // The qualifier is needed: inside Form the plain name finds the member pointer, which hides
    // the function of the same name.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setMinimumSize(40, 40);
    // Six buttons in the panel's width: a smaller text than the rows of five.
    fitStyleTexts(styleGroupWidget, 0.75);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    lutRow = rowWidget(pane, "lutRow", &lutLayout, 4);
    mLabel_2 = groupLabel(lutRow, "mLabel_2");
    lutLayout->addWidget(mLabel_2);
    // The stretch takes the spare width, which pushes the import button to the right end of the
    // row.
    lutLayout->addStretch(1);
    btnImport = new TessolButton(lutRow);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setMinimumSize(50, 20);
    btnImport->setCheckable(true);
    lutLayout->addWidget(btnImport);
    span(formLayout, row++, lutRow);
    categoryLabel = new TessolLabel(pane);
    categoryLabel->setObjectName(QStringLiteral("categoryLabel"));
    categoryComboBox = lutAssetCombo(pane, "categoryComboBox");
    // The label uses row without advancing it and the field then does row++, so the two share one
    // line of the form.
    formLayout->setWidget(row, QFormLayout::LabelRole, categoryLabel);
    formLayout->setWidget(row++, QFormLayout::FieldRole, categoryComboBox);
    tableLabel = new TessolLabel(pane);
    tableLabel->setObjectName(QStringLiteral("tableLabel"));
    tableComboBox = lutAssetCombo(pane, "tableComboBox");
    formLayout->setWidget(row, QFormLayout::LabelRole, tableLabel);
    formLayout->setWidget(row++, QFormLayout::FieldRole, tableComboBox);
    line2 = line(pane, "line2");
    span(formLayout, row++, line2);
    contrastSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "contrastSlider");
    span(formLayout, row++, contrastSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    // Comes after the last widget is made, because it dereferences every labelled one without a
    // null test.
    retranslateUi(pane);
    // Neither combo shows a choice until the assets and the bundle supply one.
    categoryComboBox->setCurrentIndex(-1);
    tableComboBox->setCurrentIndex(-1);
    styleGroupWidget->initialize();
}

// Sets texts only and creates nothing, so it can run again on a finished form. Form is a plain
// struct without a tr() of its own, hence the lambda with the pane's context.
void VXCoreStackPaneColorTable::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneColorTable", text); };
    pane->setWindowTitle(tr("LUTs"));
    bluesButton->setToolTip(tr("Blues Style"));
    aachenButton->setToolTip(tr("Aachen Style"));
    compariButton->setToolTip(tr("Campari Style"));
    timelessButton->setToolTip(tr("Timeless Style"));
    branaghButton->setToolTip(tr("Branagh Style"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    mLabel_2->setText(tr("LUT:"));
    btnImport->setText(tr("Import"));
    btnImport->setToolTip(tr("Open Extras Manager"));
    categoryLabel->setText(tr("Category"));
    categoryLabel->setToolTip(tr("Select the color LUT category"));
    categoryComboBox->setToolTip(tr("Select the color LUT category"));
    tableLabel->setText(tr("LUT"));
    tableLabel->setToolTip(tr("Select the color LUT"));
    tableComboBox->setToolTip(tr("Select the color LUT"));
    // The third argument is the name that the binding table gives under "label" for this slider.
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Adjust the overall contrast"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adjust the saturation"));
}

// mAssets receives the address of mEdit, which is already constructed because the class declares
// it first; keep that order. attach() has to follow setupUi(), which creates the widgets it is
// given.
VXCoreStackPaneColorTable::VXCoreStackPaneColorTable(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()), mAssets(this, &mEdit, kColorTables) {
    mForm->setupUi(this);
    mAssets.attach(mForm->categoryComboBox, mForm->tableComboBox, mForm->btnImport);
}

// Frees only the struct of pointers. The widgets are children of the pane and are destroyed later
// by the QWidget destructor.
VXCoreStackPaneColorTable::~VXCoreStackPaneColorTable() {
    delete mForm;
}

// Stops at the first step that returns a non-zero result. A cancellation is passed on silently,
// while other errors are logged on the way out.
VXResult VXCoreStackPaneColorTable::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    mAssets.setUp();
    // A new filter does something at once: the first factory asset.
    if (info.newlyAdded) mAssets.startWithFirstAsset();
    // Binding and refresh follow the starting asset, so the controls are first filled with it
    // already in place.
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// Passes on the same mEdit that mAssets works with, so both stay on one edit object.
VXResult VXCoreStackPaneColorTable::rebind(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The assets are refreshed on both sides of the base update, even when that update fails. The
// second call runs last, so whatever it sets on the combos stands. The caller gets the base
// result.
VXResult VXCoreStackPaneColorTable::updateFromBundle() {
    mAssets.refresh();
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mAssets.refresh();
    return result;
}

// A category choice ends here in every case. A table choice ends here only if nameChosen() returns
// true; otherwise it goes to the base class like any other parameter, as does a call with a null
// desc.
void VXCoreStackPaneColorTable::setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) {
    if (desc && desc->widget == mForm->categoryComboBox) {
        mAssets.categoryChosen(value);
        return;
    }
    if (desc && desc->widget == mForm->tableComboBox && mAssets.nameChosen(value)) return;
    VXCoreStackPane::setParamString(desc, value);
}

#include "moc_vxcorestackpanecolortable.cpp"
