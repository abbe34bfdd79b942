#pragma once
// Integer rectangles of the image library: origin and size, the form in which
// images, layers and documents give their bounds.

#include <cstdint>

struct VXRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// A pixel size.
struct VXSize {
    int32_t width = 0;
    int32_t height = 0;
};

inline VXRect VXRectMake(int32_t x, int32_t y, int32_t width, int32_t height) {
    return VXRect{x, y, width, height};
}
inline bool VXRectEmpty(const VXRect& r) {
    return r.width <= 0 || r.height <= 0;
}
inline bool VXRectEqual(const VXRect& a, const VXRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
// The common part of two rectangles; false and an all-zero rectangle when they
// do not overlap (touching edges do not overlap).
bool VXRectIntersect(const VXRect& a, const VXRect& b, VXRect* out);
// True when `inner` lies wholly inside `outer`.
bool VXRectContains(const VXRect& outer, const VXRect& inner);

// Colour-space types of images and documents.
enum : int32_t {
    kVXColorSpaceNone = 0,
    kVXColorSpaceGray = 1,
    kVXColorSpaceRGB = 2,
    kVXColorSpaceCMYK = 3,
    kVXColorSpaceLab = 4,
};

// How an image keeps its samples.
enum : int32_t {
    kVXImageInterleaved = 0, // one block, the samples of a pixel side by side
    kVXImagePlanar = 1,      // one block per plane
    kVXImageExternal = 2,    // interleaved over memory the caller owns (VXImageCreateMemory)
};

// Turns and mirrors, numbered as the EXIF orientation that they undo minus one
// (so an image read with orientation n becomes upright with direction n - 1).
enum : int32_t {
    kVXRotateNone = 0,
    kVXFlipHorizontal = 1,
    kVXRotate180 = 2,
    kVXFlipVertical = 3,
    kVXTranspose = 4, // mirror along the main diagonal
    kVXRotate90CW = 5,
    kVXTransverse = 6, // mirror along the other diagonal
    kVXRotate90CCW = 7,
};
