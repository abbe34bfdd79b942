/*
 * Turns shutter speed and ISO texts and a numeric aperture into one exposure value, snapping each
 * to a table of stops before taking the logarithm. calculate() has to succeed before
 * computeExposureValue(), which uses the three snapped fields and not the values as read. The
 * tables are built on first use and only read afterwards. A failing step ends calculate(), while
 * fields filled by earlier steps keep their new values.
 */
#include "brexposurevaluecalculator.h"

#include <array>
#include <cmath>

#include "brutils.h"
#include "vx/core/VXLog.h"

namespace {

// Serves both as the tolerance for matching a table entry and as the limit below which a
// denominator or aperture counts as zero.
constexpr double kTiny = 1.0 / 8388608.0; // 2^-23

double round5(double v) {
    return std::round(v * 100000.0) / 100000.0;
}

// Whole stops with the one-third, one-half and two-thirds values between
// them (the aperture's are half-power stops of the f-number: a third of a
// stop is 2^(1/6) there).
template <size_t N>
std::array<double, N> stopTable(double first, double wholeFactor, const double (&between)[3], int wholeStops,
                                bool leadingEntry, bool trailingEntry) {
    // N has to equal the number of entries written below: 19 whole stops without end entries give
    // 18 * 4 + 1 = 73, and 25 with both end entries give 1 + 25 * 4 + 1 = 102.
    std::array<double, N> t{};
    size_t i = 0;
    if (leadingEntry) t[i++] = 0.00005;
    for (int s = 0; s < wholeStops; ++s) {
        const double whole = first * std::pow(wholeFactor, s);
        t[i++] = round5(whole);
        if (s + 1 < wholeStops || trailingEntry)
            for (double b : between)
                t[i++] = round5(whole * b);
    }
    if (trailingEntry) t[i++] = round5(first * std::pow(wholeFactor, wholeStops));
    return t;
}

// Runs from 1 to 512. f/9 snaps to 8.9797, a third of a stop above f/8.
const std::array<double, 73>& apertureTable() {
    static const double between[3] = {std::exp2(1.0 / 6), std::exp2(1.0 / 4), std::exp2(1.0 / 3)};
    static const auto t = stopTable<73>(1.0, std::sqrt(2.0), between, 19, false, false);
    return t;
}

// Runs from 3.125 to 819200, with 100 as an exact entry; ISO 125 snaps to 125.9921.
const std::array<double, 73>& isoTable() {
    static const double between[3] = {std::exp2(1.0 / 3), std::exp2(1.0 / 2), std::exp2(2.0 / 3)};
    static const auto t = stopTable<73>(3.125, 2.0, between, 19, false, false);
    return t;
}

const std::array<double, 102>& shutterTable() {
    static const double between[3] = {std::exp2(1.0 / 3), std::exp2(1.0 / 2), std::exp2(2.0 / 3)};
    // 0.00005, then 2^-14 ... 2^10 with their thirds and half, then 2^11.
    static const auto t = stopTable<102>(std::exp2(-14.0), 2.0, between, 25, true, true);
    return t;
}

VXResult readNumber(const QString& text, float* out) {
    double v = 0;
    const VXResult err = BRUtils::parseFirstNumber(text, &v);
    *out = float(v);
    return err;
}

} // namespace

// Values outside the table are clamped to its ends, so zero or a negative number yields the first
// entry. NaN fails each comparison and reaches the final false with `out` untouched.
bool BRExposureValueCalculator::nearestInTable(const double* t, int n, double v, double* out) {
    if (!t || n < 1) return false;
    if (v < t[0]) {
        *out = t[0];
        return true;
    }
    if (v > t[n - 1]) {
        *out = t[n - 1];
        return true;
    }
    // The loop below looks at pairs, so a table of one entry has to be answered here.
    if (n == 1 && std::abs(v - t[0]) < kTiny) {
        *out = t[0];
        return true;
    }
    for (int i = 0; i + 1 < n; ++i) {
        // The interval test further down is strict at both ends, so a value equal to an entry is
        // caught by these tolerance checks.
        if (std::abs(v - t[i]) < kTiny) {
            *out = t[i];
            return true;
        }
        if (std::abs(t[i + 1] - v) < kTiny) {
            *out = t[i + 1];
            return true;
        }
        if (v > t[i] && v < t[i + 1]) {
            *out = (v - t[i]) <= (t[i + 1] - v) ? t[i] : t[i + 1];
            return true;
        }
    }
    return false;
}

