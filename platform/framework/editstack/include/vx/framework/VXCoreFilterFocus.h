#pragma once
// The filters of focus stacking: photos of one scene focused at different
// distances fused into one photo sharp throughout.
//
// - VXCoreFilterTransform lays a photo over the reference photo by its
//   alignment map (a homography).
// - VXCoreFilterHaarWavelet takes an image into one level of the Haar
//   wavelet (forward) or back (inverse). The wavelet image has the image's
//   size, planes and 16 bits a sample; each 2 x 2 block of pixels a b / c d
//   holds its four coefficients in place: the average (a+b+c+d)/4 at a, the
//   horizontal detail (a-b+c-d)/4 at b, the vertical detail (a+b-c-d)/4 at c
//   and the diagonal detail (a-b-c+d)/4 at d, details stored around 32768.
//   A last odd row or column counts its pixels twice. Forward and back lose
//   at most two levels of 65535.
// - VXCoreFilterFocusFusion fuses the wavelet images of the active photos:
//   the averages (the photos at half size) give the focus measure (the
//   local energy of the Laplacian, see VXEffectsFocusStack.h), which names,
//   per block, the sharpest photo: the segment image. The fused wavelet is
//   the photos' coefficients weighted by their soft masks, so its inverse
//   is the photos blended through the masks; with the mask flag the output
//   is the segment image itself (as a wavelet image whose inverse is the
//   grey segment image, index i of n spread over 0 ... 255 at 16 bits).
// - VXCoreFilterFocusFusionMask turns a segment image into photo i's soft
//   mask (grey, 8 bits), feathered at the segment borders; the masks of one
//   pixel sum to 255.
//
// Like every filter: made and used by one render thread; inputs are never
// written.

#include <vector>

#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/VXCoreFilter.h"

inline constexpr const char* kVXCoreFilterTransformClass = "VXCoreFilterTransform";
inline constexpr const char* kVXCoreFilterHaarWaveletClass = "VXCoreFilterHaarWavelet";
inline constexpr const char* kVXCoreFilterFocusFusionClass = "VXCoreFilterFocusFusion";
inline constexpr const char* kVXCoreFilterFocusFusionMaskClass = "VXCoreFilterFocusFusionMask";

// Registers the four classes with the filter registry (once; any thread).
void VXCoreFilterFocusRegister();

// The input resampled through "Transform" (nine numbers of a homography,
// row by row, mapping input pixels to output pixels). In place (the default
// for focus stacks) the output covers the input's own extent: the photo laid
// over the reference's frame, uncovered pixels black (or the fill image's).
class VXCoreFilterTransform : public VXCoreFilter {
public:
    VXCoreFilterTransform();
    void setInputImage(VXCoreImage* image) { setInputImageAtIndex(image, 0); }
    // What shows where the moved input does not reach (input 1; of the
    // input's size and kind, else ignored): without one, black.
    void setFillImage(VXCoreImage* image) { setInputImageAtIndex(image, 1); }
    void setTransform(const VXEffectsHomography& transform);
    VXEffectsHomography transform() const;
    void setInPlaceTransformEnabled(bool on) { setParamBool("InPlace", on); }
    bool inPlaceTransformEnabled() const { return paramBool("InPlace", true); }
    VXResult outputImage(VXCoreImage** outImage) override;
};

// One level of the Haar wavelet (see above). "Levels" (the first mode value;
// one level is built), "Inverse" (the second mode value: 0 forward, 1 back)
// and "Rect" (forward: the part of the input taken; back: the output is the
// input's extent clipped to it).
class VXCoreFilterHaarWavelet : public VXCoreFilter {
public:
    VXCoreFilterHaarWavelet();
    void setInputImage(VXCoreImage* image) { setInputImageAtIndex(image, 0); }
    void setMode(int32_t levels, int32_t inverse) {
        setParamInt("Levels", levels);
        setParamInt("Inverse", inverse);
    }
    void setRect(const VXRectF& rect) { setParamRect("Rect", rect); }
    VXResult outputImage(VXCoreImage** outImage) override;
};

// The fusion of the wavelet images set as inputs 0 ... n-1 (one size).
// Parameters: "Despeckle" (radius in pixels at the inputs' size of the
// islands removed from the segment image), "Threshold" (0 ... 1: how much
// sharper than the reference a photo must be to win, as a fraction of the
// frame's strongest measure), "Sensitivity" (radius in pixels the focus
// measure is averaged over), "Feather" (radius of the soft border between
// segments), "Reference" (the input kept where none is clearly sharper; -1
// none) and "Mask" (the segment image instead of the fusion).
class VXCoreFilterFocusFusion : public VXCoreFilter {
public:
    VXCoreFilterFocusFusion();
    void setMaskEnabled(bool on) { setParamBool("Mask", on); }
    bool maskEnabled() const { return paramBool("Mask"); }
    VXResult outputImage(VXCoreImage** outImage) override;
};

// Photo `index` of `count`'s soft mask from the segment image
// (setSegmentImage, grey at 8 or 16 bits), feathered by "Feather" pixels.
class VXCoreFilterFocusFusionMask : public VXCoreFilter {
public:
    VXCoreFilterFocusFusionMask();
    void setIndex(int32_t index, int32_t count) {
        setParamInt("Index", index);
        setParamInt("Count", count);
    }
    void setSegmentImage(VXCoreImage* image) { setInputImageAtIndex(image, 0); }
    void setFeather(float radius) { setParamFloat("Feather", radius); }
    // One filter serves every photo of a merge: the masks of one segment
    // image are made once and kept while it stays the input.
    VXResult outputImage(VXCoreImage** outImage) override;

private:
    VXImageOwner mMasksOf;
    int32_t mMasksCount = 0;
    float mMasksFeather = -1.0f;
    std::vector<VXImageOwner> mMasks;
};
