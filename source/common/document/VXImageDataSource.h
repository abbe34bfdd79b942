#pragma once
// The mip-mapped image source of a layer or layer mask. Level 0 is the full
// image; levels 1 ... 19 are reduced copies (level n at 2^-n), made on demand
// from level 0 or taken over from the mips a file carried. Every level also
// keeps one bit per 512-pixel tile, cleared where the level's pixels changed,
// so the preview knows which tiles to render again.
//
// Threads: views, tools and renders ask for levels from several threads while
// the GUI thread replaces the layer's image or drops its reduced levels. Every
// image this source hands out carries a reference of its own for the caller,
// and every path that makes, replaces, clears or writes a level holds the
// source's mutex, so a render thread never holds a level that another thread
// has freed. Pixels written through a handed-out image (a tool painting into
// level 0) are the writer's to serialise (the document's layer mutex).
//
// Rectangles, blocks and tile bits are counted from the top-left pixel of the
// level's image, whatever the image's bounds origin, so a layer placed at
// (-3, 5) has the same block grid on every level.
//
// No Qt: the source sits between the imaging layer and the documents.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXTile.h"

class VXImageDataSource;

// The events interface a data source's owner implements (layers take none).
class VXImageDataSourceEvents {
public:
    virtual ~VXImageDataSourceEvents() = default;
    virtual void imageDataSourceChanged(VXImageDataSource* source, int32_t event) = 0;
};

// One mip level: its image and its tile bits (bit index row * tileColumns +
// column; 0 means the tile changed since it was last rendered).
class VXImageMipMapEntry {
public:
    VXImageMipMapEntry() = default;
    ~VXImageMipMapEntry();
    VXImageMipMapEntry(const VXImageMipMapEntry&) = delete;
    VXImageMipMapEntry& operator=(const VXImageMipMapEntry&) = delete;

    // Retains the new image, releases the old one; the level is in use while
    // it has an image. The tile bits are left as they are.
    void setImage(VXImageRef image);
    // Sizes the bit vector to the image's tiles (each count rounded up); bits
    // added are 0.
    void resetTiles(int32_t tileSize);
    // Not in use, no image, no bits.
    void clear();
    void setAllTiles(bool value);
    // Outside the vector: false, and setting does nothing.
    bool tileBit(int32_t row, int32_t column) const;
    void setTileBit(int32_t row, int32_t column, bool value);

    VXImageRef image() const { return mImage; }
    bool inUse() const { return mInUse; }
    int32_t tileRows() const { return mTileRows; }
    int32_t tileColumns() const { return mTileColumns; }

private:
    VXImageRef mImage = nullptr;
    bool mInUse = false;
    int32_t mTileRows = 0;
    int32_t mTileColumns = 0;
    std::vector<uint8_t> mTileBits;
};

class VXImageDataSource : public CBaseCore {
public:
    static constexpr int32_t kLevelCount = 20;
    static constexpr int32_t kTileSize = 512;
    // Kinds put on every level image as its second reference value.
    static constexpr int32_t kKindLayer = 2;
    static constexpr int32_t kKindMask = 3;
    // GetImageAtLevel flag: make a missing level without computing its pixels.
    static constexpr int32_t kFlagNoPixels = 0x1;

    VXImageDataSource();

    // Retains the name (the layer's), releases the previous one.
    void setName(CFStringRef name);
    // The name with one reference for the caller (null when none).
    CFStringRef copyName() const;

    // Makes `image` level 0 after checking it: grey or CMYK at 8 or 16 bits,
    // or RGB at 8 or 16 bits with 3 or 4 planes. 1020 (logged) for anything
    // else, leaving level 0 empty.
    VXResult initialize(int32_t kind, void* refCon, VXImageRef image);
    // Takes entries 1 ... count-1 as levels 1 ... count-1 (entry 0 stands for
    // the layer image and is skipped; entries past level 19 and null entries
    // are ignored).
    void adoptMipLevels(const std::vector<VXImageRef>& images);
    // Makes the image the given level (null clears it); -1 for a level
    // outside 0 ... 19.
    VXResult setLevelImage(int32_t level, VXImageRef image);
    // A new level 0 (new pixels or bounds): levels 1 ... 19 are dropped.
    void setImage(VXImageRef image);
    // The layer's pixels were made private: level 0 takes the new image and
    // the reduced levels stay (their pixels are still right).
    void replaceLevelZeroImage(VXImageRef image);
    // Drops levels 1 ... 19; level 0 and its tile bits stay.
    void clearMipLevels();

    // The image of a level with one reference for the caller, making the
    // level when it is missing (flags kFlagNoPixels: without computing its
    // pixels). -1 and no image for a level outside 0 ... 19 or without
    // level 0. Every failure is logged.
    virtual VXResult GetImageAtLevel(int32_t level, int32_t flags, VXImageRef* outImage);

