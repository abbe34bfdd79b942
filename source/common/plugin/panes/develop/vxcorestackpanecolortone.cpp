/*
 * Builds the tone and colour pane and ties its widgets to the settings of a
 * VXCoreStackBundleColorTone, with each user change recorded as an undo command. Plain sliders and
 * check boxes run through the base class, driven by the JSON binding table; the code here adds the
 * tone modes, automatic colour, Kelvin, camera profiles and the grey point. A change made here
 * keeps one order: load the old settings into a command, switch the bundle on, change it, load the
 * new settings, mark the command applied, push it. Fade drags and grey point picks keep their open
 * command in mPendingChange, and mPendingIsPick says which of the two owns it. updateFromBundle()
 * is the way back, from the bundle to the widgets, with signals blocked.
 */
#include "vxcorestackpanecolortone.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaMethod>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpacerItem>

#include <algorithm>
#include <cmath>

#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/core/VXFileMgr.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpanestyleform.h"
#include "vxdeveloppaneform.h"
#include "vxmodulectrlr.h"

namespace {

// The tool that reports a point on the photo (fractions of its size).
constexpr int kPointTool = 20;

// The tone keys of the raw item whose change ends an automatic tone.
constexpr const char* kToneKeys[] = {"ToneEnhancerExposure", "ToneEnhancerContrast", "ToneEnhancerHilites",
                                     "ToneEnhancerMidtones", "ToneEnhancerShadows",  "ToneEnhancerWhites",
                                     "ToneEnhancerBlacks"};

// Compares contents, not pointers. Only the seven tone amounts count: a change of
// "ToneEnhancerClarity" or "RAWDecodeDehaze" gives false, so didChangeItem() leaves an automatic
// tone on for those.
bool isToneKey(const QByteArray& key) {
    for (const char* k : kToneKeys)
        if (key == k) return true;
    return false;
}

// Goes by object name, so the names set in setupUi() must stay as they are. A null item or an item
// without a widget yields an empty name and therefore false.
bool isTemperatureOrTint(const VXCoreStackPaneItemDesc* desc) {
    const QString name = desc && desc->widget ? desc->widget->objectName() : QString();
    return name == QLatin1String("temperatureSlider") || name == QLatin1String("tintSlider");
}

// Takes ownership of `cmd` either way: the stack keeps it, or it is deleted when the pane has no
// stack. Callers must be done with the command before this call.
void pushOrDrop(KMFUndoStack* stack, VXCoreStackCmdBundleChange* cmd) {
    if (stack)
        stack->push(cmd);
    else
        delete cmd;
}

} // namespace

// Each row ties a widget, by its object name from setupUi(), to a key of one of two stack items;
// setup() hands the table to parseBindingJson(). A renamed widget must be renamed here too, as the
// compiler cannot notice a mismatch. The two combo rows have no key because setParamInt() writes
// their values through the bundle. The temperature and tint rows name the relative keys;
// configureTemperatureTint() swaps them when Kelvin is in use.
QByteArray VXCoreStackPaneColorTone::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "exposureSlider", "label": "exposureLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerExposure", "item_type": "sliderSteppedDouble", "scale": 1,
  "gradient_colors": [[0,0,0],[64,64,64],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerContrast", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerHilites", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[175,175,175],[255,255,255]]},
 {"widget": "midtonesSlider", "label": "midtonesLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerMidtones", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[64,64,64],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerShadows", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "whitesSlider", "label": "whitesLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerWhites", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[175,175,175],[255,255,255]]},
 {"widget": "blacksSlider", "label": "blacksLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerBlacks", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[80,80,80]]},
 {"widget": "cbHighlightRecoveryV2", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeHighlightRecoveryV2Key", "item_type": "checkbox"},
 {"widget": "sliderClarity", "label": "labelClarity", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ToneEnhancerClarity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "sliderHaze", "label": "labelHaze", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDehaze", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "temperatureSlider", "label": "temperatureLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ColorEnhancerTemp", "item_type": "sliderSteppedFloat", "range": "minus400ToPlus400",
  "gradient_colors": [[43,43,129],[129,128,43]]},
 {"widget": "tintSlider", "label": "tintLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ColorEnhancerTint", "item_type": "sliderSteppedFloat", "range": "minus400ToPlus400",
  "gradient_colors": [[45,130,42],[130,43,129]]},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "ColorEnhancerSaturation", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerVibrance", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[191,119,50]]},
 {"widget": "purityHighlightsSlider", "label": "purityHighlightsLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerHilites", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[175,173,123],[255,255,255]]},
 {"widget": "purityShadowsSlider", "label": "purityShadowsLabel", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerShadows", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[72,79,108],[106,106,106]]},
 {"widget": "cbReduceVibranceOnSkin", "stack_item": "VXCoreFilterColorEnhancer",
  "key": "ColorEnhancerProtectSkin", "item_type": "checkbox"},
 {"widget": "whiteBalanceComboBox", "label": "labelAutoColor", "stack_item": "VXCoreFilterColorEnhancer",
  "item_type": "combo"},
 {"widget": "cameraProfileComboBox", "label": "labelCameraProfile", "stack_item": "VXCoreFilterColorEnhancer",
  "item_type": "combo"}
])");
}

// The position in this list is the white balance value itself: updateFromBundle() uses the
// bundle's value as the list index and setParamInt() stores the index unchanged. Entries must
// therefore keep their order, and a tenth one would also need the item count in setupUi() and the
// 0 to 8 limit in updateFromBundle().
QStringList VXCoreStackPaneColorTone::whiteBalanceNames() {
    // English, the presets' own names; the list shows their translations.
    static const char* const kNames[] = {
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "As Shot"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Auto"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Daylight"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Cloudy"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Shade"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Tungsten"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Fluorescent"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Flash"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Custom"),
    };
    QStringList names;
    for (const char* name : kNames)
        names << QString::fromLatin1(name);
    return names;
}

