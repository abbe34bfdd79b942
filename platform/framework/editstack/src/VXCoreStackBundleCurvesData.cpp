/*
 * Owns four reference-counted curves, where the slot number is the curve's type, and turns them
 * into 65536-entry tables or into 256 float levels for a filter. Identity curves are left out of
 * the tables, and the levels are empty when all four are identity. The archive functions store the
 * curves under fixed keys and fall back to fresh curves for what they cannot read. The live levels
 * sit behind a mutex, so they can be replaced on one thread while another hands them to a filter.
 */
#include "vx/framework/VXCoreStackBundleCurvesData.h"

#include "VXCoreStackCF.h"
#include "vx/framework/VXCoreFilterCreative.h"

using namespace vxstackcf;

namespace {
// Indexed by curve type. These are also the archive's keys, so changing their order would load a
// saved curve into another channel.
const char* const kCurveKeys[4] = {"curveComposite", "curveRed", "curveGreen", "curveBlue"};
}

VXCoreStackBundleCurvesData::VXCoreStackBundleCurvesData() {
    for (int32_t t = 0; t < 4; ++t)
        mCurves[size_t(t)] = new VXBezierCurve(t, kGridSize, kSlotCount);
}

VXCoreStackBundleCurvesData::~VXCoreStackBundleCurvesData() {
    for (VXBezierCurve* c : mCurves)
        if (c) c->Release();
}

// The pointer is borrowed: a caller that keeps it past the next setCurve or resetCurves needs its
// own AddRef.
VXBezierCurve* VXCoreStackBundleCurvesData::curve(int32_t type) const {
    return type >= 0 && type < 4 ? mCurves[size_t(type)] : nullptr;
}

// Takes a reference of its own to a given curve; null puts a fresh curve in the slot, so the slot
// is not left empty. A type outside 0 ... 3 is ignored.
void VXCoreStackBundleCurvesData::setCurve(int32_t type, VXBezierCurve* curve) {
    if (type < 0 || type >= 4) return;
    if (!curve)
        curve = new VXBezierCurve(type, kGridSize, kSlotCount);
    else
        curve->AddRef();
    // The old curve is released only after the AddRef above; in the other order, setting a slot to
    // the curve it already holds could destroy that curve.
    if (mCurves[size_t(type)]) mCurves[size_t(type)]->Release();
    mCurves[size_t(type)] = curve;
}

bool VXCoreStackBundleCurvesData::curvesAreIdentity() const {
    for (VXBezierCurve* c : mCurves)
        if (c && !c->isIdentity()) return false;
    return true;
}

void VXCoreStackBundleCurvesData::resetCurves() {
    for (int32_t t = 0; t < 4; ++t)
        setCurve(t, nullptr);
    curveType = 0;
}

// Dereferences the slots without a check, relying on the constructor and setCurve to keep them
// filled. The selected curveType counts too: equal curves with types 0 and 1 selected compare
// unequal.
bool VXCoreStackBundleCurvesData::curvesEqual(const VXCoreStackBundleCurvesData& other) const {
    for (size_t t = 0; t < 4; ++t)
        if (!(*mCurves[t] == *other.mCurves[t])) return false;
    return curveType == other.curveType;
}

VXCoreStackCurveTablesRef VXCoreStackBundleCurvesData::createCurveTables() const {
    VXBezierCurve* const curves[4] = {mCurves[0], mCurves[1], mCurves[2], mCurves[3]};
    return createCurveTables(curves);
}

VXCoreStackCurveTablesRef VXCoreStackBundleCurvesData::createCurveTables(VXBezierCurve* const curves[4]) {
    auto tables = std::make_shared<VXCoreStackCurveTables>();
    for (size_t t = 0; t < 4; ++t) {
        // A null or identity curve leaves its table empty, so a reader must check the size before
        // indexing.
        if (!curves[t] || curves[t]->isIdentity()) continue;
        // One entry for each 16-bit sample value, sized before table16 receives the bare pointer.
        tables->tables[t].resize(65536);
        curves[t]->table16(tables->tables[t].data());
    }
    return tables;
}

