// The compare view's items and their collection, the iterator over a real
// (offscreen) grid controller whose keys are photos and folders, and the
// load thread building controllers over documents read from the fixture
// photos.

#include <gtest/gtest.h>

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <thread>

#include "brcompareviewitem.h"
#include "brcompareviewitems.h"
#include "brcompareviewiterator.h"
#include "brcompareviewloadcmd.h"
#include "brstackturn.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/document/VXDoc.h"
#include "vx/imaging/VXImage.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "file_fixture.h"
#include "explorekeys.h"

namespace {

using scalora_test::k;
using scalora_test::ks;
using scalora_test::names;

// ---- Items ------------------------------------------------------------------------------

TEST(CompareViewItem, NewItemAndCopiesCarryOnlyWhatTheViewNeeds) {
    // The test holds the reference a new item starts with and gives it back at the end. A fresh
    // item has position -1, meaning it is not laid out yet, and still asks for its document's
    // size.
    auto* item = new BRCompareViewItem();
    EXPECT_EQ(item->position, -1);
    EXPECT_TRUE(item->supported);
    EXPECT_TRUE(item->isIdle());
    EXPECT_TRUE(item->needsDocSize());

    auto* ctrlr = new PCStackDocCtrlr();
    item->key = k("p1");
    item->position = 3;
    item->current = true;
    item->requestToken = 7;
    // The document size, the load state and the lens data are set here so that the clone below can
    // be seen to leave them behind. Key, position, current flag, request token, metadata and
    // controller are carried over.
    item->docWidth = 6000;
    item->docHeight = 4000;
    item->loadState = BRCompareViewItem::kLoadFull;
    item->lensData = QByteArray("lens");
    auto meta = std::make_shared<VXExploreMetadataProperties>();
    meta->rating = 4;
    item->setMetadata(meta);
    item->setStackController(ctrlr);
    // One reference is the test's own from creation, the other was taken by the item. The clone
    // adds a third, and releasing both items brings the count back to 1.
    EXPECT_EQ(ctrlr->RefCount(), 2);
    EXPECT_FALSE(item->isIdle());

    BRCompareViewItem* copy = nullptr;
    ASSERT_EQ(item->clone(&copy), kVXNoErr);
    EXPECT_EQ(copy->key, k("p1"));
    EXPECT_EQ(copy->position, 3);
    EXPECT_TRUE(copy->current);
    EXPECT_EQ(copy->requestToken, 7);
    EXPECT_EQ(copy->stackController(), ctrlr);
    EXPECT_EQ(ctrlr->RefCount(), 3);
    ASSERT_TRUE(copy->metadata());
    EXPECT_EQ(copy->metadata()->rating, 4);
    EXPECT_TRUE(copy->needsDocSize());
    EXPECT_EQ(copy->loadState, BRCompareViewItem::kLoadNothing);
    EXPECT_TRUE(copy->lensData.isEmpty());
    copy->Release();
    item->Release();
    EXPECT_EQ(ctrlr->RefCount(), 1);
    ctrlr->Release();
}

TEST(CompareViewItem, ReleaserTakesEveryControllerLetGo) {
    QList<VXCoreStackDocCtrlr*> released;
    auto* a = new PCStackDocCtrlr();
    auto* b = new PCStackDocCtrlr();
    auto* item = new BRCompareViewItem();
    // With a releaser set, the item does not drop its controller's reference itself but hands it
    // over, so whoever receives the controller must release it. It has to be set before the first
    // controller is replaced.
    item->controllerReleaser = [&](VXCoreStackDocCtrlr* c) { released << c; };
    item->setStackController(a);
    item->setStackController(b); // a goes to the releaser, with its reference
    EXPECT_EQ(released, QList<VXCoreStackDocCtrlr*>{a});
    // Still 2: the creator's reference and the one the item took, which now belongs to the
    // receiver. The loop below drops the item's references, the two calls after it the creator's.
    EXPECT_EQ(a->RefCount(), 2);
    item->Release(); // b too
    EXPECT_EQ(released, (QList<VXCoreStackDocCtrlr*>{a, b}));
    for (VXCoreStackDocCtrlr* c : released)
        c->Release();
    a->Release();
    b->Release();
}

TEST(CompareViewItems, PositionOrderCurrentKeyAndCopy) {
    auto* items = new BRCompareViewItems();
    // Positions differ from the insertion order on purpose: inserted p1 p2 p3 at 2, 0, 1, the
    // sorted list must read p2 p3 p1. The collection keeps its own reference, so the loop releases
    // its one right after inserting.
    for (auto [name, pos] : {std::pair{"p1", 2}, std::pair{"p2", 0}, std::pair{"p3", 1}}) {
        auto* item = new BRCompareViewItem();
        item->key = k(name);
        item->position = pos;
        items->insertItem(item);
        item->Release();
    }
    QList<VXExploreKey> order;
    for (BRCompareViewItem* item : items->sortedItems())
        order << item->key;
    EXPECT_EQ(names(order), "p2 p3 p1");
    // The index counts in position order, so 1 is p3 and not p2, the second one inserted. One past
    // the end gives null.
    EXPECT_EQ(items->itemAtIndex(1)->key, k("p3"));
    EXPECT_EQ(items->itemAtIndex(3), nullptr);

    items->setCurrentKey(k("p3"));
    EXPECT_TRUE(items->itemForKey(k("p3"))->current);
    EXPECT_FALSE(items->itemForKey(k("p1"))->current);
    items->setCurrentKey(k("p9")); // no item: no current photo
    EXPECT_FALSE(items->currentKey().isValid());
    EXPECT_FALSE(items->itemForKey(k("p3"))->current);

    items->setCurrentKey(k("p1"));
    BRCompareViewItems* copy = nullptr;
    ASSERT_EQ(items->copyItems(&copy), kVXNoErr);
    EXPECT_EQ(copy->count(), 3);
    EXPECT_EQ(copy->currentKey(), k("p1"));
    // The copy is deep: it has items of its own, with the current key and the current flag carried
    // over, so changes to one collection do not reach the other.
    EXPECT_NE(copy->itemForKey(k("p1")), items->itemForKey(k("p1")));
    EXPECT_TRUE(copy->itemForKey(k("p1"))->current);

    // Removing the current photo also clears the current key, which would otherwise name an item
    // that is gone.
    EXPECT_TRUE(items->removeItem(k("p1")));
    EXPECT_FALSE(items->currentKey().isValid());
    EXPECT_EQ(copy->count(), 3); // the copy stands alone
    copy->Release();
    items->Release();
}

// ---- Iterator ---------------------------------------------------------------------------

class CompareIterator : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        grid = std::make_unique<TessolBrowserController>(view.get(), &model);
        // The iterator sees the selection, the columns and the source through these callbacks.
        // They read the fixture when called, so a test may change `columns` without setting them
        // up again.
        callbacks.orderedKeys = [this] { return grid->sortedSelectionKeys(); };
        callbacks.columnCount = [this] { return columns; };
        // In these tests a key starting with f counts as a folder: it can be selected in the grid
        // but must not become the compared photo.
        callbacks.isSelectable = [this](const VXExploreKey& key) {
            return grid->gridKeysContains(key) && !key.value().startsWith('f');
        };
        callbacks.selectionChanged = [this] { ++changes; };
        callbacks.allKeys = [this](QList<VXExploreKey>& keys) { keys = grid->sortedKeys(); };
    }
    // Selects the keys first and then picks the current one separately, since the two are
    // independent: "p1 f1 p3" may be selected with p3 current. The change count restarts so that
    // each call begins from zero.
    void show(const QString& keys, const QString& selected, const QString& current) {
        grid->setKeys(ks(keys));
        grid->selectBrowseItems(ks(selected), true, 0);
        if (!current.isEmpty()) grid->selectBrowseItem(k(current), true, 1);
        it = std::make_unique<BRCompareViewIterator>(grid.get(), &callbacks);
        changes = 0;
    }
    QString current() const { return grid->mostSelectedKey().value(); }

    TessolBrowserModel model;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<TessolBrowserController> grid;
    BRCompareViewIteratorCallbacks callbacks;
    std::unique_ptr<BRCompareViewIterator> it;
    int columns = 1;
    int changes = 0;
};

