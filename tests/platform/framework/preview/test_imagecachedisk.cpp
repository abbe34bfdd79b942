// The preview disk caches: layout, levels, variants, eviction, user
// references, renames, moves, repairs, dumps, a full volume and threads.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "vx/core/VXProgress.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXSQLiteDatabase.h"
#include "vx/imaging/VXImage.h"
#include "vx/os/VXFileSys.h"
#include "file_fixture.h"

namespace {

// An RGB image whose first sample tells which one it is.
VXImageRef makeImage(int32_t width, int32_t height, uint8_t value) {
    VXImageRef image = nullptr;
    // EXPECT rather than ASSERT, because gtest's fatal macros return void and cannot stand in a
    // function that returns a value. The caller owns the reference that comes back and has to
    // release it; the tests hand it to a VXImageOwner for that.
    EXPECT_EQ(VXImageCreateWithParams2(VXRectMake(0, 0, width, height), 8, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, &image),
              kVXNoErr);
    // Each sample gets the same value, so reading a single one is enough to tell which picture
    // came back.
    VXImageFill(image, value);
    return image;
}

// Reads a one by one rectangle at the origin into a single byte. That identifies a whole picture
// only because makeImage() fills it evenly.
uint8_t firstSample(VXImageRef image) {
    uint8_t sample = 0;
    VXImageRead2(image, VXRectMake(0, 0, 1, 1), 0, 0, &sample, 0, 0);
    return sample;
}

// Bytes of a w × h RGB preview file.
constexpr uint64_t fileBytes(int w, int h) {
    // A 40 byte header, then three one-byte samples per pixel with no padding between rows. A 16 ×
    // 12 preview takes 40 + 16 * 12 * 3 = 616 bytes, the unit in which the quota tests below
    // count. The casts keep the product in 64 bits.
    return 40 + uint64_t(w) * uint64_t(h) * 3;
}

// Parameters and their cache, released together.
struct Cache {
    VXImageCacheParams* params = nullptr;
    VXImageCache* cache = nullptr;
    ~Cache() { reset(); }
    // Tests call this to close a cache before they open its folder again. The cache goes before
    // the parameters it was made with, and both pointers are cleared so that the destructor
    // releases nothing a second time.
    void reset() {
        if (cache) cache->Release();
        if (params) params->Release();
        cache = nullptr;
        params = nullptr;
    }
    // No check for null: use it only after openCache() has succeeded and before reset(). Helpers
    // that want the plain pointer take the cache member instead.
    VXImageCache* operator->() const { return cache; }
};

// A limit of 0 here means "no quota", since hasQuota is derived from it. A test that wants a quota
// whose limit is 0 has to set hasQuota itself afterwards.
VXImageCacheParams::Build buildOf(const QString& root, const QString& name, int64_t limitMB = 0) {
    VXImageCacheParams::Build b;
    b.cacheRoot = VXQtPath(root, true);
    b.productFolder = "ScaloraSaImageCache";
    b.cacheName = name;
    // The entry types the tests use, 8 and 4, each with its width and height. Previews written by
    // put() are far smaller than these sizes, which keeps the files small and their byte counts
    // easy to work out.
    b.sizeMap = {{8, {160, 120}}, {4, {832, 856}}};
    b.hasQuota = limitMB != 0;
    b.sizeLimitMB = limitMB;
    return b;
}

// The ASSERTs leave only this helper, not the test that called it, so after a failure the test
// goes on with a null cache. The quota is in bytes and is set on the parameters before the manager
// is asked for the cache; megabytes would be far too coarse for limits of a few 616 byte previews.
void openCache(Cache* c, const QString& root, const QString& name, uint64_t quota = 0) {
    ASSERT_EQ(VXImageCacheParams::build(buildOf(root, name), &c->params), kVXNoErr);
    c->params->setQuota(quota);
    ASSERT_EQ(VXImageCacheMgr::sharedInstance()->getCacheCopy(c->params, &c->cache), kVXNoErr);
    ASSERT_NE(c->cache, nullptr);
}

// Writes synchronously and returns the cache's own result, so a test can expect a failure as well
// as a success. The image owner drops the test's reference on return. An empty ref means that the
// entry is made for nobody in particular; the profile is fixed, and one of the read tests compares
// it.
VXResult put(VXImageCache* cache, const QString& pk, int32_t type, int32_t level, uint8_t value,
             const QString& variant = QString(), const QString& ref = QString(), int w = 16, int h = 12) {
    VXImageOwner image(makeImage(w, h, value));
    return cache->write(pk, type, level, variant, image.get(), ref, "sRGB IEC61966-2.1");
}

// The first sample of the entry that answers, or -1 for none.
int get(VXImageCache* cache, const QString& pk, int32_t type, int32_t level,
        const QString& variant = QString(), int32_t* foundLevel = nullptr) {
    VXImageRef image = nullptr;
    int32_t found = 0;
    // A miss is not an error: readCopy() still answers kVXNoErr and leaves the image null. A get()
    // that returns -1 has therefore also checked that the cache did not fail.
    EXPECT_EQ(cache->readCopy(pk, type, level, variant, nullptr, &image, &found, nullptr), kVXNoErr);
    // Reported on a miss too, where the tests expect level 0.
    if (foundLevel) *foundLevel = found;
    // -1 cannot be mistaken for a sample, which lies between 0 and 255.
    if (!image) return -1;
    const int value = firstSample(image);
    VXImageRelease(image);
    return value;
}

// A file that cannot be opened and an empty file both come back as an empty array. Comparisons
// with the result are meaningful where the expected bytes are not empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ImageCacheDisk, ParametersLiveBelowTheProductFolderAndAZeroLimitMakesNoCache) {
    const QString root = testfiles::tempRoot("imgcache-");
    VXImageCacheParams* params = nullptr;
    auto b = buildOf(root, "FastBrowse", 4499);
    // With a database root of its own the index moves there, below the same product folder and
    // named after the cache. Without one it lies beside the cache's folder, as the move test shows
    // with its newFolder + ".db".
    b.databaseRoot = VXQtPath(root + "/setting", true);
    ASSERT_EQ(VXImageCacheParams::build(b, &params), kVXNoErr);
    EXPECT_EQ(params->location().toString(), root + "/ScaloraSaImageCache/FastBrowse");
    EXPECT_TRUE(QFileInfo(root + "/ScaloraSaImageCache/FastBrowse").isDir());
    EXPECT_EQ(params->databaseLocation().toString(), root + "/setting/ScaloraSaImageCache/FastBrowse.db");
    // 4499 MB are 4717543424 bytes, more than 32 bits can hold, so this also checks that the
    // conversion from megabytes is done in 64 bits.
    EXPECT_EQ(params->quota(), 4499ull * 1048576ull);
    EXPECT_EQ(params->sizeMap().value(4).width, 832);
    params->Release();

    // A limit of 0 (or below) refuses the cache before any folder is made;
    // the secondary cache, without a quota, is made all the same.
    for (int64_t limit : {0, -5}) {
        auto zero = buildOf(root + "/zero", "FastBrowse", 0);
        // Set by hand, because buildOf() turned the limit of 0 into "no quota". It is the pair of
        // a quota and a limit of 0 or less that has to be refused.
        zero.hasQuota = true;
        zero.sizeLimitMB = limit;
        VXImageCacheParams* none = nullptr;
        EXPECT_EQ(VXImageCacheParams::build(zero, &none), kVXErrBadArgument);
        EXPECT_EQ(none, nullptr);
        EXPECT_FALSE(QFileInfo::exists(root + "/zero/ScaloraSaImageCache/FastBrowse"));
    }
    Cache secondary;
    openCache(&secondary, root + "/zero", "WatchedContent");
    // In a cache that exists, a quota of 0 means unlimited: the write that follows is kept and can
    // be read back.
    EXPECT_EQ(secondary->params()->quota(), 0u);
    EXPECT_EQ(put(secondary.cache, "k", 8, 1, 7), kVXNoErr);
    EXPECT_EQ(get(secondary.cache, "k", 8, 1), 7);

    // Names that would leave the root are refused.
    for (const char* name : {"", "..", "a/b"}) {
        // An empty name, the parent folder and a name with a separator: each would put the cache's
        // folder somewhere other than directly below the product folder.
        VXImageCacheParams* bad = nullptr;
        EXPECT_EQ(VXImageCacheParams::build(buildOf(root, name), &bad), kVXErrBadArgument) << name;
    }
}

TEST(ImageCacheDisk, OneCachePerFolderAndThePrimaryKeyOfACatalogKey) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache a, b;
    // Two separate parameter objects naming one folder lead to the same cache object. Each Cache
    // holds a reference of its own, so the two destructors balance the two calls of
    // getCacheCopy().
    openCache(&a, root, "FastBrowse");
    openCache(&b, root, "FastBrowse");
    EXPECT_EQ(a.cache, b.cache);
    // The default origin gives the bare identifier and another origin puts its number in front, so
    // equal identifiers from two origins do not share previews. An empty key gives an empty
    // primary key, which reads and writes refuse.
    EXPECT_EQ(VXImageCacheMakeDiskCachePK(VXExploreKey("abc")), "abc");
    EXPECT_EQ(VXImageCacheMakeDiskCachePK(VXExploreKey("abc", VXExploreKey::kOriginNimbrel)), "2:abc");
    EXPECT_TRUE(VXImageCacheMakeDiskCachePK(VXExploreKey()).isEmpty());
    VXImageCache* none = nullptr;
    EXPECT_EQ(VXImageCacheMgr::sharedInstance()->getCacheCopy(nullptr, &none), kVXErrBadArgument);
}

