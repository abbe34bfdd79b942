#pragma once
// The tile-file writer of the tiling output: cuts a finished image into
// overlapping tiles and saves each tile as an image file named after the
// base name with " R<row>C<column>" and the file type's extension, in the
// model's tiling folder, with the run's resolution as its density. A tile
// never replaces an existing file: the writer picks an unused name.

#include <QString>
#include <cstdint>

#include "MXRecords.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class GXModel;
class MXProgress;

class GXTileImage {
public:
    GXTileImage() = default;
    ~GXTileImage();
    GXTileImage(const GXTileImage&) = delete;
    GXTileImage& operator=(const GXTileImage&) = delete;

    // Takes the tile sizes, grid, resolution, file type and folder of the
    // run; 1005 for a file type outside the table.
    VXResult setup(GXModel* model, const MXRunRecord& record, int32_t densityUnit, MXProgress* progress,
                   const QString& folder);
    // Writes every tile of the image; 0 or the first failure (1007 only for
    // the user's cancel; a full disk or a refused folder keeps its own code).
    VXResult writeTiles(VXImageRef image, const QString& baseName);
    VXResult saveTile(VXImageRef image, const VXRect& tileRect, const QString& baseName, int32_t row,
                      int32_t column);

    int32_t columns() const { return mColumns; }
    int32_t rows() const { return mRows; }
    const QString& extension() const { return mExtension; }

private:
    GXModel* mModel = nullptr;
    QString mFolder;
    int32_t mFormat = 0;
    QString mExtension;
    double mTileWidth = 0, mTileHeight = 0, mOverlap = 0;
    double mResolution = 0;
    int32_t mDensityUnit = 1;
    int32_t mRows = 0, mColumns = 0;
    MXProgress* mProgress = nullptr;
};
