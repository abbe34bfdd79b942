#pragma once
// Brush work on a bundle's mask: strokes of dabs (paint, chisel, blur) and
// the refinements of a whole mask, each one undo step.
//
// The brushes work on the mask's painted bitmap at 100 % over the stack's
// model size. A mask that has only gradients (or no source at all: it
// covers everything) is rasterised into that bitmap first, so the
// brushes refine what the user sees; its restrictions (luminosity, colour
// range) and shaping stay settings and apply on top. The bitmap is part of
// the mask's settings, so archives and the undo step's before and after
// masks carry the strokes.
//
// A stroke keeps a working copy: dabs change it, flush() hands it to the
// mask (the view redraws), end() makes the undo step. A stroke that
// cannot make its step puts the mask from before the stroke back, so no
// change stays unrecorded. GUI thread only.

#include <QString>

#include <cstdint>
#include <vector>

#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/framework/VXCoreStackCmd.h"

struct VXCoreStackMaskBitmap {
    std::vector<uint8_t> data;
    int32_t width = 0;
    int32_t height = 0;
    bool isEmpty() const { return data.empty(); }
};

// The bundle's coverage as a bitmap over the model size: its painted
// sources with the luminosity and colour-range restrictions baked in (read
// from what the bundle receives), before the mask's shaping. 1005 for a null
// controller or bundle or a stack without size; 1025 for a bundle without
// mask support.
VXResult VXCoreStackReadMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                   VXCoreStackMaskBitmap* out);
// Writes the bitmap as the mask's painted source (its gradients and
// restrictions now live in the bitmap) and invalidates the bundle.
VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    const VXCoreStackMaskBitmap& bitmap);
// The same, taking the bytes over (`bitmap` is left empty): no copy.
VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    VXCoreStackMaskBitmap&& bitmap);

class VXCoreStackMaskStroke {
public:
    VXCoreStackMaskStroke();
    ~VXCoreStackMaskStroke();
    VXCoreStackMaskStroke(const VXCoreStackMaskStroke&) = delete;
    VXCoreStackMaskStroke& operator=(const VXCoreStackMaskStroke&) = delete;

    // Starts a stroke of a kind (VXEffectsBrushKind) and mode on the
    // bundle's mask; `amount` is the chisel's pixels or the blur's sigma.
    VXResult begin(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind, uint32_t mode,
                   double amount);
    bool active() const { return mCtrlr != nullptr; }
    VXCoreStackCtrlr* ctrlr() const { return mCtrlr; }
    int32_t kind() const { return mKind; }
    uint32_t mode() const { return mMode; }
    // The smart brush's photo for this stroke's paint dabs (3 bytes a
    // pixel, `width` x `height`, any scale: it is stretched over the
    // bitmap); kept until the stroke ends. An empty buffer turns it off.
    void setGuide(std::vector<uint8_t> rgb, int32_t width, int32_t height, double threshold,
                  double transition);
    bool hasGuide() const { return mGuide.valid(); }
    // One dab into the working bitmap (centre and radius at 100 %).
    VXResult addDab(const VXEffectsBrushDab& dab);
    // The bounds of every pixel the stroke changed so far (100 %).
    VXRect touched() const { return mTouched; }
    int32_t dabCount() const { return mDabs; }
    // The working bitmap into the mask.
    VXResult flush();
    // Ends the stroke: its undo step (applied: its first redo changes
    // nothing), or null when no pixel changed. The caller pushes it.
    VXResult end(VXCoreStackCmd** outCommand);
    // Ends the stroke with the mask from before it put back.
    void cancel();
    const VXCoreStackMaskBitmap& bitmap() const { return mWorking; }

private:
    VXResult flush(bool last);
    void clear();

    VXCoreStackCtrlr* mCtrlr = nullptr; // retained while active
    VXCoreStackBundle* mBundle = nullptr;
    VXCoreStackCmd* mCommand = nullptr; // the step being recorded
    VXCoreStackMaskBitmap mWorking;
    std::vector<uint8_t> mOriginal;
    int32_t mKind = 0;
    uint32_t mMode = 0;
    double mAmount = 0;
    VXRect mTouched{};
    int32_t mDabs = 0;
    bool mDirty = false;
    std::vector<uint8_t> mGuidePixels;
    VXEffectsBrushGuide mGuide;
};

// The whole of a bundle's mask refined at once, done; `outCommand`
// receives its step (applied). -1 with no controller or bundle (nothing
// done, nothing to push).
// The make… calls give the refined bitmap alone, changing nothing.
struct VXCoreStackMaskBundleBlur {
    // "Blur Entire Mask": a Gaussian of sigma `amount` over the coverage.
    static VXResult blurEntireImage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, double amount,
                                    VXCoreStackCmd** outCommand);
    static VXResult makeBlurMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, double amount,
                                 VXCoreStackMaskBitmap* outBitmap);
};
struct VXCoreStackMaskBundleChisel {
    // "Chisel Entire Mask": `amount` pixels eroded ('pOUT') or dilated
    // ('ptIN').
    static VXResult chiselEntireImage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, double amount,
                                      uint32_t mode, VXCoreStackCmd** outCommand);
    static VXResult makeChiselMask(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, double amount,
                                   uint32_t mode, VXCoreStackMaskBitmap* outBitmap);
};
