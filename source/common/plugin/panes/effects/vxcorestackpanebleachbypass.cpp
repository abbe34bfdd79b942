/*
 * Builds the bleach-bypass pane and keeps the tint in step between the bundle's filter item and
 * two controls, a colour button and a hue slider. The plain sliders and the style group are
 * described in a JSON table that setup() hands to parseBindingJson(), while the tint is wired by
 * hand in the constructor. A tint step opens the edit, writes the parameter and then goes live or
 * commits. The bundle's item is the only store of the tint, so both controls read it back through
 * updateFromBundle() after a commit or a cancel.
 */
#include "vxcorestackpanebleachbypass.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>

#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

namespace {

// The rows of bindingTable() repeat this class name inside a raw string that can't refer to the
// constant, so a change has to be made in both places.
constexpr const char* kBleachClass = "VXCoreFilterBleachBypass";
constexpr const char* kTintKey = "BleachBypassTintColor";

// Converts the stored float triple for Qt. Finiteness is tested first because comparisons with NaN
// are false and a clamp would let it through; (1.2, 0.5, NaN) gives (1.0, 0.5, 0.0), and infinity
// becomes 0 rather than 1.
QColor colorOf(const VXVec3F& v) {
    auto c = [](float x) { return qreal(std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.0f); };
    return QColor::fromRgbF(c(v.x), c(v.y), c(v.z));
}

} // namespace

// The widget and label names are the same strings that setupUi() and retranslateUi() give to the
// controls, so a rename has to touch both. The tint colour and the hue have no row here: they
// share one parameter and go through mEdit instead.
QByteArray VXCoreStackPaneBleachBypass::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterBleachBypass",
  "key": "BleachBypassAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterBleachBypass",
  "key": "BleachBypassBrightness", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterBleachBypass",
  "key": "BleachBypassContrast", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "detailSlider", "label": "detailLabel", "stack_item": "VXCoreFilterBleachBypass",
  "key": "BleachBypassDetail", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterBleachBypass",
  "key": "BleachBypassSaturation", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[128,128,128],[220,60,40]]},
 {"widget": "tintAmountSlider", "label": "tintAmountLabel", "stack_item": "VXCoreFilterBleachBypass",
  "key": "BleachBypassTintAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterBleachBypass", "item_type": "groupButtons"}
])");
}

QColor VXCoreStackPaneBleachBypass::withHue(const QColor& color, int degrees) {
    return vxeffectspane::withHue(color, degrees);
}

