// The detail-view document cache: the budget and its eviction order, the
// lookups, the clear timer, removals, the references it holds and hands
// out, and inserts and reads from several threads at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "qt_pump.h"
#include "brdetailviewcache.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

namespace {

// The number becomes part of the key's path, so equal numbers give equal keys and photoKey(1) can
// be built afresh for every call instead of being kept in a variable.
VXExploreKey photoKey(int n) {
    return VXExploreKey(QStringLiteral("photo-%1").arg(n), VXExploreKey::kOriginCatalog, 2);
}

// Returns a document of 8 by 8 pixels with one reference that the caller must release. Its pixels
// take a few hundred bytes, so whatever the budget tests drop is dropped for the cache's estimate
// of an entry, not for the real size of this document.
VXDocRef newDoc() {
    return VXDocCreateWithParams({0, 0, 8, 8}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72, 72);
}

// A stand-in controller that counts its destruction.
std::atomic<int> gControllersDestroyed{0};
class TestController : public VXCoreStackDocCtrlr {
protected:
    // Being protected, the destructor cannot be reached by a plain delete from a test. A
    // controller goes when its last reference is released, and the counter then shows that the
    // release happened.
    ~TestController() override { ++gControllersDestroyed; }
};

// A private cache released at the end of the test (all its references with it).
struct CacheOwner {
    BRDetailViewCache* cache = new BRDetailViewCache();
    // Gives back the reference from construction. Tests that check counts after the cache is gone
    // put this owner in an inner block, so that the destructor runs before those checks.
    ~CacheOwner() { cache->Release(); }
    BRDetailViewCache* operator->() const { return cache; }
};

// Drives the event loop until `done` holds (the clear timer's slots are
// queued on the cache's thread).
template <typename Pred> bool spinUntil(Pred done) {
    // The second argument caps the wait, so a condition that never comes true ends in a failed
    // assertion rather than a hung test run.
    return scalora_test::pumpUntil(done, 20000);
}

// Asks with contains(), which hands out no references, so there is nothing to release afterwards.
// The result is in ascending photo number, whatever the order of storing, and expected lists must
// be written that way too.
std::vector<int> cachedOf(const BRDetailViewCache& cache, int upTo) {
    std::vector<int> present;
    for (int n = 0; n < upTo; ++n)
        if (cache.contains(photoKey(n))) present.push_back(n);
    return present;
}

} // namespace

// Stores photos in order (full-size or not) and checks which stay.
struct BudgetCase {
    // Becomes the suffix of the test's name, so it has to be unique in the suite and made of
    // letters, digits or underscores, as googletest demands.
    const char* name;
    int32_t capacityMiB;
    // The order matters: the last pair is the newest entry when the check runs, and a photo listed
    // twice is stored twice.
    std::vector<std::pair<int, bool>> stores; // photo, full-size
    std::vector<int> expected;
};

class DetailViewCacheBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(DetailViewCacheBudget, KeepsTheBudgetDroppingTheLeastRecentlyStored) {
    const BudgetCase& c = GetParam();
    CacheOwner cache;
    // The cast comes before the multiplication because 2048 * 1048576 is 2147483648, one more than
    // a 32-bit int can hold.
    cache->setCapacity(int64_t(c.capacityMiB) * 1048576);
    // One document serves all the entries. The cache takes references of its own, so the test
    // gives back just the one it made.
    VXDocRef doc = newDoc();
    for (const auto& [photo, full] : c.stores)
        cache->store(photoKey(photo), doc, false, 1, nullptr, full);
    // Runs after the last store, so it sees the outcome of all the budget passes together and not
    // the state between two stores.
    EXPECT_EQ(cachedOf(*cache.cache, 10), c.expected);
    VXDocRelease(doc);
}

// Numbers the photos from 0 in store order, so photo 0 is the oldest. photos(3, false) gives {0,
// false}, {1, false}, {2, false}.
std::vector<std::pair<int, bool>> photos(int count, bool full) {
    std::vector<std::pair<int, bool>> stores;
    for (int n = 0; n < count; ++n)
        stores.emplace_back(n, full);
    return stores;
}

