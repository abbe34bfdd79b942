#pragma once
// Small helpers shared by the resize model, its settings and preset files and
// the glue to the scaling engine: the integer edge rectangle, a tolerance
// comparison, typed dictionary values and the pixel rounding rule.

#include <cstdint>
#include <string>

#include "vx/corefoundation/CFBase.h"

// An integer rectangle held by its edges. Width is right - left, height is
// bottom - top; it is empty when either is not positive.
struct MXRect {
    int32_t top = 0;
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;

    friend bool operator==(const MXRect&, const MXRect&) = default;
};

// An origin-and-size rectangle as the document library gives bounds.
struct MXOriginSizeRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

MXRect MXRectFromOriginSize(const MXOriginSizeRect& r);
// Writes the common part into out; false (and an all-zero out) when it is empty.
bool MXRectIntersect(const MXRect& a, const MXRect& b, MXRect* out);
bool MXRectIsEmpty(const MXRect& r);
void MXRectOffset(MXRect* r, int32_t dx, int32_t dy);
int32_t MXRectWidth(const MXRect& r);
int32_t MXRectHeight(const MXRect& r);

bool MXNearlyEqual(double a, double b, double tolerance);

// Typed values of a settings dictionary. Booleans are CFBoolean, integers
// 32-bit numbers, reals double numbers. The adders keep an existing entry for
// the key (callers write into a fresh dictionary) and return false when the
// value could not be made. The getters never convert between integer and
// real numbers: a value of the other kind yields the default.
bool MXDictAddBool(CFMutableDictionaryRef dict, CFStringRef key, bool value);
bool MXDictAddInt(CFMutableDictionaryRef dict, CFStringRef key, int32_t value);
bool MXDictAddDouble(CFMutableDictionaryRef dict, CFStringRef key, double value);
bool MXDictAddString(CFMutableDictionaryRef dict, CFStringRef key, const std::string& utf8);
bool MXDictGetBool(CFDictionaryRef dict, CFStringRef key, bool defaultValue);
int32_t MXDictGetInt(CFDictionaryRef dict, CFStringRef key, int32_t defaultValue);
double MXDictGetDouble(CFDictionaryRef dict, CFStringRef key, double defaultValue);
// The string under the key (borrowed), or null when the key holds none.
CFStringRef MXDictGetString(CFDictionaryRef dict, CFStringRef key);

// The same operations under the names the resize stack uses.
inline bool MXPrefsDictAddBool(CFMutableDictionaryRef d, CFStringRef k, bool v) {
    return MXDictAddBool(d, k, v);
}
inline bool MXPrefsDictAddInt(CFMutableDictionaryRef d, CFStringRef k, int32_t v) {
    return MXDictAddInt(d, k, v);
}
inline bool MXPrefsDictAddDouble(CFMutableDictionaryRef d, CFStringRef k, double v) {
    return MXDictAddDouble(d, k, v);
}
inline bool MXPrefsDictGetBool(CFDictionaryRef d, CFStringRef k, bool v) {
    return MXDictGetBool(d, k, v);
}
inline int32_t MXPrefsDictGetInt(CFDictionaryRef d, CFStringRef k, int32_t v) {
    return MXDictGetInt(d, k, v);
}
inline double MXPrefsDictGetDouble(CFDictionaryRef d, CFStringRef k, double v) {
    return MXDictGetDouble(d, k, v);
}

// The pixel rounding rule of the resize glue: the value in single precision,
// plus one half, rounded down (the same as truncating for every value from
// -0.5 up; below it, rounding down keeps the extent of a span the same
// wherever it lies). The result stays a real number so
// that values beyond any integer type (or not finite) are compared, never
// converted: such values fail every range check instead of wrapping.
double roundPixels(double value);
// The pixel extent of a scaled span, taken edge by edge so that neighbouring
// spans meet without a gap or an overlap.
double pixelExtent(double origin, double length, double scale);
// A whole pixel count for an unsigned field: 0 for values below 0 or not a
// number, the largest value for values above it.
uint32_t clampToUInt32(double value);
