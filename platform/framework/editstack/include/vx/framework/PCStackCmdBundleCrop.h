#pragma once
// The crop tool's undo step: one "Crop" entry for a whole crop session.
// It carries the crop bundle's settings before and after the session
// (rectangle, straighten angle, the bundle's orientation) and the
// document's orientation before and after, so the quarter turns made while
// cropping are undone and redone with the crop, as one step.
//
// Undo turns the document back first (the crop bundle left alone) and then
// loads the bundle's settings from before; redo does the same with the
// after state. Made after the session's change is in place, the command is
// pushed as applied: its first redo changes nothing.
//
// Without a document controller (one stack on its own) the stack itself is
// turned. GUI thread only.

#include <optional>

#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

class PCStackCmdBundleCrop : public VXCoreStackCmd {
public:
    // The bundle's group is taken from the bundle. The text is "Crop".
    PCStackCmdBundleCrop(VXCoreStackCtrlr* ctrlr, VXCoreStackBundleCrop* bundle,
                         QUndoCommand* parent = nullptr);
    ~PCStackCmdBundleCrop() override;

    // The document whose layers turn (retained; may be null).
    void setDocCtrlr(VXCoreStackDocCtrlr* doc);
    VXCoreStackDocCtrlr* docCtrlr() const { return mDoc; }
    // The document's (or, without one, the stack's) orientation when the
    // session began and when it ended.
    void setOrigOrientation(int32_t orientation) { mOrigOrientation = orientation; }
    void setOrientation(int32_t orientation) { mOrientation = orientation; }
    int32_t origOrientation() const { return mOrigOrientation; }
    int32_t orientation() const { return mOrientation; }
    // The orientation the command's document or stack shows now.
    int32_t currentOrientation() const;

    // The bundle's state when the session began and when it ended. A plain
    // crop bundle keeps its session's values; any other keeps its settings.
    void loadOrigStateFromBundle();
    void loadStateFromBundle();

    void redo() override;
    void undo() override;

private:
    void turnTo(int32_t orientation);
    VXCoreStackBundleCrop* plainCropBundle() const;
    void restore(const std::optional<VXCoreStackBundleCrop::SessionState>& state, CFDictionaryRef info,
                 CFDictionaryRef before);

    std::optional<VXCoreStackBundleCrop::SessionState> mOrigState;
    std::optional<VXCoreStackBundleCrop::SessionState> mState;

    VXCoreStackDocCtrlr* mDoc = nullptr;
    int32_t mOrigOrientation = 1;
    int32_t mOrientation = 1;
};
