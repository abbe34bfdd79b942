// The filter plug-in's link: tile transfer of a 6000 x 4000 RGBA document at
// 8 and 16 bits (read into the application and written back), the
// "server_info" round trip through the application's local server and GUI
// thread, and the time from "run_plugin" to the module switch.
//
//   proxybench [--width W] [--height H] [--tile T] [--repeat N]

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "CProxyPluginAPI.h"
#include "ProxyProtocol.h"
#include "ProxyTestClient.h"
#include "SXProxyMgr.h"
#include "sxplugin.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXQtServer.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXLocalServer.h"
#include "benchstats.h"

namespace {

using benchstats::Clock;
using benchstats::seconds;
using namespace ProxyProtocol;

// Minimal server side for the transfer test: it answers the ready query and keeps the first
// connection that can carry calls back to the client. Requests arrive while tileTransfer waits, so
// conn is guarded by lock and announced through cond.
class Handler : public VXLocalServer::Handler {
public:
    void handleRequest(VXServerConnectionRef connection, VXHttpMessageRef request,
                       VXHttpMessageRef response) override {
        if (VXCFStringToStd(VXHttpMessageGetParamCmd(request)) == kServerInfo) {
            CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
            VXLinkDictSetInt(d, kReadyToRun, 1);
            VXHttpMessageSetContent(response, d);
        }
        std::lock_guard<std::mutex> guard(lock);
        // Testing and storing under one lock means a single connection is retained; later ones
        // find conn set and are left alone.
        if (!conn && VXServerConnectionGetListeningStream(connection)) {
            // Keeps the connection alive after this request ends. tileTransfer gives the reference
            // back at its end.
            VXServerConnectionRetain(connection);
            conn = connection;
            cond.notify_all();
        }
    }
    std::mutex lock;
    std::condition_variable cond;
    VXServerConnectionRef conn = nullptr;
};

// Tile transfer over the link alone (no GUI thread in between).
void tileTransfer(int32_t width, int32_t height, int32_t depth, int32_t tile, int repeat) {
    // Declared before the server, so the handler outlives it on every way out of the function.
    Handler handler;
    VXLocalServer server;
    const std::string token = VXProductGenerateIPCToken();
    server.Start(token, &handler);
    ProxyTestClient::Options o;
    o.width = width;
    o.height = height;
    o.depth = depth;
    o.inTile = o.outTile = tile;
    o.withProfile = false;
    ProxyTestClient client(o);
    // The client's sockets find the token of the port in the runtime files:
    // publish this bare server under another product than the application's.
    VXProductRef other = VXProductGetProduct(kVXProductCapture, nullptr);
    // Must come before connect, since the client looks up the token by port.
    VXProductPublishIPCPort(other, kVXIPCChannelPlugin, server.Port(), token);
    if (VXResult err = client.connect(server.Port())) {
        std::fprintf(stderr, "connect failed: %d\n", err);
        return;
    }
    CRunInfo* run = new CRunInfo;
    client.runPlugin(run);
    run->Release();
    {
        std::unique_lock<std::mutex> guard(handler.lock);
        // The predicate covers a connection that arrived before the wait began, when the
        // notification would otherwise be missed.
        handler.cond.wait_for(guard, std::chrono::seconds(10), [&] { return handler.conn != nullptr; });
    }
    CProxyPluginAPI* api = new CProxyPluginAPI;
    // From here the bench plays the application and calls the client back over the connection the
    // handler caught.
    api->setConnection(handler.conn);
    // Four channels in decimal megabytes: 6000 x 4000 is 96 MB at 8 bits and 192 MB at 16.
    const double mb = double(width) * height * 4 * (depth / 8) / 1e6;
    // The fastest repeat is reported, which filters out interruptions by other work. The huge
    // start values are replaced by the first measurement. With 96 MB, repeats of 0.5 s and 0.4 s
    // print 240 MB/s.
    double bestRead = 1e30, bestWrite = 1e30;
    for (int i = 0; i < repeat; ++i) {
        VXDocRef hostDoc = nullptr, doc = nullptr;
        api->getImageInfo(&hostDoc);
        VXDocSetOptions(hostDoc, depth == 16 ? 1 : 2);
        // An 8-bit host is read into 16-bit working images, as the application does.
        CProxyPluginAPI::createWorkingDoc(hostDoc, &doc);
        // The host document is needed just to shape the working one and is released before the
        // clock starts.
        VXDocRelease(hostDoc);
        auto t0 = Clock::now();
        VXResult err = api->readDocument(doc, nullptr, true, nullptr);
        auto t1 = Clock::now();
        VXLayerRef layer = VXDocGetTargetLayer(doc);
        // No edit takes place here, so the layer is marked as changed by hand before it is written
        // back.
        VXLayerSetDirty(layer, true);
        VXResult werr = api->writeBack(doc, o.layerID, VXLayerGetID(layer), -1, false);
        auto t2 = Clock::now();
        if (err || werr) std::fprintf(stderr, "transfer failed: %d %d\n", err, werr);
        bestRead = std::min(bestRead, seconds(t0, t1));
        bestWrite = std::min(bestWrite, seconds(t1, t2));
        VXDocRelease(doc);
    }
    std::printf("tiles %dx%d RGBA %2d-bit, tile %4d: %7.1f MB  read %6.1f MB/s (%.2f s)  write back %6.1f "
                "MB/s (%.2f s)\n",
                width, height, depth, tile, mb, mb / bestRead, bestRead, mb / bestWrite, bestWrite);
    api->Release();
    client.disconnect();
    server.Stop();
    // Balances the retain in handleRequest, after the server has been stopped.
    VXServerConnectionRelease(handler.conn);
    VXProductUnpublishIPCPorts(other);
}

// Runs the calling thread's events until done holds, and returns false after timeoutMs. Called on
// the GUI thread, it is what lets requests queued by the server thread be answered.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Through the application's server and GUI thread, as the plug-in meets it.
void applicationRoad(int32_t width, int32_t height, int32_t depth) {
    // Atomic because the client thread and the GUI thread both run while the bench waits for it.
    std::atomic<bool> switched{false};
    SXProxyHost host;
    host.finishedLaunching = [] { return true; };
    VXDocRef opened = nullptr;
    host.openDocument = [&](VXDocRef doc) {
        // Takes a reference of its own, so the document stays valid for targetDocument until the
        // release at the end of the function.
        opened = VXDocRetain(doc);
        return VXResult(0);
    };
    host.targetDocument = [&] { return opened; };
    // The assignment's value is returned, so the switch is recorded and reported as successful in
    // one step.
    host.switchToPlugin = [&](SXPluginSwitchInfo&) { return switched = true; };
    host.useModalProgress = [] { return false; };
    SXProxyMgr::instance()->setHost(host);

    ProxyTestClient::Options o;
    o.width = width;
    o.height = height;
    o.depth = depth;
    o.inTile = o.outTile = 512;
    ProxyTestClient client(o);
    std::atomic<int> stage{0};
    double roundTripUs = 0;
    Clock::time_point sent;
    // The client needs its own thread: its calls block until the GUI thread has answered, and that
    // thread is busy pumping events below. Making them there would leave nobody to reply.
    std::thread t([&] {
        if (client.connect()) {
            stage = -1;
            return;
        }
        const int n = 500;
        bool inUse, ready, nonRGB;
        // One call goes untimed, so first-use costs stay out of the average.
        client.api()->serverInfo(&inUse, &ready, &nonRGB);
        auto t0 = Clock::now();
        for (int i = 0; i < n; ++i)
            client.api()->serverInfo(&inUse, &ready, &nonRGB);
        // Seconds for the whole loop become microseconds per call: 0.05 s over 500 calls is 100
        // us.
        roundTripUs = seconds(t0, Clock::now()) / n * 1e6;
        CRunInfo* run = new CRunInfo;
        run->mProductType = kProductTypeGrowix;
        run->setPluginID(CFSTR("com.tessolsoftware.kmf.growixplugin"));
        sent = Clock::now();
        client.runPlugin(run);
        run->Release();
        // Stored last, so a GUI thread that sees 1 also sees the finished value of sent.
        stage = 1;
    });
    pumpUntil([&] { return stage.load() != 0; });
    if (stage.load() < 0 || !pumpUntil([&] { return switched.load(); })) {
        std::fprintf(stderr, "the session did not reach the module\n");
        // A std::thread that is still joinable when destroyed ends the program, so it is joined
        // before returning.
        if (t.joinable()) t.join();
        return;
    }
    const double toModule = seconds(sent, Clock::now());
    t.join();
    std::printf("application road, %dx%d %d-bit: server_info round trip %.1f us; run_plugin to module switch "
                "%.3f s\n",
                width, height, depth, roundTripUs, toModule);
    // The session is finished first and the client given time to notice; the link and the session
    // state go next, and the document reference last.
    SXProxyMgr::instance()->finishSession(1);
    client.waitFinished(10000);
    client.disconnect();
    SXProxyMgr::instance()->resetSession();
    VXDocRelease(opened);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int32_t width = 6000, height = 4000, tile = 512;
    int repeat = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--tile")) tile = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--repeat")) repeat = std::atoi(argv[i + 1]);
    }
    VXQtServer* server = VXQtServer::sharedInstance();
    // The || stops at the first non-zero result, so listening is not attempted after a failed
    // initialize.
    if (server->initialize(kVXProductGrowix) || server->startListening()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    // With qApp as context the handler runs on the GUI thread, and the blocking connection holds
    // the emitting server thread until the request has been handled. The signal must therefore
    // come from another thread, or it would wait for itself.
    QObject::connect(
        server, &VXQtServer::serverRequest, qApp,
        [](VXQtServerMsg m) { SXProxyMgr::instance()->handleServerRequest(m); },
        Qt::BlockingQueuedConnection);
    for (int32_t depth : {8, 16})
        tileTransfer(width, height, depth, tile, repeat);
    // The small document fits in a single 512 tile, so its time is mostly fixed cost. The default
    // 6000 x 4000 needs 12 x 8 = 96 tiles, and comparing the two shows how much the size adds.
    applicationRoad(301, 203, 16);
    applicationRoad(width, height, 16);
    server->shutdown();
    return 0;
}
