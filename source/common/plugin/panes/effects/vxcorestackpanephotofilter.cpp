/*
 * Builds a column of six sections, binds most of its controls to the photo filter item through a
 * JSON table, and shows the sections that the current filter type uses. Controls the table leaves
 * out have their own paths: the two colours and their hue sliders go through mColor1 and mColor2,
 * the position presets through the inherited position data, and both share the edit mEdit.
 * updateFromBundle brings the controls back in line with the bundle, and showSectionsOfType runs
 * again after construction, a change, a show and a refresh. setupUi has to finish before the
 * constructor attaches the colours and connects signals.
 */
#include "vxcorestackpanephotofilter.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxcorestackpanestyleform.h"
#include "vxeffectspaneedit.h"

namespace {

// The class ID showSectionsOfType looks the item up with. The same text stands in each row of
// bindingTable, so the two have to change together.
constexpr const char* kPhotoClass = "VXCoreFilterPhoto";

// A section: a widget with a form layout of its own, in the pane's column.
QFormLayout* photoSection(QWidget* pane, QVBoxLayout* column, QWidget** out, const char* name,
                          const char* layout) {
    *out = new QWidget(pane);
    (*out)->setObjectName(QLatin1String(name));
    auto* form = new QFormLayout(*out);
    form->setObjectName(QLatin1String(layout));
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setHorizontalSpacing(2);
    form->setVerticalSpacing(1);
    form->setContentsMargins(0, 0, 0, 0);
    column->addWidget(*out);
    return form;
}

// A row of a label and a combo box across both columns.
TessolComboBox* photoComboRow(QWidget* parent, QFormLayout* form, int row, const char* labelName,
                              const char* comboName, TessolLabel** label) {
    QHBoxLayout* h = nullptr;
    // The row widget gets an empty name here; setupUi names the position row afterwards by way of
    // the combo's parent.
    QWidget* w = vxpaneform::rowWidget(parent, "", &h, 2);
    *label = new TessolLabel(w);
    (*label)->setObjectName(QLatin1String(labelName));
    h->addWidget(*label);
    auto* combo = new TessolComboBox(w);
    combo->setObjectName(QLatin1String(comboName));
    combo->setComboStyle(0);
    combo->setMinimumHeight(22);
    h->addWidget(combo);
    h->addStretch(1);
    // The row is put into the form here, so callers pass row++ and must not call span for it
    // again.
    vxpaneform::span(form, row, w);
    return combo;
}

// A colour's row: its label and picker button (and the swap button).
QWidget* photoColorRow(QWidget* parent, const char* name, TessolLabel** label, const char* labelName,
                       TessolColorPickerButton** button, const char* buttonName, TessolButton** swap) {
    QHBoxLayout* h = nullptr;
    QWidget* w = vxpaneform::rowWidget(parent, name, &h, 2);
    *label = new TessolLabel(w);
    (*label)->setObjectName(QLatin1String(labelName));
    (*label)->setIndent(0);
    h->addWidget(*label);
    *button = new TessolColorPickerButton(w);
    (*button)->setObjectName(QLatin1String(buttonName));
    (*button)->setFixedSize(30, 20);
    h->addWidget(*button);
    // A null swap means a row without the button. The second colour's row passes nullptr, so one
    // button serves both colours.
    if (swap) {
        *swap = new TessolButton(w);
        (*swap)->setObjectName(QStringLiteral("swapColorsButton"));
        (*swap)->setMinimumHeight(20);
        h->addWidget(*swap);
    }
    // The stretch takes the spare width and keeps the label and buttons together at the left.
    h->addStretch(1);
    return w;
}

// Adds one entry per value and stores the value in a property named after the entry's index, so
// the place in the menu and the stored number may differ. With {"0", "1", "2", "4"} the fourth
// entry gets MenuEntry3 = "4". The texts stay empty until retranslateUi sets them by index.
void photoComboItems(TessolComboBox* combo, std::initializer_list<const char*> values) {
    int i = 0;
    for (const char* v : values) {
        combo->addItem(QString());
        // The QByteArray behind constData() is a temporary that lives to the end of this
        // statement, so the name has to be built inside the call.
        combo->setProperty(QStringLiteral("MenuEntry%1").arg(i++).toLatin1().constData(),
                           QString::fromLatin1(v));
    }
}

} // namespace

