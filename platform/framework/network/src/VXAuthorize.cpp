/*
 * Signs requests with OAuth 1.0a and walks the user through sign-in. requestToken fetches a
 * temporary token, authorizeUrl builds the page address where the user approves it, and
 * exchangeVerifier trades it for the lasting token; the steps must run in that order. Both network
 * steps go through postOAuthStep, which signs with the same authorizationHeaderWith that ordinary
 * requests reach through authorizationHeader. Keys, tokens and the user name are read and written
 * under mMutex, which is released before a request is sent because signing takes it again. toJson
 * and createFromJson carry a finished sign-in across runs.
 */
#include "vx/framework/VXAuthorize.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>

#include "VXRemoteRequest.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXHttp.h"

namespace {

// Resolved against mApiAddress. The first and third are posted to by postOAuthStep; the middle one
// is only turned into an address by authorizeUrl.
constexpr const char* kRequestTokenPath = "/services/oauth/1.0a/getRequestToken";
constexpr const char* kAuthorizePath = "/services/oauth/1.0a/authorize";
constexpr const char* kAccessTokenPath = "/services/oauth/1.0a/getAccessToken";

// application/x-www-form-urlencoded pairs ("+" is a space), decoded.
VXAuthorize::Params decodeForm(const QByteArray& encoded) {
    VXAuthorize::Params params;
    for (const QByteArray& pair : encoded.split('&')) {
        if (pair.isEmpty()) continue;
        // Splits at the first "=" only, so "a=b=c" gives the value "b=c", and a pair without "="
        // becomes a name with an empty value.
        const int equals = pair.indexOf('=');
        QByteArray name = equals >= 0 ? pair.left(equals) : pair;
        QByteArray value = equals >= 0 ? pair.mid(equals + 1) : QByteArray();
        // Must come before the percent-decoding: "a%2Bb+c" becomes "a+b c", while the other order
        // would turn the encoded plus into a space too.
        name.replace('+', ' ');
        value.replace('+', ' ');
        params.append({QByteArray::fromPercentEncoding(name), QByteArray::fromPercentEncoding(value)});
    }
    return params;
}

// Four 32-bit words from the system's generator are 16 bytes, written as 32 hex digits, which
// percent-encoding leaves unchanged.
QByteArray newNonce() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

} // namespace

VXAuthorize::VXAuthorize(const QUrl& apiAddress) : mApiAddress(apiAddress) {}

void VXAuthorize::initialize(const QByteArray& consumerKey, const QByteArray& consumerSecret,
                             const QString& uniqueID, const QString& callback) {
    std::lock_guard lock(mMutex);
    mConsumerKey = consumerKey;
    mConsumerSecret = consumerSecret;
    mUniqueID = uniqueID;
    mCallback = callback;
}

// Token and secret change under one lock, so a request being signed on another thread can't pair a
// new token with the old secret.
void VXAuthorize::setToken(const QByteArray& token, const QByteArray& tokenSecret) {
    std::lock_guard lock(mMutex);
    mToken = token;
    mTokenSecret = tokenSecret;
}

// Drops a half-finished sign-in as well: without the request token authorizeUrl is empty and
// exchangeVerifier refuses. The application's key and secret stay, so a new sign-in can start at
// once.
void VXAuthorize::clearToken() {
    std::lock_guard lock(mMutex);
    mToken.clear();
    mTokenSecret.clear();
    mRequestToken.clear();
    mRequestTokenSecret.clear();
    mUserName.clear();
}

QByteArray VXAuthorize::consumerKey() const {
    std::lock_guard lock(mMutex);
    return mConsumerKey;
}

QString VXAuthorize::uniqueID() const {
    std::lock_guard lock(mMutex);
    return mUniqueID;
}

bool VXAuthorize::hasToken() const {
    std::lock_guard lock(mMutex);
    return !mToken.isEmpty();
}

QByteArray VXAuthorize::token() const {
    std::lock_guard lock(mMutex);
    return mToken;
}

