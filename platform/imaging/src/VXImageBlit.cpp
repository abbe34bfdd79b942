// Blits: same-size copies, nearest-neighbour and smooth scaling, and the
// area-averaging reduction that makes mip levels.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "VXImageInternal.h"
#include "vx/core/VXLog.h"

using namespace vximaging;

namespace {

// Planes that a blit carries: by index up to the smaller count; a destination
// transparency plane beyond the source's planes is made opaque.
struct PlaneMap {
    int32_t copied = 0;      // planes 0 ... copied-1 come from the source
    int32_t opaqueFrom = -1; // destination planes from here on are set opaque
    int32_t total = 0;       // destination planes written
};

// Planes are matched by index alone, with transparency planes taken to follow the colour planes.
// Three colour planes going to three plus transparency give copied = 3 and opaqueFrom = 3. The
// reverse gives copied = 3 and no opaque fill, so the transparency is dropped.
PlaneMap mapPlanes(VXImageRef src, VXImageRef dst) {
    PlaneMap m;
    m.total = dst->planes;
    const int32_t srcColour = src->planes - src->transparency;
    const int32_t dstColour = dst->planes - dst->transparency;
    // The colour count keeps a colour plane from landing in the transparency plane: four colour
    // planes sent to three plus transparency have equal totals, yet only planes 0 to 2 are copied
    // and plane 3 is filled.
    if (dst->transparency > 0 && src->transparency == 0 && srcColour >= dstColour) {
        m.copied = dstColour;
        m.opaqueFrom = dstColour;
    } else {
        m.copied = std::min(src->planes, dst->planes);
        m.total = m.copied;
    }
    return m;
}

void fillOpaqueRow(VXImageRef dst, int32_t x, int32_t y, int32_t width, const PlaneMap& m) {
    if (m.opaqueFrom < 0) return;
    // Full scale follows the destination's depth, because this value is written without
    // conversion.
    const uint32_t opaque = dst->depth == 16 ? 0xFFFF : 0xFF;
    for (int32_t p = m.opaqueFrom; p < dst->planes; ++p)
        for (int32_t i = 0; i < width; ++i)
            writeSample(dst->at(x + i, y, p), dst->depth, opaque);
}

// Expects rectangles already checked against the bounds; sizes are only cut to the smaller of the
// two. The memory of source and destination must not overlap, since rows are copied with memcpy
// and bands of rows may run at the same time.
VXResult copySameSize(VXImageRef src, const VXRect& s, VXImageRef dst, const VXRect& d) {
    const int32_t w = std::min(s.width, d.width), h = std::min(s.height, d.height);
    const PlaneMap m = mapPlanes(src, dst);
    // A row can go as one run of whole pixels only if both images keep a pixel's planes together,
    // in the same number and sample size. In a planar image the planes lie apart, so such a run
    // would carry just one of them.
    const bool sameLayout = src->depth == dst->depth && src->planes == dst->planes &&
                            m.copied == src->planes && src->dataSourceType != kVXImagePlanar &&
                            dst->dataSourceType != kVXImagePlanar;
    parallelRows(h, 0, 256, [&](int32_t first, int32_t end) {
        for (int32_t row = first; row < end; ++row) {
            if (sameLayout) {
                std::memcpy(dst->at(d.x, d.y + row, 0), src->at(s.x, s.y + row, 0),
                            src->colBytes * size_t(w));
                continue;
            }
            for (int32_t p = 0; p < m.copied; ++p) {
                const uint8_t* sp = src->at(s.x, s.y + row, p);
                uint8_t* dp = dst->at(d.x, d.y + row, p);
                // Equal depths move raw bytes. Unless both planes are tightly packed, source and
                // destination advance by their own colBytes, which lets planar and interleaved
                // images feed each other.
                if (src->depth == dst->depth) {
                    const size_t pb = size_t(src->planeBytes());
                    if (src->colBytes == pb && dst->colBytes == pb) {
                        std::memcpy(dp, sp, pb * size_t(w));
                        continue;
                    }
                    // Fixed-size sample copies: a run-time size per sample
                    // costs more than the sample.
                    const size_t dc = dst->colBytes, sc = src->colBytes;
                    if (pb == 2)
                        for (int32_t x = 0; x < w; ++x)
                            std::memcpy(dp + size_t(x) * dc, sp + size_t(x) * sc, 2);
                    else
                        for (int32_t x = 0; x < w; ++x)
                            dp[size_t(x) * dc] = sp[size_t(x) * sc];
                } else {
                    for (int32_t x = 0; x < w; ++x) {
                        // Going through 16 bits serves both directions. 8-bit 200 becomes 200 *
                        // 257 = 51400, and that comes back as (51400 * 255 + 32767) / 65535 = 200,
                        // so raising the depth and lowering it again loses nothing.
                        uint32_t v = to16(readSample(sp + size_t(x) * src->colBytes, src->depth), src->depth);
                        writeSample(dp + size_t(x) * dst->colBytes, dst->depth, from16(v, dst->depth));
                    }
                }
            }
            fillOpaqueRow(dst, d.x, d.y + row, w, m);
        }
    });
    return kVXNoErr;
}

VXResult scaleNearest(VXImageRef src, const VXRect& s, VXImageRef dst, const VXRect& d) {
    const PlaneMap m = mapPlanes(src, dst);
    std::vector<int32_t> xs(size_t(d.width));
    // Picks the source column under the centre of destination column x, which is 2x + 1 in
    // half-pixel units. Reducing 4 columns to 2 picks 1 and 3; enlarging 2 to 4 picks 0, 0, 1, 1.
    // The products are 64-bit because they can exceed 32 bits on large images.
    for (int32_t x = 0; x < d.width; ++x)
        xs[size_t(x)] =
            s.x + std::min(s.width - 1, int32_t((int64_t(x) * 2 + 1) * s.width / (int64_t(d.width) * 2)));
    parallelRows(d.height, 0, 64, [&](int32_t first, int32_t end) {
        for (int32_t row = first; row < end; ++row) {
            const int32_t sy =
                s.y +
                std::min(s.height - 1, int32_t((int64_t(row) * 2 + 1) * s.height / (int64_t(d.height) * 2)));
            for (int32_t p = 0; p < m.copied; ++p) {
                uint8_t* dp = dst->at(d.x, d.y + row, p);
                for (int32_t x = 0; x < d.width; ++x) {
                    uint32_t v = readSample(src->at(xs[size_t(x)], sy, p), src->depth);
                    if (src->depth != dst->depth) v = from16(to16(v, src->depth), dst->depth);
                    writeSample(dp + size_t(x) * dst->colBytes, dst->depth, v);
                }
            }
            fillOpaqueRow(dst, d.x, d.y + row, d.width, m);
        }
    });
    return kVXNoErr;
}

// Weights of the source samples that make one destination sample along an
// axis: area coverage for reductions, linear interpolation for enlargements.
struct Taps {
    std::vector<int32_t> start; // first source index (relative) per destination index
    std::vector<int32_t> count; // number of taps
    std::vector<float> weights; // count weights per destination index, at offset[i]
    std::vector<size_t> offset;
};

// Depends only on the two sizes, so one result serves all rows and threads; start is relative to
// the source rectangle and the caller adds its origin. At a scale of exactly 1 the area branch
// runs and yields a single tap of weight 1.
Taps makeTaps(int32_t srcSize, int32_t dstSize, bool linearEnlarge) {
    Taps t;
    t.start.resize(size_t(dstSize));
    t.count.resize(size_t(dstSize));
    t.offset.resize(size_t(dstSize));
    const double scale = double(srcSize) / double(dstSize);
    for (int32_t i = 0; i < dstSize; ++i) {
        t.offset[size_t(i)] = t.weights.size();
        if (scale < 1.0 && linearEnlarge) {
            // Measuring from pixel centres keeps the image from shifting. For 2 samples enlarged
            // to 4, i = 1 gives c = 0.25 and weights 0.75 and 0.25, while i = 0 gives c = -0.25,
            // where both neighbours clamp to sample 0 and one tap is enough.
            double c = (i + 0.5) * scale - 0.5;
            int32_t i0 = int32_t(std::floor(c));
            double f = c - i0;
            int32_t a = std::clamp(i0, 0, srcSize - 1), b = std::clamp(i0 + 1, 0, srcSize - 1);
            if (a == b) {
                t.start[size_t(i)] = a;
                t.count[size_t(i)] = 1;
                t.weights.push_back(1.0f);
            } else {
                t.start[size_t(i)] = a;
                t.count[size_t(i)] = 2;
                t.weights.push_back(float(1.0 - f));
                t.weights.push_back(float(f));
            }
            continue;
        }
        // The destination sample covers the source from lo to hi, and a sample cut by either end
        // counts by the part inside. For 5 samples reduced to 2, i = 0 covers 0 to 2.5 with
        // weights 1, 1, 0.5, normalised to 0.4, 0.4, 0.2; i = 1 shares sample 2 and gets 0.2, 0.4,
        // 0.4.
        double lo = i * scale, hi = (i + 1) * scale;
        // ceil(hi) - 1 leaves out a sample that hi only touches: a span from 0 to 2 ends at sample
        // 1. The min keeps rounding in hi from reaching past the source.
        int32_t first = int32_t(std::floor(lo)), last = std::min(srcSize - 1, int32_t(std::ceil(hi)) - 1);
        if (last < first) last = first;
        t.start[size_t(i)] = first;
        t.count[size_t(i)] = last - first + 1;
        double total = 0;
        for (int32_t k = first; k <= last; ++k) {
            double w = std::min(hi, double(k + 1)) - std::max(lo, double(k));
            if (w < 0) w = 0;
            t.weights.push_back(float(w));
            total += w;
        }
        // With weights that add up to 1, a flat area keeps its value at any scale.
        if (total > 0)
            for (int32_t k = 0; k < t.count[size_t(i)]; ++k)
                t.weights[t.offset[size_t(i)] + size_t(k)] /= float(total);
    }
    return t;
}

// Rows first ... end - 1 of the destination (all of them when end is 0).
VXResult scaleFiltered(VXImageRef src, const VXRect& s, VXImageRef dst, const VXRect& d, bool linearEnlarge,
                       int32_t firstRow = 0, int32_t endRow = 0) {
    if (endRow <= 0) endRow = d.height;
    const PlaneMap m = mapPlanes(src, dst);
    const Taps tx = makeTaps(s.width, d.width, linearEnlarge);
    const Taps ty = makeTaps(s.height, d.height, linearEnlarge);
    const int32_t planes = m.copied;
    const float outMax = dst->depth == 16 ? 65535.0f : 255.0f;
    // Sums stay in the source's range until the output step: 255 * 257 = 65535 going up, 65535 /
    // 257 = 255 going down.
    const float toOut = src->depth == dst->depth ? 1.0f : (dst->depth == 16 ? 257.0f : 1.0f / 257.0f);
    parallelRows(endRow - firstRow, 0, 16, [&](int32_t firstPart, int32_t endPart) {
        // Local to one call of the lambda, so threads do not add into each other's sums. Both
        // buffers keep the planes of a pixel side by side, whatever the layout of the images.
        std::vector<float> acc(size_t(d.width) * size_t(planes));
        std::vector<float> line(size_t(d.width) * size_t(planes));
        for (int32_t row = firstRow + firstPart; row < firstRow + endPart; ++row) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            const size_t yo = ty.offset[size_t(row)];
            for (int32_t k = 0; k < ty.count[size_t(row)]; ++k) {
                const float wy = ty.weights[yo + size_t(k)];
                if (wy == 0.0f) continue;
                const int32_t sy = s.y + ty.start[size_t(row)] + k;
                // Horizontal pass of one source row.
                for (int32_t p = 0; p < planes; ++p) {
                    const uint8_t* sp = src->at(s.x, sy, p);
                    for (int32_t x = 0; x < d.width; ++x) {
                        const size_t xo = tx.offset[size_t(x)];
                        const uint8_t* q = sp + size_t(tx.start[size_t(x)]) * src->colBytes;
                        float sum = 0.0f;
                        if (src->depth == 16) {
                            for (int32_t j = 0; j < tx.count[size_t(x)]; ++j, q += src->colBytes)
                                sum +=
                                    tx.weights[xo + size_t(j)] * float(*reinterpret_cast<const uint16_t*>(q));
                        } else {
                            for (int32_t j = 0; j < tx.count[size_t(x)]; ++j, q += src->colBytes)
                                sum += tx.weights[xo + size_t(j)] * float(*q);
                        }
                        line[size_t(x) * size_t(planes) + size_t(p)] = sum;
                    }
                }
                for (size_t i = 0; i < acc.size(); ++i)
                    acc[i] += wy * line[i];
            }
            for (int32_t p = 0; p < planes; ++p) {
                uint8_t* dp = dst->at(d.x, d.y + row, p);
                for (int32_t x = 0; x < d.width; ++x) {
                    // Adding 0.5 makes the truncating cast round. The clamp brings a full-scale
                    // 255.5 back to 255 and has to come before the cast, since converting an
                    // out-of-range float to an integer is undefined.
                    float v = acc[size_t(x) * size_t(planes) + size_t(p)] * toOut + 0.5f;
                    v = std::clamp(v, 0.0f, outMax);
                    writeSample(dp + size_t(x) * dst->colBytes, dst->depth, uint32_t(v));
                }
            }
            fillOpaqueRow(dst, d.x, d.y + row, d.width, m);
        }
    });
    return kVXNoErr;
}

