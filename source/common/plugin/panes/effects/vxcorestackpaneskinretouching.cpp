/*
 * Lays out the pane's form, ties its sliders and style buttons to the portrait enhancer through a
 * JSON table, and handles by hand the skin colour, its dropper and the temporary skin view. Bound
 * rows go through the base class, while the colour goes through mSkin and mEdit, whether it comes
 * from the colour button or from samples on the photo. An event filter on the range slider's track
 * and number field turns the skin view on and off in the bundle. That view lies outside the edit
 * session, so rebinding and destruction both switch it off.
 */
#include "vxcorestackpaneskinretouching.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

// Slider names here repeat the object names given in setupUi, and label names those passed to
// label() in retranslateUi, so a rename has to be made in both places. The skin colour has no row
// because mSkin reads and writes it.
QByteArray VXCoreStackPaneSkinRetouching::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "blemishesSlider", "label": "blemishesLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerBlemishes", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "smoothingSlider", "label": "smoothingLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerSmoothing", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "shineSlider", "label": "shineLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerShine", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "evennessSlider", "label": "evennessLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerEvenness", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "skinColorRangeSlider", "label": "skinColorRangeLabel", "stack_item": "VXCoreFilterPortraitEnhancer",
  "key": "PortraitEnhancerSkinRange", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterPortraitEnhancer", "item_type": "groupButtons"}
])");
}

// The row counter grows with each span call, so the order of the calls is the order on screen.
void VXCoreStackPaneSkinRetouching::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    // A name the creator has already given is kept.
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneSkinRetouching"));
    pane->resize(212, 276);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_3);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    // The style names are fixed strings and are not translated; only the tooltips set in
    // retranslateUi are.
    subtleButton = styleButton(styleGroupWidget, "subtleButton", QStringLiteral("Subtle"), true);
    moderateButton = styleButton(styleGroupWidget, "moderateButton", QStringLiteral("Moderate"), true);
    strongButton = styleButton(styleGroupWidget, "strongButton", QStringLiteral("Strong"), true);
    vxeffectspane::setPresetIcons({{subtleButton, "SkinRetouching/Subtle.png"},
                                   {moderateButton, "SkinRetouching/Moderate.png"},
                                   {strongButton, "SkinRetouching/Strong.png"}});
    // The qualification is needed: inside Form the plain name means the member moreButton, which
    // hides the helper function.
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
    evennessSlider = slider<TessolHSliderEditWidget>(pane, "evennessSlider");
    span(formLayout, row++, evennessSlider);
    span(formLayout, row++, line(pane, "line2"));
    skinColorWidget = rowWidget(pane, "skinColorWidget", &horizontalLayout, 2);
    skinColorDropperButton = new TessolDropperToolButton(skinColorWidget);
    skinColorDropperButton->setObjectName(QStringLiteral("skinColorDropperButton"));
    skinColorDropperButton->setCheckable(true);
    horizontalLayout->addWidget(skinColorDropperButton);
    skinColorLabel = new TessolLabel(skinColorWidget);
    skinColorLabel->setObjectName(QStringLiteral("skinColorLabel"));
    horizontalLayout->addWidget(skinColorLabel);
    skinColorButton = new TessolColorPickerButton(skinColorWidget);
    skinColorButton->setObjectName(QStringLiteral("skinColorButton"));
    skinColorButton->setFixedSize(30, 20);
    horizontalLayout->addWidget(skinColorButton);
    horizontalLayout->addStretch(1);
    span(formLayout, row++, skinColorWidget);
    skinColorRangeSlider = slider<TessolHSliderEditWidget>(pane, "skinColorRangeSlider");
    span(formLayout, row++, skinColorRangeSlider);
    // Runs once all widgets exist, because it uses their pointers without checking them.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPaneSkinRetouching::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    // Form is a plain struct without a tr of its own, so the texts are looked up under the pane's
    // class name.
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
    label(evennessSlider, tr("Evenness"), "evennessLabel",
          tr("Evens out the hue of the skin to reduce red blotches or green shadows"));
    skinColorDropperButton->setToolTip(tr("Capture a Skin Color"));
    skinColorLabel->setText(tr("Skin Color:"));
    skinColorButton->setToolTip(tr("Adjust the skin color selection"));
    skinColorButton->setDialogTitle(tr("Skin Color"));
    label(skinColorRangeSlider, tr("Range"), "skinColorRangeLabel",
          tr("Adjust the range of the skin color selection"));
}

