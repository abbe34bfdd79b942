/*
 * Keeps painted brush strokes, turns them into Core Foundation dictionaries and back, and lays
 * them as dabs into an 8-bit mask. A mask holds an ordered list of reference-counted strokes, and
 * each stroke has one set of parameters for all its elements. Elements are stored unscaled: the
 * scale factor is multiplied in when one is read and divided out when one is set. Rendering walks
 * the strokes in list order, makes a dab of each element and unites the areas the dabs changed, so
 * the order decides the result. Loading parses and checks into locals first, so a failed load
 * leaves the stroke or mask as it was.
 */
#include "vx/framework/VXCoreFilterBrushMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"

using namespace vxstackcf;

namespace {

// An element's values in its packed record, little-endian doubles.
constexpr size_t kElementDoubles = 7;
// 7 doubles of 8 bytes make 56 bytes for each element. This is the stored format: a changed count
// or order makes stored strokes fail the length check in loadInfo or be misread.
constexpr size_t kElementBytes = kElementDoubles * sizeof(double);

} // namespace

// Paint mode 0 and any number other than 1 or 2 give the Out code.
uint32_t VXCoreFilterBrushMaskParams::modeCode() const {
    switch (paintMode) {
    case 1:
        return kVXBrushModeIn;
    case 2:
        return kVXBrushModeErase;
    default:
        return kVXBrushModeOut;
    }
}

// The inverse of modeCode for 0, 1 and 2; an unknown code comes back as 0.
int32_t VXCoreFilterBrushMaskParams::paintModeOfCode(uint32_t code) {
    if (code == kVXBrushModeIn) return 1;
    if (code == kVXBrushModeErase) return 2;
    return 0;
}

// Compares exactly, without a tolerance, and a NaN in a compared number makes the parameters
// unequal even to themselves. A new field has to be added here too, or strokes that differ only in
// it compare as equal.
bool VXCoreFilterBrushMaskParams::operator==(const VXCoreFilterBrushMaskParams& o) const {
    return paintMode == o.paintMode && imageRect.x == o.imageRect.x && imageRect.y == o.imageRect.y &&
           imageRect.width == o.imageRect.width && imageRect.height == o.imageRect.height &&
           opacity == o.opacity && flow == o.flow && angle == o.angle && spacing == o.spacing &&
           customBrush == o.customBrush && smartBrush == o.smartBrush && smartThreshold == o.smartThreshold &&
           smartTransition == o.smartTransition && constrain == o.constrain && strokeKind == o.strokeKind &&
           amount == o.amount && magnification == o.magnification && renderID == o.renderID &&
           feather == o.feather;
}

// ---- One stroke ----------------------------------------------------------------------

double VXCoreFilterRadialGradientStroke::resizeAsFeather(double radius, double feather) {
    (void)feather; // the dab's soft edge lies inside its outer radius
    // A NaN, infinite, zero or negative radius gives 0.
    return std::isfinite(radius) && radius > 0 ? radius : 0;
}

// Stored elements are not touched, so the scale can change often without rounding errors adding
// up. Zero must not get in, because setElementAt divides by the scale; unusable values become 1.
void VXCoreFilterRadialGradientStroke::setScaleFactor(double scale) {
    mScale = std::isfinite(scale) && scale > 0 ? scale : 1;
}

// Gives a scaled copy; opacity, feather and modifiers pass through as stored. At scale 0.5 a
// stored x of 200 with outer radius 40 reads as 100 and 20. A bad index gives a default element.
VXCoreFilterStrokeElement VXCoreFilterRadialGradientStroke::elementAt(int32_t index) const {
    if (index < 0 || index >= elementCount()) return VXCoreFilterStrokeElement{};
    VXCoreFilterStrokeElement e = mElements[size_t(index)];
    if (mScale != 1) {
        e.x *= mScale;
        e.y *= mScale;
        e.innerRadius *= mScale;
        e.outerRadius *= mScale;
    }
    return e;
}

// Takes the element in scaled coordinates, as elementAt gives it, and divides the scale out before
// storing: at scale 0.5 an x of 100 is stored as 200. A bad index is ignored.
void VXCoreFilterRadialGradientStroke::setElementAt(int32_t index, const VXCoreFilterStrokeElement& element) {
    if (index < 0 || index >= elementCount()) return;
    VXCoreFilterStrokeElement e = element;
    if (mScale != 1) {
        e.x /= mScale;
        e.y /= mScale;
        e.innerRadius /= mScale;
        e.outerRadius /= mScale;
    }
    mElements[size_t(index)] = e;
}

