#pragma once
// Strings. The text is held as UTF-8; lengths and indices are in UTF-16 code
// units, as CoreFoundation counts them.

#include "vx/corefoundation/CFBase.h"

using CFStringEncoding = uint32_t;
enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

enum : CFOptionFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNumerically = 64,
};

CFTypeID CFStringGetTypeID();

// Returns null when the bytes are not valid in the encoding (UTF-8 must be
// well formed; ASCII must stay below 0x80).
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex count);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef text);
// printf-style formatting; "%@" takes any value and inserts its description.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFTypeRef formatOptions, CFStringRef format, ...);
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef text);
void CFStringAppend(CFMutableStringRef text, CFStringRef appended);
void CFStringAppendCString(CFMutableStringRef text, const char* appended, CFStringEncoding encoding);

CFIndex CFStringGetLength(CFStringRef text);
UniChar CFStringGetCharacterAtIndex(CFStringRef text, CFIndex index);
void CFStringGetCharacters(CFStringRef text, CFRange range, UniChar* buffer);
// Copies the text with a terminating zero; false (and an empty buffer) when
// it does not fit or cannot be expressed in the encoding.
Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// The UTF-8 text itself for kCFStringEncodingUTF8 (valid while the string
// lives); null for other encodings.
const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options);
Boolean CFStringHasPrefix(CFStringRef text, CFStringRef prefix);
Boolean CFStringHasSuffix(CFStringRef text, CFStringRef suffix);
CFIndex CFStringGetIntValue(CFStringRef text); // leading decimal digits; 0 without digits
double CFStringGetDoubleValue(CFStringRef text);

// A string constant that lives for the whole process; never released.
CFStringRef __CFStringMakeConstantString(const char* text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")
