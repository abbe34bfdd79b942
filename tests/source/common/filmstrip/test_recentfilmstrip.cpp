// The recent-photos strip and the stand-alone edit controller in a test host
// that plays the light-browse view, over a real catalog of small JPEGs and
// a paused preview service: one preview job per key however often it is
// asked for, the browse model's thumbnail when a job yields nothing, a
// finished preview kept, no selection by the user and no filmstrip menu in
// the recent strip, and one photo always selected in the stand-alone strip.

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "../../../../bench/support/benchphoto.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/browser/TessolFilmstripModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vxrecentfilmstrip.h"
#include "vxrecentfilmstripleader.h"
#include "vxstandaloneeditfilmstripcontroller.h"

namespace {

using Keys = QList<VXExploreKey>;

// The caller owns the returned reference and has to release it, as the kept-preview test does
// after `jobDone`.
VXImageRef makeImage(int w, int h) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2({0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    return image;
}

// A recent leader whose fallback (the browse model's thumbnail) is a known
// image, counted.
class CountingLeader : public VXRecentFilmstripLeader {
public:
    using VXRecentFilmstripLeader::VXRecentFilmstripLeader;
    // Counts calls of the override below, so a test can tell an image taken from the browse model
    // from one a finished job left behind.
    int fallbacks = 0;

protected:
    // Marks the image valid and returns one of 20 by 10. The test's job image is 64 by 48, so the
    // size alone shows which source an answer came from.
    VXImageRef fallbackThumbnail(const VXExploreKey&, const QSize&, TessolBrowserRenderContext*, bool,
                                 bool* valid, int32_t*) override {
        ++fallbacks;
        *valid = true;
        return makeImage(20, 10);
    }
};

// The service and the leader are reference-counted raw pointers, while the view and the strip are
// owned by `unique_ptr`. The mix is why `TearDown` takes them apart by hand instead of leaving it
// to the member destructors.
class RecentStrip : public ::testing::Test {
protected:
    static constexpr int kPhotos = 4;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        // The store lies in this test's own temporary folder, so no photo from another test is in
        // the catalog.
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(mDir.path() + "/photos");
        Keys keys;
        for (int i = 0; i < kPhotos; ++i) {
            const QString path = mDir.path() + QString("/photos/r%1.jpg").arg(i);
            ASSERT_TRUE(benchphoto::writeJpeg(path, 48, 32));
            bool found = false;
            // The photo is entered in the catalog first, and its key is then looked up by the same
            // path.
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
            VXExploreKey key;
            ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &key), kVXNoErr);
            keys.append(key);
        }
        mKeys = keys;
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        // Jobs wait while the service is paused: what is queued stays
        // pending for the test to count.
        svc->pause();
        view = std::make_unique<TessolGraphicsView>();
        view->resize(600, 110);
        // The strip works on a view it does not own, so the view has to outlive it.
        strip = std::make_unique<VXRecentFilmstrip>(view.get());
        leader = new CountingLeader(catalog(), svc, nullptr);
        auto* results = new VXExploreResultView();
        results->setSortedResultList(mKeys);
        strip->setLeader(leader);
        leader->setResultView(results);
        results->Release();
        view->show();
        // Lets the shown view paint. Painting itself asks for previews, so a test may start with
        // jobs already pending and must not assume a count of zero.
        scalora_test::pumpFor(10);
    }
    void TearDown() override {
        // The order matters: the strip lets go of the leader, then goes before the view it was
        // built on. The leader is released before the service it was given is shut down, and the
        // catalog goes last, with the shared instance cleared for the next test.
        strip->setLeader(nullptr);
        strip.reset();
        view.reset();
        if (leader) leader->Release();
        svc->shutdown();
        svc->Release();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }

    QTemporaryDir mDir;
    Keys mKeys;
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<VXRecentFilmstrip> strip;
    CountingLeader* leader = nullptr;
};

} // namespace

TEST_F(RecentStrip, ShowsTheRecentPhotosByNameAndAsksOnePreviewPerKey) {
    EXPECT_EQ(strip->controller()->itemCount(), kPhotos);
    EXPECT_EQ(leader->labelForItem(mKeys[1], TessolBrowserLabelType(0)), "r1.jpg");
    EXPECT_TRUE(leader->getObjectPathByID(mKeys[2]).toString().endsWith("r2.jpg"));
    // A key the catalog does not know gives an empty label rather than an error.
    EXPECT_TRUE(leader->labelForItem(VXExploreKey("nowhere", 0, 2), TessolBrowserLabelType(0)).isEmpty());
    // Painting asked for every shown photo once; prefetching twice and
    // painting again ask for nothing more.
    const int32_t afterPaint = leader->pendingJobCount();
    // Only an upper bound holds here, since painting need not have reached each photo yet.
    EXPECT_LE(afterPaint, kPhotos);
    // The first call fills up whatever painting left out, the second finds each key already
    // pending. Were a job queued per request, two calls over four keys would leave at least eight.
    ASSERT_EQ(strip->prefetchThumbnails(QString(), mKeys), kVXNoErr);
    ASSERT_EQ(strip->prefetchThumbnails(QString(), mKeys), kVXNoErr);
    EXPECT_EQ(leader->pendingJobCount(), kPhotos);
    bool valid = false;
    int32_t serial = 0;
    // While the job is pending the answer is a null image, and asking adds no second job for the
    // key.
    EXPECT_TRUE(leader->imageForItem(mKeys[0], QSize(80, 60), nullptr, false, valid, serial).isNull());
    EXPECT_EQ(leader->pendingJobCount(), kPhotos);
    // Without a leader nothing is asked.
    strip->setLeader(nullptr);
    // `TearDown` detaches the leader once more after this, so `setLeader` has to accept null twice
    // in a row.
    EXPECT_EQ(strip->prefetchThumbnails(QString(), mKeys), kVXErrNullObject);
}

