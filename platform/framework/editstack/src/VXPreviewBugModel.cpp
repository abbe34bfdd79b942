/*
 * Keeps the settings of one mask shape in a reference-counted object, checks them as they come in,
 * and turns them into pixel geometry for a photo of a given size. Positions and extents are stored
 * as parts of the photo's width or height, so the same model fits any size. Values arrive through
 * single setters or all at once from a dictionary; a refused value is logged and leaves the model
 * as it was. The mask description scales the stored parts to pixels, and the bounding box is
 * worked out from that description, so the two agree.
 */
#include "vx/framework/VXPreviewBugModel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"

using namespace vxstackcf;

// Horizontal values are parts of the width and vertical ones parts of the height, so equal numbers
// give a circle only on a square photo. Only the count is atomic: threads that share a model must
// serialise changes to its settings themselves.
struct VXPreviewBugModel {
    // Starts at one, the reference that the creator owns and must release.
    std::atomic<int32_t> refs{1};
    VXPreviewBugShape shape = kVXBugShapeElliptical;
    double cx = 0.5, cy = 0.5;
    double top = 0.25, bottom = 0.25; // parts of the height
    double radius = 0.25;             // part of the width
    // In radians, since it goes straight to cos and sin.
    double rotation = 0;
    double feather = 0.5, topFeather = 0.5, bottomFeather = 0.5;
    double opacity = 1;
    bool inverted = false;
    // Travels with Copy, but is neither written to the dictionary nor compared by Equal.
    uint32_t constraint = 0;
};

namespace {

constexpr double kLargestPart = 100; // extents and radii: at most 100 photos

// Zero is allowed, giving an empty extent. NaN and infinity are refused here, so they can't spread
// into the pixel geometry.
bool validPart(double v) {
    return std::isfinite(v) && v >= 0 && v <= kLargestPart;
}
bool validUnit(double v) {
    return std::isfinite(v) && v >= 0 && v <= 1;
}
// Logs and hands back the error code, so a check can refuse and return in one statement.
VXResult refuse(const char* what) {
    VXLogWithParams(kVXLogError, "VXPreviewBugModel", kVXErrBadArgument, "a bug's %s is out of range", what);
    return kVXErrBadArgument;
}

} // namespace

bool VXPreviewBugShapeIsKnown(VXPreviewBugShape shape) {
    return shape == kVXBugShapeNone || shape == kVXBugShapeLinear || shape == kVXBugShapeMirrored ||
           VXPreviewBugShapeIsElliptical(shape);
}

bool VXPreviewBugShapeIsElliptical(VXPreviewBugShape shape) {
    return shape == kVXBugShapeElliptical || shape == kVXBugShapeRadial || shape == kVXBugShapeRadialInverted;
}

// When memory runs out the caller's pointer is set to null, not left as it was.
VXResult VXPreviewBugModelCreate(VXPreviewBugModelRef* outModel) {
    if (!outModel) return VX_LOG_EVENT(kVXErrBadArgument);
    *outModel = new (std::nothrow) VXPreviewBugModel;
    return *outModel ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}

VXPreviewBugModelRef VXPreviewBugModelRetain(VXPreviewBugModelRef model) {
    if (model) model->refs.fetch_add(1);
    return model;
}

void VXPreviewBugModelRelease(VXPreviewBugModelRef model) {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference
    // and the model goes.
    if (model && model->refs.fetch_sub(1) == 1) delete model;
}

// Copies the settings but not refs: the count belongs to the object, not to its values. A new
// field must be added here too, or loading from a dictionary would drop it, as that passes through
// this function twice.
VXResult VXPreviewBugModelCopy(VXPreviewBugModelRef from, VXPreviewBugModelRef to) {
    if (!from || !to) return VX_LOG_EVENT(kVXErrBadArgument);
    if (from == to) return kVXNoErr;
    to->shape = from->shape;
    to->cx = from->cx;
    to->cy = from->cy;
    to->top = from->top;
    to->bottom = from->bottom;
    to->radius = from->radius;
    to->rotation = from->rotation;
    to->feather = from->feather;
    to->topFeather = from->topFeather;
    to->bottomFeather = from->bottomFeather;
    to->opacity = from->opacity;
    to->inverted = from->inverted;
    to->constraint = from->constraint;
    return kVXNoErr;
}

