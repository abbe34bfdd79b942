// The creative effect bundles.

#include "vx/framework/VXCoreStackBundlesCreative.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/effects/VXEffectsLooks.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/VXCoreFilterLooks.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"

using namespace vxstackcf;

namespace {
// These names are used both to insert the items and to find them again by class ID, so each has to
// match the ID its item reports.
constexpr const char* kFxResponse = "VXCoreFilterBlackAndWhiteColorResponse";
constexpr const char* kFxLens = "VXCoreFilterBlackAndWhiteChannelMixer";
constexpr const char* kFxBW = "VXCoreFilterBlackAndWhite";
constexpr const char* kFxGrain = "VXCoreFilterFilmGrain";
constexpr const char* kFxGaussian = "VXCoreFilterGaussianBlur";
constexpr const char* kFxMotion = "VXCoreFilterMotionBlur";
constexpr const char* kFxRadial = "VXCoreFilterRadialBlur";
constexpr const char* kFxSurface = "VXCoreFilterSurfaceBlur";
constexpr const char* kFxBox = "VXCoreFilterBoxBlur";
constexpr const char* kFxColorEnhancer = "VXCoreFilterColorEnhancer";
} // namespace

// ---- fixed items --------------------------------------------------------------------

VXCoreStackBundleEffect::VXCoreStackBundleEffect(std::initializer_list<const char*> classes,
                                                 std::initializer_list<const char*> disabled) {
    for (const char* c : classes)
        insertFilterWithClassNameAtIndex(QString::fromLatin1(c), -1);
    for (const char* c : disabled)
        mDisabledByDefault.push_back(QString::fromLatin1(c));
    // Comes last because it walks the items inserted above and looks each one up in
    // mDisabledByDefault.
    setDefaultItemStates();
}

// An item is on unless its class was listed as disabled. In the blur bundle, for example, the
// Gaussian item comes out on and the four others off.
void VXCoreStackBundleEffect::setDefaultItemStates() {
    for (int32_t i = 0; i < stackItemCount(); ++i) {
        VXCoreStackItem* item = stackItemAtIndex(i);
        item->setEnabled(std::find(mDisabledByDefault.begin(), mDisabledByDefault.end(), item->classID()) ==
                         mDisabledByDefault.end());
    }
}

VXResult VXCoreStackBundleEffect::reset() {
    if (VXResult err = VXCoreStackBundle::reset()) return err;
    // Applied after the base class's reset, so the bundle's own on and off states have the last
    // word.
    setDefaultItemStates();
    return kVXNoErr;
}

// Returns false, and changes nothing, if the bundle has no item of this class.
bool VXCoreStackBundleEffect::setItemEnabled(const char* className, bool on) {
    VXCoreStackItem* item = stackItemWithClassID(QString::fromLatin1(className));
    if (!item) return false;
    item->setEnabled(on);
    return true;
}

bool VXCoreStackBundleEffect::isItemEnabled(const char* className) const {
    const VXCoreStackItem* item = stackItemWithClassID(QString::fromLatin1(className));
    return item && item->enabled();
}

// ---- black and white ------------------------------------------------------------------

VXCoreStackBundleEffectsBlackAndWhite::VXCoreStackBundleEffectsBlackAndWhite()
    : VXCoreStackBundleEffect({kFxResponse, kFxLens, kFxBW, kFxGrain}, {kFxLens}) {
    // The flags are registered with a key, the member's address and a default. This class reads no
    // flag value itself; settingsRead merely checks whether the AutoTone key is there.
    addOwnFlag("AutoAdjust", &mAutoAdjust, false);
    addOwnFlag("AutoTone", &mAutoTone, false);
    setNoFilm();
}

// A new bundle's grain item is on with no film ("None" in the film list,
// which passes the photo through): choosing a film in the pane is then all
// it takes for the grain to show.
void VXCoreStackBundleEffectsBlackAndWhite::setNoFilm() {
    if (VXCoreStackItem* grain = filmGrainStackItem()) {
        grain->setEnabled(true);
        grain->setParamCFString("FilmGrainName", CFSTR(""));
    }
}

// Records how the two items stand while their automatic mode is on, and drops the record when it
// is off. The setters, the settings readers and reset call this after the flags have changed,
// because the flags decide what is kept. copyInfo returns a reference that the owner takes over.
void VXCoreStackBundleEffectsBlackAndWhite::takeSnapshots() {
    VXCoreStackItem* response = colorResponseStackItem();
    VXCoreStackItem* tone = blackAndWhiteStackItem();
    mResponseSnapshot.reset(mAutoAdjust && response ? response->copyInfo() : nullptr);
    mToneSnapshot.reset(mAutoTone && tone ? tone->copyInfo() : nullptr);
}

// Expects the base class to have read the flags already. Settings without an AutoTone key let
// AutoAdjust speak for both: AutoAdjust on and no AutoTone key gives mAutoTone = true. This has to
// happen before the snapshots, which depend on mAutoTone.
void VXCoreStackBundleEffectsBlackAndWhite::settingsRead(CFDictionaryRef info) {
    if (info && !get(info, "AutoTone")) mAutoTone = mAutoAdjust;
    takeSnapshots();
}

