/*
 * Edits the resize settings of an export preset: one of seven rules, its values and units, the
 * resolution and a few switches. loadParams copies a preset into the widgets without signals, the
 * slots react to the user and emit paramsChanged, and saveParams reads the widgets back and marks
 * the preset changed only where a value differs. Rule and unit codes are the combo index plus one,
 * which ties the item order to the stored codes. The pane remembers the unit each length is in,
 * because a combo already shows the new unit when its slot runs.
 */
#include "sxexportresizepane.h"

#include <QAction>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportresizeparams.h"
#include "vx/moduleframework/KMFCropPresets.h"
#include "vx/widgets/TessolContainers.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolCustomSizesDialog.h"
#include "vx/widgets/TessolMenus.h"
#include "vx/widgets/TessolToolButton.h"

namespace {

// The unit codes that KMFCropToolData uses. They differ from the pane's codes 1 to 4, so sizes
// that pass between the two go through the mapping functions below.
constexpr int32_t kCropUnitPixels = 100;
constexpr int32_t kCropUnitInches = 200;
constexpr int32_t kCropUnitCentimeters = 300;
constexpr int32_t kCropUnitMillimeters = 350;
constexpr int32_t kCropUnitPercent = 400;

// Gives 0 for a unit the pane has no entry for, percent included. onSizePresetChanged deals with
// percent before it asks here.
int32_t paneUnitOfCropUnit(int32_t unit) {
    switch (unit) {
    case kCropUnitPixels:
        return SXExportMgr::kUnitPixels;
    case kCropUnitInches:
        return SXExportMgr::kUnitInches;
    case kCropUnitCentimeters:
        return SXExportMgr::kUnitCentimeters;
    case kCropUnitMillimeters:
        return SXExportMgr::kUnitMillimeters;
    default:
        return 0;
    }
}

// The reverse mapping, used to hand the pane's current unit to the custom sizes dialog. Gives -1
// when no unit is selected.
int32_t cropUnitOfPaneUnit(int32_t unit) {
    switch (unit) {
    case SXExportMgr::kUnitPixels:
        return kCropUnitPixels;
    case SXExportMgr::kUnitInches:
        return kCropUnitInches;
    case SXExportMgr::kUnitCentimeters:
        return kCropUnitCentimeters;
    case SXExportMgr::kUnitMillimeters:
        return kCropUnitMillimeters;
    default:
        return -1;
    }
}

double number(const QString& text) {
    return text.toDouble(); // 0 for text that is no number
}

// An unknown unit gives an empty text, so a resolution is not shown without a meaning. Six
// significant digits drop needless zeros: 300.0 is shown as 300.
QString resolutionText(double value, int32_t unit) {
    if (unit != SXExportMgr::kPixelsPerInch && unit != SXExportMgr::kPixelsPerCentimeter) return QString();
    return QString::number(value, 'g', 6);
}

// Writes a field without running its textChanged slot. The pane uses it wherever code, not the
// user, sets a value: otherwise loading a preset would emit paramsChanged, and with the lock on,
// width and height would keep recalculating each other.
void setTextSilently(QLineEdit* edit, const QString& text) {
    const QSignalBlocker block(edit);
    edit->setText(text);
}

// The order of the items is the order of the unit codes: unitCode adds one to the index and the
// loaders subtract one. A new unit belongs at the end, with the range checks of 1 to 4 widened to
// match.
TessolComboBox* unitBox(QWidget* parent, const char* name) {
    auto* box = new TessolComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems({SXExportResizePane::tr("pixels"), SXExportResizePane::tr("in"),
                   SXExportResizePane::tr("cm"), SXExportResizePane::tr("mm")});
    return box;
}

QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* edit = new TessolLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// Knows no Intermediate state. A line edit undoes typing that turns out Invalid, so the last digit
// cannot be deleted and a number above the maximum does not appear: with 1 to 400, 40 can become
// 400 but not 401. For the same reason the minimum should stay at 1; with 10, the first digit of
// 12 would already be refused. Text set by setText is not undone, so the pane itself can still
// blank a field.
QValidator::State DimensionIntValidator::validate(QString& text, int&) const {
    if (text.isEmpty() || text == QLatin1String("0")) return Invalid;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok && value >= mMinimum && value <= mMaximum ? Acceptable : Invalid;
}

// Builds the widgets first, then the validators, then the connections, and ends with onReset,
// which needs them all in place to show the default settings.
SXExportResizePane::SXExportResizePane(TessolPane* frame, SXExportDlg2* dialog)
    : SXExportPane(frame, dialog) {
    setObjectName(QStringLiteral("SXExportResizePane"));
    setWindowTitle(tr("Resize"));
    setHeaderName(tr("Resize"));
    resize(322, 158);
    setMinimumWidth(250);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 0, 10, 12);
    outer->setSpacing(4);

