#include "GXFilter.h"

#include "MXImageTile.h"
#include "vx/core/VXLog.h"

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
    VXImageRetain(input.image);
    VXImageRelease(mInput.image);
    mInput = input;
}

float GXFilter::paramFloat(const std::string& key, float fallback) const {
    auto it = mFloats.find(key);
    return it == mFloats.end() ? fallback : it->second;
}

MXRectF GXFilter::paramRect(const std::string& key) const {
    auto it = mRects.find(key);
    return it == mRects.end() ? MXRectF{} : it->second;
}

bool GXFilter::outputExtent(MXRectF* extent) const {
    if (extent) *extent = mInput.extent;
    return !mInput.extent.isEmpty();
}

VXResult GXFilter::applyToCPUImage(VXImageRef output, const MXRectF&, MXProgress*) {
    return copyInput(output);
}

VXResult GXFilter::renderPreview(VXImageRef output, const MXRectF&) {
    return copyInput(output);
}

VXResult GXFilter::copyInput(VXImageRef output) const {
    if (!output || !mInput.image) return VX_LOG_EVENT(kVXErrNullObject);
    VXRect common{};
    if (!VXRectIntersect(VXImageGetBounds(mInput.image), VXImageGetBounds(output), &common)) return kVXNoErr;
    return VXImageBlit(mInput.image, common, output, common, kVXBlitCopy);
}

void GXFilter::copyBase(const GXFilter& other) {
    setInputImage(other.mInput);
    mScaleFactor = other.mScaleFactor;
    mFloats = other.mFloats;
    mRects = other.mRects;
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
    return VXImageRead2(image, b, 0, planes - 1, tile->data(), size_t(tile->rowBytes), 0);
}
