/*
 * Shrinks a picture by a whole factor while its pixels arrive, averaging each square cell of
 * source pixels into one output pixel. Both reducers run as start, then the adding calls, then
 * finish, which hands the image to the caller. RowDownsample takes full rows from top to bottom
 * and keeps sums for one band of cells, writing each output row as its band fills. CellDownsample
 * keeps sums for the whole output, so pixels may come in any order, and divides them in finish.
 */
#include "VXRowDownsample.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "vx/core/VXLog.h"

namespace vxformats {

// An image still held here was not handed over by finish, and it is still locked, so the unlock
// comes before the release.
RowDownsample::~RowDownsample() {
    if (mImage) {
        VXImageUnlockBuffer(mImage);
        VXImageRelease(mImage);
    }
    std::free(mSums);
}

// Rounding the quotient down keeps the reduced long side at or above minLongSide: 6000 with a
// minimum of 1024 gives 5, hence 1200 pixels. A picture already smaller than the minimum gives 0,
// raised to 1, which means no reduction; a minimum of zero or less also gives 1.
uint32_t RowDownsample::factorFor(uint32_t width, uint32_t height, int32_t minLongSide) {
    const uint32_t longSide = std::max(width, height);
    return minLongSide > 0 ? std::max<uint32_t>(1, longSide / uint32_t(minLongSide)) : 1;
}

VXResult RowDownsample::start(uint32_t width, uint32_t height, uint32_t factor, int32_t depth,
                              int32_t channels, int32_t colorSpace, int32_t transparency) {
    if (mImage || width == 0 || height == 0 || factor == 0 || (depth != 8 && depth != 16) || channels < 1)
        return VX_LOG_EVENT(kVXErrBadArgument);
    mWidth = width;
    mHeight = height;
    mFactor = factor;
    // Rounded up so that leftover columns get a narrower cell of their own: 10 pixels at factor 4
    // make 3 cells, of 4, 4 and 2.
    mOutWidth = (width + factor - 1) / factor;
    const uint32_t outHeight = (height + factor - 1) / factor;
    mChannels = channels;
    mWide = depth == 16;
    if (VXResult err =
            VXImageCreateWithParams2(VXRect{0, 0, int32_t(mOutWidth), int32_t(outHeight)}, depth, channels,
                                     colorSpace, transparency, kVXImageInterleaved, &mImage))
        return err;
    mSumCount = size_t(mOutWidth) * size_t(channels);
    mSums = static_cast<uint64_t*>(std::calloc(mSumCount, sizeof(uint64_t)));
    if (!mSums) return VX_LOG_EVENT(kVXErrNoMemory);
    // The buffer stays locked from here until finish or the destructor, since addRow writes
    // finished rows straight into it.
    mBase = static_cast<uint8_t*>(VXImageLockBuffer(mImage));
    mOutRowBytes = VXImageGetRowBytes(mImage);
    return kVXNoErr;
}

namespace {

// Adds a row to the sums, cell by cell (no division a pixel); the channel
// count fixed where it can be, so the inner loop unrolls.
template <int Channels, typename T>
void accumulate(const T* src, uint64_t* sums, uint32_t width, uint32_t factor, size_t channels) {
    // A template argument of 0 stands for a channel count known only at run time.
    const size_t n = Channels > 0 ? size_t(Channels) : channels;
    for (uint32_t x0 = 0; x0 < width; x0 += factor, sums += n) {
        const uint32_t end = std::min(width, x0 + factor);
        for (uint32_t x = x0; x < end; ++x)
            for (size_t c = 0; c < n; ++c)
                sums[c] += src[size_t(x) * n + c];
    }
}

template <typename T>
void accumulateRow(const T* src, uint64_t* sums, uint32_t width, uint32_t factor, size_t channels) {
    switch (channels) {
    case 1:
        return accumulate<1>(src, sums, width, factor, channels);
    case 2:
        return accumulate<2>(src, sums, width, factor, channels);
    case 3:
        return accumulate<3>(src, sums, width, factor, channels);
    case 4:
        return accumulate<4>(src, sums, width, factor, channels);
    default:
        return accumulate<0>(src, sums, width, factor, channels);
    }
}

} // namespace

// Rows carry no index: mRow counts them, so they must come in order from the top, each with mWidth
// interleaved pixels of the depth given to start. Rows past the height are ignored.
void RowDownsample::addRow(const void* row) {
    if (!mBase || mRow >= mHeight) return;
    const size_t channels = size_t(mChannels);
    if (mWide)
        accumulateRow(static_cast<const uint16_t*>(row), mSums, mWidth, mFactor, channels);
    else
        accumulateRow(static_cast<const uint8_t*>(row), mSums, mWidth, mFactor, channels);
    const uint32_t y = mRow++;
    // A band of rows is complete (the last may be shorter).
    if ((y + 1) % mFactor != 0 && y + 1 != mHeight) return;
    // With 10 rows at factor 4, bands end at y = 3, 7 and 9; the last has 9 % 4 + 1 = 2 rows.
    const uint32_t bandRows = y % mFactor + 1;
    uint8_t* out = mBase + size_t(y / mFactor) * mOutRowBytes;
    for (uint32_t ox = 0; ox < mOutWidth; ++ox) {
        const uint32_t bandCols = std::min(mFactor, mWidth - ox * mFactor);
        const uint64_t n = uint64_t(bandRows) * bandCols;
        for (size_t c = 0; c < channels; ++c) {
            const size_t i = size_t(ox) * channels + c;
            // Adding half the divisor rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 =
            // 3.
            const uint64_t v = (mSums[i] + n / 2) / n;
            if (mWide)
                reinterpret_cast<uint16_t*>(out)[i] = uint16_t(v);
            else
                out[i] = uint8_t(v);
            // The same sums serve the next band, which must start from zero.
            mSums[i] = 0;
        }
    }
}

// Gives null until every row has been added. Afterwards the caller owns the image, and the cleared
// mBase turns further addRow calls into no-ops.
VXImageRef RowDownsample::finish() {
    if (!mImage || mRow != mHeight) return nullptr;
    VXImageUnlockBuffer(mImage);
    mBase = nullptr;
    VXImageRef image = mImage;
    mImage = nullptr;
    return image;
}

CellDownsample::~CellDownsample() {
    VXImageRelease(mImage);
    std::free(mSums);
}

VXResult CellDownsample::start(uint32_t width, uint32_t height, uint32_t factor, int32_t depth,
                               int32_t channels, int32_t colorSpace, int32_t transparency,
                               uint64_t maxWorkBytes) {
    if (mImage || width == 0 || height == 0 || factor == 0 || (depth != 8 && depth != 16) || channels < 1)
        return VX_LOG_EVENT(kVXErrBadArgument);
    mWidth = width;
    mHeight = height;
    mFactor = factor;
    mOutWidth = (width + factor - 1) / factor;
    mOutHeight = (height + factor - 1) / factor;
    mChannels = channels;
    mWide = depth == 16;
    const uint64_t maxSample = mWide ? 65535u : 255u;
    // Sums are 32-bit unless a full cell of the brightest samples could overflow them. For 16-bit
    // samples factor 256 still fits (65536 * 65535 = 4294901760) and 257 does not. The bound
    // assumes that each pixel is added once.
    mWideSums = uint64_t(factor) * factor * maxSample > 0xffffffffull;
    mSumCount = size_t(mOutWidth) * mOutHeight * size_t(channels);
    // Checked before anything is allocated; the limit covers the sums only, not the output image.
    if (uint64_t(mSumCount) * (mWideSums ? 8 : 4) > maxWorkBytes) {
        VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrImageTooLarge,
                        "Reduced decode of %u x %u needs more than %llu bytes of sums", width, height,
                        static_cast<unsigned long long>(maxWorkBytes));
        return kVXErrImageTooLarge;
    }
    if (VXResult err =
            VXImageCreateWithParams2(VXRect{0, 0, int32_t(mOutWidth), int32_t(mOutHeight)}, depth, channels,
                                     colorSpace, transparency, kVXImageInterleaved, &mImage))
        return err;
    mSums = std::calloc(mSumCount, mWideSums ? 8 : 4);
    if (!mSums) return VX_LOG_EVENT(kVXErrNoMemory);
    return kVXNoErr;
}

