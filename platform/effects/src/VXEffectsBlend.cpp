/*
 * Lays one image (the layer) over another in place: the base receives the result, while the layer
 * and the masks are only read. The entry point turns the mode's four-character code into an index,
 * checks the images, cuts the rectangle down to the area they all cover and gathers everything in
 * a BlendJob. Bands of rows then go through one of four row loops, picked by sample size and by
 * whether the mode is plain normal. A pixel depends on its own samples alone, so the bands can run
 * in any order.
 */
#include "vx/effects/VXEffectsBlend.h"

#include "VXEffectsLocal.h"
#include "vx/core/VXThreads.h"
#include "vx/effects/VXEffectsMask.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// The four-character codes of the document's blend codes, in their order.
constexpr uint32_t kModeCodes[] = {
    vxBlendModeCode("norm"), vxBlendModeCode("mul "), vxBlendModeCode("scrn"), vxBlendModeCode("over"),
    vxBlendModeCode("dark"), vxBlendModeCode("lite"), vxBlendModeCode("diff"), vxBlendModeCode("div "),
    vxBlendModeCode("idiv"), vxBlendModeCode("sLit"), vxBlendModeCode("hLit"), vxBlendModeCode("smud"),
    vxBlendModeCode("hue "), vxBlendModeCode("sat "), vxBlendModeCode("colr"), vxBlendModeCode("lum "),
    vxBlendModeCode("diss"), vxBlendModeCode("lbrn"), vxBlendModeCode("lddg"), vxBlendModeCode("vLit"),
    vxBlendModeCode("lLit"), vxBlendModeCode("pLit"), vxBlendModeCode("hMix"), vxBlendModeCode("fsub"),
    vxBlendModeCode("fdiv"), vxBlendModeCode("pass")};
constexpr int32_t kModeCount = int32_t(sizeof(kModeCodes) / sizeof(kModeCodes[0]));
// This and the next constant, like the 12 ... 15 test in blendedColour, are positions in
// kModeCodes: inserting or moving a code there shifts what they mean.
constexpr int32_t kDissolve = 16;
constexpr int32_t kPassThrough = 25;

// What the row loops need for one call, filled and checked once so that they can index planes
// without tests. The colour counts leave transparency out; an alpha plane follows the colours, at
// index layerColors or baseColors.
struct BlendJob {
    VXImageRef layer;
    VXImageRef layerMask;
    VXImageRef base;
    VXImageRef baseMask;
    float layerOpacity;
    float baseOpacity;
    int32_t layerColors;
    int32_t baseColors;
    bool layerAlpha;
    bool baseAlpha;
    int32_t mode; // a blend code other than normal (and pass-through)
    VXRect rect;
};

// The samples of one row, plane by plane, starting at pixel (x, y).
template <typename T> struct RowPlanes {
    // At most four colours and one alpha plane, which the entry point's limit of four base colours
    // guarantees.
    T* p[5] = {};
    size_t step = 0; // samples from one pixel to the next
};

template <typename T> RowPlanes<T> rowAt(VXImageRef image, int32_t x, int32_t y, int32_t planes) {
    RowPlanes<T> r;
    for (int32_t i = 0; i < planes; ++i)
        r.p[i] = reinterpret_cast<T*>(VXImageGetSamplePointer(image, x, y, i));
    // Bytes become a count of samples, so pixel i of a plane is p[plane][i * step] for both sample
    // sizes.
    r.step = VXImageGetColBytes(image) / sizeof(T);
    return r;
}

