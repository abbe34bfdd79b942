#pragma once
// A preset of the settings service applied to one layer of the open photo
// as one undo step. Inserting puts the preset's filters (a style's one
// filter, or the effects of a preset of settings) into the layer's effects
// group at the targeted filter's place; replacing gives the layer the
// preset's settings (a style's filter becomes the effects group's only
// one; a preset of settings is merged in, group by group).
//
// The first redo reads the preset and applies it, taking snapshots of what
// it changes before and after; undo puts the snapshot before back and every
// later redo the snapshot after, so the preset is read once and the bundles
// the steps around it act on stay the same objects.
//
// GUI thread only.

#include <QUndoCommand>

#include <functional>
#include <string>

#include "vx/core/VXResult.h"

class PCStackDocCtrlr;
class PCStackDocSnapShot;
class VXNDPresetWrapper;

class PCUndoCmdApplyPreset : public QUndoCommand {
public:
    // `doc` is retained; `presetID` is the preset's identifier in the
    // settings service.
    PCUndoCmdApplyPreset(PCStackDocCtrlr* doc, int32_t layerIndex, const std::string& presetID, bool insert);
    ~PCUndoCmdApplyPreset() override;
    // Called after every redo and undo that changed the layer.
    void setChanged(std::function<void()> changed) { mChanged = std::move(changed); }

    void redo() override;
    void undo() override;
    // The code of the last redo or undo (1005 for a preset that is gone,
    // the service's and the document's codes otherwise).
    VXResult result() const { return mResult; }
    // The same for the last command of this kind that ran (a first redo
    // that fails makes the command obsolete: the push drops it).
    static VXResult lastResult() { return sLastResult; }

private:
    VXResult insertPreset(VXNDPresetWrapper* preset);
    VXResult replacePreset(VXNDPresetWrapper* preset);

    PCStackDocCtrlr* mDoc = nullptr; // one reference
    int32_t mLayerIndex = 0;
    std::string mPresetID;
    bool mInsert = false;
    PCStackDocSnapShot* mBefore = nullptr; // one reference each, from the first redo
    PCStackDocSnapShot* mAfter = nullptr;
    std::function<void()> mChanged;
    VXResult mResult = kVXNoErr;
    static VXResult sLastResult;
};
