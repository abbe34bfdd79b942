/*
 * Builds a photo's edit stack and makes the pixels its renders start from. Node classes are
 * registered first, then groups and bundles are made on demand. Render pixels go from the working
 * image through the noise reduction in startPixels to the healed strokes from mHealCache, either
 * at once or, for one chosen render, on a worker thread. mHealJobMutex guards the worker's queue
 * and results, mHealMutex the heal cache, mDenoiseMutex the denoised image. The face, sky and
 * white balance calls measure the photo and store what they find in bundles.
 */
#include "vx/framework/PCStackCtrlr.h"

#include <QByteArray>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/framework/VXCoreImage.h"
#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundleCrossProcess.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreStackPortrait.h"
#include "vx/framework/VXCoreStackText.h"
#include "vx/framework/VXCoreStackBundleLayer.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/rawprocessing/VXLumoraRawData.h"

namespace {

// The edit stack's groups in processing order with their sort weights (the
// resize group, which the resize stack owns, comes after all of them).
struct GroupRow {
    const char* classID;
    // makeGroup orders the groups by this value. It has to be above 0, because groupWeight answers
    // 0 for a class ID without a row.
    float weight;
};
// Factories, weights and info managers are all made from these rows. A group without a row cannot
// be made by makeGroup, and one that should offer bundles through insertBundle also needs its
// infos added in registerEditNodes.
const GroupRow kGroups[] = {
    {PCModel::kGroupHealingBrush, 50.0f},
    {PCModel::kGroupRetouch, 60.0f},
    {PCModel::kGroupDevelop, 100.0f},
    {PCModel::kGroupAdjustment, 200.0f},
    {PCModel::kGroupPortrait, 300.0f},
    {PCModel::kGroupEffects, 400.0f},
    {PCModel::kGroupSky, 500.0f},
    {PCModel::kGroupLayer, 600.0f},
    {PCModel::kGroupOverallSettings, 700.0f},
    {PCModel::kGroupText, 750.0f},
    {PCModel::kGroupQuickMask, 800.0f},
};

// The effects group's creative bundles: class, name, how one is made.
struct CreativeRow {
    const char* classID;
    // QT_TRANSLATE_NOOP only marks the text for the translation tools; the string stored here
    // stays English.
    const char* name;
    // A plain function pointer, so it cannot carry a captured value. makeBundle and makeEffect
    // therefore produce a separate function for each class or filter.
    VXCoreStackNode* (*make)();
};
// The caller gets the reference that comes with new.
template <class Bundle> VXCoreStackNode* makeBundle() {
    return new Bundle();
}
// The filter name is a template argument so that each filter gets its own function without
// parameters, as CreativeRow needs. C++ does not accept a string literal for such an argument,
// only an object with static storage, which is why the names below are arrays of their own.
template <const char* Filter> VXCoreStackNode* makeEffect() {
    return new VXCoreStackBundleEffect({Filter});
}
constexpr char kMixerFilter[] = "VXCoreFilterChannelMixer";
constexpr char kBalanceFilter[] = "VXCoreFilterColorBalance";
constexpr char kBleachFilter[] = "VXCoreFilterBleachBypass";
constexpr char kGlowFilter[] = "VXCoreFilterGlow";
constexpr char kContrastFilter[] = "VXCoreFilterDynamicContrast";
constexpr char kTableFilter[] = "VXCoreFilterColorTable";
constexpr char kAntiqueFilter[] = "VXCoreFilterAntique";
constexpr char kGrungeFilter[] = "VXCoreFilterGrunge";
constexpr char kSunshineFilter[] = "VXCoreFilterSunshine";
// The names are the bundles' English names; a pane's header shows their
// translation in the context "PCModel".
const CreativeRow kCreative[] = {
    {PCModel::kBundleEffectsBlackAndWhite, QT_TRANSLATE_NOOP("PCModel", "Black & White"),
     makeBundle<VXCoreStackBundleEffectsBlackAndWhite>},
    {PCModel::kBundleChannelMixer, QT_TRANSLATE_NOOP("PCModel", "Channel Mixer"), makeEffect<kMixerFilter>},
    {PCModel::kBundleColorBalance, QT_TRANSLATE_NOOP("PCModel", "Color Balance"), makeEffect<kBalanceFilter>},
    {PCModel::kBundleBlur, QT_TRANSLATE_NOOP("PCModel", "Blur"), makeBundle<VXCoreStackBundleBlur>},
    {PCModel::kBundleGlow, QT_TRANSLATE_NOOP("PCModel", "Glow"), makeEffect<kGlowFilter>},
    {PCModel::kBundleDynamicContrast, QT_TRANSLATE_NOOP("PCModel", "Dynamic Contrast"),
     makeEffect<kContrastFilter>},
    {PCModel::kBundleAntique, QT_TRANSLATE_NOOP("PCModel", "Antique"), makeEffect<kAntiqueFilter>},
    {PCModel::kBundleBleachBypass, QT_TRANSLATE_NOOP("PCModel", "Bleach Bypass"), makeEffect<kBleachFilter>},
    {PCModel::kBundleGrunge, QT_TRANSLATE_NOOP("PCModel", "Grunge"), makeEffect<kGrungeFilter>},
    {PCModel::kBundleCrossProcess, QT_TRANSLATE_NOOP("PCModel", "Cross Process"),
     makeBundle<VXCoreStackBundleCrossProcess>},
    {PCModel::kBundleColorTable, QT_TRANSLATE_NOOP("PCModel", "LUT"), makeEffect<kTableFilter>},
    {PCModel::kBundleBorders, QT_TRANSLATE_NOOP("PCModel", "Borders"), makeBundle<VXCoreStackBundleBorders>},
    {PCModel::kBundleColorAdjustment, QT_TRANSLATE_NOOP("PCModel", "Color Adjustment"),
     makeBundle<VXCoreStackBundleColorAdjustment>},
    {PCModel::kBundleColorEnhancer, QT_TRANSLATE_NOOP("PCModel", "Color Enhancer"),
     makeBundle<VXCoreStackBundleColor>},
    {PCModel::kBundleEmpty, QT_TRANSLATE_NOOP("PCModel", "Empty"), makeBundle<VXCoreStackBundleEmpty>},
    {PCModel::kBundleVignette, QT_TRANSLATE_NOOP("PCModel", "Vignette"),
     makeBundle<VXCoreStackBundleVignette>},
    {PCModel::kBundleSplitTone, QT_TRANSLATE_NOOP("PCModel", "Split Tone"),
     makeBundle<VXCoreStackBundleSplitTone>},
    {PCModel::kBundlePhotoFilter, QT_TRANSLATE_NOOP("PCModel", "Photo Filter"),
     makeBundle<VXCoreStackBundlePhotoFilter>},
    {PCModel::kBundleVintage, QT_TRANSLATE_NOOP("PCModel", "Vintage"), makeBundle<VXCoreStackBundleVintage>},
    {PCModel::kBundleNoiseReduction, QT_TRANSLATE_NOOP("PCModel", "Noise Reduction"),
     makeBundle<VXCoreStackBundleNoiseReduction>},
    {PCModel::kBundleLensBlur, QT_TRANSLATE_NOOP("PCModel", "Lens Blur"),
     makeBundle<VXCoreStackBundleLensBlur>},
    {PCModel::kBundleReplaceColor, QT_TRANSLATE_NOOP("PCModel", "Replace Color"),
     makeBundle<VXCoreStackBundleReplaceColor>},
    {PCModel::kBundleLensFlare, QT_TRANSLATE_NOOP("PCModel", "Lens Flare"),
     makeBundle<VXCoreStackBundleLensFlare>},
    {PCModel::kBundleSunshine, QT_TRANSLATE_NOOP("PCModel", "Sunshine"), makeEffect<kSunshineFilter>},
    {PCModel::kBundleTextures, QT_TRANSLATE_NOOP("PCModel", "Textures"),
     makeBundle<VXCoreStackBundleTexturizer>},
    {PCModel::kBundleWeather, QT_TRANSLATE_NOOP("PCModel", "Weather"), makeBundle<VXCoreStackBundleWeather>},
    {PCModel::kBundleSunFlare, QT_TRANSLATE_NOOP("PCModel", "Sun Flare"),
     makeBundle<VXCoreStackBundleSunFlare>},
    {PCModel::kBundleSkinRetouching, QT_TRANSLATE_NOOP("PCModel", "Skin Retouching"),
     makeBundle<VXCoreStackBundleSkinRetouching>},
    {PCModel::kBundlePortrait, QT_TRANSLATE_NOOP("PCModel", "Face"), makeBundle<VXCoreStackBundlePortrait>},
    {PCModel::kBundleSky, QT_TRANSLATE_NOOP("PCModel", "Sky"), makeBundle<VXCoreStackBundleSky>},
};

// The adjustment group's local adjustments, the current one first.
const CreativeRow kLocal[] = {
    {PCModel::kBundleAdjustmentNew, QT_TRANSLATE_NOOP("PCModel", "Local Adjustment"),
     makeBundle<VXCoreStackBundleAdjustmentNew>},
    {PCModel::kBundleAdjustmentRaw, QT_TRANSLATE_NOOP("PCModel", "Local Adjustment"),
     makeBundle<VXCoreStackBundleAdjustmentRaw>},
    {PCModel::kBundleAdjustment, QT_TRANSLATE_NOOP("PCModel", "Local Adjustment"),
     makeBundle<VXCoreStackBundleAdjustment>},
};

// Registers the factories alone; the infos that offer these bundles are added by
// registerEditNodes. The first failure ends the run, and the classes registered before it stay
// registered.
VXResult registerCreativeNodes() {
    for (const CreativeRow& row : kLocal)
        if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(row.classID), row.make))
            return err;
    for (const CreativeRow& row : kCreative)
        if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(row.classID), row.make))
            return err;
    // This class gets a factory only: it has no row in kCreative, so the effects group's infos,
    // which are made from those rows, do not get an entry from here.
    return VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleBlackAndWhite),
                                         makeBundle<VXCoreStackBundleBlackAndWhite>);
}

