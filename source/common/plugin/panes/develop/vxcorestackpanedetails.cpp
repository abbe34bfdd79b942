/*
 * Binds the classic noise reduction and sharpening page to the raw settings of the tone bundle,
 * and the AI page to a second bundle, which may not exist until the AI method is first used.
 * Slider changes pass through beginChange and commitChange, which pick the owning bundle and the
 * undo stack. An adjust session collects its edits on a private undo stack and ends as one entry,
 * as nothing after an undo, or is replaced by a reset. updateFromBundle brings page, buttons and
 * session state into line with the bundles, so most actions finish with it. In the noise-reduction
 * product a photo without an AI bundle is reduced from a zero timer after binding.
 */
#include "vxcorestackpanedetails.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCmdResetDetails.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCUndoCmdDenoiseAI.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanestyleform.h"
#include "vxdeveloppaneform.h"
#include "vxmodulectrlr.h"

// Rows for the classic page, parsed in setup against the tone bundle. The widget names repeat the
// object names given in setupUi and the label names those passed in retranslateUi, so a rename has
// to be made in both places. The keys must also stay in step with ownKeys.
QByteArray VXCoreStackPaneDetails::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "sharpnessSlider", "label": "sharpnessLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeSharpnessKey", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "thresholdSlider", "label": "thresholdLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeMaskingKey", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "versionComboBox", "label": "versionLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDenoiseVersionKey", "item_type": "combo"},
 {"widget": "lumaNoiseSlider", "label": "lumaNoiseLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDenoiseLuminanceKey", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "lumaNoiseRadiusSlider", "label": "lumaNoiseRadiusLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDenoiseLumaRadiusKey", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "chromaNoiseSlider", "label": "chromaNoiseLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDenoiseChromaKey", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "chromaNoiseRadiusSlider", "label": "chromaNoiseRadiusLabel",
  "stack_item": "VXCoreFilterRAWDecodeStage2", "key": "RAWDecodeDenoiseChromaRadiusKey",
  "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbRemoveHotPixels", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeRemoveHotPixelsKey", "item_type": "checkbox"}
])");
}

// Rows for the AI page, kept apart from the classic ones because they belong to another bundle
// that may turn up later; bindDenoise parses them once it exists. pgThresholdSlider is the one
// integer slider and the one with the "Actual" range.
QByteArray VXCoreStackPaneDetails::denoiseBindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "aiDenoiseLumaSlider", "label": "aiDenoiseLumaLabel", "stack_item": "VXCoreFilterDenoiseAI",
  "key": "LumaAmount", "item_type": "sliderFloat", "range": "Automatic", "label_press_hold_enabled": false},
 {"widget": "aiDenoiseColorSlider", "label": "aiDenoiseColorLabel", "stack_item": "VXCoreFilterDenoiseAI",
  "key": "ColorAmount", "item_type": "sliderFloat", "range": "Automatic", "label_press_hold_enabled": false},
 {"widget": "aiDenoiseDetailSlider", "label": "aiDenoiseDetailLabel", "stack_item": "VXCoreFilterDenoiseAI",
  "key": "DetailAmount", "item_type": "sliderFloat", "range": "Automatic", "label_press_hold_enabled": false},
 {"widget": "pgAmountSlider", "label": "pgAmountLabel", "stack_item": "VXCoreFilterDenoiseAI",
  "key": "SharpenAmount", "item_type": "sliderFloat", "range": "Automatic", "label_press_hold_enabled": false},
 {"widget": "pgDetailSlider", "label": "pgDetailLabel", "stack_item": "VXCoreFilterDenoiseAI",
  "key": "SharpenDetail", "item_type": "sliderFloat", "range": "Automatic", "label_press_hold_enabled": false},
 {"widget": "pgThresholdSlider", "label": "pgThresholdLabel", "stack_item": "VXCoreFilterDenoiseAI",
  "key": "SharpenThreshold", "item_type": "sliderInt", "range": "Actual", "label_press_hold_enabled": false}
])");
}

// The same eight keys as in bindingTable. startAIDenoise puts these back to their defaults and
// onResetClicked hands them to the reset command, so a key added to the table but not here would
// keep its value through both.
QList<QByteArray> VXCoreStackPaneDetails::ownKeys() {
    return {"RAWDecodeSharpnessKey",           "RAWDecodeMaskingKey",           "RAWDecodeDenoiseVersionKey",
            "RAWDecodeDenoiseLuminanceKey",    "RAWDecodeDenoiseLumaRadiusKey", "RAWDecodeDenoiseChromaKey",
            "RAWDecodeDenoiseChromaRadiusKey", "RAWDecodeRemoveHotPixelsKey"};
}

