/*
 * Turns an opened document and its optional saved settings into a stack document controller whose
 * layers can be edited. Inputs are gathered in members by the setters, then createDocCtrlr runs
 * fillInDocCtrlr, which sets the document-wide facts, chooses between real layers, one flattened
 * picture and an empty canvas, and finishes with the settings. These three routes load their
 * pixels through loadStack, so profile, lens, white balance and cancelling are handled alike. The
 * two make calls wrap this sequence around a temporary builder. Separate helpers build a single
 * layer from an image or a plain colour without a document.
 */
#include "vx/framework/VXCoreStackDocBuilder.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "VXCorePixels.h"

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/rawprocessing/VXLumoraRawData.h"
#include "vx/framework/PCDocViewInfos.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/imageformats/VXImageFormat.h"

// The caller owns one reference to the result either way: the given profile is retained, or a new
// sRGB one is created when the source has none. On failure the error is returned and must be
// checked before the profile is used.
VXResult VXCoreStackDocBuilder::createSourceProfile(VXColorProfileRef own, VXColorProfileRef* outProfile) {
    if (!outProfile) return VX_LOG_EVENT(kVXErrInternal);
    *outProfile = nullptr;
    if (own) {
        *outProfile = VXColorProfileRetain(own);
        return kVXNoErr;
    }
    if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, outProfile))
        return VX_LOG_EVENT(err);
    return kVXNoErr;
}

VXCoreStackDocBuilder::VXCoreStackDocBuilder(const IVXHostConfig* config) : mConfig(config) {}

VXCoreStackDocBuilder::~VXCoreStackDocBuilder() = default;

void VXCoreStackDocBuilder::setCancelProgress(VXProgress* progress) {
    // The new object is retained before reset lets go of the old one, so passing the object
    // already held does not destroy it in between. The other setters follow the same order.
    mCancelProgress.reset(VXProgressRetain(progress));
}

void VXCoreStackDocBuilder::setDoc(VXDoc* doc) {
    // A smart photo opens as what it was made from: the layers with their
    // settings, under the smart photo's own name.
    if (VXDocIsSmartPhoto(doc)) {
        // The path has to be taken before doc is replaced by its child. A path set earlier wins,
        // and fillInDocCtrlr later prefers mPath over the path the child document reports.
        if (mPath.isEmpty()) mPath = VXQtPath(QString::fromStdString(VXDocGetPath(doc)));
        doc = VXDocGetChildDoc(doc);
    }
    mDoc.reset(VXDocRetain(doc));
}

void VXCoreStackDocBuilder::setPhotoSettings(CFDataRef settings) {
    // An empty blob counts as no settings at all. fillInDocCtrlr then skips loadArchive, instead
    // of reporting zero bytes as settings that could not be applied.
    if (settings && CFDataGetLength(settings) == 0) settings = nullptr;
    mPhotoSettings.reset(settings ? CFDataRef(CFRetain(settings)) : nullptr);
}

// Metadata set here replaces the document's own on the controller, including for the orientation.
// loadStack still reads lens and as-shot white from the document itself.
void VXCoreStackDocBuilder::setMetaData(VXMetaData* metadata) {
    mMetaData.reset(VXMetaDataRetain(metadata));
}

void VXCoreStackDocBuilder::setViewInfos(PCDocViewInfos* infos) {
    mViewInfos.reset(VXCoreRetain(infos));
}

// Asked when a build starts, at the end of each loadStack and once more before finalize. A cancel
// during loading therefore surfaces as kVXErrCancelled after that layer's work, and the callers
// pass it up like an error.
VXResult VXCoreStackDocBuilder::checkCancel() const {
    return VXProgressIsCancelled(mCancelProgress.get()) ? kVXErrCancelled : kVXNoErr;
}

// Accepts 8 or 16 bits per channel in RGB. A 32-bit or grayscale document gives false, as does
// having no document.
bool VXCoreStackDocBuilder::isValidDepthAndColor() const {
    if (!mDoc) return false;
    const int32_t depth = VXDocGetDepth(mDoc);
    return (depth == 8 || depth == 16) && VXDocGetColorSpaceType(mDoc) == kVXColorSpaceRGB;
}

