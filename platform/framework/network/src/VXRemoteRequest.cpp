/*
 * Holds the rules for requests to the remote service: which addresses may be contacted, how an
 * HTTP status becomes a VXResult and how a path or next-page address becomes a full URL. resolve()
 * does not test for encryption, so callers pass its result through checkAddress() before they
 * send.
 */
#include "VXRemoteRequest.h"

#include "vx/core/VXLog.h"
#include "vx/framework/VXHttp.h"

namespace VXRemoteRequest {

VXResult checkAddress(const QUrl& url) {
    if (url.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrRemoteNotConfigured,
                        "no address of the remote service is configured");
        return kVXErrRemoteNotConfigured;
    }
    if (!VXHttp::isSecureOrLoopback(url)) {
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrInsecureConnection,
                        "refused to send a request in the clear: %s",
                        VXHttp::loggableUrl(url).toUtf8().constData());
        return kVXErrInsecureConnection;
    }
    return kVXNoErr;
}

// The specific codes are tested before the general >= 400, so 409 means a name in use while 404 is
// a server error. What is left, such as 302, counts as a bad answer.
VXResult codeForStatus(int32_t status) {
    if (status >= 200 && status < 300) return kVXNoErr;
    if (status == 409) return kVXErrRemoteNameInUse;
    if (status == 401 || status == 403) return kVXErrRemoteUnauthorized;
    if (status == 413) return kVXErrRemoteTooLarge;
    if (status >= 400) return kVXErrRemoteServerError;
    return kVXErrRemoteBadAnswer;
}

// Gives an empty URL when the address is refused, which callers have to test for.
QUrl resolve(const QUrl& apiAddress, const QString& pathOrUrl) {
    const QUrl given(pathOrUrl);
    if (given.isRelative() || given.host().isEmpty()) {
        QUrl url = apiAddress;
        QString base = url.path();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        // Split by hand because setPath() would encode the question mark as part of the path.
        // Below an API path of "/base/", "x?count=100" gives the path "/base/x" and the query
        // "count=100".
        const int query = pathOrUrl.indexOf(QLatin1Char('?'));
        QString path = query >= 0 ? pathOrUrl.left(query) : pathOrUrl;
        if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
        url.setPath(base + path, QUrl::TolerantMode);
        if (query >= 0) url.setQuery(pathOrUrl.mid(query + 1), QUrl::TolerantMode);
        return url;
    }
    // An absolute address from an answer (a next page) may only lead back to
    // the same service: elsewhere the signed request would tell another host
    // who we are.
    if (given.host().compare(apiAddress.host(), Qt::CaseInsensitive) != 0 ||
        given.port() != apiAddress.port() ||
        given.scheme().compare(apiAddress.scheme(), Qt::CaseInsensitive) != 0)
        return QUrl();
    return given;
}

} // namespace VXRemoteRequest
