// The edit module's results for documents that belong to another program
// (an image editor running the filter plug-in, the file-based editor
// link, the catalog application's conduit): the edit settings into the
// run's preset, the edited pixels into the host's document by the kind of
// host, the composite image the host may ask for, and the document
// exported to a native layered one (for a reload from the composite).
//
// Renders work on a copy of the module's document controller on a worker
// thread while the GUI thread shows the shared modal progress, so the
// module's own controller is never read off the GUI thread.

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "VXCoreDocExporter.h"
#include "pccontroller.h"
#include "pcpixelcreator.h"
#include "pcplugin.h"
#include "pcpluginquickexportthread.h"
#include "SXDoc.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Hands the module's results back to the program that started the run. returnResultsToHost picks
// the path by conduit host: the preset is settled first, then pixels are rendered and written
// where that host expects them. renderComposite and renderTargetLayerForHost share one pattern:
// copy the controller on the GUI thread, render from the copy in runOnWorker, and pass an owned
// image out through a pointer that stays null on failure. resultLayer and writeLayerPixels then
// choose and fill the host's layer. reloadFromComposite goes another way, through exportNativeDoc
// and its own thread.
QString qs(CFStringRef text) {
    return VXQtStringFromCF(text);
}

// The bytes are copied, so the result stays valid after the CFData is released; storeAllSettings
// relies on that. A null reference gives an empty array.
QByteArray bytesOf(CFDataRef data) {
    return data
               ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
               : QByteArray();
}

// The composite the host may ask for, for a preview, fits this box.
constexpr float kPreviewFitSize = 800.0f;

// The profile a filter-plug-in host's document has when it stands for
// wide colour shared between programs: the layer is rendered in sRGB.
constexpr char kAppleWideColorSharing[] = "Apple Wide Color Sharing Profile";

// Runs `work` on a worker while the GUI thread shows the shared modal
// progress over `parent` (titled `title`, "Rendering" when empty, no
// Cancel); the worker's code.
VXResult runOnWorker(QWidget* parent, const QString& title, const std::function<VXResult()>& work) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Written by the worker and read here only after wait(), so a plain variable needs no lock.
    VXResult result = kVXNoErr;
    // The lambda captures locals by reference, so this function must not return before the worker
    // has ended. `work` runs off the GUI thread and has to leave widgets and the module's own
    // controller alone.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        result = work();
        // Ending the progress here is what lets runProgressIndeterminate return on the GUI thread
        // once the work is done.
        if (progress) progress->endProgress();
    }));
    worker->setObjectName(QStringLiteral("PCPluginRender"));
    if (progress) {
        // The progress begins before the thread starts, so even work that finishes at once ends a
        // progress that already exists.
        progress->beginProgress(parent, 0);
        progress->setCancelEnabled(false);
        progress->setCancelButtonVisible(false);
        progress->setTitle(title.isEmpty() ? QCoreApplication::translate("PCPlugin", "Rendering") : title);
    }
    worker->start(QThread::InheritPriority);
    if (progress) {
        progress->runProgressIndeterminate(QString());
        progress->endProgress();
    }
    // Without a progress manager this is the whole wait, and the GUI thread simply blocks here.
    worker->wait();
    return result;
}

// The target layer's index in the document controller (-1 without one).
int32_t targetIndexOf(PCStackDocCtrlr* docCtrlr) {
    VXCoreStackLayer* target = docCtrlr ? docCtrlr->targetLayer() : nullptr;
    return target ? docCtrlr->indexOfLayer(target) : -1;
}

