/*
 * Keeps a photo document as layers, where a layer pairs its pixels with a settings stack made of
 * groups that hold bundles. Settings travel as property-list archives, which are parsed, merged
 * with a stack's own archive and loaded back in one step. Rendering either hands back a single
 * layer's image or mixes the layers bottom to top into one 16-bit buffer, with masks, placement
 * and the crop applied on the way. Saving writes the same layers into a native document, as stored
 * or as shown. Undo works on snapshots of groups, which keep the live group and bundle objects so
 * that applying one can put them back. When the document renders as a canvas, its crop is held as
 * copies in the stacks of the canvas layers, and those copies have to stay in step.
 */
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundleLayer.h"

#include <algorithm>
#include <cmath>

#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocSnapShot.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackArchive.h"
#include "vx/framework/VXCoreStackOrientation.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoSettingsCacheMgr.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

// The dictionary returned is borrowed from `holder`, which owns the parsed property list, so the
// holder has to outlive each use of the result. Null means that the data did not parse or that its
// root is something other than a dictionary; callers turn that into an error of their own.
CFDictionaryRef readArchive(CFDataRef data, CFRef<CFTypeRef>* holder) {
    holder->reset(CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    if (!holder->get() || CFGetTypeID(holder->get()) != kCFDictionaryTypeID) return nullptr;
    return CFDictionaryRef(holder->get());
}

// Borrowed from `root`. A missing "Groups" entry and one of the wrong type both give null. The
// merge reads that as no groups, while filterOf takes it as the sign that the data describes a
// single bundle.
CFArrayRef groupsOf(CFDictionaryRef root) {
    CFTypeRef groups = CFDictionaryGetValue(root, CFSTR("Groups"));
    return groups && CFGetTypeID(groups) == kCFArrayTypeID ? CFArrayRef(groups) : nullptr;
}

// The empty string doubles as the mark of an entry that is not a usable group: null, not a
// dictionary, or without a class identifier. Callers rely on that to skip foreign entries instead
// of checking types again.
QString classOf(CFTypeRef group) {
    if (!group || CFGetTypeID(group) != kCFDictionaryTypeID) return QString();
    return vxstackcf::toQString(CFDictionaryGetValue(CFDictionaryRef(group), CFSTR("ClassID")));
}

} // namespace

// Starts the document over with one layer that has settings but no image. Orientation 0 counts as
// 1, so (0, 0, 6000, 4000) with orientation 0 gives a 6000 x 4000 canvas at orientation 1. The
// arguments are checked before the old layers go, so a refused call leaves the document as it was.
VXResult PCStackDocCtrlr::initializeWithEmptyLayer(const VXRect& rect, int32_t orientation) {
    if (orientation == 0) orientation = 1;
    if (rect.width <= 0 || rect.height <= 0 || orientation < 1 || orientation > 8)
        return VX_LOG_EVENT(kVXErrInternal);
    // Cleared before the layers are released, since the target is a plain pointer to one of them
    // and would otherwise refer to an object that may be gone.
    mTargetLayer = nullptr;
    for (VXCoreStackLayer* layer : mLayers)
        layer->Release();
    mLayers.clear();
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    // These stacks carry settings (commands, per-camera defaults) and are
    // not rendered; a stack that shows a photo is built by the document
    // builder, in the working space.
    stack.get()->setRendersInWorkingSpace(false);
    stack.get()->setImageRect(VXRectF{float(rect.x), float(rect.y), float(rect.width), float(rect.height)});
    stack.get()->setOrientation(orientation);
    stack.get()->setModelDimensions(rect.width, rect.height);
    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    layer.get()->setImageStackCtrlr(stack.get());
    if (VXResult err = insertLayerAtIndex(layer.get(), -1)) return err;
    setTargetLayer(layer.get());
    mCanvasRect = VXRectF{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    mOrientation = orientation;
    return kVXNoErr;
}

// Brings a freshly built document to the orientation the catalog asks for, in two steps: first the
// document takes on the orientation its target stack already has, then rotate() turns it the rest
// of the way.
VXResult PCStackDocCtrlr::orientAsCatalog(int32_t orientation) {
    // The document starts at its target stack's orientation (the one its
    // settings name, 1 without); the canvas was measured as stored.
    for (VXCoreStackLayer* layer : mLayers)
        if (VXCoreStackCtrlr* stack = layer->imageStackCtrlr()) stack->setRendersOrientation(true);
    VXCoreStackCtrlr* target = targetStackCtrlr();
    const int32_t shown =
        target && target->orientation() >= 1 && target->orientation() <= 8 ? target->orientation() : 1;
    // Directions from kVXTranspose upward are treated as the ones that exchange the sides, so the
    // canvas swaps its width and height for them. The canvas was measured as stored, hence the
    // turn is reckoned from orientation 1 and not from mOrientation.
    if (VXMetaDataCalcRotateDirection(1, shown) >= kVXTranspose)
        std::swap(mCanvasRect.width, mCanvasRect.height);
    // Has to be set before rotate() runs, because rotate() works out its direction from
    // mOrientation. A requested orientation outside 1 to 8, or one equal to the orientation shown,
    // needs no further turn and is not an error.
    mOrientation = shown;
    if (orientation >= 1 && orientation <= 8 && orientation != shown) return rotate(orientation, false, true);
    return kVXNoErr;
}

namespace {

// Merges an archive's groups into a stack's settings, on the two property
// lists, loaded back in one step so a bad archive leaves the stack
// untouched. `only` (empty: all) filters the archive's groups; `sync`
// drops the stack's groups first.
// fromPreset: the archive is a preset's; the groups it brings are marked as
// preset groups (VXCoreStackGroup::isPreset).
VXResult mergeIntoStack(VXCoreStackCtrlr* stack, CFDataRef archive, const QStringList& only, bool sync,
                        bool fromPreset = false) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    CFRef<CFTypeRef> presetHolder;
    // Both lists are parsed before anything is built. An unreadable preset returns here, and the
    // stack itself is not touched until configureArchive near the end.
    CFDictionaryRef preset = readArchive(archive, &presetHolder);
    if (!preset) return VX_LOG_EVENT(kVXErrUnreadable);

    CFDataRef currentData = nullptr;
    if (VXResult err = stack->createArchive(nullptr, currentData)) return err;
    // createArchive hands over one reference; the holder takes it so that the early returns below
    // release it.
    CFRef<CFDataRef> currentHolder(currentData);
    CFRef<CFTypeRef> currentPlist;
    CFDictionaryRef current = readArchive(currentData, &currentPlist);
    if (!current) return VX_LOG_EVENT(kVXErrInternal);

    // An archive without a group list yields an empty `presetGroups`. In a plain merge the stack
    // then keeps its groups, whereas with `sync` the merged list is empty and the stack ends up
    // without groups.
    CFArrayRef allPresetGroups = groupsOf(preset);
    CFRef<CFMutableArrayRef> presetGroups(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CFIndex j = 0; allPresetGroups && j < CFArrayGetCount(allPresetGroups); ++j) {
        CFTypeRef group = CFArrayGetValueAtIndex(allPresetGroups, j);
        if (classOf(group).isEmpty()) continue; // not a group: outside input
        if (only.isEmpty() || only.contains(classOf(group))) CFArrayAppendValue(presetGroups.get(), group);
    }
    CFArrayRef currentGroups = sync ? nullptr : groupsOf(current);
    CFRef<CFMutableArrayRef> merged(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    const CFIndex nCurrent = currentGroups ? CFArrayGetCount(currentGroups) : 0;
    const CFIndex nPreset = CFArrayGetCount(presetGroups.get());
    // Marks the preset groups that have already taken a place, so one preset group replaces at
    // most one group of the stack. With stack groups [A, B] and preset groups [B2, C], where B2
    // has B's class, B2 goes into B's place and C stays unmarked for the second pass, which finds
    // a place for it.
    std::vector<bool> used(size_t(nPreset), false);
    for (CFIndex i = 0; i < nCurrent; ++i) {
        CFTypeRef group = CFArrayGetValueAtIndex(currentGroups, i);
        const QString cls = classOf(group);
        for (CFIndex j = 0; j < nPreset; ++j) {
            if (!used[size_t(j)] && classOf(CFArrayGetValueAtIndex(presetGroups.get(), j)) == cls) {
                group = CFArrayGetValueAtIndex(presetGroups.get(), j);
                used[size_t(j)] = true;
                break;
            }
        }
        CFArrayAppendValue(merged.get(), group);
    }
    // A group the stack lacks goes where it is processed (before the first
    // group of a greater weight: develop before effects), not at the end.
    for (CFIndex j = 0; j < nPreset; ++j) {
        if (used[size_t(j)]) continue;
        CFTypeRef group = CFArrayGetValueAtIndex(presetGroups.get(), j);
        const float weight = PCStackCtrlr::groupWeight(classOf(group));
        // The end of the list is the default and stays the answer for a weight of zero or less.
        // With weights 1, 2, 4 in the list and a new group of weight 2, the first greater weight
        // is at index 2, so the group goes there, after its equal. Groups placed earlier in this
        // loop are already in the list and count for the later ones.
        CFIndex at = CFArrayGetCount(merged.get());
        if (weight > 0)
            for (CFIndex k = 0; k < CFArrayGetCount(merged.get()); ++k)
                if (PCStackCtrlr::groupWeight(classOf(CFArrayGetValueAtIndex(merged.get(), k))) > weight) {
                    at = k;
                    break;
                }
        CFArrayInsertValueAtIndex(merged.get(), at, group);
    }

    // Built from the stack's own root, so entries such as orientation and model size stay the
    // stack's. From the preset come its groups and, under the condition below, its target bundle.
    CFRef<CFMutableDictionaryRef> root(CFDictionaryCreateMutableCopy(nullptr, 0, current));
    CFDictionarySetValue(root.get(), CFSTR("Groups"), merged.get());
    // The target bundle named by the preset, when the stack names none (or
    // when the stack's settings are replaced).
    CFTypeRef target = CFDictionaryGetValue(root.get(), CFSTR("TargetBundle"));
    if (sync) CFDictionaryRemoveValue(root.get(), CFSTR("TargetBundle"));
    // `target` is borrowed from the root and may be gone once its entry is removed. Testing `sync`
    // first means it is not read after the removal, so keep this order.
    if (sync || vxstackcf::toQString(target).isEmpty()) {
        if (CFTypeRef presetTarget = CFDictionaryGetValue(preset, CFSTR("TargetBundle")))
            CFDictionarySetValue(root.get(), CFSTR("TargetBundle"), presetTarget);
    }
    CFRef<CFDataRef> mergedData(CFPropertyListCreateXMLData(nullptr, root.get()));
    if (!mergedData) return VX_LOG_EVENT(kVXErrNoMemory);
    if (VXResult err = stack->configureArchive(nullptr, mergedData.get())) return err;
    // The groups of `presetGroups` are property-list entries, not live objects, so the stack's
    // groups are looked up by class after the load that created them. Doing this before
    // configureArchive would mark groups that the load replaces.
    if (fromPreset)
        for (CFIndex j = 0; j < nPreset; ++j)
            if (VXCoreStackGroup* group =
                    stack->groupWithClassID(classOf(CFArrayGetValueAtIndex(presetGroups.get(), j))))
                group->setPreset(true);
    return kVXNoErr;
}

} // namespace

VXResult PCStackDocCtrlr::mergeArchive(int32_t mode, CFDataRef archive) {
    if (mode != 0 || !archive) return VX_LOG_EVENT(kVXErrInternal);
    return mergeIntoStack(targetStackCtrlr(), archive, {}, false);
}

// For a style, the archive's one filter replaces the filters in the effects group of `layer`.
// Other uses merge the archive's groups into the target layer's stack, and `layer` plays no part
// in them.
VXResult PCStackDocCtrlr::applyArchive(int32_t layer, CFDataRef archive, int32_t usage) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    if (usage != kVXNDUsageStyle) return mergeArchive(0, archive);
    return replaceFilterArchive(layer, archive, nullptr, nullptr);
}

