#include "vx/effects/VXEffectsDenoise.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "vx/core/VXLog.h"

struct VXEffectsDenoiseAnalysis::Data {
    int32_t width = 0, height = 0;
    int32_t colorPlanes = 0; // 1 grey, 3 RGB
    float sigma = 0;         // luminance noise, 16-bit units
    cv::Mat denoised;        // CV_16UC1 (Y) or CV_16UC3 (Y, Cr, Cb)
};

int32_t VXEffectsDenoiseAnalysis::width() const {
    return mData->width;
}

int32_t VXEffectsDenoiseAnalysis::height() const {
    return mData->height;
}

float VXEffectsDenoiseAnalysis::lumaNoise() const {
    return mData->sigma / 65535.0f;
}

float VXEffectsDenoiseAnalysis::autoLuma() const {
    // About 0.4 for a clean photo, rising quickly to 0.7 at 1.6 % noise,
    // then slowly with the noise: on real photos with added grain the
    // removal that gives back the most (PSNR against the clean photo,
    // bench/denoisebench --psnr) is 0.7 at sigma 5 of 255, 0.75 at 15 and
    // 0.85 at 30; the whole removal smooths away texture along with the
    // grain (0.7 to 0.55 dB below). Saturating at 1.5 % gave every noisy
    // photo the same amount.
    const float n = lumaNoise();
    return std::clamp(std::min(0.35f + 21.0f * n, 0.65f + 2.6f * n), 0.35f, 1.0f);
}

namespace {

constexpr int kLumaTemplate = 7, kLumaSearch = 21;
constexpr int kColorTemplate = 5, kColorSearch = 21;
constexpr int kStripRows = 384;

// The colour planes the image has (1 or 3) and whether a transparency
// plane follows them; false for images this code does not work on.
bool layout(VXImageRef image, int32_t* colorPlanes, bool* alpha) {
    if (!image) return false;
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t depth = VXImageGetDepth(image);
    if ((depth != 8 && depth != 16) || VXImageGetWidth(image) <= 0 || VXImageGetHeight(image) <= 0)
        return false;
    const bool transparency = VXImageGetTransparency(image) > 0;
    const int32_t colour = planes - (transparency ? 1 : 0);
    if (colour != 1 && colour != 3) return false;
    *colorPlanes = colour;
    *alpha = transparency;
    return true;
}

// The colour planes as 16-bit samples.
VXResult readColor16(VXImageRef image, int32_t colorPlanes, cv::Mat* out) {
    const int32_t w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    const bool eight = VXImageGetDepth(image) == 8;
    cv::Mat m(h, w, CV_MAKETYPE(eight ? CV_8U : CV_16U, colorPlanes));
    if (VXResult err = VXImageRead2(image, VXImageGetBounds(image), 0, colorPlanes - 1, m.data, m.step[0], 0))
        return err;
    if (eight) m.convertTo(m, CV_MAKETYPE(CV_16U, colorPlanes), 257.0);
    *out = std::move(m);
    return kVXNoErr;
}

// The standard deviation of the noise of a 16-bit plane: the median of the
// absolute response to a second-difference filter (which cancels smooth
// shading, and whose median edges barely move), scaled to the deviation of
// white noise through that filter.
float measureNoise(const cv::Mat& plane) {
    if (plane.rows < 3 || plane.cols < 3) return 0;
    const float k[9] = {1, -2, 1, -2, 4, -2, 1, -2, 1};
    cv::Mat response;
    cv::filter2D(plane, response, CV_32F, cv::Mat(3, 3, CV_32F, const_cast<float*>(k)));
    std::vector<float> values;
    const int step = std::max(1, int(std::sqrt(double(plane.total()) / 1.0e6)));
    values.reserve(size_t(plane.rows / step + 1) * size_t(plane.cols / step + 1));
    for (int y = 1; y < response.rows - 1; y += step) {
        const float* row = response.ptr<float>(y);
        for (int x = 1; x < response.cols - 1; x += step)
            values.push_back(std::fabs(row[x]));
    }
    if (values.empty()) return 0;
    auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    // |N(0, 36 s^2)| has its median at 0.6745 * 6 s.
    return *mid / (0.6745f * 6.0f);
}

// Non-local means of `src` strip by strip; each strip is worked with the
// rows its windows reach, so the result is the whole image's. `done` gets
// the fraction of the strips worked and answers false to stop (1007).
VXResult stripedMeans(const cv::Mat& src, cv::Mat* dst, float h, int templ, int search,
                      const std::function<bool(float)>& done) {
    const int margin = templ / 2 + search / 2;
    dst->create(src.size(), src.type());
    const std::vector<float> strength(size_t(src.channels()), std::max(1.0f, h));
    for (int y0 = 0; y0 < src.rows; y0 += kStripRows) {
        const int y1 = std::min(src.rows, y0 + kStripRows);
        const int a = std::max(0, y0 - margin), b = std::min(src.rows, y1 + margin);
        cv::Mat part;
        cv::fastNlMeansDenoising(src.rowRange(a, b), part, strength, templ, search, cv::NORM_L1);
        part.rowRange(y0 - a, y1 - a).copyTo(dst->rowRange(y0, y1));
        if (done && !done(float(y1) / float(src.rows))) return kVXErrCancelled;
    }
    return kVXNoErr;
}

// The work with the allocator's and OpenCV's failures as 1002.
template <class Work> VXResult guarded(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return kVXErrNoMemory;
    } catch (const cv::Exception& e) {
        VXLogWithParams(kVXLogError, "VXEffectsDenoise", kVXErrNoMemory, "OpenCV: %s", e.what());
        return kVXErrNoMemory;
    }
}

} // namespace

