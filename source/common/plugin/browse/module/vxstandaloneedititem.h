#pragma once
// An entry of the list of photos opened for editing outside the catalog
// (VXStandaloneEditItemController).

#include "vxphotolistitem.h"

class VXStandaloneEditItem : public VXPhotoListItem {
public:
    VXStandaloneEditItem() = default;
    VXStandaloneEditItem(const VXStandaloneEditItem& other) = default;
    VXStandaloneEditItem& operator=(const VXStandaloneEditItem& other) = default;

protected:
    ~VXStandaloneEditItem() override = default;
};
