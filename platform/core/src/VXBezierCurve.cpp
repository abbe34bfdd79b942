/*
 * Holds a tone-style curve as control points in a fixed row of slots and evaluates it as piecewise
 * cubics. The slots are the source of truth, and mSegments is a cache that calculateCurve rebuilds
 * from them, so code that writes mSlots has to run it before the next evaluate. Slot y runs
 * downward while segment y runs upward, and the flip happens in calculateCurve. Sampling and the
 * 16-bit table both go through evaluate, and the preset methods carry the slots to and from a CF
 * dictionary.
 */
#include "vx/core/VXBezierCurve.h"

#include <algorithm>
#include <cmath>

#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"

// Slots hold fractions of the grid's extent (0 ... 1, y down), so the preset
// form reads and writes them without rounding; grid units are only the
// accessors' view.

namespace {

// A missing value, a value of another type or a failed conversion all give the fallback, so
// callers need no checks of their own.
double numberValue(CFTypeRef value, double fallback) {
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return fallback;
    double d = fallback;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d)) return fallback;
    return d;
}

// The result follows the CF Get rule: it is borrowed from the dictionary, so it must not be
// released here or used after the dictionary has gone.
CFTypeRef dictValue(CFDictionaryRef dict, const char* key) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return static_cast<CFTypeRef>(CFDictionaryGetValue(dict, k.get()));
}

void setNumber(CFMutableDictionaryRef dict, const char* key, double value, bool integer) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    CFRef<CFNumberRef> n;
    if (integer) {
        const int32_t i = int32_t(value);
        n.reset(CFNumberCreate(nullptr, kCFNumberSInt32Type, &i));
    } else {
        n.reset(CFNumberCreate(nullptr, kCFNumberDoubleType, &value));
    }
    CFDictionarySetValue(dict, k.get(), n.get());
}

} // namespace

// Both minimums of 2 guard later divisions: mGridSize - 1 scales coordinates and slot count - 1
// spreads points. Two slots also keep the identity's ends apart.
VXBezierCurve::VXBezierCurve(int32_t type, int32_t gridSize, int32_t slotCount)
    : mType(type), mGridSize(std::max(2, gridSize)), mSlots(size_t(std::max(2, slotCount))) {
    setIdentity();
}

VXBezierCurve& VXBezierCurve::operator=(const VXBezierCurve& other) {
    if (this == &other) return *this;
    mType = other.mType;
    mGridSize = other.mGridSize;
    mFree = other.mFree;
    mSelected = other.mSelected;
    mSlots = other.mSlots;
    mSegments = other.mSegments;
    return *this;
}

// Compares the used points in x order, so the same points in different slots are equal. Type and
// selection do not count.
bool VXBezierCurve::operator==(const VXBezierCurve& other) const {
    return mGridSize == other.mGridSize && mFree == other.mFree && controlPoints() == other.controlPoints();
}

VXBezierCurve::Point VXBezierCurve::controlPoint(int32_t slot) const {
    if (slot < 0 || slot >= slotCount() || mSlots[size_t(slot)].empty()) return Point{};
    const float g = float(mGridSize - 1);
    return Point{mSlots[size_t(slot)].x * g, mSlots[size_t(slot)].y * g};
}

// Takes grid units and pulls points outside the grid to its edge: with a grid of 256, x = 51 is
// stored as 0.2 and y = 300 as 1. A non-finite coordinate empties the slot and still returns true;
// false means only that the slot is out of range.
bool VXBezierCurve::setControlPoint(int32_t slot, float x, float y) {
    if (slot < 0 || slot >= slotCount()) return false;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        clearControlPoint(slot);
        return true;
    }
    const float g = float(mGridSize - 1);
    mSlots[size_t(slot)] = Point{std::clamp(x / g, 0.0f, 1.0f), std::clamp(y / g, 0.0f, 1.0f)};
    calculateCurve();
    return true;
}

void VXBezierCurve::clearControlPoint(int32_t slot) {
    if (slot < 0 || slot >= slotCount()) return;
    mSlots[size_t(slot)] = Point{};
    calculateCurve();
}

void VXBezierCurve::setControlPoints(const std::vector<Point>& points) {
    std::vector<Point> used;
    const float g = float(mGridSize - 1);
    for (const Point& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y) && !p.empty())
            used.push_back(Point{std::clamp(p.x / g, 0.0f, 1.0f), std::clamp(p.y / g, 0.0f, 1.0f)});
    std::stable_sort(used.begin(), used.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    const size_t n = mSlots.size();
    if (used.size() > n) {
        // Keep the ends and an even pick of the inner points.
        std::vector<Point> picked;
        // Integer steps that hit both ends: 5 points into 3 slots picks indices 0, 2 and 4.
        for (size_t i = 0; i < n; ++i)
            picked.push_back(used[i * (used.size() - 1) / (n - 1)]);
        used.swap(picked);
    }
    std::fill(mSlots.begin(), mSlots.end(), Point{});
    if (used.size() == 1) {
        mSlots[0] = used[0];
    } else if (!used.empty()) {
        // Spread over the slots: first in the first, last in the last.
        for (size_t i = 0; i < used.size(); ++i)
            mSlots[i * (n - 1) / (used.size() - 1)] = used[i];
    }
    calculateCurve();
}

