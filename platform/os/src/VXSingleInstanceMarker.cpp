#include "vx/os/VXSingleInstanceMarker.h"

#include <QDir>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"

namespace {

// The runtime file's own checked folder; empty when none can be had.
QString runtimeBase() {
    std::string base;
    if (VXRuntimeBaseFolder(&base, true) != kVXNoErr) return QString();
    return QString::fromStdString(base);
}

// A marker file that is ours: a plain file this user owns. One that another
// user put there (or a link) says nothing about our runs.
bool ownMarkerFile(const QString& path, bool* exists) {
    struct stat st {};
    *exists = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    return !*exists || (S_ISREG(st.st_mode) && st.st_uid == ::getuid());
}

QString safeName(QString key) {
    for (QChar& c : key)
        if (c == '/' || c == '\\' || c.unicode() < 0x20) c = '_';
    return key;
}

} // namespace

VXSingleInstanceMarker::VXSingleInstanceMarker(const QString& key) {
    const QString base = runtimeBase();
    mFolder = base;
    mPath = base.isEmpty() ? QString() : base + "/" + safeName(key) + ".lock";
    mLock = std::make_unique<QLockFile>(mPath);
    // Never stale by age: a run may last for days. Staleness is decided by
    // whether the owner process still lives.
    mLock->setStaleLockTime(0);
}

VXSingleInstanceMarker::~VXSingleInstanceMarker() {
    release();
}

VXSingleInstanceMarker::Result VXSingleInstanceMarker::acquire() {
    if (mHeld) return Result::Acquired;
    if (mPath.isEmpty()) {
        VXLogWithParams(kVXLogError, "VXSingleInstanceMarker", kVXErrFileWrite,
                        "No private runtime folder for the single-instance marker");
        return Result::Failed;
    }
    bool exists = false;
    if (!ownMarkerFile(mPath, &exists)) {
        // Not ours: never trusted. The folder is ours and private, so the
        // file can go; when it cannot, the start is refused by name.
        VXLogWithParams(kVXLogError, "VXSingleInstanceMarker", 0,
                        "%s belongs to another user or is no plain file; it is removed",
                        QFile::encodeName(mPath).constData());
        if (::unlink(QFile::encodeName(mPath).constData()) != 0) {
            VXLogWithParams(kVXLogError, "VXSingleInstanceMarker", kVXErrFileWrite,
                            "The single-instance marker in %s cannot be made",
                            QFile::encodeName(mFolder).constData());
            return Result::Failed;
        }
    }
    if (mLock->tryLock(0)) {
        markHeld();
        return Result::Acquired;
    }
    if (mLock->error() == QLockFile::LockFailedError) {
        // tryLock already removes a lock whose owner is gone; one more try
        // covers an owner that ended between the two looks.
        if (mLock->removeStaleLockFile() && mLock->tryLock(0)) {
            markHeld();
            return Result::Acquired;
        }
        return Result::HeldByOther;
    }
    return Result::Failed;
}

void VXSingleInstanceMarker::markHeld() {
    mHeld = true;
    // Only this user may read who holds it.
    ::chmod(QFile::encodeName(mPath).constData(), 0600);
}

QString VXSingleInstanceMarker::folder() const {
    return mFolder;
}

void VXSingleInstanceMarker::release() {
    if (mHeld) mLock->unlock();
    mHeld = false;
}

QString VXSingleInstanceMarker::path() const {
    return mPath;
}

qint64 VXSingleInstanceMarker::ownerProcessID() const {
    qint64 pid = 0;
    QString host, app;
    return mLock->getLockInfo(&pid, &host, &app) ? pid : 0;
}
