#pragma once
// Linear light for the develop kernels: a profile's tone curve as tables
// (16-bit code to linear light, and back), its luminance weights, and tiles
// of linear float samples decoded from an image's 8- or 16-bit samples and
// encoded back into it. 8-bit samples are widened by 257 before decoding
// and narrowed with rounding after encoding, so both depths share one path.
// Transparency is never decoded: it is copied through untouched.

#include <cstdint>
#include <memory>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class VXEffectsToneCurve {
public:
    // The curve of an RGB or grey profile's first tone-curve tag (through
    // lcms2), one shared object per distinct profile; a profile without one
    // (or null) gets gamma 2.2, the working space's curve.
    static std::shared_ptr<const VXEffectsToneCurve> forProfile(VXColorProfileRef profile);
    // A pure power curve (tests and benchmarks).
    static std::shared_ptr<const VXEffectsToneCurve> gamma(double exponent);

    float decode(uint16_t code) const { return mDecode[code]; }
    // Linear light (clipped to 0 ... 1) to the nearest 16-bit code.
    uint16_t encode(float linear) const;
    const float* decodeTable() const { return mDecode.data(); }
    // kEncodeSize + 1 codes at sqrt(linear) = i / kEncodeSize: the square
    // root spreads the dark end, where a gamma curve is steepest.
    static constexpr int32_t kEncodeSize = 16384;
    const float* encodeTable() const { return mEncode.data(); }
    // Luminance weights of red, green and blue (they sum to 1).
    const float* lumaWeights() const { return mLuma; }
    // The profile's red, green and blue in XYZ (D50), as the columns of a
    // row-major matrix: XYZ = M * RGB.
    const float* rgbToXYZ() const { return mToXYZ; }

private:
    std::vector<float> mDecode; // 65536
    std::vector<float> mEncode; // kEncodeSize + 1, codes as floats
    float mLuma[3] = {0.2126f, 0.7152f, 0.0722f};
    float mToXYZ[9] = {0.7976749f, 0.1351917f, 0.0313534f, 0.2880402f, 0.7118741f,
                       0.0000857f, 0.0f,       0.0f,       0.8252100f};
    friend struct VXEffectsToneCurveBuilder;
};

// Linear samples of a rectangle, plane by plane (colour planes only).
struct VXEffectsLinearTile {
    VXRect rect{};
    int32_t colorPlanes = 0;
    std::vector<float> planes; // colorPlanes * width * height
    float* plane(int32_t c) { return planes.data() + size_t(c) * size_t(rect.width) * size_t(rect.height); }
    const float* plane(int32_t c) const {
        return planes.data() + size_t(c) * size_t(rect.width) * size_t(rect.height);
    }
    float* row(int32_t c, int32_t y) { return plane(c) + size_t(y) * size_t(rect.width); }
    const float* row(int32_t c, int32_t y) const { return plane(c) + size_t(y) * size_t(rect.width); }
};

// Reads `rect` of the image's colour planes into the tile, decoded. 1005
// for a null image or a rectangle outside it, 1002 without memory.
VXResult VXEffectsDecodeTile(VXImageRef image, const VXRect& rect, const VXEffectsToneCurve& curve,
                             VXEffectsLinearTile* tile);
// Writes the part `rect` of the tile (inside tile.rect) into `output`
// encoded; the transparency plane of `output` takes `alphaSource`'s samples
// of the same rectangle (untouched), when both have one.
VXResult VXEffectsEncodeTile(const VXEffectsLinearTile& tile, const VXRect& rect,
                             const VXEffectsToneCurve& curve, VXImageRef alphaSource, VXImageRef output);