TEST_F(CompareIterator, RowSteps) {
    // A step moves by `columns` places among the selected photos in order. From p2 (index 1) with
    // 3 columns, down lands on index 4, p5; from p5 it would be index 7 of 6, so nothing moves.
    // With the folder in the selection and 2 columns, p1 goes to p3; counting f1 would give p2.
    // Zero columns, as before any layout, must not move either.
    struct Row {
        const char* keys;
        const char* selected;
        const char* start;
        int columns;
        bool down;
        const char* expected; // empty: nothing changes
    } rows[] = {
        {"p1 p2", "p1 p2", "p2", 1, false, "p1"},
        {"p1 p2", "p1 p2", "p1", 1, true, "p2"},
        {"p1 p2 p3 p4 p5 p6", "p1 p2 p3 p4 p5 p6", "p5", 3, true, ""},
        {"p1 p2 p3 p4 p5 p6", "p1 p2 p3 p4 p5 p6", "p2", 3, true, "p5"},
        {"p1 p2 p3 p4 p5 p6", "p1 p2 p3 p4 p5 p6", "p5", 3, false, "p2"},
        // A folder in the selection is not counted.
        {"p1 f1 p2 p3", "p1 f1 p2 p3", "p1", 2, true, "p3"},
        {"p1 p2", "p1 p2", "p1", 0, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.keys) + " from " + row.start);
        columns = row.columns;
        show(row.keys, row.selected, row.start);
        const bool moved = row.down ? it->selectDownBrowseItem() : it->selectUpBrowseItem();
        // An empty expected string starts with the terminating zero, so this compares the result
        // with "a move was expected". A refused step must also leave the current photo alone and
        // report no change.
        EXPECT_EQ(moved, *row.expected != 0);
        EXPECT_EQ(current(), *row.expected ? QString(row.expected) : QString(row.start));
        EXPECT_EQ(changes, moved ? 1 : 0);
        EXPECT_EQ(grid->selectionKeys().size(), ks(row.selected).size()) << "the selection is kept";
    }
}

