// The resize module's plug-in on generated photos: activation (document to
// stack ready), the full-size apply (render into the document) by thread
// count against the glue's own full-size resize of the same photo, batch
// apply per photo against the interactive apply, and peak memory.
//
// The glue's own resize is the document-size filter run once over the
// stack's working image to the target size (what the apply's render must do
// at the least); the apply adds the stack copy, the conversion back to the
// document's profile and depth, and the layer replacement.
//
// *Scales*: the module's Done at x2 and x4 (the same full-size road as at
// x0.5) against the bare engine on the same 16-bit working pixels, one
// planar job per plane on every processor, as the glue's write-back runs
// them. *Export*: the module's export of a photo opened from a JPEG (the
// export document rendered, then the export runner with a JPEG preset)
// against browse's export of the same file with the same preset (load,
// render, save through the same runner). *Open*: a photo opened from a JPEG
// in the module (read, activation) to the first tile the progressive
// preview refines at the fit magnification of a x2 resize.
//
//   gxpluginbench [--mp 24] [--threads 1,2,4] [--batch 3] [--skip100]
//                 [--scales 2,4] [--algorithms 0,1] [--only scales|export|open]
//   gxpluginbench --only quality --photo FILE [--out DIR]

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchpreset.h"
#include "benchphoto.h"
#include "benchstats.h"
#include "GXFilterDocumentSize.h"
#include "GXModel.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "MXAction.h"
#include "MXCustomDataSource.h"
#include "SXDoc.h"
#include "gxplugin.h"
#include "pcpixelcreator.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "MXEngineSettings.h"
#include "gxcontroller.h"
#include "scale_job.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "sxexportphoto.h"
#include "sxexportresult.h"
#include "sxexportrunner.h"
#include "sxrenamerules.h"
#include "sxexportmetadata.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/imageformats/VXImageFormat.h"
#include <QTemporaryDir>

namespace {

class BenchHost : public KMFHost {
public:
    KMFDoc* target = nullptr;
    KMFDoc* targetDocument() override { return target; }
    KMFDoc* endEditSession(int) override { return nullptr; }
    bool setDisplayMode(VXPreviewDisplayMode, bool) override { return true; }
    void setSoftProofEnabled(bool) override {}
    bool trackFeatureOncePerRun(const QString&) override { return true; }
};

using benchstats::peakKiB;

// An 8-bit RGB photo of about `mp` megapixels (3:2) with a gradient.
SXDoc* makePhoto(double mp) {
    int32_t w = 0, h = 0;
    benchphoto::sizeForMegapixels(mp, &w, &h);
    VXImageRef image = benchphoto::gradientImage(w, h);
    auto* doc = new SXDoc;
    VXDocRef native =
        VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 300, 300);
    VXDocSetImageMode(native, kVXImageModeRGB);
    // An sRGB photo, as a camera JPEG is: the apply converts back to it.
    VXColorProfileRef srgb = nullptr;
    if (!VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb) && srgb) {
        VXDocSetColorProfile(native, srgb);
        VXColorProfileRelease(srgb);
    }
    doc->setDocument(native);
    VXDocRelease(native);
    VXRect b{0, 0, w, h};
    int32_t id = 0;
    doc->createNewLayer(std::string("Background"), -1, kKMFNewLayerKeepImage, image, &b, &id);
    VXImageRelease(image);
    return doc;
}

using benchstats::ms;

using benchstats::median;

double glueResize(KMFDoc* doc, GXStackCtrlr* stack) {
    GXStackBundleDocumentSize* ds = stack->documentSizeBundle();
    VXImageRef working = ds ? ds->sourceImage() : nullptr;
    if (!working) return 0;
    const VXRectF target = ds->targetRect();
    auto* model = new GXModel();
    GXModel::copySettings(model, stack->model()); // the same size, resolution and options
    auto* action = new MXAction();
    auto* source = new MXCustomDataSource();
    GXFilterObjects objects{doc, nullptr, model, action, source};
    QElapsedTimer t;
    t.start();
    VXCoreFilterOwner filter(new GXFilterDocumentSize(
        MXRectF{double(target.x), double(target.y), double(target.width), double(target.height)}, objects));
    VXCoreImageOwner photo(VXCoreImage::imageFromVXImage(working));
    filter.get()->setInputImageAtIndex(photo.get(), 0);
    filter.get()->setPreview(false);
    VXCoreImage* out = nullptr;
    const VXResult err = filter.get()->outputImage(&out);
    const double elapsed = ms(t);
    if (out) out->Release();
    filter.reset();
    source->Release();
    action->Release();
    model->Release();
    return err ? 0 : elapsed;
}

