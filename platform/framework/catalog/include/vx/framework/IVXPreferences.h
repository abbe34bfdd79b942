#pragma once
// How the framework's services (the catalog service, the preset browser, the
// export-preset command) reach a few of the application's preferences
// without knowing its settings object. A preference is named by one of the
// constants of VXPreferenceKeys. Results: 0 answered, 1009 a key the
// operation does not know, 1025 an operation the implementation does not
// support. The order of the operations is part of the contract.

#include <QString>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class IVXPreferences {
public:
    virtual ~IVXPreferences() = default;
    virtual VXResult reservedOperation1() = 0;
    virtual VXResult setKeyValue(const QString& preference, const VXExploreKey& value) = 0;
    virtual VXResult setStringValue(const QString& preference, const QString& value) = 0;
    virtual VXResult setIntValue(const QString& preference, int32_t value) = 0;
    virtual VXResult intValue(const QString& preference, int32_t* value) = 0;
    virtual VXResult stringValue(const QString& preference, QString* value) = 0;
    virtual VXResult keyValue(const QString& preference, VXExploreKey* value) = 0;
    virtual VXResult reservedOperation2() = 0;
    virtual void reservedNotification1() = 0;
    virtual void reservedNotification2() = 0;
};

// The framework's names of the preferences it asks for. The two save
// categories are also the store keys under which the application keeps them.
struct VXPreferenceKeys {
    static constexpr const char* kMigration10StartedKey = "Migration10Started";
    static constexpr const char* kMigration10FinishedKey = "Migration10Finished";
    static constexpr const char* kNimbrelFirstRun = "NimbrelFirstRun";
    static constexpr const char* kPresetBrowserViewMode = "PresetBrowserViewMode";
    static constexpr const char* kLastBrowserColumnMode = "LastBrowserColumnMode";
    static constexpr const char* kLastPresetExportPath = "LastPresetExportPath";
    static constexpr const char* kEffectsModuleTabNameSelected = "EffectsModuleTabNameSelected";
    static constexpr const char* kNimbrelUserID = "NimbrelUserID";
    static constexpr const char* kPhotoSettingsSaveCategory = "PhotoSettingsSaveCategory";
    static constexpr const char* kResizeSettingsSaveCategory = "ResizeSettingsSaveCategory";
};
