// The edit module's open of a 24-megapixel JPEG on a temporary catalog: the
// time to the preview (the document manager's first stage: catalog facts,
// the preview, the stored settings) and to the end of the background load
// (the photo as an edit stack document), against the photo builder's own
// load of the same file. Goal: the load at most 1.3 times the builder's.
// Then, on the loaded document with a film grain: its full-size render on
// the calling thread, the layered save against the image layer's plain
// write of the same native document (goal at most 1.2x), and the proxy at
// half size against the photo builder's load (goal at most 1.2x); the
// stack's full-size render through renderJob (a worker under the modal
// progress) against renderJobSync on the calling thread (goal at most 1.05x).
//
//   editmodulebench [--runs N] [--megapixels M]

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
#include "benchstats.h"
#include "pcdocloadjob.h"
#include "pcpixelcreator.h"
#include "pcdocmgr.h"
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

    std::vector<double> builder, stack, preview, ready, render, layered, plain, proxy, viaJob, syncJob;
    for (int run = 0; run < runs; ++run) {
        {
            const auto start = Clock::now();
            SXPhotoBuilder load;
            load.setLoad16Bit(true);
            load.setLoadComposite(true);
            load.setThreadCount(std::max(1, QThread::idealThreadCount()));
            if (load.load(VXQtPath(photo), key)) return 5;
            builder.push_back(ms(start));
            // What the edit document adds to the load: the stack over the
            // loaded photo (its working-space conversion).
            const auto made = Clock::now();
            PCStackDocCtrlr* ctrlr = nullptr;
            if (VXCoreStackDocBuilder::makeDocCtrlr(load.doc(), nullptr, key,
                                                    std::max(1, QThread::idealThreadCount()), false, true,
                                                    false, nullptr, &ctrlr))
                return 9;
            stack.push_back(ms(made));
            ctrlr->Release();
        }
        PCDocMgr mgr;
        mgr.initialize(nullptr);
        mgr.setLoader(&PCDocLoadJob::run);
        bool done = false;
        int result = -1;
        QObject::connect(&mgr, &PCDocMgr::docReady, [&](PCDocMsg m) {
            done = true;
            result = m.result;
        });
        VXPhotoLocation* location = VXPhotoLocation::createWithKey(key, VXQtPath(photo));
        const auto start = Clock::now();
        PCDocItem* item = nullptr;
        if (mgr.openDoc(location, &item)) return 6;
        preview.push_back(ms(start));
        if (mgr.loadDoc(item, true)) return 7;
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ready.push_back(ms(start));
        if (result || !item->docCtrlr()) return 8;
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
            // the two in turn.
            for (int side = 0; side < 2; ++side) {
                const bool worker = (side + run) % 2 == 0;
                // A new amount each time: no render is kept to answer with.
                static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.5f + 0.01f * float(side));
                VXCorePixelJobOwner job(new VXCorePixelJob(doc->targetPCStackCtrlr()));
                const auto t = Clock::now();
                const VXResult err = worker ? renderJob(pixelCreator(), job.get(), nullptr, QString())
                                            : pixelCreator()->renderJobSync(job.get());
                if (err || !job.get()->image()) return 16;
                (worker ? viaJob : syncJob).push_back(ms(t));
            }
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
        location->Release();
        mgr.shutdown();
    }
    const double b = median(builder), st = median(stack), p = median(preview), r = median(ready);
    std::printf("editmodulebench: %d MP JPEG (%dx%d), %d runs, medians\n", megapixels, w, h, runs);
    std::printf("  photo builder load        %9.1f ms\n", b);
    std::printf("  edit stack over the photo %9.1f ms\n", st);
    std::printf("  to the preview            %9.1f ms\n", p);
    std::printf("  to docReady               %9.1f ms  (%.2fx the builder; goal <= 1.3x)\n", r,
                b > 0 ? r / b : 0);
    const double rd = median(render), ls = median(layered), ps = median(plain), px = median(proxy);
    std::printf("  film grain render, 100 %%  %9.1f ms  (on the calling thread)\n", rd);
    const double vj = median(viaJob), sj = median(syncJob);
    std::printf("  renderJob, film grain     %9.1f ms  (%.2fx renderJobSync's %.1f ms; goal <= 1.05x)\n", vj,
                sj > 0 ? vj / sj : 0, sj);
    std::printf("  layered save              %9.1f ms  (%.2fx a TIFF write of the native document %.1f ms; "
                "goal <= 1.2x)\n",
                ls, ps > 0 ? ls / ps : 0, ps);
    std::printf("  proxy at 0.5              %9.1f ms  (%.2fx the builder's load; goal <= 1.2x)\n", px,
                b > 0 ? px / b : 0);
    std::printf("  peak memory               %9.1f MiB\n", peakMiB());
    catalog->shutdown();
    return 0;
}
