/*
 * Converts image tiles between encoded samples and linear floats through a pair of lookup tables
 * built once per tone curve. A curve comes from a plain exponent or from a profile's ICC data, the
 * latter cached by a hash of those bytes and shared among callers. Decoding indexes a table
 * directly by 16-bit code and drops transparency; encoding interpolates in a table spaced by
 * square root, then puts transparency back from a separate image. 8-bit images are widened to 16
 * bits on the way in and narrowed on the way out, so one set of tables serves both depths.
 */
#include "vx/effects/VXEffectsLinear.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>
#include <string_view>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsPixel.h"

struct VXEffectsToneCurveBuilder {
    // Fills the tables from `forward` (code to linear, both 0 ... 1).
    template <typename F, typename R> static std::shared_ptr<VXEffectsToneCurve> build(F forward, R reverse) {
        auto curve = std::make_shared<VXEffectsToneCurve>();
        // One entry for each 16-bit code, so a uint16_t sample can index the table without a range
        // check.
        curve->mDecode.resize(65536);
        for (int32_t i = 0; i < 65536; ++i)
            curve->mDecode[size_t(i)] = std::clamp(float(forward(i / 65535.0)), 0.0f, 1.0f);
        // The extra entry lets interpolation in the last interval read its upper neighbour.
        curve->mEncode.resize(VXEffectsToneCurve::kEncodeSize + 1);
        for (int32_t i = 0; i <= VXEffectsToneCurve::kEncodeSize; ++i) {
            // Entry i holds the code for linear u * u, not u, which packs entries closely in the
            // shadows where encoding curves are steep. A quarter of the way along, the entry
            // stands for linear 1/16. For an exponent of 2 the table is a straight line. Readers
            // must therefore take the square root of the linear value before indexing.
            const double u = double(i) / VXEffectsToneCurve::kEncodeSize;
            curve->mEncode[size_t(i)] = float(std::clamp(reverse(u * u), 0.0, 1.0) * 65535.0);
        }
        return curve;
    }
    // The matrix is stored row by row, so one primary's X, Y and Z lie three entries apart.
    static void setColumn(VXEffectsToneCurve* curve, int32_t c, double x, double y, double z) {
        curve->mToXYZ[0 + c] = float(x);
        curve->mToXYZ[3 + c] = float(y);
        curve->mToXYZ[6 + c] = float(z);
    }
    static void setLuma(VXEffectsToneCurve* curve, double r, double g, double b) {
        const double sum = r + g + b;
        // Written as a negated comparison so that a NaN sum is refused too. The curve then keeps
        // the weights it already had.
        if (!(sum > 0) || r < 0 || g < 0 || b < 0) return;
        curve->mLuma[0] = float(r / sum);
        curve->mLuma[1] = float(g / sum);
        // The last weight is what the two rounded ones leave of 1, so white keeps a luminance of 1
        // as nearly as floats allow.
        curve->mLuma[2] = float(1.0 - double(float(r / sum)) - double(float(g / sum)));
    }
};

namespace {

std::shared_ptr<VXEffectsToneCurve> powerCurve(double exponent) {
    return VXEffectsToneCurveBuilder::build([exponent](double v) { return std::pow(v, exponent); },
                                            [exponent](double v) { return std::pow(v, 1.0 / exponent); });
}

// The working space's luminance (ProPhoto's primaries, D50).
void setProPhotoLuma(VXEffectsToneCurve* curve) {
    VXEffectsToneCurveBuilder::setLuma(curve, 0.2880402, 0.7118741, 0.0000857);
}

// Returns null when the profile does not open, has no curve tag of the expected kind or its curve
// cannot be reversed; the caller then falls back to a power curve.
std::shared_ptr<VXEffectsToneCurve> fromICC(const uint8_t* data, size_t size) {
    cmsHPROFILE h = cmsOpenProfileFromMem(data, cmsUInt32Number(size));
    if (!h) return nullptr;
    std::shared_ptr<VXEffectsToneCurve> curve;
    const bool grey = cmsGetColorSpace(h) == cmsSigGrayData;
    // An RGB profile's red curve stands for all its channels. The tag's memory belongs to the
    // profile handle, so it is not freed here and must not be used after the handle closes.
    auto* trc = static_cast<cmsToneCurve*>(cmsReadTag(h, grey ? cmsSigGrayTRCTag : cmsSigRedTRCTag));
    if (trc) {
        // Unlike the tag, the reversed curve is a new allocation and is freed below. build()
        // samples both curves before it returns, so the tables keep no reference to either.
        cmsToneCurve* rev = cmsReverseToneCurve(trc);
        if (rev) {
            curve = VXEffectsToneCurveBuilder::build(
                [trc](double v) { return double(cmsEvalToneCurveFloat(trc, cmsFloat32Number(v))); },
                [rev](double v) { return double(cmsEvalToneCurveFloat(rev, cmsFloat32Number(v))); });
            cmsFreeToneCurve(rev);
        }
    }
    if (curve && !grey) {
        auto* r = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigRedColorantTag));
        auto* g = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigGreenColorantTag));
        auto* b = static_cast<cmsCIEXYZ*>(cmsReadTag(h, cmsSigBlueColorantTag));
        // Without all three colorants the tone curve is still returned, its luminance weights and
        // matrix left as they were constructed.
        if (r && g && b) {
            VXEffectsToneCurveBuilder::setLuma(curve.get(), r->Y, g->Y, b->Y);
            const cmsCIEXYZ* cols[3] = {r, g, b};
            for (int32_t c = 0; c < 3; ++c)
                VXEffectsToneCurveBuilder::setColumn(curve.get(), c, cols[c]->X, cols[c]->Y, cols[c]->Z);
        }
    }
    cmsCloseProfile(h);
    return curve;
}

} // namespace

