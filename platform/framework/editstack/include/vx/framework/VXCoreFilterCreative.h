#pragma once
// The creative effect filters over the effects layer's looks and blurs
// (vx/effects/VXEffectsCreative.h), each on its own keys (ranges in its
// description; NaN and values outside them are clamped at render). Each
// passes its input through untouched when its keys are neutral.
//
//   VXCoreFilterChannelMixer: "ChannelMixerChannel" 0 ... 2 (the row a pane
//     shows), "ChannelMixerMatrix" three rows of red, green, blue and a
//     constant (-2 ... 2; identity): out = M * (r, g, b, 1).
//   VXCoreFilterColorBalance: "ColorBalanceRange" 0 ... 2, "ColorBalanceSettings"
//     hue (0 ... 1), amount (0 ... 1) and brightness (-1 ... 1) for the
//     highlights, midtones and shadows.
//   VXCoreFilterBlackAndWhiteColorResponse: the six responses
//     "BlackAndWhiteColorResponseRed" ... "...Magenta" (-1 ... 1);
//     "BlackAndWhiteColorResponseIndex" -1 ... 5 (the slider a pane selects).
//   VXCoreFilterBlackAndWhiteChannelMixer: "BlackAndWhiteChannelMixerFilter",
//     the hue (0 ... 360) of a coloured lens filter before the conversion.
//   VXCoreFilterBlackAndWhite: "BlackAndWhiteBrightness", "...Contrast",
//     "...Hilites", "...Shadows", "...Whites", "...Blacks" (-1 ... 1),
//     "...Detail" (0 ... 1), toning "BlackAndWhiteHiliteAmount",
//     "...ShadowAmount", "BlackAndWhiteTonerBalance" (0 ... 1),
//     "BlackAndWhiteHiliteColor", "...ShadowColor" (RGB 0 ... 1),
//     "BlackAndWhiteTonerPreserve".
//   VXCoreFilterBleachBypass: "BleachBypassAmount" (0.5), brightness,
//     contrast, detail, saturation, "...TintAmount", "...TintColor".
//   VXCoreFilterCrossProcess: "CrossProcessAmount" (0.5), brightness,
//     contrast, saturation; the curves the bundle sets (setCurves), else
//     those of "CrossProcessCurves" (4 x 256 levels: composite, red,
//     green, blue), else the built-in look's.
//   VXCoreFilterGaussianBlur ("GaussianBlurRadius" 0 ... 250 (20),
//     "GaussianBlurAmount" 0 ... 1 (1)), VXCoreFilterMotionBlur
//     ("MotionBlurDistance" 0 ... 500, "...Angle" -180 ... 180,
//     "...Smoothing" 0 ... 50, "...Quality" 0 ... 1), VXCoreFilterRadialBlur
//     ("RadialBlurZooming" 0 ... 1 (0.05), "...Quality" 0 ... 100,
//     "...Smoothing" 0 ... 50, "RadialBlurCenter" x and y fractions of the
//     image), VXCoreFilterSurfaceBlur ("SurfaceBlurRadius" 0 ... 100,
//     "...Threshold" 0 ... 1), VXCoreFilterBoxBlur ("BoxBlurRadius" 0 ... 250).
//   VXCoreFilterGlow: "GlowAmount" (0.7), "GlowRadius" 0 ... 100 (10),
//     "GlowStyle" 0 ... 7 (Lighten, Darken, Multiply, Screen, Overlay,
//     Overlay Strong, Softlight, Softlight Strong), "GlowWarmth",
//     "GlowSaturation" (-1 ... 1).
//   VXCoreFilterColorTable: the table file "ColorTableName" (".cube" or
//     ".3dl") in the category "ColorTableCategory" of the colour-table
//     extras ("ColorTableUser": the user's); "ColorTableContrast",
//     "ColorTableSaturation" (-1 ... 1). A missing or malformed table
//     passes the photo through, logged once per file.
//   VXCoreFilterBorders: the border picture "BordersName" (PNG, JPEG, TIFF)
//     in the category "BordersCategory" of the border extras
//     ("BordersUser": the user's), stretched over the image and laid over
//     it: "BordersMode" 0 ... 8 (Normal, Lighter, Darker, Screen, Multiply,
//     Soft Light, Overlay, Hard Light, Color), "BordersOpacity" (1),
//     "BordersThickness" -1 ... 1, "BordersBrightness", "...Saturation",
//     "...Hue" -1 ... 1, "BordersInvert", "BordersColorize" with
//     "...ColorizeColor" and "...ColorizeAmount", "BordersRotation" (quarter
//     turns; 90, 180 and 270 are read as degrees, other values modulo 4),
//     "BordersFlipHorizontal", "...Vertical", "BordersFitToCanvas" (the border over the canvas its
//     bundle hands over, else over "BordersCanvas", else over the layer),
//     "BordersFitImage" (kept). A missing or unreadable picture passes the
//     photo through, logged once.
//   VXCoreFilterAntique: "AntiqueBrightness", "...Saturation" (-1 ... 1),
//     "...Haze", "...GrainAmount", "...GrainSize", "...Balance",
//     "...HiliteAmount", "...ShadowAmount" (0 ... 1), "...HiliteColor",
//     "...ShadowColor"; the defaults are a warm faded look.
//   VXCoreFilterGrunge: "GrungeAmount" (0.5), "...Brightness",
//     "...Saturation" (-1 ... 1), "...Detail", "...GlowAmount",
//     "...GrainAmount", "...GrainSize" (0 ... 1), "GrungeGlowStyle" 0 ... 7
//     (the glow's styles).
//   VXCoreFilterDynamicContrast: "DynamicContrastSmall", "...Medium",
//     "...Large", "...Hilites", "...Shadows", "...Whites", "...Blacks",
//     "...Vibrance" (-1 ... 1).

