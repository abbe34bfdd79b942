// Mip levels of a layer or mask image, their tile bits and block access.

#include "VXImageDataSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

#include "vx/core/VXLog.h"

namespace {

// Logs a failure with the literal of the operation that saw it; 1007 passes
// unlogged.
// A failure an operation of the data source finds itself: one line naming the
// operation. Codes that come back from the image calls were logged where they
// were found and are passed up as they are.
VXResult logFailure(VXResult err, const char* literal) {
    // Cancelling is a normal way to end, so it reaches the caller without a log line. The code is
    // returned unchanged, which lets a caller log and return in one statement.
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInitFailure, nullptr, err, "%s", literal);
    return err;
}

constexpr const char* kGetImageAtLevel = "VXImageDataSource::GetImageAtLevel() ";

// The level image's own rectangle: counted from its top-left pixel.
VXRect localBounds(VXImageRef image) {
    // Taken from width and height, not from the bounds, so the origin is (0, 0) even when the
    // image itself sits elsewhere.
    return VXRect{0, 0, VXImageGetWidth(image), VXImageGetHeight(image)};
}
VXRect toImage(VXImageRef image, const VXRect& local) {
    // The image calls take rectangles in the image's own coordinates. With bounds starting at (10,
    // 20), local (5, 5) becomes (15, 25); the size stays.
    const VXRect b = VXImageGetBounds(image);
    return VXRect{local.x + b.x, local.y + b.y, local.width, local.height};
}

// The first character lands in the highest byte: "gra8" gives 0x67726138. The parameter type
// admits only arrays of five chars, so a literal of another length does not compile.
uint32_t fourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

bool onMainThread() {
    // On Linux the thread id of a process's main thread equals the process id.
    return ::syscall(SYS_gettid) == ::getpid();
}

} // namespace

// --- VXImageMipMapEntry -----------------------------------------------------

VXImageMipMapEntry::~VXImageMipMapEntry() {
    // The entry owns one reference to its image, taken in setImage.
    VXImageRelease(mImage);
}

// Retains the new image before releasing the old one, so that setting the image already held
// cannot destroy it in between. A null image leaves the entry not in use. The tile grid is not
// touched here; callers follow up with resetTiles.
void VXImageMipMapEntry::setImage(VXImageRef image) {
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
    mInUse = image != nullptr;
}

// Sizes the tile grid to the current image, so it has to run after setImage. Without an image the
// grid is empty, and the tile calls then find no tile.
void VXImageMipMapEntry::resetTiles(int32_t tileSize) {
    if (tileSize <= 0 || !mImage) {
        mTileRows = mTileColumns = 0;
        mTileBits.clear();
        return;
    }
    // Rounds up, so a partial tile at the right or bottom edge counts too: with 256-pixel tiles,
    // 1000 and 1024 pixels give 4 columns and 1025 give 5.
    mTileColumns = (VXImageGetWidth(mImage) + tileSize - 1) / tileSize;
    mTileRows = (VXImageGetHeight(mImage) + tileSize - 1) / tileSize;
    mTileBits.resize(size_t(mTileRows) * size_t(mTileColumns), 0);
}

// Back to the state of a level that was never made: no image, no tiles. levelImageLocked makes it
// again when it is next asked for.
void VXImageMipMapEntry::clear() {
    mInUse = false;
    VXImageRelease(mImage);
    mImage = nullptr;
    mTileRows = mTileColumns = 0;
    mTileBits.clear();
}

void VXImageMipMapEntry::setAllTiles(bool value) {
    std::fill(mTileBits.begin(), mTileBits.end(), value ? 1 : 0);
}

bool VXImageMipMapEntry::tileBit(int32_t row, int32_t column) const {
    // Outside the grid a tile reads as unset, which also covers a cleared level with its 0 rows
    // and columns.
    if (row < 0 || column < 0 || row >= mTileRows || column >= mTileColumns) return false;
    // Bits are stored row by row: in a grid of 4 columns, row 2, column 3 is element 2 * 4 + 3 =
    // 11.
    return mTileBits[size_t(row) * size_t(mTileColumns) + size_t(column)] != 0;
}

