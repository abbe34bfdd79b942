#pragma once
// The export dialog as the functional-test route drives it: stored presets
// made from JSON, the recent folders, an export of files (made catalog
// photos first) through the export manager's dialog with scripted answers,
// and what the dialog left in the store and the settings. Only the test
// route exposes it; it changes nothing without being called.
//
// Answers (a JSON object; every key optional): "check" (names of presets to
// tick, in order), "uncheck" (names to untick at the end), "namePattern",
// "recentFolder" (index into the recent folders), "subfolderPattern",
// "fileType" (code), "bitDepth16" (bool), "compression" ("None", "LZW",
// "ZIP"), "longEdge" (number), "longEdgeUnit" (1 to 4), "resolution",
// "gps" (bool), "sharpeningStyle" (name), "saveAsNew" (name), "answer"
// ("Yes" or "No" for the save questions), "cancel" (true: Cancel instead
// of Export).

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

class SXExportDialogScript : public QObject {
    Q_OBJECT
public:
    explicit SXExportDialogScript(QObject* parent = nullptr);

    // The identifier of a new stored preset read from the JSON text (its
    // "name" is the stored name); empty on failure.
    Q_INVOKABLE QString createPreset(const QString& json);
    // A stored sharpening style; its identifier, empty on failure.
    Q_INVOKABLE QString createSharpeningStyle(const QString& name, int amount, double radius, int threshold);
    Q_INVOKABLE void setRecentFolders(const QStringList& folders);
    // The stored JSON of the preset of that name ("" when there is none).
    Q_INVOKABLE QString presetJson(const QString& name);
    // The photos join the catalog, then go to the export manager's dialog,
    // which is answered as the JSON says. The manager's result code.
    Q_INVOKABLE int exportPaths(const QStringList& paths, const QString& answers);
    // The next export dialog to open (whoever opens it: a menu item, a
    // button, a module's Export) is answered as the JSON says; its
    // questions get "answer". The answers outlive this object (the route
    // makes one per script).
    Q_INVOKABLE bool answerNextDialog(const QString& answers);
    // Disarms the answers (the message boxes are no longer answered);
    // notes when no dialog took them.
    Q_INVOKABLE void endAnswers();
    // Whether the armed answers were taken by a dialog, and the log lines
    // of that run.
    Q_INVOKABLE bool nextDialogAnswered() const;
    Q_INVOKABLE QString nextDialogProblems() const;
    // What the dialog keeps between runs, as JSON: "enabledPresets" (names),
    // "lastPreset" (name), "recentFolders", "geometrySaved" (bool) and the
    // size a new dialog opens with ("width", "height").
    Q_INVOKABLE QString state();
    // The current preset as the panes left it when Export was pressed.
    Q_INVOKABLE QString lastPresetJson() const;
    // Log lines of the last scripted run.
    Q_INVOKABLE QString lastProblems() const;
    // Small photos take the road of huge outputs, written band by band:
    // the writers take rows in bands from `fromPixels` and the export makes
    // bands of `rows` (0, 0: the size rules again). bandedOutputs: how many
    // outputs were written so, so far.
    Q_INVOKABLE void setBands(double fromPixels, int rows);
    Q_INVOKABLE int bandedOutputs() const;

private:
    QStringList mProblems;
};
