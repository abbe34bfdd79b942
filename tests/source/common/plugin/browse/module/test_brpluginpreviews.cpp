// A photo rendered anew in another module reaches the browse caches through
// the browse services: each level once per display profile in both disk
// caches (read back), a small rendering kept unscaled, an unreadable photo
// that changes nothing, the grid's thumbnail, and the argument checks.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "qt_pump.h"
#include "sxbrowseservices.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/browser/TessolBrowserCache.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "catalog_fixture.h"

namespace {

using scalora_test::pumpFor;

// These names serve both as the grids' display profiles and as lookup values when the caches are
// read back, so both uses must share the same strings.
const QString kSRGB = "sRGB IEC61966-2.1";
const QString kAdobe = "Adobe RGB (1998)";

// A host whose grid page is a real browse grid view.
class GridHost : public brtest::FakeHost {
public:
    // The view gets a real size so that the grid has room to lay out cells.
    GridHost() { view.resize(640, 480); }
    // Only the grid page exists; for any other index the module gets null and has to cope with it.
    QWidget* viewForViewIndex(KMFViewIndex index) override { return index == kKMFViewGrid ? &view : nullptr; }
    BRGridView view;
};

// A saturated red by default, so the two display profiles give different
// pixels.
VXImageRef rendering(int32_t width, int32_t height, uint8_t r = 230, uint8_t g = 20, uint8_t b = 20) {
    // The caller owns the returned image and must release it, which the tests do by wrapping it in
    // a VXImageOwner.
    VXImageRef image = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, width, height), 8, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, &image),
              kVXNoErr);
    // Three bytes for each pixel with no padding between rows, so 600 by 400 takes 720000 bytes.
    // The sizes are widened before multiplying so that the product is not formed in 32 bits.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
    }
    EXPECT_EQ(VXImageWrite2(image, VXRectMake(0, 0, width, height), 0, 2, pixels.data(), 0, 0), kVXNoErr);
    return image;
}

// What one cache lookup gave. The colour is that of the top left pixel, which is enough because
// the renderings are of one colour throughout.
struct Found {
    bool present = false;
    int32_t width = 0, height = 0;
    uint8_t red = 0, green = 0;
    QString profile;
};

