// The HTTP client over a scripted server on 127.0.0.1, on the test's own
// thread (the client's wait turns the same event loop the server answers
// on): statuses, refused redirects, the body limit, both deadlines, the
// cancel check, and URLs that leave their query out of the log.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

#include "log_capture.h"
#include "vx/framework/VXHttp.h"

namespace {

// Plays scripted answers to VXHttp::get() and compares the result code, status and body with what
// each script should give. ScriptedServer sends its chunks from timers on the same thread, so it
// makes progress while get() turns the event loop and stands still otherwise. Tests call
// ensureApp() first, because sockets and timers need the application object. The first test takes
// a new server and client for each table row; the second covers cancelling, unusable URLs and the
// form of a URL meant for the log.
void ensureApp() {
    static int argc = 1;
    static char name[] = "vx_fw_http_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Answers every request with its chunks, each sent after its delay; the
// chunk kClose closes the connection.
class ScriptedServer : public QObject {
public:
    // Compared with a chunk's whole content, so a chunk of exactly these bytes is not sent but
    // ends the connection.
    static constexpr const char* kClose = "<close>";
    struct Chunk {
        int delayMs;
        QByteArray bytes;
    };
    explicit ScriptedServer(std::vector<Chunk> script) : mScript(std::move(script)) {
        QObject::connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, hence the loop.
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                socket->setParent(this);
                // Each connection answers its first request (a client may
                // send it again on a new connection).
                auto head = std::make_shared<QByteArray>();
                // The lambda holds head by value, so each connection keeps its own buffer after
                // the loop has moved on.
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
                    // The blank line was seen earlier, so the script is already running on this
                    // connection and must not start twice.
                    if (head->contains("\r\n\r\n")) return;
                    *head += socket->readAll();
                    // A request can arrive in pieces; nothing is answered until its header is
                    // complete.
                    if (!head->contains("\r\n\r\n")) return;
                    mRequest = head->left(head->indexOf("\r\n"));
                    send(socket, 0);
                });
            }
        });
        // Port 0 lets the system pick a free port, which url() reads back.
        mServer.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(const QString& pathAndQuery) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(pathAndQuery));
    }
    QByteArray requestLine() const { return mRequest; }

private:
    // Sends one chunk and then schedules the next, so a delay counts from the previous chunk, not
    // from the request: delays of 0, 100 and 100 ms send at about 0, 100 and 200 ms. After the
    // last chunk the connection stays open unless the script ends with kClose.
    void send(QTcpSocket* socket, size_t index) {
        if (index >= mScript.size()) return;
        // Turns null if the socket is destroyed before the timer fires.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(mScript[index].delayMs, this, [this, guarded, index] {
            if (!guarded) return;
            if (mScript[index].bytes == kClose) {
                guarded->disconnectFromHost();
                return;
            }
            guarded->write(mScript[index].bytes);
            send(guarded, index + 1);
        });
    }
    QTcpServer mServer;
    std::vector<Chunk> mScript;
    QByteArray mRequest;
};

// The length is announced as given and not checked against the bytes that follow, so the caller
// has to match them, as 5 does for "hello".
QByteArray head(const char* status, int length) {
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: " + QByteArray::number(length) +
           "\r\n\r\n";
}

} // namespace

TEST(VXHttp, AnswersStatusesAndRefusesWhatItShouldNot) {
    ensureApp();
    // Where get() fails, status 0 and an empty body are expected even if the server did send "200
    // OK", as in the rows over the body limit.
    struct Row {
        const char* name;
        std::vector<ScriptedServer::Chunk> script;
        int connectMs, overallMs;
        int64_t maxBody;
        VXResult code;
        int status;
        QByteArray body;
    } rows[] = {
        {"200 with a body", {{0, head("200 OK", 5) + "hello"}}, 2000, 5000, 100, kVXNoErr, 200, "hello"},
        {"404 is an answer", {{0, head("404 Not Found", 2) + "no"}}, 2000, 5000, 100, kVXNoErr, 404, "no"},
        {"a redirect is not followed",
         {{0, "HTTP/1.1 302 Found\r\nLocation: http://example.com/\r\nContent-Length: 0\r\n\r\n"}},
         2000,
         5000,
         100,
         kVXNoErr,
         302,
         ""},
        {"a body over the limit (announced)",
         {{0, head("200 OK", 500) + QByteArray(500, 'x')}},
         2000,
         5000,
         100,
         kVXErrUnreadable,
         0,
         ""},
        {"a body over the limit (not announced)",
         {{0, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(500, 'x')}},
         2000,
         5000,
         100,
         kVXErrUnreadable,
         0,
         ""},
        {"silent beyond the connect timeout",
         {{3000, head("200 OK", 0)}},
         150,
         0,
         100,
         kVXErrTimedOut,
         0,
         ""},
        // Each chunk comes within the connect timeout; the whole takes
        // longer than the overall timeout.
        {"a trickle beyond the overall timeout",
         {{0, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n"},
          {100, "a"},
          {100, "b"},
          {100, "c"},
          {100, "d"},
          {100, "e"},
          {100, "f"}},
         400,
         350,
         100,
         kVXErrTimedOut,
         0,
         ""},
        {"the connection closed without an answer",
         {{0, ScriptedServer::kClose}},
         2000,
         5000,
         100,
         kVXErrUnreadable,
         0,
         ""},
    };
    for (Row& row : rows) {
        ScriptedServer server(row.script);
        VXHttp http;
        http.setConnectTimeout(row.connectMs);
        // In the trickle row six letters 100 ms apart need about 600 ms: each gap is within the
        // 400 ms connect timeout, but the sum passes the overall 350 ms.
        http.setTimeout(row.overallMs);
        http.setMaxBodyBytes(row.maxBody);
        // Each row carries the token in its query, so the log is checked for successes and
        // failures alike.
        http.setUrl(server.url("/path?access_token=SECRET"));
        scalora_test::LogCapture log;
        EXPECT_EQ(http.get(), row.code) << row.name;
        EXPECT_EQ(http.httpResultCode(), row.status) << row.name;
        EXPECT_EQ(http.readAllBytes(), row.body) << row.name;
        EXPECT_FALSE(log.contains("SECRET")) << row.name;
    }
}

TEST(VXHttp, CancelInvalidUrlsAndTheLoggableForm) {
    ensureApp();
    // The answer is a minute away, so get() can't end by receiving it before the cancel check says
    // stop.
    ScriptedServer server({{60000, head("200 OK", 0)}});
    VXHttp http;
    http.setUrl(server.url("/slow"));
    int asked = 0;
    // Says no twice and yes the third time, so get() has to keep asking while it waits.
    http.setCancelCheck([&asked] { return ++asked > 2; });
    EXPECT_EQ(http.get(), kVXErrCancelled);
    // The request had reached the server, so the cancel ended a running exchange and not one that
    // hadn't begun.
    EXPECT_EQ(server.requestLine(), "GET /slow HTTP/1.1");

    VXHttp bad;
    // An empty URL, one without a scheme and one without a host.
    for (const char* url : {"", "not a url", "http://"}) {
        bad.setUrl(QUrl(url));
        EXPECT_EQ(bad.get(), kVXErrBadArgument) << url;
    }
    // User name, password, query and fragment are dropped; scheme, host and path stay.
    EXPECT_EQ(VXHttp::loggableUrl(QUrl("https://user:pw@geo.example.com/a/b.json?access_token=SECRET#frag")),
              "https://geo.example.com/a/b.json");
}
