#pragma once
// The test route's way into the browse chooser (no command of the product
// opens it): browseChooser(folder, add) opens a chooser over the main
// window at the folder, selects every photo, adds (or cancels when add is
// false) and answers {added, paths, error}. Reached only through the test
// route, which runs nothing without its token.

class QScriptContext;
class QScriptEngine;
class QScriptValue;

QScriptValue SXBrowseChooserScriptChoose(QScriptContext* context, QScriptEngine* engine);
