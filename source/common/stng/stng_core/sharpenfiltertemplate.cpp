// The sharpening filter: unsharp mask, high-pass overlay and progressive
// sharpening, with the convolution they share.

#include "stng_core/sharpenfiltertemplate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "scale_manager.h"

namespace stng {

namespace {

// Status of a working store or view of the progressive method that could not
// be made.
constexpr int32_t kSharpenNoWorkingImage = 1002;

// The view restricted to its first `count` samples.
ImageView FirstSamples(const ImageView& view, uint16_t count) {
    if (view.SamplesPerPixel() == count) return view;
    return view.OffsetView(Rect{0, 0, view.Height(), view.Width()}, count);
}

// Component size of the member's working stores.
template <typename T> constexpr int16_t WorkingBits() {
    return int16_t(sizeof(T) * 8);
}

} // namespace

// ===========================================================================
// Kernels
// ===========================================================================

ConvolutionKernel* ConvolutionKernel::Create(int32_t n) {
    if (n < 1 || n > kMaxSize) return nullptr;
    auto* kernel = new (std::nothrow) ConvolutionKernel;
    if (!kernel) return nullptr;
    kernel->mSize = n;
    if (kernel->Allocate() != kStatusOK) {
        delete kernel;
        return nullptr;
    }
    return kernel;
}

int32_t ConvolutionKernel::Allocate() {
    mWeights.reset();
    if (mSize < 1 || mSize > kMaxSize) return kStatusNoMemory;
    const size_t count = size_t(mSize) * size_t(mSize);
    mWeights.reset(new (std::nothrow) double[count]);
    if (!mWeights) return kStatusNoMemory;
    std::fill_n(mWeights.get(), count, 0.0);
    return kStatusOK;
}

int32_t ConvolutionKernel::SetTable7x7(const double* values, double divisor) {
    mSize = 7;
    if (int32_t status = Allocate()) return status;
    std::copy_n(values, 49, mWeights.get());
    SetDivisor(divisor);
    return kStatusOK;
}

int32_t ConvolutionKernel::SetSeparable(const double* factors, double scale) {
    mFactors.reset(new (std::nothrow) double[size_t(mSize)]);
    if (!mFactors) return kStatusNoMemory;
    std::copy(factors, factors + mSize, mFactors.get());
    mFactorScale = scale;
    return kStatusOK;
}

void ConvolutionKernel::Clear() {
    mWeights.reset();
    mSize = 0;
    mDivisor = 1.0;
    mInverse = 1.0;
    mFactors.reset();
    mFactorScale = 0.0;
    mHasBoxForm = false;
}

ConvolutionKernel* GaussianKernel(double radius) {
    const float rf = float(radius);
    // σ = r: a radius of 0 or less has no Gaussian (the weights would divide
    // by zero), and the caller copies instead.
    if (!(rf > 0.0f)) return nullptr;
    const float side = rf + rf + 1.0f;
    if (!(side <= float(ConvolutionKernel::kMaxSize))) return nullptr;
    const int32_t n = int32_t(side);
    ConvolutionKernel* kernel = ConvolutionKernel::Create(n);
    if (!kernel) return nullptr;
    const int32_t c = n >> 1;
    const double sigma = double(rf);
    const double a = 1.0 / (sigma * 6.2831852);
    const double b = 1.0 / ((sigma + sigma) * sigma);
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const double di = double(i - c), dj = double(j - c);
            const double w = std::exp(-(di * di + dj * dj) * b) * a;
            kernel->SetWeight(j, i, w);
            sum += w;
        }
    }
    kernel->SetDivisor(sum);
    // exp(−(di² + dj²) b) = exp(−di² b) × exp(−dj² b): the blur runs as a
    // pass along the rows and one across them.
    std::vector<double> factors;
    try {
        factors.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        delete kernel;
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        const double di = double(i - c);
        factors[size_t(i)] = std::exp(-(di * di) * b);
    }
    if (kernel->SetSeparable(factors.data(), a) != kStatusOK) {
        delete kernel;
        return nullptr;
    }
    return kernel;
}

