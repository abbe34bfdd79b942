/*
 * Drives a sky filter item and the edge of the bundle's mask from one form. Rows of the JSON table
 * go through the base class, while the edge sliders, the lighting colour, the flip and the resets
 * are handled here through a shared edit session, mEdit, in the order begin, write, live, commit.
 * Choices in the category and sky lists take another path: setParamString holds back an entry
 * highlighted in an open list, and a timer or the closing of the list passes it to applyChoice.
 * The first previewed entry and the saved lighting colour are shared between those previews until
 * the list closes. updateFromBundle brings the widgets back in line with the bundle after a
 * change.
 */
#include "vxcorestackpanesky.h"

#include "vx/framework/VXCoreStackCmd.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/TessolTransformButtons.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"
#include "vxmodulectrlr.h"

namespace {

// One name serves both the asset description below and the lookup in sky(), so the two address the
// same item.
constexpr const char* kSkyClass = "VXCoreFilterSky";
// The fields are filled by position, so their order must follow Kind. The member pointers let the
// shared asset code call this pane's own loaders. QT_TRANSLATE_NOOP only marks the last text and
// leaves it a plain literal, in the context of the base pane and not of this one.
const VXEffectsPaneAssets::Kind kSkyAssets = {
    kSkyClass,
    "SkyCategoryName",
    "SkyTextureName",
    "SkyUserTexture",
    &VXCoreStackPane::loadSkyCategoryCombo,
    &VXCoreStackPane::loadSkyItemCombo,
    &VXCoreStackPane::reloadSkyAssets,
    VXCoreStackPaneSky::kSkiesPage,
    QT_TRANSLATE_NOOP("VXCoreStackPane", "Sky Changed"),
};

// Gives the Form struct and the lambdas, which have no tr of their own, one common translation
// context. Qt returns the source text when there is no translation.
QString skyTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneSky", text);
}

TessolCheckBox* skyCheckBox(QWidget* parent, const char* name) {
    auto* box = new TessolCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

TessolButton* skyButton(QWidget* parent, const char* name) {
    auto* button = new TessolButton(parent);
    button->setObjectName(QLatin1String(name));
    // A minimum and not a fixed size, so a longer translated text can widen the button.
    button->setMinimumSize(50, 20);
    return button;
}

} // namespace

// Some controls have no row on purpose: the two edge sliders act on the mask and not on the sky
// item, and the lighting colour, the flip and the reset buttons have their own handlers. The
// widget names must stay equal to the object names given in setupUi.
QByteArray VXCoreStackPaneSky::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "categoryComboBox", "label": "categoryLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyCategoryName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "textureComboBox", "label": "textureLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyTextureName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "shiftHorizonSlider", "label": "shiftHorizonLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyShiftHorizon", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "opacitySlider", "label": "opacityLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyOpacity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "scaleSlider", "label": "scaleLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyScale", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "warmthSlider", "label": "warmthLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyWarmth", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[43,43,129],[129,128,43]]},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[255,255,255]]},
 {"widget": "hazeSlider", "label": "hazeLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyHaze", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[79,79,79]]},
 {"widget": "blurAmountSlider", "label": "blurAmountLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyBlurAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "blurAngleSlider", "label": "blurAngleLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyBlurAngle", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "cbLighting", "stack_item": "VXCoreFilterSky", "key": "SkyLightingEnable", "item_type": "checkbox"},
 {"widget": "lightingModeComboBox", "label": "lightingModelLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyLightingMode", "item_type": "combo"},
 {"widget": "lightingAmountSlider", "label": "lightingAmountLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyLightingAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "lightingDistanceSlider", "label": "lightingDistanceLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyLightingDistance", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbReflection", "stack_item": "VXCoreFilterSky", "key": "SkyReflectionEnable",
  "item_type": "checkbox"},
 {"widget": "reflectionModeComboBox", "label": "reflectionModelLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyReflectionMode", "item_type": "combo"},
 {"widget": "reflectionAmountSlider", "label": "reflectionAmountLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyReflectionAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "reflectionShiftSlider", "label": "reflectionShiftLabel", "stack_item": "VXCoreFilterSky",
  "key": "SkyReflectionShift", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterSky", "item_type": "groupButtons"}
])");
}

