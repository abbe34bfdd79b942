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
// mask (the view redraws), end() keeps the stroke's elements in the mask's
// brush mask (VXCoreFilterBrushMask.h) beside the bitmap they painted, and
// leaves the mask before and after the stroke on the bundle
// (strokeBefore, strokeAfter) for its undo step. A stroke that cannot end
// puts the mask from before the stroke back, so no change stays
// unrecorded. GUI thread only.

#include <QString>

#include <cstdint>
#include <vector>

#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/framework/VXCoreFilterBrushMask.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackLayerCmd.h"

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
// The bundle's mask as it covers the photo at the model size: its sources,
// restrictions and shaping (feather, levels, density, invert) all applied,
// as its render at 100 % mixes through it. The same errors.
VXResult VXCoreStackReadMaskCoverage(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                     VXCoreStackMaskBitmap* out);
// Writes the bitmap as the mask's painted source (its gradients and
// restrictions now live in the bitmap) and invalidates the bundle.
VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    const VXCoreStackMaskBitmap& bitmap);
// The same, taking the bytes over (`bitmap` is left empty): no copy.
// The mask's brush strokes are kept, all of them now in the bitmap.
VXResult VXCoreStackWriteMaskBitmap(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    VXCoreStackMaskBitmap&& bitmap);

// A mask's brush mask: the strokes painted on it and the bitmap they were
// painted on (its "MaskBrush" entry; VXCoreFilterBrushMask.h). Counted.
class VXCoreStackMaskBundleBrush : public CBaseCore {
public:
    VXCoreStackMaskBundleBrush(int32_t width, int32_t height);
    // The brush mask of a mask's settings (one reference), or null when
    // they hold none or it cannot be read (logged).
    static VXCoreStackMaskBundleBrush* createFromInfo(CFDictionaryRef maskInfo);
    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    // The strokes, borrowed; a new copy for the caller; replaced (retained,
    // null: none). Replacing them drops the base unless some are left to
    // lay over it.
    VXCoreFilterBrushMask* filter() const { return mFilter; }
    VXCoreFilterBrushMask* createBrushMaskFilter() const { return mFilter->createCopy(); }
    void setFilter(VXCoreFilterBrushMask* filter);
    // How many of the first strokes the base holds already.
    int32_t baseHolds() const { return mBaseHolds; }
    bool hasStrokesToLay() const { return mBaseHolds < mFilter->strokeCount(); }
    // The bitmap the strokes after baseHolds are laid on: all one level
    // (`fill`), or its bytes (shared, width x height).
    void setBase(int32_t fill);
    void setBase(std::shared_ptr<const std::vector<uint8_t>> bytes);
    // Every stroke so far is in the bitmap (which then stands as the base).
    void holdAll();
    // The base with the strokes to lay laid over it (`withoutBlurs`: but
    // the blur strokes); 1005 without a base.
    VXResult render(VXCoreStackMaskBitmap* out, bool withoutBlurs = false) const;
    // The "MaskBrush" entry (the caller releases it).
    CFMutableDictionaryRef createInfo() const;

protected:
    ~VXCoreStackMaskBundleBrush() override;

private:
    int32_t mWidth = 0, mHeight = 0;
    VXCoreFilterBrushMask* mFilter = nullptr;
    int32_t mBaseHolds = 0;
    int32_t mBaseFill = -1; // -1: the bytes
    std::shared_ptr<const std::vector<uint8_t>> mBaseBytes;
};