VXResult VXEffectsDenoiseAnalyse(VXImageRef image, VXEffectsDenoiseAnalysisRef* out,
                                 const std::function<bool(float)>& progress) {
    if (!out) return kVXErrBadArgument;
    out->reset();
    int32_t colour = 0;
    bool alpha = false;
    if (!layout(image, &colour, &alpha)) return kVXErrBadArgument;
    return guarded([&]() -> VXResult {
        cv::Mat rgb;
        if (VXResult err = readColor16(image, colour, &rgb)) return err;
        auto data = std::make_shared<VXEffectsDenoiseAnalysis::Data>();
        data->width = rgb.cols;
        data->height = rgb.rows;
        data->colorPlanes = colour;
        cv::Mat luma, chroma;
        if (colour == 3) {
            cv::Mat ycc;
            cv::cvtColor(rgb, ycc, cv::COLOR_RGB2YCrCb);
            std::vector<cv::Mat> planes;
            cv::split(ycc, planes);
            luma = planes[0];
            cv::merge(std::vector<cv::Mat>{planes[1], planes[2]}, chroma);
        } else {
            luma = rgb;
        }
        // The luminance carries most of the work: 80 % of the progress.
        const float lumaShare = colour == 3 ? 0.8f : 1.0f;
        auto report = [&progress](float from, float share) {
            return [&progress, from, share](float f) { return !progress || progress(from + share * f); };
        };
        if (progress && !progress(0.0f)) return kVXErrCancelled;
        data->sigma = measureNoise(luma);
        cv::Mat lumaOut;
        if (VXResult err = stripedMeans(luma, &lumaOut, 1.4f * data->sigma, kLumaTemplate, kLumaSearch,
                                        report(0.0f, lumaShare)))
            return err;
        if (colour == 3) {
            // Colour noise is coarse: worked at half size, which also lets
            // the same windows reach twice as far.
            cv::Mat half, halfOut, full;
            cv::resize(chroma, half, cv::Size(std::max(1, chroma.cols / 2), std::max(1, chroma.rows / 2)), 0,
                       0, cv::INTER_AREA);
            std::vector<cv::Mat> halfPlanes;
            cv::split(half, halfPlanes);
            const float sigma = std::max(measureNoise(halfPlanes[0]), measureNoise(halfPlanes[1]));
            if (VXResult err =
                    stripedMeans(half, &halfOut, std::max(2.5f * sigma, 0.5f * data->sigma), kColorTemplate,
                                 kColorSearch, report(lumaShare, 1.0f - lumaShare)))
                return err;
            cv::resize(halfOut, full, chroma.size(), 0, 0, cv::INTER_LINEAR);
            std::vector<cv::Mat> fullPlanes;
            cv::split(full, fullPlanes);
            cv::merge(std::vector<cv::Mat>{lumaOut, fullPlanes[0], fullPlanes[1]}, data->denoised);
        } else {
            data->denoised = lumaOut;
        }
        *out = std::make_shared<VXEffectsDenoiseAnalysis>(std::move(data));
        return kVXNoErr;
    });
}

