/*
 * Keeps one adjustment type, a specific date, an hour shift and the selected photo's dates, and
 * shows the capture date that follows from them. User actions land in the slots, which change that
 * state, mostly redraw through updateControls, and emit paramsChanged. updateControls blocks the
 * child widgets' signals, so a redraw does not come back as user input. Values enter from import
 * parameters through setParams and leave through updateParams, while the prefs hold just the
 * on/off and expanded flags. The on/off switch is separate from the type, so switching the pane
 * off does not forget what was chosen.
 */
#include "brimporteditcapturedatepane.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVariant>

#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolToolButton.h"

namespace {
// Index of the "-1" entry, the combo's default. The positive shifts come first, from the largest
// down to "+1", so "-1" sits at the index equal to kMaxTimeZoneAdjustment; this number must change
// with that constant or with the fill order.
constexpr int kMinusOneIndex = 12;
const QString kDateFormat = QStringLiteral("MMM d, yyyy h:mm:ss AP");
} // namespace

BRImportEditCaptureDatePane::BRImportEditCaptureDatePane(SelectedDates selectedDates, QWidget* parent)
    : TessolPaneControlsWidget(tr("Edit Capture Date"), parent), mSelectedDates(std::move(selectedDates)) {
    setObjectName(QStringLiteral("BRImportEditCaptureDatePane"));
    mAdjustmentType = 0;
    mBody = new QWidget(this);
    auto* grid = new QGridLayout(mBody);
    grid->setContentsMargins(8, 4, 8, 8);
    grid->setSpacing(4);
    auto* typeLabel = new TessolLabel(tr("    Adjustment Type:"), mBody);
    typeLabel->setObjectName(QStringLiteral("mLabel"));
    mSpecificBox = new TessolCheckBox(tr("Set Specific Date"), mBody);
    mSpecificBox->setObjectName(QStringLiteral("specificDateRadioButton"));
    mTimeZoneBox = new TessolCheckBox(tr("Adjust TimeZone"), mBody);
    mTimeZoneBox->setObjectName(QStringLiteral("timezoneRadioButton"));
    mCreationBox = new TessolCheckBox(tr("Set To Creation Date"), mBody);
    mCreationBox->setObjectName(QStringLiteral("createDateRadioButton"));
    // Exclusive grouping makes the three check boxes behave like radio buttons.
    mGroup = new QButtonGroup(this);
    mGroup->setExclusive(true);
    for (TessolCheckBox* b : {mSpecificBox, mTimeZoneBox, mCreationBox}) {
        b->setMinimumSize(160, 22);
        mGroup->addButton(b);
    }
    mTimeZoneCombo = new TessolComboBox(mBody);
    mTimeZoneCombo->setObjectName(QStringLiteral("timezoneComboBox"));
    mTimeZoneCombo->setComboStyle(0);
    mTimeZoneCombo->setFixedWidth(56);
    // Whole hours either way; no zero shift is offered.
    for (int h = BRImportParams::kMaxTimeZoneAdjustment; h >= 1; --h)
        mTimeZoneCombo->addItem(QStringLiteral("+%1").arg(h));
    // Continues straight on from "+1", so the list runs in falling order with no "0" entry
    // between.
    for (int h = 1; h <= BRImportParams::kMaxTimeZoneAdjustment; ++h)
        mTimeZoneCombo->addItem(QStringLiteral("-%1").arg(h));
    auto* timeZoneRow = new QWidget(mBody);
    auto* tzLayout = new QHBoxLayout(timeZoneRow);
    tzLayout->setContentsMargins(0, 0, 0, 0);
    tzLayout->setSpacing(5);
    tzLayout->addWidget(mTimeZoneBox);
    tzLayout->addWidget(mTimeZoneCombo);
    tzLayout->addStretch(1);
    mOriginalLabel = new TessolLabel(tr("Original:"), mBody);
    mOriginalLabel->setObjectName(QStringLiteral("originalLabel"));
    mCorrectedLabel = new TessolLabel(tr("Corrected:"), mBody);
    mCorrectedLabel->setObjectName(QStringLiteral("correctedLabel"));
    for (TessolLabel* l : {mOriginalLabel, mCorrectedLabel}) {
        l->setMinimumSize(78, 22);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    mOriginalEdit = new QDateTimeEdit(mBody);
    mOriginalEdit->setObjectName(QStringLiteral("origDateTimeEdit"));
    mCorrectedEdit = new QDateTimeEdit(mBody);
    mCorrectedEdit->setObjectName(QStringLiteral("correctedDateTimeEdit"));
    for (QDateTimeEdit* e : {mOriginalEdit, mCorrectedEdit})
        e->setDisplayFormat(kDateFormat);
    mOriginalEdit->setReadOnly(true);
    mOriginalEdit->setEnabled(false);
    grid->addWidget(typeLabel, 0, 0, 1, 2);
    grid->addWidget(mSpecificBox, 1, 1);
    grid->addWidget(timeZoneRow, 2, 1);
    grid->addWidget(mCreationBox, 3, 1);
    grid->addWidget(mOriginalLabel, 4, 0);
    grid->addWidget(mOriginalEdit, 4, 1);
    grid->addWidget(mCorrectedLabel, 5, 0);
    grid->addWidget(mCorrectedEdit, 5, 1);
    grid->setColumnStretch(1, 1);
    setControls(mBody);
    // The pane starts switched off. The switch is set silently, so mBody has to be disabled by
    // hand to match it.
    setOnOffVisible(true);
    setOnOffCheckedAndBlockSignals(false);
    mBody->setEnabled(false);
    mSpecificBox->setChecked(true); // before the connections: the type stays 0
    mTimeZoneCombo->setEnabled(false);
    mTimeZoneCombo->setCurrentIndex(kMinusOneIndex);
    // The reset button goes in the header, outside mBody, so disabling mBody does not disable it.
    auto* reset = new TessolResetToolButton(this);
    reset->setObjectName(QStringLiteral("mResetButton"));
    setRightHeaderWidget(reset);
    connect(reset, &QAbstractButton::clicked, this, &BRImportEditCaptureDatePane::onReset);
    connect(mSpecificBox, &QAbstractButton::toggled, this,
            &BRImportEditCaptureDatePane::onSpecificDateToggled);
    connect(mTimeZoneBox, &QAbstractButton::toggled, this,
            &BRImportEditCaptureDatePane::onAdjustTimeZoneToggled);
    connect(mCreationBox, &QAbstractButton::toggled, this,
            &BRImportEditCaptureDatePane::onCreationDateToggled);
    connect(mTimeZoneCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &BRImportEditCaptureDatePane::onTimeZoneIndexChanged);
    connect(mCorrectedEdit, &QDateTimeEdit::dateTimeChanged, this,
            &BRImportEditCaptureDatePane::onCorrectedDateTimeChange);
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &BRImportEditCaptureDatePane::onOnOff);
}

