// The edit module's open of a 24-megapixel JPEG and of a camera raw of the
// same size (a CFA DNG) on a temporary catalog: the time to the preview (the document manager's first stage:
// catalog facts, the preview, the stored settings) and to the end of the background load (the photo as an
// edit stack document), against the photo builder's own load of the same file. Goal: the load at most 1.3
// times the builder's. Then, on the loaded document with a film grain: its full-size render on the calling
// thread, the layered save against the image layer's plain write of the same native document (goal at
// most 1.2x), and the proxy at half size against the photo builder's load (goal at most 1.2x); the stack's
// full-size render through renderJob (a worker under the modal progress) against renderJobSync on the calling
// thread (goal at most 1.05x),
// `--renders` pairs in each run; the settings save as leaving the module
// makes it, in milliseconds.
//
//   editmodulebench [--runs N] [--megapixels M] [--renders N]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <vector>

#include "SXPhotoBuilder.h"
#include "benchcatalog.h"
#include "benchphoto.h"
#include "benchsettings.h"
#include "benchstats.h"
#include "pcdocloadjob.h"
#include "pcpixelcreator.h"
#include "pcdocmgr.h"
#include "raw_brackets.h"
#include "VXCoreStackDocSave.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXPhotoLocation.h"

using namespace benchstats;

namespace {

// One open's times: the photo builder's own load, the edit stack over it,
// and through the document manager the preview and docReady; the process's
// processor time (all threads) over the builder's load and over the open.
struct OpenTimes {
    std::vector<double> builder, stack, preview, ready, builderCpu, readyCpu;
};

// Times the builder's load and the stack over it, then opens `path`
// through `mgr` and waits for its docReady; `outItem` receives the open
// item (the caller releases it). 0, or the step that failed.
int openOnce(const QString& path, const VXExploreKey& key, OpenTimes* times, PCDocMgr* mgr,
             PCDocItem** outItem) {
    const int32_t threads = std::max(1, QThread::idealThreadCount());
    {
        const double cpu = processCpuSeconds();
        const auto start = Clock::now();
        SXPhotoBuilder load;
        load.setLoad16Bit(true);
        load.setLoadComposite(true);
        load.setThreadCount(threads);
        if (load.load(VXQtPath(path), key)) return 5;
        times->builder.push_back(ms(start));
        times->builderCpu.push_back(1000 * (processCpuSeconds() - cpu));
        // What the edit document adds to the load: the stack over the
        // loaded photo (its working-space conversion).
        const auto made = Clock::now();
        PCStackDocCtrlr* ctrlr = nullptr;
        if (VXCoreStackDocBuilder::makeDocCtrlr(load.doc(), nullptr, key, threads, false, true, false,
                                                nullptr, &ctrlr))
            return 9;
        times->stack.push_back(ms(made));
        ctrlr->Release();
    }
    mgr->initialize(nullptr);
    mgr->setLoader(&PCDocLoadJob::run);
    bool done = false;
    int result = -1;
    // The wait sleeps in an event loop until docReady, as the module's GUI
    // thread does (a loop polling for events would take a processor from
    // the load it waits for).
    QEventLoop wait;
    QObject::connect(mgr, &PCDocMgr::docReady, &wait, [&](PCDocMsg m) {
        done = true;
        result = m.result;
        wait.quit();
    });
    VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, VXQtPath(path));
    const double cpu = processCpuSeconds();
    const auto start = Clock::now();
    PCDocItem* item = nullptr;
    const VXResult opened = mgr->openDoc(location, &item);
    location->Release();
    if (opened) return 6;
    times->preview.push_back(ms(start));
    if (mgr->loadDoc(item, true)) {
        item->Release();
        return 7;
    }
    if (!done) wait.exec();
    times->ready.push_back(ms(start));
    times->readyCpu.push_back(1000 * (processCpuSeconds() - cpu));
    QObject::disconnect(mgr, &PCDocMgr::docReady, nullptr, nullptr);
    if (result || !item->docCtrlr()) {
        item->Release();
        return 8;
    }
    *outItem = item;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argValue(argc, argv, "--runs", 5);
    const int megapixels = argValue(argc, argv, "--megapixels", 24);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    int32_t w = 0, h = 0;
    benchphoto::sizeForMegapixels(megapixels, &w, &h);
    const QString folder = dir.filePath("photos");
    QDir().mkpath(folder);
    const QString photo = folder + "/IMG_0001.jpg";
    if (!benchphoto::writeJpeg(photo, w, h)) return 2;
    VXExploreService* catalog = benchcatalog::openCatalog(dir.filePath("store"));
    if (!catalog) return 3;
    bool found = false;
    VXExploreKey key;
    if (catalog->discoverPhoto(VXQtPath(photo), &found) || catalog->keyFromPath(VXQtPath(photo), &key))
        return 4;
    // A camera raw of the same size: a CFA DNG of a smooth scene, which
    // LibRaw takes the raw road with.
    const QString raw = folder + "/IMG_0002.dng";
    {
        stng::testing::RawBracketSpec spec;
        spec.width = w;
        spec.height = h;
        const double fw = w, fh = h;
        spec.light = [fw, fh](int x, int y, int plane) {
            return 0.05 + 0.6 * (x / fw) * (0.5 + 0.5 * (y / fh)) + 0.05 * plane;
        };
        if (!stng::testing::writeCfaDng(raw.toStdString(), spec)) return 17;
    }
    VXExploreKey rawKey;
    if (catalog->discoverPhoto(VXQtPath(raw), &found) || catalog->keyFromPath(VXQtPath(raw), &rawKey))
        return 18;
    // The settings service the module's settings save writes to.
    if (!benchsettings::startService(dir.filePath("settings"))) return 19;
    const int renders = std::max(1, argValue(argc, argv, "--renders", 6));

