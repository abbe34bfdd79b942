/*
 * Picks, for each pixel, the frame of a focus series with the strongest local detail, then turns
 * that choice into blend weights and a merged image. The choice travels as an 8-bit grey image
 * whose levels stand for frame indices, so the mask step must be given the frame count the
 * selection had. The masks are weights out of 255 that feed either the weighted sum or the
 * conversion to opacities for stacked layers. Images and masks must keep the same order
 * throughout. Failures come back as result codes, and OpenCV exceptions and failed allocations are
 * converted to them.
 */
#include "vx/effects/VXEffectsFocusStack.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vx/core/VXLog.h"

namespace {

// The darkest local brightness (of 1) detail is measured against.
constexpr float kLevelFloor = 1.0f / 32.0f;

// Accepts only a non-empty list without nulls, of 8 or 16 bits, whose images agree in size, depth,
// plane count and transparency. Callers rely on this when they read images[0] and treat its
// properties as those of the whole list.
bool sameKind(const std::vector<VXImageRef>& images) {
    if (images.empty() || !images[0]) return false;
    const VXImageRef a = images[0];
    const int32_t depth = VXImageGetDepth(a);
    if (depth != 8 && depth != 16) return false;
    for (VXImageRef b : images)
        if (!b || VXImageGetWidth(b) != VXImageGetWidth(a) || VXImageGetHeight(b) != VXImageGetHeight(a) ||
            VXImageGetDepth(b) != depth || VXImageGetNumPlanes(b) != VXImageGetNumPlanes(a) ||
            VXImageGetTransparency(b) != VXImageGetTransparency(a))
            return false;
    return VXImageGetWidth(a) > 0 && VXImageGetHeight(a) > 0;
}

// All planes of an image as one interleaved matrix of its depth.
VXResult readAll(VXImageRef image, cv::Mat* out) {
    const int32_t planes = VXImageGetNumPlanes(image);
    const int type = CV_MAKETYPE(VXImageGetDepth(image) == 16 ? CV_16U : CV_8U, planes);
    out->create(VXImageGetHeight(image), VXImageGetWidth(image), type);
    return VXImageRead2(image, VXImageGetBounds(image), 0, -1, out->data, out->step[0], 0);
}

// Luminance in 0 ... 1.
VXResult luminance(VXImageRef image, cv::Mat* out) {
    cv::Mat all;
    if (VXResult err = readAll(image, &all)) return err;
    // The plane count includes transparency, so it is taken off first. Grey with transparency has
    // two planes but one colour, and then plane 0 alone serves as the luminance.
    const int32_t colours = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    const double unit = VXImageGetDepth(image) == 16 ? 1.0 / 65535.0 : 1.0 / 255.0;
    cv::Mat f;
    all.convertTo(f, CV_32F, unit);
    if (colours >= 3) {
        std::vector<cv::Mat> ch;
        cv::split(f, ch);
        *out = 0.299f * ch[0] + 0.587f * ch[1] + 0.114f * ch[2];
    } else if (f.channels() > 1) {
        cv::extractChannel(f, *out, 0);
    } else {
        *out = f;
    }
    return 0;
}

// m must be a single 8-bit channel, as its bytes are written unconverted. The owner holds the new
// image until the write has succeeded, so *out is only ever set to a finished image, which then
// belongs to the caller.
VXResult makeGrey(const cv::Mat& m, VXImageRef* out) {
    VXImageRef image = nullptr;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, m.cols, m.rows}, 8, 1, kVXColorSpaceGray, 0,
                                                kVXImageInterleaved, &image))
        return err;
    VXImageOwner owner(image);
    if (VXResult err = VXImageWrite2(image, VXRect{0, 0, m.cols, m.rows}, 0, 0, m.data, m.step[0], 0))
        return err;
    *out = owner.release();
    return 0;
}

// Spaces the indices 0 ... count - 1 evenly over 0 ... 255, rounded to nearest. Three frames give
// 0, 128 and 255: index 1 is (255 + 1) / 2 = 128. A single frame gives 0 and skips the division by
// zero.
uint8_t spread(int32_t index, int32_t count) {
    return count > 1 ? uint8_t((index * 255 + (count - 1) / 2) / (count - 1)) : 0;
}