// Written for successes too, with the result printed as a number, so the word "error" in the line
// does not by itself mean that opening failed. A null parser name is printed as "Default".
void VXCoreStackDocBuilder::logLoadInfo(const char* parserName, const QString& fileName, VXResult result) {
    VXLog("********************** Opened file %s with %s error: %d", fileName.toUtf8().constData(),
          parserName ? parserName : "Default", int(result));
}

// The owner destroys a half-filled controller on any error, so the caller gets either a finished
// controller that it now owns, or null and an error code.
VXResult VXCoreStackDocBuilder::createDocCtrlr(PCStackDocCtrlr** outCtrlr) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    PCStackDocCtrlrOwner ctrlr(new PCStackDocCtrlr());
    if (VXResult err = fillInDocCtrlr(ctrlr.get())) return err;
    *outCtrlr = ctrlr.release();
    return kVXNoErr;
}

namespace {

// The camera and lens the document's metadata names.
VXLumoraLensQuery lensOfDoc(VXDoc* doc) {
    VXLumoraLensQuery q;
    VXMetaDataRef md = doc ? VXDocGetMetaData(doc) : nullptr;
    if (!md) return q;
    q.cameraMaker = VXMetaDataGetMakeCopy(md);
    q.cameraModel = VXMetaDataGetModelCopy(md);
    q.lensMaker = VXMetaDataGetLensMakeCopy(md);
    q.lensModel = VXMetaDataGetLensModelCopy(md);
    float value = 0;
    if (VXMetaDataGetAperture(md, &value) && std::isfinite(value) && value > 0) q.data.fNumber = value;
    uint32_t numerator = 0, denominator = 0;
    // The focal length is stored as a fraction, for example 350/10 for 35 mm. A zero denominator
    // is skipped, and the division runs in double before narrowing to float.
    if (VXMetaDataGetFocalLength(md, &numerator, &denominator) && denominator != 0)
        q.data.focalLength = float(double(numerator) / double(denominator));
    if (VXMetaDataGet35mmScaleFactor(md, &value) && std::isfinite(value) && value > 0)
        q.data.cropFactor = value;
    return q;
}

// The camera and lens a catalog's lens-correction record names; nothing for
// an empty or unreadable record (logged where it is read).
VXLumoraLensQuery lensOfRecord(const QByteArray& record) {
    VXLumoraLensQuery q;
    VXExploreLensCorrectionData lens;
    if (record.isEmpty() || VXExploreLensCorrectionDataRead(record, &lens) != kVXNoErr) return q;
    q.cameraMaker = lens.cameraMake.toStdString();
    q.cameraModel = lens.cameraModel.toStdString();
    q.lensMaker = lens.lensMake.toStdString();
    q.lensModel = lens.lensModel.toStdString();
    q.data.focalLength = float(lens.focalLength);
    q.data.fNumber = float(lens.fNumber);
    return q;
}

} // namespace