// The widget and label names are the ones setupUi and retranslateUi give, so renaming a control
// means changing its row too. The colour buttons, the hue sliders and the position menu have no
// row because other helpers write them. PhotoTransitionAmount appears twice: the gradient's and
// the centre's transition sliders edit the same value, and showSectionsOfType never shows both.
QByteArray VXCoreStackPanePhotoFilter::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "filterTypeComboBox", "label": "mLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoGradientType", "item_type": "combo"},
 {"widget": "amount1Slider", "label": "amount1Label", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoColor1Amount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "amount2Slider", "label": "amount2Label", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoColor2Amount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "saturationSlider", "label": "saturationLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoSaturationAmount", "item_type": "sliderFloat", "range": "Automatic",
  "gradient_colors": [[90,90,90],[72,149,192]]},
 {"widget": "polarizerSlider", "label": "polarizerLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoPolarizeAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "modeComboBox", "label": "modeLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoBlendMode", "item_type": "combo"},
 {"widget": "distanceSlider", "label": "distanceLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoDistance", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "rotationSlider", "label": "rotationLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoRotationAngle", "item_type": "sliderInt", "range": "Automatic"},
 {"widget": "transitionSlider", "label": "transitionLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoTransitionAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "centerPosSizeSlider", "label": "centerPosSizeLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoRadialSize", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "centerPosTransitionSlider", "label": "centerPosTransitionLabel", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoTransitionAmount", "item_type": "sliderFloat", "range": "Automatic"},
 {"widget": "inOutComboBox", "stack_item": "VXCoreFilterPhoto",
  "key": "PhotoRadialDirection", "item_type": "combo"},
 {"widget": "styleGroupWidget", "stack_item": "VXCoreFilterPhoto", "item_type": "groupButtons"}
])");
}