// Puts `image` over opaque white (its colour planes only are kept).
VXResult overWhite(VXImageRef image, VXImageRef* outImage) {
    *outImage = nullptr;
    // The plane count includes alpha, which is taken to be the last plane; hence planes - 1 below.
    const int32_t planes = VXImageGetNumPlanes(image), alpha = VXImageGetTransparency(image);
    if (alpha == 0) return VXImageCreateCopyRemoveTransparency(image, outImage);
    VXImageOwner flat;
    if (VXResult err = VXImageCreateCopyRemoveTransparency(image, flat.out())) return err;
    const VXRect b = VXImageGetBounds(image);
    const int32_t colours = VXImageGetNumPlanes(flat.get());
    const bool sixteen = VXImageGetDepth(image) == 16;
    const double one = sixteen ? 65535.0 : 255.0;
    // Positions are in the image's own coordinates, which need not begin at 0. `flat` is addressed
    // with the same ones, so the copy has to keep the bounds.
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        for (int32_t x = b.x; x < b.x + b.width; ++x) {
            const uint8_t* a = VXImageGetSamplePointer(image, x, y, planes - 1);
            // Cover is the alpha sample as 0 to 1. In 8 bits, a sample of 100 under alpha 51 has
            // cover 0.2 and becomes 100 * 0.2 + 255 * 0.8 = 224; alpha 0 gives white and alpha 255
            // leaves the sample as it was. The formula expects colour that is not premultiplied.
            const double cover = (sixteen ? *reinterpret_cast<const uint16_t*>(a) : *a) / one;
            for (int32_t p = 0; p < colours; ++p) {
                uint8_t* s = VXImageGetSamplePointer(flat.get(), x, y, p);
                if (sixteen) {
                    auto* v = reinterpret_cast<uint16_t*>(s);
                    *v = uint16_t(std::lround(*v * cover + one * (1.0 - cover)));
                } else {
                    *s = uint8_t(std::lround(*s * cover + one * (1.0 - cover)));
                }
            }
        }
    *outImage = flat.release();
    return kVXNoErr;
}

} // namespace

// ---- settings into the run's preset ---------------------------------------------------

VXResult PCPlugin::storeAllSettings(KMFRunInfo& runInfo) {
    PCStackDocCtrlr* docCtrlr = mController->stackDocCtrlr();
    // No document controller counts as success with nothing to store, and the run's preset is not
    // even made.
    if (!docCtrlr) return kVXNoErr;
    KMFPreset* preset = runInfo.makePreset();
    if (!preset) return VX_LOG_EVENT(kVXErrNoMemory);
    CFDataRef data = nullptr;
    // A failing call may already have handed out data, and no owner holds it yet, so it is
    // released by hand.
    if (VXResult err = docCtrlr->createArchive(nullptr, data)) {
        if (data) CFRelease(data);
        return VX_LOG_EVENT(err);
    }
    const CFRef<CFDataRef> archive(data);
    preset->setSettingsData(bytesOf(archive.get()));
    return kVXNoErr;
}

VXResult PCPlugin::storeTargetLayerSettings(KMFRunInfo& runInfo) {
    // The document controller's archive is its target layer's settings,
    // every group of them (a smart object's layer is archived the same
    // way: the editor hands the settings back with the same layer).
    return storeAllSettings(runInfo);
}

// ---- renders --------------------------------------------------------------------------

VXResult PCPlugin::renderComposite(VXColorProfileRef profile, int32_t depth, int32_t planes,
                                   VXImageRef* outImage) {
    *outImage = nullptr;
    // Zero means "keep" for both depth and planes: with 0, 0 the composite is returned as the
    // exporter made it.
    PCStackDocCtrlr* docCtrlr = mController->stackDocCtrlr();
    if (!docCtrlr) return VX_LOG_EVENT(kVXErrNullObject);
    PCStackDocCtrlr* made = nullptr;
    // Copied on the GUI thread, and owned here until runOnWorker has returned, so the worker has a
    // controller to itself for the whole render.
    if (VXResult err = docCtrlr->createCopy(&made)) return VX_LOG_EVENT(err);
    PCStackDocCtrlrOwner copy(made);
    VXImageOwner rendered;
    const VXResult err = runOnWorker(host() ? host()->mainWindow() : nullptr, QString(), [&]() -> VXResult {
        VXCoreStackDocExportStack stack(copy.get());
        VXCoreDocExportParams* params = new VXCoreDocExportParams();
        params->setColorProfile(profile);
        VXColorProfileOwner used;
        VXResult e =
            VXCoreDocExporter::createCompositeImage(&stack, params, rendered.out(), used.out(), nullptr);
        params->Release();
        // Success without an image is turned into an error, so callers can use the result
        // unchecked after kVXNoErr.
        if (!e && !rendered) e = kVXErrNullObject;
        if (!e && depth && VXImageGetDepth(rendered.get()) != depth) {
            VXImageOwner converted;
            e = VXImageConvertToDepth(rendered.get(), depth, converted.out());
            if (!e) rendered = std::move(converted);
        }
        // A host layer with fewer planes takes the composite over white.
        if (!e && planes != 0 && planes < VXImageGetNumPlanes(rendered.get())) {
            // Example: a layer of 3 planes and a composite of 4 gives three colour planes blended
            // over white. A layer of 4 planes takes the composite with its transparency.
            VXImageOwner flat;
            e = overWhite(rendered.get(), flat.out());
            if (!e) rendered = std::move(flat);
        }
        return e;
    });
    // A cancelled render is passed on without a log entry, since it is an outcome and not a fault.
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    *outImage = rendered.release();
    return kVXNoErr;
}

