/*
 * Provides small form widgets: a text box that reports the end of an edit, a bold group label, a
 * list view with a switchable background and a validator for coordinates. Enter and loss of focus
 * both lead to editingFinished(), so one edit can emit it twice and handlers must bear that.
 */
#include "vx/widgets/TessolFormControls.h"

#include <QKeyEvent>

#include "vx/framework/VXQtLocationUtils.h"

TessolTextEdit::TessolTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBorderStyle(0);
}

void TessolTextEdit::setBorderStyle(int style) {
    mBorderStyle = style;
    setFrameShape(style == 1 ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TessolTextEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !isReadOnly()) {
        // Without mAcceptEnter a plain Enter ends the edit; with it, Enter goes on to the base
        // class as a new line and Ctrl+Enter ends the edit.
        const bool ends = !mAcceptEnter || (event->modifiers() & Qt::ControlModifier);
        if (ends) {
            event->accept();
            emit editingFinished();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TessolTextEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // A popup (the context menu) takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason && !isReadOnly()) emit editingFinished();
}

TessolGroupLabel::TessolGroupLabel(QWidget* parent) : TessolLabel(parent) {
    setLabelStyle(4);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

TessolListView::TessolListView(QWidget* parent) : QListView(parent) {
    setTransparent(true);
}

void TessolListView::setTransparent(bool transparent) {
    mTransparent = transparent;
    setAttribute(Qt::WA_TranslucentBackground, transparent);
    // The viewport fills its own background, so it has to be switched together with the view
    // around it.
    viewport()->setAutoFillBackground(!transparent);
    setAutoFillBackground(!transparent);
}

TessolGPSValidator::TessolGPSValidator(QObject* parent) : QValidator(parent) {}

bool TessolGPSValidator::validate(const QString& text) const {
    // Blank text passes, so a coordinate can be left out or cleared.
    if (text.trimmed().isEmpty()) return true;
    return VXQtLocationUtils::parseCoordinate(text, nullptr);
}

QValidator::State TessolGPSValidator::validate(QString& text, int&) const {
    // Intermediate lets typing go on through half-written coordinates; Invalid would make a line
    // edit refuse the keystroke.
    return validate(static_cast<const QString&>(text)) ? Acceptable : Intermediate;
}

#include "vx/widgets/moc_TessolFormControls.cpp"
