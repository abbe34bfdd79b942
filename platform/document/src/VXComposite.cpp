// Flattening the visible layers of a document into one image: the blend
// modes of layered files (separable ones per channel, hue, saturation,
// colour and luminosity on the whole colour), layer opacity, transparency and
// layer masks.

#include <algorithm>
#include <cmath>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/document/VXDoc.h"

namespace {

// Flattens a document by compositing its visible layers, first to last, over a transparent canvas
// of floats in 0 ... 1. VXDocCreateFlattenedImage picks the layers, reduces each to a LayerView
// and splits the rows into bands that run in parallel. For each band flattenRows mixes every
// covered pixel through blendChannel or blendNonSeparable, weights it by opacity, transparency and
// mask, and writes the finished row to the output. In the blend functions `b` is the backdrop
// composited so far and `s` the layer's own colour.
float blendChannel(int32_t mode, float b, float s) {
    switch (mode) {
    case kVXBlendMultiply:
        return b * s;
    case kVXBlendScreen:
        return b + s - b * s;
    case kVXBlendOverlay:
        return b <= 0.5f ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
    case kVXBlendDarken:
        return std::min(b, s);
    case kVXBlendLighten:
        return std::max(b, s);
    case kVXBlendDifference:
        return std::fabs(b - s);
    case kVXBlendColorDodge:
        // The test for b == 0 comes first, so black stays black even under s = 1, where the
        // division would be 0 / 0. b = 0.25 with s = 0.5 gives 0.25 / 0.5 = 0.5.
        return b == 0 ? 0 : (s >= 1 ? 1 : std::min(1.0f, b / (1 - s)));
    case kVXBlendColorBurn:
        return b >= 1 ? 1 : (s <= 0 ? 0 : 1 - std::min(1.0f, (1 - b) / s));
    case kVXBlendHardLight:
        return s <= 0.5f ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s);
    case kVXBlendSoftLight: {
        if (s <= 0.5f) return b - (1 - 2 * s) * b * (1 - b);
        // The two curves meet at b = 0.25, where both give 0.5, so there is no step in the tones.
        float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    }
    case kVXBlendExclusion:
        return b + s - 2 * b * s;
    case kVXBlendLinearBurn:
        return std::max(0.0f, b + s - 1);
    case kVXBlendLinearDodge:
        return std::min(1.0f, b + s);
    case kVXBlendVividLight:
        // Colour burn with 2s in the lower half, colour dodge with 2s - 1 in the upper; the tests
        // for s at 0 and 1 avoid dividing by zero.
        return s <= 0.5f ? (s <= 0 ? 0 : std::max(0.0f, 1 - (1 - b) / (2 * s)))
                         : (s >= 1 ? 1 : std::min(1.0f, b / (2 * (1 - s))));
    case kVXBlendLinearLight:
        return std::clamp(b + 2 * s - 1, 0.0f, 1.0f);
    case kVXBlendPinLight:
        return s <= 0.5f ? std::min(b, 2 * s) : std::max(b, 2 * s - 1);
    case kVXBlendHardMix:
        return b + s >= 1 ? 1.0f : 0.0f;
    case kVXBlendSubtract:
        return std::max(0.0f, b - s);
    case kVXBlendDivide:
        return s <= 0 ? 1 : std::min(1.0f, b / s);
    // Normal, dissolve, pass-through and unknown codes show the source. So do the four
    // whole-colour modes when the document is not RGB.
    default:
        return s;
    }
}

float lum(const float c[3]) {
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}
// Pulls a colour back into 0 ... 1 by scaling its distance from its luminosity, which keeps that
// luminosity. {1.2, 0.5, 0.1} has l = 0.666; the first channel becomes 0.666 + 0.534 * 0.334 /
// 0.534 = 1. l, n and x are taken before the loop, since it overwrites the channels.
void clipColor(float c[3]) {
    float l = lum(c), n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0) c[i] = l + (c[i] - l) * l / (l - n);
        if (x > 1) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
    }
}
void setLum(float c[3], float l) {
    // The weights in lum add up to 1, so adding d to each channel moves the luminosity by exactly
    // d.
    float d = l - lum(c);
    for (int i = 0; i < 3; ++i)
        c[i] += d;
    clipColor(c);
}
float sat(const float c[3]) {
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
void setSat(float c[3], float s) {
    int mx = 0, mn = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[mx]) mx = i;
        if (c[i] < c[mn]) mn = i;
    }
    // The indices coincide only when all three channels are equal: a grey has no hue to saturate,
    // and the division below would be by zero.
    if (mx == mn) {
        c[0] = c[1] = c[2] = 0;
        return;
    }
    // The indices 0, 1 and 2 add up to 3, which leaves the middle one. It must be scaled first,
    // while the largest and smallest still hold their old values: {0.2, 0.6, 1.0} with s = 0.4
    // becomes {0, 0.2, 0.4}.
    int md = 3 - mx - mn;
    c[md] = (c[md] - c[mn]) * s / (c[mx] - c[mn]);
    c[mx] = s;
    c[mn] = 0;
}

