#include "vx/framework/VXQtServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qt_pump.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/CBaseServerAPI.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXSocket.h"

namespace {

QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "vx_fw_network_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = new QCoreApplication(argc, argv);
    return a;
}

class Receiver : public QObject {
public:
    std::atomic<int> seen{0};
    std::atomic<int> added{0};
    bool onGuiThread = true;
    void onRequest(VXQtServerMsg msg) {
        ++seen;
        onGuiThread = onGuiThread && QThread::currentThread() == thread();
        CFStringRef cmd = VXHttpMessageGetParamCmd(msg.request());
        if (cmd && CFEqual(cmd, CFSTR("ask"))) {
            // The application's own request over the client's message stream,
            // as the plug-in's link uses it.
            VXStreamRef back = VXServerConnectionGetListeningStream(msg.connection());
            if (!back) return;
            VXHttpMessageOwner q(VXHttpMessageCreateRequest(CFSTR("plugin_proxy"), CFSTR("question")));
            VXHttpMessageOwner a(VXHttpMessageCreateResponse());
            std::lock_guard<std::mutex> guard(*VXServerConnectionGetListeningLock(msg.connection()));
            if (VXHttpMessageWrite(q, back) == 0 && VXHttpMessageRead(a, back) == 0 &&
                VXHttpMessageGetContent(a)) {
                auto answer = CFDictionaryGetValue(VXHttpMessageGetContent(a), CFSTR("answer"));
                if (answer)
                    VXHttpMessageSetContentString(msg.response(), CFSTR("Output:"),
                                                  static_cast<CFStringRef>(answer));
            }
            return;
        }
        VXHttpMessageSetContentString(msg.response(), CFSTR("Output:"), CFSTR("Pong"));
    }
    void onConnectionAdded(VXQtServerMsg) { ++added; }
};

// Connected as the application connects them: the connection threads wait
// for the GUI thread.
void attach(VXQtServer* server, Receiver* receiver) {
    QObject::connect(server, &VXQtServer::serverRequest, receiver, &Receiver::onRequest,
                     Qt::BlockingQueuedConnection);
    QObject::connect(server, &VXQtServer::serverConnectionAdded, receiver, &Receiver::onConnectionAdded,
                     Qt::BlockingQueuedConnection);
}

// A client connection to the server; our own sockets pick up the launch
// token of a published port. The time-outs keep a test from hanging when
// the server never answers.
VXStreamRef openStream(uint16_t port, bool open = true) {
    VXSocketOwner s(VXSocketCreate());
    VXSocketSetAddressHostName(s, "127.0.0.1", port);
    VXSocketSetTimeouts(s, 15, 15);
    if (open && VXSocketOpen(s)) return nullptr;
    return VXStreamCreateForSocket(s);
}

VXResult pingOn(VXStreamRef stream, std::string* out, const char* cmd = "ping") {
    if (!stream) return kVXErrConnRefused;
    CFRef<CFStringRef> command(VXCFStringCreateFromStd(cmd));
    VXHttpMessageOwner req(VXHttpMessageCreateRequest(CFSTR("layers"), command));
    VXHttpMessageOwner resp(VXHttpMessageCreateResponse());
    VXResult err = VXHttpMessageWrite(req, stream);
    if (!err) err = VXHttpMessageRead(resp, stream);
    if (!err && out) {
        CFDictionaryRef c = VXHttpMessageGetContent(resp);
        auto value = c ? static_cast<CFStringRef>(CFDictionaryGetValue(c, CFSTR("Output:"))) : nullptr;
        *out = value ? VXCFStringToStd(value) : "";
    }
    return err;
}

VXResult ping(uint16_t port, std::string* out) {
    VXStreamOwner stream(openStream(port));
    return pingOn(stream, out);
}

// Runs a client on its own thread while this (the GUI) thread serves the
// server's queued calls, after being busy with something else for busyMs;
// true when the client finished within the limit.
bool runClient(const std::function<void()>& client, int limitMs = 5000, int busyMs = 0) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        client();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    if (busyMs > 0) QThread::msleep(busyMs);
    const bool inTime = scalora_test::pumpUntil([&] { return done.load(); },
                                                std::max<int>(0, limitMs - int(timer.elapsed())));
    // A late client still ends: its sockets time out.
    scalora_test::pumpUntil([&] { return done.load(); }, INT_MAX);
    t.join();
    return inTime;
}

