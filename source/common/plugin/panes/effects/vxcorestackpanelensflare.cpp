/*
 * Builds the lens flare pane and handles the controls a plain binding table does not cover: the
 * ray count, the tint colour list and the two centring tools. Bound controls go through setup(),
 * while the others write to the bundle themselves, inside an mEdit session that begins, shows live
 * values and commits one entry. The colour list also previews entries under the pointer outside
 * any session, so a preview must be undone before a choice is recorded. After a commit,
 * updateFromBundle() reads the bundle back into the controls with signals blocked, which keeps the
 * handlers from running again.
 */
#include "vxcorestackpanelensflare.h"

#include "vx/framework/VXCoreStackCmd.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <utility>

#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpaneitemdesc.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

namespace {

// A section widget holding one slider in its field column.
QWidget* sliderSection(QWidget* pane, const char* name, QFormLayout** layout, const char* layoutName,
                       TessolHSliderEditWidget** slider, const char* sliderName) {
    // The section is one parent for the slider and its label, so hiding it hides both at once. The
    // layout and the slider are returned through the pointer arguments, and both belong to the
    // section.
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

// One pane drives three stack items: the flare itself, the cross process item behind the colour
// amount, and the vibrance item. The rays slider, the colour list and the two centring buttons are
// not in the table, as the constructor connects them by hand.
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
    // The members paneLayout, line and moreButton hide the helpers with the same names, so these
    // helpers are called with their namespace throughout this method.
    paneLayout = vxpaneform::paneLayout(pane, 1);
    styleGroupWidget = styleGroup(pane, &horizontalLayout_7);
    mInstantGoldButton =
        styleButton(styleGroupWidget, "mInstantGoldButton", QStringLiteral("Instant Gold"), true);
    mUprightButton = styleButton(styleGroupWidget, "mUprightButton", QStringLiteral("Upright"), true);
    mTopDownButton = styleButton(styleGroupWidget, "mTopDownButton", QStringLiteral("Top Down"), true);
    vxeffectspane::setPresetIcons({{mInstantGoldButton, "LensFlare/InstantGold.png"},
                                   {mUprightButton, "LensFlare/Upright.png"},
                                   {mTopDownButton, "LensFlare/TopDown.png"}});
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    // Rows are numbered by hand here, and 7 and 9 are left out. A new row needs a number that is
    // not yet taken, since a form layout cell holds only one item.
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
    // Two blank entries are added so that retranslateUi() can set their texts by index; setting
    // the text of an entry that does not exist does nothing. Index 0 is the sun spot and index 1
    // the lens flare, the value updateTypeVisibility() tests for.
    typeComboBox->addItem(QString());
    typeComboBox->addItem(QString());
    typeComboBox->setProperty("MenuEntry1", QStringLiteral("1"));
    typeComboBox->setProperty("MenuEntry0", QStringLiteral("0"));
    horizontalLayout->addWidget(typeComboBox);
    horizontalLayout->addStretch(1);
    span(paneLayout, 2, widget);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(paneLayout, 3, amountSlider);
    // This section and the next are alternatives: updateTypeVisibility() shows the rays for the
    // sun spot type or the size for the lens flare type, so one of rows 4 and 5 is in use at a
    // time.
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
    widget_2 = rowWidget(pane, "widget_2", &horizontalLayout_3, 2);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    colorLabel = new TessolLabel(widget_2);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    horizontalLayout_3->addWidget(colorLabel);
    colorComboBox = new TessolComboBox(widget_2);
    colorComboBox->setObjectName(QStringLiteral("colorComboBox"));
    colorComboBox->setComboStyle(0);
    colorComboBox->setMinimumHeight(22);
    horizontalLayout_3->addWidget(colorComboBox);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Placed in the field column only, unlike the other rows, which span the full width.
    paneLayout->setWidget(11, QFormLayout::FieldRole, widget_2);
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
    // Comes last, when the group already holds its three style buttons and the button for more.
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
    colorLabel->setText(tr("Color"));
    colorLabel->setToolTip(tr("Select a color style to change the color"));
    colorComboBox->setToolTip(tr("Select a color style to change the color"));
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
    // The rays slider has no table entry to give it a range, so it is set here, before the
    // handlers are connected.
    mForm->raysSlider->setMinimum(0);
    mForm->raysSlider->setMaximum(100);
    // Rays: the pane writes the count itself; a drag or a typed count is
    // one entry, a label double-click resets it as one.
    connect(mForm->raysSlider, &TessolHSliderEditWidgetBase::valueChanging, this, [this](int v) {
        // The bundle is fetched anew on each signal, since rebind() can change it while these
        // connections stay in place.
        VXCoreStackBundleLensFlare* b = flareBundle();
        if (!b) return;
        mEdit.begin();
        b->setRayCount(v);
        mEdit.live();
    });
    connect(mForm->raysSlider, &TessolHSliderEditWidgetBase::valueChanged, this, [this](int v) {
        VXCoreStackBundleLensFlare* b = flareBundle();
        if (!b) return;
        // Also needed here, because a typed count arrives without any changing signal to open the
        // session.
        mEdit.begin();
        b->setRayCount(v);
        // The entry text is read back from the bundle, so it shows the count that was stored and
        // not the one requested.
        mEdit.commit(mForm->raysSlider->label()->text(), QString::number(b->getRayCount()));
        updateFromBundle();
    });
    connect(mForm->raysSlider, &TessolHSliderEditWidgetBase::labelDoubleClicked, this, [this] {
        VXCoreStackBundleLensFlare* b = flareBundle();
        if (!b) return;
        // An edit still open is dropped first, so the new session covers the reset and nothing
        // else.
        mEdit.cancel();
        mEdit.begin();
        b->resetRayCount();
        mEdit.commit(mForm->raysSlider->label()->text(), QString::number(b->getRayCount()));
        updateFromBundle();
    });
    mLight.attach(mForm->lightSrcCenterButton);
    mCamera.attach(mForm->cameraCenterButton);
    // The list is filled before its signals are connected. Adding the first entry to an empty
    // combo box makes it current and emits currentIndexChanged, which would otherwise be taken for
    // a choice by the user.
    fillColorComboBox();
    TessolComboBox* combo = mForm->colorComboBox;
    connect(combo, qOverload<int>(&QComboBox::highlighted), this,
            &VXCoreStackPaneLensFlare::onColorComboBoxChanging);
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VXCoreStackPaneLensFlare::onColorComboBoxChanged);
    connect(combo, &TessolComboBoxBase::hidingPopup, this, &VXCoreStackPaneLensFlare::onColorPopupHidden);
}

