/*
 * Lets the user pick a photo's lens by maker and model from a lens database, and correct
 * distortion, colour fringing and fall-off by hand. A pick in either combo ends in
 * onLensModelChanged(), which writes the lens into the bundle and records one undo command; the
 * sliders are bound through the JSON table instead. syncLensCombos() goes the other way, from
 * bundle to combos, with signals blocked so that a refresh is not taken for a pick. When the
 * bundle names no lens maker, the photo's own lens data and its database match fill the combos.
 * refreshLensInfo() reads that data and decides whether the combos and the "Auto" button can be
 * used.
 */
#include "vxcorestackpanelenscorrection.h"

#include <QAction>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpacerItem>

#include <algorithm>
#include <string>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/VXTheme.h"
#include "vxcorestackpanestyleform.h"
#include "vxdeveloppaneform.h"

namespace {

// The free helpers, the form and the pane share this one translation context; texts moved to
// another context would lose their translations.
QString trLens(const char* text) {
    return QCoreApplication::translate("VXCoreStackPaneLensCorrection", text);
}

// "canon" -> "Canon"; the database spells some makers in lower case.
QString capitalized(const QString& text) {
    // Raises a letter at the start and after a blank or a hyphen and leaves the rest alone: "foo
    // bar-baz" becomes "Foo Bar-Baz", "ABC" stays, and "4abc" stays as well, since the digit uses
    // up the start.
    QString out = text;
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter()) c = c.toUpper();
        start = c.isSpace() || c == QLatin1Char('-');
    }
    return out;
}

// Takes its own copy to sort, in the order of the user's locale rather than by character code.
QStringList sortedNames(QStringList names) {
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return names;
}

QStringList fromStd(const std::vector<std::string>& list) {
    QStringList out;
    out.reserve(int(list.size()));
    for (const std::string& s : list)
        out.append(QString::fromStdString(s));
    return out;
}

// An exact comparison. The makers' combo stores lower-case data, so callers lower the maker's name
// first. The -1 for "not found" can go straight to setCurrentIndex(), where it means no selection.
int indexWithData(const QComboBox* combo, const QString& data) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == data) return i;
    return -1;
}

// Exact in case too; used for lens models, which are listed as the database spells them.
int indexWithText(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) return i;
    return -1;
}

// The photo's lens as the lists name it: EXIF's maker and model, the
// database's match naming the model as the lists do and filling in a maker
// that EXIF left out (or that the makers' list lacks).
void photoLensNames(const VXLumoraLensQuery& data, const QComboBox* makers, QString* maker, QString* model) {
    *maker = QString::fromStdString(data.lensMaker);
    *model = QString::fromStdString(data.lensModel);
    std::string matchedModel, matchedMaker;
    // Without a match the EXIF names stand as they were read, and the combos may then not contain
    // them.
    if (!VXLumoraGetLensMatch2(data, &matchedModel, nullptr, &matchedMaker)) return;
    // The match's model is taken whenever there is a match, its maker just when EXIF's is empty or
    // not in the combo. The makers' combo has to be filled before this test means anything.
    if (maker->isEmpty() || indexWithData(makers, maker->toLower()) < 0)
        *maker = QString::fromStdString(matchedMaker);
    *model = QString::fromStdString(matchedModel);
}

} // namespace

// Covers the manual sliders alone. The lens's maker and model have no row, because
// onLensModelChanged() writes them together as one change.
QByteArray VXCoreStackPaneLensCorrection::bindingTable() {
    return QByteArrayLiteral(R"([
 {"widget": "distortionSlider", "label": "distortionLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDistortionKey", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "purpleSlider", "label": "purpleLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDefringePurpleKey", "item_type": "sliderSteppedFloat", "range": "Automatic"},
 {"widget": "greenSlider", "label": "greenLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeDefringeGreenKey", "item_type": "sliderSteppedFloat", "range": "Automatic"},
 {"widget": "amountSlider", "label": "amountLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeVignetteKey", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"},
 {"widget": "midpointSlider", "label": "midpointLabel", "stack_item": "VXCoreFilterRAWDecodeStage2",
  "key": "RAWDecodeVignetteMidPointKey", "item_type": "sliderSteppedFloat", "range": "minus100ToPlus100"}
])");
}

