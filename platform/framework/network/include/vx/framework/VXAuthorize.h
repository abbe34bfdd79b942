#pragma once
// An OAuth 1.0a authorisation of the application with a remote service: the
// application's consumer key and secret (deployment configuration, never
// program text) and, once the user has signed in, the access token and its
// secret. It signs requests with HMAC-SHA1 as RFC 5849 describes (nonce,
// timestamp, the signature base string of the request's method, address and
// parameters) and runs the three steps of the sign-in: a request token, the
// user's approval in a browser, the exchange of the verifier for an access
// token.
//
// Secrets are never logged. The stored form (toJson) holds the access token
// and its secret, so whoever stores it keeps it as a secret (the settings
// put it in the system keyring); it never holds the consumer secret.
//
// Reference counted; the sign-in calls block (see VXHttp) and belong on a
// worker thread, signing itself is safe on any thread.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <mutex>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class VXAuthorize : public CBaseCore {
public:
    using Params = QList<QPair<QByteArray, QByteArray>>; // decoded names and values

    // JSON keys of the stored form.
    static constexpr const char* kKeyID = "id";
    static constexpr const char* kKeyToken = "token";
    static constexpr const char* kKeyTokenSecret = "tokenSecret";
    static constexpr const char* kKeyUser = "user";

    // apiAddress: the service's address (its OAuth steps live under it).
    explicit VXAuthorize(const QUrl& apiAddress = QUrl());

    // The application's identity, a unique id of this authorisation and the
    // address the service sends the user back to ("oob" when empty: the user
    // copies the verifier).
    void initialize(const QByteArray& consumerKey, const QByteArray& consumerSecret, const QString& uniqueID,
                    const QString& callback);
    // The access token after a sign-in (or from the stored form).
    void setToken(const QByteArray& token, const QByteArray& tokenSecret);

    QByteArray consumerKey() const;
    QString uniqueID() const;
    QUrl apiAddress() const { return mApiAddress; }
    bool hasToken() const;
    QByteArray token() const;
    // The account the sign-in belongs to, when known (the service's nickname).
    QString userName() const;
    void setUserName(const QString& name);

    // The stored form and back; createFromJson needs the application's
    // identity again (it is not stored) and answers null for an object
    // without a token.
    QJsonObject toJson() const;
    static VXAuthorize* createFromJson(const QJsonObject& object, const QUrl& apiAddress,
                                       const QByteArray& consumerKey, const QByteArray& consumerSecret);

    // Whether the authorisation can sign a request as a signed-in user: the
    // application's key and secret and an access token with its secret.
    // 0, or kVXErrNullObject (logged) for what lacks one of them.
    VXResult check() const;

    // The Authorization header of a request: the method, the whole address
    // (its query is signed) and the form parameters of an
    // application/x-www-form-urlencoded body (none for a JSON body).
    QByteArray authorizationHeader(const QByteArray& method, const QUrl& url,
                                   const Params& formParams = {}) const;
    // The same with a given nonce and timestamp (tests compare with worked
    // examples); extraOAuth adds oauth_ parameters such as oauth_callback or
    // oauth_verifier.
    QByteArray authorizationHeaderWith(const QByteArray& method, const QUrl& url, const Params& formParams,
                                       const QByteArray& nonce, const QByteArray& timestamp,
                                       const Params& extraOAuth = {}) const;

    // The pieces of the signature, public for their tests.
    static QByteArray percentEncode(const QByteArray& value);
    static QByteArray signatureBaseString(const QByteArray& method, const QUrl& url, const Params& params);
    static QByteArray hmacSha1Signature(const QByteArray& baseString, const QByteArray& consumerSecret,
                                        const QByteArray& tokenSecret);

    // Sign-in, step 1: asks for a request token. 0, or a code of VXAuthorize
    // (see VXRemotePublish for the codes of a service's answer).
    VXResult requestToken();
    // Step 2: the page where the user approves the application (open it in
    // the browser); empty before step 1.
    QUrl authorizeUrl() const;
    // Step 3: exchanges the verifier the user got for the access token.
    VXResult exchangeVerifier(const QByteArray& verifier);
    // Forgets the tokens (signing out).
    void clearToken();

    // Milliseconds each sign-in request may take (default 30 s).
    void setTimeout(int32_t milliseconds) { mTimeoutMs = milliseconds; }

protected:
    ~VXAuthorize() override = default;

private:
    VXResult postOAuthStep(const char* path, const Params& extraOAuth, QByteArray* token, QByteArray* secret);

    mutable std::mutex mMutex;
    QUrl mApiAddress;
    QByteArray mConsumerKey;
    QByteArray mConsumerSecret;
    QString mUniqueID;
    QString mCallback;
    QByteArray mToken;
    QByteArray mTokenSecret;
    QByteArray mRequestToken;
    QByteArray mRequestTokenSecret;
    QString mUserName;
    int32_t mTimeoutMs = 30000;
};
