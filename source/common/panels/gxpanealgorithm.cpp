/*
 * Builds the pane that chooses how a photo is scaled and turns the user's choices into numbered
 * messages for the resize controller. Values flow two ways: user actions leave through publish,
 * and updateFromModel writes the model's data source back into the widgets with their signals
 * blocked. Both setup and rebind end in bind, which finds the controller; until then publish drops
 * what it is given. A slider or method edit also marks the image type Custom, between a begin and
 * an end message. The texture sliders join or leave the layout according to the method, and only
 * while the pane is visible.
 */
#include "gxpanealgorithm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <mutex>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "gxpanecommon.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"

namespace {

// Row i of kPresets belongs to image type i, so the table must keep the order of the ImageType
// enum: kPortrait is 2 and reads {3, 20}. Custom has no row.
struct ImageTypePreset {
    // Goes out under the same message as the texture slider, so it should stay within that
    // slider's range of 1 to 6.
    int texture;
    // Goes out under the threshold slider's message; that slider starts at 10, which is also the
    // lowest value in the table.
    int threshold;
};
// Texture and threshold of the five presets (a preset also chooses the first
// method and no smoothness).
constexpr ImageTypePreset kPresets[] = {{3, 25}, {2, 10}, {3, 20}, {4, 50}, {4, 100}};

// Passing the parent to the constructor installs the layout on it, so the parent must not have a
// layout yet.
QFormLayout* makeFormLayout(QWidget* parent, const char* name) {
    auto* layout = new QFormLayout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 6, 0);
    return layout;
}

} // namespace

// A failed creation leaves the pointer null, so the next call tries again. The lock covers only
// the making of the store, not its later use, and callers share the one object without owning it.
KMFSettings* GXResizeSettings() {
    static std::mutex lock;
    static KMFSettings* store = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!store) store = KMFSettings::createForProduct(VXProductGetProduct(kVXProductGrowix, nullptr));
    return store;
}

