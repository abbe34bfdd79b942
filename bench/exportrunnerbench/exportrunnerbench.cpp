// The export runner's cost over the work it wraps: a 24-megapixel JPEG
// exported at 2048 pixels on the long edge through the runner, against
// decoding, resizing and encoding it directly with the same libraries; what
// a second preset of the same photo saves; photos per minute through the
// foreground loop and as a background job; cancel latency. A driver that
// prints its figures (median of its repeats); it never fails a build.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

#include "benchphoto.h"
#include "benchstats.h"
#include "sxexportforegroundthread.h"
#include "sxexportmgr.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "sxexportrunner.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

// Takes over the reference that new or one of the makers below returns and gives it up at the end
// of the scope.
template <typename T> using Owner = SXExportOwner<T>;

using benchstats::median;

using benchphoto::writeJpeg;

// The photo keeps the location after the local reference is released. Without a key mKey stays as
// constructed; section 2 passes one so that two exports are known to be of the same photo. The
// caller owns the result.
SXExportPhoto* photoAt(const QString& path, const QString& key = QString()) {
    auto* photo = new SXExportPhoto();
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    photo->setLocation(location);
    location->Release();
    if (!key.isEmpty()) photo->mKey = VXExploreKey(key);
    return photo;
}

// Quality 90, 8 bits and one thread keep the runner's work comparable with direct(). Replacing on
// collision matters because the repeats write the same file name into the same folder again and
// again. A longEdge of 0 or less leaves the resize settings untouched.
SXExportParams2* jpegPreset(const QString& out, int32_t longEdge) {
    auto* p = new SXExportParams2();
    p->mFileType = SXExportMgr::kFileTypeJPEG;
    p->mQuality = 90;
    p->mDest = SXExportParams2::kDestOtherFolder;
    p->mDestFolder = VXQtPath(out, true);
    p->mCollisionAction = SXExportParams2::kReplace;
    p->mProcessIn16Bit = false;
    p->mThreads = 1;
    if (longEdge > 0) {
        p->resizeParams()->mEnabled = true;
        p->resizeParams()->mType = SXExportResizeParams::kRuleLongEdge;
        p->resizeParams()->mLongEdge = longEdge;
    }
    return p;
}

