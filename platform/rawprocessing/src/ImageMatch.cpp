/*
 * Fits seven tone values so that a photo's brightness distribution, put through the caller's tone
 * operator, lands on a reference's. Both images are reduced to equally many luminance quantiles,
 * so they may differ in size and no pixel needs a counterpart. The calls build on each other: load
 * measures, setup guesses an exposure, solve refines it, and compare scores the values held at
 * that moment. The photo's quantiles stay linear because the operator is fed linear light, while
 * the reference's are stored perceptually, so a trial encodes the photo's side alone.
 */
#include "vx/rawprocessing/ImageMatch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Errors are measured after this power, which spreads the shadows: linear 0.01 becomes about
// 0.147, so dark mismatches count beside bright ones.
constexpr double kPerceptual = 1.0 / 2.4;
// At most this many pixels are measured per image: quantiles settle long
// before, and a 600-pixel reference has about this many.
constexpr int64_t kMaxSamples = 400000;

double srgbToLinear(int32_t v) {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int32_t i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table[size_t(std::clamp(v, 0, 255))];
}

double perceptual(double y) {
    // The negated test also catches NaN, which would otherwise spoil the whole sum in rms.
    if (!(y > 0)) return 0;
    return std::pow(std::min(y, 1.0), kPerceptual);
}

// The luminance quantiles of an image, linear.
bool quantiles(const ImageMatch::Pixels& px, std::vector<double>* out) {
    if (!px.data || px.width <= 0 || px.height <= 0 || px.rowBytes < px.width * 4) return false;
    const int64_t count = int64_t(px.width) * px.height;
    if (count < 16) return false;
    // The step applies to both axes, hence the square root: 6000 x 4000 pixels are 60 times the
    // limit, giving step 8 and 750 x 500 samples.
    const int32_t step =
        int32_t(std::max<int64_t>(1, int64_t(std::ceil(std::sqrt(double(count) / kMaxSamples)))));
    std::vector<double> y;
    y.reserve(size_t((px.width / step + 1) * (px.height / step + 1)));
    for (int32_t row = 0; row < px.height; row += step) {
        const uint8_t* p = px.data + int64_t(row) * px.rowBytes;
        for (int32_t col = 0; col < px.width; col += step) {
            const uint8_t* q = p + int64_t(col) * 4;
            // Byte 2 is weighted as red and byte 0 as blue; the fourth byte is ignored.
            y.push_back(0.2126 * srgbToLinear(q[2]) + 0.7152 * srgbToLinear(q[1]) +
                        0.0722 * srgbToLinear(q[0]));
        }
    }
    std::sort(y.begin(), y.end());
    out->assign(size_t(ImageMatch::kQuantiles), 0);
    for (int32_t i = 0; i < ImageMatch::kQuantiles; ++i) {
        // Takes the middle of each equal share of the sorted samples and interpolates: position
        // 10.25 mixes three quarters of sample 10 with a quarter of sample 11.
        const double at = (i + 0.5) / ImageMatch::kQuantiles * double(y.size() - 1);
        const size_t lo = size_t(at);
        const size_t hi = std::min(lo + 1, y.size() - 1);
        const double f = at - double(lo);
        (*out)[size_t(i)] = y[lo] * (1 - f) + y[hi] * f;
    }
    return true;
}

// Index 0 must stay the exposure: solve gives that index its own range and first step.
float& field(ImageMatch::ToneValues& v, int32_t i) {
    switch (i) {
    case 0:
        return v.exposure;
    case 1:
        return v.highlights;
    case 2:
        return v.midtones;
    case 3:
        return v.shadows;
    case 4:
        return v.contrast;
    case 5:
        return v.whites;
    default:
        return v.blacks;
    }
}

} // namespace

ImageMatch::ImageMatch(ToneOperator op) : mOperator(std::move(op)) {}

bool ImageMatch::load(const Pixels& photo, const Pixels& reference, int32_t) {
    // Cleared before measuring, so a failed load leaves setup and solve refusing to run.
    mLoaded = mReady = false;
    mGenerations = 0;
    mValues = ToneValues();
    std::vector<double> ref;
    if (!mOperator || !quantiles(photo, &mPhoto) || !quantiles(reference, &ref)) return false;
    mReference.resize(ref.size());
    std::transform(ref.begin(), ref.end(), mReference.begin(), perceptual);
    mLoaded = true;
    return true;
}

