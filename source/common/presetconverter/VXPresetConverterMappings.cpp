// The per-filter mappings of the legacy preset converter: each reads one
// legacy filter data through its getters and writes the parameters of the
// matching stack bundle's filters, in the older product's order. "/ 100" is
// a plain division; remaps are linear and unclamped (the stack filters clamp
// at render).

#include "VXPresetConverter.h"

#include "CXFilterData.h"
#include "VXPresetConverterUnits.h"

#include <QString>

#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreFilterLooks.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/moduleframework/KMFAssetMgr.h"

#include <algorithm>
#include <cmath>

using namespace vxpresetconv;

namespace {

// -100 ... 100 onto -1 ... 1.
float unit(int32_t v) {
    // Within the range this equals division by 100, so 25 gives 0.25 and -100 gives -1. A value
    // outside it passes straight through the line: 150 gives 1.5.
    return VXPresetConverter::remapValue(float(v), -100.0f, 100.0f, -1.0f, 1.0f);
}
// Finds a stack item by its filter's class name. The bundle is dereferenced without a test, so it
// must not be null. The converters check the returned pointer before they write, and report false
// when it is null.
VXCoreStackItem* item(VXCoreStackBundle* b, const char* filterClass) {
    return b->stackItemWithClassID(QString::fromLatin1(filterClass));
}
// Writes a UTF-8 string as a CFString parameter. Creating the CFString fails when the bytes are
// not valid UTF-8, and the parameter then keeps the value it had. An empty string converts without
// trouble, so it does overwrite the old value.
void setString(VXCoreStackItem* i, const char* key, const std::string& value) {
    CFRef<CFStringRef> s(
        CFStringCreateWithCString(kCFAllocatorDefault, value.c_str(), kCFStringEncodingUTF8));
    if (s) i->setParamCFString(key, s.get());
}

// The style curves as the cross-process filters take them: composite, red,
// green, blue, 256 levels each (output up).
std::vector<float> styleCurveSamples(const CXPresetCurves* curves) {
    // An empty result means there is no style. Callers test for that before writing, so a filter
    // without a style keeps the curves it already has instead of receiving a table of zeros.
    std::vector<float> out;
    if (!curves) return out;
    out.resize(4 * 256);
    // Both calls fill 768 floats, so the buffers must stay that large even though the copy below
    // takes just the first 256 of the master table.
    float master[768], channels[768];
    curves->masterCurveTables(master);
    curves->channelCurveTables(channels);
    // The composite goes to 0 ... 255 and the three channel tables follow as one block from 256.
    // Red level 10 is therefore at 266, green level 10 at 522 and blue level 10 at 778.
    std::copy(master, master + 256, out.begin());
    std::copy(channels, channels + 768, out.begin() + 256);
    return out;
}
// Unlike the lookup by class name, this accepts a null bundle and answers null for it, as it does
// for an index at or past the item count. The index must not be negative, as that is not tested
// here.
VXCoreStackItem* itemAt(VXCoreStackBundle* b, int32_t index) {
    return b && index < b->stackItemCount() ? b->stackItemAtIndex(index) : nullptr;
}
} // namespace

// The four items come from the bundle's own getters, and each lookup is skipped when the cast of
// the bundle failed. The single test further down thus covers a wrong data type, a wrong bundle
// and a missing item, and it returns false before any parameter has been changed.
bool VXPresetConverter::convertBlackWhite(CXFilterData* d, VXCoreStackBundle* b) {
    auto* bw = dynamic_cast<CXFilterDataBlackWhite*>(d);
    auto* bundle = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(b);
    VXCoreStackItem* response = bundle ? bundle->colorResponseStackItem() : nullptr;
    VXCoreStackItem* mixer = bundle ? bundle->channelMixerStackItem() : nullptr;
    VXCoreStackItem* tone = bundle ? bundle->blackAndWhiteStackItem() : nullptr;
    VXCoreStackItem* grain = bundle ? bundle->filmGrainStackItem() : nullptr;
    if (!bw || !response || !mixer || !tone || !grain) return false;
    // Data without a toner uses a default-constructed one, so the toner parameters are written in
    // either case and nothing from an earlier preset stays behind. The fallback is a local that
    // outlives the reference bound to it.
    const CXPresetToner fallback;
    const CXPresetToner& toner = bw->toner() ? *bw->toner() : fallback;
    // The index r picks both the parameter key and the legacy response, so the key table has to
    // keep the same six-colour order as the getter's numbering.
    for (int32_t r = 0; r < 6; ++r)
        response->setParamFloat(kVXBlackAndWhiteResponseKeys[r], div100(bw->colorResponse(r)));
    // This number goes over unscaled. It is written even when the channel mixer ends up disabled
    // below, as the responses are when the mixer is the one in use.
    mixer->setParamFloat("BlackAndWhiteChannelMixerFilter", float(bw->filter()));
    // A conversion mode of 0 uses the channel mixer and any other value uses the colour responses,
    // so exactly one of the two is enabled. The flag also feeds the automatic adjustment: in mixer
    // mode auto contrast alone decides it, while in response mode the auto mix must be on as well.
    // Auto contrast with hand-set responses therefore turns it off.
    const bool byResponse = bw->conversionMode() != 0;
    bundle->setColorResponseEnabled(byResponse);
    bundle->setChannelMixerEnabled(!byResponse);
    // Automatic tone solves the tone and, unless the responses were set by
    // hand, the responses too.
    bundle->setAutoAdjust(bw->autoContrast() && (!byResponse || bw->colorResponseAutoMix()), false);
    tone->setParamFloat("BlackAndWhiteBrightness", div100(bw->brightness()));
    tone->setParamFloat("BlackAndWhiteContrast", div100(bw->contrast()));
    tone->setParamFloat("BlackAndWhiteHilites", div100(bw->highlights()));
    tone->setParamFloat("BlackAndWhiteShadows", div100(bw->shadows()));
    tone->setParamFloat("BlackAndWhiteWhites", div100(bw->whites()));
    tone->setParamFloat("BlackAndWhiteBlacks", div100(bw->blacks()));
    tone->setParamFloat("BlackAndWhiteDetail", div100(bw->detail()));
    tone->setParamFloats("BlackAndWhiteHiliteColor", rgb(toner.highlightColor()));
    tone->setParamFloat("BlackAndWhiteHiliteAmount", div100(toner.highlightAmount()));
    tone->setParamFloats("BlackAndWhiteShadowColor", rgb(toner.shadowColor()));
    tone->setParamFloat("BlackAndWhiteShadowAmount", div100(toner.shadowAmount()));
    tone->setParamFloat("BlackAndWhiteTonerBalance", div100(toner.balance()));
    // The legacy blend mode is a four-character code held in an integer. The code "colr" turns
    // preserving on and any other code turns it off.
    tone->setParamBool("BlackAndWhiteTonerPreserve", uint32_t(toner.tonerBlendMode()) == cxCode("colr"));
    const std::string film = bw->grain();
    // An empty name and the literal "None" both mean no film. The grain item is then disabled and
    // its film name is left untouched, but the amount and size below are still written.
    const bool hasGrain = !film.empty() && film != "None";
    bundle->setFilmGrainEnabled(hasGrain);
    // The film as the folder names it (with its suffix), so the film pane
    // shows it chosen; a film the folder lacks keeps the preset's name.
    if (hasGrain) {
        // The lookup gives an empty result when it finds no file for the film. The test on the
        // next line depends on that to choose between the file name and the preset's own name.
        const QString file = VXCoreFilterFilmGrain::filmFileName(QString::fromStdString(film));
        setString(grain, "FilmGrainName", file.isEmpty() ? film : file.toStdString());
    }
    grain->setParamFloat("FilmGrainAmount", div100(bw->grainStrength()));
    grain->setParamFloat("FilmGrainSize", div100(bw->grainSize()));
    return true;
}

