// Folders tree figures: see bench/README.md. Run: build/release/bench/folderspanebench/folderspanebench
#include <QApplication>
#include <QDir>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

#include "benchcatalog.h"
#include "benchstats.h"
#include "brfolderspanemodel.h"
#include "brfolderspanemodelhiddenroot.h"
#include "brfolderspanemodelnode.h"
#include "brfolderspanescanthread.h"
#include "sxsourcesmodel.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXVolumes.h"

using benchstats::medianTime;

// Times the Folders tree model on a catalog of 10,000 sub-folders made in a temporary directory,
// then does the same build and refresh in a QStandardItemModel to give a ratio. The fake volume
// and the catalog service are installed process-wide before the tree model is made, because it
// reads its rows through them. The tree sections share one model and run in order: the first
// rowCount fills the tree, and lookup, insertion and scan delivery then work on the nodes it left
// behind.
int main(int argc, char** argv) {
    // Has to come before the QApplication, which picks its platform plugin when it is constructed.
    // A value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    constexpr int kFolders = 10000;
    QStringList names;
    for (int i = 0; i < kFolders; ++i) {
        names << QStringLiteral("folder %1").arg(i);
        QDir().mkpath(root + "/lib/" + names.last());
    }
    VXExploreService* catalog = benchcatalog::openOwnCatalog(root + "/store");
    if (!catalog) return 1;
    VXFakeVolumeProvider volumes;
    VXVolumeInfo system;
    system.rootPath = "/";
    system.name = "System";
    volumes.addVolume(system);
    VXVolumes::setProvider(&volumes);
    // A single run, since a second would meet a folder that is already cataloged.
    const double catalogTime =
        medianTime(1, [&] { SXSourcesModel::instance()->catalogFolder(VXQtPath(root + "/lib", true), 0); });
    std::printf("catalog a folder of %d sub-folders: %.0f ms (once)\n", kFolders, catalogTime * 1e3);

    // Build: the folder's rows read from the catalog into the tree.
    double build = 0, refresh = 0;
    {
        // The model ends with this block, before the volume provider and the catalog it reads from
        // are taken away.
        BRFoldersPaneModel model;
        model.refreshSources();
        const QModelIndex lib = model.catalogFolderIndex(VXQtPath(root + "/lib", true));
        build = medianTime(1, [&] { model.rowCount(lib); });
        std::vector<QString> keys;
        model.getChildFoldersForPathFromExploreService(VXQtPath(root + "/lib", true), &keys);
        QStringList list;
        for (const QString& k : keys)
            list << k;
        BRFoldersPaneModelNode* node = model.nodeFromIndex(lib);
        // The list names the same children the tree already shows, so this is the cost of a
        // refresh that changes nothing.
        refresh = medianTime(5, [&] { node->updateUIForNodeGuarded(list); });
        std::printf("rows: %d\n", model.rowCount(lib));

        // A key lookup at depth 20, ten siblings at every level.
        BRFoldersPaneModelNode* deep = node->childAtIndex(0);
        // Sibling 9 of each level becomes the parent of the next, giving 200 nodes. The key looked
        // up below, k19-9, is the last sibling on the last level.
        for (int level = 0; level < 20; ++level) {
            BRFoldersPaneModelNode* next = nullptr;
            for (int s = 0; s < 10; ++s) {
                auto* c = new BRFoldersPaneModelNode(deep, QStringLiteral("n%1").arg(s));
                c->setKey(QStringLiteral("k%1-%2").arg(level).arg(s));
                deep->adoptChild(c);
                if (s == 9) next = c;
            }
            deep = next;
        }
        const double lookup = medianTime(200, [&] { model.nodeFromKey(QStringLiteral("k19-9"), lib); });
        std::printf("nodeFromKey at depth 20 (beside %d folders): %.1f us\n", kFolders, lookup * 1e6);

        // Insertion among 5,000 children.
        BRFoldersPaneModelNode* wide = node->childAtIndex(1);
        QList<BRFoldersPaneModelNode*> many;
        // Even numbers c0 to c9998 leave gaps for the timed insertions: the first call adds c1,
        // the second c3, the 200th c399, so no name repeats.
        for (int i = 0; i < 5000; ++i)
            many << new BRFoldersPaneModelNode(nullptr, QStringLiteral("c%1").arg(i * 2));
        wide->addChildren(many);
        int n = 0;
        const double insert = medianTime(200, [&] {
            wide->adoptChild(new BRFoldersPaneModelNode(wide, QStringLiteral("c%1").arg(2 * (n++) + 1)));
        });
        std::printf("addChild among 5,000 children: %.1f us\n", insert * 1e6);

        // 1,000 scan results in one tick, each for a folder of the tree.
        std::vector<BRFoldersPaneScanResult*> results;
        for (int i = 0; i < 1000; ++i) {
            auto* request = new BRFoldersPaneScanRequestContext();
            request->path = VXQtPath(root + "/lib/" + names[i + 2], true);
            auto* r = new BRFoldersPaneScanResult(request);
            // Drops this function's own reference; the result goes on using the request.
            request->Release();
            results.push_back(r);
        }
        const double tick = medianTime(1, [&] {
            for (BRFoldersPaneScanResult* r : results)
                model.moveScanResultsToUi(r);
        });
        // Released after the clock has stopped, so the tick covers the delivery alone.
        for (BRFoldersPaneScanResult* r : results)
            r->Release();
        std::printf("1,000 scan results in one tick: %.1f ms (a 60 Hz frame is 16.7 ms)\n", tick * 1e3);
    }

    // The same rows in a plain item model.
    const double plainBuild = medianTime(1, [&] {
        // Made inside the lambda, so the time includes destroying the model again.
        QStandardItemModel plain;
        auto* parent = new QStandardItem("lib");
        plain.appendRow(parent);
        QList<QStandardItem*> rows;
        for (const QString& name : names)
            rows << new QStandardItem(name);
        parent->appendRows(rows);
    });
    QStandardItemModel plain;
    auto* parent = new QStandardItem("lib");
    plain.appendRow(parent);
    for (const QString& name : names)
        parent->appendRow(new QStandardItem(name));
    // Sets the texts the items already have, to match the unchanged refresh of the tree.
    const double plainRefresh = medianTime(5, [&] {
        for (int i = 0; i < parent->rowCount(); ++i)
            parent->child(i)->setText(names[i]);
    });
    std::printf("build %d rows: tree %.1f ms, plain model %.1f ms, ratio %.1f\n", kFolders, build * 1e3,
                plainBuild * 1e3, build / plainBuild);
    std::printf("refresh %d rows: tree %.1f ms, plain model %.1f ms, ratio %.1f\n", kFolders, refresh * 1e3,
                plainRefresh * 1e3, refresh / plainRefresh);
    // The provider lives on this function's stack, so the global pointer is cleared before it goes
    // out of scope.
    VXVolumes::setProvider(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    catalog->Release();
    return 0;
}
