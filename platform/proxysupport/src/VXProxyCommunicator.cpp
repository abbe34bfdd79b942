// The catalog-application stub's side of a conduit session (the commands of
// the application's route "layers"): find or start the application, open a
// session for the configured module, hand the photos over, poll until the
// run ends, collect the written paths.
//
// The port and the launch token come from the product's user-only runtime
// file through the product registry (VXProductGetIPCPort2; the socket picks
// the token up when it connects), so a file of another user, one readable
// by others or one whose owner is gone is never used. Every wait is
// bounded and ends with a message on standard error.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"
#include "vx/proxysupport/VXProxySupport.h"

namespace {

// A poll of the run's status every quarter second costs the application
// nothing noticeable and keeps the stub's reaction quick.
constexpr int kPollMilliseconds = 250;
// A request is answered at once by the application (runs start on its next
// turn), so a link that stays silent this long is gone.
constexpr int kRequestSeconds = 30;

// Conduit status values of "check_conduit_status".
constexpr int32_t kStatusDone = 4;
constexpr int32_t kStatusCancelled = 5;

std::mutex gResourceLock;
std::map<int32_t, std::string>& resources() {
    static std::map<int32_t, std::string> table;
    return table;
}

// The stub's log is its standard error: one line per failure, with its code.
void report(const char* name, const char* what, VXResult code) {
    std::fprintf(stderr, "%s: %s (error %d)\n", name, what, int(code));
}

using Clock = std::chrono::steady_clock;

// ProcessImages answers failures as negative codes; a code that is not
// positive itself (an unusable reply) becomes 1001.
int32_t negative(VXResult err) {
    return err > 0 ? -int32_t(err) : -int32_t(kVXErrUnknown);
}

} // namespace

struct VXProxyCommunicator {
    std::string logName = "Scalora stub";
    std::string productKey;
    std::string pluginID;
    std::string hostKey;
    bool supportsBatch = false;
    bool singlePlugin = false;
    int64_t launchMs = 60 * 1000;
    int64_t runMs = 8LL * 3600 * 1000;
    uint16_t port = 0;
    bool haveResults = false;

    // One request on a connection of its own: the application closes idle
    // plain connections, and a poll every quarter second costs little.
    VXResult transact(const char* command, const std::vector<std::pair<const char*, std::string>>& params,
                      CFArrayRef paths, CFDictionaryRef* reply) const {
        if (reply) *reply = nullptr;
        VXSocketRef socket = VXSocketCreate();
        VXResult err = socket ? VXSocketSetAddressHostName(socket, "127.0.0.1", port) : kVXErrNoMemory;
        if (!err) err = VXSocketSetTimeouts(socket, kRequestSeconds, kRequestSeconds);
        if (!err) err = VXSocketOpen(socket);
        VXStreamRef stream = err ? nullptr : VXStreamCreateForSocket(socket);
        if (!err && !stream) err = kVXErrNoMemory;
        if (!err) {
            CFRef<CFStringRef> uri(VXCFStringCreateFromStd(kVXLinkRouteLayers));
            CFRef<CFStringRef> cmd(VXCFStringCreateFromStd(command));
            VXHttpMessageRef request = VXHttpMessageCreateRequest(uri.get(), cmd.get());
            VXHttpMessageRef response = VXHttpMessageCreateResponse();
            for (const auto& [key, value] : params)
                VXHttpMessageAddParamString(request, key, value.c_str());
            if (paths) VXHttpMessageAddParams(request, "path", paths);
            err = VXLinkTransact(stream, nullptr, request, response);
            if (!err) {
                const int32_t status = VXHttpMessageGetStatus(response);
                if (status == 403)
                    err = kVXErrNotAuthorized;
                else if (status != 200)
                    err = kVXLinkFailed;
            }
            if (!err) err = VXLinkReplyResult(response);
            if (!err && reply) {
                *reply = VXHttpMessageGetContent(response);
                if (*reply) CFRetain(*reply);
            }
            VXHttpMessageRelease(request);
            VXHttpMessageRelease(response);
        }
        if (stream) VXStreamRelease(stream);
        if (socket) {
            VXSocketClose(socket);
            VXSocketRelease(socket);
        }
        return err;
    }

