// The browse grid controller under a test owner, over a real catalogued
// folder of small JPEGs and a real (offscreen) grid view: searches and the
// modal-progress rule, coalesced relayouts (also for a burst of catalog
// changes), the selection passed on when a photo leaves the search, the
// retry set, a vanished folder, cancelling previews within its bound, the
// latency file, grouped JPEGs, live items bounded by the visible cells, and
// photos edited out of a search while it ran.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMap>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "../../../../../../bench/support/benchphoto.h"
#include "brgridcontroller.h"
#include "brgridlatencymonitor.h"
#include "brmodeladaptor.h"
#include "brviewlocation.h"
#include "brplaingridowner.h"
#include "ibrcontroller.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "qt_pump.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/BItemMetadataParams.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "catalog_fixture.h"

using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

// An owner that answers from a small table: a name filter for its search
// node, and keys it says no longer match.
class TestOwner : public BRPlainGridOwner {
public:
    BRModelAdaptor* model = nullptr;
    BRGridController* grid = nullptr;
    QString nameFilter;
    QSet<QString> rejected; // key values that no longer match
    int32_t clientId = -1;
    int navigationUpdates = 0;
    int detailViewOpens = 0;

    int32_t previewSvcClientID() override { return clientId; }
    BRGridController* gridController() override { return grid; }
    void updateNavigationButtons() override { ++navigationUpdates; }
    VXExploreSearchNode* searchNode() override {
        auto* node = new VXExploreSearchNode();
        if (!nameFilter.isEmpty()) node->leftParams().setName(nameFilter);
        return node;
    }
    BRModelAdaptor* browserModel() override { return model; }
    QList<QPair<VXExploreKey, QList<QUrl>>> drops;
    VXResult dropUrls(const VXExploreKey& target, const QList<QUrl>& urls, bool) override {
        drops.append({target, urls});
        return kVXNoErr;
    }
    void openDetailView() override { ++detailViewOpens; }
    BRViewLocation* location = nullptr;
    BRViewLocation* viewLocation() override { return location; }
    VXResult searchForKey(const VXExploreKey& key, bool& matches) override {
        matches = !rejected.contains(key.value());
        return kVXNoErr;
    }
};

// Counts every relayout, whoever asks for it.
class CountingGrid : public BRGridController {
public:
    using BRGridController::BRGridController;
    int relayouts = 0;
    void relayout(bool resetScroll) override {
        ++relayouts;
        BRGridController::relayout(resetScroll);
    }
};

class GridController : public ::testing::Test {
protected:
    static constexpr int kPhotos = 12;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        QDir().mkpath(folderPath());
        for (int i = 0; i < kPhotos; ++i) {
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 96, 64));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        model = std::make_unique<BRModelAdaptor>(catalog(), svc);
        model->setIsBrowser(true);
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        owner.model = model.get();
        grid = std::make_unique<CountingGrid>(&owner, 0, view.get(), model.get(), nullptr);
        owner.grid = grid.get();
        grid->initController(false);
        view->show();
        pumpFor(20);
    }
    void TearDown() override {
        grid.reset();
        view.reset();
        if (model) model->shutdown();
        model.reset();
        if (svc) {
            svc->shutdown();
            svc->Release();
        }
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(int i) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(photoPath(i)), &key);
        return key;
    }
    void openFolder() {
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        ASSERT_EQ(grid->gridKeysCount(), kPhotos);
    }
    VXExploreSearchNode* nameNode(const QString& text) {
        auto* node = new VXExploreSearchNode();
        node->leftParams().setName(text);
        return node;
    }
    static VXExploreServiceChange metadataChange(const VXExploreKey& key) {
        VXExploreServiceChange change;
        change.type = kVXExploreChangeUpdated;
        change.kind = 2;
        change.key = key;
        change.flags = kVXExploreFlagMetadata;
        return change;
    }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<BRModelAdaptor> model;
    std::unique_ptr<TessolGraphicsView> view;
    TestOwner owner;
    std::unique_ptr<CountingGrid> grid;
};

} // namespace

TEST_F(GridController, SearchShowsTheFolderThenNarrowsIt) {
    openFolder();
    EXPECT_EQ(grid->resultKeys().size(), kPhotos);
    for (int i = 0; i < kPhotos; ++i)
        EXPECT_TRUE(grid->resultsContain(keyOf(i))) << i;
    // "p1" names p1, p10 and p11.
    VXExploreSearchNode* node = nameNode("p1");
    ASSERT_EQ(grid->search(node, nullptr), kVXNoErr);
    node->Release();
    EXPECT_EQ(grid->gridKeysCount(), 3);
    EXPECT_TRUE(grid->gridKeysContains(keyOf(10)));
    EXPECT_FALSE(grid->gridKeysContains(keyOf(2)));
    // Without an owner there is nothing to open.
    BRGridController orphan(nullptr, 0, view.get(), model.get(), nullptr);
    EXPECT_EQ(orphan.openContainer(mFolder), kVXErrNullObject);
}

TEST_F(GridController, SearchDuringModalProgressWaitsAndKeepsTheScene) {
    openFolder();
    const QList<VXExploreKey> before = grid->keys();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(nullptr, 0);
    ASSERT_TRUE(progress->progressRunning());
    VXExploreSearchNode* node = nameNode("p1");
    EXPECT_EQ(grid->search(node, nullptr), kBRGridBusy);
    node->Release();
    // The scene and the set stay as they were, not an empty grid.
    pumpFor(150);
    EXPECT_EQ(grid->keys(), before);
    EXPECT_EQ(grid->resultKeys().size(), kPhotos);
    EXPECT_TRUE(grid->searchPending());
    progress->endProgress();
    // The search runs once the progress has ended.
    ASSERT_TRUE(pumpUntil([&] { return grid->gridKeysCount() == 3; }, 5000));
    EXPECT_FALSE(grid->searchPending());
    EXPECT_EQ(grid->resultKeys().size(), 3);
}