VXResult VXCoreStackBundleEffectsBlackAndWhite::loadInfo(IVXCoreStackLoadArchiveDelete* delegate,
                                                         CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::loadInfo(delegate, info)) return err;
    settingsRead(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleEffectsBlackAndWhite::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::reloadInfo(info)) return err;
    settingsRead(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleEffectsBlackAndWhite::reset() {
    if (VXResult err = VXCoreStackBundleEffect::reset()) return err;
    // The film is cleared after the base class's reset, and the snapshots come after both, so they
    // describe the finished state.
    setNoFilm();
    takeSnapshots();
    return kVXNoErr;
}

// Setting the same value again returns early and so keeps the existing snapshot; a real change
// takes a new one and invalidates.
void VXCoreStackBundleEffectsBlackAndWhite::setAutoColorResponse(bool on) {
    if (mAutoAdjust == on) return;
    mAutoAdjust = on;
    takeSnapshots();
    invalidate(2, 2);
}

void VXCoreStackBundleEffectsBlackAndWhite::setAutoTone(bool on) {
    if (mAutoTone == on) return;
    mAutoTone = on;
    takeSnapshots();
    invalidate(2, 2);
}

bool VXCoreStackBundleEffectsBlackAndWhite::isColorResponseEnabled() const {
    return isItemEnabled(kFxResponse);
}
void VXCoreStackBundleEffectsBlackAndWhite::setColorResponseEnabled(bool on) {
    setItemEnabled(kFxResponse, on);
}
bool VXCoreStackBundleEffectsBlackAndWhite::isChannelMixerEnabled() const {
    return isItemEnabled(kFxLens);
}
void VXCoreStackBundleEffectsBlackAndWhite::setChannelMixerEnabled(bool on) {
    setItemEnabled(kFxLens, on);
}
// The item's switch alone is not enough: a new bundle has the grain item on with no film, which
// must read as off. Both the switch and a film name are needed.
bool VXCoreStackBundleEffectsBlackAndWhite::isFilmGrainEnabled() const {
    const VXCoreStackItem* grain = filmGrainStackItem();
    return isItemEnabled(kFxGrain) && grain && !grain->paramString("FilmGrainName").isEmpty();
}
// Off means no film rather than a disabled item, in line with how a new bundle starts. On keeps a
// film that is already chosen; if there is none, resetting the parameter brings back the filter's
// default film.
void VXCoreStackBundleEffectsBlackAndWhite::setFilmGrainEnabled(bool on) {
    VXCoreStackItem* grain = filmGrainStackItem();
    if (!grain) return;
    if (!on) {
        setNoFilm();
        return;
    }
    grain->setEnabled(true);
    if (grain->paramString("FilmGrainName").isEmpty()) grain->resetParameter("FilmGrainName");
}
void VXCoreStackBundleEffectsBlackAndWhite::resetHiliteColor() {
    if (VXCoreStackItem* item = blackAndWhiteStackItem()) item->resetParameter("BlackAndWhiteHiliteColor");
}
void VXCoreStackBundleEffectsBlackAndWhite::resetShadowColor() {
    if (VXCoreStackItem* item = blackAndWhiteStackItem()) item->resetParameter("BlackAndWhiteShadowColor");
}

namespace {
// The order has to match the arrays in getTonerType and updateTonerType: balance, highlight
// amount, shadow amount.
constexpr const char* kTonerKeys[3] = {"BlackAndWhiteTonerBalance", "BlackAndWhiteHiliteAmount",
                                       "BlackAndWhiteShadowAmount"};
// With no item, or fewer than three stored components, the result is a default VXColor; otherwise
// alpha is set to 1.
VXColor colorOf(const VXCoreStackItem* item, const char* key) {
    VXColor c;
    const std::vector<float> v = item ? item->paramFloats(key) : std::vector<float>();
    if (v.size() >= 3) c = VXColor{v[0], v[1], v[2], 1};
    return c;
}
// A component that is not finite keeps its stored value, the others are clamped. Setting (NaN,
// 1.5, 0.2) over a stored red of 0.4 writes (0.4, 1, 0.2). Alpha is not stored.
void setColorOf(VXCoreStackItem* item, const char* key, const VXColor& color) {
    auto unit = [](float v, float keep) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : keep; };
    const VXColor old = colorOf(item, key);
    if (item)
        item->setParamFloats(
            key, {unit(color.red, old.red), unit(color.green, old.green), unit(color.blue, old.blue)});
}
} // namespace

// Null pointers are skipped. Without an item the three values are 0; with one, a missing balance
// reads as 0.5, the middle, and a missing amount as 0.
void VXCoreStackBundleEffectsBlackAndWhite::getTonerType(float* balance, float* hiliteAmount,
                                                         float* shadowAmount) const {
    const VXCoreStackItem* item = blackAndWhiteStackItem();
    float* out[3] = {balance, hiliteAmount, shadowAmount};
    for (int32_t i = 0; i < 3; ++i)
        if (out[i]) *out[i] = item ? item->paramFloat(kTonerKeys[i], i == 0 ? 0.5f : 0.0f) : 0.0f;
}

// The values are independent: one that is not finite leaves its own parameter as it was, while the
// others are clamped and written.
void VXCoreStackBundleEffectsBlackAndWhite::updateTonerType(float balance, float hiliteAmount,
                                                            float shadowAmount) {
    VXCoreStackItem* item = blackAndWhiteStackItem();
    if (!item) return;
    const float values[3] = {balance, hiliteAmount, shadowAmount};
    for (int32_t i = 0; i < 3; ++i)
        if (std::isfinite(values[i])) item->setParamFloat(kTonerKeys[i], std::clamp(values[i], 0.0f, 1.0f));
}

VXColor VXCoreStackBundleEffectsBlackAndWhite::tonerHiliteColor() const {
    return colorOf(blackAndWhiteStackItem(), "BlackAndWhiteHiliteColor");
}
VXColor VXCoreStackBundleEffectsBlackAndWhite::tonerShadowColor() const {
    return colorOf(blackAndWhiteStackItem(), "BlackAndWhiteShadowColor");
}
void VXCoreStackBundleEffectsBlackAndWhite::setTonerHiliteColor(const VXColor& color) {
    setColorOf(blackAndWhiteStackItem(), "BlackAndWhiteHiliteColor", color);
}
void VXCoreStackBundleEffectsBlackAndWhite::setTonerShadowColor(const VXColor& color) {
    setColorOf(blackAndWhiteStackItem(), "BlackAndWhiteShadowColor", color);
}

// Switches both automatic modes together. The early return needs both to match already, so with
// colour response on and tone off, a call with true still goes on and turns tone on. The second
// argument is not used.
void VXCoreStackBundleEffectsBlackAndWhite::setAutoAdjust(bool on, bool) {
    if (mAutoAdjust == on && mAutoTone == on) return;
    mAutoAdjust = mAutoTone = on;
    takeSnapshots();
    invalidate(2, 2);
}