    auto* typeRow = new QHBoxLayout();
    auto* typeLabel = new TessolLabel(tr("Resize to"), this);
    typeLabel->setObjectName(QStringLiteral("mLabel"));
    mResizeType = new TessolComboBox(this);
    mResizeType->setObjectName(QStringLiteral("mResizeType"));
    // The order is that of the rule codes 1 to 7 and also that of the pages added to
    // mStackedWidget below. Moving an item here without its page and code would show or save the
    // wrong rule.
    mResizeType->addItems({tr("Dimensions"), tr("Long Edge"), tr("Short Edge"), tr("Width"), tr("Height"),
                           tr("Megapixels"), tr("Percentage")});
    mResizeType->setMinimumWidth(120);
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(mResizeType, 1);
    outer->addLayout(typeRow);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);

    mStackedWidget = new TessolStackedWidget(this);
    mStackedWidget->setObjectName(QStringLiteral("mStackedWidget"));
    mStackedWidget->setMaximumHeight(70);
    mStackedWidget->setAdjustsSizeToCurrentPage(true);
    // Appends a page, so the order of the calls decides its index. showPage relies on index = rule
    // code - 1.
    auto page = [this](const char* name) {
        auto* w = new QWidget(mStackedWidget);
        w->setObjectName(QString::fromLatin1(name));
        mStackedWidget->addWidget(w);
        return w;
    };
    // Dimensions
    QWidget* dims = page("dimensionsPage");
    auto* dimsLayout = new QGridLayout(dims);
    dimsLayout->setContentsMargins(0, 0, 0, 0);
    auto* sizesLabel = new TessolLabel(tr("Common Sizes"), dims);
    sizesLabel->setObjectName(QStringLiteral("mLabel_2"));
    mCommonSizes = new TessolPopupMenuButton(dims);
    mCommonSizes->setObjectName(QStringLiteral("mCommonSizes"));
    mCommonSizes->setMinimumWidth(80);
    // The pane sets the button text itself: the name of the chosen size, or nothing once the size
    // has been edited.
    mCommonSizes->setShowsChosenText(false);
    dimsLayout->addWidget(sizesLabel, 0, 0);
    dimsLayout->addWidget(mCommonSizes, 0, 1, 1, 4);
    auto* widthLabel = new TessolLabel(tr("Width"), dims);
    widthLabel->setObjectName(QStringLiteral("mLabel_3"));
    mWidthEdit = lineEdit(dims, "mWidthEdit");
    // Five characters hold at most 99999 in pixels. A longer text set by code is cut as well, so
    // 100.00 is shown as 100.0.
    mWidthEdit->setMaxLength(5);
    auto* heightLabel = new TessolLabel(tr("Height"), dims);
    heightLabel->setObjectName(QStringLiteral("mLabel_5"));
    mHeightEdit = lineEdit(dims, "mHeightEdit");
    mHeightEdit->setMaxLength(5);
    mDimensionUnits = unitBox(dims, "mDimensionUnits");
    mLockBtn = new TessolToolButton(dims);
    mLockBtn->setObjectName(QStringLiteral("mLockBtn"));
    mLockBtn->setCheckable(true);
    mLockBtn->setText(QStringLiteral("\u221e"));
    mLockBtn->setToolTip(tr("Lock the dimension proportions"));
    dimsLayout->addWidget(widthLabel, 1, 0);
    dimsLayout->addWidget(mWidthEdit, 1, 1);
    dimsLayout->addWidget(heightLabel, 1, 2);
    dimsLayout->addWidget(mHeightEdit, 1, 3);
    dimsLayout->addWidget(mDimensionUnits, 1, 4);
    dimsLayout->addWidget(mLockBtn, 1, 5);
    // Builds a page with a label, a field and, when units is not null, a unit box, and stores the
    // new widgets through the pointers. Megapixels and percentage pass null since they have no
    // unit.
    auto edgePage = [&](const char* pageName, const char* labelName, const QString& text, QLineEdit** edit,
                        const char* editName, TessolComboBox** units, const char* unitsName) {
        QWidget* w = page(pageName);
        auto* layout = new QHBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label = new TessolLabel(text, w);
        label->setObjectName(QString::fromLatin1(labelName));
        *edit = lineEdit(w, editName);
        layout->addWidget(label);
        layout->addWidget(*edit, 1);
        if (units) {
            *units = unitBox(w, unitsName);
            layout->addWidget(*units);
        }
        return label;
    };
    // Only this label is kept, because primePage sets its text again.
    mEdgeLabel = edgePage("longEdgePage", "mEdgeLabel", tr("Long Edge"), &mLongEdgeEdit, "mLongEdgeEdit",
                          &mLongEdgeUnits, "mLongEdgeUnits");
    edgePage("shortEdgePage", "mLabel_9", tr("Short Edge"), &mShortEdgeEdit, "mShortEdgeEdit",
             &mShortEdgeUnits, "mShortEdgeUnits");
    edgePage("widthPage", "mLabel_6", tr("Width"), &mWidthLineEdit, "mWidthLineEdit", &mWidthUnits,
             "mWidthUnits");
    edgePage("heightPage", "mLabel_7", tr("Height"), &mHeightLineEdit, "mHeightLineEdit", &mHeightUnits,
             "mHeightUnits");
    edgePage("megapixelsPage", "mLabel_8", tr("Megapixels"), &mMegapixelsEdit, "mMegapixelsEdit", nullptr,
             nullptr);
    edgePage("percentagePage", "mLabel_10", tr("Percentage"), &mPercentEdit, "mPercentEdit", nullptr,
             nullptr);
    outer->addWidget(mStackedWidget);

    auto* resolutionRow = new QWidget(this);
    resolutionRow->setObjectName(QStringLiteral("resolutionWidget"));
    auto* resLayout = new QHBoxLayout(resolutionRow);
    resLayout->setContentsMargins(0, 0, 0, 0);
    auto* resLabel = new TessolLabel(tr("Resolution"), resolutionRow);
    resLabel->setObjectName(QStringLiteral("mLabel_4"));
    mResolution = lineEdit(resolutionRow, "mResolution");
    mResolution->setMaxLength(4);
    mResUnits = new TessolComboBox(resolutionRow);
    mResUnits->setObjectName(QStringLiteral("mResUnits"));
    // Index 0 is per inch and index 1 per centimeter, matching the codes 1 and 2 that
    // resolutionUnitCode returns.
    mResUnits->addItems({tr("ppi"), tr("ppcm")});
    mCrop = new TessolComboBox(resolutionRow);
    mCrop->setObjectName(QStringLiteral("mCrop"));
    // Saved as index plus one: 1 for filling, 2 for fitting.
    mCrop->addItems({tr("Fill Dimensions"), tr("Fit in Dimensions")});
    mCrop->setMinimumWidth(80);
    resLayout->addWidget(resLabel);
    resLayout->addWidget(mResolution);
    resLayout->addWidget(mResUnits);
    resLayout->addWidget(mCrop, 1);
    outer->addWidget(resolutionRow);
    auto* checks = new QWidget(this);
    checks->setObjectName(QStringLiteral("widget_5"));
    auto* checksLayout = new QHBoxLayout(checks);
    checksLayout->setContentsMargins(0, 0, 0, 0);
    mDontEnlarge = new TessolCheckBox(tr("Don't Enlarge"), checks);
    mDontEnlarge->setObjectName(QStringLiteral("mDontEnlarge"));
    mRotateToMatch = new TessolCheckBox(tr("Rotate to Match Photo"), checks);
    mRotateToMatch->setObjectName(QStringLiteral("mRotateToMatch"));
    checksLayout->addWidget(mDontEnlarge);
    checksLayout->addWidget(mRotateToMatch);
    checksLayout->addStretch(1);
    outer->addWidget(checks);
    setTabFocusChildrenOnly(true);
    setOnOffVisible(true);

    // Unlike DimensionIntValidator, QIntValidator lets the field be emptied while typing.
    // resolutionPerInch and saveParams therefore both handle a resolution that is missing.
    mResolution->setValidator(new QIntValidator(1, 1000, mResolution));
    mPercentEdit->setValidator(new DimensionIntValidator(1, 400, mPercentEdit));
    mMegapixelsEdit->setValidator(new DimensionIntValidator(1, 150, mMegapixelsEdit));

    // Picks the int overload of the signal, since some Qt versions also offer one with a QString.
    auto combo = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(mResizeType, combo, this, &SXExportResizePane::onTypeChanged);
    connect(mWidthEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onDimensionWidthChanged);
    connect(mHeightEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onDimensionHeightChanged);
    connect(mDimensionUnits, combo, this, &SXExportResizePane::onDimensionUnitsChanged);
    connect(mLongEdgeEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onLongEdgeChanged);
    connect(mLongEdgeUnits, combo, this, &SXExportResizePane::onLongEdgeUnitsChanged);
    connect(mShortEdgeEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onShortEdgeChanged);
    connect(mShortEdgeUnits, combo, this, &SXExportResizePane::onShortEdgeUnitsChanged);
    connect(mWidthLineEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onWidthChanged);
    connect(mWidthUnits, combo, this, &SXExportResizePane::onWidthUnitsChanged);
    connect(mHeightLineEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onHeightChanged);
    connect(mHeightUnits, combo, this, &SXExportResizePane::onHeightUnitsChanged);
    connect(mMegapixelsEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onMegapixelsChanged);
    connect(mPercentEdit, &QLineEdit::textChanged, this, &SXExportResizePane::onPercentChanged);
    connect(mResolution, &QLineEdit::textChanged, this, &SXExportResizePane::onResolutionChanged);
    connect(mResUnits, combo, this, &SXExportResizePane::onResUnitsChanged);
    connect(mCrop, combo, this, &SXExportResizePane::onCropChanged);
    // clicked comes only from the user, not from setChecked, so loading a preset does not run
    // these slots.
    connect(mDontEnlarge, &QCheckBox::clicked, this, &SXExportResizePane::onDontEnlargeClicked);
    connect(mRotateToMatch, &QCheckBox::clicked, this, &SXExportResizePane::onRotateToMatchClicked);
    connect(mLockBtn, &QToolButton::clicked, this, &SXExportResizePane::onLockBtn);

    mSizeMenu = new QMenu(mCommonSizes);
    mCommonSizes->setMenu(mSizeMenu);
    buildSizeMenu();
    // Connected once to the top menu, which also reports actions chosen in its submenus.
    // buildSizeMenu refills this same menu, so the connection outlasts a rebuild.
    connect(mSizeMenu, &QMenu::triggered, this, &SXExportResizePane::onSizePresetChanged);
    connect(this, &TessolPaneControlsWidget::expandedChanged, this, &SXExportResizePane::onExpandedChanged);
    // Also sets the remembered units and ratios that the slots read, so it has to run before the
    // user can edit anything.
    onReset();
}

