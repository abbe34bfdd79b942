// The resize module's pixels outside the interactive view: the full-size
// render written into the document, the layer merge, batch apply, the
// composite image for the framework and quick export.

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <exception>

#include "GXModel.h"
#include "GXStackDocBuilder.h"
#include "GXStackLayer.h"
#include "SXDoc.h"
#include "SXPhotoBuilder.h"
#include "VXCoreDocExporter.h"
#include "gxcontroller.h"
#include "gxplugin.h"
#include "pcpixelcreator.h"
#include "sxresizepreset.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/framework/VXCoreStackParams.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/moduleframework/KMFBatchInfo.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPreset.h"

namespace {

using VXCoreStackCtrlrOwner = VXHandle<VXCoreStackCtrlr*, VXCoreRelease<VXCoreStackCtrlr>>;

// The composite the framework asks for fits this box.
constexpr int32_t kCompositeFitSize = 800;

// Tiling writes tiles as a side effect of a full-size render; the renders
// that want one whole image switch it off and put it back on every way
// out, failures and cancels included.
class TilingOff {
public:
    explicit TilingOff(GXModel* model) : mModel(model), mWasOn(model && model->tilingEnabled()) {
        if (mWasOn) mModel->setTilingEnabled(false);
    }
    ~TilingOff() {
        if (mWasOn) mModel->setTilingEnabled(true);
    }
    TilingOff(const TilingOff&) = delete;
    TilingOff& operator=(const TilingOff&) = delete;

private:
    GXModel* mModel;
    bool mWasOn;
};

CFRef<CFDictionaryRef> dictionaryFromXML(const QByteArray& bytes) {
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.constData()), CFIndex(bytes.size())));
    CFRef<CFTypeRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return CFRef<CFDictionaryRef>();
    return CFRef<CFDictionaryRef>(CFDictionaryRef(CFRetain(plist.get())));
}

bool hasKey(CFDictionaryRef dict, const char* key) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return CFDictionaryContainsKey(dict, k.get());
}

GXStackCtrlr* resizeStackOf(VXCoreStackDocCtrlr* docCtrlr) {
    auto* layer = docCtrlr ? dynamic_cast<GXStackLayer*>(docCtrlr->targetLayer()) : nullptr;
    return layer ? layer->resizeStackCtrlr() : nullptr;
}

} // namespace

// ---- the full-size render ---------------------------------------------------------

VXResult GXPlugin::renderFullImage(const QString& renderName, VXImageRef* outImage) {
    *outImage = nullptr;
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack) return VX_LOG_EVENT(kVXErrNullObject);
    // A copy renders, so the view's own stack keeps drawing meanwhile. It
    // shares the photo and the working image with the view's stack (neither
    // is ever changed in place; changes replace them): own copies would be
    // two photo-sized copies and a second colour conversion per render.
    VXCoreStackCtrlr* copy = nullptr;
    if (VXResult err = stack->createCopy(&copy, false)) return err;
    VXCoreStackCtrlrOwner held(copy);
    VXCorePixelJobOwner job(new VXCorePixelJob(copy, VXCoreStackCreateImageParams(1.0f, renderName)));
    QWidget* parent = host() ? host()->mainWindow() : nullptr;
    if (VXResult err = renderJob(pixelCreator(), job.get(), parent, tr("Rendering"))) return err;
    *outImage = job.get()->copyImage();
    if (!*outImage) return VX_LOG_EVENT(kVXErrNullObject);
    return kVXNoErr;
}

