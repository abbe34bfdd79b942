// The detail view's iterator over a real (offscreen) grid controller whose
// keys are photos and folders: walks of the whole grid and of a selection,
// folders skipped, wrap-around both ways, an empty grid, removed and
// renamed keys, the shown photo leaving, and readers on another thread.
// Then the browse controller's own iterator over a real catalogued folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <thread>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcomparecontroller.h"
#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "brfakes.h"
#include "brfullscreenpreviewcontroller.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "brviewlocation.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "explorekeys.h"

namespace {

using scalora_test::k;
using scalora_test::ks;
using scalora_test::names;

class DetailIterator : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        controller = std::make_unique<TessolBrowserController>(view.get(), &model);
        it = std::make_unique<BRDetailViewIterator>(controller.get(), &model);
        QObject::connect(it.get(), &BRDetailViewIterator::imageChanged,
                         [this](const VXExploreKey& key) { shown << key.value(); });
        QObject::connect(it.get(), &BRDetailViewIterator::emptySelection, [this] { ++empties; });
    }
    void TearDown() override {
        it.reset();
        controller.reset();
        view.reset();
    }
    // The grid shows the keys, the named ones selected (the last current),
    // and the iterator, emptied first, is rebuilt for it.
    void show(const QString& grid, const QString& selected) {
        it->clear();
        controller->setKeys(ks(grid));
        if (!selected.isEmpty()) controller->selectBrowseItems(ks(selected), true, 1);
        it->reset(false);
        shown.clear();
        empties = 0;
    }
    QString gridSelection() const { return names(controller->selectionKeys()); }

    TessolBrowserModel model;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<TessolBrowserController> controller;
    std::unique_ptr<BRDetailViewIterator> it;
    QStringList shown;
    int empties = 0;
};

// Each step ('n' next, 'p' previous) and the photo it lands on; over the
// whole grid the grid selection follows, over a selection it is left alone.
struct WalkCase {
    const char* name;
    const char* grid;
    const char* selected;
    const char* steps;
    const char* landed; // one key per step ("-" for none)
    bool selectionWalk;
};

TEST_F(DetailIterator, StepsSkipFoldersStopAtTheEndsOfTheGridAndWrapOverASelection) {
    const WalkCase cases[] = {
        {"whole grid stops at both ends", "f0 p1 p2 f3 p4", "p1", "nnnpppp", "p2 p4 p4 p2 p1 p1 p1", false},
        {"selection wraps both ways", "p0 p1 f2 p3 p4", "p1 f2 p4", "nnppp", "p1 p4 p1 p4 p1", true},
        {"selection of photos among others", "p0 p1 p2 p3", "p0 p2", "nnp", "p0 p2 p0", true},
        {"empty grid", "", "", "npn", "- - -", false},
        {"nothing selected: no walk", "p0 p1", "", "pn", "- -", false},
        // Only folders selected: the walk never shows one of them.
        {"selection of folders", "f0 f1 p2", "f0 f1", "np", "- -", true},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.grid, c.selected);
        EXPECT_EQ(it->iteratingSelection(), c.selectionWalk);
        EXPECT_FALSE(it->currentKey().value().startsWith('f'));
        const QString selectionBefore = gridSelection();
        const QStringList expected = QString(c.landed).split(' ');
        const QString steps(c.steps);
        for (int i = 0; i < steps.size(); ++i) {
            VXExploreKey out;
            const VXExploreKey got = steps[i] == 'n' ? it->next(&out, true) : it->previous(&out, true);
            const QString want = expected[i] == "-" ? QString() : expected[i];
            EXPECT_EQ(got.value(), want) << "step " << i;
            EXPECT_EQ(out, got);
            EXPECT_EQ(it->currentKey(), got);
            EXPECT_EQ(it->direction(), steps[i] == 'n' ? 1 : 0);
            // The view hears of every step, also one that stays.
            EXPECT_EQ(shown.value(i), want);
            EXPECT_EQ(gridSelection(), c.selectionWalk ? selectionBefore : want);
        }
        if (c.selectionWalk) {
            EXPECT_TRUE(it->hasNext() && it->hasPrevious());
        }
    }
}