QWidget* SXExportResizePane::createHeader() {
    QWidget* header = SXExportPane::createHeader();
    connect(mResetButton, &QToolButton::clicked, this, &SXExportResizePane::onReset);
    return header;
}

// Pixels are rounded to whole numbers, other units get two decimals: 1920.4 becomes 1920 in
// pixels, and 8 becomes 8.00 in inches.
QString SXExportResizePane::lengthText(double value, int32_t unit) {
    if (unit == SXExportMgr::kUnitPixels) return QString::number(double(std::llround(value)), 'g', 6);
    return QString::number(value, 'f', 2);
}

// Gives 0 when nothing is selected; showPage and primePage treat that like the Dimensions rule.
int32_t SXExportResizePane::typeCode() const {
    const int index = mResizeType->currentIndex();
    return index >= 0 && index < 7 ? index + 1 : 0;
}

int32_t SXExportResizePane::unitCode(const TessolComboBox* box) {
    const int index = box->currentIndex();
    return index >= 0 && index < 4 ? index + 1 : 0;
}

int32_t SXExportResizePane::resolutionUnitCode() const {
    const int index = mResUnits->currentIndex();
    return index >= 0 && index < 2 ? index + 1 : 0;
}

// The resolution in the one unit that the length conversions take, whatever mResUnits shows: 118
// per centimeter is about 299.72 per inch.
double SXExportResizePane::resolutionPerInch() const {
    const double value = number(mResolution->text());
    // Written as a negated comparison so that NaN ends here too, along with empty, zero and
    // negative input.
    if (!(value > 0)) return 0;
    return SXExportMgr::convertResolution(resolutionUnitCode(), value, SXExportMgr::kPixelsPerInch);
}

// Pixels take whole numbers from 1 to 100000, the other units 0.1 to 100 with two decimals. Has to
// be called when the unit of a field changes, or whole pixels and decimal lengths would be judged
// by the wrong rule. The validator belongs to the field and is freed with it. A unit outside 1 to
// 4 leaves the current validator in place.
void SXExportResizePane::setLengthValidator(QLineEdit* edit, int32_t unit) {
    if (unit == SXExportMgr::kUnitPixels) {
        edit->setValidator(new DimensionIntValidator(1, 100000, edit));
    } else if (unit >= SXExportMgr::kUnitInches && unit <= SXExportMgr::kUnitMillimeters) {
        auto* validator = new QDoubleValidator(0.1, 100, 2, edit);
        // Without this the validator would also take exponents such as 1e2.
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
    }
}

