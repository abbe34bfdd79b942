#pragma once
// The bundles whose one filter renders a colour look made of four curves
// (cross process, vintage): the filter and a curve set. A look being
// previewed goes to the filter only (updateCurves); a chosen look is stored
// in the set (setCurve), then handed to the filter, so an undo step captures
// the settings from before. While the set holds only identities (a new
// bundle) the filter renders its built-in look. Bundle key: "CurvesData".

#include <array>
#include <vector>

#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"

class VXCoreStackBundleCurveLook : public VXCoreStackBundleEffect, public VXCoreStackBundleCurvesData {
public:
    // The filter's class (a VXCoreFilterCurveLook).
    explicit VXCoreStackBundleCurveLook(const char* filterClass);
    VXCoreStackItem* lookStackItem() const { return stackItemAtIndex(0); }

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
    ~VXCoreStackBundleCurveLook() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;

    VXCoreStackLiveCurves mLive;
};

// Vintage: the look, its amount, the photo's saturation and film grain
// ("VintageAmount", "VintageSaturation", "VintageGrainAmount",
// "VintageGrainSize").
class VXCoreStackBundleVintage : public VXCoreStackBundleCurveLook {
public:
    VXCoreStackBundleVintage();
    VXCoreStackItem* vintageStackItem() const { return lookStackItem(); }

protected:
    ~VXCoreStackBundleVintage() override = default;
};