// Reduction by exactly two in both axes, the common step between mip
// levels: a fixed four-sample average without weights. Rows firstRow ...
// endRow - 1 of the destination (all of them when endRow is 0).
bool halveFast(VXImageRef src, const VXRect& s, VXImageRef dst, const VXRect& d, int32_t firstRow = 0,
               int32_t endRow = 0) {
    if (s.width != d.width * 2 || s.height != d.height * 2) return false;
    if (src->depth != dst->depth || src->planes != dst->planes) return false;
    if (endRow <= 0) endRow = d.height;
    const int32_t planes = src->planes;
    parallelRows(endRow - firstRow, 0, 32, [&](int32_t firstPart, int32_t endPart) {
        for (int32_t row = firstRow + firstPart; row < firstRow + endPart; ++row)
            for (int32_t p = 0; p < planes; ++p) {
                const uint8_t* a = src->at(s.x, s.y + row * 2, p);
                const uint8_t* b = src->at(s.x, s.y + row * 2 + 1, p);
                uint8_t* o = dst->at(d.x, d.y + row, p);
                const size_t sc = src->colBytes, dc = dst->colBytes;
                if (src->depth == 16) {
                    for (int32_t x = 0; x < d.width; ++x) {
                        const size_t i = size_t(x) * 2 * sc;
                        uint32_t sum = uint32_t(*reinterpret_cast<const uint16_t*>(a + i)) +
                                       *reinterpret_cast<const uint16_t*>(a + i + sc) +
                                       *reinterpret_cast<const uint16_t*>(b + i) +
                                       *reinterpret_cast<const uint16_t*>(b + i + sc);
                        *reinterpret_cast<uint16_t*>(o + size_t(x) * dc) = uint16_t((sum + 2) >> 2);
                    }
                } else {
                    for (int32_t x = 0; x < d.width; ++x) {
                        const size_t i = size_t(x) * 2 * sc;
                        // Adding 2 before the shift rounds to nearest: 10, 11, 11, 11 sum to 43,
                        // and 45 >> 2 = 11.
                        uint32_t sum = uint32_t(a[i]) + a[i + sc] + b[i] + b[i + sc];
                        o[size_t(x) * dc] = uint8_t((sum + 2) >> 2);
                    }
                }
            }
    });
    return true;
}

} // namespace

