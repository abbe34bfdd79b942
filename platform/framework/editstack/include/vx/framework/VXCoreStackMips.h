#pragma once
// A pyramid of mip levels built from one finished image: level n is the
// image reduced by 2^n (area averaging), down to a level whose longer side
// is at most 256 pixels. A request for a magnification gets the level
// nearest above it (the base for magnifications of 1 and above), so a view
// never enlarges a reduced level. GUI thread, like the views it feeds.

#include <QString>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class VXCoreImage;

class VXCoreStackMips {
public:
    VXCoreStackMips() = default;
    ~VXCoreStackMips();
    VXCoreStackMips(const VXCoreStackMips&) = delete;
    VXCoreStackMips& operator=(const VXCoreStackMips&) = delete;

    // Builds the levels from `image` (retained as the base). 1005 for a null
    // image; an imaging failure leaves the set empty.
    VXResult load(VXImageRef image);
    void clear();
    int32_t levelCount() const { return int32_t(mLevels.size()); }
    // The base level (borrowed) or null.
    VXImageRef baseImage() const { return mLevels.empty() ? nullptr : mLevels.front(); }
    VXImageRef levelImage(int32_t level) const;
    // The level for a magnification: the smallest whose scale is still at
    // least `mag`.
    int32_t levelForMag(double mag) const;
    // That level as a stack image (one reference for the caller). 1026 for
    // an empty set, 1005 for a magnification not above 0.
    VXResult imageForMag(const QString& renderID, double mag, VXCoreImage** outImage) const;

private:
    std::vector<VXImageRef> mLevels; // one reference each
};