namespace {
// Every n-th pixel of every n-th row (about 40 000 pixels), encoded 0 ... 1.
std::vector<float> reducedRGB(VXImageRef image) {
    std::vector<float> out;
    const VXRect b = VXImageGetBounds(image);
    // Transparency does not count as colour. With fewer than three colour planes, plane 0 is read
    // three times below, so a grey image gives three equal values per pixel.
    const int32_t colour = VXImageGetNumPlanes(image) - (VXImageGetTransparency(image) > 0 ? 1 : 0);
    const int64_t pixels = int64_t(b.width) * b.height;
    // 6000 x 4000 pixels are 24,000,000; divided by 40000 that is 600, whose root cuts to a step
    // of 24 and gives 250 x 167 samples. Images under 40000 pixels would get a step of 0, which
    // would never end the loops, hence the minimum of 1.
    const int32_t step = std::max<int32_t>(1, int32_t(std::sqrt(double(pixels) / 40000.0)));
    for (int32_t y = b.y; y < b.y + b.height; y += step) {
        VXCorePixels row;
        // Rows are read one at a time, so the whole image never has to be held as pixels. A failed
        // read drops what was gathered; callers get an empty vector.
        if (vxReadPixels(image, VXRect{b.x, y, b.width, 1}, &row)) return {};
        for (int32_t x = 0; x < row.width; x += step)
            for (int32_t c = 0; c < 3; ++c)
                out.push_back(
                    float(row.samples[size_t(x) * size_t(row.planes) + size_t(colour >= 3 ? c : 0)]) /
                    65535.0f);
    }
    return out;
}

// The six colour responses the photo asks for, into the filter.
void solveColorResponse(VXCoreFilter* filter, VXCoreImage* input) {
    // The result goes into the filter and not into the stack item, so the stored settings keep the
    // user's own values.
    const VXEffectsColorResponse r = VXEffectsAutoColorResponse(reducedRGB(input->vxImage()));
    for (int32_t k = 0; k < 6; ++k)
        filter->setParamFloat(kVXBlackAndWhiteResponseKeys[k], r.response[k]);
}
} // namespace

void VXCoreStackBundleEffectsBlackAndWhite::prepareFilter(const VXCoreStackCreateImageParams&,
                                                          VXCoreStackItem* item, VXCoreFilter* filter,
                                                          VXCoreImage* input) {
    if (!input || !filter) return;
    // The two automatic modes belong to different items, so both can take effect in one render,
    // each when its own item's filter is prepared.
    if (mAutoAdjust && item->classID() == QLatin1String(kFxResponse)) {
        solveColorResponse(filter, input);
    } else if (mAutoTone && item->classID() == QLatin1String(kFxBW)) {
        // The input is grey here (after the colour response).
        const std::vector<float> rgb = reducedRGB(input->vxImage());
        std::vector<float> grey;
        grey.reserve(rgb.size() / 3);
        // The bound i + 2 < size accepts complete triples only, and an empty sample leaves grey
        // empty. Three equal channels are weighted like any others.
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            grey.push_back(kVXEffectsLuma[0] * rgb[i] + kVXEffectsLuma[1] * rgb[i + 1] +
                           kVXEffectsLuma[2] * rgb[i + 2]);
        float blacks = 0, whites = 0;
        VXEffectsAutoTone(grey, &blacks, &whites);
        // Like the colour response, these values are set on this filter alone; the item's blacks
        // and whites stay as stored.
        filter->setParamFloat("BlackAndWhiteBlacks", blacks);
        filter->setParamFloat("BlackAndWhiteWhites", whites);
    }
}

// ---- plain black and white --------------------------------------------------------

VXCoreStackBundleBlackAndWhite::VXCoreStackBundleBlackAndWhite()
    : VXCoreStackBundleEffect({kFxResponse, kFxGrain}) {
    // No class is listed as disabled here, so both items start enabled; that the grain does not
    // show comes from the missing film, not from a switch.
    addOwnFlag("AutoAdjust", &mAutoAdjust, false);
    noFilm();
}

// Clears the film name but, unlike setNoFilm of the bundle above, leaves the item's switch alone.
void VXCoreStackBundleBlackAndWhite::noFilm() {
    if (VXCoreStackItem* grain = filmGrainStackItem()) grain->setParamCFString("FilmGrainName", CFSTR(""));
}

// Keeps the colour response item's state while automatic adjustment is on and drops it when off.
// The flag has to be set before this is called.
void VXCoreStackBundleBlackAndWhite::takeSnapshot() {
    VXCoreStackItem* response = colorResponseStackItem();
    mAutoSnapshot.reset(mAutoAdjust && response ? response->copyInfo() : nullptr);
}

void VXCoreStackBundleBlackAndWhite::setAutoAdjust(bool on, bool) {
    if (mAutoAdjust == on) return;
    mAutoAdjust = on;
    takeSnapshot();
    invalidate(2, 2);
}

VXResult VXCoreStackBundleBlackAndWhite::loadInfo(IVXCoreStackLoadArchiveDelete* delegate,
                                                  CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::loadInfo(delegate, info)) return err;
    takeSnapshot();
    return kVXNoErr;
}

VXResult VXCoreStackBundleBlackAndWhite::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::reloadInfo(info)) return err;
    takeSnapshot();
    return kVXNoErr;
}

VXResult VXCoreStackBundleBlackAndWhite::reset() {
    if (VXResult err = VXCoreStackBundleEffect::reset()) return err;
    noFilm();
    takeSnapshot();
    return kVXNoErr;
}