TEST(ImageCacheDisk, ReadsFallBackToTheNearestLevelAndKeepVariantsApart) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    // Four entries under one key: type 4 has levels 1 and 3, level 3 once more for a named
    // variant, and type 8 has level 2 only. The values are unlike each other, so the table below
    // can tell which entry answered.
    ASSERT_EQ(put(c.cache, "p", 4, 1, 10), kVXNoErr);
    ASSERT_EQ(put(c.cache, "p", 4, 3, 30), kVXNoErr);
    ASSERT_EQ(put(c.cache, "p", 4, 3, 31, "Display P3"), kVXNoErr);
    ASSERT_EQ(put(c.cache, "p", 8, 2, 80), kVXNoErr);

    struct Row {
        int32_t type, level;
        const char* variant;
        int value, found;
    };
    // A higher level number is a finer preview. Without an exact match the next finer level wins,
    // and a coarser one is used only when nothing finer exists: with levels 1 and 3 present,
    // asking for 2 gives 3, and asking for 5 also gives 3. Type and variant must match exactly;
    // there is no falling back across them.
    const Row rows[] = {
        {4, 1, "", 10, 1},           // exact
        {4, 3, "", 30, 3},           // exact
        {4, 2, "", 30, 3},           // the smallest finer level
        {4, 0, "", 10, 1},           // below all: the smallest
        {4, 5, "", 30, 3},           // above all: the finest coarser
        {4, 1, "Display P3", 31, 3}, // the variant has its own levels
        {4, 1, "other", -1, 0},      // an unknown variant is a miss
        {8, 9, "", 80, 2},           // types are apart
        {2, 1, "", -1, 0},           // no such type
    };
    for (const Row& r : rows) {
        int32_t found = -7;
        EXPECT_EQ(get(c.cache, "p", r.type, r.level, r.variant, &found), r.value)
            << r.type << "/" << r.level << "/" << r.variant;
        EXPECT_EQ(found, r.found) << r.type << "/" << r.level << "/" << r.variant;
    }
    // Unlike a read, exists() does not fall back. Level 2 is reported as absent although a read at
    // level 2 is answered by level 3.
    EXPECT_TRUE(c->exists("p", 4, 3, ""));
    EXPECT_FALSE(c->exists("p", 4, 2, ""));

    // The profile comes back with the image; an empty key is refused.
    VXImageRef image = nullptr;
    QString profile;
    EXPECT_EQ(c->readCopy("p", 4, 1, "", nullptr, &image, nullptr, &profile), kVXNoErr);
    EXPECT_EQ(profile, "sRGB IEC61966-2.1");
    VXImageRelease(image);
    // Refused as a bad argument, which sets an empty key apart from a key that merely has no
    // preview; that one would be kVXNoErr with a null image.
    EXPECT_EQ(c->readCopy("", 4, 1, "", nullptr, &image, nullptr, nullptr), kVXErrBadArgument);
    EXPECT_EQ(image, nullptr);

    // Replacing keeps one entry; remove takes every entry of the key only.
    ASSERT_EQ(put(c.cache, "p", 4, 1, 11), kVXNoErr);
    EXPECT_EQ(get(c.cache, "p", 4, 1), 11);
    ASSERT_EQ(put(c.cache, "q", 4, 1, 50), kVXNoErr);
    // Four entries of "p" and one of "q". The second write of "p" at type 4, level 1 replaced the
    // first one; had it been added, there would be six.
    EXPECT_EQ(c->entryCount(), 5);
    EXPECT_EQ(c->remove("p"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "p", 4, 1), -1);
    EXPECT_EQ(get(c.cache, "q", 4, 1), 50);
    // Only the preview of "q" is left, so the total is 616 bytes. This shows that both the
    // replacement and the removal gave their bytes back to the running total.
    EXPECT_EQ(c->totalSize(), fileBytes(16, 12));
}

TEST(ImageCacheDisk, TheQuotaEvictsTheLeastRecentlyUsedAndReferencesPinEntries) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    // Room for three 16 × 12 previews.
    openCache(&c, root, "FastBrowse", 3 * fileBytes(16, 12));
    ASSERT_EQ(put(c.cache, "a", 8, 1, 1), kVXNoErr);
    ASSERT_EQ(put(c.cache, "b", 8, 1, 2), kVXNoErr);
    ASSERT_EQ(put(c.cache, "c", 8, 1, 3), kVXNoErr);
    // The read moves "a" to the recent end, which leaves the order b, c, a. The write of "d" then
    // has to take "b"; in plain order of writing it would have been "a".
    EXPECT_EQ(get(c.cache, "a", 8, 1), 1); // a is now more recent than b
    ASSERT_EQ(put(c.cache, "d", 8, 1, 4), kVXNoErr);
    EXPECT_EQ(get(c.cache, "b", 8, 1), -1);
    EXPECT_EQ(get(c.cache, "a", 8, 1), 1);
    EXPECT_EQ(get(c.cache, "c", 8, 1), 3);
    EXPECT_EQ(get(c.cache, "d", 8, 1), 4);
    EXPECT_LE(c->totalSize(), c->params()->quota());

    // The order of use survives closing and opening the cache.
    const QString location = c->location().toString();
    // The reads just above left the order a, c, d, since the lookup of "b" found nothing to move.
    // If the times of use were lost on closing, the cache could not know after reopening that "a"
    // is the one to give up for "e".
    c.reset();
    openCache(&c, root, "FastBrowse", 3 * fileBytes(16, 12));
    EXPECT_EQ(c->entryCount(), 3);
    ASSERT_EQ(put(c.cache, "e", 8, 1, 5), kVXNoErr); // a was read before c and d
    EXPECT_EQ(get(c.cache, "a", 8, 1), -1);
    EXPECT_EQ(get(c.cache, "e", 8, 1), 5);

    // A referenced entry outlives newer unreferenced ones.
    ASSERT_EQ(put(c.cache, "pinned", 8, 1, 9, "", "settings-1"), kVXNoErr);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(put(c.cache, QString("n%1").arg(i), 8, 1, uint8_t(20 + i)), kVXNoErr);
    EXPECT_EQ(get(c.cache, "pinned", 8, 1), 9);
    EXPECT_EQ(get(c.cache, "n3", 8, 1), 23);
    EXPECT_LE(c->totalSize(), c->params()->quota());
    // Only when nothing unreferenced is left does the quota take it.
    ASSERT_EQ(put(c.cache, "huge", 8, 1, 7, "", "", 16, 36), kVXNoErr);
    EXPECT_EQ(get(c.cache, "pinned", 8, 1), -1);
    EXPECT_EQ(get(c.cache, "huge", 8, 1), 7);
    EXPECT_EQ(c->entryCount(), 1);
    EXPECT_LE(c->totalSize(), c->params()->quota());
    EXPECT_TRUE(QFileInfo(location).isDir());
}

TEST(ImageCacheDisk, UserReferencesDropTheEntriesMadeForThem) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "WatchedContent");
    ASSERT_EQ(put(c.cache, "p", 4, 1, 1), kVXNoErr);               // no reference
    ASSERT_EQ(put(c.cache, "p", 4, 2, 2, "", "s1"), kVXNoErr);     // s1
    ASSERT_EQ(put(c.cache, "p", 4, 3, 3, "", "s1"), kVXNoErr);     // s1, then
    // Writing the same entry for another reference replaces the reference rather than adding to
    // it. Dropping "s1" below therefore leaves level 3 alone.
    ASSERT_EQ(put(c.cache, "p", 4, 3, 3, "", "s2"), kVXNoErr);     // remade for s2
    ASSERT_EQ(put(c.cache, "other", 4, 2, 9, "", "s1"), kVXNoErr); // another photo

    EXPECT_EQ(c->removeUserRefs("p", "s1"), kVXNoErr);
    EXPECT_TRUE(c->exists("p", 4, 1, ""));
    EXPECT_FALSE(c->exists("p", 4, 2, "")); // its only reference went
    EXPECT_TRUE(c->exists("p", 4, 3, ""));  // made for s2 now
    EXPECT_TRUE(c->exists("other", 4, 2, ""));
    // Dropping a reference that no entry has is a success that changes nothing, so callers need
    // not look first.
    EXPECT_EQ(c->removeUserRefs("p", "unknown"), kVXNoErr);
    EXPECT_TRUE(c->exists("p", 4, 3, ""));
    // A preview remade without settings holds no reference any more.
    ASSERT_EQ(put(c.cache, "p", 4, 1, 1, "", "s2"), kVXNoErr);
    ASSERT_EQ(put(c.cache, "p", 4, 1, 1), kVXNoErr);
    EXPECT_EQ(c->removeUserRefs("p", "s2"), kVXNoErr);
    EXPECT_TRUE(c->exists("p", 4, 1, ""));
    EXPECT_FALSE(c->exists("p", 4, 3, ""));

    // "*" drops every referenced entry of the key, none other.
    ASSERT_EQ(put(c.cache, "p", 4, 2, 2, "", "s3"), kVXNoErr);
    EXPECT_EQ(c->removeUserRefs("p", "*"), kVXNoErr);
    EXPECT_TRUE(c->exists("p", 4, 1, ""));
    EXPECT_FALSE(c->exists("p", 4, 2, ""));
    EXPECT_FALSE(c->exists("p", 4, 3, ""));
    EXPECT_TRUE(c->exists("other", 4, 2, ""));

    // The remaining references are in the index, not only in memory.
    c.reset();
    openCache(&c, root, "WatchedContent");
    // After reopening, the reference can only have come from the index. If it had not been stored,
    // this call would find nothing to drop and "other" would stay.
    EXPECT_EQ(c->removeUserRefs("other", "s1"), kVXNoErr);
    EXPECT_FALSE(c->exists("other", 4, 2, ""));
    EXPECT_EQ(c->entryCount(), 1);
}

