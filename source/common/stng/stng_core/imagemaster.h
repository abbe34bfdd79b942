#pragma once
// Image masters: the working stores that carry state from one block of an
// image to the next when an image is converted block by block.
//
// ImageMaster keeps a column store (values leaving the right edge of a block
// for the next block of the same band) and a row store spanning the whole
// image width (values leaving a block's bottom row for the block below).
// ImageDitherMaster adds the working error row and, before each block, hands
// a dithering colour translator (colorformat.h) the three error views of its
// error diffusion: the saved error row above the block, the error column
// left of it and the working row, one spare cell on each side.
//
// Blocks must be prepared in the order they are converted, left to right in
// a band, band after band. Reset starts a new image: the next block clears
// all error state. Errors are kept in units of 1/32 of a sample step, so the
// dither master's stores are five bits wider than the image's samples.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"

namespace stng {

class ColorTranslator;

class ImageMaster {
public:
    ImageMaster() = default;
    virtual ~ImageMaster();
    ImageMaster(const ImageMaster&) = delete;
    ImageMaster& operator=(const ImageMaster&) = delete;

    virtual void SetComponentSize(int16_t bits) { mComponentSize = bits; }
    // Makes and allocates the column store (mBlockHeight × mColumnCount
    // samples per component) and the row store (mImageWidth × mRowCount). 0,
    // or the failing status (1 when a store cannot be made); nothing is kept
    // on failure.
    virtual int32_t AllocateStores();
    virtual void FreeStores();
    // The next prepared block starts with cleared stores.
    virtual int32_t Reset();

    uint16_t mNumComponents = 0;
    int16_t mComponentSize = 0;
    int32_t mImageWidth = 0;
    int32_t mImageHeight = 0;
    int32_t mBlockWidth = 0;
    int32_t mBlockHeight = 0;
    int32_t mColumnCount = 0;
    int32_t mRowCount = 0;
    std::unique_ptr<ImageStore> mColumnStore;
    std::unique_ptr<ImageStore> mRowStore;
    Rect mLastBlock;
};

class ImageDitherMaster : public ImageMaster {
public:
    ImageDitherMaster();
    ~ImageDitherMaster() override;

    // The image's bits, five more in magnitude for the stores (8 → 13,
    // -9 → -14).
    void SetComponentSize(int16_t bits) override;
    // The stores of ImageMaster and the working error row ((mBlockWidth + 2)
    // × mRowCount samples per component).
    int32_t AllocateStores() override;
    void FreeStores() override;
    // Clears what the block does not inherit (the column store when it
    // starts a new band; everything after Reset or for the first block) and
    // hands the translator the error views for the block (image coordinates).
    virtual void PrepareBlock(const Rect& block);

    ColorTranslator* mTranslator = nullptr; // not owned
    std::unique_ptr<ImageStore> mWorkRowStore;
};

} // namespace stng
