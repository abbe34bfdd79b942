#pragma once
// The locations the browse controller is busy opening. A key is pushed when
// an open begins and popped when it has finished; only an open that finds
// the stack empty does the opening work (the first key names it).

#include <QVector>

#include "vx/framework/VXExploreKey.h"

class BRPendingKeyStack {
public:
    // Appends the key; when the stack was empty it also becomes the first
    // key. Answers whether the stack was empty.
    bool push(const VXExploreKey& key);
    // Removes the newest key; on an empty stack the first key is cleared.
    void pop();

    VXExploreKey firstKey() const { return mFirstKey; }
    bool isEmpty() const { return mKeys.isEmpty(); }
    int32_t count() const { return int32_t(mKeys.size()); }

private:
    VXExploreKey mFirstKey;
    QVector<VXExploreKey> mKeys;
};
