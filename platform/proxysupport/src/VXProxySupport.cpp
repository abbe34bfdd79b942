/*
 * Hands message box and about box prompts to one process-wide sink and returns its answer, or 0
 * while no sink is set. Both kinds pass through one helper that logs before it calls the sink. An
 * about prompt is first built up on a controller, which can be shown repeatedly until it is
 * released.
 */
#include "vx/proxysupport/VXProxySupport.h"

#include <string>

#include "vx/core/VXLog.h"

namespace {

VXProxyPromptSink gSink = nullptr;
void* gSinkContext = nullptr;

int32_t present(const VXProxyPrompt& prompt) {
    // Logged first, so a headless run keeps what the user would have seen.
    if (prompt.kind == kVXProxyPromptAbout)
        VXLogWithParams(kVXLogInfo, "Proxy", 0, "About: %s %s", prompt.text, prompt.version);
    else
        VXLogWithParams(kVXLogInfo, "Proxy", 0, "Message box \"%s\": %s", prompt.title, prompt.text);
    return gSink ? gSink(prompt, gSinkContext) : 0;
}

} // namespace

struct VXProxyAboutCtrlr {
    std::string description;
    std::string version;
    void* parent = nullptr;
};

extern "C" {

// Returns the old sink but not its context, so a caller that restores it later must have kept that
// context itself.
VXProxyPromptSink VXProxySetPromptSink(VXProxyPromptSink sink, void* context) {
    VXProxyPromptSink old = gSink;
    gSink = sink;
    gSinkContext = context;
    return old;
}

int32_t VXUtilsMessageBoxOK(const char* title, const char* text) {
    // Null strings become empty ones, since the %s formatting needs real strings.
    VXProxyPrompt prompt{kVXProxyPromptMessage, title ? title : "", text ? text : "", "", nullptr};
    return present(prompt);
}

VXProxyAboutCtrlrRef VXProxyAboutCtrlrCreate(const char* description) {
    auto* controller = new (std::nothrow) VXProxyAboutCtrlr;
    if (controller && description) controller->description = description;
    return controller;
}

void VXProxyAboutCtrlrSetVersionString(VXProxyAboutCtrlrRef controller, const char* version) {
    if (controller && version) controller->version = version;
}

void VXProxyAboutCtrlrSetParent(VXProxyAboutCtrlrRef controller, void* window) {
    if (controller) controller->parent = window;
}

int32_t VXProxyAboutCtrlrDoAbout(VXProxyAboutCtrlrRef controller) {
    if (!controller) return VX_LOG_EVENT(kVXErrNullObject);
    // The prompt borrows the controller's string buffers, so a sink that keeps the text beyond the
    // call must copy it.
    VXProxyPrompt prompt{kVXProxyPromptAbout, "", controller->description.c_str(),
                         controller->version.c_str(), controller->parent};
    return present(prompt);
}

void VXProxyAboutCtrlrRelease(VXProxyAboutCtrlrRef controller) {
    delete controller;
}

} // extern "C"
