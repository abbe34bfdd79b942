// The image cache's sizes and folders and the preview service's state.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUuid>

#include <unistd.h>

#include <limits>

#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXPreviewSvc.h"
#include "file_fixture.h"

namespace {

// Missing parent folders are made first, so callers may name nested paths. A failed ASSERT_TRUE
// returns from this helper only: the failure is recorded, but the calling test runs on.
void write(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes reach the disk when f is destroyed at the return, which closes the file.
    f.write("tile");
}

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

} // namespace

// The queue gets (queue - 10) percent of the base, so 25 gives 15 % and 110 the whole base. Below
// 10 the factor is negative and must end as 0, because a negative number forced into uint64_t
// would come out as a huge queue.
TEST(ImageCacheSizes, WriteQueueFollowsTheFormulaAndNeverWrapsBelowTenPercent) {
    struct Row {
        uint64_t mem;
        double percent;
        int32_t queue;
        uint64_t expected;
    };
    // 16 GiB at 80 %: base 13743895347 bytes; 25 % gives 15 % of it in KB.
    const uint64_t base = static_cast<uint64_t>(static_cast<double>(16 * kGiB) * 0.8);
    // About 2013266 KB: 15 % of 13743895347 bytes is some 2061584302 bytes, divided by 1024. The
    // arithmetic is in float, which keeps about seven digits, hence the tolerance used in the
    // loop.
    const uint64_t kb15 = static_cast<uint64_t>(static_cast<float>(base) * 0.15f * (1.0f / 1024.0f));
    // The last row sits on the upper bound: without a percent the base is all 16 GiB and the
    // factor is 1, so the queue is 16777216 KB, exactly the memory.
    const Row rows[] = {
        {16 * kGiB, 80, 25, kb15},
        {16 * kGiB, 80, 10, 0},
        {16 * kGiB, 80, 9, 0}, // a negative factor
        {16 * kGiB, 80, 0, 0},
        {16 * kGiB, 80, -50, 0},
        {16 * kGiB, 0, 110, static_cast<uint64_t>(static_cast<float>(16 * kGiB) * 1.0f * (1.0f / 1024.0f))},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.queue);
        const uint64_t kb = VXImageCacheSizes::writeQueueKB(r.mem, r.percent, r.queue);
        // One millionth of the expected value plus 1 KB: roughly 3 KB of slack for the 25 row, and
        // at most 1 KB where 0 is expected.
        EXPECT_NEAR(double(kb), double(r.expected), double(r.expected) * 1e-6 + 1);
        EXPECT_LE(kb, r.mem / 1024) << "larger than the memory itself";
    }
    // Without a percent the base is the whole memory.
    EXPECT_EQ(VXImageCacheSizes::baseBytes(8 * kGiB, 0), 8 * kGiB);
    // A negative percent counts as none given, like 0, rather than shrinking the base.
    EXPECT_EQ(VXImageCacheSizes::baseBytes(8 * kGiB, -5), 8 * kGiB);
    EXPECT_EQ(VXImageCacheSizes::baseBytes(8 * kGiB, 50), 4 * kGiB);
}

