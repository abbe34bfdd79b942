/*
 * Lets the user choose a new canvas size in inches, centimetres or pixels, with the resolution
 * that ties those units together. The state behind the fields is a width and height in pixels and
 * a resolution kept per inch; an edit is converted into these first, and the fields are then
 * rewritten from them. initialize() loads that state from the document or a given rectangle, and
 * runs again on Reset. The document is read here but not changed: an accepted dialog stores the
 * chosen size unit, and canvasSize() gives the result in whole pixels.
 */
#include "SXCanvasSizeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "SXDensityUnitComboBox.h"
#include "SXDialogRun.h"
#include "SXDoc.h"
#include "SXSizeUnitComboBox.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/widgets/TessolControls.h"

namespace {

constexpr double kCmPerInch = 2.54;
// What a document without a usable density unit is taken to have: the
// screen resolution every image format assumes when a file says nothing.
constexpr double kFallbackResolution = 72.0;

// Rounds halves up for sides of zero or more: 99.5 gives 100 and 99.4 gives 99, because the cast
// drops the fraction after the half is added.
int roundSide(float v) {
    return int(v + 0.5f);
}

QLabel* rightLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Moves both widgets into a new row widget, which becomes their parent and so their owner. The
// stretch factors 1 and 2 share the width between number and unit.
QWidget* fieldRow(const QString& name, const QString& layoutName, QWidget* field, QWidget* unit,
                  QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setObjectName(layoutName);
    layout->setContentsMargins(0, 0, 0, 0);
    field->setParent(row);
    unit->setParent(row);
    layout->addWidget(field, 1);
    layout->addWidget(unit, 2);
    return row;
}

} // namespace