// Rows appear in the order of the calls, since each one takes the next value of row. Entry texts
// and labels stay empty until retranslateUi at the end.
void VXCoreStackPaneSky::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneSky"));
    pane->resize(302, 693);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_1);
    horizontalLayout_1->setObjectName(QStringLiteral("horizontalLayout_1"));
    // The factory styles of the stock skies, named as their styles.
    normalButton = styleButton(styleGroupWidget, "normalButton", QStringLiteral("Night"), true);
    lighterButton = styleButton(styleGroupWidget, "lighterButton", QStringLiteral("Storm"), true);
    darkerButton = styleButton(styleGroupWidget, "darkerButton", QStringLiteral("Clouds"), true);
    darkerButton_2 = styleButton(styleGroupWidget, "darkerButton_2", QStringLiteral("Sunset"), true);
    // Member names and styles differ: lighterButton is Storm and darkerButton is Clouds. The icons
    // therefore follow the style names given above and not the member names.
    vxeffectspane::setPresetIcons({{normalButton, "Sky/Night.png"},
                                   {lighterButton, "Sky/Storm.png"},
                                   {darkerButton, "Sky/Clouds.png"},
                                   {darkerButton_2, "Sky/Sunset.png"}});
    // Qualified because the member of the same name hides the helper function inside Form.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    span(formLayout, row++, line(pane, "line"));
    QHBoxLayout* h = nullptr;
    // rowWidget puts the layout of the new row into h, so h stands for the row made last and is
    // reused for the next head row.
    QWidget* head = rowWidget(pane, "widget_2", &h, 4);
    mLabel_1 = groupLabel(head, "mLabel_1");
    h->addWidget(mLabel_1);
    h->addStretch(1);
    btnImport = skyButton(head, "btnImport");
    btnImport->setCheckable(true); // checked while the extras manager is open
    h->addWidget(btnImport);
    skyResetButton = skyButton(head, "skyResetButton");
    h->addWidget(skyResetButton);
    span(formLayout, row++, head);
    // The row's label is handed back through the last argument, so that retranslateUi can set its
    // text later.
    categoryComboBox = comboRow(pane, formLayout, row++, "categoryLabel", "categoryComboBox", &categoryLabel);
    textureComboBox = comboRow(pane, formLayout, row++, "textureLabel", "textureComboBox", &textureLabel);
    for (TessolComboBox* combo : {categoryComboBox, textureComboBox})
        combo->setIconSize(QSize(16, 16));
    span(formLayout, row++, line(pane, "line_1"));
    QWidget* position = rowWidget(pane, "widget_4", &h, 4);
    mLabel_2 = new TessolLabel(position);
    mLabel_2->setObjectName(QStringLiteral("mLabel_2"));
    h->addWidget(mLabel_2);
    transformButtons = new TessolTransformButtons(position);
    transformButtons->setObjectName(QStringLiteral("transformButtons"));
    transformButtons->setMinimumHeight(28);
    // The sky has no turn and no vertical mirror: only the horizontal flip.
    transformButtons->setFillButtonVisible(false);
    transformButtons->setRotateClockwiseVisible(false);
    transformButtons->setRotateCounterClockwiseVisible(false);
    h->addWidget(transformButtons);
    h->addStretch(1);
    span(formLayout, row++, position);
    shiftHorizonSlider = slider<TessolHSliderEditWidget>(pane, "shiftHorizonSlider");
    span(formLayout, row++, shiftHorizonSlider);
    opacitySlider = slider<TessolHSliderEditWidget>(pane, "opacitySlider");
    span(formLayout, row++, opacitySlider);
    fadeEdgeSlider = slider<TessolHSliderEditWidget>(pane, "fadeEdgeSlider");
    // The edge sliders are not in the binding table, so their range is set here. It equals the
    // range fadeFromSlider clamps to.
    fadeEdgeSlider->setRange(-100, 100);
    span(formLayout, row++, fadeEdgeSlider);
    shiftEdgeSlider = slider<TessolHSliderEditWidget>(pane, "shiftEdgeSlider");
    shiftEdgeSlider->setRange(-100, 100);
    span(formLayout, row++, shiftEdgeSlider);
    scaleSlider = slider<TessolHSliderEditWidget>(pane, "scaleSlider");
    span(formLayout, row++, scaleSlider);
    span(formLayout, row++, line(pane, "line_2"));
    mLabel_3 = new TessolLabel(pane);
    mLabel_3->setObjectName(QStringLiteral("mLabel_3"));
    span(formLayout, row++, mLabel_3);
    warmthSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "warmthSlider");
    span(formLayout, row++, warmthSlider);
    brightnessSlider = slider<TessolGradientSteppedHSliderEditWidget>(pane, "brightnessSlider");
    span(formLayout, row++, brightnessSlider);
    hazeSlider = slider<TessolGradientHSliderEditWidget>(pane, "hazeSlider");
    span(formLayout, row++, hazeSlider);
    blurAmountSlider = slider<TessolHSliderEditWidget>(pane, "blurAmountSlider");
    span(formLayout, row++, blurAmountSlider);
    blurAngleSlider = slider<TessolHSliderEditWidget>(pane, "blurAngleSlider");
    span(formLayout, row++, blurAngleSlider);
    span(formLayout, row++, line(pane, "line_3"));
    QWidget* fore = rowWidget(pane, "widget_3", &h, 4);
    mLabel_4 = groupLabel(fore, "mLabel_4");
    h->addWidget(mLabel_4);
    h->addStretch(1);
    foregroundResetButton = skyButton(fore, "foregroundResetButton");
    h->addWidget(foregroundResetButton);
    span(formLayout, row++, fore);
    cbLighting = skyCheckBox(pane, "cbLighting");
    span(formLayout, row++, cbLighting);
    {
        // The mode, and beside it the lighting colour, picked on the photo
        // or chosen.
        lightingModelLabel = new TessolLabel(pane);
        lightingModelLabel->setObjectName(QStringLiteral("lightingModelLabel"));
        // Label and field share one row, so row is raised only when the field is placed at the end
        // of the block.
        formLayout->setWidget(row, QFormLayout::LabelRole, lightingModelLabel);
        QHBoxLayout* c = nullptr;
        QWidget* field = rowWidget(pane, "widget_51", &c, 4);
        lightingModeComboBox = new TessolComboBox(field);
        lightingModeComboBox->setObjectName(QStringLiteral("lightingModeComboBox"));
        lightingModeComboBox->setComboStyle(0);
        c->addWidget(lightingModeComboBox);
        c->addStretch(1);
        lightingColorDropper = new TessolDropperToolButton(field);
        lightingColorDropper->setObjectName(QStringLiteral("lightingColorDropper"));
        lightingColorDropper->setCheckable(true);
        c->addWidget(lightingColorDropper);
        lightingColorPicker = new TessolColorPickerButton(field);
        lightingColorPicker->setObjectName(QStringLiteral("lightingColorPicker"));
        lightingColorPicker->setFixedSize(30, 20);
        c->addWidget(lightingColorPicker);
        formLayout->setWidget(row++, QFormLayout::FieldRole, field);
    }
    // The entries start without text and get it in retranslateUi. Each index is also stored as a
    // string property, so entry 1 has MenuEntry1 set to "1". The temporary Latin-1 array lives
    // until the end of the statement, which keeps the name pointer valid during the call.
    for (int i = 0; i < 2; ++i) {
        lightingModeComboBox->addItem(QString());
        lightingModeComboBox->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(),
                                          QString::number(i));
    }
    lightingAmountSlider = slider<TessolHSliderEditWidget>(pane, "lightingAmountSlider");
    span(formLayout, row++, lightingAmountSlider);
    lightingDistanceSlider = slider<TessolHSliderEditWidget>(pane, "lightingDistanceSlider");
    span(formLayout, row++, lightingDistanceSlider);
    span(formLayout, row++, line(pane, "line_4"));
    cbReflection = skyCheckBox(pane, "cbReflection");
    span(formLayout, row++, cbReflection);
    reflectionModeComboBox = comboRow(pane, formLayout, row++, "reflectionModelLabel",
                                      "reflectionModeComboBox", &reflectionModelLabel);
    // The count must match the list of mode names in retranslateUi, which is read with the same
    // seven indices.
    for (int i = 0; i < 7; ++i) {
        reflectionModeComboBox->addItem(QString());
        reflectionModeComboBox->setProperty(QStringLiteral("MenuEntry%1").arg(i).toLatin1().constData(),
                                            QString::number(i));
    }
    reflectionAmountSlider = slider<TessolHSliderEditWidget>(pane, "reflectionAmountSlider");
    span(formLayout, row++, reflectionAmountSlider);
    reflectionShiftSlider = slider<TessolHSliderEditWidget>(pane, "reflectionShiftSlider");
    span(formLayout, row++, reflectionShiftSlider);
    // Has to follow the loops that add the entries, because setItemText changes only entries that
    // exist.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneSky::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(skyTr("Sky"));
    normalButton->setToolTip(skyTr("Night Style"));
    lighterButton->setToolTip(skyTr("Storm Style"));
    darkerButton->setToolTip(skyTr("Clouds Style"));
    darkerButton_2->setToolTip(skyTr("Sunset Style"));
    moreButton->setToolTip(skyTr("More Styles..."));
    moreButton->setText(skyTr("More"));
    mLabel_1->setText(skyTr("Sky:"));
    btnImport->setText(skyTr("Import"));
    btnImport->setToolTip(skyTr("Open Extras Manager"));
    skyResetButton->setText(skyTr("Reset"));
    skyResetButton->setToolTip(skyTr("Reset Sky"));
    categoryLabel->setText(skyTr("Category"));
    categoryLabel->setToolTip(skyTr("Select the sky category"));
    categoryComboBox->setToolTip(skyTr("Select the sky category"));
    textureLabel->setText(skyTr("Sky"));
    textureLabel->setToolTip(skyTr("Select the sky"));
    textureComboBox->setToolTip(skyTr("Select the sky"));
    mLabel_2->setText(skyTr("Position:"));
    label(shiftHorizonSlider, skyTr("Shift Horizon"), "shiftHorizonLabel", QString());
    label(opacitySlider, skyTr("Opacity"), "opacityLabel", skyTr("Set the strength or opacity of the sky"));
    label(fadeEdgeSlider, skyTr("Fade Edge"), "fadeEdgeLabel", QString());
    label(shiftEdgeSlider, skyTr("Shift Edge"), "shiftEdgeLabel", QString());
    label(scaleSlider, skyTr("Scale"), "scaleLabel", skyTr("Adjust the size of the sky"));
    mLabel_3->setText(skyTr("Appearance:"));
    label(warmthSlider, skyTr("Warmth"), "warmthLabel", skyTr("Adjust the warmth of the sky"));
    label(brightnessSlider, skyTr("Brightness"), "brightnessLabel",
          skyTr("Adjust the brightness of the sky"));
    label(hazeSlider, skyTr("Haze"), "hazeLabel", skyTr("Adjust the haze of the sky"));
    label(blurAmountSlider, skyTr("Blur Amount"), "blurAmountLabel", skyTr("Adjust the blur amount"));
    label(blurAngleSlider, skyTr("Blur Angle"), "blurAngleLabel", skyTr("Adjust the blur angle"));
    mLabel_4->setText(skyTr("Foreground:"));
    foregroundResetButton->setText(skyTr("Reset"));
    foregroundResetButton->setToolTip(skyTr("Reset Foreground"));
    cbLighting->setText(skyTr("Lighting:"));
    lightingModelLabel->setText(skyTr("Mode"));
    lightingModelLabel->setToolTip(skyTr("Set the lighting mode"));
    // The position is the meaning: entry 0 carries the value "0" in its property, so swapping the
    // texts alone would put the wrong name on a mode.
    lightingModeComboBox->setItemText(0, skyTr("Multiply"));
    lightingModeComboBox->setItemText(1, skyTr("Screen"));
    lightingColorDropper->setToolTip(skyTr("Select the lighting color"));
    lightingColorPicker->setToolTip(skyTr("Select the lighting color"));
    lightingColorPicker->setText(QString());
    label(lightingAmountSlider, skyTr("Amount"), "lightingAmountLabel", QString());
    label(lightingDistanceSlider, skyTr("Distance"), "lightingDistanceLabel", QString());
    cbReflection->setText(skyTr("Reflection:"));
    reflectionModelLabel->setText(skyTr("Mode"));
    reflectionModelLabel->setToolTip(skyTr("Set the reflection mode"));
    // Listed in entry order, from 0 for Overlay to 6 for Hard Light. A new mode needs its place
    // here, and the counts of both loops raised.
    const char* modes[] = {"Overlay", "Screen", "Lighten", "Darken", "Multiply", "Soft Light", "Hard Light"};
    for (int i = 0; i < 7; ++i)
        reflectionModeComboBox->setItemText(i, skyTr(modes[i]));
    label(reflectionAmountSlider, skyTr("Amount"), "reflectionAmountLabel", QString());
    label(reflectionShiftSlider, skyTr("Shift Vertical"), "reflectionShiftLabel", QString());
}

