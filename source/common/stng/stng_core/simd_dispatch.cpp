// The dispatcher's state and the test switches. Compiled once per target like
// any kernel file, so the probe below sees exactly the targets the kernels
// are compiled for (the set depends on the compiler flags, which every
// engine file shares).

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "stng_core/simd_dispatch.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

// Which compiled version a dispatch lands in.
int64_t ProbeTarget() {
    return HWY_TARGET;
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include <atomic>

namespace stng {

HWY_EXPORT(ProbeTarget);

namespace simd {

namespace {

// Relaxed: the switch is flipped only between jobs, and a stale read would
// only pick the other of two paths that compute the same bytes.
std::atomic<bool> gPortableForced{false};
// The target dispatches land in, found once (−1: not yet); every change of
// the chosen targets below forgets it.
std::atomic<int64_t> gDispatched{-1};

} // namespace

bool PortableForced() {
    return gPortableForced.load(std::memory_order_relaxed);
}

int64_t DispatchedTarget() {
    if (PortableForced()) return 0;
    int64_t target = gDispatched.load(std::memory_order_relaxed);
    if (target < 0) {
        target = HWY_DYNAMIC_DISPATCH(ProbeTarget)();
        gDispatched.store(target, std::memory_order_relaxed);
    }
    return target;
}

const char* TargetName(int64_t target) {
    return target == 0 ? "portable" : hwy::TargetName(target);
}

const char* ActiveName() {
    return TargetName(DispatchedTarget());
}

std::vector<int64_t> AvailableTargets() {
    // Best first: Highway's target bits grow as the instruction sets shrink.
    return hwy::SupportedAndGeneratedTargets();
}

void ForceTarget(int64_t target) {
    gPortableForced.store(false, std::memory_order_relaxed);
    hwy::SetSupportedTargetsForTest(target);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    gDispatched.store(-1, std::memory_order_relaxed);
}

void ForcePortable() {
    gPortableForced.store(true, std::memory_order_relaxed);
}

void RestoreDefault() {
    gPortableForced.store(false, std::memory_order_relaxed);
    hwy::SetSupportedTargetsForTest(0);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
    gDispatched.store(-1, std::memory_order_relaxed);
}

} // namespace simd
} // namespace stng

#endif // HWY_ONCE