// Creates the sections from top to bottom. The variable f moves from one section's form to the
// next, and row starts again at 0 with each, since every section has a form layout of its own.
void VXCoreStackPanePhotoFilter::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxpaneform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPanePhotoFilter"));
    pane->resize(253, 548);
    photoLayout = new QVBoxLayout(pane);
    photoLayout->setObjectName(QStringLiteral("photoLayout"));
    photoLayout->setSpacing(1);
    photoLayout->setContentsMargins(10, 9, 10, 12);

    QFormLayout* f = photoSection(pane, photoLayout, &widget2, "widget2", "formLayout_6");
    int row = 0;
    styleGroupWidget = styleGroup(widget2, &horizontalLayout_2);
    eightyFiveButton = styleButton(styleGroupWidget, "eightyFiveButton", QStringLiteral("85"), true);
    eightyFiveButton->setMinimumSize(43, 40);
    NDGradButton = styleButton(styleGroupWidget, "NDGradButton", QStringLiteral("ND Grad"), true);
    NDGradButton->setMinimumSize(46, 40);
    warmCoolButton = styleButton(styleGroupWidget, "warmCoolButton", QStringLiteral("Warm Cool"), true);
    warmCoolButton->setMinimumSize(60, 40);
    centerButton = styleButton(styleGroupWidget, "centerButton", QStringLiteral("Center"), true);
    vxeffectspane::setPresetIcons({{eightyFiveButton, "PhotoFilter/PhotoFilter85.png"},
                                   {NDGradButton, "PhotoFilter/PhotoFilterNDGrad.png"},
                                   {warmCoolButton, "PhotoFilter/PhotoFilterWarmCool.png"},
                                   {centerButton, "PhotoFilter/PhotoFilterCenterSpot.png"}});
    centerButton->setMinimumSize(46, 40);
    moreButton = vxpaneform::moreButton(styleGroupWidget);
    vxpaneform::setPanePicture(moreButton, "MoreRound.png");
    moreButton->setCheckable(true);
    span(f, row++, styleGroupWidget);
    span(f, row++, line(widget2, "line"));
    filterTypeComboBox = photoComboRow(widget2, f, row++, "mLabel", "filterTypeComboBox", &mLabel);
    // The values are the filter types showSectionsOfType tests. They skip 3, so "Center" is entry
    // 3 with value 4; an entry's index must not be taken for the type.
    photoComboItems(filterTypeComboBox, {"0", "1", "2", "4"});

    f = photoSection(pane, photoLayout, &color1Widgets, "color1Widgets", "color1Layout");
    row = 0;
    span(f, row++,
         photoColorRow(color1Widgets, "color1Widget", &color1Label, "color1Label", &color1Button,
                       "color1Button", &swapColorsButton));
    hue1Slider = hueSlider<TessolGradientHSliderEditWidget>(color1Widgets, "hue1Slider");
    span(f, row++, hue1Slider);
    amount1Slider = slider<TessolGradientHSliderEditWidget>(color1Widgets, "amount1Slider");
    span(f, row++, amount1Slider);

    f = photoSection(pane, photoLayout, &color2Widgets, "color2Widgets", "formLayout_4");
    row = 0;
    span(f, row++, line(color2Widgets, "line_2"));
    span(f, row++,
         photoColorRow(color2Widgets, "color2Widget", &color2Label, "color2Label", &color2Button,
                       "color2Button", nullptr));
    hue2Slider = hueSlider<TessolGradientHSliderEditWidget>(color2Widgets, "hue2Slider");
    span(f, row++, hue2Slider);
    amount2Slider = slider<TessolGradientHSliderEditWidget>(color2Widgets, "amount2Slider");
    span(f, row++, amount2Slider);

    f = photoSection(pane, photoLayout, &saturationWidgets, "saturationWidgets", "formLayout_5");
    row = 0;
    span(f, row++, line(saturationWidgets, "line3"));
    saturationSlider = slider<TessolGradientHSliderEditWidget>(saturationWidgets, "saturationSlider");
    span(f, row++, saturationSlider);
    polarizerSlider = slider<TessolHSliderEditWidget>(saturationWidgets, "polarizerSlider");
    span(f, row++, polarizerSlider);
    // Not wrapped in span like its neighbours, because photoComboRow places its own row.
    modeComboBox = photoComboRow(saturationWidgets, f, row++, "modeLabel", "modeComboBox", &modeLabel);
    // Four empty entries without MenuEntry properties. Their number has to match the modes array
    // in retranslateUi, which fills them by index.
    for (int i = 0; i < 4; ++i)
        modeComboBox->addItem(QString());

    f = photoSection(pane, photoLayout, &positionWidget, "positionWidget", "formLayout_2");
    row = 0;
    span(f, row++, line(positionWidget, "line_3"));
    positionCombo = photoComboRow(positionWidget, f, row++, "labelPosition", "positionCombo", &labelPosition);
    // The combo's parent is the row widget that photoComboRow made without a name.
    widget = positionCombo->parentWidget();
    widget->setObjectName(QStringLiteral("widget"));
    distanceSlider = slider<TessolHSliderEditWidget>(positionWidget, "distanceSlider");
    span(f, row++, distanceSlider);
    rotationSlider = slider<TessolHSliderEditWidget>(positionWidget, "rotationSlider");
    span(f, row++, rotationSlider);
    transitionSlider = slider<TessolHSliderEditWidget>(positionWidget, "transitionSlider");
    span(f, row++, transitionSlider);

    f = photoSection(pane, photoLayout, &centerPosWidget, "centerPosWidget", "formLayout_3");
    row = 0;
    span(f, row++, line(centerPosWidget, "line_4"));
    centerPosSizeSlider = slider<TessolHSliderEditWidget>(centerPosWidget, "centerPosSizeSlider");
    span(f, row++, centerPosSizeSlider);
    centerPosTransitionSlider = slider<TessolHSliderEditWidget>(centerPosWidget, "centerPosTransitionSlider");
    span(f, row++, centerPosTransitionSlider);
    inOutComboBox = new TessolComboBox(centerPosWidget);
    inOutComboBox->setObjectName(QStringLiteral("inOutComboBox"));
    inOutComboBox->setComboStyle(0);
    // The order is reversed against the values: entry 0, "Center", stores 1 and entry 1, "Edges",
    // stores 0.
    photoComboItems(inOutComboBox, {"1", "0"});
    // This combo has no label, so it sits in the field column rather than across the row.
    f->setWidget(row++, QFormLayout::FieldRole, inOutComboBox);
    // Takes the height left over when sections are hidden, so the visible ones stay at the top.
    photoLayout->addStretch(1);
    // Comes after the entries are added: setItemText does nothing for an index that doesn't exist
    // yet, and the menus would stay blank.
    retranslateUi(pane);
    styleGroupWidget->initialize();
}