void VXImageMipMapEntry::setTileBit(int32_t row, int32_t column, bool value) {
    // Writes outside the grid are dropped without an error, matching the reads above.
    if (row < 0 || column < 0 || row >= mTileRows || column >= mTileColumns) return;
    mTileBits[size_t(row) * size_t(mTileColumns) + size_t(column)] = value ? 1 : 0;
}

// --- VXImageDataSource ------------------------------------------------------

VXImageDataSource::VXImageDataSource() = default;

VXImageDataSource::~VXImageDataSource() {
    // CFRelease must not be given null, hence the test.
    if (mName) CFRelease(mName);
    VXTileRelease(mTile);
    // The levels release their images with the array.
}

void VXImageDataSource::setName(CFStringRef name) {
    // Retained before the old name is released, so passing the name already held is fine. Null
    // removes the name.
    if (name) CFRetain(name);
    std::lock_guard<std::mutex> guard(mMutex);
    if (mName) CFRelease(mName);
    mName = name;
}

CFStringRef VXImageDataSource::copyName() const {
    std::lock_guard<std::mutex> guard(mMutex);
    // The caller gets a reference of its own and must release it. It is taken under the lock, so
    // that a setName on another thread cannot free the string first. The result may be null.
    if (mName) CFRetain(mName);
    return mName;
}

// Writes the source's identity and the level into the image object itself. An image shared with
// others therefore carries the tags of whoever tagged it last.
void VXImageDataSource::tagImage(VXImageRef image, int32_t level) const {
    VXImageSetRefCon(image, mImageRefCon);
    VXImageSetRefCon2(image, intptr_t(mImageKind));
    VXImageSetMipLevel(image, level);
}

// Puts an image into a level, or empties the level for null. The caller holds mMutex and has
// checked the level. The level takes its own reference, so the caller keeps and still has to
// release the one it has.
void VXImageDataSource::installLevelLocked(int32_t level, VXImageRef image) {
    VXImageMipMapEntry& entry = mLevels[size_t(level)];
    if (!image) {
        entry.clear();
        return;
    }
    tagImage(image, level);
    entry.setImage(image);
    entry.resetTiles(kTileSize);
}

// Names the pixel layout as a four-character code; 0 means the layout is not supported, and
// initialize refuses such an image. Only 8 and 16 bits a sample pass. Gray is split by
// transparency and RGB by its number of planes (3 or 4), while CMYK is decided by depth alone.
uint32_t VXImageDataSourceGetImageMode(VXImageRef image) {
    if (!image) return 0;
    const int32_t depth = VXImageGetDepth(image);
    if (depth != 8 && depth != 16) return 0;
    const bool deep = depth == 16;
    switch (VXImageGetColorSpaceType(image)) {
    case kVXColorSpaceGray:
        if (VXImageGetTransparency(image) > 0) return deep ? fourCC("gA16") : fourCC("grA8");
        return deep ? fourCC("gr16") : fourCC("gra8");
    case kVXColorSpaceRGB:
        switch (VXImageGetNumPlanes(image)) {
        case 3:
            return deep ? fourCC("rg16") : fourCC("rgb8");
        case 4:
            return deep ? fourCC("ra16") : fourCC("rgba");
        default:
            return 0;
        }
    case kVXColorSpaceCMYK:
        return deep ? fourCC("cm16") : fourCC("cmyk");
    default:
        std::fputs("No Image Mode\n", stderr);
        return 0;
    }
}

// Checks the image before changing anything, so a refused one, null included, leaves the source as
// it was.
VXResult VXImageDataSource::initialize(int32_t kind, void* refCon, VXImageRef image) {
    if (VXImageDataSourceGetImageMode(image) == 0) {
        VXLogWithParams(kVXLogInitFailure, nullptr, kVXErrImageMode,
                        "VXImageDataSource::GetImageAtLevel() Could not determine image mode.");
        return kVXErrImageMode;
    }
    std::lock_guard<std::mutex> guard(mMutex);
    // Kind and refCon have to be stored before the level is installed, because tagImage copies
    // them into the image.
    mImageKind = kind;
    mImageRefCon = refCon;
    installLevelLocked(0, image);
    return kVXNoErr;
}

// Takes over ready-made smaller levels. Element 0 is ignored, since level 0 comes from initialize
// or setImage. A null element leaves its level alone, and elements past kLevelCount are ignored.
void VXImageDataSource::adoptMipLevels(const std::vector<VXImageRef>& images) {
    std::lock_guard<std::mutex> guard(mMutex);
    const size_t count = std::min(images.size(), size_t(kLevelCount));
    for (size_t i = 1; i < count; ++i)
        if (images[i]) installLevelLocked(int32_t(i), images[i]);
}

