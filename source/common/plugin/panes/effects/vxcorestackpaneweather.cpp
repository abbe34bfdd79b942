/*
 * Builds the weather pane, which lays a precipitation texture and a band of fog over the photo,
 * and ties it to the bundle's weather filter. Plain parameters go through a JSON binding table.
 * The fog position list is handled apart: one entry stands for rotation, distance and transition
 * together, is previewed while highlighted and written when chosen, and moving one of those
 * sliders by hand marks the placement as custom. Turns, flips and position choices share a single
 * edit object. A refresh reloads the textures if needed, rereads the canvas fitting after a delay
 * and matches the position list to the bundle.
 */
#include "vxcorestackpaneweather.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimer>

#include "vx/framework/VXCoreFilterTextures.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vx/widgets/TessolTransformButtons.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneassets.h"
#include "vxeffectspaneoverlay.h"
#include "vxmodulectrlr.h"

namespace {
// Names the translation context outright, so the texts set by the form are looked up under the
// pane's class name.
QString weatherTr(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneWeather", text);
}
} // namespace

// Widget names must match the object names in setupUi. The texture row is a combo whose value is a
// string, not a number, and setParamString below writes it. thicknessSlider drives WeatherScale
// and is labelled "Scale". The position list and the transform buttons have no row, since the
// constructor connects them by hand.
QByteArray VXCoreStackPaneWeather::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "textureComboBox", "label": "textureLabel", "stack_item": "VXCoreFilterWeather",
  "key": "WeatherTextureName", "item_type": "combo", "item_value_type": "string"},
 {"widget": "opacitySlider", "label": "opacityLabel", "stack_item": "VXCoreFilterWeather",
  "key": "WeatherOpacity", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "thicknessSlider", "label": "thicknessLabel", "stack_item": "VXCoreFilterWeather",
  "key": "WeatherScale", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "cbFitToCanvas", "stack_item": "VXCoreFilterWeather", "key": "WeatherFitToCanvas",
  "item_type": "checkbox"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterWeather",
  "key": "WeatherFogAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "distanceSlider", "label": "distanceLabel", "stack_item": "VXCoreFilterWeather",
  "key": "WeatherFogDistance", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "rotationSlider", "label": "rotationLabel", "stack_item": "VXCoreFilterWeather",
  "key": "WeatherFogRotation", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "transitionSlider", "label": "transitionLabel", "stack_item": "VXCoreFilterWeather",
  "key": "WeatherFogTransition", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterWeather", "item_type": "groupButtons"}
])");
}