// Serves the GUI thread for a while (the server's deadlines run meanwhile).
void serveFor(int ms) {
    scalora_test::pumpFor(ms);
}

// A plug-in's two-stream link: it answers the application's "question" on
// its message stream with "42".
struct Link {
    CBaseServerAPI* api = new CBaseServerAPI;
    explicit Link(uint16_t port) {
        // Connect opens them, as the plug-in's does.
        VXStreamOwner cmd(openStream(port, false)), msg(openStream(port, false));
        api->SetCmdStream(cmd);
        api->SetMsgStream(msg);
    }
    ~Link() {
        api->Disconnect();
        api->Release();
    }
    VXResult connect() { return api->Connect(0); }
    VXResult request(const char* cmd, std::string* out) {
        VXStreamRef stream = api->GetCmdStream();
        if (std::strcmp(cmd, "ask") != 0) return pingOn(stream, out, cmd);
        std::thread answering([this] {
            auto* q = new CHTTPMessage(CHTTPMessage::kRequest);
            if (api->ReadRequest(q) == 0) {
                auto* a = new CHTTPMessage(CHTTPMessage::kResponse);
                CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
                    nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
                CFDictionarySetValue(d, CFSTR("answer"), CFSTR("42"));
                a->SetContent(d);
                api->SendResponse(a);
                a->Release();
            }
            q->Release();
        });
        VXResult err = pingOn(stream, out, cmd);
        if (err) VXStreamClose(api->GetMsgStream()); // frees the answering thread
        answering.join();
        return err;
    }
};

// A stranger's connection: a local program without the token, on plain
// POSIX sockets.
class RawPeer {
public:
    explicit RawPeer(uint16_t port) {
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (mFd >= 0 && ::connect(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(mFd);
            mFd = -1;
        }
    }
    ~RawPeer() {
        if (mFd >= 0) ::close(mFd);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    bool connected() const { return mFd >= 0; }
    bool send(char byte) { return ::send(mFd, &byte, 1, MSG_NOSIGNAL) == 1; }
    // True when the server closes the connection within the time (end of
    // stream or reset); false while it stays open.
    bool closedWithin(std::chrono::milliseconds wait) {
        pollfd p{mFd, POLLIN | POLLRDHUP, 0};
        int rc = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(wait.count(), 0)));
        if (rc <= 0) return false;
        char byte;
        return ::recv(mFd, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int mFd = -1;
};

// What the server did to a connection that this side left silent: 10054
// when it closed it, 10060 when it was still open at the client's time-out.
VXResult silentOutcome(VXStreamRef stream) {
    char byte;
    return VXStreamRead(stream, &byte, 1);
}

// The listening address of a local port as the kernel reports it.
std::string listeningAddress(uint16_t port) {
    QFile f("/proc/net/tcp");
    if (!f.open(QIODevice::ReadOnly)) return "";
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    for (const QByteArray& line : f.readAll().split('\n')) {
        QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() > 3 && cols[1].endsWith(want) && cols[3] == "0A")
            return cols[1].toStdString(); // 0A: LISTEN
    }
    return "";
}

} // namespace

