#include "sxlocalserverrouter.h"

#include "brplugin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include "PCPhotoshopPluginMgr.h"
#include "SXProxyMgr.h"
#include "sxconduitmgr.h"
#include "sxfunctionaltestprovider.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXQtPath.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/widgets/TessolApplication.h"

namespace {

// Whether a path names this program (the same executable, possibly started
// from another folder or through a link).
bool isProgramPath(const QString& path) {
    QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable()) return false;
    QFileInfo self(QCoreApplication::applicationFilePath());
    return info.canonicalFilePath() == self.canonicalFilePath() || info.fileName() == self.fileName();
}

} // namespace

SXLocalServerRouter::SXLocalServerRouter(std::function<bool()> isClosing, QObject* parent)
    : QObject(parent), mIsClosing(std::move(isClosing)) {}

VXResult SXLocalServerRouter::start(CFStringRef productName, const QString& displayName) {
    VXQtServer* server = VXQtServer::sharedInstance();
    // The connection threads wait for the answer, which is made here on the
    // GUI thread.
    connect(server, &VXQtServer::serverRequest, this, &SXLocalServerRouter::route,
            Qt::BlockingQueuedConnection);
    connect(server, &VXQtServer::serverConnectionAdded, this, &SXLocalServerRouter::connectionAdded,
            Qt::BlockingQueuedConnection);
    VXResult err = server->initialize(productName);
    if (!err) err = server->startListening();
    if (!err)
        err = server->publish(QStringLiteral("local"), displayName, QStringLiteral("_tessol._tcp."), true);
    return err; // the server logged a failure where it arose
}

void SXLocalServerRouter::route(VXQtServerMsg message) {
    if (mIsClosing && mIsClosing()) return;
    VXHttpMessageRef request = message.request();
    VXHttpMessageRef response = message.response();
    CFStringRef uri = VXHttpMessageGetUri(request);
    if (CFEqual(uri, CFSTR("layers"))) {
        routeLayers(message);
        return;
    }
    if (CFEqual(uri, CFSTR("test"))) {
        SXFunctionalTestProvider::instance()->handleRequest(request, response);
        return;
    }
    if (CFEqual(uri, CFSTR("plugin_proxy"))) {
        SXProxyMgr::instance()->handleServerRequest(message);
        return;
    }
    if (CFEqual(uri, CFSTR("run_photoshop_plugin"))) {
        PCPhotoshopPluginMgr::instance()->handleServerRequest(request, response);
        return;
    }
    if (CFEqual(uri, CFSTR("camera"))) {
        // The browse module's tethered shooting pane answers (the server
        // let only peers with the launch token this far); without browse
        // the reply is an error.
        if (BRPlugin* browse = BRPlugin::existingInstance()) {
            browse->handleCameraRequest(request, response);
        } else {
            VXHttpMessageSetContentString(response, CFSTR("result"), CFSTR("unsupported"));
            VXHttpMessageSetContentString(response, CFSTR("Error"), CFSTR("1025"));
        }
        return;
    }
    // Any other route: an empty response.
}

void SXLocalServerRouter::routeLayers(VXQtServerMsg& message) {
    VXHttpMessageRef request = message.request();
    CFStringRef cmd = VXHttpMessageGetParamCmd(request);
    if (!cmd) return;
    if (CFEqual(cmd, CFSTR("ping"))) {
        VXHttpMessageSetContentString(message.response(), CFSTR("Output:"), CFSTR("Pong"));
        return;
    }
    if (CFEqual(cmd, CFSTR("instance"))) {
        handOff(message);
        return;
    }
    // The conduit commands of the catalog-application stub.
    SXConduitMgr::instance()->handleServerRequest(&message);
}

void SXLocalServerRouter::handOff(VXQtServerMsg& message) {
    VXHttpMessageRef request = message.request();
    CFRef<CFArrayRef> args(VXHttpMessageGetParamAsArrayCopy(request, "arg"));
    QStringList files;
    for (CFIndex i = 0; i < (args ? CFArrayGetCount(args) : 0); ++i) {
        QString path = VXQtStringFromCF(static_cast<CFStringRef>(CFArrayGetValueAtIndex(args, i)));
        // The second instance's command line starts with its program path:
        // that is not a file to open.
        if (i == 0 && isProgramPath(path)) continue;
        files << path;
    }
    // The whole command line is one request: "--plugin=" names the module
    // for the photos beside it, so they must not be split.
    auto* app = qobject_cast<TessolApplication*>(QCoreApplication::instance());
    if (!app || files.isEmpty()) return;
    // The second start learns that its files wait, and why, so that it does
    // not end as if they had been opened.
    const QString held = mHeldReason ? mHeldReason(files) : QString();
    if (!held.isEmpty()) {
        CFRef<CFStringRef> text(VXQtCreateCFString(held));
        VXHttpMessageSetContentString(message.response(), CFSTR("Held:"), text);
    }
    emit app->fileOpen(files);
}

void SXLocalServerRouter::connectionAdded(VXQtServerMsg) {
    // The proxy manager's connection hook does nothing; nothing to do until
    // it does.
}

#include "moc_sxlocalserverrouter.cpp"
