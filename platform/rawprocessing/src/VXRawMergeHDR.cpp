#include "vx/rawprocessing/VXRawMergeHDR.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "VXLumoraImage.h"
#include "VXRawMergeKernels.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/rawprocessing/VXRawThreads.h"

namespace {

// Display values at or beyond these carry no usable light: the sensor or
// the JPEG clipped, or noise swamps the signal.
constexpr float kClipHigh = 0.985f;
constexpr float kClipLow = 0.004f;
// Ghost thresholds by level, in stops of disagreement with the base frame's
// light (level 0 is off). Noise in dark pixels widens them (kGhostNoise /
// display value).
constexpr float kGhostStops[] = {0.0f, 1.2f, 0.75f, 0.45f, 0.3f};
constexpr float kGhostNoise = 0.02f;
// The brightest part of the scene that must fit in the output: this
// fraction of pixels may clip (isolated hot pixels and speculars).
constexpr double kWhiteQuantile = 0.9995;

float srgbToLinear(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
float linearToSrgb(float v) {
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

// The weight of a display value: highest in the middle, none at clipping.
float weightOf(float z) {
    if (z >= kClipHigh || z <= kClipLow) return 0.0f;
    const float d = z - 0.5f;
    return std::exp(-12.5f * d * d) + 1e-4f;
}

// The curves as tables, built once: the per-pixel powers, logarithms and
// exponentials cost more than the rest of the merge.
struct Tables {
    static constexpr int kWeights = 4096;
    static constexpr int kFine = 1 << 20; // linear light in 0 ... 1, for the 16-bit sRGB codes
    float weight[kWeights + 1];
    std::vector<float> toLinear16;  // sRGB 16-bit code -> linear
    std::vector<uint16_t> toSrgb16; // linear (kFine steps) -> sRGB 16-bit code
    uint8_t toSrgb8[65536];         // linear (16-bit steps) -> sRGB 8-bit code
    Tables() : toLinear16(65536), toSrgb16(size_t(kFine) + 1) {
        for (int i = 0; i <= kWeights; ++i) {
            // The table's own clipping: a value rounds onto a step whose
            // weight is 0 only when the value itself has none.
            const float z = float(i) / kWeights;
            weight[i] = weightOf(z);
        }
        for (int i = 0; i < 65536; ++i) {
            toLinear16[size_t(i)] = srgbToLinear(float(i) / 65535.0f);
            toSrgb8[i] = uint8_t(std::lround(linearToSrgb(float(i) / 65535.0f) * 255.0f));
        }
        for (int i = 0; i <= kFine; ++i)
            toSrgb16[size_t(i)] = uint16_t(std::lround(linearToSrgb(float(i) / kFine) * 65535.0f));
    }
    // Clipped values keep a weight of 0 (the table's steps would round
    // some of them inside).
    float weightAt(float z) const {
        if (!(z < kClipHigh) || !(z > kClipLow)) return 0.0f;
        return weight[int(z * kWeights + 0.5f)];
    }
    uint8_t srgb8(float linear) const {
        return toSrgb8[int(std::clamp(linear, 0.0f, 1.0f) * 65535.0f + 0.5f)];
    }
    uint16_t srgb16(float linear) const {
        return toSrgb16[size_t(std::clamp(linear, 0.0f, 1.0f) * float(kFine) + 0.5f)];
    }
};
const Tables& tables() {
    static const Tables t;
    return t;
}

// Rows of an image, a band at a time on OpenCV's threads.
template <class Fn> void forRows(int h, Fn&& fn) {
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y)
            fn(y);
    });
}

struct Frame {
    cv::Mat linear;  // CV_32FC3, linear light of the frame as shot (its own white = 1)
    cv::Mat display; // CV_32F, the largest display value of a pixel's channels (clipping shows there)
};

bool isEightBit(VXImageRef image) {
    return VXImageGetPlaneBytes(image) == 1;
}

// Whether a calibrated response explains the 8-bit brackets better than the
// standard (sRGB) curve. On a grid of places where two neighbouring frames
// are both well exposed (codes 16 to 240 in a channel), each curve gives
// how far apart the two frames' light is over their exposures, in stops
// (a curve's scale cancels out). The calibration is trusted when it brings
// the frames closer by more than twice the standard error of the paired
// differences: it fits a few dozen samples and can bend where the brackets'
// noise and rounding pull it, so a gain within the noise keeps the
// standard curve.
bool calibrationExplainsBetter(const std::vector<cv::Mat>& eight, const std::vector<float>& relExposure,
                               const std::vector<cv::Vec3f>& calibrated,
                               const std::vector<cv::Vec3f>& standard) {
    double sum = 0, sumSquares = 0;
    size_t count = 0;
    for (size_t i = 1; i < eight.size(); ++i) {
        const cv::Mat& a = eight[i - 1];
        const cv::Mat& b = eight[i];
        if (a.size() != b.size() || !(relExposure[i - 1] > 0) || !(relExposure[i] > 0)) continue;
        const double ka = 1.0 / relExposure[i - 1], kb = 1.0 / relExposure[i];
        // About 40,000 places a pair, whatever the frame's size.
        const int step = std::max(1, int(std::sqrt(double(a.total()) / 40000.0)));
        for (int y = 0; y < a.rows; y += step) {
            const cv::Vec3b* pa = a.ptr<cv::Vec3b>(y);
            const cv::Vec3b* pb = b.ptr<cv::Vec3b>(y);
            for (int x = 0; x < a.cols; x += step)
                for (int c = 0; c < 3; ++c) {
                    const int ca = pa[x][c], cb = pb[x][c];
                    if (ca < 16 || ca > 240 || cb < 16 || cb > 240) continue;
                    const double la = calibrated[size_t(ca)][c] * ka, lb = calibrated[size_t(cb)][c] * kb;
                    const double sa = standard[size_t(ca)][c] * ka, sb = standard[size_t(cb)][c] * kb;
                    if (!(la > 0) || !(lb > 0) || !(sa > 0) || !(sb > 0)) continue;
                    const double gain = std::abs(std::log2(sa / sb)) - std::abs(std::log2(la / lb));
                    sum += gain;
                    sumSquares += gain * gain;
                    ++count;
                }
        }
    }
    if (count < 2) return false;
    const double mean = sum / double(count);
    const double variance = std::max(0.0, (sumSquares - sum * mean) / double(count - 1));
    return mean > 2.0 * std::sqrt(variance / double(count));
}

