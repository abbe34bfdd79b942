/*
 * Turns a stack of layers into a document and writes it to disk. Two stack classes present an edit
 * controller or an existing document through one interface, and the exporter draws on it for a
 * composite, then for the layers when the format keeps them. The finished document is saved under
 * a temporary name in the target's folder and renamed over the target, after which the catalog is
 * told of the path. The parameters object travels through all of this and can be changed on the
 * way, so the order of the steps matters.
 */
#include "VXCoreDocExporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "SXFileMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// Converts an image in place from the working profile to the target.
VXResult convertInPlace(VXColorProfileRef from, VXColorProfileRef to, VXImageRef image, int32_t threads) {
    // A missing profile or image counts as nothing to convert and gives success, so the pixels
    // then stay in the space they were in. Equal profiles skip the pass as well.
    if (!from || !to || !image || VXColorProfileEqual(from, to)) return kVXNoErr;
    return VXColorProfileConvertProfile2(from, to, image, image, VXImageGetBounds(image), threads, 0);
}

QString layerNameFromPath(const VXQtPath& path) {
    return path.isEmpty() ? QStringLiteral("Layer 0") : path.baseName();
}

} // namespace

// --- Stacks ------------------------------------------------------------------------------------------

VXColorProfileRef VXCoreDocExportStack::createWorkingProfile() const {
    // The fallback working space is ProPhoto, and the caller owns the reference. Should the create
    // call give nothing, null is returned and convertInPlace then leaves the pixels alone.
    VXColorProfileRef profile = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileProPhoto22, &profile);
    return profile;
}

// ---- edit documents ---------------------------------------------------------------

namespace {

// The render id of full-size output renders: the stacks keep no preview
// levels for it.
const char* const kExportRenderID = "VXCoreStackDocExport";

// Renders the given layer's stack, or the whole document when layerStack is null, at scale 1.0. On
// failure *image is null; on success the caller owns it.
VXResult renderStackAt100(VXCoreStackDocCtrlr* doc, VXCoreStackCtrlr* layerStack, VXImageRef* image) {
    *image = nullptr;
    VXCoreStackCreateImageParams params(1.0f, QString::fromLatin1(kExportRenderID));
    VXCoreImage* out = nullptr;
    const VXResult err = layerStack ? layerStack->createImage(params, &out) : doc->createImage(params, &out);
    // Takes charge of the result before the error check, so an image handed out along with an
    // error is released too.
    VXCoreImageOwner held(out);
    if (err) return err; // the stack logged it
    // A render that reports success without pixels becomes an error here, so callers need not test
    // for that case themselves.
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    *image = out->copyVXImage();
    return kVXNoErr;
}

} // namespace

VXCoreStackDocExportStack::VXCoreStackDocExportStack(VXCoreStackDocCtrlr* docCtrlr) : mDocCtrlr(docCtrlr) {
    // The stack holds its own reference to the controller until its destructor, so the creator may
    // drop its reference while the stack lives. A null controller is allowed; the getters then
    // answer with defaults and the render calls with an error.
    if (mDocCtrlr) mDocCtrlr->AddRef();
}

VXCoreStackDocExportStack::~VXCoreStackDocExportStack() {
    if (mDocCtrlr) mDocCtrlr->Release();
}