#include <QMatrix4x4>
#include <QString>
#include <algorithm>
#include <cmath>
#include <QStringList>
#include <vector>

#include "vx/core/VXProduct.h"
#include "vx/framework/VXCoreFilter.h"

struct VXEffectsRenderOptions;

// The six colour-response keys, red, yellow, green, aqua, blue, magenta.
inline constexpr const char* kVXBlackAndWhiteResponseKeys[6] = {
    "BlackAndWhiteColorResponseRed",   "BlackAndWhiteColorResponseYellow",
    "BlackAndWhiteColorResponseGreen", "BlackAndWhiteColorResponseAqua",
    "BlackAndWhiteColorResponseBlue",  "BlackAndWhiteColorResponseMagenta"};

// Reading the creative filters' keys.
namespace vxcreative {
// A setting that changes something: finite and not 0.
inline bool nonZero(float v) {
    return std::isfinite(v) && v != 0;
}
// An RGB colour key (0 ... 1 each) into `out`; missing or NaN parts keep
// what `out` holds.
inline void readColor(const VXCoreFilter& f, const char* key, float out[3]) {
    const std::vector<float> c = f.paramFloats(key);
    if (c.size() < 3) return;
    for (size_t i = 0; i < 3; ++i)
        if (std::isfinite(c[i])) out[i] = std::clamp(c[i], 0.0f, 1.0f);
}
// A point key (x, y) into `x` and `y`; missing or NaN parts keep theirs.
inline void readPoint(const VXCoreFilter& f, const char* key, float* x, float* y) {
    const std::vector<float> c = f.paramFloats(key);
    if (c.size() < 2) return;
    if (std::isfinite(c[0])) *x = c[0];
    if (std::isfinite(c[1])) *y = c[1];
}
} // namespace vxcreative

class VXCoreFilterCreative : public VXCoreFilter {
public:
    explicit VXCoreFilterCreative(const QString& className) : VXCoreFilter(className) {}
    virtual bool isNeutral() const = 0;
    // The product whose extras folders hold the assets the filters name
    // (colour tables, borders): the application sets it once; null finds
    // none. Any thread.
    static void setAssetProduct(VXProductRef product);
    static VXProductRef assetProduct();
    // The file of an asset: the support kind's folder (the user's or the
    // installation's), the category, the name as given or with one of the
    // suffixes. Names and categories come from documents and presets: ones
    // that would leave the folder ("..", "/", absolute) find nothing. Empty
    // when there is no such file.
    static QString assetPath(int32_t kind, bool user, const QString& category, const QString& name,
                             const QStringList& suffixes);
    VXResult outputImage(VXCoreImage** outImage) override;
    // The document's canvas at 100 % in the layer's pixels, handed over by
    // a bundle that follows the canvas (empty: the layer is the canvas).
    void setCanvasRect(const VXRectF& rect) { mCanvasRect = rect; }
    const VXRectF& canvasRect() const { return mCanvasRect; }
    // The area a laid-over picture or a vignette covers: with `fit` and a
    // canvas, the canvas at the render's scale; else `layer`.
    VXRect placementFrame(const VXRect& layer, bool fit) const;

protected:
    VXResult render(VXImageRef output, const VXRectF& rect) override;
    virtual VXResult renderCreative(VXImageRef input, VXImageRef output,
                                    const VXEffectsRenderOptions& options) = 0;
    VXRectF mCanvasRect{};
};

