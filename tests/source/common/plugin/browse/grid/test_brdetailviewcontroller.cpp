// The detail view's controller over a real catalogued folder, the real
// preview service and loader, an offscreen preview view and a test owner
// whose grid holds the fixture photos: quick picture then fit, a fast run,
// 100 %, preload in the user's direction, the cache budget, rotation,
// refused ratings, the clipping overlay on J, damaged and listed files, the
// busy render lock, and walks that wrap.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QImageReader>
#include <QTemporaryDir>

#include <lcms2.h>

#include <memory>

#include "brdetailviewcache.h"
#include "brdetailviewcontroller.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "brdetailviewiterator.h"
#include "brdetailviewloadcmd.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "brfakes.h"
#include "catalog_fixture.h"
#include "brplaingridowner.h"
#include "qt_pump.h"
#include "sxbadfiletracker.h"
#include "SXDoc.h"
#include "SXPanZoomToolCtrlr.h"
#include "SXToolManager.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFToolManager.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserModel.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolTagWidgets.h"
#include "explorekeys.h"

using scalora_test::pumpUntil;

namespace {

// The library's image of a Qt image (one reference; null when it cannot be made).
VXImageRef vxImageOf(const QImage& image) {
    // Starts as null because the result of the conversion is not checked; a failed conversion then
    // reaches the caller as a null image.
    VXImageRef out = nullptr;
    VXQtImageUtils::createVXImageFromQImage(image, &out);
    return out;
}

// lcms2's own conversion of one 8-bit RGB sample between two of the
// layer's profiles, with the views' intent (relative colorimetric with
// black-point compensation).
QColor lcmsConvert(const QColor& in, VXColorProfileRef from, VXColorProfileRef to) {
    size_t fromSize = 0, toSize = 0;
    const uint8_t* fromICC = VXColorProfileGetICCData(from, &fromSize);
    const uint8_t* toICC = VXColorProfileGetICCData(to, &toSize);
    // lcms2 reads the profiles from memory and takes their sizes as 32-bit numbers, hence the
    // casts.
    cmsHPROFILE src = cmsOpenProfileFromMem(fromICC, cmsUInt32Number(fromSize));
    cmsHPROFILE dst = cmsOpenProfileFromMem(toICC, cmsUInt32Number(toSize));
    cmsHTRANSFORM t = cmsCreateTransform(src, TYPE_RGB_8, dst, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    const uint8_t sample[3] = {uint8_t(in.red()), uint8_t(in.green()), uint8_t(in.blue())};
    uint8_t out[3] = {0, 0, 0};
    // The count is in pixels, not bytes: one pixel of three 8-bit samples. Without a transform the
    // output stays at 0, 0, 0.
    if (t) cmsDoTransform(t, sample, out, 1);
    if (t) cmsDeleteTransform(t);
    cmsCloseProfile(src);
    cmsCloseProfile(dst);
    return QColor(out[0], out[1], out[2]);
}

VXColorProfileRef profileNamed(const char* name) {
    // Null when no profile of that name can be made. The callers put the result in a
    // VXColorProfileOwner, which releases the reference.
    VXColorProfileRef profile = nullptr;
    VXColorProfileCreateWithName(name, &profile);
    return profile;
}

// Compares channel by channel, with the tolerance included: 20 and 22 are near with a tolerance of
// 2, 20 and 23 are not. Alpha is left out.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string show(const QColor& c) {
    return QString("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

// The main window's side: the shared preview view and the navigator's
// widgets.
class ViewHost : public brtest::FakeHost {
public:
    // The view and the three widgets are children of the window, so Qt deletes them with it and
    // the raw pointers below own nothing. The view is given its size before the controller gets
    // it, since a fit render depends on how large the view is.
    ViewHost() {
        view = new VXCoreView(window.get());
        view->resize(800, 600);
        window->layout()->addWidget(view);
        controller.setView(view);
        rating = new TessolRatingWidget(window.get());
        like = new TessolLikeDislikeWidget(window.get());
        color = new TessolColorButton(window.get());
    }
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        // Answers for the detail view alone; other indices get null, as if the window had no such
        // view.
        return index == kKMFViewDetail ? view : nullptr;
    }
    VXCoreViewController* viewController() override { return &controller; }
    VXCoreViewController* navigatorViewController() override { return nullptr; }
    TessolRatingWidget* ratingWidget() override { return rating; }
    TessolLikeDislikeWidget* likeDislikeWidget() override { return like; }
    TessolColorButton* colorLabelButton() override { return color; }
    bool isSecondaryWindowVisible() override { return secondary; }
    bool trackFeatureStart(const QString&) override { return true; }
    bool trackFeatureStop(const QString&) override { return true; }
    void trackFeatureValue(const QString&, int) override {}
    // These two just record the last request, so a test can read the state back without any menu
    // or button behind it.
    void enableClippingMask(bool on) override { clipping = on; }
    void enableFocusPeakingMask(bool on) override { peaking = on; }

    VXCoreView* view = nullptr;
    VXCoreViewController controller;
    TessolRatingWidget* rating = nullptr;
    TessolLikeDislikeWidget* like = nullptr;
    TessolColorButton* color = nullptr;
    // Tests set this to act as if the second window were open; the message for an empty view
    // depends on it.
    bool secondary = false;
    bool clipping = false;
    bool peaking = false;
};

// The browse controller's side: a grid of the photos with the detail-view
// iterator over it; edits are refused unless allowed.
class TestOwner : public BRPlainGridOwner, public IBRDetailViewOwner {
public:
    // Built from the bottom up: the grid controller takes the view and the model, and the iterator
    // takes the grid controller. None of them owns what it is given.
    TestOwner() {
        gridView = std::make_unique<TessolGraphicsView>();
        gridView->setGridMode(1);
        grid = std::make_unique<TessolBrowserController>(gridView.get(), &model);
        iterator = std::make_unique<BRDetailViewIterator>(grid.get(), &model);
    }
    // Taken down in the opposite order, because the iterator holds the grid's raw pointer, and the
    // grid those of its view and the model. Both of these are members and still exist while this
    // body runs.
    ~TestOwner() override {
        iterator.reset();
        grid.reset();
    }
    // The iterator is emptied before the keys change, so it never points into the old list, and
    // reset after the selection is made, so it walks the new one. With an empty selection the
    // select call is skipped.
    void show(const QList<VXExploreKey>& keys, const QList<VXExploreKey>& selected) {
        iterator->clear();
        grid->setKeys(keys);
        if (!selected.isEmpty()) grid->selectBrowseItems(selected, true, 1);
        iterator->reset(false);
    }
    // IBRDetailViewOwner
    void detailViewPrevious() override {
        VXExploreKey key;
        // The iterator moves first and the controller then loads whatever key came out, without
        // force. The fixture sets the detail pointer after building both objects, hence the check
        // for null.
        iterator->previous(&key, false);
        if (detail) detail->load(key, false, true);
    }
    void detailViewNext() override {
        VXExploreKey key;
        iterator->next(&key, false);
        if (detail) detail->load(key, false, true);
    }
    VXResult readCachedPreview(const VXExploreKey& key, int32_t, int32_t, const QString&,
                               VXImageRef* image) override {
        // The browse disk cache: a grid thumbnail made from the file.
        *image = nullptr;
        VXQtPath path;
        // A nonzero result is an error. A photo without a path, or a file without a readable
        // preview, both count as not found in the cache.
        if (VXExploreService::sharedInstance()->pathForKey(key, &path)) return kVXErrNotFound;
        VXDocRef doc = nullptr;
        if (VXImageFormatGetPreviews(path.toString().toUtf8().constData(), 160, kVXPreviewTypeAny, nullptr,
                                     &doc))
            return kVXErrNotFound;
        // The thumbnail belongs to the document, so it is retained before the document is
        // released. The caller gets that reference and has to give it back.
        VXImageRef thumbnail = VXDocGetThumbnail(doc);
        *image = thumbnail ? VXImageRetain(thumbnail) : nullptr;
        VXDocRelease(doc);
        ++diskCacheReads;
        return *image ? kVXNoErr : kVXErrNotFound;
    }
    void showDetailView() override {}
    // The grid holds nothing but photos, so the number of selected items and the number of
    // selected photos are the same.
    void selectionInfo(int32_t* selected, int32_t* photos) override {
        *selected = *photos = int32_t(grid->selectionKeys().size());
    }
    VXResult syncDetailIterator() override {
        iterator->reset(false);
        return kVXNoErr;
    }
    // IBRController
    int32_t previewSvcClientID() override { return 0; }
    // The plain test owner has no grid controller, search node or model adaptor, so the detail
    // view has to get along with null for all three.
    BRGridController* gridController() override { return nullptr; }
    VXExploreSearchNode* searchNode() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }
    VXResult searchForKey(const VXExploreKey&, bool& matches) override {
        matches = false;
        return kVXErrNotSupported;
    }
    BRDetailViewIterator* detailViewIterator() override { return iterator.get(); }
    bool setRating(const VXExploreKey&, int32_t rating) override {
        // The rating is noted before the answer is given, so a test can see what was asked for
        // even when the edit is refused.
        lastRating = rating;
        return acceptEdits;
    }
    bool setLikeState(const VXExploreKey&, int32_t) override { return acceptEdits; }
    void goBack() override { ++backs; }

    TessolBrowserModel model;
    std::unique_ptr<TessolGraphicsView> gridView;
    std::unique_ptr<TessolBrowserController> grid;
    std::unique_ptr<BRDetailViewIterator> iterator;
    // Not owned. It is null until the end of SetUp, and the owner is destroyed straight after the
    // controller it points to.
    BRDetailViewController* detail = nullptr;
    // Edits are refused by default, which is what the test of the rating and like widgets relies
    // on.
    bool acceptEdits = false;
    int lastRating = -1;
    int backs = 0;
    int diskCacheReads = 0;
};

class FakeCloudSync : public IBRDetailViewCloudSync {
public:
    bool isActive() override { return active; }
    // Keeps the first flag and ignores the second, so the tests see just whether the view has
    // paused the sync.
    void setPaused(bool writing, bool) override { paused = writing; }
    bool active = true;
    bool paused = false;
};

class DetailViewControllerTest : public ::testing::Test {
protected:
    // The order matters: the files are written before the folder is synced, since keys come from
    // the catalog, and the service, host and owner exist before the controller that is given
    // pointers to them. A failed assertion here ends the setup and the test body is not run.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(dir.path() + "/store"), kVXNoErr);
        ASSERT_TRUE(QDir().mkpath(folder()));
        // The fixture folder is found through an environment variable. When it is not set the path
        // starts at /tests, and the copies below fail with the name of the file.
        const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
        // The kinds of photo the view must show, then plain copies for runs.
        copy(fixtures + "cat.jpg", "a_jpeg.jpg");
        copy(fixtures + "cat16.tif", "b_tiff16.tif");
        copy(fixtures + "cat.heic", "c_heic.heic");
        copy(fixtures + "cat16.psd", "d_layered.psd");
        QFile corrupt(folder() + "/e_corrupt.jpg");
        ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
        // The file begins as a JPEG does and goes on with plain text, so it looks like a photo by
        // name and first bytes but cannot be decoded. The length counts 4 bytes and 20 characters.
        corrupt.write(QByteArray("\xff\xd8\xff\xe0 this is not a photo", 24));
        corrupt.close();
        copy(fixtures + "cat.jpg", "f_listed.jpg");
        // The numbers are padded to two digits, r00.jpg to r23.jpg, so the order of the names is
        // also the order of the numbers.
        for (int i = 0; i < kRun; ++i)
            copy(fixtures + "cat.jpg", QString("r%1.jpg").arg(i, 2, 10, QChar('0')));
        VXExploreSyncResult synced;
        // Gives the files their keys. A test that writes another file later has to sync again
        // before it asks for that file's key.
        ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);