// A search kept while a modal progress ran is older than any search run
// after the progress: it is dropped, never replayed over the newer set (a
// smart album opened right after a save lost its photos to the folder's
// kept search).
TEST_F(GridController, ASearchKeptDuringAProgressGivesWayToANewerOne) {
    openFolder();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(nullptr, 0);
    ASSERT_TRUE(progress->progressRunning());
    VXExploreSearchNode* older = nameNode("p1");
    EXPECT_EQ(grid->search(older, nullptr), kBRGridBusy);
    older->Release();
    progress->endProgress();
    ASSERT_FALSE(progress->progressRunning());
    // "p2" names p2 alone.
    VXExploreSearchNode* newer = nameNode("p2");
    EXPECT_EQ(grid->search(newer, nullptr), kVXNoErr);
    newer->Release();
    EXPECT_FALSE(grid->searchPending());
    pumpFor(300);
    EXPECT_EQ(grid->gridKeysCount(), 1);
    EXPECT_TRUE(grid->gridKeysContains(keyOf(2)));
}

// A folder opened while a modal progress runs keeps its scene until its
// search can run; a photo the user picks there meanwhile stays selected
// when the search shows the folder (it was dropped, and the Edit in Resize
// or the turn that followed found nothing to work on). A selection older
// than the search's request still goes as that search asks.
TEST_F(GridController, APhotoPickedWhileAnOpensSearchWaitsStaysSelected) {
    struct Case {
        const char* name;
        bool pickAfterRequest;
        bool anotherRequest; // a search asked for after the pick, while the first waits
    };
    for (const Case& c : {Case{"picked while the search waits", true, false},
                          Case{"picked, then another search asked for", true, true},
                          Case{"selected before the request", false, false}}) {
        SCOPED_TRACE(c.name);
        openFolder();
        grid->clearSelectedBrowseItems(false);
        if (!c.pickAfterRequest) grid->selectBrowseItem(keyOf(4), true, 1);
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        progress->beginProgress(nullptr, 0);
        ASSERT_TRUE(progress->progressRunning());
        if (c.pickAfterRequest) {
            // The folder opened again: its selection goes, its search waits.
            EXPECT_EQ(grid->openContainer(mFolder), kBRGridBusy);
            ASSERT_TRUE(grid->gridKeysContains(keyOf(3)));
            grid->selectBrowseItem(keyOf(3), true, 1);
            if (c.anotherRequest) {
                VXExploreSearchNode* node = nameNode("");
                EXPECT_EQ(grid->search(node, nullptr), kBRGridBusy);
                node->Release();
            }
        } else {
            VXExploreSearchNode* node = nameNode("");
            EXPECT_EQ(grid->search(node, nullptr), kBRGridBusy);
            node->Release();
        }
        ASSERT_TRUE(grid->searchPending());
        progress->endProgress();
        ASSERT_TRUE(pumpUntil([&] { return !grid->searchPending(); }, 5000));
        EXPECT_EQ(grid->gridKeysCount(), kPhotos);
        if (c.pickAfterRequest) {
            EXPECT_EQ(grid->selectionKeys(), QList<VXExploreKey>{keyOf(3)});
            EXPECT_EQ(grid->mostSelectedKey(), keyOf(3));
        } else {
            EXPECT_EQ(grid->browserSelectionCount(), 0);
        }
    }
}

// A search waits for the catalog under the modal progress with events
// running. A newer search served there once the progress has ended (a click
// the loop delivered) runs to its end first; the older one, returning after
// it, must not put its set over the newer one's.
TEST_F(GridController, ASearchOvertakenByANewerOneLeavesTheGridToIt) {
    openFolder();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    bool nested = false;
    VXResult newer = -1;
    const QMetaObject::Connection starting = QObject::connect(progress, &TessolProgressMgr::runStarting, [&] {
        if (std::exchange(nested, true)) return;
        // The older search's worker ends its progress; its end is delivered
        // here, as the loop would, before the newer search is served.
        QElapsedTimer waited;
        waited.start();
        while (progress->progressRunning() && waited.elapsed() < 10000) {
            QCoreApplication::sendPostedEvents(progress, QEvent::MetaCall);
            QThread::msleep(1);
        }
        VXExploreSearchNode* node = nameNode("p1");
        newer = grid->search(node, nullptr);
        node->Release();
    });
    VXExploreSearchNode* all = nameNode("");
    EXPECT_EQ(grid->search(all, nullptr), kVXNoErr);
    all->Release();
    QObject::disconnect(starting);
    ASSERT_TRUE(nested);
    EXPECT_EQ(newer, kVXNoErr);
    EXPECT_EQ(grid->gridKeysCount(), 3);
    EXPECT_EQ(grid->resultKeys().size(), 3);
    EXPECT_FALSE(grid->gridKeysContains(keyOf(2)));
}

// A photo edited while a search waits for the catalog (a refresh started
// just before the edit) may be in the set that search read before the edit.
// The set shows without it, whether the edit reached the grid directly (a
// rating given in a smart album) or as a catalog record after the photo had
// already left the shown cells.
TEST_F(GridController, APhotoEditedOutWhileASearchRanStaysOutOfItsSet) {
    enum Route { kDirectEdit, kRecordAfterLeaving };
    for (const Route route : {kDirectEdit, kRecordAfterLeaving}) {
        SCOPED_TRACE(route == kDirectEdit ? "direct edit" : "record after leaving");
        owner.rejected.clear();
        openFolder();
        const VXExploreKey edited = keyOf(route == kDirectEdit ? 2 : 7);
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        bool ran = false;
        const QMetaObject::Connection starting =
            QObject::connect(progress, &TessolProgressMgr::runStarting, [&] {
                if (std::exchange(ran, true)) return;
                // The edit lands while the search reads the catalog.
                owner.rejected.insert(edited.value());
                if (route == kDirectEdit) {
                    auto* fourStars = new VXExploreSearchNode();
                    fourStars->leftParams().setRating(4, kVXExploreCompareGreaterOrEqual);
                    BItemMetadataParams twoStars;
                    twoStars.rating = 2;
                    grid->removeKeysFailingNode({edited}, twoStars, fourStars);
                    fourStars->Release();
                } else {
                    grid->removeKeysFromView({edited});
                    grid->handleCatalogRecord(metadataChange(edited));
                }
                EXPECT_FALSE(grid->gridKeysContains(edited));
            });
        VXExploreSearchNode* all = nameNode("");
        EXPECT_EQ(grid->search(all, nullptr, true), kVXNoErr);
        all->Release();
        QObject::disconnect(starting);
        ASSERT_TRUE(ran);
        EXPECT_FALSE(grid->gridKeysContains(edited));
        EXPECT_FALSE(grid->resultsContain(edited));
        EXPECT_EQ(grid->gridKeysCount(), kPhotos - 1);
        // Nothing brings it back later either.
        pumpFor(700);
        EXPECT_FALSE(grid->gridKeysContains(edited));
        EXPECT_EQ(grid->gridKeysCount(), kPhotos - 1);
    }
}

