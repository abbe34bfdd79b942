// The preview-cache move and purge commands over a started browse module's
// real disk caches, each on its thread under the shared progress: a move
// makes the new folder and takes both caches along; a folder that cannot be
// made, or a cache that cannot move, is reported instead of answered with
// success; without a browse controller there is nothing to move; a purge
// empties its cache.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "brcontroller.h"
#include "brfakes.h"
#include "brplugin.h"
#include "sximagecachemovecmd.h"
#include "sximagecachepurgecmd.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolProgressMgr.h"

using brtest::FakeHost;

namespace {

class CacheCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        VXExploreParams params;
        params.setValue(VXExploreParams::kDatastoreLocation,
                        QVariant::fromValue(VXQtPath(mDir.path() + "/store", true)));
        bool upgrade = false;
        ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        mRoot = mDir.path() + "/cache";
        QDir().mkpath(mRoot);
        BRControllerNeighbours n;
        n.verifiedDiskCacheFolder = [this] { return mRoot; };
        n.freeBytes = [](const QString&) { return int64_t(1) << 40; };
        BRController::setNeighbours(n);
        SXSettings::sharedInstance()->setBrowseDiskCacheEnabled(true);
        SXSettings::sharedInstance()->setBrowseDiskCacheSize(5000);
        SXSettings::sharedInstance()->setDelayBeforeCatalogStarts(10000);
    }
    void TearDown() override {
        BRController::setNeighbours({});
        VXExploreService::sharedInstance()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    static void write(VXImageCache* cache, const QString& pk) {
        ASSERT_NE(cache, nullptr);
        VXImageRef image = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, 16, 12), 8, 3, kVXColorSpaceRGB, 0,
                                           kVXImageInterleaved, &image),
                  kVXNoErr);
        VXImageFill(image, 7);
        ASSERT_EQ(cache->write(pk, 4, 1, "", image), kVXNoErr);
        VXImageRelease(image);
    }
    static VXResult move(const QString& target) {
        SXImageCacheMoveCmd cmd;
        cmd.setProgressMgr(TessolProgressMgr::sharedInstance());
        cmd.setTarget(VXQtPath(target, true));
        const VXResult result = cmd.runWithProgress(false, nullptr);
        EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning()) << "the progress always closes";
        EXPECT_EQ(TessolProgressMgr::sharedInstance()->delay(), SXImageCacheMoveCmd::kShowDialogDelayMs);
        return result;
    }

    QTemporaryDir mDir;
    QString mRoot;
};

TEST_F(CacheCommands, AMoveMakesTheFolderAndTakesBothCachesAlong) {
    FakeHost host;
    BRPlugin plugin;
    ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
    BRController* c = plugin.controller();
    ASSERT_NE(c, nullptr);
    write(c->primaryDiskCache(), "one");
    write(c->secondaryDiskCache(), "two");
    const QString target = mDir.path() + "/moved";
    EXPECT_EQ(move(target), kVXNoErr);
    EXPECT_EQ(c->primaryDiskCache()->location().toString(), target + "/ScaloraSaImageCache/FastBrowse");
    EXPECT_EQ(c->secondaryDiskCache()->location().toString(), target + "/ScaloraSaImageCache/WatchedContent");
    EXPECT_TRUE(c->primaryDiskCache()->exists("one", 4, 1, ""));
    EXPECT_TRUE(c->secondaryDiskCache()->exists("two", 4, 1, ""));
    EXPECT_EQ(plugin.shutdown(), kVXNoErr);
}

// The move used to answer 0 whatever happened, so the Preferences dialog
// stored a cache location where no cache was.
TEST_F(CacheCommands, AMoveThatFailsSaysSoAndLeavesTheCachesWhereTheyWere) {
    FakeHost host;
    BRPlugin plugin;
    ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
    BRController* c = plugin.controller();
    ASSERT_NE(c, nullptr);
    write(c->primaryDiskCache(), "one");
    const QString before = c->primaryDiskCache()->location().toString();

    // A folder that cannot be made (its parent is missing): nothing moves.
    EXPECT_EQ(move(mDir.path() + "/no/such/parent"), 2);
    EXPECT_EQ(c->primaryDiskCache()->location().toString(), before);

    // A target whose fast-browse place is taken: that cache stays, the
    // other one still moves, and the failure is the answer.
    const QString taken = mDir.path() + "/taken";
    QDir().mkpath(taken + "/ScaloraSaImageCache/FastBrowse");
    QFile stray(taken + "/ScaloraSaImageCache/FastBrowse/someone-elses.txt");
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    EXPECT_NE(move(taken), kVXNoErr);
    EXPECT_EQ(c->primaryDiskCache()->location().toString(), before);
    EXPECT_TRUE(c->primaryDiskCache()->exists("one", 4, 1, ""));
    EXPECT_EQ(c->secondaryDiskCache()->location().toString(), taken + "/ScaloraSaImageCache/WatchedContent");
    EXPECT_EQ(plugin.shutdown(), kVXNoErr);
}

TEST_F(CacheCommands, WithoutABrowseControllerOnlyTheFolderIsMade) {
    ASSERT_EQ(BRPlugin::existingInstance(), nullptr);
    const QString target = mDir.path() + "/fresh";
    EXPECT_EQ(move(target), kVXNoErr);
    EXPECT_TRUE(QFileInfo(target).isDir());
    SXImageCacheMoveCmd inPlace;
    inPlace.setTarget(VXQtPath(target, true));
    EXPECT_EQ(inPlace.runWithProgress(true, nullptr), kVXNoErr);
}

TEST_F(CacheCommands, APurgeEmptiesItsCacheUnderTheProgress) {
    FakeHost host;
    BRPlugin plugin;
    ASSERT_EQ(plugin.startup(&host, nullptr), kVXNoErr);
    VXImageCache* cache = plugin.controller()->secondaryDiskCache();
    write(cache, "one");
    write(cache, "two");
    {
        SXImageCachePurgeCmd purge;
        purge.setTitle("Clearing the Browse Cache...");
        purge.setImageCache(cache);
        purge.setImageCache(cache); // the same cache again: one reference
        purge.setProgressMgr(TessolProgressMgr::sharedInstance());
        EXPECT_EQ(purge.runWithProgress(false, nullptr), kVXNoErr);
        EXPECT_FALSE(TessolProgressMgr::sharedInstance()->progressRunning());
    }
    EXPECT_EQ(cache->entryCount(), 0);
    SXImageCachePurgeCmd none;
    EXPECT_EQ(none.runWithProgress(true, nullptr), kVXErrNullObject);
    EXPECT_EQ(plugin.shutdown(), kVXNoErr);
}

} // namespace