    std::vector<double> render, layered, plain, proxy, viaJob, syncJob, jobRatios, settingsSave;
    OpenTimes jpegTimes, rawTimes;
    for (int run = 0; run < runs; ++run) {
        {
            // The raw first, then the JPEG, which stays open for the rest.
            PCDocMgr rawMgr;
            PCDocItem* rawItem = nullptr;
            if (int err = openOnce(raw, rawKey, &rawTimes, &rawMgr, &rawItem)) return 20 + err;
            rawItem->Release();
            rawMgr.shutdown();
        }
        PCDocMgr mgr;
        PCDocItem* item = nullptr;
        if (int err = openOnce(photo, key, &jpegTimes, &mgr, &item)) return err;
        PCStackDocCtrlr* doc = item->docCtrlr();
        const int32_t threads = std::max(1, QThread::idealThreadCount());
        VXCoreStackBundle* grain = nullptr;
        if (doc->targetPCStackCtrlr()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1,
                                                    &grain))
            return 10;
        static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.6f);
        {
            const auto t = Clock::now();
            VXCoreImage* out = nullptr;
            if (doc->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("bench")), &out) || !out)
                return 11;
            render.push_back(ms(t));
            out->Release();
        }
        {
            // The same stack's full-size render as the module's outputs run
            // it (a worker under the modal progress) and on this thread,
            // the two in turn, `renders` pairs a run.
            for (int pair = 0; pair < renders; ++pair) {
                double times[2] = {0, 0};
                for (int side = 0; side < 2; ++side) {
                    const bool worker = (side + run + pair) % 2 == 0;
                    // A new amount each time: no render is kept to answer with.
                    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(
                        0.5f + 0.01f * float(side + 2 * pair));
                    VXCorePixelJobOwner job(new VXCorePixelJob(doc->targetPCStackCtrlr()));
                    const auto t = Clock::now();
                    const VXResult err = worker ? renderJob(pixelCreator(), job.get(), nullptr, QString())
                                                : pixelCreator()->renderJobSync(job.get());
                    if (err || !job.get()->image()) return 16;
                    times[worker ? 0 : 1] = ms(t);
                    // The dialog and the thread go with the events their
                    // deletion waits for, outside the timed part.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
                viaJob.push_back(times[0]);
                syncJob.push_back(times[1]);
                jobRatios.push_back(times[1] > 0 ? times[0] / times[1] : 0);
            }
        }
        {
            // The settings save as leaving the module makes it: the archive
            // to the settings service, the catalog's orientation and size,
            // the export cache's rendering.
            static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.4f + 0.01f * float(run));
            VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
            const auto t = Clock::now();
            if (saver.get()->saveSettings(doc)) return 19;
            settingsSave.push_back(ms(t));
        }
        {
            const QString path = dir.filePath(QStringLiteral("layered-%1.vxphoto").arg(run));
            VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
            saver.get()->mFormat = 10;
            const auto t = Clock::now();
            if (saver.get()->save(nullptr, path, doc, nullptr)) return 12;
            layered.push_back(ms(t));
            VXDoc* native = nullptr;
            if (doc->createNativeDoc(0, &native) || !native) return 13;
            VXDocOwner held(native);
            const QByteArray tif = QFile::encodeName(dir.filePath(QStringLiteral("plain-%1.tif").arg(run)));
            const auto u = Clock::now();
            if (VXImageFormatSaveDoc(tif.constData(), kVXImageFormatTIFF, nullptr, native, nullptr))
                return 14;
            plain.push_back(ms(u));
        }
        {
            VXCoreStackDocSaveOwner saver(new VXCoreStackDocSave());
            CFDataRef data = nullptr;
            const auto t = Clock::now();
            if (saver.get()->createProxyData(doc, 0.5, threads, nullptr, &data)) return 15;
            proxy.push_back(ms(t));
            CFRef<CFDataRef> held(data);
        }
        item->Release();
        mgr.shutdown();
    }
    // What the hand-over itself costs: the same two roads on a stack too
    // small for its render to count.
    std::vector<double> smallJob, smallSync;
    {
        const QString tiny = dir.filePath("tiny.jpg");
        if (!benchphoto::writeJpeg(tiny, 64, 64)) return 21;
        SXPhotoBuilder load;
        load.setLoad16Bit(true);
        load.setLoadComposite(true);
        PCStackDocCtrlr* made = nullptr;
        if (load.load(VXQtPath(tiny), VXExploreKey()) ||
            VXCoreStackDocBuilder::makeDocCtrlr(load.doc(), nullptr, VXExploreKey(), 1, false, true, false,
                                                nullptr, &made))
            return 21;
        PCStackDocCtrlrOwner small(made);
        PCStackCtrlr* stack = small.get()->targetPCStackCtrlr();
        for (int i = 0; i < 4 * renders * runs; ++i) {
            const bool worker = i % 2 == 0;
            VXCorePixelJobOwner job(new VXCorePixelJob(stack));
            const auto t = Clock::now();
            const VXResult err = worker ? renderJob(pixelCreator(), job.get(), nullptr, QString())
                                        : pixelCreator()->renderJobSync(job.get());
            if (err) return 22;
            (worker ? smallJob : smallSync).push_back(ms(t));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    std::printf("editmodulebench: %d MP (%dx%d), %d runs, medians\n", megapixels, w, h, runs);
    auto printOpen = [](const char* what, const OpenTimes& t) {
        const double b = median(t.builder), st = median(t.stack), p = median(t.preview), r = median(t.ready);
        std::printf("  %s\n", what);
        std::printf("  photo builder load        %9.1f ms\n", b);
        std::printf("  edit stack over the photo %9.1f ms\n", st);
        std::printf("  to the preview            %9.1f ms\n", p);
        std::printf("  to docReady               %9.1f ms  (%.2fx the builder; goal <= 1.3x)\n", r,
                    b > 0 ? r / b : 0);
        std::printf("  processor time, docReady  %9.1f ms  (the builder's load %.1f ms)\n",
                    median(t.readyCpu), median(t.builderCpu));
        return b;
    };
    printOpen("camera raw (CFA DNG)", rawTimes);
    const double b = printOpen("JPEG", jpegTimes);
    const double rd = median(render), ls = median(layered), ps = median(plain), px = median(proxy);
    std::printf("  film grain render, 100 %%  %9.1f ms  (on the calling thread)\n", rd);
    const double vj = median(viaJob), sj = median(syncJob);
    std::printf("  renderJob, film grain     %9.1f ms  (%.2fx renderJobSync's %.1f ms, median of the pairs' "
                "%.2fx; goal <= 1.05x)\n",
                vj, sj > 0 ? vj / sj : 0, sj, median(jobRatios));
    std::printf("  renderJob, 64 x 64 stack  %9.2f ms  (renderJobSync's %.2f ms: the hand-over's own cost)\n",
                median(smallJob), median(smallSync));
    std::printf("  settings save             %9.1f ms\n", median(settingsSave));
    std::printf("  layered save              %9.1f ms  (%.2fx a TIFF write of the native document %.1f ms; "
                "goal <= 1.2x)\n",
                ls, ps > 0 ? ls / ps : 0, ps);
    std::printf("  proxy at 0.5              %9.1f ms  (%.2fx the builder's load; goal <= 1.2x)\n", px,
                b > 0 ? px / b : 0);
    std::printf("  peak memory               %9.1f MiB\n", peakMiB());
    catalog->shutdown();
    return 0;
}