// The order matters: widgets are created and named first, the lists get empty entries, then the
// texts are filled in, and the slots are connected last.
void GXPaneAlgorithm::Form::setupUi(QWidget* pane) {
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("GXPaneAlgorithm"));
    pane->resize(234, 191);
    algorithmPaneLayout = new QVBoxLayout(pane);
    algorithmPaneLayout->setObjectName(QStringLiteral("algorithmPaneLayout"));
    algorithmPaneLayout->setSpacing(2);
    algorithmPaneLayout->setContentsMargins(6, 6, 6, 6);

    // Builds one row of label, list and stretching spacer, and hands the layout, label and list
    // back through the pointer arguments so that the Form's fields are set. The list's object name
    // is later used to connect its slot.
    auto listRow = [](QWidget* parent, const char* rowName, const char* layoutName, const char* labelName,
                      const char* comboName, QHBoxLayout** layout, TessolLabel** label,
                      TessolComboBox** combo) {
        auto* row = new QWidget(parent);
        row->setObjectName(QString::fromLatin1(rowName));
        *layout = new QHBoxLayout(row);
        (*layout)->setObjectName(QString::fromLatin1(layoutName));
        (*layout)->setSpacing(2);
        (*layout)->setContentsMargins(0, 0, 0, 0);
        *label = new TessolLabel(row);
        (*label)->setObjectName(QString::fromLatin1(labelName));
        (*layout)->addWidget(*label);
        *combo = new TessolComboBox(row);
        (*combo)->setObjectName(QString::fromLatin1(comboName));
        (*combo)->setComboStyle(0);
        (*layout)->addWidget(*combo);
        (*layout)->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        return row;
    };

    algorithmWidget = new QWidget(pane);
    algorithmWidget->setObjectName(QStringLiteral("algorithmWidget"));
    formLayout = makeFormLayout(algorithmWidget, "formLayout");
    widget_2 = listRow(algorithmWidget, "widget_2", "horizontalLayout", "algorithmTypeLabel",
                       "algorithmImageTypeComboBox", &horizontalLayout, &algorithmTypeLabel,
                       &algorithmImageTypeComboBox);
    formLayout->setWidget(0, QFormLayout::SpanningRole, widget_2);
    algorithmPaneLayout->addWidget(algorithmWidget);

    line = new QFrame(pane);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    algorithmPaneLayout->addWidget(line);

    methodWidget = new QWidget(pane);
    methodWidget->setObjectName(QStringLiteral("methodWidget"));
    formLayout_2 = makeFormLayout(methodWidget, "formLayout_2");
    widget_3 = listRow(methodWidget, "widget_3", "horizontalLayout_2", "algorithmAlgorithmLabel",
                       "algorithmAlgorithmComboBox", &horizontalLayout_2, &algorithmAlgorithmLabel,
                       &algorithmAlgorithmComboBox);
    formLayout_2->setWidget(0, QFormLayout::SpanningRole, widget_3);
    algorithmPaneLayout->addWidget(methodWidget);

    // One container holds all three texture sliders, so updateTextureGroup can take them out and
    // put them back as a unit.
    moirexWidgets = new QWidget(pane);
    moirexWidgets->setObjectName(QStringLiteral("moirexWidgets"));
    formLayout_3 = makeFormLayout(moirexWidgets, "formLayout_3");
    formLayout_3->setSpacing(0);
    algorithmAmountSlider = new TessolHSliderEditWidget(moirexWidgets);
    algorithmAmountSlider->setObjectName(QStringLiteral("algorithmAmountSlider"));
    algorithmAmountSlider->setMinimumWidth(160);
    // The range is set before the value. The start values here and below, texture 3 and threshold
    // 25, equal the General Purpose preset.
    algorithmAmountSlider->setRange(1, 6);
    algorithmAmountSlider->setValueAndBlockSignals(3);
    formLayout_3->setWidget(0, QFormLayout::SpanningRole, algorithmAmountSlider);
    algorithmThresholdSlider = new TessolGradientHSliderEditWidget(moirexWidgets);
    algorithmThresholdSlider->setObjectName(QStringLiteral("algorithmThresholdSlider"));
    algorithmThresholdSlider->setMinimumWidth(160);
    // This minimum is also what a double-click on the label sends, so it is 10 for the threshold
    // rather than 0.
    algorithmThresholdSlider->setMinimum(10);
    algorithmThresholdSlider->setValueAndBlockSignals(25);
    formLayout_3->setWidget(1, QFormLayout::SpanningRole, algorithmThresholdSlider);
    algorithmSmoothnessSlider = new TessolGradientHSliderEditWidget(moirexWidgets);
    algorithmSmoothnessSlider->setObjectName(QStringLiteral("algorithmSmoothnessSlider"));
    algorithmSmoothnessSlider->setMinimumWidth(160);
    formLayout_3->setWidget(2, QFormLayout::SpanningRole, algorithmSmoothnessSlider);
    algorithmPaneLayout->addWidget(moirexWidgets);

    widget = new QWidget(pane);
    widget->setObjectName(QStringLiteral("widget"));
    formLayout_4 = makeFormLayout(widget, "formLayout_4");
    mxPreviewCheckbox = new TessolCheckBox(widget);
    mxPreviewCheckbox->setObjectName(QStringLiteral("mxPreviewCheckbox"));
    mxPreviewCheckbox->setMinimumHeight(22);
    formLayout_4->setWidget(0, QFormLayout::SpanningRole, mxPreviewCheckbox);
    algorithmPaneLayout->addWidget(widget);

    // The entries are added empty because retranslateUi fills them by index, and setItemText does
    // nothing for an item that does not exist. The counts must match the texts there.
    for (int i = 0; i < 6; ++i)
        algorithmImageTypeComboBox->addItem(QString());
    for (int i = 0; i < 2; ++i)
        algorithmAlgorithmComboBox->addItem(QString());
    retranslateUi(pane);
    // Connects by object name: the signal activated of the child algorithmImageTypeComboBox
    // reaches on_algorithmImageTypeComboBox_activated. Renaming a widget or a slot alone breaks
    // the link at run time, not at compile time, and the call has to come after all children are
    // named.
    QMetaObject::connectSlotsByName(pane);
}

