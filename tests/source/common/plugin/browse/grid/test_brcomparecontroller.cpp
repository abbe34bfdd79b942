// The compare controller over a catalogued folder of the fixture photos and
// large JPEGs written at test time, the real preview service and an
// offscreen compare view: what each photo shows (fit renders; the
// placeholder for corrupt, unsupported and deleted photos), the
// fifteen-photo limit, J overlays, arrow keys, the metadata controls and
// their refusals, and a photo leaving the comparison.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcomparecontroller.h"
#include "brcompareviewcontroller.h"
#include "brdetailviewcache.h"
#include "brfakes.h"
#include "catalog_fixture.h"
#include "brplaingridowner.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "qt_pump.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

// Records the usage values a session reports.
class UsageHost : public KMFHost {
public:
    bool trackFeatureStart(const QString&) override { return true; }
    bool trackFeatureStop(const QString& feature) override {
        stopped << feature;
        return true;
    }
    void trackFeatureValue(const QString& feature, int value) override { values[feature] = value; }
    QStringList stopped;
    QMap<QString, int> values;
};

class CompareOwner : public BRPlainGridOwner {
public:
    CompareOwner() {
        gridView = std::make_unique<TessolGraphicsView>();
        gridView->setGridMode(1);
        grid = std::make_unique<TessolBrowserController>(gridView.get(), &model);
    }
    int32_t previewSvcClientID() override { return 0; }
    BRGridController* gridController() override { return nullptr; }
    VXExploreSearchNode* searchNode() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    VXResult searchForKey(const VXExploreKey&, bool& matches) override {
        matches = false;
        return kVXErrNotSupported;
    }
    BRDetailViewIterator* detailViewIterator() override { return nullptr; }
    void gridCounts(const QList<VXExploreKey>& keys, BRKeyTypeCounts& counts) override {
        counts.photos = int32_t(keys.size());
    }
    bool setRating(const VXExploreKey&, int32_t rating) override {
        lastRating = rating;
        return acceptEdits;
    }
    bool setLikeState(const VXExploreKey&, int32_t) override { return acceptEdits; }
    bool setColorLabel(const VXExploreKey&, const QString& label) override {
        lastLabel = label;
        return acceptEdits;
    }
    void enterDetailFromCompare(int32_t index) override { entered << index; }
    void goBack() override { ++backs; }
    TessolSmallBigSliderWidget* sizeSlider() override { return &slider; }
    KMFHost* host() override { return &usage; }

    UsageHost usage;
    TessolBrowserModel model;
    TessolSmallBigSliderWidget slider;
    std::unique_ptr<TessolGraphicsView> gridView;
    std::unique_ptr<TessolBrowserController> grid;
    bool acceptEdits = false;
    int lastRating = -1;
    QString lastLabel;
    int backs = 0;
    QList<int> entered;
};

class CompareControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(dir.path() + "/store"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(folder()));
        const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
        copy(fixtures + "cat.jpg", "a_cat.jpg");
        copy(fixtures + "cat16.tif", "b_tiff16.tif");
        // Large photos are written now: the fixtures stay small.
        ASSERT_TRUE(benchphoto::writeJpeg(folder() + "/c_large.jpg", 4000, 3000));
        QFile corrupt(folder() + "/d_corrupt.jpg");
        ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(QByteArray("\xff\xd8\xff\xe0 this is not a photo", 24));
        corrupt.close();
        copy(fixtures + "cat.jpg", "e_deleted.jpg");
        for (int i = 0; i < 16; ++i)
            copy(fixtures + "cat.jpg", QString("r%1.jpg").arg(i, 2, 10, QChar('0')));
        VXExploreSyncResult synced;
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);

        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        ASSERT_EQ(svc->resume(), kVXNoErr);
        VXPreviewSvc::setSharedInstance(svc);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        view = new VXCoreView(window.get());
        layout->addWidget(view);
        window->resize(1200, 700);
        window->show();
        rating = new TessolRatingWidget(window.get());
        like = new TessolLikeDislikeWidget(window.get());
        color = new TessolColorButton(window.get());
        owner = std::make_unique<CompareOwner>();
        BRDetailViewCache::sharedInstance()->setCapacity(int64_t(3000) << 20);
        compare = std::make_unique<BRCompareController>(owner.get(), view, true, nullptr, nullptr, rating,
                                                        like, color);
        compare->setSelectionController(owner->grid.get());
        compare->warningSeam = [this](const QString& title, const QString& text) {
            warnings << title + " | " + text;
        };
    }
    void TearDown() override {
        compare.reset();
        owner.reset();
        window.reset();
        BRDetailViewCache::sharedInstance()->reduce();
        VXPreviewSvc::setSharedInstance(nullptr);
        svc->shutdown();
        svc->Release();
        if (catalog()) catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    void copy(const QString& from, const QString& name) {
        ASSERT_TRUE(QFile::copy(from, folder() + "/" + name)) << from.toStdString();
        QFile::setPermissions(folder() + "/" + name, QFile::ReadOwner | QFile::WriteOwner);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return dir.path() + "/photos"; }
    VXExploreKey key(const QString& name) const {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(folder() + "/" + name), &k);
        return k;
    }
    QList<VXExploreKey> keys(const QStringList& names) const {
        QList<VXExploreKey> out;
        for (const QString& n : names)
            out << key(n);
        return out;
    }
    QList<VXExploreKey> run(int n) const {
        QList<VXExploreKey> out;
        for (int i = 0; i < n; ++i)
            out << key(QString("r%1.jpg").arg(i, 2, 10, QChar('0')));
        return out;
    }
    // The grid shows the keys with the selected ones, the last current.
    void compareKeys(const QList<VXExploreKey>& grid, const QList<VXExploreKey>& selected) {
        owner->grid->setKeys(grid);
        owner->grid->selectBrowseItems(selected, true, 1);
        compare->activate();
        pumpUntil([&] { return compare->itemCount() == selected.size(); });
    }
    bool waitForFits(const QList<VXExploreKey>& shown) {
        return pumpUntil([&] {
            for (const VXExploreKey& k : shown)
                if (compare->itemLoadState(k) < 2) return false;
            return true;
        });
    }
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(type, k, mods);
        type == QEvent::KeyPress ? compare->onKeyPress(&e) : compare->onKeyRelease(&e);
    }

    QTemporaryDir dir;
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<QWidget> window;
    VXCoreView* view = nullptr;
    TessolRatingWidget* rating = nullptr;
    TessolLikeDislikeWidget* like = nullptr;
    TessolColorButton* color = nullptr;
    std::unique_ptr<CompareOwner> owner;
    std::unique_ptr<BRCompareController> compare;
    QStringList warnings;
};

TEST_F(CompareControllerTest, PhotosShowFitRendersAndBadOnesThePlaceholder) {
    const QList<VXExploreKey> good = keys({"a_cat.jpg", "b_tiff16.tif", "c_large.jpg"});
    const QList<VXExploreKey> bad = keys({"d_corrupt.jpg", "e_deleted.jpg"});
    // The photo is deleted after it was catalogued, before it is compared.
    ASSERT_TRUE(QFile::remove(folder() + "/e_deleted.jpg"));
    compareKeys(good + bad, good + bad);
    ASSERT_EQ(compare->itemCount(), 5);
    EXPECT_TRUE(waitForFits(good));
    EXPECT_TRUE(pumpUntil(
        [&] { return compare->itemShowsPlaceholder(bad[0]) && compare->itemShowsPlaceholder(bad[1]); }));
    // Every photo has something to draw, and the view laid them out.
    BRCompareViewController* view = compare->compareViewController();
    EXPECT_EQ(view->layerCount(), 5);
    EXPECT_TRUE(pumpUntil([&] {
        for (int i = 0; i < 5; ++i)
            if (view->renderedImage(i).isNull()) return false;
        return true;
    }));
    // Shown at fit: the title says the zoom.
    EXPECT_TRUE(compare->zoomText().startsWith("@"));
    // A selection the filmstrip reports keeps the comparison.
    compare->onFilmstripViewItemsInitialized(5);
    EXPECT_EQ(compare->itemCount(), 5);
    EXPECT_TRUE(owner->entered.isEmpty());
    compare->deactivate();
    EXPECT_EQ(compare->itemCount(), 0);
    // The session's usage: the photos compared and how long their fit jobs
    // took on average.
    EXPECT_EQ(owner->usage.stopped, QStringList{"BrowseCompareViewSession"});
    EXPECT_EQ(owner->usage.values.value("BrowseCompareViewPhotoCount"), 5);
    EXPECT_TRUE(owner->usage.values.contains("BrowseCompareViewFitTimeMean"));
    EXPECT_FALSE(owner->usage.values.contains("BrowseCompareViewFullTimeMean")); // nothing at 100 %
    // Changed settings of a photo no longer compared drop its cached
    // document (the reload of a compared one is in ReloadWaitsOutAModalProgress).
    ASSERT_TRUE(BRDetailViewCache::sharedInstance()->contains(good[2]));
    compare->markSettingsChanged(good[2]);
    EXPECT_FALSE(BRDetailViewCache::sharedInstance()->contains(good[2]));
}

