// End in a large folder: the browse module's controller, its grid and
// preview service over an offscreen view, as a user opens a folder of N
// small JPEGs (default 10,000; hard links of one 160 x 120 photo under
// distinct names) for the first time and presses End, Home and End again; then a
// second folder alike opened with End pressed as soon as its grid shows.
//
//   brgridendbench [--photos N] [--quiet-ms 500] [--held]
//
// For each step: the processor time of the whole process (every thread,
// getrusage) and the wall time from the step until the process is quiet
// (under 5 % of one core over a window of quiet-ms), the window itself not
// counted.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <utility>

#include "benchphoto.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "catalog_fixture.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

void quiet(std::string_view, void*) {}

struct Step {
    double cpu = 0, wall = 0;
};

// Pumps events until a whole window passes with under 5 % of one core used;
// the processor and wall time from the start until that window began.
Step settle(double cpu0, double wall0, int windowMs) {
    const double window = windowMs / 1000.0;
    double quietFrom = benchstats::now(), quietCpu = benchstats::processCpuSeconds();
    for (;;) {
        // Waits for events for 20 ms: a loop that only polls would be the
        // busiest thread of the process.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        const double t = benchstats::now(), c = benchstats::processCpuSeconds();
        if (c - quietCpu > 0.05 * std::max(t - quietFrom, window / 4)) {
            quietFrom = t;
            quietCpu = c;
            continue;
        }
        if (t - quietFrom >= window) return Step{quietCpu - cpu0, quietFrom - wall0};
        if (t - wall0 > 120) return Step{c - cpu0, t - wall0};
        // BENCH_TRACE set: the preview queue every 2 s while waiting.
        static double lastPrint = 0;
        if (qEnvironmentVariableIsSet("BENCH_TRACE") && t - lastPrint > 2) {
            lastPrint = t;
            const VXPreviewSvcCounts n = VXPreviewSvc::sharedInstance()->counts();
            std::printf(
                "  trace %.1f s: cpu %.2f, paused %d, jobs waiting %d, queued %lld run %lld collapsed %lld\n",
                t - wall0, c - cpu0, int(VXPreviewSvc::sharedInstance()->isPaused()),
                int(VXPreviewSvc::sharedInstance()->waitingKeysInRunOrder().size()), (long long)n.jobsQueued,
                (long long)n.jobsRun, (long long)n.jobsCollapsed);
        }
    }
}

void press(QWidget* to, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &up);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // A new user's folders: the preview cache, settings and catalog start empty.
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = dir.path() + "/" + QString::fromLatin1(name).toLower();
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 10000);
    const int windowMs = benchstats::argValue(args, "--quiet-ms", 500);
    VXLogSetSink(quiet, nullptr);

    // Two folders alike: the first opened and left to settle before End,
    // the second with End pressed as soon as its grid shows.
    const QString folder = dir.path() + "/photos", second = dir.path() + "/more";
    QDir().mkpath(folder);
    QDir().mkpath(second);
    if (!benchphoto::writeJpeg(dir.path() + "/one.jpg", 160, 120)) return 1;
    for (const QString& f : {folder, second})
        for (int i = 0; i < photos; ++i)
            if (::link(QFile::encodeName(dir.path() + "/one.jpg").constData(),
                       QFile::encodeName(f + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar('0')))
                           .constData()))
                return 1;

    if (scalora_test::startSharedCatalog(dir.path() + "/store") != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");

    brtest::FakeHost host;
    BRPlugin plugin;
    TessolGraphicsView view;
    view.setGridMode(1);
    view.resize(1100, 760);
    BRController controller(&host);
    if (controller.startup(&view) != kVXNoErr) return 1;
    controller.activate();
    view.show();
    // The browse module holds the previews until the application's window
    // is up; the application's start then lets them run.
    // With --held they stay held (as while a folder is explored): the
    // thumbnails wait, and what is left is the grid's upkeep of the queue.
    const bool held = args.contains(QStringLiteral("--held"));
    if (!held && VXPreviewSvc::sharedInstance()->isPaused()) VXPreviewSvc::sharedInstance()->resume();
    settle(benchstats::processCpuSeconds(), benchstats::now(), windowMs);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%d photos of 160 x 120, quiet: under 5 %% of a core for %d ms%s\n", photos, windowMs,
                held ? ", previews held" : "");
    double cpu0 = benchstats::processCpuSeconds(), wall0 = benchstats::now();
    controller.openPath(VXQtPath(folder, true), true, true);
    Step open = settle(cpu0, wall0, windowMs);
    std::printf("open (first time): %6.2f cpu-s, %6.2f s wall, %d in the grid\n", open.cpu, open.wall,
                int(controller.gridController()->resultKeys().size()));
    QWidget* target = view.viewport() ? static_cast<QWidget*>(view.viewport()) : &view;
    for (const auto& [name, key] : {std::pair{"End", int(Qt::Key_End)}, std::pair{"Home", int(Qt::Key_Home)},
                                    std::pair{"End again", int(Qt::Key_End)}}) {
        cpu0 = benchstats::processCpuSeconds();
        wall0 = benchstats::now();
        press(target, key);
        const Step s = settle(cpu0, wall0, windowMs);
        std::printf("%-17s %6.2f cpu-s, %6.2f s wall\n", (std::string(name) + ":").c_str(), s.cpu, s.wall);
    }
    cpu0 = benchstats::processCpuSeconds();
    wall0 = benchstats::now();
    controller.openPath(VXQtPath(second, true), true, true);
    press(target, Qt::Key_End);
    const Step both = settle(cpu0, wall0, windowMs);
    std::printf("open and End at once: %6.2f cpu-s, %6.2f s wall\n", both.cpu, both.wall);
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());
    controller.shutdown();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