TEST(ImageCacheDisk, RenameFilesEntriesUnderTheNewKey) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    ASSERT_EQ(put(c.cache, "old", 4, 1, 1), kVXNoErr);
    ASSERT_EQ(put(c.cache, "old", 8, 1, 2, "", "s1"), kVXNoErr);
    ASSERT_EQ(put(c.cache, "new", 4, 1, 99), kVXNoErr); // a stale preview of the new name
    // The entries of the old key take the place of what the new key had. The stale preview with
    // value 99 has the same type and level as one of those moved, so it must give way: three
    // entries become two.
    EXPECT_EQ(c->updatePath("old", "new"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "old", 4, 1), -1);
    EXPECT_EQ(get(c.cache, "new", 4, 1), 1);
    EXPECT_EQ(get(c.cache, "new", 8, 1), 2);
    EXPECT_EQ(c->entryCount(), 2);
    // A key without entries is reported as not found here, whereas duplicate() below treats the
    // same case as a success with nothing copied.
    EXPECT_EQ(c->updatePath("missing", "x"), kVXErrNotFound);
    // The reference moved with the entry.
    EXPECT_EQ(c->removeUserRefs("new", "s1"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "new", 8, 1), -1);
    c.reset();
    openCache(&c, root, "FastBrowse");
    EXPECT_EQ(get(c.cache, "new", 4, 1), 1);
}

TEST(ImageCacheDisk, ADuplicateServesTheSameRenderingUnderTheNewKeyAndStandsAlone) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    ASSERT_EQ(put(c.cache, "photo", 8, 1, 11, "Display 1"), kVXNoErr);
    ASSERT_EQ(put(c.cache, "photo", 4, 3, 12, "Display 1", "settings-a"), kVXNoErr);
    ASSERT_EQ(put(c.cache, "version", 8, 1, 99), kVXNoErr); // a stale preview under the new key
    int32_t copied = -1;
    // Copies each entry of the first key to the second. A copy of an entry that had the third
    // argument as its reference gets the fourth one instead. The count covers the copies made,
    // here one of type 8 and one of type 4.
    ASSERT_EQ(c->duplicate("photo", "version", "settings-a", "settings-b", &copied), kVXNoErr);
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(get(c.cache, "version", 8, 1, "Display 1"), 11);
    EXPECT_EQ(get(c.cache, "version", 4, 3, "Display 1"), 12);
    // The stale preview had no variant, so neither of the two copies would have overwritten it. It
    // is gone because the new key is emptied of its earlier entries, not merely written over.
    EXPECT_EQ(get(c.cache, "version", 8, 1), -1); // the stale one went
    EXPECT_EQ(get(c.cache, "photo", 4, 3, "Display 1"), 12);
    EXPECT_EQ(c->entryCount(), 4);

    // The copy's reference is the new settings': dropping the photo's keeps
    // it, dropping its own takes it.
    EXPECT_EQ(c->removeUserRefs("version", "settings-a"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "version", 4, 3, "Display 1"), 12);
    EXPECT_EQ(c->removeUserRefs("photo", "settings-a"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "photo", 4, 3, "Display 1"), -1);
    EXPECT_EQ(get(c.cache, "version", 4, 3, "Display 1"), 12);

    // A new rendering of the photo, or its removal, leaves the version's.
    ASSERT_EQ(put(c.cache, "photo", 8, 1, 21, "Display 1"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "version", 8, 1, "Display 1"), 11);
    EXPECT_EQ(c->remove("photo"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "version", 8, 1, "Display 1"), 11);

    // Kept across a reopen, and what sync finds on disk agrees.
    c.reset();
    openCache(&c, root, "FastBrowse");
    EXPECT_EQ(get(c.cache, "version", 8, 1, "Display 1"), 11);
    VXImageCacheSyncReport report;
    ASSERT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.entries, 2);
    // The counters are added up so that one comparison covers them all: the sum is 0 only when
    // each of them is.
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.badFiles, 0);

    // Nothing cached: nothing copied, no failure; bad keys are refused.
    EXPECT_EQ(c->duplicate("never-shown", "its-version", {}, {}, &copied), kVXNoErr);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(get(c.cache, "its-version", 8, 1), -1);
    EXPECT_EQ(c->duplicate("", "x"), kVXErrBadArgument);
    EXPECT_EQ(c->duplicate("version", ""), kVXErrBadArgument);
}

TEST(ImageCacheDisk, ADuplicateThatCannotBeWrittenCopiesNothing) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    ASSERT_EQ(put(c.cache, "photo", 8, 1, 5), kVXNoErr);
    // A cache whose folder cannot take a file: the copy fails whole.
    const QString sub = c->location().toString() + "/02";
    // The temporary QFile creates an empty file and closes it at the end of the statement. With a
    // plain file of that name in the way, the sub-folder cannot be made.
    ASSERT_TRUE(QFile(sub).open(QIODevice::WriteOnly)); // a file where the copy's folder would be
    // Which error it is does not matter here, only that there is one. The lines after it check
    // that no entry was left behind for the new key and that the source's entry is still counted.
    EXPECT_NE(c->duplicate("photo", "version"), kVXNoErr);
    EXPECT_EQ(get(c.cache, "version", 8, 1), -1);
    EXPECT_EQ(c->entryCount(), 1);
    QFile::remove(sub);
}

TEST(ImageCacheDisk, AMoveKeepsTheProductFolderAndFailsWhole) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root + "/old", "FastBrowse");
    // Forty entries with consecutive numbers spread over as many sub-folders, so the move has a
    // whole tree to carry and not just one folder.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(put(c.cache, QString("k%1").arg(i), 8, 1, uint8_t(i)), kVXNoErr);
    const QString oldFolder = c->location().toString();

    // Refused: into itself, onto a folder that holds something.
    EXPECT_EQ(c->moveLocation(VXQtPath(oldFolder + "/inner", true), nullptr), kVXErrBadArgument);
    QDir().mkpath(root + "/busy/ScaloraSaImageCache/FastBrowse");
    QFile keep(root + "/busy/ScaloraSaImageCache/FastBrowse/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // moveToCacheRoot() adds the product folder and the cache's name to the root it is given. That
    // is why the file in the way was put at that full path and not directly in "busy".
    EXPECT_EQ(c->moveToCacheRoot(VXQtPath(root + "/busy", true), nullptr), kVXErrFileExists);
    EXPECT_TRUE(QFileInfo::exists(root + "/busy/ScaloraSaImageCache/FastBrowse/keep.txt"));

    // A cancelled move leaves everything where it was.
    VXProgress* progress = nullptr;
    ASSERT_EQ(VXProgressCreate(&progress), kVXNoErr);
    // Cancelled before the move begins, so the outcome does not depend on how far a running move
    // would have got. The cache must still name its old folder and serve its previews from there.
    VXProgressCancel(progress);
    EXPECT_EQ(c->moveToCacheRoot(VXQtPath(root + "/new", true), progress), kVXErrCancelled);
    VXProgressRelease(progress);
    EXPECT_EQ(c->location().toString(), oldFolder);
    EXPECT_FALSE(QFileInfo::exists(root + "/new/ScaloraSaImageCache/FastBrowse/00"));
    EXPECT_EQ(get(c.cache, "k5", 8, 1), 5);

    ASSERT_EQ(c->moveToCacheRoot(VXQtPath(root + "/new", true), nullptr), kVXNoErr);
    const QString newFolder = root + "/new/ScaloraSaImageCache/FastBrowse";
    EXPECT_EQ(c->location().toString(), newFolder);
    EXPECT_EQ(c->params()->location().toString(), newFolder);
    // The index travels with the folder, and the parameters the cache was opened with follow as
    // well. The checks after this one make sure that neither the old folder nor its index stays
    // behind.
    EXPECT_EQ(c->databaseLocation().toString(), newFolder + ".db");
    EXPECT_TRUE(QFileInfo::exists(newFolder + ".db"));
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
    EXPECT_FALSE(QFileInfo::exists(oldFolder + ".db"));
    EXPECT_EQ(c->entryCount(), 40);
    EXPECT_EQ(get(c.cache, "k39", 8, 1), 39);
    // A write after the move shows that the cache works at the new place, and the sync that
    // follows compares its rows with the files there.
    ASSERT_EQ(put(c.cache, "after", 8, 1, 200), kVXNoErr);
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.badFiles, 0);

    // The manager finds the moved cache through the same parameters.
    VXImageCache* again = nullptr;
    ASSERT_EQ(VXImageCacheMgr::sharedInstance()->getCacheCopy(c.params, &again), kVXNoErr);
    EXPECT_EQ(again, c.cache);
    // This drops the extra reference from getCacheCopy(). If it were kept, c.reset() would not let
    // go of the last one, and the next openCache() would get the live cache back instead of
    // reading from disk.
    again->Release();
    c.reset();
    // Opened with new parameters built from the new root, so this finds the cache by its place on
    // disk and not through the object that was moved.
    openCache(&c, root + "/new", "FastBrowse");
    EXPECT_EQ(get(c.cache, "after", 8, 1), 200);
}

