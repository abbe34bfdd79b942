#include "PCPhotoshopPlugin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QWidget>

#include "PCPhotoshopPluginDlg.h"
#include "PCPhotoshopPluginMgr.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXThreads.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Filters that must run inside the application (they do not survive the
// host program); compared without regard to case.
bool runsInProcess(const QString& displayName) {
    static const QSet<QString> names = {QStringLiteral("luminar ai..."),
                                        QStringLiteral("topaz denoise ai..."),
                                        QStringLiteral("topaz sharpen ai...")};
    return names.contains(displayName.toLower());
}

QString fromCF(CFStringRef text) {
    return QString::fromStdString(VXCFStringToStd(text));
}

} // namespace

PCPhotoshopPlugin::PCPhotoshopPlugin(VXPSPluginRef plugin, VXPSEntryPointRef entryPoint) {
    QString path;
    if (CFURLRef url = VXPSPluginGetPath(plugin)) {
        char buffer[4096];
        if (CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer))
            path = QString::fromUtf8(buffer);
    }
    mPluginPath = VXQtPath(path, QFileInfo(path).isDir());
    mPlugin = VXPSPluginRetain(plugin);
    mEntryPoint = VXPSEntryPointRetain(entryPoint);
    mDisplayName = fromCF(VXPSEntryPointGetDisplayName(entryPoint));
    mCategory = fromCF(VXPSEntryPointGetCategory(entryPoint));
    mSupportsArmMac = VXPSEntryPointSupportsArmMac(entryPoint);
    mSupportsIntel64Mac = VXPSEntryPointSupportsIntel64Mac(entryPoint);
    mRunsOutOfProcess = !runsInProcess(mDisplayName);
    if (mRunsOutOfProcess) {
        VXPSEntryPointRelease(mEntryPoint);
        VXPSPluginRelease(mPlugin);
        mEntryPoint = nullptr;
        mPlugin = nullptr;
    }
}

PCPhotoshopPlugin::~PCPhotoshopPlugin() {
    endRun();
    VXPSEntryPointRelease(mEntryPoint);
    VXPSPluginRelease(mPlugin);
}

VXDocRef PCPhotoshopPlugin::document() const {
    std::lock_guard<std::mutex> guard(mRunLock);
    return mDocument;
}

PCPhotoshopPluginDlg* PCPhotoshopPlugin::runDialog() const {
    return mRunDialog;
}

int32_t PCPhotoshopPlugin::hostProcessId() const {
    std::lock_guard<std::mutex> guard(mRunLock);
    return mHostProcessId;
}

VXResult PCPhotoshopPlugin::exportTargetLayer(VXCoreStackDocCtrlr* docCtrlr, VXLayerRef* outLayer,
                                              VXColorProfileRef* outProfile) {
    *outLayer = nullptr;
    *outProfile = nullptr;
    VXCoreStackLayer* target = docCtrlr ? docCtrlr->targetLayer() : nullptr;
    VXCoreStackCtrlr* stack = target ? target->imageStackCtrlr() : nullptr;
    if (!stack) return VX_LOG_EVENT(kVXErrNoTargetLayer);

    VXColorProfileOwner profile;
    if (VXColorProfileRef own = stack->colorProfile()) {
        profile.reset(VXColorProfileRetain(own));
    } else if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, profile.out())) {
        return VX_LOG_EVENT(err);
    }
    // The whole stack of the layer at 100 %: the pixels the user sees.
    VXCoreImage* rendered = nullptr;
    if (VXResult err =
            stack->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("filter")), &rendered))
        return err; // logged by the stack
    VXCoreImageOwner image(rendered);
    VXImageRef pixels = image.get()->vxImage();
    VXLayerOwner layer(VXLayerCreateWithParams(target->name().toUtf8().constData(),
                                               VXImageGetColorSpaceType(pixels), VXImageGetDepth(pixels),
                                               VXImageGetBounds(pixels), VXImageGetTransparency(pixels), 0));
    if (!layer) return VX_LOG_EVENT(kVXErrNoMemory);
    // A private copy: the filter writes into it, never into the stack's
    // cached render.
    VXImageOwner copy;
    if (VXResult err = VXImageCreateCopy(pixels, copy.out())) return VX_LOG_EVENT(err);
    if (VXResult err = VXLayerSetImage(layer, copy)) return VX_LOG_EVENT(err);
    *outLayer = layer.release();
    *outProfile = profile.release();
    return kVXNoErr;
}

