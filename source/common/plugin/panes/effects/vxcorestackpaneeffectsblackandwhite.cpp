/*
 * Runs a black-and-white pane on two paths. Plain sliders, the check box, the styles and the film
 * list are bound by a JSON table, and their changes come back through didChangeItem. Conversion
 * type, automatic switches, toner list, colour swap and photo drags have slots that open an edit
 * on mEdit, change the bundle, commit one undo entry and refresh through updateFromBundle. That
 * refresh blocks the signals of the controls it sets itself, so showing the state never starts
 * another edit. The toner preview and the photo drag span several events, so mTonerPreview,
 * mDragRange and mToolConnections remember what is under way.
 */
#include "vxcorestackpaneeffectsblackandwhite.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxbwcolorresponse.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxmodulectrlr.h"

namespace {

// The filter class that both toner colour editors write to.
constexpr const char* kBWClass = "VXCoreFilterBlackAndWhite";
// Pixels of drag (at 100 %) per unit of response.
constexpr double kBWDragScale = 400.0;

// The context string is the lookup key for the translations, so it has to stay as it is even if
// the class is renamed.
QString bwTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneEffectsBlackAndWhite", text);
}

// Zero margins keep the stacked sections aligned with one another; the pane's own layout supplies
// the outer margin.
QFormLayout* bwSectionLayout(QWidget* section) {
    auto* form = new QFormLayout(section);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(1);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setFormAlignment(Qt::AlignRight | Qt::AlignTop);
    return form;
}

// Each section is a widget of its own, so hiding it removes its rows together. The fixed vertical
// policy leaves spare height to the stretch at the end of the pane.
QWidget* bwSection(QWidget* pane, QVBoxLayout* layout, const char* name) {
    auto* w = new QWidget(pane);
    w->setObjectName(QLatin1String(name));
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(w);
    return w;
}

// Starts collapsed. The header stores the state, and updateConversionLayout reads it to show or
// hide the section below.
TessolAdvancedWidget* bwHeader(QWidget* parent, const char* name) {
    auto* adv = new TessolAdvancedWidget(parent);
    adv->setObjectName(QLatin1String(name));
    adv->setExpanded(false);
    return adv;
}

// Texts are stored untranslated and go through bwTr when the labels are set. name and label are
// object names that the binding table refers to.
struct BWSliderRow {
    const char* name;
    const char* label;
    const char* text;
    const char* tip;
};
// The index is shared with Form::toneSliders: setupUi creates slider i from row i and
// retranslateUi labels it from the same row. The order here is therefore the order on screen.
const BWSliderRow kToneRows[6] = {
    {"brightnessSlider", "brightnessLabel", "Brightness", "Set the overall brightness of the image"},
    {"contrastSlider", "contrastLabel", "Contrast",
     "Set the overall contrast or balance of lights and darks"},
    {"highlightsSlider", "highlightsLabel", "Highlights",
     "Recover details in the bright highlights like clouds"},
    {"shadowsSlider", "shadowsLabel", "Shadows", "Reveal details in the deep shadows"},
    {"whitesSlider", "whitesLabel", "Whites", "Set the amount of pure white"},
    {"blacksSlider", "blacksLabel", "Blacks", "Set the amount of pure black"},
};

} // namespace

// The colour response rows come from a shared helper, and the literal continues with a comma, so
// the helper's text must be non-empty and must not end in one. The rows reach three filters by
// name: channel mixer, black and white, film grain. The two hue sliders, the colour buttons, the
// conversion list and the toner list have no row, because they need code of their own below.
QByteArray VXCoreStackPaneEffectsBlackAndWhite::bindingTable() {
    return "[" + vxbwcolorresponse::bindingRows() + QByteArrayLiteral(R"(,
 {"widget": "filterSlider", "label": "filterLabel", "stack_item": "VXCoreFilterBlackAndWhiteChannelMixer",
  "key": "BlackAndWhiteChannelMixerFilter", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "brightnessSlider", "label": "brightnessLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteBrightness", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[64,64,64],[255,255,255]]},
 {"widget": "contrastSlider", "label": "contrastLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteContrast", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[128,128,128],[128,128,128]]},
 {"widget": "highlightsSlider", "label": "highlightsLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteHilites", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[128,128,128],[255,255,255]]},
 {"widget": "shadowsSlider", "label": "shadowsLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteShadows", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[128,128,128]]},
 {"widget": "whitesSlider", "label": "whitesLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteWhites", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[128,128,128],[255,255,255]]},
 {"widget": "blacksSlider", "label": "blacksLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteBlacks", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100",
  "gradient_colors": [[0,0,0],[128,128,128]]},
 {"widget": "detailSlider", "label": "detailLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteDetail", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "hiliteAmountSlider", "label": "hiliteAmountLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteHiliteAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "balanceSlider", "label": "balanceLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteTonerBalance", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "shadowAmountSlider", "label": "shadowAmountLabel", "stack_item": "VXCoreFilterBlackAndWhite",
  "key": "BlackAndWhiteShadowAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbPreserveWB", "stack_item": "VXCoreFilterBlackAndWhite", "key": "BlackAndWhiteTonerPreserve",
  "item_type": "checkbox"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterBlackAndWhite", "item_type": "groupButtons"},
 {"widget": "filmGrainComboBox", "stack_item": "VXCoreFilterFilmGrain", "key": "FilmGrainName",
  "item_type": "combo", "item_value_type": "string"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterFilmGrain",
  "key": "FilmGrainAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "sizeSlider", "label": "sizeLabel", "stack_item": "VXCoreFilterFilmGrain",
  "key": "FilmGrainSize", "item_type": "sliderFloat", "range": "Automatic"}
])");
}