// The widgets have to exist before anything is attached or connected, so setupUi comes first.
VXCoreStackPaneSky::VXCoreStackPaneSky(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()), mAssets(this, &mEdit, kSkyAssets) {
    mForm->setupUi(this);
    mAssets.attach(mForm->categoryComboBox, mForm->textureComboBox, mForm->btnImport);
    connect(mForm->transformButtons, &TessolTransformButtons::flipHorizontalClicked, this,
            &VXCoreStackPaneSky::onFlipHorizontalClicked);
    connect(mForm->skyResetButton, &QAbstractButton::clicked, this, &VXCoreStackPaneSky::onResetSkyClicked);
    // Both edge sliders get the same wiring. The lambdas copy fade, because the loop variable is
    // gone by the time a signal arrives.
    for (const bool fade : {true, false}) {
        TessolHSliderEditWidget* s = fade ? mForm->fadeEdgeSlider : mForm->shiftEdgeSlider;
        // Movement in progress reports false and only previews; the finished value below reports
        // true and also makes the entry.
        connect(s, &TessolHSliderEditWidget::valueChanging, this,
                [this, fade](int v) { edgeMoved(fade, v, false); });
        connect(s, &TessolHSliderEditWidget::valueChanged, this,
                [this, fade](int v) { edgeMoved(fade, v, true); });
        // The label: held, the edge as found while held; double-clicked,
        // back to it as one entry.
        mEdit.bindResetLabel(
            s->label(), [this] { return bundle() && bundle()->maskGroup(); },
            [this, fade] {
                VXCoreStackMaskGroup* mask = bundle() ? bundle()->maskGroup() : nullptr;
                if (!mask) return;
                // Only one half of the edge is put back. With a shift of 20 and a fade of 140, the
                // Fade Edge label sets (20, 100) and the Shift Edge label sets (0, 140).
                mask->setEdge(fade ? mask->edgeShift() : 0, fade ? 100 : mask->edgeFade());
                bundle()->invalidate(2, 2);
            },
            [fade] { return fade ? skyTr("Fade Edge") : skyTr("Shift Edge"); });
    }
    connect(mForm->foregroundResetButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneSky::onResetForegroundClicked);
    mLighting.attach(mForm->lightingColorPicker, nullptr);
    mDropper.attach(mForm->lightingColorDropper);
    // A single shot gives one preview per wait; setParamString starts the timer anew for each
    // highlighted entry.
    mPreviewTimer.setSingleShot(true);
    mPreviewTimer.setInterval(kPreviewDelayMs);
    connect(&mPreviewTimer, &QTimer::timeout, this, &VXCoreStackPaneSky::applyWaitingPreview);
}