// The layer's colour a mode lays over the base pixel: mode(base, layer) mixed
// with the layer's own by the base's alpha `b` (1 for an opaque base); the
// dissolve mode lays the layer's own.
template <typename T>
void blendedColour(const BlendJob& job, const RowPlanes<T>& L, size_t lo, const RowPlanes<T>& B, size_t bo,
                   float b, float out[4]) {
    // ~T(0) is computed as an int and gives -1; the cast back to T makes it 255 or 65535.
    constexpr double kMax = double(T(~T(0)));
    const int32_t colours = std::min(job.baseColors, 4);
    if (job.mode == kDissolve) {
        // A layer with a single colour plane serves every base colour from it, so a grey layer can
        // lie over an RGB base.
        for (int32_t c = 0; c < colours; ++c)
            out[c] = float(L.p[job.layerColors == 1 ? 0 : c][lo]);
        return;
    }
    double base[4], top[4], f[4];
    for (int32_t c = 0; c < colours; ++c) {
        base[c] = double(B.p[c][bo]) / kMax;
        top[c] = double(L.p[job.layerColors == 1 ? 0 : c][lo]) / kMax;
    }
    if (colours >= 3) {
        VXEffectsBlendPixel(job.mode, base, top, f);
    }
    // Planes beside red, green and blue (grey, black) blend one by one; the
    // colour modes need a hue and blend them as normal.
    const int32_t separateMode = job.mode >= 12 && job.mode <= 15 ? 0 : job.mode;
    // Starts at 3 after the joint call above, and at 0 for one or two colour planes. The value is
    // repeated because VXEffectsBlendPixel works on triples; one result of the three is kept.
    for (int32_t c = colours >= 3 ? 3 : 0; c < colours; ++c) {
        const double bb[3] = {base[c], base[c], base[c]}, tt[3] = {top[c], top[c], top[c]};
        double g[3];
        VXEffectsBlendPixel(separateMode, bb, tt, g);
        f[c] = g[0];
    }
    // With b = 0.25, a layer sample of 200 and a mode result worth 100 this gives 200 * 0.75 + 100
    // * 0.25 = 175: the thinner the base, the less the mode shows.
    for (int32_t c = 0; c < colours; ++c)
        out[c] = float(top[c] * kMax * (1.0 - double(b)) + std::clamp(f[c], 0.0, 1.0) * kMax * double(b));
}