// The five parameters that together make a toner; the same list serves for reading, comparing and
// writing one. The "preserve" check box is not among them, so choosing a stock toner leaves it as
// it was. Built once, on the first call.
const VXCoreStackPaneColorData::Keys& VXCoreStackPaneEffectsBlackAndWhite::tonerKeys() {
    static const Keys keys{"BlackAndWhiteTonerBalance", "BlackAndWhiteHiliteAmount",
                           "BlackAndWhiteHiliteColor", "BlackAndWhiteShadowAmount",
                           "BlackAndWhiteShadowColor"};
    return keys;
}

// Builds the pane as a vertical stack of section widgets, so that sections can be hidden
// independently. Object names matter beyond styling: the binding table finds its widgets by them.
void VXCoreStackPaneEffectsBlackAndWhite::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty())
        pane->setObjectName(QStringLiteral("VXCoreStackPaneEffectsBlackAndWhite"));
    pane->resize(242, 938);
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    effectsBWLayout = new QVBoxLayout(pane);
    effectsBWLayout->setObjectName(QStringLiteral("effectsBWLayout"));
    effectsBWLayout->setSpacing(1);
    effectsBWLayout->setContentsMargins(10, 9, 10, 12);

    widget_6 = bwSection(pane, effectsBWLayout, "widget_6");
    QFormLayout* top = bwSectionLayout(widget_6);
    // The helper returns the group and stores its layout in the second argument, which the next
    // line uses.
    styleGroupWidget = styleGroup(widget_6, &horizontalLayout);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    greenButton = styleButton(styleGroupWidget, "greenButton", QStringLiteral("Green"), true);
    yellowButton = styleButton(styleGroupWidget, "yellowButton", QStringLiteral("Yellow"), true);
    redButton = styleButton(styleGroupWidget, "redButton", QStringLiteral("Red"), true);
    infraredButton = styleButton(styleGroupWidget, "infraredButton", QStringLiteral("Infrared"), true);
    for (TessolToolButtonItem* b : {greenButton, yellowButton, redButton, infraredButton})
        b->setMinimumSize(46, 40);
    // Qualified, since the plain name would find the member of this struct.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxpaneform::setPanePicture(moreButton, "MoreRound.png");
    moreButton->setMinimumSize(46, 40);
    // Runs after the five buttons exist and have their minimum sizes, because it works on the
    // group as a whole.
    fitStyleTexts(styleGroupWidget, 0.9);
    span(top, 0, styleGroupWidget);
    span(top, 1, line(widget_6, "line"));
    mLabel_6 = groupLabel(widget_6, "mLabel_6");
    span(top, 2, mLabel_6);
    colorResponseComboBox = new TessolComboBox(widget_6);
    colorResponseComboBox->setObjectName(QStringLiteral("colorResponseComboBox"));
    colorResponseComboBox->setComboStyle(0);
    colorResponseComboBox->setMinimumHeight(22);
    // Two empty entries whose positions carry the meaning: 0 is colour response, 1 is channel
    // mixer. retranslateUi fills in the texts, and the slot and the refresh rely on these indexes.
    colorResponseComboBox->addItem(QString());
    colorResponseComboBox->addItem(QString());
    top->setWidget(3, QFormLayout::LabelRole, colorResponseComboBox);

    colorResponseWidget = bwSection(pane, effectsBWLayout, "colorResponseWidget");
    QFormLayout* response = bwSectionLayout(colorResponseWidget);
    // Reused for several rows: rowWidget points it at the layout of the row it has just made, so
    // the addWidget calls that follow go to the latest row.
    QHBoxLayout* h = nullptr;
    QWidget* widget_3 = rowWidget(colorResponseWidget, "widget_3", &h, 2);
    // The dropper's glyph: the button's text would not fit it.
    dropButton = new TessolDropperToolButton(widget_3);
    dropButton->setObjectName(QStringLiteral("dropButton"));
    dropButton->setFixedSize(32, 32);
    dropButton->setIconSize(QSize(24, 24));
    dropButton->setCheckable(true);
    h->addWidget(dropButton);
    h->addStretch(1);
    autoColorResponseButton = new TessolButton(widget_3);
    autoColorResponseButton->setObjectName(QStringLiteral("autoColorResponseButton"));
    autoColorResponseButton->setCheckable(true);
    autoColorResponseButton->setMinimumSize(60, 20);
    h->addWidget(autoColorResponseButton);
    response->setWidget(0, QFormLayout::FieldRole, widget_3);
    // Slider i takes its name from kRows[i] and its text from the same row in retranslateUi. Row 0
    // holds the buttons, so the six sliders take rows 1 to 6 and the line row 7.
    for (int i = 0; i < 6; ++i) {
        responseSliders[i] = slider<TessolGradientSteppedHSliderEditWidget>(colorResponseWidget,
                                                                            vxbwcolorresponse::kRows[i].name);
        span(response, 1 + i, responseSliders[i]);
    }
    span(response, 7, line(colorResponseWidget, "line_5"));

    channelMixerWidget = bwSection(pane, effectsBWLayout, "channelMixerWidget");
    QFormLayout* mixer = bwSectionLayout(channelMixerWidget);
    filterSlider = slider<TessolGradientHSliderEditWidget>(channelMixerWidget, "filterSlider");
    span(mixer, 0, filterSlider);
    span(mixer, 1, line(channelMixerWidget, "line_2"));

    // The header and its Auto button share a row outside toneWidget, so the button stays reachable
    // while the section is collapsed.
    QHBoxLayout* toneRow = nullptr;
    QWidget* widget_4 = bwSection(pane, effectsBWLayout, "widget_4");
    toneRow = new QHBoxLayout(widget_4);
    toneRow->setSpacing(2);
    toneRow->setContentsMargins(0, 0, 0, 0);
    toneAdv = bwHeader(widget_4, "toneAdv");
    toneRow->addWidget(toneAdv, 1);
    autoToneButton = new TessolButton(widget_4);
    autoToneButton->setObjectName(QStringLiteral("autoToneButton"));
    autoToneButton->setCheckable(true);
    autoToneButton->setMinimumSize(60, 20);
    toneRow->addWidget(autoToneButton);
    toneWidget = bwSection(pane, effectsBWLayout, "toneWidget");
    QFormLayout* tone = bwSectionLayout(toneWidget);
    // The tone sliders take rows 0 to 5, which leaves row 6 for the detail slider.
    for (int i = 0; i < 6; ++i) {
        toneSliders[i] = slider<TessolGradientSteppedHSliderEditWidget>(toneWidget, kToneRows[i].name);
        span(tone, i, toneSliders[i]);
    }
    detailSlider = slider<TessolHSliderEditWidget>(toneWidget, "detailSlider");
    span(tone, 6, detailSlider);

    QWidget* tonerAdvwidget = bwSection(pane, effectsBWLayout, "tonerAdvwidget");
    QFormLayout* tonerHead = bwSectionLayout(tonerAdvwidget);
    span(tonerHead, 0, line(tonerAdvwidget, "line_3"));
    tonerAdv = bwHeader(tonerAdvwidget, "tonerAdv");
    span(tonerHead, 1, tonerAdv);
    tonerWidget = bwSection(pane, effectsBWLayout, "tonerWidget");
    QFormLayout* toner = bwSectionLayout(tonerWidget);
    QWidget* widget_2 = rowWidget(tonerWidget, "widget_2", &h, 2);
    tonerTypeLabel = new TessolLabel(widget_2);
    tonerTypeLabel->setObjectName(QStringLiteral("tonerTypeLabel"));
    tonerTypeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(tonerTypeLabel);
    tonerTypeComboBox = new TessolComboBox(widget_2);
    tonerTypeComboBox->setObjectName(QStringLiteral("tonerTypeComboBox"));
    tonerTypeComboBox->setComboStyle(0);
    tonerTypeComboBox->setMinimumHeight(22);
    h->addWidget(tonerTypeComboBox);
    h->addStretch(1);
    span(toner, 0, widget_2);
    QWidget* widget = rowWidget(tonerWidget, "widget", &h, 5);
    widget->setMinimumWidth(154);
    hiliteLabel = new TessolLabel(widget);
    hiliteLabel->setObjectName(QStringLiteral("hiliteLabel"));
    h->addWidget(hiliteLabel);
    hiliteColorButton = new TessolColorPickerButton(widget);
    hiliteColorButton->setObjectName(QStringLiteral("hiliteColorButton"));
    hiliteColorButton->setFixedSize(30, 20);
    h->addWidget(hiliteColorButton);
    swapColorsButton = new TessolButton(widget);
    swapColorsButton->setObjectName(QStringLiteral("swapColorsButton"));
    swapColorsButton->setMinimumHeight(20);
    h->addWidget(swapColorsButton);
    h->addStretch(1);
    span(toner, 1, widget);
    hiliteHueSlider = hueSlider<TessolGradientHSliderEditWidget>(tonerWidget, "hiliteHueSlider");
    span(toner, 2, hiliteHueSlider);
    hiliteAmountSlider = slider<TessolGradientHSliderEditWidget>(tonerWidget, "hiliteAmountSlider");
    span(toner, 3, hiliteAmountSlider);
    balanceSlider = slider<TessolHSliderEditWidget>(tonerWidget, "balanceSlider");
    span(toner, 4, balanceSlider);
    QWidget* widget_5 = rowWidget(tonerWidget, "widget_5", &h, 0);
    mLabel_7 = new TessolLabel(widget_5);
    mLabel_7->setObjectName(QStringLiteral("mLabel_7"));
    h->addWidget(mLabel_7);
    shadowColorButton = new TessolColorPickerButton(widget_5);
    shadowColorButton->setObjectName(QStringLiteral("shadowColorButton"));
    shadowColorButton->setFixedSize(30, 20);
    h->addWidget(shadowColorButton);
    h->addStretch(1);
    span(toner, 5, widget_5);
    shadowHueSlider = hueSlider<TessolGradientHSliderEditWidget>(tonerWidget, "shadowHueSlider");
    span(toner, 6, shadowHueSlider);
    shadowAmountSlider = slider<TessolGradientHSliderEditWidget>(tonerWidget, "shadowAmountSlider");
    span(toner, 7, shadowAmountSlider);
    cbPreserveWB = new TessolCheckBox(tonerWidget);
    cbPreserveWB->setObjectName(QStringLiteral("cbPreserveWB"));
    cbPreserveWB->setMinimumWidth(154);
    toner->setWidget(8, QFormLayout::FieldRole, cbPreserveWB);

    QWidget* filmGrainAdvWidget = bwSection(pane, effectsBWLayout, "filmGrainAdvWidget");
    QFormLayout* grainHead = bwSectionLayout(filmGrainAdvWidget);
    span(grainHead, 0, line(filmGrainAdvWidget, "line_4"));
    filmGrainAdv = bwHeader(filmGrainAdvWidget, "filmGrainAdv");
    filmGrainAdv->setMaximumHeight(22);
    span(grainHead, 1, filmGrainAdv);
    filmGrainWidget = bwSection(pane, effectsBWLayout, "filmGrainWidget");
    QFormLayout* grain = bwSectionLayout(filmGrainWidget);
    QWidget* widget_7 = rowWidget(filmGrainWidget, "widget_7", &h, 2);
    filmLabel = new TessolLabel(widget_7);
    filmLabel->setObjectName(QStringLiteral("filmLabel"));
    filmLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(filmLabel);
    filmGrainComboBox = new TessolComboBox(widget_7);
    filmGrainComboBox->setObjectName(QStringLiteral("filmGrainComboBox"));
    filmGrainComboBox->setComboStyle(0);
    filmGrainComboBox->setMinimumHeight(22);
    h->addWidget(filmGrainComboBox);
    h->addStretch(1);
    span(grain, 0, widget_7);
    amountSlider = slider<TessolHSliderEditWidget>(filmGrainWidget, "amountSlider");
    span(grain, 1, amountSlider);
    sizeSlider = slider<TessolHSliderEditWidget>(filmGrainWidget, "sizeSlider");
    span(grain, 2, sizeSlider);
    // Takes up the height that hidden sections leave, so the visible ones stay at the top.
    effectsBWLayout->addStretch(1);
    retranslateUi(pane);
    // No entry is current at first, so the placeholder "Custom" set in retranslateUi shows.
    tonerTypeComboBox->setCurrentIndex(-1);
    // Comes last, when the group's buttons have been created and labelled.
    styleGroupWidget->initialize();
}

