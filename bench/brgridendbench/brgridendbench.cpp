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
//
//   brgridendbench --outside-changes [--photos 10000] [--shown 200] [--quiet-ms 500]
//
// A filtered grid under changes elsewhere: a folder of 2 x shown photos,
// half of them three stars, shown under the filter pane's "3 stars or more",
// while a worker thread writes the metadata of every photo of a second
// folder of N (as an import or a batch edit of another folder does; none of
// them comes to match). Once unfiltered, once filtered: the GUI thread's
// processor time per 1,000 change messages (until the process is quiet),
// its longest stall (the longest gap between ticks of a 1 ms timer) and the
// wall time to quiet.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <cstdio>
#include <string>
#include <utility>

#include "benchphoto.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brfilterpane.h"
#include "brplugin.h"
#include "catalog_fixture.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

void quiet(std::string_view, void*) {}

struct Step {
    double cpu = 0, wall = 0;
};

// Pumps events until a whole window passes with under 5 % of one core used;
// the processor and wall time from the start until that window began.
// With threadCpu, also the GUI thread's own processor time at that start.
double threadCpuSeconds();
Step settle(double cpu0, double wall0, int windowMs, double* threadCpu = nullptr) {
    const double window = windowMs / 1000.0;
    double quietFrom = benchstats::now(), quietCpu = benchstats::processCpuSeconds();
    if (threadCpu) *threadCpu = threadCpuSeconds();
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
            if (threadCpu) *threadCpu = threadCpuSeconds();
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

// A host with a left pane column, as the window has: the filter pane lives
// there.
class PanesHost : public brtest::FakeHost {
public:
    PanesHost() { column = new TessolPanes(window.get()); }
    TessolPanes* panes() override { return column; }
    TessolPanes* column = nullptr;
};

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

bool makePhotos(const QString& source, const QString& folder, int count) {
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i)
        if (::link(QFile::encodeName(source).constData(),
                   QFile::encodeName(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar('0')))
                       .constData()))
            return false;
    return true;
}

QList<VXExploreKey> keysOf(VXExploreService* catalog, const QString& folder, int count) {
    QList<VXExploreKey> keys;
    for (int i = 0; i < count; ++i) {
        const VXQtPath path(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar('0')));
        VXExploreKey key;
        if (catalog->keyFromPath(path, &key) != kVXNoErr || !key.isValid()) {
            bool found = false;
            catalog->discoverPhoto(path, &found);
            catalog->keyFromPath(path, &key);
        }
        if (key.isValid()) keys << key;
    }
    return keys;
}

struct Stalls {
    double guiCpu = 0, wall = 0, longestMs = 0;
};

// A worker writes the metadata of every photo of `others` (each a change
// message); the GUI thread runs its loop meanwhile, a 1 ms timer noting the
// longest gap, until the process is quiet.
Stalls writeElsewhere(VXExploreService* catalog, const QList<VXExploreKey>& others, int round, int windowMs) {
    QList<VXExploreBaseItem*> copies;
    for (const VXExploreKey& key : others) {
        VXExploreBaseItem* item = nullptr;
        if (!catalog->readCopy(key, 0, &item) && item) copies << item;
    }
    double last = benchstats::now(), longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double t = benchstats::now();
        longest = std::max(longest, t - last);
        last = t;
    });
    ticker.start();
    const double cpu0 = threadCpuSeconds(), wall0 = benchstats::now(), all0 = benchstats::processCpuSeconds();
    last = wall0;
    std::thread writer([&] {
        for (VXExploreBaseItem* item : copies) {
            // One or two stars: none comes to match the filter.
            VXExploreMetadata metadata = item->metadata();
            metadata.rating = 1 + round % 2;
            item->setMetadata(metadata);
            catalog->update(item, kVXExploreWriteProperties, QStringLiteral("bench"));
        }
        catalog->flushMessages();
    });
    // The GUI thread's time is taken to the start of the quiet window.
    double quietCpu = 0;
    const Step step = settle(all0, wall0, windowMs, &quietCpu);
    writer.join();
    ticker.stop();
    for (VXExploreBaseItem* item : copies)
        item->Release();
    return Stalls{quietCpu - cpu0, step.wall, longest * 1000};
}

int outsideChanges(const QStringList& args, const QString& root) {
    const int photos = benchstats::argValue(args, "--photos", 10000);
    const int shown = benchstats::argValue(args, "--shown", 200);
    const int windowMs = benchstats::argValue(args, "--quiet-ms", 500);
    const QString folder = root + "/shown", elsewhere = root + "/elsewhere";
    if (!benchphoto::writeJpeg(root + "/one.jpg", 160, 120)) return 1;
    if (!makePhotos(root + "/one.jpg", folder, 2 * shown) ||
        !makePhotos(root + "/one.jpg", elsewhere, photos))
        return 1;
    if (scalora_test::startSharedCatalog(root + "/store") != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    for (const QString& f : {folder, elsewhere}) {
        QList<VXExploreKey> explored;
        if (catalog->explore(VXQtPath(f, true), kVXExploreOptionRecursive, &explored) != kVXNoErr) return 1;
    }
    const QList<VXExploreKey> mine = keysOf(catalog, folder, 2 * shown);
    const QList<VXExploreKey> others = keysOf(catalog, elsewhere, photos);
    if (mine.size() != 2 * shown || others.size() != photos) {
        std::fprintf(stderr, "catalogued %d and %d photos\n", int(mine.size()), int(others.size()));
        return 1;
    }

    PanesHost host;
    BRPlugin plugin;
    TessolGraphicsView view;
    view.setGridMode(1);
    view.resize(1100, 760);
    BRController controller(&host);
    if (controller.startup(&view) != kVXNoErr) return 1;
    controller.activate();
    view.show();
    if (VXPreviewSvc::sharedInstance()->isPaused()) VXPreviewSvc::sharedInstance()->resume();
    controller.setRating(mine.mid(0, shown), 3);
    controller.openPath(VXQtPath(folder, true), true, true);
    settle(benchstats::processCpuSeconds(), benchstats::now(), windowMs);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%d photos shown of a folder of %d, %d elsewhere written by a worker thread\n", shown,
                2 * shown, photos);
    auto report = [&](const char* what, const Stalls& s) {
        std::printf(
            "%-22s GUI thread %7.1f ms per 1,000 messages, longest stall %7.1f ms, quiet after %6.2f s, "
            "%d in the grid\n",
            what, s.guiCpu * 1000 * 1000 / photos, s.longestMs, s.wall,
            int(controller.gridController()->gridKeysCount()));
    };
    report("unfiltered:", writeElsewhere(catalog, others, 1, windowMs));

    BRFilterPane* pane = controller.filterPane();
    auto* three = pane ? pane->formWidget<QToolButton>(QStringLiteral("star3Button")) : nullptr;
    if (!three) return 1;
    pane->setOnOffChecked(true);
    three->click();
    settle(benchstats::processCpuSeconds(), benchstats::now(), windowMs);
    if (controller.gridController()->gridKeysCount() != shown) {
        std::fprintf(stderr, "the filter shows %d\n", int(controller.gridController()->gridKeysCount()));
        return 1;
    }
    for (int round = 2; round < 4; ++round)
        report("3 stars or more:", writeElsewhere(catalog, others, round, windowMs));
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());
    controller.shutdown();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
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
    VXLogSetSink(quiet, nullptr);
    if (args.contains(QStringLiteral("--outside-changes"))) return outsideChanges(args, dir.path());
    const int photos = benchstats::argValue(args, "--photos", 10000);
    const int windowMs = benchstats::argValue(args, "--quiet-ms", 500);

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
