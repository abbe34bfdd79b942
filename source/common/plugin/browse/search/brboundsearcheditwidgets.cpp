/*
 * Typing in one bound edit copies its text into the others, then asks the pane to open for a text
 * search. Edits are held by QPointer, so one destroyed elsewhere is skipped.
 */
#include "brboundsearcheditwidgets.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "brfilterpane.h"

BRBoundSearchEditWidgets::BRBoundSearchEditWidgets(BRFilterPane* pane) : QObject(pane), mPane(pane) {}

void BRBoundSearchEditWidgets::addEdit(QLineEdit* edit) {
    if (!edit) return;
    for (const QPointer<QLineEdit>& e : mEdits)
        if (e == edit) return;
    connect(edit, &QLineEdit::textChanged, this, &BRBoundSearchEditWidgets::textChangedSlot);
    mEdits.append(edit);
}

QList<QLineEdit*> BRBoundSearchEditWidgets::edits() const {
    QList<QLineEdit*> out;
    for (const QPointer<QLineEdit>& e : mEdits)
        if (e) out.append(e);
    return out;
}

QString BRBoundSearchEditWidgets::text() const {
    for (const QPointer<QLineEdit>& e : mEdits)
        if (e) return e->text();
    return QString();
}

void BRBoundSearchEditWidgets::setText(const QString& text) {
    for (QLineEdit* e : edits()) {
        // Skipping an equal text leaves the cursor alone in the edit being typed in.
        if (e->text() == text) continue;
        // Without the block each copy would emit textChanged and start the search again.
        const QSignalBlocker block(e);
        e->setText(text);
    }
}

void BRBoundSearchEditWidgets::textChangedSlot(const QString& text) {
    setText(text);
    if (mPane) mPane->openForTextSearch();
}

#include "moc_brboundsearcheditwidgets.cpp"
