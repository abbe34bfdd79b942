// Info dictionaries of tiles and colour profiles.

#include <cstring>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/imaging/VXImagingInfo.h"

namespace {

// The dictionary retains the number, so the local reference is released here. If the number cannot
// be made, the key is left out.
void setInt(CFMutableDictionaryRef dict, CFStringRef key, int32_t value) {
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    if (!n) return;
    CFDictionarySetValue(dict, key, n);
    CFRelease(n);
}

bool getInt(CFDictionaryRef dict, CFStringRef key, int32_t* out) {
    const void* value = CFDictionaryGetValue(dict, key);
    // Floating-point numbers are refused even when whole, so 256.0 does not pass as a width.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        CFNumberIsFloatType(static_cast<CFNumberRef>(value)))
        return false;
    // Read as 64 bits so that a stored value too large for 32, such as 3000000000, is refused
    // instead of being cut off. *out is left alone on failure.
    int64_t v = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &v) || v < INT32_MIN ||
        v > INT32_MAX)
        return false;
    *out = int32_t(v);
    return true;
}

// These callbacks make the dictionary retain its keys and values, which lets the callers release
// their own references straight after adding them.
CFMutableDictionaryRef newDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

} // namespace

// The caller owns the returned dictionary and must release it.
CFDictionaryRef VXTileGetInfoCopy(VXTileRef tile, bool withData) {
    if (!tile) return nullptr;
    CFMutableDictionaryRef dict = newDictionary();
    if (!dict) return nullptr;
    const VXRect b = VXTileGetBounds(tile);
    setInt(dict, CFSTR("x"), b.x);
    setInt(dict, CFSTR("y"), b.y);
    setInt(dict, CFSTR("width"), b.width);
    setInt(dict, CFSTR("height"), b.height);
    setInt(dict, CFSTR("planes"), VXTileGetNumPlanes(tile));
    setInt(dict, CFSTR("depth"), VXTileGetDepth(tile));
    if (withData) {
        // CFDataCreate copies the bytes, so the dictionary does not depend on the tile afterwards.
        // If the copy fails, the dictionary is returned without "data".
        CFDataRef data = CFDataCreate(nullptr, static_cast<const UInt8*>(VXTileGetData(tile)),
                                      CFIndex(VXTileGetByteSize(tile)));
        if (data) {
            CFDictionarySetValue(dict, CFSTR("data"), data);
            CFRelease(data);
        }
    }
    return dict;
}

VXResult VXTileCreateWithInfo(CFDictionaryRef info, VXTileRef* outTile) {
    if (outTile) *outTile = nullptr;
    if (!info || !outTile || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return VX_LOG_EVENT(kVXErrNullObject);
    VXRect b;
    int32_t planes = 0, depth = 0;
    // Reading stops at the first key that is missing or not a whole 32-bit number, before a tile
    // is created.
    if (!getInt(info, CFSTR("x"), &b.x) || !getInt(info, CFSTR("y"), &b.y) ||
        !getInt(info, CFSTR("width"), &b.width) || !getInt(info, CFSTR("height"), &b.height) ||
        !getInt(info, CFSTR("planes"), &planes) || !getInt(info, CFSTR("depth"), &depth))
        return VX_LOG_EVENT(kVXErrInternal);
    // VXTileCreateWithParams checks the size, planes and depth before allocating.
    VXTileOwner tile;
    if (VXResult err = VXTileCreateWithParams(b, planes, depth, tile.out())) return err;
    const void* value = CFDictionaryGetValue(info, CFSTR("data"));
    if (value) {
        // The length must match exactly: the memcpy below takes the tile's byte size, so shorter
        // data would be read past its end. The entry itself is optional, and without it the tile
        // stays as it was created.
        if (CFGetTypeID(value) != CFDataGetTypeID() ||
            size_t(CFDataGetLength(static_cast<CFDataRef>(value))) != VXTileGetByteSize(tile))
            return VX_LOG_EVENT(kVXErrInternal);
        std::memcpy(VXTileGetData(tile), CFDataGetBytePtr(static_cast<CFDataRef>(value)),
                    VXTileGetByteSize(tile));
    }
    *outTile = tile.release();
    return kVXNoErr;
}

CFDictionaryRef VXColorProfileGetInfoCopy(VXColorProfileRef profile) {
    if (!VXColorProfileIsValid(profile)) return nullptr;
    CFMutableDictionaryRef dict = newDictionary();
    if (!dict) return nullptr;
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(profile, &size);
    CFDataRef data = CFDataCreate(nullptr, icc, CFIndex(size));
    if (data) {
        CFDictionarySetValue(dict, CFSTR("icc"), data);
        CFRelease(data);
    }
    // No string is created from bytes that are not valid UTF-8; "name" is then left out and the
    // rest is still returned.
    CFStringRef name = CFStringCreateWithCString(nullptr, VXColorProfileGetDisplayName(profile).c_str(),
                                                 kCFStringEncodingUTF8);
    if (name) {
        CFDictionarySetValue(dict, CFSTR("name"), name);
        CFRelease(name);
    }
    setInt(dict, CFSTR("standard"), int32_t(VXColorProfileGetStandard(profile)));
    return dict;
}

VXResult VXColorProfileCreateWithInfo(CFDictionaryRef info, VXColorProfileRef* outProfile) {
    if (outProfile) *outProfile = nullptr;
    if (!info || !outProfile || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return VX_LOG_EVENT(kVXErrNullObject);
    // The profile is rebuilt from the ICC bytes alone; the "name" and "standard" entries have no
    // effect here.
    const void* value = CFDictionaryGetValue(info, CFSTR("icc"));
    if (!value || CFGetTypeID(value) != CFDataGetTypeID()) return VX_LOG_EVENT(kVXErrColorProfile);
    CFDataRef data = static_cast<CFDataRef>(value);
    return VXColorProfileCreateWithICCData(CFDataGetBytePtr(data), size_t(CFDataGetLength(data)), outProfile);
}