VXRect VXCoreStackDocExportStack::imageRect() const {
    if (!mDocCtrlr) return VXRect{0, 0, 0, 0};
    const VXRectF r = mDocCtrlr->outputRectAt100();
    // The origin is dropped and each side is rounded to the nearest pixel: 3000.6 by 1999.4
    // becomes 3001 by 1999.
    return VXRect{0, 0, int32_t(std::lround(r.width)), int32_t(std::lround(r.height))};
}
int32_t VXCoreStackDocExportStack::densityUnit() const {
    return mDocCtrlr ? mDocCtrlr->docDensityUnits() : 1;
}
double VXCoreStackDocExportStack::resolutionX() const {
    return mDocCtrlr ? mDocCtrlr->docResolutionX() : 300.0;
}
double VXCoreStackDocExportStack::resolutionY() const {
    return mDocCtrlr ? mDocCtrlr->docResolutionY() : 300.0;
}
VXColorProfileRef VXCoreStackDocExportStack::createWorkingProfile() const {
    VXCoreStackCtrlr* stack = mDocCtrlr ? mDocCtrlr->targetStackCtrlr() : nullptr;
    // The controller's profile is only borrowed, so it is retained to give the caller a reference
    // to release, as the base class does. With no target stack, or no profile on it, the base
    // class's fallback is used.
    if (stack && stack->colorProfile()) return VXColorProfileRetain(stack->colorProfile());
    return VXCoreDocExportStack::createWorkingProfile();
}
VXQtPath VXCoreStackDocExportStack::documentPath() const {
    return mDocCtrlr ? mDocCtrlr->docPath() : VXQtPath();
}
VXExploreKey VXCoreStackDocExportStack::documentKey() const {
    return mDocCtrlr ? mDocCtrlr->docKey() : VXExploreKey();
}
VXMetaDataRef VXCoreStackDocExportStack::createNativeMetaData() const {
    VXMetaDataRef copy = nullptr;
    // A copy, so that createDocShell can reset size and orientation without touching the
    // document's own metadata. Null when the document has none.
    if (mDocCtrlr && mDocCtrlr->docMetaData()) VXMetaDataCreateCopy(mDocCtrlr->docMetaData(), &copy);
    return copy;
}
VXResult VXCoreStackDocExportStack::renderComposite(VXImageRef* image) {
    *image = nullptr;
    if (!mDocCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    // This check is asked only of a PCStackDocCtrlr; another kind of controller goes straight to
    // the render. It comes first so that a refused document costs no full-size render.
    if (auto* edit = dynamic_cast<PCStackDocCtrlr*>(mDocCtrlr))
        if (VXResult err = edit->checkOutputRenderable()) return err; // logged there
    return renderStackAt100(mDocCtrlr, nullptr, image);
}
int32_t VXCoreStackDocExportStack::layerCount() const {
    return mDocCtrlr ? mDocCtrlr->layerCount() : 0;
}
VXCoreDocExportStack::LayerInfo VXCoreStackDocExportStack::layerInfo(int32_t index) const {
    LayerInfo info;
    // An index without a layer gives back the default LayerInfo rather than an error.
    if (VXCoreStackLayer* layer = mDocCtrlr ? mDocCtrlr->layerAtIndex(index) : nullptr) {
        info.name = layer->name();
        info.enabled = layer->enabled();
        info.blend = layer->blendMode();
        info.opacity = layer->opacity();
        info.target = layer == mDocCtrlr->targetLayer();
        // A mask that is switched off still counts as present here. Its state travels separately
        // in maskEnabled, and createLayer carries both over to the file.
        info.hasMask = layer->layerMask() != nullptr;
        info.maskEnabled = layer->layerMaskEnabled();
    }
    return info;
}
VXResult VXCoreStackDocExportStack::renderLayer(int32_t index, VXImageRef* image) {
    *image = nullptr;
    VXCoreStackLayer* layer = mDocCtrlr ? mDocCtrlr->layerAtIndex(index) : nullptr;
    // A layer without an image stack has nothing to render, which is an error here, unlike the
    // quiet defaults of layerInfo.
    if (!layer || !layer->imageStackCtrlr()) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = layer->imageStackCtrlr()->checkOutputRenderable()) return err;
    return renderStackAt100(mDocCtrlr, layer->imageStackCtrlr(), image);
}
VXResult VXCoreStackDocExportStack::renderLayerMask(int32_t index, VXImageRef* image) {
    *image = nullptr;
    VXCoreStackLayer* layer = mDocCtrlr ? mDocCtrlr->layerAtIndex(index) : nullptr;
    VXImageRef own = layer ? layer->layerMask() : nullptr;
    if (!own) return VX_LOG_EVENT(kVXErrNullObject);
    // The layer's mask covers its pixels from (0, 0); in the file it lies
    // where the layer lies on the canvas.
    const VXRect from = VXImageGetBounds(own);
    // Example: a 400 by 300 mask on a layer at (120, 80) is written to the rectangle {120, 80,
    // 400, 300}.
    const QPoint at = layer->origin();
    const VXRect to{at.x(), at.y(), from.width, from.height};
    const int32_t depth = VXImageGetDepth(own);
    VXImageOwner placed;
    if (VXResult err =
            VXImageCreateWithParams2(to, depth, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, placed.out()))
        return VX_LOG_EVENT(err);
    // One grey sample per pixel, tightly packed: 400 by 300 at 16 bits takes 400 * 300 * 2 =
    // 240000 bytes. Each factor is widened before the multiplication, so a large mask does not
    // overflow 32 bits.
    std::vector<uint8_t> pixels(size_t(from.width) * size_t(from.height) * size_t(depth / 8));
    // The samples pass through the buffer unchanged; only the rectangle they belong to differs
    // between the read and the write.
    if (VXResult err = VXImageRead2(own, from, 0, 0, pixels.data(), 0, 0)) return VX_LOG_EVENT(err);
    if (VXResult err = VXImageWrite2(placed.get(), to, 0, 0, pixels.data(), 0, 0)) return VX_LOG_EVENT(err);
    *image = placed.release();
    return kVXNoErr;
}

// The document is retained for the life of the stack and released in the destructor.
VXCoreDocLayerStack::VXCoreDocLayerStack(VXDocRef document) : mDoc(VXDocRetain(document)) {}
VXCoreDocLayerStack::~VXCoreDocLayerStack() {
    VXDocRelease(mDoc);
}

VXRect VXCoreDocLayerStack::imageRect() const {
    return VXDocGetBounds(mDoc);
}
int32_t VXCoreDocLayerStack::densityUnit() const {
    return VXDocGetDensityUnit(mDoc);
}
double VXCoreDocLayerStack::resolutionX() const {
    return VXDocGetDensityX(mDoc);
}
double VXCoreDocLayerStack::resolutionY() const {
    return VXDocGetDensityY(mDoc);
}

VXColorProfileRef VXCoreDocLayerStack::createWorkingProfile() const {
    // A document without a profile is taken as sRGB, not as the ProPhoto fallback of the base
    // class. Either way the caller gets a reference to release.
    if (VXColorProfileRef own = VXDocGetColorProfile(mDoc)) return VXColorProfileRetain(own);
    VXColorProfileRef srgb = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    return srgb;
}

VXQtPath VXCoreDocLayerStack::documentPath() const {
    const std::string p = VXDocGetPath(mDoc);
    return p.empty() ? VXQtPath() : VXQtPath(QString::fromStdString(p));
}

VXMetaDataRef VXCoreDocLayerStack::createNativeMetaData() const {
    VXMetaDataRef copy = nullptr;
    if (VXMetaDataRef md = VXDocGetMetaData(mDoc)) VXMetaDataCreateCopy(md, &copy);
    return copy;
}