// Runs through registerModel. It registers the group and bundle factories first, then one info
// manager for each group with the bundles it offers, their names, whether they start enabled, and
// their flags. insertBundle looks a bundle up in these infos before it creates one, so a new
// bundle class needs a factory and an info.
VXResult registerEditNodes() {
    for (const GroupRow& row : kGroups) {
        // Each lambda below has a type of its own, so all three are wrapped in Factory to give the
        // nested choice one common type.
        const QString id = QString::fromLatin1(row.classID);
        // The sky group replaces skies, the portrait group keeps the found
        // faces; the others are plain groups.
        const VXCoreStackNode::Factory factory =
            id == QLatin1String(PCModel::kGroupSky) ? VXCoreStackNode::Factory([] {
                return static_cast<VXCoreStackNode*>(new VXCoreStackGroupSky());
            })
            : id == QLatin1String(PCModel::kGroupPortrait)
                ? VXCoreStackNode::Factory(
                      [] { return static_cast<VXCoreStackNode*>(new VXCoreStackGroupPortrait()); })
                : VXCoreStackNode::Factory(
                      [] { return static_cast<VXCoreStackNode*>(new VXCoreStackGroup()); });
        if (VXResult err = VXCoreStackNode::registerNode(id, factory)) return err;
    }
    // The effect bundles whose filters exist: the framework's own classes,
    // the same ones the resize stack renders with.
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleFilmGrain), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleFilmGrain());
        }))
        return err;
    if (VXResult err =
            VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleOverallSettings), [] {
                return static_cast<VXCoreStackNode*>(new VXCoreStackBundleOverallSettings());
            }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleSharpening), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleSharpening());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleColorTone), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleColorTone());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleDenoiseAI), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleDenoiseAI());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleHDRLook), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleHDRLook());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleCrop), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleCrop());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleTransform), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleTransform());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleLensCorrection), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleChildLensCorrection());
        }))
        return err;
    // Both IDs create the same class, so an instance can be told apart only by its class ID.
    for (const char* id : {PCModel::kBundleToneEnhancer, PCModel::kBundleCurves})
        if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(id), [] {
                return static_cast<VXCoreStackNode*>(new VXCoreStackBundleToneEnhancer());
            }))
            return err;
    if (VXResult err = registerCreativeNodes()) return err;
    // The text filter is registered together with the bundle that follows, as the healing stroke
    // filter is further down, so filter and bundle become known in the same pass.
    VXCoreFilterTextRegister();
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleText), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleText());
        }))
        return err;
    VXCoreFilterHealingStrokeRegister();
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleHealingStroke), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleHealingStroke());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleRetouchBlemish), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleRetouchBlemish());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleRetouchClone), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleRetouchClone());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleRetouchErase), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleRetouchErase());
        }))
        return err;
    if (VXResult err = VXCoreStackNode::registerNode(QString::fromLatin1(PCModel::kBundleLayer), [] {
            return static_cast<VXCoreStackNode*>(new VXCoreStackBundleLayer());
        }))
        return err;
    // Every group gets a manager, even when nothing is added to it. The overall settings and quick
    // mask groups end up with an empty one, which is why makeOverallSettingsBundle creates its
    // bundle directly instead of going through insertBundle.
    for (const GroupRow& row : kGroups) {
        VXCoreStackBundleInfoMgrOwner infos(new VXCoreStackBundleInfoMgr());
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupLayer))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleLayer),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Layer")), true,
                kVXCoreStackFlagFixed | kVXCoreStackFlagResettable});
        // Strokes get no flags, unlike the panes' bundles: they are neither fixed nor resettable.
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupHealingBrush))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleHealingStroke),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Healing Stroke")), true, 0});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupRetouch))
            for (const auto& [classID, name] :
                 {std::pair{PCModel::kBundleRetouchBlemish, QT_TRANSLATE_NOOP("PCModel", "Blemish")},
                  std::pair{PCModel::kBundleRetouchClone, QT_TRANSLATE_NOOP("PCModel", "Clone")},
                  std::pair{PCModel::kBundleRetouchErase, QT_TRANSLATE_NOOP("PCModel", "Erase")}})
                infos.get()->addInfo(VXCoreStackBundleInfo{QString::fromLatin1(row.classID),
                                                           QString::fromLatin1(classID),
                                                           QString::fromLatin1(name), true, 0});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupDevelop))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleColorTone),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Tone & Color")), true,
                kVXCoreStackFlagResettable});
        // The only bundle here that starts switched off. makeDenoiseBundle can therefore add it
        // without changing the picture, and configureDenoiseAI asks its operation to switch it on.
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupDevelop))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleDenoiseAI),
                QString::fromLatin1(VXCoreStackBundleDenoiseAI::kProductName), false,
                kVXCoreStackFlagResettable});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupDevelop))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleTransform),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Transform")), true,
                kVXCoreStackFlagResettable});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupDevelop))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleLensCorrection),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Lens Correction")), true,
                kVXCoreStackFlagResettable});
        // Beside the layer bundle, the only one in the edit stack's infos with the fixed flag.
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupDevelop))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleCrop),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Crop")), true,
                kVXCoreStackFlagFixed | kVXCoreStackFlagResettable});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupAdjustment))
            for (const CreativeRow& local : kLocal)
                infos.get()->addInfo(VXCoreStackBundleInfo{
                    QString::fromLatin1(row.classID), QString::fromLatin1(local.classID),
                    QString::fromUtf8(local.name), true, kVXCoreStackFlagResettable});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupText))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleText),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Text")), true, kVXCoreStackFlagResettable});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupEffects)) {
            const QString group = QString::fromLatin1(row.classID);
            // Every filter of the Effects tab blends and masks: its pane's
            // header offers the mask and blend buttons and its options area
            // the masking and blending options exactly for a bundle that
            // carries blending options. (The placeholder filter does
            // nothing to blend; the resize stack's sharpening and film grain
            // have none.)
            infos.get()->addInfo(
                VXCoreStackBundleInfo{group, QString::fromLatin1(PCModel::kBundleFilmGrain),
                                      QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Film Grain")), true,
                                      kVXCoreStackFlagResettable, true});
            infos.get()->addInfo(
                VXCoreStackBundleInfo{group, QString::fromLatin1(PCModel::kBundleSharpening),
                                      QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Sharpening")), true,
                                      kVXCoreStackFlagResettable, true});
            infos.get()->addInfo(
                VXCoreStackBundleInfo{group, QString::fromLatin1(PCModel::kBundleHDRLook),
                                      QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "HDR Look")), true,
                                      kVXCoreStackFlagResettable, true});
            infos.get()->addInfo(
                VXCoreStackBundleInfo{group, QString::fromLatin1(PCModel::kBundleToneEnhancer),
                                      QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Tone Enhancer")),
                                      true, kVXCoreStackFlagResettable, true});
            infos.get()->addInfo(
                VXCoreStackBundleInfo{group, QString::fromLatin1(PCModel::kBundleCurves),
                                      QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Curves")), true,
                                      kVXCoreStackFlagResettable, true});
            // The sky bundle has its factory row in kCreative, but it belongs to the sky group and
            // gets its info there, so it is passed over here.
            for (const CreativeRow& creative : kCreative)
                if (QLatin1String(creative.classID) != QLatin1String(PCModel::kBundleFaceRetouch) &&
                    QLatin1String(creative.classID) != QLatin1String(PCModel::kBundleSky))
                    infos.get()->addInfo(VXCoreStackBundleInfo{
                        group, QString::fromLatin1(creative.classID), QString::fromUtf8(creative.name), true,
                        kVXCoreStackFlagResettable,
                        QLatin1String(creative.classID) != QLatin1String(PCModel::kBundleEmpty)});
        }
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupSky))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleSky),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Sky")), true, kVXCoreStackFlagResettable});
        if (QString::fromLatin1(row.classID) == QLatin1String(PCModel::kGroupPortrait))
            infos.get()->addInfo(VXCoreStackBundleInfo{
                QString::fromLatin1(row.classID), QString::fromLatin1(PCModel::kBundleFaceRetouch),
                QString::fromLatin1(QT_TRANSLATE_NOOP("PCModel", "Face")), true, kVXCoreStackFlagResettable});
        if (VXResult err =
                VXCoreStackCtrlr::registerBundleInfoMgr(QString::fromLatin1(row.classID), infos.get()))
            return err;
    }
    return kVXNoErr;
}

} // namespace

// Returns the stack's crop bundle and makes one if there is none, so repeated calls give the same
// bundle. The pointer is borrowed from the stack; the caller does not release it.
VXResult PCStackCtrlr::makeCropBundle(VXCoreStackBundleCrop** outBundle) {
    if (!outBundle) return VX_LOG_EVENT(kVXErrInternal);
    *outBundle = cropBundle();
    if (*outBundle) return kVXNoErr;
    // At the end of the develop group: the lens and perspective corrections
    // work on the frame as shot, every later group (and its masks) on the
    // photo as shown. Made quietly: the target stays what it was.
    VXCoreStackBundle* target = targetBundle();
    VXCoreStackBundle* made = nullptr;
    const VXResult err = insertBundle(QString::fromLatin1(PCModel::kGroupDevelop),
                                      QString::fromLatin1(PCModel::kBundleCrop), -1, &made);
    // insertBundle makes the new bundle the target. The old target is put back before the error is
    // looked at, so both ways out leave it as it was.
    setTargetBundle(target);
    if (err) return VX_LOG_EVENT(err);
    auto* crop = dynamic_cast<VXCoreStackBundleCrop*>(made);
    if (!crop) return VX_LOG_EVENT(kVXErrInternal);
    crop->setFlag(kVXCoreStackFlagFixed, true);
    // It turns the photo from now on, as the stack showed it.
    crop->setOrientation(orientation());
    *outBundle = crop;
    return kVXNoErr;
}