ConvolutionKernel* HighPassKernel() {
    auto* kernel = new (std::nothrow) ConvolutionKernel;
    if (!kernel) return nullptr;
    double values[49];
    std::fill_n(values, 49, -1.0);
    values[3 * 7 + 3] = 48.0;
    if (kernel->SetTable7x7(values, 48.0) != kStatusOK) {
        delete kernel;
        return nullptr;
    }
    kernel->SetBoxForm(-1.0, 49.0);
    return kernel;
}

int32_t ReflectIndex(int32_t i, int32_t n) {
    if (n <= 1) return 0;
    // Each pass either flips a negative index or folds one past the end back
    // by at least one, so the loop ends; a kernel wider than the line simply
    // folds more than once.
    while (i < 0 || i >= n)
        i = i < 0 ? -i : 2 * n - 1 - i;
    return i;
}

// ===========================================================================
// Convolution
// ===========================================================================

template <typename T> int32_t Convolver<T>::ConvolveComponent(uint16_t k) const {
    const int32_t H = source.Height();
    const int32_t W = std::min(source.Width(), destination.Width());
    const int32_t rows = std::min(H, destination.Height());
    if (rows <= 0 || W <= 0 || !kernel || kernel->Size() < 1) return kStatusOK;
    const int32_t n = kernel->Size();
    const int32_t c = n / 2;
    const double maxValue = double(source.MaxSampleValue());
    const double inverse = kernel->Inverse();
    const double* weights = kernel->Weights();
    const int32_t srcW = source.Width();

    // The source sample with its mirrored border, as doubles: the kernel
    // loops then read consecutive memory and never test an edge.
    const int32_t padW = srcW + n - 1;
    const int32_t padH = H + n - 1;
    std::vector<double> pad;
    std::vector<int32_t> columns;
    try {
        pad.resize(size_t(padW) * size_t(padH));
        columns.resize(size_t(padW));
    } catch (const std::bad_alloc&) {
        return kStatusNoMemory;
    }
    const ptrdiff_t step = source.BytesPerPixel();
    for (int32_t x = 0; x < padW; ++x)
        columns[size_t(x)] = ReflectIndex(x - c, srcW);
    for (int32_t y = 0; y < padH; ++y) {
        const uint8_t* row = source.RowAddress(k, ReflectIndex(y - c, H));
        if (!row) return kStatusOK;
        double* out = pad.data() + size_t(y) * size_t(padW);
        for (int32_t x = 0; x < padW; ++x)
            out[x] = double(LoadSample<T>(row + ptrdiff_t(columns[size_t(x)]) * step));
    }

    const ptrdiff_t dstep = destination.BytesPerPixel();
    auto store = [&](uint8_t* out, int32_t x, double acc) {
        double v = acc * inverse + double(bias);
        v = v > 0.0 ? v : 0.0; // a NaN becomes 0
        v = v < maxValue ? v : maxValue;
        StoreSample<T>(out + ptrdiff_t(x) * dstep, T(std::trunc(v + 0.5)));
    };
    if (kernel->Factors() || kernel->HasBoxForm()) {
        // Two passes: every padded row along its n taps into `along`
        // (destination width), then n of those rows across into `sums`.
        // Loops run over whole rows so they vectorise.
        const double* f = kernel->Factors();
        std::vector<double> along, sums;
        try {
            along.resize(size_t(padH) * size_t(W));
            sums.resize(size_t(W));
        } catch (const std::bad_alloc&) {
            return kStatusNoMemory;
        }
        for (int32_t y = 0; y < padH; ++y) {
            const double* line = pad.data() + size_t(y) * size_t(padW);
            double* to = along.data() + size_t(y) * size_t(W);
            for (int32_t x = 0; x < W; ++x)
                to[x] = 0.0;
            for (int32_t b = 0; b < n; ++b) {
                const double fb = f ? f[b] : 1.0;
                for (int32_t x = 0; x < W; ++x)
                    to[x] += fb * line[x + b];
            }
        }
        const double scale = f ? kernel->FactorScale() : kernel->Box();
        for (int32_t y = 0; y < rows; ++y) {
            uint8_t* out = destination.RowAddress(k, y);
            if (!out) return kStatusOK;
            for (int32_t x = 0; x < W; ++x)
                sums[size_t(x)] = 0.0;
            for (int32_t a = 0; a < n; ++a) {
                const double fa = f ? f[a] : 1.0;
                const double* from = along.data() + size_t(y + a) * size_t(W);
                for (int32_t x = 0; x < W; ++x)
                    sums[size_t(x)] += fa * from[x];
            }
            if (f) {
                for (int32_t x = 0; x < W; ++x)
                    store(out, x, sums[size_t(x)] * scale);
            } else {
                // Integer samples: box × sum + extra × centre is exact, as
                // the direct sum is, so the results are the same.
                const double* centre = pad.data() + size_t(y + c) * size_t(padW) + size_t(c);
                for (int32_t x = 0; x < W; ++x)
                    store(out, x, scale * sums[size_t(x)] + kernel->CentreExtra() * centre[x]);
            }
        }
        return kStatusOK;
    }
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* out = destination.RowAddress(k, y);
        if (!out) return kStatusOK;
        for (int32_t x = 0; x < W; ++x) {
            double acc = 0.0;
            for (int32_t a = 0; a < n; ++a) {
                const double* line = pad.data() + size_t(y + a) * size_t(padW) + size_t(x);
                const double* w = weights + size_t(a) * size_t(n);
                for (int32_t b = 0; b < n; ++b)
                    acc += w[b] * line[b];
            }
            double v = acc * inverse + double(bias);
            v = v > 0.0 ? v : 0.0; // a NaN becomes 0
            v = v < maxValue ? v : maxValue;
            StoreSample<T>(out + ptrdiff_t(x) * dstep, T(std::trunc(v + 0.5)));
        }
    }
    return kStatusOK;
}

