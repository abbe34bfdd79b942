// fileopsbench [--megabytes M] [--files N] [--trash T]
//
// 1. A folder of N files holding M megabytes in all (1,024 MB in 64 files by
//    default) copied through the file layer (hidden name, fsync, rename into
//    place, times and permissions kept) against "cp -r"; seconds and ratio.
//    The file layer syncs every file, cp does not: the ratio shows that cost.
//    Then the same copy cancelled half way, five times: milliseconds from
//    the cancel to the copy's return (its partial copy removed).
// 2. T files (1,000) moved to the desktop trash one by one and restored,
//    files per second; and "gio trash" of the same files when gio is there.
// Runs in a temporary folder with its own XDG_DATA_HOME; never fails.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "vx/framework/VXQtPathUtils.h"
#include "benchstats.h"

namespace {

using benchstats::argValue;

void writeFile(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray chunk(1 << 20, 'x');
    for (qint64 done = 0; done < bytes; done += chunk.size())
        f.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - done));
}

using benchstats::seconds;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int megabytes = argValue(argc, argv, "--megabytes", 1024);
    const int files = std::max(1, argValue(argc, argv, "--files", 64));
    const int trashCount = argValue(argc, argv, "--trash", 1000);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());

    const QString source = dir.path() + "/source";
    QDir().mkpath(source + "/nested");
    const qint64 each = qint64(megabytes) * 1024 * 1024 / files;
    for (int i = 0; i < files; ++i)
        writeFile(QString("%1/%2IMG_%3.CR2").arg(source, i % 4 ? QString() : "nested/").arg(i), each);

    QElapsedTimer t;
    t.start();
    const VXResult err =
        VXQtPathUtils::copyFile(VXQtPath(source, true), VXQtPath(dir.path() + "/ours", true));
    const double ours = seconds(t);
    t.restart();
    QProcess::execute("cp", {"-r", source, dir.path() + "/cp"});
    const double cp = seconds(t);
    std::printf("folder copy, %d MB in %d files: file layer %.2f s (result %d), cp -r %.2f s, ratio %.2f\n",
                megabytes, files, ours, int(err), cp, cp > 0 ? ours / cp : 0.0);

    // Cancel latency: the folder copied again and cancelled half way (by
    // the time the whole copy took), five times; the time from the cancel
    // to the copy's return, which includes removing what was copied.
    QList<double> latencies, seen;
    bool clean = true;
    for (int run = 0; run < 5; ++run) {
        std::atomic<bool> cancel{false};
        std::atomic<qint64> cancelledAt{0};
        QElapsedTimer clock;
        clock.start();
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(ours / 2));
            cancelledAt = clock.nsecsElapsed();
            cancel = true;
        });
        std::atomic<qint64> seenAt{0};
        const VXResult r =
            VXQtPathUtils::copyFile(VXQtPath(source, true), VXQtPath(dir.path() + "/cancelled", true), [&] {
                if (!cancel.load()) return false;
                if (!seenAt) seenAt = clock.nsecsElapsed();
                return true;
            });
        const qint64 returned = clock.nsecsElapsed();
        canceller.join();
        if (r == kVXErrCancelled) {
            latencies.append((returned - cancelledAt) / 1e6);
            seen.append((seenAt - cancelledAt) / 1e6);
        }
        clean = clean && !QFileInfo::exists(dir.path() + "/cancelled") &&
                QDir(dir.path()).entryList({".vxcopy-*"}, QDir::AllEntries | QDir::Hidden).isEmpty();
        VXQtPathUtils::deleteItem(VXQtPath(dir.path() + "/cancelled", true));
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(seen.begin(), seen.end());
    if (!latencies.isEmpty())
        std::printf(
            "cancel half way through the copy: seen after %.1f ms, returned after %.1f ms (medians of %d; "
            "max %.1f / %.1f ms), %s\n",
            seen[seen.size() / 2], latencies[latencies.size() / 2], int(latencies.size()), seen.last(),
            latencies.last(), clean ? "nothing left behind" : "SOMETHING LEFT BEHIND");

    const QString many = dir.path() + "/many";
    QDir().mkpath(many);
    for (int i = 0; i < trashCount; ++i)
        writeFile(QString("%1/%2.jpg").arg(many).arg(i), 1024);
    QList<VXQtPath> trashed;
    t.restart();
    for (int i = 0; i < trashCount; ++i) {
        VXQtPath out;
        VXQtPathUtils::recyleItem(VXQtPath(QString("%1/%2.jpg").arg(many).arg(i)), &out);
        trashed.append(out);
    }
    const double trash = seconds(t);
    t.restart();
    for (int i = 0; i < trashCount; ++i)
        VXQtPathUtils::restoreRecycledItem(VXQtPath(QString("%1/%2.jpg").arg(many).arg(i)), trashed[i]);
    const double restore = seconds(t);
    std::printf("trash of %d files: %.0f files/s; restore %.0f files/s\n", trashCount,
                trash > 0 ? trashCount / trash : 0.0, restore > 0 ? trashCount / restore : 0.0);
    if (!QStandardPaths::findExecutable("gio").isEmpty()) {
        QStringList args{"trash"};
        for (int i = 0; i < trashCount; ++i)
            args << QString("%1/%2.jpg").arg(many).arg(i);
        t.restart();
        QProcess::execute("gio", args);
        const double gio = seconds(t);
        std::printf("gio trash of the same files (one call): %.0f files/s, ratio %.2f\n",
                    gio > 0 ? trashCount / gio : 0.0, trash > 0 && gio > 0 ? trash / gio : 0.0);
    }
    return 0;
}
