// The catalog stub's communicator against a stand-in application: a local
// server of this process published in the product's runtime file, which
// answers the conduit commands as each case needs. Configuration that cannot
// be read, the bounded waits for a start-up and for a run, a refused token,
// and a whole session with only the existing photos handed over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "vx/core/VXProduct.h"
#include "scratch_folder.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXLocalServer.h"
#include "vx/proxysupport/VXProxySupport.h"

namespace {

constexpr int32_t kResource = 102;

std::string config(const std::string& productKey) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\">\r\n<dict>\r\n"
           "<key>tessolConfig</key><dict>"
           "<key>NameForLogMessages</key><string>Test Stub</string>"
           "<key>Plugins</key><dict><key>LaunchLayersForSinglePlugin</key><true/>"
           "<key>SupportsBatch</key><true/>"
           "<key>KMFPluginID</key><string>com.tessolsoftware.kmf.growixplugin</string></dict>" +
           (productKey.empty() ? std::string() : "<key>ProductKey</key><string>" + productKey + "</string>") +
           "</dict>\r\n</dict>\r\n</plist>\r\n";
}

void registerConfig(const std::string& xml) {
    ASSERT_EQ(0, VXProxyRegisterResource(kResource, xml.data(), int64_t(xml.size())));
}

// The application's side: the status it reports, what it was handed.
class Application : public VXLocalServer::Handler {
public:
    int32_t ready = 1;
    int32_t status = 4; // what check_conduit_status says once a run was asked for
    std::mutex lock;
    std::vector<std::string> commands;
    std::vector<std::string> paths;
    bool ran = false;

    void handleRequest(VXServerConnectionRef, VXHttpMessageRef request, VXHttpMessageRef response) override {
        const std::string cmd = VXCFStringToStd(VXHttpMessageGetParamCmd(request));
        std::lock_guard<std::mutex> guard(lock);
        commands.push_back(cmd);
        CFRef<CFMutableDictionaryRef> reply(VXLinkDictCreate());
        if (cmd == "check_conduit_status") {
            VXLinkDictSetInt(reply.get(), "app_ready_to_run", ready);
            VXLinkDictSetInt(reply.get(), "conduit_status", ran ? status : 0);
        } else if (cmd == "open_layers_start") {
            VXLinkDictSetInt(reply.get(), "layer_operation", 1);
        } else if (cmd == "edit_single_image" || cmd == "run_batch_pause_on_first_photo") {
            ran = true;
            CFRef<CFArrayRef> list(VXHttpMessageGetParamAsArrayCopy(request, "path"));
            for (CFIndex i = 0; list && i < CFArrayGetCount(list.get()); ++i)
                paths.push_back(
                    VXCFStringToStd(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list.get(), i))));
        } else if (cmd == "get_result_paths") {
            CFRef<CFMutableArrayRef> out(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
            for (const std::string& p : paths) {
                CFRef<CFStringRef> s(VXCFStringCreateFromStd(p + ".out"));
                CFArrayAppendValue(out.get(), s.get());
            }
            VXLinkDictSetValue(reply.get(), "result_paths", out.get());
        }
        VXHttpMessageSetContent(response, reply.get());
    }
};

class Communicator : public ::testing::Test {
protected:
    void SetUp() override {
        product = VXProductGetProduct(kVXProductGrowix, nullptr);
        ASSERT_NE(nullptr, product);
        token = VXProductGenerateIPCToken();
    }
    void TearDown() override {
        if (ref) VXProxyCommunicatorRelease(ref);
        server.Stop();
        VXProductUnpublishIPCPorts(product);
    }
    // The stand-in application listens and is published with `published`
    // (its own token unless another is given).
    void startApplication(const std::string& published = std::string()) {
        ASSERT_EQ(0, server.Start(token, &app));
        ASSERT_EQ(0, VXProductPublishIPCPort(product, kVXIPCChannelInstance, server.Port(),
                                             published.empty() ? token : published));
    }
    VXProxyCommunicatorRef make() {
        registerConfig(config("Scalora"));
        ref = VXProxyCommunicatorCreateFromResource(kResource, 0, "lightroom");
        return ref;
    }

