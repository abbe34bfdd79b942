/*
 * Builds a modal dialog that lets the user pick a start and an end date-time, and keeps OK
 * disabled until an edit leaves the two in order. Each change in either field goes through
 * validate(), which sets the state of the OK button, and accept() checks that state again before
 * closing. Callers preset the fields with the setters, call run(), and read the dates back once it
 * returns Accepted. run() either shows the dialog or takes its answer from TessolDialogSeam.
 */
#include "brdaterangedialog.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

QDateTimeEdit* makeDateEdit(QWidget* parent, const char* name, const QString& tip) {
    auto* edit = new QDateTimeEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // Must come before the calendarWidget() call below: Qt returns a null calendar while the popup
    // is off.
    edit->setCalendarPopup(true);
    edit->setMinimumWidth(300);
    edit->setToolTip(tip);
    edit->calendarWidget()->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    return edit;
}

} // namespace

BRDateRangeDialog::BRDateRangeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BRDateRangeDialog"));
    setWindowTitle(tr("Date Range"));
    // CustomizeWindowHint drops the default title bar hints, so just the title and close button
    // named here are requested.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    resize(481, 213);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    auto* label = new QLabel(tr("Set the Date and Time Range"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setMaximumHeight(21);
    layout->addWidget(label);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMinimumWidth(350);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* form = new QFormLayout(frame);
    form->setObjectName(QStringLiteral("formLayout"));
    // Zeroes the left margin alone; the other three keep the style's values.
    form->setContentsMargins(0, form->contentsMargins().top(), form->contentsMargins().right(),
                             form->contentsMargins().bottom());
    const QString startTip = tr("Set the Start Date");
    const QString endTip = tr("Set the End Date");
    auto* startLabel = new QLabel(tr("Start"), frame);
    startLabel->setObjectName(QStringLiteral("label_2"));
    startLabel->setMaximumWidth(50);
    startLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    startLabel->setToolTip(startTip);
    auto* endLabel = new QLabel(tr("End"), frame);
    endLabel->setObjectName(QStringLiteral("label_3"));
    endLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    endLabel->setToolTip(endTip);
    mStart = makeDateEdit(frame, "startDate", startTip);
    mEnd = makeDateEdit(frame, "endDate", endTip);
    form->addRow(startLabel, mStart);
    form->addRow(endLabel, mEnd);
    layout->addWidget(frame);

    mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtons->setObjectName(QStringLiteral("mButtonBox"));
    layout->addWidget(mButtons);
    mOk = mButtons->button(QDialogButtonBox::Ok);
    // OK starts disabled and is switched on by validate(), so opening the dialog and changing
    // nothing leaves it disabled.
    mOk->setEnabled(false);

    connect(mButtons, &QDialogButtonBox::accepted, this, &BRDateRangeDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &BRDateRangeDialog::reject);
    connect(mStart, &QDateTimeEdit::dateTimeChanged, this, &BRDateRangeDialog::validateStartDate);
    connect(mEnd, &QDateTimeEdit::dateTimeChanged, this, &BRDateRangeDialog::validateEndDate);
}

QDateTime BRDateRangeDialog::startDate() const {
    return mStart->dateTime();
}

// Signals are blocked while the value is set, so validate() does not run: presetting a range one
// end at a time raises no warning halfway through, and OK keeps its current state.
void BRDateRangeDialog::setStartDate(const QDateTime& date) {
    const QSignalBlocker block(mStart);
    mStart->setDateTime(date);
}

// Reads the live field, so the value is there whether or not the dialog was accepted.
QDateTime BRDateRangeDialog::endDate() const {
    return mEnd->dateTime();
}

void BRDateRangeDialog::setEndDate(const QDateTime& date) {
    const QSignalBlocker block(mEnd);
    mEnd->setDateTime(date);
}

// The signal supplies the new start; the other end is read from its field.
void BRDateRangeDialog::validateStartDate(const QDateTime& date) {
    validate(date, endDate());
}

void BRDateRangeDialog::validateEndDate(const QDateTime& date) {
    validate(startDate(), date);
}

// Equal ends pass: 10:00 to 10:00 enables OK, while 10:01 to 10:00 disables it and warns. OK is
// turned off before the warning is raised, so it is already disabled while the message is handled.
void BRDateRangeDialog::validate(const QDateTime& start, const QDateTime& end) {
    if (start > end) {
        mOk->setEnabled(false);
        TessolMessageBox::warning(this, tr("Date Range Warning"),
                                  tr("The start date cannot be after the end date."), QMessageBox::Ok);
        return;
    }
    mOk->setEnabled(true);
}

// A refusal is silent: the dialog stays as it is and result() does not change.
void BRDateRangeDialog::accept() {
    // OK is the only way to accept, and it is disabled while the dates are
    // out of order; this also holds for an accept from elsewhere.
    if (!mOk->isEnabled() || !isRangeValid()) return;
    QDialog::accept();
}

int BRDateRangeDialog::run() {
    // With neither a responder nor unshown answering in force, this is an ordinary blocking
    // exec().
    if (!TessolDialogSeam::hasResponder() && !TessolDialogSeam::answersWithoutShowing()) return exec();
    TessolDialogRequest request;
    request.kind = QStringLiteral("dialog");
    request.title = windowTitle();
    request.text = tr("Set the Date and Time Range");
    request.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    // The responder may set the dates on this dialog before it answers;
    // an accepted answer passes through accept(), which refuses a range
    // out of order.
    if (TessolDialogSeam::answer(request) == QDialog::Accepted) accept();
    // accept() reports nothing back, so the outcome is read from result(). On a fresh dialog that
    // is Rejected until QDialog::accept() runs, so a refused range ends in reject() just as a
    // cancelled answer does.
    if (result() != QDialog::Accepted) reject();
    return result();
}

#include "moc_brdaterangedialog.cpp"
