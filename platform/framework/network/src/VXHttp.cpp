#include "vx/framework/VXHttp.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "VXRemoteRequest.h"
#include "vx/core/VXLog.h"

namespace {

constexpr const char* kLogCategory = "VXHttp";
// How often a waiting request asks its cancel check: short enough that a
// cancel feels immediate, long enough to cost nothing.
constexpr int kCancelPollMs = 25;

VXResult logged(VXResult code, const QByteArray& method, const QUrl& url, const char* what, int detail = 0) {
    VXLogWithParams(kVXLogError, kLogCategory, code, "%s %s: %s (%d)", method.constData(),
                    VXHttp::loggableUrl(url).toUtf8().constData(), what, detail);
    return code;
}

} // namespace

struct VXHttp::Impl {
    std::unique_ptr<QNetworkAccessManager> manager;
};

VXHttp::VXHttp() : d(std::make_unique<Impl>()) {}

VXHttp::~VXHttp() = default;

QString VXHttp::loggableUrl(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

bool VXHttp::isSecureOrLoopback(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme != QLatin1String("http")) return false;
    // Only the loopback addresses themselves: a name ("localhost") is
    // whatever the resolver says it is.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

void VXHttp::setHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& header : mHeaders) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    mHeaders.append({name, value});
}

QByteArray VXHttp::replyHeader(const QByteArray& name) const {
    for (const auto& header : mReplyHeaders)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return header.second;
    return QByteArray();
}

VXResult VXHttp::get() {
    return send(QByteArrayLiteral("GET"), nullptr, nullptr, 0, QByteArray());
}

VXResult VXHttp::post(const QByteArray& body, const QByteArray& contentType) {
    return send(QByteArrayLiteral("POST"), &body, nullptr, 0, contentType);
}

VXResult VXHttp::post(QIODevice* body, int64_t length, const QByteArray& contentType) {
    if (!body || !body->isReadable() || length < 0) {
        mStatus = 0;
        mBody.clear();
        mReplyHeaders.clear();
        return logged(kVXErrBadArgument, "POST", mUrl, "no readable body to send");
    }
    return send(QByteArrayLiteral("POST"), nullptr, body, length, contentType);
}

VXResult VXHttp::processReply() const {
    return VXRemoteRequest::codeForStatus(mStatus);
}

VXResult VXHttp::send(const QByteArray& method, const QByteArray* body, QIODevice* stream,
                      int64_t streamLength, const QByteArray& contentType) {
    mStatus = 0;
    mBody.clear();
    mReplyHeaders.clear();
    if (mUrl.isEmpty() || !mUrl.isValid() || mUrl.host().isEmpty())
        return logged(kVXErrBadArgument, method, mUrl, "not a URL that can be requested");
    if (mCancelCheck && mCancelCheck()) return kVXErrCancelled;
    if (!d->manager) d->manager = std::make_unique<QNetworkAccessManager>();

    QNetworkRequest request(mUrl);
    // A redirect could take the query (and a token in it) to another host or
    // to plain HTTP: it counts as an answer of its own and is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (mConnectTimeoutMs > 0) request.setTransferTimeout(mConnectTimeoutMs);
    for (const auto& header : mHeaders)
        request.setRawHeader(header.first, header.second);
    if (body || stream) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (stream) request.setHeader(QNetworkRequest::ContentLengthHeader, qlonglong(streamLength));

    enum class Outcome { Running, Finished, TimedOut, Cancelled, TooLarge };
    Outcome outcome = Outcome::Running;
    std::unique_ptr<QNetworkReply> reply(stream ? d->manager->post(request, stream)
                                         : body ? d->manager->post(request, *body)
                                                : d->manager->get(request));
    QEventLoop loop;
    auto stop = [&](Outcome why) {
        if (outcome != Outcome::Running) return;
        outcome = why;
        reply->abort(); // finishes the reply, which ends the loop
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        if (outcome == Outcome::Running) outcome = Outcome::Finished;
        loop.quit();
    });
    const int64_t maxBody = mMaxBodyBytes;
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        bool known = false;
        const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && maxBody >= 0 && length > maxBody) stop(Outcome::TooLarge);
    });
    // The body is counted as it arrives (a reply need not announce its
    // length).
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (maxBody >= 0 && reply->bytesAvailable() > maxBody) stop(Outcome::TooLarge);
    });
    QTimer overall;
    overall.setSingleShot(true);
    QObject::connect(&overall, &QTimer::timeout, &loop, [&] { stop(Outcome::TimedOut); });
    if (mTimeoutMs > 0) overall.start(mTimeoutMs);
    QTimer poll;
    if (mCancelCheck) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (mCancelCheck()) stop(Outcome::Cancelled);
        });
        poll.start(kCancelPollMs);
    }
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    overall.stop();
    poll.stop();
    if (outcome == Outcome::Running) outcome = Outcome::Finished; // finished before the loop ran

    switch (outcome) {
    case Outcome::Cancelled:
        return kVXErrCancelled;
    case Outcome::TimedOut:
        return logged(kVXErrTimedOut, method, mUrl, "no complete answer in time, ms", mTimeoutMs);
    case Outcome::TooLarge:
        return logged(kVXErrUnreadable, method, mUrl, "reply larger than the limit, bytes", int(maxBody));
    default:
        break;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0) {
        mStatus = status.toInt();
        mBody = reply->readAll();
        mReplyHeaders = reply->rawHeaderPairs();
        return kVXNoErr;
    }
    // No status at all. The reply's error text is not logged: it quotes the
    // whole URL, query included.
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        return logged(kVXErrTimedOut, method, mUrl, "the server stayed silent, ms", mConnectTimeoutMs);
    // A certificate that cannot be trusted is never ignored: it is a code of
    // its own, so callers can tell it from a host that is down.
    if (error == QNetworkReply::SslHandshakeFailedError)
        return logged(kVXErrInsecureConnection, method, mUrl, "the secure connection failed, network error",
                      int(error));
    return logged(kVXErrUnreadable, method, mUrl, "no answer, network error", int(error));
}
