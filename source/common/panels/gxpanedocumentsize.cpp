/*
 * Lets the user enter a document's width, height and resolution or pick a crop preset, and reports
 * this to the resize controller as messages. Typing opens a change; finishing the edit sends the
 * value and closes it. Refreshed values arrive through setters that block signals, so showing them
 * sends nothing. Typed sizes are mirrored in the custom entry of the shared crop-preset service,
 * while mCropCategory and mCropIndex remember which preset the pane last took up. Units exist as
 * list positions and as the service's codes, and the two must not be mixed. bind has to run first,
 * since it fetches the controller, crop tool and preset service.
 */
#include "gxpanedocumentsize.h"

#include <cmath>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QSpacerItem>

#include "GXModel.h"
#include "gxemitter.h"
#include "gxpanealgorithm.h"
#include "gxpanecommon.h"
#include "gxpanepixeldimensions.h"
#include "vx/moduleframework/KMFCropPresets.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCustomSizesDialog.h"
#include "vx/widgets/TessolMenus.h"

namespace {

// The pane's expanded state is kept under this key; changing it would make the pane forget what
// was stored.
const char kSettingsKey[] = "DocumentSize/DocumentSize";

// The printer resolutions; the controller turns an entry's index into its
// number, so the pane sends the index only.
const char* const kResolutionEntries[] = {
    QT_TRANSLATE_NOOP("GXPaneDocumentSize", "72ppi Computer Monitor"),
    QT_TRANSLATE_NOOP("GXPaneDocumentSize", "100ppi Billboard"),
    QT_TRANSLATE_NOOP("GXPaneDocumentSize", "240ppi Epson Large Format"),
    QT_TRANSLATE_NOOP("GXPaneDocumentSize", "250ppi Dye Sublimation"),
    QT_TRANSLATE_NOOP("GXPaneDocumentSize", "300ppi General Photo Printing"),
    QT_TRANSLATE_NOOP("GXPaneDocumentSize", "300ppi Canon/HP Printing"),
    QT_TRANSLATE_NOOP("GXPaneDocumentSize", "360ppi Epson Small Format"),
};

// A number typed into a field, as the field itself reads it.
bool readNumber(const QString& text, double* value) {
    // QLocale() is the application's default locale, so "12,5" reads as 12.5 where the comma is
    // the decimal sign.
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    // On failure the output is left untouched. Callers rely on that: applyCropPresetToSize fills
    // in a fallback first and ignores the result.
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

} // namespace

// Builds four rows: preset, width, height and resolution. Their widgets hold no texts until the
// closing call to retranslateUi.
void GXPaneDocumentSize::Form::setupUi(QWidget* pane) {
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("GXPaneDocumentSize"));
    pane->resize(264, 98);
    formLayout = new QFormLayout(pane);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setSpacing(6);
    formLayout->setContentsMargins(10, 6, 6, 6);
    formLayout->setHorizontalSpacing(2);
    formLayout->setVerticalSpacing(2);
    formLayout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);

    // Each row is a child of the pane with a layout of its own, which is handed back through the
    // pointer argument so that the Form's field is set.
    auto rowWidget = [pane](const char* name, const char* layoutName, QHBoxLayout** layout) {
        auto* w = new QWidget(pane);
        w->setObjectName(QString::fromLatin1(name));
        *layout = new QHBoxLayout(w);
        (*layout)->setObjectName(QString::fromLatin1(layoutName));
        (*layout)->setSpacing(2);
        (*layout)->setContentsMargins(11, 11, 11, 11);
        return w;
    };
    auto label = [](QWidget* parent, const char* name) {
        auto* l = new TessolLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    // Entries are added empty so that retranslateUi can name them by index; the counts passed in,
    // five size units and two resolution units, must match the texts there. Adding the first entry
    // moves the current index from -1 to 0, which is one reason the constructor connects the lists
    // only after this set-up.
    auto unitCombo = [](QWidget* parent, const char* name, int entries) {
        auto* c = new TessolComboBox(parent);
        c->setObjectName(QString::fromLatin1(name));
        for (int i = 0; i < entries; ++i)
            c->addItem(QString());
        return c;
    };
    auto sizeEdit = [](QWidget* parent, const char* name) {
        auto* e = new TessolDoubleLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        gxpanes::setTypingLook(e);
        return e;
    };
    // Makes a new spacer on each call, because the layout that receives it takes ownership.
    auto spacer = [] { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); };

    widget = rowWidget("widget", "horizontalLayout_5", &horizontalLayout_5);
    label1 = label(widget, "label1");
    horizontalLayout_5->addWidget(label1);
    presetComboBox = new TessolPopupMenuButton(widget);
    presetComboBox->setObjectName(QStringLiteral("presetComboBox"));
    presetComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    presetComboBox->setPopupMode(QToolButton::MenuButtonPopup);
    presetComboBox->setToolButtonStyle(Qt::ToolButtonTextOnly);
    horizontalLayout_5->addWidget(presetComboBox);
    horizontalLayout_5->addItem(spacer());
    formLayout->setWidget(0, QFormLayout::SpanningRole, widget);

    widthWidget = rowWidget("widthWidget", "horizontalLayout_4", &horizontalLayout_4);
    label2 = label(widthWidget, "label2");
    horizontalLayout_4->addWidget(label2);
    widthEdit = sizeEdit(widthWidget, "widthEdit");
    horizontalLayout_4->addWidget(widthEdit);
    widthComboBox = unitCombo(widthWidget, "widthComboBox", 5);
    horizontalLayout_4->addWidget(widthComboBox);
    horizontalLayout_4->addItem(spacer());
    formLayout->setWidget(1, QFormLayout::SpanningRole, widthWidget);

    heightWidget = rowWidget("heightWidget", "horizontalLayout_2", &horizontalLayout_2);
    label3 = label(heightWidget, "label3");
    horizontalLayout_2->addWidget(label3);
    heightEdit = sizeEdit(heightWidget, "heightEdit");
    horizontalLayout_2->addWidget(heightEdit);
    heightComboBox = unitCombo(heightWidget, "heightComboBox", 5);
    horizontalLayout_2->addWidget(heightComboBox);
    horizontalLayout_2->addItem(spacer());
    formLayout->setWidget(2, QFormLayout::SpanningRole, heightWidget);

    resolutionWidget = rowWidget("resolutionWidget", "horizontalLayout", &horizontalLayout);
    resolutionWidget->setMinimumWidth(160);
    label4 = label(resolutionWidget, "label4");
    horizontalLayout->addWidget(label4);
    resolutionEditMenuWidget = new QWidget(resolutionWidget);
    resolutionEditMenuWidget->setObjectName(QStringLiteral("resolutionEditMenuWidget"));
    resolutionEditMenuWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resolutionEditMenuLayout = new QHBoxLayout(resolutionEditMenuWidget);
    // Without spacing or margins the number field and its arrow button sit together like one
    // control.
    resolutionEditMenuLayout->setSpacing(0);
    resolutionEditMenuLayout->setContentsMargins(0, 0, 0, 0);
    resolutionEdit = new TessolDoubleLineEdit(resolutionEditMenuWidget);
    resolutionEdit->setObjectName(QStringLiteral("resolutionEdit"));
    resolutionEdit->setMinimumHeight(20);
    // Room for a resolution such as "300.00".
    resolutionEdit->setMinimumWidth(56);
    resolutionEditMenuLayout->addWidget(resolutionEdit);
    resolutionMenuButton = new TessolPopupMenuButton(resolutionEditMenuWidget);
    resolutionMenuButton->setObjectName(QStringLiteral("resolutionMenuButton"));
    resolutionMenuButton->setFixedWidth(17);
    resolutionMenuButton->setMinimumHeight(20);
    resolutionMenuButton->setPopupMode(QToolButton::MenuButtonPopup);
    resolutionMenuButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    resolutionMenuButton->setShowsChosenText(false);
    resolutionEditMenuLayout->addWidget(resolutionMenuButton);
    horizontalLayout->addWidget(resolutionEditMenuWidget);
    resolutionComboBox = unitCombo(resolutionWidget, "resolutionComboBox", 2);
    horizontalLayout->addWidget(resolutionComboBox);
    horizontalLayout->addItem(spacer());
    formLayout->setWidget(3, QFormLayout::SpanningRole, resolutionWidget);

    // Nothing is connected by object name in this pane; the constructor makes the connections
    // itself once this function has returned.
    retranslateUi(pane);
}

