/*
 * Tracks a set of files handed out for work and the result file reported for each. addFiles lists
 * the originals, updateItemCompleted marks them by path, and canceled() is derived from those
 * marks.
 */
#include "vx/moduleframework/KMFPluginTransaction.h"

#include <algorithm>

void KMFPluginTransaction::addFiles(const QList<VXQtPath>& files) {
    for (const VXQtPath& file : files) {
        if (file.isEmpty()) continue;
        // A path listed twice would leave its second item open for good, as updateItemCompleted
        // stops at the first match.
        const bool known = std::any_of(mItems.cbegin(), mItems.cend(),
                                       [&](const Item& item) { return item.original == file; });
        if (!known) mItems.append(Item{file, VXQtPath(), false});
    }
}

bool KMFPluginTransaction::updateItemCompleted(const VXQtPath& original, const VXQtPath& result) {
    for (Item& item : mItems) {
        if (item.original == original) {
            item.result = result;
            item.completed = true;
            return true;
        }
    }
    return false;
}

bool KMFPluginTransaction::itemAtIndex(int index, Item* item) const {
    if (!item || index < 0 || index >= mItems.size()) return false;
    *item = mItems.at(index);
    return true;
}

// One completed item is enough to make this false; an empty transaction counts as canceled.
bool KMFPluginTransaction::canceled() const {
    return std::none_of(mItems.cbegin(), mItems.cend(), [](const Item& item) { return item.completed; });
}