void benchPhoto(double mp, const std::vector<int>& threads) {
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    for (int n : threads) {
        SXDoc* doc = makePhoto(mp);
        host.target = doc;
        KMFRunInfo run;
        run.setRunMode(GXPlugin::kRunModeApplication);
        QElapsedTimer t;
        t.start();
        if (plugin.activate(run)) {
            std::printf("activation failed\n");
            return;
        }
        const double activation = ms(t);
        GXStackCtrlr* stack = plugin.targetStackCtrlr();
        stack->setWorkerCount(n);
        const VXRectF photo = stack->origImageRectAt100();
        stack->model()->setTargetWidth(photo.width * 0.5, kMXUnitPixels);
        stack->documentSizeBundle()->updateFromModel();

        // The glue's own full-size resize of the same photo: the
        // document-size filter over the working image, with objects of its
        // own (the view's data source stays with the view). Each render and
        // each apply starts from nothing (a fresh stack copy, fresh images,
        // fresh conversion tables), so the median of three is a user's Done
        // three times on a machine shared with other work.
        std::vector<double> glues, applies;
        VXResult err = kVXNoErr;
        for (int k = 0; k < 3 && !err; ++k) {
            glues.push_back(glueResize(doc, stack));
            t.restart();
            err = plugin.renderIntoDocument(doc, true);
            applies.push_back(ms(t));
        }
        const double glue = median(glues), apply = median(applies);
        plugin.deactivate(run, kKMFExitCancel);
        std::printf(
            "%5.0f MP  threads %2d  activation %8.1f ms  apply %8.1f ms  glue %8.1f ms  ratio %.2f%s\n", mp,
            n, activation, apply, glue, glue > 0 ? apply / glue : 0.0, err ? "  (apply failed)" : "");
        doc->Release();
    }
}

void benchBatch(double mp, int photos) {
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    // The interactive apply of the same half-size resize.
    SXDoc* doc = makePhoto(mp);
    host.target = doc;
    KMFRunInfo run;
    run.setRunMode(GXPlugin::kRunModeApplication);
    if (plugin.activate(run)) {
        std::printf("activation failed\n");
        return;
    }
    GXStackCtrlr* stack = plugin.targetStackCtrlr();
    const VXRectF photo = stack->origImageRectAt100();
    const int32_t w = int32_t(photo.width), h = int32_t(photo.height);
    stack->model()->setTargetWidth(w / 2, kMXUnitPixels);
    stack->documentSizeBundle()->updateFromModel();
    QElapsedTimer t;
    std::vector<double> applies;
    VXResult applyErr = kVXNoErr;
    for (int k = 0; k < 3 && !applyErr; ++k) {
        t.restart();
        applyErr = plugin.renderIntoDocument(doc, true);
        applies.push_back(ms(t));
    }
    const double interactive = median(applies);
    plugin.deactivate(run, kKMFExitCancel);
    const int32_t interactiveW = VXDocGetBounds(doc->document()).width;
    doc->Release();
    host.target = nullptr;

    // The batch: one document after the other, as the plug-in manager hands
    // them over.
    auto* preset = new KMFPreset();
    preset->setSettingsData(benchpreset::fitPreset(w / 2, h / 2));
    std::vector<double> perPhotos;
    VXResult err = kVXNoErr;
    int32_t batchW = 0;
    for (int i = 0; i < photos && !err; ++i) {
        SXDoc* batchDoc = makePhoto(mp);
        KMFBatchInfo batch;
        batch.document = batchDoc;
        batch.preset = preset;
        batch.threads = std::max(1, QThread::idealThreadCount());
        t.restart();
        err = plugin.apply(batch);
        perPhotos.push_back(ms(t));
        batchW = VXDocGetBounds(batchDoc->document()).width;
        batchDoc->Release();
    }
    preset->Release();
    const double perPhoto = median(perPhotos);
    std::printf("%5.0f MP  batch %8.1f ms per photo (median of %d)  interactive apply %8.1f ms  ratio %.2f"
                "  (widths %d / %d)%s%s\n",
                mp, perPhoto, photos, interactive, interactive > 0 ? perPhoto / interactive : 0.0, batchW,
                interactiveW, err ? "  (batch failed)" : "", applyErr ? "  (apply failed)" : "");
}

