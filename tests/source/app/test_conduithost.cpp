// The window's conduit adapter: the conduit manager's answer to
// "app_ready_to_run" is the window's own launch state, and the manager
// falls back to its defaults when the window goes.
#include <gtest/gtest.h>

#include <QApplication>

#include "sxapplication.h"
#include "sxconduithost.h"
#include "sxconduitmgr.h"
#include "sxhostconfig.h"
#include "sxmainwindow.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"

namespace {

// The manager's own answer about the launch, through a catalog that is
// there and ready.
class ReadyCatalog : public SXConduitCatalog {
public:
    bool available() const override { return true; }
    bool isReady() const override { return true; }
};

int32_t readyToRun() {
    VXHttpMessageRef request = VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("check_conduit_status"));
    VXHttpMessageRef response = VXHttpMessageCreateResponse();
    EXPECT_EQ(SXConduitMgr::instance()->handleRequest(request, response), 0);
    CFDictionaryRef reply = VXHttpMessageGetContent(response);
    const int32_t ready = reply ? VXLinkDictGetInt(reply, "app_ready_to_run", -1) : -1;
    VXHttpMessageRelease(request);
    VXHttpMessageRelease(response);
    return ready;
}

} // namespace

TEST(SXMainWindowConduitHost, AnswersFromTheWindowUntilItGoes) {
    static int argc = 1;
    static char name[] = "sx_conduithost_tests";
    static char* argv[] = {name, nullptr};
    SXHostConfig::sharedInstance()->load();
    new SXApplication(argc, argv);
    qputenv("SCALORA_HEADLESS", "1");
    ReadyCatalog catalog;
    SXConduitMgr::instance()->setCatalog(&catalog);

    auto* window = new SXMainWindow(nullptr);
    auto* host = new SXMainWindowConduitHost(window);
    EXPECT_FALSE(window->hasFinishedLaunching());
    EXPECT_EQ(readyToRun(), 0); // the default host would say 1
    EXPECT_EQ(host->launchHostKind(), SXApplication::launchHost());
    EXPECT_EQ(host->openDocumentCount(), 0);
    EXPECT_FALSE(host->isModalWindowOpen());
    delete window; // takes the adapter along, which leaves the manager
    EXPECT_EQ(readyToRun(), 1);
    SXConduitMgr::instance()->setCatalog(nullptr);
}
