#pragma once
// Class identifiers of the edit stack's groups, bundles and layers, the sort
// weight of the resize group, the bundle infos of the resize group, and the
// process-wide list of bundle classes this build does not offer.

#include <QString>
#include <QStringList>

#include "vx/framework/IVXHostConfig.h"
#include "vx/framework/VXCoreStackCtrlr.h"

class PCModel {
public:
    // Groups.
    static constexpr const char* kGroupResize = "PCGroupResize";
    static constexpr const char* kGroupDevelop = "PCGroupDevelop";
    static constexpr const char* kGroupAdjustment = "PCGroupAdjustment";
    static constexpr const char* kGroupEffects = "PCGroupEffects";
    static constexpr const char* kGroupPortrait = "PCGroupPortrait";
    static constexpr const char* kGroupSky = "PCGroupSky";
    static constexpr const char* kGroupLayer = "PCGroupLayer";
    static constexpr const char* kGroupOverallSettings = "PCGroupOverallSettings";
    // The text tool's boxes, drawn over everything the other groups did.
    static constexpr const char* kGroupText = "PCGroupText";
    // The healing brush's strokes (VXCoreStackHealing.h), healed into the
    // pixels before every other group.
    static constexpr const char* kGroupHealingBrush = "PCGroupHealingBrush";
    // The blemish, clone and erase brushes' strokes, worked into the pixels
    // with the healing group's, in the order they were made.
    static constexpr const char* kGroupRetouch = "PCGroupRetouch";
    // The quick mask tool's working bundles (its overlay), over everything
    // else while the tool is current; never stored with the settings.
    static constexpr const char* kGroupQuickMask = "PCGroupQuickMask";
    static constexpr float kGroupResizeWeight = 900.0f;