VXCoreStackPaneSky::~VXCoreStackPaneSky() {
    // A preview waiting when the pane goes applies nothing; an armed
    // dropper ends the session it began.
    mPreviewTimer.stop();
    mPreviewCombo = nullptr;
    // Finished only while running, so closing the pane with the dropper idle ends no session.
    if (mDropper.isRunning()) mDropper.finish();
    delete mForm;
}

// Looked up on each call and not kept, so a rebind leaves no stale pointer behind. The result is
// null without a bundle or when the lookup finds no sky item, and callers check for that.
VXCoreStackItem* VXCoreStackPaneSky::sky() const {
    return bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kSkyClass)) : nullptr;
}

// The steps build on each other: the base class takes the bind info, the asset lists are set up,
// the table is bound to the bundle, and only then are the values shown. The first failure stops
// the rest. A cancel is passed on unlogged, while other errors are logged.
VXResult VXCoreStackPaneSky::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    mAssets.setUp();
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// A waiting preview belongs to the old bundle, so it is dropped before the switch and cannot be
// written into the new one. The dropper's session is ended before the switch for the same reason.
VXResult VXCoreStackPaneSky::rebind(const VXCoreStackPaneBindInfo& info) {
    mPreviewTimer.stop();
    mPreviewCombo = nullptr;
    mDropper.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The asset lists are refreshed on both sides of the base call, since the base class also handles
// the two combos through their rows in the table. An error from the base does not stop the
// remaining refreshes and is returned at the end.
VXResult VXCoreStackPaneSky::updateFromBundle() {
    mAssets.refresh();
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mAssets.refresh();
    mLighting.refresh();
    applyEnableRules();
    // The edge sliders show the mask's edge (as found without a mask).
    VXCoreStackMaskGroup* mask = bundle() ? bundle()->maskGroup() : nullptr;
    // Without the blockers, setValue could signal edgeMoved, and merely showing a bundle would
    // then edit it or give it a mask. They hold until the end of the function.
    const QSignalBlocker fade(mForm->fadeEdgeSlider), shift(mForm->shiftEdgeSlider);
    // No mask counts as a fade of 100 and a shift of 0, which puts both sliders at 0.
    mForm->fadeEdgeSlider->setValue(sliderFromFade(mask ? mask->edgeFade() : 100));
    mForm->shiftEdgeSlider->setValue(mask ? mask->edgeShift() : 0);
    return result;
}

// Maps the slider's -100 to 100 onto a fade of -100 to 200, with 0 at the neutral 100. The lower
// half moves twice as fast: -100 gives -100, -50 gives 0, 50 gives 150 and 100 gives 200.
int32_t VXCoreStackPaneSky::fadeFromSlider(int32_t value) {
    value = std::clamp(value, -100, 100);
    return value < 0 ? 100 + 2 * value : 100 + value;
}

// The inverse of fadeFromSlider: 140 gives 40 and 0 gives -50. Odd fades below 100 fall between
// two slider steps and are rounded, with ties going to the even number by default, so 51 and 53
// both give -24, which maps back to 52.
int32_t VXCoreStackPaneSky::sliderFromFade(int32_t fade) {
    fade = std::clamp(fade, -100, 200);
    return fade <= 100 ? int32_t(std::nearbyint((fade - 100) / 2.0)) : fade - 100;
}

// Serves both edge sliders, during the drag and at its end. Nothing happens without a bundle or a
// stack controller, or when the bundle takes no mask.
void VXCoreStackPaneSky::edgeMoved(bool fade, int32_t value, bool final) {
    VXCoreStackBundle* b = bundle();
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!b || !stack || !b->supportsMask()) return;
    // A bundle without a mask gets one first (an empty mask changes
    // nothing), so the gesture records only the edge.
    VXCoreStackMaskGroup* mask = b->maskGroup();
    // makeMask fills mask by reference and returns nonzero on failure, in which case the gesture
    // is dropped before a session is opened.
    if (!mask && stack->makeMask(b, mask)) return;
    mEdit.begin();
    // setEdge takes the shift first and the fade second, and the half that is not moved is passed
    // back unchanged. A fade slider at -30 writes a fade of 40 and keeps the shift.
    mask->setEdge(fade ? mask->edgeShift() : value, fade ? fadeFromSlider(value) : mask->edgeFade());
    b->invalidate(2, 2);
    mEdit.live();
    if (final)
        mEdit.commit([fade, value](VXCoreStackCmdBundleChange* cmd) {
            // The entry's text gets the slider's own number, so a fade shown as -30 is reported as
            // -30 and not as the stored 40.
            fade ? cmd->setValueTextMaskFadeEdge(value) : cmd->setValueTextMaskShiftEdge(value);
        });
}