// Shows a size on the Dimensions page and makes it the current one, ratios included, without any
// signal. It does not set mDimensionUnit; the caller has to keep that in step with the unit passed
// here.
void SXExportResizePane::showDimensions(int32_t unit, double width, double height) {
    if (unit >= 1 && unit <= 4) mDimensionUnits->setCurrentIndexAndBlockSignals(unit - 1);
    // A size counts only with both sides. When one is 0 both fields go blank, but mWidth and
    // mHeight still keep the values, which is how a Width preset of 1200 by 0 reaches the Width
    // page.
    if (width != 0 && height != 0) {
        setTextSilently(mWidthEdit, lengthText(width, unit));
        setTextSilently(mHeightEdit, lengthText(height, unit));
    } else {
        setTextSilently(mWidthEdit, QString());
        setTextSilently(mHeightEdit, QString());
    }
    mWidth = width;
    mHeight = height;
    // 1920 by 1080 gives 1.778 and 0.5625. A size of 0 by 0 gives NaN, which the width and height
    // slots test for before they use a ratio.
    mWidthRatio = width / height;
    mHeightRatio = height / width;
}

// A code outside the range from Long Edge to Percentage falls back to the Dimensions page.
// Cropping and rotating apply to a width and height pair, so their controls are hidden for the
// other rules.
void SXExportResizePane::showPage(int32_t type) {
    const bool dimensions =
        type < SXExportResizeParams::kRuleLongEdge || type > SXExportResizeParams::kRulePercentage;
    mCrop->setVisible(dimensions);
    mDontEnlarge->setVisible(true);
    mRotateToMatch->setVisible(dimensions);
    mStackedWidget->setCurrentIndex(dimensions ? 0 : type - 1);
}

// Prepares the fields of a rule's page after it was chosen or loaded. What is already entered is
// kept; the photo's size fills in only where there is no usable value. Everything is written
// silently, and the caller decides whether to report a change.
void SXExportResizePane::primePage(int32_t type) {
    const double longRef = std::max(mReferenceWidth, mReferenceHeight);
    const double shortRef = std::min(mReferenceWidth, mReferenceHeight);
    switch (type) {
    case SXExportResizeParams::kRuleLongEdge:
        mEdgeLabel->setText(tr("Long Edge"));
        if (mLongEdgeUnit >= 1 && mLongEdgeUnit <= 4)
            mLongEdgeUnits->setCurrentIndexAndBlockSignals(mLongEdgeUnit - 1);
        setLengthValidator(mLongEdgeEdit, mLongEdgeUnit);
        // Blank, unreadable and zero all read as 0 here, so an edge the user has already entered
        // survives switching between rules.
        if (number(mLongEdgeEdit->text()) == 0)
            setTextSilently(mLongEdgeEdit, lengthText(longRef, mLongEdgeUnit));
        break;
    case SXExportResizeParams::kRuleShortEdge:
        if (mShortEdgeUnit >= 1 && mShortEdgeUnit <= 4)
            mShortEdgeUnits->setCurrentIndexAndBlockSignals(mShortEdgeUnit - 1);
        setLengthValidator(mShortEdgeEdit, mShortEdgeUnit);
        if (number(mShortEdgeEdit->text()) == 0)
            setTextSilently(mShortEdgeEdit, lengthText(shortRef, mShortEdgeUnit));
        break;
    case SXExportResizeParams::kRuleWidth:
        // The Width page has its own field but shares mWidth and mDimensionUnit with the
        // Dimensions page, so the value has to be copied each time the page opens. The Height page
        // does the same with mHeight.
        setTextSilently(mWidthLineEdit, lengthText(mWidth, mDimensionUnit));
        if (mDimensionUnit >= 1 && mDimensionUnit <= 4)
            mWidthUnits->setCurrentIndexAndBlockSignals(mDimensionUnit - 1);
        setLengthValidator(mWidthLineEdit, mDimensionUnit);
        break;
    case SXExportResizeParams::kRuleHeight:
        setTextSilently(mHeightLineEdit, lengthText(mHeight, mDimensionUnit));
        if (mDimensionUnit >= 1 && mDimensionUnit <= 4)
            mHeightUnits->setCurrentIndexAndBlockSignals(mDimensionUnit - 1);
        setLengthValidator(mHeightLineEdit, mDimensionUnit);
        break;
    case SXExportResizeParams::kRuleMegapixels:
        // A photo of 6000 by 4000 suggests 24.
        if (mMegapixelsEdit->text().isEmpty() || mMegapixelsEdit->text() == QLatin1String("0"))
            setTextSilently(mMegapixelsEdit, QString::number(std::llround(double(mReferenceWidth) *
                                                                          double(mReferenceHeight) / 1e6)));
        break;
    case SXExportResizeParams::kRulePercentage:
        break;
    default:
        if (mDimensionUnit >= 1 && mDimensionUnit <= 4)
            mDimensionUnits->setCurrentIndexAndBlockSignals(mDimensionUnit - 1);
        setLengthValidator(mWidthEdit, mDimensionUnit);
        setLengthValidator(mHeightEdit, mDimensionUnit);
        // One side is 0 after loading a Width or Height preset. That makes no pair to show, so the
        // photo's size is used.
        if (mWidth != 0 && mHeight != 0)
            showDimensions(mDimensionUnit, mWidth, mHeight);
        else
            showDimensions(mDimensionUnit, mReferenceWidth, mReferenceHeight);
        break;
    }
}

// The controls need both the pane's own flag and the on/off box. The box itself follows only
// mPaneEnabled; if it depended on its own state, it could not be switched on again.
void SXExportResizePane::applyEnabled() {
    const bool on = mPaneEnabled && isOnOffChecked();
    setOnOffEnabled(mPaneEnabled);
    setEnabled(on);
    mResetButton->setEnabled(on);
}

// Only remembers the size. The fields pick it up at the next loadParams, onReset or change of
// rule, so it has to be set before a load that should show it.
void SXExportResizePane::setReferenceSize(float width, float height) {
    mReferenceWidth = width;
    mReferenceHeight = height;
}