// The detail view gets the share of memory that the percent leaves over, but not less than its
// floor. At 80 % of 4 GiB the remaining fifth is about 0.8 GiB and the floor wins; at 64 GiB the
// fifth is 12.8 GiB and is used as it is.
TEST(ImageCacheSizes, DetailAndPreviewCachesKeepTheirFloors) {
    EXPECT_EQ(VXImageCacheSizes::detailViewCacheBytes(4 * kGiB, 80), VXImageCacheSizes::kDetailViewFloor);
    // A percent of 0 gives the floor even with 64 GiB; it is not read as leaving all the memory
    // over.
    EXPECT_EQ(VXImageCacheSizes::detailViewCacheBytes(64 * kGiB, 0), VXImageCacheSizes::kDetailViewFloor);
    EXPECT_EQ(VXImageCacheSizes::detailViewCacheBytes(64 * kGiB, 80), uint64_t(64 * kGiB * 0.2));
    EXPECT_EQ(VXImageCacheSizes::previewMemoryCacheKB(2 * kGiB, 80, 60), VXImageCacheSizes::kPreviewFloorKB);
    // A negative third argument falls back to the floor although the memory is plentiful.
    EXPECT_EQ(VXImageCacheSizes::previewMemoryCacheKB(64 * kGiB, 80, -10),
              VXImageCacheSizes::kPreviewFloorKB);
    EXPECT_GT(VXImageCacheSizes::previewMemoryCacheKB(64 * kGiB, 80, 60), VXImageCacheSizes::kPreviewFloorKB);
    EXPECT_EQ(VXImageCacheSizes::exportCacheLimit(1000), 100);
    // A tenth of the input would be -100 here; the limit stops at 0.
    EXPECT_EQ(VXImageCacheSizes::exportCacheLimit(-1000), 0);
}