QString VXAuthorize::userName() const {
    std::lock_guard lock(mMutex);
    return mUserName;
}

void VXAuthorize::setUserName(const QString& name) {
    std::lock_guard lock(mMutex);
    mUserName = name;
}

// Only a lasting token counts here; a pending request token still gives kVXErrNullObject. The log
// says which half is missing but holds no key or token.
VXResult VXAuthorize::check() const {
    std::lock_guard lock(mMutex);
    if (!mConsumerKey.isEmpty() && !mConsumerSecret.isEmpty() && !mToken.isEmpty() && !mTokenSecret.isEmpty())
        return kVXNoErr;
    VXLogWithParams(kVXLogError, VXRemoteRequest::kLogCategory, kVXErrNullObject,
                    "the authorisation cannot sign requests (%s)",
                    mConsumerKey.isEmpty() || mConsumerSecret.isEmpty() ? "no application key or secret"
                                                                        : "not signed in");
    return kVXErrNullObject;
}

// Leaves out the application's key and secret, which createFromJson takes from its caller, and the
// request token, so an unfinished sign-in is not stored.
QJsonObject VXAuthorize::toJson() const {
    std::lock_guard lock(mMutex);
    QJsonObject object;
    object.insert(QLatin1String(kKeyID), mUniqueID);
    object.insert(QLatin1String(kKeyToken), QString::fromUtf8(mToken));
    object.insert(QLatin1String(kKeyTokenSecret), QString::fromUtf8(mTokenSecret));
    if (!mUserName.isEmpty()) object.insert(QLatin1String(kKeyUser), mUserName);
    return object;
}

VXAuthorize* VXAuthorize::createFromJson(const QJsonObject& object, const QUrl& apiAddress,
                                         const QByteArray& consumerKey, const QByteArray& consumerSecret) {
    const QByteArray token = object.value(QLatin1String(kKeyToken)).toString().toUtf8();
    const QByteArray secret = object.value(QLatin1String(kKeyTokenSecret)).toString().toUtf8();
    // A form written while signed out holds empty texts and ends here with null, as does one with
    // missing or non-text values. Otherwise the caller owns the returned object.
    if (token.isEmpty() || secret.isEmpty()) return nullptr;
    auto* authorize = new VXAuthorize(apiAddress);
    authorize->initialize(consumerKey, consumerSecret, object.value(QLatin1String(kKeyID)).toString(),
                          QString());
    authorize->setToken(token, secret);
    authorize->setUserName(object.value(QLatin1String(kKeyUser)).toString());
    return authorize;
}

QByteArray VXAuthorize::percentEncode(const QByteArray& value) {
    // RFC 3986 unreserved characters (letters, digits, "-", ".", "_", "~")
    // stay, everything else is %XX with upper-case digits: QByteArray's own
    // encoding is exactly that.
    return value.toPercentEncoding();
}

QByteArray VXAuthorize::signatureBaseString(const QByteArray& method, const QUrl& url, const Params& params) {
    // The base URI: scheme and host in lower case, the port only when it is
    // not the scheme's default, the path as sent, no query or fragment.
    const QString scheme = url.scheme().toLower();
    QByteArray base = scheme.toLatin1() + "://" + url.host(QUrl::FullyEncoded).toLower().toLatin1();
    const int port = url.port();
    if (port > 0 && !((scheme == QLatin1String("http") && port == 80) ||
                      (scheme == QLatin1String("https") && port == 443)))
        base += ':' + QByteArray::number(port);
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    base += path.isEmpty() ? QByteArrayLiteral("/") : path;

    // Query parameters are signed together with the OAuth and form ones. They are decoded first so
    // that every parameter is encoded exactly once, in the same way, below.
    Params all = decodeForm(url.query(QUrl::FullyEncoded).toLatin1());
    all += params;
    QList<QPair<QByteArray, QByteArray>> encoded;
    encoded.reserve(all.size());
    for (const auto& param : all)
        encoded.append({percentEncode(param.first), percentEncode(param.second)});
    // Sorts the encoded bytes by name, then by value, so repeated names have a fixed order: b=2,
    // a=3, a=1 becomes "a=1&a=3&b=2". The server builds the same text, and any difference in order
    // changes the signature.
    std::sort(encoded.begin(), encoded.end());
    QByteArray normalized;
    for (const auto& param : encoded) {
        if (!normalized.isEmpty()) normalized += '&';
        normalized += param.first + '=' + param.second;
    }
    // The joined parameters are encoded a second time, as the standard demands: a space in a value
    // is "%20" in normalized and "%2520" here.
    return method.toUpper() + '&' + percentEncode(base) + '&' + percentEncode(normalized);
}

