/*
 * Builds the rows above the colour ranges and keeps three things in step: the automatic colour
 * toggle, the white-balance list, and the temperature and tint in the bundle. User input arrives
 * by the toggle's click, by the item hooks the base pane calls, or by the dropper's slots. Each
 * path writes to the bundle and then, as a rule, calls updateFromBundle so that the widgets show
 * what the bundle holds. mSaved ties the paths together: while it is set, the manual preset,
 * temperature and tint wait to be given back. The dropper keeps its own edit, mGrayEdit, open from
 * the first usable colour to the final one.
 */
#include "vxcorestackpanecolorenhancer.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"

namespace {

// These two keys also stand in bindingTable for the sliders, so a picked grey, the restored manual
// values and the sliders all work on the same parameters. Change a key in both places.
constexpr const char* kTempKey = "ColorEnhancerTemp";
constexpr const char* kTintKey = "ColorEnhancerTint";

// The context has to equal the one in the QT_TRANSLATE_NOOP marks below, or the preset names would
// not be found in the translation.
QString enhancerTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneColorEnhancer", text);
}

// The white-balance presets in the list's order (the bundle's numbers).
constexpr const char* kWhiteBalanceTexts[] = {
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "As Shot"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Auto"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Daylight"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Cloudy"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Shade"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Tungsten"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Fluorescent"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Flash"),
    QT_TRANSLATE_NOOP("VXCoreStackPaneColorEnhancer", "Custom")};

} // namespace

// The widget names match the object names given in setupUi, so rename both together. The
// white-balance list has no key because its value is not a plain parameter: setParamInt hands it
// to the bundle. The range, hue, sat and brightness sliders are not created in setupUi here; they
// belong to the colour range rows beneath.
QByteArray VXCoreStackPaneColorEnhancer::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "temperatureSlider", "label": "temperatureLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerTemp", "item_type": "sliderSteppedFloat", "range": "minus400ToPlus400",
  "gradient_colors": [[43,43,129],[129,128,43]]},
 {"widget": "tintSlider", "label": "tintLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerTint", "item_type": "sliderSteppedFloat", "range": "minus400ToPlus400",
  "gradient_colors": [[45,130,42],[130,43,129]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerSaturation", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerVibrance", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[90,90,90],[191,119,50]]},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerHilites", "item_type": "sliderSteppedFloat", "range": "0To100",
  "gradient_colors": [[175,173,123],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerShadows", "item_type": "sliderSteppedFloat", "range": "0To100",
  "gradient_colors": [[72,79,108],[106,106,106]]},
 {"widget": "cbReduceVibranceOnSkin", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerProtectSkin", "item_type": "checkbox"},
 {"widget": "whiteBalanceComboBox", "stack_item": "VXCoreFilterColorEnhancer", "item_type": "combo"},
 {"widget": "rangeSlider", "label": "rangeLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerRange", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "hueSlider", "label": "hueLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerHue", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "satSlider", "label": "satLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerSat", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterColorEnhancer", "item_type": "groupButtons"}
])");
}