SXCanvasSizeDialog::SXCanvasSizeDialog(QWidget* parent, SXDoc* doc, const VXRectF* canvasRect)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      mDoc(doc) {
    // The rectangle is copied, so the caller's pointer need not outlive the constructor. From here
    // on its presence decides which size the dialog starts from and compares with.
    if (canvasRect) mCanvasRect = *canvasRect;
    setObjectName(QStringLiteral("SXCanvasSizeDialog"));
    resize(329, 343);
    setWindowTitle(tr("Canvas Size"));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    // Holds the dialog at its layout's size hint, so the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("groupBox_2"));
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* form = new QFormLayout(group);
    form->setObjectName(QStringLiteral("formLayout_2"));
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    mWidthEdit = new TessolDoubleLineEdit(group);
    mWidthEdit->setObjectName(QStringLiteral("mWidthEdit"));
    mWidthSizeUnitComboBox = new SXSizeUnitComboBox(group);
    mWidthSizeUnitComboBox->setObjectName(QStringLiteral("mWidthSizeUnitComboBox"));
    mHeightEdit = new TessolDoubleLineEdit(group);
    mHeightEdit->setObjectName(QStringLiteral("mHeightEdit"));
    mHeightSizeUnitComboBox = new SXSizeUnitComboBox(group);
    mHeightSizeUnitComboBox->setObjectName(QStringLiteral("mHeightSizeUnitComboBox"));
    mResolutionEdit = new TessolDoubleLineEdit(group);
    mResolutionEdit->setObjectName(QStringLiteral("mResolutionEdit"));
    mResolutionComboBox = new SXDensityUnitComboBox(group);
    mResolutionComboBox->setObjectName(QStringLiteral("mResolutionComboBox"));
    form->addRow(rightLabel(QStringLiteral("label_3"), tr("Width"), group),
                 fieldRow(QStringLiteral("widget_3"), QStringLiteral("horizontalLayout"), mWidthEdit,
                          mWidthSizeUnitComboBox, group));
    form->addRow(rightLabel(QStringLiteral("label_4"), tr("Height"), group),
                 fieldRow(QStringLiteral("widget_4"), QStringLiteral("horizontalLayout_2"), mHeightEdit,
                          mHeightSizeUnitComboBox, group));
    form->addRow(rightLabel(QStringLiteral("label_5"), tr("Resolution"), group),
                 fieldRow(QStringLiteral("widget_5"), QStringLiteral("horizontalLayout_3"), mResolutionEdit,
                          mResolutionComboBox, group));
    mLockProportionsCheckbox = new QCheckBox(tr("Lock Proportions"), group);
    mLockProportionsCheckbox->setObjectName(QStringLiteral("mLockProportionsCheckbox"));
    form->addRow(QString(), mLockProportionsCheckbox);
    outer->addWidget(group);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Reset, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttons);
    mApplyButton = buttons->button(QDialogButtonBox::Ok);
    mApplyButton->setText(tr("Apply"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setTabOrder(mWidthEdit, mWidthSizeUnitComboBox);
    setTabOrder(mWidthSizeUnitComboBox, mHeightEdit);
    setTabOrder(mHeightEdit, mHeightSizeUnitComboBox);
    setTabOrder(mHeightSizeUnitComboBox, mResolutionEdit);
    setTabOrder(mResolutionEdit, mResolutionComboBox);
    setTabOrder(mResolutionComboBox, buttons);

    // The limits apply to the number as typed, in whatever unit is selected, not to the pixel
    // count it stands for.
    for (TessolDoubleLineEdit* field : {mWidthEdit, mHeightEdit, mResolutionEdit})
        field->setRange(1, 30000);

    connect(this, &QDialog::accepted, this, &SXCanvasSizeDialog::onAccepted);
    // Reset raises neither accepted nor rejected on the button box, so it needs a connection of
    // its own and leaves the dialog open.
    connect(buttons->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &SXCanvasSizeDialog::onResetButtonPressed);
    connect(mWidthSizeUnitComboBox, &SXSizeUnitComboBox::sizeUnitChanged, this,
            &SXCanvasSizeDialog::onSizeUnitChanged);
    connect(mHeightSizeUnitComboBox, &SXSizeUnitComboBox::sizeUnitChanged, this,
            &SXCanvasSizeDialog::onSizeUnitChanged);
    connect(mResolutionComboBox, &SXDensityUnitComboBox::densityUnitChanged, this,
            &SXCanvasSizeDialog::onDensityUnitChanged);
    connect(mWidthEdit, &TessolDoubleLineEdit::valueChanged, this, &SXCanvasSizeDialog::onWidthChanged);
    connect(mHeightEdit, &TessolDoubleLineEdit::valueChanged, this, &SXCanvasSizeDialog::onHeightChanged);
    connect(mResolutionEdit, &TessolDoubleLineEdit::valueChanged, this,
            &SXCanvasSizeDialog::onResolutionChanged);
    // While the user types, the other fields and Apply follow each
    // keystroke, but the field being typed in is not rewritten under the
    // cursor: it takes its value when the edit ends.
    const auto live = [this](TessolDoubleLineEdit* field, void (SXCanvasSizeDialog::*slot)(double)) {
        // The lambda outlives the call to live(), so field and slot are captured by value.
        // mLiveField is set just for the duration of the slot, where showSizeInUnit() reads it to
        // leave that field alone. When the edit ends, valueChanged runs the same slot with
        // mLiveField null, and the field is then rewritten too.
        connect(field, &TessolDoubleLineEdit::valueChanging, this, [this, field, slot](double value) {
            mLiveField = field;
            (this->*slot)(value);
            mLiveField = nullptr;
        });
    };
    live(mWidthEdit, &SXCanvasSizeDialog::onWidthChanged);
    live(mHeightEdit, &SXCanvasSizeDialog::onHeightChanged);
    live(mResolutionEdit, &SXCanvasSizeDialog::onResolutionChanged);

    // Comes last because it uses the widgets created above.
    initialize();
}

SXCanvasSizeDialog::~SXCanvasSizeDialog() = default;

// Loads size, resolution and units into the members and widgets. Without a document it logs and
// returns before touching any of them.
VXResult SXCanvasSizeDialog::initialize() {
    VXDocRef handle = mDoc ? mDoc->document() : nullptr;
    if (!handle) {
        VXLogWithParams(kVXLogInitFailure, nullptr, kVXErrBadArgument, "SXCanvasSizeDialog::initialize()");
        return kVXErrBadArgument;
    }
    QSize size;
    if (mCanvasRect) {
        size = QSize(roundSide(mCanvasRect->width), roundSide(mCanvasRect->height));
    } else {
        int32_t w = 0, h = 0;
        mDoc->documentSize(&w, &h);
        size = QSize(w, h);
    }
    mWidth = float(size.width());
    mHeight = float(size.height());
    // The starting size fixes the ratio for Lock Proportions; later edits do not change it.
    mStartSize = size;

    // The stored setting is checked as an int before it is narrowed to char, so a number outside
    // the known units becomes pixels instead of wrapping into some other unit.
    int sizeUnit = SXSettings::sharedInstance()->canvasSizeUnit();
    if (sizeUnit < SXSizeUnitComboBox::kInches || sizeUnit > SXSizeUnitComboBox::kPixels)
        sizeUnit = SXSizeUnitComboBox::kPixels;

    int32_t unit = VXDocGetDensityUnit(handle);
    double x = VXDocGetDensityX(handle);
    const double y = VXDocGetDensityY(handle);
    // A document that names no unit (or a unit this dialog does not know,
    // or no usable density) would leave the resolution undefined and every
    // inch or centimetre shown meaningless: it counts as 72 per inch.
    if ((unit != kVXDensityUnitInch && unit != kVXDensityUnitCentimeter) || !(x > 0) || !std::isfinite(x)) {
        // Unit and value are replaced together, so the fallback 72 is never read as per
        // centimetre. The test !(x > 0) also catches NaN, and isfinite catches infinity.
        unit = kVXDensityUnitInch;
        x = kFallbackResolution;
    } else if (x != y) {
        VXLogWithParams(
            kVXLogInitFailure, nullptr, kVXNoErr,
            "SXCanvasSizeDialog::initialize() The Doc Density Units are not the same in the X and Y "
            "directions");
    }
    // mResolution is per inch whatever unit the document uses: 100 per centimetre is kept as 254.
    // With unequal densities the X value serves both directions.
    mResolution = unit == kVXDensityUnitInch ? x : x * kCmPerInch;
    mResolutionEdit->setValueAndBlockSignals(unit == kVXDensityUnitInch ? mResolution
                                                                        : mResolution / kCmPerInch);
    mDensityUnit = char(unit);

    // Needs mWidth, mHeight and mResolution from above, since the conversion reads them.
    showSizeInUnit(char(sizeUnit));
    if (mWidthSizeUnitComboBox->sizeUnit() != sizeUnit) mWidthSizeUnitComboBox->setSizeUnit(char(sizeUnit));
    if (mHeightSizeUnitComboBox->sizeUnit() != sizeUnit) mHeightSizeUnitComboBox->setSizeUnit(char(sizeUnit));
    showSizeInUnit(char(sizeUnit));
    mResolutionComboBox->setDensityUnit(char(unit));
    mLockProportionsCheckbox->setChecked(true);
    return kVXNoErr;
}

// The size that counts as unchanged: the given rectangle if there is one, otherwise the document's
// size, read afresh on each call. It is 0 x 0 without either.
QSize SXCanvasSizeDialog::referenceSize() const {
    if (mCanvasRect) return QSize(roundSide(mCanvasRect->width), roundSide(mCanvasRect->height));
    int32_t w = 0, h = 0;
    if (mDoc) mDoc->documentSize(&w, &h);
    return QSize(w, h);
}

QSize SXCanvasSizeDialog::canvasSize() const {
    return QSize(roundSide(mWidth), roundSide(mHeight));
}

// Built anew for each conversion, so it follows the current mResolution.
VXLengthRules SXCanvasSizeDialog::lengthRules() const {
    // Centimetres divided by 2.54, and shown by way of inches, as the
    // dialog always converted.
    return {mResolution, VXLengthResolutionUnit::kPerInch, VXLengthArithmetic::kDivideViaInches};
}

// The result is not rounded. At 72 per inch, 5.08 cm is 2 inches and gives 144 pixels.
double SXCanvasSizeDialog::toPixels(double value, char unit) const {
    return VXLengthConvert(value, SXSizeUnitComboBox::lengthUnit(unit), VXLengthUnit::kPixels, lengthRules());
}

// Rewrites both size fields from the pixel members, with signals blocked so that onWidthChanged()
// and onHeightChanged() do not take the new text for an edit.
void SXCanvasSizeDialog::showSizeInUnit(char unit) {
    const VXLengthUnit to = SXSizeUnitComboBox::lengthUnit(unit);
    double w = VXLengthConvert(mWidth, VXLengthUnit::kPixels, to, lengthRules());
    double h = VXLengthConvert(mHeight, VXLengthUnit::kPixels, to, lengthRules());
    // Pixels are shown whole.
    if (to == VXLengthUnit::kPixels) {
        w = std::trunc(w);
        h = std::trunc(h);
    }
    if (mLiveField != mWidthEdit) mWidthEdit->setValueAndBlockSignals(w);
    if (mLiveField != mHeightEdit) mHeightEdit->setValueAndBlockSignals(h);
    // Apply depends on whole pixels alone. Changing the resolution while the unit is pixels leaves
    // the size, and so this button, as it was.
    mApplyButton->setEnabled(canvasSize() != referenceSize());
}

void SXCanvasSizeDialog::onWidthChanged(double value) {
    const double pixels = toPixels(value, mWidthSizeUnitComboBox->sizeUnit());
    // The height comes from the starting ratio, not the current one, so rounding does not build up
    // over many keystrokes. From 800 x 600, a width of 400 gives 400 / 800 * 600 = 300. A starting
    // width of 0 would divide by zero, so the height then stays as it is.
    if (mLockProportionsCheckbox->isChecked() && mStartSize.width() > 0)
        mHeight = float(pixels / mStartSize.width() * mStartSize.height());
    mWidth = float(pixels);
    showSizeInUnit(mWidthSizeUnitComboBox->sizeUnit());
}

void SXCanvasSizeDialog::onHeightChanged(double value) {
    const double pixels = toPixels(value, mHeightSizeUnitComboBox->sizeUnit());
    if (mLockProportionsCheckbox->isChecked() && mStartSize.height() > 0)
        mWidth = float(pixels / mStartSize.height() * mStartSize.width());
    mHeight = float(pixels);
    // The width's unit serves here too, as onSizeUnitChanged() keeps both combo boxes on the same
    // unit.
    showSizeInUnit(mWidthSizeUnitComboBox->sizeUnit());
}

void SXCanvasSizeDialog::onResolutionChanged(double value) {
    const double next =
        mResolutionComboBox->unit() == SXDensityUnitComboBox::kPerCentimeter ? value * kCmPerInch : value;
    // An unchanged value stops here, as when the end of an edit repeats the last keystroke. Zero,
    // negative numbers and NaN are dropped, so mResolution stays usable as a divisor.
    if (next == mResolution || !(next > 0)) return;
    // In inches or centimetres the printed size stays and the pixel count
    // follows the resolution; in pixels the pixels stay.
    const char unit = mWidthSizeUnitComboBox->sizeUnit();
    if (unit == SXSizeUnitComboBox::kInches || unit == SXSizeUnitComboBox::kCentimeters) {
        // Needs the old mResolution, so the sides are scaled before it is replaced. Going from 72
        // to 144 turns 720 pixels into 1440, which is still 10 inches.
        const double factor = next / mResolution;
        mWidth = float(mWidth * factor);
        mHeight = float(mHeight * factor);
    }
    mResolution = next;
    // Must follow the assignment, because the conversion to inches or centimetres uses the new
    // resolution.
    showSizeInUnit(unit);
}

// Changes how the resolution is written, not its value: 254 per inch becomes 100 per centimetre.
// Signals are blocked so the new number does not reach onResolutionChanged() as an edit.
void SXCanvasSizeDialog::onDensityUnitChanged(char unit) {
    mResolutionEdit->setValueAndBlockSignals(
        unit == SXDensityUnitComboBox::kPerInch ? mResolution : mResolution / kCmPerInch);
    mDensityUnit = unit;
}

void SXCanvasSizeDialog::onSizeUnitChanged(char unit) {
    // The comparisons keep the two combo boxes from setting each other endlessly if a set signals
    // back into this slot.
    if (mWidthSizeUnitComboBox->sizeUnit() != unit) mWidthSizeUnitComboBox->setSizeUnit(unit);
    if (mHeightSizeUnitComboBox->sizeUnit() != unit) mHeightSizeUnitComboBox->setSizeUnit(unit);
    showSizeInUnit(unit);
}

// Restores resolution, units and the proportions lock through initialize(), then takes the
// document's own size even if a rectangle was given. With a rectangle of 800 x 600 on a 1000 x 800
// document, Reset shows 1000 x 800 and Apply is enabled, since it still compares with the
// rectangle.
void SXCanvasSizeDialog::onResetButtonPressed() {
    if (!mDoc || !mDoc->document()) return;
    initialize();
    int32_t w = 0, h = 0;
    mDoc->documentSize(&w, &h);
    mWidth = float(w);
    mHeight = float(h);
    // The lock ratio must move to the document's size as well, or the next edit would follow the
    // rectangle's proportions.
    mStartSize = QSize(w, h);
    showSizeInUnit(mWidthSizeUnitComboBox->sizeUnit());
}

// Runs on accept alone, so cancelling leaves the stored unit as it was. initialize() reads it back
// the next time.
void SXCanvasSizeDialog::onAccepted() {
    SXSettings::sharedInstance()->setCanvasSizeUnit(mWidthSizeUnitComboBox->sizeUnit());
}

// The text is built before the dialog runs, so it holds the size on opening, such as "800 x 600".
int SXCanvasSizeDialog::exec() {
    return SXDialogRun::exec(this,
                             QStringLiteral("%1 x %2").arg(canvasSize().width()).arg(canvasSize().height()));
}

#include "moc_SXCanvasSizeDialog.cpp"
