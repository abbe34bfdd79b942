// Browse's jobs against the work they stand on:
//
// - The preview preflight (BRPreflightWorker's run) over 1,000 and 10,000
//   catalogued photos whose previews are all in the preview cache, so no
//   request is made, against a bare loop of VXPreviewSvc::checkCacheCopy
//   over the same keys (goal: at most 1.3x).
// - A preset (film grain) applied to 1,000 photos without settings and the
//   step undone (BRUndoCmdApplyPreset pushed onto an undo stack, its thread
//   under the shared progress), against the same settings-service writes
//   made directly: each photo's settings read, the new ones written, then
//   each photo's removed again (goal: at most 1.2x).
//
//   brjobsbench [keys=10000] [runs=5] [applied=1000]
//
// Prints medians in milliseconds and the ratios.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>
#include <memory>
#include <vector>

#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchsettings.h"
#include "benchstats.h"
#include "brpreflightworker.h"
#include "brundocmdapplypreset.h"
#include "pcundocmdsettings.h"
#include "sxhostconfig.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"

namespace {

QList<VXExploreKey> keysOf(VXExploreService* catalog, const QString& folder, int count) {
    QList<VXExploreKey> keys;
    for (int i = 0; i < count; ++i) {
        VXExploreKey key;
        catalog->keyFromPath(VXQtPath(QString("%1/IMG_%2.jpg").arg(folder).arg(i, 6, 10, QChar('0'))), &key);
        if (key.isValid()) keys << key;
    }
    return keys;
}

// One preflight pass on this thread; the number of requests it made.
int32_t preflight(const QList<VXExploreKey>& keys) {
    BRPreflightWorker worker(nullptr, nullptr, keys);
    worker.setAutoDelete(false);
    worker.run();
    return worker.requestsQueued();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int applied = argc > 3 ? std::max(1, std::min(count, atoi(argv[3]))) : 1000;

    QTemporaryDir dir;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.path() + "/store");
    if (!catalog || !benchsettings::startService(dir.path() + "/settings")) {
        std::fprintf(stderr, "the catalog or the settings service cannot be opened\n");
        return 1;
    }
    if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    QStringList sources;
    for (int i = 0; i < 8; ++i) {
        const QString source = dir.path() + QString("/source%1.jpg").arg(i);
        if (!benchphoto::writeJpeg(source, 64, 48)) return 1;
        sources << source;
    }
    const QString folder = dir.path() + "/photos";
    QDir().mkpath(folder);
    if (!benchcatalog::linkPhotos(sources, folder, count, 6)) return 1;
    VXExploreKey folderKey;
    int added = 0;
    qint64 catalogMs = 0;
    if (!benchcatalog::catalogFolder(catalog, folder, &folderKey, &added, &catalogMs)) return 1;
    const QList<VXExploreKey> keys = keysOf(catalog, folder, count);
    if (keys.size() != count) {
        std::fprintf(stderr, "%d of %d photos catalogued\n", int(keys.size()), count);
        return 1;
    }

    // Every photo's preview is cached: the preflight asks for nothing.
    VXImageRef thumb = benchphoto::gradientImage(64, 48);
    for (const VXExploreKey& key : keys) {
        VXQtPath path;
        catalog->pathFromKey(key, &path);
        if (VXPreviewSvcEntry* entry = previews->makeCacheCopy(path, key)) {
            entry->setHighQualityThumbnail(thumb, QString(), 1, QString());
            entry->Release();
        }
    }
    VXImageRelease(thumb);

    bool ok = true;
    std::printf("preflight, all previews cached, %d runs (medians)\n", runs);
    std::vector<int> sizes{1000};
    if (count > 1000) sizes.push_back(count);
    for (const int n : sizes) {
        const QList<VXExploreKey> some = keys.mid(0, n);
        int32_t requests = 0;
        // The two alternate, so the machine's load falls on both alike.
        std::vector<double> workerTimes, bareTimes;
        for (int run = 0; run < runs; ++run) {
            double t = benchstats::now();
            requests += preflight(some);
            workerTimes.push_back(benchstats::now() - t);
            t = benchstats::now();
            for (const VXExploreKey& key : some)
                if (VXPreviewSvcEntry* entry = previews->checkCacheCopy(key)) entry->Release();
            bareTimes.push_back(benchstats::now() - t);
        }
        const double worker = benchstats::median(workerTimes), bare = benchstats::median(bareTimes);
        if (requests != 0) ok = false;
        std::printf("  %6d keys: preflight %8.2f ms, bare checkCacheCopy %8.2f ms, ratio %6.2fx%s\n", n,
                    worker * 1000, bare * 1000, bare > 0 ? worker / bare : 0.0,
                    requests ? "  [requests were made]" : "");
    }

    // A preset applied to photos without settings, then undone.
    VXNDService* settings = VXNDService::sharedInstance();
    QStringList guids;
    catalog->guidsForKeys(keys.mid(0, applied), &guids);
    const QByteArray grain = benchsettings::archive(64, 48, true);
    const QString editKey = SXHostConfig::preferredSettingsKey();
    QUndoStack undo;
    std::vector<double> commandTimes, directTimes;
    for (int run = 0; run < runs; ++run) {
        double t = benchstats::now();
        undo.push(new BRUndoCmdApplyPreset(QStringLiteral("Grain"), grain, guids));
        ok = PCUndoCmdPhotoSettings::lastResult() == kVXNoErr && ok;
        undo.undo();
        ok = PCUndoCmdPhotoSettings::lastResult() == kVXNoErr && ok;
        commandTimes.push_back(benchstats::now() - t);
        t = benchstats::now();
        for (const QString& guid : guids) {
            VXNDSettingsWrapper* stored = nullptr;
            settings->getSettingForPhotoCopy(guid, &stored, editKey, false);
            if (stored) stored->Release();
            ok = settings->setSettingForPhoto(guid, grain, editKey, QString()) == kVXNoErr && ok;
        }
        for (const QString& guid : guids)
            ok = settings->removeSettingForPhoto(guid, editKey, QString()) == kVXNoErr && ok;
        directTimes.push_back(benchstats::now() - t);
    }
    const double command = benchstats::median(commandTimes), direct = benchstats::median(directTimes);
    std::printf("preset applied to %d photos and undone, %d runs (medians)%s\n", int(guids.size()), runs,
                ok ? "" : "  [a step failed]");
    std::printf("  apply-preset command, push and undo       %8.1f ms\n", command * 1000);
    std::printf("  direct settings reads, writes and removals %8.1f ms\n", direct * 1000);
    std::printf("  ratio                                     %8.2fx\n", direct > 0 ? command / direct : 0.0);
    std::printf("peak resident                               %8ld MiB\n", benchstats::peakKiB() / 1024);
    catalog->shutdown();
    return ok ? 0 : 2;
}
