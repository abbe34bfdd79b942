#pragma once
// A module's undo stack. Panes and module controllers push their undoable
// commands here (the edit stack's bundle commands among them); the stack
// owns every command pushed. GUI thread only.
//
// push runs the command's redo and takes it over, then tells listeners
// (undoCommandPushed) so that menus showing Undo and Redo can follow; call
// push through a KMFUndoStack pointer for the signal to go out. A push that
// adds a step also moves the index (indexChanged, while isPushing() is
// true): a listener of both that updates the same thing skips the index
// change during a push and updates once, on undoCommandPushed.

#include <QUndoStack>

class KMFUndoStack : public QUndoStack {
    Q_OBJECT
public:
    explicit KMFUndoStack(QObject* parent = nullptr);
    ~KMFUndoStack() override;

    // QUndoStack::push, then undoCommandPushed. A null command is ignored.
    void push(QUndoCommand* command);
    // Drops every command without undoing any (a module's document closes).
    void reset() { clear(); }
    // True inside push (the command's redo and the stack's own signals).
    bool isPushing() const { return mPushDepth > 0; }

signals:
    // After a command was pushed (and its redo ran). The command belongs to
    // the stack and may already have been merged into the one before it.
    void undoCommandPushed();

private:
    int mPushDepth = 0;
};
