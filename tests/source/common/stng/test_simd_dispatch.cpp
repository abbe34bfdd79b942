// The dispatcher of the engine's vector kernels: the test switches reach every
// target this machine has and come back to the best one.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "simd_test_support.h"
#include "stng_core/simd_dispatch.h"

namespace stng {
namespace {

TEST(SimdDispatch, EveryPathIsVisitedOnceAndReallyTaken) {
    const std::vector<int64_t> targets = simd::AvailableTargets();
    ASSERT_FALSE(targets.empty());
    std::set<std::string> seen;
    testing::ForEachKernelPath([&](const char* name) {
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_STREQ(simd::ActiveName(), name);
        if (std::string(name) == "portable") {
            EXPECT_TRUE(simd::PortableForced());
            EXPECT_EQ(simd::DispatchedTarget(), 0);
        } else {
            EXPECT_FALSE(simd::PortableForced());
            EXPECT_NE(simd::DispatchedTarget(), 0);
        }
    });
    EXPECT_EQ(seen.size(), targets.size() + 1);
    // Back to the normal choice: the best target, not the last one forced.
    EXPECT_FALSE(simd::PortableForced());
    EXPECT_EQ(simd::DispatchedTarget(), targets.front());
}

TEST(SimdDispatch, ForcedTargetIsTheOneDispatched) {
    for (const int64_t target : simd::AvailableTargets()) {
        testing::ScopedKernelPath scope(target);
        EXPECT_EQ(simd::DispatchedTarget(), target) << simd::TargetName(target);
    }
}

TEST(SimdDispatch, SameOnEveryPathComparesWithThePortableResult) {
    int calls = 0;
    testing::ExpectSameOnEveryPath([&] {
        ++calls;
        return std::string("same");
    });
    EXPECT_EQ(calls, int(simd::AvailableTargets().size()) + 1);
}

} // namespace
} // namespace stng