void GXPaneDocumentSize::Form::retranslateUi(QWidget* pane) {
    auto tr = [](const char* text) { return QCoreApplication::translate("GXPaneDocumentSize", text); };
    pane->setWindowTitle(tr("Document Size"));
    label1->setText(tr("Preset"));
    presetComboBox->setToolTip(tr("Select a preset to crop and resize at the same time"));
    label2->setText(tr("Width"));
    widthEdit->setToolTip(tr("Set the width of the photo"));
    label3->setText(tr("Height"));
    heightEdit->setToolTip(tr("Set the height of the photo"));
    // The order is shared with the unit codes in the constructor and with the switch in
    // applyCropPresetToSize: 0 pixels, 1 inches, 2 cm, 3 mm, 4 percent. A new unit needs the same
    // position in all of them.
    const char* const units[] = {"pixels", "inches", "cm", "mm", "percent"};
    for (int i = 0; i < 5; ++i) {
        widthComboBox->setItemText(i, tr(units[i]));
        heightComboBox->setItemText(i, tr(units[i]));
    }
    widthComboBox->setToolTip(tr("Select inches, cm, or pixels"));
    heightComboBox->setToolTip(tr("Select inches, cm, or pixels"));
    label4->setText(tr("Resolution"));
    const QString resolutionTip = tr("Set the resolution of the photo, this is important for printing");
    resolutionEdit->setToolTip(resolutionTip);
    resolutionMenuButton->setToolTip(resolutionTip);
    resolutionComboBox->setItemText(0, tr("pixels/inch"));
    resolutionComboBox->setItemText(1, tr("pixels/cm"));
    resolutionComboBox->setToolTip(tr("Select ppi or pcm"));
}

