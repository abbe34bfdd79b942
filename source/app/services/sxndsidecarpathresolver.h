#pragma once
// Answers the non-destructive settings service where a photo's settings
// sidecar lies, and turns photo GUIDs into paths and back, from the catalog.
//
// Sidecar rule: the photo file's folder, the photo file's base name, the
// settings service's sidecar extension. A version's sidecar is its source
// photo's. The last answer per GUID is cached so that a moved or renamed
// photo is reported as changed.
//
// Safe to call from several threads at once.

#include <QMap>
#include <QReadWriteLock>
#include <QString>

#include "vx/core/VXResult.h"

class SXNDSidecarPathResolver {
public:
    SXNDSidecarPathResolver();
    virtual ~SXNDSidecarPathResolver();

    bool isLocalPhoto(const QString& guid);
    // 1005 for an empty GUID; 1076 for an item of the version type that is
    // not a version; 1001 for a version without a source; 1077 when the
    // source photo is gone. Nothing is cached when a step fails.
    VXResult sidecarPathForGuid(const QString& guid, QString* sidecarPath, bool* changed);
    VXResult guidForPath(const QString& path, QString* guid);
    VXResult pathForGuid(const QString& guid, QString* path);

    static QString sidecarPathForPhoto(const QString& photoPath, const QString& extension);

private:
    QReadWriteLock mLock;
    QMap<QString, QString> mCache;
};