// The box is in scaled coordinates, since it goes through elementAt. Elements at x 10 with radius
// 5 and x 30 with radius 10 span 5 to 40, so the width is 35. A stroke without elements gives an
// empty rectangle.
VXRectF VXCoreFilterRadialGradientStroke::bounds() const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (int32_t i = 0; i < elementCount(); ++i) {
        const VXCoreFilterStrokeElement e = elementAt(i);
        const double r = std::max(e.outerRadius, e.innerRadius);
        // The first element sets the box; starting from the zeros above would pull the origin into
        // every result.
        if (!any) {
            x0 = e.x - r, y0 = e.y - r, x1 = e.x + r, y1 = e.y + r;
            any = true;
            continue;
        }
        x0 = std::min(x0, e.x - r), y0 = std::min(y0, e.y - r);
        x1 = std::max(x1, e.x + r), y1 = std::max(y1, e.y + r);
    }
    if (!any) return VXRectF{};
    return VXRectF{float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
}

// Picks the feather in three steps: the stroke's own when it is 0 or more, else the element's,
// else one derived from the radii. Inner radius 30 and outer radius 40 give 1 - 30/40 = 0.25.
VXEffectsBrushDab VXCoreFilterRadialGradientStroke::dabOf(const VXCoreFilterBrushMaskParams& params,
                                                          const VXCoreFilterStrokeElement& e) {
    VXEffectsBrushDab dab;
    dab.x = e.x;
    dab.y = e.y;
    dab.radius = e.outerRadius;
    double feather = params.feather >= 0 ? params.feather : e.feather;
    // Written as a negation so that a NaN feather is derived from the radii as well.
    if (!(feather >= 0))
        feather = e.outerRadius > 0 ? std::clamp(1.0 - e.innerRadius / e.outerRadius, 0.0, 1.0) : 0.0;
    dab.feather = feather;
    // Flow thins each dab: opacity 0.8 at flow 0.5 lays 0.4.
    dab.opacity = params.flow == 1.0 ? e.opacity : e.opacity * params.flow;
    return dab;
}

// Reads the stored element, not elementAt, so the scale factor has no effect on dabs. A bitmap
// they are laid into must be in the strokes' unscaled coordinates.
VXEffectsBrushDab VXCoreFilterRadialGradientStroke::dabAt(int32_t index) const {
    if (index < 0 || index >= elementCount()) return VXEffectsBrushDab{};
    return dabOf(mParams, mElements[size_t(index)]);
}

// The elements are written unscaled with the scale beside them, so loadInfo can restore both
// without applying the scale twice. The caller owns the dictionary and must release it.
CFMutableDictionaryRef VXCoreFilterRadialGradientStroke::createInfo() const {
    CFMutableDictionaryRef d = newDict();
    const VXCoreFilterBrushMaskParams& p = mParams;
    setInt(d, "PaintMode", p.paintMode);
    setRect(d, "ImageRect", p.imageRect);
    setDouble(d, "Opacity", p.opacity);
    setDouble(d, "Flow", p.flow);
    setDouble(d, "Angle", p.angle);
    setDouble(d, "Spacing", p.spacing);
    if (!p.customBrush.isEmpty()) setString(d, "CustomBrush", p.customBrush);
    setBool(d, "SmartBrush", p.smartBrush);
    setDouble(d, "SmartThreshold", p.smartThreshold);
    setDouble(d, "SmartTransition", p.smartTransition);
    setBool(d, "Constrain", p.constrain);
    setInt(d, "StrokeKind", p.strokeKind);
    setDouble(d, "Amount", p.amount);
    setDouble(d, "Magnification", p.magnification);
    if (!p.renderID.isEmpty()) setString(d, "RenderID", p.renderID);
    setDouble(d, "Feather", p.feather);
    setDouble(d, "ScaleFactor", mScale);
    // The elements packed: a long stroke stays one value.
    std::vector<uint8_t> bytes(mElements.size() * kElementBytes);
    uint8_t* at = bytes.data();
    for (const VXCoreFilterStrokeElement& e : mElements) {
        // The order must match the one loadInfo reads. The 32-bit modifiers survive the trip,
        // since a double holds every such integer exactly.
        const double v[kElementDoubles] = {e.x,       e.y,       e.innerRadius,      e.outerRadius,
                                           e.opacity, e.feather, double(e.modifiers)};
        std::memcpy(at, v, kElementBytes);
        at += kElementBytes;
    }
    // CFDataCreate copies the bytes, so the local vector may go afterwards.
    CFRef<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
    set(d, "Elements", data.get());
    return d;
}

