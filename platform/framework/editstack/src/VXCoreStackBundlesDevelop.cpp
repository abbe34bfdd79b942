/*
 * Implements the develop bundles of an edit stack: tone and color, curves, lens correction,
 * geometry, HDR look and denoise, each built from filter items plus a few values of its own.
 * Setters store a value and invalidate; renderStackItems turns an input image into an output
 * image; createInfo writes the bundle's own values to a dictionary, and loadInfo and reloadInfo
 * read them back through readOwnKeys after the base class has read its part. The color tone bundle
 * and the lens bundle share one correction routine, and the first stands back while the second is
 * enabled. Automatic tone is measured from pixels at render time and added to the filter, so the
 * stored sliders keep the user's values.
 */
#include "vx/framework/VXCoreStackBundlesDevelop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/rawprocessing/VXLumoraLens.h"

using namespace vxstackcf;

namespace {
constexpr const char* kRawClass = "VXCoreFilterRAWDecodeStage2";
constexpr const char* kColorClass = "VXCoreFilterColorEnhancer";

// Turns NaN and infinity into the fallback. Callers clamp afterwards, and std::clamp alone would
// let a NaN through, because every comparison with NaN is false.
float finiteOr(double v, float fallback) {
    return std::isfinite(v) ? float(v) : fallback;
}
} // namespace

namespace {

// Linear luminance of every `step`th pixel of every `step`th row (plenty
// for percentiles); empty when the image cannot be read.
std::vector<float> lumaSamples(VXImageRef image, VXColorProfileRef profile, int32_t step) {
    std::vector<float> luma;
    if (!image) return luma;
    const auto curve = VXEffectsToneCurve::forProfile(profile);
    const VXRect b = VXImageGetBounds(image);
    // Counts the color planes without transparency: RGBA gives 3 and is weighted as RGB, gray with
    // alpha gives 1 and uses its single plane.
    const int32_t planes = VXImageGetNumPlanes(image) - (VXImageGetTransparency(image) > 0 ? 1 : 0);
    const float* w = curve->lumaWeights();
    for (int32_t y = b.y; y < b.y + b.height; y += step) {
        VXCorePixels row;
        // One failed row gives up the whole sampling. Callers take an empty result as failure, so
        // they never compute percentiles from part of an image.
        if (vxReadPixels(image, VXRect{b.x, y, b.width, 1}, &row)) return {};
        for (int32_t x = 0; x < row.width; x += step) {
            // Samples are interleaved, so the stride is the row's full plane count, alpha
            // included, and not the color count in planes.
            const uint16_t* px = row.samples.data() + size_t(x) * size_t(row.planes);
            luma.push_back(planes >= 3 ? w[0] * curve->decode(px[0]) + w[1] * curve->decode(px[1]) +
                                             w[2] * curve->decode(px[2])
                                       : curve->decode(px[0]));
        }
    }
    return luma;
}

} // namespace

// Finds the six slider values that bring the image's tones close to the preview's. Both images are
// reduced to nine brightness percentiles, and a search then moves the sliders until the developed
// percentiles lie near the preview's. Only the distribution of tones is compared, so the two
// pictures need not have the same size or line up pixel by pixel. Returns false with *out left at
// its defaults when an image can't be read or is almost black.
bool VXCoreStackMatchTone(VXImageRef image, VXColorProfileRef profile, VXImageRef preview,
                          VXColorProfileRef previewProfile, VXCoreStackMatchedTone* out) {
    *out = {};
    // The image's step keeps the sample count near the preview's.
    const int32_t previewStep = 2;
    const double ratio = preview && image
                             ? double(VXImageGetWidth(image)) * VXImageGetHeight(image) /
                                   std::max(1.0, double(VXImageGetWidth(preview)) * VXImageGetHeight(preview))
                             : 1.0;
    // The ratio compares areas and the step is a length, hence the square root. A 6000x4000 image
    // against a 1500x1000 preview gives ratio 16, root 4 and step 8, so both yield 750x500
    // samples. The clamp keeps the step at 1 or more, since a step of 0 would never end the
    // sampling loops.
    const int32_t imageStep = std::clamp(int32_t(std::lround(previewStep * std::sqrt(ratio))), 1, 64);
    std::vector<float> from = lumaSamples(image, profile, imageStep);
    VXColorProfileOwner srgb;
    // A preview without a profile is read as sRGB. The owner is declared outside this branch
    // because previewProfile only borrows the reference, which must last until the preview has
    // been sampled.
    if (!previewProfile && VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()) == kVXNoErr)
        previewProfile = srgb.get();
    std::vector<float> to = lumaSamples(preview, previewProfile, previewStep);
    if (from.empty() || to.empty()) return false;
    std::sort(from.begin(), from.end());
    std::sort(to.begin(), to.end());
    // Fractions of the sorted samples, dark to bright. Index 4 is the median, and the code below
    // relies on that position, so a change to this list must keep 0.5 there or change the index
    // too.
    static constexpr double kAt[] = {0.005, 0.02, 0.1, 0.25, 0.5, 0.75, 0.9, 0.98, 0.995};
    constexpr size_t kN = sizeof(kAt) / sizeof(kAt[0]);
    double x[kN], target[kN];
    // Differences are measured on a 1/2.4 power curve and not in linear light. Linear differences
    // would be ruled by the highlights, and errors in the shadows would hardly count.
    auto perceptual = [](double y) { return std::pow(std::clamp(y, 0.0, 1.0), 1.0 / 2.4); };
    for (size_t i = 0; i < kN; ++i) {
        // The index is capped at the last sample, which matters for very short lists. With 1000
        // samples the fraction 0.995 reads index 995. The image's values stay linear because gain
        // and tone curve are applied to them later; the preview's go straight to the perceptual
        // scale.
        x[i] = from[std::min(from.size() - 1, size_t(kAt[i] * double(from.size())))];
        target[i] = perceptual(to[std::min(to.size() - 1, size_t(kAt[i] * double(to.size())))]);
    }
    // The target was stored on the perceptual scale, so the power 2.4 takes it back to linear
    // light, where the ratio of two medians is an exposure.
    const double median = x[4], targetMedian = std::pow(target[4], 2.4);
    // A median near zero gives no usable ratio for log2. Written as a negated comparison so that
    // NaN is refused as well. The search then starts at the exposure that makes the medians meet:
    // 0.045 against a target of 0.18 is a factor of 4, or +2 EV.
    if (!(median > 1e-6) || !(targetMedian > 1e-6)) return false;
    // The sliders: exposure, contrast, highlights, shadows, whites, blacks.
    double p[6] = {std::clamp(std::log2(targetMedian / median), -5.0, 5.0), 0, 0, 0, 0, 0};
    // Exposure runs from -5 to 5 and the other sliders from -1 to 1, in the same order as p.
    const double lo[6] = {-5, -1, -1, -1, -1, -1}, hi[6] = {5, 1, 1, 1, 1, 1};
    // Cost of one set of sliders: the squared perceptual distance summed over the percentiles,
    // plus a small penalty on every slider but exposure. The gain is applied before the tone
    // curve, so s carries no exposure of its own.
    auto error = [&](const double* q) {
        VXEffectsDevelopSettings s;
        s.contrast = float(q[1]);
        s.highlights = float(q[2]);
        s.shadows = float(q[3]);
        s.whites = float(q[4]);
        s.blacks = float(q[5]);
        const double gain = std::exp2(q[0]);
        double e = 0;
        for (size_t i = 0; i < kN; ++i) {
            const double d = perceptual(VXEffectsDevelopToneCurve(s, gain * x[i])) - target[i];
            e += d * d;
        }
        // Small values are preferred where the tones allow several.
        for (int32_t k = 1; k < 6; ++k)
            e += 1e-4 * q[k] * q[k];
        return e;
    };
    double best = error(p);
    // Searches one slider at a time, up and down, and repeats a step size until no move helps,
    // then halves it. The steps go 0.5, 0.25 and so on to 0.0078125; the next half, 0.0039, ends
    // the loop. Exposure moves by twice the step because its range is wider. An accepted move
    // changes p at once, so the next slider starts from it.
    for (double step = 0.5; step > 0.004; step *= 0.5) {
        for (bool improved = true; improved;) {
            improved = false;
            for (int32_t k = 0; k < 6; ++k)
                for (double sign : {1.0, -1.0}) {
                    double q[6];
                    std::copy(p, p + 6, q);
                    // At the edge of its range a slider is clamped back to where it was, the error
                    // comes out equal and the move is not taken.
                    q[k] = std::clamp(q[k] + sign * step * (k == 0 ? 2.0 : 1.0), lo[k], hi[k]);
                    const double e = error(q);
                    // The margin asks for a real gain. Without it, rounding noise could keep the
                    // inner loop finding improvements and going round.
                    if (e < best - 1e-12) {
                        best = e;
                        std::copy(q, q + 6, p);
                        improved = true;
                    }
                }
        }
    }
    *out = {float(p[0]), float(p[1]), float(p[2]), float(p[3]), float(p[4]), float(p[5])};
    return true;
}