PCStackCtrlr::PCStackCtrlr() {
    // A constructor has no result to return, so an error is not passed on here. makeGroup
    // registers again and does return it.
    registerModel();
}

PCStackCtrlr::~PCStackCtrlr() {
    if (mHealWorker.joinable()) {
        {
            // The worker tests both values under this mutex. Setting them under it too means the
            // change cannot fall between its test and its going to sleep, where the wake-up would
            // be lost.
            std::lock_guard<std::mutex> lock(mHealJobMutex);
            mHealQuit = true;
            mHealNext.reset();
        }
        mHealJobCv.notify_all();
        // The mutex is free again by now, as the worker must take it once more to see mHealQuit. A
        // heal already running is finished first, so this can take a while. It has to come before
        // the members go, because healLoop works on them.
        mHealWorker.join();
    }
    // What the worker posted goes with its notifier (on its own thread).
    if (mHealNotifier && mHealNotifier->thread() != QThread::currentThread())
        mHealNotifier.release()->deleteLater();
    // Gives up the references taken by setLinearImageInfo and setRawData.
    VXLinearImageInfoRelease(mLinearInfo);
    VXDocRawDataRelease(mRawData);
}

VXResult PCStackCtrlr::registerModel() {
    // Each constructor and each makeGroup call ends up here, so the registration goes through
    // registerOnce under one fixed key.
    return VXCoreStackNode::registerOnce(QStringLiteral("PCStackCtrlr"), registerEditNodes);
}

VXResult PCStackCtrlr::configureModel() {
    return registerModel();
}

// Makes the working image the stack renders from. Without mWorkingSpace the base class does it;
// otherwise the photo is brought into the ProPhoto space, unless working pixels were handed over
// already. In each case mOwnPixelsID notes which pixels are the photo's own, and
// rebuildChromaPixels later compares against it.
VXResult PCStackCtrlr::configureImage(IVXCoreStackProgress* progress) {
    if (!mWorkingSpace) {
        const VXResult err = VXCoreStackCtrlr::configureImage(progress);
        if (!err && mChromaPixels) mOwnPixelsID = VXImageGetID(mChromaPixels);
        return err;
    }
    if (!mBase100Image) return VX_LOG_EVENT(kVXErrInternal);
    // Pixels handed over beside the base image are the working image
    // already (a stack copied for a save): the photo is not converted again.
    if (mChromaPixels && mChromaPixels != mBase100Image) {
        mOwnPixelsID = VXImageGetID(mChromaPixels);
        return kVXNoErr;
    }
    VXColorProfileOwner prophoto;
    if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, prophoto.out()))
        return VX_LOG_EVENT(err);
    // Converted only when there is a profile to convert from, the photo is RGB and the profile is
    // not the working one already. An equal profile would cost a full pass over the pixels for no
    // change.
    const bool convert = mProfile && VXImageGetColorSpaceType(mBase100Image) == kVXColorSpaceRGB &&
                         !VXColorProfileEqual(mProfile, prophoto.get());
    const VXRect bounds = VXImageGetBounds(mBase100Image);
    VXImageOwner working;
    if (convert && VXImageGetDepth(mBase100Image) == 16) {
        // A 16-bit photo goes into the working space in one pass, straight
        // from its pixels into the working image (no copy first).
        if (VXResult err = VXImageCreateWithParams2(bounds, 16, VXImageGetNumPlanes(mBase100Image),
                                                    kVXColorSpaceRGB, VXImageGetTransparency(mBase100Image),
                                                    VXImageGetDataSourceType(mBase100Image), working.out()))
            return VX_LOG_EVENT(err);
        if (VXResult err = VXColorProfileConvertProfile2(mProfile, prophoto.get(), mBase100Image,
                                                         working.get(), bounds, 0, 0))
            return VX_LOG_EVENT(err);
    } else {
        // At other depths the working image is made first and then converted in place, with the
        // same image as source and destination.
        if (VXResult err = VXCoreImageUtils::createWorkingImage(mBase100Image, working.out())) return err;
        if (convert)
            if (VXResult err = VXColorProfileConvertProfile2(mProfile, prophoto.get(), working.get(),
                                                             working.get(), bounds, 0, 0))
                return VX_LOG_EVENT(err);
    }
    VXImageSetName(working.get(), "PCStackCtrlr::configureImage");
    // Set after the conversions, which still need the photo's own profile as their source. From
    // here on the stack's profile describes the working pixels.
    if (VXImageGetColorSpaceType(working.get()) == kVXColorSpaceRGB) setProfile(prophoto.get());
    setChromaPixels(working.get());
    mOwnPixelsID = VXImageGetID(working.get());
    // An image rectangle or model size that was set beforehand is kept; only an empty one is
    // filled in from the photo.
    if (mImageRect.isEmpty()) mImageRect = VXRectFFromVXRect(VXImageGetBounds(mBase100Image));
    if (modelWidth() <= 0 || modelHeight() <= 0)
        setModelDimensions(VXImageGetWidth(mBase100Image), VXImageGetHeight(mBase100Image));
    return kVXNoErr;
}

// Gives 0 for a class ID without a row, which makeGroup takes as unknown.
float PCStackCtrlr::groupWeight(const QString& classID) {
    for (const GroupRow& row : kGroups)
        if (classID == QLatin1String(row.classID)) return row.weight;
    return 0;
}

// Returns the group of this class and creates it only when the stack has none, so there is at most
// one made here for each class ID. outGroup may be null when just the group's existence matters;
// otherwise it is null after a failure and holds a borrowed pointer after success.
VXResult PCStackCtrlr::makeGroup(const QString& classID, VXCoreStackGroup** outGroup) {
    if (outGroup) *outGroup = nullptr;
    const float weight = groupWeight(classID);
    if (weight <= 0) return VX_LOG_EVENT(kVXErrNotFound);
    if (VXResult err = registerModel()) return err;
    VXCoreStackGroup* group = groupWithClassID(classID);
    if (!group) {
        VXCoreStackNode* node = nullptr;
        if (VXResult err = VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, classID, &node))
            return err;
        // Holds the reference from createNodeOfType, so a failing insert releases the group. After
        // a successful insert the stack keeps the group alive, and the plain pointer outlives this
        // owner.
        VXCoreStackGroupOwner made(static_cast<VXCoreStackGroup*>(node));
        made.get()->setClassID(classID);
        made.get()->setUniqueID(newNodeID());
        made.get()->setWeight(weight);
        // In weight order among the groups already there.
        int32_t index = 0;
        // Goes past every group that is not heavier. With develop (100) and effects (400) present,
        // the adjustment group (200) passes index 0, stops at index 1 and is inserted between
        // them. Renders depend on this order, so a group should not be inserted by a fixed index.
        while (index < groupCount() && groupAtIndex(index)->weight() <= weight)
            ++index;
        if (VXResult err = insertGroupAtIndex(made.get(), index)) return err;
        group = made.get();
    }
    if (outGroup) *outGroup = group;
    return kVXNoErr;
}

// The named makers only fix the class ID; a second call gives the group that is there already.
VXResult PCStackCtrlr::makeDevelopGroup(VXCoreStackGroup** outGroup) {
    return makeGroup(QString::fromLatin1(PCModel::kGroupDevelop), outGroup);
}
VXResult PCStackCtrlr::makeEffectsGroup(VXCoreStackGroup** outGroup) {
    return makeGroup(QString::fromLatin1(PCModel::kGroupEffects), outGroup);
}
VXResult PCStackCtrlr::makeAdjustmentGroup(VXCoreStackGroup** outGroup) {
    return makeGroup(QString::fromLatin1(PCModel::kGroupAdjustment), outGroup);
}
VXResult PCStackCtrlr::makePortraitGroup(VXCoreStackGroup** outGroup) {
    return makeGroup(QString::fromLatin1(PCModel::kGroupPortrait), outGroup);
}
VXResult PCStackCtrlr::makeSkyGroup(VXCoreStackGroup** outGroup) {
    return makeGroup(QString::fromLatin1(PCModel::kGroupSky), outGroup);
}
VXResult PCStackCtrlr::makeOverallSettingsGroup(VXCoreStackGroup** outGroup) {
    return makeGroup(QString::fromLatin1(PCModel::kGroupOverallSettings), outGroup);
}
VXResult PCStackCtrlr::makeOverallSettingsBundle(VXCoreStackBundleOverallSettings** outBundle) {
    if (outBundle) *outBundle = nullptr;
    // One settings bundle is enough for the stack, so an existing one is returned as it is.
    if (VXCoreStackBundleOverallSettings* found = overallSettingsBundle()) {
        if (outBundle) *outBundle = found;
        return kVXNoErr;
    }
    VXCoreStackGroup* group = nullptr;
    if (VXResult err = makeOverallSettingsGroup(&group)) return err;
    // The bundle is built directly, as its group has no info to look up. That is why its ID is set
    // by hand here, and the target bundle is left alone.
    VXCoreStackBundleOwner made(new VXCoreStackBundleOverallSettings());
    made.get()->setUniqueID(newNodeID());
    if (VXResult err = group->insertNodeAtIndex(made.get(), 0)) return VX_LOG_EVENT(err);
    if (outBundle) *outBundle = static_cast<VXCoreStackBundleOverallSettings*>(made.get());
    return kVXNoErr;
}

