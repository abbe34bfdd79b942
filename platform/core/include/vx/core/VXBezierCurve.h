#pragma once
// A tone curve edited through control points: a curve of the composite
// (all channels) or of one colour channel, as the curve editors, presets and
// migrations keep it.
//
// Coordinates are in grid units, 0 ... gridSize - 1 on both axes, with the
// vertical axis pointing down (the top row is full output): the identity
// curve holds (0, gridSize - 1) in the first slot and (gridSize - 1, 0) in
// the last. Points sit in a fixed number of slots in ascending x; an empty
// slot holds (-1, -1). Between the points the curve is a cubic Bezier
// segment per pair (tangents from the neighbouring points, so it passes
// through every point and bends smoothly); left of the first and right of
// the last point it stays level. A curve without points is the identity.
//
// Preset form (initWithPresetData / presetData): a dictionary with
// "controlPointCount", "controlPoints" (one dictionary per slot with the
// reals "controlPointX" and "controlPointY", as fractions of the grid's
// extent 0 ... 1, y down, -1 for an empty slot), "curveVersion" 2, "free",
// "id" (the curve type) and "selectedControlPoint".
//
// Reference counted (CBaseCore); one thread at a time.

#include <cstdint>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFBase.h"

enum VXBezierCurveType : int32_t {
    kVXBezierCurveComposite = 0,
    kVXBezierCurveRed = 1,
    kVXBezierCurveGreen = 2,
    kVXBezierCurveBlue = 3,
};

class VXBezierCurve : public CBaseCore {
public:
    struct Point {
        float x = -1, y = -1;
        bool empty() const { return x < 0 || y < 0; }
        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    };

    // A curve of `type` on a grid of `gridSize` units (at least 2) with
    // `slotCount` control-point slots (at least 2): the identity.
    VXBezierCurve(int32_t type, int32_t gridSize, int32_t slotCount);
    // Copies the other curve's type, grid, slots and flags.
    VXBezierCurve& operator=(const VXBezierCurve& other);
    // The same points (and free flag) on the same grid; the type and the
    // selected slot do not count.
    bool operator==(const VXBezierCurve& other) const;
    bool operator!=(const VXBezierCurve& other) const { return !(*this == other); }

    int32_t type() const { return mType; }
    void setType(int32_t type) { mType = type; }
    int32_t gridSize() const { return mGridSize; }
    int32_t slotCount() const { return int32_t(mSlots.size()); }
    bool isFree() const { return mFree; }
    void setFree(bool free) { mFree = free; }
    int32_t selectedControlPoint() const { return mSelected; }
    void setSelectedControlPoint(int32_t slot) { mSelected = slot; }

    // The point in a slot (empty outside the slots).
    Point controlPoint(int32_t slot) const;
    // Sets a slot (coordinates clamped to the grid; NaN empties the slot);
    // false for a slot outside the range.
    bool setControlPoint(int32_t slot, float x, float y);
    void clearControlPoint(int32_t slot);
    // Replaces every slot by `points` (grid units, y down), sorted by x,
    // spread over the slots from the first; points beyond the slot count
    // are dropped, the first and last point always kept.
    void setControlPoints(const std::vector<Point>& points);
    // The used points in ascending x.
    std::vector<Point> controlPoints() const;
    // Back to the identity (points in the first and last slot only).
    void setIdentity();
    bool isIdentity() const;
    // Recomputes the segments after the points changed (the setters do it;
    // kept for callers that batch their edits).
    void calculateCurve();

    // Output level (0 ... 1, up) of an input level (0 ... 1).
    double evaluate(double x) const;
    // `count` samples at x = i / (count - 1), as fractions of the grid in
    // the curve's own orientation (y down: 1 - output level).
    void getSamples(int32_t count, float* samples) const;
    // 65536 output levels, one for each 16-bit input level.
    void table16(uint16_t* table) const;

    // Reads the preset form; an absent or broken dictionary gives the
    // identity (1005 for one that is not a dictionary, 0 otherwise). Values
    // outside 0 ... 1 are clamped, NaN slots emptied.
    VXResult initWithPresetData(CFDictionaryRef data);
    // A new dictionary in the preset form (the caller releases it).
    CFMutableDictionaryRef presetData() const;

protected:
    ~VXBezierCurve() override = default;

private:
    struct Segment {
        double x0, x1, y0, y1, m0, m1; // output levels up, tangents dy/dx
    };
    int32_t mType = 0;
    int32_t mGridSize = 210;
    bool mFree = false;
    int32_t mSelected = 0;
    std::vector<Point> mSlots;
    std::vector<Segment> mSegments;
};
