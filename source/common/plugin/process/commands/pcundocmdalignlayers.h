#pragma once
// Aligning layers as one undo step: the listed layers move to their aligned
// places (worked out once, by PCAlignLayers, before the push); undo puts
// them back where they were.
//
// GUI thread only.

#include <QList>
#include <QPoint>
#include <QUndoCommand>

#include <functional>

class VXCoreStackDocCtrlr;
class VXCoreStackLayer;

class PCUndoCmdAlignLayers : public QUndoCommand {
public:
    PCUndoCmdAlignLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers,
                         const QList<QPoint>& after, std::function<void()> changed);
    ~PCUndoCmdAlignLayers() override;
    void redo() override;
    void undo() override;

private:
    void place(const QList<QPoint>& origins);
    VXCoreStackDocCtrlr* mDoc = nullptr; // one reference
    QList<VXCoreStackLayer*> mLayers;    // one reference each
    QList<QPoint> mBefore;
    QList<QPoint> mAfter;
    QList<bool> mWholeBefore;
    std::function<void()> mChanged;
};
