#pragma once
// The filter side of the resize stack: each bundle of the stack (crop,
// document size, tiling, gallery wrap) owns one filter that answers for its
// output extent and fills an output image on the processor. There is no
// graphics-card path on this platform: where the edit stack would draw a
// filter's preview with shaders, renderPreview draws the same picture into
// an image on the processor.
//
// GXFilter is the part of the edit stack's filter base these filters use:
// the input image (an extent in preview pixels and, for processor work, its
// pixels), the preview scale factor and named parameters. Filters are
// reference counted, made on the GUI thread and used by the thread that
// renders the stack; they take no lock.

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <string>

#include "GXFilterGeometry.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/imaging/VXImage.h"

class MXProgress;

// A filter's input: where it lies in preview pixels and its pixels (an
// image whose bounds are the extent made whole; may be null for extent-only
// questions).
struct GXFilterImage {
    MXRectF extent;
    VXImageRef image = nullptr; // retained by the filter holding it
};

// The resize stack's filters are edit-stack filters: the stack sets their
// input (setInputImageAtIndex, slot 0), scale factor, preview flag and
// parameters and takes outputImage; the resize stack's own code also uses
// the extent-aware input and the two drawing entry points below.
class GXFilter : public VXCoreFilter {
public:
    explicit GXFilter(const char* name) : VXCoreFilter(QString::fromLatin1(name)), mName(name) {}

    const std::string& name() const { return mName; }
    virtual int32_t filterType() const { return 1; }
    virtual int32_t maxCPUThreads() const { return 1; }
    bool hasGPUPath() const { return false; }
    virtual QVariantMap attributes() const;
    virtual QString description() const;

    // Sets the input with its extent (also input slot 0 of the stack's
    // filter interface).
    void setInputImage(const GXFilterImage& input);
    const GXFilterImage& inputImage() const { return mInput; }
    void clearInputImages() { setInputImage(GXFilterImage{}); }

    using VXCoreFilter::setParamRect;
    void setParamRect(const char* key, const MXRectF& value) {
        VXCoreFilter::setParamRect(key, mxToVXRectF(value));
    }
    MXRectF paramMXRect(const char* key) const { return mxRectFFromVXRectF(paramRect(key)); }

    // The extent of the filter's output; false when the filter has no image
    // to give (an empty extent).
    virtual bool outputExtent(MXRectF* extent) const;
    bool outputExtent(VXRectF* extent) const final;
    // Where the preview draws: the output extent unless the preview shows
    // more (the gallery wrap's wings around the photo).
    virtual bool previewExtent(MXRectF* extent) const { return outputExtent(extent); }
    // The stack's entry point: an image over the output extent made whole,
    // drawn by renderPreview in preview and by applyToCPUImage otherwise.
    VXResult outputImage(VXCoreImage** outImage) override;
    // Fills `output` (whose bounds are `rect` made whole) with the filter's
    // full result for that rectangle.
    virtual VXResult applyToCPUImage(VXImageRef output, const MXRectF& rect, MXProgress* progress);
    // The depth of the image applyToCPUImage fills: the input's.
    virtual int32_t outputDepth() const;
    // The rows of the output image applyToCPUImage is given, within the
    // output extent made whole (`rect`): all of them unless the filter hands
    // its rows on elsewhere as it makes them.
    virtual VXRect outputAllocation(const VXRect& rect) const { return rect; }
    // Draws the interactive preview of `rect` into `output` on the
    // processor: what the edit stack's shaders would draw.
    virtual VXResult renderPreview(VXImageRef output, const MXRectF& rect);

protected:
    ~GXFilter() override;
    // Copies the input's pixels at the same coordinates into the part of
    // `output` they cover (blit mode 0); the rest of the output stays.
    VXResult copyInput(VXImageRef output) const;
    void copyBase(const GXFilter& other);
    // Takes input slot 0 as the extent-aware input when the stack set it.
    void syncInputFromSlot();

    std::string mName;
    GXFilterImage mInput;
};

// An interleaved copy of all of an image's planes (alpha flagged), for
// pixel work on the processor. The tile's scene starts at 0, 0 whatever
// the image's bounds.
VXResult gxReadImageTile(VXImageRef image, class MXImageTile* tile);
