// The browser engine's parts that need no view: the grid layout, the
// selection, the serial model, the resized-image cache, the colour
// transforms of overrides, the model base, the folder scan command and the
// header cell of a group of photos found alike.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMutex>
#include <QPainter>
#include <QSemaphore>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "browserfakes.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserLayout.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolBrowserRenderContext.h"
#include "vx/widgets/browser/TessolBrowserSelection.h"
#include "vx/widgets/browser/TessolBrowserSerialModel.h"
#include "vx/widgets/browser/TessolColorTransformThread.h"
#include "vx/widgets/browser/TessolProcessDirCmd.h"
#include "vx/widgets/browser/TessolSimilarGroupHeader.h"
#include "browser_test_app.h"

namespace {

VXExploreKey photo(int32_t i) {
    return VXExploreKey(QStringLiteral("p%1").arg(i), 0, 2);
}

QImage solid(int32_t w, int32_t h, QColor c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace

// ---------------------------------------------------------------- layout

TEST(TessolBrowserLayout, ColumnsRowsAndCellsFollowTheTable) {
    struct Case {
        int32_t width, cell, spacing, margin, fixed, count;
        int32_t columns, rows, contentHeight;
        int32_t probe;   // a cell index
        QRect probeRect; // where it lies
    };
    const Case cases[] = {
        // 2*8 + n*160 + (n-1)*8 <= 1000 -> n = 5
        {1000, 160, 8, 8, 0, 12, 5, 3, 8 + 3 * 160 + 2 * 8 + 8, 7, QRect(8 + 2 * 168, 8 + 168, 160, 160)},
        // exactly fits six: 16 + 6*160 + 5*8 = 1016
        {1016, 160, 8, 8, 0, 6, 6, 1, 176, 5, QRect(8 + 5 * 168, 8, 160, 160)},
        // one pixel short of six
        {1015, 160, 8, 8, 0, 6, 5, 2, 8 + 2 * 160 + 8 + 8, 5, QRect(8, 176, 160, 160)},
        // narrower than one cell: still one column
        {50, 160, 8, 8, 0, 3, 1, 3, 8 + 3 * 160 + 2 * 8 + 8, 2, QRect(8, 8 + 2 * 168, 160, 160)},
        // fixed columns share the width: 1000 / 3 a cell
        {1000, 100, 0, 0, 3, 7, 3, 3, 999, 4, QRect(333, 333, 333, 333)},
        // no cells: only the margins, no rectangles
        {1000, 160, 8, 8, 0, 0, 5, 0, 16, 0, QRect()},
    };
    for (const Case& c : cases) {
        TessolBrowserLayout l;
        l.setViewportWidth(c.width);
        l.setCellSize(QSize(c.cell, c.cell));
        l.setSpacing(c.spacing);
        l.setMargin(c.margin);
        l.setFixedColumns(c.fixed);
        l.setCount(c.count);
        SCOPED_TRACE(testing::Message() << "width " << c.width << " cell " << c.cell << " fixed " << c.fixed);
        EXPECT_EQ(l.columns(), c.columns);
        EXPECT_EQ(l.rows(), c.rows);
        EXPECT_EQ(l.contentSize().height(), c.contentHeight);
        EXPECT_GE(l.contentSize().width(), c.width);
        EXPECT_EQ(l.cellRect(c.probe), c.probeRect);
        EXPECT_TRUE(l.cellRect(c.count).isEmpty());
        EXPECT_TRUE(l.cellRect(-1).isEmpty());
        if (!c.probeRect.isEmpty()) {
            EXPECT_EQ(l.indexAt(c.probeRect.center()), c.probe);
        }
    }
}

// Rows that fill: a row that would leave more than half a cell takes one
// more, narrower cell (never below three quarters of the asked width);
// fixed columns take their share of the width instead.
TEST(TessolBrowserLayout, FilledRowsShareTheWidthWithinTheirBound) {
    const struct {
        const char* name;
        int32_t viewport, fixed;
        int32_t columns, cellWidth, cellHeight;
    } rows[] = {
        // 160 x 120 cells, spacing and margin 8: a column step of 168.
        {"fits exactly", 8 + 4 * 168, 0, 4, 160, 120}, {"a quarter left", 8 + 4 * 168 + 40, 0, 4, 160, 120},
        {"almost a cell left", 842, 0, 5, 158, 118},   {"a narrow window", 326, 0, 2, 151, 113},
        {"too narrow to share", 260, 0, 1, 160, 120},  {"fixed columns share the width", 842, 3, 3, 270, 202},
    };
    for (const auto& r : rows) {
        TessolBrowserLayout l;
        l.setCellSize(QSize(160, 120));
        l.setCount(100);
        l.setViewportWidth(r.viewport);
        l.setFixedColumns(r.fixed);
        l.setFillRows(true);
        EXPECT_EQ(l.columns(), r.columns) << r.name;
        EXPECT_EQ(l.cellSize(), QSize(r.cellWidth, r.cellHeight)) << r.name;
        EXPECT_EQ(l.askedCellSize(), QSize(160, 120)) << r.name;
        // The cells lie inside the viewport and never overlap.
        const QRect last = l.cellRect(r.columns - 1);
        EXPECT_LE(last.right(), r.viewport - 1) << r.name;
        if (r.columns > 1) EXPECT_EQ(l.cellRect(1).left() - l.cellRect(0).left(), r.cellWidth + 8) << r.name;
        EXPECT_EQ(l.indexAt(l.cellRect(r.columns).center()), r.columns) << r.name;
    }
}

// Fixed columns never reach past the viewport: from two to more than the
// width holds at the smallest cell, every cell lies inside the width (where
// scrolling down reaches it) and the cells keep their shape.
TEST(TessolBrowserLayout, FixedColumnsKeepEveryCellWithinTheWidth) {
    const struct {
        int32_t fixed, columns, cellWidth;
    } rows[] = {
        // 900 wide, spacing and margin 8: 892 to share.
        {2, 2, 438},
        {5, 5, 170},
        {20, 20, 36},
        {200, 37, 16},
    };
    for (const auto& r : rows) {
        TessolBrowserLayout l;
        l.setCellSize(QSize(160, 120));
        l.setCount(60);
        l.setViewportWidth(900);
        l.setFixedColumns(r.fixed);
        SCOPED_TRACE(r.fixed);
        EXPECT_EQ(l.columns(), r.columns);
        EXPECT_EQ(l.cellSize(), QSize(r.cellWidth, std::max(16, r.cellWidth * 3 / 4)));
        EXPECT_EQ(l.contentSize().width(), 900);
        for (int32_t i = 0; i < l.count(); ++i) {
            const QRect cell = l.cellRect(i);
            EXPECT_LE(cell.right(), 899) << i;
            EXPECT_EQ(l.indexAt(cell.center()), i) << i;
        }
    }
    // Before the view has a width the asked size holds.
    TessolBrowserLayout hidden;
    hidden.setFixedColumns(4);
    EXPECT_EQ(hidden.columns(), 4);
    EXPECT_EQ(hidden.cellSize(), QSize(160, 160));
}

TEST(TessolBrowserLayout, PointsInSpacingMarginsOrPastTheLastCellHitNothing) {
    TessolBrowserLayout l;
    l.setViewportWidth(1000);
    l.setCellSize(QSize(160, 120));
    l.setCount(7);                                          // 5 columns: the second row holds two cells
    EXPECT_EQ(l.indexAt(QPoint(3, 3)), -1);                 // margin
    EXPECT_EQ(l.indexAt(QPoint(8 + 163, 20)), -1);          // spacing between columns
    EXPECT_EQ(l.indexAt(QPoint(20, 8 + 124)), -1);          // spacing between rows
    EXPECT_EQ(l.indexAt(QPoint(8 + 2 * 168 + 5, 140)), -1); // third cell of the short row
    EXPECT_EQ(l.indexAt(QPoint(8 + 168 + 5, 8 + 128 + 5)), 6);
    EXPECT_EQ(l.indexAt(QPoint(5000, 10)), -1);
    // Cell sizes are kept inside the bounds.
    l.setCellSize(QSize(0, 100000));
    EXPECT_EQ(l.cellSize(), QSize(TessolBrowserLayout::kMinCellSize, TessolBrowserLayout::kMaxCellSize));
}

TEST(TessolBrowserLayout, VisibleRangesFollowTheScrollPosition) {
    TessolBrowserLayout l;
    l.setViewportWidth(1000); // 5 columns
    l.setCellSize(QSize(160, 160));
    l.setCount(100); // 20 rows, row step 168
    struct Case {
        int32_t top, height, extra, first, last;
    };
    const Case cases[] = {
        {0, 400, 0, 0, 14},           // rows 0..2 (row 2 starts at 344)
        {168, 400, 0, 5, 19},         // one row down: rows 1..3
        {170, 160, 0, 5, 9},          // inside row 1 only... until 329, row 1 ends at 336
        {336 + 8 - 2, 10, 0, 10, 14}, // the gap below row 1 (from 336 to 343) then row 2
        {338, 4, 0, 0, -1},           // only spacing: no cell
        {338, 4, 1, 5, 14},           // ... with a margin row each way: rows 1 and 2
        {0, 400, 2, 0, 24},           // margin rows are not above row 0
        {3200, 800, 0, 95, 99},       // the last row
        {3200, 800, 2, 85, 99},       // margin past the end is cut
        {9000, 400, 0, 0, -1},        // past the grid
    };
    for (const Case& c : cases) {
        int32_t first = -5, last = -5;
        l.indexRange(QRect(0, c.top, 1000, c.height), c.extra, &first, &last);
        SCOPED_TRACE(testing::Message() << "top " << c.top << " height " << c.height << " extra " << c.extra);
        if (c.last < c.first) {
            EXPECT_LT(last, first);
        } else {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(last, c.last);
        }
    }
}

// ---------------------------------------------------------------- selection

TEST(TessolBrowserSelection, ClicksWithModifiers) {
    struct Step {
        int32_t index;
        Qt::KeyboardModifiers mods;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int32_t> selected;
        int32_t current;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const Case cases[] = {
        {"plain click selects one", {{3, none}, {5, none}}, {5}, 5},
        {"ctrl adds and toggles", {{3, none}, {5, ctrl}, {7, ctrl}, {5, ctrl}}, {3, 7}, 7},
        {"ctrl off the current cell leaves none", {{3, none}, {5, ctrl}, {5, ctrl}}, {3}, -1},
        {"shift selects from the anchor", {{3, none}, {6, shift}}, {3, 4, 5, 6}, 6},
        {"shift backwards", {{6, none}, {2, shift}}, {2, 3, 4, 5, 6}, 2},
        {"a second shift replaces the range", {{3, none}, {6, shift}, {4, shift}}, {3, 4}, 4},
        {"ctrl moves the anchor for shift", {{1, none}, {8, ctrl}, {6, shift}}, {6, 7, 8}, 6},
        {"ctrl+shift adds a range", {{1, none}, {5, ctrl}, {7, ctrl | shift}}, {1, 5, 6, 7}, 7},
        {"shift without an anchor acts as a click", {{4, shift}}, {4}, 4},
        {"clicks outside the grid are ignored", {{2, none}, {10, none}, {-1, ctrl}}, {2}, 2},
    };
    for (const Case& c : cases) {
        TessolBrowserSelection s;
        s.setCount(10);
        for (const Step& st : c.steps)
            s.click(st.index, st.mods);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.selectedIndexes(), c.selected);
        EXPECT_EQ(s.current(), c.current);
    }
}

TEST(TessolBrowserSelection, KeysMoveAndExtendWithinTheGrid) {
    TessolBrowserSelection s;
    s.setCount(10);
    EXPECT_TRUE(s.move(1, false)); // nothing current: the first cell
    EXPECT_EQ(s.selectedIndexes(), std::vector<int32_t>{0});
    EXPECT_FALSE(s.move(-1, false)); // no wrap at the start
    EXPECT_TRUE(s.move(4, false));
    EXPECT_TRUE(s.move(1, true));
    EXPECT_TRUE(s.move(1, true));
    EXPECT_EQ(s.selectedIndexes(), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_TRUE(s.move(-3, true)); // back over the anchor
    EXPECT_EQ(s.selectedIndexes(), (std::vector<int32_t>{3, 4}));
    EXPECT_TRUE(s.move(100, false)); // a page past the end stops at the last cell
    EXPECT_EQ(s.current(), 9);
    EXPECT_FALSE(s.move(1, false));
    EXPECT_TRUE(s.moveTo(0, true)); // Shift+Home from 9
    EXPECT_EQ(s.selectedCount(), 10);
    EXPECT_TRUE(s.clear());
    EXPECT_TRUE(s.move(-1, false)); // nothing current, going back: the last cell
    EXPECT_EQ(s.current(), 9);
    EXPECT_TRUE(s.selectAll());
    EXPECT_FALSE(s.selectAll());
}

TEST(TessolBrowserSelection, PositionsFollowInsertsAndRemovals) {
    TessolBrowserSelection s;
    s.setCount(10);
    s.click(2, Qt::NoModifier);
    s.click(5, Qt::ControlModifier);
    s.click(8, Qt::ControlModifier);
    s.insertAt(3, 2); // 5 -> 7, 8 -> 10
    EXPECT_EQ(s.selectedIndexes(), (std::vector<int32_t>{2, 7, 10}));
    EXPECT_EQ(s.current(), 10);
    s.removeAt({0, 7}); // 2 -> 1, 7 gone, 10 -> 8
    EXPECT_EQ(s.selectedIndexes(), (std::vector<int32_t>{1, 8}));
    EXPECT_EQ(s.current(), 8);
    EXPECT_EQ(s.count(), 10);
    s.setCount(5); // drops 8
    EXPECT_EQ(s.selectedIndexes(), std::vector<int32_t>{1});
    EXPECT_EQ(s.current(), -1);
}

// ---------------------------------------------------------------- serials

TEST(TessolBrowserSerialModel, AnImageBelowThePhotosSerialIsOutOfDate) {
    TessolBrowserSerialModel m;
    EXPECT_EQ(m.serial("A"), 0);
    EXPECT_FALSE(m.isOutOfDate("A", 0));
    EXPECT_EQ(m.makeSerial("A"), 1);
    EXPECT_TRUE(m.isOutOfDate("A", 0));
    EXPECT_FALSE(m.isOutOfDate("A", 1));
    EXPECT_FALSE(m.isOutOfDate("A", 2)); // newer than the photo is not out of date
    EXPECT_EQ(m.serial("B"), 0);         // serials are per photo
    EXPECT_EQ(m.makeSerial(""), 0);      // an empty GUID names nothing
    EXPECT_EQ(m.count(), 1);
}

TEST(TessolBrowserSerialModel, RaisesFromManyThreadsAreNotLost) {
    TessolBrowserSerialModel m;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                m.makeSerial(QStringLiteral("G%1").arg(i % 10));
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m.serial(QStringLiteral("G%1").arg(i)), 400);
}

// ---------------------------------------------------------------- cache

class BrowserCacheTest : public testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        cache = new TessolBrowserCache(0, 2);
    }
    void TearDown() override { cache->Release(); }
    TessolBrowserCache* cache = nullptr;
    TessolBrowserRenderContext rcA, rcB;
};

