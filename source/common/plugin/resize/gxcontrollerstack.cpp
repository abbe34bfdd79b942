// The resize controller and its stack: undo brackets, resets, the panes'
// expansion kept in the module settings, the stack's change messages and
// the document-size bundle's queued requests.

#include <QMetaObject>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "GXUndoCmdResetSettings.h"
#include "gxcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/moduleframework/KMFSettings.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vxcorestackpane.h"

// ---- undo brackets ----

VXCoreStackBundle* GXController::bracketBundle(int32_t message) const {
    // Both messages of a begin/end pair lead to the same bundle. Null comes back without a stack
    // controller and for a message not listed here; beginChange turns that into a logged error.
    if (!mStackCtrlr) return nullptr;
    switch (message) {
    case kMXMsgBeginDocumentSizeChange:
    case kMXMsgEndDocumentSizeChange:
        return mStackCtrlr.get()->documentSizeBundle();
    case kMXMsgBeginTilingChange:
    case kMXMsgEndTilingChange:
        return mStackCtrlr.get()->tilingBundle();
    case kMXMsgBeginGalleryWrapChange:
    case kMXMsgEndGalleryWrapChange:
        return mStackCtrlr.get()->galleryWrapBundle();
    default:
        return nullptr;
    }
}

// Opens an undo bracket. The command made here holds the bundle's state from before the edit, and
// mPendingChange being set is what marks the bracket as open until endChange takes it.
qintptr GXController::beginChange(int32_t beginMessage) {
    // One change at a time: a second begin keeps the first one's old state.
    if (mPendingChange) return 0;
    VXCoreStackBundle* bundle = bracketBundle(beginMessage);
    if (!bundle) return VX_LOG_EVENT(kVXErrNullObject);
    mPendingChange = std::make_unique<VXCoreStackCmdBundleChange>(mStackCtrlr.get(),
                                                                  VXCoreStackGroupFromBundle(bundle), bundle);
    // The old values have to be read now, before the controls write to the bundle; by the time
    // endChange runs, the bundle has just the new ones.
    mPendingChange->loadOrigInfoFromBundle();
    mPendingBegin = beginMessage;
    return 0;
}

// Closes the bracket and pushes one undo step for everything changed in the bundle since the
// begin. A begin for document size followed by one for tiling leaves a single bracket, for
// document size: the tiling end pushes it, and the document-size end that follows finds nothing
// pending and just refreshes.
qintptr GXController::endChange(int32_t endMessage) {
    const bool documentSize = endMessage == kMXMsgEndDocumentSizeChange;
    if (documentSize && !mStackCtrlr) return 0;
    VXResult result = kVXNoErr;
    if (mPendingChange) {
        // Moved out first, so the bracket is closed on every path below; where the command is not
        // pushed, it is destroyed with this local pointer.
        std::unique_ptr<VXCoreStackCmdBundleChange> change = std::move(mPendingChange);
        // Closed on the bundle it was opened for, whichever end arrives, so
        // its old and new states belong together.
        mPendingBegin = 0;
        if (documentSize && mStackCtrlr.get()->cropMode()) {
            // The crop tool's pending crop-and-preset command carries these
            // settings.
            change.reset();
        } else if (!mUndoStack) {
            result = VX_LOG_EVENT(kVXErrNullObject);
        } else {
            // The new values are read before the push because QUndoStack::push calls the command's
            // redo at once. The bundle already holds them at that point, so setApplied has to come
            // before the push as well.
            change->loadInfoFromBundle();
            change->setApplied(true);
            // release() hands the command over: from here the undo stack owns and deletes it.
            mUndoStack->push(change.release());
            mStackCtrlr.get()->stackChanged(false);
        }
    }
    refresh();
    return result;
}

// The six start and stop handlers ignore the message's arguments and pass a fixed message of their
// own, so the handler that runs decides the bundle.
qintptr GXController::onDSUndoCmdStart(int32_t, qintptr, double) {
    return beginChange(kMXMsgBeginDocumentSizeChange);
}
qintptr GXController::onDSUndoCmdStop(int32_t, qintptr, double) {
    return endChange(kMXMsgEndDocumentSizeChange);
}
qintptr GXController::onTUndoCmdStart(int32_t, qintptr, double) {
    return beginChange(kMXMsgBeginTilingChange);
}
qintptr GXController::onTUndoCmdStop(int32_t, qintptr, double) {
    return endChange(kMXMsgEndTilingChange);
}
qintptr GXController::onGWUndoCmdStart(int32_t, qintptr, double) {
    return beginChange(kMXMsgBeginGalleryWrapChange);
}
qintptr GXController::onGWUndoCmdStop(int32_t, qintptr, double) {
    return endChange(kMXMsgEndGalleryWrapChange);
}