TEST_F(GridController, RelayoutRequestsCoalesceIntoOneWithTheirScrollReset) {
    openFolder();
    pumpFor(50);
    int timerRelayouts = 0;
    bool reset = false;
    QObject::connect(grid.get(), &BRGridController::gridRelaidOut, [&](bool r) {
        ++timerRelayouts;
        reset = r;
    });
    grid->relayouts = 0;
    QElapsedTimer clock;
    clock.start();
    emit grid->scheduleUpdateGrid(false);
    emit grid->scheduleUpdateGrid(false);
    pumpFor(100);
    emit grid->scheduleUpdateGrid(true);
    ASSERT_TRUE(pumpUntil([&] { return timerRelayouts > 0; }, 3000));
    EXPECT_GE(clock.elapsed(), 450); // the window opened with the first request
    pumpFor(700);
    EXPECT_EQ(timerRelayouts, 1);
    EXPECT_TRUE(reset);
    EXPECT_EQ(grid->relayouts, 1);
}

TEST_F(GridController, BurstOfCatalogChangesGivesOneRelayout) {
    openFolder();
    pumpFor(50);
    for (int i : {1, 4, 5, 8, 11})
        owner.rejected.insert(keyOf(i).value());
    QList<VXExploreKey> keys;
    for (int i = 0; i < kPhotos; ++i)
        keys.append(keyOf(i));
    grid->relayouts = 0;
    for (int n = 0; n < 1000; ++n)
        grid->handleCatalogRecord(metadataChange(keys[n % kPhotos]));
    pumpFor(900);
    EXPECT_EQ(grid->relayouts, 1);
    EXPECT_EQ(grid->gridKeysCount(), kPhotos - 5);
    EXPECT_FALSE(grid->gridKeysContains(keyOf(4)));
    EXPECT_TRUE(grid->gridKeysContains(keyOf(3)));
}

TEST_F(GridController, PhotoLeavingTheSearchPassesTheSelectionOn) {
    struct Case {
        int selected;
        QList<int> leaving;
        int expected; // -1: nothing selected
    };
    // The next photo that stays; none after the last one.
    const Case cases[] = {{3, {3}, 4}, {3, {3, 4, 5}, 6}, {kPhotos - 1, {kPhotos - 1}, -1}};
    for (const Case& c : cases) {
        owner.rejected.clear();
        openFolder();
        grid->clearSelectedBrowseItems(false);
        grid->selectBrowseItem(keyOf(c.selected), true, 1);
        ASSERT_EQ(grid->mostSelectedKey(), keyOf(c.selected));
        for (int i : c.leaving)
            owner.rejected.insert(keyOf(i).value());
        for (int i : c.leaving)
            grid->handleCatalogRecord(metadataChange(keyOf(i)));
        pumpFor(700);
        for (int i : c.leaving)
            EXPECT_FALSE(grid->gridKeysContains(keyOf(i))) << i;
        if (c.expected >= 0) {
            EXPECT_EQ(grid->mostSelectedKey(), keyOf(c.expected)) << c.selected;
            EXPECT_EQ(grid->browserSelectionCount(), 1);
        } else {
            EXPECT_EQ(grid->browserSelectionCount(), 0);
        }
    }
}

// A search that shows a new set tells the grid's followers (the Info
// panel, the tool buttons) whenever it leaves the grid without the
// selection it had: one that keeps none (the folder shown again once it is
// cataloged), and one that keeps it while none of it is in the new set. It
// dropped the selection silently before, and the Info panel went on
// showing a photo the grid no longer selected.
TEST_F(GridController, ASearchThatDropsTheSelectionSaysSo) {
    struct Case {
        const char* name;
        bool keepSelection;
        const char* search; // the name searched for
        int selectedAfter;
    };
    const Case cases[] = {
        {"kept and still shown", true, "p1", 1},
        {"kept but no longer shown", true, "p2", 0},
        {"not kept", false, "p1", 0},
    };
    for (const Case& c : cases) {
        openFolder();
        grid->selectBrowseItem(keyOf(1), true, 1);
        ASSERT_EQ(grid->browserSelectionCount(), 1) << c.name;
        QSignalSpy told(grid.get(), &TessolBrowserController::browseItemSelectionChanged);
        VXExploreSearchNode* node = nameNode(c.search);
        ASSERT_EQ(grid->search(node, nullptr, c.keepSelection), kVXNoErr) << c.name;
        node->Release();
        EXPECT_EQ(grid->browserSelectionCount(), c.selectedAfter) << c.name;
        // Told at least once whenever the selection went.
        if (c.selectedAfter == 0) EXPECT_FALSE(told.isEmpty()) << c.name;
        grid->clearSelectedBrowseItems(false);
    }
}