TEST_F(BrowserCacheTest, ResizesPerRenderContextOnWorkersAndNotifiesTheGuiThread) {
    const QImage src = solid(800, 600, Qt::red);
    std::vector<quintptr> notified;
    QObject::connect(cache->notifier(), &TessolBrowserCacheNotifier::imageReady, qApp,
                     [&](const VXExploreKey&, const QString&, quintptr rc) {
                         EXPECT_EQ(QThread::currentThread(), qApp->thread());
                         notified.push_back(rc);
                     });
    EXPECT_TRUE(cache->queuePreviewForResize(photo(1), src, QSize(200, 200), 3, QString(), &rcA));
    EXPECT_TRUE(cache->queuePreviewForResize(photo(1), src, QSize(100, 100), 3, QString(), &rcB));
    // The same request again while it waits is not queued twice.
    EXPECT_TRUE(cache->waiting(photo(1), QSize(200, 200), 3, &rcA, QString()) ||
                cache->contains(photo(1), QSize(200, 200), &rcA));
    ASSERT_TRUE(cache->waitForIdle(5000));
    QCoreApplication::processEvents();

    int32_t serial = -1;
    bool stale = true;
    const QImage a = cache->get(photo(1), QSize(200, 200), &rcA, &serial, &stale, 10);
    EXPECT_EQ(a.size(), QSize(200, 150)); // aspect ratio kept
    EXPECT_EQ(serial, 3);
    EXPECT_FALSE(stale);
    EXPECT_EQ(cache->get(photo(1), QSize(100, 100), &rcB, &serial, &stale, 10).size(), QSize(100, 75));
    // A size or context nobody asked for holds nothing.
    EXPECT_TRUE(cache->get(photo(1), QSize(100, 100), &rcA, &serial, &stale, 10).isNull());
    EXPECT_EQ(serial, 0);
    // Any size answers the newest image.
    EXPECT_FALSE(cache->get(photo(1), &serial).isNull());
    EXPECT_EQ(cache->resizeCount(), 2);
    EXPECT_EQ(cache->resizesOnGuiThread(), 0);
    EXPECT_EQ(notified.size(), 2u);
    EXPECT_FALSE(cache->waiting(photo(1), QSize(200, 200), 3, &rcA, QString()));
}

