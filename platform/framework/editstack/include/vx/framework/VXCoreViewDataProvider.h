#pragma once
// What the framework's image views draw from: an image for a requested
// magnification, the image's rectangle at 100 %, whether an image is loaded.
// Providers are reference counted (AddRef / Release); an implementation that
// also derives CBaseCore forwards both to it.

#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreStackTypes.h"

class VXCoreImage;

class VXCoreViewDataProvider {
public:
    virtual ~VXCoreViewDataProvider() = default;
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    // The image for the request (one reference for the caller in
    // `outImage`, which may be set also when the result is a failure).
    virtual VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) = 0;
    virtual VXRectF origImageRectAt100() = 0;
    virtual VXRectF filteredImageRectAt100() = 0;
    virtual bool imageLoaded() = 0;
    virtual void invalidateCache() = 0;
};