// Rewrites rows y0 ... y1 - 1 of the base. Here a is the layer's coverage and b the base's.
// kNormal is a template argument so that the plain case carries no mode work in its inner loop.
template <typename T, bool kNormal> void blendRows(const BlendJob& job, int32_t y0, int32_t y1) {
    constexpr float kMax = float(T(~T(0)));
    constexpr float kInv = 1.0f / kMax;
    const VXRect& r = job.rect;
    const int32_t layerPlanes = job.layerColors + (job.layerAlpha ? 1 : 0);
    const int32_t basePlanes = job.baseColors + (job.baseAlpha ? 1 : 0);
    // A base that stays opaque takes the short form c + (l - c) a.
    const bool opaqueBase = !job.baseAlpha && !job.baseMask && job.baseOpacity >= 1.0f;
    for (int32_t y = y0; y < y1; ++y) {
        RowPlanes<T> L = rowAt<T>(job.layer, r.x, y, layerPlanes);
        RowPlanes<T> B = rowAt<T>(job.base, r.x, y, basePlanes);
        RowPlanes<T> LM, BM;
        if (job.layerMask) LM = rowAt<T>(job.layerMask, r.x, y, 1);
        if (job.baseMask) BM = rowAt<T>(job.baseMask, r.x, y, 1);
        for (int32_t i = 0; i < r.width; ++i) {
            const size_t lo = size_t(i) * L.step;
            const size_t bo = size_t(i) * B.step;
            float a = job.layerOpacity;
            if (job.layerAlpha) a *= float(L.p[job.layerColors][lo]) * kInv;
            if (job.layerMask) a *= float(LM.p[0][size_t(i) * LM.step]) * kInv;
            // Dissolve does not mix: coverage becomes all or nothing against a threshold for the
            // pixel. Image coordinates go in, so the split into bands does not alter the pattern.
            if constexpr (!kNormal)
                if (job.mode == kDissolve) a = vxeffects::dissolveThreshold(r.x + i, y) < a ? 1.0f : 0.0f;
            if (a <= 0.0f) continue;
            float blended[4] = {0, 0, 0, 0};
            auto layerColour = [&](int32_t c) -> float {
                if constexpr (kNormal)
                    return float(L.p[job.layerColors == 1 ? 0 : c][lo]);
                else
                    return blended[c];
            };
            if (opaqueBase) {
                // The colour is worked out for all planes before the loop below writes one,
                // because the colour modes read the whole base pixel.
                if constexpr (!kNormal) blendedColour<T>(job, L, lo, B, bo, 1.0f, blended);
                for (int32_t c = 0; c < job.baseColors; ++c) {
                    const float l = layerColour(c);
                    T& d = B.p[c][bo];
                    const float v = float(d) + (l - float(d)) * a;
                    // v cannot be negative, so only the top is limited; the half rounds to
                    // nearest. Base 100, layer 200 and a = 0.5 give 150.
                    d = T(std::min(kMax, v + 0.5f));
                }
                continue;
            }
            float b = job.baseOpacity;
            if (job.baseAlpha) b *= float(B.p[job.baseColors][bo]) * kInv;
            if (job.baseMask) b *= float(BM.p[0][size_t(i) * BM.step]) * kInv;
            // Coverage of both together. With a = 0.5 and b = 0.5 it is 0.75, and in normal mode
            // layer 200 over base 100 becomes (200 * 0.5 + 100 * 0.25) / 0.75 = 166.7, stored as
            // 167.
            const float out = a + b * (1.0f - a);
            if (out <= 0.0f) continue;
            const float wb = b * (1.0f - a);
            if constexpr (!kNormal) blendedColour<T>(job, L, lo, B, bo, b, blended);
            for (int32_t c = 0; c < job.baseColors; ++c) {
                const float l = layerColour(c);
                T& d = B.p[c][bo];
                const float v = (l * a + float(d) * wb) / out;
                d = T(std::clamp(v + 0.5f, 0.0f, kMax));
            }
            // Without an alpha plane the base's mask and opacity still weigh the colours above,
            // but the combined coverage is stored nowhere.
            if (job.baseAlpha) B.p[job.baseColors][bo] = T(std::min(kMax, out * kMax + 0.5f));
        }
    }
}

// An absent mask fits. A given one needs the images' depth, because blendRows reads it as T and
// scales it by the same kInv.
bool maskFits(VXImageRef mask, int32_t depth) {
    return !mask || (VXImageGetNumPlanes(mask) == 1 && VXImageGetDepth(mask) == depth);
}

} // namespace

// The index found here is also what VXEffectsBlendPixel takes. An unknown code gives -1, which the
// blend call reports as not supported.
int32_t VXEffectsBlendModeIndex(uint32_t blendMode) {
    for (int32_t i = 0; i < kModeCount; ++i)
        if (kModeCodes[i] == blendMode) return i;
    return -1;
}

// Hard light is overlay with the two images exchanged, so these two swap; other codes come back as
// they are, even ones the table lacks.
uint32_t VXEffectsGetReverseBlendMode(uint32_t blendMode) {
    if (blendMode == vxBlendModeCode("over")) return vxBlendModeCode("hLit");
    if (blendMode == vxBlendModeCode("hLit")) return vxBlendModeCode("over");
    return blendMode;
}

// An index outside the table answers normal, so the -1 of VXEffectsBlendModeIndex does not lead
// back to the unknown code.
uint32_t VXEffectsBlendModeCode(int32_t index) {
    return index >= 0 && index < kModeCount ? kModeCodes[index] : kModeCodes[0];
}

