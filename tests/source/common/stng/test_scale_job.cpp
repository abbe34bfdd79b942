// The engine's job object: the same pixels as the handle interface, its own
// options (never the process-wide ones), and an end on every path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "scale_api.h"
#include "scale_job.h"
#include "scale_manager.h"
#include "vx/core/VXLog.h"

namespace {

using stng::ScaleJob;

// One scaling job as the tests describe it. bytesPerPixel has to agree with format, because
// buffers, strides and tile offsets are computed from it while the engine goes by the format in
// the mode word.
struct Case {
    const char* name;
    uint32_t format;
    int bytesPerPixel;
    int quality;
    bool tiled;
    uint32_t workers;
    int sw, sh, dw, dh;
};

// Fills w by h pixels with repeatable bytes, so two paths can be fed identical input. x counts
// bytes, not pixels: a wrapping slope plus a step of 90 on alternate blocks of 5 bytes by 3 rows.
// In row 0, byte 4 is 28 and byte 5 is 35 + 90 = 125, which gives the filters hard edges to work
// on.
std::vector<uint8_t> Pattern(int w, int h, int pixelBytes) {
    std::vector<uint8_t> v(size_t(w) * h * pixelBytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * pixelBytes; ++x)
            v[size_t(y) * w * pixelBytes + x] = uint8_t((x * 7 + y * 13 + ((x / 5 + y / 3) % 2) * 90) & 0xFF);
    return v;
}

// Builds a fresh set-up record for a case. Setup writes its results, such as the first tiles and
// the largest tile height, back into the record, so callers make or copy one per set-up.
ScaleParameterRecord Params(const Case& c) {
    ScaleParameterRecord p;
    // Zeroing comes first so that fields not named below start at 0; size is filled in after it,
    // since a record with a wrong size is refused.
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    p.srcWidth = c.sw;
    p.srcHeight = c.sh;
    p.dstWidth = c.dw;
    p.dstHeight = c.dh;
    p.mode = c.format | kScaleRowsTopDown | kScaleLayoutInterleaved;
    p.quality = c.quality;
    p.tiled = c.tiled ? 1 : 0;
    return p;
}

// The handle interface with the process-wide options set for the job (and
// put back afterwards): the reference the job object must match.
std::vector<uint8_t> ThroughHandles(const Case& c, const ScaleGlobalOptions& options,
                                    const std::vector<uint8_t>& in) {
    // The options are saved before anything is changed and put back at the end. The checks in this
    // function are EXPECT, which carries on after a failure, so the restore is still reached;
    // ASSERT would not compile in a function that returns a value.
    ScaleGlobalOptions saved;
    ScaleGetGlobalOptions(&saved);
    ScaleSetGlobalOptions(&options);
    std::vector<uint8_t> out(size_t(c.dw) * c.dh * c.bytesPerPixel, 0);
    ScaleHandle h = 0;
    EXPECT_EQ(stng::ScaleCreateWithProcessors(&h, c.workers), 0);
    ScaleParameterRecord p = Params(c);
    EXPECT_EQ(ScaleSetup(h, &p), 0);
    int32_t st[4], dt[4];
    // Set-up has chosen the first tiles; element 0 is the column and element 1 the row where the
    // tile starts.
    std::memcpy(st, p.firstSrcTile, sizeof st);
    std::memcpy(dt, p.firstDstTile, sizeof dt);
    const int32_t ss = c.sw * c.bytesPerPixel, ds = c.dw * c.bytesPerPixel;
    // One pass runs one tile. The bound ends the loop if percentDone fails to reach 100, so a
    // stuck engine shows as a failed comparison and not as a hang.
    for (int guard = 0; guard < 10000; ++guard) {
        // The pointer is moved to the tile's first pixel while the stride stays that of the whole
        // picture. In a grey8 picture 700 wide, a tile at column 10, row 2 starts at byte 2 * 700
        // + 10 = 1410. The cast is needed because the record takes non-const pointers.
        void* sb[2] = {const_cast<uint8_t*>(in.data()) + size_t(st[1]) * ss + size_t(st[0]) * c.bytesPerPixel,
                       nullptr};
        void* db[2] = {out.data() + size_t(dt[1]) * ds + size_t(dt[0]) * c.bytesPerPixel, nullptr};
        int32_t sstr[2] = {ss, 0}, dstr[2] = {ds, 0};
        ScaleRunRecord r;
        std::memset(&r, 0, sizeof r);
        r.size = sizeof r;
        r.srcBuffers = sb;
        r.srcRowBytes = sstr;
        r.dstBuffers = db;
        r.dstRowBytes = dstr;
        r.runMode = 2;
        EXPECT_EQ(ScaleRun(h, &r, 0), 0);
        if (r.percentDone >= 100) break;
        // The run reports where the next tile lies, and both rectangles must be taken over before
        // the buffers are worked out again.
        std::memcpy(st, r.nextSrcTile, sizeof st);
        std::memcpy(dt, r.nextDstTile, sizeof dt);
    }
    // Finish comes before destroy, and both before the saved options return, so the job lives
    // entirely under the options it was given.
    ScaleFinish(h);
    ScaleDestroy(h);
    ScaleSetGlobalOptions(&saved);
    return out;
}

// Runs a case through ScaleJob with the options passed straight to Setup. Record, job and output
// are local and the input is const, so several threads can call this at once with the same input.
std::vector<uint8_t> ThroughJob(const Case& c, const ScaleGlobalOptions& options,
                                const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(size_t(c.dw) * c.dh * c.bytesPerPixel, 0);
    ScaleJob job;
    ScaleParameterRecord p = Params(c);
    EXPECT_EQ(job.Setup(options, &p, c.workers), 0);
    // RunWhole takes base pointers, row strides and pixel steps for the full picture and works
    // through the tiles itself, which is why there is no loop here.
    EXPECT_EQ(job.RunWhole(in.data(), c.sw * c.bytesPerPixel, c.bytesPerPixel, out.data(),
                           c.dw * c.bytesPerPixel, c.bytesPerPixel),
              0);
    EXPECT_TRUE(job.Done());
    EXPECT_EQ(job.PercentDone(), 100);
    return out;
}

// Options that visibly alter the pixels. The fixed seed matters because results are compared byte
// for byte between separate runs.
ScaleGlobalOptions Sharpened() {
    ScaleGlobalOptions o = stng::DefaultScaleOptions();
    o.sharpenOn = 1;
    o.sharpenMethod = 0;
    o.sharpenAmount = 0.8;
    o.filmGrainOn = 1;
    o.filmGrainSeed = 77; // repeatable grain
    return o;
}

// Later tests take kCases[1] by index and depend on what it is: tiled, and one byte per pixel, so
// that they can pass c.sw as a row stride and 1 as a pixel step. Keep that entry in place when
// adding cases.
const Case kCases[] = {
    {"grey8 bicubic x2", kScaleFormatGray8, 1, 16, false, 1, 300, 200, 600, 400},
    {"grey8 bicubic x2 tiled, 3 workers", kScaleFormatGray8, 1, 16, true, 3, 700, 530, 1400, 1060},
    {"rgb8 reduction down", kScaleFormatRGB8, 3, 0, true, 2, 640, 480, 250, 190},
    {"rgb16 bicubic x1.5", kScaleFormatRGB16, 6, 16, false, 2, 200, 150, 300, 225},
    {"rgb8 fractal x4", kScaleFormatRGB8, 3, 15, true, 2, 120, 90, 480, 360},
    {"cmyk8 fast fractal x2", kScaleFormatCMYK8, 4, 32, false, 1, 100, 80, 200, 160},
};

TEST(ScaleJob, SamePixelsAsTheHandleInterface) {
    for (const ScaleGlobalOptions& options : {stng::DefaultScaleOptions(), Sharpened()})
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(options.sharpenOn ? "sharpen and grain" : "defaults");
            const std::vector<uint8_t> in = Pattern(c.sw, c.sh, c.bytesPerPixel);
            const std::vector<uint8_t> reference = ThroughHandles(c, options, in);
            // Compares every output byte. EXPECT_TRUE reports just that the pictures differ; the
            // two traces above name the case and the options.
            EXPECT_TRUE(reference == ThroughJob(c, options, in));
        }
}

