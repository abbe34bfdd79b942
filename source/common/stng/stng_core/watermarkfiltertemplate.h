#pragma once
// The watermark filter, last of the finishing filters (filtercopier.h): it
// copies the image and stamps the engine's own 53 × 26 logo once per block of
// a grid of blocks of at most 512 × 512 pixels, centred in each whole block,
// by brightening the image where the logo's mask is dark. The logo is built
// in; clients cannot replace it. (The watermarks the application's export
// and print features place are a different feature.)

#include <cstddef>
#include <cstdint>
#include <memory>

#include "stng_core/filtercopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"

namespace stng {

inline constexpr int32_t kLogoWidth = 53;
inline constexpr int32_t kLogoHeight = 26;
inline constexpr int32_t kWatermarkBlock = 512;
inline constexpr float kWatermarkStrength = 0.1f;

// The logo mask: 53 × 26 coverage bytes, row by row, top row first. 255
// leaves the image as it is, lower values brighten it, 0 the most.
const uint8_t* LogoMask();

// Internal status of the filter run while `watermarkOn` is off (the job
// tests the option first, so only a direct caller meets it).
inline constexpr int32_t kWatermarkNotOn = -18018;

template <typename T> class WatermarkFilterTemplate : public FilterCopier {
public:
    int32_t Prepare(const Rect&, const Rect&) override { return kStatusOK; }
    void Release() override {}
    bool NeedsPrepare() const override { return true; }

    int32_t ApplyFilter(const ImageView& source, const ImageView& destination) override;

    // The logo as an image of the member's samples: the mask value g for the
    // 8-bit and 32-bit members, g × 256 for the 16-bit member. 0, or the
    // store's status (the store and view are then empty).
    static int32_t MakeLogoImage(std::unique_ptr<TemporaryImageStore>& store, ImageView& view);
    // Stamps the logo with its top-left corner at column x, row y of the
    // destination: each filtered sample d becomes d + (M − g) · 0.1, limited
    // to the destination's range. Parts outside the destination are skipped.
    static int32_t StampLogo(const ImageView& logo, const ImageView& destination, int32_t x, int32_t y);
};

extern template class WatermarkFilterTemplate<uint8_t>;
extern template class WatermarkFilterTemplate<uint16_t>;
extern template class WatermarkFilterTemplate<int32_t>;

} // namespace stng
