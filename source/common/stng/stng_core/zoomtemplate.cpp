// The two-times copier frame, the doubling driver and the fractal and fast
// fractal zoom copiers.

#include "stng_core/zoomtemplate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace stng {

namespace {

// Rows and columns of a rectangle, 0 when negative.
int32_t Rows(const Rect& r) {
    return r.Height();
}
int32_t Columns(const Rect& r) {
    return r.Width();
}

// The top-left rows x columns part of a view, one sample: the view itself
// when it already is that, an empty view unchanged.
ImageView OneSamplePart(const ImageView& view, int32_t rows, int32_t columns) {
    if (view.IsEmpty()) return view;
    if (view.Height() == rows && view.Width() == columns && view.SamplesPerPixel() == 1) return view;
    // Cutting to one sample gives the core a view that is exactly the size of its step, even when
    // the store behind it is larger.
    return view.OffsetView(Rect{0, 0, rows, columns}, 1);
}

// q = a / b in float as the frame forms it: a zero divisor gives infinity,
// or not a number for 0 / 0.
float Quotient(int32_t a, int32_t b) {
    // In FindDoublings b is the smaller of the source and destination sizes. So 0 / 0 means an
    // empty destination side, and infinity means an empty source side under a destination that is
    // not empty.
    if (b == 0)
        return a == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    return float(a) / float(b);
}

} // namespace