    VXProductRef product() const {
        CFRef<CFStringRef> key(VXCFStringCreateFromStd(productKey));
        return VXProductGetProduct(key.get(), nullptr);
    }

    // The port of a running application, from its runtime file.
    VXResult findPort() {
        VXProductRef p = product();
        if (!p) return kVXErrNotFound;
        int32_t pid = 0;
        uint16_t found = 0;
        if (VXResult err = VXProductGetIPCPort2(p, kVXIPCChannelInstance, &pid, &found)) return err;
        port = found;
        return kVXNoErr;
    }

    // True once the application answers and has finished starting up.
    VXResult readyToRun(bool* ready) const {
        *ready = false;
        CFDictionaryRef reply = nullptr;
        const VXResult err = transact("check_conduit_status", {}, nullptr, &reply);
        if (reply) {
            *ready = VXLinkDictGetInt(reply, "app_ready_to_run", 0) == 1;
            CFRelease(reply);
        }
        return err;
    }

    // The application program: named after the product and installed beside
    // this program.
    std::string programPath() const {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) return std::string();
        VXProductRef p = product();
        CFStringRef name = p ? VXProductGetName(p) : nullptr;
        if (!name) return std::string();
        return (self.parent_path() / VXCFStringToStd(name)).string();
    }

    // Id of the application this communicator started (0: none).
    int32_t launchedPID = 0;

    // The started application ended before it became ready.
    bool launchedProcessEnded() {
        if (launchedPID <= 0) return false;
        int status = 0;
        const pid_t done = ::waitpid(pid_t(launchedPID), &status, WNOHANG);
        if (done == pid_t(launchedPID)) {
            launchedPID = 0;
            return true;
        }
        return false;
    }

    VXResult launch() {
        const std::string program = programPath();
        if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
            report(logName.c_str(),
                   ("the application is not running and cannot be started: " +
                    (program.empty() ? std::string("no program") : program))
                       .c_str(),
                   kVXErrConnRefused);
            return kVXErrConnRefused;
        }
        CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(program.c_str()), CFIndex(program.size()), false));
        CFRef<CFStringRef> option(VXCFStringCreateFromStd("--host=" + hostKey));
        const void* values[] = {option.get()};
        CFRef<CFArrayRef> arguments(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
        int32_t pid = 0;
        // The application outlives the stub: it gets no descriptor of ours,
        // so a caller reading the stub's output to its end is not held open.
        if (VXResult err =
                VXProcessLaunchApplication2(url.get(), arguments.get(), kVXProcessLaunchDetached, &pid)) {
            report(logName.c_str(), "the application could not be started", err);
            return err;
        }
        launchedPID = pid;
        return kVXNoErr;
    }
};

extern "C" {

int32_t VXProxyRegisterResource(int32_t resourceID, const char* data, int64_t length) {
    if (!data || length <= 0) return VX_LOG_EVENT(kVXErrBadArgument);
    std::lock_guard<std::mutex> lock(gResourceLock);
    resources()[resourceID] = std::string(data, size_t(length));
    return kVXNoErr;
}

VXProxyCommunicatorRef VXProxyCommunicatorCreateFromResource(int32_t resourceID, int32_t flags,
                                                             const char* hostKey) {
    (void)flags;
    std::string xml;
    {
        std::lock_guard<std::mutex> lock(gResourceLock);
        auto it = resources().find(resourceID);
        if (it == resources().end()) {
            VX_LOG_EVENT(kVXErrNotFound);
            return nullptr;
        }
        xml = it->second;
    }
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), CFIndex(xml.size())));
    CFRef<CFPropertyListRef> root(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    if (!root || CFGetTypeID(root.get()) != CFDictionaryGetTypeID()) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return nullptr;
    }
    CFDictionaryRef config = VXLinkDictGetDict(static_cast<CFDictionaryRef>(root.get()), "tessolConfig");
    CFDictionaryRef plugins = VXLinkDictGetDict(config, "Plugins");
    auto* c = new VXProxyCommunicator;
    const std::string name = VXLinkDictGetStdString(config, "NameForLogMessages");
    if (!name.empty()) c->logName = name;
    c->productKey = VXLinkDictGetStdString(config, "ProductKey");
    c->pluginID = VXLinkDictGetStdString(plugins, "KMFPluginID");
    c->supportsBatch = VXLinkDictGetBool(plugins, "SupportsBatch", false);
    c->singlePlugin = VXLinkDictGetBool(plugins, "LaunchLayersForSinglePlugin", false);
    c->hostKey = hostKey ? hostKey : "";
    if (c->productKey.empty() || c->pluginID.empty() || c->hostKey.empty()) {
        VX_LOG_EVENT(kVXErrBadArgument);
        delete c;
        return nullptr;
    }
    return c;
}