// Undoes spread, provided count is the same. With three frames, 128 gives 128 * 2 / 255 = 1.004,
// so index 1. Levels that spread never produces go to the nearest index: 100 gives 0.78, also 1.
int32_t unspread(uint8_t value, int32_t count) {
    return count > 1 ? std::clamp(int32_t(std::lround(value * double(count - 1) / 255.0)), 0, count - 1) : 0;
}

// The frame's strong detail: the focus measure that a tenth of the pixels
// exceed. Its very strongest value is no yardstick: one hard edge (a dark
// rim against a white shirt, relative to a dark local level) measures
// hundreds of times what ordinary sharp texture does, and a fraction of it
// would keep the reference photo nearly everywhere.
double strongDetail(const cv::Mat& measure) {
    std::vector<float> samples;
    // Samples a grid so that the cost stays bounded on large frames. 4000 x 3000 pixels give a
    // step of 13 and 308 x 231 = 71148 samples; below 262144 pixels the step is 1 and every pixel
    // counts.
    const int step = std::max(1, int(std::sqrt(double(measure.total()) / 65536.0)));
    samples.reserve(size_t(measure.rows / step + 1) * size_t(measure.cols / step + 1));
    for (int y = 0; y < measure.rows; y += step) {
        const float* row = measure.ptr<float>(y);
        for (int x = 0; x < measure.cols; x += step)
            samples.push_back(row[x]);
    }
    if (samples.empty()) return 0.0;
    // Nine tenths of the count is a valid position in any non-empty list. nth_element puts there
    // the value a full sort would, without ordering the rest.
    const auto at = samples.begin() + std::ptrdiff_t(samples.size() * 9 / 10);
    std::nth_element(samples.begin(), at, samples.end());
    return double(*at);
}

// Runs f and passes its result through, turning OpenCV and allocation exceptions into result codes
// so that they do not reach the caller. Exceptions of other types still propagate.
template <typename F> VXResult guarded(F&& f) {
    try {
        return f();
    } catch (const cv::Exception& e) {
        VXLogEvent(kVXErrUnknown, e.file.c_str(), e.line);
        return kVXErrUnknown;
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
}

} // namespace

VXResult VXEffectsFocusSegments(const std::vector<VXImageRef>& images, const VXEffectsFocusParams& params,
                                VXImageRef* outSegments, VXProgress* progress) {
    // A rejected argument leaves *outSegments untouched; after this check it is null until the
    // finished image is stored, so a later failure leaves it null.
    if (!outSegments || !sameKind(images)) return kVXErrBadArgument;
    *outSegments = nullptr;
    return guarded([&]() -> VXResult {
        const int32_t n = int32_t(images.size());
        const int w = VXImageGetWidth(images[0]), h = VXImageGetHeight(images[0]);
        const float radius = std::clamp(params.sensitivity, 0.5f, 64.0f);
        // Energies are squares and never negative, so starting at -1 lets frame 0 win every pixel
        // and gives best a real value before any comparison between frames.
        cv::Mat best(h, w, CV_32F, cv::Scalar(-1.0f)), reference;
        cv::Mat index(h, w, CV_8U, cv::Scalar(0));
        for (int32_t i = 0; i < n; ++i) {
            cv::Mat lum, lap, energy;
            if (VXResult err = luminance(images[size_t(i)], &lum)) return err;
            // A light blur first, so sensor noise does not read as detail.
            cv::GaussianBlur(lum, lum, cv::Size(0, 0), 0.7);
            cv::Laplacian(lum, lap, CV_32F, 3);
            // Detail against the local brightness: a frame shot or edited
            // darker has proportionally weaker edges, which must not read as
            // blur. Blur keeps the local mean, so among the frames the
            // sharpest still wins; the floor keeps deep shadows' noise from
            // being blown up.
            cv::Mat level;
            // The brightness window is kept wider than the detail window: a radius of 1 gives a
            // sigma of 8, a radius of 10 gives 40.
            cv::GaussianBlur(lum, level, cv::Size(0, 0), std::max(8.0f, 4.0f * radius));
            cv::divide(lap, level + kLevelFloor, lap);
            // The Laplacian changes sign across an edge. Squaring keeps the two sides from
            // cancelling in the blur that follows, which lets a neighbourhood rather than a single
            // pixel decide.
            cv::multiply(lap, lap, energy);
            cv::GaussianBlur(energy, energy, cv::Size(0, 0), radius);
            // A reference index that matches no frame leaves this matrix empty, which switches off
            // the preference for the reference below.
            if (i == params.reference) reference = energy.clone();
            // The comparison is strict, so on equal energy the earlier frame keeps the pixel.
            const cv::Mat better = energy > best;
            energy.copyTo(best, better);
            index.setTo(cv::Scalar(i), better);
            if (VXResult err = VXProgressCheck(progress)) return err;
        }
        if (!reference.empty() && params.threshold > 0.0f) {
            // Keep the reference where the winner is not clearly sharper:
            // by less than the threshold times the frame's strong detail,
            // so faint noise on flat ground never beats it.
            const double strong = strongDetail(best);
            // best is the maximum over all frames, the reference among them, so the margin is
            // never negative. With strong detail of 0.04 and a threshold of 0.25, a winner must
            // lead by more than 0.01 to replace the reference.
            cv::Mat margin = best - reference;
            const cv::Mat keep = margin <= strong * double(std::clamp(params.threshold, 0.0f, 1.0f));
            index.setTo(cv::Scalar(params.reference), keep);
        }
        if (params.despeckle > 0) {
            // medianBlur needs an odd window: 1 gives 3 pixels, and the cap of 60 gives at most
            // 121. It runs after the reference is restored, so specks left by that step are
            // removed too.
            const int k = 2 * std::min(params.despeckle, 60) + 1;
            // Indices are small integers: their median is one of them.
            cv::medianBlur(index, index, k);
        }
        cv::Mat seg(h, w, CV_8U);
        uint8_t lut[256];
        for (int v = 0; v < 256; ++v)
            lut[v] = v < n ? spread(v, n) : 255;
        cv::LUT(index, cv::Mat(1, 256, CV_8U, lut), seg);
        return makeGrey(seg, outSegments);
    });
}

