/*
 * Makes edits of a layered document undoable: adding, deleting, moving, filling, transforming and
 * masking layers, and changing their properties. A command retains the document and its layers, so
 * a layer taken out of the document stays alive for undo to put back. The state before an edit is
 * either given to or read by the constructor, or recorded by redo, so insert, delete and move need
 * a redo before their undo. QUndoStack calls redo itself when a command is pushed. The inherited
 * notify follows a change, so the owner hears of edits in both directions.
 */
#include "vx/framework/VXCoreStackLayerCmd.h"

#include <QCoreApplication>

#include "vx/core/VXLog.h"

namespace {
QString cmdText(const char* text) {
    // One fixed context serves the texts of all these commands, so a translation filed under a
    // subclass's name would not be found. Qt returns the source text when it has no translation.
    return QCoreApplication::translate("VXCoreStackLayerCmd", text);
}
} // namespace

VXCoreStackLayerCmd::VXCoreStackLayerCmd(VXCoreStackDocCtrlr* doc, Changed changed, QUndoCommand* parent)
    : QUndoCommand(parent), mDoc(VXCoreRetain(doc)), mChanged(std::move(changed)) {}

VXCoreStackLayerCmd::~VXCoreStackLayerCmd() {
    if (mDoc) mDoc->Release();
}

// ---- insert ----

VXCoreStackUndoCmdLayerInsert::VXCoreStackUndoCmdLayerInsert(VXCoreStackDocCtrlr* doc, int32_t index,
                                                             Changed changed)
    : VXCoreStackLayerCmd(doc, std::move(changed)), mIndex(index) {
    setText(cmdText("Add Layer"));
}

VXCoreStackUndoCmdLayerInsert::~VXCoreStackUndoCmdLayerInsert() {
    // Gives back the references addLayer took. After an undo they may be the last ones, and the
    // layers then go with the command.
    for (VXCoreStackLayer* layer : mLayers)
        layer->Release();
    if (mPreviousTarget) mPreviousTarget->Release();
}

// Layers go into the document in the order they are added here and the last one becomes the
// target, so these calls belong before the first redo. Null is ignored.
void VXCoreStackUndoCmdLayerInsert::addLayer(VXCoreStackLayer* layer) {
    if (layer) mLayers.push_back(VXCoreRetain(layer));
}

void VXCoreStackUndoCmdLayerInsert::redo() {
    if (!mDoc || mLayers.empty()) return;
    // A repeated redo still holds the target of the earlier run; it is let go before the current
    // one is recorded.
    if (mPreviousTarget) mPreviousTarget->Release();
    mPreviousTarget = VXCoreRetain(mDoc->targetLayer());
    // The new layers start just above mIndex: 2 in a document of five gives 3, and -1 gives 0. The
    // clamp covers a document that has become shorter than mIndex.
    int32_t at = std::clamp(mIndex + 1, 0, mDoc->layerCount());
    // The position advances only past a layer that went in, so a refused one leaves no gap before
    // the next.
    for (VXCoreStackLayer* layer : mLayers)
        if (mDoc->insertLayerAtIndex(layer, at) == kVXNoErr) ++at;
    mDoc->setTargetLayer(mLayers.back());
    notify();
}

void VXCoreStackUndoCmdLayerInsert::undo() {
    if (!mDoc) return;
    for (VXCoreStackLayer* layer : mLayers)
        mDoc->removeLayer(layer);
    // The earlier target may itself have left the document; the target then stays as the removals
    // left it.
    if (mPreviousTarget && mDoc->indexOfLayer(mPreviousTarget) >= 0) mDoc->setTargetLayer(mPreviousTarget);
    notify();
}

// ---- delete ----

VXCoreStackUndoCmdLayerDelete::VXCoreStackUndoCmdLayerDelete(VXCoreStackDocCtrlr* doc,
                                                             VXCoreStackLayer* layer, Changed changed)
    : VXCoreStackLayerCmd(doc, std::move(changed)), mLayer(VXCoreRetain(layer)) {
    setText(cmdText("Delete Layer"));
}

VXCoreStackUndoCmdLayerDelete::~VXCoreStackUndoCmdLayerDelete() {
    if (mLayer) mLayer->Release();
}

void VXCoreStackUndoCmdLayerDelete::redo() {
    if (!mDoc || !mLayer) return;
    // Looked up at each redo, since the position may differ from the last run. A result of -1 is
    // kept and makes undo do nothing, so a layer this command did not remove is not inserted by
    // it.
    mIndex = mDoc->indexOfLayer(mLayer);
    if (mIndex < 0) return;
    mWasTarget = mDoc->targetLayer() == mLayer;
    mDoc->removeLayer(mLayer);
    // The second condition covers a removal that left the document with no target although another
    // layer had been it.
    if (mWasTarget || !mDoc->targetLayer()) {
        // The layer below takes over: deleting index 3 of five leaves four, and min(2, 3) picks 2.
        // Deleting index 0 gives -1, raised to 0, which is the layer that lay above.
        const int32_t below = std::max(0, std::min(mIndex - 1, mDoc->layerCount() - 1));
        mDoc->setTargetLayer(mDoc->layerAtIndex(below));
    }
    notify();
}