// Exposure in EV that brings the median luminance to 0.18, held back so that bright areas keep
// their detail. A median of 0.045 asks for log2(0.18 / 0.045) = 2 EV, but if the 99.9th percentile
// is 0.5 only log2(1 / 0.5) = 1 EV is allowed, and 1 is returned. A bright picture gives a
// negative value. A null, unreadable or nearly black image gives 0, meaning no change.
float VXCoreStackAutoToneExposure(VXImageRef image, VXColorProfileRef profile) {
    if (!image) return 0;
    std::vector<float> luma = lumaSamples(image, profile, 2);
    if (luma.empty()) return 0;
    // nth_element puts just the wanted rank in place, which is cheaper than a full sort. It
    // reorders luma, but that doesn't disturb the second call, since a rank doesn't depend on the
    // order the samples start in.
    auto at = [&luma](double fraction) {
        const size_t k = std::min(luma.size() - 1, size_t(fraction * double(luma.size())));
        std::nth_element(luma.begin(), luma.begin() + std::ptrdiff_t(k), luma.end());
        return luma[k];
    };
    const float median = at(0.5), top = at(0.999);
    if (!(median > 1e-6f)) return 0;
    double ev = std::log2(0.18 / median);
    // No more than a thousandth pushed past white.
    if (top > 0) ev = std::min(ev, std::log2(1.0 / top));
    return float(std::clamp(ev, -5.0, 5.0));
}

VXCoreStackBundleColorTone::VXCoreStackBundleColorTone() {
    insertFilterWithClassNameAtIndex(QString::fromLatin1(kRawClass), -1);
    insertFilterWithClassNameAtIndex(QString::fromLatin1(kColorClass), -1);
}

VXCoreStackItem* VXCoreStackBundleColorTone::rawStackItem() const {
    return stackItemWithClassID(QString::fromLatin1(kRawClass));
}
VXCoreStackItem* VXCoreStackBundleColorTone::colorStackItem() const {
    return stackItemWithClassID(QString::fromLatin1(kColorClass));
}

// The tone properties below go through this pair. When the raw item is missing, reading gives the
// fallback and writing does nothing.
float VXCoreStackBundleColorTone::rawValue(const char* key, float fallback) const {
    VXCoreStackItem* item = rawStackItem();
    return item ? item->paramFloat(key, fallback) : fallback;
}
void VXCoreStackBundleColorTone::setRawValue(const char* key, float value) {
    if (VXCoreStackItem* item = rawStackItem()) item->setParamFloat(key, value);
}

QString VXCoreStackBundleColorTone::cameraProfile() const {
    VXCoreStackItem* item = rawStackItem();
    return item ? item->paramString("RAWDecodeCameraProfileKey") : QString();
}

void VXCoreStackBundleColorTone::setCameraProfile(const QString& name) {
    if (VXCoreStackItem* item = rawStackItem())
        item->setParamCFString("RAWDecodeCameraProfileKey", str(name).get());
}

float VXCoreStackBundleColorTone::exposure() const {
    return rawValue("ToneEnhancerExposure");
}
void VXCoreStackBundleColorTone::setExposure(float ev) {
    setRawValue("ToneEnhancerExposure", ev);
}
float VXCoreStackBundleColorTone::contrast() const {
    return rawValue("ToneEnhancerContrast");
}
void VXCoreStackBundleColorTone::setContrast(float value) {
    setRawValue("ToneEnhancerContrast", value);
}
float VXCoreStackBundleColorTone::hilites() const {
    return rawValue("ToneEnhancerHilites");
}
void VXCoreStackBundleColorTone::setHilites(float value) {
    setRawValue("ToneEnhancerHilites", value);
}
float VXCoreStackBundleColorTone::midtones() const {
    return rawValue("ToneEnhancerMidtones");
}
void VXCoreStackBundleColorTone::setMidtones(float value) {
    setRawValue("ToneEnhancerMidtones", value);
}
float VXCoreStackBundleColorTone::shadows() const {
    return rawValue("ToneEnhancerShadows");
}
void VXCoreStackBundleColorTone::setShadows(float value) {
    setRawValue("ToneEnhancerShadows", value);
}
float VXCoreStackBundleColorTone::whites() const {
    return rawValue("ToneEnhancerWhites");
}
void VXCoreStackBundleColorTone::setWhites(float value) {
    setRawValue("ToneEnhancerWhites", value);
}
float VXCoreStackBundleColorTone::blacks() const {
    return rawValue("ToneEnhancerBlacks");
}
void VXCoreStackBundleColorTone::setBlacks(float value) {
    setRawValue("ToneEnhancerBlacks", value);
}

// Matching needs a photo stack that has a preview picture. Other kinds of controller, or none,
// fail the cast and give false.
bool VXCoreStackBundleColorTone::supportsAiMatch() const {
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(stackCtrlr());
    return pc && pc->matchPreview();
}

void VXCoreStackBundleColorTone::setAutoTone(int32_t mode) {
    // Matching needs the raw's embedded picture: without one, manual.
    const int32_t m = mode == 1 || (mode == 2 && supportsAiMatch()) ? mode : 0;
    // Compared after the mode has been resolved, so asking for matching without a preview while
    // already on manual causes no new render.
    if (m == mAutoTone) return;
    mAutoTone = m;
    invalidate(2, 2);
}

void VXCoreStackBundleColorTone::setAutoToneFade(float fade) {
    // A fade that is NaN or infinite counts as full strength. The value scales the automatic
    // amounts in renderStackItems: an automatic +2 EV at fade 0.5 adds 1 EV.
    const float f = std::isfinite(fade) ? std::clamp(fade, 0.0f, 1.0f) : 1.0f;
    if (f == mAutoToneFade) return;
    mAutoToneFade = f;
    invalidate(2, 2);
}

QString VXCoreStackBundleColorTone::autoToneString(int32_t mode) {
    switch (mode) {
    case 1:
        return QStringLiteral("AI Auto");
    case 2:
        return QStringLiteral("AI Match");
    default:
        return QStringLiteral("Manual");
    }
}

// Finds the light that relative temperature and tint are measured from. The photo's own as-shot
// white comes first, then the one kept from an earlier save or archive, then the fixed reference
// with no tint. Conversions between the Kelvin and relative sliders have to use the same reference
// in both directions, or a value would drift each time the mode is switched.
void VXCoreStackBundleColorTone::referenceWhite(float* kelvin, float* tint) const {
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(stackCtrlr());
    if (pc && pc->asShotWhite(kelvin, tint)) return;
    if (mAsShotKelvin > 0) {
        *kelvin = mAsShotKelvin;
        *tint = mAsShotTint;
        return;
    }
    *kelvin = VXCoreFilterRAWDecodeStage2::kReferenceKelvin;
    *tint = 0;
}

bool VXCoreStackBundleColorTone::isRaw() const {
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(stackCtrlr());
    // Passes null pointers because only the answer matters here: a photo that has an as-shot white
    // counts as raw, even if the stored flag is not set.
    return mIsRaw || (pc && pc->asShotWhite(nullptr, nullptr));
}

// Copies the photo's as-shot white into the bundle so that it can be archived. When the controller
// has none to give, a value kept earlier stays.
void VXCoreStackBundleColorTone::keepAsShotWhite() {
    float kelvin = 0, tint = 0;
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(stackCtrlr());
    if (pc && pc->asShotWhite(&kelvin, &tint)) {
        mAsShotKelvin = kelvin;
        mAsShotTint = tint;
    }
}

int32_t VXCoreStackBundleColorTone::whiteBalance() const {
    VXCoreStackItem* item = rawStackItem();
    return item ? item->paramInt("RAWDecodeWhiteBalanceKey", kVXWBAsShot) : kVXWBAsShot;
}

void VXCoreStackBundleColorTone::setWhiteBalance(int32_t preset) {
    VXCoreStackItem* item = rawStackItem();
    if (!item) return;
    item->setParamInt("RAWDecodeWhiteBalanceKey", preset);
    // The Kelvin sliders override a preset's light: choosing a preset while
    // they show moves them to its light (As Shot: the photo's own).
    if (!item->paramBool("RAWDecodeUseKelvinKey")) return;
    float kelvin = VXCoreFilterRAWDecodeStage2::presetKelvin(preset), tint = 0;
    if (preset == kVXWBAsShot) referenceWhite(&kelvin, &tint);
    // A preset without a light of its own leaves the Kelvin sliders where they are.
    if (kelvin <= 0) return;
    item->setParamFloat("RAWDecodeTempKelvinKey", kelvin);
    item->setParamFloat("RAWDecodeTintKelvinKey", tint);
}

