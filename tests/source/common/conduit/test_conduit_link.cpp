// A client playing the catalog application's stub talks to the conduit
// manager through the real local server, over TCP with the launch token:
// start, a batch run, status polls until done, the result paths, quit.
#include <atomic>
#include <chrono>
#include <thread>

#include "conduitfixture.h"
#include "vx/framework/VXQtServer.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

namespace {

// One connection of the stub; requests go one after another.
class StubClient {
public:
    // A failed open is kept for openResult instead of being reported here, because the client
    // lives on a thread other than the test's. The stream is created in either case, so the
    // destructor has the same work to do.
    explicit StubClient(uint16_t port) {
        mSocket = VXSocketCreate();
        VXSocketSetAddressHostName(mSocket, "127.0.0.1", port);
        mOpen = VXSocketOpen(mSocket);
        mStream = VXStreamCreateForSocket(mSocket);
    }
    ~StubClient() {
        // The stream was made for the socket, so it goes before the socket is closed and released.
        VXStreamRelease(mStream);
        VXSocketClose(mSocket);
        VXSocketRelease(mSocket);
    }
    // The token the socket found for the port is replaced too, so an empty
    // one sends none.
    void setToken(const std::string& token) {
        VXSocketSetAuthToken(mSocket, token);
        VXStreamSetAuthToken(mStream, token);
    }
    VXResult openResult() const { return mOpen; }

    // The reply dictionary (retained for the caller; may be null).
    VXResult send(VXHttpMessageRef request, CFDictionaryRef* reply) {
        *reply = nullptr;
        // The reply is set only if the exchange succeeds. After an error it stays null, which lets
        // callers release it behind a simple null check.
        VXHttpMessageRef response = VXHttpMessageCreateResponse();
        VXResult err = VXLinkTransact(mStream, nullptr, request, response);
        if (!err) {
            *reply = VXHttpMessageGetContent(response);
            if (*reply) CFRetain(*reply);
        }
        // Takes over the caller's reference, so a request can be built within the call and must
        // not be used again.
        VXHttpMessageRelease(request);
        VXHttpMessageRelease(response);
        return err;
    }

private:
    VXSocketRef mSocket = nullptr;
    VXStreamRef mStream = nullptr;
    VXResult mOpen = 0;
};

// Puts the real server in front of the fixture's conduit manager. Clients run on a thread of their
// own, while the requests are handled on the GUI thread.
class ConduitLinkTest : public ConduitTest {
protected:
    void SetUp() override {
        ConduitTest::SetUp();
        server = VXQtServer::sharedInstance();
        ASSERT_EQ(server->initialize(CFSTR("Scalora")), 0);
        ASSERT_EQ(server->startListening(), 0);
        // The blocking connection holds the emitting thread until the handler has returned, so the
        // response is filled in before the server goes on. The GUI thread must therefore keep
        // turning its event loop while a client waits; joining the client thread straight away
        // would hang both.
        connection = QObject::connect(
            server, &VXQtServer::serverRequest, conduit.get(),
            [this](VXQtServerMsg message) {
                // Requests for other addresses are not passed on to the conduit manager.
                if (CFEqual(VXHttpMessageGetUri(message.request()), CFSTR("layers")))
                    conduit->handleServerRequest(&message);
            },
            Qt::BlockingQueuedConnection);
    }
    void TearDown() override {
        // The server is cut off and shut down before the base class destroys the conduit manager
        // that the lambda calls.
        QObject::disconnect(connection);
        server->shutdown();
        ConduitTest::TearDown();
    }
    VXQtServer* server = nullptr;
    QMetaObject::Connection connection;
};

} // namespace

