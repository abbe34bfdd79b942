#pragma once
// The plug-in's one layer over the host's suites: the process-wide host
// context (basic suite, plug-in reference, host signature), cached suite
// accessors, owning holders for descriptors and references, and the small
// routines that ask the host one question or play one event.
//
// Host's main thread only: the host calls every entry point there, one call
// at a time, so the process-wide values are neither locked nor atomic.
//
// Accessors throw the acquisition's code (as uint32_t) when the host gives
// no suite; the routines below catch that and answer -1, callers that use
// the accessors directly catch it at their entry.

#include <cstdint>
#include <string>

#include "vx/core/VXResult.h"
#include "vx/hostapi/VXHostAPI.h"

namespace mxps {

struct PSHostContext {
    const PIBasicSuite* basic = nullptr;
    PIPluginRef pluginRef = nullptr;
    PICode hostSignature = 0;
    std::string hostName;
};

PSHostContext& HostContext();

// Widens a host's 16-bit error with its sign.
inline VXResult PSWiden(int32_t err) {
    return VXResult(int16_t(err)) == err ? VXResult(int16_t(err)) : VXResult(err);
}

const PIActionDescriptorProcs* PSActionDescriptorSuite();
const PIActionReferenceProcs* PSActionReferenceSuite();
const PIActionControlProcs* PSActionControlSuite();
const PIZStringProcs* PSZStringSuite();
const PIUIHooksProcs* PSUIHooksSuite();
const PIPropertyProcs* PSPropertySuite();
const PIAccessProcs* PSAccessSuite();
const PIColorSpaceProcs* PSColorSpaceSuite();
const PIHandleProcs* PSHandleSuite();
const PIChannelPortProcs* PSChannelPortsSuite();

// Releases every suite acquired so far (when a basic suite is present) and
// clears the cache; the next use acquires again.
void ReleaseAllSuites();

class PSDescriptorHolder {
public:
    PSDescriptorHolder() = default;
    explicit PSDescriptorHolder(PIActionDescriptor d) : mHandle(d) {}
    ~PSDescriptorHolder();
    PSDescriptorHolder(const PSDescriptorHolder&) = delete;
    PSDescriptorHolder& operator=(const PSDescriptorHolder&) = delete;
    PIActionDescriptor get() const { return mHandle; }
    PIActionDescriptor* out() { return &mHandle; }
    PIActionDescriptor release() {
        PIActionDescriptor d = mHandle;
        mHandle = nullptr;
        return d;
    }
    bool owned = true;

private:
    PIActionDescriptor mHandle = nullptr;
};

class PSReferenceHolder {
public:
    PSReferenceHolder() = default;
    ~PSReferenceHolder();
    PSReferenceHolder(const PSReferenceHolder&) = delete;
    PSReferenceHolder& operator=(const PSReferenceHolder&) = delete;
    PIActionReference get() const { return mHandle; }
    PIActionReference* out() { return &mHandle; }
    bool owned = true;

private:
    PIActionReference mHandle = nullptr;
};

// Queries and commands (0 or a code; no routine shows a message).
VXResult PSIsTargetSmartObject(bool& flag);
VXResult PSGetHostName(std::string& name);
VXResult PSReadHostVersion();
VXResult PSMakeGalleryWrapLayer();

// Reads the host's name and version and sets the host signature.
VXResult DetectHostSignature();
// The signature of a host name: "KMF" 'KMF ', "KMFLayers" 'KMFL', ...
PICode HostSignatureForName(const std::string& name);

// The file-system path of the descriptor's 'Path' URL, and its 'Type'. False
// when there is no 'Path' or it is no usable file URL; a text longer than
// the path field is refused (never cut into another path).
bool ReadDescriptorPath(PIActionDescriptor descriptor, std::string& path, int32_t& type);

// The host kind: 1 generic, 2 "PhotoPnt", 3 an Elements host. Worked out once
// per load from the program that loaded the library.
int32_t GetHostKind();
// The decision itself, from the program's internal and product names.
int32_t HostKindForNames(const std::string& internalName, const std::string& productName);
// Fills the names from the version block of the process's program (none on
// this platform: both stay empty) and answers its product version, or 0.
uint32_t ReadHostVersionInfo(std::string* internalName, std::string* productName);
// The program path of a command line: the first word, quotes removed.
std::string ProgramPathOfCommandLine(const std::string& commandLine);

// The host's 'vers' property (major << 16 | minor), or a code.
VXResult PSHostVersionProperty(int32_t& version);

} // namespace mxps