TEST_F(CompareIterator, LeftAndRightWrapAmongTheComparedAndStepTheSourceForOne) {
    // Only p1 and p3 take part: p2 and p4 are in the grid but not selected, and f1 is no photo.
    // Next from p3 therefore wraps to p1, and previous from p1 wraps back to p3.
    show("p1 f1 p2 p3 p4", "p1 f1 p3", "p3");
    EXPECT_TRUE(it->selectNextBrowseItem());
    EXPECT_EQ(current(), "p1"); // wrapped, the folder skipped
    EXPECT_TRUE(it->selectPreviousBrowseItem());
    EXPECT_EQ(current(), "p3");
    EXPECT_EQ(changes, 2);

    // One photo compared: the next photo of the grid takes its place.
    show("p1 f1 p2 p3", "p1", "p1");
    // With one photo the steps walk all the grid's keys and replace the selection: p1 passes f1
    // and gives p2, then p3. Unlike the steps among several photos, this walk does not wrap.
    EXPECT_TRUE(it->selectNextBrowseItem());
    EXPECT_EQ(names(grid->selectionKeys()), "p2");
    EXPECT_TRUE(it->selectNextBrowseItem());
    EXPECT_EQ(names(grid->selectionKeys()), "p3");
    EXPECT_FALSE(it->selectNextBrowseItem()); // the end of the grid
    EXPECT_EQ(names(grid->selectionKeys()), "p3");
}

