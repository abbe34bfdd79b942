// A module's undo stack (a push runs the command, takes it over and tells
// listeners; a null command is ignored; the undo limit drops the oldest) and
// the document contexts a module hands along.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUndoCommand>

#include <string>
#include <vector>

#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFDocContextMap.h"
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

// A push is marked while it runs (the command's redo and the index change
// it makes), so that a listener of the index and of the push updates once
// per push; an undo, a redo or a jump from the history is no push.
TEST(KMFUndoStack, APushIsMarkedWhileItRunsAndNothingElseIs) {
    KMFUndoStack stack;
    std::vector<std::string> seen;
    QObject::connect(&stack, &QUndoStack::indexChanged, [&](int index) {
        seen.push_back("index " + std::to_string(index) + (stack.isPushing() ? " pushing" : ""));
    });
    QObject::connect(&stack, &KMFUndoStack::undoCommandPushed,
                     [&] { seen.push_back(stack.isPushing() ? "pushed pushing" : "pushed"); });
    // A step whose redo pushes another one (the inner push ends while the
    // outer one still runs).
    class Nesting : public QUndoCommand {
    public:
        Nesting(KMFUndoStack* stack, std::vector<std::string>* seen) : mStack(stack), mSeen(seen) {}
        void redo() override {
            mSeen->push_back(mStack->isPushing() ? "redo pushing" : "redo");
            if (mNest) {
                mNest = false;
                mStack->push(new Nesting(mStack, mSeen));
                mSeen->push_back(mStack->isPushing() ? "after inner pushing" : "after inner");
            }
        }
        void undo() override {}
        bool mNest = false;

    private:
        KMFUndoStack* mStack;
        std::vector<std::string>* mSeen;
    };
    EXPECT_FALSE(stack.isPushing());
    stack.push(new Nesting(&stack, &seen));
    stack.undo();
    stack.redo();
    auto* outer = new Nesting(&stack, &seen);
    outer->mNest = true;
    stack.push(outer);
    stack.setIndex(0);
    EXPECT_FALSE(stack.isPushing());
    // A push; an undo; a redo; a push within a push; a jump from the history.
    const std::vector<std::string> expected = {"redo pushing",
                                               "index 1 pushing",
                                               "pushed",
                                               "index 0",
                                               "redo",
                                               "index 1",
                                               "redo pushing",
                                               "redo pushing",
                                               "index 2 pushing",
                                               "pushed pushing",
                                               "after inner pushing",
                                               "index 3 pushing",
                                               "pushed",
                                               "index 0"};
    EXPECT_EQ(seen, expected);
}

} // namespace

namespace {

// A document's context keeps where it came from; a context map holds one
// reference to each context it is given and gives them back.
TEST(KMFDocContextMap, HoldsOneReferencePerContextAndReleasesIt) {
    auto* detail = new KMFDocContext(QStringLiteral("primary"), 1);
    auto* grid = new KMFDocContext(QStringLiteral("grid"), 0);
    EXPECT_EQ(detail->originatingView(), "primary");
    EXPECT_EQ(detail->viewType(), 1);
    auto* map = new KMFDocContextMap();
    EXPECT_TRUE(map->isEmpty());
    map->setContext("photo-1", detail);
    EXPECT_EQ(detail->RefCount(), 2);
    EXPECT_FALSE(map->isEmpty());
    map->setContext("photo-1", grid); // replaces: the first is given back
    EXPECT_EQ(detail->RefCount(), 1);
    EXPECT_EQ(map->context("photo-1"), grid);
    EXPECT_EQ(map->context("photo-2"), nullptr);
    map->setContext("photo-2", detail);
    map->setContext("photo-2", nullptr);
    EXPECT_EQ(detail->RefCount(), 1);
    EXPECT_EQ(map->contextKeys(), QStringList{"photo-1"});
    map->Release();
    EXPECT_EQ(grid->RefCount(), 1);
    grid->Release();
    detail->Release();
}

} // namespace
