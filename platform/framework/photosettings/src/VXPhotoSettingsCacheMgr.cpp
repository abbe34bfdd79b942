#include "vx/framework/VXPhotoSettingsCacheMgr.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "vx/core/VXLog.h"

VXPhotoSettingsCacheMgr* VXPhotoSettingsCacheMgr::sharedInstance() {
    static VXPhotoSettingsCacheMgr* shared =
        new VXPhotoSettingsCacheMgr(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                    QStringLiteral("/PhotoSettingsCache"));
    return shared;
}

VXPhotoSettingsCacheMgr::VXPhotoSettingsCacheMgr(const QString& folder) : mFolder(folder) {}

namespace {

// Owners and names become file names by their UTF-8 bytes in hex: nothing
// a caller passes can leave the cache's folder.
QString fileName(const QString& name) {
    return QString::fromLatin1(name.toUtf8().toHex());
}

} // namespace

bool VXPhotoSettingsCacheMgr::safeName(const QString& name) {
    return !name.isEmpty() && name.size() <= 100;
}

VXResult VXPhotoSettingsCacheMgr::store(const QString& owner, const QString& name, const QByteArray& data) {
    if (!safeName(owner) || !safeName(name)) return VX_LOG_EVENT(kVXErrInternal);
    std::lock_guard<std::mutex> guard(mLock);
    if (mShutDown) return VX_LOG_EVENT(kVXErrNotFound);
    if (!QDir().mkpath(mFolder + QLatin1Char('/') + fileName(owner))) return VX_LOG_EVENT(kVXErrFileWrite);
    QSaveFile file(mFolder + QLatin1Char('/') + fileName(owner) + QLatin1Char('/') + fileName(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return VX_LOG_EVENT(kVXErrFileWrite);
    return kVXNoErr;
}

QByteArray VXPhotoSettingsCacheMgr::entry(const QString& owner, const QString& name) const {
    if (!safeName(owner) || !safeName(name)) return {};
    std::lock_guard<std::mutex> guard(mLock);
    QFile file(mFolder + QLatin1Char('/') + fileName(owner) + QLatin1Char('/') + fileName(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int32_t VXPhotoSettingsCacheMgr::entryCount(const QString& owner) const {
    if (!safeName(owner)) return 0;
    std::lock_guard<std::mutex> guard(mLock);
    return int32_t(QDir(mFolder + QLatin1Char('/') + fileName(owner)).entryList(QDir::Files).size());
}

VXResult VXPhotoSettingsCacheMgr::removeRefs(const QStringList& owners) {
    std::lock_guard<std::mutex> guard(mLock);
    VXResult result = kVXNoErr;
    for (const QString& owner : owners) {
        if (!safeName(owner)) continue; // names nothing the cache stores
        QDir dir(mFolder + QLatin1Char('/') + fileName(owner));
        if (dir.exists() && !dir.removeRecursively()) result = VX_LOG_EVENT(kVXErrFileWrite);
    }
    return result;
}

VXResult VXPhotoSettingsCacheMgr::purge(VXProgress* progress) {
    std::lock_guard<std::mutex> guard(mLock);
    const QStringList owners = QDir(mFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (progress)
        if (VXResult err = VXProgressDoProgressBeginStage(progress, "Updating Caches", owners.size()))
            return err;
    VXResult result = kVXNoErr;
    for (int32_t i = 0; i < owners.size(); ++i) {
        QDir dir(mFolder + QLatin1Char('/') + owners.at(i));
        if (!dir.removeRecursively()) result = VX_LOG_EVENT(kVXErrFileWrite);
        if (progress)
            if (VXResult err = VXProgressDoProgressUpdateStage(progress, i + 1)) return err;
    }
    return result;
}

void VXPhotoSettingsCacheMgr::shutdown() {
    std::lock_guard<std::mutex> guard(mLock);
    mShutDown = true;
}

bool VXPhotoSettingsCacheMgr::isShutDown() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mShutDown;
}
