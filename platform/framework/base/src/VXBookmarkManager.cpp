/*
 * Keeps a list of entitled folders without duplicates and asks an optional check whether a path
 * may be used. One mutex guards both the list and the check.
 */
#include "vx/framework/VXBookmarkManager.h"

#include "vx/core/VXLog.h"

VXBookmarkManager* VXBookmarkManager::sharedInstance() {
    static VXBookmarkManager manager;
    return &manager;
}

void VXBookmarkManager::addEntitledPath(const VXQtPath& folder) {
    if (folder.isEmpty()) return;
    QMutexLocker lock(&mLock);
    if (!mPaths.contains(folder)) mPaths.append(folder);
}

QList<VXQtPath> VXBookmarkManager::entitledPaths() const {
    QMutexLocker lock(&mLock);
    return mPaths;
}

// Without a check every path is allowed. The check is copied and called outside the lock, so it
// may use this manager itself. A cancel is returned but not logged.
VXResult VXBookmarkManager::checkOutPath(const VXQtPath& path) {
    Check check;
    {
        QMutexLocker lock(&mLock);
        check = mCheck;
    }
    if (!check) return kVXNoErr;
    const VXResult err = check(path);
    if (err && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "VXBookmarkManager", err, "Access to %s refused",
                        path.toString().toUtf8().constData());
    return err;
}

void VXBookmarkManager::setCheckForTesting(Check check) {
    QMutexLocker lock(&mLock);
    mCheck = std::move(check);
}
