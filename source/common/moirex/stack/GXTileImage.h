#pragma once
// The tile-file writer of the tiling output: cuts a finished image into
// overlapping tiles and saves each tile as an image file named after the
// base name with " R<row>C<column>" and the file type's extension, in the
// model's tiling folder, with the run's resolution as its density. Each tile
// is a document the module host makes (one layer, "Tile Layer"); with
// gallery wrap on in the run, the tile gets its wrap border (wings) around
// it; its pixels are converted from the working ProPhoto profile to the
// model's output profile before saving. A tile never replaces an existing
// file (the writer picks an unused name) and never leaves the folder,
// whatever the base name holds.

#include <QString>
#include <cstdint>

#include "MXRecords.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class GXModel;
class KMFHost;
class MXProgress;

class GXTileImage {
public:
    GXTileImage() = default;
    ~GXTileImage();
    GXTileImage(const GXTileImage&) = delete;
    GXTileImage& operator=(const GXTileImage&) = delete;

    // Takes the tile sizes, grid, resolution, file type, gallery wrap and
    // folder of the run; 1005 for a file type outside the table (the writer
    // then writes nothing).
    VXResult setup(KMFHost* host, GXModel* model, const MXRunRecord& record, int32_t densityUnit,
                   MXProgress* progress, const QString& folder);
    // Writes every tile of the image (colour samples in the working ProPhoto
    // profile); 0 or the first failure (1007 only for the user's cancel; a
    // full disk or a refused folder keeps its own code and the log names the
    // tile).
    VXResult writeTiles(VXImageRef image, const QString& baseName);
    VXResult saveTile(VXImageRef image, const VXRect& tileRect, const QString& baseName, int32_t row,
                      int32_t column);
    // The file name of a tile: the base name's last path component without
    // its extension (separators never survive), " R<row>C<column>" and the
    // extension.
    static QString tileFileName(const QString& baseName, int32_t row, int32_t column,
                                const QString& extension);

    int32_t columns() const { return mColumns; }
    int32_t rows() const { return mRows; }
    const QString& extension() const { return mExtension; }
    // The path the last saveTile wrote or tried to write.
    const QString& lastTilePath() const { return mLastTilePath; }

private:
    VXResult saveTileDocument(VXImageRef tile, const VXRect& tileRect, const QString& path);

    GXModel* mModel = nullptr;
    KMFHost* mHost = nullptr;
    MXRunRecord mRecord;
    QString mFolder;
    int32_t mFormat = -1; // -1: no valid file type was set up
    QString mExtension;
    double mTileWidth = 0, mTileHeight = 0, mOverlap = 0;
    double mResolution = 0;
    int32_t mDensityUnit = 1;
    bool mGalleryWrap = false;
    int32_t mWrapThickness = 0;
    int32_t mRows = 0, mColumns = 0;
    MXProgress* mProgress = nullptr;
    int32_t mTileIndex = 0;
    QString mLastTilePath;
};