        ASSERT_TRUE(QDir().mkpath(dir.path() + "/appdata"));
        SXBadFileTracker::createInstanceAt(dir.path() + "/appdata");
        // This file is an intact copy of a good photo. If the placeholder appears for it, the list
        // was the reason and not a failed decode.
        SXBadFileTracker::existingInstance()->addBadFile(VXQtPath(folder() + "/f_listed.jpg"));

        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        ASSERT_EQ(svc->resume(), kVXNoErr);
        host = std::make_unique<ViewHost>();
        host->window->resize(900, 700);
        host->window->show();
        owner = std::make_unique<TestOwner>();
        // The cache is shared by the whole process and one of the tests lowers its capacity, so
        // every test sets it again.
        BRDetailViewCache::sharedInstance()->setCapacity(int64_t(3000) << 20);
        detail = std::make_unique<BRDetailViewController>(owner.get(), owner.get(), host.get(), svc);
        detail->setCloudSync(&cloudSync);
        // Requests go out without the loader's usual wait, which keeps the tests quick. The test
        // of a fast run puts the real delay back.
        detail->setRequestDelay(0);
        detail->setDisplayProfileName("sRGB IEC61966-2.1");
        // Closes the circle: the controller calls the owner for the next or previous photo, and
        // the owner answers by calling load() on the controller.
        owner->detail = detail.get();
    }
    // The controller goes first because it was given raw pointers to the owner, the host and the
    // service. After it the shared cache is cleared, so the next test does not find this one's
    // entries, then the service is shut down and released, and the catalog comes last.
    void TearDown() override {
        detail.reset();
        owner.reset();
        host.reset();
        BRDetailViewCache::sharedInstance()->reduce();
        svc->shutdown();
        svc->Release();
        if (catalog()) catalog()->shutdown();
        // Later calls to catalog() give null until the next SetUp starts a new one.
        VXExploreService::setSharedInstance(nullptr);
    }
    static constexpr int kRun = 24;
    // An assertion in a void helper leaves just the helper. The test is marked as failed, but the
    // caller goes on with its next statement.
    void copy(const QString& from, const QString& name) {
        ASSERT_TRUE(QFile::copy(from, folder() + "/" + name)) << from.toStdString();
        // QFile::copy also copies the permissions, so fixtures from a read-only source tree would
        // become read-only photos. The tests need to change and delete them.
        QFile::setPermissions(folder() + "/" + name, QFile::ReadOwner | QFile::WriteOwner);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    QString folder() const { return dir.path() + "/photos"; }
    // The result of the catalog call is not looked at, so a test that has to be sure of its key
    // checks isValid() itself.
    VXExploreKey key(const QString& name) const {
        VXExploreKey k;
        catalog()->keyFromPath(VXQtPath(folder() + "/" + name), &k);
        return k;
    }
    // Has to build the names in the same way as the loop in SetUp, or the keys would belong to no
    // file.
    QList<VXExploreKey> run() const {
        QList<VXExploreKey> keys;
        for (int i = 0; i < kRun; ++i)
            keys << key(QString("r%1.jpg").arg(i, 2, 10, QChar('0')));
        return keys;
    }
    // Opens the view on a photo the way the browse controller does.
    void open(const QList<VXExploreKey>& grid, const VXExploreKey& current) {
        // The photo is selected in the grid first, so the iterator already stands on it when the
        // load, which is forced, asks for its neighbours.
        owner->show(grid, {current});
        detail->attachDocumentToView();
        detail->activateViews();
        ASSERT_EQ(detail->load(current, true, true), kVXNoErr);
    }
    bool waitForFit() {
        // State 2 together with level 2 or more means that a fit render is on screen. Higher
        // levels count too, because a full-size picture, level 5, also satisfies a wait for the
        // fit. The quick picture, state 1 and level 1, does not.
        const bool ok = pumpUntil([&] { return detail->zoomState() == 2 && detail->loadedLevel() >= 2; });
        if (!ok)
            ADD_FAILURE() << "zoom " << detail->zoomState() << " level " << detail->loadedLevel()
                          << " queued " << detail->queuedCommandCount() << " fits "
                          << detail->loader()->fitCount() << " placeholder " << detail->showingPlaceholder()
                          << " key " << detail->currentKey().show().toStdString();
        return ok;
    }

    // Declared first and so destroyed last: the folder on disk is removed after the members that
    // might still use its files.
    QTemporaryDir dir;
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<ViewHost> host;
    std::unique_ptr<TestOwner> owner;
    std::unique_ptr<BRDetailViewController> detail;
    FakeCloudSync cloudSync;
};