// Renders in ProPhoto at full size and scales the finished image down for a preview. `image` is
// required and `profile` may be null; both are cleared first and filled only on success, when the
// caller owns them. `size` is the output rectangle at 100%, so it does not shrink with a scaled
// preview.
int PCPlugin::createCompositeImage(bool preview, VXImage** image, VXColorProfile** profile, QSize& size,
                                   VXProgress*) {
    if (image) *image = nullptr;
    if (profile) *profile = nullptr;
    PCStackDocCtrlr* docCtrlr = mController->stackDocCtrlr();
    if (!docCtrlr || !image) return VX_LOG_EVENT(kVXErrNullObject);
    // A preview fits the canvas into 800 x 800 where the renders run on a
    // graphics processor; this build renders on the processor at full size.
    const VXRectF canvas = docCtrlr->canvasRectAt100();
    float scale = 1.0f;
    // An empty canvas keeps scale 1, which avoids dividing by zero. A canvas of 4000 x 3000 gives
    // min(0.2, 0.267) = 0.2, so a composite of that size becomes 800 x 600. A canvas of 500 x 400
    // would give 1.6 and is held at 1: previews are not enlarged.
    if (preview && pixelCreator() && pixelCreator()->canUseGPU() && canvas.width > 0 && canvas.height > 0)
        scale = std::min(1.0f, std::min(kPreviewFitSize / canvas.width, kPreviewFitSize / canvas.height));
    VXColorProfileOwner proPhoto;
    if (VXColorProfileCreateStandard(kVXColorProfileProPhoto22, proPhoto.out()) || !proPhoto)
        return VX_LOG_EVENT(kVXErrColorProfile);
    VXImageOwner rendered;
    if (VXResult err = renderComposite(proPhoto.get(), 0, 0, rendered.out())) return err;
    if (scale < 1.0f) {
        const VXRect b = VXImageGetBounds(rendered.get());
        // Each side keeps at least one pixel: 8000 x 2 scales by 0.1, and lround(0.2) alone would
        // give a height of 0.
        const int32_t w = std::max(1, int32_t(std::lround(b.width * scale)));
        const int32_t h = std::max(1, int32_t(std::lround(b.height * scale)));
        VXImageOwner scaled;
        if (VXResult err = VXImageCreateScaledImage2(rendered.get(), w, h, scaled.out()))
            return VX_LOG_EVENT(err);
        rendered = std::move(scaled);
    }
    const VXRectF out = docCtrlr->outputRectAt100();
    size = QSize(int(std::lround(out.width)), int(std::lround(out.height)));
    *image = rendered.release();
    if (profile) *profile = proPhoto.release();
    return kVXNoErr;
}