TEST_F(GridController, UnplaceableUpdateIsRetriedOnceUntilPlaced) {
    openFolder();
    const VXExploreKey stranger("not-shown-yet", 0, 2);
    for (int i = 0; i < 3; ++i)
        grid->scheduleBrowserItemUpdate(stranger);
    ASSERT_EQ(grid->retryKeys(), QList<VXExploreKey>{stranger}); // a set: no duplicates
    grid->onRetryRefresh();
    EXPECT_EQ(grid->retryKeys(), QList<VXExploreKey>{stranger}); // still unplaceable, back once
    // The model learns that a shown item stands for it: placed, and gone
    // from the list.
    model->mapKey(keyOf(0), stranger);
    grid->onRetryRefresh();
    EXPECT_TRUE(grid->retryKeys().isEmpty());
    // The retry timer drains the list by itself; opening a container empties
    // it.
    const VXExploreKey other("another-stranger", 0, 2);
    grid->scheduleBrowserItemUpdate(other);
    ASSERT_FALSE(grid->retryKeys().isEmpty());
    grid->openContainer(mFolder);
    EXPECT_TRUE(grid->retryKeys().isEmpty());
}

TEST_F(GridController, VanishedFolderEmptiesTheGrid) {
    openFolder();
    grid->selectBrowseItem(keyOf(2), true, 1);
    VXExploreServiceChange gone;
    gone.type = kVXExploreChangeGone;
    gone.kind = 1;
    gone.key = mFolder;
    EXPECT_TRUE(grid->handleCatalogRecord(gone));
    EXPECT_EQ(grid->gridKeysCount(), 0);
    EXPECT_EQ(grid->browserSelectionCount(), 0);
    EXPECT_EQ(grid->resultView(), nullptr);
    EXPECT_TRUE(grid->resultKeys().isEmpty());
    // Item updates for the old photos go nowhere and do not crash.
    grid->scheduleBrowserItemUpdate(keyOf(2));
    pumpFor(600);
    EXPECT_EQ(grid->gridKeysCount(), 0);
}

TEST_F(GridController, KeysOpenTheDetailViewAndIgnoreEscape) {
    openFolder();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    grid->selectBrowseItem(keyOf(1), true, 1);
    grid->keyPressed(&escape);
    EXPECT_EQ(owner.detailViewOpens, 0);
    EXPECT_EQ(grid->mostSelectedKey(), keyOf(1));
    grid->keyPressed(&space);
    EXPECT_EQ(owner.detailViewOpens, 1);
}

TEST_F(GridController, CacheSizeFollowsTheVisibleCells) {
    openFolder();
    auto* cache = new TessolBrowserCache();
    grid->TessolBrowserController::setBrowserCache(cache);
    struct Case {
        int columns;
        int minimum; // the cells asked for are never below 30
    };
    for (const Case& c : {Case{3, 30}, Case{8, 30}}) {
        grid->TessolBrowserController::setNumColumns(c.columns);
        grid->updateCacheSize();
        int32_t first = 0, last = -1;
        grid->visibleRange(&first, &last);
        const int visible = last - first + 1;
        const int factor = c.columns <= 4 ? 6 : 3;
        EXPECT_EQ(grid->cacheCellCount(), std::max(c.minimum, factor * visible)) << c.columns;
    }
    grid->TessolBrowserController::setBrowserCache(nullptr);
    cache->Release();
}

namespace {

// A folder of many catalogued photos: hard links of one real JPEG under
// distinct names.
VXExploreKey catalogueLargeFolder(const QString& folder, int count) {
    QDir().mkpath(folder);
    const QString source = folder + "/.source.jpg";
    if (!benchphoto::writeJpeg(source, 96, 64)) return {};
    QList<VXQtPath> paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QString("/big_%1.jpg").arg(i, 5, 10, QChar('0'));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0)
            return {};
        paths.append(VXQtPath(path));
    }
    int32_t added = 0;
    if (VXExploreService::sharedInstance()->addPhotos(paths, &added) != kVXNoErr) return {};
    VXExploreKey key;
    VXExploreService::sharedInstance()->keyFromPath(VXQtPath(folder, true), &key);
    return key;
}

} // namespace

TEST_F(GridController, GroupedJpegsTravelWithTheirRaw) {
    const QString pairs = mDir.path() + "/pairs";
    QDir().mkpath(pairs);
    int32_t added = 0;
    ASSERT_EQ(catalog()->addPhotos({VXQtPath(pairs + "/pair.NEF"), VXQtPath(pairs + "/pair.jpg"),
                                    VXQtPath(pairs + "/single.jpg")},
                                   &added),
              kVXNoErr);
    VXExploreKey folder, raw, jpg, single;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(pairs, true), &folder), kVXNoErr);
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(pairs + "/pair.NEF"), &raw), kVXNoErr);
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(pairs + "/pair.jpg"), &jpg), kVXNoErr);
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(pairs + "/single.jpg"), &single), kVXNoErr);
    SXSettings::sharedInstance()->setGroupRawPlusJpg(true);
    VXExploreSearchNode* node = new VXExploreSearchNode();
    node->leftParams().setGroupRawPlusJpg(true);
    ASSERT_EQ(grid->openContainer(folder), kVXNoErr);
    ASSERT_EQ(grid->search(node, nullptr), kVXNoErr);
    node->Release();
    // The pair shows once, through its RAW.
    EXPECT_EQ(grid->gridKeysCount(), 2);
    EXPECT_TRUE(grid->gridKeysContains(raw));
    EXPECT_EQ(grid->groupedJpgKeyForRawKey(raw).value(), jpg.value());
    EXPECT_TRUE(grid->photoHasGroupedJpg(raw));
    EXPECT_FALSE(grid->photoHasGroupedJpg(single));
    const QList<VXExploreKey> both = grid->allGroupedKeysForPrimaryKey(raw);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].value(), jpg.value());
    grid->selectBrowseItems({raw, single}, true, 1);
    const QList<VXExploreKey> selected = grid->allSelectedAndGroupedKeys();
    ASSERT_EQ(selected.size(), 3);
    EXPECT_EQ(selected.last().value(), jpg.value());
    EXPECT_EQ(grid->groupedJpgKeysFor({single, raw}).size(), 1);
    // Without grouping the selection is the selection.
    SXSettings::sharedInstance()->setGroupRawPlusJpg(false);
    EXPECT_EQ(grid->allSelectedAndGroupedKeys().size(), 2);
}

