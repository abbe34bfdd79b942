#include "vx/framework/VXCoreStackConfig.h"

#include <QCoreApplication>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCtrlr.h"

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

void PCStackConfigOpMask::init(VXCoreStackCtrlr*, VXCoreStackGroup*) {}

VXResult PCStackConfigOpMask::run(VXCoreStackConfig*) {
    static std::atomic<bool> said{false};
    return notInThisBuild(said, "mask group rebuilding");
}

QString PCStackConfigOpMask::title() const {
    return QCoreApplication::translate("VXCoreStackConfig", "Updating Masks");
}

void PCStackConfigOpRetouch::initSingle(VXCoreStackBundle*, const QString&, VXImageRef) {}

VXResult PCStackConfigOpRetouch::run(VXCoreStackConfig*) {
    static std::atomic<bool> said{false};
    return notInThisBuild(said, "retouch replaying");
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