VXResult GXPlugin::renderIntoDocument(KMFDoc* doc, bool) {
    auto* sxDoc = dynamic_cast<SXDoc*>(doc);
    if (!sxDoc || !sxDoc->document()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXDocRef native = sxDoc->document();
    const int32_t layerId = doc->targetLayerId();
    if (doc->layerIndex(layerId) < 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    GXStackCtrlr* stack = targetStackCtrlr();
    GXModel* model = stack ? stack->model() : nullptr;
    if (!model || !mController) return VX_LOG_EVENT(kVXErrNullObject);

    // Every step that can fail runs before the document changes: a failed
    // render or colour conversion leaves it as it was.
    VXImageOwner image;
    if (VXResult err = mController->renderFullSizePixels(false, doc, image.out())) return err;
    const VXRect bounds = VXImageGetBounds(image.get());
    if (VXRectEmpty(bounds)) return VX_LOG_EVENT(kVXErrNoTargetLayer);

    if (VXResult err = doc->setLayerImage(layerId, image.get(), bounds)) return err;
    VXDocSetBounds(native, bounds);
    // A composite read with the file shows the old pixels; writers flatten
    // the layers when there is none.
    VXDocSetCompositeImage(native, nullptr);
    (void)doc->layerChanged(layerId, bounds, kKMFChangeAll);
    // New pixels: a host that takes the document back (an image editor's
    // plug-in) writes the layers marked changed.
    if (VXLayerRef written = VXDocGetLayerWithID(native, layerId)) VXLayerSetDirty(written, true);
    if (VXResult err = GXStackCtrlr::updateDocumentForOutput(native, bounds, model)) return err;
    doc->setModified(true);
    return kVXNoErr;
}

// ---- merging layers -----------------------------------------------------------------

VXResult GXPlugin::mergeLayers(KMFDoc* doc) {
    VXDocRef native = doc ? doc->document() : nullptr;
    if (!native) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner merged;
    if (VXResult err = SXPhotoBuilder::mergeLayers(native, merged.out())) return err;
    if (!merged) return VX_LOG_EVENT(kVXErrNoMemory);

    const int32_t firstId = doc->layerCount() > 0 ? doc->layerIdAtIndex(0) : -1;
    const QString name =
        doc->layerIndex(firstId) >= 0 ? doc->layerNameText(firstId) : QStringLiteral("Merged Layer");
    QList<int32_t> old;
    for (int32_t i = 0; i < doc->layerCount(); ++i)
        old.append(doc->layerIdAtIndex(i));

    // The merged layer exists before any other goes: a failure on the way
    // never leaves a document without its pixels.
    const VXRect bounds = VXImageGetBounds(merged.get());
    int32_t newId = -1;
    if (VXResult err = doc->createNewLayer(name, -1, kKMFNewLayerKeepImage, merged.get(), &bounds, &newId))
        return err;
    if (newId < 0 || doc->layerIndex(newId) < 0) return VX_LOG_EVENT(kVXErrUnreadable);
    for (int32_t id : old)
        if (VXResult err = doc->deleteLayer(id)) return err;
    // The name is given again now the first layer, whose name it is, has gone.
    doc->setLayerName(newId, name);
    doc->setTargetLayer(newId);
    VXDocSetBounds(native, bounds);
    VXDocSetCompositeImage(native, nullptr);
    (void)doc->layerChanged(newId, bounds, kKMFChangeAll);
    return kVXNoErr;
}

// ---- batch apply ------------------------------------------------------------------------

int GXPlugin::apply(KMFBatchInfo& batch) {
    if (!batch.preset || !batch.preset->hasData()) return VX_LOG_EVENT(kVXErrBadArgument);
    KMFDoc* doc = batch.document;
    VXDocRef native = doc ? doc->document() : nullptr;
    if (!native) return VX_LOG_EVENT(kVXErrNullObject);
    try {
        // The preset is read before anything changes, so a preset that is no
        // property list leaves the document alone.
        CFRef<CFDictionaryRef> dict = dictionaryFromXML(batch.preset->settingsData());
        if (!dict) return VX_LOG_EVENT(kVXErrUnreadable);
        const int32_t layers = doc->layerCount();
        const bool masked = layers == 1 && !doc->maskIds(doc->layerIdAtIndex(0)).isEmpty();
        if (layers > 1 || masked) {
            if (!dynamic_cast<SXDoc*>(doc)) return VX_LOG_EVENT(kVXErrNullObject);
            if (VXResult err = mergeLayers(doc)) return err;
        }
        // A whole edit stack carries its groups; a resize preset does not.
        if (hasKey(dict.get(), "Groups")) return applyStackPreset(batch);
        return applyResizePreset(batch, dict.get());
    } catch (const std::exception&) {
        return VX_LOG_EVENT(kVXErrUnreadable);
    }
}

VXResult GXPlugin::cropToPresetAspect(KMFDoc* doc, CFDictionaryRef dict, int32_t, VXProgress*) {
    SXResizePreset preset;
    if (VXResult err = preset.initWithPresetData(dict)) return err;
    if (preset.getResizeToFit() != 1) return kVXNoErr;
    if (std::fabs(float(preset.getWidthPref())) < 0.001f && std::fabs(float(preset.getHeightPref())) < 0.001f)
        return VX_LOG_EVENT(kVXErrUnknown);
    VXDocRef native = doc ? doc->document() : nullptr;
    const int32_t layerId = doc && doc->layerCount() > 0 ? doc->layerIdAtIndex(0) : -1;
    VXImageOwner image;
    if (!native || layerId < 0 || doc->layerPixels(layerId, 0, kKMFPixelsRead, image.out()) || !image)
        return VX_LOG_EVENT(kVXErrNullObject);
    const VXRect b = VXImageGetBounds(image.get());
    const QSizeF target = preset.computeTargetSize(b.width, b.height);
    if (target.width() <= 0 || target.height() <= 0 || b.width <= 0 || b.height <= 0)
        return VX_LOG_EVENT(kVXErrUnknown);
    if (std::fabs(target.width() / target.height() - double(b.width) / b.height) < 0.001) return kVXNoErr;

    // The largest rectangle of the target's aspect inside the photo, centred.
    const double s = std::min(b.height / target.height(), b.width / target.width());
    const double w = target.width() * s, h = target.height() * s;
    const VXRectF cropF{float(b.x + b.width / 2.0 - w / 2.0), float(b.y + b.height / 2.0 - h / 2.0), float(w),
                        float(h)};
    VXRect crop = VXRectFToVXRectISQ(cropF);
    VXRect inside;
    if (!VXRectIntersect(crop, b, &inside) || VXRectEmpty(inside)) return VX_LOG_EVENT(kVXErrUnknown);
    crop = inside;
    VXImageOwner cropped;
    if (VXResult err = VXImageCreateCrop(image.get(), crop, cropped.out())) return err;
    // The document keeps its origin at (0, 0).
    const VXRect placed{0, 0, crop.width, crop.height};
    if (VXResult err = VXImageAdjustBounds(cropped.get(), placed)) return err;
    if (VXResult err = doc->setLayerImage(layerId, cropped.get(), placed)) return err;
    VXDocSetBounds(native, placed);
    VXDocSetCompositeImage(native, nullptr);
    return kVXNoErr;
}

VXResult GXPlugin::applyResizePreset(KMFBatchInfo& batch, CFDictionaryRef dict) {
    KMFDoc* doc = batch.document;
    if (VXResult err = cropToPresetAspect(doc, dict, batch.threads, batch.progress)) return err;
    VXResult err = kVXNoErr;
    GXStackCtrlrOwner stack(GXStackCtrlr::createStackCtrlrForBatch(batch, host(), false, &err));
    if (!stack) return err ? err : VX_LOG_EVENT(kVXErrNoMemory);
    GXModel* model = stack.get()->model();
    if (model && !batch.colorProfileName.isEmpty()) model->colourProfileName = batch.colorProfileName;
    VXCoreImage* out = nullptr;
    err =
        stack.get()->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("GXPlugin::apply")), &out);
    VXCoreImageOwner rendered(out);
    stack.get()->prepareToClose();
    if (err) return err;
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    return writeBatchImage(doc, out->vxImage(), model);
}

