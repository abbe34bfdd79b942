#pragma once
// Byte buffers and dates.

#include <memory>
#include <vector>

#include "vx/corefoundation/CFBase.h"

CFTypeID CFDataGetTypeID();
CFDataRef CFDataCreate(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length);
CFDataRef CFDataCreateCopy(CFAllocatorRef alloc, CFDataRef data);
CFMutableDataRef CFDataCreateMutable(CFAllocatorRef alloc, CFIndex capacity);
CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef alloc, CFIndex capacity, CFDataRef data);
CFIndex CFDataGetLength(CFDataRef data);
const UInt8* CFDataGetBytePtr(CFDataRef data);
UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data);
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);
void CFDataSetLength(CFMutableDataRef data, CFIndex length);
void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extra);
void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length);
void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* bytes, CFIndex length);

// Ours: an immutable data value over a buffer shared with its maker (no
// copy; the buffer must not change while the value lives), and the shared
// buffer of a value made so (null for any other value). Large bitmaps pass
// between the edit stack's settings and its renders this way.
CFDataRef VXCFDataCreateShared(std::shared_ptr<const std::vector<UInt8>> bytes);
std::shared_ptr<const std::vector<UInt8>> VXCFDataGetShared(CFDataRef data);

// Dates are seconds since 2001-01-01 00:00:00 UTC.
inline constexpr CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
CFTypeID CFDateGetTypeID();
CFAbsoluteTime CFAbsoluteTimeGetCurrent();
CFDateRef CFDateCreate(CFAllocatorRef alloc, CFAbsoluteTime at);
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);
CFComparisonResult CFDateCompare(CFDateRef a, CFDateRef b, void* context);