double BRExposureValueCalculator::nearestAperture(double v) {
    double out = 0;
    return nearestInTable(apertureTable().data(), int(apertureTable().size()), v, &out) ? out : 0.0;
}
double BRExposureValueCalculator::nearestIso(double v) {
    double out = 0;
    return nearestInTable(isoTable().data(), int(isoTable().size()), v, &out) ? out : 0.0;
}
double BRExposureValueCalculator::nearestShutterSpeed(double v) {
    double out = 0;
    return nearestInTable(shutterTable().data(), int(shutterTable().size()), v, &out) ? out : 0.0;
}

// "1/250" is read as 0.004 and snaps to 0.00391, the rounded 2^-8. Text after a second slash is
// ignored.
VXResult BRExposureValueCalculator::readShutterSpeed() {
    if (shutterSpeedText.isEmpty()) return VX_LOG_EVENT(1003);
    const QStringList parts = shutterSpeedText.split(QLatin1Char('/'));
    if (parts.size() == 1) {
        if (VXResult err = readNumber(parts[0], &shutterSpeed)) return err;
    } else {
        float num = 0, den = 0;
        if (VXResult err = readNumber(parts[0], &num)) return err;
        if (VXResult err = readNumber(parts[1], &den)) return err;
        // Written as a negated comparison so that a NaN denominator is refused along with zero.
        if (!(std::abs(den) > kTiny)) return VX_LOG_EVENT(1003);
        shutterSpeed = num / den;
    }
    double stop = 0;
    if (!nearestInTable(shutterTable().data(), int(shutterTable().size()), shutterSpeed, &stop))
        return VX_LOG_EVENT(kVXErrNotFound);
    shutterSpeedStop = float(stop);
    return 0;
}

VXResult BRExposureValueCalculator::snapAperture() {
    if (!(std::abs(aperture) > kTiny)) return VX_LOG_EVENT(1003);
    double stop = 0;
    if (!nearestInTable(apertureTable().data(), int(apertureTable().size()), aperture, &stop))
        return VX_LOG_EVENT(kVXErrNotFound);
    apertureStop = float(stop);
    return 0;
}

VXResult BRExposureValueCalculator::readIso() {
    if (isoText.isEmpty()) return VX_LOG_EVENT(1003);
    int digit = -1;
    for (int i = 0; i < isoText.size(); ++i)
        if (isoText[i].isDigit()) {
            digit = i;
            break;
        }
    // Parsing starts at the first digit, which drops a prefix: "ISO 200" is read as "200".
    if (digit < 0) return VX_LOG_EVENT(1003);
    if (VXResult err = readNumber(isoText.mid(digit), &iso)) return err;
    double stop = 0;
    if (!nearestInTable(isoTable().data(), int(isoTable().size()), iso, &stop))
        return VX_LOG_EVENT(kVXErrNotFound);
    isoStop = float(stop);
    return 0;
}

VXResult BRExposureValueCalculator::calculate() {
    // Cleared first, so a failed second run can't leave earlier stops usable by
    // computeExposureValue().
    valid = false;
    for (VXResult (BRExposureValueCalculator::*step)() :
         {&BRExposureValueCalculator::readShutterSpeed, &BRExposureValueCalculator::snapAperture,
          &BRExposureValueCalculator::readIso}) {
        if (VXResult err = (this->*step)()) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    valid = true;
    return 0;
}

// With 1/125 s, f/8 and ISO 100 the stops are 0.00781, 8 and 100, and log2(0.781 / 64) is about
// -6.36; ISO 200 gives about -5.36.
VXResult BRExposureValueCalculator::computeExposureValue() {
    if (!valid) return VX_LOG_EVENT(1003);
    const double a = apertureStop;
    exposureValue = float(std::log2(double(isoStop) * double(shutterSpeedStop) / (a * a)));
    return 0;
}