// Adds the rows from top to bottom, with `row` counting them, so a new row needs just its own
// span() call at the right place. Object names are more than labels here, since the binding table
// and isTemperatureOrTint() look widgets up by them. The texts come last, because retranslateUi()
// touches the widgets and combo entries made before it.
void VXCoreStackPaneColorTone::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxdevelopform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneColorTone"));
    pane->resize(294, 849);
    formLayout = paneLayout(pane, 2);
    int row = 0;
    labelCameraProfile = groupLabel(pane, "labelCameraProfile");
    span(formLayout, row++, labelCameraProfile);
    // Reused for several rows: each rowWidget() call that gets &h overwrites it with the new row's
    // layout. Widgets must be added to `h` before the next such call, or they end up in the wrong
    // row.
    QHBoxLayout* h = nullptr;
    widget_2 = rowWidget(pane, "widget_2", &h, 0);
    cameraProfileComboBox = new TessolComboBox(widget_2);
    cameraProfileComboBox->setObjectName(QStringLiteral("cameraProfileComboBox"));
    cameraProfileComboBox->setComboStyle(0);
    // Entry 0 is permanent. rebuildCameraProfiles() clears the list down to it, and setParamInt()
    // stores an empty profile name when it is chosen.
    cameraProfileComboBox->addItem(QStringLiteral("Varnel Standard"));
    h->addWidget(cameraProfileComboBox);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, widget_2);
    lineCameraProfile = vxpaneform::line(pane, "lineCameraProfile");
    span(formLayout, row++, lineCameraProfile);

    // The group's label on a row of its own and the modes' buttons on the
    // next, across the column: beside the label, three names (German's
    // longer ones more so) did not fit the column's first width and were
    // cut at its edges.
    autoToneWidget = rowWidget(pane, "autoToneWidget", &h, 0);
    groupLabelAutoTone = groupLabel(autoToneWidget, "groupLabelAutoTone");
    groupLabelAutoTone->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h->addWidget(groupLabelAutoTone);
    span(formLayout, row++, autoToneWidget);
    QHBoxLayout* buttons = nullptr;
    widget_3 = rowWidget(pane, "widget_3", &buttons, 0);
    widget_3->setMinimumSize(50, 0);
    buttons->setContentsMargins(0, 0, 0, 6);
    buttonGroupAutoTone = new QButtonGroup(pane);
    buttonGroupAutoTone->setObjectName(QStringLiteral("buttonGroupAutoTone"));
    btnManual = toggle(widget_3, "btnManual", 50);
    btnManual->setButtonStyle(1);
    // Manual is mode 0, the state shown until updateFromBundle() reads the bundle's own mode.
    btnManual->setChecked(true);
    btnAIMatch = toggle(widget_3, "btnAIMatch", 50);
    btnAIMatch->setButtonStyle(3);
    btnAutoTone = toggle(widget_3, "btnAutoTone", 50);
    btnAutoTone->setButtonStyle(2);
    // This is the order on screen (Manual, AI Match, AI Auto), which differs from the mode numbers
    // 0, 2 and 1. The constructor's mToneModeButtons holds the buttons by mode number.
    for (TessolButton* b : {btnManual, btnAIMatch, btnAutoTone}) {
        buttons->addWidget(b);
        buttonGroupAutoTone->addButton(b);
    }
    // updateFromBundle() checks just the button of the current mode and relies on the exclusive
    // group to uncheck the other two.
    buttonGroupAutoTone->setExclusive(true);
    buttons->addStretch(1);
    span(formLayout, row++, widget_3);
    autoToneFadeSlider = slider<TessolGradientHSliderEditWidget>(pane, "autoToneFadeSlider");
    // Whole percent, while the bundle holds a fraction: 70 on the slider is 0.7 in the bundle.
    autoToneFadeSlider->setRange(0, 100);
    span(formLayout, row++, autoToneFadeSlider);
    span(formLayout, row++, vxpaneform::line(pane, "line_1"));
    exposureSlider = slider<TessolGradientSteppedHSliderDoubleEditWidget>(pane, "exposureSlider");
    span(formLayout, row++, exposureSlider);
    contrastSlider = slider<TessolHSliderEditWidget>(pane, "contrastSlider");
    span(formLayout, row++, contrastSlider);
    highlightsSlider = slider<TessolGradientHSliderEditWidget>(pane, "highlightsSlider");
    span(formLayout, row++, highlightsSlider);
    midtonesSlider = slider<TessolGradientHSliderEditWidget>(pane, "midtonesSlider");
    span(formLayout, row++, midtonesSlider);
    shadowsSlider = slider<TessolGradientHSliderEditWidget>(pane, "shadowsSlider");
    span(formLayout, row++, shadowsSlider);
    whitesSlider = slider<TessolGradientHSliderEditWidget>(pane, "whitesSlider");
    span(formLayout, row++, whitesSlider);
    blacksSlider = slider<TessolGradientHSliderEditWidget>(pane, "blacksSlider");
    span(formLayout, row++, blacksSlider);
    cbHighlightRecoveryV2 = new TessolCheckBox(pane);
    cbHighlightRecoveryV2->setObjectName(QStringLiteral("cbHighlightRecoveryV2"));
    span(formLayout, row++, cbHighlightRecoveryV2);
    span(formLayout, row++, vxpaneform::line(pane, "line_3"));
    sliderClarity = slider<TessolHSliderEditWidget>(pane, "sliderClarity");
    span(formLayout, row++, sliderClarity);
    sliderHaze = slider<TessolHSliderEditWidget>(pane, "sliderHaze");
    span(formLayout, row++, sliderHaze);
    span(formLayout, row++, vxpaneform::line(pane, "line_2"));

    autoColorWidget = rowWidget(pane, "autoColorWidget", &h, 2);
    grayDropperButton = new TessolDropperToolButton(autoColorWidget);
    grayDropperButton->setObjectName(QStringLiteral("grayDropperButton"));
    // A click flips the check state before the slot runs, so onGrayDropperClickedSlot() reads it
    // to tell the start of a pick from its end.
    grayDropperButton->setCheckable(true);
    h->addWidget(grayDropperButton);
    labelAutoColor = groupLabel(autoColorWidget, "labelAutoColor");
    labelAutoColor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h->addWidget(labelAutoColor);
    btnKelvin = toggle(autoColorWidget, "btnKelvin", 0);
    h->addWidget(btnKelvin);
    btnAutoColor = toggle(autoColorWidget, "btnAutoColor", 50);
    h->addWidget(btnAutoColor);
    span(formLayout, row++, autoColorWidget);
    widget = rowWidget(pane, "widget", &h, 2);
    h->setContentsMargins(0, 0, 0, 6);
    whiteBalanceComboBox = new TessolComboBox(widget);
    whiteBalanceComboBox->setObjectName(QStringLiteral("whiteBalanceComboBox"));
    whiteBalanceComboBox->setComboStyle(0);
    // Nine blank entries, one for each name of whiteBalanceNames(). retranslateUi() fills them
    // with setItemText(), which has no effect on an entry that does not exist.
    for (int i = 0; i < 9; ++i)
        whiteBalanceComboBox->addItem(QString());
    h->addWidget(whiteBalanceComboBox);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, widget);
    temperatureSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "temperatureSlider");
    span(formLayout, row++, temperatureSlider);
    tintSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "tintSlider");
    span(formLayout, row++, tintSlider);
    saturationSlider = slider<TessolGradientHSliderEditWidget>(pane, "saturationSlider");
    span(formLayout, row++, saturationSlider);
    vibranceSlider = slider<TessolGradientHSliderEditWidget>(pane, "vibranceSlider");
    span(formLayout, row++, vibranceSlider);
    cbReduceVibranceOnSkin = new TessolCheckBox(pane);
    cbReduceVibranceOnSkin->setObjectName(QStringLiteral("cbReduceVibranceOnSkin"));
    span(formLayout, row++, cbReduceVibranceOnSkin);
    QFrame* line = vxpaneform::line(pane, "line");
    line->setMinimumSize(50, 0);
    span(formLayout, row++, line);
    mLabel = groupLabel(pane, "mLabel");
    span(formLayout, row++, mLabel);
    purityHighlightsSlider = slider<TessolGradientHSliderEditWidget>(pane, "purityHighlightsSlider");
    span(formLayout, row++, purityHighlightsSlider);
    purityShadowsSlider = slider<TessolGradientHSliderEditWidget>(pane, "purityShadowsSlider");
    span(formLayout, row++, purityShadowsSlider);
    retranslateUi(pane);
}

// The translation context is written out because Form is a plain struct without a tr() of its own.
// Of the camera profile list only entry 0 is named here; rebuildCameraProfiles() makes and names
// the rest. The "Auto" on btnAutoColor lasts until updateFromBundle() replaces it with "Auto On"
// or "Auto Off".
void VXCoreStackPaneColorTone::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneColorTone", text); };
    pane->setWindowTitle(tr("Tone & Color"));
    labelCameraProfile->setText(tr("Camera Profile:"));
    cameraProfileComboBox->setItemText(0, tr("Varnel Standard"));
    cameraProfileComboBox->setToolTip(tr("Applies camera looks/profiles to adjust your photo for different "
                                         "genres or film simulations based on your camera"));
    groupLabelAutoTone->setText(tr("Tone:"));
    btnManual->setText(tr("Manual"));
    btnAIMatch->setText(tr("AI Match"));
    btnAIMatch->setToolTip(tr("Looks like the back of the camera by matching the embedded preview"));
    btnAutoTone->setText(tr("AI Auto"));
    btnAutoTone->setToolTip(tr("Intelligently adjusts the Tone controls for a pleasant appearance"));
    // Each mode's whole name: the three share a narrow column beside the
    // group's label, so they take a slim padding (the default one left
    // "Manua" and "AI Match" cut at the column's first width, German's
    // longer names more), and the layout may not squeeze a button below
    // what its style needs for its name, padding and border.
    for (TessolButton* b : {btnManual, btnAIMatch, btnAutoTone}) {
        b->setHorizontalPadding(4);
        // The padding has to be set before sizeHint() is asked, so that the hint counts it. A hint
        // of 64 gives a minimum of 64, a hint of 41 gives 50.
        b->setMinimumWidth(std::max(50, b->sizeHint().width()));
    }
    // The third argument is the label's name, the same one the binding table gives in its "label"
    // field, so the two change together. "labelAuto" has no row in the table: the fade slider is
    // served by slots of its own.
    label(autoToneFadeSlider, tr("Auto"), "labelAuto", tr("Adjust the auto tone amount"));
    label(exposureSlider, tr("Exposure"), "exposureLabel", tr("Makes your photo lighter or darker"));
    label(contrastSlider, tr("Contrast"), "contrastLabel", tr("Increase or decrease the global contrast"));
    label(highlightsSlider, tr("Highlights"), "highlightsLabel",
          tr("Darkens the highlights to recover detail"));
    label(midtonesSlider, tr("Midtones"), "midtonesLabel", tr("Increase or decrease the midtones"));
    label(shadowsSlider, tr("Shadows"), "shadowsLabel", tr("Lightens the shadows to reveal detail"));
    label(whitesSlider, tr("Whites"), "whitesLabel", tr("Adjust the white point to increase highlights "));
    label(blacksSlider, tr("Blacks"), "blacksLabel", tr("Adjust the black point to increase shadows"));
    cbHighlightRecoveryV2->setText(tr("Recover Highlight Hue"));
    cbHighlightRecoveryV2->setToolTip(
        tr("Attempts to bring the color back in overexposed highlights when you "
           "reduce the highlights slider"));
    label(sliderClarity, tr("Structure"), "labelClarity", tr("Adjust small details or local contrast"));
    label(sliderHaze, tr("Haze"), "labelHaze", tr("Reduces or enhances haze and fog"));
    grayDropperButton->setToolTip(tr("Click on an area that should be gray to remove a color cast"));
    labelAutoColor->setText(tr("Color:"));
    btnKelvin->setText(tr("°K"));
    btnAutoColor->setText(tr("Auto"));
    // The English names are the lookup keys for their translations. The temporary byte array in
    // the loop lives until the end of its statement, long enough for the lookup.
    const QStringList presets = whiteBalanceNames();
    for (int i = 0; i < presets.size(); ++i)
        whiteBalanceComboBox->setItemText(i, tr(presets[i].toUtf8().constData()));
    whiteBalanceComboBox->setToolTip(tr("Select a white balance preset to reduce a color cast"));
    label(temperatureSlider, tr("Temperature"), "temperatureLabel", tr("Adjust the warmth or coolness"));
    label(tintSlider, tr("Tint"), "tintLabel", tr("Adjust the green to magenta tint"));
    label(saturationSlider, tr("Saturation"), "saturationLabel", tr("Adjust the saturation"));
    label(vibranceSlider, tr("Vibrance"), "vibranceLabel", tr("Adjust the vibrance of the selected color"));
    cbReduceVibranceOnSkin->setText(tr("Reduce Vibrance on Skin"));
    cbReduceVibranceOnSkin->setToolTip(tr("Reduce the effect of vibrance on the skin"));
    mLabel->setText(tr("Purity:"));
    label(purityHighlightsSlider, tr("Highlights"), "purityHighlightsLabel",
          tr("Reduces the color saturation of the highlights to remove a color cast"));
    label(purityShadowsSlider, tr("Shadows"), "purityShadowsLabel",
          tr("Reduces the color saturation of the shadows to remove a color cast"));
}