TEST_F(GridController, LiveItemsStayBoundedByTheVisibleCells) {
    for (int count : {300, 3000}) {
        const VXExploreKey big = catalogueLargeFolder(mDir.path() + QString("/big%1").arg(count), count);
        ASSERT_TRUE(big.isValid());
        ASSERT_EQ(grid->openContainer(big), kVXNoErr);
        ASSERT_EQ(grid->gridKeysCount(), count);
        pumpFor(30);
        const int columns = std::max(1, grid->numColumns());
        const int rowsOnScreen = view->viewport()->height() / std::max(1, grid->cellSize().height()) + 2;
        const int bound = (rowsOnScreen + 2 * TessolBrowserController::kMarginRows) * columns;
        QScrollBar* bar = view->verticalScrollBar();
        for (int step : {0, 1, 2, 3}) {
            bar->setValue(bar->maximum() * step / 3);
            pumpFor(30);
            EXPECT_LE(grid->liveItemCount(), bound) << count << " at " << step;
            EXPECT_LE(grid->browserItemCount(), bound) << count << " at " << step;
        }
    }
}

TEST_F(GridController, RebuildKeepsTheFirstVisiblePhotoInPlace) {
    const VXExploreKey big = catalogueLargeFolder(mDir.path() + "/place", 600);
    ASSERT_EQ(grid->openContainer(big), kVXNoErr);
    pumpFor(30);
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(bar->maximum() / 2 + 17);
    pumpFor(30);
    int32_t first = 0, last = -1;
    grid->visibleRange(&first, &last);
    ASSERT_GE(first, 0);
    const VXExploreKey anchor = grid->keyAt(first + grid->numColumns()); // a whole cell in view
    const QPointF before = grid->browserItemViewportPosition(anchor);
    grid->rebuildScene();
    pumpFor(30);
    EXPECT_EQ(grid->browserItemViewportPosition(anchor), before);
}

TEST_F(GridController, CancellingPreviewsEndsWithinItsBound) {
    VXPreviewSvc::setSharedInstance(svc);
    owner.clientId = svc->registerClient("grid-test");
    // Decodes hold until released: the first thumbnail job runs and cannot
    // be cancelled, the others wait.
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    std::atomic<int> started{0};
    VXPreviewSvc::setDecodeHookForTesting([&](const VXQtPath&) {
        started.fetch_add(1);
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return open; });
    });
    svc->setEngineThreads(1);
    svc->resume();
    auto request = [&](int i) {
        auto* params = new VXPreviewSvcParams();
        params->setUrl(VXQtPath(photoPath(i)));
        params->setKey(keyOf(i));
        params->setClientID(owner.clientId);
        params->setJobFlags(kVXPreviewJobThumbnail);
        params->setHighQualityThumbnailSize(QSize(64, 64));
        if (VXPreviewSvcEntry* entry = svc->getPreviewCopy(params)) entry->Release();
        params->Release();
    };
    for (int i = 0; i < kPhotos; ++i)
        request(i);
    ASSERT_TRUE(pumpUntil([&] { return started.load() > 0; }, 5000));
    ASSERT_GT(svc->getNumQueuedJobsByClient(owner.clientId), 1);
    constexpr int kBoundMs = 800;
    grid->setCancelPreviewsTiming(kBoundMs, 20);
    QElapsedTimer clock;
    clock.start();
    grid->cancelPreviews();
    const qint64 took = clock.elapsed();
    // The running job kept the client busy: the wait gave up at its bound,
    // not later, and the waiting jobs were cancelled.
    EXPECT_GE(took, kBoundMs - 50);
    EXPECT_LT(took, kBoundMs + 1500);
    EXPECT_LE(svc->getNumQueuedJobsByClient(owner.clientId), 1);
    EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    {
        std::lock_guard<std::mutex> g(lock);
        open = true;
    }
    changed.notify_all();
    EXPECT_TRUE(svc->waitForJobs(5000));
    // With nothing running, cancelling ends at once.
    clock.restart();
    grid->cancelPreviews();
    EXPECT_LT(clock.elapsed(), kBoundMs);
    VXPreviewSvc::setDecodeHookForTesting(nullptr);
    VXPreviewSvc::setSharedInstance(nullptr);
}

