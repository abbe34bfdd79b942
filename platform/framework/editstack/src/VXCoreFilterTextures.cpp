// The picture filters: texture, weather and sun flare from the extras.

#include "vx/framework/VXCoreFilterTextures.h"

#include <algorithm>
#include <cmath>

#include "VXCoreFilterAssets.h"
#include "VXCoreFilterRegistry.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsTexture.h"
#include "vx/framework/VXCoreImage.h"

using vxcreative::nonZero;
using vxcreative::readColor;
using vxcreative::readPoint;

namespace {

// Support kinds of the extras: the standard pictures and their small
// copies.
constexpr int32_t kTexturesLarge = 8, kTexturesSmall = 7, kSunFlaresLarge = 24, kSunFlaresSmall = 23;

// Both lookups in pictureOf, small copy and standard picture, are given this one list, so a file
// type added here counts for either size. The static list is built on the first call and handed
// out by reference afterwards.
const QStringList& pictureSuffixes() {
    static const QStringList s{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                               QStringLiteral(".tif"), QStringLiteral(".tiff")};
    return s;
}

// The picture a filter names: the small copy at 25 % or less when there is
// one, else the standard picture; null (logged once) when neither exists.
VXCoreFilterPictureRef pictureOf(const VXCoreFilter& f, int32_t large, int32_t small, const QString& category,
                                 const QString& name, bool user) {
    // An empty name means that no picture has been chosen, which is how a new sun flare starts, so
    // it returns null without a log entry.
    if (name.isEmpty()) return {};
    QString path;
    // A scale of 0.2 asks for the small copy first, while 0.5 goes straight to the standard
    // picture. A scale of zero or below is no usable preview size and takes the standard picture
    // as well.
    if (f.scaleFactor() > 0 && f.scaleFactor() <= 0.25f)
        path = VXCoreFilterCreative::assetPath(small, user, category, name, pictureSuffixes());
    // Reached with an empty path both when no small copy was wanted and when none was found, so a
    // texture that ships in one size only still shows in small previews.
    if (path.isEmpty())
        path = VXCoreFilterCreative::assetPath(large, user, category, name, pictureSuffixes());
    if (path.isEmpty()) {
        vxCoreFilterLogOnce(
            QStringLiteral("The picture \"%1\" (category \"%2\") is not in the extras; the photo "
                           "is left as it is.")
                .arg(name, category));
        return {};
    }
    // Textures cover the photo: 4096 pixels a side are plenty at any size.
    return vxCoreFilterLoadPicture(path, "picture", 4096);
}

// The keys are put together from the prefix: "Weather" reads WeatherRotation,
// WeatherFlipHorizontal, WeatherScale and so on. A filter that calls this with a new prefix needs
// the same set of endings among its registered parameters.
VXEffectsTexturePlacement placementOf(const VXCoreFilterCreative& f, const char* prefix) {
    const QByteArray p(prefix);
    VXEffectsTexturePlacement s;
    s.rotation = VXCoreFilterBordersQuarterTurns(f.paramInt((p + "Rotation").constData(), 0));
    s.flipHorizontal = f.paramBool((p + "FlipHorizontal").constData());
    s.flipVertical = f.paramBool((p + "FlipVertical").constData());
    s.scale = f.paramFloat((p + "Scale").constData());
    // The photo's bounds are the starting frame, and placementFrame then turns them into the final
    // one according to the FitToCanvas switch, which counts as on when it is not set. The two
    // lines must keep this order.
    if (VXCoreImage* in = f.inputImageAtIndex(0)) s.frame = in->bounds();
    s.frame = f.placementFrame(s.frame, f.paramBool((p + "FitToCanvas").constData(), true));
    return s;
}

// The texturizer's own keys (shared with the sun flare).
VXEffectsTexture texturizerOf(const VXCoreFilterCreative& f) {
    VXEffectsTexture s;
    // Stored modes outside 0 to 4 are pulled to the nearest end, so a 9 from a damaged preset
    // renders as mode 4.
    s.mode = std::clamp(f.paramInt("TexturizerMode", 0), 0, 4);
    s.opacity = f.paramFloat("TexturizerOpacity", 0.8f);
    s.brightness = f.paramFloat("TexturizerBrightness");
    s.saturation = f.paramFloat("TexturizerSaturation");
    s.hue = f.paramFloat("TexturizerHue");
    s.invert = f.paramBool("TexturizerTextureInvert");
    // Amount and colour are read only with the switch on. With it off, colorizeAmount keeps the
    // structure's own default, whatever amount the filter still has stored.
    if (f.paramBool("TexturizerTextureColorize")) {
        s.colorizeAmount = f.paramFloat("TexturizerColorizeAmount", 0.5f);
        readColor(f, "TexturizerColorizeColor", s.colorizeColor);
    }
    s.placement = placementOf(f, "Texturizer");
    return s;
}

// The neutral test and the render of both the texturizer and the sun flare go through this
// function, so the two agree on which picture is meant; they differ only in the asset kinds they
// pass.
VXCoreFilterPictureRef texturizerPicture(const VXCoreFilter& f, int32_t large, int32_t small) {
    // Written as a negated comparison so that NaN is caught along with zero and negative opacity.
    // An invisible texture then costs no file lookup.
    if (!(f.paramFloat("TexturizerOpacity", 0.8f) > 0)) return {};
    return pictureOf(f, large, small, f.paramString("TexturizerCategoryName"),
                     f.paramString("TexturizerTextureName"), f.paramBool("TexturizerUserTexture"));
}

} // namespace