TEST_F(DetailViewControllerTest, EachKindShowsAQuickPictureAtOnceThenTheFitRender) {
    for (const char* name : {"a_jpeg.jpg", "b_tiff16.tif", "c_heic.heic", "d_layered.psd"}) {
        SCOPED_TRACE(name);
        const VXExploreKey k = key(name);
        ASSERT_TRUE(k.isValid());
        // The first kind of photo opens the view. The others replace the photo in a view that is
        // already active, so both ways of arriving at a photo are covered.
        if (!detail->isActive()) {
            open({k}, k);
        } else {
            owner->show({k}, {k});
            ASSERT_EQ(detail->load(k, false, true), kVXNoErr);
        }
        // At once: the disk cache's thumbnail, drawn at the photo's size.
        EXPECT_EQ(detail->zoomState(), 1);
        // No events have been processed since load(), so this level must have been reached inside
        // the call itself and not by a job in the background.
        EXPECT_EQ(detail->loadedLevel(), 1);
        EXPECT_TRUE(detail->zoomTitle().isEmpty());
        EXPECT_FALSE(host->controller.image().isNull());
        // The thumbnail is asked for at 160 pixels, yet the view is told the size of the whole
        // photo. The same check after the fit render shows that the picture gets sharper without
        // changing its size on screen.
        EXPECT_EQ(host->controller.imageSizeRI(), detail->docBounds());
        ASSERT_TRUE(waitForFit());
        EXPECT_FALSE(detail->showingPlaceholder());
        EXPECT_EQ(host->controller.imageSizeRI(), detail->docBounds());
        EXPECT_TRUE(detail->zoomTitle().startsWith("@"));
    }
    // The cloud sync was paused while the view was active.
    EXPECT_TRUE(cloudSync.paused);
    detail->leaveDetailView();
    EXPECT_FALSE(cloudSync.paused);
}

TEST_F(DetailViewControllerTest, AFastRunDecodesOnlyWhereTheUserStopsAndPreloadsAhead) {
    // The loader's own wait: requests for photos passed within it are
    // dropped.
    detail->setRequestDelay(BRDetailViewLoader::kRequestDelayMs);
    const QList<VXExploreKey> keys = run();
    open(keys, keys[0]);
    // Nine key presses in a row with no turn of the event loop between them, ending on photo 9.
    // The current key must follow each press at once, although no picture has been decoded yet.
    for (int i = 1; i < 10; ++i) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        detail->onKeyPress(&right);
        ASSERT_EQ(detail->currentKey(), keys[i]);
    }
    EXPECT_EQ(detail->preflight()->direction(), BRDetailViewPreflightController::kDirectionForward);
    // The photos passed are no longer asked for; the one on screen and the
    // ones ahead are.
    const QList<VXExploreKey> queued = detail->loader()->queuedKeys() + detail->loader()->fitJobKeys();
    // Covers photos 0 to 8, both those still waiting and those already in a running fit job. Photo
    // 9 is on screen and may well be in the list.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(queued.contains(keys[i])) << i;
    ASSERT_TRUE(waitForFit());
    // Waits for the service's jobs and then handles the events they posted, so a late result for a
    // passed photo would be in the cache by the time it is looked for.
    ASSERT_TRUE(svc->waitForJobs(20000));
    QCoreApplication::processEvents();
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    // Starts at 1 because photo 0 was opened on its own and not merely passed on the way.
    for (int i = 1; i < 9; ++i)
        EXPECT_FALSE(cache->contains(keys[i])) << i;
    // Photo 10 is the next one in the direction of the walk, so it must be loaded although nobody
    // has gone to it.
    EXPECT_TRUE(pumpUntil([&] { return cache->contains(keys[10]); }));
}

TEST_F(DetailViewControllerTest, ZoomingTo100LoadsFullSizeAndTheTitleShowsIt) {
    const QString big = folder() + "/big.jpg";
    // Much larger than the 800 by 600 view, so the fit render and the full-size picture are
    // clearly two different loads.
    QImage image(6000, 4000, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 60));
    ASSERT_TRUE(image.save(big, "JPEG", 85));
    VXExploreSyncResult synced;
    // The file was written after the sync in SetUp, so it has no key until the folder is synced
    // again.
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
    const VXExploreKey k = key("big.jpg");
    open({k}, k);
    ASSERT_TRUE(waitForFit());
    // The fit render is at least half the photo, never full size.
    EXPECT_FALSE(detail->fullSizeLoaded());
    detail->zoomMag(0.5f);
    // At half size the fit render still has enough pixels, so no full-size job may be started.
    // Going to 100 % below is what makes one necessary.
    EXPECT_EQ(detail->loader()->currentActualPixelsJob(), 0);
    detail->zoomActualPixels();
    // The full-size picture is decoded in the background. The level, the title and the image size
    // are checked after it has arrived.
    ASSERT_TRUE(pumpUntil([&] { return detail->fullSizeLoaded(); }));
    EXPECT_EQ(detail->loadedLevel(), 5);
    EXPECT_EQ(detail->zoomTitle(), "@100%");
    EXPECT_EQ(host->controller.image().size(), QSize(6000, 4000));
}

