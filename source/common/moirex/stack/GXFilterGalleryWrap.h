#pragma once
// The gallery-wrap filters of the resize stack. GXFilterGalleryWrapWings
// draws the eight wings around its input: the image mirrored at its edges,
// or (stretch) the quarter of the wrap width next to each edge stretched
// over the whole wing. GXFilterGalleryWrap puts the preview together (wings,
// optional blur and tint, the photo on top, the fold marked) and, at full
// size, has the engine glue build the border and copies the photo into the
// middle.

#include "GXFilterDocumentSize.h"

class GXFilterGalleryWrapWings : public GXFilter {
public:
    GXFilterGalleryWrapWings();
    GXFilterGalleryWrapWings* makeCopy() const;
    QVariantMap attributes() const override;
    QString description() const override;
    // The input's extent grown on every side by the wrap size at the scale.
    bool outputExtent(MXRectF* extent) const override;
    // Draws the wings (and the image in the middle) into `output`.
    VXResult renderPreview(VXImageRef output, const MXRectF& rect) override;
    VXResult applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress*) override {
        return renderPreview(output, rect);
    }
    // The source pixel the wings show at output pixel (x, y), both relative
    // to the input's top-left; inside the image it is (x, y) itself.
    void wingSource(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* sx, int32_t* sy) const;

protected:
    ~GXFilterGalleryWrapWings() override = default;
};

class GXFilterGalleryWrap : public GXResizeFilter {
public:
    explicit GXFilterGalleryWrap(const GXFilterObjects& objects);
    GXFilterGalleryWrap* makeCopy() const;
    QString description() const override;
    void setScaleFactor(float factor) override;
    // With gpuPreview the input's extent (the preview draws the wings around
    // it), else the wrapped extent: the input grown right and down by twice
    // the wrap thickness at the scale.
    bool outputExtent(MXRectF* extent) const override;
    // The input grown on every side by the wings.
    bool previewExtent(MXRectF* extent) const override;
    // The preview composite on the processor: wings, a blur of radius
    // scale x 5 when soft, the tint when its opacity is above 0, the photo
    // itself on top and the fold marked around it.
    VXResult renderPreview(VXImageRef output, const MXRectF& rect) override;
    // Full size: the engine glue writes the border into `output`, then the
    // photo is copied into its middle; without a wrap in the run the input
    // is copied through.
    VXResult applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress* progress) override;
    GXFilterGalleryWrapWings* wings() const { return mWings; }
    // Sub-steps the last preview used (for tests).
    bool lastPreviewBlurred() const { return mLastBlurred; }
    bool lastPreviewTinted() const { return mLastTinted; }

    bool gpuPreview = true;

protected:
    ~GXFilterGalleryWrap() override;
    GXFilterGalleryWrapWings* mWings = nullptr;
    bool mLastBlurred = false;
    bool mLastTinted = false;
};
