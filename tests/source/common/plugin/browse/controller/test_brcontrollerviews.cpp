// The browse controller's view modes through the real controller over a real
// catalogued folder of small JPEGs (and a video), an offscreen grid and the
// shared detail view: every transition with the mode it emits, compare to
// detail and back, the arrows' states per view, double-click by item type,
// the mask toggles, the slider's clamps per view, the pinch back to the
// grid and the slide show's start and stop.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScrollBar>
#include <QSlider>

#include <QDir>
#include <QRect>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcontroller.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brfakes.h"
#include "brfullscreenpreviewcontroller.h"
#include "brgridcontroller.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "catalog_fixture.h"
#include "qt_pump.h"
#include "brcontrollerhandoff.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/TessolViewModeWidget.h"
#include "vx/widgets/browser/TessolBrowserLayout.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "explorekeys.h"

namespace {

// A host with the two sliders, the view-mode buttons, a filmstrip layout
// switch, the two mask states and the shared preview view.
class ViewsHost : public brtest::FakeHost {
public:
    ViewsHost() {
        view = new VXCoreView(window.get());
        view->resize(640, 420);
        controller.setView(view);
        sizeSlider = new TessolSmallBigSliderWidget(window.get());
        zoomSlider = new TessolSmallBigSliderWidget(window.get());
        modes = new TessolViewModeWidget(window.get());
    }
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        return index == kKMFViewDetail ? view : brtest::FakeHost::viewForViewIndex(index);
    }
    VXCoreViewController* viewController() override { return &controller; }
    TessolSmallBigSliderWidget* gridSizeSlider() override { return sizeSlider; }
    TessolSmallBigSliderWidget* smoothZoomSlider() override { return zoomSlider; }
    TessolViewModeWidget* viewModeWidget() override { return modes; }
    bool isFilmstripVisible() const override { return filmstripLayout; }
    bool isFilmstripLayout() const override { return filmstripLayout && laidOutWithFilmstrip; }
    void setFilmstripVisible(bool on) override { filmstripLayout = on; }
    void setViewMode(KMFViewIndex index, bool) override { layouts << int(index); }
    bool clippingEnabled() override { return clipping; }
    void enableClippingMask(bool on) override { clipping = on; }
    bool focusPeakingEnabled() override { return peaking; }
    void enableFocusPeakingMask(bool on) override { peaking = on; }
    bool isSecondaryWindowVisible() override { return false; }

    VXCoreView* view = nullptr;
    VXCoreViewController controller;
    TessolSmallBigSliderWidget* sizeSlider = nullptr;
    TessolSmallBigSliderWidget* zoomSlider = nullptr;
    TessolViewModeWidget* modes = nullptr;
    bool filmstripLayout = false;
    // The window shows the filmstrip layout (its buttons say so), not only
    // the filmstrip's setting.
    bool laidOutWithFilmstrip = true;
    bool clipping = false;
    bool peaking = false;
    QList<int> layouts;
};

class BrowseViews : public ::testing::Test {
protected:
    static constexpr int kPhotos = 5;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        QDir().mkpath(folderPath());
        for (int i = 0; i < kPhotos; ++i) {
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 48, 32));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        settings()->setGroupRawPlusJpg(false);
        settings()->setLastBrowseGridSetting(7);
        settings()->setLastPreviewZoomSetting(0.0f);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        controller->activate();
        view->show();
        ASSERT_EQ(grid()->openContainer(mFolder), kVXNoErr);
        VXExploreSearchNode* search = new VXExploreSearchNode();
        controller->browserModel()->setSearchNode(search);
        ASSERT_EQ(grid()->search(search, nullptr), kVXNoErr);
        search->Release();
        controller->onGridViewItemsInitialzied(grid()->gridKeysCount());
        ASSERT_EQ(grid()->gridKeysCount(), kPhotos);
        modes.reset(new QSignalSpy(controller.get(), &BRController::viewModeChanged));
    }
    void TearDown() override {
        modes.reset();
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    BRGridController* grid() { return controller->gridController(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(int i) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(photoPath(i)), &key);
        return key;
    }
    void select(const QList<int>& photos) {
        QList<VXExploreKey> keys;
        for (int i : photos)
            keys << keyOf(i);
        controller->setSelectedKeys(keys, 1, true);
    }
    int lastMode() const { return modes->isEmpty() ? -1 : modes->last().at(0).toInt(); }
    QPair<bool, bool> arrows() const {
        return {controller->leftArrowEnabled(), controller->rightArrowEnabled()};
    }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    ViewsHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
    std::unique_ptr<QSignalSpy> modes;
};