// Replaces one level and no other; a null image empties it. Levels made from an earlier level 0
// are not refreshed by this.
VXResult VXImageDataSource::setLevelImage(int32_t level, VXImageRef image) {
    if (!validLevel(level)) return logFailure(kVXErrNoSuchItem, "VXImageDataSource::setLevelImage() ");
    std::lock_guard<std::mutex> guard(mMutex);
    installLevelLocked(level, image);
    return kVXNoErr;
}

// A new picture: the smaller levels showed the old one, so they are dropped and made again on
// demand. After a null image every level is empty and requests fail with kVXErrNoSuchItem.
void VXImageDataSource::setImage(VXImageRef image) {
    std::lock_guard<std::mutex> guard(mMutex);
    installLevelLocked(0, image);
    for (int32_t level = 1; level < kLevelCount; ++level)
        mLevels[size_t(level)].clear();
}

// Unlike setImage, this keeps the smaller levels with their present pixels. updateLevels is the
// call that carries a changed part down into them.
void VXImageDataSource::replaceLevelZeroImage(VXImageRef image) {
    std::lock_guard<std::mutex> guard(mMutex);
    VXImageMipMapEntry& entry = mLevels[0];
    if (image) tagImage(image, 0);
    entry.setImage(image);
    // Same size in the usual case; a different one re-sizes the bits.
    entry.resetTiles(kTileSize);
}

// Level 0 stays, so each dropped level can be made from it again. Its tile bits go with it.
void VXImageDataSource::clearMipLevels() {
    std::lock_guard<std::mutex> guard(mMutex);
    for (int32_t level = 1; level < kLevelCount; ++level)
        mLevels[size_t(level)].clear();
}

// Returns a level, making and keeping it on first use. The caller holds mMutex, which is not
// recursive: methods that already hold it must call this and not GetImageAtLevel, or they would
// deadlock. On success the caller receives one reference; on failure outImage is null.
VXResult VXImageDataSource::levelImageLocked(int32_t level, int32_t flags, VXImageRef* outImage) {
    *outImage = nullptr;
    if (!validLevel(level)) return logFailure(kVXErrNoSuchItem, kGetImageAtLevel);
    const VXImageMipMapEntry& base = mLevels[0];
    // Level 0 is required even when the level asked for exists, because it is the one the others
    // are made from.
    if (!base.inUse() || !base.image()) return logFailure(kVXErrNoSuchItem, kGetImageAtLevel);
    VXImageMipMapEntry& entry = mLevels[size_t(level)];
    // Flags matter only while a level is being made; one that exists is returned as it stands.
    if (entry.inUse() && entry.image()) {
        *outImage = VXImageRetain(entry.image());
        return kVXNoErr;
    }
    VXImageOwner made;
    VXImageRef full = base.image();
    // Creates the level with the right size and layout but computes no pixels from level 0.
    // Anything that is not planar becomes interleaved.
    if (flags & kFlagNoPixels) {
        const VXRect bounds{0, 0, VXUtilsLevelSize(VXImageGetWidth(full), level),
                            VXUtilsLevelSize(VXImageGetHeight(full), level)};
        if (VXResult err = VXImageCreateWithParams2(
                bounds, VXImageGetDepth(full), VXImageGetNumPlanes(full), VXImageGetColorSpaceType(full),
                VXImageGetTransparency(full),
                VXImageGetDataSourceType(full) == kVXImagePlanar ? kVXImagePlanar : kVXImageInterleaved,
                made.out()))
            return err;
    } else {
        if (mDebugMainThread && onMainThread())
            std::fprintf(stderr, "Generating mip %d on main thread\n", level);
        // Made straight from level 0, not from the next larger level, so it does not depend on
        // which other levels exist. This runs under the lock, so other threads using the source
        // wait meanwhile.
        if (VXResult err = VXImageCreateOneMip(full, level, made.out())) return err;
    }
    installLevelLocked(level, made); // the level takes its own reference
    *outImage = VXImageRetain(entry.image());
    return kVXNoErr;
}

