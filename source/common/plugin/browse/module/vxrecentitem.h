#pragma once
// An entry of the recent photos list (VXRecentItemControler).

#include "vxphotolistitem.h"

class VXRecentItem : public VXPhotoListItem {
public:
    VXRecentItem() = default;
    VXRecentItem(const VXRecentItem& other) = default;
    VXRecentItem& operator=(const VXRecentItem& other) = default;

protected:
    ~VXRecentItem() override = default;
};
