#pragma once
// The folders the user chose (export destinations, import folders), kept so
// that later runs may use them, and the check a caller makes before it
// writes under a path. On this platform any path the process can reach may
// be used, so the check allows every path; tests install a check of their
// own to see that callers stop when a path is refused.

#include <QList>
#include <QMutex>
#include <QStringList>

#include <functional>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtPath.h"

class VXBookmarkManager {
public:
    static VXBookmarkManager* sharedInstance();

    // Records a folder the user chose (once; empty paths are ignored).
    void addEntitledPath(const VXQtPath& folder);
    QList<VXQtPath> entitledPaths() const;

    // 0 when the path may be used now; otherwise the check's code (the
    // refusal is logged here, once).
    VXResult checkOutPath(const VXQtPath& path);

    // A check in place of the platform's (an empty function restores it).
    using Check = std::function<VXResult(const VXQtPath&)>;
    void setCheckForTesting(Check check);

private:
    mutable QMutex mLock;
    QList<VXQtPath> mPaths;
    Check mCheck;
};
