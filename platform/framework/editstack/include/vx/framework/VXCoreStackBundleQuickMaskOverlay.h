#pragma once
// The quick mask tool's working bundles, made in the target layer's
// quick-mask group while the tool is current and taken away when it ends
// (the group is never written into the settings).
//
// The overlay bundle: shows a quick mask over the edit view's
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
    // The tool's tag of the bundle (Keep 100, Drop 200, Overlay 300).
    int32_t nodeValue() const { return mNodeValue; }
    void setNodeValue(int32_t value) { mNodeValue = value; }

protected:
    ~VXCoreStackBundleQuickMaskOverlay() override = default;
    int32_t mNodeValue = 0;

private:
    mutable std::mutex mMipsMutex;
    std::shared_ptr<const VXCoreStackMips> mMips;
};

inline constexpr const char* kVXCoreStackBundleQuickMaskColorClassID = "bundle_quick_mask_color";

// A Keep or Drop bundle: the strokes painted into its mask's brush mask
// (VXCoreStackMaskBrush.h) shown in its colour (red, green and blue in the
// working space, 0 ... 1; the alpha times the strokes' coverage mixes it
// over the input). Like the overlay it draws only in the view's renders
// (render ids beginning with "Previewer"); without strokes it covers
// nothing.
class VXCoreStackBundleQuickMaskColor : public VXCoreStackBundle {
public:
    VXCoreStackBundleQuickMaskColor(const QString& name, int32_t nodeValue, const VXVec4F& color);

    const VXVec4F& color() const { return mColor; }
    void setColor(const VXVec4F& color);
    int32_t nodeValue() const { return mNodeValue; }
    void setNodeValue(int32_t value) { mNodeValue = value; }
    // Whether its mask holds brush strokes.
    bool hasStrokes() const;

    bool maskHidesWhenEmpty() const override { return true; }
    bool canDisable() const override { return false; }
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;

protected:
    ~VXCoreStackBundleQuickMaskColor() override = default;

private:
    mutable std::mutex mColorMutex;
    VXVec4F mColor;
    int32_t mNodeValue = 0;
};

// Gives the overlay the keep and drop colours (red, green and blue used),
// each with `opacity` (0 ... 1) as its alpha, and re-renders it.
void setQuickMaskOverlayColors(VXCoreStackBundleQuickMaskOverlay* bundle, const VXVec4F& keep,
                               const VXVec4F& drop, float opacity);