VXResult VXCoreDocLayerStack::renderComposite(VXImageRef* image) {
    *image = nullptr;
    // A stored composite is preferred, and only a document without one is flattened. The stored
    // image is copied because the exporter converts its image in place, which would otherwise
    // change the document's own pixels.
    if (VXImageRef composite = VXDocGetCompositeImage(mDoc)) return VXImageCreateCopy(composite, image);
    return VXDocCreateFlattenedImage(mDoc, image);
}

int32_t VXCoreDocLayerStack::layerCount() const {
    return VXDocGetLayerCount(mDoc);
}

VXCoreDocExportStack::LayerInfo VXCoreDocLayerStack::layerInfo(int32_t index) const {
    LayerInfo info;
    VXLayerRef layer = VXDocGetLayerAtIndex(mDoc, index);
    if (!layer) return info;
    info.name = QString::fromStdString(VXLayerGetName(layer));
    info.enabled = VXLayerGetVisible(layer);
    info.blend = VXLayerGetBlend(layer);
    // The library counts opacity from 0 to 255 and LayerInfo from 0 to 1, so 255 gives 1.0 and 51
    // gives 0.2.
    info.opacity = VXLayerGetOpacity(layer) / 255.0;
    VXMaskRef mask = VXLayerGetLayerMask(layer);
    info.hasMask = mask && VXMaskGetEnabled(mask) && VXMaskGetImage(mask);
    info.target = VXDocGetTargetLayer(mDoc) == layer;
    return info;
}

VXResult VXCoreDocLayerStack::renderLayer(int32_t index, VXImageRef* image) {
    *image = nullptr;
    VXLayerRef layer = VXDocGetLayerAtIndex(mDoc, index);
    if (!layer) return VX_LOG_EVENT(kVXErrBadLayerID);
    // The layer may have no pixels yet, so they are created in the source layer on demand. What
    // the caller gets is a copy, which it may convert in place.
    if (!VXLayerGetImage(layer))
        if (VXResult err = VXLayerCreateImage(layer)) return err;
    return VXImageCreateCopy(VXLayerGetImage(layer), image);
}

VXResult VXCoreDocLayerStack::renderLayerMask(int32_t index, VXImageRef* image) {
    *image = nullptr;
    VXLayerRef layer = VXDocGetLayerAtIndex(mDoc, index);
    VXMaskRef mask = layer ? VXLayerGetLayerMask(layer) : nullptr;
    // Asking for a mask that is not there is an error, so a caller looks at LayerInfo::hasMask
    // first, as createLayer does.
    if (!mask || !VXMaskGetImage(mask)) return VX_LOG_EVENT(kVXErrNullObject);
    return VXImageCreateCopy(VXMaskGetImage(mask), image);
}

// A document's own layers are already rendered pixels in their profile, not
// an untouched raw base, so a DNG of them is written from the composite.
bool VXCoreDocLayerStack::canExportLinear() const {
    return false;
}

VXResult VXCoreDocLayerStack::linearImage(VXImageRef* image) {
    *image = nullptr;
    // createDocFromStack asks canExportLinear first and so does not get here; a direct call is
    // refused.
    return VX_LOG_EVENT(kVXErrBadArgument);
}

// --- Parameters ----------------------------------------------------------------------------------

VXCoreDocExportParams::VXCoreDocExportParams() : threads(VXProcessGetNumProcessors()) {
    // The default target is sRGB. A null profile set later means that the output stays in the
    // stack's working space.
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &colorProfile);
}

VXCoreDocExportParams::~VXCoreDocExportParams() {
    VXColorProfileRelease(colorProfile);
    VXMetaDataRelease(metaData);
    if (matchReference) VXImageRelease(matchReference);
    if (matchReferenceProfile) VXColorProfileRelease(matchReferenceProfile);
}

void VXCoreDocExportParams::setMatchReference(VXImageRef picture, VXColorProfileRef profile) {
    VXImageRef oldPicture = matchReference;
    VXColorProfileRef oldProfile = matchReferenceProfile;
    // New references are taken before the old ones are released, so passing the picture already
    // held cannot free it in between. The two setters below keep the same order.
    matchReference = picture ? VXImageRetain(picture) : nullptr;
    // The profile is held only along with a picture; without one it is dropped, and both members
    // end up null.
    matchReferenceProfile = picture && profile ? VXColorProfileRetain(profile) : nullptr;
    if (oldPicture) VXImageRelease(oldPicture);
    if (oldProfile) VXColorProfileRelease(oldProfile);
}

void VXCoreDocExportParams::setColorProfile(VXColorProfileRef profile) {
    VXColorProfileRef old = colorProfile;
    colorProfile = profile ? VXColorProfileRetain(profile) : nullptr;
    VXColorProfileRelease(old);
}

void VXCoreDocExportParams::setMetaData(VXMetaDataRef md) {
    VXMetaDataRef old = metaData;
    metaData = md ? VXMetaDataRetain(md) : nullptr;
    VXMetaDataRelease(old);
}

// --- Exporter ------------------------------------------------------------------------------------

VXCoreDocExporter::~VXCoreDocExporter() {
    VXDocRelease(mDoc);
}

