// resizedonebench: the resize module's Done on a big enlargement in the real
// application, as a new user (single-edit mode: Done saves a new file through
// the save dialog, answered with a name and JPEG quality 95).
//
//   resizedonebench [--photo FILE] [--size WxH] [--percent P] [--name done.jpg] [--keep FILE] [--timeline]
//                   [--sharpen]
//
// Without --photo a photo of WxH (default 6000 x 4000, 24 MP) is made with
// ImageMagick from a real photo of tests/fixtures. The module opens it, the
// size is set to P % (default 400), then Done. Printed: the resident size
// before Done (settled), Done's own peak (VmHWM, reset before Done through
// /proc/PID/clear_refs), the resident size once the file is written and the
// process has settled, the seconds from Done to the whole file, and the file's
// size and pixel size. Goal for the 24 MP x 4: peak under 2.5 GB, settled
// within 150 MB of before. --keep copies the written file (to compare two
// builds' outputs pixel for pixel). --name gives the file Done writes (its
// extension its type: done.tif, done.png). --sharpen turns the sharpening
// pane on (its default: progressive, colours protected) before Done.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "apphost.h"
#include "freshprofile.h"

namespace {

// A field of /proc/PID/status in kB (-1 when unreadable).
long statusKb(qint64 pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

double gb(long kb) {
    return kb / (1024.0 * 1024.0);
}

// The resident size once it moves less than 8 MB over half a second.
long settledRss(qint64 pid, int timeoutMs = 30000) {
    QElapsedTimer t;
    t.start();
    long last = statusKb(pid, "VmRSS");
    while (t.elapsed() < timeoutMs) {
        QThread::msleep(500);
        const long now = statusKb(pid, "VmRSS");
        if (std::labs(now - last) < 8 * 1024) return now;
        last = now;
    }
    return last;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QString photoArg, keep, name = QStringLiteral("done.jpg");
    bool timeline = false, sharpen = false;
    int width = 6000, height = 4000, percent = 400;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--photo") && i + 1 < argc) photoArg = QString::fromLocal8Bit(argv[++i]);
        if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        if (!std::strcmp(argv[i], "--name") && i + 1 < argc) name = QString::fromLocal8Bit(argv[++i]);
        if (!std::strcmp(argv[i], "--timeline")) timeline = true;
        if (!std::strcmp(argv[i], "--sharpen")) sharpen = true;
        if (!std::strcmp(argv[i], "--percent") && i + 1 < argc) percent = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
    QTemporaryDir root;
    benchapp::useFreshProfile(root.path(), {"shoot"});
    const QString shoot = root.path() + "/shoot";
    const QString photo = shoot + "/photo.jpg";
    if (photoArg.isEmpty()) {
        const QString fixture = QStringLiteral(SCALORA_SOURCE_DIR "/tests/fixtures/images/sky_astronaut.jpg");
        const int rc = QProcess::execute("convert", {fixture, "-filter", "Lanczos", "-resize",
                                                     QStringLiteral("%1x%2!").arg(width).arg(height),
                                                     "-quality", "92", photo});
        if (rc != 0) {
            std::fprintf(stderr, "ImageMagick could not make the photo (%d)\n", rc);
            return 1;
        }
    } else if (!QFile::copy(photoArg, photo)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(photoArg));
        return 1;
    }

    using apptest::ask;
    using apptest::waitFor;
    auto run = [](const QString& script) {
        return AppHost::runScript("done.js", script + "\nsuccess = true;\n", AppHost::testToken())
            .value("Test Message");
    };
    AppHost scalora({"--plugin=com.tessolsoftware.kmf.growixplugin", photo});
    if (!scalora.waitForPong() || !waitFor("GXPlugin.isModuleActive()", "true", 120000)) {
        std::fprintf(stderr, "the module did not open\n%s\n", qPrintable(AppHost::logText()));
        return 1;
    }
    const qint64 pid = scalora.process().processId();
    run(QStringLiteral("testlog(String(GXPlugin.setOutputWidthPercent(%1)));").arg(percent));
    const QString shown = run("testlog(GXPlugin.outputSize());");
    if (sharpen && run("testlog(String(GXPlugin.setSharpeningEnabled(true)));") != "true") {
        std::fprintf(stderr, "the sharpening could not be turned on\n");
        return 1;
    }
    const long before = settledRss(pid);
    if (const int hold = qEnvironmentVariableIntValue("RESIZEDONEBENCH_HOLD")) {
        // Time to attach a profiler to the application before Done.
        std::printf("pid %lld, Done in %d s\n", pid, hold);
        QThread::sleep(hold);
    }
    {
        // Done's own peak: the high-water mark starts again from here.
        std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs");
        clear << "5\n";
    }
    const long hwmStart = statusKb(pid, "VmHWM");
    const QStringList old = QDir(shoot).entryList(QDir::Files);
    QElapsedTimer clock;
    clock.start();
    // The test route's script returns once Done's job has run: the resident
    // size is sampled meanwhile from a thread of its own.
    std::atomic<bool> sampling{true};
    std::atomic<long> sampledPeak{0};
    std::thread sampler([&] {
        int tick = 0;
        while (sampling) {
            const long now = statusKb(pid, "VmRSS");
            sampledPeak = std::max(sampledPeak.load(), now);
            if (timeline && tick++ % 10 == 0)
                std::printf("  %6.2f s %6.2f GB\n", clock.nsecsElapsed() / 1e9, gb(now));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    run(QStringLiteral(
            "SXMainWindow.files.answerSaveDialogs([%1]); SXMainWindow.files.answerValueDialogs([95]);")
            .arg("'" + shoot + "/" + name + "'"));
    run("GXPlugin.OnApply();");
    // The writers write a temporary file and rename it over the target once
    // it is whole: the file's arrival is the end of the write.
    QString written;
    double seconds = -1;
    while (clock.elapsed() < 600000) {
        QStringList files = QDir(shoot).entryList(QDir::Files);
        for (const QString& f : old)
            files.removeAll(f);
        if (!files.isEmpty()) {
            seconds = clock.nsecsElapsed() / 1e9;
            written = shoot + "/" + files.first();
            break;
        }
        QThread::msleep(20);
    }
    if (written.isEmpty()) {
        std::fprintf(stderr, "no file after 600 s\n%s\n", qPrintable(AppHost::logText()));
        return 1;
    }
    waitFor("GXPlugin.isModuleActive()", "false", 60000);
    const long peak = statusKb(pid, "VmHWM");
    // The image library keeps the large blocks freed last for 10 s (for
    // the next image of their size) before it unmaps them: settled is after.
    QThread::sleep(11);
    const long after = settledRss(pid);
    sampling = false;
    sampler.join();
    QProcess identify;
    identify.start("vipsheader", {written});
    identify.waitForFinished(120000);
    std::printf("photo %dx%d at %d %% (module shows %s), written %s: %s, %.1f MB\n", width, height, percent,
                qPrintable(shown), qPrintable(QFileInfo(written).fileName()),
                identify.readAllStandardOutput().constData(), QFileInfo(written).size() / 1e6);
    std::printf("Done to file     %7.2f s\n", seconds);
    std::printf("before Done      %7.2f GB resident\n", gb(before));
    std::printf("Done's peak      %7.2f GB (VmHWM; sampled %.2f GB; mark at Done %.2f GB)  goal < 2.50 GB\n",
                gb(peak), gb(sampledPeak.load()), gb(hwmStart));
    std::printf("settled after    %7.2f GB resident (%+.0f MB against before)  goal within 150 MB\n",
                gb(after), (after - before) / 1024.0);
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(written, keep);
    }
    apptest::quit(scalora);
    return 0;
}