// A missing parameter takes its default, but missing elements are an error. Empty data passes the
// length check and gives a stroke without elements; 112 bytes are two elements, and 100 bytes are
// refused.
VXResult VXCoreFilterRadialGradientStroke::loadInfo(CFDictionaryRef info) {
    if (!info || CFGetTypeID(info) != kCFDictionaryTypeID) return VX_LOG_EVENT(kVXErrBadArgument);
    CFTypeRef data = get(info, "Elements");
    if (!data || CFGetTypeID(data) != CFDataGetTypeID() ||
        size_t(CFDataGetLength(CFDataRef(data))) % kElementBytes != 0)
        return VX_LOG_EVENT(kVXErrBadArgument);
    VXCoreFilterBrushMaskParams p;
    // Clamped, not refused: a stored 7 becomes 2 (erase), and a missing key reads as 1 (paint in).
    p.paintMode = std::clamp(toInt(get(info, "PaintMode"), 1), 0, 2);
    p.imageRect = toRect(get(info, "ImageRect"));
    p.opacity = toDouble(get(info, "Opacity"), 1.0);
    p.flow = toDouble(get(info, "Flow"), 1.0);
    p.angle = toDouble(get(info, "Angle"), 0);
    p.spacing = toDouble(get(info, "Spacing"), 0);
    p.customBrush = toQString(get(info, "CustomBrush"));
    p.smartBrush = toBool(get(info, "SmartBrush"), false);
    p.smartThreshold = toDouble(get(info, "SmartThreshold"), 0);
    p.smartTransition = toDouble(get(info, "SmartTransition"), 0);
    p.constrain = toBool(get(info, "Constrain"), false);
    p.strokeKind = std::clamp(toInt(get(info, "StrokeKind"), 0), 0, 2);
    p.amount = toDouble(get(info, "Amount"), 1.0);
    p.magnification = toDouble(get(info, "Magnification"), 1.0);
    p.renderID = toQString(get(info, "RenderID"));
    // The default of -1 means that the stroke sets no feather, so dabOf looks at each element
    // instead.
    p.feather = toDouble(get(info, "Feather"), -1);
    if (!std::isfinite(p.opacity) || !std::isfinite(p.flow) || !std::isfinite(p.amount) || p.amount < 0 ||
        !std::isfinite(p.feather) || p.feather > 1)
        return VX_LOG_EVENT(kVXErrBadArgument);
    const size_t n = size_t(CFDataGetLength(CFDataRef(data))) / kElementBytes;
    std::vector<VXCoreFilterStrokeElement> elements(n);
    const UInt8* at = CFDataGetBytePtr(CFDataRef(data));
    for (size_t i = 0; i < n; ++i, at += kElementBytes) {
        // Copied out with memcpy because the data's bytes need not be aligned for a double.
        double v[kElementDoubles];
        std::memcpy(v, at, kElementBytes);
        for (double x : v)
            if (!std::isfinite(x)) return VX_LOG_EVENT(kVXErrBadArgument);
        elements[i] = VXCoreFilterStrokeElement{v[0], v[1], v[2], v[3], v[4], v[5], uint32_t(v[6])};
    }
    // Nothing of this stroke changes before this point, so each error return above leaves it
    // intact.
    mParams = p;
    mElements = std::move(elements);
    setScaleFactor(toDouble(get(info, "ScaleFactor"), 1));
    return kVXNoErr;
}

// The copy starts with a reference of its own, which the caller releases, as appendStrokes does.
VXCoreFilterRadialGradientStroke* VXCoreFilterRadialGradientStroke::createCopy() const {
    auto* copy = new VXCoreFilterRadialGradientStroke(mParams);
    copy->mElements = mElements;
    copy->mScale = mScale;
    return copy;
}

