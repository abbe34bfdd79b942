/*
 * Keeps the print area form and the controller's VXPrintAreaSettings in step, in both directions.
 * applyToController() reads the widgets, fits the size to the printable area, stores the result
 * and refreshes mPreset; updateFromController() loads the widgets from the controller and applies
 * nothing. Slots that change a setting apply first and then emit stylePresetChanged, whose handler
 * reads back, applies again and refreshes the style state. A style travels the other way:
 * onStyleChanged() turns its JSON into mPreset, sends that to the controller and reloads the form.
 * Many widget updates block signals, because otherwise they would re-enter these slots.
 */
#include "vxprintpaneprintarea.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolToolButtonGroup.h"
#include "vxprintcontroller.h"
#include "vxprintstyles.h"

namespace {

constexpr const char* kPrintAreaPaneSource = "source/common/vxprintpaneprintarea.qt";

// qFuzzyCompare() is relative and does not work against zero, so both sides are shifted by one. An
// exact (-1, -1) still equals (-1, -1), since two zeros compare equal.
bool fuzzyEqual(const QSizeF& a, const QSizeF& b) {
    return qFuzzyCompare(a.width() + 1.0, b.width() + 1.0) &&
           qFuzzyCompare(a.height() + 1.0, b.height() + 1.0);
}

// QPageSize has no centimetre unit, hence the detour through millimetres: 20.32 x 25.4 cm goes in
// as 203.2 x 254 mm and comes back as 8 x 10 inches. With FuzzyMatch, a size close to a standard
// page size is taken as that page size.
QSizeF centimetresToInches(const QSizeF& cm) {
    return QPageSize(cm * 10.0, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch)
        .size(QPageSize::Inch);
}

// The input is in inches whichever unit is shown. Six significant digits without trailing zeros
// give "8 x 10" for inches and "20.32 x 25.4" for the same size in centimetres.
QString sizeLabel(const QSizeF& inches, bool centimetres) {
    const double f = centimetres ? 2.54 : 1.0;
    return QStringLiteral("%1 x %2").arg(QString::number(inches.width() * f, 'g', 6),
                                         QString::number(inches.height() * f, 'g', 6));
}

TessolLabel* formLabel(const QString& name, const QString& text, QWidget* parent, int minWidth,
                       int minHeight) {
    auto* l = new TessolLabel(parent);
    l->setObjectName(name);
    l->setText(text);
    l->setMinimumSize(minWidth, minHeight);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QFormLayout* formLayout(QWidget* widget, const QString& name) {
    auto* f = new QFormLayout(widget);
    f->setObjectName(name);
    f->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    f->setHorizontalSpacing(2);
    f->setVerticalSpacing(2);
    f->setContentsMargins(0, 0, 0, 0);
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return f;
}

QFrame* line(const QString& name, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    return f;
}

} // namespace

// A null controller is accepted: the form and styles are still set up, and the methods that
// exchange settings then do nothing. The form has to be built before setupStyles(), which binds
// its buttons, and before the connections, which use its widgets.
VXPrintPanePrintArea::VXPrintPanePrintArea(VXPrintController* controller, QWidget* parent)
    : TessolPaneControlsWidget(parent), mController(controller),
      mPrinter(controller ? controller->printer() : nullptr) {
    mStylesMgr.setParentWidget(this);
    buildForm();
    setupStyles();
    // The mode is checked before setCustomExpanded(), which reads it to choose the section, and
    // both run before the connections below, so that setting the initial state does not reach
    // their slots.
    mSingleModeButton->setChecked(true);
    setCustomExpanded(false);

    // buttonClicked comes from clicks and not from setChecked(), so updateFromController() can
    // check a mode button without selecting a style through onModeButtonClicked().
    connect(mModeButtonGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonClicked), this,
            &VXPrintPanePrintArea::onModeButtonClicked);
    connect(mCustomAdvanced, &QAbstractButton::toggled, this,
            &VXPrintPanePrintArea::onCustomAdvWidgetExpanded);
    connect(mSizeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VXPrintPanePrintArea::onSizeChanged);
    // textChanged also fires for setText() from code, unlike textEdited. Code that fills these
    // fields without wanting the slot to run has to block their signals, as setFieldValue() does.
    connect(mWidthLineEdit, &QLineEdit::textChanged, this, &VXPrintPanePrintArea::onWidthOrHeightTextChanged);
    connect(mHeightLineEdit, &QLineEdit::textChanged, this,
            &VXPrintPanePrintArea::onWidthOrHeightTextChanged);
    connect(mSwapButton, &QAbstractButton::clicked, this,
            &VXPrintPanePrintArea::onSwapWidthAndHeightButtonClicked);
    connect(mUnitsComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VXPrintPanePrintArea::onSizeUnitsChanged);
    for (TessolCheckBox* box : {mRotateToFitCheckBox, mPhotoPerPageCheckBox, mFilenameCheckBox})
        connect(box, &QAbstractButton::clicked, this, &VXPrintPanePrintArea::onCheckBoxChanged);
    connect(mFittingComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VXPrintPanePrintArea::onFittingChanged);
    // updateFromController() sets the slider with its signals blocked, so loading the column count
    // does not come back through here.
    connect(mColumnsSlider, &TessolHSliderEditWidgetBase::valueChanged, this, [this](int) {
        applyToController();
        emit stylePresetChanged();
    });
    if (mController) {
        // A new page size changes the printable area, so the size in the fields is fitted again
        // and the result stored.
        connect(mController, &VXPrintController::pageSizeChanged, this, [this] {
            applyToController();
            emit stylePresetChanged();
        });
        connect(mController, &VXPrintController::printerChanged, this, [this](const QString&) {
            if (mFitButton->isChecked()) mFitButton->setChecked(false);
            // Loads the new state only; unlike the page size handler above, this one does not
            // apply the form to the controller.
            updateFromController();
        });
    }
}