// Takes the first list by value because it is extended in place. The second list is stored later
// and so counts as newer.
std::vector<std::pair<int, bool>> then(std::vector<std::pair<int, bool>> a,
                                       const std::vector<std::pair<int, bool>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The expected lists pin down the charge per entry. Six proxies fit in 2048 MiB and seven do not,
// so one counts for 293 to 341 MiB; four full-size entries fit and five do not, so one counts for
// 410 to 512. With 1000 MiB, a full-size entry after three proxies therefore pushes out photos 0
// and 1. The newest entry stays even when it alone is over the budget, as the cases with 0 and 100
// MiB show.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailViewCacheBudget,
    ::testing::Values(BudgetCase{"sixProxiesFit", 2048, photos(6, false), {0, 1, 2, 3, 4, 5}},
                      BudgetCase{"seventhProxyDropsOldest", 2048, photos(7, false), {1, 2, 3, 4, 5, 6}},
                      BudgetCase{"fourFullFit", 2048, photos(4, true), {0, 1, 2, 3}},
                      BudgetCase{"fifthFullDropsOldest", 2048, photos(5, true), {1, 2, 3, 4}},
                      BudgetCase{"fullDropsTwoProxies", 1000, then(photos(3, false), {{3, true}}), {2, 3}},
                      BudgetCase{"storedAgainIsNewest",
                                 2048,
                                 then(photos(6, false), {{0, false}, {6, false}}),
                                 {0, 2, 3, 4, 5, 6}},
                      BudgetCase{"noCapacityKeepsOnlyTheLast", 0, {{0, true}, {1, false}, {2, false}}, {2}},
                      BudgetCase{"tooHeavyAloneStays", 100, {{0, false}}, {0}},
                      BudgetCase{"tooHeavyNewestStays", 100, {{0, false}, {1, true}}, {1}}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

TEST(DetailViewCache, CapacityIsWholeMiB) {
    CacheOwner cache;
    EXPECT_EQ(cache->capacity(), 0);
    // Bytes are rounded down: 1048575 is one byte short of a MiB and gives 0, and 3 MiB plus 5
    // bytes gives 3. A negative size counts as 0, and INT64_MAX, far more MiB than an int32_t
    // holds, is clamped to INT32_MAX.
    const struct {
        int64_t bytes;
        int32_t mib;
    } cases[] = {
        {2147483648, 2048}, {1048575, 0}, {3 * 1048576 + 5, 3}, {-1048576, 0}, {INT64_MAX, INT32_MAX}};
    for (const auto& c : cases) {
        cache->setCapacity(c.bytes);
        EXPECT_EQ(cache->capacity(), c.mib) << c.bytes;
    }
}

TEST(DetailViewCache, LookupsReportTheEntryOfTheKey) {
    CacheOwner cache;
    cache->setCapacity(int64_t(8) << 30);
    VXDocRef fit = newDoc();
    VXDocRef full = newDoc();
    // insert() names the preview kind and the display-profile flag outright, while store() on the
    // next line takes a full-size flag, from which the entry gets kFullSize and no display
    // profile. The table below expects both forms to read back through the same lookups.
    cache->insert(photoKey(1), fit, true, kRawProxy, 11, nullptr, false, true);
    cache->store(photoKey(2), full, false, 22, nullptr, true);

    const struct {
        int photo;
        VXDocRef doc;
        bool burned;
        int32_t serial;
        int32_t kind;
        bool displayProfile;
    } cases[] = {{1, fit, true, 11, kRawProxy, true}, {2, full, false, 22, kFullSize, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo);
        VXDocRef doc = nullptr;
        VXCoreStackDocCtrlr* ctrl = nullptr;
        // The burned and profile flags start as the opposite of what is expected, and the numbers
        // at -1, so a lookup that writes nothing cannot pass by luck.
        bool burned = !c.burned, isFull = false, profile = !c.displayProfile;
        int32_t serial = -1, kind = -1;
        cache->lookup(photoKey(c.photo), doc, burned, serial, ctrl, isFull);
        EXPECT_EQ(doc, c.doc);
        EXPECT_EQ(burned, c.burned);
        EXPECT_EQ(serial, c.serial);
        EXPECT_EQ(isFull, c.kind == kFullSize);
        EXPECT_EQ(ctrl, nullptr);
        // A lookup that finds a document hands out a reference of its own, which has to be
        // released before the variable is used for the next lookup.
        VXDocRelease(doc);

        doc = nullptr;
        cache->lookupEntry(photoKey(c.photo), doc, burned, serial, ctrl, kind, profile);
        EXPECT_EQ(doc, c.doc);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(profile, c.displayProfile);
        VXDocRelease(doc);

        EXPECT_TRUE(cache->previewKind(photoKey(c.photo), kind));
        EXPECT_EQ(kind, c.kind);
        EXPECT_TRUE(cache->isFullSize(photoKey(c.photo), isFull));
        EXPECT_EQ(isFull, c.kind == kFullSize);
    }

    // An absent photo: the caller's outputs stay, the flags are cleared.
    VXDocRef doc = fit;
    VXCoreStackDocCtrlr* ctrl = nullptr;
    bool burned = true, isFull = true, profile = true;
    int32_t serial = 7, kind = 9;
    cache->lookup(photoKey(3), doc, burned, serial, ctrl, isFull);
    EXPECT_EQ(doc, fit);
    EXPECT_EQ(serial, 7);
    EXPECT_FALSE(burned);
    EXPECT_FALSE(isFull);
    burned = true;
    // For an absent key this lookup clears the burned flag but leaves the kind and the profile
    // flag as they were. previewKind() differs: it writes 0 to the kind and returns false.
    cache->lookupEntry(photoKey(3), doc, burned, serial, ctrl, kind, profile);
    EXPECT_EQ(doc, fit);
    EXPECT_EQ(kind, 9);
    EXPECT_TRUE(profile);
    EXPECT_FALSE(burned);
    EXPECT_FALSE(cache->contains(photoKey(3)));
    EXPECT_FALSE(cache->previewKind(photoKey(3), kind));
    EXPECT_EQ(kind, 0);
    isFull = true;
    EXPECT_FALSE(cache->isFullSize(photoKey(3), isFull));
    EXPECT_FALSE(isFull);

    VXDocRelease(fit);
    VXDocRelease(full);
}

TEST(DetailViewCache, HoldsOneReferencePerControllerAndHandsOutOneMore) {
    // The counter is shared by all the tests in the process, so it is set back before any
    // controller of this test exists.
    gControllersDestroyed = 0;
    VXCoreStackDocCtrlr* first = new TestController();
    VXCoreStackDocCtrlr* second = new TestController();
    {
        CacheOwner cache;
        // 8 GiB is far above what these few entries are charged, so whatever disappears here went
        // by an explicit call and not by the budget.
        cache->setCapacity(int64_t(8) << 30);
        cache->store(photoKey(1), nullptr, false, 1, first, false);
        // One reference belongs to the test and one to the cache's entry.
        EXPECT_EQ(first->RefCount(), 2);

        // The very controller the entry holds, stored again, stays alive.
        first->Release();
        // The entry now has the last reference to this controller. store() must take its new
        // reference before it drops the old one, or the count would reach zero in the middle of
        // the call and the controller would be destroyed.
        cache->store(photoKey(1), nullptr, false, 2, first, false);
        ASSERT_EQ(gControllersDestroyed.load(), 0);
        EXPECT_EQ(first->RefCount(), 1);

        VXDocRef doc = nullptr;
        VXCoreStackDocCtrlr* out = nullptr;
        bool burned = false, full = false;
        int32_t serial = 0;
        cache->lookup(photoKey(1), doc, burned, serial, out, full);
        EXPECT_EQ(out, first);
        // The lookup added a reference for the caller to the one in the entry, and the caller
        // gives it back on the next line.
        EXPECT_EQ(first->RefCount(), 2);
        out->Release();

        // Another controller for the photo releases the old one.
        cache->store(photoKey(1), nullptr, false, 3, second, false);
        EXPECT_EQ(gControllersDestroyed.load(), 1);
        EXPECT_EQ(second->RefCount(), 2);

        // Drops the entry's controller but keeps the entry, as the contains() check shows. Calling
        // it again, or for a photo that was never stored, must not take a second reference away
        // from the controller.
        cache->releaseDocController(photoKey(1));
        EXPECT_EQ(second->RefCount(), 1);
        EXPECT_TRUE(cache->contains(photoKey(1)));
        cache->releaseDocController(photoKey(1));
        cache->releaseDocController(photoKey(9));
        EXPECT_EQ(second->RefCount(), 1);

        // Entries kept from the clear pass go with the cache.
        cache->store(photoKey(2), nullptr, false, 4, second, false);
        cache->setReleasable(photoKey(2), false);
        // The clear pass skips photo 2 because it is marked as not releasable, so its reference to
        // the controller is still counted afterwards.
        cache->reduce();
        EXPECT_EQ(second->RefCount(), 2);
    }
    EXPECT_EQ(second->RefCount(), 1);
    second->Release();
    EXPECT_EQ(gControllersDestroyed.load(), 2);
}

TEST(DetailViewCache, NothingToStoreChangesNothingButStillTrims) {
    CacheOwner cache;
    VXDocRef doc = newDoc();
    cache->store(photoKey(1), doc, false, 1, nullptr, false);
    // With no budget at all, photo 1 survives the next store only because it is still the newest
    // entry.
    cache->setCapacity(0);
    // Neither a document nor a controller is given, so the entry must keep its old values. Had the
    // call gone through, the full-size flag would have changed the kind that is read below.
    cache->store(photoKey(1), nullptr, true, 2, nullptr, true);
    int32_t kind = -1;
    EXPECT_TRUE(cache->previewKind(photoKey(1), kind));
    EXPECT_EQ(kind, kPreviewKindNone);
    // The budget pass for another photo drops this one.
    cache->store(photoKey(2), nullptr, false, 3, nullptr, false);
    EXPECT_FALSE(cache->contains(photoKey(1)));
    VXDocRelease(doc);
}

TEST(DetailViewCache, RemovedOrRenamedPhotoIsGone) {
    gControllersDestroyed = 0;
    CacheOwner cache;
    cache->setCapacity(int64_t(8) << 30);
    VXDocRef doc = newDoc();
    cache->store(photoKey(1), doc, false, 1, new TestController(), false);
    cache->store(photoKey(2), doc, false, 2, nullptr, false);

    cache->remove(photoKey(1));
    EXPECT_EQ(gControllersDestroyed.load(), 0); // the caller still holds its reference
    EXPECT_FALSE(cache->contains(photoKey(1)));
    // Removing a photo that is already gone is allowed and does nothing.
    cache->remove(photoKey(1));

    // A renamed photo has a new key: the old entry goes, the new key has none
    // until the photo is loaded again.
    const VXExploreKey renamed(QStringLiteral("photo-2-renamed"), VXExploreKey::kOriginCatalog, 2);
    cache->remove(photoKey(2));
    EXPECT_FALSE(cache->contains(photoKey(2)));
    EXPECT_FALSE(cache->contains(renamed));
    EXPECT_EQ(cache->count(), 0);
    VXDocRelease(doc);
}

TEST(DetailViewCache, SetReleasableOnAnAbsentPhotoMakesAnEmptyEntryFirstToGo) {
    CacheOwner cache;
    // 600 MiB has room for two proxies and nothing more, so the empty entry made below has to go
    // once photos 2 and 3 are both stored.
    cache->setCapacity(int64_t(600) * 1048576);
    cache->setReleasable(photoKey(1), false);
    EXPECT_TRUE(cache->contains(photoKey(1)));
    VXDocRef a = newDoc();
    VXDocRef doc = a; // a present entry without a document gives null
    VXCoreStackDocCtrlr* ctrl = nullptr;
    bool burned = false, full = false;
    int32_t serial = 0;
    cache->lookup(photoKey(1), doc, burned, serial, ctrl, full);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(ctrl, nullptr);

    cache->store(photoKey(2), a, false, 1, nullptr, false);
    cache->store(photoKey(3), a, false, 1, nullptr, false);
    // The mark set by setReleasable() protects an entry from the clear pass, not from the budget:
    // photo 1 is the oldest and goes first although it is not releasable.
    EXPECT_EQ(cachedOf(*cache.cache, 4), (std::vector<int>{2, 3}));
    VXDocRelease(a);
}

TEST(DetailViewCache, ClearTimerEmptiesAllButTheUnreleasable) {
    CacheOwner cache;
    cache->setCapacity(int64_t(8) << 30);
    VXDocRef doc = newDoc();
    for (int n = 0; n < 3; ++n)
        cache->store(photoKey(n), doc, false, n, nullptr, false);
    cache->setReleasable(photoKey(1), false);
    // The timer is found by its object name among the cache's children, so renaming it in the
    // cache makes this lookup return null.
    auto* timer = cache->findChild<QTimer*>(QStringLiteral("mClearTimer"));
    ASSERT_NE(timer, nullptr);

    // Left and entered again: a timeout already on its way clears nothing.
    cache->startClearTimer();
    EXPECT_EQ(timer->interval(), 15000);
    EXPECT_TRUE(timer->isSingleShot());
    // The cancel comes from another thread, as it may in use. clearPending() is false as soon as
    // the call has returned, while stopping the timer itself is left to the cache's thread.
    std::thread([&] { cache->cancelClearTimer(); }).join();
    EXPECT_FALSE(cache->clearPending());
    // Starting with 0 makes the timer due at the next turn of the event loop, in place of the 15
    // seconds checked above.
    timer->start(0);
    ASSERT_TRUE(spinUntil([&] { return !timer->isActive(); }));
    EXPECT_EQ(cache->count(), 3);

    // Left for good: the timeout runs the clear pass.
    cache->startClearTimer();
    EXPECT_TRUE(cache->clearPending());
    timer->start(0);
    // Waits for the count, not for the timer, because the clear pass is what matters here. Of
    // three entries, the one marked as not releasable is left.
    ASSERT_TRUE(spinUntil([&] { return cache->count() == 1; }));
    EXPECT_TRUE(cache->contains(photoKey(1)));

    // The cancel itself stops a running timer on the cache's thread.
    cache->startClearTimer();
    cache->cancelClearTimer();
    EXPECT_TRUE(spinUntil([&] { return !timer->isActive(); }));
    VXDocRelease(doc);
}

TEST(DetailViewCache, SharedInstanceIsOneAndLivesOnTheApplicationThread) {
    // First asked for by a load thread (no other test touches it): its clear
    // timer must still run on the application's thread.
    BRDetailViewCache* fromThreads[4] = {};
    // Every thread writes to its own slot of the array, so the results need no lock; they are read
    // after all the threads have been joined.
    std::vector<std::thread> threads;
    for (auto& slot : fromThreads)
        threads.emplace_back([&slot] { slot = BRDetailViewCache::sharedInstance(); });
    for (std::thread& thread : threads)
        thread.join();
    BRDetailViewCache* shared = BRDetailViewCache::sharedInstance();
    for (BRDetailViewCache* seen : fromThreads)
        EXPECT_EQ(seen, shared);
    // A QTimer runs on the thread its object lives on. A load thread may have no event loop, so a
    // cache left living on one would never get its timeout.
    EXPECT_EQ(shared->thread(), QCoreApplication::instance()->thread());
    shared->startClearTimer();
    EXPECT_TRUE(shared->clearTimerActive());
    // The instance outlives this test, so the timer is stopped here and cannot fire into a later
    // one.
    shared->cancelClearTimer();
    EXPECT_TRUE(spinUntil([&] { return !shared->clearTimerActive(); }));
}

TEST(DetailViewCache, ConcurrentInsertsAndReadsKeepTheBudgetAndTheReferences) {
    gControllersDestroyed = 0;
    // Six threads of 400 steps work on 16 photos while the budget holds at most six entries, so
    // inserts, evictions and lookups keep meeting on the same keys.
    constexpr int kThreads = 6;
    constexpr int kSteps = 400;
    constexpr int kPhotos = 16;
    std::vector<VXCoreStackDocCtrlr*> controllers;
    for (int n = 0; n < kPhotos; ++n)
        controllers.push_back(new TestController());
    VXDocRef doc = newDoc();
    {
        CacheOwner cache;
        cache->setCapacity(int64_t(2048) * 1048576); // at most six proxies or four full-size
        std::atomic<int> badLookups{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kSteps; ++i) {
                    // The factor 7 starts the threads at different photos: thread 0 at photo 0,
                    // thread 1 at 7, thread 2 at 14, thread 3 at 21 % 16 = 5.
                    const int n = (t * 7 + i) % kPhotos;
                    if ((i + t) % 3 == 0) {
                        // The kind, the full-size flag and the controller all follow from the
                        // photo's number, so a reader can tell from the key alone what a whole
                        // entry must contain.
                        cache->insert(photoKey(n), doc, false, n % 2 ? kFullSize : kRawProxy, i,
                                      controllers[size_t(n)], n % 2 != 0, false);
                    } else {
                        VXDocRef got = nullptr;
                        VXCoreStackDocCtrlr* ctrl = nullptr;
                        bool burned = false, full = false;
                        int32_t serial = 0;
                        cache->lookup(photoKey(n), got, burned, serial, ctrl, full);
                        // A miss is fine, since the photo may have been evicted or removed. A hit
                        // must have the document, controller and flag that belong together; a
                        // mixture would mean that an entry was read while half written.
                        if (got && (got != doc || ctrl != controllers[size_t(n)] || full != (n % 2 != 0)))
                            ++badLookups;
                        VXDocRelease(got);
                        if (ctrl) ctrl->Release();
                        // Now and then a lookup step also removes the photo, so that removals race
                        // with the inserts and lookups of the other threads.
                        if (i % 50 == 0) cache->remove(photoKey(n));
                    }
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(badLookups.load(), 0);
        EXPECT_LE(cache->count(), 6);
    }
    for (VXCoreStackDocCtrlr* ctrl : controllers) {
        // The cache is gone, so the test's own reference must be the last one. A higher count
        // would be a leaked reference, a lower one a release too many.
        EXPECT_EQ(ctrl->RefCount(), 1);
        ctrl->Release();
    }
    EXPECT_EQ(gControllersDestroyed.load(), kPhotos);
    VXDocRelease(doc);
}