// toInt accepts a leading sign, so "+5" gives 5 and "-3" gives -3. The entry texts must therefore
// stay plain signed numbers.
int32_t BRImportEditCaptureDatePane::timeZoneOffset() const {
    return mTimeZoneCombo->currentText().toInt(nullptr, 10);
}

// Without a callback, or when it returns false, the dates from the last successful read stay in
// place.
void BRImportEditCaptureDatePane::readSelectedItemDates() {
    if (!mSelectedDates) return;
    QDateTime capture, creation;
    if (!mSelectedDates(&capture, &creation)) return;
    mCaptureDate = capture;
    mCreationDate = creation;
}

// Picks the specific date already held, else the photo's capture date, else the current time. The
// pick is stored, so the clock fallback does not move on with each redraw, and selecting another
// photo later does not replace it.
QDateTime BRImportEditCaptureDatePane::specificDateOrDefault() {
    QDateTime d = mCaptureDateSpecific;
    if (d.isNull()) d = mCaptureDate;
    if (d.isNull()) d = QDateTime::currentDateTime();
    if (d != mCaptureDateSpecific) mCaptureDateSpecific = d;
    return d;
}

// Changes just the displayed date. With the signal blocked, the shifted date is not taken for a
// typed one, and mCaptureDateSpecific keeps its value.
void BRImportEditCaptureDatePane::previewTimeZoneShift(int32_t hours) {
    const QSignalBlocker b(mCorrectedEdit);
    mCorrectedEdit->setDateTime(shiftHours(hours, mCaptureDate));
}

