// sidecarsbench [--photos N] [--runs R]
//
// Renaming, moving and trashing N photos (10,000) through the file-operation
// service, once with each photo's XMP and settings sidecars beside it and
// once with the photos alone: seconds each and the ratio (the sidecars'
// cost; the goal is at most 1.3). The item groups are built as the browse
// commands build them (one folder listing per folder, sidecars found under
// each photo's stem). No catalog runs, so the figures are the file work and
// the grouping. Runs in a temporary folder with its own XDG_DATA_HOME
// (its trash), offscreen; never fails.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "benchstats.h"

namespace {

using benchstats::argValue;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QList<SXFileOpLocation> locationsIn(const QString& folder, int photos, const QString& stem) {
    QList<SXFileOpLocation> out;
    for (int i = 0; i < photos; ++i)
        out << SXFileOpLocation::forPath(VXQtPath(QString("%1/%2%3.jpg").arg(folder, stem).arg(i)));
    return out;
}

struct Times {
    double rename = 0, move = 0, trash = 0;
};

// One round over a fresh folder: rename every photo, move them all into
// another folder, trash them all.
Times round(const QString& root, int photos, bool sidecars) {
    const QString shoot = root + "/shoot", dest = root + "/dest";
    QDir(root).removeRecursively();
    QDir().mkpath(shoot);
    QDir().mkpath(dest);
    for (int i = 0; i < photos; ++i) {
        const QString base = QString("%1/IMG_%2").arg(shoot).arg(i);
        writeFile(base + ".jpg", QByteArray(2048, 'j'));
        if (sidecars) {
            writeFile(base + ".xmp", QByteArray(1024, 'x'));
            writeFile(base + ".varnel", QByteArray(512, 'v'));
        }
    }
    SXFileOpService* service = SXFileOpService::instance();
    Times t;
    QElapsedTimer clock;
    // The photos just written are on disk before the clock starts: a sync
    // in a step (the trash's) must not pay for the set-up's write-back.
    ::sync();

    clock.start();
    SXFileOpItemGroups groups =
        SXFileUtils::createFileOpItemGroups(locationsIn(shoot, photos, "IMG_"), VXQtPath(), nullptr);
    QList<VXQtPath> newPaths;
    for (int i = 0; i < photos; ++i)
        newPaths << VXQtPath(QString("%1/Trip_%2.jpg").arg(shoot).arg(i));
    const VXResult renamed = service->renameGroups(groups, newPaths);
    t.rename = clock.nsecsElapsed() / 1e9;

    clock.restart();
    groups = SXFileUtils::createFileOpItemGroups(locationsIn(shoot, photos, "Trip_"), VXQtPath(dest, true),
                                                 nullptr);
    const VXResult moved = service->moveGroups(groups);
    t.move = clock.nsecsElapsed() / 1e9;

    clock.restart();
    QStringList paths;
    for (int i = 0; i < photos; ++i)
        paths << QString("%1/Trip_%2.jpg").arg(dest).arg(i);
    const VXResult trashed = service->trashPaths(paths);
    t.trash = clock.nsecsElapsed() / 1e9;
    service->clearUndoStack();

    const int left = int(QDir(dest).entryList(QDir::Files).size());
    if (renamed || moved || trashed || left)
        std::fprintf(stderr, "a step failed: rename %d, move %d, trash %d, %d files left\n", int(renamed),
                     int(moved), int(trashed), left);
    return t;
}

using benchstats::median;

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int photos = std::max(1, argValue(argc, argv, "--photos", 10000));
    const int runs = std::max(1, argValue(argc, argv, "--runs", 3));
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    std::vector<double> alone[3], with[3];
    for (int r = 0; r < runs; ++r) {
        // Each round starts with an empty trash, so neither pays for the
        // other's names there.
        const Times a = round(dir.path() + "/alone", photos, false);
        QDir(dir.path() + "/data/Trash").removeRecursively();
        const Times w = round(dir.path() + "/with", photos, true);
        alone[0].push_back(a.rename);
        alone[1].push_back(a.move);
        alone[2].push_back(a.trash);
        with[0].push_back(w.rename);
        with[1].push_back(w.move);
        with[2].push_back(w.trash);
        QDir(dir.path() + "/data/Trash").removeRecursively();
    }
    std::printf("%d photos, median of %d runs\n%8s %14s %16s %8s\n", photos, runs, "step", "alone (s)",
                "with sidecars (s)", "ratio");
    const char* names[] = {"rename", "move", "trash"};
    for (int i = 0; i < 3; ++i) {
        const double a = median(alone[i]), w = median(with[i]);
        std::printf("%8s %14.3f %16.3f %8.2f\n", names[i], a, w, a > 0 ? w / a : 0.0);
    }
    return 0;
}