TEST_F(RecentStrip, AJobWithoutAPreviewFallsBackToTheBrowseThumbnailAndAFinishedOneIsKept) {
    ASSERT_EQ(strip->prefetchThumbnails(QString(), mKeys), kVXNoErr);
    QSignalSpy ready(strip->controller(), &TessolBrowserController::visibleKeysChanged);
    VXPreviewSvcJobResult none;
    none.result = kVXErrFormatCorrupt;
    // The test plays the paused service and reports the result itself. An error without images
    // still ends the job, so the pending count drops from 4 to 3.
    leader->jobDone(mKeys[0], none);
    EXPECT_EQ(leader->outcomeFor(mKeys[0]), VXRecentFilmstripLeader::kOutcomeNone);
    EXPECT_EQ(leader->pendingJobCount(), kPhotos - 1);
    bool valid = false;
    int32_t serial = 0;
    const QImage fallback = leader->imageForItem(mKeys[0], QSize(80, 60), nullptr, false, valid, serial);
    // The fallback keeps its 20 by 10 although the cell is 80 by 60: it is not enlarged.
    EXPECT_EQ(fallback.size(), QSize(20, 10));
    EXPECT_EQ(leader->fallbacks, 1);

    VXPreviewSvcJobResult made;
    made.images.push_back(makeImage(64, 48));
    leader->jobDone(mKeys[1], made);
    // The test gives up its reference before asking for the preview, so the image served below
    // cannot depend on the caller keeping it alive.
    VXImageRelease(made.images.front());
    EXPECT_EQ(leader->outcomeFor(mKeys[1]), VXRecentFilmstripLeader::kOutcomeImage);
    const QImage kept = leader->imageForItem(mKeys[1], QSize(32, 32), nullptr, false, valid, serial);
    // 64 by 48 into a cell of 32 by 32 is scaled by one half, which gives 32 by 24 and keeps the
    // proportions.
    EXPECT_EQ(kept.size(), QSize(32, 24)) << "fitted into the cell";
    EXPECT_EQ(leader->fallbacks, 1);
    // The strip hears of finished jobs on the GUI thread.
    scalora_test::pumpFor(20);
    // Clearing drops the jobs still pending for the last two keys and also the outcomes already
    // stored, so `outcomeFor` answers -1 as for a key without a result.
    leader->clearJobs();
    EXPECT_EQ(leader->pendingJobCount(), 0);
    EXPECT_EQ(leader->outcomeFor(mKeys[1]), -1);
}

TEST_F(RecentStrip, NothingIsSelectedByTheUserAndRightClicksAreLeftToTheView) {
    QSignalSpy menus(strip->controller(), &TessolBrowserController::rightClickSignal);
    // A plain click and a Ctrl click take different selection paths, and neither may leave
    // anything selected.
    strip->controller()->itemClicked(1, Qt::NoModifier);
    strip->controller()->itemClicked(2, Qt::ControlModifier);
    EXPECT_EQ(strip->controller()->browserSelectionCount(), 0);
    strip->controller()->rightClickSlot(QPoint(5, 5));
    strip->controller()->shiftRightClickSlot(QPoint(5, 5));
    EXPECT_EQ(menus.count(), 0);
    QList<VXExploreKey> activated;
    // The callback writes to a local list, so no key may be activated after the test body has
    // returned.
    leader->setActivationCallback([&activated](const VXExploreKey& key) { activated << key; });
    // Activation goes through the leader and needs no selection, which is still empty here.
    leader->activateKey(mKeys[3]);
    EXPECT_EQ(activated, Keys{mKeys[3]});
    // Hiding the strip hides the view it was given.
    strip->setVisible(false);
    EXPECT_TRUE(view->isHidden());
}

TEST(StandaloneEditStrip, KeepsOnePhotoSelectedAndOpensTheMenuOnARightClickOnly) {
    TessolFilmstripModel model;
    TessolGraphicsView view;
    view.resize(500, 110);
    VXStandaloneEditFilmstripController controller(&view, &model);
    controller.setKeys({VXExploreKey("a", 0, 2), VXExploreKey("b", 0, 2)});
    controller.itemClicked(0, Qt::NoModifier);
    ASSERT_EQ(controller.browserSelectionCount(), 1);
    // Ctrl toggles, and "a" is the only photo selected, so the click is refused and the count
    // stays at 1. The next Ctrl click adds "b" and gives 2.
    controller.itemClicked(0, Qt::ControlModifier); // would leave none
    EXPECT_EQ(controller.browserSelectionCount(), 1);
    controller.itemClicked(1, Qt::ControlModifier);
    EXPECT_EQ(controller.browserSelectionCount(), 2);
    QSignalSpy menus(&controller, &TessolBrowserController::rightClickSignal);
    // The shift click comes first, while the count is still 0, so the single signal counted at the
    // end can only come from the plain right click.
    controller.shiftRightClickSlot(QPoint(1, 1));
    EXPECT_EQ(menus.count(), 0);
    controller.rightClickSlot(QPoint(1, 1));
    EXPECT_EQ(menus.count(), 1);
}
