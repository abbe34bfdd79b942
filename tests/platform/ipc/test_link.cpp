/*
 * Runs real clients against real servers over loopback sockets inside one process, and checks
 * error codes, token checks, paired streams, shutdown and size limits. A server is started with a
 * token and a handler, and its port is known only after that. A client then presents the token,
 * either set by hand or found through the published port. The handler counts the requests that
 * reach it, which lets a test prove that a refused one never did, or wait until one is being
 * handled.
 */
#include "vx/ipc/CBaseServerAPI.h"
#include "vx/ipc/VXLocalServer.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace {

// Answers "ping" with "Pong"; on "ask" sends "question" over the client's
// paired message stream and returns the client's answer.
class PingHandler : public VXLocalServer::Handler {
public:
    // Atomic because the handler runs on a server thread while the tests poll the count from their
    // own.
    std::atomic<int> requests{0};
    // Optional and not owned: null means no waiting. It must be set before the server starts and
    // outlive the last request.
    std::atomic<bool>* gate = nullptr;
    void handleRequest(VXServerConnectionRef connection, VXHttpMessageRef request,
                       VXHttpMessageRef response) override {
        // Counted before the gate, so a test that sees the count rise knows that the handler has
        // been entered and may still be blocked there.
        ++requests;
        CFStringRef cmd = VXHttpMessageGetParamCmd(request);
        if (gate)
            while (!gate->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (CFEqual(cmd, CFSTR("ping"))) {
            VXHttpMessageSetContentString(response, CFSTR("Output:"), CFSTR("Pong"));
        } else if (CFEqual(cmd, CFSTR("big"))) {
            // More than any socket buffer holds: written only to a reader.
            const std::string big(32 << 20, 'x');
            CFRef<CFStringRef> text(CFStringCreateWithCString(nullptr, big.c_str(), kCFStringEncodingUTF8));
            VXHttpMessageSetContentString(response, CFSTR("Output:"), text);
        } else if (CFEqual(cmd, CFSTR("ask"))) {
            // A connection without a paired message stream gets a response with no "relayed"
            // entry.
            VXStreamRef back = VXServerConnectionGetListeningStream(connection);
            if (!back) return;
            // Held over both the write and the read, so no other user of this stream can slip a
            // question in between and take the wrong answer.
            std::lock_guard<std::mutex> guard(*VXServerConnectionGetListeningLock(connection));
            VXHttpMessageRef q = VXHttpMessageCreateRequest(CFSTR("plugin_proxy"), CFSTR("question"));
            VXHttpMessageRef a = VXHttpMessageCreateResponse();
            if (VXHttpMessageWrite(q, back) == 0 && VXHttpMessageRead(a, back) == 0) {
                auto answer = static_cast<CFStringRef>(
                    CFDictionaryGetValue(VXHttpMessageGetContent(a), CFSTR("answer")));
                // The answer is borrowed from the content of a, so it has to be used before a is
                // released below.
                if (answer) VXHttpMessageSetContentString(response, CFSTR("relayed"), answer);
            }
            VXHttpMessageRelease(q);
            VXHttpMessageRelease(a);
        }
    }
};

// Sets no token: the caller either publishes the port first or sets one on the stream. A failed
// connection is recorded but still yields a stream, which the caller must release.
VXStreamRef connectTo(uint16_t port) {
    VXSocketRef s = VXSocketCreate();
    EXPECT_EQ(VXSocketSetAddressHostName(s, "localhost", port), 0);
    EXPECT_EQ(VXSocketOpen(s), 0);
    VXStreamRef stream = VXStreamCreateForSocket(s);
    VXSocketRelease(s);
    return stream;
}

// Sends one request and waits for its response, returning the first error. On failure the output
// is left untouched, which lets a caller retry until it holds "Pong". The stream stays open for
// further calls.
VXResult ping(VXStreamRef stream, std::string* output) {
    VXHttpMessageRef req = VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("ping"));
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    VXResult err = VXHttpMessageWrite(req, stream);
    if (!err) err = VXHttpMessageRead(resp, stream);
    if (!err && output)
        *output = VXCFStringToStd(
            static_cast<CFStringRef>(CFDictionaryGetValue(VXHttpMessageGetContent(resp), CFSTR("Output:"))));
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    return err;
}

} // namespace

