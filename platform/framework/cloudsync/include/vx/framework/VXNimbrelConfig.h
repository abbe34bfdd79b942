#pragma once
// The cloud-sync service's configuration: the account and storage settings
// of this computer's sync client and their JSON form. The base keeps the
// values and converts them; where they are stored (a settings file of the
// application) is the application's business, so save() is the deriving
// class's to answer.

#include <QJsonObject>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class VXNimbrelConfig : public CBaseCore {
public:
    // The name under which the current storage authorisation is stored.
    static constexpr const char* kCurrentAuthorization = "current";

    // JSON keys of the stored form.
    static constexpr const char* kKeyOnline = "online";
    static constexpr const char* kKeyClientName = "clientName";
    static constexpr const char* kKeyClientGuid = "clientGuid";
    static constexpr const char* kKeyUserID = "userID";
    static constexpr const char* kKeySecret = "secret";
    static constexpr const char* kKeyStorageBucket = "storageBucket";
    static constexpr const char* kKeyStorageID = "storageID";
    static constexpr const char* kKeyStorageSecret = "storageSecret";
    static constexpr const char* kKeyAuthorizations = "authorizations";
    static constexpr const char* kKeyAuthorizationID = "authorizationID";
    static constexpr const char* kKeyImageSize = "imageSize";
    static constexpr const char* kKeyEnrolled = "enrolled";
    static constexpr const char* kKeyWriteSidecars = "writeSidecars";
    static constexpr const char* kKeyLastExtrasCheck = "lastExtrasCheck";
    static constexpr const char* kKeyCanSignIn = "canSignIn";

    VXNimbrelConfig() = default;

    // Whether cloud sync is offered for this product at all.
    virtual bool isEnabled() const { return false; }
    // Writes the configuration where the deriving class keeps it. The base
    // keeps it nowhere, so it cannot claim to have saved anything.
    virtual VXResult save();

    // Back to the values of a configuration never signed in.
    virtual void clear();

    // Whether the next use of the service is its first run on this
    // computer (after an account reset, for instance). The application
    // keeps it in its settings (and saves them); the base only for the run.
    virtual bool nimbrelFirstRun() const { return mFirstRun; }
    virtual void setNimbrelFirstRun(bool firstRun) { mFirstRun = firstRun; }

    QString getUserID() const { return mUserID; }
    void setUserID(const QString& id) { mUserID = id; }
    QString getSecret() const { return mSecret; }
    void setSecret(const QString& secret) { mSecret = secret; }
    QString getClientName() const { return mClientName; }
    void setClientName(const QString& name) { mClientName = name; }
    QString getClientGuid() const { return mClientGuid; }
    void setClientGuid(const QString& guid) { mClientGuid = guid; }
    QString getStorageBucket() const { return mStorageBucket; }
    void setStorageBucket(const QString& bucket) { mStorageBucket = bucket; }
    QString getStorageID() const { return mStorageID; }
    void setStorageID(const QString& id) { mStorageID = id; }
    QString getStorageSecret() const { return mStorageSecret; }
    void setStorageSecret(const QString& secret) { mStorageSecret = secret; }
    bool isOnline() const { return mOnline; }
    void setOnline(bool online) { mOnline = online; }
    bool isEnrolled() const { return mEnrolled; }
    void setEnrolled(bool enrolled) { mEnrolled = enrolled; }
    bool getWriteSidecars() const { return mWriteSidecars; }
    void setWriteSidecars(bool write) { mWriteSidecars = write; }
    QString getLastExtrasCheck() const { return mLastExtrasCheck; }
    void setLastExtrasCheck(const QString& when) { mLastExtrasCheck = when; }
    // The preview size setting; 0 means "never set".
    int32_t getImageSize() const { return mImageSize; }
    void setImageSize(int32_t size) { mImageSize = size; }
    // Whether the account allows signing in from this client.
    bool getCanSignInFlag() const { return mCanSignIn; }
    void setCanSignInFlag(bool can) { mCanSignIn = can; }

    // The storage authorisations by name (kCurrentAuthorization is the one
    // in use) and the identifier of the current one.
    QJsonObject getAuthorizations() const { return mAuthorizations; }
    void saveStorageAuthorization(const QJsonObject& authorization, const QString& id);
    QString getAuthorizationID() const { return mAuthorizationID; }

    QJsonObject toJson() const;
    // Takes every known key the object holds; a missing key or one of
    // another type keeps the current value, so a partial or damaged file
    // never turns a configured client into a blank one field by field.
    void fromJson(const QJsonObject& json);

protected:
    ~VXNimbrelConfig() override = default;

private:
    bool mOnline = false;
    QString mClientName;
    QString mClientGuid;
    QString mUserID;
    QString mSecret;
    QString mStorageBucket;
    QString mStorageID;
    QString mStorageSecret;
    QJsonObject mAuthorizations;
    QString mAuthorizationID;
    int32_t mImageSize = 0;
    bool mEnrolled = false;
    bool mWriteSidecars = false;
    QString mLastExtrasCheck;
    bool mCanSignIn = false;
    bool mFirstRun = true;
};
