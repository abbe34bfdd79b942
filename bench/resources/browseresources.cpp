// browseresources: what the real application costs while it shows a folder.
// Starts Scalora headless in fresh HOME and XDG folders (so every cache is
// cold), opens a folder in the grid through the test route, and prints
//   - the time from the open to the first screen's thumbnails all drawn;
//   - the time until no preview job waits any more (every thumbnail made);
//   - the time until every photo's file metadata is read, and the longest
//     time the GUI thread took to answer the test route meanwhile (the
//     longest stall of the window);
//   - the CPU time the process uses over an idle stretch afterwards (no
//     request of ours runs meanwhile; it starts after --settle seconds,
//     default 5), as a share of one core;
//   - resident memory (now and peak) and the thread count, then again after
//     the grid has left the folder for an empty one;
//   - how many lines the log gained while the folder was shown.
//   - with paging (the default; --no-browse skips it): the time to page
//     through the whole folder a screen at a time, each screen drawn.
// With --user-road (a real window on an X server: SCALORA_TEST_APP_PLATFORM
// =xcb, DISPLAY set, xdotool installed) the folder opens as a user opens
// it: File > Browse Folder... by its key (Ctrl+B), the path typed into the
// folder chooser and Return; the times count from the Return. --end then
// presses End in the grid and times the last screen's thumbnails, and
// --shots DIR writes screenshots 1 s and 2 s after the Return. The peak
// resident size is the kernel's high-water mark, read as the run goes.
// Usage: browseresources --folder DIR [--idle SECONDS] [--settle SECONDS] [--timeout SECONDS] [--no-browse]
//                        [--user-road] [--end] [--window WxH] [--shots DIR] [--profile DIR]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "apphost.h"

namespace {

struct ProcFigures {
    double cpuSeconds = 0;
    double rssMB = 0;
    double peakMB = 0;
    int threads = 0;
};

ProcFigures readProc(qint64 pid) {
    ProcFigures f;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(stat.readAll());
        // Fields after the command name (which may hold spaces).
        const QStringList fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13) {
            const double tick = double(sysconf(_SC_CLK_TCK));
            f.cpuSeconds = (fields[11].toDouble() + fields[12].toDouble()) / tick;
        }
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() < 2) continue;
            if (parts[0] == "VmRSS:") f.rssMB = parts[1].toDouble() / 1024;
            if (parts[0] == "VmHWM:") f.peakMB = parts[1].toDouble() / 1024;
            if (parts[0] == "Threads:") f.threads = parts[1].toInt();
        }
    }
    return f;
}

QJsonObject gridState() {
    const QString text = apptest::ask(QStringLiteral("JSON.stringify(BRController.gridThumbnailState())"));
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

int logLines() {
    return int(AppHost::logText().count('\n'));
}

// Runs xdotool with the arguments; its standard output, trimmed.
QString xdotool(const QStringList& arguments) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The first shown window of the process other than `except`, polled every
// `stepMs` until one shows; empty when none shows within the time.
QString waitForWindow(qint64 pid, const QString& except, int timeoutMs, int stepMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QStringList ids =
            xdotool({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "."}).split('\n');
        for (const QString& id : ids)
            if (!id.trimmed().isEmpty() && id.trimmed() != except) return id.trimmed();
        QThread::msleep(stepMs);
    }
    return QString();
}

// The X window of the main window (the first of the process's windows
// that is mapped), empty when none shows within the time.
QString mainWindowId(qint64 pid, int timeoutMs) {
    return waitForWindow(pid, QString(), timeoutMs, 100);
}

// The folder chooser of File > Browse Folder...: waits for a new window
// of the process to show and be focused.
bool waitForChooser(qint64 pid, const QString& mainWindow, int timeoutMs) {
    const QString id = waitForWindow(pid, mainWindow, timeoutMs, 50);
    if (id.isEmpty()) return false;
    xdotool({"windowfocus", "--sync", id});
    return true;
}