VXResult PCStackDocCtrlr::createArchive(IVXCoreStackCreateArchiveDelegate* delegate, CFDataRef& data) {
    data = nullptr;
    VXCoreStackCtrlr* stack = targetStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    return stack->createArchive(delegate, data);
}

// Does the work on a temporary document: load, give new identifiers, write out again. The steps
// are chained through `err` instead of returning early, so the Release below runs whichever of
// them fails. The caller owns the archive returned in `unique`.
VXResult PCStackDocCtrlr::createUniqueArchive(CFDataRef archive, CFDataRef& unique) {
    unique = nullptr;
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    PCStackDocCtrlr* doc = new PCStackDocCtrlr();
    VXResult err = doc->loadArchive(archive);
    if (!err) err = doc->makeUnique();
    if (!err) err = doc->createArchive(nullptr, unique);
    doc->Release();
    return err;
}

VXCoreStackDocCtrlr* PCStackDocCtrlr::makeNewInstance() const {
    return new PCStackDocCtrlr();
}

VXResult PCStackDocCtrlr::loadArchive(CFDataRef archive) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    // The base class loads into a layer that exists, so an empty document first gets one named
    // after the document's file.
    if (mLayers.empty()) {
        if (VXResult err = addLayer(mDocPath.filename())) return err;
    }
    return VXCoreStackDocCtrlr::loadArchive(archive);
}

