/*
 * Wraps the Core Foundation calls for property-list values so that callers can pass C string keys
 * and Qt or plain C++ values. The readers check a value's type before casting it and answer null
 * or an unexpected type with an empty string or the caller's fallback; text is not parsed into
 * numbers.
 */
#pragma once
// Private: the few property-list reads and writes the pane framework makes
// on settings dictionaries, with Qt strings.

#include <QString>

#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"

namespace vxpanecf {

inline CFRef<CFStringRef> string(const QString& text) {
    return CFRef<CFStringRef>(VXCFStringCreateFromStd(text.toStdString()));
}

inline QString toQString(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return QString();
    return QString::fromStdString(VXCFStringToStd(CFStringRef(value)));
}

// The result is borrowed from the dictionary, so a caller that wants to keep it past a change to
// that entry must retain it.
inline CFTypeRef get(CFDictionaryRef dict, const char* key) {
    if (!dict) return nullptr;
    CFRef<CFStringRef> k = string(QString::fromUtf8(key));
    return CFDictionaryGetValue(dict, k.get());
}

inline double toDouble(CFTypeRef value, double fallback) {
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return fallback;
    // Preset, so that the fallback stands if the call below writes nothing.
    double v = fallback;
    CFNumberGetValue(CFNumberRef(value), kCFNumberFloat64Type, &v);
    return v;
}

inline bool toBool(CFTypeRef value, bool fallback) {
    if (!value) return fallback;
    if (CFGetTypeID(value) == CFBooleanGetTypeID()) return CFBooleanGetValue(CFBooleanRef(value));
    // Numbers serve as flags too: 0 is false, while 1 and 0.5 are true.
    if (CFGetTypeID(value) == CFNumberGetTypeID()) return toDouble(value, 0) != 0;
    return fallback;
}

inline void set(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
    CFRef<CFStringRef> k = string(QString::fromUtf8(key));
    // Both dict and value must be non-null.
    CFDictionarySetValue(dict, k.get(), value);
}

inline void setInt(CFMutableDictionaryRef dict, const char* key, int32_t value) {
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    set(dict, key, n.get());
}

inline void setFloat(CFMutableDictionaryRef dict, const char* key, float value) {
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberFloat32Type, &value));
    set(dict, key, n.get());
}

inline void setBool(CFMutableDictionaryRef dict, const char* key, bool value) {
    set(dict, key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

// The type callbacks retain the values and compare keys by content, which is why the new key
// string made in get finds an entry that set stored under another string object.
inline CFRef<CFMutableDictionaryRef> newDict() {
    return CFRef<CFMutableDictionaryRef>(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks));
}

} // namespace vxpanecf