// Besides the automatic response this deals with an enabled grain item that has no film: the
// filter's amount is set to 0, while the item keeps its amount for when a film is chosen.
void VXCoreStackBundleBlackAndWhite::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem* item,
                                                   VXCoreFilter* filter, VXCoreImage* input) {
    if (!input || !filter || !item) return;
    if (mAutoAdjust && item->classID() == QLatin1String(kFxResponse))
        solveColorResponse(filter, input);
    else if (item->classID() == QLatin1String(kFxGrain) && item->paramString("FilmGrainName").isEmpty())
        filter->setParamFloat("FilmGrainAmount", 0.0f); // "None"
}

// ---- colour enhancer ----------------------------------------------------------------

VXCoreStackBundleColor::VXCoreStackBundleColor() : VXCoreStackBundleEffect({kFxColorEnhancer}) {
    addOwnFlag("AutoAdjust", &mAutoAdjust, false);
    takeSnapshots();
}

// As Shot is no shift at all, so both values are 0. Other presets go from their colour temperature
// in kelvin to the relative scale. A preset without a positive kelvin value returns false and
// leaves the outputs untouched.
bool VXCoreStackBundleColor::presetTemperatureAndTint(int32_t preset, float* temperature, float* tint) {
    if (preset == kVXWBAsShot) {
        *temperature = *tint = 0;
        return true;
    }
    const float kelvin = VXCoreFilterRAWDecodeStage2::presetKelvin(preset);
    if (kelvin <= 0) return false;
    VXCoreFilterRAWDecodeStage2::kelvinToRelative(kelvin, 0, temperature, tint);
    return true;
}

void VXCoreStackBundleColor::takeSnapshots() {
    VXCoreStackItem* item = colorStackItem();
    // As Shot counts as fixed here: it stands for definite values, while Auto is worked out from
    // the photo and Custom is whatever the user set.
    const bool fixed = mWhiteBalance != kVXWBAuto && mWhiteBalance != kVXWBCustom;
    mPresetSnapshot.reset(item && fixed ? item->copyInfo() : nullptr);
    mAutoSnapshot.reset(item && mAutoAdjust ? item->copyInfo() : nullptr);
}

// The range check relies on As Shot being the lowest and Custom the highest preset constant.
// Values are written to the item only if the preset has some, so otherwise the current temperature
// and tint stay. The snapshots come after that, because they have to hold the new values.
void VXCoreStackBundleColor::setWhiteBalance(int32_t preset) {
    VXCoreStackItem* item = colorStackItem();
    if (!item || preset < kVXWBAsShot || preset > kVXWBCustom) return;
    mWhiteBalance = preset;
    float temperature = 0, tint = 0;
    if (presetTemperatureAndTint(preset, &temperature, &tint)) {
        item->setParamFloat("ColorEnhancerTemp", temperature);
        item->setParamFloat("ColorEnhancerTint", tint);
    }
    if (preset == kVXWBAuto) mAutoAdjust = true;
    takeSnapshots();
    invalidate(2, 2);
}

// Turning off needs care when the preset is Auto. If mAutoAdjust is already false but the preset
// still says Auto, as settings that are read can leave it, the call goes on and moves the preset
// to As Shot. Turning on when already on returns at once. The item's temperature and tint are not
// altered.
void VXCoreStackBundleColor::setAutoAdjust(bool on, bool) {
    if (on == mAutoAdjust && (on || mWhiteBalance != kVXWBAuto)) return;
    mAutoAdjust = on;
    if (!on && mWhiteBalance == kVXWBAuto) mWhiteBalance = kVXWBAsShot;
    takeSnapshots();
    invalidate(2, 2);
}

// Tells whether the item still has the temperature and tint recorded in a snapshot. Without an
// item, a snapshot or a Params dictionary the answer is no.
bool VXCoreStackBundleColor::keepsWhiteBalanceOf(CFDictionaryRef snapshot) const {
    VXCoreStackItem* item = colorStackItem();
    CFTypeRef params = snapshot ? get(snapshot, "Params") : nullptr;
    // The type is checked before the cast below, since a CFTypeRef may be any kind of object.
    if (!item || !params || CFGetTypeID(params) != kCFDictionaryTypeID) return false;
    // An exact comparison works because the stored number is brought back to float first: a float
    // widened to double and narrowed again is unchanged. A key missing from the snapshot counts as
    // 0.
    for (const char* key : {"ColorEnhancerTemp", "ColorEnhancerTint"})
        if (item->paramFloat(key) != float(toDouble(get(CFDictionaryRef(params), key), 0))) return false;
    return true;
}

bool VXCoreStackBundleColor::solveAutoColor(const std::vector<float>& rgb, float* temperature, float* tint) {
    // Grey world over the mid tones: clipped and near-black pixels say
    // nothing of the light.
    double sum[3] = {0, 0, 0};
    size_t used = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const float hi = std::max({rgb[i], rgb[i + 1], rgb[i + 2]});
        const float lo = std::min({rgb[i], rgb[i + 1], rgb[i + 2]});
        // A pixel such as (0.99, 0.5, 0.5) is left out for its high channel, and (0.5, 0.4, 0.02)
        // for its low one. The negated form also rejects a NaN in hi or lo, which a plain hi >=
        // 0.97f would let through.
        if (!(hi < 0.97f) || !(lo > 0.03f)) continue;
        for (int32_t c = 0; c < 3; ++c)
            sum[c] += std::pow(double(rgb[i + size_t(c)]), 2.2);
        ++used;
    }
    // With no usable pixel, which includes an empty sample, there is no mean to divide out; the
    // caller then keeps the values it has.
    if (used == 0) return false;
    const float mean[3] = {float(sum[0] / double(used)), float(sum[1] / double(used)),
                           float(sum[2] / double(used))};
    return VXEffectsRelativeTemperatureAndTintForGray(mean, kTemperatureMin, kTemperatureMax, kTemperatureMin,
                                                      kTemperatureMax, temperature, tint);
}

