#pragma once
// The crop, document-size and tiling filters of the resize stack.
//
// GXFilterCrop passes its input through inside the crop rectangle (or
// whole, with ignoreCrop). GXFilterDocumentSize is the resize itself: a plain
// smooth blit for reductions, the scaling engine through the data source for
// every enlargement. GXFilterTiling writes the tile
// files at full size and passes the image through; its preview draws the
// tile grid over the image.

#include <vector>

#include "GXFilter.h"
#include "MXRecords.h"
#include "vx/imaging/VXColorProfile.h"

class GXModel;
class KMFDoc;
class KMFHost;
class MXAction;
class MXCustomDataSource;

class GXFilterCrop : public GXFilter {
public:
    GXFilterCrop();
    GXFilterCrop* makeCopy() const;
    QVariantMap attributes() const override;
    QString description() const override;

    void setCropRect(const MXRectF& rect) { setParamRect("CropRect", rect); }
    // "CropRect" at the preview scale, made whole.
    MXRectF cropRect() const;
    bool outputExtent(MXRectF* extent) const override;
    // The input's pixels inside the output extent; nothing else is drawn.
    VXResult applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress* progress) override;
    VXResult renderPreview(VXImageRef output, const MXRectF& rect) override;

    bool ignoreCrop = false;
    static constexpr MXRectF kDefaultCropRect{-500000, -500000, 1000000, 1000000};

protected:
    ~GXFilterCrop() override = default;
};

// The objects the resize filters hold (each retained; the document is not).
struct GXFilterObjects {
    KMFDoc* document = nullptr;
    KMFHost* host = nullptr;
    GXModel* model = nullptr;
    MXAction* action = nullptr;
    MXCustomDataSource* dataSource = nullptr;
};

class GXResizeFilter : public GXFilter {
public:
    const GXFilterObjects& objects() const { return mObjects; }

protected:
    GXResizeFilter(const char* name, const GXFilterObjects& objects);
    ~GXResizeFilter() override;
    void holdObjects(const GXFilterObjects& objects);

    GXFilterObjects mObjects;
};

class GXFilterDocumentSize : public GXResizeFilter {
public:
    GXFilterDocumentSize(const MXRectF& outputExtent, const GXFilterObjects& objects);
    GXFilterDocumentSize* makeCopy() const;
    QVariantMap attributes() const override;
    QString description() const override;
    bool outputExtent(MXRectF* extent) const override;
    // Prepares the action, then scales the input into the output: a smooth
    // blit when neither side grows, else the engine writes the input's
    // planes, resampled, into the output.
    VXResult applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress* progress) override;
    // The same picture without the action: a smooth blit at the preview scale.
    VXResult renderPreview(VXImageRef output, const MXRectF& rect) override;
    // Whether the last applyToCPUImage used the engine (for tests).
    bool usedEngine() const { return mUsedEngine; }

    // An enlargement written straight as a document's pixels: each band the
    // engine writes goes through `conversion` (from the working profile to
    // the document's, see GXStackCtrlr::documentTransform) into an output
    // of `depth`. Reductions keep the working pixels. Null: working pixels
    // always (the default). The transform is retained.
    // `rounded`: the conversion gives 16-bit samples that an 8-bit output
    // takes rounded (MXLayerRecord::roundAfterConversion).
    void setDocumentConversion(VXColorTransformRef conversion, int32_t depth, bool rounded = false);
    // Whether the last applyToCPUImage wrote the document's pixels.
    bool wroteDocumentPixels() const { return mWroteDocumentPixels; }
    // The conversion's depth for an enlargement with a conversion; the
    // input's otherwise.
    int32_t outputDepth() const override;
    // An enlargement written as a document's pixels (the conversion above:
    // 8 bits rounded from the 16-bit conversion, or 16 bits), or without a conversion as the working pixels,
    // hands each band of whole rows to `sink` as the engine finishes it instead of keeping the result (a
    // file written in bands): the output image is then one row, its origin and layout only, and
    // rowsHandedOn() says so. Null: the whole result in the output (the default). Not owned; it must
    // outlive the render.
    void setRowSink(const MXRowSink* sink) { mRowSink = sink; }
    bool rowsHandedOn() const { return mRowsHandedOn; }
    VXRect outputAllocation(const VXRect& rect) const override;

    MXRectF extent;

protected:
    ~GXFilterDocumentSize() override = default;
    // Whether `out` is larger than `in` on either side (the engine's case).
    static bool enlarges(const VXRect& in, const VXRect& out);
    bool mUsedEngine = false;
    VXColorTransformOwner mConversion;
    int32_t mConversionDepth = 0;
    bool mConversionRounded = false;
    bool mWroteDocumentPixels = false;
    // Whether an enlargement of the input's extent streams its rows.
    bool streamsRows() const;
    const MXRowSink* mRowSink = nullptr;
    bool mRowsHandedOn = false;
};

// The tile grid as the preview draws it: tile size and overlap at the
// preview scale (never above full size), and the counts.
struct GXTileGrid {
    double tileWidth = 0;
    double tileHeight = 0;
    double overlap = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    float innerLine = 2;
    float outerLine = 3;
};

class GXFilterTiling : public GXResizeFilter {
public:
    explicit GXFilterTiling(const GXFilterObjects& objects);
    GXFilterTiling* makeCopy() const;
    QVariantMap attributes() const override;
    QString description() const override;
    // False when the model's tiles have no size at this scale: the preview
    // then shows the input without a grid.
    bool grid(GXTileGrid* grid) const;
    // Writes the tile files (the action's tiling pass), then copies the input
    // through unchanged.
    VXResult applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress* progress) override;
    // The input with the grid drawn over it when showGrid is set: each
    // tile's outline, a dark line inside a light one.
    VXResult renderPreview(VXImageRef output, const MXRectF& rect) override;

    bool showGrid = true;

protected:
    ~GXFilterTiling() override = default;
};