void VXCoreStackBundleColorTone::setAutoColor(bool on) {
    if (on == mAutoColor) return;
    mAutoColor = on;
    // Switching automatic color off goes back to As Shot, not to the preset that was active before
    // it was switched on.
    setWhiteBalance(on ? kVXWBAuto : kVXWBAsShot);
    invalidate(2, 2);
}

bool VXCoreStackBundleColorTone::customWB() const {
    return whiteBalance() == kVXWBCustom;
}

// Switching off acts only while the custom balance is active, so it doesn't undo another preset
// the user has chosen meanwhile.
void VXCoreStackBundleColorTone::setCustomWB(bool on) {
    if (on)
        setWhiteBalance(kVXWBCustom);
    else if (customWB())
        setWhiteBalance(kVXWBAsShot);
}

// Stores picked channel gains and makes them the only white balance in effect. Each gain is
// limited to 0.05 to 20, and one that is zero, negative or not finite becomes 1: {2, 0, 50} is
// stored as {2, 1, 20}.
void VXCoreStackBundleColorTone::setCustomWBGains(const float gains[3]) {
    VXCoreStackItem* item = rawStackItem();
    if (!item) return;
    VXVec3F g{1, 1, 1};
    float* out[3] = {&g.x, &g.y, &g.z};
    for (int32_t c = 0; c < 3; ++c)
        *out[c] = std::isfinite(gains[c]) && gains[c] > 0 ? std::clamp(gains[c], 0.05f, 20.0f) : 1.0f;
    item->setParamVXVec3F("RAWDecodeCustomWBGains", g);
    // The picked gains replace any slider shift.
    item->setParamFloat("ColorEnhancerTemp", 0);
    item->setParamFloat("ColorEnhancerTint", 0);
    // Switched off before the preset is set, because setWhiteBalance may move the Kelvin sliders
    // while this flag is on.
    item->setParamBool("RAWDecodeUseKelvinKey", false);
    setWhiteBalance(kVXWBCustom);
}

bool VXCoreStackBundleColorTone::useKelvin() const {
    VXCoreStackItem* item = rawStackItem();
    return item && item->paramBool("RAWDecodeUseKelvinKey");
}

// Switches between the Kelvin sliders and the relative ones and converts the current values, so
// the picture keeps its balance as far as the two scales allow. The flag is written last: until
// then the helpers called here still see the old mode.
void VXCoreStackBundleColorTone::setUseKelvin(bool on) {
    VXCoreStackItem* item = rawStackItem();
    if (!item || on == useKelvin()) return;
    float refK = 0, refT = 0;
    referenceWhite(&refK, &refT);
    if (on) {
        float k = 0, t = 0;
        VXCoreFilterRAWDecodeStage2::relativeToKelvin(
            item->paramFloat("ColorEnhancerTemp"), item->paramFloat("ColorEnhancerTint"), &k, &t, refK, refT);
        // A preset's light is where the Kelvin sliders start (As Shot: the
        // photo's own light).
        if (const float preset = VXCoreFilterRAWDecodeStage2::presetKelvin(whiteBalance()); preset > 0) {
            k = float(1e6 / std::max(1.0, 1e6 / preset + (1e6 / k - 1e6 / refK)));
            t -= refT;
        }
        item->setParamFloat("RAWDecodeTempKelvinKey", k);
        item->setParamFloat("RAWDecodeTintKelvinKey", t);
    } else {
        // The Kelvin values must be read before setWhiteBalance below. The Kelvin flag is still on
        // at that point, so that call moves the Kelvin sliders to the photo's own light.
        float temp = 0, tint = 0;
        VXCoreFilterRAWDecodeStage2::kelvinToRelative(item->paramFloat("RAWDecodeTempKelvinKey"),
                                                      item->paramFloat("RAWDecodeTintKelvinKey"), &temp,
                                                      &tint, refK, refT);
        item->setParamFloat("ColorEnhancerTemp", temp);
        item->setParamFloat("ColorEnhancerTint", tint);
        // The relative values were just computed against the reference white, so the preset has to
        // go back to As Shot. Left in place, its light would be added on top of them.
        setWhiteBalance(kVXWBAsShot);
    }
    item->setParamBool("RAWDecodeUseKelvinKey", on);
}

// Returns the temperature on the scale asked for. When that scale is the active one the stored
// value is returned as it is; otherwise both sliders are converted against the reference white,
// because a conversion needs temperature and tint together. Nothing is stored, so reading doesn't
// switch the mode.
float VXCoreStackBundleColorTone::temperature(bool kelvin) const {
    VXCoreStackItem* item = rawStackItem();
    if (!item) return 0;
    if (kelvin == useKelvin())
        return kelvin ? item->paramFloat("RAWDecodeTempKelvinKey") : item->paramFloat("ColorEnhancerTemp");
    float a = 0, b = 0, refK = 0, refT = 0;
    referenceWhite(&refK, &refT);
    if (kelvin)
        VXCoreFilterRAWDecodeStage2::relativeToKelvin(
            item->paramFloat("ColorEnhancerTemp"), item->paramFloat("ColorEnhancerTint"), &a, &b, refK, refT);
    else
        VXCoreFilterRAWDecodeStage2::kelvinToRelative(item->paramFloat("RAWDecodeTempKelvinKey"),
                                                      item->paramFloat("RAWDecodeTintKelvinKey"), &a, &b,
                                                      refK, refT);
    return a;
}

// Works as temperature() does but returns the second converted value.
float VXCoreStackBundleColorTone::tint(bool kelvin) const {
    VXCoreStackItem* item = rawStackItem();
    if (!item) return 0;
    if (kelvin == useKelvin())
        return kelvin ? item->paramFloat("RAWDecodeTintKelvinKey") : item->paramFloat("ColorEnhancerTint");
    float a = 0, b = 0, refK = 0, refT = 0;
    referenceWhite(&refK, &refT);
    if (kelvin)
        VXCoreFilterRAWDecodeStage2::relativeToKelvin(
            item->paramFloat("ColorEnhancerTemp"), item->paramFloat("ColorEnhancerTint"), &a, &b, refK, refT);
    else
        VXCoreFilterRAWDecodeStage2::kelvinToRelative(item->paramFloat("RAWDecodeTempKelvinKey"),
                                                      item->paramFloat("RAWDecodeTintKelvinKey"), &a, &b,
                                                      refK, refT);
    return b;
}

// Writing on the scale that is not active switches the mode first. setUseKelvin converts the other
// slider too, so setting a Kelvin temperature doesn't leave the tint behind on the relative scale.
void VXCoreStackBundleColorTone::setTemperature(bool kelvin, float value) {
    VXCoreStackItem* item = rawStackItem();
    if (!item) return;
    if (kelvin != useKelvin()) setUseKelvin(kelvin);
    item->setParamFloat(kelvin ? "RAWDecodeTempKelvinKey" : "ColorEnhancerTemp", value);
}

void VXCoreStackBundleColorTone::setTint(bool kelvin, float value) {
    VXCoreStackItem* item = rawStackItem();
    if (!item) return;
    if (kelvin != useKelvin()) setUseKelvin(kelvin);
    item->setParamFloat(kelvin ? "RAWDecodeTintKelvinKey" : "ColorEnhancerTint", value);
}