// Joins maker and model without saying the maker twice: "Foo" with "Foo 50mm" gives "Foo 50mm",
// and "Foo" with "50mm" gives the same. The test is case-sensitive, so "Foo" with "foo 50mm" gives
// "Foo foo 50mm". The three-argument arg() fills the places in one pass, so a percent sign in a
// name is not taken for a place.
QString VXCoreStackPaneLensCorrection::lensInfoText(const QString& maker, const QString& model) {
    QString text;
    if (!maker.isEmpty() && model.startsWith(maker, Qt::CaseSensitive))
        text = model;
    else
        text = trLens("%1%2%3").arg(maker, maker.isEmpty() ? QString() : QStringLiteral(" "), model);
    // refreshLensInfo() compares the result with this same translated text to learn whether there
    // is any info, so the two places must keep the same wording.
    return text.trimmed().isEmpty() ? trLens("No Info") : text;
}

// Sorting puts equal names side by side, so comparing with the last one kept is enough to drop
// repeats: B, A, B gives A, B. fillMakers() uses it for makers as well.
QStringList VXCoreStackPaneLensCorrection::sortedModels(const QStringList& models) {
    QStringList out;
    for (const QString& model : sortedNames(models))
        if (out.isEmpty() || out.last() != model) out.append(model);
    return out;
}

