// The reduction scaler: every doubling in sub-steps of a fractal zoom and a
// fast bicubic shrink.

#include "stng_core/reductioncopier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scale_manager.h"
#include "stng_core/scalecopier.h"

namespace stng {

namespace {

// Just under √2 and its reciprocal: they bracket the growth per step of the
// default two steps per doubling, so a prepared copier runs the cells of a
// job without growing its memory.
constexpr float kPrepareGrowth = 1.4117647f; // 24 / 17
constexpr float kPrepareShrink = 0.7083333f; // 17 / 24

void DeleteCopier(ImageCopier*& copier) {
    if (!copier) return;
    if (copier->NeedsPrepare()) copier->Release();
    ReleaseCopier(copier);
    copier = nullptr;
}

// The top-left rows × columns of a one-component view: the view itself when
// it has that size, else its sub-view at (0, 0).
ImageView Part(const ImageView& view, int32_t rows, int32_t columns) {
    if (view.IsEmpty() || (view.Height() == rows && view.Width() == columns)) return view;
    return view.OffsetView(Rect{0, 0, rows, columns}, 1);
}

} // namespace

int32_t ReductionStepsPerDoubling(int32_t option) {
    // Outside 1..4 there is no step factor: the nearest count is used.
    return std::clamp<int32_t>(int16_t(option), 1, 4);
}

int32_t ReductionShrinkSize(int32_t size, float factor) {
    return ScaleRect(Rect{0, 0, size, 0}, factor).bottom;
}

float ReductionStepFactor(int32_t steps) {
    switch (ReductionStepsPerDoubling(steps)) {
    case 1:
        return 1.0f;
    case 2:
        return 0.70710677f;
    case 3:
        return 0.62996054f;
    default:
        return 0.59460354f;
    }
}

template <typename T> ReductionCopierTemplate<T>::ReductionCopierTemplate() : mTemporary(8) {}

template <typename T> ReductionCopierTemplate<T>::~ReductionCopierTemplate() {
    Release();
}

template <typename T> int32_t ReductionCopierTemplate<T>::StepsPerDoubling() const {
    return ReductionStepsPerDoubling(CopierOptions(mOptions).reductionStepsPerOctave);
}

template <typename T> void ReductionCopierTemplate<T>::SetOptions(const ScaleGlobalOptions* options) {
    mOptions = options;
    if (mZoom) mZoom->SetOptions(options);
}

template <typename T> int32_t ReductionCopierTemplate<T>::MakeSubCopiers() {
    constexpr uint16_t bytes = uint16_t(sizeof(T));
    if (!mZoom) {
        mZoom = CreateScaleCopier(kFractalScaler, bytes);
        if (!mZoom) return kStatusNoMemory;
        mZoom->SetOptions(mOptions);
    }
    // No fixed-point member for 4-byte samples: the floating-point fast
    // bicubic copier shrinks them with the same kernel.
    for (ImageCopier** shrink : {&mShrink, &mFinalShrink})
        if (!*shrink) {
            *shrink = CreateScaleCopier(bytes == 4 ? kFastBicubicScaler : kIntegerFastBicubicScaler, bytes);
            if (!*shrink) return kStatusNoMemory;
        }
    return kStatusOK;
}

template <typename T> int32_t ReductionCopierTemplate<T>::ReserveTemporary(int64_t rows, int64_t columns) {
    rows = std::max<int64_t>(rows, 0);
    columns = std::max<int64_t>(columns, 0);
    if (rows > std::numeric_limits<int32_t>::max() || columns > std::numeric_limits<int32_t>::max())
        return kStatusNoMemory;
    return mTemporary.Reserve(Rect{0, 0, int32_t(rows), int32_t(columns)});
}

template <typename T> int32_t ReductionCopierTemplate<T>::Prepare(const Rect&, const Rect& destinationRect) {
    int32_t status = MakeSubCopiers();
    if (status != kStatusOK) {
        Release();
        return status;
    }
    const int32_t dh = destinationRect.Height(), dw = destinationRect.Width();
    const Rect R{0, 0, int32_t(std::ceil(double(float(dh) * kPrepareGrowth))),
                 int32_t(std::ceil(double(float(dw) * kPrepareGrowth)))};
    for (ImageCopier* shrink : {mShrink, mFinalShrink})
        if (shrink->NeedsPrepare() && (status = shrink->Prepare(R, Rect{0, 0, dh, dw})) != kStatusOK) {
            Release();
            return status;
        }
    const Rect R2{0, 0, R.Height() / 2, R.Width() / 2};
    if (mZoom->NeedsPrepare() && (status = mZoom->Prepare(R2, R)) != kStatusOK) {
        Release();
        return status;
    }
    mTemporary.SetComponentSize(int16_t(sizeof(T) * 8));
    const Rect S = ScaleRect(Rect{0, 0, dh, dw}, kPrepareShrink);
    if ((status = ReserveTemporary(2 * int64_t(S.Height()), 2 * int64_t(S.Width()))) != kStatusOK) {
        Release();
        return status;
    }
    return kStatusOK;
}

template <typename T> void ReductionCopierTemplate<T>::Release() {
    DeleteCopier(mZoom);
    DeleteCopier(mShrink);
    DeleteCopier(mFinalShrink);
    mTemporary.Deallocate();
}

template <typename T>
int32_t ReductionCopierTemplate<T>::CopyDoublings(const ImageView& source, const ImageView& destination,
                                                  int32_t n) {
    if (n <= 0) return destination.CopyFrom(source);
    if (!mZoom || !mShrink || !mFinalShrink) {
        Release();
        if (int32_t status = Prepare(source.GetRect(), destination.GetRect())) return status;
    }
    const int32_t g = StepsPerDoubling();
    const float f = ReductionStepFactor(g);
    // The zoom results take the samples' own size (a 12-bit working image
    // stays within 12 bits through the steps).
    if (const ImageStore* store = source.Storage()) mTemporary.SetComponentSize(store->ComponentSize());

    for (uint16_t i = 0; i < source.SamplesPerPixel(); ++i) {
        mZoom->SetComponentIndex(int16_t(i));
        mShrink->SetComponentIndex(int16_t(i));
        mFinalShrink->SetComponentIndex(int16_t(i));
        const ImageView Ai(source, 1, &i);
        const ImageView Bi(destination, 1, &i);
        for (int32_t d = 0; d < n; ++d) {
            const int32_t Q0 = Ai.Height() << d, I0 = Ai.Width() << d;
            ImageView cur = Part(d == 0 ? Ai : Bi, Q0, I0);
            int32_t Q = Q0, I = I0;
            for (int32_t step = 0; step + 1 < g; ++step) {
                Q *= 2;
                I *= 2;
                if (int32_t status = ReserveTemporary(Q, I)) return status;
                const ImageView Z(Rect{0, 0, Q, I}, &mTemporary);
                if (int32_t status = mZoom->Copy(cur, Z)) return status;
                Q = ReductionShrinkSize(Q, f);
                I = ReductionShrinkSize(I, f);
                cur = Part(Bi, Q, I);
                if (int32_t status = mShrink->Copy(Z, cur)) return status;
            }
            // The last step ends exactly at twice the doubling's start.
            if (int32_t status = ReserveTemporary(2 * int64_t(Q), 2 * int64_t(I))) return status;
            const ImageView Z(Rect{0, 0, 2 * Q, 2 * I}, &mTemporary);
            if (int32_t status = mZoom->Copy(cur, Z)) return status;
            if (int32_t status = mFinalShrink->Copy(Z, Part(Bi, 2 * Q0, 2 * I0))) return status;
        }
    }
    return kStatusOK;
}

template class ReductionCopierTemplate<uint8_t>;
template class ReductionCopierTemplate<uint16_t>;
template class ReductionCopierTemplate<int32_t>;

} // namespace stng
