/*
 * Keeps mPushDepth above zero while a pushed command's redo() runs, and emits undoCommandPushed
 * once it is lowered again.
 */
#include "vx/moduleframework/KMFUndoStack.h"

KMFUndoStack::KMFUndoStack(QObject* parent) : QUndoStack(parent) {}

KMFUndoStack::~KMFUndoStack() = default;

void KMFUndoStack::push(QUndoCommand* command) {
    if (!command) return;
    ++mPushDepth;
    QUndoStack::push(command);
    --mPushDepth;
    emit undoCommandPushed();
}

#include "vx/moduleframework/moc_KMFUndoStack.cpp"
