// The real plug-in through the test host against the real application,
// headless: the plug-in finds no application, launches the build's program
// with its three arguments as a tracked child, connects once the port is
// published, and hands the document over; Done in the resize module
// (through the test route) ends the run, and the plug-in resizes the host
// document with the settings it got back. A second run finds the
// application running and launches nothing.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "PSTestHost.h"
#include "apphost.h"
#include "vx/core/VXProduct.h"
#include "vx/proxysupport/VXProxyWait.h"

namespace {

using apptest::ask;

using namespace pshost;

constexpr int32_t kAutomation = 16004;

bool waitFor(const QString& expression, const QString& expected, int timeoutMs = 60000) {
    return apptest::waitFor(expression, expected, timeoutMs);
}

int32_t applicationPID() {
    int32_t pid = 0;
    uint16_t port = 0;
    VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelPlugin, &pid, &port);
    return pid;
}

// Ends an application the plug-in launched when a test stops half-way, so
// no program outlives the test.
struct EndLaunched {
    ~EndLaunched() {
        if (const int32_t pid = applicationPID(); pid > 0 && pid != getpid()) kill(pid, SIGTERM);
    }
};

struct HostRun {
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<PIErr32> result{0};
    std::shared_ptr<Descriptor> recorded;
    void start(PSTestHost& host) {
        thread = std::thread([this, &host] {
            result = host.playAutomation(kAutomation, nullptr, kPIDialogDisplay, &recorded);
            done = true;
        });
    }
    bool wait(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < timeoutMs)
            QThread::msleep(50);
        if (done) thread.join();
        return done;
    }
    ~HostRun() {
        if (thread.joinable()) thread.join();
    }
};

} // namespace

TEST(ProxyRealApplication, LaunchConnectDoneAndReplayThenASecondRunWithoutALaunch) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SCALORA_HEADLESS", "1", 1);
    setenv("SCALORA_TEST_TOKEN", AppHost::testToken().toUtf8().constData(), 1);
    setenv("SCALORA_PRODUCT_PROGRAM", AppHost::executable().toUtf8().constData(), 1);
    ASSERT_EQ(applicationPID(), 0) << "no application may run before the test";
    EndLaunched guard;

    PSTestHost host;
    ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
    host.doc = MakeDocument(Mode::RGB, 16, 64, 48, 11);
    for (int i = 0; i < 2; ++i) {
        AlphaChannel a;
        a.name = "Alpha " + std::to_string(i + 1);
        a.plane = MakePlane(host.doc, 20 + uint32_t(i));
        host.doc.alphas.push_back(std::move(a));
    }
    {
        HostRun run;
        run.start(host);
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        const int32_t launched = applicationPID();
        EXPECT_GT(launched, 0);
        EXPECT_EQ("64x48", ask("GXPlugin.outputSize()"));
        EXPECT_EQ("0", ask("GXPlugin.setOutputWidthPercent(50)"));
        ask("GXPlugin.OnApply()");
        ASSERT_TRUE(run.wait(60000)) << AppHost::logText().toStdString();
        EXPECT_EQ(run.result.load(), 0) << AppHost::logText().toStdString();
        EXPECT_EQ(host.doc.width, 32);
        EXPECT_EQ(host.doc.height, 24);
        EXPECT_EQ(host.doc.alphas.size(), 2u);
        ASSERT_TRUE(run.recorded);
        EXPECT_NE(run.recorded->find(PIFourCC("PrSt")), nullptr);
    }
    // The application stays up: the next run connects to it.
    const int32_t running = applicationPID();
    if (running > 0) {
        host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 12);
        HostRun run;
        run.start(host);
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        EXPECT_EQ(applicationPID(), running);
        EXPECT_EQ("0", ask("GXPlugin.setOutputWidthPercent(50)"));
        ask("GXPlugin.OnApply()");
        ASSERT_TRUE(run.wait(60000)) << AppHost::logText().toStdString();
        EXPECT_EQ(run.result.load(), 0);
        EXPECT_EQ(host.doc.width, 20);
        AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    }
    host.sendAutomation(kAutomation, kPICallerAccess, kPISelectorUnload);
    QElapsedTimer t;
    t.start();
    while (applicationPID() != 0 && t.elapsed() < 30000)
        QThread::msleep(100);
    unsetenv("SCALORA_PRODUCT_PROGRAM");
}

namespace {

std::atomic<VXProxyWaitCtrlrRef> gWait{nullptr};
void observe(VXProxyWaitCtrlrRef c, VXProxyWaitEvent event, int32_t, const char*, void*) {
    if (event == kVXProxyWaitBegin) gWait = c;
    if (event == kVXProxyWaitEnd) gWait = nullptr;
}

} // namespace

// A cancel in the wait ends the application only because this run launched
// it (and still tracks it); the run ends with -128 and the host document
// stays as it was.
TEST(ProxyRealApplication, ACancelEndsTheApplicationThisRunLaunched) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SCALORA_HEADLESS", "1", 1);
    setenv("SCALORA_TEST_TOKEN", AppHost::testToken().toUtf8().constData(), 1);
    setenv("SCALORA_PRODUCT_PROGRAM", AppHost::executable().toUtf8().constData(), 1);
    ASSERT_EQ(applicationPID(), 0) << "no application may run before the test";
    EndLaunched guard;
    VXProxySetWaitObserver(observe, nullptr);
    PSTestHost host;
    ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 13);
    HostRun run;
    run.start(host);
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    const int32_t launched = applicationPID();
    ASSERT_GT(launched, 0);
    ASSERT_NE(gWait.load(), nullptr);
    VXProxyWaitCtrlrCancel(gWait.load());
    ASSERT_TRUE(run.wait(30000));
    EXPECT_EQ(run.result.load(), -128);
    EXPECT_EQ(host.doc.width, 40);
    QElapsedTimer t;
    t.start();
    while (applicationPID() != 0 && t.elapsed() < 20000)
        QThread::msleep(100);
    EXPECT_EQ(applicationPID(), 0) << "the launched application should have ended";
    VXProxySetWaitObserver(nullptr, nullptr);
    host.sendAutomation(kAutomation, kPICallerAccess, kPISelectorUnload);
    unsetenv("SCALORA_PRODUCT_PROGRAM");
}