TEST_F(DetailIterator, EmptyGridAnswersNothingAndNeverFails) {
    show("", "");
    EXPECT_FALSE(it->hasCurrent());
    EXPECT_TRUE(it->currentKey().value().isEmpty());
    EXPECT_FALSE(it->hasNext());
    EXPECT_FALSE(it->hasPrevious());
    EXPECT_EQ(it->count(), 0);
    EXPECT_EQ(it->photoCount(), 0);
    EXPECT_TRUE(it->nextKeys(8, {}).isEmpty());
    EXPECT_TRUE(it->previousKeys(8, k("p0")).isEmpty());
    EXPECT_FALSE(it->setCurrentKey(k("p0"), true));
    it->removeKey(k("p0"));
    it->deselectCurrent();
    EXPECT_EQ(empties, 1);
    EXPECT_TRUE(it->viewIterator()->currentKey().value().isEmpty());
}

TEST_F(DetailIterator, CountsAndNeighboursLeaveFoldersOutAndNeverWrap) {
    show("p0 f1 p2 p3 f4 p5 p6", "p3");
    EXPECT_EQ(it->count(), 7);
    EXPECT_EQ(it->photoCount(), 5);
    EXPECT_EQ(it->currentPosition(), 3);
    EXPECT_TRUE(it->hasNext());
    EXPECT_TRUE(it->hasPrevious());

    struct Case {
        const char* start;
        const char* next8;
        const char* previous8;
    } const cases[] = {
        {"", "p5 p6", "p2 p0"},       // the current photo
        {"p5", "p6", "p3 p2 p0"},     // near the end: fewer than asked
        {"p0", "p2 p3 p5 p6", ""},    // the first photo
        {"p9", "p0 p2 p3 p5 p6", ""}, // not in the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const VXExploreKey start = QString(c.start).isEmpty() ? VXExploreKey() : k(c.start);
        EXPECT_EQ(names(it->nextKeys(8, start)), c.next8);
        EXPECT_EQ(names(it->previousKeys(8, start)), c.previous8);
        EXPECT_EQ(names(it->viewIterator()->nextKeys(8, start)), c.next8);
        EXPECT_EQ(names(it->viewIterator()->previousKeys(8, start)), c.previous8);
    }
    EXPECT_EQ(it->nextKeyAfter(k("p3")), k("p5"));
    EXPECT_EQ(it->previousKey(k("p2")), k("p0"));
    EXPECT_TRUE(it->nextKey(k("p6")).value().isEmpty());

    // A key outside the list: no current photo, and the view is told so.
    EXPECT_FALSE(it->setCurrentKey(k("p9"), true));
    EXPECT_FALSE(it->hasCurrent());
    EXPECT_EQ(shown, QStringList{QString()});
    EXPECT_EQ(it->currentPosition(), 5);
    EXPECT_TRUE(it->nextKeys(8, {}).isEmpty());
    // With no photo, next starts at the first photo.
    EXPECT_EQ(it->next(nullptr, false), k("p0"));
}

TEST_F(DetailIterator, ReadersOnAnotherThreadSeeTheWalk) {
    show("p0 p1 p2", "p1");
    IVXQtCoreViewIterator* core = it->viewIterator();
    VXExploreKey current;
    QList<VXExploreKey> after, before;
    int direction = -1;
    std::thread reader([&] {
        current = core->currentKey();
        after = core->nextKeys(8, {});
        before = core->previousKeys(8, {});
        direction = core->direction();
    });
    reader.join();
    EXPECT_EQ(current, k("p1"));
    EXPECT_EQ(names(after), "p2");
    EXPECT_EQ(names(before), "p0");
    EXPECT_EQ(direction, 1);
    EXPECT_TRUE(core->objectPath(k("p1")).isEmpty()); // the bare model knows no files
}

TEST_F(DetailIterator, ListenerThatReadsTheIteratorBackIsNeverBlocked) {
    // Every signal is sent with the lock released, so a directly connected
    // listener may ask for the neighbours (as the preflight does).
    QStringList seen;
    QObject::connect(it.get(), &BRDetailViewIterator::imageChanged,
                     [&](const VXExploreKey&) { seen << names(it->nextKeys(8, {})); });
    // A selection whose current item is a folder: the walk moves on to a
    // photo at once.
    controller->setKeys(ks("p0 f1 p2 p3"));
    controller->selectBrowseItems(ks("p0 p2 f1"), true, 1);
    ASSERT_EQ(controller->mostSelectedKey(), k("f1"));
    seen.clear();
    it->reset(false);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_FALSE(it->currentKey().value().startsWith('f'));
    // The shown photo leaves the grid.
    show("p0 p1 p2", "p1");
    seen.clear();
    controller->removeKeysFromView({k("p1")});
    EXPECT_EQ(it->currentKey(), k("p2"));
    EXPECT_EQ(seen, QStringList{QString()});
}