// ---------------------------------------------------------------- presets

void SXExportResizePane::loadParams(SXExportParams2* params) {
    // Only values are copied out of the preset and no pointer is kept, so it may be destroyed
    // after the call, as onReset does with its temporary one.
    SXExportResizeParams* r = params->resizeParams();
    setOnOffCheckedAndBlockSignals(r->mEnabled);
    {
        // Silences the pane itself for this block, so enabling it while loading reports no change.
        const QSignalBlocker block(this);
        mPaneEnabled = r->mEnabled;
        applyEnabled();
    }
    // Expanding the pane runs onExpandedChanged, which would emit paramsChanged. The flag stops
    // only that, while other listeners still hear expandedChanged.
    mLoading = true;
    setExpanded(r->mExpanded);
    mLoading = false;
    // Width and Height presets store 0 for the other side, so the rule has to count as well as the
    // numbers: 1200 by 0 under the Width rule is a real setting and must not be replaced by the
    // photo's size.
    const bool fixed = (r->mWidth > 0 && r->mHeight > 0) || r->mType == SXExportResizeParams::kRuleWidth ||
                       r->mType == SXExportResizeParams::kRuleHeight;
    if (fixed)
        showDimensions(r->mDimensionUnits, r->mWidth, r->mHeight);
    else
        showDimensions(r->mDimensionUnits, mReferenceWidth, mReferenceHeight);
    // A preset without a size shows the photo's; that shown size is no
    // change of the preset while nobody edits it and resizing stays off.
    mShownPhotoSize = fixed ? QStringList() : QStringList{mWidthEdit->text(), mHeightEdit->text()};
    setLengthValidator(mWidthEdit, r->mDimensionUnits);
    setLengthValidator(mHeightEdit, r->mDimensionUnits);
    // Set before primePage, which reads it to choose the unit box entry, the validator and the
    // number format.
    mDimensionUnit = r->mDimensionUnits;
    showPage(r->mType);
    mDontEnlarge->setCheckedAndBlockSignals(r->mDontEnlarge);
    mRotateToMatch->setCheckedAndBlockSignals(r->mRotateToMatch);
    {
        const QSignalBlocker block(mLockBtn);
        mLockBtn->setChecked(r->mLockProportions);
    }
    setTextSilently(mResolution, resolutionText(r->mResolution, r->mResUnits));
    if (r->mResUnits == 1 || r->mResUnits == 2) mResUnits->setCurrentIndexAndBlockSignals(r->mResUnits - 1);
    // Kept because onResUnitsChanged needs to know the unit to convert from.
    mResolutionUnit = r->mResUnits;
    mLongEdgeUnit = r->mLongEdgeUnits;
    // Under the Long Edge rule a stored 0 means no value yet and shows the photo's longer side.
    // Under other rules the 0 is shown as it is, and primePage replaces it once the user picks
    // Long Edge. The short edge below follows the same pattern.
    setTextSilently(mLongEdgeEdit,
                    r->mLongEdge == 0 && r->mType == SXExportResizeParams::kRuleLongEdge
                        ? lengthText(std::max(mReferenceWidth, mReferenceHeight), mLongEdgeUnit)
                        : lengthText(r->mLongEdge, mLongEdgeUnit));
    if (mLongEdgeUnit >= 1 && mLongEdgeUnit <= 4)
        mLongEdgeUnits->setCurrentIndexAndBlockSignals(mLongEdgeUnit - 1);
    mShortEdgeUnit = r->mShortEdgeUnits;
    setTextSilently(mShortEdgeEdit,
                    r->mShortEdge == 0 && r->mType == SXExportResizeParams::kRuleShortEdge
                        ? lengthText(std::min(mReferenceWidth, mReferenceHeight), mShortEdgeUnit)
                        : lengthText(r->mShortEdge, mShortEdgeUnit));
    if (mShortEdgeUnit >= 1 && mShortEdgeUnit <= 4)
        mShortEdgeUnits->setCurrentIndexAndBlockSignals(mShortEdgeUnit - 1);
    setTextSilently(mPercentEdit, QString::number(r->mPercentage, 'f', 0));
    setTextSilently(mMegapixelsEdit, QString::number(r->mMegapixels));
    // An unknown rule is shown as Dimensions, and a later saveParams stores it that way.
    const int32_t type = r->mType >= 1 && r->mType <= 7 ? r->mType : SXExportResizeParams::kRuleDimensions;
    mResizeType->setCurrentIndexAndBlockSignals(type - 1);
    // Comes after the sizes and units are set, since it builds the visible page from mWidth,
    // mHeight and the remembered units.
    primePage(type);
    mCrop->setCurrentIndexAndBlockSignals(r->mCrop == SXExportResizeParams::kCropFit ? 1 : 0);
}