TEST_F(BrowserCacheTest, ResizingOnTheGuiThreadIsADebugAssertion) {
    // Release builds resize (and the cache counts any such resize); debug
    // builds stop at the assertion.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEBUG_DEATH(
        {
            const QImage out = TessolBrowserCache::resizeForCell(solid(400, 300, Qt::red), QSize(100, 100));
            EXPECT_EQ(out.size(), QSize(100, 75));
        },
        "GUI thread");
}

TEST_F(BrowserCacheTest, SerialsStaleMarksAndReferences) {
    EXPECT_FALSE(cache->queuePreviewForResize(photo(1), QImage(), QSize(50, 50), 0, QString(), &rcA));
    EXPECT_FALSE(cache->queuePreviewForResize(photo(1), solid(10, 10, Qt::red), QSize(), 0, QString(), &rcA));
    cache->insert(photo(1), solid(50, 50, Qt::red), QSize(50, 50), 5, QString(), &rcA);
    // A late result of an older serial does not replace the newer image.
    cache->insert(photo(1), solid(50, 50, Qt::blue), QSize(50, 50), 4, QString(), &rcA);
    int32_t serial = 0;
    bool stale = false;
    EXPECT_EQ(cache->get(photo(1), QSize(50, 50), &rcA, &serial, &stale, 10).pixelColor(1, 1),
              QColor(Qt::red));
    EXPECT_EQ(serial, 5);
    cache->setStale(photo(1));
    cache->get(photo(1), QSize(50, 50), &rcA, &serial, &stale, 10);
    EXPECT_TRUE(stale);
    // An image made for a folder's reference is apart from the photo's own.
    cache->insert(photo(1), solid(50, 50, Qt::green), QSize(50, 50), 5, "Folder", &rcA);
    EXPECT_EQ(cache->getByRef(photo(1), QSize(50, 50), "Folder", &rcA, &serial, &stale, 10).pixelColor(1, 1),
              QColor(Qt::green));
    EXPECT_FALSE(stale);
    EXPECT_EQ(cache->getByRef(photo(1), "Folder", &serial).pixelColor(1, 1), QColor(Qt::green));
    cache->rekey(photo(1), photo(2));
    EXPECT_TRUE(cache->get(photo(1), &serial).isNull());
    EXPECT_EQ(cache->imageCount(), 2);
    cache->remove({photo(2)});
    EXPECT_EQ(cache->imageCount(), 0);
    EXPECT_EQ(cache->byteCount(), 0u);
}

