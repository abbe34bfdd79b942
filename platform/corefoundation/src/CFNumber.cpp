/*
 * Wraps a number as a CF object that holds either a 64-bit integer or a double, with a flag
 * telling which of the two is in use, and provides the two shared boolean objects. Creation widens
 * the caller's C value into one of those two slots and keeps the requested type only as a label.
 * Reading goes the other way, narrowing the slot to the type asked for and telling whether
 * anything was lost. Equality is defined through the ordering function, and the hash has to agree
 * with it, so a change to one of the three needs a look at the others.
 */
#include "cf_private.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Null passes quietly while an object of another type is reported under the caller's name fn. Both
// come back as nullptr, so callers need a single test.
const __CFNumber* asNumber(CFNumberRef n, const char* fn) {
    if (!n) return nullptr;
    if (!cfIs(n, kCFNumberTypeID)) {
        cfMisuse(fn, "not a number");
        return nullptr;
    }
    return reinterpret_cast<const __CFNumber*>(n);
}

// Writes the nearest T even when the number does not fit, and returns whether the stored value
// equals the original. Asked for int8_t, integer 300 stores 127 and returns false; real 2.5 stores
// 2 and returns false.
template <typename T> bool storeInt(const __CFNumber* n, void* out) {
    T v;
    bool exact = true;
    if (n->isReal) {
        double d = n->d;
        // NaN must be handled first: it fails both range comparisons below and would reach the
        // cast, which is undefined for it.
        if (std::isnan(d)) {
            v = 0;
            exact = false;
        } else if (d <= static_cast<double>(std::numeric_limits<T>::min())) {
            // The minimum of a signed type is a power of two and so exact as a double. For int8_t,
            // -128.0 is stored as -128 and is exact, while -128.5 is clamped to -128 and is not.
            v = std::numeric_limits<T>::min();
            exact = d == static_cast<double>(v);
        } else if (d >= static_cast<double>(std::numeric_limits<T>::max())) {
            v = std::numeric_limits<T>::max();
            exact = false;
        } else {
            v = static_cast<T>(d);
            exact = static_cast<double>(v) == d;
        }
    } else {
        int64_t i = n->i;
        if (i < static_cast<int64_t>(std::numeric_limits<T>::min())) {
            v = std::numeric_limits<T>::min();
            exact = false;
        } else if (i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
            v = std::numeric_limits<T>::max();
            exact = false;
        } else
            v = static_cast<T>(i);
    }
    // out may have any alignment, so the bytes are copied instead of assigned through a T pointer.
    std::memcpy(out, &v, sizeof v);
    return exact;
}

template <typename T> bool storeReal(const __CFNumber* n, void* out) {
    T v = n->isReal ? static_cast<T>(n->d) : static_cast<T>(n->i);
    // Exactness is tested by converting back. Integer 16777217 becomes 16777216 as a float, so the
    // answer is false; NaN never equals itself and is accepted separately.
    bool exact = n->isReal ? (std::isnan(n->d) || static_cast<double>(v) == n->d)
                           : static_cast<int64_t>(static_cast<long double>(v)) == n->i;
    std::memcpy(out, &v, sizeof v);
    return exact;
}

} // namespace

bool __CFNumber::equals(const CFObject& other) const {
    return CFNumberCompare(reinterpret_cast<CFNumberRef>(this), reinterpret_cast<CFNumberRef>(&other),
                           nullptr) == kCFCompareEqualTo;
}

CFHashCode __CFNumber::hash() const {
    // Equal values hash alike: an integral real hashes as the integer.
    if (!isReal) return static_cast<CFHashCode>(i);
    // The bound lies just under 2^63 (about 9.223e18), which keeps the cast to int64_t defined.
    // 3.0 hashes like the integer 3, and -0.0 like 0.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
        return static_cast<CFHashCode>(static_cast<int64_t>(d));
    return cfHashBytes(&d, sizeof d);
}

// Appends to out without clearing it. Seventeen significant digits are enough to read the same
// double back, so 0.1 shows as 0.10000000000000001.
void __CFNumber::describe(std::string& out, int) const {
    char buf[64];
    if (isReal)
        std::snprintf(buf, sizeof buf, "%.17g", d);
    else
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(i));
    out += buf;
}

