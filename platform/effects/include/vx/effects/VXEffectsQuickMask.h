#pragma once
// A mask from rough strokes: graph-cut segmentation of the photo (OpenCV's
// grabCut, initialised from a mask) with the Keep strokes as sure
// foreground, the Drop strokes as sure background and an earlier mask as
// probable foreground and background; and edge refinement by a guided
// filter of the mask with the photo's luminance as the guide (our own,
// from box filters), which lets the mask's edge follow soft detail such as
// hair. Classical algorithms: no neural network.
//
// Masks are 8-bit, one byte a pixel, row by row. Any thread; no state;
// OpenCV's exceptions never leave these functions (a code comes back).

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"

// The scale a build works at for a photo of `width` x `height`: at most
// `fraction`, and small enough that the longer side is at most 1024
// pixels (at least 1 / 64).
float VXEffectsQuickMaskCalcScale(double width, double height, float fraction);

struct VXEffectsQuickMaskInput {
    // The photo at the build's scale: `planes` 16-bit samples a pixel, the
    // first three colour (a grey photo repeats its one plane).
    const uint16_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t planes = 3;
    // Coverage of the strokes, same size: above zero is sure.
    const std::vector<uint8_t>* keep = nullptr;
    const std::vector<uint8_t>* drop = nullptr;
    // An earlier mask of the same size (null for none).
    const std::vector<uint8_t>* previous = nullptr;
};

// The mask (0 or 255 a pixel). 1005 for bad input or when neither the
// strokes nor an earlier mask give both sides (nothing to separate);
// 1002 when OpenCV fails (logged).
VXResult VXEffectsQuickMaskBuild(const VXEffectsQuickMaskInput& input, std::vector<uint8_t>* mask);

// The guided filter of `mask` (width x height) with `guide` (luminance
// 0 ... 1, same size) over a window of `radius` pixels and regularisation
// `epsilon`: q = mean(a) * I + mean(b), a = cov(I, p) / (var(I) + eps).
// 1005 for bad input; 1002 when OpenCV fails.
VXResult VXEffectsGuidedFilterMask(const std::vector<uint8_t>& mask, const std::vector<float>& guide,
                                   int32_t width, int32_t height, int32_t radius, double epsilon,
                                   std::vector<uint8_t>* out);

// A mask resampled bilinearly (pixel centres) to `w` x `h`.
std::vector<uint8_t> VXEffectsQuickMaskResize(const std::vector<uint8_t>& mask, int32_t width, int32_t height,
                                              int32_t w, int32_t h);

// The refine brush on `mask` (width x height) inside the rectangle x, y,
// w, h under `coverage` (w x h, 0 ... 1): mode 1 re-estimates the edge by
// the guided filter with `guide` (luminance 0 ... 1, mask-sized) at
// `radius`; mode 2 hardens it (each pixel to 0 or 255 by its side of the
// middle); mode 0 puts `original` (mask-sized: the mask before refining)
// back. 1005 for bad input.
VXResult VXEffectsRefineMaskRegion(std::vector<uint8_t>* mask, int32_t width, int32_t height,
                                   const std::vector<float>& guide, const std::vector<uint8_t>* original,
                                   int32_t x, int32_t y, int32_t w, int32_t h,
                                   const std::vector<float>& coverage, int32_t mode, int32_t radius);

// The radius the refine uses for a mask of `width` x `height`.
int32_t VXEffectsQuickMaskRefineRadius(int32_t width, int32_t height);
