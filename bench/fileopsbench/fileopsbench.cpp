// fileopsbench [--megabytes M] [--files N] [--trash T]
//
// 1. A folder of N files holding M megabytes in all (1,024 MB in 64 files by
//    default) copied through the file layer (hidden name, fsync, rename into
//    place, times and permissions kept) against "cp -r"; seconds and ratio.
//    The file layer syncs every file, cp does not: the ratio shows that cost.
// 2. T files (1,000) moved to the desktop trash one by one and restored,
//    files per second; and "gio trash" of the same files when gio is there.
// Runs in a temporary folder with its own XDG_DATA_HOME; never fails.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "vx/framework/VXQtPathUtils.h"

namespace {

int argValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

void writeFile(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray chunk(1 << 20, 'x');
    for (qint64 done = 0; done < bytes; done += chunk.size())
        f.write(chunk.constData(), std::min<qint64>(chunk.size(), bytes - done));
}

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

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