// Builds the widgets and connects the controls that need more than the binding table offers. No
// bundle is known yet; setup() brings it, which is why the slots check mToneBundle first.
VXCoreStackPaneColorTone::VXCoreStackPaneColorTone(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // Indexed by the bundle's tone mode: 0 manual, 1 AI Auto, 2 AI Match. onAutoToneSelected()
    // uses the same numbers in the other direction.
    mToneModeButtons[0] = mForm->btnManual;
    mToneModeButtons[1] = mForm->btnAutoTone;
    mToneModeButtons[2] = mForm->btnAIMatch;
    // buttonClicked comes from clicks, not from setChecked(), so refreshing the buttons from the
    // bundle cannot be taken for a choice by the user.
    connect(mForm->buttonGroupAutoTone, qOverload<QAbstractButton*>(&QButtonGroup::buttonClicked), this,
            &VXCoreStackPaneColorTone::onAutoToneSelected);
    // valueChanging opens the pending command at the first move and updates the bundle at each
    // one; valueChanged closes the command and puts it on the undo stack.
    connect(mForm->autoToneFadeSlider, &TessolHSliderEditWidgetBase::valueChanging, this,
            &VXCoreStackPaneColorTone::onAutoToneFadeSliderChanging);
    connect(mForm->autoToneFadeSlider, &TessolHSliderEditWidgetBase::valueChanged, this,
            &VXCoreStackPaneColorTone::onAutoToneFadeSliderChanged);
    connect(mForm->autoToneFadeSlider->label(), &TessolLabel::doubleClicked, this,
            &VXCoreStackPaneColorTone::onAutoToneFadeSliderDoubleClicked);
    connect(mForm->btnKelvin, &QPushButton::clicked, this, &VXCoreStackPaneColorTone::onKelvinButtonClicked);
    connect(mForm->btnAutoColor, &QPushButton::clicked, this,
            &VXCoreStackPaneColorTone::onAutoColorButtonClicked);
    connect(mForm->grayDropperButton, &QToolButton::clicked, this,
            &VXCoreStackPaneColorTone::onGrayDropperClickedSlot);
    // Both lists need the state from before they open, because entries can reach the bundle
    // through setParamInt() while the list is still open.
    connect(mForm->whiteBalanceComboBox, &TessolComboBoxBase::aboutToShowPopup, this,
            &VXCoreStackPaneColorTone::aboutToShowWBPopup);
    connect(mForm->cameraProfileComboBox, &TessolComboBoxBase::aboutToShowPopup, this,
            &VXCoreStackPaneColorTone::aboutToShowCameraProfilePopup);
}

// The stored connections are cut first, so that the module's emitter cannot call into a pane that
// is being taken apart.
VXCoreStackPaneColorTone::~VXCoreStackPaneColorTone() {
    for (const QMetaObject::Connection& c : mShortcutConnections)
        disconnect(c);
    for (const QMetaObject::Connection& c : mPickConnections)
        disconnect(c);
    // The pane owns this command until it is handed over. The hand-over uses std::exchange and
    // leaves null behind, so a finished drag is not deleted twice.
    delete mPendingChange;
    // Form holds plain pointers and no destructor: deleting it leaves the widgets to their Qt
    // parents.
    delete mForm;
}

// The order matters. The base class goes first, as bundle() and host() are read after it; the
// binding table comes before the itemDescForWidget() calls that look up its rows; the slider stops
// and the profile list come before updateFromBundle(), which sets values on them. A bundle of
// another class leaves mToneBundle null.
VXResult VXCoreStackPaneColorTone::setup(const VXCoreStackPaneBindInfo& info) {
    // A cancelled result is passed on without a log entry, since it is no failure; other errors
    // are logged on their way out. The later steps follow the same pattern.
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    connectShortcuts();
    mToneBundle = dynamic_cast<VXCoreStackBundleColorTone*>(bundle());
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // The table ties this combo to the heading "Color:", which does not name the setting; the
    // override does.
    if (auto* d = itemDescForWidget(mForm->whiteBalanceComboBox)) d->labelTextOverride = tr("WB");
    // The tone group and the purity group each have a "Highlights" and a "Shadows" slider. The
    // overrides tell them apart where a label stands without its group.
    if (auto* d = itemDescForWidget(mForm->purityHighlightsSlider))
        d->labelTextOverride = tr("Purity Highlights");
    if (auto* d = itemDescForWidget(mForm->purityShadowsSlider)) d->labelTextOverride = tr("Purity Shadows");
    // Exposure in steps of 0.05 over the filter's range.
    float lo = -5, hi = 5;
    // Without a raw item to ask, the range stays at -5 to 5, with stops such as -5, -4.95 and
    // -4.9.
    if (mToneBundle && mToneBundle->rawStackItem())
        vxdevelopform::paramRange(mToneBundle->rawStackItem(), "ToneEnhancerExposure", &lo, &hi);
    {
        // Replacing the stops can move the slider's value; blocked signals keep that from being
        // recorded as a change by the user.
        const QSignalBlocker blocker(mForm->exposureSlider);
        buildSteppedValues(mForm->exposureSlider, lo, hi, 0.05);
    }
    mForm->btnKelvin->setVisible(!mToneBundle || mToneBundle->supportsKelvin());
    mForm->grayDropperButton->setVisible(!bundle() || !bundle()->isHDRMerge());
    if (auto* d = itemDescForWidget(mForm->cameraProfileComboBox))
        d->labelTextOverride = tr("Camera Profile");
    // rebuildCameraProfiles() ends by enabling the combo, so updateCameraProfileEnabled() has to
    // follow it to switch the combo off for a bundle without profiles. Both come before
    // updateFromBundle(), which looks for the bundle's profile in the finished list.
    rebuildCameraProfiles();
    updateCameraProfileEnabled();
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// Moves the pane to another bundle without building it again. State remembered for the old bundle
// is cleared, and the parts that depend on what the new bundle supports are set again.
VXResult VXCoreStackPaneColorTone::rebind(const VXCoreStackPaneBindInfo& info) {
    // Must run while mToneBundle is still the old bundle: the open pick is undone and the widgets
    // are refreshed against the bundle it changed.
    dropPendingPick();
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!info.bundle) return kVXNoErr;
    // These values were taken from the old bundle. Kept, they would be written into the new one
    // the next time the user goes back to Manual or turns automatic colour off.
    mSavedToneValid = false;
    mSavedColorValid = false;
    mSavedWhiteBalance = 0;
    mSavedTemperature = mSavedTint = 0;
    mPopupCustomWB = mPopupCaptured = false;
    mPopupTemperature = mPopupTint = 0;
    mPopupWhiteBalance = 0;
    mToneBundle = dynamic_cast<VXCoreStackBundleColorTone*>(info.bundle);
    // The automatic modes are the new bundle's own: its tone mode and its
    // automatic-colour flag stay as it holds them (the render solves them
    // for its image), and nothing is recorded.
    mForm->btnKelvin->setVisible(!mToneBundle || mToneBundle->supportsKelvin());
    rebuildCameraProfiles();
    updateCameraProfileEnabled();
    return kVXNoErr;
}