VXResult VXCoreDocExporter::exportDocument(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                           VXProgress* progress) {
    if (!stack || !params) return VX_LOG_EVENT(kVXErrBadArgument);
    // A cancelled format-options dialog: nothing is built or written.
    if (params->jpegQuality < 0) return kVXErrCancelled;
    // Only these two formats get the stack's separate layers. Other types, TIFF included, are
    // built with a single layer.
    const bool layered = params->fileType == kVXImageFormatPSD || params->fileType == kVXImageFormatPSB;
    // The exporter keeps the last document it built. The pointer is cleared along with the
    // release, so a failed build below leaves null and the destructor does not release the old
    // document twice.
    VXDocRelease(mDoc);
    mDoc = nullptr;
    if (VXResult err = createDocFromStack(stack, params, layered, progress, &mDoc)) return err;
    if (params->mergeXMP && !params->rawXMP.empty()) {
        VXMetaDataRef md = VXDocGetMetaData(mDoc);
        // The caller's XMP only fills a gap: a packet already in the document's metadata wins, and
        // a document without metadata gets none.
        if (md && VXMetaDataGetRawXMP(md).empty()) VXMetaDataSetRawXMP(md, params->rawXMP, 4);
    }
    if (VXResult err = saveDocument(params, mDoc, progress)) return err;
    // Has to follow the save, because saveDocument may change params->path and the catalog must
    // look for the name that was written.
    if (VXResult err = updateCatalog(params, mDoc)) return err;
    return kVXNoErr;
}

VXResult VXCoreDocExporter::createCompositeImage(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                                 VXImageRef* outImage, VXColorProfileRef* outProfile,
                                                 VXProgress* progress) {
    (void)progress;
    *outImage = nullptr;
    *outProfile = nullptr;
    VXImageOwner image;
    if (VXResult err = stack->renderComposite(image.out())) return err;
    // No image and no error is a valid outcome here. Both outputs stay null, and
    // createDocFromStack decides whether it can do without a composite.
    if (!image) return kVXNoErr;
    // An 8-bit render for a JPEG stays as it is: the writer would drop the
    // opaque transparency and bring the samples back to these very values,
    // and a 16-bit copy with transparency is 2.7 times the picture.
    const bool flat8 = params->fileType == kVXImageFormatJPEG && VXImageGetDepth(image) == 8;
    if (VXImageGetTransparency(image) == 0 && !flat8) {
        VXImageOwner withAlpha;
        // A failed conversion is not fatal; the opaque image is then used as it was rendered.
        if (VXImageConvertToDepthWithTransparency(image, 16, withAlpha.out()) == kVXNoErr && withAlpha)
            image = std::move(withAlpha);
    }
    VXColorProfileOwner working(stack->createWorkingProfile());
    // With a target profile the pixels are converted and *outProfile is that target. Without one
    // they stay in the working space and *outProfile is the working profile. In both cases the
    // caller gets a reference to release.
    if (params->colorProfile) {
        if (VXResult err = convertInPlace(working, params->colorProfile, image, params->threads)) return err;
        *outProfile = VXColorProfileRetain(params->colorProfile);
    } else {
        *outProfile = working.release();
    }
    *outImage = image.release();
    return kVXNoErr;
}

VXResult VXCoreDocExporter::createLayer(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                        int32_t index, VXProgress* progress, VXLayerRef* outLayer) {
    (void)progress;
    *outLayer = nullptr;
    // An index out of range yields no layer and no error; the caller sees it by *outLayer staying
    // null.
    if (index < 0 || index >= stack->layerCount()) return kVXNoErr;
    const VXCoreDocExportStack::LayerInfo info = stack->layerInfo(index);
    VXImageOwner image;
    if (VXResult err = stack->renderLayer(index, image.out())) return err;
    if (!image) return VX_LOG_EVENT(kVXErrNoMemory);
    // Transparency is added only on request, and if that fails the layer goes on without it.
    if (VXImageGetTransparency(image) == 0 && params->forceAlpha) {
        VXImageOwner withAlpha;
        if (VXImageConvertToDepthWithTransparency(image, 16, withAlpha.out()) == kVXNoErr && withAlpha)
            image = std::move(withAlpha);
    }
    // The layer below is created at 16 bits, so the pixels are brought to that depth first. An
    // image that just gained transparency is 16-bit already and skips this step. Unlike the added
    // transparency, a failure here ends the call.
    if (VXImageGetDepth(image) != 16) {
        VXImageOwner deeper;
        if (VXResult err = VXImageConvertToDepth(image, 16, deeper.out())) return err;
        image = std::move(deeper);
    }
    // Each layer is converted with the same pair of profiles as the composite, so the two match
    // within one document.
    if (params->colorProfile) {
        VXColorProfileOwner working(stack->createWorkingProfile());
        if (VXResult err = convertInPlace(working, params->colorProfile, image, params->threads)) return err;
    }
    VXLayerOwner layer(VXLayerCreateWithParams(info.name.toUtf8().constData(), kVXColorSpaceRGB, 16,
                                               VXImageGetBounds(image), VXImageGetTransparency(image), 0));
    if (!layer) return kVXErrNoMemory; // the create call logged why
    // An error here is kept rather than returned at once. The mask block is then skipped and the
    // check at the end returns it, while the owner releases the unfinished layer.
    VXResult err = VXLayerSetImage(layer, image);
    // This function's reference is no longer needed and is dropped before the mask is rendered.
    image.reset();
    VXLayerSetVisible(layer, info.enabled);
    VXLayerSetBlend(layer, info.blend);
    // Opacity travels in the layer: 0.5 becomes 127 (truncated).
    VXLayerSetOpacity(layer, int32_t(info.opacity * 255.0));
    if (!err && info.hasMask) {
        VXImageOwner rendered;
        err = stack->renderLayerMask(index, rendered.out());
        VXImageOwner mask;
        if (!err && rendered) err = VXImageCreateMaskImageFromImage(rendered, mask.out());
        if (!err && mask) err = VXLayerCreateLayerMask2(layer, mask);
        // A mask the user turned off travels off (kept, hiding nothing).
        if (!err) VXMaskSetEnabled(VXLayerGetLayerMask(layer), info.maskEnabled);
    }
    if (err) return err;
    *outLayer = layer.release();
    return kVXNoErr;
}