// Runs at set-up and again after a language change. It replaces texts only, so the current choices
// and slider values stay as they are.
void GXPaneAlgorithm::Form::retranslateUi(QWidget* pane) {
    auto tr = [](const char* text) { return QCoreApplication::translate("GXPaneAlgorithm", text); };
    pane->setWindowTitle(tr("Settings"));
    algorithmTypeLabel->setText(tr("Image Type"));
    // The position in this array is the image type that gets sent, so the order must follow the
    // ImageType enum.
    const char* const types[] = {"General Purpose", "Low-Res JPG", "Portrait",
                                 "Landscape",       "High Detail", "Custom"};
    for (int i = 0; i < 6; ++i)
        algorithmImageTypeComboBox->setItemText(i, tr(types[i]));
    algorithmImageTypeComboBox->setToolTip(
        tr("Select the photo type that matches your photo, you can fine-tune the settings below"));
    algorithmAlgorithmLabel->setText(tr("Method"));
    algorithmAlgorithmComboBox->setItemText(0, tr("Moirex"));
    algorithmAlgorithmComboBox->setItemText(1, tr("Scalora Portrait"));
    algorithmAlgorithmComboBox->setToolTip(tr("Select which method or algorithm to use"));
    algorithmAmountSlider->setLabelText(tr("Texture"));
    algorithmAmountSlider->label()->setObjectName(QStringLiteral("algorithmAmountLabel"));
    algorithmAmountSlider->setToolTip(tr("Adjust the size of the texture enhancement"));
    algorithmThresholdSlider->setLabelText(tr("Threshold"));
    algorithmThresholdSlider->label()->setObjectName(QStringLiteral("algorithmThresholdLabel"));
    algorithmThresholdSlider->setToolTip(tr("Adjust the amount of texture enhancement"));
    algorithmSmoothnessSlider->setLabelText(tr("Smoothness"));
    algorithmSmoothnessSlider->label()->setObjectName(QStringLiteral("algorithmSmoothnessLabel"));
    algorithmSmoothnessSlider->setToolTip(tr("Adjust the hardness of fine edges"));
    mxPreviewCheckbox->setText(tr("Preview Using Moirex at 100%"));
}

GXPaneAlgorithm::GXPaneAlgorithm(QWidget* parent) : VXCoreStackPane(parent), mUi(new Form()) {
    mUi->setupUi(this);
    setTabFocusChildrenOnly(true);
    setFont(TessolFont::mainFont());
    // A double-click on a slider's label sends that slider's minimum as its
    // final value.
    const std::pair<TessolHSliderEditWidgetBase*, int32_t> sliders[] = {
        {mUi->algorithmAmountSlider, DM_BIAS_Y_SLIDER_CHANGED},
        {mUi->algorithmThresholdSlider, DM_THRESHOLD_SLIDER_CHANGED},
        {mUi->algorithmSmoothnessSlider, DM_SMOOTHNESS_SLIDER_CHANGED}};
    // The values are copied into the lambda by name because C++17 does not allow a structured
    // binding to be captured directly.
    for (const auto& [slider, message] : sliders) {
        connect(slider, &TessolHSliderEditWidgetBase::labelDoubleClicked, this,
                [this, slider = slider, message = message] { sendSliderValue(message, slider->minimum()); });
    }
}

// Only the struct of pointers is deleted here; the widgets are children of the pane and go with it
// in the QWidget destructor.
GXPaneAlgorithm::~GXPaneAlgorithm() {
    delete mUi;
}

void GXPaneAlgorithm::changeEvent(QEvent* event) {
    VXCoreStackPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) mUi->retranslateUi(this);
}

// Qt already counts the widget as visible when it delivers this event, so the visibility check in
// updateTextureGroup lets the call through.
void GXPaneAlgorithm::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    // A refresh while the pane was hidden left the texture group as it was;
    // the method list holds the model's method by now.
    updateTextureGroup(mUi->algorithmAlgorithmComboBox->currentIndex());
}

VXResult GXPaneAlgorithm::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