// The bare engine over the working image's planes to w x h: one planar
// 16-bit job per plane on every processor, each into a fresh image made as
// the module's render makes its own (the image allocator's lazily mapped
// huge pages; a zero-filled vector would add a one-thread pass over the
// whole output that no road of the module makes). The planes are read out
// before the clock starts.
double bareEngine(VXImageRef working, int32_t w, int32_t h, const MXCustomDataSource* source,
                  double* cpuSeconds = nullptr) {
    const VXRect b = VXImageGetBounds(working);
    const int32_t planes = std::min(3, VXImageGetNumPlanes(working));
    if (VXImageGetPlaneBytes(working) != 2) return 0;
    std::vector<std::vector<uint16_t>> in(static_cast<size_t>(planes));
    for (int32_t p = 0; p < planes; ++p) {
        in[size_t(p)].resize(size_t(b.width) * b.height);
        VXImageRead2(working, b, p, p, in[size_t(p)].data(), size_t(b.width) * 2, 0);
    }
    // The options and the scaler the glue's full-size pass takes from the
    // module's data source (the default algorithm runs the reduction
    // scaler, quality 0, at full size; the other one the bicubic, 16).
    const ScaleGlobalOptions options = source->engineSettings(true).jobOptions();
    const int32_t quality =
        source->engineQuality >= 0 ? source->engineQuality : (source->algorithm == 0 ? 0 : 16);
    QElapsedTimer t;
    t.start();
    const double cpuStart = benchstats::processCpuSeconds();
    for (int32_t p = 0; p < planes; ++p) {
        VXImageOwner out;
        if (VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved,
                                     out.out()))
            return 0;
        uint8_t* dst = VXImageGetSamplePointer(out.get(), 0, 0, 0);
        const int32_t dstRowBytes = int32_t(VXImageGetRowBytes(out.get()));
        ScaleParameterRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.srcWidth = b.width;
        r.srcHeight = b.height;
        r.dstWidth = w;
        r.dstHeight = h;
        r.mode = kScaleLayoutPlanar | kScaleRowsTopDown | kScaleFormatGray16;
        r.quality = quality;
        stng::ScaleJob job;
        if (job.Setup(options, &r) || job.RunWhole(in[size_t(p)].data(), b.width * 2, 2, dst, dstRowBytes, 2))
            return 0;
    }
    if (cpuSeconds) *cpuSeconds = benchstats::processCpuSeconds() - cpuStart;
    return ms(t);
}

void benchScales(double mp, const std::vector<double>& scales, int32_t algorithm) {
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    SXDoc* doc = makePhoto(mp);
    host.target = doc;
    KMFRunInfo run;
    run.setRunMode(GXPlugin::kRunModeApplication);
    if (plugin.activate(run)) {
        std::printf("activation failed\n");
        return;
    }
    GXStackCtrlr* stack = plugin.targetStackCtrlr();
    const VXRectF photo = stack->origImageRectAt100();
    VXImageRef working = stack->documentSizeBundle()->sourceImage();
    MXCustomDataSource* source = stack->model()->dataSource();
    source->algorithm = algorithm;
    source->engineSettingsChanged();
    for (double scale : scales) {
        stack->model()->setTargetWidth(photo.width * scale, kMXUnitPixels);
        stack->documentSizeBundle()->updateFromModel();
        const VXRectF target = stack->documentSizeBundle()->targetRect();
        QElapsedTimer t;
        t.start();
        const double cpuStart = benchstats::processCpuSeconds();
        const VXResult err = plugin.renderIntoDocument(doc, true);
        const double apply = ms(t);
        const double applyCpu = benchstats::processCpuSeconds() - cpuStart;
        const VXRect written = VXDocGetBounds(doc->document());
        // A checksum of what Done wrote: a faster road must write the same.
        uint64_t sum = 1469598103934665603ull;
        VXImageOwner pixels;
        if (!err && !doc->layerPixels(doc->targetLayerId(), 0, kKMFPixelsRead, pixels.out())) {
            const VXRect b = VXImageGetBounds(pixels.get());
            const size_t rowBytes = size_t(b.width) * VXImageGetColBytes(pixels.get());
            for (int32_t y = 0; y < b.height; ++y) {
                const uint8_t* row = VXImageGetSamplePointer(pixels.get(), b.x, b.y + y, 0);
                for (size_t i = 0; i < rowBytes; ++i)
                    sum = (sum ^ row[i]) * 1099511628211ull;
            }
        }
        double bareCpu = 0;
        const double bare =
            bareEngine(working, int32_t(target.width), int32_t(target.height), source, &bareCpu);
        std::printf("%5.0f MP  x%-4g algorithm %d  Done %9.1f ms  (%d x %d)  bare engine %9.1f ms  ratio "
                    "%.2f  checksum %016llx%s\n",
                    mp, scale, algorithm, apply, written.width, written.height, bare,
                    bare > 0 ? apply / bare : 0.0, static_cast<unsigned long long>(sum),
                    err ? "  (apply failed)" : "");
        std::printf("%5.0f MP  x%-4g algorithm %d  processor time: Done %.2f s, bare engine %.2f s, ratio "
                    "%.2f\n",
                    mp, scale, algorithm, applyCpu, bareCpu, bareCpu > 0 ? applyCpu / bareCpu : 0.0);
    }
    plugin.deactivate(run, kKMFExitCancel);
    doc->Release();
}

