/*
 * Holds the table of factory styles and turns each row into stored settings. A row keeps a
 * function, not a finished style: VXShippedStyles calls it, gets a new bundle with its parameters
 * set, gives it a class if it has none and a style ID, and writes it out as an XML property list.
 * The helpers before the table each build one kind of bundle, so a row states little more than
 * names and numbers. The table is put together once on first use; the bundles are made anew on
 * each call and dropped once their data is taken.
 */
#include "VXShippedStyles.h"

#include <functional>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "VXCurvePresets.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackBundleCrossProcess.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreStackNode.h"

// One row per bundle, built on first use and returned by reference for the rest of the program's
// life. The three local adjustment kinds share a shown name but have types of their own, so look a
// row up by type, not by name. The rows of shipped() spell the shown names again; a rename has to
// be made in both places.
const std::vector<VXStyleCategoryOfBundle>& VXStyleCategoriesOfBundles() {
    static const std::vector<VXStyleCategoryOfBundle> rows = {
        {PCModel::kBundleSharpening, kVXStyleCategorySharpening, "Sharpening"},
        {PCModel::kBundleFilmGrain, kVXStyleCategoryFilmGrain, "Film Grain"},
        {PCModel::kBundleHDRLook, kVXStyleCategoryHDRLook, "HDR Look"},
        {PCModel::kBundleLensCorrection, kVXStyleCategoryLensCorrection, "Lens Correction"},
        {PCModel::kBundleChannelMixer, kVXStyleCategoryChannelMixer, "Channel Mixer"},
        {PCModel::kBundleColorBalance, kVXStyleCategoryColorBalance, "Color Balance"},
        {PCModel::kBundleAntique, kVXStyleCategoryAntique, "Antique"},
        {PCModel::kBundleBleachBypass, kVXStyleCategoryBleachBypass, "Bleach Bypass"},
        {PCModel::kBundleBlur, kVXStyleCategoryBlur, "Blur"},
        {PCModel::kBundleGlow, kVXStyleCategoryGlow, "Glow"},
        {PCModel::kBundleGrunge, kVXStyleCategoryGrunge, "Grunge"},
        {PCModel::kBundleDynamicContrast, kVXStyleCategoryDynamicContrast, "Dynamic Contrast"},
        {PCModel::kBundleLensBlur, kVXStyleCategoryLensBlur, "Lens Blur"},
        {PCModel::kBundleReplaceColor, kVXStyleCategoryReplaceColor, "Replace Color"},
        {PCModel::kBundleLensFlare, kVXStyleCategoryLensFlare, "Lens Flare"},
        {PCModel::kBundleNoiseReduction, kVXStyleCategoryNoiseReduction, "Noise Reduction"},
        {PCModel::kBundleSkinRetouching, kVXStyleCategorySkinRetouching, "Skin Retouching"},
        {PCModel::kBundlePhotoFilter, kVXStyleCategoryPhotoFilter, "Photo Filter"},
        {PCModel::kBundleSplitTone, kVXStyleCategorySplitTone, "Split Tone"},
        {PCModel::kBundleVignette, kVXStyleCategoryVignette, "Vignette"},
        {PCModel::kBundleSunshine, kVXStyleCategorySunshine, "Sunshine"},
        {PCModel::kBundleSunFlare, kVXStyleCategorySunFlare, "Sun Flare"},
        {PCModel::kBundleTextures, kVXStyleCategoryTextures, "Textures"},
        {PCModel::kBundleWeather, kVXStyleCategoryWeather, "Weather"},
        {PCModel::kBundleCrossProcess, kVXStyleCategoryCrossProcess, "Cross Process"},
        {PCModel::kBundleCurves, kVXStyleCategoryCurves, "Curves"},
        {PCModel::kBundleToneEnhancer, kVXStyleCategoryToneEnhancer, "Tone Enhancer"},
        {PCModel::kBundleVintage, kVXStyleCategoryVintage, "Vintage"},
        {PCModel::kBundleColorTable, kVXStyleCategoryColorTable, "LUTs"},
        {PCModel::kBundleBorders, kVXStyleCategoryBorders, "Borders"},
        {PCModel::kBundleEffectsBlackAndWhite, kVXStyleCategoryBlackAndWhite, "Black & White"},
        {PCModel::kBundleColorEnhancer, kVXStyleCategoryColorEnhancer, "Color Enhancer"},
        {PCModel::kBundleColorAdjustment, kVXStyleCategoryColorAdjustment, "Color Adjustment"},
        {PCModel::kBundleFaceRetouch, kVXStyleCategoryPortrait, "Portrait"},
        {PCModel::kBundleSky, kVXStyleCategorySky, "Sky"},
        {PCModel::kBundleAdjustmentNew, kVXStyleCategoryLocalAdjustment, "Local Adjustment"},
        {PCModel::kBundleAdjustmentRaw, kVXStyleCategoryLocalAdjustmentRaw, "Local Adjustment"},
        {PCModel::kBundleAdjustment, kVXStyleCategoryAdjustment, "Local Adjustment"},
    };
    return rows;
}

// Goes through the rows in order and returns the class of the first whose type matches, so a
// second row with the same type would never be found. An unknown type gives a null string, which
// callers can test with isEmpty.
QString VXStyleBundleClassID(const QString& categoryType) {
    for (const VXStyleCategoryOfBundle& row : VXStyleCategoriesOfBundles())
        if (categoryType == QLatin1String(row.type)) return QString::fromLatin1(row.bundleClassID);
    return QString();
}

// Writes the bundle's undo dictionary as an XML property list, after two changes to it. data is
// assigned only at the end, so on an error the caller's bytes are as they were. The dictionary
// shows the bundle at the time of the call, so whatever should travel with the style has to be set
// before.
VXResult VXStyleSettingsDataFromBundle(VXCoreStackBundle* bundle, QByteArray* data) {
    if (!bundle || !data) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    CFMutableDictionaryRef made = nullptr;
    if (VXResult err = bundle->createInfoUndo(&made)) return err;
    // createInfoUndo hands over a dictionary the caller owns; the CFRef releases it on every
    // return below.
    CFRef<CFMutableDictionaryRef> info(made);
    // A style is applied to other bundles: the identity of the bundle it was
    // made from does not travel with it.
    CFDictionaryRemoveValue(info.get(), CFSTR("UniqueID"));
    const int32_t version = kVXStyleSettingsVersion;
    CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &version));
    CFDictionarySetValue(info.get(), CFSTR("Version"), number.get());
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, info.get()));
    if (!xml) return VXLogEvent(kVXErrInternal, __FILE__, __LINE__);
    *data = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml.get())),
                       int(CFDataGetLength(xml.get())));
    return kVXNoErr;
}