TEST(ImageCacheDisk, AMoveToAnotherFileSystemCopiesTheFiles) {
    const QString root = testfiles::tempRoot("imgcache-");
    // On Linux /dev/shm is usually a file system in memory, apart from the one that holds the
    // temporary folders. The random name keeps runs that overlap from meeting there.
    const QString other = "/dev/shm/imgcache-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct stat a {
    }, b{};
    // A rename cannot cross file systems, so only differing device numbers make the cache copy its
    // files and then delete the originals. mkpath() comes last in the condition, so the folder is
    // made only when the test really goes ahead.
    if (::stat("/dev/shm", &b) != 0 || ::stat(QFile::encodeName(root).constData(), &a) != 0 ||
        a.st_dev == b.st_dev || !QDir().mkpath(other))
        GTEST_SKIP() << "no second file system to move to";
    Cache c;
    openCache(&c, root, "WatchedContent");
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(put(c.cache, QString("k%1").arg(i), 4, 1, uint8_t(i)), kVXNoErr);
    const QString oldFolder = c->location().toString();
    EXPECT_EQ(c->moveToCacheRoot(VXQtPath(other, true), nullptr), kVXNoErr);
    EXPECT_EQ(c->location().toString(), other + "/ScaloraSaImageCache/WatchedContent");
    EXPECT_FALSE(QFileInfo::exists(oldFolder));
    EXPECT_EQ(get(c.cache, "k7", 4, 1), 7);
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.entries, 10);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.badFiles, 0);
    // The cache is closed first, because its folder and its index both lie below the tree that is
    // deleted next. That tree is outside the test's temporary root, so it has to be removed here.
    c.reset();
    QDir(other).removeRecursively();
}

TEST(ImageCacheDisk, SyncRepairsWhatACrashLeaves) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(put(c.cache, QString("k%1").arg(i), 8, 1, uint8_t(i)), kVXNoErr);
    const QString folder = c->location().toString();
    QStringList files;
    for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& f : QDir(folder + "/" + sub).entryList(QDir::Files))
            files << folder + "/" + sub + "/" + f;
    ASSERT_EQ(files.size(), 6);
    // Sorted by path, the files run from "01" to "06" in the order of writing, so files[0] belongs
    // to "k0" and files[1] to "k1". The checks below rely on this.
    files.sort();
    // A row whose file is gone, a file cut short, a file without a row, the
    // temporary file of a write that never finished, and a file of someone
    // else that the cache must not touch.
    ASSERT_TRUE(QFile::remove(files[0]));
    QFile cut(files[1]);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Leaves the whole 40 byte header and 10 of the 576 sample bytes: the header is still
    // readable, but the picture is not complete.
    cut.resize(50);
    cut.close();
    const auto writeFile = [](const QString& path) {
        // One of the junk files goes into a sub-folder that no entry has made yet, so the folder
        // may have to be created first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("junk");
    };
    writeFile(folder + "/7f/9999.vxpc");
    writeFile(folder + "/01/1.vxpc.tmp-123-0");
    writeFile(folder + "/notes.txt");
    writeFile(folder + "/01/notes.txt");

    // Reads already treat both broken entries as misses.
    EXPECT_EQ(get(c.cache, "k1", 8, 1), -1);
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    // Only the junk preview under "7f" counts. The cut file of "k1" is no orphan, so the read that
    // dropped its row must have taken the file along.
    EXPECT_EQ(report.orphanFiles, 1);
    EXPECT_EQ(report.strayTempFiles, 1);
    EXPECT_EQ(report.missingFiles + report.badFiles, 1); // k1 was dropped by the read
    // Six entries less "k0" and "k1"; the bytes are then 4 * 616 = 2464.
    EXPECT_EQ(report.entries, 4);
    EXPECT_EQ(report.bytes, 4 * fileBytes(16, 12));
    EXPECT_FALSE(QFileInfo::exists(folder + "/7f/9999.vxpc"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/01/1.vxpc.tmp-123-0"));
    // Neither the name of a preview nor that of an unfinished write, so the sync leaves both notes
    // alone, even the one inside a sub-folder that the cache uses.
    EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/01/notes.txt"));
    EXPECT_EQ(get(c.cache, "k0", 8, 1), -1);
    EXPECT_EQ(get(c.cache, "k5", 8, 1), 5);
    // A second run finds nothing more, which shows that the first one repaired what it counted and
    // did not just report it.
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.strayTempFiles + report.badFiles, 0);

    // Purge empties the cache and only the cache.
    EXPECT_EQ(c->purge(nullptr), kVXNoErr);
    EXPECT_EQ(c->entryCount(), 0);
    EXPECT_EQ(c->totalSize(), 0u);
    EXPECT_TRUE(QFileInfo::exists(folder + "/notes.txt"));
}