bool VXPreviewBugModelEqual(VXPreviewBugModelRef a, VXPreviewBugModelRef b) {
    // Two nulls count as equal, a null and a model do not.
    if (!a || !b) return a == b;
    // Settings travel through the user interface as whole percents and
    // through files as text: a hair's difference is the same bug.
    // Angles a whole turn apart (a half turn written as pi or as -pi) are
    // the same turn.
    auto same = [](double x, double y) { return std::fabs(x - y) <= 1e-4; };
    // The remainder brings the difference to the nearest whole turn: 3.1416 against -3.1416
    // differs by about 6.2832, which leaves almost 0.
    auto sameTurn = [](double x, double y) { return std::fabs(std::remainder(x - y, 2 * M_PI)) <= 1e-4; };
    return a->shape == b->shape && same(a->cx, b->cx) && same(a->cy, b->cy) && same(a->top, b->top) &&
           same(a->bottom, b->bottom) && same(a->radius, b->radius) && sameTurn(a->rotation, b->rotation) &&
           same(a->feather, b->feather) && same(a->topFeather, b->topFeather) &&
           same(a->bottomFeather, b->bottomFeather) && same(a->opacity, b->opacity) &&
           a->inverted == b->inverted;
}

// Keys that are absent keep the model's present values, so a partial dictionary acts as an update.
// Everything is read and checked in a local copy first; a refusal at any point leaves the model
// unchanged.
VXResult VXPreviewBugModelInitWithDictionary(VXPreviewBugModelRef model, CFDictionaryRef dictionary) {
    if (!model || !dictionary || CFGetTypeID(dictionary) != CFDictionaryGetTypeID())
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXPreviewBugModel next;
    VXPreviewBugModelCopy(model, &next);
    bool ok = true;
    auto read = [&](const char* key, double* into) {
        CFTypeRef v = get(dictionary, key);
        if (!v) return;
        double d = 0;
        // A bad value doesn't stop the reading; it marks the whole dictionary as refused, which is
        // checked once after the last key.
        if (!readDouble(v, &d) || !std::isfinite(d)) {
            ok = false;
            return;
        }
        *into = d;
    };
    double shape = double(next.shape);
    read("Shape", &shape);
    read("CenterX", &next.cx);
    read("CenterY", &next.cy);
    read("VertTopExtent", &next.top);
    read("VertBotExtent", &next.bottom);
    read("HorzRadius", &next.radius);
    read("Rotation", &next.rotation);
    read("Feather", &next.feather);
    read("TopFeather", &next.topFeather);
    read("BottomFeather", &next.bottomFeather);
    read("Opacity", &next.opacity);
    if (CFTypeRef v = get(dictionary, "Inverted")) next.inverted = toBool(v, next.inverted);
    if (!ok) return refuse("number");
    // The range is tested before the cast, because converting a double that doesn't fit the
    // integer type is undefined. A fraction such as 1.5 is refused, not cut to 1.
    if (!(shape >= 0 && shape <= double(UINT32_MAX)) || shape != std::floor(shape) ||
        !VXPreviewBugShapeIsKnown(VXPreviewBugShape(shape)))
        return refuse("shape");
    next.shape = VXPreviewBugShape(shape);
    // The centre may lie off the photo (a gradient starting beyond an edge),
    // but not arbitrarily far.
    if (!(std::fabs(next.cx) <= kLargestPart && std::fabs(next.cy) <= kLargestPart)) return refuse("centre");
    if (!validPart(next.top) || !validPart(next.bottom) || !validPart(next.radius)) return refuse("extent");
    if (!validUnit(next.feather) || !validUnit(next.topFeather) || !validUnit(next.bottomFeather))
        return refuse("feather");
    if (!validUnit(next.opacity)) return refuse("opacity");
    // A loaded angle is stored as it stands, while the setter reduces it: 7 stays 7 here but
    // becomes about 0.717 there. Equal treats both as the same turn.
    if (!(std::fabs(next.rotation) <= 1000)) return refuse("rotation");
    next.constraint = model->constraint;
    return VXPreviewBugModelCopy(&next, model);
}

// The caller owns the returned dictionary and releases it. The keys must match those that
// InitWithDictionary reads, or a saved setting would silently fall back to the receiving model's
// value.
CFDictionaryRef VXPreviewBugModelCreateDictionaryFromModel(VXPreviewBugModelRef m) {
    if (!m) return nullptr;
    CFMutableDictionaryRef d = newDict();
    setDouble(d, "Shape", double(m->shape));
    setDouble(d, "CenterX", m->cx);
    setDouble(d, "CenterY", m->cy);
    setDouble(d, "VertTopExtent", m->top);
    setDouble(d, "VertBotExtent", m->bottom);
    setDouble(d, "HorzRadius", m->radius);
    setDouble(d, "Rotation", m->rotation);
    setDouble(d, "Feather", m->feather);
    setDouble(d, "TopFeather", m->topFeather);
    setDouble(d, "BottomFeather", m->bottomFeather);
    setDouble(d, "Opacity", m->opacity);
    setBool(d, "Inverted", m->inverted);
    return d;
}