VXResult VXImageBlitPart(VXImageRef src, const VXRect& srcRect, const VXRect& dstRect, VXImageRef dst,
                         const VXRect& part, int32_t mode) {
    if (!src || !dst) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXRectEmpty(srcRect) || VXRectEmpty(part)) return kVXNoErr;
    // Only part has to lie inside the destination's bounds; dstRect may reach beyond them. Part
    // must span dstRect's full width because the scalers can leave out rows but not columns.
    if (!VXRectContains(src->bounds, srcRect) || !VXRectContains(dst->bounds, part) ||
        !VXRectContains(dstRect, part) || part.x != dstRect.x || part.width != dstRect.width || src == dst)
        return VX_LOG_EVENT(kVXErrInternal);
    // With dstRect at y = 0 and a part at y = 40 of height 20, first is 40 and end is 60. A part
    // that is not empty and lies within dstRect makes end greater than 0, so the scalers do not
    // mistake it for their default of all rows.
    const int32_t first = part.y - dstRect.y, end = first + part.height;
    if (srcRect.width == dstRect.width && srcRect.height == dstRect.height)
        return copySameSize(src, VXRect{srcRect.x, srcRect.y + first, srcRect.width, part.height}, dst, part);
    // The destination's rows are addressed from dstRect's top: `dst` holds
    // only the part's rows, so the rows are written at their own places.
    if (mode == kVXBlitAverage) {
        if (halveFast(src, srcRect, dst, dstRect, first, end)) return kVXNoErr;
        return scaleFiltered(src, srcRect, dst, dstRect, false, first, end);
    }
    // Equal sizes have returned by now, so copy and nearest modes are turned away only where they
    // would have to change the size.
    if (mode != kVXBlitSmooth) return kVXErrNotSupported;
    return scaleFiltered(src, srcRect, dst, dstRect, true, first, end);
}

