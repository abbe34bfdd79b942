#pragma once
// The styles the product ships for its own settings panes (film grain,
// sharpening and the HDR look), named as the panes' style buttons name them. Their settings
// are made from real bundles, so applying a shipped style gives exactly
// what the bundle would hold: the bundle's settings dictionary with
// "Version" 11, as an XML property list, carrying the style's own
// identifier as the bundle's style.

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXNDService.h"

class VXCoreStackBundle;

// Style category types of the panes.
inline constexpr const char* kVXStyleCategoryFilmGrain = "filmgrain";
inline constexpr const char* kVXStyleCategorySharpening = "sharpening";
inline constexpr const char* kVXStyleCategoryHDRLook = "hdrlook";
inline constexpr const char* kVXStyleCategoryLensCorrection = "lenscorrection";
inline constexpr const char* kVXStyleCategoryChannelMixer = "channelmixer";
inline constexpr const char* kVXStyleCategoryColorBalance = "colorbalance";
inline constexpr const char* kVXStyleCategoryAntique = "antique";
inline constexpr const char* kVXStyleCategoryBleachBypass = "bleachbypass";
inline constexpr const char* kVXStyleCategoryBlur = "blur";
inline constexpr const char* kVXStyleCategoryGlow = "glow";
inline constexpr const char* kVXStyleCategoryGrunge = "grunge";
inline constexpr const char* kVXStyleCategoryDynamicContrast = "dynamiccontrast";
inline constexpr const char* kVXStyleCategoryLensBlur = "lensblur";
inline constexpr const char* kVXStyleCategoryReplaceColor = "replacecolor";
inline constexpr const char* kVXStyleCategoryLensFlare = "lensflare";
inline constexpr const char* kVXStyleCategoryNoiseReduction = "noisereduction";
inline constexpr const char* kVXStyleCategoryPhotoFilter = "photofilter";
inline constexpr const char* kVXStyleCategorySplitTone = "splittone";
inline constexpr const char* kVXStyleCategoryVignette = "vignette";
inline constexpr const char* kVXStyleCategorySunshine = "sunshine";
inline constexpr const char* kVXStyleCategorySunFlare = "sunflare";
inline constexpr const char* kVXStyleCategoryTextures = "textures";
inline constexpr const char* kVXStyleCategoryWeather = "weather";
inline constexpr const char* kVXStyleCategoryCrossProcess = "crossprocess";
inline constexpr const char* kVXStyleCategoryCurves = "curves";
inline constexpr const char* kVXStyleCategoryToneEnhancer = "toneenhancer";
inline constexpr const char* kVXStyleCategoryVintage = "vintage";
inline constexpr const char* kVXStyleCategoryColorTable = "colortable";
inline constexpr const char* kVXStyleCategoryBorders = "borders";
inline constexpr const char* kVXStyleCategoryBlackAndWhite = "blackandwhite";
inline constexpr const char* kVXStyleCategoryColorEnhancer = "colorenhancer";
inline constexpr const char* kVXStyleCategoryColorAdjustment = "coloradjustment";
inline constexpr const char* kVXStyleCategoryPortrait = "portrait";
inline constexpr const char* kVXStyleCategorySkinRetouching = "skinretouching";
inline constexpr const char* kVXStyleCategorySky = "sky";
// The local adjustments' three kinds (the current one, the previous
// generation, the oldest).
inline constexpr const char* kVXStyleCategoryLocalAdjustment = "localadjustment";
inline constexpr const char* kVXStyleCategoryLocalAdjustmentRaw = "localadjustmentraw";
inline constexpr const char* kVXStyleCategoryAdjustment = "adjustment";
// The "Version" entry of style settings.
inline constexpr int32_t kVXStyleSettingsVersion = 11;

// The bundles whose panes keep styles: the bundle's class, its style
// category type and the category's name, one row each. The panes find a
// bundle's category here, and a style applied on its own (from the Filters
// tab) finds the bundle it makes.
struct VXStyleCategoryOfBundle {
    const char* bundleClassID;
    const char* type;
    const char* name;
};
const std::vector<VXStyleCategoryOfBundle>& VXStyleCategoriesOfBundles();
// The bundle class of a style category type (the first row's; empty when
// none has it).
QString VXStyleBundleClassID(const QString& categoryType);

// A bundle's settings as style data (see above).
VXResult VXStyleSettingsDataFromBundle(VXCoreStackBundle* bundle, QByteArray* data);

// The shipped styles for a plug-in identifier: film grain "Subtle",
// "Moderate" (the default: a new bundle's settings), "Strong"; sharpening
// "Fix Focus", "Screen" (the default), "Print"; HDR look "Natural" (the
// default), "Surreal", "Glow"; channel mixer "IR Swap", "BW Infrared",
// "Vivid Blue"; colour balance "Warm Cool", "Watermelon", "Seafoam
// Shadows"; antique "Neutral", "Warm", "Cool", "Red"; bleach bypass
// "Normal" (the default), "Lighter", "Darker", "Strong"; blur "Normal" (the
// default), "Radial", "Motion", "Surface"; glow "Normal" (the default),
// "Lighter", "Darker"; grunge "Normal" (the default), "Lighter", "Darker",
// "Strong"; dynamic contrast "Natural", "Surreal", "Soft"; lens blur
// "Tilt Shift" (a sharp band across the middle), "Sides", "Round"; replace colour "Yellow-Green",
// "Yellow-Red", "Blue-Purple", "Brown-Blue"; lens flare "Instant Gold",
// "Upright", "Top Down"; noise reduction "Subtle", "Strong", "Blue Sky",
// "Shadows"; photo filter "85", "ND Grad", "Warm Cool", "Center"; split
// tone "Cool", "Oats", "Ocean", "Teal", "Warm"; vignette "Subtle" (the
// default), "Strong", "Big Softy", "Edges"; sunshine "Natural" (the
// default), "Strong", "Glow"; sun flare "Bokeh", "Sun Flare" (the default),
// "Sun Star"; textures "Bokeh", "Grunge" (the default), "Leak", "Postcard",
// on the stock flares and textures; weather "Foghorn" (the default),
// "Eugene", "Blizzard" (fog, rain, snow); colour enhancer "Auto", "Fall",
// "Sky", "Desert", "Foliage"; portrait "Natural" (the default: the look a
// found face starts with), "Soft", "Glamour". The values are our own.
VXResult VXShippedStyles(const QString& pluginID, QList<VXNDDefaultStyle>* styles);
// Installs them in the store (once; see VXNDService::installDefaultStyles).
VXResult VXInstallShippedStyles(VXNDService* service, const QString& pluginID);
