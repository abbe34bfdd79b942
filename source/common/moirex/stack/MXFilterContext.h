#pragma once
// The small object through which the resize action talks to the resize model
// and the engine data source for one run: it copies the model's settings
// into the action's run record, lets the model apply them and starts the
// data source's passes (size per layer, gallery wrap), passing cancels up
// unlogged. Runs on the thread that renders the full-size result.

#include <cstdint>

#include "MXRecords.h"
#include "MXUtils.h"
#include "vx/core/VXResult.h"

class GXModel;
class KMFDoc;
class MXCustomDataSource;
class MXProgress;

// The host's user-cancel code: passed up unlogged like 1007.
inline constexpr VXResult kMXHostUserCancel = -128;

class MXFilterContext {
public:
    MXFilterContext(GXModel* model, MXCustomDataSource* dataSource);
    ~MXFilterContext();
    MXFilterContext(const MXFilterContext&) = delete;
    MXFilterContext& operator=(const MXFilterContext&) = delete;

    void attachDocument(KMFDoc* document);
    void setProgress(MXProgress* progress);
    void refreshDataSource();
    VXResult applyRunSettings(MXRunRecord* record);
    VXResult fillRunRecord(MXRunRecord* record, int32_t flags);
    VXResult runGalleryWrap(const MXWrapRecord* record);
    VXResult runLayerSize(const MXLayerRecord* record);

    GXModel* model() const { return mModel; }
    MXCustomDataSource* dataSource() const { return mDataSource; }
    const MXRect& documentBounds() const { return mDocumentBounds; }
    double densityX() const { return mDensityX; }
    double densityY() const { return mDensityY; }

private:
    KMFDoc* mDocument = nullptr;
    MXProgress* mProgress = nullptr;
    MXRect mDocumentBounds;
    double mDensityX = 0;
    double mDensityY = 0;
    MXCustomDataSource* mDataSource = nullptr;
    GXModel* mModel = nullptr;
};