TEST(ScaleJob, OptionsNeverReachTheProcessWideRecord) {
    ScaleGlobalOptions before;
    ScaleGetGlobalOptions(&before);
    const Case& c = kCases[1];
    ScaleGlobalOptions options = Sharpened();
    // These two fields are changed as well, so the comparison below covers settings besides the
    // finishing filters.
    options.multiThreaded = 1;
    options.zoomBusyThreshold = 3;
    (void)ThroughJob(c, options, Pattern(c.sw, c.sh, c.bytesPerPixel));
    ScaleGlobalOptions after;
    ScaleGetGlobalOptions(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);

    // Nor does the process-wide record reach a job that has its own.
    ScaleGlobalOptions loud = before;
    // Settings strong enough to change the pixels if the job picked them up from the process-wide
    // record.
    loud.sharpenOn = 1;
    loud.sharpenAmount = 5;
    loud.watermarkOn = 1;
    ScaleSetGlobalOptions(&loud);
    const std::vector<uint8_t> in = Pattern(c.sw, c.sh, c.bytesPerPixel);
    const std::vector<uint8_t> plain = ThroughJob(c, stng::DefaultScaleOptions(), in);
    // The record is put back before the second run, which serves as the reference. With both runs
    // made under the loud options, a leak would affect them equally and go unnoticed.
    ScaleSetGlobalOptions(&before);
    EXPECT_TRUE(plain == ThroughJob(c, stng::DefaultScaleOptions(), in));
}

