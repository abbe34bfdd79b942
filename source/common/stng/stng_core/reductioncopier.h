#pragma once
// The reduction scaler (scaler type 6 "ReductionScaler"), the application's
// default quality. It enlarges by a power of two like the fractal scalers,
// but splits every doubling into g smaller steps of 2^(1/g): each step zooms
// two times with the fractal zoom copier into a temporary image and at once
// shrinks the result with the fixed-point fast bicubic copier into the
// destination, which holds the intermediate image between steps. The last
// step of a doubling shrinks to exactly twice the size the doubling started
// from. g is the `reductionStepsPerOctave` option, held to 1..4.
//
//   g   step factor f = 2^(−(g−1)/g)   growth per step
//   1   1.0                            2
//   2   0.70710677                     2^(1/2)
//   3   0.62996054                     2^(1/3)
//   4   0.59460354                     2^(1/4)
//
// 32-bit samples: the fixed-point fast bicubic copier has no 4-byte member,
// so the shrinking step is the floating-point fast bicubic copier, which has
// the same kernel and window.

#include <cstddef>
#include <cstdint>

#include "stng_core/imagecopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/zoomtemplate.h"

namespace stng {

// The steps per doubling the option asks for, held to 1..4 (read as 16 bits).
int32_t ReductionStepsPerDoubling(int32_t option);
// The step factor for g steps per doubling (the table above).
float ReductionStepFactor(int32_t steps);
// The size a step shrinks a zoomed side of `size` samples to:
// trunc((size + 0.5) · f) (ScaleRect's rule for f < 1).
int32_t ReductionShrinkSize(int32_t size, float factor);

template <typename T> class ReductionCopierTemplate : public Scale2xImageCopier {
public:
    ReductionCopierTemplate();
    ~ReductionCopierTemplate() override;

    // Makes the two sub-copiers and prepares them, and the temporary store,
    // for a destination of this size. 0, or the failing code (everything
    // released).
    int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect) override;
    // Deletes the sub-copiers and frees the temporary store.
    void Release() override;
    bool NeedsPrepare() const override { return true; }
    // Hands the options on to the zoom step, which reads them.
    void SetOptions(const ScaleGlobalOptions* options) override;

    int32_t CopyDoublings(const ImageView& source, const ImageView& destination, int32_t n) override;

    // Inspection (tests and benchmarks).
    ImageCopier* ZoomCopier() const { return mZoom; }
    ImageCopier* ShrinkCopier() const { return mShrink; }
    const TemporaryImageStore& TemporaryStore() const { return mTemporary; }
    int32_t StepsPerDoubling() const;

private:
    int32_t MakeSubCopiers();
    // Makes room in the temporary store for rows × columns samples.
    int32_t ReserveTemporary(int64_t rows, int64_t columns);

    ImageCopier* mZoom = nullptr;
    ImageCopier* mShrink = nullptr;
    // The last shrink of each doubling has a shape of its own; a copier of
    // its own keeps both copiers' weight tables from one component and cell
    // to the next.
    ImageCopier* mFinalShrink = nullptr;
    TemporaryImageStore mTemporary;
    const ScaleGlobalOptions* mOptions = nullptr;
};

extern template class ReductionCopierTemplate<uint8_t>;
extern template class ReductionCopierTemplate<uint16_t>;
extern template class ReductionCopierTemplate<int32_t>;

} // namespace stng
