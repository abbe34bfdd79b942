#pragma once
// The test route's answers to the dialogs a command opens. A script arms an
// answer before it runs the command:
//
//   answerDialog({fields: {mNameLE: 'Harbour', moveCheckBox: true}, button: 'Add'})
//
// The next dialog to come up takes it: a modal dialog that runs its own loop
// (found as the active modal widget) or one asked through the dialog seam
// (found among the top-level dialogs by its title). Each field, in the
// order given, is a child
// widget's object name and its value: a line edit's or text box's text (a
// token box's with "{token}" for each token), a check box's or
// radio button's state, a date editor's ISO date and time, a combo box's
// index (a number) or text, a spin box's value, a key editor's keys ("Ctrl+K"); a
// dialog with an answerField(name, value) method takes the fields it knows
// itself first (the smart album dialog's rules and stars). The button is the text of
// the button to click, or "accept" / "reject". answerDialog(null) drops the
// answers not taken; pendingDialogAnswers() counts them.
//
// duringNextProgress('expression') runs the expression once, while the next
// modal progress runs (a command's second request from inside the first);
// progressExpressionResult() gives its value as text, null until it ran.
// Reached only
// through the test route, which runs nothing without its token. GUI thread.

class QScriptContext;
class QScriptEngine;
class QScriptValue;

QScriptValue SXDialogAnswerScriptAnswer(QScriptContext* context, QScriptEngine* engine);
QScriptValue SXDialogAnswerScriptPending(QScriptContext* context, QScriptEngine* engine);
QScriptValue SXDialogAnswerScriptDuringProgress(QScriptContext* context, QScriptEngine* engine);
QScriptValue SXDialogAnswerScriptProgressResult(QScriptContext* context, QScriptEngine* engine);