// Adds the rows in screen order, in the groups precipitation, transform and fog. Row containers,
// separators and their layouts that are not needed later are kept in local variables only.
void VXCoreStackPaneWeather::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneWeather"));
    pane->resize(212, 433);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    styleGroupWidget = styleGroup(pane, &horizontalLayout_4);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    fogButton = styleButton(styleGroupWidget, "fogButton", QStringLiteral("Foghorn"), true);
    rainButton = styleButton(styleGroupWidget, "rainButton", QStringLiteral("Eugene"), true);
    snowButton = styleButton(styleGroupWidget, "snowButton", QStringLiteral("Blizzard"), true);
    // Needs the three buttons to exist, so it follows their creation.
    vxeffectspane::setPresetIcons(
        {{fogButton, "Weather/Fog.png"}, {rainButton, "Weather/Rain.png"}, {snowButton, "Weather/Snow.png"}});
    // Qualified because the member moreButton hides the helper of the same name inside Form.
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    span(formLayout, row++, styleGroupWidget);
    span(formLayout, row++, line(pane, "line"));
    mLabel_2 = groupLabel(pane, "mLabel_2");
    span(formLayout, row++, mLabel_2);
    QHBoxLayout* h = nullptr;
    QWidget* textureRow = rowWidget(pane, "widget_4", &h, 2);
    textureLabel = new TessolLabel(textureRow);
    textureLabel->setObjectName(QStringLiteral("textureLabel"));
    textureLabel->setLayoutDirection(Qt::LeftToRight);
    h->addWidget(textureLabel);
    textureComboBox = new TessolComboBox(textureRow);
    textureComboBox->setObjectName(QStringLiteral("textureComboBox"));
    textureComboBox->setComboStyle(0);
    textureComboBox->setIconSize(QSize(0, 0)); // the pictures show no icons
    h->addWidget(textureComboBox);
    h->addStretch(1);
    span(formLayout, row++, textureRow);
    opacitySlider = slider<TessolHSliderEditWidget>(pane, "opacitySlider");
    span(formLayout, row++, opacitySlider);
    span(formLayout, row++, line(pane, "line_3"));
    mLabel_1 = groupLabel(pane, "mLabel_1");
    mLabel_1->setMinimumHeight(22);
    span(formLayout, row++, mLabel_1);
    thicknessSlider = slider<TessolHSliderEditWidget>(pane, "thicknessSlider");
    span(formLayout, row++, thicknessSlider);
    QHBoxLayout* t = nullptr;
    QWidget* transformRow = rowWidget(pane, "widget_3", &t, 2);
    transformButtons = new TessolTransformButtons(transformRow);
    transformButtons->setObjectName(QStringLiteral("transformButtons"));
    transformButtons->setMinimumHeight(28);
    // With fill and counter-clockwise hidden, the buttons left are the clockwise turn and the two
    // flips, the ones the constructor connects. A button shown again here needs a handler there.
    transformButtons->setFillButtonVisible(false);
    transformButtons->setRotateCounterClockwiseVisible(false);
    t->addWidget(transformButtons);
    cbFitToCanvas = new TessolCheckBox(transformRow);
    cbFitToCanvas->setObjectName(QStringLiteral("cbFitToCanvas"));
    cbFitToCanvas->setMinimumHeight(22);
    t->addWidget(cbFitToCanvas);
    t->addStretch(1);
    span(formLayout, row++, transformRow);
    span(formLayout, row++, line(pane, "line_4"));
    mLabel_3 = groupLabel(pane, "mLabel_3");
    span(formLayout, row++, mLabel_3);
    amountSlider = slider<TessolHSliderEditWidget>(pane, "amountSlider");
    span(formLayout, row++, amountSlider);
    QHBoxLayout* p = nullptr;
    QWidget* positionRow = rowWidget(pane, "widget", &p, 2);
    positionLabel = new TessolLabel(positionRow);
    positionLabel->setObjectName(QStringLiteral("positionLabel"));
    positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p->addWidget(positionLabel);
    positionComboBox = new TessolComboBox(positionRow);
    positionComboBox->setObjectName(QStringLiteral("positionComboBox"));
    positionComboBox->setComboStyle(0);
    p->addWidget(positionComboBox);
    p->addStretch(1);
    span(formLayout, row++, positionRow);
    // Each pair holds the address of a form member and its object name. These three sliders are
    // the parts of a fog position, the values that bundlePosition reads and applyPosition writes.
    for (auto [slot, name] : {std::pair{&distanceSlider, "distanceSlider"},
                              {&rotationSlider, "rotationSlider"},
                              {&transitionSlider, "transitionSlider"}}) {
        *slot = slider<TessolHSliderEditWidget>(pane, name);
        span(formLayout, row++, *slot);
    }
    // Runs once the widgets exist, because it sets texts on them through the form's pointers.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

// Sets the fixed texts only. The entries of the texture and position lists are filled elsewhere,
// by refreshTextures and fillPositionComboBox, so running this again does not touch them.
void VXCoreStackPaneWeather::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    pane->setWindowTitle(weatherTr("Weather"));
    fogButton->setToolTip(weatherTr("Foghorn Style"));
    rainButton->setToolTip(weatherTr("Eugene Style"));
    snowButton->setToolTip(weatherTr("Blizzard Style"));
    moreButton->setText(weatherTr("More"));
    moreButton->setToolTip(weatherTr("More Styles..."));
    mLabel_2->setText(weatherTr("Precipitation:"));
    textureLabel->setText(weatherTr("Texture"));
    textureLabel->setToolTip(weatherTr("Select the texture"));
    textureComboBox->setToolTip(weatherTr("Select the texture"));
    label(opacitySlider, weatherTr("Opacity"), "opacityLabel",
          weatherTr("Set the strength or opacity of the texture"));
    mLabel_1->setText(weatherTr("Transform:"));
    label(thicknessSlider, weatherTr("Scale"), "thicknessLabel", weatherTr("Adjust the size of the texture"));
    cbFitToCanvas->setText(weatherTr("Fit to Canvas"));
    cbFitToCanvas->setToolTip(weatherTr("Fit the border to canvas, not layer"));
    mLabel_3->setText(weatherTr("Fog:"));
    label(amountSlider, weatherTr("Amount"), "amountLabel", weatherTr("Adjust the amount"));
    positionLabel->setText(weatherTr("Position"));
    label(distanceSlider, weatherTr("Distance"), "distanceLabel", weatherTr("Adjust the distance"));
    label(rotationSlider, weatherTr("Rotation"), "rotationLabel", weatherTr("Adjust the rotation"));
    label(transitionSlider, weatherTr("Transition"), "transitionLabel",
          weatherTr("Adjust the transition hardness"));
}

