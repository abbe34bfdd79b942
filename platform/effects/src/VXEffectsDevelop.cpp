#include "vx/effects/VXEffectsDevelop.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include "VXEffectsLocal.h"
#include "vx/core/VXLog.h"

namespace {

constexpr double kPerceptual = 1.0 / 2.4;
constexpr double kMiddleGrey = 0.18;
// The clarity and haze scale at 100 %: wide enough to lift mid-sized
// structure, not so wide that it reads as a tone change.
constexpr float kClarityRadius = 24.0f;

float clampValue(float v, float lo, float hi) {
    if (!std::isfinite(v)) return 0.0f;
    return std::clamp(v, lo, hi);
}

} // namespace

VXEffectsDevelopSettings VXEffectsDevelopClamped(const VXEffectsDevelopSettings& s) {
    VXEffectsDevelopSettings c = s;
    c.exposure = clampValue(s.exposure, -5, 5);
    c.headroom = clampValue(s.headroom, 0, 4);
    for (float* v : {&c.contrast, &c.highlights, &c.midtones, &c.shadows, &c.whites, &c.blacks, &c.clarity,
                     &c.dehaze, &c.saturation, &c.vibrance})
        *v = clampValue(*v, -1, 1);
    c.temperature = clampValue(s.temperature, -4, 4);
    c.tint = clampValue(s.tint, -4, 4);
    for (float& g : c.wbGains)
        g = std::isfinite(g) && g > 0 ? std::clamp(g, 0.05f, 20.0f) : 1.0f;
    c.scale = std::isfinite(s.scale) && s.scale > 0 ? s.scale : 1.0f;
    c.kelvin = std::isfinite(s.kelvin) && s.kelvin > 0 ? std::clamp(s.kelvin, 2000.0f, 50000.0f) : 0.0f;
    c.kelvinTint = clampValue(s.kelvinTint, -150, 150);
    for (float* v : {&c.purityHighlights, &c.purityShadows, &c.sharpness, &c.masking, &c.denoiseLuma,
                     &c.denoiseLumaRadius, &c.denoiseChroma, &c.denoiseChromaRadius})
        *v = clampValue(*v, 0, 1);
    for (int32_t i = 0; i < VXEffectsDevelopSettings::kColorRanges; ++i)
        for (float* v : {&c.rangeWidth[i], &c.rangeHue[i], &c.rangeSat[i], &c.rangeBrightness[i]})
            *v = clampValue(*v, -1, 1);
    c.referenceKelvin = std::isfinite(s.referenceKelvin) && s.referenceKelvin > 0
                            ? std::clamp(s.referenceKelvin, 2000.0f, 50000.0f)
                            : 5500.0f;
    c.referenceTint = clampValue(s.referenceTint, -150, 150);
    c.grain = clampValue(s.grain, 0, 1);
    c.paintMode = s.paintMode >= 0 && s.paintMode <= 2 ? s.paintMode : -1;
    c.denoiseVersion = s.denoiseVersion == 1 ? 1 : 0;
    for (float v : s.lookMatrix)
        if (!std::isfinite(v)) c.useLookMatrix = false;
    if (c.lookTable && (!c.lookTable->is3D || c.lookTable->size < 2 ||
                        c.lookTable->values.size() != size_t(c.lookTable->size) * size_t(c.lookTable->size) *
                                                          size_t(c.lookTable->size) * 3))
        c.lookTable.reset();
    for (float& v : c.paintColor)
        v = clampValue(v, 0, 1);
    if (s.detailView < VXEffectsDevelopSettings::kDetailViewNone ||
        s.detailView > VXEffectsDevelopSettings::kDetailViewEdges)
        c.detailView = VXEffectsDevelopSettings::kDetailViewNone;
    return c;
}

static bool hasColorRanges(const VXEffectsDevelopSettings& s) {
    for (int32_t i = 0; i < VXEffectsDevelopSettings::kColorRanges; ++i)
        if (s.rangeHue[i] != 0 || s.rangeSat[i] != 0 || s.rangeBrightness[i] != 0) return true;
    return false;
}

bool VXEffectsDevelopIsNeutral(const VXEffectsDevelopSettings& raw) {
    const VXEffectsDevelopSettings s = VXEffectsDevelopClamped(raw);
    return s.exposure == 0 && s.contrast == 0 && s.highlights == 0 && s.midtones == 0 && s.shadows == 0 &&
           s.whites == 0 && s.blacks == 0 && s.headroom == 0 && s.clarity == 0 && s.dehaze == 0 &&
           s.saturation == 0 && s.vibrance == 0 && s.temperature == 0 && s.tint == 0 && s.wbGains[0] == 1 &&
           s.wbGains[1] == 1 && s.wbGains[2] == 1 &&
           (s.kelvin == 0 || (s.kelvin == s.referenceKelvin && s.kelvinTint == s.referenceTint)) &&
           s.sharpness == 0 && s.denoiseLuma == 0 && s.denoiseChroma == 0 && s.purityHighlights == 0 &&
           s.purityShadows == 0 && !s.highlightRecovery && !hasColorRanges(s) && s.grain == 0 &&
           s.paintMode < 0 && s.detailView == VXEffectsDevelopSettings::kDetailViewNone && !s.lookTable &&
           !s.useLookMatrix;
}

void VXEffectsColorRangeWeights(const VXEffectsDevelopSettings& raw, float r, float g, float b,
                                float weights[8]) {
    // The ranges' hues; each reaches to its neighbours' (wider or narrower
    // by its width), so with every width 0 the weights make a partition.
    static constexpr float kCentre[8] = {0, 30, 60, 120, 180, 240, 270, 300};
    for (int32_t i = 0; i < 8; ++i)
        weights[i] = 0;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (!(hi > 0) || !(hi - lo > 0)) return;
    float hue;
    const float d = hi - lo;
    if (hi == r)
        hue = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
    else if (hi == g)
        hue = 60.0f * ((b - r) / d + 2.0f);
    else
        hue = 60.0f * ((r - g) / d + 4.0f);
    // Weak colours belong only a little: greys not at all.
    const float colourful = std::min(1.0f, (d / hi) / 0.1f);
    for (int32_t i = 0; i < 8; ++i) {
        const float before = std::fmod(kCentre[i] - kCentre[(i + 7) % 8] + 360.0f, 360.0f);
        const float after = std::fmod(kCentre[(i + 1) % 8] - kCentre[i] + 360.0f, 360.0f);
        float off = std::fmod(hue - kCentre[i] + 540.0f, 360.0f) - 180.0f;
        const float reach = (off < 0 ? before : after) * (1.0f + 0.5f * clampValue(raw.rangeWidth[i], -1, 1));
        weights[i] = colourful * std::max(0.0f, 1.0f - std::fabs(off) / reach);
    }
}

static bool hasToneCurve(const VXEffectsDevelopSettings& s) {
    return s.contrast != 0 || s.highlights != 0 || s.midtones != 0 || s.shadows != 0 || s.whites != 0 ||
           s.blacks != 0 || s.headroom > 0;
}

// Luminance up to 2^headroom times white eased under white: unchanged below
// half of white, then a logarithmic shoulder whose slope starts at 1 and
// which brings the top of the headroom just under white (a log keeps the
// ratios of the light it compresses, a bright sky's texture, evenly apart;
// the last few hundredths are left to the looks that follow, whose glow
// and detail would otherwise push the brightest clouds to flat white).
static double headroomShoulder(double y, float headroom) {
    constexpr double kKnee = 0.5;
    if (!(headroom > 0) || y <= kKnee) return y;
    // From a stop of headroom on; less headroom, a little less of the room.
    const double kTop = 1.0 - 0.05 * std::min(1.0, double(headroom));
    const double top = (std::exp2(double(headroom)) - kKnee) / (1.0 - kKnee);
    const double x = (y - kKnee) / (1.0 - kKnee);
    // The slope at the knee is 1 when a / log(1 + a * top) is
    // (1 - knee) / (kTop - knee): a few steps of a fixed point, solved once
    // for a headroom (a tone table samples the curve thousands of times).
    const double ratio = (1.0 - kKnee) / (kTop - kKnee);
    thread_local float solvedFor = -1;
    thread_local double solved = 0;
    if (headroom != solvedFor) {
        double a = top;
        for (int32_t i = 0; i < 60; ++i)
            a = ratio * std::log1p(a * top);
        solvedFor = headroom;
        solved = a;
    }
    const double a = solved;
    if (!(a > 1e-9)) return kKnee + (kTop - kKnee) * x / top;
    return kKnee + (kTop - kKnee) * std::log1p(a * x) / std::log1p(a * top);
}

