#pragma once
// XML property lists. A property list is a string, number, boolean, data,
// date, array or dictionary with string keys, nested to any depth up to
// kVXPropertyListMaxDepth.

#include <cstddef>

#include "vx/corefoundation/CFBase.h"

enum CFPropertyListMutabilityOptions : CFOptionFlags {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2,
};
enum CFPropertyListFormat : CFIndex {
    kCFPropertyListOpenStepFormat = 1,
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200,
};

// Nesting deeper than this is refused when reading and writing, so hostile
// input cannot exhaust the stack.
inline constexpr int kVXPropertyListMaxDepth = 256;
// Larger documents are refused when reading (outside input: link messages,
// settings and preset files).
inline constexpr CFIndex kVXPropertyListMaxBytes = 256L * 1024 * 1024;

// The one gate before XML property-list text reaches the library that parses
// it: the library builds and frees its node tree by recursion, so text
// nested past kVXPropertyListMaxDepth would exhaust the stack before any
// reader could look at it. True when the text may be handed to the library;
// else false with the reason in words in *why (when given). Every reader of
// outside property lists, through CF values or libplist nodes, calls it.
bool VXPropertyListXMLIsReadable(const void* text, size_t size, const char** why);

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);
// XML text of a property list; null when the value is not a property list
// (a URL inside, a dictionary key that is not a string, too deep).
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef plist);
// Reads XML; null on any error, with a description in *errorString (owned by
// the caller) when errorString is given. Containers are mutable unless the
// option is kCFPropertyListImmutable.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xml,
                                                  CFOptionFlags mutability, CFStringRef* errorString);
// The same with a format argument; only kCFPropertyListXMLFormat_v1_0 is
// written and read (binary property lists are refused).
CFDataRef CFPropertyListCreateData(CFAllocatorRef alloc, CFPropertyListRef plist, CFPropertyListFormat format,
                                   CFOptionFlags options, CFStringRef* errorString);
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef alloc, CFDataRef data, CFOptionFlags mutability,
                                               CFPropertyListFormat* format, CFStringRef* errorString);
// A deep copy (containers made mutable as the option says).
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef alloc, CFPropertyListRef plist,
                                               CFOptionFlags mutability);
