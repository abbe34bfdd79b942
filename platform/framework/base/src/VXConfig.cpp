#include "vx/framework/VXConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "vx/core/VXLog.h"

namespace {
QMutex gSharedLock;
VXConfig* gShared = nullptr;
} // namespace

VXConfig* VXConfig::sharedInstance() {
    QMutexLocker lock(&gSharedLock);
    if (!gShared) {
        gShared = new VXConfig();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        if (!folder.isEmpty()) gShared->load(folder + QStringLiteral("/diagnostics.ini"));
    }
    return gShared;
}

void VXConfig::setSharedInstance(VXConfig* config) {
    QMutexLocker lock(&gSharedLock);
    if (config) config->AddRef();
    if (gShared) gShared->Release();
    gShared = config;
}

VXResult VXConfig::load(const QString& path) {
    QMutexLocker lock(&mLock);
    mPath = path;
    mValues.clear();
    if (!QFileInfo::exists(path)) return kVXNoErr;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) return VX_LOG_EVENT(kVXErrFileOpen);
    for (const QString& section : file.childGroups()) {
        file.beginGroup(section);
        for (const QString& key : file.childKeys()) {
            bool ok = false;
            const QString text = file.value(key).toString().trimmed();
            int32_t value = text.toInt(&ok);
            if (!ok && (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                        text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
                value = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
                ok = true;
            }
            if (ok) mValues[section][key] = value;
        }
        file.endGroup();
    }
    return kVXNoErr;
}

int32_t VXConfig::valueInt(const QString& section, const QString& key, int32_t fallback) const {
    QMutexLocker lock(&mLock);
    auto s = mValues.find(section);
    if (s == mValues.end()) return fallback;
    auto k = s->second.find(key);
    return k == s->second.end() ? fallback : k->second;
}

void VXConfig::valueBool(const QString& section, const QString& key, bool& flag) const {
    QMutexLocker lock(&mLock);
    auto s = mValues.find(section);
    if (s == mValues.end()) return;
    auto k = s->second.find(key);
    if (k != s->second.end()) flag = k->second != 0;
}

void VXConfig::setValueInt(const QString& section, const QString& key, int32_t value) {
    std::vector<Callback> callbacks;
    {
        QMutexLocker lock(&mLock);
        auto& slot = mValues[section];
        auto found = slot.find(key);
        if (found != slot.end() && found->second == value) return;
        slot[key] = value;
        auto c = mCallbacks.find(section);
        if (c != mCallbacks.end()) callbacks = c->second;
    }
    for (const Callback& callback : callbacks)
        callback(this);
}

VXResult VXConfig::save() const {
    QMutexLocker lock(&mLock);
    if (mPath.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    QSettings file(mPath, QSettings::IniFormat);
    for (const auto& section : mValues)
        for (const auto& value : section.second)
            file.setValue(section.first + QLatin1Char('/') + value.first, value.second);
    file.sync();
    return file.status() == QSettings::NoError ? kVXNoErr : VX_LOG_EVENT(kVXErrFileWrite);
}

void VXConfig::registerCallback(const QString& section, Callback callback) {
    QMutexLocker lock(&mLock);
    mCallbacks[section].push_back(std::move(callback));
}
