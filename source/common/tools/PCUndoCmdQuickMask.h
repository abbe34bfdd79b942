#pragma once
// One step of the quick mask tool: its strokes and mask before and after a
// stroke (kind 1), a reset of the strokes and mask (kind 2) or a mask newly
// built from the strokes (kind 3, "Building AI Mask"). The tool has made the
// change when it pushes the step (the already-applied mark): the first redo
// changes nothing; undo and later redos give the tool the state kept, and
// redo never builds the mask again. Steps of any other kind do nothing.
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

    PCUndoCmdQuickMask(int32_t kind, SXQuickMaskToolCtrlr2* tool, SXQuickMaskToolCtrlr2::State before,
                       SXQuickMaskToolCtrlr2::State after, const QString& text, bool alreadyApplied = true,
                       QUndoCommand* parent = nullptr);

    int32_t kind() const { return mKind; }
    const SXQuickMaskToolCtrlr2::State& stateBefore() const { return mBefore; }
    const SXQuickMaskToolCtrlr2::State& stateAfter() const { return mAfter; }

    void redo() override;
    void undo() override;

private:
    bool knownKind() const { return mKind == kStroke || mKind == kReset || mKind == kComputedMask; }
    QPointer<SXQuickMaskToolCtrlr2> mTool;
    SXQuickMaskToolCtrlr2::State mBefore, mAfter;
    bool mAlreadyApplied = true;
    int32_t mKind = 0;
};
