#include "vx/framework/VXCoreStackBundleCrossProcess.h"

#include "VXCoreStackCF.h"
#include "vx/framework/VXCoreFilterCreative.h"

VXCoreStackBundleCrossProcess::VXCoreStackBundleCrossProcess()
    : VXCoreStackBundleEffect({"VXCoreFilterCrossProcess"}) {}

void VXCoreStackBundleCrossProcess::updateCurves(VXBezierCurve* composite, VXBezierCurve* red,
                                                 VXBezierCurve* green, VXBezierCurve* blue) {
    const VXBezierCurve* given[4] = {composite, red, green, blue};
    bool identity = true;
    for (int32_t t = 0; t < 4; ++t) {
        if (!given[t]) given[t] = curve(t);
        if (given[t] && !given[t]->isIdentity()) identity = false;
    }
    std::array<std::vector<float>, 4> levels;
    if (!identity)
        for (size_t t = 0; t < 4; ++t) {
            levels[t].resize(256);
            for (size_t i = 0; i < 256; ++i)
                levels[t][i] = given[t] ? float(given[t]->evaluate(double(i) / 255.0)) : float(i) / 255.0f;
        }
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        mLive = std::move(levels);
    }
    invalidate(2, 2);
}

std::array<std::vector<float>, 4> VXCoreStackBundleCrossProcess::liveLevels() {
    std::lock_guard<std::mutex> lock(mLiveMutex);
    return mLive;
}

void VXCoreStackBundleCrossProcess::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                                  VXCoreFilter* filter, VXCoreImage*) {
    auto* cross = dynamic_cast<VXCoreFilterCrossProcess*>(filter);
    if (!cross) return;
    std::lock_guard<std::mutex> lock(mLiveMutex);
    cross->setCurves(mLive.data());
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
    return cross && VXCoreStackBundle::operator==(other) && curvesEqual(*cross);
}