TEST(ImageCacheDisk, ADamagedIndexRebuildsTheCacheAndAForeignDatabaseIsLeftAlone) {
    const QString root = testfiles::tempRoot("imgcache-");
    // A catalog beside the caches, which nothing here may touch.
    const QString catalog = root + "/ScaloraSaImageCache/catalog.db";
    QDir().mkpath(root + "/ScaloraSaImageCache");
    {
        // The block closes the catalog before its bytes are read for the comparison; an open
        // database could still have something to write.
        VXSQLiteDatabase db;
        int32_t version = 0;
        bool created = false;
        ASSERT_EQ(db.open(catalog, {{1, "CREATE TABLE photos(id INTEGER PRIMARY KEY, path TEXT)"}}, false,
                          "catalog", &version, &created),
                  kVXNoErr);
    }
    const QByteArray catalogBytes = readAll(catalog);

    Cache c;
    openCache(&c, root, "FastBrowse");
    ASSERT_EQ(put(c.cache, "a", 8, 1, 1), kVXNoErr);
    ASSERT_EQ(put(c.cache, "b", 8, 1, 2), kVXNoErr);
    const QString folder = c->location().toString();
    const QString index = c->databaseLocation().toString();
    // Closed first, so that the junk replaces an index at rest. A cache that was still open could
    // write its own pages over it.
    c.reset();
    {
        QFile f(index);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Eight KiB of one repeated byte lack the header that an SQLite file begins with, so the
        // index cannot be opened as a database at all.
        f.write(QByteArray(8192, '\x5a'));
    }
    openCache(&c, root, "FastBrowse");
    // The cache still opens, but empty: without an index nothing says which file belongs to which
    // key. The unreadable index is kept under the name ".damaged" and a new one takes its place.
    EXPECT_EQ(c->entryCount(), 0);
    EXPECT_EQ(get(c.cache, "a", 8, 1), -1);
    EXPECT_TRUE(QFileInfo::exists(index + ".damaged"));
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.orphanFiles, 0); // the unindexed previews went with the rebuild
    ASSERT_EQ(put(c.cache, "c", 8, 1, 3), kVXNoErr);
    EXPECT_EQ(get(c.cache, "c", 8, 1), 3);
    c.reset();
    EXPECT_EQ(readAll(catalog), catalogBytes);

    // A cache whose index path names the catalog refuses to open and leaves
    // it as it was.
    VXImageCacheParams* params = nullptr;
    ASSERT_EQ(VXImageCacheParams::build(buildOf(root, "Other"), &params), kVXNoErr);
    // Points the index at a sound database that belongs to something else. Unlike the junk above
    // this must not be treated as damage: renaming it aside and starting afresh would take the
    // catalog away from its owner. So the cache fails to open, and there is no ".damaged" copy.
    params->setDatabaseLocation(VXQtPath(catalog));
    VXImageCache* cache = nullptr;
    EXPECT_EQ(VXImageCacheMgr::sharedInstance()->getCacheCopy(params, &cache), kVXErrDatabaseCorrupt);
    EXPECT_EQ(cache, nullptr);
    params->Release();
    EXPECT_EQ(readAll(catalog), catalogBytes);
    EXPECT_FALSE(QFileInfo::exists(catalog + ".damaged"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(ImageCacheDisk, AFullVolumeStopsWritesAndSignalsOnce) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    // Opened by hand instead of through openCache(), because the probe has to be on the parameters
    // before the manager makes the cache from them.
    ASSERT_EQ(VXImageCacheParams::build(buildOf(root, "FastBrowse"), &c.params), kVXNoErr);
    // Free space as the probe reports it, 1 TiB to begin with. The test fills and empties the
    // volume by changing this number, without using any real space.
    std::atomic<uint64_t> freeBytes{1ull << 40};
    QStringList measured;
    std::mutex measuredLock;
    c.params->setFreeSpaceProbe([&](const QString& folder, uint64_t* bytes) {
        // The list is guarded because the cache may measure from a thread other than the test's;
        // the test takes the same lock when it looks at the list.
        std::lock_guard<std::mutex> lock(measuredLock);
        measured << folder;
        *bytes = freeBytes.load();
        return kVXNoErr;
    });
    ASSERT_EQ(VXImageCacheMgr::sharedInstance()->getCacheCopy(c.params, &c.cache), kVXNoErr);
    std::atomic<int> emitted{0};
    std::atomic<int> lastCode{0};
    // Connected without a receiver object, so Qt calls the lambda directly on the thread that
    // emits the signal. That is why both values are atomic.
    QObject::connect(c.cache, &VXImageCache::writeError, [&](int code) {
        ++emitted;
        lastCode = code;
    });
    ASSERT_EQ(put(c.cache, "a", 8, 1, 1), kVXNoErr);
    ASSERT_EQ(put(c.cache, "b", 8, 1, 2), kVXNoErr);

    // Fewer free bytes than the preview and the reserve need.
    freeBytes = fileBytes(16, 12) + 1000;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(put(c.cache, QString("x%1").arg(i), 8, 1, 9), kVXErrDiskFull);
    // Five writes fail but one signal is sent: the first failure stops the writes, and the ones
    // after it are turned away quietly.
    EXPECT_EQ(emitted.load(), 1);
    EXPECT_EQ(lastCode.load(), kVXErrDiskFull);
    EXPECT_TRUE(c->writesStopped());
    EXPECT_EQ(c->entryCount(), 2);
    EXPECT_EQ(get(c.cache, "a", 8, 1), 1); // reads go on
    // The space was measured where the previews go.
    {
        std::lock_guard<std::mutex> lock(measuredLock);
        ASSERT_FALSE(measured.isEmpty());
        for (const QString& folder : measured)
            EXPECT_EQ(folder, c->location().toString());
    }
    uint64_t free = 0;
    EXPECT_EQ(c->bytesFree(&free), kVXNoErr);
    EXPECT_EQ(free, fileBytes(16, 12) + 1000);

    // Space again: writes resume when asked, and a second full volume signals
    // once more.
    freeBytes = 1ull << 40;
    // Free space alone does not end the stop. The write is still refused until resumeWrites() is
    // called.
    EXPECT_EQ(put(c.cache, "y", 8, 1, 3), kVXErrDiskFull);
    c->resumeWrites();
    EXPECT_EQ(put(c.cache, "y", 8, 1, 3), kVXNoErr);
    // Resuming also lets the signal be sent again, so a volume that fills up a second time brings
    // the count to 2.
    freeBytes = 0;
    EXPECT_EQ(put(c.cache, "z", 8, 1, 4), kVXErrDiskFull);
    EXPECT_EQ(emitted.load(), 2);
}

TEST(ImageCacheDisk, AFailingWriteSignalsItsCodeAndLeavesNoFile) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    std::atomic<int> lastCode{0};
    QObject::connect(c.cache, &VXImageCache::writeError, [&](int code) { lastCode = code; });
    ASSERT_EQ(put(c.cache, "a", 8, 1, 1), kVXNoErr); // entry 1, in "01"
    // The next entry's sub-folder cannot be made: a file stands in its place.
    const QString folder = c->location().toString();
    QFile blocker(folder + "/02");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Entry 2 belongs in "02", where the blocking file stands. The write reports a file error and
    // not a full disk, and so the cache stays open for further writes.
    EXPECT_EQ(put(c.cache, "b", 8, 1, 2), kVXErrFileWrite);
    EXPECT_EQ(lastCode.load(), kVXErrFileWrite);
    EXPECT_FALSE(c->writesStopped()); // only a full volume stops the cache
    EXPECT_EQ(c->entryCount(), 1);
    EXPECT_EQ(get(c.cache, "b", 8, 1), -1);
    ASSERT_TRUE(QFile::remove(folder + "/02"));
    // Succeeds without resumeWrites(), because the failure before it did not stop the cache. The
    // sync then shows that the failed attempt left nothing behind.
    EXPECT_EQ(put(c.cache, "c", 8, 1, 3), kVXNoErr);
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.strayTempFiles + report.badFiles, 0);
}

// A write that fails half-way leaves nothing under any name and no entry;
// the next one is whole.
TEST(ImageCacheDisk, AFailedWriteLeavesNoFileAndNoEntry) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    std::vector<QString> written;
    // The error number the hook gives back; 0 lets the write go ahead. Changing this variable
    // switches the fault on and off without installing a new hook.
    int fault = 0;
    // The hook is shared by the whole process and its lambda refers to locals of this test. This
    // guard takes it out on each way of leaving the test, a failed ASSERT included. Being declared
    // after those locals it is destroyed before them, so the hook never outlives what it refers
    // to.
    struct HookScope {
        ~HookScope() { VXFileSys::setFaultHook({}); }
    } scope;
    VXFileSys::setFaultHook([&](const char* step, const std::string& path) {
        // Other steps pass untouched and are not recorded, so the list holds one path per
        // attempted write.
        if (std::string(step) != "write") return 0;
        written.push_back(QFile::decodeName(path.c_str()));
        return fault;
    });
    fault = EIO;
    EXPECT_EQ(put(c.cache, "a", 8, 1, 1), kVXErrFileWrite);
    // A single attempt: the failed write is not tried again behind the caller's back. The recorded
    // path ends in ".vxpc", so the bytes go straight to the preview's own name and a failure has
    // to clean up that very file.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(QFileInfo(written[0]).fileName().endsWith(".vxpc")) << written[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(written[0]));
    EXPECT_EQ(c->entryCount(), 0);
    EXPECT_EQ(get(c.cache, "a", 8, 1), -1);

    fault = 0;
    EXPECT_EQ(put(c.cache, "a", 8, 1, 2), kVXNoErr);
    ASSERT_EQ(written.size(), 2u);
    // 616 bytes, the full header and samples, measured on the file the second attempt wrote.
    EXPECT_EQ(QFileInfo(written[1]).size(), qint64(fileBytes(16, 12)));
    EXPECT_EQ(get(c.cache, "a", 8, 1), 2);
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.strayTempFiles + report.orphanFiles + report.missingFiles + report.badFiles, 0);
    EXPECT_EQ(report.entries, 1);
}

namespace {

// The preview files of a cache folder by their entry number.
std::map<qint64, QString> previewFiles(const QString& folder) {
    // Ordered by entry number, and numbers are given out in the order of writing. So the first
    // element is the oldest preview and the last one the newest, which the tests use to pair files
    // with keys. The name filter skips unfinished writes and files that are not previews.
    std::map<qint64, QString> files;
    for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& f : QDir(folder + "/" + sub).entryList({"*.vxpc"}, QDir::Files))
            files[QFileInfo(f).completeBaseName().toLongLong()] = folder + "/" + sub + "/" + f;
    return files;
}

// Swaps two 4-byte words of a file's bytes.
void swapWords(QByteArray* bytes, int a, int b) {
    // The first word is copied before it is overwritten. Both replacements put in as many bytes as
    // they take out, so neither offset shifts.
    const QByteArray first = bytes->mid(a, 4);
    bytes->replace(a, 4, bytes->mid(b, 4));
    bytes->replace(b, 4, first);
}

// Reads the file whole, changes it in memory and writes it back to the same file. Truncating on
// opening matters for changes that make it shorter; otherwise the old tail would remain.
void rewrite(const QString& path, const std::function<void(QByteArray*)>& change) {
    QByteArray bytes = readAll(path);
    change(&bytes);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

// What a crash can leave of a preview written without a flush of its own: a
// file cut short, zeroed, with a changed byte, or another entry's whole
// file under its number. Each is a miss, never the wrong picture, and the
// preview is made again.
TEST(ImageCacheDisk, APreviewDamagedOnDiskIsAMissAndIsMadeAgain) {
    const QString root = testfiles::tempRoot("imgcache-");
    struct Damage {
        const char* what;
        std::function<void(QByteArray*, const QByteArray& other)> change;
    };
    // The header has width, height and planes as 4 byte words at offsets 8, 12 and 16. Swapping
    // two of them leaves their product at 576, so the length still fits and only a checksum that
    // covers the header can tell. The last row is a whole, valid preview of the same size; it is
    // found out only because the index knows the checksum expected for that entry.
    const Damage damages[] = {
        {"cut to its header", [](QByteArray* b, const QByteArray&) { b->truncate(40); }},
        {"cut by one byte", [](QByteArray* b, const QByteArray&) { b->chop(1); }},
        {"zeroed", [](QByteArray* b, const QByteArray&) { b->fill('\0'); }},
        {"a sample changed",
         [](QByteArray* b, const QByteArray&) {
             // 616 - 7 = 609 lies among the last samples. Flipping one bit there changes neither
             // the header nor the length, so the checksum alone can notice it.
             const int at = int(b->size()) - 7;
             (*b)[at] = char((*b)[at] ^ 0x20);
         }},
        {"its width and height swapped", [](QByteArray* b, const QByteArray&) { swapWords(b, 8, 12); }},
        {"its height and planes swapped", [](QByteArray* b, const QByteArray&) { swapWords(b, 12, 16); }},
        {"another entry's file", [](QByteArray* b, const QByteArray& other) { *b = other; }},
    };
    Cache c;
    openCache(&c, root, "FastBrowse");
    const int n = int(std::size(damages));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(put(c.cache, QString("photo-%1").arg(i), 8, 1, uint8_t(10 + i)), kVXNoErr);
    ASSERT_EQ(put(c.cache, "other", 8, 1, 99), kVXNoErr);
    // Closed and opened again: the checksums come from the index file.
    c.reset();
    openCache(&c, root, "FastBrowse");
    const auto files = previewFiles(c->location().toString());
    ASSERT_EQ(files.size(), size_t(n + 1));
    // "other" was written last and so has the highest number. Its bytes are kept here to stand in
    // for another entry's file in the last kind of damage.
    const QByteArray other = readAll(files.rbegin()->second);
    for (int i = 0; i < n; ++i) {
        const Damage& d = damages[i];
        const QString pk = QString("photo-%1").arg(i);
        // The map was taken before any damage was done. File i is still the first one written for
        // "photo-i", because a round changes only the preview of its own key.
        rewrite(std::next(files.begin(), i)->second, [&](QByteArray* bytes) { d.change(bytes, other); });
        EXPECT_EQ(get(c.cache, pk, 8, 1), -1) << d.what;
        // The failed read also dropped the entry, so a caller that asks first will know to make
        // the preview again.
        EXPECT_FALSE(c->exists(pk, 8, 1, "")) << d.what;
        ASSERT_EQ(put(c.cache, pk, 8, 1, uint8_t(10 + i)), kVXNoErr) << d.what;
        EXPECT_EQ(get(c.cache, pk, 8, 1), 10 + i) << d.what;
    }
    EXPECT_EQ(get(c.cache, "other", 8, 1), 99);
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.entries, n + 1);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.badFiles, 0);
}

