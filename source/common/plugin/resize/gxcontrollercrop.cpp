// The resize controller and the crop tool: resetting and applying the crop,
// the palette's tool changes, crop and size presets (message 11), presets
// with a crop, leaving with the crop tool open, OK (message 14) and the
// preset import.
//
// A crop made in the crop tool becomes one crop-and-preset command when the
// pan-and-zoom tool is chosen with the crop accepted; entering and leaving
// without a change pushes nothing. The crop is rendered into the stack's
// base image once, through the pixel creator, from a copy of the stack in
// which only the crop bundle acts.

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>

#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXUndoCmdCropAndPreset.h"
#include "GXWarningDialogs.h"
#include "MXCustomDataSource.h"
#include "MXPrefs.h"
#include "SXCropToolCtrlr2.h"
#include "gxcontroller.h"
#include "gxpanedocumentsize.h"
#include "gxview.h"
#include "pcemitter.h"
#include "pcpixelcreator.h"
#include "pctoolcontroller.h"
#include "SXToolManager.h"
#include "sximportpresetcmd.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/framework/VXNDService.h"
#include "vx/moduleframework/KMFCropPresets.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

GXFloatRect toFloatRect(const VXRectF& r) {
    return GXFloatRect{r.x, r.y, r.width, r.height};
}

VXRectF toRect(const GXFloatRect& r) {
    return VXRectF{r.x, r.y, r.width, r.height};
}

bool sameRect(const VXRectF& a, const VXRectF& b) {
    constexpr float kEps = 0.01f;
    return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps &&
           std::fabs(a.width - b.width) < kEps && std::fabs(a.height - b.height) < kEps;
}

// The crop tool as the document-size pane reads it and as the message path
// sets its units.
class GXCropToolLink final : public IGXControllerCropTool {
public:
    explicit GXCropToolLink(SXCropToolCtrlr2* tool) : mTool(tool) {}
    int32_t resolution() const override { return mTool ? mTool->resolution() : 300; }
    int32_t resolutionUnits() const override { return mTool ? mTool->resolutionUnits() : 1; }
    double cropWidth() const override { return mTool ? double(mTool->cropRect().width) : 0.0; }
    double cropHeight() const override { return mTool ? double(mTool->cropRect().height) : 0.0; }
    int32_t dimensionUnits() const override { return mTool ? mTool->dimensionUnits() : 100; }
    // Without a tool the answer is the freeform preset at index 0, and on that path either output
    // pointer may be null.
    void currentPreset(QString* category, int* index) const override {
        if (mTool) {
            mTool->presetInfo(category, index);
            return;
        }
        if (category) *category = KMFCropPresets::kFreeform;
        if (index) *index = 0;
    }
    void setDimensionUnits(int32_t code) override {
        if (mTool) mTool->setDimensionUnits(code);
    }
    void setResolutionUnits(int32_t densityUnit) override {
        if (mTool) mTool->setResolutionUnits(densityUnit);
    }
    void refreshIfChanged() override {
        if (mTool) mTool->refreshOptionsBar();
    }

private:
    // Goes null by itself when the tool is destroyed. The members test it before use and fall back
    // to fixed values, so the link may outlive the tool.
    QPointer<SXCropToolCtrlr2> mTool;
};

} // namespace

// The controller owns the link. A second call destroys the one handed out before, so a caller must
// not hold on to an earlier pointer.
IGXControllerCropTool* GXController::makeCropToolLink(SXCropToolCtrlr2* tool) {
    mCropToolLink = std::make_unique<GXCropToolLink>(tool);
    return mCropToolLink.get();
}

// Looked up afresh on each call instead of being cached. The result is null when the tool
// controller is not a PCToolController, when it has no manager, or when the named tool is of
// another class, so callers must test it.
SXCropToolCtrlr2* GXController::cropToolCtrlr() const {
    auto* palette = dynamic_cast<PCToolController*>(mToolController);
    SXToolManager* manager = palette ? palette->toolManager() : nullptr;
    if (!manager) return nullptr;
    return dynamic_cast<SXCropToolCtrlr2*>(manager->ToolForName(kKMFPreviewerToolCrop2));
}

GXPaneDocumentSize* GXController::documentSizePane() const {
    if (!mView) return nullptr;
    return dynamic_cast<GXPaneDocumentSize*>(
        mView->paneWithID(QString::fromLatin1(PCModel::kBundleDocumentSize)));
}

void GXController::refreshView() {
    followModel();
    if (mView) mView->refresh(true, true);
}

