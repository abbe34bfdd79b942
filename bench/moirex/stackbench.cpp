// The resize stack's progressive preview against the clock:
//   - the quick image: a 24- and a 100-megapixel 16-bit photo resized x2,
//     the time to set the photo up (opaque copy, half-size copy) and to
//     answer a fit-to-window request (about 2000 pixels wide) cold and warm;
//   - the first refined tile of a job against one bare renderTile of the
//     same tile (the job's overhead), and tiles per second per scaler;
//   - cancel latency: from the cancel to the job's end (at most one tile);
//   - the one-shot render of a non-interactive controller against the
//     glue's full-size pass on the same resize;
//   - peak memory of a 100-megapixel stack answering a request and refining
//     its visible tiles.
// Each measurement with memory runs in a child process of its own, so its
// peak resident memory is its own.
//
//   stackbench [--quick] [--only quick|tiles|oneshot|peak]

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <mutex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_child.h"
#include "bench_photo.h"
#include "GXModel.h"
#include "GXResizeJob.h"
#include "GXStackBundleDocumentSize.h"
#include "GXStackCtrlr.h"
#include "GXTileTracker.h"
#include "MXCustomDataSource.h"
#include "MXRecords.h"
#include "SXDoc.h"
#include "SXEmitter.h"
#include "vx/document/VXDoc.h"
#include "benchstats.h"

