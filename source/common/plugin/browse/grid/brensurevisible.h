#pragma once
// Keeps the user's place in a grid while the grid is rebuilt (a search, a
// new scene, a delayed relayout). Made on the stack before the rebuild, it
// notes the most-selected key and where each visible cell stands in the
// viewport; when it goes out of scope it scrolls the first of those cells
// that is still in the grid back to the same height and keeps the selection
// in view (in the linked grids too, when the grid is a browse grid).
//
// GUI thread only.

#include <QList>

#include <cstdint>
#include <memory>

#include "vx/framework/VXExploreKey.h"

class TessolBrowserController;

class BREnsureVisible {
public:
    explicit BREnsureVisible(TessolBrowserController* controller);
    virtual ~BREnsureVisible();
    BREnsureVisible(const BREnsureVisible&) = delete;
    BREnsureVisible& operator=(const BREnsureVisible&) = delete;

private:
    struct Anchor {
        VXExploreKey key;
        int32_t y = 0;
    };
    // Makes the key visible: here when `here`, and in the linked grids.
    void ensureKeyVisible(const VXExploreKey& key, bool here);

    TessolBrowserController* mController;
    VXExploreKey mSelectedKey;
    // The visible keys still in the grid, in grid order, with their cells'
    // heights in the viewport.
    QList<std::shared_ptr<Anchor>> mAnchors;
};
