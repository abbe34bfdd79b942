#pragma once
// The quick-mask overlay bundle: shows a quick mask over the edit view's
// render, the kept parts in the keep colour and the dropped parts in the
// drop colour at the overlay opacity (VXCoreFilterQuickMaskOverlay, its one
// stack item). The quick mask tool makes it in the target layer's
// quick-mask group while it is current, gives it the colours and loads
// every mask it computes.
//
// Only renders for the view draw it: a render whose id begins with
// "Previewer" gets the tint, every other render (saves, exports, previews,
// the tool's own source pixels) and every render before a mask is loaded
// gets its input unchanged.
//
// The mask lies over the whole photo at 100 % (any size); its mip set gives
// the level for the render's scale and the stack controller places it in
// the render's geometry (VXCoreStackCtrlr::createImageWithTransform).
//
// Threads: loadMask and the colours on the GUI thread; createFiltersImage
// on the stack's render thread. The mip set is swapped under a lock, so a
// render uses the set it started with while a new mask is loaded.

#include <memory>
#include <mutex>

#include "vx/framework/VXCoreFilterQuickMaskOverlay.h"
#include "vx/framework/VXCoreStackMips.h"
#include "vx/framework/VXCoreStackNode.h"

inline constexpr const char* kVXCoreStackBundleQuickMaskOverlayClassID = "bundle_quick_mask_overlay";
// The renders that show the overlay: the view's.
inline constexpr const char* kVXCoreStackPreviewerRenderPrefix = "Previewer";

class VXCoreStackBundleQuickMaskOverlay : public VXCoreStackBundle {
public:
    VXCoreStackBundleQuickMaskOverlay();

    // The mask (one plane, 0 dropped ... full kept), or null to show
    // nothing. A mask the mip set cannot take is refused with its code and
    // leaves nothing loaded.
    VXResult loadMask(VXImageRef mask);
    bool hasMask() const;
    // The overlay filter of the bundle's stack item (borrowed), or null.
    VXCoreFilterQuickMaskOverlay* overlayFilter() const;

    bool supportsMask() const override { return false; }
    bool canDisable() const override { return false; }
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;

protected:
    ~VXCoreStackBundleQuickMaskOverlay() override = default;

private:
    mutable std::mutex mMipsMutex;
    std::shared_ptr<const VXCoreStackMips> mMips;
};

// Gives the overlay the keep and drop colours (red, green and blue used),
// each with `opacity` (0 ... 1) as its alpha, and re-renders it.
void setQuickMaskOverlayColors(VXCoreStackBundleQuickMaskOverlay* bundle, const VXVec4F& keep,
                               const VXVec4F& drop, float opacity);
