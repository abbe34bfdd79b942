// The watermark filter and the engine's logo.

#include "stng_core/watermarkfiltertemplate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "scale_manager.h"

namespace stng {

namespace {

// The logo: a framed "S", drawn for this engine. '#' is full strength (mask
// 0), '+' half strength (128), '.' no change (255).
constexpr const char* kLogoRows[kLogoHeight] = {
    ".+#################################################+.",
    "+#.................................................#+",
    "#...................................................#",
    "#...................................................#",
    "#..................+#############+..................#",
    "#..................###############..................#",
    "#..................###############..................#",
    "#..................###..............................#",
    "#..................###..............................#",
    "#..................###..............................#",
    "#..................###..............................#",
    "#..................##############+..................#",
    "#.......++.........+##############.........++.......#",
    "#.......++..........+#############.........++.......#",
    "#..............................###..................#",
    "#..............................###..................#",
    "#..............................###..................#",
    "#..............................###..................#",
    "#..............................###..................#",
    "#..................###############..................#",
    "#..................###############..................#",
    "#..................+#############+..................#",
    "#...................................................#",
    "#...................................................#",
    "+#.................................................#+",
    ".+#################################################+.",
};

// Characters other than '#' and '+' all become 255, so a mistyped character in the drawing goes
// unnoticed as background.
constexpr uint8_t MaskValue(char c) {
    return c == '#' ? 0 : (c == '+' ? 128 : 255);
}

// Flattens the drawing row by row at compile time. The '#' at row 1, column 1 lands at index 1 *
// 53 + 1 = 54 with the value 0.
constexpr std::array<uint8_t, kLogoWidth * kLogoHeight> BuildMask() {
    std::array<uint8_t, kLogoWidth * kLogoHeight> mask{};
    for (int32_t r = 0; r < kLogoHeight; ++r)
        for (int32_t q = 0; q < kLogoWidth; ++q)
            mask[size_t(r * kLogoWidth + q)] = MaskValue(kLogoRows[r][q]);
    return mask;
}

constexpr std::array<uint8_t, kLogoWidth* kLogoHeight> kLogoMask = BuildMask();
// 53 columns by 26 rows make 1378. This catches a change of the logo's dimensions, but not a
// change of the drawing itself.
static_assert(kLogoMask.size() == 1378);

} // namespace

// Points to static data of kLogoWidth * kLogoHeight bytes, which the caller must not free.
const uint8_t* LogoMask() {
    return kLogoMask.data();
}

// Copies the mask into a one-channel image of sample type T. The view refers to memory owned by
// store, so store has to outlive it. On failure both are left empty.
template <typename T>
int32_t WatermarkFilterTemplate<T>::MakeLogoImage(std::unique_ptr<TemporaryImageStore>& store,
                                                  ImageView& view) {
    view = ImageView();
    store.reset(new (std::nothrow)
                    TemporaryImageStore(int16_t(sizeof(T) * 8), size_t(kLogoWidth * kLogoHeight)));
    if (!store) return kStatusNoMemory;
    if (int32_t status = store->Allocate()) {
        store.reset();
        return status;
    }
    T* samples = reinterpret_cast<T*>(store->Buffer());
    for (size_t i = 0; i < kLogoMask.size(); ++i) {
        // 16-bit samples get the mask in their high byte, so 128 becomes 32768. The other sample
        // types take the mask value as it is.
        const T v = sizeof(T) == 2 ? T(uint32_t(kLogoMask[i]) << 8) : T(kLogoMask[i]);
        // Copies the bytes of the sample instead of assigning through the pointer, so the write
        // does not depend on the buffer's alignment or declared type.
        std::memcpy(samples + i, &v, sizeof(T));
    }
    view = ImageView(Rect{0, 0, kLogoHeight, kLogoWidth}, store.get());
    return kStatusOK;
}

// Lightens the destination in place, one channel at a time. x and y give the logo's top left
// corner and may lie outside the destination.
template <typename T>
int32_t WatermarkFilterTemplate<T>::StampLogo(const ImageView& logo, const ImageView& destination, int32_t x,
                                              int32_t y) {
    const int64_t M = destination.MaxSampleValue();
    const int64_t m = destination.MinSampleValue();
    // The minimum keeps the loop within the channels that the pixel really has.
    const uint16_t filtered =
        std::min(FilteredSampleCount(destination.SamplesPerPixel()), destination.SamplesPerPixel());
    // The step spans a whole pixel, since RowAddress already accounts for the channel.
    const ptrdiff_t step = destination.BytesPerPixel();
    // Only the part of the logo that lies on the destination.
    const int32_t q0 = std::max(0, -x), r0 = std::max(0, -y);
    // In a destination 100 wide, x = 70 leaves q1 = min(53, 30) = 30, and x = -5 starts q0 at 5.
    // With no overlap the end is not above the start and the loops do nothing.
    const int32_t q1 = std::min(logo.Width(), destination.Width() - x);
    const int32_t r1 = std::min(logo.Height(), destination.Height() - y);
    for (uint16_t k = 0; k < filtered; ++k) {
        for (int32_t r = r0; r < r1; ++r) {
            uint8_t* row = destination.RowAddress(k, y + r);
            const uint8_t* mask = logo.RowAddress(0, r);
            if (!row || !mask) continue;
            for (int32_t q = q0; q < q1; ++q) {
                uint8_t* p = row + ptrdiff_t(x + q) * step;
                const int64_t g = int64_t(LoadSample<T>(mask + ptrdiff_t(q) * ptrdiff_t(sizeof(T))));
                // The darker the mask, the more is added. For 8-bit samples '#' adds 255 times the
                // strength, '+' adds 127 times and '.' adds nothing.
                const float v = float(M - g) * kWatermarkStrength + float(LoadSample<T>(p));
                // Held in range before it becomes an integer: a 32-bit sample
                // near the top would otherwise overflow the conversion.
                double held = std::trunc(double(v));
                // The limits are compared as double because float cannot hold 2147483647 and
                // rounds it up to 2147483648; the clamp brings that back to the limit.
                held = std::clamp(held, double(m), double(M));
                StoreSample<T>(p, T(held));
            }
        }
    }
    return kStatusOK;
}

// Copies the source to the destination and then stamps the logo over the copy. With the option off
// it returns before copying, so the caller cannot count on the destination having been filled.
template <typename T>
int32_t WatermarkFilterTemplate<T>::ApplyFilter(const ImageView& source, const ImageView& destination) {
    if (!Options().watermarkOn) {
        return kWatermarkNotOn;
    }
    std::unique_ptr<TemporaryImageStore> logoStore;
    ImageView logo;
    // The logo is built before the copy, so running out of memory here leaves the destination
    // untouched.
    if (int32_t status = MakeLogoImage(logoStore, logo)) {
        return status;
    }
    // Local views are cut, so the caller's views keep their own areas.
    ImageView s = source, d = destination;
    CutToCommonArea(s, d);
    if (int32_t status = d.CopyFrom(s)) {
        return status;
    }
    const int32_t W = d.Width(), H = d.Height();
    // An image too small for one whole logo is still a success and stays a plain copy.
    if (W < kLogoWidth || H < kLogoHeight) return kStatusOK;
    const int32_t blockW = std::min(W, kWatermarkBlock), blockH = std::min(H, kWatermarkBlock);
    // Whole blocks only: a width of two and a half blocks gives two columns, and the rest on the
    // right gets no logo. An image narrower than a block counts as one block of its own width.
    const int32_t columns = std::max(1, W / blockW), rows = std::max(1, H / blockH);
    // Centres the logo in its block. A block 100 wide gives (100 - 53) / 2 = 23. The size test
    // above keeps both offsets from going negative for small images.
    const int32_t x0 = (blockW - kLogoWidth) / 2, y0 = (blockH - kLogoHeight) / 2;
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t j = 0; j < rows; ++j)
            if (int32_t status = StampLogo(logo, d, x0 + i * blockW, y0 + j * blockH)) {
                return status;
            }
    return kStatusOK;
}

// The member bodies are defined in this source file, so other sample types would fail to link
// unless they are instantiated here too.
template class WatermarkFilterTemplate<uint8_t>;
template class WatermarkFilterTemplate<uint16_t>;
template class WatermarkFilterTemplate<int32_t>;

} // namespace stng