// A response curve (256 entries a channel, linear light of each display
// code) calibrated from the 8-bit brackets (their samples, CV_8UC3); the sRGB curve when the
// calibration cannot be had or is not plausible (too few brackets, flat
// scenes). Normalised so middle code 128 gives the sRGB curve's light, which
// keeps neutral greys neutral and white near 1.
std::vector<cv::Vec3f> responseCurve(const std::vector<cv::Mat>& codes,
                                     const std::vector<float>& relExposure) {
    std::vector<cv::Vec3f> curve(256);
    for (int i = 0; i < 256; ++i) {
        const float v = srgbToLinear(i / 255.0f);
        curve[size_t(i)] = cv::Vec3f(v, v, v);
    }
    if (codes.size() < 2) return curve;
    try {
        std::vector<cv::Mat> images;
        std::vector<float> times;
        for (size_t i = 0; i < codes.size(); ++i) {
            images.push_back(codes[i]);
            times.push_back(relExposure[i]);
        }
        cv::Mat response;
        cv::Ptr<cv::CalibrateDebevec> calibrate = cv::createCalibrateDebevec(70, 10.0f, false);
        calibrate->process(images, response, times);
        if (response.rows != 256 || response.type() != CV_32FC3) return curve;
        std::vector<cv::Vec3f> found(256);
        const cv::Vec3f mid = response.at<cv::Vec3f>(128, 0);
        const float target = srgbToLinear(128 / 255.0f);
        for (int c = 0; c < 3; ++c)
            if (!(mid[c] > 0) || !std::isfinite(mid[c])) return curve;
        for (int i = 0; i < 256; ++i) {
            const cv::Vec3f r = response.at<cv::Vec3f>(i, 0);
            for (int c = 0; c < 3; ++c) {
                float v = r[c] / mid[c] * target;
                if (!std::isfinite(v) || v < 0) v = 0;
                // Light never falls as the code rises.
                if (i > 0) v = std::max(v, found[size_t(i - 1)][c]);
                found[size_t(i)][c] = v;
            }
        }
        // One curve for the three channels (their mean): a calibration per
        // channel is noisy near the ends, where it would tint the highlights
        // the dark brackets bring.
        for (int i = 0; i < 256; ++i) {
            const float m = (found[size_t(i)][0] + found[size_t(i)][1] + found[size_t(i)][2]) / 3.0f;
            found[size_t(i)] = cv::Vec3f(m, m, m);
        }
        // Plausible: the curve spans at least five stops between codes 16
        // and 240, and stays within two stops of sRGB's at code 200.
        for (int c = 0; c < 3; ++c) {
            const float lo = found[16][c], hi = found[240][c];
            if (!(lo > 0) || hi / lo < 32.0f) return curve;
            const float ratio = found[200][c] / srgbToLinear(200 / 255.0f);
            if (ratio > 4.0f || ratio < 0.25f) return curve;
        }
        return calibrationExplainsBetter(images, times, found, curve) ? found : curve;
    } catch (const cv::Exception&) {
        return curve;
    }
}

// Relative exposures from the pictures themselves, for brackets whose
// metadata says nothing usable: the median ratio of light between
// neighbours where both are well exposed.
// Where a pair of neighbours has no place both exposed well, its ratio is 1
// and *measured (when given) says so.
std::vector<float> estimateExposures(const std::vector<Frame>& frames,
                                     std::vector<bool>* measured = nullptr) {
    std::vector<float> rel(frames.size(), 1.0f);
    if (measured) measured->assign(frames.size(), false);
    for (size_t i = 1; i < frames.size(); ++i) {
        std::vector<float> ratios;
        const cv::Mat& a = frames[i - 1].linear;
        const cv::Mat& b = frames[i].linear;
        const int step = std::max(1, int(std::sqrt(double(a.total()) / 20000.0)));
        for (int y = 0; y < a.rows; y += step)
            for (int x = 0; x < a.cols; x += step) {
                const float za = frames[i - 1].display.at<float>(y, x),
                            zb = frames[i].display.at<float>(y, x);
                if (za < 0.08f || za > 0.9f || zb < 0.08f || zb > 0.9f) continue;
                const cv::Vec3f pa = a.at<cv::Vec3f>(y, x), pb = b.at<cv::Vec3f>(y, x);
                const float la = pa[0] + pa[1] + pa[2], lb = pb[0] + pb[1] + pb[2];
                if (la > 1e-5f && lb > 1e-5f) ratios.push_back(lb / la);
            }
        float r = 1.0f;
        if (ratios.size() >= 64) {
            std::nth_element(ratios.begin(), ratios.begin() + long(ratios.size() / 2), ratios.end());
            r = ratios[ratios.size() / 2];
            if (measured) (*measured)[i] = true;
        } else if (!ratios.empty()) {
            std::nth_element(ratios.begin(), ratios.begin() + long(ratios.size() / 2), ratios.end());
            r = ratios[ratios.size() / 2];
        }
        rel[i] = rel[i - 1] * std::clamp(r, 1.0f / 1024.0f, 1024.0f);
    }
    return rel;
}

// 16-bit RGB with its three samples side by side in each row.
bool interleavedRgb16(VXImageRef image) {
    return VXImageGetPlaneBytes(image) == 2 && VXImageGetNumPlanes(image) == 3 &&
           VXImageGetTransparency(image) == 0 && VXImageGetColBytes(image) == 6 &&
           VXImageGetSamplePointer(image, VXImageGetBounds(image).x, VXImageGetBounds(image).y, 1) ==
               VXImageGetSamplePointer(image, VXImageGetBounds(image).x, VXImageGetBounds(image).y, 0) + 2;
}

// Median-threshold bitmaps of a grey picture: above its median, and far
// enough from it (more than `exclude` codes) to say so despite noise.
struct ThresholdBitmaps {
    cv::Mat above, usable;
};
ThresholdBitmaps thresholdBitmaps(const cv::Mat& grey, int exclude) {
    std::vector<int64_t> histogram(256, 0);
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t* g = grey.ptr<uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x)
            ++histogram[g[x]];
    }
    const int64_t half = int64_t(grey.total()) / 2;
    int median = 0;
    for (int64_t sum = 0; median < 255 && (sum += histogram[size_t(median)]) < half;)
        ++median;
    ThresholdBitmaps b;
    b.above.create(grey.size(), CV_8U);
    b.usable.create(grey.size(), CV_8U);
    forRows(grey.rows, [&](int y) {
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* a = b.above.ptr<uint8_t>(y);
        uint8_t* u = b.usable.ptr<uint8_t>(y);
        for (int x = 0; x < grey.cols; ++x) {
            a[x] = g[x] > median;
            u[x] = std::abs(int(g[x]) - median) > exclude;
        }
    });
    return b;
}

