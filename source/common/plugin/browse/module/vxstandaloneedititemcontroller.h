#pragma once
// The photos opened for editing outside the catalog: the light browse
// controller clears the list and loads the keys it is asked to show, and
// the stand-alone edit filmstrip leader shows the list's result view with
// the list's browse model. No capacity, no file watching.

#include "vxphotolistcontroller.h"
#include "vxstandaloneedititem.h"

class VXStandaloneEditItemController : public VXPhotoListController {
public:
    explicit VXStandaloneEditItemController(VXImageCacheParams* cacheParams = nullptr);
    ~VXStandaloneEditItemController() override = default;

    // Releases every entry and empties the list, without rebuilding the
    // result view.
    void clear() { releaseAll(); }
    VXStandaloneEditItem* editItemAt(int32_t index) const {
        return static_cast<VXStandaloneEditItem*>(itemAt(index));
    }

protected:
    VXPhotoListItem* createItem() const override { return new VXStandaloneEditItem(); }
};