// ===========================================================================
// The filter
// ===========================================================================

template <typename T> void SharpenFilterTemplate<T>::SharpenLimits(int32_t& lower, int32_t& upper) const {
    const ScaleGlobalOptions& o = Options();
    const bool wide = sizeof(T) == 2;
    const double low = (wide ? 16384.0 : 64.0) * o.sharpenThreshold + 0.5;
    const double high = wide ? 65535.0 - 32767.0 * o.sharpenLevel : 255.0 - 127.0 * o.sharpenLevel;
    // The 32-bit member compares against the 8-bit limits as they stand; the
    // 8-bit and 16-bit members hold them in their range, so a threshold or
    // level set beyond it means "none" or "all" instead of wrapping round.
    const double lo = sizeof(T) == 4 ? double(std::numeric_limits<int32_t>::min()) : 0.0;
    const double hi = sizeof(T) == 4 ? double(std::numeric_limits<int32_t>::max()) : (wide ? 65535.0 : 255.0);
    lower = TruncateInto<int32_t>(low, lo, hi);
    upper = TruncateInto<int32_t>(high, lo, hi);
}

template <typename T>
int32_t SharpenFilterTemplate<T>::PlainCopy(const ImageView& source, const ImageView& destination) const {
    ImageView s = source, d = destination;
    CutToCommonArea(s, d);
    return d.CopyFrom(s);
}

template <typename T>
int32_t SharpenFilterTemplate<T>::ApplyFilter(const ImageView& source, const ImageView& destination) {
    const ScaleGlobalOptions& o = Options();
    int32_t status = kStatusOK;
    switch (o.sharpenMethod) {
    case 0:
        status = o.sharpenRadius > 0
                     ? UnsharpMask(double(o.sharpenRadius), o.sharpenAmount, source, destination)
                     : PlainCopy(source, destination);
        break;
    case 1:
        status = HighPassSharpen(source, destination);
        break;
    case 2:
        status = ProgressiveSharpen(source, destination);
        break;
    default:
        // No method: the image passes unchanged (the job hands this output
        // on as the sharpened image, so it is written all the same).
        status = PlainCopy(source, destination);
        break;
    }
    return status;
}