VXResult PCStackDocCtrlr::migrateSettings(VXCoreStackCtrlr* layerCtrlr) {
    if (!layerCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    return kVXNoErr;
}

bool PCStackDocCtrlr::hasUnknownNodes() const {
    for (VXCoreStackLayer* layer : mLayers)
        if (layer->imageStackCtrlr() && layer->imageStackCtrlr()->hasUnknownNodes()) return true;
    return false;
}

VXResult PCStackDocCtrlr::checkOutputRenderable() const {
    for (VXCoreStackLayer* layer : mLayers)
        if (VXCoreStackCtrlr* stack = layer->imageStackCtrlr())
            if (VXResult err = stack->checkOutputRenderable()) return err; // logged there
    return kVXNoErr;
}

VXResult PCStackDocCtrlr::addLayer(const QString& name, PCStackCtrlr* ctrlr, VXCoreStackLayer** outLayer) {
    if (outLayer) *outLayer = nullptr;
    // A controller passed in is retained and a new one starts with its own reference. Either way
    // the owner holds exactly one reference to give back at the end, and the caller's own
    // reference is left alone.
    PCStackCtrlrOwner stack(ctrlr ? VXCoreRetain(ctrlr) : new PCStackCtrlr());
    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    layer.get()->setName(name);
    layer.get()->setClassID(QString::fromLatin1(PCModel::kLayerDoc));
    layer.get()->setImageStackCtrlr(stack.get());
    if (VXResult err = insertLayerAtIndex(layer.get(), -1)) return err;
    if (!mTargetLayer) setTargetLayer(layer.get());
    // The first layer with a size sets the canvas; layers added later do not enlarge it. The layer
    // given back in `outLayer` is borrowed, so a caller that wants to keep it has to retain it.
    if (mCanvasRect.isEmpty()) mCanvasRect = stack.get()->origImageRectAt100();
    if (outLayer) *outLayer = layer.get();
    return kVXNoErr;
}

PCStackCtrlr* PCStackDocCtrlr::targetPCStackCtrlr() const {
    return dynamic_cast<PCStackCtrlr*>(targetStackCtrlr());
}

// True when there is at least one layer and none of them lacks a base image. An empty document
// counts as having no pixels, which the loop alone would report the other way round.
bool PCStackDocCtrlr::hasPixels() const {
    if (mLayers.empty()) return false;
    for (VXCoreStackLayer* layer : mLayers)
        if (!layer->imageStackCtrlr() || !layer->imageStackCtrlr()->base100Image()) return false;
    return true;
}

VXResult PCStackDocCtrlr::createCopy(VXCoreStackDocCtrlr** outCtrlr) const {
    PCStackDocCtrlr* copy = nullptr;
    const VXResult err = createCopy(&copy);
    if (outCtrlr) *outCtrlr = copy;
    return err;
}

VXResult PCStackDocCtrlr::createCopy(PCStackDocCtrlr** outCtrlr) const {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    // The owner releases the half-built copy on the early returns in the loop; release() at the
    // end passes the reference to the caller.
    PCStackDocCtrlrOwner copy(static_cast<PCStackDocCtrlr*>(makeNewInstance()));
    for (VXCoreStackLayer* layer : mLayers) {
        // A layer without a stack is copied as a layer without a stack: the pointer stays null and
        // is handed on as such, which is not treated as a failure.
        VXCoreStackCtrlr* stackCopy = nullptr;
        if (VXCoreStackCtrlr* stack = layer->imageStackCtrlr())
            if (VXResult err = stack->createCopy(&stackCopy, false)) return err;
        VXCoreStackCtrlrOwner stackOwner(stackCopy);
        VXCoreStackLayerOwner made(new VXCoreStackLayer());
        made.get()->setClassID(layer->classID());
        made.get()->setUniqueID(layer->uniqueID());
        made.get()->setName(layer->name());
        made.get()->setEnabled(layer->enabled());
        made.get()->setFlags(layer->flags());
        made.get()->setBlendMode(layer->blendMode());
        made.get()->setOpacity(layer->opacity());
        made.get()->setOrigin(layer->originX(), layer->originY());
        made.get()->setLayerTransform(layer->layerTransform());
        made.get()->setWholeCanvas(layer->wholeCanvas());
        made.get()->setImageStackCtrlr(stackCopy);
        if (VXResult err = made.get()->setLayerMask(layer->layerMask())) return err;
        made.get()->setLayerMaskEnabled(layer->layerMaskEnabled());
        made.get()->setColorFill(layer->isColorFillLayer(), layer->fillColor());
        if (VXResult err = copy.get()->insertLayerAtIndex(made.get(), -1)) return err;
        // The target is matched by identity in the source and set to its counterpart. Copying the
        // pointer itself would make the copy refer to a layer of this document.
        if (layer == mTargetLayer) copy.get()->setTargetLayer(made.get());
    }
    PCStackDocCtrlr* c = copy.get();
    c->mCanvasRect = mCanvasRect;
    c->mOrientation = mOrientation;
    c->mDocPath = mDocPath;
    c->mDocKey = mDocKey;
    c->setDocMetaData(mDocMetaData);
    c->setDocColorProfile(mDocProfile);
    c->mDocDepth = mDocDepth;
    c->mDocResolutionX = mDocResolutionX;
    c->mDocResolutionY = mDocResolutionY;
    c->mDocDensityUnits = mDocDensityUnits;
    c->mFinalized = mFinalized;
    c->mOriginalOrientation = mOriginalOrientation;
    c->mRawDataOrientation = mRawDataOrientation;
    c->mSettingsOrientation = mSettingsOrientation;
    c->mExploreGlobalID = mExploreGlobalID;
    *outCtrlr = copy.release();
    return kVXNoErr;
}

namespace {

// A layer's rendered pixels (`px`) as they lie on an output of outWidth x
// outHeight once `toOutput` (from the layer's pixels to the output's) places
// them: transparent where the layer does not reach, bicubic inside.
VXResult mapLayerPixels(const VXCorePixels& px, VXImageRef like, const VXEffectsHomography& toOutput,
                        int32_t outWidth, int32_t outHeight, VXCorePixels* out) {
    // The buffers get a transparency plane even when `px` has none, since the area of the output
    // that the layer does not reach has to come out transparent.
    const int32_t colour = px.colorPlanes();
    const int32_t planes = colour + 1;
    const VXRect inBounds{0, 0, px.width, px.height};
    VXImageOwner input, output;
    if (VXResult err = VXImageCreateWithParams2(inBounds, 16, planes, VXImageGetColorSpaceType(like), 1,
                                                kVXImageInterleaved, input.out()))
        return VX_LOG_EVENT(err);
    VXCorePixels withAlpha;
    const VXCorePixels* source = &px;
    if (!px.hasAlpha) {
        // Widens the pixels by one plane, so the strides differ on the two sides. With three
        // colour planes, pixel i is read from sample 3 * i and written at 4 * i, and its fourth
        // sample becomes 65535, full opacity in 16 bits.
        withAlpha.width = px.width;
        withAlpha.height = px.height;
        withAlpha.planes = planes;
        withAlpha.hasAlpha = true;
        withAlpha.samples.resize(size_t(px.width) * size_t(px.height) * size_t(planes));
        const size_t n = size_t(px.width) * size_t(px.height);
        for (size_t i = 0; i < n; ++i) {
            for (int32_t c = 0; c < colour; ++c)
                withAlpha.samples[i * size_t(planes) + size_t(c)] =
                    px.samples[i * size_t(px.planes) + size_t(c)];
            withAlpha.samples[i * size_t(planes) + size_t(colour)] = 65535;
        }
        source = &withAlpha;
    }
    if (VXResult err = vxWritePixels(input.get(), inBounds, *source)) return err;
    const VXRect outBounds{0, 0, std::max(1, outWidth), std::max(1, outHeight)};
    if (VXResult err = VXImageCreateWithParams2(outBounds, 16, planes, VXImageGetColorSpaceType(like), 1,
                                                kVXImageInterleaved, output.out()))
        return VX_LOG_EVENT(err);
    // The warp asks, for a pixel of the output, where it lies in the input, which is the reverse
    // of `toOutput`. A placement that cannot be inverted, such as a scale of zero, is reported as
    // a bad argument instead of giving an empty image.
    VXEffectsHomography back;
    if (!toOutput.inverse(&back)) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXResult err = VXEffectsWarpPerspective(input.get(), output.get(), back)) return err;
    return vxReadPixels(output.get(), outBounds, out);
}

// The same placed on a canvas at `mag` by the layer's orientation.
VXResult transformLayerPixels(const VXCorePixels& px, VXImageRef like, const VXLayerTransform& orientation,
                              double originX, double originY, double mag, int32_t outWidth, int32_t outHeight,
                              VXCorePixels* out) {
    return mapLayerPixels(px, like, orientation.layerToCanvas(px.width, px.height, originX, originY, mag),
                          outWidth, outHeight, out);
}

// A new 16-bit image of `px` at 0, 0 in the colour space of `like` (one
// reference in `outImage`).
VXResult coreImageOfPixels(const VXCorePixels& px, VXImageRef like, VXCoreImage** outImage) {
    // `made` owns the image until release() passes that reference on to the new VXCoreImage, so a
    // failed write above that point still frees it.
    VXImageOwner made;
    const VXRect b{0, 0, px.width, px.height};
    if (VXResult err = VXImageCreateWithParams2(b, 16, px.planes, VXImageGetColorSpaceType(like), 1,
                                                kVXImageInterleaved, made.out()))
        return VX_LOG_EVENT(err);
    if (VXResult err = vxWritePixels(made.get(), b, px)) return err;
    *outImage = VXCoreImage::imageAdoptingVXImage(made.release());
    return *outImage ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

// Gives `px` a transparency plane (opaque) when it has none.
void addOpaqueAlpha(VXCorePixels* px) {
    if (px->hasAlpha) return;
    // Without transparency `planes` counts colour alone, which makes it the stride to read with as
    // well. The sample array is replaced at the end, so row pointers taken before this call are no
    // longer valid; callers fetch theirs afterwards.
    const int32_t colour = px->planes, planes = colour + 1;
    const size_t n = size_t(px->width) * size_t(px->height);
    std::vector<uint16_t> samples(n * size_t(planes));
    for (size_t i = 0; i < n; ++i) {
        for (int32_t c = 0; c < colour; ++c)
            samples[i * size_t(planes) + size_t(c)] = px->samples[i * size_t(colour) + size_t(c)];
        samples[i * size_t(planes) + size_t(colour)] = 65535;
    }
    px->samples = std::move(samples);
    px->planes = planes;
    px->hasAlpha = true;
}

// Multiplies `mask` (one plane over the whole of `px`, in px's frame, at any
// size) into the transparency of `px`, sampled bilinearly at px's scale; px
// gains a transparency plane when it has none.
void multiplyMask(const VXCorePixels& mask, VXCorePixels* px) {
    // An empty mask means that nothing is hidden: `px` stays as it is and gains no transparency
    // plane. Callers pass the result of shownLayerMask straight in and rely on this for layers
    // without an active mask.
    if (mask.width < 1 || mask.height < 1 || px->width < 1 || px->height < 1) return;
    addOpaqueAlpha(px);
    // Pixel centres are matched, not corners, hence the half added before scaling and taken off
    // after. For a mask 2 wide over 4 pixels, sx is 0.5 and the positions are -0.25, 0.25, 0.75
    // and 1.25, clamped to 0, 0.25, 0.75 and 1. The clamp repeats the mask's edge, and x1 and y1
    // are capped so that the last column and row do not read beyond the mask.
    const double sx = double(mask.width) / px->width, sy = double(mask.height) / px->height;
    const int32_t a = px->planes - 1, mp = mask.planes;
    auto at = [&](int32_t x, int32_t y) { return double(mask.row(y)[size_t(x) * size_t(mp)]); };
    for (int32_t y = 0; y < px->height; ++y) {
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(mask.height - 1));
        const int32_t y0 = int32_t(fy), y1 = std::min(y0 + 1, mask.height - 1);
        const double ty = fy - y0;
        uint16_t* row = px->row(y);
        for (int32_t x = 0; x < px->width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(mask.width - 1));
            const int32_t x0 = int32_t(fx), x1 = std::min(x0 + 1, mask.width - 1);
            const double tx = fx - x0;
            const double m = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                             (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
            uint16_t& alpha = row[size_t(x) * size_t(px->planes) + size_t(a)];
            // Scales the transparency that is already there, so several masks can be applied one
            // after another. Half-transparent 32768 under a mask value of 32768 comes to about
            // 16384.
            alpha = vxClamp16(alpha * m / 65535.0);
        }
    }
}

// The same for a mask over the canvas at `mag` (canvasWidth x canvasHeight
// there) of a buffer that `toBuffer` maps the canvas onto (a canvas layer
// the document's crop turned and cut): each pixel of the buffer takes the
// mask where it lay on the canvas; outside the canvas nothing shows.
void multiplyMaskMapped(const VXCorePixels& mask, const VXEffectsHomography& toBuffer, double canvasWidth,
                        double canvasHeight, VXCorePixels* px) {
    // Unlike the plain version, this works backwards from the buffer: a pixel centre goes through
    // the inverse to a point on the canvas, and that point is scaled to the mask's own size. An
    // empty mask or a map without an inverse leaves `px` unchanged.
    VXEffectsHomography back;
    if (mask.width < 1 || mask.height < 1 || px->width < 1 || px->height < 1 || canvasWidth <= 0 ||
        canvasHeight <= 0 || !toBuffer.inverse(&back))
        return;
    addOpaqueAlpha(px);
    const double sx = mask.width / canvasWidth, sy = mask.height / canvasHeight;
    const int32_t a = px->planes - 1, mp = mask.planes;
    auto at = [&](int32_t x, int32_t y) { return double(mask.row(y)[size_t(x) * size_t(mp)]); };
    for (int32_t y = 0; y < px->height; ++y) {
        uint16_t* row = px->row(y);
        for (int32_t x = 0; x < px->width; ++x) {
            double cx = 0, cy = 0;
            // Starts at zero and stays there when the point cannot be mapped or falls outside the
            // canvas, which is what makes such pixels fully transparent.
            double m = 0;
            if (back.map(x + 0.5, y + 0.5, &cx, &cy) && cx >= 0 && cy >= 0 && cx < canvasWidth &&
                cy < canvasHeight) {
                // The canvas position already refers to a pixel centre, since 0.5 was added before
                // mapping, so just the mask's half pixel is taken off here.
                const double fx = std::clamp(cx * sx - 0.5, 0.0, double(mask.width - 1));
                const double fy = std::clamp(cy * sy - 0.5, 0.0, double(mask.height - 1));
                const int32_t x0 = int32_t(fx), x1 = std::min(x0 + 1, mask.width - 1);
                const int32_t y0 = int32_t(fy), y1 = std::min(y0 + 1, mask.height - 1);
                const double tx = fx - x0, ty = fy - y0;
                m = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                    (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
            }
            uint16_t& alpha = row[size_t(x) * size_t(px->planes) + size_t(a)];
            alpha = vxClamp16(alpha * m / 65535.0);
        }
    }
}

// A mask's coverage (one value a pixel of the buffer, 0 ... 1; empty: all
// covered) taken into the buffer's transparency.
void multiplyCoverage(const std::vector<float>& coverage, VXCorePixels* px) {
    // A coverage whose length is not one value per pixel of the buffer is ignored, the same as an
    // empty one. Values are clamped to 0 to 1, so a coverage can reduce the transparency plane's
    // value but not raise it.
    const size_t n = size_t(px->width) * size_t(px->height);
    if (coverage.empty() || coverage.size() != n) return;
    addOpaqueAlpha(px);
    const int32_t a = px->planes - 1;
    for (size_t i = 0; i < n; ++i) {
        uint16_t& alpha = px->samples[i * size_t(px->planes) + size_t(a)];
        alpha = vxClamp16(alpha * std::clamp(double(coverage[i]), 0.0, 1.0));
    }
}

// The layer's active mask as its stack shows the base (turned with it), or
// an empty buffer when the layer has none.
VXResult shownLayerMask(const VXCoreStackLayer* layer, VXCorePixels* out) {
    *out = VXCorePixels();
    VXImageRef mask = layer->activeLayerMask();
    VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
    if (!mask || !stack) return kVXNoErr;
    VXImageOwner shown;
    if (VXResult err = stack->createShownImage(mask, shown.out())) return err;
    return vxReadPixels(shown.get(), VXImageGetBounds(shown.get()), out);
}

} // namespace

namespace {

// A document layer's pixels at the document's depth (16 or 8).
VXResult layerImageForDoc(VXImageRef base, int32_t depth, VXImageRef* outImage) {
    // Gives the caller one reference in either case: the same image retained when the depth
    // already fits or is neither 8 nor 16, else a converted one. Because the result may be the
    // stack's own image, it must not be changed in place.
    if (VXImageGetDepth(base) == depth || (depth != 8 && depth != 16)) {
        *outImage = VXImageRetain(base);
        return kVXNoErr;
    }
    return VXImageConvertToDepth(base, depth, outImage);
}

} // namespace

namespace {

// The layer's stack settings as the document layer carries them, for an
// edit to open the layer with them again. A layer written as it shows has
// its pixels turned already: its settings are those of a stack turned
// upright with them (its crop turned along), not turned twice.
VXResult setLayerStackSettings(VXCoreStackCtrlr* stack, VXLayerRef docLayer) {
    VXCoreStackCtrlrOwner upright;
    // The turn is done on a copy because saving must not alter the document being saved. The owner
    // takes the copy before rotate is called, so a failed turn releases it, and it keeps the copy
    // alive while `stack` points to it below.
    if (stack->rendersOrientation() && stack->orientation() != 1) {
        VXCoreStackCtrlr* copy = nullptr;
        if (VXResult err = stack->createCopy(&copy, false)) return err; // logged there
        upright.reset(copy);
        if (VXResult err = copy->rotate(1, false, false, nullptr)) return err; // logged there
        stack = copy;
    }
    CFDataRef archive = nullptr;
    if (VXResult err = stack->createArchive(nullptr, archive)) return err; // logged there
    CFRef<CFDataRef> held(archive);
    if (!archive) return VX_LOG_EVENT(kVXErrNullObject);
    const UInt8* bytes = CFDataGetBytePtr(archive);
    if (!VXLayerSetStackSettings(docLayer, std::vector<uint8_t>(bytes, bytes + CFDataGetLength(archive))))
        return VX_LOG_EVENT(kVXErrImageTooLarge);
    return kVXNoErr;
}

} // namespace

// Builds the document in order: canvas and format from the first layer, profile and metadata, then
// the layers one by one with pixels, mask, opacity and settings. The document stays with its owner
// until the end, so a failure in a later layer leaves `outDoc` null and frees what was built.
VXResult PCStackDocCtrlr::createNativeDoc(int32_t flags, VXDoc** outDoc) const {
    if (!outDoc) return VX_LOG_EVENT(kVXErrInternal);
    *outDoc = nullptr;
    if (flags != kPCNativeDocAsStored && flags != kPCNativeDocAsShown) return VX_LOG_EVENT(kVXErrInternal);
    const bool asShown = flags == kPCNativeDocAsShown;
    if (!asShown && mOrientation != 1 && mOrientation >= 1 && mOrientation <= 8) {
        // Layers as stored lie on the canvas as stored: the canvas and the
        // layers' places are turned back first (on a copy), as an open
        // turns them again.
        PCStackDocCtrlr* stored = nullptr;
        if (VXResult err = createCopy(&stored)) return err;
        PCStackDocCtrlrOwner storedOwner(stored);
        // Calls the base class by name, passing over the override in this class. The recursion
        // ends after one step because it counts on the copy standing at orientation 1 after the
        // turn, which fails the test above.
        if (VXResult err = stored->VXCoreStackDocCtrlr::rotate(1, true, true)) return err;
        return stored->createNativeDoc(flags, outDoc);
    }
    if (mLayers.empty()) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackCtrlr* first = mLayers.front()->imageStackCtrlr();
    VXImageRef firstBase = first ? first->base100Image() : nullptr;
    if (!firstBase) return VX_LOG_EVENT(kVXErrNullObject);
    // A document without a canvas takes the size of the first layer's image. The corner is set to
    // 0, 0 because layer origins are written relative to the canvas's corner.
    VXRect bounds = VXRectFToVXRectISQ(mCanvasRect);
    if (VXRectEmpty(bounds)) bounds = VXImageGetBounds(firstBase);
    bounds.x = 0;
    bounds.y = 0;
    const int32_t depth = mDocDepth == 8 ? 8 : 16;
    const int32_t space = VXImageGetColorSpaceType(firstBase);
    // The transparency is taken off and one plane added back, so the document has exactly one: an
    // image of 4 planes with 1 of transparency gives 3 + 1, and an image of 3 planes without it
    // gives 3 + 1 as well.
    const int32_t colorPlanes = VXImageGetNumPlanes(firstBase) - VXImageGetTransparency(firstBase);
    VXDocOwner doc(VXDocCreateWithParams(bounds, space, depth, colorPlanes + 1, mDocDensityUnits,
                                         mDocResolutionX, mDocResolutionY));
    if (!doc) return VX_LOG_EVENT(kVXErrNoMemory);
    if (mDocProfile) VXDocSetColorProfile(doc.get(), mDocProfile);
    // Worked on as a copy, since orientation and dimensions are rewritten for the file while this
    // document keeps its own. If the copy cannot be made, the document is still written, without
    // metadata.
    if (mDocMetaData) {
        VXMetaDataOwner meta;
        if (VXMetaDataCreateCopy(mDocMetaData, meta.out()) == kVXNoErr) {
            // Written as shown, the pixels need no turn of their own.
            if (asShown) {
                VXMetaDataSetOrientation(meta.get(), 1);
                VXMetaDataSetDimensions(meta.get(), bounds.width, bounds.height);
            }
            VXDocSetMetaData(doc.get(), meta.get());
        }
    }
    if (!mDocPath.isEmpty()) VXDocSetPath(doc.get(), mDocPath.toString().toUtf8().constData());
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
        if (!stack || !stack->base100Image()) return VX_LOG_EVENT(kVXErrNullObject);
        VXImageOwner base;
        if (asShown) {
            if (VXResult err = stack->createShownBase100Image(base.out())) return err; // logged there
        } else {
            base.reset(VXImageRetain(stack->base100Image()));
        }
        // Written under the document's profile: a layer whose pixels are in
        // another (a merge's or a filter's in the working space, a layer from
        // a photo of another profile) is converted into it.
        if (VXColorProfileRef own = stack->baseProfile();
            own && mDocProfile && !VXColorProfileEqual(own, mDocProfile)) {
            // The conversion works in place, and in the as-stored case `base` is the stack's own
            // image merely retained. The copy keeps the stack's pixels in their own profile.
            VXImageOwner converted;
            if (VXResult err = VXImageCreateCopy(base.get(), converted.out())) return VX_LOG_EVENT(err);
            if (VXResult err = VXColorProfileConvertImageInPlace(converted.get(), own, mDocProfile, 0))
                return VX_LOG_EVENT(err);
            base = std::move(converted);
        }
        VXImageOwner pixels;
        if (VXResult err = layerImageForDoc(base.get(), depth, pixels.out())) return VX_LOG_EVENT(err);
        // The mask as the base is written (turned with it when written as
        // shown).
        VXImageOwner mask;
        if (VXImageRef stored = layer->layerMask()) {
            if (asShown) {
                if (VXResult err = stack->createShownImage(stored, mask.out())) return err;
            } else {
                mask.reset(VXImageRetain(stored));
            }
        }
        // The place of the layer on the canvas: its size from the pixels as written, its corner
        // from the layer's origin. A layer with a transform replaces this below with a rectangle
        // from 0, 0.
        VXRect lb = VXImageGetBounds(pixels.get());
        lb.x = layer->originX();
        lb.y = layer->originY();
        if (!layer->layerTransform().isIdentity()) {
            // Other programs know no orientation: the layer is written as it
            // lies on the canvas, its mask (when it acts) in its
            // transparency.
            VXCorePixels px, oriented;
            if (VXResult err = vxReadPixels(pixels.get(), VXImageGetBounds(pixels.get()), &px)) return err;
            if (mask && layer->layerMaskEnabled()) {
                VXCorePixels m;
                if (VXResult err = vxReadPixels(mask.get(), VXImageGetBounds(mask.get()), &m)) return err;
                multiplyMask(m, &px);
            }
            // The mask has either gone into the transparency or is switched off; dropping it here
            // stops it from being written a second time as a layer mask below, where it would no
            // longer match the placed pixels.
            mask.reset();
            // Scale 1.0 because the file holds full size. The result covers the whole canvas, with
            // the origin already worked in, which is why `lb` becomes a rectangle from 0, 0
            // afterwards.
            if (VXResult err =
                    transformLayerPixels(px, pixels.get(), layer->layerTransform(), layer->originX(),
                                         layer->originY(), 1.0, bounds.width, bounds.height, &oriented))
                return err;
            const VXRect ob{0, 0, oriented.width, oriented.height};
            VXImageOwner placed;
            if (VXResult err =
                    VXImageCreateWithParams2(ob, depth, oriented.planes, VXImageGetColorSpaceType(base), 1,
                                             kVXImageInterleaved, placed.out()))
                return VX_LOG_EVENT(err);
            if (VXResult err = vxWritePixels(placed.get(), ob, oriented)) return err;
            pixels = std::move(placed);
            lb = ob;
        }
        // Bounds are moved on a copy, because `pixels` may still be the image the stack holds, and
        // shifting that one would displace the layer in the open document too.
        if (VXImageGetBounds(pixels.get()).x != lb.x || VXImageGetBounds(pixels.get()).y != lb.y) {
            // The layer's pixels sit at its origin on the canvas.
            VXImageOwner moved;
            if (VXResult err = VXImageCreateCopy(pixels.get(), moved.out())) return VX_LOG_EVENT(err);
            if (VXResult err = VXImageAdjustBounds(moved.get(), lb)) return VX_LOG_EVENT(err);
            pixels = std::move(moved);
        }
        VXLayerRef docLayer =
            VXDocAddLayerParams(doc.get(), layer->name().toUtf8().constData(), lb, layer->enabled() ? 1 : 0,
                                VXImageGetTransparency(pixels.get()) > 0 ? 1 : 0, layer->blendMode(), -1);
        if (!docLayer) return VX_LOG_EVENT(kVXErrNoMemory);
        if (VXResult err = VXLayerSetImage(docLayer, pixels.get())) return VX_LOG_EVENT(err);
        if (mask) {
            // The layer's mask over the layer's place, at the document's
            // depth.
            VXCorePixels m;
            if (VXResult err = vxReadPixels(mask.get(), VXImageGetBounds(mask.get()), &m)) return err;
            VXImageOwner placed;
            const VXRect mb{lb.x, lb.y, m.width, m.height};
            if (VXResult err = VXImageCreateWithParams2(mb, depth, 1, kVXColorSpaceGray, 0,
                                                        kVXImageInterleaved, placed.out()))
                return VX_LOG_EVENT(err);
            if (VXResult err = vxWritePixels(placed.get(), mb, m)) return err;
            if (VXResult err = VXLayerCreateLayerMask2(docLayer, placed.get())) return VX_LOG_EVENT(err);
            VXMaskSetEnabled(VXLayerGetLayerMask(docLayer), layer->layerMaskEnabled());
            VXMaskSetDefaultColor(VXLayerGetLayerMask(docLayer), 0);
        }
        // Opacity runs from 0 to 1 here and from 0 to 255 in the document, rounded to the nearest
        // step: 0.5 gives 127.5 and is written as 128.
        VXLayerSetOpacity(docLayer, int32_t(std::lround(layer->opacity() * 255.0f)));
        VXLayerSetFillColor(docLayer, layer->isColorFillLayer(), layer->fillColor());
        if (auto* edit = dynamic_cast<PCStackCtrlr*>(stack))
            VXLayerSetLinearImageInfo(docLayer, edit->linearImageInfo());
        if (asShown)
            if (VXResult err = setLayerStackSettings(stack, docLayer)) return err;
        if (layer == mTargetLayer) VXDocSetTargetLayer(doc.get(), docLayer);
    }
    VXDocSetBounds(doc.get(), bounds);
    *outDoc = doc.release();
    return kVXNoErr;
}

