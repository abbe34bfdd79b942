// The cross-fade and the affine placement filters. Both read their inputs
// row by row through sample pointers (8 or 16 bits, interleaved or planar),
// so a full-screen frame needs no working buffer of its own: a slide show
// runs ten of these mixes in half a second.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VXCoreFilterRegistry.h"
#include "vx/core/VXLog.h"

namespace {

// One row of an image's planes, read or written as values 0 ... 65535.
struct PlaneRow {
    // Each pointer stands at the pixel given to bind(), so the index in get() and set() counts
    // from there, not from the image's own left edge.
    uint8_t* p[5] = {};
    size_t step = 0; // bytes from one pixel to the next
    int32_t bytes = 1;
    int32_t planes = 0;

    // Points the row at pixel (x, y) of every plane, up to the five that p holds. False means a
    // plane gave no pointer or the image has no planes; get() and set() need a bind that returned
    // true.
    bool bind(VXImageRef image, int32_t x, int32_t y) {
        planes = std::min(VXImageGetNumPlanes(image), 5);
        step = VXImageGetColBytes(image);
        bytes = VXImageGetPlaneBytes(image);
        for (int32_t c = 0; c < planes; ++c) {
            p[c] = VXImageGetSamplePointer(image, x, y, c);
            if (!p[c]) return false;
        }
        return planes > 0;
    }
    float get(int32_t c, int32_t i) const {
        const uint8_t* s = p[c] + size_t(i) * step;
        // A 16-bit sample is copied out with memcpy because the pointer need not be aligned for a
        // direct uint16_t read.
        if (bytes == 2) {
            uint16_t v;
            std::memcpy(&v, s, 2);
            return float(v);
        }
        // 257 is 65535 / 255, so 255 becomes exactly 65535 and both depths share one scale.
        return float(*s) * 257.0f;
    }
    // Clamps first, since a value outside the range would not survive the integer casts, then
    // rounds to nearest. For 8 bits, 32896 gives (32896 * 255 + 32767) / 65535 = 128, the same
    // byte that get() turns into 32896, so an untouched sample comes back unchanged.
    void set(int32_t c, int32_t i, float v) const {
        uint8_t* s = p[c] + size_t(i) * step;
        v = std::clamp(v, 0.0f, 65535.0f);
        if (bytes == 2) {
            const uint16_t w = uint16_t(v + 0.5f);
            std::memcpy(s, &w, 2);
        } else {
            *s = uint8_t((uint32_t(v + 0.5f) * 255u + 32767u) / 65535u);
        }
    }
};

// How the planes of one image read as the planes of another (the output's
// colour planes, then its transparency plane when it has one).
struct PlaneMap {
    int32_t outColours = 0;
    bool outAlpha = false;
    int32_t inColours = 0;
    bool inAlpha = false;

    // A transparency value above zero is taken to mean that the last plane is alpha; all planes
    // before it count as colours.
    PlaneMap(VXImageRef out, VXImageRef in) {
        outAlpha = VXImageGetTransparency(out) > 0;
        outColours = VXImageGetNumPlanes(out) - (outAlpha ? 1 : 0);
        inAlpha = VXImageGetTransparency(in) > 0;
        inColours = VXImageGetNumPlanes(in) - (inAlpha ? 1 : 0);
    }
    // Output plane c of input pixel i of `row`.
    float read(const PlaneRow& row, int32_t c, int32_t i) const {
        // The first index past the output's colours is its alpha. An input without alpha reads as
        // fully opaque there.
        if (c >= outColours) return inAlpha ? row.get(inColours, i) : 65535.0f;
        // Colour going into a grey output is reduced to a weighted brightness; the weights add up
        // to 1, so white stays at 65535.
        if (inColours >= 3 && outColours < 3)
            return 0.299f * row.get(0, i) + 0.587f * row.get(1, i) + 0.114f * row.get(2, i);
        // An input with fewer colour planes repeats its last one: a grey input feeds plane 0 to
        // red, green and blue alike.
        return row.get(std::min(c, inColours - 1), i);
    }
};

// The border colour as values of the output's planes.
std::vector<float> borderValues(const std::vector<float>& rgba, const PlaneMap& map) {
    // Opaque black is the default, and a shorter list overrides only the components it has. {1, 0,
    // 0} keeps alpha 1 and gives about 19595 in a grey output, its alpha plane 65535.
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < 4 && i < rgba.size(); ++i)
        c[i] = std::clamp(rgba[i], 0.0f, 1.0f);
    std::vector<float> v;
    for (int32_t k = 0; k < map.outColours; ++k)
        v.push_back(65535.0f * (map.outColours >= 3 ? c[std::min(k, 2)]
                                                    : 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]));
    if (map.outAlpha) v.push_back(65535.0f * c[3]);
    return v;
}