void GXController::syncPreviewRegion() {
    if (auto* view = dynamic_cast<GXView*>(mView)) view->syncPreviewRegion();
}

// ---- the crop tool's state as the model keeps it ----

bool GXController::readCropTool(GXCropState* state) const {
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    // On failure the state is left untouched, so a caller can pass in a filled state and keep its
    // values.
    if (!tool || !state) return false;
    // Set whether or not a crop has been rendered yet. applyCrop relies on its own saved copy of
    // the state to take this back when the render fails.
    state->imageIsCropped = true;
    state->overlayRect = toFloatRect(tool->cropRect());
    state->overlayStartRect = toFloatRect(tool->anchorRect());
    const QPointF target = tool->targetSize();
    state->cropActualWidth = float(target.x());
    state->cropActualHeight = float(target.y());
    state->cropDimensionUnits = tool->dimensionUnits();
    state->cropResolution = tool->resolution();
    state->cropResolutionUnits = tool->resolutionUnits();
    state->overlayAngle = tool->angle();
    // Derived from the mode: 0 means unlocked, any other mode means locked. giveCropToolState
    // hands both values back, so they have to agree.
    state->lockCrop = tool->cropMode() != 0;
    state->cropMode = tool->cropMode();
    QString category;
    int index = 0;
    tool->presetInfo(&category, &index);
    state->cropPresetCategoryName = category;
    state->cropPresetCategoryIndex = index;
    // The orientations come from the stack's crop bundle, not from the tool. Without a bundle the
    // values already in the state stay.
    if (GXStackBundleCrop* crop = mStackCtrlr ? mStackCtrlr.get()->resizeCropBundle() : nullptr) {
        state->currentOrientation = crop->currentOrientation;
        state->newOrientation = crop->newOrientation;
    }
    return true;
}

// The counterpart of readCropTool, except that the two orientations are not passed on: they belong
// to the crop bundle, and whoever restores a state has to set them there.
void GXController::giveCropToolState(const GXCropState& state) {
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    if (!tool) return;
    // A state that is not finite is refused by the tool (nothing changes).
    if (!tool->setCropState(state.overlayAngle, toRect(state.overlayRect), toRect(state.overlayStartRect),
                            state.cropActualWidth, state.cropActualHeight, state.cropDimensionUnits,
                            state.cropResolution, state.cropResolutionUnits, state.lockCrop, state.cropMode,
                            state.cropPresetCategoryName, state.cropPresetCategoryIndex))
        VX_LOG_EVENT(kVXErrBadArgument);
}

GXUndoCmdHooks GXController::cropCommandHooks() {
    GXUndoCmdHooks hooks;
    // The hooks capture this controller by raw pointer, so it must outlive a command that holds
    // them, including commands sitting on the undo stack. The tool, pane and view are looked up
    // when a hook runs, not when it is made.
    hooks.refreshView = [this] { refreshView(); };
    hooks.updatePanes = [this] {
        if (auto* view = dynamic_cast<GXView*>(mView)) view->updatePanesFromBundles();
    };
    hooks.setCropPresetByName = [this](const QString& category, int32_t index) {
        if (GXPaneDocumentSize* pane = documentSizePane()) pane->setCropPresetByName(category, index);
    };
    hooks.readCropTool = [this](GXCropState* state) { return readCropTool(state); };
    hooks.setCropToolState = [this](const GXCropState& state) { giveCropToolState(state); };
    hooks.selectCropToolPreset = [this](const QString& category, int32_t index) {
        SXCropToolCtrlr2* tool = cropToolCtrlr();
        if (!tool || !mStackCtrlr) return;
        tool->applyPreset(category, index);
        // The rectangle is set after the preset, so the hook ends with the crop spanning the whole
        // original image, whatever rectangle the preset chose.
        tool->setCropRect(mStackCtrlr.get()->origImageRectAt100());
    };
    // Logged where it failed; the command keeps the stack as the render
    // left it (the crop state put back on failure).
    hooks.applyCrop = [this] { applyCrop(); };
    hooks.resetCrop = [this] { onResetCrop(); };
    return hooks;
}

void GXController::replacePendingCropCommand() {
    mPendingCropCommand.reset();
    if (!mStackCtrlr) return;
    // The command takes its before state here, so this has to run before the crop, the bundles or
    // the tool are changed. The preset stack may be null, which is the case for a crop made by
    // hand.
    auto command = std::make_unique<GXUndoCmdCropAndPreset>(mStackCtrlr.get(), mPresetStackCtrlr.get(),
                                                            cropCommandHooks());
    // Without its before state it could not be undone: none is kept.
    if (command->isValid()) mPendingCropCommand = std::move(command);
}

