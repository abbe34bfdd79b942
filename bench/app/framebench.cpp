// framebench: the main window's frame in one process, in fresh temporary
// HOME and XDG folders, on the platform QT_QPA_PLATFORM names (offscreen
// when none is set). Measures
//   - the time to first show: constructing the window, its display
//     initialisation (init) and showing it until the first paint went out;
//   - the latency of a view-mode switch: the host's setViewMode alone, and
//     with the layout and repaint that follow, cycling grid, detail,
//     compare, map, editing and resize.
// Usage: framebench [--runs R] [--switches N]

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sxapplication.h"
#include "sxhostconfig.h"
#include "sxmainwindow.h"
#include "vx/framework/VXCoreView.h"

namespace {

struct Stats {
    double min = 0, median = 0, max = 0;
};

Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    s.median = v[v.size() / 2];
    return s;
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int switches = 600;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--switches"))
            switches = std::max(6, std::atoi(argv[++i]));
    }
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, (home.path() + "/" + var).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a display there is no OpenGL: the documented headless switch
    // (it has no effect on a real display).
    qputenv("SCALORA_HEADLESS", "1");
    SXHostConfig::sharedInstance()->load();
    int qtArgc = 1;
    SXApplication app(qtArgc, argv);

    std::vector<double> firstShow;
    SXMainWindow* window = nullptr;
    for (int r = 0; r < runs; ++r) {
        delete window;
        settle();
        QElapsedTimer t;
        t.start();
        window = new SXMainWindow(nullptr);
        window->init();
        window->show();
        settle();
        window->repaint();
        firstShow.push_back(t.nsecsElapsed() / 1e6);
    }

    const KMFViewIndex cycle[] = {kKMFViewGrid, kKMFViewDetail, kKMFViewCompare,
                                  kKMFViewMap,  kKMFViewNDE,    kKMFViewResize};
    std::vector<double> alone, painted;
    for (int i = 0; i < switches; ++i) {
        const KMFViewIndex view = cycle[i % 6];
        QElapsedTimer t;
        t.start();
        window->setViewMode(view, true);
        alone.push_back(t.nsecsElapsed() / 1e3);
        settle();
        window->repaint();
        painted.push_back(t.nsecsElapsed() / 1e3);
    }

    const Stats s = stats(firstShow);
    const Stats a = stats(alone);
    const Stats p = stats(painted);
    std::printf("platform %s, views drawn with %s\n", qPrintable(QGuiApplication::platformName()),
                VXCoreView::openGLAvailable() ? "OpenGL" : "the raster engine");
    std::printf("first show (construct + init + show + first paint), %d runs: min %.1f ms, median %.1f ms, "
                "max %.1f ms\n",
                runs, s.min, s.median, s.max);
    std::printf("view-mode switch, %d switches over the six views:\n", switches);
    std::printf("  setViewMode alone:             min %.1f us, median %.1f us, max %.1f us\n", a.min,
                a.median, a.max);
    std::printf("  with layout and repaint:       min %.1f us, median %.1f us, max %.1f us\n", p.min,
                p.median, p.max);
    delete window;
    return 0;
}
