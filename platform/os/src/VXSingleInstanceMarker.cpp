#include "vx/os/VXSingleInstanceMarker.h"

#include <QDir>
#include <QLockFile>

#include <unistd.h>

namespace {

QString runtimeBase() {
    QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (xdg.startsWith('/') && QDir(xdg).exists()) return xdg;
    QString fallback = QDir::tempPath() + "/scalora-runtime-" + QString::number(::getuid());
    QDir().mkpath(fallback);
    QFile::setPermissions(fallback, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return fallback;
}

QString safeName(QString key) {
    for (QChar& c : key)
        if (c == '/' || c == '\\' || c.unicode() < 0x20) c = '_';
    return key;
}

} // namespace

VXSingleInstanceMarker::VXSingleInstanceMarker(const QString& key)
    : mPath(runtimeBase() + "/" + safeName(key) + ".lock"), mLock(std::make_unique<QLockFile>(mPath)) {
    // Never stale by age: a run may last for days. Staleness is decided by
    // whether the owner process still lives.
    mLock->setStaleLockTime(0);
}

VXSingleInstanceMarker::~VXSingleInstanceMarker() {
    release();
}

VXSingleInstanceMarker::Result VXSingleInstanceMarker::acquire() {
    if (mHeld) return Result::Acquired;
    if (mLock->tryLock(0)) {
        mHeld = true;
        return Result::Acquired;
    }
    if (mLock->error() == QLockFile::LockFailedError) {
        // tryLock already removes a lock whose owner is gone; one more try
        // covers an owner that ended between the two looks.
        if (mLock->removeStaleLockFile() && mLock->tryLock(0)) {
            mHeld = true;
            return Result::Acquired;
        }
        return Result::HeldByOther;
    }
    return Result::Failed;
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