VXResult VXCoreDocExporter::createDocWithSettings(VXDocRef source, CFDataRef settings,
                                                  const VXExploreKey& key, VXCoreDocExportParams* params,
                                                  bool layered, VXProgress* progress, VXDocRef* outDoc,
                                                  CFDataRef preset, int32_t presetUsage) {
    if (!outDoc) return VX_LOG_EVENT(kVXErrInternal);
    *outDoc = nullptr;
    PCStackDocCtrlr* made = nullptr;
    const VXResult err = createDocCtrlrWithSettings(source, settings, key, params, layered, progress, &made,
                                                    preset, presetUsage);
    // Owned before the error is looked at, so the controller is released on every path out of
    // here.
    PCStackDocCtrlrOwner docCtrlr(made);
    if (err) return err; // logged where it arose
    return createDocFromDocCtrlr(docCtrlr.get(), source, params, layered, progress, outDoc);
}

VXResult VXCoreDocExporter::createDocCtrlrWithSettings(VXDocRef source, CFDataRef settings,
                                                       const VXExploreKey& key, VXCoreDocExportParams* params,
                                                       bool layered, VXProgress* progress,
                                                       PCStackDocCtrlr** outDocCtrlr, CFDataRef preset,
                                                       int32_t presetUsage) {
    if (!outDocCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outDocCtrlr = nullptr;
    if (!source || !params) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackDocBuilderOwner builder(new VXCoreStackDocBuilder());
    builder.get()->setDoc(source);
    builder.get()->setPhotoSettings(settings);
    builder.get()->setKey(key);
    builder.get()->mThreadCount = params->threads;
    builder.get()->mMergedComposite = !layered;
    builder.get()->mLensCorrectionRaw = params->lensCorrection;
    builder.get()->setMatchReference(params->matchReference, params->matchReferenceProfile);
    builder.get()->setCancelProgress(progress);
    PCStackDocCtrlr* made = nullptr;
    VXResult err = builder.get()->createDocCtrlr(&made);
    PCStackDocCtrlrOwner docCtrlr(made);
    if (err) return err; // logged by the builder
    // The editor opens a photo whose settings cannot be read with the
    // defaults; an output that silently left them out would pass for the
    // edited photo.
    if (settings && builder.get()->settingsResult()) return builder.get()->settingsResult();
    // The preset goes on top of the photo's own settings, so it has to follow the build. A
    // negative index is raised to 0, which sends the preset to the first layer. Cancelling passes
    // through without a log entry, while other errors are logged.
    if (preset)
        if (VXResult e = docCtrlr.get()->applyArchive(
                std::max(0, docCtrlr.get()->indexOfLayer(docCtrlr.get()->targetLayer())), preset,
                presetUsage))
            return e == kVXErrCancelled ? e : VX_LOG_EVENT(e);
    // The settings were made on the photo as the edit module shows it: a
    // photo its camera or browse turned renders turned so, not as stored.
    if (params->orientAsShown)
        if (VXResult e = docCtrlr.get()->orientAsCatalog(shownOrientation(key, VXDocGetMetaData(source))))
            return e == kVXErrCancelled ? e : VX_LOG_EVENT(e);
    // Refused before anyone is asked where to write it.
    if (VXResult refused = docCtrlr.get()->checkOutputRenderable()) return refused;
    *outDocCtrlr = docCtrlr.release();
    return kVXNoErr;
}

int32_t VXCoreDocExporter::shownOrientation(const VXExploreKey& key, VXMetaDataRef fileMetadata) {
    // The file's orientation is the starting value, and a catalog entry overrides it if its own
    // lies in 1 to 8. Example: file 6 and catalog 3 give 3; file 6 and catalog 0 give 6; file 0
    // without a catalog entry gives 1.
    int32_t orientation = fileMetadata ? VXMetaDataGetOrientation(fileMetadata) : 1;
    // An invalid key skips the catalog, as does a service that is absent or shut down; the file's
    // value then stands.
    VXExploreService* catalog = key.isValid() ? VXExploreService::sharedInstance() : nullptr;
    VXExploreBaseItem* item = nullptr;
    if (catalog && !catalog->isShutDown() && catalog->readCopy(key, 16, &item) == kVXNoErr && item) {
        if (auto* photo = dynamic_cast<VXExplorePhoto*>(item))
            if (photo->metadata().orientation >= 1 && photo->metadata().orientation <= 8)
                orientation = photo->metadata().orientation;
        // The item read from the catalog is released whether or not it turned out to be a photo.
        item->Release();
    }
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

VXResult VXCoreDocExporter::createDocFromDocCtrlr(PCStackDocCtrlr* docCtrlr, VXDocRef source,
                                                  VXCoreDocExportParams* params, bool layered,
                                                  VXProgress* progress, VXDocRef* outDoc) {
    if (!outDoc) return VX_LOG_EVENT(kVXErrInternal);
    *outDoc = nullptr;
    if (!docCtrlr || !source || !params) return VX_LOG_EVENT(kVXErrNullObject);
    // Checked here too, since this method takes any controller and not just one that
    // createDocCtrlrWithSettings has already passed.
    if (VXResult refused = docCtrlr->checkOutputRenderable()) return refused;
    VXCoreStackDocExportStack stack(docCtrlr);
    // This changes the caller's params for good. With no target profile the render stays in the
    // stack's working space, and the one conversion happens below, into the photo's own profile.
    // Anyone who uses the same params for a further export must set the profile again.
    params->setColorProfile(nullptr);
    VXDocOwner rendered;
    if (VXResult e = createDocFromStack(&stack, params, layered, progress, rendered.out())) return e;
    if (!rendered) return VX_LOG_EVENT(kVXErrNullObject);
    // A result with one layer and no composite takes that layer's image as its composite, so the
    // picture can be read from the same place in either case.
    if (!VXDocGetCompositeImage(rendered.get()) && VXDocGetLayerCount(rendered.get()) == 1)
        if (VXImageRef only = VXLayerGetImage(VXDocGetLayerAtIndex(rendered.get(), 0)))
            VXDocSetCompositeImage(rendered.get(), only);
    // The stack renders in its working space; the photo comes back in its
    // own profile.
    VXColorProfileOwner own;
    if (VXResult e = VXCoreStackDocBuilder::createSourceProfile(VXDocGetColorProfile(source), own.out()))
        return e;
    VXColorProfileRef current = VXDocGetColorProfile(rendered.get());
    // A result without a profile is left unconverted, and equal profiles skip the pass.
    if (current && !VXColorProfileEqual(current, own.get()))
        if (VXResult e = VXDocConvertColorProfile(rendered.get(), own.get(), params->threads))
            return VX_LOG_EVENT(e);
    *outDoc = rendered.release();
    return kVXNoErr;
}

VXResult VXCoreDocExporter::createDocShell(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                           VXDocRef* outDoc) {
    *outDoc = nullptr;
    if (!stack || !params) return VX_LOG_EVENT(kVXErrBadArgument);
    VXRect rect = stack->imageRect();
    // Only the size of the stack's rectangle is used; the canvas itself starts at (0, 0).
    rect.x = rect.y = 0;
    VXDocOwner doc(VXDocCreateWithParams(rect, kVXColorSpaceRGB, 16, 4, stack->densityUnit(),
                                         stack->resolutionX(), stack->resolutionY()));
    if (!doc) return kVXErrNoMemory; // the create call logged why
    {
        VXMetaDataOwner md;
        // Without metadata of the caller's, the document's own: a copy made
        // for editing has no catalog key yet but carries the photo's EXIF.
        if (params->metaData)
            VXMetaDataCreateCopy(params->metaData, md.out());
        else
            md.reset(stack->createNativeMetaData());
        if (md) {
            // The copied metadata may still describe the source file, so the size is set to that
            // of the canvas. Orientation becomes 1 because the rendered pixels are taken as
            // upright; with a 6 left in place, a reader that honours it would turn the picture
            // once more.
            VXMetaDataSetDimensions(md, rect.width, rect.height);
            VXMetaDataSetOrientation(md, 1);
            VXDocSetMetaData(doc, md);
        }
    }
    // This is provisional and may be null: once there is a composite, createDocFromStack replaces
    // it with the profile that came with those pixels.
    VXDocSetColorProfile(doc, params->colorProfile);
    VXDocSetPath(doc, stack->documentPath().toString().toUtf8().constData());
    *outDoc = doc.release();
    return kVXNoErr;
}

VXResult VXCoreDocExporter::createDocFromStack(VXCoreDocExportStack* stack, VXCoreDocExportParams* params,
                                               bool layered, VXProgress* progress, VXDocRef* outDoc) {
    *outDoc = nullptr;
    VXDocOwner doc;
    if (VXResult err = createDocShell(stack, params, doc.out())) return err;
    VXResult err = kVXNoErr;
    // Declared outside the inner block because it is needed again further down: as the single
    // layer of flat output and as the source of the thumbnail.
    VXImageOwner composite;
    {
        VXColorProfileOwner profile;
        err = createCompositeImage(stack, params, composite.out(), profile.out(), progress);
        if (!err && composite) {
            VXDocSetCompositeImage(doc, composite);
            VXDocSetColorProfile(doc, profile);
        }
    }
    if (!err && layered) {
        // The loop stops at the first error. An index that gives neither an error nor a layer is
        // passed over.
        for (int32_t i = 0; i < stack->layerCount() && !err; ++i) {
            VXLayerOwner layer;
            err = createLayer(stack, params, i, progress, layer.out());
            if (!err && layer) {
                err = VXDocAddLayer(doc, layer, -1, 0);
                if (!err && stack->layerInfo(i).target) VXDocSetTargetLayer(doc, layer);
            }
        }
        // The stack's text becomes one more layer. It is drawn in the working space like the
        // others, so it needs its own conversion to the target profile. Each step tests err first,
        // so the text image is not touched when its render failed.
        if (!err && stack->hasText()) {
            VXImageOwner text;
            err = stack->renderText(text.out());
            if (!err && !text) err = VX_LOG_EVENT(kVXErrNoMemory);
            if (!err && params->colorProfile) {
                VXColorProfileOwner working(stack->createWorkingProfile());
                err = convertInPlace(working, params->colorProfile, text, params->threads);
            }
            VXLayerOwner layer;
            if (!err)
                layer.reset(
                    VXLayerCreateWithParams("Text", kVXColorSpaceRGB, 16, VXImageGetBounds(text), 1, 0));
            if (!err && !layer) err = kVXErrNoMemory; // the create call logged why
            if (!err) {
                VXLayerSetImage(layer, text);
                VXLayerSetVisible(layer, true);
                err = VXDocAddLayer(doc, layer, 0, 0);
            }
        }
    } else if (!err && params->fileType == kVXImageFormatDNG && stack->canExportLinear()) {
        // For a linear DNG the single layer is the linear image, and it is not converted to
        // params->colorProfile. The profile and composite set on the document above are therefore
        // both replaced. The thumbnail still comes from the rendered composite.
        VXImageOwner base;
        err = stack->linearImage(base.out());
        if (!err && !base) err = VX_LOG_EVENT(kVXErrNullObject);
        if (!err) {
            const VXRect b = VXImageGetBounds(base);
            VXLayerRef layer = VXDocAddLayerParams(doc, layerNameFromPath(params->path).toUtf8().constData(),
                                                   b, 1, VXImageGetTransparency(base), 0, -1);
            if (!layer)
                err = kVXErrNoMemory; // the document logged why
            else
                err = VXLayerSetImage(layer, base);
            // The base image is in the stack's working space, untouched.
            VXDocSetColorProfile(doc, VXColorProfileOwner(stack->createWorkingProfile()));
            VXDocSetCompositeImage(doc, base);
        }
    } else if (!err) {
        // Flat output has no picture without a composite, so its absence is an error here, while
        // layered output can go on without one.
        if (!composite) {
            err = VX_LOG_EVENT(kVXErrNullObject);
        } else {
            VXLayerRef layer =
                VXDocAddLayerParams(doc, layerNameFromPath(params->path).toUtf8().constData(),
                                    VXImageGetBounds(composite), 1, VXImageGetTransparency(composite), 0, -1);
            if (!layer)
                err = kVXErrNoMemory; // the document logged why
            else {
                err = VXLayerSetImage(layer, composite);
                VXLayerSetVisible(layer, true);
            }
            // The flag is set only on this path, where the document's pixels are the stack's
            // rendered composite.
            VXDocSetLensCorrectionBurned(doc, stack->lensCorrectionActive());
        }
    }
    if (!err && composite) {
        VXImageOwner thumb;
        // The thumbnail goes into the document and, if there is metadata, into that as well.
        // Failing to make it fails the whole build.
        err = VXImageFormatCreateThumbnailFromImage(composite, 160, 120, thumb.out());
        if (!err) {
            VXDocSetThumbnail(doc, thumb);
            if (VXMetaDataRef docMd = VXDocGetMetaData(doc)) VXMetaDataSetThumbnail(docMd, thumb);
        }
    }
    // The owner still holds the half-built document at this point and releases it, so *outDoc
    // stays null on an error.
    if (err) return err;
    *outDoc = doc.release();
    return kVXNoErr;
}

VXResult VXCoreDocExporter::createDocFromImage(VXImageRef image, VXColorProfileRef profile,
                                               VXMetaDataRef metaData, VXDocRef* outDoc) {
    *outDoc = nullptr;
    if (!image || !profile) return VX_LOG_EVENT(kVXErrBadArgument);
    // Works on a copy, so the caller's metadata keeps its size and orientation. If the caller
    // passes none, a new set is created to carry the dimensions and the thumbnail.
    VXMetaDataOwner md;
    if (metaData)
        VXMetaDataCreateCopy(metaData, md.out());
    else
        VXMetaDataCreate(md.out());
    const VXRect b = VXImageGetBounds(image);
    // Colour space, depth and plane count come from the image, so no pixels are converted here,
    // unlike the fixed 16-bit RGB canvas of createDocShell. The density is set to 300 in both
    // directions.
    VXDocOwner doc(VXDocCreateWithParams(b, VXImageGetColorSpaceType(image), VXImageGetDepth(image),
                                         VXImageGetNumPlanes(image), 1, 300.0, 300.0));
    if (!doc) return kVXErrNoMemory; // the create call logged why
    VXDocSetColorProfile(doc, profile);
    VXResult err = kVXNoErr;
    if (md) {
        VXMetaDataSetDimensions(md, b.width, b.height);
        VXMetaDataSetOrientation(md, 1);
    }
    VXLayerRef layer = VXDocAddLayerParams(doc, "", b, 1, VXImageGetTransparency(image), 0, -1);
    if (!layer)
        err = kVXErrNoMemory; // the document logged why
    else
        err = VXLayerSetImage(layer, image);
    if (!err) {
        VXImageOwner thumb;
        err = VXImageFormatCreateThumbnailFromImage(image, 160, 120, thumb.out());
        if (!err) {
            VXDocSetThumbnail(doc, thumb);
            if (md) VXMetaDataSetThumbnail(md, thumb);
        }
    }
    // Attached last, when dimensions, orientation and thumbnail are in, so it does not matter
    // whether the document copies the metadata or keeps a reference.
    if (md) VXDocSetMetaData(doc, md);
    if (err) return err;
    *outDoc = doc.release();
    return kVXNoErr;
}

bool VXCoreDocExporter::needsLargeDocumentFormat(int32_t fileType, VXDocRef doc) {
    if (!doc) return false;
    const VXRect b = VXDocGetBounds(doc);
    // A PSD gives way to the large format above 2^31 bytes or above 30000 pixels on its longer
    // side, which is the limit of the PSD format. By side length, 30000 by 20000 stays a PSD and
    // 30001 by 20000 does not.
    if (fileType == kVXImageFormatPSD)
        return VXDocGetUncompressedSize(doc) > (uint64_t(1) << 31) || std::max(b.width, b.height) > 30000;
    if (fileType == kVXImageFormatTIFF) {
        VXImageRef composite = VXDocGetCompositeOrFirstLayerImage(doc);
        if (!composite) return false;
        // Offsets in a classic TIFF are 32-bit, so 4294967296 bytes or more do not fit. The
        // factors are widened first to keep the product from wrapping. Example: 30000 by 24000
        // pixels with 3 planes of 2 bytes come to 4320000000 bytes and count as too large.
        const uint64_t bytes = uint64_t(b.height) * uint64_t(b.width) *
                               uint64_t(VXImageGetPlaneBytes(composite)) *
                               uint64_t(VXImageGetNumPlanes(composite));
        return bytes >= (uint64_t(1) << 32);
    }
    return false;
}

VXResult VXCoreDocExporter::saveDocument(VXCoreDocExportParams* params, VXDocRef doc, VXProgress* progress) {
    if (!doc || !params) return VX_LOG_EVENT(kVXErrBadArgument);
    // A negative quality means a cancelled dialog here too, so it must be caught before the
    // clamping below turns it into 1.
    if (params->jpegQuality < 0) return kVXErrCancelled;
    if (params->path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (params->saveAs8Bit) VXDocSetOptions(doc, kVXDocOptionSave8Bit);
    // This changes the caller's params, not local copies. A "photo.psd" that is 31000 pixels wide
    // becomes "photo.psb" in the same folder, and a TIFF over its limit switches to PSB as well.
    // The steps after this one have to take type and path from params.
    if (needsLargeDocumentFormat(params->fileType, doc)) {
        params->fileType = kVXImageFormatPSB;
        params->path = params->path.pathOnly().append(params->path.baseName() + QStringLiteral(".psb"));
    }
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return err;
    // Quality is brought into 1 to 100, so 0 becomes 1 and 150 becomes 100.
    VXImageFormatOptionsSetJpegQuality(options, std::max(1, std::min(100, params->jpegQuality)));
    // A TIFF's strips are compressed on the export's workers: the same
    // bytes as one after another (each strip is coded on its own).
    VXImageFormatOptionsSetThreadCount(options, std::max(1, params->threads));
    const QString target = params->path.toString();
    // The temporary file lies in the target's folder so that the rename stays within one file
    // system, since rename() fails across two. The path is made absolute first because a bare file
    // name has no folder part.
    VXFileMgr::TempFile temp(
        VXFileMgr::folderOf(QFile::encodeName(QFileInfo(target).absoluteFilePath()).toStdString()));
    VXResult err = temp.ok() ? kVXNoErr : VX_LOG_EVENT(kVXErrFileWrite);
    if (!err) err = VXImageFormatSaveDoc(temp.path().c_str(), params->fileType, options, doc, progress);
    // The target is replaced only by a complete file.
    if (!err) SXFileMode::settle(QFile::decodeName(temp.path().c_str()), target);
    if (!err && ::rename(temp.path().c_str(), QFile::encodeName(target).constData()) != 0)
        err = VX_LOG_EVENT(kVXErrFileWrite);
    // Reached with no error only after the rename; in the other cases the temporary file is left
    // to TempFile.
    if (!err) temp.keep();
    return err;
}

VXResult
VXCoreDocExporter::saveDocumentInRows(VXCoreDocExportParams* params, VXDocRef doc, int32_t width,
                                      int32_t height, int32_t planes, int32_t colorSpace, int32_t depth,
                                      int32_t transparency,
                                      const std::function<VXResult(VXImageFormatRowWriterRef)>& render) {
    if (!doc || !params || !render) return VX_LOG_EVENT(kVXErrBadArgument);
    if (params->jpegQuality < 0) return kVXErrCancelled;
    if (params->path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    // Asked before anything is created, so a format or layout that cannot be written in bands is
    // turned down with no file touched and no log entry. Unlike saveDocument, this method does not
    // switch to the large format; type and path stay as given.
    if (!VXImageFormatWritesRowsInBands(params->fileType, width, height, planes, colorSpace, depth,
                                        transparency))
        return kVXErrNotSupported;
    VXImageFormatOptionsOwner options;
    if (VXResult err = VXImageFormatOptionsCreate(options.out())) return err;
    VXImageFormatOptionsSetJpegQuality(options, std::max(1, std::min(100, params->jpegQuality)));
    // A TIFF's strips are compressed on the export's workers: the same
    // bytes as one after another (each strip is coded on its own).
    VXImageFormatOptionsSetThreadCount(options, std::max(1, params->threads));
    const QString target = params->path.toString();
    VXFileMgr::TempFile temp(
        VXFileMgr::folderOf(QFile::encodeName(QFileInfo(target).absoluteFilePath()).toStdString()));
    VXResult err = temp.ok() ? kVXNoErr : VX_LOG_EVENT(kVXErrFileWrite);
    VXImageFormatRowWriterOwner writer;
    if (!err)
        err = VXImageFormatRowWriterCreate2(temp.path().c_str(), params->fileType, options, doc, width,
                                            height, planes, colorSpace, depth, transparency, writer.out());
    // The callback supplies the rows, and an error from it stops the save. Finishing needs a good
    // render, and the rename needs a good finish, so a partial picture does not replace the
    // target.
    if (!err) err = render(writer.get());
    if (!err) err = VXImageFormatRowWriterFinish(writer.get());
    writer.reset(); // an unfinished file goes with its writer
    // The target is replaced only by a complete file.
    if (!err) SXFileMode::settle(QFile::decodeName(temp.path().c_str()), target);
    if (!err && ::rename(temp.path().c_str(), QFile::encodeName(target).constData()) != 0)
        err = VX_LOG_EVENT(kVXErrFileWrite);
    if (!err) temp.keep();
    return err;
}

VXResult VXCoreDocExporter::updateCatalog(VXCoreDocExportParams* params, VXDocRef doc) {
    (void)doc;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return kVXNoErr; // no catalog in this run
    bool found = false;
    if (VXResult err = service->discoverPhoto(params->path, &found)) return err;
    // By now the file is already in place, so an export can report an error although its picture
    // was written.
    if (!found) return VX_LOG_EVENT(kVXErrNoMemory);
    return kVXNoErr;
}