GXPaneDocumentSize::GXPaneDocumentSize(QWidget* parent) : VXCoreStackPane(parent), mUi(new Form()) {
    mUi->setupUi(this);
    const QString look = gxpanes::lineEditBorderStyleSheet();
    // The limits also decide what GXTypedRange refuses: a typed width of 600000 is thrown away
    // when the edit ends instead of becoming 500000.
    mUi->widthEdit->setRange(0, 500000);
    mUi->heightEdit->setRange(0, 500000);
    mUi->resolutionEdit->setRange(0, 50000);
    for (TessolDoubleLineEdit* edit : {mUi->widthEdit, mUi->heightEdit, mUi->resolutionEdit})
        edit->setStyleSheet(look);
    // Each watcher is a child of the field it observes and is deleted with it, so the destructor
    // does not mention them.
    mWidthTyped = new GXTypedRange(mUi->widthEdit);
    mHeightTyped = new GXTypedRange(mUi->heightEdit);
    mResolutionTyped = new GXTypedRange(mUi->resolutionEdit);
    setFont(TessolFont::mainFont());
    setTabFocusChildrenOnly(true);

    mPresetMenu = new TessolMenu(mUi->presetComboBox);
    mUi->presetComboBox->setMenu(mPresetMenu);
    // The pane writes the preset's name itself: the manage entry opens a
    // dialog and must not end up on the button.
    mUi->presetComboBox->setShowsChosenText(false);
    mResolutionMenu = new TessolMenu(mUi->resolutionMenuButton);
    for (int i = 0; i < int(std::size(kResolutionEntries)); ++i) {
        QAction* action = mResolutionMenu->addAction(
            QCoreApplication::translate("GXPaneDocumentSize", kResolutionEntries[i]));
        // The row number travels with the action, since the row and not the resolution is what
        // gets sent.
        action->setData(i);
        connect(action, &QAction::triggered, this,
                [this, action] { onResolutionMenuButtonTriggered(action); });
    }
    mUi->resolutionMenuButton->setMenu(mResolutionMenu);

    // Turns a position in the width or height list into the unit code that the crop presets and
    // the crop tool use.
    const int codes[] = {kKMFCropUnitPixels, kKMFCropUnitInches, kKMFCropUnitCentimeters,
                         kKMFCropUnitMillimeters, kKMFCropUnitPercent};
    for (int i = 0; i < 5; ++i)
        mUnitCodes.insert(i, codes[i]);
    // The first list entry is unit 1, per inch, and the second is unit 2, per centimetre, the
    // numbers the crop tool reports.
    mResolutionUnits.insert(0, 1);
    mResolutionUnits.insert(1, 2);

    // The emitter is one shared object, so a pane that changes the custom sizes reaches the other
    // panes as well and their menus stay alike.
    connect(GXEmitter::instance(), &GXEmitter::customPresetsChanged, this,
            &GXPaneDocumentSize::customPresetsChangedSlot);
    connect(mUi->widthEdit, &TessolDoubleLineEdit::valueChanged, this,
            &GXPaneDocumentSize::onWidthEditValueChanged);
    connect(mUi->widthEdit, &TessolDoubleLineEdit::valueChanging, this,
            &GXPaneDocumentSize::onWidthEditValueChanging);
    connect(mUi->heightEdit, &TessolDoubleLineEdit::valueChanged, this,
            &GXPaneDocumentSize::onHeightEditValueChanged);
    connect(mUi->heightEdit, &TessolDoubleLineEdit::valueChanging, this,
            &GXPaneDocumentSize::onHeightEditValueChanging);
    connect(mUi->resolutionEdit, &TessolDoubleLineEdit::valueChanged, this,
            &GXPaneDocumentSize::onResolutionEditValueChanged);
    connect(mUi->resolutionEdit, &TessolDoubleLineEdit::valueChanging, this,
            &GXPaneDocumentSize::onResolutionEditValueChanging);
    connect(mUi->widthComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GXPaneDocumentSize::onWidthComboBoxCurrentIndexChanged);
    connect(mUi->heightComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GXPaneDocumentSize::onHeightComboBoxCurrentIndexChanged);
    connect(mUi->resolutionComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &GXPaneDocumentSize::onResolutionComboBoxCurrentIndexChanged);
    connect(this, &TessolPaneControlsWidget::expandedChanged, this, &GXPaneDocumentSize::onExpandedChanged);

    // The state is read first and then written straight back, so the key exists from the first run
    // on even if the user never folds the pane.
    readExpandedState();
    if (KMFSettings* settings = GXResizeSettings()) settings->setValue(kSettingsKey, isExpanded());
}

GXPaneDocumentSize::~GXPaneDocumentSize() {
    // Only the struct of pointers is freed; the widgets it points to are children of the pane.
    delete mUi;
}

void GXPaneDocumentSize::changeEvent(QEvent* event) {
    VXCoreStackPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) mUi->retranslateUi(this);
}

// Without a store, or without a stored value, the pane starts expanded.
void GXPaneDocumentSize::readExpandedState() {
    KMFSettings* settings = GXResizeSettings();
    const bool expanded = settings ? settings->value(kSettingsKey, true).toBool() : true;
    // The pane's own signals are blocked so that setExpanded does not reach onExpandedChanged and
    // write the value just read. The earlier blocking state is put back afterwards, in case a
    // caller had already blocked them.
    const bool was = blockSignals(true);
    setExpanded(expanded);
    blockSignals(was);
}

VXResult GXPaneDocumentSize::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

VXResult GXPaneDocumentSize::rebind(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::rebind(info)) return GX_PANE_LOGGED(err);
    return bind(info);
}

