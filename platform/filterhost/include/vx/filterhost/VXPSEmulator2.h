#pragma once
// The filter-plug-in host library: loads plug-in files, lists their entry
// points and runs a filter over a one-layer document, inside this process.
//
// Only this project's own test filters can be hosted (see VXPSFilterEntry.h
// for their interface). A Windows plug-in file is refused with 1025 and a
// log line; any other file that is not one of our filters is refused with
// 1203. Handles are reference counted; the Owner aliases release them.

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXHandle.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"
#include "vx/document/VXDoc.h"
#include "vx/filterhost/VXPSFilterEntry.h"
#include "vx/imaging/VXColorProfile.h"

using VXPSPluginRef = struct VXPSPlugin*;
using VXPSEntryPointRef = struct VXPSEntryPoint*;
using VXPSPluginEmulatorRef = struct VXPSPluginEmulator*;

// What a filter run reports when the user cancelled it.
inline constexpr VXResult kVXPSUserCancelled = kVXPSFilterUserCancelled;

// --- Plug-in files ----------------------------------------------------------

// An empty plug-in handle (one reference).
VXResult VXPSPluginCreate(VXPSPluginRef* outPlugin);
VXPSPluginRef VXPSPluginRetain(VXPSPluginRef plugin);
void VXPSPluginRelease(VXPSPluginRef plugin);
using VXPSPluginOwner = VXHandle<VXPSPluginRef, VXPSPluginRelease>;

// Loads a plug-in file (a file URL): 0; 1025 (logged) for a Windows plug-in;
// 1203 (logged) for anything else that is not one of our filters; 1201 for a
// file that cannot be read. A handle loads once (1005 the second time).
VXResult VXPSPluginLoad(VXPSPluginRef plugin, CFURLRef url);
// The file it was loaded from (not retained); null before a load.
CFURLRef VXPSPluginGetPath(VXPSPluginRef plugin);
// The entry points in the file's order, each with one reference for the
// caller; empty before a load.
std::vector<VXPSEntryPointRef> VXPSPluginGetEntryPointsCopy(VXPSPluginRef plugin);
// The first entry point whose display name is `name`, with one reference for
// the caller; null when there is none (or before a load).
VXPSEntryPointRef VXPSPluginCopyEntryPointNamed(VXPSPluginRef plugin, const std::string& name);

// --- Entry points -----------------------------------------------------------

VXPSEntryPointRef VXPSEntryPointRetain(VXPSEntryPointRef entry);
void VXPSEntryPointRelease(VXPSEntryPointRef entry);
using VXPSEntryPointOwner = VXHandle<VXPSEntryPointRef, VXPSEntryPointRelease>;
bool VXPSEntryPointIsFilter(VXPSEntryPointRef entry);
bool VXPSEntryPointIsHidden(VXPSEntryPointRef entry);
CFStringRef VXPSEntryPointGetDisplayName(VXPSEntryPointRef entry); // not retained
CFStringRef VXPSEntryPointGetCategory(VXPSEntryPointRef entry);    // not retained; may be empty
bool VXPSEntryPointSupportsArmMac(VXPSEntryPointRef entry);
bool VXPSEntryPointSupportsIntel64Mac(VXPSEntryPointRef entry);
// Runs the filter over a caller's buffer (the host program's road): the
// filter's own result (0, kVXPSUserCancelled or its failure), or 1026 for a
// null or malformed buffer.
VXResult VXPSEntryPointRunOnPixels(VXPSEntryPointRef entry, VXPSFilterDocument* document);

// --- The emulator -----------------------------------------------------------

// Registers a loaded plug-in with the host library for the rest of the
// process (retained): 1026 for null.
VXResult VXPSPluginEmulatorRegisterPlugin(VXPSPluginRef plugin);
int32_t VXPSPluginEmulatorRegisteredCount();

VXResult VXPSPluginEmulatorCreate(VXPSPluginEmulatorRef* outEmulator);
void VXPSPluginEmulatorRelease(VXPSPluginEmulatorRef emulator);
using VXPSPluginEmulatorOwner = VXHandle<VXPSPluginEmulatorRef, VXPSPluginEmulatorRelease>;
// The document a run works on (retained; a later one replaces it).
VXResult VXPSPluginEmulatorAddDocument(VXPSPluginEmulatorRef emulator, VXDocRef doc);
VXResult VXPSPluginEmulatorSetMonitorColorProfile(VXPSPluginEmulatorRef emulator, VXColorProfileRef profile);
VXResult VXPSPluginEmulatorSetHostWindow(VXPSPluginEmulatorRef emulator, uintptr_t window);
// Runs the entry point over the document's target layer (its first layer
// when none is the target), changing that layer's pixels in place. 0;
// kVXPSUserCancelled when the user cancelled; 1006 without a layer with
// pixels; the filter's own failure code otherwise. `outInfo` (may be null)
// receives a dictionary with the "result" that the caller releases.
VXResult VXPSPluginEmulatorRunFilter(VXPSPluginEmulatorRef emulator, VXPSPluginRef plugin,
                                     VXPSEntryPointRef entry, int32_t mode, int32_t flags,
                                     CFDictionaryRef* outInfo);
