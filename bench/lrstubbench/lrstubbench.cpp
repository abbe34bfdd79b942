// The catalog stub's round trip against the conduit test client: from the
// start of "Scalora 2022.lrstub" with 1 and with 20 photos to its last
// printed path, and the same commands sent by an in-process client (open
// the session, one run command, status polls every 250 ms, the result
// paths). The application runs offscreen in a HOME of the bench's own; in
// both cases the module is applied through the test route (half the width)
// as soon as it shows, so the user's part costs both the same.
//
//   lrstubbench [--photos 1,20] [--mp 2]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

namespace {

// Starts the application in a temporary home, then times two routes through it with equal numbers
// of fresh JPEGs: the stub as a child process, and the same commands sent from this process. Each
// message this process sends passes through request(), which makes a new connection each time;
// script() wraps it for test scripts, and viaClient() also calls it directly. main() sets the
// environment before the launch, polls until the application reports ready, runs both routes for
// each count and ends with a quit script. scriptFile must be set before the first script() call.
const char* const kToken = "5b1e2d3c4b5a69788796a5b4c3d2e1a7";
const char* const kModule = "com.tessolsoftware.kmf.growixplugin";

// One request over a fresh connection; the reply dictionary (retained) or null.
CFDictionaryRef request(const char* uri, const char* command,
                        const std::vector<std::pair<const char*, QString>>& params,
                        const QStringList& paths = {}) {
    uint16_t port = 0;
    // A non-zero result counts as failure here and in the calls below. The null reply lets the
    // startup loop in main() simply ask again while no port is to be had.
    if (VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelInstance, &port))
        return nullptr;
    VXSocketRef socket = VXSocketCreate();
    VXSocketSetAddressHostName(socket, "127.0.0.1", port);
    VXSocketSetTimeouts(socket, 60, 60);
    CFDictionaryRef out = nullptr;
    if (!VXSocketOpen(socket)) {
        VXStreamRef stream = VXStreamCreateForSocket(socket);
        CFRef<CFStringRef> u(VXCFStringCreateFromStd(uri));
        // With no command, as in script(), the reference stays empty and the message is created
        // with a null command.
        CFRef<CFStringRef> c(command ? VXCFStringCreateFromStd(command) : nullptr);
        VXHttpMessageRef req = VXHttpMessageCreateRequest(u.get(), c.get());
        VXHttpMessageRef resp = VXHttpMessageCreateResponse();
        for (const auto& [k, v] : params)
            VXHttpMessageAddParamString(req, k, v.toUtf8().constData());
        if (!paths.isEmpty()) {
            // The paths travel as one array under a single parameter. The array retains its
            // strings, so each local reference may go at the end of its turn.
            CFRef<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
            for (const QString& p : paths) {
                CFRef<CFStringRef> s(VXCFStringCreateFromStd(p.toStdString()));
                CFArrayAppendValue(a.get(), s.get());
            }
            VXHttpMessageAddParams(req, "path", a.get());
        }
        if (!VXLinkTransact(stream, nullptr, req, resp)) {
            out = VXHttpMessageGetContent(resp);
            // This retain lets the dictionary outlive resp, which is released just below. The
            // caller owes the matching CFRelease.
            if (out) CFRetain(out);
        }
        VXHttpMessageRelease(req);
        VXHttpMessageRelease(resp);
        VXStreamRelease(stream);
    }
    // Also reached when the open failed, so the socket is released either way.
    VXSocketClose(socket);
    VXSocketRelease(socket);
    return out;
}

// Path of the one file that script() rewrites on each call, inside the temporary home.
QString scriptFile;