TEST(ScaleJob, TwoJobsWithDifferentOptionsSideBySide) {
    const Case& c = kCases[1];
    const std::vector<uint8_t> in = Pattern(c.sw, c.sh, c.bytesPerPixel);
    const std::vector<uint8_t> plainRef = ThroughJob(c, stng::DefaultScaleOptions(), in);
    const std::vector<uint8_t> sharpRef = ThroughJob(c, Sharpened(), in);
    // The test rests on this: if the two option sets gave the same pixels, a job using the other's
    // options would still pass.
    ASSERT_FALSE(plainRef == sharpRef);

    // Interleaved on one thread: both set up before either runs, then their
    // runs alternate.
    {
        std::vector<uint8_t> plain(plainRef.size(), 0), sharp(sharpRef.size(), 0);
        ScaleJob a, b;
        ScaleParameterRecord pa = Params(c), pb = Params(c);
        ASSERT_EQ(a.Setup(stng::DefaultScaleOptions(), &pa, c.workers), 0);
        ASSERT_EQ(b.Setup(Sharpened(), &pb, c.workers), 0);
        const int32_t ss = c.sw * c.bytesPerPixel, ds = c.dw * c.bytesPerPixel;
        // Runs one tile of the given job into its own picture. The offsets are read from the job
        // at each call because a run moves it on to its next tile.
        auto step = [&](ScaleJob& job, std::vector<uint8_t>& out) {
            const uint8_t* s =
                in.data() + size_t(job.SrcTile()[1]) * ss + size_t(job.SrcTile()[0]) * c.bytesPerPixel;
            uint8_t* d =
                out.data() + size_t(job.DstTile()[1]) * ds + size_t(job.DstTile()[0]) * c.bytesPerPixel;
            return job.Run(s, ss, d, ds);
        };
        // The job set up second runs first, so the order of set-up and the order of running
        // differ. Either job may finish earlier; the other then goes on alone. ASSERT leaves the
        // test at the first failed run.
        while (!a.Done() || !b.Done()) {
            if (!b.Done()) {
                ASSERT_EQ(step(b, sharp), 0);
            }
            if (!a.Done()) {
                ASSERT_EQ(step(a, plain), 0);
            }
        }
        EXPECT_TRUE(plain == plainRef);
        EXPECT_TRUE(sharp == sharpRef);
    }
    // On two threads at once, several times over.
    for (int round = 0; round < 3; ++round) {
        std::vector<uint8_t> plain, sharp;
        // Each thread writes its own vector, and they share just the const case and input. The
        // vectors are read after both joins.
        std::thread t1([&] { plain = ThroughJob(c, stng::DefaultScaleOptions(), in); });
        std::thread t2([&] { sharp = ThroughJob(c, Sharpened(), in); });
        t1.join();
        t2.join();
        EXPECT_TRUE(plain == plainRef);
        EXPECT_TRUE(sharp == sharpRef);
    }
}