// Shared by setup and rebind, so it must cope with being run again. When the host is not a resize
// controller, the controller, the crop tool and the pixel-dimensions pane all become null and the
// handlers send nothing.
VXResult GXPaneDocumentSize::bind(const VXCoreStackPaneBindInfo& info) {
    mController = gxpanes::controllerOf(info);
    mCropToolCtrlr = mController ? mController->cropTool() : nullptr;
    setOnOffVisible(false);
    mCropPresets = KMFCropPresets::getInstance();
    // Without this a rebind would add a second connection and each preset update would rebuild the
    // menu twice. On the first run the connection is empty and the call does nothing.
    disconnect(mPresetsConnection);
    mPresetsConnection = connect(mCropPresets, &KMFCropPresets::UpdatePresets, this,
                                 &GXPaneDocumentSize::customPresetsChangedSlot);
    mPixelDimensionsPane = mController ? mController->pixelDimensionsPane() : nullptr;
    // Comes after the crop tool and the preset service are set, because the menu stays empty while
    // either is missing.
    customPresetsChangedSlot();
    showPresetName(KMFCropPresets::kNone);
    return kVXNoErr;
}

VXResult GXPaneDocumentSize::updateFromBundle() {
    if (VXResult err = VXCoreStackPane::updateFromBundle()) return GX_PANE_LOGGED(err);
    // Reads the stored state again, so the pane follows a change made since it was built.
    readExpandedState();
    return kVXNoErr;
}

void GXPaneDocumentSize::onExpandedChanged(bool expanded) {
    if (KMFSettings* settings = GXResizeSettings()) settings->setValue(kSettingsKey, expanded);
}

void GXPaneDocumentSize::publish(int32_t message, int64_t integer, double real) {
    if (mController) mController->Publish(message, integer, real);
}

// The flag lets the finished-edit handlers know whether a begin message still needs its end when
// the typed number is thrown away.
void GXPaneDocumentSize::openChange() {
    publish(kMXMsgBeginDocumentSizeChange);
    mChangeOpen = true;
}

void GXPaneDocumentSize::closeChange() {
    publish(kMXMsgEndDocumentSizeChange);
    mChangeOpen = false;
}

// Callers pass the preset's stored name, and GetPresetName supplies the text for the button.
// Comparisons elsewhere use the stored name and not this text.
void GXPaneDocumentSize::showPresetName(const QString& name) {
    mUi->presetComboBox->setText(KMFCropPresets::GetPresetName(name));
}

// The reverse of mUnitCodes. Its keys run from 0 without gaps, so counting up to the size visits
// every entry. An unknown code gives 0, pixels.
int GXPaneDocumentSize::indexOfUnitCode(int code) const {
    for (int i = 0; i < mUnitCodes.size(); ++i)
        if (mUnitCodes.value(i, 100) == code) return i;
    return 0;
}

// Unit 2 gives index 1; a unit that is not in the map falls back to index 0, pixels per inch.
int GXPaneDocumentSize::indexOfResolutionUnit(int unit) const {
    for (int i = 0; i < mResolutionUnits.size(); ++i)
        if (mResolutionUnits.value(i, 1) == unit) return i;
    return 0;
}

int GXPaneDocumentSize::resolutionUnit() const {
    return resolutionUnitForIndex(mUi->resolutionComboBox->currentIndex());
}

// --- Accessors of the view's refresh ---

double GXPaneDocumentSize::widthValue() const {
    return mUi->widthEdit->value();
}
// Signals are blocked here and in the setters below, so a refresh from the view is not mistaken
// for an edit and sent back.
void GXPaneDocumentSize::setWidthValue(double value) {
    mUi->widthEdit->setValueAndBlockSignals(value);
}
int GXPaneDocumentSize::widthUnitIndex() const {
    return mUi->widthComboBox->currentIndex();
}
// Pixels are whole; lengths and percentages show two decimals.
static int decimalsForUnitIndex(int index) {
    return index == 0 ? 0 : 2;
}

// The number of decimals follows the unit: index 0 shows whole pixels, index 1 shows inches with
// two decimals. Code that sets the unit through this setter gets both steps together.
void GXPaneDocumentSize::setWidthUnitIndex(int index) {
    mUi->widthComboBox->setCurrentIndexAndBlockSignals(index);
    mUi->widthEdit->setDecimals(decimalsForUnitIndex(index));
}
double GXPaneDocumentSize::heightValue() const {
    return mUi->heightEdit->value();
}
void GXPaneDocumentSize::setHeightValue(double value) {
    mUi->heightEdit->setValueAndBlockSignals(value);
}
int GXPaneDocumentSize::heightUnitIndex() const {
    return mUi->heightComboBox->currentIndex();
}
void GXPaneDocumentSize::setHeightUnitIndex(int index) {
    mUi->heightComboBox->setCurrentIndexAndBlockSignals(index);
    mUi->heightEdit->setDecimals(decimalsForUnitIndex(index));
}
double GXPaneDocumentSize::resolutionValue() const {
    return mUi->resolutionEdit->value();
}
void GXPaneDocumentSize::setResolutionValue(double value) {
    mUi->resolutionEdit->setValueAndBlockSignals(value);
}
int GXPaneDocumentSize::resolutionUnitIndex() const {
    return mUi->resolutionComboBox->currentIndex();
}
void GXPaneDocumentSize::setResolutionUnitIndex(int index) {
    mUi->resolutionComboBox->setCurrentIndexAndBlockSignals(index);
}

// --- Typed values and lists ---