// setSat changes the luminosity too, so setLum has to come after it.
void blendNonSeparable(int32_t mode, const float b[3], const float s[3], float out[3]) {
    float t[3] = {s[0], s[1], s[2]};
    switch (mode) {
    case kVXBlendHue:
        setSat(t, sat(b));
        setLum(t, lum(b));
        break;
    case kVXBlendSaturation:
        t[0] = b[0], t[1] = b[1], t[2] = b[2];
        setSat(t, sat(s));
        setLum(t, lum(b));
        break;
    case kVXBlendColor:
        setLum(t, lum(b));
        break;
    case kVXBlendLuminosity:
        t[0] = b[0], t[1] = b[1], t[2] = b[2];
        setLum(t, lum(s));
        break;
    default:
        break;
    }
    out[0] = t[0], out[1] = t[1], out[2] = t[2];
}

// x and y are document coordinates, as the images carry their own bounds. A sample without a
// pointer reads as 0; any depth other than 16 is read as bytes.
float sampleAt(VXImageRef image, int32_t x, int32_t y, int32_t plane) {
    const uint8_t* p = VXImageGetSamplePointer(image, x, y, plane);
    if (!p) return 0.0f;
    return VXImageGetDepth(image) == 16 ? *reinterpret_cast<const uint16_t*>(p) / 65535.0f : *p / 255.0f;
}

} // namespace

namespace {

// Holds borrowed image and mask pointers, so the document's layers must stay unchanged until
// flattening ends.
struct LayerView {
    VXImageRef image;
    int32_t mode;
    float opacity;
    VXRect bounds;
    int32_t colour;
    bool hasAlpha;
    VXImageRef mask;
    float maskOutside;
};

// Composites rows [first, end) of the document into `out`, one row at a time:
// the working memory is one row of floats, however large the document.
void flattenRows(const std::vector<LayerView>& layers, VXImageRef out, int32_t colour, bool rgbLike,
                 int32_t first, int32_t end) {
    const int32_t w = VXImageGetWidth(out);
    // Each pixel is its colour channels followed by alpha; the colours are not multiplied by
    // alpha.
    std::vector<float> canvas(size_t(w) * size_t(colour + 1));
    const bool sixteen = VXImageGetDepth(out) == 16;
    const float max = sixteen ? 65535.0f : 255.0f;
    for (int32_t y = first; y < end; ++y) {
        std::fill(canvas.begin(), canvas.end(), 0.0f);
        for (const LayerView& l : layers) {
            if (y < l.bounds.y || y >= l.bounds.y + l.bounds.height) continue;
            // A layer may reach past the document, so its columns are clipped: x = -10 and width
            // 50 on a canvas 30 wide gives 0 ... 29.
            const int32_t x0 = std::max(0, l.bounds.x), x1 = std::min(w, l.bounds.x + l.bounds.width);
            for (int32_t x = x0; x < x1; ++x) {
                float as = l.opacity * (l.hasAlpha ? sampleAt(l.image, x, y, l.colour) : 1.0f);
                if (l.mask) {
                    const VXRect mb = VXImageGetBounds(l.mask);
                    as *= VXRectContains(mb, VXRect{x, y, 1, 1}) ? sampleAt(l.mask, x, y, 0) : l.maskOutside;
                }
                if (as <= 0.0f) continue;
                float* px = &canvas[size_t(x) * size_t(colour + 1)];
                const float ab = px[colour];
                // Four entries suffice, since `colour` is at most 4 (CMYK).
                float s[4], b[4], mixed[4];
                for (int32_t c = 0; c < colour; ++c) {
                    // A layer with fewer colour planes repeats its last one: a grey layer in an
                    // RGB document feeds plane 0 to all three channels, and its alpha is never
                    // read as colour.
                    s[c] = sampleAt(l.image, x, y, std::min(c, l.colour - 1));
                    b[c] = px[c];
                }
                // Relies on the codes from hue to luminosity being consecutive.
                if (rgbLike && l.mode >= kVXBlendHue && l.mode <= kVXBlendLuminosity) {
                    blendNonSeparable(l.mode, b, s, mixed);
                } else {
                    for (int32_t c = 0; c < colour; ++c)
                        mixed[c] = blendChannel(l.mode, b[c], s[c]);
                }
                const float ao = as + ab * (1 - as);
                for (int32_t c = 0; c < colour; ++c) {
                    // The blend counts only as far as there is a backdrop. With ab = 0 this is the
                    // plain source, so a multiply layer over an empty canvas keeps its colours.
                    const float cs2 = (1 - ab) * s[c] + ab * mixed[c];
                    // Divided by ao because the canvas holds unmultiplied colour. White at as =
                    // 0.5 in normal mode over black at ab = 0.5 gives ao = 0.75 and 0.5 / 0.75 =
                    // 0.67.
                    px[c] = ao > 0 ? ((1 - as) * ab * b[c] + as * cs2) / ao : 0.0f;
                }
                px[colour] = ao;
            }
        }
        for (int32_t x = 0; x < w; ++x) {
            const float* px = &canvas[size_t(x) * size_t(colour + 1)];
            for (int32_t c = 0; c <= colour; ++c) {
                uint8_t* p = VXImageGetSamplePointer(out, x, y, c);
                // Clamped before the cast so that no value wraps; the added half rounds to
                // nearest, and 1.0 gives 255.5, which truncates to 255.
                const float v = std::clamp(px[c], 0.0f, 1.0f) * max + 0.5f;
                if (sixteen)
                    *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
                else
                    *p = uint8_t(v);
            }
        }
    }
}

} // namespace

