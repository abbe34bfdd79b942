#pragma once
// MXImageStore cuts planes of an image into 512-pixel tiles and keeps them
// as fixed-size records in a scratch file, so a plane can be set aside and a
// tile found again by one seek. MXScratchFile is that file: a real file of
// its own under the application's cache folder (user-only), opened for
// appending or reading as needed, and removed when it is closed for good or
// destroyed, so no scratch data outlive a run. Also here: the colour
// conversion of a tile's pixels between two colour profiles (lcms2 through
// the imaging layer), used on tiles as they pass.
//
// Records: a 4-byte header (width << 16 | height) and a whole 512-row block
// of the scratch tile, whatever the tile's real size. Offsets are 64-bit, so
// files beyond 2 GiB are addressed like small ones. No lock: the data source
// that owns the store holds its own.

#include <QString>
#include <cstdint>
#include <cstdio>

#include "MXImageTile.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class KMFDoc;

class MXScratchFile {
public:
    MXScratchFile() = default;
    ~MXScratchFile() { remove(); }
    MXScratchFile(const MXScratchFile&) = delete;
    MXScratchFile& operator=(const MXScratchFile&) = delete;

    // Makes a new, empty file under `folder` (empty: "scratch" in the
    // application's cache folder, else its temporary folder), replacing any
    // file this record held. 1201 (logged) when no file can be made.
    VXResult create(const QString& folder = QString());
    // Opens the file for appending / for reading (closing what was open).
    // 1201 (logged) when it cannot be opened or there is no file.
    VXResult openAppend();
    VXResult openRead();
    // Closes the stream; 1202 (logged) when buffered data could not be
    // written. The file stays.
    VXResult close();
    // Closes and deletes the file.
    void remove();

    const QString& path() const { return mPath; }
    FILE* stream() const { return mStream; }
    bool isOpen() const { return mStream != nullptr; }

private:
    QString mPath;
    FILE* mStream = nullptr;
};

class MXImageStore {
public:
    static constexpr int32_t kTileSize = 512;

    MXImageStore() { init(); }
    ~MXImageStore() { release(); }
    MXImageStore(const MXImageStore&) = delete;
    MXImageStore& operator=(const MXImageStore&) = delete;

    void init();
    void release();
    // Attaches the store's own access to the images and sizes the grid for
    // width x height pixels; the scratch tile is 512 x 512 samples of the
    // destination's sample size.
    VXResult attach(KMFDoc* document, int32_t width, int32_t height, VXImageRef source,
                    VXImageRef destination);

    // Appends the plane's tiles, row by row, to the open file.
    VXResult writePlaneTiles(const MXPlaneEntry& entry, MXScratchFile* file);
    // Appends one record: `rect` of the plane, packed, in a 512-row block.
    VXResult writeTile(const MXPlaneEntry& entry, MXScratchFile* file, const MXRect& rect);
    // Plane `plane` of the document's layer at index `layer`: opens the file
    // for appending, writes the plane's tiles and closes it again.
    VXResult writeLayerPlaneTiles(int32_t layer, int32_t plane, MXScratchFile* file);
    // Entry `index` of the access's extra planes, the same way; 1005 for an
    // index outside that list.
    VXResult writeExtraPlaneTiles(int32_t index, MXScratchFile* file);
    // Reads record (col, row) back into `tile`, set up at the record's place
    // and size, single-plane. The file must be open for reading.
    VXResult readTile(MXScratchFile* file, int32_t col, int32_t row, MXImageTile* tile);
    // The tiles a scene covers: first and last row and column, inclusive,
    // clamped to the grid.
    MXRect tileRange(const MXScene& scene) const;
    // Bytes of one record.
    int64_t recordBytes() const { return 4 + int64_t(scratch.pixelHeight()) * scratch.rowBytes; }

    KMFDoc* document = nullptr;
    MXImageAccess access;

private:
    // Opens the file for appending, writes the plane's tiles, closes it.
    VXResult appendPlane(const MXPlaneEntry& entry, MXScratchFile* file);
    // A record without pixels (header 0), for grid cells past the plane.
    VXResult writeEmptyRecord(MXScratchFile* file);
    // The tile block, made at the first tile written after an attach.
    VXResult reserveScratch();

public:
    int32_t tileSize = kTileSize;
    int32_t colourPlanes = 0;
    int32_t pixelBytes = 0;
    int32_t planeBytes = 0;
    MXImageTile scratch;
    int32_t imageMode = -1;
    int32_t tilesAcross = 0;
    int32_t tilesDown = 0;
};

// Converts the colour channels of `source` from profile `from` to profile
// `to` into `destination` (which may be `source`: in place). The tiles must
// have the same pixel size and sample size (1 or 2 bytes); each holds the
// channels of its profile's colour space, plus one alpha channel when its
// flag says so, which is carried over. 1208 for an unusable profile, 1020
// for channels that do not fit the profile, 1206 for a sample size, 1005 for
// tiles that do not match.
VXResult mxConvertTileColour(const MXImageTile& source, VXColorProfileRef from, MXImageTile* destination,
                             VXColorProfileRef to);