std::shared_ptr<const VXEffectsToneCurve> VXEffectsToneCurve::gamma(double exponent) {
    // Zero, negative and NaN exponents become 1, the identity, which also keeps 1 / exponent
    // finite for them.
    auto curve = powerCurve(exponent > 0 ? exponent : 1.0);
    return curve;
}

std::shared_ptr<const VXEffectsToneCurve> VXEffectsToneCurve::forProfile(VXColorProfileRef profile) {
    static std::mutex mutex;
    // Weak pointers let a curve go once its last user drops it; a later request finds the entry
    // expired and builds it again.
    static std::map<size_t, std::weak_ptr<const VXEffectsToneCurve>> cache;
    size_t size = 0;
    const uint8_t* data = profile ? VXColorProfileGetICCData(profile, &size) : nullptr;
    // Key 0 stands for no profile data and leads straight to the fallback curve.
    const size_t key =
        data && size
            ? std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), size))
            : 0;
    // Held while the curve is built, so threads asking for the same profile at once share one
    // result.
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(key);
    if (it != cache.end())
        if (auto kept = it->second.lock()) return kept;
    std::shared_ptr<VXEffectsToneCurve> made = key ? fromICC(data, size) : nullptr;
    // Also reached for profiles fromICC could not use. The fallback is then cached under that
    // profile's own key, so parsing is not repeated while the curve is in use.
    if (!made) {
        made = powerCurve(2.2);
        setProPhotoLuma(made.get());
    }
    cache[key] = made;
    return made;
}

uint16_t VXEffectsToneCurve::encode(float linear) const {
    // The same steps as the row kernels (VXEffectsEncodeRow).
    const float x = linear > 0.0f ? (linear < 1.0f ? linear : 1.0f) : 0.0f;
    const float u = std::sqrt(x) * float(kEncodeSize);
    // At linear 1, u equals kEncodeSize; holding i one lower makes f = 1 and yields exactly the
    // last entry.
    const int32_t i = std::min(int32_t(u), kEncodeSize - 1);
    const float f = u - float(i);
    const float code = mEncode[size_t(i)] + (mEncode[size_t(i) + 1] - mEncode[size_t(i)]) * f + 0.5f;
    return uint16_t(code > 0.0f ? (code < 65535.0f ? code : 65535.0f) : 0.0f);
}

