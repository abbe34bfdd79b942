#pragma once
// CoreFoundation-style values: the base of every value type.
//
// Every value is reference counted. Whoever gets a value from a function with
// "Create" or "Copy" in its name owns one reference and gives it back with
// CFRelease; values got from "Get" functions are borrowed. Counting is atomic,
// so values may be handed between threads; mutable containers are not locked
// and belong to one thread at a time.

#include <cstdint>

using CFIndex = long;
using CFTypeID = unsigned long;
using CFHashCode = unsigned long;
using CFOptionFlags = unsigned long;
using CFTimeInterval = double;
using CFAbsoluteTime = CFTimeInterval;
using UniChar = uint16_t;
using UInt8 = uint8_t;
using Boolean = bool;

using CFTypeRef = const void*;
using CFAllocatorRef = const struct __CFAllocator*;
// Values are always allocated from the process heap; the allocator arguments
// exist so that calls read the same everywhere.
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;

using CFStringRef = const struct __CFString*;
using CFMutableStringRef = struct __CFString*;
using CFNumberRef = const struct __CFNumber*;
using CFBooleanRef = const struct __CFBoolean*;
using CFDataRef = const struct __CFData*;
using CFMutableDataRef = struct __CFData*;
using CFDateRef = const struct __CFDate*;
using CFURLRef = const struct __CFURL*;
using CFArrayRef = const struct __CFArray*;
using CFMutableArrayRef = struct __CFArray*;
using CFDictionaryRef = const struct __CFDictionary*;
using CFMutableDictionaryRef = struct __CFDictionary*;
using CFPropertyListRef = CFTypeRef;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    return CFRange{location, length};
}

enum CFComparisonResult : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1,
};

inline constexpr CFIndex kCFNotFound = -1;

// Type identifiers, one per value kind (0 for a null value).
enum : CFTypeID {
    kCFInvalidTypeID = 0,
    kCFStringTypeID = 7,
    kCFNumberTypeID = 22,
    kCFBooleanTypeID = 21,
    kCFDataTypeID = 20,
    kCFDateTypeID = 42,
    kCFURLTypeID = 29,
    kCFArrayTypeID = 19,
    kCFDictionaryTypeID = 18,
};

CFTypeRef CFRetain(CFTypeRef value); // returns value; a null value is returned as is
void CFRelease(CFTypeRef value);     // a null value is ignored
CFIndex CFGetRetainCount(CFTypeRef value);
CFTypeID CFGetTypeID(CFTypeRef value);
// Value equality: strings by their characters, numbers by their numeric
// value (an integer equals a real of the same value), containers element by
// element, URLs by their text.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
CFHashCode CFHash(CFTypeRef value);
// A readable description (strings as they are, containers nested).
CFStringRef CFCopyDescription(CFTypeRef value);
// Writes the description of a value to standard error.
void CFShow(CFTypeRef value);
