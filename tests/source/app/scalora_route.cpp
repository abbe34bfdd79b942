// A command-line client of the running application's test route, for
// scripts/screenshots: it sends a script file (or a ping) to the program of
// the named product, with the token the script's caller gave the program
// in SCALORA_TEST_TOKEN, and prints what the script logged.
//
//   scalora_route PRODUCT ping          exits 0 once the program answers
//   scalora_route PRODUCT run FILE.js   runs FILE.js, prints its log, exits 0
//                                       when the script set success
//
// PRODUCT is the name the program publishes its port under ("Scalora",
// "Photavia" for the suite, "HDR", ...). The route runs nothing without the
// token, so the client is of use only to a caller that started the program.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"

namespace {

struct Answer {
    int error = 0;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string value(const std::string& key) const {
        for (const auto& f : fields)
            if (f.first == key) return f.second;
        return std::string();
    }
};

Answer request(const std::string& product, const std::string& uri, const std::string& command,
               const std::vector<std::pair<std::string, std::string>>& params) {
    Answer answer;
    CFRef<CFStringRef> productName(VXCFStringCreateFromStd(product));
    CFRef<CFStringRef> u(VXCFStringCreateFromStd(uri));
    CFRef<CFStringRef> c(VXCFStringCreateFromStd(command));
    VXHttpMessageRef req = VXHttpMessageCreateRequest(u, c.get());
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    for (const auto& p : params)
        VXHttpMessageAddParamString(req, p.first.c_str(), p.second.c_str());
    uint16_t port = 0;
    int err =
        VXProductGetIPCPort2(VXProductGetProduct(productName.get(), nullptr), kVXIPCChannelInstance, &port);
    VXSocketRef socket = VXSocketCreate();
    VXStreamRef stream = VXStreamCreateForSocket(socket);
    if (!err) err = VXSocketSetAddressHostName(socket, "127.0.0.1", port);
    // A script that opens a modal dialog answers only when the dialog closes.
    if (!err) err = VXSocketSetTimeouts(socket, 600, 60);
    if (!err) err = VXSocketOpen(socket);
    if (!err) err = VXHttpMessageWrite(req, stream);
    if (!err) err = VXHttpMessageRead(resp, stream);
    if (!err) {
        CFDictionaryRef content = VXHttpMessageGetContent(resp);
        const CFIndex n = CFDictionaryGetCount(content);
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(content, keys.data(), values.data());
        for (size_t i = 0; i < static_cast<size_t>(n); ++i)
            answer.fields.emplace_back(VXCFStringToStd(static_cast<CFStringRef>(keys[i])),
                                       VXCFStringToStd(static_cast<CFStringRef>(values[i])));
    }
    VXStreamRelease(stream);
    VXSocketRelease(socket);
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    answer.error = err;
    return answer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: scalora_route PRODUCT ping | PRODUCT run FILE.js\n");
        return 2;
    }
    const std::string product = argv[1];
    const std::string verb = argv[2];
    if (verb == "ping") {
        const Answer a = request(product, "layers", "ping", {});
        return a.error == 0 && a.value("Output:") == "Pong" ? 0 : 1;
    }
    if (verb == "run" && argc == 4) {
        const char* token = std::getenv("SCALORA_TEST_TOKEN");
        if (!token || !*token) {
            std::fprintf(stderr, "scalora_route: SCALORA_TEST_TOKEN is not set\n");
            return 2;
        }
        Answer a = request(product, "test", "run", {{"file", argv[3]}, {"auth", token}});
        // Until its launch has finished the program refuses scripts in words:
        // the same script goes again.
        for (int i = 0; i < 1200 && a.error == 0 && a.value("Message") == kVXLinkTestStarting; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            a = request(product, "test", "run", {{"file", argv[3]}, {"auth", token}});
        }
        if (a.error) {
            std::fprintf(stderr, "scalora_route: the link answered %d\n", a.error);
            return 1;
        }
        std::printf("%s\n", a.value("Test Message").c_str());
        if (!a.value("Message").empty())
            std::fprintf(stderr, "scalora_route: %s\n", a.value("Message").c_str());
        return a.value("Success").empty() || a.value("Success") == "0" ? 1 : 0;
    }
    std::fprintf(stderr, "usage: scalora_route PRODUCT ping | PRODUCT run FILE.js\n");
    return 2;
}
