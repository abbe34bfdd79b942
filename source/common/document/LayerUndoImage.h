#pragma once
// Two small image helpers kept with the layer undo record: what an image's
// layout is, read in one go (the resize bundles read their source image
// through it), and an image made white.

#include <cstdint>

#include "vx/imaging/VXImage.h"

// An image's layout as the image library gives it.
struct VXImageParams {
    int32_t colBytes = 0; // bytes from one pixel to the next in a plane
    int32_t rowBytes = 0; // bytes from one row to the next in a plane
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0; // bits a sample
    int32_t planeBytes = 0;
    int32_t loPlane = 0;
    int32_t hiPlane = -1;
    int32_t numPlanes = 0;
    int32_t transparency = 0; // transparency planes
    VXRect bounds{};
    int32_t padding = 0; // bytes a row holds past its pixels
    double rate = 1.0;   // the image's scale against the one it was made from (a mip level's)
    int32_t type = 0;    // the layout of its samples (interleaved, planar)
    int32_t colorSpaceType = 0;
    int32_t imageID = 0;
};

// The layout of `image`, each field from its getter (all 0, hiPlane -1 and
// rate 1 for a null image).
VXImageParams readImageParams(VXImageRef image);
// Every row of the image, every plane, set to bytes of 255 (white and
// opaque); nothing for a null image.
void fillImageWhite(VXImageRef image);