// SetUp prepares a catalog with one photo and an empty cache folder; each test then calls
// startBrowse itself, since the module reads these when it starts.
class PreviewRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        const QString path = mDir.path() + "/photos/edited.jpg";
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Four bytes of text, not a decodable picture, so an image found in the caches can only
        // come from the rendering a test handed over.
        f.write("jpeg");
        f.close();
        bool found = false;
        // The order matters: the photo must be in the catalog before its key can be looked up, and
        // the identifier is then found by that key.
        ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(path), &found), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(path), &mKey), kVXNoErr);
        ASSERT_EQ(catalog()->guidForKey(mKey, &mGuid), kVXNoErr);
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(QFileInfo(path).path(), true), &mFolder), kVXNoErr);
        // The service stays paused: no job of its own races the refresh.
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", kSRGB);
        SXSettings::sharedInstance()->setBrowseDiskCacheEnabled(true);
        SXSettings::sharedInstance()->setBrowseDiskCacheSize(5000);
        mRoot = mDir.path() + "/cache";
        QDir().mkpath(mRoot);
        // The controller is pointed at the temporary folder and told that 2^40 bytes are free, so
        // neither the user's own cache nor the real disk's free space affects the result. The cast
        // makes the shift a 64-bit one.
        BRControllerNeighbours n;
        n.verifiedDiskCacheFolder = [this] { return mRoot; };
        n.freeBytes = [](const QString&) { return int64_t(1) << 40; };
        // This is static and outlives the fixture, while the folder function captures it, so
        // TearDown has to put the defaults back.
        BRController::setNeighbours(n);
        // The two sizes are asked for rather than written down, and the tests derive their image
        // sizes and limits from them.
        SXUtils::getMagicAndFitSizes(&mMagic, &mFit);
    }
    void TearDown() override {
        // A test can fail before the module exists, so its part of the clean-up is conditional.
        if (mPlugin) {
            // The linked controllers are taken out of the grid before mLinked is destroyed,
            // otherwise the grid would hold a pointer to a dead object.
            if (BRGridController* grid = mPlugin->controller()->gridController())
                for (TessolBrowserController* c : grid->linkedControllers())
                    grid->removeLinkedController(c);
            // The controller was built on the view's pointer, so it goes before the view. The
            // module is shut down only after both are gone.
            mLinked.reset();
            mLinkedView.reset();
            mPlugin->shutdown();
            mPlugin.reset();
        }
        BRController::setNeighbours({});
        // One test shuts the catalog down itself, so this can be the second call and has to
        // tolerate that.
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }

    // The browse module with its grid over the photo's folder and a second
    // grid linked to it, one display profile each.
    void startBrowse() {
        mPlugin = brtest::makeProcessPlugin();
        ASSERT_EQ(mPlugin->startup(&mHost, nullptr), kVXNoErr);
        BRGridController* grid = mPlugin->controller()->gridController();
        ASSERT_NE(grid, nullptr);
        // The two grids get different profiles on purpose: a refresh then has to produce each
        // level twice, once for each grid.
        grid->setDisplayProfile(kSRGB);
        mLinkedView = std::make_unique<TessolGraphicsView>();
        mLinkedView->setGridMode(1);
        mLinkedView->resize(400, 300);
        // The second controller shares the browse module's model, so both grids see the same
        // photos and serials.
        mLinked = std::make_unique<TessolBrowserController>(mLinkedView.get(),
                                                            mPlugin->controller()->browserModel());
        mLinked->setDisplayProfile(kAdobe);
        // Only a raw pointer is passed and mLinked keeps the ownership, which is why TearDown has
        // to unregister it.
        grid->addLinkedController(mLinked.get());
        // The controller keeps no search of its own yet: the folder's
        // plain listing is run into the grid.
        ASSERT_EQ(grid->openContainer(mFolder), kVXNoErr);
        auto* node = new VXExploreSearchNode();
        ASSERT_EQ(grid->search(node, nullptr), kVXNoErr);
        // Gives up the reference that came with new, once the search has been handed over.
        node->Release();
        // The view is shown and events are pumped so that the listing can arrive; the check below
        // makes sure that the grid really holds the photo before a test relies on it.
        mHost.view.show();
        pumpFor(30);
        ASSERT_TRUE(grid->gridKeysContains(mKey));
    }
    // Asked from the controller on every call, so it is valid only between startBrowse and
    // TearDown.
    QList<VXImageCache*> caches() const {
        BRController* c = mPlugin->controller();
        return {c->primaryDiskCache(), c->secondaryDiskCache()};
    }
    // Disk writes are scheduled, not done at once. Reading back or counting entries before they
    // finish would give results that depend on timing.
    void settle() {
        for (VXImageCache* cache : caches())
            cache->waitForScheduledWrites();
    }
    // The size and the level are separate parts of the lookup: level 4 can be stored under size 2,
    // fitted, or under size 4, whole, and the tests tell the two apart this way.
    Found read(VXImageCache* cache, int32_t size, int32_t level, const QString& profile) const {
        Found found;
        VXImageRef image = nullptr;
        int32_t foundLevel = -1;
        const QString pk = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(mKey);
        EXPECT_EQ(cache->readCopy(pk, size, level, profile, nullptr, &image, &foundLevel, &found.profile),
                  kVXNoErr);
        // The lookup reports which level it found. A picture of another level counts as absent,
        // but it still has to be released.
        if (!image || foundLevel != level) {
            if (image) VXImageRelease(image);
            return found;
        }
        found.present = true;
        found.width = VXImageGetWidth(image);
        found.height = VXImageGetHeight(image);
        uint8_t rgb[3] = {};
        VXImageRead2(image, VXRectMake(0, 0, 1, 1), 0, 2, rgb, 0, 0);
        found.red = rgb[0];
        found.green = rgb[1];
        VXImageRelease(image);
        return found;
    }
    // Takes the same way in as another module would, through the browse services, and returns only
    // after the writes are finished, so callers can read the caches straight away.
    VXResult refresh(VXImageRef image) {
        auto* services = new SXBrowseServices();
        const VXResult err = services->updatePreviewsForEdit(mGuid, image, nullptr, "edited");
        services->Release();
        settle();
        return err;
    }

    // First member and so destroyed last: the folder outlasts everything that keeps files in it.
    QTemporaryDir mDir;
    QString mRoot;
    VXExploreKey mKey, mFolder;
    QString mGuid;
    QSize mMagic, mFit;
    GridHost mHost;
    std::unique_ptr<BRPlugin> mPlugin;
    std::unique_ptr<TessolGraphicsView> mLinkedView;
    std::unique_ptr<TessolBrowserController> mLinked;
};

