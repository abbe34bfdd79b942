// The resize stack's crop bundle (declared with the resize model's crop
// state in GXCropState.h): the photo turned to the crop tool's orientation
// and angle, then cropped.

#include <cmath>

#include "GXCropState.h"
#include "GXFilterDocumentSize.h"
#include "GXModel.h"
#include "GXStackCtrlr.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"

namespace {

// The turn of an upright photo to an orientation (1, 3, 6 or 8), in degrees.
float angleOf(int32_t orientation) {
    return VXCoreStackUtils::calcRotateAngle(VXMetaDataCalcRotateDirection(1, orientation));
}

// The orientation reached from `orientation` by a further turn of `degrees`
// (quarter turns); the orientation itself for anything else.
int32_t turnedOrientation(int32_t orientation, float degrees) {
    const float wanted = angleOf(orientation) + degrees;
    for (int32_t o : {1, 3, 6, 8}) {
        const float d = std::fmod(std::fabs(angleOf(o) - wanted), 360.0f);
        if (d < 0.5f || d > 359.5f) return o;
    }
    return orientation;
}

} // namespace

GXStackBundleCrop::GXStackBundleCrop()
    : mCropFilter(new GXFilterCrop()), mRotationFilter(new VXCoreFilterRotationTransform()) {}

GXStackBundleCrop::~GXStackBundleCrop() {
    if (mCropFilter) mCropFilter->Release();
    if (mRotationFilter) mRotationFilter->Release();
    if (mModel) mModel->Release();
}

void GXStackBundleCrop::setup(GXStackCtrlr* stackCtrlr, GXModel* model) {
    if (!model) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    model->AddRef();
    if (mModel) mModel->Release();
    mModel = model;
    if (!stackCtrlr) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    mStackCtrlr = stackCtrlr;
}

VXCoreStackCropState GXStackBundleCrop::cropState() const {
    return VXCoreStackCropState{false, mCropAngle, mCropRect};
}

void GXStackBundleCrop::setCropState(const VXCoreStackCropState& state) {
    mCropAngle = state.angle;
    mCropRect = state.cropRect;
    invalidate(2, 2);
}

void GXStackBundleCrop::setCropEnabled(bool on) {
    setEnabled(on);
    if (mCropFilter) mCropFilter->ignoreCrop = !on;
}

VXResult GXStackBundleCrop::rotate(const VXCoreStackRotateParams& params) {
    if (VXResult err = VXCoreStackBundleCrop::rotate(params)) return err;
    currentOrientation = newOrientation;
    newOrientation = turnedOrientation(newOrientation, params.angle);
    orientationChanged = true;
    invalidate(2, 2);
    return kVXNoErr;
}

VXResult GXStackBundleCrop::createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                               VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (mStackCtrlr && mStackCtrlr->isClosing()) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    if (!mRotationFilter || !mCropFilter) {
        *outImage = VXCoreRetain(input);
        return VX_LOG_EVENT(kVXErrNoTargetLayer);
    }
    // Upright, no angle, nothing cropped, or a crop rectangle that keeps
    // the whole (upright) image, as the one set for the whole photo after a
    // reset: the input as it is (no copy of a preview that the resize job
    // is still refining; the filter's output would be a copy of every
    // pixel, a full-size render's worth).
    if (keepsImage(input->extent(), params.completeScaleFactor())) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    // The turn from upright to the shown orientation, plus the crop angle.
    const float angle = mCropAngle + angleOf(newOrientation);
    VXCoreImageOwner turned(VXCoreRetain(input));
    if (std::fabs(angle) > 1e-6f) {
        mRotationFilter->setInputImageAtIndex(input, 0);
        mRotationFilter->setAngle(angle);
        VXCoreImage* out = nullptr;
        const VXResult err = mRotationFilter->outputImage(&out);
        mRotationFilter->clearInputImages();
        if (err) {
            *outImage = VXCoreRetain(input);
            return err;
        }
        turned.reset(out);
    }
    mCropFilter->setScaleFactor(params.completeScaleFactor());
    mCropFilter->setCropRect(mCropRect.isEmpty() ? GXFilterCrop::kDefaultCropRect
                                                 : mxRectFFromVXRectF(mCropRect));
    mCropFilter->setInputImageAtIndex(turned.get(), 0);
    mCropFilter->setPreview(true);
    VXCoreImage* out = nullptr;
    const VXResult err = mCropFilter->outputImage(&out);
    mCropFilter->clearInputImages();
    *outImage = out ? out : turned.release();
    return err;
}

bool GXStackBundleCrop::keepsImage(const VXRectF& whole, float factor) const {
    if (std::fabs(mCropAngle + angleOf(newOrientation)) > 1e-6f) return false;
    if (mCropRect.isEmpty()) return true;
    // The crop filter's rectangle at this scale, made whole.
    const MXRectF keep = mxRectFWhole(mxRectFZoom(mxRectFFromVXRectF(mCropRect), double(factor)));
    const MXRectF w = mxRectFFromVXRectF(whole);
    return !keep.isEmpty() && keep.left <= w.left && keep.top <= w.top && keep.right() >= w.right() &&
           keep.bottom() >= w.bottom();
}

VXResult GXStackBundleCrop::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                       CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleCrop::createInfo(delegate, info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->writeCropState(info, this);
}

VXResult GXStackBundleCrop::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleCrop::loadInfo(delegate, info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->readCropState(info, this);
}

VXResult GXStackBundleCrop::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleCrop::reloadInfo(info)) return err;
    if (!mModel) return VX_LOG_EVENT(kVXErrNotFound);
    return mModel->readCropState(info, this);
}

VXResult GXStackBundleCrop::reset() {
    // A reset clears the crop, not crop mode: the bundle stays on or off as
    // it was (the base would switch it on, and out of crop mode a crop
    // bundle that acts cuts the resized result).
    const bool wasEnabled = enabled();
    if (VXResult err = VXCoreStackBundleCrop::reset()) return err;
    setCropEnabled(wasEnabled);
    currentOrientation = 1;
    newOrientation = 1;
    orientationChanged = false;
    // An empty crop rectangle keeps the whole turned photo, whatever size
    // the resize gives it.
    mCropAngle = 0;
    mCropRect = VXRectF{};
    invalidate(2, 2);
    return kVXNoErr;
}

bool GXStackBundleCrop::operator==(const VXCoreStackBundle& other) const {
    if (!dynamic_cast<const GXStackBundleCrop*>(&other)) return false;
    return VXCoreStackBundleCrop::operator==(other);
}
