// startbench: cold start of the real Scalora to "launch finished" with a
// catalog of N photos (default 10,000) against an empty first run, each in
// fresh temporary HOME and XDG folders, headless (offscreen platform).
// Prints medians of:
//   - process start to "SXMainWindow launch finished>" (wall clock);
//   - the same with the splash interval (at least 2001 ms by design) taken
//     out, as read from the log's time stamps;
//   - the post-splash start-up alone ("SXMainWindow::appDidFinishLaunching>"
//     to "launch finished"), and its services step.
// Usage: startbench [--photos N] [--runs R]

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchlog.h"
#include "catalogfill.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace {

using benchlog::median;
using benchlog::stamp;

struct Run {
    bool ok = false;
    double total = 0, noSplash = 0, postSplash = 0, services = 0;
};

Run startOnce(int photos) {
    Run r;
    QTemporaryDir dir;
    const QStringList vars = {"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                              "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& v : vars) {
        QDir().mkpath(dir.path() + "/" + v);
        QFile::setPermissions(dir.path() + "/" + v, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(v, dir.path() + "/" + v);
    }
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SCALORA_HEADLESS", "1"); // no display, no OpenGL
    if (photos > 0) {
        // The catalog the application opens: <data>/Varnel/<product>/ExploreService.
        CFStringRef name = VXProductGetName(VXProductGetProduct(kVXProductGrowix, nullptr));
        const QString folder = dir.path() + "/XDG_DATA_HOME/Varnel/" +
                               QString::fromStdString(VXCFStringToStd(name)) + "/ExploreService";
        QDir().mkpath(folder);
        int32_t added = 0;
        if (scaloraFillCatalog(folder, photos, &added) || added != photos) {
            std::fprintf(stderr, "could not fill the catalog\n");
            return r;
        }
    }
    const QString logPath = dir.path() + "/XDG_STATE_HOME/Scalora/Scalora.log";
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    proc.start(SCALORA_APP_PATH, QStringList());
    QString log;
    for (;;) {
        QFile f(logPath);
        if (f.open(QIODevice::ReadOnly)) log = QString::fromUtf8(f.readAll());
        if (log.contains("SXMainWindow launch finished>")) break;
        if (proc.state() == QProcess::NotRunning || t.elapsed() > 60000) {
            std::fprintf(stderr, "Scalora did not finish launching:\n%s\n", log.toUtf8().constData());
            proc.kill();
            proc.waitForFinished();
            return r;
        }
        QThread::msleep(2);
    }
    r.total = t.elapsed();
    proc.terminate();
    if (!proc.waitForFinished(20000)) {
        proc.kill();
        proc.waitForFinished();
    }
    const double splash = stamp(log, "SXApplication show splash screen begin>")
                              .msecsTo(stamp(log, "SXApplication did finish launching begin>"));
    r.noSplash = r.total - splash;
    r.postSplash = stamp(log, "SXMainWindow::appDidFinishLaunching>")
                       .msecsTo(stamp(log, "SXMainWindow launch finished>"));
    r.services = stamp(log, "SXMainWindow initializeServices>")
                     .msecsTo(stamp(log, "SXMainWindow initialize shortcut mgr>"));
    r.ok = true;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    int photos = 10000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos") && i + 1 < argc) photos = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    }
    QCoreApplication app(argc, argv);
    std::printf("%-16s %10s %14s %12s %10s\n", "catalog", "to launch", "splash out", "post-splash",
                "services");
    for (int n : {0, photos}) {
        std::vector<double> total, noSplash, post, services;
        for (int r = 0; r < runs; ++r) {
            Run run = startOnce(n);
            if (!run.ok) return 1;
            total.push_back(run.total);
            noSplash.push_back(run.noSplash);
            post.push_back(run.postSplash);
            services.push_back(run.services);
        }
        std::printf("%-16s %8.0f ms %11.0f ms %9.0f ms %7.0f ms\n",
                    n ? QString("%1 photos").arg(n).toUtf8().constData() : "empty (new)", median(total),
                    median(noSplash), median(post), median(services));
    }
    return 0;
}
