// The batch's throughput: 24-megapixel JPEGs fitted into 2048 x 2048 by one
// resize step (the resize module's batch apply) and saved as JPEG, with one
// thread and with all, against the export engine resizing the same files to
// the same size; peak memory of each; and gathering 10,000 files against a
// plain directory walk. A driver that prints its figures; it never fails a
// build.
//
//   batchbench [--photos 4] [--files 10000] [--only batch|export]

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "benchpreset.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "SXDoc.h"
#include "gxplugin.h"
#include "pcpixelcreator.h"
#include "sxbatchentry.h"
#include "sxbatchfolderprocessor.h"
#include "sxbatchparams.h"
#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "sxexportrunner.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPreset.h"

namespace {

using benchstats::peakKiB;

class BenchHost : public KMFHost {
public:
    KMFDoc* targetDocument() override { return nullptr; }
    KMFDoc* endEditSession(int) override { return nullptr; }
    bool setDisplayMode(VXPreviewDisplayMode, bool) override { return true; }
    void setSoftProofEnabled(bool) override {}
    bool trackFeatureOncePerRun(const QString&) override { return true; }
};

// The resize module's batch apply, called as the module manager calls it.
class ResizeModule : public SXBatchModules {
public:
    // The plug-in is borrowed, not owned: it must be started before the first apply and outlive
    // this object. main keeps one plug-in for all rounds.
    explicit ResizeModule(GXPlugin* plugin) : mPlugin(plugin) {}
    // Says yes to every id, so the step's pluginId is not checked here. The name is optional; a
    // null pointer is skipped.
    bool findModule(const QString&, QString* name) override {
        if (name) *name = QStringLiteral("Resize");
        return true;
    }
    // Ignores the id and sends every step to the one plug-in, packing the arguments into a
    // KMFBatchInfo that lives only for this call. The plug-in's result goes back unchanged.
    VXResult applyInBatch(const QString&, SXDoc* doc, KMFPreset* preset, int32_t threads,
                          VXProgress* progress, const QString& outputFolder,
                          const QString& colorProfileName) override {
        KMFBatchInfo batch;
        batch.document = doc;
        batch.preset = preset;
        batch.threads = threads;
        batch.progress = progress;
        batch.outputFolder = outputFolder;
        batch.colorProfileName = colorProfileName;
        QElapsedTimer t;
        t.start();
        const VXResult err = mPlugin->apply(batch);
        // Added before the result is returned, so the time of a failed apply counts too.
        stepSeconds += t.nsecsElapsed() / 1e9;
        return err;
    }
    // Wall-clock seconds summed over all applies of this object. runBatch makes a new object for
    // each batch, so the sum starts at zero there, and reads it once processFolder has returned.
    double stepSeconds = 0;
    void docDidSave(const VXQtPath&) override {}
    QString currentModuleID() override { return QString(); }

private:
    GXPlugin* mPlugin;
};

using benchphoto::writeJpeg;

// Seconds for the batch over the folder.
double runBatch(const QString& in, const QString& out, int threads, GXPlugin* plugin, int* saved,
                double* stepSeconds) {
    auto* params = new SXBatchParams;
    params->sourcePath = VXQtPath(in, true);
    params->destPath = VXQtPath(out, true);
    params->fileType = kSXBatchTypeJPEG;
    // Quality 90 and 8-bit loading match the settings in runExport. Change them on both sides
    // together, or the time ratio compares different work.
    params->quality = 90;
    params->existingFiles = 1;
    params->load16Bit = false;
    auto* source = new SXBatchSource;
    source->kind = 0;
    params->setSource(source);
    // The local reference is given up as soon as the object has been handed over; the preset and
    // the step below follow the same pattern.
    source->Release();
    auto* step = new SXBatchStep;
    step->pluginId = QStringLiteral("resize");
    auto* preset = new KMFPreset(benchpreset::fitPreset(2048, 2048));
    step->setPreset(preset);
    preset->Release();
    params->addStep(step);
    step->Release();
    ResizeModule modules(plugin);
    QElapsedTimer t;
    // The clock starts after the parameters are built but before the files are gathered, so the
    // batch's time includes finding its input.
    t.start();
    SXBatchEntry* root = nullptr;
    int32_t count = 0;
    params->gatherInputFiles({}, &root, &count);
    SXBatchFolderProcessor processor;
    processor.setModules(&modules);
    processor.setThreadCount(threads);
    processor.totalFiles = count;
    processor.processFolder(params, root, params->outputFolder(), nullptr);
    // Read before the releases below, so clean-up is not part of the figure.
    const double seconds = t.nsecsElapsed() / 1e9;
    *saved = int(processor.savedPaths.size());
    *stepSeconds = modules.stepSeconds;
    // root starts as null and is released only if gathering set it.
    if (root) root->Release();
    params->Release();
    return seconds;
}

// Returns the seconds to export the photos one after another; threads is passed on through each
// photo's parameters. Only exports that return kVXNoErr count as saved, but the time of a failed
// one stays in the total.
double runExport(const QStringList& photos, const QString& out, int threads, int* saved) {
    QDir().mkpath(out); // the export engine writes into an existing folder
    QElapsedTimer t;
    t.start();
    // One counter serves all the runners, so its state carries over from photo to photo.
    SXRenameEngine::SequenceCounter counter;
    *saved = 0;
    for (const QString& path : photos) {
        auto* p = new SXExportParams2();
        p->mFileType = SXExportMgr::kFileTypeJPEG;
        p->mQuality = 90;
        p->mDest = SXExportParams2::kDestOtherFolder;
        p->mDestFolder = VXQtPath(out, true);
        p->mCollisionAction = SXExportParams2::kReplace;
        p->mProcessIn16Bit = false;
        p->mThreads = threads;
        p->resizeParams()->mEnabled = true;
        p->resizeParams()->mType = SXExportResizeParams::kRuleLongEdge;
        // For these landscape photos a long edge of 2048 gives the same size as the batch's 2048 x
        // 2048 box: 6000 x 4000 shrinks by 2048/6000 to about 2048 x 1365.
        p->resizeParams()->mLongEdge = 2048;
        auto* photo = new SXExportPhoto();
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
        photo->setLocation(location);
        location->Release();
        // A new cache for each photo, so nothing in it is reused by the next one.
        auto* cache = new SXExportRunnerCache(0);
        SXExportRunner runner(&counter, cache);
        SXExportResult result;
        if (runner.exportPhoto(photo, p, nullptr, &result) == kVXNoErr) ++*saved;
        photo->Release();
        p->Release();
        cache->Release();
    }
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, because Qt picks its platform plug-in there.
    // A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int photos = 4, files = 10000;
    // Peak memory only grows within a process: "--only batch" and "--only
    // export" give each its own peak.
    QString only;
    // Each option needs a value, so one standing last is ignored. atoi gives 0 for text that is no
    // number, and max raises that to 1: "--photos 0" runs with one photo.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos"))
            photos = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--files"))
            files = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--only"))
            only = QString::fromLocal8Bit(argv[++i]);
    }
    // Holds the database, the photos and all output, and is deleted with its contents when main
    // returns.
    QTemporaryDir tmp;
    PCPixelCreator::startupPixelCreator();
    auto* nd = new VXNDServiceParams();
    nd->setDatabaseLocation(VXQtPath(tmp.path() + "/nd", true));
    VXNDService::initialize(nd);
    nd->Release();
    // Declared before the plug-in, which is given its address, so it is destroyed after it.
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);

    const QString in = tmp.path() + "/in";
    QDir().mkpath(in);
    QStringList paths;
    for (int i = 0; i < photos; ++i) {
        const QString path = QStringLiteral("%1/photo%2.jpg").arg(in).arg(i);
        // 6000 x 4000 is 24 million pixels. The photos are written before any clock starts.
        if (!writeJpeg(path, 6000, 4000)) {
            std::fprintf(stderr, "could not write the test photos\n");
            return 1;
        }
        paths << path;
    }
    // With a single core this is 1, and the loop below then runs twice with one thread into the
    // same output folders.
    const int all = std::max(1, QThread::idealThreadCount());
    std::printf("batch of %d 24-megapixel JPEGs fitted into 2048 x 2048, saved as JPEG 90\n", photos);
    for (int threads : {1, all}) {
        int savedBatch = 0, savedExport = 0;
        double step = 0;
        // The peak covers the whole process so far, so the second round's "before" already
        // contains the first round.
        const long before = peakKiB();
        // A skipped side gets 1.0 second and 0 saved, which prints 0.00 files/s without dividing
        // by zero. The time ratio means something only when both sides ran.
        const double batch = only == "export" ? 1.0
                                              : runBatch(in, tmp.path() + "/batch" + QString::number(threads),
                                                         threads, &plugin, &savedBatch, &step);
        const long batchPeak = peakKiB();
        const double exported =
            only == "batch"
                ? 1.0
                : runExport(paths, tmp.path() + "/export" + QString::number(threads), threads, &savedExport);
        const long exportPeak = peakKiB();
        // The rates count saved files: 4 saved in 2 s print as 2.00 files/s. The ratio divides
        // seconds by seconds, so below 1 the batch was faster.
        std::printf("  %2d thread(s): batch %.2f files/s (%d saved), export engine %.2f files/s (%d saved), "
                    "batch/export time ratio %.2f\n",
                    threads, savedBatch / batch, savedBatch, savedExport / exported, savedExport,
                    batch / exported);
        std::printf("                of the batch's time the resize step took %.0f %%\n",
                    100.0 * step / batch);
        std::printf("                peak memory: %ld MiB before, %ld MiB after the batch, %ld MiB after the "
                    "export engine\n",
                    before / 1024, batchPeak / 1024, exportPeak / 1024);
    }

    // Gathering: 10,000 files in 20 folders (empty files: only names count).
    const QString many = tmp.path() + "/many";
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/f%2").arg(many).arg(i % 20);
        // The first 20 files fall into 20 different folders, so each folder exists before its
        // first file is opened. File 25 becomes f5/IMG_00025.jpg.
        if (i < 20) QDir().mkpath(folder);
        QFile f(QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i, 5, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
    }
    std::vector<double> gather, walk;
    int gathered = 0, walked = 0;
    // The two sides alternate within each round, so both meet a similar state of the system's file
    // cache.
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        SXBatchFileLoader loader;
        loader.loadFolder(VXQtPath(many, true), true);
        gathered = loader.fileCount;
        gather.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        // Reset each round, so the printed count is that of one walk and can be compared with the
        // loader's.
        walked = 0;
        QDirIterator it(many, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++walked;
        }
        walk.push_back(t.nsecsElapsed() / 1e6);
    }
    // After sorting, index 2 is the median of the five rounds; another number of rounds needs
    // another index.
    std::sort(gather.begin(), gather.end());
    std::sort(walk.begin(), walk.end());
    std::printf(
        "gathering %d files (median of 5): %.1f ms, plain directory walk (%d files) %.1f ms, ratio %.2f\n",
        gathered, gather[2], walked, walk[2], gather[2] / walk[2]);
    return 0;
}
