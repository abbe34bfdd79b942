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
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackBundleCurvesData.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"

using namespace vxpresetconv;

namespace {

// -100 ... 100 onto -1 ... 1.
float unit(int32_t v) {
    return VXPresetConverter::remapValue(float(v), -100.0f, 100.0f, -1.0f, 1.0f);
}
VXCoreStackItem* item(VXCoreStackBundle* b, const char* filterClass) {
    return b->stackItemWithClassID(QString::fromLatin1(filterClass));
}
void setString(VXCoreStackItem* i, const char* key, const std::string& value) {
    CFRef<CFStringRef> s(
        CFStringCreateWithCString(kCFAllocatorDefault, value.c_str(), kCFStringEncodingUTF8));
    if (s) i->setParamCFString(key, s.get());
}

} // namespace

bool VXPresetConverter::convertBlackWhite(CXFilterData* d, VXCoreStackBundle* b) {
    auto* bw = dynamic_cast<CXFilterDataBlackWhite*>(d);
    auto* bundle = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(b);
    VXCoreStackItem* response = bundle ? bundle->colorResponseStackItem() : nullptr;
    VXCoreStackItem* mixer = bundle ? bundle->channelMixerStackItem() : nullptr;
    VXCoreStackItem* tone = bundle ? bundle->blackAndWhiteStackItem() : nullptr;
    VXCoreStackItem* grain = bundle ? bundle->filmGrainStackItem() : nullptr;
    if (!bw || !response || !mixer || !tone || !grain) return false;
    const CXPresetToner fallback;
    const CXPresetToner& toner = bw->toner() ? *bw->toner() : fallback;
    for (int32_t r = 0; r < 6; ++r)
        response->setParamFloat(kVXBlackAndWhiteResponseKeys[r], div100(bw->colorResponse(r)));
    mixer->setParamFloat("BlackAndWhiteChannelMixerFilter", float(bw->filter()));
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
    tone->setParamBool("BlackAndWhiteTonerPreserve", uint32_t(toner.tonerBlendMode()) == cxCode("colr"));
    const std::string film = bw->grain();
    const bool hasGrain = !film.empty() && film != "None";
    bundle->setFilmGrainEnabled(hasGrain);
    if (hasGrain) setString(grain, "FilmGrainName", film);
    grain->setParamFloat("FilmGrainAmount", div100(bw->grainStrength()));
    grain->setParamFloat("FilmGrainSize", div100(bw->grainSize()));
    return true;
}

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

bool VXPresetConverter::convertBlur(CXFilterData* d, VXCoreStackBundle* b) {
    auto* bundle = dynamic_cast<VXCoreStackBundleBlur*>(b);
    if (!dynamic_cast<CXFilterDataBlur*>(d) || !bundle) return false;
    VXCoreStackItem* gaussian = item(b, "VXCoreFilterGaussianBlur");
    VXCoreStackItem* motion = item(b, "VXCoreFilterMotionBlur");
    VXCoreStackItem* radial = item(b, "VXCoreFilterRadialBlur");
    VXCoreStackItem* surface = item(b, "VXCoreFilterSurfaceBlur");
    VXCoreStackItem* box = item(b, "VXCoreFilterBoxBlur");
    if (!gaussian || !motion || !radial || !surface || !box) return false;
    const float q = remapValue(float(d->intKey("quality")), 4, 20, 0, 1);
    const float s = remapValue(float(d->intKey("smoothing")), 0, 20, 0, 50);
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
    const float halo = float(d->intKey("halo"));
    gaussian->setParamFloat("GaussianBlurRadius", halo);
    gaussian->setParamFloat("GaussianBlurAmount", div100(d->intKey("strength")));
    motion->setParamFloat("MotionBlurDistance", float(d->intKey("distance")));
    motion->setParamFloat("MotionBlurAngle", float(d->intKey("angle")));
    motion->setParamFloat("MotionBlurQuality", q);
    motion->setParamFloat("MotionBlurSmoothing", float(int32_t(s)));
    radial->setParamFloat("RadialBlurZooming", 0.05f);
    radial->setParamFloat("RadialBlurQuality", float(int32_t(q * 100.0f)));
    radial->setParamFloats("RadialBlurCenter", {d->floatKey("x_center"), d->floatKey("y_center")});
    radial->setParamFloat("RadialBlurSmoothing", float(int32_t(s)));
    surface->setParamFloat("SurfaceBlurRadius", halo);
    surface->setParamFloat("SurfaceBlurThreshold", float(d->intKey("threshold")) / 255.0f);
    box->setParamFloat("BoxBlurRadius", halo);
    return true;
}