void SXExportResizePane::saveParams(SXExportParams2* params) {
    SXExportResizeParams* r = params->resizeParams();
    // Writes a field only when it differs and marks the preset changed at the same time. Saving an
    // untouched pane therefore does not make the preset look edited through these fields.
    auto set = [r](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            r->mChanged = true;
        }
    };
    const int32_t type = typeCode();
    set(r->mType, type);
    set(r->mEnabled, isOnOffChecked());
    // Assigned directly, not through set: folding the pane is remembered but is no change of the
    // preset.
    r->mExpanded = isExpanded();
    set(r->mDimensionUnits, mDimensionUnit);
    // Only the values of the chosen rule are written. A preset saved under Percentage keeps its
    // stored edge lengths and megapixels for when the rule is changed back.
    switch (type) {
    case SXExportResizeParams::kRuleDimensions: {
        const float w = float(number(mWidthEdit->text())), h = float(number(mHeightEdit->text()));
        // True while resizing is off and both fields still hold the texts that loadParams took
        // from the photo. Once resizing is switched on, the shown size is stored even if nobody
        // edited it, because it is then the size that applies.
        const bool onlyShown =
            !isOnOffChecked() && mShownPhotoSize == QStringList{mWidthEdit->text(), mHeightEdit->text()};
        if (!onlyShown && (r->mWidth != w || r->mHeight != h)) {
            r->mWidth = w;
            r->mHeight = h;
            r->mChanged = true;
        }
        const int index = mCrop->currentIndex();
        set(r->mCrop, int32_t(index == 0 ? 1 : index == 1 ? 2 : 0));
        break;
    }
    case SXExportResizeParams::kRuleLongEdge: {
        const double v = number(mLongEdgeEdit->text());
        // Number and unit are compared as a pair, since 10 in and 10 cm are different lengths with
        // the same number.
        if (r->mLongEdge != v || r->mLongEdgeUnits != mLongEdgeUnit) {
            r->mLongEdge = v;
            r->mLongEdgeUnits = mLongEdgeUnit;
            r->mChanged = true;
        }
        set(r->mDimensionUnits, mLongEdgeUnit);
        break;
    }
    case SXExportResizeParams::kRuleShortEdge: {
        const double v = number(mShortEdgeEdit->text());
        if (r->mShortEdge != v || r->mShortEdgeUnits != mShortEdgeUnit) {
            r->mShortEdge = v;
            r->mShortEdgeUnits = mShortEdgeUnit;
            r->mChanged = true;
        }
        set(r->mDimensionUnits, mShortEdgeUnit);
        break;
    }
    case SXExportResizeParams::kRuleWidth: {
        const float w = float(number(mWidthLineEdit->text()));
        // The other side is stored as 0, so no height left over from the Dimensions rule stays
        // beside this width. loadParams expects this form and recognizes it by the rule.
        if (r->mWidth != w || r->mHeight != 0) {
            r->mWidth = w;
            r->mHeight = 0;
            r->mChanged = true;
        }
        break;
    }
    case SXExportResizeParams::kRuleHeight: {
        const float h = float(number(mHeightLineEdit->text()));
        if (r->mWidth != 0 || r->mHeight != h) {
            r->mWidth = 0;
            r->mHeight = h;
            r->mChanged = true;
        }
        break;
    }
    case SXExportResizeParams::kRuleMegapixels:
        set(r->mMegapixels, int32_t(mMegapixelsEdit->text().toInt()));
        break;
    case SXExportResizeParams::kRulePercentage:
        set(r->mPercentage, number(mPercentEdit->text()));
        break;
    default:
        break;
    }
    // An emptied or zero field is no resolution: the stored one stays.
    const double resolution = number(mResolution->text());
    if (resolution > 0) set(r->mResolution, resolution);
    const int32_t resUnit = resolutionUnitCode();
    // Code 0 means that no unit is selected; the stored unit then stays.
    if (resUnit != 0) set(r->mResUnits, resUnit);
    set(r->mDontEnlarge, mDontEnlarge->isChecked());
    set(r->mRotateToMatch, mRotateToMatch->isChecked());
    set(r->mLockProportions, mLockBtn->isChecked());
}

// Loads a preset with default values through the normal loadParams path, so reset and load cannot
// drift apart.
void SXExportResizePane::onReset() {
    SXExportOwner<SXExportParams2> fresh(new SXExportParams2());
    SXExportResizeParams* r = fresh.get()->resizeParams();
    // A reset concerns the values only: whether resizing is on and whether the pane is unfolded
    // are carried over into the fresh preset.
    r->mEnabled = isOnOffChecked();
    r->mExpanded = isExpanded();
    loadParams(fresh.get());
    showDimensions(SXExportMgr::kUnitPixels, mReferenceWidth, mReferenceHeight);
    mCommonSizes->setText(QString());
    // loadParams works silently, so this is the one signal for the whole reset.
    emit paramsChanged();
}

void SXExportResizePane::setPaneEnabled(bool enabled) {
    mPaneEnabled = enabled;
    applyEnabled();
}

// ---------------------------------------------------------------- slots

void SXExportResizePane::onTypeChanged(int) {
    // The combo already holds the new rule. The page is shown first and filled second, and both
    // steps are silent, so the change is reported once.
    const int32_t type = typeCode();
    showPage(type);
    primePage(type);
    emit paramsChanged();
}

void SXExportResizePane::onOffChangedSlot(bool on) {
    // Leaves the on/off box itself alone, so the user can switch the pane back on.
    setEnabled(mPaneEnabled && on);
    emit paramsChanged();
}

void SXExportResizePane::onExpandedChanged(bool) {
    if (!mLoading) emit paramsChanged();
}

void SXExportResizePane::onDontEnlargeClicked(bool) {
    emit paramsChanged();
}

void SXExportResizePane::onRotateToMatchClicked(bool) {
    emit paramsChanged();
}

// Converts both fields from the remembered unit to the one now selected, at the current
// resolution: 3000 pixels at 300 ppi become 10.00 in. Choosing the same unit again converts
// nothing.
void SXExportResizePane::onDimensionUnitsChanged(int) {
    const int32_t unit = unitCode(mDimensionUnits);
    if (unit != mDimensionUnit) {
        const double ppi = resolutionPerInch();
        // Has to happen while mDimensionUnit still names the old unit; once it is updated there is
        // no record of what the numbers mean.
        const float w =
            SXExportMgr::convertLength(mDimensionUnit, float(number(mWidthEdit->text())), unit, ppi);
        const float h =
            SXExportMgr::convertLength(mDimensionUnit, float(number(mHeightEdit->text())), unit, ppi);
        showDimensions(unit, w, h);
        mDimensionUnit = unit;
    }
    // The new unit needs its own validator, since a text such as 10.00 fails the whole-number
    // check for pixels.
    setLengthValidator(mWidthEdit, unit);
    setLengthValidator(mHeightEdit, unit);
    emit paramsChanged();
}

void SXExportResizePane::onResUnitsChanged(int) {
    const int32_t unit = resolutionUnitCode();
    if (unit != mResolutionUnit) {
        const double value = number(mResolution->text());
        if (value > 0) {
            const double converted = SXExportMgr::convertResolution(mResolutionUnit, value, unit);
            // Rounded to a whole number: 300 ppi gives 118.11 and shows 118, and going back gives
            // 299.72 and shows 300.
            setTextSilently(mResolution, QString::number(std::floor(converted + 0.5), 'g', 6));
        }
        mResolutionUnit = unit;
    }
    emit paramsChanged();
}

