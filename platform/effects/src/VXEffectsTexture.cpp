#include "vx/effects/VXEffectsTexture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vx/effects/VXEffectsMask.h"

namespace {

float clamp01(float v) {
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
float finite(float v, float lo, float hi, float fallback = 0) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Mirrored repetition of a coordinate into 0 ... n - 1.
int32_t mirror(int64_t v, int32_t n) {
    if (n <= 1) return 0;
    const int64_t period = 2 * int64_t(n);
    int64_t m = v % period;
    if (m < 0) m += period;
    return int32_t(m < n ? m : period - 1 - m);
}

// The picture's toning, its turn and colour worked out once a render.
class Toner {
public:
    explicit Toner(const VXEffectsTexture& s) : mS(s) {
        if (s.hue != 0) {
            // A turn about the grey axis (half the wheel each way).
            const float a = s.hue * 3.14159265f, cs = std::cos(a), sn = std::sin(a);
            const float k = 1.0f / 3.0f, q = std::sqrt(k);
            mTurn[0] = cs + (1 - cs) * k;
            mTurn[1] = k * (1 - cs) - q * sn;
            mTurn[2] = k * (1 - cs) + q * sn;
        }
        if (s.colorizeAmount > 0) {
            const float* col = s.colorizeColor;
            mColorLuma = std::max(0.05f, kVXEffectsLuma[0] * col[0] + kVXEffectsLuma[1] * col[1] +
                                             kVXEffectsLuma[2] * col[2]);
        }
    }
    void operator()(float c[3]) const {
        const VXEffectsTexture& s = mS;
        if (s.invert)
            for (int32_t k = 0; k < 3; ++k)
                c[k] = 1.0f - c[k];
        if (s.brightness != 0)
            for (int32_t k = 0; k < 3; ++k)
                c[k] = s.brightness > 0 ? c[k] + s.brightness * (1.0f - c[k]) : c[k] * (1.0f + s.brightness);
        if (s.hue != 0) {
            const float* m = mTurn;
            const float r = c[0], g = c[1], b = c[2];
            c[0] = m[0] * r + m[1] * g + m[2] * b;
            c[1] = m[2] * r + m[0] * g + m[1] * b;
            c[2] = m[1] * r + m[2] * g + m[0] * b;
        }
        if (s.saturation != 0) VXEffectsApplySaturation(s.saturation, &c[0], &c[1], &c[2], 1);
        if (s.colorizeAmount > 0) {
            // The colour laid over the picture's luminance.
            const float* col = s.colorizeColor;
            const float y = kVXEffectsLuma[0] * c[0] + kVXEffectsLuma[1] * c[1] + kVXEffectsLuma[2] * c[2];
            for (int32_t k = 0; k < 3; ++k)
                c[k] += s.colorizeAmount * (clamp01(col[k] * y / mColorLuma) - c[k]);
        }
        for (int32_t k = 0; k < 3; ++k)
            c[k] = clamp01(c[k]);
    }

private:
    const VXEffectsTexture& mS;
    float mTurn[3] = {1, 0, 0};
    float mColorLuma = 1;
};

constexpr int32_t kModeCodes[6] = {3, 9, 2, 1, 0, 2}; // overlay, soft light, screen, multiply, normal, screen

} // namespace

namespace {

// The placement of one picture over the frame, worked out once: which of
// the stored picture's pixels lie under a render pixel, column and row
// apart (what VXEffectsTextureSample answers pixel by pixel).

// The two picture pixels a render column (or row) falls between, as
// offsets into the stored picture's samples, and their weights: the
// picture is sampled bilinearly, so a magnified texture has no blocks and a
// preview's reduced one no more grain than the full size's. A pixel off a
// centred picture weighs nothing.
struct Tap {
    size_t o0 = 0, o1 = 0;
    float w0 = 0, w1 = 0;
};

class Placer {
public:
    Placer(const VXEffectsBorderImage& picture, const VXEffectsTexturePlacement& p) : mPicture(picture) {
        mEmpty = picture.width < 1 || picture.height < 1 ||
                 picture.rgba.size() < size_t(picture.width) * size_t(picture.height) * 4;
        if (mEmpty) return;
        mTurns = ((p.rotation % 4) + 4) % 4;
        // The turned picture's size.
        mTw = mTurns % 2 ? picture.height : picture.width;
        mTh = mTurns % 2 ? picture.width : picture.height;
        const double fw = std::max(1, p.frame.width), fh = std::max(1, p.frame.height);
        const double zoom = std::exp2(double(finite(p.scale, -1, 1)));
        if (p.centered) {
            mK = std::min(fw, fh) * zoom / mTh;
            mOx = p.frame.x + finite(p.centerX, -10, 10, 0.5f) * fw - 0.5 * mTw * mK;
            mOy = p.frame.y + finite(p.centerY, -10, 10, 0.5f) * fh - 0.5 * mTh * mK;
        } else {
            mK = std::max(fw / mTw, fh / mTh) * zoom;
            mOx = p.frame.x + 0.5 * (fw - mTw * mK);
            mOy = p.frame.y + 0.5 * (fh - mTh * mK);
        }
        mCentered = p.centered;
        mFlipH = p.flipHorizontal;
        mFlipV = p.flipVertical;
    }
    bool empty() const { return mEmpty; }
    // The picture's columns under render column x, and its rows under
    // render row y.
    Tap column(int32_t x) const { return tap((x + 0.5 - mOx) / mK - 0.5, mTw, mFlipH, true); }
    Tap row(int32_t y) const { return tap((y + 0.5 - mOy) / mK - 0.5, mTh, mFlipV, false); }
    // The picture's RGBA between two columns and two rows, the colour
    // weighted by the transparency (the edge of a centred picture takes no
    // black in).
    void sample(const Tap& c, const Tap& r, float rgba[4]) const {
        const float* base = mPicture.rgba.data();
        const float* p00 = base + c.o0 + r.o0;
        const float* p01 = base + c.o1 + r.o0;
        const float* p10 = base + c.o0 + r.o1;
        const float* p11 = base + c.o1 + r.o1;
        const float w00 = c.w0 * r.w0 * p00[3], w01 = c.w1 * r.w0 * p01[3];
        const float w10 = c.w0 * r.w1 * p10[3], w11 = c.w1 * r.w1 * p11[3];
        const float alpha = w00 + w01 + w10 + w11;
        if (!(alpha > 0)) {
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
            return;
        }
        const float k = 1.0f / alpha;
        for (int32_t q = 0; q < 3; ++q)
            rgba[q] = (w00 * p00[q] + w01 * p01[q] + w10 * p10[q] + w11 * p11[q]) * k;
        rgba[3] = std::min(alpha, 1.0f);
    }

private:
    Tap tap(double u, int32_t n, bool flip, bool isColumn) const {
        Tap t;
        if (mEmpty || !std::isfinite(u)) return t;
        u = std::clamp(u, -1e15, 1e15);
        const double u0 = std::floor(u);
        const float f = float(u - u0);
        auto place = [&](int64_t v, float weight, size_t* offset, float* w) {
            if (mCentered) {
                if (v < 0 || v >= n) weight = 0;
                v = std::clamp<int64_t>(v, 0, n - 1);
            } else {
                v = mirror(v, n);
            }
            *offset = offsetOf(flip ? n - 1 - int32_t(v) : int32_t(v), isColumn);
            *w = weight;
        };
        place(int64_t(u0), 1.0f - f, &t.o0, &t.w0);
        place(int64_t(u0) + 1, f, &t.o1, &t.w1);
        return t;
    }
    // The part of a stored sample's offset a turned column (or row) gives:
    // the quarter turns (counter-clockwise) undone.
    size_t offsetOf(int32_t i, bool isColumn) const {
        const size_t w = size_t(mPicture.width), h = size_t(mPicture.height);
        const size_t k = size_t(i);
        switch (mTurns) {
        case 1: // stored x = width - 1 - row, y = column
            return isColumn ? k * w * 4 : (w - 1 - k) * 4;
        case 2: // stored x = width - 1 - column, y = height - 1 - row
            return isColumn ? (w - 1 - k) * 4 : (h - 1 - k) * w * 4;
        case 3: // stored x = row, y = height - 1 - column
            return isColumn ? (h - 1 - k) * w * 4 : k * 4;
        default:
            return isColumn ? k * 4 : k * w * 4;
        }
    }

