/*
 * Works out where a photo's sidecar file lies and translates between catalog guids and file paths.
 * Lookups go through the shared SXPhotoServices, and those returning a VXResult give
 * kVXErrCatalogUnavailable when there is none. The last sidecar path of each guid is kept in
 * mCache under mLock, only to tell whether it has changed: the catalog is still read on every
 * call.
 */
#include "sxndsidecarpathresolver.h"

#include <QFileInfo>

#include "sxphotoservices.h"
#include "vx/core/VXLog.h"

namespace {

// Hands the code back unchanged so a caller can log and return in one statement; success and
// cancellation leave no log entry.
VXResult logged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "sxndsidecarpathresolver.qt", line);
    return err;
}

} // namespace

SXNDSidecarPathResolver::SXNDSidecarPathResolver() = default;
SXNDSidecarPathResolver::~SXNDSidecarPathResolver() = default;

QString SXNDSidecarPathResolver::sidecarPathForPhoto(const QString& photoPath, const QString& extension) {
    if (photoPath.isEmpty()) return QString();
    const QFileInfo info(photoPath);
    // Only the last suffix is replaced: "/a/b.c.nef" with "xmp" gives "/a/b.c.xmp".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('.') + extension;
}

bool SXNDSidecarPathResolver::isLocalPhoto(const QString& guid) {
    auto svc = SXPhotoServices::shared();
    bool local = false;
    if (!svc) {
        logged(kVXErrCatalogUnavailable, __LINE__);
        return false;
    }
    logged(svc->isLocal(guid, &local), __LINE__);
    return local;
}

VXResult SXNDSidecarPathResolver::sidecarPathForGuid(const QString& guid, QString* sidecarPath,
                                                     bool* changed) {
    if (sidecarPath) sidecarPath->clear();
    if (changed) *changed = false;
    if (guid.isEmpty()) return logged(kVXErrBadArgument, __LINE__);
    auto svc = SXPhotoServices::shared();
    if (!svc) return logged(kVXErrCatalogUnavailable, __LINE__);
    QString previous;
    {
        // The lock covers just the copy, not the catalog reads below. An unknown guid yields an
        // empty string, so its first non-empty path counts as changed.
        QReadLocker lock(&mLock);
        previous = mCache.value(guid);
    }
    SXCatalogItem item;
    bool found = false;
    if (VXResult err = svc->readItem(guid, &item, &found)) return logged(err, __LINE__);
    // An unknown guid is no error: the path stays empty and the cache is left as it was.
    if (!found) return kVXNoErr;
    QString path;
    if (item.type == kSXItemVersion) {
        // A version has its sidecar beside its source photo, so the path comes from the item
        // behind originalGuid.
        if (!item.isVersion) return logged(1076, __LINE__);
        if (item.originalGuid.isEmpty()) return logged(kVXErrUnknown, __LINE__);
        SXCatalogItem source;
        bool sourceFound = false;
        if (VXResult err = svc->readItem(item.originalGuid, &source, &sourceFound))
            return logged(err, __LINE__);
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
    if (path.isEmpty()) return logged(kVXErrBadArgument, __LINE__);
    auto svc = SXPhotoServices::shared();
    if (!svc) return logged(kVXErrCatalogUnavailable, __LINE__);
    QString found;
    if (VXResult err = svc->guidForPath(path, &found)) return logged(err, __LINE__);
    if (guid) *guid = found;
    return kVXNoErr;
}

VXResult SXNDSidecarPathResolver::pathForGuid(const QString& guid, QString* path) {
    if (path) path->clear();
    if (guid.isEmpty()) return logged(kVXErrBadArgument, __LINE__);
    auto svc = SXPhotoServices::shared();
    if (!svc) return logged(kVXErrCatalogUnavailable, __LINE__);
    SXCatalogItem item;
    bool found = false;
    if (VXResult err = svc->readItem(guid, &item, &found)) return logged(err, __LINE__);
    // A version gives an empty path and kVXNoErr here; its source is not followed, unlike in
    // sidecarPathForGuid.
    if (found && (item.type == kSXItemPhoto || item.type == kSXItemVideo) && path) *path = item.path;
    return kVXNoErr;
}
