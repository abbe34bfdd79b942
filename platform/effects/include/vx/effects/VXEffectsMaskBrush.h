#pragma once
// Brush dabs on a mask's painted bitmap (8-bit coverage, 0 none … 255 full,
// row by row) and the refinements of a whole mask.
//
// A dab is a round footprint: full weight inside (1 - feather) of its
// radius, fading smoothly to none at the radius, times its opacity. What it
// does by kind:
//   paint  'ptIN' raises the coverage toward full, 'pOUT' and 'eras' lower
//          it toward none, by the dab's weight;
//   chisel 'pOUT' erodes (the least coverage within `amount` pixels),
//          'ptIN' dilates (the most), mixed in by the dab's weight;
//   blur   a Gaussian of sigma `amount` pixels over the coverage, mixed in
//          by the dab's weight; 'eras' takes earlier blur back: it mixes
//          toward `original` (the coverage before the stroke's blurs).
// Only pixels under the footprint change; `touched` receives their bounds
// (empty when nothing changed). Bad arguments (null bitmap, sizes below 1,
// a radius or amount that is not finite) answer 1005 and change nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImagingTypes.h"

// Brush modes (four-character codes).
constexpr uint32_t kVXBrushModeIn = 0x7074494E;    // 'ptIN'
constexpr uint32_t kVXBrushModeOut = 0x704F5554;   // 'pOUT'
constexpr uint32_t kVXBrushModeErase = 0x65726173; // 'eras'

enum VXEffectsBrushKind : int32_t { kVXBrushKindPaint = 0, kVXBrushKindChisel = 1, kVXBrushKindBlur = 2 };

struct VXEffectsBrushDab {
    double x = 0, y = 0;  // centre, bitmap pixels
    double radius = 1;    // pixels
    double feather = 0.5; // 0 … 1: the outer share of the radius that fades
    double opacity = 1;   // 0 … 1
};

// The weight (0 … 1) of a dab at a distance from its centre.
double VXEffectsBrushDabWeight(const VXEffectsBrushDab& dab, double distance);

// The weights of `n` pixels in a row, the first `dx0` pixels right of the
// dab's centre and all `dy` below it (the same bell in single precision;
// within 1e-4 of VXEffectsBrushDabWeight). Vector builds chosen at run time
// give the bytes of the portable loop.
void VXEffectsBrushDabWeightRow(const VXEffectsBrushDab& dab, double dx0, double dy, float* out, size_t n);
void VXEffectsBrushDabWeightRowPortable(const VXEffectsBrushDab& dab, double dx0, double dy, float* out,
                                        size_t n);
// Pixels from ... to - 1 of that row alone (`out` at the row's pixel 0):
// the same weights VXEffectsBrushDabWeightRow gives them.
void VXEffectsBrushDabWeightSpan(const VXEffectsBrushDab& dab, double dx0, double dy, float* out, size_t from,
                                 size_t to);

// A dab's blend along a row: out[i] = px[i] + (goal - px[i]) w[i], rounded
// to the nearest level, where the goal is `goals[i]` held to 0 … 255 or,
// without `goals`, `goal`. Vector builds chosen at run time give the bytes
// of the portable loop.
void VXEffectsBrushBlendRow(const uint8_t* px, const float* w, const float* goals, float goal, uint8_t* out,
                            size_t n);
void VXEffectsBrushBlendRowPortable(const uint8_t* px, const float* w, const float* goals, float goal,
                                    uint8_t* out, size_t n);

// A paint dab along a row, in place: each pixel blended toward `goal` by
// its weight, VXEffectsBrushDabWeightRow and VXEffectsBrushBlendRow in one
// pass; [*first, *end) receives the span of the pixels that changed
// (*first == n when none did). The portable loop gives their bytes; the
// vector builds weigh the feathered ring from piecewise polynomials in the
// squared distance, without a root, and stay within one level of the
// bell's formula (most pixels on the same level).
void VXEffectsBrushPaintRow(const VXEffectsBrushDab& dab, double dx0, double dy, float goal, uint8_t* px,
                            size_t n, size_t* first, size_t* end);
void VXEffectsBrushPaintRowPortable(const VXEffectsBrushDab& dab, double dx0, double dy, float goal,
                                    uint8_t* px, size_t n, size_t* first, size_t* end);

