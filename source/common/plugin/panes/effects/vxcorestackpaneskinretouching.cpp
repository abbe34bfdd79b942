#include "vxcorestackpaneskinretouching.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"

QByteArray VXCoreStackPaneSkinRetouching::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "blemishesSlider", "label": "blemishesLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerBlemishes", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "smoothingSlider", "label": "smoothingLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerSmoothing", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "shineSlider", "label": "shineLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerShine", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "skinColorRangeSlider", "label": "skinColorRangeLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerSkinRange", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterPortraitEnhancer", "item_type": "groupButtons"}
])");
}

void VXCoreStackPaneSkinRetouching::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneSkinRetouching"));
    pane->resize(212, 276);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_3);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    subtleButton = styleButton(styleGroupWidget, "subtleButton", QStringLiteral("Subtle"), true);
    moderateButton = styleButton(styleGroupWidget, "moderateButton", QStringLiteral("Moderate"), true);
    strongButton = styleButton(styleGroupWidget, "strongButton", QStringLiteral("Strong"), true);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    moreButton->setCheckable(true);
    span(formLayout, row++, styleGroupWidget);
    span(formLayout, row++, line(pane, "line1"));
    blemishesSlider = slider<TessolHSliderEditWidget>(pane, "blemishesSlider");
    span(formLayout, row++, blemishesSlider);
    smoothingSlider = slider<TessolHSliderEditWidget>(pane, "smoothingSlider");
    span(formLayout, row++, smoothingSlider);
    shineSlider = slider<TessolHSliderEditWidget>(pane, "shineSlider");
    span(formLayout, row++, shineSlider);
    span(formLayout, row++, line(pane, "line2"));
    skinColorWidget = rowWidget(pane, "skinColorWidget", &horizontalLayout, 2);
    skinColorLabel = new TessolLabel(skinColorWidget);
    skinColorLabel->setObjectName(QStringLiteral("skinColorLabel"));
    horizontalLayout->addWidget(skinColorLabel);
    skinDropperButton = new TessolDropperToolButton(skinColorWidget);
    skinDropperButton->setObjectName(QStringLiteral("skinDropperButton"));
    skinDropperButton->setCheckable(true);
    horizontalLayout->addWidget(skinDropperButton);
    skinColorButton = new TessolColorPickerButton(skinColorWidget);
    skinColorButton->setObjectName(QStringLiteral("skinColorButton"));
    skinColorButton->setFixedSize(33, 20);
    horizontalLayout->addWidget(skinColorButton);
    horizontalLayout->addStretch(1);
    span(formLayout, row++, skinColorWidget);
    skinColorRangeSlider = slider<TessolHSliderEditWidget>(pane, "skinColorRangeSlider");
    span(formLayout, row++, skinColorRangeSlider);
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneSkinRetouching::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPaneSkinRetouching", text);
    };
    pane->setWindowTitle(tr("Skin Retouching"));
    subtleButton->setToolTip(tr("A subtle natural retouch that reduces blemishes"));
    moderateButton->setToolTip(tr("Reduces blemishes and smoothes the skin"));
    strongButton->setToolTip(tr("Heavy smoothing and blemish reduction with reduced shine"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    label(blemishesSlider, tr("Blemishes"), "blemishesLabel",
          tr("Reduces blemishes like acne, pores and fine lines like concealer"));
    label(smoothingSlider, tr("Smoothing"), "smoothingLabel", tr("Smoothes the skin like foundation"));
    label(shineSlider, tr("Shine"), "shineLabel", tr("Reduces shine like powder"));
    skinColorLabel->setText(tr("Skin Color"));
    skinColorButton->setToolTip(tr("Select the skin color"));
    skinDropperButton->setToolTip(tr("Pick the skin color on the photo"));
    skinColorButton->setDialogTitle(tr("Skin Color"));
    label(skinColorRangeSlider, tr("Range"), "skinColorRangeLabel",
          tr("Adjust the range of the skin color selection"));
}

VXCoreStackPaneSkinRetouching::VXCoreStackPaneSkinRetouching(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mSkin.attach(mForm->skinColorButton, nullptr);
    mDropper.attach(mForm->skinDropperButton);
}

void VXCoreStackPaneSkinRetouching::onSkinDropperChanging(const QColor& color) {
    if (!color.isValid()) return;
    mEdit.begin();
    mSkin.write(color);
    mEdit.live();
    mSkin.refresh();
}

void VXCoreStackPaneSkinRetouching::onSkinDropperChanged(const QColor& color) {
    // A pick with no live sample before it opens and ends in one step.
    if (color.isValid()) mSkin.commit(color);
    mDropper.finish();
}

VXCoreStackPaneSkinRetouching::~VXCoreStackPaneSkinRetouching() {
    delete mForm;
}

VXResult VXCoreStackPaneSkinRetouching::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

VXResult VXCoreStackPaneSkinRetouching::rebind(const VXCoreStackPaneBindInfo& info) {
    mDropper.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

VXResult VXCoreStackPaneSkinRetouching::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mSkin.refresh();
    return result;
}

#include "moc_vxcorestackpaneskinretouching.cpp"
