/*
 * Replays quick mask steps by handing the tool stored stroke sets and masks, chosen by mKind. The
 * setters record the states before and after, and redo() and undo() read them back, so a step must
 * be filled before it is replayed. A stroke set left unset reaches the tool as null.
 */
#include "PCUndoCmdQuickMask.h"

namespace {

using Strokes = PCUndoCmdQuickMask::Strokes;

// Takes a further reference for the returned holder, so the caller keeps its own. Null gives an
// empty holder.
Strokes retained(VXCoreFilterBrushMask* strokes) {
    return Strokes(strokes ? VXCoreRetain(strokes) : nullptr);
}

} // namespace

PCUndoCmdQuickMask::PCUndoCmdQuickMask(int32_t kind, SXQuickMaskToolCtrlr2* tool, const QString& text,
                                       QUndoCommand* parent)
    : QUndoCommand(text, parent), mTool(tool), mKind(kind) {}

void PCUndoCmdQuickMask::setAppliedBefore(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop,
                                          const Mask& mask) {
    mAppliedKeepBefore = retained(keep);
    mAppliedDropBefore = retained(drop);
    mMaskBefore = mask;
}

void PCUndoCmdQuickMask::setAppliedAfter(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop,
                                         const Mask& mask) {
    mAppliedKeepAfter = retained(keep);
    mAppliedDropAfter = retained(drop);
    mMaskAfter = mask;
}

void PCUndoCmdQuickMask::setStrokesBefore(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop) {
    mKeepBefore = retained(keep);
    mDropBefore = retained(drop);
}

void PCUndoCmdQuickMask::setStrokesAfter(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop) {
    mKeepAfter = retained(keep);
    // createCopy() hands over a reference of its own, so the result goes into the holder without a
    // retain.
    mDropAfter = Strokes(drop ? drop->createCopy() : nullptr);
}

void PCUndoCmdQuickMask::redo() {
    if (mSkipFirstRedo) {
        mSkipFirstRedo = false;
        return;
    }
    if (!mTool) return;
    switch (mKind) {
    case kStroke:
        // A stroke leaves the built mask as it was, so mMaskBefore serves both directions and
        // mMaskAfter is not read for this kind.
        mTool->setStrokeState(mKeepAfter.get(), mDropAfter.get(), mMaskBefore);
        break;
    case kReset:
        mTool->setAppliedState(nullptr, nullptr, nullptr);
        break;
    case kComputedMask:
        mTool->setAppliedState(mAppliedKeepAfter.get(), mAppliedDropAfter.get(), mMaskAfter);
        break;
    default:
        break;
    }
}

void PCUndoCmdQuickMask::undo() {
    if (!mTool) return;
    switch (mKind) {
    case kStroke:
        mTool->setStrokeState(mKeepBefore.get(), mDropBefore.get(), mMaskBefore);
        break;
    case kReset:
    case kComputedMask:
        mTool->setAppliedState(mAppliedKeepBefore.get(), mAppliedDropBefore.get(), mMaskBefore);
        // The strokes must follow the applied state: applying a mask empties the bundles, which
        // would discard strokes set earlier.
        mTool->setStrokeState(mKeepBefore.get(), mDropBefore.get(), mMaskBefore);
        break;
    default:
        break;
    }
}