// The same document with another orientation in its metadata; the pixels are not turned.
// createNativeDoc refuses a null `outDoc`, so the pointer can be read after it succeeds. Values
// below 1 are written as 1, and a document without metadata is returned as it is.
VXResult PCStackDocCtrlr::createNativeDocProxy(int32_t flags, int32_t orientation, VXDoc** outDoc) const {
    if (VXResult err = createNativeDoc(flags, outDoc)) return err;
    if (VXMetaDataRef meta = VXDocGetMetaData(*outDoc))
        VXMetaDataSetOrientation(meta, orientation < 1 ? 1 : orientation);
    return kVXNoErr;
}

// Decides between a layer's own render and a composite. No layers gives false and two or more give
// true. A single layer needs the composite when it does not fill the canvas, has an active mask,
// or has a layer bundle that masks something.
bool PCStackDocCtrlr::rendersCanvas() const {
    // A masked layer shows through its mask: the canvas shows what it hides.
    if (mLayers.size() != 1) return mLayers.size() > 1;
    const VXCoreStackLayer* layer = mLayers.front();
    const VXCoreStackBundleLayer* bundle = layer->layerBundle();
    return !layer->wholeCanvas() || layer->activeLayerMask() || (bundle && bundle->masksAnything());
}

// Finds the stack whose crop speaks for the document; reading, turning and copying the crop start
// from it. The order of the searches is the rule: changing it can make a layer without a crop
// answer for a document that has one. With a single plain layer the answer is simply the target
// stack.
VXCoreStackCtrlr* PCStackDocCtrlr::cropStackCtrlr() {
    VXCoreStackCtrlr* target = targetStackCtrlr();
    if (!rendersCanvas()) return target;
    // Whichever layer holds it, the crop lies over the canvas: a canvas
    // layer's pixels are the canvas's, and a layer placed elsewhere keeps
    // it in the canvas's coordinates. A layer with a crop bundle first (a
    // layer added since has none and must not give "no crop"), the canvas
    // layers before the others (they are what a crop session shows), the
    // target among them, then the bottom one.
    const auto hasCrop = [](const VXCoreStackLayer* layer) {
        return layer->imageStackCtrlr() && layer->imageStackCtrlr()->cropBundle() != nullptr;
    };
    VXCoreStackLayer* targetLayer = mTargetLayer;
    if (targetLayer && isCanvasLayer(targetLayer) && hasCrop(targetLayer)) return target;
    for (VXCoreStackLayer* layer : mLayers)
        if (isCanvasLayer(layer) && hasCrop(layer)) return layer->imageStackCtrlr();
    for (VXCoreStackLayer* layer : mLayers)
        if (hasCrop(layer)) return layer->imageStackCtrlr();
    if (targetLayer && isCanvasLayer(targetLayer)) return target;
    for (VXCoreStackLayer* layer : mLayers)
        if (isCanvasLayer(layer)) return layer->imageStackCtrlr();
    return target;
}

// The switch between the two ways of cropping: true when one crop lies over the canvas and is
// shared by layers, false when the crop belongs to a single layer and the base class handles it.
bool PCStackDocCtrlr::cropsAsWhole() {
    return rendersCanvas() && targetStackCtrlr() != nullptr;
}

VXRectF PCStackDocCtrlr::cropFrameRectAt100() {
    if (!cropsAsWhole()) return VXCoreStackDocCtrlr::cropFrameRectAt100();
    const QSize canvas = canvasSize();
    return VXRectF{0, 0, float(canvas.width()), float(canvas.height())};
}

VXRectF PCStackDocCtrlr::croppedFrameRectAt100() {
    if (!cropsAsWhole()) return VXCoreStackDocCtrlr::croppedFrameRectAt100();
    return VXCoreStackUtils::croppedFrame(cropFrameRectAt100(), cropState());
}

// The canvas at full size as the crop leaves it. Without a shared crop this is the canvas itself,
// since the layer's own render deals with its crop.
VXRectF PCStackDocCtrlr::croppedCanvasRectAt100() {
    return cropsAsWhole() ? croppedFrameRectAt100() : mCanvasRect;
}