VXResult VXImageDataSource::GetImageAtLevel(int32_t level, int32_t flags, VXImageRef* outImage) {
    if (!outImage) return logFailure(kVXErrNullObject, kGetImageAtLevel);
    std::lock_guard<std::mutex> guard(mMutex);
    return levelImageLocked(level, flags, outImage);
}

// Call it after the pixels of startLevel have changed. The rectangle is in that level's pixels,
// counted from its top-left corner. The offset moves only the tile bits that are cleared, not the
// pixels that are copied.
VXResult VXImageDataSource::updateLevels(const VXRect& rect, int32_t startLevel, float offsetX,
                                         float offsetY) {
    if (!validLevel(startLevel)) return logFailure(kVXErrNoSuchItem, "VXImageDataSource::updateLevels() ");
    std::lock_guard<std::mutex> guard(mMutex);
    return updateLevelsLocked(rect, startLevel, offsetX, offsetY);
}

VXResult VXImageDataSource::updateLevelsLocked(const VXRect& rect, int32_t startLevel, float offsetX,
                                               float offsetY) {
    // Borrowed, not retained: the lock keeps the start level in place for the whole loop.
    VXImageRef source = mLevels[size_t(startLevel)].inUse() ? mLevels[size_t(startLevel)].image() : nullptr;
    const double sourceWidth = source ? VXImageGetWidth(source) : 0,
                 sourceHeight = source ? VXImageGetHeight(source) : 0;
    for (int32_t i = startLevel; i < kLevelCount; ++i) {
        VXImageMipMapEntry& entry = mLevels[size_t(i)];
        // A level nobody has asked for is not made here; it will be made whole from the current
        // level 0 later.
        if (!entry.inUse() || !entry.image()) continue;
        // The changed part at this level, in the level's pixels.
        double x0 = rect.x, y0 = rect.y, x1 = double(rect.x) + rect.width, y1 = double(rect.y) + rect.height;
        // The start level already holds the new pixels, so only its tile bits need work. Each
        // level below it is refreshed from the start level directly.
        if (i > startLevel) {
            if (!source) {
                // Nothing to refresh this level from: drop it so that it is
                // made again from level 0 when it is asked for.
                entry.clear();
                continue;
            }
            VXImageRef level = entry.image();
            // The level's own scale, not the nominal 2^-n: a level of an odd
            // size was rounded, and its last pixel covers the source's last
            // column or row.
            const double sx = VXImageGetWidth(level) / sourceWidth,
                         sy = VXImageGetHeight(level) / sourceHeight;
            // Clamped to the level, since the caller's rectangle may reach past the image.
            x0 = std::max(0.0, x0 * sx), y0 = std::max(0.0, y0 * sy);
            x1 = std::min<double>(VXImageGetWidth(level), x1 * sx),
            y1 = std::min<double>(VXImageGetHeight(level), y1 * sy);
            if (x1 <= x0 || y1 <= y0) continue; // outside this level
            // Rounded outwards so that a partly covered level pixel is recomputed whole. Example:
            // a source 101 wide with a level 51 wide, and column 100 changed. x runs from 50.495
            // to 51, so level pixel 50 is redone.
            const int32_t dx0 = int32_t(std::floor(x0)), dy0 = int32_t(std::floor(y0));
            const int32_t dx1 = int32_t(std::ceil(x1)), dy1 = int32_t(std::ceil(y1));
            const VXRect dst{dx0, dy0, dx1 - dx0, dy1 - dy0};
            // The start-level pixels those level pixels are made of.
            const int32_t sx0 = int32_t(std::floor(dx0 / sx)), sy0 = int32_t(std::floor(dy0 / sy));
            // Back in the source, again rounded outwards: in the same example pixel 50 starts at
            // 50 * 101 / 51 = 99.02, so reading begins at column 99.
            const int32_t sx1 = int32_t(std::ceil(dx1 / sx)), sy1 = int32_t(std::ceil(dy1 / sy));
            VXRect src;
            // Rounding up can step one past the source's last column or row, so the result is cut
            // to the source.
            if (!VXRectIntersect(VXRect{sx0, sy0, sx1 - sx0, sy1 - sy0}, localBounds(source), &src)) continue;
            if (VXResult err =
                    VXImageBlit(source, toImage(source, src), level, toImage(level, dst), kVXBlitAverage))
                return err;
        }
        // Tile bits of the changed part (offset given at full resolution).
        if (entry.tileRows() > 0) {
            // The offset is scaled down to this level before the rectangle is added: with m = 0.5,
            // an offset of 512 moves the tiles by 256 level pixels.
            const double m = VXUtilsLevelToMag(i);
            const double left = offsetX * m + x0, top = offsetY * m + y0;
            // At least one pixel wide and high, so a change that shrinks to a fraction of a pixel
            // still clears a tile.
            const double right = offsetX * m + std::max(x1, x0 + 1),
                         bottom = offsetY * m + std::max(y1, y0 + 1);
            // Every tile the rectangle touches, also when it straddles a tile
            // edge.
            const int32_t firstColumn = std::max(0, int32_t(std::floor(left / kTileSize)));
            const int32_t firstRow = std::max(0, int32_t(std::floor(top / kTileSize)));
            // The right edge is exclusive. With 256-pixel tiles, a right edge of 512 gives ceil(2)
            // - 1 = column 1, while 513 gives column 2. The minimum keeps the loop inside the
            // grid.
            const int32_t lastColumn =
                std::min(entry.tileColumns() - 1, int32_t(std::ceil(right / kTileSize)) - 1);
            const int32_t lastRow =
                std::min(entry.tileRows() - 1, int32_t(std::ceil(bottom / kTileSize)) - 1);
            for (int32_t r = firstRow; r <= lastRow; ++r)
                for (int32_t c = firstColumn; c <= lastColumn; ++c)
                    entry.setTileBit(r, c, false);
        }
    }
    return kVXNoErr;
}

