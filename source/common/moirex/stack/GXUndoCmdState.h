#pragma once
// What the two resize undo commands share: the parts of the resize module
// around the stack that they refresh (all optional: a batch or a test has
// no view, no panes and no crop tool), and the state they record before a
// whole-settings change so that undo can put everything back.

#include <QString>
#include <functional>

#include "GXCropState.h"
#include "GXModel.h"
#include "GXStackCtrlr.h"
#include "MXScene.h"

// The resize module around the stack, as the commands reach it. A hook that
// is not set is a part that does not exist: the command skips it and still
// restores the stack and the model.
struct GXUndoCmdHooks {
    // The module view redraws from the stack and the model.
    std::function<void()> refreshView;
    // The sharpening, film-grain, tiling, gallery-wrap and document-size
    // panes update from their bundles.
    std::function<void()> updatePanes;
    // The document-size pane shows a crop preset by category and index.
    std::function<void(const QString& category, int32_t index)> setCropPresetByName;
    // The crop tool: its current state (false when there is none), a state
    // handed to it (it re-applies its preset), and a preset selected by name.
    std::function<bool(GXCropState* state)> readCropTool;
    std::function<void(const GXCropState& state)> setCropToolState;
    std::function<void(const QString& category, int32_t index)> selectCropToolPreset;
    // The module controller applies or resets the crop.
    std::function<void()> applyCrop;
    std::function<void()> resetCrop;
};

// The crop bundle's own values the commands keep next to the model's state.
struct GXUndoCropValues {
    float angle = 0;
    GXFloatRect rect;
    int32_t previousOrientation = 1;
    int32_t orientation = 1;
};

// Everything a whole-settings change touches, taken from a stack.
struct GXUndoCmdState {
    PCStackSnapShotOwner snapshot;
    bool sharpeningEnabled = false;
    bool filmGrainEnabled = false;
    bool tilingEnabled = false;
    bool galleryWrapEnabled = false;
    // The previews as the model and its data source showed them.
    bool tilingPreview = false;
    bool galleryWrapPreview = false;
    GXCropState cropState;
    GXUndoCropValues cropValues;
    MXScene scene;
    GXModelOwner model;
    bool captured = false;

    // Takes the state of `stack` (snapshot of its resize group included).
    VXResult capture(GXStackCtrlr* stack);
    // Takes only the crop, the scene and the model (the after state of a
    // crop); the crop from the crop tool when `hooks` reach one.
    void captureCrop(GXStackCtrlr* stack, const GXUndoCmdHooks& hooks);
    void captureModel(GXStackCtrlr* stack);
    // Puts the crop state and values into the model, the crop bundle and
    // the crop tool, and has the crop applied.
    void applyCrop(GXStackCtrlr* stack, const GXUndoCmdHooks& hooks) const;
    // Puts the scene and the model copy back and lets the document-size
    // bundle follow.
    void applyModel(GXStackCtrlr* stack) const;
    // Puts the recorded state back into `stack` and refreshes what `hooks`
    // reach. False when nothing was captured.
    bool restore(GXStackCtrlr* stack, const GXUndoCmdHooks& hooks) const;
};

// An empty preset category reads "Custom" for crop modes 1 and 2 and
// "Freeform" otherwise.
void GXUndoCmdFillCropCategory(GXCropState* state);
// The crop state of a stack with no crop in effect.
GXCropState GXUndoCmdEmptyCropState();
