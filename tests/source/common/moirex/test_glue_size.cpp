// The full-size resize of a multi-layer document through the engine glue:
// the action's size pass against a direct engine run on the same pixels,
// progress and cancel between bands, and the pixel formats the glue refuses.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "MXAction.h"
#include "MXFilterContext.h"
#include "glue_test_util.h"

using namespace gluetest;

namespace {

struct SizeRun {
    Counted<SXDoc> doc;
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    Counted<GXModel> model{new GXModel()};
    Counted<MXAction> action{new MXAction()};
    std::vector<std::vector<std::vector<uint16_t>>> before; // layer, plane
    std::vector<int32_t> ids;
    int w, h;

    SizeRun(int width, int height, int depth, int layers, int planes = 3)
        : doc(makeDoc(width, height, depth, layers, planes)), w(width), h(height) {
        for (int l = 0; l < layers; ++l) {
            ids.push_back(doc->layerIdAtIndex(l));
            VXImageRef image = nullptr;
            EXPECT_EQ(0, doc->layerPixels(ids.back(), 0, kKMFPixelsRead, &image));
            std::vector<std::vector<uint16_t>> planes;
            for (int p = 0; p < VXImageGetNumPlanes(image); ++p)
                planes.push_back(planeValues(image, p));
            before.push_back(planes);
            VXImageRelease(image);
        }
        model->setup(ds.get(), w, h, 300, depth == 16 ? 6 : 3, kGXMaxDimension, "/tmp/tiles");
    }

    // Attaches the data source to the first layer's pixels and prepares the
    // action for the scale.
    VXResult prepare(double scale, MXProgress* progress) {
        VXImageRef image = nullptr;
        EXPECT_EQ(0, doc->layerPixels(ids[0], 0, kKMFPixelsRead, &image));
        VXResult err = ds->setImages(w, h, doc.get(), image, image);
        VXImageRelease(image);
        if (err) return err;
        model->setScene(MXScene(scale, scale, 0, 0, w, h));
        return action->prepare(doc.get(), nullptr, model.get(), ds.get(), progress);
    }
};

// A field of this process's status in bytes.
uint64_t statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    uint64_t kib = 0;
    while (status >> name)
        if (name == key && status >> kib) return kib * 1024;
    return 0;
}

// The resident memory a 16-bit enlargement of `planes` planes takes above
// what was resident before it: its high-water mark, reset before the run.
uint64_t residentGrowth(int width, int height, int planes, double scale) {
    SizeRun run(width, height, 16, 1, planes);
    run.ds->engineQuality = 16;
    if (run.prepare(scale, nullptr) != 0) return UINT64_MAX;
    std::ofstream("/proc/self/clear_refs") << "5"; // the high-water mark starts again here
    const uint64_t before = statusBytes("VmRSS:");
    if (run.action->applySize() != 0) return UINT64_MAX;
    const uint64_t peak = statusBytes("VmHWM:");
    return peak > before ? peak - before : 0;
}

} // namespace

