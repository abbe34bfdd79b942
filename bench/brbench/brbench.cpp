// The browse module, timed, offscreen:
//
//   brbench [--photos N] [--runs R]
//
//   - start-up and first activation of the browse module (BRPlugin) against
//     a stand-in home module that only describes itself (what stood in the
//     browse id before), over the same host: milliseconds and the ratio;
//   - a reprocess run of 500 GUIDs (catalog lookups, the grid's preview
//     requests, one memory-cache drop at the preview service);
//   - a 1,000-record catalog batch: the GUI-thread handler alone, and from
//     the first catalog update to the last record handled on the GUI thread
//     (the listener queues each batch there).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "benchstats.h"
#include "brfakes.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"

namespace {

// Builds one temporary home with a catalog and its services, then runs three timed sections on
// this thread and prints a line for each result. The sections share the catalog and the parallel
// keys and guids lists, but each makes its own host. The two controller sections stop the
// reprocess timer, attach a fake grid and shut the controller down before their block ends. Only
// the last measurement uses a second thread, which writes to the catalog while this one runs the
// event loop.
void quiet(std::string_view, void*) {}

using benchstats::median;

// Overrides nothing but pluginInfo, so startup, activate and deactivate are those of
// KMFPluginBase. That makes its time the floor the browse module is divided by.
class StandIn : public KMFPluginBase {
public:
    int pluginInfo(KMFPluginInfo& info) override {
        info.setPluginID(VXQtStringFromCF(kVXKMFPluginIDBrowse));
        info.setRequiresPhoto(false);
        return kVXNoErr;
    }
};

// Calls every photo local and refuses each path or GUID lookup, leaving the output arguments
// untouched.
class NoResolver : public IVXNDSidecarPathResolver {
public:
    bool isLocalPhoto(const QString&) override { return true; }
    VXResult sidecarPathForGuid(const QString&, VXQtPath*, bool*) override { return kVXErrNotSupported; }
    VXResult guidForPath(const VXQtPath&, QString*) override { return kVXErrNotSupported; }
    VXResult pathForGuid(const QString&, VXQtPath*) override { return kVXErrNotSupported; }
};

// Processes events until done() or the timeout; false on timeout.
template <class F> bool pump(F done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        // The limit is checked between rounds of events, so one long handler can overrun it.
        // done() is tested first, so a condition met late still returns true.
        if (t.elapsed() > timeoutMs) return false;
        // AllEvents does not wait for new events, so with an empty queue this loop spins; the 5 ms
        // caps how long one round goes on before done() is asked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A value set by the
    // caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared first, so it is destroyed last and the directory outlives the application object
    // and everything stored in it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
    QApplication app(argc, argv);
    int photos = 1000, runs = 5;
    // Stopping at i + 1 < argc means a flag in the last position, with no value after it, is
    // ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos")) photos = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
    }
    // Log messages go to an empty sink, so printing them adds nothing to the timings or the
    // output.
    VXLogSetSink(&quiet, nullptr);

