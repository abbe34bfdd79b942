#pragma once
// The remote services the application can reach, by type. Only the
// photo-sharing service (type 3) is known; it hands out authorisations and
// publishing interfaces. Its address, the application's key and its secret
// are deployment configuration: the application configures the service from
// its settings before use (nothing is built in), and an unconfigured
// service answers kVXErrRemoteNotConfigured from every request.
//
// One process-wide manager; configuring and creating are safe on any
// thread.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class VXAuthorize;
class VXRemotePublish;

struct VXRemoteServiceConfig {
    VXRemoteServiceConfig(const QUrl& api = QUrl(), const QByteArray& key = QByteArray(),
                          const QByteArray& secret = QByteArray(), const QUrl& upload = QUrl())
        : apiAddress(api), consumerKey(key), consumerSecret(secret), uploadAddress(upload) {}
    QUrl apiAddress;           // "https://api.example.com"; plain http only to 127.0.0.1 (tests)
    QByteArray consumerKey;    // the application's key
    QByteArray consumerSecret; // its secret (kept as a secret by whoever supplies it)
    QUrl uploadAddress; // where uploads go ("https://upload.example.com/"); empty: "/upload" under apiAddress
};

class VXRemoteService {
public:
    explicit VXRemoteService(int32_t type) : mType(type) {}

    int32_t type() const { return mType; }
    // "SmugMug" for type 3.
    QString name() const;

    void configure(const VXRemoteServiceConfig& config);
    bool isConfigured() const;
    QUrl apiAddress() const;
    QUrl uploadAddress() const;

    // A new authorisation with the application's identity, not signed in;
    // the caller owns it.
    VXAuthorize* createAuthorize(const QString& uniqueID, const QString& callback = QString()) const;
    // The authorisation of a stored form (VXAuthorize::toJson), null when it
    // holds no token; the caller owns it.
    VXAuthorize* createAuthorizeFromJson(const QByteArray& json) const;
    // The publishing interface, the caller owns it; null for a service that
    // publishes nothing.
    VXRemotePublish* createPublish() const;

private:
    const int32_t mType;
    mutable std::mutex mMutex;
    VXRemoteServiceConfig mConfig;
};

class VXRemoteServiceMgr {
public:
    static constexpr int32_t kServiceSmugMug = 3;

    static VXRemoteServiceMgr* sharedInstance();

    // The service of the type (not retained, lives as long as the process);
    // null for an unknown type.
    VXRemoteService* remoteServiceWithType(int32_t type);

private:
    std::mutex mMutex;
    std::map<int32_t, std::unique_ptr<VXRemoteService>> mServices;
};