// Sets texts on existing widgets and can run again. The section titles are not set here but in the
// constructor. A later run would also put the plain "Auto" back on both switches until the next
// refresh writes "Auto On" or "Auto Off".
void VXCoreStackPaneEffectsBlackAndWhite::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(bwTr("Black & White"));
    greenButton->setToolTip(bwTr("Green Style"));
    yellowButton->setToolTip(bwTr("Yellow Style"));
    redButton->setToolTip(bwTr("Red Style"));
    infraredButton->setToolTip(bwTr("Infrared Style"));
    moreButton->setToolTip(bwTr("More Styles..."));
    moreButton->setText(bwTr("More"));
    // Replaces the texts in place, so the current index and the meaning of the two positions stay.
    colorResponseComboBox->setItemText(0, bwTr("Color Response"));
    colorResponseComboBox->setItemText(1, bwTr("Channel Mixer"));
    colorResponseComboBox->setToolTip(bwTr("Select a conversion method"));
    mLabel_6->setText(bwTr("Conversion:"));
    dropButton->setToolTip(bwTr("Adjust the brightness of the area"));
    dropButton->setText(bwTr("Target"));
    autoColorResponseButton->setText(bwTr("Auto"));
    autoColorResponseButton->setToolTip(bwTr("Automatically set the color response"));
    for (int i = 0; i < 6; ++i)
        label(responseSliders[i], bwTr(vxbwcolorresponse::kRows[i].text), vxbwcolorresponse::kRows[i].label,
              bwTr(vxbwcolorresponse::kRows[i].tip));
    label(filterSlider, bwTr("Filter"), "filterLabel",
          bwTr("Adjust the color prefilter to simulate colored filters over the lens"));
    autoToneButton->setText(bwTr("Auto"));
    autoToneButton->setToolTip(bwTr("Automatically set the black and white points for proper contrast"));
    for (int i = 0; i < 6; ++i)
        label(toneSliders[i], bwTr(kToneRows[i].text), kToneRows[i].label, bwTr(kToneRows[i].tip));
    label(detailSlider, bwTr("Detail"), "detailLabel", bwTr("Increase the clarity"));
    tonerTypeLabel->setText(bwTr("Type"));
    tonerTypeLabel->setToolTip(bwTr("Select a toner type"));
    tonerTypeComboBox->setToolTip(bwTr("Select a toner type"));
    // Shown while the current index is -1, which is how syncToner reports a toner that matches no
    // stock entry.
    tonerTypeComboBox->setPlaceholderText(bwTr("Custom"));
    hiliteLabel->setText(bwTr("Highlights:"));
    hiliteLabel->setToolTip(bwTr("Select the highlight toner color"));
    hiliteColorButton->setToolTip(bwTr("Select the highlight toner color"));
    hiliteColorButton->setDialogTitle(bwTr("Highlight Toner Color"));
    swapColorsButton->setText(bwTr("Swap"));
    swapColorsButton->setToolTip(bwTr("Swap the toner colors"));
    label(hiliteHueSlider, bwTr("Hue"), "hiliteHueLabel", bwTr("Set the highlights toner hue angle"));
    label(hiliteAmountSlider, bwTr("Amount"), "hiliteAmountLabel", bwTr("Set the highlight toner amount"));
    label(balanceSlider, bwTr("Balance"), "balanceLabel",
          bwTr("Adjust the highlight and shadows toner color balance"));
    mLabel_7->setText(bwTr("Shadows:"));
    mLabel_7->setToolTip(bwTr("Select the shadow toner color"));
    shadowColorButton->setToolTip(bwTr("Select the shadow toner color"));
    shadowColorButton->setDialogTitle(bwTr("Shadow Toner Color"));
    label(shadowHueSlider, bwTr("Hue"), "shadowHueLabel", bwTr("Set the shadow toner hue angle"));
    label(shadowAmountSlider, bwTr("Amount"), "shadowAmountLabel", bwTr("Set the shadow toner amount"));
    // A single ampersand would mark a keyboard shortcut in a check box; the doubled one shows as
    // one character.
    cbPreserveWB->setText(bwTr("Preserve Whites && Blacks"));
    cbPreserveWB->setToolTip(bwTr("Removes the toner from the blacks and whites"));
    filmLabel->setText(bwTr("Film"));
    filmLabel->setToolTip(bwTr("Select a film type"));
    filmGrainComboBox->setToolTip(bwTr("Select a film type"));
    label(amountSlider, bwTr("Amount"), "amountLabel", bwTr("Set the amount of the film grain"));
    label(sizeSlider, bwTr("Size"), "sizeLabel", bwTr("Set the size of the film grain"));
}

