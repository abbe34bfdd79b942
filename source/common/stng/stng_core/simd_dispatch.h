#pragma once
// Run-time choice of the engine's vector kernels.
//
// The hot loops (resampling passes, fixed-point shrinks, colour translators,
// interleave copies) are compiled several times, once per instruction set
// Highway knows for this processor family (on x86: SSSE3, SSE4, AVX2,
// AVX-512 and its portable EMU128 emulation), and the best one the processor
// running us supports is picked on the first call. Each kernel also keeps its
// plain C++ loop: that is the reference the vector versions must match byte
// for byte, and the path taken when the portable loop is forced.
//
// How a kernel file is written (one .cpp holds the kernels and their
// dispatching wrappers; nothing Highway-specific leaks into headers):
//
//   // stng_core/foo_kernels.cpp
//   #undef HWY_TARGET_INCLUDE
//   #define HWY_TARGET_INCLUDE "stng_core/foo_kernels.cpp" // this very file
//   #include <hwy/foreach_target.h> // re-includes the file once per target
//   #include <hwy/highway.h>        // after foreach_target.h
//   #include "stng_core/simd_dispatch.h"
//
//   HWY_BEFORE_NAMESPACE();
//   namespace stng {
//   namespace HWY_NAMESPACE {        // N_SSE4, N_AVX2, ... per pass
//   namespace hn = hwy::HWY_NAMESPACE;
//   void SumRowKernel(const float* a, const float* b, float* out, size_t n) {
//       const hn::ScalableTag<float> d;
//       size_t i = 0;
//       for (; i + hn::Lanes(d) <= n; i += hn::Lanes(d))
//           hn::StoreU(hn::Add(hn::LoadU(d, a + i), hn::LoadU(d, b + i)), d, out + i);
//       for (; i < n; ++i) out[i] = a[i] + b[i]; // the tail, same arithmetic
//   }
//   } // namespace HWY_NAMESPACE
//   } // namespace stng
//   HWY_AFTER_NAMESPACE();
//
//   #if HWY_ONCE // the rest is compiled once, not per target
//   namespace stng {
//   HWY_EXPORT(SumRowKernel); // the table of per-target versions
//   void SumRow(const float* a, const float* b, float* out, size_t n) {
//       if (simd::PortableForced()) return SumRowPortable(a, b, out, n);
//       HWY_DYNAMIC_DISPATCH(SumRowKernel)(a, b, out, n);
//   }
//   } // namespace stng
//   #endif
//
// Rules for kernels:
// - The same arithmetic as the portable loop, in the same order: integer
//   kernels must give identical bytes; float kernels keep the summation
//   order (lanes run across outputs, never across the taps of one output),
//   so they give identical bytes too.
// - Dispatch once per row or per block, never per sample: the wrapper's
//   check and the indirect call cost a few nanoseconds.
// - No locks, no allocation in a kernel; scratch space comes from the caller.
// - Loads and stores are unaligned (LoadU/StoreU): views put rows anywhere.
//
// Tests run every kernel through every target this machine supports and
// through the portable loop (tests/source/common/stng/simd_test_support.h).

#include <cstdint>
#include <vector>

// Kernel files whose AVX-512 build is untried or slower than their AVX2 one
// dispatch through STNG_DISPATCH_UP_TO_AVX2 instead of HWY_DYNAMIC_DISPATCH:
// there they take their AVX2 build. The resampling passes and the colour
// translators stay on it (their AVX-512 builds give the same bytes but were
// slower on an AVX-512 EPYC); the fractal zoom's kernels take AVX-512, and
// so does the 8-bit shrink's pass across rows, which paid there. A file uses
// it for all of its kernels that answer or rely on a block size, so the
// block sizes one kernel answers always match the kernels that use them.
// (Kernel files only: it needs Highway's headers and the file's own
// per-target namespaces.)
#if defined(HWY_DYNAMIC_DISPATCH) && !defined(STNG_DISPATCH_UP_TO_AVX2)
#if HWY_ARCH_X86 && (HWY_TARGETS & HWY_AVX2)
#define STNG_DISPATCH_UP_TO_AVX2(FUNC_NAME)                                                                  \
    (*((::stng::simd::DispatchedTarget() & (HWY_AVX3 | HWY_AVX3_DL)) ? &::stng::N_AVX2::FUNC_NAME            \
                                                                     : &HWY_DYNAMIC_DISPATCH(FUNC_NAME)))
#else
#define STNG_DISPATCH_UP_TO_AVX2(FUNC_NAME) HWY_DYNAMIC_DISPATCH(FUNC_NAME)
#endif
#endif

namespace stng::simd {

// True while the portable loops are forced (tests and the benchmark only).
// Read once per row by the dispatching wrappers.
bool PortableForced();

// The target the dispatcher currently picks, as a Highway target bit (for
// names and tests), or 0 while the portable loops are forced.
int64_t DispatchedTarget();

// Highway's name of a target bit ("AVX2", "SSE4", "EMU128", ...), or
// "portable" for 0.
const char* TargetName(int64_t target);

// Name of what the dispatcher currently picks: a target name, or "portable".
const char* ActiveName();

// ---------------------------------------------------------------------------
// For tests and the benchmark only: not thread-safe against running kernels;
// switch while no job runs.
// ---------------------------------------------------------------------------

// The targets compiled into the engine that this processor can run, best
// first (EMU128, the portable emulation, last).
std::vector<int64_t> AvailableTargets();

// Makes the dispatcher use `target` (one of AvailableTargets()).
void ForceTarget(int64_t target);

// Makes every wrapper take its portable C++ loop.
void ForcePortable();

// Back to the normal choice: the best target of this processor.
void RestoreDefault();

} // namespace stng::simd
