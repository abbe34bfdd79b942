#include "vx/effects/VXEffectsBlend.h"
#include "vx/core/VXThreads.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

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
    VXRect rect;
};

// The samples of one row, plane by plane, starting at pixel (x, y).
template <typename T> struct RowPlanes {
    T* p[5] = {};
    size_t step = 0; // samples from one pixel to the next
};

template <typename T> RowPlanes<T> rowAt(VXImageRef image, int32_t x, int32_t y, int32_t planes) {
    RowPlanes<T> r;
    for (int32_t i = 0; i < planes; ++i)
        r.p[i] = reinterpret_cast<T*>(VXImageGetSamplePointer(image, x, y, i));
    r.step = VXImageGetColBytes(image) / sizeof(T);
    return r;
}

template <typename T> void blendRows(const BlendJob& job, int32_t y0, int32_t y1) {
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
            if (a <= 0.0f) continue;
            if (opaqueBase) {
                for (int32_t c = 0; c < job.baseColors; ++c) {
                    const float l = float(L.p[job.layerColors == 1 ? 0 : c][lo]);
                    T& d = B.p[c][bo];
                    const float v = float(d) + (l - float(d)) * a;
                    d = T(std::min(kMax, v + 0.5f));
                }
                continue;
            }
            float b = job.baseOpacity;
            if (job.baseAlpha) b *= float(B.p[job.baseColors][bo]) * kInv;
            if (job.baseMask) b *= float(BM.p[0][size_t(i) * BM.step]) * kInv;
            const float out = a + b * (1.0f - a);
            if (out <= 0.0f) continue;
            const float wb = b * (1.0f - a);
            for (int32_t c = 0; c < job.baseColors; ++c) {
                const float l = float(L.p[job.layerColors == 1 ? 0 : c][lo]);
                T& d = B.p[c][bo];
                const float v = (l * a + float(d) * wb) / out;
                d = T(std::clamp(v + 0.5f, 0.0f, kMax));
            }
            if (job.baseAlpha) B.p[job.baseColors][bo] = T(std::min(kMax, out * kMax + 0.5f));
        }
    }
}

bool maskFits(VXImageRef mask, int32_t depth) {
    return !mask || (VXImageGetNumPlanes(mask) == 1 && VXImageGetDepth(mask) == depth);
}

} // namespace

VXResult VXEffectsBlendImagesWithOpacitiesAndMasks(VXImageRef layer, float layerOpacity, VXImageRef layerMask,
                                                   VXImageRef base, float baseOpacity, VXImageRef baseMask,
                                                   const VXRect& rect, uint32_t blendMode) {
    if (blendMode != kVXBlendModeNormal) return kVXErrNotSupported;
    if (!layer || !base) return kVXErrInternal;
    const int32_t depth = VXImageGetDepth(base);
    if (VXImageGetDepth(layer) != depth || (depth != 8 && depth != 16)) return kVXErrInternal;
    if (!maskFits(layerMask, depth) || !maskFits(baseMask, depth)) return kVXErrInternal;
    BlendJob job{};
    job.layer = layer;
    job.base = base;
    job.layerMask = layerMask;
    job.baseMask = baseMask;
    job.layerAlpha = VXImageGetTransparency(layer) > 0;
    job.baseAlpha = VXImageGetTransparency(base) > 0;
    job.layerColors = VXImageGetNumPlanes(layer) - VXImageGetTransparency(layer);
    job.baseColors = VXImageGetNumPlanes(base) - VXImageGetTransparency(base);
    if (VXImageGetTransparency(layer) > 1 || VXImageGetTransparency(base) > 1) return kVXErrInternal;
    if (job.baseColors < 1 || (job.layerColors != job.baseColors && job.layerColors != 1))
        return kVXErrInternal;
    job.layerOpacity = std::isnan(layerOpacity) ? 0.0f : std::clamp(layerOpacity, 0.0f, 1.0f);
    job.baseOpacity = std::isnan(baseOpacity) ? 0.0f : std::clamp(baseOpacity, 0.0f, 1.0f);

    // Only where every image has pixels.
    VXRect area;
    if (!VXRectIntersect(rect, VXImageGetBounds(base), &area)) return kVXNoErr;
    if (!VXRectIntersect(area, VXImageGetBounds(layer), &area)) return kVXNoErr;
    for (VXImageRef mask : {layerMask, baseMask})
        if (mask && !VXRectIntersect(area, VXImageGetBounds(mask), &area)) return kVXNoErr;
    job.rect = area;
    if (job.layerOpacity <= 0.0f) return kVXNoErr;

    auto run = depth == 8 ? &blendRows<uint8_t> : &blendRows<uint16_t>;
    // Rows are independent: large areas are split into bands, one a thread.
    const int64_t pixels = int64_t(area.width) * area.height;
    const int32_t hw = int32_t(std::max(1u, std::thread::hardware_concurrency()));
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
        if (y0 < y1) run(job, y0, y1);
    });
    return kVXNoErr;
}
