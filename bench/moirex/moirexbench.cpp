// The resize engine glue against the clock:
//   - one 512-pixel preview tile at magnification 1 and 0.5 (a fresh tile
//     each time, as a panning view asks for them);
//   - a 24-megapixel RGB photo resized x4 at full size through the glue's
//     band-by-band write-back, on one thread and on all, with the peak
//     memory of each run; and the bare engine on the same job (the same
//     planes, the same scaler, whole buffers in memory), measured in the
//     same process so the ratio compares like with like;
//   - the gallery-wrap border of each method around the 24-megapixel photo.
// Each large run happens in a child process of its own, so its peak
// resident memory is its own.
//
//   moirexbench [--quick] [--only tile|resize|wrap] [--quality -1|0|15|16|32 ...] [--glue-only]
//
// --quality may repeat; -1 (the default) is the glue's own full-size choice.
// MOIREXBENCH_THREADS=N limits the full-size runs to N threads (1 or all).

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_child.h"
#include "bench_photo.h"
#include "benchstats.h"
#include "MXCustomDataSource.h"
#include "SXDoc.h"
#include "SXEmitter.h"
#include "MXEngineSettings.h"
#include "scale_api.h"
#include "scale_job.h"

namespace {

// Runs `job` in a child process; the child writes back its time (seconds),
// the engine scaler it used and its own peak resident memory.
struct Measured {
    double time = -1;
    double peak = 0;
    int quality = -1;
};
Measured inChild(const std::function<Measured()>& job) {
    return benchchild::inChild<Measured>(job);
}

using DocOwner = VXRefOwner<SXDoc>;
using SourceOwner = VXRefOwner<MXCustomDataSource>;

// A photo document of w x h and its layer's pixels.
struct Photo {
    DocOwner doc;
    VXImageOwner layer;
    Photo(int w, int h) : doc(benchphoto::makeDoc(w, h, 8)) {
        doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, layer.out());
    }
};

// An RGB 8-bit image of w x h.
VXImageOwner rgbImage(int w, int h) {
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, image.out());
    return image;
}

// --- Preview tiles -------------------------------------------------------------------

void previewTiles(bool quick) {
    Photo photo(4000, 3000);
    SourceOwner ds(new MXCustomDataSource());
    ds->setImages(4000, 3000, photo.doc.get(), photo.layer, photo.layer);
    std::vector<uint8_t> buffer(size_t(512) * 512 * 3);
    std::printf(
        "\nPreview tile, 512 x 512 RGB 8-bit, of a 4000 x 3000 photo (one thread, as the preview runs):\n");
    std::printf("| magnification | resize scale | median ms | best ms | tiles |\n|---|---|---|---|---|\n");
    for (float scale : {1.0f, 2.5f}) {
        ds->setScaleX(scale);
        ds->setScaleY(scale);
        for (float zoom : {1.0f, 0.5f}) {
            const int n = quick ? 5 : 20;
            std::vector<double> ms;
            for (int i = 0; i < n; ++i) {
                // Whole tiles inside the image, a different one each time.
                const int rows = std::max(1, int(3000 * scale * zoom) / 512);
                const int columns = std::max(1, int(4000 * scale * zoom) / 512);
                const int row = i % rows, column = (i / rows + i) % columns;
                const double t0 = benchstats::now();
                ds->renderTile(row, column, 512, zoom, buffer.data());
                ms.push_back((benchstats::now() - t0) * 1000);
            }
            std::printf("| %.1f | x%.1f | %.1f | %.1f | %d |\n", zoom, scale, benchstats::median(ms),
                        *std::min_element(ms.begin(), ms.end()), n);
        }
    }
}

// --- Full-size resize: glue and bare engine ------------------------------------------------

constexpr int kW = 6000, kH = 4000, kScale = 4;

// The glue: the data source's write-back of every plane, band by band,
// from the layer image into a destination image.
double glueResize(int threads, int engineQuality, int* quality) {
    Photo photo(kW, kH);
    SourceOwner ds(new MXCustomDataSource());
    ds->setImages(kW, kH, photo.doc.get(), photo.layer, photo.layer);
    ds->update(); // full size
    ds->useWaitCursor = false;
    ds->engineQuality = engineQuality; // -1: the glue's own choice
    VXImageOwner out = rgbImage(kW * kScale, kH * kScale);
    // Touched before the clock starts, as the bare engine's buffers are: a
    // fresh 1.15 GB image costs its page faults whoever writes it first.
    VXImageFill(out, 0);
    MXLayerRecord record;
    record.layerImage = photo.layer;
    record.destination = out;
    record.scene = MXScene(kScale, kScale, 0, 0, kW, kH);
    record.engine.multiThreaded = threads > 1;
    const double t0 = benchstats::now();
    const VXResult err = ds->writeLayerPlanes(record);
    const double t = benchstats::now() - t0;
    if (err) std::printf("glue resize failed: %d\n", err);
    *quality = ds->lastQuality();
    return err ? -1 : t;
}

