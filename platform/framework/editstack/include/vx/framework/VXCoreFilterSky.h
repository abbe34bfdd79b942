#pragma once
// Sky replacement over vx/effects/VXEffectsSky.h: the photo's sky found by
// colour, texture and position (no neural network), replaced by a sky
// picture of the sky extras.
//
//   VXCoreFilterSky: "SkyTextureName" in the category "SkyCategoryName" of
//     the sky extras ("SkyUserTexture": the user's), found by its base name
//     inside its asset folder only (a missing picture passes the photo
//     through with one log line); "SkyShiftHorizon" -1 ... 1, "SkyOpacity"
//     (1), "SkyScale" 0 covers ... 1 twofold, "SkyFlipHorizontal";
//     appearance "SkyWarmth", "SkyBrightness" (-1 ... 1), "SkyHaze",
//     "SkyBlurAmount" (0 ... 1), "SkyBlurAngle" -180 ... 180; the
//     foreground relit ("SkyLightingEnable", on; "SkyLightingMode" 0
//     multiply, 1 screen; "SkyLightingColor"; "SkyLightingAmount",
//     "SkyLightingDistance" (0.5)) and mirroring the sky
//     ("SkyReflectionEnable"; "SkyReflectionMode" 0 ... 6 overlay, screen,
//     lighten, darken, multiply, soft light, hard light;
//     "SkyReflectionAmount" (0.5), "SkyReflectionShift" -1 ... 1).
//
// The mask is found per photo and render scale and kept in a small cache
// (never stored with the settings); a photo whose pixels changed is found
// again. A photo without a sky is left exactly as it is (one log line).

#include <functional>
#include <memory>

#include "vx/effects/VXEffectsSky.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/imaging/VXImage.h"

class VXCoreStackCtrlr;

class VXCoreFilterSky : public VXCoreFilterCreative {
public:
    VXCoreFilterSky();
    bool isNeutral() const override;

    // The stock sky a new sky bundle starts with.
    static QString defaultCategory() { return QStringLiteral("Blue Skies"); }
    static QString defaultTexture() { return QStringLiteral("Blue Sky Clear.png"); }

    // The sky mask of an image (at its own size), from the cache or found
    // now. Null without memory or for bad input.
    static std::shared_ptr<const VXEffectsSkyMask> skyMaskOf(VXImageRef image);
    // The sky mask of the photo `source` (before any edit) brought to
    // `bounds` (the render's image): found on the photo reduced to that
    // size, so the filters before the sky (a grain, a blur) do not hide it;
    // a small render's (a thumbnail's) is the one found on a larger copy,
    // brought down.
    static std::shared_ptr<const VXEffectsSkyMask> skyMaskOfSource(VXImageRef source, const VXRect& bounds);
    // The photo the mask is found on (the sky bundle hands it over before a
    // render); without one, or when the render's image has another shape
    // (a crop before the sky), the filter's input.
    void setSourceImage(VXImageRef source);
    // The found mask's edge moved and softened (VXEffectsSkyShapeEdge's
    // units; 0 and 100 leave it), from the bundle's mask.
    void setEdge(int32_t shift, int32_t fade) {
        mEdgeShift = shift;
        mEdgeFade = fade;
    }
    // Drops every cached mask (tests; a changed photo needs none of this).
    static void clearMaskCache();

    // Operations on a sky bundle's stack item: the lighting colour from the
    // sky the item names (the mean of its bottom fifth, of its small copy
    // where it has one; false when there is no such picture), the sky's own settings back to their defaults
    // (the chosen sky kept), and the foreground's (lighting and reflection; the lighting colour again from
    // the sky).
    static bool updateTextureImage(VXCoreStackItem* item);
    static void resetSky(VXCoreStackItem* item);
    static void resetForeground(VXCoreStackItem* item);

protected:
    VXResult renderCreative(VXImageRef input, VXImageRef output,
                            const VXEffectsRenderOptions& options) override;
    VXImageOwner mSource;
    int32_t mEdgeShift = 0, mEdgeFade = 100;
};

// The sky bundle: the sky filter, handed the stack's photo to find the sky
// on.
class VXCoreStackBundleSky : public VXCoreStackBundleEffect {
public:
    VXCoreStackBundleSky() : VXCoreStackBundleEffect({"VXCoreFilterSky"}) {}

protected:
    ~VXCoreStackBundleSky() override = default;
    void prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                       VXCoreFilter* filter, VXCoreImage* input) override;
};

// The sky group: its bundles replace the photo's sky.
class VXCoreStackGroupSky : public VXCoreStackGroup {
public:
    VXCoreStackGroupSky() = default;
    // Progress kinds the replacement reports.
    enum : int32_t { kProgressBegin = 0, kProgressIndeterminate = 1, kProgressEnd = 4 };
    // A new sky bundle (PCModel::kBundleSky, a reference for the caller in
    // `outBundle`, not inserted) with the stock sky, its lighting colour
    // from that sky, after the photo's sky was looked for in the stack's
    // image (the mask is then cached for the renders to come). A photo
    // without a sky gets the bundle too: it leaves the photo unchanged, and
    // one log line says so. `progress(kind)` answers true to cancel (1007,
    // nothing made). Kind 0 comes first, on the caller's thread; then the
    // sky is looked for on a thread of its own, which reports 4 when done,
    // while the caller's thread reports 1 (4 may come before 1 has
    // returned, and a caller may run its modal progress in 1 until 4 ends
    // it). Without a thread to spare the search runs on the caller's thread
    // and 1 is not reported. 1005 without a stack image. `found` (when
    // given) tells whether the photo has a sky: a caller that acts for the
    // user drops the bundle of a photo without one and says so.
    VXResult replaceSky(VXCoreStackCtrlr* stack, VXCoreStackBundle** outBundle,
                        const std::function<bool(int32_t kind)>& progress = {}, bool* found = nullptr);
    // The photo's sky, looked for as replaceSky does (on a copy of at most
    // 2,048 pixels a side, the progress reported alike, cached for the
    // renders): `outMask` gets it (its `found` tells whether there is one).
    // 1007 when `progress` cancels, 1005 without a photo.
    static VXResult findSky(VXImageRef photo, const std::function<bool(int32_t kind)>& progress,
                            std::shared_ptr<const VXEffectsSkyMask>* outMask);

protected:
    ~VXCoreStackGroupSky() override = default;
};
