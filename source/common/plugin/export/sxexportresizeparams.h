#pragma once
// The resize part of an export preset: whether exported photos are scaled,
// by which rule, in which units and at which resolution. It computes the
// target pixel size of a photo, the one-line summary of the export dialog's
// preset list, and reads and writes its JSON (under "resize").
//
// Every size is computed in 64-bit or double precision and every rule
// refuses a photo without pixels, so no stored number can overflow or
// divide by zero.

#include <QJsonObject>
#include <QString>

#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImagingTypes.h"

class SXExportResizeParams : public CBaseCore {
public:
    enum Rule : int32_t {
        kRuleNone = 0,
        kRuleDimensions = 1,
        kRuleLongEdge = 2,
        kRuleShortEdge = 3,
        kRuleWidth = 4,
        kRuleHeight = 5,
        kRuleMegapixels = 6,
        kRulePercentage = 7,
    };
    enum Crop : int32_t { kCropFill = 1, kCropFit = 2 };

    SXExportResizeParams() = default;

    // A new object (one reference for the caller) with every field; not
    // changed.
    SXExportResizeParams* copy() const;
    bool isChanged() const { return mChanged; }
    void setChanged(bool changed) { mChanged = changed; }

    // Assigns every key (missing keys: the missing-key values); always 0.
    VXResult fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // The target for the current rule, at x = y = 0. Rule 0: 1025 (not
    // logged); an unknown rule: 0 and out untouched. On failure out is
    // untouched.
    VXResult targetSize(const VXRect& photo, VXRect* out) const;
    VXResult sizeForEdge(const VXRect& photo, bool longEdge, VXRect* out) const;
    VXResult sizeForWidthOrHeight(const VXRect& photo, bool width, VXRect* out) const;
    VXResult sizeForMegapixels(const VXRect& photo, VXRect* out) const;
    VXResult sizeForPercentage(const VXRect& photo, VXRect* out) const;

    QString description() const;
    static QString unitText(int32_t unit);
    static QString resolutionUnitText(int32_t unit);

    bool mChanged = false;
    bool mEnabled = false;
    bool mExpanded = false;
    int32_t mType = kRuleDimensions;
    bool mDontEnlarge = false;
    bool mRotateToMatch = true;
    double mResolution = 300;
    int32_t mResUnits = 1;
    bool mLockProportions = true;
    double mLongEdge = 0;
    int32_t mLongEdgeUnits = 1;
    double mShortEdge = 0;
    int32_t mShortEdgeUnits = 1;
    double mPercentage = 100;
    int32_t mMegapixels = 0;
    int32_t mCrop = 0;
    float mWidth = 0;
    float mHeight = 0;
    int32_t mDimensionUnits = 1;

protected:
    ~SXExportResizeParams() override = default;

private:
    // The resolution in pixels per inch.
    double pixelsPerInch() const;
    // A length in pixels.
    float lengthInPixels(double value, int32_t unit) const;
    // The fixed width and height in whole pixels; false for an unknown unit.
    bool fixedDimensions(int64_t* width, int64_t* height) const;
};