// One filter takes both the plain keys and the toner's colours, amounts and balance. If the data
// has no toner, the values of a default-constructed one are written, so the toner parameters are
// replaced either way.
bool VXPresetConverter::convertAntique(CXFilterData* d, VXCoreStackBundle* b) {
    auto* a = dynamic_cast<CXFilterDataAntique*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterAntique");
    if (!a || !f) return false;
    const CXPresetToner fallback;
    const CXPresetToner& toner = a->toner() ? *a->toner() : fallback;
    f->setParamFloat("AntiqueHaze", div100(a->intKey("antiqueHaze")));
    f->setParamFloat("AntiqueBrightness", div100(a->intKey("antiqueBrightness")));
    f->setParamFloat("AntiqueSaturation", div100(a->intKey("antiqueSaturation")));
    f->setParamFloat("AntiqueGrainAmount", div100(a->intKey("antiqueFilmGrainAmount")));
    f->setParamFloat("AntiqueGrainSize", div100(a->intKey("antiqueFilmGrainSize")));
    f->setParamFloat("AntiqueShadowAmount", div100(toner.shadowAmount()));
    f->setParamFloat("AntiqueHiliteAmount", div100(toner.highlightAmount()));
    f->setParamFloat("AntiqueBalance", div100(toner.balance()));
    f->setParamFloats("AntiqueShadowColor", rgb(toner.shadowColor()));
    f->setParamFloats("AntiqueHiliteColor", rgb(toner.highlightColor()));
    return true;
}

// The cast serves purely as a type check here. The values are read by key through the base class,
// so the key strings must match the names used by the legacy data. Several converters below work
// the same way.
bool VXPresetConverter::convertBleachBypass(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterBleachBypass");
    if (!dynamic_cast<CXFilterDataBleachBypass*>(d) || !f) return false;
    f->setParamFloat("BleachBypassAmount", div100(d->intKey("amount")));
    f->setParamFloat("BleachBypassBrightness", div100(d->intKey("brightness")));
    f->setParamFloat("BleachBypassContrast", div100(d->intKey("contrast")));
    f->setParamFloat("BleachBypassSaturation", div100(d->intKey("saturation")));
    f->setParamFloat("BleachBypassDetail", div100(d->intKey("detail")));
    f->setParamFloats("BleachBypassTintColor", rgb(d->colorKey("tintColor")));
    f->setParamFloat("BleachBypassTintAmount", div100(d->intKey("tintAmount")));
    return true;
}

