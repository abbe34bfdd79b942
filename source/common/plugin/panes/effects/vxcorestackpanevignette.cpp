/*
 * Builds the vignette pane and keeps its controls in step with the bundle's vignette filter.
 * Sliders, type list and checkbox are bound through a JSON table handed to a shared set-up helper,
 * while the centre takes its own path: each move of the centering tool is written to the filter
 * inside one open edit, and the release commits it. Whether the highlights slider can be used
 * depends on type and brightness together, so a change of either, or a refresh from the bundle,
 * works it out again. The form must exist before the tool is attached and the signals are
 * connected.
 */
#include "vxcorestackpanevignette.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterLooks.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneoverlay.h"

// Each row ties a widget, by the object name it gets in setupUi, to a parameter of the
// VXCoreFilterVignette item, so a name changed there has to change here too. The style group has
// no key, since a style is not a single parameter. The centre has no row either: writeCenter
// stores it as VignetteCenter.
QByteArray VXCoreStackPaneVignette::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterVignette",
  "key": "VignetteBrightness", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "sizeSlider", "label": "sizeLabel", "stack_item": "VXCoreFilterVignette",
  "key": "VignetteMidpoint", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "featherSlider", "label": "featherLabel", "stack_item": "VXCoreFilterVignette",
  "key": "VignetteFeather", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "roundnessSlider", "label": "roundnessLabel", "stack_item": "VXCoreFilterVignette",
  "key": "VignetteRoundness", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterVignette",
  "key": "VignetteHighlights", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "typeComboBox", "label": "typeLabel", "stack_item": "VXCoreFilterVignette",
  "key": "VignetteBlendMode", "item_type": "combo"},
 {"widget": "cbFitToCanvas", "stack_item": "VXCoreFilterVignette", "key": "VignetteFitToCanvas",
  "item_type": "checkbox"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterVignette", "item_type": "groupButtons"}
])");
}

// Creates the widgets from top to bottom; the running row counter gives each one the next form
// row, so a new control is inserted simply by placing its block where it should appear.
void VXCoreStackPaneVignette::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneVignette"));
    pane->resize(262, 291);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_2);
    subtleButton = styleButton(styleGroupWidget, "subtleButton", QStringLiteral("Subtle"), false);
    strongButton = styleButton(styleGroupWidget, "strongButton", QStringLiteral("Strong"), false);
    bigSoftyButton = styleButton(styleGroupWidget, "bigSoftyButton", QStringLiteral("Big Softy"), false);
    edgesButton = styleButton(styleGroupWidget, "edgesButton", QStringLiteral("Edges"), false);
    vxeffectspane::setPresetIcons({{subtleButton, "Vignette/EnhanceSubtle.png"},
                                   {strongButton, "Vignette/EnhanceStrong.png"},
                                   {edgesButton, "Vignette/EnhanceEdges.png"}});
    // Has to follow setPresetIcons, because it copies the icon strongButton has just been given
    // there.
    bigSoftyButton->setIcon(strongButton->icon()); // shown as a strong one
    // The qualification is needed: inside Form the member moreButton hides the helper function of
    // the same name. The same goes for line below.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    line = vxpaneform::line(pane, "line");
    span(formLayout, row++, line);
    // Each pair holds the address of a Form member and its object name, so the loop both creates
    // the slider and stores it in the form. The order of the list is the order on screen.
    for (auto [slot, name] : {std::pair{&brightnessSlider, "brightnessSlider"},
                              {&sizeSlider, "sizeSlider"},
                              {&featherSlider, "featherSlider"},
                              {&roundnessSlider, "roundnessSlider"},
                              {&highlightsSlider, "highlightsSlider"}}) {
        *slot = slider<TessolHSliderEditWidget>(pane, name);
        span(formLayout, row++, *slot);
    }
    widget_2 = rowWidget(pane, "widget_2", &horizontalLayout_3, 2);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    typeLabel = new TessolLabel(widget_2);
    typeLabel->setObjectName(QStringLiteral("typeLabel"));
    typeLabel->setLayoutDirection(Qt::LeftToRight);
    typeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout_3->addWidget(typeLabel);
    typeComboBox = new TessolComboBox(widget_2);
    typeComboBox->setObjectName(QStringLiteral("typeComboBox"));
    typeComboBox->setComboStyle(0);
    // Four blank entries are made here because retranslateUi only sets the text of existing rows;
    // without them its setItemText calls would have nothing to change.
    for (int i = 0; i < 4; ++i)
        typeComboBox->addItem(QString());
    horizontalLayout_3->addWidget(typeComboBox);
    horizontalLayout_3->addStretch(1);
    span(formLayout, row++, widget_2);
    widget = rowWidget(pane, "widget", &horizontalLayout, 2);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    centerButton = new TessolCenteringToolButton(widget);
    centerButton->setObjectName(QStringLiteral("centerButton"));
    horizontalLayout->addWidget(centerButton);
    cbFitToCanvas = new TessolCheckBox(widget);
    cbFitToCanvas->setObjectName(QStringLiteral("cbFitToCanvas"));
    cbFitToCanvas->setMinimumHeight(22);
    horizontalLayout->addWidget(cbFitToCanvas);
    horizontalLayout->addStretch(1);
    span(formLayout, row++, widget);
    // Comes after the last widget is made, since it dereferences nearly all of them.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