void GXController::dropPendingCropCommand() {
    mPendingCropCommand.reset();
    // If the flag stayed set without a command, the next entry into the crop tool would skip
    // replacePendingCropCommand and there would be nothing to push on leaving.
    mKeepPendingCropCommand = false;
    mPresetStackCtrlr.reset();
}

// ---- reset and apply ----

VXResult GXController::onResetCrop() {
    // The stack, model, tool and crop bundle are all looked up before the first change, so an
    // early return leaves the crop as it was.
    GXStackCtrlr* stack = mStackCtrlr.get();
    GXModel* model = stack ? stack->model() : nullptr;
    if (!model) return VX_LOG_EVENT(kVXErrNotFound);
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    if (!tool) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackBundleCrop* crop = stack->resizeCropBundle();
    if (!crop) return VX_LOG_EVENT(kVXErrNullObject);

    stack->restoreOriginalImage();
    crop->reset();
    tool->resetCrop();
    // Reads imageIsCropped, so it has to come before the crop state is emptied further down. An
    // uncropped photo passes the "none" unit code to the pane.
    const int32_t unit = model->cropState.imageIsCropped ? tool->dimensionUnits() : kGXUnitCodeNone;
    if (GXPaneDocumentSize* pane = documentSizePane())
        pane->applyCropPresetToSize(KMFCropPresets::kFreeform, 0, unit, true);
    tool->applyPreset(KMFCropPresets::kFreeform, 0);
    tool->setCropRect(stack->filteredImageRectAt100());
    model->cropState = GXUndoCmdEmptyCropState();
    // If this image were kept, leaving the crop tool without a change would put the cropped photo
    // back and undo the reset.
    mCroppedBaseAtEntry.reset();
    syncPreviewRegion();
    // Read on the next entry into the crop tool: while it is set, no cropped base is saved there.
    // A successful applyCrop clears it.
    mCropIsReset = true;
    return kVXNoErr;
}

void GXController::onAboutToApplyCrop() {
    // Makes onToolAboutToChangeSlot skip its comparison, so the pending command is pushed on the
    // change to pan and zoom even if the rectangle was never moved. The flag serves one change and
    // is cleared there.
    mApplyCropOnToolChange = true;
}

qintptr GXController::onApplyCrop() {
    // Renders at once and pushes no command itself. The result is the error code, 0 on success.
    return applyCrop();
}

VXResult GXController::renderCrop(GXStackCtrlr* stack, VXImageRef* outImage) {
    *outImage = nullptr;
    // A renderer that has been set replaces the whole path below, including the copy of the stack.
    // It gets an output already set to null and must fill it on success, with an image the caller
    // will own.
    if (mCropRenderer) return mCropRenderer(stack, outImage);
    // Rendering from a copy lets the other bundles be switched off without touching the live
    // stack, which the view still uses.
    GXStackCtrlr* copy = nullptr;
    if (VXResult err = stack->cloneFromArchive(&copy, false, false)) return err; // logged there
    GXStackCtrlrOwner clone(copy);
    if (!clone.get()->resizeCropBundle()) return VX_LOG_EVENT(kVXErrNullObject);
    // Only the crop acts in the copy: the size, the effects and the tiles
    // come later, from the cropped photo.
    clone.get()->setCropModeBundles(true);
    VXCoreStackCreateImageParams params(1.0f, QStringLiteral("GXController::applyCrop"));
    VXCorePixelJobOwner job(new VXCorePixelJob(clone.get(), params));
    VXCorePixelCreator* creator = PCPixelCreator::instance();
    if (!creator) return VX_LOG_EVENT(kVXErrNullObject);
    // The call is synchronous, so the job's image can be taken right after it. Cancelling is
    // passed to the caller without a log entry, since it is not a failure.
    VXResult err = creator->renderJobSync(job.get());
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    *outImage = job.get()->copyImage();
    if (!*outImage) return VX_LOG_EVENT(kVXErrNullObject);
    clone.get()->prepareToClose();
    return kVXNoErr;
}