namespace {

using benchstats::Clock;
using benchstats::ms;

// Result of a child process, returned by value, so it holds plain numbers and no pointers. Each
// job decides what its slots mean, and the printf after it has to read them in the same order.
struct Measured {
    double values[8] = {};
    double peak = 0;
};

Measured inChild(const std::function<Measured()>& job) {
    return benchchild::inChild<Measured>(job);
}

// A resize stack over a new photo, resized by `factor`.
struct Stack {
    SXDoc* doc;
    GXStackCtrlr* ctrlr;
    double setupMs = 0;
    // The photo is made and its layer fetched before the clock starts, so setupMs covers the
    // controller's creation, image loading, configuration and model set-up. The caller picks
    // interactive or one-shot behaviour here, because it is set before configure.
    Stack(int w, int h, double factor, bool interactive = true) : doc(benchphoto::makeDoc(w, h, 16)) {
        VXImageRef layer = nullptr;
        doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &layer);
        const auto t0 = Clock::now();
        ctrlr = new GXStackCtrlr(doc, nullptr, QStringLiteral("GXResizeView"), nullptr);
        VXCoreStackImageParams params;
        params.setBaseImage(layer);
        ctrlr->loadImage(&params);
        ctrlr->setInteractive(interactive);
        ctrlr->configure();
        ctrlr->ensureResizeGroup();
        ctrlr->initModelFromDocument(QStringLiteral("/tmp"));
        // Comes after the model's initialisation from the document, and before the bundle is
        // updated from the model. A 6000-pixel photo at factor 2 gets a target of 12000.
        ctrlr->model()->setTargetWidth(w * factor, kMXUnitPixels);
        ctrlr->documentSizeBundle()->updateFromModel();
        setupMs = ms(t0, Clock::now());
        VXImageRelease(layer);
    }
    // prepareToClose comes before the controller's release, and the document goes last because the
    // controller was built on it.
    ~Stack() {
        ctrlr->prepareToClose();
        ctrlr->Release();
        doc->Release();
    }
    // Times one createImage call at the given magnification and visible rectangle. With keep set,
    // the image passes to the caller, who then has to release it; otherwise it is released here,
    // after the clock has been read.
    double request(float mag, const VXRectF& visible, VXCoreImage** keep = nullptr) {
        VXCoreStackCreateImageParams params(mag, QStringLiteral("view"));
        params.setVisibleRect(visible);
        VXCoreImage* out = nullptr;
        const auto t0 = Clock::now();
        ctrlr->createImage(params, &out);
        const double t = ms(t0, Clock::now());
        if (keep)
            *keep = out;
        else if (out)
            out->Release();
        return t;
    }
    // Polls once a millisecond until the size bundle reports no running job. A request's
    // refinement goes on after createImage has returned, so call this before the next request if
    // the two must not overlap.
    void waitIdle() {
        while (ctrlr->documentSizeBundle()->jobRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// A job's client that timestamps its tiles.
struct TimedClient : GXResizeJobClient {
    // The job's side fills tiles and end while the measuring thread sleeps. That thread must not
    // read them before done is true.
    std::mutex mutex;
    GXTileTracker* tracker = new GXTileTracker;
    std::vector<Clock::time_point> tiles;
    Clock::time_point end;
    std::atomic<bool> done{false};
    std::function<void()> onTile;
    ~TimedClient() override { tracker->Release(); }
    std::mutex& previewMutex() override { return mutex; }
    // Counts a redraw request as one finished tile and stamps its time. Requests after the job's
    // end are dropped, so tiles stays unchanged once the waiting thread starts reading it.
    void requestRedraw() override {
        if (done) return;
        tiles.push_back(Clock::now());
        if (onTile) onTile();
    }
    void jobDidFinish() override {
        // The end time is written before done is set. The waiting loops poll the atomic done and
        // then read end and tiles, so swapping these two lines would let them read an end time not
        // yet stored.
        end = Clock::now();
        done = true;
    }
};

// A data source over a photo at x2 and a level at `mag` to refine.
struct Refine {
    SXDoc* doc;
    MXCustomDataSource* ds = new MXCustomDataSource();
    VXImageRef source = nullptr;
    VXImageRef level = nullptr;
    int lw, lh;
    // The level gets the size of the resized photo at mag: 6000 x 4000 doubled and taken at 0.5 is
    // again 6000 x 4000. The factor 2 appears both in the data source's scale and in this size, so
    // change them together.
    Refine(int w, int h, float mag) : doc(benchphoto::makeDoc(w, h, 16)) {
        doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &source);
        ds->setImages(w, h, doc, source, source);
        ds->setScaleX(2);
        ds->setScaleY(2);
        lw = int(w * 2 * mag);
        lh = int(h * 2 * mag);
        VXImageCreateWithParams2(VXRect{0, 0, lw, lh}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 &level);
    }
    // Releases the level and the source image first, then the data source, and the document last,
    // since the source pixels and the data source were both set up from it.
    ~Refine() {
        VXImageRelease(level);
        VXImageRelease(source);
        ds->Release();
        doc->Release();
    }
};

void quickImage(bool quick) {
    std::printf(
        "\nQuick image, 16-bit RGB photo resized x2, fit-to-window request (level about 2000 wide):\n");
    std::printf("| photo | set-up ms | first request ms | again ms | peak MiB |\n|---|---|---|---|---|\n");
    struct Size {
        int w, h;
        const char* name;
    };
    for (const Size& sz : {Size{6000, 4000, "24 MP"}, Size{12000, 8400, "100 MP"}}) {
        // Quick mode leaves out the 100-megapixel row, the slow and memory-hungry one.
        if (quick && sz.w > 6000) continue;
        Measured m = inChild([&] {
            Measured r;
            Stack s(sz.w, sz.h, 2);
            // Magnification relative to the resized photo, not the original: 2000 / (6000 * 2) is
            // about 0.167, and 12000 pixels at that magnification are 2000 wide. For the larger
            // photo it is 2000 / 24000, about 0.083.
            const float fit = 2000.0f / float(sz.w * 2);
            r.values[0] = s.setupMs;
            r.values[1] = s.request(fit, VXRectF{});
            // Waits for the first request's job, so that its refinement does not compete for the
            // processors while the second, warm request is being timed.
            s.ctrlr->documentSizeBundle()->waitForJob();
            r.values[2] = s.request(fit, VXRectF{0, 0, 512, 512});
            s.ctrlr->documentSizeBundle()->waitForJob();
            return r;
        });
        std::printf("| %s | %.0f | %.1f | %.1f | %.0f |\n", sz.name, m.values[0], m.values[1], m.values[2],
                    m.peak);
    }
}

void firstTileAndThroughput(bool quick) {
    std::printf("\nRefinement of a 6000 x 4000 16-bit photo at x2, magnification 0.5 (tiles of 512):\n");
    Refine r(6000, 4000, 0.5f);
    // Room for one 512 x 512 tile of three 16-bit channels, 786432 samples. It is allocated once
    // outside the loop, so the bare timing does not include it.
    std::vector<uint16_t> buffer(size_t(512) * 512 * 3);
    // Bare renderTile of tile (1, 1), then a job whose first tile is (1, 1).
    std::vector<double> bare, first;
    // The odd number of rounds gives the median a middle value. Each round moves one tile to the
    // right, so the job refines a tile that earlier rounds have not touched; the seventh ends at x
    // = 4096, still inside the 6000-pixel level.
    for (int i = 0; i < (quick ? 3 : 7); ++i) {
        auto t0 = Clock::now();
        r.ds->renderTile(1, 1 + i, 512, 0.5f, buffer.data());
        bare.push_back(ms(t0, Clock::now()));
        TimedClient client;
        // Declared after the client, so it is destroyed first and the client outlives the manager
        // that calls it. Keep this order in the other loops too.
        GXResizeMgr mgr(&client);
        mgr.start();
        t0 = Clock::now();
        // The rectangle covers exactly the tile rendered bare above: in the third round i is 2 and
        // x starts at 512 * 3 = 1536. If the two drift apart, the ratio compares different tiles.
        mgr.queueJob(r.ds, client.tracker, VXRect{512 * (1 + i), 512, 512, 512}, 0.5f, r.level);
        while (!client.done)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Time from queueing to the first tile. If the job ended without reporting one, its end
        // time stands in, which keeps front() off an empty vector.
        first.push_back(ms(t0, client.tiles.empty() ? client.end : client.tiles.front()));
    }
    const double b = benchstats::median(bare), f = benchstats::median(first);
    // The ratio is the cost of going through the job: 22 ms against 20 ms gives 1.10, a tenth on
    // top of the bare tile.
    std::printf("first refined tile %.1f ms (median), bare renderTile %.1f ms: ratio %.2f\n", f, b, f / b);

    std::printf("\n| scaler | tiles | tiles/s |\n|---|---|---|\n");
    for (int quality : {0, 15, 16, 32}) {
        r.ds->engineQuality = quality;
        TimedClient client;
        GXResizeMgr mgr(&client);
        mgr.start();
        // Eight columns by two rows make 16 tiles, or 8 in quick mode. The width of 4096 stays
        // inside the level.
        const int columns = quick ? 4 : 8;
        const auto t0 = Clock::now();
        mgr.queueJob(r.ds, client.tracker, VXRect{0, 0, 512 * columns, 1024}, 0.5f, r.level);
        while (!client.done)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Converted to seconds for the rate: 16 tiles in 2000 ms are 8.0 tiles per second. The
        // span runs from queueing to the job's end, so start-up and finishing are included.
        const double t = ms(t0, client.end) / 1000.0;
        std::printf("| %d | %zu | %.1f |\n", quality, client.tiles.size(), double(client.tiles.size()) / t);
    }
    // Takes back the last scaler of the loop, so the cancel rounds below do not run with 32.
    r.ds->engineQuality = -1;

    // Cancel latency: cancelled right after its second tile.
    std::vector<double> latency, tile;
    for (int i = 0; i < (quick ? 3 : 7); ++i) {
        TimedClient client;
        GXResizeMgr mgr(&client);
        mgr.start();
        Clock::time_point cancelled;
        // Set before the job is queued, because tiles may arrive as soon as it is. It runs inside
        // the client's redraw callback, so the cancel comes straight after a tile has been
        // reported.
        client.onTile = [&] {
            // The exact comparison makes the cancel happen once. A tile that still arrives
            // afterwards makes the count 3 and leaves the cancel time as it was.
            if (client.tiles.size() == 2) {
                cancelled = Clock::now();
                mgr.cancelCurrent();
            }
        };
        // Asks for the whole level, 12 x 8 = 96 tiles, so plenty of work remains when the cancel
        // comes after the second.
        mgr.queueJob(r.ds, client.tracker, VXRect{0, 0, 6000, 4000}, 0.5f, r.level);
        while (!client.done)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        latency.push_back(ms(cancelled, client.end));
        // The gap between the first two tiles serves as the cost of one tile, the yardstick for
        // the latency. Both entries exist because the cancel waits for the second.
        tile.push_back(ms(client.tiles[0], client.tiles[1]));
    }
    std::printf("\ncancel latency %.2f ms (median; one tile takes %.1f ms)\n", benchstats::median(latency),
                benchstats::median(tile));
}

void oneShot(bool quick) {
    std::printf("\nOne-shot render of a non-interactive controller against the glue's full-size pass,\n"
                "6000 x 4000 16-bit photo x2.5 (15000 x 10000), all processors:\n");
    Measured shot = inChild([&] {
        Measured r;
        // The false makes the controller non-interactive, so createImage renders at once instead
        // of answering with a preview to refine. At 2.5 the result is 15000 x 10000, which the
        // glue run below has to match.
        Stack s(6000, 4000, 2.5, false);
        VXCoreStackCreateImageParams params(1.0f, QStringLiteral("view"));
        VXCoreImage* out = nullptr;
        const auto t0 = Clock::now();
        s.ctrlr->createImage(params, &out);
        r.values[0] = ms(t0, Clock::now());
        if (out) out->Release();
        return r;
    });
    Measured glue = inChild([&] {
        Measured r;
        SXDoc* doc = benchphoto::makeDoc(6000, 4000, 16);
        VXImageRef layer = nullptr;
        doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &layer);
        auto* ds = new MXCustomDataSource();
        ds->setImages(6000, 4000, doc, layer, layer);
        ds->update();
        ds->useWaitCursor = false;
        VXImageRef out = nullptr;
        VXImageCreateWithParams2(VXRect{0, 0, 15000, 10000}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 &out);
        MXLayerRecord record;
        record.layerImage = layer;
        record.destination = out;
        // The factor 2.5 and the 6000 x 4000 source have to agree with the 15000 x 10000
        // destination created above, and with the Stack of the one-shot run. Change them together.
        record.scene = MXScene(2.5, 2.5, 0, 0, 6000, 4000);
        record.engine.multiThreaded = true;
        // The destination is allocated and the record filled before the clock starts, so the
        // figure is the pass itself.
        const auto t0 = Clock::now();
        ds->writeLayerPlanes(record);
        r.values[0] = ms(t0, Clock::now());
        VXImageRelease(out);
        ds->Release();
        VXImageRelease(layer);
        doc->Release();
        return r;
    });
    std::printf("one-shot %.0f ms (peak %.0f MiB), glue pass %.0f ms (peak %.0f MiB): ratio %.2f\n",
                shot.values[0], shot.peak, glue.values[0], glue.peak, shot.values[0] / glue.values[0]);
    (void)quick;
}

// Quick mode skips this part without printing anything, so --quick --only peak gives no output.
void peak100(bool quick) {
    if (quick) return;
    Measured m = inChild([&] {
        Measured r;
        Stack s(12000, 8400, 2);
        r.values[0] = s.request(0.25f, VXRectF{0, 0, 2560, 1440});
        // The refinement has to finish before the next request and before the child ends,
        // otherwise its memory would be missing from the peak. The two requests use levels 6000
        // and 12000 pixels wide, 24000 * 0.25 and 24000 * 0.5.
        s.waitIdle();
        r.values[1] = s.request(0.5f, VXRectF{0, 0, 2560, 1440});
        s.waitIdle();
        return r;
    });
    std::printf(
        "\n100 MP (12000 x 8400, 16-bit) at x2, requests at 1/4 and 1/2 with a 2560 x 1440 view, their\n"
        "visible tiles refined: peak %.0f MiB (requests %.1f and %.1f ms)\n",
        m.peak, m.values[0], m.values[1]);
}

} // namespace

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks its platform when constructed. A platform set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    bool quick = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only = argv[++i];
    }
    // Without --only all the parts run; with it, the one whose name matches exactly.
    auto run = [&](const char* part) { return only.empty() || only == part; };
    if (run("quick")) quickImage(quick);
    if (run("tiles")) firstTileAndThroughput(quick);
    if (run("oneshot")) oneShot(quick);
    if (run("peak")) peak100(quick);
    return 0;
}
