/*
 * Averages the colour of an area and shares a colour out over hue ranges, to tell which range it
 * mostly belongs to. The average is taken over decoded samples, weighted by transparency. Both
 * sharing functions divide up the colour's saturation, so the components add up to it; the last
 * function picks the strongest. Greys give zeros throughout and so have no dominant range.
 */
#include "vx/effects/VXEffectsColorSample.h"

#include <algorithm>
#include <cmath>

#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsLinear.h"

namespace {

// Hue in degrees (0 ... 360) and saturation (0 ... 1) of a colour; false for
// greys, black and colours that are not finite.
bool hueAndSaturation(const float rgb[3], float* hue, float* sat) {
    const float r = rgb[0], g = rgb[1], b = rgb[2];
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return false;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    // A negative lowest value makes d larger than hi, which is why the saturation below is clamped
    // to 1.
    const float d = hi - lo;
    if (!(hi > 0) || !(d > 0)) return false;
    // Adding 6 before fmod keeps reds on the magenta side positive: (1, 0, 0.5) gives -0.5 + 6 =
    // 5.5, or 330 degrees.
    if (hi == r)
        *hue = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
    else if (hi == g)
        *hue = 60.0f * ((b - r) / d + 2.0f);
    else
        *hue = 60.0f * ((r - g) / d + 4.0f);
    *sat = std::clamp(d / hi, 0.0f, 1.0f);
    return true;
}

} // namespace

VXResult VXEffectsGetAvgColor(VXImageRef image, const VXRect& rect, VXColorProfileRef profile, float rgb[3],
                              float* coverage) {
    if (!image || !rgb || !coverage || rect.width <= 0 || rect.height <= 0) return kVXErrBadArgument;
    const int32_t colors = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    if (colors < 3) return kVXErrBadArgument;
    const VXRect bounds = VXImageGetBounds(image);
    // A rectangle reaching outside the image is refused, not cut down.
    if (rect.x < bounds.x || rect.y < bounds.y || rect.x + rect.width > bounds.x + bounds.width ||
        rect.y + rect.height > bounds.y + bounds.height)
        return kVXErrBadArgument;
    const std::shared_ptr<const VXEffectsToneCurve> curve = VXEffectsToneCurve::forProfile(profile);
    VXEffectsLinearTile tile;
    if (VXResult err = VXEffectsDecodeTile(image, rect, *curve, &tile)) return err;
    const bool alpha = VXImageGetTransparency(image) > 0;
    const int32_t alphaPlane = VXImageGetNumPlanes(image) - 1;
    const double full = VXImageGetPlaneBytes(image) == 2 ? 65535.0 : 255.0;
    double sum[3] = {0, 0, 0}, weight = 0;
    for (int32_t y = 0; y < rect.height; ++y)
        for (int32_t x = 0; x < rect.width; ++x) {
            double w = 1.0;
            if (alpha) {
                const uint8_t* p = VXImageGetSamplePointer(image, rect.x + x, rect.y + y, alphaPlane);
                // A pixel whose alpha cannot be reached adds no weight but still counts in the
                // area, so it lowers the coverage like a transparent one.
                if (!p) continue;
                w = (full > 255.0 ? double(*reinterpret_cast<const uint16_t*>(p)) : double(*p)) / full;
            }
            // Tile rows and columns count from the rectangle's corner, while the alpha above is
            // read at image coordinates.
            for (int32_t c = 0; c < 3; ++c)
                sum[c] += w * double(tile.row(c, y)[x]);
            weight += w;
        }
    // One opaque pixel of 0.8 beside a fully transparent one gives the colour 0.8 and a coverage
    // of 0.5. Without any weight the answer is black with coverage 0.
    const double count = double(rect.width) * double(rect.height);
    *coverage = float(weight / count);
    for (int32_t c = 0; c < 3; ++c)
        rgb[c] = weight > 0 ? float(sum[c] / weight) : 0.0f;
    return kVXNoErr;
}

void VXEffectsGetColorComponents(const float rgb[3], float components[kVXEffectsColorComponents]) {
    std::fill(components, components + kVXEffectsColorComponents, 0.0f);
    float hue = 0, sat = 0;
    if (!rgb || !hueAndSaturation(rgb, &hue, &sat)) return;
    // Ranges every 60 degrees from red; a hue between two centres is shared
    // between them in proportion to its nearness.
    const float at = hue / 60.0f;
    // Hue 90 with saturation 0.8 sits at 1.5, so entries 1 and 2 get 0.4 each. The modulo joins
    // the last range to the first.
    const int32_t below = int32_t(std::floor(at)) % kVXEffectsColorComponents;
    const float t = at - std::floor(at);
    components[below] += sat * (1.0f - t);
    components[(below + 1) % kVXEffectsColorComponents] += sat * t;
}

void VXEffectsGetColorComponentsForTuneColors(const float rgb[3],
                                              float components[kVXEffectsTuneColorComponents]) {
    std::fill(components, components + kVXEffectsTuneColorComponents, 0.0f);
    float hue = 0, sat = 0;
    if (!rgb || !hueAndSaturation(rgb, &hue, &sat)) return;
    // The filter's own weights (neutral widths partition the hue circle);
    // they fade weak colours in, so scale them back to plain shares first.
    const VXEffectsDevelopSettings neutral;
    float weights[8];
    VXEffectsColorRangeWeights(neutral, rgb[0], rgb[1], rgb[2], weights);
    float total = 0;
    for (float w : weights)
        total += w;
    // When no range claims the colour there is nothing to divide by, and the zeros from above
    // stand.
    if (!(total > 0)) return;
    for (int32_t i = 0; i < 8; ++i)
        components[i] = sat * weights[i] / total;
}

// The first of equal components wins. Zero and negative entries are not picked, so even a minimum
// of 0 gives -1 for a grey, as does a null array.
int32_t VXEffectsDominantColorComponent(const float* components, int32_t count, float minimum) {
    int32_t best = -1;
    float value = 0;
    for (int32_t i = 0; components && i < count; ++i)
        if (components[i] > value) {
            value = components[i];
            best = i;
        }
    return best >= 0 && value >= minimum ? best : -1;
}
