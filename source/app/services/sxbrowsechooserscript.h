#pragma once
// The test route's way into the browse chooser (no command of the product
// opens it): browseChooser(folder, add) opens a chooser over the main
// window at the folder, selects every photo, adds (or cancels when add is
// false) and answers {added, paths, error}. Reached only through the test
// route, which runs nothing without its token.
//
// answerChooser(names, add) answers the next chooser a command opens: once
// its grid shows photos it selects those whose file names are listed
// (every photo for null) and clicks Add (Cancel when add is false).

class QScriptContext;
class SXBrowseChooser;
class QScriptEngine;
class QScriptValue;

QScriptValue SXBrowseChooserScriptChoose(QScriptContext* context, QScriptEngine* engine);
QScriptValue SXBrowseChooserScriptAnswer(QScriptContext* context, QScriptEngine* engine);
// Called by whoever opens a chooser for a command: arms the chooser with
// the queued answer, if any (the answer is used once).
void SXBrowseChooserScriptArm(SXBrowseChooser* chooser);
