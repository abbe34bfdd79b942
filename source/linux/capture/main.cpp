// VarnelCapture: our tethered-capture program. The application starts it
// from its own folder when tethered shooting begins and ends it when it
// stops; it serves the camera link on 127.0.0.1 (see CaptureServer.h).
//
// Backends: libgphoto2, or the simulated camera when SCALORA_CAPTURE_SIMULATE
// names a script (SimCamera.h). The program ends on SIGTERM, SIGINT or
// SIGHUP, and by itself once the application that introduced itself is
// gone, so a crashed application leaves no capture program behind.

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "CaptureServer.h"
#include "GPhotoCamera.h"
#include "vx/os/VXGPhoto.h"
#include "SimCamera.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXSocket.h"

int main() {
    // Every thread started below inherits the blocked signals; only the
    // wait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    VXProductRef product = VXProductGetProduct(kVXProductCapture, nullptr);
    CFURLRef logURL = nullptr;
    if (VXProductGetLogFilePathCopy(product, &logURL) == kVXNoErr && logURL) {
        CFRef<CFStringRef> path(CFURLCopyFileSystemPath(logURL, kCFURLPOSIXPathStyle));
        VXLogOpenFile(VXCFStringToStd(path.get()));
        CFRelease(logURL);
    }
    VXLogSetDefaultCategory("Capture");
    VXSocketInitialize();

    std::unique_ptr<CaptureBackend> backend;
    const char* script = std::getenv("SCALORA_CAPTURE_SIMULATE");
    if (script && *script) {
        auto sim = std::make_unique<SimCamera>();
        if (VXResult err = sim->loadScript(script)) {
            VXLogWithParams(kVXLogError, "Capture", err, "simulation script %s not loaded", script);
            return 2;
        }
        backend = std::move(sim);
    } else {
        // SCALORA_CAPTURE_DISK_PORTS offers folders as cameras through
        // libgphoto2's directory driver ("disk:<folder>", ";" between).
        backend =
            std::make_unique<GPhotoCamera>(VXGPhotoSplitPorts(std::getenv("SCALORA_CAPTURE_DISK_PORTS")));
    }

    CaptureServer server(std::move(backend));
    if (VXResult err = server.start()) {
        VXLogWithParams(kVXLogError, "Capture", err, "the camera link could not start");
        return 1;
    }
    for (;;) {
        timespec half{0, 500 * 1000 * 1000};
        int got = sigtimedwait(&stopSignals, nullptr, &half);
        if (got > 0) break;
        const int32_t client = server.clientProcessID();
        if (client > 0 && ::kill(client, 0) != 0 && errno == ESRCH) {
            VXLogWithParams(kVXLogTrace, "Capture", 0, "the application (%d) is gone; ending", client);
            break;
        }
    }
    server.stop();
    return 0;
}