// The order matters: the form comes first, then the position list is filled, and only then are its
// signals connected. Adding the first entry to an empty combo changes its current index, and had
// the handler been connected by then, it would have treated that as a choice by the user.
VXCoreStackPaneWeather::VXCoreStackPaneWeather(QWidget* parent) : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    connect(mForm->transformButtons, &TessolTransformButtons::rotateClockwiseClicked, this,
            &VXCoreStackPaneWeather::onRotate90Clicked);
    connect(mForm->transformButtons, &TessolTransformButtons::flipHorizontalClicked, this,
            &VXCoreStackPaneWeather::onFlipHorizontalClicked);
    connect(mForm->transformButtons, &TessolTransformButtons::flipVerticalClicked, this,
            &VXCoreStackPaneWeather::onFlipVerticalClicked);
    fillPositionComboBox();
    // One function writes a position for both preview and choice, so what is previewed is what
    // gets stored. Each lambda keeps its own copy.
    const Apply apply = [this](const PositionData& d) { applyPosition(d); };
    // Moving over an entry in the open list previews it inside mEdit, before anything is chosen.
    connect(mForm->positionComboBox, qOverload<int>(&QComboBox::highlighted), this,
            [this, apply](int index) { positionChanging(&mEdit, index, apply); });
    connect(mForm->positionComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, apply](int index) {
                // Completes the choice in the same edit the preview used, then refreshes so that
                // the three sliders show the new placement. The label's text is read at that
                // moment and so follows the current language.
                positionChanged(&mEdit, index, mForm->positionLabel->text(), apply);
                updateFromBundle();
            });
    // Tells the position code that the list has closed, so a preview that was not followed by a
    // choice can be dealt with.
    connect(mForm->positionComboBox, &TessolComboBoxBase::hidingPopup, this,
            [this] { positionPopupHidden(&mEdit); });
}

// The combo is disconnected first, because clearing the list or destroying the widgets may still
// change its index, and the lambdas would then run on a form that is being taken down. The
// position data is cleared while the form still exists, since positionComboBox() reads it.
VXCoreStackPaneWeather::~VXCoreStackPaneWeather() {
    disconnect(mForm->positionComboBox, nullptr, this, nullptr);
    clearPositionData();
    delete mForm;
}

TessolComboBox* VXCoreStackPaneWeather::positionComboBox() const {
    return mForm ? mForm->positionComboBox : nullptr;
}

// Null when there is no bundle or it is of another kind; the callers check for this before use.
VXCoreStackBundleWeather* VXCoreStackPaneWeather::weather() const {
    return dynamic_cast<VXCoreStackBundleWeather*>(bundle());
}

// Finds the filter by its class and not by its place in the bundle, so the order of the items does
// not matter.
VXCoreStackItem* VXCoreStackPaneWeather::weatherItem() const {
    return bundle() ? bundle()->stackItemWithClassID(QStringLiteral("VXCoreFilterWeather")) : nullptr;
}

// Collects the fog's three values in the order rotation, distance, transition, the same order
// updatePosition takes. Without a weather bundle it gives a default PositionData.
VXCoreStackPanePositionData::PositionData VXCoreStackPaneWeather::bundlePosition() const {
    const VXCoreStackBundleWeather* w = weather();
    return w ? PositionData{w->fogRotation(), w->fogDistance(), w->fogTransition()} : PositionData();
}

// The counterpart of bundlePosition: it writes all three values in one call and does nothing
// without a weather bundle. Preview, choice and the sync at refresh all come through here.
void VXCoreStackPaneWeather::applyPosition(const PositionData& d) {
    if (VXCoreStackBundleWeather* w = weather()) w->updatePosition(d.rotation(), d.distance, d.transition);
}

// The true argument marks a quarter turn of WeatherRotation; the two flips below pass false with
// their own keys. All three use mEdit, the edit object of the position list.
void VXCoreStackPaneWeather::onRotate90Clicked() {
    VXEffectsPaneOverlay::turnOrFlip(this, &mEdit, weatherItem(), "WeatherRotation", true, tr("Rotate 90"));
}

void VXCoreStackPaneWeather::onFlipHorizontalClicked() {
    VXEffectsPaneOverlay::turnOrFlip(this, &mEdit, weatherItem(), "WeatherFlipHorizontal", false,
                                     tr("Flip Horizontal"));
}

void VXCoreStackPaneWeather::onFlipVerticalClicked() {
    VXEffectsPaneOverlay::turnOrFlip(this, &mEdit, weatherItem(), "WeatherFlipVertical", false,
                                     tr("Flip Vertical"));
}

// The base class deals with the change first, so bundlePosition() is read afterwards. Only the
// three sliders that make up a placement count; moving the fog amount, for example, leaves the
// chosen position as it is. A null desc matches none of them.
void VXCoreStackPaneWeather::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::didChangeItem(desc);
    // A placement moved by hand shows "Custom" until the next refresh.
    const QObject* w = desc ? desc->widget : nullptr;
    if (w && (w == mForm->distanceSlider || w == mForm->rotationSlider || w == mForm->transitionSlider))
        markCustom(true, bundlePosition());
}