VXResult PCStackDocCtrlr::rotate(int32_t orientation, bool keepCrop, bool flag) {
    // A layer placed off the canvas's corner keeps the crop over the canvas,
    // but its stack turns it within the layer's own size: it is turned again
    // here, within the canvas's.
    VXCoreStackBundleCrop* held = nullptr;
    // The crop is recorded before the base class turns the stacks, as the turn within the layer's
    // size changes it. `held` stays null when the crop belongs to a canvas layer or is to be kept,
    // and the correction after the turn is then skipped.
    VXCoreStackBundleCrop::SessionState before;
    if (!keepCrop && cropsAsWhole()) {
        VXCoreStackCtrlr* stack = cropStackCtrlr();
        for (VXCoreStackLayer* layer : mLayers)
            if (stack && layer->imageStackCtrlr() == stack && !isCanvasLayer(layer))
                held = stack->cropBundle();
        if (held) before = held->sessionState();
    }
    // Looked up while mOrientation still holds the old value. The eight directions are tried, and
    // the one that leads from the current orientation to the requested one is taken; when none
    // does, it stays kVXRotateNone.
    int32_t direction = kVXRotateNone;
    for (int32_t d = 0; d < 8; ++d)
        if (VXMetaDataCalculateOrientation(mOrientation, d) == orientation) direction = d;
    if (VXResult err = VXCoreStackDocCtrlr::rotate(orientation, keepCrop, flag)) return err;
    if (held) {
        // The rectangle and angle from before the turn are combined with the orientation from
        // after it. Restoring the old orientation too would undo the turn that the stack has
        // already made. The crop is then turned once more, this time with the size of the turned
        // canvas.
        VXCoreStackBundleCrop::SessionState state = before;
        state.orientation = held->orientation();
        held->restoreSessionState(state);
        const QSize turned = canvasSize();
        VXCoreStackRotateParams params;
        params.direction = direction;
        params.toOrientation = held->orientation();
        params.width = turned.width();
        params.height = turned.height();
        // A failure here is logged but not returned, because the document itself has already been
        // turned by this point.
        if (VXResult err = held->rotate(params)) VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

// Copies the crop of `from` to the other canvas layers and reports whether one of them changed. A
// stack that belongs to no layer of this document is refused, so a crop from elsewhere cannot
// spread. With `onlyMissing`, layers that have a crop bundle keep it.
bool PCStackDocCtrlr::syncCanvasLayerCrops(VXCoreStackCtrlr* from, bool onlyMissing) {
    VXCoreStackBundleCrop* source = from ? from->cropBundle() : nullptr;
    if (!source) return false;
    bool held = false;
    for (VXCoreStackLayer* layer : mLayers)
        held = held || layer->imageStackCtrlr() == from;
    if (!held) return false;
    bool changed = false;
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
        if (stack == from || !isCanvasLayer(layer)) continue;
        // copyCrop stands first so that it runs for the remaining layers as well. With `changed`
        // in front, the short circuit would skip them after the first one that changed.
        changed = copyCrop(source, stack, onlyMissing) || changed;
    }
    // The revision moves just when a crop really changed, so repeated calls that find the crops in
    // step, as a render makes them, do not look like an edit.
    if (changed) ++mLayersRevision;
    return changed;
}

bool PCStackDocCtrlr::copyCrop(const VXCoreStackBundleCrop* source, VXCoreStackCtrlr* stack,
                               bool onlyMissing) {
    if (!source || !stack) return false;
    VXCoreStackBundleCrop* crop = stack->cropBundle();
    if (crop && onlyMissing) return false;
    if (!crop) {
        // A stack without a crop bundle gets one made. Cancellation is an expected outcome and is
        // not logged; with other failures the layer goes without the crop and the caller learns
        // just that nothing changed.
        if (VXResult err = stack->makeCropBundle(&crop); err || !crop) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err ? err : kVXErrNullObject);
            return false;
        }
    }
    // Each stack turns its own pixels: the layers share the document's
    // orientation, but a stack's crop keeps the one its stack has.
    VXCoreStackBundleCrop::SessionState own = source->sessionState();
    own.orientation = stack->orientation();
    // A crop session's view of the whole photo is every layer's.
    if (crop->sessionState() == own && crop->shownWhole() == source->shownWhole()) return false;
    crop->restoreSessionState(own);
    crop->setShownWhole(source->shownWhole());
    return true;
}

// Brings a layer into line with the document's crop when that crop lies over the canvas. If
// another stack holds the crop, the layer takes a copy that replaces its own; the layer's own
// stack does not count as a source.
void PCStackDocCtrlr::giveCropTo(VXCoreStackLayer* layer) {
    if (!layer || !cropLiesOverCanvas()) return;
    VXCoreStackCtrlr* from = cropStackCtrlr();
    VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
    if (VXCoreStackBundleCrop* source = from && from != stack ? from->cropBundle() : nullptr) {
        copyCrop(source, stack, false);
        return;
    }
    // The photo has no crop: a crop the layer brought (a photo's own) goes,
    // its turn stays.
    if (VXCoreStackBundleCrop* own = stack ? stack->cropBundle() : nullptr) {
        // Starts from the present state and clears just the angle and the rectangle, so the
        // orientation carries over. An empty rectangle stands for no cut, and the bundle stays in
        // place and enabled, ready for a later crop.
        VXCoreStackBundleCrop::SessionState state = own->sessionState();
        state.enabled = true;
        state.angle = 0;
        state.cropRect = VXRectF{};
        own->restoreSessionState(state);
    }
}

// The canvas layers take the new crop first and the target's listeners hear of it second, so that
// they find the copies in step when they react. When `from` is the target itself, no extra notice
// is sent from here.
void PCStackDocCtrlr::cropDidChange(VXCoreStackCtrlr* from) {
    if (!cropsAsWhole() || !from) return;
    syncCanvasLayerCrops(from, false);
    // The module listens to the target layer's stack.
    if (VXCoreStackCtrlr* target = targetStackCtrlr(); target && target != from) target->stackChanged(false);
}

VXResult PCStackDocCtrlr::createUncroppedImage(VXCoreImage* cropped, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!cropped || !cropped->vxImage()) return VX_LOG_EVENT(kVXErrBadArgument);
    // The reverse of cropping: the cropped pixels are laid back where they were on the full
    // canvas, and the area the crop removed stays transparent. A crop that changes nothing returns
    // the image it was given, retained, so the caller owns one reference either way.
    const VXEffectsHomography crop = canvasToCroppedOutput(1.0);
    VXEffectsHomography back;
    if (crop.isIdentity()) {
        *outImage = VXCoreRetain(cropped);
        return kVXNoErr;
    }
    if (!crop.inverse(&back)) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageRef img = cropped->vxImage();
    VXCorePixels px, laid;
    if (VXResult err = vxReadPixels(img, VXImageGetBounds(img), &px)) return err;
    if (px.width < 1 || px.height < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    // Its edge repeated a little beyond the crop, so that the crop taken
    // again samples no transparency at its border.
    constexpr int32_t pad = 2;
    // Copies the image into a buffer with a border, where positions outside the image take the
    // nearest edge pixel. For 100 pixels across, the buffer has 104: x = 0 reads column 0, x = 2
    // reads column 0 as well, and x = 103 reads column 99.
    VXCorePixels padded;
    padded.width = px.width + 2 * pad;
    padded.height = px.height + 2 * pad;
    padded.planes = px.planes;
    padded.hasAlpha = px.hasAlpha;
    padded.samples.resize(size_t(padded.width) * size_t(padded.height) * size_t(px.planes));
    for (int32_t y = 0; y < padded.height; ++y) {
        const uint16_t* src = px.row(std::clamp(y - pad, 0, px.height - 1));
        uint16_t* dst = padded.row(y);
        for (int32_t x = 0; x < padded.width; ++x) {
            const int32_t sx = std::clamp(x - pad, 0, px.width - 1);
            std::copy_n(src + size_t(sx) * size_t(px.planes), px.planes, dst + size_t(x) * size_t(px.planes));
        }
    }
    const QSize canvas = canvasSize();
    // The right-hand map applies first: moving by -pad puts the image's corner back at 0, 0, and
    // `back` then carries it onto the canvas. The borders thus land just outside the crop's edge.
    if (VXResult err = mapLayerPixels(padded, img, back * VXEffectsHomography::translation(-pad, -pad),
                                      canvas.width(), canvas.height(), &laid))
        return err;
    return coreImageOfPixels(laid, img, outImage);
}