// On success the caller owns one reference to the exported document, which reloadFromComposite
// gives to a VXDocOwner. The steps mirror runOnWorker, but the worker here is an object that keeps
// its result until it is destroyed.
VXResult PCPlugin::exportNativeDoc(VXDoc** outDoc) {
    *outDoc = nullptr;
    PCStackDocCtrlr* docCtrlr = mController->stackDocCtrlr();
    if (!docCtrlr || !mDoc || !mDoc->document()) return VX_LOG_EVENT(kVXErrNullObject);
    PCStackDocCtrlr* made = nullptr;
    if (VXResult err = docCtrlr->createCopy(&made)) return VX_LOG_EVENT(err);
    PCStackDocCtrlrOwner copy(made);
    auto* thread = new PCPluginQuickExportThread(copy.get());
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    if (progress) {
        progress->beginProgress(host() ? host()->mainWindow() : nullptr, 0);
        progress->setCancelEnabled(false);
        progress->setCancelButtonVisible(false);
        progress->setTitle(tr("Preparing Photo"));
    }
    thread->start(QThread::InheritPriority);
    if (progress) {
        progress->runProgressIndeterminate(QString());
        progress->endProgress();
    }
    // run() still uses `copy` and has not settled its result until the thread ends, so the wait
    // has to come before the reads below and before `copy` goes out of scope.
    thread->wait();
    const VXResult err = thread->result();
    // The thread's destructor drops its own reference, so the caller's must be taken before the
    // thread is deleted.
    if (!err && thread->document()) *outDoc = VXDocRetain(thread->document());
    thread->deleteLater();
    // run() has already logged any failure, hence no second log entry here.
    return err;
}

// ---- pixels into the host's document ----------------------------------------------------

QString PCPlugin::productLayerName(const QString& personalityID) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    // The product's configuration outranks the run's personality: in the effects product a develop
    // run still gets the effects name. A personality that matches none of the IDs falls through to
    // the last return.
    if (config && config->isEffectsProduct()) return qs(kVXProductChromix);
    if (config && config->isPortraitProduct()) return qs(kVXProductTovani);
    if (personalityID == qs(kVXKMFPluginIDDevelop)) return qs(kVXProductDevelop);
    if (personalityID == qs(kVXKMFPluginIDChromix)) return qs(kVXProductChromix);
    if (personalityID == qs(kVXKMFPluginIDTovani)) return qs(kVXProductTovani);
    if (personalityID == qs(kVXKMFPluginIDHushel)) return qs(kVXProductHushel);
    if (personalityID == qs(kVXKMFPluginIDGrowix)) return qs(kVXProductGrowix);
    return qs(kVXProductPhotavia);
}

