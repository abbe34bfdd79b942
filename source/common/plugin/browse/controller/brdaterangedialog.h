#pragma once
// The dialog that sets a custom date and time range for the filter pane.
// OK stays disabled until the user has changed a date into a valid order
// (the start not after the end; equal dates are a valid range), and the
// dialog never accepts a start after the end, whoever presses OK.
//
// GUI thread only.

#include <QDateTime>
#include <QDialog>

class QDateTimeEdit;
class QDialogButtonBox;
class QPushButton;

class BRDateRangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit BRDateRangeDialog(QWidget* parent);

    // The setters block the edits' signals, so they do not validate.
    QDateTime startDate() const;
    void setStartDate(const QDateTime& date);
    QDateTime endDate() const;
    void setEndDate(const QDateTime& date);

    // Whether the dates are in order (what OK is enabled for).
    bool isRangeValid() const { return startDate() <= endDate(); }
    QPushButton* okButton() const { return mOk; }
    QDateTimeEdit* startEdit() const { return mStart; }
    QDateTimeEdit* endEdit() const { return mEnd; }

    // Runs the dialog through the dialog seam (answered without showing in
    // a headless run); Accepted only for a valid range.
    int run();

public slots:
    void validateStartDate(const QDateTime& date);
    void validateEndDate(const QDateTime& date);
    void accept() override;

private:
    void validate(const QDateTime& start, const QDateTime& end);

    QDateTimeEdit* mStart = nullptr;
    QDateTimeEdit* mEnd = nullptr;
    QDialogButtonBox* mButtons = nullptr;
    QPushButton* mOk = nullptr;
};