// Looks only, and never creates: null means that the group or the bundle does not exist yet.
VXCoreStackBundleOverallSettings* PCStackCtrlr::overallSettingsBundle() const {
    VXCoreStackGroup* group = overallSettingsGroup();
    if (!group) return nullptr;
    for (int32_t i = 0; i < group->bundleCount(); ++i)
        if (auto* b = dynamic_cast<VXCoreStackBundleOverallSettings*>(group->bundleAtIndex(i))) return b;
    return nullptr;
}

VXResult PCStackCtrlr::makeLayerGroup(VXCoreStackGroup** outGroup) {
    return makeGroup(QString::fromLatin1(PCModel::kGroupLayer), outGroup);
}

// Makes a bundle at the given index of its group, creating the group when needed; an index of -1
// puts it at the end. The new bundle becomes the target, so a caller that must not change what the
// user edits has to save the target and set it again, as makeCropBundle does. A class the group's
// infos do not list gives kVXErrNotFound.
VXResult PCStackCtrlr::insertBundle(const QString& groupClassID, const QString& classID, int32_t index,
                                    VXCoreStackBundle** outBundle) {
    if (outBundle) *outBundle = nullptr;
    VXCoreStackGroup* group = nullptr;
    if (VXResult err = makeGroup(groupClassID, &group)) return err;
    const VXCoreStackBundleInfo* info = bundleInfoWithClassID(group, classID);
    if (!info) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackBundle* made = nullptr;
    if (VXResult err = createBundleInstance(info, made)) return err;
    // Takes over the new instance, so that it is released if the insert fails. On success the
    // group keeps it, and outBundle is a borrowed pointer.
    VXCoreStackBundleOwner bundle(made);
    if (VXResult err = group->insertNodeAtIndex(bundle.get(), index)) return err;
    setTargetBundle(bundle.get());
    if (outBundle) *outBundle = bundle.get();
    return kVXNoErr;
}

// Adds the retouch bundle for one face. The place is given in the settings' pixels, not in those
// of the loaded image; addFaceRetouches does that conversion.
VXResult PCStackCtrlr::addFaceRetouch(const FacePlace& place, const float skin[3],
                                      VXCoreStackBundle** outBundle) {
    if (outBundle) *outBundle = nullptr;
    // Written as a negated comparison so that a size that is not a number is refused too: any
    // comparison with NaN is false.
    if (!(place.width > 0) || !(place.height > 0) || !skin) return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreStackBundle* target = targetBundle();
    VXCoreStackBundle* bundle = nullptr;
    // First in the group: a later face is found before the earlier ones'
    // bundles, so the faces run in the reverse order of their finding.
    if (VXResult err = insertBundle(QString::fromLatin1(PCModel::kGroupPortrait),
                                    QString::fromLatin1(PCModel::kBundlePortrait), 0, &bundle))
        return err;
    // The insert made the face the target; the panes keep the bundle they had.
    setTargetBundle(target);
    auto* face = dynamic_cast<VXCoreStackBundlePortrait*>(bundle);
    if (!face) return VX_LOG_EVENT(kVXErrInternal);
    face->setDisplayName(QStringLiteral("Face %1").arg(faceRetouchCount()));
    // The defaults are loaded first and the values measured on this face are set on top. The other
    // way round, the defaults could replace them.
    face->loadAutoDefault();
    face->setSkinColor(skin);
    face->setFeatures(place);
    if (VXResult err = face->addFaceMask(VXRectF{place.x, place.y, place.width, place.height})) return err;
    if (outBundle) *outBundle = bundle;
    return kVXNoErr;
}

VXCoreStackGroupPortrait* PCStackCtrlr::portraitGroup() const {
    return dynamic_cast<VXCoreStackGroupPortrait*>(
        groupWithClassID(QString::fromLatin1(PCModel::kGroupPortrait)));
}

int32_t PCStackCtrlr::faceRetouchCount() const {
    VXCoreStackGroup* group = portraitGroup();
    if (!group) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < group->bundleCount(); ++i)
        if (group->bundleAtIndex(i)->classID() == QLatin1String(PCModel::kBundleFaceRetouch)) ++count;
    return count;
}

// Turns found faces into bundles. The origin is the top left corner of the image they were found
// in; it is taken off before the division by the scale. With an origin of 100 and a scale of 2, a
// face at x 500 with a width of 200 is placed at (500 - 100) / 2 = 200 with a width of 100.
VXResult PCStackCtrlr::addFaceRetouches(const std::vector<VXEffectsFace>& faces, float originX,
                                        float originY) {
    // Faces are found in the pixels loaded; the stack places everything in
    // the pixels its settings were made on (settingsScale() smaller), and
    // its renders scale those to the pixels loaded.
    const float k = settingsScale() > 0 ? settingsScale() : 1.0f;
    for (const VXEffectsFace& face : faces) {
        FacePlace place;
        place.x = (face.x - originX) / k;
        place.y = (face.y - originY) / k;
        place.width = face.width / k;
        place.height = face.height / k;
        const VXEffectsFacePoint* points[] = {&face.leftEye, &face.rightEye, &face.mouthLeft,
                                              &face.mouthRight};
        // Runs in the same order as points, so one index pairs each found point with the place it
        // is written to.
        float* targets[] = {place.leftEye, place.rightEye, place.mouthLeft, place.mouthRight};
        for (int i = 0; i < 4; ++i) {
            targets[i][0] = (points[i]->x - originX) / k;
            targets[i][1] = (points[i]->y - originY) / k;
        }
        place.hasFeatures = true;
        // The first failure ends the loop; the faces added before it stay in the stack.
        if (VXResult err = addFaceRetouch(place, face.skinColor)) return err;
    }
    return kVXNoErr;
}

// Looks for faces in the photo as it is shown, not in the stored pixels. The positions are in that
// image's coordinates, so a caller needs its bounds from shown to get the origin for
// addFaceRetouches. The list is emptied first, so a failure before the search leaves no faces of
// an earlier call in it.
VXResult PCStackCtrlr::findShownFaces(std::vector<VXEffectsFace>* faces,
                                      const std::function<bool(float)>& progress, VXRect* shown) const {
    if (!faces) return VX_LOG_EVENT(kVXErrInternal);
    faces->clear();
    if (!base100Image()) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner image;
    if (VXResult err = createShownBase100Image(image.out())) return err; // logged there
    if (shown) *shown = VXImageGetBounds(image.get());
    return VXEffectsFindFaces(image.get(), faces, VXEffectsFaceOptions(), progress);
}

// Removes from the list the faces that already have a bundle, so that they are not added twice.
// Without a list or a portrait group there is nothing to do.
void PCStackCtrlr::dropRetouchedFaces(std::vector<VXEffectsFace>* faces, float originX, float originY) const {
    VXCoreStackGroupPortrait* group = faces ? portraitGroup() : nullptr;
    if (!group) return;
    // The boxes are in the settings' pixels (see addFaceRetouches).
    const float k = settingsScale() > 0 ? settingsScale() : 1.0f;
    std::vector<std::vector<float>> boxes;
    // A box holds x, y, width and height in that order. A face without bounds gives an empty one
    // and cannot rule out anything.
    for (VXCoreStackBundlePortrait* face : group->faceBundles())
        if (std::vector<float> box = face->faceBounds(); !box.empty()) boxes.push_back(std::move(box));
    faces->erase(std::remove_if(faces->begin(), faces->end(),
                                [&](const VXEffectsFace& face) {
                                    // A face counts as known when its centre lies in a box, edges
                                    // included. With an origin of 0 and a scale of 2, a face at x
                                    // 400 with a width of 200 has its centre at (400 + 100) / 2 =
                                    // 250, which is inside a box from 200 to 300. Testing the
                                    // centre lets the found size differ a little from one search
                                    // to the next.
                                    const float cx = (face.x - originX + face.width / 2) / k,
                                                cy = (face.y - originY + face.height / 2) / k;
                                    for (const std::vector<float>& b : boxes)
                                        if (cx >= b[0] && cx <= b[0] + b[2] && cy >= b[1] &&
                                            cy <= b[1] + b[3])
                                            return true;
                                    return false;
                                }),
                 faces->end());
}

// Replaces the photo's face retouches by newly found ones. The search comes first, so when it
// fails or is cancelled the present bundles are still there. found gets the number of faces once
// all are added, and 0 otherwise.
VXResult PCStackCtrlr::retouchFacesOfPhoto(int32_t* found, const std::function<bool(float)>& progress) {
    if (found) *found = 0;
    std::vector<VXEffectsFace> faces;
    VXRect bounds{};
    if (VXResult err = findShownFaces(&faces, progress, &bounds)) return err;
    if (VXCoreStackGroup* group = portraitGroup()) {
        // Runs backwards because removing a bundle moves the later ones down by one index; going
        // forwards would skip the neighbour of each removed one.
        for (int32_t i = group->bundleCount() - 1; i >= 0; --i) {
            VXCoreStackBundle* bundle = group->bundleAtIndex(i);
            if (bundle->classID() == QLatin1String(PCModel::kBundleFaceRetouch))
                if (VXResult err = group->removeNode(bundle)) return VX_LOG_EVENT(err);
        }
    }
    if (VXResult err = addFaceRetouches(faces, float(bounds.x), float(bounds.y))) return err;
    if (found) *found = int32_t(faces.size());
    return kVXNoErr;
}