QByteArray VXAuthorize::hmacSha1Signature(const QByteArray& baseString, const QByteArray& consumerSecret,
                                          const QByteArray& tokenSecret) {
    // The "&" stays even when there is no token secret yet, as in the first sign-in step, where
    // the key is the consumer secret followed by a bare "&".
    const QByteArray key = percentEncode(consumerSecret) + '&' + percentEncode(tokenSecret);
    return QMessageAuthenticationCode::hash(baseString, key, QCryptographicHash::Sha1).toBase64();
}

// Takes a new nonce and the current time on each call, so a header belongs to one request; a
// repeated request needs a new header.
QByteArray VXAuthorize::authorizationHeader(const QByteArray& method, const QUrl& url,
                                            const Params& formParams) const {
    return authorizationHeaderWith(method, url, formParams, newNonce(),
                                   QByteArray::number(QDateTime::currentSecsSinceEpoch()));
}

QByteArray VXAuthorize::authorizationHeaderWith(const QByteArray& method, const QUrl& url,
                                                const Params& formParams, const QByteArray& nonce,
                                                const QByteArray& timestamp, const Params& extraOAuth) const {
    QByteArray consumerKey, consumerSecret, token, tokenSecret;
    {
        std::lock_guard lock(mMutex);
        consumerKey = mConsumerKey;
        consumerSecret = mConsumerSecret;
        // The lasting token wins, and the request token signs only while there is none. Both lines
        // test mToken, so token and secret come from the same pair. The copies let the signing run
        // without the lock.
        token = mToken.isEmpty() ? mRequestToken : mToken;
        tokenSecret = mToken.isEmpty() ? mRequestTokenSecret : mTokenSecret;
    }
    Params oauth{{"oauth_consumer_key", consumerKey},
                 {"oauth_nonce", nonce},
                 {"oauth_signature_method", "HMAC-SHA1"},
                 {"oauth_timestamp", timestamp},
                 {"oauth_version", "1.0"}};
    if (!token.isEmpty()) oauth.append({"oauth_token", token});
    oauth += extraOAuth;
    // formParams enter the signature but not the header, so the caller must send the same ones in
    // the body. The signature is appended afterwards because it can't cover itself.
    const QByteArray signature =
        hmacSha1Signature(signatureBaseString(method, url, oauth + formParams), consumerSecret, tokenSecret);
    oauth.append({"oauth_signature", signature});
    QByteArray header = "OAuth ";
    for (int i = 0; i < oauth.size(); ++i) {
        if (i > 0) header += ", ";
        header += percentEncode(oauth[i].first) + "=\"" + percentEncode(oauth[i].second) + '"';
    }
    return header;
}