namespace {

// Source pixels are packed one after another; step spaces them only in the picture. Each pixel
// finds its cell by division, as neighbours in src may fall in different cells.
template <typename S, typename T>
void addSpaced(S* sums, const T* src, uint32_t outWidth, uint32_t factor, size_t channels, uint32_t y,
               uint32_t x0, uint32_t step, uint32_t count) {
    S* row = sums + size_t(y / factor) * outWidth * channels;
    uint32_t x = x0;
    for (uint32_t i = 0; i < count; ++i, x += step, src += channels) {
        S* cell = row + size_t(x / factor) * channels;
        for (size_t c = 0; c < channels; ++c)
            cell[c] += src[c];
    }
}

// The divisor is the cell's area within the picture, not a count of pixels received, so a pixel
// left out weighs as zero.
template <typename S, typename T>
void divideCells(const S* sums, uint8_t* base, size_t rowBytes, uint32_t width, uint32_t height,
                 uint32_t factor, uint32_t outWidth, uint32_t outHeight, size_t channels) {
    for (uint32_t oy = 0; oy < outHeight; ++oy) {
        const uint64_t rows = std::min(factor, height - oy * factor);
        T* out = reinterpret_cast<T*>(base + size_t(oy) * rowBytes);
        const S* in = sums + size_t(oy) * outWidth * channels;
        for (uint32_t ox = 0; ox < outWidth; ++ox) {
            const uint64_t n = rows * std::min(factor, width - ox * factor);
            for (size_t c = 0; c < channels; ++c) {
                const size_t i = size_t(ox) * channels + c;
                out[i] = T((uint64_t(in[i]) + n / 2) / n);
            }
        }
    }
}

// Calls f with a null pointer of the sum type and one of the sample type.
template <typename F> void withTypes(bool wideSums, bool wide, F&& f) {
    if (wideSums) {
        if (wide)
            f(static_cast<uint64_t*>(nullptr), static_cast<uint16_t*>(nullptr));
        else
            f(static_cast<uint64_t*>(nullptr), static_cast<uint8_t*>(nullptr));
    } else {
        if (wide)
            f(static_cast<uint32_t*>(nullptr), static_cast<uint16_t*>(nullptr));
        else
            f(static_cast<uint32_t*>(nullptr), static_cast<uint8_t*>(nullptr));
    }
}

} // namespace