VXPreviewBugShape VXPreviewBugModelGetBugShape(VXPreviewBugModelRef m) {
    return m ? m->shape : 0;
}
VXResult VXPreviewBugModelSetBugShape(VXPreviewBugModelRef m, VXPreviewBugShape shape) {
    if (!m) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!VXPreviewBugShapeIsKnown(shape)) return refuse("shape");
    m->shape = shape;
    return kVXNoErr;
}

QPointF VXPreviewBugModelGetBugCenterRI(VXPreviewBugModelRef m) {
    // The null answer (-1, -1) is also a centre the setter accepts, so it doesn't prove that the
    // model was null.
    return m ? QPointF(m->cx, m->cy) : QPointF(-1, -1);
}
VXResult VXPreviewBugModelSetBugCenterRI(VXPreviewBugModelRef m, const QPointF& c) {
    if (!m) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!(std::fabs(c.x()) <= kLargestPart && std::fabs(c.y()) <= kLargestPart)) return refuse("centre");
    m->cx = c.x();
    m->cy = c.y();
    return kVXNoErr;
}

namespace {

// The field pointer may be null only together with the model, since the model is tested before the
// field is written.
VXResult setPart(VXPreviewBugModelRef m, double* field, double v, bool unit, const char* what) {
    if (!m) return VX_LOG_EVENT(kVXErrBadArgument);
    if (unit ? !validUnit(v) : !validPart(v)) return refuse(what);
    *field = v;
    return kVXNoErr;
}

} // namespace

float VXPreviewBugModelGetVertExtentPercent(VXPreviewBugModelRef m) {
    // The mean of both sides: top 0.2 and bottom 0.4 read as 0.3. Writing that back makes both
    // sides 0.3 and loses the difference.
    return m ? float((m->top + m->bottom) / 2) : 0.0f;
}
VXResult VXPreviewBugModelSetVertExtentPercent(VXPreviewBugModelRef m, float v) {
    if (VXResult err = setPart(m, &m->top, v, false, "extent")) return err;
    // Reached only once top was accepted, so a refused value changes neither side.
    m->bottom = m->top;
    return kVXNoErr;
}
float VXPreviewBugModelGetVertTopExtentPercent(VXPreviewBugModelRef m) {
    return m ? float(m->top) : 0.0f;
}
VXResult VXPreviewBugModelSetVertTopExtentPercent(VXPreviewBugModelRef m, float v) {
    return setPart(m, m ? &m->top : nullptr, v, false, "extent");
}
float VXPreviewBugModelGetVertBotExtentPercent(VXPreviewBugModelRef m) {
    return m ? float(m->bottom) : 0.0f;
}
VXResult VXPreviewBugModelSetVertBotExtentPercent(VXPreviewBugModelRef m, float v) {
    return setPart(m, m ? &m->bottom : nullptr, v, false, "extent");
}
float VXPreviewBugModelGetHorzRadiusPercent(VXPreviewBugModelRef m) {
    return m ? float(m->radius) : 0.0f;
}
VXResult VXPreviewBugModelSetHorzRadiusPercent(VXPreviewBugModelRef m, float v) {
    return setPart(m, m ? &m->radius : nullptr, v, false, "radius");
}
float VXPreviewBugModelGetRotationAngle(VXPreviewBugModelRef m) {
    return m ? float(m->rotation) : 0.0f;
}
VXResult VXPreviewBugModelSetRotationAngle(VXPreviewBugModelRef m, float radians) {
    if (!m) return VX_LOG_EVENT(kVXErrBadArgument);
    // The remainder of an infinite angle is NaN, so it has to be stopped before the reduction.
    if (!std::isfinite(radians)) return refuse("rotation");
    // Kept within one turn either way.
    m->rotation = std::remainder(double(radians), 2 * M_PI);
    return kVXNoErr;
}
float VXPreviewBugModelGetFeatherAmountPercent(VXPreviewBugModelRef m) {
    return m ? float(m->feather) : 0.0f;
}
VXResult VXPreviewBugModelSetFeatherAmountPercent(VXPreviewBugModelRef m, float v) {
    return setPart(m, m ? &m->feather : nullptr, v, true, "feather");
}
float VXPreviewBugModelGetTopFeatherPercent(VXPreviewBugModelRef m) {
    return m ? float(m->topFeather) : 0.0f;
}
VXResult VXPreviewBugModelSetTopFeatherPercent(VXPreviewBugModelRef m, float v) {
    return setPart(m, m ? &m->topFeather : nullptr, v, true, "feather");
}
float VXPreviewBugModelGetBottomFeatherPercent(VXPreviewBugModelRef m) {
    return m ? float(m->bottomFeather) : 0.0f;
}
VXResult VXPreviewBugModelSetBottomFeatherPercent(VXPreviewBugModelRef m, float v) {
    return setPart(m, m ? &m->bottomFeather : nullptr, v, true, "feather");
}
float VXPreviewBugModelGetMaskOpacityPercent(VXPreviewBugModelRef m) {
    return m ? float(m->opacity) : 0.0f;
}
VXResult VXPreviewBugModelSetMaskOpacityPercent(VXPreviewBugModelRef m, float v) {
    return setPart(m, m ? &m->opacity : nullptr, v, true, "opacity");
}
bool VXPreviewBugModelGetInverted(VXPreviewBugModelRef m) {
    return m && m->inverted;
}
VXResult VXPreviewBugModelSetInverted(VXPreviewBugModelRef m, bool inverted) {
    if (!m) return VX_LOG_EVENT(kVXErrBadArgument);
    m->inverted = inverted;
    return kVXNoErr;
}
uint32_t VXPreviewBugModelGetConstraintBitfield(VXPreviewBugModelRef m) {
    return m ? m->constraint : 0;
}
VXResult VXPreviewBugModelSetConstraintBitfield(VXPreviewBugModelRef m, uint32_t bits) {
    if (!m) return VX_LOG_EVENT(kVXErrBadArgument);
    m->constraint = bits;
    return kVXNoErr;
}