// Decode, resize and encode directly.
double direct(const QString& src, const QString& dst) {
    QElapsedTimer t;
    t.start();
    VXImageFormatOptionsOwner options;
    VXImageFormatOptionsCreate(options.out());
    VXDocOwner doc;
    VXImageFormatCreateDocFromFile(QFile::encodeName(src).constData(), options.get(), nullptr, doc.out());
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    const VXRect b = VXImageGetBounds(image);
    // Takes the width as the long edge, which holds for the landscape test photo: 6000 x 4000
    // gives a height of 4000 * 2048 / 6000 = 1365.33, rounded to 1365.
    const int32_t w = 2048, h = int32_t(std::lround(double(b.height) * 2048.0 / double(b.width)));
    VXImageOwner scaled;
    VXImageCreateScaledImage2(image, w, h, scaled.out());
    // Saving takes a document and not an image, so the scaled picture is wrapped in a new one,
    // both as its only layer and as its composite.
    VXDocOwner out(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8,
                                         VXImageGetNumPlanes(scaled.get()), 1, 300, 300));
    VXLayerRef layer = VXDocAddLayerParams(out.get(), "photo", VXRect{0, 0, w, h}, 1,
                                           VXImageGetTransparency(scaled.get()), 0, -1);
    VXLayerSetImage(layer, scaled.get());
    VXDocSetCompositeImage(out.get(), scaled.get());
    VXImageFormatOptionsSetJpegQuality(options.get(), 90);
    VXImageFormatSaveDoc(QFile::encodeName(dst).constData(), kVXImageFormatJPEG, options.get(), out.get(),
                         nullptr);
    // Read before the owners go out of scope, so freeing the images is not counted.
    return double(t.elapsed());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    QDir().mkpath(dir + "/out");
    const QString big = dir + "/big.jpg";
    // 6000 x 4000 pixels are the 24 megapixels of sections 1, 2 and 4.
    if (!writeJpeg(big, 6000, 4000)) {
        std::fprintf(stderr, "could not write the test photo\n");
        return 1;
    }
    const int repeats = 5;
    // --preflight-only: the selection's preflight alone (section 5).
    bool preflightOnly = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--preflight-only") preflightOnly = true;

    // 1. Runner against the direct path.
    if (!preflightOnly) {
        std::vector<double> directMs, runnerMs;
        std::vector<int64_t> load, render, resize, save;
        for (int i = 0; i < repeats; ++i) {
            directMs.push_back(direct(big, dir + "/direct.jpg"));
            Owner<SXExportPhoto> photo(photoAt(big));
            Owner<SXExportParams2> p(jpegPreset(dir + "/out", 2048));
            // A new cache in each repeat, so the runner has to load and render the photo every
            // time, as the direct path does.
            Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
            SXRenameEngine::SequenceCounter counter;
            SXExportRunner runner(&counter, cache.get());
            SXExportResult result;
            QElapsedTimer t;
            // Started after the photo, preset, cache and runner are set up; only the export itself
            // is timed.
            t.start();
            runner.exportPhoto(photo.get(), p.get(), nullptr, &result);
            runnerMs.push_back(double(t.elapsed()));
            load.push_back(runner.mLoadMs);
            render.push_back(runner.mRenderMs);
            resize.push_back(runner.mResizeMs);
            save.push_back(runner.mSaveMs);
        }
        // A ratio of 1.10, say 330 ms against 300 ms, means the runner costs a tenth more than the
        // plain library calls.
        const double d = median(directMs), r = median(runnerMs);
        std::printf("24 MP JPEG to 2048 px long edge: runner %.0f ms, direct %.0f ms, ratio %.2f\n", r, d,
                    r / d);
        // The steps are those of the last repeat, while the line above gives medians, so they need
        // not add up to it.
        std::printf("  runner steps (last run): load %lld, render %lld, resize %lld, save %lld ms\n",
                    (long long)load.back(), (long long)render.back(), (long long)resize.back(),
                    (long long)save.back());

        // 2. A second preset of the same photo: no load, no render.
        {
            std::vector<double> first, second;
            for (int i = 0; i < repeats; ++i) {
                Owner<SXExportPhoto> photo(photoAt(big, QStringLiteral("bench-photo")));
                Owner<SXExportParams2> a(jpegPreset(dir + "/out", 2048));
                Owner<SXExportParams2> b(jpegPreset(dir + "/out", 1024));
                // A name of its own keeps the second export from replacing the first one's file.
                b.get()->mDestFileName = QStringLiteral("second");
                // One cache and one counter serve both presets of a repeat, though each gets its
                // own runner; the cache is what carries the loaded photo from the first to the
                // second. The next repeat starts with an empty one again.
                Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
                SXRenameEngine::SequenceCounter counter;
                // The order matters: the first preset pays for loading and rendering, the second
                // finds that work done and has only its own resize and save left.
                for (SXExportParams2* p : {a.get(), b.get()}) {
                    SXExportRunner runner(&counter, cache.get());
                    SXExportResult result;
                    QElapsedTimer t;
                    t.start();
                    runner.exportPhoto(photo.get(), p, nullptr, &result);
                    (p == a.get() ? first : second).push_back(double(t.elapsed()));
                }
            }
            // With medians of 400 ms and 100 ms the saving is 100 * (1 - 100 / 400) = 75 %.
            std::printf("two presets of one photo: first %.0f ms, second %.0f ms (saves %.0f %%)\n",
                        median(first), median(second), 100.0 * (1.0 - median(second) / median(first)));
        }

        // 3. Photos per minute, 12 MP photos to 2048 px: foreground loop and
        // background job.
        const int photos = 12;
        Owner<SXExportPhotoList> list(new SXExportPhotoList());
        for (int i = 0; i < photos; ++i) {
            const QString path = dir + QStringLiteral("/p%1.jpg").arg(i);
            // The photos are written before either timer starts, so making them is in neither
            // figure.
            writeJpeg(path, 4000, 3000);
            Owner<SXExportPhoto> photo(photoAt(path));
            list.get()->append(photo.get());
        }
        Owner<SXExportParams2> p(jpegPreset(dir + "/out", 2048));
        // The same job runs first in the foreground loop and then as a background job, so both
        // figures cover the same photos and preset. The second run replaces the files of the
        // first.
        Owner<SXExportJobData> job(new SXExportJobData());
        job.get()->setPhotoList(list.get());
        job.get()->addPresets({p.get()});
        {
            SXExportRunHooks hooks;
            hooks.threads = 1;
            SXExportResults results;
            QElapsedTimer t;
            t.start();
            SXExportRunSteps(job.get(), nullptr, nullptr, hooks, &results);
            // There are 60000 ms in a minute: 12 photos in 6000 ms make 12 * 60000 / 6000 = 120
            // photos per minute.
            std::printf("foreground loop: %.1f photos per minute (12 MP to 2048 px)\n",
                        photos * 60000.0 / double(t.elapsed()));
        }
        {
            auto* tasks = new VXBackgroundTaskMgr();
            tasks->initialize();
            Owner<SXTaskMgrExportJob> task(new SXTaskMgrExportJob(job.get()));
            task.get()->prepare();
            // Atomic, so the callback may set it from another thread while this one polls it.
            std::atomic<bool> done{false};
            task.get()->onDone = [&](SXTaskMgrExportJob*) { done = true; };
            QElapsedTimer t;
            t.start();
            tasks->addTask(tasks->makeClientID(), task.get());
            // Keeps the main thread's events flowing while it waits, so that anything the job
            // posts to this thread is delivered.
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::printf("background job: %.1f photos per minute (12 MP to 2048 px)\n",
                        photos * 60000.0 / double(t.elapsed()));
            // Shut down before the block ends, because onDone holds a reference to the local flag.
            tasks->shutdown();
            tasks->Release();
        }

        // 4. Cancel latency: a run of 24 MP photos cancelled 300 ms in.
        {
            Owner<SXExportPhotoList> bigList(new SXExportPhotoList());
            // Four large photos are meant to keep the run busy well past the 300 ms at which it is
            // cancelled.
            for (int i = 0; i < 4; ++i) {
                Owner<SXExportPhoto> photo(photoAt(big));
                bigList.get()->append(photo.get());
            }
            Owner<SXExportJobData> bigJob(new SXExportJobData());
            bigJob.get()->setPhotoList(bigList.get());
            bigJob.get()->addPresets({p.get()});
            VXProgressOwner progress;
            VXProgressCreate(progress.out());
            std::atomic<int64_t> endedAt{0};
            // One clock for both threads: it is started before the worker exists and only read
            // afterwards, so the two times can be subtracted.
            QElapsedTimer clock;
            clock.start();
            QThread* worker = QThread::create([&] {
                SXExportRunHooks hooks;
                hooks.threads = 1;
                // Hands the state of the shared progress object back to the run at each stage,
                // which is how a cancel from the main thread reaches the worker.
                hooks.updateStage = [&](int32_t) { return VXProgressCheck(progress.get()); };
                SXExportResults results;
                SXExportRunSteps(bigJob.get(), progress.get(), nullptr, hooks, &results);
                endedAt = clock.elapsed();
            });
            worker->start();
            QThread::msleep(300);
            const int64_t cancelledAt = clock.elapsed();
            VXProgressCancel(progress.get());
            // The wait ensures that endedAt has been written before it is read, and that the
            // thread has finished before it is deleted.
            worker->wait();
            delete worker;
            // A run that ends at 340 ms after a cancel at 300 ms gives 40 ms. Had the run finished
            // before the cancel, the figure would be negative.
            std::printf("cancel latency: %lld ms\n", (long long)(endedAt.load() - cancelledAt));
        }
    }

    // 5. The preflight of a selection of 10,000 catalog photos: one folder
    // of 20 sub-folders of 500 small JPEGs, walked through the catalog into
    // export photos. The first walk also catalogs the files; the second
    // finds them catalogued.
    {
        const QString root = dir + "/selection";
        const QString small = dir + "/small.jpg";
        writeJpeg(small, 64, 48);
        for (int i = 0; i < 10000; ++i) {
            // Photo 1234 goes to folder 1234 / 500 = 02 as IMG_01234.jpg. The folder is made at
            // each multiple of 500, before the first copy into it, as QFile::copy creates no
            // folders.
            const QString folder = root + QStringLiteral("/%1").arg(i / 500, 2, 10, QChar('0'));
            if (i % 500 == 0) QDir().mkpath(folder);
            QFile::copy(small, folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QChar('0')));
        }
        QDir().mkpath(dir + "/catalog");
        auto* catalog = new VXExploreService();
        bool upgrade = false;
        VXResult err = catalog->open(VXQtPath(dir + "/catalog", true), &upgrade);
        // The upgrade runs only if the open succeeded and asked for it. Either error ends up in
        // err, which skips the walks but still reaches the shutdown below.
        if (!err && upgrade) err = catalog->upgradeDatabase(nullptr);
        if (err) {
            std::fprintf(stderr, "could not open a catalog: %d\n", int(err));
        } else {
            VXExploreService::setSharedInstance(catalog);
            // Both passes walk the same tree with the same catalog, and only the first meets files
            // that are not catalogued, so their order must stay.
            for (const char* pass : {"first walk (catalogs the files)", "catalogued"}) {
                VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(root, true));
                SXExportContext context;
                QElapsedTimer t;
                t.start();
                const VXResult r = SXExportMgr::instance()->buildExportContext({location}, nullptr, &context);
                const double ms = double(t.elapsed());
                location->Release();
                // 2000 ms for 10,000 photos are 2000 * 1000 / 10000 = 200 us a photo. The test on
                // photoCount avoids a division by zero when the walk found nothing.
                std::printf(
                    "preflight of %d photos in %d folders, %s: %.0f ms (%.1f us a photo), result %d\n",
                    context.photoCount, context.folderCount, pass, ms,
                    context.photoCount ? ms * 1000.0 / context.photoCount : 0.0, int(r));
            }
            // Cleared before the catalog is shut down and released, so the shared pointer does not
            // outlast it.
            VXExploreService::setSharedInstance(nullptr);
        }
        catalog->shutdown();
        catalog->Release();
    }
    return 0;
}