// A strip whose selection is set by the test.
class SelectionStrip : public KMFFilmstrip {
public:
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return selected; }
    VXExploreKey currentKey(QList<VXExploreKey>*) const override {
        return selected.isEmpty() ? VXExploreKey() : selected.front();
    }
    QList<VXExploreKey> selected;
};

TEST_F(CompareControllerTest, IntermediatePreviewsOfTheStripsSelectionAreCachedAndShown) {
    const QList<VXExploreKey> shown = keys({"a_cat.jpg", "c_large.jpg"});
    SelectionStrip strip;
    strip.selected = shown;
    compare->setFilmstripController(&strip);
    compareKeys(shown, shown);
    ASSERT_TRUE(waitForFits(shown));
    VXImageRef image = benchphoto::gradientImage(640, 480);
    ASSERT_TRUE(image);
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    // Not selected in the strip: nothing happens.
    const VXExploreKey other = keys({"b_tiff16.tif"}).front();
    EXPECT_EQ(compare->setIntermediatePreview(other, image, nullptr, false, 3), kVXNoErr);
    EXPECT_FALSE(cache->contains(other));
    EXPECT_EQ(compare->setIntermediatePreview(shown[1], image, nullptr, true, 3), kVXNoErr);
    VXDocRef doc = nullptr;
    bool burned = false, fullSize = true;
    int32_t serial = 0;
    VXCoreStackDocCtrlr* ctrlr = nullptr;
    cache->lookup(shown[1], doc, burned, serial, ctrlr, fullSize);
    ASSERT_TRUE(doc);
    EXPECT_EQ(VXDocGetBounds(doc).width, 640);
    EXPECT_TRUE(burned);
    EXPECT_EQ(serial, 3);
    EXPECT_FALSE(fullSize);
    VXDocRelease(doc);
    if (ctrlr) ctrlr->Release();
    VXImageRelease(image);
    // The photo is shown from it (loaded again through the cache).
    EXPECT_TRUE(pumpUntil([&] { return compare->itemLoadState(shown[1]) >= 2; }));
    compare->deactivate();
    compare->setFilmstripController(nullptr);
}

TEST_F(CompareControllerTest, ReloadWaitsOutAModalProgress) {
    const QList<VXExploreKey> shown = keys({"a_cat.jpg", "c_large.jpg"});
    compareKeys(shown, shown);
    ASSERT_TRUE(waitForFits(shown));
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    // The serial of the photo's cached document (each load job stores its
    // own); -1 when none is cached.
    const auto cachedDoc = [&] {
        VXDocRef doc = nullptr;
        bool burned = false, fullSize = false;
        int32_t serial = -1;
        VXCoreStackDocCtrlr* ctrlr = nullptr;
        cache->lookup(shown[1], doc, burned, serial, ctrlr, fullSize);
        if (ctrlr) ctrlr->Release();
        if (!doc) return -1;
        VXDocRelease(doc);
        return serial;
    };
    const int32_t before = cachedDoc();
    ASSERT_GE(before, 0);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(nullptr, 0);
    compare->markSettingsChanged(shown[1]);
    compare->onReload();
    pumpFor(250); // the reload keeps waiting
    EXPECT_EQ(cachedDoc(), before);
    progress->endProgress();
    // Once the progress ends the photo is loaded again with its new
    // settings: a new document is cached and shown.
    EXPECT_TRUE(pumpUntil([&] {
        const int32_t now = cachedDoc();
        return now >= 0 && now != before && compare->itemLoadState(shown[1]) >= 2;
    }));
    compare->deactivate();
}

