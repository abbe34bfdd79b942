// Preflight of the photos next to the one on screen, over a test photo
// order and cache and a real (stopped) loader whose queue shows what was
// asked for.
#include <gtest/gtest.h>

#include <QMap>
#include <QList>

#include "brdetailviewloader.h"
#include "brdetailviewpreflightcontroller.h"
#include "vx/framework/VXPreviewSvc.h"

namespace {

// Equal numbers must give equal keys, since index() and the queue comparisons match keys by value;
// number 3 becomes /photos/p3.jpg.
VXExploreKey clientPhotoKey(int i) {
    return VXExploreKey(QString("/photos/p%1.jpg").arg(i), VXExploreKey::kOriginClient, 2);
}

// Photos 1 ... count in order; the current one is `current`.
class TestHost : public IBRDetailViewPreflightHost {
public:
    explicit TestHost(int count) : count(count) {}
    QSize maxViewSize() const override { return QSize(1920, 1080); }
    bool fastPreviewMode() const override { return false; }
    VXResult photoSize(const VXExploreKey& key, QSize* outSize) const override {
        *outSize = sizes.value(key, QSize(1200, 800));
        return kVXNoErr;
    }
    bool isRawPhoto(const VXExploreKey& key) const override { return raw.contains(key); }
    bool hasEnoughCachedPreview(const VXExploreKey& key) const override { return cached.value(key) >= 2; }
    int32_t cachedEntryType(const VXExploreKey& key) const override { return cached.value(key); }
    VXExploreKey currentKey() const override { return clientPhotoKey(current); }
    // An invalid key stands for the current photo. The last photo, or a key that index() does not
    // find, gives an invalid key back, which marks the end of the order: after 20 of 20 there is
    // nothing.
    VXExploreKey nextKeyAfter(const VXExploreKey& key) const override {
        const int i = key.isValid() ? index(key) : current;
        return i >= 1 && i < count ? clientPhotoKey(i + 1) : VXExploreKey();
    }
    VXExploreKey previousKeyBefore(const VXExploreKey& key) const override {
        const int i = key.isValid() ? index(key) : current;
        return i > 1 ? clientPhotoKey(i - 1) : VXExploreKey();
    }
    // Positions count from 1, which leaves 0 free to mean not found.
    int index(const VXExploreKey& key) const {
        for (int i = 1; i <= count; ++i)
            if (clientPhotoKey(i) == key) return i;
        return 0;
    }

