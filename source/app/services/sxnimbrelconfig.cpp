#include "sxnimbrelconfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtPathUtils.h"

namespace {

QMutex gInstanceLock;
SXNimbrelConfig* gInstance = nullptr;

} // namespace

SXNimbrelConfig::~SXNimbrelConfig() = default;

VXResult SXNimbrelConfig::create(const QString& productName) {
    auto* config = new SXNimbrelConfig;
    VXResult err = config->load(productName);
    if (SXSettings::hasSharedInstance())
        config->setWriteSidecars(SXSettings::sharedInstance()->writeNonDestructiveSidecars());
    SXNimbrelConfig* old = nullptr;
    {
        QMutexLocker lock(&gInstanceLock);
        old = gInstance;
        gInstance = config;
    }
    if (old) old->Release();
    return err;
}

SXNimbrelConfig* SXNimbrelConfig::instance() {
    QMutexLocker lock(&gInstanceLock);
    return gInstance;
}

void SXNimbrelConfig::destroyInstance() {
    SXNimbrelConfig* old = nullptr;
    {
        QMutexLocker lock(&gInstanceLock);
        old = gInstance;
        gInstance = nullptr;
    }
    if (old) old->Release();
}

VXResult SXNimbrelConfig::load(const QString& productName) {
    const VXQtPath folder = VXQtPathUtils::getUserAppDataPathForProduct(productName, QString(), true);
    mAppDataFolder = folder.toString();
    mConfigFile = QDir(mAppDataFolder).filePath(QLatin1String(kFileName));
    readFile(mConfigFile);
    if (getImageSize() == 0) setImageSize(4);

    bool filled = false;
    if (getClientName().isEmpty()) {
        setClientName(QSysInfo::machineHostName());
        filled = true;
    }
    if (getClientGuid().isEmpty()) {
        setClientGuid(QUuid::createUuid().toString(QUuid::WithoutBraces));
        filled = true;
    }
    if (!filled) return kVXNoErr;
    return writeFile(mConfigFile); // logged there
}

VXResult SXNimbrelConfig::save() {
    if (mConfigFile.isEmpty()) return VX_LOG_EVENT(kVXErrUnreadable);
    return writeFile(mConfigFile);
}

VXResult SXNimbrelConfig::writeFile(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        VXLogWithParams(kVXLogError, "SXNimbrelConfig", kVXErrUnreadable, "Cannot write %s: %s",
                        qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return kVXErrUnreadable;
    }
    // The file holds the account's storage secrets: readable by the user only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray text = QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
    if (file.write(text) != text.size() || !file.commit()) {
        VXLogWithParams(kVXLogError, "SXNimbrelConfig", kVXErrUnreadable, "Cannot write %s: %s",
                        qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return kVXErrUnreadable;
    }
    return kVXNoErr;
}

VXResult SXNimbrelConfig::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return kVXNoErr;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (doc.isObject()) fromJson(doc.object());
    return kVXNoErr;
}

int32_t SXNimbrelConfig::appMajorVersion() const {
    CFStringRef version = VXProcessGetAppVersion();
    const QString text = version ? VXQtStringFromCF(version) : QString();
    if (text.isEmpty()) return 0;
    return text.section(QLatin1Char('.'), 0, 0).toInt();
}