TEST_F(DetailViewControllerTest, TheCacheKeepsItsBudgetAndEmptiesAfterTheViewIsLeft) {
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    // Starts from an empty cache, so the count below is not raised by entries from elsewhere.
    cache->reduce();
    cache->setCapacity(int64_t(900) << 20); // three fit entries
    const QList<VXExploreKey> keys = run();
    open(keys, keys[0]);
    for (int i = 1; i < 6; ++i) {
        ASSERT_TRUE(waitForFit());
        owner->detailViewNext();
        // Photos loaded ahead are charged to the same budget as the one on screen, so the limit of
        // three covers both.
        EXPECT_LE(cache->count(), 3);
    }
    detail->leaveDetailView();
    EXPECT_TRUE(cache->clearTimerActive());
    cache->reduce(); // what the clear timer does
    // The clear pass spares entries marked as not releasable. A count of zero therefore also shows
    // that leaving the view kept no photo marked.
    EXPECT_EQ(cache->count(), 0);
}

TEST_F(DetailViewControllerTest, ARenderingFromAnotherModuleIsFiledUnderItsOwnPhoto) {
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    const QList<VXExploreKey> keys = run();
    open(keys, keys[0]);
    ASSERT_TRUE(waitForFit());
    // The next photo, loaded ahead, is held but not on screen: its rendering
    // must not take the shown photo's entry.
    detail->startPreflight();
    ASSERT_TRUE(pumpUntil([&] { return cache->contains(keys[1]); }));
    ASSERT_EQ(detail->currentKey(), keys[0]);
    // Noted beforehand because the preload may already have changed what is cached. The later
    // check asks that the state has not changed, not that the entry exists.
    const bool shownHeld = cache->contains(keys[0]);
    VXImageRef image = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 64, 48}, 8, 3, kVXColorSpaceRGB, 0, 0, &image), kVXNoErr);
    // A picture of 64 by 48 stands for a photo of 640 by 480 and carries serial 7 with the burned
    // flag set. These values are read back from the entry below to see where it was filed.
    ASSERT_EQ(detail->cacheExternalPreview(keys[1], image, nullptr, true, 7, VXSize{640, 480}), kVXNoErr);
    VXDocRef document = nullptr;
    bool burned = false;
    int32_t serial = 0, kind = 0;
    bool applied = false;
    VXCoreStackDocCtrlr* ctrlr = nullptr;
    cache->lookupEntry(keys[1], document, burned, serial, ctrlr, kind, applied);
    EXPECT_EQ(kind, kDownsizedComposite);
    EXPECT_EQ(serial, 7);
    EXPECT_TRUE(burned);
    if (document) VXDocRelease(document);
    if (ctrlr) ctrlr->Release();
    // The shown photo's entry (when it has one) is its own still.
    EXPECT_EQ(cache->contains(keys[0]), shownHeld);
    document = nullptr;
    ctrlr = nullptr;
    // A lookup that finds nothing leaves the serial alone, so -1 remains and the check against 7
    // also holds when the shown photo has no entry.
    serial = -1;
    cache->lookupEntry(keys[0], document, burned, serial, ctrlr, kind, applied);
    EXPECT_NE(serial, 7);
    if (document) VXDocRelease(document);
    if (ctrlr) ctrlr->Release();
    // A photo neither shown nor held is left alone.
    ASSERT_FALSE(cache->contains(keys[20]));
    // The call reports success although it stores nothing: a picture for a photo that is not
    // wanted here is no error.
    ASSERT_EQ(detail->cacheExternalPreview(keys[20], image, nullptr, true, 7, VXSize{640, 480}), kVXNoErr);
    EXPECT_FALSE(cache->contains(keys[20]));
    VXImageRelease(image);
}

TEST_F(DetailViewControllerTest, RotationTurnsTheShownImage) {
    const VXExploreKey k = key("a_jpeg.jpg");
    open({k}, k);
    ASSERT_TRUE(waitForFit());
    const QSize before = host->controller.image().size();
    // The photo has to be wider than high to begin with, or the swapped sides below would prove
    // nothing.
    ASSERT_GT(before.width(), before.height());
    // Going from orientation 1 to 6 is a quarter turn, so width and height change places. The
    // image is read straight after the call, without waiting for events.
    ASSERT_EQ(detail->rotate(k, 1, 6), kVXNoErr);
    const QSize after = host->controller.image().size();
    EXPECT_LT(after.width(), after.height());
}