VXCoreStackPaneEffectsBlackAndWhite::VXCoreStackPaneEffectsBlackAndWhite(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()),
      mHilite(this, &mEdit, kBWClass, "BlackAndWhiteHiliteColor", "Toner Highlights Color"),
      mShadow(this, &mEdit, kBWClass, "BlackAndWhiteShadowColor", "Toner Shadows Color"),
      mResponseMemory({kVXBlackAndWhiteResponseKeys[0], kVXBlackAndWhiteResponseKeys[1],
                       kVXBlackAndWhiteResponseKeys[2], kVXBlackAndWhiteResponseKeys[3],
                       kVXBlackAndWhiteResponseKeys[4], kVXBlackAndWhiteResponseKeys[5]}),
      mToneMemory({"BlackAndWhiteBrightness", "BlackAndWhiteContrast", "BlackAndWhiteHilites",
                   "BlackAndWhiteShadows", "BlackAndWhiteWhites", "BlackAndWhiteBlacks",
                   "BlackAndWhiteDetail"}) {
    // Comes first, because everything below dereferences the form's widgets.
    mForm->setupUi(this);
    mForm->toneAdv->setText(bwTr("Tone"));
    mForm->tonerAdv->setText(bwTr("Toner"));
    mForm->filmGrainAdv->setText(bwTr("Film Grain"));
    mForm->filterSlider->initHueColors();
    // Filled before the signals are connected, so adding entries cannot reach the toner slots and
    // open an edit.
    fillColorComboBox();
    connect(mForm->toneAdv, &TessolAdvancedWidget::expandedChanged, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onToneWidgetExpanded);
    connect(mForm->tonerAdv, &TessolAdvancedWidget::expandedChanged, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onTonerWidgetExpanded);
    connect(mForm->filmGrainAdv, &TessolAdvancedWidget::expandedChanged, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onFilmGrainWidgetExpanded);
    // This signal fires for changes by code too, so the refresh has to set the index with signals
    // blocked. Otherwise showing the bundle's state would create an undo entry.
    connect(mForm->colorResponseComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneEffectsBlackAndWhite::onTypeComboBoxCurrentIndexChanged);
    // clicked comes from the user's press and not from setChecked, so the refresh can set the
    // button without running the slot.
    connect(mForm->autoColorResponseButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onAutoColorResponseButtonClicked);
    connect(mForm->autoToneButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onAutoToneButtonClicked);
    connect(mForm->dropButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onTargetBrightnessButtonClicked);
    // Three signals share the toner list: highlighted previews an entry, hidingPopup takes the
    // preview back and currentIndexChanged commits the choice. The slots depend on the popup being
    // reported as hidden before the new index arrives.
    connect(mForm->tonerTypeComboBox, qOverload<int>(&QComboBox::highlighted), this,
            &VXCoreStackPaneEffectsBlackAndWhite::onTonerTypeComboBoxChanging);
    connect(mForm->tonerTypeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneEffectsBlackAndWhite::onTonerTypeComboBoxChanged);
    connect(mForm->tonerTypeComboBox, &TessolComboBoxBase::hidingPopup, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onTonerPopupHidden);
    connect(mForm->swapColorsButton, &QAbstractButton::clicked, this,
            &VXCoreStackPaneEffectsBlackAndWhite::onSwapColorsButtonClicked);
    // Each colour has a button and a hue slider. One editor serves both, so they show and change
    // the same parameter.
    mHilite.attach(mForm->hiliteColorButton, mForm->hiliteHueSlider);
    mShadow.attach(mForm->shadowColorButton, mForm->shadowHueSlider);
    // The hue labels: a double-click resets the colour (one entry), a hold
    // shows the default until released (no entry).
    mEdit.bindResetLabel(
        mForm->hiliteHueSlider->label(), [this] { return bwBundle() != nullptr; },
        [this] { bwBundle()->resetHiliteColor(); }, [] { return bwTr("Toner Highlights Color"); });
    // The reset function dereferences the bundle without a check and relies on the condition
    // passed before it.
    mEdit.bindResetLabel(
        mForm->shadowHueSlider->label(), [this] { return bwBundle() != nullptr; },
        [this] { bwBundle()->resetShadowColor(); }, [] { return bwTr("Toner Shadows Color"); });
}

