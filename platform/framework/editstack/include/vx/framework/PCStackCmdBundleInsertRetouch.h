#pragma once
// One brush stroke of the retouch and healing brushes as an undo step: the
// stroke's bundle going into its group. The stack draws every stroke from
// its bundle, so taking the bundle out (undo) and putting it back (redo) is
// the whole change; the photo's own pixels are never written.
//
// The brush puts the bundle in itself (its first render needs it there)
// and pushes the command with the first-redo mark: that redo leaves the
// stack as it is and clears the mark; later redos insert the bundle again
// at the place it had. The step is named "<bundle's name> Stroke"
// ("Blemish Stroke", "Clone Stroke") unless the brush names it.
//
// GUI thread only.

#include "vx/framework/VXCoreStackCmd.h"

class PCStackCmdBundleInsertRetouch : public VXCoreStackCmdBundleInsert {
public:
    PCStackCmdBundleInsertRetouch(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* bundle,
                                  int32_t index = 0, QUndoCommand* parent = nullptr);

    // Set when the bundle is already in its group as the command is pushed.
    void setFirstRedo(bool first) { mFirstRedo = first; }
    bool firstRedo() const { return mFirstRedo; }

    void redo() override;
    void undo() override;

private:
    bool mFirstRedo = false;
};
