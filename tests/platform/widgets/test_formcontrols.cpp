// The text controls of the editing forms: when the multi-line field reports
// the end of an edit, the keypad's decimal key under a comma locale, and
// the GPS validator that never refuses a keystroke.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalSpy>

#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolFormControls.h"

namespace {

QApplication* ensureFormApp() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    static int argc = 1;
    static char name[] = "vx_formcontrols_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}

void press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Without Enter accepted, Return ends the edit and inserts nothing; with it
// accepted, Return starts a line and Ctrl+Return ends the edit; leaving the
// field ends it too, except for a popup taking the focus for a moment.
TEST(FormControls, TheTextEditReportsTheEndOfAnEdit) {
    ensureFormApp();
    struct Row {
        bool acceptEnter;
        Qt::KeyboardModifiers modifiers;
        int finished;
        const char* text;
    } rows[] = {
        {false, Qt::NoModifier, 1, "ab"},
        {true, Qt::NoModifier, 0, "ab\n"},
        {true, Qt::ControlModifier, 1, "ab"},
    };
    for (const Row& r : rows) {
        TessolTextEdit edit;
        edit.setAcceptEnterKey(r.acceptEnter);
        edit.setPlainText("ab");
        edit.moveCursor(QTextCursor::End);
        QSignalSpy finished(&edit, &TessolTextEdit::editingFinished);
        press(&edit, Qt::Key_Return, r.modifiers, "\r");
        EXPECT_EQ(finished.count(), r.finished) << r.acceptEnter;
        EXPECT_EQ(edit.toPlainText(), r.text);
    }
    TessolTextEdit edit;
    QSignalSpy finished(&edit, &TessolTextEdit::editingFinished);
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&edit, &popup);
    EXPECT_EQ(finished.count(), 0);
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &tab);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(edit.tabChangesFocus());
}

// Under a comma locale the keypad's decimal key types "," once the field
// stops ignoring the locale's separator, "." while it ignores it; the main
// keyboard's "." is always a ".".
TEST(FormControls, TheKeypadDecimalKeyFollowsTheLocaleWhenAsked) {
    ensureFormApp();
    struct Row {
        bool ignore;
        Qt::KeyboardModifiers modifiers;
        const char* typed;
    } rows[] = {
        {true, Qt::KeypadModifier, "12."},
        {false, Qt::KeypadModifier, "12,"},
        {false, Qt::NoModifier, "12."},
    };
    for (const Row& r : rows) {
        TessolLineEdit edit;
        edit.setLocale(QLocale(QLocale::German, QLocale::Germany));
        edit.setIgnoreLocaleSeparator(r.ignore);
        edit.setText("12");
        press(&edit, Qt::Key_Period, r.modifiers, ".");
        EXPECT_EQ(edit.text(), r.typed) << r.ignore << " " << int(r.modifiers);
    }
}

TEST(FormControls, TheGpsValidatorJudgesWithoutRefusingKeystrokes) {
    ensureFormApp();
    TessolGPSValidator validator;
    EXPECT_TRUE(validator.validate(QString()));
    EXPECT_TRUE(validator.validate(QStringLiteral("48.85667, 2.35083")));
    EXPECT_TRUE(validator.validate(QString::fromUtf8("48°51'24.0\"N 2°21'3.0\"E")));
    EXPECT_FALSE(validator.validate(QStringLiteral("48.8")));
    QString partial = QStringLiteral("48.8");
    int position = partial.size();
    EXPECT_EQ(validator.validate(partial, position), QValidator::Intermediate);
    QString done = QStringLiteral("48.8, 2.3");
    EXPECT_EQ(validator.validate(done, position), QValidator::Acceptable);
}

TEST(FormControls, AFilePathValidatorRefusesItsAddedCharactersOnly) {
    TessolFilePathValidator plain;
    TessolFilePathValidator extended;
    extended.addInvalidCharacter(QLatin1Char('#'));
    extended.addInvalidCharacter(QLatin1Char('#')); // listed once
    EXPECT_EQ(extended.invalidCharacters().count(QStringLiteral("#")), 1);
    EXPECT_FALSE(plain.invalidCharacters().contains(QStringLiteral("#")));
    struct Case {
        QString text;
        QValidator::State plain;
        QValidator::State extended;
    };
    const Case cases[] = {
        {"Warm Tones", QValidator::Acceptable, QValidator::Acceptable},
        {"No. #1", QValidator::Acceptable, QValidator::Invalid},
        {"a*b", QValidator::Invalid, QValidator::Invalid},
        {"a/b", QValidator::Invalid, QValidator::Invalid},
        {QString("tab\there"), QValidator::Invalid, QValidator::Invalid},
        {QString("back\\slash"), QValidator::Invalid, QValidator::Invalid},
        {QString(QChar(0x7F)), QValidator::Invalid, QValidator::Invalid},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(plain.validate(text, pos), c.plain) << qPrintable(c.text);
        EXPECT_EQ(extended.validate(text, pos), c.extended) << qPrintable(c.text);
    }
}