// The same two sliders serve two pairs of settings, absolute Kelvin and the relative amounts. This
// points their items at the right keys, sets the matching scale and, when needed, replaces the
// stops. updateFromBundle() calls it before the base class reads any value, so that the values
// come from the keys now in use.
void VXCoreStackPaneColorTone::configureTemperatureTint() {
    VXCoreStackPaneItemDesc* temp = itemDescForWidget(mForm->temperatureSlider);
    VXCoreStackPaneItemDesc* tint = itemDescForWidget(mForm->tintSlider);
    if (!temp || !tint || !mToneBundle) return;
    const bool kelvin = mToneBundle->supportsKelvin() && mToneBundle->useKelvin();
    // New stops can shift the sliders' values, which must not count as a drag.
    const QSignalBlocker b1(mForm->temperatureSlider), b2(mForm->tintSlider);
    CFRef<CFStringRef> tempKey(
        vxdevelopform::cfString(kelvin ? "RAWDecodeTempKelvinKey" : "ColorEnhancerTemp"));
    CFRef<CFStringRef> tintKey(
        vxdevelopform::cfString(kelvin ? "RAWDecodeTintKelvinKey" : "ColorEnhancerTint"));
    // Has to be read before setKey() below, after which old and new key would always agree.
    // Testing the temperature key is enough, since the two keys are switched together.
    const bool changed =
        temp->keyUtf8() != QByteArray(kelvin ? "RAWDecodeTempKelvinKey" : "ColorEnhancerTemp");
    temp->setKey(tempKey.get());
    tint->setKey(tintKey.get());
    temp->scale = tint->scale = kelvin ? 1.0f : 100.0f;
    // This runs on every refresh, also in the middle of a drag, so the stops are built again only
    // if the unit changed. The second test covers the first call: in relative mode the table's
    // keys are already right and nothing has changed, but the slider may still have no stops.
    if (!changed && !mForm->temperatureSlider->steppedValues().isEmpty()) return;
    if (kelvin) {
        // The breakpoints are close together at low temperatures and far apart at high ones: 3500
        // to 4500 is a gap of 1000, 12500 to 25000 one of 12500.
        const QList<int> stops = {
            int(VXCoreFilterRAWDecodeStage2::kTempKelvinMin), 3500, 4500, 6000, 7500, 9000, 12500, 25000,
            int(VXCoreFilterRAWDecodeStage2::kTempKelvinMax)};
        buildSteppedValuesFromBreakpoints(mForm->temperatureSlider, stops, 40);
        // -150 to 150 is the range to start from, in case paramRange() has none to give.
        float lo = -150, hi = 150;
        vxdevelopform::paramRange(mToneBundle->rawStackItem(), "RAWDecodeTintKelvinKey", &lo, &hi);
        buildSteppedValuesFromBreakpoints(mForm->tintSlider, {int(lo), int(hi)}, 150);
    } else {
        mForm->temperatureSlider->initMinus400toPlus400SteppedValues();
        mForm->tintSlider->initMinus400toPlus400SteppedValues();
    }
}

// Brings the widgets in line with the bundle, and is called after each kind of change made here.
// The base class fills the widgets bound to a key; the tone mode, fade, white balance, automatic
// colour, Kelvin and camera profile are set below from the bundle's own getters.
VXResult VXCoreStackPaneColorTone::updateFromBundle() {
    configureTemperatureTint();
    // The widgets set below are silenced until the method returns, so a refresh cannot come back
    // as a change and record an undo step.
    const QSignalBlocker b1(mForm->buttonGroupAutoTone), b2(mForm->whiteBalanceComboBox),
        b3(mForm->btnKelvin), b4(mForm->autoToneFadeSlider), b5(mForm->btnAutoColor),
        b6(mForm->cameraProfileComboBox);
    // The result is kept and returned at the end: even after an error here the widgets below still
    // get the bundle's values.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // A bundle waiting switched off still takes its first change here.
    setEnabled(true);
    if (!mToneBundle) return result;
    mForm->btnAIMatch->setVisible(mToneBundle->supportsAiMatch());
    // The mode is used as an index into three buttons, so a value outside the range is pulled in:
    // 5 becomes 2 and -1 becomes 0.
    const int mode = std::clamp(int(mToneBundle->autoTone()), 0, 2);
    if (mToneModeButtons[mode]) mToneModeButtons[mode]->setChecked(true);
    // The fade sets the strength of an automatic tone, so in Manual there is nothing for it to act
    // on.
    mForm->autoToneFadeSlider->setEnabled(mode != 0);
    // Rounded, not cut: a product that comes out as 56.99999 shows 57 instead of 56.
    mForm->autoToneFadeSlider->setValueAndBlockSignals(
        int(std::lround(mToneBundle->autoToneFade() * 100.0f)));
    // The value is the list index, limited to the nine names.
    mForm->whiteBalanceComboBox->setCurrentIndex(std::clamp(int(mToneBundle->whiteBalance()), 0, 8));
    mForm->btnAutoColor->setChecked(mToneBundle->autoColor());
    mForm->btnAutoColor->setText(mToneBundle->autoColor() ? tr("Auto On") : tr("Auto Off"));
    mForm->btnKelvin->setChecked(mToneBundle->useKelvin());
    // The option acts on raw data, so it is greyed for photos of other kinds.
    mForm->cbHighlightRecoveryV2->setEnabled(mToneBundle->isRaw());
    // A profile the list does not hold (a document's name from elsewhere)
    // shows the standard entry; the bundle keeps its name.
    const QString profile = mToneBundle->cameraProfile();
    int entry = 0;
    // Starts at 1 because entry 0 stands for "no profile", which is also the result for an empty
    // name. The import entry has to be skipped by its text: aboutToShowCameraProfilePopup() gives
    // it the current profile's name as data, so it could match as well.
    for (int i = 1; !profile.isEmpty() && i < mForm->cameraProfileComboBox->count(); ++i)
        if (mForm->cameraProfileComboBox->itemData(i).toString() == profile &&
            mForm->cameraProfileComboBox->itemText(i) != importText()) {
            entry = i;
            break;
        }
    mForm->cameraProfileComboBox->setCurrentIndex(entry);
    return result;
}

// --- Camera profiles -------------------------------------------------------

void VXCoreStackPaneColorTone::updateCameraProfileEnabled() {
    // Without support the combo and its label stay in view but greyed, while the dividing line
    // disappears. Call it after rebuildCameraProfiles(), which enables the combo.
    const bool profiles = mToneBundle && mToneBundle->supportsCameraProfiles();
    mForm->cameraProfileComboBox->setEnabled(profiles);
    mForm->labelCameraProfile->setEnabled(profiles);
    mForm->lineCameraProfile->setVisible(profiles);
}