VXCoreStackPaneLensFlare::~VXCoreStackPaneLensFlare() {
    // The combo box is a child widget and outlives this destructor body. Cutting its signals first
    // keeps the handlers from running on a form that is about to be deleted.
    if (mForm && mForm->colorComboBox) mForm->colorComboBox->disconnect(this);
    clearCurvesData();
    // Freed last, because colorComboBox() still reads it.
    delete mForm;
}

TessolComboBox* VXCoreStackPaneLensFlare::colorComboBox() const {
    return mForm ? mForm->colorComboBox : nullptr;
}

// Turns the tint on when the user starts to change a setting of the tint item, such as the colour
// amount, as the change would not be seen with the tint off. Changes to other items, and a tint
// that is already on, are left to the base call.
void VXCoreStackPaneLensFlare::beginChange(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::beginChange(desc);
    VXCoreStackBundleLensFlare* b = flareBundle();
    VXCoreStackItem* tint = b ? b->tintStackItem() : nullptr;
    if (!desc || !tint || desc->item() != tint || tint->enabled()) return;
    tint->setEnabled(true);
    b->invalidate(2, 2);
}

// Makes the colour list show the entry whose curves the bundle holds. It can also write to the
// bundle: when no entry matches and the curves are the identity, the first entry is applied. No
// session is opened for that, so this method records no entry of its own.
void VXCoreStackPaneLensFlare::selectPresetFromBundle() {
    VXCoreStackBundleLensFlare* b = flareBundle();
    TessolComboBox* combo = mForm->colorComboBox;
    combo->setEnabled(b != nullptr);
    if (!b) {
        // Index -1 clears the selection, so a pane without a bundle shows no colour.
        combo->setCurrentIndexAndBlockSignals(-1);
        return;
    }
    // Negative when no entry has these curves.
    int index = findCurvesIndex(curvesDataOf(b));
    VXCoreStackItem* tint = b->tintStackItem();
    // Curves the tint's own settings hold (a converted preset) are its
    // colour: the bundle keeps them and no entry shows.
    const bool ownCurves = tint && tint->paramFloats("CrossProcessCurves").size() == 1024;
    // The first entry is a fallback for a bundle without a colour. If the tint holds exactly 1024
    // curve values of its own, the index stays at -1 and those curves are not overwritten. An
    // empty list also leaves it at -1.
    if (index < 0 && b->curvesAreIdentity() && !ownCurves && combo->count() > 0) {
        index = 0;
        applyCurvesData(curvesDataAt(combo, 0), b, [b](const CurvesData& made) {
            b->updateCurves(made.composite, made.red, made.green, made.blue);
        });
    }
    // Signals are blocked because currentIndexChanged would call onColorComboBoxChanged(), which
    // commits an edit and refreshes the pane, leading back here.
    combo->setCurrentIndexAndBlockSignals(index);
}

