// The sky replacement: its filter, the cache of found skies and the sky
// group's replacement.

#include "vx/framework/VXCoreFilterSky.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <mutex>
#include <thread>

#include "VXCoreFilterAssets.h"
#include "VXCoreFilterRegistry.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackCtrlr.h"

using vxcreative::readColor;

namespace {

// Support kinds of the sky extras: the standard pictures and their small
// copies.
constexpr int32_t kSkiesLarge = 26, kSkiesSmall = 25;

const QStringList& skySuffixes() {
    static const QStringList s{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".png"),
                               QStringLiteral(".tif"), QStringLiteral(".tiff")};
    return s;
}

// The sky picture named by the keys; the small copy for renders at 25 % or
// less. Null (logged once) when there is none.
VXCoreFilterPictureRef skyPicture(const QString& category, const QString& name, bool user, float scale) {
    if (name.isEmpty()) return {};
    QString path;
    if (scale > 0 && scale <= 0.25f)
        path = VXCoreFilterCreative::assetPath(kSkiesSmall, user, category, name, skySuffixes());
    if (path.isEmpty())
        path = VXCoreFilterCreative::assetPath(kSkiesLarge, user, category, name, skySuffixes());
    if (path.isEmpty()) {
        vxCoreFilterLogOnce(QStringLiteral("The sky \"%1\" (category \"%2\") is not in the extras; the photo "
                                           "is left as it is.")
                                .arg(name, category));
        return {};
    }
    // A sky is decoded at most 4096 pixels a side, however large the file.
    return vxCoreFilterLoadPicture(path, "sky", 4096);
}

VXCoreFilterPictureRef skyPictureOf(const VXCoreFilter& f) {
    return skyPicture(f.paramString("SkyCategoryName"), f.paramString("SkyTextureName"),
                      f.paramBool("SkyUserTexture"), f.scaleFactor());
}

VXEffectsSky skyOf(const VXCoreFilter& f) {
    VXEffectsSky s;
    s.shiftHorizon = f.paramFloat("SkyShiftHorizon");
    s.opacity = f.paramFloat("SkyOpacity", 1);
    s.scale = f.paramFloat("SkyScale");
    s.flipHorizontal = f.paramInt("SkyFlipHorizontal") != 0;
    s.warmth = f.paramFloat("SkyWarmth");
    s.brightness = f.paramFloat("SkyBrightness");
    s.haze = f.paramFloat("SkyHaze");
    s.blurAmount = f.paramFloat("SkyBlurAmount");
    s.blurAngle = std::clamp(f.paramInt("SkyBlurAngle"), -180, 180);
    s.lighting = f.paramBool("SkyLightingEnable", true);
    s.lightingMode = f.paramInt("SkyLightingMode");
    readColor(f, "SkyLightingColor", s.lightingColor);
    s.lightingAmount = f.paramFloat("SkyLightingAmount", 0.5f);
    s.lightingDistance = f.paramFloat("SkyLightingDistance", 0.5f);
    s.reflection = f.paramBool("SkyReflectionEnable");
    s.reflectionMode = f.paramInt("SkyReflectionMode");
    s.reflectionAmount = f.paramFloat("SkyReflectionAmount", 0.5f);
    s.reflectionShift = f.paramFloat("SkyReflectionShift");
    return s;
}

// Found skies by the photo's fingerprint and size: a few, the latest kept.
struct CachedMask {
    uint64_t fingerprint;
    VXRect bounds;
    std::shared_ptr<const VXEffectsSkyMask> mask;
};
std::mutex gCacheLock;
std::list<CachedMask> gCache;
constexpr size_t kCacheEntries = 6;
// Renders smaller than this (long side, pixels) take their sky from a copy
// of the photo this large.
constexpr int32_t kSmallestSearch = 512;

// The cached sky of the key, moved to the front (null when none).
std::shared_ptr<const VXEffectsSkyMask> cachedMask(uint64_t fingerprint, const VXRect& bounds) {
    std::lock_guard<std::mutex> lock(gCacheLock);
    for (auto it = gCache.begin(); it != gCache.end(); ++it)
        if (it->fingerprint == fingerprint && it->bounds.x == bounds.x && it->bounds.y == bounds.y &&
            it->bounds.width == bounds.width && it->bounds.height == bounds.height) {
            gCache.splice(gCache.begin(), gCache, it);
            return gCache.front().mask;
        }
    return {};
}

void rememberMask(uint64_t fingerprint, const VXRect& bounds, std::shared_ptr<const VXEffectsSkyMask> mask) {
    std::lock_guard<std::mutex> lock(gCacheLock);
    gCache.push_front({fingerprint, bounds, std::move(mask)});
    while (gCache.size() > kCacheEntries)
        gCache.pop_back();
}

