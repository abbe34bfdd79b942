#pragma once
// The resize crop: the state of the resize crop tool that the settings and
// the crop-and-preset undo keep, and the crop bundle's face that the
// settings dictionary reads and writes.

#include <QString>
#include <cstdint>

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

// What the resize model needs of the resize stack's crop bundle: its crop
// angle and rectangle, and the orientation it shows. The stack's bundle
// derives from this and invalidates itself when the crop changes.
class GXStackBundleCrop {
public:
    virtual ~GXStackBundleCrop() = default;

    virtual void cropInfo(float* angle, GXFloatRect* rect) const {
        if (angle) *angle = mCropAngle;
        if (rect) *rect = mCropRect;
    }
    virtual void setCropInfo(float angle, const GXFloatRect& rect) {
        mCropAngle = angle;
        mCropRect = rect;
    }

    int32_t currentOrientation = 1;
    int32_t newOrientation = 1;
    bool orientationChanged = false;

protected:
    float mCropAngle = 0;
    GXFloatRect mCropRect;
};