// Controls that depend on a switched-off check box are disabled, and both groups are disabled
// without a sky item. The check boxes are left out, so a group can be turned on again.
void VXCoreStackPaneSky::applyEnableRules() {
    VXCoreStackItem* item = sky();
    const bool lighting = item && item->paramBool("SkyLightingEnable", true);
    const bool reflection = item && item->paramBool("SkyReflectionEnable");
    for (QWidget* w : std::initializer_list<QWidget*>{
             mForm->lightingModeComboBox, mForm->lightingModelLabel, mForm->lightingAmountSlider,
             mForm->lightingDistanceSlider, mForm->lightingColorPicker, mForm->lightingColorDropper})
        w->setEnabled(lighting);
    for (QWidget* w :
         std::initializer_list<QWidget*>{mForm->reflectionModeComboBox, mForm->reflectionModelLabel,
                                         mForm->reflectionAmountSlider, mForm->reflectionShiftSlider})
        w->setEnabled(reflection);
}

// Takes over the category and sky lists only; other widgets, and a null desc, go to the base
// class.
void VXCoreStackPaneSky::setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) {
    auto* combo = desc ? qobject_cast<QComboBox*>(desc->widget) : nullptr;
    if (!combo || (combo != mForm->categoryComboBox && combo != mForm->textureComboBox)) {
        VXCoreStackPane::setParamString(desc, value);
        return;
    }
    // An entry highlighted in the open list waits a second before it is
    // previewed: moving through the list renders nothing.
    if (liveUpdateActive() && combo->view() && combo->view()->isVisible()) {
        // Only the latest highlighted entry is kept. Starting a running timer restarts its wait,
        // so passing quickly over five entries previews just the one where the highlight rests.
        mPreviewCombo = combo;
        mPreviewValue = value;
        mPreviewTimer.start();
        return;
    }
    // The pick: the list's preview has written it already (its lighting
    // colour stays as the preview left it), or it is written now.
    VXCoreStackItem* item = sky();
    const char* key = combo == mForm->categoryComboBox ? "SkyCategoryName" : "SkyTextureName";
    // Writing an equal value again would run applyChoice once more and could disturb the lighting
    // colour, so an unchanged choice ends here.
    if (item && item->paramString(key) == value) return;
    applyChoice(combo, value, false);
}

