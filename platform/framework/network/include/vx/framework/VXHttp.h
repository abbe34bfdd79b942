#pragma once
// One HTTP request at a time, answered on the calling thread: get() or post() sends
// the request and waits in a local event loop until the reply is complete,
// a deadline passes or the caller's cancel check says stop. Meant for worker
// threads (a background task that looks something up); the GUI thread
// would stop painting while it waits.
//
// Two deadlines: the connect timeout is how long the peer may stay silent
// (nothing received, be it while connecting or later: a server that takes
// the connection and never answers is caught by it as well), the overall
// timeout how long the whole request may take, however the bytes trickle.
//
// Redirects are not followed and certificate errors are never ignored.
// Whatever is logged names the URL without its query and user info, so an
// access token in the query never reaches the log.
//
// An object belongs to the thread of its first get(); later calls come from
// that thread too (the connection to a host is kept between requests).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

#include "vx/core/VXResult.h"

class QIODevice;

class VXHttp {
public:
    // The largest reply body get() accepts unless told otherwise.
    static constexpr int64_t kDefaultMaxBodyBytes = 4 * 1024 * 1024;

    VXHttp();
    ~VXHttp();
    VXHttp(const VXHttp&) = delete;
    VXHttp& operator=(const VXHttp&) = delete;

    void setUrl(const QUrl& url) { mUrl = url; }
    QUrl url() const { return mUrl; }
    // Milliseconds the peer may stay silent; 0 waits as long as the overall
    // timeout allows.
    void setConnectTimeout(int32_t milliseconds) { mConnectTimeoutMs = milliseconds; }
    // Milliseconds the whole request may take; 0 sets no limit.
    void setTimeout(int32_t milliseconds) { mTimeoutMs = milliseconds; }
    // Asked every few milliseconds while a request waits; true aborts it.
    void setCancelCheck(std::function<bool()> check) { mCancelCheck = std::move(check); }
    // A reply body above this size is refused (the transfer is aborted).
    void setMaxBodyBytes(int64_t bytes) { mMaxBodyBytes = bytes; }

    // Sends a GET request to the URL and waits for the whole reply.
    // 0 when the server answered with a status (any status: see
    // httpResultCode); 1005 for an empty or invalid URL, 10060 when a
    // deadline passed, 1007 when cancelled (not logged), 1003 when the host
    // could not be reached, the connection failed or broke, or the body was
    // too large. Failures are logged here, once.
    VXResult get();

    // Sends a POST request with the body (of the content type given) and
    // waits for the whole reply; the codes are get()'s.
    VXResult post(const QByteArray& body, const QByteArray& contentType);

    // Sends a POST request whose body is read from the device as it goes
    // out (a large file is never held in memory): `length` bytes from the
    // device's current position, announced as the Content-Length. The
    // device stays open and belongs to the caller; the codes are get()'s,
    // and 1005 for a device that is not readable or a negative length.
    VXResult post(QIODevice* body, int64_t length, const QByteArray& contentType);

    // Headers sent with every later request (an authorisation, Accept); a
    // header set again replaces its value. Header values are never logged.
    void setHeader(const QByteArray& name, const QByteArray& value);
    void clearHeaders() { mHeaders.clear(); }

    // Whether a request to the URL keeps what it carries private: HTTPS, or
    // plain HTTP to this computer's loopback address (test servers).
    static bool isSecureOrLoopback(const QUrl& url);

    // The last reply judged by its status: 0 for 2xx; for the others the
    // codes of the remote-service classes (1057 for 409, 1091 for 401 and
    // 403, 1099 for 413, 1092 for other errors, 1093 for a redirect or no
    // status).
    VXResult processReply() const;

    // The HTTP status of the last reply; 0 when no status was received.
    int32_t httpResultCode() const { return mStatus; }
    // The body of the last reply (empty after a failure).
    QByteArray readAllBytes() const { return mBody; }
    // A header of the last reply (empty when it had none).
    QByteArray replyHeader(const QByteArray& name) const;

    // The URL as it may be logged: no query, no user info.
    static QString loggableUrl(const QUrl& url);

private:
    VXResult send(const QByteArray& method, const QByteArray* body, QIODevice* stream, int64_t streamLength,
                  const QByteArray& contentType);

    struct Impl;
    std::unique_ptr<Impl> d;
    QUrl mUrl;
    int32_t mConnectTimeoutMs = 0;
    int32_t mTimeoutMs = 0;
    int64_t mMaxBodyBytes = kDefaultMaxBodyBytes;
    std::function<bool()> mCancelCheck;
    int32_t mStatus = 0;
    QByteArray mBody;
    QList<QPair<QByteArray, QByteArray>> mHeaders;
    QList<QPair<QByteArray, QByteArray>> mReplyHeaders;
};

// The name the rest of the framework knows one request by.
using VXHttpOp = VXHttp;
