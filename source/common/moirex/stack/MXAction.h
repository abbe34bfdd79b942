#pragma once
// The resize applied to a document at full size: the size pass (every layer
// resampled through the engine), the tiling pass (the resized image cut into
// tile files) and the gallery-wrap pass (a border around the resized image).
// The action does no pixel work itself: it prepares a run record from the
// model, holds the filter context and the data source and sequences their
// passes over the document's layers. Runs on the thread that renders the
// stack at full size; no lock of its own.

#include <QString>
#include <cstdint>
#include <vector>

#include "MXRecords.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class GXModel;
class KMFDoc;
class KMFHost;
class MXCustomDataSource;
class MXFilterContext;
class MXProgress;

struct MXLayerEntry {
    int32_t layerId = 0;
    bool visible = false;
};

class MXAction : public CBaseCore {
public:
    MXAction();

    VXResult prepare(KMFDoc* document, KMFHost* host, GXModel* model, MXCustomDataSource* dataSource,
                     MXProgress* progress);
    // Resamples every layer of the document to the run's scene: each layer
    // gets a new image of the target size and the document takes the
    // target size as its bounds.
    VXResult applySize();
    VXResult applyTiling();
    VXResult applyGalleryWrap();
    VXResult wrapScene(const MXScene& scene, MXRunRecord* record);

    MXRunRecord* runRecord() const { return mRunRecord; }
    MXFilterContext* filterContext() const { return mFilterContext; }
    int32_t documentWidth() const { return mDocumentWidth; }
    int32_t documentHeight() const { return mDocumentHeight; }
    const std::vector<MXLayerEntry>& layers() const { return mLayers; }
    // The tile name applyTiling uses: the document's name, or the model's
    // tiling file name with every "MyFile" replaced by the document's base name.
    static QString tileBaseName(const QString& documentName, const QString& tilingFileName);

protected:
    ~MXAction() override;

private:
    void clearRun();

    MXProgress* mProgress = nullptr; // not retained
    GXModel* mModel = nullptr;
    MXCustomDataSource* mDataSource = nullptr;
    KMFDoc* mDocument = nullptr;
    KMFHost* mHost = nullptr;
    MXFilterContext* mFilterContext = nullptr;
    MXRunRecord* mRunRecord = nullptr;
    int32_t mDocumentWidth = 0;
    int32_t mDocumentHeight = 0;
    std::vector<MXLayerEntry> mLayers;
};