// Builds both pages in code. The variable h is refilled by every rowWidget call and then means the
// layout of the newest row, so items have to be added to a row before the next one is made. The
// row counter gives the form rows their order and starts again at 0 for the AI form.
void VXCoreStackPaneDetails::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxdevelopform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneDetails"));
    pane->resize(346, 351);
    detailsPaneLayout = new QVBoxLayout(pane);
    detailsPaneLayout->setObjectName(QStringLiteral("detailsPaneLayout"));
    detailsPaneLayout->setSpacing(2);
    detailsPaneLayout->setContentsMargins(6, 6, 6, 6);
    QHBoxLayout* h = nullptr;
    noiseMethodWidget = rowWidget(pane, "noiseMethodWidget", &h, 2);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    noiseMethodButtonGroup = new QButtonGroup(pane);
    noiseMethodButtonGroup->setObjectName(QStringLiteral("noiseMethodButtonGroup"));
    lowNoiseButton = toggle(noiseMethodWidget, "lowNoiseButton", 50);
    lowNoiseButton->setButtonStyle(1);
    lowNoiseButton->setChecked(true);
    highNoiseButton = toggle(noiseMethodWidget, "highNoiseButton", 50);
    highNoiseButton->setButtonStyle(2);
    // The button ids double as page indexes: onDenoiseMethodClicked passes the id straight to the
    // stacked widget. Id 0 goes with lowNoiseWidget, added first, and id 1 with highNoiseWidget;
    // changing the order of either pair would open the wrong page.
    noiseMethodButtonGroup->addButton(lowNoiseButton, 0);
    noiseMethodButtonGroup->addButton(highNoiseButton, 1);
    h->addWidget(lowNoiseButton);
    h->addWidget(highNoiseButton);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    detailsPaneLayout->addWidget(noiseMethodWidget);

    noiseMethodStackedWidget = new TessolStackedWidget(pane);
    noiseMethodStackedWidget->setObjectName(QStringLiteral("noiseMethodStackedWidget"));
    lowNoiseWidget = new QWidget(noiseMethodStackedWidget);
    lowNoiseWidget->setObjectName(QStringLiteral("lowNoiseWidget"));
    formLayout = paneLayout(lowNoiseWidget, 2);
    formLayout->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    QWidget* header = rowWidget(lowNoiseWidget, "widget", &h, 2);
    mLabelNoise = groupLabel(header, "mLabelNoise");
    h->addWidget(mLabelNoise);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    versionLabel = new TessolLabel(header);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(versionLabel);
    versionComboBox = new TessolComboBox(header);
    versionComboBox->setObjectName(QStringLiteral("versionComboBox"));
    versionComboBox->setComboStyle(0);
    versionComboBox->addItem(QStringLiteral("2017"));
    versionComboBox->addItem(QStringLiteral("2020"));
    // The properties are numbered like the entries: entry 0, "2017", carries "0" and entry 1,
    // "2020", carries "1". A further version needs both an item and a property with its number.
    versionComboBox->setProperty("MenuEntry0", QStringLiteral("0"));
    versionComboBox->setProperty("MenuEntry1", QStringLiteral("1"));
    h->addWidget(versionComboBox);
    span(formLayout, row++, header);
    lumaNoiseSlider = slider<TessolHSliderEditWidget>(lowNoiseWidget, "lumaNoiseSlider");
    span(formLayout, row++, lumaNoiseSlider);
    lumaNoiseRadiusSlider = slider<TessolHSliderEditWidget>(lowNoiseWidget, "lumaNoiseRadiusSlider");
    span(formLayout, row++, lumaNoiseRadiusSlider);
    span(formLayout, row++, vxpaneform::line(lowNoiseWidget, "line"));
    chromaNoiseSlider = slider<TessolHSliderEditWidget>(lowNoiseWidget, "chromaNoiseSlider");
    span(formLayout, row++, chromaNoiseSlider);
    chromaNoiseRadiusSlider = slider<TessolHSliderEditWidget>(lowNoiseWidget, "chromaNoiseRadiusSlider");
    span(formLayout, row++, chromaNoiseRadiusSlider);
    cbRemoveHotPixels = new TessolCheckBox(lowNoiseWidget);
    cbRemoveHotPixels->setObjectName(QStringLiteral("cbRemoveHotPixels"));
    cbRemoveHotPixels->setMinimumHeight(22);
    span(formLayout, row++, cbRemoveHotPixels);
    span(formLayout, row++, vxpaneform::line(lowNoiseWidget, "line_2"));
    mLabel = groupLabel(lowNoiseWidget, "mLabel");
    span(formLayout, row++, mLabel);
    sharpnessSlider = slider<TessolHSliderEditWidget>(lowNoiseWidget, "sharpnessSlider");
    span(formLayout, row++, sharpnessSlider);
    thresholdSlider = slider<TessolHSliderEditWidget>(lowNoiseWidget, "thresholdSlider");
    span(formLayout, row++, thresholdSlider);
    noiseMethodStackedWidget->addWidget(lowNoiseWidget);

    highNoiseWidget = new QWidget(noiseMethodStackedWidget);
    highNoiseWidget->setObjectName(QStringLiteral("highNoiseWidget"));
    auto* pageLayout = new QVBoxLayout(highNoiseWidget);
    pageLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    pageLayout->setSpacing(6);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    QWidget* adjustRow = rowWidget(highNoiseWidget, "widget_4", &h, 2);
    h->setObjectName(QStringLiteral("horizontalLayout_4"));
    h->addItem(new QSpacerItem(346, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    aiDenoiseAdjust = new TessolButton(adjustRow);
    aiDenoiseAdjust->setObjectName(QStringLiteral("aiDenoiseAdjust"));
    aiDenoiseAdjust->setButtonStyle(13);
    h->addWidget(aiDenoiseAdjust);
    pageLayout->addWidget(adjustRow);
    // Holds all the AI controls but not the Adjust button, whose row sits directly on the page.
    // The pane can thus disable the whole block outside a session while the button that starts one
    // stays clickable.
    aiDenoiseControls = new QWidget(highNoiseWidget);
    aiDenoiseControls->setObjectName(QStringLiteral("aiDenoiseControls"));
    QFormLayout* aiForm = paneLayout(aiDenoiseControls, 2);
    aiForm->setObjectName(QStringLiteral("formLayout_2"));
    aiForm->setContentsMargins(0, 0, 0, 0);
    row = 0;
    QWidget* aiHeader = rowWidget(aiDenoiseControls, "horizontalLayout_5", &h, 2);
    mLabelNoise_2 = groupLabel(aiHeader, "mLabelNoise_2");
    h->addWidget(mLabelNoise_2);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    aiDenoiseAuto = toggle(aiHeader, "aiDenoiseAuto", 50);
    aiDenoiseAuto->setChecked(true);
    h->addWidget(aiDenoiseAuto);
    span(aiForm, row++, aiHeader);
    auto aiSlider = [this](const char* name) {
        auto* s = slider<TessolHSliderEditWidget>(aiDenoiseControls, name);
        s->setMinimumWidth(154);
        return s;
    };
    aiDenoiseLumaSlider = aiSlider("aiDenoiseLumaSlider");
    span(aiForm, row++, aiDenoiseLumaSlider);
    aiDenoiseDetailSlider = aiSlider("aiDenoiseDetailSlider");
    span(aiForm, row++, aiDenoiseDetailSlider);
    aiDenoiseColorSlider = aiSlider("aiDenoiseColorSlider");
    span(aiForm, row++, aiDenoiseColorSlider);
    // Shown by setDenoiseAdjustMode during a session, and only when the photo has retouching; the
    // constructor hides it at first.
    aiDenoiseWarning = rowWidget(aiDenoiseControls, "aiDenoiseWarning", &h, 2);
    h->setObjectName(QStringLiteral("horizontalLayout_6"));
    aiDenoiseWarningIcon = new TessolLabel(aiDenoiseWarning);
    aiDenoiseWarningIcon->setObjectName(QStringLiteral("aiDenoiseWarningIcon"));
    h->addWidget(aiDenoiseWarningIcon);
    mLabel_6 = new TessolLabel(aiDenoiseWarning);
    mLabel_6->setObjectName(QStringLiteral("mLabel_6"));
    mLabel_6->setWordWrap(true);
    h->addWidget(mLabel_6, 1);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(aiForm, row++, aiDenoiseWarning);
    span(aiForm, row++, vxpaneform::line(aiDenoiseControls, "line3_2"));
    mLabel_2 = groupLabel(aiDenoiseControls, "mLabel_2");
    span(aiForm, row++, mLabel_2);
    pgAmountSlider = aiSlider("pgAmountSlider");
    span(aiForm, row++, pgAmountSlider);
    pgDetailSlider = aiSlider("pgDetailSlider");
    span(aiForm, row++, pgDetailSlider);
    pgThresholdSlider = aiSlider("pgThresholdSlider");
    span(aiForm, row++, pgThresholdSlider);
    pageLayout->addWidget(aiDenoiseControls);
    noiseMethodStackedWidget->addWidget(highNoiseWidget);
    // The AI page is the starting page. The noise-reduction product depends on this, since
    // updateFromBundle turns to page 0 only where the classic method is offered; with a bundle
    // missing or off, that product simply stays on the page set here.
    noiseMethodStackedWidget->setCurrentIndex(1);
    detailsPaneLayout->addWidget(noiseMethodStackedWidget);
    retranslateUi(pane);
}

// Sets every text of the form, in the translation context of the pane class. It runs as the last
// step of setupUi because it touches widgets of both pages, which must all exist by then.
void VXCoreStackPaneDetails::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneDetails", text); };
    pane->setWindowTitle(tr("Details"));
    lowNoiseButton->setText(tr("Classic"));
    lowNoiseButton->setToolTip(tr("Classic noise reduction and sharpening from the original Lumora"));
    highNoiseButton->setText(QString::fromLatin1(VXCoreStackBundleDenoiseAI::kProductName));
    highNoiseButton->setToolTip(tr("AI based demosaicing, noise reduction, and sharpening brings out the "
                                   "best in your high-noise photos"));
    // Room for the whole text beside the button's padding, however narrow
    // the column: the layout may not squeeze a method's name.
    for (TessolButton* b : {lowNoiseButton, highNoiseButton})
        b->setMinimumWidth(std::max(50, b->fontMetrics().horizontalAdvance(b->text()) + 36));
    mLabelNoise->setText(tr("Noise Reduction:"));
    versionLabel->setText(tr("Version"));
    label(lumaNoiseSlider, tr("Luminance"), "lumaNoiseLabel",
          tr("Adjusts the amount of noise reduction to the luminance or detail."));
    label(lumaNoiseRadiusSlider, tr("Detail"), "lumaNoiseRadiusLabel",
          tr("Adjusts the radius of noise reduction in the luminance."));
    label(chromaNoiseSlider, tr("Color"), "chromaNoiseLabel",
          tr("Adjusts the amount of noise reduction to the colors."));
    label(chromaNoiseRadiusSlider, tr("Detail"), "chromaNoiseRadiusLabel",
          tr("Adjusts the radius of noise reduction in the colors."));
    cbRemoveHotPixels->setText(tr("Remove Hot Pixels"));
    mLabel->setText(tr("Sharpening:"));
    label(sharpnessSlider, tr("Amount"), "sharpnessLabel", tr("Adjust the amount of the sharpening."));
    label(thresholdSlider, tr("Threshold"), "thresholdLabel",
          tr("Controls the threshold mask to reduce sharpening on areas of low detail."));
    // A starting text, like "Auto On" below: setDenoiseAdjustMode changes this one to "Apply" and
    // back, and updateFromBundle sets the other from the bundle. A repeated retranslateUi needs an
    // updateFromBundle after it to show the current state again.
    aiDenoiseAdjust->setText(tr("Adjust"));
    mLabelNoise_2->setText(tr("Noise Reduction:"));
    aiDenoiseAuto->setText(tr("Auto On"));
    label(
        aiDenoiseLumaSlider, tr("Luminance"), "aiDenoiseLumaLabel",
        tr("Adjusts the amount of noise reduction in the luminance or detail. Adjust until smooth areas show "
           "no noise."));
    label(aiDenoiseDetailSlider, tr("Enhance Detail"), "aiDenoiseDetailLabel",
          tr("Adjusts the amount of detail. Adjust to personal taste."));
    label(aiDenoiseColorSlider, tr("Color"), "aiDenoiseColorLabel",
          tr("Adjusts the amount of noise reduction in the color. Generally, 100 is recommended."));
    mLabel_6->setText(tr("Retouching will not be visible while adjusting"));
    mLabel_2->setText(tr("Sharpening:"));
    label(pgAmountSlider, tr("Amount"), "pgAmountLabel", tr("Set the sharpening amount"));
    label(pgDetailSlider, tr("Detail"), "pgDetailLabel", tr("Controls the amount of small details"));
    label(pgThresholdSlider, tr("Threshold"), "pgThresholdLabel", tr("Focuses sharpening on just the edges"));
}

