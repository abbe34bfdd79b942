#include "sxutils.h"

#include <QFile>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/core/VXProduct.h"
#include "sxhostconfig.h"
#include "sxsettings.h"

void SXUtils::logMessage(const QString& text) {
    VXLogNoArgs(text.toUtf8().constData());
}

VXResult SXUtils::readFileData(const QString& path, CFDataRef* data) {
    if (!data) return kVXErrNullObject;
    *data = nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return file.error() ? file.error() : QFileDevice::OpenError;
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    if (bytes.size() < size) return file.error() ? file.error() : QFileDevice::ReadError;
    *data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size());
    return kVXNoErr;
}

VXResult SXUtils::getMonitorColorProfile(QWidget*, QString* profileName) {
    if (!profileName) return kVXErrNullObject;
    // No display profile service is asked on this system yet: every monitor
    // is taken as sRGB.
    QString name =
        SXSettings::hasSharedInstance() ? SXSettings::sharedInstance()->sRGBDisplayName() : QString();
    *profileName = name.isEmpty() ? QStringLiteral("sRGB IEC61966-2.1") : name;
    return kVXNoErr;
}

QString SXUtils::logFilePath() {
    CFRef<CFURLRef> url;
    if (VXProductGetLogFilePathCopy(SXHostConfig::sharedInstance()->product(), url.out()) != kVXNoErr)
        return QString();
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    return path ? QString::fromStdString(VXCFStringToStd(path)) : QString();
}
