/*
 * Tone curves are applied here as 16-bit lookup tables, and a second set of functions joins and
 * resamples float curves by linear interpolation. The renderer first folds the composite curve and
 * each channel's curve into one table per colour plane, so a pixel costs a single lookup. It then
 * derives 8-bit tables from those and maps the image tile by tile. The identity checks treat a
 * missing table as no change, the same rule the 16-bit joining follows.
 */
#include "vx/effects/VXEffectsCurves.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"

// Applies first, then second: first[100] = 200 and second[200] = 300 give out[100] = 300. A null
// table stands for identity. out may be the same array as first, but not second, whose entries are
// still looked up after earlier ones are written.
void VXEffectsConcatCurves(const uint16_t* first, const uint16_t* second, uint16_t* out) {
    if (!out) return;
    for (int32_t i = 0; i < kVXEffectsCurveTableSize; ++i) {
        const uint16_t a = first ? first[i] : uint16_t(i);
        out[i] = second ? second[a] : a;
    }
}

namespace {
// The table read linearly at a level (clamped to 0 ... 1; NaN reads 0).
float readLinear(const float* table, int32_t count, float level) {
    // Infinities fail the test too, so +inf reads the first entry, not the last.
    const float x = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) * float(count - 1) : 0.0f;
    // The cap keeps i + 1 inside the table. With count 5 and level 1, x is 4, i is 3 and t is 1,
    // which yields table[4]. Needs count of at least 2.
    const int32_t i = std::min(int32_t(x), count - 2);
    const float t = x - float(i);
    return table[i] + (table[i + 1] - table[i]) * t;
}
} // namespace

// Both end points are kept: {0, 0.2, 1} resized to 5 gives 0.1 at entry 1 (level 0.25, x = 0.5).
// Without a usable input curve the result is a straight ramp.
void VXEffectsResizeCurve(const float* in, int32_t inCount, float* out, int32_t outCount) {
    if (!out || outCount < 1) return;
    for (int32_t i = 0; i < outCount; ++i) {
        const float level = outCount > 1 ? float(i) / float(outCount - 1) : 0.0f;
        out[i] = in && inCount >= 2 ? readLinear(in, inCount, level) : level;
    }
}

// Channels lie one after another, count floats each. Values of first serve as levels into second,
// so those outside 0 ... 1 are clamped. Unlike the 16-bit overload, null is an error here.
VXResult VXEffectsConcatCurves(const float* first, const float* second, float* out, int32_t count,
                               int32_t channels) {
    if (!first || !second || !out || count < 2 || channels < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    for (int32_t c = 0; c < channels; ++c) {
        const float* a = first + size_t(c) * size_t(count);
        const float* b = second + size_t(c) * size_t(count);
        for (int32_t i = 0; i < count; ++i)
            out[size_t(c) * size_t(count) + size_t(i)] = readLinear(b, count, a[i]);
    }
    return kVXNoErr;
}

bool VXEffectsCurveTableIsIdentity(const uint16_t* table) {
    if (!table) return true;
    for (int32_t i = 0; i < kVXEffectsCurveTableSize; ++i)
        if (table[i] != i) return false;
    return true;
}

// Each curve is tested alone, so a composite and channel curves that cancel each other out still
// answer false.
bool VXEffectsCurvesAreIdentity(const VXEffectsCurveTables& t) {
    return VXEffectsCurveTableIsIdentity(t.composite) && VXEffectsCurveTableIsIdentity(t.red) &&
           VXEffectsCurveTableIsIdentity(t.green) && VXEffectsCurveTableIsIdentity(t.blue);
}

VXResult VXEffectsCurvesRender(VXImageRef input, VXImageRef output, const VXEffectsCurveTables& tables,
                               const VXEffectsRenderOptions& options) {
    if (!vxeffects::renderPairFits(input, output) || VXImageGetDepth(input) != VXImageGetDepth(output))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t depth = VXImageGetDepth(input);
    if (depth != 8 && depth != 16) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t planes = VXImageGetNumPlanes(input);
    // Transparency, when present, is taken to be the last plane and is not counted as colour.
    const int32_t colour = planes - (VXImageGetTransparency(input) > 0 ? 1 : 0);
    // One combined table per colour plane.
    std::vector<uint16_t> combined;
    try {
        combined.resize(size_t(kVXEffectsCurveTableSize) * 3);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    const uint16_t* channel[3] = {tables.red, tables.green, tables.blue};
    // With fewer than three colour planes only the composite curve applies, and all three tables
    // come out equal.
    for (int32_t c = 0; c < 3; ++c)
        VXEffectsConcatCurves(tables.composite, colour >= 3 ? channel[c] : nullptr,
                              combined.data() + size_t(c) * kVXEffectsCurveTableSize);
    // 8-bit tables: the 16-bit entry of each level, rounded back.
    std::vector<uint8_t> table8(size_t(256) * 3);
    // Level 128 reads entry 128 * 257 = 32896; if that is unchanged, (32896 * 255 + 32767) / 65535
    // gives 128 again.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t v = 0; v < 256; ++v)
            table8[size_t(c) * 256 + size_t(v)] = uint8_t(
                (uint32_t(combined[size_t(c) * kVXEffectsCurveTableSize + size_t(v) * 257]) * 255u + 32767u) /
                65535u);
    const VXRect outB = VXImageGetBounds(output);
    const size_t inCol = VXImageGetColBytes(input), outCol = VXImageGetColBytes(output);
    return VXEffectsRenderTiles(
        outB, outB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
            for (int32_t y = tile.y; y < tile.y + tile.height; ++y)
                for (int32_t p = 0; p < planes; ++p) {
                    const uint8_t* src = VXImageGetSamplePointer(input, tile.x, y, p);
                    uint8_t* dst = VXImageGetSamplePointer(output, tile.x, y, p);
                    if (!src || !dst) return VX_LOG_EVENT(kVXErrInternal);
                    // Transparency and any colour plane after the third pass through unchanged.
                    const bool copy = p >= colour || p >= 3;
                    // For RGB with transparency, p = 3 makes t point just past the tables; copy
                    // keeps it from being read.
                    const int32_t c = colour >= 3 ? p : 0;
                    if (depth == 16) {
                        const uint16_t* t = combined.data() + size_t(c) * kVXEffectsCurveTableSize;
                        for (int32_t x = 0; x < tile.width; ++x) {
                            const uint16_t v = *reinterpret_cast<const uint16_t*>(src + size_t(x) * inCol);
                            *reinterpret_cast<uint16_t*>(dst + size_t(x) * outCol) = copy ? v : t[v];
                        }
                    } else {
                        const uint8_t* t = table8.data() + size_t(c) * 256;
                        for (int32_t x = 0; x < tile.width; ++x) {
                            const uint8_t v = src[size_t(x) * inCol];
                            dst[size_t(x) * outCol] = copy ? v : t[v];
                        }
                    }
                }
            return kVXNoErr;
        });
}
