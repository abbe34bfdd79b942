#pragma once
// One photo of a list kept outside the browse grid (the recent photos, the
// photos opened for editing outside the catalog): its catalog key resolved
// to the catalog photo item, its photo location and its file path.
//
// Reference counted; a copy holds its own references to the location and
// the photo. GUI thread.

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class VXExplorePhoto;
class VXPhotoLocation;

class VXPhotoListItem : public CBaseCore {
public:
    // A catalog key without an item (deleted meanwhile).
    static constexpr VXResult kErrNoItem = 1030;

    VXPhotoListItem() = default;
    VXPhotoListItem(const VXPhotoListItem& other);
    VXPhotoListItem& operator=(const VXPhotoListItem& other);

    // Fills the entry from the shared catalog: the key, the photo item, its
    // file path and its location. 1063 without a catalog, 1030 when the key
    // has no item, 1005 when the item is not a photo (or video or version),
    // the catalog's or the location's code otherwise (logged unless 1007).
    // A photo whose file is gone still initialises: it is not valid.
    VXResult init(const VXExploreKey& key);
    // The key is valid, the entry holds a photo and a location, and its
    // file exists on disk.
    bool isValid() const;

    VXExploreKey key() const { return mKey; }
    // Not retained for the caller; null before a successful init.
    VXPhotoLocation* location() const { return mLocation; }
    VXExplorePhoto* photo() const { return mPhoto; }
    VXQtPath path() const { return mPath; }

protected:
    ~VXPhotoListItem() override;

private:
    void setPhoto(VXExplorePhoto* photo);
    void setLocation(VXPhotoLocation* location);

    VXExploreKey mKey;
    VXPhotoLocation* mLocation = nullptr;
    VXExplorePhoto* mPhoto = nullptr;
    VXQtPath mPath;
};
