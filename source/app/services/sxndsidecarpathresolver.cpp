#include "sxndsidecarpathresolver.h"

#include <QFileInfo>

#include "sxphotoservices.h"
#include "vx/core/VXLog.h"

SXNDSidecarPathResolver::SXNDSidecarPathResolver() = default;
SXNDSidecarPathResolver::~SXNDSidecarPathResolver() = default;

QString SXNDSidecarPathResolver::sidecarPathForPhoto(const QString& photoPath, const QString& extension) {
    if (photoPath.isEmpty()) return QString();
    const QFileInfo info(photoPath);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + extension;
}

bool SXNDSidecarPathResolver::isLocalPhoto(const QString& guid) {
    auto svc = SXPhotoServices::shared();
    bool local = false;
    if (!svc) {
        VX_LOG_EVENT(kVXErrCatalogUnavailable);
        return false;
    }
    // A failure was logged by the services; the photo then counts as not local.
    svc->isLocal(guid, &local);
    return local;
}

VXResult SXNDSidecarPathResolver::sidecarPathForGuid(const QString& guid, QString* sidecarPath,
                                                     bool* changed) {
    if (sidecarPath) sidecarPath->clear();
    if (changed) *changed = false;
    if (guid.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    auto svc = SXPhotoServices::shared();
    if (!svc) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QString previous;
    {
        QReadLocker lock(&mLock);
        previous = mCache.value(guid);
    }
    SXCatalogItem item;
    bool found = false;
    if (VXResult err = svc->readItem(guid, &item, &found)) return err;
    if (!found) return kVXNoErr;
    QString path;
    if (item.type == kSXItemVersion) {
        if (!item.isVersion) return VX_LOG_EVENT(1076);
        if (item.originalGuid.isEmpty()) return VX_LOG_EVENT(kVXErrUnknown);
        SXCatalogItem source;
        bool sourceFound = false;
        if (VXResult err = svc->readItem(item.originalGuid, &source, &sourceFound)) return err;
        if (!sourceFound) return 1077; // not logged: a version may outlive its source
        path = sidecarPathForPhoto(source.path, svc->sidecarExtension());
    } else if (item.type == kSXItemPhoto || item.type == kSXItemVideo) {
        path = sidecarPathForPhoto(item.path, svc->sidecarExtension());
    }
    if (changed) *changed = path != previous;
    if (sidecarPath) *sidecarPath = path;
    QWriteLocker lock(&mLock);
    mCache[guid] = path;
    return kVXNoErr;
}

VXResult SXNDSidecarPathResolver::guidForPath(const QString& path, QString* guid) {
    if (guid) guid->clear();
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    auto svc = SXPhotoServices::shared();
    if (!svc) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    QString found;
    if (VXResult err = svc->guidForPath(path, &found)) return err;
    if (guid) *guid = found;
    return kVXNoErr;
}

VXResult SXNDSidecarPathResolver::pathForGuid(const QString& guid, QString* path) {
    if (path) path->clear();
    if (guid.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    auto svc = SXPhotoServices::shared();
    if (!svc) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    SXCatalogItem item;
    bool found = false;
    if (VXResult err = svc->readItem(guid, &item, &found)) return err;
    if (found && (item.type == kSXItemPhoto || item.type == kSXItemVideo) && path) *path = item.path;
    return kVXNoErr;
}