// Works on a layout that already holds the base pane's rows. The widgets are children of the pane
// or of a row widget, so Qt deletes them and Form only points at them.
void VXCoreStackPaneColorEnhancer::Form::setupUi(VXCoreStackPaneColorAdjustment* pane, QFormLayout* layout) {
    using namespace vxpaneform;
    pane->setObjectName(QStringLiteral("VXCoreStackPaneColorEnhancer"));
    pane->resize(266, 629);
    layout->setObjectName(QStringLiteral("formLayout"));
    int row = 0;
    // Inserting at a rising index from 0 keeps the order of the calls and pushes the existing rows
    // down. The 15 calls below fill rows 0 to 14, so what was row 0 of the base form ends up as
    // row 15.
    auto add = [&](QWidget* w) { layout->insertRow(row++, w); };

    QHBoxLayout* styles = nullptr;
    styleGroupWidget = styleGroup(pane, &styles);
    styles->setObjectName(QStringLiteral("horizontalLayout_4"));
    styles->setSpacing(2);
    styles->setContentsMargins(2, 2, 2, 2);
    autoButton = styleButton(styleGroupWidget, "autoButton", QStringLiteral("Auto"), false);
    fallButton = styleButton(styleGroupWidget, "fallButton", QStringLiteral("Fall"), false);
    skyButton = styleButton(styleGroupWidget, "skyButton", QStringLiteral("Sky"), false);
    desertButton = styleButton(styleGroupWidget, "desertButton", QStringLiteral("Desert"), false);
    foliageButton = styleButton(styleGroupWidget, "foliageButton", QStringLiteral("Foliage"), false);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxpaneform::setPanePicture(moreButton, "MoreRound.png");
    moreButton->setText(QStringLiteral("More"));
    for (TessolToolButtonItem* b :
         {autoButton, fallButton, skyButton, desertButton, foliageButton, moreButton})
        b->setMinimumSize(40, 40);
    fitStyleTexts(styleGroupWidget, 0.9);
    add(styleGroupWidget);
    add(line(pane, "line_3"));

    QHBoxLayout* colour = nullptr;
    widget = rowWidget(pane, "widget", &colour, 0);
    grayDropperButton = new TessolDropperToolButton(widget);
    grayDropperButton->setObjectName(QStringLiteral("grayDropperButton"));
    grayDropperButton->setCheckable(true);
    colour->addWidget(grayDropperButton);
    mLabel_2 = groupLabel(widget, "mLabel_2");
    colour->addWidget(mLabel_2);
    colour->addStretch(1);
    btnAutoColor = new TessolButton(widget);
    btnAutoColor->setObjectName(QStringLiteral("btnAutoColor"));
    btnAutoColor->setMinimumSize(50, 20);
    colour->addWidget(btnAutoColor);
    add(widget);

    QHBoxLayout* balance = nullptr;
    widget_2 = rowWidget(pane, "widget_2", &balance, 2);
    whiteBalanceComboBox = new TessolComboBox(widget_2);
    whiteBalanceComboBox->setObjectName(QStringLiteral("whiteBalanceComboBox"));
    whiteBalanceComboBox->setComboStyle(0);
    whiteBalanceComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Only empty entries are made here, one for each text; retranslateUi fills them in. An entry's
    // index is the bundle's preset number, so adding, sorting or leaving out an entry would select
    // the wrong preset.
    for (size_t i = 0; i < std::size(kWhiteBalanceTexts); ++i)
        whiteBalanceComboBox->addItem(QString());
    balance->addWidget(whiteBalanceComboBox);
    balance->addStretch(1);
    add(widget_2);

    temperatureSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "temperatureSlider");
    add(temperatureSlider);
    tintSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "tintSlider");
    add(tintSlider);
    saturationSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "saturationSlider");
    add(saturationSlider);
    vibranceSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "vibranceSlider");
    add(vibranceSlider);
    cbReduceVibranceOnSkin = new TessolCheckBox(pane);
    cbReduceVibranceOnSkin->setObjectName(QStringLiteral("cbReduceVibranceOnSkin"));
    cbReduceVibranceOnSkin->setMinimumHeight(22);
    add(cbReduceVibranceOnSkin);
    add(line(pane, "line"));
    mLabel = groupLabel(pane, "mLabel");
    add(mLabel);
    highlightsSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "highlightsSlider");
    add(highlightsSlider);
    shadowsSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "shadowsSlider");
    add(shadowsSlider);
    add(line(pane, "line_2"));
    colorRangeLabel = groupLabel(pane, "colorRangeLabel");
    add(colorRangeLabel);
    // Has to follow the creation of the widgets, since it uses their pointers without testing
    // them.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneColorEnhancer::Form::retranslateUi(VXCoreStackPaneColorAdjustment* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(enhancerTr("Color Enhancer"));
    autoButton->setToolTip(enhancerTr("Auto Style"));
    fallButton->setToolTip(enhancerTr("Fall Style"));
    skyButton->setToolTip(enhancerTr("Sky Style"));
    desertButton->setToolTip(enhancerTr("Desert Style"));
    foliageButton->setToolTip(enhancerTr("Foliage Style"));
    moreButton->setToolTip(enhancerTr("More Styles..."));
    grayDropperButton->setToolTip(enhancerTr("Click on an area that should be gray to remove a color cast"));
    mLabel_2->setText(enhancerTr("Color: "));
    btnAutoColor->setText(enhancerTr("Auto"));
    whiteBalanceComboBox->setToolTip(enhancerTr("Select a white balance preset to reduce a color cast"));
    // Texts are replaced in place instead of refilling the list, so the current index survives a
    // change of language. The double bound keeps the index inside both the list and the text
    // table.
    for (int i = 0; i < whiteBalanceComboBox->count() && size_t(i) < std::size(kWhiteBalanceTexts); ++i)
        whiteBalanceComboBox->setItemText(i, enhancerTr(kWhiteBalanceTexts[i]));
    label(temperatureSlider, enhancerTr("Temperature"), "temperatureLabel",
          enhancerTr("Adjust the warmth or coolness"));
    label(tintSlider, enhancerTr("Tint"), "tintLabel", enhancerTr("Adjust the green to magenta tint"));
    label(saturationSlider, enhancerTr("Saturation"), "saturationLabel", enhancerTr("Adjust the saturation"));
    label(vibranceSlider, enhancerTr("Vibrance"), "vibranceLabel",
          enhancerTr("Adjust the vibrance of the selected color"));
    cbReduceVibranceOnSkin->setText(enhancerTr("Reduce Vibrance on Skin"));
    cbReduceVibranceOnSkin->setToolTip(enhancerTr("Reduce the effect of vibrance on the skin"));
    mLabel->setText(enhancerTr("Purity:"));
    label(highlightsSlider, enhancerTr("Highlights"), "highlightsLabel",
          enhancerTr("Reduce the color in the highlights"));
    label(shadowsSlider, enhancerTr("Shadows"), "shadowsLabel",
          enhancerTr("Reduce the color in the shadows"));
    colorRangeLabel->setText(enhancerTr("Color Range:"));
}

