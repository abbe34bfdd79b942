/*
 * Runs a list of reference-counted operations over an edit stack and holds four operations for it:
 * rebuilding the chroma pixels, reloading a mask, computing a retouch stroke and analysing noise.
 * applyOps() runs them in the order they were added and stops at the first error or cancel. Each
 * operation is given its stack, bundle or image before run() and keeps its own references until it
 * is destroyed. The noise operation also reports through the config's progress object. The retouch
 * operation keeps its output as a small tile, and builds a full image when result() is called.
 */
#include "vx/framework/VXCoreStackConfig.h"

#include <QCoreApplication>

#include <mutex>
#include <cmath>

#include "vx/core/VXLog.h"
#include "VXCorePixels.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackHealing.h"

namespace {

std::mutex gMakerMutex;
VXCoreStackConfig::Maker gMaker;

} // namespace

// Replaces the factory that create() uses. An empty Maker brings back the plain VXCoreStackConfig.
void VXCoreStackConfig::setMaker(Maker maker) {
    std::lock_guard<std::mutex> lock(gMakerMutex);
    gMaker = std::move(maker);
}

std::unique_ptr<VXCoreStackConfig> VXCoreStackConfig::create() {
    Maker maker;
    {
        // The factory is copied under the lock and called after it is released. The mutex isn't
        // recursive, so a factory that itself called setMaker() or create() would otherwise
        // deadlock. A factory that returns null falls back to the default class.
        std::lock_guard<std::mutex> lock(gMakerMutex);
        maker = gMaker;
    }
    std::unique_ptr<VXCoreStackConfig> made = maker ? maker() : nullptr;
    return made ? std::move(made) : std::make_unique<VXCoreStackConfig>();
}

VXCoreStackConfig::~VXCoreStackConfig() {
    clearOps();
    VXProgressRelease(mProgress);
}

// The list takes a reference of its own, dropped in clearOps(); the caller still has to release
// the one it holds.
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
    // The cancel is checked before an operation starts, so one that arrives while the last
    // operation runs shows up just if that operation returns it. An empty list gives kVXNoErr.
    // Operations that ran before a failure are not undone.
    for (VXCoreStackConfigOp* op : mOps) {
        if (VXProgressIsCancelled(mProgress)) {
            mResult = kVXErrCancelled;
            break;
        }
        if ((mResult = op->run(this))) break;
    }
    return mResult;
}

// Retaining before releasing keeps the object alive when the same progress is set again. The other
// setters here follow the same order.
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
    return mStack->rebuildChromaPixels();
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

// Finds the bundle by the identity of its mask group, not by ID, and handles the first match. A
// mask group that has left the stack since init() ends in kVXErrNotFound.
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
    // The stroke is stored in the pixels of the image it was painted on, and k brings it to the
    // size of mImage. For a stroke made at width 1000 and an image 500 wide, k is 0.5: a dab at x
    // 200 with a destination offset of 20 lands at 110, and a radius of 30 becomes 15. The width's
    // ratio serves both axes.
    const double k = double(b.width) / double(data.imageSize.width());
    std::vector<VXEffectsBrushDab> dabs = VXCoreStackHealDabs(data);
    for (VXEffectsBrushDab& d : dabs) {
        d.x = (d.x + data.destOffset.x()) * k;
        d.y = (d.y + data.destOffset.y()) * k;
        d.radius *= k;
    }
    // A stroke that misses the image altogether is reported without logging, before a source is
    // searched for.
    if (VXEffectsRetouchBounds(dabs, b.width, b.height).empty()) return kVXErrNotFound;
    mFoundSource = false;
    const bool searches = data.healMode == VXCoreStackHealStrokeData::kHeal ||
                          data.healMode == VXCoreStackHealStrokeData::kStamp;
    if (searches && !data.hasSource()) {
        const int32_t radius = mSearchRadius > 0 ? mSearchRadius : data.textureSize;
        int32_t dx = 0, dy = 0;
        if (VXCoreStackHealFindSource(mImage, dabs, int32_t(std::lround(radius * k)), &dx, &dy) &&
            (dx || dy)) {
            // The offset found is in image pixels, so it is divided by k to get back to the
            // stroke's own scale: 12 pixels at k 0.5 are stored as 24. It goes into the local
            // data, which the tile below is made from, and into the stroke, which keeps it.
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
    // If no tile can be made, the empty rect tells result() that there is nothing to paint in, and
    // run() still succeeds.
    if (!mSourceOnly && !VXCoreStackHealStrokeTile(mImage, mOriginal ? mOriginal : mImage, data, &mTileRect,
                                                   &mBefore, &mAfter)) {
        mTileRect = VXRect{};
        mBefore.clear();
        mAfter.clear();
    }
    mRan = true;
    return kVXNoErr;
}

// Gives null until run() has succeeded once. The copy of the input, with the after tile written
// over it, is made on the first call and kept in mResult; run() drops it. The operation owns the
// returned image, so a caller that needs it longer must retain it.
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

PCStackConfigOpDenoiseAI::~PCStackConfigOpDenoiseAI() {
    VXCoreRelease(mBundle);
    VXCoreRelease(mStack);
}

void PCStackConfigOpDenoiseAI::setStackCtrlr(PCStackCtrlr* stack) {
    VXCoreRetain(stack);
    VXCoreRelease(mStack);
    mStack = stack;
}

void PCStackConfigOpDenoiseAI::setBundle(VXCoreStackBundle* bundle) {
    VXCoreRetain(bundle);
    VXCoreRelease(mBundle);
    mBundle = bundle;
}

VXResult PCStackConfigOpDenoiseAI::run(VXCoreStackConfig* config) {
    auto* denoise = dynamic_cast<VXCoreStackBundleDenoiseAI*>(mBundle);
    // The chroma pixels are preferred, with the base image standing in when there are none.
    VXImageRef pixels =
        mStack ? (mStack->chromaPixels() ? mStack->chromaPixels() : mStack->base100Image()) : nullptr;
    if (!denoise || !pixels) return VX_LOG_EVENT(kVXErrNullObject);
    if (!mSwitchesOn && !denoise->enabled()) return kVXNoErr;
    VXProgress* progress = config ? config->progress() : nullptr;
    if (VXResult err = VXProgressDoProgressBeginStage(progress, "Reducing Noise", 100)) return err;
    VXEffectsDenoiseAnalysisRef analysis;
    // The callback turns a fraction into steps of the 100-step stage, 0.5 becoming 50, and returns
    // false to stop the analysis once the progress reports anything but success.
    const VXResult err = PCStackCtrlr::denoiseAnalysis(pixels, &analysis, [progress](float done) {
        return VXProgressDoProgressUpdateStage(progress, int64_t(done * 100.0f)) == kVXNoErr;
    });
    if (err) return err;
    // The bundle is changed only after this check, so a cancelled analysis leaves its settings as
    // they were.
    if (VXProgressCheck(progress)) return kVXErrCancelled;
    if (mSwitchesOn) denoise->setEnabled(true);
    if (denoise->autoLuma()) denoise->setLumaAmount(analysis->autoLuma());
    denoise->invalidate(2, 2);
    return kVXNoErr;
}

QString PCStackConfigOpDenoiseAI::title() const {
    return QCoreApplication::translate("VXCoreStackConfig", "Reducing Noise");
}