// ---- texturizer ----------------------------------------------------------------------

VXCoreFilterTexturizer::VXCoreFilterTexturizer()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterTexturizer")) {}

// Neutral is decided by really fetching the picture: a missing file, an empty name and zero
// opacity have the same result, an unchanged photo.
bool VXCoreFilterTexturizer::isNeutral() const {
    return !texturizerPicture(*this, kTexturesLarge, kTexturesSmall);
}

VXResult VXCoreFilterTexturizer::renderCreative(VXImageRef input, VXImageRef output,
                                                const VXEffectsRenderOptions& options) {
    // The picture is brought into the stack's colour profile before blending, so that its values
    // and the photo's mean the same colours.
    const VXCoreFilterPictureRef picture =
        vxCoreFilterPictureInColors(texturizerPicture(*this, kTexturesLarge, kTexturesSmall), colorProfile());
    if (!picture) return VX_LOG_EVENT(kVXErrInternal);
    return VXEffectsTextureRender(input, output, *picture, texturizerOf(*this), options);
}

// ---- weather ------------------------------------------------------------------------------

VXCoreFilterWeather::VXCoreFilterWeather() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterWeather")) {}

namespace {
// The mode is fixed to screen, which can only lighten: black parts of a rain or snow picture leave
// the photo as it is. The fallback values here equal the defaults registered for the Weather keys
// and should be changed together with them.
VXEffectsTexture weatherOf(const VXCoreFilterCreative& f) {
    VXEffectsTexture s;
    s.mode = kVXEffectsTextureScreen;
    s.opacity = f.paramFloat("WeatherOpacity", 0.75f);
    s.fogAmount = f.paramFloat("WeatherFogAmount");
    s.fog.distance = f.paramFloat("WeatherFogDistance", -1);
    s.fog.angle = float(f.paramInt("WeatherFogRotation", -90));
    s.fog.transition = f.paramFloat("WeatherFogTransition", 0.5f);
    s.placement = placementOf(f, "Weather");
    return s;
}
VXCoreFilterPictureRef weatherPicture(const VXCoreFilter& f) {
    if (!(f.paramFloat("WeatherOpacity", 0.75f) > 0)) return {};
    return pictureOf(f, kTexturesLarge, kTexturesSmall, VXCoreFilterWeather::categoryName(),
                     f.paramString("WeatherTextureName"), false);
}
} // namespace

// Picture and fog work independently, so the filter is neutral only when both are absent. A fog
// amount of 0.3 keeps it active even with no weather picture.
bool VXCoreFilterWeather::isNeutral() const {
    return !weatherPicture(*this) && !nonZero(paramFloat("WeatherFogAmount"));
}

VXResult VXCoreFilterWeather::renderCreative(VXImageRef input, VXImageRef output,
                                             const VXEffectsRenderOptions& options) {
    VXEffectsTexture s = weatherOf(*this);
    const VXCoreFilterPictureRef picture = vxCoreFilterPictureInColors(weatherPicture(*this), colorProfile());
    // The render call takes its picture by reference, so the fog-only case needs an empty one to
    // point to. The opacity is set to 0 along with it, so that the picture part contributes
    // nothing.
    static const VXEffectsBorderImage kNone;
    if (!picture) s.opacity = 0; // the fog alone
    return VXEffectsTextureRender(input, output, picture ? *picture : kNone, s, options);
}

// ---- sun flare ---------------------------------------------------------------------------------