    // A catalog of `photos` photos in 10 folders, and the settings service.
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(home.path() + "/store", true)));
    bool upgrade = false;
    if (VXExploreService::initialize(nullptr, params, false, &upgrade) != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    catalog->runLoaderThread();
    QList<VXExploreKey> keys;
    QStringList guids;
    for (int i = 0; i < photos; ++i) {
        // The remainder picks the folder: photo 37 becomes photos/f7/p37.jpg, and 1,000 photos
        // give 100 in each folder.
        const QString path = QStringLiteral("%1/photos/f%2/p%3.jpg").arg(home.path()).arg(i % 10).arg(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Four bytes of text, not an image, so the file cannot be decoded.
        f.write("jpeg");
        f.close();
        bool found = false;
        catalog->discoverPhoto(VXQtPath(path), &found);
        VXExploreKey key;
        catalog->keyFromPath(VXQtPath(path), &key);
        QString guid;
        catalog->guidForKey(key, &guid);
        // keys and guids grow together, so index i means the same photo in both; the catalog batch
        // below pairs them by index.
        keys << key;
        guids << guid;
    }
    auto* nd = new VXNDServiceParams();
    nd->setDatabaseLocation(VXQtPath(home.path() + "/NDService", true));
    nd->setUserPresetFileLocation(VXQtPath(home.path() + "/Presets", true));
    nd->setFactoryPresetFileLocation(VXQtPath(home.path() + "/Factory", true));
    nd->setWriteSidecarFiles(false);
    auto* resolver = new NoResolver();
    nd->setSidecarPathResolver(resolver);
    resolver->Release();
    VXNDService::initialize(nd);
    nd->Release();
    VXPreviewSvc::initialize("Scalora", "sRGB");

    // ---- Start-up and first activation against the stand-in.
    std::vector<double> browseMs, standInMs;
    for (int r = 0; r < runs; ++r) {
        {
            // Declared before the module that receives its address, so it is destroyed after it.
            // Each round starts with a new host and a new module.
            brtest::FakeHost host;
            StandIn standIn;
            KMFRunInfo run;
            QElapsedTimer t;
            t.start();
            standIn.startup(&host, nullptr);
            standIn.activate(run);
            standInMs.push_back(t.nsecsElapsed() / 1e6);
            standIn.deactivate(run, KMFExitMode(0));
        }
        {
            brtest::FakeHost host;
            BRPlugin plugin;
            KMFRunInfo run;
            QElapsedTimer t;
            // The clock starts once the objects exist and is read before deactivate, so
            // construction and teardown are not counted.
            t.start();
            plugin.startup(&host, nullptr);
            plugin.activate(run);
            browseMs.push_back(t.nsecsElapsed() / 1e6);
            plugin.deactivate(run, KMFExitMode(0));
            plugin.shutdown();
        }
    }
    const double b = median(browseMs), s = median(standInMs);
    // The medians are in milliseconds, so 2.5 prints as 2500.0 us.
    std::printf("start-up + first activation: browse %.1f us, stand-in %.1f us, ratio %.0f\n", b * 1000.0,
                s * 1000.0, s > 0 ? b / s : 0.0);

    // ---- A 500-GUID reprocess run.
    {
        brtest::FakeHost host;
        BRController controller(&host);
        controller.startup(nullptr);
        // Leaves the explicit call below as what works through the list, instead of a timer event.
        controller.reprocessTimer()->stop();
        brtest::FakeGrid grid;
        // The GUIDs queued below are the first 500, so with the default photo count indexes 0 to
        // 249 are in the grid and 250 to 499 are not.
        grid.keys = keys.mid(0, 250); // half of them shown by the grid
        controller.setGridLink(&grid);
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            // The list is filled again before every run, outside the clock.
            for (int i = 0; i < 500 && i < guids.size(); ++i)
                controller.addToReprocessList(guids[i]);
            QElapsedTimer t;
            t.start();
            controller.reprocessPhotoPreviews();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        // previews adds up over all runs, hence the division: 1,250 requests in 5 runs print as
        // 250. The max keeps a run count of zero from dividing by zero.
        std::printf("reprocess of 500 GUIDs: %.2f ms (%d grid previews asked per run)\n", median(ms),
                    int(grid.previews.size() / std::max(1, runs)));
        // Filling the list: 500 GUIDs, each checked against the list.
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 500 && i < guids.size(); ++i)
            controller.addToReprocessList(guids[i]);
        std::printf("filling the reprocess list with 500 GUIDs: %.3f ms\n", t.nsecsElapsed() / 1e6);
        // The grid is declared after the controller and destroyed before it, so the controller is
        // shut down while its grid link still points to a live object.
        controller.shutdown();
    }

    // ---- A 1,000-record catalog batch.
    {
        brtest::FakeHost host;
        BRController controller(&host);
        controller.startup(nullptr);
        controller.reprocessTimer()->stop();
        brtest::FakeGrid grid;
        grid.keys = keys;
        controller.setGridLink(&grid);
        VXExploreServiceChanges batch;
        for (int i = 0; i < 1000 && i < keys.size(); ++i) {
            VXExploreServiceChange c;
            c.type = kVXExploreChangeUpdated;
            c.kind = 2;
            c.key = keys[i];
            c.guid = guids[i];
            c.flags = kVXExploreFlagMetadata;
            batch << c;
        }
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            // Called directly on this thread, past the listener's queue, with the same batch each
            // run.
            controller.onCatalogServiceMessages(batch);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        // Dividing by 1000 turns milliseconds into seconds: 1,000 records in 4 ms are 250,000
        // records/s.
        std::printf("1,000-record batch, handler on the GUI thread: %.2f ms (%.0f records/s)\n", median(ms),
                    batch.size() / (median(ms) / 1000.0));

        // End to end: real updates on a worker, records handled on the GUI
        // thread.
        int handledBefore = grid.handled.size();
        QElapsedTimer t;
        t.start();
        // The lambda captures locals by reference, so the thread must be joined before this block
        // ends; keys is only read while it runs.
        std::thread writer([&] {
            for (int i = 0; i < 1000 && i < keys.size(); ++i) {
                VXExploreBaseItem* item = nullptr;
                // The item read here is released after the update; a null item is skipped with
                // nothing to release.
                if (catalog->readCopy(keys[i], 0, &item) != kVXNoErr || !item) continue;
                VXExploreMetadata m = item->metadata();
                m.setLabel(i % 2 ? "Red" : "Blue");
                item->setMetadata(m);
                catalog->update(item, kVXExploreWriteProperties, "bench");
                item->Release();
            }
        });
        // Counts on from what the direct calls above left in the grid: 5,000 handled before and
        // 1,000 keys give a target of 6,000.
        const int target = handledBefore + std::min(1000, int(keys.size()));
        const bool done = pump([&] { return grid.handled.size() >= target; }, 60000);
        // Joined only after pumping, because the queued records need this thread's event loop. The
        // time printed next is read after the join.
        writer.join();
        std::printf("1,000 catalog updates to the last record handled on the GUI thread: %.1f ms%s\n",
                    t.nsecsElapsed() / 1e6, done ? "" : " (timed out)");
        controller.shutdown();
    }

    // Runs after both controllers are gone and while the temporary directory holding the stores
    // still exists.
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    if (VXNDService* svc = VXNDService::sharedInstance()) svc->shutdown();
    VXNDService::setSharedInstance(nullptr);
    return 0;
}
