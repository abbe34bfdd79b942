/*
 * Holds a photo's edit settings as an ordered list of groups, each with bundles, and renders the
 * photo through them. A render takes a scaled and turned base image from a cache, then passes it
 * through the enabled bundles in order, each one's output being the next one's input. Changes to
 * pixels, orientation or groups empty that cache and invalidate the bundles; listeners are told by
 * change messages. The settings travel as an XML property list, which is also how a stack is
 * copied. Pixels should be loaded before an archive, because loading an archive fits its sizes to
 * them.
 */
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackMaskBrush.h"

#include "vx/framework/VXCoreStackOrientation.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackArchive.h"
#include "vx/framework/VXCoreFilter.h"

using namespace vxstackcf;

// ---- bundle infos ------------------------------------------------------------

namespace {
// Function-local statics are built on first use, so a registration made during static
// initialisation in another source file finds both the mutex and the map ready.
std::mutex& infoMutex() {
    static std::mutex m;
    return m;
}
std::map<QString, VXCoreStackBundleInfoMgr*>& infoMgrs() {
    static std::map<QString, VXCoreStackBundleInfoMgr*> m; // one reference each, kept for the process
    return m;
}
} // namespace

// The result points into this manager's own list. It stays valid while the manager lives and that
// list isn't changed.
const VXCoreStackBundleInfo* VXCoreStackBundleInfoMgr::infoWithClassID(const QString& classID) const {
    for (const VXCoreStackBundleInfo& info : mInfos)
        if (info.classID == classID) return &info;
    return nullptr;
}

// Registering the same manager twice for a group class is harmless: the second call returns before
// taking another reference.
VXResult VXCoreStackCtrlr::registerBundleInfoMgr(const QString& groupClassID, VXCoreStackBundleInfoMgr* mgr) {
    if (groupClassID.isEmpty() || !mgr) return VX_LOG_EVENT(kVXErrInternal);
    std::lock_guard<std::mutex> lock(infoMutex());
    VXCoreStackBundleInfoMgr*& slot = infoMgrs()[groupClassID];
    if (slot == mgr) return kVXNoErr;
    // A replaced manager stays alive: infos handed out earlier point into it.
    slot = VXCoreRetain(mgr);
    return kVXNoErr;
}

const VXCoreStackBundleInfo* VXCoreStackCtrlr::bundleInfoWithClassID(VXCoreStackGroup* group,
                                                                     const QString& classID) const {
    return group ? bundleInfoWithClassIDStatic(group->classID(), classID) : nullptr;
}

const VXCoreStackBundleInfo* VXCoreStackCtrlr::bundleInfoWithClassIDStatic(const QString& groupClassID,
                                                                           const QString& classID) {
    // An unsupported class is answered like an unknown one, with null, and the registry isn't
    // locked for it.
    if (!PCModel::isBundleSupported(classID)) return nullptr;
    std::lock_guard<std::mutex> lock(infoMutex());
    auto it = infoMgrs().find(groupClassID);
    return it == infoMgrs().end() ? nullptr : it->second->infoWithClassID(classID);
}

// On success the caller owns one reference to the new bundle; on failure bundle is null. The
// enabled state and the default both come from the info, so a fresh bundle starts in its default
// state.
VXResult VXCoreStackCtrlr::createBundleInstance(const VXCoreStackBundleInfo* info,
                                                VXCoreStackBundle*& bundle) {
    bundle = nullptr;
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackNode* node = nullptr;
    const VXResult err = VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, info->classID, &node);
    if (err) return err;
    bundle = static_cast<VXCoreStackBundle*>(node);
    bundle->setClassID(info->classID);
    bundle->setDisplayName(info->displayName);
    bundle->setFlags(info->flags);
    bundle->setDefaultEnabled(info->defaultEnabled);
    bundle->setEnabled(info->defaultEnabled);
    const QString blending = QString::fromLatin1(kVXCoreFilterBlendingOptionsClass);
    // The blending filter is added when the bundle doesn't already carry one, so a bundle that
    // creates its own doesn't end up with two.
    if (info->blendingOptions && !bundle->stackItemWithClassID(blending)) {
        if (VXResult added = bundle->insertFilterWithClassNameAtIndex(blending, -1)) {
            VXCoreRelease(bundle);
            bundle = nullptr;
            return VX_LOG_EVENT(added);
        }
    }
    return kVXNoErr;
}

// ---- change messages --------------------------------------------------------------

VXCoreStackChangeMsg::Change& VXCoreStackChangeMsg::Changes::add() {
    // The first change is stored inside the object, so a message with a single change needs no
    // vector. The second add() moves it to mMore[0] and returns mMore[1]; from then on mMore isn't
    // empty and later calls go straight to emplace_back(). The returned reference must be used
    // before the next add(), which can move the changes elsewhere.
    if (mMore.empty() && mCount == 0) {
        mCount = 1;
        return mOne;
    }
    if (mMore.empty()) {
        mMore.reserve(4);
        mMore.push_back(std::move(mOne));
        mOne = Change();
        mCount = 0;
    }
    return mMore.emplace_back();
}

// Records the node's IDs instead of a pointer, so the message can outlive the node. A null node
// leaves the IDs empty, as for a change to the whole stack. The old info is retained and released
// with the change.
void VXCoreStackChangeMsg::addChange(int32_t kind, VXCoreStackNode* node, CFDictionaryRef oldInfo) {
    Change& change = mChanges.add();
    change.kind = kind;
    if (node) {
        change.classID = node->classID();
        change.uniqueID = node->uniqueID();
        if (node->nodeKind() == kVXCoreStackNodeBundle) {
            if (VXCoreStackGroup* group = static_cast<VXCoreStackBundle*>(node)->group())
                change.groupClassID = group->classID();
        }
    }
    if (oldInfo) change.oldInfo = CFRef<CFDictionaryRef>::retain(oldInfo);
}

// Filled in by rotate() when it turns a crop bundle. The width and height are the model size after
// the turn.
void VXCoreStackChangeMsg::setCropRotation(int32_t previousOrientation, int32_t orientation, int32_t width,
                                           int32_t height) {
    mCropChanged = true;
    mPreviousOrientation = previousOrientation;
    mOrientation = orientation;
    mWidth = width;
    mHeight = height;
}

// ---- controller ------------------------------------------------------------------

