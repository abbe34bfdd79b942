// The creative effect filters over the effects layer's looks and blurs.

#include "vx/framework/VXCoreFilterCreative.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <list>
#include <map>
#include <memory>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>

#include "VXCoreFilterAssets.h"
#include "VXCoreFilterRegistry.h"
#include "VXCorePixels.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsColorTable.h"
#include "vx/effects/VXEffectsCreative.h"

namespace {

// The blend codes of the glow styles (the document's blend-mode numbers)
// and whether layer and base swap.
struct GlowStyle {
    int32_t mode;
    bool reverse;
};
// Indexed by the stored GlowStyle and GrungeGlowStyle numbers, so reordering the entries changes
// the look of saved settings. Style 5, for example, gives mode 3 with layer and base swapped. The
// registered range of 0 to 7 must follow the table's length.
constexpr GlowStyle kGlowStyles[8] = {
    {5, false}, // Lighten
    {4, false}, // Darken
    {1, false}, // Multiply
    {2, false}, // Screen
    {3, false}, // Overlay
    {3, true},  // Overlay Strong
    {9, false}, // Softlight
    {9, true},  // Softlight Strong
};

using vxcreative::nonZero;
using vxcreative::readColor;

} // namespace

namespace {
// Atomic, so one thread may set it while another resolves a path. Only the reference's value is
// stored and nothing is retained here, so the product must outlive its use.
std::atomic<VXProductRef> gAssetProduct{nullptr};
} // namespace

// The text itself is the key: the same message about another file is a new line, while a repeated
// render of the same file stays quiet.
void vxCoreFilterLogOnce(const QString& what) {
    static std::mutex m;
    static std::set<QString> seen;
    {
        // The lock covers only the set and is released before the log call, so a slow log does not
        // hold up other threads.
        std::lock_guard<std::mutex> lock(m);
        if (!seen.insert(what).second) return;
    }
    // The text goes in as an argument and not as the format, so a percent sign in a file name is
    // printed as it is.
    VXLogWithParams(0, "Effects", kVXErrBadArgument, "%s\n", what.toUtf8().constData());
}

namespace {
void logOnce(const QString& what) {
    vxCoreFilterLogOnce(what);
}
} // namespace

// Setting null turns the lookup off: assetPath then finds nothing.
void VXCoreFilterCreative::setAssetProduct(VXProductRef product) {
    gAssetProduct.store(product);
}

VXProductRef VXCoreFilterCreative::assetProduct() {
    return gAssetProduct.load();
}

// Tries the exact name first and then the name with each suffix in the given order; the first
// existing file wins. "Warm" with .cube and .3dl tries Warm, Warm.cube and Warm.3dl, while
// "Warm.CUBE" is not given a second .cube, as the comparison ignores case. An empty result means
// that nothing was found.
QString VXCoreFilterCreative::assetPath(int32_t kind, bool user, const QString& category, const QString& name,
                                        const QStringList& suffixes) {
    VXProductRef product = assetProduct();
    if (!product || name.isEmpty()) return {};
    // The name and the category come from the filter's settings, so each must be a single path
    // component. Separators, "." and ".." are refused before a path is built, and so is an
    // embedded null character, which would cut the path short in C calls.
    auto plain = [](const QString& s) {
        return s != QLatin1String(".") && s != QLatin1String("..") && !s.contains(QLatin1Char('/')) &&
               !s.contains(QLatin1Char('\\')) && !s.contains(QChar(0));
    };
    if (!plain(name) || (!category.isEmpty() && !plain(category))) return {};
    const std::string folder = VXProductGetSupportPath(product, user ? 1 : 0, kind);
    if (folder.empty()) return {};
    QString base = QString::fromStdString(folder);
    if (!category.isEmpty()) base += QLatin1Char('/') + category;
    QStringList candidates{name};
    for (const QString& suffix : suffixes)
        if (!name.endsWith(suffix, Qt::CaseInsensitive)) candidates << name + suffix;
    for (const QString& c : candidates) {
        const QFileInfo info(base + QLatin1Char('/') + c);
        // A folder of the same name does not count, and the search goes on with the next
        // candidate.
        if (info.isFile()) return info.absoluteFilePath();
    }
    return {};
}

namespace {
// A rectangle at 100 % at the render's scale in whole pixels; empty stays
// empty.
VXRect scaledRect(const VXRectF& r, float scale) {
    if (r.isEmpty()) return VXRect{};
    const float k = scale > 0 ? scale : 1.0f;
    // Position and size are rounded on their own, and a side never falls below one pixel. {10, 10,
    // 3, 1} at scale 0.25 becomes {3, 3, 1, 1}: the height rounds to 0 and is raised to 1.
    return VXRect{int32_t(std::lround(r.x * k)), int32_t(std::lround(r.y * k)),
                  std::max(1, int32_t(std::lround(r.width * k))),
                  std::max(1, int32_t(std::lround(r.height * k)))};
}
} // namespace

// The canvas rectangle is kept at 100 % and scaled here, while `layer` is returned untouched and
// so must already be in render pixels.
VXRect VXCoreFilterCreative::placementFrame(const VXRect& layer, bool fit) const {
    return fit && !mCanvasRect.isEmpty() ? scaledRect(mCanvasRect, scaleFactor()) : layer;
}

// A filter that calls itself neutral is not rendered from here, so isNeutral has to consider each
// setting by which renderCreative can change the picture.
VXResult VXCoreFilterCreative::outputImage(VXCoreImage** outImage) {
    // Neutral settings give the input itself: not one sample changes.
    return outputImageOrInputWhenNeutral(outImage, isNeutral());
}

// The requested rectangle is not used: the subclass gets the whole input and output. A missing
// first input is an error.
VXResult VXCoreFilterCreative::render(VXImageRef output, const VXRectF&) {
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    return renderCreative(input, output, VXEffectsGetDefaultRenderOptions());
}

// ---- channel mixer ----------------------------------------------------------------

VXCoreFilterChannelMixer::VXCoreFilterChannelMixer()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterChannelMixer")) {}

namespace {
// Lays the stored cells over the struct's defaults, row by row with four cells each. A list that
// is too short or a cell that is not finite leaves the default in that place, so a damaged setting
// cannot spread NaN into the pixels.
VXEffectsChannelMixer mixerOf(const VXCoreFilter& f) {
    VXEffectsChannelMixer m;
    const std::vector<float> cells = f.paramFloats("ChannelMixerMatrix");
    for (size_t i = 0; i < 12 && i < cells.size(); ++i)
        if (std::isfinite(cells[i])) m.m[i] = cells[i];
    return m;
}
} // namespace

bool VXCoreFilterChannelMixer::isNeutral() const {
    return VXEffectsChannelMixerIsIdentity(mixerOf(*this));
}

// The channel being edited. Rendering does not read it, so changing it does not alter the picture.
int VXCoreFilterChannelMixer::channel() const {
    return std::clamp(paramInt("ChannelMixerChannel", 0), 0, 2);
}

