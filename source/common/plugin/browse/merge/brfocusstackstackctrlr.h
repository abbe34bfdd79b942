#pragma once
// The edit stack behind the focus-stack preview: its base image is the
// reference photo's proxy and its model one group, "group_focus_stack",
// with one bundle, "bundle_focus_stack" (VXCoreStackBundleFocusStack),
// which renders the photo set it is given: the fused preview, the fusion
// masks, or (image type "current_grayscale_mask") the grey segment image
// the merge makes the photos' masks from.
//
// registerFocusStackBundle registers the bundle type once per run (the
// manager calls it before the first focus stack). The controller is made on
// the manager's worker and then used from the GUI thread and, behind the
// modal merge progress, from the merge's worker: one render at a time.

#include <QString>

#include "vx/framework/VXCoreStackBundleFocusStack.h"
#include "vx/framework/VXCoreStackCtrlr.h"

class BRFocusStackStackCtrlr : public VXCoreStackCtrlr {
public:
    // The bundle information registered for the group (a JSON array of one
    // object).
    static const char* bundleInfoJson();
    // Registers the bundle's node factory and its information under
    // "group_focus_stack" (once per run; later calls answer the first
    // call's success at once). The information's code on failure.
    static VXResult registerFocusStackBundle();

    BRFocusStackStackCtrlr();
    // The set the bundle renders (borrowed; null detaches). Hands it to the
    // bundle when the model exists.
    void setItems(IVXCoreStackFocusItems* items);
    IVXCoreStackFocusItems* items() const { return mItems; }
    // The model's bundle (borrowed), null before configure.
    VXCoreStackBundleFocusStack* focusBundle() const;

    VXResult configureModel() override;
    // Also answers "current_grayscale_mask" (the segment image). 1016
    // without a photo set.
    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    // Named images are not offered: 1025, logged.
    VXResult createNamedImage(const QString& name, const VXCoreStackCreateImageParams& params,
                              VXCoreImage** outImage) override;
    // The focus stack has no crop.
    VXCoreStackBundleCrop* cropBundle() override { return nullptr; }

protected:
    ~BRFocusStackStackCtrlr() override;

private:
    IVXCoreStackFocusItems* mItems = nullptr;
};