// All five blur items must be present even though at most one gets enabled, because parameters are
// written to every one of them. A missing item makes the method return false before any filter is
// switched off.
bool VXPresetConverter::convertBlur(CXFilterData* d, VXCoreStackBundle* b) {
    auto* bundle = dynamic_cast<VXCoreStackBundleBlur*>(b);
    if (!dynamic_cast<CXFilterDataBlur*>(d) || !bundle) return false;
    VXCoreStackItem* gaussian = item(b, "VXCoreFilterGaussianBlur");
    VXCoreStackItem* motion = item(b, "VXCoreFilterMotionBlur");
    VXCoreStackItem* radial = item(b, "VXCoreFilterRadialBlur");
    VXCoreStackItem* surface = item(b, "VXCoreFilterSurfaceBlur");
    VXCoreStackItem* box = item(b, "VXCoreFilterBoxBlur");
    if (!gaussian || !motion || !radial || !surface || !box) return false;
    // The legacy quality runs from 4 to 20, so 4 gives 0, 12 gives 0.5 and 20 gives 1. The motion
    // blur takes this fraction as it is, while the radial blur takes it as a whole percentage.
    const float q = remapValue(float(d->intKey("quality")), 4, 20, 0, 1);
    // Smoothing 0 ... 20 is stretched to 0 ... 50 and cut to a whole number where it is written: 7
    // gives 17.5, which is stored as 17.
    const float s = remapValue(float(d->intKey("smoothing")), 0, 20, 0, 50);
    // Everything is switched off first so that a filter enabled earlier cannot stay on beside the
    // chosen one. An unknown type leaves all five off. The box blur is not among the types handled
    // below, so it stays off, although its radius is still set.
    bundle->setGaussianBlurFilterEnabled(false);
    bundle->setRadialBlurFilterEnabled(false);
    bundle->setSurfaceBlurFilterEnabled(false);
    bundle->setMotionBlurFilterEnabled(false);
    bundle->setBoxBlurFilterEnabled(false);
    switch (d->intKey("type")) {
    case 0:
        bundle->setGaussianBlurFilterEnabled(true);
        break;
    case 1:
        bundle->setRadialBlurFilterEnabled(true);
        break;
    case 2:
        bundle->setSurfaceBlurFilterEnabled(true);
        break;
    case 3:
        bundle->setMotionBlurFilterEnabled(true);
        break;
    default:
        break;
    }
    // The one legacy halo is shared as the radius of the Gaussian, surface and box blurs, without
    // scaling. The writes from here on do not depend on the type, so the disabled filters carry
    // the preset's values too.
    const float halo = float(d->intKey("halo"));
    gaussian->setParamFloat("GaussianBlurRadius", halo);
    gaussian->setParamFloat("GaussianBlurAmount", div100(d->intKey("strength")));
    motion->setParamFloat("MotionBlurDistance", float(d->intKey("distance")));
    motion->setParamFloat("MotionBlurAngle", float(d->intKey("angle")));
    motion->setParamFloat("MotionBlurQuality", q);
    motion->setParamFloat("MotionBlurSmoothing", float(int32_t(s)));
    // The zooming is a constant, with no legacy value read for it.
    radial->setParamFloat("RadialBlurZooming", 0.05f);
    // The fraction is turned into a whole percentage, with the remainder dropped: a legacy quality
    // of 9 gives q = 0.3125, then 31.25, and 31 is stored.
    radial->setParamFloat("RadialBlurQuality", float(int32_t(q * 100.0f)));
    radial->setParamFloats("RadialBlurCenter", {d->floatKey("x_center"), d->floatKey("y_center")});
    radial->setParamFloat("RadialBlurSmoothing", float(int32_t(s)));
    surface->setParamFloat("SurfaceBlurRadius", halo);
    // The threshold is divided by 255 rather than 100, so a legacy 51 becomes 0.2 and 255 becomes
    // 1.
    surface->setParamFloat("SurfaceBlurThreshold", float(d->intKey("threshold")) / 255.0f);
    box->setParamFloat("BoxBlurRadius", halo);
    return true;
}

bool VXPresetConverter::convertBorders(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterBorders");
    if (!dynamic_cast<CXFilterDataBorders*>(d) || !f) return false;
    // The mode is a code, and its place in the table is the stack's mode number, so reordering the
    // table would change what presets convert to. A code that is not found gives a negative
    // position, and the filter then keeps the mode it has.
    const int32_t mode = codePosition(kBorderModes, uint32_t(d->intKey("mode")));
    if (mode >= 0) f->setParamInt("BordersMode", mode);
    f->setParamBool("BordersUser", d->intKey("borderUser") != 0);
    // The names are only ever looked up among the extras of that kind (the
    // filter refuses names that would leave their folder).
    setString(f, "BordersCategory", d->stringKey("borderCategory"));
    // The remap runs downwards and the division brings it to 0 ... -1: a scale of 50 gives -10 and
    // then -0.5. A larger legacy scale thus means a more negative thickness.
    f->setParamFloat("BordersThickness", remapValue(d->floatKey("scale"), 0, 100, 0, -20) / 20.0f);
    f->setParamFloat("BordersOpacity", div100(d->intKey("strength")));
    f->setParamFloat("BordersHue", unit(d->intKey("hue")));
    f->setParamFloat("BordersSaturation", unit(d->intKey("saturation")));
    f->setParamFloat("BordersBrightness", unit(d->intKey("lightness")));
    f->setParamFloat("BordersFitImage", div100(d->intKey("fitImage")));
    // The rotation is stored times 100, and the cast drops any fraction: 200 gives 2, and 150
    // gives 1.
    f->setParamInt("BordersRotation", int32_t(div100(d->intKey("rotation"))));
    f->setParamBool("BordersFlipHorizontal", d->boolKey("flipHorizontal"));
    f->setParamBool("BordersFlipVertical", d->boolKey("flipVertical"));
    const std::string file = d->stringKey("borderFile");
    // The stack's name includes the suffix that the legacy file name lacks. An empty name stays
    // empty, since adding the suffix would turn "no border" into a file called ".png".
    setString(f, "BordersName", file.empty() ? file : file + ".png");
    return true;
}

// The style can reach the stack by two routes: into the bundle, if that bundle keeps curves, and
// into the filter as 1024 sampled levels. The first depends on a cast that may fail without making
// the conversion fail. With no style the samples are empty and the filter's curves are not
// written.
bool VXPresetConverter::convertCrossProcess(CXFilterData* d, VXCoreStackBundle* b) {
    auto* cp = dynamic_cast<CXFilterDataCrossProcess*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterCrossProcess");
    if (!cp || !f) return false;
    // A bundle that keeps curves takes the style's; the cross process bundle
    // of this build renders its own look's curves.
    if (auto* curves = dynamic_cast<VXCoreStackBundleCurvesData*>(b)) convertCurves(cp->style(), curves);
    // The style's curves replace the filter's built-in look.
    if (const std::vector<float> samples = styleCurveSamples(cp->style()); !samples.empty())
        f->setParamFloats("CrossProcessCurves", samples);
    f->setParamFloat("CrossProcessAmount", div100(cp->intKey("crossProcessAmount")));
    f->setParamFloat("CrossProcessBrightness", div100(cp->intKey("crossProcessBrightness")));
    f->setParamFloat("CrossProcessContrast", div100(cp->intKey("crossProcessContrast")));
    f->setParamFloat("CrossProcessSaturation", div100(cp->intKey("crossProcessSaturation")));
    return true;
}

