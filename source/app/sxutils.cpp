/*
 * Small helpers for logging text as UTF-8 and for reading a whole file into a CFData, which the
 * caller must release.
 */
#include "sxutils.h"

#include <QFile>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

void SXUtils::logMessage(const QString& text) { VXLogNoArgs(text.toUtf8().constData()); }

VXResult SXUtils::readFileData(const QString& path, CFDataRef* data) {
    if (!data) return kVXErrNullObject;
    *data = nullptr;
    QFile file(path);
    // The fallback code keeps a failed open from returning zero, which would read as success.
    if (!file.open(QIODevice::ReadOnly)) return file.error() ? file.error() : QFileDevice::OpenError;
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    if (bytes.size() < size) return file.error() ? file.error() : QFileDevice::ReadError;
    *data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), bytes.size());
    return kVXNoErr;
}