namespace {

// One source shared by all panes of this class. The function-local static is built on first use,
// and the returned reference lets setModifierSource replace it. While it is empty,
// sliderValueChanging asks Qt for the keys held.
VXCoreStackPaneDetails::ModifierSource& modifierSource() {
    static VXCoreStackPaneDetails::ModifierSource source;
    return source;
}

} // namespace

void VXCoreStackPaneDetails::setModifierSource(ModifierSource source) {
    modifierSource() = std::move(source);
}

namespace {

// Which method controls the host configuration offers: the full suite both,
// the noise-reduction product the AI method, the HDR product the classic.
bool suiteOrNoise() {
    return SXHostConfig::sharedInstance()->isSuiteOrNoise();
}

bool suiteOrHDR() {
    return SXHostConfig::sharedInstance()->isSuiteOrHDRProduct();
}

// The noise-reduction product, whose one method is the AI method.
bool noiseOnly() {
    return suiteOrNoise() && !suiteOrHDR();
}

// Logs a failure on its way through, so a caller can test and report in one expression. Success
// and a cancel by the user pass unlogged, but a cancel is still non-zero and stops the caller like
// any other error.
VXResult noted(VXResult err) {
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

} // namespace

VXCoreStackPaneDetails::VXCoreStackPaneDetails(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mForm->aiDenoiseWarningIcon->setPixmap(VXWidgetsLoadPixmap(QStringLiteral(":/VXWidgets/Warning.png")));
    mForm->aiDenoiseWarning->setVisible(false);
    // Until a session starts, or updateFromBundle finds an AI bundle that may be edited without
    // one, the AI sliders stay disabled.
    mForm->aiDenoiseControls->setEnabled(false);
    // idClicked comes from a user's click and not from setChecked, so the pane can move the
    // checked state to match the bundle without starting a method.
    connect(mForm->noiseMethodButtonGroup, &QButtonGroup::idClicked, this,
            &VXCoreStackPaneDetails::onDenoiseMethodClicked);
    // Connected before the binder's own connections: the view ends before
    // the change is committed and rendered.
    for (TessolHSliderEditWidget* slider :
         {mForm->sharpnessSlider, mForm->thresholdSlider, mForm->lumaNoiseSlider,
          mForm->lumaNoiseRadiusSlider, mForm->chromaNoiseSlider, mForm->chromaNoiseRadiusSlider,
          mForm->aiDenoiseLumaSlider, mForm->aiDenoiseColorSlider, mForm->aiDenoiseDetailSlider,
          mForm->pgAmountSlider, mForm->pgDetailSlider, mForm->pgThresholdSlider})
        connect(slider, &TessolHSliderEditWidgetBase::valueChanged, this,
                &VXCoreStackPaneDetails::onSliderReleased);
    connect(mForm->aiDenoiseAdjust, &QPushButton::clicked, this,
            &VXCoreStackPaneDetails::onDenoiseAdjustClicked);
    connect(mForm->aiDenoiseAuto, &QPushButton::clicked, this, &VXCoreStackPaneDetails::onDenoiseAutoClicked);
    // The choice is hidden when exactly one method is on offer: noise-reduction product true and
    // false, HDR product false and true. In the full suite both are true, the two sides are equal
    // and the buttons stay.
    if (suiteOrNoise() != suiteOrHDR()) {
        mForm->noiseMethodWidget->hide();
        mForm->detailsPaneLayout->removeWidget(mForm->noiseMethodWidget);
    }
}

void VXCoreStackPaneDetails::itemValueChanging(VXCoreStackPaneItemDesc* desc) {
    sliderValueChanging(desc);
}

// Runs for each live value of a drag and passes on the present state of Alt, not just its start.
// With Alt held, the luminance slider shows luminance only; let Alt go in mid-drag and the next
// value switches the view off again. Sliders that match no branch, and a pane without a tone
// bundle, change no view.
void VXCoreStackPaneDetails::sliderValueChanging(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackBundleColorTone* tone = mToneBundle;
    if (!tone || !desc) return;
    // queryKeyboardModifiers asks the window system for the keys held now, whereas
    // keyboardModifiers would give the state as of the last event Qt received.
    const Qt::KeyboardModifiers held =
        modifierSource() ? modifierSource()() : QGuiApplication::queryKeyboardModifiers();
    const bool alt = held.testFlag(Qt::AltModifier);
    // The live value's own notice renders the view.
    const QObject* w = desc->widget;
    const Form& f = *mForm;
    if (w == f.sharpnessSlider || w == f.lumaNoiseSlider || w == f.lumaNoiseRadiusSlider ||
        w == f.aiDenoiseLumaSlider || w == f.aiDenoiseDetailSlider || w == f.pgAmountSlider ||
        w == f.pgDetailSlider)
        tone->setShowLumaOnly(alt);
    else if (w == f.chromaNoiseSlider || w == f.chromaNoiseRadiusSlider || w == f.aiDenoiseColorSlider)
        tone->setShowChromaOnly(alt);
    else if (w == f.thresholdSlider || w == f.pgThresholdSlider)
        tone->setShowEdgesOnly(alt);
}

// A drag with Alt held leaves a view switched on in the tone bundle, and it must not outlast the
// drag. The notice goes out only when a setter reports true, so an ordinary release causes no
// extra one here.
void VXCoreStackPaneDetails::onSliderReleased() {
    VXCoreStackBundleColorTone* tone = mToneBundle;
    if (!tone) return;
    if (tone->setShowLumaOnly(false) || tone->setShowChromaOnly(false) || tone->setShowEdgesOnly(false))
        notifyStackChanged(false);
}

VXCoreStackPaneDetails::~VXCoreStackPaneDetails() {
    if (mOpenReductionStack) mOpenReductionStack->Release();
    delete mPendingDenoiseUndo;
    delete mAdjustUndo;
    delete mForm;
}

// Looks the AI bundle up again on each bind, as it belongs to the photo's stack. Null is an
// ordinary answer, for a stack of another kind as well as for a photo that has not used the
// method, and the rest of the pane tests for it.
void VXCoreStackPaneDetails::findDenoiseBundle() {
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    mDenoise = stack ? stack->denoiseBundle() : nullptr;
}

// The base setup comes first, because bundle() and stackCtrlr() are read right after it. Both
// tables are parsed before updateFromBundle, so that the controls are bound when the values are
// shown. If the bundle is not a colour-tone bundle, mToneBundle stays null and the methods that
// need it return early.
VXResult VXCoreStackPaneDetails::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return noted(err);
    mToneBundle = dynamic_cast<VXCoreStackBundleColorTone*>(bundle());
    findDenoiseBundle();
    if (VXResult err = parseBindingJson(bundle(), bindingTable())) return noted(err);
    if (VXResult err = bindDenoise()) return err;
    if (auto* d = itemDescForWidget(mForm->lumaNoiseRadiusSlider))
        d->labelTextOverride = tr("Lumniance Detail");
    if (auto* d = itemDescForWidget(mForm->chromaNoiseRadiusSlider))
        d->labelTextOverride = tr("Color Detail");
    if (VXResult err = updateFromBundle()) return noted(err);
    reduceNoiseOnOpenLater();
    return kVXNoErr;
}