bool VXPresetConverter::convertColorEnhancer(CXFilterData* d, VXCoreStackBundle* b) {
    auto* c = dynamic_cast<CXFilterDataColorEnhancer*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterColorEnhancer");
    if (!c || !f) return false;
    const auto percent = [](int32_t v) { return remapValue(float(v), -100.0f, 100.0f, -1.0f, 1.0f); };
    // The range is four times wider than for the other sliders but the scale is the same: 100
    // gives 1 and -250 gives -2.5.
    f->setParamFloat("ColorEnhancerTemp", remapValue(float(c->intKey("temperature")), -400, 400, -4, 4));
    f->setParamFloat("ColorEnhancerTint", remapValue(float(c->intKey("tint")), -400, 400, -4, 4));
    f->setParamFloat("ColorEnhancerVibrance", percent(c->intKey("vibrance")));
    f->setParamBool("ColorEnhancerProtectSkin", c->boolKey("protectSkin"));
    f->setParamFloat("ColorEnhancerHilites", div100(c->intKey("highlights")));
    f->setParamFloat("ColorEnhancerShadows", div100(c->intKey("shadows")));
    // The nine colour ranges, each through the range it belongs to; a
    // ninth entry that is not 0 stands for all nine.
    const std::vector<int32_t> hue = c->values("hue"), sat = c->values("saturation"),
                               light = c->values("lightness");
    // The last entry is read for whichever range is asked for, so every list must hold at least
    // nine values. If the ninth hue is 30, all nine ranges get 30. If it is 0, the first eight
    // keep their own values and the ninth gets 0. Hue, saturation and lightness are decided
    // separately.
    const auto entry = [](const std::vector<int32_t>& list, size_t i) {
        return list[8] != 0 ? list[8] : list[i];
    };
    for (size_t i = 0; i < 9; ++i) {
        // The index selects the range that the next three writes go to, so it has to be set first
        // in each pass. The loop ends with the index at 8, which is why the file's own range is
        // written after it and not before.
        f->setParamInt("ColorEnhancerColorIndex", int32_t(i));
        f->setParamFloat("ColorEnhancerHue", percent(entry(hue, i)));
        f->setParamFloat("ColorEnhancerSat", percent(entry(sat, i)));
        f->setParamFloat("ColorEnhancerBrightness", percent(entry(light, i)));
    }
    // The range the file had chosen shows.
    f->setParamInt("ColorEnhancerColorIndex", c->intKey("colorRange"));
    return true;
}

// The legacy clarity lands on the stack's dynamic contrast, with its micro, medium and large
// contrasts becoming small, medium and large. Whites and blacks come from typed getters instead of
// keys, so the cast pointer is needed beyond the type check.
bool VXPresetConverter::convertClarity(CXFilterData* d, VXCoreStackBundle* b) {
    auto* c = dynamic_cast<CXFilterDataClarity*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterDynamicContrast");
    if (!c || !f) return false;
    f->setParamFloat("DynamicContrastSmall", div100(c->intKey("contrastMicro")));
    f->setParamFloat("DynamicContrastMedium", div100(c->intKey("contrastMedium")));
    f->setParamFloat("DynamicContrastLarge", div100(c->intKey("contrastLarge")));
    f->setParamFloat("DynamicContrastHilites", div100(c->intKey("highlights")));
    f->setParamFloat("DynamicContrastShadows", div100(c->intKey("shadows")));
    f->setParamFloat("DynamicContrastWhites", div100(c->whites()));
    f->setParamFloat("DynamicContrastBlacks", div100(c->blacks()));
    f->setParamFloat("DynamicContrastVibrance", div100(c->intKey("vibrance")));
    return true;
}

bool VXPresetConverter::convertGlow(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterGlow");
    if (!dynamic_cast<CXFilterDataGlow*>(d) || !f) return false;
    // The style carries the blend: the stack's glow has no mode of its own.
    const int32_t style = codePosition(kGlowStyles, uint32_t(d->intKey("mode")));
    // A legacy mode that the table does not hold gives a negative position. Skipping the write
    // then leaves the glow's current style in place, and the remaining parameters still convert.
    if (style >= 0) f->setParamInt("GlowStyle", style);
    f->setParamFloat("GlowAmount", div100(d->intKey("strength")));
    // The halo becomes the radius unscaled, unlike the strength, which is divided by 100. Warmth
    // and saturation are signed, with 0 staying at 0.
    f->setParamFloat("GlowRadius", float(d->intKey("halo")));
    f->setParamFloat("GlowWarmth", unit(d->intKey("warmth")));
    f->setParamFloat("GlowSaturation", unit(d->intKey("saturation")));
    return true;
}

bool VXPresetConverter::convertGrunge(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterGrunge");
    if (!dynamic_cast<CXFilterDataGrunge*>(d) || !f) return false;
    f->setParamFloat("GrungeAmount", div100(d->intKey("amount")));
    f->setParamFloat("GrungeBrightness", unit(d->intKey("brightness")));
    f->setParamFloat("GrungeSaturation", unit(d->intKey("saturation")));
    f->setParamFloat("GrungeDetail", div100(d->intKey("detail")));
    f->setParamFloat("GrungeGlowAmount", div100(d->intKey("glowAmount")));
    const int32_t style = codePosition(kGrungeGlowStyles, uint32_t(d->intKey("glowMode")));
    if (style >= 0) f->setParamInt("GrungeGlowStyle", style);
    f->setParamFloat("GrungeGrainAmount", div100(d->intKey("grainAmount")));
    // The legacy grain size starts at 50, not 0: 50 gives 0, 125 gives 0.5 and 200 gives 1. As
    // nothing is clamped, a size of 20 would give -0.2.
    f->setParamFloat("GrungeGrainSize", remapValue(float(d->intKey("grainSize")), 50, 200, 0, 1));
    return true;
}