double VXEffectsDevelopToneCurve(const VXEffectsDevelopSettings& s, double y) {
    if (!(y > 0)) return 0;
    y = headroomShoulder(y, s.headroom);
    // Above white the curve goes on with the gain it has at white.
    const double over = y > 1.0 ? y : 1.0;
    double v = std::pow(std::min(y, 1.0), kPerceptual);
    // End points: blacks lift or crush the black point, whites move white.
    const double bp = -0.1 * s.blacks, wp = 1.0 - 0.25 * s.whites;
    v = (v - bp) / (wp - bp);
    // Shadows, midtones and highlights, each where its tones lie (weights
    // small enough that the curve keeps rising).
    const double x = std::clamp(v, 0.0, 1.0);
    v += 0.85 * s.shadows * x * std::pow(1.0 - x, 3.0);
    v += 0.85 * s.highlights * std::pow(x, 3.0) * (1.0 - x);
    if (s.midtones != 0 && v > 0 && v < 1) v = std::pow(v, std::pow(2.0, -0.6 * s.midtones));
    // Contrast: an S-curve through middle grey, monotone for every value.
    if (s.contrast != 0 && v > 0 && v < 1) {
        const double g = std::pow(kMiddleGrey, kPerceptual);
        const double a = v < g ? g : 1.0 - g, d = (v - g) / a;
        v += 0.45 * s.contrast * (v - g) * (1.0 - d * d);
    }
    double out = v > 0 ? std::pow(v, 1.0 / kPerceptual) : 0.0;
    if (over > 1.0) out *= over;
    return out;
}

void VXEffectsRelativeWhiteBalanceGains(float temperature, float tint, const float luma[3], float gains[3]) {
    // A tenth of a stop per unit between red and blue (temperature) and
    // between green and the other two (tint), at unit luminance.
    const double t = std::clamp(double(temperature), -4.0, 4.0) * 0.125;
    const double m = std::clamp(double(tint), -4.0, 4.0) * 0.1;
    double g[3] = {std::exp2(t + m * 0.5), std::exp2(-m), std::exp2(-t + m * 0.5)};
    const double y = luma[0] * g[0] + luma[1] * g[1] + luma[2] * g[2];
    for (int32_t c = 0; c < 3; ++c)
        gains[c] = float(g[c] / y);
}

bool VXEffectsRelativeTemperatureAndTintForGray(const float rgb[3], float temperatureMin,
                                                float temperatureMax, float tintMin, float tintMax,
                                                float* temperature, float* tint) {
    for (int32_t c = 0; c < 3; ++c)
        if (!(std::isfinite(rgb[c]) && rgb[c] > 0)) return false;
    if (!(temperatureMin <= temperatureMax) || !(tintMin <= tintMax)) return false;
    // The gains are 2^(t + m/2), 2^(-m), 2^(-t + m/2) (before the common
    // luminance factor): equal products with red, green and blue give t
    // from red against blue, then m from red against green.
    const double lr = std::log2(double(rgb[0])), lg = std::log2(double(rgb[1])),
                 lb = std::log2(double(rgb[2]));
    const double t = (lb - lr) / 2;
    const double m = (lg - lr - t) / 1.5;
    *temperature = float(std::clamp(t / 0.125, double(temperatureMin), double(temperatureMax)));
    *tint = float(std::clamp(m / 0.1, double(tintMin), double(tintMax)));
    return true;
}

namespace {

void mul3(const double a[9], const double b[9], double out[9]) {
    double r[9];
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    std::copy(r, r + 9, out);
}

bool invert3(const double m[9], double out[9]) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (!(std::fabs(det) > 1e-12)) return false;
    const double inv = 1.0 / det;
    out[0] = (m[4] * m[8] - m[5] * m[7]) * inv;
    out[1] = (m[2] * m[7] - m[1] * m[8]) * inv;
    out[2] = (m[1] * m[5] - m[2] * m[4]) * inv;
    out[3] = (m[5] * m[6] - m[3] * m[8]) * inv;
    out[4] = (m[0] * m[8] - m[2] * m[6]) * inv;
    out[5] = (m[2] * m[3] - m[0] * m[5]) * inv;
    out[6] = (m[3] * m[7] - m[4] * m[6]) * inv;
    out[7] = (m[1] * m[6] - m[0] * m[7]) * inv;
    out[8] = (m[0] * m[4] - m[1] * m[3]) * inv;
    return true;
}

constexpr double kBradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

// XYZ (Y = 1) of a chromaticity u, v.
void uvToXYZ(double u, double v, double xyz[3]) {
    const double x = 3.0 * u / (2.0 * u - 8.0 * v + 4.0), y = 2.0 * v / (2.0 * u - 8.0 * v + 4.0);
    xyz[0] = x / y;
    xyz[1] = 1.0;
    xyz[2] = (1.0 - x - y) / y;
}

} // namespace