// Every switch of the view-mode buttons, from every view, lands in the
// mode asked for and emits it; the host is laid out for it.
TEST_F(BrowseViews, EveryTransitionEmitsTheModeItShows) {
    using V = BRController;
    struct Row {
        int from;
        int to;
        int emitted;
        int layout; // the host's layout kind (-1: not checked)
    };
    const Row rows[] = {
        {V::kViewModeGrid, V::kViewModeDetail, 1, kKMFViewDetail},
        {V::kViewModeGrid, V::kViewModeDetailFilmstrip, 2, kKMFViewDetail},
        {V::kViewModeGrid, V::kViewModeCompare, 3, kKMFViewCompare},
        {V::kViewModeGrid, V::kViewModeMap, 4, kKMFViewMap},
        {V::kViewModeDetail, V::kViewModeGrid, 0, kKMFViewGrid},
        {V::kViewModeDetail, V::kViewModeCompare, 3, kKMFViewCompare},
        {V::kViewModeDetail, V::kViewModeMap, 4, kKMFViewMap},
        {V::kViewModeDetail, V::kViewModeDetailFilmstrip, 2, -1},
        {V::kViewModeCompare, V::kViewModeDetail, 1, kKMFViewDetail},
        {V::kViewModeCompare, V::kViewModeGrid, 0, kKMFViewGrid},
        {V::kViewModeCompare, V::kViewModeMap, 4, kKMFViewMap},
        {V::kViewModeMap, V::kViewModeDetail, 1, kKMFViewDetail},
        {V::kViewModeMap, V::kViewModeCompare, 3, kKMFViewCompare},
        {V::kViewModeMap, V::kViewModeGrid, 0, kKMFViewGrid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        ASSERT_TRUE(controller->switchToViewMode(V::kViewModeGrid));
        select({1, 2});
        ASSERT_TRUE(controller->switchToViewMode(row.from));
        ASSERT_EQ(controller->viewMode(), row.from);
        modes->clear();
        host.layouts.clear();
        ASSERT_TRUE(controller->switchToViewMode(row.to));
        EXPECT_EQ(controller->viewMode(), row.to);
        ASSERT_EQ(modes->count(), 1);
        EXPECT_EQ(lastMode(), row.emitted);
        if (row.layout >= 0) {
            EXPECT_EQ(host.layouts, QList<int>{row.layout});
        }
        // One view at a time.
        EXPECT_EQ(int(controller->isGridView()) + int(controller->isDetailView()) +
                      int(controller->isCompareView()) + int(controller->isMapView()),
                  1);
    }
    EXPECT_FALSE(controller->switchToViewMode(7));
}

TEST_F(BrowseViews, CompareLeadsIntoDetailAndBackThroughTheRememberedView) {
    select({0, 1, 2});
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeCompare));
    // Only the compare view's own request (1) is remembered.
    controller->enterDetailFromCompare(0);
    EXPECT_TRUE(controller->isCompareView());
    controller->enterDetailFromCompare(1);
    ASSERT_TRUE(controller->isDetailView());
    EXPECT_EQ(controller->rememberedView(), BRController::kViewModeCompare);
    EXPECT_EQ(lastMode(), 1);
    EXPECT_TRUE(controller->returnToRememberedView());
    EXPECT_TRUE(controller->isCompareView());
    EXPECT_EQ(lastMode(), 3);
    EXPECT_EQ(controller->rememberedView(), -1);
    EXPECT_FALSE(controller->returnToRememberedView());

    // The grid forgets it: a later detail visit has nothing to return to.
    controller->enterDetailFromCompare(1);
    controller->showGridView();
    EXPECT_EQ(controller->rememberedView(), -1);
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeDetail));
    EXPECT_FALSE(controller->returnToRememberedView());
    EXPECT_TRUE(controller->isDetailView());
}