TEST(ScaleJob, EndsTheEngineJobOnEveryPath) {
    const Case& c = kCases[1];
    const std::vector<uint8_t> in = Pattern(c.sw, c.sh, c.bytesPerPixel);
    std::vector<uint8_t> out(size_t(c.dw) * c.dh * c.bytesPerPixel);

    // A failed run: the destructor still finishes and destroys the job, so
    // its handle designates nothing afterwards.
    ScaleHandle handle = 0;
    {
        ScaleJob job;
        ScaleParameterRecord p = Params(c);
        ASSERT_EQ(job.Setup(stng::DefaultScaleOptions(), &p, 2), 0);
        // A copy of the handle outlives the job object, so the engine can be asked about it once
        // the destructor has run.
        handle = job.Handle();
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(job.Run(nullptr, nullptr, nullptr, nullptr), -18000);
        // Done and Active answer different questions. After a failed run there is nothing more to
        // run, so Done is true, yet the engine job is still held until the object ends, so Active
        // is true too.
        EXPECT_TRUE(job.Done());
        EXPECT_TRUE(job.Active());
    }
    EXPECT_EQ(ScaleFinish(handle), -18001);

    // A failed set-up leaves nothing behind and the job can be set up again.
    ScaleJob job;
    ScaleParameterRecord bad = Params(c);
    // 0x17 is 23. The whole mode word is replaced, flags included.
    bad.mode = 0x2017; // format 23
    EXPECT_EQ(job.Setup(stng::DefaultScaleOptions(), &bad), -18006);
    EXPECT_FALSE(job.Active());
    // With no engine job behind it, Run gives -18001, the same code that ScaleFinish gives for a
    // handle already destroyed.
    EXPECT_EQ(job.Run(in.data(), 1, out.data(), 1), -18001);
    ScaleParameterRecord p = Params(c);
    ASSERT_EQ(job.Setup(stng::DefaultScaleOptions(), &p), 0);

    // A move hands the engine job over; assigning over it ends it.
    ScaleJob moved = std::move(job);
    // Reading the moved-from object is deliberate: it must be left inactive, or two objects would
    // end the same engine job.
    EXPECT_FALSE(job.Active());
    const ScaleHandle second = moved.Handle();
    // Assigning an empty job must end the one held before; its handle, saved one line earlier, is
    // then unknown to the engine.
    moved = ScaleJob();
    EXPECT_EQ(ScaleFinish(second), -18001);

    // A run after the last tile is refused, not repeated.
    ScaleJob whole;
    ScaleParameterRecord w = Params(c);
    ASSERT_EQ(whole.Setup(stng::DefaultScaleOptions(), &w), 0);
    ASSERT_EQ(whole.RunWhole(in.data(), c.sw, 1, out.data(), c.dw, 1), 0);
    // The code here is positive, unlike the negative codes of the failures above.
    EXPECT_EQ(whole.Run(in.data(), c.sw, out.data(), c.dw), 1005);
}