void ImageMatch::setKelvinTint(float kelvin, float tint) {
    mKelvin = std::isfinite(kelvin) ? kelvin : 0;
    mTint = std::isfinite(tint) ? tint : 0;
}

bool ImageMatch::setup(bool) {
    if (!mLoaded) return false;
    mValues = ToneValues();
    // Start from the exposure that brings the photo's median to the
    // reference's; the search bends the curve from there.
    const double photoMedian = mPhoto[size_t(kQuantiles / 2)];
    // Undoes the perceptual encoding, since stops are a ratio of linear light: medians 0.05 and
    // 0.2 give +2.
    const double refMedian = std::pow(mReference[size_t(kQuantiles / 2)], 1.0 / kPerceptual);
    if (photoMedian > 1e-6 && refMedian > 1e-6)
        mValues.exposure = float(std::clamp(std::log2(refMedian / photoMedian), -5.0, 5.0));
    mReady = true;
    return true;
}

double ImageMatch::rms(const ToneValues& values) const {
    double sum = 0;
    for (size_t i = 0; i < mPhoto.size(); ++i) {
        const double d = perceptual(mOperator(values, mPhoto[i])) - mReference[i];
        sum += d * d;
    }
    return std::sqrt(sum / double(std::max<size_t>(1, mPhoto.size())));
}

double ImageMatch::cost(const ToneValues& v) const {
    const double e = rms(v);
    // Among values that match alike, the plainest: exposure first, then
    // the fewest bends of the curve.
    const double bends = double(v.highlights) * v.highlights + double(v.midtones) * v.midtones +
                         double(v.shadows) * v.shadows + double(v.contrast) * v.contrast +
                         double(v.whites) * v.whites + double(v.blacks) * v.blacks;
    // Exposure is left out of the penalty and so costs nothing. A single other value at 0.5 adds
    // 5e-6, as much as an RMS error of about 0.0022.
    return e * e + 2e-5 * bends;
}

bool ImageMatch::solve(VXRAWPARAMETERS* out, bool) {
    if (!mReady || !out) return false;
    constexpr int32_t kFields = 7;
    constexpr int32_t kMaxGenerations = 400;
    std::array<double, kFields> step{0.5, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25};
    ToneValues best = mValues;
    double bestCost = cost(best);
    mGenerations = 0;
    // Coordinate descent with shrinking steps: a generation tries each
    // value a step up and down; a generation that finds nothing better
    // halves the steps.
    while (mGenerations < kMaxGenerations) {
        // Cancelling leaves mValues and the caller's record untouched, as progress lives in locals
        // until the end.
        if (mCancel && mCancel->load(std::memory_order_relaxed)) return false;
        ++mGenerations;
        bool improved = false;
        for (int32_t f = 0; f < kFields; ++f) {
            const double lo = f == 0 ? -5.0 : -1.0, hi = f == 0 ? 5.0 : 1.0;
            for (const double sign : {1.0, -1.0}) {
                ToneValues trial = best;
                // At a limit the clamped trial equals the current best, and the strict comparison
                // below rejects it.
                field(trial, f) = float(std::clamp(double(field(trial, f)) + sign * step[size_t(f)], lo, hi));
                const double c = cost(trial);
                if (c < bestCost) {
                    bestCost = c;
                    best = trial;
                    improved = true;
                    break;
                }
            }
        }
        if (!improved) {
            double largest = 0;
            for (double& s : step) {
                s *= 0.5;
                largest = std::max(largest, s);
            }
            // Steps never grow back, so nine generations without improvement end the search: 0.5
            // halved nine times is just under 0.001.
            if (largest < 1e-3) break;
        }
    }
    mValues = best;
    out->exposureCompensation = best.exposure;
    out->highlights = best.highlights;
    out->midtones = best.midtones;
    out->shadows = best.shadows;
    out->contrast = best.contrast;
    out->whites = best.whites;
    out->blacks = best.blacks;
    return true;
}

double ImageMatch::compare(bool) const {
    if (!mLoaded) return 0;
    // Twice the perceptual RMS off 1: an error of a twentieth of the tonal
    // range everywhere scores 0.9.
    return std::clamp(1.0 - 2.0 * rms(mValues), 0.0, 1.0);
}