// ---- resets ----

VXResult GXController::pushReset(int32_t kind) {
    // Kinds 1 to 9 are accepted; a 0 or a 10 is logged and nothing reaches the undo stack.
    if (kind < 1 || kind > 9) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mStackCtrlr || !mUndoStack) return VX_LOG_EVENT(kVXErrNullObject);
    GXUndoCmdHooks hooks;
    // The hook travels with the command onto the undo stack and captures this, so the controller
    // must outlive the command's use of it. mView is tested when the hook runs, not when it is
    // made.
    hooks.refreshView = [this] {
        followModel();
        if (mView) mView->refresh(true, true);
    };
    auto* command = new GXUndoCmdResetSettings(kind, mStackCtrlr.get(), std::move(hooks));
    // Tested before the push, since the push would run the command and take ownership of it; a
    // command refused here is still ours to delete.
    if (!command->isValid()) {
        // Nothing was captured to undo to (logged where it failed).
        delete command;
        return kVXErrInternal;
    }
    mUndoStack->push(command); // applies it
    refresh();
    return kVXNoErr;
}

void GXController::resetSettings() {
    resetAllAndFit();
}

void GXController::resetAllAndFit() {
    // The zoom changes only after a reset that was pushed; after a failure the view keeps its
    // zoom.
    if (pushReset(1) != kVXNoErr) return;
    if (mView) mView->zoomToFit();
}

void GXController::resetAllAndCrop() {
    pushReset(2);
}

void GXController::resetCropSettings() {
    pushReset(3);
}

// ---- pane expansion ----

namespace {

struct PaneRow {
    GXPaneKind kind;
    const char* bundleClassID;
    const char* key;
};
// The keys are the module settings' names of each pane's expanded state.
constexpr PaneRow kPaneRows[kGXPaneKindCount] = {
    {GXPaneKind::PixelDimensions, PCModel::kBundlePixelDimensions, "PixelDimensions"},
    {GXPaneKind::DocumentSize, PCModel::kBundleDocumentSize, "DocumentSize"},
    {GXPaneKind::Algorithm, PCModel::kBundleAlgorithm, "AlgorithmControl"},
    {GXPaneKind::Sharpening, PCModel::kBundleSharpening, "Sharpening"},
    {GXPaneKind::FilmGrain, PCModel::kBundleFilmGrain, "FilmGrain"},
    {GXPaneKind::Tiling, PCModel::kBundleTiling, "Tiling"},
    {GXPaneKind::GalleryWrap, PCModel::kBundleGalleryWrap, "GalleryWrap"},
};

const PaneRow& rowFor(GXPaneKind kind) {
    // Indexed by the enum's integer value, so the rows of kPaneRows must stay in the order of
    // GXPaneKind.
    return kPaneRows[int(kind)];
}

} // namespace

QString GXController::expansionKey(GXPaneKind kind) {
    return QString::fromLatin1(rowFor(kind).key);
}

void GXController::wirePanes() {
    if (!mView) {
        VX_LOG_EVENT(kVXErrNullObject);
        return;
    }
    // Signals are connected first and the saved states restored last, so a signal that comes from
    // restoring a pane already finds its handler; setPaneExpanded stops it there.
    for (const PaneRow& row : kPaneRows) {
        VXCoreStackPane* pane = mView->paneWithID(QString::fromLatin1(row.bundleClassID));
        if (!pane) continue;
        const GXPaneKind kind = row.kind;
        connect(
            pane, &TessolPaneControlsWidget::expandedChanged, this,
            [this, kind](bool expanded) { setPaneExpanded(kind, expanded); }, Qt::UniqueConnection);
    }
    // A catalog-application run shows the effect panes trimmed; the panes
    // offer the trim as an invokable method.
    if (isCatalogApplicationRun()) {
        // invokeMethod looks the method up by name at run time and returns false when the pane has
        // none, so a missing pane and a missing method end in the same log entry.
        for (const char* id : {PCModel::kBundleSharpening, PCModel::kBundleFilmGrain}) {
            VXCoreStackPane* pane = mView->paneWithID(QString::fromLatin1(id));
            if (!pane || !QMetaObject::invokeMethod(pane, "simplifyControls", Qt::DirectConnection))
                VX_LOG_EVENT(kVXErrNullObject);
        }
    }
    for (const PaneRow& row : kPaneRows) {
        // A pane whose state was never saved starts collapsed, as do the panes when there are no
        // settings.
        const bool expanded =
            mSettings ? mSettings->value(QString::fromLatin1(row.key), false).toBool() : false;
        setPaneExpanded(row.kind, expanded);
    }
}

