#pragma once
// Small helpers the converter's files share: the unit conversions of the
// mappings.

#include <vector>

#include "vx/core/VXColor.h"

namespace vxpresetconv {

// "value / 100": a plain float division.
inline float div100(int32_t v) {
    return float(v) / 100.0f;
}
// A colour as the stack filters take it: red, green, blue, 0 ... 1.
inline std::vector<float> rgb(const VXColor& c) {
    return {c.redF(), c.greenF(), c.blueF()};
}

} // namespace vxpresetconv