// Brings every control in line with mAdjustmentType and the stored dates. It can be called at any
// time, because the blockers keep the slots from running.
void BRImportEditCaptureDatePane::updateControls() {
    const QSignalBlocker b1(mCorrectedEdit), b2(mSpecificBox), b3(mTimeZoneBox), b4(mCreationBox),
        b5(mTimeZoneCombo);
    // Qt refuses to uncheck the checked button of an exclusive group. For type 0 the group is
    // opened first so that all three boxes can be cleared, then made exclusive again.
    mGroup->setExclusive(mAdjustmentType != 0);
    mSpecificBox->setChecked(mAdjustmentType == kSpecificDate);
    mTimeZoneBox->setChecked(mAdjustmentType == kTimeZoneShift);
    mCreationBox->setChecked(mAdjustmentType == kCreationDate);
    mGroup->setExclusive(true);
    mTimeZoneCombo->setEnabled(mAdjustmentType == kTimeZoneShift);
    mCorrectedEdit->setReadOnly(mAdjustmentType != kSpecificDate);
    mCorrectedEdit->setEnabled(mAdjustmentType == kSpecificDate);
    switch (mAdjustmentType) {
    case kSpecificDate:
        mCorrectedEdit->setDateTime(specificDateOrDefault());
        break;
    case kTimeZoneShift:
        previewTimeZoneShift(timeZoneOffset());
        break;
    case kCreationDate:
        // Without a valid creation date the edit keeps what it showed, which lets the fallback set
        // in selectionChanged survive this call.
        if (mCreationDate.isValid()) mCorrectedEdit->setDateTime(mCreationDate);
        break;
    default:
        break;
    }
    const bool known = !mCaptureDate.isNull();
    if (known) mOriginalEdit->setDateTime(mCaptureDate);
    mOriginalEdit->setVisible(known);
    mOriginalLabel->setVisible(known);
    // Time-zone and creation-date previews are shown only when a capture date is known. A specific
    // date does not depend on the photo, so its row is shown either way. Type 0 hides the row.
    const bool corrected = known ? mAdjustmentType != 0 : mAdjustmentType == kSpecificDate;
    mCorrectedEdit->setVisible(corrected);
    mCorrectedLabel->setVisible(corrected);
}

// isHidden reflects the widget's own flag, so the answer holds even while the pane or a parent is
// not on screen; isVisible would be false then.
bool BRImportEditCaptureDatePane::originalRowShown() const {
    return !mOriginalEdit->isHidden();
}

bool BRImportEditCaptureDatePane::correctedRowShown() const {
    return !mCorrectedEdit->isHidden();
}

void BRImportEditCaptureDatePane::selectionChanged() {
    readSelectedItemDates();
    // For the creation-date type, a photo without such a date previews the current time instead of
    // the previous photo's date.
    if (!mCaptureDate.isNull()) {
        const QSignalBlocker b(mCorrectedEdit);
        if (mAdjustmentType == kSpecificDate)
            mCorrectedEdit->setDateTime(specificDateOrDefault());
        else if (mAdjustmentType == kCreationDate)
            mCorrectedEdit->setDateTime(mCreationDate.isNull() ? QDateTime::currentDateTime()
                                                               : mCreationDate);
    }
    updateControls();
}

// Also runs with false when another box takes over. Such a switch emits paramsChanged twice, the
// first time while mAdjustmentType still holds the old type.
void BRImportEditCaptureDatePane::onSpecificDateToggled(bool checked) {
    if (checked) {
        mAdjustmentType = kSpecificDate;
        updateControls();
    }
    emit paramsChanged();
}

void BRImportEditCaptureDatePane::onAdjustTimeZoneToggled(bool checked) {
    if (checked) {
        mAdjustmentType = kTimeZoneShift;
        updateControls();
    }
    emit paramsChanged();
}

void BRImportEditCaptureDatePane::onCreationDateToggled(bool checked) {
    if (checked) {
        mAdjustmentType = kCreationDate;
        updateControls();
    }
    emit paramsChanged();
}

void BRImportEditCaptureDatePane::onTimeZoneIndexChanged(int) {
    previewTimeZoneShift(timeZoneOffset());
    emit paramsChanged();
}

// Takes over only edits made for a specific date; an unchanged value is dropped so listeners are
// not told twice.
void BRImportEditCaptureDatePane::onCorrectedDateTimeChange(const QDateTime& dateTime) {
    if (mAdjustmentType != kSpecificDate || dateTime == mCaptureDateSpecific) return;
    mCaptureDateSpecific = dateTime;
    emit paramsChanged();
}

// Goes back to a specific date, starting from the photo's capture date or else the current time.
// The on/off switch is left alone. The combo is blocked so that one reset emits paramsChanged
// once.
void BRImportEditCaptureDatePane::onReset() {
    mAdjustmentType = kSpecificDate;
    {
        const QSignalBlocker b(mTimeZoneCombo);
        mTimeZoneCombo->setCurrentIndex(kMinusOneIndex);
    }
    mCaptureDateSpecific = mCaptureDate.isNull() ? QDateTime::currentDateTime() : mCaptureDate;
    updateControls();
    emit paramsChanged();
}

void BRImportEditCaptureDatePane::onOnOff(bool on) {
    mBody->setEnabled(on);
    // Type 0 means nothing has been chosen yet, so the checked box decides, with the specific date
    // as fallback. A type chosen earlier is kept when the pane is switched on again.
    if (on && mAdjustmentType == 0) {
        mAdjustmentType = mSpecificBox->isChecked()   ? kSpecificDate
                          : mTimeZoneBox->isChecked() ? kTimeZoneShift
                          : mCreationBox->isChecked() ? kCreationDate
                                                      : kSpecificDate;
        updateControls();
    }
    emit paramsChanged();
}