VXResult GXController::applyCrop() {
    GXStackCtrlr* stack = mStackCtrlr.get();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    GXModel* model = stack->model();
    if (!model) return VX_LOG_EVENT(kVXErrNullObject);
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    if (!tool) return VX_LOG_EVENT(kVXErrNullObject);
    if (!stack->resizeCropBundle()) return VX_LOG_EVENT(kVXErrNullObject);

    // The state and the scene are saved before the tool commits, because a failed render has to
    // put both back.
    const GXCropState before = model->cropState;
    const MXScene sceneBefore = model->scene();
    // The tool writes its crop into the stack's crop bundle (the rectangle
    // in the stack's frame, the angle) and keeps its preset.
    tool->commitCrop();
    // Starts from the old state so that whatever readCropTool does not write, such as the
    // orientations when there is no crop bundle, keeps its value.
    GXCropState state = before;
    readCropTool(&state);
    model->cropState = state;

    VXImageOwner pixels;
    if (VXResult err = renderCrop(stack, pixels.out())) {
        // The base image is still the uncropped photo: the model must not
        // say otherwise.
        model->cropState = before;
        model->setScene(sceneBefore);
        return err;
    }
    stack->setSourceImage(pixels.get(), true);
    // The cropped image becomes the whole scene, at offset 0 and scale 1. The size is taken from
    // the rendered pixels and not from the tool's rectangle: a render of 3000 x 2000 pixels gives
    // the scene 0, 0, 3000, 2000.
    MXScene scene = model->scene();
    scene.left = 0;
    scene.top = 0;
    scene.width = VXImageGetWidth(pixels.get());
    scene.height = VXImageGetHeight(pixels.get());
    scene.scaleX = 1;
    scene.scaleY = 1;
    model->setScene(scene);
    // Follows setScene so that the size bundle is updated from the new scene and not from the
    // uncropped one. The same order is used when a crop is put back in onToolChangedSlot.
    if (GXStackBundleDocumentSize* ds = stack->documentSizeBundle()) ds->updateFromModel();
    // A fixed-size preset also sets the size of the resize.
    if (state.cropMode == 2) {
        if (GXPaneDocumentSize* pane = documentSizePane())
            pane->applyCropPresetToSize(state.cropPresetCategoryName, state.cropPresetCategoryIndex,
                                        state.cropDimensionUnits, false);
    }
    model->cropState.imageIsCropped = true;
    // From here on there is an applied crop, so the next entry into the crop tool saves the
    // cropped base again.
    mCropIsReset = false;
    return kVXNoErr;
}

// ---- the palette's tool changes ----

void GXController::onToolAboutToChangeSlot(int) {
    // This slot runs before the switch, so currentTool is still the tool being left. When it is
    // not the crop tool, or the crop has already been accepted, there is nothing to decide.
    if (!mToolController || mToolController->currentTool() != kGXToolCrop || mApplyCropOnToolChange) return;
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    if (!tool || !mStackCtrlr) return;
    // A preset chosen for the crop tool is a change of its own.
    bool changed = mKeepPendingCropCommand;
    if (!changed) {
        // On a 6000 x 4000 photo with no applied crop, the full rectangle at angle 0 is no change,
        // while a width of 5999 is one. The angle is compared exactly, without the tolerance the
        // rectangles have.
        const bool differsFromPhoto =
            !sameRect(tool->cropRect(), mStackCtrlr.get()->filteredImageRectAt100()) || tool->angle() != 0.0f;
        // With a crop applied before, only a change of that crop counts.
        const bool differsFromEntry =
            !sameRect(tool->cropRect(), mCropRectAtEntry) || tool->angle() != mCropAngleAtEntry;
        // A saved base means a crop was already applied on entry. A 3000 x 2000 crop that is
        // reopened and left alone differs from the photo but not from the entry state, so it does
        // not become a second command.
        changed = mCroppedBaseAtEntry ? differsFromEntry : differsFromPhoto;
    }
    if (changed) mApplyCropOnToolChange = true;
}

void GXController::connectCropTool(bool on) {
    // Entering connects and leaving disconnects, so the pane follows the options bar just while
    // the crop tool is open. Both calls have to name the same slot, or the connection would stay.
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    GXPaneDocumentSize* pane = documentSizePane();
    if (!tool || !pane) return;
    if (on)
        tool->connectCropControllerChanged(pane, SLOT(onToolBarCropChanged()));
    else
        tool->disconnectCropControllerChanged(pane, SLOT(onToolBarCropChanged()));
}

void GXController::setRightPanelEnabled(bool on) {
    if (auto* view = dynamic_cast<GXView*>(mView)) view->setRightPanelEnabled(on);
    // Reset All goes with the right panel: both are off while the crop is being edited.
    if (mHost) mHost->setResetAllEnabled(on);
}