TEST_F(BrowseViews, CompareWithoutAComparableSelectionKeepsTheView) {
    // A grid without photos has nothing to compare.
    grid()->setKeys({});
    modes->clear();
    EXPECT_EQ(controller->showCompareView(), BRController::kNothingToView);
    EXPECT_TRUE(controller->isGridView());
    EXPECT_TRUE(modes->isEmpty());
}

TEST_F(BrowseViews, TheDetailViewTakesTheGridsFirstPhotoAndIgnoresNotificationsWhileAPathOpens) {
    // Nothing selected: the grid's first photo is taken.
    controller->selectNone();
    ASSERT_EQ(controller->switchToDetailView(), kVXNoErr);
    BRDetailViewController* detail = controller->detailViewController();
    EXPECT_EQ(detail->currentKey(), keyOf(0));
    // Repeating the switch only refreshes; it emits the mode again.
    modes->clear();
    EXPECT_EQ(controller->switchToDetailView(), kVXNoErr);
    EXPECT_EQ(modes->count(), 1);
    EXPECT_EQ(detail->currentKey(), keyOf(0));
    // While an open-path operation selects its photo, the view's photo
    // notifications change nothing.
    controller->setOpeningPath(true);
    controller->onDetailViewImageChanged(keyOf(3));
    EXPECT_EQ(detail->currentKey(), keyOf(0));
    controller->setOpeningPath(false);
    controller->onDetailViewImageChanged(keyOf(3));
    EXPECT_EQ(detail->currentKey(), keyOf(3));
    EXPECT_EQ(controller->mostSelectedKey(), keyOf(3));
}

TEST_F(BrowseViews, ADetailViewWithoutPhotosOpensEmptyAndGoesBackToTheGrid) {
    grid()->setKeys({});
    EXPECT_EQ(controller->switchToDetailView(), kVXNoErr);
    EXPECT_TRUE(controller->isDetailView());
    EXPECT_FALSE(controller->detailViewController()->currentKey().isValid());
    controller->onDetailViewSelectionEmpty();
    EXPECT_TRUE(controller->isGridView());
    EXPECT_EQ(lastMode(), 0);
}

