/*
 * Builds the gallery-wrap settings pane in code and turns each user edit into messages for the
 * resize controller. Form creates the widgets and their texts, and the on_... slots are attached
 * to them by object name. A slot publishes a message, mostly between a Begin and an End; the
 * setters carry values the other way and mostly block signals, so a write does not echo back as an
 * edit. mController is filled in by bind, which setup and rebind reach only after the base class
 * has succeeded; until then messages are dropped and no model is found.
 */
#include "gxpanegallerywrap.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "gxpanecommon.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"

namespace {} // namespace

// Every widget gets a Qt parent, which owns it; the Form only remembers the pointers. The object
// names matter, because connectSlotsByName at the end matches them with the on_<name>_<signal>
// slots: renaming "typeComboBox" here without renaming its slot would silently cut the connection.
void GXPaneGalleryWrap::Form::setupUi(QWidget* pane) {
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("GXPaneGalleryWrap"));
    pane->resize(247, 166);
    verticalLayout = new QVBoxLayout(pane);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(2);
    verticalLayout->setContentsMargins(6, 6, 6, 6);

    auto form = [](QWidget* parent, const char* name) {
        auto* layout = new QFormLayout(parent);
        layout->setObjectName(QString::fromLatin1(name));
        layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        layout->setSpacing(2);
        layout->setContentsMargins(0, 0, 6, 0);
        return layout;
    };
    auto rowLayout = [](QWidget* row) {
        auto* layout = new QHBoxLayout(row);
        layout->setSpacing(2);
        layout->setContentsMargins(0, 0, 0, 0);
        return layout;
    };
    // Returns a plain QWidget pointer, so callers cast back to the type they have just created.
    // The cast holds only while both types in that expression agree.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    // Adds blank entries because retranslateUi writes their texts with setItemText, which changes
    // existing rows and never adds one. The count passed in must therefore match the texts there:
    // 4 wrap types and 3 thickness units.
    auto combo = [](QWidget* parent, const char* name, int entries) {
        auto* c = new TessolComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        c->setComboStyle(0);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (int i = 0; i < entries; ++i)
            c->addItem(QString());
        return c;
    };

    typeWidget = named(new QWidget(pane), "typeWidget");
    formLayout = form(typeWidget, "formLayout");
    widget = named(new QWidget(typeWidget), "widget");
    QHBoxLayout* typeRow = rowLayout(widget);
    typeLabel = static_cast<TessolLabel*>(named(new TessolLabel(widget), "typeLabel"));
    typeRow->addWidget(typeLabel);
    typeComboBox = combo(widget, "typeComboBox", 4);
    typeRow->addWidget(typeComboBox);
    typeRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formLayout->setWidget(0, QFormLayout::SpanningRole, widget);
    thicknessWidget = named(new QWidget(typeWidget), "thicknessWidget");
    QHBoxLayout* thicknessRow = rowLayout(thicknessWidget);
    thicknessLabel = static_cast<TessolLabel*>(named(new TessolLabel(thicknessWidget), "thicknessLabel"));
    thicknessRow->addWidget(thicknessLabel);
    thicknessEdit =
        static_cast<TessolDoubleLineEdit*>(named(new TessolDoubleLineEdit(thicknessWidget), "thicknessEdit"));
    thicknessEdit->setMinimumHeight(20);
    thicknessRow->addWidget(thicknessEdit);
    thicknessComboBox = combo(thicknessWidget, "thicknessComboBox", 3);
    thicknessRow->addWidget(thicknessComboBox);
    thicknessRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formLayout->setWidget(1, QFormLayout::SpanningRole, thicknessWidget);
    verticalLayout->addWidget(typeWidget);

    line = static_cast<QFrame*>(named(new QFrame(pane), "line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);

    wrapOverlayWidget = named(new QWidget(pane), "wrapOverlayWidget");
    formLayout_2 = form(wrapOverlayWidget, "formLayout_2");
    wrapOverlayLabel =
        static_cast<TessolLabel*>(named(new TessolLabel(wrapOverlayWidget), "wrapOverlayLabel"));
    wrapOverlayLabel->setLabelStyle(4);
    formLayout_2->setWidget(0, QFormLayout::SpanningRole, wrapOverlayLabel);
    colorWidget = named(new QWidget(wrapOverlayWidget), "colorWidget");
    colorWidget->setMinimumWidth(160);
    QHBoxLayout* colorRow = rowLayout(colorWidget);
    overlayColorLabel = static_cast<TessolLabel*>(named(new TessolLabel(colorWidget), "overlayColorLabel"));
    overlayColorLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    colorRow->addWidget(overlayColorLabel);
    colorButton = static_cast<QPushButton*>(named(new TessolButton(colorWidget), "colorButton"));
    // The fixed size takes effect at once, so updateColorSwatch can read 33 x 22 from size()
    // before the pane has ever been laid out.
    colorButton->setFixedSize(33, 22);
    colorButton->setIconSize(QSize(30, 20));
    colorRow->addWidget(colorButton);
    colorRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formLayout_2->setWidget(1, QFormLayout::SpanningRole, colorWidget);
    opacitySlider = static_cast<TessolHSliderEditWidget*>(
        named(new TessolHSliderEditWidget(wrapOverlayWidget), "opacitySlider"));
    opacitySlider->setMinimumWidth(160);
    formLayout_2->setWidget(2, QFormLayout::SpanningRole, opacitySlider);
    addToNewLayerCheckBox =
        static_cast<TessolCheckBox*>(named(new TessolCheckBox(wrapOverlayWidget), "addToNewLayerCheckBox"));
    addToNewLayerCheckBox->setChecked(true);
    addToNewLayerCheckBox->setMinimumWidth(160);
    formLayout_2->setWidget(3, QFormLayout::SpanningRole, addToNewLayerCheckBox);
    resetWidget = named(new QWidget(wrapOverlayWidget), "resetWidget");
    formLayout_2->setWidget(4, QFormLayout::SpanningRole, resetWidget);
    verticalLayout->addWidget(wrapOverlayWidget);

    // Each call places the second widget straight after the first, so the calls form a chain and
    // must stay in this order, after all the widgets exist.
    QWidget::setTabOrder(thicknessEdit, thicknessComboBox);
    QWidget::setTabOrder(thicknessComboBox, colorButton);
    QWidget::setTabOrder(colorButton, addToNewLayerCheckBox);
    retranslateUi(pane);
    // Comes last on purpose. Adding the first entry to an empty combo box moves its index from -1
    // to 0 and emits a signal, as does ticking the check box; with the slots connected only now,
    // building the form runs none of them.
    QMetaObject::connectSlotsByName(pane);
}

// Runs once while building and again on every language change, so it may only set texts on widgets
// that exist. The unqualified tr is the static one of the enclosing pane class, which gives these
// strings the context GXPaneGalleryWrap.
void GXPaneGalleryWrap::Form::retranslateUi(QWidget* pane) {
    pane->setWindowTitle(tr("Gallery Wrap"));
    typeLabel->setText(tr("Type"));
    // The order is part of the protocol: the type slot publishes the bare index, so entry 2,
    // "Stretch", goes out as 2. Reordering the texts would change what a choice means.
    const char* const types[] = {"Reflect", "Reflect Soft", "Stretch", "Stretch Soft"};
    for (int i = 0; i < 4; ++i)
        typeComboBox->setItemText(i, tr(types[i]));
    typeComboBox->setToolTip(tr("Set how the gallery wrap wings should look"));
    thicknessLabel->setText(tr("Thickness"));
    thicknessEdit->setToolTip(tr("Set the thickness of the wings. This is all the way around the photo."));
    thicknessEdit->setText(QString());
    thicknessComboBox->setItemText(0, tr("pixels"));
    thicknessComboBox->setItemText(1, tr("inches"));
    thicknessComboBox->setItemText(2, tr("cm"));
    thicknessComboBox->setToolTip(tr("Select from inches, cm, percent or pixels"));
    wrapOverlayLabel->setText(tr("Wrap Overlay:"));
    overlayColorLabel->setText(tr("Overlay Color"));
    colorButton->setToolTip(tr("If you want to use a solid color for the wings, set it here"));
    colorButton->setText(QString());
    opacitySlider->setLabelText(tr("Opacity"));
    opacitySlider->label()->setObjectName(QStringLiteral("opacityLabel"));
    opacitySlider->setToolTip(
        tr("Set the opacity of the color selected above. Use 100% for solid color, zero for no color"));
    addToNewLayerCheckBox->setText(tr("Add To New Layer"));
    addToNewLayerCheckBox->setToolTip(tr("Puts the gallery wrap wings on their own layer above the photo"));
}

GXPaneGalleryWrap::GXPaneGalleryWrap(QWidget* parent) : VXCoreStackPane(parent), mUi(new Form()) {
    mUi->setupUi(this);
    mUi->thicknessEdit->setStyleSheet(gxpanes::lineEditBorderStyleSheet());
    mUi->thicknessEdit->setRange(0.0001, 30000);
    gxpanes::setTypingLook(mUi->thicknessEdit);
    // on_thicknessEdit_valueChanged asks this object whether a finished entry counts, so it has to
    // exist before the user can finish one.
    mThicknessTyped = new GXTypedRange(mUi->thicknessEdit);
    setTabFocusChildrenOnly(true);
    setFont(TessolFont::mainFont());
    // A double click on the opacity label sends the slider's minimum as a complete change of its
    // own. This handler does not move the slider; setOpacity does that when the value is written
    // back.
    connect(mUi->opacitySlider, &TessolHSliderEditWidgetBase::labelDoubleClicked, this, [this] {
        publish(kMXMsgBeginGalleryWrapChange);
        publish(DM_GALLERYWRAP_OVERLAY_OPACITY_SLIDER_CHANGED, mUi->opacitySlider->minimum());
        publish(kMXMsgEndGalleryWrapChange);
    });
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &GXPaneGalleryWrap::onOnOffChanged);
    // Hidden but still alive: setAddToNewLayer and the check box's slot go on working with it.
    mUi->addToNewLayerCheckBox->hide();
    // The Begin and End messages published by onOnOffChanged bracket the switch as a change, so
    // the base is told not to record one as well.
    setOnOffRecordsUndo(false);
}

