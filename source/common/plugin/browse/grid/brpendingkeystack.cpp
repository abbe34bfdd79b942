/*
 * Tracks keys being opened; the first key outlasts the pop that empties the stack, until another
 * pop.
 */
#include "brpendingkeystack.h"

bool BRPendingKeyStack::push(const VXExploreKey& key) {
    const bool wasEmpty = mKeys.isEmpty();
    if (wasEmpty) mFirstKey = key;
    mKeys.append(key);
    return wasEmpty;
}

void BRPendingKeyStack::pop() {
    if (mKeys.isEmpty()) {
        mFirstKey = VXExploreKey();
        return;
    }
    mKeys.removeLast();
}