void GXPaneDocumentSize::onWidthEditValueChanging(double newValue) {
    // Nothing is sent while the text is out of range, since the number the field reports would
    // then be its limit and not what was typed.
    if (mWidthTyped->outOfRange()) return;
    openChange();
    // The integer is 0 while typing; the unit code goes along only with the finished value.
    publish(DM_WIDTH_TEXT_CHANGING, 0, newValue);
    updateCustomCropPreset();
}

void GXPaneDocumentSize::onWidthEditValueChanged(double newValue) {
    // This has to come first: it ends the watcher's record of the typing and, for a number out of
    // range, has already put the old value back. The end message is then sent only if a begin is
    // still waiting for it, and the new width is not sent.
    if (mWidthTyped->rejectFinished()) {
        if (mChangeOpen) closeChange();
        return;
    }
    // The value is sent before the change is closed so that it falls inside the bracket. The
    // integer is the unit code, not the list position.
    publish(DM_WIDTH_TEXT_CHANGED, unitCodeForIndex(mUi->widthComboBox->currentIndex()), newValue);
    updateCustomCropPreset();
    closeChange();
}

void GXPaneDocumentSize::onHeightEditValueChanging(double newValue) {
    if (mHeightTyped->outOfRange()) return;
    openChange();
    publish(DM_HEIGHT_TEXT_CHANGING, 0, newValue);
    updateCustomCropPreset();
}

// Works like the width's handler, with the height's own watcher and unit list.
void GXPaneDocumentSize::onHeightEditValueChanged(double newValue) {
    if (mHeightTyped->rejectFinished()) {
        if (mChangeOpen) closeChange();
        return;
    }
    publish(DM_HEIGHT_TEXT_CHANGED, unitCodeForIndex(mUi->heightComboBox->currentIndex()), newValue);
    updateCustomCropPreset();
    closeChange();
}

void GXPaneDocumentSize::onWidthComboBoxCurrentIndexChanged(int index) {
    if (index < 0) return;
    openChange();
    // This message carries the list position, unlike the finished width and height, which carry
    // the unit code. Inches go out as 1 here. Qt reports -1 when a list has no current entry, and
    // that is filtered out above.
    publish(DM_DOC_UNITS_POPUP_CHANGED, index);
    closeChange();
}

void GXPaneDocumentSize::onHeightComboBoxCurrentIndexChanged(int index) {
    // Width and height share one unit, so both lists send the same message.
    onWidthComboBoxCurrentIndexChanged(index);
}

void GXPaneDocumentSize::onResolutionComboBoxCurrentIndexChanged(int index) {
    if (index < 0) return;
    openChange();
    publish(DM_DOC_RES_UNITS_POPUP_CHANGED, index);
    closeChange();
}

void GXPaneDocumentSize::onResolutionEditValueChanging(double) {
    // The value goes with the finished edit; typing only opens the change.
    if (mResolutionTyped->outOfRange()) return;
    openChange();
    updateCustomCropPreset();
}

void GXPaneDocumentSize::onResolutionEditValueChanged(double newValue) {
    if (mResolutionTyped->rejectFinished()) {
        if (mChangeOpen) closeChange();
        return;
    }
    // The unit is not sent with the number; the units list reports it in a message of its own.
    publish(DM_RES_TEXT_CHANGED, 0, newValue);
    closeChange();
}

void GXPaneDocumentSize::onResolutionMenuButtonTriggered(QAction* action) {
    if (!action) return;
    bool ok = false;
    const int entry = action->data().toInt(&ok);
    // Entries are recognised by the row number stored in the constructor; an action without a
    // number is ignored.
    if (!ok) return;
    openChange();
    publish(DM_DOC_RES_PRESETS_POPUP_CHANGED, entry);
    updateCustomCropPreset();
    closeChange();
}

// Writes the size now in the fields into the service's custom entry and makes it the pane's
// preset. With 8 and 10 typed and inches chosen, the entry becomes a fixed size of 8 by 10 with
// the code for inches. The entry belongs to the service and is changed in place.
void GXPaneDocumentSize::updateCustomCropPreset() {
    if (!mCropPresets) return;
    QString category;
    int index = 0;
    if (KMFCropToolData* custom = mCropPresets->customPresetData(&category, &index)) {
        custom->setName(KMFCropPresets::kCustom);
        custom->setCropMode(kKMFCropModeFixedSize);
        // A field whose text is not a number keeps the preset's value: 0
        // would be a size no crop can have.
        double value = 0;
        // The text is read rather than value() so that an unreadable entry can be told apart from
        // a real number.
        if (readNumber(mUi->widthEdit->text(), &value)) custom->setHorizontalValue(float(value));
        if (readNumber(mUi->heightEdit->text(), &value)) custom->setVerticalValue(float(value));
        // The width's list speaks for both sides, because the document has one unit.
        custom->setDimensionUnits(unitCodeForIndex(mUi->widthComboBox->currentIndex()));
        showPresetName(KMFCropPresets::kCustom);
        mCropCategory = category;
        mCropIndex = index;
    }
    // Set even when the service has no custom entry. While it is set, cropToolPreset passes over
    // the service's current preset in favour of what this pane remembers.
    mCustomSizeActive = true;
}

