#pragma once
// The running box downsample the row-by-row thumbnail decoders share: rows
// arrive top to bottom and are summed into one row of cells; each output
// pixel is the rounded mean of the factor x factor source pixels it covers
// (the cells of the last column and row may cover fewer). Besides the
// output image it holds one row of 64-bit sums.

#include <cstddef>
#include <cstdint>

#include "vx/imaging/VXImage.h"

namespace vxformats {

class RowDownsample {
public:
    RowDownsample() = default;
    RowDownsample(const RowDownsample&) = delete;
    RowDownsample& operator=(const RowDownsample&) = delete;
    ~RowDownsample();

    // The largest whole factor that keeps the long side of width x height at
    // minLongSide or more (1 for 0: full size). The box average over whole
    // source pixels is exact; the thumbnail's own smooth fit does the rest.
    static uint32_t factorFor(uint32_t width, uint32_t height, int32_t minLongSide);

    // Makes the interleaved output image of width x height divided by the
    // factor (rounded up), `channels` samples of `depth` (8 or 16) bits a
    // pixel, and the row of sums. 0 or the failure (logged).
    VXResult start(uint32_t width, uint32_t height, uint32_t factor, int32_t depth, int32_t channels,
                   int32_t colorSpace, int32_t transparency);
    // Adds the next source row: width pixels of interleaved samples in the
    // depth given to start (16-bit ones in the machine's byte order).
    void addRow(const void* row);
    // The output once every row was added (null before); the caller releases it.
    VXImageRef finish();
    // Bytes held besides the output (the row of sums).
    size_t workBytes() const { return mSumCount * sizeof(uint64_t); }

private:
    VXImageRef mImage = nullptr;
    uint8_t* mBase = nullptr;
    size_t mOutRowBytes = 0;
    uint64_t* mSums = nullptr;
    size_t mSumCount = 0;
    uint32_t mWidth = 0, mHeight = 0, mFactor = 1, mOutWidth = 0;
    uint32_t mRow = 0;
    int32_t mChannels = 0;
    bool mWide = false;
};

// The same box downsample for pixels that arrive out of row order (the
// seven passes of an interlaced PNG): every output cell keeps its sum until
// the end, so it holds one sum a sample of the output (32 bits while a
// cell's sum fits, 64 beyond) besides the output, never a source row's
// worth per output row, nor the picture.
class CellDownsample {
public:
    CellDownsample() = default;
    CellDownsample(const CellDownsample&) = delete;
    CellDownsample& operator=(const CellDownsample&) = delete;
    ~CellDownsample();

    // As RowDownsample::start; fails (logged) when the sums would pass
    // maxWorkBytes.
    VXResult start(uint32_t width, uint32_t height, uint32_t factor, int32_t depth, int32_t channels,
                   int32_t colorSpace, int32_t transparency, uint64_t maxWorkBytes);
    // Adds `count` interleaved pixels of source row y, the first at column
    // x0 and each `step` columns after the one before.
    void addPixels(const void* pixels, uint32_t y, uint32_t x0, uint32_t step, uint32_t count);
    // The output: each cell the rounded mean of the source pixels it covers
    // (every source pixel must have been added once); the caller releases it.
    VXImageRef finish();
    size_t workBytes() const { return mSumCount * (mWideSums ? 8 : 4); }

private:
    VXImageRef mImage = nullptr;
    void* mSums = nullptr;
    size_t mSumCount = 0;
    uint32_t mWidth = 0, mHeight = 0, mFactor = 1, mOutWidth = 0, mOutHeight = 0;
    int32_t mChannels = 0;
    bool mWide = false, mWideSums = false;
};

} // namespace vxformats