// QObject would drop these connections too, but only in its own destructor, when mPreset and
// mStylesMgr are already gone; the connected lambdas reach both.
VXPrintPanePrintArea::~VXPrintPanePrintArea() {
    // The controller outlives the pane: its connections go first.
    if (mController) disconnect(mController, nullptr, this, nullptr);
}

// Builds the form from top to bottom: the style buttons, the expander row, then the mode, single
// and contact sections that updateSectionVisibility() shows or hides. The object names double as
// keys for widget(), so renaming one changes what that lookup finds.
void VXPrintPanePrintArea::buildForm() {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("VXPrintPanePrintArea"));
    resize(242, 388);
    setTitle(tr("Print Area"));
    setWindowTitle(tr("Print Area"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(6, 6, 6, 6);

    mStyleGroup = new TessolToolButtonGroup(this);
    mStyleGroup->setObjectName(QStringLiteral("styleGroupWidget"));
    mStyleGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(mStyleGroup);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 0, 0, 0);
    // Texts are not translated: the styles manager binds each button to the
    // factory style of the same name.
    auto makeButton = [&](const char* name, const char* text, const QString& tip, int row, int column) {
        auto* b = new TessolToolButtonItem(mStyleGroup);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(text));
        b->setToolTip(tip);
        b->setCheckable(false);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(50, 40);
        grid->addWidget(b, row, column);
        return b;
    };
    mFitButton = makeButton("fitButton", "Fit", QStringLiteral("Fit"), 0, 0);
    mFillButton = makeButton("fillButton", "Fill", QStringLiteral("Fill"), 0, 1);
    mEightByTenButton = makeButton("eightByTenButton", "8 x 10", QStringLiteral("8 x 10"), 0, 2);
    mContactButton = makeButton("contactButton", "Contact", tr("Contact Sheet"), 0, 3);
    mContactButton->setMinimumSize(40, 40);
    mFiveBySevenButton = makeButton("fiveBySevenButton", "5 x 7", QStringLiteral("5 x 7"), 1, 0);
    mFiveBySevenButton->setIconSize(QSize(30, 30));
    mFourByFiveButton = makeButton("fourByFiveButton", "4 x 5", QStringLiteral("4 x 5"), 1, 1);
    mCustomButton = makeButton("customButton", "Custom", QStringLiteral("Custom"), 1, 2);
    mMoreButton = makeButton("moreButton", "More", tr("More Styles..."), 1, 3);
    // A click opens the menu at once; the chosen action arrives through triggerMenu in
    // onStyleMenuTriggered().
    mMoreButton->setPopupMode(QToolButton::InstantPopup);
    mMoreButton->setMouseTracking(true);
    layout->addWidget(mStyleGroup);

    // The expander of the detailed controls: the arrow and its name.
    auto* advanced = new QWidget(this);
    advanced->setObjectName(QStringLiteral("customAdvancedWidget"));
    auto* ha = new QHBoxLayout(advanced);
    ha->setContentsMargins(0, 0, 0, 0);
    ha->setSpacing(2);
    mCustomAdvanced = new TessolDisclosureButton(advanced);
    mCustomAdvanced->setObjectName(QStringLiteral("customAdvancedButton"));
    mCustomAdvanced->setCheckable(true);
    auto* advancedLabel = new TessolLabel(advanced);
    advancedLabel->setText(tr("Custom"));
    ha->addWidget(mCustomAdvanced);
    ha->addWidget(advancedLabel);
    ha->addStretch(1);
    layout->addWidget(advanced);

    mCustomButtonsWidget = new QWidget(this);
    mCustomButtonsWidget->setObjectName(QStringLiteral("customButtonsWidget"));
    QFormLayout* f1 = formLayout(mCustomButtonsWidget, QStringLiteral("formLayout"));
    auto* modeButtons = new QWidget(mCustomButtonsWidget);
    modeButtons->setObjectName(QStringLiteral("printAreaModeButtons"));
    auto* h1 = new QHBoxLayout(modeButtons);
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    h1->setContentsMargins(0, 0, 0, 0);
    mSingleModeButton = new TessolToolButton(modeButtons);
    mSingleModeButton->setObjectName(QStringLiteral("singleModeButton"));
    mSingleModeButton->setText(tr("Single"));
    mSingleModeButton->setCheckable(true);
    mContactModeButton = new TessolToolButton(modeButtons);
    mContactModeButton->setObjectName(QStringLiteral("contactModeButton"));
    mContactModeButton->setText(tr("Contact"));
    mContactModeButton->setCheckable(true);
    mContactModeButton->setMinimumHeight(22);
    h1->addWidget(mSingleModeButton);
    h1->addWidget(mContactModeButton);
    h1->addStretch(1);
    mModeButtonGroup = new QButtonGroup(this);
    mModeButtonGroup->setObjectName(QStringLiteral("printAreaModeButtonGroup"));
    // Checking one mode unchecks the other, which is why the rest of the code asks only
    // mSingleModeButton to learn the mode.
    mModeButtonGroup->setExclusive(true);
    mModeButtonGroup->addButton(mSingleModeButton);
    mModeButtonGroup->addButton(mContactModeButton);
    auto* modeLabel = formLabel(QStringLiteral("modeLabel"), tr("Mode:"), mCustomButtonsWidget, 60, 0);
    f1->addRow(modeLabel, modeButtons);
    layout->addWidget(mCustomButtonsWidget);

    mCustomSingleWidget = new QWidget(this);
    mCustomSingleWidget->setObjectName(QStringLiteral("customSingleWidget"));
    QFormLayout* f3 = formLayout(mCustomSingleWidget, QStringLiteral("formLayout_3"));
    mSizeComboBox = new TessolComboBox(mCustomSingleWidget);
    mSizeComboBox->setObjectName(QStringLiteral("sizeComboBox"));
    mSizeComboBox->setComboStyle(0);
    f3->addRow(formLabel(QStringLiteral("sizeLabel"), tr("Size"), mCustomSingleWidget, 60, 22),
               mSizeComboBox);
    auto* wh = new QWidget(mCustomSingleWidget);
    wh->setObjectName(QStringLiteral("widthAndHeightWidget"));
    wh->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* h2 = new QHBoxLayout(wh);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setSpacing(2);
    h2->setContentsMargins(0, 0, 0, 0);
    mWidthLineEdit = new TessolDoubleLineEdit(wh);
    mWidthLineEdit->setObjectName(QStringLiteral("widthLineEdit"));
    mHeightLineEdit = new TessolDoubleLineEdit(wh);
    mHeightLineEdit->setObjectName(QStringLiteral("heightLineEdit"));
    for (TessolDoubleLineEdit* e : {mWidthLineEdit, mHeightLineEdit}) {
        e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        e->setMinimumWidth(32);
        e->setDecimals(4);
    }
    mSwapButton = new TessolToolButton(wh);
    mSwapButton->setObjectName(QStringLiteral("swapWidthAndHeightButton"));
    mSwapButton->setText(QStringLiteral("\u21c4"));
    mSwapButton->setToolTip(tr("Swap Width and Height"));
    mUnitsComboBox = new TessolComboBox(wh);
    mUnitsComboBox->setObjectName(QStringLiteral("unitsComboBox"));
    mUnitsComboBox->setComboStyle(0);
    mUnitsComboBox->setMinimumWidth(32);
    h2->addWidget(mWidthLineEdit);
    h2->addWidget(mSwapButton);
    auto* heightLabel = new TessolLabel(wh);
    heightLabel->setObjectName(QStringLiteral("heightLabel"));
    heightLabel->setText(tr("Height"));
    h2->addWidget(heightLabel);
    h2->addWidget(mHeightLineEdit);
    h2->addWidget(mUnitsComboBox);
    f3->addRow(formLabel(QStringLiteral("widthLabel"), tr("Width"), mCustomSingleWidget, 60, 22), wh);
    mRotateToFitCheckBox = new TessolCheckBox(tr("Rotate to Fit"), mCustomSingleWidget);
    mRotateToFitCheckBox->setObjectName(QStringLiteral("rotateToFitCheckBox"));
    f3->addRow(QString(), mRotateToFitCheckBox);
    mPhotoPerPageCheckBox = new TessolCheckBox(tr("One Photo per Page"), mCustomSingleWidget);
    mPhotoPerPageCheckBox->setObjectName(QStringLiteral("photoPerPageCheckbox"));
    f3->addRow(QString(), mPhotoPerPageCheckBox);
    f3->addRow(line(QStringLiteral("line"), mCustomSingleWidget));
    mFittingComboBox = new TessolComboBox(mCustomSingleWidget);
    mFittingComboBox->setObjectName(QStringLiteral("fittingComboBox"));
    mFittingComboBox->setComboStyle(0);
    f3->addRow(formLabel(QStringLiteral("fittingLabel"), tr("Fitting"), mCustomSingleWidget, 60, 22),
               mFittingComboBox);
    layout->addWidget(mCustomSingleWidget);

    mCustomContactWidget = new QWidget(this);
    mCustomContactWidget->setObjectName(QStringLiteral("customContactWidget"));
    QFormLayout* f2 = formLayout(mCustomContactWidget, QStringLiteral("formLayout_2"));
    mColumnsSlider = new TessolHSliderEditWidget(mCustomContactWidget);
    mColumnsSlider->setObjectName(QStringLiteral("columnsSlider"));
    mColumnsSlider->setLabelText(tr("Columns"));
    mColumnsSlider->setRange(2, 12);
    // A starting value only; updateFromController() replaces it with the controller's column
    // count.
    mColumnsSlider->setValueAndBlockSignals(5);
    f2->addRow(mColumnsSlider);
    f2->addRow(line(QStringLiteral("line2"), mCustomContactWidget));
    // The empty widget fills the field column, so the label stands on a row of its own above the
    // caption check boxes.
    f2->addRow(formLabel(QStringLiteral("captionLabel"), tr("Captions:"), mCustomContactWidget, 60, 0),
               new QWidget(mCustomContactWidget));
    mFilenameCheckBox = new TessolCheckBox(tr("Filename"), mCustomContactWidget);
    mFilenameCheckBox->setObjectName(QStringLiteral("filenameCheckBox"));
    mFilenameCheckBox->setMinimumHeight(22);
    f2->addRow(QString(), mFilenameCheckBox);
    layout->addWidget(mCustomContactWidget);

    const auto& table = VXPrintAreaSizeTable();
    // The loop needs the size types to be consecutive from 8x10 up to Custom, each with a table
    // entry. The type is kept as item data, and later lookups go through findData(), so row order
    // and label text carry no meaning. Labels start in inches and are rewritten by
    // updateSizeLabels().
    for (int32_t type = kVXPrintAreaSize8x10; type < kVXPrintAreaSizeCustom; ++type)
        mSizeComboBox->addItem(sizeLabel(table.value(type), false), type);
    mSizeComboBox->addItem(tr("Custom"), int(kVXPrintAreaSizeCustom));
    mUnitsComboBox->addItem(tr("in"), int(kVXPrintAreaUnitInch));
    mUnitsComboBox->addItem(tr("cm"), int(kVXPrintAreaUnitCentimeter));
    mFittingComboBox->addItem(tr("Fit"), int(kVXPrintAreaFit));
    mFittingComboBox->addItem(tr("Fill"), int(kVXPrintAreaFill));
}