bool VXCoreStackBundleColor::grayPointCorrection(const float srgb[3], float* temperature, float* tint) const {
    VXCoreStackCtrlr* ctrlr = stackCtrlr();
    // The picked colour is made linear with the curve of the stack's colour profile, because the
    // solver works on linear values, as in solveAutoColor. Without a controller a null profile is
    // passed.
    const auto curve = VXEffectsToneCurve::forProfile(ctrlr ? ctrlr->colorProfile() : nullptr);
    float linear[3];
    VXEffectsPaintColorLinear(srgb, *curve, linear);
    // Twice the range: the correction adds to the current values, which
    // the caller keeps inside theirs.
    return VXEffectsRelativeTemperatureAndTintForGray(linear, 2 * kTemperatureMin, 2 * kTemperatureMax,
                                                      2 * kTemperatureMin, 2 * kTemperatureMax, temperature,
                                                      tint);
}

// While automatic adjustment is on, the solved values replace temperature and tint in the filter
// alone. If the photo gives no answer, the filter keeps the values it got from the item.
void VXCoreStackBundleColor::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                           VXCoreFilter* filter, VXCoreImage* input) {
    if (!mAutoAdjust || !filter || !input) return;
    float temperature = 0, tint = 0;
    if (!solveAutoColor(reducedRGB(input->vxImage()), &temperature, &tint)) return;
    filter->setParamFloat("ColorEnhancerTemp", temperature);
    filter->setParamFloat("ColorEnhancerTint", tint);
}

// A missing key means As Shot. A number outside the known presets becomes Custom, so the stored
// temperature and tint stand without being tied to a preset. The base class has to have read the
// items first, because the snapshots copy one of them.
void VXCoreStackBundleColor::readWhiteBalance(CFDictionaryRef info) {
    const int32_t preset = toInt(get(info, "WhiteBalance"), kVXWBAsShot);
    mWhiteBalance = preset >= kVXWBAsShot && preset <= kVXWBCustom ? preset : kVXWBCustom;
    takeSnapshots();
}

VXResult VXCoreStackBundleColor::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                            CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::createInfo(delegate, info)) return err;
    setInt(info, "WhiteBalance", mWhiteBalance);
    return kVXNoErr;
}

VXResult VXCoreStackBundleColor::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::loadInfo(delegate, info)) return err;
    readWhiteBalance(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleColor::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleEffect::reloadInfo(info)) return err;
    readWhiteBalance(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleColor::reset() {
    if (VXResult err = VXCoreStackBundleEffect::reset()) return err;
    mWhiteBalance = kVXWBAsShot;
    takeSnapshots();
    return kVXNoErr;
}

// Adds the chosen preset to the base comparison, since it lives outside the items. Snapshots are
// left out: they are derived from the other state.
bool VXCoreStackBundleColor::operator==(const VXCoreStackBundle& other) const {
    const auto* color = dynamic_cast<const VXCoreStackBundleColor*>(&other);
    return color && VXCoreStackBundle::operator==(other) && color->mWhiteBalance == mWhiteBalance;
}

// ---- blur -------------------------------------------------------------------------------

VXCoreStackBundleBlur::VXCoreStackBundleBlur()
    : VXCoreStackBundleEffect({kFxGaussian, kFxMotion, kFxRadial, kFxSurface, kFxBox},
                              {kFxMotion, kFxRadial, kFxSurface, kFxBox}) {}

bool VXCoreStackBundleBlur::isGaussianBlurFilterEnabled() const {
    return isItemEnabled(kFxGaussian);
}
bool VXCoreStackBundleBlur::isMotionBlurFilterEnabled() const {
    return isItemEnabled(kFxMotion);
}
bool VXCoreStackBundleBlur::isRadialBlurFilterEnabled() const {
    return isItemEnabled(kFxRadial);
}
bool VXCoreStackBundleBlur::isSurfaceBlurFilterEnabled() const {
    return isItemEnabled(kFxSurface);
}
bool VXCoreStackBundleBlur::isBoxBlurFilterEnabled() const {
    return isItemEnabled(kFxBox);
}
// The blur switches are independent. Turning one on does not turn another off, so several blurs
// can be enabled at once.
void VXCoreStackBundleBlur::setGaussianBlurFilterEnabled(bool on) {
    setItemEnabled(kFxGaussian, on);
}
void VXCoreStackBundleBlur::setMotionBlurFilterEnabled(bool on) {
    setItemEnabled(kFxMotion, on);
}
void VXCoreStackBundleBlur::setRadialBlurFilterEnabled(bool on) {
    setItemEnabled(kFxRadial, on);
}
void VXCoreStackBundleBlur::setSurfaceBlurFilterEnabled(bool on) {
    setItemEnabled(kFxSurface, on);
}
void VXCoreStackBundleBlur::setBoxBlurFilterEnabled(bool on) {
    setItemEnabled(kFxBox, on);
}

// The centre is held to 0 ... 1 on each axis, and a coordinate that is not finite falls back to
// the middle: (-0.2, NaN) is stored as (0, 0.5).
void VXCoreStackBundleBlur::setRadialBlurCenterPoint(float x, float y) {
    VXCoreStackItem* item = stackItemWithClassID(QString::fromLatin1(kFxRadial));
    if (!item) return;
    const float cx = std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 0.5f;
    const float cy = std::isfinite(y) ? std::clamp(y, 0.0f, 1.0f) : 0.5f;
    item->setParamFloats("RadialBlurCenter", {cx, cy});
}

// ---- colour adjustment ---------------------------------------------------------------------

VXCoreStackBundleColorAdjustment::VXCoreStackBundleColorAdjustment()
    : VXCoreStackBundleEffect({kFxColorEnhancer}) {}

// The key of the value does not name a colour range, so the range index is written first to say
// which range is meant. It stays set afterwards. Ranges outside 0 ... 8 are ignored, and nothing
// is written for them.
void VXCoreStackBundleColorAdjustment::setRanged(const char* key, int32_t range, float value) {
    VXCoreStackItem* item = colorStackItem();
    if (!item || range < 0 || range > 8) return;
    item->setParamInt("ColorEnhancerColorIndex", range);
    item->setParamFloat(key, value);
}

void VXCoreStackBundleColorAdjustment::setHue(int32_t range, float value) {
    setRanged("ColorEnhancerHue", range, value);
}
void VXCoreStackBundleColorAdjustment::setSat(int32_t range, float value) {
    setRanged("ColorEnhancerSat", range, value);
}
void VXCoreStackBundleColorAdjustment::setBrightness(int32_t range, float value) {
    setRanged("ColorEnhancerBrightness", range, value);
}

// ---- the finishing looks -------------------------------------------------------------------

namespace {
constexpr const char* kFxVignette = "VXCoreFilterVignette";
constexpr const char* kFxSplitTone = "VXCoreFilterSplitTone";
constexpr const char* kFxPhoto = "VXCoreFilterPhoto";
constexpr const char* kFxNoise = "VXCoreFilterNoiseReduction";

float unitOr(float v, float fallback) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fallback;
}
} // namespace