// Out-of-range values are ignored and not clamped, so the earlier choice stays.
void VXCoreFilterChannelMixer::setChannel(int channel) {
    if (channel >= 0 && channel <= 2) setParamInt("ChannelMixerChannel", channel);
}

// Fills the upper three rows; the fourth keeps the 0, 0, 0, 1 of Qt's identity matrix.
QMatrix4x4 VXCoreFilterChannelMixer::mixture() const {
    const VXEffectsChannelMixer m = mixerOf(*this);
    QMatrix4x4 out;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            out(row, column) = m.m[size_t(row * 4 + column)];
    return out;
}

// Returns true only when something was stored, so a caller can tell a real change from a repeated
// value. Row 1, column 2 is cell 6, and a value of 3 is stored as 2.
bool VXCoreFilterChannelMixer::setMixture(int row, int column, float value) {
    if (row < 0 || row > 2 || column < 0 || column > 3 || !std::isfinite(value)) return false;
    const VXEffectsChannelMixer m = mixerOf(*this);
    std::vector<float> cells(m.m, m.m + 12);
    float& cell = cells[size_t(row * 4 + column)];
    const float next = std::clamp(value, -2.0f, 2.0f);
    // The length is checked too: if the stored list is missing or of another length, an equal
    // value is still written, and the setting then holds all twelve cells.
    if (cell == next && paramFloats("ChannelMixerMatrix").size() == 12) return false;
    cell = next;
    setParamFloats("ChannelMixerMatrix", cells);
    return true;
}

VXResult VXCoreFilterChannelMixer::renderCreative(VXImageRef input, VXImageRef output,
                                                  const VXEffectsRenderOptions& options) {
    // The settings are read once before the pixel loop, so one set of values holds for the whole
    // picture and the callback does no parameter lookups.
    const VXEffectsChannelMixer m = mixerOf(*this);
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        VXEffectsChannelMixerApply(m, r, g, b, n);
    });
}

// ---- colour balance -----------------------------------------------------------------

VXCoreFilterColorBalance::VXCoreFilterColorBalance()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterColorBalance")) {}

namespace {
// Nine floats, three for each tonal range: hue, amount, brightness. Range 1 reads cells 3, 4 and
// 5. A list that ends early leaves the later ranges at the struct's defaults.
VXEffectsColorBalance balanceOf(const VXCoreFilter& f) {
    VXEffectsColorBalance s;
    const std::vector<float> v = f.paramFloats("ColorBalanceSettings");
    for (size_t k = 0; k < 3; ++k) {
        if (v.size() < 3 * k + 3) break;
        s.hue[k] = v[3 * k];
        s.amount[k] = v[3 * k + 1];
        s.brightness[k] = v[3 * k + 2];
    }
    return s;
}
} // namespace

bool VXCoreFilterColorBalance::isNeutral() const {
    return VXEffectsColorBalanceIsNeutral(balanceOf(*this));
}

int VXCoreFilterColorBalance::range() const {
    return std::clamp(paramInt("ColorBalanceRange", 0), 0, 2);
}

void VXCoreFilterColorBalance::setRange(int range) {
    if (range >= 0 && range <= 2) setParamInt("ColorBalanceRange", range);
}

namespace {
// The list as the editing methods see it: exactly nine finite cells, with missing or non-finite
// ones as 0 and surplus ones cut off. settings and setSetting both start from it, so they agree on
// damaged or short lists.
std::vector<float> balanceCells(const VXCoreFilter& f) {
    std::vector<float> v = f.paramFloats("ColorBalanceSettings");
    v.resize(9, 0.0f);
    for (float& x : v)
        if (!std::isfinite(x)) x = 0;
    return v;
}
} // namespace

// Rows are the ranges and columns are hue, amount and brightness. Only the upper 3 x 3 part is
// filled; the rest stays as in the identity matrix.
QMatrix4x4 VXCoreFilterColorBalance::settings() const {
    const std::vector<float> v = balanceCells(*this);
    QMatrix4x4 out;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            out(row, column) = v[size_t(row * 3 + column)];
    return out;
}

// Follows the same contract as the channel mixer's setMixture: false for a bad index, a value that
// is not finite, or no change.
bool VXCoreFilterColorBalance::setSetting(int row, int column, float value) {
    if (row < 0 || row > 2 || column < 0 || column > 2 || !std::isfinite(value)) return false;
    std::vector<float> v = balanceCells(*this);
    float& cell = v[size_t(row * 3 + column)];
    // Only brightness, in column 2, may be negative. A value of -0.5 becomes 0 as a hue or amount
    // but stays -0.5 as a brightness.
    const float next = std::clamp(value, column == 2 ? -1.0f : 0.0f, 1.0f);
    // Compared with the whole repaired list, so a stored list that was short or held a NaN is
    // written back in full even when this cell does not change.
    if (cell == next && paramFloats("ColorBalanceSettings") == v) return false;
    cell = next;
    setParamFloats("ColorBalanceSettings", v);
    return true;
}

VXResult VXCoreFilterColorBalance::renderCreative(VXImageRef input, VXImageRef output,
                                                  const VXEffectsRenderOptions& options) {
    const VXEffectsColorBalance s = balanceOf(*this);
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        VXEffectsColorBalanceApply(s, r, g, b, n);
    });
}

// ---- black and white ------------------------------------------------------------------

VXCoreFilterBlackAndWhiteColorResponse::VXCoreFilterBlackAndWhiteColorResponse()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterBlackAndWhiteColorResponse")) {}

bool VXCoreFilterBlackAndWhiteColorResponse::isNeutral() const {
    // The conversion itself is the change: never neutral.
    return false;
}

VXResult VXCoreFilterBlackAndWhiteColorResponse::renderCreative(VXImageRef input, VXImageRef output,
                                                                const VXEffectsRenderOptions& options) {
    VXEffectsColorResponse s;
    // The same key array names the parameters in the registration below, so the entry number ties
    // each setting to its response slot; reordering the keys moves the settings.
    for (int32_t k = 0; k < 6; ++k)
        s.response[k] = paramFloat(kVXBlackAndWhiteResponseKeys[k]);
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        VXEffectsColorResponseApply(s, r, g, b, n);
    });
}

VXCoreFilterBlackAndWhiteChannelMixer::VXCoreFilterBlackAndWhiteChannelMixer()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterBlackAndWhiteChannelMixer")) {}

// Never neutral, so the filter renders even at its default hue of 0.
bool VXCoreFilterBlackAndWhiteChannelMixer::isNeutral() const {
    return false;
}

VXResult VXCoreFilterBlackAndWhiteChannelMixer::renderCreative(VXImageRef input, VXImageRef output,
                                                               const VXEffectsRenderOptions& options) {
    const float hue = paramFloat("BlackAndWhiteChannelMixerFilter");
    return VXEffectsRenderColorPixels(input, output, options, [&](float* r, float* g, float* b, size_t n) {
        VXEffectsLensFilterApply(hue, r, g, b, n);
    });
}

