// Folders tree reads: see bench/README.md. Run:
// build/release/bench/folderspanebench/folderstreescanbench
//
// A real catalog with one cataloged folder of 5,000 sub-folders:
// - the first expansion of that folder (its rows read from the catalog at
//   once) against the catalog's bare read of its child folders;
// - a scan round trip (queued, the sub-folders read again from disk with the
//   catalog paused, listed, taken back on this thread) against the catalog's
//   folders-only explore of the folder alone;
// - catalog change records handled by the tree per second.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanescanthread.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/os/VXVolumes.h"

using benchstats::medianTime;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    constexpr int kFolders = 5000;
    for (int i = 0; i < kFolders; ++i)
        QDir().mkpath(QStringLiteral("%1/lib/folder %2").arg(root).arg(i));
    VXExploreService* catalog = benchcatalog::openOwnCatalog(root + "/store");
    if (!catalog) return 1;
    auto* previews = new VXPreviewSvc(QStringLiteral("Scalora"), QStringLiteral("sRGB IEC61966-2.1"));
    VXPreviewSvc::setSharedInstance(previews);
    previews->Release();
    VXFakeVolumeProvider volumes;
    VXVolumeInfo system;
    system.rootPath = "/";
    system.name = "System";
    volumes.addVolume(system);
    VXVolumes::setProvider(&volumes);
    const VXQtPath lib(root + "/lib", true);
    SXSourcesModel::instance()->catalogFolder(lib, 0);
    VXExploreKey libKey;
    catalog->keyFromPath(lib, &libKey);

    // First expansion against the bare child read.
    QList<VXExploreKey> children;
    const double bare = medianTime(5, [&] { catalog->childFolders(libKey, &children); });
    std::vector<double> firsts;
    int rows = 0;
    for (int run = 0; run < 3; ++run) {
        BRFoldersPaneModel model;
        model.refreshSources();
        const QModelIndex index = model.catalogFolderIndex(lib);
        firsts.push_back(medianTime(1, [&] { rows = model.rowCount(index); }));
    }
    const double first = benchstats::median(firsts);
    std::printf("first expansion of %d sub-folders (%d rows): %.1f ms; bare child read %.1f ms; ratio %.1f\n",
                kFolders, rows, first * 1e3, bare * 1e3, first / bare);

    // A scan round trip against the explore alone.
    const double explore =
        medianTime(5, [&] { catalog->explore(lib, kVXExploreOptionFoldersOnly, nullptr); });
    double trip = 0;
    {
        BRFoldersPaneModel model;
        BRFoldersPaneScanThread thread(&model);
        thread.start();
        trip = medianTime(5, [&] {
            auto* request = new BRFoldersPaneScanRequestContext();
            request->path = lib;
            request->kind = BRFoldersPaneModelNode::kTypeCatalog;
            thread.addPathToScan(request);
            request->Release();
            BRFoldersPaneScanResult* result = nullptr;
            while (!(result = thread.takeNextResult()))
                QThread::usleep(50);
            result->Release();
        });
        thread.stop();
    }
    std::printf("scan round trip: %.1f ms; folders-only explore %.1f ms; ratio %.2f\n", trip * 1e3,
                explore * 1e3, trip / explore);

    // Catalog records handled per second: updates of every shown folder.
    {
        BRFoldersPaneModel model;
        model.refreshSources();
        model.rowCount(model.catalogFolderIndex(lib));
        QList<VXExploreServiceChange> batch;
        for (const VXExploreKey& k : children) {
            VXExploreServiceChange c;
            c.type = kVXExploreChangeUpdated;
            c.kind = kVXExploreItemFolder;
            c.key = k;
            batch << c;
        }
        const double handled = medianTime(3, [&] { model.newExploreMessagesSlot(batch, nullptr, nullptr); });
        std::printf("catalog records: %.0f per second (%d updates of shown folders in %.1f ms)\n",
                    batch.size() / handled, static_cast<int>(batch.size()), handled * 1e3);
    }
    VXVolumes::setProvider(nullptr);
    VXPreviewSvc::setSharedInstance(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    catalog->Release();
    return 0;
}
