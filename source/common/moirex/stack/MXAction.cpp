/*
 * Drives one resize run over a document. prepare has to succeed first: it builds the run record,
 * the filter context and a list of layer ids with their visibility, and the later passes work from
 * these. applySize turns the record's scene into a target size and sends one layer record at a
 * time through the filter context, using up the layer list as it finishes. applyTiling switches
 * the gallery wrap off in the shared run record, so it belongs before applyGalleryWrap, which
 * reads that flag. Errors go back to the caller as result codes, and work already written is not
 * rolled back.
 */
#include "MXAction.h"

#include <QCoreApplication>
#include <new>

#include "GXModel.h"
#include "GXTileImage.h"
#include "MXCustomDataSource.h"
#include "MXFilterContext.h"
#include "MXProgress.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/moduleframework/KMFDoc.h"

MXAction::MXAction() = default;

// The filter context holds its own references to the model and the data source, so deleting it in
// clearRun drops those counts before the action gives up its own.
MXAction::~MXAction() {
    clearRun();
    if (mDataSource) mDataSource->Release();
    if (mModel) mModel->Release();
}

// Drops the state of one run and keeps the model and the data source. Deleting a null pointer does
// nothing, so this also works before the first prepare and after one that stopped halfway.
void MXAction::clearRun() {
    delete mFilterContext;
    mFilterContext = nullptr;
    delete mRunRecord;
    mRunRecord = nullptr;
    mLayers.clear();
}

// Can be called again for a new run. The model and the data source are retained, while the
// document, the host and the progress object are stored as plain pointers and must outlive the
// run. On an early return the filter context is still null, which makes applySize and an enabled
// wrap refuse to work.
VXResult MXAction::prepare(KMFDoc* document, KMFHost* host, GXModel* model, MXCustomDataSource* dataSource,
                           MXProgress* progress) {
    if (progress) progress->beginStage(QCoreApplication::translate("QObject", "Preparing the photo..."), 100);
    mDocument = document;
    mHost = host;
    mProgress = progress;
    // AddRef comes before Release so that passing the object already held cannot drop its count to
    // zero in between. The data source below follows the same order.
    if (model) model->AddRef();
    if (mModel) mModel->Release();
    mModel = model;
    if (dataSource) dataSource->AddRef();
    if (mDataSource) mDataSource->Release();
    mDataSource = dataSource;
    clearRun();
    if (progress) progress->updateStage(25);
    if (!mDataSource) return VX_LOG_EVENT(kVXErrNullObject);
    VX_SOFT_ASSERT(mDocument && mDocument->document(), return kVXErrInternal);
    VXImageRef source = mDataSource->access().source;
    if (!source) {
        VX_LOG_EVENT(kVXErrNullObject);
        return kVXErrInternal;
    }
    const VXRect b = VXImageGetBounds(source);
    // Measured from the origin to the far edge, not just the image's own width: bounds with x 10
    // and width 100 give 110.
    mDocumentWidth = b.x + b.width;
    mDocumentHeight = b.y + b.height;
    if (progress) progress->updateStage(50);
    const int32_t count = mDocument->layerCount();
    mLayers.reserve(size_t(count > 0 ? count : 0));
    // Visibility is recorded now because applySize sets it again on each layer after replacing the
    // layer's image.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = mDocument->layerIdAtIndex(i);
        mLayers.push_back({id, mDocument->isLayerVisible(id)});
    }
    if (progress) progress->updateStage(75);
    // The nothrow form returns null when memory runs out, so the failure leaves as a result code
    // and not as an exception.
    mRunRecord = new (std::nothrow) MXRunRecord;
    if (!mRunRecord) return VX_LOG_EVENT(kVXErrNoMemory);
    if (progress) progress->updateStage(90);
    mFilterContext = new (std::nothrow) MXFilterContext(mModel, mDataSource);
    if (!mFilterContext) return VX_LOG_EVENT(kVXErrNoMemory);
    mFilterContext->attachDocument(mDocument);
    // Filling comes before applying: applyRunSettings hands the model the params that
    // fillRunRecord has just written.
    mFilterContext->fillRunRecord(mRunRecord, 0);
    mFilterContext->applyRunSettings(mRunRecord);
    mFilterContext->setProgress(progress);
    return kVXNoErr;
}