// The options bar's item count is made again by every switch of the view
// mode: the detail view names its photo's place in its walk, the grid its
// selection again (before, the grid kept the detail view's text and the
// detail view showed the plain count).
TEST_F(BrowseViews, TheItemCountFollowsEverySwitchOfTheViewMode) {
    using V = BRController;
    struct Step {
        int mode; // -1: the right arrow
        const char* text;
    };
    struct Walk {
        QList<int> selection;
        QList<Step> steps;
    };
    const Walk walks[] = {
        // One photo: the detail view walks the whole grid.
        {{2},
         {{V::kViewModeDetail, "3 of 5"},
          {-1, "4 of 5"},
          {V::kViewModeGrid, "1 Selected - 5 Total"},
          {V::kViewModeDetailFilmstrip, "4 of 5"},
          {V::kViewModeMap, "5 Items"},
          {V::kViewModeDetail, "4 of 5"},
          {V::kViewModeGrid, "1 Selected - 5 Total"}}},
        // Three photos, p2 the last one picked: the detail view walks them
        // in the grid's order from p2, compare shows them.
        {{4, 0, 2},
         {{V::kViewModeDetail, "2 of 3 Selected - 5 Total"},
          {-1, "3 of 3 Selected - 5 Total"},
          {-1, "1 of 3 Selected - 5 Total"},
          {V::kViewModeGrid, "3 Selected - 5 Total"},
          {V::kViewModeCompare, "2 of 3 Selected - 5 Total"},
          {V::kViewModeGrid, "3 Selected - 5 Total"},
          {V::kViewModeMap, "5 Items"},
          {V::kViewModeGrid, "3 Selected - 5 Total"}}},
    };
    for (const Walk& walk : walks) {
        ASSERT_TRUE(controller->switchToViewMode(V::kViewModeGrid));
        select(walk.selection);
        const QString selected = QString("%1 Selected - 5 Total").arg(walk.selection.size());
        ASSERT_EQ(controller->statusText().toStdString(), selected.toStdString());
        for (int i = 0; i < walk.steps.size(); ++i) {
            const Step& step = walk.steps[i];
            SCOPED_TRACE(testing::Message() << walk.selection.size() << " selected, step " << i);
            if (step.mode < 0)
                controller->onRightArrowClicked();
            else
                ASSERT_TRUE(controller->switchToViewMode(step.mode));
            EXPECT_EQ(controller->statusText().toStdString(), step.text);
            // The switches keep the grid's selection.
            EXPECT_EQ(controller->selectedCount(), walk.selection.size());
        }
    }
}

TEST_F(BrowseViews, TheArrowsFollowTheViewAndTheSelection) {
    using V = BRController;
    struct Row {
        int mode;
        QList<int> selection;
        bool left;
        bool right;
    };
    const Row rows[] = {
        {V::kViewModeGrid, {0, 1, 2, 3, 4}, false, false}, // everything selected
        {V::kViewModeGrid, {0}, false, true},
        {V::kViewModeGrid, {2}, true, true},
        {V::kViewModeGrid, {4}, true, false},
        {V::kViewModeDetail, {0}, false, true},
        {V::kViewModeDetail, {4}, true, false},
        {V::kViewModeMap, {0}, true, true},
        {V::kViewModeMap, {0, 1, 2, 3, 4}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " first " << row.selection.first());
        controller->showGridView();
        select(row.selection);
        ASSERT_TRUE(controller->switchToViewMode(row.mode));
        controller->updateNavigationButtons();
        EXPECT_EQ(arrows(), qMakePair(row.left, row.right));
    }
    // Nothing selected: both off in every mode.
    for (int mode : {V::kViewModeGrid, V::kViewModeMap}) {
        controller->switchToViewMode(mode);
        controller->selectNone();
        controller->updateNavigationButtons();
        EXPECT_EQ(arrows(), qMakePair(false, false)) << mode;
    }
}

TEST_F(BrowseViews, ArrowsStepTheDetailPhotoAndReachTheGridElsewhere) {
    select({1});
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeDetail));
    BRDetailViewController* detail = controller->detailViewController();
    ASSERT_EQ(detail->currentKey(), keyOf(1));
    controller->onRightArrowClicked();
    EXPECT_EQ(detail->currentKey(), keyOf(2));
    controller->onLeftArrowClicked();
    controller->onLeftArrowClicked();
    EXPECT_EQ(detail->currentKey(), keyOf(0));
    EXPECT_EQ(arrows(), qMakePair(false, true));
    // In the map the arrow is a key for the grid: it does not switch views.
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeMap));
    controller->onRightArrowClicked();
    EXPECT_TRUE(controller->isMapView());
}

