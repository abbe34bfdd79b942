#pragma once
// Runs a test body once per instruction set this machine has among those the
// engine's kernels are compiled for, and once on the portable C++ loops, with
// the dispatcher forced to each in turn and restored afterwards.
//
//   ForEachKernelPath([&](const char* path) { ... EXPECT_... ; });
//
//   // The usual shape of a kernel test: the portable loop's bytes are the
//   // reference, every target must give the same.
//   ExpectSameOnEveryPath([&] { return RunTheCopy(input); });

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "stng_core/simd_dispatch.h"

namespace stng::testing {

// Holds the dispatcher on one path for its lifetime.
class ScopedKernelPath {
public:
    // target 0: the portable loops.
    explicit ScopedKernelPath(int64_t target) {
        if (target == 0)
            simd::ForcePortable();
        else
            simd::ForceTarget(target);
    }
    ~ScopedKernelPath() { simd::RestoreDefault(); }
    ScopedKernelPath(const ScopedKernelPath&) = delete;
    ScopedKernelPath& operator=(const ScopedKernelPath&) = delete;
};

// Every path to run: the supported targets, best first, then 0 (portable).
inline std::vector<int64_t> KernelPaths() {
    std::vector<int64_t> paths = simd::AvailableTargets();
    paths.push_back(0);
    return paths;
}

template <typename Body> void ForEachKernelPath(Body&& body) {
    for (const int64_t target : KernelPaths()) {
        const char* name = simd::TargetName(target);
        SCOPED_TRACE(std::string("kernel path ") + name);
        ScopedKernelPath scope(target);
        body(name);
    }
}

// `produce` returns something comparable with == (usually the output bytes).
// Runs it on the portable path first, then on every target, and expects the
// same result from each.
template <typename Produce> void ExpectSameOnEveryPath(Produce&& produce) {
    decltype(produce()) reference;
    {
        ScopedKernelPath scope(0);
        reference = produce();
    }
    for (const int64_t target : simd::AvailableTargets()) {
        ScopedKernelPath scope(target);
        const auto result = produce();
        EXPECT_TRUE(result == reference) << "differs from the portable loop on " << simd::TargetName(target);
    }
}

} // namespace stng::testing