TEST_F(CompareIterator, DeselectNeverEmptiesAndSelectMakesCurrent) {
    show("p1 p2 p3", "p2", "p2");
    // The comparison must keep at least one photo, so taking out the last one is refused and no
    // change is reported.
    EXPECT_FALSE(it->deselectBrowseItem(k("p2")));
    EXPECT_EQ(names(grid->selectionKeys()), "p2");
    EXPECT_EQ(changes, 0);

    show("p1 p2 p3", "p1 p2", "p2");
    // p3 is not selected yet: choosing it adds it to the selection as well as making it current,
    // which is why p2 and p3 remain once p1 is taken out.
    EXPECT_TRUE(it->selectBrowseItem(k("p3")));
    EXPECT_EQ(current(), "p3");
    EXPECT_FALSE(it->selectBrowseItem(k("p3"))); // already current
    EXPECT_FALSE(it->selectBrowseItem(VXExploreKey()));
    EXPECT_TRUE(it->deselectBrowseItem(k("p1")));
    EXPECT_EQ(names(grid->selectionKeys()), "p2 p3");
}

TEST_F(CompareIterator, ValidSelectionIsRestoredOrReported) {
    // A folder current: the iterator moves to a photo of the selection.
    show("f1 p1 p2", "f1 p2", "f1");
    // The photo is looked for in the selection first: p2 is chosen although p1 comes earlier in
    // the grid, because p1 is not selected.
    EXPECT_TRUE(it->ensureValidSelection());
    EXPECT_EQ(current(), "p2");
    // Nothing selectable at all: false, and the steps do nothing.
    show("f1 f2", "f1", "f1");
    EXPECT_FALSE(it->ensureValidSelection());
    EXPECT_FALSE(it->selectNextBrowseItem());
    // An iterator without a grid must answer false from these calls and not touch the missing
    // controller.
    BRCompareViewIterator none(nullptr, &callbacks);
    EXPECT_FALSE(none.ensureValidSelection());
    EXPECT_FALSE(none.selectNextBrowseItem());
    EXPECT_FALSE(none.selectDownBrowseItem());
}

// ---- Load thread ------------------------------------------------------------------------

BRCompareViewLoadCmdJob* newJob(const char* key, BRCompareViewLoadCmdJob::Builder builder) {
    // The caller gets the job with one reference and releases it after adding, as the thread's
    // queue keeps its own. An empty builder leaves the job to build from the document given to it.
    auto* job = new BRCompareViewLoadCmdJob();
    job->key = k(key);
    job->builder = std::move(builder);
    return job;
}

VXResult fakeBuild(BRCompareViewLoadCmdJob&, VXCoreStackDocCtrlr** out) {
    *out = new PCStackDocCtrlr();
    return kVXNoErr;
}