// Copies raw bytes from the level's buffer, making the level first if needed. Offsets count in the
// buffer's own layout, so the caller has to know the image's row size and planes.
VXResult VXImageDataSource::GetByteSequence(uint64_t offset, uint64_t length, int32_t level, void* buffer) {
    constexpr const char* kLiteral = "VXImageDataSource::GetByteSequence() ";
    if (!buffer && length > 0) return logFailure(kVXErrNullObject, kLiteral);
    std::lock_guard<std::mutex> guard(mMutex);
    VXImageOwner image;
    if (VXResult err = levelImageLocked(level, 0, image.out())) return err;
    VXResult err = kVXNoErr;
    auto* bytes = static_cast<const uint8_t*>(VXImageLockBuffer(image));
    const uint64_t size = VXImageGetByteSize(image);
    // Written as a subtraction because offset + length could wrap around in 64 bits. Testing
    // offset > size first keeps size - offset from wrapping too.
    if (!bytes || offset > size || length > size - offset) {
        err = logFailure(kVXErrNoSuchItem, kLiteral);
    } else {
        std::memcpy(buffer, bytes + offset, size_t(length));
    }
    // Reached on the range error as well, so a successful lock is always paired with an unlock.
    if (bytes) VXImageUnlockBuffer(image);
    return err;
}

// The part of a block that lies on the image, in the image's coordinates; empty when the block
// lies outside. For a 1000 x 700 image at (10, 20) and 256-pixel blocks, row 2, column 3 starts at
// local (768, 512), is cut to 232 x 188 and comes back as (778, 532).
VXRect VXImageDataSourceGetBlockRect(int32_t row, int32_t column, int32_t blockSize, VXImageRef image) {
    if (!image || blockSize <= 0 || row < 0 || column < 0) return VXRect{};
    // 64 bits, because a large column times the block size can overflow 32. The test below then
    // guarantees that the values fit when they are narrowed.
    const int64_t x = int64_t(column) * blockSize, y = int64_t(row) * blockSize;
    if (x >= VXImageGetWidth(image) || y >= VXImageGetHeight(image)) return VXRect{};
    VXRect block{int32_t(x), int32_t(y), blockSize, blockSize};
    VXRect clipped;
    VXRectIntersect(block, localBounds(image), &clipped);
    return toImage(image, clipped);
}

namespace {

// The caller's block buffer as an image of the level's layout.
VXResult wrapBlock(VXImageRef level, int32_t blockSize, void* buffer, VXImageRef* outImage) {
    // No pixels are copied: the image works directly on the caller's buffer, which must hold
    // blockSize x blockSize pixels in the level's depth and planes and outlive the image.
    return VXImageCreateMemory(VXRect{0, 0, blockSize, blockSize}, VXImageGetDepth(level),
                               VXImageGetNumPlanes(level), VXImageGetColorSpaceType(level),
                               VXImageGetTransparency(level), buffer, 0, outImage);
}

} // namespace

