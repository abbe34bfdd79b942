#pragma once
// Small value types of the edit stack: float rectangles (the stack answers
// its image rectangles at 100 % in floats, since a scaled rectangle rarely
// lands on whole pixels), three-component vectors for colour parameters,
// the float comparison the stack uses and the progress interface long stack
// work reports to.

#include <QPointF>
#include <cmath>
#include <cstdint>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vx/imaging/VXVec3F.h"

struct VXRectF {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    float right() const { return x + width; }
    float bottom() const { return y + height; }
    friend bool operator==(const VXRectF&, const VXRectF&) = default;
};

// A point in fractional units (pixels, or fractions of an image where the
// caller says so).
using VXPointF = QPointF;
inline VXPointF VXPointFMake(float x, float y) {
    return VXPointF(double(x), double(y));
}

// A size in fractional pixels (a view's size in device pixels).
struct VXSizeF {
    float width = 0;
    float height = 0;
    friend bool operator==(const VXSizeF&, const VXSizeF&) = default;
};
// Whole pixels, each side rounded to the nearest.
inline VXSize VXSizeFToVXSize(const VXSizeF& s) {
    return VXSize{int32_t(s.width + 0.5f), int32_t(s.height + 0.5f)};
}

inline VXRectF VXRectFMake(float x, float y, float width, float height) {
    return VXRectF{x, y, width, height};
}
inline VXRectF VXRectFFromVXRect(const VXRect& r) {
    return VXRectF{float(r.x), float(r.y), float(r.width), float(r.height)};
}

// True when the two values lie within `epsilon` of each other.
inline bool VXFloatsEqual(double a, double b, double epsilon = 0.001) {
    return std::fabs(a - b) <= epsilon;
}

// The common part of two rectangles; the empty rectangle (all zero) when they
// do not overlap.
VXRectF VXRectFIntersect(const VXRectF& a, const VXRectF& b);
// The smallest rectangle holding both (an empty one counts as nothing).
VXRectF VXRectFUnion(const VXRectF& a, const VXRectF& b);
// The bounding rectangle of `r` turned by `degrees` about its centre.
VXRectF VXRectFRotatedBounds(const VXRectF& r, double degrees);
// The covering whole-pixel rectangle: edges snapped outward, a value within
// 1/1000 of a whole number taken as that number (so sums of scaled values do
// not grow a pixel by rounding noise); empty for an empty or unbounded
// rectangle.
VXRect VXRectFToVXRectISQ(const VXRectF& r);

// Progress of long stack work (configuration, full-size renders). An
// `advance` that answers 1007 asks the work to stop; it then returns 1007.
class IVXCoreStackProgress {
public:
    virtual ~IVXCoreStackProgress() = default;
    virtual void beginStage(const char* text, int64_t count) = 0;
    virtual VXResult advance(int64_t done) = 0;
    virtual void endStage() = 0;
};

// Release function of the stack's reference-counted objects (images of the
// stack, filters, nodes, controllers), so that VXHandle owns them like the
// C-style handles: `using VXCoreImageOwner = VXHandle<VXCoreImage*,
// VXCoreRelease<VXCoreImage>>;`.
template <typename T> void VXCoreRelease(T* object) {
    if (object) object->Release();
}
// Adds a reference and hands the object back (null stays null).
template <typename T> T* VXCoreRetain(T* object) {
    if (object) object->AddRef();
    return object;
}
// Makes a held reference point at another object: the new one is retained
// before the old one is released, so handing the same object back is safe.
template <typename T> void VXCoreReplace(T*& member, T* value) {
    VXCoreRetain(value);
    VXCoreRelease(member);
    member = value;
}
