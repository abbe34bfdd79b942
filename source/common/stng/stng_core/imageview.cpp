/*
 * Places rectangles of pixels over a store's memory and derives smaller or shifted rectangles from
 * them without touching the pixels. The constructors record the rectangle, the row layout and a
 * table from view samples to store components; PixelAddress turns these into a pointer, and the
 * component and row addresses go through it. Walk gives pixel loops the same layout as plain
 * offsets. Derived views start as copies and keep pointing at the same store, which must outlive
 * them.
 */
#include "stng_core/imageview.h"

#include <algorithm>

#include "stng_core/imagecopier.h"

namespace stng {

namespace {

// A view without a store gets a pixel step of 0 instead of a null dereference.
uint16_t StoreIncrement(const ImageStore* store) {
    return store ? store->Increment() : 0;
}

} // namespace

ImageView::ImageView() {
    SetIdentityComponents();
}

ImageView::ImageView(const Rect& rect, ImageStore* store) : mRect(rect), mStorage(store) {
    SetIdentityComponents();
    if (store) {
        mSamplesPerPixel = std::min(store->NumComponents(), kMaxComponents);
        mBytesPerPixel = store->Increment();
        mRowBytes = ptrdiff_t(rect.Width()) * store->Increment();
    } else {
        // With no store there is no increment to multiply by, so a row counts one byte per pixel;
        // PixelAddress still returns null for such a view.
        mRowBytes = rect.Width();
    }
    mColumnHeight = rect.Height();
}

ImageView::ImageView(const Rect& rect, ImageStore* store, ptrdiff_t rowBytes, int32_t columnHeight,
                     bool rowInversion)
    : mRect(rect), mRowBytes(rowBytes), mColumnHeight(columnHeight), mStorage(store),
      mRowInversion(rowInversion ? 1 : 0) {
    SetIdentityComponents();
    if (store) {
        mSamplesPerPixel = std::min(store->NumComponents(), kMaxComponents);
        mBytesPerPixel = store->Increment();
    }
}

ImageView::ImageView(const Rect& rect, ImageStore* store, ptrdiff_t rowBytes, int32_t columnHeight,
                     uint16_t sampleCount, const uint16_t* components, bool rowInversion)
    : mRect(rect), mSamplesPerPixel(std::min(sampleCount, kMaxComponents)), mRowBytes(rowBytes),
      mColumnHeight(columnHeight), mStorage(store), mBytesPerPixel(StoreIncrement(store)),
      mRowInversion(rowInversion ? 1 : 0) {
    SetIdentityComponents();
    for (uint16_t i = 0; i < mSamplesPerPixel && components; ++i)
        mComponents[i] = components[i];
}

ImageView::ImageView(const ImageView& view, uint16_t count, const uint16_t* indexList)
    : mRect(view.mRect), mSamplesPerPixel(std::min(count, kMaxComponents)), mRowBytes(view.mRowBytes),
      mColumnHeight(view.mColumnHeight), mStorage(view.mStorage),
      mBytesPerPixel(StoreIncrement(view.mStorage)), mRowInversion(view.mRowInversion) {
    SetIdentityComponents();
    // The lookup goes through the given view's own table, so selections compose: if that view maps
    // its samples to components 2, 1, 0 and indexList is {0}, the new sample 0 reads component 2.
    // An index past the table falls back to entry 0, and a null indexList leaves the identity
    // mapping.
    for (uint16_t i = 0; i < mSamplesPerPixel && indexList; ++i)
        mComponents[i] = view.mComponents[indexList[i] < kMaxComponents ? indexList[i] : 0];
}

void ImageView::SetIdentityComponents() {
    for (uint16_t i = 0; i < kMaxComponents; ++i)
        mComponents[i] = i;
}

// x and y are image coordinates, not offsets from the view's corner, and they are not checked
// against the rectangle. With inversion, image row y lies at memory row mColumnHeight - 1 - y: for
// a column height of 100, row 0 is memory row 99.
uint8_t* ImageView::PixelAddress(uint16_t i, int32_t x, int32_t y) const {
    if (i >= mSamplesPerPixel || !mStorage) return nullptr;
    uint8_t* base = mStorage->ComponentBase(mComponents[i]);
    if (!base) return nullptr;
    int64_t memoryRow = mRowInversion ? int64_t(mColumnHeight) - 1 - y : int64_t(y);
    return base + memoryRow * mRowBytes + ptrdiff_t(x) * mBytesPerPixel;
}

uint8_t* ImageView::ComponentAddress(uint16_t i) const {
    // The lowest address the view occupies: with the rows stored bottom-up
    // that is the memory row of the view's last image row.
    return PixelAddress(i, mRect.left, mRowInversion ? mRect.bottom - 1 : mRect.top);
}

uint8_t* ImageView::RowAddress(uint16_t i, int32_t r) const {
    return PixelAddress(i, mRect.left, mRect.top + r);
}

ViewWalk ImageView::Walk() const {
    ViewWalk w;
    w.rows = Height();
    w.columns = Width();
    w.step = mBytesPerPixel;
    w.rowStride = RowStride();
    // ComponentAddress is the lowest address, so an inverted view starts at its last memory row: 3
    // rows of 100 bytes give offset 200 and stride -100, visiting 200, 100 and 0.
    w.startOffset = mRowInversion && w.rows > 0 ? mRowBytes * ptrdiff_t(w.rows - 1) : 0;
    w.rowAdjust = w.rowStride - ptrdiff_t(w.columns) * w.step;
    return w;
}

ImageView ImageView::SubView(const Rect& r) const {
    if (IsEmpty()) return *this;
    // The request is relative to the view while mRect is in image coordinates, so the view's
    // corner is added before the two are compared.
    Rect request{mRect.top + r.top, mRect.left + r.left, mRect.top + r.bottom, mRect.left + r.right};
    ImageView result(*this);
    result.mBytesPerPixel = StoreIncrement(mStorage);
    // A union equal to the view means the request lies wholly inside. An empty request is taken as
    // it is, without logging.
    if (request.IsEmpty() || mRect.Union(request) == mRect) {
        result.mRect = request;
        return result;
    }
    Rect u = mRect.Union(request);
    logMessage(
        "ImageView::SubView> request reaches outside the view; cutting it (diagnostic output follows)\n");
    logMessage("   r:(%d,%d,%d,%d)\n", request.left, request.top, request.Width(), request.Height());
    logMessage("   Union(r):(%d,%d,%d,%d)\n", u.left, u.top, u.Width(), u.Height());
    logMessage("   *this:(%d,%d,%d,%d)\n", mRect.left, mRect.top, Width(), Height());
    result.mRect = mRect.Intersect(request);
    return result;
}

ImageView ImageView::OffsetView(const Rect& r, uint16_t n) const {
    if (IsEmpty()) return *this;
    ImageView result(*this);
    result.mRect = Rect{mRect.top + r.top, mRect.left + r.left, mRect.top + r.bottom, mRect.left + r.right};
    result.mSamplesPerPixel = std::min(n, kMaxComponents);
    result.mBytesPerPixel = StoreIncrement(mStorage);
    return result;
}

ImageView ImageView::CopyIfSameSize(const ImageView& view, int32_t width, int32_t height, uint16_t count) {
    if (view.Width() == width && view.Height() == height && view.mSamplesPerPixel == count) return view;
    return view.OffsetView(Rect{0, 0, height, width}, count);
}

// The bytes per sample pick the copier, which is handed back through ReleaseCopier whatever status
// the copy gave.
int32_t ImageView::CopyFrom(const ImageView& source) const {
    ImageCopier* copier = GetImageCopier(ComponentSizeInBytes());
    int32_t status = copier->Copy(source, *this);
    ReleaseCopier(copier);
    return status;
}

void ImageView::Fill() const {
    GetImageFiller(ComponentSizeInBytes())->Fill(0, *this);
}

int32_t ImageView::MinSampleValue() const {
    return mStorage ? mStorage->MinSampleValue() : 0;
}

int32_t ImageView::MaxSampleValue() const {
    return mStorage ? mStorage->MaxSampleValue() : 0;
}

void ImageView::DebugDump() const {
    logMessage("----- dumping ImageView ------->\n");
    logMessage("   mSamplesPerPixel  = %d\n", int(mSamplesPerPixel));
    logMessage("   mRowBytes       = %lld\n", static_cast<long long>(mRowBytes));
    logMessage("   mColumnHeight   = %d\n", mColumnHeight);
    logMessage("   mBytesPerPixel = %d\n", int(mBytesPerPixel));
    logMessage("   mRowInversion   = %s\n", mRowInversion ? "TRUE" : "FALSE");
    logMessage("   mStorage        = %p\n", static_cast<void*>(mStorage));
    if (mStorage) mStorage->DebugDump(3);
    logMessage("<-------------------------------\n");
}

} // namespace stng
