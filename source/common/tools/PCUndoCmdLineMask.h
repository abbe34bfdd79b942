#pragma once
// The line-mask tool's outline as undo steps ("Line Mask"): the outline
// before and after a change. PCUndoCmdLineMaskAddBundle also holds the
// mask change the outline went into (a closed outline filled into the
// adjustment's mask): undo takes the line mask out again and gives the
// closed outline back, so it can be filled again; redo puts the line mask
// back and clears the outline.
//
// The tool makes the change and pushes the step with the already-applied
// mark: that first redo changes nothing. The tool outlives its steps (they
// hold it weakly and do nothing once it is gone). GUI thread only.

#include <QPointer>
#include <QUndoCommand>

#include <memory>

#include "vx/framework/VXLineMaskShape.h"

class SXLineMaskToolCtrlr;
class VXCoreStackCmdBundleChange;

class PCUndoCmdLineMask : public QUndoCommand {
public:
    PCUndoCmdLineMask(SXLineMaskToolCtrlr* tool, const VXLineMaskShape& before, const VXLineMaskShape& after,
                      bool alreadyApplied = true, QUndoCommand* parent = nullptr);

    const VXLineMaskShape& shapeBefore() const { return mShapeBefore; }
    const VXLineMaskShape& shapeAfter() const { return mShapeAfter; }

    void redo() override;
    void undo() override;

protected:
    void restore(const VXLineMaskShape& shape);
    VXLineMaskShape mShapeAfter;
    VXLineMaskShape mShapeBefore;
    QPointer<SXLineMaskToolCtrlr> mTool;
    bool mAlreadyApplied = true;
};

class PCUndoCmdLineMaskAddBundle : public PCUndoCmdLineMask {
public:
    // Takes `change` (the mask's settings before and after).
    PCUndoCmdLineMaskAddBundle(SXLineMaskToolCtrlr* tool, VXCoreStackCmdBundleChange* change,
                               const VXLineMaskShape& before, const VXLineMaskShape& after,
                               bool alreadyApplied = true, QUndoCommand* parent = nullptr);
    ~PCUndoCmdLineMaskAddBundle() override;

    VXCoreStackCmdBundleChange* bundleChange() const { return mChange.get(); }

    void redo() override;
    void undo() override;

private:
    std::unique_ptr<VXCoreStackCmdBundleChange> mChange;
};
