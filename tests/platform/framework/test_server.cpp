/*
 * Runs the server and a client in one process: a worker thread sends requests over a local socket
 * while the test thread plays the GUI thread and answers from its event loop. The server's signal
 * reaches Receiver through a blocking queued connection, so the emitting thread waits until the
 * response is filled in. The order matters: application object, server start, connection, a first
 * request with events running, then shutdown with a second one pending.
 */
#include "vx/framework/VXQtServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXSocket.h"

namespace {

// Qt keeps references to argc and argv for the application's lifetime, so they are static; the
// object is created on the first call and never deleted.
QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "vx_framework_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return a;
}

class Receiver : public QObject {
public:
    std::atomic<int> seen{0};
    bool onGuiThread = true;
    void onRequest(VXQtServerMsg msg) {
        ++seen;
        // One call on another thread leaves this false for good.
        onGuiThread = onGuiThread && QThread::currentThread() == thread();
        VXHttpMessageSetContentString(msg.response(), CFSTR("Output:"), CFSTR("Pong"));
    }
};

VXResult ping(uint16_t port, std::string* out) {
    VXSocketRef s = VXSocketCreate();
    VXSocketSetAddressHostName(s, "127.0.0.1", port);
    VXResult err = VXSocketOpen(s);
    VXStreamRef stream = VXStreamCreateForSocket(s);
    VXSocketRelease(s);
    VXHttpMessageRef req = VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("ping"));
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    // The first error sticks and skips the later steps, so out is written only after a complete
    // exchange.
    if (!err) err = VXHttpMessageWrite(req, stream);
    if (!err) err = VXHttpMessageRead(resp, stream);
    if (!err && out) {
        CFDictionaryRef c = VXHttpMessageGetContent(resp);
        *out = c ? VXCFStringToStd(static_cast<CFStringRef>(CFDictionaryGetValue(c, CFSTR("Output:")))) : "";
    }
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    VXStreamRelease(stream);
    return err;
}

// The listening address of a local port as the kernel reports it.
std::string listeningAddress(uint16_t port) {
    QFile f("/proc/net/tcp");
    if (!f.open(QIODevice::ReadOnly)) return "";
    char want[8];
    // Port 8080 becomes ":1F90", the upper-case hex that ends the local address column.
    std::snprintf(want, sizeof want, ":%04X", port);
    for (const QByteArray& line : f.readAll().split('\n')) {
        QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() > 3 && cols[1].endsWith(want) && cols[3] == "0A") return cols[1].toStdString();  // 0A: LISTEN
    }
    return "";
}

}  // namespace

TEST(VXQtServer, AnswersOnTheGuiThreadListensOnLoopbackAndPublishesItsPort) {
    app();
    VXQtServer* server = VXQtServer::sharedInstance();
    ASSERT_EQ(server->initialize(kVXProductGrowix), 0);
    ASSERT_EQ(server->startListening(), 0);
    Receiver receiver;
    QObject::connect(server, &VXQtServer::serverRequest, &receiver, &Receiver::onRequest, Qt::BlockingQueuedConnection);

    uint16_t published = 0;
    ASSERT_EQ(VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), 2, &published), 0);
    EXPECT_EQ(published, server->port());
    char loopback[16];
    std::snprintf(loopback, sizeof loopback, "0100007F:%04X", server->port());
    EXPECT_EQ(listeningAddress(server->port()), loopback);

    std::atomic<bool> done{false};
    std::string out;
    VXResult result = -1;
    // ping blocks until it is answered, so it cannot run on the thread that must process the
    // events.
    std::thread client([&] {
        result = ping(server->port(), &out);
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Pong");
    EXPECT_TRUE(receiver.onGuiThread);

    // Shutting down while a request waits for this thread answers it and
    // withdraws the port.
    std::thread late([&] { ping(server->port(), nullptr); });
    // No events are processed here, so a queued request stays unanswered until shutdown.
    while (receiver.seen.load() < 2 && t.elapsed() < 10000) {
        QThread::msleep(5);
        if (t.elapsed() > 200) break;  // the request is queued for this thread by now
    }
    // Must precede the join: the late client may still be waiting for its answer.
    server->shutdown();
    late.join();
    EXPECT_FALSE(server->isListening());
    EXPECT_EQ(VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), 2, &published), kVXErrNotFound);
}
