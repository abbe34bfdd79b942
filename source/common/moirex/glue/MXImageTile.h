#pragma once
// The pixel blocks that cross the boundary between the document's images and
// the scaling engine: MXBuffer (an owned byte store), MXImageTile (a block of
// interleaved pixels described by an MXScene) and MXImageAccess (reads and
// writes planes of a source and a destination image into and out of tiles).
// None of them locks: the data source that owns them holds its own mutex.
//
// Tile coordinates are pixels of the image with its top-left pixel at 0, 0,
// whatever the origin of the image's bounds.

#include <cstdint>
#include <vector>

#include "MXScene.h"
#include "MXUtils.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class KMFDoc;

// Integer pixel rounding of the glue (roundPixels as an integer).
int32_t mxRound(double value);
// First pixel and pixel count of a scaled span.
inline int32_t mxPixelStart(double origin, double scale) {
    return mxRound(origin * scale);
}
inline int32_t mxPixelCount(double origin, double length, double scale) {
    return mxRound((origin + length) * scale) - mxRound(origin * scale);
}

class MXBuffer {
public:
    MXBuffer() = default;
    MXBuffer(const MXBuffer&) = delete;
    MXBuffer& operator=(const MXBuffer&) = delete;
    virtual ~MXBuffer();
    virtual uint8_t* data() const { return mData; }
    virtual int64_t size() const { return mSize; }
    // 0, or -1 for a length that is not positive or memory that cannot be
    // had (nothing is kept then).
    int32_t allocate(int64_t length);
    void release();

protected:
    uint8_t* mData = nullptr;
    int64_t mSize = 0;
};

class MXImageTile : public MXBuffer {
public:
    MXImageTile() = default;
    uint8_t* data() const override { return externalData ? externalData : mData; }

    void setup(const MXScene& scene, int32_t channels, int32_t bytesPerSample, bool hasAlpha);
    void reset();
    // (pixel height + 1) x rowBytes bytes; -1 when not positive or no memory.
    int32_t allocate();
    // 0 when the own buffer already holds the pixels, else allocate.
    int32_t reserve();
    void clear() { fill(0); }
    void fill(uint8_t value);
    // Copies the part of `source` covered by `region` (a rectangle in the
    // units of both tiles, at their common scale) to the same place in this
    // tile. Pixels carry over channel by channel; channels this tile has and
    // the source lacks become full (opaque). Nothing is copied unless the
    // region lies inside both tiles.
    VXResult copyRegion(const MXScene& region, const MXImageTile& source);
    // A new single-channel tile of this geometry with sample `index` of
    // every pixel; null (and 1005 logged) for a channel it does not have.
    MXImageTile* extractChannel(int32_t index) const;
    // A new tile for `region` (taken at this tile's scale) with this tile's
    // channels, sample size and alpha flag and its pixels copied; null when
    // the region is empty or not inside this tile, or memory runs out.
    MXImageTile* subTile(const MXScene& region) const;
    // Fills this tile from `count` single-channel tiles of its geometry and
    // sample size, tile j giving channel j. 16-bit input samples are in
    // network (big-endian) order, as raw files and plane dumps hold them,
    // and come out in the machine's order. 1005 for tiles that do not match
    // or a buffer too small for them.
    VXResult interleave(const MXImageTile* const* planes, int32_t count);
    // Exchanges samples 0 and 2 of every pixel; 1005 unless 8 or 16-bit
    // with at least three channels.
    VXResult swapRedBlue();
    // Single-channel tiles only (1005 otherwise): every 16-bit sample is
    // byte-swapped and shifted right by `shift` (modulo 32); 8-bit tiles are
    // left alone.
    VXResult swapAndShift(int32_t shift);
    // 16-bit samples between the 0 ... 32768 range and the full range:
    // expand (single-channel only, 1005 otherwise) doubles with a ceiling of
    // 65535, reduce halves every sample of every channel. 8-bit tiles are
    // left alone.
    VXResult expandTo16Bit();
    VXResult reduceTo15Bit();
    // A black-and-white checkerboard of `squares` squares across, the
    // top-left one black; 1005 when that leaves squares under one pixel.
    VXResult fillChecker(int32_t squares);
    // Reads pixel height x rowBytes bytes from a raw file into the tile; -1
    // when it cannot be opened or holds fewer bytes.
    int32_t readRaw(const char* path);

    int32_t pixelLeft() const { return mxPixelStart(scene.left, scene.scaleX); }
    int32_t pixelTop() const { return mxPixelStart(scene.top, scene.scaleY); }
    int32_t pixelWidth() const { return mxPixelCount(scene.left, scene.width, scene.scaleX); }
    int32_t pixelHeight() const { return mxPixelCount(scene.top, scene.height, scene.scaleY); }

