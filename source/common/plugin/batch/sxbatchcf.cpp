/*
 * Stores and reads typed values in Core Foundation dictionaries under plain C-string keys, and
 * turns such trees into XML property-list bytes and back. The writers wrap a value in a temporary
 * CF object and pass it to setValue; the readers fetch through value and compare the type ID
 * before they cast. Ownership differs by direction: what the create functions and
 * dictionaryFromXML return belongs to the caller, while value, dictionaryValue and arrayValue hand
 * out pointers borrowed from the dictionary, good as long as it keeps them.
 */
#include "sxbatchcf.h"

#include <cmath>
#include <limits>

#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXQtPath.h"

namespace SXBatchCF {
namespace {

CFRef<CFStringRef> keyString(const char* key) {
    return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
}

} // namespace

CFMutableDictionaryRef createDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

CFMutableArrayRef createArray() {
    return CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
}

// A null value removes the key rather than storing anything, so a writer whose CF object could not
// be made also clears what stood there before. The dictionary retains what it stores, which lets
// the callers drop their temporary reference on return.
void setValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
    if (!dict) return;
    CFRef<CFStringRef> k = keyString(key);
    if (value)
        CFDictionarySetValue(dict, k.get(), value);
    else
        CFDictionaryRemoveValue(dict, k.get());
}

void setInt(CFMutableDictionaryRef dict, const char* key, int32_t value) {
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
    setValue(dict, key, n.get());
}

void setString(CFMutableDictionaryRef dict, const char* key, const QString& value) {
    CFRef<CFStringRef> s(VXQtCreateCFString(value));
    setValue(dict, key, s.get());
}

void setData(CFMutableDictionaryRef dict, const char* key, const QByteArray& value) {
    CFRef<CFDataRef> d(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(value.constData()), CFIndex(value.size())));
    setValue(dict, key, d.get());
}

CFTypeRef value(CFDictionaryRef dict, const char* key) {
    // The argument may be a value read from outside under a cast, so its real type is checked as
    // well as null before it is used as a dictionary.
    if (!isDictionary(dict)) return nullptr;
    CFRef<CFStringRef> k = keyString(key);
    return CFDictionaryGetValue(dict, k.get());
}

bool hasKey(CFDictionaryRef dict, const char* key) {
    return value(dict, key) != nullptr;
}

// Numbers outside 32 bits are clamped, not wrapped: 3000000000 reads as 2147483647. A real is cut
// toward zero, so 2.9 gives 2 and -2.9 gives -2.
int32_t intValue(CFDictionaryRef dict, const char* key, int32_t fallback) {
    CFTypeRef v = value(dict, key);
    if (!v) return fallback;
    const CFTypeID type = CFGetTypeID(v);
    if (type == CFBooleanGetTypeID()) return CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? 1 : 0;
    if (type != CFNumberGetTypeID()) return fallback;
    auto number = static_cast<CFNumberRef>(v);
    if (CFNumberIsFloatType(number)) {
        double d = 0;
        CFNumberGetValue(number, kCFNumberFloat64Type, &d);
        // NaN would pass both range tests below and reach the cast, whose result is undefined for
        // it; infinity takes the fallback too instead of being clamped.
        if (!std::isfinite(d)) return fallback;
        if (d >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
        if (d <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
        return int32_t(d);
    }
    // Read at 64 bits first, so the clamps see the full value before it is narrowed.
    int64_t i = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &i);
    if (i > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (i < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(i);
}

bool isString(CFTypeRef v) {
    return v && CFGetTypeID(v) == CFStringGetTypeID();
}

QString stringValue(CFDictionaryRef dict, const char* key, const QString& fallback) {
    CFTypeRef v = value(dict, key);
    return isString(v) ? VXQtStringFromCF(static_cast<CFStringRef>(v)) : fallback;
}

QByteArray dataValue(CFDictionaryRef dict, const char* key) {
    CFTypeRef v = value(dict, key);
    // An empty array stands for a missing key, a value of another type and stored data of length
    // zero alike; hasKey tells the first case apart.
    if (!v || CFGetTypeID(v) != CFDataGetTypeID()) return QByteArray();
    auto data = static_cast<CFDataRef>(v);
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

bool isDictionary(CFTypeRef v) {
    return v && CFGetTypeID(v) == CFDictionaryGetTypeID();
}

CFDictionaryRef dictionaryValue(CFDictionaryRef dict, const char* key) {
    CFTypeRef v = value(dict, key);
    return isDictionary(v) ? static_cast<CFDictionaryRef>(v) : nullptr;
}

CFArrayRef arrayValue(CFDictionaryRef dict, const char* key) {
    CFTypeRef v = value(dict, key);
    return v && CFGetTypeID(v) == CFArrayGetTypeID() ? static_cast<CFArrayRef>(v) : nullptr;
}

QByteArray xmlData(CFTypeRef plist) {
    if (!plist) return QByteArray();
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, plist));
    if (!xml) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                      int(CFDataGetLength(xml.get())));
}

CFDictionaryRef dictionaryFromXML(const QByteArray& bytes) {
    if (bytes.isEmpty()) return nullptr;
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    if (!data) return nullptr;
    // The tree is made immutable, so a caller that wants to change it has to copy it first.
    CFTypeRef plist = CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr);
    if (!plist) return nullptr;
    // A valid property list may have an array or a string at its top. The parse result is owned
    // here, so it is released before it is turned down.
    if (!isDictionary(plist)) {
        CFRelease(plist);
        return nullptr;
    }
    return static_cast<CFDictionaryRef>(plist);
}

} // namespace SXBatchCF
