#include "vx/moduleframework/KMFSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "vx/corefoundation/CFRef.h"
#include "vx/core/VXLog.h"

namespace {

QString toQString(CFStringRef text) {
    return QString::fromStdString(VXCFStringToStd(text));
}

} // namespace

KMFSettings::KMFSettings(QSettings::Format format, QSettings::Scope scope, const QString& organization,
                         const QString& application, QObject* parent)
    : QSettings(format, scope, organization, application, parent) {
    preserveUnreadableFile();
}

KMFSettings::KMFSettings(const QString& fileName, QSettings::Format format, QObject* parent)
    : QSettings(fileName, format, parent) {
    preserveUnreadableFile();
}

KMFSettings::~KMFSettings() = default;

KMFSettings* KMFSettings::createForProduct(VXProductRef product, QObject* parent) {
    if (!product) return nullptr;
    CFStringRef folder = VXProductGetPrefFolder(product);
    CFStringRef name = VXProductGetPrefName(product);
    if (!folder || !name) return nullptr;
    return new KMFSettings(QSettings::IniFormat, QSettings::UserScope, toQString(folder), toQString(name),
                           parent);
}

VXResult KMFSettings::syncStore() {
    sync();
    if (status() == QSettings::AccessError) {
        VXLogWithParams(kVXLogError, "KMFSettings", kVXErrFileWrite, "Could not write the settings file %s",
                        fileName().toUtf8().constData());
        return VXLogEvent(kVXErrFileWrite, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

// QSettings rewrites the whole file from what it understood, so a file it
// could only partly parse would lose the rest at the next save. Keep the
// original beside it, once per opening, before any write can happen. A file
// that is not empty but gave no key at all (binary damage reads as "no
// error" to QSettings) is kept the same way.
void KMFSettings::preserveUnreadableFile() {
    const QString path = fileName();
    const QFileInfo info(path);
    if (!info.isFile()) return;
    const bool unreadable = status() == QSettings::FormatError || (info.size() > 0 && allKeys().isEmpty());
    if (!unreadable) return;
    const QString copy = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QFile::remove(copy);
    if (QFile::copy(path, copy)) {
        mPreservedCopy = copy;
        VXLogWithParams(kVXLogError, "KMFSettings", 0,
                        "Settings file %s could not be read; kept a copy as %s", path.toUtf8().constData(),
                        copy.toUtf8().constData());
    } else {
        VXLogWithParams(kVXLogError, "KMFSettings", kVXErrFileWrite,
                        "Settings file %s could not be read and could not be copied aside",
                        path.toUtf8().constData());
    }
}

#include "vx/moduleframework/moc_KMFSettings.cpp"
