#pragma once
// A line mask of a bundle's mask: an outline (VXLineMaskShape, image pixels
// at 100 %) whose inside, or with invert its outside, the mask covers; paint
// in adds it to the mask, paint out takes it away; opacity 0 ... 1; feather
// in percent (100: a soft edge a tenth of the photo's shorter side wide).
// Each has a unique id that survives an undo, so a tool editing one finds
// it again.
//
// The mask keeps them in its info as "LineMasks" ({Width, Height, Lines:
// [{UniqueID, Shape, Invert, PaintIn, Opacity, Feather}]}); the edit-stack
// controller's addLineMask ... maskBundleWithUniqueID edit them
// (VXCoreStackCtrlr.h).
//
// Counted (CBaseCore); GUI thread only.

#include <QString>

#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/effects/VXEffectsMaskLine.h"
#include "vx/framework/VXLineMaskShape.h"

class VXCoreStackMaskBundleLine : public CBaseCore {
public:
    VXCoreStackMaskBundleLine(); // a fresh unique id

    void setShape(const VXLineMaskShape& shape) { mShape = shape; }
    const VXLineMaskShape& shape() const { return mShape; }
    VXLineMaskShape& shape() { return mShape; }
    void setInvert(bool on) { mInvert = on; }
    bool invert() const { return mInvert; }
    void setPaintMode(bool paintIn) { mPaintIn = paintIn; }
    bool paintMode() const { return mPaintIn; }
    void setOpacity(float fraction);
    float opacity() const { return mOpacity; }
    int32_t opacityPercent() const;
    void setFeather(float percent);
    float feather() const { return mFeather; }
    int32_t featherPercent() const;
    const QString& uniqueID() const { return mUniqueID; }

    // The settings (unique id included) equal.
    bool sameAs(const VXCoreStackMaskBundleLine& other) const;
    // Takes over the other's settings, keeping this object (and its id).
    void loadFrom(const VXCoreStackMaskBundleLine& other);

    CFDictionaryRef createDictionary() const;
    // Null for a dictionary that cannot be read (logged): a missing or
    // unreadable shape, numbers out of range or not finite.
    static VXCoreStackMaskBundleLine* createFromDictionary(CFDictionaryRef dictionary);

    // What the render draws, for a photo of w x h at 100 %.
    VXEffectsMaskLine maskLine(double width100, double height100) const;

protected:
    ~VXCoreStackMaskBundleLine() override = default;

private:
    VXLineMaskShape mShape;
    bool mInvert = false;
    bool mPaintIn = true;
    float mOpacity = 1;
    float mFeather = 0;
    QString mUniqueID;
};

// Reads a mask's "LineMasks" entry for the render; false when it cannot be
// read (the mask then covers nothing).
bool VXCoreStackReadLineMasks(CFTypeRef entry, std::vector<VXEffectsMaskLine>* out);
