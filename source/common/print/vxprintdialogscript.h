#pragma once
// The print dialog as the functional-test route drives it: a print run of
// files through the dialog with scripted answers, and what the dialog keeps
// between runs. Only the test route exposes it; it changes nothing without
// being called.
//
// Answers (a JSON object; every key optional): "pdf" (print into this PDF
// file), "uncheck" (indexes of photos to leave out), "current" (index of
// the photo to make current), "button" ("printAllButton", "printOneButton"
// or "cancelButton"; the default prints all), "size" ([width, height] of
// the dialog), "expand" (an object of pane titles to expanded states).

#include <QObject>
#include <QString>
#include <QStringList>

class VXPrintDialogScript : public QObject {
    Q_OBJECT
public:
    explicit VXPrintDialogScript(QObject* parent = nullptr);

    // A print run of the files with the dialog answered as the JSON says;
    // the run's result code.
    Q_INVOKABLE int printPaths(const QStringList& paths, const QString& answers);
    // Answers the dialog of the next print runs (File > Print... of the
    // window) as printPaths does, until called with an empty text; false
    // for answers that are no JSON object.
    Q_INVOKABLE bool answerNextDialog(const QString& answers);
    // What the last run's dialog showed, as JSON: "pages" (the preview's
    // page count when the button was pressed), "cells" (filmstrip cells),
    // "panes" (pane titles), "range" ([from, to] printed).
    Q_INVOKABLE QString lastRun() const;
    // What a new dialog opens with, as JSON: "width", "height" and
    // "expanded" (pane titles to states).
    Q_INVOKABLE QString state();
};
