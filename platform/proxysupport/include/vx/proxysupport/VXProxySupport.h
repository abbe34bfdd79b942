#pragma once
// Message boxes and the about box of the filter plug-in and the catalog stub.
// On this platform nothing is drawn: each prompt is written to the log and
// handed to the prompt sink, which a test or an embedding program installs
// to see and answer it. Without a sink a prompt answers "OK" after logging.
// Texts are UTF-8. Main thread only (the host's thread), like the callers.

#include <cstdint>

#if defined(VX_PROXYSUPPORT_BUILD)
#define VX_PROXYSUPPORT_API __attribute__((visibility("default")))
#else
#define VX_PROXYSUPPORT_API
#endif

enum VXProxyPromptKind : int32_t {
    kVXProxyPromptMessage = 1, // a modal message box with an OK button
    kVXProxyPromptAbout = 2,   // the about box
};

struct VXProxyPrompt {
    VXProxyPromptKind kind;
    const char* title;   // message boxes: the title; about: empty
    const char* text;    // message text, or the about box's description
    const char* version; // about: the version string; messages: empty
    void* parent;        // the window the host named as parent (may be null)
};

// Answers a prompt; the result is what the box returns (0 for OK).
using VXProxyPromptSink = int32_t (*)(const VXProxyPrompt& prompt, void* context);

extern "C" {

// Installs the sink (null removes it); returns the one it replaces.
VX_PROXYSUPPORT_API VXProxyPromptSink VXProxySetPromptSink(VXProxyPromptSink sink, void* context);

// A message box with an OK button.
VX_PROXYSUPPORT_API int32_t VXUtilsMessageBoxOK(const char* title, const char* text);

struct VXProxyAboutCtrlr;
using VXProxyAboutCtrlrRef = VXProxyAboutCtrlr*;

VX_PROXYSUPPORT_API VXProxyAboutCtrlrRef VXProxyAboutCtrlrCreate(const char* description);
VX_PROXYSUPPORT_API void VXProxyAboutCtrlrSetVersionString(VXProxyAboutCtrlrRef controller,
                                                           const char* version);
VX_PROXYSUPPORT_API void VXProxyAboutCtrlrSetParent(VXProxyAboutCtrlrRef controller, void* window);
// Shows the box; returns when it is closed.
VX_PROXYSUPPORT_API int32_t VXProxyAboutCtrlrDoAbout(VXProxyAboutCtrlrRef controller);
VX_PROXYSUPPORT_API void VXProxyAboutCtrlrRelease(VXProxyAboutCtrlrRef controller);

} // extern "C"

// ---- The communicator of the catalog-application stub ---------------------
// Hands photos to the running application over the local link and collects
// what it wrote. One communicator runs one session on the caller's thread;
// every call blocks until its work is done or its bounded wait ends.
//
// Configuration: an XML property list whose root holds "tessolConfig" with
// "NameForLogMessages", "ProductKey" (the product whose application is
// looked for) and "Plugins" ("KMFPluginID", "SupportsBatch",
// "LaunchLayersForSinglePlugin"). A program registers its configuration
// resources once (VXProxyRegisterResource) and creates communicators from
// them by id.
//
// Results: 0 success; otherwise a result code of the link or the session
// (10061 nothing answers and the application cannot be started, 10013 the
// application refused the launch token, 10060 a bounded wait ran out, 1007
// the run was cancelled in the application, 1005 a configuration that
// cannot be read, 2 none of the photos exists). Each failure is written to
// standard error once, with its code, where it is detected.

struct VXProxyCommunicator;
using VXProxyCommunicatorRef = VXProxyCommunicator*;

extern "C" {

// Keeps a copy of a configuration resource under its id (replacing one of
// the same id). 0, or 1005 for empty data.
VX_PROXYSUPPORT_API int32_t VXProxyRegisterResource(int32_t resourceID, const char* data, int64_t length);

// A communicator from the registered resource `resourceID` for the host
// program named by `hostKey` ("lightroom"); `flags` is reserved (0). Null
// when the resource is not registered or cannot be read (logged).
VX_PROXYSUPPORT_API VXProxyCommunicatorRef VXProxyCommunicatorCreateFromResource(int32_t resourceID,
                                                                                 int32_t flags,
                                                                                 const char* hostKey);

// Bounded waits, in milliseconds: for a started application to publish its
// port and say it is ready to run (default 60 s), and for a run to end
// (default 8 hours: the user works in the module meanwhile). Values of 0 or
// less keep the current one.
VX_PROXYSUPPORT_API void VXProxyCommunicatorSetTimeouts(VXProxyCommunicatorRef communicator,
                                                        int64_t launchMilliseconds, int64_t runMilliseconds);

// Finds the running application through its user-only runtime file (port
// and launch token); when none answers, starts it ("--host=<host key>")
// and waits until it is ready to run. 0 or the failure.
VX_PROXYSUPPORT_API int32_t VXProxyCommunicatorConnect(VXProxyCommunicatorRef communicator);

// Runs one session over `count` photo paths (UTF-8; relative paths are
// taken from the current folder): opens the session for the configured
// module, hands the photos over in one run command and waits for the run
// to end. Paths that do not exist are reported on standard error and left
// out. Answers 1 when the run finished and results can be collected, or a
// negative value: minus the failure code.
VX_PROXYSUPPORT_API int32_t VXProxyCommunicatorProcessImages(VXProxyCommunicatorRef communicator,
                                                             const char* const* paths, int32_t count);

// Collects the run's results and prints each written path on standard
// output, one per line, in the order of the photos handed over. 0 or the
// failure.
VX_PROXYSUPPORT_API int32_t VXProxyCommunicatorResultImages(VXProxyCommunicatorRef communicator);

VX_PROXYSUPPORT_API void VXProxyCommunicatorRelease(VXProxyCommunicatorRef communicator);

} // extern "C"
