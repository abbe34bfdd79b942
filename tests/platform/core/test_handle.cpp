/*
 * Checks the owning handle with a deleter that appends each released id to gReleased, so releases
 * can be compared by number and by order. That list outlives a test, so both tests clear it first.
 */
#include "vx/core/VXHandle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Thing {
    int id;
};
using ThingRef = Thing*;
std::vector<int> gReleased;
void ThingRelease(ThingRef t) {
    // The id is read before the delete, since t is gone afterwards.
    gReleased.push_back(t->id);
    delete t;
}
using ThingOwner = VXHandle<ThingRef, ThingRelease>;

ThingRef makeThing(int id) {
    return new Thing{id};
}
int fill(ThingRef* out) {
    *out = makeThing(9);
    return 0;
}

} // namespace

TEST(VXHandle, ReleasesOnEveryPathExactlyOnce) {
    gReleased.clear();
    {
        ThingOwner a(makeThing(1));
        ThingOwner b(std::move(a)); // moved: only b releases
        EXPECT_FALSE(a);
        ThingOwner c(makeThing(2));
        c = std::move(b); // 2 released now, 1 passes to c
        EXPECT_EQ(gReleased, (std::vector<int>{2}));
        c.reset(makeThing(3)); // 1 released
        ThingOwner d;
        fill(d.out());
        ThingRef kept = d.release(); // not released by d
        ThingRelease(kept);
    }
    // 2, 1, the kept 9, then 3 at scope end.
    EXPECT_EQ(gReleased, (std::vector<int>{2, 1, 9, 3}));
}

TEST(VXHandle, OutParameterReleasesWhatWasHeld) {
    gReleased.clear();
    ThingOwner owner(makeThing(4));
    // The handle already owns 4, so out() has to release it before fill stores 9 there.
    fill(owner.out());
    EXPECT_EQ(gReleased, (std::vector<int>{4}));
    EXPECT_EQ(owner.get()->id, 9);
}