// The filter is taken by position instead of by class name, so the HDR look must be the bundle's
// first item. An empty bundle gives null and the method returns false.
bool VXPresetConverter::convertHDRLook(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = b->stackItemCount() > 0 ? b->stackItemAtIndex(0) : nullptr;
    if (!dynamic_cast<CXFilterDataHDRLook*>(d) || !f) return false;
    f->setParamFloat("HDRLookCompression", div100(d->intKey("compression")));
    f->setParamFloat("HDRLookDetail", unit(d->intKey("detail")));
    f->setParamFloat("HDRLookClarity", div100(d->intKey("clarity")));
    f->setParamFloat("HDRLookHilights", unit(d->intKey("highlights")));
    f->setParamFloat("HDRLookShadows", unit(d->intKey("shadows")));
    f->setParamFloat("HDRLookVibrance", unit(d->intKey("vibrance")));
    f->setParamFloat("HDRLookGlow", div100(d->intKey("glow")));
    f->setParamFloat("HDRLookGrunge", div100(d->intKey("grunge")));
    return true;
}

// The legacy duotone is carried by the stack's split tone. Colours and amounts map one to one,
// shadow to shadow and highlight to highlight, and the blend code is looked up last in a table of
// styles.
bool VXPresetConverter::convertDuotone(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterSplitTone");
    if (!dynamic_cast<CXFilterDataDuotone*>(d) || !f) return false;
    f->setParamFloats("SplitToneShadowColor", rgb(d->colorKey("shadowColor")));
    f->setParamFloats("SplitToneHiliteColor", rgb(d->colorKey("highlightColor")));
    f->setParamFloat("SplitToneShadowAmount", div100(d->intKey("shadowAmount")));
    f->setParamFloat("SplitToneHiliteAmount", div100(d->intKey("highlightAmount")));
    f->setParamFloat("SplitToneBalance", div100(d->intKey("balance")));
    // The stack's split tone blends by its style; a code without one keeps
    // the style it has.
    const int32_t style = codePosition(kSplitToneStyles, uint32_t(d->intKey("mode")));
    if (style >= 0) f->setParamInt("SplitToneBlendStyle", style);
    return true;
}

bool VXPresetConverter::convertVignette(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterVignette");
    if (!dynamic_cast<CXFilterDataVignette*>(d) || !f) return false;
    f->setParamFloat("VignetteBrightness", remapValue(d->floatKey("brightness"), -100, 100, -1, 1));
    // The midpoint is read as a float, so a fractional legacy value survives: 37.5 gives 0.375.
    // The centre below is passed on in the legacy units without any remap.
    f->setParamFloat("VignetteMidpoint", d->floatKey("midPoint") / 100.0f);
    f->setParamFloat("VignetteFeather", div100(d->intKey("feather")));
    f->setParamFloat("VignetteRoundness", unit(d->intKey("roundness")));
    f->setParamFloats("VignetteCenter", {d->floatKey("bugXPos"), d->floatKey("bugYPos")});
    const uint32_t mode = uint32_t(d->intKey("mode"));
    // Two codes have a stack mode of their own: "over" gives 2 and "sLit" gives 3. Any other code
    // gives 1, so this parameter is written every time, unlike the table lookups that leave an
    // unknown mode alone.
    f->setParamInt("VignetteBlendMode", mode == cxCode("over") ? 2 : mode == cxCode("sLit") ? 3 : 1);
    return true;
}

bool VXPresetConverter::convertLensFlare(CXFilterData* d, VXCoreStackBundle* b) {
    auto* lf = dynamic_cast<CXFilterDataLensFlare*>(d);
    auto* bundle = dynamic_cast<VXCoreStackBundleLensFlare*>(b);
    VXCoreStackItem* flare = item(b, "VXCoreFilterLensFlare");
    VXCoreStackItem* cross = item(b, "VXCoreFilterCrossProcess");
    VXCoreStackItem* vibrance = item(b, "VXCoreFilterVibrance");
    // Some values are set through the typed filter and others through the item's keys. A non-null
    // filter implies a non-null item, so the test below checks the filter alone and the item can
    // still be used afterwards.
    auto* flareFilter = flare ? flare->filterAs<VXCoreFilterLensFlare>() : nullptr;
    if (!lf || !bundle || !flareFilter || !cross || !vibrance) return false;
    // The colour style tints through the bundle's cross-process curves.
    if (const std::vector<float> curves = styleCurveSamples(lf->colorStyle()); !curves.empty())
        cross->setParamFloats("CrossProcessCurves", curves);
    // The one legacy scale feeds three settings: this amount, the bundle's ray count and the
    // filter's effect size. A change to how scale is read affects all of them.
    flareFilter->setAmount1(float(lf->scale()));
    // The stack gets one of two styles here: a legacy 0 stays 0 and every other value becomes 1.
    flare->setParamInt("LensFlareStyle", lf->style() == 0 ? 0 : 1);
    bundle->setRayCount(lf->scale());
    bundle->setLightSrcCenterPoint(lf->lightSourceXPos(), lf->lightSourceYPos());
    bundle->setCameraCenterPoint(lf->cameraXPos(), lf->cameraYPos());
    flareFilter->setEffectSize(float(lf->scale()));
    flare->setParamFloat("LensFlareIntensity", div100(lf->opacity()));
    flare->setParamFloat("LensFlareBloomAmount", div100(lf->blooming()));
    flare->setParamFloat("LensFlareShadowFadeAmount", div100(lf->shadowFade()));
    flare->setParamBool("LensFlareShowRings", lf->showRings());
    cross->setParamFloat("CrossProcessAmount", div100(lf->amount()));
    // An amount of 0 switches the cross-process item off altogether, even though its curves and
    // amount have been written. Any other amount switches it back on, so a state left by an
    // earlier preset does not persist.
    cross->setEnabled(lf->amount() != 0);
    vibrance->setParamFloat("VibranceAmount", div100(lf->vibrance()));
    return true;
}

