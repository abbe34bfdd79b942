#pragma once
// A layer mask: a single-plane image with its own mip-mapped data source, so
// tools and views read and paint masks at reduced sizes like layer pixels.
// Type 0, the brush mask, is tied to the document library's layer mask and is
// what a layered file stores; type 1, the bug mask, belongs to the mask-bug
// tool; type 2, the hidden mask, is a further full-size mask kept in memory.

#include <cstdint>

#include "VXImageDataSource.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingBugModelSelector.h"

class SXMask : public CBaseCore {
public:
    enum : int32_t { kTypeBrush = 0, kTypeBug = 1, kTypeHidden = 2, kTypeCount = 3 };

    SXMask();

    // Takes the image (retained) and the type and makes a new data source
    // over it (kind 3). Logged as "SXMask::initWithImage() " on failure.
    VXResult initWithImage(VXImageRef image, int32_t type, bool trimask);
    // A new full (revealing) single-plane mask of the rectangle and depth.
    VXResult initWithRect(const VXRect& rect, int32_t depth, int32_t type, bool trimask);
    // A copy with a new id, the same type, a grey copy of the image and no
    // library mask. *out holds one reference; null on failure.
    VXResult createCopy(SXMask** out) const;

    int32_t id() const { return mId; }
    void setId(int32_t id) { mId = id; }
    int32_t type() const { return mType; }
    VXImageRef image() const { return mImage; } // not retained
    VXImageDataSource* dataSource() const { return mDataSource; }

    // New pixels: the library mask (when tied to one) and the data source's
    // level 0 take the image and the bounds.
    VXResult setImage(VXImageRef image, const VXRect& bounds);
    // Only the mask's own image reference changes.
    void replaceImage(VXImageRef image);
    // Ties the mask to the library layer's mask (the layer is retained and its
    // mask looked up when needed, so a replaced library mask never leaves a
    // stale handle). Null unties it.
    void setMaskHandle(VXLayerRef libraryLayer);
    VXMaskRef maskHandle() const;
    // Private pixels for painting: the library mask's image becomes the mask's
    // and level 0's image. 0 without a library mask.
    VXResult makeMutable();
    // Drops the reduced levels.
    void invalidate();
    // Refreshes the reduced levels above `level` inside the rectangle.
    VXResult updateRegion(const VXRect& rect, int32_t level, float offsetX = 0, float offsetY = 0);
    bool isTrimask() const { return false; }
    // Sets the whole bug mask to one coverage: 1 reveals the layer, 0 hides
    // it; the reduced levels are rebuilt from it. Any other value, or a mask
    // without an image, is refused and logged as "SXMask::configureBugMask() ".
    VXResult configureBugMask(int32_t coverage);
    // Renders the mask-bug tool's stored model into the bug mask: a
    // dictionary with "Bugs" (an array of bug models, VXPreviewBugModel.h)
    // or one bug model (with its "Shape"), placed relative to the mask's
    // rectangle; where the bugs cover nothing the layer is hidden. Any other
    // dictionary leaves the mask as it is; a model that cannot be read is
    // logged and leaves it too.
    VXResult setBugModelSelector(VXImagingBugModelSelectorRef selector);

protected:
    ~SXMask() override;

private:
    VXImageDataSource* mDataSource = nullptr;
    VXImageRef mImage = nullptr;
    int32_t mId;
    int32_t mType = kTypeBrush;
    VXLayerRef mHandleLayer = nullptr;
};