TEST_F(GridController, LatencyFileListsTheFinishedMeasurements) {
    VXConfig* config = new VXConfig();
    config->setValueInt("browse", "grid_controller_latency_monitor", 1);
    grid->readDebugOptions(config);
    config->Release();
    ASSERT_NE(grid->latencyMonitor(), nullptr);
    openFolder();
    pumpFor(30);
    // A thumbnail arrives for photo 0, whose cell then shows it.
    BRGridPreviewInfo info;
    info.key = keyOf(0);
    info.jobFlags = kVXPreviewJobThumbnail;
    info.entry = svc->makeCacheCopy(VXQtPath(photoPath(0)), keyOf(0));
    grid->onNewImageReady(info);
    grid->latencyMonitor()->finishKey(keyOf(0));
    grid->openLatencyLog();
    SXHostConfig* host = SXHostConfig::sharedInstance();
    const QString product = host ? VXQtStringFromCF(host->productName()) : QString();
    const QDir folder(VXQtPathUtils::getUserAppDataPathForProduct(product, QString(), false).toString());
    const QStringList files = folder.entryList({"GridLatency_*_*_*_*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << qPrintable(folder.path());
    QFile file(folder.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray(BRGridLatencyMonitor::kHeader) + "\r");
    EXPECT_TRUE(lines[1].endsWith(",\r"));
    const QList<QByteArray> fields = lines[1].split(',');
    ASSERT_GE(fields.size(), 10);
    EXPECT_EQ(QString::fromUtf8(fields[1]), photoPath(0));
    EXPECT_GT(fields[4].toLongLong(), 0); // "Thumb PS"
    EXPECT_EQ(lines.size(), 3);           // one finished measurement only
    file.remove();
}

TEST_F(GridController, DropsOnAnAlbumGoToTheOwnerOrAreRefused) {
    struct Case {
        const char* name;
        int32_t cloudState; // of the album
        bool files;         // files, else catalog keys
        int ownerDrops;
    };
    const Case cases[] = {
        {"files on an album", 0, true, 1},
        {"albums on an album in cloud state 4", 4, false, 0},
        {"albums on an album (moving albums is not built)", 0, false, 0},
    };
    for (const Case& c : cases) {
        VXExploreBaseItem* album = VXExploreBaseItem::create(kVXExploreItemStaticAlbum);
        album->setName(QString("Album %1").arg(c.name));
        album->setNimbrelState(c.cloudState);
        ASSERT_EQ(catalog()->update(album, kVXExploreWriteAll, QString()), kVXNoErr) << c.name;
        const VXExploreKey albumKey = album->key();
        album->Release();
        owner.drops.clear();
        grid->attachScene(nullptr, true);
        grid->setCurrentContainer(albumKey);
        QMimeData mime;
        if (c.files)
            mime.setUrls({QUrl::fromLocalFile(photoPath(0))});
        else
            mime.setData(TessolKeyMimeType::kTessolMimeTypeId,
                         TessolKeyMimeType::constructMimePayload({keyOf(1)}));
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        grid->urlsDroppedSlot(&drop);
        ASSERT_EQ(owner.drops.size(), c.ownerDrops) << c.name;
        if (c.ownerDrops) {
            EXPECT_EQ(owner.drops[0].first, albumKey);
            EXPECT_EQ(owner.drops[0].second, QList<QUrl>{QUrl::fromLocalFile(photoPath(0))});
        } else {
            EXPECT_FALSE(drop.isAccepted()) << c.name;
        }
    }
}

TEST_F(GridController, ItemUpdatesFromWorkersKeepEachWaitingKeyOnce) {
    openFolder();
    QList<VXExploreKey> strangers;
    for (int i = 0; i < 10; ++i)
        strangers.append(VXExploreKey(QString("stranger-%1").arg(i), 0, 2));
    // p1, p10 and p11: shown by both searches below, so always placeable.
    const QList<VXExploreKey> alwaysShown = {keyOf(1), keyOf(10), keyOf(11)};
    std::atomic<int> done{0};
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back(QThread::create([&, t] {
            for (int n = 0; n < 500; ++n) {
                grid->scheduleBrowserItemUpdate(strangers[(n + t) % strangers.size()]);
                grid->scheduleBrowserItemUpdate(alwaysShown[n % 3]); // in both searches
                (void)grid->resultsContain(keyOf(0));
                (void)grid->isKeyVisible(keyOf(1));
            }
            done.fetch_add(1);
        }));
        workers.back()->start();
    }
    // Meanwhile the GUI thread searches again and again.
    while (done.load() < 4) {
        VXExploreSearchNode* node = nameNode(done.load() % 2 ? "p1" : "p");
        grid->search(node, nullptr);
        node->Release();
        pumpFor(5);
    }
    for (auto& w : workers)
        w->wait();
    pumpFor(100);
    QList<VXExploreKey> waiting = grid->retryKeys();
    std::sort(waiting.begin(), waiting.end());
    QList<VXExploreKey> expected = strangers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(waiting, expected);
}

TEST_F(GridController, FinishedPreviewOffScreenMarksTheCachedImageStale) {
    const VXExploreKey big = catalogueLargeFolder(mDir.path() + "/stale", 400);
    ASSERT_EQ(grid->openContainer(big), kVXNoErr);
    pumpFor(30);
    TessolBrowserCache* cache = grid->gridCache();
    ASSERT_NE(cache, nullptr);
    const VXExploreKey far = grid->keyAt(390);
    ASSERT_FALSE(grid->isKeyVisible(far));
    const QSize size(64, 64);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::gray);
    cache->insert(far, image, size, 1, QString(), grid->renderContext());
    auto stale = [&] {
        int32_t serial = 0;
        bool isStale = false;
        cache->get(far, size, grid->renderContext(), &serial, &isStale, 0);
        return isStale;
    };
    // Cancelled jobs and empty keys change nothing.
    BRGridPreviewInfo info;
    info.key = far;
    info.jobFlags = kVXPreviewJobThumbnail;
    info.entry = svc->makeCacheCopy(VXQtPath(mDir.path() + "/stale/big_00390.jpg"), far);
    info.cancelled = true;
    grid->onNewImageReady(info);
    EXPECT_FALSE(stale());
    info.cancelled = false;
    info.key = VXExploreKey();
    grid->onNewImageReady(info);
    EXPECT_FALSE(stale());
    // A finished preview of a photo off screen: renewed when it comes back
    // into view, not resized now.
    info.key = far;
    grid->onNewImageReady(info);
    EXPECT_TRUE(stale());
    EXPECT_EQ(grid->pendingImageCount(), 0);
}

TEST_F(GridController, LinkedGridsMirrorTheSceneUntilRemoved) {
    TessolGraphicsView secondView;
    secondView.setGridMode(1);
    secondView.resize(400, 300);
    TessolBrowserController linked(&secondView, model.get());
    linked.setDisplayProfile("Second display");
    grid->addLinkedGridController(&linked);
    ASSERT_EQ(grid->linkedControllers().size(), 1);
    openFolder();
    EXPECT_EQ(linked.keys(), grid->keys());
    EXPECT_TRUE(grid->displayProfiles().contains("Second display"));
    EXPECT_TRUE(grid->exists(keyOf(3)));
    grid->removeKeysFromView({keyOf(3)});
    EXPECT_FALSE(linked.gridKeysContains(keyOf(3)));
    grid->ensureVisibleEverywhere(keyOf(kPhotos - 1));
    EXPECT_TRUE(linked.isKeyVisible(keyOf(kPhotos - 1)));
    grid->removeLinkedController(&linked);
    EXPECT_TRUE(grid->linkedControllers().isEmpty());
    VXExploreSearchNode* node = nameNode("p1");
    ASSERT_EQ(grid->search(node, nullptr), kVXNoErr);
    node->Release();
    EXPECT_EQ(grid->gridKeysCount(), 3);
    EXPECT_EQ(linked.gridKeysCount(), kPhotos - 1); // no longer follows
}