// Having no AI bundle counts as success, since it can still be made later by startAIDenoise or
// reduceNoiseOnOpen, which both call this again. The luminance slider stands for the whole table:
// if it has a descriptor, all rows were parsed before and are only pointed at the new bundle.
VXResult VXCoreStackPaneDetails::bindDenoise() {
    if (!mDenoise) return kVXNoErr;
    // Bound once; a bundle found anew takes the same controls.
    if (!itemDescForWidget(mForm->aiDenoiseLumaSlider))
        return noted(parseBindingJson(mDenoise, denoiseBindingTable()));
    rebindItems(mDenoise);
    return kVXNoErr;
}

VXResult VXCoreStackPaneDetails::rebind(const VXCoreStackPaneBindInfo& info) {
    // Without a bundle the present binding is left as it is; letting go of a photo is the work of
    // unbind.
    if (!info.bundle) return kVXNoErr;
    if (VXResult err = VXCoreStackPane::rebind(info)) return noted(err);
    mToneBundle = dynamic_cast<VXCoreStackBundleColorTone*>(bundle());
    findDenoiseBundle();
    if (VXResult err = bindDenoise()) return err;
    const VXResult result = updateFromBundle();
    reduceNoiseOnOpenLater();
    return result;
}

// Applies only to the noise-reduction product and to a photo with no AI bundle yet. Several binds
// before the event loop runs share one timer: bound to A, then B, then C, the pane swaps the stack
// it holds each time and the single call finds C. The reference keeps the waiting stack alive
// until then.
void VXCoreStackPaneDetails::reduceNoiseOnOpenLater() {
    VXCoreStackCtrlr* bound = stackCtrlr();
    if (!noiseOnly() || mDenoise || !bound) return;
    // The reduction is for the photo the pane shows last.
    if (bound != mOpenReductionStack) {
        bound->AddRef();
        if (mOpenReductionStack) mOpenReductionStack->Release();
        mOpenReductionStack = bound;
    }
    if (std::exchange(mOpenReductionPending, true)) return;
    // Once the pane is in place and the photo's pixels are in the stack.
    QTimer::singleShot(0, this, &VXCoreStackPaneDetails::reduceNoiseOnOpen);
}