void VXCoreStackBundleCurvesData::writeCurvesInfo(CFMutableDictionaryRef info) const {
    if (!info) return;
    CFRef<CFMutableDictionaryRef> data(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    for (size_t t = 0; t < 4; ++t) {
        CFRef<CFMutableDictionaryRef> curve(mCurves[t]->presetData());
        CFDictionarySetValue(data.get(), str(kCurveKeys[t]).get(), curve.get());
    }
    CFDictionarySetValue(data.get(), str("curveType").get(), number(curveType).get());
    CFDictionarySetValue(info, str("CurvesData").get(), data.get());
}

void VXCoreStackBundleCurvesData::readCurvesInfo(CFDictionaryRef info) {
    // Resetting first means that a missing or wrongly typed entry leaves fresh curves and
    // curveType 0, not the previous state.
    resetCurves();
    CFTypeRef data =
        info ? static_cast<CFTypeRef>(CFDictionaryGetValue(info, str("CurvesData").get())) : nullptr;
    if (!data || CFGetTypeID(data) != CFDictionaryGetTypeID()) return;
    const auto dict = static_cast<CFDictionaryRef>(data);
    for (int32_t t = 0; t < 4; ++t) {
        CFTypeRef c = static_cast<CFTypeRef>(CFDictionaryGetValue(dict, str(kCurveKeys[t]).get()));
        auto* made = new VXBezierCurve(t, kGridSize, kSlotCount);
        // A missing key gives null, which must be ruled out before CFGetTypeID is called on it.
        if (c && CFGetTypeID(c) == CFDictionaryGetTypeID())
            made->initWithPresetData(static_cast<CFDictionaryRef>(c));
        // Set after the preset is read, so that the type matches the slot whatever the preset did
        // to it.
        made->setType(t);
        setCurve(t, made);
        // setCurve took its own reference, so the one from new is dropped here.
        made->Release();
    }
    const int32_t type = toInt(static_cast<CFTypeRef>(CFDictionaryGetValue(dict, str("curveType").get())), 0);
    // An archived 7, say, becomes 0, which keeps curveType usable as a slot index.
    curveType = type >= 0 && type < 4 ? type : 0;
}

void VXCoreStackLiveCurves::update(const VXCoreStackBundleCurvesData& set, VXBezierCurve* composite,
                                   VXBezierCurve* red, VXBezierCurve* green, VXBezierCurve* blue) {
    const VXBezierCurve* given[4] = {composite, red, green, blue};
    bool identity = true;
    for (int32_t t = 0; t < 4; ++t) {
        if (!given[t]) given[t] = set.curve(t);
        if (given[t] && !given[t]->isIdentity()) identity = false;
    }
    std::array<std::vector<float>, 4> levels;
    // One curve that is not identity is enough to sample all four. Level i is the curve at i /
    // 255, so entry 51 holds its value at 0.2.
    if (!identity)
        for (size_t t = 0; t < 4; ++t) {
            levels[t].resize(256);
            for (size_t i = 0; i < 256; ++i)
                levels[t][i] = given[t] ? float(given[t]->evaluate(double(i) / 255.0)) : float(i) / 255.0f;
        }
    // The curves are evaluated before the lock is taken, so a render waits only for the move.
    std::lock_guard<std::mutex> lock(mMutex);
    mLevels = std::move(levels);
}

std::array<std::vector<float>, 4> VXCoreStackLiveCurves::levels() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mLevels;
}

void VXCoreStackLiveCurves::handTo(VXCoreFilter* filter) const {
    auto* look = dynamic_cast<VXCoreFilterCurveLook*>(filter);
    if (!look) return;
    // The filter is given a pointer into mLevels, so the lock spans the call; otherwise update
    // could replace the vectors while they are being read.
    std::lock_guard<std::mutex> lock(mMutex);
    look->setCurves(mLevels.data());
}