// The stable sort leaves points of equal x in slot order, which calculateCurve relies on to choose
// between them.
std::vector<VXBezierCurve::Point> VXBezierCurve::controlPoints() const {
    std::vector<Point> used;
    for (const Point& p : mSlots)
        if (!p.empty()) used.push_back(p);
    std::stable_sort(used.begin(), used.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    return used;
}

void VXBezierCurve::setIdentity() {
    std::fill(mSlots.begin(), mSlots.end(), Point{});
    mSlots.front() = Point{0, 1};
    mSlots.back() = Point{1, 0};
    calculateCurve();
}

bool VXBezierCurve::isIdentity() const {
    // Every used point on the diagonal, from one corner to the other (the
    // tangents are then all 1 and every segment straight).
    const std::vector<Point> p = controlPoints();
    // No points counts as identity because evaluate then returns its input; a single point gives a
    // constant and does not.
    if (p.empty()) return true;
    if (p.size() < 2 || p.front().x != 0.0f || p.back().x != 1.0f) return false;
    for (const Point& pt : p)
        if (pt.x + pt.y != 1.0f) return false;
    return true;
}

void VXBezierCurve::calculateCurve() {
    mSegments.clear();
    std::vector<Point> p = controlPoints();
    // Points on one x: the last one counts.
    std::vector<Point> q;
    // Merging equal x makes x strictly increasing, so neither the slopes below nor evaluate
    // divides by zero. Among equals the highest slot wins.
    for (const Point& pt : p) {
        if (!q.empty() && q.back().x == pt.x)
            q.back() = pt;
        else
            q.push_back(pt);
    }
    const size_t n = q.size();
    if (n < 2) {
        // A lone point becomes a zero-width segment. The end checks in evaluate answer for it
        // before its width is used.
        if (n == 1) mSegments.push_back(Segment{q[0].x, q[0].x, 1.0 - q[0].y, 1.0 - q[0].y, 0, 0});
        return;
    }
    std::vector<double> x(n), y(n), m(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = q[i].x;
        y[i] = 1.0 - q[i].y;
    }
    // Each tangent is the slope between the two neighbours, and at the ends the slope to the only
    // neighbour. For upward points (0, 0), (0.5, 0.8), (1, 1) the tangents are 1.6, 1 and 0.4.
    // Adjoining segments share a tangent, so the curve has no kink at a point.
    for (size_t i = 0; i < n; ++i) {
        const size_t a = i == 0 ? 0 : i - 1, b = i + 1 == n ? i : i + 1;
        m[i] = (y[b] - y[a]) / (x[b] - x[a]);
    }
    for (size_t i = 0; i + 1 < n; ++i)
        mSegments.push_back(Segment{x[i], x[i + 1], y[i], y[i + 1], m[i], m[i + 1]});
}

double VXBezierCurve::evaluate(double x) const {
    if (mSegments.empty()) return std::clamp(x, 0.0, 1.0);
    const Segment& first = mSegments.front();
    const Segment& last = mSegments.back();
    // Outside the points the curve stays flat at the nearest end's value.
    if (x <= first.x0) return std::clamp(first.y0, 0.0, 1.0);
    if (x >= last.x1) return std::clamp(last.y1, 0.0, 1.0);
    // Finds the first segment ending beyond x, so an x exactly on a joint belongs to the segment
    // on its right.
    auto it = std::upper_bound(mSegments.begin(), mSegments.end(), x,
                               [](double v, const Segment& s) { return v < s.x1; });
    // Reached by a NaN, which fails both comparisons above and every one in the search.
    if (it == mSegments.end()) return std::clamp(last.y1, 0.0, 1.0);
    const Segment& s = *it;
    const double h = s.x1 - s.x0;
    // Inner control points at thirds of the width make x linear in t, so no equation has to be
    // solved for t. With the points (0, 0), (0.5, 0.8), (1, 1), x = 0.25 gives t = 0.5 and y =
    // 0.4375.
    const double t = (x - s.x0) / h;
    // The cubic Bezier segment with inner control points a third of the way
    // along each end's tangent.
    const double c0 = s.y0, c1 = s.y0 + s.m0 * h / 3.0, c2 = s.y1 - s.m1 * h / 3.0, c3 = s.y1;
    const double u = 1.0 - t;
    const double y = u * u * u * c0 + 3.0 * u * u * t * c1 + 3.0 * u * t * t * c2 + t * t * t * c3;
    // Steep tangents can carry the cubic past 0 or 1 between points that are themselves in range.
    return std::clamp(y, 0.0, 1.0);
}

// Samples are y down, unlike evaluate: three samples of the identity are 1, 0.5, 0. A count of 1
// samples x = 0 and avoids dividing by zero.
void VXBezierCurve::getSamples(int32_t count, float* samples) const {
    if (!samples || count <= 0) return;
    for (int32_t i = 0; i < count; ++i)
        samples[i] = float(1.0 - evaluate(count == 1 ? 0.0 : double(i) / double(count - 1)));
}

// The caller provides room for 65536 entries. Values are y up, so the identity gives table[i] = i,
// and the clamp in evaluate keeps the rounded result within 16 bits.
void VXBezierCurve::table16(uint16_t* table) const {
    if (!table) return;
    for (int32_t i = 0; i < 65536; ++i)
        table[i] = uint16_t(std::lround(evaluate(i / 65535.0) * 65535.0));
}

// Null data is a valid request for the identity, while an object of another type also sets the
// identity but returns an error. A missing id keeps the current type.
VXResult VXBezierCurve::initWithPresetData(CFDictionaryRef data) {
    mFree = false;
    mSelected = 0;
    if (!data) {
        setIdentity();
        return kVXNoErr;
    }
    if (CFGetTypeID(data) != CFDictionaryGetTypeID()) {
        setIdentity();
        return kVXErrInternal;
    }
    mType = int32_t(numberValue(dictValue(data, "id"), mType));
    if (CFTypeRef f = dictValue(data, "free"); f && CFGetTypeID(f) == CFBooleanGetTypeID())
        mFree = CFBooleanGetValue(static_cast<CFBooleanRef>(f));
    const double sel = numberValue(dictValue(data, "selectedControlPoint"), 0);
    // Finiteness is tested first because a NaN would pass through the clamp, and converting it to
    // an integer is undefined.
    mSelected = std::isfinite(sel) ? int32_t(std::clamp(sel, -1.0, double(slotCount() - 1))) : 0;
    CFTypeRef pts = dictValue(data, "controlPoints");
    if (!pts || CFGetTypeID(pts) != CFArrayGetTypeID()) {
        setIdentity();
        return kVXNoErr;
    }
    const CFArrayRef array = static_cast<CFArrayRef>(pts);
    std::fill(mSlots.begin(), mSlots.end(), Point{});
    // The slot count stays as constructed: surplus entries are ignored and slots without an entry
    // stay empty.
    const CFIndex n = std::min<CFIndex>(CFArrayGetCount(array), CFIndex(mSlots.size()));
    int32_t used = 0;
    for (CFIndex i = 0; i < n; ++i) {
        CFTypeRef v = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, i));
        if (!v || CFGetTypeID(v) != CFDictionaryGetTypeID()) continue;
        const auto d = static_cast<CFDictionaryRef>(v);
        const double x = numberValue(dictValue(d, "controlPointX"), -1);
        const double y = numberValue(dictValue(d, "controlPointY"), -1);
        // A negative coordinate marks an empty slot, as presetData writes it. Skipping the entry
        // still uses up its index, so later points keep their slots.
        if (!std::isfinite(x) || !std::isfinite(y) || x < 0 || y < 0) continue;
        mSlots[size_t(i)] = Point{float(std::min(x, 1.0)), float(std::min(y, 1.0))};
        ++used;
    }
    if (used == 0) setIdentity();
    calculateCurve();
    return kVXNoErr;
}

// Returns a dictionary the caller owns and must release. Empty slots are written too, as -1, so
// that positions survive a round trip.
CFMutableDictionaryRef VXBezierCurve::presetData() const {
    CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                            &kCFTypeDictionaryValueCallBacks);
    setNumber(dict, "controlPointCount", slotCount(), true);
    CFRef<CFMutableArrayRef> points(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (const Point& p : mSlots) {
        CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks));
        setNumber(d.get(), "controlPointX", p.empty() ? -1.0 : double(p.x), false);
        setNumber(d.get(), "controlPointY", p.empty() ? -1.0 : double(p.y), false);
        CFArrayAppendValue(points.get(), d.get());
    }
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, "controlPoints", kCFStringEncodingUTF8));
    CFDictionarySetValue(dict, k.get(), points.get());
    setNumber(dict, "curveVersion", 2, true);
    CFRef<CFStringRef> fk(CFStringCreateWithCString(nullptr, "free", kCFStringEncodingUTF8));
    CFDictionarySetValue(dict, fk.get(), mFree ? kCFBooleanTrue : kCFBooleanFalse);
    setNumber(dict, "id", mType, true);
    setNumber(dict, "selectedControlPoint", mSelected, true);
    return dict;
}