void GXController::onToolChangedSlot(int toolId) {
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    GXStackCtrlr* stack = mStackCtrlr.get();
    if (!tool || !stack) return;
    GXModel* model = stack->model();
    GXPaneDocumentSize* pane = documentSizePane();
    if (toolId == kGXToolCrop) {
        // A kept command was made by a preset before it reset the crop. Replacing it here would
        // record the state after that reset as the one to go back to on undo.
        if (!mKeepPendingCropCommand) replacePendingCropCommand();
        stack->setCropModeBundles(true);
        stack->setCropMode(true);
        tool->setStackCtrlr(stack);
        tool->setDocCtrlr(mDocCtrlr);
        // The tool gets a whole number of pixels per inch: 299.7 becomes 300.
        if (model) tool->setResolution(float(std::lround(model->resolution(kMXResPerInch))));
        if (pane) tool->setResolutionUnits(pane->resolutionUnit());
        connectCropTool(true);
        setRightPanelEnabled(false);
        if (pane) {
            // The preset travels from the pane to the tool, so the options bar opens with what the
            // pane shows.
            QString category;
            int index = 0;
            pane->cropToolPreset(&category, &index, true);
            tool->applyPreset(category, index);
        }
        if (SXCropOptionsBar* bar = tool->cropOptionsBar()) {
            (void)bar;
            tool->refreshOptionsBar();
        }
        if (model && model->cropState.imageIsCropped) {
            GXCropState state = model->cropState;
            const VXRectF whole = stack->origImageRectAt100();
            // Applies to the catalog run after a reset. When the overlay has exactly the size of
            // the photo, its angle is dropped and both rectangles become the full photo. Position
            // is not compared, just width and height.
            if (isCatalogApplicationRun() && mCropIsReset && state.overlayRect.width == whole.width &&
                state.overlayRect.height == whole.height) {
                state.overlayAngle = 0;
                state.overlayRect = state.overlayStartRect = toFloatRect(whole);
            }
            // The applied crop, kept to put back when the tool is left
            // without a change.
            if (!mCropIsReset && !mKeepPendingCropCommand) {
                // Has to happen before restoreOriginalImage, which replaces the source image. The
                // extra reference keeps the cropped pixels alive until they are put back or
                // dropped.
                if (GXStackBundleDocumentSize* ds = stack->documentSizeBundle())
                    mCroppedBaseAtEntry.reset(ds->sourceImage() ? VXImageRetain(ds->sourceImage()) : nullptr);
                mSceneAtEntry = model->scene();
            }
            // The overlay is edited over the uncropped photo, so the original image comes back
            // before the tool is given its rectangle.
            stack->restoreOriginalImage();
            giveCropToolState(state);
            model->cropState = state;
            if (mPlugin) {
                if (VXCoreViewController* v = mPlugin->viewController()) v->zoomToFit(false);
                if (VXCoreViewController* v = mPlugin->navigatorViewController()) v->zoomToFit(false);
            }
        } else {
            if (pane && pane->cropCategory() == KMFCropPresets::kCustom) tool->beginCrop(1);
            if (model) tool->setDimensionUnits(unitCodeForIndex(model->units()));
        }
        // Read back from the tool after the presets and the state have been set, so an adjustment
        // the tool makes to them is not mistaken for a user's change in onToolAboutToChangeSlot.
        mCropRectAtEntry = tool->cropRect();
        mCropAngleAtEntry = tool->angle();
        syncPreviewRegion();
        mCurrentToolId = kGXToolCrop;
        return;
    }
    // Changes to tools other than these two are ignored, and mCurrentToolId keeps its value.
    if (toolId != kGXToolPanAndZoom) return;
    // Noted now because both branches below clear mPresetStackCtrlr, and the end of this method
    // still needs to know.
    const bool presetWaited = mPresetStackCtrlr.get() != nullptr;
    if (mApplyCropOnToolChange && mPendingCropCommand && mUndoStack) {
        mCroppedBaseAtEntry.reset();
        // Pushing applies the crop (the command's first redo).
        mUndoStack->push(mPendingCropCommand.release());
        mKeepPendingCropCommand = false;
        mPresetStackCtrlr.reset();
    } else {
        dropPendingCropCommand();
        // Without a saved base there was no applied crop on entry, so there is no image or scene
        // to put back.
        if (mCroppedBaseAtEntry && model) {
            // Left without a change: the cropped photo comes back as it was.
            stack->setSourceImage(mCroppedBaseAtEntry.get(), true);
            model->setScene(mSceneAtEntry);
            if (GXStackBundleDocumentSize* ds = stack->documentSizeBundle()) ds->updateFromModel();
        }
        mCroppedBaseAtEntry.reset();
    }
    // Cleared on both paths. Left set, it would make the next visit to the crop tool count as a
    // change.
    mApplyCropOnToolChange = false;
    connectCropTool(false);
    setRightPanelEnabled(true);
    if (pane) pane->setEnabled(true);
    if (!presetWaited) {
        stack->setCropModeBundles(false);
        stack->setCropMode(false);
        followModel();
        if (mView) mView->refresh(false, false);
    } else {
        stack->setCropMode(false);
    }
    syncPreviewRegion();
    mCurrentToolId = kGXToolPanAndZoom;
}

