// appbench: starts Scalora headless in a fresh temporary HOME and XDG
// folders, and measures
//   - the time from process start to the first "Pong", with the splash
//     interval (at least 2001 ms by design) taken out, as read from the log;
//   - N "ping" round trips over one connection, and over fresh connections;
//   - the shutdown: from the request that quits to the end of the process,
//     and the time the application logs for its shutdown command.
// Usage: appbench [--runs R] [--pings N]

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "benchlog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXSocket.h"

namespace {

// Drives the real application as a child process and times it from outside, through its local
// socket and its log. Each run starts the process, polls with pingOnce until it answers, times
// pings on a kept connection and on new ones, then sends a script that quits it. The child
// inherits the environment, so the folders and this token must be set before it starts; the same
// token goes with the quit request as its auth parameter. Runs share the folders, but each begins
// with no log.
const char* kToken = "a1b2c3d4e5f60718293a4b5c6d7e8f90";

// Looks the port up on every call, since the application may not be listening yet. Returns null
// when the lookup or the connection fails, which the polling in main takes as "not ready". The
// caller releases the stream.
VXStreamRef connectToApp() {
    uint16_t port = 0;
    if (VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelInstance, &port))
        return nullptr;
    VXSocketRef s = VXSocketCreate();
    VXSocketSetAddressHostName(s, "127.0.0.1", port);
    VXSocketSetTimeouts(s, 30, 30);
    VXStreamRef stream = VXSocketOpen(s) == 0 ? VXStreamCreateForSocket(s) : nullptr;
    VXSocketRelease(s);
    return stream;
}

// True only when the request was written, a reply was read and its content says "Pong". The stream
// stays open, so the caller can send the next ping over it.
bool ping(VXStreamRef stream) {
    VXHttpMessageRef req = VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("ping"));
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    bool ok = VXHttpMessageWrite(req, stream) == 0 && VXHttpMessageRead(resp, stream) == 0 &&
              VXHttpMessageGetContent(resp) &&
              CFEqual(CFDictionaryGetValue(VXHttpMessageGetContent(resp), CFSTR("Output:")), CFSTR("Pong"));
    VXHttpMessageRelease(req);
    VXHttpMessageRelease(resp);
    return ok;
}

// Includes looking up the port and connecting, which is what sets the new-connection figure apart
// from the other.
bool pingOnce() {
    VXStreamRef s = connectToApp();
    if (!s) return false;
    bool ok = ping(s);
    VXStreamRelease(s);
    return ok;
}

