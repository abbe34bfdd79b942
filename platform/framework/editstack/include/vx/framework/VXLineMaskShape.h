#pragma once
// The outline of a line mask: corners joined by straight or curved
// segments, in image pixels at 100 %. Element 0 is the start corner
// (operation kMove); every further element ends a segment that starts at
// the element before it: kLine straight, kCurve a curve through the
// element's curve point (a quadratic curve that passes the curve point
// half-way). A closed outline has one more segment, from the last corner
// back to the start; it is segment (and part) 0, and element 0's curve
// point curves it. Segment i > 0 ends at element i.
//
// Hits: grabbers are the corners (kind kCorner), the curve points of
// curved segments (kCurveHandle) and the middles of straight segments
// (kFakeHandle: dragging one curves its segment). The reach of every hit
// is the hit tolerance (image pixels; the tool sets it from the view's
// magnification).
//
// A value type; not thread-safe.

#include <QPointF>
#include <QVector>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vx/corefoundation/CoreFoundation.h"

class VXLineMaskShape {
public:
    enum Operation : int32_t { kNone = 0, kMove = 1, kLine = 2, kCurve = 3 };
    enum Grabber : int32_t { kNoGrabber = 0, kCorner = 1, kCurveHandle = 2, kFakeHandle = 3 };
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();
    static constexpr double kDefaultTolerance = 6.0;
    // The most corners an outline keeps (a longer one read from a file is
    // refused).
    static constexpr int32_t kMaximumElements = 4096;

    struct Element {
        int32_t op = kMove;
        QPointF point;
        QPointF curve{kInfinity, kInfinity};
        bool operator==(const Element& o) const;
        bool hasCurvePoint() const { return std::isfinite(curve.x()) && std::isfinite(curve.y()); }
    };

    void setHitTolerance(double tolerance) { mTolerance = tolerance > 0 ? tolerance : kDefaultTolerance; }
    double hitTolerance() const { return mTolerance; }

    // Building.
    void moveTo(const QPointF& p); // clears and starts at p
    void lineTo(const QPointF& p); // a straight segment to p (moveTo on an empty outline)
    void close();                  // nothing with no corner
    void clear();
    void setClosed(bool closed) { mClosed = closed && !mElements.empty(); }
    void addElement(const Element& e);
    // A corner in segment `part`, the segment split in two straight ones.
    void insertLineTo(int32_t part, const QPointF& p);
    void deletePoint(int32_t index);
    void deleteCurvePoint(int32_t index); // the segment ending at `index` becomes straight

    bool closed() const { return mClosed; }
    bool hasPoints() const { return !mElements.empty(); }
    int32_t count() const { return int32_t(mElements.size()); }
    QVector<QPointF> points() const;
    const std::vector<Element>& elements() const { return mElements; }
    // The operation of segment `index` (0: the closing one, kLine or kCurve
    // when closed, else kMove); kNone out of range.
    int32_t operationAtIndex(int32_t index) const;
    void setOperationAtIndex(int32_t index, int32_t op);
    void setPointAtIndex(int32_t index, const QPointF& p);
    void setCurvePointAtIndex(int32_t index, const QPointF& p);
    // The handle a straight segment shows (its middle), for drawing only.
    void setFakeCurvePointAtIndex(int32_t index);
    QPointF fakeCurvePointAtIndex(int32_t index) const { return segmentMiddle(index); }
    // While a grabber is dragged: drawn lighter, the render may go coarser.
    void setPreview(bool on) { mPreview = on; }
    bool preview() const { return mPreview; }

    // Hit tests (image pixels at 100 %).
    bool grabberIndexAtPoint(const QPointF& p, int32_t& index, int32_t& kind) const;
    int32_t partIndexAtPoint(const QPointF& p) const; // -1 off every segment
    bool pointOnBorder(const QPointF& p) const;
    bool pointInShape(const QPointF& p) const; // closed outlines only
    // Where a segment's handle sits (its curve point or its middle).
    QPointF handleAtIndex(int32_t index) const;

    // The outline as corners with the curves flattened (the closing segment
    // included when closed).
    std::vector<QPointF> flattened() const;

    // {"Closed", "Elements": [{"Op", "X", "Y", "CX", "CY"}]}; the read
    // refuses (false, the shape unchanged) what is not finite, an unknown
    // operation or more than kMaximumElements corners.
    CFDictionaryRef createDictionary() const;
    bool initWithDictionary(CFDictionaryRef dictionary);

    bool operator==(const VXLineMaskShape& o) const {
        return mClosed == o.mClosed && mElements == o.mElements;
    }
    bool operator!=(const VXLineMaskShape& o) const { return !(*this == o); }

private:
    bool validSegment(int32_t index) const;
    QPointF segmentStart(int32_t index) const;
    QPointF segmentEnd(int32_t index) const;
    QPointF segmentMiddle(int32_t index) const;
    bool segmentCurved(int32_t index) const;
    QPointF segmentCurvePoint(int32_t index) const;
    void flattenSegment(int32_t index, std::vector<QPointF>& out) const;
    int32_t segmentCount() const;

    std::vector<Element> mElements;
    bool mClosed = false;
    bool mPreview = false;
    double mTolerance = kDefaultTolerance;
};
