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
