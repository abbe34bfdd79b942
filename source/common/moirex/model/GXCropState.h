#pragma once
// The resize crop: the state of the resize crop tool that the settings and
// the crop-and-preset undo keep, and the crop bundle's face that the
// settings dictionary reads and writes.

#include <QString>
#include <cstdint>

#include "vx/framework/VXCoreStackBundles.h"

// A rectangle in source pixels, single precision, as the crop tool keeps it.
struct GXFloatRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const GXFloatRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool isEmpty() const { return !(width > 0) || !(height > 0); }
};

// Copied whole by the crop-and-preset undo command.
struct GXCropState {
    bool imageIsCropped = false;
    GXFloatRect overlayRect;
    GXFloatRect overlayStartRect;
    float cropActualWidth = 0;
    float cropActualHeight = 0;
    int32_t cropDimensionUnits = 100; // the panes' numbering: 100 pixels
    int32_t cropResolution = 300;
    int32_t cropResolutionUnits = 1;
    float overlayAngle = 0;
    bool lockCrop = false;
    int32_t currentOrientation = 1; // EXIF orientation 1, 3, 6 or 8
    int32_t newOrientation = 1;
    int32_t cropMode = 0;
    int32_t cropPresetCategoryIndex = 0;
    QString cropPresetCategoryName;

    bool operator==(const GXCropState&) const = default;
};

// The resize stack's crop bundle: it turns the photo to the orientation
// chosen in the crop tool (newOrientation, an EXIF code: 1 upright, 3 half
// turn, 6 and 8 quarter turns) and by its angle, then crops it. The resize
// model reads and writes its crop angle and rectangle and the orientation
// fields below through the settings dictionary; the rest of the bundle (its
// filters, rotation and archive) lives with the resize stack
// (stack/GXStackBundleCrop.cpp).
class GXModel;
class GXStackCtrlr;
class GXFilterCrop;

class GXStackBundleCrop : public VXCoreStackBundleCrop {
public:
    GXStackBundleCrop();

    void setup(GXStackCtrlr* stackCtrlr, GXModel* model);

    void cropInfo(float* angle, GXFloatRect* rect) const {
        if (angle) *angle = mCropAngle;
        if (rect) *rect = GXFloatRect{mCropRect.x, mCropRect.y, mCropRect.width, mCropRect.height};
    }
    // Sets both and invalidates the bundle.
    void setCropInfo(float angle, const GXFloatRect& rect) {
        mCropAngle = angle;
        mCropRect = VXRectF{rect.x, rect.y, rect.width, rect.height};
        invalidate(2, 2);
    }

    VXCoreStackCropState cropState() const override;
    void setCropState(const VXCoreStackCropState& state) override;
    // The orientation follows the turn (a quarter turn each way, a half
    // turn), the previous one is kept, and the bundle is marked as rotated.
    VXResult rotate(const VXCoreStackRotateParams& params) override;
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;
    // Whether a render at `factor` passes an input over `whole` through as
    // it is: upright, no angle, and no crop or one that keeps all of it.
    bool keepsImage(const VXRectF& whole, float factor) const;
    VXResult createInfo(IVXCoreStackCreateArchiveDelegate* delegate, CFMutableDictionaryRef info) override;
    VXResult loadInfo(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) override;
    VXResult reloadInfo(CFDictionaryRef info) override;
    VXResult reset() override;
    bool operator==(const VXCoreStackBundle& other) const override;
    void setCropEnabled(bool on);

    // The orientation shown before the last turn, the one shown, and
    // whether the bundle was turned.
    int32_t currentOrientation = 1;
    int32_t newOrientation = 1;
    bool orientationChanged = false;

protected:
    ~GXStackBundleCrop() override;

    GXModel* mModel = nullptr;
    GXStackCtrlr* mStackCtrlr = nullptr;
    GXFilterCrop* mCropFilter = nullptr;
    VXCoreFilterRotationTransform* mRotationFilter = nullptr;
};