TEST_F(DetailViewControllerTest, RotationTurnsACachedRenderByTheTurnBetweenTheTwoOrientations) {
    const VXExploreKey k = key("a_jpeg.jpg");
    open({k}, k);
    ASSERT_TRUE(waitForFit());
    BRDetailViewCache* cache = BRDetailViewCache::sharedInstance();
    // Each row starts from a render over upright pixels (the controller
    // counts orientation 1 whatever the photo's was).
    struct Row {
        // EXIF orientations: 1 is upright, 3 a half turn, 6 and 8 the two quarter turns.
        int32_t from, to;
        bool portrait;
    };
    // What counts is the turn between the two values, not the new value alone. From 6 to 1 is a
    // quarter turn and gives a portrait, from 6 to 8 is a half turn and stays a landscape, and
    // from 8 to 8 nothing moves.
    const Row rows[] = {{1, 6, true}, {6, 1, true}, {1, 3, false}, {6, 8, false}, {8, 8, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        ASSERT_EQ(detail->load(k, true, true), kVXNoErr);
        ASSERT_TRUE(waitForFit());
        VXDocRef doc = nullptr;
        bool burned = false, applied = false;
        int32_t serial = 0, kind = 0;
        VXCoreStackDocCtrlr* none = nullptr;
        cache->lookupEntry(k, doc, burned, serial, none, kind, applied);
        ASSERT_TRUE(doc);
        // The loaded entry has a document but no controller yet, so the one stored below is
        // certain to be the one built here.
        ASSERT_EQ(none, nullptr);
        BRDetailViewLoadRequest request;
        request.doc = doc;
        request.key = k;
        request.width = detail->docBounds().width();
        request.height = detail->docBounds().height();
        PCStackDocCtrlr* built = nullptr;
        // Builds the layer stack from the document, and the test owns one reference to it. Storing
        // it in the entry and then showing the entry makes it the current controller, which is the
        // state the rotation is tested in.
        ASSERT_EQ(BRDetailViewBuildStack(request, &built), kVXNoErr);
        ASSERT_TRUE(built);
        cache->store(k, doc, false, serial, built, false);
        ASSERT_EQ(detail->loadCachedEntryIntoPreviewer(k, false), kVXNoErr);
        ASSERT_EQ(detail->currentStackCtrlr(), built);
        const QImage before = host->controller.image();
        ASSERT_GT(before.width(), before.height());

        ASSERT_EQ(detail->rotate(k, row.from, row.to), kVXNoErr);
        const QImage after = host->controller.image();
        // A portrait is higher than wide. The image and the size given to the view are both
        // checked, since turning one without the other would show a distorted picture.
        EXPECT_EQ(after.width() < after.height(), row.portrait) << after.width() << "x" << after.height();
        EXPECT_EQ(host->controller.imageSizeRI().width() < host->controller.imageSizeRI().height(),
                  row.portrait);
        // The cached render was turned, not dropped, and so were the
        // document's pixels a later render starts from.
        VXCoreStackDocCtrlr* kept = nullptr;
        VXDocRef turned = nullptr;
        cache->lookupEntry(k, turned, burned, serial, kept, kind, applied);
        // The same pointer as before proves that the stack was turned in place and not built anew.
        EXPECT_EQ(kept, built);
        ASSERT_TRUE(turned);
        VXImageRef preview = VXDocGetBestPreview(turned);
        ASSERT_TRUE(preview);
        EXPECT_EQ(VXImageGetWidth(preview) < VXImageGetHeight(preview), row.portrait);
        // Four references are due in each round: the controller and the document from the second
        // lookup, the document from the first, and the one from building the stack.
        if (kept) kept->Release();
        VXDocRelease(turned);
        VXDocRelease(doc);
        built->Release();
        // The entry now holds turned pixels. Without dropping it, the forced load of the next row
        // could start from them and not from the upright file.
        detail->forgetCachedEntry(k);
    }
}

TEST_F(DetailViewControllerTest, EachPhotoHasADocumentWhosePanZoomToolTheViewUsesAndTheEditModuleKeeps) {
    const VXExploreKey a = key("a_jpeg.jpg"), b = key("b_tiff16.tif");
    open({a, b}, a);
    SXDoc* first = detail->currentDocument();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->viewController(), &host->controller);
    ASSERT_TRUE(first->toolManager());
    // The zoom slots drive the document's own pan/zoom tool.
    EXPECT_EQ(detail->zoomTool(), first->queryTool(kKMFPreviewerToolPanZoom));
    EXPECT_EQ(first->toolManager()->CurrentToolName(), kKMFPreviewerToolPanZoom);
    // Keeps the document alive after the controller lets go of it, so that the pointer may still
    // be compared and asked for its view below.
    first->AddRef();
    // Another photo: another document; the first one is let go.
    ASSERT_EQ(detail->load(b, false, true), kVXNoErr);
    EXPECT_NE(detail->currentDocument(), first);
    EXPECT_EQ(first->viewController(), nullptr);
    first->Release();

    struct Row {
        CFStringRef next;
        bool kept;
    };
    // Two ways of leaving: for one module the document stays with this controller to be taken
    // over, for the other it is let go.
    const Row rows[] = {{kVXKMFPluginIDProcess, true}, {kVXKMFPluginIDGrowix, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(VXQtStringFromCF(row.next).toStdString());
        // The first round ends with the view inactive, so the second has to attach and load again.
        // The forced load is needed because the photo may still be the current one.
        if (!detail->isActive()) {
            detail->attachDocumentToView();
            ASSERT_EQ(detail->load(b, true, true), kVXNoErr);
        }
        SXDoc* doc = detail->currentDocument();
        ASSERT_TRUE(doc);
        KMFRunInfo run;
        run.setNextPluginID(VXQtStringFromCF(row.next));
        // The next module is known from the run information alone. The view becomes inactive and
        // gives up its zoom tool in both cases, and just the fate of the document differs.
        detail->willSwitchModule(run);
        EXPECT_FALSE(detail->isActive());
        EXPECT_EQ(detail->zoomTool(), nullptr);
        if (row.kept) {
            // The edit module takes the document without this view's tool.
            ASSERT_EQ(detail->currentDocument(), doc);
            EXPECT_EQ(doc->viewController(), nullptr);
            EXPECT_EQ(doc->toolManager()->CurrentToolName(), kKMFPreviewerToolUnknown);
            // Nor does its tool manager take the shared view's input.
            EXPECT_EQ(static_cast<SXToolManager*>(doc->toolManager())->viewController(), nullptr);
            // Back in the detail view: the document shows there again.
            detail->attachDocumentToView();
            EXPECT_EQ(doc->viewController(), &host->controller);
            EXPECT_EQ(detail->zoomTool(), doc->queryTool(kKMFPreviewerToolPanZoom));
            EXPECT_EQ(static_cast<SXToolManager*>(doc->toolManager())->viewController(), &host->controller);
            // Leaving once more must take the shared view away from the document's tool manager
            // again, even after a round trip.
            detail->deactivate();
            EXPECT_EQ(static_cast<SXToolManager*>(doc->toolManager())->viewController(), nullptr);
        } else {
            // The old pointer is not touched here, since the document may have been destroyed when
            // it was let go.
            EXPECT_EQ(detail->currentDocument(), nullptr);
        }
    }
}

TEST_F(DetailViewControllerTest, TheShownPictureBecomesThePhotosHighQualityThumbnailOnce) {
    const VXExploreKey k = key("b_tiff16.tif");
    // Makes the service's entry for the photo before the view opens, so there is a place for the
    // fit picture to be saved in. The test holds a reference until the end.
    VXPreviewSvcEntry* entry = svc->makeCacheCopy(VXQtPath(folder() + "/b_tiff16.tif"), k);
    ASSERT_TRUE(entry);
    // Previews are kept per display profile, so the same name has to be used when asking for them.
    const QString display = detail->displayProfileName();
    open({k}, k);
    ASSERT_TRUE(waitForFit());
    // The fit picture went back to the service for this display.
    VXImageRef first = nullptr;
    EXPECT_TRUE(entry->getPreviewCopy(&first, QString(), display, nullptr));
    ASSERT_TRUE(first);
    // The saved copy is a thumbnail with a long side of at most 1024 pixels, whatever the size of
    // the picture on screen.
    EXPECT_LE(std::max(VXImageGetWidth(first), VXImageGetHeight(first)), 1024);
    // A render of the photo's stack, when the service has none.
    entry->clearThumbnails();
    VXDocRef doc = nullptr;
    bool burned = false, applied = false;
    int32_t serial = 0, kind = 0;
    VXCoreStackDocCtrlr* none = nullptr;
    BRDetailViewCache::sharedInstance()->lookupEntry(k, doc, burned, serial, none, kind, applied);
    ASSERT_TRUE(doc);
    BRDetailViewLoadRequest request;
    request.doc = doc;
    request.key = k;
    PCStackDocCtrlr* built = nullptr;
    ASSERT_EQ(BRDetailViewBuildStack(request, &built), kVXNoErr);
    // With the thumbnails cleared there is nothing to reuse, so the picture has to be rendered
    // from the stack. Its width must match that of the copy saved from the screen.
    ASSERT_EQ(detail->saveToThumbnailHQ(k, serial, built), kVXNoErr);
    VXImageRef rendered = nullptr;
    EXPECT_TRUE(entry->getPreviewCopy(&rendered, QString(), display, nullptr));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(VXImageGetWidth(rendered), VXImageGetWidth(first));
    // Once there, it is kept.
    ASSERT_EQ(detail->saveToThumbnailHQ(k, serial, built), kVXNoErr);
    VXImageRef again = nullptr;
    EXPECT_TRUE(entry->getPreviewCopy(&again, QString(), display, nullptr));
    // The same pointer shows that the second call found a thumbnail and left it in place.
    EXPECT_EQ(again, rendered);
    // A photo the service holds no entry for gets none.
    const VXExploreKey other = key("a_jpeg.jpg");
    // Success without any effect: the call must not create an entry in the service for a photo
    // that has none.
    EXPECT_EQ(detail->saveToThumbnailHQ(other, 0, built), kVXNoErr);
    EXPECT_EQ(svc->checkCacheCopy(other), nullptr);
    // Two of these are the same image, but each was handed out with a reference of its own, so
    // each is released.
    for (VXImageRef image : {first, rendered, again})
        if (image) VXImageRelease(image);
    built->Release();
    VXDocRelease(doc);
    entry->Release();
}

TEST_F(DetailViewControllerTest, ARefusedRatingOrLikeRestoresTheWidget) {
    const VXExploreKey k = key("a_jpeg.jpg");
    open({k}, k);
    // The click goes through the widget to the controller and on to the owner, which notes the 4
    // and refuses. The widget has already changed by then and must be put back to 0.
    host->rating->starButton(4)->click();
    EXPECT_EQ(owner->lastRating, 4);
    EXPECT_EQ(host->rating->rating(), 0);
    host->like->likeButton()->click();
    EXPECT_EQ(host->like->state(), kBrowserItemUserFlagNone);
    // User flags map to the widget's states; others show none.
    EXPECT_EQ(BRDetailViewController::likeStateForUserFlag(2), kBrowserItemUserFlagDisliked);
    EXPECT_EQ(BRDetailViewController::likeStateForUserFlag(4), kBrowserItemUserFlagLiked);
    EXPECT_EQ(BRDetailViewController::likeStateForUserFlag(1), kBrowserItemUserFlagNone);
    EXPECT_EQ(BRDetailViewController::likeStateForUserFlag(3), kBrowserItemUserFlagNone);
}

TEST_F(DetailViewControllerTest, HoldingJShowsTheClippingOverlay) {
    const VXExploreKey k = key("a_jpeg.jpg");
    open({k}, k);
    struct Row {
        Qt::KeyboardModifiers mods;
        // True for the events that the system repeats while the key is held down.
        bool repeat;
        bool clipping;
        bool peaking;
    };
    // Plain J turns on the clipping overlay and Shift with J focus peaking. Any other modifier in
    // the table, even together with Shift, turns on neither, and nor does a repeated event.
    const Row rows[] = {
        {Qt::NoModifier, false, true, false},
        {Qt::ShiftModifier, false, false, true},
        {Qt::ControlModifier, false, false, false},
        {Qt::AltModifier, false, false, false},
        {Qt::ShiftModifier | Qt::ControlModifier, false, false, false},
        {Qt::NoModifier, true, false, false},
    };
    for (const Row& row : rows) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_J, row.mods, QString(), row.repeat);
        detail->onKeyPress(&press);
        EXPECT_EQ(host->controller.clippingDisplay(), row.clipping);
        EXPECT_EQ(host->controller.focusPeakingDisplay(), row.peaking);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_J, row.mods, QString(), row.repeat);
        detail->onKeyRelease(&release);
        // After the release both overlays must be off in every row, so each row starts from a
        // clean state.
        EXPECT_FALSE(host->controller.clippingDisplay());
        EXPECT_FALSE(host->controller.focusPeakingDisplay());
    }
}