// Frees only the struct of pointers. The widgets are children of the pane and are deleted by
// QObject afterwards.
GXPaneGalleryWrap::~GXPaneGalleryWrap() {
    delete mUi;
}

void GXPaneGalleryWrap::changeEvent(QEvent* event) {
    VXCoreStackPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) mUi->retranslateUi(this);
}

// The list has no percent entry, so its positions are not the unit constants and must be
// translated. Index 1 gives inches and 2 gives centimeters; anything else, -1 included, falls back
// to pixels.
int GXPaneGalleryWrap::thicknessUnitForIndex(int index) {
    return index == 1 ? kGXTileUnitInches : index == 2 ? kGXTileUnitCentimeters : kGXTileUnitPixels;
}

// The reverse mapping. A unit the list does not offer, such as percent, selects entry 0, pixels.
int GXPaneGalleryWrap::indexForThicknessUnit(int unit) {
    return unit == kGXTileUnitInches ? 1 : unit == kGXTileUnitCentimeters ? 2 : 0;
}

VXResult GXPaneGalleryWrap::setup(const VXCoreStackPaneBindInfo& info) {
    // A nonzero result from the base ends the call before bind, so the pane keeps the controller
    // it had.
    if (VXResult err = VXCoreStackPane::setup(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

VXResult GXPaneGalleryWrap::rebind(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::rebind(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

VXResult GXPaneGalleryWrap::bind(const VXCoreStackPaneBindInfo& info) {
    // Must be set first, since model() and updateColorSwatch below both go through it.
    mController = gxpanes::controllerOf(info);
    GXModel* m = model();
    MXCustomDataSource* source = m ? m->dataSource() : nullptr;
    // Without a controller, model or data source the controls are greyed out; otherwise they
    // follow the preview flag of the data source.
    setControlsEnabled(source && source->galleryWrapPreview());
    updateColorSwatch();
    return kVXNoErr;
}

VXResult GXPaneGalleryWrap::updateFromBundle() {
    if (VXResult err = VXCoreStackPane::updateFromBundle()) return GX_PANE_LOGGED(err);
    return kVXNoErr;
}

// Looked up afresh on each call instead of being stored, so a model replaced by the controller is
// picked up. Callers must handle null.
GXModel* GXPaneGalleryWrap::model() const {
    return mController ? mController->resizeModel() : nullptr;
}

// Integer values travel in the second argument and fractions in the third. Without a controller
// the message is dropped, which lets slots run before the first bind.
void GXPaneGalleryWrap::publish(int32_t message, int64_t integer, double real) {
    if (mController) mController->Publish(message, integer, real);
}

void GXPaneGalleryWrap::setAddToNewLayer(bool on) {
    mUi->addToNewLayerCheckBox->setCheckStateAndBlockSignals(on ? Qt::Checked : Qt::Unchecked);
}

// Recording the state in mLastOnOff makes the next click compare with the model: after
// setOnOffState(true), switching off differs and is published. mUpdating covers a signal that
// arrives during the write itself.
void GXPaneGalleryWrap::setOnOffState(bool on) {
    mUpdating = true;
    mLastOnOff = on;
    setOnOffCheckedAndBlockSignals(on);
    mUpdating = false;
}

void GXPaneGalleryWrap::setThicknessUnitIndex(int index) {
    // QComboBox signals only a real change of index, so writing the entry already shown does not
    // run the slot.
    mUi->thicknessComboBox->setCurrentIndex(index);
}

void GXPaneGalleryWrap::setWrapType(int type) {
    mUi->typeComboBox->setCurrentIndexAndBlockSignals(type);
}

void GXPaneGalleryWrap::setThickness(double thickness) {
    mUi->thicknessEdit->setValueAndBlockSignals(thickness);
}

void GXPaneGalleryWrap::setOpacity(int opacity) {
    mUi->opacitySlider->setValueAndBlockSignals(opacity);
}

void GXPaneGalleryWrap::setControlsEnabled(bool on) {
    // Disabled one by one because disabling the pane would also disable all its children,
    // including the switch needed to turn the feature back on. Labels are listed so that they grey
    // out with their fields.
    QWidget* const controls[] = {mUi->thicknessComboBox, mUi->typeComboBox,          mUi->opacitySlider,
                                 mUi->colorButton,       mUi->addToNewLayerCheckBox, mUi->thicknessEdit,
                                 mUi->typeLabel,         mUi->thicknessLabel,        mUi->wrapOverlayLabel,
                                 mUi->overlayColorLabel};
    for (QWidget* w : controls)
        w->setEnabled(on);
}

void GXPaneGalleryWrap::updateColorSwatch() {
    GXModel* m = model();
    MXCustomDataSource* source = m ? m->dataSource() : nullptr;
    // Keeps each channel in the range of an ordinary colour: 1.2 becomes 1.0 and -0.1 becomes 0.0.
    auto channel = [](float fraction) { return std::clamp(double(fraction), 0.0, 1.0); };
    // The overlay colour is kept as working-space fractions; the swatch
    // shows it in display colours, as the preview does.
    mSwatch = source ? VXQtImageUtils::displayColorFromWorkingColor(
                           QColor::fromRgbF(channel(source->overlayRed()), channel(source->overlayGreen()),
                                            channel(source->overlayBlue())))
                     : QColor(Qt::black);
    // The pixmap takes the button's 33 x 22. QIcon scales it down to the 30 x 20 icon size, which
    // has the same 3:2 shape, so the colour fills the icon without bars.
    QPixmap swatch(mUi->colorButton->size());
    swatch.fill(mSwatch);
    mUi->colorButton->setIcon(QIcon(swatch));
}

void GXPaneGalleryWrap::onOnOffChanged(bool on) {
    // Publishes only a real change by the user. With mLastOnOff false, a first signal with true
    // sends 1 and a second one with true sends nothing. The controls below are updated in either
    // case.
    if (!mUpdating && on != mLastOnOff) {
        publish(kMXMsgBeginGalleryWrapChange);
        publish(DM_GALLERYWRAP_ENABLED_CHANGED, on ? 1 : 0);
        publish(kMXMsgEndGalleryWrapChange);
        mLastOnOff = on;
    }
    setControlsEnabled(on);
}

void GXPaneGalleryWrap::on_typeComboBox_currentIndexChanged(int index) {
    // The index is -1 when a combo box has no current entry, and there is no wrap type to send for
    // that.
    if (index < 0) return;
    publish(kMXMsgBeginGalleryWrapChange);
    publish(DM_GALLERYWRAP_METHOD_POPUP_CHANGED, index);
    publish(kMXMsgEndGalleryWrapChange);
}

void GXPaneGalleryWrap::on_thicknessEdit_valueChanged(double value) {
    // A rejected entry sends nothing at all, not even an empty bracket.
    if (mThicknessTyped->rejectFinished()) return;
    publish(kMXMsgBeginGalleryWrapChange);
    publish(DM_GALLERYWRAP_THICKNESS_TEXT_CHANGED, 0, value);
    publish(kMXMsgEndGalleryWrapChange);
}

void GXPaneGalleryWrap::on_thicknessComboBox_currentIndexChanged(int index) {
    if (index < 0) return;
    publish(kMXMsgBeginGalleryWrapChange);
    // Sends the unit constant and not the list position, unlike the wrap type, so the receiver
    // need not know the order of this list.
    publish(DM_GALLERYWRAP_THICKNESS_POPUP_CHANGED, thicknessUnitForIndex(index));
    publish(kMXMsgEndGalleryWrapChange);
}

// Sends no End, because the drag is still going on; on_opacitySlider_valueChanged closes the
// change. Dragging over 40 and 50 and letting go at 50 gives Begin, 40, Begin, 50, then 50, End,
// so a repeated Begin has to be harmless to the receiver.
void GXPaneGalleryWrap::on_opacitySlider_valueChanging(int value) {
    publish(kMXMsgBeginGalleryWrapChange);
    publish(DM_GALLERYWRAP_OVERLAY_OPACITY_SLIDER_CHANGED, value);
}

void GXPaneGalleryWrap::on_opacitySlider_valueChanged(int value) {
    publish(DM_GALLERYWRAP_OVERLAY_OPACITY_SLIDER_CHANGED, value);
    publish(kMXMsgEndGalleryWrapChange);
}

void GXPaneGalleryWrap::on_colorButton_clicked() {
    publish(DM_GALLERYWRAP_OVERLAY_COLOR_BUTTON_PRESSED);
    // Must follow the publish: the swatch is read from the model, so the colour has to be in place
    // by then.
    updateColorSwatch();
}

void GXPaneGalleryWrap::on_addToNewLayerCheckBox_stateChanged(int state) {
    // Qt reports 0, 1 or 2 for unchecked, partly checked and checked; the last two both go out as
    // 1.
    publish(DM_GALLERYWRAP_APPLY_TO_NEW_LAYER_CHECKBOX_CHANGED, state != 0 ? 1 : 0);
}

void GXPaneGalleryWrap::onResetClicked() {
    publish(DM_GALLERYWRAP_RESET_BUTTON_PRESSED);
    updateColorSwatch();
}

#include "moc_gxpanegallerywrap.cpp"
