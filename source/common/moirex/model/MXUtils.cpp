/*
 * Does plain arithmetic on rectangles and pixel positions and gives typed access to dictionaries,
 * without any state of its own. The getters check the stored type before they read. Rounding
 * results stay real numbers until clampToUInt32 makes an integer of them.
 */
#include "MXUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "vx/corefoundation/CoreFoundation.h"

MXRect MXRectFromOriginSize(const MXOriginSizeRect& r) {
    return MXRect{r.y, r.x, r.y + r.height, r.x + r.width};
}

bool MXRectIsEmpty(const MXRect& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool MXRectIntersect(const MXRect& a, const MXRect& b, MXRect* out) {
    MXRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
             std::min(a.right, b.right)};
    // Rectangles that only touch count as disjoint: right 10 against left 10 leaves a width of 0.
    // The result is built in r first, so out may point to a or b.
    if (MXRectIsEmpty(r)) {
        if (out) *out = MXRect{};
        return false;
    }
    if (out) *out = r;
    return true;
}

void MXRectOffset(MXRect* r, int32_t dx, int32_t dy) {
    if (!r) return;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

int32_t MXRectWidth(const MXRect& r) {
    return r.right - r.left;
}
int32_t MXRectHeight(const MXRect& r) {
    return r.bottom - r.top;
}

bool MXNearlyEqual(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

namespace {

// Takes over the caller's reference to value and releases it on every path, so an adder can pass
// in a fresh object, or null from a failed create. True does not prove that the value was stored,
// since an existing key keeps its old one.
bool addOwned(CFMutableDictionaryRef dict, CFStringRef key, CFTypeRef value) {
    if (!dict || !key || !value) {
        if (value) CFRelease(value);
        return false;
    }
    CFDictionaryAddValue(dict, key, value);
    CFRelease(value);
    return true;
}

CFNumberRef numberAt(CFDictionaryRef dict, CFStringRef key) {
    if (!dict || !key) return nullptr;
    CFTypeRef v = CFDictionaryGetValue(dict, key);
    return v && CFGetTypeID(v) == CFNumberGetTypeID() ? static_cast<CFNumberRef>(v) : nullptr;
}

} // namespace

bool MXDictAddBool(CFMutableDictionaryRef dict, CFStringRef key, bool value) {
    if (!dict || !key) return false;
    // This code owns no reference to the shared boolean constants, so going through addOwned would
    // release one too many.
    CFDictionaryAddValue(dict, key, value ? kCFBooleanTrue : kCFBooleanFalse);
    return true;
}

bool MXDictAddInt(CFMutableDictionaryRef dict, CFStringRef key, int32_t value) {
    return addOwned(dict, key, CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value));
}

bool MXDictAddDouble(CFMutableDictionaryRef dict, CFStringRef key, double value) {
    return addOwned(dict, key, CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
}

bool MXDictAddString(CFMutableDictionaryRef dict, CFStringRef key, const std::string& utf8) {
    return addOwned(dict, key, VXCFStringCreateFromStd(utf8));
}

bool MXDictGetBool(CFDictionaryRef dict, CFStringRef key, bool defaultValue) {
    if (!dict || !key) return defaultValue;
    CFTypeRef v = CFDictionaryGetValue(dict, key);
    if (!v || CFGetTypeID(v) != CFBooleanGetTypeID()) return defaultValue;
    return CFBooleanGetValue(static_cast<CFBooleanRef>(v));
}

int32_t MXDictGetInt(CFDictionaryRef dict, CFStringRef key, int32_t defaultValue) {
    CFNumberRef n = numberAt(dict, key);
    if (!n || CFNumberIsFloatType(n)) return defaultValue;
    // Read at 64 bits so that the range test sees the whole number: 4294967297 gives the default
    // and cannot wrap to 1.
    int64_t wide = 0;
    CFNumberGetValue(n, kCFNumberSInt64Type, &wide);
    // A stored integer outside 32 bits cannot be any of our settings.
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
        return defaultValue;
    return static_cast<int32_t>(wide);
}

double MXDictGetDouble(CFDictionaryRef dict, CFStringRef key, double defaultValue) {
    CFNumberRef n = numberAt(dict, key);
    if (!n || !CFNumberIsFloatType(n)) return defaultValue;
    double value = defaultValue;
    CFNumberGetValue(n, kCFNumberDoubleType, &value);
    return value;
}

CFStringRef MXDictGetString(CFDictionaryRef dict, CFStringRef key) {
    if (!dict || !key) return nullptr;
    CFTypeRef v = CFDictionaryGetValue(dict, key);
    return v && CFGetTypeID(v) == CFStringGetTypeID() ? static_cast<CFStringRef>(v) : nullptr;
}

double roundPixels(double value) {
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return value;
    // Half up, as floor(v + 0.5): truncating toward zero would put every
    // value from -1.5 to 0.5 on pixel 0, so a span starting left of the
    // image's origin would come out a pixel short.
    float f = static_cast<float>(value);
    // 2.5 gives 3, -1.5 gives -1 and -0.6 gives -1. Single precision is part of the rule:
    // 0.49999999 is already 0.5f here and gives 1.
    f += 0.5f;
    return std::floor(static_cast<double>(f));
}

// At scale 1.5 the span from 0 to 1 gets 2 - 0 = 2 pixels and the span from 1 to 2 gets 3 - 2 = 1,
// together the 3 of the span from 0 to 2. Rounding each length by itself would give 4.
double pixelExtent(double origin, double length, double scale) {
    return roundPixels((origin + length) * scale) - roundPixels(origin * scale);
}

uint32_t clampToUInt32(double value) {
    // The negated test also catches NaN, which fails every comparison. Both range tests come
    // before the cast, which is undefined for values that do not fit.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(value);
}