// Returns the stack's text bundle and makes one at the end of the text group if there is none. It
// does not use insertBundle, so the target bundle stays what it was.
VXResult PCStackCtrlr::makeTextBundle(VXCoreStackBundleText** outBundle) {
    if (!outBundle) return VX_LOG_EVENT(kVXErrInternal);
    *outBundle = textBundle();
    if (*outBundle) return kVXNoErr;
    VXCoreStackGroup* group = nullptr;
    if (VXResult err = makeGroup(QString::fromLatin1(PCModel::kGroupText), &group)) return err;
    const VXCoreStackBundleInfo* info =
        bundleInfoWithClassID(group, QString::fromLatin1(PCModel::kBundleText));
    if (!info) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreStackBundle* made = nullptr;
    if (VXResult err = createBundleInstance(info, made)) return err;
    // Releases the instance when the cast or the insert fails.
    VXCoreStackBundleOwner bundle(made);
    auto* text = dynamic_cast<VXCoreStackBundleText*>(bundle.get());
    if (!text) return VX_LOG_EVENT(kVXErrInternal);
    if (VXResult err = group->insertNodeAtIndex(bundle.get(), -1)) return err;
    *outBundle = text;
    return kVXNoErr;
}

VXResult PCStackCtrlr::makeHealingBrushGroup(VXCoreStackGroup** outGroup) {
    if (!outGroup) return VX_LOG_EVENT(kVXErrInternal);
    return makeGroup(QString::fromLatin1(PCModel::kGroupHealingBrush), outGroup);
}

VXResult PCStackCtrlr::makeQuickMaskGroup(VXCoreStackGroup** outGroup) {
    if (!outGroup) return VX_LOG_EVENT(kVXErrInternal);
    return makeGroup(QString::fromLatin1(PCModel::kGroupQuickMask), outGroup);
}

VXResult PCStackCtrlr::makeRetouchGroup(VXCoreStackGroup** outGroup) {
    if (!outGroup) return VX_LOG_EVENT(kVXErrInternal);
    return makeGroup(QString::fromLatin1(PCModel::kGroupRetouch), outGroup);
}

namespace {

// The stroke bundles of a group, oldest first (the group keeps the newest
// at index 0); `enabledOnly` skips the switched off ones.
std::vector<VXCoreStackBundleHealingStroke*> strokeBundles(VXCoreStackGroup* group, bool enabledOnly) {
    std::vector<VXCoreStackBundleHealingStroke*> list;
    // For enabledOnly a switched off group hides all its strokes, whatever their own state.
    if (!group || (enabledOnly && !group->enabled())) return list;
    for (int32_t i = group->bundleCount() - 1; i >= 0; --i) {
        auto* stroke = dynamic_cast<VXCoreStackBundleHealingStroke*>(group->bundleAtIndex(i));
        if (stroke && (!enabledOnly || stroke->enabled())) list.push_back(stroke);
    }
    return list;
}

} // namespace

// Collects the strokes that are switched on from both retouching groups, in the order they were
// painted. A later stroke may take its pixels from where an earlier one worked, so the result
// depends on this order.
std::vector<VXCoreStackHealStrokeData> PCStackCtrlr::retouchStrokes() const {
    std::vector<VXCoreStackHealStrokeData> strokes;
    for (VXCoreStackGroup* group : {healingBrushGroup(), retouchGroup()})
        for (VXCoreStackBundleHealingStroke* stroke : strokeBundles(group, true))
            strokes.push_back(stroke->strokeData());
    // The two groups are listed one after the other and have to be merged: healing strokes 1 and 3
    // and a clone stroke 2 arrive as 1, 3, 2 and leave as 1, 2, 3. The sort is stable, so strokes
    // with equal numbers keep the order of the lists.
    std::stable_sort(strokes.begin(), strokes.end(),
                     [](const VXCoreStackHealStrokeData& a, const VXCoreStackHealStrokeData& b) {
                         return a.order < b.order;
                     });
    return strokes;
}

// Gives the number for the next stroke, one above the highest in both groups: 1 for a stack
// without strokes, 6 after strokes 2 and 5. Switched off strokes count too; otherwise one switched
// on again could share its number with a newer stroke.
int64_t PCStackCtrlr::nextRetouchOrder() const {
    int64_t last = 0;
    for (VXCoreStackGroup* group : {healingBrushGroup(), retouchGroup()})
        for (VXCoreStackBundleHealingStroke* stroke : strokeBundles(group, false))
            last = std::max(last, stroke->strokeData().order);
    return last + 1;
}

// Gives the strokes in the coordinates of these pixels. They are changed only for a stack that
// does not turn the photo in its renders, with an orientation from 2 to 8 and a known image size;
// the size test also keeps the division below from meeting a zero height.
std::vector<VXCoreStackHealStrokeData> PCStackCtrlr::strokesFor(VXImageRef pixels) const {
    std::vector<VXCoreStackHealStrokeData> strokes = retouchStrokes();
    for (VXCoreStackHealStrokeData& data : strokes) {
        // Strokes are painted on the pixels as stored; a stack over pixels
        // already shown upright (browse's previews) turns them the same way.
        if (!rendersOrientation() && orientation() >= 2 && orientation() <= 8 && !data.imageSize.isEmpty()) {
            const VXRect b = VXImageGetBounds(pixels);
            const double stored = double(data.imageSize.width()) / data.imageSize.height();
            const double shown = double(b.width) / std::max(1, b.height);
            // Orientations 5 to 8 exchange width and height. A photo stored as 6000 x 4000 with
            // orientation 6 has stored 1.5 and upright 0.667. Pixels of 1000 x 1500 give shown
            // 0.667, a ratio of 1, so the strokes are turned. Pixels of 1500 x 1000 give 1.5, a
            // ratio of 2.25, and the strokes stay as they are. The 2 % leave room for sizes
            // rounded to whole pixels.
            const bool swapped = orientation() >= 5;
            const double upright = swapped ? 1.0 / stored : stored;
            // Only pixels whose proportions are the upright photo's.
            if (std::fabs(shown / upright - 1.0) < 0.02 && (swapped || orientation() != 1))
                data = data.shownUpright(orientation());
        }
    }
    return strokes;
}

VXCoreStackBundleDenoiseAI* PCStackCtrlr::denoiseBundle() const {
    return dynamic_cast<VXCoreStackBundleDenoiseAI*>(
        findBundle(QString::fromLatin1(PCModel::kBundleDenoiseAI)));
}

// Gets the noise analysis of these pixels: a kept one if there is one, else a new one, which is
// then kept for the next caller. It depends only on the pixels and not on the amounts, so changing
// a slider does not need another analysis.
VXResult PCStackCtrlr::denoiseAnalysis(VXImageRef pixels, VXEffectsDenoiseAnalysisRef* out,
                                       const std::function<bool(float)>& progress) {
    if (!pixels || !out) return VX_LOG_EVENT(kVXErrNullObject);
    *out = VXCoreStackDenoiseAnalysisFor(pixels);
    if (*out) return kVXNoErr;
    // Cancelling is the user's choice, so it is returned without a log entry.
    if (VXResult err = VXEffectsDenoiseAnalyse(pixels, out, progress))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    VXCoreStackDenoiseKeepAnalysis(pixels, *out);
    return kVXNoErr;
}

// Makes the analysis ahead of a render, where its progress can be shown and it can be cancelled.
// When the noise reduction is absent, switched off or neutral there is nothing to prepare, which
// counts as success.
VXResult PCStackCtrlr::prepareDenoise(const std::function<bool(float)>& progress) {
    VXCoreStackBundleDenoiseAI* denoise = denoiseBundle();
    if (!denoise || !denoise->enabled() || denoise->settings().isNeutral()) return kVXNoErr;
    VXEffectsDenoiseAnalysisRef analysis;
    // The same choice of pixels as in startPixels. An analysis of other pixels would not be found
    // there, and the render would make its own.
    return denoiseAnalysis(mChromaPixels ? mChromaPixels : mBase100Image, &analysis, progress);
}

// Gives the pixels the strokes are painted on: the working image itself, or its denoised copy when
// the noise reduction has something to do. The caller gets a reference of its own in either case.
VXResult PCStackCtrlr::startPixels(VXImageOwner* out) {
    VXImageRef pixels = mChromaPixels ? mChromaPixels : mBase100Image;
    if (!pixels) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackBundleDenoiseAI* denoise = denoiseBundle();
    const VXEffectsDenoiseSettings settings = denoise ? denoise->settings() : VXEffectsDenoiseSettings{};
    if (!denoise || !denoise->enabled() || settings.isNeutral()) {
        out->reset(VXImageRetain(pixels));
        return kVXNoErr;
    }
    // The image's ID and the settings together name the result, so new pixels or a moved slider
    // both miss the kept copy. Only the latest result is kept.
    const QString key = QString::number(VXImageGetID(pixels)) + QLatin1Char(' ') + denoise->settingsKey();
    // Held until the denoised image is stored. A second render that asks meanwhile waits and then
    // takes the finished copy instead of computing the same one again.
    std::lock_guard<std::mutex> lock(mDenoiseMutex);
    if (mDenoisedKey == key && mDenoised) {
        out->reset(VXImageRetain(mDenoised.get()));
        return kVXNoErr;
    }
    // A render that finds no analysis (a photo opened with the noise
    // reduction on, a copy made for an export) makes it here, at 100 %.
    VXEffectsDenoiseAnalysisRef analysis;
    if (VXResult err = denoiseAnalysis(pixels, &analysis)) return err;
    VXImageOwner made;
    if (VXResult err = vxCreateImageLike(pixels, VXImageGetBounds(pixels), made.out()))
        return VX_LOG_EVENT(err);
    if (VXResult err = VXEffectsDenoiseFinish(pixels, *analysis, settings, made.get()))
        return VX_LOG_EVENT(err);
    VXImageSetName(made.get(), "PCStackCtrlr::denoised");
    // Retained once more for the member; the reference in made goes to the caller.
    mDenoised.reset(VXImageRetain(made.get()));
    mDenoisedKey = key;
    *out = std::move(made);
    return kVXNoErr;
}