namespace {

// One factory style. The text pointers are not copied and must outlive the table; the rows give
// string literals and constants. type is the key for VXStyleBundleClassID, and together with the
// name and the plugin it goes into the style's ID.
struct Shipped {
    const char* type;
    const char* categoryName;
    const char* name;
    // No category in the table has more than one default; some, such as Channel Mixer and Sky,
    // have none.
    bool isDefault;
    // Returns a new bundle on each call, with one reference that the caller has to release. It
    // runs after the table was built, so it may capture only values, never references to locals of
    // the function that added the row.
    std::function<VXCoreStackBundle*()> make;
};

VXCoreStackBundle* filmGrain(float amount, float size) {
    auto* b = new VXCoreStackBundleFilmGrain();
    b->setGrainAmount(amount);
    b->setGrainSize(size);
    return b;
}

// method: 0 high pass, 1 progressive, 2 unsharp mask; params set on that
// method's item.
VXCoreStackBundle* sharpening(int method, std::initializer_list<std::pair<const char*, float>> params) {
    // Just one of the three filters is switched on, and the parameters go to the item of that same
    // filter; values set on another item would belong to a filter that is off. With method 1 the
    // flags are off, on, off and the progressive item is filled. The keys have to match the
    // method, as the SharpenProgressive keys do for 1 and the UnsharpMask keys for 2.
    auto* b = new VXCoreStackBundleSharpening();
    b->setHighPassFilterEnabled(method == 0);
    b->setProgressiveFilterEnabled(method == 1);
    b->setUnsharpMaskFilterEnabled(method == 2);
    VXCoreStackItem* item = method == 0   ? b->highPassStackItem()
                            : method == 1 ? b->progressiveStackItem()
                                          : b->unsharpMaskStackItem();
    for (const auto& [key, value] : params)
        if (item) item->setParamFloat(key, value);
    return b;
}

// compression, detail, clarity, highlights, shadows, vibrance, glow, grunge.
VXCoreStackBundle* hdrLook(std::initializer_list<float> values) {
    // The values are matched to keys by position, so their order is fixed. Natural passes 0.2,
    // 0.1, 0.3, 0.3, 0.2, 0, 0.3, 0.2: compression 0.2, detail 0.1, clarity 0.3 and so on to
    // grunge 0.2. A shorter list leaves the remaining parameters as the new bundle has them, and
    // values past the eighth are dropped.
    auto* b = new VXCoreStackBundleHDRLook();
    static const char* const keys[] = {"HDRLookCompression", "HDRLookDetail",  "HDRLookClarity",
                                       "HDRLookHilights",    "HDRLookShadows", "HDRLookVibrance",
                                       "HDRLookGlow",        "HDRLookGrunge"};
    // Moves on only when a value is stored, and the test against 8 keeps it inside the keys.
    int i = 0;
    for (float v : values)
        if (VXCoreStackItem* item = b->hdrLookStackItem(); item && i < 8) item->setParamFloat(keys[i++], v);
    return b;
}

// A creative bundle of one filter with `set` applied to its item.
VXCoreStackBundle* effect(const char* filter, const std::function<void(VXCoreStackItem*)>& set) {
    // The bundle is made from the one filter name, so item 0 is that filter's item. set runs at
    // once, before effect returns, which is why the callers below may pass lambdas that capture by
    // reference.
    auto* b = new VXCoreStackBundleEffect({filter});
    if (VXCoreStackItem* item = b->stackItemAtIndex(0)) set(item);
    return b;
}

// A face's retouch: the look of a found face (blemishes 0.5, smoothing 0.3,
// shine 0.2) with these settings over it ("PortraitEnhancerMethod" is a
// whole number).
VXCoreStackBundle* portrait(std::initializer_list<std::pair<const char*, float>> params) {
    // The three base values are written first and the row's settings after them, so a setting
    // given twice ends with the row's value. Soft passes blemishes 0.7, smoothing 0.6 and shine
    // 0.4 and replaces all three; Glamour passes no smoothing and keeps 0.3; Natural passes
    // nothing and keeps 0.5, 0.3 and 0.2.
    return effect("VXCoreFilterPortraitEnhancer", [&](VXCoreStackItem* i) {
        i->setParamFloat("PortraitEnhancerBlemishes", 0.5f);
        i->setParamFloat("PortraitEnhancerSmoothing", 0.3f);
        i->setParamFloat("PortraitEnhancerShine", 0.2f);
        for (const auto& [key, value] : params) {
            // The list can hold only floats, so the method arrives as 1.0 and is turned back into
            // the whole number 1 for setParamInt. Any further whole-number key would need a case
            // here too.
            if (QLatin1String(key) == QLatin1String("PortraitEnhancerMethod"))
                i->setParamInt(key, int32_t(value));
            else
                i->setParamFloat(key, value);
        }
    });
}

// Rows red, green, blue of (red, green, blue, constant).
VXCoreStackBundle* channelMixer(std::vector<float> matrix) {
    // The matrix has twelve values, four to an output channel. A row whose three factors add up to
    // 1 keeps a neutral grey at its brightness: -0.5 + 1.8 - 0.3 = 1 in BW Infrared.
    return effect("VXCoreFilterChannelMixer",
                  [&](VXCoreStackItem* item) { item->setParamFloats("ChannelMixerMatrix", matrix); });
}

// Hue (0 ... 1), amount and brightness of the highlights, midtones and
// shadows.
VXCoreStackBundle* colorBalance(std::vector<float> settings) {
    // Nine values, three for each tone range. In Warm Cool the highlights get hue 0.09, which is
    // about 32 degrees and orange, at amount 0.3; the midtones get nothing; the shadows get hue
    // 0.6, which is 216 degrees and blue, also at 0.3.
    return effect("VXCoreFilterColorBalance",
                  [&](VXCoreStackItem* item) { item->setParamFloats("ColorBalanceSettings", settings); });
}

// Sets float parameters only, and leaves those not named as the filter has them. A style that also
// needs a whole number sets it on item 0 of the result, as Glow's Darker does with GlowStyle.
VXCoreStackBundle* floats(const char* filter, std::initializer_list<std::pair<const char*, float>> params) {
    return effect(filter, [&](VXCoreStackItem* item) {
        for (const auto& [key, value] : params)
            item->setParamFloat(key, value);
    });
}

// Highlight and shadow toning of the antique look (RGB 0 ... 1).
VXCoreStackBundle* antique(VXVec3F hilite, VXVec3F shadow, float saturation) {
    return effect("VXCoreFilterAntique", [&](VXCoreStackItem* item) {
        item->setParamVXVec3F("AntiqueHiliteColor", hilite);
        item->setParamVXVec3F("AntiqueShadowColor", shadow);
        item->setParamFloat("AntiqueSaturation", saturation);
    });
}

// type: 0 Gaussian, 1 motion, 2 radial, 3 surface; params on that item.
VXCoreStackBundle* blur(int type, std::initializer_list<std::pair<const char*, float>> params) {
    // type does two jobs: it picks the one filter to switch on, and it is the index of the item
    // that takes the parameters. The items' order in the bundle therefore has to match the numbers
    // here; blur(2, ...) enables the radial blur and fills item 2.
    auto* b = new VXCoreStackBundleBlur();
    b->setGaussianBlurFilterEnabled(type == 0);
    b->setMotionBlurFilterEnabled(type == 1);
    b->setRadialBlurFilterEnabled(type == 2);
    b->setSurfaceBlurFilterEnabled(type == 3);
    if (VXCoreStackItem* item = b->stackItemAtIndex(type))
        for (const auto& [key, value] : params)
            item->setParamFloat(key, value);
    return b;
}

// A bundle of the class the stack makes, with `set` applied to its first
// item (the effect's own; a second item holds its blending options).
template <class Bundle> VXCoreStackBundle* made(const std::function<void(VXCoreStackItem*)>& set) {
    // Creates the named class itself instead of a bare effect bundle, so its own items and
    // starting values are there. Only item 0 is handed to set; what lives elsewhere in the bundle
    // is out of its reach, which is why two Noise Reduction rows build their bundle themselves.
    auto* b = new Bundle();
    if (VXCoreStackItem* item = b->stackItemAtIndex(0)) set(item);
    return b;
}

// Gives `bundle` a mask of two linear gradients across the photo's height
// (shares of it, so it fits any photo): full at `fullTop` and `fullBottom`,
// none from `clearTop` to `clearBottom`. The effect then leaves a level
// band across the middle as it was and reaches its full strength towards
// the top and bottom edges: the look of a tilted lens.
VXCoreStackBundle* withBandMask(VXCoreStackBundle* bundle, double fullTop, double clearTop,
                                double clearBottom, double fullBottom) {
    // The type callbacks make the dictionary retain what is put in, so the CFRef locals can
    // release their numbers and arrays when they go out of scope.
    auto dict = [] {
        return CFRef<CFMutableDictionaryRef>(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    };
    // Each value is stored as a 64-bit float, whole ones such as the type 0 included.
    auto number = [](CFMutableDictionaryRef d, CFStringRef key, double v) {
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberFloat64Type, &v));
        CFDictionarySetValue(d, key, n.get());
    };
    CFRef<CFMutableArrayRef> gradients(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // Each pair runs from full strength to none. With 0.2, 0.4, 0.6 and 0.8 the first gradient
    // goes down from 0.2 to 0.4 and the second up from 0.8 to 0.6, which leaves the part from 0.4
    // to 0.6, the middle fifth, clear. Both start and end at X 0.5, so they are exactly vertical.
    for (const auto& [from, to] : {std::pair{fullTop, clearTop}, std::pair{fullBottom, clearBottom}}) {
        CFRef<CFMutableDictionaryRef> g = dict();
        number(g.get(), CFSTR("Type"), 0);
        number(g.get(), CFSTR("StartX"), 0.5);
        number(g.get(), CFSTR("StartY"), from);
        number(g.get(), CFSTR("EndX"), 0.5);
        number(g.get(), CFSTR("EndY"), to);
        // Marks the coordinates as shares of the photo and not as absolute positions, on which a
        // style for photos of any size depends.
        CFDictionarySetValue(g.get(), CFSTR("Relative"), kCFBooleanTrue);
        CFArrayAppendValue(gradients.get(), g.get());
    }
    CFRef<CFMutableDictionaryRef> info = dict();
    CFDictionarySetValue(info.get(), CFSTR("MaskGradients"), gradients.get());
    number(info.get(), CFSTR("MaskDensity"), 100);
    // The local reference is given back as soon as the bundle has the group, yet the group is used
    // again afterwards. That depends on the bundle holding a reference of its own, so setMaskGroup
    // has to stay before Release.
    auto* group = new VXCoreStackMaskGroup();
    bundle->setMaskGroup(group);
    group->Release();
    // A failed load is only logged; the caller gets the bundle back and the style is still made.
    if (VXResult err = group->loadInfo(info.get())) VXLogEvent(err, __FILE__, __LINE__);
    return bundle;
}

// The effects of the edit module's second half: one row per factory style,
// as values of the effect's own parameters (colours RGB 0 ... 1).
void addEffectStyles(QList<Shipped>* list) {
    using Item = VXCoreStackItem;
    // The array lives only during this call: append copies each row, its function included, into
    // the list. These functions capture nothing, so nothing in them depends on the array.
    const Shipped rows[] = {
        {kVXStyleCategoryLensBlur, "Lens Blur", "Tilt Shift", false,
         [] {
             // A sharp band across the middle fifth, the blur full from
             // the top and bottom fifths outwards.
             return withBandMask(floats("VXCoreFilterLensBlur", {{"LensBlurRadius", 24},
                                                                 {"LensBlurSides", 6},
                                                                 {"LensBlurOpticQuality", 0.3f},
                                                                 {"LensBlurContrast", 0.15f}}),
                                 0.2, 0.4, 0.6, 0.8);
         }},
        {kVXStyleCategoryLensBlur, "Lens Blur", "Sides", false,
         [] {
             // Radius, sides and blooming are given; the curvature and the other values stay as
             // the filter has them. Unlike Tilt Shift this style adds no mask.
             return floats("VXCoreFilterLensBlur",
                           {{"LensBlurRadius", 20}, {"LensBlurSides", 5}, {"LensBlurBlooming", 2.5f}});
         }},
        {kVXStyleCategoryLensBlur, "Lens Blur", "Round", false,
         [] {
             return floats("VXCoreFilterLensBlur", {{"LensBlurRadius", 18},
                                                    {"LensBlurSides", 11},
                                                    {"LensBlurCurvature", 1.0f},
                                                    {"LensBlurBlooming", 1.5f}});
         }},
        {kVXStyleCategoryReplaceColor, "Replace Color", "Yellow-Green", false,
         [] {
             // The first two Replace Color styles start from the same yellow, (0.92, 0.82, 0.18),
             // and differ only in the colour put in its place.
             return made<VXCoreStackBundleReplaceColor>([](Item* i) {
                 i->setParamVXVec3F("ReplaceColorSourceColor", {0.92f, 0.82f, 0.18f});
                 i->setParamVXVec3F("ReplaceColorDestColor", {0.35f, 0.78f, 0.22f});
             });
         }},
        {kVXStyleCategoryReplaceColor, "Replace Color", "Yellow-Red", false,
         [] {
             return made<VXCoreStackBundleReplaceColor>([](Item* i) {
                 i->setParamVXVec3F("ReplaceColorSourceColor", {0.92f, 0.82f, 0.18f});
                 i->setParamVXVec3F("ReplaceColorDestColor", {0.85f, 0.18f, 0.12f});
             });
         }},
        {kVXStyleCategoryReplaceColor, "Replace Color", "Blue-Purple", false,
         [] {
             return made<VXCoreStackBundleReplaceColor>([](Item* i) {
                 i->setParamVXVec3F("ReplaceColorSourceColor", {0.2f, 0.42f, 0.85f});
                 i->setParamVXVec3F("ReplaceColorDestColor", {0.55f, 0.25f, 0.78f});
             });
         }},
        {kVXStyleCategoryReplaceColor, "Replace Color", "Brown-Blue", false,
         [] {
             return made<VXCoreStackBundleReplaceColor>([](Item* i) {
                 i->setParamVXVec3F("ReplaceColorSourceColor", {0.55f, 0.36f, 0.2f});
                 i->setParamVXVec3F("ReplaceColorDestColor", {0.22f, 0.4f, 0.75f});
                 // This is the one Replace Color style that sets the source range; the other three
                 // keep the bundle's own.
                 i->setParamFloat("ReplaceColorSourceColorRange", 0.35f);
             });
         }},
        {kVXStyleCategoryLensFlare, "Lens Flare", "Instant Gold", false,
         [] {
             return made<VXCoreStackBundleLensFlare>([](Item* i) {
                 i->setParamFloat("LensFlareIntensity", 0.7f);
                 i->setParamFloat("LensFlareBloomAmount", 0.4f);
                 i->setParamFloats("LensFlareLightSource", {0.25f, 0.2f});
             });
         }},
        {kVXStyleCategoryLensFlare, "Lens Flare", "Upright", false,
         [] {
             return made<VXCoreStackBundleLensFlare>([](Item* i) {
                 i->setParamFloats("LensFlareLightSource", {0.8f, 0.15f});
                 i->setParamFloats("LensFlareCamera", {0.5f, 0.6f});
             });
         }},
        {kVXStyleCategoryLensFlare, "Lens Flare", "Top Down", false,
         [] {
             return made<VXCoreStackBundleLensFlare>([](Item* i) {
                 i->setParamInt("LensFlareStyle", 1);
                 i->setParamFloats("LensFlareLightSource", {0.5f, 0.05f});
                 i->setParamFloat("LensFlareShadowFadeAmount", 0.3f);
             });
         }},
        // Skin retouching over the whole photo: a light touch on spots, an
        // even skin, and a heavy smoothing with the shine toned down.
        {kVXStyleCategorySkinRetouching, "Skin Retouching", "Subtle", false,
         [] {
             // The three Skin Retouching styles use the same filter as portrait but go through
             // floats, so its base values do not apply: shine, which is not given here, stays at
             // the filter's own value and does not become 0.2.
             return floats("VXCoreFilterPortraitEnhancer",
                           {{"PortraitEnhancerBlemishes", 0.35f}, {"PortraitEnhancerSmoothing", 0.1f}});
         }},
        {kVXStyleCategorySkinRetouching, "Skin Retouching", "Moderate", false,
         [] {
             return floats("VXCoreFilterPortraitEnhancer", {{"PortraitEnhancerBlemishes", 0.6f},
                                                            {"PortraitEnhancerSmoothing", 0.4f},
                                                            {"PortraitEnhancerShine", 0.2f},
                                                            {"PortraitEnhancerEvenness", 0.2f}});
         }},
        {kVXStyleCategorySkinRetouching, "Skin Retouching", "Strong", false,
         [] {
             return floats("VXCoreFilterPortraitEnhancer", {{"PortraitEnhancerBlemishes", 0.85f},
                                                            {"PortraitEnhancerSmoothing", 0.7f},
                                                            {"PortraitEnhancerShine", 0.6f},
                                                            {"PortraitEnhancerEvenness", 0.35f}});
         }},
        {kVXStyleCategoryNoiseReduction, "Noise Reduction", "Subtle", false,
         [] {
             return made<VXCoreStackBundleNoiseReduction>([](Item* i) {
                 i->setParamFloat("NoiseReductionLumaAmount", 0.15f);
                 i->setParamFloat("NoiseReductionColorAmount", 0.25f);
             });
         }},
        {kVXStyleCategoryNoiseReduction, "Noise Reduction", "Strong", false,
         [] {
             return made<VXCoreStackBundleNoiseReduction>([](Item* i) {
                 i->setParamFloat("NoiseReductionLumaAmount", 0.6f);
                 i->setParamFloat("NoiseReductionColorAmount", 0.7f);
                 i->setParamFloat("NoiseReductionDetailAmount", 0.1f);
             });
         }},
        {kVXStyleCategoryNoiseReduction, "Noise Reduction", "Blue Sky", false,
         [] {
             // made passes on only item 0, while the blend colour is a setting of the bundle; that
             // is why this row keeps the typed pointer b.
             auto* b = new VXCoreStackBundleNoiseReduction();
             if (Item* i = b->noiseStackItem()) i->setParamFloat("NoiseReductionLumaAmount", 0.5f);
             b->setBlendApplyColor(VXColor{90, 140, 215, 255});
             return static_cast<VXCoreStackBundle*>(b);
         }},
        {kVXStyleCategoryNoiseReduction, "Noise Reduction", "Shadows", false,
         [] {
             auto* b = new VXCoreStackBundleNoiseReduction();
             if (Item* i = b->noiseStackItem()) i->setParamFloat("NoiseReductionLumaAmount", 0.45f);
             // The amount goes to the noise item and the apply type to the blending item, two
             // items of one bundle.
             if (Item* blend = b->blendingStackItem()) blend->setParamInt("BlendingOptionsApplyType", 3);
             return static_cast<VXCoreStackBundle*>(b);
         }},
        {kVXStyleCategoryPhotoFilter, "Photo Filter", "85", false,
         [] {
             return made<VXCoreStackBundlePhotoFilter>([](Item* i) {
                 i->setParamVXVec3F("PhotoColor1", {0.93f, 0.55f, 0.13f});
                 i->setParamFloat("PhotoColor1Amount", 0.35f);
             });
         }},
        {kVXStyleCategoryPhotoFilter, "Photo Filter", "ND Grad", false,
         [] {
             return made<VXCoreStackBundlePhotoFilter>([](Item* i) {
                 i->setParamInt("PhotoGradientType", 1);
                 // Three equal parts make a neutral dark grey, so the filter colour brings in no
                 // tint.
                 i->setParamVXVec3F("PhotoColor1", {0.1f, 0.1f, 0.1f});
                 i->setParamFloat("PhotoColor1Amount", 0.6f);
                 i->setParamInt("PhotoRotationAngle", -90);
                 i->setParamFloat("PhotoDistance", 0.0f);
                 i->setParamFloat("PhotoTransitionAmount", 0.15f);
             });
         }},
        {kVXStyleCategoryPhotoFilter, "Photo Filter", "Warm Cool", false,
         [] {
             // Two colours here: a blue as the first and, as the second, the same orange the 85
             // style uses. The distance and the transition are those of ND Grad, while the
             // rotation is 90 in place of -90.
             return made<VXCoreStackBundlePhotoFilter>([](Item* i) {
                 i->setParamInt("PhotoGradientType", 2);
                 i->setParamVXVec3F("PhotoColor1", {0.2f, 0.45f, 0.9f});
                 i->setParamVXVec3F("PhotoColor2", {0.93f, 0.55f, 0.13f});
                 i->setParamInt("PhotoRotationAngle", 90);
                 i->setParamFloat("PhotoDistance", 0.0f);
                 i->setParamFloat("PhotoTransitionAmount", 0.15f);
             });
         }},
        {kVXStyleCategoryPhotoFilter, "Photo Filter", "Center", false,
         [] {
             // The type 4 gradient is given a radial size in place of the rotation, distance and
             // transition used by the two styles above.
             return made<VXCoreStackBundlePhotoFilter>([](Item* i) {
                 i->setParamInt("PhotoGradientType", 4);
                 i->setParamVXVec3F("PhotoColor1", {0.93f, 0.7f, 0.35f});
                 i->setParamFloat("PhotoRadialSize", 0.4f);
             });
         }},
    };
    for (const Shipped& r : rows)
        list->append(r);
    // The split tone styles differ in two colours and a balance only, so they are kept as data and
    // one loop writes the rows. The balance goes from 0.45 for Ocean to 0.6 for Warm.
    const struct {
        const char* name;
        VXVec3F hilite, shadow;
        float balance;
    } tones[] = {
        {"Cool", {0.85f, 0.92f, 1.0f}, {0.1f, 0.25f, 0.5f}, 0.5f},
        {"Oats", {0.96f, 0.9f, 0.75f}, {0.4f, 0.32f, 0.22f}, 0.55f},
        {"Ocean", {0.7f, 0.9f, 0.95f}, {0.05f, 0.3f, 0.4f}, 0.45f},
        {"Teal", {1.0f, 0.75f, 0.5f}, {0.0f, 0.45f, 0.5f}, 0.5f},
        {"Warm", {1.0f, 0.8f, 0.5f}, {0.45f, 0.25f, 0.1f}, 0.6f},
    };
    for (const auto& t : tones)
        list->append({kVXStyleCategorySplitTone, "Split Tone", t.name, false, [t] {
                          // t is captured by value in the outer function, which runs after this
                          // array is gone; the inner one may refer to that copy because made calls
                          // it at once.
                          return made<VXCoreStackBundleSplitTone>([&t](Item* i) {
                              i->setParamVXVec3F("SplitToneHiliteColor", t.hilite);
                              i->setParamVXVec3F("SplitToneShadowColor", t.shadow);
                              i->setParamFloat("SplitToneBalance", t.balance);
                          });
                      }});
}

// A vignette of one type (1 Normal, 2 Soft, 3 Subtle, 4 Priority).
VXCoreStackBundle* vignette(int type, std::initializer_list<std::pair<const char*, float>> params) {
    // type goes into the blend mode parameter as it is, without a range check. Parameters the row
    // does not name keep the bundle's values, as the roundness does in Subtle and Strong.
    auto* b = new VXCoreStackBundleVignette();
    if (VXCoreStackItem* item = b->stackItemAtIndex(0)) {
        item->setParamInt("VignetteBlendMode", type);
        for (const auto& [key, value] : params)
            item->setParamFloat(key, value);
    }
    return b;
}

// A stock picture over the photo (a texture, a flare): its category and
// file name in the first item, and `params` there.
VXCoreStackBundle* overlay(VXCoreStackBundle* b, const char* category, const char* name,
                           std::initializer_list<std::pair<const char*, float>> params) {
    // The picture is chosen by two strings, the category and the file name with its extension, and
    // neither is checked here against the stock. Item 0 takes everything; a bundle with more
    // items, such as the sun flare, has the others set by its row.
    if (VXCoreStackItem* item = b->stackItemAtIndex(0)) {
        CFRef<CFStringRef> c(CFStringCreateWithCString(nullptr, category, kCFStringEncodingUTF8));
        CFRef<CFStringRef> n(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
        item->setParamCFString("TexturizerCategoryName", c.get());
        item->setParamCFString("TexturizerTextureName", n.get());
        for (const auto& [key, value] : params)
            item->setParamFloat(key, value);
    }
    return b;
}

// A weather picture of the stock weather textures ("" for none) with
// `params` and `ints` on the weather filter.
VXCoreStackBundle* weatherStyle(const char* picture,
                                std::initializer_list<std::pair<const char*, float>> params,
                                std::initializer_list<std::pair<const char*, int>> ints) {
    // Floats and whole numbers come in separate lists because the item has a setter for each; the
    // fog rotation, for one, is a whole number. Foghorn passes amount and transition as floats and
    // -90 in the second list.
    auto* b = new VXCoreStackBundleWeather();
    if (VXCoreStackItem* item = b->stackItemAtIndex(0)) {
        CFRef<CFStringRef> n(CFStringCreateWithCString(nullptr, picture, kCFStringEncodingUTF8));
        item->setParamCFString("WeatherTextureName", n.get());
        for (const auto& [key, value] : params)
            item->setParamFloat(key, value);
        for (const auto& [key, value] : ints)
            item->setParamInt(key, value);
    }
    return b;
}

// A bundle whose curve set is one of the stock looks of `folder`.
template <class Bundle> VXCoreStackBundle* curveLook(const char* folder, const char* key) {
    // Builds the bundle and gives it all four curves of the look. A look that cannot be read does
    // not fail: VXCurvePresetLoad then delivers straight lines, and the style changes no tones by
    // its curves.
    auto* b = new Bundle();
    VXBezierCurve* curves[4] = {};
    VXCurvePresetLoad(QString::fromLatin1(folder), QString::fromLatin1(key), curves);
    for (int t = 0; t < 4; ++t) {
        // The loader hands over one reference per curve. Release gives it up right after setCurve,
        // so the bundle has to hold its own by then. No null test is needed, as the loader fills
        // all four slots.
        b->setCurve(t, curves[t]);
        curves[t]->Release();
    }
    return b;
}

VXCoreStackBundle* vintage(const char* look, float amount, float saturation, float grain) {
    // The look is a key of the shared curve presets and need not be the style's name: Blue-Yellow
    // uses the look Teal and Red-Yellow uses Earth, while Cool and Warm use looks of the same
    // name.
    VXCoreStackBundle* b = curveLook<VXCoreStackBundleVintage>("CurvesStylePresets", look);
    if (VXCoreStackItem* item = b->stackItemAtIndex(0)) {
        item->setParamFloat("VintageAmount", amount);
        item->setParamFloat("VintageSaturation", saturation);
        item->setParamFloat("VintageGrainAmount", grain);
    }
    return b;
}

VXCoreStackBundle* toneEnhancer(std::initializer_list<std::pair<const char*, float>> params) {
    // The loop writes to the tone item without a null test, so the bundle must have one as soon as
    // it is constructed. Parameters not listed keep their values.
    auto* b = new VXCoreStackBundleToneEnhancer();
    for (const auto& [key, value] : params)
        b->toneStackItem()->setParamFloat(key, value);
    return b;
}

// The six colour responses (red ... magenta) and a contrast.
VXCoreStackBundle* blackAndWhite(std::vector<float> responses, float contrast) {
    auto* b = new VXCoreStackBundleEffectsBlackAndWhite();
    // Responses go to keys by position, and the loop stops at six or at the end of a shorter list.
    // For Red the first key gets 0.5, the fifth -0.6 and the sixth 0.2.
    for (size_t i = 0; i < 6 && i < responses.size(); ++i)
        b->colorResponseStackItem()->setParamFloat(kVXBlackAndWhiteResponseKeys[i], responses[i]);
    b->blackAndWhiteStackItem()->setParamFloat("BlackAndWhiteContrast", contrast);
    return b;
}

// A colour enhancer: white balance, then (key, value) of its item and
// (range, hue, saturation, brightness) of its colour ranges; the first
// range is the one selected.
struct RangeLook {
    // The number of a colour range. colorEnhancer stores it as ColorEnhancerColorIndex before the
    // range's values, while colorAdjustment passes it to each setter as the first argument.
    int32_t range;
    float hue, sat, brightness;
};
VXCoreStackBundle* colorEnhancer(int32_t whiteBalance, std::vector<std::pair<const char*, float>> params,
                                 std::vector<RangeLook> ranges) {
    // An empty list of ranges leaves the selected range alone: Auto passes white balance 1 and
    // nothing else. The other Color Enhancer styles pass 0 and bring their own parameters and
    // ranges.
    auto* b = new VXCoreStackBundleColor();
    b->setWhiteBalance(whiteBalance);
    VXCoreStackItem* item = b->colorStackItem();
    for (const auto& [key, value] : params)
        item->setParamFloat(key, value);
    // Written from last to first, so the first range is the one whose index is stored last and
    // stays selected. Fall lists 1, 2, 0: the indexes are set as 0, 2, 1, and 1 remains.
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
        // The index has to come before the three values, as their keys name no range and they
        // belong to the one selected at that moment.
        item->setParamInt("ColorEnhancerColorIndex", r->range);
        item->setParamFloat("ColorEnhancerHue", r->hue);
        item->setParamFloat("ColorEnhancerSat", r->sat);
        item->setParamFloat("ColorEnhancerBrightness", r->brightness);
    }
    return b;
}

// Colour-range looks on the colour adjustment's own bundle (no white
// balance, saturation or purity: the ranges alone).
VXCoreStackBundle* colorAdjustment(std::vector<RangeLook> ranges) {
    // The setters of this bundle take the range as an argument, so the values do not depend on a
    // selected range and the list is read forwards. That differs from colorEnhancer, which has to
    // switch the index for each range.
    auto* b = new VXCoreStackBundleColorAdjustment();
    for (const RangeLook& r : ranges) {
        b->setHue(r.range, r.hue);
        b->setSat(r.range, r.sat);
        b->setBrightness(r.range, r.brightness);
    }
    // The pane opens on the first range the look changes.
    if (!ranges.empty()) b->colorStackItem()->setParamInt("ColorEnhancerColorIndex", ranges.front().range);
    return b;
}

// A stock colour table of the suite's extras (category "Stock").
VXCoreStackBundle* colorTable(const char* name) {
    // The name is given without its extension: "Blues" becomes "Blues.cube" in the category Stock.
    // ColorTableUser is set to false to mark it as a stock table and not one of the user's.
    return effect("VXCoreFilterColorTable", [name](VXCoreStackItem* item) {
        item->setParamCFString("ColorTableCategory", CFSTR("Stock"));
        CFRef<CFStringRef> file(VXCFStringCreateFromStd(std::string(name) + ".cube"));
        item->setParamCFString("ColorTableName", file.get());
        item->setParamBool("ColorTableUser", false);
    });
}

// A stock border of the suite's extras (category "Stock").
// A stock sky (category and name as the extras list them) with its
// appearance and the light it casts on the foreground (RGB 0 ... 1).
VXCoreStackBundle* skyStyle(const char* category, const char* name, VXVec3F lighting,
                            std::initializer_list<std::pair<const char*, float>> params) {
    // The lighting colour is a vector and so cannot travel in the float list; it is a parameter
    // each sky style has to give. Clouds passes an empty list, which leaves brightness, haze,
    // warmth and lighting amount as the filter has them.
    return effect("VXCoreFilterSky", [&](VXCoreStackItem* item) {
        CFRef<CFStringRef> c(CFStringCreateWithCString(nullptr, category, kCFStringEncodingUTF8));
        CFRef<CFStringRef> n(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
        item->setParamCFString("SkyCategoryName", c.get());
        item->setParamCFString("SkyTextureName", n.get());
        item->setParamBool("SkyUserTexture", false);
        item->setParamVXVec3F("SkyLightingColor", lighting);
        for (const auto& [key, value] : params)
            item->setParamFloat(key, value);
    });
}

VXCoreStackBundle* border(const char* name) {
    // Works as colorTable does, with another extension: "White" becomes "White.png".
    return effect("VXCoreFilterBorders", [name](VXCoreStackItem* item) {
        item->setParamCFString("BordersCategory", CFSTR("Stock"));
        CFRef<CFStringRef> file(VXCFStringCreateFromStd(std::string(name) + ".png"));
        item->setParamCFString("BordersName", file.get());
        item->setParamBool("BordersUser", false);
    });
}

// The local adjustments' four styles for one kind: "Lighten", "Darken",
// "Vibrance", "Detail", as amounts of the one-filter kinds' keys (the oldest
// kind's tone and colour enhancers take the same amounts under theirs).
void addLocalStyles(QList<Shipped>* list) {
    using Amounts = std::vector<std::pair<const char*, float>>;
    // The keys are the bare names of the amounts; each of the three kinds below puts its own
    // prefix before them. Four styles for three kinds make twelve rows.
    const struct {
        const char* name;
        Amounts amounts;
    } styles[] = {
        {"Lighten", {{"Exposure", 0.5f}, {"Shadows", 0.3f}}},
        {"Darken", {{"Exposure", -0.5f}, {"Hilites", -0.3f}}},
        {"Vibrance", {{"Vibrance", 0.5f}, {"Saturation", 0.1f}}},
        {"Detail", {{"Structure", 0.5f}, {"Contrast", 0.1f}}},
    };
    for (const auto& style : styles) {
        // Copied out of the array so the functions below can capture it by value; they run after
        // styles is gone.
        const Amounts amounts = style.amounts;
        list->append({kVXStyleCategoryLocalAdjustment, "Local Adjustment", style.name, false, [amounts] {
                          // Exposure becomes AdjustmentRawExposure here. The joined string is a
                          // temporary that lives until setAmount returns, so its c_str pointer is
                          // valid for the call only.
                          auto* b = new VXCoreStackBundleAdjustmentNew();
                          for (const auto& [key, v] : amounts)
                              b->setAmount(("AdjustmentRaw" + std::string(key)).c_str(), v);
                          return static_cast<VXCoreStackBundle*>(b);
                      }});
        list->append({kVXStyleCategoryLocalAdjustmentRaw, "Local Adjustment", style.name, false, [amounts] {
                          // This kind takes the same keys and amounts as the one above, prefix
                          // included; only the bundle class and the category type differ.
                          auto* b = new VXCoreStackBundleAdjustmentRaw();
                          for (const auto& [key, v] : amounts)
                              b->setAmount(("AdjustmentRaw" + std::string(key)).c_str(), v);
                          return static_cast<VXCoreStackBundle*>(b);
                      }});
        list->append(
            {kVXStyleCategoryAdjustment, "Local Adjustment", style.name, false, [amounts] {
                 auto* b = new VXCoreStackBundleAdjustment();
                 // This kind has two items, so each amount needs a destination as well as a key.
                 // Vibrance becomes ColorEnhancerVibrance on the colour item, Exposure becomes
                 // ToneEnhancerExposure on the tone item, and Structure is the one that changes
                 // its name, to ToneEnhancerDetail.
                 for (const auto& [key, v] : amounts) {
                     const std::string k(key);
                     // An amount that is not one of these two goes to the tone item, so a new
                     // colour amount has to be added here.
                     const bool colour = k == "Vibrance" || k == "Saturation";
                     const std::string name = colour             ? "ColorEnhancer" + k
                                              : k == "Structure" ? std::string("ToneEnhancerDetail")
                                                                 : "ToneEnhancer" + k;
                     (colour ? b->colorStackItem() : b->toneStackItem())->setParamFloat(name.c_str(), v);
                 }
                 return static_cast<VXCoreStackBundle*>(b);
             }});
    }
}

const QList<Shipped>& shipped() {
    // A function-local static, so the list is built once, on the first call, and C++ makes a
    // second thread wait until it is done. Only the rows are made then; no bundle exists until a
    // row's make is called.
    static const QList<Shipped> list = [] {
        QList<Shipped> list = {
            {kVXStyleCategoryFilmGrain, "Film Grain", "Subtle", false, [] { return filmGrain(0.12f, 0.8f); }},
            {kVXStyleCategoryFilmGrain, "Film Grain", "Moderate", true,
             [] { return filmGrain(0.25f, 1.0f); }},
            {kVXStyleCategoryFilmGrain, "Film Grain", "Strong", false, [] { return filmGrain(0.5f, 1.4f); }},
            {kVXStyleCategorySharpening, "Sharpening", "Fix Focus", false,
             [] {
                 // Method 1 is the progressive sharpening, so the keys are the progressive ones.
                 // Screen uses the same three with half the amount and no smoothing.
                 return sharpening(1, {{"SharpenProgressiveAmount", 0.5f},
                                       {"SharpenProgressiveDetail", 1.5f},
                                       {"SharpenProgressiveSmoothing", 8.0f}});
             }},
            {kVXStyleCategorySharpening, "Sharpening", "Screen", true,
             [] {
                 return sharpening(1, {{"SharpenProgressiveAmount", 0.25f},
                                       {"SharpenProgressiveDetail", 1.0f},
                                       {"SharpenProgressiveSmoothing", 0.0f}});
             }},
            {kVXStyleCategorySharpening, "Sharpening", "Print", false,
             [] {
                 // Method 2, so the keys change to those of the unsharp mask; its strength of 150
                 // is on another scale than the progressive amounts of 0.25 and 0.5.
                 return sharpening(2, {{"UnsharpMaskStrength", 150.0f},
                                       {"UnsharpMaskRadius", 1.5f},
                                       {"UnsharpMaskThreshold", 2.0f}});
             }},
            {kVXStyleCategoryHDRLook, "HDR Look", "Natural", true,
             [] {
                 return hdrLook({0.2f, 0.1f, 0.3f, 0.3f, 0.2f, 0.0f, 0.3f, 0.2f});
             }},
            {kVXStyleCategoryHDRLook, "HDR Look", "Surreal", false,
             [] {
                 return hdrLook({0.7f, 0.6f, 0.5f, 0.6f, 0.5f, 0.4f, 0.0f, 0.5f});
             }},
            {kVXStyleCategoryHDRLook, "HDR Look", "Glow", false,
             [] {
                 return hdrLook({0.3f, 0.0f, 0.1f, 0.3f, 0.3f, 0.2f, 0.8f, 0.0f});
             }},
            // The photo's own lens profile, no manual corrections.
            {kVXStyleCategoryLensCorrection, "Lens Correction", "Default", true,
             [] { return static_cast<VXCoreStackBundle*>(new VXCoreStackBundleChildLensCorrection()); }},
            // Red and blue swapped: the false colours of an infrared film.
            {kVXStyleCategoryChannelMixer, "Channel Mixer", "IR Swap", false,
             [] {
                 // Read in fours: the red row (0, 0, 1, 0) takes blue, the green row (0, 1, 0, 0)
                 // keeps green, the blue row (1, 0, 0, 0) takes red. A pixel (0.2, 0.5, 0.8)
                 // becomes (0.8, 0.5, 0.2).
                 return channelMixer({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0});
             }},
            // One grey made mostly of green: foliage glows as on infrared film.
            {kVXStyleCategoryChannelMixer, "Channel Mixer", "BW Infrared", false,
             [] {
                 // The same row three times gives three equal channels, hence grey. A green of
                 // (0.2, 0.6, 0.1) comes to -0.1 + 1.08 - 0.03 = 0.95, while a blue of (0.2, 0.4,
                 // 0.8) comes to -0.1 + 0.72 - 0.24 = 0.38.
                 return channelMixer({-0.5f, 1.8f, -0.3f, 0, -0.5f, 1.8f, -0.3f, 0, -0.5f, 1.8f, -0.3f, 0});
             }},
            {kVXStyleCategoryChannelMixer, "Channel Mixer", "Vivid Blue", false,
             [] {
                 // Red and green pass through; only the blue row changes. A blue of (0.2, 0.4,
                 // 0.8) gets -0.02 - 0.08 + 1.12 = 1.02 in place of 0.8, and a grey of 0.5 gets
                 // 0.55.
                 return channelMixer({1, 0, 0, 0, 0, 1, 0, 0, -0.1f, -0.2f, 1.4f, 0});
             }},
            {kVXStyleCategoryColorBalance, "Color Balance", "Warm Cool", false,
             [] {
                 return colorBalance({0.09f, 0.3f, 0, 0, 0, 0, 0.6f, 0.3f, 0});
             }},
            {kVXStyleCategoryColorBalance, "Color Balance", "Watermelon", false,
             [] {
                 // Hue 0.95 is 342 degrees, a pinkish red, for the highlights, and 0.33 is about
                 // 119 degrees, a green, for the shadows.
                 return colorBalance({0.95f, 0.3f, 0, 0, 0, 0, 0.33f, 0.3f, 0});
             }},
            {kVXStyleCategoryColorBalance, "Color Balance", "Seafoam Shadows", false,
             [] {
                 // The highlights are left alone. Hue 0.45, which is 162 degrees, goes faintly
                 // into the midtones at 0.1 and more strongly into the shadows at 0.4.
                 return colorBalance({0, 0, 0, 0.45f, 0.1f, 0, 0.45f, 0.4f, 0});
             }},
            {kVXStyleCategoryAntique, "Antique", "Neutral", false,
             [] {
                 return antique({0.9f, 0.88f, 0.84f}, {0.42f, 0.4f, 0.38f}, -0.8f);
             }},
            {kVXStyleCategoryAntique, "Antique", "Warm", true,
             [] {
                 return antique({0.96f, 0.84f, 0.62f}, {0.45f, 0.32f, 0.22f}, -0.6f);
             }},
            {kVXStyleCategoryAntique, "Antique", "Cool", false,
             [] {
                 return antique({0.82f, 0.88f, 0.96f}, {0.22f, 0.3f, 0.42f}, -0.6f);
             }},
            {kVXStyleCategoryAntique, "Antique", "Red", false,
             [] {
                 return antique({0.98f, 0.78f, 0.7f}, {0.5f, 0.2f, 0.16f}, -0.5f);
             }},
            {kVXStyleCategoryBleachBypass, "Bleach Bypass", "Normal", true,
             [] {
                 return floats("VXCoreFilterBleachBypass", {{"BleachBypassAmount", 0.5f}});
             }},
            {kVXStyleCategoryBleachBypass, "Bleach Bypass", "Lighter", false,
             [] {
                 return floats("VXCoreFilterBleachBypass",
                               {{"BleachBypassAmount", 0.5f}, {"BleachBypassBrightness", 0.25f}});
             }},
            {kVXStyleCategoryBleachBypass, "Bleach Bypass", "Darker", false,
             [] {
                 return floats("VXCoreFilterBleachBypass", {{"BleachBypassAmount", 0.6f},
                                                            {"BleachBypassBrightness", -0.25f},
                                                            {"BleachBypassContrast", 0.2f}});
             }},
            {kVXStyleCategoryBleachBypass, "Bleach Bypass", "Strong", false,
             [] {
                 return floats("VXCoreFilterBleachBypass", {{"BleachBypassAmount", 0.9f},
                                                            {"BleachBypassContrast", 0.3f},
                                                            {"BleachBypassDetail", 0.4f}});
             }},
            {kVXStyleCategoryGlow, "Glow", "Normal", true,
             [] {
                 return floats("VXCoreFilterGlow", {{"GlowAmount", 0.7f}, {"GlowRadius", 10}});
             }},
            {kVXStyleCategoryGlow, "Glow", "Lighter", false,
             [] {
                 return floats("VXCoreFilterGlow",
                               {{"GlowAmount", 0.5f}, {"GlowRadius", 20}, {"GlowWarmth", 0.2f}});
             }},
            {kVXStyleCategoryGlow, "Glow", "Darker", false,
             [] {
                 auto* b = floats("VXCoreFilterGlow", {{"GlowAmount", 0.6f}, {"GlowRadius", 15}});
                 // floats takes no whole numbers, so the glow style is set afterwards on the same
                 // item 0.
                 if (VXCoreStackItem* item = b->stackItemAtIndex(0)) item->setParamInt("GlowStyle", 2);
                 return b;
             }},
            {kVXStyleCategoryGrunge, "Grunge", "Normal", true,
             [] {
                 return floats("VXCoreFilterGrunge", {{"GrungeAmount", 0.5f}, {"GrungeDetail", 0.3f}});
             }},
            {kVXStyleCategoryGrunge, "Grunge", "Lighter", false,
             [] {
                 return floats(
                     "VXCoreFilterGrunge",
                     {{"GrungeAmount", 0.4f}, {"GrungeBrightness", 0.25f}, {"GrungeGlowAmount", 0.3f}});
             }},
            {kVXStyleCategoryGrunge, "Grunge", "Darker", false,
             [] {
                 return floats(
                     "VXCoreFilterGrunge",
                     {{"GrungeAmount", 0.6f}, {"GrungeBrightness", -0.25f}, {"GrungeSaturation", -0.3f}});
             }},
            {kVXStyleCategoryGrunge, "Grunge", "Strong", false,
             [] {
                 return floats("VXCoreFilterGrunge",
                               {{"GrungeAmount", 0.9f}, {"GrungeDetail", 0.7f}, {"GrungeGrainAmount", 0.4f}});
             }},
            {kVXStyleCategoryDynamicContrast, "Dynamic Contrast", "Natural", false,
             [] {
                 return floats("VXCoreFilterDynamicContrast", {{"DynamicContrastSmall", 0.2f},
                                                               {"DynamicContrastMedium", 0.3f},
                                                               {"DynamicContrastLarge", 0.1f}});
             }},
            {kVXStyleCategoryDynamicContrast, "Dynamic Contrast", "Surreal", false,
             [] {
                 return floats("VXCoreFilterDynamicContrast", {{"DynamicContrastSmall", 0.7f},
                                                               {"DynamicContrastMedium", 0.8f},
                                                               {"DynamicContrastLarge", 0.4f},
                                                               {"DynamicContrastVibrance", 0.3f}});
             }},
            {kVXStyleCategoryDynamicContrast, "Dynamic Contrast", "Soft", false,
             [] {
                 // The medium and large amounts are negative here, where Natural and Surreal have
                 // positive ones. The small amount is not given and stays as the filter has it.
                 return floats("VXCoreFilterDynamicContrast", {{"DynamicContrastMedium", -0.3f},
                                                               {"DynamicContrastLarge", -0.2f},
                                                               {"DynamicContrastShadows", 0.2f}});
             }},
            {kVXStyleCategoryBlur, "Blur", "Normal", true,
             [] {
                 // Type 0 and the Gaussian key have to go together, as do 2 with the radial, 1
                 // with the motion and 3 with the surface keys in the rows after it.
                 return blur(0, {{"GaussianBlurRadius", 20}});
             }},
            {kVXStyleCategoryBlur, "Blur", "Radial", false,
             [] {
                 return blur(2, {{"RadialBlurZooming", 0.15f}});
             }},
            {kVXStyleCategoryBlur, "Blur", "Motion", false,
             [] {
                 return blur(1, {{"MotionBlurDistance", 60}, {"MotionBlurAngle", 0}});
             }},
            {kVXStyleCategoryBlur, "Blur", "Surface", false,
             [] {
                 return blur(3, {{"SurfaceBlurRadius", 12}, {"SurfaceBlurThreshold", 0.15f}});
             }},
            {kVXStyleCategoryVignette, "Vignette", "Subtle", true,
             [] {
                 return vignette(
                     3,
                     {{"VignetteBrightness", -0.3f}, {"VignetteMidpoint", 0.6f}, {"VignetteFeather", 0.7f}});
             }},
            {kVXStyleCategoryVignette, "Vignette", "Strong", false,
             [] {
                 return vignette(1, {{"VignetteBrightness", -0.75f},
                                     {"VignetteMidpoint", 0.45f},
                                     {"VignetteFeather", 0.5f}});
             }},
            {kVXStyleCategoryVignette, "Vignette", "Big Softy", false,
             [] {
                 return vignette(2, {{"VignetteBrightness", -0.6f},
                                     {"VignetteMidpoint", 0.3f},
                                     {"VignetteFeather", 0.9f},
                                     {"VignetteRoundness", 0.5f}});
             }},
            {kVXStyleCategoryVignette, "Vignette", "Edges", false,
             [] {
                 return vignette(4, {{"VignetteBrightness", -0.5f},
                                     {"VignetteMidpoint", 0.75f},
                                     {"VignetteFeather", 0.3f},
                                     {"VignetteRoundness", -0.6f},
                                     {"VignetteHighlights", 0.3f}});
             }},
            {kVXStyleCategorySunshine, "Sunshine", "Natural", true,
             [] {
                 return floats("VXCoreFilterSunshine",
                               {{"SunshineAmount", 0.6f}, {"SunshineWarmth", 0.6f}, {"SunshineGlow", 0.3f}});
             }},
            {kVXStyleCategorySunshine, "Sunshine", "Strong", false,
             [] {
                 return floats("VXCoreFilterSunshine", {{"SunshineAmount", 1.0f},
                                                        {"SunshineWarmth", 0.8f},
                                                        {"SunshineSaturation", 0.65f},
                                                        {"SunshineGlow", 0.5f}});
             }},
            {kVXStyleCategorySunshine, "Sunshine", "Glow", false,
             [] {
                 return floats("VXCoreFilterSunshine",
                               {{"SunshineAmount", 0.7f}, {"SunshineWarmth", 0.65f}, {"SunshineGlow", 1.0f}});
             }},
            {kVXStyleCategorySunFlare, "Sun Flare", "Bokeh", false,
             [] {
                 return overlay(new VXCoreStackBundleSunFlare(), "Bokeh", "Bokeh Circles.png",
                                {{"TexturizerOpacity", 0.7f}, {"TexturizerScale", 0.3f}});
             }},
            {kVXStyleCategorySunFlare, "Sun Flare", "Sun Flare", true,
             [] {
                 auto* b = overlay(new VXCoreStackBundleSunFlare(), "Flares", "Sun Flare.png",
                                   {{"TexturizerOpacity", 0.9f}});
                 // The sun flare bundle has a second item, which takes the sunshine values;
                 // overlay has already filled the first with the picture.
                 if (VXCoreStackItem* sun = b->stackItemAtIndex(1)) {
                     sun->setParamFloat("SunshineAmount", 0.4f);
                     sun->setParamFloat("SunshineWarmth", 0.7f);
                 }
                 b->stackItemAtIndex(0)->setParamFloats("TexturizerCenter", {0.75f, 0.25f});
                 return b;
             }},
            {kVXStyleCategorySunFlare, "Sun Flare", "Sun Star", false,
             [] {
                 auto* b = overlay(new VXCoreStackBundleSunFlare(), "Flares", "Sun Star.png",
                                   {{"TexturizerOpacity", 1.0f}, {"TexturizerScale", -0.3f}});
                 b->stackItemAtIndex(0)->setParamFloats("TexturizerCenter", {0.3f, 0.2f});
                 return b;
             }},
            {kVXStyleCategoryTextures, "Textures", "Bokeh", false,
             [] {
                 return overlay(new VXCoreStackBundleTexturizer(), "Bokeh", "Bokeh Lights.png",
                                {{"TexturizerOpacity", 0.6f}});
             }},
            {kVXStyleCategoryTextures, "Textures", "Grunge", true,
             [] {
                 return overlay(new VXCoreStackBundleTexturizer(), "Grunge", "Grunge Scratches.png",
                                {{"TexturizerOpacity", 0.5f}});
             }},
            {kVXStyleCategoryTextures, "Textures", "Leak", false,
             [] {
                 return overlay(new VXCoreStackBundleTexturizer(), "Light Leaks", "Light Leak Warm.png",
                                {{"TexturizerOpacity", 0.7f}});
             }},
            {kVXStyleCategoryTextures, "Textures", "Postcard", false,
             [] {
                 auto* b = overlay(new VXCoreStackBundleTexturizer(), "Paper", "Paper Cream.png",
                                   {{"TexturizerOpacity", 0.8f}});
                 // The mode is a whole number and cannot go into overlay's float list, so it is
                 // set on the item afterwards.
                 b->stackItemAtIndex(0)->setParamInt("TexturizerMode", 1);
                 return b;
             }},
            {kVXStyleCategoryWeather, "Weather", "Foghorn", true,
             [] {
                 return weatherStyle("", {{"WeatherFogAmount", 0.7f}, {"WeatherFogTransition", 0.6f}},
                                     {{"WeatherFogRotation", -90}});
             }},
            {kVXStyleCategoryWeather, "Weather", "Eugene", false,
             [] {
                 return weatherStyle(
                     "Weather Rain Left.png",
                     {{"WeatherOpacity", 0.7f}, {"WeatherFogAmount", 0.25f}, {"WeatherFogDistance", 0.2f}},
                     {{"WeatherFogRotation", 90}});
             }},
            {kVXStyleCategoryWeather, "Weather", "Blizzard", false,
             [] {
                 return weatherStyle("Weather Snow.png",
                                     {{"WeatherOpacity", 0.9f}, {"WeatherFogAmount", 0.4f}},
                                     {{"WeatherFogRotation", -90}});
             }},
            {kVXStyleCategoryCrossProcess, "Cross Process", "Blue", true,
             [] { return curveLook<VXCoreStackBundleCrossProcess>("CrossProcessStylePresets", "Blue"); }},
            {kVXStyleCategoryCrossProcess, "Cross Process", "Green", false,
             [] { return curveLook<VXCoreStackBundleCrossProcess>("CrossProcessStylePresets", "Green"); }},
            {kVXStyleCategoryCrossProcess, "Cross Process", "Yellow", false,
             [] { return curveLook<VXCoreStackBundleCrossProcess>("CrossProcessStylePresets", "Yellow"); }},
            // Vintage: a look of the curve presets, its amount and some grain.
            {kVXStyleCategoryVintage, "Vintage", "Blue-Yellow", false,
             [] { return vintage("Teal", 0.6f, -0.1f, 0.15f); }},
            {kVXStyleCategoryVintage, "Vintage", "Cool", true, [] { return vintage("Cool", 0.5f, 0, 0.1f); }},
            {kVXStyleCategoryVintage, "Vintage", "Red-Yellow", false,
             [] { return vintage("Earth", 0.6f, -0.1f, 0.15f); }},
            {kVXStyleCategoryVintage, "Vintage", "Warm", false,
             [] { return vintage("Warm", 0.5f, 0, 0.1f); }},
            // Tone enhancer: the automatic exposure, a firmer contrast, more
            // local contrast.
            {kVXStyleCategoryToneEnhancer, "Tone Enhancer", "Auto", true,
             [] {
                 auto* b = new VXCoreStackBundleToneEnhancer();
                 b->setAutoAdjust(true, true);
                 return static_cast<VXCoreStackBundle*>(b);
             }},
            {kVXStyleCategoryToneEnhancer, "Tone Enhancer", "Contrast", false,
             [] {
                 return toneEnhancer({{"ToneEnhancerContrast", 0.3f},
                                      {"ToneEnhancerWhites", 0.1f},
                                      {"ToneEnhancerBlacks", -0.1f}});
             }},
            {kVXStyleCategoryToneEnhancer, "Tone Enhancer", "Clarity", false,
             [] {
                 return toneEnhancer({{"ToneEnhancerClarity", 0.4f}, {"ToneEnhancerDetail", 0.2f}});
             }},
            // The stock colour tables, one style each.
            {kVXStyleCategoryColorTable, "LUTs", "Blues", true, [] { return colorTable("Blues"); }},
            {kVXStyleCategoryColorTable, "LUTs", "Aachen", false, [] { return colorTable("Aachen"); }},
            {kVXStyleCategoryColorTable, "LUTs", "Campari", false, [] { return colorTable("Campari"); }},
            {kVXStyleCategoryColorTable, "LUTs", "Timeless", false, [] { return colorTable("Timeless"); }},
            {kVXStyleCategoryColorTable, "LUTs", "Branagh", false, [] { return colorTable("Branagh"); }},
            // The stock borders, one style each.
            // The stock skies, each with the light it casts.
            {kVXStyleCategorySky, "Sky", "Night", false,
             [] {
                 // Each sky brings a light that goes with its picture: the darkest of the four
                 // here, (0.16, 0.2, 0.34), leaning to blue, and (1, 0.66, 0.36), leaning to
                 // orange, for Sunset.
                 return skyStyle("Night", "Night Stars.png", {0.16f, 0.2f, 0.34f},
                                 {{"SkyBrightness", -0.1f}, {"SkyLightingAmount", 0.7f}});
             }},
            {kVXStyleCategorySky, "Sky", "Storm", false,
             [] {
                 return skyStyle("Storm", "Storm Dark.png", {0.46f, 0.48f, 0.52f},
                                 {{"SkyHaze", 0.15f}, {"SkyLightingAmount", 0.6f}});
             }},
            {kVXStyleCategorySky, "Sky", "Clouds", false,
             [] {
                 return skyStyle("Clouds", "Clouds Cumulus.png", {0.78f, 0.84f, 0.93f}, {});
             }},
            {kVXStyleCategorySky, "Sky", "Sunset", false,
             [] {
                 return skyStyle("Sunsets", "Sunset Gold.png", {1.0f, 0.66f, 0.36f},
                                 {{"SkyWarmth", 0.2f}, {"SkyLightingAmount", 0.6f}});
             }},
            {kVXStyleCategoryBorders, "Borders", "White", true, [] { return border("White"); }},
            {kVXStyleCategoryBorders, "Borders", "Sloppy", false, [] { return border("Sloppy"); }},
            {kVXStyleCategoryBorders, "Borders", "Instant", false, [] { return border("Instant"); }},
            {kVXStyleCategoryBorders, "Borders", "Emulsion", false, [] { return border("Emulsion"); }},
            // The classic lens filters of black-and-white film.
            {kVXStyleCategoryBlackAndWhite, "Black & White", "Green", false,
             [] {
                 return blackAndWhite({-0.3f, 0.1f, 0.4f, 0.2f, -0.2f, -0.3f}, 0);
             }},
            {kVXStyleCategoryBlackAndWhite, "Black & White", "Yellow", true,
             [] {
                 return blackAndWhite({0.1f, 0.4f, 0.1f, -0.1f, -0.4f, 0.0f}, 0);
             }},
            {kVXStyleCategoryBlackAndWhite, "Black & White", "Red", false,
             [] {
                 return blackAndWhite({0.5f, 0.3f, -0.3f, -0.4f, -0.6f, 0.2f}, 0.1f);
             }},
            // Foliage glows, skies go dark.
            {kVXStyleCategoryBlackAndWhite, "Black & White", "Infrared", false,
             [] {
                 return blackAndWhite({0.3f, 0.6f, 0.9f, -0.2f, -0.8f, 0.0f}, 0.25f);
             }},
            // Colour enhancer looks: automatic colour, and warm autumn
            // leaves, deep skies, warm sand and lush greens.
            {kVXStyleCategoryColorEnhancer, "Color Enhancer", "Auto", false,
             [] { return colorEnhancer(1, {}, {}); }},
            {kVXStyleCategoryColorEnhancer, "Color Enhancer", "Fall", false,
             [] {
                 // Orange, yellow and red gain saturation, by 0.35, 0.25 and 0.2, and yellow is
                 // also shifted in hue by -0.1. Orange stands first and so is the range selected
                 // at the end.
                 return colorEnhancer(0, {{"ColorEnhancerTemp", 0.6f}, {"ColorEnhancerVibrance", 0.3f}},
                                      {{1, 0, 0.35f, 0}, {2, -0.1f, 0.25f, 0}, {0, 0, 0.2f, 0}});
             }},
            {kVXStyleCategoryColorEnhancer, "Color Enhancer", "Sky", false,
             [] {
                 // Blue comes first and is the selected range; it gains 0.4 saturation and loses
                 // 0.2 brightness. Aqua gets a weaker form of the same, with a hue shift of 0.1.
                 return colorEnhancer(0, {{"ColorEnhancerVibrance", 0.2f}},
                                      {{5, 0, 0.4f, -0.2f}, {4, 0.1f, 0.25f, -0.1f}});
             }},
            {kVXStyleCategoryColorEnhancer, "Color Enhancer", "Desert", false,
             [] {
                 return colorEnhancer(0,
                                      {{"ColorEnhancerTemp", 0.8f},
                                       {"ColorEnhancerTint", 0.2f},
                                       {"ColorEnhancerSaturation", -0.1f}},
                                      {{1, 0, 0.25f, 0.05f}, {2, 0, 0.15f, 0.05f}});
             }},
            {kVXStyleCategoryColorEnhancer, "Color Enhancer", "Foliage", false,
             [] {
                 return colorEnhancer(0, {{"ColorEnhancerVibrance", 0.25f}},
                                      {{3, 0, 0.35f, 0}, {2, 0.15f, 0.2f, 0}});
             }},
            // Colour adjustment looks (ranges: 0 red, 1 orange, 2 yellow,
            // 3 green, 4 aqua, 5 blue): lush greens, autumn leaves, warm
            // sand and rock, deep blue skies.
            {kVXStyleCategoryColorAdjustment, "Color Adjustment", "Foliage", false,
             [] {
                 // Green leads as in the colour enhancer's Foliage, but the vibrance is left out,
                 // since colorAdjustment takes ranges alone, and aqua is added with 0.15
                 // saturation.
                 return colorAdjustment({{3, 0, 0.35f, -0.05f}, {2, 0.15f, 0.2f, 0}, {4, 0, 0.15f, 0}});
             }},
            {kVXStyleCategoryColorAdjustment, "Color Adjustment", "Fall", false,
             [] {
                 // Four ranges, and green is the one that loses saturation, by 0.1, while its hue
                 // is shifted by -0.2. Orange stands first, so ColorEnhancerColorIndex ends as 1.
                 return colorAdjustment(
                     {{1, 0, 0.35f, 0}, {2, -0.15f, 0.3f, 0}, {0, 0, 0.2f, 0}, {3, -0.2f, -0.1f, 0}});
             }},
            {kVXStyleCategoryColorAdjustment, "Color Adjustment", "Desert", false,
             [] {
                 return colorAdjustment({{1, 0, 0.25f, 0.05f}, {2, -0.05f, 0.15f, 0.05f}, {0, 0, 0.1f, 0}});
             }},
            {kVXStyleCategoryColorAdjustment, "Color Adjustment", "Sky", false,
             [] {
                 // The two ranges are those of the colour enhancer's Sky, number for number; what
                 // is missing is its vibrance of 0.2.
                 return colorAdjustment({{5, 0, 0.4f, -0.2f}, {4, 0.1f, 0.25f, -0.1f}});
             }},
            // Portrait looks over a face's own places and skin colour:
            // the found face's gentle retouch, a softer skin with a little
            // light on the face, and a polished look with frequency
            // separation, brighter eyes and lips and a slightly slimmer face.
            {kVXStyleCategoryPortrait, "Portrait", "Natural", true, [] { return portrait({}); }},
            {kVXStyleCategoryPortrait, "Portrait", "Soft", false,
             [] {
                 return portrait({{"PortraitEnhancerBlemishes", 0.7f},
                                  {"PortraitEnhancerSmoothing", 0.6f},
                                  {"PortraitEnhancerShine", 0.4f},
                                  {"PortraitEnhancerEvenness", 0.3f},
                                  {"FaceEnhancerFillLight", 0.15f},
                                  {"EyeEnhancerBrightness", 0.2f}});
             }},
            {kVXStyleCategoryPortrait, "Portrait", "Glamour", false,
             [] {
                 // The left and the right eye have a size key each, both at 0.2; a change to one
                 // has to be made in the other to keep them equal.
                 return portrait({{"PortraitEnhancerMethod", 1},
                                  {"PortraitEnhancerBlemishes", 0.8f},
                                  {"PortraitEnhancerRadiusLo", 0.7f},
                                  {"PortraitEnhancerTexture", 0.35f},
                                  {"PortraitEnhancerShine", 0.5f},
                                  {"FaceEnhancerFillLight", 0.2f},
                                  {"FaceEnhancerSlimFace", 0.3f},
                                  {"FaceEnhancerLeftEyeSize", 0.2f},
                                  {"FaceEnhancerRightEyeSize", 0.2f},
                                  {"EyeEnhancerBrightness", 0.35f},
                                  {"EyeEnhancerWhitening", 0.4f},
                                  {"MouthEnhancerWhitening", 0.3f},
                                  {"MouthEnhancerVibrance", 0.3f}});
             }},
            // Straight curves: the photo as it is.
            {kVXStyleCategoryCurves, "Curves", "Default", true,
             [] { return static_cast<VXCoreStackBundle*>(new VXCoreStackBundleToneEnhancer()); }},
        };
        // The categories of these two helpers do not occur in the rows above, so their place
        // decides only the sequence in which styles come out: the rows above, then the local
        // adjustments, then the remaining effects.
        addLocalStyles(&list);
        addEffectStyles(&list);
        return list;
    }();
    return list;
}

} // namespace

// Makes each style in table order and collects it in a local list, which is handed over only when
// all of them worked. On the first error it returns at once and the caller's list stays as it was.
// The settings data is taken last, since it shows the bundle as it is at that moment: a class or
// style ID set after it would be missing from the style.
VXResult VXShippedStyles(const QString& pluginID, QList<VXNDDefaultStyle>* styles) {
    if (!styles) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    QList<VXNDDefaultStyle> out;
    for (const Shipped& s : shipped()) {
        // The owner releases the bundle at the end of the turn or on the early return, so no
        // bundle outlives its row.
        VXCoreStackBundleOwner bundle(s.make());
        VXCoreStackBundle* b = bundle.get();
        // A style carries the class of the bundle it makes, so that it can
        // be applied where no pane of that bundle is (the Filters tab).
        if (b->classID().isEmpty()) b->setClassID(VXStyleBundleClassID(QString::fromLatin1(s.type)));
        // Applying the style makes it the bundle's style.
        b->setPresetStyleID(VXNDService::defaultStyleID(s.type, pluginID, s.name));
        // The category type, plugin and name here are the same three the style ID was asked with,
        // so the record and the ID in its data belong together.
        VXNDDefaultStyle style;
        style.categoryType = s.type;
        style.categoryName = s.categoryName;
        style.pluginID = pluginID;
        style.name = s.name;
        style.isDefault = s.isDefault;
        if (VXResult err = VXStyleSettingsDataFromBundle(b, &style.data)) return err;
        out.append(style);
    }
    *styles = out;
    return kVXNoErr;
}

// If one style cannot be made, installDefaultStyles is not called and nothing is installed.
// Otherwise the service's own result is passed on.
VXResult VXInstallShippedStyles(VXNDService* service, const QString& pluginID) {
    if (!service) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    QList<VXNDDefaultStyle> styles;
    if (VXResult err = VXShippedStyles(pluginID, &styles)) return err;
    return service->installDefaultStyles(styles);
}