// A mask built from Keep and Drop strokes (the quick mask's): its pixels,
// which become the mask's painted source ("MaskBitmap"), and its
// "MaskQuickMask" entry beside them, which records what the mask was built
// from: "KeepStrokes" and "DropStrokes" (arrays as the brush mask's strokes,
// each absent when there were none) and "RefineEdge" (whether the edge was
// refined to the photo). The entry stays through later edits of the bitmap
// (the refine and mask brushes work on the mask as built); a mask made
// anew (reset, luminosity, a found sky) has none. Settings saved before
// the entry existed read as a mask without one. Counted.
class VXCoreStackMaskBundleColor : public CBaseCore {
public:
    VXCoreStackMaskBundleColor() = default;
    // The record of a mask's settings (one reference), or null when they
    // hold none or it cannot be read (logged); it has no pixels.
    static VXCoreStackMaskBundleColor* createFromInfo(CFDictionaryRef maskInfo);
    // The mask's coverage over the stack's model size, 0 ... 255 a pixel.
    void setPixels(VXCoreStackMaskBitmap&& pixels) { mPixels = std::move(pixels); }
    const VXCoreStackMaskBitmap& pixels() const { return mPixels; }
    // The strokes the mask was built from (borrowed, null: none); the
    // setters keep a copy.
    VXCoreFilterBrushMask* keepBrushMask() const { return mKeep; }
    VXCoreFilterBrushMask* dropBrushMask() const { return mDrop; }
    void setKeepBrushMask(const VXCoreFilterBrushMask* strokes);
    void setDropBrushMask(const VXCoreFilterBrushMask* strokes);
    bool refineEdge() const { return mRefineEdge; }
    void setRefineEdge(bool on) { mRefineEdge = on; }
    // Writes the pixels (taken over) as the whole of the bundle's mask, its
    // painted source with the record beside them (the mask's earlier
    // sources, shaping and brush strokes go; the mask is made when missing),
    // and drops the bundle's cached output. 1005 for a null controller or
    // bundle, or pixels not of the model's size (nothing changes then).
    VXResult savePixels(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle);
    // The "MaskQuickMask" entry (the caller releases it).
    CFMutableDictionaryRef createInfo() const;

protected:
    ~VXCoreStackMaskBundleColor() override;

private:
    VXCoreStackMaskBitmap mPixels;
    VXCoreFilterBrushMask* mKeep = nullptr;
    VXCoreFilterBrushMask* mDrop = nullptr;
    bool mRefineEdge = false;
};

// The strokes of the bundle's brush mask: a new copy for the caller, or
// null when its mask has no brush mask or no stroke in it.
VXCoreFilterBrushMask* VXCoreStackCreateBrushStrokes(const VXCoreStackBundle* bundle);
// Makes `strokes` (copied) the bundle's brush mask, laid over an empty
// bitmap, and its painted source (the mask is made when missing); null or
// no stroke takes the painted source and the brush mask away. The cached
// output is dropped. 1005 for a null controller or bundle or a stack
// without size.
VXResult VXCoreStackSetBrushStrokes(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                                    const VXCoreFilterBrushMask* strokes);

// The undo step of the stroke that just ended on `bundle`: its mask before
// and after (the bundle's strokeBefore and strokeAfter, which are cleared),
// applied, with the text of the stroke's kind. Null in `outCommand` when
// the stroke changed nothing. 1005 for null arguments.
VXResult VXCoreStackCreateStrokeStep(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind,
                                     VXCoreStackCmd** outCommand);

class VXCoreStackMaskStroke {
public:
    VXCoreStackMaskStroke();
    ~VXCoreStackMaskStroke();
    VXCoreStackMaskStroke(const VXCoreStackMaskStroke&) = delete;
    VXCoreStackMaskStroke& operator=(const VXCoreStackMaskStroke&) = delete;

    // Starts a stroke on the bundle's mask with the tool's parameters
    // (kind, mode, amount, flow, feather ...).
    VXResult begin(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle,
                   const VXCoreFilterBrushMaskParams& params);
    // The same with the parameters' defaults but for a kind
    // (VXEffectsBrushKind), a mode code and `amount` (the chisel's pixels or
    // the blur's sigma).
    VXResult begin(VXCoreStackCtrlr* ctrlr, VXCoreStackBundle* bundle, int32_t kind, uint32_t mode,
                   double amount);
    bool active() const { return mCtrlr != nullptr; }
    VXCoreStackCtrlr* ctrlr() const { return mCtrlr; }
    VXCoreStackBundle* bundle() const { return mBundle; }
    int32_t kind() const { return mKind; }
    uint32_t mode() const { return mMode; }
    // The smart brush's photo for this stroke's paint dabs (3 bytes a
    // pixel, `width` x `height`, any scale: it is stretched over the
    // bitmap); kept until the stroke ends. An empty buffer turns it off.
    // A stroke painted with it is kept in the base (it read the photo as
    // it was shown).
    void setGuide(std::vector<uint8_t> rgb, int32_t width, int32_t height, double threshold,
                  double transition);
    bool hasGuide() const { return mGuide.valid(); }
    // One element into the working bitmap and the stroke (centre and radii
    // at 100 %).
    VXResult addElement(const VXCoreFilterStrokeElement& element);
    // One dab (its opacity times the stroke's flow).
    VXResult addDab(const VXEffectsBrushDab& dab);
    // The stroke as recorded so far (borrowed; null when none is open).
    const VXCoreFilterRadialGradientStroke* recorded() const { return mRecorded; }
    // The bounds of every pixel the stroke changed so far (100 %).
    VXRect touched() const { return mTouched; }
    int32_t dabCount() const { return mDabs; }
    // The working bitmap into the mask.
    VXResult flush();
    // Ends the stroke: its elements join the mask's brush mask, and the
    // bundle holds the mask before and after it (none when no pixel
    // changed). On failure the mask from before is back (logged).
    VXResult end();
    // end() and the stroke's undo step (VXCoreStackCreateStrokeStep); a
    // null `outCommand` takes the stroke back (no step could record it).
    VXResult end(VXCoreStackCmd** outCommand);
    // Ends the stroke with the mask from before it put back.
    void cancel();
    const VXCoreStackMaskBitmap& bitmap() const { return mWorking; }

private:
    enum class BrushEntry { Keep, Set };
    VXResult flush(bool last);
    VXResult write(bool last, BrushEntry entry);
    void clear();