// Prepares one stack for both fresh and already prepared controllers. Everything the stack must
// know about lens, raw data and white balance is set before loadImage and configure run at the
// end.
VXResult VXCoreStackDocBuilder::loadStack(PCStackCtrlr* ctrlr, VXImageRef image, const VXRectF& rect) const {
    VXColorProfileOwner profile;
    if (VXResult err = createSourceProfile(VXDocGetColorProfile(mDoc), profile.out())) return err;
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    params.setColorProfile(profile.get());
    params.setRect(rect);
    // A thread count of zero or less means one worker.
    ctrlr->setWorkerCount(mThreadCount > 0 ? mThreadCount : 1);
    // Pixels whose lens correction is burned in are not corrected again.
    VXDocRawDataRef raw = mDoc ? VXDocGetRawRecord(mDoc) : nullptr;
    const auto* lumora = static_cast<const VXLumoraRawData*>(VXDocRawDataGetLumoraData(raw));
    // Either mark is enough: the document's own flag or the one in the raw record. With one of
    // them set, correction stays off even if the caller asked for it.
    const bool burned =
        (mDoc && VXDocGetLensCorrectionBurned(mDoc)) || (lumora && lumora->lensCorrectionApplied);
    ctrlr->setLensCorrectionEnabled(mLensCorrectionRaw && !burned);
    // The document's own metadata first; a preview standing for the photo
    // names no lens, and the catalog's record tells it then.
    VXLumoraLensQuery lens = lensOfDoc(mDoc);
    // The catalog's record is used only if it names a lens model, and it then replaces the whole
    // query instead of filling gaps. Focal length and f-number come from the record as well, and
    // the crop factor falls back to its default because the record supplies none.
    if (lens.lensModel.empty() && !mLensData.isEmpty())
        if (VXLumoraLensQuery catalogued = lensOfRecord(mLensData); !catalogued.lensModel.empty())
            lens = std::move(catalogued);
    ctrlr->setLensData(lens);
    ctrlr->setRawData(raw);
    // A raw photo's pixels carry its camera's balance: the white-balance
    // presets adapt from their light to that one.
    float multipliers[3];
    double white[3], kelvin = 0, tint = 0;
    VXMetaDataRef md = mDoc ? VXDocGetMetaData(mDoc) : nullptr;
    // All three steps must succeed: metadata present, as-shot white readable, and white
    // convertible to kelvin and tint. Otherwise the value is cleared explicitly, so that a
    // controller being reused does not keep one from an earlier load.
    if (md && VXMetaDataGetAsShotWhiteBalance(md, multipliers, white) &&
        VXEffectsKelvinAndTintOfWhite(white, &kelvin, &tint))
        ctrlr->setAsShotWhite(float(kelvin), float(tint));
    else
        ctrlr->clearAsShotWhite();
    // A raw file's embedded picture (the camera's rendering), which
    // automatic tone's matched mode follows; read once, at a small size.
    // One handed over (the caller read it from the file) comes first.
    VXDocOwner previews;
    // Depends on the as-shot white having been set or cleared just above. Without one the path
    // stays empty, and the file is not opened in search of an embedded picture.
    const std::string path =
        mDoc && ctrlr->asShotWhite(nullptr, nullptr) ? VXDocGetPath(mDoc) : std::string();
    if (mMatchReference)
        ctrlr->setMatchPreview(mMatchReference.get(), mMatchReferenceProfile.get());
    else if (!path.empty() &&
             VXImageFormatGetPreviews(path.c_str(), 1024, kVXPreviewTypeEmbeddedOnly, nullptr,
                                      previews.out()) == kVXNoErr &&
             previews.get())
        ctrlr->setMatchPreview(VXDocGetCompositeOrFirstLayerImage(previews.get()),
                               VXDocGetColorProfile(previews.get()));
    else
        ctrlr->setMatchPreview(nullptr);
    if (VXResult err = ctrlr->loadImage(&params)) return err;
    if (VXResult err = ctrlr->configure()) return err;
    // The cancel test comes last, so a cancelled load returns an error although the stack was
    // configured; callers must drop the result.
    return checkCancel();
}

// The profile is kept only together with a picture. Passing a null picture clears both, and
// loadStack goes back to looking for the file's embedded preview.
void VXCoreStackDocBuilder::setMatchReference(VXImageRef picture, VXColorProfileRef profile) {
    mMatchReference.reset(picture ? VXImageRetain(picture) : nullptr);
    mMatchReferenceProfile.reset(picture && profile ? VXColorProfileRetain(profile) : nullptr);
}

// Opens the document as a single layer holding its flattened picture. Layer settings, masks and
// blend modes stored in the file are not read on this route.
VXResult VXCoreStackDocBuilder::addComposite(PCStackDocCtrlr* docCtrlr) {
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(mDoc);
    if (!image) return VX_LOG_EVENT(kVXErrUnreadable);
    const VXRect b = VXImageGetBounds(image);
    const VXRectF rect{0, 0, float(b.width), float(b.height)};
    // A controller prepared from the settings keeps its stack; it takes the
    // pixels.
    if (VXCoreStackLayer* existing = docCtrlr->layerAtIndex(0)) {
        // Covers two cases with one test: a layer without a stack and a stack of another kind both
        // give null here, and the build stops.
        auto* stack = dynamic_cast<PCStackCtrlr*>(existing->imageStackCtrlr());
        if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
        if (VXResult err = loadStack(stack, image, rect)) return err;
    } else {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        if (VXResult err = loadStack(stack.get(), image, rect)) return err;
        VXCoreStackLayer* layer = nullptr;
        const QString name = mPath.isEmpty() ? QString() : mPath.filename();
        if (VXResult err = docCtrlr->addLayer(name, stack.get(), &layer)) return err;
        docCtrlr->setTargetLayer(layer);
    }
    // The canvas may differ from the pixels. A caller showing a reduced preview passes the
    // full-size canvas; when none was set, the pixel size serves as the canvas.
    docCtrlr->setCanvasRectAt100(mCanvasRect.isEmpty() ? rect : mCanvasRect);
    return kVXNoErr;
}

