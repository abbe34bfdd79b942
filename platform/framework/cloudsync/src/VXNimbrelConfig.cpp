/*
 * Holds the sync account's and this computer's settings in memory and turns them into JSON and
 * back. fromJson merges into the current values, toJson writes the full set, and clear drops what
 * belongs to the account. None of these touches a file; a deriving class does that by overriding
 * save.
 */
#include "vx/framework/VXNimbrelConfig.h"

#include <QJsonValue>

#include "vx/core/VXLog.h"

namespace {

// A missing key or a value of another type leaves the current value alone, while an empty string
// that is present does replace it.
void takeString(const QJsonObject& json, const char* key, QString* value) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isString()) *value = v.toString();
}

// Numbers are not accepted as booleans: a stored 1 is ignored and the current value stays.
void takeBool(const QJsonObject& json, const char* key, bool* value) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (v.isBool()) *value = v.toBool();
}

} // namespace

VXResult VXNimbrelConfig::save() {
    // Only a deriving class knows where the configuration lives.
    return VX_LOG_EVENT(kVXErrNotSupported);
}

// Changes memory only, so a stored copy keeps the account until the configuration is saved. A new
// field that belongs to the account has to be reset here as well.
void VXNimbrelConfig::clear() {
    mOnline = false;
    mUserID.clear();
    mSecret.clear();
    mStorageBucket.clear();
    mStorageID.clear();
    mStorageSecret.clear();
    mAuthorizations = QJsonObject();
    mAuthorizationID.clear();
    mEnrolled = false;
    mLastExtrasCheck.clear();
    mCanSignIn = false;
    // The client's own identity (name, id) and its preferences stay: they
    // belong to this computer, not to the account that signed out.
}

void VXNimbrelConfig::saveStorageAuthorization(const QJsonObject& authorization, const QString& id) {
    // The entry sits under one fixed key, so a new authorization replaces the last one, and the id
    // is set along with it so that the two match.
    mAuthorizations.insert(QLatin1String(kCurrentAuthorization), authorization);
    mAuthorizationID = id;
}

// Every key is written even when its value is empty or false. That matters for fromJson, which
// keeps the current value for a missing key: leaving out empty ones would let a cleared value
// survive a reload.
QJsonObject VXNimbrelConfig::toJson() const {
    QJsonObject json;
    json.insert(QLatin1String(kKeyOnline), mOnline);
    json.insert(QLatin1String(kKeyClientName), mClientName);
    json.insert(QLatin1String(kKeyClientGuid), mClientGuid);
    json.insert(QLatin1String(kKeyUserID), mUserID);
    json.insert(QLatin1String(kKeySecret), mSecret);
    json.insert(QLatin1String(kKeyStorageBucket), mStorageBucket);
    json.insert(QLatin1String(kKeyStorageID), mStorageID);
    json.insert(QLatin1String(kKeyStorageSecret), mStorageSecret);
    json.insert(QLatin1String(kKeyAuthorizations), mAuthorizations);
    json.insert(QLatin1String(kKeyAuthorizationID), mAuthorizationID);
    json.insert(QLatin1String(kKeyImageSize), mImageSize);
    json.insert(QLatin1String(kKeyEnrolled), mEnrolled);
    json.insert(QLatin1String(kKeyWriteSidecars), mWriteSidecars);
    json.insert(QLatin1String(kKeyLastExtrasCheck), mLastExtrasCheck);
    json.insert(QLatin1String(kKeyCanSignIn), mCanSignIn);
    return json;
}

// Reading an older or partial object is fine, as fields it lacks keep what they had. For the same
// reason, loading over a signed-in configuration can mix two accounts unless clear is called
// first.
void VXNimbrelConfig::fromJson(const QJsonObject& json) {
    takeBool(json, kKeyOnline, &mOnline);
    takeString(json, kKeyClientName, &mClientName);
    takeString(json, kKeyClientGuid, &mClientGuid);
    takeString(json, kKeyUserID, &mUserID);
    takeString(json, kKeySecret, &mSecret);
    takeString(json, kKeyStorageBucket, &mStorageBucket);
    takeString(json, kKeyStorageID, &mStorageID);
    takeString(json, kKeyStorageSecret, &mStorageSecret);
    const QJsonValue auth = json.value(QLatin1String(kKeyAuthorizations));
    if (auth.isObject()) mAuthorizations = auth.toObject();
    takeString(json, kKeyAuthorizationID, &mAuthorizationID);
    const QJsonValue size = json.value(QLatin1String(kKeyImageSize));
    // toInt gives 0 for a number that is not whole: 1600 is read as 1600, but 1600.5 becomes 0.
    if (size.isDouble()) mImageSize = size.toInt();
    takeBool(json, kKeyEnrolled, &mEnrolled);
    takeBool(json, kKeyWriteSidecars, &mWriteSidecars);
    takeString(json, kKeyLastExtrasCheck, &mLastExtrasCheck);
    takeBool(json, kKeyCanSignIn, &mCanSignIn);
}