// Order matters here: the tool session ends while the form still exists, because disarming touches
// the drop button. The toner records are cleared next, while the combo can still be reached
// through mForm. The form struct goes last.
VXCoreStackPaneEffectsBlackAndWhite::~VXCoreStackPaneEffectsBlackAndWhite() {
    // A pane going while armed ends its session and leaves the tool plain.
    if (!mToolConnections.isEmpty()) {
        if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
        // Also commits a drag that is still open. If ending the tool has already led here through
        // a signal, this second call finds nothing left to do.
        clearTargetBrightnessButton();
    }
    clearColorData();
    delete mForm;
}

QComboBox* VXCoreStackPaneEffectsBlackAndWhite::colorComboBox() const {
    return mForm ? mForm->tonerTypeComboBox : nullptr;
}

// The count is optional. It comes from the array itself, so an added preset needs no change here.
const VXColorPreset* VXCoreStackPaneEffectsBlackAndWhite::presetTable(int* count) const {
    if (count) *count = int(std::size(kTonerColorPresets));
    return kTonerColorPresets;
}

// Null without a bundle and also for a bundle of another type. The slots take null as nothing to
// edit and return early.
VXCoreStackBundleEffectsBlackAndWhite* VXCoreStackPaneEffectsBlackAndWhite::bwBundle() const {
    return dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(bundle());
}

// Gives the black-and-white item, which holds the tone parameters and the toner parameters alike;
// the toner code below uses it for the latter.
VXCoreStackItem* VXCoreStackPaneEffectsBlackAndWhite::toneItem() const {
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    return bw ? bw->blackAndWhiteStackItem() : nullptr;
}

// Null if the host, its tool controller or the tool itself is absent. The refresh disables the
// drop button in that case.
QObject* VXCoreStackPaneEffectsBlackAndWhite::dropperTool() const {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    return tools ? tools->magicDropperTool() : nullptr;
}

// The order is needed: the film list is filled before the table binds it, so that a stored name
// can find its entry. The base setup comes before bwBundle is asked, and the first refresh after
// the binding. A cancelled step is passed on without a log entry, other errors are logged.
VXResult VXCoreStackPaneEffectsBlackAndWhite::setup(const VXCoreStackPaneBindInfo& info) {
    fillAssetComboBox(mForm->filmGrainComboBox);
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!bwBundle()) return VX_LOG_EVENT(kVXErrNotFound);
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

