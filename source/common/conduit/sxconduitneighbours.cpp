#include "sxconduitneighbours.h"

#include <QApplication>
#include <QMainWindow>
#include <QMetaObject>
#include <QWidget>

#include <atomic>

#include "sxconduitfileoptions.h"
#include "sxconduitimagewriter.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {
QList<QMainWindow*> mainWindows() {
    QList<QMainWindow*> out;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w)) out.append(main);
    return out;
}
}  // namespace

// --- Host ----------------------------------------------------------------------

bool SXConduitHost::hasFinishedLaunching() const {
    return true;
}

bool SXConduitHost::isModalWindowOpen() const {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

void SXConduitHost::bringToFront() {
    for (QMainWindow* w : mainWindows()) {
        if (!w->isVisible()) continue;
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

void SXConduitHost::warning(const QString& title, const QString& text) {
    TessolMessageBox::warning(nullptr, title, text);
}

void SXConduitHost::quitApplication() {
    if (SXSettings::sharedInstance()->leaveOpenAfterConduitCompletes()) {
        for (QMainWindow* w : mainWindows()) w->showMinimized();
        return;
    }
    // Closing the main window runs the application's own quit path (which
    // refuses while work is under way); without one the event loop ends.
    const QList<QMainWindow*> windows = mainWindows();
    if (windows.isEmpty()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), "quit", Qt::QueuedConnection);
        return;
    }
    for (QMainWindow* w : windows) QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
}

// --- Catalog ---------------------------------------------------------------------

bool SXConduitCatalog::available() const {
    VXExploreService* service = VXExploreService::sharedInstance();
    return service && !service->isShutDown();
}

bool SXConduitCatalog::isReady() const {
    return available();
}

VXResult SXConduitCatalog::discoverPhoto(const VXQtPath& path, bool* found) {
    if (!available()) return kVXErrCatalogUnavailable;
    return VXExploreService::sharedInstance()->discoverPhoto(path, found);
}

VXResult SXConduitCatalog::keyFromPath(const VXQtPath& path, VXExploreKey* key) {
    if (!available()) return kVXErrCatalogUnavailable;
    return VXExploreService::sharedInstance()->keyFromPath(path, key);
}

VXResult SXConduitCatalog::readItem(const VXExploreKey&, SXConduitCatalogItem*) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::readItemByID(const QString&, SXConduitCatalogItem*) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::keyFromID(const QString&, VXExploreKey*) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::versionKeys(const VXExploreKey&, QList<VXExploreKey>*) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::update(SXConduitCatalogItem*, uint32_t) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::copyMetadata(const VXExploreKey&, const SXConduitCatalogItem&, uint32_t) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::fastForwardMetafiles(const VXQtPath&, const QDateTime&) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::metadataFiles(const VXExploreKey&, QList<VXQtPath>*) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::updateFromSidecar(const VXExploreKey&, const QString&) {
    return kVXErrNotSupported;
}
VXResult SXConduitCatalog::mergeSidecarMetadata(const VXExploreKey&, const VXQtPath&) {
    return kVXErrNotSupported;
}

// --- Batch -----------------------------------------------------------------------

VXResult SXConduitBatch::run(const QList<File>& files, const QString& personaID, const QByteArray& settingsData,
                             const SXConduitFileOptions& options, QList<VXQtPath>* written) {
    mCancelled = false;
    static std::atomic<bool> said{false};
    if (!settingsData.isEmpty() && !said.exchange(true))
        VXLogWithParams(kVXLogInfo, "SXConduitBatch", kVXErrNotSupported,
                        "SXConduitBatch::run: the module's batch apply is not part of this build; results are "
                        "written with the file options only");
    for (const File& file : files) {
        if (mCancelled) return kVXErrCancelled;
        VXQtPath target = file.output;
        if (target.isEmpty()) {
            // Beside the source, with the extension of the type written.
            int32_t type = options.mFileType;
            if (type == 0) type = VXImageFormatGetTypeFromPath(file.source.toString().toUtf8().constData());
            std::vector<std::string> ext = VXImageFormatDescGetExtensionsByType(type);
            if (ext.empty() || type == kVXImageFormatCameraRaw) return VXLogEvent(kVXErrFormatUnknown, __FILE__, __LINE__);
            target = file.source.pathOnly().append(file.source.baseName() + QLatin1Char('.') +
                                                   QString::fromStdString(ext.front()));
        }
        VXQtPath out;
        if (VXResult err = SXConduitWriteImage(file.source, target, options, true, &out)) return err;
        if (written) written->append(out);
    }
    return kVXNoErr;
}