void BRImportEditCaptureDatePane::showEvent(QShowEvent* event) {
    TessolPaneControlsWidget::showEvent(event);
    // If the type is still 0, this clears the box the constructor checked and hides the corrected
    // row.
    updateControls();
}

void BRImportEditCaptureDatePane::setAdjustment(int32_t type, int32_t hours, const QDateTime& specific) {
    if (specific.isValid()) mCaptureDateSpecific = specific;
    // Builds the text exactly as the combo was filled: 5 becomes "+5", -3 becomes "-3". Hours
    // without an entry, such as 0, leave the combo as it is.
    const int index =
        mTimeZoneCombo->findText(hours > 0 ? QStringLiteral("+%1").arg(hours) : QString::number(hours));
    if (index >= 0) {
        const QSignalBlocker b(mTimeZoneCombo);
        mTimeZoneCombo->setCurrentIndex(index);
    }
    // Must come before the type is assigned: switching on can run onOnOff, which replaces type 0
    // with one of its own choice. Passing type 0 does not switch the pane off.
    if (type != 0 && !isOnOffChecked()) setOnOffChecked(true);
    mAdjustmentType = type;
    updateControls();
    emit paramsChanged();
}

bool BRImportEditCaptureDatePane::updateParams(BRImportParams* params, bool forPreset) {
    if (!params) return true;
    if (!isOnOffChecked()) {
        if (!forPreset) return true;
        params->mCaptureDateAdjustment = BRImportParams::kKeepCaptureDate;
    } else {
        params->mCaptureDateAdjustment = mAdjustmentType;
    }
    // Hours and specific date are written whatever the type, so a preset saved with the pane off
    // still carries them.
    params->mTimeZoneAdjustment = timeZoneOffset();
    params->mSpecificCaptureDate = mCaptureDateSpecific;
    return true;
}

// Loads the parameters without emitting paramsChanged. The selected photo's dates are read first,
// even when params is null.
void BRImportEditCaptureDatePane::setParams(const BRImportParams* params, bool) {
    readSelectedItemDates();
    if (!params) return;
    const int32_t type = params->mCaptureDateAdjustment;
    {
        // Blocking the pane's own signals keeps onOnOff from running, so mBody is enabled by hand
        // below.
        const QSignalBlocker b(this);
        setOnOffChecked(type != BRImportParams::kKeepCaptureDate);
    }
    mBody->setEnabled(isOnOffChecked());
    // A "keep" value only switches the pane off; the previous type stays for when it is switched
    // on again.
    if (type != BRImportParams::kKeepCaptureDate) mAdjustmentType = type;
    if (params->mSpecificCaptureDate.isValid()) mCaptureDateSpecific = params->mSpecificCaptureDate;
    const int32_t hours = params->mTimeZoneAdjustment;
    // Zero has no entry, so 0 and hours outside the list both end up on "-1", whereas
    // setAdjustment leaves the combo unchanged.
    const int index = hours == 0 ? -1
                                 : mTimeZoneCombo->findText(hours > 0 ? QStringLiteral("+%1").arg(hours)
                                                                      : QString::number(hours));
    {
        const QSignalBlocker b(mTimeZoneCombo);
        mTimeZoneCombo->setCurrentIndex(index >= 0 ? index : kMinusOneIndex);
    }
    updateControls();
}

void BRImportEditCaptureDatePane::loadPrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    QVariant v;
    if (prefs->getValue(BRImportPrefs::kGroupCaptureDate, BRImportPrefs::kPaneEnabled, &v)) {
        // The silent setter does not reach onOnOff, so mBody follows by hand.
        setOnOffCheckedAndBlockSignals(v.toBool());
        mBody->setEnabled(v.toBool());
    } else {
        mBody->setEnabled(false);
    }
    // v still holds the earlier value, so it is read only if this lookup succeeds; a missing entry
    // collapses the pane.
    setExpanded(prefs->getValue(BRImportPrefs::kGroupCaptureDate, BRImportPrefs::kPaneExpanded, &v) &&
                v.toBool());
}

void BRImportEditCaptureDatePane::savePrefs(IAddPhotosPrefs* prefs) {
    if (!prefs) return;
    prefs->setValue(BRImportPrefs::kGroupCaptureDate, BRImportPrefs::kPaneExpanded, isExpanded());
    prefs->setValue(BRImportPrefs::kGroupCaptureDate, BRImportPrefs::kPaneEnabled, isOnOffChecked());
}
