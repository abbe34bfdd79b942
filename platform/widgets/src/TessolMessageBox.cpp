/*
 * Shows message boxes on screen or, when the dialog seam answers without showing, packs their
 * texts and buttons into a request and takes the answer from there. The static helpers build a box
 * on the stack through run(), and both routes meet in exec(). An unshown answer is replayed as a
 * click on the matching button, so callers read the result in the same way as after a shown box.
 */
#include "vx/widgets/TessolMessageBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QVariant>

#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"

TessolMessageBox::TessolMessageBox(QWidget* parent) : QMessageBox(TessolApplication::dialogParent(parent)) {}

TessolMessageBox::TessolMessageBox(Icon icon, const QString& title, const QString& text,
                                   StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, text, buttons, TessolApplication::dialogParent(parent)) {}

// The check box is made on first use; later calls, or a check box the caller has already set, only
// get a new state.
void TessolMessageBox::setDontShowMeThisAgain(bool checked) {
    if (!checkBox()) setCheckBox(new QCheckBox(tr("Don't show this again"), this));
    checkBox()->setChecked(checked);
}

bool TessolMessageBox::isDontShowMeThisAgainChecked() const {
    return checkBox() && checkBox()->isChecked();
}

// Only exec() consults the seam; a box opened with show() or open() appears on screen regardless.
int TessolMessageBox::exec() {
    if (!TessolDialogSeam::answersWithoutShowing()) return QMessageBox::exec();
    TessolDialogRequest request;
    request.kind = QStringLiteral("message");
    request.title = windowTitle();
    request.text = text();
    request.informativeText = informativeText();
    request.buttons = standardButtons();
    // A custom button gives NoButton here; its position goes into customDefault or customEscape in
    // the loop below.
    if (QPushButton* d = defaultButton()) request.defaultButton = standardButton(d);
    if (QAbstractButton* e = escapeButton()) request.escapeButton = standardButton(e);
    // Buttons made from a text and a role, in the button box's order.
    QList<QAbstractButton*> custom;
    int rejectCount = 0, rejectIndex = -1;
    for (QAbstractButton* b : buttons()) {
        if (standardButton(b) != NoButton) continue;
        // The size is read before the append, so it is the position this button is about to take.
        // With a standard Cancel and the custom buttons "Keep" and "Discard", "Discard" gets 1.
        if (b == defaultButton()) request.customDefault = custom.size();
        if (b == escapeButton()) request.customEscape = custom.size();
        if (buttonRole(b) == RejectRole) {
            ++rejectCount;
            rejectIndex = custom.size();
        }
        request.customButtons.append(b->text());
        custom.append(b);
    }
    // As the shown box would: with no escape button chosen, the one
    // button in the reject role answers Escape.
    if (request.customEscape < 0 && !escapeButton() && rejectCount == 1) request.customEscape = rejectIndex;
    int answer = TessolDialogSeam::answer(request);
    // clickedButton() reports the answer as if the user had pressed it.
    QAbstractButton* b = nullptr;
    if (TessolDialogSeam::isCustomButtonAnswer(answer)) {
        // Custom answers count up from the base: base + 1 means custom.at(1). A position past the
        // end finds no button, so nothing is clicked, yet the number is still returned.
        const int index = answer - TessolDialogSeam::kCustomButtonAnswerBase;
        if (index < custom.size()) b = custom.at(index);
    } else {
        b = button(static_cast<StandardButton>(answer));
    }
    if (b) {
        // Stored before the click, so slots that the click runs can already read it.
        setProperty("tessolAnswer", answer);
        b->click();
    }
    return answer;
}

namespace {
// The box is gone when this returns, so callers learn only which button was pressed. NoButton as
// the default leaves that choice to QMessageBox.
QMessageBox::StandardButton run(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
    TessolMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

QMessageBox::StandardButton TessolMessageBox::warning(QWidget* parent, const QString& title,
                                                      const QString& text, StandardButtons buttons,
                                                      StandardButton defaultButton) {
    return run(Warning, parent, title, text, buttons, defaultButton);
}
QMessageBox::StandardButton TessolMessageBox::critical(QWidget* parent, const QString& title,
                                                       const QString& text, StandardButtons buttons,
                                                       StandardButton defaultButton) {
    return run(Critical, parent, title, text, buttons, defaultButton);
}
QMessageBox::StandardButton TessolMessageBox::information(QWidget* parent, const QString& title,
                                                          const QString& text, StandardButtons buttons,
                                                          StandardButton defaultButton) {
    return run(Information, parent, title, text, buttons, defaultButton);
}
QMessageBox::StandardButton TessolMessageBox::question(QWidget* parent, const QString& title,
                                                       const QString& text, StandardButtons buttons,
                                                       StandardButton defaultButton) {
    return run(Question, parent, title, text, buttons, defaultButton);
}

#include "vx/widgets/moc_TessolMessageBox.cpp"
