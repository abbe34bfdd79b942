#pragma once
// Small helpers the data source's files share (not part of its interface).

#include <algorithm>
#include <cmath>

#include "MXScene.h"
#include "MXUtils.h"

namespace mxglue {

// The scene rectangle grown or intersected, in source units.
inline bool intersectScenes(const MXScene& a, const MXScene& b, MXScene* out) {
    MXScene r = a;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.width = std::max(0.0, std::min(a.left + a.width, b.left + b.width) - r.left);
    r.height = std::max(0.0, std::min(a.top + a.height, b.top + b.height) - r.top);
    *out = r;
    return mxPixelCount(r.left, r.width, r.scaleX) >= 1 && mxPixelCount(r.top, r.height, r.scaleY) >= 1;
}

inline bool nearlyOne(float v) {
    return std::fabs(v - 1.0f) <= 0.001f;
}

} // namespace mxglue
