#pragma once
// Brush strokes as data: what a brush tool painted into a mask, kept as the
// mask's elements so the mask's bitmap can be made again from them.
//
// A stroke (VXCoreFilterRadialGradientStroke) is its parameters (kind,
// mode, amount, flow, the brush's feather ...) and its dabs, each a round
// element: centre, inner and outer radius, opacity and the keyboard
// modifiers of its event, in image pixels at 100 % (times the stroke's
// scale factor). A brush mask filter (VXCoreFilterBrushMask) is strokes in
// the order they were painted.
//
// The mask's brush mask (VXCoreStackMaskBundleBrush) is the mask settings'
// "MaskBrush" entry: the painted strokes and the bitmap they were painted
// on (the base). The mask's "MaskBitmap" is the strokes' rendering: the
// base with every stroke after the first `baseHolds` laid over it in turn
// (those first ones are in the base already: strokes that cannot be laid
// again to the same bytes, the smart brush's that read the photo as it was
// shown, and strokes before a change to the whole bitmap). A mask written by
// a build before strokes were kept has a "MaskBitmap" alone: it is read as
// it always was.
//
// Counted (CBaseCore); GUI thread only.

#include <QString>

#include <cstdint>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/imaging/VXImagingTypes.h"

// What a brush tool fills at the press; the defaults stand for what it
// leaves alone.
struct VXCoreFilterBrushMaskParams {
    int32_t paintMode = 1; // 0 paint out, 1 paint in, 2 erase
    VXRectF imageRect{};   // the photo at 100 %
    double opacity = 1.0;
    double flow = 1.0; // multiplies every element's opacity
    double angle = 0;
    double spacing = 0;
    QString customBrush;
    bool smartBrush = false;
    double smartThreshold = 0;
    double smartTransition = 0;
    bool constrain = false; // Shift held at the press
    int32_t strokeKind = 0; // VXEffectsBrushKind
    double amount = 1.0;    // the chisel's pixels, the blur's sigma
    double magnification = 1.0;
    QString renderID;
    // The share of the outer radius that fades (0 … 1); negative: each
    // element's inner and outer radius tell it.
    double feather = -1;

    // The mode's four-character code for the dab kernels and back.
    uint32_t modeCode() const;
    static int32_t paintModeOfCode(uint32_t code);
    bool operator==(const VXCoreFilterBrushMaskParams& other) const;
};

struct VXCoreFilterStrokeElement {
    double x = 0, y = 0;
    double innerRadius = 0, outerRadius = 0;
    double opacity = 1;
    // The share of the outer radius that fades, as it was painted (the
    // inner radius alone would lose its last bits); negative: from the
    // radii.
    double feather = -1;
    uint32_t modifiers = 0; // Qt::KeyboardModifiers
    bool operator==(const VXCoreFilterStrokeElement& o) const {
        return x == o.x && y == o.y && innerRadius == o.innerRadius && outerRadius == o.outerRadius &&
               opacity == o.opacity && feather == o.feather && modifiers == o.modifiers;
    }
};

class VXCoreFilterRadialGradientStroke : public CBaseCore {
public:
    VXCoreFilterRadialGradientStroke() = default;
    explicit VXCoreFilterRadialGradientStroke(const VXCoreFilterBrushMaskParams& params) : mParams(params) {}

    const VXCoreFilterBrushMaskParams& params() const { return mParams; }
    void setParams(const VXCoreFilterBrushMaskParams& params) { mParams = params; }

    // A radius given with the brush's feather (0 … 1) as the element keeps
    // it: the soft edge lies inside the outer radius, so the radius stays
    // as it is (negative or not a number: 0).
    static double resizeAsFeather(double radius, double feather);

    int32_t elementCount() const { return int32_t(mElements.size()); }
    // The element at `index` times the scale factor; a zero element out of
    // range.
    VXCoreFilterStrokeElement elementAt(int32_t index) const;
    // Stores `element` (given times the scale factor) at `index`; out of
    // range does nothing.
    void setElementAt(int32_t index, const VXCoreFilterStrokeElement& element);
    void addElement(const VXCoreFilterStrokeElement& element) { mElements.push_back(element); }
    const std::vector<VXCoreFilterStrokeElement>& elements() const { return mElements; }
    // Coordinates and radii are kept at 100 % and handed out times this
    // (1 by default; the healing brush records at the view's scale).
    double scaleFactor() const { return mScale; }
    void setScaleFactor(double scale);
    // The bounds of every element's outer circle (times the scale factor).
    VXRectF bounds() const;
    // The dab the kernels paint for an element at 100 %.
    VXEffectsBrushDab dabAt(int32_t index) const;
    static VXEffectsBrushDab dabOf(const VXCoreFilterBrushMaskParams& params,
                                   const VXCoreFilterStrokeElement& element);
    // Whether laying the stroke again gives the bytes it painted (the smart
    // brush's read the photo as it was shown).
    bool replayable() const { return !mParams.smartBrush; }

    // A new dictionary (the caller releases it) and back; 1005 for settings
    // that cannot be read (nothing changes then).
    CFMutableDictionaryRef createInfo() const;
    VXResult loadInfo(CFDictionaryRef info);
    VXCoreFilterRadialGradientStroke* createCopy() const;
    bool operator==(const VXCoreFilterRadialGradientStroke& other) const;

protected:
    ~VXCoreFilterRadialGradientStroke() override = default;

private:
    VXCoreFilterBrushMaskParams mParams;
    std::vector<VXCoreFilterStrokeElement> mElements;
    double mScale = 1;
};

class VXCoreFilterBrushMask : public CBaseCore {
public:
    VXCoreFilterBrushMask() = default;
    int32_t strokeCount() const { return int32_t(mStrokes.size()); }
    // Borrowed; null out of range.
    VXCoreFilterRadialGradientStroke* strokeAt(int32_t index) const;
    // Retains the stroke; null does nothing.
    void appendStroke(VXCoreFilterRadialGradientStroke* stroke);
    // Copies of `other`'s strokes after these (null does nothing).
    VXResult appendStrokes(const VXCoreFilterBrushMask* other);
    void removeAllStrokes();
    double scaleFactor() const { return mScale; }
    void setScaleFactor(double scale);
    // An independent copy (one reference for the caller).
    VXCoreFilterBrushMask* createCopy() const;
    // An array of the strokes' dictionaries (the caller releases it) and
    // back (1005 for one that cannot be read: nothing changes then).
    CFMutableArrayRef createInfo() const;
    VXResult loadInfo(CFArrayRef strokes);

protected:
    ~VXCoreFilterBrushMask() override;

private:
    std::vector<VXCoreFilterRadialGradientStroke*> mStrokes;
    double mScale = 1;
};

// Lays `strokes` (from the first `from`) over `bitmap` in turn (`width` x
// `height` 8-bit coverage). A blur stroke's erase takes the earlier blur
// strokes back: it mixes toward the bitmap as the strokes from `from` on
// would have left it without any blur. `withoutBlurs` lays the strokes but
// the blurs (that bitmap). `touched` (optional) receives the bounds of
// every pixel that changed. 1005 for bad arguments.
VXResult VXCoreFilterBrushMaskRender(const VXCoreFilterBrushMask* strokes, int32_t from, uint8_t* bitmap,
                                     int32_t width, int32_t height, VXRect* touched = nullptr,
                                     bool withoutBlurs = false);
// The smallest rectangle holding both (an empty one holds nothing).
VXRect VXCoreFilterBrushMaskUniteBounds(const VXRect& a, const VXRect& b);