void VXProxyCommunicatorSetTimeouts(VXProxyCommunicatorRef c, int64_t launchMilliseconds,
                                    int64_t runMilliseconds) {
    if (!c) return;
    if (launchMilliseconds > 0) c->launchMs = launchMilliseconds;
    if (runMilliseconds > 0) c->runMs = runMilliseconds;
}

int32_t VXProxyCommunicatorConnect(VXProxyCommunicatorRef c) {
    if (!c) return VX_LOG_EVENT(kVXErrNullObject);
    if (!c->product()) {
        report(c->logName.c_str(), ("unknown product \"" + c->productKey + "\"").c_str(), kVXErrNotFound);
        return kVXErrNotFound;
    }
    bool launched = false;
    const Clock::time_point start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(c->launchMs);
    VXResult last = kVXErrConnRefused;
    for (;;) {
        const VXResult portErr = c->findPort();
        VXResult err = portErr;
        bool ready = false;
        if (!err) err = c->readyToRun(&ready);
        // A refused token is final: the program on that port is not the
        // application this user started.
        if (err == kVXErrNotAuthorized) {
            report(c->logName.c_str(), "the application refused the launch token", err);
            return err;
        }
        if (!err && ready) return kVXNoErr;
        if (err) last = err;
        // Start the application only when none runs: no runtime file (or one
        // whose owner is gone) or nothing listening on its port.
        const bool absent = portErr != kVXNoErr || err == kVXErrConnRefused;
        if (absent && !launched) {
            if (VXResult started = c->launch()) return started;
            launched = true;
        }
        if (err && c->launchedProcessEnded()) {
            report(c->logName.c_str(), "the application ended while it was starting", kVXErrConnRefused);
            return kVXErrConnRefused;
        }
        if (Clock::now() >= deadline) {
            // Still starting (or still busy): the wait ran out. Any other
            // failure of the last attempt is the answer.
            const VXResult code = !err || last == kVXErrConnRefused || portErr ? kVXErrTimedOut : last;
            report(c->logName.c_str(),
                   launched ? "the started application did not become ready in time"
                            : "the application did not become ready to run in time",
                   code);
            return code;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
}

int32_t VXProxyCommunicatorProcessImages(VXProxyCommunicatorRef c, const char* const* paths, int32_t count) {
    if (!c || !c->port) return -int32_t(kVXErrNullObject);
    c->haveResults = false;
    // Only photos that exist go over, each as an absolute path.
    CFRef<CFMutableArrayRef> photos(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (int32_t i = 0; i < count; ++i) {
        if (!paths || !paths[i] || !*paths[i]) continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(paths[i], ec);
        if (ec || !std::filesystem::is_regular_file(absolute, ec)) {
            std::fprintf(stderr, "%s: no such photo, left out: %s\n", c->logName.c_str(), paths[i]);
            continue;
        }
        CFRef<CFStringRef> text(VXCFStringCreateFromStd(absolute.lexically_normal().string()));
        CFArrayAppendValue(photos.get(), text.get());
    }
    const CFIndex photoCount = CFArrayGetCount(photos.get());
    if (photoCount == 0) {
        report(c->logName.c_str(), "none of the photos exists", kVXErrFileNotFound);
        return -int32_t(kVXErrFileNotFound);
    }

    CFDictionaryRef reply = nullptr;
    VXResult err = kVXNoErr;
    int32_t operation = 0;
    // An application busy with a command of its own (its shared progress
    // runs) says so; it is asked again until the start-up wait runs out.
    const auto busyDeadline = Clock::now() + std::chrono::milliseconds(c->launchMs);
    for (;;) {
        err = c->transact("open_layers_start", {{"host", c->hostKey}, {"kmf_plugin_ID", c->pluginID}},
                          nullptr, &reply);
        operation = reply ? VXLinkDictGetInt(reply, "layer_operation", 0) : 0;
        const bool busy = reply && VXLinkDictGetInt(reply, "app_busy", 0) == 1;
        if (reply) CFRelease(reply);
        reply = nullptr;
        if (err || !busy) break;
        if (Clock::now() >= busyDeadline) {
            report(c->logName.c_str(), "the application stayed busy", kVXErrTimedOut);
            return -int32_t(kVXErrTimedOut);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    if (err) {
        report(c->logName.c_str(), "the session could not be opened", err);
        return negative(err);
    }
    if (operation != 1) {
        report(c->logName.c_str(), "the application cannot run the module now", kVXErrNotFound);
        return -int32_t(kVXErrNotFound);
    }

    // One photo opens in the module; several run as a batch when the
    // configuration allows it (the module pauses on the first photo and its
    // settings go to the rest).
    const char* command =
        photoCount > 1 && c->supportsBatch ? "run_batch_pause_on_first_photo" : "edit_single_image";
    err = c->transact(command, {{"host", c->hostKey}, {"kmf_plugin_ID", c->pluginID}}, photos.get(), nullptr);
    if (err) {
        report(c->logName.c_str(), "the application refused the photos", err);
        return negative(err);
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(c->runMs);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
        err = c->transact("check_conduit_status", {}, nullptr, &reply);
        const int32_t status = reply ? VXLinkDictGetInt(reply, "conduit_status", 0) : 0;
        if (reply) CFRelease(reply);
        if (err) {
            report(c->logName.c_str(), "the link to the application broke during the run", err);
            return negative(err);
        }
        if (status == kStatusDone) break;
        if (status == kStatusCancelled) {
            report(c->logName.c_str(), "the run was cancelled in the application", kVXErrCancelled);
            return -int32_t(kVXErrCancelled);
        }
        if (Clock::now() >= deadline) {
            report(c->logName.c_str(), "the run did not end in time", kVXErrTimedOut);
            return -int32_t(kVXErrTimedOut);
        }
    }
    c->haveResults = true;
    return 1;
}

int32_t VXProxyCommunicatorResultImages(VXProxyCommunicatorRef c) {
    if (!c || !c->haveResults) return VX_LOG_EVENT(kVXErrNullObject);
    CFDictionaryRef reply = nullptr;
    const VXResult err = c->transact("get_result_paths", {}, nullptr, &reply);
    if (err) {
        if (reply) CFRelease(reply);
        report(c->logName.c_str(), "the results could not be collected", err);
        return err;
    }
    CFArrayRef paths = VXLinkDictGetArray(reply, "result_paths");
    for (CFIndex i = 0; paths && i < CFArrayGetCount(paths); ++i) {
        auto text = static_cast<CFStringRef>(CFArrayGetValueAtIndex(paths, i));
        if (!text || CFGetTypeID(text) != CFStringGetTypeID()) continue;
        std::printf("%s\n", VXCFStringToStd(text).c_str());
    }
    std::fflush(stdout);
    if (reply) CFRelease(reply);
    return kVXNoErr;
}

void VXProxyCommunicatorRelease(VXProxyCommunicatorRef c) {
    delete c;
}

} // extern "C"
