#pragma once
// The resize module's signal hub: one process-wide QObject through which the
// module's parts tell each other about changes that concern more than one of
// them (the document-size panes rebuild their preset menus when the custom
// sizes were edited in any of them). GUI thread only.

#include <QObject>

class GXEmitter : public QObject {
    Q_OBJECT
public:
    // Made on first use, without a parent, and never deleted: panes and the
    // module may still connect to it while the process ends.
    static GXEmitter* instance();

signals:
    // The user's custom crop sizes were replaced.
    void customPresetsChanged();

private:
    GXEmitter() = default;
};