// On success the caller owns the new image, which has an alpha plane; on failure *outImage is
// null.
VXResult VXDocCreateFlattenedImage(VXDocRef doc, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!doc || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect bounds = VXDocGetBounds(doc);
    const int32_t cs = VXDocGetColorSpaceType(doc);
    const int32_t colour = cs == kVXColorSpaceGray ? 1 : cs == kVXColorSpaceCMYK ? 4 : 3;
    VXImageRef out = nullptr;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, bounds.width, bounds.height}, VXDocGetDepth(doc),
                                                colour + 1, cs, 1, kVXImageInterleaved, &out))
        return err;
    std::vector<LayerView> layers;
    for (VXLayerRef layer : VXDocGetLayers(doc)) {
        VXImageRef image = VXLayerGetImage(layer);
        if (!image || !VXLayerGetVisible(layer) || VXLayerGetOpacity(layer) == 0) continue;
        VXMaskRef mask = VXLayerGetLayerMask(layer);
        LayerView l;
        l.image = image;
        l.mode = VXLayerGetBlend(layer);
        l.opacity = VXLayerGetOpacity(layer) / 255.0f;
        l.bounds = VXImageGetBounds(image);
        l.colour = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
        l.hasAlpha = VXImageGetTransparency(image) > 0;
        // A disabled mask becomes null, so flattenRows ignores maskOutside as well.
        l.mask = mask && VXMaskGetEnabled(mask) ? VXMaskGetImage(mask) : nullptr;
        l.maskOutside = mask ? VXMaskGetDefaultColor(mask) / 255.0f : 1.0f;
        layers.push_back(l);
    }
    // Three colour channels alone do not prove RGB, since every space other than grey and CMYK
    // gets three.
    const bool rgbLike = colour == 3 && cs == kVXColorSpaceRGB;
    // Bands of rows on every processor: layers are only read, each band
    // writes its own rows.
    const int32_t h = bounds.height;
    // A band gets at least 64 rows, so 200 rows use at most 3 threads. The outer max covers short
    // images and a hardware_concurrency of 0.
    const int32_t threads =
        std::max(1, std::min<int32_t>(int32_t(std::thread::hardware_concurrency()), h / 64));
    // A band whose thread cannot be made runs on the caller.
    VXThreads::runParts(threads, "flattening layers", [&](int t) {
        // Each band ends where the next begins, so no row is missed or written twice: 200 rows in
        // 3 parts give 0-66, 66-133 and 133-200, the end excluded. The product is formed in 64
        // bits so it cannot overflow.
        flattenRows(layers, out, colour, rgbLike, int32_t(int64_t(h) * t / threads),
                    int32_t(int64_t(h) * (t + 1) / threads));
    });
    *outImage = out;
    return kVXNoErr;
}