// Collects the log's error entries while alive.
struct ErrorLog {
    std::mutex lock;
    std::vector<std::string> errors;
    ErrorLog() {
        // The lambda captures nothing, so it converts to a plain function pointer, and the object
        // travels as the second argument. The sink keeps this address, so the object must stay
        // where it is while installed.
        VXLogSetSink(
            [](std::string_view e, void* self) {
                auto* log = static_cast<ErrorLog*>(self);
                // Entries may be written from a thread other than the one that calls Count, so
                // both take the lock.
                std::lock_guard<std::mutex> guard(log->lock);
                // The spaces are part of the match: " error " as a separate word counts, "errors"
                // does not.
                if (e.find(" error ") != std::string_view::npos) log->errors.emplace_back(e);
            },
            this);
    }
    // The sink is cleared, not set back to an earlier one, so two of these must not be alive at
    // the same time.
    ~ErrorLog() { VXLogSetSink(nullptr, nullptr); }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return errors.size();
    }
};

TEST(ScaleJob, AFailureIsLoggedOnceOnItsWayUp) {
    const Case& c = kCases[1];
    struct Failure {
        const char* what;
        // A plain function that spoils one field of an otherwise valid record, so the expected
        // code can be put down to that field.
        void (*change)(ScaleParameterRecord&);
        int32_t expected;
    };
    const Failure failures[] = {
        {"format 23", [](ScaleParameterRecord& p) { p.mode = 0x2117; }, -18006},
        {"empty source", [](ScaleParameterRecord& p) { p.srcWidth = 0; }, -18200},
        {"index without palette", [](ScaleParameterRecord& p) { p.mode = 0x210C; }, -18010},
        {"record size", [](ScaleParameterRecord& p) { p.size = 3; }, -18014},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        // Declared before the job, so it is destroyed after it and anything logged while the job
        // ends still reaches a live object. A new one per case starts the count at zero.
        ErrorLog log;
        ScaleJob job;
        ScaleParameterRecord p = Params(c);
        f.change(p);
        EXPECT_EQ(job.Setup(stng::DefaultScaleOptions(), &p), f.expected);
        EXPECT_EQ(log.Count(), 1u);
        // The same through the handle interface.
        ScaleHandle h = 0;
        ASSERT_EQ(ScaleCreate(&h), 0);
        // The record is the one the job has just refused, passed on unchanged. The total of 2
        // below also shows that creating and destroying a handle log no error.
        EXPECT_EQ(ScaleSetup(h, &p), f.expected);
        EXPECT_EQ(ScaleDestroy(h), 0);
        EXPECT_EQ(log.Count(), 2u);
    }
    ErrorLog log;
    ScaleJob job;
    ScaleParameterRecord p = Params(c);
    ASSERT_EQ(job.Setup(stng::DefaultScaleOptions(), &p), 0);
    EXPECT_EQ(job.Run(nullptr, nullptr, nullptr, nullptr), -18000);
    // The successful set-up adds no entry, so the single one comes from the failed run.
    EXPECT_EQ(log.Count(), 1u);
}

} // namespace