TEST_F(PreviewRefresh, EachLevelIsWrittenOncePerDisplayProfileInBothCaches) {
    // The first image exceeds the fit size in both directions and must be scaled down. The second,
    // 120 by 90, is smaller than even the 160 by 120 thumbnail limit.
    struct Row {
        QSize size;
        bool large; // at least the fit size: level 4 fitted into it
    } rows[] = {{QSize(mFit.width() + 400, mFit.height() + 100), true}, {QSize(120, 90), false}};
    startBrowse();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.large ? "large" : "small");
        VXImageOwner image(rendering(row.size.width(), row.size.height()));
        ASSERT_EQ(refresh(image), kVXNoErr);
        // Read after the refresh, which raises it; both renderings in the preview service's entry
        // must carry this same number.
        const int32_t serial = mPlugin->controller()->browserModel()->serial(mGuid);
        for (VXImageCache* cache : caches()) {
            ASSERT_NE(cache, nullptr);
            // Three levels for each of the two profiles, nothing else.
            EXPECT_EQ(cache->entryCount(), 6);
            for (const QString& profile : {kSRGB, kAdobe}) {
                SCOPED_TRACE(profile.toStdString());
                const Found thumb = read(cache, 1, 1, profile);
                ASSERT_TRUE(thumb.present);
                EXPECT_EQ(thumb.profile, profile);
                EXPECT_LE(thumb.width, 160);
                EXPECT_LE(thumb.height, 120);
                const Found preview = read(cache, 2, 2, profile);
                ASSERT_TRUE(preview.present);
                EXPECT_LE(preview.width, mMagic.width());
                EXPECT_LE(preview.height, mMagic.height());
                // Both lookups ask for level 4, under its two sizes. Exactly one may answer: the
                // fitted picture for the large image, the whole one for the small.
                const Found fitted = read(cache, 2, 4, profile);
                const Found whole = read(cache, 4, 4, profile);
                EXPECT_EQ(fitted.present, row.large);
                EXPECT_EQ(whole.present, !row.large);
                if (row.large) {
                    // Scaling keeps the proportions, so only one side needs to reach the limit.
                    // With a fit size of 1000 by 800, for example, the image would be 1400 by 900
                    // and come out at about 1000 by 643.
                    EXPECT_TRUE(fitted.width == mFit.width() || fitted.height == mFit.height());
                    EXPECT_LE(fitted.width, mFit.width());
                } else {
                    EXPECT_EQ(QSize(whole.width, whole.height), row.size) << "stored unscaled";
                }
            }
            // Converted for real: the wider gamut's red is less saturated.
            EXPECT_GT(read(cache, 1, 1, kSRGB).red, read(cache, 1, 1, kAdobe).red);
        }
        // The preview service's entry holds both renderings for the grids.
        VXPreviewSvcEntry* entry = VXPreviewSvc::sharedInstance()->checkCacheCopy(mKey);
        ASSERT_NE(entry, nullptr);
        for (const QString& profile : {kSRGB, kAdobe}) {
            VXImageRef got = nullptr;
            int32_t gotSerial = -1;
            EXPECT_TRUE(entry->getPreviewCopy(&got, QString(), profile, &gotSerial));
            EXPECT_EQ(gotSerial, serial);
            // The copy getters hand over a reference, so each picture is released before the
            // variable is used again.
            if (got) VXImageRelease(got);
            EXPECT_TRUE(entry->getLowQualityThumbnailCopy(&got, QString(), profile, &gotSerial));
            if (got) VXImageRelease(got);
        }
        entry->Release();
        // Empties both caches for the next row. The large image's fitted pictures would otherwise
        // remain beside the small one's whole pictures, and the count would no longer be six.
        for (VXImageCache* cache : caches())
            cache->remove(VXPreviewSvcParams::makeDiskCachePKFromExploreKey(mKey));
    }
}