// The shown photo leaves the grid: the photo that took its place shows and
// is selected, or the view hears that nothing is left.
TEST_F(DetailIterator, ShownPhotoLeavingTheGridGivesWayToTheNextOne) {
    struct Case {
        const char* grid;
        const char* current;
        const char* leaving;
        const char* landed; // "" with nothing left
    } const cases[] = {
        {"p0 p1 p2 p3", "p1", "p1", "p2"},  {"p0 p1 p2 p3", "p3", "p3", "p2"},
        {"p0 f1 p2", "p2", "p2", "p0"}, // never the folder before it
        {"p0 p1 p2", "p1", "p0 p1 p2", ""}, {"f0 p1", "p1", "p1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.grid) + " without " + c.leaving);
        show(c.grid, c.current);
        controller->removeKeysFromView(ks(c.leaving));
        EXPECT_EQ(it->currentKey().value(), c.landed);
        if (QString(c.landed).isEmpty()) {
            EXPECT_EQ(empties, 1);
            EXPECT_TRUE(shown.isEmpty());
        } else {
            EXPECT_EQ(shown, QStringList{c.landed});
            EXPECT_EQ(gridSelection(), c.landed);
        }
    }
}

// The grid got new keys without the shown photo, and the user then picks one
// of them: the picked photo is the current one and stays selected (it was
// replaced by the first photo, as if the shown one had just left).
TEST_F(DetailIterator, APhotoPickedAfterTheShownOneLeftStaysPicked) {
    show("p0 p1 p2 p3", "p1");
    controller->setKeys(ks("p4 p5 p6"));
    controller->selectBrowseItems(ks("p6"), true, 1);
    EXPECT_EQ(gridSelection(), "p6");
    EXPECT_EQ(it->currentKey().value(), "p6");
    EXPECT_EQ(empties, 0);
}

TEST_F(DetailIterator, DeselectingTheShownPhotoWalksOnOrEnds) {
    struct Case {
        const char* name;
        const char* grid;
        const char* selected; // the last is shown
        const char* landed;
        bool selectionWalkAfter;
        int empties;
    } const cases[] = {
        {"selection of three", "p0 p1 p2 p3", "p0 p2 p1", "p2", true, 0},
        {"selection of three, last shown", "p0 p1 p2", "p0 p1 p2", "p0", true, 0},
        {"selection of two", "p0 p1 p2 p3", "p0 p2", "p0", false, 0},
        {"whole grid", "p0 p1 p2", "p1", "", false, 1},
        // Only folders stay selected: nothing is left to show.
        {"selection with folders", "f0 f1 p2", "f0 f1 p2", "", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.grid, c.selected);
        const VXExploreKey gone = it->currentKey();
        const int countBefore = it->count();
        it->deselectCurrent();
        EXPECT_EQ(it->currentKey().value(), c.landed);
        EXPECT_EQ(it->iteratingSelection(), c.selectionWalkAfter);
        EXPECT_EQ(empties, c.empties);
        EXPECT_FALSE(controller->isSelected(gone));
        if (c.empties == 0) {
            EXPECT_EQ(shown, QStringList{c.landed});
            // A walk of the rest of the selection, or of the whole grid again.
            EXPECT_EQ(it->count(), c.selectionWalkAfter ? countBefore - 1 : controller->itemCount());
        }
    }
}

TEST_F(DetailIterator, RemovedAndRenamedKeysKeepTheShownPhoto) {
    // A photo before the shown one goes: the same photo stays current.
    show("p0 p1 p2 p3", "p2");
    it->removeKey(k("p0"));
    EXPECT_EQ(it->currentKey(), k("p2"));
    EXPECT_EQ(names(it->nextKeys(8, {})), "p3");
    EXPECT_EQ(it->currentPosition(), 2);
    it->removeKey(k("p9")); // not there: nothing changes
    EXPECT_EQ(it->count(), 3);
    EXPECT_TRUE(shown.isEmpty());

    // The last photo, shown, goes: nothing is read past the end and either
    // step lands on the photo before it.
    for (const bool forward : {true, false}) {
        show("p0 p1 p2", "p2");
        it->removeKey(k("p2"));
        EXPECT_FALSE(it->currentKey().isValid());
        EXPECT_TRUE(it->nextKeys(8, {}).isEmpty());
        EXPECT_EQ(names(it->viewIterator()->previousKeys(1, {})), "p1");
        EXPECT_EQ(forward ? it->next(nullptr, false) : it->previous(nullptr, false), k("p1"));
    }

    // A selection walk down to one key becomes the whole grid, without the
    // removed photo the grid still shows.
    show("p0 p1 p2 p3", "p1 p3");
    it->removeKey(k("p1"));
    EXPECT_FALSE(it->iteratingSelection());
    EXPECT_EQ(names(it->nextKeys(8, k("p0"))), "p2 p3");
    EXPECT_EQ(it->currentKey(), k("p3"));

    // Renames.
    show("p0 p1 p2", "p1");
    it->replaceKey(k("p1"), VXExploreKey());
    it->replaceKey(VXExploreKey(), k("p8"));
    EXPECT_EQ(it->currentKey(), k("p1"));
    it->replaceKey(k("p1"), k("p8"));
    EXPECT_EQ(it->currentKey(), k("p8"));
    EXPECT_EQ(names(it->previousKeys(8, {})), "p0");
    EXPECT_TRUE(it->setCurrentKey(k("p8"), false));
}

// ---------------------------------------------------------------------------
// The browse controller's iterator over a real catalogued folder.

class BrowseDetailIterator : public ::testing::Test {
protected:
    static constexpr int kPhotos = 4;
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        const QString folder = mDir.path() + "/photos";
        QDir().mkpath(folder);
        for (int i = 0; i < kPhotos; ++i) {
            const QString path = folder + QString("/p%1.jpg").arg(i);
            ASSERT_TRUE(benchphoto::writeJpeg(path, 48, 32));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
            VXExploreKey key;
            ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &key), kVXNoErr);
            photos << key;
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folder, true), &folderKey), kVXNoErr);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        controller->activate();
        view->show();
        BRGridController* grid = controller->gridController();
        ASSERT_EQ(grid->openContainer(folderKey), kVXNoErr);
        auto* search = new VXExploreSearchNode();
        controller->browserModel()->setSearchNode(search);
        ASSERT_EQ(grid->search(search, nullptr), kVXNoErr);
        search->Release();
        ASSERT_EQ(grid->gridKeysCount(), kPhotos);
    }
    void TearDown() override {
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }

    QTemporaryDir mDir;
    VXExploreKey folderKey;
    QList<VXExploreKey> photos;
    brtest::FakeHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
};

