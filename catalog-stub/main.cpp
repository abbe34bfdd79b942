// "Scalora 2022.lrstub": started by a catalog application (or any caller)
// with the photos to edit. It hands them to the running Scalora, starting
// it when none runs, waits for the run and prints each file written on
// standard output, one per line.
//
// Exit status: 0 after a run (or when started without photos, or with one
// of the registration switches, which have nothing to register here); 1
// when connecting, the run or collecting its results failed, with the code
// on standard error.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lrstub_resources.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/proxysupport/VXProxySupport.h"

namespace {

constexpr const char* kName = "Scalora 2022.lrstub";

// The photo arguments: the command line without the program's own path.
std::vector<std::string> photoArguments() {
    std::vector<std::string> out;
    CFRef<CFArrayRef> line(VXProcessGetCmdLineCopy());
    if (!line) return out;
    for (CFIndex i = 1; i < CFArrayGetCount(line.get()); ++i) {
        auto text = static_cast<CFStringRef>(CFArrayGetValueAtIndex(line.get(), i));
        if (text && CFGetTypeID(text) == CFStringGetTypeID()) out.push_back(VXCFStringToStd(text));
    }
    return out;
}

int fail(const char* what, int code) {
    std::fprintf(stderr, "%s: %s (error %d)\n", kName, what, code);
    return 1;
}

// Owns the communicator for the length of the hand-off.
struct Communicator {
    VXProxyCommunicatorRef ref = nullptr;
    ~Communicator() {
        if (ref) VXProxyCommunicatorRelease(ref);
    }
};

int handOffToApplication(const std::vector<std::string>& photos) {
    // Nothing that exists to hand over: no application is found or started
    // for it. (The communicator reports each missing photo itself.)
    bool any = false;
    for (const std::string& p : photos) {
        std::error_code ec;
        any = any || std::filesystem::is_regular_file(p, ec);
    }
    if (!any) return fail("none of the photos exists", 2);
    const std::string config = lrStubConfigurationXML();
    if (config.empty() ||
        VXProxyRegisterResource(kLrStubConfigResourceID, config.data(), int64_t(config.size())) != 0)
        return fail("the configuration cannot be read", 1005);
    Communicator communicator;
    communicator.ref = VXProxyCommunicatorCreateFromResource(kLrStubConfigResourceID, 0, kLrStubHostKey);
    if (!communicator.ref) return fail("the configuration cannot be read", 1005);

    if (const int32_t err = VXProxyCommunicatorConnect(communicator.ref))
        return fail("could not connect to Scalora", err);
    std::vector<const char*> paths;
    for (const std::string& p : photos)
        paths.push_back(p.c_str());
    const int32_t processed =
        VXProxyCommunicatorProcessImages(communicator.ref, paths.data(), int32_t(paths.size()));
    if (processed < 0) return fail("the photos were not processed", -processed);
    if (processed > 0)
        if (const int32_t err = VXProxyCommunicatorResultImages(communicator.ref))
            return fail("the results could not be collected", err);
    return 0;
}

} // namespace

int main() {
    VXProcessInit();
    const std::vector<std::string> photos = photoArguments();
    // Nothing to hand over: no connection.
    if (photos.empty()) return 0;
    // The registration switches of the Windows program: nothing registers
    // on this platform, and a switch never starts a hand-off.
    for (const std::string& argument : photos)
        if (lrStubIsRegistrationSwitch(argument)) return 0;
    return handOffToApplication(photos);
}
