#pragma once
// The application's answer to the framework's preferences interface. It
// holds nothing: every call goes to the shared settings object, which it
// creates when there is none yet. It answers a fixed, small set of
// preference keys (compared as text); any other key gets 1009, and the two
// reserved operations 1025.

#include "vx/framework/IVXPreferences.h"

class SXSettingsWrapper : public IVXPreferences {
public:
    SXSettingsWrapper() = default;
    ~SXSettingsWrapper() override = default;

    VXResult reservedOperation1() override;
    VXResult setKeyValue(const QString& preference, const VXExploreKey& value) override;
    VXResult setStringValue(const QString& preference, const QString& value) override;
    VXResult setIntValue(const QString& preference, int32_t value) override;
    VXResult intValue(const QString& preference, int32_t* value) override;
    VXResult stringValue(const QString& preference, QString* value) override;
    VXResult keyValue(const QString& preference, VXExploreKey* value) override;
    VXResult reservedOperation2() override;
    void reservedNotification1() override {}
    void reservedNotification2() override {}
};
