#pragma once
// Figures pinned to the last bit. Lengths that callers store in settings and
// presets, or show in fields, must come out exactly as they always did when
// the arithmetic behind them moves; a near-enough comparison would let a
// changed rounding through. A mismatch prints both values as hexadecimal
// floating point, the form the pinned tables are written in.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>

namespace samebits {

template <typename Real>::testing::AssertionResult same(Real got, Real want) {
    static_assert(sizeof(Real) == 4 || sizeof(Real) == 8, "float or double");
    using Bits = std::conditional_t<sizeof(Real) == 4, uint32_t, uint64_t>;
    if (std::bit_cast<Bits>(got) == std::bit_cast<Bits>(want)) return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << std::hexfloat << "got " << got << ", pinned " << want;
    return ::testing::AssertionFailure() << text.str();
}

} // namespace samebits