// The keys the two resets restore, with their defaults.
struct FloatKey {
    const char* key;
    float value;
};
const FloatKey kSkyFloats[] = {{"SkyShiftHorizon", 0}, {"SkyOpacity", 1},    {"SkyScale", 0},
                               {"SkyWarmth", 0},       {"SkyBrightness", 0}, {"SkyHaze", 0},
                               {"SkyBlurAmount", 0}};
const FloatKey kForegroundFloats[] = {{"SkyLightingAmount", 0.5f},
                                      {"SkyLightingDistance", 0.5f},
                                      {"SkyReflectionAmount", 0.5f},
                                      {"SkyReflectionShift", 0}};

} // namespace

VXCoreFilterSky::VXCoreFilterSky() : VXCoreFilterCreative(QStringLiteral("VXCoreFilterSky")) {}

bool VXCoreFilterSky::isNeutral() const {
    return VXEffectsSkyIsNeutral(skyOf(*this)) || !skyPictureOf(*this);
}

std::shared_ptr<const VXEffectsSkyMask> VXCoreFilterSky::skyMaskOf(VXImageRef image) {
    if (!image) return {};
    const uint64_t fingerprint = VXEffectsSkyFingerprint(image);
    const VXRect bounds = VXImageGetBounds(image);
    if (auto cached = cachedMask(fingerprint, bounds)) return cached;
    auto mask = std::make_shared<VXEffectsSkyMask>();
    if (VXEffectsSkyFindMask(image, mask.get())) return {};
    if (!mask->found)
        vxCoreFilterLogOnce(
            QStringLiteral("No sky was found in the photo (%1 x %2, fingerprint %3); it is left "
                           "as it is.")
                .arg(bounds.width)
                .arg(bounds.height)
                .arg(fingerprint, 16, 16, QLatin1Char('0')));
    rememberMask(fingerprint, bounds, mask);
    return mask;
}

std::shared_ptr<const VXEffectsSkyMask> VXCoreFilterSky::skyMaskOfSource(VXImageRef source,
                                                                         const VXRect& bounds) {
    if (!source || bounds.width < 1 || bounds.height < 1) return {};
    // Keyed by the photo's fingerprint with the render's size folded in.
    const uint64_t fingerprint =
        VXEffectsSkyFingerprint(source) ^
        (0x9e3779b97f4a7c15ull * (uint64_t(uint32_t(bounds.width)) << 32 | uint32_t(bounds.height)));
    if (auto cached = cachedMask(fingerprint, bounds)) return cached;
    const VXRect from = VXImageGetBounds(source);
    // A thumbnail's few pixels no longer show a sky's shape (its border,
    // its smooth rows): its mask is the one found on a larger copy of the
    // photo, brought down to its size, so it shows the sky the preview
    // shows.
    const int32_t side = std::max(bounds.width, bounds.height),
                  sourceSide = std::max(from.width, from.height);
    if (side < kSmallestSearch && sourceSide > side) {
        const double k = std::min(1.0, double(kSmallestSearch) / sourceSide);
        const VXRect larger{0, 0, std::max(1, int32_t(std::lround(from.width * k))),
                            std::max(1, int32_t(std::lround(from.height * k)))};
        const std::shared_ptr<const VXEffectsSkyMask> found = skyMaskOfSource(source, larger);
        if (!found) return {};
        auto mask = std::make_shared<VXEffectsSkyMask>();
        if (VXEffectsSkyResizeMask(*found, bounds, mask.get())) return {};
        rememberMask(fingerprint, bounds, mask);
        return mask;
    }
    VXImageOwner scaled;
    if (from.width != bounds.width || from.height != bounds.height)
        if (VXImageCreateScaledImage2(source, bounds.width, bounds.height, scaled.out())) return {};
    auto mask = std::make_shared<VXEffectsSkyMask>();
    if (VXEffectsSkyFindMask(scaled ? scaled.get() : source, mask.get())) return {};
    mask->bounds = bounds;
    if (!mask->found)
        vxCoreFilterLogOnce(QStringLiteral("No sky was found in the photo (%1 x %2); it is left as it is.")
                                .arg(from.width)
                                .arg(from.height));
    rememberMask(fingerprint, bounds, mask);
    return mask;
}

void VXCoreFilterSky::setSourceImage(VXImageRef source) {
    mSource.reset(source ? VXImageRetain(source) : nullptr);
}

void VXCoreStackBundleSky::prepareFilter(const VXCoreStackCreateImageParams& params, VXCoreStackItem* item,
                                         VXCoreFilter* filter, VXCoreImage* input) {
    VXCoreStackBundleEffect::prepareFilter(params, item, filter, input);
    auto* sky = dynamic_cast<VXCoreFilterSky*>(filter);
    VXCoreStackCtrlr* stack = stackCtrlr();
    if (!sky || !stack) return;
    sky->setSourceImage(stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image());
    if (VXCoreStackMaskGroup* mask = maskGroup()) sky->setEdge(mask->edgeShift(), mask->edgeFade());
}