VXResult GXPlugin::applyStackPreset(KMFBatchInfo& batch) {
    KMFDoc* doc = batch.document;
    GXStackDocCtrlr* made = nullptr;
    const int32_t threads = std::max(1, VXProcessGetNumProcessors() - 1);
    if (VXResult err =
            GXStackDocBuilder::buildForDocument(doc, doc->document(), batch.preset->settingsData(),
                                                VXExploreKey(), threads, batch.progress, QString(), &made))
        return err;
    GXStackDocCtrlrOwner docCtrlr(made);
    if (!made) return VX_LOG_EVENT(kVXErrNoMemory);
    GXStackCtrlr* stack = resizeStackOf(made);
    VXCoreImage* out = nullptr;
    VXResult err = made->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("batch")), &out);
    VXCoreImageOwner rendered(out);
    if (stack) stack->prepareToClose();
    if (err) return err;
    if (!out || !out->vxImage()) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner image;
    if (VXResult e = GXStackCtrlr::createDocumentPixels(out->vxImage(), doc->colorProfile(),
                                                        VXDocGetDepth(doc->document()), image.out()))
        return e;
    return writeBatchImage(doc, image.get(), stack ? stack->model() : nullptr);
}

VXResult GXPlugin::writeBatchImage(KMFDoc* doc, VXImageRef rendered, GXModel* model) {
    VXDocRef native = doc->document();
    // A batch stack keeps the photo as handed over (no working space): only
    // the depth and the origin are the document's.
    VXImageOwner image;
    if (VXResult err =
            GXStackCtrlr::createDocumentPixels(rendered, nullptr, VXDocGetDepth(native), image.out()))
        return err;
    const VXRect bounds = VXImageGetBounds(image.get());
    if (VXRectEmpty(bounds)) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    int32_t layerId = doc->targetLayerId();
    if (doc->layerIndex(layerId) >= 0) {
        if (VXResult err = doc->setLayerImage(layerId, image.get(), bounds)) return err;
    } else {
        layerId = -1;
        if (VXResult err = doc->createNewLayer(QCoreApplication::translate("GXPlugin", "Resize"), 0,
                                               kKMFNewLayerKeepImage, image.get(), &bounds, &layerId))
            return err;
    }
    VXDocSetBounds(native, bounds);
    VXDocSetCompositeImage(native, nullptr);
    (void)doc->layerChanged(layerId, bounds, kKMFChangeAll);
    return GXStackCtrlr::updateDocumentForOutput(native, bounds, model);
}