template <typename T>
int32_t SharpenFilterTemplate<T>::UnsharpMask(double radius, double amount, const ImageView& source,
                                              const ImageView& destination) const {
    ImageView s = source, d = destination;
    CutToCommonArea(s, d);
    std::unique_ptr<ConvolutionKernel> kernel(GaussianKernel(radius));
    if (!kernel) {
        // No kernel (memory, or a radius whose kernel is refused): reported
        // as an object that could not be made.
        return kStatusNoMemory;
    }
    const uint16_t samples = s.SamplesPerPixel();
    const uint16_t filtered = FilteredSampleCount(samples);
    Convolver<T> convolver{kernel.get(), s, d, 0};
    for (uint16_t k = 0; k < filtered && k < samples; ++k)
        if (int32_t status = convolver.ConvolveComponent(k)) return status;

    int32_t lower = 0, upper = 0;
    SharpenLimits(lower, upper);
    const double maxValue = double(d.MaxSampleValue());
    const int32_t rows = s.Height(), columns = s.Width();
    const ptrdiff_t sstep = s.BytesPerPixel(), dstep = d.BytesPerPixel();
    for (uint16_t k = 0; k < samples; ++k) {
        const bool isFiltered = k < filtered;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* in = s.RowAddress(k, y);
            uint8_t* out = d.RowAddress(k, y);
            if (!in || !out) break;
            for (int32_t x = 0; x < columns; ++x) {
                const T sample = LoadSample<T>(in + ptrdiff_t(x) * sstep);
                const int64_t sv = int64_t(sample);
                T result = sample;
                if (isFiltered && sv >= lower && sv <= upper) {
                    const int64_t blurred = int64_t(LoadSample<T>(out + ptrdiff_t(x) * dstep));
                    const double difference = double(float(sv - blurred));
                    result = TruncateInto<T>(difference * amount + double(sv) + 0.5, 0.0, maxValue);
                }
                StoreSample<T>(out + ptrdiff_t(x) * dstep, result);
            }
        }
    }
    return kStatusOK;
}

template <typename T>
int32_t SharpenFilterTemplate<T>::HighPassSharpen(const ImageView& source,
                                                  const ImageView& destination) const {
    ImageView s = source, d = destination;
    CutToCommonArea(s, d);
    const int64_t M = d.MaxSampleValue();
    if (M <= 0) return d.CopyFrom(s);
    const int64_t mid = (M + 1) / 2;
    std::unique_ptr<ConvolutionKernel> kernel(HighPassKernel());
    if (!kernel) {
        // No kernel (memory, or a radius whose kernel is refused): reported
        // as an object that could not be made.
        return kStatusNoMemory;
    }
    const uint16_t samples = s.SamplesPerPixel();
    const uint16_t filtered = FilteredSampleCount(samples);
    Convolver<T> convolver{kernel.get(), s, d, int32_t(mid)};
    for (uint16_t k = 0; k < filtered && k < samples; ++k)
        if (int32_t status = convolver.ConvolveComponent(k)) return status;

    int32_t lower = 0, upper = 0;
    SharpenLimits(lower, upper);
    const float a = float(Options().sharpenAmount);
    const uint64_t um = uint64_t(M);
    const int32_t rows = s.Height(), columns = s.Width();
    const ptrdiff_t sstep = s.BytesPerPixel(), dstep = d.BytesPerPixel();
    for (uint16_t k = 0; k < samples; ++k) {
        const bool isFiltered = k < filtered;
        for (int32_t y = 0; y < rows; ++y) {
            const uint8_t* in = s.RowAddress(k, y);
            uint8_t* out = d.RowAddress(k, y);
            if (!in || !out) break;
            for (int32_t x = 0; x < columns; ++x) {
                const T sample = LoadSample<T>(in + ptrdiff_t(x) * sstep);
                const int64_t sv = int64_t(sample);
                T result = sample;
                if (isFiltered && sv >= lower && sv <= upper && sv >= 0) {
                    // Overlay in unsigned arithmetic; the products are taken
                    // in 64 bits, since 65535 · 65535 · 2 does not fit 32.
                    const uint64_t h = uint64_t(
                        std::clamp<int64_t>(int64_t(LoadSample<T>(out + ptrdiff_t(x) * dstep)), 0, M));
                    const uint64_t us = uint64_t(std::min<int64_t>(sv, M));
                    const uint64_t o = sv < mid ? h * us * 2 / um : um - (um - h) * (um - us) * 2 / um;
                    const float v = (1.0f - a) * float(us) + float(o) * a;
                    // Only the upper limit is given; an amount above 1 can
                    // push v below 0, which is held at 0 rather than wrapped.
                    result = TruncateInto<T>(double(v), 0.0, double(M));
                }
                StoreSample<T>(out + ptrdiff_t(x) * dstep, result);
            }
        }
    }
    return kStatusOK;
}