TEST_F(BrowseDetailIterator, TheControllersIteratorFollowsTheGridAndAnswersTheDetailPhoto) {
    BRDetailViewIterator* it = controller->detailViewIterator();
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->controller(), controller->gridController());
    controller->setSelectedKeys({photos[1]}, 1, true);
    EXPECT_EQ(controller->detailCurrentKey(), photos[1]);
    EXPECT_EQ(it->next(nullptr, true), photos[2]);
    EXPECT_EQ(controller->detailCurrentKey(), photos[2]);
    EXPECT_EQ(controller->mostSelectedKey(), photos[2]);
    EXPECT_EQ(it->viewIterator()->objectPath(photos[2]).toString(), mDir.path() + "/photos/p2.jpg");

    // Activation rebuilds the walk on the grid's selection.
    it->reset(false);
    EXPECT_EQ(it->currentKey(), photos[2]);
    controller->shutdown();
    EXPECT_EQ(controller->detailViewIterator(), nullptr);
    EXPECT_TRUE(controller->detailCurrentKey().value().isEmpty());
}

// The compare view made at start-up: shown for the selection, acting on
// its current photo, left for the grid; gone with the grid at shutdown.
TEST_F(BrowseDetailIterator, TheCompareViewComesWithStartupAndFollowsTheSelection) {
    BRCompareController* compare = controller->compareController();
    ASSERT_NE(compare, nullptr);
    controller->setSelectedKeys({photos[0], photos[2], photos[3]}, 1, true);
    ASSERT_TRUE(controller->openCompareView());
    EXPECT_TRUE(compare->isActive());
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return compare->itemCount() == 3; }));
    EXPECT_EQ(compare->currentKey(), photos[3]);
    EXPECT_EQ(controller->targetKeys(false, false), QList<VXExploreKey>{photos[3]});
    controller->showGridView();
    EXPECT_FALSE(compare->isActive());
    controller->shutdown();
    EXPECT_EQ(controller->compareController(), nullptr);
}