// Gives a layered file without layers or composite something to edit: a transparent 16-bit layer
// of the canvas size, flagged as a placeholder so it can be told apart from a layer the file
// really had.
VXResult VXCoreStackDocBuilder::addEmptyCanvas(PCStackDocCtrlr* docCtrlr) {
    VXRect bounds = VXDocGetBounds(mDoc);
    // Only the size matters here. The layer and the canvas both start at 0,0, whatever origin the
    // document's bounds have.
    bounds.x = bounds.y = 0;
    if (bounds.width < 1 || bounds.height < 1) return VX_LOG_EVENT(kVXErrUnreadable);
    VXImageOwner image;
    if (VXResult err =
            VXImageCreateWithParams2(bounds, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, image.out()))
        return VX_LOG_EVENT(err);
    if (VXResult err = VXImageFillTransparent(image.get())) return VX_LOG_EVENT(err);
    const VXRectF rect = VXRectFFromVXRect(bounds);
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    if (VXResult err = loadStack(stack.get(), image.get(), rect)) return err;
    VXCoreStackLayer* layer = nullptr;
    if (VXResult err = docCtrlr->addLayer(QStringLiteral("Layer 1"), stack.get(), &layer)) return err;
    layer->setFlag(kVXCoreStackFlagPlaceholder, true);
    docCtrlr->setTargetLayer(layer);
    docCtrlr->setCanvasRectAt100(rect);
    return kVXNoErr;
}

namespace {

// The document layer's mask (if any) as the stack layer's mask.
VXResult loadLayerMask(VXLayerRef from, VXCoreStackLayer* layer, const VXRect& lb, const VXRect& ib) {
    VXMaskRef mask = VXLayerGetLayerMask(from);
    VXImageRef maskImage = mask ? VXMaskGetImage(mask) : nullptr;
    if (!maskImage) {
        // Cleared explicitly, since a prepared layer may arrive with a mask that the file does not
        // have.
        if (VXResult err = layer->setLayerMask(nullptr)) return err;
        return kVXNoErr;
    }
    // The file's mask lies on the canvas and may be smaller or larger than
    // the layer; the layer's mask covers exactly its pixels, the file's
    // colour outside the file's mask.
    const VXRect mb = VXImageGetBounds(maskImage);
    const VXRect layerRect{0, 0, ib.width, ib.height};
    VXCorePixels m;
    m.width = ib.width;
    m.height = ib.height;
    m.planes = 1;
    // Widens the 8-bit colour to 16 bits so that the ends meet exactly: 0 stays 0, 128 becomes
    // 32896 and 255 becomes 65535. Clamping first keeps the product within uint16_t.
    const uint16_t outside = uint16_t(std::clamp(VXMaskGetDefaultColor(mask), 0, 255) * 257);
    m.samples.assign(size_t(m.width) * size_t(m.height), outside);
    // The overlap of layer and mask in canvas coordinates. With a 100x80 layer at 10,20 and a
    // 50x60 mask at 30,0 it runs from 30,20 to 80,60, so 50x40 pixels are read and land in the
    // layer's mask from column 20, row 0. Without overlap the mask stays filled with the outside
    // colour.
    const int32_t x0 = std::max(lb.x, mb.x), y0 = std::max(lb.y, mb.y);
    const int32_t x1 = std::min(lb.x + ib.width, mb.x + mb.width),
                  y1 = std::min(lb.y + ib.height, mb.y + mb.height);
    if (x1 > x0 && y1 > y0) {
        VXCorePixels inside;
        if (VXResult err = vxReadPixels(maskImage, VXRect{x0, y0, x1 - x0, y1 - y0}, &inside)) return err;
        // Only the first plane of each mask pixel is used, and the step by the plane count keeps
        // this right for mask images with more than one.
        for (int32_t y = 0; y < inside.height; ++y)
            for (int32_t x = 0; x < inside.width; ++x)
                m.row(y0 - lb.y + y)[x0 - lb.x + x] = inside.row(y)[size_t(x) * size_t(inside.planes)];
    }
    VXImageOwner made;
    if (VXResult err =
            VXImageCreateWithParams2(layerRect, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, made.out()))
        return VX_LOG_EVENT(err);
    if (VXResult err = vxWritePixels(made.get(), layerRect, m)) return err;
    if (VXResult err = layer->setLayerMask(made.get())) return err;
    // A switched-off mask is still loaded with its pixels, so turning it on later shows the mask
    // from the file.
    layer->setLayerMaskEnabled(VXMaskGetEnabled(mask));
    return kVXNoErr;
}

} // namespace