TEST_F(BrowserCacheTest, TheByteLimitDropsTheLeastRecentlyUsed) {
    const uint64_t one = uint64_t(solid(100, 100, Qt::red).sizeInBytes());
    cache->setMaxBytes(3 * one);
    for (int i = 0; i < 3; ++i)
        cache->insert(photo(i), solid(100, 100, Qt::red), QSize(100, 100), 0, QString(), &rcA);
    int32_t serial;
    bool stale;
    cache->get(photo(0), QSize(100, 100), &rcA, &serial, &stale, 10); // 0 is now the newest
    cache->insert(photo(3), solid(100, 100, Qt::red), QSize(100, 100), 0, QString(), &rcA);
    EXPECT_EQ(cache->imageCount(), 3);
    EXPECT_LE(cache->byteCount(), 3 * one);
    EXPECT_FALSE(cache->contains(photo(1), QSize(100, 100), &rcA));
    EXPECT_TRUE(cache->contains(photo(0), QSize(100, 100), &rcA));
    // A purgeable image goes first even when it was used last; one made
    // ordinary again does not.
    cache->setPurgeable({photo(0), photo(2)}, true);
    cache->setPurgeable({photo(2)}, false);
    cache->get(photo(0), QSize(100, 100), &rcA, &serial, &stale, 10);
    cache->insert(photo(4), solid(100, 100, Qt::red), QSize(100, 100), 0, QString(), &rcA);
    EXPECT_FALSE(cache->contains(photo(0), QSize(100, 100), &rcA));
    EXPECT_TRUE(cache->contains(photo(2), QSize(100, 100), &rcA));
    EXPECT_TRUE(cache->contains(photo(3), QSize(100, 100), &rcA));
}