// Renders in a fixed order: hot pixels, lens, automatic tone measurement, then the enabled items
// one after another, each fed with the last one's output. Tone is measured after the lens step, on
// the same pixels the raw filter will get.
VXResult VXCoreStackBundleColorTone::renderStackItems(const VXCoreStackCreateImageParams& params,
                                                      VXCoreImage* input, VXCoreImage** outImage) {
    const VXCoreStackCtrlr* ctrlr = stackCtrlr();
    VXColorProfileRef profile = ctrlr ? ctrlr->colorProfile() : nullptr;
    // Hot pixels first: they are the sensor's, before any other step spreads
    // them.
    VXCoreImageOwner cleaned;
    if (VXCoreStackItem* raw = rawStackItem();
        input && raw && raw->enabled() && raw->paramBool("RAWDecodeRemoveHotPixelsKey")) {
        VXImageRef from = input->vxImage();
        VXImageOwner to;
        if (VXResult err = vxCreateImageLike(from, VXImageGetBounds(from), to.out()))
            return VX_LOG_EVENT(err);
        if (VXResult err = VXEffectsRemoveHotPixels(from, to.get(), VXEffectsGetDefaultRenderOptions()))
            return err;
        // From here on input only borrows an image. cleaned and, further down, corrected own the
        // images and therefore live to the end of the function.
        cleaned.reset(VXCoreImage::imageAdoptingVXImage(to.release()));
        input = cleaned.get();
    }
    VXCoreImageOwner corrected;
    if (VXResult err = correctLens(input, profile, params.completeScaleFactor(), &corrected)) return err;
    input = corrected.get();
    // Automatic tone's values, faded, on top of the sliders'.
    VXCoreStackMatchedTone autoValues;
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(ctrlr);
    // When matching fails, the values stay at zero and the picture keeps just its sliders. The
    // branch below serves mode 1, and also mode 2 read from an archive while the controller has no
    // preview.
    if (mAutoTone == 2 && input && pc && pc->matchPreview()) {
        if (VXCoreStackMatchTone(input->vxImage(), profile, pc->matchPreview(), pc->matchPreviewProfile(),
                                 &autoValues))
            for (float* v : {&autoValues.exposure, &autoValues.contrast, &autoValues.highlights,
                             &autoValues.shadows, &autoValues.whites, &autoValues.blacks})
                *v *= mAutoToneFade;
    } else if (mAutoTone != 0 && input) {
        // Matched without a picture to match: the automatic exposure.
        autoValues.exposure = VXCoreStackAutoToneExposure(input->vxImage(), profile) * mAutoToneFade;
    }
    // current needs a reference of its own, because it gives one up each time the loop replaces
    // it.
    VXCoreImageOwner current(VXCoreRetain(input));
    for (VXCoreStackItem* item : mItems) {
        if (!item->enabled()) continue;
        VXCoreFilter* made = nullptr;
        if (VXResult err = item->createFilter(&made)) return err;
        VXCoreFilterOwner filter(made);
        filter.get()->setScaleFactor(params.lengthScaleFactor());
        filter.get()->setColorProfile(profile);
        // The raw filter gets what its item's parameters don't hold: the light that its balance is
        // relative to, the detail view and the HDR merge state.
        if (auto* raw = dynamic_cast<VXCoreFilterRAWDecodeStage2*>(filter.get())) {
            float refK = 0, refT = 0;
            referenceWhite(&refK, &refT);
            raw->setReferenceWhite(refK, refT);
            raw->setDetailView(mDetailView);
            raw->setHDRMerge(isHDRMerge());
        } else if (mDetailView != VXEffectsDevelopSettings::kDetailViewNone) {
            // A detail view shows what the detail passes made, nothing after.
            continue;
        }
        // The automatic values go into the filter made for this render, never into the item. The
        // user's sliders therefore stay as set, and the automatic part is computed afresh each
        // time.
        if (item == rawStackItem()) {
            const std::pair<const char*, float> added[] = {
                {"ToneEnhancerExposure", autoValues.exposure},  {"ToneEnhancerContrast", autoValues.contrast},
                {"ToneEnhancerHilites", autoValues.highlights}, {"ToneEnhancerShadows", autoValues.shadows},
                {"ToneEnhancerWhites", autoValues.whites},      {"ToneEnhancerBlacks", autoValues.blacks}};
            for (const auto& [key, value] : added) {
                if (value == 0) continue;
                // Compares pointers, not text. That works because key comes out of this very
                // array, so only its first entry matches. Exposure is limited to 5 and the others
                // to 1: an exposure slider at 4 with an automatic +2 gives 5, and contrast 0.8
                // with +0.5 gives 1.
                const float limit = key == added[0].first ? 5.0f : 1.0f;
                filter.get()->setParamFloat(key, std::clamp(item->paramFloat(key) + value, -limit, limit));
            }
        }
        filter.get()->setInputImageAtIndex(current.get(), 0);
        VXCoreImage* next = nullptr;
        if (VXResult err = filter.get()->outputImage(&next)) return err;
        current.reset(next);
    }
    // The image handed over as the unedited one is already cleaned and lens-corrected, so both
    // sides have the same geometry and wouldn't show double edges when mixed.
    return applyOpacity(input, current.get(), outImage);
}

namespace {

// The lens corrections of a develop bundle: the database's for the lens
// the stack's photo names (a lens maker and model given override the
// photo's), then the raw item's manual distortion and vignette.
VXResult correctLensWith(VXCoreImage* input, VXColorProfileRef profile, const VXCoreStackItem* raw,
                         const VXCoreStackCtrlr* ctrlr, const std::string& lensMaker,
                         const std::string& lensModel, float scale, VXCoreImageOwner* out) {
    // The result starts as the input itself. If no correction applies, the caller gets the same
    // image back with one more reference and no pixels are copied.
    out->reset(VXCoreRetain(input));
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    // A missing or disabled raw item switches the manual corrections off by giving zeros. The
    // midpoint is read regardless, since it is used only when the vignette amount is not zero.
    const float distortion = raw && raw->enabled() ? raw->paramFloat("RAWDecodeDistortionKey") : 0.0f;
    const float vignette = raw && raw->enabled() ? raw->paramFloat("RAWDecodeVignetteKey") : 0.0f;
    const float midpoint = raw ? raw->paramFloat("RAWDecodeVignetteMidPointKey") : 0.0f;
    const float purple = raw && raw->enabled() ? raw->paramFloat("RAWDecodeDefringePurpleKey") : 0.0f;
    const float green = raw && raw->enabled() ? raw->paramFloat("RAWDecodeDefringeGreenKey") : 0.0f;
    VXLumoraLensQuery lens;
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(ctrlr);
    // A lens profile the user chose applies even where the photo's own
    // lens is not corrected by default.
    bool automatic = pc && (pc->lensCorrectionEnabled() || !lensModel.empty());
    if (automatic) {
        const bool named = pc->originalLensData(&lens) == kVXNoErr;
        // A chosen lens replaces just maker and model. Whatever else the photo supplied for the
        // query stays, and a chosen model is enough to go on even when the photo names no lens.
        if (!lensModel.empty()) {
            lens.lensMaker = lensMaker;
            lens.lensModel = lensModel;
        }
        automatic = named || !lensModel.empty();
    }
    // Runs one correction from the current result into a new image of the same size and makes that
    // the result. If the correction reports that it changed nothing, the new image is dropped and
    // the former result stays. The source belongs to out, so out must not be replaced before the
    // correction has finished. On an error out still holds the last finished result.
    auto step = [out](const std::function<VXResult(VXImageRef, VXImageRef, bool*)>& correct) -> VXResult {
        VXImageRef from = out->get()->vxImage();
        VXImageOwner to;
        if (VXResult err = vxCreateImageLike(from, VXImageGetBounds(from), to.out()))
            return VX_LOG_EVENT(err);
        bool applied = true;
        if (VXResult err = correct(from, to.get(), &applied)) return err;
        if (applied) out->reset(VXCoreImage::imageAdoptingVXImage(to.release()));
        return kVXNoErr;
    };
    // The database's corrections for the photo's lens (an unknown lens
    // changes nothing), then the manual ones on top.
    if (automatic)
        if (VXResult err = step([&lens](VXImageRef from, VXImageRef to, bool* applied) {
                return VXLumoraCorrectLens(from, to, lens, kVXLumoraCorrectAll, false, applied);
            }))
            return err;
    // The finite check is needed because NaN also compares as different from zero.
    if (std::isfinite(distortion) && distortion != 0)
        if (VXResult err = step([distortion](VXImageRef from, VXImageRef to, bool*) {
                return VXEffectsLensDistortion(from, to, distortion, VXEffectsGetDefaultRenderOptions());
            }))
            return err;
    if (std::isfinite(vignette) && vignette != 0) {
        const auto curve = VXEffectsToneCurve::forProfile(profile);
        if (VXResult err = step([&](VXImageRef from, VXImageRef to, bool*) {
                return VXEffectsLensVignette(from, to, vignette, midpoint, *curve,
                                             VXEffectsGetDefaultRenderOptions());
            }))
            return err;
    }
    // Fringes last: along the edges the corrections above left.
    if ((std::isfinite(purple) && purple > 0) || (std::isfinite(green) && green > 0)) {
        const auto curve = VXEffectsToneCurve::forProfile(profile);
        if (VXResult err = step([&](VXImageRef from, VXImageRef to, bool*) {
                return VXEffectsLensDefringe(from, to, purple, green, scale, *curve,
                                             VXEffectsGetDefaultRenderOptions());
            }))
            return err;
    }
    return kVXNoErr;
}

} // namespace

// Switching a view on replaces the one showing; switching off works only for the view that is
// showing. With the edges view up, switching the luma view off changes nothing and returns false.
// The view is a display state: createInfo doesn't write it and operator== doesn't compare it.
bool VXCoreStackBundleColorTone::showDetailView(int32_t view, bool on) {
    const int32_t next =
        on ? view : (mDetailView == view ? int32_t(VXEffectsDevelopSettings::kDetailViewNone) : mDetailView);
    if (next == mDetailView) return false;
    mDetailView = next;
    invalidate(0, 0);
    return true;
}

bool VXCoreStackBundleColorTone::setShowLumaOnly(bool on) {
    return showDetailView(VXEffectsDevelopSettings::kDetailViewLuma, on);
}

bool VXCoreStackBundleColorTone::setShowChromaOnly(bool on) {
    return showDetailView(VXEffectsDevelopSettings::kDetailViewChroma, on);
}

