// The edit fields that remember the text they were filled with: filled
// without a change signal, the start of a long value shown with all of it as
// tool tip, and a change told from the remembered text.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextEdit>

#include "broriginaltext.h"

namespace {

template <typename Field> QString fieldText(const Field* f) {
    if constexpr (std::is_same_v<Field, QLineEdit>)
        return f->text();
    else
        return f->toPlainText();
}

template <typename Field> void checkFill(Field* field, const char* textChanged) {
    field->setPlaceholderText(QStringLiteral("type here"));
    field->setToolTip(QStringLiteral("old tip"));
    QSignalSpy changes(field, textChanged);
    const QString value = QStringLiteral("Evening over the harbour, from the north pier, third bracket set");
    setOriginalText(field, value);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(fieldText(field), value);
    EXPECT_EQ(field->toolTip(), value);
    EXPECT_TRUE(field->placeholderText().isEmpty());
    EXPECT_FALSE(differentFromOriginalText(field, value));
    EXPECT_TRUE(differentFromOriginalText(field, value.toUpper()));
    EXPECT_TRUE(differentFromOriginalText(field, QString()));

    setOriginalText(field, QString());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(fieldText(field).isEmpty());
    EXPECT_TRUE(field->toolTip().isEmpty());
    EXPECT_TRUE(field->placeholderText().isEmpty());
    EXPECT_FALSE(differentFromOriginalText(field, QString()));
    EXPECT_TRUE(differentFromOriginalText(field, QStringLiteral("x")));
}

} // namespace

TEST(OriginalText, FieldsAreFilledSilentlyAndToldChangedOnlyWhenTheTextDiffers) {
    QLineEdit line;
    line.resize(60, 24);
    line.setText(QStringLiteral("something typed before"));
    line.setCursorPosition(10);
    checkFill(&line, SIGNAL(textChanged(QString)));
    setOriginalText(&line, QStringLiteral("A caption far longer than the field is wide"));
    EXPECT_EQ(line.cursorPosition(), 0);

    QTextEdit text;
    checkFill(&text, SIGNAL(textChanged()));
    QPlainTextEdit plain;
    checkFill(&plain, SIGNAL(textChanged()));

    // A field never filled has an empty original.
    QLineEdit fresh;
    EXPECT_FALSE(differentFromOriginalText(&fresh, QString()));
    EXPECT_TRUE(differentFromOriginalText(&fresh, QStringLiteral("a")));
}