TEST(CompareLoadCmd, BuildsRealPhotosAndSurvivesBadDocuments) {
    BRCompareViewLoadCmd cmd;
    cmd.start();
    QMutex lock;
    QStringList completed;
    std::mutex m;
    std::condition_variable cv;
    int finished = 0;
    // The completion runs for the load thread's jobs while the test goes on, so the list is
    // locked. The lambda has to return void, because a failing ASSERT_TRUE returns from it.
    auto done = [&](BRCompareViewLoadCmdJob* job) {
        QMutexLocker l(&lock);
        ASSERT_TRUE(job->stackController());
        const VXRectF r = job->stackController()->origImageRectAt100();
        completed << QStringLiteral("%1 %2x%3").arg(job->key.value()).arg(r.width).arg(r.height);
    };

    VXDocRef cat = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(testfiles::imageFixture("cat.jpg").toUtf8().constData(), nullptr,
                                             nullptr, &cat),
              kVXNoErr);
    const VXRect bounds = VXDocGetBounds(cat);
    // An empty document (no pixels: a corrupt or unsupported photo) fails
    // without its completion; the next job still runs.
    VXDocRef empty = VXDocCreateWithParams(VXRect{0, 0, 8, 8}, kVXColorSpaceRGB, 8, 3, 0, 72, 72);
    ASSERT_TRUE(empty);
    // Each case has a key of its own, since a newer job for the same photo would withdraw one
    // still queued. The photo that can be built comes last, after a job with no document and one
    // with an empty document.
    struct Case {
        const char* key;
        VXDocRef doc;
    } cases[] = {{"p0", nullptr}, {"p1", empty}, {"p2", cat}};
    for (const Case& c : cases) {
        auto* job = newJob(c.key, {});
        job->setDocument(c.doc);
        job->completion = done;
        EXPECT_EQ(cmd.addJob(job), kVXNoErr);
        job->Release();
    }
    // A last marker job tells when the queue ran through.
    auto* marker = newJob("p9", fakeBuild);
    marker->completion = [&](BRCompareViewLoadCmdJob*) {
        std::lock_guard<std::mutex> g(m);
        ++finished;
        cv.notify_all();
    };
    cmd.addJob(marker);
    marker->Release();
    {
        // The predicate matters: the marker may complete before this wait begins, and its
        // notification would then be missed. Jobs run in the order added, so the list is complete
        // once the marker is done.
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return finished == 1; });
    }
    EXPECT_EQ(completed, QStringList{QStringLiteral("p2 %1x%2").arg(bounds.width).arg(bounds.height)});
    // The thread must end here: `cmd` is declared before the locks and the list that the
    // completions use, so it would be destroyed after them.
    cmd.stopAndWait();
    if (empty) VXDocRelease(empty);
    VXDocRelease(cat);
}

TEST(CompareLoadCmd, NewerJobForAPhotoWithdrawsTheQueuedOneAndStopWaitsForTheRunningJob) {
    BRCompareViewLoadCmd cmd;
    std::mutex m;
    std::condition_variable cv;
    bool started = false, release = false;
    std::atomic<int> built{0};
    QStringList ran;
    QMutex ranLock;
    // The first job holds the thread until told.
    auto* blocker = newJob("p0", [&](BRCompareViewLoadCmdJob& job, VXCoreStackDocCtrlr** out) {
        {
            // Reports that the job is running, then waits. Waiting gives up the mutex, which lets
            // the test thread see `started` and later set `release`.
            std::unique_lock<std::mutex> g(m);
            started = true;
            cv.notify_all();
            cv.wait(g, [&] { return release; });
        }
        ++built;
        return fakeBuild(job, out);
    });
    auto record = [&](BRCompareViewLoadCmdJob* job) {
        QMutexLocker l(&ranLock);
        // Writes the key followed by the canvas width, to tell jobs for the same photo apart: the
        // blocker gives "p00", the second p1 job would give "p12".
        ran << job->key.value() + QString::number(job->canvasWidth);
    };
    blocker->completion = record;
    cmd.start();
    cmd.addJob(blocker);
    blocker->Release();
    {
        // Jobs may be added only once the blocker has left the queue; otherwise it could still be
        // counted below and the queue would hold 2.
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return started; });
    }
    for (int w : {1, 2}) {
        auto* job = newJob("p1", fakeBuild);
        job->canvasWidth = w;
        job->completion = record;
        cmd.addJob(job);
        job->Release();
    }
    // Two jobs were added for p1 and one is left: the second took the place of the first. The
    // running blocker is not counted.
    EXPECT_EQ(cmd.queuedCount(), 1);
    // Stopping while the blocker runs: the wait ends only after it finished,
    // and the queued job is never started (the blocker is let go only once
    // the stop was asked for).
    std::thread stopper([&] { cmd.stopAndWait(); });
    while (!cmd.stopRequested())
        std::this_thread::yield();
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
        cv.notify_all();
    }
    stopper.join();
    // Only the blocker's builder counts, so 1 shows that the running job was finished despite the
    // stop. Its completion ran too, as "p00" below shows; the p1 job left no entry.
    EXPECT_EQ(built.load(), 1);
    EXPECT_TRUE(cmd.isFinished());
    EXPECT_EQ(ran, QStringList{"p00"});
}

