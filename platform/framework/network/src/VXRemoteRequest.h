#pragma once
// What the remote-service classes share about talking to a service: the
// address check (HTTPS, or plain HTTP to loopback only), the meaning of an
// answer's status, and the limits every request keeps.

#include <QByteArray>
#include <QUrl>

#include <cstdint>

#include "vx/core/VXResult.h"

namespace VXRemoteRequest {

// The log category of every remote-service message.
inline constexpr const char* kLogCategory = "VXRemote";
// No answer of the service's interface comes near this (a long gallery list
// is paged); a bigger body is refused, not parsed.
inline constexpr int64_t kMaxAnswerBytes = 2 * 1024 * 1024;
inline constexpr int32_t kConnectTimeoutMs = 20000;

// 0 when a request to the address may be sent; kVXErrInsecureConnection
// (logged, without the query) when it would go in the clear to another host,
// kVXErrRemoteNotConfigured when there is no address at all.
VXResult checkAddress(const QUrl& url);

// The code of an answer's HTTP status: 0 for 2xx, kVXErrRemoteNameInUse for
// 409, kVXErrRemoteUnauthorized for 401 and 403, kVXErrRemoteTooLarge for 413, kVXErrRemoteBadAnswer for a
// redirect or no status, kVXErrRemoteServerError for the other errors.
VXResult codeForStatus(int32_t status);

// The service's path or address made absolute against its API address: a
// path is appended, a full address must lie on the API address's host.
QUrl resolve(const QUrl& apiAddress, const QString& pathOrUrl);

} // namespace VXRemoteRequest
