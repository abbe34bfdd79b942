#include "sxmainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLabel>
#include <QMutexLocker>

#include "sxapplication.h"
#include "sxfunctionaltestprovider.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "sxshutdowncmd.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

SXMainWindow* sMainWindow = nullptr;

// Whether a path names this program (the same executable, possibly started
// from another folder or through a link).
bool isProgramPath(const QString& path) {
    QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable()) return false;
    QFileInfo self(QCoreApplication::applicationFilePath());
    return info.canonicalFilePath() == self.canonicalFilePath() || info.fileName() == self.fileName();
}

QByteArray productCategory() { return VXCFStringToStd(SXHostConfig::sharedInstance()->productName()).c_str(); }

}  // namespace

SXMainWindow::SXMainWindow(QWidget* parent) : TessolMainWindow(parent) {
    sMainWindow = this;
    setObjectName(QStringLiteral("SXMainWindow"));
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SXMainWindow::onAboutToQuit);
    if (auto* app = qobject_cast<TessolApplication*>(QCoreApplication::instance()))
        connect(app, &TessolApplication::fileOpen, this, &SXMainWindow::fileOpenSlot);
    mOpenFileTimer.setInterval(250);
    connect(&mOpenFileTimer, &QTimer::timeout, this, &SXMainWindow::processPendingFiles);
}

SXMainWindow::~SXMainWindow() {
    disconnect(qApp, &QCoreApplication::aboutToQuit, this, &SXMainWindow::onAboutToQuit);
    sMainWindow = nullptr;
    // The framework services, the toolbox and the image system are released
    // here as those subsystems are added; the local server goes last of the
    // window's own services.
    VXQtServer::sharedInstance()->shutdown();
}

SXMainWindow* SXMainWindow::instance() { return sMainWindow; }

VXResult SXMainWindow::init() {
    SXUtils::logMessage(QStringLiteral("SXMainWindow::init>"));
    setWindowTitle(SXHostConfig::sharedInstance()->displayName());
    mStatus = new QLabel(this);
    mStatus->setAlignment(Qt::AlignCenter);
    mStatus->setText(SXHostConfig::sharedInstance()->displayName());
    setCentralWidget(mStatus);
    resize(1280, 800);
    return kVXNoErr;
}

VXResult SXMainWindow::appDidFinishLaunching(bool) {
    SXUtils::logMessage(QStringLiteral("SXMainWindow::appDidFinishLaunching>"));
    SXSettings* settings = SXSettings::sharedInstance();
    SXUtils::logMessage(QStringLiteral("SXMainWindow::initialize>"));
    VXResult err = initialize();
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, "sxmainwindow.qt", __LINE__);
        VXLogWithParams(kVXLogInitFailure, productCategory().constData(), err, "SXMainWindow::appDidFinishLaunching() ");
        return err;
    }
    setAcceptDrops(true);
    mLaunchFinished = true;
    // The launch count goes up in memory; it is written with the other
    // settings at quit.
    settings->setApplicationLaunchCount(settings->applicationLaunchCount() + 1);
    mOpenFileTimer.start();
    return kVXNoErr;
}

VXResult SXMainWindow::initialize() {
    // The HTTP client, preview view and panes, migration, services, shortcuts,
    // filmstrip, browsers and module plug-ins join this chain with their
    // subsystems; the local server closes it.
    VXResult err = kVXNoErr;
    if (SXHostConfig::sharedInstance()->runsLocalServer()) err = initializeServer();
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, "sxmainwindow.qt", __LINE__);
        VXLogWithParams(kVXLogInitFailure, productCategory().constData(), err, "SXMainWindow::initialize() ");
    }
    return err;
}

VXResult SXMainWindow::initializeServer() {
    VXQtServer* server = VXQtServer::sharedInstance();
    connect(server, &VXQtServer::serverRequest, this, &SXMainWindow::serverRequestSlot, Qt::BlockingQueuedConnection);
    connect(server, &VXQtServer::serverConnectionAdded, this, &SXMainWindow::serverConnectionAddedSlot,
            Qt::BlockingQueuedConnection);
    // The test route's access token is read now, at start-up.
    SXFunctionalTestProvider::instance();
    SXHostConfig* config = SXHostConfig::sharedInstance();
    VXResult err = server->initialize(config->productName());
    if (!err) err = server->startListening();
    if (!err)
        err = server->publish(QStringLiteral("local"), VXQtStringFromCF(VXProductGetDisplayName(config->product())),
                              QStringLiteral("_tessol._tcp."), true);
    if (err) {
        if (err != kVXErrCancelled) VXLogEvent(err, "sxmainwindow.qt", __LINE__);
        VXLogWithParams(kVXLogInitFailure, productCategory().constData(), err, "SXMainWindow::initializeServer() ");
    }
    return err;
}