bool VXCoreStackBundleColorTone::setShowEdgesOnly(bool on) {
    return showDetailView(VXEffectsDevelopSettings::kDetailViewEdges, on);
}

VXResult VXCoreStackBundleColorTone::correctLens(VXCoreImage* input, VXColorProfileRef profile, float scale,
                                                 VXCoreImageOwner* out) const {
    // A lens-correction bundle of the stack that is switched on corrects the
    // lens instead (the one every photo has waits switched off until the
    // user's first change).
    const auto* pc = dynamic_cast<const PCStackCtrlr*>(stackCtrlr());
    const VXCoreStackBundle* lens =
        pc ? pc->findBundle(QString::fromLatin1(PCModel::kBundleLensCorrection)) : nullptr;
    // Only one bundle may correct the lens, otherwise distortion would be straightened twice.
    // While the lens bundle is enabled, this bundle's manual distortion, vignette and defringe are
    // skipped along with the database correction.
    if (lens && lens->enabled()) {
        out->reset(VXCoreRetain(input));
        return input ? kVXNoErr : VX_LOG_EVENT(kVXErrInternal);
    }
    return correctLensWith(input, profile, rawStackItem(), stackCtrlr(), std::string(), std::string(), scale,
                           out);
}

VXResult VXCoreStackBundleColorTone::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                                CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::createInfo(delegate, info)) return err;
    // Refreshed before writing, so that the archive carries the as-shot light and referenceWhite
    // can still use it when the photo no longer supplies one.
    keepAsShotWhite();
    if (mAsShotKelvin > 0) {
        setFloat(info, "AsShotKelvin", mAsShotKelvin);
        setFloat(info, "AsShotTint", mAsShotTint);
    }
    setInt(info, "AutoTone", mAutoTone);
    setFloat(info, "AutoToneFade", mAutoToneFade);
    setBool(info, "AutoColor", mAutoColor);
    setBool(info, "IsRaw", mIsRaw);
    return kVXNoErr;
}

void VXCoreStackBundleColorTone::readOwnKeys(CFDictionaryRef info) {
    // Assigned directly, not through setAutoTone: a stored mode 2 is kept even if no preview is
    // available at this moment, and rendering then uses the automatic exposure. Unknown modes
    // become manual.
    const int32_t tone = toInt(get(info, "AutoTone"), 0);
    mAutoTone = tone == 1 || tone == 2 ? tone : 0;
    mAutoToneFade = std::clamp(finiteOr(toDouble(get(info, "AutoToneFade"), 1.0), 1.0f), 0.0f, 1.0f);
    mAutoColor = toBool(get(info, "AutoColor"), false);
    // A dictionary without this key leaves the flag as it is, while the keys above fall back to
    // fixed defaults.
    mIsRaw = toBool(get(info, "IsRaw"), mIsRaw);
    // A kept as-shot light outside the Kelvin range, NaN or infinite is none.
    const double kelvin = toDouble(get(info, "AsShotKelvin"), 0.0);
    const double tint = toDouble(get(info, "AsShotTint"), 0.0);
    if (std::isfinite(kelvin) && kelvin >= VXCoreFilterRAWDecodeStage2::kTempKelvinMin &&
        kelvin <= VXCoreFilterRAWDecodeStage2::kTempKelvinMax && std::isfinite(tint)) {
        mAsShotKelvin = float(kelvin);
        mAsShotTint = float(std::clamp(tint, -150.0, 150.0));
    }
    invalidate(2, 2);
}

VXResult VXCoreStackBundleColorTone::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::loadInfo(delegate, info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleColorTone::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::reloadInfo(info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

// Returns the automatic settings to their defaults. The as-shot light and the raw flag stay,
// because they describe the photo and not an edit.
VXResult VXCoreStackBundleColorTone::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    mAutoTone = 0;
    mAutoToneFade = 1.0f;
    mAutoColor = false;
    invalidate(2, 2);
    return kVXNoErr;
}

bool VXCoreStackBundleColorTone::operator==(const VXCoreStackBundle& other) const {
    // A bundle of another type fails the cast and is unequal. The base comparison is called by its
    // qualified name, since a plain comparison would come back into this operator.
    const auto* tone = dynamic_cast<const VXCoreStackBundleColorTone*>(&other);
    return tone && VXCoreStackBundle::operator==(other) && mAutoTone == tone->mAutoTone &&
           mAutoToneFade == tone->mAutoToneFade && mAutoColor == tone->mAutoColor && mIsRaw == tone->mIsRaw;
}

// ---- tone enhancer ----------------------------------------------------------

VXCoreStackBundleToneEnhancer::VXCoreStackBundleToneEnhancer() {
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterToneEnhancer"), -1);
    for (int32_t t = 0; t < 4; ++t)
        mLiveCurves[size_t(t)] = new VXBezierCurve(t, kGridSize, kSlotCount);
    mLiveTables = std::make_shared<VXCoreStackCurveTables>();
}

VXCoreStackBundleToneEnhancer::~VXCoreStackBundleToneEnhancer() {
    // The curves are reference counted, so the references taken by new in the constructor are
    // given back with Release and not with delete.
    for (VXBezierCurve* c : mLiveCurves)
        if (c) c->Release();
}

// Replaces one live curve and rebuilds the lookup tables for the four together. Live curves are
// copies used for rendering, apart from the bundle's set curves, so a curve can be previewed while
// it is dragged. Passing null goes back to the set curve of that type; a type outside 0 to 3 is
// ignored.
void VXCoreStackBundleToneEnhancer::updateCurves(int32_t type, VXBezierCurve* curve) {
    if (type < 0 || type >= 4) return;
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        if (curve)
            *mLiveCurves[size_t(type)] = *curve;
        else
            *mLiveCurves[size_t(type)] = *this->curve(type);
        // The assignment may bring along the type of the source curve, so the slot's own type is
        // put back before the tables are built.
        mLiveCurves[size_t(type)]->setType(type);
        VXBezierCurve* const curves[4] = {mLiveCurves[0], mLiveCurves[1], mLiveCurves[2], mLiveCurves[3]};
        // A new set of tables replaces the old pointer instead of changing tables in place, so a
        // holder of the earlier shared pointer keeps a complete, consistent set.
        mLiveTables = VXCoreStackBundleCurvesData::createCurveTables(curves);
    }
    // Called after the lock is released, so that anything it sets off can take mLiveMutex itself,
    // as prepareFilter does.
    invalidate(2, 2);
}

void VXCoreStackBundleToneEnhancer::updateCurves(VXBezierCurve* composite, VXBezierCurve* red,
                                                 VXBezierCurve* green, VXBezierCurve* blue) {
    VXBezierCurve* const given[4] = {composite, red, green, blue};
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        // The four curves change under one lock and the tables are built once, so a render sees
        // either the old set or the new one and no mixture. The array order, composite, red,
        // green, blue, is also the numbering of the types.
        for (int32_t t = 0; t < 4; ++t) {
            *mLiveCurves[size_t(t)] = given[t] ? *given[t] : *curve(t);
            mLiveCurves[size_t(t)]->setType(t);
        }
        VXBezierCurve* const curves[4] = {mLiveCurves[0], mLiveCurves[1], mLiveCurves[2], mLiveCurves[3]};
        mLiveTables = VXCoreStackBundleCurvesData::createCurveTables(curves);
    }
    invalidate(2, 2);
}

// Four nulls make each live curve a copy of its set curve. To be called whenever the set curves
// have been changed from outside the live path.
void VXCoreStackBundleToneEnhancer::liveFromSet() {
    updateCurves(nullptr, nullptr, nullptr, nullptr);
}

void VXCoreStackBundleToneEnhancer::setAutoAdjust(bool on, bool) {
    if (mAutoAdjust == on) return;
    mAutoAdjust = on;
    invalidate(2, 2);
}

// Adds to a new filter what its item's parameters don't hold: the curve tables and, if switched
// on, the automatic exposure. Other kinds of filter are left alone.
void VXCoreStackBundleToneEnhancer::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem* item,
                                                  VXCoreFilter* filter, VXCoreImage* input) {
    auto* tone = dynamic_cast<VXCoreFilterToneEnhancer*>(filter);
    if (!tone) return;
    {
        std::lock_guard<std::mutex> lock(mLiveMutex);
        tone->setCurveTables(mLiveTables);
    }
    if (mAutoAdjust && input) {
        const VXCoreStackCtrlr* ctrlr = stackCtrlr();
        const float ev =
            VXCoreStackAutoToneExposure(input->vxImage(), ctrlr ? ctrlr->colorProfile() : nullptr);
        // The sum goes to the filter only, so the slider keeps its value. A slider at 4 with an
        // automatic 2 EV is limited to 5.
        tone->setParamFloat("ToneEnhancerExposure",
                            std::clamp(item->paramFloat("ToneEnhancerExposure") + ev, -5.0f, 5.0f));
    }
}

