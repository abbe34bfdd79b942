#include "vxcorestackpanedetails.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCmdResetDetails.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanestyleform.h"
#include "vxdeveloppaneform.h"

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

QList<QByteArray> VXCoreStackPaneDetails::ownKeys() {
    return {"RAWDecodeSharpnessKey",           "RAWDecodeMaskingKey",           "RAWDecodeDenoiseVersionKey",
            "RAWDecodeDenoiseLuminanceKey",    "RAWDecodeDenoiseLumaRadiusKey", "RAWDecodeDenoiseChromaKey",
            "RAWDecodeDenoiseChromaRadiusKey", "RAWDecodeRemoveHotPixelsKey"};
}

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
    noiseMethodButtonGroup->addButton(lowNoiseButton, 0);
    noiseMethodButtonGroup->addButton(highNoiseButton, 1);
    h->addWidget(lowNoiseButton);
    h->addWidget(highNoiseButton);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    detailsPaneLayout->addWidget(noiseMethodWidget);

    lowNoiseWidget = new QWidget(pane);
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
    detailsPaneLayout->addWidget(lowNoiseWidget);
    retranslateUi(pane);
}

void VXCoreStackPaneDetails::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneDetails", text); };
    pane->setWindowTitle(tr("Details"));
    lowNoiseButton->setText(tr("Classic"));
    lowNoiseButton->setToolTip(tr("Classic noise reduction and sharpening"));
    highNoiseButton->setText(tr("AI Noise Reduction"));
    highNoiseButton->setToolTip(tr("AI noise reduction is not available in this build"));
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
}

namespace {

VXCoreStackPaneDetails::ModifierSource& modifierSource() {
    static VXCoreStackPaneDetails::ModifierSource source;
    return source;
}

} // namespace

void VXCoreStackPaneDetails::setModifierSource(ModifierSource source) {
    modifierSource() = std::move(source);
}

VXCoreStackPaneDetails::VXCoreStackPaneDetails(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // The AI method needs a model this build does not ship.
    mForm->highNoiseButton->setEnabled(false);
    // Connected before the binder's own connections: the view ends before
    // the change is committed and rendered.
    for (TessolHSliderEditWidget* slider :
         {mForm->lumaNoiseSlider, mForm->lumaNoiseRadiusSlider, mForm->chromaNoiseSlider,
          mForm->chromaNoiseRadiusSlider, mForm->sharpnessSlider, mForm->thresholdSlider})
        connect(slider, &TessolHSliderEditWidgetBase::valueChanged, this,
                &VXCoreStackPaneDetails::onSliderReleased);
}

void VXCoreStackPaneDetails::itemValueChanging(VXCoreStackPaneItemDesc* desc) {
    sliderValueChanging(desc);
}

void VXCoreStackPaneDetails::sliderValueChanging(VXCoreStackPaneItemDesc* desc) {
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle());
    if (!tone || !desc) return;
    const Qt::KeyboardModifiers held =
        modifierSource() ? modifierSource()() : QGuiApplication::queryKeyboardModifiers();
    const bool alt = held.testFlag(Qt::AltModifier);
    // The live value's own notice renders the view.
    const QObject* w = desc->widget;
    if (w == mForm->sharpnessSlider || w == mForm->lumaNoiseSlider || w == mForm->lumaNoiseRadiusSlider)
        tone->setShowLumaOnly(alt);
    else if (w == mForm->chromaNoiseSlider || w == mForm->chromaNoiseRadiusSlider)
        tone->setShowChromaOnly(alt);
    else if (w == mForm->thresholdSlider)
        tone->setShowEdgesOnly(alt);
}

void VXCoreStackPaneDetails::onSliderReleased() {
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle());
    if (!tone) return;
    if (tone->setShowLumaOnly(false) || tone->setShowChromaOnly(false) || tone->setShowEdgesOnly(false))
        notifyStackChanged(false);
}

VXCoreStackPaneDetails::~VXCoreStackPaneDetails() {
    delete mForm;
}

VXResult VXCoreStackPaneDetails::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (auto* d = itemDescForWidget(mForm->lumaNoiseRadiusSlider))
        d->labelTextOverride = tr("Lumniance Detail");
    if (auto* d = itemDescForWidget(mForm->chromaNoiseRadiusSlider))
        d->labelTextOverride = tr("Color Detail");
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    return kVXNoErr;
}

void VXCoreStackPaneDetails::createInfoUndo(CFMutableDictionaryRef* outInfo) {
    VXCoreStackPane::createInfoUndo(outInfo);
    vxdevelopform::switchOn(this);
}

VXResult VXCoreStackPaneDetails::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // A bundle waiting switched off still takes its first change here.
    setEnabled(true);
    // Hot pixels are a raw's.
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle());
    mForm->cbRemoveHotPixels->setVisible(tone && tone->isRaw());
    mForm->lowNoiseButton->setChecked(true);
    return result;
}

void VXCoreStackPaneDetails::onResetClicked() {
    auto* tone = dynamic_cast<VXCoreStackBundleColorTone*>(bundle());
    if (!tone || !tone->rawStackItem()) return;
    // The AI noise reduction goes back with the pane's own settings.
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    VXCoreStackBundle* denoise =
        stack ? stack->findBundle(QString::fromLatin1(PCModel::kBundleDenoiseAI)) : nullptr;
    auto* cmd = new PCStackCmdResetDetails(stackCtrlr(), tone, denoise);
    cmd->setResetKeys(ownKeys());
    cmd->setStepName(tr("Details"));
    // The push makes the reset.
    if (undoStack()) {
        undoStack()->push(cmd);
    } else {
        cmd->redo();
        delete cmd;
    }
    updateFromBundle();
    notifyStackChanged(false);
}

#include "moc_vxcorestackpanedetails.cpp"
