#pragma once
// The focus-stack bundle: renders the fusion of a focus stack's photos
// inside an edit stack. Each usable photo (its input image at 100 %) is laid
// over the reference by its alignment map when alignment is on, taken into
// the Haar wavelet, the wavelets are fused (VXCoreFilterFocus.h), taken back
// and scaled to the view. Forward wavelets are kept per source image, so a
// change of the fusion settings re-runs only the fusion, the inverse and the
// scale, and a zoom only the scale.
//
// The photos and the settings come from the focus stack's photo set through
// IVXCoreStackFocusItems (browse's set implements it); the set raises its
// change count with every change the render must follow.
//
// Rendering the image type "current_grayscale_mask" gives the grey segment
// image of the fusion (photo i of n at i x 65535 / (n - 1)), which the
// merge turns into the photos' masks.
//
// Threads: setItems on the GUI thread; createFiltersImage on the stack's
// render thread (one render at a time; the caches belong to it).

#include <map>

#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/VXCoreFilterFocus.h"
#include "vx/framework/VXCoreStackNode.h"

inline constexpr const char* kVXCoreStackBundleFocusStackClassID = "bundle_focus_stack";
inline constexpr const char* kVXCoreStackGroupFocusStackClassID = "group_focus_stack";
inline constexpr const char* kVXCoreStackFocusMaskImageType = "current_grayscale_mask";

// The fusion settings the bundle hands the fusion filter. The dialog's
// sliders, divided by 100, are "simplify" (Despeckle), "A" (Threshold) and
// "B" (Sensitivity); "C" and "D" are the hidden sliders (C: the masks'
// feather; D unused).
struct VXCoreStackFocusSettings {
    float simplify = 0.02f;
    float paramA = 0.01f;
    float paramB = 0.04f;
    float paramC = 0.03f;
    float paramD = 0.0f;
    bool showMasks = false;
    // Despeckle radius, threshold (0 ... 1), sensitivity radius and
    // feather radius at the photos' input size, as the fusion takes them.
    float despeckle() const { return simplify * 100.0f; }
    float threshold() const { return paramA; }
    float sensitivity() const { return paramB * 100.0f; }
    float feather() const { return paramC * 100.0f; }
};

// What the bundle reads of a focus stack's photo set.
class IVXCoreStackFocusItems {
public:
    virtual ~IVXCoreStackFocusItems() = default;
    virtual int32_t focusPhotoCount() const = 0;
    // Whether photo i takes part ("well aligned and included": here
    // included and within the depth range).
    virtual bool focusPhotoUsable(int32_t index) const = 0;
    // The photo's input image at 100 % ("focus_input"; borrowed, null when
    // not loaded).
    virtual VXImageRef focusPhotoInput(int32_t index) const = 0;
    // The map from the photo's input pixels to the reference's.
    virtual VXEffectsHomography focusPhotoAlignTransform(int32_t index) const = 0;
    // Among the usable photos, the index of the one kept where none is
    // clearly sharper (-1: none).
    virtual int32_t focusReferenceIndex() const = 0;
    virtual bool focusAlignEnabled() const = 0;
    virtual int64_t focusChangeCount() const = 0;
    virtual VXCoreStackFocusSettings focusSettings() const = 0;
};

class VXCoreStackBundleFocusStack : public VXCoreStackBundle {
public:
    VXCoreStackBundleFocusStack();

    // The photo set (borrowed: its owner keeps it while the stack renders
    // it; null detaches). Clears the caches.
    void setItems(IVXCoreStackFocusItems* items);
    IVXCoreStackFocusItems* items() const { return mItems; }
    // Drops every cached forward wavelet.
    void clearCaches();
    // How many forward wavelets were made since the bundle was (for tests
    // of the caching).
    int64_t forwardTransformCount() const { return mForwardCount; }

    bool supportsMask() const override { return false; }
    bool canDisable() const override { return false; }
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;

protected:
    ~VXCoreStackBundleFocusStack() override;

private:
    bool mLastAlign = false;
    QString mLastImageType;
    int64_t mLastChangeCount = -1;
    IVXCoreStackFocusItems* mItems = nullptr;
    // Forward wavelets by source image (retained, so an address is never
    // reused while it keys an entry).
    std::map<VXImageRef, std::pair<VXImageOwner, VXCoreImageOwner>> mWavelets;
    VXCoreImageOwner mFused;
    int32_t mLastInputCount = -1;
    int64_t mForwardCount = 0;
    VXHandle<VXCoreFilterTransform*, VXCoreRelease<VXCoreFilterTransform>> mTransform;
    VXHandle<VXCoreFilterHaarWavelet*, VXCoreRelease<VXCoreFilterHaarWavelet>> mWavelet;
    VXHandle<VXCoreFilterFocusFusion*, VXCoreRelease<VXCoreFilterFocusFusion>> mFusion;
    VXHandle<VXCoreFilterBilinearScaleTransform*, VXCoreRelease<VXCoreFilterBilinearScaleTransform>> mScaler;
};