void VXCoreStackPaneLensCorrection::Form::setupUi(VXCoreStackPane* pane) {
    using namespace vxdevelopform;
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("VXCoreStackPaneLensCorrection"));
    pane->resize(210, 500);
    formLayout = paneLayout(pane, 1);
    int row = 0;
    // One pointer serves the rows in turn: each rowWidget() call points it at the new row's
    // layout, so a row is filled before the next one is made.
    QHBoxLayout* h = nullptr;

    widget_4 = rowWidget(pane, "widget_4", &h, 2);
    h->setObjectName(QStringLiteral("horizontalLayout_5"));
    lensInfoLabel = new TessolLabel(widget_4);
    lensInfoLabel->setObjectName(QStringLiteral("lensInfoLabel"));
    h->addWidget(lensInfoLabel);
    lensInfoLineEdit = new TessolLabel(widget_4);
    lensInfoLineEdit->setObjectName(QStringLiteral("lensInfoLineEdit"));
    lensInfoLineEdit->setMinimumWidth(40);
    // With the Ignored policy a long lens name does not widen the pane; showLensInfo() shortens
    // the text to the width the label gets.
    lensInfoLineEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(lensInfoLineEdit, 100);
    span(formLayout, row++, widget_4);

    widget_3 = rowWidget(pane, "widget_3", &h, 2);
    h->setObjectName(QStringLiteral("horizontalLayout_4"));
    styleLabel = new TessolLabel(widget_3);
    styleLabel->setObjectName(QStringLiteral("styleLabel"));
    styleLabel->setMinimumHeight(22);
    h->addWidget(styleLabel);
    styleMenuPopup = new TessolPopupMenuButton(widget_3);
    styleMenuPopup->setObjectName(QStringLiteral("styleMenuPopup"));
    // The pane writes the button's text itself, in setStyleButtonText() and
    // onUpdateSelectedStyle(), to add the star of a modified style.
    styleMenuPopup->setShowsChosenText(false);
    styleMenuPopup->setMinimumWidth(100);
    styleMenuPopup->setPopupMode(QToolButton::InstantPopup);
    h->addWidget(styleMenuPopup);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    span(formLayout, row++, widget_3);

    line1 = vxpaneform::line(pane, "line1");
    span(formLayout, row++, line1);

    lensProfileWidget = rowWidget(pane, "lensProfileWidget", &h, 2);
    h->setObjectName(QStringLiteral("horizontalLayout"));
    lensProfileGroupLabel = groupLabel(lensProfileWidget, "lensProfileGroupLabel");
    h->addWidget(lensProfileGroupLabel);
    h->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    autoButton = new TessolButton(lensProfileWidget);
    autoButton->setObjectName(QStringLiteral("autoButton"));
    autoButton->setMinimumHeight(20);
    h->addWidget(autoButton);
    span(formLayout, row++, lensProfileWidget);

    // Builds the maker row and the lens row alike, so that their labels and combos line up. It
    // captures by reference and so moves on the shared row counter and layout pointer.
    auto comboRow = [&](const char* rowName, const char* layoutName, const char* labelName,
                        const char* comboName, TessolLabel** labelOut, TessolComboBox** comboOut) {
        QWidget* w = rowWidget(pane, rowName, &h, 2);
        h->setObjectName(QLatin1String(layoutName));
        auto* l = new TessolLabel(w);
        l->setObjectName(QLatin1String(labelName));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(34);
        h->addWidget(l);
        auto* c = new TessolComboBox(w);
        c->setObjectName(QLatin1String(comboName));
        c->setComboStyle(0);
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        c->setMinimumContentsLength(8);
        // The width hint comes from the eight characters set above, not from the longest entry, so
        // long lens names do not stretch the pane.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        h->addWidget(c, 100);
        *labelOut = l;
        *comboOut = c;
        span(formLayout, row++, w);
        return w;
    };
    widget = comboRow("widget", "horizontalLayout_2", "makeLabel", "makeComboBox", &makeLabel, &makeComboBox);
    widget_2 =
        comboRow("widget_2", "horizontalLayout_3", "lensLabel", "lensComboBox", &lensLabel, &lensComboBox);

    manualAdvWidget = new TessolAdvancedWidget(pane);
    manualAdvWidget->setObjectName(QStringLiteral("manualAdvWidget"));
    span(formLayout, row++, manualAdvWidget);

    // The manual controls sit in a widget of their own, so that one setVisible() call folds them
    // away together.
    manualWidget = new QWidget(pane);
    manualWidget->setObjectName(QStringLiteral("manualWidget"));
    auto* manual = new QFormLayout(manualWidget);
    manual->setObjectName(QStringLiteral("formLayout_3"));
    manual->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    manual->setHorizontalSpacing(2);
    manual->setVerticalSpacing(2);
    manual->setContentsMargins(0, 0, 0, 0);
    int m = 0;
    distortionSlider = slider<TessolSteppedHSliderEditWidget>(manualWidget, "distortionSlider");
    span(manual, m++, distortionSlider);
    line2 = vxpaneform::line(manualWidget, "line2");
    span(manual, m++, line2);
    colorFringeGroupLabel = groupLabel(manualWidget, "colorFringeGroupLabel");
    colorFringeGroupLabel->setMinimumHeight(22);
    span(manual, m++, colorFringeGroupLabel);
    purpleSlider = slider<TessolSteppedHSliderEditWidget>(manualWidget, "purpleSlider");
    // The two fringe sliders run from 0 to 100, while distortion, amount and midpoint get the
    // range from -100 to +100 in the binding table.
    purpleSlider->init0to100SteppedValues();
    span(manual, m++, purpleSlider);
    greenSlider = slider<TessolSteppedHSliderEditWidget>(manualWidget, "greenSlider");
    greenSlider->init0to100SteppedValues();
    span(manual, m++, greenSlider);
    line3 = vxpaneform::line(manualWidget, "line3");
    span(manual, m++, line3);
    fallOffGroupLabel = groupLabel(manualWidget, "fallOffGroupLabel");
    fallOffGroupLabel->setMinimumHeight(22);
    span(manual, m++, fallOffGroupLabel);
    amountSlider = slider<TessolSteppedHSliderEditWidget>(manualWidget, "amountSlider");
    span(manual, m++, amountSlider);
    midpointSlider = slider<TessolSteppedHSliderEditWidget>(manualWidget, "midpointSlider");
    span(manual, m++, midpointSlider);
    span(formLayout, row++, manualWidget);
    retranslateUi(pane);
}