VXResult VXCoreStackBundleToneEnhancer::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                                   CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::createInfo(delegate, info)) return err;
    setBool(info, "AutoAdjust", mAutoAdjust);
    writeCurvesInfo(info);
    return kVXNoErr;
}

void VXCoreStackBundleToneEnhancer::readOwnKeys(CFDictionaryRef info) {
    mAutoAdjust = toBool(get(info, "AutoAdjust"), false);
    readCurvesInfo(info);
    // Must follow readCurvesInfo, since the live curves are copied from the set curves that it has
    // just read.
    liveFromSet();
}

VXResult VXCoreStackBundleToneEnhancer::loadInfo(IVXCoreStackLoadArchiveDelete* delegate,
                                                 CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::loadInfo(delegate, info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleToneEnhancer::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::reloadInfo(info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleToneEnhancer::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    mAutoAdjust = false;
    resetCurves();
    // Copies the curves that resetCurves has just restored, and also invalidates, so no further
    // call is needed here.
    liveFromSet();
    return kVXNoErr;
}

bool VXCoreStackBundleToneEnhancer::operator==(const VXCoreStackBundle& other) const {
    const auto* tone = dynamic_cast<const VXCoreStackBundleToneEnhancer*>(&other);
    return tone && VXCoreStackBundle::operator==(other) && mAutoAdjust == tone->mAutoAdjust &&
           curvesEqual(*tone);
}

// ---- lens correction ---------------------------------------------------------------

VXCoreStackBundleChildLensCorrection::VXCoreStackBundleChildLensCorrection() {
    insertFilterWithClassNameAtIndex(QString::fromLatin1(kRawClass), -1);
}

void VXCoreStackBundleChildLensCorrection::setLensData(const QString& cameraMake, const QString& cameraModel,
                                                       const QString& lensMaker, const QString& lensModel) {
    mCameraMake = cameraMake;
    mCameraModel = cameraModel;
    mLensMaker = lensMaker;
    mLensModel = lensModel;
    invalidate(2, 2);
}

// Remembers what was detected for the photo, apart from the user's choice in setLensData.
// Rendering doesn't use these values, so nothing is invalidated. Numbers that are not finite
// become 0.
void VXCoreStackBundleChildLensCorrection::saveAutoSettings(const QString& cameraMake,
                                                            const QString& cameraModel,
                                                            const QString& lensMaker,
                                                            const QString& lensModel, float focalLength,
                                                            float fNumber, float cropFactor) {
    mAuto = {cameraMake, cameraModel, lensMaker, lensModel};
    mAutoNumbers = {finiteOr(focalLength, 0), finiteOr(fNumber, 0), finiteOr(cropFactor, 0)};
}

// Looks at the stored values only. A setting counts as manual even while the raw item is disabled
// and has no effect on the picture.
bool VXCoreStackBundleChildLensCorrection::hasManualSettings() const {
    const VXCoreStackItem* raw = lensStackItem();
    if (!raw) return false;
    for (const char* key : {"RAWDecodeDistortionKey", "RAWDecodeVignetteKey", "RAWDecodeVignetteMidPointKey",
                            "RAWDecodeDefringePurpleKey", "RAWDecodeDefringeGreenKey"})
        if (raw->paramFloat(key) != 0) return true;
    return false;
}

VXResult VXCoreStackBundleChildLensCorrection::renderStackItems(const VXCoreStackCreateImageParams& params,
                                                                VXCoreImage* input, VXCoreImage** outImage) {
    *outImage = nullptr;
    const VXCoreStackCtrlr* ctrlr = stackCtrlr();
    VXCoreImageOwner corrected;
    // An empty lens model leaves the photo's own lens in charge; a chosen one overrides it.
    if (VXResult err = correctLensWith(input, ctrlr ? ctrlr->colorProfile() : nullptr, lensStackItem(), ctrlr,
                                       mLensMaker.toStdString(), mLensModel.toStdString(),
                                       params.completeScaleFactor(), &corrected))
        return err;
    // Here the unedited side is the uncorrected input, so the bundle's opacity covers the lens
    // correction itself.
    return applyOpacity(input, corrected.get(), outImage);
}

VXResult VXCoreStackBundleChildLensCorrection::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                                          CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::createInfo(delegate, info)) return err;
    // Names that are empty get no key at all.
    auto text = [info](const char* key, const QString& value) {
        if (!value.isEmpty()) set(info, key, str(value).get());
    };
    text("LensCameraMake", mCameraMake);
    text("LensCameraModel", mCameraModel);
    text("LensMaker", mLensMaker);
    text("LensModel", mLensModel);
    // The positions in mAuto are camera maker, camera model, lens maker and lens model.
    // saveAutoSettings and readOwnKeys use the same order, so the three have to change together.
    text("AutoLensCameraMake", mAuto[0]);
    text("AutoLensCameraModel", mAuto[1]);
    text("AutoLensMaker", mAuto[2]);
    text("AutoLensModel", mAuto[3]);
    set(info, "AutoLensData", floats({mAutoNumbers[0], mAutoNumbers[1], mAutoNumbers[2]}).get());
    return kVXNoErr;
}

void VXCoreStackBundleChildLensCorrection::readOwnKeys(CFDictionaryRef info) {
    // Names from a document are only looked up in the lens database.
    mCameraMake = toQString(get(info, "LensCameraMake"));
    mCameraModel = toQString(get(info, "LensCameraModel"));
    mLensMaker = toQString(get(info, "LensMaker"));
    mLensModel = toQString(get(info, "LensModel"));
    mAuto = {toQString(get(info, "AutoLensCameraMake")), toQString(get(info, "AutoLensCameraModel")),
             toQString(get(info, "AutoLensMaker")), toQString(get(info, "AutoLensModel"))};
    // Zeroed first, so that a short array leaves the rest at 0: two entries, 35 and 2.8, give {35,
    // 2.8, 0}. Entries past the third are ignored, and a value that is not an array is skipped.
    mAutoNumbers = {0, 0, 0};
    if (CFTypeRef v = get(info, "AutoLensData"); v && CFGetTypeID(v) == kCFArrayTypeID)
        for (CFIndex i = 0; i < std::min<CFIndex>(3, CFArrayGetCount(CFArrayRef(v))); ++i)
            mAutoNumbers[size_t(i)] =
                finiteOr(toDouble(static_cast<CFTypeRef>(CFArrayGetValueAtIndex(CFArrayRef(v), i)), 0), 0);
    invalidate(2, 2);
}

