/*
 * Supplies views with images at the scale they request. SXImageDataProvider loads a still image
 * into mip levels, picks a level by magnification relative to mDisplayRect, and scales it further
 * when the parameters ask for it. setImageRect() and rotate() keep that rectangle in line with the
 * image's orientation. SXSlideshowImageDataProvider forwards to another provider and keeps a
 * reference to the image it delivered last.
 */
#include "SXImageDataProvider.h"

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"

namespace {

// The factor that takes `from` to `to` (the smaller of the two sides'
// ratios); 1 when `from` is empty, so an unset rectangle means 100 %.
double scaleFactor(const VXRectF& from, const VXRectF& to) {
    if (!(from.width > 0) || !(from.height > 0)) return 1.0;
    return std::min(double(to.width) / from.width, double(to.height) / from.height);
}

} // namespace

SXImageDataProvider::~SXImageDataProvider() {
    VXImageRelease(mImage);
    mMips.clear();
}

VXResult SXImageDataProvider::setImage(VXImageRef image) {
    // Retained before the old image is released, so setting the image already held does not free
    // it.
    VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
    if (!image) {
        mMips.clear();
        return kVXNoErr;
    }
    return mMips.load(image);
}

VXResult SXImageDataProvider::createImage(const VXCoreStackCreateImageParams& params,
                                          VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    if (!mImage) return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect b = VXImageGetBounds(mImage);
    const VXRectF pixels{0, 0, float(b.width), float(b.height)};
    // The requested scale refers to the display rectangle, while the mip levels refer to the
    // image's own pixels. With a display rectangle of 3000 x 2000 and an image of 1500 x 1000 the
    // factor is 0.5, so a request for 0.25 becomes a magnification of 0.5.
    const double mag = params.completeScaleFactor() / scaleFactor(mDisplayRect, pixels);
    VXCoreImage* level = nullptr;
    if (VXResult err = mMips.imageForMag(params.renderID(), mag, &level)) return err; // logged there
    // The owner takes over the level's reference, so the error return below releases it.
    VXCoreImageOwner image(level);
    if (params.postScale()) {
        auto* bilinear = new VXCoreFilterBilinearScaleTransform();
        VXCoreFilterOwner filter(bilinear);
        bilinear->setScale(params.postScaleFactor());
        filter.get()->setInputImageAtIndex(image.get(), 0);
        VXCoreImage* scaled = nullptr;
        if (VXResult err = filter.get()->outputImage(&scaled)) return err; // logged by the filter
        image.reset(scaled);
    }
    image.get()->setName("static_image");
    *outImage = image.release();
    return kVXNoErr;
}

void SXImageDataProvider::setImageRect(const VXRectF& rect) {
    mDisplayRect = rect;
    VXImageRef base = mMips.baseImage();
    // Without a loaded image there is no orientation to compare with and the rectangle stays as
    // given, so the image has to be set first for the swap to happen.
    if (!base || !(rect.height > 0)) return;
    const VXRect b = VXImageGetBounds(base);
    if (b.height <= 0) return;
    // Example: an image of 4000 x 3000 has ratio 1.33 and a rectangle of 1500 x 2000 has 0.75, so
    // the rectangle becomes 2000 x 1500.
    const double baseRatio = double(b.width) / b.height;
    const double rectRatio = double(rect.width) / rect.height;
    // A square on either side says nothing about the orientation.
    if ((baseRatio > 1 && rectRatio < 1) || (baseRatio < 1 && rectRatio > 1))
        std::swap(mDisplayRect.width, mDisplayRect.height);
}

VXResult SXImageDataProvider::rotate(int32_t oldOrientation, int32_t newOrientation, const QSizeF& size) {
    VXImageRef base = mMips.baseImage();
    if (!base) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t direction = VXMetaDataCalcRotateDirection(oldOrientation, newOrientation);
    VXImageOwner turned;
    // The imaging layer logs a turn it cannot make.
    if (VXResult err = VXImageCreateRotatedImage(base, direction, turned.out())) return err;
    if (VXResult err = setImage(turned.get())) return err;
    // Taken as given, without the orientation check of setImageRect(): the size must already be
    // that of the turned image. It is set last, so a failed turn or load leaves the old rectangle.
    mDisplayRect = VXRectF{0, 0, float(size.width()), float(size.height())};
    return kVXNoErr;
}

SXSlideshowImageDataProvider::SXSlideshowImageDataProvider(VXCoreViewDataProvider* source) : mSource(source) {
    if (mSource) mSource->AddRef();
}

SXSlideshowImageDataProvider::~SXSlideshowImageDataProvider() {
    VXCoreRelease(mLastImage);
    if (mSource) mSource->Release();
}

VXResult SXSlideshowImageDataProvider::createImage(const VXCoreStackCreateImageParams& params,
                                                   VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    if (!mSource) return VX_LOG_EVENT(kVXErrNullObject);
    const VXResult err = mSource->createImage(params, outImage);
    VXCoreImage* previous = mLastImage;
    mLastImage = *outImage;
    // The new image is retained before the previous one is released, because the source may
    // deliver the same image twice. This reference is separate from the one the caller receives.
    VXCoreRetain(mLastImage);
    VXCoreRelease(previous);
    return err;
}

VXRectF SXSlideshowImageDataProvider::origImageRectAt100() {
    // Without a source the rectangle is empty, and imageLoaded() likewise answers false.
    return mSource ? mSource->origImageRectAt100() : VXRectF{};
}

VXRectF SXSlideshowImageDataProvider::filteredImageRectAt100() {
    return mSource ? mSource->filteredImageRectAt100() : VXRectF{};
}

bool SXSlideshowImageDataProvider::imageLoaded() {
    return mSource && mSource->imageLoaded();
}

void SXSlideshowImageDataProvider::invalidateCache() {
    if (mSource) mSource->invalidateCache();
}