// Carries out the waiting reduction, if it still makes sense by then. The pending flag is cleared
// before any early return, since otherwise no later photo could queue a timer. It opens no session
// and pushes no undo command itself.
void VXCoreStackPaneDetails::reduceNoiseOnOpen() {
    mOpenReductionPending = false;
    const auto release = [](VXCoreStackCtrlr* s) {
        if (s) s->Release();
    };
    // Takes the reference over from the member, so every return below releases it exactly once and
    // unbind cannot release it a second time.
    std::unique_ptr<VXCoreStackCtrlr, decltype(release)> held(std::exchange(mOpenReductionStack, nullptr),
                                                              release);
    // A stack the pane has left, or that only this wait still holds (its
    // photo closed), is not reduced.
    if (!held || held.get() != stackCtrlr() || held->RefCount() < 2) return;
    auto* stack = dynamic_cast<PCStackCtrlr*>(held.get());
    if (!noiseOnly() || !stack || mAdjustMode || stack->denoiseBundle()) return;
    // With neither kind of pixels in the stack there is nothing to reduce yet.
    if (!stack->chromaPixels() && !stack->base100Image()) return;
    std::unique_ptr<VXCoreStackConfig> config = VXCoreStackConfig::create();
    config->setCancellable(true);
    // Cancelled: the photo stays as it was, "Adjust" starts it again.
    if (noted(stack->configureDenoiseAI(config.get(), false, true))) return;
    // The run may have given the stack its AI bundle, so it is looked up and bound before the
    // controls are refreshed.
    findDenoiseBundle();
    if (bindDenoise()) return;
    updateFromBundle();
    notifyStackChanged(true);
}

// In the noise-reduction product the AI sliders stay usable once the bundle is on, even with no
// session open. Such edits go to the normal undo stack one by one. In the full suite they need a
// session.
bool VXCoreStackPaneDetails::editableWithoutSession() const {
    return noiseOnly() && mDenoise && mDenoise->enabled();
}

// The snapshot is taken before the bundle is switched on, so it still holds the state before the
// change. In the other order, undoing the first edit of a waiting bundle would leave it switched
// on.
void VXCoreStackPaneDetails::createInfoUndo(CFMutableDictionaryRef* outInfo) {
    VXCoreStackPane::createInfoUndo(outInfo);
    vxdevelopform::switchOn(this);
}