// Fills the list anew: the standard entry, the generic looks, the camera's own profiles if there
// are any, the user's imported ones, the import entry and "Linear Raw". An entry's data is the
// name stored in the bundle, its text what the user reads. Before the photo is there the list is
// left as it is.
void VXCoreStackPaneColorTone::rebuildCameraProfiles() {
    // Only once the stack holds its photo.
    if (!stackCtrlr() || !stackCtrlr()->base100Image()) return;
    TessolComboBox* combo = mForm->cameraProfileComboBox;
    // Removing entries changes the current one; blocked, this does not look like a new choice. The
    // caller selects the right entry again through updateFromBundle().
    const QSignalBlocker blocker(combo);
    // Separators count as entries too, so taking the last one until a single entry is left clears
    // them along with the names.
    while (combo->count() > 1)
        combo->removeItem(combo->count() - 1);
    combo->setItemData(0, QVariant());
    const QStringList generic = VXCoreFilterRAWDecodeStage2::genericCameraProfiles();
    const QStringList custom = VXCoreFilterRAWDecodeStage2::customCameraProfiles();
    // The generic looks are named in the user's language; the bundle keeps
    // the look's own name (the item's data).
    static const char* const kGenericNames[] = {
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Neutral"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Vivid"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Landscape"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Portrait"),
        QT_TRANSLATE_NOOP("VXCoreStackPaneColorTone", "Monochrome"),
    };
    (void)kGenericNames;
    QStringList texts;
    for (const QString& name : generic) {
        // The name is known only at run time, so the literals above are what the translation tools
        // collect. A look without a translation is shown under its own name.
        const QString shown = tr(name.toUtf8().constData());
        combo->addItem(shown, name);
        texts << shown;
    }
    VXCoreFilterRAWDecodeStage2 raw;
    const QStringList matching = raw.matchingCameraProfiles();
    if (!matching.isEmpty()) {
        combo->insertSeparator(combo->count());
        for (const QString& name : matching) {
            // A profile "Standard" is listed as "Camera Standard" but stored as "Standard", the
            // form updateFromBundle() compares with.
            combo->addItem(tr("Camera %1").arg(name), name);
            texts << tr("Camera %1").arg(name);
        }
    }
    combo->insertSeparator(combo->count());
    for (const QString& name : custom) {
        combo->addItem(name, name);
        texts << name;
    }
    // Added without data, since it stands for an action and not for a profile. Its text is what
    // identifies it elsewhere.
    combo->addItem(importText());
    combo->insertSeparator(combo->count());
    combo->addItem(tr("Linear Raw"), QString::fromLatin1(VXCoreFilterRAWDecodeStage2::kLinearRawProfile));
    // Counted after the last entry is in, so that the whole list fits without scrolling.
    combo->setMaxVisibleItems(combo->count());
    combo->setEnabled(true);
    // The width is estimated from the longest of the looks, camera profiles and imported names.
    // With 20 characters of 7 pixels on average it is 20 * 7 + 5 = 145, limited to the width of
    // the parent so that the combo does not widen the column.
    int longest = 0;
    for (const QString& t : texts)
        longest = std::max(longest, int(t.size()));
    QWidget* parent = combo->parentWidget();
    combo->setMinimumWidth(
        parent ? std::min(parent->width(), longest * combo->fontMetrics().averageCharWidth() + 5) : 0);
}

void VXCoreStackPaneColorTone::aboutToShowCameraProfilePopup() {
    // Highlighting the import entry keeps the current look.
    if (!mToneBundle || mToneBundle->cameraProfile().isEmpty()) return;
    // setParamInt() writes a highlighted entry's data to the bundle. An import entry without data
    // would write an empty name there and switch the photo to the standard look. With no profile
    // set, empty is already the right value, hence the early return above.
    TessolComboBox* combo = mForm->cameraProfileComboBox;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == importText()) combo->setItemData(i, mToneBundle->cameraProfile());
}

namespace {

// A name in `folder` for a copy of `fileName` that no file there has (the
// base names of both profile suffixes count): "Name.icc", "Name 1.icc" ...
QString freeProfileName(const QString& folder, const QString& fileName) {
    // completeBaseName() cuts at the last dot only: "My.Film.icc" splits into "My.Film" and "icc".
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName(), suffix = info.suffix();
    const QDir dir(folder);
    auto taken = [&dir](const QString& b) {
        // Upper and lower case are tested separately because a case-sensitive file system treats
        // "Film.icc" and "Film.ICC" as two files.
        for (const char* s : {".icc", ".icm", ".ICC", ".ICM"})
            if (QFileInfo::exists(dir.filePath(b + QLatin1String(s)))) return true;
        return false;
    };
    // Names of generic looks and the linear raw name are refused as well: the bundle stores just a
    // profile's name, so an imported one of the same name could not be told apart. If "Neutral" is
    // a generic look, "Neutral.icc" becomes "Neutral 1.icc", or "Neutral 2.icc" when that exists
    // too.
    QString candidate = base;
    for (int n = 1;
         taken(candidate) || VXCoreFilterRAWDecodeStage2::genericCameraProfiles().contains(candidate) ||
         candidate == QLatin1String(VXCoreFilterRAWDecodeStage2::kLinearRawProfile);
         ++n)
        candidate = QStringLiteral("%1 %2").arg(base).arg(n);
    // The suffix keeps the spelling of the source file; only the base name is ever numbered.
    return candidate + QLatin1Char('.') + suffix;
}

// Copies `from` to `to` whole or not at all (a temporary beside it, renamed
// into place without replacing anything).
VXResult copyWhole(const QString& from, const QString& to) {
    // The temporary file is made in the target's own folder because link() works only within one
    // file system.
    const QString folder = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(folder)) return kVXErrFileWrite;
    std::string made;
    const int fd = VXFileMgr::createTempFile(QFile::encodeName(folder).toStdString(), std::string(), &made);
    if (fd < 0) return kVXErrFileWrite;
    QFile source(from), out;
    bool ok =
        out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) && source.open(QIODevice::ReadOnly);
    // Copies in pieces of 1 MiB, so a file of 2.5 MiB takes three rounds. An empty read before the
    // end or a short write clears `ok` and stops the copy.
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    // Buffered data is written out here, so that a full disk shows up while the file still has its
    // temporary name.
    ok = ok && out.flush();
    out.close();
    // link() refuses an existing name, so a file that appeared meanwhile is
    // never replaced.
    ok = ok && ::link(made.c_str(), QFile::encodeName(to).constData()) == 0;
    ::unlink(made.c_str());
    // The unlink above runs whatever the outcome: after a successful link() the data lives on
    // under the new name, after a failure the partial copy goes away.
    VXFileMgr::releaseTemp(made);
    return ok ? kVXNoErr : kVXErrFileWrite;
}

} // namespace

// Asks for a profile, checks it and copies it into the folder of custom profiles. Returns the
// copy's file name with suffix but without folder, or an empty string if the user cancelled or
// something failed. Failures have been shown to the user by then, so the caller only has to test
// for empty.
QString VXCoreStackPaneColorTone::importCameraProfile() {
    QWidget* parent = host() ? host()->mainWidget() : nullptr;
    const QString path = TessolDialogSeam::getOpenFileName(parent, importText(), QString(),
                                                           tr("Color Profiles (*.icc *.icm)"));
    // Cancelling the dialog is no error, so no message appears.
    if (path.isEmpty()) return {};
    const std::string file = QFile::encodeName(path).toStdString();
    const QString notValid = tr("The color profile is not valid (it is not in a RGB color space or corrupt.");
    VXColorProfileDesc* desc = nullptr;
    if (VXColorProfileDescMakeFromPath(file, &desc) != kVXNoErr) {
        // Not a profile at all (the reader logged why): said in words.
        TessolMessageBox::critical(parent, importText(), notValid);
        return {};
    }
    // Read before the release below, which ends the descriptor's use. A null descriptor counts as
    // 0 and is refused by the next test.
    const int32_t type = desc ? VXColorProfileDescGetType(desc) : 0;
    VXColorProfileDescRelease(desc);
    // Of the profile types only 1 and 3 are accepted.
    if (type != 1 && type != 3) {
        TessolMessageBox::critical(parent, importText(),
                                   tr("The color profile is not for input or display."));
        return {};
    }
    bool valid = false;
    // A check that could not be carried out counts as failed, whatever it left in `valid`.
    if (VXColorProfileUserColorProfileValid(file, &valid) != kVXNoErr) valid = false;
    if (!valid) {
        TessolMessageBox::critical(parent, importText(), notValid);
        return {};
    }
    // Reached only once the chosen file has passed the checks, so a refused profile never gets
    // into the folder.
    const QString folder = VXCoreFilterRAWDecodeStage2::customCameraProfilesFolder();
    const QString name = freeProfileName(folder, QFileInfo(path).fileName());
    // copyWhole() does not replace a file, so if the free name has been taken in the meantime the
    // import ends in this error and the other file stays.
    if (VXResult err = copyWhole(path, QDir(folder).filePath(name))) {
        VX_LOG_EVENT(err);
        TessolMessageBox::critical(parent, importText(),
                                   tr("The error %1 occured while importing the color profile.").arg(err));
        return {};
    }
    // No cloud-sync service in this build: the copy stays local.
    return name;
}