// Previews the entry under the pointer by putting its curves straight into the bundle. No session
// is opened, so moving through the list leaves no entries behind; onColorPopupHidden() takes the
// preview back.
void VXCoreStackPaneLensFlare::onColorComboBoxChanging(int index) {
    VXCoreStackBundleLensFlare* b = flareBundle();
    const CurvesData data = curvesDataAt(mForm->colorComboBox, index);
    if (!b || !data.complete()) return;
    mPreviewing = true;
    // A tint that is off shows no look: on while the list is open.
    if (VXCoreStackItem* tint = b->tintStackItem(); tint && !tint->enabled()) {
        // The flag is set only by the highlight that finds the tint off. Later highlights find it
        // on and leave the flag alone, so closing the list can still restore the first state.
        tint->setEnabled(true);
        mPreviewTurnedTintOn = true;
    }
    b->updateCurves(data.composite, data.red, data.green, data.blue);
    b->invalidate(2, 2);
    notifyStackChanged(false);
}

void VXCoreStackPaneLensFlare::onColorPopupHidden() {
    // The list closed: whatever was previewed goes; a choice, reported
    // after this, is applied to the bundle as it was.
    VXCoreStackBundleLensFlare* b = flareBundle();
    // The exchange clears the flag as it tests it, so a second call for the same popup does
    // nothing. A list closed without any highlight also ends here.
    if (!std::exchange(mPreviewing, false) || !b) return;
    if (std::exchange(mPreviewTurnedTintOn, false))
        if (VXCoreStackItem* tint = b->tintStackItem()) tint->setEnabled(false);
    b->updateCurves(nullptr, nullptr, nullptr, nullptr);
    notifyStackChanged(false);
}

// Records a chosen colour as one entry. With no bundle, or an index without complete curves such
// as -1, nothing changes.
void VXCoreStackPaneLensFlare::onColorComboBoxChanged(int index) {
    VXCoreStackBundleLensFlare* b = flareBundle();
    const CurvesData data = curvesDataAt(mForm->colorComboBox, index);
    if (!b || !data.complete()) return;
    // Covers a choice that is reported while the preview still stands. The preview has to go
    // before begin(), or the session would start from the previewed colour and tint state. When
    // the list then reports that it is closing, the flag is already clear.
    if (mPreviewing) onColorPopupHidden();
    mEdit.begin();
    applyCurvesData(data, b, [b](const CurvesData& made) {
        b->updateCurves(made.composite, made.red, made.green, made.blue);
    });
    // A chosen colour is seen: the tint is on.
    if (VXCoreStackItem* tint = b->tintStackItem()) tint->setEnabled(true);
    b->invalidate(2, 2);
    mEdit.commit(mForm->colorLabel->text(), mForm->colorComboBox->itemText(index));
    updateFromBundle();
}