TEST(CompareLoadCmd, StopOnAnIdleThreadReturns) {
    BRCompareViewLoadCmd cmd;
    cmd.start();
    // A thread sleeping on an empty queue has to be woken by the stop, or this call would hang.
    cmd.stopAndWait();
    EXPECT_TRUE(cmd.isFinished());
    BRCompareViewLoadCmd never; // never started: nothing to wait for
    never.stopAndWait();
}

} // namespace

// A loaded photo turned in place turns the way browse turned it: from the
// old orientation to the new, as the grid and a fresh render show it.
TEST(CompareStackTurn, ThePixelsTurnFromTheOldOrientationToTheNew) {
    // A quarter clockwise takes (x, y) in an image of height h to (h-1-y, x). The marked pixel (0,
    // 0) of the 6x4 image goes to (3, 0) in 4x6; a further quarter, now with h = 6, takes it to
    // (5, 3) in 6x4.
    struct Case {
        int32_t from, to;
        QPoint corner; // where the stored top-left pixel lies after the turn
        QSize size;
    } cases[] = {
        {1, 6, {3, 0}, {4, 6}}, // a quarter clockwise
        {1, 8, {0, 5}, {4, 6}}, // a quarter counter-clockwise
        {1, 3, {5, 3}, {6, 4}}, // a half turn
        {6, 3, {5, 3}, {6, 4}}, // from a clockwise turn, a quarter more
        {6, 1, {0, 0}, {6, 4}}, // and back (an undo)
    };
    for (const Case& c : cases) {
        VXImageRef image = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 6, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                           &image),
                  kVXNoErr);
        *VXImageGetSamplePointer(image, 0, 0, 0) = 255;
        VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, 6, 4}, kVXImageModeRGB, 8, 3, 1, 72, 72);
        ASSERT_TRUE(doc);
        // The document gets its pixels through the thumbnail; nothing else writes any. It keeps
        // the image, so the test's reference can go right after.
        VXDocSetThumbnail(doc, image);
        VXImageRelease(image);
        auto* job = newJob("p1", {});
        // The job holds a reference of its own: the test releases the document before the
        // controller is built from it.
        job->setDocument(doc);
        VXDocRelease(doc);
        // Builds on this thread, without the load thread. The controller stays the job's, so it is
        // used without a release and only until the job is released at the end of the loop.
        ASSERT_EQ(job->buildController(), kVXNoErr);
        VXCoreStackDocCtrlr* ctrlr = job->stackController();
        ASSERT_TRUE(ctrlr);
        // A photo shown in `from` holds its pixels turned by it already.
        if (c.from != 1) ASSERT_EQ(BRTurnStackController(ctrlr, 1, c.from), kVXNoErr);
        ASSERT_EQ(BRTurnStackController(ctrlr, c.from, c.to), kVXNoErr);
        VXImageRef turned = ctrlr->targetStackCtrlr()->base100Image();
        ASSERT_TRUE(turned);
        EXPECT_EQ(QSize(VXImageGetWidth(turned), VXImageGetHeight(turned)), c.size) << c.from << "->" << c.to;
        // Stays (-1, -1), which matches no expected corner, when the bright pixel is not found.
        // The threshold of 128 separates the marked 255 from the dark rest.
        QPoint found(-1, -1);
        for (int y = 0; y < VXImageGetHeight(turned); ++y)
            for (int x = 0; x < VXImageGetWidth(turned); ++x)
                if (*VXImageGetSamplePointer(turned, x, y, 0) > 128) found = QPoint(x, y);
        EXPECT_EQ(found, c.corner) << c.from << "->" << c.to;
        job->Release();
    }
}