TEST_F(CompareControllerTest, FifteenPhotosAtMost) {
    const QList<VXExploreKey> all = run(16);
    owner->grid->setKeys(all);
    owner->grid->selectBrowseItems(all, true, 1);
    EXPECT_FALSE(compare->prepareCompareSelection());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Too Many Photos for View | "));
    EXPECT_TRUE(warnings[0].contains("Compare View is 15.  Please"));

    // Nothing selected: the grid's first photo is.
    owner->grid->clearSelectedBrowseItems(false);
    EXPECT_TRUE(compare->prepareCompareSelection());
    EXPECT_EQ(owner->grid->selectionKeys(), QList<VXExploreKey>{all[0]});

    // Fourteen compared: a fifteenth is welcome, a sixteenth refused with
    // the warning.
    compareKeys(all, all.mid(0, 14));
    EXPECT_EQ(compare->itemCount(), 14);
    owner->grid->selectBrowseItem(all[14], true, 0);
    EXPECT_EQ(owner->grid->selectionKeys().size(), 15);
    EXPECT_EQ(warnings.size(), 1);
    compare->rebuildItems();
    EXPECT_EQ(compare->itemCount(), 15);
    owner->grid->selectBrowseItem(all[15], true, 0);
    EXPECT_EQ(owner->grid->selectionKeys().size(), 15);
    EXPECT_EQ(warnings.size(), 2);
    EXPECT_EQ(compare->compareViewController()->layerCount(), 15);
}

TEST_F(CompareControllerTest, OverlaysArrowsAndMetadataRefusals) {
    const QList<VXExploreKey> photos = run(3);
    compareKeys(photos, photos);
    EXPECT_EQ(compare->currentKey(), photos[2]);
    BRCompareViewController* view = compare->compareViewController();
    key(QEvent::KeyPress, Qt::Key_J);
    EXPECT_TRUE(view->clippingMask());
    key(QEvent::KeyRelease, Qt::Key_J);
    EXPECT_FALSE(view->clippingMask());
    key(QEvent::KeyPress, Qt::Key_J, Qt::ShiftModifier);
    EXPECT_TRUE(view->focusPeakingMask());
    compare->enableClippingMask(true); // one overlay at a time
    EXPECT_FALSE(view->focusPeakingMask());
    compare->enableClippingMask(false);

    key(QEvent::KeyRelease, Qt::Key_Right); // wraps to the first
    EXPECT_EQ(compare->currentKey(), photos[0]);
    key(QEvent::KeyRelease, Qt::Key_Left);
    EXPECT_EQ(compare->currentKey(), photos[2]);
    key(QEvent::KeyRelease, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(owner->backs, 1);
    EXPECT_EQ(owner->grid->selectionKeys().size(), 3);

    // A refused rating puts the widget back to the photo's rating.
    pumpFor(50);
    rating->setRating(0);
    compare->onRatingChanged(4);
    EXPECT_EQ(owner->lastRating, 4);
    EXPECT_EQ(rating->rating(), 0);
    compare->onLikeDislikeStateChanged(2);
    EXPECT_EQ(like->state(), kBrowserItemUserFlagNone);

    // The colour button's menu: a refused label leaves the button as it
    // was; a made one shows its colour; "None" shows no colour.
    auto chooseLabel = [&](const QString& label) {
        color->pressed();
        QMenu* menu = nullptr;
        for (QMenu* m : this->view->findChildren<QMenu*>())
            if (m->isVisible()) menu = m;
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->property("label").toString() == label) action->trigger();
        menu->close();
    };
    color->setCheckedColor(QColor());
    chooseLabel("Red");
    EXPECT_EQ(owner->lastLabel, "Red");
    EXPECT_FALSE(color->checkedColor().isValid());
    owner->acceptEdits = true;
    chooseLabel("Red"); // (the catalog's own label follows once read back)
    EXPECT_TRUE(color->checkedColor().isValid());
    chooseLabel("None");
    EXPECT_FALSE(color->checkedColor().isValid());
}