VXResult PCPhotoshopPlugin::buildDocument(VXLayerRef layer, VXColorProfileRef profile, const QString& name,
                                          VXDocRef* outDoc) {
    *outDoc = nullptr;
    VXImageRef image = VXLayerGetImage(layer);
    VXDocOwner doc(VXDocCreateWithParams(VXImageGetBounds(image), 2, VXImageGetDepth(image),
                                         VXImageGetNumPlanes(image), kVXDensityUnitInch, 300.0, 300.0));
    if (!doc) return VX_LOG_EVENT(kVXErrNoMemory);
    if (VXResult err = VXDocAddLayer(doc, layer, -1, 0)) return VX_LOG_EVENT(err);
    VXDocSetTargetLayer(doc, layer);
    VXDocSetColorProfile(doc, profile);
    VXDocSetName(doc, name.toUtf8().constData());
    *outDoc = doc.release();
    return kVXNoErr;
}

VXResult PCPhotoshopPlugin::runInProcess(VXCoreStackDocCtrlr* docCtrlr, VXColorProfileRef monitorProfile,
                                         QWidget* parent, VXLayerRef* outLayer,
                                         VXColorProfileRef* outProfile) {
    *outLayer = nullptr;
    *outProfile = nullptr;
    const QString layerName =
        docCtrlr && docCtrlr->targetLayer() ? docCtrlr->targetLayer()->name() : QString();
    if (!mPlugin || !mEntryPoint) return VX_LOG_EVENT(kVXErrNullObject);
    VXPSPluginEmulatorOwner emulator;
    VXResult err = VXPSPluginEmulatorCreate(emulator.out());
    SXUtils::logMessage(QStringLiteral("Running filter %1 on layer %2").arg(mDisplayName, layerName));
    VXLayerOwner layer;
    VXColorProfileOwner profile;
    if (!err) err = exportTargetLayer(docCtrlr, layer.out(), profile.out());
    VXDocOwner doc;
    if (!err) err = buildDocument(layer, profile, layerName, doc.out());
    if (!err) {
        VXPSPluginEmulatorAddDocument(emulator, doc);
        VXPSPluginEmulatorSetMonitorColorProfile(emulator, monitorProfile);
        VXPSPluginEmulatorSetHostWindow(emulator, parent ? uintptr_t(parent->winId()) : 0);
        CFDictionaryRef info = nullptr;
        err = VXPSPluginEmulatorRunFilter(emulator, mPlugin, mEntryPoint, 0, 1, &info);
        if (info) CFRelease(info); // nothing in it is needed
        if (err == kVXPSUserCancelled) return kVXErrCancelled;
        // A filter's own failure is detected here; the others were logged
        // where they arose.
        if (err) VX_LOG_EVENT(err);
    }
    if (err) {
        SXUtils::logMessage(QStringLiteral("Running filter %1 on layer %2 Failed with error %3")
                                .arg(mDisplayName, layerName)
                                .arg(err));
        return err;
    }
    *outLayer = layer.release();
    *outProfile = profile.release();
    return kVXNoErr;
}

VXResult PCPhotoshopPlugin::runOutOfProcess(VXCoreStackDocCtrlr* docCtrlr, const QString& monitorProfileName,
                                            QWidget* parent, Completion completion) {
    const QString preparing = QCoreApplication::translate("PCPhotoshopPlugin", "Preparing emulator");
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->setTitle(preparing);
    const QString layerName =
        docCtrlr && docCtrlr->targetLayer() ? docCtrlr->targetLayer()->name() : QString();
    SXUtils::logMessage(QStringLiteral("Running filter %1 on layer %2").arg(mDisplayName, layerName));
    // A run still open (its dialog, its host) ends before another starts.
    endRun();
    mCompletion = std::move(completion);
    mMonitorProfileName = monitorProfileName;
    mDocName = layerName;
    mParent = parent;
    mCompletionPending = false;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        mStateConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
                                   &PCPhotoshopPlugin::onApplicationStateChanged);
    mTerminatedConnection = connect(this, &PCPhotoshopPlugin::runProcessTerminatedSignal, this,
                                    &PCPhotoshopPlugin::onRunProcessTerminated);

    progress->beginProgress(parent, 0);
    progress->setCancelButtonVisible(false);
    progress->setTitle(preparing);
    // The preparation runs on a thread of its own that is joined here once
    // it has ended the progress: its result and everything it wrote are then
    // visible without relying on locks inside Qt (which a thread checker
    // cannot see).
    VXResult err = kVXNoErr;
    // Without a thread to be had the preparation runs here, without the loop.
    VXThreads::runBeside(
        "the filter host's launch",
        [this, docCtrlr, &err] {
            err = launchHost(docCtrlr);
            TessolProgressMgr::sharedInstance()->endProgress();
        },
        [progress, &preparing] { progress->runProgressIndeterminate(preparing); });
    // The host is watched from here on: its end without a report is a
    // terminated run.
    if (int32_t pid = hostProcessId()) PCPhotoshopPluginMgr::instance()->watchHost(pid);
    if (err) {
        endRun(); // the failure was logged where it arose
        return err;
    }
    auto* dialog = new PCPhotoshopPluginDlg(parent);
    dialog->setWindowOpacity(0.0);
    mRunDialog = dialog;
    connect(dialog, &QDialog::finished, this, &PCPhotoshopPlugin::onRunDialogFinished);
    dialog->open();
    return kVXNoErr;
}