TEST_F(BrowserCacheTest, TheCallbackTellsEachStoredResizeOnTheWorker) {
    struct Told {
        VXExploreKey key;
        int32_t serial;
        QString label;
        TessolBrowserRenderContext* rc;
        bool worker;
    };
    QMutex lock;
    std::vector<Told> told;
    cache->setCallback(
        [&](const VXExploreKey& key, int32_t serial, const QString& label, TessolBrowserRenderContext* rc) {
            QMutexLocker l(&lock);
            told.push_back({key, serial, label, rc, QThread::currentThread() != qApp->thread()});
        });
    cache->queuePreviewForResize(photo(7), solid(300, 200, Qt::red), QSize(60, 60), 9, "Album", &rcB);
    ASSERT_TRUE(cache->waitForIdle(5000));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].key, photo(7));
    EXPECT_EQ(told[0].serial, 9);
    EXPECT_EQ(told[0].label, "Album");
    EXPECT_EQ(told[0].rc, &rcB);
    EXPECT_TRUE(told[0].worker);
    cache->setCallback(nullptr);
}

TEST_F(BrowserCacheTest, ClearedQueueStoresNothingAndLibraryImagesConvertOnWorkers) {
    // One worker, held inside the first stored image's callback while 199
    // more wait; dropping the queue then leaves only that one.
    TessolBrowserCache* one = new TessolBrowserCache(0, 1);
    QSemaphore entered, release;
    std::atomic<int> calls{0};
    one->setCallback([&](const VXExploreKey&, int32_t, const QString&, TessolBrowserRenderContext*) {
        if (calls.fetch_add(1) == 0) {
            entered.release();
            release.acquire();
        }
    });
    for (int i = 0; i < 200; ++i)
        one->queuePreviewForResize(photo(i), solid(1200, 900, Qt::red), QSize(64, 64), 0, QString(), &rcA);
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    one->clearQueue(false);
    EXPECT_FALSE(one->waiting(photo(199), QSize(64, 64), 0, &rcA, QString()));
    release.release();
    ASSERT_TRUE(one->waitForIdle(5000));
    EXPECT_EQ(one->imageCount(), 1);
    EXPECT_EQ(calls.load(), 1);
    one->setCallback(nullptr);
    one->Release();

    VXImageOwner vx;
    ASSERT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 40, 20), 8, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, vx.out()),
              kVXNoErr);
    EXPECT_TRUE(cache->queuePreviewForResize(photo(500), vx.get(), QSize(20, 20), 1, QString(), &rcB));
    vx.reset(); // the cache holds its own reference
    ASSERT_TRUE(cache->waitForIdle(5000));
    int32_t serial = 0;
    bool stale = false;
    EXPECT_EQ(cache->get(photo(500), QSize(20, 20), &rcB, &serial, &stale, 10).size(), QSize(20, 10));
    EXPECT_EQ(cache->resizesOnGuiThread(), 0);
}

