/*
 * Lets the user choose one capture-date correction and applies it to a batch of photos as a single
 * undo step. run() loads one photo's dates into the editors and waits for the answer;
 * planChanges() then reads each location afresh and pairs old dates with new ones without writing.
 * The plan goes through applyChanges() to writeCaptureDate(), from the undo command's redo when
 * the plug-in has a stack, directly otherwise. The radio slots set mAdjustmentType, which
 * newDateFor() reads while planning.
 */
#include "brcapturedatedialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QRadioButton>
#include <QSpacerItem>
#include <QUndoCommand>
#include <QVBoxLayout>

#include "brplugin.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

const char* const kCaptureDateSource = "plugin/brcapturedatedialog";

// One undo step for a whole correction: redo writes the new dates (the
// push runs it), undo the old ones, each in the order the dialog planned.
class BRUndoCmdCaptureDate : public QUndoCommand {
public:
    explicit BRUndoCmdCaptureDate(QList<BRCaptureDateChange> changes) : mChanges(std::move(changes)) {
        setText(QCoreApplication::translate("BRCaptureDateDialog", "Edit Capture Date"));
    }
    // Each redo replaces mWritten with the changes that went through, so the next undo leaves
    // alone a photo whose write failed.
    void redo() override { mWritten = BRCaptureDateDialog::applyChanges(mChanges); }
    void undo() override {
        QList<BRCaptureDateChange> back;
        // The dates are swapped and the partner mark is cleared, so a JPEG gets its old date back
        // even if the write for its RAW fails. A photo that had no capture date ends up without
        // one again.
        for (const BRCaptureDateChange& change : mWritten)
            back.append({change.key, change.newDate, change.oldDate, false});
        BRCaptureDateDialog::applyChanges(back);
    }
    const QList<BRCaptureDateChange>& written() const { return mWritten; }

private:
    QList<BRCaptureDateChange> mChanges;
    QList<BRCaptureDateChange> mWritten;
};

} // namespace

