#pragma once
// The few POSIX file calls that the file operations and the trash share, on
// byte-string paths (a name is whatever bytes the file system holds: a
// newline, "%" or bytes that are not UTF-8 pass through untouched).
//
// - One table turns errno values into the result codes the file operations
//   test (2 not found, 5 access denied, 32/33 busy, 80 exists, 112 disk full...).
// - A rename never replaces what stands at the target.
// - Tests can inject failures (a cross-device rename, a full disk, a slow or
//   failing read) through one hook, so those paths run without special mounts.

#include <functional>
#include <string>

#include "vx/core/VXResult.h"

namespace VXFileSys {

// The result code of an errno value (0 for 0).
VXResult resultFromErrno(int err);

// Renames without replacing: EEXIST when something (a file, a folder, a
// dangling link) stands at `to`. Uses renameat2(RENAME_NOREPLACE); where the
// file system does not take it, a file is linked to its new name and then
// unlinked, and a folder is renamed after checking that the target is free.
// Returns 0 or an errno value.
int renameNoReplace(const std::string& from, const std::string& to);
// Renames a file over what stands at `to` (rename(2)): for a complete new
// version of a file taking the old one's place. Hooked as "rename" too.
// Returns 0 or an errno value.
int renameOver(const std::string& from, const std::string& to);

// The failures a test wants to see. The hook is asked before each of the
// named steps and returns 0 to let it run, or an errno value that the step
// then fails with. Steps: "rename" (renameNoReplace, renameOver), "read" and "write" (one
// chunk of a copy; and the bytes of a preview file of the disk cache),
// "unlink", "mkdir", and "sync" (the syncs of VXQtPathUtils: syncItem,
// syncFileSystem). The hook
// may also block (a slow read).
using FaultHook = std::function<int(const char* step, const std::string& path)>;
void setFaultHook(FaultHook hook);
int injectedFault(const char* step, const std::string& path);

// Device of the item (lstat); -1 when it cannot be read.
long long deviceOf(const std::string& path);

// The mount point that holds the path: the topmost folder above it (or the
// path itself) that is still on the same device. Empty on failure.
std::string mountPointOf(const std::string& path);

// The folder part and the last component of a byte path.
std::string parentOf(const std::string& path);
std::string nameOf(const std::string& path);

} // namespace VXFileSys