// A JPEG preset as a user makes one: sRGB, all metadata kept.
SXExportParams2* jpegPreset(const QString& out) {
    auto* p = new SXExportParams2();
    p->mFileType = SXExportMgr::kFileTypeJPEG;
    p->mQuality = 90;
    p->mColorProfile = QStringLiteral("sRGB");
    p->mDest = SXExportParams2::kDestOtherFolder;
    p->mDestFolder = VXQtPath(out, true);
    p->mCollisionAction = SXExportParams2::kReplace;
    p->mThreads = std::max(1, QThread::idealThreadCount());
    return p;
}

double runExport(SXExportPhoto* photo, const QString& out) {
    SXExportOwner<SXExportParams2> preset(jpegPreset(out));
    SXRenameEngine::SequenceCounter counter;
    SXExportRunner runner(&counter, nullptr);
    SXExportResult result;
    QElapsedTimer t;
    t.start();
    const VXResult err = runner.exportPhoto(photo, preset.get(), nullptr, &result);
    return err ? -1 : ms(t);
}

// A JPEG photo of about `mp` megapixels at `file`; false (said) when it
// could not be written.
bool writeBenchPhoto(const QString& file, double mp) {
    int32_t w = 0, h = 0;
    benchphoto::sizeForMegapixels(mp, &w, &h);
    if (benchphoto::writeJpeg(file, w, h)) return true;
    std::printf("could not write the photo\n");
    return false;
}

void benchExport(double mp) {
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/photo.jpg";
    if (!writeBenchPhoto(file, mp)) return;
    VXDocOwner loaded;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(file).constData(), nullptr, nullptr, loaded.out())) {
        std::printf("could not read the photo\n");
        return;
    }
    auto* doc = new SXDoc();
    doc->loadNativeDoc(loaded.get(), 0, 0, 1, false);
    BenchHost host;
    host.target = doc;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    KMFRunInfo run;
    run.setRunMode(GXPlugin::kRunModeApplication);
    if (plugin.activate(run)) {
        std::printf("activation failed\n");
        return;
    }
    QDir().mkpath(tmp.path() + "/module");
    QDir().mkpath(tmp.path() + "/browse");
    std::vector<double> module, browse, renders;
    for (int k = 0; k < 3; ++k) {
        QElapsedTimer t;
        t.start();
        VXDoc* rendered = nullptr;
        const VXResult err = plugin.controller()->renderCurrentForExport(&rendered);
        SXExportOwner<SXExportPhoto> fromModule(new SXExportPhoto());
        fromModule.get()->setDoc(rendered);
        if (rendered) VXDocRelease(rendered);
        const double render = ms(t);
        const double written = err ? -1 : runExport(fromModule.get(), tmp.path() + "/module");
        module.push_back(written < 0 ? -1 : render + written);
        renders.push_back(render);

        SXExportOwner<SXExportPhoto> fromBrowse(new SXExportPhoto());
        VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(file));
        fromBrowse.get()->setLocation(location);
        location->Release();
        browse.push_back(runExport(fromBrowse.get(), tmp.path() + "/browse"));
    }
    plugin.deactivate(run, kKMFExitCancel);
    doc->Release();
    const double m = median(module), b = median(browse);
    std::printf(
        "%5.0f MP  export from the module %8.1f ms (its render %8.1f ms)  from browse %8.1f ms  ratio %.2f\n",
        mp, m, median(renders), b, b > 0 ? m / b : 0.0);
}

