// percamerabench [--photos N] [--threads T]
//
// Builds a catalog of N JPEG photos (default 10,000) from four camera
// bodies, a settings service with one preset per body, and measures:
//  - the bare settings lookup per photo (read the item, ask the settings
//    service for its settings), photos per second;
//  - the whole-catalog pass (SXSetPerCameraDefaultsCmd::execute), photos
//    per second, and its ratio to the bare lookup;
//  - a second pass, when every photo already has settings;
//  - per-camera preset lookups per second from T threads (default 8).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "StackTestSupport.h"
#include "sxpercameradefaultsettings.h"
#include "sxsetpercameradefaultscmd.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"

namespace {

// Gets its bytes from a real stack: crop and sharpening over a flat 8 x 8 image, with only the
// strength differing between calls.
QByteArray presetArchive(float strength) {
    VXImageOwner image(stacktest::makeImage(8, 8, 3, 0, [](int32_t, int32_t, int32_t) { return 100; }));
    VXCoreStackCtrlrOwner stack(
        stacktest::makeStack(image.get(), {stacktest::kTestCrop, stacktest::kTestSharpen}));
    // Index 1 is the sharpening bundle because it comes second in the list given to makeStack; the
    // cast depends on that order.
    auto* sharpen = static_cast<VXCoreStackBundleSharpening*>(stack.get()->groupAtIndex(0)->bundleAtIndex(1));
    sharpen->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", strength);
    CFDataRef data = nullptr;
    stack.get()->createArchive(nullptr, data);
    CFRef<CFDataRef> held(data);
    // This constructor copies the bytes, which it must, since `held` releases the archive data on
    // return.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

// Does the least a pass has to do for each photo and so serves as its yardstick. The result is a
// rate: 10,000 keys in 2 seconds give 5,000.
double bareLookup(VXExploreService* catalog, VXNDService* nd, const QList<VXExploreKey>& keys) {
    QElapsedTimer timer;
    timer.start();
    int withSettings = 0;
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(key, 0, &item) || !item) continue;
        VXNDSettingsWrapper* settings = nullptr;
        // Leaves the pointer null for a photo without settings. Both the item and the settings are
        // released here by the caller.
        nd->getSettingForPhotoCopy(item->guid(), &settings, QString(), false);
        if (settings) {
            ++withSettings;
            settings->Release();
        }
        item->Release();
    }
    (void)withSettings;
    return keys.size() / (timer.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    int photos = 10000, threads = 8;
    // Stopping one short of argc means an option has a value after it; a lone --photos at the end
    // is ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--photos")
            photos = QString(argv[++i]).toInt();
        else if (QString(argv[i]) == "--threads")
            threads = QString(argv[++i]).toInt();
    }
    QTemporaryDir dir;
    // The folder has to exist before the catalog is opened in it.
    QDir().mkpath(dir.path() + "/ExploreService");
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    if (catalog->open(VXQtPath(dir.path() + "/ExploreService", true), &upgrade) || catalog->runLoaderThread())
        return 1;
    VXExploreService::setSharedInstance(catalog);
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.path() + "/NDService", true));
    auto* nd = new VXNDService();
    if (nd->open(params)) return 1;
    params->Release();
    VXNDService::setSharedInstance(nd);
    if (VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1")) return 1;

    const QStringList bodies = {"Body A", "Body B", "Body C", "Body D"};
    QList<VXQtPerCameraDefaultSettingsForCamera*> rows;
    for (int b = 0; b < bodies.size(); ++b) {
        // Strengths 100 to 103, so the four bodies have presets with different contents.
        VXNDPresetOwner preset(new VXNDPresetWrapper(presetArchive(100 + b), kVXNDUsagePhotoSettings));
        preset.get()->setName(bodies[b]);
        nd->savePreset(preset.get(), false, QString());
        // Ties model and serial, such as Body C and 1002, to the saved preset's UUID; the lookup
        // threads below rebuild the same pairs.
        rows.append(new VXQtPerCameraDefaultSettingsForCamera(
            bodies[b], QString::number(1000 + b), preset.get()->getUUID(), kPerCameraFileTypeBoth));
    }
    SXPerCameraDefaultSettings* table = SXPerCameraDefaultSettings::sharedInstance();
    table->setCameraListSource([] { return QStringList(); });
    table->setPerCameraDefaultSettingsToApply(rows);
    qDeleteAll(rows);

    QElapsedTimer fill;
    fill.start();
    QList<VXQtPath> paths;
    // Puts 500 photos in a folder: number 1234 becomes /photos/0002/IMG_001234.jpg. Only the paths
    // are made up here, no image files are written.
    for (int i = 0; i < photos; ++i)
        paths.append(VXQtPath(
            QString("/photos/%1/IMG_%2.jpg").arg(i / 500, 4, 10, QChar('0')).arg(i, 6, 10, QChar('0'))));
    int32_t added = 0;
    catalog->addPhotos(paths, &added);
    QList<VXExploreKey> keys;
    // addPhotos reports just a count, so the keys are read back from the catalog.
    catalog->itemsOfType(kVXExploreItemPhoto, &keys);
    for (int i = 0; i < keys.size(); ++i) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(keys[i], 0, &item) || !item) continue;
        VXExploreMetadata metadata;
        // The bodies take turns, so key 5 is a Body B and the four share the catalog evenly.
        metadata.model = bodies[i % bodies.size()];
        metadata.width = 6000;
        metadata.height = 4000;
        metadata.orientation = 1;
        item->setMetadata(metadata);
        // readCopy hands out a copy, so the metadata reaches the catalog only with this write.
        catalog->update(item, kVXExploreWriteAll, QString());
        item->Release();
    }
    std::printf("catalog of %d photos made in %.1f s\n", int(keys.size()), fill.elapsed() / 1000.0);

    // Has to run before the first pass, which gives the photos settings and so changes what a
    // lookup costs.
    const double bare = bareLookup(catalog, nd, keys);
    std::printf("bare settings lookup: %.0f photos/s\n", bare);

    QElapsedTimer timer;
    timer.start();
    {
        // The inner block ends the command's life before the clock is read, so its destruction
        // counts too.
        SXSetPerCameraDefaultsCmd cmd;
        cmd.execute();
    }
    const double pass = keys.size() / (timer.nsecsElapsed() / 1e9);
    // Both figures are rates, so dividing bare by pass gives a ratio of times: 5,000 against 2,000
    // photos/s prints as 2.50 x.
    std::printf(
        "whole-catalog pass (every photo gets its preset): %.0f photos/s (%.2f x the bare lookup's time)\n",
        pass, bare / pass);
    // A second yardstick with the settings in place; the two measurements after it are compared
    // with this one.
    const double bareAfter = bareLookup(catalog, nd, keys);
    std::printf("bare settings lookup, every photo with settings: %.0f photos/s\n", bareAfter);
    timer.restart();
    {
        SXSetPerCameraDefaultsCmd cmd;
        cmd.execute();
    }
    const double again = keys.size() / (timer.nsecsElapsed() / 1e9);
    std::printf("second pass (every photo has settings): %.0f photos/s (%.2f x the bare lookup's time with "
                "settings)\n",
                again, bareAfter / again);

    // The same per-photo work on this thread, without the worker and the
    // modal progress around it.
    timer.restart();
    {
        // One command serves all keys, so its construction is spread over the whole catalog.
        SXSetPerCameraDefaultsCmd cmd;
        for (const VXExploreKey& key : keys) {
            bool changed = false;
            cmd.applyToPhotoKey(key, &changed);
        }
    }
    const double direct = keys.size() / (timer.nsecsElapsed() / 1e9);
    std::printf("per-photo applies on one thread (every photo has settings): %.0f photos/s (%.2f x)\n",
                direct, bareAfter / direct);

    const int perThread = 200000;
    std::atomic<int> hits{0};
    // Restarted before the threads are created, so starting them is part of the time.
    timer.restart();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop goes on changing it; the rest is shared by
        // reference and outlives the threads, which are joined below.
        workers.emplace_back([&, t] {
            // Counts locally and adds to the shared atomic once at the end, so the threads don't
            // contend for it within the timed lookups.
            int local = 0;
            for (int i = 0; i < perThread; ++i) {
                // The offset starts the threads on different bodies: thread 3 asks for body 3
                // first, then 0.
                const int b = (i + t) % bodies.size();
                // The rows were entered for both file types, and this asks for JPEG. If every
                // lookup finds its preset, the default 8 threads report 1,600,000 found.
                const ECameraSettingsKey key{bodies[b], QString::number(1000 + b), kPerCameraFileTypeJpeg};
                local += !table->getPresetUUidForCameraKey(key).isNull();
            }
            hits += local;
        });
    }
    // The clock is read after the last join, so the rate is set by the slowest thread.
    for (std::thread& w : workers)
        w.join();
    const double lookups = double(perThread) * threads / (timer.nsecsElapsed() / 1e9);
    std::printf("per-camera lookups on %d threads: %.2f M/s (%d found)\n", threads, lookups / 1e6,
                hits.load());

    // Services go in reverse order of their start: previews, settings, then the catalog. The
    // preview service is reached through its shared pointer, so that is cleared after the
    // shutdown; the other two are withdrawn first.
    VXPreviewSvc::sharedInstance()->shutdown();
    VXPreviewSvc::setSharedInstance(nullptr);
    VXNDService::setSharedInstance(nullptr);
    nd->shutdown();
    nd->Release();
    VXExploreService::setSharedInstance(nullptr);
    catalog->shutdown();
    catalog->Release();
    return 0;
}