// A grey rendering without a profile of its own: converted from the grey
// standard profile into the displays' RGB, not refused for its colour model.
TEST_F(PreviewRefresh, AGreyRenderingIsShownInTheDisplaysColours) {
    startBrowse();
    VXImageOwner grey;
    ASSERT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 64, 48), 8, 1, kVXColorSpaceGray, 0,
                                       kVXImageInterleaved, grey.out()),
              kVXNoErr);
    // A middle grey, so that a conversion that lost the picture, giving black, would be noticed
    // below.
    VXImageFill(grey, 128);
    ASSERT_EQ(refresh(grey), kVXNoErr);
    // 64 by 48 is below the fit size, so the picture is stored whole under size 4.
    const Found whole = read(caches().first(), 4, 4, kAdobe);
    ASSERT_TRUE(whole.present);
    EXPECT_EQ(QSize(whole.width, whole.height), QSize(64, 48));
    // Equal channels mean a neutral colour; the tolerance of 2 leaves room for rounding in the
    // conversion.
    EXPECT_NEAR(whole.red, whole.green, 2) << "still grey";
    EXPECT_GT(whole.red, 90);
}

TEST_F(PreviewRefresh, ARefreshWhileTheGridShowsThePhotoRenewsItsThumbnail) {
    startBrowse();
    BRGridController* grid = mPlugin->controller()->gridController();
    TessolBrowserCache* cache = grid->gridCache();
    ASSERT_NE(cache, nullptr);
    // What the cell shows: the centre's colour and the serial it was made for.
    auto shown = [&](int32_t* serial) {
        *serial = -1;
        // The serial was set to -1 just before, so a cell without a thumbnail cannot pass off the
        // number from an earlier call as its own.
        const QImage image = cache->get(mKey, serial);
        // An empty QColor reads as 0 in every channel, so the waits below simply go on until a
        // picture is there.
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    };
    auto model = mPlugin->controller()->browserModel();
    int32_t serial = -1;
    // A first rendering (blue) is on screen.
    VXImageOwner blue(rendering(600, 400, 20, 20, 230));
    ASSERT_EQ(refresh(blue), kVXNoErr);
    // The thumbnail reaches the grid's cache through the event loop. The limit of 180 separates
    // this blue of 230 from the 20 that the later red rendering has in that channel.
    ASSERT_TRUE(scalora_test::pumpUntil([&] { return shown(&serial).blue() > 180; }, 5000));
    const int32_t first = model->serial(mGuid);
    EXPECT_EQ(serial, first);

    // Edited again (red) while the grid shows it; the photo also waited to
    // be rendered anew, which it no longer needs.
    mPlugin->controller()->addToReprocessList(mGuid);
    VXImageOwner red(rendering(600, 400));
    ASSERT_EQ(refresh(red), kVXNoErr);
    const int32_t second = model->serial(mGuid);
    // The serial has to grow with every refresh, since it is what marks the blue thumbnail as
    // outdated.
    EXPECT_GT(second, first);
    EXPECT_FALSE(mPlugin->controller()->reprocessList().contains(mGuid))
        << "already fresh: not rendered again";
    EXPECT_TRUE(scalora_test::pumpUntil([&] { return shown(&serial).red() > 180; }, 5000));
    EXPECT_EQ(serial, second);
    // Strong red alone would also fit a white or pale cell; a low green shows that it is the red
    // rendering.
    EXPECT_LT(shown(&serial).green(), 80);
}

