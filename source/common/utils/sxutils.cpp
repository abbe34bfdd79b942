#include "sxutils.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/moduleframework/KMFSettings.h"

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

namespace {

SXUtils::DesktopHandler& desktopHandler() {
    static SXUtils::DesktopHandler handler;
    return handler;
}

bool openUrl(const QUrl& url) {
    if (desktopHandler()) return desktopHandler()(QStringLiteral("open"), url);
    return QDesktopServices::openUrl(url);
}

} // namespace

void SXUtils::setDesktopHandlerForTesting(DesktopHandler handler) {
    desktopHandler() = std::move(handler);
}

VXResult SXUtils::showLogFile() {
    const QString path = logFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path)) return VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    return openUrl(QUrl::fromLocalFile(path)) ? kVXNoErr : VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
}

VXResult SXUtils::openFolder(const QString& path) {
    if (path.isEmpty()) return kVXNoErr;
    return openUrl(QUrl::fromLocalFile(path)) ? kVXNoErr : VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
}

VXResult SXUtils::showInExplorer(const QString& path) {
    if (path.isEmpty()) return kVXNoErr;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (desktopHandler())
        return desktopHandler()(QStringLiteral("reveal"), url) ? kVXNoErr : kVXErrNotSupported;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage) return kVXNoErr;
    // No file manager answers on the bus: open the folder instead.
    return openFolder(QFileInfo(path).absolutePath());
}

bool SXUtils::isDescendantOf(const QWidget* widget, const QWidget* ancestor) {
    if (!widget || !ancestor) return false;
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (p == ancestor) return true;
    return false;
}

QString SXUtils::untitledName() {
    return QCoreApplication::translate("SXUtils", "Untitled");
}

void SXUtils::magicAndFitSizesFor(int32_t largestScreenSide, double magicFactor, double fitFactor,
                                  QSize* magicSize, QSize* fitSize) {
    QSize sizes[2] = {QSize(830, 854), QSize(830, 854)};
    const double factors[2] = {magicFactor, fitFactor};
    // A screen no larger than the margin would give an empty or negative
    // preview: then the defaults stay.
    if (largestScreenSide > 25) {
        for (int i = 0; i < 2; ++i) {
            // A factor that is not a number, or too large to truncate into an
            // int, keeps the default like a factor below 1.
            if (!std::isfinite(factors[i]) || factors[i] < 1.0 ||
                factors[i] > std::numeric_limits<int32_t>::max())
                continue;
            const auto divisor = static_cast<int32_t>(std::trunc(factors[i]));
            const int32_t side = (largestScreenSide - 25) / divisor;
            if (side > 0) sizes[i] = QSize(side, side); // a factor above the screen keeps the default too
        }
    }
    auto roundUp = [](int side) { return side - side % 8 + 8; };
    for (QSize& s : sizes)
        s = QSize(roundUp(s.width()), roundUp(s.height()));
    if (magicSize) *magicSize = sizes[0];
    if (fitSize) *fitSize = sizes[1];
}

void SXUtils::getMagicAndFitSizes(QSize* magicSize, QSize* fitSize) {
    int32_t largest = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSize size = screen->size();
            const double dpr = screen->devicePixelRatio();
            largest = std::max<int32_t>(
                largest, static_cast<int32_t>(std::lround(std::max(size.width(), size.height()) * dpr)));
        }
    }
    // Without the settings no factor applies and both sizes keep their
    // defaults.
    double magicFactor = 0.0, fitFactor = 0.0;
    if (SXSettings::hasSharedInstance()) {
        magicFactor = SXSettings::sharedInstance()->magicSizePreviewFactor();
        fitFactor = SXSettings::sharedInstance()->magicSizePreviewFactorBig();
    }
    magicAndFitSizesFor(largest, magicFactor, fitFactor, magicSize, fitSize);
}

KMFSettings* SXUtils::createSettingsForProduct(int32_t productID) {
    return KMFSettings::createForProduct(VXProductGetProductByID(productID));
}