// Null when there is no bundle or it is of another class, so callers test the result before they
// use it.
VXCoreStackBundleLensFlare* VXCoreStackPaneLensFlare::flareBundle() const {
    return dynamic_cast<VXCoreStackBundleLensFlare*>(bundle());
}

// Shows the controls that fit the flare style. Style 1 has the size section, the camera button and
// the rings box; other values have the rays section instead. Without a bundle the current
// visibility stays.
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
    // The rays field is missing from the list because it is not bound through the table, so it is
    // put in right after the amount field. With the amount at index 1 it goes to index 2; if the
    // amount is not in the list, it becomes the first.
    list.insert(amount < 0 ? 0 : amount + 1, mForm->raysSlider->lineEdit());
    VXCoreStackPane::setTabFocusList(list);
}

void VXCoreStackPaneLensFlare::pointChanging(bool light, float x, float y) {
    VXCoreStackBundleLensFlare* b = flareBundle();
    if (!b) return;
    // Called for each reported point, yet a drag gives one entry, because only pointChanged()
    // commits.
    mEdit.begin();
    light ? b->setLightSrcCenterPoint(x, y) : b->setCameraCenterPoint(x, y);
    mEdit.live();
}

void VXCoreStackPaneLensFlare::pointChanged(bool light) {
    // The last live point stands; a click without a drag moved nothing and
    // just ends the session.
    if (light)
        mEdit.commit([](VXCoreStackCmdBundleChange* cmd) { cmd->setValueTextCenterChanged(); }, false);
    else
        mEdit.commit(tr("Camera Changed"), QString(), false);
    // Runs after the commit, so the controls are read from the final state of the bundle.
    updateFromBundle();
    (light ? mLight : mCamera).finish();
}

void VXCoreStackPaneLensFlare::onLightSrcCenteringPointChanging(float x, float y) {
    pointChanging(true, x, y);
}

// The coordinates are unused, as the changing handler has already stored the last point in the
// bundle.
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
    // Sets the visibility again on each show, from the style the bundle holds at that moment.
    updateTypeVisibility();
}

void VXCoreStackPaneLensFlare::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::didChangeItem(desc);
    // Only the type decides which controls are shown, so changes to other items skip this.
    if (desc && desc->widget == mForm->typeComboBox) updateTypeVisibility();
}

VXResult VXCoreStackPaneLensFlare::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

VXResult VXCoreStackPaneLensFlare::rebind(const VXCoreStackPaneBindInfo& info) {
    // Without a new bundle nothing is touched: a preview, a tool in use and an open edit all stay
    // as they are.
    if (!info.bundle) return kVXNoErr;
    // The flags describe a preview in the old bundle. If they stayed set, closing the list would
    // reset the curves of the new bundle and could turn its tint off.
    mPreviewing = false;
    mPreviewTurnedTintOn = false;
    // Both centring tools are ended before the bundle changes, so that a drag begun on the old one
    // does not go on in the new one.
    mLight.end();
    mCamera.end();
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

VXResult VXCoreStackPaneLensFlare::updateFromBundle() {
    // The base call refreshes the bound controls, and its result is what the caller gets. The
    // steps after it cover what the table leaves out: the ray count, the colour entry and the
    // visibility by type.
    const VXResult result = VXCoreStackPane::updateFromBundle();
    if (VXCoreStackBundleLensFlare* b = flareBundle())
        mForm->raysSlider->setValueAndBlockSignals(b->getRayCount());
    // Runs even without a flare bundle, because that is the case in which it disables the colour
    // list.
    selectPresetFromBundle();
    updateTypeVisibility();
    return result;
}

#include "moc_vxcorestackpanelensflare.cpp"
