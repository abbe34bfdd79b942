// The HDR merge's vector kernels (the alignment's bitmap comparison), one
// build per instruction set, dispatched once per row. Integer counts: every
// build gives the portable loop's numbers.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "VXRawMergeKernels.cpp" // this very file
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "VXRawMergeKernels.h"

HWY_BEFORE_NAMESPACE();
namespace vxrawmerge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

uint64_t CountDisagreementsKernel(const uint8_t* above, const uint8_t* usable, const uint8_t* otherAbove,
                                  const uint8_t* otherUsable, size_t n) {
    const hn::ScalableTag<uint8_t> d8;
    const hn::Repartition<uint64_t, decltype(d8)> d64;
    const size_t lanes = hn::Lanes(d8);
    auto sum = hn::Zero(d64);
    size_t i = 0;
    for (; i + lanes <= n; i += lanes) {
        const auto differ = hn::Xor(hn::LoadU(d8, above + i), hn::LoadU(d8, otherAbove + i));
        const auto both = hn::And(hn::LoadU(d8, usable + i), hn::LoadU(d8, otherUsable + i));
        sum = hn::Add(sum, hn::SumsOf8(hn::And(differ, both)));
    }
    uint64_t total = hn::GetLane(hn::SumOfLanes(d64, sum));
    for (; i < n; ++i)
        total += uint64_t((above[i] ^ otherAbove[i]) & usable[i] & otherUsable[i]);
    return total;
}

} // namespace HWY_NAMESPACE
} // namespace vxrawmerge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace vxrawmerge {
HWY_EXPORT(CountDisagreementsKernel);

uint64_t countDisagreements(const uint8_t* above, const uint8_t* usable, const uint8_t* otherAbove,
                            const uint8_t* otherUsable, size_t n) {
    return HWY_DYNAMIC_DISPATCH(CountDisagreementsKernel)(above, usable, otherAbove, otherUsable, n);
}

} // namespace vxrawmerge
#endif
