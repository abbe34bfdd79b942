#pragma once
// The application's local server. It listens on 127.0.0.1 only, on a port
// of its own choosing that it publishes with a per-launch token in the
// product's user-only runtime file (see VXProduct.h); requests without the
// token are refused by the link layer before they get here, and so are
// peers that hold a connection without sending a request (see the limits in
// VXLocalServer.h).
//
// Each request is announced with serverRequest on the connection's thread.
// Receivers connect it with Qt::BlockingQueuedConnection, so the request is
// handled on the receiver's (GUI) thread and the answer is complete when the
// signal returns; the server then sends it.

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLocalServer.h"

// One request in flight: its connection, the request and the response to
// fill. A value that holds references, so it can travel through queued
// connections.
class VXQtServerMsg {
public:
    VXQtServerMsg() = default;
    VXQtServerMsg(VXServerConnectionRef connection, VXHttpMessageRef request, VXHttpMessageRef response);
    VXQtServerMsg(const VXQtServerMsg& other);
    VXQtServerMsg& operator=(const VXQtServerMsg& other);
    ~VXQtServerMsg();

    VXServerConnectionRef connection() const { return mConnection; }
    VXHttpMessageRef request() const { return mRequest; }
    VXHttpMessageRef response() const { return mResponse; }

private:
    VXServerConnectionRef mConnection = nullptr;
    VXHttpMessageRef mRequest = nullptr;
    VXHttpMessageRef mResponse = nullptr;
};
Q_DECLARE_METATYPE(VXQtServerMsg)

class VXQtServer : public QObject {
    Q_OBJECT
public:
    static VXQtServer* sharedInstance();

    // Names the product whose ports the server publishes (channels 1 and 2).
    VXResult initialize(CFStringRef productName);
    // Listens and publishes the port and a new token. 0, or the failure.
    VXResult startListening();
    // The deadlines and slot counts for the next startListening (tests
    // shorten the times; the application keeps the defaults).
    void setConnectionLimits(const VXLocalServer::Limits& limits) { mLimits = limits; }
    // Service discovery: this build never advertises the server off this
    // host. The call is logged and succeeds so that start-up goes on.
    VXResult publish(const QString& domain, const QString& name, const QString& type, bool flag);
    // Stops the server, answering requests that wait for this thread
    // meanwhile, and withdraws the published port.
    void shutdown();

    bool isListening() const;
    uint16_t port() const;
    QString token() const;

signals:
    void serverRequest(VXQtServerMsg message);
    // A connection whose peer presented the launch token, announced before
    // its first request.
    void serverConnectionAdded(VXQtServerMsg message);

private:
    VXQtServer();
    ~VXQtServer() override;
    class Handler;
    std::unique_ptr<Handler> mHandler;
    std::unique_ptr<VXLocalServer> mServer;
    VXLocalServer::Limits mLimits;
    const struct VXProductRecord* mProduct = nullptr;
    std::string mToken;
};

// The framework's network object; the server is its only listener here.
// It also answers whether a server out there can be reached.
class VXQtNetwork : public QObject {
    Q_OBJECT
public:
    static VXQtNetwork* sharedInstance();
    // Stops taking new requests (the first shutdown stage); the server is
    // shut down by the main window afterwards.
    void stopListening();
    bool isListening() const { return mListening; }

    // Whether the host and port of a URL answered the last connection try
    // (http 80, https 443 unless the URL names a port). It never blocks:
    // the answer is the last known one (true while none is known yet), and
    // a new try starts when the last one is older than kProbeAgeMs;
    // reachabilityChanged() follows when a try changes the answer. A URL
    // without a host is never reachable. GUI thread.
    bool isReachable(const QUrl& server);
    // The same, but a try that has not answered yet (the first, or one
    // started because the last answer was too old) is waited for (up to
    // timeoutMs, events running): a question asked once, such as whether to
    // open a dialog that needs the server, gets a fresh answer.
    bool isReachableNow(const QUrl& server, int timeoutMs = kProbeTimeoutMs + 500);
    static constexpr int kProbeTimeoutMs = 3000;
    static constexpr qint64 kProbeAgeMs = 10000;

signals:
    void reachabilityChanged(const QString& hostAndPort, bool reachable);
    // Every try's answer, changed or not.
    void probeFinished(const QString& hostAndPort, bool reachable);

private:
    struct Probe {
        bool known = false;
        bool reachable = true;
        bool running = false;
        qint64 startedMs = 0;
    };
    void startProbe(const QString& host, quint16 port);
    bool mListening = true;
    QHash<QString, Probe> mProbes;
};