VXResult VXImageBlit(VXImageRef src, const VXRect& srcRect, VXImageRef dst, const VXRect& dstRect,
                     int32_t mode) {
    if (!src || !dst) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXRectEmpty(srcRect) || VXRectEmpty(dstRect)) return kVXNoErr;
    if (!VXRectContains(src->bounds, srcRect) || !VXRectContains(dst->bounds, dstRect))
        return VX_LOG_EVENT(kVXErrInternal);
    // Scaling in place is refused because written rows could replace source rows still to be read;
    // a copy in place goes through a temporary below.
    if (src == dst && mode != kVXBlitCopy) return VX_LOG_EVENT(kVXErrInternal);
    const bool sameSize = srcRect.width == dstRect.width && srcRect.height == dstRect.height;
    // Equal sizes need no filter in any mode. Copy mode with unequal sizes does not scale: it
    // copies the common area from the top left corners.
    if (mode == kVXBlitCopy || sameSize) {
        if (src == dst) {
            // Overlapping copy inside one image: go through a copy of the source part.
            VXImageOwner part;
            if (VXResult err = VXImageCreateCrop(src, srcRect, part.out())) return err;
            // srcRect is used unchanged on the crop, which relies on the crop keeping the source's
            // coordinates.
            return copySameSize(part, srcRect, dst, dstRect);
        }
        return copySameSize(src, srcRect, dst, dstRect);
    }
    switch (mode) {
    case kVXBlitNearest:
        return scaleNearest(src, srcRect, dst, dstRect);
    case kVXBlitAverage:
        if (halveFast(src, srcRect, dst, dstRect)) return kVXNoErr;
        return scaleFiltered(src, srcRect, dst, dstRect, false);
    case kVXBlitSmooth:
        return scaleFiltered(src, srcRect, dst, dstRect, true);
    default:
        return VX_LOG_EVENT(kVXErrInternal);
    }
}