// A run that ended before its last rows reached the index file leaves their
// files under numbers the next run gives out again. Such a file is nobody's:
// it is replaced, and a second name of it (a duplicate's link) keeps its
// bytes.
TEST(ImageCacheDisk, AFileLeftUnderTheNextNumberIsReplacedNotWrittenThrough) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "FastBrowse");
    ASSERT_EQ(put(c.cache, "kept", 8, 1, 5), kVXNoErr);
    const QString folder = c->location().toString();
    const auto files = previewFiles(folder);
    ASSERT_EQ(files.size(), 1u);
    // The number the next write is going to get, since they are given out one after another. With
    // "kept" as entry 1 this is 2, and the path below becomes "02/2.vxpc".
    const qint64 next = files.begin()->first + 1;
    const QString left =
        QString("%1/%2/%3.vxpc").arg(folder).arg(int(next & 0xff), 2, 16, QChar('0')).arg(next);
    QDir().mkpath(QFileInfo(left).path());
    // A hard link gives the file of "kept" a second name: both names share the same bytes. If the
    // cache opened the leftover file and wrote into it, the picture of "kept" would change as
    // well.
    ASSERT_EQ(
        ::link(QFile::encodeName(files.begin()->second).constData(), QFile::encodeName(left).constData()), 0);
    // 20 × 10 gives 640 bytes against the 616 of "kept". Had the write gone through the link, the
    // check of the older file's size below would show it, besides the changed sample.
    ASSERT_EQ(put(c.cache, "new", 8, 1, 7, "", "", 20, 10), kVXNoErr);
    EXPECT_EQ(get(c.cache, "new", 8, 1), 7);
    EXPECT_EQ(get(c.cache, "kept", 8, 1), 5);
    EXPECT_EQ(QFileInfo(files.begin()->second).size(), qint64(fileBytes(16, 12)));
    c.reset();
    openCache(&c, root, "FastBrowse");
    EXPECT_EQ(get(c.cache, "new", 8, 1), 7);
    EXPECT_EQ(get(c.cache, "kept", 8, 1), 5);
}

// The rows of a burst of previews reach the index file in batches; those
// still waiting when the cache closes cleanly are written by the close.
TEST(ImageCacheDisk, PreviewsWrittenJustBeforeACleanCloseAreThereAfterReopening) {
    const QString root = testfiles::tempRoot("imgcache-");
    // One burst of a few rows and one of many, each in a cache of its own name so that the second
    // run does not start with the entries of the first.
    for (int count : {3, 200}) {
        const QString name = QString("FastBrowse%1").arg(count);
        Cache c;
        openCache(&c, root, name);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(put(c.cache, QString("k%1").arg(i), 8, 1, uint8_t(i % 251), "", i % 5 ? "" : "s"),
                      kVXNoErr);
        // A replaced preview and a removed one, in the same batch.
        ASSERT_EQ(put(c.cache, "k0", 8, 1, 250), kVXNoErr);
        ASSERT_EQ(c->remove("k1"), kVXNoErr);
        c.reset();
        openCache(&c, root, name);
        EXPECT_EQ(c->entryCount(), count - 1) << count;
        EXPECT_EQ(get(c.cache, "k0", 8, 1), 250) << count;
        EXPECT_EQ(get(c.cache, "k1", 8, 1), -1) << count;
        for (int i = 2; i < count; ++i)
            EXPECT_EQ(get(c.cache, QString("k%1").arg(i), 8, 1), i % 251) << count << " " << i;
        // The references came along with their rows.
        EXPECT_EQ(c->removeUserRefs("k%1", "s"), kVXNoErr);
        // Only keys whose number is a multiple of 5 were written with a reference. "k2" has none
        // and stays, while "k5" has one and goes; the smaller burst ends before it gets to "k5".
        EXPECT_EQ(c->removeUserRefs("k2", "s"), kVXNoErr);
        EXPECT_EQ(get(c.cache, "k2", 8, 1), 2);
        EXPECT_EQ(c->removeUserRefs("k5", "s"), kVXNoErr);
        if (count > 5) EXPECT_EQ(get(c.cache, "k5", 8, 1), -1);
        VXImageCacheSyncReport report;
        EXPECT_EQ(c->sync(&report), kVXNoErr);
        EXPECT_EQ(report.missingFiles + report.orphanFiles + report.strayTempFiles + report.badFiles, 0)
            << count;
    }
}

// A cache closed on one thread while another opens its folder again (a
// folder's last collection let go as the next one is made): the new one
// opens once the closing one has written what waited, so it has every
// preview.
TEST(ImageCacheDisk, ACacheOpenedAgainWhileTheOldOneClosesHasEveryPreview) {
    const QString root = testfiles::tempRoot("imgcache-");
    constexpr int kRounds = 12, kEach = 40;
    for (int round = 0; round < kRounds; ++round) {
        // On the heap, so that the other thread can destroy it and with it close the cache, while
        // this one goes on to open the folder again.
        auto* closing = new Cache;
        openCache(closing, root, "FastBrowse");
        for (int i = 0; i < kEach; ++i) {
            VXImageOwner image(makeImage(64, 48, uint8_t((round + i) % 251)));
            // Queued rather than written at once, and with larger images than elsewhere, so that
            // the closing cache is likely to have work left when it is let go.
            ASSERT_EQ(
                closing->cache->scheduleWrite(QString("r%1-%2").arg(round).arg(i), 8, 1, "", image.get()),
                kVXNoErr);
        }
        // Copied out before the thread starts; from then on the old cache may be gone at any
        // moment and must not be used here.
        const QString folder = closing->cache->location().toString();
        std::thread release([closing] { delete closing; });
        // Opened again once the manager let go of the old one, most often
        // while it still writes.
        while (VXImageCacheOpenFolders().contains(folder))
            std::this_thread::yield();
        Cache c;
        openCache(&c, root, "FastBrowse");
        release.join();
        // Each round adds 40 previews to those of the rounds before: 40 after the first and 480
        // after the twelfth. A row that the closing cache had not written in time would be missing
        // from this count.
        EXPECT_EQ(c->entryCount(), (round + 1) * kEach) << round;
        EXPECT_EQ(get(c.cache, QString("r%1-%2").arg(round).arg(kEach - 1), 8, 1), (round + kEach - 1) % 251)
            << round;
    }
}

