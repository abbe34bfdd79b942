/*
 * Undoes and redoes a change to the noise reduction bundle, together with an optional second
 * bundle. The settings of both are captured before and after the change; redo loads the later set
 * and undo the earlier one, and a config of operations then redoes the pixel work. Both leave
 * their outcome in mResult. When the change has already been applied, redo only clears that flag
 * and sets the command's text.
 */
#include "vx/framework/PCUndoCmdDenoiseAI.h"

#include <QCoreApplication>

#include "vx/core/VXLog.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackConfig.h"

namespace {

VXResult noted(VXResult err) {
    // A cancellation is returned like other errors but is not logged.
    return err && err != kVXErrCancelled ? VX_LOG_EVENT(err) : err;
}

// The bundle's settings now, or null (logged).
CFRef<CFDictionaryRef> infoOf(VXCoreStackBundle* bundle) {
    // A null bundle gives null without a log entry, so the capture methods test the second bundle
    // itself to tell "none given" from "could not be read".
    if (!bundle) return {};
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = bundle->createInfoUndo(&info)) {
        noted(err);
        return {};
    }
    return CFRef<CFDictionaryRef>(info);
}

QString denoiseName() {
    return QString::fromLatin1(VXCoreStackBundleDenoiseAI::kProductName);
}

} // namespace

PCUndoCmdDenoiseAI::PCUndoCmdDenoiseAI(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group,
                                       VXCoreStackBundle* denoise, VXCoreStackBundle* second)
    : VXCoreStackCmd(ctrlr, group, denoise), mEnabledAtCreation(denoise && denoise->enabled()),
      mSecond(VXCoreRetain(second)) {}

PCUndoCmdDenoiseAI::~PCUndoCmdDenoiseAI() {
    VXCoreRelease(mSecond);
}

void PCUndoCmdDenoiseAI::captureBefore(VXCoreStackBundle* denoise, VXCoreStackBundle* second) {
    CFRef<CFDictionaryRef> info = infoOf(denoise);
    if (!info) return;
    CFRef<CFDictionaryRef> other = infoOf(second);
    // Both reads must succeed before either result is stored; otherwise new settings of one bundle
    // could be paired with old ones of the other.
    if (second && !other) return;
    setOrigInfo(info.get());
    mSecondBefore = std::move(other);
}

void PCUndoCmdDenoiseAI::captureAfter(VXCoreStackBundle* denoise, VXCoreStackBundle* second) {
    CFRef<CFDictionaryRef> info = infoOf(denoise);
    if (!info) return;
    CFRef<CFDictionaryRef> other = infoOf(second);
    if (second && !other) return;
    setInfo(info.get());
    mSecondAfter = std::move(other);
}

void PCUndoCmdDenoiseAI::redo() {
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    if (!stack || !bundle() || !info()) {
        mResult = VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    mResult = kVXNoErr;
    if (applied()) {
        // The push of a change already made.
        setApplied(false);
    } else {
        // A failed reload returns before any pixel work or announcement, and leaves the command's
        // text as it was.
        if ((mResult = noted(bundle()->reloadInfo(info())))) return;
        if (mSecond && mSecondAfter)
            if ((mResult = noted(mSecond->reloadInfo(mSecondAfter.get())))) return;
        std::unique_ptr<VXCoreStackConfig> config = VXCoreStackConfig::create();
        auto* rebuild = new PCStackConfigOpRebuildChroma();
        rebuild->setStackCtrlr(stack);
        mResult = config->addOp(rebuild);
        rebuild->Release();
        if (!mResult) mResult = stack->configureForEditing(config.get(), 1.0f);
        if ((mResult = noted(mResult))) return;
        announce(VXCoreStackChangeMsg::kChangeSettings, nullptr);
    }
    updateText();
}

// Picks the text from the state at creation and the state now: on and still on gives Adjust, on
// then off gives Remove, off then on gives the bare name, and off both times leaves the text
// alone. The bundle must not be null, which redo() has checked by then.
void PCUndoCmdDenoiseAI::updateText() {
    const bool now = bundle()->enabled();
    if (mEnabledAtCreation)
        setText(now ? QCoreApplication::translate("PCUndoCmdDenoiseAI", "Adjust %1").arg(denoiseName())
                    : QCoreApplication::translate("PCUndoCmdDenoiseAI", "Remove %1").arg(denoiseName()));
    else if (now)
        setText(denoiseName());
}

void PCUndoCmdDenoiseAI::undo() {
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    if (!stack || !bundle()) {
        mResult = VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    mResult = kVXNoErr;
    if (origInfo()) {
        // Read before the reload, which can change it; the choice below needs the state that is
        // being undone.
        const bool wasEnabled = bundle()->enabled();
        if ((mResult = noted(bundle()->reloadInfo(origInfo())))) return;
        // The chroma pixels again when the noise reduction was on or
        // retouching worked on them; the noise reduction's own work always.
        std::unique_ptr<VXCoreStackConfig> config = VXCoreStackConfig::create();
        VXCoreStackGroup* retouch = stack->retouchGroup();
        // With the noise reduction off and no retouch bundles only the second operation is queued;
        // a single retouch bundle is enough to queue the rebuild as well.
        if (wasEnabled || (retouch && retouch->bundleCount() > 0)) {
            auto* rebuild = new PCStackConfigOpRebuildChroma();
            rebuild->setStackCtrlr(stack);
            config->addOp(rebuild);
            rebuild->Release();
        }
        auto* denoise = new PCStackConfigOpDenoiseAI();
        denoise->setStackCtrlr(stack);
        denoise->setBundle(bundle());
        config->addOp(denoise);
        denoise->Release();
        // A failure is logged; the other settings still go back below.
        mResult = noted(config->apply());
    }
    // Also reached when apply() failed. A success here keeps that failure in mResult, while a
    // failed reload replaces it and returns without the announcement.
    if (mSecond && mSecondBefore) {
        if (VXResult err = mSecond->reloadInfo(mSecondBefore.get())) {
            mResult = noted(err);
            return;
        }
    }
    // The panes show the settings back.
    announce(VXCoreStackChangeMsg::kChangeSettings, nullptr);
}