// Compares the stored values and the scale separately: two strokes that read alike through
// elementAt but differ in scale are unequal.
bool VXCoreFilterRadialGradientStroke::operator==(const VXCoreFilterRadialGradientStroke& o) const {
    return mParams == o.mParams && mElements == o.mElements && mScale == o.mScale;
}

// ---- Strokes in order ----------------------------------------------------------------

VXCoreFilterBrushMask::~VXCoreFilterBrushMask() {
    removeAllStrokes();
}

// The pointer is borrowed: no reference is added, so it lasts only as long as the mask or someone
// else holds the stroke.
VXCoreFilterRadialGradientStroke* VXCoreFilterBrushMask::strokeAt(int32_t index) const {
    if (index < 0 || index >= strokeCount()) return nullptr;
    return mStrokes[size_t(index)];
}

// The mask takes its own reference and the caller keeps the one it had. Null is ignored.
void VXCoreFilterBrushMask::appendStroke(VXCoreFilterRadialGradientStroke* stroke) {
    if (!stroke) return;
    stroke->AddRef();
    mStrokes.push_back(stroke);
}

// Appends deep copies, so later edits to the other mask's strokes do not show here.
VXResult VXCoreFilterBrushMask::appendStrokes(const VXCoreFilterBrushMask* other) {
    if (!other) return kVXNoErr;
    // Appending while walking the same vector would invalidate the loop's iterators, so the
    // pointers are copied first. Strokes A, B become A, B and copies of A and B.
    if (other == this) {
        const std::vector<VXCoreFilterRadialGradientStroke*> own = mStrokes;
        for (VXCoreFilterRadialGradientStroke* s : own) {
            VXCoreFilterRadialGradientStroke* copy = s->createCopy();
            appendStroke(copy);
            // appendStroke added the mask's reference; dropping the creation reference leaves the
            // mask as the only owner.
            copy->Release();
        }
        return kVXNoErr;
    }
    for (VXCoreFilterRadialGradientStroke* s : other->mStrokes) {
        VXCoreFilterRadialGradientStroke* copy = s->createCopy();
        appendStroke(copy);
        copy->Release();
    }
    return kVXNoErr;
}

void VXCoreFilterBrushMask::removeAllStrokes() {
    for (VXCoreFilterRadialGradientStroke* s : mStrokes)
        s->Release();
    mStrokes.clear();
}

// Sets the mask's own factor only; it is not passed on to the strokes, which keep theirs.
void VXCoreFilterBrushMask::setScaleFactor(double scale) {
    mScale = std::isfinite(scale) && scale > 0 ? scale : 1;
}

VXCoreFilterBrushMask* VXCoreFilterBrushMask::createCopy() const {
    auto* copy = new VXCoreFilterBrushMask();
    copy->appendStrokes(this);
    copy->mScale = mScale;
    return copy;
}

// Gives one dictionary for each stroke, in painting order. The mask's own scale is not part of the
// array, and loadInfo leaves that scale as it is. The caller releases the array.
CFMutableArrayRef VXCoreFilterBrushMask::createInfo() const {
    CFMutableArrayRef array = newArray();
    for (const VXCoreFilterRadialGradientStroke* s : mStrokes) {
        CFRef<CFMutableDictionaryRef> d(s->createInfo());
        CFArrayAppendValue(array, d.get());
    }
    return array;
}

// All or nothing: one entry that is no dictionary or does not load discards the whole new list,
// and the present strokes stay.
VXResult VXCoreFilterBrushMask::loadInfo(CFArrayRef strokes) {
    if (!strokes || CFGetTypeID(strokes) != kCFArrayTypeID) return VX_LOG_EVENT(kVXErrBadArgument);
    std::vector<VXCoreFilterRadialGradientStroke*> read;
    const CFIndex n = CFArrayGetCount(strokes);
    VXResult err = kVXNoErr;
    for (CFIndex i = 0; i < n && !err; ++i) {
        auto* s = new VXCoreFilterRadialGradientStroke();
        CFTypeRef v = CFArrayGetValueAtIndex(strokes, i);
        err = v && CFGetTypeID(v) == kCFDictionaryTypeID ? s->loadInfo(CFDictionaryRef(v))
                                                         : VXResult(kVXErrBadArgument);
        // Added even when its load failed, so that the clean-up below releases it with the others.
        read.push_back(s);
    }
    if (err) {
        for (auto* s : read)
            s->Release();
        return VX_LOG_EVENT(err);
    }
    removeAllStrokes();
    // The creation references move into the mask with the pointers, so no AddRef is needed.
    mStrokes = std::move(read);
    return kVXNoErr;
}