// The form has to be built before the attach calls, which are handed its widgets.
VXCoreStackPaneSkinRetouching::VXCoreStackPaneSkinRetouching(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mSkin.attach(mForm->skinColorButton, nullptr);
    mDropper.attach(mForm->skinColorDropperButton);
    watchSkinRange(this, mForm->skinColorRangeSlider);
}

// For example, a left press on the track gives 1 and its release -1, while a right press, a mouse
// move or an event of another widget gives 0.
int VXCoreStackPaneSkinRetouching::skinViewChange(const TessolHSliderEditWidgetBase* range,
                                                  const QObject* watched, const QEvent* event) {
    if (!range || !watched || !event) return 0;
    if (watched == range->slider()) {
        // The cast is valid only for mouse events, so the type is tested first and other events
        // leave the pointer null.
        const auto* mouse =
            event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                ? static_cast<const QMouseEvent*>(event)
                : nullptr;
        if (!mouse || mouse->button() != Qt::LeftButton || !range->isEnabled()) return 0;
        return event->type() == QEvent::MouseButtonPress ? 1 : -1;
    }
    if (watched == range->lineEdit()) {
        if (event->type() == QEvent::FocusIn) return 1;
        if (event->type() == QEvent::FocusOut) return -1;
    }
    return 0;
}

// Mouse and focus events arrive at the inner track and number field and not at the composite
// slider, so both get the filter.
void VXCoreStackPaneSkinRetouching::watchSkinRange(QObject* pane, TessolHSliderEditWidgetBase* range) {
    if (!pane || !range) return;
    range->slider()->installEventFilter(pane);
    range->lineEdit()->installEventFilter(pane);
}

// The event is only observed here; whether it is consumed is left to the base class.
bool VXCoreStackPaneSkinRetouching::eventFilter(QObject* watched, QEvent* event) {
    if (const int change = skinViewChange(mForm->skinColorRangeSlider, watched, event))
        showSkinView(change > 0);
    return VXCoreStackPane::eventFilter(watched, event);
}

// The cast gives null for no bundle or one of another type, and then nothing happens. The stack is
// notified only when setShowSkin returns true, and mEdit is not involved, so no entry is made.
void VXCoreStackPaneSkinRetouching::showSkinView(bool on) {
    auto* skin = dynamic_cast<VXCoreStackBundleSkinRetouching*>(bundle());
    if (skin && skin->setShowSkin(on)) notifyStackChanged(false);
}

// The session is opened before the colour is written, so the edit starts from the colour before
// the sample. An invalid colour opens nothing.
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
    // Reached for an invalid colour too, so the dropper ends even when nothing was taken.
    mDropper.finish();
}

VXCoreStackPaneSkinRetouching::~VXCoreStackPaneSkinRetouching() {
    // A pane closed with the view on leaves the photo as it is.
    if (auto* skin = dynamic_cast<VXCoreStackBundleSkinRetouching*>(bundle())) skin->setShowSkin(false);
    // The filters are removed before the form is deleted, because eventFilter reads mForm.
    mForm->skinColorRangeSlider->slider()->removeEventFilter(this);
    mForm->skinColorRangeSlider->lineEdit()->removeEventFilter(this);
    // Form has no destructor, so only the struct of pointers is freed here; the widgets go with
    // the pane that is their parent.
    delete mForm;
}

VXResult VXCoreStackPaneSkinRetouching::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

// The order matters: showSkinView acts on bundle(), so the view must be switched off while the old
// bundle is still bound.
VXResult VXCoreStackPaneSkinRetouching::rebind(const VXCoreStackPaneBindInfo& info) {
    mDropper.end();
    showSkinView(false);
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The base class fills the rows of the table; the skin colour is not among them and is refreshed
// separately, even when the base reports an error.
VXResult VXCoreStackPaneSkinRetouching::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mSkin.refresh();
    return result;
}

#include "moc_vxcorestackpaneskinretouching.cpp"