// Picks one of three ways. A full render of a single plain layer with a transform is rendered by
// the base class and then transformed. Other requests that need no canvas, and requests for
// particular image types, go to the base class as they are. A full render of a canvas is
// composited.
VXResult PCStackDocCtrlr::createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) {
    if (outImage) *outImage = nullptr;
    placeCanvasOnLayers();
    const QString& type = params.imageType();
    const bool full = type.isEmpty() || type == QLatin1String(kVXCoreStackImageFullStack);
    if (full && !rendersCanvas() && mLayers.size() == 1 && !mLayers.front()->layerTransform().isIdentity()) {
        // One layer is its own canvas: turned, scaled or moved within the
        // frame its render has.
        VXCoreImage* rendered = nullptr;
        if (VXResult err = VXCoreStackDocCtrlr::createImage(params, &rendered)) return err;
        VXCoreImageOwner renderedOwner(rendered);
        if (!rendered || !rendered->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
        VXImageRef img = rendered->vxImage();
        VXCorePixels px, oriented;
        if (VXResult err = vxReadPixels(img, VXImageGetBounds(img), &px)) return err;
        // The origin is passed as 0, 0 and the output is as large as the render, so the layer
        // moves within its own frame and what leaves the frame is cut off.
        if (VXResult err = transformLayerPixels(px, img, mLayers.front()->layerTransform(), 0, 0,
                                                params.completeScaleFactor(), px.width, px.height, &oriented))
            return err;
        return coreImageOfPixels(oriented, img, outImage);
    }
    if (!full || !rendersCanvas()) return VXCoreStackDocCtrlr::createImage(params, outImage);
    return createCompositeImage(params, std::vector<VXCoreStackLayer*>(mLayers.begin(), mLayers.end()),
                                outImage);
}

VXResult PCStackDocCtrlr::createCompositeImage(const VXCoreStackCreateImageParams& params,
                                               const std::vector<VXCoreStackLayer*>& layers,
                                               VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    placeCanvasOnLayers();

    // The layers bottom first, each mixed over the result so far by its
    // transparency and opacity. The canvas is the document's at the
    // request's magnification, as the document's crop leaves it: the canvas
    // layers render with the crop they carry, the others are placed on the
    // canvas and turned and cut with it.
    const float mag = params.completeScaleFactor();
    const bool whole = cropsAsWhole();
    // A layer added since the crop was made takes it.
    if (whole) syncCanvasLayerCrops(cropStackCtrlr(), true);
    const VXEffectsHomography docCrop = canvasToCroppedOutput(mag);
    VXRect canvas = VXRectFToVXRectISQ(mCanvasRect);
    canvas.x = 0;
    canvas.y = 0;
    // Rounded and kept to at least 1, so a very small magnification still gives an image: 1001
    // pixels at 0.5 come to 500.5 and are rounded to 501.
    canvas.width = std::max(1, int32_t(std::lround(canvas.width * mag)));
    canvas.height = std::max(1, int32_t(std::lround(canvas.height * mag)));
    if (whole) {
        // As large as the crop makes a layer's render: the crop's own size
        // at the magnification, rounded, wherever its corner lies.
        const VXRectF cropped = croppedCanvasRectAt100();
        canvas.width = std::max(1, int32_t(std::lround(double(cropped.width) * mag)));
        canvas.height = std::max(1, int32_t(std::lround(double(cropped.height) * mag)));
    }
    const QSize uncropped = canvasSize();
    // For layers that do not carry the canvas's crop. Their stack may hold that crop in the
    // canvas's coordinates, so they are rendered whole and cropped after they have been placed.
    VXCoreStackCreateImageParams placedParams = params;
    placedParams.setIgnoresCrop(true);
    VXCorePixels out;
    int32_t colorPlanes = 0;
    VXImageRef like = nullptr;
    VXCoreImageOwner likeOwner;
    for (VXCoreStackLayer* layer : layers) {
        // Layers that are switched off or fully transparent are not rendered at all. If that
        // leaves nothing to draw, the function ends with a null-object error instead of an empty
        // image.
        if (!layer || !layer->enabled() || layer->opacity() <= 0) continue;
        VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
        if (!stack) continue;
        // True when the render is already as the output shows it, either because no shared crop
        // applies or because this is a canvas layer with its copy of the crop. It decides the
        // parameters, the way the mask is laid on and whether the layer is cropped after placing.
        const bool carries = !whole || isCanvasLayer(layer);
        VXCoreImage* rendered = nullptr;
        if (VXResult err = stack->createImage(carries ? params : placedParams, &rendered))
            return err; // logged there
        VXCoreImageOwner renderedOwner(rendered);
        if (!rendered || !rendered->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
        VXImageRef img = rendered->vxImage();
        VXCorePixels px;
        const VXRect ib = VXImageGetBounds(img);
        if (VXResult err = vxReadPixels(img, ib, &px)) return err;
        {
            // The layer's mask hides what it covers before the layer is
            // placed, so it moves and turns with the layer.
            VXCorePixels mask;
            if (VXResult err = shownLayerMask(layer, &mask)) return err;
            // A canvas layer's render is already cropped; its mask lies over
            // the whole canvas.
            if (carries && !docCrop.isIdentity())
                multiplyMaskMapped(mask, docCrop, uncropped.width() * double(mag),
                                   uncropped.height() * double(mag), &px);
            else
                multiplyMask(mask, &px);
        }
        // The layer's own bundle: its mask hides parts of the layer by the
        // layer's pixels, its blending options' limits by what lies below.
        VXCoreStackBundleLayer* bundle = layer->layerBundle();
        if (bundle) {
            std::vector<float> coverage;
            if (VXResult err = bundle->layerCoverage(rendered, mag, &coverage)) return err;
            multiplyCoverage(coverage, &px);
        }
        const bool limited = bundle && bundle->limitsAnything();
        const VXEffectsBlendLimits limits = limited ? bundle->blendLimits() : VXEffectsBlendLimits{};
        // The first layer drawn sets the colour space and the number of colour planes of the
        // result. Its image is retained past this pass of the loop because the final image is
        // created after the loop from `like`. The buffer starts at zero, which is fully
        // transparent.
        if (!like) {
            like = img;
            likeOwner.reset(VXCoreRetain(rendered));
            colorPlanes = px.colorPlanes();
            out.width = canvas.width;
            out.height = canvas.height;
            out.planes = colorPlanes + 1;
            out.hasAlpha = true;
            out.samples.assign(size_t(out.width) * size_t(out.height) * size_t(out.planes), 0);
        }
        int32_t ox = int32_t(std::lround(layer->originX() * mag));
        int32_t oy = int32_t(std::lround(layer->originY() * mag));
        if (!carries && !docCrop.isIdentity()) {
            // Placed on the canvas, then turned and cut with it.
            const VXEffectsHomography place = layer->layerTransform().layerToCanvas(
                px.width, px.height, layer->originX(), layer->originY(), mag);
            VXCorePixels placed;
            if (VXResult err = mapLayerPixels(px, img, docCrop * place, canvas.width, canvas.height, &placed))
                return err;
            px = std::move(placed);
            ox = oy = 0;
        } else if (!layer->layerTransform().isIdentity()) {
            // Placed on the canvas through its orientation (origin included).
            VXCorePixels oriented;
            if (VXResult err =
                    transformLayerPixels(px, img, layer->layerTransform(), layer->originX(), layer->originY(),
                                         mag, canvas.width, canvas.height, &oriented))
                return err;
            px = std::move(oriented);
            ox = oy = 0;
        }
        const double opacity = layer->opacity();
        const int32_t cp = std::min(colorPlanes, px.colorPlanes());
        // Normal and pass-through layers lie over what is below; the other
        // modes mix with it where there is something below (where there is
        // not, the layer's own colour shows).
        const int32_t mode = layer->blendMode();
        const bool blends = mode != kVXBlendNormal && mode != kVXBlendPassThrough && mode >= 0 &&
                            mode < kVXBlendCount && cp <= 3;
        for (int32_t y = 0; y < px.height; ++y) {
            // The offset can be negative or reach past the output, for a layer that hangs over the
            // edge. Rows and columns outside are skipped, which keeps the writes inside the
            // buffer.
            const int32_t cy = oy + y;
            if (cy < 0 || cy >= out.height) continue;
            const uint16_t* src = px.row(y);
            uint16_t* dst = out.row(cy);
            for (int32_t x = 0; x < px.width; ++x) {
                const int32_t cx = ox + x;
                if (cx < 0 || cx >= out.width) continue;
                const uint16_t* s = src + size_t(x) * size_t(px.planes);
                uint16_t* d = dst + size_t(cx) * size_t(out.planes);
                // The layer's share at this pixel: its transparency, with masks and coverage
                // already multiplied in, times its opacity. A sample of 65535 at opacity 0.5 gives
                // 0.5, and an image without transparency counts as opaque.
                double sa = (px.hasAlpha ? s[px.planes - 1] / 65535.0 : 1.0) * opacity;
                const double da = d[out.planes - 1] / 65535.0;
                if (limited && da > 0) {
                    // Where the layer may show is read from what it covers.
                    double below[3] = {0, 0, 0};
                    for (int32_t c = 0; c < cp; ++c)
                        below[c] = d[c] / 65535.0;
                    sa *= std::clamp(VXEffectsBlendLimitWeight(limits, below, cp), 0.0, 1.0);
                }
                // The usual formula for laying one transparent layer over another. With sa = 0.5
                // and da = 0.5 the result is 0.5 + 0.5 * 0.5 = 0.75; over an opaque pixel it stays
                // 1.
                const double oa = sa + da * (1.0 - sa);
                double top[3] = {0, 0, 0};
                for (int32_t c = 0; c < cp; ++c)
                    top[c] = s[c];
                if (blends && da > 0) {
                    double base[3] = {0, 0, 0}, up[3] = {0, 0, 0}, mixed[3] = {0, 0, 0};
                    for (int32_t c = 0; c < cp; ++c) {
                        base[c] = d[c] / 65535.0;
                        up[c] = s[c] / 65535.0;
                    }
                    // The blend function works on three channels, so a grey value is repeated in
                    // all three and the first channel of the result is used.
                    if (cp == 1) base[1] = base[2] = base[0], up[1] = up[2] = up[0];
                    VXEffectsBlendPixel(mode, base, up, mixed);
                    // The blend counts as far as there is something below. With da = 0.25, a layer
                    // value of 40000 and a mixed value of 0.2, the colour is 0.75 * 40000 + 0.25 *
                    // 0.2 * 65535, about 33277.
                    for (int32_t c = 0; c < cp; ++c)
                        top[c] = (1.0 - da) * s[c] + da * std::clamp(mixed[c], 0.0, 1.0) * 65535.0;
                }
                for (int32_t c = 0; c < cp; ++c) {
                    // Colours are stored without their transparency multiplied in, so the weighted
                    // sum is divided by the new transparency. With sa = da = 0.5, a top value of
                    // 60000 and 30000 below, this is (30000 + 7500) / 0.75 = 50000. Where both are
                    // transparent, the division by zero is avoided and the colour is 0.
                    const double v = oa > 0 ? (top[c] * sa + d[c] * da * (1.0 - sa)) / oa : 0.0;
                    d[c] = vxClamp16(v);
                }
                d[out.planes - 1] = vxClamp16(oa * 65535.0);
            }
        }
    }
    if (!like) return VX_LOG_EVENT(kVXErrNullObject);
    return coreImageOfPixels(out, like, outImage);
}

// ---- saved settings without a stack ----------------------------------------------

VXResult PCStackSettings::load(CFDataRef archive) {
    // Reads what can be told from an archive without building a stack: orientation, model size,
    // group classes, the crop, and bits for the kinds of edits present. The version has to match
    // exactly. These checks come before the first field is set, so a refused archive changes
    // nothing here.
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    CFRef<CFTypeRef> holder;
    CFDictionaryRef root = readArchive(archive, &holder);
    if (!root) return VX_LOG_EVENT(kVXErrUnreadable);
    CFTypeRef version = CFDictionaryGetValue(root, CFSTR("VXStackArchiveVersion"));
    if (!version || CFGetTypeID(version) != kCFNumberTypeID ||
        vxstackcf::toInt(version, 0) != kVXCoreStackArchiveVersion)
        return VX_LOG_EVENT(kVXErrUnreadable);
    // Retained because the object keeps the archive itself next to the values read from it.
    mArchive.reset(CFDataRef(CFRetain(archive)));
    mOrientation = vxstackcf::toInt(CFDictionaryGetValue(root, CFSTR("Orientation")), 0);
    mModelWidth = vxstackcf::toInt(CFDictionaryGetValue(root, CFSTR("ModelWidth")), 0);
    mModelHeight = vxstackcf::toInt(CFDictionaryGetValue(root, CFSTR("ModelHeight")), 0);
    mGroups.clear();
    mHasCrop = false;
    mKindBits = 0;
    CFArrayRef groups = groupsOf(root);
    const CFIndex n = groups ? CFArrayGetCount(groups) : 0;
    for (CFIndex i = 0; i < n; ++i) {
        CFTypeRef group = CFArrayGetValueAtIndex(groups, i);
        const QString groupClass = classOf(group);
        // Entries that are not proper groups are listed too, as empty strings, so the list matches
        // the archive's order entry by entry. Readers of the list have to skip the empty ones, as
        // mergeArchive does.
        mGroups << groupClass;
        if (!group || CFGetTypeID(group) != kCFDictionaryTypeID) continue;
        CFTypeRef bundles = CFDictionaryGetValue(CFDictionaryRef(group), CFSTR("Bundles"));
        if (!bundles || CFGetTypeID(bundles) != kCFArrayTypeID) continue;
        if (vxstackcf::toBool(CFDictionaryGetValue(CFDictionaryRef(group), CFSTR("Enabled")), true)) {
            // A kind counts when its group is enabled and holds at least one enabled bundle that
            // is not a crop. A bundle is recognised as a crop by its "CropOrientation" entry.
            // Without that exception, a photo that was merely cropped would be marked as
            // developed, since the crop sits in the develop group. A missing "Enabled" entry
            // counts as enabled.
            bool anyEnabled = false;
            for (CFIndex b = 0; b < CFArrayGetCount(CFArrayRef(bundles)) && !anyEnabled; ++b) {
                CFTypeRef bundle = CFArrayGetValueAtIndex(CFArrayRef(bundles), b);
                anyEnabled =
                    bundle && CFGetTypeID(bundle) == kCFDictionaryTypeID &&
                    !CFDictionaryGetValue(CFDictionaryRef(bundle), CFSTR("CropOrientation")) &&
                    vxstackcf::toBool(CFDictionaryGetValue(CFDictionaryRef(bundle), CFSTR("Enabled")), true);
            }
            const struct {
                const char* group;
                uint32_t bit;
            } kinds[] = {{PCModel::kGroupDevelop, 8u},
                         {PCModel::kGroupEffects, 16u},
                         {PCModel::kGroupPortrait, 32u},
                         {PCModel::kGroupAdjustment, 256u}};
            for (const auto& k : kinds)
                if (anyEnabled && groupClass == QLatin1String(k.group)) mKindBits |= k.bit;
        }
        // The first enabled crop found is the one used; the condition on mHasCrop ends this loop
        // and keeps later groups from replacing it.
        for (CFIndex b = 0; b < CFArrayGetCount(CFArrayRef(bundles)) && !mHasCrop; ++b) {
            CFTypeRef bundle = CFArrayGetValueAtIndex(CFArrayRef(bundles), b);
            if (!bundle || CFGetTypeID(bundle) != kCFDictionaryTypeID) continue;
            CFDictionaryRef info = CFDictionaryRef(bundle);
            if (!CFDictionaryGetValue(info, CFSTR("CropOrientation"))) continue;
            if (!vxstackcf::toBool(CFDictionaryGetValue(info, CFSTR("Enabled")), true)) continue;
            mHasCrop = true;
            mCropOrientation = vxstackcf::toInt(CFDictionaryGetValue(info, CFSTR("CropOrientation")), 1);
            mCropAngle = float(vxstackcf::toDouble(CFDictionaryGetValue(info, CFSTR("CropAngle")), 0));
            CFTypeRef rect = CFDictionaryGetValue(info, CFSTR("CropRect"));
            // The rectangle is taken just when it is a list of exactly four entries. Anything else
            // does not fail the load, as the crop's orientation and angle can be of use without
            // it.
            if (rect && CFGetTypeID(rect) == kCFArrayTypeID && CFArrayGetCount(CFArrayRef(rect)) == 4) {
                float v[4];
                for (CFIndex k = 0; k < 4; ++k)
                    v[k] = float(vxstackcf::toDouble(CFArrayGetValueAtIndex(CFArrayRef(rect), k), 0));
                mCropRect = VXRectF{v[0], v[1], v[2], v[3]};
            }
        }
    }
    // A crop bundle that changes nothing does not count as an edit: it takes a turn, an angle or a
    // rectangle that is not empty to set the bit.
    if (mHasCrop && (mCropOrientation != 1 || mCropAngle != 0 || !mCropRect.isEmpty())) mKindBits |= 64u;
    return kVXNoErr;
}

// The size left after the saved crop, with the corner at 0, 0. For a 6000 x 4000 photo with crop
// orientation 6, the sides swap to 4000 x 6000; a crop of 5000 x 3000 then gives 4000 x 3000,
// since the result cannot be larger than the photo. Swapping after the comparison would check the
// crop against the wrong sides.
VXRect PCStackSettings::availableRect(const VXRect& rect) const {
    VXRect out{0, 0, rect.width, rect.height};
    if (!mHasCrop) return out;
    if (mCropOrientation >= 5 && mCropOrientation <= 8) std::swap(out.width, out.height);
    if (mCropRect.width > 0 && mCropRect.height > 0) {
        const VXRect crop = VXRectFToVXRectISQ(mCropRect);
        out.width = std::min(out.width, crop.width);
        out.height = std::min(out.height, crop.height);
    }
    return out;
}

// `rect` goes in as the photo's size and comes out as the size after the crop. It is written after
// the settings have loaded, so on failure the caller's value stands. The settings object, when
// asked for, belongs to the caller.
VXResult PCStackDocCtrlr::availableSettings(CFDataRef settings, VXRect& rect, PCStackSettings** outSettings) {
    if (outSettings) *outSettings = nullptr;
    if (!settings) return VX_LOG_EVENT(kVXErrInternal);
    PCStackSettingsOwner parsed(new PCStackSettings());
    if (VXResult err = parsed.get()->load(settings)) return err;
    rect = parsed.get()->availableRect(rect);
    if (outSettings) *outSettings = parsed.release();
    return kVXNoErr;
}

// ---- settings of one layer --------------------------------------------------------

PCStackCtrlr* PCStackDocCtrlr::layerStack(int32_t index) const {
    // Logs the failure itself, which is why callers return kVXErrInternal without logging it
    // again. The same null answers for an index without a layer and for a stack of another type.
    VXCoreStackLayer* layer = layerAtIndex(index);
    auto* stack = layer ? dynamic_cast<PCStackCtrlr*>(layer->imageStackCtrlr()) : nullptr;
    if (!stack) VX_LOG_EVENT(kVXErrInternal);
    return stack;
}

VXResult PCStackDocCtrlr::mergeArchiveFiltered(int32_t layer, const QStringList& groupIDs,
                                               CFDataRef archive) {
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    return mergeIntoStack(stack, archive, groupIDs, false);
}

VXResult PCStackDocCtrlr::syncArchive(int32_t layer, CFDataRef archive) {
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    return mergeIntoStack(stack, archive, {}, true);
}

VXResult PCStackDocCtrlr::mergeArchive(int32_t layer, CFDataRef archive, PCStackDocSnapShot** before,
                                       PCStackDocSnapShot** after) {
    if (before) *before = nullptr;
    if (after) *after = nullptr;
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    // What the merge changes: the archive's groups and, since a merge loads
    // the stack anew, the stack's own.
    PCStackSettingsOwner parsed(new PCStackSettings());
    if (VXResult err = parsed.get()->load(archive)) return err;
    QStringList ids;
    if (VXResult err = getGroupIDs(layer, ids)) return err;
    // Groups that the archive has and the stack lacks are added to the list. The snapshot taken
    // before the merge records them as absent, so applying it removes what the merge added.
    for (const QString& id : parsed.get()->groupClassIDs())
        if (!id.isEmpty() && !ids.contains(id)) ids << id;
    // Held locally and handed over last, so a caller does not receive a "before" snapshot from a
    // call that failed.
    PCStackDocSnapShotOwner shotBefore;
    if (before)
        if (VXResult err = createSnapShot(layer, ids, shotBefore.out())) return err;
    if (VXResult err = mergeIntoStack(stack, archive, {}, false, true)) return err;
    if (after)
        if (VXResult err = createSnapShot(layer, ids, after)) return err;
    if (before) *before = shotBefore.release();
    return kVXNoErr;
}

// Maps a part number to the group classes it covers. An empty list, which part 1 gets, stands for
// all groups, both in reset() and in createSnapShot(). Numbers outside 1 to 10 would get the same
// empty list, so callers check the range first.
QStringList PCStackDocCtrlr::groupIDsForPart(int32_t part) {
    switch (part) {
    case 2:
        return {QLatin1String(PCModel::kGroupEffects)};
    case 3:
    case 5: // the crop bundle lives at the end of the develop group
        return {QLatin1String(PCModel::kGroupDevelop)};
    case 4: // the retouch strokes and the healing brush's
        return {QLatin1String(PCModel::kGroupRetouch), QLatin1String(PCModel::kGroupHealingBrush)};
    case 6:
        return {QLatin1String(PCModel::kGroupText)};
    case 7:
        return {QLatin1String(PCModel::kGroupAdjustment)};
    case 8:
        return {QLatin1String(PCModel::kGroupPortrait)};
    case 9:
        return {QLatin1String(PCModel::kGroupLayer)};
    case 10:
        return {QLatin1String(PCModel::kGroupSky)};
    default:
        return {};
    }
}

VXResult PCStackDocCtrlr::reset(int32_t layer, int32_t part, bool) {
    if (part < 1 || part > 10) return VX_LOG_EVENT(kVXErrInternal);
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    // The crop shares its group with the develop settings, so for this part just the crop bundles
    // are taken out and the group stays. Bundles are visited from the last to the first, because
    // removing one shifts those after it.
    if (part == 5) {
        for (int32_t i = 0; i < stack->groupCount(); ++i)
            if (VXCoreStackGroup* group = stack->groupAtIndex(i))
                for (int32_t b = group->bundleCount() - 1; b >= 0; --b)
                    if (VXCoreStackBundle* bundle = group->bundleAtIndex(b))
                        if (bundle->classID() == QLatin1String(PCModel::kBundleCrop))
                            group->removeNode(bundle);
        return kVXNoErr;
    }
    const QStringList groups = groupIDsForPart(part);
    for (int32_t i = stack->groupCount() - 1; i >= 0; --i) {
        VXCoreStackGroup* group = stack->groupAtIndex(i);
        if (group && (groups.isEmpty() || groups.contains(group->classID()))) stack->removeGroup(group);
    }
    // If the target bundle was in a group that has just been removed, the stack must not go on
    // naming it as its target.
    if (VXCoreStackBundle* target = stack->targetBundle())
        if (!target->group() || stack->indexOfGroup(target->group()) < 0) stack->setTargetBundle(nullptr);
    return kVXNoErr;
}

VXResult PCStackDocCtrlr::getGroupIDs(int32_t layer, QStringList& groupIDs) const {
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    for (int32_t i = 0; i < stack->groupCount(); ++i)
        if (VXCoreStackGroup* group = stack->groupAtIndex(i))
            if (!groupIDs.contains(group->classID())) groupIDs << group->classID();
    return kVXNoErr;
}

// Records the named groups of one layer, or all its groups when the list is empty. A snapshot is
// handed out complete or not at all.
VXResult PCStackDocCtrlr::createSnapShot(int32_t layer, const QStringList& groupIDs,
                                         PCStackDocSnapShot** outShot) {
    if (!outShot) return VX_LOG_EVENT(kVXErrInternal);
    *outShot = nullptr;
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    QStringList ids = groupIDs;
    if (ids.isEmpty())
        if (VXResult err = getGroupIDs(layer, ids)) return err;
    PCStackDocSnapShotOwner shot(new PCStackDocSnapShot());
    shot.get()->setLayerIndex(layer);
    PCStackSnapShot* image = shot.get()->imageStackSnapShot();
    bool targetInList = false;
    for (const QString& id : ids) {
        // Starts with one reference, which is released below on success and on failure alike;
        // after that the snapshot's own hold on the group is what keeps it.
        auto* recorded = new PCStackSnapShotGroup();
        VXResult err = kVXNoErr;
        if (VXCoreStackGroup* group = stack->groupWithClassID(id)) {
            err = recorded->load(group);
            if (stack->targetBundle() && stack->targetBundle()->group() == group) targetInList = true;
        } else {
            // A class that the stack lacks is recorded as absent instead of being left out. That
            // is how applying the snapshot knows to remove a group added later.
            recorded->loadAbsent(id);
        }
        if (!err) image->addGroup(recorded);
        recorded->Release();
        if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    // The target is noted just when it lies in a recorded group. A snapshot of other groups stays
    // silent about it and so does not move the selection when it is applied.
    if (targetInList) image->setTargetBundleID(stack->targetBundle()->uniqueID());
    *outShot = shot.release();
    return kVXNoErr;
}

VXResult PCStackDocCtrlr::createSnapShotForPart(int32_t layer, int32_t part, PCStackDocSnapShot** outShot) {
    if (outShot) *outShot = nullptr;
    if (part < 1 || part > 10) return VX_LOG_EVENT(kVXErrInternal);
    return createSnapShot(layer, groupIDsForPart(part), outShot);
}

namespace {

// One recorded group back in `stack`: the group object recorded (or the
// stack's group of its class), its bundles exactly those recorded, in
// their order, each with the settings it had.
VXResult restoreGroup(PCStackCtrlr* stack, PCStackSnapShotGroup* recorded, int32_t recordedIndex,
                      VXCoreStackChangeMsg* msg) {
    VXCoreStackGroup* live = stack->groupWithClassID(recorded->classID());
    if (!recorded->present()) {
        if (live) {
            if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeRemoved, live);
            return stack->removeGroup(live);
        }
        return kVXNoErr;
    }
    // The recorded object goes in at the index of the one it replaces, so the order of processing
    // stays the same. Putting the object itself back, instead of copying settings, keeps other
    // snapshots that refer to it usable.
    if (live && recorded->group() && live != recorded->group()) {
        // A group of that class made since (a load of the stack): the
        // recorded one takes its place.
        const int32_t at = stack->indexOfGroup(live);
        if (VXResult err = stack->removeGroup(live)) return VX_LOG_EVENT(err);
        if (VXResult err = stack->insertGroupAtIndex(recorded->group(), at)) return VX_LOG_EVENT(err);
        live = recorded->group();
    } else if (!live) {
        if (recorded->group()) {
            const float weight = recorded->group()->weight();
            // A group without a weight returns to its place in the snapshot, limited to the
            // present number of groups. One with a weight goes after those of equal or lower
            // weight: with 1, 2, 4 in the stack and a recorded weight of 2, it goes to index 2.
            int32_t at = std::min(recordedIndex, stack->groupCount());
            if (weight > 0) {
                at = 0;
                while (at < stack->groupCount() && stack->groupAtIndex(at)->weight() <= weight)
                    ++at;
            }
            if (VXResult err = stack->insertGroupAtIndex(recorded->group(), at)) return VX_LOG_EVENT(err);
            live = recorded->group();
        } else if (VXResult err = stack->makeGroup(recorded->classID(), &live)) {
            return err;
        }
    }
    live->setEnabled(recorded->enabled());
    // Bundles not recorded leave; the recorded ones come back in order.
    std::vector<VXCoreStackBundle*> wanted;
    for (PCStackSnapShotItem* item : recorded->items())
        if (item->original()) wanted.push_back(item->original());
    // Runs from the end because removal shifts the later bundles. Clearing out the extra ones
    // first means that the next loop has just recorded bundles to put in order.
    for (int32_t i = live->bundleCount() - 1; i >= 0; --i) {
        VXCoreStackBundle* bundle = live->bundleAtIndex(i);
        if (bundle && std::find(wanted.begin(), wanted.end(), bundle) == wanted.end()) {
            if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeRemoved, bundle);
            live->removeNode(bundle);
        }
    }
    // Before each step, positions 0 to place - 1 hold the recorded bundles in order. For recorded
    // A, B, C and a group holding C, A: A moves from 1 to 0, B is inserted at 1, and C is then
    // already at 2 and stays. Items without a bundle do not use up a place.
    int32_t place = 0;
    for (PCStackSnapShotItem* item : recorded->items()) {
        VXCoreStackBundle* bundle = item->original();
        if (!bundle) continue;
        // Taking the bundle out of another group may drop the last other reference to it, so one
        // is held until it is back in this group.
        VXCoreStackBundleOwner hold(VXCoreRetain(bundle));
        if (bundle->group() && bundle->group() != live) bundle->group()->removeNode(bundle);
        const int32_t now = live->indexOfNode(bundle);
        if (now < 0) {
            if (VXResult err = live->insertNodeAtIndex(bundle, place)) return VX_LOG_EVENT(err);
            if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeInserted, bundle);
        } else if (now != place) {
            if (VXResult err = live->moveNode(now, place)) return VX_LOG_EVENT(err);
            if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeMoved, bundle);
        }
        ++place;
        // Settings reloaded only where they differ: an unchanged bundle
        // keeps its cached renders.
        CFMutableDictionaryRef nowInfo = nullptr;
        if (VXResult err = bundle->createInfoUndo(&nowInfo)) return err;
        // createInfoUndo gives one reference, released at the end of this pass. The same
        // dictionary, the settings from before the reload, goes along with the change message
        // below.
        CFRef<CFMutableDictionaryRef> held(nowInfo);
        if (item->info() && !CFEqual(nowInfo, item->info())) {
            if (VXResult err = bundle->reloadInfo(item->info())) return err;
            if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeSettings, bundle, nowInfo);
        }
        // The bundle as recorded: a crop session's view of the whole photo
        // is none of it (an open session takes it again).
        if (auto* crop = dynamic_cast<VXCoreStackBundleCrop*>(bundle); crop && crop->shownWhole()) {
            crop->setShownWhole(false);
            if (msg) msg->addChange(VXCoreStackChangeMsg::kChangeSettings, bundle, nowInfo);
        }
    }
    return kVXNoErr;
}

} // namespace

