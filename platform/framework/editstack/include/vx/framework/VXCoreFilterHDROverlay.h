#pragma once
// Marks the places an HDR merge took from its base bracket (where the other
// brackets disagreed: something moved) over the image shown. Input 0 is the
// rendered image, the mask its ghost map (one 8-bit plane, 0 where nothing
// moved); the mask is stretched over the input's bounds (nearest sample),
// so a reduced ghost map marks a larger image. A marked pixel is drawn half
// way to red; every other pixel is the input's. The output has the input's
// format and bounds. Without a mask the output equals the input.

#include "vx/framework/VXCoreFilter.h"

inline constexpr const char* kVXCoreFilterHDROverlay = "VXCoreFilterHDROverlay";

class VXCoreFilterHDROverlay : public VXCoreFilter {
public:
    VXCoreFilterHDROverlay();
    void setInputImage(VXCoreImage* image) { setInputImageAtIndex(image, 0); }
    void setMaskImage(VXCoreImage* image) { setInputImageAtIndex(image, 1); }

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};