TEST(VXQtServer, AnswersOnTheGuiThreadListensOnLoopbackAndPublishesItsPort) {
    app();
    VXQtServer* server = VXQtServer::sharedInstance();
    ASSERT_EQ(server->initialize(kVXProductGrowix), 0);
    ASSERT_EQ(server->startListening(), 0);
    Receiver receiver;
    QObject::connect(server, &VXQtServer::serverRequest, &receiver, &Receiver::onRequest,
                     Qt::BlockingQueuedConnection);

    uint16_t published = 0;
    ASSERT_EQ(VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), 2, &published), 0);
    EXPECT_EQ(published, server->port());
    char loopback[16];
    std::snprintf(loopback, sizeof loopback, "0100007F:%04X", server->port());
    EXPECT_EQ(listeningAddress(server->port()), loopback);

    std::atomic<bool> done{false};
    std::string out;
    VXResult result = -1;
    std::thread client([&] {
        result = ping(server->port(), &out);
        done = true;
    });
    QElapsedTimer t;
    t.start();
    scalora_test::pumpUntil([&] { return done.load(); }, 5000);
    client.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "Pong");
    EXPECT_TRUE(receiver.onGuiThread);

    // Shutting down while a request waits for this thread answers it and
    // withdraws the port.
    std::thread late([&] { ping(server->port(), nullptr); });
    while (receiver.seen.load() < 2 && t.elapsed() < 10000) {
        QThread::msleep(5);
        if (t.elapsed() > 200) break; // the request is queued for this thread by now
    }
    server->shutdown();
    late.join();
    EXPECT_FALSE(server->isListening());
    EXPECT_EQ(VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), 2, &published),
              kVXErrNotFound);
}

// The server with a receiver connected as the application connects it.
class VXQtServerPeers : public ::testing::Test {
protected:
    void start(const VXLocalServer::Limits& limits = {}) {
        app();
        server = VXQtServer::sharedInstance();
        ASSERT_EQ(server->initialize(kVXProductGrowix), 0);
        server->setConnectionLimits(limits);
        ASSERT_EQ(server->startListening(), 0);
        attach(server, &receiver);
        port = server->port();
    }
    void TearDown() override {
        if (!server) return;
        server->shutdown();
        server->setConnectionLimits({});
    }
    VXQtServer* server = nullptr;
    Receiver receiver;
    uint16_t port = 0;
};

using namespace std::chrono_literals;

