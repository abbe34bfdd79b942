#pragma once
// The cross-process bundle: its one filter and a curve set (the colour
// look). A look being previewed goes to the filter only (updateCurves); a
// chosen look is stored in the set (setCurve), then handed to the filter, so
// an undo step captures the settings from before. While the set holds only
// identities (a new bundle) the filter renders its built-in look. Bundle
// key: "CurvesData".

#include <array>
#include <vector>

#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"

class VXCoreStackBundleCrossProcess : public VXCoreStackBundleEffect, public VXCoreStackBundleCurvesData {
public:
    VXCoreStackBundleCrossProcess();
    VXCoreStackItem* crossProcessStackItem() const { return stackItemAtIndex(0); }

    // Hands copies of the four curves to the filter (null: that curve of the
    // set); the set is left alone.
    void updateCurves(VXBezierCurve* composite, VXBezierCurve* red, VXBezierCurve* green,
                      VXBezierCurve* blue);
    // The 256 output levels per curve the filter renders with now (empty:
    // the built-in look).
    std::array<std::vector<float>, 4> liveLevels();

    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;

protected:
    ~VXCoreStackBundleCrossProcess() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;

    VXCoreStackLiveCurves mLive;
};