// Serves both the restore and the user's click. On a click the pane has already changed: the state
// is recorded, setExpanded repeats it, a signal from that call ends at the guard, and the outer
// call saves the value.
void GXController::setPaneExpanded(GXPaneKind kind, bool expanded) {
    if (!mView) return;
    VXCoreStackPane* pane = mView->paneWithID(QString::fromLatin1(rowFor(kind).bundleClassID));
    if (!pane) return;
    mExpanded[int(kind)] = expanded;
    // One flag covers all panes: a signal from any of them while it is set updates mExpanded but
    // writes nothing to the settings.
    if (mSettingExpansion) return; // the pane's own signal while we set it
    mSettingExpansion = true;
    pane->setExpanded(expanded);
    mSettingExpansion = false;
    if (mSettings) {
        mSettings->setValue(expansionKey(kind), expanded);
        mSettings->syncStore();
    }
}

// ---- stack notifications ----

void GXController::onStackMessage(const VXCoreStackChangeMsg& msg) {
    // One change of another kind than kChangeStack is enough for the full update of scene and
    // panes. A message with stack changes alone, or with no changes, just redraws the preview.
    bool settingsChanged = false;
    for (const VXCoreStackChangeMsg::Change& change : msg.changes())
        if (change.kind != VXCoreStackChangeMsg::kChangeStack) settingsChanged = true;
    if (settingsChanged)
        stackModelDidChange(msg);
    else
        stackDidChange(false);
}

void GXController::stackModelDidChange(const VXCoreStackChangeMsg& msg) {
    // Undo and redo of a bundle change put the model back: the preview takes
    // its scene again.
    followModel();
    if (mView) mView->stackModelDidChange(msg);
    // A message named "lite" brings the scene and the panes up to date without asking for a new
    // preview.
    if (msg.name() != QLatin1String("lite")) {
        if (mView) mView->updatePreview(!isStackInCropMode(), true, true);
    }
    if (msg.markAllDirty() && mCropTool) mCropTool->refreshIfChanged();
}

void GXController::stackDidChange(bool) {
    // During a live update the navigator is left out of the redraw; without a stack controller the
    // update counts as not live and the navigator is drawn too.
    const bool live = mStackCtrlr && mStackCtrlr.get()->inLiveUpdate();
    if (mView) mView->updatePreview(!isStackInCropMode(), true, !live);
}

void GXController::didChangeTargetBundle(VXCoreStackNode* node) {
    if (mView) mView->selectNode(node);
}

void GXController::docModelDidChange(const VXCoreStackChangeMsg& msg) {
    if (mView) mView->updatePreview(!isStackInCropMode(), true, true);
    if (msg.markAllDirty() && mCropTool) mCropTool->refreshIfChanged();
}

qintptr GXController::filterChangeMsg(const VXCoreStackChangeMsg& msg) {
    if (mView) mView->stackModelDidChange(msg);
    return 0;
}

// ---- queued requests of the document-size bundle ----

void GXController::invalidateDSBundleQueued() {
    GXStackBundleDocumentSize* ds = mStackCtrlr ? mStackCtrlr.get()->documentSizeBundle() : nullptr;
    if (!ds) return;
    ds->invalidateAll();
    // Passed straight to stackModelDidChange, so the kind test of onStackMessage does not apply.
    // The name is not "lite", so the preview is redrawn as well.
    VXCoreStackChangeMsg msg(QStringLiteral("GXStackBundleDocumentSize::invalidateAll"));
    stackModelDidChange(msg);
}

void GXController::dsImageNeedsUpdateQueued() {
    GXStackBundleDocumentSize* ds = mStackCtrlr ? mStackCtrlr.get()->documentSizeBundle() : nullptr;
    if (!ds) return;
    // In crop mode the bundle's image is left alone, but the view still hears of the change.
    if (!mStackCtrlr.get()->cropMode()) ds->imageNeedsUpdate();
    stackDidChange(false);
}

void GXController::requestNewDrawQueued() {
    stackDidChange(false);
}