void SXExportResizePane::onResolutionChanged(const QString&) {
    emit paramsChanged();
}

// Locking freezes the proportions of the numbers shown at that moment. With 1920 by 1080 the
// height ratio is 0.5625, so typing 1280 as the width then sets the height to 720. Unlocking
// leaves the ratios as they are, and the slots stop using them on the Dimensions page.
void SXExportResizePane::onLockBtn(bool checked) {
    mWidth = number(mWidthEdit->text());
    mHeight = number(mHeightEdit->text());
    if (checked) {
        mWidthRatio = mWidth / mHeight;
        mHeightRatio = mHeight / mWidth;
    }
    emit paramsChanged();
}

void SXExportResizePane::onDimensionWidthChanged(const QString& text) {
    const double v = number(text);
    if (mLockBtn->isChecked()) {
        const double other = v * mHeightRatio;
        // Silent, because the height slot would otherwise answer by recalculating the width the
        // user is still typing, with rounding added. NaN comes from a 0 by 0 size, which has no
        // proportions, so the other field is left alone.
        if (!std::isnan(other)) setTextSilently(mHeightEdit, lengthText(other, unitCode(mDimensionUnits)));
    }
    // An edited size is no longer the common size that was picked, so its name is taken off the
    // button.
    mCommonSizes->setText(QString());
    mWidth = v;
    emit paramsChanged();
}

void SXExportResizePane::onDimensionHeightChanged(const QString& text) {
    const double v = number(text);
    if (mLockBtn->isChecked()) {
        // The mirror of the width slot: here the height leads and the width follows.
        const double other = v * mWidthRatio;
        if (!std::isnan(other)) setTextSilently(mWidthEdit, lengthText(other, unitCode(mDimensionUnits)));
    }
    mCommonSizes->setText(QString());
    mHeight = v;
    emit paramsChanged();
}

void SXExportResizePane::onWidthChanged(const QString& text) {
    mWidth = number(text);
    // The Width page shows no height, so the lock works on the remembered one, and the pair is in
    // proportion when the user returns to Dimensions. The comparison also skips a ratio of 0 or
    // NaN.
    if (mLockBtn->isChecked() && mHeightRatio > 0) mHeight = mHeightRatio * mWidth;
    emit paramsChanged();
}

void SXExportResizePane::onHeightChanged(const QString& text) {
    mHeight = number(text);
    if (mLockBtn->isChecked() && mWidthRatio > 0) mWidth = mWidthRatio * mHeight;
    emit paramsChanged();
}

void SXExportResizePane::onWidthUnitsChanged(int) {
    const int32_t unit = unitCode(mWidthUnits);
    if (unit != mDimensionUnit) {
        const float v = SXExportMgr::convertLength(mDimensionUnit, float(number(mWidthLineEdit->text())),
                                                   unit, resolutionPerInch());
        // Stored here as well, because the setText below runs onWidthChanged only if the text
        // really changes.
        mWidth = v;
        const int32_t from = mDimensionUnit;
        // Set before setText, which emits paramsChanged through onWidthChanged. A saveParams
        // called from there would otherwise store the new number with the old unit.
        mDimensionUnit = unit;
        (void)from;
        // Not silent: onWidthChanged reads the rounded text back, so mWidth matches what is shown.
        // 1000 pixels at 300 ppi are 3.333 in, shown and kept as 3.33.
        mWidthLineEdit->setText(lengthText(v, unit));
    }
    emit paramsChanged();
}

void SXExportResizePane::onHeightUnitsChanged(int) {
    const int32_t unit = unitCode(mHeightUnits);
    if (unit != mDimensionUnit) {
        const float v = SXExportMgr::convertLength(mDimensionUnit, float(number(mHeightLineEdit->text())),
                                                   unit, resolutionPerInch());
        mHeight = v;
        // As on the Width page, the unit has to be current before setText sends its signal.
        mDimensionUnit = unit;
        mHeightLineEdit->setText(lengthText(v, unit));
    }
    emit paramsChanged();
}

void SXExportResizePane::onLongEdgeChanged(const QString&) {
    // The text of the field is the only record of the edge length; saveParams reads it from there.
    emit paramsChanged();
}

void SXExportResizePane::onLongEdgeUnitsChanged(int) {
    const int32_t unit = unitCode(mLongEdgeUnits);
    if (unit != mLongEdgeUnit) {
        const float v = SXExportMgr::convertLength(mLongEdgeUnit, float(number(mLongEdgeEdit->text())), unit,
                                                   resolutionPerInch());
        // Updated before the text, so that a save set off by the text change finds number and unit
        // in step.
        mLongEdgeUnit = unit;
        mLongEdgeEdit->setText(lengthText(v, unit));
    }
    emit paramsChanged();
}

void SXExportResizePane::onShortEdgeChanged(const QString&) {
    emit paramsChanged();
}

void SXExportResizePane::onShortEdgeUnitsChanged(int) {
    const int32_t unit = unitCode(mShortEdgeUnits);
    if (unit != mShortEdgeUnit) {
        const float v = SXExportMgr::convertLength(mShortEdgeUnit, float(number(mShortEdgeEdit->text())),
                                                   unit, resolutionPerInch());
        mShortEdgeUnit = unit;
        mShortEdgeEdit->setText(lengthText(v, unit));
    }
    emit paramsChanged();
}

void SXExportResizePane::onCropChanged(int) {
    emit paramsChanged();
}

void SXExportResizePane::onPercentChanged(const QString&) {
    emit paramsChanged();
}

void SXExportResizePane::onMegapixelsChanged(const QString&) {
    emit paramsChanged();
}

// ---------------------------------------------------------------- common sizes