TEST(ImageCacheFolder, TheConfiguredFolderIsUsedOnlyWhenWritableWithRoomToSpare) {
    const QString dir = testfiles::tempRoot("preview-");
    const QString configured = dir + "/mine";
    QDir().mkpath(configured);
    const QString base = dir + "/appdata";
    QDir().mkpath(base);
    uint64_t free = 0;
    ASSERT_EQ(VXCacheFolderCheck::bytesFree(VXQtPath(configured, true), &free), kVXNoErr);
    EXPECT_GT(free, 0u);
    EXPECT_EQ(VXCacheFolderCheck::bytesFree(VXQtPath(dir + "/nope", true), &free), kVXErrNotFound);

    struct Row {
        const char* name;
        QString folder;
        uint64_t minimumFree;
        bool usesConfigured;
        VXCacheFolderCheck::Verdict verdict;
    };
    // Even the superuser cannot make files in /proc.
    const QString unwritable = geteuid() == 0 ? QStringLiteral("/proc") : QStringLiteral("/");
    // No disk can meet the largest uint64_t, so that row fails on space alone. Asking for half the
    // free space leaves slack for other programs that write to the disk during the test.
    const Row rows[] = {
        {"usable", configured, 0, true, VXCacheFolderCheck::kUsable},
        {"too little space", configured, std::numeric_limits<uint64_t>::max(), false,
         VXCacheFolderCheck::kTooLittleSpace},
        {"free space just enough", configured, free / 2, true, VXCacheFolderCheck::kUsable},
        {"missing", dir + "/gone", 0, false, VXCacheFolderCheck::kMissing},
        {"not writable", unwritable, 0, false, VXCacheFolderCheck::kNotWritable},
        {"none configured", QString(), 0, false, VXCacheFolderCheck::kNoPath},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        VXQtPath chosen;
        // Starts as the opposite of what the row expects, and the verdict starts as one that no
        // row expects, so an output left unwritten fails the checks.
        bool used = !r.usesConfigured;
        VXCacheFolderCheck::Verdict verdict = VXCacheFolderCheck::kNoSpaceInfo;
        ASSERT_EQ(VXImageCacheChooseFolder(VXQtPath(r.folder, true), VXQtPath(base, true), "Scalora", &chosen,
                                           &used, &verdict, r.minimumFree),
                  kVXNoErr);
        EXPECT_EQ(used, r.usesConfigured);
        EXPECT_EQ(verdict, r.verdict);
        // The cache lives in a subfolder named after the application, in the configured folder or
        // in the default one.
        EXPECT_EQ(chosen.toString(), (r.usesConfigured ? r.folder : base) + "/Scalora Cache");
        EXPECT_TRUE(QFileInfo(chosen.toString()).isDir());
    }
    // No probe files are left behind: only the cache's own folder is there.
    EXPECT_EQ(QDir(configured).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Scalora Cache"});
    // A default that cannot be made is an error, never a silent success.
    write(dir + "/blocker");
    VXQtPath chosen;
    // A plain file stands where the default folder should be. Nothing can be created beneath a
    // file whatever the user's rights, so this fails for the superuser too. Null is accepted for
    // the two optional outputs.
    EXPECT_EQ(VXImageCacheChooseFolder(VXQtPath(), VXQtPath(dir + "/blocker", true), "Scalora", &chosen,
                                       nullptr, nullptr),
              kVXErrFileWrite);
    // The path is handed out even on failure, naming the folder that could not be made.
    EXPECT_EQ(chosen.toString(), dir + "/blocker/Scalora Cache");
    EXPECT_EQ(VXImageCacheChooseFolder(VXQtPath(), VXQtPath(), "Scalora", &chosen, nullptr, nullptr),
              kVXErrBadArgument);
}

TEST(ImageCacheFolder, TheTileStoreWipeEmptiesTheStoreAndNothingElse) {
    const QString dir = testfiles::tempRoot("preview-");
    const QString store = dir + "/Scalora Cache";
    write(store + "/a.tile");
    write(store + "/.hidden");
    write(store + "/0/1/b.tile");
    write(store + "/0/2/c.tile");
    write(dir + "/outside/precious.jpg");
    // Both links lead out of the store. The wipe may remove the file link itself but must not
    // follow either one, or precious.jpg would be lost.
    ASSERT_TRUE(QFile::link(dir + "/outside", store + "/0/linked-folder"));
    ASSERT_TRUE(QFile::link(dir + "/outside/precious.jpg", store + "/linked-file"));
    // Neither start value is a possible count, so an output left unwritten shows.
    int32_t removed = -1, failed = -1;
    ASSERT_EQ(VXImageCacheWipeTileStore(VXQtPath(store, true), &removed, &failed), kVXNoErr);
    // The five are a.tile, .hidden, b.tile, c.tile and linked-file; the link to a folder is not
    // counted.
    EXPECT_EQ(removed, 5); // four files and the file link
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(QFileInfo::exists(dir + "/outside/precious.jpg"));
    // Only files go; the folders that held the tiles stay.
    EXPECT_TRUE(QFileInfo(store + "/0/1").isDir());
    EXPECT_FALSE(QFileInfo::exists(store + "/0/2/c.tile"));
    // An empty store logs a count of 0.
    ASSERT_EQ(VXImageCacheWipeTileStore(VXQtPath(store + "/0/1", true), &removed), kVXNoErr);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(VXImageCacheWipeTileStore(VXQtPath(dir + "/none", true), &removed), kVXErrNotFound);
    EXPECT_EQ(VXImageCacheWipeTileStore(VXQtPath(), &removed), kVXErrBadArgument);
}

TEST(ImageCacheSettings, RefusedValuesChangeNothing) {
    const QString dir = testfiles::tempRoot("preview-");
    ASSERT_EQ(VXImageSetCacheFolderPath(VXQtPath(dir, true)), kVXNoErr);
    EXPECT_EQ(VXImageSetCacheFolderPath(VXQtPath(dir + "/missing", true)), kVXErrNotFound);
    EXPECT_EQ(VXImageSetCacheFolderPath(VXQtPath()), kVXErrBadArgument);
    // Still the folder accepted first: neither the missing folder nor the empty path replaced it.
    EXPECT_EQ(VXImageGetCacheFolderPath().toString(), dir);
    // This setter returns no code, so the refusal shows only in the type read back, which is still
    // 0.
    VXImageSetTileStoreType(1);
    EXPECT_EQ(VXImageGetTileStoreType(), 0);
    ASSERT_EQ(VXImageSetCacheMemAbsolute(1e9), kVXNoErr);
    EXPECT_EQ(VXImageSetCacheMemPercent(0), kVXErrBadArgument);
    EXPECT_EQ(VXImageSetCacheMemPercent(150), kVXErrBadArgument);
    EXPECT_EQ(VXImageSetCacheMemAbsolute(-1), kVXErrBadArgument);
    // The 1e9 bytes set above survive two percents outside the accepted range and a negative size.
    EXPECT_EQ(VXImageGetCacheMemBytes(), 1000000000u);
    // A queue percent of 5 is below 10, so the formula gives 0 KB, and the manager must take that
    // 0 as it is.
    VXImageCacheMgr::sharedInstance()->setMaxWriteQueueSizeKB(
        VXImageCacheSizes::writeQueueKB(8 * kGiB, 80, 5));
    EXPECT_EQ(VXImageCacheMgr::sharedInstance()->maxWriteQueueSizeKB(), 0u);
}

TEST(PreviewSvc, StartsPausedAndKeepsItsMemoryCacheWithinItsLimit) {
    // Drops any shared service left from before, so that initialize makes a new one with a known
    // state.
    VXPreviewSvc::setSharedInstance(nullptr);
    EXPECT_EQ(VXPreviewSvc::initialize(QString(), QString()), kVXErrBadArgument);
    ASSERT_EQ(VXPreviewSvc::initialize("Scalora", "sRGB IEC61966-2.1"), kVXNoErr);
    // Takes a reference of the test's own, given back by the Release near the end; the object
    // therefore outlives its shutdown and can still be asked to resume.
    VXPreviewSvc* svc = VXPreviewSvc::sharedInstanceAddRef();
    ASSERT_NE(svc, nullptr);
    EXPECT_TRUE(svc->isPaused());
    ASSERT_EQ(svc->pause(), kVXNoErr);
    ASSERT_EQ(svc->resume(), kVXNoErr);
    EXPECT_FALSE(svc->isPaused());
    svc->pauseByClient(3);
    EXPECT_TRUE(svc->isClientPaused(3));
    EXPECT_FALSE(svc->isClientPaused(2));
    auto* config = new VXPreviewSvcClientConfig();
    // Zero threads would leave client 3 without any; threadsFor below shows it raised to 1.
    config->setThreads(3, 0);
    config->setThreads(2, 6);
    ASSERT_EQ(svc->setFSMConfig(config), kVXNoErr);
    // Gives up the test's reference. The thread counts must still be answered by the service
    // afterwards.
    config->Release();
    EXPECT_EQ(svc->threadsFor(3), 1);
    EXPECT_EQ(svc->threadsFor(2), 6);

    QImage image(64, 64, QImage::Format_ARGB32); // 16 KB
    image.fill(Qt::red);
    // Two images of 16 KB fit into 40 KB, a third would make 48. After four images the oldest must
    // have gone while 2 and 3 remain.
    svc->setMemoryCacheMaxSize(40);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(svc->cachePreview(VXQtPath(QString("/p/%1.jpg").arg(i)), image), kVXNoErr);
    EXPECT_LE(svc->memoryCacheSizeKB(), 40u);
    EXPECT_FALSE(svc->cachedPreview(VXQtPath("/p/0.jpg"), nullptr)); // the oldest went first
    EXPECT_TRUE(svc->cachedPreview(VXQtPath("/p/3.jpg"), nullptr));
    // A list drops just the paths it names, so 2 survives; the empty list further down clears the
    // whole cache.
    ASSERT_EQ(svc->emptyMemoryCache({"/p/3.jpg"}), kVXNoErr);
    EXPECT_FALSE(svc->cachedPreview(VXQtPath("/p/3.jpg"), nullptr));
    EXPECT_TRUE(svc->cachedPreview(VXQtPath("/p/2.jpg"), nullptr));
    ASSERT_EQ(svc->emptyMemoryCache({}), kVXNoErr);
    EXPECT_EQ(svc->memoryCacheSizeKB(), 0u);
    ASSERT_EQ(svc->shutdown(), kVXNoErr);
    EXPECT_EQ(svc->resume(), kVXErrCatalogUnavailable);
    svc->Release();
    VXPreviewSvc::setSharedInstance(nullptr);
}