// Of the nine shifts around `guess` (a pixel each way), the one that lays
// `moving` on `fixed` with the fewest places where their bitmaps disagree
// (places both hold usable, inside both pictures); the first of equals in
// row order. A shift s compares fixed (x, y) with moving (x - s.x, y - s.y).
cv::Point refineShift(const ThresholdBitmaps& fixed, const ThresholdBitmaps& moving, cv::Point guess) {
    const int w = fixed.above.cols, h = fixed.above.rows;
    std::atomic<int64_t> errors[9];
    for (auto& e : errors)
        e = 0;
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& rows) {
        int64_t local[9] = {};
        for (int y = rows.start; y < rows.end; ++y) {
            const uint8_t* fa = fixed.above.ptr<uint8_t>(y);
            const uint8_t* fu = fixed.usable.ptr<uint8_t>(y);
            for (int k = 0; k < 9; ++k) {
                const int sx = guess.x + k % 3 - 1, sy = guess.y + k / 3 - 1;
                const int my = y - sy;
                if (my < 0 || my >= h) continue;
                const uint8_t* ma = moving.above.ptr<uint8_t>(my);
                const uint8_t* mu = moving.usable.ptr<uint8_t>(my);
                const int x0 = std::max(0, sx), x1 = std::min(w, w + sx);
                if (x1 > x0)
                    local[k] += int64_t(vxrawmerge::countDisagreements(fa + x0, fu + x0, ma + x0 - sx,
                                                                       mu + x0 - sx, size_t(x1 - x0)));
            }
        }
        for (int k = 0; k < 9; ++k)
            errors[k] += local[k];
    });
    int best = 4;
    for (int k = 0; k < 9; ++k)
        if (errors[k].load() < errors[best].load() || (errors[k].load() == errors[best].load() && k < best))
            best = k;
    return guess + cv::Point(best % 3 - 1, best / 3 - 1);
}

// Moves a picture by whole pixels in place: (x, y) takes what stood at
// (x - dx, y - dy), the edges repeated. Rows are taken in the order that
// reads each before it is overwritten; no second picture is made.
void shiftInPlace(cv::Mat& m, int dx, int dy) {
    const int w = m.cols, h = m.rows;
    const size_t px = m.elemSize();
    if (dx <= -w || dx >= w || dy <= -h || dy >= h) {
        dx = std::clamp(dx, -(w - 1), w - 1);
        dy = std::clamp(dy, -(h - 1), h - 1);
    }
    std::vector<uint8_t> edge(px);
    auto moveRow = [&](int y) {
        const int from = std::clamp(y - dy, 0, h - 1);
        uint8_t* d = m.ptr<uint8_t>(y);
        const uint8_t* sr = m.ptr<uint8_t>(from);
        // The part that comes from inside the row, then the repeated edge.
        const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
        std::memmove(d + size_t(x0) * px, sr + size_t(x0 - dx) * px, size_t(x1 - x0) * px);
        if (dx > 0) {
            std::memcpy(edge.data(), d + size_t(x0) * px, px);
            for (int x = 0; x < x0; ++x)
                std::memcpy(d + size_t(x) * px, edge.data(), px);
        } else if (dx < 0) {
            std::memcpy(edge.data(), d + size_t(x1 - 1) * px, px);
            for (int x = x1; x < w; ++x)
                std::memcpy(d + size_t(x) * px, edge.data(), px);
        }
    };
    if (dy > 0) {
        for (int y = h - 1; y >= 0; --y)
            moveRow(y);
    } else {
        for (int y = 0; y < h; ++y)
            moveRow(y);
    }
}

// A frame reduced by `f` each way for judging movement: each block's mean
// light and its largest display value (a block with a clipped pixel counts
// as clipped, as that pixel would).
Frame reduceFrame(const Frame& frame, int f, int dw, int dh) {
    Frame out;
    out.linear.create(dh, dw, CV_32FC3);
    out.display.create(dh, dw, CV_32F);
    const int w = frame.linear.cols, h = frame.linear.rows;
    forRows(dh, [&](int y) {
        cv::Vec3f* ol = out.linear.ptr<cv::Vec3f>(y);
        float* od = out.display.ptr<float>(y);
        const int y0 = y * f, y1 = std::min(h, y0 + f);
        for (int x = 0; x < dw; ++x) {
            const int x0 = x * f, x1 = std::min(w, x0 + f);
            cv::Vec3f sum(0, 0, 0);
            float top = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const cv::Vec3f* l = frame.linear.ptr<cv::Vec3f>(sy);
                const float* d = frame.display.ptr<float>(sy);
                for (int sx = x0; sx < x1; ++sx) {
                    sum += l[sx];
                    top = std::max(top, d[sx]);
                }
            }
            ol[x] = sum * (1.0f / float((y1 - y0) * (x1 - x0)));
            od[x] = top;
        }
    });
    return out;
}

} // namespace

bool VXRawFileSet::add(VXImageRef image, float exposureValue, bool linear) {
    if (!image) return false;
    const int32_t planes = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    const int32_t space = VXImageGetColorSpaceType(image);
    if ((planes != 3 && planes != 1) || (space != kVXColorSpaceRGB && space != kVXColorSpaceGray))
        return false;
    VXRawHDRFrame frame;
    frame.image.reset(VXImageRetain(image));
    frame.exposureValue = exposureValue;
    frame.linear = linear;
    mFrames.push_back(std::move(frame));
    return true;
}

bool VXRawFileSet::setImageData(int32_t index, VXImageRef image) {
    if (index < 0 || index >= size() || !image) return false;
    mFrames[size_t(index)].image.reset(VXImageRetain(image));
    return true;
}

void VXRawMergeHDR::setGhostLevel(int32_t level) {
    mGhostLevel = std::clamp(level, 0, 4);
}

