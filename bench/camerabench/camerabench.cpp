// The camera link against our capture program's simulated camera: the
// request round trip on the command stream, the dispatch latency of a
// pushed message (from the shutter request to the manager's signal on the
// GUI thread), and "get_picture" throughput.
//
//   camerabench [--requests N] [--messages N] [--picture-mb M] [--repeat N]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "CCameraAPI.h"
#include "SXCameraMgr.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "benchstats.h"

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

using benchstats::percentile;

// Tests the condition before the clock, so one that already holds returns true without an event
// being processed. Queued signals reach this thread only while events are processed, so a plain
// wait here would never see them. There is no sleep between passes, which would add to the latency
// measured.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A platform already chosen in the environment is kept. This comes before QApplication, whose
    // constructor loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int requests = 2000, messages = 500, pictureMB = 64, repeat = 5;
    // Options are read in pairs, so an unknown name is skipped with its value, and a last name
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--requests")) requests = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--messages")) messages = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--picture-mb")) pictureMB = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--repeat")) repeat = std::atoi(argv[i + 1]);
    }
    QTemporaryDir dir;
    const std::string script = dir.filePath(QStringLiteral("bench.script")).toStdString();
    {
        // The stream closes at the end of this block, so the whole script is on disk before
        // start() runs.
        std::ofstream out(script);
        out << "camera cam-1 0 Canon EOS 5D Mark II\nfield battery_level 80\nfield iso_speed 5\n";
        // Widened before the shift, since 2048 << 20 would overflow an int. The default 64 gives
        // 67108864 bytes, the length that the get_picture check expects.
        out << "image_bytes " << (int64_t(pictureMB) << 20) << "\n";
        // One line per planned shot, with the values 8, 5, 8, 5 and so on. The camera starts at 5,
        // so each shot in turn, the first included, changes the setting.
        for (int i = 0; i < messages; ++i)
            out << "on take_picture props iso_speed=" << (i % 2 ? 5 : 8) << "\n";
    }
    ::setenv("SCALORA_CAPTURE_SIMULATE", script.c_str(), 1);
    // Answers each dialog request with Ok, as nobody is there to press a button.
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });

    SXCameraMgr* mgr = SXCameraMgr::instance();
    mgr->loadCameraSettings(nullptr);
    mgr->setProgramFolder(QStringLiteral(SCALORA_CAPTURE_FOLDER));
    SXCameraMgr::Timings t;
    t.connectPauseMs = 20;
    t.readyPollMs = 5;
    mgr->setTimings(t);
    auto s0 = Clock::now();
    if (VXResult err = mgr->start()) {
        std::fprintf(stderr, "start failed: %d\n", err);
        return 1;
    }
    auto s1 = Clock::now();
    mgr->setPictureFolder(dir.path());
    if (mgr->openFirstCamera().code) {
        std::fprintf(stderr, "no camera\n");
        return 1;
    }
    std::printf("start (launch, connect, ready) %.1f ms\n", micros(s0, s1) / 1000);

    // A second client of the same program for the plain round trips.
    uint16_t port = 0;
    VXProductGetIPCPort2(VXProductGetProduct(kVXProductCapture, nullptr), 1, &port);
    CCameraAPIOwner api(new CCameraAPI);
    if (api.get()->Connect(CFSTR("localhost"), port)) return 1;
    std::vector<double> rtt;
    // Each call is timed alone, because a median and a p99 need single samples and not a total.
    for (int i = 0; i < requests; ++i) {
        bool ready = false;
        auto a = Clock::now();
        api.get()->getServerInfo(&ready);
        rtt.push_back(micros(a, Clock::now()));
    }
    std::printf("request round trip (get_camera_server_info, %d): median %.1f us, p99 %.1f us\n", requests,
                percentile(rtt, 0.5), percentile(rtt, 0.99));

    // Shutter request to the manager's signal on the GUI thread.
    int changes = 0;
    // There is no context object, so the lambda runs directly in the thread that emits. The plain
    // int counter relies on that being this thread.
    QObject::connect(mgr, &SXCameraMgr::cameraSettingsChanged, [&](QString, QStringList) { ++changes; });
    std::vector<double> dispatch;
    for (int i = 0; i < messages; ++i) {
        auto a = Clock::now();
        mgr->fire();
        // Shots go out one at a time: the next is fired only when the count equals the shots so
        // far. On a timeout the loop ends, and the figures cover the samples taken until then,
        // hence the printed dispatch.size().
        if (!pumpUntil([&] { return changes == i + 1; })) break;
        dispatch.push_back(micros(a, Clock::now()));
    }
    std::printf(
        "message dispatch (take_picture to cameraSettingsChanged, %zu): median %.1f us, p99 %.1f us\n",
        dispatch.size(), percentile(dispatch, 0.5), percentile(dispatch, 0.99));

    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        // Declared inside the loop, so each picture is let go before the next is requested.
        CCameraMsgImageOwner image;
        auto a = Clock::now();
        VXResult err = api.get()->getPicture(nullptr, 0, 0, 0, 0, 0, 0, 100, &image);
        auto b = Clock::now();
        CFDataRef data = image ? image.get()->rawData() : nullptr;
        // A transfer counts only when its length is exactly the one scripted. This check comes
        // after the second clock reading and adds nothing to the time.
        if (err || !data || CFDataGetLength(data) != (CFIndex(pictureMB) << 20)) {
            std::fprintf(stderr, "get_picture failed: %d\n", err);
            break;
        }
        best = std::min(best, micros(a, b) / 1e6);
    }
    // The size is in units of 2^20 bytes and the rate in units of 10^6, hence the factor: 64 in
    // 0.5 s is 67.1 / 0.5 = 134.2 MB/s.
    std::printf("get_picture %d MB: %.1f MB/s (%.3f s, best of %d)\n", pictureMB, pictureMB * 1.048576 / best,
                best, repeat);
    api.reset();
    mgr->stop();
    return 0;
}