TEST_F(VXQtServerPeers, CrowdsOfSilentAndDribblingStrangersDoNotLockOutOurOwnPeers) {
    start(); // the application's own limits
    const VXLocalServer::Limits limits;
    Link link(port); // a plug-in linked before the crowd came
    VXResult linked = -1;
    ASSERT_TRUE(runClient([&] { linked = link.connect(); }));
    ASSERT_EQ(linked, 0);

    // More silent strangers than the server has slots...
    auto crowdArrived = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (size_t i = 0; i < limits.maxConnections + 16; ++i) {
        silent.push_back(std::make_unique<RawPeer>(port));
        ASSERT_TRUE(silent.back()->connected());
    }
    // ...and strangers that dribble a head far slower than its deadline
    // allows (a byte every 50 ms of a 360-byte head: 18 s).
    const std::string head =
        "POST /layers?cmd=ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(300, 'x') +
        "\r\n\r\n";
    constexpr int kDribblers = 8;
    std::atomic<int> cut{0};
    std::vector<std::thread> dribblers;
    for (int i = 0; i < kDribblers; ++i) {
        dribblers.emplace_back([&] {
            RawPeer peer(port);
            for (char c : head) {
                if (!peer.send(c) || peer.closedWithin(50ms)) {
                    ++cut;
                    return;
                }
            }
        });
    }
    serveFor(200); // the dribblers are under way

    // Our own peers are answered meanwhile: a second start's hand-off (one
    // request on a new connection, three times), and the plug-in's link in
    // both directions.
    for (int i = 0; i < 3; ++i) {
        std::string out;
        VXResult err = -1;
        EXPECT_TRUE(runClient([&] { err = ping(port, &out); })) << "hand-off " << i;
        EXPECT_EQ(err, 0);
        EXPECT_EQ(out, "Pong");
    }
    std::string relayed;
    VXResult asked = -1;
    EXPECT_TRUE(runClient([&] { asked = link.request("ask", &relayed); }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(relayed, "42");

    // Every stranger is let go by the head deadline (with room to spare for
    // a loaded machine), the dribblers before their head was through.
    auto until = crowdArrived + limits.headDeadline + 5s;
    for (size_t i = 0; i < silent.size(); ++i) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        EXPECT_TRUE(silent[i]->closedWithin(left)) << "silent stranger " << i;
    }
    for (auto& t : dribblers)
        t.join();
    EXPECT_EQ(cut.load(), kDribblers);

    // The link outlived the crowd, and no stranger ever reached the GUI
    // thread: the only connections announced are the link's two streams and
    // the three hand-offs.
    std::string out;
    VXResult err = -1;
    EXPECT_TRUE(runClient([&] { err = link.request("ping", &out); }));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(out, "Pong");
    EXPECT_EQ(receiver.added.load(), 5);
}

TEST_F(VXQtServerPeers, IdlePlainConnectionsCloseWhileAPairedLinkWaitsForItsNextRequest) {
    VXLocalServer::Limits limits;
    limits.idleTimeout = 300ms;
    limits.headDeadline = 300ms;
    start(limits);
    // A plug-in links while the application is busy for longer than a first
    // head may take: the command stream must not be opened until its turn.
    Link link(port);
    VXResult err = -1;
    ASSERT_TRUE(runClient([&] { err = link.connect(); }, 5000, 1000));
    ASSERT_EQ(err, 0);
    VXStreamOwner plain(openStream(port));
    std::string out;
    ASSERT_TRUE(runClient([&] { err = pingOn(plain, &out); }));
    ASSERT_EQ(err, 0);

    serveFor(1000); // well past the idle time-out
    EXPECT_EQ(silentOutcome(plain), kVXErrConnReset);
    // The link's command stream is idle between a plug-in's requests for as
    // long as its user works: it is still served, in both directions.
    std::string relayed;
    EXPECT_TRUE(runClient([&] { err = link.request("ask", &relayed); }));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(relayed, "42");
}

TEST_F(VXQtServerPeers, PeersWithTheTokenKeepTheirSlotsWhenStrangersFillTheRest) {
    VXLocalServer::Limits limits;
    limits.maxConnections = 8;
    limits.maxUnverified = 4;
    limits.headDeadline = 60s; // only the slot counts act here
    start(limits);
    auto pingOnNew = [&](std::vector<VXStreamOwner>* keep) {
        VXStreamOwner stream(openStream(port));
        std::string out;
        VXResult err = -1;
        EXPECT_TRUE(runClient([&] { err = pingOn(stream, &out); }));
        if (keep && !err) keep->push_back(std::move(stream));
        return err;
    };
    std::vector<VXStreamOwner> ours;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(pingOnNew(&ours), 0);

    // Strangers in numbers: each newcomer pushes out the oldest of them,
    // never one of ours.
    std::vector<std::unique_ptr<RawPeer>> strangers;
    for (int i = 0; i < 20; ++i)
        strangers.push_back(std::make_unique<RawPeer>(port));
    EXPECT_EQ(pingOnNew(nullptr), 0); // it too made room by pushing one out
    for (auto& stream : ours) {
        std::string out;
        VXResult err = -1;
        EXPECT_TRUE(runClient([&] { err = pingOn(stream, &out); }));
        EXPECT_EQ(err, 0);
    }
    for (size_t i = 0; i < strangers.size(); ++i) {
        bool expectClosed = i < strangers.size() - 3; // the newest three still wait for their deadline
        EXPECT_EQ(strangers[i]->closedWithin(expectClosed ? 2000ms : 100ms), expectClosed)
            << "stranger " << i;
    }

    // Ours take the remaining slots from the strangers; when all of them are
    // ours, a newcomer is turned away, a stranger at once, and those in are
    // still served.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(pingOnNew(&ours), 0);
    for (size_t i = strangers.size() - 3; i < strangers.size(); ++i)
        EXPECT_TRUE(strangers[i]->closedWithin(2000ms));
    EXPECT_EQ(pingOnNew(nullptr), kVXErrConnReset);
    RawPeer stranger(port);
    EXPECT_TRUE(stranger.closedWithin(2000ms));
    for (auto& stream : ours) {
        std::string out;
        VXResult err = -1;
        EXPECT_TRUE(runClient([&] { err = pingOn(stream, &out); }));
        EXPECT_EQ(err, 0);
        EXPECT_EQ(out, "Pong");
    }
    EXPECT_EQ(receiver.added.load(), 9); // ours only
}
