#pragma once
// The curve set a bundle keeps beside its stack items: four tone curves by
// curve type (VXBezierCurveType: 0 composite, 1 red, 2 green, 3 blue) and the
// curve type an editor shows. A mix-in of the bundles whose filters take
// curves (tone enhancer and the curve looks); no Qt object, no widget.
//
// Curves are reference counted: the set holds one reference to each of its
// curves, taken by setCurve. Settings: writeCurvesInfo puts the four curves
// (each in the curve's preset form) and the curve type under "CurvesData" of
// a bundle's settings; readCurvesInfo takes them back (a missing or broken
// entry gives the identity, a curve type outside 0 ... 3 gives 0).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "vx/core/VXBezierCurve.h"
#include "vx/corefoundation/CFBase.h"

// The four 16-bit tables of a curve set (composite, red, green, blue), made
// once per change and shared with the renders that use them.
struct VXCoreStackCurveTables {
    std::array<std::vector<uint16_t>, 4> tables; // empty: the identity
    bool identity() const {
        return tables[0].empty() && tables[1].empty() && tables[2].empty() && tables[3].empty();
    }
};
using VXCoreStackCurveTablesRef = std::shared_ptr<const VXCoreStackCurveTables>;

class VXCoreStackBundleCurvesData {
public:
    static constexpr int32_t kGridSize = 210;
    static constexpr int32_t kSlotCount = 11;

    VXCoreStackBundleCurvesData();
    VXCoreStackBundleCurvesData(const VXCoreStackBundleCurvesData&) = delete;
    VXCoreStackBundleCurvesData& operator=(const VXCoreStackBundleCurvesData&) = delete;
    virtual ~VXCoreStackBundleCurvesData();

    // The curve of a type (borrowed), or null for a type outside 0 ... 3.
    VXBezierCurve* curve(int32_t type) const;
    // Keeps `curve` (one reference) as the curve of `type`; null sets the
    // identity. A type outside 0 ... 3 is ignored.
    void setCurve(int32_t type, VXBezierCurve* curve);
    // The curve type an editor shows (0 ... 3).
    int32_t curveType = 0;

    bool curvesAreIdentity() const;
    void resetCurves();
    bool curvesEqual(const VXCoreStackBundleCurvesData& other) const;
    // Tables of the four curves as they are now.
    VXCoreStackCurveTablesRef createCurveTables() const;
    static VXCoreStackCurveTablesRef createCurveTables(VXBezierCurve* const curves[4]);

    void writeCurvesInfo(CFMutableDictionaryRef info) const;
    void readCurvesInfo(CFDictionaryRef info);

private:
    std::array<VXBezierCurve*, 4> mCurves{};
};

class VXCoreFilter;

// The looks of a bundle whose filter renders its curve set (the cross-process
// and vintage looks, the lens flare's tint): the 256 output levels per
// curve (composite, red, green, blue) the filter renders with now. A look
// being previewed is set here only; a chosen one is stored in the set and
// set here from it. Identities leave the levels empty, so the filter
// renders the curves its own settings hold, or its built-in look.
class VXCoreStackLiveCurves {
public:
    // From the given curves (null: that curve of `set`).
    void update(const VXCoreStackBundleCurvesData& set, VXBezierCurve* composite, VXBezierCurve* red,
                VXBezierCurve* green, VXBezierCurve* blue);
    std::array<std::vector<float>, 4> levels() const;
    // Gives them to a filter whose look is curves (cross process, vintage;
    // another filter is left alone); called by the render thread.
    void handTo(VXCoreFilter* filter) const;

private:
    mutable std::mutex mMutex;
    std::array<std::vector<float>, 4> mLevels;
};
