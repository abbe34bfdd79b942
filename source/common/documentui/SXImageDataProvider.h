#pragma once
// View data providers for finished images. SXImageDataProvider shows one
// image (a photo's preview, without an edit stack) from a pyramid of mip
// levels and can turn it when the photo is rotated;
// SXSlideshowImageDataProvider wraps another provider for the slide show and
// keeps the last image it produced. GUI thread.

#include <QSizeF>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXCoreStackMips.h"
#include "vx/framework/VXCoreViewDataProvider.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXImage.h"

class SXImageDataProvider : public VXCoreViewDataProvider, public CBaseCore {
public:
    SXImageDataProvider() = default;

    int32_t AddRef() override { return CBaseCore::AddRef(); }
    int32_t Release() override { return CBaseCore::Release(); }

    // Retains `image` (null clears) and rebuilds the mip levels from it.
    VXResult setImage(VXImageRef image);
    VXImageRef image() const { return mImage; }
    const VXCoreStackMips& mips() const { return mMips; }
    void setKey(const VXExploreKey& key) { mKey = key; }
    const VXExploreKey& key() const { return mKey; }

    // The nearest level for the request's magnification (measured against
    // the displayed rectangle), post-scaled bilinearly when the request asks,
    // named "static_image". 1026 without an image.
    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    VXRectF origImageRectAt100() override { return mDisplayRect; }
    VXRectF filteredImageRectAt100() override { return mDisplayRect; }
    bool imageLoaded() override { return mImage != nullptr; }
    // The levels only change with the image.
    void invalidateCache() override {}

    // The rectangle at 100 % the view shows the image in; a portrait
    // rectangle for a landscape image (or the other way round) is stored
    // turned, so it matches the pixels.
    virtual void setImageRect(const VXRectF& rect);
    // Turns the image from one orientation to another (EXIF codes) and shows
    // it in a rectangle of `size`. On failure nothing changes.
    VXResult rotate(int32_t oldOrientation, int32_t newOrientation, const QSizeF& size);

protected:
    ~SXImageDataProvider() override;

private:
    VXImageRef mImage = nullptr;
    VXRectF mDisplayRect;
    VXCoreStackMips mMips;
    VXExploreKey mKey;
};

class SXSlideshowImageDataProvider : public VXCoreViewDataProvider, public CBaseCore {
public:
    // Retains `source` (may be null).
    explicit SXSlideshowImageDataProvider(VXCoreViewDataProvider* source);

    int32_t AddRef() override { return CBaseCore::AddRef(); }
    int32_t Release() override { return CBaseCore::Release(); }

    // The source's answer; whatever image comes back (also with a failure)
    // is kept as the last image.
    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    VXRectF origImageRectAt100() override;
    VXRectF filteredImageRectAt100() override;
    bool imageLoaded() override;
    void invalidateCache() override;

    VXCoreImage* lastImage() const { return mLastImage; }

protected:
    ~SXSlideshowImageDataProvider() override;

private:
    VXCoreImage* mLastImage = nullptr;
    VXCoreViewDataProvider* mSource = nullptr;
};
