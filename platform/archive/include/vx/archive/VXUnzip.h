#pragma once
// Reading a zip archive file entry by entry: open it, make the first entry
// current, extract or skip, move to the next until the end.
//
// Safety: an entry whose name is absolute, climbs with "..", holds a
// backslash or a NUL, or that stands for a symbolic link is never
// extracted (1003, logged with its name), whatever target the caller
// gives. The declared sizes of the entries are available before anything
// is written, so a caller can check the space it needs first.

#include <cstdint>
#include <string>

#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"

using VXUnzipRef = struct VXUnzipRecord*;

// A new reader (never null).
VXUnzipRef VXUnzipCreate();
void VXUnzipRelease(VXUnzipRef unzip);
using VXUnzipOwner = VXHandle<VXUnzipRef, VXUnzipRelease>;

// Opens an archive file after checking its structure: 1201 when it cannot be
// read, 1204 when it is not a zip archive or is truncated or damaged.
VXResult VXUnzipOpen(VXUnzipRef unzip, const std::string& path);
// 0 when there is a first entry; 1016 for an empty archive.
VXResult VXUnzipSetFirstFileCurrent(VXUnzipRef unzip);
// 0 when there is a next entry; 1016 at the end of the archive.
VXResult VXUnzipSetNextFileCurrent(VXUnzipRef unzip);
// The current entry's name ("/" separated; folders end with "/").
std::string VXUnzipGetCurrentFileNameCopy(VXUnzipRef unzip);
bool VXUnzipIsCurrentFileFolder(VXUnzipRef unzip);
// True when the current entry stands for a symbolic link.
bool VXUnzipIsCurrentFileLink(VXUnzipRef unzip);
// The declared uncompressed size of the current entry.
uint64_t VXUnzipGetCurrentFileSize(VXUnzipRef unzip);
int64_t VXUnzipGetFileCount(VXUnzipRef unzip);
// The sum of the declared uncompressed sizes of every entry.
uint64_t VXUnzipGetTotalUncompressedSize(VXUnzipRef unzip);
// Extracts the current entry to a file path (a folder entry makes the
// folder). The parent folder must exist. 1003 for a refused entry (see
// above), 1204 when its data is damaged or yields more than its declared
// size (or the reader's entry limit), 1202 when the file cannot be
// written; a failed extraction leaves no file at the target.
VXResult VXUnzipExtractCurrentFile(VXUnzipRef unzip, const std::string& targetPath);

// What one archive may unpack to: the largest entry and the whole archive
// in bytes, how many times its compressed size an entry larger than
// kVXUnzipRatioFloor may grow, and how many entries it may hold (a package
// of a hundred thousand empty entries costs time, not bytes). 0: no limit.
struct VXUnzipLimits {
    uint64_t maxEntryBytes = 0;
    uint64_t maxTotalBytes = 0;
    uint64_t maxRatio = 0;
    uint64_t maxEntries = 0;
};
// Entries up to this size are never refused for their ratio: small text
// compresses very well.
inline constexpr uint64_t kVXUnzipRatioFloor = 1 << 20;
// Checks every entry's declared sizes against the limits before anything
// is written, and keeps the entry limit for the extractions that follow.
// 0, or 1005 (logged) with the entry at fault and the limit in `why`.
VXResult VXUnzipCheckLimits(VXUnzipRef unzip, const VXUnzipLimits& limits, std::string* why = nullptr);

// Whether a reader may place an entry of this name under a folder: not
// empty, not absolute, no "." or ".." component, no backslash, no NUL.
bool VXUnzipIsSafeEntryName(const std::string& name);