// The client thread plays the catalog application, while the test's own thread plays both the
// application and its user. Two photos go in with a single apply, so the second must be processed
// without another stop.
TEST_F(ConduitLinkTest, TheStubsSessionEndToEnd) {
    const QString a = photo(QStringLiteral("a.png")), b = photo(QStringLiteral("b.png"));
    const QStringList outs{tmp.filePath("a-edit.jpg"), tmp.filePath("b-edit.jpg")};
    const uint16_t port = server->port();

    // Only this flag is read while the client thread runs. The plain variables below are written
    // by that thread and read after the join.
    std::atomic<bool> finished{false};
    int32_t layerOperation = -1, lastStatus = -1, polls = 0;
    QStringList results;
    VXResult linkError = 0;
    std::thread stub([&] {
        StubClient client(port);
        if ((linkError = client.openResult())) {
            // Set on this early way out too; otherwise the GUI loop would turn until its time
            // limit.
            finished = true;
            return;
        }
        CFDictionaryRef reply = nullptr;
        linkError =
            client.send(makeRequest(QStringLiteral("open_layers_start"),
                                    {{"host", "lightroom"}, {"kmf_plugin_ID", qsID(kVXKMFPluginIDGrowix)}}),
                        &reply);
        if (reply) {
            layerOperation = VXLinkDictGetInt(reply, "layer_operation", -1);
            CFRelease(reply);
        }
        // An error skips the steps that follow. Since a failed send leaves reply null, the release
        // checks between them do nothing either.
        if (!linkError)
            linkError = client.send(makeRequest(QStringLiteral("run_batch_pause_on_first_photo"),
                                                {{"host", "lightroom"},
                                                 {"kmf_plugin_ID", qsID(kVXKMFPluginIDGrowix)},
                                                 {"path", QStringList{a, b}},
                                                 {"writePath", outs},
                                                 {"format", "JPEG"},
                                                 {"color_space", "sRGB"},
                                                 {"bit_depth", 8},
                                                 {"resolution_units", "inches"},
                                                 {"resolution", "200"}}),
                                    &reply);
        if (reply) CFRelease(reply);
        // The stub polls until the run is done (or gives up after 20 s).
        for (int i = 0; !linkError && i < 400 && lastStatus != 4 && lastStatus != 5; ++i) {
            linkError = client.send(makeRequest(QStringLiteral("check_conduit_status"), {}), &reply);
            if (reply) {
                lastStatus = VXLinkDictGetInt(reply, "conduit_status", -1);
                CFRelease(reply);
            }
            ++polls;
            if (lastStatus != 4) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!linkError) linkError = client.send(makeRequest(QStringLiteral("get_result_paths"), {}), &reply);
        if (reply) {
            CFArrayRef paths = VXLinkDictGetArray(reply, "result_paths");
            // The strings belong to the reply, so they are copied into the list before it is
            // released.
            for (CFIndex i = 0; paths && i < CFArrayGetCount(paths); ++i)
                results << VXQtStringFromCF(static_cast<CFStringRef>(CFArrayGetValueAtIndex(paths, i)));
            CFRelease(reply);
        }
        // The command reaches the fake host, which counts it, so the test can go on to check the
        // files.
        if (!linkError) linkError = client.send(makeRequest(QStringLiteral("quit"), {}), &reply);
        if (reply) CFRelease(reply);
        finished = true;
    });

    // The GUI thread answers the requests; the user applies in the module
    // when the first photo shows.
    bool applied = false;
    // Turning the event loop here is what lets the client's requests be answered. The 30 s limit
    // lies above the client's own 20 s of polling, so the client normally gives up first.
    spinUntil(
        [&] {
            // The condition is evaluated again and again, and the module may still be current on
            // the next turn; the flag makes sure that apply is given once.
            if (!applied && mgr->currentPluginID() == qsID(kVXKMFPluginIDGrowix)) {
                applied = true;
                mgr->endEditSession(kKMFExitApply, false);
            }
            return finished.load();
        },
        30000);
    // After the join, the results can be read without a lock.
    stub.join();

    ASSERT_EQ(linkError, 0);
    EXPECT_EQ(layerOperation, 1);
    EXPECT_TRUE(applied);
    EXPECT_EQ(lastStatus, 4);
    EXPECT_GE(polls, 1);
    // Compares the order as well: results must come in the order of the paths sent.
    EXPECT_EQ(results, outs);
    EXPECT_EQ(host.quits, 1);
    for (const QString& out : outs) {
        SCOPED_TRACE(out.toStdString());
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray head = f.read(16);
        // The format is judged from the first bytes of the file, because the .jpg name was chosen
        // by the test and proves nothing.
        EXPECT_EQ(VXImageFormatGetTypeFromData(head.constData(), size_t(head.size())), kVXImageFormatJPEG);
        VXDocRef doc = nullptr;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(out.toUtf8().constData(), nullptr, nullptr, &doc), 0);
        EXPECT_EQ(VXDocGetDepth(doc), 8);
        // The resolution was sent as the text "200" with inches as its unit; the margin of 0.5
        // allows for rounding in the file.
        EXPECT_NEAR(VXDocGetDensityX(doc), 200.0, 0.5);
        EXPECT_EQ(VXDocGetDensityUnit(doc), kVXDensityUnitInch);
        VXDocRelease(doc);
    }
}

// Tries a wrong token, no token and the token found for the port. The first two send "quit", so
// the host's counter would reveal a refused request that was carried out all the same.
TEST_F(ConduitLinkTest, ARequestWithoutTheLaunchTokenIsRefused) {
    const uint16_t port = server->port();
    // The two refusals start at 0, which fails their checks below, so they cannot pass unless the
    // client really got an error.
    VXResult wrong = 0, none = 0, right = 0;
    std::atomic<bool> finished{false};
    std::thread stub([&] {
        CFDictionaryRef reply = nullptr;
        {
            StubClient client(port);
            client.setToken("00000000000000000000000000000000");
            wrong = client.send(makeRequest(QStringLiteral("quit"), {}), &reply);
        }
        {
            StubClient client(port);
            client.setToken(std::string());
            none = client.send(makeRequest(QStringLiteral("quit"), {}), &reply);
        }
        {
            // No token is set here, so the client uses the one its socket found for the port.
            StubClient client(port);
            right = client.send(makeRequest(QStringLiteral("check_load_status"), {}), &reply);
            // Only the accepted request is expected to bring a reply; the refused ones leave the
            // pointer null.
            if (reply) CFRelease(reply);
        }
        finished = true;
    });
    // The accepted request is answered on this thread, so the loop has to turn before the join.
    spinUntil([&] { return finished.load(); }, 20000);
    stub.join();
    EXPECT_EQ(wrong, kVXErrNotAuthorized);
    // Any error will do for the missing token, while the wrong one must give the authorization
    // code.
    EXPECT_NE(none, 0);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(host.quits, 0);
}