namespace {

// The settings a layered photo keeps with the layer, into the layer's new
// stack. Settings that cannot be read are logged and leave the stack as the
// pixels made it: the layer still opens.
void loadLayerStackSettings(VXLayerRef from, PCStackCtrlr* stack) {
    const std::vector<uint8_t>& settings = VXLayerGetStackSettings(from);
    if (settings.empty()) return;
    // CFDataCreate copies the bytes, so the archive does not depend on the layer's vector. A
    // failed allocation is treated like unreadable settings: logged, and the layer stays.
    CFRef<CFDataRef> data(CFDataCreate(nullptr, settings.data(), CFIndex(settings.size())));
    const VXResult err = data ? stack->loadArchive(data.get()) : kVXErrNoMemory;
    if (err)
        VXLogWithParams(kVXLogInfo, "VXCoreStackDocBuilder", err,
                        "The settings of layer %s could not be applied; it opens with its pixels alone",
                        VXLayerGetName(from).c_str());
}

} // namespace

// Loads the document layer at index into the controller layer at the same index, creating that
// layer if it is missing. For a new controller this relies on calls in ascending order from 0, so
// that the layer just added has the matching index.
VXResult VXCoreStackDocBuilder::addDocLayer(PCStackDocCtrlr* docCtrlr, int32_t index) {
    VXLayerRef from = VXDocGetLayerAtIndex(mDoc, index);
    if (!from) return VX_LOG_EVENT(kVXErrBadLayerID);
    if (!VXLayerGetImage(from))
        if (VXResult err = VXLayerCreateImage(from)) return VX_LOG_EVENT(err);
    VXImageRef image = VXLayerGetImage(from);
    // Two rectangles are at work: the layer's bounds give its place on the canvas, while the
    // image's bounds give its pixel size. The stack's rectangle starts at 0,0, and the place is
    // applied through setOrigin.
    const VXRect lb = VXLayerGetBounds(from);
    const VXRect ib = VXImageGetBounds(image);
    const VXRectF rect{0, 0, float(ib.width), float(ib.height)};
    VXCoreStackLayer* layer = docCtrlr->layerAtIndex(index);
    if (layer) {
        auto* stack = dynamic_cast<PCStackCtrlr*>(layer->imageStackCtrlr());
        if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
        if (VXResult err = loadStack(stack, image, rect)) return err;
    } else {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        if (VXResult err = loadStack(stack.get(), image, rect)) return err;
        if (VXResult err =
                docCtrlr->addLayer(QString::fromStdString(VXLayerGetName(from)), stack.get(), &layer))
            return err;
        // Blend mode, opacity, visibility and stack settings come from the file only for a newly
        // made layer. A prepared layer keeps its own, which may hold edits the file does not have
        // yet.
        layer->setBlendMode(VXLayerGetBlend(from));
        // Maps the file's 0 to 255 onto 0 to 1; 128 becomes about 0.502.
        layer->setOpacity(float(VXLayerGetOpacity(from)) / 255.0f);
        layer->setEnabled(VXLayerGetVisible(from));
        loadLayerStackSettings(from, stack.get());
    }
    // A layer of scene light stays one through the edit and its next save.
    if (auto* stack = dynamic_cast<PCStackCtrlr*>(layer->imageStackCtrlr()))
        stack->setLinearImageInfo(VXLayerGetLinearImageInfo(from));
    layer->setOrigin(lb.x, lb.y);
    // Both branches write the fill state, so a prepared layer does not keep a fill colour that its
    // document layer lacks.
    if (uint32_t fill = 0; VXLayerGetFillColor(from, &fill))
        layer->setColorFill(true, fill);
    else
        layer->setColorFill(false, 0);
    if (VXResult err = loadLayerMask(from, layer, lb, ib)) return err;
    if (VXDocGetTargetLayer(mDoc) == from) docCtrlr->setTargetLayer(layer);
    return kVXNoErr;
}

