#pragma once
// Lengths between pixels and printed units: the one conversion behind the
// resize model and its tiles, resize presets, export and the document size
// dialogs. Each of those keeps its own unit codes and maps them onto
// VXLengthUnit; what differs between them is only how the factors between
// inches and metric units enter the arithmetic (VXLengthArithmetic) and how
// the result is rounded afterwards (single precision, whole pixels), which
// stays with the caller as its last step.

#include <cstdint>

// In this order, from 0.
enum class VXLengthUnit : int32_t { kPixels, kInches, kCentimeters, kMillimeters, kPercent };

// What the resolution counts pixels per.
enum class VXLengthResolutionUnit : int32_t { kPerInch, kPerCentimeter };

// How 2.54 and 25.4 enter the arithmetic (x the length, r the resolution,
// q pixels). Settings, presets and fields already hold figures each caller
// made one of these ways, and they must come back to the last bit, so a
// caller keeps the way it has always had.
enum class VXLengthArithmetic : int32_t {
    // To pixels x * r / 2.54; back q / (r / 2.54).
    kDivide,
    // To pixels x * r / 2.54; back q / r * 2.54 (by way of inches).
    kDivideViaInches,
    // To pixels x * r / 2.54; back q * 2.54 / r (the resolution last).
    kDivideLast,
    // To pixels x * r * (1 / 2.54); back q / (r * (1 / 2.54)).
    kMultiply,
    // kMultiply with 1/2.54 and 1/25.4 (and, for a resolution per
    // centimetre, 2.54) as single-precision values, as lengths kept in single
    // precision were always made.
    kMultiplySingle,
};

struct VXLengthRules {
    // Pixels per resolutionUnit, used as given: a caller that meets no
    // usable resolution decides itself what stands in for one.
    double resolution = 72;
    VXLengthResolutionUnit resolutionUnit = VXLengthResolutionUnit::kPerInch;
    VXLengthArithmetic arithmetic = VXLengthArithmetic::kDivide;
    // The pixels 100 percent stands for; with 0 a length to or from percent
    // passes through unchanged.
    double percentReference = 0;
};

// `value` in unit `from` as a length in unit `to` (the value itself when the
// units are the same). Lengths go through pixels, in double precision.
double VXLengthConvert(double value, VXLengthUnit from, VXLengthUnit to, const VXLengthRules& rules);