BRCaptureDateDialog::BRCaptureDateDialog(PartnerLookup partner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      mPartner(std::move(partner)) {
    // This has to come first, as the lines after it use the widgets. The starting button and time
    // zone are set before the signals are connected, so no slot runs for them; mAdjustmentType and
    // the enabled state are set by hand to match.
    buildForm();
    mImportFlags = 0;
    mAdjustmentType = kSpecificDate;
    mOrigEdit->setReadOnly(true);
    mOrigEdit->setEnabled(false);
    mSpecificRadio->setChecked(true);
    mTimeZoneWidget->setEnabled(false);
    // Index 12 is "-1": buildForm() puts +12 down to +1 at 0 to 11, then -1 to -12 at 12 to 23.
    mTimeZoneCombo->setCurrentIndex(12);
    mCorrectedEdit->setWrapping(true);
    connect(mSpecificRadio, &QRadioButton::toggled, this, &BRCaptureDateDialog::onSpecificDateToggled);
    connect(mTimeZoneRadio, &QRadioButton::toggled, this, &BRCaptureDateDialog::onAdjustTimeZoneToggled);
    connect(mCreateDateRadio, &QRadioButton::toggled, this, &BRCaptureDateDialog::onCreationDateToggled);
    connect(mTimeZoneCombo, &QComboBox::currentTextChanged, this,
            &BRCaptureDateDialog::onTimeZoneIndexChanged);
    connect(mButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    const QString format = mediumDateTimeFormat();
    mOrigEdit->setDisplayFormat(format);
    mCorrectedEdit->setDisplayFormat(format);
}

BRCaptureDateDialog::~BRCaptureDateDialog() {
    // Gives back the references taken by the last accepted run().
    for (VXPhotoLocation* location : mLocations)
        location->Release();
}

void BRCaptureDateDialog::buildForm() {
    setObjectName(QStringLiteral("BRCaptureDateDialog"));
    resize(288, 334);
    setWindowTitle(tr("Edit Capture Date"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    mAdjustmentBox = new QGroupBox(tr("Adjustment Type"), this);
    mAdjustmentBox->setObjectName(QStringLiteral("adjustmentType"));
    auto* formLayout = new QFormLayout(mAdjustmentBox);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    mCreateDateRadio = new QRadioButton(tr("Set to Create Date"), mAdjustmentBox);
    mCreateDateRadio->setObjectName(QStringLiteral("createDateRadioButton"));
    mTimeZoneRadio = new QRadioButton(tr("Adjust Timezone  "), mAdjustmentBox);
    mTimeZoneRadio->setObjectName(QStringLiteral("timezoneRadioButton"));
    mTimeZoneRadio->setMinimumHeight(26);
    mSpecificRadio = new QRadioButton(tr("Set Specific Date "), mAdjustmentBox);
    mSpecificRadio->setObjectName(QStringLiteral("specificDateRadioButton"));
    // The three buttons exclude each other through the slots, as the
    // time-zone one shares its row with the combo box.
    mCreateDateRadio->setAutoExclusive(false);
    mTimeZoneRadio->setAutoExclusive(false);
    mSpecificRadio->setAutoExclusive(false);
    mTimeZoneWidget = new QWidget(mAdjustmentBox);
    mTimeZoneWidget->setObjectName(QStringLiteral("timeZoneWidget"));
    mTimeZoneWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mTimeZoneWidget->setMinimumHeight(26);
    auto* horizontalLayout = new QHBoxLayout(mTimeZoneWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    mTimeZoneCombo = new QComboBox(mTimeZoneWidget);
    mTimeZoneCombo->setObjectName(QStringLiteral("timezoneComboBox"));
    mTimeZoneCombo->setMaximumWidth(60);
    // The item text is the data: timeZoneOffset() parses it, and text that is not a whole number
    // would read as 0. A change in order or count also moves the index the constructor selects.
    for (int hours = 12; hours >= 1; --hours)
        mTimeZoneCombo->addItem(QStringLiteral("+%1").arg(hours));
    for (int hours = 1; hours <= 12; ++hours)
        mTimeZoneCombo->addItem(QStringLiteral("-%1").arg(hours));
    horizontalLayout->addWidget(mTimeZoneCombo);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    formLayout->addRow(mCreateDateRadio);
    formLayout->addRow(mTimeZoneRadio, mTimeZoneWidget);
    formLayout->addRow(mSpecificRadio);
    verticalLayout->addWidget(mAdjustmentBox);

    mOriginalBox = new QGroupBox(tr("Original"), this);
    mOriginalBox->setObjectName(QStringLiteral("originalGroupBox"));
    auto* verticalLayout4 = new QVBoxLayout(mOriginalBox);
    verticalLayout4->setObjectName(QStringLiteral("verticalLayout_4"));
    mOrigEdit = new QDateTimeEdit(mOriginalBox);
    mOrigEdit->setObjectName(QStringLiteral("origDateTimeEdit"));
    verticalLayout4->addWidget(mOrigEdit);
    verticalLayout->addWidget(mOriginalBox);

    mCorrectedBox = new QGroupBox(tr("Corrected"), this);
    mCorrectedBox->setObjectName(QStringLiteral("correctedGroupBox"));
    auto* verticalLayout2 = new QVBoxLayout(mCorrectedBox);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    mCorrectedEdit = new QDateTimeEdit(mCorrectedBox);
    mCorrectedEdit->setObjectName(QStringLiteral("correctedDateTimeEdit"));
    mCorrectedEdit->setCalendarPopup(false);
    verticalLayout2->addWidget(mCorrectedEdit);
    verticalLayout->addWidget(mCorrectedBox);

    mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtons->setObjectName(QStringLiteral("buttonBox"));
    verticalLayout->addWidget(mButtons);
}

QString BRCaptureDateDialog::mediumDateTimeFormat() {
    const QLocale locale;
    QString date = locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year is ambiguous in a capture date.
    if (!date.contains(QLatin1String("yyyy"))) date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // "h:mm AP" becomes "h:mm:ss AP". As with the year above, the check keeps a format that is
    // already long enough from being extended twice.
    if (!time.contains(QLatin1String("ss"))) time.replace(QLatin1String("mm"), QLatin1String("mm:ss"));
    return date + QLatin1Char(' ') + time;
}

QDateTime BRCaptureDateDialog::correctedDateTime() const {
    return mCorrectedEdit->dateTime();
}

int32_t BRCaptureDateDialog::timeZoneOffset() const {
    // "+5" reads as 5 and "-5" as -5.
    return mTimeZoneCombo->currentText().toInt(nullptr, 10);
}

// Unchecking the other buttons fires their slots with false, and those return at once. The
// corrected editor goes back to the shown photo's capture date, if valid, dropping any shifted or
// creation date previewed there.
void BRCaptureDateDialog::onSpecificDateToggled(bool on) {
    if (!on) return;
    {
        const QSignalBlocker block(mCorrectedEdit);
        if (mCaptureDate.isValid()) mCorrectedEdit->setDateTime(mCaptureDate);
    }
    mAdjustmentType = kSpecificDate;
    mTimeZoneRadio->setChecked(false);
    mCreateDateRadio->setChecked(false);
    mTimeZoneWidget->setEnabled(false);
    mCorrectedEdit->setReadOnly(false);
}

// Only a preview for the shown photo; planChanges() shifts each photo's own date. With "+5", an
// original of 22:10 shows 03:10 on the next day.
void BRCaptureDateDialog::onAdjustTimeZoneToggled(bool on) {
    if (!on) return;
    mAdjustmentType = kTimeZoneShift;
    mSpecificRadio->setChecked(false);
    mCreateDateRadio->setChecked(false);
    mCorrectedEdit->setReadOnly(true);
    mTimeZoneWidget->setEnabled(true);
    const QSignalBlocker block(mCorrectedEdit);
    mCorrectedEdit->setDateTime(shiftHours(timeZoneOffset(), mOrigEdit->dateTime()));
}

// The preview needs a valid creation date of the shown photo, but the choice holds without one, as
// planChanges() reads the creation date of each photo.
void BRCaptureDateDialog::onCreationDateToggled(bool on) {
    if (!on) return;
    mAdjustmentType = kCreationDate;
    mSpecificRadio->setChecked(false);
    mTimeZoneRadio->setChecked(false);
    if (mCreationDate.isValid()) {
        const QSignalBlocker block(mCorrectedEdit);
        mCorrectedEdit->setDateTime(mCreationDate);
        mCorrectedEdit->setReadOnly(true);
    }
}

// Starts from the original editor, not the corrected one, so offsets picked in turn do not add up:
// +3 and then +5 shows a shift of 5 hours, not 8.
void BRCaptureDateDialog::onTimeZoneIndexChanged(const QString& text) {
    const QSignalBlocker block(mCorrectedEdit);
    mCorrectedEdit->setDateTime(shiftHours(text.toInt(nullptr, 10), mOrigEdit->dateTime()));
}

// Shows the dialog modally unless the seam has a responder or answers without showing. A seam
// answer is turned into accept() or reject(), so result() holds the outcome just as it does after
// exec().
int BRCaptureDateDialog::execThroughSeam() {
    if (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing()) return exec();
    TessolDialogRequest request;
    request.kind = QStringLiteral("dialog");
    request.title = windowTitle();
    request.text = tr("Edit Capture Date");
    request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    request.escapeButton = QMessageBox::Cancel;
    // The responder may set the form (it finds the dialog by its object
    // name) before it answers.
    if (TessolDialogSeam::answer(request) == QDialog::Accepted)
        accept();
    else
        reject();
    return result();
}

bool BRCaptureDateDialog::run(const VXExploreKey& mostSelected, const QList<VXPhotoLocation*>& locations) {
    mChanges.clear();
    VXPhotoLocation* shown = nullptr;
    if (VXPhotoLocationFactory::initialize(mostSelected, &shown) != kVXNoErr || !shown) return false;
    // These dates serve the editors and the slots' previews. The old dates kept for undo come from
    // planChanges().
    readPhotoDates(shown, &mCreationDate, &mCaptureDate);
    shown->Release();
    if (!mCaptureDate.isNull()) {
        mOrigEdit->setDateTime(mCaptureDate);
        mCorrectedEdit->setDateTime(mCaptureDate);
    }
    // Cancel returns before mLocations is touched, so references from an earlier accepted run stay
    // until the next accepted run or the destructor.
    if (execThroughSeam() != QDialog::Accepted) return false;

    for (VXPhotoLocation* location : mLocations)
        location->Release();
    mLocations = locations;
    for (VXPhotoLocation* location : mLocations)
        location->AddRef();
    const QList<BRCaptureDateChange> planned = planChanges(mLocations);
    // Having nothing to change still counts as accepted: changes() is empty and no empty step
    // lands on the undo stack.
    if (planned.isEmpty()) return true;
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (plugin && plugin->undoStack()) {
        auto* command = new BRUndoCmdCaptureDate(planned);
        plugin->pushUndoCommand(command); // the stack takes it and runs redo, which writes
        // The list is filled by redo, so it is read after the push. It is shorter than the plan
        // when a write failed.
        mChanges = command->written();
    } else {
        mChanges = applyChanges(planned);
    }
    return true;
}

QList<BRCaptureDateChange> BRCaptureDateDialog::planChanges(const QList<VXPhotoLocation*>& locations) const {
    QList<BRCaptureDateChange> planned;
    SXSettings* settings = SXSettings::sharedInstance();
    const bool grouped = settings && settings->groupRawPlusJpg();
    for (VXPhotoLocation* location : locations) {
        QDateTime creation, oldCapture;
        if (readPhotoDates(location, &creation, &oldCapture) != 0) continue;
        const QDateTime newDate = newDateFor(creation, oldCapture);
        // A photo that already has the new date is skipped before its partner is looked up, so the
        // JPEG is not written either.
        if (newDate == oldCapture) continue;
        const VXExploreKey key = location->key();
        if (!key.isValid()) continue;
        // An invalid new date (no creation date to take, nothing to shift)
        // would erase the photo's capture date: it is left as it is.
        if (!newDate.isValid()) {
            VXLogWithParams(kVXLogInfo, nullptr, kVXErrBadArgument,
                            "%s: no valid new capture date for %s; left unchanged", kCaptureDateSource,
                            qUtf8Printable(location->path().toString()));
            continue;
        }
        planned.append({key, oldCapture, newDate, false});
        // The partner gets the RAW's new date, not one worked out from its own: with a shift of
        // +1, a RAW at 10:00 and a JPEG at 10:02 both end at 11:00. Its old date is read for undo.
        // It must directly follow its RAW in the list, as applyChanges() relies on that order.
        const VXExploreKey partner = grouped && mPartner ? mPartner(key) : VXExploreKey();
        if (partner.isValid() && partner != key) {
            VXPhotoLocation* partnerLocation = nullptr;
            QDateTime partnerCreation, partnerOld;
            if (VXPhotoLocationFactory::initialize(partner, &partnerLocation) == kVXNoErr &&
                partnerLocation) {
                readPhotoDates(partnerLocation, &partnerCreation, &partnerOld);
                partnerLocation->Release();
            }
            planned.append({partner, partnerOld, newDate, true});
        }
    }
    return planned;
}

QList<BRCaptureDateChange> BRCaptureDateDialog::applyChanges(const QList<BRCaptureDateChange>& planned) {
    QList<BRCaptureDateChange> written;
    // Holds the outcome of the latest change that is not a partner. For RAW 1, JPEG 1, RAW 2, JPEG
    // 2 with RAW 1 failing, JPEG 1 is skipped, RAW 2 resets the flag and JPEG 2 is written.
    bool lastFailed = false;
    for (const BRCaptureDateChange& change : planned) {
        if (change.partner && lastFailed) continue;
        const int32_t err = writeCaptureDate(change.key, change.newDate);
        if (!change.partner) lastFailed = err != 0;
        if (err == 0) written.append(change);
    }
    return written;
}

// Changes the metadata of a copy read from the catalog, then stores it with update(). The date is
// not checked: undo passes an invalid one for a photo that had no capture date.
int32_t BRCaptureDateDialog::writeCaptureDate(const VXExploreKey& key, const QDateTime& dateTime) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !key.isValid()) return -1;
    VXExplorePhoto* photo = nullptr;
    if (catalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) return -1;
    VXExploreBaseItemOwner owner(photo);
    if (!photo->hasMetadata()) return -1;
    {
        // The whole metadata is read and set back under one lock, which keeps the other fields;
        // the lock ends with the block, before update() gets the photo.
        VXExploreItemLocker lock(photo);
        VXExploreMetadata metadata = photo->metadata();
        metadata.captureDate = dateTime;
        photo->setMetadata(metadata);
    }
    SXSettings* settings = SXSettings::sharedInstance();
    const bool sidecars = !settings || settings->writeNonDestructiveSidecars();
    const VXResult err =
        catalog->update(photo, sidecars ? kVXExploreWriteSidecar : kVXExploreWriteProperties, QString());
    // A cancelled write is not logged but is still returned, so applyChanges() counts it as
    // failed.
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, nullptr, err, "%s: the capture date could not be written",
                        kCaptureDateSource);
    return err;
}

#include "moc_brcapturedatedialog.cpp"