void screenshot(const QString& path) {
    QProcess::execute(QStringLiteral("import"), {"-window", "root", path});
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString folder;
    int idleSeconds = 60, timeoutSeconds = 600;
    bool browse = true;
    int settleSeconds = 5;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--folder"))
            folder = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
        else if (!std::strcmp(argv[i], "--idle"))
            idleSeconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--settle"))
            settleSeconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--timeout"))
            timeoutSeconds = std::atoi(argv[++i]);
    }
    bool userRoad = false, end = false;
    QString window, shots, profile;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--window"))
            window = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--profile"))
            profile = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--shots"))
            shots = QString::fromLocal8Bit(argv[++i]);
    }
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-browse")) browse = false;
        if (!std::strcmp(argv[i], "--user-road")) userRoad = true;
        if (!std::strcmp(argv[i], "--end")) end = true;
    }
    if (folder.isEmpty() || !QDir(folder).exists()) {
        std::fprintf(stderr, "usage: browseresources --folder DIR [--idle SECONDS] [--timeout SECONDS]\n");
        return 2;
    }
    // --profile DIR keeps the HOME and XDG folders there (made when
    // missing): a second run with the same DIR is the warm one (the
    // catalogue and the preview caches of the first).
    QTemporaryDir temporary;
    const QString root = profile.isEmpty() ? temporary.path() : QDir(profile).absolutePath();
    const QStringList vars{"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                           "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};
    const QStringList subs{"home", "config", "data", "cache", "state", "runtime"};
    for (int i = 0; i < vars.size(); ++i) {
        QDir(root).mkpath(subs[i]);
        qputenv(vars[i].toUtf8(), (root + "/" + subs[i]).toUtf8());
    }
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("SCALORA_TEST_TMP", root.toUtf8());
    const QString empty = root + "/empty-folder";
    QDir().mkpath(empty);

    AppHost host;
    const qint64 pid = host.process().processId();
    if (!host.waitForPong() || !apptest::waitFor("BRController.isControllerActive()", "true", 60000)) {
        std::fprintf(stderr, "browseresources: the application did not come up\n%s\n",
                     qPrintable(AppHost::logText().right(4000)));
        return 1;
    }
    if (!window.isEmpty()) {
        const QStringList wh = window.split('x');
        apptest::ask(QStringLiteral("SXMainWindow.resizeWindowTo(%1, %2)").arg(wh.value(0), wh.value(1)));
    }
    QThread::sleep(2);
    const ProcFigures before = readProc(pid);
    const int linesBefore = logLines();

    QElapsedTimer t;
    QString opened;
    QString mainWindow;
    if (userRoad) {
        mainWindow = mainWindowId(pid, 20000);
        if (mainWindow.isEmpty()) {
            std::fprintf(stderr, "browseresources: no window shows (DISPLAY, xdotool?)\n");
            return 1;
        }
        xdotool({"windowfocus", "--sync", mainWindow});
        xdotool({"key", "--clearmodifiers", "ctrl+b"});
        if (!waitForChooser(pid, mainWindow, 20000)) {
            std::fprintf(stderr, "browseresources: Ctrl+B showed no folder chooser\n");
            return 1;
        }
        // The chooser's name field takes the path; Return opens it.
        const auto windowCount = [pid] {
            return xdotool({"search", "--onlyvisible", "--pid", QString::number(pid), ""}).split('\n').size();
        };
        const int windowsBefore = windowCount();
        xdotool({"key", "ctrl+a"});
        xdotool({"type", "--delay", "2", folder});
        QThread::msleep(300);
        // The name field's completer may show its list (a window of its
        // own): Escape closes the list, else Return would pick from it.
        if (windowCount() > windowsBefore) {
            xdotool({"key", "Escape"});
            QThread::msleep(100);
        }
        xdotool({"key", "Return"});
        t.start();
        opened = QStringLiteral("the folder chooser");
    } else {
        t.start();
        opened = apptest::ask("BRController.openFolderInGrid('" + folder + "')");
    }
    double firstScreen = -1, allDone = -1, metadataRead = -1;
    // The longest answer of the GUI thread to the test route while the
    // folder opens: each question waits for the GUI thread's event loop, so
    // the longest one is the longest time the window did not react.
    qint64 longestAnswerMs = 0;
    QJsonObject state;
    qint64 quietSince = -1;
    bool shot1 = shots.isEmpty(), shot2 = shots.isEmpty();
    if (!shots.isEmpty()) QDir().mkpath(shots);
    while (t.elapsed() < timeoutSeconds * 1000LL) {
        if (!shot1 && t.elapsed() >= 1000) {
            screenshot(shots + "/open-1s.png");
            shot1 = true;
        }
        if (!shot2 && t.elapsed() >= 2000) {
            screenshot(shots + "/open-2s.png");
            shot2 = true;
        }
        const qint64 asked = t.elapsed();
        state = gridState();
        longestAnswerMs = std::max(longestAnswerMs, t.elapsed() - asked);
        const int visible = state.value("visible").toInt();
        if (firstScreen < 0 && visible > 0 && state.value("visibleReady").toInt() >= visible)
            firstScreen = t.elapsed() / 1000.0;
        if (metadataRead < 0 && state.value("total").toInt() > 0 &&
            state.value("metadataWaiting").toInt() == 0)
            metadataRead = t.elapsed() / 1000.0;
        // Files that cannot be read never get a picture: no waiting job
        // and no preflight also ends the wait.
        // A grid still empty (the catalogue pass of a large folder holds
        // the window) is not quiet.
        const bool quiet = state.value("jobs").toInt() == 0 && !state.value("preflight").toBool() &&
                           state.value("total").toInt() > 0 && (firstScreen >= 0 || t.elapsed() > 3000);
        if (quiet && quietSince < 0) quietSince = t.elapsed();
        if (!quiet) quietSince = -1;
        // No job for two seconds in a row: every thumbnail was made (and
        // every photo's metadata read).
        if (quietSince >= 0 && t.elapsed() - quietSince >= 2000 && shot2 && metadataRead >= 0) {
            allDone = quietSince / 1000.0;
            break;
        }
        QThread::msleep(25);
    }
    const ProcFigures opening = readProc(pid);
    // End in the grid: the last screen, timed until its cells all show.
    double lastScreen = -1;
    if (end && userRoad) {
        const int total = gridState().value("total").toInt();
        QElapsedTimer e;
        e.start();
        // The grid has the keys after an open (the chooser gives the focus
        // back to it); when End moved nothing the test route scrolls.
        xdotool({"key", "End"});
        QThread::msleep(300);
        if (!gridState().value("lastVisible").toBool()) {
            std::fprintf(stderr, "browseresources: End did not reach the grid; scrolled by the test route\n");
            apptest::ask("BRController.scrollGridToIndex(" + QString::number(total - 1) + ")");
        }
        while (e.elapsed() < timeoutSeconds * 1000LL) {
            const QJsonObject s = gridState();
            if (s.value("visible").toInt() > 0 &&
                s.value("visibleReady").toInt() >= s.value("visible").toInt() &&
                s.value("lastVisible").toBool()) {
                lastScreen = e.elapsed() / 1000.0;
                break;
            }
            QThread::msleep(10);
        }
    }
    // Browsing: page through the whole folder a screen at a time, each
    // screen waited for, as a user looking at every photo would.
    QElapsedTimer b;
    b.start();
    const int total = state.value("total").toInt();
    int screens = 0;
    const int step = std::max(1, state.value("visible").toInt());
    for (int at = step; browse && at < total + step; at += step) {
        apptest::ask(QStringLiteral("BRController.scrollGridToIndex(%1)").arg(std::min(at, total - 1)));
        ++screens;
        for (int tries = 0; tries < 400; ++tries) {
            const QJsonObject s = gridState();
            if (s.value("visible").toInt() > 0 &&
                s.value("visibleReady").toInt() >= s.value("visible").toInt())
                break;
            QThread::msleep(10);
        }
    }
    const double browsed = b.elapsed() / 1000.0;
    // Work the wait cannot see (a large file's decode on a worker, the
    // catalog's metadata reads) ends within the settling time.
    QThread::sleep(uint(std::max(0, settleSeconds)));
    const ProcFigures loaded = readProc(pid);
    QThread::sleep(uint(idleSeconds));
    const ProcFigures idle = readProc(pid);
    const int linesShown = logLines() - linesBefore;

    apptest::ask("BRController.openFolderInGrid('" + empty + "')");
    QThread::sleep(5);
    const ProcFigures left = readProc(pid);

    std::printf("browseresources: %s (%s cells, opened: %s)\n", qPrintable(folder),
                qPrintable(QString::number(state.value("total").toInt())), qPrintable(opened));
    std::printf("  first screen's thumbnails:   %8.2f s (%d cells in view)\n", firstScreen,
                state.value("visible").toInt());
    std::printf("  every thumbnail made:        %8.2f s\n", allDone);
    std::printf("  every photo's metadata read: %8.2f s\n", metadataRead);
    std::printf(
        "  longest GUI-thread stall:    %8.2f s (the slowest answer to the test route while opening)\n",
        longestAnswerMs / 1000.0);
    if (lastScreen >= 0) std::printf("  last screen after End:       %8.2f s\n", lastScreen);
    std::printf("  resident once opened:        %8.1f MB, peak %.1f MB\n", opening.rssMB, opening.peakMB);
    if (browse) std::printf("  paged through the folder:    %8.2f s (%d screens)\n", browsed, screens);
    std::printf("  CPU while idle:              %8.2f %% of one core over %d s\n",
                idleSeconds > 0 ? 100.0 * (idle.cpuSeconds - loaded.cpuSeconds) / idleSeconds : 0.0,
                idleSeconds);
    std::printf("  resident before the folder:  %8.1f MB (%d threads)\n", before.rssMB, before.threads);
    std::printf("  resident with the folder:    %8.1f MB, peak %.1f MB (%d threads)\n", idle.rssMB,
                idle.peakMB, idle.threads);
    std::printf("  resident after leaving it:   %8.1f MB (%d threads)\n", left.rssMB, left.threads);
    std::printf("  RAM caches: grid %d images %.1f MB, preview service %.1f MB\n",
                state.value("gridImages").toInt(), state.value("gridBytes").toDouble() / 1048576.0,
                state.value("serviceKB").toDouble() / 1024.0);
    std::printf("  log lines while shown:       %8d\n", linesShown);
    apptest::quit(host);
    return 0;
}
