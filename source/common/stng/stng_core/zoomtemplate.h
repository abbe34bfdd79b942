#pragma once
// The power-of-two scalers: the two-times copier frame and its two leaves.
//
// Scale2xImageCopier: its Copy accepts a destination that is the source
// enlarged 2^n times, with the same n in both directions (or one no larger
// than the source in either direction, n = 0), and hands source, destination
// and n to CopyDoublings. Any other pair of sizes gives 53 with nothing
// written. The job makes every other factor from it by a bicubic step after.
// The reduction scaler derives from this frame directly.
//
// Zoom2XCopierTemplate<T>: CopyDoublings as n successive doublings of one
// component at a time, alternating between the destination and a working
// store of a quarter of the destination, so the last doubling lands in the
// destination. With n = 0 it copies the source (cut to the destination's
// size) into the destination, so the destination never keeps what it held.
// Each doubling is the abstract Zoom2X.
//
// FractalZoomTemplate<T>: Zoom2X is the fractal zoom core ZOOM<T> (zoom.h);
// scaler types 4 (penalty off) and 5 (penalty on), and the zoom step of the
// reduction scaler. FazooTemplate<T>: Zoom2X is the fast edge-directed
// FAZOO<T> (fazoo.h); scaler type 7, 8- and 16-bit samples only.
//
// Options: SetOptions hands the core the job's snapshot of the options (the
// job's record outlives the copier). A copier that owns a fractal zoom
// copier (the reduction scaler) passes its own SetOptions on to it, and its
// component index through SetComponentIndex: the core chooses the luma or
// chroma gradient shift by it.
//
// T: uint8_t, uint16_t, int32_t for components of 1, 2 and 4 bytes.

#include <cstddef>
#include <cstdint>

#include "stng_core/fazoo.h"
#include "stng_core/imagecopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/zoom.h"

namespace stng {

// Statuses of the frame (besides kStatusNoMemory, 1).
enum : int32_t {
    kScale2xStatusNotPowerOfTwo =
        kStatusNotPowerOfTwo, // the destination is not the source enlarged 2^n times (-18051)
};

// The rounding rule the reduction scaler scales sizes with, per coordinate v:
// f >= 1: trunc(double(float(v) * f) + 0.5); f < 1 (or NaN):
// trunc((double(float(v)) + 0.5) * double(f)).
Rect ScaleRect(const Rect& rect, float factor);

class Scale2xImageCopier : public ImageCopier {
public:
    Scale2xImageCopier() = default;
    // Does nothing: Copy goes straight to CopyDoublings.
    int32_t DoCopy(const ImageView& source, const ImageView& destination) override;
    int32_t Copy(const ImageView& source, const ImageView& destination) override;
    bool IsDeletable() const override { return true; }
    // destination is exactly source enlarged 2^n times (n >= 0); both views
    // expose the same number of samples.
    virtual int32_t CopyDoublings(const ImageView& source, const ImageView& destination, int32_t n) = 0;

    // The n the frame finds for these sizes, or -1 when it refuses them (53).
    static int32_t FindDoublings(int32_t sourceRows, int32_t sourceColumns, int32_t destinationRows,
                                 int32_t destinationColumns);
};

template <typename T> class Zoom2XCopierTemplate : public Scale2xImageCopier {
public:
    Zoom2XCopierTemplate();
    ~Zoom2XCopierTemplate() override;
    // Reserves the working store when the job needs two doublings or more.
    int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect) override;
    // Frees the working store (capacity 0).
    void Release() override;
    bool NeedsPrepare() const override { return true; }
    int32_t CopyDoublings(const ImageView& source, const ImageView& destination, int32_t n) override;
    // One doubling of one component: destination is twice the source in
    // both directions; every destination sample is written.
    virtual int32_t Zoom2X(const ImageView& source, const ImageView& destination) = 0;

    const TemporaryImageStore& WorkingStore() const { return mWorkStore; }

protected:
    TemporaryImageStore mWorkStore;
};

template <typename T> class FractalZoomTemplate : public Zoom2XCopierTemplate<T> {
public:
    // penalty 0: FractalScaler; 1: FractalScalerWithPenalty.
    explicit FractalZoomTemplate(int32_t penalty);
    ~FractalZoomTemplate() override;
    // Prepares the core for the largest doubling source, then the frame.
    int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect) override;
    // Releases the core and the working store.
    void Release() override;
    // Hands the core the copier's component index, then doubles.
    int32_t Zoom2X(const ImageView& source, const ImageView& destination) override;
    void SetOptions(const ScaleGlobalOptions* options) override { mZoom.SetOptions(options); }

    ZOOM<T>& Core() { return mZoom; }
    const ZOOM<T>& Core() const { return mZoom; }

private:
    ZOOM<T> mZoom;
};

template <typename T> class FazooTemplate : public Zoom2XCopierTemplate<T> {
public:
    FazooTemplate();
    ~FazooTemplate() override;
    // Reserves both maps for the largest doubling source, then the frame.
    int32_t Prepare(const Rect& sourceRect, const Rect& destinationRect) override;
    // Frees the maps and the working store.
    void Release() override;
    int32_t Zoom2X(const ImageView& source, const ImageView& destination) override;

    FAZOO<T>& Core() { return mFazoo; }
    const FAZOO<T>& Core() const { return mFazoo; }

private:
    FAZOO<T> mFazoo;
};

extern template class Zoom2XCopierTemplate<uint8_t>;
extern template class Zoom2XCopierTemplate<uint16_t>;
extern template class Zoom2XCopierTemplate<int32_t>;
extern template class FractalZoomTemplate<uint8_t>;
extern template class FractalZoomTemplate<uint16_t>;
extern template class FractalZoomTemplate<int32_t>;
extern template class FazooTemplate<uint8_t>;
extern template class FazooTemplate<uint16_t>;

} // namespace stng
