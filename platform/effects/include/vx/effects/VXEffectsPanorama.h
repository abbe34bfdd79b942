#pragma once
// The panorama stitcher: overlapping photos matched by their features,
// adjusted together (bundle adjustment), warped onto one surface, their
// exposures evened out block by block, cut along graph-cut seams and blended
// in several frequency bands. OpenCV's stitching module does the work; its
// headers and exceptions stay inside this layer.
//
// A handle keeps what the matching found (which photos belong, the cameras)
// so that the same photos given again at another size are composed with the
// same cameras without matching again: a preview stitch at half size is
// followed by the full-size stitch of the photos the user kept.
//
// Projections: 0 spherical, 1 collage (flat scans laid side by side by an
// affine model, for photos taken by moving the camera, not turning it), -1
// automatic (by the angle the photos cover together as the match places
// them: a small angle is laid flat, a wide sweep spherical; flat too when
// the spherical model fails where the flat one holds; the code used is
// written back).
//
// Results: 0 success; 1 too few photos share features (fewer than two left
// in the largest matched group); 2 the cameras could not be estimated
// (homography); 3 the camera adjustment failed; 1007 cancelled; 1205 a result
// beyond the image library's limits or memory (refused before composing);
// 1005 bad arguments; 1001 an unexpected failure (the reason is kept for
// VXEffectsPanoramaGetError).
//
// Any thread; one handle is used by one thread at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsPanorama;
using VXEffectsPanoramaRef = VXEffectsPanorama*;

enum : int32_t {
    kVXPanoramaProjectionAuto = -1,
    kVXPanoramaProjectionSpherical = 0,
    kVXPanoramaProjectionCollage = 1,
};
enum : VXResult {
    kVXPanoramaNeedMoreImages = 1,
    kVXPanoramaHomographyFailed = 2,
    kVXPanoramaCameraAdjustFailed = 3,
};

// Stitches `images` (8 or 16 bits, grey or RGB; transparency is ignored)
// into `*outImage` (RGB of the first image's depth, a transparency plane
// marking the filled pixels). `*ioProjection` is the projection asked for and
// the one used. `*ioState` is -1 for a fresh match and keeps the handle's
// generation otherwise (the caller resets it with the handle). `scale` is
// the size of these images over those the handle matched (1 for a first
// stitch; 2 for the full-size images after a half-size match). With a null
// `*ioHandle` a handle is made and matched; with one whose projection is the
// one asked for, its cameras are reused and only the images given at the
// indices it kept are composed (the others may be any image, even null).
VXResult VXEffectsPanoramaCreate(const std::vector<VXImageRef>& images, int32_t* ioProjection,
                                 int32_t* ioState, float scale, VXImageRef* outImage,
                                 VXEffectsPanoramaRef* ioHandle, VXProgress* progress);
// The number and the indices (into the images given) of the photos in the
// panorama; `outIndices` has room for every image given. 1026 without a
// handle.
VXResult VXEffectsPanoramaGetComponent(VXEffectsPanoramaRef handle, int32_t* outCount, int32_t* outIndices);
// The last result cut to the largest axis-parallel rectangle of filled
// pixels (opaque, no transparency plane). 1026 without a result.
VXResult VXEffectsPanoramaCreateCrop(VXEffectsPanoramaRef handle, VXImageRef* outImage);
// The last result with its uneven border pulled out to the bounding
// rectangle by a smooth displacement (opaque). It answers 0 with no image
// when the filled part is too uneven to stretch (the crop then serves).
VXResult VXEffectsPanoramaCreateWarp(VXEffectsPanoramaRef handle, VXImageRef* outImage);
// How many pixels of the last result stand for one radian of view across
// the middle of it, as the match found the photos' lens (the spherical
// model's focal length at the result's size). 0 when the match says
// nothing of it (a flat result, asked for or chosen). 1026 without a
// result.
VXResult VXEffectsPanoramaGetPixelsPerRadian(VXEffectsPanoramaRef handle, double* outPixels);
// The reason of the last failure: the library's message, its source file
// and line (empty and 0 when the failure had no exception behind it).
void VXEffectsPanoramaGetError(VXEffectsPanoramaRef handle, std::string* outMessage, std::string* outFile,
                               int32_t* outLine);
void VXEffectsPanoramaRelease(VXEffectsPanoramaRef handle);

// Multiplies the colour samples of `rect` (cut to both images' bounds) of
// `source` by `factor` into `destination` (the same image for in place),
// clipped to the sample range; transparency is copied. Both images must
// share depth and planes: 1005 otherwise.
VXResult VXEffectsExposureMultichannel(VXImageRef source, VXImageRef destination, const VXRect& rect,
                                       float factor);

// The largest axis-parallel rectangle whose samples in `mask` (row-major,
// `width` x `height`, non-zero = filled) are all filled; an empty rectangle
// when none is. Shared by the crop and by tests.
VXRect VXEffectsLargestFilledRect(const uint8_t* mask, int32_t width, int32_t height);