VXResult PCStackDocCtrlr::applySnapShot(int32_t layer, PCStackDocSnapShot* shot) {
    if (!shot) return VX_LOG_EVENT(kVXErrInternal);
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    // The changes of all groups are collected in one message and sent once at the end, so
    // listeners do not react to a stack that is half restored.
    VXCoreStackChangeMsg msg(QStringLiteral("applySnapShot"));
    const std::vector<PCStackSnapShotGroup*>& groups = shot->imageStackSnapShot()->groups();
    for (size_t i = 0; i < groups.size(); ++i)
        if (VXResult err = restoreGroup(stack, groups[i], int32_t(i), &msg)) return err;
    const QString& targetID = shot->imageStackSnapShot()->targetBundleID();
    if (!targetID.isEmpty()) {
        // A recorded target that is no longer in the stack leaves the present one as it is.
        // Without a recorded target, the present one is dropped just when its group has left the
        // stack.
        if (VXCoreStackBundle* target = stack->bundleWithUniqueID(targetID)) stack->setTargetBundle(target);
    } else if (VXCoreStackBundle* target = stack->targetBundle()) {
        if (!target->group() || stack->indexOfGroup(target->group()) < 0) stack->setTargetBundle(nullptr);
    }
    // Listeners get a message even when the stack already matched the snapshot; the entry without
    // a node says that no particular one changed.
    if (msg.changes().empty()) msg.addChange(VXCoreStackChangeMsg::kChangeSettings, nullptr);
    stack->sendChangeMsg(msg);
    stack->stackChanged(false);
    return kVXNoErr;
}