// Fills the custom entry from values handed in rather than from the fields. dimUnit is a list
// position and is turned into a code here. Unlike updateCustomCropPreset it leaves the button's
// text and mCustomSizeActive alone.
void GXPaneDocumentSize::onUpdateInternalCropPreset(const QString& name, double width, double height,
                                                    int dimUnit) {
    if (!mCropPresets) return;
    QString category;
    int index = 0;
    KMFCropToolData* custom = mCropPresets->customPresetData(&category, &index);
    if (!custom) return;
    custom->setName(name);
    custom->setCropMode(kKMFCropModeFixedSize);
    custom->setHorizontalValue(float(width));
    custom->setVerticalValue(float(height));
    custom->setDimensionUnits(unitCodeForIndex(dimUnit));
    mCropCategory = category;
    mCropIndex = index;
}

// --- Crop presets ---

void GXPaneDocumentSize::customPresetsChangedSlot() {
    mPresetMenu->clear();
    // clear removes the actions but not the submenus, which are children of the menu and would
    // pile up with each rebuild. They are deleted later and not at once because the rebuild can be
    // started from an action inside one of them, by way of the custom sizes dialog.
    for (QMenu* sub : mPresetMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        sub->deleteLater();
    if (!mCropToolCtrlr || !mCropPresets) return;
    QMap<QString, QStringList> names;
    mCropPresets->presetMap(true, &names);
    // Each action stores its category and its position there as two strings, which
    // onPresetComboBoxTriggered takes apart again. The position must be the one in the service's
    // list, not the one in the menu.
    auto addEntry = [this](QMenu* menu, const QString& category, int index, const QString& name) {
        QAction* action = menu->addAction(KMFCropPresets::GetPresetName(name));
        action->setData(QStringList{category, QString::number(index)});
        connect(action, &QAction::triggered, this, [this, action] { onPresetComboBoxTriggered(action); });
    };
    const QStringList freeform = names.value(KMFCropPresets::kFreeform);
    // Freeform is a single entry at the top and gets no submenu; with any other count it does not
    // appear, because the loop below skips it too.
    if (freeform.size() == 1) addEntry(mPresetMenu, KMFCropPresets::kFreeform, 0, freeform.front());
    // QMap walks its keys in sorted order, so the submenus are ordered by stored category name and
    // not by the text shown. Empty categories get no submenu, and the custom one follows after a
    // separator.
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.key() == KMFCropPresets::kCustom || it.key() == KMFCropPresets::kFreeform || it->isEmpty())
            continue;
        QMenu* sub = mPresetMenu->addMenu(KMFCropPresets::GetPresetName(it.key()));
        for (int i = 0; i < it->size(); ++i)
            addEntry(sub, it.key(), i, it->at(i));
    }
    const QStringList custom = names.value(KMFCropPresets::kCustom);
    if (!custom.isEmpty()) {
        mPresetMenu->addSeparator();
        QMenu* sub = mPresetMenu->addMenu(KMFCropPresets::GetPresetName(KMFCropPresets::kCustom));
        // The last entry is the custom entry, which mirrors the size typed.
        for (int i = 0; i + 1 < custom.size(); ++i) {
            // A skipped name still uses up its index, so the entries after it keep the positions
            // the service knows them by.
            if (custom[i] == KMFCropPresets::kCustom || custom[i] == KMFCropPresets::kFreeform) continue;
            addEntry(sub, KMFCropPresets::kCustom, i, custom[i]);
        }
    }
}

void GXPaneDocumentSize::onPresetComboBoxTriggered(QAction* action) {
    if (!mCropToolCtrlr || !mCropPresets || !action) return;
    const QStringList data = action->data().toStringList();
    if (data.size() != 2) return;
    bool ok = false;
    const int index = data[1].toInt(&ok, 10);
    if (!ok) return;
    // The manage entry sits in the menu like a preset but stands for no size, so it has to be
    // caught before setCropPreset.
    if (mCropPresets->isManageCustomSizesEntry(data[0], index)) {
        runCustomSizesDialog();
        return;
    }
    setCropPreset(data[0], index, true, false);
}

// Copies the user's own sizes into four parallel lists, lets the dialog edit them, and on
// acceptance replaces the service's custom presets with the result.
void GXPaneDocumentSize::runCustomSizesDialog() {
    QList<KMFCropToolData> presets;
    mCropPresets->presetsInCategory(KMFCropPresets::kCustom, &presets);
    QStringList names, units;
    QList<double> widths, heights;
    // The loop stops before the last entry, which mirrors the typed size and is not one of the
    // user's own; the manage entry is left out by name.
    for (int i = 0; i + 1 < presets.size(); ++i) {
        const KMFCropToolData& p = presets[i];
        if (p.name() == KMFCropPresets::kManageCustomSizes || p.name() == KMFCropPresets::kCustom) continue;
        names.append(p.name());
        widths.append(p.horizontalValue());
        heights.append(p.verticalValue());
        units.append(KMFCropPresets::GetDimensionUnitName(p.dimensionUnits()));
    }
    TessolCustomSizesDialog dialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setUnitsList(KMFCropPresets::GetDimensionUnitNames());
    dialog.populatePresetList(names, widths, heights, units);
    // Offers the size now in the fields as the starting point for a new preset.
    dialog.setDefaultWidthHeightUnits(
        mUi->widthEdit->value(), mUi->heightEdit->value(),
        KMFCropPresets::GetDimensionUnitName(unitCodeForIndex(mUi->widthComboBox->currentIndex())));
    // Cancelling leaves the service's presets untouched.
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.getcustomSizesValues(&names, &widths, &heights, &units);
    QList<KMFCropToolData> list;
    // The loop ends with the shortest of the four lists, so a missing width, height or unit cannot
    // be read past the end.
    for (int i = 0; i < names.size() && i < widths.size() && i < heights.size() && i < units.size(); ++i) {
        KMFCropToolData data(names[i], kKMFCropModeFixedSize, float(widths[i]), float(heights[i]),
                             kKMFCropUnitPixels);
        // The dialog returns unit names and not codes, so the pixels given to the constructor only
        // hold the place until the name is set here.
        data.setDimensionUnits(units[i]);
        list.append(data);
    }
    mCropPresets->setCustomPresets(list);
    // Makes the listening panes, this one included, rebuild their menus.
    emit GXEmitter::instance()->customPresetsChanged();
}