void VXEffectsPaintColorLinear(const float srgb[3], const VXEffectsToneCurve& curve, float linear[3]) {
    // sRGB's primaries in XYZ, adapted to D50 (Bradford), as the profiles' are.
    constexpr double kSRGBToXYZ[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                                      0.0606169, 0.0139322, 0.0971045, 0.7141733};
    double lin[3];
    for (int32_t c = 0; c < 3; ++c) {
        const double v = std::isfinite(srgb[c]) ? std::clamp(double(srgb[c]), 0.0, 1.0) : 0.0;
        lin[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    double xyz[3];
    for (int32_t r = 0; r < 3; ++r)
        xyz[r] = kSRGBToXYZ[r * 3] * lin[0] + kSRGBToXYZ[r * 3 + 1] * lin[1] + kSRGBToXYZ[r * 3 + 2] * lin[2];
    double toXYZ[9], fromXYZ[9];
    for (int32_t i = 0; i < 9; ++i)
        toXYZ[i] = curve.rgbToXYZ()[i];
    if (!invert3(toXYZ, fromXYZ)) {
        for (int32_t c = 0; c < 3; ++c)
            linear[c] = float(lin[c]);
        return;
    }
    for (int32_t r = 0; r < 3; ++r)
        linear[r] = float(std::clamp(
            fromXYZ[r * 3] * xyz[0] + fromXYZ[r * 3 + 1] * xyz[1] + fromXYZ[r * 3 + 2] * xyz[2], 0.0, 1.0));
}

void VXEffectsKelvinToUV(double kelvin, double tint, double* u, double* v) {
    // Krystek's rational fit of the Planckian locus in CIE 1960 u, v.
    auto locus = [](double t, double* uu, double* vv) {
        *uu = (0.860117757 + 1.54118254e-4 * t + 1.28641212e-7 * t * t) /
              (1.0 + 8.42420235e-4 * t + 7.08145163e-7 * t * t);
        *vv = (0.317398726 + 4.22806245e-5 * t + 4.20481691e-8 * t * t) /
              (1.0 - 2.89741816e-5 * t + 1.61456053e-7 * t * t);
    };
    const double t = std::clamp(kelvin, 1000.0, 60000.0);
    double u0, v0, u1, v1;
    locus(t, &u0, &v0);
    locus(t * 1.001, &u1, &v1);
    // The tint moves across the locus: positive (a magenta photo) towards
    // a greener light.
    double du = u1 - u0, dv = v1 - v0;
    const double len = std::hypot(du, dv);
    du /= len;
    dv /= len;
    const double shift = -tint / 150.0 * 0.02;
    *u = u0 - dv * shift;
    *v = v0 + du * shift;
}

void VXEffectsWhiteBalanceMatrix(double kelvin, double tint, double referenceKelvin, const float rgbToXYZ[9],
                                 float matrix[9], double referenceTint) {
    double toXYZ[9], toRGB[9], coneInv[9];
    for (int32_t i = 0; i < 9; ++i)
        toXYZ[i] = rgbToXYZ[i];
    if (!invert3(toXYZ, toRGB) || !invert3(kBradford, coneInv)) {
        for (int32_t i = 0; i < 9; ++i)
            matrix[i] = i % 4 == 0 ? 1.0f : 0.0f;
        return;
    }
    double src[3], dst[3], u, v;
    VXEffectsKelvinToUV(kelvin, tint, &u, &v);
    uvToXYZ(u, v, src);
    VXEffectsKelvinToUV(referenceKelvin, std::isfinite(referenceTint) ? referenceTint : 0.0, &u, &v);
    uvToXYZ(u, v, dst);
    double diag[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < 3; ++i) {
        const double cs =
            kBradford[i * 3] * src[0] + kBradford[i * 3 + 1] * src[1] + kBradford[i * 3 + 2] * src[2];
        const double cd =
            kBradford[i * 3] * dst[0] + kBradford[i * 3 + 1] * dst[1] + kBradford[i * 3 + 2] * dst[2];
        diag[i * 4] = cd / cs;
    }
    double m[9];
    mul3(diag, kBradford, m);
    mul3(coneInv, m, m);
    mul3(m, toXYZ, m);
    mul3(toRGB, m, m);
    // White keeps its luminance.
    const double y = (toXYZ[3] * (m[0] + m[1] + m[2]) + toXYZ[4] * (m[3] + m[4] + m[5]) +
                      toXYZ[5] * (m[6] + m[7] + m[8])) /
                     (toXYZ[3] + toXYZ[4] + toXYZ[5]);
    for (int32_t i = 0; i < 9; ++i)
        matrix[i] = float(m[i] / y);
}

namespace {

// The (Kelvin, tint) inside the ranges where `error(kelvin, tint)` is
// smallest: coarse to fine over mired (even steps in perceived warmth) and
// tint, from a start light (the errors here are smooth, one minimum).
template <typename Error>
void searchLight(const Error& error, double kelvinMin, double kelvinMax, double tintMin, double tintMax,
                 double startKelvin, int32_t rounds, double* kelvin, double* tint) {
    const double mLo = 1e6 / kelvinMax, mHi = 1e6 / kelvinMin;
    double bestM = 1e6 / std::clamp(startKelvin, kelvinMin, kelvinMax), bestT = 0;
    double stepM = (mHi - mLo) / 16.0, stepT = (tintMax - tintMin) / 16.0;
    double best = error(1e6 / bestM, bestT);
    for (int32_t round = 0; round < rounds; ++round) {
        for (int32_t i = -4; i <= 4; ++i)
            for (int32_t j = -4; j <= 4; ++j) {
                const double mm = std::clamp(bestM + i * stepM, mLo, mHi);
                const double tt = std::clamp(bestT + j * stepT, tintMin, tintMax);
                const double e = error(1e6 / mm, tt);
                if (e < best) {
                    best = e;
                    bestM = mm;
                    bestT = tt;
                }
            }
        stepM *= 0.5;
        stepT *= 0.5;
    }
    *kelvin = 1e6 / bestM;
    *tint = bestT;
}

} // namespace

bool VXEffectsKelvinAndTintOfWhite(const double whiteXYZ[3], double* kelvin, double* tint) {
    if (!whiteXYZ || !kelvin || !tint) return false;
    const double sum = whiteXYZ[0] + 15.0 * whiteXYZ[1] + 3.0 * whiteXYZ[2];
    if (!(whiteXYZ[0] > 0 && whiteXYZ[1] > 0 && whiteXYZ[2] > 0) || !std::isfinite(sum)) return false;
    const double u = 4.0 * whiteXYZ[0] / sum, v = 6.0 * whiteXYZ[1] / sum;
    // The distance of a light's chromaticity from the white's.
    auto error = [u, v](double k, double t) {
        double uu, vv;
        VXEffectsKelvinToUV(k, t, &uu, &vv);
        return (uu - u) * (uu - u) + (vv - v) * (vv - v);
    };
    searchLight(error, 2000, 50000, -150, 150, 5500, 30, kelvin, tint);
    return true;
}

bool VXEffectsTemperatureAndTintForGrayWithRanges(const float rgb[3], double referenceKelvin,
                                                  const float rgbToXYZ[9], double kelvinMin, double kelvinMax,
                                                  double tintMin, double tintMax, double* kelvin,
                                                  double* tint) {
    if (!(rgb[0] > 0 && rgb[1] > 0 && rgb[2] > 0) || !std::isfinite(rgb[0] + rgb[1] + rgb[2])) return false;
    // How far from grey the adapted colour is (its chromaticity's distance
    // from the reference white's).
    auto error = [&](double k, double t) {
        float m[9];
        VXEffectsWhiteBalanceMatrix(k, t, referenceKelvin, rgbToXYZ, m);
        double out[3];
        for (int32_t i = 0; i < 3; ++i)
            out[i] = m[i * 3] * rgb[0] + m[i * 3 + 1] * rgb[1] + m[i * 3 + 2] * rgb[2];
        const double sum = out[0] + out[1] + out[2];
        if (!(sum > 0)) return 1e9;
        const double a = out[0] / sum - 1.0 / 3.0, b = out[2] / sum - 1.0 / 3.0;
        return a * a + b * b;
    };
    searchLight(error, kelvinMin, kelvinMax, tintMin, tintMax, referenceKelvin, 24, kelvin, tint);
    return true;
}

VXEffectsPixelProgram VXEffectsDevelopProgram(const VXEffectsDevelopSettings& raw,
                                              const VXEffectsToneCurve& curve) {
    const VXEffectsDevelopSettings s = VXEffectsDevelopClamped(raw);
    const float* luma = curve.lumaWeights();
    VXEffectsPixelProgram p;
    std::copy(luma, luma + 3, p.luma);
    float wb[3] = {1, 1, 1};
    if (s.temperature != 0 || s.tint != 0)
        VXEffectsRelativeWhiteBalanceGains(s.temperature, s.tint, luma, wb);
    const float ev = float(std::exp2(double(s.exposure)));
    for (int32_t c = 0; c < 3; ++c)
        p.gain[c] = s.wbGains[c] * wb[c] * ev;
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (s.kelvin > 0) {
        float wbm[9];
        VXEffectsWhiteBalanceMatrix(s.kelvin, s.kelvinTint, s.referenceKelvin, curve.rgbToXYZ(), wbm,
                                    s.referenceTint);
        std::copy(wbm, wbm + 9, m);
        p.useMatrix = true;
    }
    if (s.useLookMatrix) {
        // The profile's colours from the white-balanced ones; the sliders'
        // saturation works on what it gives.
        double look[9];
        for (int32_t i = 0; i < 9; ++i)
            look[i] = s.lookMatrix[i];
        mul3(look, m, m);
        p.useMatrix = true;
    }
    if (s.saturation != 0) {
        // out = k * in + (1 - k) * Y: k = 0 greys, k = 2 doubles the colour.
        const double k = 1.0 + s.saturation;
        double sat[9];
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                sat[r * 3 + c] = (1.0 - k) * luma[c] + (r == c ? k : 0.0);
        mul3(sat, m, m);
        p.useMatrix = true;
    }
    for (int32_t i = 0; i < 9; ++i)
        p.matrix[i] = float(m[i]);
    if (hasToneCurve(s))
        VXEffectsPixelProgramSetTone(&p, [&s](double y) { return VXEffectsDevelopToneCurve(s, y); });
    return p;
}

namespace {
// Highlight recovery: a linear value at or above this is clipped, and the
// neighbourhood whose colour rebuilds it reaches this far at 100 %.
constexpr float kClipped = 0.998f;
constexpr float kRecoveryRadius = 6.0f;
int32_t recoveryRadius(const VXEffectsDevelopSettings& s) {
    return std::max(1, int32_t(std::lround(kRecoveryRadius * s.scale)));
}
} // namespace

int32_t VXEffectsDevelopReach(const VXEffectsDevelopSettings& raw) {
    const VXEffectsDevelopSettings s = VXEffectsDevelopClamped(raw);
    if (s.clarity == 0 && s.dehaze == 0) return 0;
    return std::max(1, int32_t(std::lround(kClarityRadius * s.scale)));
}

namespace {

// The detail passes' radii at the settings' scale (at 100 %: sharpening one
// pixel, luminance noise one to four, colour noise two to twelve).
int32_t sharpenRadius(const VXEffectsDevelopSettings& s) {
    return std::max(1, int32_t(std::lround(1.0f * s.scale)));
}
int32_t lumaNoiseRadius(const VXEffectsDevelopSettings& s) {
    return std::max(1, int32_t(std::lround((1.0f + 3.0f * s.denoiseLumaRadius) * s.scale)));
}
int32_t chromaNoiseRadius(const VXEffectsDevelopSettings& s) {
    return std::max(1, int32_t(std::lround((2.0f + 10.0f * s.denoiseChromaRadius) * s.scale)));
}
// Non-local means: the neighbourhood compared (two pixels about the centre
// at 100 %) and the search about each pixel (three to ten pixels).
int32_t nlmTemplateRadius(const VXEffectsDevelopSettings& s) {
    return std::max(1, int32_t(std::lround(2.0f * s.scale)));
}
int32_t nlmSearchRadius(const VXEffectsDevelopSettings& s) {
    return std::max(1, int32_t(std::lround((3.0f + 7.0f * s.denoiseLumaRadius) * s.scale)));
}
int32_t lumaNoiseMargin(const VXEffectsDevelopSettings& s) {
    return s.denoiseVersion == 1 ? nlmSearchRadius(s) + nlmTemplateRadius(s) : 2 * lumaNoiseRadius(s);
}

// How far the detail passes read: each in turn, after the tone passes.
int32_t detailMargin(const VXEffectsDevelopSettings& s) {
    int32_t m = 0;
    if (s.denoiseChroma > 0) m += 3 * chromaNoiseRadius(s);
    if (s.denoiseLuma > 0) m += lumaNoiseMargin(s);
    if (s.sharpness > 0 || s.detailView == VXEffectsDevelopSettings::kDetailViewEdges)
        m += 3 * sharpenRadius(s) + 3 * sharpenRadius(s);
    return m;
}

} // namespace

namespace {

// Perceptual luminance (Y^(1/2.4)) and back through tables: the local
// passes need two powers a pixel, which would cost more than the rest.
struct PerceptualTables {
    static constexpr int32_t kSize = 4096;
    static constexpr float kMaxY = 16.0f;
    float forward[kSize + 1];  // at sqrt(Y / kMaxY) * kSize
    float backward[kSize + 1]; // at v / vMax * kSize
    float vMax;
    PerceptualTables() {
        vMax = float(std::pow(double(kMaxY), kPerceptual));
        for (int32_t i = 0; i <= kSize; ++i) {
            const double u = double(i) / kSize;
            forward[i] = float(std::pow(u * u * kMaxY, kPerceptual));
            backward[i] = float(std::pow(u * vMax, 1.0 / kPerceptual));
        }
    }
    static float lookup(const float* t, float u) {
        const float x = u > 0.0f ? (u < float(kSize) ? u : float(kSize)) : 0.0f;
        const int32_t i = std::min(int32_t(x), kSize - 1);
        return t[i] + (t[i + 1] - t[i]) * (x - float(i));
    }
    float toV(float y) const { return lookup(forward, std::sqrt(std::max(0.0f, y) / kMaxY) * kSize); }
    float toY(float v) const { return lookup(backward, v / vMax * kSize); }
};
const PerceptualTables& perceptual() {
    static const PerceptualTables tables;
    return tables;
}

// Clarity: perceptual luminance lifted by its detail above a wide blur,
// most in the midtones.
void applyClarity(VXEffectsLinearTile& t, const float luma[3], float amount, int32_t r) {
    const int32_t w = t.rect.width, h = t.rect.height;
    const size_t n = size_t(w) * size_t(h);
    float *pr = t.plane(0), *pg = t.plane(1), *pb = t.plane(2);
    const PerceptualTables& pt = perceptual();
    std::vector<float> v(n), y(n), base;
    for (size_t i = 0; i < n; ++i) {
        y[i] = luma[0] * pr[i] + luma[1] * pg[i] + luma[2] * pb[i];
        v[i] = y[i] > 0 ? pt.toV(y[i]) : 0.0f;
    }
    base = v;
    vxeffects::blurPlane(base, w, h, r);
    for (size_t i = 0; i < n; ++i) {
        if (!(v[i] > 0)) continue;
        const float x = std::min(v[i], 1.0f);
        const float weight = 4.0f * x * (1.0f - x);
        const float nv = std::max(0.0f, v[i] + amount * 0.8f * weight * (v[i] - base[i]));
        const float s = y[i] > 1e-7f ? pt.toY(nv) / y[i] : 1.0f;
        pr[i] *= s;
        pg[i] *= s;
        pb[i] *= s;
    }
}

// Dehaze: the haze estimated from a blurred dark channel (the least of
// red, green and blue), taken out (positive amounts) or added.
void applyDehaze(VXEffectsLinearTile& t, float amount, int32_t r) {
    const int32_t w = t.rect.width, h = t.rect.height;
    const size_t n = size_t(w) * size_t(h);
    float *pr = t.plane(0), *pg = t.plane(1), *pb = t.plane(2);
    std::vector<float> own(n);
    for (size_t i = 0; i < n; ++i)
        own[i] = std::clamp(std::min({pr[i], pg[i], pb[i]}), 0.0f, 1.0f);
    std::vector<float> dark = own;
    vxeffects::blurPlane(dark, w, h, r);
    for (size_t i = 0; i < n; ++i) {
        if (amount > 0) {
            // J = (I - A (1 - T)) / T with the air light A at white. A pixel
            // holds no more haze than its own darkest channel: near a bright
            // sky the blurred estimate is far above a dark edge's, and taking
            // it out would push the edge's weaker channels below zero (black
            // halos, and pure red or yellow where one channel is left).
            const float haze = std::min(0.9f, amount * 0.9f * std::min(dark[i], own[i]));
            const float tr = 1.0f - haze;
            for (float* p : {pr + i, pg + i, pb + i})
                *p = std::max(0.0f, (*p - haze) / tr);
        } else {
            const float k = -amount * 0.5f * (1.0f - dark[i]);
            for (float* p : {pr + i, pg + i, pb + i})
                *p = *p * (1.0f - k) + k;
        }
    }
}

// Highlight recovery: the mean colour of the unclipped pixels about each
// pixel (box passes over the masked planes and the mask), and each partly
// clipped pixel rebuilt in that colour from its unclipped channels, then
// scaled back under white. Pixels clipped in every channel, and those with
// no unclipped neighbour, stay as they are.
void applyHighlightRecovery(VXEffectsLinearTile& t, int32_t r) {
    const int32_t w = t.rect.width, h = t.rect.height;
    const size_t n = size_t(w) * size_t(h);
    float* p[3] = {t.plane(0), t.plane(1), t.plane(2)};
    auto clippedMask = [&](size_t i) {
        return (p[0][i] >= kClipped ? 1 : 0) | (p[1][i] >= kClipped ? 2 : 0) | (p[2][i] >= kClipped ? 4 : 0);
    };
    bool any = false;
    for (size_t i = 0; i < n && !any; ++i) {
        const int32_t m = clippedMask(i);
        any = m != 0 && m != 7;
    }
    if (!any) return;
    std::vector<float> mask(n), mean[3];
    for (size_t i = 0; i < n; ++i)
        mask[i] = clippedMask(i) == 0 ? 1.0f : 0.0f;
    for (int32_t c = 0; c < 3; ++c) {
        mean[c].resize(n);
        for (size_t i = 0; i < n; ++i)
            mean[c][i] = mask[i] * std::clamp(p[c][i], 0.0f, 1.0f);
        vxeffects::blurPlane(mean[c], w, h, r, 3, 0.0f, 1.0f);
    }
    vxeffects::blurPlane(mask, w, h, r, 3, 0.0f, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        const int32_t m = clippedMask(i);
        if (m == 0 || m == 7 || !(mask[i] > 1e-4f)) continue;
        double kept = 0, keptMean = 0;
        for (int32_t c = 0; c < 3; ++c)
            if (!(m & (1 << c))) {
                kept += std::max(0.0f, p[c][i]);
                keptMean += mean[c][i];
            }
        if (!(keptMean > 1e-7)) continue;
        const double k = kept / keptMean;
        float rebuilt[3];
        float top = 0;
        for (int32_t c = 0; c < 3; ++c) {
            rebuilt[c] = (m & (1 << c)) ? std::max(p[c][i], float(k * mean[c][i])) : p[c][i];
            top = std::max(top, rebuilt[c]);
        }
        const float down = top > 1.0f ? 1.0f / top : 1.0f;
        for (int32_t c = 0; c < 3; ++c)
            p[c][i] = rebuilt[c] * down;
    }
}

// Colour noise: non-local means over the colour differences of the
// perceptual channels (red less green, blue less green), the luminance
// kept. In linear light a ratio over a dark, noisy luminance swings
// wildly, and a plain blur of fixed radius smears colour across edges
// whatever the noise; the differences of perceptual channels carry the
// noise evenly over the tones, and the patch weights average only where
// the colour agrees within the strength. The amount sets that strength;
// the search reaches the radius about each pixel. The strength grows with
// the square of the amount: full amount suits grain of about 30 in 255,
// half of it 15, and a quarter leaves a clean photo's colour alone.
void applyChromaNoise(VXEffectsLinearTile& t, const float luma[3], float amount, int32_t r) {
    const int32_t w = t.rect.width, h = t.rect.height;
    const size_t n = size_t(w) * size_t(h);
    const PerceptualTables& pt = perceptual();
    float* p[3] = {t.plane(0), t.plane(1), t.plane(2)};
    std::vector<float> y(n), d[2];
    d[0].resize(n);
    d[1].resize(n);
    for (size_t i = 0; i < n; ++i) {
        y[i] = luma[0] * p[0][i] + luma[1] * p[1][i] + luma[2] * p[2][i];
        const float g = pt.toV(p[1][i]);
        d[0][i] = pt.toV(p[0][i]) - g;
        d[1][i] = pt.toV(p[2][i]) - g;
    }
    // Signed differences (-vMax ... vMax) as 16-bit samples about the middle.
    const float toSample = 32767.0f / pt.vMax;
    cv::Mat in(h, w, CV_16UC2), out;
    for (int32_t yy = 0; yy < h; ++yy) {
        uint16_t* row = in.ptr<uint16_t>(yy);
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(yy) * size_t(w) + size_t(x);
            for (int32_t c = 0; c < 2; ++c)
                row[2 * x + c] =
                    uint16_t(std::lround(32767.0f + std::clamp(d[c][i], -pt.vMax, pt.vMax) * toSample));
        }
    }
    const std::vector<float> strength{(0.002f + 0.3f * amount * amount) * toSample};
    cv::fastNlMeansDenoising(in, out, strength, 5, 2 * r + 1, cv::NORM_L1);
    for (int32_t yy = 0; yy < h; ++yy) {
        const uint16_t* before = in.ptr<uint16_t>(yy);
        const uint16_t* after = out.ptr<uint16_t>(yy);
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(yy) * size_t(w) + size_t(x);
            if (!(y[i] > 1e-5f)) continue;
            const float da = (float(after[2 * x]) - float(before[2 * x])) / toSample;
            const float db = (float(after[2 * x + 1]) - float(before[2 * x + 1])) / toSample;
            // The green change that keeps the perceptual channels' weighted sum.
            const float dg = -(luma[0] * da + luma[2] * db) / (luma[0] + luma[1] + luma[2]);
            float mixed[3], back = 0;
            const float change[3] = {da + dg, dg, db + dg};
            for (int32_t c = 0; c < 3; ++c) {
                mixed[c] = pt.toY(std::max(0.0f, pt.toV(p[c][i]) + change[c]));
                back += luma[c] * mixed[c];
            }
            // Then exactly the pixel's luminance.
            const float k = back > 1e-6f ? y[i] / back : 1.0f;
            for (int32_t c = 0; c < 3; ++c)
                p[c][i] = mixed[c] * k;
        }
    }
}

// Non-local means over a plane of perceptual luminance (0 ... vMax): the
// plane as 16-bit samples through OpenCV's photo module, the change it made
// added to the unquantised values. Each result reads only the pixels within
// the search and neighbourhood radii, so tiles with that margin agree.
void nonLocalMeans(std::vector<float>& v, int32_t w, int32_t h, float vMax,
                   const VXEffectsDevelopSettings& s) {
    const float toSample = 65535.0f / vMax;
    cv::Mat in(h, w, CV_16UC1), out;
    for (int32_t y = 0; y < h; ++y) {
        uint16_t* row = in.ptr<uint16_t>(y);
        const float* src = v.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            row[x] = uint16_t(std::lround(std::clamp(src[x], 0.0f, vMax) * toSample));
    }
    // The weights' strength in perceptual units (white is 1), growing with
    // the square of the amount: full amount suits grain of about 30 in 255
    // (the strength about 0.6 times the luminance noise, where the
    // patches' weights fall off between noise and detail), 70 suits 15 in
    // 255, and low amounts stay below the fine texture of a clean photo.
    const std::vector<float> strength{(0.002f + 0.07f * s.denoiseLuma * s.denoiseLuma) * toSample};
    cv::fastNlMeansDenoising(in, out, strength, 2 * nlmTemplateRadius(s) + 1, 2 * nlmSearchRadius(s) + 1,
                             cv::NORM_L1);
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* before = in.ptr<uint16_t>(y);
        const uint16_t* after = out.ptr<uint16_t>(y);
        float* dst = v.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            dst[x] = std::max(0.0f, dst[x] + (float(after[x]) - float(before[x])) / toSample);
    }
}