// Also puts "Default" on the style button and a placeholder in the lens info, so the live texts
// have to be written after this has run.
void VXCoreStackPaneLensCorrection::Form::retranslateUi(VXCoreStackPane* pane) {
    using vxdevelopform::label;
    pane->setWindowTitle(trLens("Lens Correction"));
    styleLabel->setText(trLens("Style"));
    styleLabel->setToolTip(trLens("Select a saved lens style"));
    styleMenuPopup->setText(trLens("Default"));
    styleMenuPopup->setToolTip(trLens("Select a saved lens style"));
    lensProfileGroupLabel->setText(trLens("Lens Profile:"));
    autoButton->setText(trLens("Auto"));
    autoButton->setToolTip(trLens("Find the matching lens profile if available"));
    makeLabel->setText(trLens("Make"));
    makeLabel->setToolTip(trLens("Select the lens make"));
    makeComboBox->setToolTip(trLens("Select the lens make"));
    lensLabel->setText(trLens("Lens"));
    lensLabel->setToolTip(trLens("Select the lens profile"));
    lensComboBox->setToolTip(trLens("Select the lens profile"));
    manualAdvWidget->setText(trLens("Manual"));
    label(distortionSlider, trLens("Distortion"), "distortionLabel",
          trLens("Correct for barrel and pincushion distortion"));
    label(greenSlider, trLens("Green"), "greenLabel",
          trLens("Reduce green color fringing in the highlights"));
    label(amountSlider, trLens("Amount"), "amountLabel", trLens("Adjust the amount of vignette removal"));
    label(midpointSlider, trLens("Midpoint"), "midpointLabel",
          trLens("Controls the midpoint of the vignette removal"));
    label(purpleSlider, trLens("Purple"), "purpleLabel",
          trLens("Reduce purple color fringing in the highlights"));
    colorFringeGroupLabel->setText(trLens("Color Fringe:"));
    fallOffGroupLabel->setText(trLens("Fall-Off:"));
    lensInfoLabel->setText(trLens("Lens Info"));
    lensInfoLineEdit->setText(trLens("<lens info>"));
}

VXCoreStackPaneLensCorrection::VXCoreStackPaneLensCorrection(QWidget* parent)
    : VXCoreStackPane(parent), mForm(new Form()) {
    mForm->setupUi(this);
    mStyleMenu = new TessolMenu(this);
    mStyleMenu->setObjectName(QStringLiteral("lensStyleMenu"));
    mForm->lensInfoLineEdit->setStyleSheet(
        QStringLiteral("TessolLabel { padding-left: 2px; color: %1; } TessolLabel:disabled { color: %2; }")
            .arg(VXTheme::toString(VXThemeColors::text()), VXTheme::toString(VXThemeColors::dimText())));
    // Runs before the combos are connected below, so filling them cannot record a lens change.
    fillMakers();
    mForm->manualAdvWidget->setExpanded(true);
    connect(mForm->autoButton, &QPushButton::clicked, this, &VXCoreStackPaneLensCorrection::onResetClicked);
    connect(mForm->manualAdvWidget, &TessolAdvancedWidget::expandedChanged, this,
            &VXCoreStackPaneLensCorrection::onManualAdvWidgetExpanded);
    connect(mStyleMenu, &QMenu::aboutToShow, this, &VXCoreStackPaneLensCorrection::onAboutToShowStylesMenu);
    connect(mStyleMenu, &QMenu::aboutToHide, this, &VXCoreStackPaneLensCorrection::onAboutToHideStylesMenu);
    connect(mStyleMenu, &QMenu::triggered, this, &VXCoreStackPaneLensCorrection::onTriggeredStylesMenu);
    mForm->styleMenuPopup->setMenu(mStyleMenu);
    // The lens info is cut to the label's width, so the pane watches the label for resizes and
    // cuts it anew; see eventFilter().
    mForm->lensInfoLineEdit->installEventFilter(this);
    // A new maker makes the old model meaningless: the model list is refilled with nothing
    // selected, and the change is recorded with an empty model. fillLensModels() blocks the lens
    // combo's signals, so one pick gives one undo entry and not two.
    connect(mForm->makeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        const QString maker = mForm->makeComboBox->itemText(index);
        fillLensModels(maker);
        onLensModelChanged(maker, QString());
    });
    connect(mForm->lensComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        onLensModelChanged(mForm->makeComboBox->currentText(), mForm->lensComboBox->itemText(index));
    });
    // Each reported change checks the style button's text again, which is how the star for a
    // modified style appears.
    connect(this, &VXCoreStackPane::modelChanged, this, &VXCoreStackPane::onStyleUpdateButtonTextIfModified);
}

