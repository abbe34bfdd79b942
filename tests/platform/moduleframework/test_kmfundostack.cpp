// A module's undo stack: a push runs the command, takes it over and tells
// listeners; a null command is ignored; the undo limit drops the oldest.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUndoCommand>

#include "vx/moduleframework/KMFUndoStack.h"

namespace {

class Counting : public QUndoCommand {
public:
    Counting(int* redos, int* alive) : mRedos(redos), mAlive(alive) { ++*mAlive; }
    ~Counting() override { --*mAlive; }
    void redo() override { ++*mRedos; }
    void undo() override { --*mRedos; }

private:
    int* mRedos;
    int* mAlive;
};

TEST(KMFUndoStack, PushRunsTakesOverAndSignalsAndTheLimitDropsTheOldest) {
    int redos = 0, alive = 0;
    {
        KMFUndoStack stack;
        stack.setUndoLimit(1);
        QSignalSpy pushed(&stack, &KMFUndoStack::undoCommandPushed);
        stack.push(new Counting(&redos, &alive));
        stack.push(nullptr);
        stack.push(new Counting(&redos, &alive));
        EXPECT_EQ(redos, 2);
        EXPECT_EQ(pushed.count(), 2) << "a null command is no push";
        EXPECT_EQ(stack.count(), 1);
        EXPECT_EQ(alive, 1) << "the oldest command went over the limit";
        stack.undo();
        EXPECT_EQ(redos, 1);
        EXPECT_FALSE(stack.canUndo());
    }
    EXPECT_EQ(alive, 0) << "the stack deletes what it holds";
}

} // namespace