void GXPaneDocumentSize::setCropPreset(const QString& category, int index, bool forCropTool, bool forResize) {
    if (!mCropPresets) return;
    KMFCropToolData* data = mCropPresets->presetData(category, index);
    if (!data) return;
    // Recorded provisionally; the branch below replaces both when a resize is asked for with a
    // preset that has no size.
    mCropCategory = category;
    mCropIndex = index;
    if (forResize && (category == KMFCropPresets::kFreeform || category == KMFCropPresets::kRatio)) {
        // A preset without a size cannot resize: keep the current one, or
        // give the custom entry this preset's shape.
        QString current;
        // When the service has a current preset, the pane returns to it and sends nothing.
        int currentIndex = 0;
        if (mCropPresets->currentPreset(&current, &currentIndex)) {
            mCropCategory = current;
            mCropIndex = currentIndex;
            return;
        }
        QString customCategory;
        int customIndex = 0;
        if (KMFCropToolData* custom = mCropPresets->customPresetData(&customCategory, &customIndex)) {
            custom->setName(KMFCropPresets::kCustom);
            custom->setCropMode(data->cropMode());
            custom->setHorizontalValue(data->horizontalValue());
            custom->setVerticalValue(data->verticalValue());
            custom->setDimensionUnits(data->dimensionUnits());
            // From here on the custom entry stands in for the chosen preset, so its address is
            // sent and its name is shown. Without a custom entry the chosen preset goes on
            // unchanged.
            data = custom;
            mCropCategory = customCategory;
            mCropIndex = customIndex;
        }
    }
    setCropPreset(data, forCropTool, forResize);
}

// The real number tells the receiver the purpose: 1.0 for the crop tool, 0.0 for a resize.
// forCropTool wins when both are set; with neither, only the button's text changes.
void GXPaneDocumentSize::setCropPreset(KMFCropToolData* cropData, bool forCropTool, bool forResize) {
    if (!cropData) return;
    // The receiver may change the service's lists; the name is taken first.
    const QString name = cropData->name();
    // The message carries the preset's address as an integer, so the object must still exist when
    // the receiver turns it back into a pointer.
    const auto pointer = static_cast<int64_t>(reinterpret_cast<intptr_t>(cropData));
    if (forCropTool)
        publish(DM_DOCUMENT_SIZE_POPUP_CHANGED, pointer, 1.0);
    else if (forResize)
        publish(DM_DOCUMENT_SIZE_POPUP_CHANGED, pointer, 0.0);
    showPresetName(name);
}

// Takes up a preset and shows its name without sending a message. An unknown category or index
// changes nothing.
void GXPaneDocumentSize::setCropPresetByName(const QString& category, int index) {
    KMFCropToolData* data = mCropPresets ? mCropPresets->presetData(category, index) : nullptr;
    if (!data) return;
    mCropCategory = category;
    mCropIndex = index;
    showPresetName(data->name());
}

// Answers in three ways: the service's current preset, the custom entry filled from the fields, or
// null with category and index set to the preset this pane remembers. A returned pointer belongs
// to the service.
KMFCropToolData* GXPaneDocumentSize::cropToolPreset(QString* category, int* index, bool preferCurrent) {
    if (preferCurrent && !mCustomSizeActive && mCropPresets) {
        QString c;
        int i = 0;
        KMFCropToolData* current = mCropPresets->currentPreset(&c, &i);
        if (current && !current->name().isEmpty()) {
            if (category) *category = c;
            if (index) *index = i;
            return current;
        }
    }
    // Set before the checks below, so a caller that gets null still learns which preset is meant.
    if (category) *category = mCropCategory;
    if (index) *index = mCropIndex;
    const bool unsized = mCropCategory == KMFCropPresets::kNone ||
                         (mCropCategory == KMFCropPresets::kFreeform && mCropIndex == 0);
    if (!unsized || !mCropPresets) return nullptr;
    KMFCropToolData* custom = mCropPresets->customPresetData(category, index);
    if (!custom) return nullptr;
    // A name given earlier, for instance by onUpdateInternalCropPreset, is kept.
    if (custom->name().isEmpty()) custom->setName(KMFCropPresets::kCustom);
    custom->setCropMode(kKMFCropModeFixedSize);
    custom->setHorizontalValue(float(mUi->widthEdit->value()));
    custom->setVerticalValue(float(mUi->heightEdit->value()));
    custom->setDimensionUnits(unitCodeForIndex(mUi->widthComboBox->currentIndex()));
    return custom;
}

