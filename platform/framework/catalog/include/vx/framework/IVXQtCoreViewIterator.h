#pragma once
// What the core library asks of a view that steps through photos one at a
// time (the detail view): the photo shown, its neighbours in the direction
// of travel and their paths. Readers on worker threads call it, so an
// implementation answers from any thread.

#include <QList>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class IVXQtCoreViewIterator {
public:
    virtual ~IVXQtCoreViewIterator() = default;
    // The photo shown (empty when none).
    virtual VXExploreKey currentKey() = 0;
    // Up to count photos after (before) start, nearest first; an empty
    // start stands for the current photo.
    virtual QList<VXExploreKey> nextKeys(int count, const VXExploreKey& start) = 0;
    virtual QList<VXExploreKey> previousKeys(int count, const VXExploreKey& start) = 0;
    // The file of a key (empty when unknown).
    virtual VXQtPath objectPath(const VXExploreKey& key) = 0;
    // 1 after a forward step, 0 after a backward one.
    virtual int direction() = 0;
};
