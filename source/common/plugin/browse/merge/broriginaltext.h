#pragma once
// An edit field that remembers the text it was filled with, so a form can
// tell later whether the user changed it. The text lives on the widget
// itself, in its dynamic property "original_text". Works with any widget that
// has a text, a placeholder and a tool tip: line edits, text edits
// (setText) and plain-text edits (setPlainText). GUI thread.

#include <QLineEdit>
#include <QSignalBlocker>
#include <QString>
#include <QVariant>

#include <type_traits>

namespace broriginaltext_detail {

template <typename Field> void setFieldText(Field* field, const QString& text) {
    if constexpr (requires { field->setText(text); })
        field->setText(text);
    else
        field->setPlainText(text);
}

} // namespace broriginaltext_detail

// Fills the field with text and records it as the original. No change
// signal reaches the form; a line edit shows the start of a long value, and
// the tool tip shows all of it.
template <typename Field> void setOriginalText(Field* field, const QString& text) {
    if (!field) return;
    const QSignalBlocker block(field);
    broriginaltext_detail::setFieldText(field, QString());
    field->setPlaceholderText(QString());
    field->setToolTip(QString());
    field->setProperty("original_text", text);
    broriginaltext_detail::setFieldText(field, text);
    field->setToolTip(text);
    if constexpr (std::is_base_of_v<QLineEdit, Field>) field->setCursorPosition(0);
}

// True when text is not the text the field was filled with (case-sensitive;
// a field never filled has an empty original).
template <typename Field> bool differentFromOriginalText(const Field* field, const QString& text) {
    return !field || text != field->property("original_text").toString();
}