void VXCoreStackPaneBleachBypass::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneBleachBypass"));
    pane->resize(212, 320);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout);
    normalButton = styleButton(styleGroupWidget, "normalButton", QStringLiteral("Normal"), true);
    lighterButton = styleButton(styleGroupWidget, "lighterButton", QStringLiteral("Lighter"), true);
    darkerButton = styleButton(styleGroupWidget, "darkerButton", QStringLiteral("Darker"), true);
    strongButton = styleButton(styleGroupWidget, "strongButton", QStringLiteral("Strong"), true);
    // The namespace is spelled out because the member moreButton hides the helper of the same name
    // inside this method; hueSlider below needs it for the same reason.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    line1 = line(pane, "line1");
    span(formLayout, row++, line1);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    brightnessSlider = slider<TessolGradientHSliderEditWidget>(pane, "brightnessSlider");
    span(formLayout, row++, brightnessSlider);
    contrastSlider = slider<TessolHSliderEditWidget>(pane, "contrastSlider");
    span(formLayout, row++, contrastSlider);
    detailSlider = slider<TessolHSliderEditWidget>(pane, "detailSlider");
    span(formLayout, row++, detailSlider);
    saturationSlider = slider<TessolGradientHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    line2 = line(pane, "line2");
    span(formLayout, row++, line2);
    tintWidget = rowWidget(pane, "tintWidget", &tintLayout, 4);
    tintLabel = new TessolLabel(tintWidget);
    tintLabel->setObjectName(QStringLiteral("tintLabel"));
    tintLayout->addWidget(tintLabel);
    tintColorButton = new TessolColorPickerButton(tintWidget);
    tintColorButton->setObjectName(QStringLiteral("tintColorButton"));
    tintColorButton->setFixedSize(36, 20);
    tintLayout->addWidget(tintColorButton);
    tintLayout->addStretch(1);
    span(formLayout, row++, tintWidget);
    hueSlider = vxpaneform::hueSlider<TessolGradientHSliderEditWidget>(pane, "hueSlider");
    span(formLayout, row++, hueSlider);
    tintAmountSlider = slider<TessolHSliderEditWidget>(pane, "tintAmountSlider");
    span(formLayout, row++, tintAmountSlider);
    // Texts come last since retranslateUi() dereferences the buttons, sliders and tint controls
    // created above.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneBleachBypass::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Form is no QObject and has no tr() of its own, so the translation context is named
    // explicitly.
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneBleachBypass", text);
    };
    pane->setWindowTitle(tr("Bleach Bypass"));
    normalButton->setToolTip(tr("The classic bleach bypass look"));
    lighterButton->setToolTip(tr("A lighter bleach bypass"));
    darkerButton->setToolTip(tr("A darker, moodier bleach bypass"));
    strongButton->setToolTip(tr("A strong, gritty bleach bypass"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    label(amountSlider, tr("Amount"), "amountLabel", tr("How strongly the look is applied"));
    label(brightnessSlider, tr("Brightness"), "brightnessLabel", tr("Lightens or darkens the photo"));
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Increases or decreases the contrast"));
    label(detailSlider, tr("Detail"), "detailLabel", tr("Brings out the fine detail"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adds or removes colour"));
    tintLabel->setText(tr("Tint"));
    tintLabel->setToolTip(tr("The colour the photo is tinted with"));
    tintColorButton->setToolTip(tr("Pick the tint colour"));
    tintColorButton->setDialogTitle(tr("Tint Color"));
    label(hueSlider, tr("Hue"), "hueLabel", tr("Turns the tint's hue"));
    label(tintAmountSlider, tr("Tint Amount"), "tintAmountLabel", tr("How strongly the photo is tinted"));
}

// setupUi() has to run before the connections, which need the widgets it creates.
VXCoreStackPaneBleachBypass::VXCoreStackPaneBleachBypass(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    connect(mForm->tintColorButton, &TessolColorPickerButton::colorChanging, this,
            &VXCoreStackPaneBleachBypass::tintChanging);
    connect(mForm->tintColorButton, &TessolColorPickerButton::colorChanged, this,
            &VXCoreStackPaneBleachBypass::tintChanged);
    connect(mForm->tintColorButton, &TessolColorPickerButton::colorPickerCanceled, this,
            &VXCoreStackPaneBleachBypass::tintCanceled);
    // The hue is applied to the tint as it stands in the bundle at that moment, so successive
    // slider steps build on the last written colour.
    connect(mForm->hueSlider, &TessolHSliderEditWidgetBase::valueChanging, this,
            [this](int v) { tintChanging(withHue(tint(), v)); });
    connect(mForm->hueSlider, &TessolHSliderEditWidgetBase::valueChanged, this,
            [this](int v) { tintChanged(withHue(tint(), v)); });
    // The hue label: the tint the look starts with.
    mEdit.bindResetLabel(
        mForm->hueSlider->label(), [this] { return bleachItem() != nullptr; },
        [this] {
            if (VXCoreStackItem* item = bleachItem()) item->resetParameter(kTintKey);
        },
        [] { return tr("Tint Color"); });
}

// Form holds plain pointers, so this frees only the struct; the widgets are destroyed by their Qt
// parents.
VXCoreStackPaneBleachBypass::~VXCoreStackPaneBleachBypass() {
    delete mForm;
}

// Looks the item up afresh on each call instead of caching it, so a changed bundle can't leave a
// stale pointer here. The result is null without a bundle, and callers have to allow for that.
VXCoreStackItem* VXCoreStackPaneBleachBypass::bleachItem() const {
    return bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kBleachClass)) : nullptr;
}

// White stands in when there is no item. It has no hue, so updateFromBundle() then leaves the hue
// slider where it is.
QColor VXCoreStackPaneBleachBypass::tint() const {
    VXCoreStackItem* item = bleachItem();
    return item ? colorOf(item->paramVXVec3F(kTintKey)) : QColor(Qt::white);
}

void VXCoreStackPaneBleachBypass::writeTint(const QColor& color) {
    VXCoreStackItem* item = bleachItem();
    // An invalid QColor reads as RGB 0, 0, 0 and would otherwise be stored as black.
    if (!item || !color.isValid()) return;
    // Alpha is dropped. A picked 255, 128, 0 is stored as about (1.0, 0.502, 0.0).
    item->setParamVXVec3F(kTintKey,
                          VXVec3F{float(color.redF()), float(color.greenF()), float(color.blueF())});
}

// Handles a step of a running picker session or hue drag. The edit is opened before the write so
// that a cancel can return to the tint from before; nothing is committed here, which is how many
// steps end up as one entry.
void VXCoreStackPaneBleachBypass::tintChanging(const QColor& color) {
    if (!bleachItem()) return;
    mEdit.begin();
    writeTint(color);
    mEdit.live();
    // Only the colour button follows live; the hue slider catches up with a picked colour when the
    // session ends and updateFromBundle() runs.
    mForm->tintColorButton->setColor(color);
}

void VXCoreStackPaneBleachBypass::tintChanged(const QColor& color) {
    if (!bleachItem()) return;
    // A final colour with no live one before it opens and ends in one step.
    mEdit.begin();
    writeTint(color);
    mEdit.commit(tr("Tint Color"), QString());
    // Brings the hue slider to a colour chosen in the picker, or the button to a hue chosen on the
    // slider.
    updateFromBundle();
}

void VXCoreStackPaneBleachBypass::tintCanceled() {
    mEdit.cancel();
    // Both controls may still show the abandoned colour, so they are read back from the bundle.
    updateFromBundle();
}

VXResult VXCoreStackPaneBleachBypass::setup(const VXCoreStackPaneBindInfo& info) {
    // A non-zero result is an error. Cancellation is passed on without being logged; other errors
    // are logged on the way out.
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // Without the filter item there is nothing to bind, but the refresh at the end still runs and
    // disables the tint controls.
    if (bleachItem()) {
        if (VXResult err = parseBindingJson(bundle(), bindingTable()))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        // Tab runs down the sliders, the hue among them.
        QList<QWidget*> order;
        // The casts give the two slider classes one common pointer type, which the braced list
        // needs.
        for (TessolHSliderEditWidgetBase* s :
             {static_cast<TessolHSliderEditWidgetBase*>(mForm->amountSlider),
              static_cast<TessolHSliderEditWidgetBase*>(mForm->brightnessSlider),
              static_cast<TessolHSliderEditWidgetBase*>(mForm->contrastSlider),
              static_cast<TessolHSliderEditWidgetBase*>(mForm->detailSlider),
              static_cast<TessolHSliderEditWidgetBase*>(mForm->saturationSlider),
              static_cast<TessolHSliderEditWidgetBase*>(mForm->hueSlider),
              static_cast<TessolHSliderEditWidgetBase*>(mForm->tintAmountSlider)})
            if (s->lineEdit()) order << s->lineEdit();
        setTabFocusList(order);
    }
    return updateFromBundle();
}

VXResult VXCoreStackPaneBleachBypass::rebind(const VXCoreStackPaneBindInfo& info) {
    // The open edit is given up while the old bundle is still bound; after the base call it would
    // meet the new one.
    mEdit.cancel();
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // A null bundle leaves the pane unbound, so there is no state to show and that counts as
    // success.
    return info.bundle ? updateFromBundle() : kVXNoErr;
}

VXResult VXCoreStackPaneBleachBypass::updateFromBundle() {
    // The base result is held back and returned at the end, so the tint controls are refreshed
    // even when the base reports an error.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    const QColor c = tint();
    mForm->tintColorButton->setColor(c);
    const int hue = c.toHsv().hsvHue();
    // hsvHue() is -1 for greys, white and black, and the slider then keeps its last position. Pure
    // blue gives 240. Signals are blocked because an ordinary value change would run tintChanged()
    // and record an edit.
    if (hue >= 0) mForm->hueSlider->setValueAndBlockSignals(hue);
    mForm->tintColorButton->setEnabled(bleachItem() != nullptr);
    mForm->hueSlider->setEnabled(bleachItem() != nullptr);
    return result;
}

#include "moc_vxcorestackpanebleachbypass.cpp"