// Brings the whole pane into line with the bundles. It is more than a display refresh: an AI
// bundle marked adjustable opens the session through setDenoiseAdjustMode, and one no longer
// marked closes it. The AI page is shown for an enabled bundle where the product offers that
// method; otherwise the classic page, if offered. The result is that of the base refresh.
VXResult VXCoreStackPaneDetails::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // A bundle waiting switched off still takes its first change here.
    setEnabled(true);
    // Hot pixels are a raw's.
    mForm->cbRemoveHotPixels->setVisible(mToneBundle && mToneBundle->isRaw());
    if (mDenoise) {
        setDenoiseAdjustMode(mDenoise->isAdjustable());
        if (mDenoise->enabled() && suiteOrNoise()) {
            showMethodPage(1);
            const bool autoLuma = mDenoise->autoLuma();
            mForm->aiDenoiseAuto->setChecked(autoLuma);
            mForm->aiDenoiseAuto->setText(autoLuma ? tr("Auto On") : tr("Auto Off"));
            return result;
        }
    }
    if (suiteOrHDR()) showMethodPage(0);
    return result;
}

void VXCoreStackPaneDetails::showMethodPage(int page) {
    mForm->noiseMethodStackedWidget->setCurrentIndex(page);
    TessolButton* button = page == 0 ? mForm->lowNoiseButton : mForm->highNoiseButton;
    // Mutes the group while the check moves to the other button. The exclusive choice still works,
    // because the buttons handle it without the group's signals.
    const QSignalBlocker blocker(mForm->noiseMethodButtonGroup);
    button->setChecked(true);
}

// An open session is finished first, while the bundles and the stack are still bound:
// commitDenoiseUndo needs mDenoise to record the final state and would discard the command if the
// pointer were already null.
void VXCoreStackPaneDetails::unbind() {
    if (mDenoise && mPendingDenoiseUndo) finishAIDenoiseAdjust();
    // A reduction still waiting has no photo any more.
    if (VXCoreStackCtrlr* waiting = std::exchange(mOpenReductionStack, nullptr)) waiting->Release();
    mToneBundle = nullptr;
    mDenoise = nullptr;
    VXCoreStackPane::unbind();
}

// The pane edits two bundles and answers for both. The null test matters because mDenoise is often
// null, and a null argument would otherwise match it.
bool VXCoreStackPaneDetails::isBoundTo(const VXCoreStackBundle* b) const {
    return b && (b == bundle() || b == mDenoise);
}

// During a session the edits go to the private stack, so each can be undone while adjusting. That
// stack is thrown away at the end, when commitDenoiseUndo puts one entry for the session on the
// normal stack.
KMFUndoStack* VXCoreStackPaneDetails::undoStack() const {
    return mAdjustUndo ? mAdjustUndo : VXCoreStackPane::undoStack();
}

// Decides by the stack item a control is bound to. Anything that is not the AI item, a null
// descriptor included, counts as the tone bundle's.
VXCoreStackBundle* VXCoreStackPaneDetails::bundleOf(const VXCoreStackPaneItemDesc* desc) const {
    return desc && mDenoise && desc->item() == mDenoise->denoiseStackItem() ? mDenoise : bundle();
}

// Tone items use the base method; for an AI item the snapshot must come from the AI bundle
// instead.
void VXCoreStackPaneDetails::beginChange(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackBundle* owner = bundleOf(desc);
    if (owner == bundle()) {
        VXCoreStackPane::beginChange(desc);
        return;
    }
    // Only the first value of a drag takes the snapshot. Dragging from 20 over 30 to 40 keeps the
    // settings with 20, so undo returns there and not to 30.
    if (!desc || desc->origInfo()) return;
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = owner->createInfoUndo(&info)) {
        noted(err);
        return;
    }
    CFRef<CFMutableDictionaryRef> held(info);
    desc->setOrigInfo(info);
}

// The base method serves tone items outside a session. AI items, and tone items while the private
// stack exists, are committed here so that the command names the right bundle and lands on the
// stack undoStack() gives.
void VXCoreStackPaneDetails::commitChange(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackBundle* owner = bundleOf(desc);
    if (owner == bundle() && !mAdjustUndo) {
        VXCoreStackPane::commitChange(desc);
        return;
    }
    // No snapshot means beginChange never took one for this item, so there is no earlier state to
    // record.
    if (!desc || !desc->origInfo()) return;
    // A luminance set by hand ends automatic luminance within the same entry.
    if (owner == mDenoise && desc->widget == mForm->aiDenoiseLumaSlider && mDenoise->autoLuma())
        mDenoise->setAutoLuma(false);
    commitChangeWith(desc,
                     new VXCoreStackCmdBundleChange(stackCtrlr(), VXCoreStackGroupFromBundle(owner), owner),
                     undoStack());
}

// A luminance set by hand may have ended automatic luminance in commitChange, so the Auto button
// needs its new text and check.
void VXCoreStackPaneDetails::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    if (desc && desc->widget == mForm->aiDenoiseLumaSlider) updateFromBundle();
}

// ---- the AI method -----------------------------------------------------------

void VXCoreStackPaneDetails::onDenoiseMethodClicked(int id) {
    if (id != mForm->noiseMethodStackedWidget->currentIndex()) {
        mForm->noiseMethodStackedWidget->setCurrentIndex(id);
        if (id == 0)
            switchToClassicDenoise();
        else
            startAIDenoise();
    }
    // Picked again while its page shows, the classic method still takes
    // its starting amounts when it has none.
    if (id == 0) applyClassicNoiseDefault();
}

