#pragma once
// The HDR merge of the raw-processing layer: exposure brackets of one scene
// become one image of the scene's light.
//
//   VXRawFileSet   the brackets (RGB images, 8 or 16 bits), each with its
//                  exposure value and whether its samples are linear light;
//   VXRawMergeHDR  aligns them (median-threshold bitmaps, OpenCV's
//                  AlignMTB, on exposure-normalised grey), linearises
//                  display-referred 8-bit frames (the response curve
//                  calibrated from the brackets, OpenCV's CalibrateDebevec;
//                  an sRGB curve for 16-bit ones), merges the radiance (each
//                  frame over its relative exposure, weighted away from
//                  black and clipping) and, with ghost reduction, takes the
//                  base frame's light where a well-exposed frame disagrees
//                  with it beyond a threshold that tightens with the level.
//
// Threads: any thread; objects are not shared. Every object takes a cancel
// flag (setCancelPtr); a raised flag ends the work with 1007. OpenCV stays
// inside the sources.

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class VXRawBase {
public:
    void setCancelPtr(const std::atomic<bool>* cancel) { mCancel = cancel; }
    bool cancelled() const { return mCancel && mCancel->load(); }

protected:
    const std::atomic<bool>* mCancel = nullptr;
};

struct VXRawHDRFrame {
    VXImageOwner image;
    // Stops of light the frame gathered (log2 of ISO x time / f-number^2):
    // one stop more light is +1.
    float exposureValue = 0;
    // Samples proportional to light (raw decodes, linear TIFFs); otherwise
    // display-referred (a camera's JPEG, an sRGB TIFF).
    bool linear = false;
};

class VXRawFileSet : public VXRawBase {
public:
    // Appends a bracket (the image retained). False for a null image or one
    // that is not RGB or grey of 8 or 16 bits.
    bool add(VXImageRef image, float exposureValue, bool linear);
    // Replaces the pixels of bracket `index` (full-size pixels after a
    // preview merge); false for a bad index or image.
    bool setImageData(int32_t index, VXImageRef image);
    int32_t size() const { return int32_t(mFrames.size()); }
    const VXRawHDRFrame& frame(int32_t index) const { return mFrames[size_t(index)]; }
    void clear() { mFrames.clear(); }

    // The bracket the offsets are shown from (the set's reference), -1 none.
    int32_t mReferenceIndex = -1;

private:
    std::vector<VXRawHDRFrame> mFrames;
};

// How the merged light is written into 16-bit samples.
enum VXRawHDROutput : int32_t {
    kVXRawHDROutputLinear = 0, // proportional to light
    kVXRawHDROutputSRGB = 1,   // through the sRGB curve (finer steps in the shadows)
};

class VXRawMergeHDR : public VXRawBase {
public:
    // 0 off, 1 low, 2 medium, 3 high, 4 very high (values outside are clamped).
    void setGhostLevel(int32_t level);
    int32_t ghostLevel() const { return mGhostLevel; }

    // Merges the set into `*outMerged` (a new 16-bit RGB image of the base
    // frame's size, linear light scaled so the brightest part of the scene
    // fits: the base frame's white lies mLevel stops below 1). `preview`
    // keeps the ghost map. 1005 for fewer than two brackets, brackets of
    // other sizes, brackets smaller than kMinSide or a bad base index; 1007
    // when cancelled; 1002 when memory runs out. Nothing is written on
    // failure.
    VXResult mergeSet(const VXRawFileSet& set, bool preview, VXImageRef* outMerged);

    // The shorter side a bracket needs at least: the alignment halves the
    // frames into bitmaps of at least 16 pixels a side, and the ghost
    // reduction's neighbourhoods need room around each place.
    static constexpr int32_t kMinSide = 32;

    // Settings (public, as the callers set them).
    bool mAlign = true;
    int32_t mBaseIndex = -1; // the base frame; -1: the middle one
    int32_t mOutput = kVXRawHDROutputLinear;
    // Frames whose longer side exceeds this (0: never) are judged for
    // movement reduced by a whole factor to at most this side: a full-size
    // merge then finds the moved places at about the scale its preview
    // showed them, in a fraction of the time. The places' soft edges and
    // the light taken are laid over the full frame.
    int32_t mGhostSide = 0;

    // Results of the last merge.
    float mLevel = 0;                                 // stops from the base frame's white to the merged white
    std::vector<uint8_t> mGhostMap;                   // 255 where the base's light was taken (previews)
    int32_t mGhostWidth = 0, mGhostHeight = 0;        // its size
    std::vector<std::pair<int32_t, int32_t>> mShifts; // each bracket's shift onto the base, in pixels
    std::vector<float> mRelativeExposures;            // each bracket's light over the base's

private:
    int32_t mGhostLevel = 2;
};