bool VXPresetConverter::convertNoiseReduction(CXFilterData* d, VXCoreStackBundle* b) {
    auto* nr = dynamic_cast<CXFilterDataNoiseReduction*>(d);
    auto* bundle = dynamic_cast<VXCoreStackBundleNoiseReduction*>(b);
    VXCoreStackItem* noise = bundle ? bundle->noiseStackItem() : nullptr;
    VXCoreStackItem* blend = bundle ? bundle->blendingStackItem() : nullptr;
    if (!nr || !noise || !blend) return false;
    noise->setParamFloat("NoiseReductionDetailAmount", div100(nr->detailStrength()));
    noise->setParamFloat("NoiseReductionLumaAmount", div100(nr->luminanceStrength()));
    noise->setParamFloat("NoiseReductionColorAmount", div100(nr->colorStrength()));
    // Full strength unless the layer's blending says otherwise (set after).
    blend->setParamFloat("BlendingOptionsOpacity", 1.0f);
    // A key of -1 is replaced by 13, and any other value is passed on as the stack's own number.
    // The colour and range that follow are written whichever case applies.
    blend->setParamInt("BlendingOptionsApplyType", nr->blendColorsKey() == -1 ? 13 : nr->blendColorsKey());
    blend->setParamFloats("BlendingOptionsApplyColor", rgb(nr->dropperColor()));
    blend->setParamFloat("BlendingOptionsApplyRange", div100(nr->colorRangeKey()));
    return true;
}

bool VXPresetConverter::convertPhotoFilter(CXFilterData* d, VXCoreStackBundle* b) {
    auto* pf = dynamic_cast<CXFilterDataPhotoFilter*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterPhoto");
    auto* photo = f ? f->filterAs<VXCoreFilterPhoto>() : nullptr;
    if (!pf || !photo) return false;
    // The position object is optional. Without it the angle and distance are 0 and the transition
    // is 50, and the same parameters are still written.
    const CXPresetPhotoFilter* p = pf->position();
    const int32_t angle = p ? p->angle() : 0;
    const int32_t transition = p ? p->transition() : 50;
    const int32_t distance = p ? p->distance() : 0;
    f->setParamFloat("PhotoSaturationAmount", div100(pf->baseSaturation()));
    f->setParamFloat("PhotoPolarizeAmount", div100(pf->polarizer()));
    f->setParamFloat("PhotoColor1Amount", div100(pf->strength1()));
    f->setParamFloat("PhotoColor2Amount", div100(pf->strength2()));
    f->setParamFloats("PhotoColor1", rgb(pf->color1()));
    f->setParamFloats("PhotoColor2", rgb(pf->color2()));
    f->setParamFloat("PhotoRotationAngle", float(angle));
    // The type decides where the transition comes from: types 1 and 2 use the position's value,
    // type 3 uses the radial one, and the rest keep 0.5. Type 2 with a transition of 30 gives 0.3,
    // and with no position it gives 0.5.
    const int32_t type = pf->photoFilterType();
    float amount = 0.5f;
    if (type == 1 || type == 2)
        amount = p ? div100(transition) : 0.5f;
    else if (type == 3)
        amount = div100(pf->radialTransition());
    f->setParamFloat("PhotoTransitionAmount", amount);
    // The centre moves from -100 ... 100 to 0 ... 1, so a legacy 0 is the middle at 0.5 and -50
    // gives 0.25.
    f->setParamFloats("PhotoCenter", {remapValue(float(pf->xPosition()), -100, 100, 0, 1),
                                      remapValue(float(pf->yPosition()), -100, 100, 0, 1)});
    const uint32_t mode = uint32_t(pf->mode());
    // Three codes map to 1, 2 and 3, and any other code falls back to 0. The trailing space in
    // "mul " belongs to the code, as these codes are four characters long.
    f->setParamInt("PhotoBlendMode", mode == cxCode("sLit")   ? 1
                                     : mode == cxCode("colr") ? 2
                                     : mode == cxCode("mul ") ? 3
                                                              : 0);
    // The type goes through the typed filter's setter, not a parameter key. That is why the item's
    // filter had to be cast above; a null there would have returned false already.
    photo->setGradientType(type);
    f->setParamFloat("PhotoRadialSize", div100(pf->radialSize()));
    f->setParamInt("PhotoRadialDirection", pf->radialDirection());
    f->setParamFloat("PhotoDistance", div100(distance));
    return true;
}

bool VXPresetConverter::convertPortraitEnhancer(CXFilterData* d, VXCoreStackBundle* b) {
    auto* pe = dynamic_cast<CXFilterDataPortraitEnhancer*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterPortraitEnhancer");
    if (!pe || !f) return false;
    f->setParamFloat("PortraitEnhancerBlemishes", div100(pe->blemish()));
    f->setParamFloat("PortraitEnhancerSmoothing", div100(pe->smoothing()));
    f->setParamFloat("PortraitEnhancerShine", div100(pe->shine()));
    // The range may go past 100, and the scale allows for that: 150 gives 1.5 and 200 gives 2.
    f->setParamFloat("PortraitEnhancerSkinRange", remapValue(float(pe->skinColorRange()), 0, 200, 0, 2));
    f->setParamFloats("PortraitEnhancerSkinColor", rgb(pe->skinColor()));
    return true;
}