// ---------------------------------------------------------------- colour

TEST(TessolColorTransformThread, ConvertsIntoTheDisplayProfileAndFillsTheCache) {
    ensureApp();
    QImage img = solid(8, 8, QColor(200, 40, 40));
    // The same profile on both sides leaves the pixels alone.
    EXPECT_EQ(TessolColorTransformThread::transformImage(&img, "sRGB", "sRGB"), kVXNoErr);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(200, 40, 40));
    // sRGB red seen on a wide-gamut display is less saturated in its numbers.
    EXPECT_EQ(TessolColorTransformThread::transformImage(&img, "", "Adobe RGB (1998)"), kVXNoErr);
    const QColor c = img.pixelColor(0, 0);
    EXPECT_NE(c, QColor(200, 40, 40));
    EXPECT_GT(c.red(), c.green());
    // A profile that cannot be found keeps the colours and says so.
    QImage keep = solid(4, 4, QColor(10, 20, 30));
    EXPECT_NE(TessolColorTransformThread::transformImage(&keep, "", "/no/such/profile.icc"), kVXNoErr);
    EXPECT_EQ(keep.pixelColor(0, 0), QColor(10, 20, 30));

    TessolBrowserCache* cache = new TessolBrowserCache(0, 1);
    TessolBrowserRenderContext rc;
    std::atomic<int32_t> done{0}, lastSerial{0};
    for (int serial = 1; serial <= 2; ++serial)
        TessolColorTransformThread::transformAsync(photo(1), solid(300, 300, Qt::red), serial, "",
                                                   "Adobe RGB (1998)", cache, QSize(100, 100), &rc,
                                                   [&](const VXExploreKey&, int32_t s, void* ctx) {
                                                       EXPECT_EQ(ctx, &rc);
                                                       lastSerial = s;
                                                       done.fetch_add(1);
                                                   });
    ASSERT_TRUE(TessolColorTransformThread::waitForIdle(5000));
    ASSERT_TRUE(cache->waitForIdle(5000));
    EXPECT_EQ(done.load(), 2);
    EXPECT_EQ(lastSerial.load(), 2); // in the order asked
    EXPECT_EQ(TessolColorTransformThread::pendingCount(), 0);
    int32_t serial = 0;
    bool stale = false;
    EXPECT_EQ(cache->get(photo(1), QSize(100, 100), &rc, &serial, &stale, 10).size(), QSize(100, 100));
    EXPECT_EQ(serial, 2);
    cache->Release();
}