    int count;
    int current = 1;
    QMap<VXExploreKey, QSize> sizes;
    QMap<VXExploreKey, int32_t> cached;
    QList<VXExploreKey> raw;
};

QList<VXExploreKey> keys(std::initializer_list<int> indexes) {
    QList<VXExploreKey> list;
    for (int i : indexes)
        list.append(clientPhotoKey(i));
    return list;
}

class PreflightTest : public ::testing::Test {
protected:
    void SetUp() override {
        svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        loader = std::make_unique<BRDetailViewLoader>(svc);
    }
    void TearDown() override {
        // The loader was built on the service, so it goes first; the service is then shut down
        // before the reference from new is dropped.
        loader.reset();
        svc->shutdown();
        svc->Release();
    }
    VXPreviewSvc* svc = nullptr;
    std::unique_ptr<BRDetailViewLoader> loader;
    TestHost host{20};
};

// A step of eight photos still sets the direction, while nine, as from 10 to 19 or from 10 to 1,
// counts as a jump and leaves none.
TEST_F(PreflightTest, DirectionFollowsTheStep) {
    struct Row {
        int from, to;
        int32_t direction;
    };
    const Row rows[] = {
        {10, 18, BRDetailViewPreflightController::kDirectionForward},
        {10, 19, BRDetailViewPreflightController::kDirectionNone},
        {10, 2, BRDetailViewPreflightController::kDirectionBackward},
        {10, 11, BRDetailViewPreflightController::kDirectionForward},
        {10, 1, BRDetailViewPreflightController::kDirectionNone},
    };
    for (const Row& row : rows) {
        BRDetailViewPreflightController preflight(&host, loader.get());
        // Starting from backward shows that forward and none are really set and not left over from
        // a new controller.
        preflight.setDirectionBackward();
        preflight.updateDirection(clientPhotoKey(row.from), clientPhotoKey(row.to));
        EXPECT_EQ(preflight.direction(), row.direction) << row.from << " -> " << row.to;
    }
    BRDetailViewPreflightController preflight(&host, loader.get());
    preflight.setDirectionForward();
    // A step from a photo to itself is no movement, so the direction set before stays.
    preflight.updateDirection(clientPhotoKey(4), clientPhotoKey(4));
    EXPECT_EQ(preflight.direction(), BRDetailViewPreflightController::kDirectionForward);
}

// Half the photo is asked for once that half passes the view on at least one side: 3000 x 2500
// gives 1500 x 1250, where only the height passes 1080. Half of 1200 x 800 is 600 x 400, so the
// view size is used.
TEST_F(PreflightTest, RequestSizeIsTheViewOrHalfThePhoto) {
    struct Row {
        QSize photo;
        QSize request;
    };
    const Row rows[] = {
        {QSize(6000, 4000), QSize(3000, 2000)},
        {QSize(1200, 800), QSize(1920, 1080)},
        {QSize(0, 0), QSize(1920, 1080)}, // unknown dimensions
        {QSize(3000, 2500), QSize(1500, 1250)},
    };
    BRDetailViewPreflightController preflight(&host, loader.get());
    for (const Row& row : rows) {
        host.sizes[clientPhotoKey(3)] = row.photo;
        EXPECT_EQ(preflight.requestSize(clientPhotoKey(3)), row.request)
            << row.photo.width() << "x" << row.photo.height();
    }
}

// From photo 5 the ten ahead are 6 to 15; 7 is skipped, which leaves nine. Photo 2, queued
// beforehand, must be gone afterwards.
TEST_F(PreflightTest, ForwardQueuesAheadFarthestFirstAndDropsOtherRequests) {
    host.current = 5;
    host.cached[clientPhotoKey(7)] = 2; // already loaded at a useful size
    host.cached[clientPhotoKey(8)] = 1; // only a small preview: loaded again
    ASSERT_EQ(loader->loadFit(clientPhotoKey(2), 100, 100, true, false, nullptr), kVXNoErr);
    BRDetailViewPreflightController preflight(&host, loader.get());
    preflight.preflightInDirection(); // no direction yet: forward
    EXPECT_EQ(loader->queuedKeys(), keys({15, 14, 13, 12, 11, 10, 9, 8, 6}));
}

// Only three photos lie before photo 4, so the run ends early at 1. Photo 3 is queued too, because
// cached type 1 is below the 2 that hasEnoughCachedPreview() asks for.
TEST_F(PreflightTest, BackwardStopsAtTheStartAndQueuesRawPhotosEvenWhenCached) {
    host.current = 4;
    host.raw.append(clientPhotoKey(2));
    host.cached[clientPhotoKey(2)] = 1;
    host.cached[clientPhotoKey(3)] = 1;
    host.sizes[clientPhotoKey(3)] = QSize(1200, 800);
    BRDetailViewPreflightController preflight(&host, loader.get());
    preflight.setDirectionBackward();
    preflight.preflightInDirection();
    EXPECT_EQ(loader->queuedKeys(), keys({1, 2, 3}));

    // A non-raw photo with enough in the cache is skipped; a raw one not.
    host.cached[clientPhotoKey(3)] = 3;
    host.cached[clientPhotoKey(2)] = 3;
    // Starts as true so that the false below must have been written by the call.
    bool queued = true;
    ASSERT_EQ(preflight.preflightKey(clientPhotoKey(3), false, &queued), kVXNoErr);
    EXPECT_FALSE(queued);
    // With the queue emptied, photo 2 below can only come from the next call. It is queued
    // although the flag reads false.
    ASSERT_EQ(loader->clearQueuedEntries(0), kVXNoErr);
    ASSERT_EQ(preflight.preflightKey(clientPhotoKey(2), false, &queued), kVXNoErr);
    EXPECT_FALSE(queued);
    EXPECT_EQ(loader->queuedKeys(), keys({2}));
}

// The nearest photo comes first and the photos ahead come before those behind. At either end of
// the order one side is empty, and the other side does not make up for it with more than five.
TEST_F(PreflightTest, AroundTakesFiveOnEachSideThatTheCacheLacks) {
    struct Row {
        int current;
        QList<VXExploreKey> expected;
    };
    const Row rows[] = {
        {1, keys({2, 3, 4, 5, 6})},
        {20, keys({19, 18, 17, 16, 15})},
        {10, keys({11, 12, 14, 15, 9, 8, 7, 6, 5})}, // 13 is cached
    };
    // Type 1 is enough to be skipped here, unlike in the directional run, where photo 8 with type
    // 1 was queued again.
    host.cached[clientPhotoKey(13)] = 1;
    for (const Row& row : rows) {
        ASSERT_EQ(loader->clearQueuedEntries(0), kVXNoErr);
        host.current = row.current;
        BRDetailViewPreflightController preflight(&host, loader.get());
        preflight.preflightAround();
        EXPECT_EQ(loader->queuedKeys(), row.expected) << "at " << row.current;
    }
}

} // namespace