VXCoreStackPaneLensCorrection::~VXCoreStackPaneLensCorrection() {
    // The child widgets outlive this body, since the base class's destructor deletes them. These
    // connections are cut first, so that a signal sent during that teardown does not reach a slot
    // that uses the deleted form.
    disconnect(mForm->autoButton, nullptr, this, nullptr);
    disconnect(mForm->manualAdvWidget, nullptr, this, nullptr);
    disconnect(mStyleMenu, nullptr, this, nullptr);
    disconnect(this, &VXCoreStackPane::modelChanged, this, nullptr);
    delete mForm;
}

// Null without a bundle and for a bundle of another type; the callers check for it.
VXCoreStackBundleChildLensCorrection* VXCoreStackPaneLensCorrection::lensBundle() const {
    return dynamic_cast<VXCoreStackBundleChildLensCorrection*>(bundle());
}

void VXCoreStackPaneLensCorrection::fillMakers() {
    std::vector<std::string> list;
    // A failure is logged and leaves the list empty; the pane still opens, with no makers to
    // choose.
    if (VXResult err = VXLumoraCreateLensMakersList(&list)) VX_LOG_EVENT(err);
    QStringList makers;
    for (const QString& maker : fromStd(list))
        makers.append(capitalized(maker));
    // Names that differed in their first letter's case are equal after capitalizing, so the
    // repeats are dropped here.
    makers = sortedModels(makers);
    const QSignalBlocker blocker(mForm->makeComboBox);
    mForm->makeComboBox->clear();
    for (const QString& maker : makers)
        mForm->makeComboBox->addItem(maker, maker.toLower());
    // QComboBox selects the first item added to an empty combo by itself; this takes the selection
    // back, so that no maker shows that nobody chose.
    mForm->makeComboBox->setCurrentIndex(-1);
    mForm->lensComboBox->setCurrentIndex(-1);
    // Between 1 and 30 rows: no makers give 1, 12 give 12, 50 give 30. The lens list takes the
    // same figure, counted from the makers.
    const int visible = std::clamp(int(makers.size()), 1, 30);
    mForm->makeComboBox->setMaxVisibleItems(visible);
    mForm->lensComboBox->setMaxVisibleItems(visible);
}

void VXCoreStackPaneLensCorrection::fillLensModels(const QString& maker) {
    std::vector<std::string> list;
    // The database knows makers in its own case: look the maker up as the
    // combo's data (lower case) matches it.
    std::vector<std::string> makers;
    VXLumoraCreateLensMakersList(&makers);
    // Starts as the name given, so a maker the database does not list is still asked for as it
    // stands.
    std::string name = maker.toStdString();
    for (const std::string& m : makers)
        if (QString::fromStdString(m).compare(maker, Qt::CaseInsensitive) == 0) name = m;
    // An empty maker skips the query and so empties the combo below. "Not found" is an ordinary
    // answer here and is not logged.
    if (!maker.isEmpty())
        if (VXResult err = VXLumoraCreateLensModelsList(name, &list); err && err != kVXErrNotFound)
            VX_LOG_EVENT(err);
    const QSignalBlocker blocker(mForm->lensComboBox);
    mForm->lensComboBox->clear();
    for (const QString& model : sortedModels(fromStd(list)))
        mForm->lensComboBox->addItem(model, model);
    // Leaves no model selected; a caller that knows the model has to select it after this call,
    // not before.
    mForm->lensComboBox->setCurrentIndex(-1);
}

// False when the controller is not a PCStackCtrlr or has no lens data to give. Callers use the
// data just when this returns true.
bool VXCoreStackPaneLensCorrection::readLensData(VXLumoraLensQuery* lens) const {
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(stackCtrlr());
    return pc && pc->originalLensData(lens) == kVXNoErr;
}

QString VXCoreStackPaneLensCorrection::effectiveLensMaker() const {
    VXCoreStackBundleChildLensCorrection* lens = lensBundle();
    if (!lens) return QString();
    QString maker = lens->lensMaker();
    // Camera make stands in for a missing lens maker, but only once a model is set: with make
    // "Foo" and model "50mm" the maker is "Foo", without a model it stays empty. An empty result
    // tells the callers to turn to the photo's own data.
    if (maker.isEmpty() && !lens->cameraMake().isEmpty() && !lens->lensModel().isEmpty())
        maker = lens->cameraMake();
    return maker;
}