VXResult VXEffectsDecodeTile(VXImageRef image, const VXRect& rect, const VXEffectsToneCurve& curve,
                             VXEffectsLinearTile* tile) {
    if (!image || !tile || !VXRectContains(VXImageGetBounds(image), rect) || VXRectEmpty(rect))
        return VX_LOG_EVENT(kVXErrInternal);
    const int32_t planes = VXImageGetNumPlanes(image);
    // Transparency, when present, is the last plane, so the colour planes are 0 to cp - 1.
    const int32_t cp = planes - (VXImageGetTransparency(image) > 0 ? 1 : 0);
    const size_t n = size_t(rect.width) * size_t(rect.height);
    tile->rect = rect;
    tile->colorPlanes = cp;
    std::vector<uint16_t> samples;
    try {
        tile->planes.resize(n * size_t(cp));
        samples.resize(n * size_t(cp));
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    if (VXImageGetPlaneBytes(image) == 2) {
        if (VXResult err = VXImageRead2(image, rect, 0, cp - 1, samples.data(), 0, 0)) return err;
    } else {
        std::vector<uint8_t> bytes(n * size_t(cp));
        if (VXResult err = VXImageRead2(image, rect, 0, cp - 1, bytes.data(), 0, 0)) return err;
        // Multiplying by 257 maps 0 to 0 and 255 to 65535 exactly; 128 becomes 32896.
        for (size_t i = 0; i < bytes.size(); ++i)
            samples[i] = uint16_t(bytes[i] * 257);
    }
    const float* table = curve.decodeTable();
    if (cp == 3) {
        VXEffectsDecodeRow(samples.data(), 3, table, tile->plane(0), tile->plane(1), tile->plane(2), n);
        return kVXNoErr;
    }
    // Samples are interleaved, so plane c starts at offset c and steps by cp.
    for (int32_t c = 0; c < cp; ++c) {
        float* out = tile->plane(c);
        const uint16_t* in = samples.data() + c;
        for (size_t i = 0; i < n; ++i)
            out[i] = table[in[i * size_t(cp)]];
    }
    return kVXNoErr;
}

VXResult VXEffectsEncodeTile(const VXEffectsLinearTile& tile, const VXRect& rect,
                             const VXEffectsToneCurve& curve, VXImageRef alphaSource, VXImageRef output) {
    if (!output || !VXRectContains(tile.rect, rect) || VXRectEmpty(rect)) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t planes = VXImageGetNumPlanes(output);
    const bool alpha = VXImageGetTransparency(output) > 0;
    const int32_t cp = planes - (alpha ? 1 : 0);
    // The tile must hold as many colour planes as the output, since the loops below read one tile
    // plane for each.
    if (cp != tile.colorPlanes) return VX_LOG_EVENT(kVXErrInternal);
    const size_t n = size_t(rect.width) * size_t(rect.height);
    std::vector<uint16_t> samples;
    try {
        samples.resize(n * size_t(planes));
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    for (int32_t y = 0; y < rect.height; ++y) {
        // The rectangle may be a smaller part of the tile, as when the tile carries a margin: with
        // the tile at x = 96 and the rectangle at x = 100, tx is 4.
        const int32_t ty = rect.y - tile.rect.y + y, tx = rect.x - tile.rect.x;
        uint16_t* dst = samples.data() + size_t(y) * size_t(rect.width) * size_t(planes);
        if (cp == 3) {
            // Passing planes as the pixel step leaves the transparency slot untouched for the
            // later fill.
            VXEffectsEncodeRow(tile.row(0, ty) + tx, tile.row(1, ty) + tx, tile.row(2, ty) + tx,
                               curve.encodeTable(), VXEffectsToneCurve::kEncodeSize, dst, planes,
                               size_t(rect.width));
            continue;
        }
        for (int32_t c = 0; c < cp; ++c) {
            const float* src = tile.row(c, ty) + tx;
            for (int32_t x = 0; x < rect.width; ++x)
                dst[size_t(x) * size_t(planes) + size_t(c)] = curve.encode(src[x]);
        }
    }
    if (alpha) {
        const bool copyAlpha = alphaSource && VXImageGetTransparency(alphaSource) > 0 &&
                               VXRectContains(VXImageGetBounds(alphaSource), rect);
        // Starts fully opaque, which stands when the source is absent, has no transparency or does
        // not cover the rectangle.
        std::vector<uint16_t> a(n, 65535);
        if (copyAlpha) {
            const int32_t ap = VXImageGetNumPlanes(alphaSource) - 1;
            if (VXImageGetPlaneBytes(alphaSource) == 2) {
                if (VXResult err = VXImageRead2(alphaSource, rect, ap, ap, a.data(), 0, 0)) return err;
            } else {
                std::vector<uint8_t> bytes(n);
                if (VXResult err = VXImageRead2(alphaSource, rect, ap, ap, bytes.data(), 0, 0)) return err;
                for (size_t i = 0; i < n; ++i)
                    a[i] = uint16_t(bytes[i] * 257);
            }
        }
        for (size_t i = 0; i < n; ++i)
            samples[i * size_t(planes) + size_t(cp)] = a[i];
    }
    if (VXImageGetPlaneBytes(output) == 2) return VXImageWrite2(output, rect, 0, -1, samples.data(), 0, 0);
    std::vector<uint8_t> bytes(samples.size());
    // Rounds to the nearest 8-bit level and undoes the widening by 257: 32896 gives 128 again. The
    // largest product, 65535 * 255 + 32767, fits in 32 bits.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t((uint32_t(samples[i]) * 255 + 32767) / 65535);
    return VXImageWrite2(output, rect, 0, -1, bytes.data(), 0, 0);
}