// Reads from item 0, so a bundle derived from this one has to list the filter that owns its
// colours first. Fewer than three stored components give a default VXColor.
VXColor VXCoreStackBundleColorKeys::colorOfKey(const char* key) const {
    VXColor c;
    const VXCoreStackItem* item = stackItemAtIndex(0);
    const std::vector<float> v = item ? item->paramFloats(key) : std::vector<float>();
    if (v.size() >= 3) {
        c.red = v[0];
        c.green = v[1];
        c.blue = v[2];
    }
    return c;
}

// A component that is not finite becomes 0 here, whereas setColorOf above keeps the stored one.
void VXCoreStackBundleColorKeys::setColorOfKey(const char* key, const VXColor& color) {
    if (VXCoreStackItem* item = stackItemAtIndex(0))
        item->setParamFloats(key, {unitOr(color.red, 0), unitOr(color.green, 0), unitOr(color.blue, 0)});
}

void VXCoreStackBundleColorKeys::resetKey(const char* key) {
    if (VXCoreStackItem* item = stackItemAtIndex(0)) item->resetParameter(key);
}

VXCoreStackBundleBorders::VXCoreStackBundleBorders() : VXCoreStackBundleEffect({"VXCoreFilterBorders"}) {
    // Fitting to the canvas is on by default, so settings that lack this key mean on, unlike the
    // AutoAdjust flags, which default to off.
    addOwnFlag("AutoFitToCanvas", &mAutoFitToCanvas, true);
}

namespace {
// Hands a creative filter where the document's canvas lies in the layer;
// the filter's Fit to Canvas key decides whether it uses it.
void handCanvasTo(const VXCoreStackBundle& bundle, VXCoreFilter* filter) {
    const VXCoreStackCtrlr* ctrlr = bundle.stackCtrlr();
    // The cast gives null for a null filter and for one that is not creative, and both are passed
    // over. Without a controller there is no canvas to hand over either.
    if (auto* creative = dynamic_cast<VXCoreFilterCreative*>(filter); creative && ctrlr)
        creative->setCanvasRect(ctrlr->canvasRect());
}
} // namespace

void VXCoreStackBundleBorders::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                             VXCoreFilter* filter, VXCoreImage*) {
    handCanvasTo(*this, filter);
}

void VXCoreStackBundleVignette::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                              VXCoreFilter* filter, VXCoreImage*) {
    handCanvasTo(*this, filter);
}

void VXCoreStackBundleTexturizer::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                                VXCoreFilter* filter, VXCoreImage*) {
    handCanvasTo(*this, filter);
}

void VXCoreStackBundleWeather::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                             VXCoreFilter* filter, VXCoreImage*) {
    handCanvasTo(*this, filter);
}

VXCoreStackBundleLensBlur::VXCoreStackBundleLensBlur() : VXCoreStackBundleEffect({"VXCoreFilterLensBlur"}) {}

// Hands the blur the bundle's mask coverage as a depth map, one float per pixel of the input,
// together with the input's bounds that say where the map lies.
void VXCoreStackBundleLensBlur::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                              VXCoreFilter* filter, VXCoreImage* input) {
    auto* blur = dynamic_cast<VXCoreFilterLensBlur*>(filter);
    if (!blur || !input) return;
    auto depth = std::make_shared<std::vector<float>>();
    if (VXResult err = maskCoverage(input, depth.get())) {
        // Without its depth the blur would cover the whole photo: none.
        VXLogWithParams(kVXLogError, "VXCoreStackBundleLensBlur", err,
                        "The lens blur's mask could not be read");
        // Widening both sides before multiplying keeps a large image from overflowing 32 bits. An
        // input of 200 x 100 gets 20000 zeros.
        depth->assign(size_t(input->bounds().width) * size_t(input->bounds().height), 0.0f);
    }
    // An empty map without an error sets no depth, and the blur then covers the whole photo. The
    // failure above must therefore fill in zeros rather than leave the map empty.
    if (depth->empty()) return;
    blur->setDepth(std::move(depth), input->bounds());
}

VXCoreStackBundleVignette::VXCoreStackBundleVignette() : VXCoreStackBundleEffect({kFxVignette}) {
    addOwnFlag("AutoFitToCanvas", &mAutoFitToCanvas, true);
}

VXCoreStackBundleTexturizer::VXCoreStackBundleTexturizer()
    : VXCoreStackBundleTexturizer({"VXCoreFilterTexturizer"}) {}

// Lets a derived bundle bring its own list of filters while sharing the canvas flag and
// prepareFilter; the sun flare bundle passes two classes this way.
VXCoreStackBundleTexturizer::VXCoreStackBundleTexturizer(std::initializer_list<const char*> classes)
    : VXCoreStackBundleEffect(classes) {
    addOwnFlag("AutoFitToCanvas", &mAutoFitToCanvas, true);
}

VXCoreStackBundleSunFlare::VXCoreStackBundleSunFlare()
    : VXCoreStackBundleTexturizer({"VXCoreFilterSunFlare", "VXCoreFilterSunshineDefaultNone"}) {}

