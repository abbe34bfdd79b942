// Image masters: the stores that carry state between the blocks of an image.

#include "stng_core/imagemaster.h"

#include <new>

#include "stng_core/colorformat.h"

namespace stng {

namespace {

// A store of n components of `length` samples each: simple for one
// component, planar for several.
std::unique_ptr<ImageStore> MakeStore(uint16_t components, int16_t bits, int64_t length) {
    // A zero or negative length becomes 0 before the cast to size_t, where a negative number would
    // turn into an enormous count.
    const size_t n = length > 0 ? size_t(length) : 0;
    if (components == 1) return std::unique_ptr<ImageStore>(new (std::nothrow) SimpleImageStore(bits, n));
    return std::unique_ptr<ImageStore>(new (std::nothrow) PlanarImageStore(components, bits, n));
}

// A one-row (or one-column) view over every component of a store.
ImageView LineView(const Rect& rect, ImageStore* store, int32_t samplesPerRow, int32_t columnHeight) {
    // The row step is widened to ptrdiff_t before the multiplication. A column view passes 1
    // sample per row, so its rows lie one Increment apart.
    return ImageView(rect, store, ptrdiff_t(samplesPerRow) * store->Increment(), columnHeight, false);
}

} // namespace

// ---------------------------------------------------------------------------
// ImageMaster
// ---------------------------------------------------------------------------

ImageMaster::~ImageMaster() = default;

// The sizes and mComponentSize are read here, so they must be set before this call; later changes
// do not reach stores already made.
int32_t ImageMaster::AllocateStores() {
    mColumnStore.reset();
    mRowStore.reset();
    mColumnStore = MakeStore(mNumComponents, mComponentSize, int64_t(mColumnCount) * mBlockHeight);
    if (!mColumnStore) return kStatusNoMemory;
    mRowStore = MakeStore(mNumComponents, mComponentSize, int64_t(mImageWidth) * mRowCount);
    if (!mRowStore) {
        mColumnStore.reset();
        return kStatusNoMemory;
    }
    int32_t status = mColumnStore->Allocate();
    if (status == kStatusOK) status = mRowStore->Allocate();
    // The qualified call releases only the two base stores and does not dispatch to a derived
    // override.
    if (status != kStatusOK) ImageMaster::FreeStores();
    return status;
}

void ImageMaster::FreeStores() {
    mColumnStore.reset();
    mRowStore.reset();
}

// No sample is touched here. The empty mLastBlock is the mark by which PrepareBlock knows a first
// block and clears the stores.
int32_t ImageMaster::Reset() {
    mLastBlock = Rect{};
    return kStatusOK;
}

// ---------------------------------------------------------------------------
// ImageDitherMaster
// ---------------------------------------------------------------------------

ImageDitherMaster::ImageDitherMaster() {
    mColumnCount = 1;
    mRowCount = 1;
}

ImageDitherMaster::~ImageDitherMaster() = default;

void ImageDitherMaster::SetComponentSize(int16_t bits) {
    mComponentSize = int16_t(bits > 0 ? bits + 5 : bits - 5);
}

// FreeStores runs first and is virtual, so the old working row is gone too and a failure in the
// base call leaves none of the three stores behind.
int32_t ImageDitherMaster::AllocateStores() {
    FreeStores();
    if (int32_t status = ImageMaster::AllocateStores()) return status;
    mWorkRowStore = MakeStore(mNumComponents, mComponentSize, (int64_t(mBlockWidth) + 2) * mRowCount);
    if (!mWorkRowStore) {
        FreeStores();
        return kStatusNoMemory;
    }
    if (int32_t status = mWorkRowStore->Allocate()) {
        FreeStores();
        return status;
    }
    return kStatusOK;
}

void ImageDitherMaster::FreeStores() {
    ImageMaster::FreeStores();
    mWorkRowStore.reset();
}

void ImageDitherMaster::PrepareBlock(const Rect& block) {
    // Returning before mLastBlock is set means that the first call with everything in place still
    // counts as the first block.
    if (!mColumnStore || !mRowStore || !mWorkRowStore || !mTranslator) return;
    if (!mLastBlock.IsEmpty()) {
        // A new band starts with a clean error column; the row store keeps
        // what the band above left.
        if (block.top != mLastBlock.top) mColumnStore->Fill(0);
    } else {
        // Allocate hands out uncleared memory, so all three stores must be zeroed before errors
        // are read from them.
        mColumnStore->Fill(0);
        mRowStore->Fill(0);
        mWorkRowStore->Fill(0);
    }
    mLastBlock = block;

    // The views are cut to the actual block, which may be smaller than the nominal one but must
    // not exceed mBlockWidth by mBlockHeight.
    const int32_t w = block.Width(), h = block.Height();
    const ImageView errorRow = LineView(Rect{0, 0, 1, mImageWidth}, mRowStore.get(), mImageWidth, 1)
                                   .SubView(Rect{0, block.left, 1, block.right});
    const ImageView errorColumn = LineView(Rect{0, 0, h, 1}, mColumnStore.get(), 1, h);
    // Cell 0 is the left spare. For w = 64 the view covers cells 1 to 64, and cell 65 is the right
    // spare.
    const ImageView workRow =
        LineView(Rect{0, 0, 1, mBlockWidth + 2}, mWorkRowStore.get(), mBlockWidth + 2, 1)
            .SubView(Rect{0, 1, 1, w + 1});
    mTranslator->SetDitherViews(errorRow, errorColumn, workRow);
}

} // namespace stng