void VXCoreFilterSky::clearMaskCache() {
    std::lock_guard<std::mutex> lock(gCacheLock);
    gCache.clear();
}

VXResult VXCoreFilterSky::renderCreative(VXImageRef input, VXImageRef output,
                                         const VXEffectsRenderOptions& options) {
    const VXCoreFilterPictureRef picture = vxCoreFilterPictureInColors(skyPictureOf(*this), colorProfile());
    if (!picture) return VX_LOG_EVENT(kVXErrInternal);
    // The photo's own sky when the render's image has the photo's shape;
    // else (a crop before the sky) the input's.
    std::shared_ptr<const VXEffectsSkyMask> mask;
    const VXRect in = VXImageGetBounds(input);
    if (mSource) {
        const VXRect src = VXImageGetBounds(mSource.get());
        // The same shape within 1 % or, for a small render whose sides
        // were rounded to whole pixels, within a pixel.
        const double height = double(in.width) * src.height / std::max(1, src.width);
        if (std::abs(height - in.height) <= std::max(1.0, 0.01 * in.height))
            mask = skyMaskOfSource(mSource.get(), in);
    }
    if (!mask) mask = skyMaskOf(input);
    if (!mask) return VX_LOG_EVENT(kVXErrNoMemory);
    if (!mask->found) {
        // No sky: the photo as it is, to the byte.
        VXRect common;
        if (!VXRectIntersect(VXImageGetBounds(input), VXImageGetBounds(output), &common)) return kVXNoErr;
        const VXResult err = VXImageBlit(input, common, output, common, kVXBlitCopy);
        return err ? VX_LOG_EVENT(err) : kVXNoErr;
    }
    if (mEdgeShift != 0 || mEdgeFade != 100) {
        VXEffectsSkyMask shaped = *mask;
        VXEffectsSkyShapeEdge(&shaped, mEdgeShift, mEdgeFade);
        return VXEffectsSkyRender(input, output, *picture, shaped, skyOf(*this), options);
    }
    return VXEffectsSkyRender(input, output, *picture, *mask, skyOf(*this), options);
}

bool VXCoreFilterSky::updateTextureImage(VXCoreStackItem* item) {
    if (!item) return false;
    // The colour is the mean of the picture's bottom: its small copy, where
    // there is one, tells it as well and is read in a fraction of the time
    // (a sky previewed from the open list reads it on the spot).
    const VXCoreFilterPictureRef picture =
        skyPicture(item->paramString("SkyCategoryName"), item->paramString("SkyTextureName"),
                   item->paramBool("SkyUserTexture"), 0.25f);
    if (!picture) return false;
    float rgb[3];
    VXEffectsSkyLightingColor(*picture, rgb);
    item->setParamVXVec3F("SkyLightingColor", VXVec3F{rgb[0], rgb[1], rgb[2]});
    return true;
}

void VXCoreFilterSky::resetSky(VXCoreStackItem* item) {
    if (!item) return;
    for (const FloatKey& k : kSkyFloats)
        item->setParamFloat(k.key, k.value);
    item->setParamInt("SkyBlurAngle", 0);
    item->setParamInt("SkyFlipHorizontal", 0);
}

void VXCoreFilterSky::resetForeground(VXCoreStackItem* item) {
    if (!item) return;
    for (const FloatKey& k : kForegroundFloats)
        item->setParamFloat(k.key, k.value);
    item->setParamBool("SkyLightingEnable", true);
    item->setParamInt("SkyLightingMode", 0);
    item->setParamBool("SkyReflectionEnable", false);
    item->setParamInt("SkyReflectionMode", 0);
    if (!updateTextureImage(item)) item->setParamVXVec3F("SkyLightingColor", VXVec3F{1, 1, 1});
}

// ---- the sky group ------------------------------------------------------------------------