// Passes every ordinary choice to the base class. The import entry is an action instead: the
// browsing is undone, the file imported, the list built again, and the new profile then committed
// as if the user had picked it from the list.
void VXCoreStackPaneColorTone::commitComboChange(QComboBox* combo) {
    if (combo != mForm->cameraProfileComboBox || combo->currentText() != importText() || !mToneBundle) {
        VXCoreStackPane::commitComboChange(combo);
        return;
    }
    VXCoreStackPaneItemDesc* desc = itemDescForWidget(combo);
    // What the list showed while it was open goes back before the dialog.
    if (desc && desc->origInfo()) {
        // The command serves only to write the old settings back and never reaches the undo stack.
        // Clearing the item's original info afterwards ends the change that browsing the list had
        // begun.
        VXCoreStackCmdBundleChange* cmd = newChangeCommand();
        cmd->setOrigInfo(desc->origInfo());
        cmd->undo();
        delete cmd;
        desc->setOrigInfo(nullptr);
    }
    const QString file = importCameraProfile();
    // The import gives a file name; the name to store in the bundle comes from loading that file.
    const QString name =
        file.isEmpty() ? QString() : VXCoreFilterRAWDecodeStage2::loadCustomCameraProfiles(file);
    // The list is rebuilt even after a cancelled import. updateFromBundle() then moves the
    // selection from the import entry back to the current look.
    rebuildCameraProfiles();
    updateFromBundle();
    // Nothing was imported, but the bundle may just have been set back, so the rest of the program
    // is told.
    if (name.isEmpty()) {
        notifyStackChanged(false);
        return;
    }
    {
        // Selecting the entry silently leaves the recording to the commit below, which makes it a
        // single undo step. A name missing from the list ends the method with nothing recorded.
        const QSignalBlocker blocker(combo);
        const int entry = combo->findData(name);
        if (entry < 0) return;
        combo->setCurrentIndex(entry);
    }
    VXCoreStackPane::commitComboChange(combo);
}

// The base class records the settings first and the bundle is switched on after that, so undoing
// the first change to a switched-off bundle also switches it off again.
void VXCoreStackPaneColorTone::createInfoUndo(CFMutableDictionaryRef* outInfo) {
    VXCoreStackPane::createInfoUndo(outInfo);
    vxdevelopform::switchOn(this);
}

// --- Tone mode -------------------------------------------------------------

void VXCoreStackPaneColorTone::onAutoToneSelected(QAbstractButton* button) {
    // Any button other than the two automatic ones means manual, mode 0.
    const int mode = button == mForm->btnAIMatch ? 2 : button == mForm->btnAutoTone ? 1 : 0;
    // A click on the mode already in use would otherwise add an undo step that changes nothing.
    if (mToneBundle && mode == mToneBundle->autoTone()) return;
    if (!mToneBundle) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    // The old settings must be loaded before switchOn() and onAutoTone() touch the bundle, the new
    // ones after both. Undo then covers the switch, the mode and any restored slider values in one
    // step.
    auto* cmd = newChangeCommand();
    cmd->loadOrigInfoFromBundle();
    vxdevelopform::switchOn(this);
    onAutoTone(mode);
    cmd->loadInfoFromBundle();
    cmd->setValueTextAutoTone(mToneBundle->autoTone() != 0);
    cmd->setValueText(tr("Tone"), VXCoreStackBundleColorTone::autoToneString(mToneBundle->autoTone()));
    // Set before the push, because the bundle already holds the new settings when the command
    // reaches the stack.
    cmd->setApplied(true);
    pushOrDrop(undoStack(), cmd);
    updateFromBundle();
    notifyStackChanged(false);
}

void VXCoreStackPaneColorTone::onAutoTone(int mode) {
    // Leaving Manual saves the seven tone values, returning to it brings them back. It records
    // nothing itself; onAutoToneSelected() wraps it in a command.
    if (!mToneBundle) return;
    if (mode != 0) {
        // Saved only on the way out of Manual. With an exposure of 0.5, going Manual, AI Auto, AI
        // Match, Manual ends at 0.5 again, as the step between the two automatic modes does not
        // overwrite the saved set.
        if (mToneBundle->autoTone() == 0) {
            // The order has to match the restoring lines below, index by index: slot 2 is exposure
            // in both places.
            const float values[7] = {mToneBundle->blacks(),   mToneBundle->whites(),  mToneBundle->exposure(),
                                     mToneBundle->contrast(), mToneBundle->shadows(), mToneBundle->midtones(),
                                     mToneBundle->hilites()};
            std::copy(values, values + 7, mSavedTone);
            mSavedToneValid = true;
        }
    } else if (mSavedToneValid) {
        // With no saved set, as when the bundle came with an automatic tone already on, this part
        // is skipped and the bundle's current values become the manual ones.
        mToneBundle->setBlacks(mSavedTone[0]);
        mToneBundle->setWhites(mSavedTone[1]);
        mToneBundle->setExposure(mSavedTone[2]);
        mToneBundle->setContrast(mSavedTone[3]);
        mToneBundle->setShadows(mSavedTone[4]);
        mToneBundle->setMidtones(mSavedTone[5]);
        mToneBundle->setHilites(mSavedTone[6]);
        // A set is used once. The next change to an automatic mode saves the values as they are
        // then.
        mSavedToneValid = false;
    }
    mToneBundle->setAutoTone(mode);
}

void VXCoreStackPaneColorTone::onAutoToneFadeSliderChanging(int value) {
    if (!mToneBundle) return;
    // Only the first move of a drag gets here. The command must load the old settings before the
    // bundle is switched on or the fade is written; later moves change just the bundle.
    if (!mPendingChange) {
        mPendingChange = new VXCoreStackCmdBundleChange(stackCtrlr(), VXCoreStackGroupFromBundle(mToneBundle),
                                                        mToneBundle);
        mPendingChange->loadOrigInfoFromBundle();
        mPendingIsPick = false;
        vxdevelopform::switchOn(this);
    }
    mToneBundle->setAutoToneFade(float(value) * 0.01f);
    mToneBundle->invalidateEffectImage();
    if (stackCtrlr()) stackCtrlr()->stackChanged(false);
    // updateFromBundle() sets the slider being dragged; without the block that could lead straight
    // back into this slot.
    const QSignalBlocker blocker(mForm->autoToneFadeSlider);
    updateFromBundle();
}

void VXCoreStackPaneColorTone::onAutoToneFadeSliderChanged(int value) {
    // A value can arrive without a move before it. Opening the change here makes sure that the old
    // settings are loaded before the new value is written.
    if (!mPendingChange) onAutoToneFadeSliderChanging(value);
    // Still null when there is no bundle. A pending grey point pick belongs to
    // centerPointChanged() and is not to be closed here.
    if (!mPendingChange || mPendingIsPick) return;
    // Clearing the member along with taking the command lets the next drag open a new one and
    // keeps the destructor away from this one.
    VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingChange, nullptr);
    cmd->setValueText(tr("Auto Tone - Fade"), QString::number(value));
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    pushOrDrop(undoStack(), cmd);
}

void VXCoreStackPaneColorTone::onAutoToneFadeSliderDoubleClicked() {
    // Double-clicking the label sets the fade back to 100. At exactly 1.0 there is nothing to do
    // and no undo step; otherwise the two calls below play a whole drag, opening and closing one
    // command.
    if (!mToneBundle || mToneBundle->autoToneFade() == 1.0f) return;
    onAutoToneFadeSliderChanging(100);
    onAutoToneFadeSliderChanged(100);
}

// --- Automatic colour and Kelvin -------------------------------------------

void VXCoreStackPaneColorTone::applyAutoColor() {
    // Takes its orders from the button, not from the bundle, so callers have to have the button in
    // its new state first. Turning on keeps the white balance, tint and temperature; turning off
    // puts them back. It records nothing itself.
    if (!mToneBundle) return;
    bool on = false;
    const bool kelvin = mToneBundle->useKelvin();
    if (mForm->btnAutoColor->isChecked()) {
        // A set saved earlier wins: updateBlendingWidget() may already have stored the values from
        // before the list opened.
        if (!mToneBundle->autoColor() && !mSavedColorValid) {
            mSavedColorValid = true;
            mSavedWhiteBalance = mToneBundle->whiteBalance();
            // Tint and temperature are read in the unit in use now, and written back with the flag
            // of the moment they are restored. onKelvinButtonClicked() therefore turns automatic
            // colour off before it changes the unit.
            mSavedTint = mToneBundle->tint(kelvin);
            mSavedTemperature = mToneBundle->temperature(kelvin);
        }
        on = true;
    }
    mToneBundle->setAutoColor(on);
    if (!on && mSavedColorValid) {
        mSavedColorValid = false;
        mToneBundle->setWhiteBalance(mSavedWhiteBalance);
        mToneBundle->setTint(kelvin, mSavedTint);
        mToneBundle->setTemperature(kelvin, mSavedTemperature);
    }
    mForm->btnAutoColor->setText(mToneBundle->autoColor() ? tr("Auto On") : tr("Auto Off"));
}