// The base constructor has run before the body, so mForm and its layout exist when the extra rows
// go in. The toggle must be checkable because onAutoButtonClicked reads its new state from
// isChecked.
VXCoreStackPaneColorEnhancer::VXCoreStackPaneColorEnhancer(QWidget* parent)
    : VXCoreStackPaneColorAdjustment(parent, false), mEnhancerForm(new Form()) {
    mEnhancerForm->setupUi(this, mForm->formLayout);
    mEnhancerForm->btnAutoColor->setCheckable(true);
    connect(mEnhancerForm->btnAutoColor, &QAbstractButton::clicked, this,
            &VXCoreStackPaneColorEnhancer::onAutoButtonClicked);
    mGraySession.attach(mEnhancerForm->grayDropperButton);
}

VXCoreStackPaneColorEnhancer::~VXCoreStackPaneColorEnhancer() {
    // A grey pick still open when the pane goes is dropped, never pushed.
    mGrayEdit.cancel();
    // The session is ended while the form still exists. The delete then frees just the struct of
    // pointers, not the widgets.
    mGraySession.end();
    delete mEnhancerForm;
}

// Gives null when no bundle is bound or when it is of another type, so callers test the result
// before using it.
VXCoreStackBundleColor* VXCoreStackPaneColorEnhancer::colorBundle() const {
    return dynamic_cast<VXCoreStackBundleColor*>(bundle());
}

// Callers compare this pointer with the item they were handed. The lookup may give null, so they
// also test their own item first; otherwise a null item would pass for the white-balance list.
VXCoreStackPaneItemDesc* VXCoreStackPaneColorEnhancer::whiteBalanceDesc() const {
    return itemDescForWidget(mEnhancerForm->whiteBalanceComboBox);
}

