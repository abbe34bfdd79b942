/*
 * A transparent rich text editor that stays hidden until beginEditing and hides again when the
 * edit ends. Escape cancels, Ctrl+Return or losing the focus accepts, and both ways meet in
 * finish, which emits exactly one closing signal per edit. mEditing marks the time between, and
 * editChanged is emitted only then. The format setters fill in just the property they change and
 * merge it into the selection, leaving the rest of the formatting alone.
 */
#include "vx/widgets/TessolTextToolEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>

#include <cmath>

TessolTextToolEdit::TessolTextToolEdit(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("TessolTextToolEdit"));
    setFrameStyle(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(true);
    // The photo shows through; a thin outline shows where the box is.
    setAttribute(Qt::WA_TranslucentBackground, true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("TessolTextToolEdit { background: transparent; border: 1px dashed "
                                 "rgba(255,255,255,200); }"));
    document()->setDocumentMargin(0);
    hide();
    // Text filled in before beginEditing changes the document too, but must not count as an edit
    // by the user.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (mEditing) emit editChanged();
    });
}

void TessolTextToolEdit::beginEditing(bool selectAll) {
    mEditing = true;
    // Shown before setFocus, as a hidden widget can't take the focus at once.
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    QTextCursor cursor = textCursor();
    if (selectAll)
        cursor.select(QTextCursor::Document);
    else
        cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void TessolTextToolEdit::accept() {
    finish(true);
}
void TessolTextToolEdit::cancel() {
    finish(false);
}

void TessolTextToolEdit::finish(bool accepted) {
    if (!mEditing) return;
    // Cleared before hide(), because hiding a focused widget sends a focus-out event. With the
    // flag still set, focusOutEvent would accept the edit in the middle of a cancel.
    mEditing = false;
    hide();
    if (accepted)
        emit editAccepted();
    else
        emit editCanceled();
}

void TessolTextToolEdit::keyPressEvent(QKeyEvent* event) {
    if (mEditing && event->key() == Qt::Key_Escape) {
        event->accept();
        cancel();
        return;
    }
    if (mEditing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TessolTextToolEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // A menu or popup of our own (the context menu, a colour list) keeps
    // the edit; a click elsewhere accepts it.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
    // The focus has already moved on, so the callback gets the widget that now has it, or null if
    // none does.
    if (mKeeps && mKeeps(QApplication::focusWidget())) return;
    if (mEditing) accept();
}

void TessolTextToolEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (mMenu)
        mMenu->exec(event->globalPos());
    else
        QTextEdit::contextMenuEvent(event);
}

void TessolTextToolEdit::merge(const QTextCharFormat& format) {
    QTextCursor cursor = textCursor();
    // Without a selection the format applies to the text typed next.
    if (!cursor.hasSelection()) {
        mergeCurrentCharFormat(format);
        return;
    }
    cursor.mergeCharFormat(format);
    // textCursor() returns a copy, so it is set back on the editor.
    setTextCursor(cursor);
}

void TessolTextToolEdit::setFontFamilyOfSelection(const QString& family) {
    QTextCharFormat f;
    f.setFontFamily(family);
    // The list is set along with the single family, so that a family list already in the text
    // doesn't keep the old font in force.
    f.setFontFamilies({family});
    merge(f);
}
void TessolTextToolEdit::setFontPointSizeOfSelection(double size) {
    QTextCharFormat f;
    f.setFontPointSize(size);
    merge(f);
}
void TessolTextToolEdit::setBoldOfSelection(bool on) {
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    merge(f);
}
void TessolTextToolEdit::setItalicOfSelection(bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    merge(f);
}
void TessolTextToolEdit::setUnderlineOfSelection(bool on) {
    QTextCharFormat f;
    f.setFontUnderline(on);
    merge(f);
}
void TessolTextToolEdit::setLineSpacingOfParagraphs(double factor) {
    // Refuses NaN, infinity, zero and negative factors. Qt takes proportional height in percent,
    // so 1.5 becomes 150.
    if (!std::isfinite(factor) || !(factor > 0)) return;
    QTextBlockFormat f;
    f.setLineHeight(factor * 100.0, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor = textCursor();
    cursor.mergeBlockFormat(f);
    setTextCursor(cursor);
}
void TessolTextToolEdit::setColorOfSelection(const QColor& color) {
    QTextCharFormat f;
    f.setForeground(color);
    merge(f);
}
void TessolTextToolEdit::setAlignmentOfParagraphs(Qt::Alignment alignment) {
    setAlignment(alignment);
}
