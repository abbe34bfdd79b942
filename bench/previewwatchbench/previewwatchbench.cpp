// Preview upkeep against what it stands on.
//
// 1. 1,000 catalogued files of a watched folder rewritten at once: the time
//    from the first write until the preview watcher's callback ran (one
//    delay after the last report, the delay given by --delay, 200 ms by
//    default), and the same less the delay, which is what the watcher and
//    the folder watcher cost. The callback must run once.
// 2. A discovery pass over 1,000 folders of three photos each, without a
//    preview photo, against the bare catalog explores of an identical tree
//    (--folders to change the count). The ratio is the pass's cost over the
//    explores it cannot do without.
//
//   previewwatchbench [--files 1000] [--delay 200] [--folders 1000] [--runs 3]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "brcontroller.h"
#include "brfakes.h"
#include "brfolderpreviewdiscoverythread.h"
#include "brpreviewwatcher.h"
#include "sxsettings.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"

namespace {

VXResult startCatalog(const QString& store) {
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation, QVariant::fromValue(VXQtPath(store, true)));
    bool upgrade = false;
    if (VXResult err = VXExploreService::initialize(nullptr, params, false, &upgrade)) return err;
    return VXExploreService::sharedInstance()->runLoaderThread();
}

// A small real JPEG, so that the catalog reads real files.
QByteArray gJpeg;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A tree of `folders` folders of three small files each; their keys.
QList<VXExploreKey> makeTree(VXExploreService* catalog, const QString& root, int folders) {
    QList<VXExploreKey> keys;
    for (int i = 0; i < folders; ++i) {
        const QString folder = root + QString("/folder %1").arg(i, 5, 10, QChar('0'));
        QDir().mkpath(folder);
        for (int j = 0; j < 3; ++j)
            writeFile(folder + QString("/photo %1.jpg").arg(j), gJpeg);
        VXExploreKey key;
        catalog->discoverFolder(VXQtPath(folder, true), &key);
        keys.append(key);
    }
    return keys;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = benchstats::argValue(args, "--files", 1000);
    const int delay = benchstats::argValue(args, "--delay", 200);
    const int folderCount = benchstats::argValue(args, "--folders", 1000);
    const int runs = benchstats::argValue(args, "--runs", 3);

    QTemporaryDir dir;
    if (!dir.isValid() || startCatalog(dir.path() + "/store") != kVXNoErr) {
        std::fprintf(stderr, "no catalog\n");
        return 1;
    }
    VXExploreService* catalog = VXExploreService::sharedInstance();
    {
        const QString sample = dir.path() + "/sample.jpg";
        benchphoto::writeJpeg(sample, 32, 24);
        QFile f(sample);
        if (f.open(QIODevice::ReadOnly)) gJpeg = f.readAll();
    }
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    BRControllerNeighbours n;
    const QString cacheRoot = dir.path() + "/cache";
    QDir().mkpath(cacheRoot);
    n.verifiedDiskCacheFolder = [cacheRoot] { return cacheRoot; };
    n.freeBytes = [](const QString&) { return int64_t(1) << 40; };
    BRController::setNeighbours(n);
    SXSettings::sharedInstance()->setBrowseDiskCacheEnabled(true);
    SXSettings::sharedInstance()->setDelayBeforeCatalogStarts(600000);

    // ---- 1. changes to the settled callback
    const QString shoot = dir.path() + "/shoot";
    QDir().mkpath(shoot);
    for (int i = 0; i < files; ++i)
        writeFile(shoot + QString("/f%1.jpg").arg(i, 5, 10, QChar('0')), gJpeg);
    catalog->catalogFolderSync(VXQtPath(shoot, true), false);
    {
        brtest::FakeHost host;
        BRController controller(&host);
        int callbacks = 0;
        BRPreviewWatcher watcher(&controller, delay, [&] { ++callbacks; });
        watcher.watchPath(VXQtPath(shoot, true));
        std::vector<double> settled;
        for (int r = 0; r < runs; ++r) {
            callbacks = 0;
            const double start = benchstats::now();
            for (int i = 0; i < files; ++i)
                writeFile(shoot + QString("/f%1.jpg").arg(i, 5, 10, QChar('0')), gJpeg);
            // The files are rewritten in place: the reports are rewrites,
            // which change no folder; one file made marks the folder changed.
            writeFile(shoot + QString("/new%1.jpg").arg(r), gJpeg);
            QElapsedTimer limit;
            limit.start();
            while (callbacks == 0 && limit.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            settled.push_back(benchstats::now() - start);
            if (callbacks != 1) std::printf("run %d: %d callbacks\n", r, callbacks);
            catalog->flushCataloger();
        }
        watcher.unwatchAll();
        const double t = benchstats::median(settled);
        std::printf("%d file changes to the settled callback: %.0f ms (delay %d ms; %.0f ms beyond it)\n",
                    files, t * 1000, delay, t * 1000 - delay);
    }

    // ---- 2. a discovery pass against the bare explores
    std::vector<double> pass, bare;
    for (int r = 0; r < runs; ++r) {
        const QString root = dir.path() + QString("/trees/run%1").arg(r);
        const QList<VXExploreKey> bareKeys = makeTree(catalog, root + "/bare", folderCount);
        const QList<VXExploreKey> passKeys = makeTree(catalog, root + "/pass", folderCount);
        double start = benchstats::now();
        for (const VXExploreKey& key : bareKeys) {
            VXQtPath path;
            catalog->pathForKey(key, &path);
            QList<VXExploreKey> children;
            catalog->explore(path, 0, &children);
        }
        bare.push_back(benchstats::now() - start);

        QObject target;
        std::atomic<int> found{0};
        BRFolderPreviewDiscoveryThread* thread = BRFolderPreviewDiscoveryThread::setCallback(
            &target, [&](VXExploreBaseItem*, const VXExploreKey&) { found.fetch_add(1); });
        start = benchstats::now();
        BRFolderPreviewDiscoveryThread::discover(passKeys);
        thread->waitIdle(600000);
        pass.push_back(benchstats::now() - start);
        BRFolderPreviewDiscoveryThread::clearCallback(&target);
        if (found.load() != folderCount) std::printf("run %d: %d folders got a photo\n", r, found.load());
    }
    const double p = benchstats::median(pass), b = benchstats::median(bare);
    std::printf("discovery pass over %d folders: %.0f ms; bare explores: %.0f ms; ratio %.2f\n", folderCount,
                p * 1000, b * 1000, b > 0 ? p / b : 0.0);
    // A second pass finds every folder with its photo: no explore at all.
    {
        const QString root = dir.path() + "/trees/run0/pass";
        QList<VXExploreKey> keys;
        for (int i = 0; i < folderCount; ++i) {
            VXExploreKey key;
            catalog->keyFromPath(VXQtPath(root + QString("/folder %1").arg(i, 5, 10, QChar('0')), true),
                                 &key);
            keys.append(key);
        }
        BRFolderPreviewDiscoveryThread* thread = BRFolderPreviewDiscoveryThread::instance();
        const double start = benchstats::now();
        BRFolderPreviewDiscoveryThread::discover(keys);
        thread->waitIdle(600000);
        std::printf("a second pass over the same folders: %.0f ms\n", (benchstats::now() - start) * 1000);
    }
    std::printf("peak memory: %ld MiB\n", benchstats::peakKiB() / 1024);
    BRFolderPreviewDiscoveryThread::shutdown();
    BRController::setNeighbours({});
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