void VXCoreStackUndoCmdLayerDelete::undo() {
    if (!mDoc || !mLayer || mIndex < 0) return;
    mDoc->insertLayerAtIndex(mLayer, std::min(mIndex, mDoc->layerCount()));
    // A layer that was not the target comes back without taking the target from the present one.
    if (mWasTarget) mDoc->setTargetLayer(mLayer);
    notify();
}

// ---- move ----

VXCoreStackUndoCmdLayerMove::VXCoreStackUndoCmdLayerMove(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                                         int32_t to, Changed changed)
    : VXCoreStackLayerCmd(doc, std::move(changed)), mLayer(VXCoreRetain(layer)), mTo(to) {
    setText(cmdText("Move Layer"));
}

VXCoreStackUndoCmdLayerMove::~VXCoreStackUndoCmdLayerMove() {
    if (mLayer) mLayer->Release();
}

void VXCoreStackUndoCmdLayerMove::moveTo(int32_t index) {
    // Read before the removal, which may hand the target to another layer; it is set again once
    // the layer is back.
    VXCoreStackLayer* target = mDoc->targetLayer();
    VXCoreStackLayerOwner hold(VXCoreRetain(mLayer));
    mDoc->removeLayer(mLayer);
    // The index is clamped against the count without the layer, so it means the final position:
    // with four layers, moving index 0 to 3 leaves three, and inserting at 3 puts the layer on
    // top. For the same reason undo can pass mFrom unadjusted.
    mDoc->insertLayerAtIndex(mLayer, std::clamp(index, 0, mDoc->layerCount()));
    if (target) mDoc->setTargetLayer(target);
    notify();
}

void VXCoreStackUndoCmdLayerMove::redo() {
    if (!mDoc || !mLayer) return;
    mFrom = mDoc->indexOfLayer(mLayer);
    if (mFrom < 0) return;
    moveTo(mTo);
}

void VXCoreStackUndoCmdLayerMove::undo() {
    if (!mDoc || !mLayer || mFrom < 0) return;
    moveTo(mFrom);
}

// ---- colour fill ----

VXCoreStackUndoCmdLayerColorFill::VXCoreStackUndoCmdLayerColorFill(VXCoreStackDocCtrlr* doc,
                                                                   VXCoreStackLayer* layer, uint32_t argb,
                                                                   VXCoreStackCtrlr* stack, Changed changed)
    : VXCoreStackLayerCmd(doc, std::move(changed)), mLayer(VXCoreRetain(layer)),
      mBeforeStack(VXCoreRetain(layer ? layer->imageStackCtrlr() : nullptr)),
      mAfterStack(VXCoreRetain(stack)), mBefore(layer ? layer->fillColor() : 0), mAfter(argb) {
    setText(cmdText("Edit Color Fill"));
}

VXCoreStackUndoCmdLayerColorFill::~VXCoreStackUndoCmdLayerColorFill() {
    if (mLayer) mLayer->Release();
    VXCoreRelease(mBeforeStack);
    VXCoreRelease(mAfterStack);
}

// The earlier stack and colour are read from the layer in the constructor, so the command has to
// be built before the layer changes. Without a stack, or with the layer out of the document,
// neither direction does anything.
void VXCoreStackUndoCmdLayerColorFill::apply(VXCoreStackCtrlr* stack, uint32_t argb) {
    if (!mDoc || !mLayer || !stack || mDoc->indexOfLayer(mLayer) < 0) return;
    mLayer->setImageStackCtrlr(stack);
    mLayer->setColorFill(true, argb);
    notify();
}

void VXCoreStackUndoCmdLayerColorFill::redo() {
    apply(mAfterStack, mAfter);
}

void VXCoreStackUndoCmdLayerColorFill::undo() {
    apply(mBeforeStack, mBefore);
}

// ---- orientation ----

VXCoreStackUndoCmdLayerTransform::VXCoreStackUndoCmdLayerTransform(VXCoreStackDocCtrlr* doc,
                                                                   VXCoreStackLayer* layer,
                                                                   const VXLayerTransform& before,
                                                                   const VXLayerTransform& after,
                                                                   Changed changed)
    : VXCoreStackLayerCmd(doc, std::move(changed)), mLayer(VXCoreRetain(layer)), mBefore(before),
      mAfter(after) {
    setText(cmdText("Transform Layer"));
}

VXCoreStackUndoCmdLayerTransform::~VXCoreStackUndoCmdLayerTransform() {
    if (mLayer) mLayer->Release();
}

// The stored transform replaces the layer's whole transform and is not combined with it, so
// repeated undo and redo add up no rounding.
void VXCoreStackUndoCmdLayerTransform::redo() {
    if (!mDoc || !mLayer || mDoc->indexOfLayer(mLayer) < 0) return;
    mLayer->setLayerTransform(mAfter);
    notify();
}

