#pragma once
// A reverse geocoder on this machine for tests and benchmarks: a plain HTTP
// server on 127.0.0.1 that answers each GET as its mode says (a JSON body,
// an empty body, a 500, or nothing at all while keeping the connection),
// after an optional delay. It records every request target (path and
// query) and lives on the thread that created it, whose event loop must
// run while requests come in.
//
// Header-only: link Qt Network.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace scalora_test {

class GeocoderStub : public QObject {
public:
    enum class Mode { Reply, EmptyBody, ServerError, Stall };

    explicit GeocoderStub(QObject* parent = nullptr) : QObject(parent) {
        QObject::connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { readRequests(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool listen() { return mServer.listen(QHostAddress::LocalHost, 0); }
    // The host setting that names this server.
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }

    void setMode(Mode mode) { mMode = mode; }
    void setDelayMs(int ms) { mDelayMs = ms; }
    // The body of Mode::Reply, the same for every request...
    void setBody(const QByteArray& body) {
        mResponder = [body](const QByteArray&) { return body; };
    }
    // ... or made from the request target.
    void setResponder(std::function<QByteArray(const QByteArray& target)> responder) {
        mResponder = std::move(responder);
    }
    // Called with each request's target as it arrives, before the answer.
    void setOnRequest(std::function<void(const QByteArray& target)> hook) { mOnRequest = std::move(hook); }

    QList<QByteArray> targets() const { return mTargets; }
    int requestCount() const { return mTargets.size(); }

private:
    void readRequests(QTcpSocket* socket) {
        QByteArray& buffer = mBuffers[socket];
        buffer += socket->readAll();
        for (int end = buffer.indexOf("\r\n\r\n"); end >= 0; end = buffer.indexOf("\r\n\r\n")) {
            const QByteArray head = buffer.left(end);
            buffer.remove(0, end + 4);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            const QByteArray target = requestLine.size() >= 2 ? requestLine[1] : QByteArray();
            mTargets << target;
            if (mOnRequest) mOnRequest(target);
            if (mMode == Mode::Stall) continue;
            QPointer<QTcpSocket> guarded(socket);
            const QByteArray answer = response(target);
            auto send = [guarded, answer] {
                if (guarded && guarded->state() == QAbstractSocket::ConnectedState) guarded->write(answer);
            };
            if (mDelayMs > 0)
                QTimer::singleShot(mDelayMs, Qt::PreciseTimer, this, send);
            else
                send();
        }
    }

    QByteArray response(const QByteArray& target) const {
        if (mMode == Mode::ServerError)
            return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: "
                   "keep-alive\r\n\r\n";
        const QByteArray body = mMode == Mode::Reply && mResponder ? mResponder(target) : QByteArray();
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: "
               "keep-alive\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    QTcpServer mServer;
    Mode mMode = Mode::Reply;
    int mDelayMs = 0;
    std::function<QByteArray(const QByteArray&)> mResponder;
    std::function<void(const QByteArray&)> mOnRequest;
    QList<QByteArray> mTargets;
    QHash<QTcpSocket*, QByteArray> mBuffers;
};

} // namespace scalora_test
