// The edit module's menus: building the whole menu tree (File to Help, the
// Settings menu from the settings service's provider included) and taking
// it down again, as entering and leaving the module does; and what the
// installed Edit menu adds to each push once the undo stack holds many
// commands (its Undo and Redo entries follow every push with the menu
// closed), against the same pushes without the menus installed.
//
//   editmenusbench [runs=15] [commands=1000]
//
// Prints medians in microseconds and the peak resident size.

#include <QApplication>
#include <QMenu>
#include <QUndoCommand>

#include <cstdio>
#include <cstdlib>

#include "benchstats.h"
#include "pccontroller.h"
#include "pcmenus.h"
#include "sxhostconfig.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

class BenchHost : public KMFHost {
public:
    QAction* addMenu(QMenu* menu) override { return menu->menuAction(); }
    void removeMenu(QMenu*) override {}
};

class Step : public QUndoCommand {
public:
    explicit Step(int n) { setText(QStringLiteral("Step %1").arg(n)); }
    void redo() override {}
    void undo() override {}
};

// The median time of `commands` pushes after `commands` already on the
// stack, per push, in microseconds.
double pushTime(KMFUndoStack& undo, int commands, int runs) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        undo.clear();
        for (int i = 0; i < commands; ++i)
            undo.push(new Step(i));
        const double t0 = benchstats::now();
        for (int i = 0; i < commands; ++i)
            undo.push(new Step(commands + i));
        times.push_back((benchstats::now() - t0) * 1e6 / commands);
    }
    return benchstats::median(times);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int commands = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    // The suite: every menu and entry.
    if (SXHostConfig::sharedInstance()->loadFromText("<------,01,03,00,------>")) {
        std::fprintf(stderr, "editmenusbench: the host configuration was refused\n");
        return 1;
    }
    BenchHost host;
    KMFUndoStack undo;
    PCController controller(&undo);
    controller.activate(&host, nullptr, QString());

    std::vector<double> build, install;
    for (int r = 0; r < runs; ++r) {
        PCMenuController menus(&controller, nullptr);
        const double t0 = benchstats::now();
        if (menus.createMenus()) {
            std::fprintf(stderr, "editmenusbench: the menus were not built\n");
            return 1;
        }
        const double t1 = benchstats::now();
        menus.installMenus();
        menus.removeMenus();
        const double t2 = benchstats::now();
        menus.destroyMenus();
        build.push_back((t1 - t0) * 1e6);
        install.push_back((t2 - t1) * 1e6);
    }
    std::printf("buildMenus (the whole tree): %.0f us median of %d\n", benchstats::median(build), runs);
    std::printf("install and remove (with validation): %.0f us median\n", benchstats::median(install));

    const double bare = pushTime(undo, commands, runs);
    PCMenuController menus(&controller, nullptr);
    menus.createMenus();
    menus.installMenus();
    const double withMenus = pushTime(undo, commands, runs);
    menus.removeMenus();
    std::printf("push with %d commands on the stack: %.2f us without the menus, %.2f us with the Edit menu "
                "following it (%.2f us for validateEditMenu)\n",
                commands, bare, withMenus, withMenus - bare);
    std::printf("peak resident: %.0f MiB\n", benchstats::peakMiB());
    return 0;
}