void VXCoreStackPaneColorTone::onAutoColorButtonClicked() {
    // The button has already flipped when this slot runs, and applyAutoColor() reads that new
    // state.
    if (!mToneBundle) return;
    auto* cmd = newChangeCommand();
    cmd->loadOrigInfoFromBundle();
    vxdevelopform::switchOn(this);
    applyAutoColor();
    cmd->loadInfoFromBundle();
    cmd->setValueTextAutoColor(mToneBundle->autoColor());
    cmd->setApplied(true);
    pushOrDrop(undoStack(), cmd);
    updateFromBundle();
    notifyStackChanged(false);
}

void VXCoreStackPaneColorTone::onKelvinButtonClicked() {
    if (!mToneBundle) return;
    const bool mode = mToneBundle->useKelvin();
    // Automatic colour goes off first, with its own entry.
    if (mForm->btnAutoColor->isChecked()) mForm->btnAutoColor->click();
    // Created after the click above has run its whole slot, so this command starts from settings
    // without automatic colour. Undo first takes back the unit, then the automatic colour.
    auto* cmd = newChangeCommand();
    cmd->loadOrigInfoFromBundle();
    vxdevelopform::switchOn(this);
    mToneBundle->setUseKelvin(!mode);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->setValueTextKelvin(!mode);
    pushOrDrop(undoStack(), cmd);
    if (stackCtrlr()) stackCtrlr()->stackChanged(false);
    // Also changes the keys, scale and stops of the two sliders, through
    // configureTemperatureTint().
    updateFromBundle();
}

// --- White balance ---------------------------------------------------------

void VXCoreStackPaneColorTone::aboutToShowWBPopup() {
    // Keeps the white balance from before the list opened. It has two uses: setParamInt() brings
    // it back when "Custom" is chosen, and updateBlendingWidget() saves it as the state automatic
    // colour returns to.
    if (!mToneBundle) return;
    const bool kelvin = mToneBundle->useKelvin();
    mPopupCustomWB = mToneBundle->customWB();
    mPopupTint = mToneBundle->tint(kelvin);
    mPopupTemperature = mToneBundle->temperature(kelvin);
    mPopupWhiteBalance = mToneBundle->whiteBalance();
    mPopupCaptured = true;
}

// Handles the two combos that have no key in the binding table and passes the rest to the base
// class. `value` is the list index.
void VXCoreStackPaneColorTone::setParamInt(VXCoreStackPaneItemDesc* desc, int value) {
    if (desc && desc->widget == mForm->cameraProfileComboBox && mToneBundle) {
        vxdevelopform::switchOn(this);
        // Index 0, the standard entry, and entries without data give an empty string, which the
        // bundle takes as no profile.
        const QVariant data = value > 0 ? mForm->cameraProfileComboBox->itemData(value) : QVariant();
        mToneBundle->setCameraProfile(data.toString());
        return;
    }
    if (!desc || desc->widget != mForm->whiteBalanceComboBox || !mToneBundle) {
        VXCoreStackPane::setParamInt(desc, value);
        return;
    }
    vxdevelopform::switchOn(this);
    const bool kelvin = mToneBundle->useKelvin();
    // Passing over "Daylight" on the way to "Custom" may have changed the amounts, so "Custom"
    // returns to those captured when the list opened.
    if (value == kVXWBCustom) {
        mToneBundle->setCustomWB(mPopupCustomWB);
        mToneBundle->setTint(kelvin, mPopupTint);
        mToneBundle->setTemperature(kelvin, mPopupTemperature);
    } else {
        mToneBundle->setCustomWB(false);
    }
    mToneBundle->setWhiteBalance(value);
}

// Completes a white balance choice: "Auto" also turns automatic colour on, which keeps the button
// and the list in agreement. Other widgets go to the base class.
void VXCoreStackPaneColorTone::updateBlendingWidget(VXCoreStackPaneItemDesc* desc) {
    if (desc && desc->widget == mForm->whiteBalanceComboBox) {
        if (mForm->whiteBalanceComboBox->currentIndex() == kVXWBAuto && mToneBundle &&
            !mToneBundle->autoColor()) {
            // What automatic colour goes back to is the white balance from
            // before this choice, not the "Auto" the choice wrote already.
            if (mPopupCaptured) {
                // With the flag set here, applyAutoColor() does not save again from a bundle that
                // already says "Auto". Without a capture the flag stays as it is and
                // applyAutoColor() decides for itself.
                mSavedColorValid = true;
                mSavedWhiteBalance = mPopupWhiteBalance;
                mSavedTint = mPopupTint;
                mSavedTemperature = mPopupTemperature;
            }
            // setChecked() sends no clicked signal, so onAutoColorButtonClicked() does not run and
            // adds no second undo step; that is why applyAutoColor() is called directly.
            mForm->btnAutoColor->setChecked(true);
            applyAutoColor();
        }
        // A capture is good for one choice; the next opening of the list takes a new one.
        mPopupCaptured = false;
    } else {
        VXCoreStackPane::updateBlendingWidget(desc);
    }
    notifyStackChanged(false);
}

// The preset gives way as the change begins, before a new temperature or tint is written.
void VXCoreStackPaneColorTone::beginChange(VXCoreStackPaneItemDesc* desc) {
    if (isTemperatureOrTint(desc)) fallBackToCustom();
    VXCoreStackPane::beginChange(desc);
}

void VXCoreStackPaneColorTone::fallBackToCustom() {
    // A preset's light is no longer what the sliders show once the user
    // moves temperature or tint: the preset becomes "Custom". Automatic
    // colour goes off the same way.
    if (!mToneBundle) return;
    // "As Shot" and "Custom" stay while the sliders move; a preset such as "Daylight" turns into
    // "Custom".
    const int wb = mToneBundle->whiteBalance();
    if (wb == kVXWBAsShot || wb == kVXWBCustom) return;
    if (wb == kVXWBAuto && mToneBundle->autoColor()) {
        mToneBundle->setAutoColor(false);
        // The user's own amounts now take the place of the saved ones. Were these kept, a later
        // switch-off of automatic colour would write the older values over them.
        mSavedColorValid = false;
    }
    mToneBundle->setWhiteBalance(kVXWBCustom);
}

void VXCoreStackPaneColorTone::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    // A tone slider moved under an automatic tone makes the tone manual
    // (the values from before are not brought back). The change is part of
    // the entry just recorded: the command of the top entry takes the
    // bundle's settings again.
    bool amend = false;
    // The item is tested along with the key, since a key counts only when it belongs to the raw
    // stack item. In Manual there is no mode to end, so the entry stays as recorded.
    if (mToneBundle && desc && desc->item() == mToneBundle->rawStackItem() && isToneKey(desc->keyUtf8()) &&
        mToneBundle->autoTone() != 0) {
        mToneBundle->setAutoTone(0);
        mSavedToneValid = false;
        amend = true;
    }
    // The newest entry is the last one: with five entries it is index 4. QUndoStack hands out its
    // commands as const, hence the cast, and an entry of another type is left alone.
    if (amend && undoStack() && undoStack()->count() > 0)
        if (auto* top = dynamic_cast<VXCoreStackCmdBundleChange*>(
                const_cast<QUndoCommand*>(undoStack()->command(undoStack()->count() - 1))))
            top->loadInfoFromBundle();
    updateFromBundle();
    if (amend) notifyStackChanged(false);
}

// --- Grey point ------------------------------------------------------------

