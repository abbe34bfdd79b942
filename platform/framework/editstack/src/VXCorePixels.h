#pragma once
// Private pixel buffer of the edit stack's filters: all planes of an image
// (or of a rectangle of it) interleaved, 16 bits a sample whatever the
// image's depth (8-bit samples are widened by 257 and narrowed back with
// rounding), so that every filter has one code path.

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct VXCorePixels {
    int32_t width = 0;
    int32_t height = 0;
    int32_t planes = 0;
    bool hasAlpha = false; // the last plane is transparency
    std::vector<uint16_t> samples;

    uint16_t* row(int32_t y) { return samples.data() + size_t(y) * size_t(width) * size_t(planes); }
    const uint16_t* row(int32_t y) const {
        return samples.data() + size_t(y) * size_t(width) * size_t(planes);
    }
    int32_t colorPlanes() const { return hasAlpha ? planes - 1 : planes; }
};

// Reads `rect` (in the image's coordinates; clipped parts stay 0) of every
// plane. 1005 for a null image; 1002 without memory.
VXResult vxReadPixels(VXImageRef image, const VXRect& rect, VXCorePixels* out);
// Writes the buffer to `rect` of the image, converting to its depth. The
// buffer's plane count must equal the image's (1005 otherwise).
VXResult vxWritePixels(VXImageRef image, const VXRect& rect, const VXCorePixels& pixels);
// A new interleaved image of `bounds` with the format (depth, planes,
// colour space, transparency) of `like`; `cleared` false: its samples start
// undefined, for a caller that writes every one.
VXResult vxCreateImageLike(VXImageRef like, const VXRect& bounds, VXImageRef* outImage, bool cleared = true);
// Separable box blur of the colour planes with radius `r` (window 2r+1),
// edges clamped; alpha untouched. r <= 0 copies.
void vxBoxBlur(const VXCorePixels& in, int32_t r, VXCorePixels* out);

// The rows of that blur made one after another from top to bottom, from
// input rows asked for once each, in order, a few rows ahead of the row
// made: only the 2r + 2 rows the window spans are kept, so blurs can be
// chained row by row and a row of the input may be written over once the
// blur has made it. Each row is the same as vxBoxBlur's. For 1 <= r <=
// kVXBoxRowsMaxRadius (wider windows would leave the sums' range).
inline constexpr int32_t kVXBoxRowsMaxRadius = 16383;
class VXBoxBlurRows {
public:
    // Row y of the input (0 ... height - 1), valid until it is asked again.
    using Source = std::function<const uint16_t*(int32_t y)>;
    VXBoxBlurRows(int32_t width, int32_t height, int32_t planes, int32_t colorPlanes, int32_t r,
                  Source source);
    // The next row of the blur (width x planes samples, transparency copied
    // from the input), valid until the next call; null after the last.
    const uint16_t* next();

private:
    const uint16_t* ringRow(int32_t y);

    int32_t mWidth, mHeight, mPlanes, mColorPlanes, mRadius;
    Source mSource;
    size_t mRowSamples;
    int32_t mRingRows;
    int32_t mMade = 0; // input rows blurred across so far
    int32_t mNext = 0; // the row next() makes
    std::vector<uint16_t> mRing;
    std::vector<int32_t> mSums;
    std::vector<uint16_t> mRow;
};
// Luminance 0 ... 65535 of pixel i (Rec. 601 weights; the first plane for
// grey).
inline uint32_t vxLuma(const uint16_t* px, int32_t colorPlanes) {
    if (colorPlanes < 3) return px[0];
    return (uint32_t(px[0]) * 299 + uint32_t(px[1]) * 587 + uint32_t(px[2]) * 114) / 1000;
}
inline uint16_t vxClamp16(double v) {
    if (!(v > 0)) return 0;
    if (v >= 65535.0) return 65535;
    return uint16_t(v + 0.5);
}

// Renders `output` band by band so a full-size image never needs more than a
// band of working memory per worker (bands run on the effects' render
// workers, each band on one thread, so a kernel must only read what it
// captures): for each band of the output's bounds (as many rows as the
// effects' default tile height, kVXBandRows when that is not set), `px`
// gets those rows of `input` plus up to `margin` rows above and below (fewer
// at the image's edges), `second` the same rows of `secondImage` (empty when
// null), and `top` is the image row of px's first row. The kernel works on
// px in place; only the band's own rows are written. With a margin that
// covers the kernel's reach the result equals a whole-image pass.
inline constexpr int32_t kVXBandRows = 256;
using VXBandKernel = std::function<void(VXCorePixels& px, const VXCorePixels& second, int32_t top)>;
VXResult vxRenderInBands(VXImageRef input, VXImageRef secondImage, VXImageRef output, int32_t margin,
                         const VXBandKernel& kernel);