// The engine's working memory of a colour write-back is one plane's: its
// planes run alike in one job on one set of workers, where a job per plane
// kept a set of every worker's working stores for each (three times the
// memory, though only one plane ran at a time). Measured in a child (its
// memory its own, none of the other tests'), a grey picture's write-back
// against a colour one's of the same size, each on every processor (a cell
// for each, so both have a worker per processor): the colour one may take
// only its two further planes' pixels more (fails with a job per plane:
// about twice that).
TEST(GlueSize, AColourWriteBackTakesTheEngineMemoryOfOnePlane) {
    moirextest::clearPrefs();
    const int workers = std::max(1, int(std::thread::hardware_concurrency()));
    const int width = 256 * workers, height = 768;
    constexpr double kScale = 4.0;
    // A plane of the result in 16 bits. Three rows of cells: the workers
    // take cells with their whole margins, as in a large picture.
    const uint64_t plane = uint64_t(width * kScale) * uint64_t(height * kScale) * 2;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const uint64_t grown[2] = {residentGrowth(width, height, 1, kScale),
                                   residentGrowth(width, height, 3, kScale)};
        const bool written = ::write(fds[1], grown, sizeof grown) == ssize_t(sizeof grown);
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    uint64_t grown[2] = {0, 0};
    const ssize_t got = ::read(fds[0], grown, sizeof grown);
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(got, ssize_t(sizeof grown));
    ASSERT_NE(grown[0], UINT64_MAX) << "the grey write-back failed";
    ASSERT_NE(grown[1], UINT64_MAX) << "the colour write-back failed";
    // The two further planes of the result (their band's input and engine
    // output are a fraction of that); a set of the engine's working stores
    // for each plane came to about as much again.
    const uint64_t allowed = grown[0] + 2 * plane;
    EXPECT_LE(grown[1], allowed) << "grey " << (grown[0] >> 20) << " MB, colour " << (grown[1] >> 20)
                                 << " MB, " << workers << " workers, a plane " << (plane >> 20) << " MB";
}

TEST(GlueSize, ThreeLayerSixteenBitDocumentMatchesTheEngineAtEveryQuality) {
    moirextest::clearPrefs();
    for (double scale : {2.5, 0.4}) {
        for (int quality : {0, 15, 16, 32}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << " quality " << quality);
            SizeRun run(150, 110, 16, 3);
            run.ds->engineQuality = quality;
            Counted<RecordingProgress> progress(new RecordingProgress);
            ASSERT_EQ(0, run.prepare(scale, progress.get()));
            ASSERT_EQ(0, run.action->applySize());
            const int dw = int(pixelExtent(0, 150, scale)), dh = int(pixelExtent(0, 110, scale));
            EXPECT_EQ(VXDocGetBounds(run.doc->document()).width, dw);
            EXPECT_EQ(VXDocGetBounds(run.doc->document()).height, dh);
            EXPECT_EQ(run.ds->lastQuality(), quality);
            for (size_t l = 0; l < run.ids.size(); ++l) {
                VXImageRef image = nullptr;
                ASSERT_EQ(0, run.doc->layerPixels(run.ids[l], 0, kKMFPixelsRead, &image));
                ASSERT_EQ(VXImageGetWidth(image), dw);
                ASSERT_EQ(VXImageGetHeight(image), dh);
                ASSERT_EQ(VXImageGetPlaneBytes(image), 2);
                for (int p = 0; p < 3; ++p) {
                    auto direct = directPlane(run.before[l][size_t(p)], 150, 110, dw, dh, 2, quality);
                    EXPECT_LE(maxDifference(planeValues(image, p), direct), 1)
                        << "layer " << l << " plane " << p;
                }
                VXImageRelease(image);
            }
            // One stage per layer, percentages rising to 100 within each.
            EXPECT_EQ(std::count_if(
                          progress->texts.begin(), progress->texts.end(),
                          [](const std::string& t) { return t.rfind("Writing RGBA channels: ", 0) == 0; }),
                      3);
            EXPECT_EQ(progress->values.back(), 100);
        }
    }
}

TEST(GlueSize, RgbRowsOfEitherDepthMatchTheEngineSampleForSample) {
    // Widths that leave a tail after the interleave's whole blocks, and
    // both sample sizes: every sample lands in its own pixel and plane.
    moirextest::clearPrefs();
    for (int depth : {8, 16})
        for (double scale : {2.5, 1.3}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " scale " << scale);
            SizeRun run(151, 37, depth, 1);
            run.ds->engineQuality = 16;
            ASSERT_EQ(0, run.prepare(scale, nullptr));
            ASSERT_EQ(0, run.action->applySize());
            const int dw = int(pixelExtent(0, 151, scale)), dh = int(pixelExtent(0, 37, scale));
            VXImageRef image = nullptr;
            ASSERT_EQ(0, run.doc->layerPixels(run.ids[0], 0, kKMFPixelsRead, &image));
            ASSERT_EQ(VXImageGetWidth(image), dw);
            for (int p = 0; p < 3; ++p) {
                auto direct = directPlane(run.before[0][size_t(p)], 151, 37, dw, dh, depth / 8, 16);
                EXPECT_LE(maxDifference(planeValues(image, p), direct), 1) << "plane " << p;
            }
            VXImageRelease(image);
        }
}