VXCoreFilterSunFlare::VXCoreFilterSunFlare() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterSunFlare")) {}

bool VXCoreFilterSunFlare::isNeutral() const {
    return !texturizerPicture(*this, kSunFlaresLarge, kSunFlaresSmall);
}

VXResult VXCoreFilterSunFlare::renderCreative(VXImageRef input, VXImageRef output,
                                              const VXEffectsRenderOptions& options) {
    const VXCoreFilterPictureRef picture = vxCoreFilterPictureInColors(
        texturizerPicture(*this, kSunFlaresLarge, kSunFlaresSmall), colorProfile());
    if (!picture) return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsTexture s = texturizerOf(*this);
    // These settings must follow texturizerOf, which has just filled in the mode from
    // TexturizerMode. A flare is light added to the photo, so screen replaces whatever mode is
    // stored, and the picture is placed around a centre point.
    s.mode = kVXEffectsTextureScreen;
    s.placement.centered = true;
    readPoint(*this, "TexturizerCenter", &s.placement.centerX, &s.placement.centerY);
    return VXEffectsTextureRender(input, output, *picture, s, options);
}

// ---- registration ---------------------------------------------------------------------------------

const std::vector<VXCoreFilterBuiltin>& vxCoreFilterTexturesBuiltins() {
    using P = VXCoreFilterParamSpec;
    // Shorthands for ranged float parameters: unit runs from -1 to 1 with 0 in the middle, frac
    // from 0 to 1. The optional argument is the default, so frac with 0.8 starts at 80 %.
    auto unit = [](const char* key, double def = 0) { return P{key, "float", {def}, true, -1, 1}; };
    auto frac = [](const char* key, double def = 0) { return P{key, "float", {def}, true, 0, 1}; };
    auto texturizerKeys = [&](bool flare) {
        // A new texture shows the stock paper; a sun flare waits for a picture.
        std::vector<P> keys = {
            P{"TexturizerTextureName", "string", {}, false, 0, 0, flare ? "" : "Paper Cream"},
            P{"TexturizerCategoryName", "string", {}, false, 0, 0, flare ? "" : "Paper"},
            P{"TexturizerUserTexture", "bool", {0}},
            P{"TexturizerMode", "int", {0}, true, 0, 4},
            frac("TexturizerOpacity", 0.8),
            unit("TexturizerBrightness"),
            unit("TexturizerSaturation"),
            unit("TexturizerHue"),
            P{"TexturizerTextureInvert", "bool", {0}},
            P{"TexturizerTextureColorize", "bool", {0}},
            P{"TexturizerColorizeColor", "vec3", {1.0, 0.8, 0.5}},
            frac("TexturizerColorizeAmount", 0.5),
            unit("TexturizerScale"),
            P{"TexturizerRotation", "int", {0}},
            P{"TexturizerFlipHorizontal", "bool", {0}},
            P{"TexturizerFlipVertical", "bool", {0}},
            P{"TexturizerFitToCanvas", "bool", {1}}};
        // Only the flare reads a centre. Its default of 0.7 and 0.25 is a pair under one key,
        // which readPoint takes apart into centerX and centerY.
        if (flare) keys.push_back(P{"TexturizerCenter", "floats", {0.7, 0.25}});
        return keys;
    };
    // Filled once, on the first call. The local lambdas that make the keys run only during that
    // fill, so their references to each other do not outlive this function.
    static const std::vector<VXCoreFilterBuiltin> builtins = {
        {QStringLiteral("VXCoreFilterTexturizer"), [] { return new VXCoreFilterTexturizer(); },
         texturizerKeys(false)},
        {QStringLiteral("VXCoreFilterSunFlare"), [] { return new VXCoreFilterSunFlare(); },
         texturizerKeys(true)},
        {QStringLiteral("VXCoreFilterWeather"),
         [] { return new VXCoreFilterWeather(); },
         {P{"WeatherTextureName", "string", {}, false, 0, 0, "Weather Rain Left"},
          frac("WeatherOpacity", 0.75), unit("WeatherScale"), P{"WeatherRotation", "int", {0}},
          P{"WeatherFlipHorizontal", "bool", {0}}, P{"WeatherFlipVertical", "bool", {0}},
          P{"WeatherFitToCanvas", "bool", {1}}, frac("WeatherFogAmount"), unit("WeatherFogDistance", -1),
          P{"WeatherFogRotation", "int", {-90}, true, -180, 180}, frac("WeatherFogTransition", 0.5)}},
    };
    return builtins;
}
