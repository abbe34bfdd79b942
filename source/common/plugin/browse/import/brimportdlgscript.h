#pragma once
// The import dialog as the functional-test route drives it: the next
// dialog to open (from File > "Import from Device..." or anything else) is
// answered by a script, and what it showed is kept as JSON. Only the test
// route exposes it.
//
// Script (a JSON object; every key optional), run in this order once the
// dialog's grid has its items: "folder" (the folder "Choose..." is
// answered with; empty string: the folder dialog is cancelled), "source"
// (the text of a source entry to choose), "includeSubfolders" and
// "doNotImportDuplicates" (clicks the box when it differs), "uncheck" and
// "check" (names of grid items), "destination" (the folder the
// destination pane's "Choose..." is answered with), "newSubfolder" (a
// name; empty: off), "renamePattern" (the rename pane switched on with
// this pattern), "renameOn" (the rename pane's switch), "cancel" (true: Cancel instead of Import). The boxes
// shown are answered with OK.

#include <QObject>
#include <QString>
#include <QStringList>

class BRImportDlgScript : public QObject {
    Q_OBJECT
public:
    explicit BRImportDlgScript(QObject* parent = nullptr);

    Q_INVOKABLE bool answerNextDialog(const QString& script);
    // Whether the armed script ran to its end in a dialog.
    Q_INVOKABLE bool nextDialogAnswered() const;
    // The dialog's state just before Import or Cancel, as JSON text:
    // "sources" ([{text, enabled, id}]), "current" (the source entry),
    // "label" (the item count), "items" ([{name, checked}]),
    // "includeSubfolders" {checked, visible}, "doNotImportDuplicates",
    // "destination", "newSubfolder", "rename" {on, pattern, example},
    // "open" (after Import: refused, then cancelled by the script), "boxes" (the messages shown), "problems",
    // "openedMs" (from the arming to the dialog first seen open; -1 never).
    Q_INVOKABLE QString state() const;
};
