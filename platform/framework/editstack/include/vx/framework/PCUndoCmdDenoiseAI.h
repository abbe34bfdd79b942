#pragma once
// One change of the AI noise reduction as an undo step: the denoise
// bundle's settings before and after, and those of a second bundle that
// changes with it (the details pane's own). The details pane makes it when
// the change begins (captureBefore, pushed already applied), captures the
// state after when the change ends and pushes it.
//
// Redo reloads the settings after and has the stack's chroma pixels made
// again through a stack configuration; undo reloads the settings before and
// runs the noise reduction's configuration again (its analysis when the
// settings before have it on and the photo's analysis is not kept any
// more), through the application's stack configuration
// (VXCoreStackConfig::create), which shows its progress.
//
// The step is named after the change: "Adjust <name>" while the filter
// stays on, "Remove <name>" once it is off, the filter's name alone when it
// was switched on.
//
// GUI thread only.

#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackCmd.h"

class VXCoreStackBundle;

class PCUndoCmdDenoiseAI : public VXCoreStackCmd {
public:
    // `second` may be null; the bundles are retained.
    PCUndoCmdDenoiseAI(VXCoreStackCtrlr* ctrlr, VXCoreStackGroup* group, VXCoreStackBundle* denoise,
                       VXCoreStackBundle* second);
    ~PCUndoCmdDenoiseAI() override;

    // The two bundles' settings as the change begins and as it ends. A
    // failure (logged unless 1007) leaves what was captured.
    void captureBefore(VXCoreStackBundle* denoise, VXCoreStackBundle* second);
    void captureAfter(VXCoreStackBundle* denoise, VXCoreStackBundle* second);

    void redo() override;
    void undo() override;
    // The code of the last redo or undo (1026 without a stack of the edit
    // module, a bundle or its settings).
    VXResult result() const { return mResult; }

private:
    void updateText();

    bool mEnabledAtCreation = false;
    VXCoreStackBundle* mSecond = nullptr; // one reference
    CFRef<CFDictionaryRef> mSecondBefore;
    CFRef<CFDictionaryRef> mSecondAfter;
    VXResult mResult = kVXNoErr;
};