VXResult VXCoreStackDocBuilder::fillInDocCtrlr(PCStackDocCtrlr* docCtrlr) {
    if (!docCtrlr || !mDoc) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXResult err = checkCancel()) return err;
    // Reset on each build. Afterwards it tells whether saved settings were rejected, since that
    // case does not make the build itself fail.
    mSettingsResult = kVXNoErr;
    const VXQtPath docPath = mPath.isEmpty() ? VXQtPath(QString::fromStdString(VXDocGetPath(mDoc))) : mPath;
    // A path already on the controller is kept; docPath still decides the file type and the name
    // used in the log below.
    if (docCtrlr->docPath().isEmpty()) docCtrlr->setDocPath(docPath);
    if (mKey.isValid()) docCtrlr->setDocKey(mKey);
    docCtrlr->setDocMetaData(mMetaData ? mMetaData : VXDocGetMetaData(mDoc));
    {
        VXColorProfileOwner profile;
        if (VXResult err = createSourceProfile(VXDocGetColorProfile(mDoc), profile.out())) return err;
        docCtrlr->setDocColorProfile(profile.get());
    }
    docCtrlr->setDocDepth(VXDocGetDepth(mDoc));
    docCtrlr->setDocResolution(float(VXDocGetDensityX(mDoc)), float(VXDocGetDensityY(mDoc)));
    docCtrlr->setDocDensityUnits(VXDocGetDensityUnit(mDoc));
    if (VXMetaDataRef meta = docCtrlr->docMetaData()) {
        // Orientation values run from 1 to 8. Anything else, such as 0 for a missing tag, is
        // treated as 1, the upright position.
        const int32_t o = VXMetaDataGetOrientation(meta);
        docCtrlr->setOriginalOrientation(o >= 1 && o <= 8 ? o : 1);
    }

    // A controller that already has layers was prepared from the settings:
    // its stacks keep them and only take the pixels.
    const bool prepared = docCtrlr->layerCount() > 0;
    const int32_t type = VXImageFormatGetTypeFromPath(docPath.toString().toUtf8().constData());
    const int32_t layers = VXDocGetLayerCount(mDoc);
    const bool layeredType =
        type == kVXImageFormatPSD || type == kVXImageFormatPSB || type == kVXImageFormatVXPhoto;
    // A prepared controller is filled layer by layer only if the counts agree. Three file layers
    // go into three prepared ones; with one prepared layer and three in the file, the flattened
    // picture goes into layer 0 instead.
    const bool asLayers =
        layeredType && layers >= 1 && !mMergedComposite && (!prepared || docCtrlr->layerCount() == layers);
    VXResult err = kVXNoErr;
    if (asLayers) {
        const VXRect bounds = VXDocGetBounds(mDoc);
        docCtrlr->setCanvasRectAt100(mCanvasRect.isEmpty()
                                         ? VXRectFFromVXRect(VXRect{0, 0, bounds.width, bounds.height})
                                         : mCanvasRect);
        for (int32_t i = 0; i < layers && !err; ++i)
            err = addDocLayer(docCtrlr, i);
        // One layer covering the whole canvas needs no layered save.
        if (!err && docCtrlr->layerCount() == 1) {
            VXImageRef composite = VXDocGetCompositeImage(mDoc);
            VXLayerRef first = VXDocGetLayerAtIndex(mDoc, 0);
            // Without a composite (a backup) the document's bounds tell.
            const VXRect cb = composite ? VXImageGetBounds(composite) : VXDocGetBounds(mDoc);
            const VXRect lb = first ? VXLayerGetBounds(first) : VXRect{0, 0, 0, 0};
            // Position and size must all match. A layer of the right size shifted by one pixel
            // does not count as covering the canvas.
            docCtrlr->layerAtIndex(0)->setWholeCanvas(cb.x == lb.x && cb.y == lb.y && cb.width == lb.width &&
                                                      cb.height == lb.height);
        }
    } else if (layeredType && layers == 0 && !VXDocGetCompositeImage(mDoc) && !prepared) {
        err = addEmptyCanvas(docCtrlr);
    } else {
        err = addComposite(docCtrlr);
    }
    if (err) return err; // logged where it arose

    if (!prepared && mPhotoSettings) {
        // The settings go into the stack just built. Settings that cannot
        // be read leave the default stack: the photo still opens.
        err = docCtrlr->loadArchive(mPhotoSettings.get());
        // A cancel is not a fault of the settings, so it ends the build. Other errors are kept in
        // mSettingsResult and the photo goes on opening.
        if (err == kVXErrCancelled) return err;
        if (err) {
            mSettingsResult = err;
            VXLogWithParams(
                kVXLogInfo, "VXCoreStackDocBuilder", err,
                "The saved settings of %s could not be applied; it opens with the default settings",
                docPath.filename().toUtf8().constData());
        }
    }
    if (VXResult cancelled = checkCancel()) return cancelled;
    // Runs last, when layers, canvas and settings are all in place.
    return docCtrlr->finalize();
}