// The bare engine on the same job: the same three planes with the same
// scaler, from a whole plane buffer into a whole one, either in one piece
// (untiled) or band by band as the glue runs it (tiled: the engine names
// each source and destination band; the pointers go to their top-left
// pixels).
double bareResize(int threads, int quality, bool tiled) {
    VXImageOwner photo(benchphoto::makePhoto(kW, kH, 8));
    const int dw = kW * kScale, dh = kH * kScale;
    std::vector<uint8_t> plane(size_t(kW) * kH), out(size_t(dw) * dh);
    // The options the glue gives its full-size jobs.
    MXEngineSettings engine;
    engine.multiThreaded = threads > 1;
    const ScaleGlobalOptions options = engine.jobOptions();
    double total = 0;
    for (int p = 0; p < 3; ++p) {
        VXImageRead2(photo, VXRect{0, 0, kW, kH}, p, p, plane.data(), 0,
                     0); // not timed: the glue reads as it goes
        const double t0 = benchstats::now();
        ScaleParameterRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.srcWidth = kW;
        r.srcHeight = kH;
        r.dstWidth = dw;
        r.dstHeight = dh;
        r.mode = kScaleLayoutPlanar | kScaleRowsTopDown | kScaleFormatGray8;
        r.quality = quality;
        r.tiled = tiled ? 1 : 0;
        stng::ScaleJob job;
        if (int32_t err = job.Setup(options, &r)) {
            std::printf("bare engine set-up failed: %d\n", err);
            return -1;
        }
        if (int32_t err = job.RunWhole(plane.data(), kW, 1, out.data(), dw, 1)) {
            std::printf("bare engine run failed: %d\n", err);
            return -1;
        }
        job.End();
        total += benchstats::now() - t0;
    }
    return total;
}

bool glueOnly = false; // --glue-only: the glue's runs alone (for profiling)

void fullSize(bool quick, const std::vector<int>& qualities) {
    const int repeats = quick ? 1 : 2;
    std::printf("\nFull size: %d x %d RGB 8-bit (24 MP) x%d to %d x %d (384 MP), best of %d:\n", kW, kH,
                kScale, kW * kScale, kH * kScale, repeats);
    std::printf("| path | threads | scaler | seconds | MP/s out | peak MiB | glue / this |\n"
                "|---|---|---|---|---|---|---|\n");
    const int all = int(sysconf(_SC_NPROCESSORS_ONLN));
    const double mp = double(kW) * kScale * kH * kScale / 1e6;
    auto best = [&](const std::function<Measured()>& job) {
        Measured b;
        for (int r = 0; r < repeats; ++r) {
            Measured m = inChild(job);
            if (b.time < 0 || (m.time >= 0 && m.time < b.time)) b = m;
        }
        return b;
    };
    for (int quality : qualities)
        for (int threads : {1, all}) {
            if (std::getenv("MOIREXBENCH_THREADS") &&
                threads != std::atoi(std::getenv("MOIREXBENCH_THREADS")))
                continue;
            const Measured glue = best([&] {
                Measured m;
                m.time = glueResize(threads, quality, &m.quality);
                return m;
            });
            const int used = glue.quality;
            if (glueOnly) {
                std::printf("| glue (write-back, bands) | %d | %d | %.2f | %.0f | %.0f | |\n", threads, used,
                            glue.time, mp / glue.time, glue.peak);
                continue;
            }
            const Measured tiled = best([&] {
                Measured m;
                m.time = bareResize(threads, used, true);
                return m;
            });
            const Measured whole = best([&] {
                Measured m;
                m.time = bareResize(threads, used, false);
                return m;
            });
            std::printf("| glue (write-back, bands) | %d | %d | %.2f | %.0f | %.0f | |\n", threads, used,
                        glue.time, mp / glue.time, glue.peak);
            std::printf("| bare engine, bands | %d | %d | %.2f | %.0f | %.0f | %.3f |\n", threads, used,
                        tiled.time, mp / tiled.time, tiled.peak, glue.time / tiled.time);
            std::printf("| bare engine, whole planes | %d | %d | %.2f | %.0f | %.0f | %.3f |\n", threads,
                        used, whole.time, mp / whole.time, whole.peak, glue.time / whole.time);
            std::fflush(stdout);
        }
}

// --- Gallery wrap --------------------------------------------------------------------------

void galleryWrap(bool quick) {
    std::printf("\nGallery-wrap border around the %d x %d photo, 300 pixels thick (1 inch at 300 ppi):\n", kW,
                kH);
    std::printf("| method | seconds | peak MiB |\n|---|---|---|\n");
    for (int method : {0, 1, 2, 3}) {
        Measured best;
        for (int r = 0; r < (quick ? 1 : 2); ++r) {
            Measured m = inChild([&] {
                Photo photo(kW, kH);
                SourceOwner ds(new MXCustomDataSource());
                VXImageOwner out = rgbImage(kW + 600, kH + 600);
                ds->setImages(kW, kH, photo.doc.get(), photo.layer, out);
                ds->setGalleryWrapThickness(300);
                ds->setGalleryWrapMethod(method);
                const double t0 = benchstats::now();
                const VXResult err = ds->writeGalleryWrap();
                const double t = benchstats::now() - t0;
                Measured result;
                result.time = err ? -1.0 : t;
                return result;
            });
            if (best.time < 0 || (m.time >= 0 && m.time < best.time)) best = m;
        }
        std::printf("| %d | %.3f | %.0f |\n", method, best.time, best.peak);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    bool quick = false;
    std::string only;
    std::vector<int> qualities;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        if (std::strcmp(argv[i], "--glue-only") == 0) glueOnly = true;
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
        if (std::strcmp(argv[i], "--quality") == 0 && i + 1 < argc) qualities.push_back(std::atoi(argv[++i]));
    }
    std::printf("moirexbench: %ld processors\n", sysconf(_SC_NPROCESSORS_ONLN));
    if (only.empty() || only == "tile") previewTiles(quick);
    if (qualities.empty()) qualities.push_back(-1);
    if (only.empty() || only == "resize") fullSize(quick, qualities);
    if (only.empty() || only == "wrap") galleryWrap(quick);
    return 0;
}