VXResult VXCoreStackPaneColorEnhancer::setup(const VXCoreStackPaneBindInfo& info) {
    // Tested before the base pane binds anything, so a bundle of the wrong type leaves the pane as
    // it was. The cast also gives null for a null bundle, which is refused in the same way.
    if (!dynamic_cast<VXCoreStackBundleColor*>(info.bundle)) return VX_LOG_EVENT(kVXErrNotFound);
    if (VXResult err = VXCoreStackPaneColorAdjustment::setup(info)) return err;
    // The list names itself "WB" in the history ("WB Daylight").
    if (VXCoreStackPaneItemDesc* desc = whiteBalanceDesc()) desc->labelTextOverride = enhancerTr("WB");
    return updateFromBundle();
}

VXResult VXCoreStackPaneColorEnhancer::rebind(const VXCoreStackPaneBindInfo& info) {
    // A null bundle is no error here: the call returns at once and the present binding stays.
    if (!info.bundle) return kVXNoErr;
    // Ends the pick before the bundle changes, so that a grey begun on the old bundle is not
    // carried on into the new one.
    mGraySession.end();
    if (VXResult err = VXCoreStackPaneColorAdjustment::rebind(info)) return err;
    // The toggle's state goes to the new bundle, without an entry.
    if (VXCoreStackBundleColor* b = colorBundle()) {
        applyAutoState(b);
        updateFromBundle();
    }
    return kVXNoErr;
}

// Copies from the bundle to the widgets. The base pane's result is returned at the end, but an
// error from it does not stop the rows here from being refreshed.
VXResult VXCoreStackPaneColorEnhancer::updateFromBundle() {
    const VXResult result = VXCoreStackPaneColorAdjustment::updateFromBundle();
    if (!mEnhancerForm) return result;
    VXCoreStackBundleColor* b = colorBundle();
    const bool automatic = b && b->autoAdjust();
    {
        // The blockers keep these settings from being taken for the user's choices, which would
        // write back to the bundle that is just being read.
        const QSignalBlocker combo(mEnhancerForm->whiteBalanceComboBox);
        const QSignalBlocker toggle(mEnhancerForm->btnAutoColor);
        const int preset = b ? b->whiteBalance() : 0;
        mEnhancerForm->whiteBalanceComboBox->setCurrentIndex(preset);
        // Remembers the last preset other than "Auto". With "Daylight" (2) shown, highlighting
        // "Auto" (1) in the open list puts 1 into the bundle, and applyAutoState can still keep 2
        // as the manual preset.
        if (preset != kVXWBAuto) mShownWhiteBalance = preset;
        mEnhancerForm->btnAutoColor->setChecked(automatic);
        mEnhancerForm->btnAutoColor->setText(automatic ? enhancerTr("Auto On") : enhancerTr("Auto Off"));
    }
    {
        const QSignalBlocker check(mEnhancerForm->cbReduceVibranceOnSkin);
        VXCoreStackItem* item = b ? b->colorStackItem() : nullptr;
        // Without a colour item the box is cleared, so it does not go on showing the state of an
        // earlier bundle.
        mEnhancerForm->cbReduceVibranceOnSkin->setChecked(item &&
                                                          item->paramBool("ColorEnhancerProtectSkin"));
    }
    mEnhancerForm->grayDropperButton->setEnabled(b != nullptr);
    return result;
}

// Takes the wanted state from the button, so callers set or read the toggle first. It opens no
// edit of its own: whether the change becomes a history entry is up to the caller.
void VXCoreStackPaneColorEnhancer::applyAutoState(VXCoreStackBundleColor* b) {
    VXCoreStackItem* item = b ? b->colorStackItem() : nullptr;
    if (!item) return;
    if (mEnhancerForm->btnAutoColor->isChecked()) {
        // Values are kept only on the first switch to on. Say "Daylight" (2), temperature 40 and
        // tint -10 are kept: a second call with the toggle still on finds mSaved set and leaves
        // them alone, where it would otherwise store automatic colour's values as the manual ones.
        if (!mSaved) {
            // A highlighted "Auto" is in the bundle already: keep the preset
            // shown before the list opened.
            mSavedWhiteBalance = b->whiteBalance() == kVXWBAuto ? mShownWhiteBalance : b->whiteBalance();
            mSavedTemperature = item->paramFloat(kTempKey);
            mSavedTint = item->paramFloat(kTintKey);
            mSaved = true;
        }
        b->setAutoAdjust(true, true);
    } else {
        // Reads and clears the flag in one step, so kept values are given back once. A later call
        // with the toggle off changes no temperature or tint here.
        if (std::exchange(mSaved, false)) {
            b->setAutoAdjust(false, true);
            // The preset goes first and the two values after it, so the kept tint and temperature
            // are what stands at the end, whatever the preset itself sets. With the values above,
            // 2 is written, then -10, then 40.
            b->setWhiteBalance(mSavedWhiteBalance);
            item->setParamFloat(kTintKey, mSavedTint);
            item->setParamFloat(kTempKey, mSavedTemperature);
        }
        b->setAutoAdjust(false, true);
    }
    // The text follows the bundle's state and not the button's, so it shows what really took
    // effect.
    mEnhancerForm->btnAutoColor->setText(b->autoAdjust() ? enhancerTr("Auto On") : enhancerTr("Auto Off"));
}