// The shown photo leaves while the grid still shows the location of the
// last reset: the next photo shows. After the location changed the iterator
// waits for the next reset instead.
TEST_F(BrowseDetailIterator, ShownPhotoLeavingIsFollowedOnlyInTheSameLocation) {
    BRDetailViewIterator* it = controller->detailViewIterator();
    ASSERT_NE(it, nullptr);
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "another location" : "same location");
        controller->viewLocation()->setKey(folderKey);
        controller->gridController()->setKeys(photos);
        controller->setSelectedKeys({photos[2]}, 1, true);
        it->reset(false);
        ASSERT_EQ(it->currentKey(), photos[2]);
        QStringList shown;
        int empties = 0;
        QObject conn;
        QObject::connect(it, &BRDetailViewIterator::imageChanged, &conn,
                         [&](const VXExploreKey& key) { shown << key.value(); });
        QObject::connect(it, &BRDetailViewIterator::emptySelection, &conn, [&] { ++empties; });
        if (moved) controller->viewLocation()->setKey(photos[0]);
        // The grid drops the photo without telling its selection; the grid
        // controller then asks the iterator to look again.
        controller->gridController()->setKeys({photos[0], photos[1], photos[3]});
        it->onSelectionChanged();
        EXPECT_EQ(shown, moved ? QStringList() : QStringList{photos[3].value()});
        EXPECT_EQ(empties, 0);
        if (!moved) {
            EXPECT_EQ(controller->mostSelectedKey(), photos[3]);
        }
    }
}

} // namespace

// The full-screen slide show as the browse controller wires it at start-up:
// it walks the controller's iterator, round from the last photo to the
// first, and ends when nothing is left to show.
TEST_F(BrowseDetailIterator, TheSlideShowWalksTheIteratorAndEndsWhenNothingIsLeft) {
    class Detail : public IBRSlideshowDetailView {
    public:
        int32_t loadState() const override { return 2; }
        bool isBusy() const override { return false; }
        VXCoreViewController* coreViewController() const override { return nullptr; }
        void releasePanZoomTool() override {}
        void attachPanZoomTool() override {}
    } detail;
    BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
    BRFullscreenPreviewNeighbours n = preview->neighbours();
    ASSERT_TRUE(bool(n.showDetailView));
    ASSERT_TRUE(bool(n.nextKey));
    int64_t clock = 1000000;
    n.nowMs = [&clock] { return clock; };
    n.isBrowseModuleCurrent = [] { return true; };
    n.slideshowTransition = [] { return 0; };
    n.slideshowDurationInSeconds = [] { return 3; };
    preview->setNeighbours(n);
    preview->setDetailView(&detail);

    BRDetailViewIterator* it = controller->detailViewIterator();
    controller->setSelectedKeys({photos[1]}, 1, true);
    it->reset(false);
    ASSERT_EQ(it->currentKey(), photos[1]);
    preview->startSlideshow();
    ASSERT_TRUE(preview->isSlideshowRunning());
    // Over the whole grid the show goes round from the last photo to the
    // first.
    for (const int expected : {2, 3, 0, 1}) {
        clock += 3001;
        preview->nextSlideInSlideshowAutoAdvance();
        EXPECT_EQ(controller->detailCurrentKey(), photos[expected]);
    }

    it->deselectCurrent(); // the only photo shown goes: nothing is left
    EXPECT_FALSE(preview->isSlideshowRunning());
    EXPECT_EQ(preview->slideshowTimer(), nullptr);
    preview->setDetailView(nullptr);
}