TEST_F(PreviewRefresh, APhotoTheCatalogCannotReadLeavesTheCachesUntouched) {
    startBrowse();
    VXImageOwner first(rendering(300, 200));
    ASSERT_EQ(refresh(first), kVXNoErr);
    const int32_t serial = mPlugin->controller()->browserModel()->serial(mGuid);
    // With the catalog gone the identifier can no longer be resolved, so the second refresh has to
    // fail before it writes anything.
    catalog()->shutdown();
    VXImageOwner second(rendering(500, 300));
    EXPECT_EQ(refresh(second), kVXErrCatalogUnavailable);
    for (VXImageCache* cache : caches()) {
        EXPECT_EQ(cache->entryCount(), 6);
        // The renderings are 300 and 500 wide, so the width alone tells which one is stored.
        EXPECT_EQ(read(cache, 4, 4, kSRGB).width, 300) << "the earlier rendering stays";
    }
    // An unchanged serial matters as much as unchanged files: a raised one would make the grids
    // treat their good thumbnails as outdated.
    EXPECT_EQ(mPlugin->controller()->browserModel()->serial(mGuid), serial);
    VXPreviewSvcEntry* entry = VXPreviewSvc::sharedInstance()->checkCacheCopy(mKey);
    ASSERT_NE(entry, nullptr);
    VXImageRef kept = nullptr;
    EXPECT_TRUE(entry->getPreviewCopy(&kept, QString(), kSRGB, nullptr));
    if (kept) VXImageRelease(kept);
    entry->Release();
}

TEST_F(PreviewRefresh, ArgumentsAreCheckedBeforeAnythingChanges) {
    VXImageOwner image(rendering(40, 30));
    startBrowse();
    struct Row {
        const char* what;
        bool withId;
        bool withImage;
    } rows[] = {{"no identifier", false, true}, {"no image", true, false}, {"neither", false, false}};
    // Each row is tried through the services and directly on the plugin, so neither way in may
    // rely on the other for the check.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString id = row.withId ? mGuid : QString();
        VXImageRef given = row.withImage ? image.get() : nullptr;
        auto* services = new SXBrowseServices();
        EXPECT_EQ(services->updatePreviewsForEdit(id, given, nullptr, QString()), kVXErrBadArgument);
        services->Release();
        EXPECT_EQ(mPlugin->updatePreviewsForEdit(id, given, nullptr, QString()), kVXErrBadArgument);
    }
    // The cache folder is new for each test, so zero entries means that none of the six refused
    // calls stored anything.
    for (VXImageCache* cache : caches())
        EXPECT_EQ(cache->entryCount(), 0);
    // A module not started yet has nothing to refresh.
    BRPlugin bare;
    // The arguments are valid this time, so the missing startup is the only difference, and that
    // counts as success rather than as an error.
    EXPECT_EQ(bare.updatePreviewsForEdit(mGuid, image, nullptr, QString()), kVXNoErr);
}

// A merge's result handed over with its size at 100 %: refused with 1005
// and nothing stored for a missing identifier, a missing image or empty
// bounds; otherwise the grid's caches hold its thumbnail at once.
TEST_F(PreviewRefresh, AMergesResultIsStoredAsThePreviewOfItsNewPhoto) {
    VXImageOwner image(rendering(120, 90));
    startBrowse();
    // The order of the rows matters: nothing is removed between them, so the one that succeeds
    // must come last, or its thumbnail would be found by the rows that expect none.
    struct Row {
        const char* what;
        bool withId, withImage;
        VXRect bounds;
        VXResult expected;
    } rows[] = {
        {"no identifier", false, true, VXRectMake(0, 0, 240, 180), kVXErrBadArgument},
        {"no image", true, false, VXRectMake(0, 0, 240, 180), kVXErrBadArgument},
        {"no width", true, true, VXRectMake(0, 0, 0, 180), kVXErrBadArgument},
        {"negative height", true, true, VXRectMake(0, 0, 240, -1), kVXErrBadArgument},
        {"a result of twice the image's size", true, true, VXRectMake(0, 0, 240, 180), kVXNoErr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto* services = new SXBrowseServices();
        EXPECT_EQ(services->storePreview(row.withId ? mGuid : QString(),
                                         row.withImage ? image.get() : nullptr, nullptr, row.bounds),
                  row.expected);
        services->Release();
        // Waited for after refused calls too, so that a write scheduled by mistake would be on
        // disk and be seen.
        settle();
        for (VXImageCache* cache : caches()) {
            ASSERT_NE(cache, nullptr);
            const Found thumb = read(cache, 1, 1, kSRGB);
            // The same photo and profile are looked up for every row, so the thumbnail must be
            // absent four times and appear with the fifth.
            EXPECT_EQ(thumb.present, row.expected == kVXNoErr);
            if (thumb.present) EXPECT_LE(thumb.width, 160);
        }
    }
}

} // namespace
