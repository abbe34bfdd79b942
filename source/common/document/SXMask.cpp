#include "SXMask.h"

#include <atomic>

#include "vx/core/VXLog.h"

namespace {

// Mask ids: their own process-wide counter, first mask 1, never reused.
std::atomic<int32_t> gNextMaskId{1};

// A failure an operation of the mask finds itself: one line naming the
// operation. Codes that come back from the calls it makes were logged where
// they were found and are passed up as they are.
VXResult logFailure(VXResult err, const char* literal) {
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogInitFailure, nullptr, err, "%s", literal);
    return err;
}

} // namespace

SXMask::SXMask() : mId(gNextMaskId.fetch_add(1)) {}

SXMask::~SXMask() {
    if (mDataSource) mDataSource->Release();
    VXImageRelease(mImage);
    VXLayerRelease(mHandleLayer);
}

VXResult SXMask::initWithImage(VXImageRef image, int32_t type, bool trimask) {
    if (!image) return logFailure(kVXErrNullObject, "SXMask::initWithImage() ");
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
    mType = type;
    auto* source = new VXImageDataSource;
    if (VXResult err = source->initialize(VXImageDataSource::kKindMask, nullptr, image)) {
        source->Release();
        return err;
    }
    if (mDataSource) mDataSource->Release();
    mDataSource = source;
    return kVXNoErr;
}

VXResult SXMask::initWithRect(const VXRect& rect, int32_t depth, int32_t type, bool trimask) {
    VXImageOwner image;
    VXResult err =
        VXImageCreateWithParams2(rect, depth, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, image.out());
    // A full mask reveals everything.
    if (!err) err = VXImageFill(image, 255);
    if (!err) err = initWithImage(image, type, trimask);
    return err;
}

VXResult SXMask::configureBugMask(int32_t coverage) {
    if (!mImage) return logFailure(kVXErrNullObject, "SXMask::configureBugMask() ");
    if (coverage != 0 && coverage != 1) return logFailure(kVXErrBadArgument, "SXMask::configureBugMask() ");
    if (VXResult err = VXImageFill(mImage, coverage ? 255 : 0)) return err;
    // Reduced levels made from the old pixels would show the old coverage.
    invalidate();
    return kVXNoErr;
}

VXResult SXMask::createCopy(SXMask** out) const {
    if (!out) return logFailure(kVXErrNullObject, "SXMask::createCopy() ");
    *out = nullptr;
    auto* copy = new SXMask;
    VXImageOwner image;
    VXResult err = VXImageCreateCopy(mImage, image.out());
    if (!err) err = VXImageSetColorSpaceType(image, kVXColorSpaceGray);
    if (!err) err = copy->initWithImage(image, mType, false);
    image.reset();
    if (err) {
        copy->Release();
        return err;
    }
    *out = copy;
    return kVXNoErr;
}

VXResult SXMask::setImage(VXImageRef image, const VXRect& bounds) {
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
    if (VXMaskRef handle = maskHandle()) {
        if (VXResult err = VXMaskSetImage(handle, image)) return err;
        if (VXResult err = VXMaskSetBounds(handle, bounds)) return err;
    }
    if (mDataSource) mDataSource->setImage(image);
    return kVXNoErr;
}

void SXMask::replaceImage(VXImageRef image) {
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
}

void SXMask::setMaskHandle(VXLayerRef libraryLayer) {
    VXLayerRetain(libraryLayer);
    VXLayerRelease(mHandleLayer);
    mHandleLayer = libraryLayer;
}

VXMaskRef SXMask::maskHandle() const {
    return mHandleLayer ? VXLayerGetLayerMask(mHandleLayer) : nullptr;
}

VXResult SXMask::makeMutable() {
    VXMaskRef handle = maskHandle();
    if (!handle) return kVXNoErr;
    if (VXResult err = VXMaskMakeMutable(handle)) return err;
    VXImageRef image = VXMaskGetImage(handle);
    replaceImage(image);
    if (mDataSource) mDataSource->replaceLevelZeroImage(image);
    return kVXNoErr;
}

void SXMask::invalidate() {
    if (mDataSource) mDataSource->clearMipLevels();
}

VXResult SXMask::updateRegion(const VXRect& rect, int32_t level, float offsetX, float offsetY) {
    if (!mDataSource) return kVXErrNullObject;
    return mDataSource->updateLevels(rect, level, offsetX, offsetY);
}