void VXCoreStackPanePhotoFilter::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxpaneform::label;
    auto tr = [](const char* text) {
        return QCoreApplication::translate("VXCoreStackPanePhotoFilter", text);
    };
    pane->setWindowTitle(tr("Photo Filter"));
    eightyFiveButton->setToolTip(tr("85 Style"));
    NDGradButton->setToolTip(tr("ND Grad Style"));
    warmCoolButton->setToolTip(tr("Warm Cool Style"));
    centerButton->setToolTip(tr("Center Style"));
    moreButton->setText(tr("More"));
    moreButton->setToolTip(tr("More Styles..."));
    mLabel->setText(tr("Filter Type"));
    mLabel->setToolTip(tr("Select the filter type"));
    filterTypeComboBox->setToolTip(tr("Select the filter type"));
    // In the order of the entries, not of the type values; a new type needs its text here at the
    // same place as its value in setupUi.
    const char* types[] = {"Solid", "Graduated", "Bi-Color", "Center"};
    for (int i = 0; i < 4; ++i)
        filterTypeComboBox->setItemText(i, tr(types[i]));
    color1Label->setText(tr("Color"));
    color1Label->setToolTip(tr("Select the filter color"));
    color1Button->setToolTip(tr("Select the filter color"));
    color1Button->setDialogTitle(tr("Filter Color"));
    swapColorsButton->setText(tr("Swap"));
    swapColorsButton->setToolTip(tr("Swap the color order"));
    label(hue1Slider, tr("Hue"), "hue1Label", tr("Set the color hue angle"));
    label(amount1Slider, tr("Amount"), "amount1Label", tr("Adjust the filter amount"));
    color2Label->setText(tr("Color 2"));
    color2Label->setToolTip(tr("Select the filter color"));
    color2Button->setToolTip(tr("Select the filter color"));
    color2Button->setDialogTitle(tr("Filter Color 2"));
    label(hue2Slider, tr("Hue"), "hue2Label", tr("Set the color 2 hue angle"));
    label(amount2Slider, tr("Amount"), "amount2Label", tr("Adjust the filter amount"));
    label(saturationSlider, tr("Saturation"), "saturationLabel",
          tr("Adjust the saturation of the selected color range"));
    label(polarizerSlider, tr("Polarizer"), "polarizerLabel", tr("Increase the use of the polarizer filter"));
    modeLabel->setText(tr("Mode"));
    modeLabel->setToolTip(tr("Set the filter mode"));
    modeComboBox->setToolTip(tr("Set the filter mode"));
    const char* modes[] = {"Strong", "Subtle", "Clean Highlights", "Clean Shadows"};
    for (int i = 0; i < 4; ++i)
        modeComboBox->setItemText(i, tr(modes[i]));
    labelPosition->setText(tr("Position"));
    label(distanceSlider, tr("Distance"), "distanceLabel", tr("Adjust the distance"));
    label(rotationSlider, tr("Rotation"), "rotationLabel", tr("Adjust the filter rotation"));
    label(transitionSlider, tr("Transition"), "transitionLabel", tr("Adjust the transition hardness"));
    label(centerPosSizeSlider, tr("Size"), "centerPosSizeLabel", tr("Adjust the size of the center"));
    label(centerPosTransitionSlider, tr("Transition"), "centerPosTransitionLabel",
          tr("Adjust the transition hardness"));
    inOutComboBox->setItemText(0, tr("Center"));
    inOutComboBox->setItemText(1, tr("Edges"));
    inOutComboBox->setToolTip(tr("Apply the filter to the center or edges"));
}