void VXCoreStackPaneColorTone::onGrayDropperClickedSlot() {
    IVXModuleCtrlr* module = host();
    IVXModuleToolCtrlr* tools = module ? module->toolController() : nullptr;
    QObject* hub = module ? module->emitter() : nullptr;
    // The click has already changed the button, so unchecked means that the user is ending the
    // session. The tool is put away first, then the pane's own state.
    if (!mForm->grayDropperButton->isChecked()) {
        if (tools) tools->endOneShotTool();
        oneShotToolSessionComplete();
        return;
    }
    // Without an emitter no point could ever arrive, so the button is released again instead of
    // waiting for one.
    if (!hub) {
        mForm->grayDropperButton->setChecked(false);
        return;
    }
    // A module without a tool palette yet still hears the points its view
    // reports.
    if (tools) tools->beginOneShotTool(kPointTool);
    // The emitter is known only as a QObject, so its signals are looked up by their text signature
    // and those it lacks are passed over. The connections are kept for
    // oneShotToolSessionComplete() to cut, and Qt::UniqueConnection keeps a repeated start from
    // delivering each point twice.
    const QMetaObject* meta = hub->metaObject();
    if (meta->indexOfSignal("centerPointChanged(float,float)") >= 0)
        mPickConnections << connect(hub, SIGNAL(centerPointChanged(float, float)), this,
                                    SLOT(centerPointChanged(float, float)), Qt::UniqueConnection);
    if (meta->indexOfSignal("centerPointChanging(float,float)") >= 0)
        mPickConnections << connect(hub, SIGNAL(centerPointChanging(float, float)), this,
                                    SLOT(centerPointChanging(float, float)), Qt::UniqueConnection);
    if (meta->indexOfSignal("clearOneShotToolSession()") >= 0)
        mPickConnections << connect(hub, SIGNAL(clearOneShotToolSession()), this,
                                    SLOT(oneShotToolSessionComplete()), Qt::UniqueConnection);
    mPickConnected = true;
}

void VXCoreStackPaneColorTone::centerPointChanging(float x, float y) {
    // Runs for each move of the pick. The bundle changes at once, while the command opened at the
    // first move waits in mPendingChange for centerPointChanged() to record it or
    // dropPendingPick() to undo it.
    VXCoreStackCtrlr* ctrlr = stackCtrlr();
    if (!mToneBundle) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    auto* stack = dynamic_cast<PCStackCtrlr*>(ctrlr);
    if (!stack) return;
    const VXRectF rect = stack->origImageRectAt100();
    // Old settings are loaded before the switch-on and the first new white balance, so one undo
    // takes back the whole pick however many points it passed over.
    if (!mPendingChange) {
        mPendingChange =
            new VXCoreStackCmdBundleChange(ctrlr, VXCoreStackGroupFromBundle(mToneBundle), mToneBundle);
        mPendingChange->loadOrigInfoFromBundle();
        mPendingIsPick = true;
        vxdevelopform::switchOn(this);
    }
    // The fractions become pixels of the full-size photo: 0.25 and 0.5 on 4000 by 3000 give 1000
    // and 1500. If the point yields no white balance there is no redraw, and the command stays
    // open for the next move.
    if (stack->setCustomWB(float(x * rect.width), float(y * rect.height)) == kVXNoErr)
        stack->stackChanged(false);
}

void VXCoreStackPaneColorTone::centerPointChanged(float x, float y) {
    (void)x;
    (void)y;
    // The release brings no new reading: what the last move set is what gets recorded. Without a
    // move there is no pending command and only the tool is ended.
    if (mPendingChange && mPendingIsPick) {
        // Taken out of the member before the session ends below; otherwise dropPendingPick() would
        // find it there and undo the pick just made.
        VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingChange, nullptr);
        cmd->loadInfoFromBundle();
        cmd->setApplied(true);
        // Has to come before the label is built, which reads the combo's current text to give
        // something like "WB Custom".
        updateFromBundle();
        QString name = tr("WB");
        if (auto* d = itemDescForWidget(mForm->whiteBalanceComboBox)) name = d->labelText();
        cmd->setLabelText(tr("%1 %2").arg(name, mForm->whiteBalanceComboBox->currentText()));
        pushOrDrop(undoStack(), cmd);
    }
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    if (tools) tools->endOneShotTool();
    oneShotToolSessionComplete();
}

// Undoes a pick that was never completed. An open fade drag uses the same member but is left alone
// here, which is what mPendingIsPick is for.
void VXCoreStackPaneColorTone::dropPendingPick() {
    if (!mPendingChange || !mPendingIsPick) return;
    // The member is cleared first, so that nothing called by the refresh below can find the
    // command being deleted.
    VXCoreStackCmdBundleChange* cmd = std::exchange(mPendingChange, nullptr);
    cmd->undo(); // the settings from before the first move
    delete cmd;
    updateFromBundle();
    if (stackCtrlr()) stackCtrlr()->stackChanged(false);
}

void VXCoreStackPaneColorTone::oneShotToolSessionComplete() {
    // A pick the session ended without its release (Escape, another tool)
    // leaves nothing behind.
    dropPendingPick();
    {
        // Follows a finished pick, a click that turns the dropper off, or the module's own signal
        // that the session is over. It can run twice for one session: the second time there is no
        // pick to drop and no connection left to cut.
        const QSignalBlocker blocker(mForm->grayDropperButton);
        mForm->grayDropperButton->setChecked(false);
    }
    for (const QMetaObject::Connection& c : mPickConnections)
        disconnect(c);
    mPickConnections.clear();
    mPickConnected = false;
}

// --- Develop slider shortcuts ----------------------------------------------

void VXCoreStackPaneColorTone::connectShortcuts() {
    // Lets the module's shortcut signals reach the sliders. The module is optional and so is each
    // signal; one that is not there leaves its slider without a shortcut.
    QObject* hub = host() ? host()->emitter() : nullptr;
    if (!hub) return;
    const struct {
        const char* signal;
        TessolHSliderEditWidgetBase* slider;
    } rows[] = {
        {"activateDevelopSliderExposure(QShortcut*)", mForm->exposureSlider},
        {"activateDevelopSliderContrast(QShortcut*)", mForm->contrastSlider},
        {"activateDevelopSliderHighlights(QShortcut*)", mForm->highlightsSlider},
        {"activateDevelopSliderMidtones(QShortcut*)", mForm->midtonesSlider},
        {"activateDevelopSliderShadows(QShortcut*)", mForm->shadowsSlider},
        {"activateDevelopSliderWhites(QShortcut*)", mForm->whitesSlider},
        {"activateDevelopSliderBlacks(QShortcut*)", mForm->blacksSlider},
        {"activateDevelopSliderTemperature(QShortcut*)", mForm->temperatureSlider},
        {"activateDevelopSliderTint(QShortcut*)", mForm->tintSlider},
        {"activateDevelopSliderSaturation(QShortcut*)", mForm->saturationSlider},
        {"activateDevelopSliderVibrance(QShortcut*)", mForm->vibranceSlider},
    };
    const QMetaObject* meta = hub->metaObject();
    for (const auto& row : rows) {
        // The signature must match the declared one exactly, or the lookup gives -1 and the row is
        // passed over.
        const int index = meta->indexOfSignal(row.signal);
        if (index < 0) continue;
        // A copy for the lambda to hold: `rows` is local and gone by the time a shortcut fires.
        TessolHSliderEditWidgetBase* target = row.slider;
        QObject* context = target == mForm->exposureSlider ? static_cast<QObject*>(this) : target;
        const QMetaMethod signal = meta->method(index);
        // A functor cannot be connected by signature: a relay object of the
        // context carries the call.
        auto* relay = new VXDevelopShortcutRelay(
            context, [this, target](QShortcut* shortcut) { activateSliderByShortcut(target, shortcut); });
        // The relay's slot is found by its text signature, so renaming it there would break the
        // connection without a compile error.
        const int slot = relay->metaObject()->indexOfSlot("fire(QShortcut*)");
        // Remembered so that the destructor can cut the connections before the pane goes.
        mShortcutConnections << QObject::connect(hub, signal, relay, relay->metaObject()->method(slot),
                                                 Qt::UniqueConnection);
    }
}

// Puts the keyboard focus in the slider's number field with the text selected, so typing replaces
// the value, then shows a short notice and hands the arrow keys to the slider.
void VXCoreStackPaneColorTone::activateSliderByShortcut(TessolHSliderEditWidgetBase* slider,
                                                        QShortcut* shortcut) {
    if (!slider) return;
    if (QLineEdit* edit = slider->lineEdit()) {
        edit->setFocus(Qt::ShortcutFocusReason);
        edit->selectAll();
    }
    const QString text = tr("%1 Activated").arg(slider->labelText());
    QWidget* main = host() ? host()->mainWidget() : nullptr;
    // Without a main widget the notice goes to the window that holds this pane.
    VXNotifyPopupEvent::post(main ? main->window() : window(), main, text);
    // The arrow keys now move the slider, until Return, Escape or the
    // keyboard going elsewhere.
    delete mShortcutFilter.data();
    // The former filter is deleted just before, so two shortcuts in a row do not leave two sliders
    // answering the same keys. The pane is given as the new filter's parent.
    mShortcutFilter = new VXShortcutSliderEventFilter(slider, shortcut, this);
    mShortcutFilter->setActive(true);
}

#include "moc_vxcorestackpanecolortone.cpp"
