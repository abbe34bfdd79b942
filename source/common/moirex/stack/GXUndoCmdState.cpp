/*
 * Records a resize stack's settings and writes them back for the undo commands. capture takes the
 * snapshot, the enabled states, the crop and the model; restore replays them in a fixed order:
 * snapshot, crop, enabled states, model, then the panes. The crop and model halves can also be
 * captured and applied on their own. Hooks that are not set are skipped.
 */
#include "GXUndoCmdState.h"

#include "GXStackBundleDocumentSize.h"
#include "GXStackBundleTiling.h"
#include "MXCustomDataSource.h"
#include "vx/core/VXLog.h"

void GXUndoCmdFillCropCategory(GXCropState* state) {
    if (!state || !state->cropPresetCategoryName.isEmpty()) return;
    state->cropPresetCategoryName =
        state->cropMode == 1 || state->cropMode == 2 ? QStringLiteral("Custom") : QStringLiteral("Freeform");
}

GXCropState GXUndoCmdEmptyCropState() {
    return GXCropState{};
}

VXResult GXUndoCmdState::capture(GXStackCtrlr* stack) {
    // Cleared first, so a capture that fails part way leaves a state that restore refuses.
    captured = false;
    if (!stack || !stack->model()) return VX_LOG_EVENT(kVXErrInternal);
    PCStackSnapShot* shot = nullptr;
    if (VXResult err = stack->createSnapShot({QString::fromLatin1(PCModel::kGroupResize)}, &shot)) return err;
    snapshot.reset(shot);
    VXCoreStackBundle* sharpening = stack->sharpeningBundle();
    VXCoreStackBundle* grain = stack->filmGrainBundle();
    // A missing bundle is recorded as disabled.
    sharpeningEnabled = sharpening && sharpening->enabled();
    filmGrainEnabled = grain && grain->enabled();
    tilingEnabled = stack->tilingBundle() && stack->tilingBundle()->enabled();
    galleryWrapEnabled = stack->galleryWrapBundle() && stack->galleryWrapBundle()->enabled();
    // Empty hooks make the crop come from the model here, not from what a crop tool currently
    // shows.
    captureCrop(stack, GXUndoCmdHooks{});
    captureModel(stack);
    captured = true;
    return kVXNoErr;
}

void GXUndoCmdState::captureCrop(GXStackCtrlr* stack, const GXUndoCmdHooks& hooks) {
    GXModel* model = stack->model();
    cropState = model->cropState;
    // The crop tool shows the crop as the user left it; without one the
    // model holds it.
    if (hooks.readCropTool) {
        // The hook fills a copy, so when it returns false the model's crop stands even if the copy
        // was written to.
        GXCropState fromTool = cropState;
        if (hooks.readCropTool(&fromTool)) cropState = fromTool;
    }
    GXUndoCmdFillCropCategory(&cropState);
    // With no crop bundle of this type, cropValues keeps what it held: by default angle 0 and
    // orientation 1.
    if (GXStackBundleCrop* crop = dynamic_cast<GXStackBundleCrop*>(stack->cropBundle())) {
        crop->cropInfo(&cropValues.angle, &cropValues.rect);
        cropValues.previousOrientation = crop->currentOrientation;
        cropValues.orientation = crop->newOrientation;
    }
}

void GXUndoCmdState::captureModel(GXStackCtrlr* stack) {
    GXModel* model = stack->model();
    scene = model->scene();
    tilingPreview = model->tilingPreview();
    galleryWrapPreview = model->dataSource() && model->dataSource()->galleryWrapPreview();
    // The local `model` hides the member, hence `this->`. The copy is created once and refilled by
    // later captures; copySettings takes the destination first.
    if (!this->model) this->model.reset(new GXModel());
    GXModel::copySettings(this->model.get(), model);
}

void GXUndoCmdState::applyCrop(GXStackCtrlr* stack, const GXUndoCmdHooks& hooks) const {
    // The model and the bundle are set before the hooks run, so the crop tool and the controller
    // find the recorded crop in place.
    stack->model()->cropState = cropState;
    if (GXStackBundleCrop* crop = dynamic_cast<GXStackBundleCrop*>(stack->cropBundle())) {
        crop->setCropInfo(cropValues.angle, cropValues.rect);
        crop->currentOrientation = cropValues.previousOrientation;
        crop->newOrientation = cropValues.orientation;
    }
    if (hooks.setCropToolState) hooks.setCropToolState(cropState);
    if (hooks.applyCrop) hooks.applyCrop();
}

void GXUndoCmdState::applyModel(GXStackCtrlr* stack) const {
    GXModel* live = stack->model();
    // The scene and previews are set after the copy so that the recorded values stand whatever
    // copySettings brings. The document-size bundle comes last because it reads the finished
    // model.
    if (model) GXModel::copySettings(live, model.get());
    live->setScene(scene);
    live->setTilingPreview(tilingPreview);
    live->setGalleryWrapPreview(galleryWrapPreview);
    if (GXStackBundleDocumentSize* ds = stack->documentSizeBundle()) ds->updateFromModel();
}

bool GXUndoCmdState::restore(GXStackCtrlr* stack, const GXUndoCmdHooks& hooks) const {
    if (!captured || !stack || !snapshot) return false;
    // The recorded stack first: its bundles carry the size, the crop, the
    // effects and their enabled states.
    stack->restoreOriginalImage();
    stack->restoreSnapShot(snapshot.get()); // failures logged there
    if (hooks.refreshView) hooks.refreshView();

    // The live model's flag, as it stands after the snapshot is restored and the view refreshed,
    // picks the branch, not the recorded cropState.
    if (stack->model()->cropState.imageIsCropped) {
        applyCrop(stack, hooks);
    } else {
        stack->model()->cropState = GXUndoCmdEmptyCropState();
        if (GXStackBundleCrop* crop = dynamic_cast<GXStackBundleCrop*>(stack->cropBundle())) {
            // These neutral values match the defaults of GXUndoCropValues.
            crop->setCropInfo(0, GXFloatRect{});
            crop->currentOrientation = 1;
            crop->newOrientation = 1;
        }
        if (hooks.selectCropToolPreset) hooks.selectCropToolPreset(QStringLiteral("Freeform"), 0);
    }

    if (VXCoreStackBundle* b = stack->sharpeningBundle()) b->setEnabled(sharpeningEnabled);
    if (VXCoreStackBundle* b = stack->filmGrainBundle()) b->setEnabled(filmGrainEnabled);
    if (VXCoreStackBundle* b = stack->tilingBundle()) b->setEnabled(tilingEnabled);
    if (VXCoreStackBundle* b = stack->galleryWrapBundle()) b->setEnabled(galleryWrapEnabled);
    // The document-size bundle has no recorded state and is always switched on.
    if (VXCoreStackBundle* b = stack->documentSizeBundle()) b->setEnabled(true);
    applyModel(stack);

    // The crop, enabled states and model have changed since the first refresh, so the view is
    // refreshed again.
    if (hooks.refreshView) hooks.refreshView();
    if (hooks.setCropPresetByName) {
        // Only mode 2 shows its recorded preset. A mode 1 crop whose empty category was filled
        // with "Custom" still shows "Freeform" with index 0.
        if (cropState.cropMode == 2)
            hooks.setCropPresetByName(cropState.cropPresetCategoryName, cropState.cropPresetCategoryIndex);
        else
            hooks.setCropPresetByName(QStringLiteral("Freeform"), 0);
    }
    if (hooks.updatePanes) hooks.updatePanes();
    return true;
}