TEST_F(BrowseViews, DoubleClickGoesByItemType) {
    // A photo in the grid zooms (this product never asks); in any other view
    // it goes back to the grid.
    select({3});
    emit grid()->itemActivated(keyOf(3));
    ASSERT_TRUE(controller->isDetailView());
    EXPECT_EQ(controller->detailViewController()->currentKey(), keyOf(3));
    controller->doubleClickPreviewSlot(keyOf(3));
    EXPECT_TRUE(controller->isGridView());
    EXPECT_EQ(lastMode(), 0);
    select({0, 1});
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeCompare));
    controller->doubleClickPreviewSlot(keyOf(0));
    EXPECT_TRUE(controller->isGridView());

    // A folder opens in the grid; the view stays the grid.
    const QString sub = folderPath() + "/sub";
    QDir().mkpath(sub);
    ASSERT_TRUE(benchphoto::writeJpeg(sub + "/s.jpg", 48, 32));
    bool found = false;
    ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(sub + "/s.jpg"), &found), kVXNoErr);
    VXExploreKey subKey;
    ASSERT_EQ(catalog()->keyFromPath(VXQtPath(sub, true), &subKey), kVXNoErr);
    controller->doubleClickPreviewSlot(subKey);
    EXPECT_TRUE(controller->isGridView());

    // Only the grid controller's own signal is forwarded.
    controller->onGridViewDoubleClick(keyOf(0));
    EXPECT_TRUE(controller->isGridView());
}

// In the suite a double-click on a photo asks once whether it zooms or
// edits; "Edit" hands the photo to the develop module then and on every
// later double-click without asking again, until the preference says zoom.
// The preference did nothing: every double-click zoomed.
TEST_F(BrowseViews, InTheSuiteADoubleClickEditsOrZoomsAsTheUserChose) {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    ASSERT_EQ(config->loadFromText("<------,01,03,00,------>"), 0);
    const std::shared_ptr<void> restoreConfig(nullptr, [config](void*) { config->load(); });
    ASSERT_TRUE(config->isSuiteProduct());
    SXSettings* settings = SXSettings::sharedInstance();
    settings->setDidShowDoubleClickDlg(false);
    settings->setDoubleClickZoom(true);
    QStringList asked;
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& request) {
        asked << request.text + " [" + request.customButtons.join('|') + "]";
        return TessolDialogSeam::customButtonAnswer(int(request.customButtons.indexOf("Edit")));
    });
    QStringList edited;
    BRHandOffNeighbours handOffs;
    handOffs.editPhoto = [&](VXPhotoLocation* location, const QString& pluginID) {
        edited << QFileInfo(location->path().toString()).fileName() + " " + pluginID;
        return kVXNoErr;
    };
    BRController::setHandOffNeighbours(handOffs);
    const std::shared_ptr<void> restore(nullptr, [settings](void*) {
        BRController::setHandOffNeighbours({});
        TessolDialogSeam::setResponder({});
        settings->setDidShowDoubleClickDlg(false);
        settings->setDoubleClickZoom(true);
    });
    const QString develop = VXQtStringFromCF(kVXKMFPluginIDDevelop);
    const QString photo2 = QFileInfo(photoPath(2)).fileName(), photo1 = QFileInfo(photoPath(1)).fileName();

    select({2});
    controller->doubleClickPreviewSlot(keyOf(2));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.first().startsWith("Edit or Zoom in? [")) << asked.first().toStdString();
    EXPECT_TRUE(asked.first().contains("Zoom-In") && asked.first().contains("Edit"));
    EXPECT_EQ(edited, QStringList{photo2 + " " + develop});
    EXPECT_TRUE(settings->didShowDoubleClickDlg());
    EXPECT_FALSE(settings->doubleClickZoom());
    EXPECT_TRUE(controller->isGridView());
    // Asked once: the next photo edits straight away, alone among several
    // selected.
    select({0, 1});
    controller->doubleClickPreviewSlot(keyOf(1));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(edited, (QStringList{photo2 + " " + develop, photo1 + " " + develop}));
    // The preference back on zoom: the detail view, no edit.
    settings->setDoubleClickZoom(true);
    controller->doubleClickPreviewSlot(keyOf(1));
    EXPECT_TRUE(controller->isDetailView());
    EXPECT_EQ(edited.size(), 2);
}