VXCoreStackBundleWeather::VXCoreStackBundleWeather() : VXCoreStackBundleEffect({"VXCoreFilterWeather"}) {
    addOwnFlag("AutoFitToCanvas", &mAutoFitToCanvas, true);
}

// If the item is missing, the fog getters return the same numbers they use for a missing
// parameter: -90, -1 and 0.5.
int32_t VXCoreStackBundleWeather::fogRotation() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->paramInt("WeatherFogRotation", -90) : -90;
}

float VXCoreStackBundleWeather::fogDistance() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->paramFloat("WeatherFogDistance", -1.0f) : -1.0f;
}

float VXCoreStackBundleWeather::fogTransition() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->paramFloat("WeatherFogTransition", 0.5f) : 0.5f;
}

// The rotation is clamped, not wrapped: 270 is stored as 180, not as -90. A distance that is not
// finite becomes -1 and a transition that is not finite 0.5, the same values the getters fall back
// to.
void VXCoreStackBundleWeather::updatePosition(int32_t rotation, float distance, float transition) {
    VXCoreStackItem* item = stackItemAtIndex(0);
    if (!item) return;
    item->setParamInt("WeatherFogRotation", std::clamp(rotation, -180, 180));
    item->setParamFloat("WeatherFogDistance",
                        std::isfinite(distance) ? std::clamp(distance, -1.0f, 1.0f) : -1.0f);
    item->setParamFloat("WeatherFogTransition", unitOr(transition, 0.5f));
}

VXCoreStackBundleSplitTone::VXCoreStackBundleSplitTone() : VXCoreStackBundleColorKeys({kFxSplitTone}) {}

VXCoreStackBundlePhotoFilter::VXCoreStackBundlePhotoFilter() : VXCoreStackBundleColorKeys({kFxPhoto}) {}

// The stored integer is passed through VXCoreFilterPhotoGradientType before it is returned; a
// missing item counts as 0.
int32_t VXCoreStackBundlePhotoFilter::getFilterType() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return VXCoreFilterPhotoGradientType(item ? item->paramInt("PhotoGradientType") : 0);
}

// Keeps the same limits as the weather bundle's updatePosition: an angle in -180 ... 180, a
// distance in -1 ... 1 and a transition in 0 ... 1. The getters below return -90, -1 and 0.5 if
// the item is missing.
void VXCoreStackBundlePhotoFilter::updatePosition(int32_t angle, float distance, float transition) {
    VXCoreStackItem* item = stackItemAtIndex(0);
    if (!item) return;
    item->setParamInt("PhotoRotationAngle", std::clamp(angle, -180, 180));
    item->setParamFloat("PhotoDistance", std::isfinite(distance) ? std::clamp(distance, -1.0f, 1.0f) : -1.0f);
    item->setParamFloat("PhotoTransitionAmount", unitOr(transition, 0.5f));
}

int32_t VXCoreStackBundlePhotoFilter::rotationPosition() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->paramInt("PhotoRotationAngle") : -90;
}

float VXCoreStackBundlePhotoFilter::distancePosition() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->paramFloat("PhotoDistance") : -1.0f;
}

float VXCoreStackBundlePhotoFilter::transitionPosition() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->paramFloat("PhotoTransitionAmount") : 0.5f;
}

VXCoreStackBundleNoiseReduction::VXCoreStackBundleNoiseReduction()
    : VXCoreStackBundleEffect({kFxNoise, kVXCoreFilterBlendingOptionsClass}) {}

// Sets the apply type along with the colour, so callers need no second call. Components that are
// not finite become 0.
void VXCoreStackBundleNoiseReduction::setBlendApplyColor(const VXColor& color) {
    VXCoreStackItem* item = blendingStackItem();
    if (!item) return;
    item->setParamInt("BlendingOptionsApplyType", 13);
    item->setParamFloats("BlendingOptionsApplyColor",
                         {unitOr(color.red, 0), unitOr(color.green, 0), unitOr(color.blue, 0)});
}

// At most one view is shown at a time, so turning one on replaces the other. Turning one off
// matters only if it is the one shown: with luma showing, setShowEdgesOnly(false) changes nothing
// and returns false. The result says whether the picture has to be rendered again.
bool VXCoreStackBundleNoiseReduction::showView(int32_t view, bool on) {
    const int32_t next = on ? view : (mView == view ? int32_t(kVXEffectsNoiseViewNone) : mView);
    if (next == mView) return false;
    mView = next;
    invalidate(0, 0);
    return true;
}

bool VXCoreStackBundleNoiseReduction::setShowLumaOnly(bool on) {
    return showView(kVXEffectsNoiseViewLuma, on);
}

bool VXCoreStackBundleNoiseReduction::setShowEdgesOnly(bool on) {
    return showView(kVXEffectsNoiseViewEdges, on);
}

void VXCoreStackBundleNoiseReduction::prepareFilter(const VXCoreStackCreateImageParams&,
                                                    VXCoreStackItem* item, VXCoreFilter* filter,
                                                    VXCoreImage*) {
    // The view is kept in the bundle and set on the filter, not on the item, so it does not become
    // one of the item's parameters. The test leaves the blending item's filter alone.
    if (filter && item && item == noiseStackItem()) filter->setParamInt("NoiseReductionView", mView);
}

VXCoreStackBundleSkinRetouching::VXCoreStackBundleSkinRetouching()
    : VXCoreStackBundleEffect({"VXCoreFilterPortraitEnhancer"}) {}

// Returns true only when the state really changed, as showView does above; repeating the current
// state does not invalidate.
bool VXCoreStackBundleSkinRetouching::setShowSkin(bool on) {
    if (on == mShowSkin) return false;
    mShowSkin = on;
    invalidate(0, 0);
    return true;
}

void VXCoreStackBundleSkinRetouching::prepareFilter(const VXCoreStackCreateImageParams&,
                                                    VXCoreStackItem* item, VXCoreFilter* filter,
                                                    VXCoreImage*) {
    // Like the noise view, the switch goes to the filter alone and is not written into the item's
    // parameters.
    if (filter && item && item == stackItemAtIndex(0))
        filter->setParamBool("PortraitEnhancerShowSkin", mShowSkin);
}

