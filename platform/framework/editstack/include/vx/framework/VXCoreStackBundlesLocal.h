#pragma once
// The local adjustments of the adjustment group: bundles whose result
// reaches the photo only where the user painted or placed their mask. A
// local adjustment's mask starts empty and then covers nothing (unlike the
// effects' masks, which cover everything until shaped); brush strokes,
// bugs, line masks and the colour range reveal it.
//
//   VXCoreStackBundleAdjustment: the oldest kind: the tone enhancer
//     (exposure, contrast, highlights, shadows, structure, noise) and the
//     colour enhancer (temperature, tint, saturation, vibrance, painting
//     with a colour) as its two stack items.
//   VXCoreStackBundleAdjustmentRaw: one item, VXCoreFilterAdjustmentRaw
//     (VXCoreFilterDevelop.h for its keys), the previous generation.
//   VXCoreStackBundleAdjustmentNew: one item, VXCoreFilterAdjustmentNew,
//     the current one (the same keys).
//
// The paint colour is red, green and blue as shown (sRGB, 0 ... 1), with
// alpha 1: painting is always opaque.

#include "vx/core/VXColor.h"
#include "vx/framework/VXCoreStackNode.h"

class VXCoreStackBundleLocalAdjustment : public VXCoreStackBundle {
public:
    bool maskHidesWhenEmpty() const override { return true; }
    // The stack item that paints with a colour.
    virtual VXCoreStackItem* paintStackItem() const = 0;
    VXColor paintColor() const;
    // Alpha is ignored (kept at 1).
    void setPaintColor(const VXColor& color);
    bool paintsWithColor() const;
    int32_t paintMode() const;

protected:
    VXCoreStackBundleLocalAdjustment(const char* paintOnKey, const char* paintModeKey,
                                     const char* paintColorKey);
    ~VXCoreStackBundleLocalAdjustment() override = default;
    const char* mPaintOnKey;
    const char* mPaintModeKey;
    const char* mPaintColorKey;
};

class VXCoreStackBundleAdjustment : public VXCoreStackBundleLocalAdjustment {
public:
    VXCoreStackBundleAdjustment();
    VXCoreStackItem* toneStackItem() const { return stackItemAtIndex(0); }
    VXCoreStackItem* colorStackItem() const { return stackItemAtIndex(1); }
    VXCoreStackItem* paintStackItem() const override { return colorStackItem(); }

protected:
    ~VXCoreStackBundleAdjustment() override = default;
};

class VXCoreStackBundleAdjustmentRaw : public VXCoreStackBundleLocalAdjustment {
public:
    VXCoreStackBundleAdjustmentRaw();
    VXCoreStackItem* adjustmentStackItem() const { return stackItemAtIndex(0); }
    VXCoreStackItem* paintStackItem() const override { return adjustmentStackItem(); }
    // An amount by its key ("AdjustmentRawExposure", ...), for settings
    // brought over from other programs; kept inside its range.
    float amount(const char* key) const;
    void setAmount(const char* key, float value);

protected:
    explicit VXCoreStackBundleAdjustmentRaw(const char* filterClass);
    ~VXCoreStackBundleAdjustmentRaw() override = default;
};

class VXCoreStackBundleAdjustmentNew : public VXCoreStackBundleAdjustmentRaw {
public:
    VXCoreStackBundleAdjustmentNew();

protected:
    ~VXCoreStackBundleAdjustmentNew() override = default;
};