// Connects the pane to the styles manager. The shipped styles are installed before the manager is
// initialized, and the buttons are bound before their IDs are read.
void VXPrintPanePrintArea::setupStyles() {
    VXPrintInstallShippedStyles();
    const VXStyleMgrSetupInfo setup(QString::fromLatin1(kVXPrintAreaStyleCategory),
                                    QStringLiteral("Print Area"),
                                    QString::fromLatin1(kVXPrintAreaStylePluginID));
    // A cancelled setup is not logged. An error does not end the method either: the buttons are
    // still bound and connected.
    if (VXResult err = mStylesMgr.initialize(this, setup))
        if (err != kVXErrCancelled) VXLogEvent(err, kPrintAreaPaneSource, __LINE__);
    mStylesMgr.bindToolButtonGroup(mStyleGroup);
    connect(mMoreButton, &TessolToolButtonItem::triggerMenu, this,
            &VXPrintPanePrintArea::onStyleMenuTriggered);
    for (TessolToolButtonItem* b : {mFitButton, mFillButton, mEightByTenButton, mContactButton,
                                    mFiveBySevenButton, mFourByFiveButton, mCustomButton}) {
        connect(b, &TessolToolButtonItem::valueChanged, this, &VXPrintPanePrintArea::onStyleChanged);
        // A button left without a style ID stays out of the map, so neither setStyleState() nor
        // showEvent() will find it there.
        if (!b->uuid().isEmpty()) mStyleButtons.insert(b->uuid(), b);
    }
    // Common last step of the slots that change a setting. The direct connection makes it finish
    // inside the emit, so onStyleChanged() can rely on its result in the next statement. The state
    // is refreshed last, after applyToController() has brought mPreset up to date.
    connect(
        this, &VXPrintPanePrintArea::stylePresetChanged, this,
        [this] {
            // Without a style ID there is no selected style whose state could change.
            if (mPreset.styleID.isEmpty()) return;
            updateFromController();
            applyToController();
            mStylesMgr.refreshStyleState();
        },
        Qt::DirectConnection);
}