VXCoreStackBundleReplaceColor::VXCoreStackBundleReplaceColor()
    : VXCoreStackBundleColorKeys({"VXCoreFilterReplaceColor"}) {}

// Asks a new filter and not the bundle's item, whose colour the user may have changed. If the
// filter cannot be made, or holds fewer than three components, a default VXColor is returned.
VXColor VXCoreStackBundleReplaceColor::defaultDestColor() const {
    VXColor c;
    // A new filter holds its class's defaults.
    VXCoreFilter* made = nullptr;
    if (VXCoreFilter::createFilterWithClassName(QStringLiteral("VXCoreFilterReplaceColor"), &made)) return c;
    VXCoreFilterOwner filter(made);
    const std::vector<float> v = filter.get()->paramFloats("ReplaceColorDestColor");
    if (v.size() >= 3) {
        c.red = v[0];
        c.green = v[1];
        c.blue = v[2];
    }
    return c;
}

namespace {
constexpr const char* kFxFlare = "VXCoreFilterLensFlare";
constexpr const char* kFxCross = "VXCoreFilterCrossProcess";
constexpr const char* kFxVibrance = "VXCoreFilterVibrance";

// Points may lie far outside the picture, up to 10 either way, unlike the radial blur's centre,
// which stays within 0 ... 1. With the fallback (0.3, 0.3), the point (-25, NaN) becomes (-10,
// 0.3).
std::vector<float> flarePoint(float x, float y, float fx, float fy) {
    return {std::isfinite(x) ? std::clamp(x, -10.0f, 10.0f) : fx,
            std::isfinite(y) ? std::clamp(y, -10.0f, 10.0f) : fy};
}
} // namespace

// The flare has to be listed first: the colour methods of the base class and the accessors below
// reach it as item 0. Cross process is the one item that starts disabled.
VXCoreStackBundleLensFlare::VXCoreStackBundleLensFlare()
    : VXCoreStackBundleColorKeys({kFxFlare, kFxCross, kFxVibrance}, {kFxCross}) {}

int32_t VXCoreStackBundleLensFlare::getRayCount() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item ? item->paramInt("LensFlareRayCount", 12) : 12;
}

// Keeps the count within 0 ... 100; -5 is stored as 0 and 250 as 100.
void VXCoreStackBundleLensFlare::setRayCount(int32_t rays) {
    if (VXCoreStackItem* item = stackItemAtIndex(0))
        item->setParamInt("LensFlareRayCount", std::clamp(rays, 0, 100));
}

void VXCoreStackBundleLensFlare::resetRayCount() {
    resetKey("LensFlareRayCount");
}

// A stored value other than 1 reads as 0, so callers see just two styles.
int32_t VXCoreStackBundleLensFlare::getLensFlareStype() const {
    const VXCoreStackItem* item = stackItemAtIndex(0);
    return item && item->paramInt("LensFlareStyle") == 1 ? 1 : 0;
}

// A coordinate that is not finite falls back to 0.3, and for the camera point below to 0.5, so the
// two fallback points do not coincide.
void VXCoreStackBundleLensFlare::setLightSrcCenterPoint(float x, float y) {
    if (VXCoreStackItem* item = stackItemAtIndex(0))
        item->setParamFloats("LensFlareLightSource", flarePoint(x, y, 0.3f, 0.3f));
}

void VXCoreStackBundleLensFlare::setCameraCenterPoint(float x, float y) {
    if (VXCoreStackItem* item = stackItemAtIndex(0))
        item->setParamFloats("LensFlareCamera", flarePoint(x, y, 0.5f, 0.5f));
}

// Refreshes mLive, from which prepareFilter supplies the filter, and invalidates. It has to be
// called whenever the curves change, or renders would go on with the earlier ones.
void VXCoreStackBundleLensFlare::updateCurves(VXBezierCurve* composite, VXBezierCurve* red,
                                              VXBezierCurve* green, VXBezierCurve* blue) {
    mLive.update(*this, composite, red, green, blue);
    invalidate(2, 2);
}

void VXCoreStackBundleLensFlare::prepareFilter(const VXCoreStackCreateImageParams&, VXCoreStackItem*,
                                               VXCoreFilter* filter, VXCoreImage*) {
    mLive.handTo(filter);
}

VXResult VXCoreStackBundleLensFlare::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                                CFMutableDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleColorKeys::createInfo(delegate, info)) return err;
    // Written only for a chosen tint, so the settings of flares without one
    // keep their bytes.
    if (!curvesAreIdentity()) writeCurvesInfo(info);
    return kVXNoErr;
}

VXResult VXCoreStackBundleLensFlare::loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleColorKeys::loadInfo(delegate, info)) return err;
    // The base class reads items and flags; the curves are kept apart from them and are read here.
    // The update comes after, because it takes the bundle itself as a source. reloadInfo keeps the
    // same order.
    readCurvesInfo(info);
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

VXResult VXCoreStackBundleLensFlare::reloadInfo(CFDictionaryRef info) {
    if (VXResult err = VXCoreStackBundleColorKeys::reloadInfo(info)) return err;
    readCurvesInfo(info);
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

VXResult VXCoreStackBundleLensFlare::reset() {
    if (VXResult err = VXCoreStackBundleColorKeys::reset()) return err;
    // The curves are not part of the items, so the base class's reset is followed by one for them,
    // and mLive is refreshed last.
    resetCurves();
    updateCurves(nullptr, nullptr, nullptr, nullptr);
    return kVXNoErr;
}

// The curves have to be compared as well, since the base comparison does not cover them: two
// flares that differ in tint alone are unequal.
bool VXCoreStackBundleLensFlare::operator==(const VXCoreStackBundle& other) const {
    const auto* flare = dynamic_cast<const VXCoreStackBundleLensFlare*>(&other);
    return flare && VXCoreStackBundle::operator==(other) && curvesEqual(*flare);
}
