#pragma once
// Tints the image shown by a quick mask: the parts the mask keeps in the
// keep colour, the parts it drops in the drop colour, each mixed over the
// input at its colour's alpha (the overlay opacity). Input 0 is the
// rendered image; the mask (one plane, 8 or 16 bits, 0 dropped ... full
// kept) lies in the input's own coordinates, so only the pixels it covers
// are tinted; a soft mask value mixes the two colours in proportion. The
// colours ("QuickMaskKeepColor", "QuickMaskDropColor": red, green, blue,
// alpha, 0 ... 1) are in the image's colour space. The output has the
// input's format and bounds; without a mask it equals the input.

#include "vx/framework/VXCoreFilter.h"
#include "vx/imaging/VXVec3F.h"

inline constexpr const char* kVXCoreFilterQuickMaskOverlay = "VXCoreFilterQuickMaskOverlay";

class VXCoreFilterQuickMaskOverlay : public VXCoreFilter {
public:
    VXCoreFilterQuickMaskOverlay();
    void setInputImage(VXCoreImage* image) { setInputImageAtIndex(image, 0); }
    void setMaskImage(VXCoreImage* image) { setInputImageAtIndex(image, 1); }
    void setKeepColor(const VXVec4F& color);
    void setDropColor(const VXVec4F& color);
    VXVec4F keepColor() const;
    VXVec4F dropColor() const;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
};
