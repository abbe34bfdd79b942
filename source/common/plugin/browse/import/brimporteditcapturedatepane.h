#pragma once
// The import dialog's "Edit Capture Date" pane: how the capture date of
// every imported photo is rewritten (switched off: not at all; a specific
// date and time; a shift by whole hours, a time-zone correction; the file's
// creation date), with the selected photo's recorded date ("Original:") and
// the date it will get ("Corrected:"). Its state is kept in the prefs group
// "capture_date".

#include <QDateTime>

#include <functional>

#include "brcapturedatebase.h"
#include "vx/widgets/TessolPanes.h"

class BRImportParams;
class IAddPhotosPrefs;
class QButtonGroup;
class QDateTimeEdit;
class TessolCheckBox;
class TessolComboBox;
class TessolLabel;

class BRImportEditCaptureDatePane : public TessolPaneControlsWidget, public BRCaptureDateBase {
    Q_OBJECT
public:
    // The recorded capture date and the creation date of the photo the
    // grid shows selected; false when there is none.
    using SelectedDates = std::function<bool(QDateTime* capture, QDateTime* creation)>;

    explicit BRImportEditCaptureDatePane(SelectedDates selectedDates, QWidget* parent = nullptr);

    // The shift of a time-zone correction: the combo's text as a number.
    int32_t timeZoneOffset() const override;
    QDateTime correctedDateTime() const override { return mCaptureDateSpecific; }
    int32_t adjustmentType() const override { return mAdjustmentType; }

    // Always true. Switched off: type 0 for a preset, nothing for a run.
    bool updateParams(BRImportParams* params, bool forPreset);
    void setParams(const BRImportParams* params, bool switchOn);
    void loadPrefs(IAddPhotosPrefs* prefs);
    void savePrefs(IAddPhotosPrefs* prefs);
    // The grid's selection moved: the preview follows it.
    void selectionChanged();

    // For the test route and the tests.
    void setAdjustment(int32_t type, int32_t hours, const QDateTime& specific);
    TessolComboBox* timeZoneCombo() const { return mTimeZoneCombo; }
    QDateTimeEdit* originalEdit() const { return mOriginalEdit; }
    QDateTimeEdit* correctedEdit() const { return mCorrectedEdit; }
    bool originalRowShown() const;
    bool correctedRowShown() const;

signals:
    void paramsChanged();

private slots:
    void onReset();
    void onSpecificDateToggled(bool checked);
    void onAdjustTimeZoneToggled(bool checked);
    void onCreationDateToggled(bool checked);
    void onTimeZoneIndexChanged(int index);
    void onCorrectedDateTimeChange(const QDateTime& dateTime);
    void onOnOff(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readSelectedItemDates();
    QDateTime specificDateOrDefault();
    void previewTimeZoneShift(int32_t hours);
    void updateControls();

    SelectedDates mSelectedDates;
    QDateTime mCaptureDateSpecific;
    QWidget* mBody = nullptr;
    QButtonGroup* mGroup = nullptr;
    TessolCheckBox* mSpecificBox = nullptr;
    TessolCheckBox* mTimeZoneBox = nullptr;
    TessolCheckBox* mCreationBox = nullptr;
    TessolComboBox* mTimeZoneCombo = nullptr;
    TessolLabel* mOriginalLabel = nullptr;
    TessolLabel* mCorrectedLabel = nullptr;
    QDateTimeEdit* mOriginalEdit = nullptr;
    QDateTimeEdit* mCorrectedEdit = nullptr;
};