VXResult PCPhotoshopPlugin::launchHost(VXCoreStackDocCtrlr* docCtrlr) {
    VXLayerOwner layer;
    VXColorProfileOwner profile;
    VXResult err = exportTargetLayer(docCtrlr, layer.out(), profile.out());
    if (err) return err; // logged where it arose
    VXDocOwner doc;
    if ((err = buildDocument(layer, profile, mDocName, doc.out()))) return err;
    {
        std::lock_guard<std::mutex> guard(mRunLock);
        if (mDocument) VXDocRelease(mDocument);
        mDocument = VXDocRetain(doc);
    }
    VXLogWithParams(kVXLogTrace, "FilterHost", 0, "CPSCtrlr::LaunchRemotePlugin");
    const QString program = PCPhotoshopPluginMgr::instance()->host().hostProgramPath();
    CFRef<CFURLRef> url(VXQtPath(program).createCFURL());
    if (program.isEmpty() || !url) return VX_LOG_EVENT(kVXErrNoMemory);
    VXLogWithParams(kVXLogTrace, "FilterHost", 0, "Launch Path - %s", program.toUtf8().constData());
    int32_t pid = 0;
    err = VXProcessLaunchApplication2(url, nullptr, 1, &pid);
    if (err) {
        VXLogWithParams(kVXLogTrace, "FilterHost", err, "Launch Error %d", int(err));
        return err;
    }
    std::lock_guard<std::mutex> guard(mRunLock);
    mHostProcessId = pid;
    return kVXNoErr;
}

void PCPhotoshopPlugin::hostProcessEnded(int32_t pid) {
    if (pid != 0 && pid == hostProcessId()) {
        if (!mCompletionPending) {
            emit runProcessTerminatedSignal();
            return;
        }
    }
    // A host whose run is over (it reported, was cancelled, or a newer run
    // replaced it): only reap it.
    if (VXProcessIsTrackedChild(pid)) VXProcessKill(pid);
}

VXResult PCPhotoshopPlugin::completeRun(int32_t result) {
    mRunResult = result;
    if (mRunDialog) {
        // Its finished(1) does nothing: only a rejection ends a run there.
        mRunDialog->done(QDialog::Accepted);
    }
    auto bringToFront = PCPhotoshopPluginMgr::instance()->host().bringToFront;
    if (bringToFront) bringToFront(mParent);
    VXResult err = kVXNoErr;
    if (result == 0 && mCompletion) err = mCompletion(this);
    endRun();
    return err;
}

void PCPhotoshopPlugin::endRun() {
    mCompletion = nullptr;
    if (PCPhotoshopPluginDlg* dialog = mRunDialog) {
        // The run is ending already: closing must not come back here.
        disconnect(dialog, &QDialog::finished, this, &PCPhotoshopPlugin::onRunDialogFinished);
        dialog->close();
        dialog->deleteLater();
        mRunDialog = nullptr;
    }
    int32_t pid = 0;
    {
        std::lock_guard<std::mutex> guard(mRunLock);
        pid = mHostProcessId;
        mHostProcessId = 0;
        if (mDocument) VXDocRelease(mDocument);
        mDocument = nullptr;
    }
    // Only a child this process started and still tracks is ever signalled.
    if (pid != 0 && VXProcessIsTrackedChild(pid)) VXProcessKill(pid);
    disconnectRun();
}

void PCPhotoshopPlugin::disconnectRun() {
    if (mStateConnection) disconnect(mStateConnection);
    if (mTerminatedConnection) disconnect(mTerminatedConnection);
    mStateConnection = {};
    mTerminatedConnection = {};
}

void PCPhotoshopPlugin::onRunDialogFinished(int result) {
    if (result != QDialog::Rejected) return;
    endRun();
    PCPhotoshopPluginMgr::instance()->clearCurrentRun();
}

void PCPhotoshopPlugin::onApplicationStateChanged(Qt::ApplicationState state) {
    if (mRunDialog && state == Qt::ApplicationActive) mRunDialog->setWindowOpacity(1.0);
}

void PCPhotoshopPlugin::onRunProcessTerminated() {
    if (mRunDialog) {
        TessolMessageBox::warning(
            mRunDialog, QCoreApplication::translate("PCPhotoshopPlugin", "Plugin Terminated"),
            QCoreApplication::translate("PCPhotoshopPlugin", "The plugin unexpectedly terminated"),
            QMessageBox::Ok);
    }
    endRun();
    PCPhotoshopPluginMgr::instance()->clearCurrentRun();
}

#include "moc_PCPhotoshopPlugin.cpp"
