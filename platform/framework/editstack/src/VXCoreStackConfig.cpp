#include "vx/framework/VXCoreStackConfig.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>

#include "vx/core/VXLog.h"
#include "VXCorePixels.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackHealing.h"

namespace {

// Logged once per kind of work.
VXResult notInThisBuild(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true))
        VXLogWithParams(kVXLogInfo, "VXCoreStackConfig", kVXErrNotSupported,
                        "%s is not available in this build", what);
    return kVXErrNotSupported;
}

} // namespace

VXCoreStackConfig::~VXCoreStackConfig() {
    clearOps();
    VXProgressRelease(mProgress);
}

VXResult VXCoreStackConfig::addOp(VXCoreStackConfigOp* op) {
    if (!op) return VX_LOG_EVENT(kVXErrInternal);
    mOps.push_back(VXCoreRetain(op));
    return kVXNoErr;
}

VXCoreStackConfigOp* VXCoreStackConfig::opAtIndex(int32_t index) const {
    return index >= 0 && index < opCount() ? mOps[size_t(index)] : nullptr;
}

void VXCoreStackConfig::clearOps() {
    for (VXCoreStackConfigOp* op : mOps)
        op->Release();
    mOps.clear();
}

VXResult VXCoreStackConfig::applyOps() {
    mResult = kVXNoErr;
    for (VXCoreStackConfigOp* op : mOps) {
        if (VXProgressIsCancelled(mProgress)) {
            mResult = kVXErrCancelled;
            break;
        }
        if ((mResult = op->run(this))) break;
    }
    return mResult;
}

void VXCoreStackConfig::setProgress(VXProgress* progress) {
    VXProgressRetain(progress);
    VXProgressRelease(mProgress);
    mProgress = progress;
}

// ---- operations ----------------------------------------------------------------

PCStackConfigOpRebuildChroma::~PCStackConfigOpRebuildChroma() {
    VXCoreRelease(mStack);
}

void PCStackConfigOpRebuildChroma::setStackCtrlr(PCStackCtrlr* stack) {
    VXCoreRetain(stack);
    VXCoreRelease(mStack);
    mStack = stack;
}

VXResult PCStackConfigOpRebuildChroma::run(VXCoreStackConfig*) {
    if (!mStack || !mStack->base100Image()) return VX_LOG_EVENT(kVXErrNullObject);
    mStack->setChromaPixels(mStack->base100Image());
    return kVXNoErr;
}

QString PCStackConfigOpRebuildChroma::title() const {
    return QCoreApplication::translate("VXCoreStackConfig", "Updating Photo");
}

PCStackConfigOpMask::~PCStackConfigOpMask() {
    VXCoreRelease(mMask);
    VXCoreRelease(mStack);
}

void PCStackConfigOpMask::init(VXCoreStackCtrlr* stack, VXCoreStackMaskGroup* maskGroup) {
    VXCoreRetain(stack);
    VXCoreRetain(maskGroup);
    VXCoreRelease(mMask);
    VXCoreRelease(mStack);
    mStack = stack;
    mMask = maskGroup;
}

VXResult PCStackConfigOpMask::run(VXCoreStackConfig*) {
    if (!mStack || !mMask) return VX_LOG_EVENT(kVXErrBadArgument);
    for (int32_t g = 0; g < mStack->groupCount(); ++g) {
        VXCoreStackGroup* group = mStack->groupAtIndex(g);
        for (int32_t b = 0; b < group->bundleCount(); ++b) {
            VXCoreStackBundle* bundle = group->bundleAtIndex(b);
            if (bundle->maskGroup() != mMask) continue;
            // Read anew from its own settings: a new generation, a new render.
            CFMutableDictionaryRef info = nullptr;
            if (VXResult err = mMask->createInfo(&info)) return VX_LOG_EVENT(err);
            const VXResult err = mMask->loadInfo(info);
            CFRelease(info);
            if (err) return VX_LOG_EVENT(err);
            bundle->invalidate(2, 2);
            return kVXNoErr;
        }
    }
    return VX_LOG_EVENT(kVXErrNotFound);
}

QString PCStackConfigOpMask::title() const {
    return QCoreApplication::translate("VXCoreStackConfig", "Updating Masks");
}