// Callers must not hold mMutex: signing locks it and the request blocks until answered. The two
// outputs are written only on success.
VXResult VXAuthorize::postOAuthStep(const char* path, const Params& extraOAuth, QByteArray* token,
                                    QByteArray* secret) {
    const QUrl url = VXRemoteRequest::resolve(mApiAddress, QString::fromLatin1(path));
    // Checked before anything is signed, so no header with a token leaves for an address that is
    // refused.
    if (const VXResult checked = VXRemoteRequest::checkAddress(url)) return checked;
    VXHttp http;
    http.setUrl(url);
    http.setTimeout(mTimeoutMs);
    http.setConnectTimeout(VXRemoteRequest::kConnectTimeoutMs);
    // The answer is a short form; a body over 65536 bytes makes the request fail instead of being
    // kept in memory.
    http.setMaxBodyBytes(64 * 1024);
    http.setHeader("Authorization", authorizationHeaderWith(
                                        "POST", url, {}, newNonce(),
                                        QByteArray::number(QDateTime::currentSecsSinceEpoch()), extraOAuth));
    if (const VXResult sent = http.post(QByteArray(), "application/x-www-form-urlencoded")) return sent;
    // post() reports success for any HTTP answer, a 401 or a redirect included, so the status
    // needs its own test before the body is read as a token.
    if (const VXResult status = VXRemoteRequest::codeForStatus(http.httpResultCode())) {
        VXLogWithParams(kVXLogError, VXRemoteRequest::kLogCategory, status,
                        "sign-in step %s answered HTTP %d", path, http.httpResultCode());
        return status;
    }
    QByteArray gotToken, gotSecret;
    for (const auto& param : decodeForm(http.readAllBytes())) {
        if (param.first == "oauth_token") gotToken = param.second;
        if (param.first == "oauth_token_secret") gotSecret = param.second;
    }
    if (gotToken.isEmpty() || gotSecret.isEmpty()) {
        VXLogWithParams(kVXLogError, VXRemoteRequest::kLogCategory, kVXErrRemoteBadAnswer,
                        "sign-in step %s answered without a token", path);
        return kVXErrRemoteBadAnswer;
    }
    *token = gotToken;
    *secret = gotSecret;
    return kVXNoErr;
}

VXResult VXAuthorize::requestToken() {
    QString callback;
    {
        std::lock_guard lock(mMutex);
        // With both pairs empty, the first step is signed with the application's key alone and
        // sends no oauth_token. The old sign-in is therefore gone even if the request then fails.
        mToken.clear();
        mTokenSecret.clear();
        mRequestToken.clear();
        mRequestTokenSecret.clear();
        // "oob" is OAuth's word for no callback address: the user is shown a code to bring back by
        // hand.
        callback = mCallback.isEmpty() ? QStringLiteral("oob") : mCallback;
    }
    QByteArray token, secret;
    if (const VXResult result =
            postOAuthStep(kRequestTokenPath, {{"oauth_callback", callback.toUtf8()}}, &token, &secret))
        return result;
    std::lock_guard lock(mMutex);
    mRequestToken = token;
    mRequestTokenSecret = secret;
    return kVXNoErr;
}

QUrl VXAuthorize::authorizeUrl() const {
    std::lock_guard lock(mMutex);
    // Empty before requestToken has succeeded and again after the exchange, so callers should test
    // the result before opening it.
    if (mRequestToken.isEmpty()) return QUrl();
    QUrl url = VXRemoteRequest::resolve(mApiAddress, QString::fromLatin1(kAuthorizePath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("oauth_token"), QString::fromUtf8(mRequestToken));
    query.addQueryItem(QStringLiteral("Access"), QStringLiteral("Full"));
    query.addQueryItem(QStringLiteral("Permissions"), QStringLiteral("Modify"));
    url.setQuery(query);
    return url;
}

VXResult VXAuthorize::exchangeVerifier(const QByteArray& verifier) {
    {
        std::lock_guard lock(mMutex);
        if (mRequestToken.isEmpty()) {
            VXLogWithParams(kVXLogError, VXRemoteRequest::kLogCategory, kVXErrBadArgument,
                            "no request token to exchange");
            return kVXErrBadArgument;
        }
    }
    QByteArray token, secret;
    if (const VXResult result =
            postOAuthStep(kAccessTokenPath, {{"oauth_verifier", verifier.trimmed()}}, &token, &secret))
        return result;
    std::lock_guard lock(mMutex);
    // The request token is spent once exchanged. Both pairs are swapped under one lock, so no
    // signer finds the object between the two.
    mRequestToken.clear();
    mRequestTokenSecret.clear();
    mToken = token;
    mTokenSecret = secret;
    return kVXNoErr;
}
