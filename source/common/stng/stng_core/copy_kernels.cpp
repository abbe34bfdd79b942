// The interleave and de-interleave copies' vector loops, compiled once per
// instruction set.

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again through this path, once per enabled instruction set,
// with HWY_NAMESPACE naming a different namespace each time. The path has to change with the file
// if it is moved or renamed.
#define HWY_TARGET_INCLUDE "stng_core/copy_kernels.cpp"
#include <hwy/foreach_target.h>
#include <hwy/highway.h>

#include "stng_core/copy_kernels.h"
#include "stng_core/simd_dispatch.h"

HWY_BEFORE_NAMESPACE();
namespace stng {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Converts whole vectors only and stops before one would run past `columns`, leaving the tail to
// the caller. With 16 lanes and 50 columns it returns 48; a row shorter than one vector returns 0.
template <typename T>
int32_t Deinterleave(const uint8_t* pixels, uint8_t* const* planes, int32_t count, int32_t columns) {
    const hn::ScalableTag<T> d;
    const int32_t lanes = int32_t(hn::Lanes(d));
    const T* in = reinterpret_cast<const T*>(pixels);
    T* p0 = reinterpret_cast<T*>(planes[0]);
    T* p1 = reinterpret_cast<T*>(planes[1]);
    T* p2 = reinterpret_cast<T*>(planes[2]);
    int32_t c = 0;
    // Any count but 3 is handled as 4 here, so callers must have ruled out the rest. planes[3] is
    // read only in the four-channel branch, so a three-entry array is enough for three channels.
    if (count == 3) {
        for (; c + lanes <= columns; c += lanes) {
            hn::Vec<decltype(d)> a, b, e;
            hn::LoadInterleaved3(d, in + 3 * size_t(c), a, b, e);
            hn::StoreU(a, d, p0 + c);
            hn::StoreU(b, d, p1 + c);
            hn::StoreU(e, d, p2 + c);
        }
    } else {
        T* p3 = reinterpret_cast<T*>(planes[3]);
        for (; c + lanes <= columns; c += lanes) {
            hn::Vec<decltype(d)> a, b, e, f;
            hn::LoadInterleaved4(d, in + 4 * size_t(c), a, b, e, f);
            hn::StoreU(a, d, p0 + c);
            hn::StoreU(b, d, p1 + c);
            hn::StoreU(e, d, p2 + c);
            hn::StoreU(f, d, p3 + c);
        }
    }
    return c;
}

// The mirror of Deinterleave, with the same stopping rule: a vector store writes 3 or 4 times
// `lanes` samples at once, so a partial last step would write beyond the row.
template <typename T>
int32_t Interleave(const uint8_t* const* planes, uint8_t* pixels, int32_t count, int32_t columns) {
    const hn::ScalableTag<T> d;
    const int32_t lanes = int32_t(hn::Lanes(d));
    T* out = reinterpret_cast<T*>(pixels);
    const T* p0 = reinterpret_cast<const T*>(planes[0]);
    const T* p1 = reinterpret_cast<const T*>(planes[1]);
    const T* p2 = reinterpret_cast<const T*>(planes[2]);
    int32_t c = 0;
    if (count == 3) {
        for (; c + lanes <= columns; c += lanes)
            hn::StoreInterleaved3(hn::LoadU(d, p0 + c), hn::LoadU(d, p1 + c), hn::LoadU(d, p2 + c), d,
                                  out + 3 * size_t(c));
    } else {
        const T* p3 = reinterpret_cast<const T*>(planes[3]);
        for (; c + lanes <= columns; c += lanes)
            hn::StoreInterleaved4(hn::LoadU(d, p0 + c), hn::LoadU(d, p1 + c), hn::LoadU(d, p2 + c),
                                  hn::LoadU(d, p3 + c), d, out + 4 * size_t(c));
    }
    return c;
}

// HWY_EXPORT needs a plain function name, so the sample type is picked here, inside the target's
// namespace. Any `bytes` but 1 is read as 2.
int32_t DeinterleaveK(const uint8_t* pixels, uint8_t* const* planes, int32_t count, int32_t bytes,
                      int32_t columns) {
    return bytes == 1 ? Deinterleave<uint8_t>(pixels, planes, count, columns)
                      : Deinterleave<uint16_t>(pixels, planes, count, columns);
}

int32_t InterleaveK(const uint8_t* const* planes, uint8_t* pixels, int32_t count, int32_t bytes,
                    int32_t columns) {
    return bytes == 1 ? Interleave<uint8_t>(planes, pixels, count, columns)
                      : Interleave<uint16_t>(planes, pixels, count, columns);
}

} // namespace HWY_NAMESPACE
} // namespace stng
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace stng {

// Builds the table of per-target function pointers that HWY_DYNAMIC_DISPATCH picks from. It
// belongs in the HWY_ONCE part, since the code above is compiled several times.
HWY_EXPORT(DeinterleaveK);
HWY_EXPORT(InterleaveK);

namespace kernels {

namespace {
// Guards the assumptions of the kernels, which do not check count or bytes themselves.
bool Takes(int32_t count, int32_t bytes) {
    return (count == 3 || count == 4) && (bytes == 1 || bytes == 2) && !simd::PortableForced();
}
} // namespace

int32_t DeinterleaveRow(const uint8_t* pixels, uint8_t* const* planes, int32_t count, int32_t bytes,
                        int32_t columns) {
    return Takes(count, bytes) ? HWY_DYNAMIC_DISPATCH(DeinterleaveK)(pixels, planes, count, bytes, columns)
                               : 0;
}

int32_t InterleaveRow(const uint8_t* const* planes, uint8_t* pixels, int32_t count, int32_t bytes,
                      int32_t columns) {
    return Takes(count, bytes) ? HWY_DYNAMIC_DISPATCH(InterleaveK)(planes, pixels, count, bytes, columns) : 0;
}

} // namespace kernels
} // namespace stng

#endif // HWY_ONCE