namespace {

// The index and preview files as builds before the checksums made them: the
// index at version 1, files of version 1 (a reserved word of 0 where the
// checksum is now).
void writeEarlierCache(const QString& root, const QString& name,
                       const std::vector<std::pair<QString, int>>& rows) {
    const QString base = root + "/ScaloraSaImageCache";
    QDir().mkpath(base + "/" + name);
    // The table has no column for a checksum. Opening the database with this single step leaves it
    // at version 1, so the cache under test has to bring it up to date by itself.
    const std::vector<VXSQLiteMigration> earlier = {
        {1, "CREATE TABLE vxcache_entries("
            " id INTEGER PRIMARY KEY, pk TEXT NOT NULL, type INTEGER NOT NULL, level INTEGER NOT NULL,"
            " variant TEXT NOT NULL, profile TEXT NOT NULL DEFAULT '', origin INTEGER NOT NULL DEFAULT 0,"
            " bytes INTEGER NOT NULL, access INTEGER NOT NULL, UNIQUE(pk, type, level, variant));"
            "CREATE INDEX vxcache_entries_pk ON vxcache_entries(pk);"
            "CREATE TABLE vxcache_refs(entry INTEGER NOT NULL, ref TEXT NOT NULL, PRIMARY KEY(entry, ref));"},
    };
    VXSQLiteDatabase db;
    int32_t version = 0;
    bool created = false;
    ASSERT_EQ(db.open(base + "/" + name + ".db", earlier, false, "image cache", &version, &created),
              kVXNoErr);
    int64_t id = 0;
    for (const auto& [pk, value] : rows) {
        ++id;
        QByteArray file(40, '\0');
        const uint16_t fileVersion = 1, depth = 8;
        // Six words from offset 8 on: width, height, planes, colour space and two zeros. They end
        // at offset 32, where the 8 byte payload size of 576 follows, which completes the 40
        // bytes.
        const int32_t fields[] = {16, 12, 3, kVXColorSpaceRGB, 0, 0};
        const uint64_t payload = 16 * 12 * 3;
        std::memcpy(file.data(), "VXPC", 4);
        std::memcpy(file.data() + 4, &fileVersion, 2);
        std::memcpy(file.data() + 6, &depth, 2);
        std::memcpy(file.data() + 8, fields, sizeof fields);
        std::memcpy(file.data() + 32, &payload, 8);
        file += QByteArray(int(payload), char(value));
        // The same layout the cache uses: the low byte of the number in hexadecimal as the folder
        // and the number in decimal as the name, so row 1 has its file at "01/1.vxpc".
        const QString path =
            QString("%1/%2/%3/%4.vxpc").arg(base, name).arg(int(id & 0xff), 2, 16, QChar('0')).arg(id);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(file), file.size());
        // The stored size has to match the file, and the time of use is simply the row's number,
        // so the rows count as used in the order given.
        ASSERT_EQ(
            db.prepare("INSERT INTO vxcache_entries (id, pk, type, level, variant, profile, origin, bytes,"
                       " access) VALUES (?, ?, 8, 1, '', 'sRGB', 0, ?, ?)")
                .bind(1, qint64(id))
                .bind(2, pk)
                .bind(3, qint64(file.size()))
                .bind(4, qint64(id))
                .exec(),
            kVXNoErr);
    }
}

} // namespace

// A user's cache of an earlier build is read as it is: its previews come
// back right, one cut short is a miss as before, and new previews join it.
TEST(ImageCacheDisk, ACacheOfTheEarlierFormatIsReadAndGrows) {
    const QString root = testfiles::tempRoot("imgcache-");
    writeEarlierCache(root, "FastBrowse", {{"a", 11}, {"b", 22}, {"c", 33}});
    Cache c;
    openCache(&c, root, "FastBrowse");
    EXPECT_EQ(c->entryCount(), 3);
    EXPECT_EQ(get(c.cache, "a", 8, 1), 11);
    EXPECT_EQ(get(c.cache, "b", 8, 1), 22);
    const auto files = previewFiles(c->location().toString());
    ASSERT_EQ(files.size(), 3u);
    // Takes three bytes from the file of "c", the last row. There is no checksum for it, but the
    // file is shorter than its size says, and that is enough to make it a miss.
    rewrite(files.rbegin()->second, [](QByteArray* b) { b->chop(3); });
    EXPECT_EQ(get(c.cache, "c", 8, 1), -1);
    // From here on one index holds rows of both kinds: "a" and "b" from the earlier format, "c"
    // and "d" written now. All four have to be right after reopening.
    ASSERT_EQ(put(c.cache, "c", 8, 1, 44), kVXNoErr);
    ASSERT_EQ(put(c.cache, "d", 8, 1, 55), kVXNoErr);
    c.reset();
    openCache(&c, root, "FastBrowse");
    EXPECT_EQ(c->entryCount(), 4);
    const std::pair<const char*, int> expected[] = {{"a", 11}, {"b", 22}, {"c", 44}, {"d", 55}};
    for (const auto& [pk, value] : expected)
        EXPECT_EQ(get(c.cache, pk, 8, 1), value) << pk;
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.strayTempFiles + report.badFiles, 0);
}

// Previews of many photos written from several threads at once (as the
// grid's preview workers do) all come back right, before and after a
// reopen.
TEST(ImageCacheDisk, ManyPreviewsWrittenFromSeveralThreadsAllComeBackRight) {
    const QString root = testfiles::tempRoot("imgcache-");
    constexpr int kThreads = 8, kEach = 150;
    // Value and dimensions both depend on the thread and the index, so a picture filed under the
    // wrong key shows up. For example, thread 2 at index 3 writes (74 + 33) % 251 = 107 in a
    // picture 10 wide and 9 high.
    const auto valueOf = [](int w, int i) { return (w * 37 + i * 11) % 251; };
    const auto pkOf = [](int w, int i) { return QString("t%1-%2").arg(w).arg(i); };
    Cache c;
    openCache(&c, root, "FastBrowse");
    // The threads only count their failures, and the test compares the number after joining them;
    // an ASSERT inside a thread would leave just that thread's function.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kThreads; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i)
                if (put(c.cache, pkOf(w, i), 8, 1, uint8_t(valueOf(w, i)), "", "", 8 + w, 6 + i % 5) !=
                    kVXNoErr)
                    ++failures;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // The first pass reads from the cache that took the writes, the second from one opened anew on
    // the same folder. All 8 * 150 = 1200 entries must be there both times.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(c->entryCount(), kThreads * kEach) << pass;
        int wrong = 0;
        for (int w = 0; w < kThreads; ++w)
            for (int i = 0; i < kEach; ++i) {
                VXImageRef image = nullptr;
                EXPECT_EQ(c->readCopy(pkOf(w, i), 8, 1, "", nullptr, &image, nullptr, nullptr), kVXNoErr);
                if (!image || firstSample(image) != valueOf(w, i) || VXImageGetWidth(image) != 8 + w ||
                    VXImageGetHeight(image) != 6 + i % 5)
                    ++wrong;
                VXImageRelease(image);
            }
        EXPECT_EQ(wrong, 0) << pass;
        c.reset();
        openCache(&c, root, "FastBrowse");
    }
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.strayTempFiles + report.badFiles, 0);
}

TEST(ImageCacheDisk, DumpsNeverOverwriteAndStayOutOfTheApplicationsFolders) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root + "/caches", "FastBrowse");
    ASSERT_EQ(put(c.cache, "photo-1", 8, 1, 1, "", "s1"), kVXNoErr);
    const QString text = c->dumpToString();
    EXPECT_TRUE(text.contains("photo-1\t8\t1\t"));
    EXPECT_TRUE(text.contains("kVXImageCacheOriginAny"));
    EXPECT_TRUE(text.contains("\ts1\n"));

    // The chosen folder already holds files of those names: they stay.
    const QString chosen = root + "/chosen";
    QDir().mkpath(chosen);
    for (const char* name : {"fastbrowse.db", "catalog.db", "varnelsync.db"}) {
        QFile f(chosen + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    VXQtPath written;
    // The name asked for is taken, so the dump goes to the first free one, with a number before
    // the extension. The path actually used comes back through the last argument, and callers must
    // use it rather than the name they asked for.
    ASSERT_EQ(c->dumpToFolder(VXQtPath(chosen, true), "fastbrowse.db", &written), kVXNoErr);
    EXPECT_EQ(written.toString(), chosen + "/fastbrowse 2.db");
    EXPECT_EQ(readAll(written.toString()), text.toUtf8());
    ASSERT_EQ(VXImageCacheWriteDump(VXQtPath(chosen, true), "catalog.db", "x", &written), kVXNoErr);
    EXPECT_EQ(written.toString(), chosen + "/catalog 2.db");
    // By now "fastbrowse 2.db" exists from the dump above, so the number goes on to 3: earlier
    // dumps are no more overwritten than foreign files.
    ASSERT_EQ(VXImageCacheWriteDump(VXQtPath(chosen, true), "fastbrowse.db", "y", &written), kVXNoErr);
    EXPECT_EQ(written.toString(), chosen + "/fastbrowse 3.db");
    for (const char* name : {"fastbrowse.db", "catalog.db", "varnelsync.db"})
        EXPECT_EQ(readAll(chosen + "/" + name), "precious") << name;

    // Refused: the application's data folder, the caches' own folders, a
    // folder the caller names, a missing folder, a name with a slash.
    QDir().mkpath(root + "/chosen2");
    const QString dataHome = root + "/xdg-data";
    QDir().mkpath(dataHome + "/Varnel/Scalora");
    // Qt takes the application's data folder on Linux from this variable, so the test can point it
    // below its own root. The old value is kept because the environment belongs to the whole
    // process.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    struct Row {
        QString folder;
        QStringList forbidden;
        VXResult code;
    };
    // The fourth row is refused because the folder lies below one the caller named, although
    // nothing else speaks against it. The last one is not created on the way: a missing folder is
    // an error of its own.
    const Row rows[] = {
        {dataHome + "/Varnel/Scalora", {}, kVXErrAccessDenied},
        {c->location().toString(), {}, kVXErrAccessDenied},
        {root + "/caches/ScaloraSaImageCache", {}, kVXErrAccessDenied},
        {root + "/chosen2", {root}, kVXErrAccessDenied},
        {root + "/missing", {}, kVXErrNotFound},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(
            VXImageCacheWriteDump(VXQtPath(r.folder, true), "fastbrowse.db", "z", &written, r.forbidden),
            r.code)
            << qPrintable(r.folder);
        // The path still held the result of the last successful dump, so a refusal has to clear
        // it; otherwise a caller might take the old file for the new one.
        EXPECT_TRUE(written.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(r.folder + "/fastbrowse.db")) << qPrintable(r.folder);
    }
    EXPECT_EQ(VXImageCacheWriteDump(VXQtPath(chosen, true), "../x.db", "z", &written), kVXErrBadArgument);
    // A null array means that the variable was not set at all, which differs from set but empty,
    // so in that case it is removed instead of being written back.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

TEST(ImageCacheDisk, CollectionsReadTheExactLevelFromAnyOfTheirCaches) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache primary, secondary;
    openCache(&primary, root, "FastBrowse");
    openCache(&secondary, root, "WatchedContent");
    const VXExploreKey key("photo-guid");
    const QString pk = VXImageCacheMakeDiskCachePK(key);
    // Each cache has one level that the other lacks, so the read below shows which of them
    // answered.
    ASSERT_EQ(put(secondary.cache, pk, 4, 1, 11), kVXNoErr);
    ASSERT_EQ(put(primary.cache, pk, 4, 2, 22), kVXNoErr);

    VXImageCacheCollection* collection = VXImageCacheCollection::createCacheCollection(
        nullptr, secondary.params, primary.params, nullptr, key, nullptr);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->cacheCount(), 2);
    // The order follows the arguments, secondary before primary. The pointers equal those opened
    // above, because the manager shares one cache per folder.
    EXPECT_EQ(collection->cacheAt(0), secondary.cache);
    EXPECT_EQ(collection->cacheAt(1), primary.cache);
    EXPECT_EQ(collection->diskCachePK(), pk);
    struct Row {
        int32_t level;
        int value, found;
    };
    // Level 2 must come from the primary cache, even though the secondary is asked first and could
    // offer its level 1 as a substitute: an exact match anywhere goes before a fallback. Level 3
    // is in neither, and the finest coarser preview, level 2, answers.
    for (const Row& r : {Row{2, 22, 2}, Row{1, 11, 1}, Row{3, 22, 2}}) {
        VXImageRef image = nullptr;
        int32_t found = 0;
        EXPECT_EQ(collection->readCopy(4, r.level, "", nullptr, &image, &found, nullptr), kVXNoErr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(firstSample(image), r.value) << r.level;
        EXPECT_EQ(found, r.found);
        VXImageRelease(image);
    }
    int visited = 0;
    collection->doForEachCache([&](VXImageCache* cache) {
        EXPECT_EQ(cache->remove(pk), kVXNoErr);
        ++visited;
    });
    EXPECT_EQ(visited, 2);
    // Removing the key in each visited cache emptied both, so the visitor was given the real
    // caches and not one of them twice.
    EXPECT_EQ(primary->entryCount() + secondary->entryCount(), 0);
    collection->Release();

    // With the primary off only the secondary is there; no key, no collection.
    collection = VXImageCacheCollection::createCacheCollection(nullptr, secondary.params, nullptr, nullptr,
                                                               key, nullptr);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->cacheCount(), 1);
    collection->Release();
    EXPECT_EQ(VXImageCacheCollection::createCacheCollection(nullptr, secondary.params, primary.params,
                                                            nullptr, VXExploreKey(), nullptr),
              nullptr);
}