TEST(VXSocket, ErrorsMapToTheCodesThePeersActOn) {
    // Nothing listens: take a free port and close it again.
    VXSocketRef probe = VXSocketCreate();
    // Port 0 lets the system pick a free port, which has to be read back before the release closes
    // the socket.
    VXSocketSetAddressHostName(probe, "127.0.0.1", 0);
    ASSERT_EQ(VXSocketListen(probe, 1), 0);
    uint16_t port = VXSocketGetLocalPort(probe);
    VXSocketRelease(probe);
    VXSocketRef s = VXSocketCreate();
    VXSocketSetAddressHostName(s, "127.0.0.1", port);
    EXPECT_EQ(VXSocketOpen(s), kVXErrConnRefused);
    VXSocketRelease(s);
    VXSocketRef named = VXSocketCreate();
    EXPECT_EQ(VXSocketSetAddressHostName(named, "example.org", 80),
              kVXErrNotFound); // names are never resolved
    VXSocketRelease(named);

    // A peer that never answers times out; a peer that hangs up resets.
    VXSocketRef listener = VXSocketCreate();
    VXSocketSetAddressHostName(listener, "127.0.0.1", 0);
    ASSERT_EQ(VXSocketListen(listener, 4), 0);
    VXSocketRef client = VXSocketCreate();
    VXSocketSetAddressHostName(client, "127.0.0.1", VXSocketGetLocalPort(listener));
    // Opening succeeds before the accept because the system queues the connection on the listener,
    // so one thread can play both ends.
    ASSERT_EQ(VXSocketOpen(client), 0);
    // The accepted end stays open and silent, so without a timeout the next read would block.
    VXSocketSetTimeouts(client, 1, 1);
    VXSocketRef server = nullptr;
    ASSERT_EQ(VXSocketAccept(listener, &server), 0);
    char byte;
    size_t got = 0;
    EXPECT_EQ(VXSocketRead(client, &byte, 1, &got), kVXErrTimedOut);
    VXSocketRelease(server); // closes the server end
    EXPECT_EQ(VXSocketRead(client, &byte, 1, &got), kVXErrConnReset);
    std::string big(1 << 20, 'x');
    VXResult w = 0;
    // The first write can succeed, since the system only buffers it and learns later that the peer
    // is gone. Hence up to eight tries of 1 MiB each, stopping at the first error.
    for (int i = 0; i < 8 && w == 0; ++i)
        w = VXSocketWrite(client, big.data(), big.size());
    EXPECT_EQ(w, kVXErrConnReset); // EPIPE, without a signal
    VXSocketRelease(client);
    VXSocketClose(listener);
    VXSocketRef none = nullptr;
    // A closed listener must fail at once instead of blocking. It was closed but not released, so
    // the reference is still valid.
    EXPECT_EQ(VXSocketAccept(listener, &none), kVXErrConnReset);
    VXSocketRelease(listener);
}

TEST(VXLocalServer, AnswersOnlyPeersThatSendTheLaunchToken) {
    PingHandler handler;
    VXLocalServer server;
    std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(server.Start(token, &handler), 0);
    ASSERT_NE(server.Port(), 0);

    // Without the token: refused before the handler sees anything.
    VXStreamRef stranger = connectTo(server.Port());
    EXPECT_EQ(ping(stranger, nullptr), kVXErrNotAuthorized);
    // The exact code is left open, since either the write or the read may be the first to notice
    // the close.
    EXPECT_NE(ping(stranger, nullptr), 0); // and the connection is closed
    VXStreamRelease(stranger);
    VXStreamRef wrong = connectTo(server.Port());
    // A wrong token must give the same code as a missing one.
    VXStreamSetAuthToken(wrong, std::string(32, '0'));
    EXPECT_EQ(ping(wrong, nullptr), kVXErrNotAuthorized);
    VXStreamRelease(wrong);
    EXPECT_EQ(handler.requests.load(), 0);

    // Once the port is published, our sockets find the token themselves.
    VXProductRef product = VXProductGetProductByID(7);
    ASSERT_EQ(VXProductPublishIPCPort(product, kVXIPCChannelInstance, server.Port(), token), 0);
    VXStreamRef peer = connectTo(server.Port());
    std::string out;
    // Three rounds on one stream show that the connection is kept between requests, and the count
    // of exactly 3 also confirms that the refused peers added nothing.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ping(peer, &out), 0);
        EXPECT_EQ(out, "Pong");
    }
    EXPECT_EQ(handler.requests.load(), 3);
    VXStreamRelease(peer);
    // Withdrawn before the stop, so that no client looks up a port that no longer answers.
    VXProductUnpublishIPCPorts(product);
    server.Stop();
}