// Saves the source with a closing success line, sends the file's path to the "test" URI and
// returns the reply's "Test Message". An unwritable file or a missing reply gives an empty string,
// so a caller that needs an answer compares with the exact text it expects.
QString script(const QString& source) {
    QFile f(scriptFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write((source + "\nsuccess = true;\n").toUtf8());
    // Closed before the request goes out, so that the whole text is in the file when its path is
    // handed over.
    f.close();
    CFDictionaryRef reply =
        request("test", nullptr, {{"file", scriptFile}, {"auth", QString::fromLatin1(kToken)}});
    const QString message =
        reply ? QString::fromStdString(VXLinkDictGetStdString(reply, "Test Message")) : QString();
    if (reply) CFRelease(reply);
    return message;
}

// Waits for the module and applies half the width.
bool applyWhenShown() {
    QElapsedTimer t;
    t.start();
    // Gives up after 120 s. Each turn costs a script round trip and a 20 ms sleep, so the module
    // is noticed slightly late, by the same polling in both routes.
    while (t.elapsed() < 120000) {
        if (script("testlog(String(GXPlugin.isModuleActive()));") == "true") {
            script("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnApply();");
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

bool writePhoto(const QString& path, double mp) {
    // Width and height are 3:2, rounded down: 2 MP gives sqrt(3,000,000) = 1732 wide and 1732 /
    // 1.5 = 1154 high.
    const int w = int(std::sqrt(mp * 1e6 * 1.5)), h = int(w / 1.5);
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    VXDocRef doc =
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 300, 300);
    VXLayerRef layer = VXLayerCreateWithParams("Background", kVXColorSpaceRGB, 8, VXRect{0, 0, w, h}, 0, 0);
    VXLayerSetImage(layer, image);
    VXDocAddLayer(doc, layer, -1, 0);
    const bool ok =
        VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatJPEG, nullptr, doc, nullptr) == 0;
    VXLayerRelease(layer);
    VXImageRelease(image);
    VXDocRelease(doc);
    return ok;
}

// Returns the milliseconds from just before the launch until the stub exits or the 300 s wait
// ends, so process startup is part of the figure. The module is applied from here while the stub
// runs. A module that never showed leaves the printed count at 0.
double viaStub(const QStringList& photos, int* printed) {
    QElapsedTimer t;
    t.start();
    QProcess stub;
    stub.start(QStringLiteral(SCALORA_LRSTUB_PATH), photos);
    const bool applied = applyWhenShown();
    stub.waitForFinished(300000);
    // Taken before the output is read and split, which keeps the parsing out of the time.
    const double ms = t.nsecsElapsed() / 1e6;
    *printed =
        applied ? QString::fromUtf8(stub.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size() : 0;
    return ms;
}

double viaClient(const QStringList& photos, int* results) {
    QElapsedTimer t;
    t.start();
    const QString module = QString::fromLatin1(kModule);
    CFDictionaryRef r =
        request("layers", "open_layers_start", {{"host", "lightroom"}, {"kmf_plugin_ID", module}});
    if (r) CFRelease(r);
    // A single photo and a batch use different commands. The reply must arrive before the module
    // is applied, since applyWhenShown() starts only afterwards.
    r = request("layers", photos.size() > 1 ? "run_batch_pause_on_first_photo" : "edit_single_image",
                {{"host", "lightroom"}, {"kmf_plugin_ID", module}}, photos);
    if (r) CFRelease(r);
    applyWhenShown();
    // Ends at status 4 or 5, or once 300 s have passed since the route began. A missing reply
    // counts as 0 and polling goes on. The sleep comes first, so this loop adds at least 250 ms to
    // the client's time.
    for (int status = 0; status != 4 && status != 5 && t.elapsed() < 300000;) {
        QThread::msleep(250);
        r = request("layers", "check_conduit_status", {});
        status = r ? VXLinkDictGetInt(r, "conduit_status", 0) : 0;
        if (r) CFRelease(r);
    }
    r = request("layers", "get_result_paths", {});
    // The array is borrowed from the reply, so it is counted before r is released.
    CFArrayRef paths = r ? VXLinkDictGetArray(r, "result_paths") : nullptr;
    *results = paths ? int(CFArrayGetCount(paths)) : 0;
    if (r) CFRelease(r);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // Declared before the application's QProcess and so destroyed after it: on an early return the
    // process is ended before its home is removed.
    QTemporaryDir home;
    const QString h = home.path();
    // "run" becomes XDG_RUNTIME_DIR, which must be open to its owner alone, hence the chmod.
    for (const char* sub : {"run", "state", "config", "data", "cache", "photos"})
        QDir().mkpath(h + "/" + sub);
    ::chmod((h + "/run").toUtf8().constData(), 0700);
    // All of this has to precede application.start(), because a child process takes its
    // environment at launch.
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_RUNTIME_DIR", (h + "/run").toUtf8());
    qputenv("XDG_STATE_HOME", (h + "/state").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/cache").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SCALORA_HEADLESS", "1");
    qputenv("SCALORA_TEST_TOKEN", kToken);
    QCoreApplication app(argc, argv);
    scriptFile = h + "/bench.js";
    std::vector<int> counts{1, 20};
    double mp = 2;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mp") && i + 1 < argc) mp = std::atof(argv[++i]);
        if (!std::strcmp(argv[i], "--photos") && i + 1 < argc) {
            counts.clear();
            // Text that is no number converts to 0 and is raised to 1, so "5,x,0" runs 5, 1 and 1
            // photos.
            for (const QString& n : QString::fromLatin1(argv[++i]).split(','))
                counts.push_back(std::max(1, n.toInt()));
        }
    }
    QProcess application;
    application.start(QStringLiteral(SCALORA_APP_PATH), QStringList());
    bool ready = false;
    // Sleeps 100 ms after each of up to 600 failed polls, so it waits at least 60 s before giving
    // up.
    for (int i = 0; i < 600 && !ready; ++i) {
        CFDictionaryRef r = request("layers", "check_conduit_status", {});
        ready = r && VXLinkDictGetInt(r, "app_ready_to_run", 0) == 1;
        if (r) CFRelease(r);
        if (!ready) QThread::msleep(100);
    }
    if (!ready) {
        std::printf("the application did not start\n");
        return 1;
    }
    for (int n : counts) {
        QStringList a, b;
        for (int i = 0; i < n; ++i) {
            // Each route gets files of its own, and the count in the name keeps the rounds apart:
            // s1-0.jpg and s20-0.jpg do not collide.
            a << h + QStringLiteral("/photos/s%1-%2.jpg").arg(n).arg(i);
            b << h + QStringLiteral("/photos/c%1-%2.jpg").arg(n).arg(i);
            writePhoto(a.last(), mp);
            writePhoto(b.last(), mp);
        }
        int printed = 0, results = 0;
        const double stub = viaStub(a, &printed);
        const double client = viaClient(b, &results);
        // A ratio above 1 means the stub took longer: 1200 ms against 1000 ms prints 1.20.
        std::printf(
            "%2d photos of %.0f MP  stub %8.1f ms (%d printed)  client %8.1f ms (%d results)  ratio %.2f\n",
            n, mp, stub, printed, client, results, client > 0 ? stub / client : 0.0);
    }
    script("quit();");
    application.waitForFinished(30000);
    return 0;
}