// While the noise reduction is adjustable the strokes are not shown, so a change of its amounts
// does not bring a new heal each time. configureForEditing ends that state. The test asks for the
// groups only; a group may still hold no strokes.
bool PCStackCtrlr::showsRetouch() const {
    VXCoreStackBundleDenoiseAI* denoise = denoiseBundle();
    return (healingBrushGroup() || retouchGroup()) && !(denoise && denoise->isAdjustable());
}

// Makes the pixels for a render on the calling thread, denoised and then healed, and hands them
// over with a reference the caller must release. createRenderPixelsFor comes here for each render
// that does not wait for background heals.
VXResult PCStackCtrlr::createRenderPixels(VXImageRef* outPixels) {
    if (!outPixels) return VX_LOG_EVENT(kVXErrInternal);
    *outPixels = nullptr;
    VXImageOwner start;
    if (VXResult err = startPixels(&start)) return err;
    VXImageRef pixels = start.get();
    std::vector<VXCoreStackHealStrokeData> strokes;
    if (showsRetouch()) strokes = strokesFor(pixels);
    // Guards mHealCache, which the worker uses as well. It is taken after startPixels, so a long
    // noise reduction does not hold up a heal.
    std::lock_guard<std::mutex> lock(mHealMutex);
    if (strokes.empty()) {
        // Without strokes the kept heals are of no use, and the start pixels are the result.
        mHealCache.clear();
        *outPixels = start.release();
        return kVXNoErr;
    }
    return mHealCache.healedPixels(pixels, strokes, outPixels);
}

namespace {

// What a heal of `strokes` on `pixels` gives depends on.
QString healJobKey(VXImageRef pixels, const std::vector<VXCoreStackHealStrokeData>& strokes) {
    // The first line is the image's ID and each stroke adds a line: image 42 with strokes a and b
    // gives "42", "a", "b" on three lines. createRenderPixelsFor reads the first line back to
    // learn which pixels a heal was made of, so the ID has to stay there, alone on its line.
    QString key = QString::number(VXImageGetID(pixels));
    for (const VXCoreStackHealStrokeData& s : strokes)
        key += QLatin1Char('\n') + s.healKey();
    return key;
}

} // namespace

// Chooses the one render that may show an older heal while the worker makes the new one; healed is
// called when there is something newer to draw. An empty ID ends this and clears the callback, so
// a call already posted does nothing when it arrives.
void PCStackCtrlr::setBackgroundHeals(const QString& renderID, QObject* context,
                                      std::function<void()> healed) {
    mBackgroundHealRender = renderID;
    std::lock_guard<std::mutex> lock(mHealJobMutex);
    if (!mHealNotice) mHealNotice = std::make_shared<HealNotice>();
    mHealNotice->context = renderID.isEmpty() ? nullptr : context;
    mHealNotice->healed = renderID.isEmpty() ? std::function<void()>() : std::move(healed);
    // A QObject belongs to the thread that creates it, so the posted calls arrive on the thread of
    // the first call here. That thread needs a running event loop to receive them.
    if (!renderID.isEmpty() && !mHealNotifier) mHealNotifier = std::make_unique<QObject>();
}

// Queues a heal of the present strokes if it is not shown, running or waiting already. The result
// tells whether a heal is still to come, so a caller knows whether the picture will change again.
// A stack without background heals, or whose start pixels fail, only reports what is pending.
bool PCStackCtrlr::updateHealMaps() {
    // Without strokes shown there is nothing to heal (and the pixels with the
    // noise reduction are not made here, on the caller's thread).
    VXImageOwner start;
    if (mBackgroundHealRender.isEmpty() || !showsRetouch() || startPixels(&start)) return healsPending();
    VXImageRef pixels = start.get();
    std::vector<VXCoreStackHealStrokeData> strokes = strokesFor(pixels);
    QString key = healJobKey(pixels, strokes);
    std::lock_guard<std::mutex> lock(mHealJobMutex);
    // Renders ask for the same strokes again and again; without this test each of them would queue
    // its own heal.
    if (key == mHealShownKey || key == mHealRunningKey || (mHealNext && mHealNext->key == key))
        return !mHealRunningKey.isEmpty() || mHealNext.has_value();
    HealJob job;
    // The job holds its own reference, because the worker uses the pixels after start is gone.
    job.pixels.reset(VXImageRetain(pixels));
    job.strokes = std::move(strokes);
    job.key = std::move(key);
    // Only the newest strokes matter: a waiting heal is replaced.
    mHealNext = std::move(job);
    // The worker starts with the first heal and then serves all later ones. The job is put in
    // mHealNext before that, so a new worker finds it at its first test even if the notify comes
    // before it waits.
    if (!mHealWorker.joinable() &&
        !VXThreads::tryStart(&mHealWorker, "heal worker", [this] { healLoop(); })) {
        // No thread: healed here, as without background heals.
        HealJob now = std::move(*mHealNext);
        mHealNext.reset();
        VXImageOwner healed;
        // Taken here while mHealJobMutex is held. healLoop has let go of mHealMutex before it
        // takes the job mutex again, so the two can never wait for each other. Code that holds
        // mHealMutex must not ask for the job mutex.
        std::lock_guard<std::mutex> heal(mHealMutex);
        if (VXResult err = mHealCache.healedPixels(now.pixels.get(), now.strokes, healed.out())) {
            VX_LOG_EVENT(err);
            return false;
        }
        mHealShown = std::move(healed);
        mHealShownKey = std::move(now.key);
        mLastHealThread = std::this_thread::get_id();
        // Reported through the event queue like a heal of the worker, so the callback does not run
        // inside this call.
        postHealed();
        return false;
    }
    mHealJobCv.notify_all();
    return true;
}

bool PCStackCtrlr::healsPending() const {
    std::lock_guard<std::mutex> lock(mHealJobMutex);
    // A heal is pending from being queued until its result is stored: it waits in mHealNext first
    // and has its key in mHealRunningKey after that.
    return !mHealRunningKey.isEmpty() || mHealNext.has_value();
}

std::thread::id PCStackCtrlr::lastHealThread() const {
    std::lock_guard<std::mutex> lock(mHealJobMutex);
    return mLastHealThread;
}

// The worker's loop: take the waiting job, heal it without holding the job mutex, store the result
// under it. The heal uses mHealCache, so strokes healed before may not need to be done again.
void PCStackCtrlr::healLoop() {
    std::unique_lock<std::mutex> lock(mHealJobMutex);
    for (;;) {
        // The wait gives the mutex up while it sleeps and tests the condition again on waking, so
        // a wake-up without a job does no harm.
        mHealJobCv.wait(lock, [&] { return mHealQuit || mHealNext.has_value(); });
        if (mHealQuit) return;
        HealJob job = std::move(*mHealNext);
        mHealNext.reset();
        // Set before the mutex is released. From here on the job is no longer in mHealNext, and
        // only this key stops updateHealMaps from queuing the same strokes again.
        mHealRunningKey = job.key;
        // A heal can take long. With the mutex free, the view can go on queuing newer strokes and
        // fetching the last result.
        lock.unlock();
        VXImageOwner healed;
        VXResult err = kVXNoErr;
        {
            std::lock_guard<std::mutex> heal(mHealMutex);
            // A group may exist without a stroke that is switched on. The result is then the
            // pixels themselves, which replaces an older heal still shown.
            if (job.strokes.empty()) {
                mHealCache.clear();
                healed.reset(VXImageRetain(job.pixels.get()));
            } else {
                err = mHealCache.healedPixels(job.pixels.get(), job.strokes, healed.out());
            }
        }
        if (err) VX_LOG_EVENT(err);
        lock.lock();
        mHealRunningKey.clear();
        // After a failure the image shown and its key stay as they were. The key does not match
        // the new strokes, so the next updateHealMaps call can queue them again. Image and key are
        // stored together under the mutex, so a reader never gets one without the other.
        if (!err) {
            mHealShown = std::move(healed);
            mHealShownKey = job.key;
            mLastHealThread = std::this_thread::get_id();
        }
        // The view renders again once the newest strokes are healed (or
        // could not be); the notifier goes with the stack, and with it
        // what is still posted.
        if (!mHealNext && !mHealQuit) postHealed();
    }
}

// Calls the healed callback later on the notifier's thread. Both callers hold mHealJobMutex, which
// keeps mHealNotice from being replaced while it is copied here.
void PCStackCtrlr::postHealed() {
    if (!mHealNotifier) return;
    QMetaObject::invokeMethod(
        mHealNotifier.get(),
        [notice = std::weak_ptr<HealNotice>(mHealNotice)] {
            // The posted call holds only a weak pointer, so it does not keep the notice alive.
            // When the notice is gone, or setBackgroundHeals has cleared it, nothing is called.
            const std::shared_ptr<HealNotice> n = notice.lock();
            if (n && n->context && n->healed) n->healed();
        },
        Qt::QueuedConnection);
}

