// filterhostbench [--width W] [--height H] [--repeat N] [--only host|brushes] [--brush-mb M]
//
// Host: "Invert" of the test filters on an RGB 8-bit stack document, out of
// process: the run from the start to the completion (export, host start,
// every tile pulled and written back through the local server, the filter),
// as MB/s of layer bytes moved (read plus written). Brushes: the reader on a
// version 6.2 file of about M MB of raw sampled tips, time and peak memory
// (run with --only brushes for a peak of the reader alone).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ABRStream.h"
#include "AbrWriter.h"
#include "AdobeBrushes.h"
#include "PCPhotoshopPluginMgr.h"
#include "benchstats.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXQtServer.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXTile.h"
#include "vx/ipc/VXLink.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Builds a document with one layer over an interleaved RGB base image. The caller takes over the
// returned reference; the smaller pieces sit in owners that drop theirs on return.
VXCoreStackDocCtrlr* makeDoc(int32_t width, int32_t height) {
    VXRect bounds{0, 0, width, height};
    VXImageOwner base;
    VXImageCreateWithParams2(bounds, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, base.out());
    VXTileOwner tile;
    VXTileCreateWithParams(bounds, 3, 8, tile.out());
    auto* data = static_cast<uint8_t*>(VXTileGetData(tile));
    // Fills the tile with a repeating ramp instead of a flat colour: the byte is i * 31 modulo
    // 256, so byte 8 is 248 and byte 9 wraps to 23.
    for (size_t i = 0; i < VXTileGetByteSize(tile); ++i)
        data[i] = uint8_t(i * 31);
    VXImageSetImageTile2(base, tile, 0, -1, 0);
    VXCoreStackCtrlrOwner stack(new VXCoreStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(base);
    stack.get()->loadImage(&params);
    stack.get()->configure();
    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    layer.get()->setName(QStringLiteral("Layer"));
    layer.get()->setImageStackCtrlr(stack.get());
    auto* doc = new VXCoreStackDocCtrlr();
    doc->insertLayerAtIndex(layer.get(), -1);
    doc->setTargetLayer(layer.get());
    return doc;
}

// Starts the local server, points the plug-in manager at a temporary folder with the test filters,
// then times each run by turning the event loop until the completion callback fires. Returns 1 if
// the server does not start or a run fails.
int benchHost(int32_t width, int32_t height, int repeat) {
    QTemporaryDir plugins;
    QDir().mkpath(plugins.path() + "/primary");
    QFile::copy(BENCH_FILTERS, plugins.path() + "/primary/Filters.8bf");
    VXQtServer* server = VXQtServer::sharedInstance();
    // Both calls return nonzero on failure, and listening is not attempted when initialising
    // failed.
    if (server->initialize(kVXProductPhotavia) || server->startListening()) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    // With a blocking queued connection the handler runs on the application's thread while the
    // emitting thread waits, so the response is filled in when the emit returns. The signal must
    // come from another thread, or it would deadlock, and the main thread must keep handling
    // events, as the wait loop below does.
    QObject::connect(
        server, &VXQtServer::serverRequest, qApp,
        [](VXQtServerMsg m) {
            if (VXCFStringToStd(VXHttpMessageGetUri(m.request())) == kVXLinkRouteFilterHost)
                PCPhotoshopPluginMgr::instance()->handleServerRequest(m.request(), m.response());
        },
        Qt::BlockingQueuedConnection);
    // Answers any dialog that goes through the seam with Ok, so none waits for a user.
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    PCPhotoshopPluginHost host;
    host.isSuiteProduct = [] { return true; };
    const QString primary = plugins.path() + "/primary";
    // The path is captured by value, so the callback does not depend on the local string.
    host.primaryFolder = [primary] { return VXQtPath(primary, true); };
    host.secondaryFolderEnabled = [] { return false; };
    host.secondaryFolderPath = [] { return VXQtPath(); };
    host.hostProgramPath = [] { return QStringLiteral(BENCH_HOST_PROGRAM); };
    PCPhotoshopPluginMgr* mgr = PCPhotoshopPluginMgr::instance();
    // The host goes in first, since its callbacks supply the folders that the next two calls work
    // with.
    mgr->setHost(host);
    mgr->initializeFolders();
    mgr->loadPlugins();
    VXCoreStackDocCtrlrOwner doc(makeDoc(width, height));
    QWidget window;
    // Decimal megabytes at three bytes a pixel: 6000 x 4000 gives 72 MB.
    const double mb = double(width) * height * 3 / 1e6;
    double best = 1e30;
    for (int r = 0; r < repeat; ++r) {
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        VXResult err = mgr->runPluginOutOfProcess(doc.get(), QString(), &window, QStringLiteral("Invert"),
                                                  [&](PCPhotoshopPlugin*) {
                                                      done = true;
                                                      return kVXNoErr;
                                                  });
        // Handling events here also serves the filter host's requests, so the run cannot advance
        // without this loop. It is skipped if the start failed and gives up after 600,000 ms, ten
        // minutes.
        while (!err && !done && timer.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        double s = timer.nsecsElapsed() / 1e9;
        if (err || !done) {
            std::fprintf(stderr, "run %d failed (%d)\n", r, int(err));
            return 1;
        }
        best = std::min(best, s);
        std::printf("host run %d: %.3f s\n", r, s);
    }
    // The rate counts the layer twice, once read and once written: 72 MB in a best time of 2 s
    // prints as 72 MB/s.
    std::printf("out-of-process Invert, %d x %d RGB 8-bit (%.1f MB): best %.3f s, %.1f MB/s moved (read + "
                "written)\n",
                width, height, mb, best, 2 * mb / best);
    // The manager is reset while the server still runs and the temporary plug-in folder still
    // exists.
    mgr->reset();
    server->shutdown();
    return 0;
}

int benchBrushes(double megabytes) {
    // Raw 256 x 256 tips: 64 KiB each.
    const uint32_t side = 256;
    // Tips that fit in the requested size, rounded down but at least one: 10 MB over 65,536 bytes
    // gives 152.
    const int count = std::max(1, int(megabytes * 1e6 / (side * side)));
    std::vector<uint8_t> tip(side * side);
    for (size_t i = 0; i < tip.size(); ++i)
        tip[i] = uint8_t(i * 7);
    AbrWriter w;
    w.u16(6).u16(2);
    w.section("samp", [&](AbrWriter& s) {
        for (int i = 0; i < count; ++i)
            s.block([&](AbrWriter& b) {
                b.pstr("tip-" + std::to_string(i));
                sampledTipV6(b, true, side, side, 0, tip);
            });
    });
    // CFDataCreate copies the bytes, so the writer's buffer and this copy are both in memory
    // during the read and count in both memory figures.
    CFRef<CFDataRef> data(CFDataCreate(nullptr, w.bytes.data(), CFIndex(w.bytes.size())));
    // Resetting after the file is built keeps the building out of the peak. The later peak is the
    // whole process's, so the reader's share is its difference from this first reading.
    benchstats::resetPeak();
    const long before = benchstats::resettablePeakMiB();
    const double start = benchstats::now();
    VXStreamOwner stream(VXStreamCreateForData(data));
    Vigilon::ABRStream* abr = Vigilon::ABRStream::create(stream);
    Vigilon::IAdobeBrushes* set =
        Vigilon::readAdobeBrushes(abr, Vigilon::kAdobeSourceStream, Vigilon::kAdobeOutputRaw, nullptr);
    abr->Release();
    const double seconds = benchstats::now() - start;
    const long peak = benchstats::resettablePeakMiB();
    // A null set prints as -1 brushes.
    std::printf(
        "brush reader: %.1f MB file, %d brushes: %.1f ms, %.0f MB/s, peak %ld MiB (%ld MiB before the "
        "read)\n",
        w.bytes.size() / 1e6, set ? set->GetCount() : -1, seconds * 1e3, w.bytes.size() / 1e6 / seconds, peak,
        before);
    if (set) set->Release();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int32_t width = 6000, height = 4000;
    int repeat = 3;
    double brushMB = 10;
    std::string only;
    // Options are read as name and value pairs, two arguments at a time. A last name without a
    // value is ignored: "--width 800 --height" leaves the height at 4000.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--width")) width = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--height")) height = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
        if (!std::strcmp(argv[i], "--brush-mb")) brushMB = std::atof(argv[i + 1]);
    }
    // Returns before the application object and the server exist, so their memory does not enter
    // the reader's peak.
    if (only == "brushes") return benchBrushes(brushMB);
    // A home and runtime folder of its own: the server publishes its port
    // and token there.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    QDir().mkpath(home.path() + "/run");
    // Leaves the runtime folder open to its owner alone, as the XDG base directory rules require
    // of XDG_RUNTIME_DIR.
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int result = 0;
    // The results are combined with OR, so a failed host run still lets the brush part run and
    // still shows in the exit code.
    if (only.empty() || only == "host") result |= benchHost(width, height, repeat);
    if (only.empty()) result |= benchBrushes(brushMB);
    return result;
}