    MXScene scene{1, 1, 0, 0, 0, 0};
    int32_t channels = 0;
    int32_t rowBytes = 0;
    int32_t pixelBytes = 0;
    int32_t bytesPerSample = 0;
    uint8_t* externalData = nullptr;
    bool hasAlpha = false;
};

// One plane of an image the access reads or writes.
struct MXPlaneEntry {
    int32_t kind = 0; // 0 source, 1 destination, 3 layer, 4 composite source
    int32_t plane = 0;
    MXRect bounds;
    VXImageRef image = nullptr; // not retained
};

class MXImageAccess {
public:
    MXImageAccess() = default;
    ~MXImageAccess() { release(); }
    MXImageAccess(const MXImageAccess&) = delete;
    MXImageAccess& operator=(const MXImageAccess&) = delete;

    void init();
    void release();
    VXResult attach(KMFDoc* document, VXImageRef source, VXImageRef destination);

    VXResult readPlane(const MXPlaneEntry& entry, MXImageTile* tile);
    VXResult readSourcePlane(int32_t index, MXImageTile* tile);
    VXResult readDestinationPlane(int32_t index, MXImageTile* tile);
    // Planes 0 ... tile channels - 1 of the source, interleaved.
    VXResult readSourcePixels(MXImageTile* tile);
    VXResult writePlane(const MXPlaneEntry& entry, const MXImageTile& tile);
    VXResult writeImagePlane(VXImageRef image, int32_t plane, const MXImageTile& tile);
    VXResult writeDestinationPlane(int32_t index, const MXImageTile& tile);
    VXResult writeDestinationAlpha(const MXImageTile& tile);
    VXResult commitTile(int32_t, const MXImageTile&) { return kVXNoErr; }
    // Rebuild the source entries (its first three planes) or the
    // destination entries (all its planes) from the attached images.
    VXResult buildSourceEntries();
    VXResult buildDestinationEntries();
    // Empties the list of extra planes (attach leaves it empty too).
    void clearExtraPlanes() {
        extraPlanes.clear();
        extraPlaneCount = 0;
    }

    int32_t planeCount() const { return source ? VXImageGetNumPlanes(source) : 0; }
    int32_t transparency() const { return source ? VXImageGetTransparency(source) : 0; }
    int32_t colourPlaneCount() const { return planeCount() - transparency(); }
    int32_t planeBytes() const { return source ? VXImageGetPlaneBytes(source) : 0; }
    int32_t destinationPlaneBytes() const { return destination ? VXImageGetPlaneBytes(destination) : 0; }
    size_t columnBytes() const { return source ? VXImageGetColBytes(source) : 0; }

    KMFDoc* document = nullptr;
    VXImageOwner source;      // a reference of its own
    VXImageOwner destination; // a reference of its own
    int32_t imageMode = 0;
    int32_t imageDepth = 0;
    int32_t layerCount = -1;
    int32_t sourcePlaneCount = -1;
    int32_t destinationPlaneCount = -1;
    std::vector<MXPlaneEntry> sourcePlanes;
    std::vector<MXPlaneEntry> destinationPlanes;
    // Planes set aside besides the source and destination ones.
    int32_t extraPlaneCount = -1;
    int32_t extraPlaneIndex = -1;
    std::vector<MXPlaneEntry> extraPlanes;
};

// Writes every 16-bit sample of a block of `rows` rows of `rowBytes` bytes
// shifted right by one into `dst` (which may be `src`).
void halveSamples(uint8_t* dst, const uint8_t* src, size_t rowBytes, size_t rows);
// `a` when `b` divides it, else the next multiple of `b` above it (`a` for
// b <= 0).
int64_t roundUpToMultiple(int64_t a, int64_t b);

// Moves plane `plane` of `rect` (in the image's coordinates) between the
// image and a buffer of one sample a pixel (rowBytes 0: packed), like the
// library's plane read and write: only the part inside the bounds moves,
// landing at its offset from the rectangle's origin. 8 and 16-bit samples
// are copied with fixed-size loops; other images go the library's way.
VXResult mxTransferPlane(VXImageRef image, const VXRect& rect, int32_t plane, uint8_t* buffer,
                         size_t rowBytes, bool toImage);

// A pixel rectangle of an image in the coordinates its read and write
// functions take (its bounds' origin added).
VXRect mxImageRect(VXImageRef image, int32_t x, int32_t y, int32_t width, int32_t height);