// Without a new bundle the pane stays as it is. Otherwise an open photo drag is committed first,
// while bundle() still gives the one it belongs to.
VXResult VXCoreStackPaneEffectsBlackAndWhite::rebind(const VXCoreStackPaneBindInfo& info) {
    if (!info.bundle) return kVXNoErr;
    clearTargetBrightnessButton();
    // A preview flag left set would keep updateFromBundle from showing the new bundle's toner in
    // the list.
    mTonerPreview = false;
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// Copies the bundle's state to the widgets the table does not cover. The base class goes first and
// its result is returned at the end, but the rest runs even if it failed. Without a bundle both
// switches show off and the dropper is disabled.
VXResult VXCoreStackPaneEffectsBlackAndWhite::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    // Both switches are read from the bundle and not from the buttons, so undo and style changes
    // show correctly too.
    const std::pair<TessolButton*, bool> switches[] = {
        {mForm->autoColorResponseButton, bw && bw->autoColorResponse()},
        {mForm->autoToneButton, bw && bw->autoTone()}};
    for (const auto& [button, on] : switches) {
        // Keeps the button's toggle signals from going out for a change that merely shows the
        // state.
        const QSignalBlocker blocker(button);
        button->setChecked(on);
        button->setText(on ? bwTr("Auto On") : bwTr("Auto Off"));
    }
    mForm->dropButton->setEnabled(bw && dropperTool() != nullptr);
    mHilite.refresh();
    mShadow.refresh();
    // During a preview the item holds the highlighted toner, not the chosen one. Syncing then
    // would move the list's current index under the open popup.
    if (!mTonerPreview) syncToner();
    updateFilmGrainEnabled();
    updateConversionLayout();
    return result;
}

// Sets the visibility of the sections again whenever the pane is shown, after the base class has
// handled the event.
void VXCoreStackPaneEffectsBlackAndWhite::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    updateConversionLayout();
}

void VXCoreStackPaneEffectsBlackAndWhite::updateConversionLayout() {
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    // The mixer section shows just when the colour response is off and the mixer on. Both on, both
    // off or no bundle at all fall back to colour response, so exactly one of the two sections is
    // visible.
    const bool mixer = bw && !bw->isColorResponseEnabled() && bw->isChannelMixerEnabled();
    // Blocked signals keep this from running the slot that would commit a conversion change.
    mForm->colorResponseComboBox->setCurrentIndexAndBlockSignals(mixer ? 1 : 0);
    mForm->colorResponseWidget->setVisible(!mixer);
    mForm->channelMixerWidget->setVisible(mixer);
    // The open sections are read from their headers, so a refresh leaves them as the user set
    // them.
    mForm->toneWidget->setVisible(mForm->toneAdv->isExpanded());
    mForm->tonerWidget->setVisible(mForm->tonerAdv->isExpanded());
    mForm->filmGrainWidget->setVisible(mForm->filmGrainAdv->isExpanded());
}

// This slot and the next two change the view alone: the bundle is untouched and no undo entry is
// made.
void VXCoreStackPaneEffectsBlackAndWhite::onToneWidgetExpanded(bool expanded) {
    mForm->toneWidget->setVisible(expanded);
}

void VXCoreStackPaneEffectsBlackAndWhite::onTonerWidgetExpanded(bool expanded) {
    mForm->tonerWidget->setVisible(expanded);
}

void VXCoreStackPaneEffectsBlackAndWhite::onFilmGrainWidgetExpanded(bool expanded) {
    mForm->filmGrainWidget->setVisible(expanded);
}

void VXCoreStackPaneEffectsBlackAndWhite::updateFilmGrainEnabled() {
    // Compares the shown text, so the entry has to read exactly "None". An empty list gives an
    // empty text and leaves both sliders enabled.
    const bool none = mForm->filmGrainComboBox->currentText() == QLatin1String("None");
    mForm->amountSlider->setEnabled(!none);
    mForm->sizeSlider->setEnabled(!none);
}

void VXCoreStackPaneEffectsBlackAndWhite::onTypeComboBoxCurrentIndexChanged(int index) {
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    if (!bw || index < 0) return;
    // Both switches change inside one edit, so a single undo brings the former conversion back.
    mEdit.begin();
    // Exactly one conversion is on afterwards for indexes 0 and 1. Index 1 turns the response off
    // and the mixer on, and the refresh below then shows the mixer section.
    bw->setColorResponseEnabled(index == 0);
    bw->setChannelMixerEnabled(index == 1);
    mEdit.commit(index == 0 ? bwTr("Conversion Color Response") : bwTr("Conversion Channel Mixer"),
                 QString());
    updateFromBundle();
}

void VXCoreStackPaneEffectsBlackAndWhite::onAutoColorResponseButtonClicked() {
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    if (!bw) return;
    // The button has already toggled when clicked arrives, so this is the new state, not the old
    // one.
    const bool on = mForm->autoColorResponseButton->isChecked();
    // Opened before the memory is used, so restored values and the switch itself belong to the
    // same undo entry.
    mEdit.begin();
    // On remembers the six responses; off by hand gives them back (nothing
    // when the switch was on already when the photo was opened).
    if (on)
        mResponseMemory.remember(bw->colorResponseStackItem());
    else
        mResponseMemory.restore(bw->colorResponseStackItem());
    // Follows the remembering, so the memory holds the user's values and not those of the
    // automatic mode.
    bw->setAutoColorResponse(on);
    mEdit.commit(bwTr("Color Response"), on ? bwTr("Auto On") : bwTr("Auto Off"));
    updateFromBundle();
}