TEST(VXLocalServer, PairedStreamsCarryTheServersOwnRequests) {
    PingHandler handler;
    VXLocalServer server;
    std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(server.Start(token, &handler), 0);

    auto* api = new CBaseServerAPI;
    // One socket carries the client's commands, the other the server's questions. Both need the
    // token by hand because this port is not published. The mixed-case host name must be accepted
    // too.
    for (bool cmd : {true, false}) {
        VXSocketRef s = VXSocketCreate();
        VXSocketSetAddressHostName(s, CFSTR("LocalHost"), server.Port());
        VXSocketSetAuthToken(s, token);
        VXStreamRef st = VXStreamCreateForSocket(s);
        if (cmd)
            api->SetCmdStream(st);
        else
            api->SetMsgStream(st);
        VXStreamRelease(st);
        VXSocketRelease(s);
    }
    // The sockets have not been opened so far; connecting comes after both streams are set.
    ASSERT_EQ(api->Connect(0), 0);

    // The client answers the server's requests on its message stream.
    std::thread answering([api] {
        auto* q = new CHTTPMessage(CHTTPMessage::kRequest);
        if (api->ReadRequest(q) == 0 && CFEqual(q->GetParamCmd(), CFSTR("question"))) {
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
    auto* req = new CHTTPMessage(kHTTPMethodPost, CFSTR("plugin_proxy"), CFSTR("ask"));
    auto* resp = new CHTTPMessage(CHTTPMessage::kResponse);
    ASSERT_EQ(api->SendRequest(req, resp), 0);
    answering.join();
    ASSERT_TRUE(resp->GetResponse());
    // "42" has gone from the answering thread over the message stream to the handler, which stored
    // it as "relayed" in the response on the command stream.
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(resp->GetResponse(), CFSTR("relayed")), CFSTR("42")));
    req->Release();
    resp->Release();
    api->Disconnect();
    api->Release();
    server.Stop();
}

TEST(VXLocalServer, StopReturnsWhileAHandlerWaitsForTheWaitingCallback) {
    PingHandler handler;
    std::atomic<bool> gate{false};
    handler.gate = &gate;
    VXLocalServer server;
    std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(server.Start(token, &handler), 0);
    VXStreamRef peer = connectTo(server.Port());
    VXStreamSetAuthToken(peer, token);
    // The result is ignored, because the subject here is the stop and not what this client
    // receives.
    std::thread client([peer] { ping(peer, nullptr); });
    // The stop has to meet a handler that is already blocked at the gate; stopping earlier would
    // test an idle server.
    while (handler.requests.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int calls = 0;
    server.Stop([&] {
        ++calls;
        gate = true; // a GUI thread would answer the waiting request here
    });
    client.join();
    // At least one call is needed, as nothing else opens the gate. The callback may run again
    // while the handler finishes, so the exact number is not fixed.
    EXPECT_GE(calls, 1);
    EXPECT_FALSE(server.IsRunning());
    VXStreamRelease(peer);
}

// A peer with the token that asks for a long answer and stops reading would
// hold its thread and slot for good: the write gives up after the stated
// time, the connection is closed, and the slot serves the next peer.
TEST(VXLocalServer, APeerThatStopsReadingLosesItsSlotAfterTheWriteTimeout) {
    PingHandler handler;
    VXLocalServer server;
    VXLocalServer::Limits limits;
    // With a single slot, another peer can be answered only after the stuck one has lost its
    // place.
    limits.maxConnections = 1;
    limits.maxUnverified = 1;
    limits.writeTimeout = std::chrono::seconds(1);
    server.SetLimits(limits);
    std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(server.Start(token, &handler), 0);
    VXProductRef product = VXProductGetProductByID(7);
    ASSERT_EQ(VXProductPublishIPCPort(product, kVXIPCChannelInstance, server.Port(), token), 0);
    VXStreamRef stuck = connectTo(server.Port());
    VXHttpMessageRef req = VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("big"));
    ASSERT_EQ(VXHttpMessageWrite(req, stuck), 0);
    VXHttpMessageRelease(req);
    // Makes sure the stuck peer holds the slot before any other connects.
    while (handler.requests.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The stuck peer never reads; another one is answered once its write
    // has given up.
    std::string out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each try opens a new connection, since one turned away while the slot is taken cannot be
    // used again. The 20 seconds leave ample room over the 1 second write timeout and keep a
    // failure from looping endlessly.
    while (out != "Pong" && std::chrono::steady_clock::now() < until) {
        VXStreamRef next = connectTo(server.Port());
        if (ping(next, &out) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        VXStreamRelease(next);
    }
    EXPECT_EQ(out, "Pong");
    // Kept open until now, so the slot was freed by the server's timeout and not by this end
    // hanging up.
    VXStreamRelease(stuck);
    VXProductUnpublishIPCPorts(product);
    server.Stop();
}

// A peer with the token that announces a body far over what its route
// carries (900 MB on the command route) is answered 413 from the head
// alone: the body is never read, the handler never runs. Only the filter
// plug-in's routes take bodies of pixels.
TEST(VXLocalServer, ABodyOverItsRoutesCapIsRefusedFromTheHead) {
    EXPECT_EQ(VXLinkMaxRequestBody(kVXLinkRouteProxy), kVXLinkMaxRawBody);
    EXPECT_EQ(VXLinkMaxRequestBody(kVXLinkRouteFilterHost), kVXLinkMaxRawBody);
    // A route the server does not know gets the small command cap, not the large one.
    for (const char* route : {kVXLinkRouteLayers, kVXLinkRouteTest, kVXLinkRoutePairing, "unknown"})
        EXPECT_EQ(VXLinkMaxRequestBody(route), kVXLinkMaxCommandBody) << route;

    PingHandler handler;
    VXLocalServer server;
    const std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(server.Start(token, &handler), 0);
    VXSocketRef s = VXSocketCreate();
    ASSERT_EQ(VXSocketSetAddressHostName(s, "127.0.0.1", server.Port()), 0);
    ASSERT_EQ(VXSocketOpen(s), 0);
    // If the server waited for the body, the read below would fail after the timeout instead of
    // hanging the test.
    VXSocketSetTimeouts(s, 10, 10);
    // Written by hand so that it can announce a body that is never sent: 900 << 20 is 943,718,400
    // bytes. The token is the right one, so the refusal can only come from the length.
    const std::string head =
        "POST /layers?cmd=ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-VX-Token: " + token +
        "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(900u << 20) +
        "\r\n\r\n";
    ASSERT_EQ(VXSocketWrite(s, head.data(), head.size()), 0);
    VXStreamRef stream = VXStreamCreateForSocket(s);
    VXHttpMessageRef response = VXHttpMessageCreateResponse();
    EXPECT_EQ(VXHttpMessageRead(response, stream), kVXErrBadMessage); // any answer but 200
    // The status is still readable although the read returned an error, which is how a caller can
    // tell one refusal from another.
    EXPECT_EQ(VXHttpMessageGetStatus(response), 413);
    EXPECT_EQ(handler.requests.load(), 0);
    VXHttpMessageRelease(response);
    VXStreamRelease(stream);
    VXSocketRelease(s);
    server.Stop();
}
