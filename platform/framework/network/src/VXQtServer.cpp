/*
 * Runs a local server for the product and passes its events to Qt code as signals, and keeps a
 * cache of which remote hosts accept a TCP connection. initialize() has to find the product before
 * startListening() can create the server and publish its port and token. From then on the nested
 * Handler turns server callbacks into signals carrying a VXQtServerMsg, until shutdown() sets its
 * stopping flag. The reachability half does not need that server: isReachable() answers from
 * mProbes and starts probes in the background, and isReachableNow() waits a limited time for one.
 */
#include "vx/framework/VXQtServer.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QTimer>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>

#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"

// Takes its own references, so a message can wait in a queued signal after the server callback has
// returned. Request and response are null when the message only announces a connection.
VXQtServerMsg::VXQtServerMsg(VXServerConnectionRef connection, VXHttpMessageRef request,
                             VXHttpMessageRef response)
    : mConnection(connection), mRequest(request), mResponse(response) {
    VXServerConnectionRetain(mConnection);
    VXHttpMessageRetain(mRequest);
    VXHttpMessageRetain(mResponse);
}

VXQtServerMsg::VXQtServerMsg(const VXQtServerMsg& other)
    : VXQtServerMsg(other.mConnection, other.mRequest, other.mResponse) {}

VXQtServerMsg& VXQtServerMsg::operator=(const VXQtServerMsg& other) {
    if (this == &other) return *this;
    // The new objects are retained before the old ones are released, so nothing a release sets off
    // can free them before they are stored.
    VXServerConnectionRetain(other.mConnection);
    VXHttpMessageRetain(other.mRequest);
    VXHttpMessageRetain(other.mResponse);
    VXServerConnectionRelease(mConnection);
    VXHttpMessageRelease(mRequest);
    VXHttpMessageRelease(mResponse);
    mConnection = other.mConnection;
    mRequest = other.mRequest;
    mResponse = other.mResponse;
    return *this;
}

VXQtServerMsg::~VXQtServerMsg() {
    VXServerConnectionRelease(mConnection);
    VXHttpMessageRelease(mRequest);
    VXHttpMessageRelease(mResponse);
}

// Receives the server's callbacks, which can come on connection threads, and emits them as signals
// of mOwner. The pointer is not counted; the owner holds this handler and so outlives it.
class VXQtServer::Handler : public VXLocalServer::Handler {
public:
    explicit Handler(VXQtServer* owner) : mOwner(owner) {}
    std::atomic<bool> stopping{false};

    void connectionAdded(VXServerConnectionRef connection) override {
        if (stopping) return;
        emit mOwner->serverConnectionAdded(VXQtServerMsg(connection, nullptr, nullptr));
    }
    void handleRequest(VXServerConnectionRef connection, VXHttpMessageRef request,
                       VXHttpMessageRef response) override {
        if (stopping) return; // answered empty
        emit mOwner->serverRequest(VXQtServerMsg(connection, request, response));
    }

private:
    VXQtServer* mOwner;
};

VXQtServer::VXQtServer() : mHandler(std::make_unique<Handler>(this)) {
    // Queued signals copy their arguments through the meta-type system, so the type has to be
    // registered before the first one is emitted.
    qRegisterMetaType<VXQtServerMsg>("VXQtServerMsg");
}

VXQtServer::~VXQtServer() = default;

VXQtServer* VXQtServer::sharedInstance() {
    static VXQtServer* server = new VXQtServer; // lives until the process ends
    return server;
}

// A failed lookup leaves mProduct null, and startListening() then refuses to run.
VXResult VXQtServer::initialize(CFStringRef productName) {
    mProduct = VXProductGetProduct(productName, nullptr);
    if (!mProduct) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    return kVXNoErr;
}

VXResult VXQtServer::startListening() {
    if (!mProduct) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // A second call while running succeeds without a new token, so the published port and token
    // stay valid.
    if (mServer && mServer->IsRunning()) return kVXNoErr;
    mToken = VXProductGenerateIPCToken();
    if (mToken.empty()) return VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
    // Cleared before Start(), since a flag left by an earlier shutdown() would make the handler
    // drop the first connections.
    mHandler->stopping = false;
    mServer = std::make_unique<VXLocalServer>();
    mServer->SetLimits(mLimits);
    if (VXResult err = mServer->Start(mToken, mHandler.get())) return VXLogEvent(err, __FILE__, __LINE__);
    // Both channels reach this one server: the filter plug-in's link (1) and
    // a second instance's hand-off (2).
    for (int32_t channel : {kVXIPCChannelPlugin, kVXIPCChannelInstance}) {
        // Publishing waits for Start() because it needs the server's port. If either channel
        // fails, the server is stopped and the whole start counts as failed.
        if (VXResult err = VXProductPublishIPCPort(mProduct, channel, mServer->Port(), mToken)) {
            mServer->Stop();
            return VXLogEvent(err, __FILE__, __LINE__);
        }
    }
    VXLogWithParams(kVXLogInfo, "VXQtServer", 0, "Listening on 127.0.0.1:%u",
                    static_cast<unsigned>(mServer->Port()));
    return kVXNoErr;
}

