/*
 * Resets one kind of resize settings and can put the earlier state back. The constructor records
 * that state in mBefore; redo resets the live stack, then brings the model, crop and document-size
 * bundle in line, and undo hands mBefore to restore. Without a recorded state redo does nothing.
 */
#include "GXUndoCmdResetSettings.h"

#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "vx/core/VXLog.h"

GXUndoCmdResetSettings::GXUndoCmdResetSettings(int32_t kind, GXStackCtrlr* stackCtrlr, GXUndoCmdHooks hooks)
    : mKind(kind), mStack(VXCoreRetain(stackCtrlr)), mHooks(std::move(hooks)) {
    if (!stackCtrlr) {
        VX_LOG_EVENT(kVXErrInternal);
        return;
    }
    mBaseImage.reset(VXImageRetain(stackCtrlr->base100Image()));
    mBefore.capture(stackCtrlr);
}

GXUndoCmdResetSettings::~GXUndoCmdResetSettings() = default;

void GXUndoCmdResetSettings::redo() {
    GXStackCtrlr* stack = mStack.get();
    if (!mBefore.captured || !stack) return;
    stack->resetSettings(mKind); // failures logged there
    if (mHooks.refreshView) mHooks.refreshView();
    // Kind 1 also turns off the previews and the four effect bundles; the other kinds leave both
    // to resetSettings.
    if (mKind == 1) {
        stack->model()->setGalleryWrapPreview(false);
        stack->model()->setTilingPreview(false);
        // The casts give the list one element type; a missing bundle stays null and is skipped.
        for (VXCoreStackBundle* b : {static_cast<VXCoreStackBundle*>(stack->sharpeningBundle()),
                                     static_cast<VXCoreStackBundle*>(stack->filmGrainBundle()),
                                     static_cast<VXCoreStackBundle*>(stack->tilingBundle()),
                                     static_cast<VXCoreStackBundle*>(stack->galleryWrapBundle())})
            if (b) b->setEnabled(false);
        if (mHooks.updatePanes) mHooks.updatePanes();
    }
    if (mKind >= 1 && mKind <= 4) {
        // The crop bundle was reset with the stack: the model's crop state
        // goes with it, whether or not a crop tool is there to be told.
        stack->model()->cropState = GXUndoCmdEmptyCropState();
        if (mHooks.resetCrop) mHooks.resetCrop();
    }
    // Runs for every kind, after the model and crop have changed.
    if (GXStackBundleDocumentSize* ds = stack->documentSizeBundle()) ds->invalidateAll();
}

void GXUndoCmdResetSettings::undo() {
    // Only the presence of the base image is checked; the restore itself works from mBefore.
    if (!mBaseImage) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    mBefore.restore(mStack.get(), mHooks);
}