VXResult VXEffectsFocusMasks(VXImageRef segments, int32_t count, float feather,
                             std::vector<VXImageOwner>* outMasks) {
    if (!segments || !outMasks || count < 1 || count > 255 || VXImageGetDepth(segments) != 8 ||
        VXImageGetNumPlanes(segments) != 1)
        return kVXErrBadArgument;
    // Masks are appended as they are made, so the list is complete only when the result is 0.
    outMasks->clear();
    return guarded([&]() -> VXResult {
        cv::Mat seg;
        if (VXResult err = readAll(segments, &seg)) return err;
        uint8_t lut[256];
        for (int v = 0; v < 256; ++v)
            lut[v] = uint8_t(unspread(uint8_t(v), count));
        cv::Mat index;
        cv::LUT(seg, cv::Mat(1, 256, CV_8U, lut), index);
        std::vector<cv::Mat> soft(static_cast<size_t>(count));
        cv::Mat sum(seg.size(), CV_32F, cv::Scalar(0.0f));
        for (int32_t i = 0; i < count; ++i) {
            cv::Mat one;
            // The comparison yields 255 or 0, which the scaling turns into an indicator of 1 or 0
            // for this frame.
            cv::compare(index, cv::Scalar(i), one, cv::CMP_EQ);
            one.convertTo(soft[size_t(i)], CV_32F, 1.0 / 255.0);
            if (feather > 0.0f) cv::GaussianBlur(soft[size_t(i)], soft[size_t(i)], cv::Size(0, 0), feather);
            sum += soft[size_t(i)];
        }
        // Blurred indicators already sum to one up to rounding at the
        // image borders; dividing makes it exact, and the last mask takes
        // what the rounding of the others left, so a pixel sums to 255.
        cv::Mat left(seg.size(), CV_16S, cv::Scalar(255));
        for (int32_t i = 0; i < count; ++i) {
            cv::Mat m8;
            // Each mask but the last is rounded on its own and subtracted from 255. Shares of
            // 0.45, 0.33 and 0.22 give 115 and 84, and the last mask gets the remaining 56. A
            // single frame gets 255 everywhere.
            if (i + 1 < count) {
                cv::Mat q;
                cv::divide(soft[size_t(i)], cv::max(sum, 1e-6f), q);
                q.convertTo(m8, CV_8U, 255.0);
                cv::Mat m16;
                m8.convertTo(m16, CV_16S);
                left -= m16;
            } else {
                cv::max(left, 0, left);
                left.convertTo(m8, CV_8U);
            }
            VXImageRef mask = nullptr;
            if (VXResult err = makeGrey(m8, &mask)) return err;
            outMasks->emplace_back(mask);
        }
        return 0;
    });
}

