/*
 * Records scroll anchors in the constructor and replays them in the destructor, so the grid change
 * has to happen between the two; with cells at heights 10, 130 and 250, losing the first means the
 * second goes back to 130.
 */
#include "brensurevisible.h"

#include <algorithm>

#include "brgridcontroller.h"
#include "vx/widgets/browser/TessolBrowserController.h"

BREnsureVisible::BREnsureVisible(TessolBrowserController* controller) : mController(controller) {
    if (!mController) return;
    const VXExploreKey selected = mController->mostSelectedKey();
    if (selected.isValid()) mSelectedKey = selected;
    QList<VXExploreKey> visible;
    for (const VXExploreKey& key : mController->visibleKeys())
        if (mController->gridKeysContains(key)) visible.append(key);
    // Sorting by grid position makes the first surviving anchor the one nearest the start of the
    // grid, whatever order the controller lists its visible keys in.
    std::stable_sort(visible.begin(), visible.end(), [this](const VXExploreKey& a, const VXExploreKey& b) {
        return mController->getGridItemPosition(a) < mController->getGridItemPosition(b);
    });
    for (const VXExploreKey& key : visible) {
        auto anchor = std::make_shared<Anchor>();
        anchor->key = key;
        anchor->y = int32_t(mController->browserItemViewportPosition(key).y()); // toward zero
        mAnchors.append(anchor);
    }
}

BREnsureVisible::~BREnsureVisible() {
    if (!mController) return;
    if (!mAnchors.isEmpty()) {
        bool found = false;
        for (const std::shared_ptr<Anchor>& anchor : std::as_const(mAnchors)) {
            if (!mController->gridKeysContains(anchor->key)) continue;
            mController->scrollItemToTopOffset(anchor->key, anchor->y);
            found = true;
            break;
        }
        // A restored anchor turns `here` off, so a plain engine grid is not scrolled a second
        // time, which could undo the height just set.
        if (mSelectedKey.isValid()) ensureKeyVisible(mSelectedKey, !found);
    } else if (mSelectedKey.isValid() && mController->gridKeysContains(mSelectedKey)) {
        ensureKeyVisible(mSelectedKey, true);
    }
}

void BREnsureVisible::ensureKeyVisible(const VXExploreKey& key, bool here) {
    // A browse grid keeps the key in view in its linked grids too; a plain
    // engine grid has none.
    if (auto* grid = dynamic_cast<BRGridController*>(mController))
        grid->ensureKeyVisible(key, here);
    else if (here && mController->gridKeysContains(key))
        mController->ensureItemVisible(key);
}
