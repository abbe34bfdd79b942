#include "vx/framework/VXCoreStackDocDataProvider.h"

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

VXCoreStackDocDataProvider::VXCoreStackDocDataProvider(VXCoreStackDocCtrlr* ctrlr) : mCtrlr(ctrlr) {
    if (mCtrlr) mCtrlr->AddRef();
}

VXCoreStackDocDataProvider::~VXCoreStackDocDataProvider() {
    if (mCtrlr) mCtrlr->Release();
}

VXRectF VXCoreStackDocDataProvider::origImageRectAt100() {
    if (!mImageRect.isEmpty()) return mImageRect;
    return mCtrlr ? mCtrlr->origImageRectAt100() : VXRectF{};
}

bool VXCoreStackDocDataProvider::imageLoaded() {
    VXCoreStackCtrlr* stack = mCtrlr ? mCtrlr->targetStackCtrlr() : nullptr;
    return stack && stack->base100Image();
}

VXResult VXCoreStackDocDataProvider::createImage(const VXCoreStackCreateImageParams& params,
                                                 VXCoreImage** outImage) {
    if (!outImage) return kVXErrBadArgument;
    *outImage = nullptr;
    if (!mCtrlr) {
        VXLogEvent(kVXErrNullObject, "VXCoreStackDocDataProvider", __LINE__);
        return kVXErrNullObject;
    }
    // The request is against the photo's rectangle; the stack's pixels may
    // be fewer.
    const VXRectF own = mCtrlr->origImageRectAt100();
    const VXRectF shown = origImageRectAt100();
    float scale = params.scale();
    if (!own.isEmpty() && !shown.isEmpty()) scale *= own.width / shown.width;
    scale = std::clamp(scale, 1e-4f, 1.0f);
    VXCoreStackCreateImageParams request = params;
    request.setScales({scale});
    request.setCompleteScaleFactor(scale);
    return mCtrlr->createImage(request, outImage);
}