// Called by the timer and by the closing of the list, whichever comes first. Taking the combo out
// of mPreviewCombo makes the second call find null and do nothing, so an entry is applied once.
void VXCoreStackPaneSky::applyWaitingPreview() {
    mPreviewTimer.stop();
    QPointer<QComboBox> combo = std::exchange(mPreviewCombo, nullptr);
    if (!combo) return;
    applyChoice(combo, mPreviewValue, true);
    // The preview is written outside an edit session, so the stack has to be told about it here.
    notifyStackChanged(false);
}

// Writes a category or sky into the item, for a preview as well as for the final pick. The order
// counts: the choice is written first, then the lighting colour is saved, then the texture image
// is updated, and only then is the saved colour put back where needed.
void VXCoreStackPaneSky::applyChoice(QComboBox* combo, const QString& value, bool preview) {
    VXCoreStackItem* item = sky();
    if (!item || !combo) return;
    const bool category = combo == mForm->categoryComboBox;
    // Categories are matched by their visible text and skies by the data stored with the entry,
    // both case-sensitively. An entry that is not found gives -1.
    const int index = category
                          ? combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive)
                          : combo->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    bool first = false;
    if (preview && index >= 0) {
        // A value of -1 means that nothing has been previewed since the list was opened. If entry
        // 3 is previewed first, then 5, then 3 again, first is true for both visits to 3, so the
        // saved lighting colour returns with it.
        if (mFirstPreviewIndex < 0) mFirstPreviewIndex = index;
        first = index == mFirstPreviewIndex;
    }
    // Texts no entry carries write nothing: a name is never used as a path
    // here.
    if (category)
        mAssets.categoryChosen(value);
    else
        mAssets.nameChosen(value);
    if (!mLightingSaved) {
        // Taken before updateTextureImage runs and kept for the whole time the list is open. A
        // pick without a preview leaves the flag false, so the next call saves the colour afresh.
        mSavedLighting = item->paramVXVec3F("SkyLightingColor");
        mLightingSaved = preview;
    }
    VXCoreFilterSky::updateTextureImage(item);
    // Applies only to the entry previewed first; for other entries the colour stays as
    // updateTextureImage leaves it.
    if (first) item->setParamVXVec3F("SkyLightingColor", mSavedLighting);
    mLighting.refresh();
    applyEnableRules();
}