#define VX_CREATIVE_FILTER(Name)                                                                             \
    class Name : public VXCoreFilterCreative {                                                               \
    public:                                                                                                  \
        Name();                                                                                              \
        bool isNeutral() const override;                                                                     \
                                                                                                             \
    protected:                                                                                               \
        VXResult renderCreative(VXImageRef input, VXImageRef output,                                         \
                                const VXEffectsRenderOptions& options) override;                             \
    };

class VXCoreFilterChannelMixer : public VXCoreFilterCreative {
public:
    VXCoreFilterChannelMixer();
    bool isNeutral() const override;
    // The output row a pane shows: 0 red, 1 green, 2 blue.
    int channel() const;
    void setChannel(int channel);
    // Row = output channel (0 red, 1 green, 2 blue), column = source (0 red,
    // 1 green, 2 blue, 3 the constant); row 3 is (0, 0, 0, 1). A missing or
    // short matrix reads as the identity, a NaN cell as the identity's.
    QMatrix4x4 mixture() const;
    // Writes one cell (kept within -2 ... 2); true when the stored value
    // changed. Rows outside 0 ... 2, columns outside 0 ... 3 and NaN change
    // nothing.
    bool setMixture(int row, int column, float value);

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};

class VXCoreFilterColorBalance : public VXCoreFilterCreative {
public:
    VXCoreFilterColorBalance();
    bool isNeutral() const override;
    // The tonal range a pane shows: 0 highlights, 1 midtones, 2 shadows.
    int range() const;
    void setRange(int range);
    // Row = range; column 0 the hue (a fraction of the circle, 0 ... 1),
    // 1 the amount (0 ... 1), 2 the brightness (-1 ... 1). Missing and NaN
    // cells read as 0.
    QMatrix4x4 settings() const;
    // Writes one cell (kept within its column's range); true when the
    // stored value changed. Other rows and columns and NaN change nothing.
    bool setSetting(int row, int column, float value);

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};

VX_CREATIVE_FILTER(VXCoreFilterBlackAndWhiteColorResponse)
VX_CREATIVE_FILTER(VXCoreFilterBlackAndWhiteChannelMixer)
VX_CREATIVE_FILTER(VXCoreFilterBlackAndWhite)
VX_CREATIVE_FILTER(VXCoreFilterBleachBypass)
VX_CREATIVE_FILTER(VXCoreFilterGaussianBlur)
VX_CREATIVE_FILTER(VXCoreFilterMotionBlur)
VX_CREATIVE_FILTER(VXCoreFilterRadialBlur)
VX_CREATIVE_FILTER(VXCoreFilterSurfaceBlur)
VX_CREATIVE_FILTER(VXCoreFilterBoxBlur)
VX_CREATIVE_FILTER(VXCoreFilterGlow)
VX_CREATIVE_FILTER(VXCoreFilterDynamicContrast)
VX_CREATIVE_FILTER(VXCoreFilterColorTable)
VX_CREATIVE_FILTER(VXCoreFilterBorders)
VX_CREATIVE_FILTER(VXCoreFilterAntique)
VX_CREATIVE_FILTER(VXCoreFilterGrunge)

// The quarter turns of a stored "BordersRotation".
int32_t VXCoreFilterBordersQuarterTurns(int32_t rotation);

// A creative filter whose colour look is four curves its bundle hands it.
class VXCoreFilterCurveLook : public VXCoreFilterCreative {
public:
    using VXCoreFilterCreative::VXCoreFilterCreative;
    // Composite, red, green, blue: 256 samples each (0 ... 1); empty
    // curves are the filter's built-in look.
    void setCurves(const std::vector<float> curves[4]);

protected:
    bool hasOwnCurves() const;
    std::vector<float> mCurves[4];
};

class VXCoreFilterCrossProcess : public VXCoreFilterCurveLook {
public:
    VXCoreFilterCrossProcess();
    bool isNeutral() const override;

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
};
