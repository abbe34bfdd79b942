/*
 * Sharpens the colour planes by pushing each sample away from its Gaussian-blurred value. The
 * entry function checks its arguments, cuts the rectangle to what both images hold, reads that
 * area into an interleaved buffer, sharpens the buffer in place and writes it to the target.
 * Planes are taken one after another, each copied out, blurred by a row pass and a column pass,
 * then put back. The blur sees nothing beyond the area read, so at its borders the outermost
 * samples are repeated.
 */
#include "vx/effects/VXEffectsUnsharpMask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The normalised Gaussian kernel of a radius taken as its standard
// deviation, cut at three deviations (where the weights fall below 1 %).
std::vector<float> gaussianKernel(float radius) {
    // The radius must be above 0, since its square is a divisor below. A radius of 1 gives half =
    // 3 and seven weights, the outermost exp(-4.5), about 0.011 before scaling.
    const int32_t half = VXEffectsUnsharpMaskReach(radius);
    std::vector<float> kernel(size_t(2 * half + 1));
    float sum = 0.0f;
    for (int32_t i = -half; i <= half; ++i) {
        const float w = std::exp(-float(i * i) / (2.0f * radius * radius));
        kernel[size_t(i + half)] = w;
        sum += w;
    }
    // With weights that add up to 1, a flat region blurs to itself and its difference stays about
    // 0.
    for (float& w : kernel)
        w /= sum;
    return kernel;
}

// One plane of interleaved samples blurred along rows, then along columns.
void blurPlane(const std::vector<float>& in, std::vector<float>* out, int32_t width, int32_t height,
               const std::vector<float>& kernel) {
    const int32_t half = int32_t(kernel.size() / 2);
    std::vector<float> rows(in.size());
    for (int32_t y = 0; y < height; ++y) {
        const float* src = in.data() + size_t(y) * size_t(width);
        float* dst = rows.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            float acc = 0.0f;
            for (int32_t k = -half; k <= half; ++k)
                acc += kernel[size_t(k + half)] * src[std::clamp(x + k, 0, width - 1)];
            dst[x] = acc;
        }
    }
    // The column pass adds into this buffer, which the caller reuses from plane to plane, so it
    // has to start at zero.
    out->assign(in.size(), 0.0f);
    for (int32_t y = 0; y < height; ++y) {
        float* dst = out->data() + size_t(y) * size_t(width);
        // One kernel weight is applied to a whole row at a time, which walks memory in order
        // instead of jumping down a column for each pixel.
        for (int32_t k = -half; k <= half; ++k) {
            const float w = kernel[size_t(k + half)];
            const float* src = rows.data() + size_t(std::clamp(y + k, 0, height - 1)) * size_t(width);
            for (int32_t x = 0; x < width; ++x)
                dst[x] += w * src[x];
        }
    }
}

template <typename T>
void sharpen(std::vector<T>* pixels, int32_t width, int32_t height, int32_t planes, int32_t colourPlanes,
             float amount, float radius, float threshold, float fullScale) {
    const std::vector<float> kernel = gaussianKernel(radius);
    const size_t count = size_t(width) * size_t(height);
    std::vector<float> plane(count);
    std::vector<float> blurred;
    // The threshold is a share of the full range: 0.02 gives 5.1 levels at 8 bits, so a difference
    // of 5 is left alone and 6 is sharpened.
    const float limit = threshold * fullScale;
    for (int32_t p = 0; p < colourPlanes; ++p) {
        for (size_t i = 0; i < count; ++i)
            plane[i] = float((*pixels)[i * size_t(planes) + size_t(p)]);
        blurPlane(plane, &blurred, width, height, kernel);
        for (size_t i = 0; i < count; ++i) {
            const float diff = plane[i] - blurred[i];
            if (std::fabs(diff) < limit) continue;
            // A sample of 100 over a blur of 90 with amount 1.5 becomes 115. Clamping comes before
            // the rounding so that the result fits T.
            const float v = std::clamp(plane[i] + amount * diff, 0.0f, fullScale);
            (*pixels)[i * size_t(planes) + size_t(p)] = T(std::lround(v));
        }
    }
}

} // namespace

// Rounds up and never falls below 1: a radius of 0.5 reaches 2 pixels, one of 0.1 still reaches 1.
int32_t VXEffectsUnsharpMaskReach(float radius) {
    return std::max(1, int32_t(std::ceil(radius * 3.0f)));
}

VXResult VXEffectsUnsharpMask(VXImageRef source, VXImageRef target, const VXRect& rect, float amount,
                              float radius, float threshold) {
    if (!source || !target) return kVXErrBadArgument;
    // The ranges are tested in the positive and then negated, so a NaN fails them as well.
    if (!(amount >= 0.0f && amount <= 10.0f) || !(radius > 0.0f && radius <= 250.0f) ||
        !(threshold >= 0.0f && threshold <= 1.0f))
        return kVXErrBadArgument;
    const int32_t depth = VXImageGetDepth(source);
    const int32_t planes = VXImageGetNumPlanes(source);
    if ((depth != 8 && depth != 16) || depth != VXImageGetDepth(target) ||
        planes != VXImageGetNumPlanes(target))
        return kVXErrBadArgument;
    // The rectangle inside both images.
    const VXRect s = VXImageGetBounds(source);
    const VXRect t = VXImageGetBounds(target);
    const int32_t left = std::max({rect.x, s.x, t.x});
    const int32_t top = std::max({rect.y, s.y, t.y});
    const int32_t right = std::min({rect.x + rect.width, s.x + s.width, t.x + t.width});
    const int32_t bottom = std::min({rect.y + rect.height, s.y + s.height, t.y + t.height});
    if (right <= left || bottom <= top) return kVXNoErr;
    const VXRect area{left, top, right - left, bottom - top};
    // Planes from this count on pass through the buffer unsharpened. At least one plane is
    // treated, whatever the transparency count.
    const int32_t colourPlanes = std::max(1, planes - VXImageGetTransparency(source));
    if (depth == 8) {
        std::vector<uint8_t> pixels(size_t(area.width) * size_t(area.height) * size_t(planes));
        if (VXResult err = VXImageRead2(source, area, 0, planes - 1, pixels.data(), 0, 0)) return err;
        sharpen(&pixels, area.width, area.height, planes, colourPlanes, amount, radius, threshold, 255.0f);
        return VXImageWrite2(target, area, 0, planes - 1, pixels.data(), 0, 0);
    }
    std::vector<uint16_t> pixels(size_t(area.width) * size_t(area.height) * size_t(planes));
    if (VXResult err = VXImageRead2(source, area, 0, planes - 1, pixels.data(), 0, 0)) return err;
    sharpen(&pixels, area.width, area.height, planes, colourPlanes, amount, radius, threshold, 65535.0f);
    return VXImageWrite2(target, area, 0, planes - 1, pixels.data(), 0, 0);
}
