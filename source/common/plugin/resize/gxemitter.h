#pragma once
// The resize module's signal hub: one process-wide QObject through which the
// module's parts tell each other about changes that concern more than one of
// them (the document-size panes rebuild their preset menus when the custom
// sizes were edited in any of them). GUI thread only.

#include <QObject>
#include <QString>

class GXEmitter : public QObject {
    Q_OBJECT
public:
    // Made on first use, without a parent, and never deleted: panes and the
    // module may still connect to it while the process ends.
    static GXEmitter* instance();

signals:
    // A preset folder was renamed (old name, new name).
    void presetFolderChanged(const QString& oldName, const QString& newName);
    // The favourite presets changed.
    void favoritesChanged();
    // A long operation's step text and percentage.
    void updateProgress(const QString& text, int percent);
    // The user's custom crop sizes were replaced.
    void customPresetsChanged();
    // A print composite of the given page is wanted.
    void renderPrintComposite(int page);

private:
    GXEmitter() = default;
};