    VXCoreStackCtrlr* mCtrlr = nullptr; // retained while active
    VXCoreStackBundle* mBundle = nullptr;
    VXCoreStackMaskBitmap mWorking;
    VXEffectsBrushStroke mPainted;                         // the dabs on mWorking, laid as one stroke
    std::shared_ptr<const std::vector<uint8_t>> mOriginal; // for a blur's erase and the base
    int32_t mOriginalFill = -1;                            // the bitmap before was all this level
    VXCoreStackMaskBundleBrush* mBrush = nullptr;
    VXCoreFilterRadialGradientStroke* mRecorded = nullptr;
    bool mHadMask = false;
    bool mWritten = false;
    int32_t mKind = 0;
    uint32_t mMode = 0;
    double mAmount = 0;
    VXRect mTouched{};
    int32_t mDabs = 0;
    bool mDirty = false;
    std::vector<uint8_t> mGuidePixels;
    VXEffectsBrushGuide mGuide;
};

// A paint stroke on a document layer's own mask (VXCoreStackLayer::
// layerMask), the masking brush's road where no filter that takes a mask
// is targeted: dabs at points of the document as it shows (at 100 %) paint
// the mask where the layer lies under them, painting in showing the layer
// (white), painting out hiding it (black), erasing bringing back the mask
// as it was before the stroke. The mask keeps its size, depth and the
// orientation it is stored in; pixels the stroke did not reach keep their
// values exactly. flush() hands the painted mask to the layer (the view
// redraws), end() gives the stroke's undo step with the masks before and
// after it (VXCoreStackUndoCmdLayerMask). GUI thread only.
class VXCoreStackLayerMaskStroke {
public:
    VXCoreStackLayerMaskStroke() = default;
    ~VXCoreStackLayerMaskStroke();
    VXCoreStackLayerMaskStroke(const VXCoreStackLayerMaskStroke&) = delete;
    VXCoreStackLayerMaskStroke& operator=(const VXCoreStackLayerMaskStroke&) = delete;

    // 1026 for a layer without a mask or not in `doc`; 1025 where the
    // document lays the layer out in a way the stroke cannot follow.
    VXResult begin(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                   const VXCoreFilterBrushMaskParams& params);
    bool active() const { return mLayer != nullptr; }
    VXCoreStackLayer* layer() const { return mLayer; }
    // One element at a point of the document as it shows (centre and radii
    // at 100 %).
    VXResult addElement(const VXCoreFilterStrokeElement& element);
    VXResult flush();
    // Ends the stroke; `outCommand` gets its step (applied), or null when no
    // pixel changed.
    VXResult end(VXCoreStackLayerCmd::Changed changed, VXCoreStackUndoCmdLayerMask** outCommand);
    // Ends the stroke with the mask from before it put back.
    void cancel();

private:
    void clear();

    VXCoreStackDocCtrlr* mDoc = nullptr; // retained while active
    VXCoreStackLayer* mLayer = nullptr;  // retained while active
    VXImageRef mBefore = nullptr;        // the layer's mask at the press (retained)
    VXCoreFilterBrushMaskParams mParams;
    VXEffectsHomography mToMask; // document as shown -> the mask as shown
    double mRadiusScale = 1;
    int32_t mWidth = 0, mHeight = 0;   // the mask as shown
    int32_t mToStored = 0;             // the turn from the mask as shown to as stored
    std::vector<uint8_t> mWorking;     // the mask as shown, 8 bits
    VXEffectsBrushStroke mPainted;     // the dabs on mWorking, laid as one stroke
    std::vector<uint8_t> mOriginal;    // the same before the stroke
    std::vector<uint16_t> mOriginal16; // its samples before the stroke, 16 bits
    bool mDirty = false;
    bool mChanged = false;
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