template <typename T>
int32_t SharpenFilterTemplate<T>::ProgressiveSharpen(const ImageView& source,
                                                     const ImageView& destination) const {
    ImageView s = source, d = destination;
    CutToCommonArea(s, d);
    const int32_t width = d.Width(), height = d.Height();
    const uint16_t samples = s.SamplesPerPixel();
    if (width <= 0 || height <= 0 || samples == 0) return kStatusOK;
    // Only the filtered samples are worth four blurs: the working images hold
    // those (all four, or sample 0 alone) and the rest is copied at the end.
    const uint16_t filtered = std::min(FilteredSampleCount(samples), samples);
    const ImageView sf = FirstSamples(s, filtered);

    std::unique_ptr<PlanarImageStore> stores[4];
    ImageView views[4];
    for (int i = 0; i < 4; ++i) {
        stores[i].reset(new (std::nothrow)
                            PlanarImageStore(filtered, WorkingBits<T>(), size_t(width) * size_t(height)));
        if (!stores[i]) {
            return kSharpenNoWorkingImage;
        }
        if (int32_t status = stores[i]->Allocate()) {
            return status;
        }
        views[i] = ImageView(Rect{0, 0, height, width}, stores[i].get());
    }
    const double radii[4] = {0.5, 1.0, 2.0, 4.0};
    for (int i = 0; i < 4; ++i) {
        if (int32_t status = UnsharpMask(radii[i], 5.0, sf, views[i])) {
            return status;
        }
    }

    int32_t lower = 0, upper = 0;
    SharpenLimits(lower, upper);
    const float a = float(Options().sharpenAmount);
    const float maxValue = float(d.MaxSampleValue());
    const ptrdiff_t sstep = s.BytesPerPixel(), dstep = d.BytesPerPixel();
    for (uint16_t k = 0; k < samples; ++k) {
        const bool isFiltered = k < filtered;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = s.RowAddress(k, y);
            uint8_t* out = d.RowAddress(k, y);
            if (!in || !out) break;
            const uint8_t* u[4] = {};
            if (isFiltered)
                for (int i = 0; i < 4; ++i)
                    u[i] = views[i].RowAddress(k, y);
            for (int32_t x = 0; x < width; ++x) {
                const T sample = LoadSample<T>(in + ptrdiff_t(x) * sstep);
                const int64_t sv = int64_t(sample);
                T result = sample;
                if (isFiltered && sv >= lower && sv <= upper) {
                    const ptrdiff_t at = ptrdiff_t(x) * ptrdiff_t(sizeof(T));
                    const float fs = float(sv);
                    const float u1 = float(LoadSample<T>(u[0] + at)), u2 = float(LoadSample<T>(u[1] + at));
                    const float u3 = float(LoadSample<T>(u[2] + at)), u4 = float(LoadSample<T>(u[3] + at));
                    float t = u1 * 0.9f + fs * (1.0f - 0.9f);
                    t = t * (1.0f - 0.6f) + u2 * 0.6f;
                    t = t * 0.7f + u3 * 0.3f;
                    t = t * 0.85f + u4 * 0.15f;
                    const float v = t * a + (1.0f - a) * fs;
                    const float held = v < 0.0f ? 0.0f : std::min(v, maxValue);
                    result = TruncateInto<T>(double(held) + 0.5, 0.0, double(maxValue));
                }
                StoreSample<T>(out + ptrdiff_t(x) * dstep, result);
            }
        }
    }
    return kStatusOK;
}

template struct Convolver<uint8_t>;
template struct Convolver<uint16_t>;
template struct Convolver<int32_t>;
template class SharpenFilterTemplate<uint8_t>;
template class SharpenFilterTemplate<uint16_t>;
template class SharpenFilterTemplate<int32_t>;

} // namespace stng