int32_t outPlanes(const PlaneMap& map) {
    return map.outColours + (map.outAlpha ? 1 : 0);
}

} // namespace

// ---- mix -----------------------------------------------------------------

VXCoreFilterMix::VXCoreFilterMix() : VXCoreFilter(QStringLiteral("VXCoreFilterMix")) {}

// Blends input 0 towards input 1 by the mix value, over the whole bounds of the output. Input 0 is
// required. Without input 1 the blend runs towards the border values, which are zero in every
// plane, alpha included, unless the wrap mode is clamp-to-border.
VXResult VXCoreFilterMix::render(VXImageRef output, const VXRectF&) {
    VXImageRef a = inputVXImage(0);
    if (!a) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageRef b = inputVXImage(1);
    const VXRect outB = VXImageGetBounds(output);
    const float m = std::clamp(mixValue(), 0.0f, 1.0f);
    const int32_t wrap = wrapMode();
    const PlaneMap mapA(output, a);
    // Without a second image the map is still needed for its output side, which sizes and lays out
    // the border values; its input side is then never read.
    const PlaneMap mapB(output, b ? b : a);
    const std::vector<float> border = wrap == kVXCoreFilterWrapClampToBorder
                                          ? borderValues(paramFloats("BorderColor"), mapB)
                                          : std::vector<float>(size_t(outPlanes(mapB)), 0.0f);
    const VXRect bB = b ? VXImageGetBounds(b) : VXRect{};
    const VXRect aB = VXImageGetBounds(a);
    const int32_t planes = outPlanes(mapA);
    // The common case (two 8-bit interleaved images of one layout, what a
    // slide show mixes) in whole numbers, row by row.
    auto packed8 = [planes](VXImageRef image) {
        // The distance between pixels must equal the plane count, so that a row is one unbroken
        // run of bytes and plane 0's pointer reaches all the others.
        return image && VXImageGetPlaneBytes(image) == 1 && VXImageGetNumPlanes(image) == planes &&
               VXImageGetColBytes(image) == size_t(planes);
    };
    // Equal plane counts and equal transparency mean that byte c has the same role in each image,
    // so this path can do without the plane maps.
    if (packed8(output) && packed8(a) &&
        (!b || (packed8(b) && VXImageGetTransparency(b) == VXImageGetTransparency(a))) &&
        VXImageGetTransparency(output) == VXImageGetTransparency(a)) {
        // The weights always add up to 256, which makes the final shift by 8 an exact division.
        // With m = 0.25 they are 192 and 64: bytes 200 and 100 give (38400 + 6400 + 128) >> 8 =
        // 175. At m = 0 or 1 one input passes through unchanged.
        const uint32_t w1 = uint32_t(std::lround(m * 256.0f)), w0 = 256 - w1;
        uint8_t border8[5] = {};
        // Same rounding as PlaneRow::set(), so the border has the same byte value as in the
        // general path.
        for (int32_t c = 0; c < planes && c < 5; ++c)
            border8[c] = uint8_t((uint32_t(border[size_t(c)] + 0.5f) * 255u + 32767u) / 65535u);
        for (int32_t y = outB.y; y < outB.y + outB.height; ++y) {
            uint8_t* o = VXImageGetSamplePointer(output, outB.x, y, 0);
            const bool haveA = y >= aB.y && y < aB.y + aB.height;
            const uint8_t* pa = haveA ? VXImageGetSamplePointer(a, aB.x, y, 0) : nullptr;
            // In clamp-to-edge mode, rows above or below the second image repeat its first or last
            // row. The first image is never extended: outside its bounds it counts as zero.
            int32_t yb = y;
            if (b && wrap == kVXCoreFilterWrapClampToEdge && bB.height > 0)
                yb = std::clamp(y, bB.y, bB.y + bB.height - 1);
            const bool haveB = b && yb >= bB.y && yb < bB.y + bB.height;
            const uint8_t* pb = haveB ? VXImageGetSamplePointer(b, bB.x, yb, 0) : nullptr;
            if (!o || (haveA && !pa) || (haveB && !pb)) return VX_LOG_EVENT(kVXErrInternal);
            // Where both inputs have pixels the bytes blend as one flat run
            // (the compiler vectorises it); the rest pixel by pixel.
            int32_t spanFrom = outB.x, spanTo = outB.x;
            // The run is where output and both inputs overlap: with an output of 0 to 100, a from
            // 0 to 60 and b from 40 to 100, it is 40 to 60. Clamp-to-edge skips it because there
            // xb has to be worked out for each pixel.
            if (haveA && haveB && wrap != kVXCoreFilterWrapClampToEdge) {
                spanFrom = std::max({outB.x, aB.x, bB.x});
                spanTo = std::min({outB.x + outB.width, aB.x + aB.width, bB.x + bB.width});
                if (spanTo < spanFrom) spanTo = spanFrom;
            }
            for (int32_t x = outB.x; x < outB.x + outB.width; ++x) {
                uint8_t* px = o + size_t(x - outB.x) * planes;
                if (x == spanFrom && spanTo > spanFrom) {
                    const size_t n = size_t(spanTo - spanFrom) * planes;
                    const uint8_t* ra = pa + size_t(spanFrom - aB.x) * planes;
                    const uint8_t* rb = pb + size_t(spanFrom - bB.x) * planes;
                    for (size_t k = 0; k < n; ++k)
                        px[k] = uint8_t((uint32_t(ra[k]) * w0 + uint32_t(rb[k]) * w1 + 128u) >> 8);
                    // The loop's own increment then lands on spanTo, the first pixel after the
                    // run.
                    x = spanTo - 1;
                    continue;
                }
                const uint8_t* sa =
                    haveA && x >= aB.x && x < aB.x + aB.width ? pa + size_t(x - aB.x) * planes : nullptr;
                int32_t xb = x;
                if (haveB && wrap == kVXCoreFilterWrapClampToEdge)
                    xb = std::clamp(x, bB.x, bB.x + bB.width - 1);
                const uint8_t* sb =
                    haveB && xb >= bB.x && xb < bB.x + bB.width ? pb + size_t(xb - bB.x) * planes : border8;
                // A missing first input adds 0, while a missing second one adds border8, so the
                // result still fades with m at the edges.
                for (int32_t c = 0; c < planes; ++c)
                    px[c] = uint8_t(((sa ? sa[c] : 0u) * w0 + sb[c] * w1 + 128u) >> 8);
            }
        }
        return kVXNoErr;
    }
    // The general path takes any mix of depths and layouts, converting through the plane maps and
    // floats on the 0 to 65535 scale.
    for (int32_t y = outB.y; y < outB.y + outB.height; ++y) {
        PlaneRow out, rowA, rowB;
        if (!out.bind(output, outB.x, y)) return VX_LOG_EVENT(kVXErrInternal);
        // The bounds are tested before bind(), so no pointer is asked for a row that the image
        // does not have.
        const bool haveA = y >= aB.y && y < aB.y + aB.height && rowA.bind(a, aB.x, y);
        int32_t yb = y;
        if (b && wrap == kVXCoreFilterWrapClampToEdge && bB.height > 0)
            yb = std::clamp(y, bB.y, bB.y + bB.height - 1);
        const bool haveB = b && yb >= bB.y && yb < bB.y + bB.height && rowB.bind(b, bB.x, yb);
        for (int32_t i = 0; i < outB.width; ++i) {
            const int32_t x = outB.x + i;
            const bool inA = haveA && x >= aB.x && x < aB.x + aB.width;
            int32_t xb = x;
            if (haveB && wrap == kVXCoreFilterWrapClampToEdge) xb = std::clamp(x, bB.x, bB.x + bB.width - 1);
            const bool inB = haveB && xb >= bB.x && xb < bB.x + bB.width;
            for (int32_t c = 0; c < planes; ++c) {
                const float va = inA ? mapA.read(rowA, c, x - aB.x) : 0.0f;
                const float vb = inB ? mapB.read(rowB, c, xb - bB.x) : border[size_t(c)];
                out.set(c, i, va + (vb - va) * m);
            }
        }
    }
    return kVXNoErr;
}