// Luminance noise and sharpening on perceptual luminance: an edge-aware
// smoothing (non-local means, or a guided filter, whose strength grows
// with the amount), then the detail above a small blur added back where
// the edge mask (the local contrast against the masking threshold) lets it.
void applyLumaDetail(VXEffectsLinearTile& t, int32_t cp, const float luma[3],
                     const VXEffectsDevelopSettings& s) {
    const int32_t w = t.rect.width, h = t.rect.height;
    const size_t n = size_t(w) * size_t(h);
    const PerceptualTables& pt = perceptual();
    float* pr = t.plane(0);
    float* pg = cp >= 3 ? t.plane(1) : pr;
    float* pb = cp >= 3 ? t.plane(2) : pr;
    std::vector<float> y(n), v(n);
    for (size_t i = 0; i < n; ++i) {
        y[i] = cp >= 3 ? luma[0] * pr[i] + luma[1] * pg[i] + luma[2] * pb[i] : pr[i];
        v[i] = y[i] > 0 ? pt.toV(y[i]) : 0.0f;
    }
    std::vector<float> nv = v, denoised;
    if (s.denoiseLuma > 0) {
        std::vector<float> smooth = v;
        if (s.denoiseVersion == 1) {
            nonLocalMeans(smooth, w, h, pt.vMax, s);
        } else {
            // The regularisation is the variance the filter flattens,
            // growing with the square of the amount: at full amount that of
            // grain of about 30 in 255, at a quarter nothing of a clean photo.
            const float k = 0.1f * s.denoiseLuma * s.denoiseLuma;
            vxeffects::guidedFilter(smooth, w, h, lumaNoiseRadius(s), 1e-6f + k * k, 0.0f, pt.vMax);
        }
        // The amount sets the strength alone: mixing the noisy plane back
        // in by the amount as well would put back the noise it took out.
        nv = smooth;
        denoised = std::move(smooth);
    }
    const bool edgesView = s.detailView == VXEffectsDevelopSettings::kDetailViewEdges;
    if (s.sharpness > 0 || edgesView) {
        const int32_t r = sharpenRadius(s);
        std::vector<float> blurred = nv, edges(n);
        vxeffects::blurPlane(blurred, w, h, r, 3, 0.0f, pt.vMax);
        for (size_t i = 0; i < n; ++i)
            edges[i] = std::fabs(nv[i] - blurred[i]);
        vxeffects::blurPlane(edges, w, h, r, 3, 0.0f, pt.vMax);
        const float threshold = 0.002f + 0.05f * s.masking * s.masking;
        for (size_t i = 0; i < n; ++i) {
            const float mask =
                s.masking > 0 ? std::clamp((edges[i] - threshold) / threshold, 0.0f, 1.0f) : 1.0f;
            if (edgesView) {
                // The mask itself, white where the sharpening acts fully.
                pr[i] = mask;
                if (cp >= 3) pg[i] = pb[i] = mask;
                continue;
            }
            nv[i] = std::max(0.0f, nv[i] + 1.5f * s.sharpness * mask * (nv[i] - blurred[i]));
        }
        if (edgesView) return;
    }
    const bool lumaView = s.detailView == VXEffectsDevelopSettings::kDetailViewLuma;
    for (size_t i = 0; i < n; ++i) {
        if (lumaView) {
            const float shown = pt.toY(nv[i]);
            pr[i] = shown;
            if (cp >= 3) pg[i] = pb[i] = shown;
            continue;
        }
        float g;
        if (!denoised.empty()) {
            // The noise taken out of the luminance is taken out of each
            // channel in the same perceptual units: the grain sits there
            // evenly, while a linear gain of the smoothed over the noisy
            // luminance would carry the luminance noise back, magnified,
            // into saturated and dark colours.
            const float change = denoised[i] - v[i];
            float* planes[3] = {pr, pg, pb};
            for (int32_t c = 0; c < (cp >= 3 ? 3 : 1); ++c) {
                float& q = planes[c][i];
                q = pt.toY(std::max(0.0f, pt.toV(q) + change));
            }
            // The sharpening then lifts the denoised luminance.
            const float base = pt.toY(denoised[i]);
            g = base > 1e-7f ? pt.toY(nv[i]) / base : 1.0f;
        } else {
            g = y[i] > 1e-7f ? pt.toY(nv[i]) / y[i] : 1.0f;
        }
        pr[i] *= g;
        if (cp >= 3) {
            pg[i] *= g;
            pb[i] *= g;
        }
    }
}

