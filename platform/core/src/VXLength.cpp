#include "vx/core/VXLength.h"

namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kMmPerInch = 25.4;
constexpr double kMmPerCm = 10.0;

bool multiplies(VXLengthArithmetic a) {
    return a == VXLengthArithmetic::kMultiply || a == VXLengthArithmetic::kMultiplySingle;
}

// Inches per centimetre and per millimetre, and centimetres per inch, as the
// arithmetic writes them.
double inchesPerCm(VXLengthArithmetic a) {
    return a == VXLengthArithmetic::kMultiplySingle ? double(0.39370078f) : 1 / kCmPerInch;
}
double inchesPerMm(VXLengthArithmetic a) {
    return a == VXLengthArithmetic::kMultiplySingle ? double(0.039370079f) : 1 / kMmPerInch;
}
double cmPerInch(VXLengthArithmetic a) {
    return a == VXLengthArithmetic::kMultiplySingle ? double(2.54f) : kCmPerInch;
}

double toPixels(double x, VXLengthUnit unit, const VXLengthRules& rules) {
    const double r = rules.resolution;
    const VXLengthArithmetic a = rules.arithmetic;
    switch (unit) {
    case VXLengthUnit::kPercent:
        return rules.percentReference != 0 ? x / 100 * rules.percentReference : x;
    case VXLengthUnit::kInches:
        return rules.resolutionUnit == VXLengthResolutionUnit::kPerCentimeter ? x * cmPerInch(a) * r : x * r;
    case VXLengthUnit::kCentimeters:
        if (rules.resolutionUnit == VXLengthResolutionUnit::kPerCentimeter) return x * r;
        return multiplies(a) ? x * r * inchesPerCm(a) : x * r / kCmPerInch;
    case VXLengthUnit::kMillimeters:
        if (rules.resolutionUnit == VXLengthResolutionUnit::kPerCentimeter) return x * r / kMmPerCm;
        return multiplies(a) ? x * r * inchesPerMm(a) : x * r / kMmPerInch;
    case VXLengthUnit::kPixels:
    default:
        return x;
    }
}

// `original` is the length before it became pixels: a percentage without a
// reference gives it back.
double fromPixels(double q, double original, VXLengthUnit unit, const VXLengthRules& rules) {
    const double r = rules.resolution;
    const VXLengthArithmetic a = rules.arithmetic;
    const auto metric = [&](double perInch, double inchesPerUnit) {
        if (multiplies(a)) return q / (r * inchesPerUnit);
        if (a == VXLengthArithmetic::kDivideViaInches) return q / r * perInch;
        if (a == VXLengthArithmetic::kDivideLast) return q * perInch / r;
        return q / (r / perInch);
    };
    switch (unit) {
    case VXLengthUnit::kPercent:
        return rules.percentReference != 0 ? q / rules.percentReference * 100 : original;
    case VXLengthUnit::kInches:
        return rules.resolutionUnit == VXLengthResolutionUnit::kPerCentimeter ? q / r / cmPerInch(a) : q / r;
    case VXLengthUnit::kCentimeters:
        return rules.resolutionUnit == VXLengthResolutionUnit::kPerCentimeter
                   ? q / r
                   : metric(kCmPerInch, inchesPerCm(a));
    case VXLengthUnit::kMillimeters:
        return rules.resolutionUnit == VXLengthResolutionUnit::kPerCentimeter
                   ? q / r * kMmPerCm
                   : metric(kMmPerInch, inchesPerMm(a));
    case VXLengthUnit::kPixels:
    default:
        return q;
    }
}

} // namespace

double VXLengthConvert(double value, VXLengthUnit from, VXLengthUnit to, const VXLengthRules& rules) {
    if (from == to) return value;
    return fromPixels(toPixels(value, from, rules), value, to, rules);
}
