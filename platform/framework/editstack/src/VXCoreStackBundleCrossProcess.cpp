/*
 * Keeps the stored curves and the sampled levels used for rendering in step. Loading, reloading
 * and resetting each replace the stored curves and then call updateCurves, which samples them into
 * mLive and invalidates; prepareFilter later hands those levels to the filter. The base class goes
 * first in each of these steps, and its error ends the step before the curves are touched.
 */
#include "vx/framework/VXCoreStackBundleCrossProcess.h"

#include "VXCoreStackCF.h"

VXCoreStackBundleCrossProcess::VXCoreStackBundleCrossProcess()
    : VXCoreStackBundleEffect({"VXCoreFilterCrossProcess"}) {}

// A null argument stands for the stored curve of that channel, so one curve can be tried out with
// null for the other three. The stored curves themselves stay as they are.
void VXCoreStackBundleCrossProcess::updateCurves(VXBezierCurve* composite, VXBezierCurve* red,
                                                 VXBezierCurve* green, VXBezierCurve* blue) {
    mLive.update(*this, composite, red, green, blue);
    invalidate(2, 2);
}

std::array<std::vector<float>, 4> VXCoreStackBundleCrossProcess::liveLevels() {
    return mLive.levels();
}

void VXCoreStackBundleCrossProcess::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                                  VXCoreFilter* filter, VXCoreImage*) {
    mLive.handTo(filter);
}

VXResult VXCoreStackBundleCrossProcess::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                                   CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::createInfo(delegate, info)) return err;
    writeCurvesInfo(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCrossProcess::loadInfo(IVXCoreStackLoadArchiveDelete* delegate,
                                                 CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::loadInfo(delegate, info)) return err;
    readCurvesInfo(info);
    // Four nulls sample the curves just read; without this call the filter would go on getting the
    // levels of the earlier ones.
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCrossProcess::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::reloadInfo(info)) return err;
    readCurvesInfo(info);
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

VXResult VXCoreStackBundleCrossProcess::reset() {
    if (VXResult err = VXCoreStackBundleEffect::reset()) return err;
    resetCurves();
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

bool VXCoreStackBundleCrossProcess::operator==(const VXCoreStackBundle& other) const {
    const auto* cross = dynamic_cast<const VXCoreStackBundleCrossProcess*>(&other);
    // A bundle of another class gives a null cast and is unequal before curvesEqual can
    // dereference it. mLive takes no part, so levels that are only being tried out do not make two
    // bundles differ.
    return cross && VXCoreStackBundle::operator==(other) && curvesEqual(*cross);
}