// A detail view in place of the photo: the luminance and edge views come
// out of the luminance pass itself; the colour view shows the colour the
// colour pass left at middle grey's luminance.
void showDetailView(VXEffectsLinearTile& t, int32_t cp, const float luma[3],
                    const VXEffectsDevelopSettings& s) {
    if (s.detailView != VXEffectsDevelopSettings::kDetailViewChroma) {
        applyLumaDetail(t, cp, luma, s);
        return;
    }
    const size_t n = size_t(t.rect.width) * size_t(t.rect.height);
    constexpr float kMiddleGrey = 0.18f;
    float* p[3] = {t.plane(0), cp >= 3 ? t.plane(1) : t.plane(0), cp >= 3 ? t.plane(2) : t.plane(0)};
    for (size_t i = 0; i < n; ++i) {
        const float y = cp >= 3 ? luma[0] * p[0][i] + luma[1] * p[1][i] + luma[2] * p[2][i] : p[0][i];
        const float k = y > 1e-5f ? kMiddleGrey / y : 0.0f;
        for (int32_t c = 0; c < (cp >= 3 ? 3 : 1); ++c)
            p[c][i] = y > 1e-5f ? std::min(p[c][i] * k, 1.0f) : kMiddleGrey;
    }
}

// Vibrance: colour raised (or lowered) most where it is weak; with skin
// protection, less on skin-like hues.
void applyVibrance(VXEffectsLinearTile& t, const float luma[3], float amount, bool protectSkin,
                   const VXRect& rect) {
    for (int32_t y = rect.y - t.rect.y; y < rect.y - t.rect.y + rect.height; ++y) {
        float *pr = t.row(0, y), *pg = t.row(1, y), *pb = t.row(2, y);
        for (int32_t x = rect.x - t.rect.x; x < rect.x - t.rect.x + rect.width; ++x) {
            const float r = pr[x], g = pg[x], b = pb[x];
            const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
            if (!(hi > 0)) continue;
            const float sat = std::clamp((hi - lo) / hi, 0.0f, 1.0f);
            float k = amount * (1.0f - sat);
            if (protectSkin && r > g && g > b && amount > 0) k *= 0.3f;
            const float yl = luma[0] * r + luma[1] * g + luma[2] * b;
            pr[x] = yl + (r - yl) * (1.0f + k);
            pg[x] = yl + (g - yl) * (1.0f + k);
            pb[x] = yl + (b - yl) * (1.0f + k);
        }
    }
}

