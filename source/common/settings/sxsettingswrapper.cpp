#include "sxsettingswrapper.h"

#include "sxsettings.h"

namespace {

bool is(const QString& preference, const char* key) {
    return preference == QLatin1String(key);
}

} // namespace

VXResult SXSettingsWrapper::reservedOperation1() {
    return kVXErrNotSupported;
}

VXResult SXSettingsWrapper::reservedOperation2() {
    return kVXErrNotSupported;
}

VXResult SXSettingsWrapper::intValue(const QString& preference, int32_t* value) {
    int32_t out = -1;
    VXResult result = kVXNoErr;
    SXSettings* s = SXSettings::sharedInstance();
    if (is(preference, VXPreferenceKeys::kMigration10StartedKey))
        out = s->es10MigrateStarted();
    else if (is(preference, VXPreferenceKeys::kMigration10FinishedKey))
        out = s->es10MigrateFinished();
    else if (is(preference, VXPreferenceKeys::kNimbrelFirstRun))
        out = s->nimbrelFirstRun();
    else if (is(preference, VXPreferenceKeys::kPresetBrowserViewMode))
        out = s->presetBrowserViewMode();
    else
        result = kVXErrUnknownPreference;
    if (value) *value = out;
    return result;
}

VXResult SXSettingsWrapper::setIntValue(const QString& preference, int32_t value) {
    SXSettings* s = SXSettings::sharedInstance();
    if (is(preference, VXPreferenceKeys::kMigration10StartedKey)) {
        s->setES10MigrateStarted(value);
    } else if (is(preference, VXPreferenceKeys::kMigration10FinishedKey)) {
        s->setES10MigrateFinished(value);
    } else if (is(preference, VXPreferenceKeys::kNimbrelFirstRun)) {
        s->setNimbrelFirstRun(value);
    } else if (is(preference, VXPreferenceKeys::kPresetBrowserViewMode)) {
        s->setPresetBrowserViewMode(value);
    } else if (is(preference, VXPreferenceKeys::kLastBrowserColumnMode)) {
        // Kept in memory until the next writeAll.
        s->setLastBrowserColumnMode(value);
        return kVXNoErr;
    } else {
        return kVXErrUnknownPreference;
    }
    s->writeAll();
    return kVXNoErr;
}

VXResult SXSettingsWrapper::stringValue(const QString& preference, QString* value) {
    QString out;
    VXResult result = kVXNoErr;
    SXSettings* s = SXSettings::sharedInstance();
    if (is(preference, VXPreferenceKeys::kLastPresetExportPath))
        out = s->lastPresetExportPath();
    else if (is(preference, VXPreferenceKeys::kEffectsModuleTabNameSelected))
        out = s->effectsModuleTabNameSelected();
    else if (is(preference, VXPreferenceKeys::kNimbrelUserID))
        out = s->nimbrelUserID();
    else
        result = kVXErrUnknownPreference;
    if (value) *value = out;
    return result;
}

VXResult SXSettingsWrapper::setStringValue(const QString& preference, const QString& value) {
    SXSettings* s = SXSettings::sharedInstance();
    if (is(preference, VXPreferenceKeys::kLastPresetExportPath)) {
        s->setLastPresetExportPath(value);
        return kVXNoErr;
    }
    if (is(preference, VXPreferenceKeys::kEffectsModuleTabNameSelected)) {
        s->setEffectsModuleTabNameSelected(value);
    } else if (is(preference, VXPreferenceKeys::kNimbrelUserID)) {
        s->setNimbrelUserID(value);
    } else {
        return kVXErrUnknownPreference;
    }
    s->writeAll();
    return kVXNoErr;
}

VXResult SXSettingsWrapper::keyValue(const QString& preference, VXExploreKey* value) {
    SXSettings* s = SXSettings::sharedInstance();
    if (is(preference, VXPreferenceKeys::kPhotoSettingsSaveCategory)) {
        if (value) *value = s->photoSettingsSaveCategory();
        return kVXNoErr;
    }
    if (is(preference, VXPreferenceKeys::kResizeSettingsSaveCategory)) {
        if (value) *value = s->resizeSettingsSaveCategory();
        return kVXNoErr;
    }
    return kVXErrUnknownPreference;
}

VXResult SXSettingsWrapper::setKeyValue(const QString& preference, const VXExploreKey& value) {
    SXSettings* s = SXSettings::sharedInstance();
    if (is(preference, VXPreferenceKeys::kPhotoSettingsSaveCategory)) {
        s->setPhotoSettingsSaveCategory(value);
        return kVXNoErr;
    }
    if (is(preference, VXPreferenceKeys::kResizeSettingsSaveCategory)) {
        s->setResizeSettingsSaveCategory(value);
        return kVXNoErr;
    }
    return kVXErrUnknownPreference;
}