// The same sequence as for the colour response, but for the seven tone parameters in mToneMemory,
// which include the detail. Toner values live on the same item yet are neither remembered nor
// restored.
void VXCoreStackPaneEffectsBlackAndWhite::onAutoToneButtonClicked() {
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    if (!bw) return;
    const bool on = mForm->autoToneButton->isChecked();
    mEdit.begin();
    // Remember on the way in, restore on the way out, and both before setAutoTone changes the
    // mode.
    if (on)
        mToneMemory.remember(bw->blackAndWhiteStackItem());
    else
        mToneMemory.restore(bw->blackAndWhiteStackItem());
    bw->setAutoTone(on);
    mEdit.commit(bwTr("Tone"), on ? bwTr("Auto On") : bwTr("Auto Off"));
    updateFromBundle();
}

// Turns an automatic switch off once its item differs from the snapshot kept for it, which means
// the values were changed by hand. The two switches are tested separately, so a changed response
// leaves the automatic tone on. Returns true if a switch went off; the pane is then already
// refreshed, and callers use this to avoid a second refresh.
bool VXCoreStackPaneEffectsBlackAndWhite::leaveAutomatic() {
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    if (!bw || !bw->autoAdjust()) return false;
    bool left = false;
    // The memories stay: the new values are the user's now, and a later
    // switch on remembers afresh.
    if (bw->autoColorResponseSnapshot() &&
        !bw->colorResponseStackItem()->compareInfo(bw->autoColorResponseSnapshot())) {
        bw->setAutoColorResponse(false);
        left = true;
    }
    if (bw->autoToneSnapshot() && !bw->blackAndWhiteStackItem()->compareInfo(bw->autoToneSnapshot())) {
        bw->setAutoTone(false);
        left = true;
    }
    if (left) updateFromBundle();
    return left;
}

// Follows up a change made through a bound widget. Automatic modes are checked for any such
// change, the rest depends on which widget it was.
void VXCoreStackPaneEffectsBlackAndWhite::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    if (!desc) return;
    leaveAutomatic();
    if (desc->widget == mForm->filmGrainComboBox) updateFilmGrainEnabled();
    // These three sliders edit toner parameters. Moving one can turn a stock toner into "Custom",
    // or bring the values back to a stock one, so the list is matched again.
    if (desc->widget == mForm->hiliteAmountSlider || desc->widget == mForm->shadowAmountSlider ||
        desc->widget == mForm->balanceSlider)
        syncToner();
}

// --- Toner -------------------------------------------------------------------

void VXCoreStackPaneEffectsBlackAndWhite::syncToner() {
    VXCoreStackItem* item = toneItem();
    // Searches the stock toners for the item's five values. Without an item the index is -1, the
    // same as for no match, and the list is disabled below.
    const int index = item ? findColorIndex(readColorData(item, tonerKeys())) : -1;
    // No stock toner: the list shows "Custom" (its placeholder).
    mForm->tonerTypeComboBox->setCurrentIndexAndBlockSignals(index);
    mForm->tonerTypeComboBox->setEnabled(item != nullptr);
}

void VXCoreStackPaneEffectsBlackAndWhite::onTonerTypeComboBoxChanging(int index) {
    VXCoreStackItem* item = toneItem();
    // A highlight counts as a preview just while the list is open. With it closed no popup signal
    // would follow to take the preview back.
    if (!item || index < 0 || !mForm->tonerTypeComboBox->isPopupShown()) return;
    // The first highlight keeps the toner from before the list opened.
    mEdit.begin();
    // Tells updateFromBundle to leave the list alone, and onTonerPopupHidden that there is
    // something to undo.
    mTonerPreview = true;
    writeColorData(item, tonerKeys(), colorDataAt(index));
    // Shows the preview without an undo entry; the edit stays open for the next highlight or the
    // cancel.
    mEdit.live();
    // Just the colour buttons and hue sliders are refreshed here, so the preview shows in them
    // while the list keeps its index.
    mHilite.refresh();
    mShadow.refresh();
}

void VXCoreStackPaneEffectsBlackAndWhite::onTonerPopupHidden() {
    // Closed: the previews go. A choice, reported after this, starts from
    // the toner from before the list opened.
    if (!std::exchange(mTonerPreview, false)) return;
    // Reached once per opened list with a highlight, since the flag was cleared by the exchange
    // above. A list closed without a preview leaves any other open edit alone.
    mEdit.cancel();
}

void VXCoreStackPaneEffectsBlackAndWhite::onTonerTypeComboBoxChanged(int index) {
    VXCoreStackItem* item = toneItem();
    // Index -1 means that the list shows "Custom", which has no record to write.
    if (!item || index < 0) return;
    mTonerPreview = false;
    // Also a choice by wheel or keyboard, with no highlight before it.
    mEdit.begin();
    // By now a preview has been cancelled, so the undo entry leads from the toner before the list
    // opened straight to the chosen one, with none of those passed over.
    writeColorData(item, tonerKeys(), colorDataAt(index));
    mEdit.commit(bwTr("Toner"), mForm->tonerTypeComboBox->itemText(index));
    updateFromBundle();
}

void VXCoreStackPaneEffectsBlackAndWhite::onSwapColorsButtonClicked() {
    VXCoreStackItem* item = toneItem();
    if (!item) return;
    // Both colours are read before either is written. Otherwise the second write would take the
    // value just stored: red and blue would end as blue and blue instead of blue and red.
    const QColor hilite = mHilite.color(), shadow = mShadow.color();
    // One edit around both writes makes the swap a single undo step. The two amounts and the
    // balance stay where they are.
    mEdit.begin();
    mHilite.write(shadow);
    mShadow.write(hilite);
    mEdit.commit(bwTr("Swap Toner Colors"), QString());
    updateFromBundle();
}

// --- Target brightness -----------------------------------------------------