void GXPaneDocumentSize::applyCropPresetToSize(const QString& category, int index, int unitCode,
                                               bool withResolution) {
    // The resolution goes out before the preset, because a size in inches means nothing in pixels
    // without it: 8 inches are 2400 pixels at 300 ppi but 800 at 100 ppi.
    if (withResolution) {
        publish(DM_DOC_RES_UNITS_POPUP_CHANGED, mUi->resolutionComboBox->currentIndex());
        // The field's own value stands in for text that does not read.
        double resolution = mUi->resolutionEdit->value();
        readNumber(mUi->resolutionEdit->text(), &resolution);
        publish(DM_RES_TEXT_CHANGED, 0, resolution);
    }
    setCropPreset(category, index, false, true);
    // A code of -1 means that the document's unit should stay as it is.
    if (unitCode != -1) {
        int unitIndex = 0;
        // The message expects a list position, so the code is translated back. Pixels and unknown
        // codes both end as 0.
        switch (unitCode) {
        case kKMFCropUnitInches:
            unitIndex = 1;
            break;
        case kKMFCropUnitCentimeters:
            unitIndex = 2;
            break;
        case kKMFCropUnitMillimeters:
            unitIndex = 3;
            break;
        case kKMFCropUnitPercent:
            unitIndex = 4;
            break;
        default:
            break;
        }
        publish(DM_DOC_UNITS_POPUP_CHANGED, unitIndex);
    }
}

void GXPaneDocumentSize::onToolBarCropChanged() {
    // Changes to the tool's options count only while the tool is active, so an idle crop tool
    // cannot overwrite the document's fields.
    if (!mCropToolCtrlr || !mController || !mController->isCropToolActive()) return;
    const double cropResolution = mCropToolCtrlr->resolution();
    const int resolutionIndex = indexOfResolutionUnit(mCropToolCtrlr->resolutionUnits());
    const int sizeIndex = indexOfUnitCode(mCropToolCtrlr->dimensionUnits());
    const double widthPixels = mCropToolCtrlr->cropWidth();
    const double heightPixels = mCropToolCtrlr->cropHeight();
    QString category;
    int index = 0;
    mCropToolCtrlr->currentPreset(&category, &index);
    if (mCropPresets && mCropPresets->presetData(category, index)) {
        // Ratio and Freeform presets hold no fixed size, so both are shown as the one Freeform
        // entry.
        if (category == KMFCropPresets::kRatio || category == KMFCropPresets::kFreeform) {
            category = KMFCropPresets::kFreeform;
            index = 0;
        }
        if (KMFCropToolData* shown = mCropPresets->presetData(category, index)) {
            mCropCategory = category;
            mCropIndex = index;
            showPresetName(shown->name());
        }
    }
    // Percent is of the model's target size; without a model, of the crop.
    GXModel* model = mController->resizeModel();
    const double widthReference = model ? model->targetWidth(kMXUnitPixels) : widthPixels;
    const double heightReference = model ? model->targetHeight(kMXUnitPixels) : heightPixels;
    // The list position also serves as the model's unit number, so the two orders must agree. A
    // crop 2400 pixels wide at 300 ppi shows as 8 when the unit is inches.
    const double width =
        float(MXModel::convertUnits(widthPixels, kMXUnitPixels, sizeIndex, cropResolution, widthReference));
    const double height =
        float(MXModel::convertUnits(heightPixels, kMXUnitPixels, sizeIndex, cropResolution, heightReference));
    // The crop's resolution counts as per inch in the conversions above, so for the per-centimetre
    // unit only the number shown is divided: 300 appears as about 118.11.
    mUi->resolutionEdit->setValueAndBlockSignals(resolutionIndex == 1 ? cropResolution / 2.54
                                                                      : cropResolution);
    mUi->resolutionComboBox->setCurrentIndexAndBlockSignals(resolutionIndex);
    // Signals are blocked because these numbers come from the crop tool; left on, they would go
    // out as if the user had typed them.
    mUi->widthEdit->setValueAndBlockSignals(width);
    mUi->heightEdit->setValueAndBlockSignals(height);
    mUi->widthComboBox->setCurrentIndexAndBlockSignals(sizeIndex);
    mUi->heightComboBox->setCurrentIndexAndBlockSignals(sizeIndex);
    if (mPixelDimensionsPane) {
        // Back from the units to the nearest pixel: the round trip through
        // a float in inches lands a hair under a whole number (427 pixels
        // at 300 ppi came back as 426.99998), which cutting off made a
        // pixel less.
        mPixelDimensionsPane->setPixelWidth(int(std::lround(
            MXModel::convertUnits(width, sizeIndex, kMXUnitPixels, cropResolution, widthReference))));
        mPixelDimensionsPane->setPixelHeight(int(std::lround(
            MXModel::convertUnits(height, sizeIndex, kMXUnitPixels, cropResolution, heightReference))));
    }
}

// Takes up Freeform as the pane's preset when the service offers it, then sends the reset. The
// message goes out even when there is no preset service.
void GXPaneDocumentSize::onResetClicked() {
    if (mCropPresets) {
        if (KMFCropToolData* freeform = mCropPresets->presetData(KMFCropPresets::kFreeform, 0)) {
            mCropCategory = KMFCropPresets::kFreeform;
            mCropIndex = 0;
            showPresetName(freeform->name());
        }
    }
    publish(DM_RESET_BUTTON_PRESSED, 0, 1.0);
}

#include "moc_gxpanedocumentsize.cpp"