// A video goes to the player as one absolute path, whatever its name holds.
TEST_F(BrowseViews, AVideoPlaysAsOneAbsolutePath) {
    QStringList played;
    BRControllerNeighbours n = BRController::neighbours();
    const BRControllerNeighbours saved = n;
    n.openVideo = [&](const QString& path) {
        played << path;
        return kVXNoErr;
    };
    BRController::setNeighbours(n);
    const QStringList names = {"my clip.mp4", "it's \"here\".mp4", "-rf.mp4", "$(touch x);.mp4"};
    for (const QString& name : names) {
        const QString path = folderPath() + "/" + name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not really a movie");
        file.close();
        bool found = false;
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr) << name.toStdString();
        VXExploreKey key;
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &key), kVXNoErr);
        ASSERT_EQ(key.itemType(), kVXExploreItemVideo);
        controller->doubleClickPreviewSlot(key);
    }
    BRController::setNeighbours(saved);
    ASSERT_EQ(played.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(played[i], QDir(folderPath()).absoluteFilePath(names[i]));
        EXPECT_TRUE(played[i].startsWith('/'));
    }
    EXPECT_TRUE(controller->isGridView());
}

TEST_F(BrowseViews, TheMaskTogglesFlipTheHostsState) {
    select({0});
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeDetail));
    controller->onToggleEnableClippingMask();
    EXPECT_TRUE(host.clipping);
    controller->onToggleEnableFocusPeakingMask();
    EXPECT_TRUE(host.peaking);
    controller->onToggleEnableClippingMask();
    controller->onToggleEnableFocusPeakingMask();
    EXPECT_FALSE(host.clipping);
    EXPECT_FALSE(host.peaking);
}

TEST_F(BrowseViews, TheGridSliderSetsColumnsWithinItsRange) {
    TessolSmallBigSliderWidget* slider = host.sizeSlider;
    controller->showGridView();
    EXPECT_EQ(slider->minimum(), 2);
    EXPECT_EQ(slider->maximum(), 20);
    EXPECT_EQ(slider->value(), 7);
    EXPECT_TRUE(slider->invertedAppearance());
    struct Row {
        int asked;
        int stored;
    };
    for (const Row& row : {Row{1, 2}, Row{25, 20}, Row{9, 9}}) {
        controller->applyZoomSliderValue(row.asked);
        EXPECT_EQ(settings()->lastBrowseGridSetting(), row.stored) << row.asked;
        EXPECT_EQ(slider->value(), row.stored);
    }
    // The user's drag reaches the grid through the slider's signal.
    slider->setValue(5);
    EXPECT_EQ(settings()->lastBrowseGridSetting(), 5);
    // A grid maximum above 20 (or none) is capped at 20.
    controller->onUpdateZoomSliderValues(-1, 30);
    EXPECT_EQ(slider->maximum(), 20);
    EXPECT_EQ(slider->value(), 5);
    controller->onUpdateZoomSliderValues(12, 10);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->value(), 10);
    // The zoom commands do nothing in the grid.
    controller->zoomFit();
    controller->zoomActualPixels();
    EXPECT_TRUE(controller->isGridView());
    EXPECT_EQ(settings()->lastBrowseGridSetting(), 5);
}