void SXMainWindow::serverRequestSlot(VXQtServerMsg message) {
    if (mClosing) return;
    VXHttpMessageRef request = message.request();
    VXHttpMessageRef response = message.response();
    CFStringRef uri = VXHttpMessageGetUri(request);
    if (CFEqual(uri, CFSTR("layers"))) {
        CFStringRef cmd = VXHttpMessageGetParamCmd(request);
        if (!cmd) return;
        if (CFEqual(cmd, CFSTR("ping"))) {
            VXHttpMessageSetContentString(response, CFSTR("Output:"), CFSTR("Pong"));
            return;
        }
        if (!CFEqual(cmd, CFSTR("instance"))) {
            // The conduit commands of the catalog-application stub are not
            // built yet: say so instead of answering as if they had run.
            VXHttpMessageSetContentString(response, CFSTR("result"), CFSTR("unsupported"));
            return;
        }
        CFRef<CFArrayRef> args(VXHttpMessageGetParamAsArrayCopy(request, "arg"));
        for (CFIndex i = 0; i < CFArrayGetCount(args); ++i) {
            QString path = VXQtStringFromCF(static_cast<CFStringRef>(CFArrayGetValueAtIndex(args, i)));
            // The second instance's command line starts with its program
            // path: that is not a file to open.
            if (i == 0 && isProgramPath(path)) continue;
            QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(path), Qt::NormalEventPriority);
        }
        return;
    }
    if (CFEqual(uri, CFSTR("test"))) {
        SXFunctionalTestProvider::instance()->handleRequest(request, response);
        return;
    }
    if (CFEqual(uri, CFSTR("plugin_proxy")) || CFEqual(uri, CFSTR("camera")) ||
        CFEqual(uri, CFSTR("run_photoshop_plugin"))) {
        // The proxy manager, the tethered-shooting pane and the filter-plug-in
        // host are not built yet.
        VXHttpMessageSetContentString(response, CFSTR("result"), CFSTR("unsupported"));
        return;
    }
    // Any other route: an empty response.
}

void SXMainWindow::serverConnectionAddedSlot(VXQtServerMsg) {
    // The proxy manager's connection hook does nothing; nothing to do until
    // the proxy manager exists.
}

void SXMainWindow::fileOpenSlot(const QStringList& files) {
    {
        QMutexLocker guard(&mPendingLock);
        mPendingFiles.append(files);
    }
    SXUtils::logMessage(QStringLiteral("SXMainWindow::fileOpenSlot> ") + files.join(QStringLiteral(" | ")));
    if (mLaunchFinished) processPendingFiles();
}

void SXMainWindow::processPendingFiles() {
    if (!mLaunchFinished) return;
    QList<QStringList> lists;
    {
        QMutexLocker guard(&mPendingLock);
        lists.swap(mPendingFiles);
        mOpenFilesQueue.append(lists);
    }
    // The document open path (the open request and the module choice) takes
    // these lists once the document subsystem exists.
    for (const QStringList& files : lists)
        SXUtils::logMessage(QStringLiteral("SXMainWindow::openFiles> ") + files.join(QStringLiteral(" | ")));
}

QList<QStringList> SXMainWindow::openFilesQueue() const {
    QMutexLocker guard(&mPendingLock);
    return mOpenFilesQueue;
}

bool SXMainWindow::event(QEvent* event) {
    // A close request while the modal progress runs waits: the window stays
    // open until the progress has ended and a later close goes through the
    // checks.
    if (event->type() == QEvent::Close && TessolProgressMgr::sharedInstance()->progressRunning()) {
        event->ignore();
        return false;
    }
    return TessolMainWindow::event(event);
}

void SXMainWindow::closeEvent(QCloseEvent* event) {
    if (!mClosing) {
        // The refusals while a module processes (wizard, batch, linked
        // image-editor host with an open document), the quit confirmation for
        // running background jobs and the save prompts join with those
        // subsystems.
        mClosing = true;
    }
    SXSettings::sharedInstance()->writeAll();
    event->accept();
}

void SXMainWindow::onAboutToQuit() {
    mClosing = true;  // nothing more is answered from here on
    // writeAll only hands the values to the store; save() also syncs it to
    // disk, since the shared settings object is never destroyed.
    SXSettings::sharedInstance()->writeAll();
    SXSettings::sharedInstance()->save();
    SXShutdownCmd::runShutdown();
}