// Counts the queued calls that reach the controller: the progressive job
// asks for one redraw per refined tile (and one at its end) that way.
class QueuedCalls : public QObject {
public:
    int count = 0;
    QElapsedTimer clock;
    double firstMs = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MetaCall && ++count == 1) firstMs = ms(clock);
        return QObject::eventFilter(watched, event);
    }
};

// *Open*: from the JPEG on disk to the first refined tile of the preview:
// the file read into a document, the module's activation (the stack and
// its 16-bit working image), a x2 size, the view's first request at the fit
// magnification (a level about 2000 pixels wide, answered at once with a
// quick image; the request starts the refinement job), and the job's first
// tile (its queued redraw reaching the controller). Median of three opens,
// each with a document and an activation of its own.
void benchOpen(double mp) {
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/photo.jpg";
    if (!writeBenchPhoto(file, mp)) return;
    BenchHost host;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    std::vector<double> reads, activations, requests, tiles;
    for (int k = 0; k < 3; ++k) {
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        VXDocOwner loaded;
        if (VXImageFormatCreateDocFromFile(QFile::encodeName(file).constData(), nullptr, nullptr,
                                           loaded.out())) {
            std::printf("could not read the photo\n");
            return;
        }
        auto* doc = new SXDoc();
        doc->loadNativeDoc(loaded.get(), 0, 0, 1, false);
        reads.push_back(ms(t));
        host.target = doc;
        KMFRunInfo run;
        run.setRunMode(GXPlugin::kRunModeApplication);
        if (plugin.activate(run)) {
            std::printf("activation failed\n");
            doc->Release();
            return;
        }
        activations.push_back(ms(t));
        GXStackCtrlr* stack = plugin.targetStackCtrlr();
        const VXRectF photo = stack->origImageRectAt100();
        stack->model()->setTargetWidth(photo.width * 2, kMXUnitPixels);
        stack->documentSizeBundle()->updateFromModel();
        QueuedCalls calls;
        // What activation and the new size queued is not the job's.
        QCoreApplication::processEvents();
        plugin.controller()->installEventFilter(&calls);
        calls.clock.start();
        const double before = ms(t);
        VXCoreImage* out = nullptr;
        stack->createImage(
            VXCoreStackCreateImageParams(float(2000.0 / (photo.width * 2)), QStringLiteral("view")), &out);
        if (out) out->Release();
        requests.push_back(ms(t));
        while (calls.count == 0 && ms(calls.clock) < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        plugin.controller()->removeEventFilter(&calls);
        tiles.push_back(calls.firstMs < 0 ? -1 : before + calls.firstMs);
        stack->documentSizeBundle()->waitForJob();
        plugin.deactivate(run, kKMFExitCancel);
        QCoreApplication::processEvents();
        host.target = nullptr;
        doc->Release();
    }
    std::printf("%5.0f MP  open: read %8.1f ms  activated %8.1f ms  first request answered %8.1f ms  first "
                "refined tile %8.1f ms (from the file, medians of 3)\n",
                mp, median(reads), median(activations), median(requests), median(tiles));
}

// Writes an 8-bit RGB image as a binary PPM.
bool writePpm(VXImageRef image, const QString& path) {
    const VXRect b = VXImageGetBounds(image);
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", b.width, b.height);
    std::vector<uint8_t> row(size_t(b.width) * 3);
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = *VXImageGetSamplePointer(image, b.x + x, b.y + y, c);
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

// *Quality*: the full-size results of a real photo file at x1.5 and x2
// written as PPM files into `out` for comparison with another resampler:
// Done with each algorithm (the engine), and the plain smooth blit of the
// same working pixels brought back to the photo's profile the same way.
void benchQuality(const QString& file, const QString& out) {
    VXDocOwner loaded;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(file).constData(), nullptr, nullptr, loaded.out())) {
        std::printf("could not read %s\n", qPrintable(file));
        return;
    }
    auto* doc = new SXDoc();
    doc->loadNativeDoc(loaded.get(), 0, 0, 1, false);
    BenchHost host;
    host.target = doc;
    GXPlugin plugin;
    plugin.startup(&host, nullptr);
    KMFRunInfo run;
    run.setRunMode(GXPlugin::kRunModeApplication);
    if (plugin.activate(run)) {
        std::printf("activation failed\n");
        return;
    }
    QDir().mkpath(out);
    GXStackCtrlr* stack = plugin.targetStackCtrlr();
    const VXRectF photo = stack->origImageRectAt100();
    VXImageRef working = stack->documentSizeBundle()->sourceImage();
    MXCustomDataSource* source = stack->model()->dataSource();
    for (double scale : {1.5, 2.0}) {
        stack->model()->setTargetWidth(photo.width * scale, kMXUnitPixels);
        stack->documentSizeBundle()->updateFromModel();
        const VXRectF t = stack->documentSizeBundle()->targetRect();
        const VXRect target{0, 0, int32_t(t.width), int32_t(t.height)};
        for (int32_t algorithm : {0, 1}) {
            source->algorithm = algorithm;
            source->engineSettingsChanged();
            VXImageOwner pixels;
            if (plugin.renderIntoDocument(doc, true) ||
                doc->layerPixels(doc->targetLayerId(), 0, kKMFPixelsRead, pixels.out())) {
                std::printf("x%g algorithm %d: Done failed\n", scale, algorithm);
                continue;
            }
            writePpm(pixels.get(),
                     QStringLiteral("%1/engine-a%2-x%3.ppm").arg(out).arg(algorithm).arg(scale));
        }
        VXImageOwner blitted, pixels;
        if (VXImageCreateWithParams2(target, VXImageGetDepth(working), VXImageGetNumPlanes(working),
                                     kVXColorSpaceRGB, VXImageGetTransparency(working), kVXImageInterleaved,
                                     blitted.out()) ||
            VXImageBlit(working, VXImageGetBounds(working), blitted.get(), target, kVXBlitSmooth) ||
            GXStackCtrlr::createDocumentPixels(blitted.get(), doc->colorProfile(), 8, pixels.out())) {
            std::printf("x%g: blit failed\n", scale);
            continue;
        }
        writePpm(pixels.get(), QStringLiteral("%1/blit-x%2.ppm").arg(out).arg(scale));
        std::printf("x%g written (%d x %d)\n", scale, target.width, target.height);
    }
    plugin.deactivate(run, kKMFExitCancel);
    doc->Release();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PCPixelCreator::startupPixelCreator();
    // The panes read their styles from the settings service.
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(QDir::temp().filePath(QStringLiteral("gxpluginbench-nd")), true));
    VXNDService::initialize(params);
    params->Release();
    double mp = 24;
    std::vector<int> threads{1, 2, 4};
    bool with100 = true;
    int photos = 3;
    std::vector<double> scales{2, 4};
    std::vector<int32_t> algorithms{0, 1};
    QString only, photoFile, outDir = QDir::temp().filePath(QStringLiteral("gxpluginbench-quality"));
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--photo") && i + 1 < argc) photoFile = QString::fromLocal8Bit(argv[++i]);
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) outDir = QString::fromLocal8Bit(argv[++i]);
        if (!std::strcmp(argv[i], "--mp") && i + 1 < argc) mp = std::atof(argv[++i]);
        if (!std::strcmp(argv[i], "--batch") && i + 1 < argc) photos = std::max(1, std::atoi(argv[++i]));
        if (!std::strcmp(argv[i], "--skip100")) with100 = false;
        if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = QString::fromLatin1(argv[++i]);
        if (!std::strcmp(argv[i], "--algorithms") && i + 1 < argc) {
            algorithms.clear();
            for (const QString& n : QString::fromLatin1(argv[++i]).split(','))
                algorithms.push_back(n.toInt());
        }
        if (!std::strcmp(argv[i], "--scales") && i + 1 < argc) {
            scales.clear();
            for (const QString& n : QString::fromLatin1(argv[++i]).split(','))
                scales.push_back(n.toDouble());
        }
        if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads.clear();
            for (const QString& n : QString::fromLatin1(argv[++i]).split(','))
                threads.push_back(n.toInt());
        }
    }
    if (only.isEmpty()) {
        benchPhoto(mp, threads);
        benchBatch(mp, photos);
    }
    if (only.isEmpty() || only == "scales")
        for (int32_t algorithm : algorithms)
            benchScales(mp, scales, algorithm);
    if (only.isEmpty() || only == "export") benchExport(mp);
    if (only.isEmpty() || only == "open") benchOpen(mp);
    if (only == "quality") benchQuality(photoFile, outDir);
    if (with100 && only.isEmpty()) benchPhoto(100, {threads.back()});
    std::printf("peak memory %ld MiB\n", peakKiB() / 1024);
    PCPixelCreator::shutdownPixelCreator();
    return 0;
}