VXCoreFilterBlackAndWhite::VXCoreFilterBlackAndWhite()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterBlackAndWhite")) {}

namespace {
// Gathers the settings for the effect. The scale goes along because the render may be smaller than
// the full picture, and sizes given for 100 % have to shrink with it.
VXEffectsBlackAndWhite bwOf(const VXCoreFilter& f) {
    VXEffectsBlackAndWhite s;
    s.brightness = f.paramFloat("BlackAndWhiteBrightness");
    s.contrast = f.paramFloat("BlackAndWhiteContrast");
    s.highlights = f.paramFloat("BlackAndWhiteHilites");
    s.shadows = f.paramFloat("BlackAndWhiteShadows");
    s.whites = f.paramFloat("BlackAndWhiteWhites");
    s.blacks = f.paramFloat("BlackAndWhiteBlacks");
    s.detail = f.paramFloat("BlackAndWhiteDetail");
    s.hiliteAmount = f.paramFloat("BlackAndWhiteHiliteAmount");
    s.shadowAmount = f.paramFloat("BlackAndWhiteShadowAmount");
    s.balance = f.paramFloat("BlackAndWhiteTonerBalance", 0.5f);
    readColor(f, "BlackAndWhiteHiliteColor", s.hiliteColor);
    readColor(f, "BlackAndWhiteShadowColor", s.shadowColor);
    s.preserve = f.paramBool("BlackAndWhiteTonerPreserve");
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

bool VXCoreFilterBlackAndWhite::isNeutral() const {
    // Grey input stays grey under neutral tone; a colour input is made grey.
    return false;
}

VXResult VXCoreFilterBlackAndWhite::renderCreative(VXImageRef input, VXImageRef output,
                                                   const VXEffectsRenderOptions& options) {
    return VXEffectsBlackAndWhiteRender(input, output, bwOf(*this), options);
}

// ---- bleach bypass and cross process -------------------------------------------------------

VXCoreFilterBleachBypass::VXCoreFilterBleachBypass()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterBleachBypass")) {}

namespace {
VXEffectsBleachBypass bleachOf(const VXCoreFilter& f) {
    VXEffectsBleachBypass s;
    s.amount = f.paramFloat("BleachBypassAmount", 0.5f);
    s.brightness = f.paramFloat("BleachBypassBrightness");
    s.contrast = f.paramFloat("BleachBypassContrast");
    s.detail = f.paramFloat("BleachBypassDetail");
    s.saturation = f.paramFloat("BleachBypassSaturation");
    s.tintAmount = f.paramFloat("BleachBypassTintAmount");
    readColor(f, "BleachBypassTintColor", s.tintColor);
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

// The tint colour is left out, since a colour without a tint amount does not count as a change.
// The amount falls back to 0.5, so a filter without stored settings is not neutral.
bool VXCoreFilterBleachBypass::isNeutral() const {
    const VXEffectsBleachBypass s = bleachOf(*this);
    return !nonZero(s.amount) && !nonZero(s.brightness) && !nonZero(s.contrast) && !nonZero(s.detail) &&
           !nonZero(s.saturation) && !nonZero(s.tintAmount);
}

VXResult VXCoreFilterBleachBypass::renderCreative(VXImageRef input, VXImageRef output,
                                                  const VXEffectsRenderOptions& options) {
    return VXEffectsBleachBypassRender(input, output, bleachOf(*this), options);
}

// Takes four curves in the order composite, red, green, blue. A null pointer clears all four,
// after which curves stored in the settings can apply again.
void VXCoreFilterCurveLook::setCurves(const std::vector<float> curves[4]) {
    for (int32_t k = 0; k < 4; ++k)
        mCurves[k] = curves ? curves[k] : std::vector<float>();
}

// One filled curve is enough to count. The cross process then takes all four from the filter, the
// empty ones included, and does not mix in stored curves.
bool VXCoreFilterCurveLook::hasOwnCurves() const {
    return !mCurves[0].empty() || !mCurves[1].empty() || !mCurves[2].empty() || !mCurves[3].empty();
}

VXCoreFilterCrossProcess::VXCoreFilterCrossProcess()
    : VXCoreFilterCurveLook(QStringLiteral("VXCoreFilterCrossProcess")) {}

// Curves are not counted: with these four settings at zero the input passes through even when
// curves are set.
bool VXCoreFilterCrossProcess::isNeutral() const {
    return !nonZero(paramFloat("CrossProcessAmount", 0.5f)) &&
           !nonZero(paramFloat("CrossProcessBrightness")) && !nonZero(paramFloat("CrossProcessContrast")) &&
           !nonZero(paramFloat("CrossProcessSaturation"));
}

VXResult VXCoreFilterCrossProcess::renderCreative(VXImageRef input, VXImageRef output,
                                                  const VXEffectsRenderOptions& options) {
    VXEffectsCrossProcess s;
    s.amount = paramFloat("CrossProcessAmount", 0.5f);
    s.brightness = paramFloat("CrossProcessBrightness");
    s.contrast = paramFloat("CrossProcessContrast");
    s.saturation = paramFloat("CrossProcessSaturation");
    // Curves a style gave the settings ("CrossProcessCurves": composite,
    // red, green, blue, 256 levels each) unless set on the filter itself.
    const std::vector<float> stored = paramFloats("CrossProcessCurves");
    // Stored curves are used only when the filter has none of its own and the list has exactly 4 x
    // 256 = 1024 values; curve 2 (green) is then values 512 to 767. For another length the
    // filter's own curves, which are empty, are passed.
    const bool own = hasOwnCurves();
    for (int32_t k = 0; k < 4; ++k)
        s.curves[k] = own || stored.size() != 1024
                          ? mCurves[k]
                          : std::vector<float>(stored.begin() + 256 * k, stored.begin() + 256 * (k + 1));
    return VXEffectsCrossProcessRender(input, output, s, options);
}

// ---- blurs -------------------------------------------------------------------------------

namespace {
// Fills only the fields that the given kind uses and leaves the others at their defaults.
// isNeutral and renderCreative both go through here, so the two judge the same settings.
VXEffectsBlur blurOf(const VXCoreFilter& f, int32_t kind) {
    VXEffectsBlur s;
    s.kind = kind;
    s.scale = f.scaleFactor();
    switch (kind) {
    case kVXEffectsBlurGaussian:
        s.radius = f.paramFloat("GaussianBlurRadius", 20);
        s.amount = f.paramFloat("GaussianBlurAmount", 1);
        break;
    case kVXEffectsBlurMotion:
        s.distance = f.paramFloat("MotionBlurDistance");
        s.angle = f.paramFloat("MotionBlurAngle");
        s.smoothing = f.paramFloat("MotionBlurSmoothing");
        break;
    case kVXEffectsBlurRadial: {
        s.zooming = f.paramFloat("RadialBlurZooming", 0.05f);
        s.quality = f.paramFloat("RadialBlurQuality", 50);
        s.smoothing = f.paramFloat("RadialBlurSmoothing");
        // A list with fewer than two values leaves the struct's default centre.
        const std::vector<float> c = f.paramFloats("RadialBlurCenter");
        if (c.size() >= 2) {
            s.centerX = c[0];
            s.centerY = c[1];
        }
        // The blur is told the picture's size at 100 %, so the render's bounds are divided by the
        // scale: 1000 pixels at scale 0.5 stand for 2000. A scale of zero or less counts as 1,
        // which avoids the division by zero. Without an input the size keeps its defaults.
        if (VXCoreImage* in = f.inputImageAtIndex(0)) {
            const float scale = f.scaleFactor() > 0 ? f.scaleFactor() : 1.0f;
            s.imageWidth = float(in->bounds().width) / scale;
            s.imageHeight = float(in->bounds().height) / scale;
        }
        break;
    }
    case kVXEffectsBlurSurface:
        s.radius = f.paramFloat("SurfaceBlurRadius");
        s.threshold = f.paramFloat("SurfaceBlurThreshold", 0.1f);
        break;
    // Serves the box blur, and a kind without a case of its own would land here and read the box
    // radius.
    default:
        s.radius = f.paramFloat("BoxBlurRadius");
        break;
    }
    return s;
}
} // namespace

// Writes the constructor, the neutral test and the render for one blur class. The class name
// itself becomes the filter's name and must match the name in the registration list below.
#define VX_BLUR_FILTER(Name, Kind)                                                                           \
    Name::Name() : VXCoreFilterCreative(QStringLiteral(#Name)) {}                                            \
    bool Name::isNeutral() const {                                                                           \
        return VXEffectsBlurIsNeutral(blurOf(*this, Kind));                                                  \
    }                                                                                                        \
    VXResult Name::renderCreative(VXImageRef input, VXImageRef output,                                       \
                                  const VXEffectsRenderOptions& options) {                                   \
        return VXEffectsBlurRender(input, output, blurOf(*this, Kind), options);                             \
    }

// Each kind passed here needs its settings read in blurOf; the macro adds nothing of its own.
VX_BLUR_FILTER(VXCoreFilterGaussianBlur, kVXEffectsBlurGaussian)
VX_BLUR_FILTER(VXCoreFilterMotionBlur, kVXEffectsBlurMotion)
VX_BLUR_FILTER(VXCoreFilterRadialBlur, kVXEffectsBlurRadial)
VX_BLUR_FILTER(VXCoreFilterSurfaceBlur, kVXEffectsBlurSurface)
VX_BLUR_FILTER(VXCoreFilterBoxBlur, kVXEffectsBlurBox)
#undef VX_BLUR_FILTER

// ---- glow and dynamic contrast --------------------------------------------------------------

VXCoreFilterGlow::VXCoreFilterGlow() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterGlow")) {}

namespace {
// A style outside 0 to 7 falls back to style 0 (Lighten), so the table is not read past its end.
VXEffectsGlow glowOf(const VXCoreFilter& f) {
    VXEffectsGlow s;
    s.amount = f.paramFloat("GlowAmount", 0.7f);
    s.radius = f.paramFloat("GlowRadius", 10);
    s.warmth = f.paramFloat("GlowWarmth");
    s.saturation = f.paramFloat("GlowSaturation");
    const int32_t style = f.paramInt("GlowStyle", 0);
    const GlowStyle g = kGlowStyles[style >= 0 && style < 8 ? style : 0];
    s.blendMode = g.mode;
    s.reverse = g.reverse;
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

// The amount alone decides: radius, warmth and saturation do not count as a change while it is
// zero.
bool VXCoreFilterGlow::isNeutral() const {
    const VXEffectsGlow s = glowOf(*this);
    return !nonZero(s.amount);
}

VXResult VXCoreFilterGlow::renderCreative(VXImageRef input, VXImageRef output,
                                          const VXEffectsRenderOptions& options) {
    return VXEffectsGlowRender(input, output, glowOf(*this), options);
}

VXCoreFilterDynamicContrast::VXCoreFilterDynamicContrast()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterDynamicContrast")) {}

namespace {
// Both the neutral test and the render take their values from here, so a new setting added in this
// one place reaches both.
VXEffectsDynamicContrast contrastOf(const VXCoreFilter& f) {
    VXEffectsDynamicContrast s;
    s.small = f.paramFloat("DynamicContrastSmall");
    s.medium = f.paramFloat("DynamicContrastMedium");
    s.large = f.paramFloat("DynamicContrastLarge");
    s.highlights = f.paramFloat("DynamicContrastHilites");
    s.shadows = f.paramFloat("DynamicContrastShadows");
    s.whites = f.paramFloat("DynamicContrastWhites");
    s.blacks = f.paramFloat("DynamicContrastBlacks");
    s.vibrance = f.paramFloat("DynamicContrastVibrance");
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

bool VXCoreFilterDynamicContrast::isNeutral() const {
    return VXEffectsDynamicContrastIsNeutral(contrastOf(*this));
}

VXResult VXCoreFilterDynamicContrast::renderCreative(VXImageRef input, VXImageRef output,
                                                     const VXEffectsRenderOptions& options) {
    return VXEffectsDynamicContrastRender(input, output, contrastOf(*this), options);
}

// ---- colour table ------------------------------------------------------------------------

VXCoreFilterColorTable::VXCoreFilterColorTable()
    : VXCoreFilterCreative(QStringLiteral("VXCoreFilterColorTable")) {}

namespace {
constexpr int32_t kColorTablesKind = 20; // the support kind "Color Tables"

// The table the filter names, or null (logged once) when there is none to use.
VXEffectsColorTableRef tableOf(const VXCoreFilter& f) {
    // An empty name means that no table was chosen, which is normal and not logged. A name that
    // cannot be found or loaded is logged once and also gives null.
    const QString name = f.paramString("ColorTableName");
    if (name.isEmpty()) return {};
    const QString category = f.paramString("ColorTableCategory");
    const QString path =
        VXCoreFilterCreative::assetPath(kColorTablesKind, f.paramBool("ColorTableUser"), category, name,
                                        {QStringLiteral(".cube"), QStringLiteral(".3dl")});
    if (path.isEmpty()) {
        logOnce(
            QStringLiteral(
                "The colour table \"%1\" (category \"%2\") is not in the extras; the photo is left as it is.")
                .arg(name, category));
        return {};
    }
    VXEffectsColorTableRef table;
    std::string why;
    // A result other than zero is an error. The null returned then makes isNeutral true, so
    // outputImage hands on the input unchanged and does not fail.
    if (VXResult err = VXEffectsLoadColorTable(path.toStdString(), &table, &why)) {
        logOnce(QStringLiteral("The colour table %1 cannot be used (%2, %3); the photo is left as it is.")
                    .arg(path, QString::fromStdString(why))
                    .arg(err));
        return {};
    }
    return table;
}

// Colour tables are made for display colours: the settings that bring the
// stack's working colours (ProPhoto, gamma 2.2) to sRGB for the lookup and
// back. The primaries' matrix comes from the profiles: each working
// primary's sRGB colour, unclipped, decoded. Another working profile keeps
// the lookup on its encoded colours (logged once).
void setDisplayReferred(VXColorProfileRef working, VXEffectsColorTableSettings* s) {
    // Built once, on the first call, and C++ guarantees that threads arriving meanwhile wait for
    // it. A failure lasts as well: `valid` then stays false for the life of the process and tables
    // work on the encoded colours.
    static const struct Conversion {
        bool valid = false;
        float toSRGB[9] = {};
        VXColorProfileOwner prophoto;
        Conversion() {
            VXColorProfileOwner srgb;
            if (VXColorProfileCreateStandard(kVXColorProfileProPhoto22, prophoto.out()) != kVXNoErr ||
                VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()) != kVXNoErr)
                return;
            // Pure red, green and blue, one in each row, converted in place; their sRGB values are
            // what the matrix is made from.
            float primaries[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            if (VXColorProfileConvertColorsFloat(prophoto.get(), srgb.get(), primaries, primaries, 3) !=
                kVXNoErr)
                return;
            for (int32_t p = 0; p < 3; ++p)
                for (int32_t c = 0; c < 3; ++c) {
                    // lcms2 carries the curve's straight foot on below 0.
                    const double v = primaries[p * 3 + c];
                    // Undoes the sRGB curve, so 0.5 becomes about 0.214. Values below 0, which
                    // wide primaries produce, must take the straight part, because the power of a
                    // negative base would be NaN. The indices are swapped: the colour of primary p
                    // becomes column p, as multiplying the matrix by a working colour requires.
                    toSRGB[c * 3 + p] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
                }
            valid = std::all_of(toSRGB, toSRGB + 9, [](float v) { return std::isfinite(v); });
        }
    } conversion;
    // A null working profile is taken as the ProPhoto one. On the early return the settings keep
    // their defaults.
    if (!conversion.valid || (working && !VXColorProfileEqual(working, conversion.prophoto.get()))) {
        logOnce(
            QStringLiteral("Colour tables are applied to the photo's own encoded colours (its profile is not "
                           "the working one)."));
        return;
    }
    s->displayReferred = true;
    s->workingGamma = 2.2f;
    std::copy_n(conversion.toSRGB, 9, s->toSRGB);
}
} // namespace

// Without a usable table there is nothing to apply, so a missing file counts as neutral and not as
// an error.
bool VXCoreFilterColorTable::isNeutral() const {
    return !tableOf(*this);
}

VXResult VXCoreFilterColorTable::renderCreative(VXImageRef input, VXImageRef output,
                                                const VXEffectsRenderOptions& options) {
    // The table is looked up again and not handed over from isNeutral. Null is an error here,
    // since outputImage does not render a neutral filter.
    const VXEffectsColorTableRef table = tableOf(*this);
    if (!table) return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsColorTableSettings s;
    s.contrast = paramFloat("ColorTableContrast");
    s.saturation = paramFloat("ColorTableSaturation");
    setDisplayReferred(colorProfile(), &s);
    return VXEffectsColorTableRender(input, output, *table, s, options);
}

// ---- borders --------------------------------------------------------------------------------

VXCoreFilterBorders::VXCoreFilterBorders() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterBorders")) {}

namespace {
constexpr int32_t kBordersKind = 6; // the support kind "Borders/Large"
// Turns the stored border mode, 0 to 8, into the document's blend-mode numbers. Mode 4, for
// example, gives 1, the number that the glow styles use for Multiply. The positions are part of
// saved settings.
constexpr int32_t kBorderModes[9] = {0, 5, 4, 2, 1, 9, 3, 10, 14};
using BorderRef = VXCoreFilterPictureRef;
} // namespace

// A cached picture is used only if the file's size, its time and `maxSide` all still match. There
// is one entry for each path, so asking for another `maxSide` decodes again and replaces it.
// Failures are not cached: the next call tries the file again, and only the log line stays single.
VXCoreFilterPictureRef vxCoreFilterLoadPicture(const QString& path, const char* what, int32_t maxSide) {
    struct Entry {
        qint64 size;
        QDateTime time;
        int32_t maxSide;
        BorderRef image;
    };
    static std::mutex m;
    static std::map<QString, Entry> cache;
    const QFileInfo info(path);
    {
        // The lock is not held while decoding, so one slow picture does not block the others. Two
        // threads may decode the same file at once; each gets a valid picture and the later one
        // stays in the cache.
        std::lock_guard<std::mutex> lock(m);
        auto it = cache.find(path);
        if (it != cache.end() && it->second.size == info.size() && it->second.time == info.lastModified() &&
            it->second.maxSide == maxSide)
            return it->second.image;
    }
    QImageReader reader(path);
    // Asks for the size before decoding, so a huge picture is refused before its memory is taken.
    // The 64-bit product matters: 60000 x 60000 does not fit 32 bits.
    const QSize size = reader.size();
    if (size.isValid() && int64_t(size.width()) * size.height() > kVXCoreFilterMaxPicturePixels) {
        logOnce(QStringLiteral("The %1 %2 is too large; the photo is left as it is.")
                    .arg(QLatin1String(what), path));
        return {};
    }
    // Large pictures are decoded at the size a render needs at most.
    if (maxSide > 0 && size.isValid() && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    QImage picture = reader.read();
    // The size is checked again because some formats do not tell it before they are decoded.
    if (picture.isNull() || int64_t(picture.width()) * picture.height() > kVXCoreFilterMaxPicturePixels) {
        logOnce(QStringLiteral("The %1 %2 cannot be read (%3); the photo is left as it is.")
                    .arg(QLatin1String(what), path, reader.errorString()));
        return {};
    }
    // Brings each source format to four 16-bit values per pixel, which the loop below relies on.
    picture = picture.convertToFormat(QImage::Format_RGBA64);
    auto border = std::make_shared<VXEffectsBorderImage>();
    border->width = picture.width();
    border->height = picture.height();
    border->rgba.resize(size_t(border->width) * size_t(border->height) * 4);
    for (int32_t y = 0; y < border->height; ++y) {
        // Rows are fetched one by one because a QImage may pad its lines, while the target is
        // packed tightly. Dividing by 65535 maps the full 16-bit range to 0 ... 1.
        const auto* row = reinterpret_cast<const uint16_t*>(picture.constScanLine(y));
        float* out = border->rgba.data() + size_t(y) * size_t(border->width) * 4;
        for (int32_t i = 0; i < border->width * 4; ++i)
            out[i] = float(row[i]) / 65535.0f;
        // Qt's RGBA64 is not premultiplied: the colours are the drawn ones.
    }
    std::lock_guard<std::mutex> lock(m);
    // Replaces an older entry for this path. Renders that still hold the old picture keep it alive
    // through their shared pointer.
    cache[path] = Entry{info.size(), info.lastModified(), maxSide, border};
    return border;
}

VXCoreFilterPictureRef vxCoreFilterPictureInColors(const VXCoreFilterPictureRef& picture,
                                                   VXColorProfileRef profile) {
    if (!picture || !profile) return picture;
    // The latest few conversions: a border, a texture and a flare can be in
    // one stack, with the preview and the full size rendering beside each
    // other.
    struct Converted {
        // A weak reference, so the cache does not keep the source picture alive. Once the source
        // is gone, lock() gives null, which cannot equal the non-null `picture`; a new picture at
        // the same address is therefore not mistaken for the old one.
        std::weak_ptr<const VXEffectsBorderImage> from;
        VXColorProfileOwner profile;
        VXCoreFilterPictureRef picture;
    };
    static std::mutex m;
    static std::list<Converted> cache;
    // Enough for three pictures, each in two profiles. Converted pictures are large, so the list
    // is kept short.
    constexpr size_t kKept = 6;
    {
        std::lock_guard<std::mutex> lock(m);
        for (auto it = cache.begin(); it != cache.end(); ++it)
            if (it->from.lock() == picture && VXColorProfileEqual(it->profile.get(), profile)) {
                // A hit moves to the front, so the entry dropped at the back is the one unused for
                // longest. The shared pointer is copied while the lock is held, so another thread
                // dropping the entry does no harm to the caller.
                cache.splice(cache.begin(), cache, it);
                return cache.front().picture;
            }
    }
    VXColorProfileOwner srgb;
    if (VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out())) return picture;
    // The pictures are sRGB already, so converting would only cost time and rounding.
    if (VXColorProfileEqual(srgb.get(), profile)) return picture;
    const int32_t w = picture->width, h = picture->height;
    const size_t n = size_t(w) * size_t(h);
    // Only the three colours go through the conversion; alpha is not a colour and stays out.
    // Values are clamped first so that they fit 16 bits: 0.5 becomes 32768 and 1.2 becomes 65535.
    std::vector<uint16_t> px(n * 3);
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            px[i * 3 + c] =
                uint16_t(std::lround(std::clamp(picture->rgba[i * 4 + c], 0.0f, 1.0f) * 65535.0f));
    VXImageOwner view;
    // The view works directly on `px`: the conversion runs in place and the loop below reads the
    // result from the vector. `px` must therefore outlive the view, which its earlier declaration
    // ensures. The conversion is tried only when the view could be made.
    if (VXImageCreateMemory(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, px.data(), 0, view.out()) ||
        VXColorProfileConvertProfile2(srgb.get(), profile, view.get(), view.get(), VXRect{0, 0, w, h}, 0,
                                      0)) {
        logOnce(
            QStringLiteral("A picture from the extras could not be brought into the photo's colours; it is "
                           "laid in as it is."));
        return picture;
    }
    // Starts from a full copy, so size and alpha carry over and only the colours are overwritten.
    // The source is shared with other users and must not be changed.
    auto converted = std::make_shared<VXEffectsBorderImage>(*picture);
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < 3; ++c)
            converted->rgba[i * 4 + c] = px[i * 3 + c] / 65535.0f;
    std::lock_guard<std::mutex> lock(m);
    cache.push_front(Converted{picture, {}, converted});
    // The entry takes its own reference to the profile, so later comparisons stay valid after the
    // caller has released it.
    cache.front().profile.reset(VXColorProfileRetain(profile));
    // Each call adds one entry, so dropping one is enough to hold the limit.
    if (cache.size() > kKept) cache.pop_back();
    return converted;
}

namespace {

// Gives null, without looking for a file, when no border is named or the opacity is not above 0;
// the negated comparison catches NaN as well. A border that cannot be found is logged once.
BorderRef borderOf(const VXCoreFilter& f) {
    const QString name = f.paramString("BordersName");
    if (name.isEmpty() || !(f.paramFloat("BordersOpacity", 1) > 0)) return {};
    const QString category = f.paramString("BordersCategory");
    const QString path = VXCoreFilterCreative::assetPath(
        kBordersKind, f.paramBool("BordersUser"), category, name,
        {QStringLiteral(".png"), QStringLiteral(".tif"), QStringLiteral(".tiff"), QStringLiteral(".jpg"),
         QStringLiteral(".jpeg")});
    if (path.isEmpty()) {
        logOnce(QStringLiteral(
                    "The border \"%1\" (category \"%2\") is not in the extras; the photo is left as it is.")
                    .arg(name, category));
        return {};
    }
    // A `maxSide` of 0 decodes the border at its full size.
    return vxCoreFilterLoadPicture(path, "border", 0);
}
} // namespace

// Gives 0 to 3 quarter turns. 90, 180 and 270 are read as degrees and other values as turns: 270
// gives 3 and 5 gives 1. Adding 4 before the second remainder handles negative values, as C++
// gives -1 % 4 = -1, which becomes 3.
int32_t VXCoreFilterBordersQuarterTurns(int32_t rotation) {
    // Converted presets give degrees.
    if (rotation == 90 || rotation == 180 || rotation == 270) return rotation / 90;
    return ((rotation % 4) + 4) % 4;
}

// This loads the picture, but the cache keeps it, so the render that follows does not decode an
// unchanged file again.
bool VXCoreFilterBorders::isNeutral() const {
    return !borderOf(*this);
}

VXResult VXCoreFilterBorders::renderCreative(VXImageRef input, VXImageRef output,
                                             const VXEffectsRenderOptions& options) {
    const BorderRef border = borderOf(*this);
    if (!border) return VX_LOG_EVENT(kVXErrInternal);
    VXEffectsBorders s;
    const int32_t mode = paramInt("BordersMode", 0);
    if (mode < 0 || mode >= 9)
        vxCoreFilterLogOnce(QStringLiteral("Border blend mode %1 is unknown: blended as normal").arg(mode));
    // An unknown mode is drawn as mode 0 after one log line, so the index stays inside the table.
    s.blendMode = kBorderModes[mode >= 0 && mode < 9 ? mode : 0];
    s.opacity = paramFloat("BordersOpacity", 1);
    s.thickness = paramFloat("BordersThickness");
    s.fitImage = paramFloat("BordersFitImage");
    s.brightness = paramFloat("BordersBrightness");
    s.saturation = paramFloat("BordersSaturation");
    s.hue = paramFloat("BordersHue");
    s.invert = paramBool("BordersInvert");
    s.colorize = paramBool("BordersColorize");
    s.colorizeAmount = paramFloat("BordersColorizeAmount");
    readColor(*this, "BordersColorizeColor", s.colorizeColor);
    s.rotation = VXCoreFilterBordersQuarterTurns(paramInt("BordersRotation", 0));
    s.flipHorizontal = paramBool("BordersFlipHorizontal");
    s.flipVertical = paramBool("BordersFlipVertical");
    // An empty rectangle is passed as the layer, so an empty result means that the canvas is not
    // wanted or not known. The stored BordersCanvas then steps in, scaled in the same way: 2000 x
    // 1000 at scale 0.5 becomes 1000 x 500. If that is empty too, the canvas stays empty.
    s.canvas = placementFrame(VXRect{}, paramBool("BordersFitToCanvas", true));
    if (VXRectEmpty(s.canvas)) s.canvas = scaledRect(paramRect("BordersCanvas"), scaleFactor()); // at 100 %
    // The call gives a non-null picture for a non-null border, so it can be dereferenced. The
    // temporary shared pointer lives until the render returns, which keeps the picture alive even
    // if the cache drops it meanwhile.
    return VXEffectsBordersRender(input, output, *vxCoreFilterPictureInColors(border, colorProfile()), s,
                                  options);
}

// ---- antique and grunge -----------------------------------------------------------------------

VXCoreFilterAntique::VXCoreFilterAntique() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterAntique")) {}

namespace {
// Grain size and balance fall back to the middle value 0.5, and the amounts to paramFloat's own
// default.
VXEffectsAntique antiqueOf(const VXCoreFilter& f) {
    VXEffectsAntique s;
    s.brightness = f.paramFloat("AntiqueBrightness");
    s.saturation = f.paramFloat("AntiqueSaturation");
    s.haze = f.paramFloat("AntiqueHaze");
    s.grainAmount = f.paramFloat("AntiqueGrainAmount");
    s.grainSize = f.paramFloat("AntiqueGrainSize", 0.5f);
    s.balance = f.paramFloat("AntiqueBalance", 0.5f);
    s.hiliteAmount = f.paramFloat("AntiqueHiliteAmount");
    s.shadowAmount = f.paramFloat("AntiqueShadowAmount");
    readColor(f, "AntiqueHiliteColor", s.hiliteColor);
    readColor(f, "AntiqueShadowColor", s.shadowColor);
    s.scale = f.scaleFactor();
    return s;
}
// Shares the glow style table with the glow filter, with the same fallback to style 0 for an
// unknown number.
VXEffectsGrunge grungeOf(const VXCoreFilter& f) {
    VXEffectsGrunge s;
    s.amount = f.paramFloat("GrungeAmount", 0.5f);
    s.brightness = f.paramFloat("GrungeBrightness");
    s.saturation = f.paramFloat("GrungeSaturation");
    s.detail = f.paramFloat("GrungeDetail");
    s.glowAmount = f.paramFloat("GrungeGlowAmount");
    s.grainAmount = f.paramFloat("GrungeGrainAmount");
    s.grainSize = f.paramFloat("GrungeGrainSize", 0.5f);
    const int32_t style = f.paramInt("GrungeGlowStyle", 0);
    const GlowStyle g = kGlowStyles[style >= 0 && style < 8 ? style : 0];
    s.glowMode = g.mode;
    s.glowReverse = g.reverse;
    s.scale = f.scaleFactor();
    return s;
}
} // namespace

// Counts only the settings that bring a change in. Grain size, balance and the two tone colours
// merely shape an amount, so they are left out.
bool VXCoreFilterAntique::isNeutral() const {
    const VXEffectsAntique s = antiqueOf(*this);
    return !nonZero(s.brightness) && !nonZero(s.saturation) && !nonZero(s.haze) && !nonZero(s.grainAmount) &&
           !nonZero(s.hiliteAmount) && !nonZero(s.shadowAmount);
}

VXResult VXCoreFilterAntique::renderCreative(VXImageRef input, VXImageRef output,
                                             const VXEffectsRenderOptions& options) {
    return VXEffectsAntiqueRender(input, output, antiqueOf(*this), options);
}

VXCoreFilterGrunge::VXCoreFilterGrunge() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterGrunge")) {}

// Grain size and glow style are not counted, as they only shape the grain and glow amounts. With
// no stored amount the fallback of 0.5 makes the filter active.
bool VXCoreFilterGrunge::isNeutral() const {
    const VXEffectsGrunge s = grungeOf(*this);
    return !nonZero(s.amount) && !nonZero(s.brightness) && !nonZero(s.saturation) && !nonZero(s.detail) &&
           !nonZero(s.glowAmount) && !nonZero(s.grainAmount);
}

VXResult VXCoreFilterGrunge::renderCreative(VXImageRef input, VXImageRef output,
                                            const VXEffectsRenderOptions& options) {
    return VXEffectsGrungeRender(input, output, grungeOf(*this), options);
}

// ---- registration ------------------------------------------------------------------------------

const std::vector<VXCoreFilterBuiltin>& vxCoreFilterCreativeBuiltins() {
    using P = VXCoreFilterParamSpec;
    // For signed settings that rest at 0 and run from -1 to 1.
    auto unit = [](const char* key) { return P{key, "float", {0}, true, -1, 1}; };
    // For one-way settings from 0 to 1; the second argument is the default, such as 0.7 for
    // GlowAmount.
    auto frac = [](const char* key, double def = 0) { return P{key, "float", {def}, true, 0, 1}; };
    // Each entry ties a filter name to a factory and its parameters, and the name must equal the
    // one that the class's constructor passes on. Several defaults are repeated as fallbacks in
    // the helpers above, such as 20 for GaussianBlurRadius and 0.5 for BleachBypassAmount; change
    // both together. The mixer's default matrix has a 1 on the diagonal of each row and 0 in the
    // fourth column, so each channel maps to itself.
    static const std::vector<VXCoreFilterBuiltin> builtins = {
        {QStringLiteral("VXCoreFilterChannelMixer"),
         [] { return new VXCoreFilterChannelMixer(); },
         {P{"ChannelMixerChannel", "int", {0}, true, 0, 2},
          P{"ChannelMixerMatrix", "floats", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}}}},
        {QStringLiteral("VXCoreFilterColorBalance"),
         [] { return new VXCoreFilterColorBalance(); },
         {P{"ColorBalanceRange", "int", {0}, true, 0, 2},
          P{"ColorBalanceSettings", "floats", {0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
        {QStringLiteral("VXCoreFilterBlackAndWhiteColorResponse"),
         [] { return new VXCoreFilterBlackAndWhiteColorResponse(); },
         {unit(kVXBlackAndWhiteResponseKeys[0]), unit(kVXBlackAndWhiteResponseKeys[1]),
          unit(kVXBlackAndWhiteResponseKeys[2]), unit(kVXBlackAndWhiteResponseKeys[3]),
          unit(kVXBlackAndWhiteResponseKeys[4]), unit(kVXBlackAndWhiteResponseKeys[5]),
          P{"BlackAndWhiteColorResponseIndex", "int", {-1}, true, -1, 5}}},
        {QStringLiteral("VXCoreFilterBlackAndWhiteChannelMixer"),
         [] { return new VXCoreFilterBlackAndWhiteChannelMixer(); },
         {P{"BlackAndWhiteChannelMixerFilter", "float", {0}, true, 0, 360}}},
        {QStringLiteral("VXCoreFilterBlackAndWhite"),
         [] { return new VXCoreFilterBlackAndWhite(); },
         {unit("BlackAndWhiteBrightness"), unit("BlackAndWhiteContrast"), unit("BlackAndWhiteHilites"),
          unit("BlackAndWhiteShadows"), unit("BlackAndWhiteWhites"), unit("BlackAndWhiteBlacks"),
          frac("BlackAndWhiteDetail"), frac("BlackAndWhiteHiliteAmount"), frac("BlackAndWhiteShadowAmount"),
          frac("BlackAndWhiteTonerBalance", 0.5), P{"BlackAndWhiteHiliteColor", "vec3", {1.0, 0.86, 0.62}},
          P{"BlackAndWhiteShadowColor", "vec3", {0.36, 0.42, 0.56}},
          P{"BlackAndWhiteTonerPreserve", "bool", {1}}}},
        {QStringLiteral("VXCoreFilterBleachBypass"),
         [] { return new VXCoreFilterBleachBypass(); },
         {frac("BleachBypassAmount", 0.5), unit("BleachBypassBrightness"), unit("BleachBypassContrast"),
          unit("BleachBypassDetail"), unit("BleachBypassSaturation"), frac("BleachBypassTintAmount"),
          P{"BleachBypassTintColor", "vec3", {1.0, 0.9, 0.75}}}},
        {QStringLiteral("VXCoreFilterCrossProcess"),
         [] { return new VXCoreFilterCrossProcess(); },
         {frac("CrossProcessAmount", 0.5), unit("CrossProcessBrightness"), unit("CrossProcessContrast"),
          unit("CrossProcessSaturation")}},
        {QStringLiteral("VXCoreFilterGaussianBlur"),
         [] { return new VXCoreFilterGaussianBlur(); },
         {P{"GaussianBlurRadius", "float", {20}, true, 0, 250}, frac("GaussianBlurAmount", 1)}},
        {QStringLiteral("VXCoreFilterMotionBlur"),
         [] { return new VXCoreFilterMotionBlur(); },
         {P{"MotionBlurDistance", "float", {0}, true, 0, 500},
          P{"MotionBlurAngle", "float", {0}, true, -180, 180},
          P{"MotionBlurSmoothing", "float", {0}, true, 0, 50}, frac("MotionBlurQuality", 0.5)}},
        {QStringLiteral("VXCoreFilterRadialBlur"),
         [] { return new VXCoreFilterRadialBlur(); },
         {frac("RadialBlurZooming", 0.05), P{"RadialBlurQuality", "float", {50}, true, 0, 100},
          P{"RadialBlurSmoothing", "float", {0}, true, 0, 50}, P{"RadialBlurCenter", "floats", {0.5, 0.5}}}},
        {QStringLiteral("VXCoreFilterSurfaceBlur"),
         [] { return new VXCoreFilterSurfaceBlur(); },
         {P{"SurfaceBlurRadius", "float", {0}, true, 0, 100}, frac("SurfaceBlurThreshold", 0.1)}},
        {QStringLiteral("VXCoreFilterBoxBlur"),
         [] { return new VXCoreFilterBoxBlur(); },
         {P{"BoxBlurRadius", "float", {0}, true, 0, 250}}},
        {QStringLiteral("VXCoreFilterGlow"),
         [] { return new VXCoreFilterGlow(); },
         {frac("GlowAmount", 0.7), P{"GlowRadius", "float", {10}, true, 0, 100},
          P{"GlowStyle", "int", {0}, true, 0, 7}, unit("GlowWarmth"), unit("GlowSaturation")}},
        {QStringLiteral("VXCoreFilterColorTable"),
         [] { return new VXCoreFilterColorTable(); },
         {P{"ColorTableCategory", "string", {}, false, 0, 0, ""},
          P{"ColorTableName", "string", {}, false, 0, 0, ""}, P{"ColorTableUser", "bool", {0}},
          unit("ColorTableContrast"), unit("ColorTableSaturation")}},
        {QStringLiteral("VXCoreFilterBorders"),
         [] { return new VXCoreFilterBorders(); },
         {P{"BordersCategory", "string", {}, false, 0, 0, ""},
          P{"BordersName", "string", {}, false, 0, 0, ""}, P{"BordersUser", "bool", {0}},
          P{"BordersMode", "int", {0}, true, 0, 8}, frac("BordersOpacity", 1), frac("BordersColorizeAmount"),
          unit("BordersThickness"), frac("BordersFitImage"), unit("BordersBrightness"),
          unit("BordersSaturation"), unit("BordersHue"), P{"BordersInvert", "bool", {0}},
          P{"BordersColorize", "bool", {0}}, P{"BordersColorizeColor", "vec3", {1, 1, 1}},
          P{"BordersRotation", "int", {0}}, P{"BordersFlipHorizontal", "bool", {0}},
          P{"BordersFlipVertical", "bool", {0}}, P{"BordersFitToCanvas", "bool", {1}},
          P{"BordersCanvas", "rect", {0, 0, 0, 0}}}},
        {QStringLiteral("VXCoreFilterAntique"),
         [] { return new VXCoreFilterAntique(); },
         {unit("AntiqueBrightness"), P{"AntiqueSaturation", "float", {-0.6}, true, -1, 1},
          frac("AntiqueHaze", 0.25), frac("AntiqueGrainAmount", 0.2), frac("AntiqueGrainSize", 0.5),
          frac("AntiqueBalance", 0.5), frac("AntiqueHiliteAmount", 0.5), frac("AntiqueShadowAmount", 0.5),
          P{"AntiqueHiliteColor", "vec3", {0.96, 0.84, 0.62}},
          P{"AntiqueShadowColor", "vec3", {0.45, 0.32, 0.22}}}},
        {QStringLiteral("VXCoreFilterGrunge"),
         [] { return new VXCoreFilterGrunge(); },
         {frac("GrungeAmount", 0.5), unit("GrungeBrightness"), unit("GrungeSaturation"), frac("GrungeDetail"),
          frac("GrungeGlowAmount"), frac("GrungeGrainAmount"), frac("GrungeGrainSize", 0.5),
          P{"GrungeGlowStyle", "int", {0}, true, 0, 7}}},
        {QStringLiteral("VXCoreFilterDynamicContrast"),
         [] { return new VXCoreFilterDynamicContrast(); },
         {unit("DynamicContrastSmall"), unit("DynamicContrastMedium"), unit("DynamicContrastLarge"),
          unit("DynamicContrastHilites"), unit("DynamicContrastShadows"), unit("DynamicContrastWhites"),
          unit("DynamicContrastBlacks"), unit("DynamicContrastVibrance")}},
    };
    // The list is built on the first call and lives until the process ends, so a caller may keep
    // the reference.
    return builtins;
}
