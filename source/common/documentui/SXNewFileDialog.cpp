/*
 * Collects a name, size, resolution, colour profile and bit depth, and builds an empty document
 * from them when the form is accepted. mPixelSize and mResolution are the state the handlers
 * share: an edited field is converted into them, while a preset, a swap or a new unit is shown by
 * writing the fields from them. Conversions use the current mResolution, so a handler that changes
 * it must do so before it computes pixels. The constructor fills the controls first and connects
 * their change signals last. createDocument reads the fields once more and keeps the result for
 * document().
 */
#include "SXNewFileDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include <utility>

#include "SXDensityUnitComboBox.h"
#include "SXSizeUnitComboBox.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolControls.h"

namespace {

// Inches per centimetre, as the form converts a per-inch value.
constexpr double kInchPerCm = 0.39370078740157477;

// One row of the preset box, in inches. The text is the untranslated source: QT_TRANSLATE_NOOP
// only marks it, and tr() in the constructor looks it up, so the context given there has to stay
// the class name.
struct SizePreset {
    const char* text;
    double width;
    double height;
};
// The position in this table is also the row in the preset box and the argument of presetInches,
// so reordering changes both. The first entry is the size the form opens with.
constexpr SizePreset kPresets[SXNewFileDialog::kPresetCount] = {
    {QT_TRANSLATE_NOOP("SXNewFileDialog", "13 x 19 inches"), 13, 19},
    {QT_TRANSLATE_NOOP("SXNewFileDialog", "11 x 17 inches"), 11, 17},
    {QT_TRANSLATE_NOOP("SXNewFileDialog", "8.5 x 11 inches"), 8.5, 11},
    {QT_TRANSLATE_NOOP("SXNewFileDialog", "8 x 10 inches"), 8, 10},
    {QT_TRANSLATE_NOOP("SXNewFileDialog", "5 x 7 inches"), 5, 7},
    {QT_TRANSLATE_NOOP("SXNewFileDialog", "4 x 6 inches"), 4, 6},
    {QT_TRANSLATE_NOOP("SXNewFileDialog", "2 x 3 inches"), 2, 3},
};

// These bounds apply to the number in the field, in whatever unit it is shown, and not to the
// pixel count.
constexpr double kMinField = 1;
constexpr double kMaxField = 30000;

QLabel* rightLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Row 2 gives 8.5 x 11. A row outside the table gives an invalid QSizeF (-1 x -1), so callers
// check the row before they multiply by the resolution.
QSizeF SXNewFileDialog::presetInches(int row) {
    if (row < 0 || row >= kPresetCount) return QSizeF();
    return QSizeF(kPresets[row].width, kPresets[row].height);
}

SXNewFileDialog::SXNewFileDialog(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SXNewFileDialog"));
    resize(420, 273);
    setWindowTitle(tr("New"));

    auto* outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    // Holds the dialog at its layout's size hint, so it closes up when a subclass hides rows, as
    // SXNewCanvasDialog does.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    outer->addLayout(grid, 0, 0);

    grid->addWidget(rightLabel(QStringLiteral("label"), tr("Name"), this), 0, 0, 1, 2);
    mNameEdit = new QLineEdit(this);
    mNameEdit->setObjectName(QStringLiteral("mNameEdit"));
    grid->addWidget(mNameEdit, 0, 2, 1, 2);

    grid->addWidget(rightLabel(QStringLiteral("label_2"), tr("Preset"), this), 1, 0, 1, 2);
    mPresetComboBox = new QComboBox(this);
    mPresetComboBox->setObjectName(QStringLiteral("mPresetComboBox"));
    grid->addWidget(mPresetComboBox, 1, 2, 1, 2);

    mSwapWidthAndHeightButton = new QToolButton(this);
    mSwapWidthAndHeightButton->setObjectName(QStringLiteral("mSwapWidthAndHeightButton"));
    mSwapWidthAndHeightButton->setText(QStringLiteral("\u21c5"));
    mSwapWidthAndHeightButton->setToolTip(tr("Swap width and height"));
    mSwapWidthAndHeightButton->setMinimumHeight(50);
    grid->addWidget(mSwapWidthAndHeightButton, 2, 0, 2, 1);
    grid->addWidget(rightLabel(QStringLiteral("label_3"), tr("Width"), this), 2, 1);
    mWidthEdit = new TessolDoubleLineEdit(this);
    mWidthEdit->setObjectName(QStringLiteral("mWidthEdit"));
    grid->addWidget(mWidthEdit, 2, 2);
    mWidthSizeUnitComboBox = new SXSizeUnitComboBox(this);
    mWidthSizeUnitComboBox->setObjectName(QStringLiteral("mWidthSizeUnitComboBox"));
    grid->addWidget(mWidthSizeUnitComboBox, 2, 3);
    grid->addWidget(rightLabel(QStringLiteral("label_4"), tr("Height"), this), 3, 1);
    mHeightEdit = new TessolDoubleLineEdit(this);
    mHeightEdit->setObjectName(QStringLiteral("mHeightEdit"));
    grid->addWidget(mHeightEdit, 3, 2);
    mHeightSizeUnitComboBox = new SXSizeUnitComboBox(this);
    mHeightSizeUnitComboBox->setObjectName(QStringLiteral("mHeightSizeUnitComboBox"));
    grid->addWidget(mHeightSizeUnitComboBox, 3, 3);

    grid->addWidget(rightLabel(QStringLiteral("label_5"), tr("Resolution"), this), 4, 0, 1, 2);
    mResolutionEdit = new TessolDoubleLineEdit(this);
    mResolutionEdit->setObjectName(QStringLiteral("mResolutionEdit"));
    grid->addWidget(mResolutionEdit, 4, 2);
    mResolutionComboBox = new SXDensityUnitComboBox(this);
    mResolutionComboBox->setObjectName(QStringLiteral("mResolutionComboBox"));
    grid->addWidget(mResolutionComboBox, 4, 3);

    mLabelProfile = rightLabel(QStringLiteral("label_6"), tr("Color Profile"), this);
    grid->addWidget(mLabelProfile, 5, 0, 1, 2);
    mRGBColorProfileComboBox = new QComboBox(this);
    mRGBColorProfileComboBox->setObjectName(QStringLiteral("mRGBColorProfileComboBox"));
    grid->addWidget(mRGBColorProfileComboBox, 5, 2, 1, 2);

    mLabelDepth = rightLabel(QStringLiteral("label_7"), tr("Bit Depth"), this);
    grid->addWidget(mLabelDepth, 6, 0, 1, 2);
    mBitDepthComboBox = new QComboBox(this);
    mBitDepthComboBox->setObjectName(QStringLiteral("mBitDepthComboBox"));
    mBitDepthComboBox->addItem(tr("8-bit"));
    mBitDepthComboBox->addItem(tr("16-bit"));
    grid->addWidget(mBitDepthComboBox, 6, 2, 1, 2);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    outer->addWidget(buttons, 1, 0);
    // accept() is virtual, so a subclass can refuse the input here and keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (TessolDoubleLineEdit* field : {mWidthEdit, mHeightEdit, mResolutionEdit})
        field->setRange(kMinField, kMaxField);

    for (int row = 0; row < kPresetCount; ++row)
        mPresetComboBox->addItem(tr(kPresets[row].text), row);
    // The separator takes row 7, which puts "Custom" on row 8, the value of kCustomRow.
    mPresetComboBox->insertSeparator(kPresetCount);
    mPresetComboBox->addItem(tr("Custom"), kCustomRow);

    // The standard RGB working spaces, then the installed input profiles
    // (as the preferences list them); the document takes the chosen one by
    // name. sRGB is chosen first.
    const QString srgb =
        SXSettings::hasSharedInstance() ? SXSettings::sharedInstance()->sRGBDisplayName() : QString();
    SXUtils::addStandardColorProfiles(mRGBColorProfileComboBox);
    SXUtils::fillColorProfileComboBox(mRGBColorProfileComboBox, srgb, true);
    const int srgbRow = SXUtils::findColorProfileIndex(mRGBColorProfileComboBox, srgb);
    mRGBColorProfileComboBox->setCurrentIndex(srgbRow >= 0 ? srgbRow : 0);

    // The resolution comes first because the pixel size is derived from it: 13 x 19 inches at 300
    // per inch is 3900 x 5700 pixels.
    mResolution = 300.0;
    mPixelSize = presetInches(0) * mResolution;

    mNameEdit->setText(SXUtils::untitledName());
    mNameEdit->selectAll();

    // One unit code is given to the size boxes and the density box alike, so the codes for inch
    // and centimetre have to be the same in both classes.
    const char unit = QLocale().language() == QLocale::German ? SXSizeUnitComboBox::kCentimeters
                                                              : SXSizeUnitComboBox::kInches;
    mWidthSizeUnitComboBox->setSizeUnit(unit);
    mHeightSizeUnitComboBox->setSizeUnit(unit);
    mResolutionComboBox->setDensityUnit(unit);
    // With centimetres the field shows about 118.11 for 300 per inch; mResolution itself stays per
    // inch.
    mResolutionEdit->setValueAndBlockSignals(
        unit == SXDensityUnitComboBox::kPerInch ? mResolution : mResolution * kInchPerCm);
    showSizeInUnit(unit);

    // onAccepted is virtual, so a subclass's override runs. QDialog has already hidden the window
    // and set the result by then, which lets an override still change the result to rejected.
    connect(this, &QDialog::accepted, this, &SXNewFileDialog::onAccepted);
    connect(mPresetComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SXNewFileDialog::onPresetIndexChanged);
    connect(mWidthSizeUnitComboBox, &SXSizeUnitComboBox::sizeUnitChanged, this,
            &SXNewFileDialog::onSizeUnitChanged);
    connect(mHeightSizeUnitComboBox, &SXSizeUnitComboBox::sizeUnitChanged, this,
            &SXNewFileDialog::onSizeUnitChanged);
    connect(mSwapWidthAndHeightButton, &QToolButton::clicked, this,
            &SXNewFileDialog::onSwapWidthAndHeightClicked);
    connect(mResolutionComboBox, &SXDensityUnitComboBox::densityUnitChanged, this,
            &SXNewFileDialog::onDensityUnitChanged);
    connect(mWidthEdit, &TessolDoubleLineEdit::valueChanged, this, &SXNewFileDialog::onWidthChanged);
    connect(mHeightEdit, &TessolDoubleLineEdit::valueChanged, this, &SXNewFileDialog::onHeightChanged);
    connect(mResolutionEdit, &TessolDoubleLineEdit::valueChanged, this,
            &SXNewFileDialog::onResolutionChanged);
    // textEdited comes only from the user's typing, not from text set by code, so filling the
    // fields from a preset does not switch the box to "Custom".
    connect(mWidthEdit, &QLineEdit::textEdited, this, &SXNewFileDialog::setCustomPreset);
    connect(mHeightEdit, &QLineEdit::textEdited, this, &SXNewFileDialog::setCustomPreset);
}

SXNewFileDialog::~SXNewFileDialog() = default;

// Built anew for each conversion, so a changed mResolution counts from the next call on.
VXLengthRules SXNewFileDialog::lengthRules() const {
    // Centimetres as inches times 1/2.54, as the form always converted.
    return {mResolution, VXLengthResolutionUnit::kPerInch, VXLengthArithmetic::kMultiply};
}

// 8.5 inches at 300 per inch is 2550 pixels. Fractions are kept here; createDocument does the
// rounding.
double SXNewFileDialog::toPixels(double value, char unit) const {
    return VXLengthConvert(value, SXSizeUnitComboBox::lengthUnit(unit), VXLengthUnit::kPixels, lengthRules());
}

// Writes both fields from mPixelSize, which stays as it is. The signals are blocked because
// onWidthChanged and onHeightChanged would otherwise compute the pixel size back from the
// displayed numbers.
void SXNewFileDialog::showSizeInUnit(char unit) {
    const VXLengthUnit to = SXSizeUnitComboBox::lengthUnit(unit);
    mWidthEdit->setValueAndBlockSignals(
        VXLengthConvert(mPixelSize.width(), VXLengthUnit::kPixels, to, lengthRules()));
    mHeightEdit->setValueAndBlockSignals(
        VXLengthConvert(mPixelSize.height(), VXLengthUnit::kPixels, to, lengthRules()));
}

void SXNewFileDialog::onAccepted() {
    // A failure is logged where it arises; the plain form keeps no document.
    createDocument();
}

void SXNewFileDialog::onPresetIndexChanged(int index) {
    // The separator, "Custom" and -1 (no selection) leave the size alone.
    if (index < 0 || index >= kPresetCount) return;
    // Set before the unit boxes change, since their signal can lead to onSizeUnitChanged, which
    // shows mPixelSize. At 300 per inch, 8 x 10 becomes 2400 x 3000.
    mPixelSize = presetInches(index) * mResolution;
    if (mWidthSizeUnitComboBox->sizeUnit() != SXSizeUnitComboBox::kInches)
        mWidthSizeUnitComboBox->setSizeUnit(SXSizeUnitComboBox::kInches);
    if (mHeightSizeUnitComboBox->sizeUnit() != SXSizeUnitComboBox::kInches)
        mHeightSizeUnitComboBox->setSizeUnit(SXSizeUnitComboBox::kInches);
    // Needed even after the unit changes above: when both boxes were on inches already, nothing
    // else refreshes the fields.
    showSizeInUnit(SXSizeUnitComboBox::kInches);
}

// Keeps both boxes on one unit. The comparisons end the recursion: a signal raised by the second
// box finds both equal and only shows the size again.
void SXNewFileDialog::onSizeUnitChanged(char unit) {
    if (mWidthSizeUnitComboBox->sizeUnit() != unit) mWidthSizeUnitComboBox->setSizeUnit(unit);
    if (mHeightSizeUnitComboBox->sizeUnit() != unit) mHeightSizeUnitComboBox->setSizeUnit(unit);
    showSizeInUnit(unit);
}

// Swaps the pixel size and shows it again, 3900 x 5700 becoming 5700 x 3900. The width box's unit
// serves for both fields because onSizeUnitChanged keeps them equal.
void SXNewFileDialog::onSwapWidthAndHeightClicked() {
    mPixelSize.transpose();
    showSizeInUnit(mWidthSizeUnitComboBox->sizeUnit());
}

// Only the displayed number changes; the resolution and the pixel size stay.
void SXNewFileDialog::onDensityUnitChanged(char unit) {
    mResolutionEdit->setValueAndBlockSignals(
        unit == SXDensityUnitComboBox::kPerInch ? mResolution : mResolution * kInchPerCm);
}

void SXNewFileDialog::onWidthChanged(double value) {
    mPixelSize.setWidth(toPixels(value, mWidthSizeUnitComboBox->sizeUnit()));
}

void SXNewFileDialog::onHeightChanged(double value) {
    mPixelSize.setHeight(toPixels(value, mHeightSizeUnitComboBox->sizeUnit()));
}

void SXNewFileDialog::onResolutionChanged(double value) {
    // The resolution is updated before toPixels reads it. 100 per centimetre is stored as 254 per
    // inch; with another unit code the old value stays.
    const char densityUnit = mResolutionComboBox->unit();
    if (densityUnit == SXDensityUnitComboBox::kPerInch)
        mResolution = value;
    else if (densityUnit == SXDensityUnitComboBox::kPerCentimeter)
        mResolution = value * 2.54;
    // The printed size the fields show stays; the pixel count follows.
    const char unit = mWidthSizeUnitComboBox->sizeUnit();
    // An 8 x 10 inch size going from 300 to 150 per inch drops from 2400 x 3000 to 1200 x 1500
    // pixels.
    mPixelSize = QSizeF(toPixels(mWidthEdit->value(), unit), toPixels(mHeightEdit->value(), unit));
}

void SXNewFileDialog::setCustomPreset() {
    if (mPresetComboBox->currentIndex() >= kPresetCount) return;
    // Typing a size must never snap the fields back to a preset.
    const bool was = mPresetComboBox->blockSignals(true);
    // Finds the row by its translated text, so this string has to match the one the constructor
    // added.
    mPresetComboBox->setCurrentIndex(mPresetComboBox->findText(tr("Custom")));
    // Puts back the earlier state, so a block set by a caller survives.
    mPresetComboBox->blockSignals(was);
}

VXResult SXNewFileDialog::createDocument() {
    // Taken from the fields again, so the document matches what the user last saw.
    mPixelSize = QSizeF(toPixels(mWidthEdit->value(), mWidthSizeUnitComboBox->sizeUnit()),
                        toPixels(mHeightEdit->value(), mHeightSizeUnitComboBox->sizeUnit()));
    // Adding 0.5 and cutting off rounds to the nearest pixel: 10.2 cm at 300 per inch is about
    // 1204.72 and becomes 1205.
    const VXRect bounds{0, 0, int32_t(float(mPixelSize.width()) + 0.5f),
                        int32_t(float(mPixelSize.height()) + 0.5f)};
    // A depth box hidden on purpose means 16 bits. isHidden() is the right test because the dialog
    // is already closed when onAccepted runs: isVisible() would then be false for the plain form's
    // box too.
    const bool sixteen = mBitDepthComboBox->currentIndex() != 0 || mBitDepthComboBox->isHidden();
    const int32_t depth = sixteen ? 16 : 8;
    // Passed as displayed, together with the density box's unit, and therefore not converted to
    // per inch.
    const double density = mResolutionEdit->value();
    VXDocOwner doc(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 4, mResolutionComboBox->unit(),
                                         density, density));
    // Returns before mDocument is touched, so a document from an earlier call stays in place.
    if (!doc) return VX_LOG_EVENT(kVXErrNoMemory);
    if (!sixteen) VXDocSetOptions(doc.get(), 2);
    VXDocSetName(doc.get(), mNameEdit->text().toUtf8().constData());
    VXColorProfileOwner profile;
    const QByteArray profileName = mRGBColorProfileComboBox->currentData().toString().toUtf8();
    // A profile that cannot be created is no failure: the document is kept without this step and
    // the call still returns 0. SXNewCanvasDialog sets its own profile afterwards.
    if (VXColorProfileCreateDeviceNamed(profileName.constData(), profile.out()) == kVXNoErr && profile)
        VXDocSetColorProfile(doc.get(), profile.get());
    VXDocSetSizeUnitX(doc.get(), mWidthSizeUnitComboBox->sizeUnit());
    VXDocSetSizeUnitY(doc.get(), mHeightSizeUnitComboBox->sizeUnit());
    mDocument = std::move(doc);
    return kVXNoErr;
}

#include "moc_SXNewFileDialog.cpp"