void VXCoreStackPaneColorEnhancer::onAutoButtonClicked() {
    VXCoreStackBundleColor* b = colorBundle();
    if (!b) return;
    // Qt has already flipped a checkable button when it emits clicked, so this is the new state.
    const bool on = mEnhancerForm->btnAutoColor->isChecked();
    VXEffectsPaneEdit edit(this);
    // Opened before the bundle is touched, so that the toggle, the preset, the temperature and the
    // tint make up one history entry.
    edit.begin();
    applyAutoState(b);
    edit.commit(enhancerTr("Color"), on ? enhancerTr("Auto On") : enhancerTr("Auto Off"));
    updateFromBundle();
}

// Handles the white-balance list apart from the other integer items, as it has no key a value
// could be stored under.
void VXCoreStackPaneColorEnhancer::setParamInt(VXCoreStackPaneItemDesc* desc, int value) {
    if (desc && desc == whiteBalanceDesc()) {
        if (VXCoreStackBundleColor* b = colorBundle()) b->setWhiteBalance(value);
        return;
    }
    VXCoreStackPaneColorAdjustment::setParamInt(desc, value);
}

void VXCoreStackPaneColorEnhancer::updateBlendingWidget(VXCoreStackPaneItemDesc* desc) {
    if (desc && desc == whiteBalanceDesc()) {
        // "Auto" is automatic colour, in the same entry.
        if (mEnhancerForm->whiteBalanceComboBox->currentIndex() == kVXWBAuto) {
            const QSignalBlocker blocker(mEnhancerForm->btnAutoColor);
            mEnhancerForm->btnAutoColor->setChecked(true);
            applyAutoState(colorBundle());
        } else if (mSaved) {
            // Another preset replaces what automatic colour kept.
            mSaved = false;
            if (VXCoreStackBundleColor* b = colorBundle()) {
                // Read before automatic colour is switched off and written again afterwards, so
                // the chosen preset has the last word over temperature and tint. If "Cloudy" (3)
                // replaces "Auto", 3 is set once more after automatic colour has ended.
                const int preset = b->whiteBalance();
                b->setAutoAdjust(false, true);
                b->setWhiteBalance(preset);
            }
        }
        // The white-balance list is finished here in every case; the base pane's handling is for
        // the other items.
        return;
    }
    VXCoreStackPaneColorAdjustment::updateBlendingWidget(desc);
}

// Compares the current values with the snapshots that automatic colour and the preset left. A
// change that touches neither temperature nor tint, such as saturation, still matches them and so
// ends nothing. A missing snapshot means there is nothing to compare with, and that rule is
// skipped.
void VXCoreStackPaneColorEnhancer::leaveAutomatic() {
    VXCoreStackBundleColor* b = colorBundle();
    VXCoreStackItem* item = b ? b->colorStackItem() : nullptr;
    if (!item) return;
    if (b->autoAdjust() && b->autoSnapshot() && !b->keepsWhiteBalanceOf(b->autoSnapshot())) {
        // The user's values now: nothing kept comes back.
        mSaved = false;
        // Taken before automatic colour ends, so the test below sees the preset that was in force
        // together with it. "Auto" may not stay selected once automatic colour is off, so it
        // becomes "Custom"; another preset is left for the next rule to judge.
        const int preset = b->whiteBalance();
        b->setAutoAdjust(false, false);
        if (preset == kVXWBAuto) b->setWhiteBalance(kVXWBCustom);
    }
    if (b->whiteBalanceSnapshot() && !b->keepsWhiteBalanceOf(b->whiteBalanceSnapshot()))
        b->setWhiteBalance(kVXWBCustom);
}