VXResult VXEffectsBlendImagesWithOpacitiesAndMasks(VXImageRef layer, float layerOpacity, VXImageRef layerMask,
                                                   VXImageRef base, float baseOpacity, VXImageRef baseMask,
                                                   const VXRect& rect, uint32_t blendMode) {
    const int32_t mode = VXEffectsBlendModeIndex(blendMode);
    if (mode < 0) return kVXErrNotSupported;
    if (!layer || !base) return kVXErrInternal;
    const int32_t depth = VXImageGetDepth(base);
    if (VXImageGetDepth(layer) != depth || (depth != 8 && depth != 16)) return kVXErrInternal;
    if (!maskFits(layerMask, depth) || !maskFits(baseMask, depth)) return kVXErrInternal;
    BlendJob job{};
    job.layer = layer;
    job.base = base;
    job.layerMask = layerMask;
    job.baseMask = baseMask;
    // Pass-through blends as normal here and so takes the shorter loops too.
    job.mode = mode == kPassThrough ? 0 : mode;
    job.layerAlpha = VXImageGetTransparency(layer) > 0;
    job.baseAlpha = VXImageGetTransparency(base) > 0;
    job.layerColors = VXImageGetNumPlanes(layer) - VXImageGetTransparency(layer);
    job.baseColors = VXImageGetNumPlanes(base) - VXImageGetTransparency(base);
    if (VXImageGetTransparency(layer) > 1 || VXImageGetTransparency(base) > 1) return kVXErrInternal;
    if (job.baseColors < 1 || job.baseColors > 4 ||
        (job.layerColors != job.baseColors && job.layerColors != 1))
        return kVXErrInternal;
    // std::clamp lets NaN through, so it is tested for and turned into 0 first.
    job.layerOpacity = std::isnan(layerOpacity) ? 0.0f : std::clamp(layerOpacity, 0.0f, 1.0f);
    job.baseOpacity = std::isnan(baseOpacity) ? 0.0f : std::clamp(baseOpacity, 0.0f, 1.0f);

    // Only where every image has pixels.
    VXRect area;
    // No common area is a success with nothing to do. A mask smaller than the images limits the
    // area as well: outside it the base stays untouched.
    if (!VXRectIntersect(rect, VXImageGetBounds(base), &area)) return kVXNoErr;
    if (!VXRectIntersect(area, VXImageGetBounds(layer), &area)) return kVXNoErr;
    for (VXImageRef mask : {layerMask, baseMask})
        if (mask && !VXRectIntersect(area, VXImageGetBounds(mask), &area)) return kVXNoErr;
    job.rect = area;
    if (job.layerOpacity <= 0.0f) return kVXNoErr;

    const bool normal = job.mode == 0;
    auto run = depth == 8 ? (normal ? &blendRows<uint8_t, true> : &blendRows<uint8_t, false>)
                          : (normal ? &blendRows<uint16_t, true> : &blendRows<uint16_t, false>);
    // Rows are independent: large areas are split into bands, one a thread.
    const int64_t pixels = int64_t(area.width) * area.height;
    const int32_t hw = int32_t(std::max(1u, std::thread::hardware_concurrency()));
    // One band for each 256 * 1024 pixels, limited by the processor's threads, by 8 and by the
    // rows. An area of 4000 x 3000 holds 45 such portions and gets 8 bands of 375 rows where 8
    // threads are available.
    const int32_t bands =
        int32_t(std::min<int64_t>({hw, 8, std::max<int64_t>(1, pixels / (256 * 1024)), area.height}));
    if (bands <= 1) {
        run(job, area.y, area.y + area.height);
        return kVXNoErr;
    }
    // A band whose thread cannot be made runs on the caller.
    const int32_t per = (area.height + bands - 1) / bands;
    VXThreads::runParts(bands, "blending", [&](int b) {
        const int32_t y0 = area.y + b * per;
        const int32_t y1 = std::min(area.y + area.height, y0 + per);
        // Rounding per up can leave the last bands empty: 10 rows in 8 bands make per = 2, and
        // bands 5 ... 7 start at or past the end.
        if (y0 < y1) run(job, y0, y1);
    });
    return kVXNoErr;
}
