#pragma once
// The parameters the catalog service starts with: values under the key
// constants below, and two functions the application supplies.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class VXExploreParams {
public:
    // QStringList: folders whose metadata files the catalog does not read.
    static constexpr const char* kIgnoreMetadataPaths = "IgnoreMetadataPaths";
    // bool: watch the catalogued folders for changes.
    static constexpr const char* kEnableWatchedFolders = "EnableWatchedFolders";
    // int: milliseconds between two polled scans of the watched folders.
    static constexpr const char* kTimeBetweenWatchedFolderScanMS = "TimeBetweenWatchedFolderScanMS";
    // int: the data store (2: the local database) and its kind (4: SQLite).
    static constexpr const char* kDatastore = "Datastore";
    static constexpr const char* kDatastoreType = "DatastoreType";
    // bool: check the catalog's consistency once at start.
    static constexpr const char* kRunConsistencyCheck = "RunConsistencyCheck";
    // QStringList: extensions of metadata files ("xmp", ...), not photos.
    static constexpr const char* kMetadataFileExtensions = "MetadataFileExtensions";
    // VXQtPath: the folder that holds the catalog database.
    static constexpr const char* kDatastoreLocation = "DatastoreLocation";

    static constexpr int kDatastoreLocal = 2;
    static constexpr int kDatastoreTypeSQLite = 4;

    void setValue(const char* key, const QVariant& value) { mValues.insert(QString::fromLatin1(key), value); }
    QVariant value(const char* key, const QVariant& fallback = QVariant()) const {
        return mValues.value(QString::fromLatin1(key), fallback);
    }
    bool contains(const char* key) const { return mValues.contains(QString::fromLatin1(key)); }
    // The datastore folder (empty when missing or not a VXQtPath).
    VXQtPath datastoreLocation() const;

    // The application's question whether to recover a damaged catalog from
    // a backup. The service never replaces or repairs a damaged file itself:
    // it refuses it (1070) and leaves recovery to the application's restore.
    using RecoverQuestion = std::function<bool()>;
    // Updates a photo from its settings sidecar: photo path, out "updated".
    using UpdateFromSidecar = std::function<VXResult(const VXQtPath& photoPath, bool* updated)>;
    void setRecoverQuestion(RecoverQuestion question) { mRecover = std::move(question); }
    void setUpdateFromSidecar(UpdateFromSidecar update) { mUpdateFromSidecar = std::move(update); }
    const RecoverQuestion& recoverQuestion() const { return mRecover; }
    const UpdateFromSidecar& updateFromSidecar() const { return mUpdateFromSidecar; }

private:
    QVariantMap mValues;
    RecoverQuestion mRecover;
    UpdateFromSidecar mUpdateFromSidecar;
};