bool VXPresetConverter::convertSharpening(CXFilterData* d, VXCoreStackBundle* b) {
    auto* sh = dynamic_cast<CXFilterDataSharpening*>(d);
    auto* bundle = dynamic_cast<VXCoreStackBundleSharpening*>(b);
    VXCoreStackItem* highPass = bundle ? bundle->highPassStackItem() : nullptr;
    VXCoreStackItem* progressive = bundle ? bundle->progressiveStackItem() : nullptr;
    VXCoreStackItem* unsharp = bundle ? bundle->unsharpMaskStackItem() : nullptr;
    VXCoreStackItem* protect = bundle ? bundle->protectColorsStackItem() : nullptr;
    // Progressive, unsharp mask and colour protection are needed as typed filters because some of
    // their values go through setters. Checking those pointers covers their items too. The high
    // pass is set by keys alone, so its item is tested directly.
    auto* progressiveFilter = progressive ? progressive->filterAs<VXCoreFilterSharpenProgressive>() : nullptr;
    auto* unsharpFilter = unsharp ? unsharp->filterAs<VXCoreFilterUnsharpMask>() : nullptr;
    auto* protectFilter = protect ? protect->filterAs<VXCoreFilterProtectColors>() : nullptr;
    if (!sh || !highPass || !progressiveFilter || !unsharpFilter || !protectFilter) return false;
    // The three sharpeners are switched off before one is chosen, so two can never be left on by
    // this method. A type outside 0 ... 2 leaves all three off. Colour protection is not part of
    // the choice, and its enabled state is not changed here.
    bundle->setHighPassFilterEnabled(false);
    bundle->setProgressiveFilterEnabled(false);
    bundle->setUnsharpMaskFilterEnabled(false);
    switch (sh->type()) {
    case 0:
        bundle->setHighPassFilterEnabled(true);
        break;
    case 1:
        bundle->setProgressiveFilterEnabled(true);
        break;
    case 2:
        bundle->setUnsharpMaskFilterEnabled(true);
        break;
    default:
        break;
    }
    // One strength serves all three sharpeners, and the disabled ones get their values as well.
    const float strength = div100(sh->strength());
    highPass->setParamFloat("SharpenHighPassRadius", float(sh->halo()));
    highPass->setParamFloat("SharpenHighPassAmount", strength);
    progressive->setParamFloat("SharpenProgressiveAmount", strength);
    progressive->setParamFloat("SharpenProgressiveHalo", float(sh->halo()));
    progressive->setParamFloat("SharpenProgressiveDetail", div100(sh->detail()));
    // The filters' setters take these in the older product's units and
    // store them in their own.
    progressiveFilter->setSmoothing(float(sh->progressiveProtection()) / 64.0f);
    // The older product's halo is sixtieths of the radius, cut to pixels.
    const float halo = sh->unsharpHalo();
    // Casting NaN, infinity or a value too large for the integer is undefined, so the halo is
    // tested and clamped before the cast. A halo of 150 gives 2.5 and then 2, one of 59 gives 0,
    // and a negative or non-finite one gives 0.
    unsharpFilter->setRadius(std::isfinite(halo) ? float(int32_t(std::clamp(halo / 60.0f, 0.0f, 1e6f)))
                                                 : 0.0f);
    unsharpFilter->setStrength(strength);
    // The threshold, like the dark and light protection below, is divided by 64: 32 becomes 0.5.
    // Skin protection goes by 255 instead, so 51 becomes 0.2. The two divisors must not be merged.
    unsharpFilter->setThreshold(float(sh->unsharpMaskProtection()) / 64.0f);
    protectFilter->setProtectDarks(float(sh->protectDarks()) / 64.0f);
    protectFilter->setProtectLites(float(sh->protectLights()) / 64.0f);
    protect->setParamFloat("ProtectColorsProtectSkin", float(sh->protectSkin()) / 255.0f);
    return true;
}

bool VXPresetConverter::convertSunshine(CXFilterData* d, VXCoreStackBundle* b) {
    auto* sun = dynamic_cast<CXFilterDataSunshine*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterSunshine");
    if (!sun || !f) return false;
    f->setParamFloat("SunshineAmount", div100(sun->amount()));
    // The stack's sunshine is neutral at 0.5 of 0 ... 1.
    f->setParamFloat("SunshineWarmth", remapValue(float(sun->warmth()), -100, 100, 0, 1));
    // Saturation has the same shifted scale as warmth: -100 gives 0, a legacy 0 gives 0.5 and 50
    // gives 0.75. Dividing by 100 would move the midpoint away from 0.5.
    f->setParamFloat("SunshineSaturation", remapValue(float(sun->saturation()), -100, 100, 0, 1));
    f->setParamFloat("SunshineGlow", div100(sun->glow()));
    return true;
}