// Sets texts on widgets that already exist and creates none, so it can run again after a language
// change. The names passed to label() match the "label" entries of the binding table.
void VXCoreStackPaneVignette::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneVignette", text); };
    pane->setWindowTitle(tr("Vignette"));
    subtleButton->setToolTip(tr("Subtle vignette"));
    strongButton->setToolTip(tr("Strong vignette"));
    bigSoftyButton->setToolTip(tr("Strong vignette"));
    edgesButton->setToolTip(tr("Vignette the edges"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel", tr("Makes your vignette lighter or darker"));
    label(sizeSlider, tr("Size"), "sizeLabel", tr("Makes your vignette bigger or smaller"));
    label(featherSlider, tr("Feather"), "featherLabel", tr("Set the hardness or feather"));
    label(roundnessSlider, tr("Roundness"), "roundnessLabel",
          tr("Adjust the shape of the vignette from round to rectangular"));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Lightens the highlights in the vignette region"));
    typeLabel->setText(tr("Type"));
    typeLabel->setToolTip(tr("Set the vignette style"));
    typeComboBox->setToolTip(tr("Set the vignette style"));
    // The combo's order is not the stored values': Normal 1, Subtle 3,
    // Soft 2, Priority 4.
    const char* types[] = {QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "Normal"),
                           QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "Subtle"),
                           QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "Soft"),
                           QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "Priority")};
    const char* values[] = {
        QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "1"), QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "3"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "2"), QT_TRANSLATE_NOOP("VXCoreStackPaneVignette", "4")};
    for (int i = 0; i < 4; ++i) {
        typeComboBox->setItemText(i, tr(types[i]));
        // Stores the filter's value for a row as a string property on the combo: MenuEntry1 is "3"
        // for Subtle and MenuEntry3 is "4", the value of kPriority. The values pass through tr()
        // like the names, so a translation has to leave the digits as they are.
        typeComboBox->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(), tr(values[i]));
    }
    centerButton->setToolTip(tr("Set the vignette center"));
    cbFitToCanvas->setText(tr("Fit to Canvas"));
    cbFitToCanvas->setToolTip(tr("Fit the border to canvas, not layer"));
}

// setupUi runs first because the centering session needs the real button. It also means that the
// index change caused by adding the first combo entry happens before onBlendModeChanged is
// connected.
VXCoreStackPaneVignette::VXCoreStackPaneVignette(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mCentering.attach(mForm->centerButton);
    // Made before set-up: a type change reaches the highlights rule before
    // the framework commits the combo.
    connect(mForm->brightnessSlider, &TessolHSliderEditWidgetBase::valueChanging, this,
            &VXCoreStackPaneVignette::onBrightnessChanged);
    // The same slot serves both signals, so the highlights slider is switched while the brightness
    // is still moving and again for the final value.
    connect(mForm->brightnessSlider, &TessolHSliderEditWidgetBase::valueChanged, this,
            &VXCoreStackPaneVignette::onBrightnessChanged);
    connect(mForm->typeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneVignette::onBlendModeChanged);
}

// Frees only the struct of pointers. The widgets themselves belong to their Qt parents and go with
// the pane.
VXCoreStackPaneVignette::~VXCoreStackPaneVignette() {
    delete mForm;
}

// Gives the bundle's first item, but only if it really is a vignette filter. With no bundle, an
// empty one or another kind of item the result is null, and the callers below test for that.
VXCoreStackItem* VXCoreStackPaneVignette::vignetteItem() const {
    VXCoreStackItem* item = bundle() ? bundle()->stackItemAtIndex(0) : nullptr;
    return item && item->classID() == QLatin1String("VXCoreFilterVignette") ? item : nullptr;
}

// Falls back to 1 (Normal) both without an item and without a stored value. As that is not
// kPriority, the highlights slider stays off in either case.
int VXCoreStackPaneVignette::blendMode() const {
    const VXCoreStackItem* item = vignetteItem();
    return item ? item->paramInt("VignetteBlendMode", 1) : 1;
}

// The two fallbacks differ on purpose of the rule in setHighlightsEnabled: an item without a
// stored value counts as darkening (-0.5), while no item at all gives 0, which is not below zero
// and keeps highlights off.
float VXCoreStackPaneVignette::brightness() const {
    const VXCoreStackItem* item = vignetteItem();
    return item ? item->paramFloat("VignetteBrightness", -0.5f) : 0.0f;
}