void VXCoreStackUndoCmdLayerTransform::undo() {
    if (!mDoc || !mLayer || mDoc->indexOfLayer(mLayer) < 0) return;
    mLayer->setLayerTransform(mBefore);
    notify();
}

// ---- mask ----

VXCoreStackUndoCmdLayerMask::VXCoreStackUndoCmdLayerMask(VXCoreStackDocCtrlr* doc, VXCoreStackLayer* layer,
                                                         VXImageRef before, VXImageRef after, Changed changed)
    : VXCoreStackLayerCmd(doc, std::move(changed)), mLayer(VXCoreRetain(layer)),
      mBefore(VXImageRetain(before)), mAfter(VXImageRetain(after)) {
    setText(cmdText("Mask Brush Stroke"));
}

VXCoreStackUndoCmdLayerMask::~VXCoreStackUndoCmdLayerMask() {
    if (mLayer) mLayer->Release();
    VXImageRelease(mBefore);
    VXImageRelease(mAfter);
}

void VXCoreStackUndoCmdLayerMask::put(VXImageRef mask) {
    if (!mDoc || !mLayer || mDoc->indexOfLayer(mLayer) < 0) return;
    // A refused mask is logged, and the notification still goes out.
    if (VXResult err = mLayer->setLayerMask(mask)) VX_LOG_EVENT(err);
    notify();
}

void VXCoreStackUndoCmdLayerMask::redo() {
    put(mAfter);
}

void VXCoreStackUndoCmdLayerMask::undo() {
    put(mBefore);
}

// ---- properties ----

VXCoreStackLayerProperties VXCoreStackLayerProperties::of(const VXCoreStackLayer* layer) {
    VXCoreStackLayerProperties p;
    // Without a layer the default values are returned, which lets the constructors below take
    // null.
    if (!layer) return p;
    p.name = layer->name();
    p.enabled = layer->enabled();
    p.opacity = layer->opacity();
    p.blendMode = layer->blendMode();
    return p;
}

void VXCoreStackLayerProperties::applyTo(VXCoreStackLayer* layer) const {
    if (!layer) return;
    layer->setName(name);
    layer->setEnabled(enabled);
    layer->setOpacity(opacity);
    layer->setBlendMode(blendMode);
}

VXCoreStackUndoCmdLayerProperties::VXCoreStackUndoCmdLayerProperties(VXCoreStackDocCtrlr* doc,
                                                                     VXCoreStackLayer* layer,
                                                                     const VXCoreStackLayerProperties& after,
                                                                     Changed changed)
    : VXCoreStackLayerCmd(doc, std::move(changed)), mLayer(VXCoreRetain(layer)),
      mBefore(VXCoreStackLayerProperties::of(layer)), mAfter(after) {
    // The first difference in this order names the step, so a change of both opacity and name
    // reads "Layer Opacity". mBefore was read from the layer just above, which is why the command
    // must be built before the new values are applied.
    if (mBefore.opacity != mAfter.opacity)
        setText(cmdText("Layer Opacity"));
    else if (mBefore.enabled != mAfter.enabled)
        setText(mAfter.enabled ? cmdText("Show Layer") : cmdText("Hide Layer"));
    else if (mBefore.blendMode != mAfter.blendMode)
        setText(cmdText("Layer Blend Mode"));
    else if (mBefore.name != mAfter.name)
        setText(cmdText("Rename Layer"));
    else
        setText(cmdText("Layer Properties"));
}

VXCoreStackUndoCmdLayerProperties::~VXCoreStackUndoCmdLayerProperties() {
    if (mLayer) mLayer->Release();
}

// The values go onto the retained layer without asking whether the document still holds it.
void VXCoreStackUndoCmdLayerProperties::redo() {
    mAfter.applyTo(mLayer);
    notify();
}

void VXCoreStackUndoCmdLayerProperties::undo() {
    mBefore.applyTo(mLayer);
    notify();
}

bool VXCoreStackUndoCmdLayerProperties::mergeWith(const QUndoCommand* other) {
    auto* next = dynamic_cast<const VXCoreStackUndoCmdLayerProperties*>(other);
    if (!next || !mMergeable || !next->mMergeable || next->mLayer != mLayer) return false;
    mAfter = next->mAfter;
    return true;
}

VXCoreStackUndoCmdResetLayerProperties::VXCoreStackUndoCmdResetLayerProperties(VXCoreStackDocCtrlr* doc,
                                                                               VXCoreStackLayer* layer,
                                                                               Changed changed)
    : VXCoreStackUndoCmdLayerProperties(
          doc, layer,
          [layer] {
              // Starting from the layer's current values keeps its name; only the three values set
              // below are reset.
              VXCoreStackLayerProperties p = VXCoreStackLayerProperties::of(layer);
              p.enabled = true;
              p.opacity = 1.0f;
              p.blendMode = 0;
              return p;
          }(),
          std::move(changed)) {
    // Replaces the text the base constructor chose from the differences.
    setText(cmdText("Reset Layer Properties"));
}