// A grey job whose planes run alike gives every plane the samples a job of
// its own gives it (tiled and whole, at each quality, with the finishing
// filters and a fixed grain seed), and uses one set of workers for them
// all; colour formats, whose planes are not alike, are refused.
TEST(ScaleJob, PlanesRunAlikeMatchAJobEachOnOneSetOfWorkers) {
    struct PlaneCase {
        const char* name;
        uint32_t format;
        int bytes, quality;
        bool tiled;
        int sw, sh, dw, dh;
    };
    // The second case is a single cell, which makes it the one where fewer workers than asked for
    // are expected.
    const PlaneCase cases[] = {
        {"grey16 bicubic x4 tiled", kScaleFormatGray16, 2, 16, true, 300, 530, 1200, 2120},
        {"grey8 fractal x2.5 whole", kScaleFormatGray8, 1, 15, false, 120, 90, 300, 225},
        {"grey16 fast fractal x3 tiled", kScaleFormatGray16, 2, 32, true, 260, 300, 780, 900},
        {"grey8 reduction tiled", kScaleFormatGray8, 1, 0, true, 700, 530, 300, 227},
    };
    constexpr int kPlanes = 3;
    constexpr uint32_t kWorkers = 4;
    for (const ScaleGlobalOptions& options : {stng::DefaultScaleOptions(), Sharpened()})
        for (const PlaneCase& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(options.sharpenOn ? "sharpen and grain" : "defaults");
            ScaleParameterRecord p;
            std::memset(&p, 0, sizeof p);
            p.size = sizeof p;
            p.srcWidth = c.sw;
            p.srcHeight = c.sh;
            p.dstWidth = c.dw;
            p.dstHeight = c.dh;
            p.mode = c.format | kScaleRowsTopDown | kScaleLayoutPlanar;
            p.quality = c.quality;
            p.tiled = c.tiled ? 1 : 0;
            std::vector<std::vector<uint8_t>> in, alone, together;
            const int32_t ss = c.sw * c.bytes, ds = c.dw * c.bytes;
            for (int i = 0; i < kPlanes; ++i) {
                std::vector<uint8_t> plane = Pattern(c.sw, c.sh, c.bytes);
                // Makes the planes differ, so that swapped or repeated planes are caught. Plane 0
                // is unchanged; a byte of 100 becomes 231 in plane 1 and 362, which wraps to 106,
                // in plane 2.
                for (size_t k = 0; k < plane.size(); ++k)
                    plane[k] = uint8_t(plane[k] * (i + 1) + 31 * i);
                in.push_back(plane);
                alone.emplace_back(size_t(ds) * c.dh, 0);
                together.emplace_back(size_t(ds) * c.dh, 0);
                ScaleJob one;
                // A copy, because Setup writes into its record and p is needed again for the next
                // plane and for the joint job.
                ScaleParameterRecord q = p;
                ASSERT_EQ(one.Setup(options, &q, kWorkers), 0);
                ASSERT_EQ(
                    one.RunWhole(in[size_t(i)].data(), ss, c.bytes, alone[size_t(i)].data(), ds, c.bytes), 0);
            }
            ScaleJob job;
            ScaleParameterRecord q = p;
            ASSERT_EQ(job.Setup(options, &q, kWorkers, kPlanes), 0);
            auto* manager = stng::ScaleHandleToManager(job.Handle());
            ASSERT_TRUE(manager);
            // One set of workers for every plane (fewer where the planes'
            // cells are fewer than the processors).
            const uint32_t cells = uint32_t((c.sw + 255) / 256) * uint32_t((c.sh + 255) / 256);
            // Cells are 256 source pixels a side, rounded up. 300 x 530 gives 2 * 3 = 6 cells, 18
            // over three planes, so all 4 workers; 120 x 90 gives 1 cell, 3 over the planes, so 3
            // workers.
            EXPECT_EQ(manager->WorkerCount(), std::min<uint32_t>(kWorkers, cells * kPlanes));
            for (int guard = 0; !job.Done() && guard < 10000; ++guard) {
                // One pointer and one stride per plane. The job has a single current tile, so
                // every plane uses the same offset within its own buffer, and one Run moves all of
                // them on together.
                void* src[kPlanes];
                void* dst[kPlanes];
                int32_t srcStrides[kPlanes], dstStrides[kPlanes];
                for (int i = 0; i < kPlanes; ++i) {
                    src[i] = in[size_t(i)].data() + size_t(job.SrcTile()[1]) * ss +
                             size_t(job.SrcTile()[0]) * c.bytes;
                    dst[i] = together[size_t(i)].data() + size_t(job.DstTile()[1]) * ds +
                             size_t(job.DstTile()[0]) * c.bytes;
                    srcStrides[i] = ss;
                    dstStrides[i] = ds;
                }
                ASSERT_EQ(job.Run(src, srcStrides, dst, dstStrides), 0);
            }
            // Tells a finished job from a loop that ended at its bound.
            EXPECT_TRUE(job.Done());
            for (int i = 0; i < kPlanes; ++i)
                EXPECT_TRUE(alone[size_t(i)] == together[size_t(i)]) << "plane " << i;
        }

    // Colour and indexed formats cannot run their planes alike.
    for (uint32_t format : {kScaleFormatRGB8, kScaleFormatRGB16, kScaleFormatIndex8}) {
        ScaleParameterRecord p;
        std::memset(&p, 0, sizeof p);
        p.size = sizeof p;
        p.srcWidth = p.srcHeight = 64;
        p.dstWidth = p.dstHeight = 128;
        p.mode = format | kScaleRowsTopDown | kScaleLayoutInterleaved;
        p.quality = 16;
        ScaleJob job;
        // The last argument asks for three planes alike. Any non-zero code counts as a refusal,
        // and no engine job may remain after it.
        EXPECT_NE(job.Setup(stng::DefaultScaleOptions(), &p, 2, 3), 0) << "format " << format;
        EXPECT_FALSE(job.Active());
    }
}