// For the render chosen in setBackgroundHeals this never waits for a heal: it returns the finished
// one or a stand-by picture and leaves the rest to the worker. Every other render, an export for
// one, is healed in full before it returns.
VXResult PCStackCtrlr::createRenderPixelsFor(const QString& renderID, VXImageRef* outPixels) {
    if (renderID.isEmpty() || renderID != mBackgroundHealRender) return createRenderPixels(outPixels);
    if (!outPixels) return VX_LOG_EVENT(kVXErrInternal);
    *outPixels = nullptr;
    VXImageOwner start;
    // createRenderPixels also covers the failure: it asks for the start pixels again and returns
    // their error.
    if (!showsRetouch() || startPixels(&start)) return createRenderPixels(outPixels);
    VXImageRef pixels = start.get();
    const QString key = healJobKey(pixels, strokesFor(pixels));
    {
        std::lock_guard<std::mutex> lock(mHealJobMutex);
        if (key == mHealShownKey && mHealShown) {
            *outPixels = VXImageRetain(mHealShown.get());
            return kVXNoErr;
        }
        // Until the heal is done: the last heal of these pixels, or the
        // pixels themselves.
        const bool sameBase = mHealShown && mHealShownKey.section(QLatin1Char('\n'), 0, 0) ==
                                                QString::number(VXImageGetID(pixels));
        *outPixels = VXImageRetain(sameBase ? mHealShown.get() : pixels);
    }
    // Called after the block above has released mHealJobMutex. updateHealMaps takes the same
    // mutex, and a std::mutex locked twice by one thread would never be granted.
    updateHealMaps();
    return kVXNoErr;
}

VXCoreStackBundleText* PCStackCtrlr::textBundle() const {
    return dynamic_cast<VXCoreStackBundleText*>(findBundle(QString::fromLatin1(PCModel::kBundleText)));
}

// Goes through the groups in processing order and returns the first match, so a class present in
// several groups is found in the earliest one.
VXCoreStackBundle* PCStackCtrlr::findBundle(const QString& classID) const {
    for (int32_t g = 0; g < groupCount(); ++g)
        if (VXCoreStackBundle* bundle = groupAtIndex(g)->nodeWithClassID(classID)) return bundle;
    return nullptr;
}

// Only searches and reports; no bundle or mask is changed. found tells a photo without sky, which
// is a success, from a search that failed.
VXResult PCStackCtrlr::findSky(const std::function<bool(int32_t kind)>& progress, bool* found) {
    if (found) *found = false;
    VXImageRef image = chromaPixels() ? chromaPixels() : base100Image();
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    std::shared_ptr<const VXEffectsSkyMask> sky;
    if (VXResult err = VXCoreStackGroupSky::findSky(image, progress, &sky)) return err;
    if (found) *found = sky && sky->found;
    return kVXNoErr;
}

// Replaces the bundle's mask by the sky found in the photo. A photo without sky still gets the
// bitmap and a success, with found false, so the caller has to look at found before it tells the
// user that there is a mask.
VXResult PCStackCtrlr::makeSkyMask(VXCoreStackBundle* bundle, bool* found,
                                   const std::function<bool(int32_t kind)>& progress) {
    if (found) *found = false;
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    if (!bundle->supportsMask()) return VX_LOG_EVENT(kVXErrNotSupported);
    VXImageRef image = chromaPixels() ? chromaPixels() : base100Image();
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    // The bitmap keeps the size the sky was found at and is laid over the
    // photo at 100 % by its scale.
    const VXRect bounds = VXImageGetBounds(image);
    std::shared_ptr<const VXEffectsSkyMask> sky;
    if (VXResult err = VXCoreStackGroupSky::findSky(image, progress, &sky)) return err;
    if (!sky) return VX_LOG_EVENT(kVXErrNoMemory);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = makeMask(bundle, group)) return err;
    const int32_t w = sky->bounds.width, h = sky->bounds.height;
    // The coverage holds one byte for each pixel of its bounds. A different length would make the
    // stored width and height describe data that is not there.
    if (w < 1 || h < 1 || sky->coverage.size() != size_t(w) * size_t(h)) return VX_LOG_EVENT(kVXErrInternal);
    // Works on a copy, so the group's own settings change only through loadInfo. The keys removed
    // below describe other kinds of mask; left in, they would be combined with the sky bitmap.
    CFRef<CFMutableDictionaryRef> info(vxstackcf::deepCopy(group->info()));
    for (const char* key : {"MaskGradients", "MaskBugs", "LineMasks", "MaskHasLuminosityMask", "MaskInverted",
                            "MaskBrush", "MaskQuickMask"})
        CFDictionaryRemoveValue(info.get(), vxstackcf::str(key).get());
    CFRef<CFMutableDictionaryRef> bitmap(vxstackcf::newDict());
    vxstackcf::setInt(bitmap.get(), "Width", w);
    vxstackcf::setInt(bitmap.get(), "Height", h);
    vxstackcf::setDouble(bitmap.get(), "X", bounds.x);
    vxstackcf::setDouble(bitmap.get(), "Y", bounds.y);
    // The bitmap's pixels for each pixel of the photo: a sky 1024 wide for a photo 4096 wide gives
    // 0.25. The max keeps the divisor from being 0.
    vxstackcf::setDouble(bitmap.get(), "Scale", double(w) / std::max(1, bounds.width));
    CFRef<CFDataRef> data(CFDataCreate(nullptr, sky->coverage.data(), CFIndex(sky->coverage.size())));
    vxstackcf::set(bitmap.get(), "Data", data.get());
    vxstackcf::set(info.get(), "MaskBitmap", bitmap.get());
    if (VXResult err = group->loadInfo(info.get())) return err;
    bundle->invalidate(2, 2);
    if (found) *found = sky->found;
    return kVXNoErr;
}

// Names the group a bundle is inserted into. The effects group is the answer for every class not
// listed here, unknown ones too, so the answer does not show that the bundle exists; insertBundle
// finds that out.
QString PCStackCtrlr::groupClassForBundle(const QString& classID) {
    if (classID == QLatin1String(PCModel::kBundleColorTone) ||
        classID == QLatin1String(PCModel::kBundleDenoiseAI) ||
        classID == QLatin1String(PCModel::kBundleTransform) ||
        classID == QLatin1String(PCModel::kBundleLensCorrection))
        return QString::fromLatin1(PCModel::kGroupDevelop);
    if (classID == QLatin1String(PCModel::kBundleFaceRetouch))
        return QString::fromLatin1(PCModel::kGroupPortrait);
    if (classID == QLatin1String(PCModel::kBundleSky)) return QString::fromLatin1(PCModel::kGroupSky);
    for (const CreativeRow& local : kLocal)
        if (classID == QLatin1String(local.classID)) return QString::fromLatin1(PCModel::kGroupAdjustment);
    return QString::fromLatin1(PCModel::kGroupEffects);
}

VXResult PCStackCtrlr::makeDenoiseBundle(VXCoreStackBundleDenoiseAI** outBundle) {
    if (!outBundle) return VX_LOG_EVENT(kVXErrInternal);
    *outBundle = denoiseBundle();
    if (*outBundle) return kVXNoErr;
    // Made off, at the end of the develop group, without becoming the
    // target: the panes go on editing what they edited.
    VXCoreStackBundle* target = targetBundle();
    VXCoreStackBundle* made = nullptr;
    if (VXResult err = insertBundle(QString::fromLatin1(PCModel::kGroupDevelop),
                                    QString::fromLatin1(PCModel::kBundleDenoiseAI), -1, &made))
        return err;
    // Only a successful insert moves the target, so the error return above has nothing to put
    // back.
    setTargetBundle(target);
    *outBundle = dynamic_cast<VXCoreStackBundleDenoiseAI*>(made);
    return *outBundle ? kVXNoErr : VX_LOG_EVENT(kVXErrInternal);
}

// Runs the noise reduction's operation and switches the bundle on, making the bundle first if
// needed. A caller may bring its own config to run this with other operations; without one a local
// config is used. progress chooses between apply and applyOps.
VXResult PCStackCtrlr::configureDenoiseAI(VXCoreStackConfig* config, bool adjustable, bool progress) {
    VXImageRef pixels = mChromaPixels ? mChromaPixels : mBase100Image;
    if (!pixels) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackBundleDenoiseAI* denoise = nullptr;
    if (VXResult err = makeDenoiseBundle(&denoise)) return err;
    CFRef<CFMutableDictionaryRef> before;
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = denoise->createInfoUndo(&info)) return VX_LOG_EVENT(err);
    // Takes over the settings as they were before the operation, which the failure branch below
    // loads again.
    before.reset(info);
    const bool wasAdjustable = denoise->isAdjustable();
    VXCoreStackConfig local;
    VXCoreStackConfig* run = config ? config : &local;
    auto* op = new PCStackConfigOpDenoiseAI();
    op->setStackCtrlr(this);
    op->setBundle(denoise);
    op->setSwitchesOn(true);
    VXResult err = run->addOp(op);
    // The config keeps the operation from addOp on, so the reference from new is given up here
    // whether it was accepted or not.
    op->Release();
    if (!err) {
        // Set before the operation runs: showsRetouch goes by it, so renders made meanwhile
        // already leave out the strokes, or show them.
        denoise->setAdjustable(adjustable);
        err = progress ? run->apply() : run->applyOps();
    }
    if (err) {
        // Cancelled or failed: the photo stays as it was.
        denoise->reloadInfo(before.get());
        // The adjustable state is put back on its own, beside the settings, so that the strokes
        // are shown or hidden as before.
        denoise->setAdjustable(wasAdjustable);
        stackChanged(true);
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    stackChanged(true);
    return kVXNoErr;
}

// Applies the config, if there is one, and returns its result. The steps after it run even when
// that failed, so the stack comes back to normal editing either way.
VXResult PCStackCtrlr::configureForEditing(VXCoreStackConfig* config, float) {
    const VXResult err = config ? config->apply() : kVXNoErr;
    // Editing again: the noise reduction's amounts are settled.
    if (VXCoreStackBundleDenoiseAI* denoise = denoiseBundle()) denoise->setAdjustable(false);
    // Leaving the adjustable state brings the strokes back into the renders, so everything drawn
    // before is out of date.
    invalidateAll();
    stackChanged(true);
    return err;
}