VXCoreStackPanePhotoFilter::VXCoreStackPanePhotoFilter(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    // The colour helpers take over the picker and hue slider of each colour. The amount sliders
    // are bound by the table as well; here they just get their track.
    mColor1.attach(mForm->color1Button, mForm->hue1Slider);
    mColor2.attach(mForm->color2Button, mForm->hue2Slider);
    mColor1.setAmountTrack(mForm->amount1Slider, QColor(67, 66, 65));
    mColor2.setAmountTrack(mForm->amount2Slider, QColor(64, 65, 65));
    // QT_TRANSLATE_NOOP marks the text for translation in the "VXCoreStackPane" context and passes
    // the plain literal on.
    mColor1.bindHueLabelReset(QT_TRANSLATE_NOOP("VXCoreStackPane", "Reset Filter Color"));
    mColor2.bindHueLabelReset(QT_TRANSLATE_NOOP("VXCoreStackPane", "Reset Filter Color 2"));
    connect(mForm->swapColorsButton, &QAbstractButton::clicked, this, [this] { swapColors(); });
    // Filled before the combo's signals are connected. Adding the first entry to an empty
    // QComboBox moves its index from -1 to 0 and emits currentIndexChanged, which would otherwise
    // be taken for a pick.
    fillPositionComboBox();
    // Both lambdas below keep their own copy of this function, so it may go out of scope when the
    // constructor ends. It captures this, which the destructor's disconnect takes into account.
    const Apply apply = [this](const PositionData& d) { applyPosition(d); };
    // Highlighting an entry previews it, choosing one completes the change, and closing the popup
    // gives the position code the chance to finish a browse without a choice. The three share
    // mEdit.
    connect(mForm->positionCombo, qOverload<int>(&QComboBox::highlighted), this,
            [this, apply](int index) { positionChanging(&mEdit, index, apply); });
    connect(mForm->positionCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, apply](int index) {
                positionChanged(&mEdit, index, mForm->labelPosition->text(), apply);
                // The sliders for distance, rotation and transition don't follow the preset by
                // themselves; the refresh shows them the values just written.
                updateFromBundle();
            });
    connect(mForm->positionCombo, &TessolComboBoxBase::hidingPopup, this,
            [this] { positionPopupHidden(&mEdit); });
    showSectionsOfType();
}

VXCoreStackPanePhotoFilter::~VXCoreStackPanePhotoFilter() {
    // The combo is cut off first, so nothing clearPositionData does to it can run the lambdas,
    // which read mForm.
    disconnect(mForm->positionCombo, nullptr, this, nullptr);
    clearPositionData();
    delete mForm;
}

TessolComboBox* VXCoreStackPanePhotoFilter::positionComboBox() const {
    return mForm ? mForm->positionCombo : nullptr;
}

