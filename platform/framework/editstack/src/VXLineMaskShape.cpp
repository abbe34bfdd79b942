/*
 * Keeps a mask outline of straight and curved segments, edits it, hit-tests it and stores it in a
 * dictionary. Element i holds the end of segment i, which starts at the point before it; element 0
 * is the start and, once the shape is closed, also the end of the closing segment from the last
 * point. An infinite curve point stands for none. Hit tests run on the flattened form, so curves
 * and lines share the same distance code.
 */
#include "vx/framework/VXLineMaskShape.h"

#include <algorithm>
#include <cmath>

#include "VXCoreStackCF.h"

using namespace vxstackcf;

namespace {

double lmDistanceToSegment(const QPointF& p, const QPointF& a, const QPointF& b) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    // t is the nearest position along the segment, clamped so that points past an end measure to
    // that end. From (0,0) to (10,0), the point (5,3) is 3 away and (14,3) is 5 away. A segment of
    // no length falls back to t = 0 and its single point.
    double t = len2 > 0 ? ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x() + dx * t - p.x(), ey = a.y() + dy * t - p.y();
    return std::sqrt(ex * ex + ey * ey);
}

double lmDistance(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool lmFinitePoint(const QPointF& p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// Curve points are compared only when both elements have one, so the infinities that mark an
// absent point never enter the comparison.
bool VXLineMaskShape::Element::operator==(const Element& o) const {
    if (op != o.op || point != o.point) return false;
    if (hasCurvePoint() != o.hasCurvePoint()) return false;
    return !hasCurvePoint() || curve == o.curve;
}

// Starts over: earlier elements are dropped and the shape is open again, so one shape holds a
// single outline.
void VXLineMaskShape::moveTo(const QPointF& p) {
    mElements.clear();
    mClosed = false;
    Element e;
    e.op = kMove;
    e.point = p;
    mElements.push_back(e);
}

void VXLineMaskShape::lineTo(const QPointF& p) {
    if (mElements.empty()) {
        moveTo(p);
        return;
    }
    Element e;
    e.op = kLine;
    e.point = p;
    mElements.push_back(e);
}

void VXLineMaskShape::close() {
    mClosed = !mElements.empty();
}

void VXLineMaskShape::clear() {
    mElements.clear();
    mClosed = false;
    mPreview = false;
}

// Forces the operations into a valid sequence: the first element becomes a move, and a later one
// becomes a line unless it is a curve. Once kMaximumElements is reached the call is ignored.
void VXLineMaskShape::addElement(const Element& e) {
    if (int32_t(mElements.size()) >= kMaximumElements) return;
    Element copy = e;
    if (mElements.empty())
        copy.op = kMove;
    else if (copy.op != kCurve)
        copy.op = kLine;
    // A line must not carry a curve point. The first element may keep one, because there it bends
    // the closing segment.
    if (copy.op == kLine && !mElements.empty()) copy.curve = QPointF(kInfinity, kInfinity);
    mElements.push_back(copy);
}

int32_t VXLineMaskShape::segmentCount() const {
    const int32_t n = count();
    return mClosed ? n : std::max(0, n - 1);
}

// Segment 0 exists only in a closed shape with at least two points. segmentStart, segmentEnd and
// segmentCurvePoint do no checks of their own, so their index has to pass this test first.
bool VXLineMaskShape::validSegment(int32_t i) const {
    const int32_t n = count();
    if (i == 0) return mClosed && n >= 2;
    return i >= 1 && i < n;
}

QPointF VXLineMaskShape::segmentStart(int32_t i) const {
    return i == 0 ? mElements.back().point : mElements[size_t(i - 1)].point;
}

QPointF VXLineMaskShape::segmentEnd(int32_t i) const {
    return mElements[size_t(i)].point;
}

QPointF VXLineMaskShape::segmentMiddle(int32_t i) const {
    if (!validSegment(i)) return QPointF(kInfinity, kInfinity);
    return (segmentStart(i) + segmentEnd(i)) / 2;
}

// Element 0 stays a move, so its curve point alone makes the closing segment curved. Other
// segments also need the curve operation, which lets a line carry a curve point without bending.
bool VXLineMaskShape::segmentCurved(int32_t i) const {
    if (!validSegment(i)) return false;
    const Element& e = mElements[size_t(i)];
    return (i == 0 || e.op == kCurve) && e.hasCurvePoint();
}

QPointF VXLineMaskShape::segmentCurvePoint(int32_t i) const {
    return mElements[size_t(i)].curve;
}

QPointF VXLineMaskShape::handleAtIndex(int32_t i) const {
    if (!validSegment(i)) return QPointF(kInfinity, kInfinity);
    return segmentCurved(i) ? segmentCurvePoint(i) : segmentMiddle(i);
}

QVector<QPointF> VXLineMaskShape::points() const {
    QVector<QPointF> out;
    out.reserve(count());
    for (const Element& e : mElements)
        out.push_back(e.point);
    return out;
}

// For index 0 of a closed shape this reports the kind of the closing segment instead of the stored
// move.
int32_t VXLineMaskShape::operationAtIndex(int32_t i) const {
    if (i < 0 || i >= count()) return kNone;
    if (i == 0) return mClosed ? (mElements[0].hasCurvePoint() ? kCurve : kLine) : kMove;
    return mElements[size_t(i)].op;
}

void VXLineMaskShape::setOperationAtIndex(int32_t i, int32_t op) {
    if (i < 0 || i >= count() || (op != kLine && op != kCurve)) return;
    Element& e = mElements[size_t(i)];
    if (op == kCurve) {
        // A new curve point starts at the segment's middle, where the curve still coincides with
        // the straight line, so the outline does not jump. An existing one is kept.
        if (!e.hasCurvePoint() && validSegment(i)) e.curve = segmentMiddle(i);
        // The first element has to stay a move, which initWithDictionary insists on, so its
        // operation is not changed.
        if (i > 0) e.op = kCurve;
    } else {
        e.curve = QPointF(kInfinity, kInfinity);
        if (i > 0) e.op = kLine;
    }
}

void VXLineMaskShape::setPointAtIndex(int32_t i, const QPointF& p) {
    if (i < 0 || i >= count() || !lmFinitePoint(p)) return;
    mElements[size_t(i)].point = p;
}

void VXLineMaskShape::setCurvePointAtIndex(int32_t i, const QPointF& p) {
    if (i < 0 || i >= count() || !lmFinitePoint(p)) return;
    mElements[size_t(i)].curve = p;
}

// Puts a curve point on the middle of a straight segment without changing the operation. Segments
// after the first stay straight until setOperationAtIndex makes them curves.
void VXLineMaskShape::setFakeCurvePointAtIndex(int32_t i) {
    if (!validSegment(i) || segmentCurved(i)) return;
    mElements[size_t(i)].curve = segmentMiddle(i);
}

// Splits a segment at p into two straight ones. With corners A, B, C and part 2, the segment from
// B to C, the result is A, B, p, C.
void VXLineMaskShape::insertLineTo(int32_t part, const QPointF& p) {
    if (!validSegment(part) || !lmFinitePoint(p) || count() >= kMaximumElements) return;
    Element e;
    e.op = kLine;
    e.point = p;
    if (part == 0) {
        // The closing segment: the new corner becomes the last one.
        mElements[0].curve = QPointF(kInfinity, kInfinity);
        mElements.push_back(e);
        return;
    }
    // The element at part moves one place up and then describes the segment from p to the old end,
    // so its old bend has to go before the insertion.
    mElements[size_t(part)].op = kLine;
    mElements[size_t(part)].curve = QPointF(kInfinity, kInfinity);
    mElements.insert(mElements.begin() + part, e);
}

void VXLineMaskShape::deletePoint(int32_t i) {
    if (i < 0 || i >= count()) return;
    mElements.erase(mElements.begin() + i);
    if (mElements.empty()) {
        mClosed = false;
        return;
    }
    // The segment that ended at the deleted corner and the one after it
    // become one straight segment.
    if (i == 0) {
        // The second point is now the start, so it takes the move operation and loses the curve
        // point of a segment that no longer exists.
        mElements[0].op = kMove;
        mElements[0].curve = QPointF(kInfinity, kInfinity);
    } else if (i < count()) {
        mElements[size_t(i)].op = kLine;
        mElements[size_t(i)].curve = QPointF(kInfinity, kInfinity);
    } else {
        // The last corner went, so the segment to straighten is the closing one, kept in element
        // 0.
        mElements[0].curve = QPointF(kInfinity, kInfinity);
    }
}

void VXLineMaskShape::deleteCurvePoint(int32_t i) {
    if (i < 0 || i >= count()) return;
    setOperationAtIndex(i, kLine);
}

// Appends the points after the segment's start, ending on its end point. Leaving out the start
// lets consecutive segments be chained without duplicates.
void VXLineMaskShape::flattenSegment(int32_t i, std::vector<QPointF>& out) const {
    const QPointF a = segmentStart(i), b = segmentEnd(i);
    if (!segmentCurved(i)) {
        out.push_back(b);
        return;
    }
    // A quadratic curve through the curve point half-way: its control
    // point is 2m - (a + b) / 2.
    const QPointF m = segmentCurvePoint(i);
    // At t = 0.5 the curve is a/4 + c/2 + b/4, which equals m for this control point. With a =
    // (0,0), b = (10,0) and m = (5,5), c is (5,10) and the curve passes through (5,5).
    const QPointF c = 2 * m - (a + b) / 2;
    const double length = lmDistance(a, c) + lmDistance(c, b);
    // Roughly one step per 4 units of the control polygon's length, between 8 and 64: a length of
    // 100 gives 25 steps.
    const int32_t steps = std::clamp(int32_t(length / 4), 8, 64);
    for (int32_t s = 1; s <= steps; ++s) {
        const double t = double(s) / steps, u = 1 - t;
        out.push_back(a * (u * u) + c * (2 * u * t) + b * (t * t));
    }
}

// An open shape gives a polyline. A closed one gives a polygon whose last point is not the start
// repeated, so a closed square yields four points.
std::vector<QPointF> VXLineMaskShape::flattened() const {
    std::vector<QPointF> out;
    if (mElements.empty()) return out;
    out.push_back(mElements[0].point);
    for (int32_t i = 1; i < count(); ++i)
        flattenSegment(i, out);
    if (mClosed && count() >= 2) {
        flattenSegment(0, out);
        out.pop_back(); // back at the start
    }
    return out;
}

// Returns false with index -1 and kNoGrabber when nothing lies within mTolerance. A corner in
// reach wins even if a handle is closer.
bool VXLineMaskShape::grabberIndexAtPoint(const QPointF& p, int32_t& index, int32_t& kind) const {
    index = -1;
    kind = kNoGrabber;
    // Corners first (the newest on top), then curve handles, then the
    // middles of straight segments.
    double best = mTolerance;
    for (int32_t i = count() - 1; i >= 0; --i) {
        const double d = lmDistance(p, mElements[size_t(i)].point);
        if (d <= best) {
            best = d;
            index = i;
            kind = kCorner;
        }
    }
    if (index >= 0) return true;
    // The limit is reset for the second pass, where curve handles and middles compete by distance
    // alone.
    best = mTolerance;
    for (int32_t i = count() - 1; i >= 0; --i) {
        if (!validSegment(i)) continue;
        const bool curved = segmentCurved(i);
        const double d = lmDistance(p, curved ? segmentCurvePoint(i) : segmentMiddle(i));
        if (d <= best) {
            best = d;
            index = i;
            kind = curved ? kCurveHandle : kFakeHandle;
        }
    }
    return index >= 0;
}

// Gives the index of the segment nearest to p within mTolerance, or -1. On equal distances the
// later segment wins.
int32_t VXLineMaskShape::partIndexAtPoint(const QPointF& p) const {
    int32_t found = -1;
    double best = mTolerance;
    for (int32_t i = 0; i < count(); ++i) {
        if (!validSegment(i)) continue;
        // The start is added by hand because flattenSegment leaves it out.
        std::vector<QPointF> seg{segmentStart(i)};
        flattenSegment(i, seg);
        for (size_t k = 1; k < seg.size(); ++k) {
            const double d = lmDistanceToSegment(p, seg[k - 1], seg[k]);
            if (d <= best) {
                best = d;
                found = i;
            }
        }
    }
    return found;
}

bool VXLineMaskShape::pointOnBorder(const QPointF& p) const {
    return partIndexAtPoint(p) >= 0;
}

// Counts the edges crossed to the right of p; an odd count means inside. In a square from 0 to 10,
// the point (5,5) crosses only the edge at x = 10. Open shapes and those with fewer than three
// points contain nothing.
bool VXLineMaskShape::pointInShape(const QPointF& p) const {
    if (!mClosed || count() < 3) return false;
    const std::vector<QPointF> poly = flattened();
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const QPointF& a = poly[i];
        const QPointF& b = poly[j];
        // This test passes only for edges whose ends lie on different sides of p's height, so the
        // division below cannot be by zero and a shared corner is not counted twice.
        if ((a.y() > p.y()) != (b.y() > p.y()) &&
            p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
            inside = !inside;
    }
    return inside;
}

// The caller owns the returned dictionary and has to release it. The preview flag is not stored.
CFDictionaryRef VXLineMaskShape::createDictionary() const {
    CFMutableDictionaryRef d = newDict();
    setBool(d, "Closed", mClosed);
    CFRef<CFMutableArrayRef> list(newArray());
    for (const Element& e : mElements) {
        CFRef<CFMutableDictionaryRef> item(newDict());
        setInt(item.get(), "Op", e.op);
        setDouble(item.get(), "X", e.point.x());
        setDouble(item.get(), "Y", e.point.y());
        // CX and CY are written only for a present curve point, which keeps infinities out of the
        // stored data.
        if (e.hasCurvePoint()) {
            setDouble(item.get(), "CX", e.curve.x());
            setDouble(item.get(), "CY", e.curve.y());
        }
        CFArrayAppendValue(list.get(), item.get());
    }
    set(d, "Elements", list.get());
    return d;
}

// Reads into a local list and replaces the shape only after every element has passed, so a false
// return leaves the current shape as it was.
bool VXLineMaskShape::initWithDictionary(CFDictionaryRef d) {
    if (!d || CFGetTypeID(d) != kCFDictionaryTypeID) return false;
    CFTypeRef list = get(d, "Elements");
    if (!list || CFGetTypeID(list) != kCFArrayTypeID) return false;
    const CFIndex n = CFArrayGetCount(CFArrayRef(list));
    if (n > kMaximumElements) return false;
    std::vector<Element> elements;
    for (CFIndex i = 0; i < n; ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(CFArrayRef(list), i);
        if (!item || CFGetTypeID(item) != kCFDictionaryTypeID) return false;
        const auto e = CFDictionaryRef(item);
        double op = 0, x = 0, y = 0;
        if (!readDouble(get(e, "Op"), &op) || !readDouble(get(e, "X"), &x) || !readDouble(get(e, "Y"), &y))
            return false;
        Element el;
        el.op = int32_t(op);
        el.point = QPointF(x, y);
        // Comparing the truncated operation with the number read refuses fractions: 1.5 becomes 1
        // and no longer matches.
        if (!lmFinitePoint(el.point) || double(el.op) != op || el.op < kMove || el.op > kCurve) return false;
        // A move is required at index 0 and refused anywhere else, matching what addElement
        // builds.
        if (i == 0 ? el.op != kMove : el.op == kMove) return false;
        CFTypeRef cx = get(e, "CX"), cy = get(e, "CY");
        // If either curve coordinate is there, both have to be readable and finite; half a curve
        // point fails the whole read.
        if (cx || cy) {
            double a = 0, b = 0;
            if (!readDouble(cx, &a) || !readDouble(cy, &b) || !std::isfinite(a) || !std::isfinite(b))
                return false;
            el.curve = QPointF(a, b);
        }
        elements.push_back(el);
    }
    mElements = std::move(elements);
    // An empty shape is never closed, the same rule close() follows.
    mClosed = toBool(get(d, "Closed"), false) && !mElements.empty();
    mPreview = false;
    return true;
}
