#pragma once
// A layer's own bundle: how the layer mixes with the layers below it beyond
// its opacity and blend mode. It lives in the layer group of the layer's
// stack (one at most, fixed), so it is saved, copied and undone with the
// stack's other settings; a stack without one (every stack saved before
// layers had one) composites as it always did.
//
// Its blending-options item limits where the layer shows by what lies below
// it ("Apply To" ranges and the protections); its mask group (density,
// feather, levels, luminosity, colour range, inversion) hides parts of the
// layer by the layer's own pixels. The item's opacity and blend mode are
// not used: a layer's opacity and blend mode are the layer's own
// (VXCoreStackLayer::opacity, ::blendMode), saved with the layered file.
//
// The bundle changes nothing in its stack's own render: the document's
// composite of its layers applies it.

#include <vector>

#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/VXCoreStackNode.h"

class VXCoreStackCtrlr;

class VXCoreStackBundleLayer : public VXCoreStackBundle {
public:
    VXCoreStackBundleLayer();

    // The blending-options item (borrowed) or null.
    VXCoreStackItem* blendingOptionsStackItem() const;
    // The item's limits (none without the item or while the bundle is off).
    VXEffectsBlendLimits blendLimits() const;
    // Whether the limits or the mask hide anything.
    bool limitsAnything() const;
    bool masksAnything() const;
    // The mask's coverage of the layer's render `layerImage` made at
    // `scale` (the render's complete scale factor): one value a pixel of
    // its bounds, row by row; empty when the mask covers everything.
    VXResult layerCoverage(VXCoreImage* layerImage, float scale, std::vector<float>* coverage);

    // Passes the stack's image through.
    VXResult createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                VXCoreImage** outImage) override;
    bool canDisable() const override { return false; }

    // The layer bundle of a stack (borrowed), or null when it has none.
    static VXCoreStackBundleLayer* of(const VXCoreStackCtrlr* stack);
    // The stack's layer bundle, made (with its group) when it has none; the
    // stack's target stays. 1005 for a stack that has no layer group.
    static VXResult make(VXCoreStackCtrlr* stack, VXCoreStackBundleLayer** outBundle);

protected:
    ~VXCoreStackBundleLayer() override = default;
};