// The slider at either end, dragged as a hand does: every photo lies
// within the grid's width, so scrolling down reaches each of them (the cells
// share the width among the columns instead of running past its edge).
TEST_F(BrowseViews, EveryPhotoIsReachableAtBothEndsOfTheGridSlider) {
    TessolSmallBigSliderWidget* slider = host.sizeSlider;
    controller->showGridView();
    const int width = view->viewport()->width();
    for (int value : {slider->minimum(), slider->maximum()}) {
        SCOPED_TRACE(value);
        slider->setValue(value);
        ASSERT_EQ(settings()->lastBrowseGridSetting(), value);
        EXPECT_LE(view->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(view->sceneRect().width(), width);
        const TessolBrowserLayout& layout = grid()->layout();
        for (int i = 0; i < kPhotos; ++i) {
            const QRect cell = layout.cellRect(i);
            EXPECT_GE(cell.left(), 0) << i;
            EXPECT_LE(cell.right(), width - 1) << i;
            EXPECT_EQ(layout.indexAt(cell.center()), i);
        }
    }
    // Few columns make large cells; many make small ones.
    slider->setValue(slider->minimum());
    const int large = grid()->cellSize().width();
    slider->setValue(slider->maximum());
    EXPECT_LT(grid()->cellSize().width(), large);
    EXPECT_GE(large, width / 3);
}

TEST_F(BrowseViews, TheDetailSliderZoomsAndItsMinimumIsFit) {
    select({0});
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeDetail));
    TessolSmallBigSliderWidget* slider = host.zoomSlider;
    EXPECT_EQ(controller->sizeSlider(), slider);
    EXPECT_EQ(slider->maximum(), 400);
    EXPECT_FALSE(slider->invertedAppearance());
    controller->applyZoomSliderValue(200);
    EXPECT_FLOAT_EQ(settings()->lastPreviewZoomSetting(), 200.0f);
    EXPECT_EQ(slider->value(), 200);
    controller->applyZoomSliderValue(900);
    EXPECT_EQ(slider->value(), 400);
    // The minimum stands for fit: stored as 0.
    controller->applyZoomSliderValue(0);
    EXPECT_EQ(slider->value(), slider->minimum());
    EXPECT_FLOAT_EQ(settings()->lastPreviewZoomSetting(), 0.0f);
    // The grid starts the next detail visit fitted.
    controller->applyZoomSliderValue(300);
    controller->showGridView();
    EXPECT_FLOAT_EQ(settings()->lastPreviewZoomSetting(), 0.0f);
    EXPECT_EQ(controller->sizeSlider(), host.sizeSlider);
}

TEST_F(BrowseViews, APinchInAtFitGoesBackToTheGrid) {
    select({0});
    struct Row {
        QList<float> scales;
        bool zoomedFirst;
        bool toGrid;
    };
    const Row rows[] = {
        {{0.9f, 0.7f}, false, true},  // in, at fit
        {{1.2f, 0.7f}, false, false}, // out first, then in
        {{1.1f}, false, false},       // out
        {{}, false, false},           // no scale at all
        {{0.8f}, true, false},        // in, after zooming in
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scales.size());
        ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeDetail));
        if (row.zoomedFirst) host.controller.zoomToMag(2.0f, false);
        controller->onPinchZoomBegin();
        for (float s : row.scales)
            controller->onPinchZoomScale(s);
        controller->onPinchZoomEnd();
        EXPECT_EQ(controller->isGridView(), row.toGrid);
        controller->showGridView();
    }
}

TEST_F(BrowseViews, TheSlideShowStartsAndStops) {
    select({0, 1, 2});
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeDetail));
    EXPECT_TRUE(controller->slideshowAvailable());
    EXPECT_TRUE(controller->canStartSlideshow());
    controller->setSlideshowSlideDuration(0);
    EXPECT_EQ(settings()->slideshowDurationInSeconds(), 1);
    controller->setSlideshowTransition(0);
    BRFullscreenPreviewController* show = BRFullscreenPreviewController::sharedInstance();
    controller->startStopSlideshow();
    EXPECT_TRUE(show->isSlideshowRunning());
    controller->startStopSlideshow();
    EXPECT_FALSE(show->isSlideshowRunning());
    select({0});
    EXPECT_FALSE(controller->canStartSlideshow());
}

