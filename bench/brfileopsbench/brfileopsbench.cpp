// Browse rename benchmark over the real controller, file-operation service,
// browse's file-operation delegate and an offscreen grid: N photos (default
// 500) renamed from browse (the selection, the batch renamer answering at
// once, the delegate keeping the grid and caches in step) against the same
// renames through the file-operation service alone, without browse's
// delegate. Prints both medians and their ratio.
//
//   brfileopsbench [--photos N] [--runs R]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "benchphoto.h"
#include "benchstats.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brplugin.h"
#include "catalog_fixture.h"
#include "sxfileopservice.h"
#include "sxfileutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

namespace {

void quiet(std::string_view, void*) {}

bool writeFiles(const QString& folder, int count) {
    if (!QDir().mkpath(folder)) return false;
    for (int i = 0; i < count; ++i) {
        if (!benchphoto::writeJpeg(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar('0')), 16, 12))
            return false;
    }
    return true;
}

// The new name of a file for a round: the round's prefix and its index.
VXQtPath renamed(const VXQtPath& path, int round) {
    const QFileInfo info(path.toString());
    const QString base = info.completeBaseName().section('_', -1);
    return VXQtPath(info.path() + QStringLiteral("/R%1_%2.jpg").arg(round).arg(base));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = benchstats::argValue(args, "--photos", 500);
    const int runs = benchstats::argValue(args, "--runs", 5);
    VXLogSetSink(quiet, nullptr);

    QTemporaryDir dir;
    if (scalora_test::startSharedCatalog(dir.path() + "/store") != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    const QString folder = dir.path() + "/photos";
    if (!writeFiles(folder, photos)) return 1;

    brtest::FakeHost host;
    BRPlugin plugin;
    TessolGraphicsView view;
    view.setGridMode(1);
    view.resize(800, 600);
    BRController controller(&host);
    if (controller.startup(&view) != kVXNoErr) return 1;
    controller.activate();
    view.show();
    BRFileOpServiceDelegate delegate(&plugin, &controller);
    SXFileOpService* service = SXFileOpService::instance();
    if (controller.openPath(VXQtPath(folder, true), true, false) != kVXNoErr) return 1;
    catalog->flushMessages();

    int round = 0;
    SXFileOpService::setBatchRenamer([&round](const QList<SXFileOpLocation>& files, IQueryToolsForRawPlusJpg*,
                                              QList<QPair<VXQtPath, VXQtPath>>* out) {
        for (const SXFileOpLocation& f : files)
            out->append({f.path, renamed(f.path, round)});
        return true;
    });
    std::vector<double> fromBrowse, serviceAlone;
    int renamedFromBrowse = 0;
    for (int r = 0; r < runs; ++r) {
        // From browse: the whole grid selected, renamed as the user would.
        service->addDelegate(&delegate);
        controller.selectAll();
        ++round;
        double start = benchstats::now();
        controller.onRenameClicked();
        catalog->flushMessages();
        fromBrowse.push_back(benchstats::now() - start);
        service->removeDelegate(&delegate);
        renamedFromBrowse =
            int(QDir(folder).entryList({QStringLiteral("R%1_*").arg(round)}, QDir::Files).size());

        // The service alone: the same files, the same kind of new names.
        QList<SXFileOpLocation> locations;
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            SXFileOpLocation location = SXFileOpLocation::forPath(VXQtPath(folder + "/" + name));
            catalog->keyFromPath(location.path, &location.key);
            locations.append(location);
        }
        const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(locations, VXQtPath(), nullptr);
        ++round;
        QList<VXQtPath> newPaths;
        for (const SXFileOpItemGroup& group : groups.groups)
            newPaths.append(renamed(group.firstPrimaryItem()->location.path, round));
        start = benchstats::now();
        service->renameGroups(groups, newPaths);
        catalog->flushMessages();
        serviceAlone.push_back(benchstats::now() - start);
    }
    const double browse = benchstats::median(fromBrowse), alone = benchstats::median(serviceAlone);
    std::printf("rename %d photos from browse: %.1f ms (median of %d; %d renamed)\n", photos, browse * 1000.0,
                runs, renamedFromBrowse);
    std::printf("the same through the file-operation service alone: %.1f ms\n", alone * 1000.0);
    std::printf("ratio browse / service: %.2f\n", alone > 0 ? browse / alone : 0.0);
    controller.shutdown();
    return renamedFromBrowse == photos ? 0 : 2;
}