TEST_F(DetailViewControllerTest, DamagedListedAndDeletedPhotosShowThePlaceholder) {
    // Listed in the bad-file list: the placeholder at once, nothing decoded.
    const VXExploreKey listed = key("f_listed.jpg");
    open({listed}, listed);
    // Checked without waiting for events: the list is consulted inside load(), and the empty queue
    // shows that no decode was asked for.
    EXPECT_TRUE(detail->showingPlaceholder());
    EXPECT_TRUE(detail->loader()->queuedKeys().isEmpty());
    // Damaged: the decode fails and the placeholder comes.
    const VXExploreKey damaged = key("e_corrupt.jpg");
    ASSERT_EQ(detail->load(damaged, false, true), kVXNoErr);
    // Here the file has to be tried first, so the placeholder comes later, through the event loop.
    EXPECT_TRUE(pumpUntil([&] { return detail->showingPlaceholder(); }));
    // Deleted while shown: the reload fails and the placeholder comes.
    const VXExploreKey shown = key("a_jpeg.jpg");
    ASSERT_EQ(detail->load(shown, false, true), kVXNoErr);
    ASSERT_TRUE(waitForFit());
    ASSERT_TRUE(QFile::remove(folder() + "/a_jpeg.jpg"));
    // Without this the reload could be served from memory and would not notice that the file is
    // gone.
    detail->forgetCachedEntry(shown);
    detail->onReload();
    EXPECT_TRUE(pumpUntil([&] { return detail->showingPlaceholder(); }));
    // The placeholder is a picture of its own, so the view is not left empty.
    EXPECT_FALSE(host->controller.image().isNull());
}

TEST_F(DetailViewControllerTest, ARenderWhileTheLockIsHeldIsQueuedAgain) {
    const VXExploreKey k = key("a_jpeg.jpg");
    open({k}, k);
    ASSERT_TRUE(waitForFit());
    // A nested event loop of the blocking render holds the lock: the timer's
    // command answers busy and goes back to the queue instead of waiting.
    detail->loadMutex()->lock();
    detail->forgetCachedEntry(k);
    detail->onReload();
    ASSERT_TRUE(pumpUntil([&] { return detail->queuedCommandCount() > 0; }));
    // The lock is held by this very thread. Waiting for it would block forever, so the call has to
    // try the lock and answer at once that it is busy.
    EXPECT_EQ(detail->loadCachedEntryIntoPreviewer(k, false), BRDetailViewController::kBusy);
    detail->dispatchCommands();
    // Dispatching takes the command from the queue, fails on the lock and puts it back, so the
    // queue must not be empty afterwards.
    EXPECT_GE(detail->queuedCommandCount(), 1);
    detail->loadMutex()->unlock();
    // With the lock free, the waiting command runs by itself from the event loop, and no new
    // request is needed.
    EXPECT_TRUE(pumpUntil([&] { return detail->queuedCommandCount() == 0 && detail->zoomState() == 2; }));
}