VXResult VXCoreStackBundleChildLensCorrection::loadInfo(IVXCoreStackLoadArchiveDelete* delegate,
                                                        CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::loadInfo(delegate, info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleChildLensCorrection::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::reloadInfo(info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleChildLensCorrection::reset() {
    // Only the chosen lens is cleared. The detected data in mAuto and mAutoNumbers stays, as it
    // belongs to the photo.
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    // Back to the photo's own lens.
    mCameraMake.clear();
    mCameraModel.clear();
    mLensMaker.clear();
    mLensModel.clear();
    invalidate(2, 2);
    return kVXNoErr;
}

bool VXCoreStackBundleChildLensCorrection::operator==(const VXCoreStackBundle& other) const {
    const auto* l = dynamic_cast<const VXCoreStackBundleChildLensCorrection*>(&other);
    return l && VXCoreStackBundle::operator==(other) && mCameraMake == l->mCameraMake &&
           mCameraModel == l->mCameraModel && mLensMaker == l->mLensMaker && mLensModel == l->mLensModel &&
           mAuto == l->mAuto && mAutoNumbers == l->mAutoNumbers;
}

// ---- transform -------------------------------------------------------------------

VXCoreStackBundleTransform::VXCoreStackBundleTransform() {
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterPerspectiveTransform"), -1);
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterRotationTransform"), -1);
}

void VXCoreStackBundleTransform::setScale(int32_t scale) {
    // Clamped before the comparison, so repeated values beyond the end, such as 150 while the
    // scale is at 100, cause no new render. The value is a percentage added to full size: 0 keeps
    // the size and 100 doubles it.
    scale = std::clamp(scale, 0, 100);
    if (scale == mScale) return;
    mScale = scale;
    invalidate(2, 2);
}

void VXCoreStackBundleTransform::setAspectScale(float x, float y) {
    x = std::isfinite(x) ? std::clamp(x, 1.0f, 4.0f) : 1.0f;
    y = std::isfinite(y) ? std::clamp(y, 1.0f, 4.0f) : 1.0f;
    if (x == mAspectX && y == mAspectY) return;
    mAspectX = x;
    mAspectY = y;
    invalidate(2, 2);
}

void VXCoreStackBundleTransform::setShiftRiseAmount(float shift, float rise) {
    // Shift and rise are fractions of the picture's width and height, at most half of it either
    // way. Being relative, they move a small preview and the full-size picture by the same share.
    shift = std::isfinite(shift) ? std::clamp(shift, -0.5f, 0.5f) : 0.0f;
    rise = std::isfinite(rise) ? std::clamp(rise, -0.5f, 0.5f) : 0.0f;
    if (shift == mShift && rise == mRise) return;
    mShift = shift;
    mRise = rise;
    invalidate(2, 2);
}

// Takes the quad that should fill the whole frame, in coordinates of the picture at 100%. The
// order, top left, top right, bottom right, bottom left, must match the target corners in
// homography().
void VXCoreStackBundleTransform::setKeystoneCorners(QPointF tl, QPointF tr, QPointF br, QPointF bl) {
    mCorners = {tl, tr, br, bl};
    double c[8];
    for (size_t i = 0; i < 4; ++i) {
        c[i * 2] = mCorners[i].x();
        c[i * 2 + 1] = mCorners[i].y();
    }
    // A quad that is not convex has no usable perspective mapping. It is dropped and the keystone
    // switched off, which also discards a valid quad set earlier.
    mKeystone = VXEffectsQuadIsConvex(c);
    if (!mKeystone) mCorners = {};
    invalidate(2, 2);
}

void VXCoreStackBundleTransform::resetKeystoneCorners() {
    mKeystone = false;
    mCorners = {};
    invalidate(2, 2);
}

// True when the transform would leave the picture as it is. Amounts in a disabled item don't
// count. Lets rendering and point mapping return early without building a matrix.
bool VXCoreStackBundleTransform::isNeutral() const {
    const VXCoreStackItem* p = perspectiveStackItem();
    const VXCoreStackItem* r = rotationStackItem();
    const bool perspective = p && p->enabled() &&
                             (p->paramFloat("PerspectiveTransformVerticalAmount") != 0 ||
                              p->paramFloat("PerspectiveTransformHorizontalAmount") != 0);
    const bool rotation =
        r && r->enabled() && (r->paramFloat("RotationAngle") != 0 || r->paramFloat("Angle") != 0);
    return !perspective && !rotation && mScale == 0 && mAspectX == 1 && mAspectY == 1 && mShift == 0 &&
           mRise == 0 && !mKeystone;
}

// Builds the matrix from the untouched picture to the transformed one for a picture covering e.
// The scale takes the keystone corners from 100% to the size being rendered; the other amounts are
// relative and need no scaling. Returns false for an empty extent, a scale that is zero, negative
// or NaN, or a result that is not finite, and callers then leave pixels and points where they are.
bool VXCoreStackBundleTransform::homography(const VXRectF& e, float scale,
                                            VXEffectsHomography* forward) const {
    if (!forward || e.isEmpty() || !(scale > 0)) return false;
    const double cx = e.x + e.width / 2.0, cy = e.y + e.height / 2.0;
    const double half = std::max(e.width, e.height) / 2.0;
    using H = VXEffectsHomography;
    H k;
    if (mKeystone) {
        // The corners of the frame in the order the keystone corners are stored in, so each picked
        // corner lands on its own corner of the frame.
        double from[8], to[8] = {e.x, e.y, e.right(), e.y, e.right(), e.bottom(), e.x, e.bottom()};
        for (size_t i = 0; i < 4; ++i) {
            from[i * 2] = mCorners[i].x() * scale;
            from[i * 2 + 1] = mCorners[i].y() * scale;
        }
        // A quad that can't be solved counts as no keystone, and the other adjustments still
        // apply.
        if (!H::fromQuad(from, to, &k)) k = H();
    }
    double gv = 0, gh = 0, angle = 0;
    if (const VXCoreStackItem* p = perspectiveStackItem(); p && p->enabled()) {
        // Half the slider value becomes the perspective term. At full vertical amount on a
        // 6000x4000 picture the unit is 3000 pixels, so the top edge lies at -0.667 and is divided
        // by 1 - 0.333 = 0.667, which widens it 1.5 times. The bottom edge is divided by 1.333 and
        // shrinks to 0.75.
        gv = 0.5 * std::clamp(double(p->paramFloat("PerspectiveTransformVerticalAmount")), -1.0, 1.0);
        gh = 0.5 * std::clamp(double(p->paramFloat("PerspectiveTransformHorizontalAmount")), -1.0, 1.0);
    }
    // The two angles add up. If they cancel out, isNeutral still reports a change, and the
    // identity test in renderStackItems catches the case.
    if (const VXCoreStackItem* r = rotationStackItem(); r && r->enabled())
        angle = double(r->paramFloat("Angle")) + double(r->paramFloat("RotationAngle"));
    // The perspective in units of half the longer side about the centre.
    const H perspective = H::translation(cx, cy) * H::scaling(half, half) * H{{1, 0, 0, 0, 1, 0, gh, gv, 1}} *
                          H::scaling(1 / half, 1 / half) * H::translation(-cx, -cy);
    // Scaling and rotation turn about the centre of the extent: the centre is moved to the origin
    // first and back afterwards.
    const double s = 1.0 + mScale / 100.0;
    // A positive rotation turns the photo clockwise as shown (the level
    // tool's angle of a line rising to the right levels it).
    const H about = H::translation(cx, cy) * H::scaling(s * mAspectX, s * mAspectY) * H::rotation(-angle) *
                    H::translation(-cx, -cy);
    // The rise is negated because y grows downwards: a rise of 0.25 on a height of 4000 moves the
    // picture up 1000 pixels. The product below is applied from right to left, so the keystone
    // comes first, then perspective, rotation with scale, and last the shift. Changing the order
    // changes the picture.
    const H shift = H::translation(double(mShift) * e.width, -double(mRise) * e.height);
    *forward = shift * about * perspective * k;
    return forward->isFinite();
}

// The full-size frame that the point mappings work in. Without a controller it is empty,
// homography then fails and points come back unchanged.
VXRectF VXCoreStackBundleTransform::extentAt100() const {
    VXCoreStackCtrlr* ctrlr = stackCtrlr();
    return ctrlr ? ctrlr->origImageRectAt100() : VXRectF{};
}

// Takes a point of the untransformed picture at 100% to its place after the transform. If the
// transform is neutral or can't be computed, the point is returned as given.
QPointF VXCoreStackBundleTransform::mapPoint(QPointF point) const {
    VXEffectsHomography h;
    double x = point.x(), y = point.y();
    if (isNeutral() || !homography(extentAt100(), 1.0f, &h) || !h.map(point.x(), point.y(), &x, &y))
        return point;
    return QPointF(x, y);
}

// The reverse of mapPoint, for example to find the spot in the original that lies under a place in
// the shown picture. Also returns the point as given if the matrix has no inverse.
QPointF VXCoreStackBundleTransform::mapPointBackward(QPointF point) const {
    VXEffectsHomography h, inv;
    double x = point.x(), y = point.y();
    if (isNeutral() || !homography(extentAt100(), 1.0f, &h) || !h.inverse(&inv) ||
        !inv.map(point.x(), point.y(), &x, &y))
        return point;
    return QPointF(x, y);
}

VXResult VXCoreStackBundleTransform::renderStackItems(const VXCoreStackCreateImageParams& params,
                                                      VXCoreImage* input, VXCoreImage** outImage) {
    *outImage = nullptr;
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsHomography forward, backward;
    const VXRect b = input->bounds();
    // With nothing to do, or a matrix that can't be used, the input is passed on with an extra
    // reference. This avoids resampling, which would soften the picture for no gain.
    if (isNeutral() ||
        !homography(VXRectF{float(b.x), float(b.y), float(b.width), float(b.height)},
                    params.completeScaleFactor(), &forward) ||
        forward.isIdentity() || !forward.inverse(&backward)) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    VXImageOwner warped;
    if (VXResult err = vxCreateImageLike(input->vxImage(), b, warped.out())) return VX_LOG_EVENT(err);
    // The warp is given the inverse matrix, which leads from a place in the output back to its
    // source in the input. The output keeps the input's bounds, so parts moved past the edge are
    // cut off.
    if (VXResult err = VXEffectsWarpPerspective(input->vxImage(), warped.get(), backward)) return err;
    VXCoreImageOwner rendered(VXCoreImage::imageAdoptingVXImage(warped.release()));
    return applyOpacity(input, rendered.get(), outImage);
}

VXResult VXCoreStackBundleTransform::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                                CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::createInfo(delegate, info)) return err;
    setInt(info, "TransformScale", mScale);
    set(info, "TransformAspect", floats({mAspectX, mAspectY}).get());
    set(info, "TransformShiftRise", floats({mShift, mRise}).get());
    // Flattened to eight numbers, x before y, in the stored corner order. readOwnKeys accepts no
    // other count. The flag is saved separately because the corners are written even when no
    // keystone is set.
    std::vector<float> corners;
    for (const QPointF& p : mCorners) {
        corners.push_back(float(p.x()));
        corners.push_back(float(p.y()));
    }
    set(info, "KeystoneCorners", floats(corners).get());
    setBool(info, "KeystoneDefined", mKeystone);
    return kVXNoErr;
}

void VXCoreStackBundleTransform::readOwnKeys(CFDictionaryRef info) {
    // Reads an array of numbers. A missing key or another type gives an empty list, which fails
    // the size checks below, and an entry that is not finite becomes 0.
    auto numbers = [info](const char* key) {
        std::vector<float> out;
        CFTypeRef v = get(info, key);
        if (!v || CFGetTypeID(v) != kCFArrayTypeID) return out;
        for (CFIndex i = 0; i < CFArrayGetCount(CFArrayRef(v)); ++i)
            out.push_back(
                finiteOr(toDouble(static_cast<CFTypeRef>(CFArrayGetValueAtIndex(CFArrayRef(v), i)), 0), 0));
        return out;
    };
    mScale = std::clamp(toInt(get(info, "TransformScale"), 0), 0, 100);
    const std::vector<float> aspect = numbers("TransformAspect");
    // Back to neutral first, so keys that are missing or have the wrong length don't leave values
    // from an earlier load.
    mAspectX = mAspectY = 1;
    mShift = mRise = 0;
    if (aspect.size() == 2) setAspectScale(aspect[0] == 0 ? 1 : aspect[0], aspect[1] == 0 ? 1 : aspect[1]);
    const std::vector<float> shiftRise = numbers("TransformShiftRise");
    if (shiftRise.size() == 2) setShiftRiseAmount(shiftRise[0], shiftRise[1]);
    const std::vector<float> c = numbers("KeystoneCorners");
    // Stored corners go through the setter and so through its convexity test again; a bad quad in
    // a document ends up as no keystone.
    if (toBool(get(info, "KeystoneDefined"), false) && c.size() == 8)
        setKeystoneCorners(QPointF(c[0], c[1]), QPointF(c[2], c[3]), QPointF(c[4], c[5]),
                           QPointF(c[6], c[7]));
    else
        resetKeystoneCorners();
    // Needed besides the setters' own calls, because the scale above is assigned directly.
    invalidate(2, 2);
}

VXResult VXCoreStackBundleTransform::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::loadInfo(delegate, info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleTransform::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundle::reloadInfo(info)) return err;
    readOwnKeys(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleTransform::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    mScale = 0;
    mAspectX = mAspectY = 1;
    mShift = mRise = 0;
    // Kept last because it also invalidates, which covers the values reset above.
    resetKeystoneCorners();
    return kVXNoErr;
}

bool VXCoreStackBundleTransform::operator==(const VXCoreStackBundle& other) const {
    const auto* t = dynamic_cast<const VXCoreStackBundleTransform*>(&other);
    return t && VXCoreStackBundle::operator==(other) && mScale == t->mScale && mAspectX == t->mAspectX &&
           mAspectY == t->mAspectY && mShift == t->mShift && mRise == t->mRise && mKeystone == t->mKeystone &&
           mCorners == t->mCorners;
}

// ---- HDR look ------------------------------------------------------------------

VXCoreStackBundleHDRLook::VXCoreStackBundleHDRLook() {
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterHDRLook"), -1);
}

VXCoreStackBundleDenoiseAI::VXCoreStackBundleDenoiseAI() {
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterDenoiseAI"), -1);
    setDisplayName(QString::fromLatin1(kProductName));
    setDefaultEnabled(false);
    // The bundle starts switched off. The qualified name calls the base version directly, with no
    // lookup of an override.
    VXCoreStackBundle::setEnabled(false);
    addOwnFlag("AutoLuma", &mAutoLuma, true);
}

float VXCoreStackBundleDenoiseAI::lumaAmount() const {
    VXCoreStackItem* item = denoiseStackItem();
    return item ? item->paramFloat("LumaAmount") : 0.0f;
}

void VXCoreStackBundleDenoiseAI::setLumaAmount(float amount) {
    if (VXCoreStackItem* item = denoiseStackItem())
        if (item->setParamFloat("LumaAmount", std::clamp(amount, 0.0f, 1.0f))) invalidate(2, 2);
}

// Switching on moves the luma amount to the value suggested by the kept analysis of the stack's
// pixels. If no analysis has been kept for them, the flag is set and the amount stays. Switching
// off also leaves the amount alone.
void VXCoreStackBundleDenoiseAI::setAutoLuma(bool on) {
    mAutoLuma = on;
    if (!on) return;
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXImageRef pixels =
        stack ? (stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image()) : nullptr;
    if (VXEffectsDenoiseAnalysisRef analysis = VXCoreStackDenoiseAnalysisFor(pixels))
        setLumaAmount(analysis->autoLuma());
}

// Reads the item's parameters as numbers fit for use: the amounts within 0 to 1, the threshold
// within 0 to 100, and 0 for anything not finite. Without an item the struct's own defaults are
// returned.
VXEffectsDenoiseSettings VXCoreStackBundleDenoiseAI::settings() const {
    VXEffectsDenoiseSettings s;
    if (VXCoreStackItem* item = denoiseStackItem()) {
        auto unit = [item](const char* key) {
            const float v = item->paramFloat(key);
            return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        };
        s.luma = unit("LumaAmount");
        s.color = unit("ColorAmount");
        s.detail = unit("DetailAmount");
        s.sharpenAmount = unit("SharpenAmount");
        s.sharpenDetail = unit("SharpenDetail");
        const float t = item->paramFloat("SharpenThreshold");
        s.sharpenThreshold = std::isfinite(t) ? std::clamp(t, 0.0f, 100.0f) : 0.0f;
    }
    return s;
}

// Text that tells one group of settings from another. Nine significant digits are enough to keep
// any two different float values apart, so a small slider change also gives a new key. Built from
// the cleaned values of settings(), so out-of-range input shares the key of its clamped value.
QString VXCoreStackBundleDenoiseAI::settingsKey() const {
    const VXEffectsDenoiseSettings s = settings();
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(double(s.luma), 0, 'g', 9)
        .arg(double(s.color), 0, 'g', 9)
        .arg(double(s.detail), 0, 'g', 9)
        .arg(double(s.sharpenAmount), 0, 'g', 9)
        .arg(double(s.sharpenDetail), 0, 'g', 9)
        .arg(double(s.sharpenThreshold), 0, 'g', 9);
}

VXResult VXCoreStackBundleDenoiseAI::reset() {
    mAdjustable = false;
    return VXCoreStackBundle::reset();
}

// Passes the input through and does no denoising itself. The extra reference belongs to the
// caller, as it would for a newly made image.
VXResult VXCoreStackBundleDenoiseAI::renderStackItems(const VXCoreStackCreateImageParams&, VXCoreImage* input,
                                                      VXCoreImage** outImage) {
    if (!outImage || !input) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = VXCoreRetain(input);
    return kVXNoErr;
}

namespace {

// One small cache for the whole process. The mutex guards the list, and entries are found by image
// ID.
struct DenoiseAnalyses {
    std::mutex mutex;
    // Newest first; at most two.
    std::vector<std::pair<int64_t, VXEffectsDenoiseAnalysisRef>> kept;
};

DenoiseAnalyses& denoiseAnalyses() {
    // Created on first use; the language guarantees that this happens once even if several threads
    // arrive together.
    static DenoiseAnalyses analyses;
    return analyses;
}

} // namespace

// Looks up an analysis kept earlier and returns an empty reference if there is none; it never
// starts one. The size is compared as well as the ID, so an analysis is not used for pixels of
// other dimensions. A hit doesn't move the entry forward, so the cache drops by age and not by
// use.
VXEffectsDenoiseAnalysisRef VXCoreStackDenoiseAnalysisFor(VXImageRef pixels) {
    if (!pixels) return {};
    const int64_t id = VXImageGetID(pixels);
    DenoiseAnalyses& a = denoiseAnalyses();
    std::lock_guard<std::mutex> lock(a.mutex);
    for (const auto& [from, analysis] : a.kept)
        if (from == id && analysis->width() == VXImageGetWidth(pixels) &&
            analysis->height() == VXImageGetHeight(pixels))
            return analysis;
    return {};
}

void VXCoreStackDenoiseKeepAnalysis(VXImageRef pixels, VXEffectsDenoiseAnalysisRef analysis) {
    if (!pixels || !analysis) return;
    const int64_t id = VXImageGetID(pixels);
    DenoiseAnalyses& a = denoiseAnalyses();
    std::lock_guard<std::mutex> lock(a.mutex);
    // Removes an older analysis of the same image first, so an ID appears once and the newest
    // result is the one found. With 7 and 5 kept, adding 9 leaves 9 and 7; adding 7 again then
    // gives 7 and 9.
    a.kept.erase(std::remove_if(a.kept.begin(), a.kept.end(), [id](const auto& e) { return e.first == id; }),
                 a.kept.end());
    a.kept.insert(a.kept.begin(), {id, std::move(analysis)});
    if (a.kept.size() > 2) a.kept.resize(2);
}