VXResult VXCoreStackGroupSky::findSky(VXImageRef photo, const std::function<bool(int32_t)>& progress,
                                      std::shared_ptr<const VXEffectsSkyMask>* outMask) {
    if (outMask) outMask->reset();
    if (!photo || !outMask) return VX_LOG_EVENT(kVXErrInternal);
    // Held while the search runs beside the caller's progress.
    VXImageOwner image(VXImageRetain(photo));
    std::atomic<bool> cancelled{false};
    auto report = [&](int32_t kind) {
        if (progress && progress(kind)) cancelled = true;
        return cancelled.load();
    };
    if (report(kProgressBegin)) {
        report(kProgressEnd);
        return kVXErrCancelled;
    }
    // On a copy of at most 2,048 pixels a side (the renders find it at their
    // own scale, from the cache when they can). The search runs on a thread
    // of its own, which ends the progress, while the caller is told the
    // progress shows (where it may run it until then).
    VXResult searched = kVXNoErr;
    std::shared_ptr<const VXEffectsSkyMask> mask;
    auto search = [&] {
        const VXRect bounds = VXImageGetBounds(image.get());
        const double k = std::min(1.0, 2048.0 / std::max(1, std::max(bounds.width, bounds.height)));
        VXImageOwner probe;
        if (k < 1)
            searched = VXImageCreateScaledImage2(image.get(), std::max(1, int32_t(bounds.width * k)),
                                                 std::max(1, int32_t(bounds.height * k)), probe.out());
        if (!searched) {
            mask = VXCoreFilterSky::skyMaskOf(probe ? probe.get() : image.get());
            if (!mask) searched = kVXErrNoMemory;
        }
        report(kProgressEnd);
    };
    std::thread worker;
    if (VXThreads::tryStart(&worker, "finding the sky", search)) {
        report(kProgressIndeterminate);
        worker.join();
    } else {
        search();
    }
    if (cancelled) return kVXErrCancelled;
    if (searched) return VX_LOG_EVENT(searched);
    *outMask = std::move(mask);
    return kVXNoErr;
}

VXResult VXCoreStackGroupSky::replaceSky(VXCoreStackCtrlr* stack, VXCoreStackBundle** outBundle,
                                         const std::function<bool(int32_t)>& progress, bool* found) {
    if (outBundle) *outBundle = nullptr;
    if (found) *found = false;
    if (!stack || !outBundle) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRef photo = stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image();
    if (!photo) return VX_LOG_EVENT(kVXErrInternal);
    // Held while the search runs beside the caller's progress.
    VXImageOwner image(VXImageRetain(photo));
    VXCoreStackNode* node = nullptr;
    if (VXResult err = VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle,
                                                         QString::fromLatin1(PCModel::kBundleSky), &node))
        return err;
    VXCoreStackBundleOwner bundle(static_cast<VXCoreStackBundle*>(node));
    bundle.get()->setClassID(QString::fromLatin1(PCModel::kBundleSky));
    bundle.get()->setUniqueID(stack->newNodeID());
    if (VXCoreStackItem* item = bundle.get()->stackItemAtIndex(0)) {
        item->setParamCFString("SkyCategoryName", vxstackcf::str(VXCoreFilterSky::defaultCategory()).get());
        item->setParamCFString("SkyTextureName", vxstackcf::str(VXCoreFilterSky::defaultTexture()).get());
        item->setParamBool("SkyUserTexture", false);
        VXCoreFilterSky::updateTextureImage(item);
    }

    std::shared_ptr<const VXEffectsSkyMask> mask;
    if (VXResult err = findSky(image.get(), progress, &mask)) return err;
    if (found) *found = mask && mask->found;
    *outBundle = bundle.release();
    return kVXNoErr;
}

// ---- registration -------------------------------------------------------------------------

const std::vector<VXCoreFilterBuiltin>& vxCoreFilterSkyBuiltins() {
    using P = VXCoreFilterParamSpec;
    auto unit = [](const char* key, double def = 0) { return P{key, "float", {def}, true, -1, 1}; };
    auto frac = [](const char* key, double def = 0) { return P{key, "float", {def}, true, 0, 1}; };
    static const std::vector<VXCoreFilterBuiltin> builtins = {
        {QStringLiteral("VXCoreFilterSky"),
         [] { return new VXCoreFilterSky(); },
         {P{"SkyCategoryName", "string", {}, false, 0, 0, ""},
          P{"SkyTextureName", "string", {}, false, 0, 0, ""},
          P{"SkyUserTexture", "bool", {0}},
          unit("SkyShiftHorizon"),
          frac("SkyOpacity", 1),
          frac("SkyScale"),
          P{"SkyFlipHorizontal", "int", {0}, true, 0, 1},
          unit("SkyWarmth"),
          unit("SkyBrightness"),
          frac("SkyHaze"),
          frac("SkyBlurAmount"),
          P{"SkyBlurAngle", "int", {0}, true, -180, 180},
          P{"SkyLightingEnable", "bool", {1}},
          P{"SkyLightingMode", "int", {0}, true, 0, 1},
          P{"SkyLightingColor", "vec3", {1.0, 1.0, 1.0}},
          frac("SkyLightingAmount", 0.5),
          frac("SkyLightingDistance", 0.5),
          P{"SkyReflectionEnable", "bool", {0}},
          P{"SkyReflectionMode", "int", {0}, true, 0, 6},
          frac("SkyReflectionAmount", 0.5),
          unit("SkyReflectionShift")}},
    };
    return builtins;
}