// ---- crop and size presets (message 11) ----

qintptr GXController::onDocumentSizePopupChanged(int32_t, qintptr integer, double real) {
    // The integer argument carries a pointer to the crop data. A null pointer is no error: the
    // message is ignored and 0 returned.
    auto* data = reinterpret_cast<KMFCropToolData*>(integer);
    if (!data) return 0;
    if (!std::isfinite(real)) return VX_LOG_EVENT(kVXErrBadArgument);
    GXStackCtrlr* stack = mStackCtrlr.get();
    GXModel* model = stack ? stack->model() : nullptr;
    if (!model) return VX_LOG_EVENT(kVXErrNullObject);
    if (real > 0) {
        // Made before onResetCrop below, so that undo returns to the crop in force now. The flag
        // then keeps onToolChangedSlot from replacing the command when the tool opens.
        replacePendingCropCommand();
        mKeepPendingCropCommand = true;
        SXCropToolCtrlr2* tool = cropToolCtrlr();
        if (!tool) return VX_LOG_EVENT(kVXErrNullObject);
        QString category;
        int index = 0;
        // onResetCrop sets the pane to freeform at index 0, so the chosen preset has to be read
        // first and given to the tool afterwards.
        if (GXPaneDocumentSize* pane = documentSizePane()) {
            category = pane->cropCategory();
            index = pane->cropIndex();
        }
        onResetCrop();
        tool->applyPreset(category, index);
        // Reading the tool marks the state as cropped, which sends onToolChangedSlot down its
        // branch for an existing crop. As the crop was just reset, that branch saves no cropped
        // base.
        GXCropState state;
        readCropTool(&state);
        model->cropState = state;
        // The model's state must be in place before this, since directly connected slots run
        // inside the emit. With another kind of emitter no tool is selected.
        if (auto* emitter = qobject_cast<PCEmitter*>(mEmitter)) emit emitter->selectCropTool();
        return 0;
    }
    if (data->cropMode() == 2) {
        const float horizontal = data->horizontalValue();
        const float vertical = data->verticalValue();
        // Zero, negative and non-finite sides are refused before the model is changed.
        if (!std::isfinite(horizontal) || !std::isfinite(vertical) || !(horizontal > 0) || !(vertical > 0))
            return VX_LOG_EVENT(kVXErrBadArgument);
        const VXRectF whole = stack->origImageRectAt100();
        // The sides are exchanged when photo and preset lie in different directions. A 6000 x 4000
        // photo with a preset 8 wide and 10 high is exchanged; with 10 wide and 8 high it is not,
        // unless the crop itself swaps the sides. A square counts as not landscape on either side.
        const bool photoLandscape = whole.width > whole.height;
        const bool presetLandscape = vertical < horizontal;
        bool exchange = photoLandscape != presetLandscape || stack->cropSwapsSides();
        const VXResult code = model->setTargetSize(false, unitIndexForCode(data->dimensionUnits()),
                                                   double(horizontal), double(vertical), &exchange);
        if (mView) mView->setZoomCode(0x7A466974 /* 'zFit' */);
        if (dataSource() && dataSource()->galleryWrapPreview()) checkGalleryWrapAfterResize();
        followModel();
        if (mView) mView->refresh(false, true);
        // The view is refreshed before the result is returned, so it follows the model even when
        // setTargetSize reports an error.
        return code;
    }
    if (dataSource() && dataSource()->galleryWrapPreview()) checkGalleryWrapAfterResize();
    refresh();
    return 0;
}

// ---- presets with a crop ----