    // `rect` of level `startLevel` changed (offset: added at full
    // resolution when the tile bits are found): the levels above it that
    // exist are brought up to date inside the rectangle and the covered tile
    // bits of every level from startLevel up are cleared. -1 for a level
    // outside 0 ... 19; the first failing blit ends the update with its code.
    VXResult updateLevels(const VXRect& rect, int32_t startLevel, float offsetX = 0, float offsetY = 0);

    // `length` bytes from byte `offset` of the level image's buffer. -1 when
    // the level cannot be had, its buffer cannot be locked or the range lies
    // outside it.
    VXResult GetByteSequence(uint64_t offset, uint64_t length, int32_t level, void* buffer);
    // One square block of blockSize x blockSize pixels at (row, column) of the
    // block grid, interleaved at the level's depth and planes, packed rows.
    // Parts of the block outside the level read as 0 and are not written.
    VXResult GetImageBlock(int32_t row, int32_t column, int32_t blockSize, int32_t level, void* buffer);
    VXResult SetImageBlock(int32_t row, int32_t column, int32_t blockSize, int32_t level, const void* buffer);
    // The level image's native 512-pixel tile holding (x, y), in the level
    // image's coordinates. The caller releases the tile.
    VXResult GetNativeTile(int32_t x, int32_t y, int32_t level, int32_t flags, VXTileRef* outTile);
    // Passed to every level image in use.
    void setKeepResident(bool keep);

    // Read-outs of a level's state (false / 0 for a level out of range).
    bool levelInUse(int32_t level) const;
    bool tileBit(int32_t level, int32_t row, int32_t column) const;
    void setTileBit(int32_t level, int32_t row, int32_t column, bool value);
    void setAllTiles(int32_t level, bool value);
    int32_t tileRows(int32_t level) const;
    int32_t tileColumns(int32_t level) const;
    int32_t tileSize() const { return kTileSize; }
    int32_t imageKind() const { return mImageKind; }
    void* imageRefCon() const { return mImageRefCon; }
    // Prints a line when a level is computed on the main thread (diagnostics).
    void setDebugMainThread(bool on) { mDebugMainThread = on; }

protected:
    ~VXImageDataSource() override;

private:
    static bool validLevel(int32_t level) { return level >= 0 && level < kLevelCount; }
    void tagImage(VXImageRef image, int32_t level) const;
    // Callers hold mMutex.
    void installLevelLocked(int32_t level, VXImageRef image);
    VXResult levelImageLocked(int32_t level, int32_t flags, VXImageRef* outImage);
    VXResult updateLevelsLocked(const VXRect& rect, int32_t startLevel, float offsetX, float offsetY);

    mutable std::mutex mMutex;
    std::array<VXImageMipMapEntry, kLevelCount> mLevels;
    CFStringRef mName = nullptr;
    VXTileRef mTile = nullptr;
    int32_t mImageKind = 0;
    void* mImageRefCon = nullptr;
    bool mDebugMainThread = false;
};

// --- Flat entry points ----------------------------------------------------
int32_t VXImageDataSourceGetLevelCount(VXImageDataSource* source); // always 20
int32_t VXImageDataSourceGetFirstLevel(VXImageDataSource* source); // always 0
// -1 and a null image for a null source or a level outside 0 ... 19; else
// GetImageAtLevel with flags 0 (one reference for the caller).
VXResult VXImageDataSourceGetImageAtLevel(VXImageDataSource* source, int32_t level, VXImageRef* outImage);
VXResult VXImageDataSourceGetImageBlock(VXImageDataSource* source, int32_t row, int32_t column,
                                        int32_t blockSize, int32_t level, void* buffer);
VXResult VXImageDataSourceSetImageBlock(VXImageDataSource* source, int32_t row, int32_t column,
                                        int32_t blockSize, int32_t level, const void* buffer);
VXResult VXImageDataSourceGetNativeTile(VXImageDataSource* source, int32_t x, int32_t y, int32_t level,
                                        int32_t flags, VXTileRef* outTile);
VXImageDataSource* VXImageDataSourceRetain(VXImageDataSource* source);
void VXImageDataSourceRelease(VXImageDataSource* source);
// The block (row, column, blockSize) clipped to the image, in the image's
// coordinates; empty when they do not meet.
VXRect VXImageDataSourceGetBlockRect(int32_t row, int32_t column, int32_t blockSize, VXImageRef image);
// The four-character image-mode code of an image ('rgba', 'gr16', ...), 0
// for a combination a data source does not take.
uint32_t VXImageDataSourceGetImageMode(VXImageRef image);
