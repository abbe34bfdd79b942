#pragma once
// Retouching strokes on an edit stack's pixels: heal (a blemish replaced by
// texture found nearby, blended in the gradient domain), clone (pixels
// copied from a fixed offset) and erase (the pixels from before any
// retouching put back), each under the stroke's feathered coverage at the
// brush's opacity. A stroke becomes one undo command holding the changed
// rectangle before and after, so undo and redo give back the pixels byte
// for byte. The retouching tools and the healing tool both go through
// here.
//
// GUI thread (the stack's pixels change between renders).

#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <vector>

#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/effects/VXEffectsWarp.h"

class VXCoreStackDocCtrlr;
class VXCoreStackLayer;

enum VXCoreStackRetouchKind : int32_t {
    kVXCoreStackRetouchHeal = 0,
    kVXCoreStackRetouchClone = 1,
    kVXCoreStackRetouchErase = 2,
};

struct VXCoreStackRetouchStroke {
    int32_t kind = kVXCoreStackRetouchClone;
    // In the stack's pixels at 100 % (its base image's coordinates).
    std::vector<VXEffectsBrushDab> dabs;
    double opacity = 1.0; // 0 ... 1
    // Clone: the source is each pixel moved by the offset. Heal: the source
    // offset when given, else searched within searchRadius pixels.
    bool hasOffset = false;
    int32_t offsetX = 0, offsetY = 0;
    int32_t searchRadius = 0;
};

class VXCoreStackCmdRetouch : public QUndoCommand {
public:
    using Changed = std::function<void()>;
    ~VXCoreStackCmdRetouch() override;
    void redo() override;
    void undo() override;
    // The rectangle changed (stack pixels) and, for a heal, the source
    // offset used.
    int32_t x() const { return mX; }
    int32_t y() const { return mY; }
    int32_t width() const { return mWidth; }
    int32_t height() const { return mHeight; }
    int32_t sourceX() const { return mSourceX; }
    int32_t sourceY() const { return mSourceY; }
    // The rectangle's pixels before and after the stroke.
    const std::vector<uint16_t>& before() const { return mBefore; }
    const std::vector<uint16_t>& after() const { return mAfter; }

private:
    friend VXResult VXCoreStackApplyRetouch(VXCoreStackCtrlr*, const VXCoreStackRetouchStroke&, Changed,
                                            VXCoreStackCmdRetouch**, QString*);
    friend VXCoreStackCmdRetouch* VXCoreStackMakeRetouchChange(VXCoreStackCtrlr*, int32_t, int32_t, int32_t,
                                                               int32_t, std::vector<uint16_t>,
                                                               std::vector<uint16_t>, Changed, bool);
    VXCoreStackCmdRetouch() = default;
    void put(const std::vector<uint16_t>& tile);

    VXCoreStackCtrlr* mStack = nullptr; // one reference
    int32_t mX = 0, mY = 0, mWidth = 0, mHeight = 0, mPlanes = 0;
    int32_t mSourceX = 0, mSourceY = 0;
    std::vector<uint16_t> mBefore, mAfter;
    Changed mChanged;
    bool mApplied = true;
};

// Where the document's render puts the target layer's pixels: the map from
// a point of the render at 100 % (its top-left pixel corner at 0, 0, as the
// view shows it) to the layer's base pixels, through the layer's place on
// the canvas (origin and transform) when the document renders its canvas,
// then back through the stack's crop (rectangle and straightening angle)
// and its turn (a mirrored orientation mirrored first). 1025 with `reason`
// set, for a layer drawn through what has no inverse here: the keystone and
// shift of the Transform pane. 1005 for missing arguments.
VXResult VXCoreStackRetouchMapFromRender(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                         VXEffectsHomography* toLayer, QString* reason);

// Applies the stroke to the stack's pixels and hands back its command,
// already applied (its first redo changes nothing; one for the caller to
// push or delete). A heal whose search finds no source clear of the
// stroke on the photo (a brush large for the photo) fills the stroke from
// its edge, with source offset 0, 0; so does a heal given that offset.
// kVXErrNotSupported, with nothing changed and no command, for a stroke
// that changes no pixel (outside the photo, an erase where nothing was
// retouched, a clone without an offset) and for a heal with nothing
// around it to heal from, which `whyNot` then says in words for the user;
// 1005 for bad arguments; 1026 without pixels.
VXResult VXCoreStackApplyRetouch(VXCoreStackCtrlr* stack, const VXCoreStackRetouchStroke& stroke,
                                 VXCoreStackCmdRetouch::Changed changed, VXCoreStackCmdRetouch** outCommand,
                                 QString* whyNot = nullptr);

// A change of a rectangle (x, y, width x height of the stack's pixels at
// 100 %) from `before` to `after` as one command (the retouch command's
// undo and redo); `applied`: the pixels are `after` already, else the
// command puts them now. Null for tiles that do not fit the rectangle.
VXCoreStackCmdRetouch* VXCoreStackMakeRetouchChange(VXCoreStackCtrlr* stack, int32_t x, int32_t y,
                                                    int32_t width, int32_t height,
                                                    std::vector<uint16_t> before, std::vector<uint16_t> after,
                                                    VXCoreStackCmdRetouch::Changed changed, bool applied);
// The stack's working pixels of a rectangle (clipped to the photo, which
// `rect` then says), interleaved 16-bit with `planes` a pixel. 1026 without
// pixels; 1005 for an empty rectangle.
VXResult VXCoreStackReadRetouchPixels(VXCoreStackCtrlr* stack, int32_t* x, int32_t* y, int32_t* width,
                                      int32_t* height, std::vector<uint16_t>* samples, int32_t* planes);