// Gives the classic method starting amounts measured by the stack, as one undo entry. It works at
// most once in a row: if it writes luminance 0.4 and colour 0, the next click finds 0.4 above zero
// and returns without another step.
void VXCoreStackPaneDetails::applyClassicNoiseDefault() {
    VXCoreStackBundleColorTone* tone = mToneBundle;
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    VXCoreStackItem* raw = tone ? tone->rawStackItem() : nullptr;
    if (!stack || !raw || mAdjustMode || (mDenoise && mDenoise->enabled())) return;
    // Amounts the user (or a preset) set are the photo's: left alone.
    if (raw->paramFloat("RAWDecodeDenoiseLuminanceKey") > 0 ||
        raw->paramFloat("RAWDecodeDenoiseChromaKey") > 0)
        return;
    float luma = 0, chroma = 0;
    if (noted(stack->classicNoiseAmounts(raw->paramInt("RAWDecodeDenoiseVersionKey", 0), &luma, &chroma)))
        return;
    // A clean photo: nothing to take out, no step.
    if (!(luma > 0) && !(chroma > 0)) return;
    auto* cmd = new VXCoreStackCmdBundleChange(stackCtrlr(), VXCoreStackGroupFromBundle(tone), tone);
    CFMutableDictionaryRef info = nullptr;
    // The pane's own record: a bundle waiting switched off is switched on.
    createInfoUndo(&info);
    if (!info) {
        delete cmd;
        return;
    }
    CFRef<CFMutableDictionaryRef> before(info);
    cmd->setOrigInfo(info);
    raw->setParamFloat("RAWDecodeDenoiseLuminanceKey", luma);
    raw->setParamFloat("RAWDecodeDenoiseChromaKey", chroma);
    // Reads the state after the change, so it has to follow the two writes. The command is then
    // marked applied because the values are already in the bundle, unlike the reset command in
    // onResetClicked, which leaves its work to the push.
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->setValueText(tr("Classic Noise Reduction"), QString());
    if (KMFUndoStack* undo = undoStack())
        undo->push(cmd);
    else
        delete cmd;
    updateFromBundle();
    notifyStackChanged(false);
}

void VXCoreStackPaneDetails::onDenoiseAdjustClicked() {
    if (mDenoise && mDenoise->isAdjustable())
        finishAIDenoiseAdjust();
    else
        startAIDenoise();
}

// Opens a session and runs the analysis, making the bundle if the photo has none. Before the
// analysis it calls the base updateFromBundle on purpose: the pane's own version goes by the
// bundle's adjustable flag, and with that not yet set it would close the session just opened.
void VXCoreStackPaneDetails::startAIDenoise() {
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    if (!stack) return;
    if (!mDenoise) {
        // The photo's first use of the method: its bundle is made, off.
        if (noted(stack->makeDenoiseBundle(&mDenoise))) return;
        if (bindDenoise()) return;
    }
    // The classic settings from before, for a cancel.
    CFMutableDictionaryRef info = nullptr;
    if (mToneBundle && noted(mToneBundle->createInfoUndo(&info))) return;
    CFRef<CFMutableDictionaryRef> classic(info);
    // Must come before the resets below: it creates the pending command, which captures the
    // classic settings as they were. Created later, it would record the defaults, and undoing the
    // session could not bring the old amounts back.
    setDenoiseAdjustMode(true);
    // The AI method takes the place of the classic noise reduction and
    // sharpening: their settings go back to their defaults.
    if (VXCoreStackItem* raw = mToneBundle ? mToneBundle->rawStackItem() : nullptr)
        for (const QByteArray& key : ownKeys())
            raw->resetParameter(key.constData());
    // The controls show the amounts the analysis starts from.
    VXCoreStackPane::updateFromBundle();
    std::unique_ptr<VXCoreStackConfig> config = VXCoreStackConfig::create();
    config->setCancellable(true);
    const VXResult err = noted(stack->configureDenoiseAI(config.get(), true, true));
    if (err) {
        // Cancelled or failed: no session, the photo as it was.
        delete mPendingDenoiseUndo;
        mPendingDenoiseUndo = nullptr;
        if (mToneBundle && classic) mToneBundle->reloadInfo(classic.get());
        setDenoiseAdjustMode(false);
    }
    updateFromBundle();
    notifyStackChanged(true);
}

// Ends a session by keeping its result. The entry is recorded first, then the stack is configured
// for editing again, and only then do the controls leave adjust mode.
void VXCoreStackPaneDetails::finishAIDenoiseAdjust() {
    commitDenoiseUndo();
    if (auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr())) {
        std::unique_ptr<VXCoreStackConfig> config = VXCoreStackConfig::create();
        stack->configureForEditing(config.get(), 1.0f);
    }
    setDenoiseAdjustMode(false);
    updateFromBundle();
}

// Handles two cases that can follow each other. An unapplied session is undone and leaves no
// entry. If the bundle is on after that, because it had been applied earlier, switching it off is
// a change of its own and gets one entry.
void VXCoreStackPaneDetails::switchToClassicDenoise() {
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    if (mPendingDenoiseUndo) {
        // A session that has not been applied goes as if it never ran.
        PCUndoCmdDenoiseAI* session = mPendingDenoiseUndo;
        // The member is cleared before the bundle is tested below, because ensureDenoiseUndo makes
        // no new command while one is pending.
        mPendingDenoiseUndo = nullptr;
        dropAdjustStack();
        session->undo();
        delete session;
    }
    if (stack && mDenoise && mDenoise->enabled()) {
        // Captures the state before the switch-off, so it has to precede setEnabled;
        // commitDenoiseUndo then records the state after it.
        ensureDenoiseUndo();
        mDenoise->setEnabled(false);
        mDenoise->setAdjustable(false);
        commitDenoiseUndo();
        std::unique_ptr<VXCoreStackConfig> config = VXCoreStackConfig::create();
        auto* rebuild = new PCStackConfigOpRebuildChroma();
        rebuild->setStackCtrlr(stack);
        VXResult err = noted(config->addOp(rebuild));
        // Gives up this method's own reference, whether or not addOp succeeded.
        rebuild->Release();
        if (!err) noted(stack->configureForEditing(config.get(), 1.0f));
    }
    setDenoiseAdjustMode(false);
    updateFromBundle();
    notifyStackChanged(true);
}