// ---------------------------------------------------------------- model base and folder scans

namespace {
class ScanModel : public TessolBrowserModel {
public:
    VXResult explorePath(const VXQtPath& path, const VXQtPathFilter& filter, int32_t depth, bool cancellable,
                         int32_t, bool withFilterCallback, int32_t, VXProgress*,
                         VXExploreKey* outKey) override {
        seenPath = path.toString();
        seenFilter = filter.extensions();
        seenDepth = depth;
        seenCancellable = cancellable;
        seenCallback = withFilterCallback;
        *outKey = VXExploreKey("folder-key", 0, 1);
        return kVXNoErr;
    }
    QString seenPath;
    QStringList seenFilter;
    int32_t seenDepth = -1;
    bool seenCancellable = false, seenCallback = false;
};
} // namespace

TEST(TessolProcessDirCmd, ScansThroughTheModelAndRefusesWhatIsNotAFolder) {
    ensureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(dir.filePath("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    TessolProcessDirCmd cmd(VXQtPathFilter(QStringList{"jpg", "tif"}));
    cmd.setRecursionDepth(2);
    cmd.setCancellable(false);
    VXExploreKey key("stale");
    EXPECT_EQ(cmd.process(VXQtPath(dir.path(), true), nullptr, key), kVXErrNullObject);
    EXPECT_FALSE(key.isValid());

    ScanModel model;
    EXPECT_EQ(cmd.process(VXQtPath(dir.filePath("a.txt")), &model, key), kVXErrFileNotFound);
    EXPECT_EQ(cmd.process(VXQtPath(dir.filePath("gone"), true), &model, key), kVXErrFileNotFound);
    EXPECT_TRUE(model.seenPath.isEmpty());

    EXPECT_EQ(cmd.process(VXQtPath(dir.path(), true), &model, key), kVXNoErr);
    EXPECT_EQ(key, VXExploreKey("folder-key", 0, 1));
    EXPECT_EQ(model.seenPath, dir.path());
    EXPECT_EQ(model.seenFilter, (QStringList{"jpg", "tif"}));
    EXPECT_EQ(model.seenDepth, 2);
    EXPECT_FALSE(model.seenCancellable);
    EXPECT_TRUE(model.seenCallback);

    // The plain model does not scan and says so.
    TessolBrowserModel plain;
    EXPECT_EQ(cmd.process(VXQtPath(dir.path(), true), &plain, key), kVXErrNotSupported);
    TessolBrowserControllerScene* scene = reinterpret_cast<TessolBrowserControllerScene*>(1);
    EXPECT_EQ(plain.createScene(VXExploreKey("x"), &scene), kVXErrNotSupported);
    EXPECT_EQ(scene, nullptr);
}

TEST(VXQtPathFilter, TakesFoldersAndListedExtensionsWithoutCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.jpg.d"));
    VXQtPathFilter f(QStringList{"jpg"});
    EXPECT_TRUE(f.accepts(VXQtPath(dir.filePath("a.JPG"))));
    EXPECT_FALSE(f.accepts(VXQtPath(dir.filePath("a.png"))));
    EXPECT_FALSE(f.accepts(VXQtPath(dir.filePath(".hidden.jpg"))));
    EXPECT_TRUE(f.accepts(VXQtPath(dir.filePath("sub.jpg.d"))));
    f.setShowHidden(true);
    EXPECT_TRUE(f.accepts(VXQtPath(dir.filePath(".hidden.jpg"))));
    EXPECT_TRUE(VXQtPathFilter().accepts(VXQtPath(dir.filePath("x.anything"))));
}

TEST(TessolBrowserModel, OverridesAreKeptPerKeyUnderTheLock) {
    TessolBrowserModel m;
    auto* p = new TessolBrowserPreviewParams();
    p->overrideImage = solid(4, 4, Qt::red);
    p->colorProfile = "ProPhoto RGB";
    EXPECT_FALSE(m.setPhotoThumbnail(VXExploreKey(), p));
    EXPECT_TRUE(m.setPhotoThumbnail(photo(1), p));
    p->Release();
    EXPECT_TRUE(m.doesPhotoHaveOverride(photo(1)));
    EXPECT_FALSE(m.doesPhotoHaveOverride(photo(2)));
    TessolBrowserPreviewParams* copy = m.photoOverrideCopy(photo(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->colorProfile, "ProPhoto RGB");
    copy->Release();
    EXPECT_FALSE(m.setPhotoThumbnail(photo(1), nullptr));
    EXPECT_FALSE(m.doesPhotoHaveOverride(photo(1)));
    EXPECT_EQ(m.photoOverrideCopy(photo(1)), nullptr);
}

TEST(TessolBrowserControllerScene, KeepsItsItemsAndCopies) {
    auto* scene = new TessolBrowserControllerScene();
    auto* folder = new TessolBrowserModelItemFolder();
    folder->setKey(VXExploreKey("f", 0, 1));
    auto* file = new TessolBrowserModelItemFile();
    file->setKey(photo(1));
    scene->push_back(folder);
    scene->push_back(file);
    scene->push_back(nullptr);
    folder->Release();
    file->Release();
    EXPECT_EQ(scene->count(), 2);
    EXPECT_TRUE(scene->itemAt(0)->isContainer());
    EXPECT_EQ(scene->itemAt(1)->kind(), TessolBrowserModelItem::kFile);
    EXPECT_EQ(scene->itemAt(2), nullptr);
    TessolBrowserControllerScene* copy = scene->copy();
    scene->Release();
    EXPECT_EQ(copy->keys(), (QList<VXExploreKey>{VXExploreKey("f", 0, 1), photo(1)}));
    copy->Release();
}

TEST(TessolSimilarGroupHeader, ElementsShowTheirFormTakeClicksWhenEnabledAndSitFromTheRight) {
    TessolSimilarGroupHeader header;
    header.setLabel(QStringLiteral("Group 1"));
    header.setElementText(1, QStringLiteral("Move"));
    header.setElementText(2, QStringLiteral("Delete Marked"), QStringLiteral("Reject Marked"));
    header.setElementText(3, QStringLiteral("Delete All"), QStringLiteral("Reject All"));
    header.setElementText(9, QStringLiteral("out of range")); // ignored
    EXPECT_EQ(header.elementCount(), 3);
    const QRect row(0, 0, 600, 30);
    // The last shown element at the right end, the others to its left in
    // number order; an element without a text is not shown.
    const QRect third = header.elementRect(row, 3);
    EXPECT_EQ(third.right(), row.right() - TessolSimilarGroupHeader::kMargin);
    EXPECT_EQ(header.elementRect(row, 2).right() + TessolSimilarGroupHeader::kElementGap + 1, third.left());
    EXPECT_LT(header.elementRect(row, 1).right(), header.elementRect(row, 2).left());
    EXPECT_TRUE(header.elementRect(row, 4).isEmpty());
    EXPECT_EQ(header.elementAt(row, QPoint(5, 15)), 0); // on the label
    struct Case {
        int32_t element, mode;
        bool enabled;
        const char* text;
        int32_t clicked;
    };
    const Case cases[] = {
        {2, 0, true, "Delete Marked", 2}, {2, 1, true, "Reject Marked", 2}, {2, 1, false, "Reject Marked", 0},
        {3, 7, true, "Delete All", 3},    {1, 1, true, "Move", 1}, // no reject form: the normal text
        {1, 0, false, "Move", 0},
    };
    for (const Case& c : cases) {
        header.setElementMode(c.element, c.mode);
        header.setElementEnabled(c.element, c.enabled);
        const QPoint inside = header.elementRect(row, c.element).center();
        EXPECT_EQ(header.elementText(c.element), QString::fromLatin1(c.text)) << c.element << c.mode;
        EXPECT_EQ(header.elementAt(row, inside), c.element);
        EXPECT_EQ(header.elementClicked(row, inside), c.clicked) << c.element << c.enabled;
    }
    // Drawing keeps the label clear of the elements.
    QImage image(row.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    header.paint(&painter, row, QApplication::palette(), QApplication::font());
    painter.end();
    EXPECT_NE(image.pixel(third.center()), QColor(Qt::white).rgb());
}