// An empty rectangle is skipped, since its origin would otherwise stretch the result. {10, 10, 5,
// 5} and {20, 0, 10, 10} give {10, 0, 20, 15}.
VXRect VXCoreFilterBrushMaskUniteBounds(const VXRect& a, const VXRect& b) {
    if (a.width <= 0 || a.height <= 0) return b;
    if (b.width <= 0 || b.height <= 0) return a;
    const int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int32_t x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return VXRect{x0, y0, x1 - x0, y1 - y0};
}

// Lays the strokes from index `from` on over what the bitmap already holds; a `from` at or past
// the end changes nothing. The bitmap is one byte per pixel in rows without padding. If a dab
// fails, the dabs before it stay in the bitmap while `touched` remains empty.
VXResult VXCoreFilterBrushMaskRender(const VXCoreFilterBrushMask* strokes, int32_t from, uint8_t* bitmap,
                                     int32_t width, int32_t height, VXRect* touched, bool withoutBlurs) {
    if (touched) *touched = VXRect{};
    if (!bitmap || width < 1 || height < 1 || from < 0) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!strokes) return kVXNoErr;
    const auto blurs = [](const VXCoreFilterBrushMaskParams& p) {
        return p.strokeKind == kVXBrushKindBlur && p.paintMode != 2;
    };
    const auto takesBlurBack = [](const VXCoreFilterBrushMaskParams& p) {
        return p.strokeKind == kVXBrushKindBlur && p.paintMode == 2;
    };
    // A blur's erase takes the earlier blurs back: it mixes toward the
    // bitmap as the strokes so far would have left it without them, which
    // is followed beside the bitmap up to the last such stroke.
    int32_t lastTakeBack = -1;
    // With the strokes paint, blur, paint, blur erase, paint the last take-back is 3, so the side
    // copy follows strokes 0 and 2 and stroke 4 goes to the bitmap alone.
    for (int32_t s = from; s < strokes->strokeCount(); ++s)
        if (takesBlurBack(strokes->strokeAt(s)->params())) lastTakeBack = s;
    const size_t n = size_t(width) * size_t(height);
    std::vector<uint8_t> unblurred;
    // The second bitmap is made only when some stroke will mix toward it; otherwise its memory and
    // the double painting are saved.
    if (lastTakeBack >= 0 && !withoutBlurs) unblurred.assign(bitmap, bitmap + n);
    VXRect all{};
    for (int32_t s = from; s < strokes->strokeCount(); ++s) {
        const VXCoreFilterRadialGradientStroke* stroke = strokes->strokeAt(s);
        const VXCoreFilterBrushMaskParams& p = stroke->params();
        if (withoutBlurs && (blurs(p) || takesBlurBack(p))) continue;
        const bool followUnblurred = !unblurred.empty() && s < lastTakeBack && !blurs(p) && !takesBlurBack(p);
        // With the blurs left out, the bitmap is itself the state without them and serves as the
        // original.
        const uint8_t* original = withoutBlurs ? bitmap : unblurred.empty() ? nullptr : unblurred.data();
        // Each stroke is laid as one (as it was painted), beside the bitmap
        // without blurs as well.
        VXEffectsBrushStroke painted, paintedUnblurred;
        for (int32_t i = 0; i < stroke->elementCount(); ++i) {
            VXRect changed{};
            const VXEffectsBrushDab dab = stroke->dabAt(i);
            if (VXResult err = painted.addDab(bitmap, width, height, p.strokeKind, p.modeCode(), p.amount,
                                              dab, original, &changed))
                return VX_LOG_EVENT(err);
            if (followUnblurred)
                paintedUnblurred.addDab(unblurred.data(), width, height, p.strokeKind, p.modeCode(), p.amount,
                                        dab, nullptr, &changed);
            all = VXCoreFilterBrushMaskUniteBounds(all, changed);
        }
    }
    if (touched) *touched = all;
    return kVXNoErr;
}
