// Browse navigation benchmark over the real controller, opener, strategies
// and an offscreen grid: a folder of N photos on disk (default 2,000) opened
// from the call to the filled grid, against the folder strategy's own search
// of the same set run into the grid; then isKeyInCurrentView over a tree of
// F folders (default 5,000) for keys deep in it and outside it.
//
//   brnavigationbench [--photos N] [--folders F] [--runs R]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "benchstats.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "brpreview.h"
#include "brviewlocation.h"
#include "catalog_fixture.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

void quiet(std::string_view, void*) {}

bool writeFiles(const QString& folder, int count) {
    if (!QDir().mkpath(folder)) return false;
    for (int i = 0; i < count; ++i) {
        QFile f(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar('0')));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("jpeg");
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 2000);
    const int folders = benchstats::argValue(args, "--folders", 5000);
    const int runs = benchstats::argValue(args, "--runs", 5);
    VXLogSetSink(quiet, nullptr);

    QTemporaryDir dir;
    if (scalora_test::startSharedCatalog(dir.path() + "/store") != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    const QString big = dir.path() + "/big", small = dir.path() + "/small";
    if (!writeFiles(big, photos) || !writeFiles(small, 10)) return 1;

    brtest::FakeHost host;
    BRPlugin plugin;
    TessolGraphicsView view;
    view.setGridMode(1);
    view.resize(800, 600);
    BRController controller(&host);
    if (controller.startup(&view) != kVXNoErr) return 1;
    controller.activate();
    view.show();

    // The first open catalogues the folder; the timed ones open it anew.
    controller.openPath(VXQtPath(big, true), true, true);
    VXExploreKey bigKey;
    catalog->keyFromPath(VXQtPath(big, true), &bigKey);
    std::vector<double> opened, searched;
    int shown = 0, found = 0;
    for (int r = 0; r < runs; ++r) {
        controller.openPath(VXQtPath(small, true), true, true);
        double start = benchstats::now();
        controller.openPath(VXQtPath(big, true), true, true);
        opened.push_back((benchstats::now() - start) * 1000.0);
        shown = controller.gridController()->resultKeys().size();
        // The folder strategy's own search of the same set into the grid.
        VXExploreSearchNode* node = controller.currentViewStrategy()->createSearchNode();
        start = benchstats::now();
        controller.gridController()->search(node, nullptr);
        searched.push_back((benchstats::now() - start) * 1000.0);
        found = controller.gridController()->resultKeys().size();
        if (node) node->Release();
    }
    const double o = benchstats::median(opened), s = benchstats::median(searched);
    std::printf("open folder %6d shown in %8.1f ms; strategy search %6d in %8.1f ms; ratio %.2f\n", shown, o,
                found, s, s > 0 ? o / s : 0.0);

    // A tree of folders on disk, one photo each, catalogued from its top.
    const QString tree = dir.path() + "/tree";
    QString deepest;
    for (int i = 0; i < folders; ++i) {
        deepest = tree + QStringLiteral("/%1/%2/%3").arg(i % 10).arg(i % 100).arg(i);
        if (!writeFiles(deepest, 1)) return 1;
    }
    if (catalog->catalogFolderSync(VXQtPath(tree, true), true) != kVXNoErr) return 1;
    VXExploreKey treeRoot, deep, outside;
    catalog->keyFromPath(VXQtPath(tree, true), &treeRoot);
    catalog->keyFromPath(VXQtPath(deepest + "/IMG_000000.jpg"), &deep);
    catalog->keyFromPath(VXQtPath(big + "/IMG_000000.jpg"), &outside);
    // The location names the tree's root; sub-folder contents are shown.
    controller.viewLocation()->setKeyAndType(treeRoot, 1);
    controller.setShowSubfolders(true);
    const int calls = 1000;
    int inside = 0;
    const double start = benchstats::now();
    for (int i = 0; i < calls; ++i)
        inside += controller.isKeyInCurrentView(i % 2 ? deep : outside) ? 1 : 0;
    const double ms = (benchstats::now() - start) * 1000.0;
    std::printf("isKeyInCurrentView: %d folders, %d calls in %.1f ms (%.1f us each), %d inside\n", folders,
                calls, ms, ms * 1000.0 / calls, inside);
    std::printf("peak memory: %ld KiB\n", benchstats::peakKiB());

    controller.shutdown();
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