bool VXPresetConverter::convertBorders(CXFilterData* d, VXCoreStackBundle* b) {
    VXCoreStackItem* f = item(b, "VXCoreFilterBorders");
    if (!dynamic_cast<CXFilterDataBorders*>(d) || !f) return false;
    const int32_t mode = codePosition(kBorderModes, uint32_t(d->intKey("mode")));
    if (mode >= 0) f->setParamInt("BordersMode", mode);
    f->setParamBool("BordersUser", d->intKey("borderUser") != 0);
    // The names are only ever looked up among the extras of that kind (the
    // filter refuses names that would leave their folder).
    setString(f, "BordersCategory", d->stringKey("borderCategory"));
    f->setParamFloat("BordersThickness", remapValue(d->floatKey("scale"), 0, 100, 0, -20) / 20.0f);
    f->setParamFloat("BordersOpacity", div100(d->intKey("strength")));
    f->setParamFloat("BordersHue", unit(d->intKey("hue")));
    f->setParamFloat("BordersSaturation", unit(d->intKey("saturation")));
    f->setParamFloat("BordersBrightness", unit(d->intKey("lightness")));
    f->setParamFloat("BordersFitImage", div100(d->intKey("fitImage")));
    f->setParamInt("BordersRotation", int32_t(div100(d->intKey("rotation"))));
    f->setParamBool("BordersFlipHorizontal", d->boolKey("flipHorizontal"));
    f->setParamBool("BordersFlipVertical", d->boolKey("flipVertical"));
    const std::string file = d->stringKey("borderFile");
    setString(f, "BordersName", file.empty() ? file : file + ".png");
    return true;
}

bool VXPresetConverter::convertCrossProcess(CXFilterData* d, VXCoreStackBundle* b) {
    auto* cp = dynamic_cast<CXFilterDataCrossProcess*>(d);
    VXCoreStackItem* f = item(b, "VXCoreFilterCrossProcess");
    if (!cp || !f) return false;
    // A bundle that keeps curves takes the style's; the cross process bundle
    // of this build renders its own look's curves.
    if (auto* curves = dynamic_cast<VXCoreStackBundleCurvesData*>(b)) convertCurves(cp->style(), curves);
    f->setParamFloat("CrossProcessAmount", div100(cp->intKey("crossProcessAmount")));
    f->setParamFloat("CrossProcessBrightness", div100(cp->intKey("crossProcessBrightness")));
    f->setParamFloat("CrossProcessContrast", div100(cp->intKey("crossProcessContrast")));
    f->setParamFloat("CrossProcessSaturation", div100(cp->intKey("crossProcessSaturation")));
    return true;
}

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
    if (style >= 0) f->setParamInt("GlowStyle", style);
    f->setParamFloat("GlowAmount", div100(d->intKey("strength")));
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
    f->setParamFloat("GrungeGrainSize", remapValue(float(d->intKey("grainSize")), 50, 200, 0, 1));
    return true;
}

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
    f->setParamFloat("VignetteMidpoint", d->floatKey("midPoint") / 100.0f);
    f->setParamFloat("VignetteFeather", div100(d->intKey("feather")));
    f->setParamFloat("VignetteRoundness", unit(d->intKey("roundness")));
    f->setParamFloats("VignetteCenter", {d->floatKey("bugXPos"), d->floatKey("bugYPos")});
    const uint32_t mode = uint32_t(d->intKey("mode"));
    f->setParamInt("VignetteBlendMode", mode == cxCode("over") ? 2 : mode == cxCode("sLit") ? 3 : 1);
    return true;
}
