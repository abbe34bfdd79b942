/*
 * Hands out remote services by type number and builds the authorize and publish objects from the
 * configuration a service holds. The manager makes a service on first request and keeps owning it,
 * so callers only borrow the pointer. A service should be configured before its create methods are
 * called, since they pass on the addresses and keys set at that moment.
 */
#include "vx/framework/VXRemoteServiceMgr.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "vx/framework/VXAuthorize.h"
#include "vx/framework/VXRemotePublish.h"

QString VXRemoteService::name() const {
    return mType == VXRemoteServiceMgr::kServiceSmugMug ? QStringLiteral("SmugMug") : QString();
}

void VXRemoteService::configure(const VXRemoteServiceConfig& config) {
    std::lock_guard lock(mMutex);
    mConfig = config;
}

bool VXRemoteService::isConfigured() const {
    std::lock_guard lock(mMutex);
    // The host is checked as well because a QUrl such as "/path" is valid without one. The upload
    // address is not required here.
    return mConfig.apiAddress.isValid() && !mConfig.apiAddress.host().isEmpty() &&
           !mConfig.consumerKey.isEmpty() && !mConfig.consumerSecret.isEmpty();
}

QUrl VXRemoteService::apiAddress() const {
    std::lock_guard lock(mMutex);
    return mConfig.apiAddress;
}

QUrl VXRemoteService::uploadAddress() const {
    std::lock_guard lock(mMutex);
    return mConfig.uploadAddress;
}

VXAuthorize* VXRemoteService::createAuthorize(const QString& uniqueID, const QString& callback) const {
    std::lock_guard lock(mMutex);
    auto* authorize = new VXAuthorize(mConfig.apiAddress);
    authorize->initialize(mConfig.consumerKey, mConfig.consumerSecret, uniqueID, callback);
    return authorize;
}

VXAuthorize* VXRemoteService::createAuthorizeFromJson(const QByteArray& json) const {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Damaged text and JSON whose top level is not an object, such as "[]", give null before the
    // lock is taken.
    if (!document.isObject()) return nullptr;
    std::lock_guard lock(mMutex);
    return VXAuthorize::createFromJson(document.object(), mConfig.apiAddress, mConfig.consumerKey,
                                       mConfig.consumerSecret);
}

VXRemotePublish* VXRemoteService::createPublish() const {
    if (mType != VXRemoteServiceMgr::kServiceSmugMug) return nullptr;
    // The two getters lock mMutex themselves, so this method takes no lock of its own.
    auto* publish = new VXRemotePublish(apiAddress());
    publish->setUploadAddress(uploadAddress());
    return publish;
}

VXRemoteServiceMgr* VXRemoteServiceMgr::sharedInstance() {
    static VXRemoteServiceMgr manager;
    return &manager;
}

VXRemoteService* VXRemoteServiceMgr::remoteServiceWithType(int32_t type) {
    if (type != kServiceSmugMug) return nullptr;
    std::lock_guard lock(mMutex);
    // The first request leaves an empty slot here, which is filled under the same lock, so threads
    // asking at once get the same service.
    auto& service = mServices[type];
    if (!service) service = std::make_unique<VXRemoteService>(type);
    return service.get();
}
