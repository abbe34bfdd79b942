#pragma once
// What the detail view asks of the browse controller beyond IBRController:
// the few browse-controller operations it calls. The browse module's
// controller (BRController) implements it; tests use an owner of their own.
//
// GUI thread only.

#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXImage.h"

class IBRDetailViewOwner {
public:
    virtual ~IBRDetailViewOwner() = default;
    // Steps the detail-view iterator and shows its photo.
    virtual void detailViewPrevious() = 0;
    virtual void detailViewNext() = 0;
    // The browse disk cache's preview of a photo (one reference for the
    // caller); 1016 when it holds none.
    virtual VXResult readCachedPreview(const VXExploreKey& key, int32_t previewType, int32_t level,
                                       const QString& variant, VXImageRef* image) = 0;
    // Opens the detail view on the iterator's photo.
    virtual void showDetailView() = 0;
    // The selected count and how many of those are photos.
    virtual void selectionInfo(int32_t* selected, int32_t* photos) = 0;
    // Brings the detail-view iterator to the grid's selection again.
    virtual VXResult syncDetailIterator() = 0;
};