VXResult GXPaneAlgorithm::rebind(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::rebind(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

// The common end of setup and rebind. With a host that is not a resize controller mController
// becomes null: updateFromModel then leaves the widgets alone and publish sends nothing.
VXResult GXPaneAlgorithm::bind(const VXCoreStackPaneBindInfo& info) {
    setOnOffVisible(false);
    mController = gxpanes::controllerOf(info);
    updateFromModel();
    return kVXNoErr;
}

// Refreshes the base pane only; the algorithm values are shown by updateFromModel.
VXResult GXPaneAlgorithm::updateFromBundle() {
    if (VXResult err = VXCoreStackPane::updateFromBundle()) return GX_PANE_LOGGED(err);
    return kVXNoErr;
}

// Controller, model and data source may each be missing; the widgets then keep what they last
// showed.
void GXPaneAlgorithm::updateFromModel() {
    GXModel* model = mController ? mController->resizeModel() : nullptr;
    MXCustomDataSource* source = model ? model->dataSource() : nullptr;
    if (!source) return;
    // Signals stay blocked throughout the refresh. Otherwise setting the check box, for one, would
    // emit stateChanged and send the model's own value back as a new edit.
    mUi->algorithmImageTypeComboBox->setCurrentIndexAndBlockSignals(source->imageType);
    mUi->algorithmAlgorithmComboBox->setCurrentIndexAndBlockSignals(source->algorithm);
    mUi->algorithmAmountSlider->setValueAndBlockSignals(source->bias);
    mUi->algorithmThresholdSlider->setValueAndBlockSignals(source->threshold);
    mUi->algorithmSmoothnessSlider->setValueAndBlockSignals(source->smoothness);
    mUi->mxPreviewCheckbox->setCheckStateAndBlockSignals(source->mxPreview ? Qt::Checked : Qt::Unchecked);
    updateTextureGroup(source->algorithm);
}

void GXPaneAlgorithm::updateTextureGroup(int method) {
    // A pane inside a hidden parent is not visible either. The work is then left to showEvent.
    if (!isVisible()) return;
    // Taking the group out first, whatever the method, means that repeated calls cannot insert it
    // twice. removeWidget neither hides nor deletes the widget, so it is hidden separately.
    mUi->algorithmPaneLayout->removeWidget(mUi->moirexWidgets);
    mUi->moirexWidgets->hide();
    if (method != kMethodMoirex) return;
    // The index is looked up after the removal. The method row is then at 2 and the preview row at
    // 3, so inserting at 3 puts the sliders back between the two.
    mUi->algorithmPaneLayout->insertWidget(mUi->algorithmPaneLayout->indexOf(mUi->methodWidget) + 1,
                                           mUi->moirexWidgets);
    mUi->moirexWidgets->show();
}

void GXPaneAlgorithm::publish(int32_t message, int64_t value) {
    if (mController) mController->Publish(message, value, 0.0);
}

// The type becomes Custom even when the value happens to equal a preset's, because no comparison
// is made.
void GXPaneAlgorithm::sendSliderValue(int32_t message, int value) {
    publish(kMXMsgBeginDocumentSizeChange);
    publish(message, value);
    publish(DM_IMAGETYPE_POPUP_CHANGED, kCustom);
    publish(kMXMsgEndDocumentSizeChange);
}

// The number sent is Qt's check state, so a ticked box sends 2 and not 1.
void GXPaneAlgorithm::on_mxPreviewCheckbox_stateChanged(int state) {
    publish(DM_PREVIEW_USING_MX_CHANGED, state);
}

// The signal activated comes from user choices only, also when the same entry is picked again, so
// picking a preset once more restores its values. Landscape, index 3, sends type 3, method 0,
// texture 4, threshold 50 and smoothness 0.
void GXPaneAlgorithm::on_algorithmImageTypeComboBox_activated(int index) {
    if (index < 0 || index > kCustom) return;
    publish(kMXMsgBeginDocumentSizeChange);
    publish(DM_IMAGETYPE_POPUP_CHANGED, index);
    // Custom is index 5, one past the last row of kPresets, so it must not reach the table.
    // Choosing it changes the type and leaves the other values alone.
    if (index != kCustom) {
        publish(DM_AGORITHM_POPUP_CHANGED, kMethodMoirex);
        publish(DM_BIAS_Y_SLIDER_CHANGED, kPresets[index].texture);
        publish(DM_THRESHOLD_SLIDER_CHANGED, kPresets[index].threshold);
        publish(DM_SMOOTHNESS_SLIDER_CHANGED, 0);
    }
    publish(kMXMsgEndDocumentSizeChange);
}

// Picking a method by hand makes the type Custom, as a slider does, because the presets all stand
// for the first method.
void GXPaneAlgorithm::on_algorithmAlgorithmComboBox_activated(int index) {
    if (index < 0) return;
    publish(kMXMsgBeginDocumentSizeChange);
    publish(DM_AGORITHM_POPUP_CHANGED, index);
    publish(DM_IMAGETYPE_POPUP_CHANGED, kCustom);
    publish(kMXMsgEndDocumentSizeChange);
}

void GXPaneAlgorithm::on_algorithmAmountSlider_valueChanged(int value) {
    sendSliderValue(DM_BIAS_Y_SLIDER_CHANGED, value);
}

void GXPaneAlgorithm::on_algorithmThresholdSlider_valueChanged(int value) {
    sendSliderValue(DM_THRESHOLD_SLIDER_CHANGED, value);
}

void GXPaneAlgorithm::on_algorithmSmoothnessSlider_valueChanged(int value) {
    sendSliderValue(DM_SMOOTHNESS_SLIDER_CHANGED, value);
}

void GXPaneAlgorithm::onResetClicked() {
    // The reset command sets General Purpose with its values as one undo
    // step; marking the type Custom afterwards, outside that step, would
    // show Custom over General Purpose values and undo would disagree.
    publish(DM_ALGORITHM_VARS_RESET_BUTTON_PRESSED);
}

#include "moc_gxpanealgorithm.cpp"
