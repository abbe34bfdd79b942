#pragma once
// The document of the resize module: one or more layers (GXStackLayer), each
// with its own resize stack controller. Image and rectangle queries, archive
// loads and the crop controller go to the target layer's resize stack; a
// turn turns every layer's stack.
//
// A target layer whose controller is not a resize stack controller is a
// broken document: queries log 1026 and answer empty rectangles or null,
// image requests and archive loads fail with 1026.
//
// GUI thread, like the framework controller it extends.

#include <QString>

#include "GXStackCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

class GXStackLayer;

class GXStackDocCtrlr : public VXCoreStackDocCtrlr {
public:
    GXStackDocCtrlr() = default;

    // Appends a layer named `name` carrying `ctrlr` (retained), or a new
    // empty resize stack controller when null. The first layer becomes the
    // target layer; an empty canvas takes the layer's rectangle at 100 %.
    // `outLayer` (optional) borrows the new layer.
    VXResult addLayer(const QString& name, GXStackCtrlr* ctrlr, GXStackLayer** outLayer = nullptr);

    // Answers the whole stack ("full_stack" or an empty type) and the
    // original image ("original_image"); any other type 1006.
    VXResult createImage(const VXCoreStackCreateImageParams& params, VXCoreImage** outImage) override;
    VXRectF origImageRectAt100() override;
    VXRectF filteredImageRectAt100() override;
    // 1005 for null data; the target layer's resize stack's own result.
    VXResult loadArchive(CFDataRef archive) override;
    // Turning to the current orientation changes nothing.
    VXResult rotate(int32_t orientation, bool keepCrop, bool flag) override;
    VXCoreStackDocCtrlr* makeNewInstance() const override;
    // The target layer's resize stack controller (borrowed), or null.
    GXStackCtrlr* cropStackCtrlr() override;
    // The preset archive of the whole document: the first layer's resize
    // stack without the edit stack's own crop bundle. 1006 for a document
    // without layers, 1026 when that layer has no resize stack. `outData`
    // receives new data the caller releases.
    VXResult createCompletePresetArchive(CFDataRef& outData);

    // Keeps `owner` (retained) until the layers are gone: the document the
    // layers' stacks borrow as their module document.
    void holdModuleDoc(CBaseCore* owner);

protected:
    ~GXStackDocCtrlr() override;

private:
    // The target layer's resize stack, or null with 1026 logged.
    GXStackCtrlr* targetResizeCtrlr();

    CBaseCore* mModuleDocOwner = nullptr; // one reference
};
using GXStackDocCtrlrOwner = VXHandle<GXStackDocCtrlr*, VXCoreRelease<GXStackDocCtrlr>>;