VXResult VXCoreStackDocBuilder::makeDocCtrlr(VXDoc* doc, CFDataRef settings, const VXExploreKey& key,
                                             int32_t threads, bool multiLayer, bool applyLens,
                                             bool mergeLayers, VXProgress* progress,
                                             PCStackDocCtrlr** outCtrlr, const QByteArray& lensData) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackDocBuilderOwner builder(new VXCoreStackDocBuilder());
    VXCoreStackDocBuilder* b = builder.get();
    b->setDoc(doc);
    b->setPhotoSettings(settings);
    b->setKey(key);
    b->mThreadCount = threads;
    // Real layers are built only with multiLayer set and mergeLayers not set; any other
    // combination opens the flattened picture.
    b->mMergedComposite = mergeLayers || !multiLayer;
    b->mLensCorrectionRaw = applyLens;
    b->setLensData(lensData);
    b->setCancelProgress(progress);
    return b->createDocCtrlr(outCtrlr);
}

VXResult VXCoreStackDocBuilder::makePreviewDocCtrlr(VXDoc* doc, VXImageRef pixels, CFDataRef settings,
                                                    const VXExploreKey& key, int32_t threads,
                                                    const VXRectF& canvas, PCStackDocCtrlr** outCtrlr,
                                                    bool applyLens, const QByteArray& lensData) {
    if (!outCtrlr) return VX_LOG_EVENT(kVXErrInternal);
    *outCtrlr = nullptr;
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    VXDocOwner shown;
    // Other pixels are put into a shallow copy, so the caller's document keeps its own composite.
    // If pixels is null or already the document's picture, the document itself is used and no copy
    // is made.
    if (pixels && pixels != VXDocGetCompositeOrFirstLayerImage(doc)) {
        if (VXResult err = VXDocCreateShallowCopy(doc, shown.out())) return err;
        VXDocSetCompositeImage(shown.get(), pixels);
    } else {
        shown.reset(VXDocRetain(doc));
    }
    if (!VXDocGetCompositeOrFirstLayerImage(shown.get())) return VX_LOG_EVENT(kVXErrNullObject);
    VXCoreStackDocBuilderOwner builder(new VXCoreStackDocBuilder());
    VXCoreStackDocBuilder* b = builder.get();
    b->setDoc(shown.get());
    b->setPhotoSettings(settings);
    b->setKey(key);
    // Gives the preview the photo's full-size geometry: pixels of 1500x1000 can stand on a
    // 6000x4000 canvas. An empty rectangle falls back to the size of the pixels.
    b->setCanvasRect100(canvas);
    b->mThreadCount = threads;
    b->mMergedComposite = true;
    b->mLensCorrectionRaw = applyLens;
    b->setLensData(lensData);
    return b->createDocCtrlr(outCtrlr);
}

// Builds a detached layer that the caller owns and has yet to add to a controller. It does not go
// through loadStack, so no lens, raw or white-balance data is set on its stack.
VXResult VXCoreStackDocBuilder::createLayer(VXImageRef image, VXColorProfileRef profile, const QString& name,
                                            VXCoreStackLayer** outLayer) {
    if (!outLayer) return VX_LOG_EVENT(kVXErrInternal);
    *outLayer = nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrNullObject);
    VXColorProfileOwner held;
    if (VXResult err = createSourceProfile(profile, held.out())) return err;
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    params.setColorProfile(held.get());
    const VXRect b = VXImageGetBounds(image);
    params.setRect(VXRectF{0, 0, float(b.width), float(b.height)});
    if (VXResult err = stack.get()->loadImage(&params)) return err;
    if (VXResult err = stack.get()->configure()) return err;
    VXCoreStackLayerOwner layer(new VXCoreStackLayer());
    layer.get()->setName(name);
    layer.get()->setClassID(QString::fromLatin1(PCModel::kLayerDoc));
    // The image's own offset becomes the layer's place on the canvas, while the stack's rectangle
    // above starts at 0,0. An image with bounds at 40,25 gives a layer at 40,25.
    layer.get()->setOrigin(b.x, b.y);
    layer.get()->setImageStackCtrlr(stack.get());
    *outLayer = layer.release();
    return kVXNoErr;
}