// For example, at factor 1.5 a coordinate 3 gives 4.5 + 0.5 = 5, and at factor 0.5 a coordinate 5
// gives 5.5 * 0.5 = 2.75, cut to 2. Truncation is toward zero, so -5 at 1.5 gives -7.
Rect ScaleRect(const Rect& rect, float factor) {
    auto one = [factor](int32_t v) -> int32_t {
        double r;
        if (factor >= 1.0f)
            r = double(float(v) * factor) + 0.5;
        else
            r = (double(float(v)) + 0.5) * double(factor);
        // Only NaN differs from itself. It must be caught here because the clamp below would let
        // it through to an integer conversion that is undefined for it.
        if (!(r == r)) return 0;
        r = std::trunc(r);
        // The clamp comes before the conversion, since converting a double outside the int32_t
        // range is undefined. An infinite product ends at the nearest limit.
        return int32_t(
            std::clamp<double>(r, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    // Each edge is rounded by itself, so the size of the result depends on the position too: at
    // factor 0.5 the span 0..3 becomes 0..1, while 1..4 becomes 0..2.
    return Rect{one(rect.top), one(rect.left), one(rect.bottom), one(rect.right)};
}

// ---------------------------------------------------------------------------
// Scale2xImageCopier
// ---------------------------------------------------------------------------

int32_t Scale2xImageCopier::DoCopy(const ImageView&, const ImageView&) {
    return kStatusOK;
}

// The smaller ratio proposes n and the exact test at the end decides. 100 x 150 to 400 x 600 gives
// ratio 4 and n = 2. 100 x 100 to 300 x 300 gives ratio 3 and n = 1, but 200 is not 300, so -1.
int32_t Scale2xImageCopier::FindDoublings(int32_t sR, int32_t sC, int32_t dR, int32_t dC) {
    sR = std::max(sR, 0), sC = std::max(sC, 0), dR = std::max(dR, 0), dC = std::max(dC, 0);
    // With the smaller size as the base, a destination no larger than the source has ratio 1 and
    // passes with n = 0.
    const int32_t mR = std::min(sR, dR), mC = std::min(sC, dC);
    const float qC = Quotient(dC, mC), qR = Quotient(dR, mR);
    // A column quotient that is not a number yields the row quotient.
    const float ratio = qC < qR ? qC : qR;
    int32_t n = 0;
    // bit_width - 1 is the floor of the base-2 logarithm: 4..7 give 2. A ratio that is not finite
    // leaves n at 0, so an empty destination is accepted and an empty source with a larger
    // destination is refused below.
    if (std::isfinite(ratio) && ratio >= 2.0f) n = std::bit_width(uint64_t(std::floor(ratio))) - 1;
    // The shift is done in 64 bits so that a large size cannot overflow. This test also refuses
    // sizes whose two directions grow by different factors.
    if ((int64_t(mC) << n) != dC || (int64_t(mR) << n) != dR) return -1;
    return n;
}

int32_t Scale2xImageCopier::Copy(const ImageView& source, const ImageView& destination) {
    // Only the components both views have are copied; further ones in the destination are not
    // touched here.
    const uint16_t k = std::min(source.SamplesPerPixel(), destination.SamplesPerPixel());
    const int32_t sR = source.Height(), sC = source.Width(), dR = destination.Height(),
                  dC = destination.Width();
    const int32_t n = FindDoublings(sR, sC, dR, dC);
    if (n < 0) return kScale2xStatusNotPowerOfTwo;
    const int32_t mR = std::min(sR, dR), mC = std::min(sC, dC);
    const ImageView src = (sR == mR && sC == mC && source.SamplesPerPixel() == k)
                              ? source
                              : source.OffsetView(Rect{0, 0, mR, mC}, k);
    // This call takes the columns before the rows, unlike the Rect above.
    const ImageView dst = ImageView::CopyIfSameSize(destination, dC, dR, k);
    return CopyDoublings(src, dst, n);
}

// ---------------------------------------------------------------------------
// Zoom2XCopierTemplate
// ---------------------------------------------------------------------------

template <typename T> Zoom2XCopierTemplate<T>::Zoom2XCopierTemplate() : mWorkStore(8) {}

template <typename T> Zoom2XCopierTemplate<T>::~Zoom2XCopierTemplate() {
    mWorkStore.Deallocate();
}

template <typename T>
int32_t Zoom2XCopierTemplate<T>::Prepare(const Rect& sourceRect, const Rect& destinationRect) {
    const int32_t hR = (Rows(destinationRect) + 1) / 2, hC = (Columns(destinationRect) + 1) / 2;
    mWorkStore.SetComponentSize(int16_t(sizeof(T) * 8));
    // One doubling reads the source and writes the destination, so half the destination equals the
    // source and no store is needed. From 100 to 400 rows the half is 200, more than 100, and the
    // store is reserved.
    if (hR > Rows(sourceRect) || hC > Columns(sourceRect)) {
        if (int32_t status = mWorkStore.Reserve(Rect{0, 0, hR, hC})) return status;
    }
    return kStatusOK;
}

template <typename T> void Zoom2XCopierTemplate<T>::Release() {
    mWorkStore.Deallocate();
}

// The store needs one component at half the destination's size, because the step before the last
// is the largest that lands there. With n = 3 and 100 source rows, 200 rows go to the destination,
// 400 to the store and 800 to the destination.
template <typename T>
int32_t Zoom2XCopierTemplate<T>::CopyDoublings(const ImageView& source, const ImageView& destination,
                                               int32_t n) {
    if (source.IsEmpty() || destination.IsEmpty()) return kStatusOK;
    if (n == 0) {
        // Equal sizes, or a destination no larger than the source: the
        // destination receives the source's top-left part rather than
        // keeping whatever it held.
        if (int32_t status = destination.CopyFrom(source)) return status;
        return kStatusOK;
    }
    const int32_t sR = source.Height(), sC = source.Width();
    const int32_t hR = (destination.Height() + 1) / 2, hC = (destination.Width() + 1) / 2;
    ImageView work;
    if (n >= 2) {
        const ImageStore* store = source.Storage();
        // The component size has to be set before Reserve, which sizes the store by it. It follows
        // the source's store, or T when the view has none.
        mWorkStore.SetComponentSize(store ? store->ComponentSize() : int16_t(sizeof(T) * 8));
        if (int32_t status = mWorkStore.Reserve(Rect{0, 0, hR, hC})) return status;
        work = ImageView(Rect{0, 0, hR, hC}, &mWorkStore);
    }
    const uint16_t components = source.SamplesPerPixel();
    // A component runs through all its doublings before the next one starts, so the single-sample
    // store can be reused for each.
    for (uint16_t c = 0; c < components; ++c) {
        const ImageView sc(source, 1, &c);
        const ImageView dc(destination, 1, &c);
        ImageView previous = sc;
        for (int32_t r = 0; r < n; ++r) {
            const int32_t inRows = int32_t(int64_t(sR) << r), inColumns = int32_t(int64_t(sC) << r);
            // The previous target is a whole view of which only the top-left part was written, so
            // it is cut to what that step produced.
            const ImageView input = r == 0 ? sc : OneSamplePart(previous, inRows, inColumns);
            // The last step always lands in the destination; before it the
            // steps alternate between the destination and the working store.
            const ImageView& target = ((n - r) & 1) ? dc : work;
            const ImageView output = OneSamplePart(target, 2 * inRows, 2 * inColumns);
            // An error stops the copy at once, and the destination may by then hold finished
            // components or an intermediate doubling.
            if (int32_t status = Zoom2X(input, output)) return status;
            previous = target;
        }
    }
    return kStatusOK;
}

// ---------------------------------------------------------------------------
// FractalZoomTemplate
// ---------------------------------------------------------------------------

template <typename T> FractalZoomTemplate<T>::FractalZoomTemplate(int32_t penalty) : mZoom(penalty) {}

template <typename T> FractalZoomTemplate<T>::~FractalZoomTemplate() {
    mZoom.Release();
    // The base class depends on T, so its member is found only through this->.
    this->mWorkStore.Deallocate();
}

template <typename T>
int32_t FractalZoomTemplate<T>::Prepare(const Rect& sourceRect, const Rect& destinationRect) {
    // The last doubling reads half the destination, rounded up, and every earlier one reads less.
    // Preparing for 400 x 600 therefore covers all steps toward 800 x 1200.
    const int32_t hR = (Rows(destinationRect) + 1) / 2, hC = (Columns(destinationRect) + 1) / 2;
    if (int32_t status = mZoom.Prepare(Rect{0, 0, hR, hC})) return status;
    if (int32_t status = Zoom2XCopierTemplate<T>::Prepare(sourceRect, destinationRect)) return status;
    return kStatusOK;
}

template <typename T> void FractalZoomTemplate<T>::Release() {
    mZoom.Release();
    this->mWorkStore.Deallocate();
}

template <typename T>
int32_t FractalZoomTemplate<T>::Zoom2X(const ImageView& source, const ImageView& destination) {
    // The index is passed at every doubling, so one set after Prepare still reaches the core.
    mZoom.SetComponent(this->mComponentIndex);
    return mZoom.Zoom(source, destination);
}

// ---------------------------------------------------------------------------
// FazooTemplate
// ---------------------------------------------------------------------------

template <typename T> FazooTemplate<T>::FazooTemplate() = default;

template <typename T> FazooTemplate<T>::~FazooTemplate() {
    mFazoo.FreeMaps();
    this->mWorkStore.Deallocate();
}

template <typename T> int32_t FazooTemplate<T>::Prepare(const Rect& sourceRect, const Rect& destinationRect) {
    const int32_t hR = (Rows(destinationRect) + 1) / 2, hC = (Columns(destinationRect) + 1) / 2;
    // The maps leave out 4 rows and 4 columns, so a side of 4 or less needs none, and the test
    // keeps the subtractions below positive. A 400 x 600 half needs 396 * 596 = 236016 entries.
    if (hR > 4 && hC > 4) {
        const size_t n = size_t(hR - 4) * size_t(hC - 4);
        // Maps that are already large enough are kept, and any failure to reserve is reported as
        // out of memory.
        if (mFazoo.MapCapacity() < n && mFazoo.ReserveMaps(n) != kStatusOK) return kStatusNoMemory;
    }
    if (int32_t status = Zoom2XCopierTemplate<T>::Prepare(sourceRect, destinationRect)) return status;
    return kStatusOK;
}

template <typename T> void FazooTemplate<T>::Release() {
    mFazoo.FreeMaps();
    this->mWorkStore.Deallocate();
}

template <typename T>
int32_t FazooTemplate<T>::Zoom2X(const ImageView& source, const ImageView& destination) {
    return mFazoo.Zoom(source, destination);
}

// The member definitions are in this source only, so other sources link to these instantiations. A
// new sample type needs a line here and its extern twin in the header.
template class Zoom2XCopierTemplate<uint8_t>;
template class Zoom2XCopierTemplate<uint16_t>;
template class Zoom2XCopierTemplate<int32_t>;
template class FractalZoomTemplate<uint8_t>;
template class FractalZoomTemplate<uint16_t>;
template class FractalZoomTemplate<int32_t>;
template class FazooTemplate<uint8_t>;
template class FazooTemplate<uint16_t>;

} // namespace stng