// Fills the caller's buffer with one block of a level. The buffer always has the full block size,
// also at the edges, and a block wholly outside the image succeeds with zeros.
VXResult VXImageDataSource::GetImageBlock(int32_t row, int32_t column, int32_t blockSize, int32_t level,
                                          void* buffer) {
    constexpr const char* kLiteral = "VXImageDataSource::GetImageBlock() ";
    if (!buffer) return logFailure(kVXErrNullObject, kLiteral);
    if (blockSize <= 0 || row < 0 || column < 0) return logFailure(kVXErrBadArgument, kLiteral);
    std::lock_guard<std::mutex> guard(mMutex);
    VXImageOwner image;
    if (VXResult err = levelImageLocked(level, 0, image.out())) return err;
    VXImageOwner memory;
    VXResult err = wrapBlock(image, blockSize, buffer, memory.out());
    if (!err) {
        const VXRect part = VXImageDataSourceGetBlockRect(row, column, blockSize, image);
        // An edge block covers only part of the buffer. The rest is zeroed before the copy, so the
        // caller never sees stale bytes there.
        if (part.width < blockSize || part.height < blockSize) err = VXImageFill(memory, 0);
        if (!err && !VXRectEmpty(part)) {
            const VXRect origin = VXImageGetBounds(image);
            // Taking off the image's origin and the block's start leaves the position inside the
            // block. The products cannot overflow here, because a non-empty part lies inside the
            // image.
            const VXRect into{part.x - origin.x - column * blockSize, part.y - origin.y - row * blockSize,
                              part.width, part.height};
            err = VXImageBlit(image, part, memory, into, kVXBlitAverage);
        }
    }
    return err;
}

// The reverse of GetImageBlock. Only the given level changes: the other levels and the tile bits
// stay, and updateLevels has to follow where they matter.
VXResult VXImageDataSource::SetImageBlock(int32_t row, int32_t column, int32_t blockSize, int32_t level,
                                          const void* buffer) {
    constexpr const char* kLiteral = "VXImageDataSource::SetImageBlock() ";
    if (!buffer) return logFailure(kVXErrNullObject, kLiteral);
    if (blockSize <= 0 || row < 0 || column < 0) return logFailure(kVXErrBadArgument, kLiteral);
    std::lock_guard<std::mutex> guard(mMutex);
    VXImageOwner image;
    if (VXResult err = levelImageLocked(level, 0, image.out())) return err;
    VXImageOwner memory;
    // The memory image only reads from the caller's buffer here.
    VXResult err = wrapBlock(image, blockSize, const_cast<void*>(buffer), memory.out());
    if (!err) {
        const VXRect part = VXImageDataSourceGetBlockRect(row, column, blockSize, image);
        // Pixels of the buffer beyond the image's edge are ignored, and a block wholly outside is
        // a success that writes nothing.
        if (!VXRectEmpty(part)) {
            const VXRect origin = VXImageGetBounds(image);
            const VXRect from{part.x - origin.x - column * blockSize, part.y - origin.y - row * blockSize,
                              part.width, part.height};
            err = VXImageBlit(memory, from, image, part, kVXBlitAverage);
        }
    }
    return err;
}

VXResult VXImageDataSource::GetNativeTile(int32_t x, int32_t y, int32_t level, int32_t flags,
                                          VXTileRef* outTile) {
    constexpr const char* kLiteral = "VXImageDataSource::GetNativeTile() ";
    // Cleared first, so that the caller finds null after any failure below.
    if (outTile) *outTile = nullptr;
    if (!outTile) return logFailure(kVXErrNullObject, kLiteral);
    std::lock_guard<std::mutex> guard(mMutex);
    VXImageOwner image;
    if (VXResult err = levelImageLocked(level, 0, image.out())) return err;
    return VXImageGetNativeTile(image, x, y, flags, outTile);
}

// Reaches only the levels that exist now. A level made or installed later does not get the setting
// from here.
void VXImageDataSource::setKeepResident(bool keep) {
    std::lock_guard<std::mutex> guard(mMutex);
    for (const VXImageMipMapEntry& entry : mLevels)
        if (entry.inUse() && entry.image()) VXImageSetKeepResident(entry.image(), keep);
}