VXResult VXEffectsDenoiseFinish(VXImageRef image, const VXEffectsDenoiseAnalysis& analysis,
                                const VXEffectsDenoiseSettings& s, VXImageRef target) {
    int32_t colour = 0, targetColour = 0;
    bool alpha = false, targetAlpha = false;
    if (!layout(image, &colour, &alpha) || !layout(target, &targetColour, &targetAlpha) || image == target)
        return kVXErrBadArgument;
    const VXRect bounds = VXImageGetBounds(image);
    const VXRect tb = VXImageGetBounds(target);
    const VXEffectsDenoiseAnalysis::Data& d = analysis.data();
    if (colour != targetColour || alpha != targetAlpha || VXImageGetDepth(image) != VXImageGetDepth(target) ||
        bounds.width != tb.width || bounds.height != tb.height || d.width != bounds.width ||
        d.height != bounds.height || d.colorPlanes != colour)
        return kVXErrBadArgument;
    const int32_t planes = VXImageGetNumPlanes(image);
    const bool eight = VXImageGetDepth(image) == 8;
    return guarded([&]() -> VXResult {
        if (s.isNeutral()) {
            // The image's own samples, every plane.
            cv::Mat all(bounds.height, bounds.width, CV_MAKETYPE(eight ? CV_8U : CV_16U, planes));
            if (VXResult err = VXImageRead2(image, bounds, 0, planes - 1, all.data, all.step[0], 0))
                return err;
            return VXImageWrite2(target, tb, 0, planes - 1, all.data, all.step[0], 0);
        }
        cv::Mat rgb;
        if (VXResult err = readColor16(image, colour, &rgb)) return err;
        cv::Mat ycc;
        if (colour == 3)
            cv::cvtColor(rgb, ycc, cv::COLOR_RGB2YCrCb);
        else
            ycc = rgb;
        const int cn = colour;
        const float luma = std::clamp(s.luma, 0.0f, 1.0f), color = std::clamp(s.color, 0.0f, 1.0f);
        const float detail = std::clamp(s.detail, 0.0f, 1.0f) * luma;
        // Detail given back is what the noise removal took beyond twice the
        // noise: structure, not grain.
        const float floor = 2.0f * d.sigma;
        cv::Mat y(ycc.size(), CV_32F);
        cv::parallel_for_(cv::Range(0, ycc.rows), [&](const cv::Range& rows) {
            for (int r = rows.start; r < rows.end; ++r) {
                uint16_t* p = ycc.ptr<uint16_t>(r);
                const uint16_t* q = d.denoised.ptr<uint16_t>(r);
                float* out = y.ptr<float>(r);
                for (int x = 0; x < ycc.cols; ++x, p += cn, q += cn) {
                    const float orig = p[0], clean = q[0];
                    const float lost = orig - clean;
                    const float kept = lost > floor ? lost - floor : lost < -floor ? lost + floor : 0.0f;
                    out[x] = orig - luma * lost + detail * kept;
                    if (cn == 3)
                        for (int c = 1; c < 3; ++c)
                            p[c] = uint16_t(std::lround(float(p[c]) + color * (float(q[c]) - float(p[c]))));
                }
            }
        });
        if (s.sharpenAmount > 0) {
            const float radius = 0.5f + 1.5f * (1.0f - std::clamp(s.sharpenDetail, 0.0f, 1.0f));
            const float gain = 2.0f * std::clamp(s.sharpenAmount, 0.0f, 1.0f);
            const float threshold = std::clamp(s.sharpenThreshold, 0.0f, 100.0f) / 100.0f * 0.03f * 65535.0f;
            cv::Mat blurred;
            cv::GaussianBlur(y, blurred, cv::Size(0, 0), radius, radius, cv::BORDER_REPLICATE);
            cv::parallel_for_(cv::Range(0, y.rows), [&](const cv::Range& rows) {
                for (int r = rows.start; r < rows.end; ++r) {
                    float* v = y.ptr<float>(r);
                    const float* b = blurred.ptr<float>(r);
                    for (int x = 0; x < y.cols; ++x) {
                        const float diff = v[x] - b[x];
                        const float over = std::fabs(diff) - threshold;
                        if (over > 0) v[x] += gain * std::copysign(over, diff);
                    }
                }
            });
        }
        cv::parallel_for_(cv::Range(0, ycc.rows), [&](const cv::Range& rows) {
            for (int r = rows.start; r < rows.end; ++r) {
                uint16_t* p = ycc.ptr<uint16_t>(r);
                const float* v = y.ptr<float>(r);
                for (int x = 0; x < ycc.cols; ++x, p += cn)
                    p[0] = uint16_t(std::clamp(std::lround(v[x]), 0L, 65535L));
            }
        });
        cv::Mat result;
        if (colour == 3)
            cv::cvtColor(ycc, result, cv::COLOR_YCrCb2RGB);
        else
            result = ycc;
        if (eight) result.convertTo(result, CV_MAKETYPE(CV_8U, colour), 1.0 / 257.0);
        if (VXResult err = VXImageWrite2(target, tb, 0, colour - 1, result.data, result.step[0], 0))
            return err;
        if (alpha) {
            cv::Mat a(bounds.height, bounds.width, eight ? CV_8U : CV_16U);
            if (VXResult err = VXImageRead2(image, bounds, planes - 1, planes - 1, a.data, a.step[0], 0))
                return err;
            if (VXResult err = VXImageWrite2(target, tb, planes - 1, planes - 1, a.data, a.step[0], 0))
                return err;
        }
        return kVXNoErr;
    });
}
