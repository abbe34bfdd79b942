#pragma once
// Undo commands of a document's layers, for a module's undo stack
// (KMFUndoStack): insert layers, delete a layer, move a layer, change or
// reset a layer's properties (name, visibility, opacity, blend mode). Each
// holds references to the document controller and the layers it acts on,
// so an undone insert or a done delete keeps its layer alive until the
// command is deleted. After every redo and undo the command calls its
// `changed` callback (the module re-renders and refreshes its panels).
//
// Positions count layers bottom first; an insert "at" the target index
// puts the new layers just above that layer.
//
// GUI thread only.

#include <QString>
#include <QUndoCommand>
#include <algorithm>
#include <functional>
#include <vector>

#include "vx/framework/VXCoreStackDocCtrlr.h"

class VXCoreStackLayerCmd : public QUndoCommand {
public:
    using Changed = std::function<void()>;
    VXCoreStackLayerCmd(VXCoreStackDocCtrlr* doc, Changed changed, QUndoCommand* parent = nullptr);
    ~VXCoreStackLayerCmd() override;
    VXCoreStackDocCtrlr* docCtrlr() const { return mDoc; }

protected:
    void notify() const {
        if (mChanged) mChanged();
    }
    VXCoreStackDocCtrlr* mDoc = nullptr; // one reference
    Changed mChanged;
};

class VXCoreStackUndoCmdLayerInsert : public VXCoreStackLayerCmd {
public:
    // Layers added with addLayer go in, in order, above the layer at
    // `index` (-1: at the bottom); the last one becomes the target layer.
    VXCoreStackUndoCmdLayerInsert(VXCoreStackDocCtrlr* doc, int32_t index, Changed changed);
    ~VXCoreStackUndoCmdLayerInsert() override;
    void addLayer(VXCoreStackLayer* layer);
    int32_t layerCount() const { return int32_t(mLayers.size()); }
    void redo() override;
    void undo() override;

private:
    int32_t mIndex;
    std::vector<VXCoreStackLayer*> mLayers;      // one reference each
    VXCoreStackLayer* mPreviousTarget = nullptr; // one reference
};

class VXCoreStackUndoCmdLayerDelete : public VXCoreStackLayerCmd {
public:
    // Removes the layer; the target moves to the layer below it (or the new
    // bottom layer).
    VXCoreStackUndoCmdLayerDelete(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer, Changed changed);
    ~VXCoreStackUndoCmdLayerDelete() override;
    void redo() override;
    void undo() override;

private:
    VXCoreStackLayer* mLayer = nullptr; // one reference
    int32_t mIndex = -1;
    bool mWasTarget = false;
};

class VXCoreStackUndoCmdLayerMove : public VXCoreStackLayerCmd {
public:
    VXCoreStackUndoCmdLayerMove(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer, int32_t to,
                                Changed changed);
    ~VXCoreStackUndoCmdLayerMove() override;
    void redo() override;
    void undo() override;

private:
    void moveTo(int32_t index);
    VXCoreStackLayer* mLayer = nullptr; // one reference
    int32_t mFrom = -1;
    int32_t mTo = -1;
};

// What the layers panel changes of a layer.
struct VXCoreStackLayerProperties {
    QString name;
    bool enabled = true;
    float opacity = 1.0f;
    int32_t blendMode = 0;
    static VXCoreStackLayerProperties of(const VXCoreStackLayer* layer);
    void applyTo(VXCoreStackLayer* layer) const;
    bool operator==(const VXCoreStackLayerProperties& o) const {
        return name == o.name && enabled == o.enabled && opacity == o.opacity && blendMode == o.blendMode;
    }
};

class VXCoreStackUndoCmdLayerProperties : public VXCoreStackLayerCmd {
public:
    // From the layer's properties now to `after`. Successive opacity
    // changes of the same layer (a slider drag) merge into one step.
    VXCoreStackUndoCmdLayerProperties(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                      const VXCoreStackLayerProperties& after, Changed changed);
    ~VXCoreStackUndoCmdLayerProperties() override;
    void redo() override;
    void undo() override;
    int id() const override { return mMergeable ? 0x4c617972 : -1; }
    bool mergeWith(const QUndoCommand* other) override;
    // Only commands that change nothing but the opacity merge.
    void setMergeable(bool on) { mMergeable = on; }

private:
    VXCoreStackLayer* mLayer = nullptr; // one reference
    VXCoreStackLayerProperties mBefore;
    VXCoreStackLayerProperties mAfter;
    bool mMergeable = false;
};

// A layer's scale, turn, flip and move (VXLayerTransform) from `before` to
// `after`: "Transform Layer". The transform tool pushes it already applied
// (its first redo then only notifies).
class VXCoreStackUndoCmdLayerTransform : public VXCoreStackLayerCmd {
public:
    VXCoreStackUndoCmdLayerTransform(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                     const VXLayerTransform& before, const VXLayerTransform& after,
                                     Changed changed);
    ~VXCoreStackUndoCmdLayerTransform() override;
    void redo() override;
    void undo() override;
    VXCoreStackLayer* layer() const { return mLayer; }

private:
    VXCoreStackLayer* mLayer = nullptr; // one reference
    VXLayerTransform mBefore;
    VXLayerTransform mAfter;
};

// A layer's own mask (VXCoreStackLayer::layerMask) from `before` to
// `after` (each retained; as the layer stores them): a brush stroke on the
// mask, "Mask Brush Stroke". The brush pushes it already applied (its first
// redo then only notifies).
class VXCoreStackUndoCmdLayerMask : public VXCoreStackLayerCmd {
public:
    VXCoreStackUndoCmdLayerMask(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer, VXImageRef before,
                                VXImageRef after, Changed changed);
    ~VXCoreStackUndoCmdLayerMask() override;
    void redo() override;
    void undo() override;

private:
    void put(VXImageRef mask);
    VXCoreStackLayer* mLayer = nullptr; // one reference
    VXImageRef mBefore = nullptr;       // one reference each
    VXImageRef mAfter = nullptr;
};

// A colour-fill layer's colour from what it is now to `argb`
// (0xAARRGGBB): "Edit Color Fill". `stack` (retained) is the layer's stack
// in the new colour (VXCoreStackDocBuilder::createColorFillStack); redo
// puts it in, undo puts the old one back.
class VXCoreStackUndoCmdLayerColorFill : public VXCoreStackLayerCmd {
public:
    VXCoreStackUndoCmdLayerColorFill(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer, uint32_t argb,
                                     VXCoreStackCtrlr* stack, Changed changed);
    ~VXCoreStackUndoCmdLayerColorFill() override;
    void redo() override;
    void undo() override;

private:
    void apply(VXCoreStackCtrlr* stack, uint32_t argb);
    VXCoreStackLayer* mLayer = nullptr;       // one reference
    VXCoreStackCtrlr* mBeforeStack = nullptr; // one reference
    VXCoreStackCtrlr* mAfterStack = nullptr;  // one reference
    uint32_t mBefore = 0;
    uint32_t mAfter = 0;
};

// Back to a new layer's visibility, opacity and blend mode (the name stays).
class VXCoreStackUndoCmdResetLayerProperties : public VXCoreStackUndoCmdLayerProperties {
public:
    VXCoreStackUndoCmdResetLayerProperties(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                           Changed changed);
};