// Tiles one cell tall (tiled 2, for clients that hand each row of tiles on
// as it is made) give the samples of square tiles and of the whole picture
// at every quality, with and without the finishing filters: cells stay
// where they were. Their rows of tiles are 256 source rows, so the band a
// client holds is short.
TEST(ScaleJob, TilesOneCellTallGiveTheSquareTilesSamples) {
    struct TileCase {
        const char* name;
        uint32_t format;
        int bytes, quality, sw, sh, dw, dh;
    };
    // Every source is over 512 pixels both ways, so it spans at least three cells in each
    // direction and the tiled modes have cell borders to get right.
    const TileCase cases[] = {
        {"grey16 bicubic x4", kScaleFormatGray16, 2, 16, 700, 600, 2800, 2400},
        {"grey8 fractal x2", kScaleFormatGray8, 1, 15, 530, 600, 1060, 1200},
        {"grey16 fast fractal x3", kScaleFormatGray16, 2, 32, 520, 560, 1560, 1680},
        {"grey8 reduction", kScaleFormatGray8, 1, 0, 1400, 900, 700, 450},
    };
    for (const ScaleGlobalOptions& options : {stng::DefaultScaleOptions(), Sharpened()})
        for (const TileCase& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(options.sharpenOn ? "sharpen and grain" : "defaults");
            const std::vector<uint8_t> in = Pattern(c.sw, c.sh, c.bytes);
            const int32_t ss = c.sw * c.bytes, ds = c.dw * c.bytes;
            // Indexed by the tiled value: 0 is the whole picture, 1 square tiles, 2 tiles one cell
            // tall.
            std::vector<uint8_t> out[3];
            int32_t tileRows[3] = {};
            for (int tiled = 0; tiled < 3; ++tiled) {
                ScaleParameterRecord p;
                std::memset(&p, 0, sizeof p);
                p.size = sizeof p;
                p.srcWidth = c.sw;
                p.srcHeight = c.sh;
                p.dstWidth = c.dw;
                p.dstHeight = c.dh;
                p.mode = c.format | kScaleRowsTopDown | kScaleLayoutPlanar;
                p.quality = c.quality;
                p.tiled = tiled;
                out[tiled].assign(size_t(ds) * c.dh, 0);
                ScaleJob job;
                ASSERT_EQ(job.Setup(options, &p, 4), 0);
                // Setup fills in this height, so it is read after the call.
                tileRows[tiled] = p.maxDstTileHeight;
                ASSERT_EQ(job.RunWhole(in.data(), ss, c.bytes, out[tiled].data(), ds, c.bytes), 0);
            }
            EXPECT_TRUE(out[2] == out[1]) << "one-cell tiles differ from square tiles";
            EXPECT_TRUE(out[2] == out[0]) << "one-cell tiles differ from the whole picture";
            // A row of one-cell tiles: 256 source rows (and the margins).
            EXPECT_LE(tileRows[2], int32_t(std::ceil(256.0 * c.dh / c.sh)) + 64) << tileRows[2];
        }
}