bool VXPresetConverter::convertTexturizer(CXFilterData* d, VXCoreStackBundle* b) {
    auto* tx = dynamic_cast<CXFilterDataTexturizer*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterTexturizer");
    if (!tx || !f) return false;
    f->setParamBool("TexturizerUserTexture", tx->textureUser() != 0);
    f->setParamFloat("TexturizerOpacity", div100(tx->strength()));
    f->setParamFloat("TexturizerHue", div100(tx->hue()));
    f->setParamFloat("TexturizerSaturation", div100(tx->saturation()));
    f->setParamFloat("TexturizerBrightness", div100(tx->lightness()));
    // Colourising and inverting are set to off explicitly, with no legacy value read for them, so
    // an earlier state of the filter does not carry over into the converted preset.
    f->setParamBool("TexturizerTextureColorize", false);
    f->setParamBool("TexturizerTextureInvert", false);
    f->setParamFloat("TexturizerScale", div100(tx->scale()));
    // Degrees become quarter turns: 90 gives 1 and 180 gives 2, while 270 gives 3 and is rewritten
    // as -1. The exact float comparison works because whole multiples of 90 divide without a
    // remainder. An angle between them is cut toward zero, so 45 gives 0.
    float q = float(tx->rotation()) / 90.0f;
    if (q == 3.0f) q = -1.0f;
    if (q == 4.0f) q = -2.0f;
    f->setParamInt("TexturizerRotation", int32_t(q));
    f->setParamBool("TexturizerFlipVertical", tx->flipVertical());
    f->setParamBool("TexturizerFlipHorizontal", tx->flipHorizontal());
    setString(f, "TexturizerCategoryName", tx->textureCategory());
    // The older product's textures were JPEG files; one the extras hold is
    // named by its own file, whatever its kind.
    std::string file = tx->textureFile();
    // An empty file name skips the lookup and is written as it is, so that no bare ".jpg" results.
    if (!file.empty()) {
        KMFAssetCollection* textures = tx->textureCollection();
        KMFAsset* found =
            textures ? textures->itemWithCategoryCopy(QString::fromStdString(tx->textureCategory()),
                                                      QString::fromStdString(file), tx->textureUser() != 0)
                     : nullptr;
        // A texture that is found supplies its real file name with its own extension. Without a
        // collection or a match, "linen" becomes "linen.jpg".
        file = found ? found->assetPath().filename().toStdString() : file + ".jpg";
        // The lookup hands back a reference that this method must release. That has to wait until
        // the file name has been copied into the string above, as the path is read from the asset.
        if (found) found->Release();
    }
    setString(f, "TexturizerTextureName", file);
    const int32_t mode = codePosition(kTexturizerModes, uint32_t(tx->mode()));
    if (mode >= 0) f->setParamInt("TexturizerMode", mode);
    return true;
}

bool VXPresetConverter::convertToneEnhancer(CXFilterData* d, VXCoreStackBundle* b) {
    auto* te = dynamic_cast<CXFilterDataToneEnhancer*>(d);
    // Here the bundle must keep curves, or the conversion fails. Cross process and vintage differ:
    // they treat such a bundle as optional and carry on without one.
    auto* curves = dynamic_cast<VXCoreStackBundleCurvesData*>(b);
    VXCoreStackItem* f = itemAt(b, 0);
    if (!te || !curves || !f) return false;
    for (int32_t c = 0; c < 4; ++c) {
        // The bundle is given a new curve object for each of the four channels, not the one owned
        // by the legacy data, which must have a curve for every index 0 ... 3.
        auto* curve = new VXBezierCurve(c, 210, 11);
        *curve = *te->curve(c);
        // The type is set after the assignment, so the curve ends up with the number of the slot
        // it goes into whatever type the copied curve had.
        curve->setType(c);
        curves->setCurve(c, curve);
        // This drops the reference that came with creating the curve, and it must follow the
        // hand-over to the bundle. The pointer is not used again in this pass.
        curve->Release();
    }
    const int32_t channel = te->channel();
    // The channel from the file is used when it is 0 ... 3. Anything else, such as -1 or 5,
    // selects curve 0, so the bundle is not pointed at a curve that the loop above did not set.
    curves->curveType = channel >= 0 && channel <= 3 ? channel : 0;
    f->setParamFloat("ToneEnhancerContrast", div100(te->localContrast()));
    f->setParamFloat("ToneEnhancerShadows", div100(te->shadows()));
    f->setParamFloat("ToneEnhancerHilites", div100(te->highlights()));
    f->setParamFloat("ToneEnhancerWhites", div100(te->whites()));
    f->setParamFloat("ToneEnhancerBlacks", div100(te->blacks()));
    f->setParamFloat("ToneEnhancerCompression", div100(te->compression()));
    f->setParamFloat("ToneEnhancerClarity", div100(te->clarity()));
    return true;
}

bool VXPresetConverter::convertVintage(CXFilterData* d, VXCoreStackBundle* b) {
    auto* v = dynamic_cast<CXFilterDataVintage*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterVintage");
    if (!v || !f) return false;
    // The style reaches the stack solely through a bundle that keeps curves. With another bundle
    // the four numbers below still convert and the method returns true. No sampled curves are
    // written to the filter, unlike in the cross-process conversion.
    if (auto* curves = dynamic_cast<VXCoreStackBundleCurvesData*>(b)) convertCurves(v->style(), curves);
    f->setParamFloat("VintageAmount", div100(v->vintageAmount()));
    f->setParamFloat("VintageSaturation", div100(v->vintageSaturation()));
    f->setParamFloat("VintageGrainAmount", div100(v->vintageFilmGrainAmount()));
    f->setParamFloat("VintageGrainSize", div100(v->vintageFilmGrainSize()));
    return true;
}

bool VXPresetConverter::convertLensBlur(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterLensBlur");
    if (!dynamic_cast<CXFilterDataLensBlur*>(d) || !f) return false;
    // The radius and the number of sides go over unscaled. Brightness and contrast are signed and
    // use the -1 ... 1 remap, and the other values are divided by 100.
    f->setParamFloat("LensBlurRadius", float(d->intKey("radius")));
    f->setParamFloat("LensBlurOpticQuality", div100(d->intKey("opticQuality")));
    f->setParamInt("LensBlurSides", d->intKey("sides"));
    f->setParamFloat("LensBlurCurvature", div100(d->intKey("curvature")));
    f->setParamFloat("LensBlurBlooming", div100(d->intKey("blooming")));
    f->setParamFloat("LensBlurBrightness", unit(d->intKey("brightness")));
    f->setParamFloat("LensBlurContrast", unit(d->intKey("contrast")));
    f->setParamFloat("LensBlurGrainAmount", div100(d->intKey("filmGrain")));
    return true;
}