void SXExportResizePane::buildSizeMenu() {
    // Emptied first because runCustomSizes calls this again after the sizes were edited. Without a
    // preset store the menu stays empty.
    mSizeMenu->clear();
    KMFCropPresets* presets = KMFCropPresets::getInstance();
    if (!presets) return;
    QMap<QString, QStringList> map;
    presets->presetMap(true, &map);
    // Gives each entry its category and its position in that category's list as data, which
    // onSizePresetChanged uses to look up the size. The positions must therefore match the list,
    // and entries may only be left off at its end.
    auto addEntries = [](QMenu* menu, const QString& category, const QStringList& names, int count) {
        for (int i = 0; i < count; ++i) {
            QAction* action = menu->addAction(KMFCropPresets::GetPresetName(names[i]));
            action->setData(QStringList{category, QString::number(i)});
        }
    };
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Custom sizes follow after a separator below, Freeform gets no submenu, and a category
        // without sizes would only open an empty one.
        if (it.key() == KMFCropPresets::kCustom || it.key() == KMFCropPresets::kFreeform ||
            it.value().isEmpty())
            continue;
        QMenu* sub = mSizeMenu->addMenu(KMFCropPresets::GetPresetName(it.key()));
        addEntries(sub, it.key(), it.value(), it.value().size());
    }
    const QStringList custom = map.value(KMFCropPresets::kCustom);
    if (!custom.isEmpty()) {
        mSizeMenu->addSeparator();
        QMenu* sub = mSizeMenu->addMenu(KMFCropPresets::GetPresetName(KMFCropPresets::kCustom));
        // The count leaves out the last name of the list; the positions of the others stay the
        // same.
        addEntries(sub, KMFCropPresets::kCustom, custom, custom.size() - 1);
    }
}

void SXExportResizePane::onSizePresetChanged(QAction* action) {
    const QStringList data = action ? action->data().toStringList() : QStringList();
    // Entries made by addEntries carry exactly two strings. Anything else, including a null
    // action, is ignored before data[0] and data[1] are read.
    if (data.size() != 2 || action->data().type() != QVariant::StringList) return;
    KMFCropPresets* presets = KMFCropPresets::getInstance();
    if (!presets) return;
    const QString category = data[0];
    const int index = data[1].toInt();
    // The entry for managing sizes stands for no size; it opens the dialog instead and leaves the
    // fields alone.
    if (presets->isManageCustomSizesEntry(category, index)) {
        runCustomSizes();
        return;
    }
    KMFCropToolData* preset = presets->presetData(category, index);
    if (!preset) return;
    // A percentage has no width and height, so it moves the pane to the Percentage rule and fills
    // that field from the horizontal value.
    if (preset->dimensionUnits() == kCropUnitPercent) {
        mResizeType->setCurrentIndexAndBlockSignals(SXExportResizeParams::kRulePercentage - 1);
        showPage(SXExportResizeParams::kRulePercentage);
        setTextSilently(mPercentEdit, QString::number(double(preset->horizontalValue()), 'f', 0));
        return;
    }
    const int32_t unit = paneUnitOfCropUnit(preset->dimensionUnits());
    {
        // The lock has to go first. With a width ratio of 1.5, setting a size of 10 by 8 would let
        // the height slot turn the width into 12.
        const QSignalBlocker block(mLockBtn);
        mLockBtn->setChecked(false);
    }
    if (unit != 0) mDimensionUnits->setCurrentIndexAndBlockSignals(unit - 1);
    mDimensionUnit = unit;
    // Not silent: the width and height slots take the numbers over into mWidth and mHeight.
    mWidthEdit->setText(lengthText(preset->horizontalValue(), unit));
    mHeightEdit->setText(lengthText(preset->verticalValue(), unit));
    // Has to follow the two setText calls, because their slots clear the button text.
    mCommonSizes->setText(KMFCropPresets::GetPresetName(preset->name()));
    emit paramsChanged();
}

// Lets the user edit the list of custom sizes. The sizes travel as four parallel lists, in which
// one index describes one size. Expects the preset store to exist; onSizePresetChanged has checked
// that before it calls.
void SXExportResizePane::runCustomSizes() {
    KMFCropPresets* presets = KMFCropPresets::getInstance();
    QStringList names, units;
    QList<double> widths, heights;
    for (const KMFCropToolData& p : presets->customPresets()) {
        // These two names are menu entries and not sizes of the user. If they were passed on, they
        // would appear in the dialog and come back as ordinary sizes.
        if (p.name() == KMFCropPresets::kManageCustomSizes || p.name() == KMFCropPresets::kCustom) continue;
        names << p.name();
        widths << double(p.horizontalValue());
        heights << double(p.verticalValue());
        units << KMFCropPresets::GetDimensionUnitName(p.dimensionUnits());
    }
    TessolCustomSizesDialog dialog(SXExportMgr::mainWindow(),
                                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setModal(true);
    dialog.setUnitsList(KMFCropPresets::GetDimensionUnitNames());
    dialog.populatePresetList(names, widths, heights, units);
    // A new size starts from the numbers and unit now on the Dimensions page.
    dialog.setDefaultWidthHeightUnits(
        number(mWidthEdit->text()), number(mHeightEdit->text()),
        KMFCropPresets::GetDimensionUnitName(cropUnitOfPaneUnit(unitCode(mDimensionUnits))));
    if (dialog.exec() == QDialog::Accepted) {
        // Refills the lists used to open the dialog, so from here they hold the edited sizes.
        dialog.getcustomSizesValues(&names, &widths, &heights, &units);
        QList<KMFCropToolData> list;
        for (int i = 0; i < names.size(); ++i) {
            KMFCropToolData data;
            data.setName(names[i]);
            data.setCropMode(2);
            // value(i) gives a default when a list is shorter than names, where [i] would read
            // past its end.
            data.setDimensionUnits(units.value(i));
            data.setVerticalValue(float(heights.value(i)));
            data.setHorizontalValue(float(widths.value(i)));
            list << data;
        }
        // Replaces the whole custom list, so sizes deleted in the dialog disappear. The menu is
        // rebuilt at once, since its entries refer to positions in the old list. Cancelling
        // touches neither.
        presets->setCustomPresets(list);
        buildSizeMenu();
    }
    if (QWidget* w = window()) w->raise();
}

#include "moc_sxexportresizepane.cpp"