TEST_F(GridController, PreviewModeClearsCachedPreviewsOnlyWhenTurningAccurate) {
    openFolder();
    TessolBrowserCache* cache = grid->gridCache();
    ASSERT_NE(cache, nullptr);
    struct Case {
        int32_t from, to;
        bool kept;
    };
    for (const Case& c : {Case{2, 1, true}, Case{1, 1, true}, Case{1, 2, false}}) {
        grid->setPreviewMode(c.from);
        QImage image(QSize(32, 32), QImage::Format_RGB32);
        image.fill(Qt::darkGray);
        cache->insert(keyOf(0), image, image.size(), 1, QString(), grid->renderContext());
        grid->appendPendingImage(keyOf(1), QString());
        grid->setPreviewMode(c.to);
        EXPECT_EQ(grid->previewMode(), c.to);
        EXPECT_EQ(cache->contains(keyOf(0), image.size(), grid->renderContext()), c.kept) << c.from << c.to;
        EXPECT_EQ(grid->pendingImageCount() > 0, c.kept) << c.from << c.to;
        grid->clearPendingImages();
    }
}

TEST_F(GridController, FolderPreviewErrorClearsOnlyThatFoldersPreviewPhoto) {
    // Two sub-folders of the shown folder, each with a photo standing for it.
    QList<VXExploreKey> subs, photos;
    for (const char* name : {"A", "B"}) {
        const QString sub = folderPath() + "/" + name;
        QDir().mkpath(sub);
        ASSERT_TRUE(benchphoto::writeJpeg(sub + "/inside.jpg", 64, 48));
        bool found = false;
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(sub + "/inside.jpg"), &found), kVXNoErr);
        VXExploreKey folder, photo;
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(sub, true), &folder), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(sub + "/inside.jpg"), &photo), kVXNoErr);
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog()->readCopy(folder, 0, &item), kVXNoErr);
        ASSERT_NE(item, nullptr);
        static_cast<VXExploreFolder*>(item)->setPreviewPhoto(photo);
        ASSERT_EQ(catalog()->update(item, kVXExploreWriteFolder, QString()), kVXNoErr);
        item->Release();
        subs.append(folder);
        photos.append(photo);
    }
    auto* location = new BRViewLocation();
    location->setKey(mFolder);
    owner.location = location;
    BRGridPreviewInfo info;
    info.key = photos[0];
    info.errorCode = 2;
    grid->onPreviewError(info);
    pumpFor(20);
    auto previewOf = [&](const VXExploreKey& folder) {
        VXExploreBaseItem* item = nullptr;
        catalog()->readCopy(folder, 0, &item);
        const VXExploreKey key = item ? static_cast<VXExploreFolder*>(item)->previewPhoto() : VXExploreKey();
        if (item) item->Release();
        return key;
    };
    EXPECT_FALSE(previewOf(subs[0]).isValid());
    EXPECT_EQ(previewOf(subs[1]).value(), photos[1].value());
    owner.location = nullptr;
    location->Release();
}

TEST_F(GridController, AMovedPhotoLeavesOnlyWhenItNoLongerMatches) {
    openFolder();
    const VXExploreKey elsewhere("some-other-folder", 0, 1);
    // Still in the search (a search with sub-folders): it stays.
    grid->moveItem(keyOf(2), elsewhere);
    EXPECT_TRUE(grid->gridKeysContains(keyOf(2)));
    // Out of the search: it leaves, and the selection moves on.
    grid->selectBrowseItem(keyOf(2), true, 1);
    owner.rejected.insert(keyOf(2).value());
    grid->moveItem(keyOf(2), elsewhere);
    EXPECT_FALSE(grid->gridKeysContains(keyOf(2)));
    EXPECT_FALSE(grid->resultsContain(keyOf(2)));
    EXPECT_EQ(grid->mostSelectedKey(), keyOf(3));
}

TEST_F(GridController, SortingReordersTheShownSetAndKeepsTheSelection) {
    openFolder();
    grid->selectBrowseItem(keyOf(5), true, 1);
    VXExploreSortParams byNameDown(VXExploreSortParams::kSortFileName, false);
    ASSERT_EQ(grid->sortResults(byNameDown, false), kVXNoErr);
    // Natural name order, reversed: p11 first, p0 last.
    EXPECT_EQ(grid->keyAt(0), keyOf(11));
    EXPECT_EQ(grid->keyAt(kPhotos - 1), keyOf(0));
    EXPECT_EQ(grid->resultKeys().first(), keyOf(11));
    EXPECT_EQ(grid->mostSelectedKey(), keyOf(5));
    EXPECT_EQ(grid->browserSelectionCount(), 1);
    // Without a set there is nothing to sort.
    BRGridController empty(&owner, 0, view.get(), model.get(), nullptr);
    EXPECT_EQ(empty.sortResults(byNameDown, true), kVXNoErr);
    EXPECT_EQ(empty.gridKeysCount(), 0);
}

TEST_F(GridController, AnItemCataloguedWhileShownTakesItsSortedPlace) {
    openFolder();
    // "p1a" sorts between p1 and p2 in natural name order.
    const QString path = folderPath() + "/p1a.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(path, 96, 64));
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &key), kVXNoErr);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
    ASSERT_NE(item, nullptr);
    int relayoutsAsked = 0;
    QObject::connect(grid.get(), &BRGridController::scheduleUpdateGrid, [&](bool) { ++relayoutsAsked; });
    EXPECT_EQ(grid->addItem(item, true), kVXNoErr);
    EXPECT_EQ(grid->gridKeysCount(), kPhotos + 1);
    EXPECT_TRUE(grid->resultsContain(key));
    EXPECT_EQ(grid->getGridItemPosition(key), grid->resultView()->indexOf(key));
    EXPECT_EQ(grid->keyAt(grid->getGridItemPosition(key) - 1).value(), keyOf(1).value());
    EXPECT_EQ(grid->keyAt(grid->getGridItemPosition(key) + 1).value(), keyOf(2).value()); // p1, p1a, p2
    EXPECT_EQ(relayoutsAsked, 1);
    // Added again: already there, nothing doubles.
    EXPECT_EQ(grid->addItem(item, true), kVXNoErr);
    EXPECT_EQ(grid->gridKeysCount(), kPhotos + 1);
    // One the search does not take stays out of the grid (but in the set).
    item->Release();
    const QString other = folderPath() + "/p1b.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(other, 96, 64));
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(other), &found), kVXNoErr);
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(other), &key), kVXNoErr);
    owner.rejected.insert(key.value());
    ASSERT_EQ(catalog()->readCopy(key, 0, &item), kVXNoErr);
    EXPECT_EQ(grid->addItem(item, true), kVXNoErr);
    item->Release();
    EXPECT_FALSE(grid->gridKeysContains(key));
}