PCStackConfigOpRetouch::~PCStackConfigOpRetouch() {
    VXImageRelease(mResult);
    VXImageRelease(mOriginal);
    VXImageRelease(mImage);
    VXCoreRelease(mBundle);
}

void PCStackConfigOpRetouch::initSingle(VXCoreStackBundle* retouch, const QString& name, VXImageRef image) {
    VXCoreRetain(retouch);
    VXCoreRelease(mBundle);
    mBundle = retouch;
    if (image) VXImageRetain(image);
    VXImageRelease(mImage);
    mImage = image;
    mName = name;
}

void PCStackConfigOpRetouch::setOriginal(VXImageRef original) {
    if (original) VXImageRetain(original);
    VXImageRelease(mOriginal);
    mOriginal = original;
}

VXResult PCStackConfigOpRetouch::run(VXCoreStackConfig*) {
    auto* stroke = dynamic_cast<VXCoreStackBundleHealingStroke*>(mBundle);
    if (!stroke || !mImage) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackHealStrokeData data = stroke->strokeData();
    if (data.dabs.empty() || data.imageSize.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect b = VXImageGetBounds(mImage);
    const double k = double(b.width) / double(data.imageSize.width());
    std::vector<VXEffectsBrushDab> dabs = VXCoreStackHealDabs(data);
    for (VXEffectsBrushDab& d : dabs) {
        d.x = (d.x + data.destOffset.x()) * k;
        d.y = (d.y + data.destOffset.y()) * k;
        d.radius *= k;
    }
    if (VXEffectsRetouchBounds(dabs, b.width, b.height).empty()) return kVXErrNotFound;
    mFoundSource = false;
    const bool searches = data.healMode == VXCoreStackHealStrokeData::kHeal ||
                          data.healMode == VXCoreStackHealStrokeData::kStamp;
    if (searches && !data.hasSource()) {
        const int32_t radius = mSearchRadius > 0 ? mSearchRadius : data.textureSize;
        int32_t dx = 0, dy = 0;
        if (VXCoreStackHealFindSource(mImage, dabs, int32_t(std::lround(radius * k)), &dx, &dy) &&
            (dx || dy)) {
            data.sourceOffset = data.destOffset + QPointF(dx / k, dy / k);
            stroke->setSourceOffset100(data.sourceOffset);
            mFoundSource = true;
        }
    }
    VXImageRelease(mResult);
    mResult = nullptr;
    mBefore.clear();
    mAfter.clear();
    mTileRect = VXRect{};
    if (!mSourceOnly && !VXCoreStackHealStrokeTile(mImage, mOriginal ? mOriginal : mImage, data, &mTileRect,
                                                   &mBefore, &mAfter)) {
        mTileRect = VXRect{};
        mBefore.clear();
        mAfter.clear();
    }
    mRan = true;
    return kVXNoErr;
}

VXImageRef PCStackConfigOpRetouch::result() const {
    if (!mRan || !mImage) return nullptr;
    if (mResult) return mResult;
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(mImage, copy.out())) {
        VX_LOG_EVENT(err);
        return nullptr;
    }
    if (!VXRectEmpty(mTileRect)) {
        VXCorePixels px;
        px.width = mTileRect.width;
        px.height = mTileRect.height;
        px.planes = VXImageGetNumPlanes(mImage);
        px.hasAlpha = VXImageGetTransparency(mImage) > 0;
        px.samples = mAfter;
        if (VXResult err = vxWritePixels(copy.get(), mTileRect, px)) {
            VX_LOG_EVENT(err);
            return nullptr;
        }
    }
    mResult = copy.release();
    return mResult;
}

QString PCStackConfigOpRetouch::title() const {
    return QCoreApplication::translate("VXCoreStackConfig", "Updating Retouch");
}

void PCStackConfigOpDenoiseAI::setStackCtrlr(PCStackCtrlr*) {}

void PCStackConfigOpDenoiseAI::setBundle(VXCoreStackBundle*) {}

VXResult PCStackConfigOpDenoiseAI::run(VXCoreStackConfig*) {
    static std::atomic<bool> said{false};
    return notInThisBuild(said, "AI noise reduction");
}

QString PCStackConfigOpDenoiseAI::title() const {
    return QCoreApplication::translate("VXCoreStackConfig", "Reducing Noise");
}
