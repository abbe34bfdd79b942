#include "vx/framework/VXCoreStackMips.h"

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"

namespace {

// Levels stop once the longer side fits this: smaller levels cost more to
// keep than a view gains from them.
constexpr int32_t kSmallestLevelSide = 256;

} // namespace

VXCoreStackMips::~VXCoreStackMips() {
    clear();
}

void VXCoreStackMips::clear() {
    for (VXImageRef level : mLevels)
        VXImageRelease(level);
    mLevels.clear();
}

VXResult VXCoreStackMips::load(VXImageRef image) {
    clear();
    if (!image) return VX_LOG_EVENT(kVXErrBadArgument);
    mLevels.push_back(VXImageRetain(image));
    const VXRect b = VXImageGetBounds(image);
    for (int32_t level = 1;; ++level) {
        const int32_t w = VXUtilsLevelSize(b.width, level - 1), h = VXUtilsLevelSize(b.height, level - 1);
        if (std::max(w, h) <= kSmallestLevelSide || std::min(w, h) <= 1) break;
        VXImageRef reduced = nullptr;
        if (VXResult err = VXImageCreateOneMip(image, level, &reduced)) {
            clear();
            return err; // the imaging layer logged it
        }
        mLevels.push_back(reduced);
    }
    return kVXNoErr;
}

VXImageRef VXCoreStackMips::levelImage(int32_t level) const {
    return level >= 0 && level < levelCount() ? mLevels[size_t(level)] : nullptr;
}

int32_t VXCoreStackMips::levelForMag(double mag) const {
    if (mLevels.empty() || !(mag > 0) || mag >= 1.0) return 0;
    // Level n has scale 2^-n; the deepest one not below `mag`. The small
    // tolerance keeps 0.5 on level 1 despite rounding in the caller's maths.
    const int32_t level = int32_t(std::floor(std::log2(1.0 / mag) + 1e-6));
    return std::clamp(level, 0, levelCount() - 1);
}

VXResult VXCoreStackMips::imageForMag(const QString& renderID, double mag, VXCoreImage** outImage) const {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    if (mLevels.empty()) return VX_LOG_EVENT(kVXErrNullObject);
    if (!(mag > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
    (void)renderID; // every render shares the same levels
    *outImage = VXCoreImage::imageFromVXImage(mLevels[size_t(levelForMag(mag))]);
    return *outImage ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}
