// The resize jobs of the progressive preview: a job renders only the dirty
// tiles of its region, in row order, each equal to the preview renderer's
// own tile, marks them clean and asks for one redraw per tile and one at
// the end; a cancel stops it between tiles; while a job runs, another
// request is dropped; the manager's destructor waits for its job.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

#include "GXResizeJob.h"
#include "GXTileTracker.h"
#include "glue_test_util.h"

using namespace gluetest;

namespace {

struct Client : GXResizeJobClient {
    std::mutex mutex;
    GXTileTracker* tracker = new GXTileTracker;
    std::atomic<int> redraws{0}, finishes{0};
    std::vector<size_t> cleanAtRedraw;
    std::function<void()> onRedraw;
    std::function<void()> onFinish;
    ~Client() override { tracker->Release(); }
    std::mutex& previewMutex() override { return mutex; }
    void requestRedraw() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cleanAtRedraw.push_back(tracker->cleanCount());
        }
        ++redraws;
        if (onRedraw) onRedraw();
    }
    void jobDidFinish() override {
        ++finishes;
        if (onFinish) onFinish();
    }
};

// A 16-bit source behind a data source, ×2, and a level at magnification
// `mag` to refine.
struct Refine {
    Counted<SXDoc> doc;
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    VXImageRef source = nullptr;
    VXImageOwner level;
    int lw, lh;

    Refine(int w, int h, float mag) : doc(makeDoc(w, h, 16, 1, 3)) {
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &source));
        EXPECT_EQ(0, ds->setImages(w, h, doc.get(), source, source));
        ds->setScaleX(2);
        ds->setScaleY(2);
        lw = int(w * 2 * mag);
        lh = int(h * 2 * mag);
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, lw, lh}, 16, 3, kVXColorSpaceRGB, 0,
                                              kVXImageInterleaved, level.out()));
    }
    ~Refine() { VXImageRelease(source); }

    // The renderer's own tile, cut to the level.
    std::vector<uint16_t> directTile(int row, int column, float mag, int plane) {
        std::vector<uint16_t> buf(size_t(512) * 512 * 3, 0);
        EXPECT_EQ(0, ds->renderTile(row, column, 512, mag, buf.data()));
        const int x0 = column * 512, y0 = row * 512;
        std::vector<uint16_t> out;
        for (int y = y0; y < std::min(lh, y0 + 512); ++y)
            for (int x = x0; x < std::min(lw, x0 + 512); ++x)
                out.push_back(buf[(size_t(y - y0) * 512 + (x - x0)) * 3 + plane]);
        return out;
    }
    std::vector<uint16_t> levelTile(int row, int column, int plane) {
        const auto all = planeValues(level.get(), plane);
        std::vector<uint16_t> out;
        for (int y = row * 512; y < std::min(lh, row * 512 + 512); ++y)
            for (int x = column * 512; x < std::min(lw, column * 512 + 512); ++x)
                out.push_back(all[size_t(y) * lw + x]);
        return out;
    }
};

void waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

TEST(StackJobs, RendersTheDirtyTilesInRowOrderOneRedrawEach) {
    Refine s(700, 400, 1.0f); // level 1400 x 800: 3 x 2 tiles
    Client client;
    client.tracker->mark(0, 1, 1.0f, false); // already clean: skipped
    GXResizeMgr mgr(&client);
    ASSERT_EQ(0, mgr.start());
    ASSERT_EQ(0, mgr.queueJob(s.ds.get(), client.tracker, VXRect{0, 0, s.lw, s.lh}, 1.0f, s.level.get()));
    waitFor([&] { return mgr.runningCount() == 0; });
    mgr.cancelAndWait();
    EXPECT_EQ(client.finishes, 1);
    // Five tiles, one redraw each, one at the end.
    EXPECT_EQ(client.redraws, 6);
    EXPECT_EQ(client.cleanAtRedraw, (std::vector<size_t>{2, 3, 4, 5, 6, 6}));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FALSE(client.tracker->isDirty(r, c, 1.0f));
    // Refined tiles are the renderer's own; the skipped tile was left alone.
    for (auto [r, c] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{1, 0}})
        EXPECT_EQ(maxDifference(s.levelTile(r, c, 1), s.directTile(r, c, 1.0f, 1)), 0) << r << "," << c;
    const auto skipped = s.levelTile(0, 1, 0);
    EXPECT_TRUE(std::all_of(skipped.begin(), skipped.end(), [](uint16_t v) { return v == 0; }));
    EXPECT_EQ(mgr.runningCount(), 0);
}

TEST(StackJobs, ACancelStopsBetweenTilesAndARunningJobDropsRequests) {
    Refine s(1000, 600, 1.0f); // 4 x 3 tiles
    Client client;
    GXResizeMgr mgr(&client);
    ASSERT_EQ(0, mgr.start());
    std::atomic<int> dropped{0};
    client.onRedraw = [&] {
        if (client.redraws == 1) {
            // While the job runs, a second request is dropped ...
            if (mgr.queueJob(s.ds.get(), client.tracker, VXRect{0, 0, 10, 10}, 0.5f, s.level.get()) ==
                kVXErrNoWorker)
                ++dropped;
            // ... and a pan cancels it: it stops before the next tile.
            mgr.cancelCurrent();
        }
    };
    ASSERT_EQ(0, mgr.queueJob(s.ds.get(), client.tracker, VXRect{0, 0, s.lw, s.lh}, 1.0f, s.level.get()));
    waitFor([&] { return client.finishes == 1; });
    mgr.cancelAndWait();
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(client.tracker->cleanCount(), 1u); // one tile done, the rest still dirty
    EXPECT_EQ(client.redraws, 2);                // the tile's and the end's
    EXPECT_EQ(mgr.queuedCount(), 1);
    // The next job takes up the dirty tiles.
    client.onRedraw = nullptr;
    ASSERT_EQ(0, mgr.queueJob(s.ds.get(), client.tracker, VXRect{0, 0, s.lw, s.lh}, 1.0f, s.level.get()));
    waitFor([&] { return mgr.runningCount() == 0; });
    mgr.cancelAndWait();
    EXPECT_EQ(client.tracker->cleanCount(), 12u);
}

TEST(StackJobs, TheManagerWaitsForItsJobBeforeItGoes) {
    Refine s(1200, 900, 1.0f);
    Client client;
    std::atomic<bool> finishedBeforeDestroyed{false};
    {
        GXResizeMgr mgr(&client);
        ASSERT_EQ(0, mgr.start());
        client.onFinish = [&] {
            // Slow to finish: a destructor that did not wait would be gone.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        };
        ASSERT_EQ(0, mgr.queueJob(s.ds.get(), client.tracker, VXRect{0, 0, s.lw, s.lh}, 1.0f, s.level.get()));
        waitFor([&] { return client.redraws > 0; });
    }
    finishedBeforeDestroyed = client.finishes == 1;
    EXPECT_TRUE(finishedBeforeDestroyed);
    EXPECT_LT(client.tracker->cleanCount(), 24u); // cancelled, not run to the end
}