// An import's group of copies joins the shown folder at once: one layout,
// each copy in its sorted place (after what the grid shows before it in the
// set, which also holds photos the search left out), the selection on the
// photos it was on, one the search does not take and one already shown left
// as they were.
TEST_F(GridController, ItemsCataloguedTogetherJoinWithOneLayoutInTheirSortedPlaces) {
    openFolder();
    grid->selectBrowseItems({keyOf(3), keyOf(7)}, true, 0);
    // Natural name order: p0a after p0, p1a after p1, p5a after p5, p9a
    // after p9 (before p10); p2b stays out (the search rejects it).
    const QStringList names = {"p9a", "p1a", "p5a", "p0a", "p2b"};
    QList<VXExploreBaseItem*> items;
    QMap<QString, VXExploreKey> keys;
    for (const QString& name : names) {
        const QString path = folderPath() + "/" + name + ".jpg";
        ASSERT_TRUE(benchphoto::writeJpeg(path, 96, 64));
        bool found = false;
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &keys[name]), kVXNoErr);
        VXExploreBaseItem* item = nullptr;
        ASSERT_EQ(catalog()->readCopy(keys[name], 0, &item), kVXNoErr);
        ASSERT_NE(item, nullptr);
        items << item;
    }
    owner.rejected.insert(keys["p2b"].value());
    VXExploreBaseItem* shown = nullptr;
    ASSERT_EQ(catalog()->readCopy(keyOf(4), 0, &shown), kVXNoErr);
    items << shown;
    grid->relayouts = 0;
    int relayoutsAsked = 0;
    QObject::connect(grid.get(), &BRGridController::scheduleUpdateGrid, [&](bool) { ++relayoutsAsked; });
    EXPECT_EQ(grid->addItems(items, true), kVXNoErr);
    for (VXExploreBaseItem* item : items)
        item->Release();
    EXPECT_EQ(grid->relayouts, 1);
    EXPECT_EQ(relayoutsAsked, 1);
    EXPECT_EQ(grid->gridKeysCount(), kPhotos + 4);
    EXPECT_TRUE(grid->resultsContain(keys["p2b"]));
    EXPECT_FALSE(grid->gridKeysContains(keys["p2b"]));
    auto after = [&](const VXExploreKey& key) { return grid->keyAt(grid->getGridItemPosition(key) + 1); };
    EXPECT_EQ(after(keyOf(0)).value(), keys["p0a"].value());
    EXPECT_EQ(after(keys["p0a"]).value(), keyOf(1).value());
    EXPECT_EQ(after(keyOf(1)).value(), keys["p1a"].value());
    EXPECT_EQ(after(keyOf(5)).value(), keys["p5a"].value());
    EXPECT_EQ(after(keyOf(9)).value(), keys["p9a"].value());
    EXPECT_EQ(after(keys["p9a"]).value(), keyOf(10).value());
    for (int i = 0; i < grid->gridKeysCount(); ++i)
        EXPECT_EQ(grid->getGridItemPosition(grid->keyAt(i)), i);
    QList<VXExploreKey> selected = grid->selectionKeys();
    EXPECT_EQ(selected.size(), 2);
    EXPECT_TRUE(grid->isSelected(keyOf(3)));
    EXPECT_TRUE(grid->isSelected(keyOf(7)));
    EXPECT_FALSE(grid->isSelected(keys["p5a"]));
    // One alone, after the left-out p2b in the set, lands after p3 too.
    const QString path = folderPath() + "/p3a.jpg";
    ASSERT_TRUE(benchphoto::writeJpeg(path, 96, 64));
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
    VXExploreKey alone;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &alone), kVXNoErr);
    VXExploreBaseItem* item = nullptr;
    ASSERT_EQ(catalog()->readCopy(alone, 0, &item), kVXNoErr);
    EXPECT_EQ(grid->addItem(item, true), kVXNoErr);
    item->Release();
    EXPECT_EQ(after(keyOf(3)).value(), alone.value());
    EXPECT_EQ(after(alone).value(), keyOf(4).value());
}

TEST_F(GridController, PreflightLooksAheadFromTheLastVisibleCell) {
    const VXExploreKey big = catalogueLargeFolder(mDir.path() + "/ahead", 300);
    ASSERT_EQ(grid->openContainer(big), kVXNoErr);
    pumpFor(30);
    int32_t first = 0, last = -1;
    grid->visibleRange(&first, &last);
    ASSERT_GE(last, first);
    const int32_t shown = last - first + 1;
    const QList<VXExploreKey> all = grid->keys();
    struct Case {
        int32_t before, after;
        int32_t from, to; // the expected window [from, to)
    };
    const Case cases[] = {
        {0, 300, last, 300},                                 // preflightAll: from the last visible cell on
        {3, 10, last - 3, std::min(300, last + 10 + shown)}, // a little back, a screen and more ahead
        {1000, 0, 0, std::min(300, last + shown)},           // never before the first cell
    };
    for (const Case& c : cases) {
        const QList<VXExploreKey> keys = grid->preflightKeys(c.before, c.after);
        EXPECT_EQ(keys, all.mid(c.from, c.to - c.from)) << c.before << " " << c.after;
    }
    EXPECT_FALSE(grid->preflightAll());
    grid->openLatencyLog(); // stops the workers and waits for them
    EXPECT_EQ(grid->runningPreflightWorkers(), 0);
}
