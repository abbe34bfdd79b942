#pragma once
// Image views: a small value that says where the pixels of a rectangle lie in
// an image store. Sub-rectangles (cells, tiles, margins) are made by deriving
// views, never by copying pixels. A view does not own its store.
//
// Byte offsets are formed in 64-bit (ptrdiff_t), so a component larger than
// 4 GiB is addressed correctly.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "stng_core/imagestore.h"
#include "stng_core/platformtypes.h"

namespace stng {

// How every pixel loop visits one sample of a view: rows from the image's top
// row to its bottom row whether or not the memory is stored bottom-up.
//   address of (row r, column c) = ComponentAddress(i) + startOffset
//                                   + r * rowStride + c * step
// rowAdjust is the amount to add after a row to reach the next one when the
// pointer was stepped across the row (rowStride - columns * step).
struct ViewWalk {
    ptrdiff_t startOffset = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    ptrdiff_t step = 0;
    ptrdiff_t rowStride = 0;
    ptrdiff_t rowAdjust = 0;

    // Byte offset of (row, column) from ComponentAddress.
    ptrdiff_t Offset(int32_t row, int32_t column) const {
        return startOffset + ptrdiff_t(row) * rowStride + ptrdiff_t(column) * step;
    }
};

class ImageView {
public:
    // Empty view: zero rectangle, no samples, no store.
    ImageView();
    // The whole image held contiguously in the store: rows of width × increment bytes.
    ImageView(const Rect& rect, ImageStore* store);
    ImageView(const Rect& rect, ImageStore* store, ptrdiff_t rowBytes, int32_t columnHeight,
              bool rowInversion);
    // The first sampleCount entries of components are the store components the
    // view's samples read (sampleCount at most 24).
    ImageView(const Rect& rect, ImageStore* store, ptrdiff_t rowBytes, int32_t columnHeight,
              uint16_t sampleCount, const uint16_t* components, bool rowInversion);
    // The given view exposing count samples: sample i reads the given view's
    // sample indexList[i].
    ImageView(const ImageView& view, uint16_t count, const uint16_t* indexList);

    // Lowest address of sample i inside the view (column left; memory row top,
    // or columnHeight - bottom when stored bottom-up); null when i is not a
    // sample of the view or the store has no memory for it.
    uint8_t* ComponentAddress(uint16_t i) const;
    // Address of sample i at image column x, image row y (null as above).
    uint8_t* PixelAddress(uint16_t i, int32_t x, int32_t y) const;
    // Address of sample i at the view's left column and its row r (0 = top row).
    uint8_t* RowAddress(uint16_t i, int32_t r) const;
    // The walk over the view's rectangle (same for every sample).
    ViewWalk Walk() const;
    // Byte distance from one image row to the next (negative when stored bottom-up).
    ptrdiff_t RowStride() const { return mRowInversion ? -mRowBytes : mRowBytes; }

    // A rectangle relative to the view's top-left corner, cut to the view
    // (a request reaching outside is logged and cut).
    ImageView SubView(const Rect& r) const;
    // A rectangle relative to the view's top-left corner, not cut, exposing
    // the first n samples.
    ImageView OffsetView(const Rect& r, uint16_t n) const;
    // The view itself when it has this size and sample count, else its top-left
    // part of that size exposing its first count samples.
    static ImageView CopyIfSameSize(const ImageView& view, int32_t width, int32_t height, uint16_t count);

    // Copies the source's pixels into this view (common width, height and
    // sample count). Returns the copier's status.
    int32_t CopyFrom(const ImageView& source) const;
    // Sets every sample of the view to 0.
    void Fill() const;

    int32_t MinSampleValue() const;
    int32_t MaxSampleValue() const;
    void DebugDump() const;

    const Rect& GetRect() const { return mRect; }
    int32_t Width() const { return mRect.Width(); }
    int32_t Height() const { return mRect.Height(); }
    bool IsEmpty() const { return mRect.IsEmpty(); }
    uint16_t SamplesPerPixel() const { return mSamplesPerPixel; }
    ptrdiff_t RowBytes() const { return mRowBytes; }
    int32_t ColumnHeight() const { return mColumnHeight; }
    ImageStore* Storage() const { return mStorage; }
    uint16_t BytesPerPixel() const { return mBytesPerPixel; }
    bool RowInversion() const { return mRowInversion != 0; }
    uint16_t Component(uint16_t i) const { return i < kMaxComponents ? mComponents[i] : 0; }
    // Bytes per sample of the store (0 without a store).
    uint16_t ComponentSizeInBytes() const { return mStorage ? mStorage->ComponentSizeInBytes() : 0; }

    // Fields are public: the view is a plain value every pixel loop reads.
    Rect mRect;
    uint16_t mSamplesPerPixel = 0;
    ptrdiff_t mRowBytes = 0;
    int32_t mColumnHeight = 0;
    ImageStore* mStorage = nullptr;
    uint16_t mBytesPerPixel = 0;
    int32_t mRowInversion = 0;
    uint16_t mComponents[kMaxComponents] = {};

private:
    void SetIdentityComponents();
};

// Samples are read and written through memcpy: client views may put 16- and
// 32-bit samples at odd addresses, and a fixed-size memcpy is a single move.
template <typename T> inline T LoadSample(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T> inline void StoreSample(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// A double truncated toward zero and held inside lo..hi before it becomes T
// (a conversion out of the integer's range would be undefined); a NaN gives
// lo.
template <typename T> inline T TruncateInto(double v, double lo, double hi) {
    if (!(v >= lo)) return T(lo); // a NaN included
    if (v > hi) return T(hi);
    return T(std::trunc(v));
}

// True when every sample the view exposes (0..count-1) has memory.
inline bool HasSamples(const ImageView& view, uint16_t count) {
    if (!view.Storage()) return false;
    for (uint16_t i = 0; i < count; ++i)
        if (!view.RowAddress(i, 0)) return false;
    return true;
}

} // namespace stng
