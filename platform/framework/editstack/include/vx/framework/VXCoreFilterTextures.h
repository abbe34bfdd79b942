#pragma once
// The picture filters over vx/effects/VXEffectsTexture.h: a texture, the
// weather and a sun flare from the extras, each found by its base name
// inside its asset folder only (a missing picture passes the photo through
// with one log line). Renders at 25 % or less read the small copy where
// there is one.
//
//   VXCoreFilterTexturizer: "TexturizerTextureName" in the category
//     "TexturizerCategoryName" of the texture extras ("TexturizerUserTexture":
//     the user's); "TexturizerMode" 0 Normal (overlay), 1 Subtle, 2 Lighter,
//     3 Darker, 4 Replace; "TexturizerOpacity" (0.8), "TexturizerBrightness",
//     "...Saturation", "...Hue" (-1 ... 1), "TexturizerTextureInvert",
//     "TexturizerTextureColorize" with "TexturizerColorizeColor" and
//     "TexturizerColorizeAmount" (0.5), "TexturizerScale" -1 ... 1 (0
//     covers), "TexturizerRotation" (quarter turns, modulo 4),
//     "TexturizerFlipHorizontal", "...Vertical", "TexturizerFitToCanvas".
//   VXCoreFilterWeather: "WeatherTextureName" of the category "Weather",
//     screened at "WeatherOpacity" (0.75); "WeatherScale", "WeatherRotation"
//     0 ... 3, the flips; a fog toward a light haze: "WeatherFogAmount",
//     "WeatherFogDistance" (-1 all), "WeatherFogRotation" (-90),
//     "WeatherFogTransition" (0.5).
//   VXCoreFilterSunFlare: the texturizer's keys over the sun-flare extras,
//     the flare centred at "TexturizerCenter" (fractions of the image),
//     sized on the short side, screened.

#include "vx/framework/VXCoreFilterCreative.h"

VX_CREATIVE_FILTER(VXCoreFilterTexturizer)
class VXCoreFilterSunFlare : public VXCoreFilterCreative {
public:
    VXCoreFilterSunFlare();
    bool isNeutral() const override;
    bool fitToCanvas() const { return paramBool("TexturizerFitToCanvas", true); }

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};

class VXCoreFilterWeather : public VXCoreFilterCreative {
public:
    VXCoreFilterWeather();
    bool isNeutral() const override;
    // The texture category the weather reads its pictures from.
    static QString categoryName() { return QStringLiteral("Weather"); }

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};