    const VXEffectsBorderImage& mPicture;
    bool mEmpty = true, mCentered = false, mFlipH = false, mFlipV = false;
    int32_t mTurns = 0, mTw = 0, mTh = 0;
    double mK = 1, mOx = 0, mOy = 0;
};

} // namespace

void VXEffectsTextureSample(const VXEffectsBorderImage& picture, const VXEffectsTexturePlacement& p,
                            int32_t x, int32_t y, float rgba[4]) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    const Placer placer(picture, p);
    if (!placer.empty()) placer.sample(placer.column(x), placer.row(y), rgba);
}

bool VXEffectsTextureIsNeutral(const VXEffectsTexture& s) {
    return !(finite(s.opacity, 0, 1) > 0) && !(finite(s.fogAmount, 0, 1) > 0);
}

VXResult VXEffectsTextureRender(VXImageRef input, VXImageRef output, const VXEffectsBorderImage& picture,
                                const VXEffectsTexture& raw, const VXEffectsRenderOptions& options) {
    VXEffectsTexture s = raw;
    s.mode = s.mode >= 0 && s.mode <= 5 ? s.mode : kVXEffectsTextureNormal;
    s.opacity = finite(s.opacity, 0, 1);
    s.brightness = finite(s.brightness, -1, 1);
    s.saturation = finite(s.saturation, -1, 1);
    s.hue = finite(s.hue, -1, 1);
    s.colorizeAmount = finite(s.colorizeAmount, 0, 1);
    for (float& c : s.colorizeColor)
        c = finite(c, 0, 1, 1);
    s.fogAmount = finite(s.fogAmount, 0, 1);
    static constexpr float kHaze[3] = {0.86f, 0.88f, 0.9f};
    const Placer placer(picture, s.placement);
    const Toner tone(s);
    const int32_t mode = kModeCodes[s.mode];
    return VXEffectsRenderColorAreas(
        input, output, 0, options, [&](const VXRect&, VXEffectsColorTile* t, int32_t) -> VXResult {
            const size_t n = size_t(t->rect.width);
            // The picture's columns under the tile's, worked out once.
            const bool laid = s.opacity > 0 && !placer.empty();
            std::vector<Tap> columns(laid ? n : 0);
            for (size_t x = 0; x < columns.size(); ++x)
                columns[x] = placer.column(t->rect.x + int32_t(x));
            // A row at a time: the photo and the toned picture side by side,
            // then the blend over the whole row.
            std::vector<double> base(3 * n), top(laid ? 3 * n : 0), mixed(laid ? 3 * n : 0);
            std::vector<float> weight(laid ? n : 0);
            for (int32_t y = 0; y < t->rect.height; ++y) {
                const int32_t py = t->rect.y + y;
                const size_t row = size_t(y) * n;
                for (size_t x = 0; x < n; ++x)
                    for (int32_t c = 0; c < 3; ++c)
                        base[3 * x + size_t(c)] = clamp01(t->plane(c)[row + x]);
                if (s.fogAmount > 0)
                    for (size_t x = 0; x < n; ++x) {
                        const double f = s.fogAmount * VXEffectsGraduatedCoverage(s.fog, s.placement.frame,
                                                                                  t->rect.x + int32_t(x), py);
                        for (int32_t c = 0; c < 3; ++c)
                            base[3 * x + size_t(c)] += f * (kHaze[c] - base[3 * x + size_t(c)]) * 0.8;
                    }
                if (laid) {
                    const Tap tv = placer.row(py);
                    bool any = false;
                    for (size_t x = 0; x < n; ++x) {
                        float rgba[4] = {0, 0, 0, 0};
                        placer.sample(columns[x], tv, rgba);
                        const float w = s.opacity * rgba[3];
                        weight[x] = w;
                        if (w > 0) {
                            tone(rgba);
                            any = true;
                        }
                        for (int32_t c = 0; c < 3; ++c)
                            top[3 * x + size_t(c)] = rgba[c];
                    }
                    if (any) {
                        VXEffectsBlendPixels(mode, base.data(), top.data(), mixed.data(), n);
                        for (size_t x = 0; x < n; ++x) {
                            const double w = weight[x];
                            if (w > 0)
                                for (size_t c = 3 * x; c < 3 * x + 3; ++c)
                                    base[c] += w * (mixed[c] - base[c]);
                        }
                    }
                }
                for (size_t x = 0; x < n; ++x)
                    for (int32_t c = 0; c < 3; ++c)
                        t->plane(c)[row + x] = float(base[3 * x + size_t(c)]);
            }
            return kVXNoErr;
        });
}
