/*
 * Converts between C++ or Qt values and Core Foundation property-list values. A read takes a
 * borrowed value from get() and passes it to a converter that checks its type ID before casting; a
 * write wraps a new object in a CFRef and hands it to set(), where the dictionary keeps its own
 * reference. The CFRef results clean up after themselves, while newDict, newArray and deepCopy
 * return raw references that the caller must release or give to a CFRef.
 */
#pragma once
// Private helpers of the edit stack for property-list values: typed reads
// with fallbacks and writes that release their temporaries.

#include <QString>
#include <vector>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXCoreStackTypes.h"

namespace vxstackcf {

inline CFRef<CFStringRef> str(const char* text) {
    return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
}
inline CFRef<CFStringRef> str(const QString& text) {
    return CFRef<CFStringRef>(VXCFStringCreateFromStd(text.toStdString()));
}
// Null and non-string values both give a null QString, so callers can pass the result of get()
// straight in.
inline QString toQString(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != kCFStringTypeID) return QString();
    return QString::fromStdString(VXCFStringToStd(CFStringRef(value)));
}

inline CFRef<CFTypeRef> number(float v) {
    return CFRef<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberFloat32Type, &v));
}
inline CFRef<CFTypeRef> number(double v) {
    return CFRef<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
}
inline CFRef<CFTypeRef> number(int32_t v) {
    return CFRef<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
}
// The array's callbacks retain each element, which is why the temporary from number() may go away
// at the end of its statement.
inline CFRef<CFTypeRef> floats(const std::vector<float>& values) {
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (float v : values)
        CFArrayAppendValue(array, number(v).get());
    return CFRef<CFTypeRef>(array);
}

inline bool readDouble(CFTypeRef value, double* out) {
    if (!value) return false;
    if (CFGetTypeID(value) == kCFNumberTypeID)
        return CFNumberGetValue(CFNumberRef(value), kCFNumberFloat64Type, out);
    if (CFGetTypeID(value) == kCFBooleanTypeID) {
        *out = CFBooleanGetValue(CFBooleanRef(value)) ? 1 : 0;
        return true;
    }
    return false;
}
inline double toDouble(CFTypeRef value, double fallback) {
    double v = 0;
    return readDouble(value, &v) ? v : fallback;
}
inline int32_t toInt(CFTypeRef value, int32_t fallback) {
    if (!value) return fallback;
    if (CFGetTypeID(value) == kCFNumberTypeID) {
        // Float numbers are read as double and then truncated toward zero: 2.9 gives 2 and -2.9
        // gives -2.
        if (CFNumberIsFloatType(CFNumberRef(value))) {
            double d = 0;
            CFNumberGetValue(CFNumberRef(value), kCFNumberFloat64Type, &d);
            return int32_t(d);
        }
        int64_t i = 0;
        CFNumberGetValue(CFNumberRef(value), kCFNumberSInt64Type, &i);
        return int32_t(i);
    }
    if (CFGetTypeID(value) == kCFBooleanTypeID) return CFBooleanGetValue(CFBooleanRef(value)) ? 1 : 0;
    return fallback;
}
inline bool toBool(CFTypeRef value, bool fallback) {
    if (!value) return fallback;
    if (CFGetTypeID(value) == kCFBooleanTypeID) return CFBooleanGetValue(CFBooleanRef(value));
    // Tested as a double rather than through toInt, so 0.5 is true here although toInt would give
    // 0.
    if (CFGetTypeID(value) == kCFNumberTypeID) return toDouble(value, 0) != 0;
    return fallback;
}
// An element that isn't a number or boolean becomes 0 instead of being skipped, so later elements
// keep their positions. Anything but an array gives an empty vector.
inline std::vector<float> toFloats(CFTypeRef value) {
    std::vector<float> out;
    if (!value || CFGetTypeID(value) != kCFArrayTypeID) return out;
    const CFIndex n = CFArrayGetCount(CFArrayRef(value));
    for (CFIndex i = 0; i < n; ++i)
        out.push_back(float(toDouble(CFArrayGetValueAtIndex(CFArrayRef(value), i), 0)));
    return out;
}

// Keys named in code are shared strings of this thread (every read and
// write of a setting asks for one).
inline CFStringRef key(const char* text) {
    return VXCFStringKey(text);
}

// The result is borrowed from the dictionary: don't release it, and retain it if it must outlive
// its entry.
inline CFTypeRef get(CFDictionaryRef dict, const char* name) {
    if (!dict) return nullptr;
    return CFDictionaryGetValue(dict, key(name));
}
// A null value is ignored and doesn't remove the key, so an earlier entry under that name stays.
inline void set(CFMutableDictionaryRef dict, const char* name, CFTypeRef value) {
    if (dict && value) CFDictionarySetValue(dict, key(name), value);
}
inline void setFloat(CFMutableDictionaryRef d, const char* key, float v) {
    set(d, key, number(v).get());
}
inline void setDouble(CFMutableDictionaryRef d, const char* key, double v) {
    set(d, key, number(v).get());
}
inline void setInt(CFMutableDictionaryRef d, const char* key, int32_t v) {
    set(d, key, number(v).get());
}
inline void setBool(CFMutableDictionaryRef d, const char* key, bool v) {
    set(d, key, v ? kCFBooleanTrue : kCFBooleanFalse);
}
inline void setString(CFMutableDictionaryRef d, const char* key, const QString& v) {
    set(d, key, str(v).get());
}
inline void setRect(CFMutableDictionaryRef d, const char* key, const VXRectF& r) {
    set(d, key, floats({r.x, r.y, r.width, r.height}).get());
}
// Reads the x, y, width, height order that setRect writes. An array of any other length, say three
// numbers, gives a default rectangle rather than a partly filled one.
inline VXRectF toRect(CFTypeRef value) {
    const std::vector<float> v = toFloats(value);
    if (v.size() != 4) return VXRectF{};
    return VXRectF{v[0], v[1], v[2], v[3]};
}
// Capacity 0 means no size limit. The type callbacks retain the values and compare keys by
// content, so equal strings find the same entry.
inline CFMutableDictionaryRef newDict() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}
inline CFMutableArrayRef newArray() {
    return CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
}
// New containers all the way down; the values in them (numbers, strings,
// a mask's pixel data) are immutable and shared, not copied.
inline CFMutableDictionaryRef deepCopy(CFDictionaryRef dict) {
    // Null gives a new empty dictionary; callers that must tell "none" from "empty" have to test
    // before calling.
    if (!dict) return newDict();
    return CFMutableDictionaryRef(
        CFPropertyListCreateDeepCopy(nullptr, dict, kCFPropertyListMutableContainers));
}

} // namespace vxstackcf