// Goes back to the photo's own working pixels, without the kept denoised image, and lets
// everything render again.
VXResult PCStackCtrlr::rebuildChromaPixels() {
    if (!mBase100Image) return VX_LOG_EVENT(kVXErrNullObject);
    {
        // Renders read the kept image and its key under this mutex, so both are cleared together
        // under it.
        std::lock_guard<std::mutex> lock(mDenoiseMutex);
        mDenoised.reset();
        mDenoisedKey.clear();
    }
    // The photo's own pixels in the working space again (made anew only
    // when other pixels took their place).
    if (mChromaPixels && VXImageGetID(mChromaPixels) == mOwnPixelsID) {
        invalidateAll();
        return kVXNoErr;
    }
    // Has to come first: configureImage takes pixels that differ from the base image for a
    // finished working image and would keep them.
    setChromaPixels(nullptr);
    return configureImage(nullptr);
}

// Measures the noise of the working image and derives the amounts the older noise reduction would
// use. Both outputs are set to 0 at the start, so a failing measurement leaves no old values in
// them.
VXResult PCStackCtrlr::classicNoiseAmounts(int32_t version, float* outLuma, float* outChroma) const {
    if (!outLuma || !outChroma) return VX_LOG_EVENT(kVXErrBadArgument);
    *outLuma = *outChroma = 0;
    VXImageRef image = mChromaPixels ? mChromaPixels : mBase100Image;
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    const auto curve = VXEffectsToneCurve::forProfile(colorProfile());
    VXEffectsDevelopNoise noise;
    if (VXResult err = VXEffectsDevelopMeasureNoise(image, *curve, &noise)) return err;
    VXEffectsDevelopSettings settings;
    // Each version other than 1 is treated as 0.
    settings.denoiseVersion = version == 1 ? 1 : 0;
    VXEffectsDevelopSetClassicNoiseAmounts(noise, &settings);
    *outLuma = settings.denoiseLuma;
    *outChroma = settings.denoiseChroma;
    return kVXNoErr;
}

// Sets the white balance so that the spot at x, y becomes neutral. The position is in the working
// image's pixels. The gains go into the stack's tone bundle, which is made at the front of the
// develop group when there is none.
VXResult PCStackCtrlr::setCustomWB(float x, float y) {
    VXImageRef image = mChromaPixels ? mChromaPixels : mBase100Image;
    // The finite test comes before the conversion to int32_t, which is undefined for NaN and
    // infinity.
    if (!image || !std::isfinite(x) || !std::isfinite(y)) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect b = VXImageGetBounds(image);
    const int32_t px = int32_t(std::floor(x)), py = int32_t(std::floor(y));
    VXRect area;
    // The spot is a square of 5 x 5 pixels, cut at the photo's edge. In a photo that starts at 0,
    // 0, a click at 0.6, 10.2 gives px 0 and py 10; the columns -2 to 2 are cut to 0 to 2, which
    // leaves 3 x 5 = 15 pixels. The clicked pixel itself has to lie in the photo.
    if (!VXRectIntersect(VXRect{px - 2, py - 2, 5, 5}, b, &area) || !VXRectContains(b, VXRect{px, py, 1, 1}))
        return VX_LOG_EVENT(kVXErrInternal);
    VXCorePixels pixels;
    if (VXResult err = vxReadPixels(image, area, &pixels)) return err;
    if (pixels.colorPlanes() < 3) return VX_LOG_EVENT(kVXErrInternal);
    const auto curve = VXEffectsToneCurve::forProfile(colorProfile());
    double mean[3] = {0, 0, 0};
    const size_t n = size_t(area.width) * size_t(area.height);
    // Adds up decoded values, since the stored ones follow the profile's curve and their average
    // would not be that of the light. Further planes, such as transparency, are stepped over. The
    // sums are not divided by n: only their ratios are used below, where n would cancel out.
    for (size_t i = 0; i < n; ++i)
        for (int32_t c = 0; c < 3; ++c)
            mean[c] += curve->decode(pixels.samples[i * size_t(pixels.planes) + size_t(c)]);
    // Each sum is a divisor below. The negated form also refuses NaN.
    if (!(mean[0] > 0 && mean[1] > 0 && mean[2] > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
    const float* w = curve->lumaWeights();
    const double luma = w[0] * mean[0] + w[1] * mean[1] + w[2] * mean[2];
    // Each gain brings its channel to the spot's brightness. With weights of 0.25, 0.5 and 0.25
    // and sums of 2, 4 and 4, luma is 3.5 and the gains are 1.75, 0.875 and 0.875; every channel
    // then gives 3.5, a grey as bright as before.
    const float gains[3] = {float(luma / mean[0]), float(luma / mean[1]), float(luma / mean[2])};
    auto* tone =
        dynamic_cast<VXCoreStackBundleColorTone*>(findBundle(QString::fromLatin1(PCModel::kBundleColorTone)));
    if (!tone) {
        VXCoreStackBundle* made = nullptr;
        if (VXResult err = insertBundle(QString::fromLatin1(PCModel::kGroupDevelop),
                                        QString::fromLatin1(PCModel::kBundleColorTone), 0, &made))
            return err;
        tone = dynamic_cast<VXCoreStackBundleColorTone*>(made);
        if (!tone) return VX_LOG_EVENT(kVXErrInternal);
    }
    tone->setCustomWBGains(gains);
    return kVXNoErr;
}

// Makes an empty stack of the same kind with this one's photo data: lens, as-shot white, preview,
// linear info and raw data. The denoised image and the heals are not handed on, so the copy makes
// its own when it renders. The caller owns the new stack.
VXCoreStackCtrlr* PCStackCtrlr::makeNewInstance() const {
    auto* copy = new PCStackCtrlr();
    copy->mLensCorrection = mLensCorrection;
    copy->mWorkingSpace = mWorkingSpace;
    copy->mLens = mLens;
    copy->mHasAsShot = mHasAsShot;
    copy->mAsShotKelvin = mAsShotKelvin;
    copy->mAsShotTint = mAsShotTint;
    copy->setMatchPreview(mMatchPreview.get(), mMatchPreviewProfile.get());
    // The setters retain what they are given. Copying these two pointers directly would have both
    // destructors release one reference.
    copy->setLinearImageInfo(mLinearInfo);
    copy->setRawData(mRawData);
    return copy;
}

void PCStackCtrlr::setLinearImageInfo(VXLinearImageInfo* info) {
    if (info == mLinearInfo) return;
    // The new info is retained before the old one is released, so an object reachable only through
    // the old one survives the exchange.
    VXLinearImageInfoRetain(info);
    VXLinearImageInfoRelease(mLinearInfo);
    mLinearInfo = info;
}

void PCStackCtrlr::setMatchPreview(VXImageRef preview, VXColorProfileRef profile) {
    // Both owners take a reference of their own; null clears them.
    mMatchPreview.reset(preview ? VXImageRetain(preview) : nullptr);
    mMatchPreviewProfile.reset(profile ? VXColorProfileRetain(profile) : nullptr);
}

// Stores the white the camera recorded. Values that are not finite, or a temperature of 0 or
// below, mean that there is none: the flag goes off and the old numbers are no longer given out.
void PCStackCtrlr::setAsShotWhite(float kelvin, float tint) {
    mHasAsShot = std::isfinite(kelvin) && std::isfinite(tint) && kelvin > 0;
    if (!mHasAsShot) return;
    mAsShotKelvin = std::clamp(kelvin, VXCoreFilterRAWDecodeStage2::kTempKelvinMin,
                               VXCoreFilterRAWDecodeStage2::kTempKelvinMax);
    // Values out of range are limited, not refused: a tint of 180 is stored as 150.
    mAsShotTint = std::clamp(tint, -150.0f, 150.0f);
}

// Returns false and leaves both outputs alone when no as-shot white is known. Either pointer may
// be null.
bool PCStackCtrlr::asShotWhite(float* kelvin, float* tint) const {
    if (!mHasAsShot) return false;
    if (kelvin) *kelvin = mAsShotKelvin;
    if (tint) *tint = mAsShotTint;
    return true;
}

// Names the lens and camera from the metadata first and from the raw data second. One model name,
// of camera or lens, is enough to count. Not finding any is common and not logged; lens then holds
// whatever the metadata gave.
VXResult PCStackCtrlr::originalLensData(VXLumoraLensQuery* lens) const {
    if (!lens) return VX_LOG_EVENT(kVXErrInternal);
    auto named = [](const VXLumoraLensQuery& q) { return !q.cameraModel.empty() || !q.lensModel.empty(); };
    *lens = mLens;
    if (named(mLens)) return kVXNoErr;
    // A raw file says itself what the metadata left out.
    if (const auto* raw = static_cast<const VXLumoraRawData*>(VXDocRawDataGetLumoraData(mRawData));
        raw && named(raw->lens)) {
        *lens = raw->lens;
        return kVXNoErr;
    }
    return kVXErrNotFound;
}

void PCStackCtrlr::setRawData(VXDocRawDataRef raw) {
    if (raw == mRawData) return;
    VXDocRawDataRetain(raw);
    // exchange stores the new pointer before the old data is released, so mRawData never points to
    // something already given up.
    VXDocRawDataRelease(std::exchange(mRawData, raw));
}

// Answers no in one case only: there is raw data, it neither carries a lens correction nor has one
// applied, and its lens is not known. A photo without raw data is always allowed.
bool PCStackCtrlr::rawDataAllowsLensProfile() const {
    const auto* raw = static_cast<const VXLumoraRawData*>(VXDocRawDataGetLumoraData(mRawData));
    if (!raw || raw->lensCorrectionApplied || raw->lensCorrection) return true;
    return raw->lensKnown;
}
