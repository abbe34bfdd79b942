#pragma once
// URLs. File URLs are "file://" followed by the percent-encoded absolute
// path; a directory URL ends with "/".

#include "vx/corefoundation/CFString.h"

enum CFURLPathStyle : CFIndex {
    kCFURLPOSIXPathStyle = 0,
};

CFTypeID CFURLGetTypeID();
// A relative path is taken relative to the current folder.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef path, CFURLPathStyle style,
                                       Boolean isDirectory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef alloc, const UInt8* path, CFIndex length,
                                                 Boolean isDirectory);
// The text must be an absolute URL ("scheme:...") unless a base is given;
// null when it is not a URL.
CFURLRef CFURLCreateWithString(CFAllocatorRef alloc, CFStringRef text, CFURLRef base);
CFURLRef CFURLCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex length, uint32_t encoding,
                              CFURLRef base);
CFStringRef CFURLGetString(CFURLRef url);
CFStringRef CFURLCopyScheme(CFURLRef url);
Boolean CFURLIsFileURL(CFURLRef url);
// The decoded path of a file URL; false when it does not fit or the URL is
// not a file URL.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxLength);
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
CFStringRef CFURLCopyPathExtension(CFURLRef url);
Boolean CFURLHasDirectoryPath(CFURLRef url);
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef alloc, CFURLRef url, CFStringRef component,
                                               Boolean isDirectory);
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef alloc, CFURLRef url);
// Percent-encodes every byte outside the unreserved set and the characters
// to leave alone (legalURLCharactersToBeEscaped are escaped as well).
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef alloc, CFStringRef text,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    uint32_t encoding);
CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef alloc, CFStringRef text,
                                                       CFStringRef charactersToLeaveEscaped);