// A drag of the zoom slider is one smooth zoom of the detail view: the
// view follows each move without sleeping, the value lands at the
// release; in the grid a drag starts nothing.
TEST_F(BrowseViews, TheZoomSlidersDragIsOneSmoothZoom) {
    select({0});
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeDetail));
    QSlider* inner = host.zoomSlider->slider();
    ASSERT_NE(inner, nullptr);
    VXCoreViewController& view = host.controller;
    emit inner->sliderPressed();
    EXPECT_TRUE(view.isSliderZooming());
    EXPECT_FALSE(view.allowSleep());
    inner->setValue(250); // the slider tracks: its value changes as it moves
    emit inner->sliderMoved(250);
    EXPECT_FLOAT_EQ(float(view.magnification()), 2.5f);
    // The computer going to sleep mid-drag waits for the release.
    view.onComputerSleep();
    EXPECT_FALSE(view.isSleeping());
    emit inner->sliderReleased();
    EXPECT_FALSE(view.isSliderZooming());
    EXPECT_TRUE(view.allowSleep());
    EXPECT_TRUE(view.isSleeping());
    view.onComputerWake();
    EXPECT_FLOAT_EQ(float(view.magnification()), 2.5f);
    EXPECT_FLOAT_EQ(settings()->lastPreviewZoomSetting(), 250.0f);
    // A release without a press (the grid switched in between) ends
    // nothing and applies nothing twice.
    controller->showGridView();
    emit inner->sliderPressed();
    EXPECT_FALSE(view.isSliderZooming());
    emit inner->sliderReleased();
    EXPECT_FALSE(controller->isSmoothZoomDragging());
}

// The saved view mode tells the detail view with the filmstrip layout (3)
// from the plain one (2) by the window's layout, not by the filmstrip's
// setting alone.
TEST_F(BrowseViews, TheSavedViewModeNamesTheFilmstripLayout) {
    select({0, 1});
    struct Row {
        const char* name;
        int mode;
        bool filmstrip;
        bool laidOut;
        int32_t saved;
    };
    const Row rows[] = {
        {"grid", BRController::kViewModeGrid, false, true, 1},
        {"detail", BRController::kViewModeDetail, false, true, 2},
        {"detail, filmstrip layout", BRController::kViewModeDetailFilmstrip, true, true, 3},
        {"detail, filmstrip set but not laid out", BRController::kViewModeDetailFilmstrip, true, false, 2},
        {"compare", BRController::kViewModeCompare, false, true, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        controller->showGridView();
        host.laidOutWithFilmstrip = row.laidOut;
        ASSERT_TRUE(controller->switchToViewMode(row.mode));
        host.filmstripLayout = row.filmstrip;
        controller->saveViewLocation(controller->viewLocation(), true);
        EXPECT_EQ(settings()->browsePrimaryWindowViewMode(), row.saved);
    }
}

// The grid's preview timer runs only while the grid shows; back in the grid
// the window's preview no longer holds the detail view's photo.
TEST_F(BrowseViews, TheGridTimerAndTheWindowsPreviewFollowTheView) {
    select({0, 1});
    EXPECT_TRUE(grid()->reorderTimerActive());
    for (int mode : {int(BRController::kViewModeDetail), int(BRController::kViewModeCompare)}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(controller->switchToViewMode(mode));
        EXPECT_FALSE(grid()->reorderTimerActive());
        controller->showGridView();
        EXPECT_TRUE(grid()->reorderTimerActive());
        EXPECT_EQ(host.controller.dataProvider(), nullptr);
        EXPECT_EQ(host.controller.imageDataProvider(), nullptr);
    }
    // A screen change redraws in the new monitor's profile wherever the
    // browser is, with or without a screen to name.
    controller->onMainWindowScreenChanged(QGuiApplication::primaryScreen());
    controller->onMainWindowScreenChanged(nullptr);
    EXPECT_TRUE(controller->isGridView());
}

} // namespace