// Colour ranges: each pixel's hue turned about the grey axis, its colour
// strengthened or weakened about its luminance and its light scaled, by
// the ranges it belongs to. Greys, and colours in no changed range, keep
// their values exactly.
void applyColorRanges(VXEffectsLinearTile& t, const float luma[3], const VXEffectsDevelopSettings& s,
                      const VXRect& rect) {
    constexpr int32_t kAll = VXEffectsDevelopSettings::kColorRanges - 1;
    const float kAxis = 0.57735026918962576f; // 1 / sqrt(3)
    for (int32_t y = rect.y - t.rect.y; y < rect.y - t.rect.y + rect.height; ++y) {
        float *pr = t.row(0, y), *pg = t.row(1, y), *pb = t.row(2, y);
        for (int32_t x = rect.x - t.rect.x; x < rect.x - t.rect.x + rect.width; ++x) {
            float w[8];
            VXEffectsColorRangeWeights(s, pr[x], pg[x], pb[x], w);
            float colourful = 0;
            for (float v : w)
                colourful += v;
            if (!(colourful > 0)) continue;
            float hue = colourful * s.rangeHue[kAll], sat = colourful * s.rangeSat[kAll],
                  bright = colourful * s.rangeBrightness[kAll];
            for (int32_t i = 0; i < 8; ++i) {
                hue += w[i] * s.rangeHue[i];
                sat += w[i] * s.rangeSat[i];
                bright += w[i] * s.rangeBrightness[i];
            }
            if (hue == 0 && sat == 0 && bright == 0) continue;
            float r = pr[x], g = pg[x], b = pb[x];
            if (hue != 0) {
                // Rodrigues' turn about (1, 1, 1) / sqrt(3): red towards green
                // for positive angles.
                const float a = hue * float(M_PI) / 3.0f, c = std::cos(a), sn = std::sin(a);
                const float dot = (r + g + b) * kAxis * kAxis * (1.0f - c);
                // v cos a + (k x v) sin a + k (k . v)(1 - cos a).
                const float kr = kAxis * (b - g), kg = kAxis * (r - b), kb = kAxis * (g - r);
                const float r2 = r * c + kr * sn + dot, g2 = g * c + kg * sn + dot,
                            b2 = b * c + kb * sn + dot;
                r = std::max(0.0f, r2);
                g = std::max(0.0f, g2);
                b = std::max(0.0f, b2);
            }
            if (sat != 0) {
                const float yl = luma[0] * r + luma[1] * g + luma[2] * b;
                const float k = 1.0f + sat;
                r = std::max(0.0f, yl + (r - yl) * k);
                g = std::max(0.0f, yl + (g - yl) * k);
                b = std::max(0.0f, yl + (b - yl) * k);
            }
            if (bright != 0) {
                const float k = std::exp2(bright);
                r *= k;
                g *= k;
                b *= k;
            }
            pr[x] = r;
            pg[x] = g;
            pb[x] = b;
        }
    }
}

// Chroma drawn towards grey by tone: the highlights' from middle grey up,
// the shadows' from middle grey down (in the perceptual domain).
void applyPurity(VXEffectsLinearTile& t, const float luma[3], float highlights, float shadows,
                 const VXRect& rect) {
    for (int32_t y = rect.y - t.rect.y; y < rect.y - t.rect.y + rect.height; ++y) {
        float *pr = t.row(0, y), *pg = t.row(1, y), *pb = t.row(2, y);
        for (int32_t x = rect.x - t.rect.x; x < rect.x - t.rect.x + rect.width; ++x) {
            const float r = pr[x], g = pg[x], b = pb[x];
            const float yl = luma[0] * r + luma[1] * g + luma[2] * b;
            if (!(yl > 0)) continue;
            const float v = std::pow(std::min(yl, 1.0f), 1.0f / 2.4f);
            const float wh = std::clamp((v - 0.5f) / 0.5f, 0.0f, 1.0f);
            const float ws = std::clamp((0.5f - v) / 0.5f, 0.0f, 1.0f);
            const float keep = 1.0f - std::clamp(highlights * wh + shadows * ws, 0.0f, 1.0f);
            pr[x] = yl + (r - yl) * keep;
            pg[x] = yl + (g - yl) * keep;
            pb[x] = yl + (b - yl) * keep;
        }
    }
}

// Grain: each pixel's perceptual luminance moved by a pseudo-random amount
// of its image coordinates (so tiles and threads agree), fainter at smaller
// render scales, where a pixel stands for several.
uint32_t grainHash(int32_t x, int32_t y) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

void applyGrain(VXEffectsLinearTile& t, int32_t cp, const float luma[3], float amount, float scale,
                const VXRect& rect) {
    const float strength = 0.08f * amount * std::min(1.0f, std::sqrt(scale));
    const PerceptualTables& pt = perceptual();
    for (int32_t y = rect.y - t.rect.y; y < rect.y - t.rect.y + rect.height; ++y) {
        for (int32_t x = rect.x - t.rect.x; x < rect.x - t.rect.x + rect.width; ++x) {
            const float n = float(grainHash(x + t.rect.x, y + t.rect.y) >> 8) * (1.0f / 8388608.0f) - 1.0f;
            float yl = t.row(0, y)[x];
            if (cp >= 3) yl = luma[0] * t.row(0, y)[x] + luma[1] * t.row(1, y)[x] + luma[2] * t.row(2, y)[x];
            const float v = pt.toV(yl);
            const float target = pt.toY(std::max(0.0f, v + strength * n));
            if (!(yl > 1e-6f)) {
                for (int32_t c = 0; c < std::min(cp, 3); ++c)
                    t.row(c, y)[x] = target;
                continue;
            }
            const float k = target / yl;
            for (int32_t c = 0; c < std::min(cp, 3); ++c)
                t.row(c, y)[x] *= k;
        }
    }
}

// Painting with a colour (linear, in the image's RGB).
void applyPaint(VXEffectsLinearTile& t, int32_t cp, const float luma[3], int32_t mode, const float paint[3],
                const VXRect& rect) {
    const float paintY = luma[0] * paint[0] + luma[1] * paint[1] + luma[2] * paint[2];
    for (int32_t y = rect.y - t.rect.y; y < rect.y - t.rect.y + rect.height; ++y) {
        if (cp < 3) {
            // Grey: only solid paint means anything (its luminance).
            if (mode == 0) {
                float* p = t.row(0, y);
                for (int32_t x = rect.x - t.rect.x; x < rect.x - t.rect.x + rect.width; ++x)
                    p[x] = paintY;
            }
            continue;
        }
        float *pr = t.row(0, y), *pg = t.row(1, y), *pb = t.row(2, y);
        for (int32_t x = rect.x - t.rect.x; x < rect.x - t.rect.x + rect.width; ++x) {
            if (mode == 0) {
                pr[x] = paint[0];
                pg[x] = paint[1];
                pb[x] = paint[2];
                continue;
            }
            const float yl = luma[0] * pr[x] + luma[1] * pg[x] + luma[2] * pb[x];
            // The colour at the pixel's luminance (a black paint has no hue:
            // grey at that luminance).
            float tinted[3];
            for (int32_t c = 0; c < 3; ++c)
                tinted[c] = paintY > 1e-6f ? paint[c] * (yl / paintY) : yl;
            const float keep = mode == 2 ? 0.5f : 0.0f;
            pr[x] = pr[x] * keep + tinted[0] * (1.0f - keep);
            pg[x] = pg[x] * keep + tinted[1] * (1.0f - keep);
            pb[x] = pb[x] * keep + tinted[2] * (1.0f - keep);
        }
    }
}

} // namespace