// The smart brush's view of the photo: a dab paints fully where the
// photo's colour lies within `threshold` of the colour under the dab's
// centre and fades to nothing over a further `transition`, so a stroke
// along an object's edge stays on its own side. Distances are in levels
// (0 … 255) of the colour difference (Euclidean over red, green and blue,
// divided by the square root of 3); the threshold and transition are
// given in the brush's units, 4 levels each. The photo may be smaller than
// the bitmap (a preview): a bitmap pixel reads the photo at its place
// scaled by photo size / bitmap size.
struct VXEffectsBrushGuide {
    const uint8_t* rgb = nullptr; // 3 bytes a pixel, rows `stride` bytes apart
    int32_t width = 0, height = 0;
    int32_t stride = 0;
    double threshold = 4; // brush units
    double transition = 10;
    static constexpr double kLevelsPerUnit = 4.0;
    bool valid() const { return rgb && width > 0 && height > 0 && stride >= 3 * width; }
};
// The smart weight (0 … 1) of a colour distance in levels.
double VXEffectsBrushGuideWeight(const VXEffectsBrushGuide& guide, double distance);

// `guide` (optional) limits a paint dab to the colours near its centre's.
// One dab on its own; the dabs of a stroke go through VXEffectsBrushStroke.
VXResult VXEffectsApplyBrushDab(uint8_t* bitmap, int32_t width, int32_t height, int32_t kind, uint32_t mode,
                                double amount, const VXEffectsBrushDab& dab, const uint8_t* original,
                                VXRect* touched, const VXEffectsBrushGuide* guide = nullptr);

// One stroke's dabs on a bitmap. Within a stroke a painted pixel takes the
// most weight any of the stroke's dabs gives it, laid over the level it had
// before the stroke: dabs overlap (a quarter of the radius apart, or
// closer), and blending each over the last would add their feathered rims
// up toward full strength, leaving a hard edge where the feather asked for
// a soft one. So a stroke paints as if its whole footprint were blended
// once, whatever the spacing, and a dab over ground the stroke already
// covered at that weight changes nothing. Chisel and blur dabs act on the
// bitmap as it stands (a blur stroke that passes twice blurs further); one
// of them, or a paint dab toward the other end, starts the stroke afresh
// over the bitmap as it then is. The levels from before the stroke are
// kept in tiles of the ground it covered, so the memory follows the stroke.
class VXEffectsBrushStroke {
public:
    VXEffectsBrushStroke() = default;
    VXEffectsBrushStroke(const VXEffectsBrushStroke&) = delete;
    VXEffectsBrushStroke& operator=(const VXEffectsBrushStroke&) = delete;
    VXEffectsBrushStroke(VXEffectsBrushStroke&&) = default;
    VXEffectsBrushStroke& operator=(VXEffectsBrushStroke&&) = default;
    ~VXEffectsBrushStroke();

    // VXEffectsApplyBrushDab's arguments. Every dab of one stroke goes to
    // the same bitmap, which nothing else changes until the stroke ends;
    // another size starts the stroke afresh.
    VXResult addDab(uint8_t* bitmap, int32_t width, int32_t height, int32_t kind, uint32_t mode,
                    double amount, const VXEffectsBrushDab& dab, const uint8_t* original, VXRect* touched,
                    const VXEffectsBrushGuide* guide = nullptr);
    // Forgets the stroke: the next dab starts one over the bitmap as it is.
    void reset();

private:
    static constexpr int32_t kTileShift = 6; // 64 x 64 pixels
    // The levels of a tile's pixels before the stroke and the most weight
    // the stroke's dabs gave each so far.
    struct Tile {
        uint8_t base[1 << (2 * kTileShift)];
        float held[1 << (2 * kTileShift)];
    };
    Tile* tileAt(const uint8_t* bitmap, int32_t tx, int32_t ty);

    int32_t mWidth = 0, mHeight = 0, mTilesX = 0;
    float mGoal = -1; // the level the stroke paints toward (-1 before its first dab)
    std::vector<std::unique_ptr<Tile>> mTiles;
    std::vector<float> mWeights, mHeld;
    std::vector<uint8_t> mBase, mNext;
};

// The whole mask: a Gaussian blur of sigma `amount` pixels, or a chisel by
// `amount` pixels (erode true: shrink the covered part; false: grow it).
// Edges repeat the border pixels. 1005 for bad arguments.
VXResult VXEffectsBlurMaskBitmap(uint8_t* bitmap, int32_t width, int32_t height, double amount);
VXResult VXEffectsChiselMaskBitmap(uint8_t* bitmap, int32_t width, int32_t height, double amount, bool erode);
