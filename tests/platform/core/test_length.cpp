/*
 * Checks length conversion in two ways: every pair of units agrees within a tolerance under each
 * arithmetic, and chosen conversions match a written-out formula to the last bit. The rules passed
 * along carry the resolution, its unit, the arithmetic and the pixel length that percentages refer
 * to. The last test covers the cases where no conversion takes place and a resolution of zero.
 */
#include "vx/core/VXLength.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Listed by hand: an arithmetic missing here is skipped by the tests that loop over this array.
constexpr VXLengthArithmetic kAll[] = {VXLengthArithmetic::kDivide, VXLengthArithmetic::kDivideViaInches,
                                       VXLengthArithmetic::kDivideLast, VXLengthArithmetic::kMultiply,
                                       VXLengthArithmetic::kMultiplySingle};

} // namespace

TEST(Length, OneLengthInEveryUnitForEveryArithmetic) {
    // 2 inches at 300 per inch (or 300 / 2.54 per centimetre), 20 % of 3000.
    const double inUnit[5] = {600, 2, 5.08, 50.8, 20};
    for (VXLengthResolutionUnit per :
         {VXLengthResolutionUnit::kPerInch, VXLengthResolutionUnit::kPerCentimeter})
        for (VXLengthArithmetic a : kAll) {
            // 300 / 2.54 is about 118.11 per centimetre, the same density as 300 per inch, so one
            // table of expected lengths serves both. The 3000 is what percentages refer to: 20 %
            // of it is 600 pixels.
            const VXLengthRules rules{per == VXLengthResolutionUnit::kPerInch ? 300 : 300 / 2.54, per, a,
                                      3000};
            // The indexes are cast to units, so inUnit must keep the order of the enum: pixels,
            // inches, centimetres, millimetres, percent. The tolerance is relative to the expected
            // value, because the arithmetics round differently.
            for (int from = 0; from < 5; ++from)
                for (int to = 0; to < 5; ++to)
                    EXPECT_NEAR(VXLengthConvert(inUnit[from], VXLengthUnit(from), VXLengthUnit(to), rules),
                                inUnit[to], 1e-5 * inUnit[to])
                        << from << " -> " << to << " per " << int(per) << " arithmetic " << int(a);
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
    // Each expected value repeats the order of operations and the constants of its arithmetic.
    // Regrouping one, say 1234.5678 / r * 2.54 as 1234.5678 / (r / 2.54), may change the last bit
    // and fail the exact comparison.
    const Row rows[] = {
        {VXLengthArithmetic::kDivide, VXLengthUnit::kCentimeters, VXLengthUnit::kPixels, 7.77,
         7.77 * r / 2.54},
        {VXLengthArithmetic::kDivide, VXLengthUnit::kPixels, VXLengthUnit::kCentimeters, 1234.5678,
         1234.5678 / (r / 2.54)},
        {VXLengthArithmetic::kDivide, VXLengthUnit::kPixels, VXLengthUnit::kMillimeters, 1234.5678,
         1234.5678 / (r / 25.4)},
        {VXLengthArithmetic::kDivideViaInches, VXLengthUnit::kPixels, VXLengthUnit::kCentimeters, 1234.5678,
         1234.5678 / r * 2.54},
        {VXLengthArithmetic::kDivideLast, VXLengthUnit::kPixels, VXLengthUnit::kCentimeters, 2999.9,
         2999.9 * 2.54 / r},
        {VXLengthArithmetic::kDivideLast, VXLengthUnit::kPixels, VXLengthUnit::kMillimeters, 2999.9,
         2999.9 * 25.4 / r},
        {VXLengthArithmetic::kMultiply, VXLengthUnit::kCentimeters, VXLengthUnit::kPixels, 7.77,
         7.77 * r * (1 / 2.54)},
        {VXLengthArithmetic::kMultiply, VXLengthUnit::kPixels, VXLengthUnit::kCentimeters, 1234.5678,
         1234.5678 / (r * (1 / 2.54))},
        {VXLengthArithmetic::kMultiplySingle, VXLengthUnit::kCentimeters, VXLengthUnit::kPixels, 7.77,
         7.77 * r * double(0.39370078f)},
        {VXLengthArithmetic::kMultiplySingle, VXLengthUnit::kMillimeters, VXLengthUnit::kPixels, 7.77,
         7.77 * r * double(0.039370079f)},
        {VXLengthArithmetic::kMultiplySingle, VXLengthUnit::kPixels, VXLengthUnit::kMillimeters, 1234.5678,
         1234.5678 / (r * double(0.039370079f))},
    };
    // Compared exactly, without a tolerance; a failure prints the index of its row.
    for (const Row& row : rows)
        EXPECT_EQ(VXLengthConvert(row.value, row.from, row.to,
                                  {r, VXLengthResolutionUnit::kPerInch, row.arithmetic}),
                  row.expected)
            << (&row - rows);
    // A resolution per centimetre: inches by way of centimetres.
    const VXLengthRules perCm{47.5, VXLengthResolutionUnit::kPerCentimeter,
                              VXLengthArithmetic::kMultiplySingle};
    // 3.3 inches become 8.382 centimetres, then about 398.145 pixels. The factor is the float
    // 2.54f widened to double, which is not the same number as the double 2.54.
    EXPECT_EQ(VXLengthConvert(3.3, VXLengthUnit::kInches, VXLengthUnit::kPixels, perCm),
              3.3 * double(2.54f) * 47.5);
    // Millimetres are multiplied by the resolution first and divided by 10 last: 3690.75 / 10 is
    // 369.075.
    EXPECT_EQ(VXLengthConvert(77.7, VXLengthUnit::kMillimeters, VXLengthUnit::kPixels, perCm),
              77.7 * 47.5 / 10.0);
}

TEST(Length, PercentWithoutAReferenceAndTheSameUnitPassTheValue) {
    const VXLengthRules rules{300, VXLengthResolutionUnit::kPerInch, VXLengthArithmetic::kDivide, 0};
    // With a reference of 0 a percentage has nothing to refer to, so 42 comes back unchanged in
    // both directions.
    EXPECT_EQ(VXLengthConvert(42, VXLengthUnit::kPercent, VXLengthUnit::kPixels, rules), 42);
    EXPECT_EQ(VXLengthConvert(42, VXLengthUnit::kInches, VXLengthUnit::kPercent, rules), 42);
    // 0.1 has no exact binary form, so a detour through another unit could alter it; equality
    // shows that the value is handed straight back.
    for (VXLengthArithmetic a : kAll)
        for (int unit = 0; unit < 5; ++unit)
            EXPECT_EQ(VXLengthConvert(0.1, VXLengthUnit(unit), VXLengthUnit(unit),
                                      {71.3, VXLengthResolutionUnit::kPerInch, a}),
                      0.1);
    // The resolution is used as given: no resolution, no printed size.
    EXPECT_TRUE(std::isinf(VXLengthConvert(600, VXLengthUnit::kPixels, VXLengthUnit::kInches, {0})));
}