// Returns false, having written nothing, when there is no vignette item; the caller shows a live
// change only on true.
bool VXCoreStackPaneVignette::writeCenter(float x, float y) {
    VXCoreStackItem* item = vignetteItem();
    if (!item) return false;
    // The tool reports fractions of the photo; the filter places them in
    // its own frame (the canvas when it is fitted to one).
    VXPointF point = VXPointFMake(x, y);
    // If the item's filter is not available as a VXCoreFilterVignette, the point is stored just as
    // the tool reported it.
    if (auto* filter = item->filterAs<VXCoreFilterVignette>())
        point = filter->uncroppedCenterToCroppedCenter(point, filter->fitToCanvas());
    item->setParamFloats("VignetteCenter", {float(point.x()), float(point.y())});
    return true;
}

// The comparison is strict: type 4 with brightness -0.5 enables the slider, type 4 with 0 does
// not, and type 3 with -0.5 does not.
void VXCoreStackPaneVignette::setHighlightsEnabled(int mode, float brightness) {
    // Highlights lighten within a darkening vignette of the Priority type.
    mForm->highlightsSlider->setEnabled(mode == kPriority && brightness < 0.0f);
}

// Only the sign of the slider's whole number matters to the rule, so it needs no scaling to the
// stored float. The type is read from the bundle, as it is not what is changing here.
void VXCoreStackPaneVignette::onBrightnessChanged(int value) {
    setHighlightsEnabled(blendMode(), float(value));
}

// Uses the row from the signal and not blendMode(), because the bundle still holds the old type at
// this point. Row 3 stands for stored value 4; for another row, or -1 for no selection, 0 is
// enough, since the rule only asks whether the type is Priority.
void VXCoreStackPaneVignette::onBlendModeChanged(int index) {
    setHighlightsEnabled(index == 3 ? kPriority : 0, brightness());
}

// The base class handles the new state first; then the bundle's automatic fitting is turned off,
// so that it does not replace the choice. Later refreshes see autoFitToCanvas() as false.
void VXCoreStackPaneVignette::checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) {
    VXCoreStackPane::checkboxChanged(desc, checked);
    if (desc && desc->widget == mForm->cbFitToCanvas)
        if (auto* vignette = dynamic_cast<VXCoreStackBundleVignette*>(bundle()))
            vignette->setAutoFitToCanvas(false); // the user has chosen
}

// Signals are blocked so that showing the stored value is not taken for a click, which would end
// the automatic fitting through checkboxChanged.
void VXCoreStackPaneVignette::refreshFitToCanvas() {
    VXCoreStackItem* item = bundle() ? bundle()->stackItemAtIndex(0) : nullptr;
    if (!item) return;
    const QSignalBlocker blocker(mForm->cbFitToCanvas);
    mForm->cbFitToCanvas->setChecked(item->paramBool("VignetteFitToCanvas"));
}

// Runs for each move of the drag. The edit is opened before the centre is written, so that the
// change falls inside it, and live() follows only if something was written. The refresh then
// brings the controls in line.
void VXCoreStackPaneVignette::onCenteringPointChanging(float x, float y) {
    if (!bundle()) return;
    mCenterEdit.begin();
    if (writeCenter(x, y)) mCenterEdit.live();
    updateFromBundle();
}

// The coordinates are ignored. After a click without a drag the edit was never opened, so nothing
// is committed, yet the refresh and finish() still run and the tool's session is closed in both
// cases.
void VXCoreStackPaneVignette::onCenteringPointChanged(float, float) {
    // The last move placed the centre; a click without a drag set nothing.
    if (mCenterEdit.isOpen()) mCenterEdit.commit(tr("Center Changed"), QString(), false);
    updateFromBundle();
    mCentering.finish();
}

VXResult VXCoreStackPaneVignette::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

// The session ends before the new bundle is bound, so a drag that was not released is put back in
// the bundle it began on and not in the next one.
VXResult VXCoreStackPaneVignette::rebind(const VXCoreStackPaneBindInfo& info) {
    mCentering.end();
    return vxeffectspane::rebindEditing(this, &mCenterEdit, info);
}

// The base class loads the bound widgets first; the highlights rule is then applied from the
// stored type and brightness. The base result is returned unchanged and does not stop the later
// steps.
VXResult VXCoreStackPaneVignette::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    setHighlightsEnabled(blendMode(), brightness());
    // While the bundle fits itself, its fitting shows a moment later.
    const auto* vignette = dynamic_cast<const VXCoreStackBundleVignette*>(bundle());
    VXEffectsPaneOverlay::readFitLater(this, vignette && vignette->autoFitToCanvas(),
                                       [this] { refreshFitToCanvas(); });
    return result;
}

// The bundle may have fitted itself since the last refresh, so the checkbox is read again whenever
// the header picture is renewed.
void VXCoreStackPaneVignette::updateHeaderThumbnail() {
    VXCoreStackPane::updateHeaderThumbnail();
    refreshFitToCanvas();
}

#include "moc_vxcorestackpanevignette.cpp"
