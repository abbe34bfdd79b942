#include "GXUndoCmdCropAndPreset.h"

#include "GXStackBundleDocumentSize.h"
#include "vx/core/VXLog.h"

GXUndoCmdCropAndPreset::GXUndoCmdCropAndPreset(GXStackCtrlr* stackCtrlr, GXStackCtrlr* target,
                                               GXUndoCmdHooks hooks)
    : mStack(VXCoreRetain(stackCtrlr)), mTarget(VXCoreRetain(target)), mHooks(std::move(hooks)) {
    if (!stackCtrlr) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    // A command without its before state could not be undone: it then
    // does nothing either way (isValid tells the pusher).
    mBefore.capture(stackCtrlr);
}

GXUndoCmdCropAndPreset::~GXUndoCmdCropAndPreset() = default;

void GXUndoCmdCropAndPreset::redo() {
    GXStackCtrlr* stack = mStack.get();
    if (!mBefore.captured || !stack) return;
    if (GXStackCtrlr* target = mTarget.get()) {
        PCStackSnapShot* shot = nullptr;
        if (target->createSnapShot({QString::fromLatin1(PCModel::kGroupResize)}, &shot) == kVXNoErr && shot) {
            PCStackSnapShotOwner held(shot);
            if (!mAfterCaptured) {
                // The crop the crop tool shows, or the target's own.
                mAfter.captureCrop(target, mHooks);
            }
            stack->restoreOriginalImage();
            stack->restoreSnapShot(held.get()); // failures logged there
            if (mHooks.refreshView) mHooks.refreshView();
            if (stack->model()->cropState.imageIsCropped) mAfter.applyCrop(stack, mHooks);
            if (!mAfterCaptured) {
                // The target's model carries what its bundles do not (the
                // output fields): the stack takes it whole.
                mAfter.captureModel(target);
                mAfterCaptured = true;
            }
            mAfter.applyModel(stack);
        }
    } else if (!mAfterCaptured) {
        mAfter.captureCrop(stack, mHooks);
        if (mHooks.applyCrop) mHooks.applyCrop();
        mAfter.captureModel(stack);
        mAfterCaptured = true;
        if (GXStackBundleDocumentSize* ds = stack->documentSizeBundle()) ds->updateFromModel();
    } else {
        stack->restoreOriginalImage();
        mAfter.applyCrop(stack, mHooks);
        mAfter.applyModel(stack);
    }
    if (mHooks.refreshView) mHooks.refreshView();
    if (mHooks.setCropPresetByName) {
        if (mAfter.cropState.cropMode == 2)
            mHooks.setCropPresetByName(mAfter.cropState.cropPresetCategoryName,
                                       mAfter.cropState.cropPresetCategoryIndex);
        else
            mHooks.setCropPresetByName(QStringLiteral("Freeform"), 0);
    }
    if (mHooks.updatePanes) mHooks.updatePanes();
}

void GXUndoCmdCropAndPreset::undo() {
    mBefore.restore(mStack.get(), mHooks);
}
