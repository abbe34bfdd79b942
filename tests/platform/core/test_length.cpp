#include "vx/core/VXLength.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr VXLengthArithmetic kAll[] = {VXLengthArithmetic::kDivide, VXLengthArithmetic::kDivideViaInches,
                                       VXLengthArithmetic::kMultiply, VXLengthArithmetic::kMultiplySingle};

} // namespace

TEST(Length, OneLengthInEveryUnitForEveryArithmetic) {
    // 2 inches at 300 per inch (or 300 / 2.54 per centimetre), 20 % of 3000.
    const double inUnit[5] = {600, 2, 5.08, 50.8, 20};
    for (VXLengthResolutionUnit per : {kVXLengthPerInch, kVXLengthPerCentimeter})
        for (VXLengthArithmetic a : kAll) {
            const VXLengthRules rules{per == kVXLengthPerInch ? 300 : 300 / 2.54, per, a, 3000};
            for (int from = 0; from < 5; ++from)
                for (int to = 0; to < 5; ++to)
                    EXPECT_NEAR(VXLengthConvert(inUnit[from], VXLengthUnit(from), VXLengthUnit(to), rules),
                                inUnit[to], 1e-5 * inUnit[to])
                        << from << " -> " << to << " per " << per << " arithmetic " << int(a);
        }
}

TEST(Length, TheArithmeticDecidesTheLastBits) {
    struct Row {
        VXLengthArithmetic arithmetic;
        VXLengthUnit from, to;
        double value, expected;
    };
    // The same lengths at 71.3 per inch, each written as its arithmetic
    // writes it.
    const double r = 71.3;
    const Row rows[] = {
        {VXLengthArithmetic::kDivide, kVXLengthCentimeters, kVXLengthPixels, 7.77, 7.77 * r / 2.54},
        {VXLengthArithmetic::kDivide, kVXLengthPixels, kVXLengthCentimeters, 1234.5678,
         1234.5678 / (r / 2.54)},
        {VXLengthArithmetic::kDivide, kVXLengthPixels, kVXLengthMillimeters, 1234.5678,
         1234.5678 / (r / 25.4)},
        {VXLengthArithmetic::kDivideViaInches, kVXLengthPixels, kVXLengthCentimeters, 1234.5678,
         1234.5678 / r * 2.54},
        {VXLengthArithmetic::kMultiply, kVXLengthCentimeters, kVXLengthPixels, 7.77, 7.77 * r * (1 / 2.54)},
        {VXLengthArithmetic::kMultiply, kVXLengthPixels, kVXLengthCentimeters, 1234.5678,
         1234.5678 / (r * (1 / 2.54))},
        {VXLengthArithmetic::kMultiplySingle, kVXLengthCentimeters, kVXLengthPixels, 7.77,
         7.77 * r * double(0.39370078f)},
        {VXLengthArithmetic::kMultiplySingle, kVXLengthMillimeters, kVXLengthPixels, 7.77,
         7.77 * r * double(0.039370079f)},
        {VXLengthArithmetic::kMultiplySingle, kVXLengthPixels, kVXLengthMillimeters, 1234.5678,
         1234.5678 / (r * double(0.039370079f))},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VXLengthConvert(row.value, row.from, row.to, {r, kVXLengthPerInch, row.arithmetic}),
                  row.expected)
            << (&row - rows);
    // A resolution per centimetre: inches by way of centimetres.
    const VXLengthRules perCm{47.5, kVXLengthPerCentimeter, VXLengthArithmetic::kMultiplySingle};
    EXPECT_EQ(VXLengthConvert(3.3, kVXLengthInches, kVXLengthPixels, perCm), 3.3 * double(2.54f) * 47.5);
    EXPECT_EQ(VXLengthConvert(77.7, kVXLengthMillimeters, kVXLengthPixels, perCm), 77.7 * 47.5 / 10.0);
}

TEST(Length, PercentWithoutAReferenceAndTheSameUnitPassTheValue) {
    const VXLengthRules rules{300, kVXLengthPerInch, VXLengthArithmetic::kDivide, 0};
    EXPECT_EQ(VXLengthConvert(42, kVXLengthPercent, kVXLengthPixels, rules), 42);
    EXPECT_EQ(VXLengthConvert(42, kVXLengthInches, kVXLengthPercent, rules), 42);
    for (VXLengthArithmetic a : kAll)
        for (int unit = 0; unit < 5; ++unit)
            EXPECT_EQ(
                VXLengthConvert(0.1, VXLengthUnit(unit), VXLengthUnit(unit), {71.3, kVXLengthPerInch, a}),
                0.1);
    // The resolution is used as given: no resolution, no printed size.
    EXPECT_TRUE(std::isinf(VXLengthConvert(600, kVXLengthPixels, kVXLengthInches, {0})));
}