CFTypeID CFNumberGetTypeID() {
    return kCFNumberTypeID;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    // Refused before the allocation, so no object has to be freed on this path.
    if (!value || type < kCFNumberSInt8Type || type > kCFNumberMaxType) return nullptr;
    auto* n = new __CFNumber;
    // The label keeps the exact type asked for, while the value itself is widened to int64_t or
    // double.
    n->type = type;
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType: {
        // Read as signed, so the byte 0xFF becomes -1 for the char type as well.
        int8_t v;
        std::memcpy(&v, value, 1);
        n->i = v;
        break;
    }
    case kCFNumberSInt16Type:
    case kCFNumberShortType: {
        int16_t v;
        std::memcpy(&v, value, 2);
        n->i = v;
        break;
    }
    case kCFNumberSInt32Type:
    case kCFNumberIntType: {
        int32_t v;
        std::memcpy(&v, value, 4);
        n->i = v;
        break;
    }
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType: {
        int64_t v;
        std::memcpy(&v, value, 8);
        n->i = v;
        break;
    }
    case kCFNumberLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType: {
        long v;
        std::memcpy(&v, value, sizeof v);
        n->i = v;
        break;
    }
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: {
        float v;
        std::memcpy(&v, value, 4);
        n->isReal = true;
        n->d = v;
        break;
    }
    // The types left over are read as an 8-byte double.
    default: {
        double v;
        std::memcpy(&v, value, 8);
        n->isReal = true;
        n->d = v;
        break;
    }
    }
    return n;
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    const __CFNumber* n = asNumber(number, "CFNumberGetType");
    // Null or a foreign object is described as a 64-bit integer, which makes CFNumberGetByteSize
    // answer 8 for it.
    return n ? n->type : kCFNumberSInt64Type;
}

CFIndex CFNumberGetByteSize(CFNumberRef number) {
    switch (CFNumberGetType(number)) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return 1;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return 2;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return 4;
    default:
        return 8;
    }
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    const __CFNumber* n = asNumber(number, "CFNumberIsFloatType");
    return n && n->isReal;
}

// False has two meanings. For a null argument or an unknown type nothing is written to value; for
// a lossy conversion the clamped, truncated or rounded result has been written.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    const __CFNumber* n = asNumber(number, "CFNumberGetValue");
    if (!n || !value) return false;
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return storeInt<int8_t>(n, value);
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return storeInt<int16_t>(n, value);
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        return storeInt<int32_t>(n, value);
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
        return storeInt<int64_t>(n, value);
    case kCFNumberLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        return storeInt<long>(n, value);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return storeReal<float>(n, value);
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
        return storeReal<double>(n, value);
    default:
        return false;
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef a, CFNumberRef b, void*) {
    const __CFNumber* x = asNumber(a, "CFNumberCompare");
    const __CFNumber* y = asNumber(b, "CFNumberCompare");
    // Null, or an object that is not a number, sorts before a real number, and two of them are
    // equal.
    if (!x || !y) return x ? kCFCompareGreaterThan : y ? kCFCompareLessThan : kCFCompareEqualTo;
    // Two integers are compared directly, so large neighbours such as 2^53 and 2^53 + 1 stay
    // distinct whatever the precision of long double.
    if (!x->isReal && !y->isReal)
        return x->i < y->i ? kCFCompareLessThan : x->i > y->i ? kCFCompareGreaterThan : kCFCompareEqualTo;
    long double u = x->isReal ? x->d : static_cast<long double>(x->i);
    long double v = y->isReal ? y->d : static_cast<long double>(y->i);
    return u < v ? kCFCompareLessThan : u > v ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

bool __CFBoolean::equals(const CFObject& other) const {
    // The cast is unchecked: other must already be known to be a boolean.
    return value == static_cast<const __CFBoolean&>(other).value;
}

namespace {
// One object for each truth value. fromNode in CFPropertyList.cpp returns them without a retain
// although its callers release what they receive, so a release must leave them alive.
__CFBoolean gTrue(true);
__CFBoolean gFalse(false);
} // namespace

const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;

CFTypeID CFBooleanGetTypeID() {
    return kCFBooleanTypeID;
}

Boolean CFBooleanGetValue(CFBooleanRef value) {
    if (!cfIs(value, kCFBooleanTypeID)) {
        // A null value reads as false without a report; only an object of another type is
        // reported.
        if (value) cfMisuse("CFBooleanGetValue", "not a boolean");
        return false;
    }
    return reinterpret_cast<const __CFBoolean*>(value)->value;
}