namespace {

// The one filter a style preset holds: the first bundle of its archive, or
// the bundle whose settings the data is. 1003 when there is none.
VXResult filterOf(CFDataRef data, VXCoreStackBundleOwner* out) {
    if (!data) return VX_LOG_EVENT(kVXErrInternal);
    CFRef<CFTypeRef> holder;
    CFDictionaryRef root = readArchive(data, &holder);
    if (!root) return VX_LOG_EVENT(kVXErrUnreadable);
    // The data comes in two forms. With a group list it is a whole archive, loaded into a
    // temporary document from which one filter is taken. Without one, the root dictionary is
    // itself the settings of a single bundle.
    if (groupsOf(root)) {
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        if (VXResult err = doc.get()->loadArchive(data)) return err;
        PCStackCtrlr* stack = doc.get()->targetPCStackCtrlr();
        // The effects' first filter, else the first bundle of any group.
        std::vector<VXCoreStackGroup*> groups;
        // The effects group is put in front and turns up again in the loop below, which does no
        // harm since the search ends at the first group with a bundle.
        if (stack && stack->effectsGroup()) groups.push_back(stack->effectsGroup());
        for (int32_t g = 0; stack && g < stack->groupCount(); ++g)
            groups.push_back(stack->groupAtIndex(g));
        for (VXCoreStackGroup* group : groups)
            if (group)
                if (VXCoreStackBundle* bundle = group->bundleAtIndex(0)) {
                    // Retained before it leaves its group, because the group and the temporary
                    // document go away when this function returns.
                    out->reset(VXCoreRetain(bundle));
                    group->removeNode(bundle);
                    bundle->setFlag(kVXCoreStackFlagFixed, false);
                    return kVXNoErr;
                }
        return VX_LOG_EVENT(kVXErrUnreadable);
    }
    const QString classID = classOf(root);
    if (classID.isEmpty()) return VX_LOG_EVENT(kVXErrUnreadable);
    VXCoreStackNode* node = nullptr;
    // Creation fails for a class this program does not know, and that is reported as unreadable
    // data. The cast below holds because a node of the bundle kind was asked for.
    if (VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, classID, &node) != kVXNoErr || !node)
        return VX_LOG_EVENT(kVXErrUnreadable);
    out->reset(static_cast<VXCoreStackBundle*>(node));
    out->get()->setClassID(classID);
    if (out->get()->loadInfo(nullptr, root) != kVXNoErr) return VX_LOG_EVENT(kVXErrUnreadable);
    return kVXNoErr;
}

} // namespace

VXResult PCStackDocCtrlr::insertFilterArchive(int32_t layer, CFDataRef filter, int32_t index) {
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    VXCoreStackBundleOwner bundle;
    // Read before makeEffectsGroup, so that an unreadable filter does not leave an empty effects
    // group behind in the stack.
    if (VXResult err = filterOf(filter, &bundle)) return err;
    VXCoreStackGroup* effects = nullptr;
    if (VXResult err = stack->makeEffectsGroup(&effects)) return err;
    // A new identifier, because the filter brings the one saved in the archive. Inserting the same
    // preset twice would otherwise give two bundles with one identifier, and looking up a bundle
    // by its identifier could find the wrong one.
    bundle.get()->setUniqueID(stack->newNodeID());
    // A negative index and one past the end both mean the end of the group, so the filter is then
    // processed after those already there.
    const int32_t at = index < 0 || index > effects->bundleCount() ? effects->bundleCount() : index;
    if (VXResult err = effects->insertNodeAtIndex(bundle.get(), at)) return VX_LOG_EVENT(err);
    stack->setTargetBundle(bundle.get());
    VXCoreStackChangeMsg msg(QStringLiteral("insertFilterArchive"));
    msg.addChange(VXCoreStackChangeMsg::kChangeInserted, bundle.get());
    stack->sendChangeMsg(msg);
    stack->stackChanged(false);
    return kVXNoErr;
}

VXResult PCStackDocCtrlr::replaceFilterArchive(int32_t layer, CFDataRef filter, PCStackDocSnapShot** before,
                                               PCStackDocSnapShot** after) {
    if (before) *before = nullptr;
    if (after) *after = nullptr;
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    // The filter is read before anything changes.
    VXCoreStackBundleOwner bundle;
    if (VXResult err = filterOf(filter, &bundle)) return err;
    const QStringList ids{QLatin1String(PCModel::kGroupEffects)};
    PCStackDocSnapShotOwner shotBefore;
    // Taken whether or not the caller wants it, since a failed insertion below needs it to put the
    // removed filters back.
    if (VXResult err = createSnapShot(layer, ids, shotBefore.out())) return err;
    VXCoreStackGroup* effects = nullptr;
    if (VXResult err = stack->makeEffectsGroup(&effects)) return err;
    for (int32_t i = effects->bundleCount() - 1; i >= 0; --i)
        if (VXCoreStackBundle* old = effects->bundleAtIndex(i)) effects->removeNode(old);
    bundle.get()->setUniqueID(stack->newNodeID());
    if (VXResult err = effects->insertNodeAtIndex(bundle.get(), -1)) {
        applySnapShot(layer, shotBefore.get());
        return VX_LOG_EVENT(err);
    }
    stack->setTargetBundle(bundle.get());
    stack->stackChanged(false);
    // Taken after the new filter is in place and is the target, so applying it later brings back
    // the filter together with the selection.
    if (after)
        if (VXResult err = createSnapShot(layer, ids, after)) return err;
    if (before) *before = shotBefore.release();
    return kVXNoErr;
}

VXResult PCStackDocCtrlr::insertEffectsGroupFromSnapShot(int32_t layer, PCStackDocSnapShot* shot,
                                                         int32_t index) {
    if (!shot) return VX_LOG_EVENT(kVXErrInternal);
    PCStackCtrlr* stack = layerStack(layer);
    if (!stack) return kVXErrInternal;
    // The filters are gathered before the stack is touched, so a snapshot without effects returns
    // success and does not create an empty effects group.
    std::vector<VXCoreStackBundle*> filters;
    for (PCStackSnapShotGroup* group : shot->imageStackSnapShot()->groups())
        if (group->present() && group->classID() == QLatin1String(PCModel::kGroupEffects))
            for (PCStackSnapShotItem* item : group->items())
                if (item->original()) filters.push_back(item->original());
    if (filters.empty()) return kVXNoErr;
    VXCoreStackGroup* effects = nullptr;
    if (VXResult err = stack->makeEffectsGroup(&effects)) return err;
    int32_t at = index < 0 || index > effects->bundleCount() ? effects->bundleCount() : index;
    VXCoreStackChangeMsg msg(QStringLiteral("insertEffectsGroupFromSnapShot"));
    for (VXCoreStackBundle* filter : filters) {
        // The snapshot's bundles are moved, not copied, so one may still sit in a group. The
        // reference held here keeps it alive between leaving that group and entering the new one.
        VXCoreStackBundleOwner hold(VXCoreRetain(filter));
        if (filter->group()) filter->group()->removeNode(filter);
        filter->setUniqueID(stack->newNodeID());
        filter->setFlag(kVXCoreStackFlagFixed, false);
        // Counting `at` up after each insertion keeps the filters in the order the snapshot had
        // them.
        if (VXResult err = effects->insertNodeAtIndex(filter, at++)) return VX_LOG_EVENT(err);
        msg.addChange(VXCoreStackChangeMsg::kChangeInserted, filter);
    }
    stack->setTargetBundle(filters.front());
    stack->sendChangeMsg(msg);
    stack->stackChanged(false);
    return kVXNoErr;
}

VXResult PCStackDocCtrlr::loadArchiveWithUsage(CFDataRef archive, int32_t usage) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    // An ordinary archive is loaded as the layer's settings, while a style adds its one filter at
    // the end of the target layer's effects and leaves the other settings alone.
    if (usage != kVXNDUsageStyle) return loadArchive(archive);
    if (mLayers.empty())
        if (VXResult err = addLayer(mDocPath.filename())) return err;
    const int32_t layer = indexOfLayer(mTargetLayer);
    return insertFilterArchive(layer, archive, -1);
}

VXResult PCStackDocCtrlr::removeCacheRefs(VXPhotoSettingsCacheMgr* cache) {
    if (!cache) return VX_LOG_EVENT(kVXErrInternal);
    // The cache keeps its entries by the stack's model identifier and by
    // its bundles' unique identifiers.
    QStringList owners;
    for (VXCoreStackLayer* layer : mLayers) {
        VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
        if (!stack) continue;
        if (!stack->modelID().isEmpty()) owners << stack->modelID();
        for (int32_t g = 0; g < stack->groupCount(); ++g)
            if (VXCoreStackGroup* group = stack->groupAtIndex(g))
                for (int32_t b = 0; b < group->bundleCount(); ++b)
                    if (VXCoreStackBundle* bundle = group->bundleAtIndex(b))
                        if (!bundle->uniqueID().isEmpty()) owners << bundle->uniqueID();
    }
    return cache->removeRefs(owners);
}
