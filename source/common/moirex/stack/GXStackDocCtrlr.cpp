/*
 * Routes image, rectangle and archive requests for a resize document to the resize stack of its
 * target layer. The first addLayer supplies that target; when targetResizeCtrlr finds no resize
 * stack it logs 1026, and its callers answer with that code, null or an empty rectangle.
 * createCompletePresetArchive reads layer 0 instead, so it can describe another layer than the one
 * on target.
 */
#include "GXStackDocCtrlr.h"

#include "GXStackCtrlr.h"
#include "GXStackLayer.h"
#include "GXStackSettings.h"
#include "vx/core/VXLog.h"

GXStackDocCtrlr::~GXStackDocCtrlr() {
    // The layers' stacks borrow the module document: they go first.
    mTargetLayer = nullptr;
    for (VXCoreStackLayer* layer : mLayers)
        layer->Release();
    // Leaves no released pointers in the list for the base class destructor, which runs after this
    // body.
    mLayers.clear();
    if (mModuleDocOwner) mModuleDocOwner->Release();
}

// The new owner is retained before the old one is released, so passing the owner already held
// cannot drop its last reference. Null just lets go of the current one.
void GXStackDocCtrlr::holdModuleDoc(CBaseCore* owner) {
    if (owner) owner->AddRef();
    if (mModuleDocOwner) mModuleDocOwner->Release();
    mModuleDocOwner = owner;
}

VXResult GXStackDocCtrlr::createCompletePresetArchive(CFDataRef& outData) {
    outData = nullptr;
    if (layerCount() == 0) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    auto* ctrlr = dynamic_cast<GXStackCtrlr*>(layerAtIndex(0)->imageStackCtrlr());
    if (!ctrlr) return VX_LOG_EVENT(kVXErrNullObject);
    GXStackSettingsOwner settings(new GXStackSettings());
    if (VXResult err = ctrlr->fillStackSettings(settings.get())) return err;
    return ctrlr->createArchive(settings.get(), outData);
}

VXResult GXStackDocCtrlr::addLayer(const QString& name, GXStackCtrlr* ctrlr, GXStackLayer** outLayer) {
    if (outLayer) *outLayer = nullptr;
    // Counted before the insertion, because afterwards the count can no longer tell whether this
    // layer is the first.
    const int32_t before = layerCount();
    GXStackLayerOwner layer(new GXStackLayer());
    layer.get()->setName(name);
    // The new layer comes with an empty controller of its own.
    if (ctrlr) layer.get()->setImageStackCtrlr(ctrlr);
    if (VXResult err = insertLayerAtIndex(layer.get(), -1)) return err;
    // Reached only after a successful insertion, so a refused layer changes neither canvas nor
    // target. A canvas that already has a size keeps it when further layers arrive.
    if (mCanvasRect.isEmpty()) mCanvasRect = layer.get()->imageStackCtrlr()->origImageRectAt100();
    if (before == 0) setTargetLayer(layer.get());
    // No reference is added for the caller: the local owner drops its own on return.
    if (outLayer) *outLayer = layer.get();
    return kVXNoErr;
}

GXStackCtrlr* GXStackDocCtrlr::targetResizeCtrlr() {
    auto* ctrlr = dynamic_cast<GXStackCtrlr*>(targetStackCtrlr());
    if (!ctrlr) VX_LOG_EVENT(kVXErrNullObject);
    return ctrlr;
}

VXResult GXStackDocCtrlr::createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    const QString& type = params.imageType();
    if (!type.isEmpty() && type != QLatin1String(kVXCoreStackImageFullStack) &&
        type != QLatin1String(kVXCoreStackImageOriginal))
        return VX_LOG_EVENT(kVXErrNoTargetLayer);
    GXStackCtrlr* ctrlr = targetResizeCtrlr();
    if (!ctrlr) return kVXErrNullObject; // logged by targetResizeCtrlr
    return ctrlr->createImage(params, outImage);
}

VXRectF GXStackDocCtrlr::origImageRectAt100() {
    GXStackCtrlr* ctrlr = targetResizeCtrlr();
    return ctrlr ? ctrlr->origImageRectAt100() : VXRectF{};
}

VXRectF GXStackDocCtrlr::filteredImageRectAt100() {
    GXStackCtrlr* ctrlr = targetResizeCtrlr();
    return ctrlr ? ctrlr->filteredImageRectAt100() : VXRectF{};
}

GXStackCtrlr* GXStackDocCtrlr::cropStackCtrlr() {
    return targetResizeCtrlr();
}

VXResult GXStackDocCtrlr::loadArchive(CFDataRef archive) {
    if (!archive) return VX_LOG_EVENT(kVXErrInternal);
    GXStackCtrlr* ctrlr = targetResizeCtrlr();
    if (!ctrlr) return kVXErrNullObject; // logged by targetResizeCtrlr
    // The stack logs its own failures.
    return ctrlr->loadArchive(archive);
}

VXResult GXStackDocCtrlr::rotate(int32_t orientation, bool keepCrop, bool flag) {
    // Returns before the framework's turn, so keepCrop and flag have no effect here.
    if (orientation == mOrientation) return kVXNoErr;
    return VXCoreStackDocCtrlr::rotate(orientation, keepCrop, flag);
}

VXCoreStackDocCtrlr* GXStackDocCtrlr::makeNewInstance() const {
    return new GXStackDocCtrlr();
}