bool VXImageDataSource::levelInUse(int32_t level) const {
    // The level is checked before mLevels is indexed; here and in the tile calls below a bad level
    // gives a neutral answer and no log line.
    if (!validLevel(level)) return false;
    std::lock_guard<std::mutex> guard(mMutex);
    return mLevels[size_t(level)].inUse();
}

bool VXImageDataSource::tileBit(int32_t level, int32_t row, int32_t column) const {
    if (!validLevel(level)) return false;
    std::lock_guard<std::mutex> guard(mMutex);
    return mLevels[size_t(level)].tileBit(row, column);
}

void VXImageDataSource::setTileBit(int32_t level, int32_t row, int32_t column, bool value) {
    if (!validLevel(level)) return;
    std::lock_guard<std::mutex> guard(mMutex);
    mLevels[size_t(level)].setTileBit(row, column, value);
}

// Affects the current grid only; a level without an image has no tiles, so nothing happens.
void VXImageDataSource::setAllTiles(int32_t level, bool value) {
    if (!validLevel(level)) return;
    std::lock_guard<std::mutex> guard(mMutex);
    mLevels[size_t(level)].setAllTiles(value);
}

// 0 for a level that has not been made yet: asking for the grid does not make the level.
int32_t VXImageDataSource::tileRows(int32_t level) const {
    if (!validLevel(level)) return 0;
    std::lock_guard<std::mutex> guard(mMutex);
    return mLevels[size_t(level)].tileRows();
}

int32_t VXImageDataSource::tileColumns(int32_t level) const {
    if (!validLevel(level)) return 0;
    std::lock_guard<std::mutex> guard(mMutex);
    return mLevels[size_t(level)].tileColumns();
}

// --- Flat entry points --------------------------------------------------------

int32_t VXImageDataSourceGetLevelCount(VXImageDataSource*) {
    // The fixed number of levels that can be asked for, not of those already made. The argument is
    // not used, so null is fine.
    return VXImageDataSource::kLevelCount;
}
int32_t VXImageDataSourceGetFirstLevel(VXImageDataSource*) {
    return 0;
}

VXResult VXImageDataSourceGetImageAtLevel(VXImageDataSource* source, int32_t level, VXImageRef* outImage) {
    // Null before any check, so a caller may look at the result whatever the code. A null source
    // or result pointer is reported as kVXErrNoSuchItem here, whereas the method itself answers
    // kVXErrNullObject for the latter.
    if (outImage) *outImage = nullptr;
    if (!source || !outImage || level < 0 || level >= VXImageDataSource::kLevelCount)
        return logFailure(kVXErrNoSuchItem, kGetImageAtLevel);
    // No flags are passed, so a level made by this call gets its pixels.
    return source->GetImageAtLevel(level, 0, outImage);
}

VXResult VXImageDataSourceGetImageBlock(VXImageDataSource* source, int32_t row, int32_t column,
                                        int32_t blockSize, int32_t level, void* buffer) {
    if (!source) return logFailure(kVXErrNullObject, "VXImageDataSource::GetImageBlock() ");
    return source->GetImageBlock(row, column, blockSize, level, buffer);
}

VXResult VXImageDataSourceSetImageBlock(VXImageDataSource* source, int32_t row, int32_t column,
                                        int32_t blockSize, int32_t level, const void* buffer) {
    if (!source) return logFailure(kVXErrNullObject, "VXImageDataSource::SetImageBlock() ");
    return source->SetImageBlock(row, column, blockSize, level, buffer);
}

VXResult VXImageDataSourceGetNativeTile(VXImageDataSource* source, int32_t x, int32_t y, int32_t level,
                                        int32_t flags, VXTileRef* outTile) {
    if (outTile) *outTile = nullptr;
    if (!source) return logFailure(kVXErrNullObject, "VXImageDataSource::GetNativeTile() ");
    return source->GetNativeTile(x, y, level, flags, outTile);
}

VXImageDataSource* VXImageDataSourceRetain(VXImageDataSource* source) {
    // Returns its argument, so a retain can stand inside an assignment; null passes through.
    if (source) source->AddRef();
    return source;
}

void VXImageDataSourceRelease(VXImageDataSource* source) {
    if (source) source->Release();
}