// Accepts only the texture list and ignores other widgets, a null desc or a missing item. The
// CFRef owns the converted string until the method returns, so the pointer passed to the item is
// valid throughout the call.
void VXCoreStackPaneWeather::setParamString(VXCoreStackPaneItemDesc* desc, const QString& value) {
    VXCoreStackItem* item = weatherItem();
    if (!desc || !item || desc->widget != mForm->textureComboBox) return;
    CFRef<CFStringRef> name = vxpanecf::string(value);
    item->setParamCFString("WeatherTextureName", name.get());
}

// Lets the base class handle the change, then stops the bundle's automatic fitting so it cannot
// override the choice. From then on updateFromBundle no longer waits half a second to read the
// checkbox.
void VXCoreStackPaneWeather::checkboxChanged(VXCoreStackPaneItemDesc* desc, bool checked) {
    VXCoreStackPane::checkboxChanged(desc, checked);
    if (desc && desc->widget == mForm->cbFitToCanvas)
        if (VXCoreStackBundleWeather* w = weather()) w->setAutoFitToCanvas(false); // the user has chosen
}

// Selects the entry for the stored texture name, loading the list first if it is empty or lacks
// that name. Without an item the list is left alone.
void VXCoreStackPaneWeather::refreshTextures() {
    VXCoreStackItem* item = weatherItem();
    if (!item) return;
    TessolComboBox* combo = mForm->textureComboBox;
    // Filling the list and selecting an entry both change the current index. Unblocked, that would
    // look like a choice and could write another texture name into the filter.
    const QSignalBlocker blocker(combo);
    const QString name = item->paramString("WeatherTextureName");
    // The entries carry file names; a stored name may lack the suffix.
    auto find = [combo, &name] { return VXEffectsPaneAssets::findName(combo, name); };
    // A list that already holds the name is not loaded again. Loading also needs a host with an
    // asset manager; without one, the search at the end runs on whatever the list contains.
    if ((combo->count() == 0 || find() < 0) && host() && host()->assetManager()) {
        loadTextureItemCombo(VXCoreFilterWeather::categoryName(), false, combo);
        // "Weather Rain Left" is listed as "Rain Left".
        const QString prefix = QStringLiteral("Weather ");
        // Shortens the visible text only, and only where the prefix is present. The search goes by
        // the names the entries carry, so it still finds them afterwards.
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).startsWith(prefix))
                combo->setItemText(i, combo->itemText(i).mid(prefix.size()));
    }
    // A name no picture of the extras carries selects nothing (it is never
    // read as a path here).
    combo->setCurrentIndex(find());
}

// Shows the stored value with signals blocked; otherwise setChecked could arrive in
// checkboxChanged as a click and switch the automatic fitting off.
void VXCoreStackPaneWeather::refreshFitToCanvas() {
    VXCoreStackItem* item = weatherItem();
    if (!item) return;
    const QSignalBlocker blocker(mForm->cbFitToCanvas);
    mForm->cbFitToCanvas->setChecked(item->paramBool("WeatherFitToCanvas"));
}

VXResult VXCoreStackPaneWeather::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

// With no bundle it returns success before mEdit is touched; otherwise the helper rebinds the pane
// together with its edit.
VXResult VXCoreStackPaneWeather::rebind(const VXCoreStackPaneBindInfo& info) {
    if (!info.bundle) return kVXNoErr; // stays bound as it was
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// Bound widgets are loaded first, then the parts the table cannot express: texture list, canvas
// fitting and position. The base result is returned whatever those later steps find.
VXResult VXCoreStackPaneWeather::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    refreshTextures();
    const VXCoreStackBundleWeather* w = weather();
    // A bundle that fits itself gets 500 ms before the checkbox is read, as its value may still
    // change. With 0 the read still waits for the next pass of the event loop. Having the pane as
    // context cancels the timer if the pane is destroyed first.
    QTimer::singleShot(w && w->autoFitToCanvas() ? 500 : 0, this, [this] { refreshFitToCanvas(); });
    // Comes after the base refresh and compares against the values the bundle holds now. The
    // function passed along lets the sync write a position back through applyPosition.
    syncPosition(bundlePosition(), [this](const PositionData& d) { applyPosition(d); });
    return result;
}

// Reads the checkbox at once, without the delay used in updateFromBundle, so a fitting done by the
// bundle in the meantime shows with the new header picture.
void VXCoreStackPaneWeather::updateHeaderThumbnail() {
    VXCoreStackPane::updateHeaderThumbnail();
    refreshFitToCanvas();
}

#include "moc_vxcorestackpaneweather.cpp"