// Turns weights into opacities for layers stacked with the first at the bottom. Each layer gets
// its weight divided by the sum of its own and those below, because the layers above dim it later.
// Weights 51, 102, 102 give opacities 255, 170, 102: the top shows 0.4, the middle 0.667 * 0.6 =
// 0.4, and the bottom the remaining 0.2.
VXResult VXEffectsFocusLayerMasks(const std::vector<VXImageRef>& masks,
                                  std::vector<VXImageOwner>* outLayerMasks) {
    if (!outLayerMasks || !sameKind(masks) || VXImageGetNumPlanes(masks[0]) != 1 ||
        VXImageGetDepth(masks[0]) != 8)
        return kVXErrBadArgument;
    outLayerMasks->clear();
    return guarded([&]() -> VXResult {
        cv::Mat below;
        for (size_t i = 0; i < masks.size(); ++i) {
            cv::Mat m;
            if (VXResult err = readAll(masks[i], &m)) return err;
            cv::Mat m32;
            m.convertTo(m32, CV_32F);
            cv::Mat layer;
            if (i == 0) {
                below = m32;
                layer = cv::Mat(m.size(), CV_8U, cv::Scalar(255));
            } else {
                below += m32;
                cv::Mat q;
                // Where this layer and all below it have no weight, the floor makes this 0 / 1e-6
                // = 0, so the layer is transparent there.
                cv::divide(m32, cv::max(below, 1e-6f), q);
                q.convertTo(layer, CV_8U, 255.0);
            }
            VXImageRef out = nullptr;
            if (VXResult err = makeGrey(layer, &out)) return err;
            outLayerMasks->emplace_back(out);
        }
        return 0;
    });
}

// Sums images times masks without normalising, so the masks must add up to full weight at each
// pixel to keep the brightness. Values 200 and 80 under masks 100 and 155 give (20000 + 12400) /
// 255 = 127.
VXResult VXEffectsFocusBlend(const std::vector<VXImageRef>& images, const std::vector<VXImageRef>& masks,
                             VXImageRef* outImage, VXProgress* progress) {
    if (!outImage || !sameKind(images) || masks.size() != images.size() || !sameKind(masks) ||
        VXImageGetWidth(masks[0]) != VXImageGetWidth(images[0]) ||
        VXImageGetHeight(masks[0]) != VXImageGetHeight(images[0]) || VXImageGetNumPlanes(masks[0]) != 1)
        return kVXErrBadArgument;
    *outImage = nullptr;
    return guarded([&]() -> VXResult {
        cv::Mat sum;
        // The mask depth is independent of the image depth, so weights are scaled to 0 ... 1 by
        // their own maximum while the pixels stay in their own units.
        const double maskUnit = VXImageGetDepth(masks[0]) == 16 ? 1.0 / 65535.0 : 1.0 / 255.0;
        for (size_t i = 0; i < images.size(); ++i) {
            cv::Mat img, mask, f, m;
            if (VXResult err = readAll(images[i], &img)) return err;
            if (VXResult err = readAll(masks[i], &mask)) return err;
            img.convertTo(f, CV_32F);
            mask.convertTo(m, CV_32F, maskUnit);
            // multiply works channel by channel, so the one weight plane is repeated for every
            // plane of the image, transparency included.
            std::vector<cv::Mat> weights(size_t(f.channels()), m);
            cv::Mat w;
            cv::merge(weights, w);
            cv::multiply(f, w, f);
            if (sum.empty())
                sum = f;
            else
                sum += f;
            if (VXResult err = VXProgressCheck(progress)) return err;
        }
        cv::Mat out;
        const int depth = VXImageGetDepth(images[0]) == 16 ? CV_16U : CV_8U;
        // Rounding and saturation to the image's depth happen once, on the finished sum, so
        // rounding errors do not build up from frame to frame.
        sum.convertTo(out, CV_MAKETYPE(depth, sum.channels()));
        const VXImageRef a = images[0];
        VXImageRef image = nullptr;
        if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, out.cols, out.rows}, VXImageGetDepth(a),
                                                    VXImageGetNumPlanes(a), VXImageGetColorSpaceType(a),
                                                    VXImageGetTransparency(a), kVXImageInterleaved, &image))
            return err;
        VXImageOwner owner(image);
        if (VXResult err =
                VXImageWrite2(image, VXRect{0, 0, out.cols, out.rows}, 0, -1, out.data, out.step[0], 0))
            return err;
        *outImage = owner.release();
        return 0;
    });
}
