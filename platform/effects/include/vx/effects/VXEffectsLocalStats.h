#pragma once
// Local statistics of an image: the mean of each sample over a square box
// around it and the variance of the samples in that box, per plane. A
// developer's check of the edit stack compares them between photos (a
// photo whose variance is zero where it should show grain or detail has
// lost it).
//
// Any thread; the image is only read. OpenCV does the filtering; its
// exceptions stay here.

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// The box mean and the box variance of every colour plane of `image` (8 or
// 16 bits, grey or RGB; transparency is left out) over (2 radius + 1)^2
// pixels, the edges mirrored: two new images of its bounds, planes and
// depth (one reference each). The mean keeps the samples' scale; the
// variance is that of the samples taken as 0 ... 1, scaled so that 0.25 (the
// largest a box can have) is the full scale. 1005 for a null image or
// output, an empty image or a radius below 1; the image reader's code when
// its samples cannot be read; 1002 when the images cannot be held.
VXResult VXEffectsBoxMeanVariance(VXImageRef image, int32_t radius, VXImageRef* outMean,
                                  VXImageRef* outVariance);