void VXCoreStackPaneSky::comboPopupHidden() {
    // The entry waiting when the list closes is applied at once; the next
    // list starts over.
    applyWaitingPreview();
    // Cleared after the waiting entry is applied, because applyChoice still compares with the
    // first index and uses the saved colour.
    mFirstPreviewIndex = -1;
    mLightingSaved = false;
}

// Puts the two edge fields right behind the opacity field: opacity, scale becomes opacity, fade
// edge, shift edge, scale. They are removed first so that neither appears twice when the list
// already holds them.
void VXCoreStackPaneSky::setTabFocusList(const QList<QWidget*>& widgets) {
    QList<QWidget*> list = widgets;
    const int opacity = list.indexOf(mForm->opacitySlider->lineEdit());
    list.removeAll(mForm->fadeEdgeSlider->lineEdit());
    list.removeAll(mForm->shiftEdgeSlider->lineEdit());
    // The position is looked up again because the removals may have moved it. When the opacity
    // field is missing, the edge fields go to the end.
    const int at = opacity < 0 ? list.size() : list.indexOf(mForm->opacitySlider->lineEdit()) + 1;
    list.insert(at, mForm->fadeEdgeSlider->lineEdit());
    // The insert above has made the list one longer, so this index is valid even at the end.
    list.insert(at + 1, mForm->shiftEdgeSlider->lineEdit());
    VXCoreStackPane::setTabFocusList(list);
}