VXEffectsMaskBug VXPreviewBugModelGetMaskBug(VXPreviewBugModelRef m, double width, double height) {
    VXEffectsMaskBug b;
    if (!m || !(width > 0) || !(height > 0)) {
        // Without a model or a usable size the result has no opacity; the negated tests catch a
        // NaN size too.
        b.opacity = 0;
        return b;
    }
    b.cx = m->cx * width;
    b.cy = m->cy * height;
    b.rotation = m->rotation;
    b.feather = m->feather;
    // A model without a shape still gets its geometry, but no opacity.
    b.opacity = m->shape == kVXBugShapeNone ? 0 : m->opacity;
    b.inverted = m->inverted;
    b.rx = m->radius * width;
    // An ellipse takes its vertical radius from top alone; bottom matters only to the bands.
    b.ry = m->top * height;
    b.top = m->top * height;
    b.bottom = m->bottom * height;
    // 0 is linear, 1 mirrored, and 2 everything else, including no shape.
    b.kind = m->shape == kVXBugShapeLinear ? 0 : m->shape == kVXBugShapeMirrored ? 1 : 2;
    return b;
}

VXRectF VXPreviewBugModelGetBugBoundsInImageCoords(VXPreviewBugModelRef m, double width, double height) {
    if (!m || !(width > 0) || !(height > 0)) return VXRectF{};
    const VXEffectsMaskBug b = VXPreviewBugModelGetMaskBug(m, width, height);
    const double cs = std::fabs(std::cos(b.rotation)), sn = std::fabs(std::sin(b.rotation));
    double hw = 0, hh = 0;
    if (b.kind == 2) {
        // This is the box around the rotated rectangle that encloses the ellipse, so at a slant it
        // is roomier than needed: radii 100 and 50 at 45 degrees give a half width of about 106,
        // where the ellipse itself reaches about 79.
        hw = b.rx * cs + b.ry * sn;
        hh = b.rx * sn + b.ry * cs;
    } else {
        // A band along its line reaches across the photo.
        const double along = std::hypot(width, height);
        // The box is symmetric about the centre, so the wider side of the band decides for both.
        const double across = std::max(b.top, b.bottom);
        hw = along * cs + across * sn;
        hh = along * sn + across * cs;
    }
    return VXRectF{float(b.cx - hw), float(b.cy - hh), float(2 * hw), float(2 * hh)};
}

VXResult VXPreviewBugModelDumpToLog(VXPreviewBugModelRef m) {
    if (!m) return VX_LOG_EVENT(kVXErrBadArgument);
    // Unpacks the shape's four bytes, highest first, into characters; the closing zero ends the
    // string for %s.
    const char code[5] = {char(m->shape >> 24), char(m->shape >> 16), char(m->shape >> 8), char(m->shape), 0};
    VXLogWithParams(kVXLogInfo, "VXPreviewBugModel", 0,
                    "bug %s centre (%.4f, %.4f) top %.4f bottom %.4f radius %.4f rotation %.4f feather %.3f "
                    "opacity %.3f inverted %d",
                    code, m->cx, m->cy, m->top, m->bottom, m->radius, m->rotation, m->feather, m->opacity,
                    int(m->inverted));
    return kVXNoErr;
}