VXResult MXAction::applySize() {
    VX_SOFT_ASSERT(mFilterContext && mRunRecord && mDocument, return kVXErrInternal);
    mFilterContext->refreshDataSource();
    mRunRecord->engine.multiThreaded = true; // the engine on every processor
    const MXScene& scene = mRunRecord->scene;
    const int32_t targetWidth = int32_t(pixelExtent(scene.left, scene.width, scene.scaleX));
    const int32_t targetHeight = int32_t(pixelExtent(scene.top, scene.height, scene.scaleY));
    // An empty target is refused here, before a layer has been touched.
    if (targetWidth < 1 || targetHeight < 1) return VX_LOG_EVENT(kVXErrBadArgument);
    for (const MXLayerEntry& entry : mLayers) {
        mDocument->setTargetLayer(entry.layerId);
        VXImageOwner layerImage;
        VXResult err = mDocument->layerPixels(entry.layerId, 0, kKMFPixelsWrite, layerImage.out());
        // Success without an image counts as an error too, since the next step reads the depth and
        // planes from it.
        if (!err && !layerImage.get()) err = VX_LOG_EVENT(kVXErrNullObject);
        VXImageOwner resized;
        if (!err) {
            const VXRect bounds{0, 0, targetWidth, targetHeight};
            VXImageRef layer = layerImage.get();
            // The new image takes depth, plane count, colour space and transparency from the
            // layer, so those stay as they were while the size changes.
            err = VXImageCreateWithParams2(bounds, VXImageGetDepth(layer), VXImageGetNumPlanes(layer),
                                           VXImageGetColorSpaceType(layer), VXImageGetTransparency(layer),
                                           kVXImageInterleaved, resized.out());
        }
        if (!err) {
            MXLayerRecord record;
            record.layerId = entry.layerId;
            record.layerImage = layerImage.get();
            record.destination = resized.get();
            record.scene = scene;
            record.documentWidth = mDocumentWidth;
            record.documentHeight = mDocumentHeight;
            // Copied after multiThreaded was switched on above, so each layer's record carries
            // that setting.
            record.engine = mRunRecord->engine;
            err = mFilterContext->runLayerSize(&record);
        }
        if (!err) {
            // The document answers an unknown layer without logging it.
            err = mDocument->setLayerImage(entry.layerId, resized.get(),
                                           VXRect{0, 0, targetWidth, targetHeight});
            if (err == kVXErrBadLayerID) VX_LOG_EVENT(err);
        }
        if (err) return err; // the layers written so far stay written
        mDocument->setLayerVisible(entry.layerId, entry.visible, -1);
    }
    // Reached once all layers have succeeded; after an error the document keeps its former bounds.
    VXDocSetBounds(mDocument->document(), VXRect{0, 0, targetWidth, targetHeight});
    // The list is used up: another applySize without a new prepare finds no layers to resample.
    mLayers.clear();
    return kVXNoErr;
}

QString MXAction::tileBaseName(const QString& documentName, const QString& tilingFileName) {
    if (tilingFileName.isEmpty()) return documentName;
    // Cuts at the first dot, so with "beach.v2.psd" and the tiling name "MyFile_web" the result is
    // "beach_web". An empty tiling name returns the document name whole, extension included. The
    // match is case-sensitive, so "myfile" stays as typed.
    const QString base = documentName.section(QLatin1Char('.'), 0, 0);
    QString name = tilingFileName;
    name.replace(QStringLiteral("MyFile"), base, Qt::CaseSensitive);
    return name;
}

VXResult MXAction::applyTiling() {
    VX_SOFT_ASSERT(mRunRecord, return kVXErrInternal);
    if (!mRunRecord->tilingEnabled) return kVXNoErr;
    if (!mDataSource || !mDataSource->access().source || !mModel) return VX_LOG_EVENT(kVXErrNullObject);
    const QString name =
        tileBaseName(QString::fromStdString(VXDocGetName(mDocument->document())), mModel->tilingFileName);
    GXTileImage writer;
    const int32_t densityUnit = mModel->docResUnits() == kMXResPerCentimeter ? 2 : 1;
    VXResult err = writer.setup(mHost, mModel, *mRunRecord, densityUnit, mProgress, mModel->tilingFolder);
    if (!err) err = writer.writeTiles(mDataSource->access().source, name);
    // The writer's own code goes up: a full disk or a refused folder must
    // reach the user; only the user's cancel is 1007.
    if (err) return err;
    // Reached after the tiles were written; a failed tiling leaves the flag as it was.
    mRunRecord->params.galleryWrapEnabled = false; // a tiled output gets no border
    return kVXNoErr;
}

VXResult MXAction::applyGalleryWrap() {
    VX_SOFT_ASSERT(mRunRecord, return kVXErrInternal);
    if (!mRunRecord->params.galleryWrapEnabled) return kVXNoErr;
    return wrapScene(mRunRecord->scene, mRunRecord);
}

// Tests the flag itself because callers can pass a record other than the action's own.
VXResult MXAction::wrapScene(const MXScene& scene, MXRunRecord* record) {
    VX_SOFT_ASSERT(record && mFilterContext, return kVXErrInternal);
    if (!record->params.galleryWrapEnabled) return kVXNoErr;
    if (record->params.galleryWrapNewLayer) {
        int32_t id = 0;
        VXResult err = mDocument->createNewLayer(QStringLiteral("Gallery Wrap"), 0, 1, nullptr, nullptr, &id);
        if (err) return err;
        // The new layer becomes the target before the wrap runs; if it could not be created, the
        // wrap is not started.
        mDocument->setTargetLayer(id);
    }
    MXWrapRecord wrap;
    wrap.scene = scene;
    // Adding 0.5 before the cut to an integer rounds a positive size to the nearest pixel: 1200.4
    // gives 1200 and 1200.6 gives 1201.
    wrap.targetWidth = int32_t(static_cast<float>(scene.width) + 0.5);
    wrap.targetHeight = int32_t(static_cast<float>(scene.height) + 0.5);
    wrap.thickness = record->params.galleryWrapThickness;
    wrap.method = record->params.galleryWrapMethod;
    wrap.overlayRed = record->params.overlayRed;
    wrap.overlayGreen = record->params.overlayGreen;
    wrap.overlayBlue = record->params.overlayBlue;
    wrap.overlayOpacity = record->params.overlayOpacity;
    return mFilterContext->runGalleryWrap(&wrap);
}