VXResult VXQtServer::publish(const QString& domain, const QString& name, const QString& type, bool) {
    VXLogWithParams(kVXLogInfo, "VXQtServer", 0, "Not advertising %s (%s%s) off this host.",
                    name.toUtf8().constData(), type.toUtf8().constData(), domain.toUtf8().constData());
    return kVXNoErr;
}

void VXQtServer::shutdown() {
    // Set before Stop(), so that callbacks still arriving return at once instead of emitting more
    // signals.
    mHandler->stopping = true;
    if (mServer) {
        // Events are pumped only on the thread this object lives on, since queued calls to it are
        // delivered there.
        QThread* gui = thread();
        mServer->Stop([gui] {
            // A connection thread may be blocked in a queued call to this
            // thread: let it through (the receiver answers empty while
            // closing).
            if (QThread::currentThread() == gui && QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        mServer.reset();
    }
    if (mProduct) VXProductUnpublishIPCPorts(mProduct);
}

bool VXQtServer::isListening() const {
    return mServer && mServer->IsRunning();
}
uint16_t VXQtServer::port() const {
    return mServer ? mServer->Port() : 0;
}
QString VXQtServer::token() const {
    return QString::fromStdString(mToken);
}

VXQtNetwork* VXQtNetwork::sharedInstance() {
    static VXQtNetwork* network = new VXQtNetwork;
    return network;
}

void VXQtNetwork::stopListening() {
    mListening = false;
}

// Answers at once from the last finished probe; for an address not seen before that is the initial
// value of its Probe. Answers are kept per host and port, so https without a port is looked up as
// host:443 and any other scheme as host:80. A new probe starts when none is running and the last
// one began at least kProbeAgeMs ago.
bool VXQtNetwork::isReachable(const QUrl& server) {
    const QString host = server.host();
    if (!server.isValid() || host.isEmpty()) return false;
    const int fallback = server.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    const quint16 port = quint16(server.port(fallback));
    const QString name = host + QLatin1Char(':') + QString::number(port);
    Probe& probe = mProbes[name];
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!probe.running && (!probe.known || now - probe.startedMs >= kProbeAgeMs)) startProbe(host, port);
    return probe.reachable;
}

// Like isReachable(), but waits up to timeoutMs if a probe is running. On timeout the cached
// answer is returned as it stands.
bool VXQtNetwork::isReachableNow(const QUrl& server, int timeoutMs) {
    const bool answer = isReachable(server);
    if (!server.isValid() || server.host().isEmpty()) return answer;
    const int fallback = server.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    const QString name = server.host() + QLatin1Char(':') + QString::number(server.port(fallback));
    if (!mProbes.value(name).running) return answer;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // With the loop as context this connection ends with it, and the name check ignores probes of
    // other hosts that finish meanwhile.
    connect(this, &VXQtNetwork::probeFinished, &loop, [&loop, name](const QString& finished, bool) {
        if (finished == name) loop.quit();
    });
    timer.start(timeoutMs);
    if (mProbes.value(name).running) loop.exec(QEventLoop::ExcludeUserInputEvents);
    return mProbes.value(name).reachable;
}

void VXQtNetwork::startProbe(const QString& host, quint16 port) {
    const QString name = host + QLatin1Char(':') + QString::number(port);
    Probe& probe = mProbes[name];
    probe.running = true;
    probe.startedMs = QDateTime::currentMSecsSinceEpoch();
    // A connection try and nothing sent: the socket and its timer go with
    // the first answer.
    auto* socket = new QTcpSocket(this);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Runs once per probe, for whichever comes first: connection, error or timeout. Timer and
    // socket are disconnected before abort(), so a signal from closing cannot run it again.
    // deleteLater() is needed because the socket may be emitting at this moment.
    auto finish = [this, socket, timer, name](bool reachable) {
        timer->stop();
        timer->disconnect(this);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        Probe& p = mProbes[name];
        const bool changed = !p.known || p.reachable != reachable;
        p.known = true;
        p.running = false;
        p.reachable = reachable;
        // The entry is complete before either signal goes out, so a slot that calls isReachable()
        // sees the new answer. probeFinished is sent even without a change, because
        // isReachableNow() waits for it.
        if (changed) emit reachabilityChanged(name, reachable);
        emit probeFinished(name, reachable);
    };
    connect(socket, &QTcpSocket::connected, this, [finish] { finish(true); });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [finish](QAbstractSocket::SocketError) { finish(false); });
    connect(timer, &QTimer::timeout, this, [finish] { finish(false); });
    timer->start(kProbeTimeoutMs);
    socket->connectToHost(host, port);
}

#include "vx/framework/moc_VXQtServer.cpp"