// Can be called again with the same value, as updateFromBundle does on each refresh: the private
// stack and the pending command are made only when missing, and the closing steps run only if a
// session was open. Switching off does not touch mPendingDenoiseUndo, so whoever ends a session
// commits, undoes or deletes that command first.
void VXCoreStackPaneDetails::setDenoiseAdjustMode(bool on) {
    TessolButton* button = mForm->aiDenoiseAdjust;
    IVXModuleCtrlr* module = host();
    if (on) {
        button->setButtonStyle(12);
        button->setText(tr("Apply"));
        button->setIcon(QIcon(VXWidgetsLoadPixmap(QStringLiteral(":/VXWidgets/Buttons/LockOff.png"))));
        auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
        VXCoreStackGroup* retouch = stack ? stack->retouchGroup() : nullptr;
        mForm->aiDenoiseWarning->setVisible(retouch && retouch->bundleCount() > 0);
        if (!mAdjustUndo) {
            mAdjustUndo = new KMFUndoStack();
            if (module) module->setUndoStackOverride(mAdjustUndo);
        }
        if (!mPendingDenoiseUndo) {
            ensureDenoiseUndo();
            if (module) module->setMode(3);
        }
        mAdjustMode = true;
    } else {
        button->setButtonStyle(13);
        button->setText(tr("Adjust"));
        button->setIcon(QIcon(VXWidgetsLoadPixmap(QStringLiteral(":/VXWidgets/Buttons/LockOn.png"))));
        mForm->aiDenoiseWarning->setVisible(false);
        if (mAdjustMode) {
            // Cleared before the host is told, so that a refresh set off by those calls does not
            // run the closing steps twice.
            mAdjustMode = false;
            if (KMFHost* h = module ? module->host() : nullptr)
                h->setDisplayMode(kVXPreviewDisplayModeSingle, true);
            dropAdjustStack();
            if (module) module->setMode(0);
        }
    }
    // Last, for both directions: the controls stay enabled after a session in the noise-reduction
    // product while its bundle is on.
    mForm->aiDenoiseControls->setEnabled(on || editableWithoutSession());
}

// Keeps the command there already is, since its captured state marks the beginning of the session;
// a second capture in mid-session would lose that.
void VXCoreStackPaneDetails::ensureDenoiseUndo() {
    if (mPendingDenoiseUndo || !mDenoise) return;
    auto* cmd = new PCUndoCmdDenoiseAI(stackCtrlr(), mDenoise->group(), mDenoise, bundle());
    cmd->setApplied(true);
    cmd->captureBefore(mDenoise, bundle());
    mPendingDenoiseUndo = cmd;
}

// Turns the pending command into the one entry for the session. Without a bundle there is no final
// state to record, and the command is dropped.
void VXCoreStackPaneDetails::commitDenoiseUndo() {
    if (!mPendingDenoiseUndo) return;
    PCUndoCmdDenoiseAI* cmd = mPendingDenoiseUndo;
    mPendingDenoiseUndo = nullptr;
    if (!mDenoise) {
        delete cmd;
        return;
    }
    // The private stack goes before the target is looked up, so the entry cannot land on a stack
    // that is about to be deleted.
    dropAdjustStack();
    cmd->captureAfter(mDenoise, bundle());
    KMFUndoStack* target = host() ? host()->undoStack() : nullptr;
    if (!target) target = VXCoreStackPane::undoStack();
    if (target) {
        target->push(cmd);
    } else {
        cmd->redo();
        delete cmd;
    }
}

// The host lets go of the stack before it is deleted and so never points at freed memory through
// the override. Calling this with no private stack does nothing.
void VXCoreStackPaneDetails::dropAdjustStack() {
    if (!mAdjustUndo) return;
    if (host()) host()->setUndoStackOverride(nullptr);
    // Its entries go with it.
    delete mAdjustUndo;
    mAdjustUndo = nullptr;
}

// The button has already flipped when clicked arrives, so isChecked gives the wanted state.
// Switching on remembers the current luminance and switching off puts it back: with 30 set by
// hand, Auto On stores 30, and Auto Off returns to 30 whatever the amount was in between. With
// nothing stored, the amount stays as it is.
void VXCoreStackPaneDetails::onDenoiseAutoClicked() {
    if (!mDenoise || !(mDenoise->isAdjustable() || editableWithoutSession())) return;
    auto* cmd = new VXCoreStackCmdBundleChange(stackCtrlr(), VXCoreStackGroupFromBundle(mDenoise), mDenoise);
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = mDenoise->createInfoUndo(&info)) {
        noted(err);
        delete cmd;
        return;
    }
    CFRef<CFMutableDictionaryRef> before(info);
    // The snapshot is in place before the amount and the flag change, so one undo takes back both.
    cmd->setOrigInfo(info);
    const bool on = mForm->aiDenoiseAuto->isChecked();
    if (on) {
        mSavedLumaValid = true;
        mSavedLuma = mDenoise->lumaAmount();
    } else if (mSavedLumaValid) {
        mDenoise->setLumaAmount(mSavedLuma);
    }
    mDenoise->setAutoLuma(on);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->setValueText(tr("Luminance"), on ? tr("Auto On") : tr("Auto Off"));
    if (KMFUndoStack* stack = undoStack())
        stack->push(cmd);
    else
        delete cmd;
    updateFromBundle();
    notifyStackChanged(false);
}

// Puts the classic keys and the AI bundle back in a single entry. It needs the raw item of the
// tone bundle and does nothing without it.
void VXCoreStackPaneDetails::onResetClicked() {
    VXCoreStackBundleColorTone* tone = mToneBundle;
    if (!tone || !tone->rawStackItem()) return;
    // A bundle made since the pane was bound goes back as well.
    if (!mDenoise) findDenoiseBundle();
    // An adjust session ends unrecorded: the reset is the one entry.
    delete mPendingDenoiseUndo;
    mPendingDenoiseUndo = nullptr;
    // Without the private stack undoStack() gives the normal one again, so the reset is recorded
    // where it outlives the session.
    dropAdjustStack();
    auto* cmd = new PCStackCmdResetDetails(stackCtrlr(), tone, mDenoise);
    cmd->setResetKeys(ownKeys());
    cmd->setStepName(tr("Details"));
    // The push makes the reset.
    if (KMFUndoStack* stack = undoStack()) {
        stack->push(cmd);
    } else {
        cmd->redo();
        delete cmd;
    }
    // Has to precede updateFromBundle, which reads this flag and then takes the controls out of
    // adjust mode.
    if (mDenoise) mDenoise->setAdjustable(false);
    updateFromBundle();
    notifyStackChanged(true);
}

#include "moc_vxcorestackpanedetails.cpp"