// ---- the composite image and quick export ----------------------------------------------

int GXPlugin::createCompositeImage(bool fit, VXImage** image, VXColorProfile** profile, QSize& size,
                                   VXProgress*) {
    if (!image) return VX_LOG_EVENT(kVXErrBadArgument);
    *image = nullptr;
    if (profile) *profile = nullptr;
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack || !stack->model()) return VX_LOG_EVENT(kVXErrNullObject);
    TilingOff tilingOff(stack->model());

    VXImageOwner result;
    if (VXResult err = renderFullImage(QStringLiteral("createCompositeImage"), result.out())) return err;
    if (fit) {
        const int32_t w = VXImageGetWidth(result.get()), h = VXImageGetHeight(result.get());
        if (w <= 0 || h <= 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
        const double scale = std::min(double(kCompositeFitSize) / w, double(kCompositeFitSize) / h);
        const int32_t sw = std::max(1, int32_t(std::lround(w * scale)));
        const int32_t sh = std::max(1, int32_t(std::lround(h * scale)));
        VXImageOwner scaled;
        if (VXResult err = VXImageCreateScaledImage2(result.get(), sw, sh, scaled.out())) return err;
        result = std::move(scaled);
    }
    const VXRect b = VXImageGetBounds(result.get());
    if (VXResult err = VXImageAdjustBounds(result.get(), VXRect{0, 0, b.width, b.height})) return err;
    size = QSize(b.width, b.height);
    if (profile) {
        VXColorProfileOwner working;
        if (VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()) || !working)
            return VX_LOG_EVENT(kVXErrColorProfile);
        *profile = working.release();
    }
    *image = result.release();
    return kVXNoErr;
}

VXResult GXPlugin::quickExport() {
    if (!mCurrentDoc || !mCurrentDoc->document()) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackCtrlr* stack = targetStackCtrlr();
    if (!stack || !stack->model()) return VX_LOG_EVENT(kVXErrNullObject);
    if (!host()) return VX_LOG_EVENT(kVXErrNullObject);
    if (!mController) return VX_LOG_EVENT(kVXErrNullObject);
    // The export's own road: the same pixels and the photo's metadata.
    VXDoc* made = nullptr;
    if (VXResult err = mController->renderCurrentForExport(&made)) return err;
    VXDocOwner exported(made);
    // The catalog's metadata of the photo when it is catalogued.
    VXMetaDataOwner catalogued;
    if (mPhotoKey.isValid() && mCurrentDoc->catalogMetadataCopy(catalogued.out()) == kVXNoErr && catalogued) {
        // The pixels are upright when the module turned them.
        if (mTurnedFromOrientation != 1) VXMetaDataSetOrientation(catalogued.get(), 1);
        VXDocSetMetaData(exported.get(), catalogued.get());
        if (VXResult err = GXStackCtrlr::updateDocumentForOutput(
                exported.get(), VXDocGetBounds(exported.get()), stack->model()))
            return err;
    }
    return host()->saveDocument(exported.get(), false);
}
