// The filter plug-in's proxy road, timed: the real plug-in in the test host
// plays "Do It" on an RGB document while the application's local server and
// proxy manager run in this process (offscreen, temporary HOME). Printed per
// depth: Do It to "run_plugin" (document built, application found and
// ready), Do It to the module switch (the whole document read over the
// link), the read's MB/s, Done to the end of the run (the engine replay of
// the returned settings inside the host) and its share of the whole run.
//
//   psproxybench [--width W] [--height H] [--scale S]   (default 6000 4000 1.25)

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "PSTestHost.h"
#include "SXProxyMgr.h"
#include "SXProxyRunState.h"
#include "sxplugin.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXQtServer.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/moduleframework/KMFPreset.h"

using namespace pshost;
using Clock = std::chrono::steady_clock;

namespace {

std::atomic<int64_t> gRunPluginAt{0};

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

QByteArray settings(int32_t w, int32_t h, double scale) {
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    auto put = [&](const char* key, double v) {
        CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberDoubleType, &v));
        CFDictionarySetValue(d, k, n);
    };
    put("WidthPref", w * scale);
    put("HeightPref", h * scale);
    put("ResolutionPref", 300);
    put("WidthMagPref", scale);
    put("HeightMagPref", scale);
    put("WidthUnscaledPref", w);
    put("HeightUnscaledPref", h);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, d));
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), int(CFDataGetLength(xml)));
}

void pumpUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    int32_t width = 6000, height = 4000;
    double scale = 1.25;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--scale")) scale = std::atof(argv[i + 1]);
    }
    QTemporaryDir home;
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(v, home.path().toUtf8() + "/" + v);
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    VXQtServer* server = VXQtServer::sharedInstance();
    if (server->initialize(kVXProductGrowix) || server->startListening()) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }
    QObject::connect(
        server, &VXQtServer::serverRequest, qApp,
        [](VXQtServerMsg m) {
            if (VXCFStringToStd(VXHttpMessageGetUri(m.request())) != "plugin_proxy") return;
            if (VXCFStringToStd(VXHttpMessageGetParamCmd(m.request())) == "run_plugin")
                gRunPluginAt = nowNs();
            SXProxyMgr::instance()->handleServerRequest(m);
        },
        Qt::BlockingQueuedConnection);

    std::atomic<int64_t> switchedAt{0};
    VXDocRef appDoc = nullptr;
    SXProxyHost h;
    h.finishedLaunching = [] { return true; };
    h.minimisedToStayOpen = [] { return false; };
    h.hasOpenDocuments = [] { return false; };
    h.quit = [] {};
    h.openDocument = [&](VXDocRef doc) {
        VXDocRelease(appDoc);
        appDoc = VXDocRetain(doc);
        return VXResult(0);
    };
    h.targetDocument = [&] { return appDoc; };
    h.switchToPlugin = [&](SXPluginSwitchInfo&) {
        switchedAt = nowNs();
        return true;
    };
    h.endEditSession = [](int mode) { SXProxyMgr::instance()->finishSession(mode); };
    h.askSave = [](const QString&, const QString&, const QString&) { return true; };
    h.showError = [](const QString&, const QString& text, const QString&) {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
    };
    h.useModalProgress = [] { return false; };
    h.startWithLastUsedSettings = [] { return false; };
    SXProxyMgr::instance()->setHost(h);

    PSTestHost host;
    if (!host.load(PSTestHost::DefaultLibraryPath())) {
        std::fprintf(stderr, "no plug-in library\n");
        return 1;
    }
    std::printf("%d x %d RGB, scale %.2f, application running in this process\n", width, height, scale);
    std::printf(
        "| depth | Do It -> run_plugin | Do It -> module switch | read MB/s | Done -> end | replay share | "
        "host document after |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (int32_t depth : {8, 16}) {
        host.doc = MakeDocument(Mode::RGB, depth, width, height, 3);
        switchedAt = 0;
        gRunPluginAt = 0;
        std::atomic<bool> done{false};
        std::atomic<PIErr32> result{0};
        const int64_t start = nowNs();
        std::thread t([&] {
            result = host.playAutomation(16004, nullptr, kPIDialogDisplay);
            done = true;
        });
        pumpUntil([&] { return switchedAt.load() != 0 || done.load(); });
        const int64_t switched = switchedAt.load();
        const int64_t doneAt = nowNs();
        {
            SXProxyRunState state;
            KMFPreset* preset = new KMFPreset(settings(width, height, scale));
            state.storeSessionSettings(preset);
            preset->Release();
            state.finishProxySession(nullptr, 2);
        }
        pumpUntil([&] { return done.load(); });
        t.join();
        const int64_t end = nowNs();
        const double bytes = double(width) * height * 4 * (depth / 8);
        const double toReady = (gRunPluginAt.load() - start) / 1e9;
        const double toSwitch = (switched - start) / 1e9;
        const double replay = (end - doneAt) / 1e9;
        std::printf("| %d | %.2f s | %.2f s | %.0f | %.2f s | %.0f %% | %d x %d |%s\n", depth, toReady,
                    toSwitch, bytes / 1e6 / (toSwitch - toReady), replay,
                    100.0 * replay / ((end - start) / 1e9), host.doc.width, host.doc.height,
                    result.load() ? " (run failed)" : "");
        VXDocRelease(appDoc);
        appDoc = nullptr;
    }
    host.sendAutomation(16004, "SP Access", "Unload");
    server->shutdown();
    return 0;
}