namespace {

// The layer the result goes into: the target layer, or (unless the run
// applies to it) a copy of it above, named `name`, that becomes the
// target.
VXResult resultLayer(KMFDoc* doc, const KMFRunInfo& runInfo, const QString& name, int32_t* outLayer) {
    int32_t layer = doc->targetLayerId();
    // A negative index means the document has no layer with that id. This is tested before
    // anything in the document is changed.
    if (doc->layerIndex(layer) < 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    if (!runInfo.applyToTargetLayer()) {
        int32_t copy = -1;
        if (VXResult err = doc->duplicateLayer(layer, &copy)) return VX_LOG_EVENT(err);
        if (doc->layerIndex(copy) < 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
        doc->setLayerName(copy, name);
        doc->setTargetLayer(copy);
        // Callers write to the id returned here, so it has to follow the switch to the copy.
        layer = copy;
    }
    *outLayer = layer;
    return kVXNoErr;
}

// `image` into the layer's pixels at their depth, from the origin.
VXResult writeLayerPixels(KMFDoc* doc, int32_t layer, VXImageRef image) {
    VXImageOwner pixels;
    if (VXResult err = doc->layerPixels(layer, 0, kKMFPixelsWrite, pixels.out())) return VX_LOG_EVENT(err);
    if (!pixels) return VX_LOG_EVENT(kVXErrNullObject);
    // Holds either a second reference to `image` or a newly converted image, so one owner covers
    // both cases and the caller's reference is left alone.
    VXImageOwner converted(VXImageRetain(image));
    if (VXImageGetDepth(image) != VXImageGetDepth(pixels.get())) {
        converted.reset(nullptr);
        if (VXResult err = VXImageConvertToDepth(image, VXImageGetDepth(pixels.get()), converted.out()))
            return VX_LOG_EVENT(err);
    }
    const VXRect from = VXImageGetBounds(converted.get());
    const VXRect to = VXImageGetBounds(pixels.get());
    // The destination takes the layer's origin but the source's size, so nothing is scaled: an 800
    // x 600 image for a layer at (20, 10) lands on (20, 10, 800, 600).
    const VXRect placed{to.x, to.y, from.width, from.height};
    if (VXResult err = VXImageBlit(converted.get(), from, pixels.get(), placed, kVXBlitCopy))
        return VX_LOG_EVENT(err);
    // The whole layer is reported as changed, even where the image covers only part of it.
    return doc->layerChanged(layer, to, kKMFChangeAll);
}

} // namespace

// Renders the target layer alone, with its mask kept apart from the pixels. After success the
// caller owns both images, and outMask is null if the layer has no mask or none was rendered. If
// the host document has no profile, the pixels stay in the stack's working space.
VXResult PCPlugin::renderTargetLayerForHost(KMFDoc* doc, VXImageRef* outImage, VXImageRef* outMask) {
    *outImage = nullptr;
    *outMask = nullptr;
    PCStackDocCtrlr* docCtrlr = mController->stackDocCtrlr();
    // The index carries over to the copy where a layer pointer would not: the pointer belongs to
    // the module's controller, while the worker renders the copy's layer at the same position.
    const int32_t index = targetIndexOf(docCtrlr);
    if (index < 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    VXColorProfileRef hostProfile = doc->colorProfile();
    VXColorProfileOwner profile(hostProfile ? VXColorProfileRetain(hostProfile) : nullptr);
    if (hostProfile && VXColorProfileGetDisplayName(hostProfile) == kAppleWideColorSharing) {
        profile.reset(nullptr);
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, profile.out()))
            return VX_LOG_EVENT(err);
    }
    PCStackDocCtrlr* made = nullptr;
    if (VXResult err = docCtrlr->createCopy(&made)) return VX_LOG_EVENT(err);
    PCStackDocCtrlrOwner copy(made);
    // Read before the worker starts, because the module's own controller is for the GUI thread
    // only.
    const bool masked = docCtrlr->layerAtIndex(index)->layerMask() != nullptr;
    VXImageOwner image, mask;
    const VXResult err = runOnWorker(host() ? host()->mainWindow() : nullptr, QString(), [&]() -> VXResult {
        VXCoreStackDocExportStack stack(copy.get());
        if (VXResult e = stack.renderLayer(index, image.out())) return e;
        if (!image) return kVXErrNullObject;
        if (profile) {
            // The layer is rendered in the stack's working space, so that profile is the source of
            // the conversion and the host's is the destination.
            VXColorProfileOwner working(stack.createWorkingProfile());
            if (VXResult e = VXColorProfileConvertImageInPlace(image.get(), working.get(), profile.get(),
                                                               VXProcessGetNumProcessors()))
                return e;
        }
        if (masked) {
            VXImageOwner rendered;
            if (VXResult e = stack.renderLayerMask(index, rendered.out())) return e;
            if (rendered) return VXImageCreateMaskImageFromImage(rendered.get(), mask.out());
        }
        return kVXNoErr;
    });
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    *outImage = image.release();
    *outMask = mask.release();
    return kVXNoErr;
}

// Writes the pixels first, then the mask, into the target layer or a named copy of it. `mask` may
// be null, which leaves the layer's masks as they are.
VXResult PCPlugin::writeIntoHostDoc(KMFDoc* doc, KMFRunInfo& runInfo, VXImageRef image, VXImageRef mask) {
    int32_t layer = -1;
    if (VXResult err = resultLayer(doc, runInfo, productLayerName(runInfo.personalityID()), &layer))
        return err;
    if (VXResult err = writeLayerPixels(doc, layer, image)) return err;
    if (mask) {
        const QList<int> masks = doc->maskIds(layer);
        // An existing first mask is overwritten. Without one, only an automation run has a mask
        // made for it; in other runs the pixels go in alone.
        if (!masks.isEmpty()) {
            VXImageOwner pixels;
            if (VXResult err = doc->maskPixels(layer, masks.first(), 0, kKMFPixelsWrite, pixels.out()))
                return VX_LOG_EVENT(err);
            if (pixels) {
                VXImageOwner converted;
                if (VXResult err =
                        VXImageConvertToDepth(mask, VXImageGetDepth(pixels.get()), converted.out()))
                    return VX_LOG_EVENT(err);
                const VXRect from = VXImageGetBounds(converted.get()), to = VXImageGetBounds(pixels.get());
                if (VXResult err = VXImageBlit(converted.get(), from, pixels.get(),
                                               VXRect{to.x, to.y, from.width, from.height}, kVXBlitCopy))
                    return VX_LOG_EVENT(err);
                (void)doc->maskChanged(layer, masks.first(), to, kKMFChangeAll);
            }
        } else if (runInfo.automation()) {
            int32_t made = -1;
            if (VXResult err = doc->ensureMask(layer, 0, mask, &made, false)) return VX_LOG_EVENT(err);
        }
    }
    doc->setModified(true);
    return kVXNoErr;
}

VXResult PCPlugin::compositeIntoTargetLayer(KMFDoc* doc) {
    const int32_t layer = doc->targetLayerId();
    if (doc->layerIndex(layer) < 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    VXImageOwner pixels;
    // Opened for reading just to learn the depth and plane count the composite must match;
    // writeLayerPixels opens the layer again for writing.
    if (VXResult err = doc->layerPixels(layer, 0, kKMFPixelsRead, pixels.out())) return VX_LOG_EVENT(err);
    if (!pixels) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner composite;
    if (VXResult err = renderComposite(doc->colorProfile(), VXImageGetDepth(pixels.get()),
                                       VXImageGetNumPlanes(pixels.get()), composite.out()))
        return err;
    // Not marked modified: the editor takes the layer back itself.
    return writeLayerPixels(doc, layer, composite.get());
}

VXResult PCPlugin::burnIntoHostDoc(KMFDoc* doc, KMFRunInfo& runInfo) {
    VXDocRef native = doc->document();
    if (!native) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageOwner composite;
    // Rendered before resultLayer is called, so a failed render leaves no extra layer in the
    // document.
    if (VXResult err = renderComposite(doc->colorProfile(), 0, 0, composite.out())) return err;
    int32_t layer = -1;
    if (VXResult err = resultLayer(doc, runInfo, tr("Lumora"), &layer)) return err;
    // Read after resultLayer, because `layer` may now be the duplicate.
    const VXRect layerBounds = doc->layerBounds(layer);
    const VXRect docBounds = doc->bounds();
    VXImageOwner pixels;
    if (VXResult err = doc->layerPixels(layer, 0, kKMFPixelsWrite, pixels.out())) return VX_LOG_EVENT(err);
    if (!pixels) return VX_LOG_EVENT(kVXErrNullObject);
    if (VXImageGetDepth(composite.get()) != VXImageGetDepth(pixels.get())) {
        VXImageOwner converted;
        if (VXResult err =
                VXImageConvertToDepth(composite.get(), VXImageGetDepth(pixels.get()), converted.out()))
            return VX_LOG_EVENT(err);
        composite = std::move(converted);
    }
    const VXRect c = VXImageGetBounds(composite.get());
    const VXRect p = VXImageGetBounds(pixels.get());
    if (VXRectEqual(layerBounds, docBounds)) {
        if (VXResult err = VXImageBlit(composite.get(), c, pixels.get(), VXRect{p.x, p.y, c.width, c.height},
                                       kVXBlitCopy))
            return VX_LOG_EVENT(err);
    } else {
        // Only where the layer lies on the document: the document's part of
        // the composite, into the layer's pixels at the same place.
        VXRect common;
        if (VXRectIntersect(layerBounds, docBounds, &common) && !VXRectEmpty(common)) {
            // Both rectangles cover the common area, one relative to the document and one to the
            // layer. With a document of 1000 x 800 at (0, 0) and a layer of 600 x 400 at (-100,
            // 50), the common area is (0, 50, 500, 400): it is read from the composite at offset
            // (0, 50) and written to the layer at offset (100, 0). Without overlap nothing is
            // copied.
            const VXRect from{c.x + common.x - docBounds.x, c.y + common.y - docBounds.y, common.width,
                              common.height};
            const VXRect to{p.x + common.x - layerBounds.x, p.y + common.y - layerBounds.y, common.width,
                            common.height};
            if (VXResult err = VXImageBlit(composite.get(), from, pixels.get(), to, kVXBlitCopy))
                return VX_LOG_EVENT(err);
        }
    }
    (void)doc->layerChanged(layer, layerBounds, kKMFChangeAll);
    if (VXMetaDataRef meta = VXDocGetMetaData(native)) {
        int32_t w = 0, h = 0;
        VXMetaDataGetDimensions(meta, &w, &h);
        // Brings the metadata into line with the composite's size and leaves it untouched when it
        // already matches.
        if (w != c.width || h != c.height) VXMetaDataSetDimensions(meta, c.width, c.height);
    }
    doc->setModified(true);
    return kVXNoErr;
}

// Settings are handled before pixels in each branch, so a failure to archive them stops the run
// before the host's document is changed.
VXResult PCPlugin::returnResultsToHost(KMFDoc* doc, KMFRunInfo& runInfo) {
    if (!doc) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t host = runInfo.conduitHost();
    switch (host) {
    case kKMFConduitHostPhotoshop: {
        if (VXResult err = storeTargetLayerSettings(runInfo)) return err;
        VXImageOwner image, mask;
        if (VXResult err = renderTargetLayerForHost(doc, image.out(), mask.out())) return err;
        return writeIntoHostDoc(doc, runInfo, image.get(), mask.get());
    }
    case kKMFConduitHostFileBased: {
        PCStackDocCtrlr* docCtrlr = mController->stackDocCtrlr();
        // The archive covers the target layer alone, so it can stand for the whole document only
        // when there is exactly one layer. With two or more the preset is cleared, as it would
        // describe just a part of the result.
        if (docCtrlr && docCtrlr->layerCount() == 1) {
            if (VXResult err = storeAllSettings(runInfo)) return err;
        } else {
            runInfo.setPreset(nullptr);
        }
        return renderForFileBasedHost(doc);
    }
    // These hosts get the settings and then the full composite in their existing target layer,
    // with no layer added.
    case kKMFConduitHostAffinity:
    case kKMFConduitHostPaintShop:
        if (VXResult err = storeTargetLayerSettings(runInfo)) return err;
        return compositeIntoTargetLayer(doc);
    // Any host value not named above ends here, and all but the two catalog hosts go on to have
    // pixels written.
    default:
        if (VXResult err = storeAllSettings(runInfo)) return err;
        // The catalog applications take the settings back, not pixels.
        if (host == kKMFConduitHostLightroom || host == kKMFConduitHostCaptureOne) return kVXNoErr;
        return burnIntoHostDoc(doc, runInfo);
    }
}

VXResult PCPlugin::renderForFileBasedHost(KMFDoc* doc) {
    VXDocRef native = doc->document();
    if (!native) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageOwner composite;
    if (VXResult err = renderComposite(doc->colorProfile(), 0, 0, composite.out())) return err;
    const VXRect b = VXImageGetBounds(composite.get());
    const int32_t target = doc->targetLayerId();
    // A document may arrive without a target layer; the composite then becomes a new layer and the
    // target. Otherwise it replaces the target's image together with its bounds, so no blit into
    // existing pixels is needed.
    if (doc->layerIndex(target) < 0) {
        int32_t made = -1;
        if (VXResult err = doc->createNewLayer(QStringLiteral("temp"), -1, kKMFNewLayerKeepImage,
                                               composite.get(), &b, &made))
            return VX_LOG_EVENT(err);
        doc->setTargetLayer(made);
        return kVXNoErr;
    }
    return doc->setLayerImage(target, composite.get(), b);
}

VXResult PCPlugin::reloadFromComposite(KMFDoc* doc) {
    // Only an SXDoc can load a native document, so any other kind of KMFDoc is refused.
    auto* sx = dynamic_cast<SXDoc*>(doc);
    if (!sx || !sx->document()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXDoc* made = nullptr;
    // The export runs first, so if it fails the host's document is still as it was.
    if (VXResult err = exportNativeDoc(&made)) return err;
    VXDocOwner native(made);
    if (VXResult err = sx->loadNativeDoc(native.get(), 1, -1, 0, false)) return VX_LOG_EVENT(err);
    // sx->document() is asked for again after the load, so the metadata goes to the document that
    // is current by then.
    if (VXMetaDataRef meta = VXDocGetMetaData(native.get())) VXDocSetMetaData(sx->document(), meta);
    doc->setModified(true);
    return kVXNoErr;
}
