#include "vxcorestackpanelensflare.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>

#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"

namespace {

// A section widget holding one slider in its field column.
QWidget* sliderSection(QWidget* pane, const char* name, QFormLayout** layout, const char* layoutName,
                       TessolHSliderEditWidget** slider, const char* sliderName) {
    auto* w = new QWidget(pane);
    w->setObjectName(QLatin1String(name));
    *layout = new QFormLayout(w);
    (*layout)->setObjectName(QLatin1String(layoutName));
    (*layout)->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    (*layout)->setHorizontalSpacing(2);
    (*layout)->setVerticalSpacing(2);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    *slider = vxpaneform::slider<TessolHSliderEditWidget>(w, sliderName);
    (*layout)->setWidget(0, QFormLayout::FieldRole, *slider);
    return w;
}

} // namespace

QByteArray VXCoreStackPaneLensFlare::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "typeComboBox", "label": "typeLabel", "stack_item": "VXCoreFilterLensFlare",
  "key": "LensFlareStyle", "item_type": "combo"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterLensFlare",
  "key": "LensFlareIntensity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "scaleSlider", "label": "scaleLabel", "stack_item": "VXCoreFilterLensFlare",
  "key": "LensFlareEffectSize", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbShowRings", "stack_item": "VXCoreFilterLensFlare", "key": "LensFlareShowRings",
  "item_type": "checkbox"},
 {"widget": "colorAmountSlider", "label": "colorAmountLabel", "stack_item": "VXCoreFilterCrossProcess",
  "key": "CrossProcessAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "vibranceSlider", "label": "vibranceLabel", "stack_item": "VXCoreFilterVibrance",
  "key": "VibranceAmount", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[193,116,57]]},
 {"widget": "fadeSlider", "label": "fadeLabel", "stack_item": "VXCoreFilterLensFlare",
  "key": "LensFlareShadowFadeAmount", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[0,0,0],[72,72,72]]},
 {"widget": "bloomingSlider", "label": "bloomingLabel", "stack_item": "VXCoreFilterLensFlare",
  "key": "LensFlareBloomAmount", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[176,176,176],[255,255,255]]},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterLensFlare", "item_type": "groupButtons"}
])");
}