VXResult GXController::applyPresetData(CFDataRef archive, bool push) {
    SXCropToolCtrlr2* tool = cropToolCtrlr();
    // A missing tool is logged here but does not end the call: a preset without a crop can still
    // be applied. The branch for cropped presets tests the tool again and stops.
    if (!tool) VX_LOG_EVENT(kVXErrNullObject);
    GXStackCtrlr* stack = mStackCtrlr.get();
    if (!stack || !stack->model()) return VX_LOG_EVENT(kVXErrNotFound);
    if (!archive) return VX_LOG_EVENT(kVXErrBadArgument);
    GXStackCtrlr* made = nullptr;
    // The preset's own size and settings: the copy keeps the archive's
    // scene rather than taking this stack's.
    if (VXResult err = stack->createStackCtrlrWithArchive(archive, &made, false, false, false)) return err;
    // The owner takes the new stack over at once, so made and presetModel are valid until this
    // member is next reset.
    mPresetStackCtrlr.reset(made);
    GXModel* presetModel = made->model();
    if (!presetModel || !presetModel->cropState.imageIsCropped) {
        // A preset without a crop needs no visit to the crop tool and is applied right away. The
        // preset stack is dropped straight after construction, so the command must not depend on
        // that pointer later.
        auto command = std::make_unique<GXUndoCmdCropAndPreset>(stack, made, cropCommandHooks());
        mPresetStackCtrlr.reset();
        if (!command->isValid()) return kVXErrInternal; // logged where it failed
        if (push && mUndoStack)
            mUndoStack->push(command.release()); // pushing applies it
        else
            command->redo();
        refresh();
        return kVXNoErr;
    }
    GXStackBundleCrop* presetCrop = made->resizeCropBundle();
    GXStackBundleCrop* crop = stack->resizeCropBundle();
    if (!presetCrop || !crop || !tool) {
        mPresetStackCtrlr.reset();
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    // The preset stack is already in place, so the command includes it, and the before state is
    // taken ahead of the reset. The command is not pushed here; it waits until the crop tool is
    // left.
    replacePendingCropCommand();
    mKeepPendingCropCommand = true;
    const GXCropState presetState = presetModel->cropState;
    // The copy's crop bundle takes this stack's turn; the preset's own is in
    // its crop state.
    const bool rotated = presetState.overlayAngle != 0.0f || presetState.newOrientation != 1;
    // Empties the live model's crop state and resets its crop bundle, so the new orientations and
    // state have to be written after it. The preset's state was copied beforehand.
    onResetCrop();
    presetCrop->currentOrientation = presetCrop->newOrientation = 1;
    crop->currentOrientation = crop->newOrientation = 1;
    GXCropState state = presetState;
    state.imageIsCropped = true;
    if (rotated) {
        // For a turned preset the stored rectangle is not reused. The tool works out a crop from
        // the preset's category and index, and reading it back overwrites the stored rectangle and
        // angle.
        tool->applyPreset(presetState.cropPresetCategoryName, presetState.cropPresetCategoryIndex);
        readCropTool(&state);
    } else {
        const VXRectF whole = stack->origImageRectAt100();
        // The crop is cut down to the photo and centred. A 3000 x 2000 preset on a 2400 x 3000
        // photo at 0, 0 gives w = 2400 and h = 2000, placed at x = 0, y = 500. Each side is
        // limited on its own, so the proportions can change.
        const float w = std::min(presetState.overlayRect.width, whole.width);
        const float h = std::min(presetState.overlayRect.height, whole.height);
        state.overlayRect =
            GXFloatRect{whole.x + (whole.width - w) / 2, whole.y + (whole.height - h) / 2, w, h};
        state.overlayStartRect = toFloatRect(whole);
    }
    // Stored before the tool is selected, because onToolChangedSlot takes the overlay for the crop
    // tool from here.
    stack->model()->cropState = state;
    if (auto* emitter = qobject_cast<PCEmitter*>(mEmitter)) emit emitter->selectCropTool();
    refresh();
    return kVXNoErr;
}

VXResult GXController::applyPresetById(const QString& presetId, int32_t) {
    VXNDService* service = VXNDService::sharedInstance();
    if (!service) return VX_LOG_EVENT(kVXErrNotFound);
    VXNDPresetWrapper* preset = nullptr;
    VXResult err = service->getPresetCopy(presetId, &preset);
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!preset) return VX_LOG_EVENT(kVXErrNotFound);
    const QByteArray bytes = preset->data();
    preset->Release();
    // CFDataCreate copies the bytes. If it returns null, applyPresetData refuses the archive with
    // an error.
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    err = applyPresetData(data.get(), true);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

void GXController::forwardPresetBrowserEvent(int32_t event) {
    if (mPlugin) mPlugin->forwardPresetBrowserEvent(event);
}

// ---- leaving and OK ----

int32_t GXController::confirmLeaveCropTool() {
    // Only asks and applies nothing. The result is Save, Cancel, or 0 when the crop tool is not
    // open, so a caller can go on at once when there is no crop being edited.
    if (mCurrentToolId != kGXToolCrop) return 0;
    TessolMessageBox box(
        QMessageBox::Warning, QString::fromStdString(VXCFStringToStd(kVXProductDevelop)),
        tr("Warning! Crop Tool is active.\n Click Apply Crop to save and exit.\n Click Edit to "
           "resume editing."),
        QMessageBox::Save | QMessageBox::Cancel, mHost ? mHost->mainWindow() : nullptr);
    box.button(QMessageBox::Save)->setText(tr("Apply Crop"));
    box.button(QMessageBox::Save)->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    box.button(QMessageBox::Cancel)->setText(tr("Edit"));
    box.button(QMessageBox::Cancel)->setShortcut(QKeySequence(QStringLiteral("Ctrl+.")));
    // The default is to go on editing, so a stray Enter does not apply the crop.
    box.setDefaultButton(QMessageBox::Cancel);
    const int answer = box.exec();
    if (answer == QMessageBox::Save) return QMessageBox::Save;
    if (answer == QMessageBox::Cancel) return QMessageBox::Cancel;
    return 0;
}

void GXController::leaveCropToolApplyingCrop() {
    if (mCurrentToolId != kGXToolCrop) return;
    // Selecting the tool alone would not tell this controller of the
    // change, and the crop would be dropped: the palette's own switch
    // announces it before and after.
    if (auto* palette = dynamic_cast<PCToolController*>(mToolController)) {
        palette->onToolSignal(kGXToolPanAndZoom);
        return;
    }
    if (mToolController) {
        // Without a palette the same sequence is run by hand. The first call has to come while the
        // crop tool is still current, because that is where a changed crop is noticed; the last
        // one pushes or drops the pending command.
        onToolAboutToChangeSlot(kGXToolPanAndZoom);
        mToolController->selectTool(kGXToolPanAndZoom, true);
        onToolChangedSlot(kGXToolPanAndZoom);
    }
}

// Returns 1 to go on and 0 to stop. Without tiling, or with the warning turned off in the
// preferences, no dialog is shown.
int32_t GXController::tilingWarning() {
    GXModel* model = resizeModel();
    if (!model || !model->tilingEnabled()) return 1;
    bool dontWarn = false;
    MXPrefs().getBool(CFSTR("TileDontWarnPref"), &dontWarn, false);
    if (dontWarn) return 1;
    TileWarningDialog dialog(mHost ? mHost->mainWindow() : nullptr);
    return dialog.runDialog() == 0 ? 1 : 0;
}

int32_t GXController::flattenWarning() {
    GXModel* model = resizeModel();
    MXCustomDataSource* source = dataSource();
    const bool wrapOn = source && source->galleryWrapPreview();
    // The question matters just when the gallery wrap preview is on and the wrap is not going to a
    // new layer; otherwise the answer is 1 at once.
    if (!model || !wrapOn || model->galleryWrapApplyToNewLayer) return 1;
    bool dontWarn = false;
    MXPrefs().getBool(CFSTR("GWFlattenDontWarnPref"), &dontWarn, false);
    if (dontWarn) return 1;
    GWFlattenDialog dialog(mHost ? mHost->mainWindow() : nullptr);
    // Backing out returns before the preference is written, so a ticked "don't show again" is kept
    // only when the user goes on.
    if (dialog.runDialog() != 0) return 0;
    MXPrefs().setBool(CFSTR("GWFlattenDontWarnPref"), dialog.dontShowAgain());
    return 1;
}

qintptr GXController::onOKButton(int32_t, qintptr, double) {
    // Values still being edited in the panes are committed first, so the checks below see the
    // final settings. A refused tiling warning ends OK without asking about flattening.
    if (auto* view = dynamic_cast<GXView*>(mView)) view->commitPaneValues();
    if (tilingWarning() == 0) return 0;
    return flattenWarning();
}

int32_t GXController::confirmGalleryWrapFlatten() {
    return flattenWarning();
}

// ---- preset import ----

VXResult GXController::importPresets() {
    std::function<void()> showLog;
    // Without a host the callback stays empty. With one it holds a raw pointer, so the host must
    // still exist whenever the callback is run.
    if (mHost) showLog = [host = mHost] { host->showLogFile(); };
    return SXImportPresetCmd::importChosenFiles(SXImportPresetCmd::kModeBoth, std::move(showLog));
}
