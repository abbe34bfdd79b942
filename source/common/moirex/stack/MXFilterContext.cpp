/*
 * Moves settings and records between the model, the action's run record and the data source.
 * fillRunRecord reads the model into the record, and applyRunSettings then gives the filled params
 * back to the model, so they run in that order. The two run methods hand their record to the data
 * source and return its result unchanged. The model, the data source and the progress object are
 * held by counted references that the destructor gives back; the document is a plain pointer.
 */
#include "MXFilterContext.h"

#include <cstring>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "MXProgress.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFDoc.h"

MXFilterContext::MXFilterContext(GXModel* model, MXCustomDataSource* dataSource)
    : mDataSource(dataSource), mModel(model) {
    if (mModel) mModel->AddRef();
    if (mDataSource) mDataSource->AddRef();
}

MXFilterContext::~MXFilterContext() {
    if (mModel) mModel->Release();
    if (mDataSource) mDataSource->Release();
    if (mProgress) mProgress->Release();
    mModel = nullptr;
    mDataSource = nullptr;
    mProgress = nullptr;
}

// A null document, or one without a library document, leaves the bounds and density at their
// previous values.
void MXFilterContext::attachDocument(KMFDoc* document) {
    mDocument = document;
    VXDocRef library = document ? document->document() : nullptr;
    if (!library) return;
    const VXRect b = VXDocGetBounds(library);
    // The rectangle is filled as top, left, bottom, right: x 10, y 20, width 100 and height 50
    // become 20, 10, 70, 110.
    mDocumentBounds = MXRect{b.y, b.x, b.y + b.height, b.x + b.width};
    mDensityX = VXDocGetDensityX(library);
    mDensityY = VXDocGetDensityY(library);
    if (VXDocGetDensityUnit(library) == kVXDensityUnitCentimeter) {
        // Density is kept per inch, so 100 per centimetre becomes about 254. The factor is rounded
        // to float before it is widened, which makes it differ from the double 2.54 in the later
        // digits.
        const double inch = static_cast<float>(2.54);
        mDensityX *= inch;
        mDensityY *= inch;
    }
}

void MXFilterContext::setProgress(MXProgress* progress) {
    // Retained before the old one is released, so setting the same progress object twice keeps it
    // alive.
    if (progress) progress->AddRef();
    if (mProgress) mProgress->Release();
    mProgress = progress;
    // The data source gets the same object, including null, so both report to one place.
    if (mDataSource) mDataSource->setProgress(progress);
}

void MXFilterContext::refreshDataSource() {
    if (mDataSource) mDataSource->update();
}

// Without a record or a model there is nothing to apply, and that counts as success.
VXResult MXFilterContext::applyRunSettings(MXRunRecord* record) {
    if (!record || !mModel) return kVXNoErr;
    // The model gets the context's address as a plain number, which carries no ownership.
    mModel->runContext = reinterpret_cast<uint64_t>(record->context);
    return mModel->applyRunSettings(record->params);
}

// The second argument is unnamed and has no effect.
VXResult MXFilterContext::fillRunRecord(MXRunRecord* record, int32_t) {
    if (!record || !mModel) return kVXNoErr;
    mModel->savePrefs();
    // One copy of the scene feeds the scales, the pixel size and record->scene, so the three agree
    // with each other.
    const MXScene scene = mModel->scene();
    MXResizeParams& p = record->params;
    record->reserved = 0;
    p.enabled = true;
    p.sizeMode = mModel->priority();
    p.widthScale = static_cast<float>(scene.scaleX);
    p.heightScale = static_cast<float>(scene.scaleY);
    p.widthPixels = static_cast<int32_t>(pixelExtent(scene.left, scene.width, scene.scaleX));
    p.heightPixels = static_cast<int32_t>(pixelExtent(scene.top, scene.height, scene.scaleY));
    p.resolution = static_cast<float>(mModel->resolution(kMXResPerInch));
    p.constrain = mModel->constrain();
    // Without a data source the engine values are the data source's defaults.
    MXCustomDataSource* ds = mModel->dataSource() ? mModel->dataSource() : mDataSource;
    p.bias = ds ? ds->bias : 3;
    p.threshold = ds ? ds->threshold : 25;
    p.smoothness = ds ? ds->smoothness : 0;
    p.algorithm = ds ? ds->algorithm : 0;
    p.imageType = ds ? ds->imageType : 0;
    record->tilingEnabled = mModel->tilingEnabled();
    record->tileWidth = mModel->tileWidth(kGXTileUnitPixels);
    record->tileHeight = mModel->tileHeight(kGXTileUnitPixels);
    record->tileOverlap = mModel->tilingOverlap(kGXTileUnitPixels);
    // Both counts are 0 when the model does not tile by count.
    record->tileColumns = mModel->tilingUseCount() ? mModel->tileColumns() : 0;
    record->tileRows = mModel->tilingUseCount() ? mModel->tileRows() : 0;
    record->tilingFileType = mModel->tilingFileType;
    // Without a data source the wrap is off, and wrapScene then returns early with success.
    p.galleryWrapEnabled = ds ? ds->galleryWrapPreview() : false;
    p.galleryWrapThickness = static_cast<int32_t>(mModel->galleryWrapThickness(kGXTileUnitPixels));
    p.galleryWrapMethod = ds ? ds->galleryWrapMethod() : 4;
    p.galleryWrapNewLayer = mModel->galleryWrapApplyToNewLayer;
    p.overlayRed = ds ? ds->overlayRed() : 0;
    p.overlayGreen = ds ? ds->overlayGreen() : 0;
    p.overlayBlue = ds ? ds->overlayBlue() : 0;
    p.overlayOpacity = ds ? ds->overlayOpacity() : 0;
    // Built from the params set above, so it has to stay below them.
    record->engine = MXEngineSettings{p.bias, p.threshold, p.smoothness, p.algorithm, p.imageType, false};
    record->resolution = p.resolution;
    record->scene = scene;
    return kVXNoErr;
}

// Copies the record into the data source before starting the pass. The data source is shared, so
// these values, the scale of 1 and the wait cursor setting are not put back here.
VXResult MXFilterContext::runGalleryWrap(const MXWrapRecord* record) {
    VX_SOFT_ASSERT(record && mDataSource, return kVXErrInternal);
    mDataSource->setGalleryWrapThickness(record->thickness);
    mDataSource->setGalleryWrapMethod(record->method);
    mDataSource->setGalleryWrapOverlayRed(record->overlayRed);
    mDataSource->setGalleryWrapOverlayGreen(record->overlayGreen);
    mDataSource->setGalleryWrapOverlayBlue(record->overlayBlue);
    mDataSource->setGalleryWrapOverlayOpacity(record->overlayOpacity);
    mDataSource->setScaleX(1.0f);
    mDataSource->setScaleY(1.0f);
    mDataSource->useWaitCursor = false;
    return mDataSource->writeGalleryWrap();
}

// applySize calls this once per layer; the images in the record stay owned by the caller and must
// live until it returns.
VXResult MXFilterContext::runLayerSize(const MXLayerRecord* record) {
    VX_SOFT_ASSERT(record && mDataSource, return kVXErrInternal);
    mDataSource->useWaitCursor = false;
    return mDataSource->writeLayerPlanes(*record);
}