VXResult VXCoreStackPaneLensCorrection::setup(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::setup(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = parseBindingJson(bundle(), bindingTable()))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    populateStyleMenu(mStyleMenu);
    onStyleUpdateButtonTextIfModified();
    // The lens data comes from the stack controller, so without one there is nothing to read.
    if (stackCtrlr()) refreshLensInfo();
    // Checked a second time because refreshLensInfo() may just have written the photo's data into
    // the bundle.
    onStyleUpdateButtonTextIfModified();
    return kVXNoErr;
}

// The style menu is not filled here, as it is filled anew each time it opens.
VXResult VXCoreStackPaneLensCorrection::rebind(const VXCoreStackPaneBindInfo& info) {
    if (VXResult err = VXCoreStackPane::rebind(info)) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (info.bundle) {
        if (VXResult err = updateFromBundle()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        refreshLensInfo();
    }
    return kVXNoErr;
}

VXResult VXCoreStackPaneLensCorrection::updateFromBundle() {
    const VXResult result = VXCoreStackPane::updateFromBundle();
    // A bundle waiting switched off still takes its first change here.
    setEnabled(true);
    // The error is looked at after the pane has been enabled, so a failed refresh does not leave
    // it disabled.
    if (result) return result == kVXErrCancelled ? result : VX_LOG_EVENT(result);
    onStyleUpdateButtonTextIfModified();
    syncLensCombos();
    return kVXNoErr;
}

void VXCoreStackPaneLensCorrection::createInfoUndo(CFMutableDictionaryRef* outInfo) {
    // The settings are taken before the bundle is switched on, so that the undo information
    // describes the state before the change. The other order would record the bundle as already
    // on.
    VXCoreStackPane::createInfoUndo(outInfo);
    vxdevelopform::switchOn(this);
}

void VXCoreStackPaneLensCorrection::showEvent(QShowEvent* event) {
    VXCoreStackPane::showEvent(event);
    mForm->manualWidget->setVisible(mForm->manualAdvWidget->isExpanded());
    // The expansion is chosen for the user at the first show; later shows keep what the user set,
    // until a reset chooses again.
    if (mFirstShow) {
        mFirstShow = false;
        if (bundle()) updateManualExpansion();
    }
}

// Shows the bundle's lens in the combos without changing the bundle. A name the lists lack gives
// -1, and the combo then shows its placeholder.
void VXCoreStackPaneLensCorrection::syncLensCombos() {
    VXCoreStackBundleChildLensCorrection* lens = lensBundle();
    if (!lens) return;
    VXLumoraLensQuery data;
    const bool read = readLensData(&data);
    QString maker = effectiveLensMaker();
    QString model = lens->lensModel();
    // The photo's lens is used just when the bundle yields no maker, so a lens the user chose is
    // not overridden.
    if (read && maker.isEmpty()) photoLensNames(data, mForm->makeComboBox, &maker, &model);
    // Refilling drops the selected model and queries the database, so it is done when the maker
    // differs from the one shown. It has to come before the model is looked up below.
    if (maker != mForm->makeComboBox->currentText()) fillLensModels(maker);
    // With signals on, the two setCurrentIndex() calls would reach onLensModelChanged() and record
    // undo entries for a mere refresh.
    const QSignalBlocker makers(mForm->makeComboBox);
    const QSignalBlocker models(mForm->lensComboBox);
    mForm->makeComboBox->setCurrentIndex(indexWithData(mForm->makeComboBox, maker.toLower()));
    mForm->lensComboBox->setCurrentIndex(indexWithText(mForm->lensComboBox, model));
}

void VXCoreStackPaneLensCorrection::updateManualExpansion() {
    VXCoreStackBundleChildLensCorrection* lens = lensBundle();
    // Folded just when both combos name a lens and the bundle has no manual settings. It reads the
    // combos, so they have to be up to date before the call.
    const bool expand = (lens && lens->hasManualSettings()) || mForm->makeComboBox->currentIndex() < 0 ||
                        mForm->lensComboBox->currentIndex() < 0;
    mForm->manualAdvWidget->setExpanded(expand);
}

void VXCoreStackPaneLensCorrection::refreshLensInfo() {
    VXCoreStackBundleChildLensCorrection* lens = lensBundle();
    if (!lens) return;
    VXLumoraLensQuery data;
    const bool read = readLensData(&data);
    // Nothing marks a merged panorama in this build's documents; a merge
    // that does will keep its lens here.
    const bool mergedPanorama = false;
    // Hands the photo's own camera, lens and exposure data to the bundle. This is not a user's
    // change, so no undo command is made for it.
    if (read && !mergedPanorama)
        lens->saveAutoSettings(QString::fromStdString(data.cameraMaker),
                               QString::fromStdString(data.cameraModel),
                               QString::fromStdString(data.lensMaker), QString::fromStdString(data.lensModel),
                               data.data.focalLength, data.data.fNumber, data.data.cropFactor);
    QString text;
    if (read)
        text = lensInfoText(QString::fromStdString(data.lensMaker), QString::fromStdString(data.lensModel));
    const bool hasInfo = read && text != trLens("No Info");
    // A profile needs the focal length and the f-number; the crop factor
    // may come from the database's camera.
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(stackCtrlr());
    // Focal length 50 with f-number 2.8 passes if the raw data allows a profile; a focal length of
    // 0 does not, and the combos are then disabled.
    const bool usable =
        read && data.data.focalLength > 0 && data.data.fNumber > 0 && pc && pc->rawDataAllowsLensProfile();
    // "No Match" shows in a combo without a selection when the photo does name a lens. Without
    // lens info the placeholder is blank, since nothing was there to match.
    QString placeholder = trLens("No Match");
    if (!hasInfo) {
        text = trLens("No Info");
        placeholder.clear();
    }
    mLensInfo = text;
    showLensInfo();
    mForm->makeComboBox->setPlaceholderText(placeholder);
    mForm->lensComboBox->setPlaceholderText(placeholder);
    mForm->makeComboBox->setEnabled(usable);
    mForm->lensComboBox->setEnabled(usable);
    mForm->autoButton->setEnabled(hasInfo && usable && !mergedPanorama);
    // Preselects the photo's lens while the bundle has no maker. The maker is set first, then its
    // models are filled in, then the model is selected, because filling clears the selection.
    // Signals are blocked, so this is a display and not a recorded choice.
    if (effectiveLensMaker().isEmpty() && read) {
        QString maker, model;
        photoLensNames(data, mForm->makeComboBox, &maker, &model);
        maker = maker.toLower();
        const int found = indexWithData(mForm->makeComboBox, maker);
        mForm->makeComboBox->setCurrentIndexAndBlockSignals(found);
        if (found >= 0) fillLensModels(mForm->makeComboBox->itemText(found));
        mForm->lensComboBox->setCurrentIndexAndBlockSignals(indexWithText(mForm->lensComboBox, model));
    }
}

// Keeps the full text in mLensInfo and shows a shortened copy, so a wider label can show more
// again; the tooltip has it whole. A label 200 wide leaves 196 for the text, and one 15 wide is
// still given 20.
void VXCoreStackPaneLensCorrection::showLensInfo() {
    TessolLabel* label = mForm->lensInfoLineEdit;
    const int width = std::max(20, label->width() - 4);
    label->setText(label->fontMetrics().elidedText(mLensInfo, Qt::ElideRight, width));
    label->setToolTip(mLensInfo);
}

bool VXCoreStackPaneLensCorrection::eventFilter(QObject* watched, QEvent* event) {
    // While mLensInfo is empty nothing has been read yet, and the label keeps its first text. The
    // event goes on to the base class either way.
    if (watched == mForm->lensInfoLineEdit && event->type() == QEvent::Resize && !mLensInfo.isEmpty())
        showLensInfo();
    return VXCoreStackPane::eventFilter(watched, event);
}

// Takes the same two steps as the maker combo's own handler: the models first, then the change
// with no model.
void VXCoreStackPaneLensCorrection::onLensMakerChanged(const QString& maker) {
    fillLensModels(maker);
    onLensModelChanged(maker, QString());
}

void VXCoreStackPaneLensCorrection::onLensModelChanged(const QString& maker, const QString& model) {
    VXCoreStackBundleChildLensCorrection* lens = lensBundle();
    if (!lens) return;
    auto* cmd = newChangeCommand();
    // The state before the change has to be read here, ahead of switchOn() and setLensData(), or
    // undo would not bring back the old lens or a bundle that was off.
    cmd->loadOrigInfoFromBundle();
    vxdevelopform::switchOn(this);
    // The camera's names are passed back unchanged; the call takes camera and lens together.
    lens->setLensData(lens->cameraMake(), lens->cameraModel(), maker, model);
    cmd->setValueTextLensMakeModel(maker, model);
    cmd->loadInfoFromBundle();
    // The bundle already holds the new lens, and the command is told so before it is pushed.
    cmd->setApplied(true);
    // The stack takes the command over. Without a stack it is deleted here, and the lens change
    // stays in place but cannot be undone.
    if (undoStack())
        undoStack()->push(cmd);
    else
        delete cmd;
    notifyStackChanged(false);
    emit modelChanged(nullptr);
}

// Serves the "Auto" button as well. If the bundle names no maker after the base class's reset,
// syncLensCombos() shows the photo's own lens. The expansion is chosen after that, since it
// depends on what the combos show.
void VXCoreStackPaneLensCorrection::onResetClicked() {
    VXCoreStackPane::onResetClicked();
    syncLensCombos();
    updateManualExpansion();
    notifyStackChanged(false);
}

void VXCoreStackPaneLensCorrection::onManualAdvWidgetExpanded(bool expanded) {
    mForm->manualWidget->setVisible(expanded);
}

void VXCoreStackPaneLensCorrection::onAboutToShowStylesMenu() {
    // Filled at each opening, so the menu reflects the styles as they are at that moment.
    populateStyleMenu(mStyleMenu);
}

void VXCoreStackPaneLensCorrection::onAboutToHideStylesMenu() {
    onStyleMenuDismissed(QString());
}

void VXCoreStackPaneLensCorrection::onTriggeredStylesMenu(QAction* action) {
    if (!action) return;
    onStyleMenuTriggered(action);
    const QString id = action->data().toString();
    QString text;
    // For save, delete and update the action's text names the command and not a style. The style
    // to show is then the checked entry of a freshly filled menu, built after the command has run;
    // the menu is a local one, so the real menu stays untouched.
    if (id == QLatin1String(kVXStyleMenuSaveCommand) || id == QLatin1String(kVXStyleMenuDeleteCommand) ||
        id == QLatin1String(kVXStyleMenuUpdateCommand)) {
        TessolMenu probe;
        populateStyleMenu(&probe);
        for (QAction* entry : probe.actions())
            if (entry->isChecked()) text = entry->text();
    } else {
        text = action->text();
    }
    // No checked entry means no style is selected, and the pane is reset. Otherwise stars are
    // stripped from the text first, because setStyleButtonText() adds its own: "Foo*" becomes
    // "Foo" and gets a star again if the style is modified.
    if (text.isEmpty())
        onResetClicked();
    else
        setStyleButtonText(text.remove(QLatin1Char('*')));
}

void VXCoreStackPaneLensCorrection::onUpdateSelectedStyle(const QString& styleID, const QString& styleName,
                                                          bool modified) {
    VXCoreStackPane::onUpdateSelectedStyle(styleID, styleName, modified);
    // Without a name the button keeps its text. Otherwise a style "Foo" shows as "Foo", or as
    // "Foo*" once modified.
    if (styleName.isEmpty()) return;
    mStyleName = styleName;
    mForm->styleMenuPopup->setText(trLens("%1%2").arg(styleName, modified ? QStringLiteral("*") : QString()));
}

// Unlike onUpdateSelectedStyle(), which is told whether the style is modified, this asks
// styleModified() itself.
void VXCoreStackPaneLensCorrection::setStyleButtonText(const QString& name) {
    mStyleName = name;
    mForm->styleMenuPopup->setText(
        trLens("%1%2").arg(name, styleModified() ? QStringLiteral("*") : QString()));
}

#include "moc_vxcorestackpanelenscorrection.cpp"
