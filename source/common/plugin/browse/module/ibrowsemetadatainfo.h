#pragma once
// The badge questions a browse metadata delegate asks about an item key
// that only the delegate's owner can answer (the filmstrip leader of a
// grid, the stand-alone edit leader). GUI thread.

#include "vx/framework/VXExploreKey.h"

class IBrowseMetadataInfo {
public:
    // Whether the photo has edit settings.
    virtual bool hasPhotoSettings(const VXExploreKey& key) = 0;
    // Whether a JPEG is shown grouped with the (raw) photo.
    virtual bool hasGroupedJpg(const VXExploreKey& key) = 0;
    // The second settings flag of the photo.
    virtual bool photoSettingsFlag(const VXExploreKey& key) = 0;
    virtual ~IBrowseMetadataInfo() = default;
};
