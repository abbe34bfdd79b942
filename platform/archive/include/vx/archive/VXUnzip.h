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
// above), 1204 when its data is damaged, 1202 when the file cannot be
// written; a failed extraction leaves no file at the target.
VXResult VXUnzipExtractCurrentFile(VXUnzipRef unzip, const std::string& targetPath);

// Whether a reader may place an entry of this name under a folder: not
// empty, not absolute, no "." or ".." component, no backslash, no NUL.
bool VXUnzipIsSafeEntryName(const std::string& name);
