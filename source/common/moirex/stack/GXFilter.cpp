/*
 * Keeps a filter's input image in step with input slot 0 and renders the output: outputImage picks
 * up the slot, asks for the extent, allocates an image and has renderPreview or applyToCPUImage
 * fill it. Here both fill steps copy the input; they are virtual, so a derived filter can replace
 * the drawing alone. The input is a retained reference that is swapped when the image changes and
 * dropped by the destructor.
 */
#include "GXFilter.h"

#include "MXImageTile.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"

GXFilter::~GXFilter() {
    VXImageRelease(mInput.image);
}

QVariantMap GXFilter::attributes() const {
    return QVariantMap{{QStringLiteral("FilterClass"), QString::fromStdString(mName)}};
}

QString GXFilter::description() const {
    const MXRectF& e = mInput.extent;
    return QString::asprintf("%s filter<%p, inputImage:<%p, extent:(l:%.2f t:%.2f w:%.2f h:%.2f)>>",
                             mName.c_str(), static_cast<const void*>(this),
                             static_cast<const void*>(mInput.image), e.left, e.top, e.width, e.height);
}

void GXFilter::setInputImage(const GXFilterImage& input) {
    // The new image is retained before the old one is released, since both may be the same image
    // and releasing first could free it.
    VXImageRetain(input.image);
    VXImageRelease(mInput.image);
    mInput = input;
    VXCoreImageOwner slot(VXCoreImage::imageFromVXImage(input.image));
    setInputImageAtIndex(slot.get(), 0);
}

void GXFilter::syncInputFromSlot() {
    VXCoreImage* slot = inputImageAtIndex(0);
    VXImageRef image = slot ? slot->vxImage() : nullptr;
    // While the slot still holds the known image, the extent given to setInputImage is kept; it
    // may be fractional, and the image bounds would replace it with whole pixels.
    if (image == mInput.image) return;
    VXImageRetain(image);
    VXImageRelease(mInput.image);
    mInput.image = image;
    mInput.extent = image ? mxRectFFromRect(VXImageGetBounds(image)) : MXRectF{};
}

bool GXFilter::outputExtent(MXRectF* extent) const {
    if (extent) *extent = mInput.extent;
    return !mInput.extent.isEmpty();
}

bool GXFilter::outputExtent(VXRectF* extent) const {
    MXRectF e;
    const bool ok = outputExtent(&e);
    if (extent) *extent = mxToVXRectF(e);
    return ok;
}

VXResult GXFilter::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    syncInputFromSlot();
    if (!mInput.image) return VX_LOG_EVENT(kVXErrInternal);
    MXRectF extent;
    if (!(preview() ? previewExtent(&extent) : outputExtent(&extent))) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect rect = mxRectFToRect(extent);
    if (VXRectEmpty(rect)) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageOwner output;
    // The preview keeps the input's depth and covers the whole rectangle; a full run lets the
    // filter choose the depth and the rows to allocate.
    const int32_t depth = preview() ? VXImageGetDepth(mInput.image) : outputDepth();
    if (VXResult err = VXImageCreateWithParams2(
            preview() ? rect : outputAllocation(rect), depth, VXImageGetNumPlanes(mInput.image),
            VXImageGetColorSpaceType(mInput.image), VXImageGetTransparency(mInput.image), kVXImageInterleaved,
            output.out()))
        return err;
    const VXResult err =
        preview() ? renderPreview(output.get(), extent) : applyToCPUImage(output.get(), extent, nullptr);
    if (err) return err;
    *outImage = VXCoreImage::imageAdoptingVXImage(output.release());
    return *outImage ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

VXResult GXFilter::applyToCPUImage(VXImageRef output, const MXRectF&, MXProgress*) {
    return copyInput(output);
}

// Needs an input image, which outputImage checks before it asks.
int32_t GXFilter::outputDepth() const {
    return VXImageGetDepth(mInput.image);
}

VXResult GXFilter::renderPreview(VXImageRef output, const MXRectF&) {
    return copyInput(output);
}

VXResult GXFilter::copyInput(VXImageRef output) const {
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    VXRect common{};
    // No overlap counts as success and leaves the output untouched.
    if (!VXRectIntersect(VXImageGetBounds(mInput.image), VXImageGetBounds(output), &common)) return kVXNoErr;
    return VXImageBlit(mInput.image, common, output, common, kVXBlitCopy);
}

void GXFilter::copyBase(const GXFilter& other) {
    setInputImage(other.mInput);
    setScaleFactor(other.scaleFactor());
    setPreview(other.preview());
    setParameters(other.parameters());
}

VXResult gxReadImageTile(VXImageRef image, MXImageTile* tile) {
    if (!image || !tile) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect b = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    // The tile starts at 0, 0: the glue's pixel rounding is for positive
    // coordinates, and image bounds may start left of or above 0.
    tile->setup(MXScene(1, 1, 0, 0, b.width, b.height), planes, VXImageGetPlaneBytes(image),
                VXImageGetTransparency(image) > 0);
    tile->externalData = nullptr;
    if (tile->allocate() != 0) return VX_LOG_EVENT(kVXErrNoMemory);
    // The read uses the image's own bounds while the scene starts at 0, 0: bounds with left -10,
    // top -5, width 100 and height 80 fill a 100 by 80 tile whose first pixel comes from -10, -5.
    // The tile must be set up and allocated before its data is passed on here.
    return VXImageRead2(image, b, 0, planes - 1, tile->data(), size_t(tile->rowBytes), 0);
}
