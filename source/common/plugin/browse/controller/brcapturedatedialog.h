#pragma once
// "Edit Capture Date": corrects the capture date of the selected photos in
// the catalog (and their sidecars when sidecars are written). The user sets
// a date, shifts each photo's own date by whole hours, or takes the file's
// creation date; with RAW and JPEG pairs grouped, the JPEG grouped with a
// RAW is corrected with it. Cancel changes nothing.
//
// The dialog runs through the dialog seam, so a headless run is answered
// there. The changes go onto the browse undo stack as one step when the
// plug-in has one; undo writes every photo's old date back. GUI thread only.

#include <QDialog>
#include <QList>

#include <functional>

#include "brcapturedatebase.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class QComboBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QGroupBox;
class QRadioButton;
class QWidget;
class VXPhotoLocation;

// One photo's correction: its key and the dates before and after.
struct BRCaptureDateChange {
    VXExploreKey key;
    QDateTime oldDate;
    QDateTime newDate;
    // The JPEG grouped with the RAW just before it: written only when the
    // RAW's write succeeded.
    bool partner = false;
};

class BRCaptureDateDialog : public QDialog, public BRCaptureDateBase {
    Q_OBJECT
public:
    // The JPEG grouped with a RAW key, or an empty key.
    using PartnerLookup = std::function<VXExploreKey(const VXExploreKey&)>;

    explicit BRCaptureDateDialog(PartnerLookup partner, QWidget* parent = nullptr);
    ~BRCaptureDateDialog() override;

    int32_t adjustmentType() const override { return mAdjustmentType; }
    QDateTime correctedDateTime() const override;
    int32_t timeZoneOffset() const override;

    // Shows the dialog for the most selected photo and, when accepted,
    // corrects every location's photo. False when there is no photo to show
    // or the user cancelled.
    bool run(const VXExploreKey& mostSelected, const QList<VXPhotoLocation*>& locations);
    // The corrections of the last accepted run, in the order written.
    const QList<BRCaptureDateChange>& changes() const { return mChanges; }

    // Writes one photo's capture date (and its sidecar when sidecars are
    // written). -1 without a catalog, key, photo or metadata; else the
    // catalog's code (logged unless 1007).
    static int32_t writeCaptureDate(const VXExploreKey& key, const QDateTime& dateTime);
    // The corrections for the locations as the dialog's settings say, read
    // from the catalog; nothing is written. Photos whose dates cannot be
    // read, whose new date is the old one, or whose new date is not a valid
    // date (a photo without a creation date) are left out, the last logged.
    QList<BRCaptureDateChange> planChanges(const QList<VXPhotoLocation*>& locations) const;
    // Writes planned corrections in order; a failing write skips that
    // photo's partner. The changes written.
    static QList<BRCaptureDateChange> applyChanges(const QList<BRCaptureDateChange>& planned);

    // The form, for tests and scripts.
    QRadioButton* specificDateButton() const { return mSpecificRadio; }
    QRadioButton* timeZoneButton() const { return mTimeZoneRadio; }
    QRadioButton* createDateButton() const { return mCreateDateRadio; }
    QComboBox* timeZoneComboBox() const { return mTimeZoneCombo; }
    QDateTimeEdit* originalEdit() const { return mOrigEdit; }
    QDateTimeEdit* correctedEdit() const { return mCorrectedEdit; }
    QWidget* timeZoneWidget() const { return mTimeZoneWidget; }
    QDialogButtonBox* buttonBox() const { return mButtons; }

    // The editors' format: the locale's short date with a four-digit year,
    // and its time with seconds.
    static QString mediumDateTimeFormat();

public slots:
    void onSpecificDateToggled(bool on);
    void onAdjustTimeZoneToggled(bool on);
    void onCreationDateToggled(bool on);
    void onTimeZoneIndexChanged(const QString& text);

private:
    void buildForm();
    int execThroughSeam();

    PartnerLookup mPartner;
    QList<VXPhotoLocation*> mLocations; // one reference each, set when accepted
    QList<BRCaptureDateChange> mChanges;
    QGroupBox* mAdjustmentBox = nullptr;
    QRadioButton* mCreateDateRadio = nullptr;
    QRadioButton* mTimeZoneRadio = nullptr;
    QRadioButton* mSpecificRadio = nullptr;
    QWidget* mTimeZoneWidget = nullptr;
    QComboBox* mTimeZoneCombo = nullptr;
    QGroupBox* mOriginalBox = nullptr;
    QDateTimeEdit* mOrigEdit = nullptr;
    QGroupBox* mCorrectedBox = nullptr;
    QDateTimeEdit* mCorrectedEdit = nullptr;
    QDialogButtonBox* mButtons = nullptr;
};