VXResult VXRawMergeHDR::mergeSet(const VXRawFileSet& set, bool preview, VXImageRef* outMerged) {
    if (!outMerged) return VX_LOG_EVENT(kVXErrBadArgument);
    *outMerged = nullptr;
    const int n = set.size();
    if (n < 2) return VX_LOG_EVENT(kVXErrBadArgument);
    const int base = mBaseIndex >= 0 ? mBaseIndex : (n - 1) / 2;
    if (base >= n) return VX_LOG_EVENT(kVXErrBadArgument);
    const int w = VXImageGetWidth(set.frame(base).image), h = VXImageGetHeight(set.frame(base).image);
    for (int i = 0; i < n; ++i)
        if (VXImageGetWidth(set.frame(i).image) != w || VXImageGetHeight(set.frame(i).image) != h)
            return VX_LOG_EVENT(kVXErrBadArgument);
    if (w < kMinSide || h < kMinSide) return VX_LOG_EVENT(kVXErrBadArgument);
    VXRawUseThreadRule();

    try {
        // 1. Each frame as display values and linear light of its own exposure.
        std::vector<Frame> frames(static_cast<size_t>(n));
        // A display frame's own samples (8 or 16 bits, a quarter or half of
        // the floats they stand for), which its light is read from.
        std::vector<cv::Mat> displayRgb(static_cast<size_t>(n));
        bool anyEightBitDisplay = false;
        for (int i = 0; i < n; ++i) {
            if (cancelled()) return kVXErrCancelled;
            const VXRawHDRFrame& f = set.frame(i);
            cv::Mat& lin = frames[size_t(i)].linear;
            cv::Mat& disp = frames[size_t(i)].display;
            const Tables& t = tables();
            if (f.linear && interleavedRgb16(f.image)) {
                // A raw decode's samples read once: light and display value
                // in one pass.
                lin.create(h, w, CV_32FC3);
                disp.create(h, w, CV_32F);
                VXImageRef image = f.image.get();
                const VXRect b = VXImageGetBounds(image);
                forRows(h, [&](int y) {
                    const auto* s =
                        reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(image, b.x, b.y + y, 0));
                    cv::Vec3f* p = lin.ptr<cv::Vec3f>(y);
                    float* d = disp.ptr<float>(y);
                    for (int x = 0; x < w; ++x, s += 3) {
                        p[x] = cv::Vec3f(float(s[0]), float(s[1]), float(s[2])) * (1.0f / 65535.0f);
                        d[x] = float(t.srgb16(float(std::max({s[0], s[1], s[2]})) * (1.0f / 65535.0f))) *
                               (1.0f / 65535.0f);
                    }
                });
                continue;
            }
            if (!f.linear) {
                cv::Mat codes = VXLumoraRgbSamples(f.image);
                if (codes.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
                disp.create(h, w, CV_32F);
                anyEightBitDisplay = anyEightBitDisplay || isEightBit(f.image);
                // The largest sample over full scale: the value the float
                // conversion gives, exactly (scaling keeps the order).
                const bool eight = codes.depth() == CV_8U;
                const float scale = eight ? 1.0f / 255.0f : 1.0f / 65535.0f;
                forRows(h, [&](int y) {
                    float* d = disp.ptr<float>(y);
                    if (eight) {
                        const uint8_t* p = codes.ptr<uint8_t>(y);
                        for (int x = 0; x < w; ++x, p += 3)
                            d[x] = float(std::max({p[0], p[1], p[2]})) * scale;
                    } else {
                        const uint16_t* p = codes.ptr<uint16_t>(y);
                        for (int x = 0; x < w; ++x, p += 3)
                            d[x] = float(std::max({p[0], p[1], p[2]})) * scale;
                    }
                });
                displayRgb[size_t(i)] = std::move(codes);
                continue;
            }
            cv::Mat rgb = VXLumoraRgbFloat(f.image);
            if (rgb.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
            disp.create(h, w, CV_32F);
            {
                lin = rgb;
                forRows(h, [&](int y) {
                    const cv::Vec3f* p = lin.ptr<cv::Vec3f>(y);
                    float* d = disp.ptr<float>(y);
                    for (int x = 0; x < w; ++x)
                        d[x] = float(t.srgb16(std::max({p[x][0], p[x][1], p[x][2]}))) * (1.0f / 65535.0f);
                });
            }
        }

        // 2. Relative exposures from the metadata, or from the pictures when
        // it is missing, flat or absurd.
        std::vector<float> rel(size_t(n), 1.0f);
        bool usable = true;
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < n; ++i) {
            const float ev = set.frame(i).exposureValue;
            if (!std::isfinite(ev) || std::abs(ev) > 60.0f) usable = false;
            lo = std::min(lo, ev);
            hi = std::max(hi, ev);
        }
        if (hi - lo < 0.2f || hi - lo > 30.0f) usable = false;
        std::vector<cv::Vec3f> curve;
        auto linearise = [&](int i) {
            if (set.frame(i).linear) return;
            cv::Mat& lin = frames[size_t(i)].linear;
            const cv::Mat& codes = displayRgb[size_t(i)];
            lin.create(h, w, CV_32FC3);
            const bool eightCodes = codes.depth() == CV_8U;
            const bool eight = eightCodes && !curve.empty();
            const Tables& t = tables();
            // Each sample's light: the calibrated response of its 8-bit
            // code, else the sRGB curve at its 16-bit code (an 8-bit code
            // times 257, the code its float would round to).
            forRows(h, [&](int y) {
                cv::Vec3f* o = lin.ptr<cv::Vec3f>(y);
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const size_t k = size_t(x) * 3 + size_t(c);
                        if (eight) {
                            o[x][c] = curve[codes.ptr<uint8_t>(y)[k]][c];
                        } else {
                            const size_t code = eightCodes ? size_t(codes.ptr<uint8_t>(y)[k]) * 257
                                                           : size_t(codes.ptr<uint16_t>(y)[k]);
                            o[x][c] = t.toLinear16[code];
                        }
                    }
            });
        };
        if (usable) {
            for (int i = 0; i < n; ++i)
                rel[size_t(i)] =
                    float(std::exp2(double(set.frame(i).exposureValue - set.frame(base).exposureValue)));
        } else {
            // Estimated on sRGB-linearised frames, in the set's order (the
            // callers sort by exposure); then made relative to the base.
            for (int i = 0; i < n; ++i)
                linearise(i);
            std::vector<float> est = estimateExposures(frames);
            for (int i = 0; i < n; ++i)
                rel[size_t(i)] = est[size_t(i)] / est[size_t(base)];
        }
        if (cancelled()) return kVXErrCancelled;
        // 8-bit display frames: the camera's response from the brackets.
        if (anyEightBitDisplay) {
            std::vector<cv::Mat> eights;
            std::vector<float> eightRel;
            for (int i = 0; i < n; ++i)
                if (!set.frame(i).linear && isEightBit(set.frame(i).image)) {
                    eights.push_back(displayRgb[size_t(i)]);
                    eightRel.push_back(rel[size_t(i)]);
                }
            curve = responseCurve(eights, eightRel);
        }
        for (int i = 0; i < n; ++i)
            linearise(i);
        if (cancelled()) return kVXErrCancelled;
        // Exposure tags the pictures contradict (brackets brightened in an
        // editor, a wrong tag, a response the brackets could not calibrate)
        // set every frame's light against the base's: ghost reduction would
        // then take the base's light nearly everywhere and the clipped edges
        // of the base would speckle. Where a pair of neighbours differs by
        // more than a stop from what the tags say, the pictures' own ratios
        // are taken.
        if (usable) {
            std::vector<bool> measured;
            std::vector<float> est = estimateExposures(frames, &measured);
            bool contradicted = false;
            for (int i = 1; i < n; ++i) {
                if (!measured[size_t(i)]) continue;
                const float said = rel[size_t(i)] / rel[size_t(i - 1)];
                const float seen = est[size_t(i)] / est[size_t(i - 1)];
                if (said > 0 && seen > 0 && std::abs(std::log2(seen / said)) > 1.0f) contradicted = true;
            }
            if (contradicted) {
                // A response calibrated against those tags is as wrong as
                // they are: the frames are read through the sRGB curve.
                if (!curve.empty()) {
                    curve.clear();
                    for (int i = 0; i < n; ++i)
                        linearise(i);
                    est = estimateExposures(frames);
                }
                for (int i = 0; i < n; ++i)
                    rel[size_t(i)] = est[size_t(i)] / est[size_t(base)];
            }
        }

        // Every frame has its light now: the samples it was read from go.
        displayRgb.clear();

        // 3. Alignment: each frame's shift onto the base, found on 8-bit grey
        // of the frames brought to the base's exposure.
        std::vector<std::pair<int32_t, int32_t>> shifts(size_t(n), {0, 0});
        if (mAlign) {
            // Each pyramid level halves the frame and doubles the reach; the
            // coarsest keeps about 16 pixels on its short side, below which
            // the bitmaps say nothing (at most six levels, +-64 pixels).
            const int bits = std::clamp(int(std::floor(std::log2(std::min(w, h) / 16.0))), 1, 6);
            auto grey8 = [&](int i) {
                cv::Mat grey(h, w, CV_8U);
                const float k = 1.0f / (3.0f * rel[size_t(i)]);
                const Tables& t = tables();
                forRows(h, [&](int y) {
                    const cv::Vec3f* p = frames[size_t(i)].linear.ptr<cv::Vec3f>(y);
                    uint8_t* g = grey.ptr<uint8_t>(y);
                    for (int x = 0; x < w; ++x)
                        g[x] = t.srgb8((p[x][0] + p[x][1] + p[x][2]) * k);
                });
                return grey;
            };
            const cv::Mat baseGrey = grey8(base);
            // Large frames: the search runs on them halved, and the last
            // step (a pixel each way at full size, the step the search
            // would take there) here on every core, where the search's own
            // full-size step takes most of its time on one.
            constexpr double kHalvedSearch = 4e6;
            const bool halved = bits >= 2 && double(w) * double(h) >= kHalvedSearch;
            auto halve = [&](const cv::Mat& grey) {
                cv::Mat small;
                cv::resize(grey, small, cv::Size(w / 2, h / 2), 0, 0, cv::INTER_AREA);
                return small;
            };
            const cv::Mat baseSmall = halved ? halve(baseGrey) : cv::Mat();
            const ThresholdBitmaps baseBitmaps = halved ? thresholdBitmaps(baseGrey, 4) : ThresholdBitmaps();
            // The frames' shifts do not depend on each other: each is found
            // on its own thread (the search runs mostly on one), with its
            // own search object.
            // A frame whose thread cannot be made is searched on this one;
            // what a search throws is taken back here.
            auto shiftOfFrame = [&](int i) {
                if (cancelled()) return cv::Point();
                if (!halved) return cv::createAlignMTB(bits, 4, true)->calculateShift(baseGrey, grey8(i));
                const cv::Mat grey = grey8(i);
                const cv::Point coarse =
                    cv::createAlignMTB(bits - 1, 4, true)->calculateShift(baseSmall, halve(grey));
                return refineShift(baseBitmaps, thresholdBitmaps(grey, 4), coarse * 2);
            };
            std::vector<cv::Point> shiftOf(static_cast<size_t>(n));
            std::vector<std::exception_ptr> failed(static_cast<size_t>(n));
            VXThreads::runParts(n, "aligning the HDR brackets", [&](int i) {
                if (i == base) return;
                try {
                    shiftOf[size_t(i)] = shiftOfFrame(i);
                } catch (...) {
                    failed[size_t(i)] = std::current_exception();
                }
            });
            for (const std::exception_ptr& e : failed)
                if (e) std::rethrow_exception(e);
            for (int i = 0; i < n; ++i) {
                if (i == base) continue;
                if (cancelled()) return kVXErrCancelled;
                // calculateShift answers the shift that lays the second image
                // on the first.
                const cv::Point shift = shiftOf[size_t(i)];
                shifts[size_t(i)] = {shift.x, shift.y};
                if (shift.x || shift.y) {
                    shiftInPlace(frames[size_t(i)].linear, shift.x, shift.y);
                    shiftInPlace(frames[size_t(i)].display, shift.x, shift.y);
                }
            }
        }

        // 4. The weighted radiance, in units of the base frame's light.
        cv::Mat radiance(h, w, CV_32FC3);
        int darkest = 0, brightest = 0;
        for (int i = 0; i < n; ++i) {
            if (rel[size_t(i)] < rel[size_t(darkest)]) darkest = i;
            if (rel[size_t(i)] > rel[size_t(brightest)]) brightest = i;
        }
        std::vector<float> inverse(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            inverse[size_t(i)] = 1.0f / rel[size_t(i)];
        const Tables& tab = tables();
        forRows(h, [&](int y) {
            // This row of every frame: each frame's light over its exposure,
            // weighted by how well it saw the place times its exposure (a
            // short exposure's light, scaled up, carries its noise scaled up
            // with it: photon noise grows as the square root of the light,
            // so a longer one that saw well counts more).
            constexpr int kMaxFrames = 64;
            const float* disp[kMaxFrames];
            const float* lin[kMaxFrames];
            vxrawmerge::RadianceRow row;
            row.frames = std::min(n, kMaxFrames);
            for (int i = 0; i < row.frames; ++i) {
                disp[i] = frames[size_t(i)].display.ptr<float>(y);
                lin[i] = frames[size_t(i)].linear.ptr<float>(y);
            }
            row.display = disp;
            row.linear = lin;
            row.relative = rel.data();
            row.inverse = inverse.data();
            // No frame exposed a place well: bright places come from the
            // darkest frame, dark ones from the brightest.
            row.darkest = darkest;
            row.brightest = brightest;
            row.weights = tab.weight;
            row.weightSteps = Tables::kWeights;
            row.clipLow = kClipLow;
            row.clipHigh = kClipHigh;
            vxrawmerge::radianceRow(row, size_t(w), radiance.ptr<float>(y));
        });
        if (cancelled()) return kVXErrCancelled;

        // 5. Ghost reduction: where a well-exposed frame's light disagrees
        // with the base's, the base's light is taken (softly at the edges of
        // those places, so no seam shows).
        cv::Mat ghost = cv::Mat::zeros(h, w, CV_8U);
        // The bracket whose light stays where things moved: the set's
        // reference when it has one, else the base.
        const int keep = set.mReferenceIndex >= 0 && set.mReferenceIndex < n ? set.mReferenceIndex : base;
        // The kept bracket's white: the light at its clipping point, in its
        // own exposure (the calibrated response's, for an 8-bit bracket).
        const bool keepCurve = !set.frame(keep).linear && isEightBit(set.frame(keep).image) && !curve.empty();
        const float keepWhite = keepCurve ? curve[size_t(kClipHigh * 255.0f)][0] : srgbToLinear(kClipHigh);
        if (mGhostLevel > 0) {
            // Frames far larger than the ghost side are judged reduced
            // (whole blocks of pixels moved or not), the places then laid
            // over the full frame.
            const int longer = std::max(w, h);
            const int f = mGhostSide > 0 && longer > mGhostSide ? (longer + mGhostSide - 1) / mGhostSide : 1;
            const int dw = (w + f - 1) / f, dh = (h + f - 1) / f;
            std::vector<Frame> reduced;
            if (f > 1) {
                reduced.resize(size_t(n));
                for (int i = 0; i < n; ++i) {
                    if (cancelled()) return kVXErrCancelled;
                    reduced[size_t(i)] = reduceFrame(frames[size_t(i)], f, dw, dh);
                }
            }
            const std::vector<Frame>& judged = f > 1 ? reduced : frames;
            cv::Mat found = cv::Mat::zeros(dh, dw, CV_8U);
            // A frame's white: the light at its clipping point, in its own
            // exposure (the calibrated response's, for an 8-bit frame).
            auto whiteOf = [&](int i) {
                const bool calibrated =
                    !set.frame(i).linear && isEightBit(set.frame(i).image) && !curve.empty();
                return calibrated ? curve[size_t(kClipHigh * 255.0f)][0] : srgbToLinear(kClipHigh);
            };
            // Frame i's light per channel at the scene's exposure, judged
            // against frame o: a channel clipped in i only says its light is
            // at least i's white, which any more light agrees with, so there
            // it takes o's light when o saw more. A saturated colour whose
            // one channel clipped in the brighter frame is then no
            // disagreement, on the pixel or in its neighbours' average.
            // The kept frame's clipped channels stand at its white, not at
            // their own light, which a calibrated response's end overstates.
            // Rows a ... b of it.
            auto sceneLightOf = [&](int i, int o, int a, int b) {
                cv::Mat out(b - a, dw, CV_32FC3);
                const float ki = 1.0f / rel[size_t(i)], ko = 1.0f / rel[size_t(o)];
                const float white = whiteOf(i);
                const bool atWhite = i == keep;
                forRows(b - a, [&](int y) {
                    const cv::Vec3f* p = judged[size_t(i)].linear.ptr<cv::Vec3f>(a + y);
                    const cv::Vec3f* q = judged[size_t(o)].linear.ptr<cv::Vec3f>(a + y);
                    cv::Vec3f* r = out.ptr<cv::Vec3f>(y);
                    for (int x = 0; x < dw; ++x)
                        for (int c = 0; c < 3; ++c) {
                            const float v = p[x][c] * ki;
                            r[x][c] = p[x][c] >= white ? std::max(atWhite ? white * ki : v, q[x][c] * ko) : v;
                        }
                });
                return out;
            };
            // log2 brightness (the channels' mean) of such light, averaged
            // over a few pixels so noise alone seldom reads as movement.
            auto logLum = [&](const cv::Mat& light) {
                cv::Mat out(light.rows, dw, CV_32F);
                forRows(light.rows, [&](int y) {
                    const cv::Vec3f* p = light.ptr<cv::Vec3f>(y);
                    float* o = out.ptr<float>(y);
                    for (int x = 0; x < dw; ++x)
                        o[x] = std::log2(std::max((p[x][0] + p[x][1] + p[x][2]) / 3.0f, 1e-6f));
                });
                cv::blur(out, out, cv::Size(5, 5));
                return out;
            };
            // Each channel's light the same way: a thing of another colour
            // but about the same brightness moved (a green sign over a red
            // wall) shows only in the channels. Made in the light's own
            // matrix (its last use), so no second frame-sized one is held.
            auto logRgbInPlace = [&](cv::Mat&& light) {
                forRows(light.rows, [&](int y) {
                    cv::Vec3f* p = light.ptr<cv::Vec3f>(y);
                    for (int x = 0; x < dw; ++x)
                        for (int c = 0; c < 3; ++c)
                            p[x][c] = std::log2(std::max(p[x][c], 1e-6f));
                });
                cv::Mat out;
                cv::blur(light, out, cv::Size(5, 5));
                light.release();
                return out;
            };
            const float whiteMeanLog = std::log2(std::max(keepWhite * inverse[size_t(keep)] / 3.0f, 1e-6f));
            const float stops = kGhostStops[mGhostLevel];
            // The pair is judged a band of rows at a time, each band's light
            // and logs made with the two rows above and below that the 5 x 5
            // averages reach (the image's own edges mirrored as for the
            // whole frame): the same values, a band's memory instead of
            // four frames'.
            constexpr int kReach = 2;
            const int bandRows = std::max(64, (dh + 7) / 8);
            for (int i = 0; i < n; ++i) {
                if (i == keep) continue;
                for (int y0 = 0; y0 < dh; y0 += bandRows) {
                    if (cancelled()) return kVXErrCancelled;
                    const int y1 = std::min(dh, y0 + bandRows);
                    const int a = std::max(0, y0 - kReach), b = std::min(dh, y1 + kReach);
                    // One side's light at a time, each gone once its logs are made.
                    cv::Mat keepLight = sceneLightOf(keep, i, a, b);
                    const cv::Mat baseLog = logLum(keepLight);
                    const cv::Mat baseRgb = logRgbInPlace(std::move(keepLight));
                    cv::Mat otherLight = sceneLightOf(i, keep, a, b);
                    const cv::Mat other = logLum(otherLight);
                    const cv::Mat otherRgb = logRgbInPlace(std::move(otherLight));
                    forRows(y1 - y0, [&](int k) {
                        const int y = y0 + k, by = y - a;
                        vxrawmerge::GhostRow row;
                        row.keepLinear = judged[size_t(keep)].linear.ptr<float>(y);
                        row.otherLinear = judged[size_t(i)].linear.ptr<float>(y);
                        row.keepRgb = baseRgb.ptr<float>(by);
                        row.otherRgb = otherRgb.ptr<float>(by);
                        row.keepDisplay = judged[size_t(keep)].display.ptr<float>(y);
                        row.otherDisplay = judged[size_t(i)].display.ptr<float>(y);
                        row.keepLog = baseLog.ptr<float>(by);
                        row.otherLog = other.ptr<float>(by);
                        row.weights = tab.weight;
                        row.weightSteps = Tables::kWeights;
                        row.clipLow = kClipLow;
                        row.clipHigh = kClipHigh;
                        row.stops = stops;
                        row.noise = kGhostNoise;
                        // A clipped base only says its light is at least its
                        // white: less than that disagrees. Its channels' mean is
                        // at least a third of its white.
                        row.whiteMeanLog = whiteMeanLog;
                        vxrawmerge::ghostRow(row, size_t(dw), found.ptr<uint8_t>(y));
                    });
                }
            }
            // Single pixels are noise; places are grown a little so their
            // borders are covered.
            cv::morphologyEx(found, found, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
            cv::dilate(found, found, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
            cv::Mat soft;
            found.convertTo(soft, CV_32F, 1.0 / 255.0);
            cv::GaussianBlur(soft, soft, cv::Size(0, 0), 2.0);
            if (f > 1) {
                cv::resize(soft, soft, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
                if (preview) cv::resize(found, ghost, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
            } else {
                ghost = found;
            }
            // Where the kept bracket clipped inside a moved place it only
            // says "at least its white". Taking there, pixel by pixel,
            // whichever frames agree leaves a patchwork of brackets, with
            // the kept bracket's white wherever none agrees (where another
            // frame's own object stood). Instead each moved place takes its
            // clipped part from one bracket whole, the one best exposed
            // there; where that bracket shows something else (its own
            // object), the light is filled from the bright surroundings
            // the kept bracket clipped too.
            cv::Mat grown, labels, stats, centres;
            cv::dilate(found, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, {9, 9}));
            const int places = cv::connectedComponentsWithStats(grown, labels, stats, centres, 8, CV_32S);
            std::vector<int> chosen(size_t(std::max(places, 1)), -1);
            {
                std::vector<double> score(size_t(places) * size_t(n), 0.0);
                std::vector<int> clippedCount(size_t(places), 0);
                for (int y = 0; y < dh; ++y) {
                    const int* lr = labels.ptr<int>(y);
                    const float* kd = judged[size_t(keep)].display.ptr<float>(y);
                    for (int x = 0; x < dw; ++x) {
                        if (lr[x] <= 0 || kd[x] < kClipHigh) continue;
                        ++clippedCount[size_t(lr[x])];
                        for (int i = 0; i < n; ++i)
                            if (i != keep)
                                score[size_t(lr[x]) * size_t(n) + size_t(i)] +=
                                    tab.weightAt(judged[size_t(i)].display.ptr<float>(y)[x]);
                    }
                }
                for (int c = 1; c < places; ++c) {
                    if (clippedCount[size_t(c)] == 0) continue;
                    int best = -1;
                    double bestScore = 0;
                    for (int i = 0; i < n; ++i) {
                        const double sc = score[size_t(c) * size_t(n) + size_t(i)];
                        // Ties go to the bracket nearer the kept one's exposure.
                        if (i != keep && (sc > bestScore * 1.0001 ||
                                          (best >= 0 && sc >= bestScore * 0.9999 &&
                                           std::abs(std::log2(rel[size_t(i)] / rel[size_t(keep)])) <
                                               std::abs(std::log2(rel[size_t(best)] / rel[size_t(keep)]))))) {
                            best = i;
                            bestScore = std::max(bestScore, sc);
                        }
                    }
                    if (bestScore > 0) chosen[size_t(c)] = best;
                }
            }
            // The place a full-size pixel belongs to.
            auto placeAt = [&](int x, int y) {
                if (f == 1) return labels.at<int>(y, x);
                return labels.at<int>(std::min(dh - 1, int(int64_t(y) * dh / h)),
                                      std::min(dw - 1, int(int64_t(x) * dw / w)));
            };
            // Does light (at the scene's exposure) agree with the kept
            // bracket's? Per channel: where the kept bracket clipped, at
            // least its white; where it held the light, within a stop of it.
            const float keepFloor = 0.8f * keepWhite * inverse[size_t(keep)];
            auto agrees = [&](const cv::Vec3f& light, const cv::Vec3f& keptLinear, const cv::Vec3f& kept) {
                for (int c = 0; c < 3; ++c) {
                    if (keptLinear[c] >= keepWhite) {
                        if (!(light[c] >= keepFloor)) return false;
                    } else if (keptLinear[c] >= 0.02f) {
                        if (!(light[c] > 0.5f * kept[c] && light[c] < 2.0f * kept[c])) return false;
                    }
                }
                return true;
            };
            forRows(h, [&](int y) {
                const float* sa = soft.ptr<float>(y);
                const float* zbs = frames[size_t(keep)].display.ptr<float>(y);
                const cv::Vec3f* bs = frames[size_t(keep)].linear.ptr<cv::Vec3f>(y);
                cv::Vec3f* rs = radiance.ptr<cv::Vec3f>(y);
                // Where the kept bracket did not clip, its light is laid
                // over on vector lanes.
                vxrawmerge::ghostBlendRow(sa, zbs, bs[0].val, inverse[size_t(keep)], kClipHigh, size_t(w),
                                          rs[0].val);
                for (int x = 0; x < w; ++x) {
                    const float a = std::min(1.0f, sa[x] * 1.5f);
                    if (a <= 0 || zbs[x] < kClipHigh) continue;
                    // Places given one bracket are laid over below.
                    const int place = placeAt(x, y);
                    if (place > 0 && chosen[size_t(place)] >= 0) continue;
                    // The kept bracket clipped here: its light is at least
                    // its white, so a frame that saw less saw something
                    // else (a dark thing that moved in front of a bright
                    // one). The frames that agree with it give the light.
                    const cv::Vec3f kept = bs[x] * inverse[size_t(keep)];
                    cv::Vec3f sum(0, 0, 0);
                    float wsum = 0;
                    for (int i = 0; i < n; ++i) {
                        const float wt = tab.weightAt(frames[size_t(i)].display.at<float>(y, x));
                        if (wt <= 0) continue;
                        const cv::Vec3f light =
                            frames[size_t(i)].linear.at<cv::Vec3f>(y, x) * inverse[size_t(i)];
                        if (!agrees(light, bs[x], kept)) continue;
                        // Weighted as the merge weighs (by exposure too).
                        sum += light * (wt * rel[size_t(i)]);
                        wsum += wt * rel[size_t(i)];
                    }
                    // No frame agrees: the kept bracket's own light, so
                    // the place does not speckle between the two.
                    rs[x] = rs[x] * (1.0f - a) + (wsum > 0 ? sum * (a / wsum) : kept * a);
                }
            });
            for (int c = 1; c < places; ++c) {
                const int j = chosen[size_t(c)];
                if (j < 0) continue;
                if (cancelled()) return kVXErrCancelled;
                // The place's box at full size, with room around it for
                // the surroundings that fill what bracket j cannot give.
                const int margin = 24;
                const int x0 =
                    std::max(0, int(int64_t(stats.at<int>(c, cv::CC_STAT_LEFT)) * w / dw) - margin);
                const int y0 = std::max(0, int(int64_t(stats.at<int>(c, cv::CC_STAT_TOP)) * h / dh) - margin);
                const int x1 = std::min(
                    w, int(int64_t(stats.at<int>(c, cv::CC_STAT_LEFT) + stats.at<int>(c, cv::CC_STAT_WIDTH)) *
                           w / dw) +
                           f + margin);
                const int y1 = std::min(
                    h, int(int64_t(stats.at<int>(c, cv::CC_STAT_TOP) + stats.at<int>(c, cv::CC_STAT_HEIGHT)) *
                           h / dh) +
                           f + margin);
                const int bw = x1 - x0, bh = y1 - y0;
                if (bw <= 0 || bh <= 0) continue;
                // Log light where it is known (bracket j's where it agrees;
                // the merge's where the kept bracket clipped outside any
                // moved place), and what the place needs: 1 to take, 2 to
                // fill.
                cv::Mat logLight(bh, bw, CV_32FC3, cv::Scalar::all(0));
                cv::Mat known(bh, bw, CV_32F, cv::Scalar(0));
                cv::Mat need(bh, bw, CV_8U, cv::Scalar(0));
                int holes = 0;
                for (int y = 0; y < bh; ++y) {
                    const int fy = y0 + y;
                    const float* sa = soft.ptr<float>(fy);
                    const float* zbs = frames[size_t(keep)].display.ptr<float>(fy);
                    const cv::Vec3f* bs = frames[size_t(keep)].linear.ptr<cv::Vec3f>(fy);
                    const float* zj = frames[size_t(j)].display.ptr<float>(fy);
                    const cv::Vec3f* lj = frames[size_t(j)].linear.ptr<cv::Vec3f>(fy);
                    const cv::Vec3f* rs = radiance.ptr<cv::Vec3f>(fy);
                    cv::Vec3f* ll = logLight.ptr<cv::Vec3f>(y);
                    float* kn = known.ptr<float>(y);
                    uint8_t* nd = need.ptr<uint8_t>(y);
                    for (int x = 0; x < bw; ++x) {
                        const int fx = x0 + x;
                        if (zbs[fx] < kClipHigh) continue;
                        const float a = std::min(1.0f, sa[fx] * 1.5f);
                        cv::Vec3f light;
                        if (a <= 0) {
                            light = rs[fx];
                        } else {
                            if (placeAt(fx, fy) != c) continue;
                            light = lj[fx] * inverse[size_t(j)];
                            if (tab.weightAt(zj[fx]) <= 0 ||
                                !agrees(light, bs[fx], bs[fx] * inverse[size_t(keep)])) {
                                nd[x] = 2;
                                ++holes;
                                continue;
                            }
                            nd[x] = 1;
                        }
                        for (int k = 0; k < 3; ++k)
                            ll[x][k] = std::log2(std::max(light[k], 1e-6f));
                        kn[x] = 1;
                    }
                }
                // Holes are filled by the known light around them, averaged
                // over ever wider neighbourhoods until each has some.
                cv::Mat filled = logLight.clone();
                cv::Mat have = known.clone();
                for (float sigma = 2; holes > 0 && sigma <= 2.0f * float(std::max(bw, bh)); sigma *= 2) {
                    cv::Mat num, den;
                    cv::Mat weighted;
                    cv::Mat known3;
                    cv::merge(std::vector<cv::Mat>{known, known, known}, known3);
                    cv::multiply(logLight, known3, weighted);
                    cv::GaussianBlur(weighted, num, cv::Size(0, 0), sigma);
                    cv::GaussianBlur(known, den, cv::Size(0, 0), sigma);
                    for (int y = 0; y < bh; ++y) {
                        const uint8_t* nd = need.ptr<uint8_t>(y);
                        const float* dn = den.ptr<float>(y);
                        const cv::Vec3f* nm = num.ptr<cv::Vec3f>(y);
                        float* hv = have.ptr<float>(y);
                        cv::Vec3f* fl = filled.ptr<cv::Vec3f>(y);
                        for (int x = 0; x < bw; ++x) {
                            if (nd[x] != 2 || hv[x] > 0 || !(dn[x] > 0.02f)) continue;
                            fl[x] = nm[x] / dn[x];
                            hv[x] = 1;
                            --holes;
                        }
                    }
                }
                for (int y = 0; y < bh; ++y) {
                    const int fy = y0 + y;
                    const float* sa = soft.ptr<float>(fy);
                    const cv::Vec3f* bs = frames[size_t(keep)].linear.ptr<cv::Vec3f>(fy);
                    const uint8_t* nd = need.ptr<uint8_t>(y);
                    const float* hv = have.ptr<float>(y);
                    const cv::Vec3f* fl = filled.ptr<cv::Vec3f>(y);
                    cv::Vec3f* rs = radiance.ptr<cv::Vec3f>(fy);
                    for (int x = 0; x < bw; ++x) {
                        if (!nd[x]) continue;
                        const int fx = x0 + x;
                        const float a = std::min(1.0f, sa[fx] * 1.5f);
                        // Nothing around to fill from: the kept bracket's own
                        // light.
                        const cv::Vec3f light =
                            hv[x] > 0
                                ? cv::Vec3f(std::exp2(fl[x][0]), std::exp2(fl[x][1]), std::exp2(fl[x][2]))
                                : bs[fx] * inverse[size_t(keep)];
                        rs[fx] = rs[fx] * (1.0f - a) + light * a;
                    }
                }
            }
        }

        // The frames are merged: their light goes before the output is made.
        frames.clear();
        frames.shrink_to_fit();

        // 6. Scale so the scene's brightest part fits, and write 16 bits.
        std::vector<float> peaks;
        peaks.reserve(radiance.total() / 4 + 1);
        const int step = std::max(1, int(std::sqrt(double(radiance.total()) / 250000.0)));
        for (int y = 0; y < h; y += step)
            for (int x = 0; x < w; x += step) {
                const cv::Vec3f p = radiance.at<cv::Vec3f>(y, x);
                peaks.push_back(std::max({p[0], p[1], p[2]}));
            }
        const size_t q = std::min(peaks.size() - 1, size_t(double(peaks.size()) * kWhiteQuantile));
        std::nth_element(peaks.begin(), peaks.begin() + long(q), peaks.end());
        const float white = std::max(1.0f, peaks[q]);
        const float scale = 1.0f / white;
        VXImageOwner out;
        if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0,
                                                    kVXImageInterleaved, out.out()))
            return VX_LOG_EVENT(err);
        // Written straight into the image's rows.
        const bool srgbOut = mOutput == kVXRawHDROutputSRGB;
        VXImageRef outImage = out.get();
        forRows(h, [&](int y) {
            const cv::Vec3f* p = radiance.ptr<cv::Vec3f>(y);
            auto* row = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(outImage, 0, y, 0));
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const float v = std::clamp(p[x][c] * scale, 0.0f, 1.0f);
                    row[size_t(x) * 3 + size_t(c)] = srgbOut ? tab.srgb16(v) : uint16_t(v * 65535.0f + 0.5f);
                }
        });
        mLevel = std::log2(white);
        mShifts = std::move(shifts);
        mRelativeExposures = std::move(rel);
        if (preview) {
            mGhostMap.assign(ghost.datastart, ghost.dataend);
            mGhostWidth = w;
            mGhostHeight = h;
        } else {
            mGhostMap.clear();
            mGhostWidth = mGhostHeight = 0;
        }
        *outMerged = out.release();
        return 0;
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    } catch (const cv::Exception&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
}
