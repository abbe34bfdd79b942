#include "vx/framework/VXCoreStackDocDataProvider.h"

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

VXCoreStackDocDataProvider::VXCoreStackDocDataProvider(VXCoreStackDocCtrlr* ctrlr) : mCtrlr(ctrlr) {
    if (mCtrlr) mCtrlr->AddRef();
}

VXCoreStackDocDataProvider::~VXCoreStackDocDataProvider() {
    if (mDisplayProfile) VXColorProfileRelease(mDisplayProfile);
    if (mCtrlr) mCtrlr->Release();
}

void VXCoreStackDocDataProvider::setDisplayProfile(VXColorProfileRef profile) {
    if (profile == mDisplayProfile) return;
    if (profile) VXColorProfileRetain(profile);
    if (mDisplayProfile) VXColorProfileRelease(mDisplayProfile);
    mDisplayProfile = profile;
}

VXRectF VXCoreStackDocDataProvider::origImageRectAt100() {
    if (!mImageRect.isEmpty()) return mImageRect;
    return mCtrlr ? mCtrlr->origImageRectAt100() : VXRectF{};
}

VXRectF VXCoreStackDocDataProvider::filteredImageRectAt100() {
    if (!mCtrlr) return mImageRect;
    const VXRectF out = mCtrlr->outputRectAt100();
    const VXRectF own = mCtrlr->origImageRectAt100();
    if (out.isEmpty()) return origImageRectAt100();
    if (mImageRect.isEmpty() || own.isEmpty()) return out;
    // The stack may hold a fit-sized preview of the photo: its output is
    // measured in the stack's pixels, the view in the photo's.
    const float sx = mImageRect.width / own.width, sy = mImageRect.height / own.height;
    return VXRectF{out.x * sx, out.y * sy, out.width * sx, out.height * sy};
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
    // be fewer. A magnification of the photo is that many times more of the
    // stack's own pixels: a stack holding half the photo's width renders at
    // twice the view's magnification (at most at its 100 %).
    const VXRectF own = mCtrlr->origImageRectAt100();
    const VXRectF shown = origImageRectAt100();
    float scale = params.scale();
    if (!own.isEmpty() && !shown.isEmpty()) scale *= shown.width / own.width;
    scale = std::clamp(scale, 1e-4f, 1.0f);
    VXCoreStackCreateImageParams request = params;
    request.setScales({scale});
    request.setCompleteScaleFactor(scale);
    VXCoreImage* made = nullptr;
    if (VXResult err = mCtrlr->createImage(request, &made)) return err;
    VXCoreStackCtrlr* stack = mCtrlr->targetStackCtrlr();
    VXColorProfileRef from = stack ? stack->colorProfile() : nullptr;
    VXImageRef pixels = made ? made->vxImage() : nullptr;
    if (!mDisplayProfile || params.noColorManagement() || !pixels || !from ||
        VXImageGetColorSpaceType(pixels) != kVXColorSpaceRGB ||
        VXColorProfileGetColorSpaceType(mDisplayProfile) != kVXColorSpaceRGB ||
        VXColorProfileEqual(from, mDisplayProfile)) {
        *outImage = made;
        return kVXNoErr;
    }
    // A copy: the render may be an image the stack keeps.
    VXImageOwner converted;
    VXResult err = VXImageCreateCopy(pixels, converted.out());
    if (!err)
        err = VXColorProfileConvertProfile2(from, mDisplayProfile, converted.get(), converted.get(),
                                            VXImageGetBounds(converted.get()), 0,
                                            kVXColorProfileIntentRelativeColorimetric);
    const QByteArray name = made->name().toUtf8();
    made->Release();
    if (err) {
        VXLogEvent(err, "VXCoreStackDocDataProvider", __LINE__);
        return err;
    }
    *outImage = VXCoreImage::imageFromVXImage(converted.get());
    if (!*outImage) return kVXErrNoMemory;
    (*outImage)->setName(name.constData());
    return kVXNoErr;
}
