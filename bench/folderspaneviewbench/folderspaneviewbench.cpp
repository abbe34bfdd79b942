// Folders pane figures: see bench/README.md.
// Run: build/release/bench/folderspaneviewbench/folderspaneviewbench [--runs N]
//
// A drive whose folder holds 10,000 sub-folders, cataloged as well, with
// both expanded: the pane's recount of its visible rows (the walk that sets
// the pane's height after a burst of changes, with the display mode applied
// to the rows), and one paint of the tree's viewport with a folder clicked in
// the drive and marked under its cataloged folder. Each is set against one
// 60 Hz frame (16.7 ms).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

#include "benchstats.h"
#include "brfoldersmultisynchselectionmodel.h"
#include "brfolderspane.h"
#include "brfolderspanemodel.h"
#include "brfolderspanetreeview.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXVolumes.h"

using benchstats::medianTime;

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchstats::argValue(app.arguments(), "--runs", 15);
    constexpr int kFolders = 10000;
    constexpr double kFrame = 1.0 / 60.0;

    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    const QString lib = root + "/disk/lib";
    for (int i = 0; i < kFolders; ++i)
        QDir().mkpath(lib + QStringLiteral("/folder %1").arg(i, 5, 10, QChar('0')));
    QDir().mkpath(root + "/store");
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    if (catalog->open(VXQtPath(root + "/store", true), &upgrade) != 0) return 1;
    VXExploreService::setSharedInstance(catalog);
    VXFakeVolumeProvider volumes;
    VXVolumeInfo disk;
    disk.rootPath = root + "/disk";
    disk.name = "Disk";
    volumes.addVolume(disk);
    VXVolumes::setProvider(&volumes);
    if (!SXSourcesModel::instance()->catalogFolder(VXQtPath(lib, true), 0)) return 1;

    int rows = 0;
    double recount = 0, paint = 0;
    {
        BRFoldersPaneModel model;
        BRFoldersPane pane(nullptr, &model);
        pane.resize(300, 900);
        pane.show();
        pane.activatePane();
        settle(200);
        // The drive, its folder and the cataloged folder open, their rows
        // read (the children arrive through the scan).
        pane.expandPath(root + "/disk", "drive", true);
        for (int i = 0; i < 200 && !pane.expandPath(lib, "drive", true); ++i)
            settle(50);
        pane.expandPath(lib, "catalog", true);
        for (int i = 0; i < 400 && pane.countVisibleRows() < 2 * kFolders; ++i)
            settle(50);
        rows = pane.countVisibleRows();
        // A folder far down, clicked in the drive: marked under the
        // cataloged folder.
        const QString clicked = lib + QStringLiteral("/folder %1").arg(kFolders / 2, 5, 10, QChar('0'));
        pane.clickPath(clicked, "drive");
        settle(100);
        const int marked = pane.markedPaths().size();

        recount = medianTime(runs, [&] {
            pane.applyModeToRows();
            rows = pane.countVisibleRows();
        });
        // Scrolled to the cataloged folder's marked row so the marker is in
        // the painted frame.
        for (const QModelIndex& top : model.topLevelIndexes()) {
            const QModelIndex m = pane.synchedSelection()->markedRow(top);
            if (m.isValid() && m != pane.treeView()->currentIndex()) pane.treeView()->scrollTo(m);
        }
        settle(50);
        QWidget* viewport = pane.treeView()->viewport();
        QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        paint = medianTime(runs, [&] {
            QPainter p(&frame);
            viewport->render(&p);
        });
        std::printf("visible rows: %d (marked in %d sources)\n", rows, marked);
    }
    std::printf("recount of %d visible rows: %.2f ms (%.0f%% of a 60 Hz frame)\n", rows, recount * 1e3,
                100.0 * recount / kFrame);
    std::printf("paint of the tree with the marker (%s): %.2f ms (%.0f%% of a 60 Hz frame)\n", "300x900",
                paint * 1e3, 100.0 * paint / kFrame);
    VXVolumes::setProvider(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    catalog->Release();
    return 0;
}
