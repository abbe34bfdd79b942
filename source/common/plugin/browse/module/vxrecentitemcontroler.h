#pragma once
// The recently opened photos: at most 10, the most recent first, each
// photo's file watched while it is in the list (the light browse view
// removes an entry when its watched file disappears).

#include "vxphotolistcontroller.h"
#include "vxrecentitem.h"

class VXRecentItemControler : public VXPhotoListController {
public:
    static constexpr int32_t kCapacity = 10;

    // watcher: not owned, may be null (nothing is watched).
    explicit VXRecentItemControler(QFileSystemWatcher* watcher, VXImageCacheParams* cacheParams = nullptr);
    ~VXRecentItemControler() override = default;

    // Exactly kCapacity entries.
    bool isFull() const { return count() == kCapacity; }
    VXRecentItem* recentItemAt(int32_t index) const { return static_cast<VXRecentItem*>(itemAt(index)); }

protected:
    VXPhotoListItem* createItem() const override { return new VXRecentItem(); }
};
