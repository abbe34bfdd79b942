#pragma once
// A module's undo stack. Panes and module controllers push their undoable
// commands here (the edit stack's bundle commands among them); the stack
// owns every command pushed. GUI thread only.

#include <QUndoStack>

class KMFUndoStack : public QUndoStack {
    Q_OBJECT
public:
    explicit KMFUndoStack(QObject* parent = nullptr);
    ~KMFUndoStack() override;

    // Drops every command without undoing any (a module's document closes).
    void reset() { clear(); }
};
