/*
 * Common base of the looks that are drawn from four curves: a look's constructor only names its
 * filter class, and the rest is shared here. Stored curves are what is archived and compared,
 * while mLive holds the levels sampled from them, or from curves being tried out, for the filter.
 * Whatever changes the stored curves has to call updateCurves afterwards, or the two drift apart.
 */
#include "vx/framework/VXCoreStackBundleCurveLook.h"

#include <typeinfo>

#include "VXCoreStackCF.h"
#include "vx/framework/VXCoreStackBundleCrossProcess.h"

VXCoreStackBundleCurveLook::VXCoreStackBundleCurveLook(const char* filterClass)
    : VXCoreStackBundleEffect({filterClass}) {}

VXCoreStackBundleCrossProcess::VXCoreStackBundleCrossProcess()
    : VXCoreStackBundleCurveLook("VXCoreFilterCrossProcess") {}

VXCoreStackBundleVintage::VXCoreStackBundleVintage() : VXCoreStackBundleCurveLook("VXCoreFilterVintage") {}

void VXCoreStackBundleCurveLook::updateCurves(VXBezierCurve* composite, VXBezierCurve* red,
                                              VXBezierCurve* green, VXBezierCurve* blue) {
    mLive.update(*this, composite, red, green, blue);
    invalidate(2, 2);
}

std::array<std::vector<float>, 4> VXCoreStackBundleCurveLook::liveLevels() {
    return mLive.levels();
}

void VXCoreStackBundleCurveLook::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                               VXCoreFilter* filter, VXCoreImage*) {
    // The filter gets whatever levels the last updateCurves sampled, which may come from curves
    // that were passed in and not stored.
    mLive.handTo(filter);
}

VXResult VXCoreStackBundleCurveLook::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                                CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::createInfo(delegate, info)) return err;
    writeCurvesInfo(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCurveLook::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    // On a base error the curves and the live levels both keep their earlier state, so they still
    // agree.
    if (VXResult err = VXCoreStackBundleEffect::loadInfo(delegate, info)) return err;
    readCurvesInfo(info);
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCurveLook::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::reloadInfo(info)) return err;
    readCurvesInfo(info);
    // Has to follow readCurvesInfo, since the nulls are resolved to the stored curves at the
    // moment of the call.
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCurveLook::reset() {
    if (VXResult err = VXCoreStackBundleEffect::reset()) return err;
    resetCurves();
    // resetCurves swaps only the stored curves; this replaces the levels and invalidates.
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

bool VXCoreStackBundleCurveLook::operator==(const VXCoreStackBundle& other) const {
    const auto* look = dynamic_cast<const VXCoreStackBundleCurveLook*>(&other);
    // The cast also succeeds for a sibling look, so typeid is compared too: a cross-process and a
    // vintage bundle with the same curves are not equal.
    return look && typeid(*look) == typeid(*this) && VXCoreStackBundle::operator==(other) &&
           curvesEqual(*look);
}