// Both parts are reset in one call and therefore make a single entry.
void VXCoreStackPaneSky::onResetClicked() {
    resetParts(true, true);
}

// The base class handles the change first, so the rules are then read from the item after that.
// Only the two check boxes affect them, and other widgets skip the work.
void VXCoreStackPaneSky::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::didChangeItem(desc);
    if (desc && (desc->widget == mForm->cbLighting || desc->widget == mForm->cbReflection))
        applyEnableRules();
}

// Wraps a change made by one click in a complete session. The change gets a sky item that is never
// null, and text names the entry when it is committed. Without a sky item neither function is
// called.
void VXCoreStackPaneSky::changeAsOneStep(const std::function<void(VXCoreStackCmdBundleChange*)>& text,
                                         const std::function<void(VXCoreStackItem*)>& change) {
    VXCoreStackItem* item = sky();
    if (!item) return;
    mEdit.begin();
    change(item);
    mEdit.live();
    mEdit.commit(text);
    // The widgets are refreshed after the commit, because the change went to the item directly and
    // not through them.
    updateFromBundle();
}

void VXCoreStackPaneSky::onImportButtonClicked() {
    mAssets.importClicked();
}

void VXCoreStackPaneSky::onFlipHorizontalClicked() {
    changeAsOneStep([](VXCoreStackCmdBundleChange* cmd) { cmd->setValueTextFlipHorizontal(); },
                    [](VXCoreStackItem* item) {
                        // The flip is kept as an integer: zero becomes 1, and a nonzero value
                        // becomes 0.
                        item->setParamInt("SkyFlipHorizontal", item->paramInt("SkyFlipHorizontal") ? 0 : 1);
                    });
}

void VXCoreStackPaneSky::onResetSkyClicked() {
    resetParts(true, false);
}

void VXCoreStackPaneSky::onResetForegroundClicked() {
    resetParts(false, true);
}

// Shared by the full reset and the two partial ones. The resets and the mask edge are changed
// inside one session, so they are undone together.
void VXCoreStackPaneSky::resetParts(bool skyPart, bool foreground) {
    VXCoreStackItem* item = sky();
    if (!item) return;
    mEdit.begin();
    if (skyPart) VXCoreFilterSky::resetSky(item);
    if (foreground) VXCoreFilterSky::resetForeground(item);
    // The sky's reset takes a faded or shifted edge back to none as well.
    if (VXCoreStackMaskGroup* mask = skyPart && bundle() ? bundle()->maskGroup() : nullptr;
        mask && (mask->edgeFade() != 100 || mask->edgeShift() != 0)) {
        // Reached only when the sky part is reset and the edge differs from a shift of 0 and a
        // fade of 100. A foreground reset leaves the mask alone, and an untouched edge causes no
        // extra invalidation.
        mask->setEdge(0, 100);
        bundle()->invalidate(2, 2);
    }
    mEdit.live();
    // Both flags give "Reset", the sky alone "Reset Sky", and otherwise the text is "Reset
    // Foreground".
    mEdit.commit(skyPart && foreground ? skyTr("Reset")
                 : skyPart             ? skyTr("Reset Sky")
                                       : skyTr("Reset Foreground"),
                 QString());
    updateFromBundle();
}

// A live sample is written and shown without making an entry. The item is checked before begin, so
// no session is opened when there is nothing to write to.
void VXCoreStackPaneSky::colorDropperChanging(const QColor& color) {
    if (!sky()) return;
    mEdit.begin();
    mLighting.write(color);
    mEdit.live();
    mLighting.refresh();
}

void VXCoreStackPaneSky::colorDropperChanged(const QColor& color) {
    if (!sky()) return;
    // The commit comes before the dropper is finished, so the colour is recorded while its session
    // is still open.
    mLighting.commit(color);
    // The colour is taken: the session ends (and unchecks the dropper).
    mDropper.finish();
}

#include "moc_vxcorestackpanesky.cpp"
