#pragma once
// The running process and the programs it starts.

#include <cstdint>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"

// Process-wide set-up at start: SIGPIPE ignored; the allocator maps
// image-sized blocks (a megabyte and more) on their own, so that freeing
// one gives its memory back to the system.
VXResult VXProcessInit();
// Hands the allocator's free pages back to the system (after a large job,
// such as a merge, has freed its working set). Any thread.
void VXProcessReleaseFreedMemory();
// The command line, program path first, as an array of strings (from
// /proc/self/cmdline; arguments that are not UTF-8 are made readable with
// U+FFFD). The caller releases it; null when it cannot be read.
CFArrayRef VXProcessGetCmdLineCopy();
// "<version> (<build>)", e.g. "1.0.0 (Release, built Dec 16 2026 22:30:54)". Not retained.
CFStringRef VXProcessGetBuildString();
CFStringRef VXProcessGetAppVersion(); // not retained
// True inside a Flatpak or Snap sandbox.
bool VXProcessGetSandboxed();
int32_t VXProcessGetPID();
bool VXProcessIsAlive(int32_t processID);
int32_t VXProcessGetNumProcessors();
// Bytes the system could still give this process, and the most it could
// ever hold; 0 when unknown. The machine's figures (MemAvailable, MemTotal)
// within the process's own bounds: its address-space limit and its control
// group's memory limit (a photo that fits the machine may not fit a
// process capped at a few gigabytes).
uint64_t VXProcessGetAvailableMem();
uint64_t VXProcessGetPhysicalMem();
// Starts a program (a file URL) with arguments (an array of strings, may be
// null) without a shell; the program inherits no descriptors but the
// standard three. 0 and its id, or the errno of the failure.
// With kVXProcessLaunchDetached in `flags` it inherits none at all (the
// standard three read and write /dev/null) and runs in a session of its
// own: a program that outlives its starter holds none of its pipes open.
enum : uint32_t { kVXProcessLaunchDetached = 0x01000000 };
VXResult VXProcessLaunchApplication2(CFURLRef program, CFArrayRef arguments, uint32_t flags,
                                     int32_t* processID);
// Ends (SIGTERM) a child that VXProcessLaunchApplication2 started and that
// has not been seen to end; any other id is refused with 1005 (logged). A
// child that has already ended is reaped and forgotten, and the answer is 0.
VXResult VXProcessKill(int32_t processID);
bool VXProcessIsTrackedChild(int32_t processID);

// Shared libraries loaded at run time (module plug-ins). A file URL names
// the library; a folder URL names a bundle whose library sits inside it
// under the bundle's own name ("X.kmfplugin/X.kmfplugin"). 0 and the handle,
// or 1201 (logged with the loader's message) when it cannot be loaded.
using VXLibraryRef = void*;
VXResult VXProcessLoadFramework(CFURLRef url, VXLibraryRef* outLibrary);
// An exported function of a loaded library; null when it has none.
void* VXProcessGetFunctionPointForName(VXLibraryRef library, const char* name);
void VXProcessUnloadFramework(VXLibraryRef library);

int32_t VXUtilsAtomicIncrement32(volatile int32_t* value);