void VXCoreStackPaneLensFlare::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneLensFlare"));
    pane->resize(212, 411);
    paneLayout = vxpaneform::paneLayout(pane, 1);
    styleGroupWidget = styleGroup(pane, &horizontalLayout_7);
    mInstantGoldButton =
        styleButton(styleGroupWidget, "mInstantGoldButton", QStringLiteral("Instant Gold"), true);
    mUprightButton = styleButton(styleGroupWidget, "mUprightButton", QStringLiteral("Upright"), true);
    mTopDownButton = styleButton(styleGroupWidget, "mTopDownButton", QStringLiteral("Top Down"), true);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(paneLayout, 0, styleGroupWidget);
    line1 = vxpaneform::line(pane, "line1");
    span(paneLayout, 1, line1);
    widget = rowWidget(pane, "widget", &horizontalLayout, 2);
    typeLabel = new TessolLabel(widget);
    typeLabel->setObjectName(QStringLiteral("typeLabel"));
    horizontalLayout->addWidget(typeLabel);
    typeComboBox = new TessolComboBox(widget);
    typeComboBox->setObjectName(QStringLiteral("typeComboBox"));
    typeComboBox->setComboStyle(0);
    typeComboBox->addItem(QString());
    typeComboBox->addItem(QString());
    typeComboBox->setProperty("MenuEntry1", QStringLiteral("1"));
    typeComboBox->setProperty("MenuEntry0", QStringLiteral("0"));
    horizontalLayout->addWidget(typeComboBox);
    horizontalLayout->addStretch(1);
    span(paneLayout, 2, widget);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(paneLayout, 3, amountSlider);
    sunSpotWidget =
        sliderSection(pane, "sunSpotWidget", &formLayout_3, "formLayout_3", &raysSlider, "raysSlider");
    span(paneLayout, 4, sunSpotWidget);
    lensFlareWidget =
        sliderSection(pane, "lensFlareWidget", &formLayout_2, "formLayout_2", &scaleSlider, "scaleSlider");
    span(paneLayout, 5, lensFlareWidget);
    widget6 = rowWidget(pane, "widget6", &horizontalLayout_2, 0);
    lightSrcCenterButton = new TessolLightSourceCenteringToolButton(widget6);
    lightSrcCenterButton->setObjectName(QStringLiteral("lightSrcCenterButton"));
    horizontalLayout_2->addWidget(lightSrcCenterButton);
    cameraCenterButton = new TessolCameraCenteringToolButton(widget6);
    cameraCenterButton->setObjectName(QStringLiteral("cameraCenterButton"));
    horizontalLayout_2->addWidget(cameraCenterButton);
    cbShowRings = new TessolCheckBox(widget6);
    cbShowRings->setObjectName(QStringLiteral("cbShowRings"));
    horizontalLayout_2->addWidget(cbShowRings);
    horizontalLayout_2->addStretch(1);
    span(paneLayout, 6, widget6);
    line3 = vxpaneform::line(pane, "line3");
    span(paneLayout, 8, line3);
    mLabel = groupLabel(pane, "mLabel");
    mLabel->setMinimumHeight(22);
    span(paneLayout, 10, mLabel);
    colorAmountSlider = slider<TessolHSliderEditWidget>(pane, "colorAmountSlider");
    span(paneLayout, 12, colorAmountSlider);
    vibranceSlider = slider<TessolGradientHSliderEditWidget>(pane, "vibranceSlider");
    span(paneLayout, 13, vibranceSlider);
    line = vxpaneform::line(pane, "line");
    span(paneLayout, 14, line);
    fadeSlider = slider<TessolGradientHSliderEditWidget>(pane, "fadeSlider");
    span(paneLayout, 15, fadeSlider);
    bloomingSlider = slider<TessolGradientHSliderEditWidget>(pane, "bloomingSlider");
    span(paneLayout, 16, bloomingSlider);
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneLensFlare::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) { return QCoreApplication::translate("VXCoreStackPaneLensFlare", text); };
    pane->setWindowTitle(tr("Lens Flare"));
    mInstantGoldButton->setToolTip(tr("Default"));
    mUprightButton->setToolTip(tr("Portrait"));
    mTopDownButton->setToolTip(tr("Landscape"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    typeLabel->setText(tr("Type"));
    typeLabel->setToolTip(tr("Select the lens flare style"));
    typeComboBox->setItemText(0, tr("SunSpot"));
    typeComboBox->setItemText(1, tr("Lens Flare"));
    typeComboBox->setToolTip(tr("Select the lens flare style"));
    label(amountSlider, tr("Amount"), "amountLabel", tr("Make the lens flare lighter or darker"));
    label(raysSlider, tr("Rays"), "raysLabel", tr("Make the lens flare bigger or smaller"));
    label(scaleSlider, tr("Size"), "scaleLabel", tr("Make the lens flare bigger or smaller"));
    lightSrcCenterButton->setToolTip(tr("Use this tool to set the center of the light source"));
    cameraCenterButton->setToolTip(tr("Use this tool to set the camera angle"));
    cbShowRings->setText(tr("Show Rings"));
    cbShowRings->setToolTip(tr("Show the glare rings"));
    mLabel->setText(tr("Tint:"));
    label(colorAmountSlider, tr("Amount"), "colorAmountLabel",
          tr("Make the color style change stronger or weaker"));
    label(vibranceSlider, tr("Vibrance"), "vibranceLabel",
          tr("Makes the image more or less vibrant or saturated"));
    label(fadeSlider, tr("Fade"), "fadeLabel", tr("Lightens the shadows for a faded matte look"));
    label(bloomingSlider, tr("Blooming"), "bloomingLabel",
          tr("Increases the brightest highlights to appear overexposed"));
}

VXCoreStackPaneLensFlare::VXCoreStackPaneLensFlare(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mForm->raysSlider->setMinimum(0);
    mForm->raysSlider->setMaximum(100);
    // Rays: the pane writes the count itself; a drag or a typed count is
    // one entry, a label double-click resets it as one.
    connect(mForm->raysSlider, &TessolHSliderEditWidgetBase::valueChanging, this, [this](int v) {
        VXCoreStackBundleLensFlare* b = flareBundle();
        if (!b) return;
        mEdit.begin();
        b->setRayCount(v);
        mEdit.live();
    });
    connect(mForm->raysSlider, &TessolHSliderEditWidgetBase::valueChanged, this, [this](int v) {
        VXCoreStackBundleLensFlare* b = flareBundle();
        if (!b) return;
        mEdit.begin();
        b->setRayCount(v);
        mEdit.commit(mForm->raysSlider->label()->text(), QString::number(b->getRayCount()));
        updateFromBundle();
    });
    connect(mForm->raysSlider, &TessolHSliderEditWidgetBase::labelDoubleClicked, this, [this] {
        VXCoreStackBundleLensFlare* b = flareBundle();
        if (!b) return;
        mEdit.cancel();
        mEdit.begin();
        b->resetRayCount();
        mEdit.commit(mForm->raysSlider->label()->text(), QString::number(b->getRayCount()));
        updateFromBundle();
    });
    mLight.attach(mForm->lightSrcCenterButton);
    mCamera.attach(mForm->cameraCenterButton);
}

VXCoreStackPaneLensFlare::~VXCoreStackPaneLensFlare() {
    delete mForm;
}

VXCoreStackBundleLensFlare* VXCoreStackPaneLensFlare::flareBundle() const {
    return dynamic_cast<VXCoreStackBundleLensFlare*>(bundle());
}

void VXCoreStackPaneLensFlare::updateTypeVisibility() {
    VXCoreStackBundleLensFlare* b = flareBundle();
    if (!b) return;
    const bool flare = b->getLensFlareStype() == 1;
    mForm->lensFlareWidget->setVisible(flare);
    mForm->cameraCenterButton->setVisible(flare);
    mForm->cbShowRings->setVisible(flare);
    mForm->sunSpotWidget->setVisible(!flare);
}

void VXCoreStackPaneLensFlare::setTabFocusList(const QList<QWidget*>& widgets) {
    QList<QWidget*> list = widgets;
    const int amount = list.indexOf(mForm->amountSlider->lineEdit());
    list.insert(amount < 0 ? 0 : amount + 1, mForm->raysSlider->lineEdit());
    VXCoreStackPane::setTabFocusList(list);
}

void VXCoreStackPaneLensFlare::pointChanging(bool light, float x, float y) {
    VXCoreStackBundleLensFlare* b = flareBundle();
    if (!b) return;
    mEdit.begin();
    light ? b->setLightSrcCenterPoint(x, y) : b->setCameraCenterPoint(x, y);
    mEdit.live();
}

void VXCoreStackPaneLensFlare::pointChanged(bool light) {
    // The last live point stands; a click without a drag moved nothing and
    // just ends the session.
    if (mEdit.isOpen()) mEdit.commit(light ? tr("Center Changed") : tr("Camera Changed"), QString(), false);
    updateFromBundle();
    (light ? mLight : mCamera).finish();
}

void VXCoreStackPaneLensFlare::onLightSrcCenteringPointChanging(float x, float y) {
    pointChanging(true, x, y);
}

void VXCoreStackPaneLensFlare::onLightSrcCenteringPointChanged(float, float) {
    pointChanged(true);
}

void VXCoreStackPaneLensFlare::onCameraCenteringPointChanging(float x, float y) {
    pointChanging(false, x, y);
}

void VXCoreStackPaneLensFlare::onCameraCenteringPointChanged(float, float) {
    pointChanged(false);
}

void VXCoreStackPaneLensFlare::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    updateTypeVisibility();
}

void VXCoreStackPaneLensFlare::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::didChangeItem(desc);
    if (desc && desc->widget == mForm->typeComboBox) updateTypeVisibility();
}

VXResult VXCoreStackPaneLensFlare::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

VXResult VXCoreStackPaneLensFlare::rebind(const VXCoreStackPaneBindInfo& info) {
    if (!info.bundle) return kVXNoErr;
    mLight.end();
    mCamera.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

VXResult VXCoreStackPaneLensFlare::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    if (VXCoreStackBundleLensFlare* b = flareBundle())
        mForm->raysSlider->setValueAndBlockSignals(b->getRayCount());
    updateTypeVisibility();
    return result;
}

#include "moc_vxcorestackpanelensflare.cpp"
