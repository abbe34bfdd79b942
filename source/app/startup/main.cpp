// The entry function of Scalora: the crash filter, host configuration,
// single-instance guard, then the application object.

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "sxapplication.h"
#include "sxbadfiletracker.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "sxsingleinstance.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/os/VXFatalSignals.h"
#include "vx/rawprocessing/VXRawThreads.h"

namespace {

// The second process writes its last words to the product's log too, so the
// running instance's log shows the hand-off.
void openProductLog() {
    CFRef<CFURLRef> url;
    if (VXProductGetLogFilePathCopy(SXHostConfig::sharedInstance()->product(), url.out()) != kVXNoErr) return;
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    if (path) VXLogOpenFile(VXCFStringToStd(path));
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: a crash while a photo is decoded names the photo
    // for the next start, which then skips it.
    VXOSSetFatalSignalFilter([](uint64_t thread, int) { SXBadFileTracker::recordFilesInProgress(thread); });
    bool disableHighDpi = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--disable-highdpi") == 0) disableHighDpi = true;
    QCoreApplication::setAttribute(disableHighDpi ? Qt::AA_DisableHighDpiScaling
                                                  : Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    // OpenCV's pool (merges, alignment, raw stages) is ours and sized here,
    // once, before any OpenCV work: jobs never change it under each other,
    // and a thread the system refuses never aborts the program.
    VXRawSetThreadCountOnce(0);

    int32_t result = SXHostConfig::sharedInstance()->load();
    if (result != kVXNoErr) return result;
    SXApplication::loadFactoryContentLocation();
    // The settings store belongs to the configured product.
    SXSettings::setProduct(SXSettingsProduct::thisBuild());

    std::unique_ptr<SXSingleInstance> guard;
    bool anotherRuns = false;
    if (!VXProcessGetSandboxed()) {
        CFRef<CFArrayRef> commandLine(VXProcessGetCmdLineCopy());
        // The running instance resolves names against its own working
        // folder, not this one's: relative names are made absolute here.
        CFRef<CFArrayRef> handOff(
            SXSingleInstance::createHandOffCommandLine(commandLine, QDir::currentPath()));
        guard = std::make_unique<SXSingleInstance>(false);
        anotherRuns = guard->isAnotherInstanceRunning(SXHostConfig::sharedInstance()->productName(), handOff);
    }
    if (anotherRuns) {
        openProductLog();
        if (guard->handOffSucceeded() && !guard->heldReason().isEmpty()) {
            // The running window keeps the files but could not open them
            // yet: the caller is told, and the status is not success.
            const QByteArray line =
                QStringLiteral("canRunApplication> another instance of the app is running: "
                               "%1.\n")
                    .arg(guard->heldReason())
                    .toUtf8();
            std::fputs(line.constData(), stderr);
            VXLogUTF8(line.constData());
            return 3;
        }
        if (guard->handOffSucceeded()) {
            const char* line = "canRunApplication> nope. another instance of the app is currently running.\n";
            std::fputs(line, stdout);
            std::fflush(stdout);
            VXLogUTF8(line);
            return 0;
        }
        // The running instance did not take the command line: say so and end
        // with a failure instead of pretending the files were opened.
        char line[256];
        std::snprintf(
            line, sizeof line,
            "canRunApplication> another instance of the app is running but did not take the command line "
            "(error %d); nothing was opened.\n",
            guard->handOffResult());
        std::fputs(line, stderr);
        VXLogUTF8(line);
        return 2;
    }

    {
        // The browse module's map is a web view: the web engine shares its
        // OpenGL contexts with the widgets, which must be said before the
        // application object exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // The web engine's sandbox cannot start for the superuser, and the
        // engine then ends the whole process the moment a web view (the
        // map, the learning window) is made. Its pages are our own and run
        // no code from elsewhere, so a root run goes without the sandbox.
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            VXLogUTF8("Running as root: the web views run without the web engine's sandbox.\n");
        }
        SXApplication app(argc, argv);
        result = app.initialize();
    }
    guard.reset(); // frees the marker for the next start
    return result;
}