using benchlog::median;
using benchlog::stamp;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3, pings = 1000;
    // Stopping one short of argc guarantees a value after each option. Text that is not a number
    // reads as 0 and is raised to 1, which keeps the divisions by pings valid.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--pings"))
            pings = std::max(1, std::atoi(argv[++i]));
    }
    QTemporaryDir dir;
    for (const char* sub : {"home", "config", "data", "cache", "state", "runtime"})
        QDir(dir.path()).mkpath(sub);
    // The XDG rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(dir.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList vars{"HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                           "XDG_CACHE_HOME", "XDG_STATE_HOME",  "XDG_RUNTIME_DIR"};
    // Paired with vars by position: both lists must keep the same order and length.
    const QStringList subs{"home", "config", "data", "cache", "state", "runtime"};
    for (int i = 0; i < vars.size(); ++i)
        qputenv(vars[i].toUtf8(), (dir.path() + "/" + subs[i]).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SCALORA_HEADLESS", "1"); // no display, no OpenGL
    qputenv("SCALORA_TEST_TOKEN", kToken);
    const QString logPath = dir.path() + "/state/Scalora/Scalora.log";
    QFile script(dir.path() + "/quit.js");
    script.open(QIODevice::WriteOnly);
    script.write("quit();\nsuccess = true;\n");
    script.close();

    std::vector<double> toPong, toPongLessSplash, oneConn, newConn, shutdownWall, shutdownLogged;
    for (int run = 0; run < runs; ++run) {
        // stamp returns the first matching line, so a log left by the previous run would give that
        // run's times.
        QFile::remove(logPath);
        QProcess proc;
        proc.setProgram(SCALORA_APP_PATH);
        QElapsedTimer t;
        t.start();
        proc.start();
        while (!pingOnce()) {
            // Gives up when the process has ended or 60 s have passed; otherwise a failed start
            // would be polled for ever.
            if (proc.state() == QProcess::NotRunning || t.elapsed() > 60000) {
                std::fprintf(stderr, "appbench: the application did not answer\n");
                return 1;
            }
            QThread::msleep(2);
        }
        const double pong = t.elapsed();
        QFile f(logPath);
        f.open(QIODevice::ReadOnly);
        const QString log = QString::fromUtf8(f.readAll());
        // The time between the two log lines is taken out of the start: 2,600 ms to the first Pong
        // with a splash of 2,001 ms leaves 599 ms. If either line is absent, msecsTo gives 0 and
        // nothing is taken out.
        const double splash = stamp(log, "SXApplication show splash screen begin>")
                                  .msecsTo(stamp(log, "SXApplication did finish launching begin>"));
        toPong.push_back(pong);
        toPongLessSplash.push_back(pong - splash);

        VXStreamRef s = connectToApp();
        QElapsedTimer p;
        p.start();
        for (int i = 0; i < pings; ++i)
            if (!ping(s)) return 1;
        // Nanoseconds to microseconds per ping: 1,000 pings in 50 ms give 50 us. This is the run's
        // mean; the median is taken over the runs.
        oneConn.push_back(p.nsecsElapsed() / 1e3 / pings);
        VXStreamRelease(s);
        // A tenth as many, as each one connects anew, but at least one: 1,000 gives 100 and 5
        // gives 1.
        const int fresh = std::max(1, pings / 10);
        p.restart();
        for (int i = 0; i < fresh; ++i)
            if (!pingOnce()) return 1;
        newConn.push_back(p.nsecsElapsed() / 1e3 / fresh);

        // Connected before the clock starts, so the shutdown figure begins with the request
        // itself.
        VXStreamRef q = connectToApp();
        VXHttpMessageRef req = VXHttpMessageCreateRequest(CFSTR("test"), CFSTR("run"));
        CFRef<CFStringRef> file(VXCFStringCreateFromStd((dir.path() + "/quit.js").toStdString()));
        VXHttpMessageAddParamString(req, "file", file);
        VXHttpMessageAddParamString(req, "auth", kToken);
        VXHttpMessageRef resp = VXHttpMessageCreateResponse();
        QElapsedTimer d;
        d.start();
        VXHttpMessageWrite(req, q);
        VXHttpMessageRead(resp, q);
        // The clock runs on past the reply until the process has gone, for at most 60 s.
        proc.waitForFinished(60000);
        shutdownWall.push_back(d.elapsed());
        VXHttpMessageRelease(req);
        VXHttpMessageRelease(resp);
        VXStreamRelease(q);
        // The log was read up to the first Pong; going back to the start and reading again picks
        // up the lines written since.
        f.seek(0);
        QRegularExpressionMatch m =
            QRegularExpression("Shutdown complete in (\\d+) ms").match(QString::fromUtf8(f.readAll()));
        // -1 marks a run whose log has no such line, and it takes part in the median.
        shutdownLogged.push_back(m.hasMatch() ? m.captured(1).toDouble() : -1);
    }
    std::printf("appbench: %d runs, %d pings per run (medians)\n", runs, pings);
    std::printf("  start to first Pong:            %8.1f ms (splash excluded: %.1f ms)\n", median(toPong),
                median(toPongLessSplash));
    std::printf("  ping round trip, one connection:%8.1f us\n", median(oneConn));
    std::printf("  ping round trip, new connection:%8.1f us\n", median(newConn));
    std::printf("  quit request to process end:    %8.1f ms (shutdown command logs %.0f ms)\n",
                median(shutdownWall), median(shutdownLogged));
    return 0;
}