// Does nothing when there is no bundle or it is of another class, since the cast then gives null.
void VXCoreStackPanePhotoFilter::applyPosition(const PositionData& d) {
    if (auto* photo = dynamic_cast<VXCoreStackBundlePhotoFilter*>(bundle()))
        photo->updatePosition(d.angle, d.distance, d.transition);
}

// Without a photo filter bundle the result is a default PositionData. The order of the fields is
// angle, distance, transition, the same as applyPosition passes on.
VXCoreStackPanePositionData::PositionData VXCoreStackPanePhotoFilter::bundlePosition() const {
    auto* photo = dynamic_cast<VXCoreStackBundlePhotoFilter*>(bundle());
    if (!photo) return PositionData();
    return PositionData{photo->rotationPosition(), photo->distancePosition(), photo->transitionPosition()};
}

// Both colours are read before either is written, as the first write would lose one of them. With
// red and blue, the second colour is written red and the first is then committed blue, which
// closes the edit opened by begin. Equal colours or a missing bundle open no edit.
void VXCoreStackPanePhotoFilter::swapColors() {
    const QColor first = mColor1.color(), second = mColor2.color();
    if (!bundle() || first == second) return;
    mEdit.begin();
    mColor2.write(first);
    mColor1.commit(second);
}

// Reads the type from the item, not from the combo, and falls back to 0 when there is no bundle or
// item. Type 0 shows neither a second colour nor a placement, 1 adds the position section, 2 adds
// both the position and the second colour with the swap button, and 4 shows the centre's section.
void VXCoreStackPanePhotoFilter::showSectionsOfType() {
    VXCoreStackItem* item =
        bundle() ? bundle()->stackItemWithClassID(QString::fromLatin1(kPhotoClass)) : nullptr;
    const int type = item ? item->paramInt("PhotoGradientType") : 0;
    mForm->color2Widgets->setVisible(type == 2);
    mForm->swapColorsButton->setVisible(type == 2);
    mForm->positionWidget->setVisible(type == 1 || type == 2);
    mForm->centerPosWidget->setVisible(type == 4);
    mForm->color1Label->setText(type == 2
                                    ? QCoreApplication::translate("VXCoreStackPanePhotoFilter", "Color 1:")
                                    : QCoreApplication::translate("VXCoreStackPanePhotoFilter", "Color:"));
}

// Sections are updated after the base class has handled the change, because the change may have
// been the filter type itself.
void VXCoreStackPanePhotoFilter::didChangeItem(VXCoreStackPaneItemDesc* desc) {
    VXCoreStackPane::didChangeItem(desc);
    showSectionsOfType();
    // A placement moved by hand shows "Custom" until the next refresh, even
    // when it happens to equal a preset.
    const QObject* w = desc ? desc->widget : nullptr;
    // Only the gradient's three sliders count; the centre's transition slider writes the same key
    // but isn't part of a position preset. A null desc gives a null w and skips this.
    if (w && (w == mForm->distanceSlider || w == mForm->rotationSlider || w == mForm->transitionSlider))
        markCustom(true, bundlePosition());
}

void VXCoreStackPanePhotoFilter::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    showSectionsOfType(); // a type set while hidden
}

VXResult VXCoreStackPanePhotoFilter::setup(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::setUpBound(this, info, bindingTable());
}

// mEdit is handed over so that an edit in progress is dealt with together with the change of
// bundle.
VXResult VXCoreStackPanePhotoFilter::rebind(const VXCoreStackPaneBindInfo& info) {
    return vxeffectspane::rebindEditing(this, &mEdit, info);
}

// The base class refreshes the bound controls; the colours, the position menu and the visible
// sections aren't covered by the table and follow here. They are refreshed even when the base
// reports an error, and that error is what the caller gets.
VXResult VXCoreStackPanePhotoFilter::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    mColor1.refresh();
    mColor2.refresh();
    syncPosition(bundlePosition(), [this](const PositionData& d) { applyPosition(d); });
    showSectionsOfType();
    return result;
}

#include "moc_vxcorestackpanephotofilter.cpp"