TEST_F(CompareControllerTest, RemovedPhotoRelaysTheOthersWithTheirZoom) {
    const QList<VXExploreKey> photos = run(3);
    compareKeys(photos, photos);
    ASSERT_TRUE(waitForFits(photos));
    compare->zoomMag(1.0f, false);
    BRCompareViewController* view = compare->compareViewController();
    // The zoom slider follows: its minimum the fit, its value the zoom.
    EXPECT_EQ(owner->slider.value(), 100);
    EXPECT_EQ(owner->slider.minimum(), int(view->fitMagnification() * 100.0f));
    ASSERT_TRUE(view->modelForKey(photos[2]));
    EXPECT_FLOAT_EQ(view->modelForKey(photos[2])->magnification, 1.0f);
    owner->grid->deselectBrowseItem(photos[0], true);
    compare->rebuildItems();
    EXPECT_EQ(compare->itemKeys(), (QList<VXExploreKey>{photos[1], photos[2]}));
    EXPECT_EQ(view->layerCount(), 2);
    EXPECT_FLOAT_EQ(view->modelForKey(photos[2])->magnification, 1.0f);
    // The last photo deselected (the filmstrip's way, past the policy
    // that refuses an empty selection): the client is asked to leave.
    owner->grid->setSelectionChangePolicy({});
    owner->grid->clearSelectedBrowseItems(false);
    compare->rebuildItems();
    EXPECT_EQ(owner->entered, QList<int>{0});
}

TEST_F(CompareControllerTest, ChangesWhileLoadingNeverCrashAndEndShown) {
    const QList<VXExploreKey> photos = run(15);
    owner->grid->setKeys(photos);
    owner->grid->selectBrowseItems(photos, true, 1);
    compare->activate();
    pumpFor(0);
    // Photos leave and come back, and one is turned, while their jobs and
    // builds are in flight on other threads.
    for (int round = 0; round < 5; ++round) {
        owner->grid->deselectBrowseItem(photos[round], true);
        compare->rebuildItems();
        EXPECT_EQ(compare->updateRotation(photos[14], 1, 6), kVXNoErr);
        pumpFor(5);
        owner->grid->selectBrowseItem(photos[round], true, 0);
        compare->rebuildItems();
    }
    EXPECT_EQ(compare->itemCount(), 15);
    EXPECT_TRUE(waitForFits(photos));
}

TEST_F(CompareControllerTest, ControllerGoesWhileJobsRun) {
    const QList<VXExploreKey> photos = run(15);
    owner->grid->setKeys(photos);
    owner->grid->selectBrowseItems(photos, true, 1);
    compare->activate();
    pumpUntil([&] { return compare->itemCount() == 15; });
    // Completions that come later find nothing to write to.
    compare.reset();
    pumpFor(300);
    SUCCEED();
}

// Under a real display (xvfb-run) with SCALORA_SHOT_DIR set: a picture of
// five photos compared.
TEST_F(CompareControllerTest, Screenshot) {
    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (shots.isEmpty()) GTEST_SKIP() << "SCALORA_SHOT_DIR not set";
    const QList<VXExploreKey> photos =
        keys({"a_cat.jpg", "b_tiff16.tif", "c_large.jpg", "d_corrupt.jpg"}) + run(1);
    compareKeys(photos, photos);
    ASSERT_TRUE(waitForFits(keys({"a_cat.jpg", "b_tiff16.tif", "c_large.jpg"})));
    compare->zoomMag(0.5f, false);
    pumpFor(300);
    EXPECT_TRUE(window->grab().save(shots + "/compare-five.png"));
    // Part way through an animated zoom back to fit: the stand-ins.
    compare->zoomFit(true);
    pumpFor(40);
    EXPECT_TRUE(window->grab().save(shots + "/compare-five-zooming.png"));
    pumpFor(300);
}

} // namespace
