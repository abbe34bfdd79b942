/*
 * Reads and writes typed values in Core Foundation dictionaries, and carries such dictionaries as
 * the content of request and reply messages. Reads pass through one lookup that yields null for a
 * missing key, so the getters treat an absent value and one of the wrong type alike. Writes end in
 * one setter that ignores null arguments. A reply carries its result code as an entry of its
 * content, apart from the transport error that the exchange itself returns.
 */
#include "vx/ipc/VXLink.h"

#include <limits>

#include "vx/corefoundation/CFRef.h"

namespace {

// The value is borrowed from the dictionary: callers must not release it, and must retain it if it
// has to outlive its entry.
const void* lookup(CFDictionaryRef dict, const char* key) {
    if (!dict || !key || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return nullptr;
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return k ? CFDictionaryGetValue(dict, k.get()) : nullptr;
}

// T must be the reference type that belongs to the type ID, since the cast rests on that
// comparison alone.
template <typename T> T typed(CFDictionaryRef dict, const char* key, CFTypeID type) {
    const void* v = lookup(dict, key);
    return v && CFGetTypeID(v) == type ? static_cast<T>(v) : nullptr;
}

} // namespace

bool VXLinkDictGetInt64(CFDictionaryRef dict, const char* key, int64_t* value) {
    const void* v = lookup(dict, key);
    if (!v || !value) return false;
    // CFBoolean has a type ID of its own, so without this branch a stored true would fail the
    // number test below.
    if (CFGetTypeID(v) == CFBooleanGetTypeID()) {
        *value = CFBooleanGetValue(static_cast<CFBooleanRef>(v)) ? 1 : 0;
        return true;
    }
    if (CFGetTypeID(v) != CFNumberGetTypeID() || CFNumberIsFloatType(static_cast<CFNumberRef>(v)))
        return false;
    int64_t n = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &n)) return false;
    *value = n;
    return true;
}

bool VXLinkDictGetInt(CFDictionaryRef dict, const char* key, int32_t* value) {
    int64_t n = 0;
    if (!value || !VXLinkDictGetInt64(dict, key, &n)) return false;
    // Refuses rather than truncates: 2147483648 returns false, where a bare cast would wrap to a
    // negative number.
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

int32_t VXLinkDictGetInt(CFDictionaryRef dict, const char* key, int32_t fallback) {
    int32_t v = fallback;
    return VXLinkDictGetInt(dict, key, &v) ? v : fallback;
}

bool VXLinkDictGetBool(CFDictionaryRef dict, const char* key, bool fallback) {
    int64_t n = 0;
    return VXLinkDictGetInt64(dict, key, &n) ? n != 0 : fallback;
}

CFStringRef VXLinkDictGetString(CFDictionaryRef dict, const char* key) {
    return typed<CFStringRef>(dict, key, CFStringGetTypeID());
}

std::string VXLinkDictGetStdString(CFDictionaryRef dict, const char* key) {
    return VXCFStringToStd(VXLinkDictGetString(dict, key));
}

CFDataRef VXLinkDictGetData(CFDictionaryRef dict, const char* key) {
    return typed<CFDataRef>(dict, key, CFDataGetTypeID());
}
CFArrayRef VXLinkDictGetArray(CFDictionaryRef dict, const char* key) {
    return typed<CFArrayRef>(dict, key, CFArrayGetTypeID());
}
CFDictionaryRef VXLinkDictGetDict(CFDictionaryRef dict, const char* key) {
    return typed<CFDictionaryRef>(dict, key, CFDictionaryGetTypeID());
}

// The caller owns the result. The CFType callbacks make the dictionary retain its keys and values
// and compare keys by content.
CFMutableDictionaryRef VXLinkDictCreate() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// The dictionary takes its own references, so callers still release theirs. A null value leaves an
// existing entry as it was.
void VXLinkDictSetValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
    if (!dict || !key || !value) return;
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    if (k) CFDictionarySetValue(dict, k.get(), value);
}

void VXLinkDictSetInt(CFMutableDictionaryRef dict, const char* key, int64_t value) {
    CFRef<CFNumberRef> n;
    // The narrow form is used when it fits: 2147483647 is stored in 32 bits, 2147483648 in 64. The
    // getters read both.
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        int32_t v = static_cast<int32_t>(value);
        n.reset(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
    } else {
        n.reset(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
    }
    VXLinkDictSetValue(dict, key, n.get());
}

void VXLinkDictSetBool(CFMutableDictionaryRef dict, const char* key, bool value) {
    VXLinkDictSetValue(dict, key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void VXLinkDictSetString(CFMutableDictionaryRef dict, const char* key, CFStringRef value) {
    VXLinkDictSetValue(dict, key, value);
}

void VXLinkDictSetString(CFMutableDictionaryRef dict, const char* key, const std::string& value) {
    CFRef<CFStringRef> s(VXCFStringCreateFromStd(value));
    VXLinkDictSetValue(dict, key, s.get());
}

// A missing or unusable entry reads as 0, the value that error checks here take as success.
VXResult VXLinkReplyResult(VXHttpMessageRef response) {
    return VXLinkDictGetInt(VXHttpMessageGetContent(response), kVXLinkResultKey, int32_t(0));
}

void VXLinkSetReplyResult(VXHttpMessageRef response, VXResult result) {
    if (!response) return;
    CFRef<CFMutableDictionaryRef> d;
    // Works on a mutable copy, so the other entries of the reply survive and only the result is
    // replaced.
    if (CFDictionaryRef content = VXHttpMessageGetContent(response))
        d.reset(CFDictionaryCreateMutableCopy(nullptr, 0, content));
    else
        d.reset(VXLinkDictCreate());
    VXLinkDictSetInt(d.get(), kVXLinkResultKey, result);
    VXHttpMessageSetContent(response, d.get());
}

VXResult VXLinkTransact(VXStreamRef stream, std::mutex* lock, VXHttpMessageRef request,
                        VXHttpMessageRef response) {
    if (!stream || !request || !response) return kVXErrNullObject;
    // Declared outside the condition so that the lock is held until the reply is read. Otherwise
    // two threads sharing a stream could take each other's replies.
    std::unique_lock<std::mutex> guard;
    if (lock) guard = std::unique_lock<std::mutex>(*lock);
    if (VXResult err = VXHttpMessageWrite(request, stream)) return err;
    return VXHttpMessageRead(response, stream);
}

size_t VXLinkMaxRequestBody(const std::string& route) {
    if (route == kVXLinkRouteProxy || route == kVXLinkRouteFilterHost) return kVXLinkMaxRawBody;
    return kVXLinkMaxCommandBody;
}