void CellDownsample::addPixels(const void* pixels, uint32_t y, uint32_t x0, uint32_t step, uint32_t count) {
    if (!mSums || y >= mHeight || step == 0 || x0 >= mWidth) return;
    // Cuts the run at the right edge: width 10, x0 1 and step 4 leave (9 + 3) / 4 = 3 pixels, at
    // 1, 5 and 9.
    count = std::min(count, (mWidth - x0 + step - 1) / step);
    withTypes(mWideSums, mWide, [&](auto* sumTag, auto* sampleTag) {
        using S = std::remove_pointer_t<decltype(sumTag)>;
        using T = std::remove_pointer_t<decltype(sampleTag)>;
        addSpaced(static_cast<S*>(mSums), static_cast<const T*>(pixels), mOutWidth, mFactor,
                  size_t(mChannels), y, x0, step, count);
    });
}

VXImageRef CellDownsample::finish() {
    if (!mImage || !mSums) return nullptr;
    auto* base = static_cast<uint8_t*>(VXImageLockBuffer(mImage));
    const size_t rowBytes = VXImageGetRowBytes(mImage);
    withTypes(mWideSums, mWide, [&](auto* sumTag, auto* sampleTag) {
        using S = std::remove_pointer_t<decltype(sumTag)>;
        using T = std::remove_pointer_t<decltype(sampleTag)>;
        divideCells<S, T>(static_cast<const S*>(mSums), base, rowBytes, mWidth, mHeight, mFactor, mOutWidth,
                          mOutHeight, size_t(mChannels));
    });
    VXImageUnlockBuffer(mImage);
    std::free(mSums);
    // With the sums gone, later addPixels calls do nothing and a second finish returns null.
    mSums = nullptr;
    VXImageRef image = mImage;
    mImage = nullptr;
    return image;
}

} // namespace vxformats