    // Bundles of the resize group, in processing order.
    static constexpr const char* kBundlePixelDimensions = "PCBundlePixelDimensions";
    static constexpr const char* kBundleAlgorithm = "PCBundleAlgorithm";
    static constexpr const char* kBundleDocumentSize = "PCBundleDocumentSize";
    static constexpr const char* kBundleCropResize = "PCBundleCropResize";
    static constexpr const char* kBundleSharpening = "PCBundleSharpening";
    static constexpr const char* kBundleFilmGrain = "PCBundleFilmGrain";
    static constexpr const char* kBundleTiling = "PCBundleTiling";
    static constexpr const char* kBundleGalleryWrap = "PCBundleGalleryWrap";
    // Other bundles.
    static constexpr const char* kBundleCrop = "PCBundleCrop";
    // The adjustment group's local adjustments (VXCoreStackBundlesLocal.h):
    // the oldest kind, the previous generation and the current one.
    static constexpr const char* kBundleAdjustment = "PCBundleAdjustment";
    static constexpr const char* kBundleAdjustmentRaw = "PCBundleAdjustmentRaw";
    static constexpr const char* kBundleAdjustmentNew = "PCBundleAdjustmentNew";
    // Bundles of the develop group.
    static constexpr const char* kBundleColorTone = "PCBundleColorTone";
    static constexpr const char* kBundleDenoiseAI = "PCBundleDenoiseAI";
    static constexpr const char* kBundleTransform = "PCBundleTransform";
    static constexpr const char* kBundleLensCorrection = "PCBundleLensCorrection";
    // The effects group's HDR look.
    static constexpr const char* kBundleHDRLook = "PCBundleHDRLook";
    // The effects group's tone enhancer and curves (one bundle class).
    static constexpr const char* kBundleToneEnhancer = "PCBundleToneEnhancer";
    static constexpr const char* kBundleCurves = "PCBundleCurves";
    // The effects group's creative bundles.
    static constexpr const char* kBundleChannelMixer = "PCBundleChannelMixer";
    static constexpr const char* kBundleColorBalance = "PCBundleColorBalance";
    static constexpr const char* kBundleEffectsBlackAndWhite = "PCBundleEffectsBlackAndWhite";
    // The plain black and white (colour response and film grain): known to
    // archives, offered by no group.
    static constexpr const char* kBundleBlackAndWhite = "PCBundleBlackAndWhite";
    static constexpr const char* kBundleBleachBypass = "PCBundleBleachBypass";
    static constexpr const char* kBundleBlur = "PCBundleBlur";
    static constexpr const char* kBundleGlow = "PCBundleGlow";
    static constexpr const char* kBundleDynamicContrast = "PCBundleDynamicContrast";
    static constexpr const char* kBundleEmpty = "PCBundleEmpty";
    static constexpr const char* kBundleColorAdjustment = "PCBundleColorAdjustment";
    static constexpr const char* kBundleColorEnhancer = "PCBundleColorEnhancer";
    static constexpr const char* kBundleCrossProcess = "PCBundleCrossProcess";
    static constexpr const char* kBundleColorTable = "PCBundleColorTable";
    static constexpr const char* kBundleBorders = "PCBundleBorders";
    static constexpr const char* kBundleAntique = "PCBundleAntique";
    static constexpr const char* kBundleGrunge = "PCBundleGrunge";
    // The effects group's finishing looks.
    static constexpr const char* kBundleVignette = "PCBundleVignette";
    static constexpr const char* kBundleSplitTone = "PCBundleSplitTone";
    static constexpr const char* kBundlePhotoFilter = "PCBundlePhotoFilter";
    static constexpr const char* kBundleVintage = "PCBundleVintage";
    static constexpr const char* kBundleNoiseReduction = "PCBundleNoiseReduction";
    static constexpr const char* kBundleLensBlur = "PCBundleLensBlur";
    static constexpr const char* kBundleReplaceColor = "PCBundleReplaceColor";
    static constexpr const char* kBundleLensFlare = "PCBundleLensFlare";
    static constexpr const char* kBundleSunshine = "PCBundleSunshine";
    static constexpr const char* kBundleTextures = "PCBundleTextures";
    static constexpr const char* kBundleWeather = "PCBundleWeather";
    static constexpr const char* kBundleSunFlare = "PCBundleSunFlare";
    static constexpr const char* kBundleSkinRetouching = "PCBundleSkinRetouching";
    // The sky group's bundle: the photo's sky replaced (VXCoreFilterSky.h).
    static constexpr const char* kBundleSky = "PCBundleSky";
    // The portrait group's bundle: one face's retouch, masked to the face
    // (VXCoreStackBundlePortrait, VXCoreStackPortrait.h). The class keeps
    // the name settings have always stored; kBundleFaceRetouch is its
    // older name.
    static constexpr const char* kBundlePortrait = "PCBundleFaceRetouch";
    static constexpr const char* kBundleFaceRetouch = kBundlePortrait;
    // The overall-settings group's one bundle: the master opacity, the whole
    // edit mixed over the unedited photo (VXCoreStackBundleOverallSettings).
    static constexpr const char* kBundleOverallSettings = "PCBundleOverallSettings";
    // A layer's own bundle in its stack's layer group (VXCoreStackBundleLayer.h).
    static constexpr const char* kBundleLayer = "PCBundleLayer";
    // The text group's one bundle (VXCoreStackText.h).
    static constexpr const char* kBundleText = "PCBundleText";
    // One heal stroke of the healing group.
    static constexpr const char* kBundleHealingStroke = "PCBundleHealingStroke";
    // One stroke each of the retouch group.
    static constexpr const char* kBundleRetouchBlemish = "PCBundleRetouchBlemish";
    static constexpr const char* kBundleRetouchClone = "PCBundleRetouchClone";
    static constexpr const char* kBundleRetouchErase = "PCBundleRetouchErase";

    // Layers.
    static constexpr const char* kLayerDoc = "PCLayerDoc";

    // The bundle infos of the resize group (one reference for the caller):
    // the eight bundles above in processing order, all fixed and
    // resettable; pixel dimensions, algorithm, document size and crop enabled
    // when new, the others disabled.
    static VXCoreStackBundleInfoMgr* createResizeBundleInfoMgr();

    // Bundle classes this build does not offer: bundleInfoWithClassID
    // answers null for them and archives skip them. Replaces the list; any
    // thread.
    static void setUnsupportedBundleIDs(const QStringList& classIDs);
    // The same from the product's host configuration: a product without the
    // resize module offers none of the resize group's bundles, one without
    // local adjustments no adjustment bundle. 1005 (logged, list unchanged)
    // for a null configuration.
    static VXResult setUnsupportedBundles(const IVXHostConfig* config);
    static QStringList unsupportedBundles();
    static bool isBundleSupported(const QString& classID);
};