TEST_F(DetailViewControllerTest, CommandsQueuedBeforeLeavingAreDropped) {
    const VXExploreKey k = key("a_jpeg.jpg");
    open({k}, k);
    detail->previewError(k);
    // Reporting an error queues a command and does not act straight away. That gives the
    // deactivation below something to drop.
    EXPECT_EQ(detail->queuedCommandCount(), 1);
    detail->deactivate();
    EXPECT_EQ(detail->queuedCommandCount(), 0);
    // A result for a photo neither current nor next to it is cached only.
    detail->activate();
    // Built by hand to look like a finished fit job for a photo that is not in the grid. The
    // pixels are never set, because just the filing of the result is checked.
    BRDetailViewLoadedPreview job;
    job.key = key("b_tiff16.tif");
    job.jobFlags = BRDetailViewLoader::kFitJobFlags;
    job.image = vxImageOf(QImage(300, 200, QImage::Format_RGB32));
    detail->previewReady(job.key, job);
    EXPECT_EQ(detail->queuedCommandCount(), 0);
    // The work is not wasted: the picture is there if the user goes to that photo later.
    EXPECT_TRUE(BRDetailViewCache::sharedInstance()->contains(job.key));
}

TEST_F(DetailViewControllerTest, AWalkOverASelectionWraps) {
    const QList<VXExploreKey> keys = run();
    // With three of the 24 photos selected, the walk must stay within those three.
    owner->show(keys, {keys[2], keys[5], keys[7]});
    detail->attachDocumentToView();
    VXExploreKey start = owner->iterator->currentKey();
    ASSERT_TRUE(start.isValid());
    ASSERT_EQ(detail->load(start, true, true), kVXNoErr);
    QList<VXExploreKey> seen;
    // Three steps over three photos lead back to the start, so the last key seen is the first one
    // shown.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        detail->onKeyPress(&right);
        seen << detail->currentKey();
    }
    EXPECT_EQ(seen.last(), start);
    for (const VXExploreKey& k : seen)
        EXPECT_TRUE(k == keys[2] || k == keys[5] || k == keys[7]);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    detail->onKeyPress(&left);
    EXPECT_EQ(detail->preflight()->direction(), BRDetailViewPreflightController::kDirectionBackward);
    // One step back from the start wraps the other way. The walk went second, third, start, so the
    // photo before the start is the one seen at index 1.
    EXPECT_EQ(detail->currentKey(), seen[1]);
}

TEST_F(DetailViewControllerTest, AnEmptyKeyClearsTheViewAndSaysSoOnlyWithTheSecondWindow) {
    const VXExploreKey k = key("a_jpeg.jpg");
    open({k}, k);
    ASSERT_EQ(detail->load(VXExploreKey(), false, true), kVXNoErr);
    // isVisibleTo() tells whether the label itself is hidden, whether or not the window is really
    // on a screen.
    EXPECT_FALSE(detail->messageLabel()->isVisibleTo(host->view));
    EXPECT_TRUE(host->controller.image().isNull());
    host->secondary = true;
    ASSERT_EQ(detail->load(VXExploreKey(), false, true), kVXNoErr);
    // The view is empty in both cases; the text appears because the second window is now said to
    // be open.
    EXPECT_EQ(detail->messageLabel()->text(), "No Photo Selected");
    // The same photo without force does nothing and counts once.
    ASSERT_EQ(detail->load(k, false, true), kVXNoErr);
    const uint32_t count = detail->photoCount();
    ASSERT_EQ(detail->load(k, false, true), kVXNoErr);
    // Even a forced load of the photo that is already shown is not counted as another photo
    // viewed.
    ASSERT_EQ(detail->load(k, true, true), kVXNoErr);
    EXPECT_EQ(detail->photoCount(), count);
}

TEST_F(DetailViewControllerTest, AWideGamutPhotoIsShownInTheDisplaysProfileAndConvertedOnce) {
    // A flat Adobe RGB photo of a green that sRGB cannot hold.
    const QColor green(20, 230, 40);
    VXColorProfileOwner adobe(profileNamed(kVXColorProfileDisplayNameAdobeRGB1998));
    ASSERT_TRUE(adobe.get());
    {
        // The pixel values are written as they are and the document is then tagged with the Adobe
        // RGB profile, so 20, 230, 40 means that colour in Adobe RGB and not in sRGB.
        QImage pixels(600, 400, QImage::Format_RGB888);
        pixels.fill(green);
        VXImageOwner image(vxImageOf(pixels));
        ASSERT_TRUE(image.get());
        VXDocOwner doc(VXDocCreateWithParams({0, 0, 600, 400}, kVXImageModeRGB, 8, 3, 1, 72, 72));
        VXDocSetCompositeImage(doc.get(), image.get());
        VXDocSetColorProfile(doc.get(), adobe.get());
        ASSERT_EQ(VXImageFormatSaveDoc((folder() + "/wide.tif").toUtf8().constData(), kVXImageFormatTIFF,
                                       nullptr, doc.get(), nullptr),
                  kVXNoErr);
    }
    VXExploreSyncResult synced;
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
    const VXExploreKey k = key("wide.tif");
    // Reads one pixel from the middle, which is enough for a flat photo and stays clear of the
    // edges. With no image the default colour reads as black, so the comparison fails and the wait
    // goes on.
    const auto centre = [&] {
        const QImage shown = host->controller.image();
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    VXColorProfileOwner srgb(profileNamed(kVXColorProfileDisplayNameSRGB));
    struct Row {
        const char* display;
        QColor expected;
    };
    // The expected colours come from lcms2 directly and not from the code under test, so a mistake
    // in the view's own conversion cannot hide in both.
    const Row rows[] = {
        {kVXColorProfileDisplayNameSRGB, lcmsConvert(green, adobe.get(), srgb.get())},
        // The window moved to a wide-gamut screen: decoded again for it, not
        // converted on from the sRGB picture (which lost the green).
        {kVXColorProfileDisplayNameProPhoto,
         lcmsConvert(green, adobe.get(),
                     VXColorProfileOwner(profileNamed(kVXColorProfileDisplayNameProPhoto)))},
        // A screen in the photo's own profile shows the file's values.
        {kVXColorProfileDisplayNameAdobeRGB1998, green},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.display);
        detail->setDisplayProfileName(row.display);
        // The view is opened in the first round alone. After that the change of display profile by
        // itself must bring a new picture.
        if (!detail->isActive()) open({k}, k);
        ASSERT_TRUE(waitForFit());
        // The fit state does not tell which display the picture was made for, so the colour is
        // waited for as well. A difference of 2 per channel allows for rounding.
        EXPECT_TRUE(pumpUntil([&] { return near(centre(), row.expected, 2); }))
            << "shown " << show(centre()) << " expected " << show(row.expected);
        // The entry holds the display's preview and says so.
        VXDocRef doc = nullptr;
        bool burned = false, applied = false;
        int32_t serial = 0, kind = 0;
        VXCoreStackDocCtrlr* ctrlr = nullptr;
        BRDetailViewCache::sharedInstance()->lookupEntry(k, doc, burned, serial, ctrlr, kind, applied);
        // The flag says that the pixels are already in the display's profile, so they must not be
        // converted again when the entry is shown.
        EXPECT_TRUE(applied);
        if (doc) VXDocRelease(doc);
        if (ctrlr) ctrlr->Release();
    }
    // A second conversion would be caught: through sRGB the green differs.
    VXColorProfileOwner prophoto(profileNamed(kVXColorProfileDisplayNameProPhoto));
    const QColor twice = lcmsConvert(lcmsConvert(green, adobe.get(), srgb.get()), srgb.get(), prophoto.get());
    // Proves that the rows above can tell the two apart: converted by way of sRGB, the green is
    // more than 3 away from the expected value, while the check allows 2.
    EXPECT_FALSE(near(twice, rows[1].expected, 3)) << show(twice);
    // A picture not made for the display is converted from its own profile:
    // another module's Adobe RGB preview shown on the sRGB screen.
    detail->setDisplayProfileName(kVXColorProfileDisplayNameSRGB);
    ASSERT_TRUE(waitForFit());
    QImage external(300, 200, QImage::Format_RGB888);
    external.fill(green);
    VXImageOwner image(vxImageOf(external));
    // The picture comes with its own profile, so it is filed as not yet converted, and showing the
    // entry has to convert it from Adobe RGB to sRGB.
    ASSERT_EQ(detail->cacheExternalPreview(k, image.get(), adobe.get(), true, 3, VXSize{600, 400}), kVXNoErr);
    ASSERT_EQ(detail->loadCachedEntryIntoPreviewer(k, true), kVXNoErr);
    EXPECT_TRUE(near(centre(), rows[0].expected, 2)) << show(centre());
}