namespace {

// The camera profile's table over the encoded colours; linear values above
// white go through the table scaled under it and come back as bright.
void applyLookTable(VXEffectsLinearTile& t, const VXEffectsColorTable& table,
                    const VXEffectsToneCurve& curve) {
    const size_t n = size_t(t.rect.width) * size_t(t.rect.height);
    float* r = t.plane(0);
    float* g = t.plane(1);
    float* b = t.plane(2);
    for (size_t i = 0; i < n; ++i) {
        const float top = std::max({r[i], g[i], b[i], 1.0f});
        const float in[3] = {float(curve.encode(r[i] / top)) / 65535.0f,
                             float(curve.encode(g[i] / top)) / 65535.0f,
                             float(curve.encode(b[i] / top)) / 65535.0f};
        float out[3];
        VXEffectsColorTableLookup(table, in, out);
        auto decode = [&curve](float v) {
            return curve.decode(uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)));
        };
        r[i] = decode(out[0]) * top;
        g[i] = decode(out[1]) * top;
        b[i] = decode(out[2]) * top;
    }
}

} // namespace

namespace {

// Whether the settings leave only the per-pixel program to run: no pass that
// reads a pixel's neighbours, none after the program (the chain below).
bool programOnly(const VXEffectsDevelopSettings& s) {
    return !s.highlightRecovery && !s.lookTable && s.dehaze == 0 && s.clarity == 0 &&
           !(s.denoiseChroma > 0) && s.detailView == VXEffectsDevelopSettings::kDetailViewNone &&
           !(s.denoiseLuma > 0) && !(s.sharpness > 0) && s.vibrance == 0 && !hasColorRanges(s) &&
           !(s.purityHighlights > 0) && !(s.purityShadows > 0) && !(s.grain > 0) && s.paintMode < 0;
}

// Three 16-bit colour planes without transparency on both sides.
bool plainSixteenBitRGB(VXImageRef image) {
    return VXImageGetPlaneBytes(image) == 2 && VXImageGetNumPlanes(image) == 3 &&
           VXImageGetTransparency(image) == 0;
}

// Pixels a strip of the streamed tone pass holds (its samples stay in the
// processor's cache between the read, the three row kernels and the write).
constexpr size_t kStripPixels = 8192;

// The program alone over a tile, a strip of rows at a time: each row decoded,
// run and encoded while it is in the cache, instead of the whole tile's
// planes decoded, run and encoded in three sweeps. The kernels work sample
// by sample, so the bytes are those of the tile's road.
VXResult streamProgram(VXImageRef input, VXImageRef output, const VXRect& tile,
                       const VXEffectsToneCurve& curve, const VXEffectsPixelProgram& program, bool identity) {
    const size_t w = size_t(tile.width);
    const int32_t rows = int32_t(std::clamp<size_t>(kStripPixels / w, 1, size_t(tile.height)));
    std::vector<uint16_t> samples;
    std::vector<float> planes;
    try {
        samples.resize(w * size_t(rows) * 3);
        planes.resize(w * 3);
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    float *r = planes.data(), *g = r + w, *b = g + w;
    for (int32_t y = tile.y; y < tile.y + tile.height; y += rows) {
        const VXRect strip{tile.x, y, tile.width, std::min(rows, tile.y + tile.height - y)};
        if (VXResult err = VXImageRead2(input, strip, 0, 2, samples.data(), 0, 0)) return err;
        for (int32_t i = 0; i < strip.height; ++i) {
            uint16_t* row = samples.data() + size_t(i) * w * 3;
            VXEffectsDecodeRow(row, 3, curve.decodeTable(), r, g, b, w);
            if (!identity) VXEffectsRunPixelProgram(program, r, g, b, w);
            VXEffectsEncodeRow(r, g, b, curve.encodeTable(), VXEffectsToneCurve::kEncodeSize, row, 3, w);
        }
        if (VXResult err = VXImageWrite2(output, strip, 0, -1, samples.data(), 0, 0)) return err;
    }
    return kVXNoErr;
}

} // namespace

VXResult VXEffectsDevelopRender(VXImageRef input, VXImageRef output, const VXEffectsDevelopSettings& raw,
                                const VXEffectsToneCurve& curve, const VXEffectsRenderOptions& options) {
    if (!vxeffects::renderPairFits(input, output)) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect inB = VXImageGetBounds(input), outB = VXImageGetBounds(output);
    const VXEffectsDevelopSettings s = VXEffectsDevelopClamped(raw);
    const float* luma = curve.lumaWeights();
    const VXEffectsPixelProgram program = VXEffectsDevelopProgram(s, curve);
    const int32_t reach = VXEffectsDevelopReach(s);
    // Three box passes a blur, and the haze's blur feeds the clarity's.
    const int32_t margin = reach * 3 * ((s.dehaze != 0 ? 1 : 0) + (s.clarity != 0 ? 1 : 0)) +
                           detailMargin(s) + (s.highlightRecovery ? 3 * recoveryRadius(s) : 0);
    const bool identity = VXEffectsPixelProgramIsIdentity(program);
    float paint[3] = {0, 0, 0};
    if (s.paintMode >= 0) VXEffectsPaintColorLinear(s.paintColor, curve, paint);
    if (programOnly(s) && plainSixteenBitRGB(input) && plainSixteenBitRGB(output))
        return VXEffectsRenderTiles(outB, inB, 0, options, [&](const VXRect& tile, const VXRect&, int32_t) {
            return streamProgram(input, output, tile, curve, program, identity);
        });
    return VXEffectsRenderTiles(
        outB, inB, margin, options, [&](const VXRect& tile, const VXRect& area, int32_t) {
            VXEffectsLinearTile t;
            if (VXResult err = VXEffectsDecodeTile(input, area, curve, &t)) return err;
            const int32_t cp = t.colorPlanes;
            try {
                if (cp >= 3) {
                    // Before the gains: clipping is the sensor's (or the file's).
                    if (s.highlightRecovery) applyHighlightRecovery(t, recoveryRadius(s));
                    if (s.lookTable) applyLookTable(t, *s.lookTable, curve);
                    if (!identity)
                        for (int32_t y = 0; y < area.height; ++y)
                            VXEffectsRunPixelProgram(program, t.row(0, y), t.row(1, y), t.row(2, y),
                                                     size_t(area.width));
                    if (s.dehaze != 0) applyDehaze(t, s.dehaze, reach);
                    if (s.clarity != 0) applyClarity(t, luma, s.clarity, reach);
                    if (s.denoiseChroma > 0) applyChromaNoise(t, luma, s.denoiseChroma, chromaNoiseRadius(s));
                    if (s.detailView != VXEffectsDevelopSettings::kDetailViewNone) {
                        showDetailView(t, cp, luma, s);
                        return VXEffectsEncodeTile(t, tile, curve, input, output);
                    }
                    if (s.denoiseLuma > 0 || s.sharpness > 0) applyLumaDetail(t, cp, luma, s);
                    if (s.vibrance != 0) applyVibrance(t, luma, s.vibrance, s.protectSkin, tile);
                    if (hasColorRanges(s)) applyColorRanges(t, luma, s, tile);
                    if (s.purityHighlights > 0 || s.purityShadows > 0)
                        applyPurity(t, luma, s.purityHighlights, s.purityShadows, tile);
                    if (s.grain > 0) applyGrain(t, cp, luma, s.grain, s.scale, tile);
                    if (s.paintMode >= 0) applyPaint(t, cp, luma, s.paintMode, paint, tile);
                } else {
                    // Grey: luminance is the plane itself; colour settings do nothing.
                    VXEffectsPixelProgram grey;
                    grey.luma[0] = 1;
                    grey.luma[1] = grey.luma[2] = 0;
                    grey.gain[0] = float(std::exp2(double(s.exposure)));
                    if (hasToneCurve(s))
                        VXEffectsPixelProgramSetTone(
                            &grey, [&s](double y) { return VXEffectsDevelopToneCurve(s, y); });
                    std::vector<float> zero(size_t(area.width), 0.0f), zero2(size_t(area.width), 0.0f);
                    for (int32_t y = 0; y < area.height; ++y) {
                        std::fill(zero.begin(), zero.end(), 0.0f);
                        std::fill(zero2.begin(), zero2.end(), 0.0f);
                        VXEffectsRunPixelProgram(grey, t.row(0, y), zero.data(), zero2.data(),
                                                 size_t(area.width));
                    }
                    if (s.detailView != VXEffectsDevelopSettings::kDetailViewNone) {
                        showDetailView(t, cp, luma, s);
                        return VXEffectsEncodeTile(t, tile, curve, input, output);
                    }
                    if (s.denoiseLuma > 0 || s.sharpness > 0) applyLumaDetail(t, cp, luma, s);
                    if (s.grain > 0) applyGrain(t, cp, luma, s.grain, s.scale, tile);
                    if (s.paintMode >= 0) applyPaint(t, cp, luma, s.paintMode, paint, tile);
                }
            } catch (const std::bad_alloc&) {
                return VX_LOG_EVENT(kVXErrNoMemory);
            } catch (const cv::Exception&) {
                // The non-local means refused the tile: nothing of it is kept.
                return VX_LOG_EVENT(kVXErrInternal);
            }
            return VXEffectsEncodeTile(t, tile, curve, input, output);
        });
}

// ---- the classic noise reduction's amounts from the photo's noise ------------

namespace {

constexpr int32_t kNoiseTile = 128; // a sampled square of the photo
constexpr int32_t kNoiseTiles = 8;  // at most this many across and down
constexpr int32_t kNoiseBlock = 32; // the places judged flat or not
constexpr float kNoiseFlatShare = 0.3f;

// The median absolute second-difference response of a block of `plane`
// (width w), its pixels all inside the plane's one-pixel border, as the
// standard deviation of white noise that would give it: |N(0, 36 s^2)| has
// its median at 0.6745 * 6 s.
float blockNoise(const std::vector<float>& plane, int32_t w, int32_t x0, int32_t y0, int32_t bw, int32_t bh,
                 std::vector<float>& scratch) {
    scratch.clear();
    for (int32_t y = y0; y < y0 + bh; ++y) {
        const float* a = plane.data() + size_t(y - 1) * size_t(w);
        const float* b = a + w;
        const float* c = b + w;
        for (int32_t x = x0; x < x0 + bw; ++x) {
            const float r = (a[x - 1] + a[x + 1] + c[x - 1] + c[x + 1]) -
                            2.0f * (a[x] + c[x] + b[x - 1] + b[x + 1]) + 4.0f * b[x];
            scratch.push_back(std::fabs(r));
        }
    }
    if (scratch.empty()) return 0;
    auto mid = scratch.begin() + std::ptrdiff_t(scratch.size() / 2);
    std::nth_element(scratch.begin(), mid, scratch.end());
    return *mid / (0.6745f * 6.0f);
}

struct NoiseBlock {
    float luma, chroma;
};

} // namespace

VXResult VXEffectsDevelopMeasureNoise(VXImageRef input, const VXEffectsToneCurve& curve,
                                      VXEffectsDevelopNoise* noise) {
    if (!noise) return VX_LOG_EVENT(kVXErrBadArgument);
    *noise = {};
    const VXRect b = input ? VXImageGetBounds(input) : VXRect{};
    if (!input || b.width < 3 || b.height < 3) return VX_LOG_EVENT(kVXErrBadArgument);
    const PerceptualTables& pt = perceptual();
    const float* weights = curve.lumaWeights();
    // Squares spread evenly over the photo, so a large photo costs what a
    // small one does and every part of it has its say.
    const int32_t tw = std::min(b.width, kNoiseTile), th = std::min(b.height, kNoiseTile);
    const int32_t nx = std::clamp(b.width / tw, 1, kNoiseTiles),
                  ny = std::clamp(b.height / th, 1, kNoiseTiles);
    std::vector<NoiseBlock> blocks;
    try {
        std::vector<float> v, d0, d1, scratch;
        VXEffectsLinearTile t;
        for (int32_t j = 0; j < ny; ++j)
            for (int32_t i = 0; i < nx; ++i) {
                const int32_t x = b.x + (nx > 1 ? int32_t(int64_t(b.width - tw) * i / (nx - 1)) : 0);
                const int32_t y = b.y + (ny > 1 ? int32_t(int64_t(b.height - th) * j / (ny - 1)) : 0);
                if (VXResult err = VXEffectsDecodeTile(input, VXRect{x, y, tw, th}, curve, &t)) return err;
                const int32_t cp = t.colorPlanes;
                const size_t n = size_t(tw) * size_t(th);
                v.resize(n);
                d0.assign(cp >= 3 ? n : 0, 0.0f);
                d1.assign(cp >= 3 ? n : 0, 0.0f);
                std::vector<float> lin(n);
                for (size_t k = 0; k < n; ++k) {
                    if (cp >= 3) {
                        const float r = t.plane(0)[k], g = t.plane(1)[k], bl = t.plane(2)[k];
                        lin[k] = weights[0] * r + weights[1] * g + weights[2] * bl;
                        const float vg = pt.toV(g);
                        d0[k] = pt.toV(r) - vg;
                        d1[k] = pt.toV(bl) - vg;
                    } else {
                        lin[k] = t.plane(0)[k];
                    }
                    v[k] = pt.toV(lin[k]);
                }
                // Blocks inside the square's one-pixel border.
                for (int32_t by = 1; by + 1 < th; by += kNoiseBlock)
                    for (int32_t bx = 1; bx + 1 < tw; bx += kNoiseBlock) {
                        const int32_t bw = std::min(kNoiseBlock, tw - 1 - bx);
                        const int32_t bh = std::min(kNoiseBlock, th - 1 - by);
                        if (bw < 8 || bh < 8) continue;
                        // Clipped or black places have no noise to show.
                        float lo = 1e9f, hi = 0.0f;
                        for (int32_t yy = by - 1; yy <= by + bh; ++yy)
                            for (int32_t xx = bx - 1; xx <= bx + bw; ++xx) {
                                const float l = lin[size_t(yy) * size_t(tw) + size_t(xx)];
                                lo = std::min(lo, l);
                                hi = std::max(hi, l);
                            }
                        if (hi >= 0.99f || lo <= 0.0005f) continue;
                        NoiseBlock nb{blockNoise(v, tw, bx, by, bw, bh, scratch), 0.0f};
                        if (cp >= 3)
                            nb.chroma = 0.5f * (blockNoise(d0, tw, bx, by, bw, bh, scratch) +
                                                blockNoise(d1, tw, bx, by, bw, bh, scratch));
                        blocks.push_back(nb);
                    }
            }
    } catch (const std::bad_alloc&) {
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    if (blocks.empty()) return kVXNoErr;
    // The flattest places: there the response is the grain's alone, where
    // texture elsewhere would pass for noise.
    std::sort(blocks.begin(), blocks.end(),
              [](const NoiseBlock& a, const NoiseBlock& c) { return a.luma < c.luma; });
    const size_t flat = std::max<size_t>(1, size_t(float(blocks.size()) * kNoiseFlatShare));
    std::vector<float> luma(flat), chroma(flat);
    for (size_t k = 0; k < flat; ++k) {
        luma[k] = blocks[k].luma;
        chroma[k] = blocks[k].chroma;
    }
    auto median = [](std::vector<float>& values) {
        auto mid = values.begin() + std::ptrdiff_t(values.size() / 2);
        std::nth_element(values.begin(), mid, values.end());
        return *mid;
    };
    noise->luma = median(luma);
    noise->chroma = median(chroma);
    return kVXNoErr;
}

void VXEffectsDevelopSetClassicNoiseAmounts(const VXEffectsDevelopNoise& noise, VXEffectsDevelopSettings* s) {
    if (!s) return;
    // Each pass's strength set to the noise measured in its own units: the
    // luminance's non-local means 0.002 + 0.07 a^2, the guided filter's
    // flattened deviation 0.1 a^2, the colour pass's 0.002 + 0.3 a^2. On
    // photos with added grain of 2 to 30 in 255 (bench/denoisebench --psnr
    // --classic-sweep) the strength of one measured deviation is at or near
    // the best for each pass. Noise under 0.002 (half a level in 255, what
    // a clean photo's fine texture and coding measure) is left alone: the
    // passes barely act on it, and a step that changes nothing visible
    // would only clutter the history.
    auto amount = [](float strength, float base, float k) {
        return std::clamp(std::sqrt(std::max(0.0f, strength - base) / k), 0.0f, 1.0f);
    };
    s->denoiseLuma =
        s->denoiseVersion == 1 ? amount(noise.luma, 0.002f, 0.07f) : amount(noise.luma, 0.002f, 0.1f);
    s->denoiseChroma = amount(noise.chroma, 0.002f, 0.3f);
}