void VXCoreStackPaneEffectsBlackAndWhite::onTargetBrightnessButtonClicked() {
    IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr;
    QObject* tool = dropperTool();
    // The button has toggled already, so unchecked means the user is disarming the tool. The
    // session ends first, then the pane drops its connections.
    if (!mForm->dropButton->isChecked()) {
        if (tools) tools->endOneShotTool();
        clearTargetBrightnessButton();
        return;
    }
    // Without a controller, tool or bundle there is nothing to arm, so the button springs back
    // without emitting a toggle.
    if (!tools || !tool || !bwBundle()) {
        const QSignalBlocker blocker(mForm->dropButton);
        mForm->dropButton->setChecked(false);
        return;
    }
    // Set before the session begins, so the tool has the setting from its first event.
    tool->setProperty("tuneColors", false);
    // Begin, then listen: beginning ends any other one-shot session, whose
    // end must not disarm this pane.
    tools->beginOneShotTool(kMagicDropperTool);
    // The tool is known here just as a QObject, so signals and slots are matched by their text at
    // run time. A changed signature on either side still compiles but no longer connects. A
    // non-empty list of these connections is also the mark of an armed pane, which the destructor
    // tests.
    mToolConnections << connect(tool, SIGNAL(colorResponseChangedSignal(int)), this,
                                SLOT(targetBrightnessChangedSlot(int)));
    mToolConnections << connect(tool, SIGNAL(colorResponseChangingSignal(QPointF, int, QPointF)), this,
                                SLOT(targetBrightnessChangingSlot(QPointF, int, QPointF)));
    mToolConnections << connect(tool, SIGNAL(dropperOutOfRangeSignal()), this, SLOT(dropperOutOfRangeSlot()));
    // host() cannot be null at this point, since the controller came from it. The signal is looked
    // up first, because a hub without it would make connect print a warning and fail.
    if (QObject* hub = host()->emitter())
        if (hub->metaObject()->indexOfSignal("clearOneShotToolSession()") >= 0)
            mToolConnections << connect(hub, SIGNAL(clearOneShotToolSession()), this,
                                        SLOT(clearTargetBrightnessButton()));
}

void VXCoreStackPaneEffectsBlackAndWhite::targetBrightnessChangingSlot(QPointF current, int range,
                                                                       QPointF anchor) {
    VXCoreStackBundleEffectsBlackAndWhite* bw = bwBundle();
    VXCoreStackItem* item = bw ? bw->colorResponseStackItem() : nullptr;
    // Ranges the six sliders do not show are ignored.
    if (!item || range < 0 || range > 5) return;
    // One edit covers one colour range. The first step of a drag opens it, and a step in another
    // range commits the edit so far and opens a new one, so each range gets its own undo entry.
    if (!mEdit.isOpen() || mDragRange != range) {
        if (mEdit.isOpen()) finishDrag();
        mEdit.begin();
        mDragRange = range;
    }
    const char* key = kVXBlackAndWhiteResponseKeys[range];
    // Just the horizontal distance counts: 100 pixels to the right give 100 / 400 = 0.25, the same
    // to the left -0.25.
    const double step = (current.x() - anchor.x()) / kBWDragScale;
    // Added to the value the item holds now. A step that is not finite counts as zero, so it
    // cannot spoil the parameter.
    const double value = double(item->paramFloat(key)) + (std::isfinite(step) ? step : 0.0);
    // Held within -1 to 1: 0.9 and a step of 0.25 make 1.15, stored as 1.
    item->setParamFloat(key, float(std::clamp(value, -1.0, 1.0)));
    mEdit.live();
    // Moves the matching slider along with the drag.
    updateFromBundle();
}

void VXCoreStackPaneEffectsBlackAndWhite::finishDrag() {
    // A negative range means that no photo drag is under way. An edit opened for something else,
    // such as a toner preview, is therefore not committed here.
    if (!mEdit.isOpen() || mDragRange < 0) return;
    // The undo entry takes its name and value text from the slider bound to the same key, so it
    // reads like a move of that slider. Without a descriptor the general name "Color Response" is
    // used and the value stays empty.
    QString name, value;
    if (VXCoreStackItem* item = bwBundle() ? bwBundle()->colorResponseStackItem() : nullptr)
        if (VXCoreStackPaneItemDesc* desc =
                itemDescForKey(item, vxpaneform::cfString(kVXBlackAndWhiteResponseKeys[mDragRange])))
            desc->valueText(name, value);
    // Commits before the range is reset, and before leaveAutomatic can switch the automatic mode
    // off.
    mEdit.commit(name.isEmpty() ? bwTr("Color Response") : name, value);
    mDragRange = -1;
    // A drag on the photo is a change by hand like a slider's.
    if (!leaveAutomatic()) updateFromBundle();
}

// The argument is ignored, because mDragRange already tells which range the drag edited.
void VXCoreStackPaneEffectsBlackAndWhite::targetBrightnessChangedSlot(int) {
    finishDrag();
    // One press-drag-release is one session: the previous tool comes back.
    if (IVXModuleToolCtrlr* tools = host() ? host()->toolController() : nullptr) tools->endOneShotTool();
    // Runs even if ending the session has already called it through the hub's signal; the second
    // call finds no drag and no connections.
    clearTargetBrightnessButton();
}

// A drag that has already picked a range is left alone, so passing over a grey spot does not undo
// it.
void VXCoreStackPaneEffectsBlackAndWhite::dropperOutOfRangeSlot() {
    // A press on a colour too grey to classify changes nothing.
    if (mDragRange < 0 && mEdit.isOpen()) mEdit.cancel();
}

// Disarms the pane and can be called at any time, armed or not. An open drag is committed first,
// so its changes are kept rather than dropped.
void VXCoreStackPaneEffectsBlackAndWhite::clearTargetBrightnessButton() {
    finishDrag();
    {
        // The scope ends the blocking right after the button is unchecked.
        const QSignalBlocker blocker(mForm->dropButton);
        mForm->dropButton->setChecked(false);
    }
    // The member list is emptied before the connections are cut, so a nested call, or a check for
    // an armed pane, already sees none.
    const QList<QMetaObject::Connection> connections = std::exchange(mToolConnections, {});
    for (const QMetaObject::Connection& c : connections)
        disconnect(c);
}

#include "moc_vxcorestackpaneeffectsblackandwhite.cpp"