// ---- affine placement ------------------------------------------------------

VXCoreFilterAffineTransform::VXCoreFilterAffineTransform()
    : VXCoreFilter(QStringLiteral("VXCoreFilterAffineTransform")) {}

// Stores the six affine terms as floats, in the order transform() reads them back; the perspective
// terms of t are dropped.
void VXCoreFilterAffineTransform::setTransform(const QTransform& t) {
    setParamFloats("Transform", {float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()),
                                 float(t.dx()), float(t.dy())});
}

QTransform VXCoreFilterAffineTransform::transform() const {
    const std::vector<float> v = paramFloats("Transform");
    // An unset or short parameter means the identity, so the filter then leaves the image where it
    // is.
    if (v.size() < 6) return QTransform();
    return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}

// Gives the whole-pixel box around the transformed input. It is false, with no usable extent, for
// a missing input, a transform that cannot be inverted or an empty result.
bool VXCoreFilterAffineTransform::outputExtent(VXRectF* extent) const {
    VXCoreImage* input = inputImageAtIndex(0);
    const QTransform t = transform();
    if (!input || !extent || !t.isInvertible()) return false;
    const VXRect in = input->bounds();
    const QRectF mapped = t.mapRect(QRectF(in.x, in.y, in.width, in.height));
    // The small tolerance keeps float noise from adding a row or column: a right edge of 100.00003
    // ends at 100, not 101, and a left edge of 9.99998 starts at 10, not 9.
    const double x0 = std::floor(mapped.left() + 1e-4), y0 = std::floor(mapped.top() + 1e-4);
    const double x1 = std::ceil(mapped.right() - 1e-4), y1 = std::ceil(mapped.bottom() - 1e-4);
    *extent = VXRectF{float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
    return !extent->isEmpty();
}

VXResult VXCoreFilterAffineTransform::render(VXImageRef output, const VXRectF&) {
    VXImageRef input = inputVXImage(0);
    const QTransform t = transform();
    if (!input || !t.isInvertible()) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect inB = VXImageGetBounds(input);
    const VXRect outB = VXImageGetBounds(output);
    // A whole-pixel move (what placing a slide needs) copies the pixels.
    const bool translation =
        t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
    // The offset is not handed to the blit, which maps inB onto outB: the placement rests on the
    // output's bounds alone. The identity also comes this way.
    if (translation) {
        const VXResult err = VXImageBlit(input, inB, output, outB, kVXBlitCopy);
        return err ? VX_LOG_EVENT(err) : kVXNoErr;
    }
    // Works backwards from each output pixel to its place in the input, so that enlarging or
    // rotating leaves no holes.
    const QTransform inverse = t.inverted();
    const int32_t wrap = wrapMode();
    const PlaneMap map(output, input);
    const int32_t planes = outPlanes(map);
    const std::vector<float> border = wrap == kVXCoreFilterWrapClampToBorder
                                          ? borderValues(paramFloats("BorderColor"), map)
                                          : std::vector<float>(size_t(planes), 0.0f);
    // All input rows are bound up front, because under a rotation one output row crosses many
    // input rows.
    std::vector<PlaneRow> rows(size_t(inB.height));
    for (int32_t y = 0; y < inB.height; ++y)
        if (!rows[size_t(y)].bind(input, inB.x, inB.y + y)) return VX_LOG_EVENT(kVXErrInternal);
    // Input value of plane c at whole pixel (x, y) of the input's own grid.
    auto at = [&](int32_t x, int32_t y, int32_t c) {
        // Coordinates here count from the input's top left corner. Clamping repeats the edge
        // pixels; otherwise a neighbour outside reads as border, so the image's edges blend softly
        // into it.
        if (wrap == kVXCoreFilterWrapClampToEdge) {
            x = std::clamp(x, 0, inB.width - 1);
            y = std::clamp(y, 0, inB.height - 1);
        } else if (x < 0 || y < 0 || x >= inB.width || y >= inB.height) {
            return border[size_t(c)];
        }
        return map.read(rows[size_t(y)], c, x);
    };
    for (int32_t y = 0; y < outB.height; ++y) {
        PlaneRow out;
        if (!out.bind(output, outB.x, outB.y + y)) return VX_LOG_EVENT(kVXErrInternal);
        for (int32_t i = 0; i < outB.width; ++i) {
            // Positions are mapped at pixel centres, hence the half added here and taken off again
            // below. At double size, output pixel 3 has its centre at 3.5, which maps to 1.75 and
            // gives fx = 1.25: a quarter of the way from input pixel 1 to 2.
            const QPointF src = inverse.map(QPointF(outB.x + i + 0.5, outB.y + y + 0.5));
            const double fx = src.x() - inB.x - 0.5, fy = src.y() - inB.y - 0.5;
            // floor() is needed left of and above the image: -0.25 must give pixel -1 with weight
            // 0.75, where a plain cast would give pixel 0 with a negative weight.
            const int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
            const float wx = float(fx - x0), wy = float(fy - y0);
            for (int32_t c = 0; c < planes; ++c) {
                // Blends the four nearest pixels, first across the upper and the lower pair, then
                // down between the two. With wx = 0.25, neighbours of 1000 and 2000 give 1250.
                // Each plane, alpha too, is blended on its own.
                const float top = at(x0, y0, c) + (at(x0 + 1, y0, c) - at(x0, y0, c)) * wx;
                const float bottom = at(x0, y0 + 1, c) + (at(x0 + 1, y0 + 1, c) - at(x0, y0 + 1, c)) * wx;
                out.set(c, i, top + (bottom - top) * wy);
            }
        }
    }
    return kVXNoErr;
}