namespace {

// Pixels of one colour (0xAARRGGBB) over `bounds`, 16 bits with
// transparency.
VXResult solidImage(uint32_t argb, const VXRect& bounds, VXImageRef* outImage) {
    VXImageOwner image;
    if (VXResult err =
            VXImageCreateWithParams2(bounds, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved, image.out()))
        return VX_LOG_EVENT(err);
    // Reorders ARGB into the image's red, green, blue, alpha and widens each byte by 257. For
    // 0x80FF4000 the pixel is 65535, 16448, 0, 32896.
    const uint16_t px[4] = {uint16_t(((argb >> 16) & 0xff) * 257), uint16_t(((argb >> 8) & 0xff) * 257),
                            uint16_t((argb & 0xff) * 257), uint16_t(((argb >> 24) & 0xff) * 257)};
    // One row is filled once and written for every line, so the extra memory grows with the width
    // and not with the area.
    std::vector<uint16_t> row(size_t(bounds.width) * 4);
    for (int32_t x = 0; x < bounds.width; ++x)
        std::copy(px, px + 4, row.begin() + ptrdiff_t(x) * 4);
    for (int32_t y = 0; y < bounds.height; ++y)
        if (VXResult err = VXImageWrite2(image.get(), VXRect{bounds.x, bounds.y + y, bounds.width, 1}, 0, -1,
                                         row.data(), 0, 0))
            return VX_LOG_EVENT(err);
    *outImage = image.release();
    return kVXNoErr;
}

} // namespace

VXResult VXCoreStackDocBuilder::createColorFillLayer(const QString& name, uint32_t argb, const VXRect& bounds,
                                                     VXCoreStackLayer** outLayer) {
    if (!outLayer) return VX_LOG_EVENT(kVXErrInternal);
    *outLayer = nullptr;
    if (VXRectEmpty(bounds)) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageOwner pixels;
    if (VXResult err = solidImage(argb, bounds, pixels.out())) return err;
    // The null profile makes createLayer fall back to sRGB, so the colour's numbers are read as
    // sRGB values.
    if (VXResult err = createLayer(pixels.get(), nullptr, name, outLayer)) return err;
    (*outLayer)->setColorFill(true, argb);
    return kVXNoErr;
}

// Makes a recoloured stack for an existing fill layer by copying its stack and swapping the base
// pixels. The layer keeps its present stack and colour; putting the new stack in place and
// recording argb is up to the caller.
VXResult VXCoreStackDocBuilder::createColorFillStack(const VXCoreStackLayer* layer, uint32_t argb,
                                                     VXCoreStackCtrlr** outStack) {
    if (!outStack) return VX_LOG_EVENT(kVXErrInternal);
    *outStack = nullptr;
    VXCoreStackCtrlr* stack = layer ? layer->imageStackCtrlr() : nullptr;
    VXImageRef base = stack ? stack->base100Image() : nullptr;
    if (!base) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageOwner pixels;
    if (VXResult err = solidImage(argb, VXImageGetBounds(base), pixels.out())) return err;
    VXCoreStackCtrlr* copy = nullptr;
    if (VXResult err = stack->createCopy(&copy, false)) return err;
    // Takes over the raw pointer at once, so each error return below releases the copy.
    VXCoreStackCtrlrOwner copyOwner(copy);
    VXColorProfileOwner srgb;
    if (VXResult err = createSourceProfile(nullptr, srgb.out())) return err;
    VXCoreStackImageParams params;
    params.setBaseImage(pixels.get());
    params.setColorProfile(srgb.get());
    // Reuses the original rectangle, and the pixels have the old base image's bounds, so the
    // recoloured layer keeps its size and place.
    params.setRect(stack->origImageRectAt100());
    if (VXResult err = copy->loadImage(&params)) return err;
    if (VXResult err = copy->configureImage(nullptr)) return err;
    *outStack = copyOwner.release();
    return kVXNoErr;
}