VXCoreStackCtrlr::VXCoreStackCtrlr() : mModelID(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

VXCoreStackCtrlr::~VXCoreStackCtrlr() {
    for (VXCoreStackGroup* group : mGroups) {
        // A group may be held elsewhere and outlive the controller, so its back pointer is cleared
        // before the reference goes.
        group->setStackCtrlr(nullptr);
        group->Release();
    }
    dropBaseImages();
    VXImageRelease(mBase100Image);
    VXImageRelease(mChromaPixels);
    VXImageRelease(mRetouchOriginal);
    VXColorProfileRelease(mProfile);
    VXColorProfileRelease(mBaseProfile);
}

void VXCoreStackCtrlr::setRetouchOriginal(VXImageRef image) {
    if (image) VXImageRetain(image);
    VXImageRelease(mRetouchOriginal);
    mRetouchOriginal = image;
}

// The model is configured before the image, and mConfigured is set after both succeeded. An error
// from either is returned as it is.
VXResult VXCoreStackCtrlr::configure2(IVXCoreStackProgress* progress) {
    VXResult err = configureModel();
    if (err) return err;
    err = configureImage(progress);
    if (err) return err;
    mConfigured = true;
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::configureModel() {
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::configureImage(IVXCoreStackProgress*) {
    if (!mBase100Image) return VX_LOG_EVENT(kVXErrInternal);
    // Without separate render pixels the base image is rendered from. Pixels already set by
    // loadImage() are kept.
    if (!mChromaPixels) setChromaPixels(mBase100Image);
    return kVXNoErr;
}

// Takes over the base image, the render pixels, the profiles and the image rect. Null render
// pixels are allowed: createRenderPixels() then uses the base image, and configureImage() fills
// the gap.
VXResult VXCoreStackCtrlr::loadImage(VXCoreStackImageParams* params) {
    if (!params || !params->baseImage()) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRetain(params->baseImage());
    VXImageRelease(mBase100Image);
    mBase100Image = params->baseImage();
    setChromaPixels(params->chromaPixels());
    // Parameters without a profile leave the current render profile in place.
    if (params->colorProfile()) setProfile(params->colorProfile());
    // Given with pixels of its own to render from (a copy's), the profile
    // is theirs, not the base image's.
    if (!params->chromaPixels() || params->chromaPixels() == params->baseImage())
        setBaseProfile(params->colorProfile());
    mImageRect =
        params->rect().isEmpty() ? VXRectFFromVXRect(VXImageGetBounds(mBase100Image)) : params->rect();
    // The model size is derived from the pixels just when none is set, so a size given beforehand,
    // as createCopy() does, survives. Orientations 5 to 8 include a quarter turn: pixels of 6000
    // by 4000 at orientation 6 give a model of 4000 by 6000.
    if (mModelWidth == 0 || mModelHeight == 0) {
        const bool quarter = mOrientation >= 5 && mOrientation <= 8;
        const VXRect b = VXImageGetBounds(mBase100Image);
        setModelDimensions(quarter ? b.height : b.width, quarter ? b.width : b.height);
    }
    // setChromaPixels() returns early when its image is the one already set, although the base
    // image may have changed, so the stack is invalidated here in any case.
    invalidateAll();
    return kVXNoErr;
}

// The comparison is by pointer: pixels altered inside the same image don't invalidate anything
// here, and the caller has to do it.
void VXCoreStackCtrlr::setChromaPixels(VXImageRef image) {
    if (image == mChromaPixels) return;
    VXImageRetain(image);
    VXImageRelease(mChromaPixels);
    mChromaPixels = image;
    invalidateAll();
}

void VXCoreStackCtrlr::setProfile(VXColorProfileRef profile) {
    VXColorProfileRetain(profile);
    VXColorProfileRelease(mProfile);
    mProfile = profile;
}

void VXCoreStackCtrlr::setBaseProfile(VXColorProfileRef profile) {
    VXColorProfileRetain(profile);
    VXColorProfileRelease(mBaseProfile);
    mBaseProfile = profile;
}

// Takes mBaseMutex, which isn't recursive, so it must not be called with that lock held.
// baseImageForMag() clears the map itself for that reason.
void VXCoreStackCtrlr::dropBaseImages() {
    std::lock_guard<std::mutex> lock(mBaseMutex);
    for (auto& [mag, image] : mBaseImages)
        VXCoreRelease(image);
    mBaseImages.clear();
}

// The caller gets a reference of its own and must release it. That lets a render go on with these
// pixels while another image is being set.
VXResult VXCoreStackCtrlr::createRenderPixels(VXImageRef* outPixels) {
    if (!outPixels) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRef pixels = mChromaPixels ? mChromaPixels : mBase100Image;
    *outPixels = pixels ? VXImageRetain(pixels) : nullptr;
    return pixels ? kVXNoErr : VX_LOG_EVENT(kVXErrInternal);
}

// The render ID makes no difference here. baseImageForMag() asks through this method, so the
// pixels it returns decide what is rendered and when the cache is renewed.
VXResult VXCoreStackCtrlr::createRenderPixelsFor(const QString&, VXImageRef* outPixels) {
    return createRenderPixels(outPixels);
}

// Returns the render pixels scaled by mag and turned for display, with a reference for the caller.
// The result is cached by magnification and turn.
VXResult VXCoreStackCtrlr::baseImageForMag(const QString& renderID, float mag, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    // Written as a negated comparison so that NaN is refused too; as a map key it would break the
    // ordering.
    if (!(mag > 0)) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner renderPixels;
    if (VXResult err = createRenderPixelsFor(renderID, renderPixels.out())) return err;
    VXImageRef pixels = renderPixels.get();
    // Pixels that lie as the file stores them show at the stack's
    // orientation, unless a crop bundle turns them. The turn is part of the
    // cached image's key: a crop bundle switched on or off (a crop
    // session) must not find the other one's base.
    VXCoreStackBundleCrop* crop = mRendersOrientation ? cropBundle() : nullptr;
    bool stackMirror = false;
    const float stackTurn =
        mRendersOrientation
            ? VXCoreStackUtils::calcShownTurn(VXMetaDataCalcRotateDirection(mOrientation, 1), &stackMirror)
            : 0.0f;
    // A crop bundle mirrors and turns the pixels itself.
    const bool cropTurns = crop && crop->enabled();
    const float angle = cropTurns ? 0.0f : stackTurn;
    const bool mirror = !cropTurns && stackMirror;
    // Adding 1000 to the angle keeps a mirrored image apart from an unmirrored one at the same
    // angle: 90 degrees mirrored is stored under 1090, unmirrored under 90. The magnification is
    // compared exactly, so two nearly equal values get an entry each.
    const std::pair<float, float> key{mag, mirror ? angle + 1000.0f : angle};
    // The lock is held until the image is built and stored, so two threads that ask for the same
    // magnification don't both compute it. Requests for other magnifications wait as well.
    std::lock_guard<std::mutex> lock(mBaseMutex);
    // Other render pixels (a heal stroke changed): every magnification anew.
    if (const int64_t from = VXImageGetID(pixels); from != mBaseImagesFrom) {
        for (auto& entry : mBaseImages)
            VXCoreRelease(entry.second);
        mBaseImages.clear();
        mBaseImagesFrom = from;
    }
    auto it = mBaseImages.find(key);
    if (it != mBaseImages.end()) {
        *outImage = VXCoreRetain(it->second);
        return kVXNoErr;
    }
    // The pixels are scaled first, so the mirroring and the turn work at the final size.
    VXCoreImageOwner full(VXCoreImage::imageFromVXImage(pixels));
    VXCoreImage* scaled = nullptr;
    VXResult err = VXCoreImageUtils::createScaledImage(full.get(), mag, &scaled);
    if (err) return err;
    VXCoreImageOwner shown(scaled);
    // The mirroring has to come before the turn. With a quarter turn, swapping the two steps gives
    // a different picture.
    if (mirror) {
        VXCoreImage* mirrored = nullptr;
        if ((err = VXCoreStackUtils::createMirroredImage(shown.get(), &mirrored))) return err;
        shown.reset(mirrored);
    }
    if (angle != 0) {
        VXCoreFilterOwner rotation(new VXCoreFilterRotationTransform());
        static_cast<VXCoreFilterRotationTransform*>(rotation.get())->setAngle(angle);
        rotation.get()->setScaleFactor(mag);
        rotation.get()->setInputImageAtIndex(shown.get(), 0);
        VXCoreImage* turned = nullptr;
        if ((err = rotation.get()->outputImage(&turned))) return err;
        shown.reset(turned);
    }
    // The map keeps one reference and the caller gets another, so emptying the cache later doesn't
    // take the image away from a running render.
    mBaseImages[key] = VXCoreRetain(shown.get());
    *outImage = shown.release();
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::createShownBase100Image(VXImageRef* outImage) const {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!mBase100Image) return VX_LOG_EVENT(kVXErrInternal);
    return createShownImage(mBase100Image, outImage);
}

// Turns an image from its stored orientation to the shown one. Without a turn the result is the
// stored image itself with one more reference, not a copy, so the caller must not write into it.
VXResult VXCoreStackCtrlr::createShownImage(VXImageRef stored, VXImageRef* outImage) const {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!stored) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t direction =
        mRendersOrientation ? VXMetaDataCalcRotateDirection(mOrientation, 1) : kVXRotateNone;
    if (direction == kVXRotateNone) {
        *outImage = VXImageRetain(stored);
        return kVXNoErr;
    }
    if (VXResult err = VXImageCreateRotatedImage(stored, direction, outImage)) return VX_LOG_EVENT(err);
    return kVXNoErr;
}

// Passes the input through the enabled bundles of the enabled groups and hands the last image to
// the caller, who must release it. With stopAt the walk ends just before that bundle, giving its
// input. outImage isn't written on an error, so callers set it to null first.
VXResult VXCoreStackCtrlr::renderStack(const VXCoreStackCreateImageParams& asked, VXCoreImage* input,
                                       VXCoreImage** outImage, const VXCoreStackBundle* stopAt) {
    // A copy of the parameters is used, so the stack's own settings scale reaches the bundles
    // without changing the caller's object.
    VXCoreStackCreateImageParams params = asked;
    params.setSettingsScale(mSettingsScale);
    VXCoreImageOwner current(VXCoreRetain(input));
    for (VXCoreStackGroup* group : mGroups) {
        if (!group->enabled()) continue;
        for (int32_t i = 0; i < group->bundleCount(); ++i) {
            VXCoreStackBundle* bundle = group->bundleAtIndex(i);
            // Tested before the enabled state, so in an enabled group the input of a switched-off
            // bundle can be asked for too.
            if (stopAt && bundle == stopAt) {
                *outImage = current.release();
                return kVXNoErr;
            }
            if (!bundle->enabled()) continue;
            VXResult err = bundle->prepareToCreateImage(params);
            if (err) return err;
            VXCoreImage* next = nullptr;
            err = bundle->createFiltersImage(params, current.get(), &next);
            // A bundle that returns no image passes its input on unchanged. The new image is taken
            // over before the error is looked at, so it is released even if the bundle failed
            // after creating it. Replacing current frees the previous intermediate image as the
            // walk goes on.
            if (next) current.reset(next);
            if (err) return err;
        }
    }
    *outImage = current.release();
    return kVXNoErr;
}

// An empty type means the full stack. The original type returns the base image before any bundle
// has worked on it, still scaled and turned. Other types are refused before anything is rendered.
VXResult VXCoreStackCtrlr::createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    const QString& type = params.imageType();
    const bool full = type.isEmpty() || type == kVXCoreStackImageFullStack;
    if (!full && type != kVXCoreStackImageOriginal) return VX_LOG_EVENT(kVXErrNotFound);
    VXCoreImage* base = nullptr;
    VXResult err = baseImageForMag(params.renderID(), params.completeScaleFactor(), &base);
    if (err) return err;
    VXCoreImageOwner baseOwner(base);
    if (!full) {
        *outImage = baseOwner.release();
        return kVXNoErr;
    }
    VXCoreImage* rendered = nullptr;
    err = renderStack(params, base, &rendered);
    if (err) {
        VXCoreRelease(rendered);
        return err;
    }
    VXCoreImageOwner renderedOwner(rendered);
    // The profile step gives the caller its own reference, and renderedOwner drops the local one
    // on return.
    return createColorProfileForImage(rendered, outImage);
}

// Fits an image to the exact pixel size of the whole model at the asked scale. The model size
// falls back to the original image's rect when it isn't set.
VXResult VXCoreStackCtrlr::createImageWithTransform(const VXCoreStackCreateImageParams& params,
                                                    VXCoreImage* image, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    const float scale = params.completeScaleFactor();
    if (!image || !image->vxImage() || !(scale > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
    double w = modelWidth(), h = modelHeight();
    if (!(w > 0) || !(h > 0)) {
        const VXRectF r = origImageRectAt100();
        w = r.width;
        h = r.height;
    }
    if (!(w > 0) || !(h > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
    // A model of 6000 by 4000 at scale 0.25 gives a target of 1500 by 1000. The lower limit of 1
    // keeps a narrow photo at a tiny scale from getting a side of 0.
    const VXRect target{0, 0, std::max(1, int32_t(std::lround(w * scale))),
                        std::max(1, int32_t(std::lround(h * scale)))};
    const VXRect b = image->bounds();
    // An image that already fills the target is returned as it is, with a new reference and no
    // resampling.
    if (VXRectEqual(b, target)) {
        *outImage = VXCoreRetain(image);
        return kVXNoErr;
    }
    VXImageOwner placed;
    VXResult err = VXImageCreateWithParams2(
        target, VXImageGetDepth(image->vxImage()), VXImageGetNumPlanes(image->vxImage()),
        VXImageGetColorSpaceType(image->vxImage()), VXImageGetTransparency(image->vxImage()),
        kVXImageInterleaved, placed.out());
    // The whole source rect is stretched onto the target, so small rounding differences between
    // the two sizes are evened out here.
    if (!err) err = VXImageBlit(image->vxImage(), b, placed.get(), target, kVXBlitSmooth);
    if (err) return VX_LOG_EVENT(err);
    *outImage = VXCoreImage::imageAdoptingVXImage(placed.release());
    return *outImage ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

// Renders at 100 % up to the bundle and returns the image it would receive, without the colour
// profile step of createImage(). A null bundle never matches, so the complete stack is rendered.
VXResult VXCoreStackCtrlr::createBundleInputImage(VXCoreStackBundle* bundle, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    const VXCoreStackCreateImageParams params(1.0f, QString());
    VXCoreImage* base = nullptr;
    if (VXResult err = baseImageForMag(params.renderID(), 1.0f, &base)) return VX_LOG_EVENT(err);
    VXCoreImageOwner baseOwner(base);
    VXCoreImage* rendered = nullptr;
    const VXResult err = renderStack(params, base, &rendered, bundle);
    if (err) {
        VXCoreRelease(rendered);
        return VX_LOG_EVENT(err);
    }
    *outImage = rendered;
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::createNamedImage(const QString& name, const VXCoreStackCreateImageParams& params,
                                            VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    // This original is the base image in its stored orientation, at the plain scale of the
    // parameters. The one from createImage() comes from the render pixels and is turned for
    // display.
    if (name == kVXCoreStackImageOriginal) {
        if (!mBase100Image) return VX_LOG_EVENT(kVXErrInternal);
        VXCoreImageOwner image(VXCoreImage::imageFromVXImage(mBase100Image));
        const float scale = params.scale();
        // A scale within 0.000001 of 1 returns the image without resampling, and so does a scale
        // of zero or less.
        if (scale > 0 && std::fabs(scale - 1.0f) > 1e-6f)
            return VXCoreImageUtils::createScaledImage(image.get(), scale, outImage);
        *outImage = image.release();
        return kVXNoErr;
    }
    if (name == kVXCoreStackImageChroma)
        return baseImageForMag(params.renderID(), params.completeScaleFactor(), outImage);
    return VX_LOG_EVENT(kVXErrNotFound);
}

// Hands back the same image with one more reference; no colours are converted here. createImage()
// runs its finished render through this step.
VXResult VXCoreStackCtrlr::createColorProfileForImage(VXCoreImage* image, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = VXCoreRetain(image);
    return image ? kVXNoErr : VX_LOG_EVENT(kVXErrInternal);
}

// The rect in the shown orientation: orientations 5 to 8 swap width and height and leave the
// corner alone, so 6000 by 4000 becomes 4000 by 6000.
VXRectF VXCoreStackCtrlr::origImageRectAt100() {
    const VXRectF r = mImageRect;
    const bool quarter = mOrientation >= 5 && mOrientation <= 8;
    return quarter ? VXRectF{r.x, r.y, r.height, r.width} : r;
}

// The frame after cropping, at 100 %. Without a crop bundle it is the whole original rect.
VXRectF VXCoreStackCtrlr::filteredImageRectAt100() {
    VXCoreStackBundleCrop* crop = cropBundle();
    return crop ? VXCoreStackUtils::croppedFrame(origImageRectAt100(), crop->cropState())
                : origImageRectAt100();
}

// Stores the size without invalidating anything; rotate() and the loading methods do that
// themselves.
void VXCoreStackCtrlr::setModelDimensions(int32_t width, int32_t height) {
    mModelWidth = width;
    mModelHeight = height;
}

// Works out the turn from the current orientation to the asked one and the model size after it.
// Nothing in the controller changes, so a caller can still give up.
VXResult VXCoreStackCtrlr::fillRotateParams(int32_t orientation, VXCoreStackRotateParams* params) const {
    if (!params || orientation < 1 || orientation > 8) return VX_LOG_EVENT(kVXErrInternal);
    params->fromOrientation = mOrientation;
    params->toOrientation = orientation;
    params->direction = VXMetaDataCalcRotateDirection(mOrientation, orientation);
    params->angle = VXCoreStackUtils::calcRotateAngle(params->direction);
    // The size swaps by the turn between the two orientations, not by the target alone. Going from
    // orientation 6 to 8 leads from one quarter-turned state to another, so a model of 4000 by
    // 6000 keeps its size.
    const bool quarter = params->direction == kVXRotate90CW || params->direction == kVXRotate90CCW ||
                         params->direction == kVXTranspose || params->direction == kVXTransverse;
    params->width = quarter ? mModelHeight : mModelWidth;
    params->height = quarter ? mModelWidth : mModelHeight;
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::rotate(int32_t orientation, bool keepCrop, bool, VXCoreStackChangeMsg* msg) {
    VXCoreStackRotateParams params;
    VXResult err = fillRotateParams(orientation, &params);
    if (err) return err;
    if (params.isNoChange()) return kVXNoErr;
    // The crop is turned before the controller's own state changes, so if it fails, the
    // orientation and the model size stay as they were. With keepCrop the crop bundle isn't
    // touched.
    if (!keepCrop) {
        if (VXCoreStackBundleCrop* crop = cropBundle()) {
            // Read before the turn, because crop->rotate() may change it and the message needs
            // both values.
            const int32_t previous = crop->orientation();
            err = crop->rotate(params);
            if (err) return err;
            if (msg) msg->setCropRotation(previous, crop->orientation(), params.width, params.height);
        }
    }
    // Orientation, size and caches are brought up to date before the message goes out, so a
    // listener that renders at once sees the turned photo. A turn that changes nothing has
    // returned above and sends no message. The caller's msg just records the crop's turn;
    // listeners get one of their own.
    mOrientation = params.toOrientation;
    setModelDimensions(params.width, params.height);
    invalidateAll();
    resetMapPoint();
    // Whoever shows the stack hears of the turn, whichever road made it (a
    // command, its undo, a tool).
    VXCoreStackChangeMsg told(QStringLiteral("rotate"));
    told.setMarkAllDirty(true);
    told.addChange(VXCoreStackChangeMsg::kChangeStack, nullptr);
    sendChangeMsg(told);
    return kVXNoErr;
}

// Takes a turn relative to the current orientation and converts it to the absolute orientation
// that rotate() expects.
VXResult VXCoreStackCtrlr::rotateDirection(int32_t direction, bool keepCrop, bool flag,
                                           VXCoreStackChangeMsg* msg) {
    return rotate(VXMetaDataCalculateOrientation(mOrientation, direction), keepCrop, flag, msg);
}

// Returns the first crop bundle in stack order, switched on or not, and null if there is none. The
// pointer is borrowed. Callers that care whether the crop is active check enabled() themselves, as
// baseImageForMag() does.
VXCoreStackBundleCrop* VXCoreStackCtrlr::cropBundle() {
    for (VXCoreStackGroup* group : mGroups)
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            if (auto* crop = dynamic_cast<VXCoreStackBundleCrop*>(group->bundleAtIndex(i))) return crop;
    return nullptr;
}

// Creates nothing here: it returns the crop bundle the stack already has, without a new reference,
// or kVXErrNotSupported.
VXResult VXCoreStackCtrlr::makeCropBundle(VXCoreStackBundleCrop** outBundle) {
    if (!outBundle) return VX_LOG_EVENT(kVXErrInternal);
    *outBundle = cropBundle();
    return *outBundle ? kVXNoErr : VX_LOG_EVENT(kVXErrNotSupported);
}

// Builds the 100 % base image ahead of time. The reference returned is dropped, but the cache
// keeps its own, so a later request at that magnification finds it.
VXResult VXCoreStackCtrlr::primeBaseImages() {
    VXCoreImage* base = nullptr;
    const VXResult err = baseImageForMag(QString(), 1.0f, &base);
    VXCoreRelease(base);
    return err;
}

// Makes one image both the base and the render pixels. The image rect and the model size stay as
// they are.
VXResult VXCoreStackCtrlr::applyImageToBaseImage(VXImageRef image) {
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRetain(image);
    VXImageRelease(mBase100Image);
    mBase100Image = image;
    setChromaPixels(image);
    // Needed when the image was already the render pixels, since setChromaPixels() then returns
    // without invalidating.
    invalidateAll();
    return kVXNoErr;
}

// Empties the base cache and invalidates the bundles of every group, disabled ones included. It
// takes mBaseMutex through dropBaseImages() and sends no message; that is up to the caller.
void VXCoreStackCtrlr::invalidateAll() {
    dropBaseImages();
    for (VXCoreStackGroup* group : mGroups)
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            group->bundleAtIndex(i)->invalidate(2, 2);
}

void VXCoreStackCtrlr::setCanvasRect(const VXRectF& rect) {
    // Different empty rects are brought to one form, so moving from one to another compares equal
    // and doesn't cause a new render.
    const VXRectF r = rect.isEmpty() ? VXRectF{} : rect;
    if (r == mCanvasRect) return;
    mCanvasRect = r;
    // The base images don't depend on the canvas, so the cache stays and just the bundles that
    // follow the canvas are invalidated.
    for (VXCoreStackGroup* group : mGroups)
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            if (VXCoreStackBundle* bundle = group->bundleAtIndex(i); bundle->followsCanvas())
                bundle->invalidate(2, 2);
}

// Called with the same transform and origin again, it does nothing, so it can be called freely. A
// change reaches just the bundles that follow the placement.
void VXCoreStackCtrlr::setLayerPlacement(const VXLayerTransform& transform, const QPoint& origin) {
    if (transform == mLayerPlacement && origin == mLayerPlacementOrigin) return;
    mLayerPlacement = transform;
    mLayerPlacementOrigin = origin;
    for (VXCoreStackGroup* group : mGroups)
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            if (VXCoreStackBundle* bundle = group->bundleAtIndex(i); bundle->followsPlacement())
                bundle->invalidate(2, 2);
}

void VXCoreStackCtrlr::markAllDirty() {
    invalidateAll();
}

// Invalidates before telling, so a listener that renders from inside its callback doesn't get old
// pixels. With markAll false the listeners are told, but the caches stay.
void VXCoreStackCtrlr::stackChanged(bool markAll) {
    if (markAll) markAllDirty();
    VXCoreStackChangeMsg msg(QStringLiteral("stackChanged"));
    msg.setMarkAllDirty(markAll);
    msg.addChange(VXCoreStackChangeMsg::kChangeStack, nullptr);
    sendChangeMsg(msg);
}

void VXCoreStackCtrlr::beginLiveUpdate() {
    mLiveUpdateDepth++;
}

// Live updates nest: after two begins, the first end only lowers the depth and the second sends a
// single message, with the depth already back at 0. An end without a begin is ignored, so the
// depth can't go negative.
void VXCoreStackCtrlr::endLiveUpdate() {
    if (mLiveUpdateDepth == 0) return;
    if (--mLiveUpdateDepth == 0) stackChanged(false);
}

// IDs count up and aren't handed out again, so removing a listener with an old ID can't hit a
// newer one.
int32_t VXCoreStackCtrlr::addListener(Listener listener) {
    const int32_t id = mNextListenerID++;
    mListeners[id] = std::move(listener);
    return id;
}

void VXCoreStackCtrlr::removeListener(int32_t id) {
    mListeners.erase(id);
}

// Because a copy of the list is walked, a listener removed by another one during the round is
// still called in it, and one added during the round first hears the next message. The listeners
// share one message object.
void VXCoreStackCtrlr::sendChangeMsg(VXCoreStackChangeMsg& msg) {
    msg.setLiveUpdate(inLiveUpdate());
    // A listener may remove itself while it is told.
    const std::map<int32_t, Listener> listeners = mListeners;
    for (const auto& [id, listener] : listeners)
        if (listener) listener(msg);
}

VXCoreStackGroup* VXCoreStackCtrlr::groupAtIndex(int32_t index) const {
    return index >= 0 && size_t(index) < mGroups.size() ? mGroups[size_t(index)] : nullptr;
}

VXCoreStackGroup* VXCoreStackCtrlr::groupWithClassID(const QString& classID) const {
    for (VXCoreStackGroup* group : mGroups)
        if (group->classID() == classID) return group;
    return nullptr;
}

int32_t VXCoreStackCtrlr::indexOfGroup(const VXCoreStackGroup* group) const {
    for (size_t i = 0; i < mGroups.size(); ++i)
        if (mGroups[i] == group) return int32_t(i);
    return -1;
}

// Takes a reference and makes this controller the group's owner. A group that belongs to a
// controller already is refused; it has to be removed there first.
VXResult VXCoreStackCtrlr::insertGroupAtIndex(VXCoreStackGroup* group, int32_t index) {
    if (!group || group->stackCtrlr() || indexOfGroup(group) >= 0) return VX_LOG_EVENT(kVXErrInternal);
    group->AddRef();
    group->setStackCtrlr(this);
    // Only empty IDs are filled in, so groups and bundles that bring their own, such as those from
    // an archive, keep them.
    if (group->uniqueID().isEmpty()) group->setUniqueID(newNodeID());
    for (int32_t i = 0; i < group->bundleCount(); ++i)
        if (group->bundleAtIndex(i)->uniqueID().isEmpty()) group->bundleAtIndex(i)->setUniqueID(newNodeID());
    // With three groups, index 1 inserts before the second one, while -1, 3 or 9 append at the
    // end.
    if (index < 0 || size_t(index) >= mGroups.size())
        mGroups.push_back(group);
    else
        mGroups.insert(mGroups.begin() + index, group);
    invalidateAll();
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::removeGroup(VXCoreStackGroup* group) {
    const int32_t index = indexOfGroup(group);
    if (index < 0) return VX_LOG_EVENT(kVXErrNotFound);
    // The target bundle is a borrowed pointer and may die with its group, so it is cleared while
    // the bundle can still be asked for its group.
    if (mTargetBundle && mTargetBundle->group() == group) mTargetBundle = nullptr;
    mGroups.erase(mGroups.begin() + index);
    group->setStackCtrlr(nullptr);
    // This may destroy the group, so nothing below may use the pointer.
    group->Release();
    invalidateAll();
    return kVXNoErr;
}

VXCoreStackBundle* VXCoreStackCtrlr::bundleWithUniqueID(const QString& uniqueID) const {
    for (VXCoreStackGroup* group : mGroups)
        if (VXCoreStackBundle* bundle = group->nodeWithUniqueID(uniqueID)) return bundle;
    return nullptr;
}

// IDs are the model ID, a slash and a running number: model "ab" gives "ab/7", then "ab/8".
// configureArchive() reads the number back from this form, so both must change together.
QString VXCoreStackCtrlr::newNodeID() {
    return mModelID + QStringLiteral("/") + QString::number(mNextNodeNumber++);
}

// ---- archives --------------------------------------------------------------------

VXResult VXCoreStackCtrlr::createArchive(IVXCoreStackCreateArchiveDelegate* delegate, CFDataRef& data) {
    // Writes the stack as an XML property list. The caller owns the data and must release it; on
    // an error data is null.
    data = nullptr;
    CFRef<CFMutableDictionaryRef> root(newDict());
    setInt(root.get(), kVXCoreStackArchiveVersionKey, kVXCoreStackArchiveVersion);
    setString(root.get(), "ModelID", mModelID);
    setInt(root.get(), "Orientation", mOrientation);
    setInt(root.get(), "ModelWidth", mModelWidth);
    setInt(root.get(), "ModelHeight", mModelHeight);
    setString(root.get(), "TargetBundle", mTargetBundle ? mTargetBundle->uniqueID() : QString());
    CFRef<CFMutableArrayRef> groups(newArray());
    size_t kept = 0;
    // Puts the groups that couldn't be loaded back between the others. Reading A, X, B with X
    // unknown stores X at position 1, after one known group. Here position 0 writes nothing before
    // A, and position 1 writes X before B. The counter is shared between calls, so no group is
    // written twice.
    const auto writeKept = [&](size_t position) {
        while (kept < mKeptGroups.size() && size_t(mKeptGroups[kept].first) <= position)
            CFArrayAppendValue(groups.get(), mKeptGroups[kept++].second.get());
    };
    for (size_t i = 0; i < mGroups.size(); ++i) {
        // Comes before the tests that skip a group, so a kept group is written even if the one at
        // its position is left out.
        writeKept(i);
        VXCoreStackGroup* group = mGroups[i];
        if (delegate && !delegate->shouldCreateInfo(group)) continue;
        // A tool's working bundles are never part of the settings.
        if (group->classID() == QLatin1String(PCModel::kGroupQuickMask)) continue;
        CFRef<CFMutableDictionaryRef> info(newDict());
        const VXResult err = group->createInfo(delegate, info.get());
        if (err) return err;
        CFArrayAppendValue(groups.get(), info.get());
    }
    // Writes the kept groups that stood after the last known one.
    writeKept(SIZE_MAX);
    set(root.get(), "Groups", groups.get());
    data = CFPropertyListCreateXMLData(nullptr, root.get());
    if (!data) return VX_LOG_EVENT(kVXErrNoMemory);
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::loadArchive(CFDataRef archive) {
    return configureArchive(nullptr, archive);
}

// Replaces the stack's settings with those of an archive. It checks the data, builds empty groups,
// swaps them in, settles the model size, loads the bundles, and last restores the target bundle
// and the node counter. The delegate may be null.
VXResult VXCoreStackCtrlr::configureArchive(IVXCoreStackLoadArchiveDelete* delegate, CFDataRef archive) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    CFRef<CFTypeRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, archive, kCFPropertyListImmutable, nullptr));
    if (!plist || CFGetTypeID(plist.get()) != kCFDictionaryTypeID) return VX_LOG_EVENT(kVXErrUnreadable);
    CFDictionaryRef root = CFDictionaryRef(plist.get());
    // The version must match exactly; an archive with another number, or with none, is refused.
    CFTypeRef version = get(root, kVXCoreStackArchiveVersionKey);
    if (!version || CFGetTypeID(version) != kCFNumberTypeID ||
        toInt(version, 0) != kVXCoreStackArchiveVersion)
        return VX_LOG_EVENT(kVXErrUnreadable);
    CFTypeRef groups = get(root, "Groups");
    // A missing list is accepted and gives a stack without groups; a value of another type is
    // refused.
    if (groups && CFGetTypeID(groups) != kCFArrayTypeID) return VX_LOG_EVENT(kVXErrUnreadable);

    // Build the new groups first, so a failure leaves the stack as it was.
    std::vector<VXCoreStackGroupOwner> built;
    std::vector<std::pair<int32_t, CFRef<CFDictionaryRef>>> keptGroups;
    const CFIndex n = groups ? CFArrayGetCount(CFArrayRef(groups)) : 0;
    for (CFIndex i = 0; i < n; ++i) {
        CFDictionaryRef info = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(groups), i));
        if (!info || CFGetTypeID(info) != kCFDictionaryTypeID) return VX_LOG_EVENT(kVXErrUnreadable);
        const QString classID = toQString(get(info, "ClassID"));
        VXCoreStackNode* node = nullptr;
        if (!VXCoreStackNode::isNodeRegistered(classID) ||
            VXCoreStackNode::createNodeOfType(kVXCoreStackNodeGroup, classID, &node) != kVXNoErr) {
            // Kept as read, written back in its place by createArchive.
            VXLogWithParams(kVXLogInfo, "VXCoreStackCtrlr", kVXErrNotFound,
                            "Group class %s is not available in this build; its settings are kept",
                            classID.toUtf8().constData());
            // A deep copy is needed because info belongs to the parsed list, which is freed when
            // this method returns. The number of groups built so far is the position that
            // createArchive() uses.
            keptGroups.emplace_back(int32_t(built.size()), CFRef<CFDictionaryRef>(deepCopy(info)));
            continue;
        }
        VXCoreStackGroupOwner group(static_cast<VXCoreStackGroup*>(node));
        group.get()->setClassID(classID);
        group.get()->setUniqueID(toQString(get(info, "UniqueID")));
        // Missing entries get defaults: a group is enabled, keeps the flags its class gave it and
        // has weight 0.
        group.get()->setEnabled(toBool(get(info, "Enabled"), true));
        group.get()->setFlags(uint32_t(toInt(get(info, "Flags"), int32_t(group.get()->flags()))));
        group.get()->setWeight(float(toDouble(get(info, "Weight"), 0)));
        built.push_back(std::move(group));
    }

    // Swap the stack's groups, then let each group load its bundles (their
    // setup may ask the controller about the stack).
    for (VXCoreStackGroup* group : mGroups) {
        group->setStackCtrlr(nullptr);
        group->Release();
    }
    mGroups.clear();
    mKeptGroups = std::move(keptGroups);
    mTargetBundle = nullptr;
    // An archive without a model ID leaves the current one in place.
    const QString modelID = toQString(get(root, "ModelID"));
    if (!modelID.isEmpty()) mModelID = modelID;
    mOrientation = toInt(get(root, "Orientation"), mOrientation);
    const int32_t w = toInt(get(root, "ModelWidth"), 0), h = toInt(get(root, "ModelHeight"), 0);
    // Settings made on the photo at another size (a thumbnail or preview
    // rendered with the full photo's settings): the pixels loaded set the
    // size, and what the settings place in pixels is scaled to it.
    float scaleX = 1, scaleY = 1;
    mSettingsScale = 1.0f;
    if (w > 0 && h > 0) {
        int32_t modelW = w, modelH = h;
        if (mBase100Image) {
            // Either way round (the size may be the stored or the shown
            // one); any other size is the photo at another scale, and a
            // reduced photo keeps its shape.
            const VXRect b = VXImageGetBounds(mBase100Image);
            const bool same = (b.width == w && b.height == h) || (b.width == h && b.height == w);
            if (!same && b.width > 0 && b.height > 0) {
                // Taking the root of the area ratio works whichever way round the sizes are.
                // Settings for 6000 by 4000 on pixels of 1000 by 1500 give the root of 1500000 /
                // 24000000, which is 0.25, and a model of 1500 by 1000, still lying the way the
                // settings do.
                const double k = std::sqrt(double(b.width) * double(b.height) / (double(w) * double(h)));
                modelW = std::max(1, int32_t(std::lround(w * k)));
                modelH = std::max(1, int32_t(std::lround(h * k)));
                // Taken from the rounded size, not from k, so that a crop covering the whole old
                // model covers the new one exactly.
                scaleX = float(modelW) / float(w);
                scaleY = float(modelH) / float(h);
                mSettingsScale = float(k);
            }
        }
        setModelDimensions(modelW, modelH);
    }
    size_t groupIndex = 0;
    for (CFIndex i = 0; i < n && groupIndex < built.size(); ++i) {
        CFDictionaryRef info = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(groups), i));
        // The second pass meets the same list in the same order, so an entry whose class isn't
        // that of the next built group is one that was kept aside, and it is passed over.
        if (toQString(get(info, "ClassID")) != built[groupIndex].get()->classID()) continue;
        VXCoreStackGroup* group = built[groupIndex++].get();
        // The group joins the stack before its bundles load, so they can reach the controller, and
        // the delegate hears of a group before its children are loaded.
        VXResult err = insertGroupAtIndex(group, -1);
        if (err) return err;
        if (delegate) delegate->didLoadNode(group);
        err = group->loadChildren(delegate, info);
        if (err) return err;
    }
    if (scaleX != 1 || scaleY != 1)
        if (VXCoreStackBundleCrop* crop = cropBundle()) {
            VXCoreStackCropState state = crop->cropState();
            const VXRectF r = state.cropRect;
            state.cropRect = VXRectF{r.x * scaleX, r.y * scaleY, r.width * scaleX, r.height * scaleY};
            crop->setCropState(state);
        }
    // Looked up after the bundles are loaded; an ID that isn't found leaves the stack without a
    // target.
    mTargetBundle = bundleWithUniqueID(toQString(get(root, "TargetBundle")));
    // Node numbers continue after those loaded so new nodes stay unique.
    const QString prefix = mModelID + QStringLiteral("/");
    // With model ID "ab", a node "ab/12" moves the counter to at least 13. IDs with another
    // prefix, or with something other than a number after the slash, can't clash with new ones and
    // are passed over.
    const auto account = [&](const QString& id) {
        if (!id.startsWith(prefix)) return;
        bool ok = false;
        const qint64 number = id.mid(prefix.size()).toLongLong(&ok);
        if (ok && number >= mNextNodeNumber) mNextNodeNumber = number + 1;
    };
    for (VXCoreStackGroup* group : mGroups) {
        account(group->uniqueID());
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            account(group->bundleAtIndex(i)->uniqueID());
    }
    invalidateAll();
    return kVXNoErr;
}

// True if loading kept a whole group aside, or if a loaded group holds bundles it couldn't create.
bool VXCoreStackCtrlr::hasUnknownNodes() const {
    if (!mKeptGroups.empty()) return true;
    for (VXCoreStackGroup* group : mGroups)
        if (group->keptBundleCount() > 0) return true;
    return false;
}

// Kept groups come first, then the kept bundles of each group. A class that occurs twice is listed
// twice.
QStringList VXCoreStackCtrlr::unknownNodeClassIDs() const {
    QStringList ids;
    for (const auto& kept : mKeptGroups)
        ids << toQString(get(kept.second.get(), "ClassID"));
    for (VXCoreStackGroup* group : mGroups)
        ids << group->keptBundleClassIDs();
    return ids;
}

// createImage() doesn't make this check and renders with the bundles it has, so code that writes a
// final photo must ask here first.
VXResult VXCoreStackCtrlr::checkOutputRenderable() const {
    if (!hasUnknownNodes()) return kVXNoErr;
    VXLogWithParams(kVXLogError, "VXCoreStackCtrlr", kVXErrNotSupported,
                    "The settings hold filters this build does not have (%s): the photo is not rendered "
                    "without them",
                    unknownNodeClassIDs().join(QStringLiteral(", ")).toUtf8().constData());
    return kVXErrNotSupported;
}

// Gives the stack a new model ID and lets bundles and groups adapt to it, the bundles of a group
// before the group itself. A cancel is passed on without being logged as an error.
VXResult VXCoreStackCtrlr::makeUnique() {
    const QString oldID = mModelID;
    const QString newID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    for (VXCoreStackGroup* group : mGroups) {
        for (int32_t i = 0; i < group->bundleCount(); ++i) {
            const VXResult err = group->bundleAtIndex(i)->makeUnique(oldID, newID);
            if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
        }
        const VXResult err = group->makeUnique(oldID, newID);
        if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    // Set last, because the nodes are told the old ID along with the new one, and an early return
    // must not leave the controller with an ID its nodes don't know.
    mModelID = newID;
    return kVXNoErr;
}

// Returns the bundle's mask group and creates an empty one if there is none. The pointer is
// borrowed from the bundle. The other mask methods go through here to get a mask they can load
// settings into.
VXResult VXCoreStackCtrlr::makeMask(VXCoreStackBundle* bundle, VXCoreStackMaskGroup*& group) {
    group = nullptr;
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    if (!bundle->supportsMask()) return VX_LOG_EVENT(kVXErrNotSupported);
    if (!bundle->maskGroup()) {
        VXCoreStackMaskGroup* mask = new VXCoreStackMaskGroup();
        mask->setUniqueID(newNodeID());
        bundle->setMaskGroup(mask);
        // The bundle holds the mask by now, so the reference from creation is given up.
        mask->Release();
    }
    group = bundle->maskGroup();
    return kVXNoErr;
}

// Flips the setting by writing the mask's settings out, changing one entry and loading them again,
// so the others stay. A missing entry counts as false, so the first call switches inversion on. A
// bundle without a mask gets one first.
VXResult VXCoreStackCtrlr::invertMask(VXCoreStackBundle* bundle) {
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = makeMask(bundle, group)) return err;
    CFMutableDictionaryRef info = nullptr;
    if (VXResult err = group->createInfo(&info)) return err;
    CFRef<CFMutableDictionaryRef> owner(info);
    vxstackcf::setBool(info, "MaskInverted", !vxstackcf::toBool(vxstackcf::get(info, "MaskInverted"), false));
    if (VXResult err = group->loadInfo(info)) return err;
    bundle->invalidate(2, 2);
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::makeLuminosityMask(VXCoreStackBundle* bundle) {
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = makeMask(bundle, group)) return err;
    // Starts from a fresh dictionary with a single entry, not from the mask's present settings as
    // invertMask() does.
    CFRef<CFMutableDictionaryRef> info(vxstackcf::newDict());
    vxstackcf::setBool(info.get(), "MaskHasLuminosityMask", true);
    if (VXResult err = group->loadInfo(info.get())) return err;
    bundle->invalidate(2, 2);
    return kVXNoErr;
}

// Drops the mask group altogether. A bundle that has none is left alone, and the call still
// succeeds.
VXResult VXCoreStackCtrlr::resetMask(VXCoreStackBundle* bundle) {
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    if (!bundle->supportsMask()) return VX_LOG_EVENT(kVXErrNotSupported);
    if (bundle->maskGroup()) bundle->setMaskGroup(nullptr);
    return kVXNoErr;
}

VXResult VXCoreStackCtrlr::copyMask(VXCoreStackBundle* bundle, CFDictionaryRef* outMask) {
    if (!outMask) return VX_LOG_EVENT(kVXErrInternal);
    *outMask = nullptr;
    if (!bundle) return VX_LOG_EVENT(kVXErrInternal);
    // Having no mask is an ordinary answer here, so it isn't logged.
    if (!bundle->maskGroup()) return kVXErrNotFound;
    // The pixels the mask covers, not its recipe: a mask whose strokes,
    // restrictions or shaping read this bundle's photo would cover other
    // pixels where it is pasted (another layer, another filter). The copy
    // is a plain painted bitmap of the mask at 100 %, everything baked in.
    VXCoreStackMaskBitmap covered;
    if (VXResult err = VXCoreStackReadMaskCoverage(this, bundle, &covered)) return err;
    // A temporary mask group supplies a full set of default settings for the bitmap to go into. It
    // can be released at once, since the dictionary belongs to this method.
    VXCoreStackMaskGroup* plain = new VXCoreStackMaskGroup();
    CFMutableDictionaryRef info = nullptr;
    const VXResult err = plain->createInfo(&info);
    plain->Release();
    if (err) return err;
    CFRef<CFMutableDictionaryRef> bitmap(vxstackcf::newDict());
    vxstackcf::setInt(bitmap.get(), "Width", covered.width);
    vxstackcf::setInt(bitmap.get(), "Height", covered.height);
    // Offset 0 and scale 1 place the bitmap at the photo's corner at 100 %, the size the coverage
    // was read at.
    vxstackcf::setDouble(bitmap.get(), "X", 0);
    vxstackcf::setDouble(bitmap.get(), "Y", 0);
    vxstackcf::setDouble(bitmap.get(), "Scale", 1);
    // CFDataCreate() copies the bytes, so the local bitmap may go out of scope.
    CFRef<CFDataRef> data(CFDataCreate(nullptr, covered.data.data(), CFIndex(covered.data.size())));
    vxstackcf::set(bitmap.get(), "Data", data.get());
    vxstackcf::set(info, "MaskBitmap", bitmap.get());
    *outMask = info;
    return kVXNoErr;
}

// Loads a copied dictionary into the bundle's mask, creating the mask if needed. The dictionary
// stays the caller's, so it can be pasted into several bundles.
VXResult VXCoreStackCtrlr::pasteMask(VXCoreStackBundle* bundle, CFDictionaryRef mask) {
    if (!mask) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackMaskGroup* group = nullptr;
    if (VXResult err = makeMask(bundle, group)) return err;
    if (VXResult err = group->loadInfo(mask)) return err;
    bundle->invalidate(2, 2);
    return kVXNoErr;
}

// createCopy() fills in whatever this returns and owns the reference that comes with it.
VXCoreStackCtrlr* VXCoreStackCtrlr::makeNewInstance() const {
    return new VXCoreStackCtrlr();
}

// Copies the settings by writing an archive and loading it into a new controller, while the images
// are shared by reference. Groups that couldn't be loaded come along through the archive, and
// quick mask groups stay out of it. Listeners aren't carried over.
VXResult VXCoreStackCtrlr::createCopy(VXCoreStackCtrlr** outCtrlr, bool unique) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    CFDataRef archive = nullptr;
    VXResult err = createArchive(nullptr, archive);
    if (err) return err;
    CFRef<CFDataRef> archiveOwner(archive);
    VXCoreStackCtrlrOwner copy(makeNewInstance());
    if (!copy) return VX_LOG_EVENT(kVXErrNoMemory);
    // Orientation and model size are set before loadImage(), which would otherwise derive a size
    // from the pixels.
    copy.get()->mOrientation = mOrientation;
    copy.get()->mRendersOrientation = mRendersOrientation;
    copy.get()->setModelDimensions(mModelWidth, mModelHeight);
    if (mBase100Image) {
        VXCoreStackImageParams params;
        params.setBaseImage(mBase100Image);
        params.setChromaPixels(mChromaPixels);
        params.setColorProfile(mProfile);
        params.setRect(mImageRect);
        if ((err = copy.get()->loadImage(&params))) return err;
        // loadImage() gives the base image the render profile, or leaves its profile unset when
        // the render pixels are separate, so the right one is set afterwards.
        copy.get()->setBaseProfile(mBaseProfile);
        if ((err = copy.get()->configure())) return err;
    }
    // Loaded after the pixels, because configureArchive() compares the archive's size with theirs.
    if ((err = copy.get()->loadArchive(archive))) return err;
    // The archive holds the sizes already brought to the pixels loaded.
    copy.get()->mSettingsScale = mSettingsScale;
    // Done after loading, since the archive brings the original's model ID with it.
    if (unique && (err = copy.get()->makeUnique())) return err;
    copy.get()->setWorkerCount(mWorkerCount);
    copy.get()->setProcessingMode(mProcessingMode);
    *outCtrlr = copy.release();
    return kVXNoErr;
}