// Searches all descendants by object name and returns null when none matches.
QWidget* VXPrintPanePrintArea::widget(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

// Compares the button text, which is the untranslated style name such as "8 x 10". Returns null
// when no button has it.
TessolToolButtonItem* VXPrintPanePrintArea::styleButton(const QString& text) const {
    for (TessolToolButtonItem* b : mStyleGroup->findChildren<TessolToolButtonItem*>())
        if (b->text() == text) return b;
    return nullptr;
}

// ---- delegate --------------------------------------------------------------------------------

VXResult VXPrintPanePrintArea::currentSettingsData(QByteArray* data) {
    if (!data) return kVXErrNullObject;
    // The controller may have changed since mPreset was last filled, so the preset is refreshed
    // before it is written out.
    updatePresetFromController();
    *data = mPreset.createJson(false);
    return kVXNoErr;
}

// Data that cannot be parsed counts as no match. The comparison uses mPreset as it stands and does
// not ask the controller first, unlike currentSettingsData().
bool VXPrintPanePrintArea::matchesSettings(const QByteArray& data) {
    VXPrintAreaPreset other;
    if (other.setJson(data) != kVXNoErr) return false;
    return mPreset.isEqualTo(other);
}

void VXPrintPanePrintArea::setStyleState(const QString& id, const QString& name, bool modified) {
    (void)name;
    // Styles that have no button in the pane, such as one picked from the menu, are not in the map
    // and are skipped.
    if (TessolToolButtonItem* b = mStyleButtons.value(id)) {
        b->setModified(modified);
        b->update();
    }
}

QString VXPrintPanePrintArea::defaultStyleID() {
    return QString::fromLatin1(kVXPrintAreaDefaultStyleID);
}

// ---- operations --------------------------------------------------------------------------------

void VXPrintPanePrintArea::showEvent(QShowEvent* event) {
    // The first show loads the form, the preset and the remembered expander state. Later shows
    // keep what the pane already holds.
    if (mFirstShow) {
        mFirstShow = false;
        updateFromController();
        updatePresetFromController();
        if (SXSettings* s = SXSettings::sharedInstance()) setCustomExpanded(s->printAreaCustomExpanded());
    }
    // Runs on every show: the button of the current style is clicked again, or Fit when no style
    // is set. A current style without a button leaves things as they are.
    if (mPreset.styleID.isEmpty())
        mFitButton->click();
    else if (TessolToolButtonItem* b = mStyleButtons.value(mPreset.styleID))
        b->click();
    TessolPaneControlsWidget::showEvent(event);
}

void VXPrintPanePrintArea::setCustomExpanded(bool expanded) {
    // Without the blocker, toggled would reach onCustomAdvWidgetExpanded() and write the value
    // just read from SXSettings back to it.
    const QSignalBlocker blocker(mCustomAdvanced);
    mCustomAdvanced->setChecked(expanded);
    mCustomExpanded = expanded;
    updateSectionVisibility(mSingleModeButton->isChecked());
}

// Collapsed, all three sections are hidden whatever the mode. Expanded in contact mode, the mode
// buttons and the contact section show and the single section stays hidden.
void VXPrintPanePrintArea::updateSectionVisibility(bool single) {
    mCustomButtonsWidget->setVisible(mCustomExpanded);
    mCustomSingleWidget->setVisible(mCustomExpanded && single);
    mCustomContactWidget->setVisible(mCustomExpanded && !single);
}

void VXPrintPanePrintArea::swapWidthAndHeight() {
    {
        // Both fields stay silent until the swap is complete. With 5 and 7, the first setText()
        // gives 7 and 7, and the text slot would apply that pair as a real size.
        const QSignalBlocker a(mWidthLineEdit), b(mHeightLineEdit);
        const QString w = mWidthLineEdit->text();
        mWidthLineEdit->setText(mHeightLineEdit->text());
        mHeightLineEdit->setText(w);
    }
    // Applies the swapped size but neither looks up the size type again nor emits
    // stylePresetChanged; the button's slot does both.
    applyToController();
}

void VXPrintPanePrintArea::refresh() {
    updateFromController();
}

// Makes the preset current and sends its settings to the controller. The widgets are not touched;
// refresh() loads them.
void VXPrintPanePrintArea::applyPreset(const VXPrintAreaPreset& preset) {
    mPreset = preset;
    VXPrintAreaSettings r = mPreset.toSettings();
    // A Fill size is turned unless the controller reports portrait, so 8 x 10 is sent as 10 x 8
    // for a landscape page. Only the copy in r is turned; mPreset keeps the size as stored.
    if (r.mFittingType == kVXPrintAreaFill && !(mController && mController->isPortrait()))
        r.mSize.transpose();
    if (mController) mController->setPrintAreaSettings(r);
}

// Full page size in the given unit, or (-1, -1) without a printer or controller. The divisor
// serves units that QPageSize does not have, such as centimetres.
QSizeF VXPrintPanePrintArea::pageSizeInUnit(int unit) const {
    if (!mPrinter || !mController) return QSizeF(-1, -1);
    double divisor = 1;
    const QPageSize::Unit u = VXPrintAreaUnitToPageSizeUnit(unit, &divisor);
    return mController->pageSize().size(u) / divisor;
}

// The part of the page inside the margins, in the printer's current orientation, or (-1, -1)
// without a printer.
QSizeF VXPrintPanePrintArea::printableSize(int unit) const {
    if (!mPrinter) return QSizeF(-1, -1);
    double divisor = 1;
    const QPageSize::Unit u = VXPrintAreaUnitToPageSizeUnit(unit, &divisor);
    // The cast relies on QPageLayout::Unit and QPageSize::Unit giving the same numbers to the same
    // units.
    return mPrinter->pageLayout().paintRect(QPageLayout::Unit(int(u))).size() / divisor;
}

// Accepts only a finite number above zero and leaves *value alone otherwise, so callers set a
// start value of their own.
bool VXPrintPanePrintArea::fieldValue(const TessolDoubleLineEdit* edit, double* value) {
    bool ok = false;
    // The C locale is tried first, then the default one: "2.5" passes here, while "2,5" fails here
    // and is read as 2.5 under a locale with a decimal comma.
    double v = edit->text().trimmed().toDouble(&ok);
    if (!ok) v = QLocale().toDouble(edit->text().trimmed(), &ok);
    if (!ok || !std::isfinite(v) || v <= 0) return false;
    *value = v;
    return true;
}

void VXPrintPanePrintArea::setFieldValue(TessolDoubleLineEdit* edit, double value, double maximum) {
    // Covers the whole method, since setText() would otherwise emit textChanged and lead through
    // onWidthOrHeightTextChanged() and applyToController() back to here.
    const QSignalBlocker blocker(edit);
    // Without a printer the caller's maximum is -1, and the field then keeps the range it has.
    if (maximum > 0) edit->setRange(0, maximum);
    edit->setValueAndBlockSignals(value);
    edit->setText(QString::number(value, 'g', 6));
}

// A field that cannot be read counts as 0, so the result may be empty. Only centimetres are
// converted; with another mCurrentUnit the numbers are returned as typed.
QSizeF VXPrintPanePrintArea::typedSizeInInches() const {
    double w = 0, h = 0;
    fieldValue(mWidthLineEdit, &w);
    fieldValue(mHeightLineEdit, &h);
    QSizeF s(w, h);
    if (mCurrentUnit == kVXPrintAreaUnitCentimeter) s = centimetresToInches(s);
    return s;
}

void VXPrintPanePrintArea::updateFromController() {
    if (!mController) return;
    const VXPrintAreaSettings s = mController->printAreaSettings();
    (s.mMode != kVXPrintAreaModeSingle ? mContactModeButton : mSingleModeButton)->setChecked(true);
    updateSectionVisibility(mSingleModeButton->isChecked());
    // Selects by item data without emitting a signal. A value with no item leaves the combo box
    // unchanged and returns false.
    auto select = [](TessolComboBox* combo, int data) {
        const int i = combo->findData(data);
        if (i >= 0) combo->setCurrentIndexAndBlockSignals(i);
        return i >= 0;
    };
    select(mSizeComboBox, s.mSizeType);
    // mCurrentUnit follows only when the combo box really took the unit, so the two stay equal.
    if (select(mUnitsComboBox, s.mSizeUnit)) mCurrentUnit = s.mSizeUnit;
    select(mFittingComboBox, s.mFittingType);
    const QSizeF P = printableSize(s.mSizeUnit);
    // The longer side limits both fields, because a size may be entered in either orientation:
    // with 8 x 10 printable, width and height may each go up to 10.
    const double M = std::max(P.width(), P.height());
    QSizeF shown = s.mSize;
    // An unset or non-positive size, or the choice to use the printable area, shows the printable
    // area itself.
    if (fuzzyEqual(shown, QSizeF(-1, -1)) || s.mUsePrintableArea || shown.width() <= 0 || shown.height() <= 0)
        shown = P;
    setFieldValue(mWidthLineEdit, shown.width(), M);
    setFieldValue(mHeightLineEdit, shown.height(), M);
    // The labels follow the unit combo box, so this comes after the unit has been selected.
    updateSizeLabels();
    {
        const QSignalBlocker a(mRotateToFitCheckBox), b(mPhotoPerPageCheckBox), c(mFilenameCheckBox);
        mRotateToFitCheckBox->setChecked(s.mRotateToFit);
        mPhotoPerPageCheckBox->setChecked(s.mPhotoPerPage);
        mFilenameCheckBox->setChecked(s.mCaptionFlags & kVXPrintCaptionFilename);
    }
    mColumnsSlider->setValueAndBlockSignals(s.mColumns);
}

void VXPrintPanePrintArea::applyToController() {
    if (!mController) return;
    // Starts from the controller's settings, so values without a widget here, such as
    // mUsePrintableArea, survive the round trip.
    VXPrintAreaSettings s = mController->printAreaSettings();
    s.mMode = mSingleModeButton->isChecked() ? kVXPrintAreaModeSingle : kVXPrintAreaModeContact;
    s.mSizeType = mSizeComboBox->currentData().toInt();
    s.mSizeUnit = mUnitsComboBox->currentData().toInt();
    // From here on the field text counts as being in the new unit. Whoever converts the fields
    // from the old unit has to do so before calling this method.
    mCurrentUnit = s.mSizeUnit;
    s.mRotateToFit = mRotateToFitCheckBox->isChecked();
    const QSizeF P = printableSize(s.mSizeUnit);
    const double M = std::max(P.width(), P.height());
    QSizeF S = P;
    if (!s.mUsePrintableArea) {
        double w = 0, h = 0;
        // Letters or an empty field: the typed size is not taken; the size
        // the controller has stays (never a zero size).
        if (fieldValue(mWidthLineEdit, &w) && fieldValue(mHeightLineEdit, &h)) {
            // The order matters, since a size that fits as typed must not be turned. With 8 x 10
            // printable, 5 x 7 stays; 10 x 8 fits only when turned and becomes 8 x 10; 12 x 9
            // covers the turned area and becomes 10 x 8; 9 x 12 covers the upright one and becomes
            // 8 x 10; 9 x 9 matches none of these, so each side is cut by itself to 8 x 9.
            if (w <= P.width() && h <= P.height())
                S = QSizeF(w, h);
            else if (h <= P.width() && w <= P.height())
                S = QSizeF(h, w);
            else if (w >= P.height() && h >= P.width())
                S = P.transposed();
            else if (w >= P.width() && h >= P.height())
                S = P;
            else
                S = QSizeF(w < P.width() ? w : P.width(), h < P.height() ? h : P.height());
        } else {
            S = s.mSize.isValid() && s.mSize.width() > 0 ? s.mSize : P;
        }
    }
    // The fields show the fitted size rather than the typed one, so 12 x 9 turns into 10 x 8 on an
    // 8 x 10 area.
    setFieldValue(mWidthLineEdit, S.width(), M);
    setFieldValue(mHeightLineEdit, S.height(), M);
    s.mSize = S;
    s.mPhotoPerPage = mPhotoPerPageCheckBox->isChecked();
    s.mFittingType = mFittingComboBox->currentData().toInt();
    s.mColumns = mColumnsSlider->value();
    // Only the filename bit changes; the other caption flags keep their values.
    if (mFilenameCheckBox->isChecked())
        s.mCaptionFlags |= kVXPrintCaptionFilename;
    else
        s.mCaptionFlags &= ~kVXPrintCaptionFilename;
    mController->setPrintAreaSettings(s);
    // Reads back from the controller instead of using s, so mPreset mirrors what the controller
    // now holds.
    updatePresetFromController();
}

void VXPrintPanePrintArea::updatePresetFromController() {
    if (!mController) return;
    // The name and the factory flag belong to the chosen style, not to the print settings, so they
    // are carried across the conversion.
    const QString name = mPreset.name;
    const bool factory = mPreset.isFactory;
    mPreset.fromSettings(mController->printAreaSettings());
    mPreset.name = name;
    mPreset.isFactory = factory;
}

// Picks the size type that matches the typed size, or Custom when there is none. Nothing changes
// while either field is unreadable.
void VXPrintPanePrintArea::updateSizeTypeFromFields() {
    double w = 0, h = 0;
    if (!fieldValue(mWidthLineEdit, &w) || !fieldValue(mHeightLineEdit, &h)) return;
    QSizeF S(w, h);
    // The table is in inches, so centimetres are converted before the comparison.
    if (mUnitsComboBox->currentData().toInt() == kVXPrintAreaUnitCentimeter) S = centimetresToInches(S);
    int32_t type = kVXPrintAreaSizeCustom;
    const auto& table = VXPrintAreaSizeTable();
    // Custom also serves as the "not found yet" mark that keeps both loops going. Entries in the
    // typed orientation win; only then does the second loop try the turned size, where 10 x 8 can
    // match 8 x 10.
    for (auto it = table.begin(); it != table.end() && type == kVXPrintAreaSizeCustom; ++it)
        if (it.key() != kVXPrintAreaSizeCustom && fuzzyEqual(it.value(), S)) type = it.key();
    for (auto it = table.begin(); it != table.end() && type == kVXPrintAreaSizeCustom; ++it)
        if (it.key() != kVXPrintAreaSizeCustom && fuzzyEqual(it.value(), S.transposed())) type = it.key();
    const int i = mSizeComboBox->findData(type);
    // A signal from here would run onSizeChanged(), which would replace the text the user is
    // typing with the table size.
    if (i >= 0) mSizeComboBox->setCurrentIndexAndBlockSignals(i);
}

// Writes a size into the fields in the unit of the combo box. The source is the table, in inches,
// or the fields themselves, read in mCurrentUnit. That difference does the conversion on a unit
// change: 4 x 5 read as inches becomes 101.6 x 127 mm and is written as 10.16 x 12.7 for
// centimetres.
void VXPrintPanePrintArea::updateSizeFields(bool fromSizeType) {
    QSizeF S;
    if (fromSizeType) {
        S = VXPrintAreaSizeTable().value(mSizeComboBox->currentData().toInt());
    } else {
        double w = 0, h = 0;
        if (!fieldValue(mWidthLineEdit, &w) || !fieldValue(mHeightLineEdit, &h)) return;
        S = QSizeF(w, h);
        if (mCurrentUnit == kVXPrintAreaUnitCentimeter) S = centimetresToInches(S);
    }
    // A size type without a positive table size leaves the typed numbers in place.
    if (S.isEmpty()) return;
    const QPageSize page(S, QPageSize::Inch, QString(), QPageSize::FuzzyMatch);
    QSizeF out = S;
    switch (mUnitsComboBox->currentData().toInt()) {
    case kVXPrintAreaUnitInch:
        out = page.size(QPageSize::Inch);
        break;
    case kVXPrintAreaUnitCentimeter:
        out = page.size(QPageSize::Millimeter) / 10.0;
        break;
    case kVXPrintAreaUnitMillimeter:
        out = page.size(QPageSize::Millimeter);
        break;
    case kVXPrintAreaUnitPoint:
        out = page.size(QPageSize::Point);
        break;
    default:
        break;
    }
    // These calls emit textChanged unless the caller has blocked the fields, as
    // onSizeUnitsChanged() does.
    mWidthLineEdit->setText(QString::number(out.width(), 'g', 6));
    mHeightLineEdit->setText(QString::number(out.height(), 'g', 6));
}

void VXPrintPanePrintArea::updateSizeLabels() {
    const int unit = mUnitsComboBox->currentData().toInt();
    // sizeLabel() writes only inches and centimetres, so for another unit the present labels stay.
    if (unit != kVXPrintAreaUnitInch && unit != kVXPrintAreaUnitCentimeter) return;
    const QSignalBlocker blocker(mSizeComboBox);
    const auto& table = VXPrintAreaSizeTable();
    for (int i = 0; i < mSizeComboBox->count(); ++i) {
        const int type = mSizeComboBox->itemData(i).toInt();
        // The Custom entry has a translated word for its label, not a size.
        if (type == kVXPrintAreaSizeCustom) continue;
        mSizeComboBox->setItemText(i, sizeLabel(table.value(type), unit == kVXPrintAreaUnitCentimeter));
    }
}

// ---- slots ------------------------------------------------------------------------------------

void VXPrintPanePrintArea::onSizeChanged(int) {
    // The table size goes into the fields first, because applyToController() takes the size from
    // them and not from the combo box.
    updateSizeFields(true);
    applyToController();
    emit stylePresetChanged();
}

void VXPrintPanePrintArea::onSizeUnitsChanged(int) {
    updateSizeLabels();
    {
        // The fields are read in the unit shown until now.
        const QSignalBlocker a(mWidthLineEdit), b(mHeightLineEdit);
        updateSizeFields(false);
    }
    // Has to follow the conversion, since it moves mCurrentUnit to the new unit. Applied first, 4
    // inches would be read as 4 cm and the number would not change.
    applyToController();
    emit stylePresetChanged();
}

void VXPrintPanePrintArea::onWidthOrHeightTextChanged(const QString&) {
    double w = 0, h = 0;
    // A field that is empty or half typed stops here, so the controller keeps its size until both
    // numbers can be read.
    if (!fieldValue(mWidthLineEdit, &w) || !fieldValue(mHeightLineEdit, &h)) return;
    // Before applying, because applyToController() takes the size type from the combo box.
    updateSizeTypeFromFields();
    applyToController();
    emit stylePresetChanged();
}

void VXPrintPanePrintArea::onSwapWidthAndHeightButtonClicked(bool) {
    {
        const QSignalBlocker a(mWidthLineEdit), b(mHeightLineEdit);
        const QString w = mWidthLineEdit->text();
        mWidthLineEdit->setText(mHeightLineEdit->text());
        mHeightLineEdit->setText(w);
    }
    // The blocked fields did not run their text slot, so its steps are carried out here, once, on
    // the finished pair.
    updateSizeTypeFromFields();
    applyToController();
    emit stylePresetChanged();
}

void VXPrintPanePrintArea::onFittingChanged(int) {
    // Applied before the emit: the handler starts by loading the controller's settings and would
    // otherwise put the old choice back into the widget.
    applyToController();
    emit stylePresetChanged();
}

void VXPrintPanePrintArea::onCheckBoxChanged(bool) {
    applyToController();
    emit stylePresetChanged();
}

void VXPrintPanePrintArea::onCustomAdvWidgetExpanded(bool expanded) {
    mCustomExpanded = expanded;
    updateSectionVisibility(mSingleModeButton->isChecked());
    // Tells the surrounding layout that the pane's size hint has changed with the sections.
    updateGeometry();
    // Remembered in SXSettings, from which showEvent() restores it the first time a pane is shown.
    if (SXSettings* s = SXSettings::sharedInstance()) s->setPrintAreaCustomExpanded(expanded);
}

void VXPrintPanePrintArea::onModeButtonClicked(QAbstractButton* button) {
    // Changing the mode picks a whole style, Fit or Contact, by clicking its button; the mode is
    // not applied on its own here.
    updateSectionVisibility(button == mSingleModeButton);
    if (button == mSingleModeButton)
        mFitButton->click();
    else if (button == mContactModeButton)
        mContactButton->click();
}

void VXPrintPanePrintArea::onAboutToShowStylesMenu() {
    if (mMoreButton->entryMenu()) mStylesMgr.addStyleMenuItems(mMoreButton->entryMenu());
}

void VXPrintPanePrintArea::onStyleMenuTriggered(QAction* action) {
    if (!action) return;
    // The action data is either a command or a style ID. Commands are tested first and anything
    // else is taken as an ID; one that names no style ends in onStyleChanged() without effect.
    const QString c = action->data().toString();
    if (mStylesMgr.isUpdateStyleCommand(c))
        mStylesMgr.updateStyle();
    else if (mStylesMgr.isSaveStyleCommand(c))
        mStylesMgr.saveNewStyle();
    else if (mStylesMgr.isDeleteStyleCommand(c))
        mStylesMgr.deleteStyle();
    else
        onStyleChanged(c);
}

// Makes a style current. An ID the manager does not know leaves the preset, the controller and the
// form as they were.
void VXPrintPanePrintArea::onStyleChanged(const QString& id) {
    VXNDPresetOwner style(mStylesMgr.getStyle(id));
    if (!style) return;
    VXPrintAreaPreset preset;
    preset.setJson(style.get()->data());
    // Set after the JSON is read, so that the ID, name and factory flag come from the style itself
    // and not from its data.
    preset.styleID = id;
    preset.name = style.get()->name();
    preset.isFactory = style.get()->isFactory();
    // Needed before stylePresetChanged is emitted, as the handler returns early when mPreset has
    // no style ID.
    mPreset = preset;
    VXPrintAreaSettings r = mPreset.toSettings();
    // The same turn as in applyPreset(): a Fill size is transposed unless the page is portrait.
    if (r.mFittingType == kVXPrintAreaFill && !(mController && mController->isPortrait()))
        r.mSize.transpose();
    // The controller must have the style before the emit below, because the handler loads the form
    // from it and then applies the form.
    if (mController) mController->setPrintAreaSettings(r);
    mStyleGroup->setSelectedID(id, false);
    emit stylePresetChanged();
    // Shows what the handler left in the controller, for instance a style size that was cut to the
    // printable area.
    updateFromController();
}

#include "moc_vxprintpaneprintarea.cpp"
