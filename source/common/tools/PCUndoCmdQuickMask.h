#pragma once
// One step of the quick mask tool: a stroke (kind 1), a reset of the
// strokes and the mask (kind 2) or a mask newly built from the strokes
// (kind 3, "Building AI Mask"). It holds the strokes in the mask (applied
// Keep and Drop) and the mask before and after, and the Keep and Drop
// bundles' strokes before and after (counted; null: none).
//
// redo: a stroke gives the tool the bundles' strokes after it; a reset
// empties the mask and the bundles; an apply gives the tool the strokes in
// the new mask and the mask (the bundles emptied). undo: a stroke gives the
// bundles their strokes before it; a reset or an apply puts back the mask
// and its strokes, then the bundles' strokes before. Redo never builds the
// mask again. A stroke is painted when its step is pushed, so its first
// redo is skipped (setSkipFirstRedo); steps of any other kind do nothing.
//
// The steps go on the stack the tool is handed while it is current, which
// the module's Edit > Undo and Redo follow meanwhile. They hold the tool
// weakly and do nothing once it is gone. GUI thread only.

#include <QPointer>
#include <QUndoCommand>

#include "SXQuickMaskToolCtrlr2.h"

class PCUndoCmdQuickMask : public QUndoCommand {
public:
    enum Kind : int32_t { kStroke = 1, kReset = 2, kComputedMask = 3 };
    using Strokes = SXQuickMaskToolCtrlr2::Strokes;
    using Mask = SXQuickMaskToolCtrlr2::Mask;

    PCUndoCmdQuickMask(int32_t kind, SXQuickMaskToolCtrlr2* tool, const QString& text = QString(),
                       QUndoCommand* parent = nullptr);

    int32_t kind() const { return mKind; }

    // The states (each stroke set retained; null: none).
    void setAppliedBefore(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop, const Mask& mask);
    void setAppliedAfter(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop, const Mask& mask);
    void setStrokesBefore(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop);
    // The Drop strokes are kept as a copy.
    void setStrokesAfter(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop);
    void setSkipFirstRedo(bool skip) { mSkipFirstRedo = skip; }

    const Mask& maskBefore() const { return mMaskBefore; }
    const Mask& maskAfter() const { return mMaskAfter; }
    VXCoreFilterBrushMask* keepStrokesBefore() const { return mKeepBefore.get(); }
    VXCoreFilterBrushMask* dropStrokesBefore() const { return mDropBefore.get(); }
    VXCoreFilterBrushMask* keepStrokesAfter() const { return mKeepAfter.get(); }
    VXCoreFilterBrushMask* dropStrokesAfter() const { return mDropAfter.get(); }

    void redo() override;
    void undo() override;

private:
    QPointer<SXQuickMaskToolCtrlr2> mTool;
    int32_t mKind = 0;
    bool mSkipFirstRedo = false;
    Strokes mAppliedKeepBefore, mAppliedDropBefore, mAppliedKeepAfter, mAppliedDropAfter;
    Mask mMaskBefore, mMaskAfter;
    Strokes mKeepBefore, mDropBefore, mKeepAfter, mDropAfter;
};
