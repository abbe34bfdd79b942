/*
 * Tints a photo with two colours according to a mask: the keep colour where the mask is high, the
 * drop colour where it is low, a mix in between. The colours live as four-float parameters, three
 * colour samples and a strength, and are limited to 0 ... 1 when read back. Rendering reads the
 * photo from input 0 and the mask from input 1, blends in 16-bit samples and writes the output's
 * whole bounds.
 */
#include "vx/framework/VXCoreFilterQuickMaskOverlay.h"

#include <algorithm>
#include <cmath>

#include "VXCorePixels.h"
#include "vx/core/VXLog.h"

namespace {

constexpr const char* kKeepKey = "QuickMaskKeepColor";
constexpr const char* kDropKey = "QuickMaskDropColor";

// std::clamp would let NaN through, so the finite test comes first; infinities also become 0, not
// 1.
float unit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

VXVec4F colorParam(const VXCoreFilter& filter, const char* key) {
    const std::vector<float> v = filter.paramFloats(key);
    VXVec4F c;
    if (v.size() >= 4) c = VXVec4F{unit(v[0]), unit(v[1]), unit(v[2]), unit(v[3])};
    return c;
}

} // namespace

VXCoreFilterQuickMaskOverlay::VXCoreFilterQuickMaskOverlay() : VXCoreFilter(kVXCoreFilterQuickMaskOverlay) {}

void VXCoreFilterQuickMaskOverlay::setKeepColor(const VXVec4F& c) {
    setParamFloats(kKeepKey, {c.x, c.y, c.z, c.w});
}
void VXCoreFilterQuickMaskOverlay::setDropColor(const VXVec4F& c) {
    setParamFloats(kDropKey, {c.x, c.y, c.z, c.w});
}
VXVec4F VXCoreFilterQuickMaskOverlay::keepColor() const {
    return colorParam(*this, kKeepKey);
}
VXVec4F VXCoreFilterQuickMaskOverlay::dropColor() const {
    return colorParam(*this, kDropKey);
}

VXResult VXCoreFilterQuickMaskOverlay::render(VXImageRef output, const VXRectF& rect) {
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRef mask = inputVXImage(1);
    if (!mask) return VXCoreFilter::render(output, rect);
    const VXRect out = VXImageGetBounds(output);
    VXCorePixels px, m;
    VXResult err = vxReadPixels(input, out, &px);
    // The mask's pixels where the output lies (outside the mask: none).
    const VXRect mb = VXImageGetBounds(mask);
    // Without an overlap m is never read into, and the photo is written untinted.
    VXRect shared{};
    if (!err && VXRectIntersect(out, mb, &shared) && shared.width > 0 && shared.height > 0)
        err = vxReadPixels(mask, shared, &m);
    if (err) return VX_LOG_EVENT(err);
    const int32_t colors = std::min(3, px.colorPlanes());
    if (m.width > 0 && m.height > 0 && colors > 0) {
        const VXVec4F keep = keepColor(), drop = dropColor();
        const float keepRGB[3] = {keep.x * 65535.0f, keep.y * 65535.0f, keep.z * 65535.0f};
        const float dropRGB[3] = {drop.x * 65535.0f, drop.y * 65535.0f, drop.z * 65535.0f};
        for (int32_t y = 0; y < m.height; ++y) {
            const uint16_t* mrow = m.row(y);
            // Mask rows count from the shared area, photo rows from the output: with out.y 100 and
            // shared.y 130, mask row 0 tints row 30.
            uint16_t* row = px.row(shared.y - out.y + y);
            for (int32_t x = 0; x < m.width; ++x) {
                const float k = mrow[size_t(x) * size_t(m.planes)] / 65535.0f;
                // The two shares of k sum to 1, so a stays within 0 ... 1. With k 0.25, keep.w 0
                // and drop.w 0.5, a is 0.375.
                const float ak = k * keep.w, ad = (1.0f - k) * drop.w;
                const float a = ak + ad;
                if (a <= 0.0f) continue;
                uint16_t* p = row + size_t(shared.x - out.x + x) * size_t(px.planes);
                for (int32_t c = 0; c < colors; ++c) {
                    // Grey images take the colours' first sample.
                    const int32_t cc = colors < 3 ? 0 : c;
                    // The tint already carries its strengths, so only the photo's sample is scaled
                    // by 1 - a.
                    const float tint = ak * keepRGB[cc] + ad * dropRGB[cc];
                    p[c] = vxClamp16(p[c] * (1.0f - a) + tint);
                }
            }
        }
    }
    err = vxWritePixels(output, out, px);
    return err ? VX_LOG_EVENT(err) : kVXNoErr;
}