TEST_F(DetailViewControllerTest, APhotoCataloguedWithoutASizeTakesTheFilesAndTheCatalogLearnsIt) {
    const VXExploreKey k = key("a_jpeg.jpg");
    // Reads the size from the file independently of the catalog, to have something to compare
    // with.
    const QSize file = QImageReader(folder() + "/a_jpeg.jpg").size();
    ASSERT_FALSE(file.isEmpty());
    {
        VXExplorePhoto* photo = nullptr;
        ASSERT_EQ(catalog()->readPhotoCopy(k, &photo), kVXNoErr);
        ASSERT_TRUE(photo);
        // Wipes the size that the sync had recorded. The record is read back below to make sure it
        // is really 0 by 0 before the view opens.
        photo->setDimensions(0, 0);
        ASSERT_EQ(catalog()->update(photo, kVXExploreWriteDimensions, "test"), kVXNoErr);
        photo->Release();
        QList<VXExploreMetadataProperties> records;
        ASSERT_EQ(catalog()->readMetadataCopies({k}, &records), kVXNoErr);
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(QSize(records.front().width, records.front().height), QSize(0, 0));
    }
    open({k}, k);
    // Checked right after opening, so the size must have been taken from the file during the load
    // and not from a finished render.
    EXPECT_EQ(detail->docBounds(), file);
    ASSERT_TRUE(waitForFit());
    EXPECT_FALSE(detail->showingPlaceholder());
    EXPECT_EQ(host->controller.imageSizeRI(), file);
    QList<VXExploreMetadataProperties> records;
    // A new copy of the record is read, because the earlier one would not show a change made
    // since.
    ASSERT_EQ(catalog()->readMetadataCopies({k}, &records), kVXNoErr);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(QSize(records.front().width, records.front().height), file);
}

TEST(DetailViewImageUtils, ASmallBoxThumbnailIsDrawnAtThePhotosProportions) {
    struct Row {
        QSize image;
        QSize photo;
        // How far the two proportions may differ before the image is redrawn. 161 by 120 is 1.342
        // and 4030 by 3000 is 1.343, so that row stays as it is.
        double tolerance;
        // The long side is kept and the short one corrected: 6000 by 4000 is 1.5, and 160 / 1.5
        // rounds to 107. When the photo's size is 0 by 0 there is no proportion to go by, and the
        // image keeps its size.
        QSize expected;
    };
    const Row rows[] = {
        {{160, 120}, {6000, 4000}, 0.01, {160, 107}}, {{120, 160}, {4000, 6000}, 0.01, {107, 160}},
        {{160, 107}, {6000, 4000}, 0.01, {160, 107}}, {{160, 120}, {0, 0}, 0.01, {160, 120}},
        {{161, 120}, {4030, 3000}, 0.02, {161, 120}},
    };
    for (const Row& row : rows) {
        VXImageRef image = vxImageOf(QImage(row.image, QImage::Format_RGB32));
        VXImageRef out =
            VXQtImageUtils::correctAspectRatio(image, row.photo.width(), row.photo.height(), row.tolerance);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(QSize(VXImageGetWidth(out), VXImageGetHeight(out)), row.expected);
        // The result has a reference of its own, also in the rows where nothing had to change, so
        // both images are released.
        VXImageRelease(out);
        VXImageRelease(image);
    }
}

} // namespace

// Under a real display (SCALORA_SHOTS_DIR set, run through xvfb-run): the
// detail view as the user sees it, saved for a look.
TEST_F(DetailViewControllerTest, Screenshot) {
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    // Ends the test as skipped, so an ordinary run neither fails nor writes any files.
    if (shots.isEmpty()) GTEST_SKIP() << "no SCALORA_SHOTS_DIR";
    const QString path = folder() + "/shot.jpg";
    // A landscape with a blown-out sun, so the clipping overlay has
    // something to mark.
    QImage image(1800, 1200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(0.6, QColor(230, 170, 110));
    sky.setColorAt(1, QColor(30, 60, 30));
    p.fillRect(image.rect(), sky);
    // Pure white has the highest value in all three channels, which is what the clipping overlay
    // looks for.
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(1300, 380), 150, 150);
    p.setBrush(QColor(20, 45, 25));
    p.drawPolygon(QPolygonF({QPointF(0, 1200), QPointF(500, 700), QPointF(900, 950), QPointF(1400, 650),
                             QPointF(1800, 900), QPointF(1800, 1200)}));
    // The painter has to finish before the image is saved, since it may still hold the image it
    // paints on.
    p.end();
    ASSERT_TRUE(image.save(path, "JPEG", 92));
    VXExploreSyncResult synced;
    ASSERT_EQ(catalog()->catalogFolderSync(VXQtPath(folder(), true), false, &synced), kVXNoErr);
    const VXExploreKey k = key("shot.jpg");
    open({k}, k);
    ASSERT_TRUE(waitForFit());
    QKeyEvent j(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier);
    // No release follows, so the key counts as held and the overlay is still on when the window is
    // grabbed.
    detail->onKeyPress(&j);
    // The condition is never true, so this simply runs the event loop until the limit of 300 and
    // gives the view time to paint.
    pumpUntil([] { return false; }, 300);
    QDir().mkpath(shots);
    EXPECT_TRUE(host->window->grab().save(shots + "/detailview.png"));
}
