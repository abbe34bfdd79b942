#pragma once
// What the framework's and the application's migration steps ask of the
// user-data migration: the folders and files of the previous version
// (properties by key). Implemented by the application's migration; steps
// take it as an argument and never keep it.

#include <QString>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class IVXUserDataMigrationTools {
public:
    // The previous version's folder that holds "CorruptFiles.log".
    static constexpr const char* kPropertyKeyCorruptFilesLogLocationOld = "CorruptFilesLogLocationOld";
    // The application-data folders of the previous and of this version,
    // where the cloud-sync service keeps its datastore.
    static constexpr const char* kPropertyKeyOrbisLocationOld = "OrbisLocationOld";
    static constexpr const char* kPropertyKeyOrbisLocationNew = "OrbisLocationNew";

    virtual ~IVXUserDataMigrationTools() = default;
    // The property as a folder path: 0, or 1005 when the key is absent (the
    // path is then empty).
    virtual VXResult pathProperty(const QString& key, VXQtPath* path) = 0;
    // Callers that name the lookup "pathForProperty".
    VXResult pathForProperty(const QString& key, VXQtPath* path) { return pathProperty(key, path); }
};