TEST(ImageCacheDisk, ScheduledWritesLandBySyncAndBeforeTheCacheCloses) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    openCache(&c, root, "WatchedContent");
    for (int i = 0; i < 50; ++i) {
        VXImageOwner image(makeImage(16, 12, uint8_t(i)));
        ASSERT_EQ(c->scheduleWrite(QString("k%1").arg(i), 4, 1, "", image.get(), "s"), kVXNoErr);
    } // the queue holds its own references
    VXImageCacheSyncReport report;
    // Nothing waits for the queue explicitly. sync() has to finish the writes scheduled before it,
    // or fewer than 50 entries would be counted.
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.entries, 50);
    EXPECT_EQ(get(c.cache, "k49", 4, 1), 49);
    for (int i = 50; i < 80; ++i) {
        VXImageOwner image(makeImage(16, 12, uint8_t(i)));
        ASSERT_EQ(c->scheduleWrite(QString("k%1").arg(i), 4, 1, "", image.get()), kVXNoErr);
    }
    // Closed right after the last write was scheduled. The 30 new previews must reach the disk
    // before the cache is gone, which makes 50 + 30 = 80 after reopening.
    c.reset();
    openCache(&c, root, "WatchedContent");
    EXPECT_EQ(c->entryCount(), 80);
    EXPECT_EQ(get(c.cache, "k79", 4, 1), 79);
    VXImageOwner image(makeImage(16, 12, 1));
    // An empty key is refused by the call itself. Once an image is in the queue there is no result
    // left for the caller to see.
    EXPECT_EQ(c->scheduleWrite("", 4, 1, "", image.get()), kVXErrBadArgument);
}

TEST(ImageCacheDisk, WritersAndReadersOnSeveralThreadsKeepIndexAndFilesTogether) {
    const QString root = testfiles::tempRoot("imgcache-");
    Cache c;
    // Room for 60 of the 16 × 12 previews; 4 writers put 4 × 150 entries.
    openCache(&c, root, "FastBrowse", 60 * fileBytes(16, 12));
    std::atomic<int> failures{0};
    std::atomic<int> hits{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < 150; ++i) {
                // Half the keys are shared between writers, so they race on
                // the same entries too.
                const QString pk =
                    (i % 2) ? QString("w%1-%2").arg(w).arg(i) : QString("shared-%1").arg(i % 20);
                VXResult r = kVXNoErr;
                // One write in three goes through the queue and always has level 1, while the
                // direct ones have level 2 or 3. So queued and direct writes of the same keys mix.
                if (i % 3 == 0) {
                    VXImageOwner image(makeImage(16, 12, uint8_t(i)));
                    r = c->scheduleWrite(pk, 8, 1 + i % 3, "", image.get());
                } else {
                    r = put(c.cache, pk, 8, 1 + i % 3, uint8_t(i), "", (i % 7 == 0) ? "s" : "");
                }
                if (r != kVXNoErr) ++failures;
                // Drops references while other threads may be adding them. Entries removed this
                // way vanish in addition to those the quota takes.
                if (i % 25 == 0) c->removeUserRefs(pk, "s");
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            while (!done.load()) {
                for (int i = 0; i < 20; ++i) {
                    VXImageRef image = nullptr;
                    // A miss is expected and no failure, since the odd shared keys are never
                    // written and others may have been evicted. Only an error result counts.
                    if (c->readCopy(QString("shared-%1").arg(i), 8, 2, "", nullptr, &image, nullptr,
                                    nullptr) != kVXNoErr)
                        ++failures;
                    if (image) {
                        ++hits;
                        VXImageRelease(image);
                    }
                }
            }
        });
    }
    // The writers were started first and are threads 0 to 3. They are joined before the flag is
    // set, so the readers keep reading through the whole of the writing; without the flag they
    // would never end.
    for (int w = 0; w < 4; ++w)
        threads[size_t(w)].join();
    done = true;
    for (size_t t = 4; t < threads.size(); ++t)
        threads[t].join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(hits.load(), 0);
    EXPECT_LE(c->totalSize(), c->params()->quota());
    VXImageCacheSyncReport report;
    EXPECT_EQ(c->sync(&report), kVXNoErr);
    EXPECT_EQ(report.missingFiles + report.orphanFiles + report.strayTempFiles + report.badFiles, 0);
    // The sync has finished the queue, so the running total can be compared with what was counted
    // on disk. With previews all of one size, the next line also ties the number of entries to the
    // bytes: 60 entries would be 36960.
    EXPECT_EQ(report.bytes, c->totalSize());
    EXPECT_EQ(uint64_t(report.entries) * fileBytes(16, 12), report.bytes);
    // What is in memory is what the index holds.
    const int32_t entries = c->entryCount();
    c.reset();
    openCache(&c, root, "FastBrowse", 60 * fileBytes(16, 12));
    // A row that was evicted in memory but left in the index, or the other way round, would make
    // the counts differ after reopening.
    EXPECT_EQ(c->entryCount(), entries);
}

// The manager's shutdown is once per process: it runs in a child.
TEST(ImageCacheDiskDeathTest, ShutdownWritesTheQueuedPreviewsAndThenRefusesWrites) {
    // In this style gtest starts the test program afresh for the child instead of continuing in a
    // forked copy. That matters because a fork carries over only the calling thread, not the
    // worker threads that others may have started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString root = testfiles::tempRoot("imgcache-");
    // The child reports everything through its exit code. It is 0 only if the shutdown succeeded,
    // all 20 queued previews had become entries, and a later write was refused as cancelled
    // without adding one. It ends with _Exit(), so no destructor touches the manager after its
    // shutdown.
    EXPECT_EXIT(
        {
            Cache c;
            openCache(&c, root, "WatchedContent");
            for (int i = 0; i < 20; ++i) {
                VXImageOwner image(makeImage(16, 12, uint8_t(i)));
                c->scheduleWrite(QString("k%1").arg(i), 4, 1, "", image.get());
            }
            const VXResult shutdown = VXImageCacheMgr::sharedInstance()->shutdown();
            const bool ok = shutdown == kVXNoErr && c->entryCount() == 20 &&
                            put(c.cache, "late", 4, 1, 1) == kVXErrCancelled && c->entryCount() == 20;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
