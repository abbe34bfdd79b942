#include "vx/moduleframework/KMFUndoStack.h"

KMFUndoStack::KMFUndoStack(QObject* parent) : QUndoStack(parent) {}

KMFUndoStack::~KMFUndoStack() = default;