TEST(GlueSize, CancelStopsBetweenBandsAndKeepsWhatWasWritten) {
    moirextest::clearPrefs();
    // Large enough for several bands per plane.
    SizeRun run(700, 600, 8, 1);
    Counted<RecordingProgress> progress(new RecordingProgress);
    ASSERT_EQ(0, run.prepare(2.0, progress.get()));
    const size_t preparing = progress->values.size();
    // The stage's first update (after the first band of the first plane)
    // answers cancel: no further band and no further plane runs.
    progress->cancelAfter = int32_t(preparing);
    EXPECT_EQ(run.action->applySize(), kVXErrCancelled);
    EXPECT_EQ(run.ds->lastBandCount(), 1);
    EXPECT_EQ(progress->values.size(), preparing + 1);
    EXPECT_FALSE(run.ds->jobRunning());
    // The layer keeps its pixels: a cancelled run replaces nothing.
    VXImageRef image = nullptr;
    ASSERT_EQ(0, run.doc->layerPixels(run.ids[0], 0, kKMFPixelsRead, &image));
    EXPECT_EQ(VXImageGetWidth(image), 700);
    VXImageRelease(image);
    EXPECT_EQ(VXDocGetBounds(run.doc->document()).width, 700);
}

TEST(GlueSize, PixelFormatsTheEngineCannotTakeAreRefused) {
    struct Row {
        int bytes, mode, channels;
        VXResult expected;
        uint32_t format;
    };
    const Row rows[] = {
        {1, 3, 3, 0, 0x00},
        {2, 3, 3, 0, 0x13},
        {2, 11, 3, 0, 0x13},
        {2, 1, 1, 0, 0x15},
        {1, 9, 3, 0, 0x12},
        {2, 13, 4, 0, 0x14},
        {2, 7, 3, kVXErrImageMode, 0},
        {2, 3, 4, kVXErrImageMode, 0},
        {1, 2, 3, kVXErrImageMode, 0},
        {1, 3, 1, kVXErrImageMode, 0},
        {4, 3, 3, kVXErrUnsupportedDepth, 0},
    };
    for (const Row& r : rows) {
        uint32_t format = 0xFFFF;
        EXPECT_EQ(mxEnginePixelFormat(r.bytes, r.mode, r.channels, &format), r.expected)
            << r.bytes << " " << r.mode << " " << r.channels;
        if (!r.expected) {
            EXPECT_EQ(format, r.format);
        }
    }
}

TEST(GlueSize, PreparingWithoutDataSourceOrImagesIsRefused) {
    moirextest::clearPrefs();
    SizeRun run(40, 30, 8, 1);
    Counted<MXAction> action(new MXAction());
    EXPECT_EQ(action->prepare(run.doc.get(), nullptr, run.model.get(), nullptr, nullptr), kVXErrNullObject);
    EXPECT_EQ(action->runRecord(), nullptr);
    EXPECT_EQ(action->filterContext(), nullptr);
    // A data source without images: no source image to size from.
    Counted<MXCustomDataSource> empty(new MXCustomDataSource());
    EXPECT_EQ(action->prepare(run.doc.get(), nullptr, run.model.get(), empty.get(), nullptr), kVXErrInternal);
    EXPECT_EQ(action->applySize(), kVXErrInternal);
}

TEST(GlueSize, TileBaseNames) {
    EXPECT_EQ(MXAction::tileBaseName("beach.tif", "MyFile_print"), "beach_print");
    EXPECT_EQ(MXAction::tileBaseName("beach.tif", "myfile_print"), "myfile_print");
    EXPECT_EQ(MXAction::tileBaseName("beach.tif", ""), "beach.tif");
}