    VXProductRef product = nullptr;
    std::string token;
    Application app;
    VXLocalServer server;
    VXProxyCommunicatorRef ref = nullptr;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST_F(Communicator, AConfigurationThatCannotBeReadMakesNone) {
    EXPECT_EQ(nullptr, VXProxyCommunicatorCreateFromResource(4711, 0, "lightroom")); // never registered
    registerConfig("<plist><dict><key>tessolConfig</key>");
    EXPECT_EQ(nullptr, VXProxyCommunicatorCreateFromResource(kResource, 0, "lightroom"));
    registerConfig(config(""));
    EXPECT_EQ(nullptr, VXProxyCommunicatorCreateFromResource(kResource, 0, "lightroom"));
    registerConfig(config("Scalora"));
    EXPECT_EQ(nullptr, VXProxyCommunicatorCreateFromResource(kResource, 0, nullptr));
    EXPECT_NE(0, VXProxyRegisterResource(kResource, nullptr, 0));
}

TEST_F(Communicator, WaitsForAStartingApplicationOnlySoLong) {
    app.ready = 0; // starting up, and never done
    startApplication();
    ASSERT_NE(nullptr, make());
    VXProxyCommunicatorSetTimeouts(ref, 1200, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(10060, VXProxyCommunicatorConnect(ref));
    EXPECT_LT(secondsSince(start), 10.0);
    // Once it is ready, the same communicator connects.
    app.ready = 1;
    EXPECT_EQ(0, VXProxyCommunicatorConnect(ref));
}

TEST_F(Communicator, ARefusedTokenIsFinal) {
    startApplication(std::string(32, 'a'));
    ASSERT_NE(nullptr, make());
    EXPECT_EQ(10013, VXProxyCommunicatorConnect(ref));
    EXPECT_TRUE(app.commands.empty()); // refused before any command was seen
}

TEST_F(Communicator, HandsOverTheExistingPhotosAndWaitsForTheRunOnlySoLong) {
    const std::string scratch = scalora_test::scratchFolder("vxcommunicator");
    ASSERT_FALSE(scratch.empty());
    const char* folder = scratch.c_str();
    const std::string photo = std::string(folder) + "/a.jpg";
    std::ofstream(photo) << "x";
    ASSERT_EQ(0, chdir(folder));
    startApplication();
    ASSERT_NE(nullptr, make());
    // Nothing is handed over before a connection.
    const char* missing[] = {"gone.jpg"};
    EXPECT_LT(VXProxyCommunicatorProcessImages(ref, missing, 1), 0);
    ASSERT_EQ(0, VXProxyCommunicatorConnect(ref));
    EXPECT_EQ(-2, VXProxyCommunicatorProcessImages(ref, missing, 1)); // none exists
    EXPECT_TRUE(app.paths.empty());

    // A run that never ends: the wait is bounded.
    app.status = 3;
    VXProxyCommunicatorSetTimeouts(ref, 0, 800);
    const char* one[] = {"a.jpg"};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-10060, VXProxyCommunicatorProcessImages(ref, one, 1));
    EXPECT_LT(secondsSince(start), 10.0);

    // A run that ends: only the existing photo goes, made absolute; the
    // results can be collected.
    {
        std::lock_guard<std::mutex> guard(app.lock);
        app.paths.clear();
        app.commands.clear();
        app.ran = false;
        app.status = 4;
    }
    const char* photos[] = {"a.jpg", "gone.jpg", ""};
    EXPECT_EQ(1, VXProxyCommunicatorProcessImages(ref, photos, 3));
    ASSERT_EQ(1u, app.paths.size());
    EXPECT_EQ(photo, app.paths[0]);
    EXPECT_EQ("open_layers_start", app.commands.front());
    EXPECT_EQ("edit_single_image", app.commands[1]);
    EXPECT_EQ(0, VXProxyCommunicatorResultImages(ref));
    EXPECT_EQ("get_result_paths", app.commands.back());
    std::remove(photo.c_str());
    rmdir(folder);
}