void VXCoreStackPaneColorEnhancer::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPaneColorAdjustment::didChangeItem(desc);
    // The white-balance list is left out because updateBlendingWidget applies its rules. The
    // refresh afterwards runs for each item, since the rules may have changed the toggle or the
    // preset.
    if (desc && desc != whiteBalanceDesc()) leaveAutomatic();
    updateFromBundle();
}

// Values changed by a drag are held to the same rules as those changed through an item.
void VXCoreStackPaneColorEnhancer::dragCommitted() {
    leaveAutomatic();
}

// Returns true only when the values were written and mGrayEdit is open. The checks that can fail
// come before begin, so a colour that cannot be used leaves no edit behind, and both slots can
// rely on isOpen to tell whether a pick took hold.
bool VXCoreStackPaneColorEnhancer::writeGray(const QColor& color) {
    VXCoreStackBundleColor* b = colorBundle();
    VXCoreStackItem* item = b ? b->colorStackItem() : nullptr;
    if (!item || !color.isValid()) return false;
    const float srgb[3] = {float(color.redF()), float(color.greenF()), float(color.blueF())};
    float temperature = 0, tint = 0;
    const float lo = VXCoreStackBundleColor::kTemperatureMin, hi = VXCoreStackBundleColor::kTemperatureMax;
    // The dropper reads the photo as shown, this correction included: the
    // correction that makes the colour grey adds to the current one.
    if (!b->grayPointCorrection(srgb, &temperature, &tint)) return false;
    mGrayEdit.begin();
    // A picked grey is a white balance by hand: automatic colour ends (in
    // the same entry, so undo brings it back).
    if (b->autoAdjust()) b->setAutoAdjust(false, false);
    // The correction is added to the current value and then held within the limits: a temperature
    // of 30 with a correction of -50 gives -20, and a sum above hi is stored as hi. Tint is held
    // to the same two limits.
    item->setParamFloat(kTempKey, std::clamp(item->paramFloat(kTempKey) + temperature, lo, hi));
    item->setParamFloat(kTintKey, std::clamp(item->paramFloat(kTintKey) + tint, lo, hi));
    // Shows the new values while the edit stays open; grayPointChanged commits it.
    mGrayEdit.live();
    return true;
}

void VXCoreStackPaneColorEnhancer::grayPointChanging(const QColor& color) {
    // The colour under the press is the pick. Once it is applied the photo
    // shown is corrected, so later colours of the same press would measure
    // the correction itself: they are not used. Another click picks again.
    if (!mGrayEdit.isOpen()) writeGray(color);
}

void VXCoreStackPaneColorEnhancer::grayPointChanged(const QColor& color) {
    // A final colour without a live one before it is the pick itself.
    if (!mGrayEdit.isOpen()) writeGray(color);
    // Still closed means that no colour of this pick could be used: nothing is committed, and only
    // the session is finished.
    if (mGrayEdit.isOpen()) {
        // Set before the commit so that "Custom" belongs to the same entry as the new temperature
        // and tint. Clearing mSaved then makes the picked grey the manual balance: switching
        // automatic colour off later does not bring back the values from before the pick.
        if (VXCoreStackBundleColor* b = colorBundle()) b->setWhiteBalance(kVXWBCustom);
        mSaved = false;
        // The preset number serves as the list index here too, so the history shows the name in
        // the list's current language.
        mGrayEdit.commit(enhancerTr("WB"), mEnhancerForm->whiteBalanceComboBox->itemText(kVXWBCustom));
        leaveAutomatic();
        updateFromBundle();
    }
    mGraySession.finish();
}
